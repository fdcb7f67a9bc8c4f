// The trial-balance page 試算表: its edits, 計算 (ledger/TrialBalance under the job guard),
// the totals and the message memo, and the print, the exports and the cash statement of the
// rows computed last.
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/PageTabs.h"
#include "foundation/PriDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "ledger/TrialBalance.h"
#include "platform/ui/Dialogs.h"
#include "printing/CashRepU.h"
#include "printing/TestRep.h"

using namespace transui;

namespace {

void SetText(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }

}  // namespace

// The two edit rows go in at layout positions 0 and 1, above whatever the page already holds,
// while the memo is appended at the bottom. TestDg is not created here: it only receives its
// columns, so the grid must exist before this method runs.
void TTransForm::BuildCalcPage() {
  QWidget* page = Page("CalcTs");
  QVBoxLayout* lay = PageLayout(page);
  auto* r1 = new QHBoxLayout;
  auto* r2 = new QHBoxLayout;
  lay->insertLayout(0, r1);
  lay->insertLayout(1, r2);
  // a and b are references to the window's member pointers, so one call both creates the two boxes
  // and stores them where the calculation, the print and the exports read them later.
  auto pair = [&](QHBoxLayout* row, const char* label, TsEdit*& a, const char* an, TsEdit*& b, const char* bn, int w) {
    row->addWidget(Label(page, label));
    a = Edit(page, an, w);
    b = Edit(page, bn, w);
    row->addWidget(a);
    row->addWidget(b);
  };
  pair(r1, "起迄日期", Test_Day1Ed, "Test_Day1Ed", Test_Day2Ed, "Test_Day2Ed", 90);
  pair(r1, "起迄科目", Test_Ano1Ed, "Test_Ano1Ed", Test_Ano2Ed, "Test_Ano2Ed", 80);
  pair(r1, "流量代號", Test_FlowNo1Ed, "Test_FlowNo1Ed", Test_FlowNo2Ed, "Test_FlowNo2Ed", 80);
  pair(r1, "部門編號", Test_DepNo1Ed, "Test_DepNo1Ed", Test_DepNo2Ed, "Test_DepNo2Ed", 80);
  TestCalcBn = PageButton(page, "TestCalcBn", "計算");
  r1->addWidget(TestCalcBn);
  r1->addStretch(1);
  r2->addWidget(Label(page, "借方合計:"));
  TestDmnyLb = new QLabel("0", page);
  TestDmnyLb->setObjectName("TestDmnyLb");
  TestDmnyLb->setMinimumWidth(110);
  r2->addWidget(TestDmnyLb);
  r2->addWidget(Label(page, "貸方合計:"));
  TestCmnyLb = new QLabel("0", page);
  TestCmnyLb->setObjectName("TestCmnyLb");
  TestCmnyLb->setMinimumWidth(110);
  r2->addWidget(TestCmnyLb);
  r2->addWidget(Label(page, "列印到幾碼"));
  TestAnoLengthEd = Edit(page, "TestAnoLengthEd", 30);
  // The preset 4 is also the value TestRepOptions falls back to when this box does not hold a
  // number.
  TestAnoLengthEd->setText("4");
  r2->addWidget(TestAnoLengthEd);
  TestRepBn = PageButton(page, "TestRepBn", "印表");
  Test_ExcelBn = PageButton(page, "Test_ExcelBn", "Excel");
  Test_CashRepBn = PageButton(page, "Test_CashRepBn", "現金出納表");
  for (QPushButton* b : {TestRepBn, Test_ExcelBn, Test_CashRepBn}) r2->addWidget(b);
  r2->addWidget(Label(page, "傳票異動之後，必先[結帳]，再做[計算]。"));
  r2->addStretch(1);
  Test_MsgMo = new QPlainTextEdit(page);
  Test_MsgMo->setObjectName("Test_MsgMo");
  Test_MsgMo->setFixedHeight(90);
  lay->addWidget(Test_MsgMo);
  struct C {
    const char *field, *title;
    int width;
    bool money;
  };
  // Each entry gives field, title, width and whether the column is an amount; amounts are aligned
  // right. Title and field differ for Pcnt and 金額, so look columns up by field. All are read-only
  // because the rows are the result of a calculation.
  for (const C& c : {C{"科目", "科目", 80, false}, C{"科目名稱", "科目名稱", 200, false}, C{"正項方", "正項方", 50, false},
                     C{"前期餘額", "前期餘額", 100, true}, C{"借方金額", "借方金額", 100, true}, C{"貸方金額", "貸方金額", 100, true},
                     C{"本期餘額", "本期餘額", 100, true}, C{"Pcnt", "%", 60, true}, C{"金額", "期間金額", 100, true}}) {
    TsDbColumn& col = TestDg->AddColumn(c.field, c.title, c.width);
    col.ReadOnly = true;
    if (c.money) col.Alignment = TsAlignment::Right;
  }

  connect(TestCalcBn, &QPushButton::clicked, this, [this] { TestCalcBnClick(); });
  connect(TestRepBn, &QPushButton::clicked, this, [this] { TestRepBnClick(); });
  connect(Test_ExcelBn, &QPushButton::clicked, this, [this] { Test_ExcelBnClick(); });
  connect(Test_CashRepBn, &QPushButton::clicked, this, [this] { Test_CashRepBnClick(); });
  // The casts give the braced list a single element type. Capturing e by value lets one handler
  // know which of the two date boxes sent the Enter key.
  for (QLineEdit* e : {static_cast<QLineEdit*>(Test_Day1Ed), static_cast<QLineEdit*>(Test_Day2Ed)})
    connect(e, &QLineEdit::returnPressed, this, [this, e] { Test_DayEdKeyDown(e); });
}

// CheckDate works on the local d, and whatever form d has afterwards goes back into the box, but
// only if the date is accepted; a rejected text stays as typed. The statements' date range on the
// closing panel uses this handler too.
void TTransForm::Test_DayEdKeyDown(QLineEdit* edit) {
  std::string d = EdText(edit);
  if (CheckDate(d, true)) SetText(edit, d);
}

bool TTransForm::TestCalcBnClick() {
  if (!AcDm || !PriDm || !BaseDm) return false;
  // Inside another job (the budget's 計算) the run is that job's.
  std::optional<TJobGuard> guard;
  // The optional is declared outside this block so that a guard taken here is held until
  // RunTrialBalancePage has returned. When a job is already running it stays empty and no second
  // guard is attempted.
  if (!TJobGuard::Busy()) {
    guard.emplace(this, "試算表");
    if (!guard->Started()) return false;
  }
  return RunTrialBalancePage();
}

bool TTransForm::RunTrialBalancePage() {
  // The old value is kept and put back, not simply set to true, because this run may be nested in
  // a job that had already switched the rules off.
  const bool rulesWere = RulesOn;
  RulesOn = false;
  Test_MsgMo->setEnabled(false);
  Test_MsgMo->setFixedHeight(0);
  std::vector<db::DataSource*> sources{&PriDm->TestDs, &AcDm->AnoDs, &AcDm->DailyDs, &AcDm->RmnyDs};
  // With the sources disabled, the bound controls do not follow each record move during the run.
  // The same list is enabled again at the end, so a source added here is covered in both places.
  for (db::DataSource* s : sources) s->SetEnabled(false);

  TTrialInput in;
  in.coNo = CurCoNo;
  in.tp = CurTp;
  in.fiscal = FiscalYearChoice();
  in.oldSumIo = isOldVer_SumIo;
  in.thisIoAcno = ThisIoAcno;
  in.sumIoAcno = SumIoAcno;
  in.day1 = EdText(Test_Day1Ed);
  in.day2 = EdText(Test_Day2Ed);
  in.ano1 = EdText(Test_Ano1Ed);
  in.ano2 = EdText(Test_Ano2Ed);
  in.flow1 = EdText(Test_FlowNo1Ed);
  in.flow2 = EdText(Test_FlowNo2Ed);
  in.dep1 = EdText(Test_DepNo1Ed);
  in.dep2 = EdText(Test_DepNo2Ed);
  in.startYmd = StartYmd;
  TClosingHooks hooks;
  // Msg writes to this page's memo, Calc to the CalcMo that the closing also uses, and Box stops
  // the run with a dialog. Both memos are appended to, so text from earlier runs stays.
  hooks.Msg = [this](const std::string& s) { Test_MsgMo->appendPlainText(QString::fromStdString(s)); };
  hooks.Box = [](const std::string& s) { ui::Dialogs().Message(s); };
  hooks.Calc = [this](const std::string& s) { CalcMo->appendPlainText(QString::fromStdString(s)); };
  TTrialResult res;
  try {
    // If this throws, res keeps its initial values, the error is shown and the finish below still
    // runs.
    res = RunTrialBalance(BaseDm->dbm, BaseDm->dbm_pri, in, hooks);
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // The bounds the run settled on go back into the boxes before the finish, because the range set
  // there, the report options and the export title all read the boxes and not the result.
  if (res.datesTaken) {
    SetText(Test_Day1Ed, res.day1);
    SetText(Test_Day2Ed, res.day2);
    SetText(Test_Ano1Ed, res.ano1);
    SetText(Test_Ano2Ed, res.ano2);
  }
  // The labels are also the storage for the totals: TestRepOptions reads them back as text for the
  // report. A failed run leaves the previous figures standing.
  if (res.ok) {
    TestDmnyLb->setText(QString::fromStdString(FormatMoney(res.debit)));
    TestCmnyLb->setText(QString::fromStdString(FormatMoney(res.credit)));
  }

  // The finish, on every way out.
  try {
    TsTable& t = PriDm->Test_;
    t.Close();
    // The index has to be in place before SetRange, whose three values are matched in order
    // against company, type and account.
    t.SetIndexFieldNames("Cono;Tp;" + FldAcNo);
    t.SetFilter("");
    t.SetFiltered(false);
    t.Open();
    // An empty bound becomes the widest one. With boxes "11" and empty, the range runs from "11"
    // to "z", which takes in the accounts starting with digits and also the "Sum" row; with an
    // upper bound of "5" the "Sum" row falls outside.
    const std::string a1 = Trim(EdText(Test_Ano1Ed)).empty() ? "0" : Trim(EdText(Test_Ano1Ed));
    const std::string a2 = Trim(EdText(Test_Ano2Ed)).empty() ? "z" : Trim(EdText(Test_Ano2Ed));
    t.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(a1)}, {db::Value(CurCoNo), db::Value(CurTp), db::Value(a2)});
    t.First();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // This stands after both try blocks, so the sources, the rules and the memo height of 90 come
  // back even when the run or the reopening reported an error.
  for (db::DataSource* s : sources) s->SetEnabled(true);
  RulesOn = rulesWere;
  Test_MsgMo->setEnabled(true);
  Test_MsgMo->setFixedHeight(90);
  return res.ok;
}

void TTransForm::TestRepBnClick() {
  // A running job may be rewriting the rows, so printing waits until none is active.
  if (!PriDm || TJobGuard::Busy()) return;
  auto answer = ui::Dialogs().Input("", "是否列印各項金額皆為０者 ? (Y/N)  ", "N");
  if (!answer) return;
  // The answer is trimmed and upper-cased first, so " y " counts as yes; any other text means no.
  // Cancelling the box has already returned above.
  const TTestRepOptions o = TestRepOptions(QString::fromStdString(Trim(*answer)).toUpper().toStdString() == "Y");
  PriDm->Test_.OpenIfClosed();
  printing::UsingRepHost host(this);
  TTestRepForm form(PriDm->Test_);
  // The report is built on the same table the grid shows, so the grid is detached while the report
  // uses it and attached again even after an error.
  PriDm->TestDs.SetEnabled(false);
  try {
    form.PrintReport(o);
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  PriDm->TestDs.SetEnabled(true);
}

// The bounds come from the boxes as they stand now, so bounds edited after the last calculation
// appear on the report although the rows were computed with the earlier ones.
TTestRepOptions TTransForm::TestRepOptions(bool printZero) const {
  TTestRepOptions o;
  o.printZero = printZero;
  o.day1 = EdText(Test_Day1Ed);
  o.day2 = EdText(Test_Day2Ed);
  o.ano1 = EdText(Test_Ano1Ed);
  o.ano2 = EdText(Test_Ano2Ed);
  o.flow1 = EdText(Test_FlowNo1Ed);
  o.flow2 = EdText(Test_FlowNo2Ed);
  o.dep1 = EdText(Test_DepNo1Ed);
  o.dep2 = EdText(Test_DepNo2Ed);
  // Text that is no number gives 4: "6" yields 6, an empty box yields 4.
  o.level = StrToIntDef(EdText(TestAnoLengthEd), 4);
  // The match may lie anywhere in the company name. Test_ExcelBnClick makes the same test for its
  // percentage column, so the two must be changed together.
  o.pcnt = CoName.find("松原教會") != std::string::npos;
  o.debitTotal = TestDmnyLb->text().toStdString();
  o.creditTotal = TestCmnyLb->text().toStdString();
  return o;
}

void TTransForm::Test_ExcelBnClick() {
  if (!PriDm || TJobGuard::Busy()) return;
  TsTable& t = PriDm->Test_;
  t.OpenIfClosed();
  const bool pcnt = CoName.find("松原教會") != std::string::npos;
  TListExport job;
  job.itemText = ExcelRg ? ExcelRg->CurrentText() : "2000";
  job.baseName = QDir::currentPath().toStdString() + "/" + CoName + "_會計試算表_" + Trim(TodayYmd);
  job.csvDialog = false;
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + "產生 Excel : " + job.baseName + ".xls"));
  job.title = RepTitle + "   會計試算表   [" + EdText(Test_Day1Ed) + "~" + EdText(Test_Day2Ed) + "] [" + EdText(Test_Ano1Ed) + "~" +
              EdText(Test_Ano2Ed) + "]";
  job.headers = {"科目", "科目名稱", "正項方", "前期餘額", "借方金額", "貸方金額", "本期餘額"};
  if (pcnt) job.headers.push_back("百分比");
  job.widths = {{"A", 10}, {"B", 30}, {"C", 10}, {"D", 10}, {"E", 10}, {"F", 10}, {"G", 10}};
  job.onRow = [this](int n) { setWindowTitle(QString::number(n)); };
  PriDm->TestDs.SetEnabled(false);
  // Taking the base class DataSet lets one lambda format both the ranged table and the separately
  // opened total row. The values must keep the order of job.headers, with the percentage last when
  // it is present.
  auto row = [&](db::DataSet& d) {
    std::vector<TExportSheet::Value> v{{d.FieldByName(FldAcNo).AsString()},
                                       {d.FieldByName("科目名稱").AsString()},
                                       {d.FieldByName("正項方").AsString()}};
    for (const char* f : {"前期餘額", "借方金額", "貸方金額", "本期餘額"})
      v.push_back({FormatMoney(d.FieldByName(f).AsFloat(), RoundMnyd), false});
    if (pcnt) v.push_back({FormatMoney(d.FieldByName("Pcnt").AsFloat(), RoundMnyd), false});
    return v;
  };
  try {
    RunListExport(job, [&](TExportSheet& sheet) {
      // The "Sum" row is skipped here because it is added once after the loop; a range reaching
      // "z" contains it and would otherwise write it twice.
      for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(FldAcNo).AsString() != "Sum") sheet.Row(row(t));
      // The total row lies outside a range that ends below "S".
      db::Table sum(BaseDm->dbm_pri, "Test.DB");
      // This second table has no range, so the key search finds the total whatever accounts t is
      // limited to. Without such a row the sheet simply ends with the last account.
      sum.SetIndexFieldNames("Cono;Tp;" + FldAcNo);
      sum.Open();
      if (sum.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value("Sum")})) sheet.Row(row(sum));
    });
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // The loop leaves the cursor past the last row, so it is moved back before the grid is attached
  // again.
  t.First();
  PriDm->TestDs.SetEnabled(true);
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + CoName));
}

void TTransForm::Test_CashRepBnClick() {
  if (!PriDm || TJobGuard::Busy()) return;
  TsTable& t = PriDm->Test_;
  t.OpenIfClosed();
  std::string cash;
  {
    // The cash account comes from the current company's record. The inner block ends the query
    // before the table walk starts.
    db::Query q(BaseDm->dbm, "SELECT CashAcno FROM Co WHERE CoNo = :c");
    q.ParamByName("c").SetAsString(CurCoNo);
    q.Open();
    if (!q.Eof()) cash = Trim(q.Fields(0).AsString());
  }
  PriDm->TestDs.SetEnabled(false);
  bool found = false;
  double v[4] = {0, 0, 0, 0};
  // Only rows inside the range now set on Test_ are seen. With cash account 1111 and a calculation
  // limited to accounts 4 to 5, the walk finds nothing and the message below appears.
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName(FldAcNo).AsString() == cash) {
      // A separate flag is needed because all four amounts may properly be zero. The loop fills v
      // as opening balance, debit, credit and closing balance, the order in which PrintStatement
      // receives them.
      found = true;
      int i = 0;
      for (const char* f : {"前期餘額", "借方金額", "貸方金額", "本期餘額"}) v[i++] = t.FieldByName(f).AsFloat();
      break;
    }
  PriDm->TestDs.SetEnabled(true);
  if (!found) {
    ui::Dialogs().Message("試算表內沒有 現金科目：" + cash);
    return;
  }
  printing::UsingRepHost host(this);
  // Only a form created here is deleted and its global pointer reset; one that already existed
  // belongs to someone else and is left alone.
  const bool made = CashRepForm == nullptr;
  if (made) CashRepForm = new TCashRepForm;
  try {
    CashRepForm->PrintStatement(EdText(Test_Day1Ed), EdText(Test_Day2Ed), v[0], v[1], v[2], v[3]);
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  if (made) {
    delete CashRepForm;
    CashRepForm = nullptr;
  }
}
