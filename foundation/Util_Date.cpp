// Dates in the Republic-of-China and Gregorian calendars: today's strings, checking and
// normalising typed dates, year-months and years, conversions and month arithmetic, and the
// utility component TUtil_Fun.
#include "foundation/Util_Fun.h"

#include "platform/ui/Dialogs.h"

#include <charconv>
#include <cstdio>
#include <optional>

// Turns typed text into checked dates and back, in the ROC or the Gregorian calendar, and keeps
// today's strings in globals. Typed text loses its blanks, is cut at a separator or counted from
// the right, has its year brought to Gregorian, is tested with QDate and is written back at a
// fixed width with a blank-padded four-place year. The month functions cut that padded text by
// position, so they depend on this layout. YmdType is the setting behind it: StartUp derives
// YmdStyle and YmdSep from it, and several functions fall back to YmdType while YmdStyle is empty.
std::string YmdType = "C";
std::string YmdStyle;
std::string YmdSep;
std::string TodayYmd;
std::string TodayYm;
std::string TodayPlainYm;
std::string TodaySepYmd;
std::string TodaySepYm;
std::string NowHms;
std::string NowTime;
int TodayDow = 0;
// SetToday fills both range ends when they are empty and otherwise leaves them, so a range chosen
// earlier survives a refresh of today's strings.
std::string DateRangeFrom;
std::string DateRangeTo;
bool DateRangeOn = false;
// The four Last strings are shared results: CheckDate, YmdToDate and FormatYmd overwrite them on
// success. Read them directly after the call of interest, since merely formatting another date
// replaces them.
std::string LastYmd;
std::string LastYear;
std::string LastMonth;
std::string LastDay;


namespace {

// The clock sits in a function-local static, so it is constructed at first use, even when that
// happens while globals of other files are still being initialised.
std::function<QDateTime()>& Clock() {
  static std::function<QDateTime()> clock;
  return clock;
}

bool IsRocLetter(char c) { return c == 'C' || c == 'c'; }

// A style's letter counts as ROC when it is "C"/"c" or the style is empty.
bool IsRocStyle(const std::string& style) { return style.empty() || IsRocLetter(style[0]); }

// The word "default" stands for YmdSep. An empty separator is a real choice and means none, so it
// must not be replaced here.
std::string Sep(const std::string& separator) { return separator == "default" ? YmdSep : separator; }

// A whole number (blanks around and a sign allowed); nullopt when the text is not one.
std::optional<int> WholeNumber(std::string_view text) {
  std::string t = Trim(text);
  size_t i = 0;
  bool neg = false;
  // The sign is taken off by hand because from_chars does not accept a leading "+".
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  int v = 0;
  auto res = std::from_chars(t.data() + i, t.data() + t.size(), v);
  // The number has to reach the end of the text, so "6a", a lone sign and a value too large for
  // int give nullopt.
  if (i >= t.size() || res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  return neg ? -v : v;
}

// A whole number; 0 when the text is not one.
int IntOr0(std::string_view text) { return WholeNumber(text).value_or(0); }

std::string Pad(long long v, int width, bool zeros) {
  char buf[32];
  std::snprintf(buf, sizeof buf, zeros ? "%0*lld" : "%*lld", width, v);
  return buf;
}

std::string Year4(long long y) { return Pad(y, 4, false); }
std::string Two(int v) { return Pad(v, 2, true); }

// Year, month and day of a compact text: day the last 2 characters, month the 2 before them,
// year everything before.
void SplitCompact(const std::string& t, std::string& y, std::string& m, std::string& d) {
  // Counting from the right lets the year have any length: "1090624" gives "109", "06" and "24".
  // Shorter text fills the day first, so "624" gives an empty year, month "6" and day "24".
  size_t n = t.size();
  size_t dayStart = n >= 2 ? n - 2 : 0;
  size_t monStart = dayStart >= 2 ? dayStart - 2 : 0;
  d = t.substr(dayStart);
  m = t.substr(monStart, dayStart - monStart);
  y = t.substr(0, monStart);
}

// A typed year as a Gregorian year. A year far outside the calendar is kept as it is (no
// date has it), so the sum never overflows.
int AdjustYear(int year, bool roc) {
  if (year > 100000 || year < -100000) return year;
  // ROC year 109 becomes 2020. In the Gregorian branch a year below 100 is read as 20xx, so 20
  // also becomes 2020, while 1999 stays.
  if (roc) return year + 1911;
  return year < 100 ? year + 2000 : year;
}

// The limit of 9999 keeps the year within the four places that Year4 gives it, and the lower limit
// excludes the zero and negative years that AdjustYear can return.
bool ValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && QDate::isValid(y, m, d); }

void ShowError(const std::string& text) { ui::Dialogs().Message(text, "", ui::MsgKind::Error); }

std::string SeparatorOf(const std::string& text, const std::string& extra) {
  // The order decides when a text holds several of these characters: "." wins over "-", and "-"
  // over "/". The extra separator is tried last, and an empty result sends the caller to the
  // compact form.
  if (text.find('.') != std::string::npos) return ".";
  if (text.find('-') != std::string::npos) return "-";
  if (text.find('/') != std::string::npos) return "/";
  if (!extra.empty() && text.find(extra) != std::string::npos) return extra;
  return "";
}

std::string FormatDate(const QDate& date, const std::string& separator, const std::string& style) {
  int y = date.year();
  // An empty style is Gregorian here, although IsRocStyle counts it as ROC. Callers that mean ROC
  // by an empty style must therefore pass "C" explicitly.
  if (!style.empty() && IsRocLetter(style[0])) y -= 1911;
  if (!separator.empty()) return AlignRight(Year4(y) + separator + Two(date.month()) + separator + Two(date.day()), 10);
  return AlignRight(Year4(y) + Two(date.month()) + Two(date.day()), 8);
}

// A style's letter (empty or blank: Gregorian) and optional separator.
void ParseStyle(const std::string& style, bool& roc, std::string& sep) {
  // An empty style takes the whole of YmdType, so "C." gives ROC with the separator "." for both
  // reading and writing. A first letter other than C or c means Gregorian.
  const std::string& s = style.empty() ? YmdType : style;
  roc = !s.empty() && IsRocLetter(s[0]);
  sep = s.size() > 1 ? s.substr(1, 1) : std::string();
}

bool CurrentRoc() { return !YmdType.empty() && IsRocLetter(YmdType[0]); }

// "28" to "31" for a month of the year text, "" for a month outside 1 to 12; February asks
// IsLeapYear, which raises for a year that is no whole number.
std::string MonthDays(const std::string& year, int month) {
  switch (month) {
    case 2: return IsLeapYear(year) ? "29" : "28";
    case 4: case 6: case 9: case 11: return "30";
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return "31";
    default: return "";
  }
}

}  // namespace

void SetUtilClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

// While no clock is set, or after an empty function has been set, the system time is used.
QDateTime UtilNow() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

// ----- today --------------------------------------------------------------------------

void SetToday(const std::string& separator, const std::string& style) {
  QDateTime now = UtilNow();
  QDate d = now.date();
  QTime t = now.time();
  bool roc = IsRocStyle(style);
  int y = roc ? d.year() - 1911 : d.year();
  const std::string given = Sep(separator);
  // The separated strings need some separator, so an empty one becomes "." for them. The original
  // choice stays in given, which decides the form of TodayYmd below.
  std::string sep = given.empty() ? "." : given;
  TodaySepYmd = AlignRight(Year4(y) + sep + Two(d.month()) + sep + Two(d.day()), 10);
  TodaySepYm = AlignRight(Year4(y) + sep + Two(d.month()), 7);
  std::string compact = AlignRight(Year4(y) + Two(d.month()) + Two(d.day()), 8);
  TodayPlainYm = AlignRight(Year4(y) + Two(d.month()), 6);
  char hms[16];
  std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", t.hour(), t.minute(), t.second());
  NowHms = hms;
  // Only "." makes TodayYmd and TodayYm take the separated form. With "/" the TodaySep strings
  // carry the slash while these two stay compact.
  bool dot = given == ".";
  if (dot) {
    TodayYmd = TodaySepYmd;
    TodayYm = TodaySepYm;
  } else {
    TodayYmd = compact;
    TodayYm = TodayPlainYm;
  }
  NowTime = NowHms;
  // The defaults are padded to the same width as TodayYmd, so they order correctly as text: "
  // 010101" sorts before " 1090624", and that before " 2000101".
  if (DateRangeFrom.empty()) DateRangeFrom = roc ? (dot ? "  01.01.01" : "  010101") : (dot ? "1900.01.01" : "19000101");
  if (DateRangeTo.empty()) DateRangeTo = roc ? (dot ? " 200.01.01" : " 2000101") : (dot ? "2111.01.01" : "21110101");
  // Qt counts Monday as 1 and Sunday as 7. The remainder shifts this to Sunday 1, Monday 2 and
  // Saturday 7.
  TodayDow = d.dayOfWeek() % 7 + 1;
}

void RefreshToday() {
  SetToday("", YmdStyle);
  // SetToday without "." already left the compact forms in TodayYmd and TodayYm.
  NowTime = NowHms;
}

void TodayDate(std::string& date, const std::string& separator, const std::string& style, std::string& copy) {
  QDate d = UtilNow().date();
  // The style is resolved to "C" or "U" first, because FormatDate would take an empty one as
  // Gregorian while this function means ROC by it.
  date = FormatDate(d, Sep(separator), IsRocStyle(style) ? "C" : "U");
  copy = date;
}

std::string TodayDate(const std::string& separator, const std::string& style) {
  std::string date, copy;
  TodayDate(date, separator, style, copy);
  return date;
}

void TodayYearMonth(std::string& ym, const std::string& separator, const std::string& style, std::string& copy) {
  QDate d = UtilNow().date();
  int y = IsRocStyle(style) ? d.year() - 1911 : d.year();
  ym = Year4(y) + Sep(separator) + Two(d.month());
  copy = ym;
}

std::string TodayYearMonth(const std::string& separator, const std::string& style) {
  std::string ym, copy;
  TodayYearMonth(ym, separator, style, copy);
  return ym;
}

// ----- checking typed dates -------------------------------------------------------------

bool CheckDate(std::string& text, std::string& yearMonth, bool showMsg, const std::string& outStyle,
               const std::string& inStyle) {
  std::string t = Trim(text);
  if (t.empty()) {
    // Blank text passes as an empty date, with yearMonth and the Last strings untouched. Callers
    // that need a date must test for empty text themselves.
    text.clear();
    return true;
  }
  bool inRoc, outRoc;
  std::string inSep, outSep;
  ParseStyle(inStyle, inRoc, inSep);
  ParseStyle(outStyle, outRoc, outSep);
  t = RemoveBlanks(t);
  std::string sep = SeparatorOf(t, inSep);
  std::string ys, ms, ds;
  if (!sep.empty()) {
    size_t s1 = t.find(sep);
    ys = t.substr(0, s1);
    // Without a second separator the month and day stay empty and the number test below refuses
    // the text, so "109.6" is not accepted as a date.
    size_t s2 = t.find(sep, s1 + sep.size());
    if (s2 != std::string::npos) {
      ms = t.substr(s1 + sep.size(), s2 - s1 - sep.size());
      ds = t.substr(s2 + sep.size());
    }
  } else {
    SplitCompact(t, ys, ms, ds);
  }
  // Every part must be a number: "abc.6.24" is no date of year 0.
  std::optional<int> yn = WholeNumber(ys), mn = WholeNumber(ms), dn = WholeNumber(ds);
  int y = yn ? AdjustYear(*yn, inRoc) : 0, m = mn.value_or(0), d = dn.value_or(0);
  if (!yn || !mn || !dn || !ValidDate(y, m, d)) {
    if (showMsg) ShowError("Wrong Date [" + text + "]");
    return false;
  }
  std::string copy;
  // With YmdType "C", the text "109.6.24" becomes 2020-06-24 and is written back as " 1090624".
  // The caller's text changes only here, after the checks have passed.
  FormatYmd(text, outSep, outRoc ? "C" : "U", copy, QDate(y, m, d));
  // Four places of year and two of month make 6 characters, or 7 with a separator: " 10906" or "
  // 109.06".
  yearMonth = text.substr(0, outSep.empty() ? 6 : 7);
  // These assignments must follow FormatYmd, which sets the same strings in padded form.
  // Afterwards LastYear, LastMonth and LastDay hold the parts as typed, for example "6" and not
  // "06".
  LastYmd = text;
  LastYear = ys;
  LastMonth = ms;
  LastDay = ds;
  return true;
}

bool CheckDate(std::string& text, bool showMsg) {
  std::string ym;
  return CheckDate(text, ym, showMsg, "", "");
}

bool CheckYearMonthEx(std::string& text, bool showMsg, int& year, int& month) {
  std::string t = Trim(text);
  if (t.empty()) {
    // Blank text succeeds without setting year and month, so the caller's starting values remain;
    // CheckYearMonth starts them at 0.
    text.clear();
    return true;
  }
  t = RemoveBlanks(t);
  std::string ys, ms;
  std::string sep = SeparatorOf(t, "");
  if (!sep.empty()) {
    // A year-month typed with a separator ("109.6") is read at it.
    size_t s1 = t.find(sep);
    ys = t.substr(0, s1);
    ms = t.substr(s1 + 1);
  } else {
    // The last two characters are the month, so "10906" splits into "109" and "06".
    size_t n = t.size();
    size_t monStart = n >= 2 ? n - 2 : 0;
    ms = t.substr(monStart);
    ys = t.substr(0, monStart);
  }
  int y = AdjustYear(IntOr0(ys), CurrentRoc()), m = IntOr0(ms);
  // Day 1 exists in each month, so the test judges the year and month alone.
  if (!ValidDate(y, m, 1)) {
    if (showMsg) ShowError("年月錯誤[" + text + "] " + "Invalid argument to date encode");
    return false;
  }
  // The result is compact even when a separator was typed: in ROC "109.6" becomes " 10906".
  text = FormatDate(QDate(y, m, 1), "", CurrentRoc() ? "C" : "U").substr(0, 6);
  year = y;
  month = m;
  return true;
}

bool CheckYearMonth(std::string& text, bool showMsg) {
  int y = 0, m = 0;
  return CheckYearMonthEx(text, showMsg, y, m);
}

bool CheckYear(std::string& text, bool showMsg) {
  int y = AdjustYear(IntOr0(RemoveBlanks(text)), CurrentRoc());
  if (!ValidDate(y, 1, 1)) {
    if (showMsg) ShowError("年份錯誤[" + text + "]");
    return false;
  }
  text = Year4(CurrentRoc() ? y - 1911 : y);
  return true;
}

// ----- reading without normalising ----------------------------------------------------

bool YmdToDate(const std::string& text, QDate& date, bool showMsg) {
  // This text comparison catches an empty text and one or two blanks. A longer run of blanks gets
  // past it and fails below, because its missing day reads as 0.
  if (text <= "  ") {
    if (showMsg) ShowError("日期空白[" + text + "]");
    return false;
  }
  // Separators are not looked for here, so the text must be in compact form; padding blanks do no
  // harm.
  std::string t = RemoveBlanks(text);
  std::string ys, ms, ds;
  SplitCompact(t, ys, ms, ds);
  int y = AdjustYear(IntOr0(ys), CurrentRoc()), m = IntOr0(ms), d = IntOr0(ds);
  if (!ValidDate(y, m, d)) {
    if (showMsg) ShowError("日期錯誤[" + text + "]");
    return false;
  }
  date = QDate(y, m, d);
  LastYmd = t;
  LastYear = ys;
  LastMonth = ms;
  LastDay = ds;
  return true;
}

bool DecodeYmd(const std::string& text, std::string& year, std::string& month, std::string& day, bool showMsg) {
  if (text <= "  ") {
    if (showMsg) ShowError("DecodeYmd() : 日期空白[" + text + "]");
    return false;
  }
  std::string sep = SeparatorOf(text, YmdSep);
  if (!sep.empty()) {
    std::vector<std::string> parts;
    // The highest index 2 gives three slots, and anything after the third part is dropped. The
    // parts are returned as text without a check that they form a date.
    int n = SplitText(text, sep, parts, 2);
    year = n > 0 ? parts[0] : std::string();
    month = n > 1 ? parts[1] : std::string();
    day = n > 2 ? parts[2] : std::string();
  } else {
    SplitCompact(RemoveBlanks(text), year, month, day);
  }
  return true;
}

// ----- formatting and arithmetic ------------------------------------------------------

void FormatYmd(std::string& result, const std::string& separator, const std::string& style, std::string& copy,
               const QDate& date) {
  std::string sep = Sep(separator);
  result = FormatDate(date, sep, style);
  copy = result;
  int y = date.year();
  if (!style.empty() && IsRocLetter(style[0])) y -= 1911;
  LastYmd = result;
  LastYear = Year4(y);
  LastMonth = Two(date.month());
  LastDay = Two(date.day());
}

std::string FormatYmd(const QDate& date, const std::string& separator, const std::string& style) {
  std::string r, c;
  // Here an empty style means YmdStyle, unlike in the overload above, which hands it to FormatDate
  // as Gregorian.
  FormatYmd(r, separator, style.empty() ? YmdStyle : style, c, date);
  return r;
}

void AddDays(const std::string& text, int n, std::string& result) {
  // The result is cleared before text is read, so the two must not be the same string. It stays
  // empty when text is no valid compact date.
  result.clear();
  if (text.empty()) return;
  QDate d;
  if (!YmdToDate(text, d, false)) return;
  std::string copy;
  // QDate carries over month and year ends: in ROC, "1090630" plus 1 day gives " 1090701".
  FormatYmd(result, "", YmdStyle.empty() ? YmdType : YmdStyle, copy, d.addDays(n));
}

std::string AddDays(const std::string& text, int n) {
  std::string r;
  AddDays(text, n, r);
  return r;
}

bool SplitYearMonth(const std::string& ym, std::string& year, std::string& month, const std::string& separator) {
  std::string sep = Sep(separator);
  // The cut is by position, so the year must be padded to four characters: " 109.06" with "."
  // gives " 109" and "06".
  year = ym.substr(0, 4);
  size_t at = sep.empty() ? 4 : 5;
  month = at < ym.size() ? ym.substr(at, 2) : std::string();
  return true;
}

void PrevYearMonth(const std::string& ym, const std::string& separator, std::string& result) {
  std::string y, m, sep = Sep(separator);
  SplitYearMonth(ym, y, m, sep);
  // The month is compared as text and must have two digits. From " 10901" the year drops to 108
  // and Year4 pads it again, giving " 10812".
  if (m == "01") {
    y = Year4(IntOr0(y) - 1);
    m = "12";
  } else {
    m = Two(IntOr0(m) - 1);
  }
  result = y + sep + m;
}

void NextYearMonth(const std::string& ym, const std::string& separator, std::string& result) {
  std::string y, m, sep = Sep(separator);
  SplitYearMonth(ym, y, m, sep);
  if (m == "12") {
    y = Year4(IntOr0(y) + 1);
    m = "01";
  } else {
    m = Two(IntOr0(m) + 1);
  }
  result = y + sep + m;
}

std::string PrevYearMonth(const std::string& ym, const std::string& separator) {
  std::string r;
  PrevYearMonth(ym, separator, r);
  return r;
}

std::string NextYearMonth(const std::string& ym, const std::string& separator) {
  std::string r;
  NextYearMonth(ym, separator, r);
  return r;
}

void AddYears(const std::string& year, int n, std::string& result) {
  // The sum is made in long long, so a large n cannot overflow int. A year that is no number
  // counts as 0.
  result = Year4(static_cast<long long>(IntOr0(year)) + n);
}

std::string AddYears(const std::string& year, int n) {
  std::string r;
  AddYears(year, n, r);
  return r;
}

bool MonthRange(const std::string& ym, std::string& firstDay, std::string& lastDay, const std::string& separator) {
  std::string y, m, sep = Sep(separator);
  SplitYearMonth(ym, y, m, sep);
  firstDay.clear();
  lastDay.clear();
  // Checked here so that a typed text ("99/1/1" without a separator) is refused, never
  // taken to IsLeapYear's conversion error.
  std::optional<int> month = WholeNumber(m);
  if (!WholeNumber(y) || !month || *month < 1 || *month > 12) return false;
  firstDay = y + sep + m + sep + "01";
  // In ROC, " 10902" runs from " 1090201" to " 1090229", because year 109 is 2020, a leap year.
  // After a refusal both ends are empty.
  lastDay = y + sep + m + sep + MonthDays(y, *month);
  return true;
}

bool NextMonthRange(const std::string& ym, std::string& nextYm, std::string& firstDay, std::string& lastDay,
                    const std::string& separator) {
  NextYearMonth(ym, separator, nextYm);
  if (MonthRange(nextYm, firstDay, lastDay, separator)) return true;
  nextYm.clear();
  return false;
}

void LastDayOfMonth(const std::string& text, std::string& day) {
  std::string year = text.substr(0, 4);
  bool sep = text.find_first_of("./-") != std::string::npos;
  size_t at = sep ? 5 : 4;
  std::string ms = at < text.size() ? text.substr(at, 2) : std::string();
  // A month that cannot be read counts as January and gives "31", while a number outside 1 to 12
  // gives an empty day.
  day = MonthDays(year, WholeNumber(ms).value_or(1));
}

std::string LastDayOfMonth(const std::string& text) {
  std::string d;
  LastDayOfMonth(text, d);
  return d;
}

bool IsLeapYear(const std::string& year) {
  std::optional<int> n = WholeNumber(year);
  if (!n) throw EConvertError("'" + year + "' is not a valid integer value");
  long long v = *n;
  const std::string& style = YmdStyle.empty() ? YmdType : YmdStyle;
  if (!style.empty() && style[0] == 'C')
    v += 1911;
  else if (!style.empty() && style[0] == 'U' && v < 100)
    v += 2000;
  // The year is Gregorian by now. Century years need the division by 400: 2000 is a leap year and
  // 1900 is not.
  return v % 400 == 0 || (v % 4 == 0 && v % 100 != 0);
}

// ----- prompts ----------------------------------------------------------------------------

bool PromptDate(const std::string& caption, const std::string& prompt, std::string& date) {
  std::string cap = caption <= "  " ? "請指定年月日   " : caption;
  std::string pr = prompt <= "  " ? "年月日    :    " : prompt;
  // Today's date is put into the caller's string before the box opens, so it remains there when
  // the user cancels.
  if (date == "?" || date <= " ") date = TodayDate(YmdSep, YmdStyle.empty() ? YmdType : YmdStyle);
  if (!InputQueryBox(cap, pr, date)) return false;
  // An answer left blank comes back as true with an empty date, as CheckDate treats it.
  return CheckDate(date, true);
}

bool PromptYearMonth(const std::string& caption, const std::string& prompt, std::string& yearMonth) {
  std::string cap = caption <= "  " ? "請指定年月 " : caption;
  std::string pr = prompt <= "  " ? "年月      :  " : prompt;
  if (yearMonth <= "  ") yearMonth = TodayYearMonth(YmdSep, YmdStyle.empty() ? YmdType : YmdStyle);
  if (!InputQueryBox(cap, pr, yearMonth)) return false;
  return CheckYearMonth(yearMonth, true);
}

// ----- the component ------------------------------------------------------------------

TUtil_Fun::TUtil_Fun() {
  RulesOn = true;
  DateRangeOn = false;
}

TUtil_Fun ufo;

void TUtil_Fun::StartUp() {
  // YmdStyle and YmdSep are copies, so StartUp has to run again after YmdType changes. From "C."
  // they become "C" and ".".
  YmdStyle = YmdType.substr(0, 1);
  YmdSep = YmdType.size() > 1 ? YmdType.substr(1) : std::string();
  RefreshToday();
}
