// The budget page 預算表: budget years and their rows, 查詢 of a period's rows, 計算 of the
// actual amounts from the trial balance, and 印表 of the budget statement.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <optional>

#include "data/AcDmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/JobGuard.h"
#include "foundation/PriDmUnit.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/BudgRepU.h"

using namespace transui;

// Builds the controls, binds the grids, then wires the buttons. The page layout's first item must
// be a horizontal row ending in a stretch, because new controls go in just ahead of it, with at
// moving on after each insert.
void TTransForm::BuildBudgPage() {
  QWidget* page = Page("BudgTs");
  QVBoxLayout* lay = PageLayout(page);
  auto* row = qobject_cast<QHBoxLayout*>(lay->itemAt(0)->layout());
  int at = row->count() - 1;  // before the row's stretch
  row->insertWidget(at++, Label(page, "起迄科目"));
  Budg_Ano1Ed = Edit(page, "Budg_Ano1Ed", 80);
  Budg_Ano1Ed->setText("3");
  Budg_Ano2Ed = Edit(page, "Budg_Ano2Ed", 80);
  Budg_Ano2Ed->setText("9999");
  row->insertWidget(at++, Budg_Ano1Ed);
  row->insertWidget(at++, Budg_Ano2Ed);
  Budg_QryBn = PageButton(page, "Budg_QryBn", "查詢");
  Budg_CalcBn = PageButton(page, "Budg_CalcBn", "計算");
  Budg_PrnBn = PageButton(page, "Budg_PrnBn", "印表");
  for (QPushButton* b : {Budg_QryBn, Budg_CalcBn, Budg_PrnBn}) row->insertWidget(at++, b);
  BudgRep_NonZeroChk = new QCheckBox(QString::fromUtf8("零值不印"), page);
  BudgRep_NonZeroChk->setObjectName("BudgRep_NonZeroChk");
  row->insertWidget(at++, BudgRep_NonZeroChk);
  row->insertWidget(at++, Label(page, "初步開發中...."));

  // A trailing spacer would share the height with the grids, so it goes before they are added.
  // takeAt hands ownership to the caller, hence the delete.
  if (QLayoutItem* last = lay->itemAt(lay->count() - 1); last && last->spacerItem()) delete lay->takeAt(lay->count() - 1);
  auto* grids = new QHBoxLayout;
  lay->addLayout(grids, 1);
  BudgYearDg = Grid(page, "BudgYearDg");
  BudgYearDg->setMaximumWidth(160);
  BudgDg = Grid(page, "BudgDg");
  grids->addWidget(BudgYearDg);
  grids->addWidget(BudgDg, 1);
  BudgYearDg->AddColumn("BudgYear", "預算年度", 80);
  for (const auto& [field, title, width] :
       {std::tuple{"AcNo", "科目", 80}, {"AcName", "科目名稱", 180}, {"No1", "款", 40}, {"No2", "項", 40}, {"No3", "目", 40},
        {"Rmny", "決算數", 100}, {"BudgMny", "年度預算數", 100}, {"Rem", "說明", 200}, {"Day1", "起日", 80},
        {"Day2", "迄日", 80}})
    BudgDg->AddColumn(field, title, width);
  // Without AcDm the page still builds with unbound grids, and the query and calculate handlers
  // return at once.
  if (AcDm) {
    BudgYearDg->SetDataSource(&AcDm->BudgYearDs);
    BudgDg->SetDataSource(&AcDm->BudgDs);
  }
  connect(Budg_QryBn, &QPushButton::clicked, this, [this] { Budg_QryBnClick(); });
  connect(Budg_CalcBn, &QPushButton::clicked, this, [this] { Budg_CalcBnClick(); });
  connect(Budg_PrnBn, &QPushButton::clicked, this, [this] { Budg_PrnBnClick(); });
}

// Returns the checked period through both arguments. The edits are rewritten only once both dates
// pass, and a bad first date ends the check before the second is looked at.
bool TTransForm::BudgDates(std::string& day1, std::string& day2) {
  day1 = Budg_Day1Ed->text().toStdString();
  day2 = Budg_Day2Ed->text().toStdString();
  if (!CheckDate(day1, true) || !CheckDate(day2, true)) return false;
  Budg_Day1Ed->setText(QString::fromStdString(day1));
  Budg_Day2Ed->setText(QString::fromStdString(day2));
  return true;
}

// Does nothing while a job runs, since it closes and re-ranges the same table that the calculation
// writes to.
void TTransForm::Budg_QryBnClick() {
  if (!AcDm || TJobGuard::Busy()) return;
  std::string d1, d2;
  if (!BudgDates(d1, d2)) return;
  try {
    TsTable& b = AcDm->Budg_;
    b.Close();
    // The year grid's master link is dropped so that the range below alone selects the rows.
    b.SetMasterSource(nullptr);
    b.SetIndexName("Budg_Day12");
    b.Open();
    // Both bounds are equal, so this is an exact match on company, Tp and both dates, not an
    // overlap: a January to June row is not listed for January to December.
    b.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(d1), db::Value(d2)},
               {db::Value(CurCoNo), db::Value(CurTp), db::Value(d1), db::Value(d2)});
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// A hit also moves the cursor to the row, which lets the calculation edit it in place.
bool TTransForm::Budg_Locate(const std::string& day1, const std::string& day2, const std::string& acNo) {
  return AcDm->Budg_.Locate("AcNo;Day1;Day2", {db::Value(acNo), db::Value(day1), db::Value(day2)});
}

void TTransForm::Budg_CalcBnClick() {
  if (!AcDm || !PriDm || TJobGuard::Busy()) return;
  std::string d1, d2;
  if (!BudgDates(d1, d2)) return;
  TJobGuard guard(this, "預算表");
  if (!guard.Started()) return;
  RulesOn = false;
  // The trial balance takes its period and accounts from its own page, so the budget page's values
  // are copied there first and stay there afterwards.
  Test_Day1Ed->setText(QString::fromStdString(d1));
  Test_Day2Ed->setText(QString::fromStdString(d2));
  Test_Ano1Ed->setText(Budg_Ano1Ed->text());
  Test_Ano2Ed->setText(Budg_Ano2Ed->text());
  // A failed trial balance ends the calculation before any budget row is touched.
  if (!RunTrialBalancePage()) return;
  RulesOn = false;
  TsTable& test = PriDm->Test_;
  TsTable& budg = AcDm->Budg_;
  // Both grids are detached so they do not follow the cursor through the loop; the exit handler
  // attaches them again on every way out.
  PriDm->TestDs.SetEnabled(false);
  AcDm->BudgDs.SetEnabled(false);
  guard.OnExit([] {
    PriDm->TestDs.SetEnabled(true);
    AcDm->BudgDs.SetEnabled(true);
  });
  // New rows take the year selected in the year table, or the first four characters of the start
  // date when that table is closed.
  const std::string year = AcDm->BudgYear_.Active() ? AcDm->BudgYear_.FieldByName("BudgYear").AsString() : d1.substr(0, 4);
  // Updates the row for this period and code, or appends it, and returns the Rmny stored after
  // posting. Without an amount the stored figure is kept, or is 0 on a new row. BudgMny is set
  // only on append, so recalculating keeps budgets already entered.
  auto put = [&](const std::string& code, const std::string& name, const std::optional<double>& amount) {
    if (!Budg_Locate(d1, d2, code)) {
      budg.Append();
      budg.FieldByName("Cono").SetAsString(CurCoNo);
      budg.FieldByName("Tp").SetAsString(CurTp);
      if (budg.FieldByName("BudgYear").AsString().empty()) budg.FieldByName("BudgYear").SetAsString(year);
      budg.FieldByName("Day1").SetAsString(d1);
      budg.FieldByName("Day2").SetAsString(d2);
      budg.FieldByName("AcNo").SetAsString(code);
      budg.FieldByName("BudgMny").SetAsFloat(0);
      budg.FieldByName("Rmny").SetAsFloat(0);
    } else {
      budg.Edit();
    }
    budg.FieldByName("AcName").SetAsString(name);
    if (amount) budg.FieldByName("Rmny").SetAsFloat(*amount);
    budg.Post();
    return budg.FieldByName("Rmny").AsFloat();
  };
  try {
    budg.OpenIfClosed();
    const std::string p = ThisIoAcno;
    double result = 0;
    for (test.First(); !test.Eof(); test.Next()) {
      const std::string code = test.FieldByName(FldAcNo).AsString();
      // Codes starting below '4' get no budget row; only the balance of the ThisIoAcno account is
      // picked up from them, for the x row.
      if (!code.empty() && code[0] < '4') {
        if (code == p) result = test.FieldByName("本期餘額").AsFloat();
        continue;
      }
      put(code, test.FieldByName("科目名稱").AsString(), test.FieldByName("本期餘額").AsFloat());
    }
    // The three closing rows prefix the account code with x, y and z. The y row is never given an
    // amount, so a figure stored there survives: with a result of 500 and a stored y of 1200, z
    // becomes 1700; on a first run y is 0 and z is 500.
    const double x = put("x" + p, "本期餘絀", result);
    const double y = put("y" + p, "上期結餘", std::nullopt);
    put("z" + p, "累計結餘 ", x + y);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    // Drops the half-filled row before the message shows. Rows already posted are not undone here.
    if (budg.State() == db::DataSetState::Edit || budg.State() == db::DataSetState::Insert) budg.Cancel();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::Budg_PrnBnClick() {
  if (!BaseDm || TJobGuard::Busy()) return;
  std::string d1, d2;
  if (!BudgDates(d1, d2)) return;
  printing::UsingRepHost host(this);
  // An existing report form is reused and left alone; only one created here is deleted below, and
  // the pointer is cleared so the next print creates a new one.
  const bool made = BudgRepForm == nullptr;
  if (made) BudgRepForm = new TBudgRepForm(BaseDm->dbm);
  try {
    BudgRepForm->PrintStatement(d1, d2, BudgRep_NonZeroChk->isChecked());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  if (made) {
    delete BudgRepForm;
    BudgRepForm = nullptr;
  }
}
