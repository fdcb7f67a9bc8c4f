// The trial balance over closed small books.
#include <cmath>

#include "foundation/BaseDmUnit.h"
#include "tests/ledger/closing/Books.h"

namespace {

// Posts small double-entry books, closes their months, runs the trial balance for a period and
// reads the result back from the Test table. ClosedBooks or the voucher helpers must come first,
// since Trial computes from what is already stored, and T then sees the rows of the latest run.
// Expected figures come from hand-worked sums or from the closed month rows that Row returns.
// Refusals are checked through the result flags and the messages caught by rec.
class TrialTest : public BooksTest {
 protected:
  // The year is padded with a blank to four places, so D(109, 2, 14) gives " 1090214", and text
  // order is date order.
  std::string D(int y, int m, int d) { return Format("%4d%2.2d%2.2d", y, m, d); }
  TTrialResult Trial(const std::string& d1, const std::string& d2, const std::string& a1 = "", const std::string& a2 = "",
                     const std::string& f1 = "", const std::string& f2 = "") {
    TTrialInput in;
    in.coNo = "1";
    in.tp = "A";
    in.fiscal = calendar;
    in.thisIoAcno = "3201";
    in.sumIoAcno = "3101";
    in.day1 = d1;
    in.day2 = d2;
    in.ano1 = a1;
    in.ano2 = a2;
    in.flow1 = f1;
    in.flow2 = f2;
    // Blank dates fall back on the month of this day, which is how 109/2/1 to 109/2/29 arises when
    // no period is typed.
    in.startYmd = D(109, 2, 14);
    return RunTrialBalance(Data(), folder.Pri(), in, rec.Hooks());
  }
  // A missing row and a null field both give NaN. NaN equals nothing, so neither can pass for an
  // expected 0.
  double T(const std::string& code, const char* field) {
    auto st = folder.Pri().Conn().Prepare(std::string("SELECT \"") + field + "\" FROM Test WHERE \"科目\" = ?1");
    st->Bind(1, code);
    double v = std::nan("");
    if (st->Step()) v = st->Column(0).IsNull() ? std::nan("") : st->Column(0).AsFloat();
    st->Reset();
    return v;
  }
  int64_t TestRows() { return QueryCount(folder.Pri(), "SELECT COUNT(*) FROM Test"); }

  // Three months of 109 and December of 108, closed.
  void ClosedBooks() {
    StandardChart();
    // Income of the year before: it must reach 109 through the accumulated account 3101, not
    // through 4101.
    Voucher(108, 12, 5, 1, "1101", "4101", 400);
    Voucher(109, 1, 5, 1, "1101", "4101", 500);
    Voucher(109, 1, 20, 1, "6101", "1101", 120);
    Voucher(109, 2, 3, 1, "1102", "4101", 70);
    Voucher(109, 2, 20, 1, "6101", "1102", 30);
    Voucher(109, 3, 3, 1, "5101", "1101", 10);
    ASSERT_TRUE(Close().ran);
  }
};

TEST_F(TrialTest, WholeClosedMonthGivesEveryLeafItsMonthRow) {
  ClosedBooks();
  // ROC year 109 is 2020, a leap year, so February ends on the 29th.
  for (auto [m, last] : {std::pair{1, 31}, std::pair{2, 29}, std::pair{3, 31}}) {
    const int y = 109;
    const TTrialResult r = Trial(D(y, m, 1), D(y, m, last));
    ASSERT_TRUE(r.ok) << m;
    EXPECT_DOUBLE_EQ(r.debit, r.credit);
    for (const char* code : {"1101", "1102", "1109", "2101", "3101", "4101", "5101", "6101"})
      EXPECT_DOUBLE_EQ(T(code, "本期餘額"), Row(code, Ym(y, m))) << code << " " << m;
  }
  // January: the nominal accounts restart and last year's 400 is in the accumulated account.
  Trial(D(109, 1, 1), D(109, 1, 31));
  EXPECT_DOUBLE_EQ(T("4101", "前期餘額"), 0);
  // The opening 1000 plus the 400 earned in 108.
  EXPECT_DOUBLE_EQ(T("3101", "前期餘額"), 1400);
  EXPECT_DOUBLE_EQ(T("3", "前期餘額"), 1400);
  EXPECT_DOUBLE_EQ(T("4101", "貸方金額"), 500);
  // The result row: income less expense over the groups 4 to 9.
  EXPECT_DOUBLE_EQ(T("3201", "本期餘額"), 380);
  EXPECT_DOUBLE_EQ(T("3201", "金額"), 380);
  EXPECT_DOUBLE_EQ(T("Sum", "借方金額"), 620);
  EXPECT_DOUBLE_EQ(T("Sum", "貸方金額"), 620);
  // The Sum row exists, as the two amounts above show, so NaN here means that its balance is null.
  EXPECT_TRUE(std::isnan(T("Sum", "本期餘額")));
  // February: openings are January's rows.
  Trial(D(109, 2, 1), D(109, 2, 29));
  EXPECT_DOUBLE_EQ(T("4101", "前期餘額"), 500);
  // 1400 at the end of December, plus 500, less 120.
  EXPECT_DOUBLE_EQ(T("1101", "前期餘額"), 1780);
  EXPECT_TRUE(rec.MsgHas("[前期餘額] = 由[餘額檔] 取得上一年月 [" + Ym(109, 1) + "] 之 [餘額]"));
}

TEST_F(TrialTest, PeriodFromThe16thOpensWithTheLastRunningBalance) {
  ClosedBooks();
  // The voucher of the 5th lies before the period and that of the 20th inside it, so 1101 opens at
  // 1400 + 500 = 1900 and ends at 1900 - 120 = 1780.
  const TTrialResult r = Trial(D(109, 1, 16), D(109, 1, 31));
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(T("1101", "前期餘額"), 1900);  // the 5th's entry
  EXPECT_DOUBLE_EQ(T("1102", "前期餘額"), 0);     // no entry: December's row
  EXPECT_DOUBLE_EQ(T("11", "前期餘額"), 1900);    // parents from their children
  EXPECT_DOUBLE_EQ(T("1101", "本期餘額"), 1780);
  EXPECT_DOUBLE_EQ(r.debit, 120);
}

TEST_F(TrialTest, DatesBlankReversedAndInvalid) {
  ClosedBooks();
  TTrialResult r = Trial("", "");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.day1, D(109, 2, 1));
  EXPECT_EQ(r.day2, D(109, 2, 29));
  // A reversed end is raised to the start, not swapped with it: 10 to 3 becomes 10 to 10. The
  // account range "6" to "4" below likewise becomes "6" to "6".
  r = Trial(D(109, 2, 10), D(109, 2, 3));
  EXPECT_EQ(r.day2, D(109, 2, 10));
  EXPECT_EQ(r.ano1, "0");
  EXPECT_EQ(r.ano2, "z");
  r = Trial(D(109, 2, 10), D(109, 2, 20), "6", "4");
  EXPECT_EQ(r.ano2, "6");
  // Month 13 and day 40 do not exist, so the run is refused and the dates are not taken over.
  r = Trial("1091340", "");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.datesTaken);
  (*dialogs).Clear();
}

TEST_F(TrialTest, WithoutAClosingTheTableStaysEmpty) {
  StandardChart();
  Voucher(109, 5, 3, 1, "1101", "4101", 10);
  // The one month row is January's, which does not serve as the opening of a period in May.
  Data().ExecDirect("INSERT INTO Rmny (CoNo, Tp, \"科目\", \"年月\", \"餘額\") VALUES ('1', 'A', '1101', ?1, 5)", {Ym(109, 1)});
  // A row left from an earlier run, so that the count of 0 proves the table is emptied even when
  // the run fails.
  folder.Pri().ExecDirect("INSERT INTO Test (Cono, Tp, \"科目\") VALUES ('1', 'A', '1101')");
  const TTrialResult r = Trial(D(109, 5, 1), D(109, 5, 31));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(TestRows(), 0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0], "請到[結帳報表][基本月報表]頁\n讓[起始年月]保持空白\n按[結帳]。");
}

TEST_F(TrialTest, BooksFirstMonthOpensWithTheChartsOpenings) {
  StandardChart();
  // No month before May has rows, so the opening 1000 can come only from the chart.
  Voucher(109, 5, 3, 1, "1101", "4101", 10);
  ASSERT_TRUE(Close().ran);
  const TTrialResult r = Trial(D(109, 5, 1), D(109, 5, 31));
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(T("1101", "前期餘額"), 1000);
  EXPECT_DOUBLE_EQ(T("1", "前期餘額"), 1000);
  EXPECT_DOUBLE_EQ(T("1101", "本期餘額"), Row("1101", Ym(109, 5)));
}

TEST_F(TrialTest, EntryOfAnAccountWithoutRowIsListed) {
  ClosedBooks();
  // Added after the closing, so 1103 has no month row when the entry in the period names it. The
  // run still succeeds and reports the entry by date, voucher and item.
  Account("1103", "零用金", "1", "借");
  Voucher(109, 2, 9, 2, "1103", "4101", 5);
  const TTrialResult r = Trial(D(109, 2, 1), D(109, 2, 29));
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(rec.MsgHas(D(109, 2, 9) + "-2-1- 科目:[1103] 不在試算表內"));
  ASSERT_FALSE(rec.boxes.empty());
  EXPECT_EQ(rec.boxes.back().rfind("請到[結帳報表][基本月報表]頁", 0), 0u);
}

TEST_F(TrialTest, MonthRowOfAnAccountMissingFromTheChartStops) {
  ClosedBooks();
  // The month rows of 2101 outlive its chart entry. The February run stops at January's row, the
  // one it would open from.
  Data().ExecDirect("DELETE FROM Ano WHERE \"科目\" = '2101'");
  EXPECT_FALSE(Trial(D(109, 2, 1), D(109, 2, 29)).ok);
  ASSERT_FALSE(rec.boxes.empty());
  EXPECT_EQ(rec.boxes.back().rfind("***錯誤***\n餘額檔 科目 [2101] 年月 [" + Ym(109, 1) + "]", 0), 0u);
}

TEST_F(TrialTest, FlowBoundOpensFromTheEntries) {
  StandardChart();
  Entry(108, 6, 1, 1, 1, "1101", 100, "借", "1", "A", "F1");
  Entry(108, 6, 1, 1, 2, "4101", 100, "貸", "1", "A", "F1");
  Entry(109, 1, 5, 1, 1, "1101", 40, "借", "1", "A", "F1");
  Entry(109, 1, 5, 1, 2, "4101", 40, "貸", "1", "A", "F1");
  Entry(109, 1, 6, 1, 1, "1101", 7, "借", "1", "A", "F2");
  Entry(109, 1, 6, 1, 2, "4101", 7, "貸", "1", "A", "F2");
  Entry(109, 2, 5, 1, 1, "1101", 3, "借", "1", "A", "F1");
  Entry(109, 2, 5, 1, 2, "4101", 3, "貸", "1", "A", "F1");
  // Only the upper flow bound is set, and F2 lies above it. The books are not closed, so 1101
  // opens from entries at 100 + 40, while 4101 leaves out the 100 of year 108.
  const TTrialResult r = Trial(D(109, 2, 1), D(109, 2, 29), "", "", "", "F1");
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(T("1101", "前期餘額"), 140);  // every earlier entry of the flow
  EXPECT_DOUBLE_EQ(T("4101", "前期餘額"), 40);   // since the fiscal year's first day
  EXPECT_DOUBLE_EQ(T("1101", "借方金額"), 3);
  EXPECT_DOUBLE_EQ(r.debit, 3);
}

TEST_F(TrialTest, ResultRowPercentagesAndLetterCodes) {
  StandardChart();
  Account("7", "其他收入", "0", "借");
  Account("7101", "其他", "0", "借");
  Account("A1", "字母科目", "1", "借");
  Voucher(109, 1, 5, 1, "1101", "4101", 500);
  Voucher(109, 1, 6, 1, "5101", "1101", 50);
  Voucher(109, 1, 7, 1, "6101", "1101", 100);
  Voucher(109, 1, 8, 1, "7101", "1102", 25);
  ASSERT_TRUE(Close().ran);
  ASSERT_TRUE(Trial(D(109, 1, 1), D(109, 1, 31)).ok);
  // 500 − 50 − 100, group 7 on the 借 side subtracted.
  EXPECT_DOUBLE_EQ(T("3201", "本期餘額"), 325);
  EXPECT_DOUBLE_EQ(T("3201", "借方金額"), 175);
  EXPECT_DOUBLE_EQ(T("3201", "貸方金額"), 500);
  EXPECT_DOUBLE_EQ(T("1", "Pcnt"), 100);
  // Group 1 totals 1000 + 500 - 50 - 100 - 25 = 1325, and 1102 holds -25 of it, about -1.89
  // percent.
  EXPECT_DOUBLE_EQ(T("1102", "Pcnt"), RoundDecimals(-25 * 100.0 / 1325, 2));
  EXPECT_DOUBLE_EQ(T("2101", "Pcnt"), 0);  // group total 0
  // A letter code gets no percentage at all, unlike the 0 of a group whose total is 0.
  EXPECT_TRUE(std::isnan(T("A1", "Pcnt")));
}

}  // namespace
