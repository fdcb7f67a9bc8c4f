// As a user: the journal of a month filtered by an account exported as CSV and as a
// workbook, both read back; then a code changed on the chart page, and the next run of the
// program shows the new code on the voucher page.
#include <QCheckBox>
#include <QSpinBox>

#include <filesystem>

#include "foundation/RadioGroup.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/ledger/BooksFixture.h"

namespace {

class BooksEndToEndTest : public BooksTest {
 protected:
  void TypeCell(TsDbGrid* g, const std::string& field, const std::string& text) {
    g->setFocus();
    g->SetSelectedIndex(g->ColumnIndexOf(field));
    const QString t = QString::fromStdString(text);
    QTest::keyClicks(g, t.left(1));
    QTest::keyClicks(QApplication::focusWidget(), t.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  }
};

TEST_F(BooksEndToEndTest, JournalExportsAndACodeChangeSeenByTheNextRun) {
  Open([&] {
    Account("1", "1101", "現金");
    Account("1", "5101", "文具");
    Account("1", "5102", "郵電");
    Header("1", " 1090105", 1);
    Entry("1", " 1090105", 1, 1, "5101", "借", 120, {{FldAcName, "文具"}, {FldNote, "紙"}});
    Entry("1", " 1090105", 1, 2, "1101", "貸", 120, {{FldAcName, "現金"}});
    Header("1", " 1090112", 1);
    Entry("1", " 1090112", 1, 1, "5102", "借", 60, {{FldAcName, "郵電"}});
    Entry("1", " 1090112", 1, 2, "1101", "貸", 60, {{FldAcName, "現金"}});
    Header("1", " 1090203", 1);
    Entry("1", " 1090203", 1, 1, "5101", "借", 80, {{FldAcName, "文具"}});
    Entry("1", " 1090203", 1, 2, "1101", "貸", 80, {{FldAcName, "現金"}});
  });

  // The journal: 某 月 of January, then only account 5101 in January.
  ShowPage("DailyTs");
  Click(trans->Daily_ViewRg->Button(2));
  trans->Daily_YearSe->setValue(109);
  trans->Daily_MonthSe->setValue(1);
  EXPECT_EQ(Shown(ac->Daily_, {FldAcDate, FldAcNo}),
            (std::vector<std::string>{"1090105|5101", "1090105|1101", "1090112|5102", "1090112|1101"}));
  for (QLineEdit* e : {static_cast<QLineEdit*>(trans->Daily_AcnoEd), static_cast<QLineEdit*>(trans->Daily_Acno2Ed)})
    e->setText("5101");
  Enter(trans->Daily_DateStartEd, "1090101");
  Enter(trans->Daily_DateEndEd, "1090131");
  Click(trans->DailyQryBn);
  EXPECT_EQ(Shown(ac->Daily_, {FldAcDate, FldAcNo}), (std::vector<std::string>{"1090105|5101"}));

  // Exported in the kind chosen on the settings page: CSV, then 2007~.
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setCurrentWidget(trans->Page("BatchTs"));
  QApplication::processEvents();
  Click(trans->ExcelRg->Button(4));
  ShowPage("DailyTs");
  Click(trans->Daily_ExcelBn);
  const std::string csv = start.Dir + "/青松_會計日記帳_" + Trim(TodayYmd) + ".csv";
  const auto csvRows = sheettest::ParseCsv(ReadBig5(csv), ',');
  ASSERT_EQ(csvRows.size(), 5u);
  EXPECT_EQ(csvRows[0][0], RepTitle + "   會計日記帳    1090101~ 1090131");
  EXPECT_EQ(csvRows[4][3], "T:5101");
  EXPECT_EQ(csvRows[4][6], "T:120");

  Click(trans->ExcelRg->Button(3));
  const std::string xlsx = start.Dir + "/一月文具.xlsx";
  (*dlg).PickSave(xlsx);
  Click(trans->Daily_ExcelBn);
  const std::filesystem::path out = start.Dir + "/back";
  std::filesystem::create_directories(out);
  const auto rows = sheettest::ParseCsv(sheettest::ToCsv(xlsx, out));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(sheettest::CellAt(rows, 0, 2), "T:" + RepTitle + "   會計日記帳    1090101~ 1090131");
  EXPECT_EQ(sheettest::CellAt(rows, 4, 0), "T: 1090105");
  EXPECT_EQ(sheettest::CellAt(rows, 4, 4), "T:文具");
  EXPECT_EQ(sheettest::CellAt(rows, 4, 6), "120");

  // The chart: 新科目 of 5101 typed into the grid, 更改科目 confirmed.
  ShowPage("AcNoTs");
  Click(trans->Ano_EditChk);
  Enter(trans->Ano_FindAnoEd, "5101");
  TypeCell(trans->AnoDg, FldNewAcNo, "5109");
  Click(trans->AnoDn->ButtonAt(TsDbNavigator::nbPost));
  (*dlg).Yes();
  Click(trans->UpdateChkrBn);
  trans->close();

  // The next run of the program.
  TransTest::TearDown();
  SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
  Start();
  MakeWindow();
  Show();
  trans->TransDayEd->setText("1090105");
  QTest::keyClick(trans->TransDayEd, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Shown(ac->AcChkr_, {FldAcItemNo, FldAcNo}), (std::vector<std::string>{"1|5109", "2|1101"}));
  EXPECT_EQ(Rows("select 科目 from AcChkr where 傳票日期 = ' 1090203' order by 傳票項號"),
            (std::vector<std::string>{"5109", "1101"}));
  EXPECT_EQ(Rows("select 科目, 科目名稱 from Ano where 科目 like '510%' order by 科目"),
            (std::vector<std::string>{"5102|郵電", "5109|文具"}));
}

}  // namespace
