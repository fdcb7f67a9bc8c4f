// Typed dates, year-months and years: the routines that check, split and compute them.
// Input lines: the typed text, the output style, the input style, the date style (YmdType,
// "C" when empty), a day count for AddDays.
#include "foundation/Util_Fun.h"
#include "fuzz/FuzzInput.h"
#include "platform/ui/Dialogs.h"

#include <charconv>

namespace {

bool IsWholeNumber(std::string_view t) {
  std::string s = Trim(t);
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  int v = 0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  return i < s.size() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

ui::ScriptedDialogs& Boxes() {
  static ui::ScriptedDialogsGuard guard;
  return *guard;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 512) return 0;
  const auto lines = fuzz::Lines(fuzz::Text(data, size));
  const std::string typed = fuzz::LineOr(lines, 0), outStyle = fuzz::LineOr(lines, 1),
                    inStyle = fuzz::LineOr(lines, 2), style = fuzz::LineOr(lines, 3, "C");
  int days = 0;
  {
    std::string n = fuzz::LineOr(lines, 4);
    std::from_chars(n.data(), n.data() + n.size(), days);
    days %= 4000000;  // within the calendar's years
  }
  Boxes().Clear();
  YmdType = style.empty() ? "C" : style;
  ufo.StartUp();

  // CheckDate: a blank text is accepted as empty; an accepted date had numbers for its parts;
  // a refused one is left as typed with one box.
  std::string text = typed, ym = "\x01";
  if (CheckDate(text, ym, true, outStyle, inStyle)) {
    if (Trim(typed).empty()) {
      FuzzCheck(text.empty() && ym == "\x01", "a blank date is accepted unchanged");
    } else {
      FuzzCheck(IsWholeNumber(LastYear) && IsWholeNumber(LastMonth) && IsWholeNumber(LastDay),
                "an accepted date's parts are numbers: [" + typed + "]");
      FuzzCheck(ym == text.substr(0, ym.size()) && (ym.size() == 6 || ym.size() == 7), "year-month of the date");
      FuzzCheck(LastYmd == text, "LastYmd is the date");
    }
    FuzzCheck(Boxes().Messages().empty(), "an accepted date shows no box");
  } else {
    FuzzCheck(text == typed, "a refused date is left as typed");
    FuzzCheck(Boxes().Messages() == std::vector<std::string>{"Wrong Date [" + typed + "]"}, "the date's box");
  }
  std::string plain = typed;
  CheckDate(plain, false);

  int y = 0, m = 0;
  std::string t = typed;
  if (CheckYearMonthEx(t, false, y, m) && !t.empty()) FuzzCheck(m >= 1 && m <= 12, "a year-month's month");
  t = typed;
  CheckYear(t, false);

  QDate d;
  YmdToDate(typed, d, false);
  std::string ys, ms, ds;
  DecodeYmd(typed, ys, ms, ds, false);
  AddDays(typed, days);

  // Month arithmetic on a text typed as a year-month, with and without a separator.
  for (const std::string sep : {"", ".", "/", "default"}) {
    PrevYearMonth(typed, sep);
    std::string next = NextYearMonth(typed, sep), first, last, nym;
    if (MonthRange(typed, first, last, sep)) {
      FuzzCheck(last.size() >= 2 && first.substr(0, first.size() - 2) == last.substr(0, last.size() - 2),
                "first and last day of one month");
    } else {
      FuzzCheck(first.empty() && last.empty(), "a refused month range is empty");
    }
    NextMonthRange(typed, nym, first, last, sep);
    SplitYearMonth(typed, ys, ms, sep);
  }
  AddYears(typed, days);
  // LastDayOfMonth and IsLeapYear raise the conversion error for a year that is no number.
  try {
    LastDayOfMonth(typed);
  } catch (const EConvertError&) {
  }
  try {
    IsLeapYear(typed);
  } catch (const EConvertError&) {
  }
  return 0;
}
