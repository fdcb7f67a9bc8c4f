// The statement run of 基本月報表 offscreen, driven by its controls' names: templates made by
// the generators, computed from month balances or the trial balance, printed to PDF and
// exported; the lock on RptAju.DB held by another workstation; every way out of 列 印.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Grid.h"
#include "platform/report/PreviewDialog.h"
#include "printing/RepHost.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/OtherWorkstation.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/statements/RptAjuFixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the statement page end to end: generate a template, choose a period, run, then check the
// computed lines, the printed text and the exports. The report hook sends each print to a numbered
// PDF, so the size of pdfs tells how many prints were made. Stored amounts are read by SQL through
// Amounts(), and Restored() checks after a run or a stop that nothing is left locked, detached or
// switched off. Generated templates are picked by letter, A for the balance sheet and B for the
// income statement.
class ARepPageTest : public RptAjuTest {
 protected:
  void SetUp() override {
    RptAjuTest::SetUp();
    // Called for a report before it prints. The printer is kept in a member because the report
    // goes on using it after the hook has returned.
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      // The number is taken before the name is added: the first print is print1.pdf, the second
      // print2.pdf.
      pdfs.push_back(start.Dir + "/print" + std::to_string(pdfs.size() + 1) + ".pdf");
      printer->setOutputFileName(QString::fromStdString(pdfs.back()));
      rep.SetPrinter(printer.get());
    };
  }
  void TearDown() override {
    // The hook captures this, so it must not outlive the test object.
    printing::ReportPrepareHook = nullptr;
    RptAjuTest::TearDown();
  }

  // Company 1's chart and, when wanted, entries of December 109 and month rows of January.
  void OpenBooks() {
    // Each row gives code and name, then flags. Groups 1, 2 and 3 have an account below them that
    // the balance sheet lists; 4101 and 6101 feed the income statement.
    Open({{"1", "資產", "1", "0", ""},
          {"1101", "現金", "1", "1", ""},
          {"2", "負債", "1", "0", ""},
          {"2101", "應付", "1", "1", ""},
          {"3", "基金", "1", "0", ""},
          {"3201", "本期餘絀", "1", "1", ""},
          {"4101", "奉獻", "0", "1", ""},
          {"6101", "水電", "0", "1", ""}});
    // Prints directly. With the preview on, a run would open a modal dialog and wait for someone
    // to close it.
    trans->noPreviewChk->setChecked(true);
  }
  // ym is written with its leading blank, as in " 10901". Note the order: the balance comes before
  // the month's movement.
  void Month(const std::string& code, const std::string& ym, double balance, double movement) {
    AddRow("Rmny.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", code}, {"年月", ym}, {"餘額", std::to_string(balance)},
                       {"月結額", std::to_string(movement)}});
  }
  // The year-month is cut from the date, six characters with the blank: " 1091205" gives " 10912".
  void Entry(const std::string& date, int dayNo, int itemNo, const std::string& acNo, const std::string& side, double mny) {
    AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, std::to_string(dayNo)},
                         {FldAcItemNo, std::to_string(itemNo)}, {FldAcNo, acNo}, {FldDrCr, side},
                         {FldMny, std::to_string(mny)}, {FldAcYm, date.substr(0, 6)}});
  }
  // Answers the next statement-generation dialog with its proposals.
  void Generate(QPushButton* button) {
    (*dlg).Yes();
    // Has to be scheduled before the click. The click doesn't return while the dialog is open, so
    // the timer fires inside the dialog's own event loop and presses OK there.
    QTimer::singleShot(0, [] { QTest::mouseClick(MsgForm->OkBn(), Qt::LeftButton); });
    button->click();
    QApplication::processEvents();
  }
  // The template of that letter made current on the page.
  void Current(const std::string& letter) {
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(ac->RptTp_.Locate("報表別", {db::Value(letter)}));
    QApplication::processEvents();
  }
  void Run() {
    Click(trans->ARepBn);
  }
  std::string Amounts(const std::string& letter, const std::string& item) {
    auto r = Rows("select 金額, 餘額 from RptAju where CoNo = '1' and Tp = 'A' and 報表別 = '" + letter +
                  "' and 項號 = '" + item + "'");
    return r.empty() ? "<none>" : r[0];
  }
  void Exec(const std::string& sql) { base->dbm.ExecDirect(sql, {}); }
  std::string Memo() { return trans->MsgMo->toPlainText().toStdString(); }
  std::string PdfText(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    // Needs the pdftotext tool on the path; a missing tool shows up as a result other than 0.
    EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
    std::ifstream in(txt, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return NoBlanks(ss.str());
  }
  // pdftotext places words by their positions: blanks are compared away.
  static std::string NoBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
  }
  // What a run must give back however it ends: the rules switched on, no lock held on RptAju.DB,
  // and the grid attached to its data source again.
  bool Restored() {
    return RulesOn && !base->sn.HoldsLock(base->dbm, "RptAju.DB") && trans->RptAjuDg->DataSource() == &ac->RptAjuDs;
  }

  std::unique_ptr<QPrinter> printer;
  std::vector<std::string> pdfs;
};

TEST_F(ARepPageTest, BalanceSheetByMonthIsComputedPrintedExportedAndKeptForTheNextRun) {
  OpenBooks();
  // The figures balance: 400 and 600 of groups 2 and 3 make the 1000 of group 1, and 40 and 60
  // make its 100.
  for (auto [code, bal, mov] : {std::tuple{"1", 1000.0, 100.0}, {"1101", 1000.0, 100.0}, {"2", 400.0, 40.0},
                                {"2101", 400.0, 40.0}, {"3", 600.0, 60.0}, {"3201", 600.0, 60.0}})
    Month(code, " 10901", bal, mov);
  Month("1101", " 10902", 5, 5);
  Generate(trans->ReAdjuBn);
  Current("A");
  ASSERT_EQ(Lines("A").size(), 9u);
  // A name holding a double quote goes through the exports unchanged.
  Exec("update RptAju set 科目名稱 = '零用\"金' where 科目 = '1101'");
  // The update went round the open dataset, which shows it only after a refresh.
  ac->RptAju_.Refresh();
  Click(trans->RptTp_EditChk);  // the edit switch: the lines grid takes typing
  EXPECT_FALSE(trans->RptAjuDg->ReadOnly);
  Click(trans->RptTp_EditChk);

  trans->aRep_YmEd->setText("10901");
  Run();
  EXPECT_TRUE((*dlg).Messages().empty()) << (*dlg).LastText();
  EXPECT_EQ(trans->RepYm, " 10901");
  // The month was typed without its leading blank and is written back with it.
  EXPECT_EQ(trans->aRep_YmEd->text().toStdString(), " 10901");
  // 金額 takes the month's movement and 餘額 the balance, so the pair reads the other way round from
  // the arguments of Month().
  EXPECT_EQ(Amounts("A", "00102"), "100|1000");
  EXPECT_EQ(Amounts("A", "00110"), "40|400");
  // The left footer shows account 1; the right footer's formulas add accounts 2 and 3.
  EXPECT_EQ(Amounts("A", "00118"), "100|1000");
  // The formulas add 40 and 60 for the amount and 400 and 600 for the balance, the same totals as
  // account 1.
  EXPECT_EQ(Amounts("A", "00120"), "100|1000");
  EXPECT_NE(Memo().find("ItemNo[120]  v=[1,000.00]"), std::string::npos) << Memo();
  EXPECT_TRUE(Restored());

  ASSERT_EQ(pdfs.size(), 1u);
  const std::string text = PdfText(pdfs[0]);
  for (const char* s : {"109.01.31資產負債表", "資產科目", "零用\"金", "應付", "資產總計", "負債及資本總計"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_EQ(CheckPageLayout(trans->Page("RptAjuTs"), "statements_RptAjuTs_computed"), std::vector<std::string>{});

  // Without 直接列印 the statement shows in the preview, the account form's one page.
  trans->noPreviewChk->setChecked(false);
  // Stays -1 if no preview appears, so a run without one fails the check below.
  int previewPages = -1;
  // Scheduled before the run, because the preview blocks it. Rejecting the dialog lets the run go
  // on to its end.
  QTimer::singleShot(0, [&] {
    if (auto* p = dynamic_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
      previewPages = p->PageCount();
      p->reject();
    }
  });
  Run();
  EXPECT_EQ(previewPages, 1);
  EXPECT_TRUE(Restored());
  trans->noPreviewChk->setChecked(true);

  // CSV: written at once, Big5, read back by python's csv in cp950.
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setCurrentWidget(trans->Page("BatchTs"));
  QApplication::processEvents();
  Click(trans->ExcelRg->Button(4));
  ShowTemplates();
  Click(trans->ArepExcelBn);
  // The file name holds company, month, statement and today's date, without the blank that the
  // date starts with.
  const std::string csv = start.Dir + "/" + CoName + "_10901_資產負債表_" + Trim(TodayYmd) + ".csv";
  ASSERT_TRUE(fs::exists(csv)) << csv;
  EXPECT_EQ((*dlg).LastText(), csv + " 完成");
  const std::string back = start.Dir + "/csv.txt";
  // A reader independent of the program decodes the file and undoes the CSV quoting, so a badly
  // escaped quote would show in the fields. chr(10) stands for the newline to avoid one more level
  // of escaping.
  ASSERT_EQ(std::system(("python3 -c \"import csv,sys; w=open(sys.argv[2],'w',encoding='utf-8'); "
                         "[w.write('|'.join(r)+chr(10)) for r in csv.reader(open(sys.argv[1],encoding='cp950'))]\" '" +
                         csv + "' '" + back + "'")
                            .c_str()),
            0);
  std::ifstream in(back);
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0], RepTitle + "   109.01.31  資產負債表");
  EXPECT_EQ(rows[1], "單位名稱 : " + CoName + "   產生日期 : " + TodayYmd + " ");
  EXPECT_EQ(rows[3], "項號|科目|科目名稱|金額|餘額");
  // Amounts carry their thousands separators in the CSV, so 1,000 needs quoting there.
  EXPECT_EQ(rows[4], "00100|1|資產|100|1,000");
  EXPECT_EQ(rows[5], "00102|1101|零用\"金|100|1,000");

  // 2007~: the workbook through the save dialog, read back by LibreOffice.
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  QApplication::processEvents();
  Click(trans->ExcelRg->Button(3));
  ShowTemplates();
  (*dlg).PickSave(start.Dir + "/statement.xls");
  Click(trans->ArepExcelBn);
  const fs::path out = start.Dir + "/back";
  fs::create_directories(out);
  const auto sheet = sheettest::ParseCsv(sheettest::ToCsv(start.Dir + "/statement.xlsx", out));
  // The T: prefix marks a text cell; numbers come without it.
  EXPECT_EQ(sheettest::CellAt(sheet, 0, 2), "T:" + RepTitle + "   109.01.31  資產負債表");
  EXPECT_EQ(sheettest::CellAt(sheet, 1, 0), "T:單位名稱 : " + CoName + "   產生日期 : " + TodayYmd + " ");
  const char* heads[5] = {"項號", "科目", "科目名稱", "金額", "餘額"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(sheettest::CellAt(sheet, 2, c), std::string("T:") + heads[c]);
  // The item number has to be a text cell, or its leading zeros would be lost.
  EXPECT_EQ(sheettest::CellAt(sheet, 4, 0), "T:00100");
  EXPECT_EQ(sheettest::CellAt(sheet, 5, 2), "T:零用\"金");
  EXPECT_EQ(sheettest::CellAt(sheet, 5, 3), "100");
  std::string balance = sheettest::CellAt(sheet, 5, 4);  // a number cell, whatever its grouping
  std::erase(balance, ',');
  EXPECT_EQ(balance, "1000");
  trans->close();

  // The next run of the program finds the computed lines.
  RptAjuTest::TearDown();
  SetUp();
  Start();
  InstallRptTpRules(*ac);
  MakeWindow();
  Show();
  trans->AcCoBnClick();
  ShowTemplates();
  Current("A");
  std::vector<std::string> shown;
  for (ac->RptAju_.First(); !ac->RptAju_.Eof(); ac->RptAju_.Next())
    shown.push_back(ac->RptAju_.FieldByName("項號").AsString() + "|" + FormatMoney(ac->RptAju_.FieldByName("餘額").AsFloat(), 0));
  // No run has happened since the restart, so these balances can only come from the stored lines.
  EXPECT_EQ(shown.at(1), "00102|1,000");
  EXPECT_EQ(shown.back(), "00120|1,000");
}

TEST_F(ARepPageTest, ExportBeforeAnyRunAsksForAPrint) {
  OpenBooks();
  Generate(trans->ReAdjuBn);
  Click(trans->ArepExcelBn);
  EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"請先 [列印] ， 謝謝。"}));
}

TEST_F(ARepPageTest, ALockHeldByAnotherWorkstationStopsTheRunWithNothingChanged) {
  OpenBooks();
  Month("1101", " 10901", 1000, 100);
  Generate(trans->ReAdjuBn);
  Current("A");
  // 7 and 8 are values no run here would compute, so the comparison below would notice even a
  // partly finished run.
  Exec("update RptAju set 金額 = 7, 餘額 = 8");
  const std::vector<std::string> before = Rows("select 項號, 金額, 餘額 from RptAju order by 項號");
  {
    // The lock lasts as long as this object, until the closing brace of the block.
    TableLockHolder other(start.folders, {"RptAju.DB"});
    ASSERT_TRUE(other.Holding());
    trans->aRep_YmEd->setText("10901");
    Run();
    EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"[報表檔] 他人使用中, 請稍後再試"}));
    EXPECT_EQ(Rows("select 項號, 金額, 餘額 from RptAju order by 項號"), before);
    EXPECT_TRUE(Restored());
    EXPECT_TRUE(pdfs.empty());
  }
  // Once the other workstation has let go the run goes through.
  (*dlg).Clear();
  Run();
  EXPECT_TRUE((*dlg).Messages().empty());
  EXPECT_EQ(Amounts("A", "00102"), "100|1000");

  // With the templates closed the run wires the page first.
  ac->RptAju_.Close();
  ac->RptTp_.Close();
  // Zeroed so that the amounts checked below must come from the next run and not from the one
  // before.
  Exec("update RptAju set 金額 = 0, 餘額 = 0");
  Run();
  EXPECT_TRUE(ac->RptTp_.Active());
  EXPECT_EQ(Amounts("A", "00102"), "100|1000");
  EXPECT_TRUE(Restored());
}

TEST_F(ARepPageTest, EveryStopGivesBackTheLockTheGridAndTheRules) {
  OpenBooks();
  Month("1101", " 10901", 1000, 100);
  Generate(trans->ReAdjuBn);
  Current("A");

  // No period chosen.
  trans->aRep_YmChk->setChecked(false);
  trans->aRep_YmdChk->setChecked(false);
  Run();
  EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"請勾選並指定 年月"}));
  EXPECT_TRUE(Restored());

  // A blank as-of date stops without a word; a wrong one shows the date check's message.
  (*dlg).Clear();
  // The box is ticked while its edit is still blank.
  trans->aRep_YmdChk->setChecked(true);
  Run();
  EXPECT_TRUE((*dlg).Messages().empty());
  EXPECT_TRUE(Restored());
  trans->aRep_YmdEd->setText("1091340");
  Run();
  ASSERT_EQ((*dlg).Messages().size(), 1u);
  EXPECT_EQ((*dlg).Messages()[0].rfind("Wrong Date [", 0), 0u) << (*dlg).Messages()[0];
  EXPECT_TRUE(Restored());
  EXPECT_TRUE(pdfs.empty());

  // A formula that fails is logged; the statement still prints with what it has.
  (*dlg).Clear();
  // Breaks the formula of the right footer only; the account lines must still be computed.
  Exec("update RptAju set 計算式 = 'recAself.金額=1/0;' where 格式 = '右表尾'");
  ac->RptAju_.Refresh();
  trans->aRep_YmdChk->setChecked(false);
  trans->aRep_YmChk->setChecked(true);
  trans->aRep_YmEd->setText("10901");
  Run();
  EXPECT_TRUE((*dlg).Messages().empty()) << (*dlg).LastText();
  // The stops above printed nothing, so this is the first PDF of the test.
  EXPECT_EQ(pdfs.size(), 1u);
  EXPECT_EQ(Amounts("A", "00102"), "100|1000");
  EXPECT_TRUE(Restored());
}

TEST_F(ARepPageTest, PeriodChoicesStayExclusiveAndTheStrongestWins) {
  OpenBooks();
  Generate(trans->ReAdjuBn);
  Generate(trans->ReAdju2Bn);
  Current("A");
  // For the balance sheet, the month and the as-of date exclude each other; for the income
  // statement below it is the month and the date range.
  Click(trans->aRep_YmdChk);
  EXPECT_TRUE(trans->aRep_YmdChk->isChecked());
  EXPECT_FALSE(trans->aRep_YmChk->isChecked());
  Click(trans->aRep_YmChk);
  EXPECT_FALSE(trans->aRep_YmdChk->isChecked());
  Current("B");
  Click(trans->aRep_DateChk);
  EXPECT_FALSE(trans->aRep_YmChk->isChecked());
  Click(trans->aRep_YmChk);
  EXPECT_FALSE(trans->aRep_DateChk->isChecked());

  // A name of neither kind offers all three and its clicks change nothing else.
  Exec("update RptTp set 報表名稱 = '收支明細' where 報表別 = 'B'");
  // Which choices exclude each other depends on the statement's name, so the rename has to reach
  // the open dataset before the row is made current.
  ac->RptTp_.Refresh();
  Current("B");
  for (QCheckBox* c : {trans->aRep_YmChk, trans->aRep_YmdChk, trans->aRep_DateChk}) c->setChecked(true);
  // Two clicks bring the box back to ticked, so all three are on for the run that follows.
  Click(trans->aRep_DateChk);
  Click(trans->aRep_DateChk);
  EXPECT_TRUE(trans->aRep_YmChk->isChecked());
  EXPECT_TRUE(trans->aRep_YmdChk->isChecked());
  trans->aRep_YmdEd->setText("1091215");
  trans->aRep_Day1Ed->setText("1090301");
  trans->aRep_Day2Ed->setText("1090331");
  Run();
  // With all three ticked the as-of date wins: the period starts on the first of its month, and
  // neither the typed range nor the month edit counts.
  EXPECT_EQ(trans->ARepAsOf, " 1091215");
  EXPECT_EQ(trans->ARepDay1, " 1091201");
  EXPECT_EQ(trans->RepYm, " 10912");
  // 起訖日期 over 年月: the range, and the year-month of the program's start.
  trans->aRep_YmdChk->setChecked(false);
  Run();
  EXPECT_EQ(trans->ARepDay1, " 1090301");
  EXPECT_EQ(trans->ARepDay2, " 1090331");
  EXPECT_EQ(trans->RepYm, StartYm);
}

TEST_F(ARepPageTest, IncomeStatementOverADateRangeReadsTheTrialBalance) {
  OpenBooks();
  AddAccounts({{"3101", "累積餘絀", "1", "1", ""}});  // the trial balance's accumulated account
  // Two balanced vouchers: income of 500 and an expense of 120, both through cash.
  Entry(" 1091205", 1, 1, "1101", "借", 500);
  Entry(" 1091205", 1, 2, "4101", "貸", 500);
  Entry(" 1091220", 1, 1, "6101", "借", 120);
  Entry(" 1091220", 1, 2, "1101", "貸", 120);
  Generate(trans->ReAdju2Bn);
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);  // the books closed, as the trial balance asks
  (*dlg).Clear();
  Current("B");
  Click(trans->aRep_DateChk);
  trans->aRep_Day1Ed->setText("1091201");
  trans->aRep_Day2Ed->setText("1091231");
  Run();
  EXPECT_TRUE((*dlg).Messages().empty()) << (*dlg).LastText();
  // The trial-balance page's edits carry the run's range.
  EXPECT_EQ(trans->Test_Day1Ed->text().toStdString(), " 1091201");
  EXPECT_EQ(trans->Test_Ano1Ed->text().toStdString(), "1");
  auto trial = [&](const std::string& code) {
    TsQuery q(base->dbm_pri);
    q.OpenSql("select 金額, 本期餘額 from Test where 科目 = :AcNo", {db::Value(code)});
    return q.Eof() ? std::string("<none>") : q.Fields(0).AsString() + "|" + q.Fields(1).AsString();
  };
  EXPECT_NE(trial("4101"), "<none>");
  EXPECT_EQ(Amounts("B", "00100"), trial("4101"));
  EXPECT_EQ(Amounts("B", "00102"), trial("6101"));
  ASSERT_EQ(pdfs.size(), 1u);
  std::string text = PdfText(pdfs[0]);
  EXPECT_NE(text.find("109.12.01~109.12.31損益表"), std::string::npos) << text;

  // December by 年月 with the 12月 option: the title names the year.
  Click(trans->aRep_YmChk);
  trans->aRep_YmEd->setText("10912");
  Run();
  ASSERT_EQ(pdfs.size(), 2u);
  text = PdfText(pdfs[1]);
  // The PDF text has had its blanks removed, so the expected title goes through the same
  // treatment.
  EXPECT_NE(text.find(NoBlanks(RepTitle + " 109 年度損益表")), std::string::npos) << text;
  EXPECT_NE(text.find("年結額"), std::string::npos);
}

TEST_F(ARepPageTest, AMonthByDepartmentReadsTheDepartmentsTrialBalanceAndNamesIt) {
  OpenBooks();
  AddAccounts({{"3101", "累積餘絀", "1", "1", ""}});
  AddRow("Dep.DB", {{"CoNo", "1"}, {"DepNo", "01"}, {"DepName", "總務組"}});
  AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1091205"}, {FldAcDayNo, "1"}, {FldAcItemNo, "1"},
                       {FldAcNo, "6101"}, {FldDrCr, "借"}, {FldMny, "80"}, {FldAcYm, " 10912"}, {"DepNo", "01"}});
  AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1091205"}, {FldAcDayNo, "1"}, {FldAcItemNo, "2"},
                       {FldAcNo, "1101"}, {FldDrCr, "貸"}, {FldMny, "80"}, {FldAcYm, " 10912"}, {"DepNo", "01"}});
  // An entry of the same account without a department. The month's total would be 110, so the 80
  // below shows that the department limit took effect.
  Entry(" 1091206", 2, 1, "6101", "借", 30);
  Entry(" 1091206", 2, 2, "1101", "貸", 30);
  Generate(trans->ReAdju2Bn);
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);
  (*dlg).Clear();
  Current("B");
  trans->aRep_YmEd->setText("10912");
  trans->aRep_DepNoChk->setChecked(true);
  trans->aRep_DepNo1Ed->setText("01");
  trans->aRep_DepNo2Ed->setText("01");
  Run();
  EXPECT_TRUE((*dlg).Messages().empty()) << (*dlg).LastText();
  // The whole month, limited to the department, from the trial balance.
  EXPECT_EQ(trans->Test_Day1Ed->text().toStdString(), " 1091201");
  EXPECT_EQ(trans->Test_Day2Ed->text().toStdString(), " 1091231");
  EXPECT_EQ(trans->Test_DepNo1Ed->text().toStdString(), "01");
  TsQuery q(base->dbm_pri);
  ASSERT_TRUE(q.OpenSql("select 金額, 本期餘額 from Test where 科目 = '6101'"));
  EXPECT_EQ(Amounts("B", "00102"), q.Fields(0).AsString() + "|" + q.Fields(1).AsString());
  EXPECT_DOUBLE_EQ(q.Fields(0).AsFloat(), 80);
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_NE(PdfText(pdfs[0]).find("部門名稱：總務組"), std::string::npos);

  // Two departments are named by their codes.
  trans->aRep_DepNo2Ed->setText("09");
  Run();
  ASSERT_EQ(pdfs.size(), 2u);
  EXPECT_NE(PdfText(pdfs[1]).find("起訖部門：01~09"), std::string::npos);
}

}  // namespace
