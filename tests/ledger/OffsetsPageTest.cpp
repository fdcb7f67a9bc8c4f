// The voucher page's offsets, offscreen on a real data folder: 選擇沖帳對象 only for a
// settling entry with something left, the bottom panel's two buttons, the records following
// the current entry, the offset-record list and the offset-records window on the entry.
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "data/EraseForm.h"
#include "data/PaidForm.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/VoucherFixture.h"

namespace {

class OffsetsPageTest : public VoucherTest {
 protected:
  void TearDown() override {
    erase.reset();
    paid.reset();
    VoucherTest::TearDown();
  }
  // Company 1 with an open item (立, 500, 250 open) on 1090105 and two settling entries on
  // 1090110: one with 50 still to apply, one applied in full; a record pairs the item with
  // the first.
  void Book() {
    Open();
    erase = std::make_unique<TEraseForm>(*ac);
    paid = std::make_unique<TPaidForm>(*ac);
    Voucher("1", " 1090105", 1);
    Voucher("1", " 1090110", 1);
    Entry(" 1090105", 1, "立", 500, 250, "進貨");
    Entry(" 1090110", 1, "沖", 300, 50, "付款");
    Entry(" 1090110", 2, "沖", 200, 0, "付清");
    AddRow("PaidRec.db", {{"Cono", "1"}, {"Tp", "A"}, {"AcDate", " 1090105"}, {"AcDayno", "1"}, {"AcItemno", "1"},
                          {"PaidDate", " 1090110"}, {"PaidDayno", "1"}, {"PaidItemno", "1"}, {"PaidedMny", "250"},
                          {"AcMny", "500"}, {"AcLeftMny", "250"}, {"PaidMny", "300"}, {"PaidLeftMny", "50"},
                          {"Acno", "2101"}});
  }
  void Entry(const std::string& date, int item, const std::string& ce, double mny, double left, const std::string& note,
             const std::string& co = "1") {
    AddRow("AcChkr.DB", {{"CoNo", co}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, "1"}, {FldAcItemNo, std::to_string(item)},
                         {FldAcNo, "2101"}, {FldDrCr, ce == "立" ? "貸" : "借"}, {FldMny, std::to_string(mny)},
                         {"Ce", ce}, {"MnyLeft", std::to_string(left)}, {FldNote, note}});
  }
  // The voucher page on an entry of the day.
  void OnEntry(const std::string& date, int item) {
    Type(trans->TransDayEd, date);
    ASSERT_TRUE(ac->AcChkr_.Locate(FldAcItemNo, {db::Value(item)}));
    QApplication::processEvents();
  }
  std::unique_ptr<TEraseForm> erase;
  std::unique_ptr<TPaidForm> paid;
};

TEST_F(OffsetsPageTest, ChoosingWhatToSettleOnlyForASettlingEntryWithSomethingLeft) {
  Book();
  std::vector<std::string> opened;
  erase->RunModal = [&](TEraseForm& f) { opened.push_back(f.Account() + "/" + std::to_string(int(f.MnyWait))); };
  struct Case {
    const char* date;
    int item;
    std::vector<std::string> opened;
  };
  for (const Case& c : {Case{"1090105", 1, {}}, Case{"1090110", 2, {}}, Case{"1090110", 1, {"2101/50"}}}) {
    opened.clear();
    OnEntry(c.date, c.item);
    Click(trans->EraseBn);
    EXPECT_EQ(opened, c.opened) << c.date << "-" << c.item;
  }
}

TEST_F(OffsetsPageTest, ThePanelButtonsToggleItAndItsRecordsFollowTheEntry) {
  Book();
  OnEntry("1090105", 1);
  QWidget* paidTs = trans->Page("AcChkrPgc_PaidTs");
  QWidget* invTs = trans->Page("AcChkrPgc_InvTs");
  Click(trans->PaidBn);
  EXPECT_EQ(trans->PaidRecPanelHeight(), 162);
  EXPECT_EQ(trans->AcChkrPgc->currentWidget(), paidTs);
  EXPECT_EQ(ac->PaidRec_.RecordCount(), 1);
  const auto problems = CheckPageLayout(trans->Page("ChkrTs"), "Trans_ChkrTs_Offsets");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  // The records follow the current entry while the panel is open.
  OnEntry("1090110", 2);
  EXPECT_EQ(ac->PaidRec_.RecordCount(), 0);
  OnEntry("1090110", 1);
  EXPECT_EQ(ac->PaidRec_.RecordCount(), 1);
  // Twice closes; 發 票 on the open offset tab switches the tab and closes.
  Click(trans->PaidBn);
  EXPECT_EQ(trans->PaidRecPanelHeight(), 0);
  Click(trans->PaidBn);
  Click(trans->InvBn);
  EXPECT_EQ(trans->PaidRecPanelHeight(), 0);
  EXPECT_EQ(trans->AcChkrPgc->currentWidget(), invTs);
  Click(trans->InvBn);
  EXPECT_EQ(trans->PaidRecPanelHeight(), 162);
  // 可修改 opens the record grid for typing.
  EXPECT_TRUE(trans->PaidRecDg->ReadOnly);
  trans->PaidRec_EditChk->setChecked(true);
  EXPECT_FALSE(trans->PaidRecDg->ReadOnly);
  trans->PaidRec_EditChk->setChecked(false);
  EXPECT_TRUE(trans->PaidRecDg->ReadOnly);
}

TEST_F(OffsetsPageTest, TheListShowsTheCurrentCompanysSummariesOnly) {
  Book();
  // The open item is gone; another company has an entry of the same key.
  base->dbm.ExecDirect("delete from AcChkr where 傳票日期 = ' 1090105'");
  Entry(" 1090105", 1, "立", 500, 250, "別家的進貨", "2");
  OnEntry("1090110", 1);
  Click(trans->PaidBn);
  ASSERT_EQ(ac->PaidRec_.RecordCount(), 1);
  QTemporaryDir dir;
  const std::string path = dir.filePath("paid.pdf").toStdString();
  ASSERT_TRUE(trans->BuildPaidRep().ExportPdf(path));
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const std::string text = p.readAllStandardOutput().toStdString();
  for (const char* want : {"沖 帳 記 錄 表", "1090105-1-1", "1090110-1-1", "付款", "250"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("進貨"), std::string::npos) << text;
}

TEST_F(OffsetsPageTest, TheRecordsWindowShowsTheEntrysRecordsFromEitherSide) {
  Book();
  AddRow("PaidRec.db", {{"Cono", "1"}, {"Tp", "A"}, {"AcDate", " 1090101"}, {"AcDayno", "1"}, {"AcItemno", "1"},
                        {"PaidDate", " 1090110"}, {"PaidDayno", "1"}, {"PaidItemno", "1"}, {"PaidedMny", "0"}});
  std::vector<std::string> shown;
  paid->RunModal = [&](TPaidForm& f) {
    std::string keys;
    for (f.Paid_.First(); !f.Paid_.Eof(); f.Paid_.Next())
      keys += Trim(f.Paid_.FieldByName("AcDate").AsString()) + ">" + Trim(f.Paid_.FieldByName("PaidDate").AsString()) + " ";
    shown.push_back(keys);
  };
  OnEntry("1090110", 1);  // settling: both records
  Click(trans->PaidFormBn);
  OnEntry("1090105", 1);  // open item: its one record
  Click(trans->PaidFormBn);
  EXPECT_EQ(shown, (std::vector<std::string>{"1090101>1090110 1090105>1090110 ", "1090105>1090110 "}));
  // Closed, the window's table is back on the whole pair.
  EXPECT_EQ(paid->Paid_.RecordCount(), 2);
}

}  // namespace
