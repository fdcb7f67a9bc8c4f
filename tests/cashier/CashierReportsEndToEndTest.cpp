// As a user on the cashier window: two receipts entered on the voucher page, printed by
// 起迄日期, the detail report with its notes question and its workbook, then 日記帳 with 收,
// 查 詢, 畫面金額試算, 列 印 and Excel checked against its grid; the data folder opened again
// afterwards holds what was entered.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "data/LookupCmd.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/cashier/PrintFixture.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace fs = std::filesystem;

namespace {

class IoReportsEndToEnd : public IoPrintTest {
 protected:
  void Receipt(const std::string& note, const std::string& amount) {
    QTest::mouseClick(io->NewIoBn, Qt::LeftButton);
    TsTable& l = dm->IoChkr_;
    ASSERT_EQ(l.State(), db::DataSetState::Insert) << ::testing::PrintToString(Messages());
    l.FieldByName("摘要").SetText(note);
    l.FieldByName("金額").SetText(amount);
    QTest::mouseClick(io->IoChkrOkBn, Qt::LeftButton);
    ASSERT_EQ(l.State(), db::DataSetState::Browse) << ::testing::PrintToString(Messages());
  }
};

TEST_F(IoReportsEndToEnd, VouchersReportsJournal) {
  Start();
  AddCashCompany("1", "青松");
  // The program's look-ups, as the program entry installs them.
  TLookupCmd lookups(*ac, *dm);
  InstallLookupCmd(&lookups);
  struct Uninstall {
    ~Uninstall() { InstallLookupCmd(nullptr); }
  } uninstall;
  // The chart the look-ups read, open as the ledger module keeps it.
  ac->Ano_.SetIndexFieldNames("Cono;Tp;科目");
  ac->Ano_.Open();
  Show();
  io->Io_noPreviewChk->setChecked(true);
  io->IoDateEd->setText("1090601");
  io->IoTypeRg->Button(0)->click();
  Receipt("捐款甲", "1000");
  Receipt("捐款乙", "500");
  // 列印憑單 over the day: one voucher a page.
  io->IoDateEd1->setText("1090601");
  io->IoDateEd2->setText("1090601");
  QTest::mouseClick(io->IoRptBn, Qt::LeftButton);
  ASSERT_EQ(pdfs.size(), 1u);
  const auto pages = report_test::PdfPages(pdfs[0].string());
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[0].find("捐款甲"), std::string::npos);
  EXPECT_EQ(pages[0].find("捐款乙"), std::string::npos);
  EXPECT_NE(pages[1].find("捐款乙"), std::string::npos);

  // 出納 明細表 with notes detail, then its workbook.
  (*dlg).YesNoCancel(1);
  QTest::mouseClick(io->IoDailyRptBn, Qt::LeftButton);
  ASSERT_EQ(pdfs.size(), 2u);
  const std::string detail = report_test::PdfToText(pdfs[1].string());
  EXPECT_NE(detail.find("1,000+"), std::string::npos) << detail;
  EXPECT_NE(detail.find("500+"), std::string::npos);
  EXPECT_NE(detail.find("109 年 06 月 01 日 出納明細表"), std::string::npos);
  const fs::path detailXlsx = Dir() / "detail.xlsx";
  (*dlg).YesNoCancel(0);
  (*dlg).PickSave(detailXlsx.string());
  QTest::mouseClick(io->IoDailyExcelBn, Qt::LeftButton);
  const auto drows = sheettest::ParseCsv(sheettest::ToCsv(detailXlsx, Dir()));
  EXPECT_EQ(sheettest::CellAt(drows, 4, 4), "T:捐款甲");
  EXPECT_EQ(sheettest::CellAt(drows, 4, 5), "1,000");
  EXPECT_EQ(sheettest::CellAt(drows, 5, 4), "T:捐款乙");

  // 日記帳: 收, 查 詢, the quick sum, the print and the workbook agree with the grid.
  io->Pgc->setCurrentWidget(io->Page("IoDayTs"));
  QApplication::processEvents();
  io->IoDailyRg->Button(0)->click();
  QTest::mouseClick(io->IoDaily_QryBn, Qt::LeftButton);
  QTest::mouseClick(io->TestMnyBn, Qt::LeftButton);
  EXPECT_EQ(io->AddMnyLb->text().toStdString(), "1,500");
  EXPECT_EQ(io->SumMnyLb->text().toStdString(), "1,500");
  auto& model = io->IoDailyDg->Model();
  const int rows = model.rowCount();
  ASSERT_EQ(rows, 2);
  QTest::mouseClick(io->IoDailyRepBn, Qt::LeftButton);
  ASSERT_EQ(pdfs.size(), 3u);
  const std::string journal = report_test::PdfToText(pdfs[2].string());
  EXPECT_NE(models[2].pages.at(0).FindText(RepTitle + "   日  記  帳 (收)"), nullptr) << journal;
  const fs::path journalXlsx = Dir() / "journal.xlsx";
  (*dlg).PickSave(journalXlsx.string());
  QTest::mouseClick(io->IoDaily_ExcelBn, Qt::LeftButton);
  const auto jrows = sheettest::ParseCsv(sheettest::ToCsv(journalXlsx, Dir()));
  for (int r = 0; r < rows; ++r) {
    const std::string note = model.RowValue(r, "摘要");
    EXPECT_NE(journal.find(note), std::string::npos) << note;
    EXPECT_EQ(sheettest::CellAt(jrows, 4 + r, 7), "T:" + note);
    EXPECT_EQ(sheettest::CellAt(jrows, 4 + r, 4), "T:" + model.RowValue(r, "憑單日期"));
    EXPECT_EQ(sheettest::CellAt(jrows, 4 + r, 0), "T:" + model.RowValue(r, "科目"));
  }
  EXPECT_EQ(sheettest::CellAt(jrows, 4 + rows, 0), "");
  Close();

  // A new run on the data folder finds the two receipts and their lines.
  db::Table lines(start.folders.Data(), "IoChkr.DB"), headers(start.folders.Data(), "Io.DB");
  lines.Open();
  headers.Open();
  EXPECT_EQ(lines.RecordCount(), 2);
  EXPECT_EQ(headers.RecordCount(), 2);
  EXPECT_TRUE(lines.Locate("摘要", {db::Value("捐款乙")}));
  EXPECT_EQ(lines.FieldByName("金額").AsFloat(), 500);
}

}  // namespace
