/*
 * Checks the date helpers under a fixed clock in two year styles: "C", where year 109 is 2020 (the
 * year plus 1911), and "U", with Gregorian years. Most tests run a table of typed texts through
 * one helper and compare the text it returns, padded on the left so that the year fills four
 * places. The helpers also leave results in globals such as LastYmd and TodayYmd, so the fixture
 * resets style, clock and range bounds around each test. Refusals appear as messages in a scripted
 * dialog, which lets a test check both their wording and their absence.
 */
#include <gtest/gtest.h>

#include "foundation/Util_Fun.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// The clock stands at Wednesday 24 June 2020, 09:05:07, in style "C" unless a test says else.
class Dates : public ::testing::Test {
 protected:
  // The clock is replaced before the style is set, because StartUp, called by UseStyle, works out
  // today's strings from it.
  void SetUp() override {
    SetUtilClock([] { return QDateTime(QDate(2020, 6, 24), QTime(9, 5, 7)); });
    UseStyle("C");
  }
  void TearDown() override {
    SetUtilClock(nullptr);
    UseStyle("C");
  }
  // Setting YmdType alone changes nothing yet: StartUp carries it over into YmdStyle. The range
  // bounds are emptied because a bound that is already set is kept, and one in the old style would
  // otherwise survive.
  static void UseStyle(const std::string& style) {
    YmdType = style;
    DateRangeFrom.clear();
    DateRangeTo.clear();
    ufo.StartUp();
  }
  TestDialogs dialogs;
};

}  // namespace

// Without separators the last four digits are month and day and the rest is the year: "1090624" is
// 109, 06, 24. A two-digit year is taken as it stands in "C" but gets 2000 added in "U", so
// "20.6.24" differs between them. 29 February 89 passes in "C" because that year is 2000.
TEST_F(Dates, CheckDateNormalisesInTheCurrentStyle) {
  struct Case { const char* style; const char* typed; const char* date; const char* ym; } cases[] = {
      {"C", "109.6.24", " 1090624", " 10906"},  {"C", "109-06-24", " 1090624", " 10906"},
      {"C", "109/6/24", " 1090624", " 10906"},  {"C", "1090624", " 1090624", " 10906"},
      {"C", " 109 . 6 .24 ", " 1090624", " 10906"}, {"C", " 1090624", " 1090624", " 10906"},
      {"C", "20.6.24", "  200624", "  2006"},   {"C", "2020.6.24", "20200624", "202006"},
      {"C", "99.1.1", "  990101", "  9901"},    {"C", "89.2.29", "  890229", "  8902"},
      {"U", "20.6.24", "20200624", "202006"},   {"U", "200624", "20200624", "202006"},
      {"U", "2020/06/24", "20200624", "202006"}, {"U", "2000-2-29", "20000229", "200002"},
  };
  for (const auto& c : cases) {
    UseStyle(c.style);
    // The marker in ym shows that a successful check overwrites it.
    std::string t = c.typed, ym = "unchanged";
    EXPECT_TRUE(CheckDate(t, ym, true)) << c.typed;
    EXPECT_EQ(t, c.date) << c.style << " " << c.typed;
    EXPECT_EQ(ym, c.ym) << c.style << " " << c.typed;
    EXPECT_EQ(LastYmd, c.date);
  }
  EXPECT_TRUE(dialogs->Messages().empty());
}

// Blank counts as valid: the text becomes empty, but ym is not written. A caller must not take a
// true result as proof that ym is set.
TEST_F(Dates, CheckDateAcceptsBlankTexts) {
  for (const char* typed : {"", " ", "  ", "\t"}) {
    std::string t = typed, ym = "keep";
    EXPECT_TRUE(CheckDate(t, ym, true));
    EXPECT_EQ(t, "");
    EXPECT_EQ(ym, "keep");
  }
  EXPECT_TRUE(dialogs->Messages().empty());
}

// The impossible days depend on the style's calendar: 1100229 fails because 2021 is no leap year,
// and 190229 in "U" because 2019 is none. "0624" fails since month and day use up all its digits
// and leave no year.
TEST_F(Dates, CheckDateRefusesWithItsMessage) {
  struct Case { const char* style; const char* typed; } cases[] = {
      {"C", "109.06"}, {"C", "109.2.30"}, {"C", "1090230"}, {"C", "1100229"}, {"U", "2021/2/29"},
      {"U", "190229"}, {"C", "abc"}, {"C", "109.13.01"}, {"C", "109.0.10"}, {"U", "10000.1.1"},
      // a part that is not a number is no part of value 0
      {"C", "abc.6.24"}, {"C", "x.1.1"}, {"U", "x.1.1"}, {"C", "109.6x.24"}, {"C", "109.6.2y"},
      {"C", "1o9O624"}, {"C", "0624"}, {"C", ".6.24"}, {"U", "-.1.1"}, {"C", "99999999999.1.1"},
      {"C", "2147483647.1.1"}, {"C", "-2147483648.1.1"},  // no year to add 1911 to
  };
  for (const auto& c : cases) {
    UseStyle(c.style);
    dialogs->Clear();
    std::string t = c.typed, ym = "keep";
    EXPECT_FALSE(CheckDate(t, ym, true)) << c.typed;
    // A refusal changes neither text, so the user's typing stays available for correction.
    EXPECT_EQ(t, c.typed);
    EXPECT_EQ(ym, "keep");
    EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{std::string("Wrong Date [") + c.typed + "]"});
  }
  dialogs->Clear();
  std::string t = "109.06";
  // This overload has no ym, and the false flag silences the message without changing the result.
  EXPECT_FALSE(CheckDate(t, false));
  EXPECT_TRUE(dialogs->Messages().empty());
}

// The output style comes before the input style in the call. A style is a letter with an optional
// separator: "C." writes " 109.06.24", and "U_" lets an underscore part the typed text. Year 99
// becomes 99 + 1911 = 2010.
TEST_F(Dates, CheckDateConvertsBetweenCalendars) {
  struct Case { const char* typed; const char* out; const char* in; const char* date; const char* ym; } cases[] = {
      {"2020/6/24", "C", "U/", " 1090624", " 10906"}, {" 1090624", "U", "C", "20200624", "202006"},
      {"109.6.24", "C.", "C", " 109.06.24", " 109.06"}, {"20200624", "C/", "U", " 109/06/24", " 109/06"},
      {"2020_6_24", "C", "U_", " 1090624", " 10906"},  // the input style's own separator
      {"  990101", "U-", "C", "2010-01-01", "2010-01"}, {"1.1.1", "U", "C", "19120101", "191201"},
  };
  for (const auto& c : cases) {
    std::string t = c.typed, ym;
    EXPECT_TRUE(CheckDate(t, ym, true, c.out, c.in)) << c.typed;
    EXPECT_EQ(t, c.date) << c.typed;
    EXPECT_EQ(ym, c.ym) << c.typed;
  }
  std::string t = "2020/6/24", ym;
  ASSERT_TRUE(CheckDate(t, ym, false, "C", "U/"));
  EXPECT_EQ(LastYear, "2020");  // the parts as typed
  EXPECT_EQ(LastMonth, "6");
  EXPECT_EQ(LastDay, "24");
}

// The text comes back in the current style, while the year and month numbers are Gregorian: "9901"
// gives "  9901", 2010 and 1. Without a separator the last two digits are the month.
TEST_F(Dates, YearMonths) {
  struct Case { const char* style; const char* typed; const char* out; int year, month; } cases[] = {
      {"C", "10906", " 10906", 2020, 6}, {"C", " 109 06", " 10906", 2020, 6}, {"C", "9901", "  9901", 2010, 1},
      {"C", "109.6", " 10906", 2020, 6}, {"U", "2006", "202006", 2020, 6}, {"U", "202012", "202012", 2020, 12},
  };
  for (const auto& c : cases) {
    UseStyle(c.style);
    std::string t = c.typed;
    int y = 0, m = 0;
    EXPECT_TRUE(CheckYearMonthEx(t, true, y, m)) << c.typed;
    EXPECT_EQ(t, c.out);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
  }
  UseStyle("C");
  std::string t = "  ";
  EXPECT_TRUE(CheckYearMonth(t, true));
  EXPECT_EQ(t, "");
  EXPECT_TRUE(dialogs->Messages().empty());
  // "1096" is refused because its last two digits are taken as month 96, not because of its
  // length. Refused texts stay unchanged.
  for (const char* bad : {"10913", "1096", "10900"}) {
    dialogs->Clear();
    t = bad;
    EXPECT_FALSE(CheckYearMonth(t, true)) << bad;
    EXPECT_EQ(t, bad);
    EXPECT_EQ(dialogs->Messages(),
              std::vector<std::string>{std::string("年月錯誤[") + bad + "] Invalid argument to date encode"});
  }
}

// Much looser than the date check: blanks inside are dropped, and letters count as year 0 instead
// of being refused.
TEST_F(Dates, Years) {
  struct Case { const char* style; const char* typed; const char* out; } cases[] = {
      {"C", "109", " 109"}, {"C", "abc", "   0"}, {"C", " 8 9", "  89"}, {"U", "20", "2020"}, {"U", "1999", "1999"},
  };
  for (const auto& c : cases) {
    UseStyle(c.style);
    std::string t = c.typed;
    EXPECT_TRUE(CheckYear(t, true)) << c.typed;
    EXPECT_EQ(t, c.out);
  }
  UseStyle("C");
  // Values at both ends of the int range must be refused, not wrap round when 1911 is added.
  for (const char* far : {"2147483647", "-2147483647"}) {
    std::string y = far;
    EXPECT_FALSE(CheckYear(y, false)) << far;
  }
  // 9000 + 1911 = 10911, a year of five digits.
  std::string t = "9000";
  EXPECT_FALSE(CheckYear(t, true));
  EXPECT_EQ(t, "9000");
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"年份錯誤[9000]"});
}

TEST_F(Dates, YmdToDateAndDecodeYmd) {
  QDate d;
  EXPECT_TRUE(YmdToDate(" 1090624", d, true));
  EXPECT_EQ(d, QDate(2020, 6, 24));
  // LastYmd holds the text without its leading blank here, while CheckDate leaves the padded form
  // in it.
  EXPECT_EQ(LastYmd, "1090624");
  EXPECT_EQ(LastYear, "109");
  EXPECT_TRUE(YmdToDate("  990101", d, true));
  EXPECT_EQ(d, QDate(2010, 1, 1));
  EXPECT_TRUE(dialogs->Messages().empty());
  EXPECT_FALSE(YmdToDate("  ", d, true));
  EXPECT_FALSE(YmdToDate("", d, true));
  EXPECT_FALSE(YmdToDate(" 1090230", d, true));
  EXPECT_FALSE(YmdToDate(" 1090230", d, false));
  // Four calls failed but three messages appear, since the last call passed false. Here a blank
  // text is an error, unlike in CheckDate.
  EXPECT_EQ(dialogs->Messages(), (std::vector<std::string>{"日期空白[  ]", "日期空白[]", "日期錯誤[ 1090230]"}));

  // DecodeYmd only splits and does not ask whether the date exists, so "109-13-99" passes. With
  // separators the year keeps its leading blank, without them it is trimmed, and a doubled
  // separator counts as one.
  struct Case { const char* text; const char *y, *m, *d; } cases[] = {
      {" 109.06.24", " 109", "06", "24"}, {"109..6.24", "109", "6", "24"}, {"2020/6/24", "2020", "6", "24"},
      {"109-13-99", "109", "13", "99"}, {" 1090624", "109", "06", "24"}, {"20200624", "2020", "06", "24"},
  };
  for (const auto& c : cases) {
    std::string y, m, dd;
    EXPECT_TRUE(DecodeYmd(c.text, y, m, dd, true)) << c.text;
    EXPECT_EQ(y, c.y) << c.text;
    EXPECT_EQ(m, c.m) << c.text;
    EXPECT_EQ(dd, c.d) << c.text;
  }
  dialogs->Clear();
  std::string y, m, dd;
  EXPECT_FALSE(DecodeYmd(" ", y, m, dd, true));
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"DecodeYmd() : 日期空白[ ]"});
}

// One call fills the result, the copy and the Last globals. Year 1912 is year 1, padded to "   1",
// so the compact form is "   10305". A lower-case "c" is accepted as "C".
TEST_F(Dates, FormatYmd) {
  struct Case { QDate date; const char *sep, *style, *out, *year; } cases[] = {
      {QDate(2020, 6, 24), "", "C", " 1090624", " 109"}, {QDate(2020, 6, 24), ".", "C", " 109.06.24", " 109"},
      {QDate(2010, 1, 1), "", "c", "  990101", "  99"}, {QDate(2010, 1, 1), ".", "C", "  99.01.01", "  99"},
      {QDate(2020, 6, 24), "", "U", "20200624", "2020"}, {QDate(2020, 6, 24), "/", "U", "2020/06/24", "2020"},
      {QDate(1912, 3, 5), "", "C", "   10305", "   1"},
  };
  for (const auto& c : cases) {
    std::string r, copy;
    FormatYmd(r, c.sep, c.style, copy, c.date);
    EXPECT_EQ(r, c.out);
    EXPECT_EQ(copy, c.out);
    EXPECT_EQ(LastYmd, c.out);
    EXPECT_EQ(LastYear, c.year);
    EXPECT_EQ(LastMonth, c.date.toString("MM").toStdString());
    EXPECT_EQ(LastDay, c.date.toString("dd").toStdString());
  }
  EXPECT_EQ(FormatYmd(QDate(2020, 6, 24)), " 1090624");  // the current style
}

// The sum is made on real dates, so leap years count: 28 February plus one day is the 29th in year
// 109 (2020) but 1 March in 110. A blank or impossible date yields an empty text with no message,
// so callers must test for that.
TEST_F(Dates, AddDays) {
  struct Case { const char* style; const char* text; int n; const char* out; } cases[] = {
      {"C", " 1091231", 1, " 1100101"}, {"C", " 1100101", -1, " 1091231"}, {"C", " 1090228", 1, " 1090229"},
      {"C", " 1100228", 1, " 1100301"}, {"C", "  890228", 1, "  890229"}, {"C", " 1090624", 0, " 1090624"},
      {"C", "", 5, ""}, {"C", "abc", 1, ""}, {"C", " 1090230", 1, ""}, {"U", "20201231", 1, "20210101"},
      {"U", "20000228", 1, "20000229"}, {"U", "19000228", 1, "19000301"},
  };
  for (const auto& c : cases) {
    UseStyle(c.style);
    EXPECT_EQ(AddDays(c.text, c.n), c.out) << c.text << " " << c.n;
  }
  EXPECT_TRUE(dialogs->Messages().empty());
}

// Going back from month 01 gives month 12 of the year before, and the reverse going forward. The
// year stays four places wide when it gains or loses a digit: "  9912" is followed by " 10001".
TEST_F(Dates, YearMonthArithmetic) {
  struct Case { const char *ym, *sep, *prev, *next; } cases[] = {
      {" 10901", "", " 10812", " 10902"}, {" 10912", "", " 10911", " 11001"}, {" 10903", "", " 10902", " 10904"},
      {" 109.01", ".", " 108.12", " 109.02"}, {" 109.12", ".", " 109.11", " 110.01"}, {"202001", "", "201912", "202002"},
      {"  9912", "", "  9911", " 10001"}, {" 10001", "default", "  9912", " 10002"},  // YmdSep is empty
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrevYearMonth(c.ym, c.sep), c.prev) << c.ym;
    EXPECT_EQ(NextYearMonth(c.ym, c.sep), c.next) << c.ym;
    std::string r;
    PrevYearMonth(c.ym, c.sep, r);
    EXPECT_EQ(r, c.prev);
    NextYearMonth(c.ym, c.sep, r);
    EXPECT_EQ(r, c.next);
  }
  std::string y, m;
  EXPECT_TRUE(SplitYearMonth(" 109.06", y, m, "."));
  EXPECT_EQ(y, " 109");
  EXPECT_EQ(m, "06");
  EXPECT_TRUE(SplitYearMonth(" 10906", y, m, ""));
  EXPECT_EQ(m, "06");
  EXPECT_EQ(AddYears(" 109", 1), " 110");
  EXPECT_EQ(AddYears("2020", -21), "1999");
  // Text that is no number counts as 0, giving "   5". The next line shows that a sum beyond the
  // int range does not wrap.
  EXPECT_EQ(AddYears("abc", 5), "   5");
  EXPECT_EQ(AddYears("2147483647", 1), "2147483648");

  std::string first, last, next;
  MonthRange(" 10902", first, last, "");
  EXPECT_EQ(first, " 1090201");
  EXPECT_EQ(last, " 1090229");
  MonthRange(" 109.04", first, last, ".");
  EXPECT_EQ(first, " 109.04.01");
  EXPECT_EQ(last, " 109.04.30");
  // Steps one month forward and returns that month together with its first and last day. For "
  // 10912" this is " 11001", running from the 1st to the 31st.
  NextMonthRange(" 10912", next, first, last, "");
  EXPECT_EQ(next, " 11001");
  EXPECT_EQ(first, " 1100101");
  EXPECT_EQ(last, " 1100131");
  NextMonthRange(" 11001", next, first, last, "default");
  EXPECT_EQ(next, " 11002");
  EXPECT_EQ(last, " 1100228");
}

TEST_F(Dates, MonthRangesRefuseWhatIsNoYearMonth) {
  std::string first, last, next;
  // The first four places are the year "  -1" and the last two the month 12, hence the odd-looking
  // last day "  -11231".
  EXPECT_TRUE(MonthRange("  -112", first, last, ""));  // a signed year is a number
  EXPECT_EQ(last, "  -11231");
  // Typed texts that are no year-month in the given form: refused, never raised.
  struct Case { const char* ym; const char* sep; } cases[] = {
      {"99/1/1", ""}, {"99/2/1", ""}, {"abcd02", ""}, {" 10913", ""}, {" 10900", ""}, {" 109", ""},
      {"", ""}, {" 109.2x", "."}, {"    02", ""}, {"99/1/1", "/"},
  };
  for (const auto& c : cases) {
    // Filled beforehand to show that a refusal empties the outputs. This differs from CheckDate,
    // which leaves its texts alone.
    first = last = "kept";
    EXPECT_FALSE(MonthRange(c.ym, first, last, c.sep)) << c.ym;
    EXPECT_EQ(first, "") << c.ym;
    EXPECT_EQ(last, "") << c.ym;
  }
  next = first = last = "kept";
  EXPECT_FALSE(NextMonthRange("abcd01", next, first, last, ""));
  EXPECT_EQ(next + first + last, "");
  EXPECT_FALSE(NextMonthRange("99/1/1", next, first, last, ""));
  EXPECT_TRUE(NextMonthRange("  9911", next, first, last, ""));
  EXPECT_EQ(next + "|" + first + "|" + last, "  9912|  991201|  991231");
  EXPECT_TRUE(dialogs->Messages().empty());
}

// Whether February has 29 days depends on the style: year 189 in "C" is 2100, which is no leap
// year. A date may be passed in place of a year-month, and its day is ignored.
TEST_F(Dates, LeapYearsInBothCalendars) {
  struct Case { const char* style; const char* text; const char* day; } cases[] = {
      {"C", " 10902", "29"}, {"C", " 11002", "28"}, {"C", "  8902", "29"},   // ROC 89 is 2000
      {"C", " 18902", "28"}, {"C", " 109.02", "29"}, {"C", " 1090215", "29"}, // 2100; separated; a date
      {"C", " 10904", "30"}, {"C", " 10912", "31"}, {"C", " 10913", ""},
      {"U", "  8902", "28"}, {"U", "200002", "29"}, {"U", "190002", "28"}, {"U", "2020-02", "29"},  // U 89 is 2089
  };
  for (const auto& c : cases) {
    UseStyle(c.style);
    EXPECT_EQ(LastDayOfMonth(c.text), c.day) << c.style << " " << c.text;
  }
  UseStyle("C");
  EXPECT_TRUE(IsLeapYear("  89"));
  EXPECT_TRUE(IsLeapYear(" 109"));
  EXPECT_FALSE(IsLeapYear(" 110"));
  // A year that is no number throws here, whereas month 13 in the table above only gives an empty
  // text. Callers need to handle both.
  EXPECT_THROW(IsLeapYear("abc"), EConvertError);
  // Adding 1911 takes this year past the largest int, 2147483647, so the sum needs a wider type
  // for the rule of 100 and 400 to come out right.
  EXPECT_FALSE(IsLeapYear("2147481789"));  // 2147483700 is divisible by 100, not by 400
  EXPECT_TRUE(IsLeapYear("2147481689"));   // 2147483600 by 400
  EXPECT_THROW(LastDayOfMonth("abcd02"), EConvertError);
  UseStyle("U");
  EXPECT_TRUE(IsLeapYear("2000"));
  EXPECT_FALSE(IsLeapYear("1900"));
  EXPECT_TRUE(IsLeapYear("20"));
  EXPECT_FALSE(IsLeapYear("89"));
}

TEST_F(Dates, TodaysStrings) {
  EXPECT_EQ(YmdStyle, "C");
  EXPECT_EQ(YmdSep, "");
  EXPECT_EQ(TodayYmd, " 1090624");
  EXPECT_EQ(TodayYm, " 10906");
  EXPECT_EQ(NowHms, "09:05:07");
  // The week is counted from Sunday as 1.
  EXPECT_EQ(TodayDow, 4);  // Wednesday

  // SetToday fills only empty bounds, so those left by the fixture's start-up have to go before
  // the dotted form can appear.
  DateRangeFrom.clear();
  DateRangeTo.clear();
  SetToday(".", "C");
  EXPECT_EQ(TodayYmd, " 109.06.24");
  EXPECT_EQ(TodayYm, " 109.06");
  EXPECT_EQ(TodaySepYmd, " 109.06.24");
  EXPECT_EQ(TodaySepYm, " 109.06");
  EXPECT_EQ(TodayPlainYm, " 10906");
  EXPECT_EQ(NowTime, "09:05:07");
  EXPECT_EQ(DateRangeFrom, "  01.01.01");
  EXPECT_EQ(DateRangeTo, " 200.01.01");

  // Goes back to the current style and its empty separator, which undoes the dots SetToday put
  // into today's strings.
  RefreshToday();
  EXPECT_EQ(TodayYmd, " 1090624");
  EXPECT_EQ(TodayYm, " 10906");
  EXPECT_EQ(DateRangeFrom, "  01.01.01");  // a bound that is set is kept

  // An empty style means the current one. An empty separator still gives dots in TodaySepYmd, and
  // in the "-" row the dash shows up there but not in TodayYmd. The default range is years 1 to
  // 200 in "C" and 1900 to 2111 in "U".
  struct Case { const char *sep, *style, *ymd, *ym, *sepYmd, *from, *to; } cases[] = {
      {"", "C", " 1090624", " 10906", " 109.06.24", "  010101", " 2000101"},
      {"", "", " 1090624", " 10906", " 109.06.24", "  010101", " 2000101"},
      {"-", "c", " 1090624", " 10906", " 109-06-24", "  010101", " 2000101"},
      {"", "U", "20200624", "202006", "2020.06.24", "19000101", "21110101"},
      {".", "U", "2020.06.24", "2020.06", "2020.06.24", "1900.01.01", "2111.01.01"},
  };
  for (const auto& c : cases) {
    DateRangeFrom.clear();
    DateRangeTo.clear();
    SetToday(c.sep, c.style);
    EXPECT_EQ(TodayYmd, c.ymd) << c.sep << c.style;
    EXPECT_EQ(TodayYm, c.ym) << c.sep << c.style;
    EXPECT_EQ(TodaySepYmd, c.sepYmd) << c.sep << c.style;
    EXPECT_EQ(DateRangeFrom, c.from) << c.sep << c.style;
    EXPECT_EQ(DateRangeTo, c.to) << c.sep << c.style;
  }

  std::string date, copy;
  TodayDate(date, ".", "C", copy);
  EXPECT_EQ(date, " 109.06.24");
  EXPECT_EQ(copy, date);
  EXPECT_EQ(TodayDate("", "C"), " 1090624");
  EXPECT_EQ(TodayDate("", "U"), "20200624");
  EXPECT_EQ(TodayYearMonth(".", "C"), " 109.06");
  EXPECT_EQ(TodayYearMonth("", "U"), "202006");
}

// RulesOn and DateRangeOn are shared globals, and constructing a further TUtil_Fun resets them for
// everyone, not just for the new object.
TEST_F(Dates, TheComponent) {
  RulesOn = false;
  DateRangeOn = true;
  {
    TUtil_Fun another;
    EXPECT_TRUE(RulesOn);
    EXPECT_FALSE(DateRangeOn);
  }
  YmdType = "U";
  ufo.StartUp();
  EXPECT_EQ(YmdStyle, "U");
  EXPECT_EQ(TodayYmd, "20200624");
}

TEST_F(Dates, PromptDate) {
  // Answers are used up in the order of the calls below, with Cancel as the second. A blank
  // caption or label is replaced by the default one.
  dialogs->Type("109.6.1").CancelInput().Type("abc").Type("20.1.2");
  std::string date;
  EXPECT_TRUE(PromptDate("", "", date));
  EXPECT_EQ(date, " 1090601");
  std::string kept = "?";
  EXPECT_FALSE(PromptDate("  ", " ", kept));
  EXPECT_EQ(kept, " 1090624");  // today was proposed; Cancel leaves it
  date = " 1090101";
  EXPECT_FALSE(PromptDate("起始日", "日期:", date));
  // After a refusal the variable holds the rejected typing, not the earlier date, so it may be
  // used only when the result is true.
  EXPECT_EQ(date, "abc");
  date = " 1090101";
  EXPECT_TRUE(PromptDate("起始日", "日期:", date));
  EXPECT_EQ(date, "  200102");

  const auto& log = dialogs->Log();
  // Four prompts and one message share the log. The message for "abc" comes fourth, between the
  // third and the last prompt.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].caption, "請指定年月日   ");
  EXPECT_EQ(log[0].text, "年月日    :    ");
  EXPECT_EQ(log[0].proposed, " 1090624");
  EXPECT_EQ(log[1].caption, "請指定年月日   ");
  EXPECT_EQ(log[2].caption, "起始日");
  EXPECT_EQ(log[2].proposed, " 1090101");
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"Wrong Date [abc]"});
}

// The three answers cover the outcomes: accepted and normalised, cancelled with the old value
// kept, and refused with the typed "10913" left in ym. An empty ym is offered the current month as
// its proposal.
TEST_F(Dates, PromptYearMonth) {
  dialogs->Type("109.7").CancelInput().Type("10913");
  std::string ym;
  EXPECT_TRUE(PromptYearMonth("", "", ym));
  EXPECT_EQ(ym, " 10907");
  ym = " 10801";
  EXPECT_FALSE(PromptYearMonth("年月", "請輸入", ym));
  EXPECT_EQ(ym, " 10801");
  EXPECT_FALSE(PromptYearMonth("年月", "請輸入", ym));
  EXPECT_EQ(ym, "10913");
  const auto& log = dialogs->Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].caption, "請指定年月 ");
  EXPECT_EQ(log[0].text, "年月      :  ");
  EXPECT_EQ(log[0].proposed, " 10906");
  EXPECT_EQ(log[1].caption, "年月");
  EXPECT_EQ(log[1].proposed, " 10801");
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"年月錯誤[10913] Invalid argument to date encode"});
}
