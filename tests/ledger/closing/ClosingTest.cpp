// The monthly closing on small books in a real data folder.
#include <cmath>

#include "tests/fixtures/OtherWorkstation.h"
#include "tests/ledger/closing/Books.h"

namespace {

class ClosingTest : public BooksTest {};

TEST_F(ClosingTest, NoEntriesWritesNothingAndFinishes) {
  StandardChart();
  const TClosingResult r = Close();
  EXPECT_TRUE(r.ran);
  EXPECT_FALSE(r.wrote);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Rmny"), 0);
  ASSERT_FALSE(rec.captions.empty());
  // The name in brackets is the coName given by Input(), not the "公司1" that Company() stored.
  EXPECT_EQ(rec.captions.back(), "[1A] 完成    [測試教會]");
}

// Two months with entries around an empty one, small enough to add up by hand. January on 1101 is
// 1000 + 500 - 200 = 1300, and the later checks build on that figure.
TEST_F(ClosingTest, MonthRowsRunningBalancesProfitAndRollUp) {
  StandardChart();
  Voucher(109, 1, 5, 1, "1101", "4101", 500);
  Voucher(109, 1, 6, 1, "6101", "1101", 200);
  Voucher(109, 1, 7, 1, "6101", "1109", 100);  // a 貸 account of group 1
  Entry(109, 1, 8, 1, 1, "1102", 50, "D");
  Entry(109, 1, 8, 1, 2, "4101", 50, "貸");
  Voucher(109, 3, 2, 1, "1101", "4101", 10);  // February stays empty
  const TClosingResult r = Close();
  ASSERT_TRUE(r.ran);
  EXPECT_FALSE(r.problems);
  const std::string jan = Ym(109, 1), feb = Ym(109, 2), mar = Ym(109, 3);
  // The chart has 16 accounts, and each gets a row for each of the three months, with or without
  // entries.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Rmny"), 16 * 3);
  EXPECT_DOUBLE_EQ(Row("1101", jan), 1300);
  EXPECT_DOUBLE_EQ(Row("1101", jan, "月結額"), 300);
  EXPECT_DOUBLE_EQ(Row("1109", jan), 100);
  // A 貸 account under a 借 parent is subtracted: 1300 from 1101, plus 50 from 1102, less 100 from
  // 1109.
  EXPECT_DOUBLE_EQ(Row("11", jan), 1300 + 50 - 100);
  EXPECT_DOUBLE_EQ(Row("1", jan), 1250);
  // The profit: 550 income less 300 expense, the month movement of the result account.
  EXPECT_DOUBLE_EQ(Row("3201", jan, "月結額"), 250);
  EXPECT_DOUBLE_EQ(Row("3201", jan), 250);
  // 1000 accumulated on 3101 plus the 250 of the current result on 3201.
  EXPECT_DOUBLE_EQ(Row("3", jan), 1250);
  EXPECT_DOUBLE_EQ(Row("4", jan), 550);
  // An empty month: no movement, the balances carried.
  EXPECT_DOUBLE_EQ(Row("1101", feb, "月結額"), 0);
  EXPECT_DOUBLE_EQ(Row("1101", feb), 1300);
  EXPECT_DOUBLE_EQ(Row("3201", feb, "月結額"), 0);
  EXPECT_DOUBLE_EQ(Row("3201", feb), 250);
  EXPECT_DOUBLE_EQ(Row("1101", mar), 1310);
  EXPECT_DOUBLE_EQ(Row("3201", mar), 260);
  // Running balances and side marks; "D" counts as 借.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AcChkr WHERE \"科目\" = '1101' AND \"傳票日期\" = ?1 AND \"餘額\" = 1500 AND \"增減\" = '+'",
                  {Format("%4d%2.2d%2.2d", 109, 1, 5)}),
            1);
  // The second entry on 1101 takes the balance from 1500 to 1300. The mark is "-" because a credit
  // lowers a 借 account.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AcChkr WHERE \"科目\" = '1101' AND \"餘額\" = 1300 AND \"增減\" = '-'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AcChkr WHERE \"科目\" = '1102' AND \"餘額\" = 50 AND \"增減\" = '+'"), 1);
  // The chart carries the balances after the last month; parents are marked as such.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Ano WHERE \"科目\" = '1101' AND \"餘額\" = 1310"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Ano WHERE \"科目\" = '11' AND \"可輸入\" = '0'"), 1);
  EXPECT_TRUE(rec.MsgHas("[結帳完成]"));
  EXPECT_EQ(r.months, 3);
}

// The parent is found through the code's leading digits. 1101 goes to 11, but 1201 has no 12 in
// this chart, so its 50 goes straight to 1, which ends at 100 + 50 = 150.
TEST_F(ClosingTest, RollUpGoesToTheNearestExistingAncestor) {
  Account("1", "資產", "1", "借");
  Account("11", "流動資產", "1", "借");
  Account("1101", "現金", "1", "借");
  Account("1201", "長期投資", "1", "借");
  Account("3101", "累積", "1", "貸");
  Account("3201", "本期", "1", "貸");
  Account("4101", "收入", "0", "貸");
  Company("1", "3201", "3101");
  Voucher(109, 1, 5, 1, "1101", "4101", 100);
  Voucher(109, 1, 5, 2, "1201", "4101", 50);
  ASSERT_TRUE(Close().ran);
  EXPECT_DOUBLE_EQ(Row("11", Ym(109, 1)), 100);
  EXPECT_DOUBLE_EQ(Row("1", Ym(109, 1)), 150);
}

// The first closing leaves 1101 at 1100, 1200 and 1300. Raising November by 5000 makes the source
// of later balances visible: December becomes 6200 only if it is worked out again from November,
// while a start from the stored December row would give 1300 in January.
TEST_F(ClosingTest, JanuaryStartClosesDecemberAgainFromNovembersRows) {
  StandardChart();
  Voucher(108, 11, 3, 1, "1101", "4101", 100);
  Voucher(108, 12, 3, 1, "1101", "4101", 100);
  Voucher(109, 1, 3, 1, "1101", "4101", 100);
  ASSERT_TRUE(Close().ran);
  // November's rows are where December starts from.
  Data().ExecDirect("UPDATE Rmny SET \"餘額\" = \"餘額\" + 5000 WHERE \"科目\" = '1101' AND \"年月\" = ?1", {Ym(108, 11)});
  const TClosingResult r = Close(Ym(109, 1));
  ASSERT_TRUE(r.ran);
  EXPECT_FALSE(r.restarted);
  EXPECT_DOUBLE_EQ(Row("1101", Ym(108, 11)), 6100);
  EXPECT_DOUBLE_EQ(Row("1101", Ym(108, 12)), 6200);
  EXPECT_DOUBLE_EQ(Row("1101", Ym(109, 1)), 6300);
  // The year's result moved after December.
  EXPECT_DOUBLE_EQ(Row("3101", Ym(109, 1)), 1200);
  EXPECT_DOUBLE_EQ(Row("3201", Ym(109, 1)), 100);
}

TEST_F(ClosingTest, AccountWithoutPreviousRowClosesFromTheBeginning) {
  StandardChart();
  Voucher(109, 1, 3, 1, "1101", "4101", 100);
  Voucher(109, 2, 3, 1, "1101", "4101", 100);
  ASSERT_TRUE(Close().ran);
  // Added after the first closing, so 1103 has no January row for a February start to build on.
  Account("1103", "零用金", "1", "借", 30);
  const TClosingResult r = Close(Ym(109, 2));
  ASSERT_TRUE(r.ran);
  EXPECT_TRUE(r.restarted);
  EXPECT_EQ(r.startYm, "");
  EXPECT_TRUE(rec.MsgHas("找不到科目:1103 之前期: [" + Ym(109, 1) + "] 之餘額記錄 \n改從頭開始"));
  EXPECT_DOUBLE_EQ(Row("1103", Ym(109, 1)), 30);
  // 1000 opening and two receipts of 100 on 1101, plus the 30 opening of 1103.
  EXPECT_DOUBLE_EQ(Row("11", Ym(109, 2)), 1230);
}

// One fiscal year end: the last month of a year that has entries and the next month that has some.
// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct YearCase {
  const char* name;
  int option;  // 0 calendar, 1 8.1~7.31, 2 custom start 4
  int lastY, lastM, nextY, nextM;
};

// gtest finds this overload through the namespace of its argument, so it has to stay beside the
// struct; without it a failure would print the raw bytes of the case.
void PrintTo(const YearCase& c, std::ostream* os) { *os << c.name; }

class ClosingYearTest : public BooksTest, public ::testing::WithParamInterface<YearCase> {};

// 500 of income falls in the old year and 100 of expense in the new one. At the old year's end the
// 500 still sits on 3201. In the new year it has moved to 3101, making 1500, and 3201 holds only
// the new loss of -100, so group 3 comes to 1400.
TEST_P(ClosingYearTest, YearEndResetsNominalAccountsAndMovesTheResult) {
  const YearCase& c = GetParam();
  // Drops the calendar year chosen in SetUp(), so that one choice at a time is set.
  calendar = {};
  if (c.option == 0) calendar.calendar = true;
  if (c.option == 1) calendar.augustToJuly = true;
  if (c.option == 2) {
    calendar.custom = true;
    calendar.customBeginText = "4";
    calendar.customStartMon = "04";
    calendar.customEndMon = "03";
  }
  StandardChart();
  Voucher(c.lastY, c.lastM, 10, 1, "1101", "4101", 500);
  Voucher(c.nextY, c.nextM, 10, 1, "6101", "1101", 100);
  ASSERT_TRUE(Close().ran);
  const std::string last = Ym(c.lastY, c.lastM), next = Ym(c.nextY, c.nextM);
  EXPECT_DOUBLE_EQ(Row("4101", last), 500);
  EXPECT_DOUBLE_EQ(Row("3201", last), 500);
  EXPECT_DOUBLE_EQ(Row("3101", last), 1000);
  EXPECT_DOUBLE_EQ(Row("4101", next), 0);
  EXPECT_DOUBLE_EQ(Row("6101", next), 100);
  EXPECT_DOUBLE_EQ(Row("3201", next), -100);
  EXPECT_DOUBLE_EQ(Row("3101", next), 1500);
  EXPECT_DOUBLE_EQ(Row("3", next), 1400);
}

// In CustomWithGap the new year's first month, April, has no entries. The next ones come in June,
// and the transfer must still have happened by then.
INSTANTIATE_TEST_SUITE_P(Years, ClosingYearTest,
                         ::testing::Values(YearCase{"Calendar", 0, 108, 12, 109, 1}, YearCase{"AugustToJuly", 1, 109, 7, 109, 8},
                                           YearCase{"CustomStart4", 2, 109, 3, 109, 4},
                                           YearCase{"CustomWithGap", 2, 109, 3, 109, 6}),
                         [](const auto& i) { return std::string(i.param.name); });

// With nothing posted after December, the chart keeps 500 on 4101 and 1000 on 3101. Once January
// has an entry, closing again from December moves the 500, and 4101 starts the year with January's
// 20 alone.
TEST_F(ClosingTest, LastClosedMonthAtYearEndMakesNoTransferUntilTheNextYearHasEntries) {
  StandardChart();
  Voucher(108, 12, 10, 1, "1101", "4101", 500);
  ASSERT_TRUE(Close().ran);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Ano WHERE \"科目\" = '3101' AND \"餘額\" = 1000"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Ano WHERE \"科目\" = '4101' AND \"餘額\" = 500"), 1);
  Voucher(109, 1, 10, 1, "1101", "4101", 20);
  ASSERT_TRUE(Close(Ym(108, 12)).ran);
  EXPECT_DOUBLE_EQ(Row("3101", Ym(109, 1)), 1500);
  EXPECT_DOUBLE_EQ(Row("4101", Ym(109, 1)), 20);
}

TEST_F(ClosingTest, StopDateWithDayNumberClosesThatVoucherAndTheOnesBefore) {
  StandardChart();
  // Six vouchers of 10 on the stop date and one of 1000 the day after. The sizes tell which were
  // taken in: stopping at voucher 5 gives 1000 + 50 = 1050, and any entry of the 11th would add
  // 1000.
  for (int v = 1; v <= 6; ++v) Voucher(109, 1, 10, v, "1101", "4101", 10);
  Voucher(109, 1, 11, 1, "1101", "4101", 1000);
  TClosingInput in = Input();
  in.stopChk = true;
  in.stopDate = Format("%4d%2.2d%2.2d", 109, 1, 10);
  in.stopDayNo = "5";
  ASSERT_TRUE(RunClosing(Data(), in, rec.Hooks()).ran);
  EXPECT_DOUBLE_EQ(Row("1101", Ym(109, 1)), 1050);
  // Five vouchers with two entries each. Both sides count as "+", since the debit raises 1101 and
  // the credit raises 4101.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AcChkr WHERE \"增減\" = '+'"), 10);
  // A day number that is no number closes the whole day.
  in.stopDayNo = "x";
  ASSERT_TRUE(RunClosing(Data(), in, rec.Hooks()).ran);
  EXPECT_DOUBLE_EQ(Row("1101", Ym(109, 1)), 1060);
}

// Bad entries do not stop the closing: it runs to its end and reports them through r.problems, one
// message per entry and a box. Each message starts with date, dayNo and item, which is how the two
// entries of voucher 1 are told apart.
TEST_F(ClosingTest, EntriesOnMissingOrParentAccountsAreListed) {
  StandardChart();
  Entry(109, 1, 10, 1, 1, "9999", 10, "借");
  Entry(109, 1, 10, 1, 2, "11", 10, "貸");
  Voucher(109, 1, 11, 1, "1101", "4101", 5);
  const TClosingResult r = Close();
  ASSERT_TRUE(r.ran);
  EXPECT_TRUE(r.problems);
  const std::string date = Format("%4d%2.2d%2.2d", 109, 1, 10);
  EXPECT_TRUE(rec.MsgHas(date + "-1-1- 科目:[9999] 在 科目表內查不到"));
  EXPECT_TRUE(rec.MsgHas(date + "-1-2- 科目:[11] 是母科目，不可輸入。"));
  ASSERT_FALSE(rec.boxes.empty());
  EXPECT_EQ(rec.boxes.back(), "請查看[維護][訊息]頁");
  // The unknown account's entry is left alone; the parent's is posted.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AcChkr WHERE \"科目\" = '9999' AND IFNULL(\"增減\", '') = ''"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AcChkr WHERE \"科目\" = '11' AND \"增減\" = '-'"), 1);
}

TEST_F(ClosingTest, RefusalsChangeNothing) {
  StandardChart();
  Voucher(109, 1, 10, 1, "1101", "4101", 10);
  Voucher(109, 2, 10, 1, "1101", "4101", 10);
  ASSERT_TRUE(Close().ran);
  Voucher(121, 2, 10, 1, "1101", "4101", 10);  // twelve years on
  // Taken after the late voucher is written, because the snapshot lists entries too and would
  // otherwise differ for that reason alone.
  const std::string before = Snapshot();
  // A single refusal is queued for a single question. The gap from 109 to 121 is twelve years,
  // above the limit of ten.
  rec.answers = {false};
  EXPECT_FALSE(Close(Ym(109, 2)).ran);
  ASSERT_EQ(rec.questions.size(), 1u);
  EXPECT_NE(rec.questions[0].find("與上一筆分錄 之日期[" + Format("%4d%2.2d%2.2d", 109, 2, 10) + "]差 > 10 年，要繼續嗎 ?"),
            std::string::npos);
  EXPECT_EQ(Snapshot(), before);
  TClosingInput in = Input();
  in.confirm = true;
  // The queue was used up by the closing before, so it is filled again. After this refusal it is
  // empty and questions get yes, so the closings below are turned down for their input and not by
  // an answer.
  rec.answers = {false};
  EXPECT_FALSE(RunClosing(Data(), in, rec.Hooks()).ran);
  EXPECT_EQ(rec.questions.back(), "開始結帳 請確定");
  in.confirm = false;
  // An account that is not in the chart is refused here; the empty code further down covers an
  // account that was not given.
  in.thisIoAcno = "3999";
  EXPECT_FALSE(RunClosing(Data(), in, rec.Hooks()).ran);
  EXPECT_EQ(rec.boxes.back(), "請於[維護][片語/公司]頁中 指定(本期損益)科目  並存檔");
  in.thisIoAcno = "3201";
  in.sumIoAcno = "";
  EXPECT_FALSE(RunClosing(Data(), in, rec.Hooks()).ran);
  EXPECT_EQ(rec.boxes.back(), "請於[維護][片語/公司]頁中 指定(累積盈虧)科目  並存檔");
  in.sumIoAcno = "3101";
  in.stopChk = true;
  in.stopDate = "abc";
  EXPECT_FALSE(RunClosing(Data(), in, rec.Hooks()).ran);
  // One comparison covers the start question, both result accounts and the unreadable stop date,
  // as the books must be unchanged after all of them.
  EXPECT_EQ(Snapshot(), before);
  (*dialogs).Clear();
}

// The table held by the other side, which also names the test, and the text the user should then
// see.
struct LockCase {
  const char* table;
  const char* box;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.table; }

class ClosingLockTest : public BooksTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ClosingLockTest, TableHeldByAnotherWorkstation) {
  StandardChart();
  Voucher(109, 1, 10, 1, "1101", "4101", 10);
  const std::string before = Snapshot();
  {
    TableLockHolder other(folder, {GetParam().table});
    // Without this check a lock that could not be taken would show up as a misleading failure of
    // the closing.
    ASSERT_TRUE(other.Holding());
    EXPECT_FALSE(Close().ran);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0], GetParam().box);
    // Read while the other side still holds its table; the lock is given up only at the end of
    // this block.
    EXPECT_EQ(Snapshot(), before);
  }
  // The locks taken before the refusal were given back.
  EXPECT_TRUE(Close().wrote);
}

INSTANTIATE_TEST_SUITE_P(Locks, ClosingLockTest,
                         ::testing::Values(LockCase{"Ano", "[科目檔] 他人使用中, 請稍後再試"},
                                           LockCase{"Rmny", "[餘額檔] 他人使用中, 請稍後再試"},
                                           LockCase{"AcChkr", "[日記帳] 他人使用中, 請稍後再試"}),
                         [](const auto& i) { return std::string(i.param.table); });

// Company "0" receives the sum of the others. "001" is there because it must count as a company of
// its own beside "1". The amounts 100, 20 and 3 leave each company's share readable in the total
// of 123.
TEST_F(ClosingTest, MergedSumCoversEveryOtherCompanyOnceAndAgain) {
  for (const char* co : {"0", "1", "2", "001"}) StandardChart(co);
  Voucher(109, 3, 10, 1, "1101", "4101", 100, "1");
  Voucher(109, 3, 10, 1, "1101", "4101", 20, "2");
  Voucher(109, 3, 10, 1, "1101", "4101", 3, "001");
  for (const char* co : {"1", "2", "001"}) ASSERT_TRUE(Close("", co).ran);
  const std::string m = Ym(109, 3);
  // The second run must replace the first one's rows: the balance stays at 3123 instead of
  // doubling, with one row per account and month.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(SumMergedRmny(Data(), rec.Hooks()));
    // Three openings of 1000 come from "1", "2" and "001"; the opening of "0" itself is not
    // counted.
    EXPECT_DOUBLE_EQ(Row("1101", m, "餘額", "0"), 3000 + 123);
    EXPECT_DOUBLE_EQ(Row("1101", m, "月結額", "0"), 123);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Rmny WHERE CoNo = '0' AND \"科目\" = '1101'"), 1);
  }
}

// A closing from S after a closing from the beginning leaves what a fresh closing from the
// beginning leaves.
struct StartCase {
  const char* name;
  int option;                       // 0 calendar, 1 8.1~7.31, 2 custom start 4
  std::vector<std::pair<int, int>> months;  // (year, month) with entries
  // The start may be a month without entries, which several of the cases use.
  int startY, startM;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ClosingStartTest : public BooksTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ClosingStartTest, FromStartEqualsFromTheBeginning) {
  const StartCase& c = GetParam();
  calendar = {};
  if (c.option == 0) calendar.calendar = true;
  if (c.option == 1) calendar.augustToJuly = true;
  if (c.option == 2) {
    calendar.custom = true;
    calendar.customBeginText = "4";
    calendar.customStartMon = "04";
    calendar.customEndMon = "03";
  }
  StandardChart();
  int v = 1;
  for (auto [y, m] : c.months) {
    // Amounts depend on the month, so one month's figures taken for another's would show: October
    // posts 110 and 40. The running v keeps the vouchers' numbers apart.
    Voucher(y, m, 3, v++, "1101", "4101", 100 + m);
    Voucher(y, m, 9, v++, "6101", "1102", 30 + m);
  }
  ASSERT_TRUE(Close().ran);
  const std::string s = Ym(c.startY, c.startM);
  // Makes the first closing's results out of date from the start month on. Both entries of a
  // voucher get the same 7, so the vouchers stay balanced.
  Data().ExecDirect("UPDATE AcChkr SET \"金額\" = \"金額\" + 7 WHERE \"傳票日期\" >= ?1", {s + "01"});
  // Spoils the rows that the closing has to write again. A row it left alone or read as a starting
  // balance would carry the -1 into the snapshot.
  Data().ExecDirect("UPDATE Rmny SET \"餘額\" = -1, \"月結額\" = -1 WHERE \"年月\" >= ?1", {s});
  ASSERT_TRUE(Close(s).ran);
  const std::string fromStart = Snapshot();

  // Clears the stored results so that the reference closing cannot lean on them. The raised
  // amounts stay, so both closings work on the same entries.
  EmptyRmny(Data(), "1", "A");
  Data().ExecDirect("UPDATE AcChkr SET \"餘額\" = 0, \"增減\" = ''");
  Data().ExecDirect("UPDATE Ano SET \"餘額\" = 0, \"計算金額\" = 0, \"計算金額2\" = 0");
  ASSERT_TRUE(Close().ran);
  EXPECT_EQ(fromStart, Snapshot());
}

// The first three start in the first month of a fiscal year, where the transfer of the old result
// lies right before the start. The others start in a month without entries: ahead of all entries,
// inside a gap, and inside a gap that spans the year end.
INSTANTIATE_TEST_SUITE_P(
    Starts, ClosingStartTest,
    ::testing::Values(StartCase{"January", 0, {{108, 10}, {108, 11}, {108, 12}, {109, 1}, {109, 2}}, 109, 1},
                      StartCase{"AugustFirstMonth", 1, {{108, 6}, {108, 7}, {108, 8}, {108, 9}}, 108, 8},
                      StartCase{"CustomFirstMonth", 2, {{109, 2}, {109, 3}, {109, 4}, {109, 5}}, 109, 4},
                      StartCase{"BeforeTheFirstEntry", 0, {{109, 3}, {109, 4}}, 109, 2},
                      StartCase{"AfterAGap", 0, {{109, 1}, {109, 4}, {109, 5}}, 109, 3},
                      StartCase{"GapOverTheYearEnd", 0, {{108, 11}, {109, 2}}, 109, 1}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
