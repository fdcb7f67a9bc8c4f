// The closing, trial-balance, balance and budget pages of the ledger window offscreen on a
// real data folder: their layout, the closing as a long job, 計算 with its totals, the
// exports read back, and a user's month end from typed vouchers to a new run of the program.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "data/AcChkrFieldRules.h"
#include "data/RptTpRules.h"
#include "data/LookupCmd.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "printing/TestRep.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/TransFixture.h"

namespace {

// Runs the month-end work of the ledger window: closing, trial balance, balances, budget and their
// exports. Open builds company 1 with a small chart, makes the window and moves the process into a
// temporary folder where exports land. Entries come from direct SQL or, in the month-end test,
// from typed keys; most tests then run the closing, because the later pages read the balances it
// stores. Answers for dialogs are queued before the click that needs them, and results are checked
// in the tables, the page texts and the written files. TearDown undoes the global hook and the
// folder change.
class ClosingPagesTest : public TransTest {
 protected:
  void TearDown() override {
    // The global hook is cleared before its object is destroyed, so nothing can call into a dead
    // lookup. The base class goes last because the lookup was built on its ac and dm.
    InstallLookupCmd(nullptr);
    lookups.reset();
    QDir::setCurrent(oldDir);
    TransTest::TearDown();
  }
  // Company 1 青松教會 with its chart and profit-and-loss accounts; the window shown.
  void Open(const std::string& coName = "青松教會") {
    SetUtilClock([] { return QDateTime(QDate(2020, 4, 5), QTime(9, 0)); });
    Start();
    // The rules and the lookup need the data modules that Start provides, and they are in place
    // before the window is made.
    InstallAcChkrFieldRules(*ac);
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
    AddCompany("1", coName, {{"CashAcno", "1101"}, {"ThisIoAcno", "3201"}, {"SumIoAcno", "3101"}});
    // kind goes to 虛實, where the income and expense accounts have 0 and the rest 1. side is the
    // account's normal side, and input tells whether entries may be posted to it.
    struct A {
      const char *no, *name, *kind, *side, *input;
    };
    // The quotes in the name of 1102 are there for the export tests, which check that they are
    // doubled.
    for (const A& a : {A{"1", "資產", "1", "借", "0"}, A{"1101", "現金", "1", "借", "1"}, A{"1102", "銀行\"活存\"", "1", "借", "1"},
                       A{"3", "權益", "1", "貸", "0"}, A{"3101", "累積餘絀", "1", "貸", "1"}, A{"3201", "本期餘絀", "1", "貸", "1"},
                       A{"4", "收入", "0", "貸", "0"}, A{"4101", "奉獻收入", "0", "貸", "1"}, A{"6", "費用", "0", "借", "0"},
                       A{"6101", "水電費", "0", "借", "1"}})
      AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, a.no}, {FldAcName, a.name}, {"虛實", a.kind}, {"正項方", a.side},
                        {"可輸入", a.input}});
    MakeWindow();
    Show();
    trans->AcCoBnClick();
    oldDir = QDir::currentPath();
    // Exports that ask for no path write to the current directory, so this keeps them in the
    // temporary folder and lets tests look them up through work.
    QDir::setCurrent(work.path());
  }
  void Entry(const std::string& date, int dayNo, int item, const std::string& acNo, const std::string& side, double mny) {
    // Writes straight into the entry table for company 1, account set A, with no voucher header
    // and no year-month column. Dates need their leading blank, as in " 1090105".
    base->dbm.ExecDirect(
        "INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"借貸\", \"金額\") VALUES ('1', 'A', ?1, ?2, ?3, "
        "?4, ?5, ?6)",
        {date, dayNo, item, acNo, side, mny});
  }
  void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Sends real keystrokes and Return, so the edit's key handling runs. Tests that call setText
  // instead put the text in without Return.
  void Type(QLineEdit* e, const std::string& text) {
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  std::vector<std::string> Rows(const std::string& sql, db::Database* d = nullptr) {
    TsQuery q(d ? *d : base->dbm);
    std::vector<std::string> out;
    // A failed query comes back as one "error ..." row, which makes the comparison fail with its
    // reason.
    if (!q.OpenSql(sql, {})) return {"error " + q.SqlError()};
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + Trim(q.Fields(i).AsString());
      out.push_back(row);
    }
    return out;
  }
  void ShowPage(const char* page, QTabWidget* sub = nullptr, const char* subPage = nullptr) {
    if (sub) {
      trans->Pgc->setCurrentWidget(sub->parentWidget() ? trans->Page(page) : trans->Page(page));
      sub->setCurrentWidget(trans->Page(subPage));
    } else {
      trans->Pgc->setCurrentWidget(trans->Page(page));
    }
    QApplication::processEvents();
  }
  std::string Last() { return (*dlg).LastText(); }

  std::unique_ptr<TLookupCmd> lookups;
  // Deleted with the fixture object, after TearDown has moved the process back to oldDir.
  QTemporaryDir work;
  QString oldDir;
};

TEST_F(ClosingPagesTest, PagesFitAndAreScreenshot) {
  Open();
  ShowPage("SumTs", trans->SumPgc, "RptAjuTs");
  EXPECT_EQ(CheckPageLayout(trans->Page("RptAjuTs"), "ledger_RptAjuTs"), std::vector<std::string>{});
  ShowPage("CalcTs");
  EXPECT_EQ(CheckPageLayout(trans->Page("CalcTs"), "ledger_CalcTs"), std::vector<std::string>{});
  ShowPage("RmnyTs");
  EXPECT_EQ(CheckPageLayout(trans->Page("RmnyTs"), "ledger_RmnyTs"), std::vector<std::string>{});
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setCurrentWidget(trans->Page("BudgTs"));
  QApplication::processEvents();
  EXPECT_EQ(CheckPageLayout(trans->Page("BudgTs"), "ledger_BudgTs"), std::vector<std::string>{});
}

TEST_F(ClosingPagesTest, PeriodControlsServeTheTemplateRules) {
  Open();
  // The window publishes this global pointer; the end of the test checks that deleting the window
  // clears it.
  ASSERT_NE(RptPeriodControls, nullptr);
  ShowPage("CalcTs");
  // The statements' period controls count as shown only while their own sub-page is in front, so
  // the answer changes with the page.
  EXPECT_FALSE(RptPeriodControls->BasicPageShown());
  ShowPage("SumTs", trans->SumPgc, "RptAjuTs");
  EXPECT_TRUE(RptPeriodControls->BasicPageShown());
  TRptPeriodChoices c;
  c.Enabled[rpYmd] = false;
  c.Checked[rpYm] = false;
  c.Checked[rpDates] = true;
  RptPeriodControls->SetChoices(c);
  // Disabling the single-day choice has to disable its check box and its edit together, while the
  // date range stays usable.
  EXPECT_FALSE(trans->aRep_YmdChk->isEnabled());
  EXPECT_FALSE(trans->aRep_YmdEd->isEnabled());
  EXPECT_TRUE(trans->aRep_Day2Ed->isEnabled());
  const TRptPeriodChoices back = RptPeriodControls->Choices();
  EXPECT_FALSE(back.Checked[rpYm]);
  EXPECT_TRUE(back.Checked[rpDates]);
  EXPECT_FALSE(back.Enabled[rpYmd]);
  // Enter in the statements' date edits is the trial balance's date handler.
  Type(trans->aRep_Day1Ed, "1090301");
  EXPECT_EQ(trans->aRep_Day1Ed->text().toStdString(), " 1090301");
  // Clearing trans after the delete keeps the fixture from holding a dangling pointer.
  delete trans;
  trans = nullptr;
  EXPECT_EQ(RptPeriodControls, nullptr);
}

TEST_F(ClosingPagesTest, ClosingIsALongJobThatGivesEverythingBack) {
  Open();
  Entry(" 1090105", 1, 1, "1101", "借", 500);
  Entry(" 1090105", 1, 2, "4101", "貸", 500);
  Entry(" 1090210", 1, 1, "6101", "借", 80);
  Entry(" 1090210", 1, 2, "1101", "貸", 80);
  // Queued while the job runs: a second 結 帳, a company switch, and a look at the window.
  bool busySeen = false;
  QString captionSeen;
  // A queued call doesn't run here but in the next event processing, which happens inside the
  // closing started by the click below. That is how the test acts on the window in the middle of
  // the job.
  QMetaObject::invokeMethod(
      trans,
      [&] {
        busySeen = TJobGuard::Busy();
        captionSeen = trans->windowTitle();
        // Just one Yes is queued for the whole test step, so this second closing has to be turned
        // away without asking its own question.
        trans->AnoRcalcBnClick();
        trans->AcConoEd->setText("2");
        trans->AcCoBnClick();
      },
      Qt::QueuedConnection);
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);
  EXPECT_TRUE(busySeen);
  EXPECT_TRUE(captionSeen.startsWith(QString::fromUtf8("結帳"))) << captionSeen.toStdString();
  // The switch to company 2 was attempted during the job and must have had no effect, although its
  // number was typed into the edit.
  EXPECT_EQ(CurCoNo, "1");
  EXPECT_FALSE(TJobGuard::Busy());
  EXPECT_TRUE(RulesOn);
  // The data sources have to be enabled again after the job, or the grids would stay detached from
  // their tables.
  EXPECT_TRUE(ac->AnoDs.Enabled());
  EXPECT_TRUE(ac->RmnyDs.Enabled());
  EXPECT_TRUE(ac->DailyDs.Enabled());
  EXPECT_EQ(trans->windowTitle().toStdString(), "[1A] 完成    [青松教會]");
  // January leaves 500 in cash; February pays 80, so the balance is 420 with a month's movement of
  // -80. 3201 shows the same figures because income of 500 less expense of 80 is the period's
  // result.
  EXPECT_EQ(Rows("select 科目, 年月, 餘額, 月結額 from Rmny where 科目 in ('1101', '3201') order by 年月, 科目"),
            (std::vector<std::string>{"1101|10901|500|500", "3201|10901|500|500", "1101|10902|420|-80",
                                      "3201|10902|420|-80"}));
  EXPECT_NE(trans->CalcMo->toPlainText().toStdString().find("本期損益總科目 ThisIoSumAcno = [3201]"), std::string::npos);
  // A start month that is no year-month stops with its message.
  trans->AnoRcalcYmEd->setText("10913");
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);
  // rfind with position 0 tests only the start of the text, so the rest of the message may vary.
  // 10913 fails because there is no month 13.
  EXPECT_EQ(Last().rfind("年月錯誤[", 0), 0u) << Last();
}

TEST_F(ClosingPagesTest, TrialBalanceThroughThePageAndItsExports) {
  Open();
  Entry(" 1090105", 1, 1, "1101", "借", 1500);
  Entry(" 1090105", 1, 2, "4101", "貸", 1500);
  Entry(" 1090207", 1, 1, "1102", "借", 300);
  Entry(" 1090207", 1, 2, "1101", "貸", 300);
  (*dlg).Yes();
  // The closing has to run first: the trial balance takes its opening figures from the stored
  // balances of the month before.
  Click(trans->AnoRcalcBn);
  ShowPage("CalcTs");
  Type(trans->Test_Day1Ed, "1090201");
  Type(trans->Test_Day2Ed, "109020");  // no date: the message, the edit as typed
  EXPECT_EQ(Last(), "Wrong Date [109020]");
  // Set without Return, so the date is checked only when the calculation is clicked.
  trans->Test_Day2Ed->setText("1090229");
  RulesOn = false;  // a caller's switch is given back as it was
  Click(trans->TestCalcBn);
  EXPECT_FALSE(RulesOn);
  RulesOn = true;
  EXPECT_EQ(trans->Test_Day1Ed->text().toStdString(), " 1090201");
  // Only February's voucher of 300 falls in the range; January's 1500 goes into the opening
  // balances.
  EXPECT_EQ(trans->TestDmnyLb->text().toStdString(), "300");
  EXPECT_EQ(trans->TestCmnyLb->text().toStdString(), "300");
  EXPECT_TRUE(trans->Test_MsgMo->isEnabled());
  EXPECT_EQ(trans->Test_MsgMo->height(), 90);
  EXPECT_NE(trans->Test_MsgMo->toPlainText().toStdString().find("[前期餘額] = 由[餘額檔] 取得上一年月 [ 10901] 之 [餘額]"),
            std::string::npos);

  // CSV, Big5, straight to the file; a quote inside a name is doubled.
  trans->ExcelRg->SetItemIndex(4);
  Click(trans->Test_ExcelBn);
  // The file name is made of the company name, the report title and today's date without its
  // leading blank.
  const QString csv = work.filePath(QString::fromStdString("青松教會_會計試算表_" + Trim(TodayYmd) + ".csv"));
  ASSERT_TRUE(QFile::exists(csv)) << Last();
  EXPECT_EQ(Last(), csv.toStdString() + " 完成");
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string text = codec::Big5ToUtf8(f.readAll().toStdString());
  EXPECT_NE(text.find("   會計試算表   [ 1090201~ 1090229] [0~z]\r\n單位名稱 : 青松教會  產生日期 : "), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n\r\n科目,科目名稱,正項方,前期餘額,借方金額,貸方金額,本期餘額\r\n"), std::string::npos) << text;
  // 1102 opens at 0, takes a debit of 300 and closes at 300. Each CSV field is quoted, amounts
  // included.
  EXPECT_NE(text.find("\"1102\",\"銀行\"\"活存\"\"\",\"借\",\"0\",\"300\",\"0\",\"300\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Sum\",\"總計 :\",\"\",\"0\",\"300\",\"300\",\"0\""), std::string::npos) << text;

  // The workbook through the save dialog (cancelled: nothing written), read back by
  // LibreOffice; amounts are numbers.
  trans->ExcelRg->SetItemIndex(3);
  (*dlg).PickSave(std::nullopt);
  Click(trans->Test_ExcelBn);
  // The log proves that the dialog was really shown, so the missing file comes from the cancel and
  // not from a button that did nothing.
  EXPECT_EQ((*dlg).Log().back().kind, ui::ScriptedDialogs::Kind::SaveFile);
  EXPECT_EQ(QDir(work.path()).entryList({"*.xls*"}).size(), 0);
  // The dialog answers with an .xls name and the final message repeats it, while the workbook read
  // back below is tb.xlsx.
  const std::string xlsx = work.filePath("tb.xls").toStdString();
  (*dlg).PickSave(xlsx);
  Click(trans->Test_ExcelBn);
  EXPECT_EQ(Last(), xlsx + " 完成");
  // A profile of its own for each process keeps this run from clashing with another LibreOffice
  // that is open or running in a parallel test.
  const std::string profile = "file:///tmp/lo-profile-quillon-tb-" + std::to_string(::getpid());
  QProcess lo;
  // The timeout command ends a hung conversion after 120 seconds; the wait below allows 130, so it
  // outlasts that limit.
  lo.start("timeout", {"120", "soffice", QString::fromStdString("-env:UserInstallation=" + profile), "--headless",
                       "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true", "--outdir",
                       work.path(), QString::fromStdString(work.filePath("tb.xlsx").toStdString())});
  ASSERT_TRUE(lo.waitForFinished(130000));
  QFile back(work.filePath("tb.csv"));
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  const std::string cells = back.readAll().toStdString();
  // The amounts come back without quotes, unlike in the CSV export above.
  EXPECT_NE(cells.find("1102;\"銀行\"\"活存\"\"\";借;0;300;0;300"), std::string::npos) << cells;

  // The cash statement needs the cash account's row.
  Type(trans->Test_Ano1Ed, "4");
  trans->Test_Ano2Ed->setText("4999");
  // With accounts 4 to 4999 the calculated rows no longer hold 1101, which is what the refusal
  // below depends on.
  Click(trans->TestCalcBn);
  Click(trans->Test_CashRepBn);
  EXPECT_EQ(Last(), "試算表內沒有 現金科目：1101");
}

// 4 to 4999 exports those rows and the total row; 松原教會 adds the percentage column.
TEST_F(ClosingPagesTest, ExportOfARangeAndThePercentageColumn) {
  // The company name alone decides about the extra column here; the chart is the same as in the
  // other tests.
  Open("松原教會");
  Entry(" 1090105", 1, 1, "1101", "借", 1500);
  Entry(" 1090105", 1, 2, "4101", "貸", 1500);
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);
  ShowPage("CalcTs");
  trans->Test_Day1Ed->setText("1090101");
  trans->Test_Day2Ed->setText("1090131");
  trans->Test_Ano1Ed->setText("4");
  trans->Test_Ano2Ed->setText("4999");
  Click(trans->TestCalcBn);
  trans->ExcelRg->SetItemIndex(4);
  Click(trans->Test_ExcelBn);
  QFile f(work.filePath(QString::fromStdString("松原教會_會計試算表_" + Trim(TodayYmd) + ".csv")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << Last();
  const QStringList lines = QString::fromStdString(codec::Big5ToUtf8(f.readAll().toStdString())).split("\r\n");
  ASSERT_GE(lines.size(), 7);
  EXPECT_EQ(lines[3].toStdString(), "科目,科目名稱,正項方,前期餘額,借方金額,貸方金額,本期餘額,百分比");
  EXPECT_EQ(lines[4].toStdString(), "\"4\",\"收入\",\"貸\",\"0\",\"0\",\"1,500\",\"1,500\",\"100\"");
  EXPECT_EQ(lines[5].toStdString(), "\"4101\",\"奉獻收入\",\"貸\",\"0\",\"0\",\"1,500\",\"1,500\",\"100\"");
  // 4 and 4101 both show 1,500, yet the total is 1,500 and not 3,000: a parent's sum isn't counted
  // again. The debit is 0 because cash lies outside the range.
  EXPECT_EQ(lines[6].toStdString(), "\"Sum\",\"總計 :\",\"\",\"0\",\"0\",\"1,500\",\"0\",\"0\"");
  EXPECT_EQ(lines.size(), 8);  // and the last line's end
}

TEST_F(ClosingPagesTest, EmptyingTheBalanceTablesAsksTwiceAndKeepsOtherPairs) {
  Open();
  for (const char* co : {"1", "2"}) {
    base->dbm.ExecDirect("INSERT INTO Rmny (CoNo, Tp, \"科目\", \"年月\") VALUES (?1, 'A', '1101', ' 10901')", {std::string(co)});
    base->dbm.ExecDirect("INSERT INTO DepRmny (CoNo, Tp, AcNo, Ym) VALUES (?1, 'A', '1101', ' 10901')", {std::string(co)});
  }
  (*dlg).Yes().No();
  Click(trans->EmptyRmnyBn);
  // One yes is not enough: after the second question is declined both companies still have their
  // row.
  EXPECT_EQ(Rows("select count(*) from Rmny"), std::vector<std::string>{"2"});
  EXPECT_EQ(Last(), "最後確定");
  (*dlg).Yes().Yes();
  Click(trans->EmptyRmnyBn);
  // The union over both tables finds only company 2, so company 1's rows went from each of them.
  EXPECT_EQ(Rows("select CoNo from Rmny union all select CoNo from DepRmny"), (std::vector<std::string>{"2", "2"}));
  // Enter in the start month normalises it.
  Type(trans->AnoRcalcYmEd, "10903");
  EXPECT_EQ(trans->AnoRcalcYmEd->text().toStdString(), " 10903");
}

// Company 0 with account set A closes every other company and sums their rows.
TEST_F(ClosingPagesTest, MergedClosingOfCompanyZero) {
  Open();
  AddCompany("0", "合併", {{"ThisIoAcno", "3201"}, {"SumIoAcno", "3101"}});
  AddCompany("2", "分會", {{"ThisIoAcno", "3201"}, {"SumIoAcno", "3101"}});
  // Both companies need their own chart with the result accounts. 4101 is the only one given 0 for
  // 虛實, since its code starts with 4.
  for (const char* co : {"0", "2"})
    for (const auto& [no, side] : {std::pair{"1101", "借"}, {"3101", "貸"}, {"3201", "貸"}, {"4101", "貸"}})
      AddRow("Ano.db", {{"CoNo", co}, {"Tp", "A"}, {FldAcNo, no}, {FldAcName, no}, {"正項方", side}, {"可輸入", "1"},
                        {"虛實", no[0] == '4' ? "0" : "1"}});
  Entry(" 1090105", 1, 1, "1101", "借", 100);
  Entry(" 1090105", 1, 2, "4101", "貸", 100);
  // Entry always writes for company 1, so company 2's voucher is inserted here directly.
  base->dbm.ExecDirect(
      "INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"借貸\", \"金額\") VALUES ('2', 'A', "
      "' 1090107', 1, 1, '1101', '借', 20), ('2', 'A', ' 1090107', 1, 2, '4101', '貸', 20)");
  trans->AcConoEd->setText("0");
  trans->AcCoBnClick();
  // The second run must replace the merged rows rather than add to them: cash stays 100 + 20 = 120
  // and doesn't grow to 240.
  for (int run = 0; run < 2; ++run) {
    (*dlg).Yes();
    Click(trans->AnoRcalcBn);
    // The other companies are closed along the way, so the current company has to be back at 0
    // afterwards.
    EXPECT_EQ(CurCoNo, "0");
    EXPECT_EQ(Rows("select 餘額, 月結額 from Rmny where CoNo = '0' and 科目 = '1101'"), std::vector<std::string>{"120|120"});
  }
  EXPECT_EQ(Rows("select CoNo, 餘額 from Rmny where 科目 = '3201' order by CoNo"),
            (std::vector<std::string>{"0|120", "1|100", "2|20"}));
}

TEST_F(ClosingPagesTest, BalancesPageQueriesFindsAndExports) {
  Open();
  Entry(" 1090105", 1, 1, "1101", "借", 100);
  Entry(" 1090105", 1, 2, "4101", "貸", 100);
  Entry(" 1090305", 1, 1, "1101", "借", 50);
  Entry(" 1090305", 1, 2, "4101", "貸", 50);
  // A voucher in the next year makes the stored balances reach into 110, which separates the
  // whole-year view from the unlimited one.
  Entry(" 1100105", 1, 1, "1101", "借", 7);
  Entry(" 1100105", 1, 2, "4101", "貸", 7);
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);
  ShowPage("RmnyTs");
  trans->Rmny_YearSe->setValue(109);
  trans->RmnyRg->SetItemIndex(1);  // 全年
  trans->RmnyKeyBox->setCurrentIndex(1);  // 科目;年月
  TsQuery& q = ac->RmnyQ_;
  // Twelve months for each of the ten accounts: months and accounts without any entry have a
  // balance row too.
  EXPECT_EQ(q.RecordCount(), 12 * 10);
  q.First();
  EXPECT_EQ(q.FieldByName(FldAcNo).AsString() + q.FieldByName("年月").AsString(), "1 10901");
  // Only the last account given: every account up to it.
  trans->RmnyAno2Ed->setText("1102");
  Click(trans->RmnyQryBn);
  // With no lower limit, 1, 1101 and 1102 remain, which gives 36 rows.
  EXPECT_EQ(q.RecordCount(), 12 * 3);
  trans->RmnyKeyBox->setCurrentIndex(0);
  Type(trans->RmnyFind_YmEd, "10903");
  Click(trans->RmnyFindBn);
  EXPECT_EQ(q.FieldByName("年月").AsString(), " 10903");
  // In month order the first row of 10903 belongs to the lowest account, 1.
  EXPECT_EQ(q.FieldByName(FldAcNo).AsString(), "1");
  // 不限: the export's name ends in "_科目餘額_".
  trans->RmnyRg->SetItemIndex(0);
  trans->ExcelRg->SetItemIndex(4);
  const std::string proposed = work.filePath("青松教會_科目餘額_.csv").toStdString();
  (*dlg).PickSave(proposed);
  Click(trans->RmnyExcelBn);
  ASSERT_FALSE((*dlg).Log().empty());
  bool proposedSeen = false;
  for (const auto& s : (*dlg).Log())
    if (s.kind == ui::ScriptedDialogs::Kind::SaveFile) proposedSeen = s.proposed == proposed;
  // The suggested path is compared as well as the result, since the file alone would only show
  // that the scripted answer was used.
  EXPECT_TRUE(proposedSeen);
  QFile f(QString::fromStdString(proposed));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string text = codec::Big5ToUtf8(f.readAll().toStdString());
  // The top account 1 has no entries of its own; its 100 is rolled up from 1101. The month keeps
  // its leading blank inside the quotes.
  EXPECT_NE(text.find("\r\n\r\n年月,科目,科目名稱,月結額,餘額\r\n\" 10901\",\"1\",\"資產\",\"100\",\"100\"\r\n"), std::string::npos) << text;
  // 1102 had no movement, but its row for January 110 is still exported.
  EXPECT_NE(text.find("\r\n\" 11001\",\"1102\",\"銀行\"\"活存\"\"\",\"0\",\"0\"\r\n"), std::string::npos) << text;
}

TEST_F(ClosingPagesTest, BudgetRerunsKeepTheUsersFields) {
  Open();
  Entry(" 1090105", 1, 1, "1101", "借", 900);
  Entry(" 1090105", 1, 2, "4101", "貸", 900);
  Entry(" 1090106", 1, 1, "6101", "借", 100);
  Entry(" 1090106", 1, 2, "1101", "貸", 100);
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);
  AddRow("BudgYear.db", {{"Cono", "1"}, {"Tp", "A"}, {"BudgYear", "109"}});
  // The budget year was added after the window had opened, so the company is selected again to
  // have it read.
  trans->AcCoBnClick();
  trans->Budg_Day1Ed->setText("1090101");
  trans->Budg_Day2Ed->setText("1090131");
  Click(trans->Budg_CalcBn);
  // x3201 is the period's result, 900 - 100 = 800; y3201 is what was brought forward, 0; z3201 is
  // their sum, 800.
  EXPECT_EQ(Rows("select AcNo, AcName, Rmny, BudgMny from Budg order by AcNo"),
            (std::vector<std::string>{"4|收入|900|0", "4101|奉獻收入|900|0", "6|費用|100|0", "6101|水電費|100|0",
                                      "x3201|本期餘絀|800|0", "y3201|上期結餘|0|0", "z3201|累計結餘|800|0"}));
  base->dbm.ExecDirect("UPDATE Budg SET BudgMny = 1000, Rem = '說明', No1 = '1' WHERE AcNo = '4101'");
  // The amount brought forward is changed by hand as well, so the rerun has to keep it and build
  // the closing figure on it.
  base->dbm.ExecDirect("UPDATE Budg SET Rmny = 200 WHERE AcNo = 'y3201'");
  trans->AcCoBnClick();
  Click(trans->Budg_CalcBn);
  // The rerun keeps budget, remark and number of 4101. z3201 is calculated anew: 800 + 200 = 1000.
  EXPECT_EQ(Rows("select AcNo, Rmny, BudgMny, Rem, No1 from Budg where AcNo in ('4101', 'y3201', 'z3201') order by AcNo"),
            (std::vector<std::string>{"4101|900|1000|說明|1", "y3201|200|0||", "z3201|1000|0||"}));
  EXPECT_TRUE(RulesOn);
}

// A user's month end: three months of vouchers typed on the voucher page, 結 帳, the second
// month's trial balance through its edits, printed to PDF; the next run shows the rows.
TEST_F(ClosingPagesTest, MonthEndAsAUser) {
  Open();
  TsDbGrid* g = trans->AcChkrDg;
  auto cell = [&](const std::string& field, const std::string& text) {
    for (int i = 0; i < static_cast<int>(g->Columns().size()); ++i)
      if (g->Columns()[i].FieldName == field) g->SetSelectedIndex(i);
    const QString t = QString::fromStdString(text);
    // The first key goes to the grid and opens the cell's editor, which takes the focus; the
    // remaining keys therefore go to whichever widget has it by then.
    QTest::keyClicks(g, t.left(1));
    QTest::keyClicks(QApplication::focusWidget(), t.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  };
  for (const auto& [date, dr, cr, mny] : {std::tuple{"1090105", "1101", "4101", "1200"}, {"1090210", "6101", "1101", "300"},
                                         {"1090215", "1102", "4101", "450"}, {"1090320", "6101", "1102", "90"}}) {
    trans->Pgc->setCurrentWidget(trans->Page("ChkrTs"));
    Type(trans->TransDayEd, date);
    Click(trans->NewAcBn);
    for (const auto& [acNo, side] : {std::pair{dr, "1"}, {cr, "2"}}) {
      // If the table is already inserting, its new row is used; otherwise Down in the grid asks
      // for another one.
      if (ac->AcChkr_.State() != db::DataSetState::Insert) {
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Down);
      }
      cell(FldAcNo, acNo);
      cell(FldDrCr, side);
      cell(FldMny, mny);
      g->setFocus();
      QTest::keyClick(g, Qt::Key_F5);
    }
    Click(trans->AcChkrCalcBn);
  }
  // Four vouchers with two lines each. If typing failed somewhere, the test stops here instead of
  // in later figures.
  ASSERT_EQ(Rows("select count(*) from AcChkr"), std::vector<std::string>{"8"});
  ShowPage("SumTs", trans->SumPgc, "RptAjuTs");
  (*dlg).Yes();
  Click(trans->AnoRcalcBn);
  ShowPage("CalcTs");
  Type(trans->Test_Day1Ed, "1090201");
  Type(trans->Test_Day2Ed, "1090229");
  Click(trans->TestCalcBn);
  // February has two vouchers, 300 and 450, so each side totals 750.
  EXPECT_EQ(trans->TestDmnyLb->text().toStdString(), "750");
  EXPECT_EQ(trans->TestDmnyLb->text(), trans->TestCmnyLb->text());
  // 印表 asks first; a cancelled question prints nothing.
  (*dlg).CancelInput();
  Click(trans->TestRepBn);
  EXPECT_EQ(Last(), "是否列印各項金額皆為０者 ? (Y/N)  ");
  {
    // The report form is built directly here, within the scope of this host, so that its pages can
    // go to a PDF without the question or a printer.
    printing::UsingRepHost host(trans);
    TTestRepForm form(pri->Test_);
    form.Fill(trans->TestRepOptions(false));
    const std::string pdf = work.filePath("tb.pdf").toStdString();
    ASSERT_TRUE(form.Rep().ExportPdf(pdf));
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    // pdftotext places texts by position: compare without blanks.
    auto squeeze = [](std::string s) {
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      return s;
    };
    const std::string t = squeeze(p.readAllStandardOutput().toStdString());
    // With the blanks removed, neighbouring columns run together: 750750 is the debit total
    // followed by the credit total.
    for (const char* want : {"1090201....1090229[科目:0~z]期間試算表", "6101水電費03000300300", "合計:750750"})
      EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
  }

  trans->close();
  delete trans;
  trans = nullptr;
  // The new window opens on the same data folder, so the balances it shows can only come from what
  // the first one stored.
  MakeWindow();
  Show();
  trans->AcCoBnClick();
  ShowPage("RmnyTs");
  trans->Rmny_YearSe->setValue(109);
  trans->Rmny_MonSe->setValue(2);
  // This choice shows a single month, so the year and the month are set beforehand.
  trans->RmnyRg->SetItemIndex(2);
  Click(trans->RmnyQryBn);
  TsQuery& q = ac->RmnyQ_;
  ASSERT_TRUE(q.Locate(FldAcNo, {db::Value("1101")}));
  // Cash took in 1200 in January and paid 300 in February: the balance is 900 and the month's
  // movement -300.
  EXPECT_DOUBLE_EQ(q.FieldByName("餘額").AsFloat(), 900);
  EXPECT_DOUBLE_EQ(q.FieldByName("月結額").AsFloat(), -300);
}

TEST(DetailDgCellAttrTest, NegativeBalancesInRed) {
  struct Case {
    const char* field;
    double balance;
    bool selected;
    bool marked;
    QColor text, back;
  };
  // A cell is marked only if it's the balance field and the balance is below zero; a selected one
  // then gets yellow behind it instead of white. The last case has a negative balance, but in
  // another field, and stays plain.
  for (const Case& c : {Case{"餘額", -5, true, true, Qt::red, Qt::yellow}, Case{"餘額", -5, false, true, Qt::red, Qt::white},
                        Case{"餘額", 5, false, false, Qt::black, QColor()}, Case{"摘要", -5, false, false, Qt::black, QColor()}}) {
    QColor text, back;
    EXPECT_EQ(TTransForm::DetailDgCellAttr(c.field, c.balance, c.selected, text, back), c.marked) << c.field;
    EXPECT_EQ(text, c.text) << c.field << c.balance;
    // For an unmarked cell only the text colour is fixed, so the background isn't compared.
    if (c.marked) {
      EXPECT_EQ(back, c.back) << c.field << c.selected;
    }
  }
}

}  // namespace
