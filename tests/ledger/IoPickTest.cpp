// Taking cashier vouchers into the ledger through the voucher page, offscreen on a real data
// folder: the date shown by the spins, the whole and the single pick with the cross keys on
// both sides, the question for what was taken, and a refused line that leaves nothing.
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "foundation/sTable_Grid.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/OtherWorkstation.h"
#include "tests/ledger/VoucherFixture.h"

namespace {

// Expected word for word: both the whole pick and the single-line pick must ask with this same
// text.
const char* const kAsked = "這張憑單，已經被選取過，要繼續嗎？";

class IoPickTest : public VoucherTest {
 protected:
  // A cashier voucher of 1090103 (收會費) with three lines; line 3 has two note links and an
  // invoice.
  void Cashier(const std::string& line2AcNo = "4101") {
    // Key dates are eight characters wide with a leading blank. Field values keep that blank,
    // while the expected results of Rows show the date without it.
    AddRow("Io.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldIoDate, " 1090103"}, {FldIoDayNo, "1"}, {FldIoTp, "收"},
                     {FldNote, "收會費"}, {FldTotalMny, "600"}});
    const std::tuple<int, std::string, std::string, std::string, std::string> lines[] = {
        {1, "1101", "借", "600", "現收"}, {2, line2AcNo, "貸", "400", "現收"}, {3, "4101", "貸", "200", "票收"}};
    // The note, FlowNo and amount differ by line, so a value that lands on the wrong journal row
    // shows up in the comparison.
    for (const auto& [item, acNo, side, mny, kind] : lines)
      AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldIoDate, " 1090103"}, {FldIoDayNo, "1"},
                           {FldIoItemNo, std::to_string(item)}, {FldAcNo, acNo}, {FldAcName, "科目" + acNo},
                           {FldDrCr, side}, {FldMny, mny}, {FldMnyTp, kind}, {FldNote, "會費" + std::to_string(item)},
                           {FldIncDec, "+"}, {FldFlowNo, "F" + std::to_string(item)}, {FldBankAccNo, "ACC"}});
    for (const char* tkt : {"T1", "T2"})
      AddRow("TktRel.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldIoDate, " 1090103"}, {FldIoDayNo, "1"},
                           {FldIoItemNo, "3"}, {"票據號碼", tkt}, {"金額別", "票收"}, {FldMny, "100"}});
    AddRow("Inv.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"InvNo", "AB12345678"}, {"IoDate", " 1090103"}, {"IoDayNo", "1"},
                      {"IoItemNo", "3"}});
  }
  // The side panel's spins on the cashier date.
  void ShowCashierDay() {
    // Only the day is set. The change of value is what loads the vouchers, so the rows must be in
    // the tables before this is called.
    trans->IoDaySe->setValue(3);
    QApplication::processEvents();
  }
  void ToPickTab() {
    trans->ChkrPgc->setCurrentWidget(trans->Page("ChkrPgc_IoTs"));
    QApplication::processEvents();
  }
  // Questions only, in the order they were put. The log keeps growing until it is cleared, so the
  // result covers everything since the last Clear.
  std::vector<std::string> Asked() {
    std::vector<std::string> out;
    for (const auto& s : dlg->Log())
      if (s.kind == ui::ScriptedDialogs::Kind::Confirm) out.push_back(s.text);
    return out;
  }
};

TEST_F(IoPickTest, TheSpinsShowTheCashierVouchersOfTheirDate) {
  Open();
  Cashier();
  ShowCashierDay();
  EXPECT_EQ(trans->windowTitle().toStdString(), "[1A] 選擇憑單日期 [ 1090103]");
  EXPECT_EQ(dm->Io_.RecordCount(), 1);
  EXPECT_EQ(dm->IoChkr_.RecordCount(), 3);
  // The tab's spins follow, and give the date when they change.
  EXPECT_EQ(trans->IoDaySe2->value(), 3);
  // The link works in the other direction too. No voucher is dated the 4th, so the list becomes
  // empty.
  trans->IoDaySe2->setValue(4);
  EXPECT_EQ(trans->IoDaySe->value(), 4);
  EXPECT_EQ(dm->Io_.RecordCount(), 0);
  // Enter in a spin shows its date again.
  base->dbm.ExecDirect("update Io set 憑單日期 = ' 1090104'");
  // The row was moved to the 4th behind the window's back and the spins already stand on 4, so no
  // change of value would fetch it. Enter has to query again.
  QTest::keyClick(trans->IoDaySe2, Qt::Key_Return);
  EXPECT_EQ(dm->Io_.RecordCount(), 1);
  // Put back on the 3rd, where the next step expects to find it.
  base->dbm.ExecDirect("update Io set 憑單日期 = ' 1090103'");
  // 傳票日期: the journal date into the spins; blank: the current voucher's date.
  Type(trans->TransDayEd, "1090103");
  Click(trans->IoPick_SyncTransDateBn);
  EXPECT_EQ(trans->IoDaySe->value(), 3);
  EXPECT_EQ(dm->Io_.RecordCount(), 1);
  // Made while the journal date still reads 1090103, so this voucher belongs to the 3rd. With the
  // date box blank and the spins moved to 20, a 3 can then come only from the current voucher.
  NewVoucher(2, {{"5101", "借", 1}});
  trans->TransDayEd->clear();
  trans->IoDaySe->setValue(20);
  Click(trans->IoPick_SyncTransDateBn);
  EXPECT_EQ(trans->IoDaySe->value(), 3);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(IoPickTest, TheWholeVoucherBecomesOneJournalVoucherWithTheKeysOnBothSides) {
  Open();
  Cashier();
  Click(trans->ExtPgcBn);
  ShowCashierDay();
  // Two days after the cashier date, so the journal key and the cashier key cannot be mistaken for
  // each other in the results below.
  Type(trans->TransDayEd, "1090105");
  Click(trans->IoPickBn);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(Rows("select 傳票日期, 傳票日張, 摘要, 借方金額, 貸方金額 from Ac"),
            (std::vector<std::string>{"1090105|1|收會費|600|600"}));
  // One journal row for each cashier line, under the same item number, with the line's FlowNo and
  // bank account and the cashier key it came from.
  EXPECT_EQ(Rows("select 傳票項號, 科目, 借貸, 金額, 摘要, 憑單日期, 憑單日張, 憑單項號, FlowNo, 銀行帳號 from AcChkr "
                 "order by 傳票項號"),
            (std::vector<std::string>{"1|1101|借|600|會費1|1090103|1|1|F1|ACC", "2|4101|貸|400|會費2|1090103|1|2|F2|ACC",
                                      "3|4101|貸|200|會費3|1090103|1|3|F3|ACC"}));
  // The way back: each cashier line holds the key of its own journal row and the tick.
  EXPECT_EQ(Rows("select 憑單項號, 傳票日期, 傳票日張, 傳票項號, 勾選 from IoChkr order by 憑單項號"),
            (std::vector<std::string>{"1|1090105|1|1|V", "2|1090105|1|2|V", "3|1090105|1|3|V"}));
  // Note links take the key of the line they hang on, so both point to item 3.
  EXPECT_EQ(Rows("select 票據號碼, 傳票日期, 傳票日張, 傳票項號 from TktRel order by 票據號碼"),
            (std::vector<std::string>{"T1|1090105|1|3", "T2|1090105|1|3"}));
  EXPECT_EQ(Rows("select AcDate, AcDayNo, AcItemNo from Inv"), (std::vector<std::string>{"1090105|1|3"}));
  EXPECT_EQ(Rows("select 勾選, AcDate, AcDayno from Io"), (std::vector<std::string>{"V|1090105|1"}));
  // The cashier grids show the marks at once.
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldTick).AsString(), "V");
  // Read from the data set without a refresh here, so the pick must have renewed it. The raw field
  // has the leading blank.
  EXPECT_EQ(dm->Io_.FieldByName("AcDate").AsString(), " 1090105");
  // Taken: asked, and a no takes nothing more.
  dlg->No();
  // The answer is queued before the click because the question is put while the click is being
  // handled.
  Click(trans->IoPickBn);
  EXPECT_EQ(Asked(), std::vector<std::string>{kAsked});
  // Still 3; a second pick would have made it 6.
  EXPECT_EQ(Rows("select count(*) from AcChkr"), std::vector<std::string>{"3"});
  EXPECT_TRUE(RulesOn);
}

TEST_F(IoPickTest, TheTickedBoxDatesTheVoucherBySpins) {
  Open();
  Cashier();
  ToPickTab();
  ShowCashierDay();
  trans->IoPickDateChk->setChecked(true);
  // A date other than that of the spins, to show which of the two wins.
  Type(trans->TransDayEd, "1090105");
  Click(trans->IoPickBn2);
  EXPECT_EQ(Rows("select 傳票日期, 傳票日張 from Ac"), (std::vector<std::string>{"1090103|1"}));
  // The date box is rewritten to the date actually used, so it no longer shows 1090105.
  EXPECT_EQ(trans->TransDayEd->text().toStdString(), " 1090103");
  EXPECT_EQ(Rows("select distinct 傳票日期 from IoChkr"), (std::vector<std::string>{"1090103"}));
}

TEST_F(IoPickTest, ARefusedLineLeavesNothingAndARetryGivesOneVoucher) {
  Open();
  AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, "41"}, {FldAcName, "收入"}, {"正項方", "貸"}, {"可輸入", "0"}});
  Cashier("41");
  ShowCashierDay();
  Type(trans->TransDayEd, "1090105");
  ToPickTab();
  Click(trans->IoPickBn2);
  EXPECT_EQ(Messages(), std::vector<std::string>{"[41][收入] 是母科目 不可輸入"});
  for (const char* table : {"Ac", "AcChkr"})
    EXPECT_EQ(Rows(std::string("select count(*) from ") + table), std::vector<std::string>{"0"}) << table;
  // Either half of the mark counts, the tick or the journal date, so a line marked by halves fails
  // as well.
  EXPECT_EQ(Rows("select count(*) from IoChkr where 勾選 = 'V' or 傳票日期 <> ''"), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows("select count(*) from TktRel where 傳票日期 <> ''"), std::vector<std::string>{"0"});
  // Two empty fields joined by the separator.
  EXPECT_EQ(Rows("select 勾選, AcDate from Io"), std::vector<std::string>{"|"});
  // Neither data set may be left in the middle of an insert or edit, or the retry below would
  // start from a pending row.
  EXPECT_EQ(ac->Ac_.State(), db::DataSetState::Browse);
  EXPECT_EQ(ac->AcChkr_.State(), db::DataSetState::Browse);
  EXPECT_TRUE(RulesOn);
  // Mended, taken again: one voucher, asked nothing.
  base->dbm.ExecDirect("update IoChkr set 科目 = '4101' where 憑單項號 = 2");
  // The account was changed by direct SQL, past the data set, which has to be read again before
  // the retry.
  dm->IoChkr_.Refresh();
  // Drops the refusal from the log, so the checks below see only the second attempt.
  dlg->Clear();
  Click(trans->IoPickBn2);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  // The question depends on the marks; the refused attempt left none.
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(Rows("select count(*) from Ac"), std::vector<std::string>{"1"});
  EXPECT_EQ(Rows("select 傳票項號, 科目 from AcChkr order by 傳票項號"),
            (std::vector<std::string>{"1|1101", "2|4101", "3|4101"}));
}

TEST_F(IoPickTest, ASingleLineGoesIntoTheCurrentVoucher) {
  Open();
  Cashier();
  NewVoucher(2, {{"5101", "借", 200}});
  ToPickTab();
  ShowCashierDay();
  ASSERT_TRUE(dm->IoChkr_.Locate(FldIoItemNo, {db::Value(3)}));
  Click(trans->IoChkrPickBn2);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  // The line is appended as item 2 and keeps its cashier key. FlowNo stays blank here although the
  // line has F3, whereas the whole pick copies it.
  EXPECT_EQ(Rows("select 傳票項號, 科目, 借貸, 金額, 摘要, 憑單日期, 憑單項號, FlowNo from AcChkr order by 傳票項號"),
            (std::vector<std::string>{"1|5101|借|200||||", "2|4101|貸|200|會費3|1090103|3|"}));
  EXPECT_EQ(Rows("select 借方金額, 貸方金額 from Ac"), (std::vector<std::string>{"200|200"}));
  // The line points to journal item 2, not to its own number 3, and the other two lines stay
  // unmarked.
  EXPECT_EQ(Rows("select 憑單項號, 傳票日期, 傳票日張, 傳票項號, 勾選 from IoChkr where 傳票日期 <> ''"),
            (std::vector<std::string>{"3|1090105|1|2|V"}));
  EXPECT_EQ(Rows("select 票據號碼, 傳票日期, 傳票日張, 傳票項號 from TktRel order by 票據號碼"),
            (std::vector<std::string>{"T1|1090105|1|2", "T2|1090105|1|2"}));
  // The invoice and the cashier header are left as they were.
  EXPECT_EQ(Rows("select AcDate, ifnull(AcItemNo, 0) from Inv"), (std::vector<std::string>{"|0"}));
  EXPECT_EQ(Rows("select 勾選, AcDate from Io"), std::vector<std::string>{"|"});
  // The taken line asks.
  dlg->No();
  // The question comes from the line's own mark, as the header is still unticked.
  Click(trans->IoChkrPickBn2);
  EXPECT_EQ(Asked(), std::vector<std::string>{kAsked});
  EXPECT_EQ(Rows("select count(*) from AcChkr"), std::vector<std::string>{"2"});
}

TEST_F(IoPickTest, OnlyTheJournalKeyCanBeTypedIntoTheTabsGrids) {
  Open();
  struct Case {
    TsDbGrid* grid;
    std::vector<std::string> editable;
  };
  // The voucher grid has a key of two parts and the line grid one of three, with the item number.
  // The two journal-side grids accept no typing.
  for (const Case& c : {Case{trans->IoDg2, {"AcDate", "AcDayno"}}, Case{trans->IoChkrDg2, {FldAcDate, FldAcDayNo, FldAcItemNo}},
                        Case{trans->AcIoDg, {}}, Case{trans->AcIoChkrDg, {}}}) {
    std::vector<std::string> open;
    // A column is open only if neither it nor its whole grid is read-only.
    for (const TsDbColumn& col : c.grid->Columns())
      if (!col.ReadOnly && !c.grid->ReadOnly) open.push_back(col.FieldName);
    EXPECT_EQ(open, c.editable) << c.grid->objectName().toStdString();
  }
  Cashier();
  ToPickTab();
  ShowCashierDay();
  const auto problems = CheckPageLayout(trans->Page("ChkrTs"), "Trans_ChkrTs_IoPick");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace

namespace {

// An update that cannot be written (another workstation holds the invoices) takes the whole
// pick back with it: the journal rows and the marks of the lines before it.
TEST_F(IoPickTest, AFailedUpdateLeavesNothing) {
  Open();
  Cashier();
  ShowCashierDay();
  Type(trans->TransDayEd, "1090105");
  ToPickTab();
  {
    TableLockHolder other(start.folders, {"Inv.DB"});
    ASSERT_TRUE(other.Holding());
    Click(trans->IoPickBn2);
  }
  // An assertion that stops the test, since the next line reads the first message.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(TableLockHolder::kHolderName), std::string::npos) << Messages()[0];
  for (const char* sql : {"select count(*) from Ac", "select count(*) from AcChkr",
                          "select count(*) from IoChkr where 勾選 = 'V' or 傳票日期 <> ''",
                          "select count(*) from TktRel where 傳票日期 <> ''", "select count(*) from Io where 勾選 = 'V'"})
    EXPECT_EQ(Rows(sql), std::vector<std::string>{"0"}) << sql;
  EXPECT_TRUE(RulesOn);
}

}  // namespace
