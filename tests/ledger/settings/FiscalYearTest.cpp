// The fiscal-year calendar without a window: the first and last day of the year holding a
// date, and the month tests of the closing and the trial balance.
#include <gtest/gtest.h>

#include "foundation/Util_Fun.h"
#include "ledger/FiscalYear.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// Checks the date arithmetic on hand-built TFiscalYearChoice records, so no window or settings
// file is involved. Calendar, August and Custom each tick one option, and the day tests pass the
// record with a date to Get_AcYear_FirstLastDay and compare the two dates it writes. The date
// style is global state: ufo.StartUp has to run after each change of YmdType, and SetUp and
// TearDown both go back to "C" so that a test using another style does not affect the next one.
struct FiscalYearTest : ::testing::Test {
  void SetUp() override {
    YmdType = "C";
    ufo.StartUp();
  }
  void TearDown() override {
    YmdType = "C";
    ufo.StartUp();
  }
};

TFiscalYearChoice Calendar() {
  TFiscalYearChoice c;
  c.calendar = true;
  return c;
}
TFiscalYearChoice August() {
  TFiscalYearChoice c;
  c.augustToJuly = true;
  return c;
}
// The begin month goes in as raw text, blanks and bad input included, so the parsing is tested
// inside the calendar function and not done here.
TFiscalYearChoice Custom(const std::string& begin) {
  TFiscalYearChoice c;
  c.custom = true;
  c.customBeginText = begin;
  return c;
}

TEST_F(FiscalYearTest, FirstAndLastDayByOption) {
  struct Case {
    const char* what;
    TFiscalYearChoice choice;
    std::string ymd, first, last;
  };
  // A month before the start month belongs to the year that began in the previous calendar year:
  // with 8/1, " 1090315" has month 3 < 8, so the year runs " 1080801" to " 1090731". ROC dates are
  // padded to eight characters, hence the two blanks in "  990801".
  const Case cases[] = {
      {"calendar, March", Calendar(), " 1090315", " 1090101", " 1091231"},
      {"8/1, March", August(), " 1090315", " 1080801", " 1090731"},
      {"8/1, August", August(), " 1090801", " 1090801", " 1100731"},
      {"8/1, July", August(), " 1090731", " 1080801", " 1090731"},
      {"custom 4, March", Custom("4"), " 1090331", " 1080401", " 1090331"},
      {"custom 4, April", Custom(" 4 "), " 1090401", " 1090401", " 1100331"},
      // February ends on the 29th also when the next year is no leap year (ROC 111 = 2022).
      {"custom 3, April", Custom("3"), " 1100415", " 1100301", " 1110229"},
      {"custom 3, April, leap", Custom("3"), " 1080415", " 1080301", " 1090229"},
      {"custom 1, June", Custom("1"), " 1090615", " 1090101", " 1091231"},
      {"custom 13 counts as 1", Custom("13"), " 1090615", " 1090101", " 1091231"},
      {"custom not a number counts as 1", Custom("x"), " 1090615", " 1090101", " 1091231"},
      {"custom 12, December", Custom("12"), " 1091201", " 1091201", " 1101130"},
      {"custom 12, November", Custom("12"), " 1091130", " 1081201", " 1091130"},
      {"a year-month", August(), " 10909", " 1090801", " 1100731"},
      {"a separated date", August(), " 109.09.01", " 1090801", " 1100731"},
      {"year 100 back to 99", August(), " 1000101", "  990801", " 1000731"},
      {"no option", TFiscalYearChoice{}, " 1090315", "", ""},
  };
  for (const Case& c : cases) {
    TestDialogs dialogs;
    // The "x" start values show that the no-option case really writes empty texts and does not
    // just leave the outputs alone.
    std::string first = "x", last = "x";
    EXPECT_TRUE(Get_AcYear_FirstLastDay(c.choice, c.ymd, first, last)) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
    EXPECT_TRUE((*dialogs).Messages().empty()) << c.what;
  }
}

TEST_F(FiscalYearTest, FirstOptionTickedDecides) {
  TFiscalYearChoice c = Calendar();
  c.augustToJuly = true;
  std::string first, last;
  ASSERT_TRUE(Get_AcYear_FirstLastDay(c, " 1090315", first, last));
  EXPECT_EQ(first, " 1090101");
  // With calendar off, 8/1 still comes before custom; a custom start in April would have given "
  // 1080401".
  c.calendar = false;
  c.custom = true;
  c.customBeginText = "4";
  ASSERT_TRUE(Get_AcYear_FirstLastDay(c, " 1090315", first, last));
  EXPECT_EQ(first, " 1080801");
}

TEST_F(FiscalYearTest, BlankAndShortDates) {
  TestDialogs dialogs;
  std::string first = "x", last = "x";
  EXPECT_TRUE(Get_AcYear_FirstLastDay(Calendar(), "        ", first, last));
  EXPECT_EQ(first, "");
  EXPECT_EQ(last, "");
  EXPECT_TRUE((*dialogs).Messages().empty());

  first = last = "kept";
  // Five characters hold a year but no month, so the call fails with a message and leaves both
  // outputs as they were, whereas an all-blank date succeeds and empties them.
  EXPECT_FALSE(Get_AcYear_FirstLastDay(Calendar(), " 1090", first, last));
  ASSERT_EQ((*dialogs).Messages().size(), 1u);
  EXPECT_EQ((*dialogs).Messages()[0], "error : Get_AcYear_FirstLastDay( _Ymd=[ 1090] too short)");
  EXPECT_EQ(first, "kept");
}

TEST_F(FiscalYearTest, SeparatedStyleWritesTheSeparator) {
  // The result is written in the current style, whatever shape the input date had.
  YmdType = "C.";
  ufo.StartUp();
  ASSERT_EQ(YmdSep, ".");
  std::string first, last;
  ASSERT_TRUE(Get_AcYear_FirstLastDay(August(), " 109.03.15", first, last));
  EXPECT_EQ(first, " 108.08.01");
  EXPECT_EQ(last, " 109.07.31");
  // A compact date in a separated style is read by its own shape.
  ASSERT_TRUE(Get_AcYear_FirstLastDay(August(), " 1090915", first, last));
  EXPECT_EQ(first, " 109.08.01");
}

TEST_F(FiscalYearTest, GregorianYears) {
  YmdType = "U";
  ufo.StartUp();
  std::string first, last;
  // June lies before the July start, so the year began in 2019; Gregorian dates fill all eight
  // characters without a leading blank.
  ASSERT_TRUE(Get_AcYear_FirstLastDay(Custom("7"), "20200615", first, last));
  EXPECT_EQ(first, "20190701");
  EXPECT_EQ(last, "20200630");
}

TEST_F(FiscalYearTest, FirstAndLastMonths) {
  // The month tests take the custom year from these two-digit texts; customBeginText stays unset
  // here.
  TFiscalYearChoice c;
  c.customStartMon = "04";
  c.customEndMon = "03";
  struct Case {
    bool calendar, august, custom;
    const char* month;
    bool first, last;
  };
  // Unlike the day calculation, where the first ticked option decides, the ticked options add up
  // here: with calendar and 8/1 both on, "08" and "01" are each a first month.
  const Case cases[] = {
      {true, false, false, "01", true, false},  {true, false, false, "12", false, true},
      {true, false, false, "08", false, false}, {false, true, false, "08", true, false},
      {false, true, false, "07", false, true},  {false, true, false, "01", false, false},
      {false, false, true, "04", true, false},  {false, false, true, "03", false, true},
      {false, false, true, "01", false, false}, {false, false, false, "01", false, false},
      // Any ticked option counts.
      {true, true, false, "08", true, false},   {true, true, false, "12", false, true},
  };
  for (const Case& k : cases) {
    c.calendar = k.calendar;
    c.augustToJuly = k.august;
    c.custom = k.custom;
    EXPECT_EQ(IsAcYearFirstMonth(c, k.month), k.first) << k.month << k.calendar << k.august << k.custom;
    EXPECT_EQ(IsAcYearLastMonth(c, k.month), k.last) << k.month << k.calendar << k.august << k.custom;
  }
}

TEST_F(FiscalYearTest, StartMonthTexts) {
  EXPECT_EQ(CustomStartMonth(" 8 "), 8);
  EXPECT_EQ(CustomStartMonth("12"), 12);
  // 0 stands for "no valid month", which Get_AcYear_FirstLastDay then treats as a January start.
  EXPECT_EQ(CustomStartMonth("13"), 0);
  EXPECT_EQ(CustomStartMonth("0"), 0);
  EXPECT_EQ(CustomStartMonth("1.5"), 0);
  EXPECT_EQ(CustomStartMonth("a"), 0);
  // The month before January wraps round to "12"; results keep two digits.
  EXPECT_EQ(MonthBefore(1), "12");
  EXPECT_EQ(MonthBefore(8), "07");
}

}  // namespace
