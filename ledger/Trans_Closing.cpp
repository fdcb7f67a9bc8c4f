// The closing panel of 基本月報表 with the statements' period controls, and 清空餘額表 on
// 設定. The closing itself is ledger/Closing; here it runs under the window's job guard with
// the window's memos, boxes and caption.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "data/RptTpRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/JobGuard.h"
#include "foundation/PageTabs.h"
#include "ledger/Closing.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace {

// The period choices of 基本月報表 as the template rules see them.
class TRptPeriodPage : public QObject, public TRptPeriodControls {
 public:
  // Construction registers this object in the global RptPeriodControls, through which code outside
  // the window reaches these check boxes; a newer instance replaces the older registration.
  explicit TRptPeriodPage(TTransForm* w) : QObject(w), w_(w) { RptPeriodControls = this; }
  // The pointer is cleared only while it still names this object, so destroying an older page does
  // not unregister a newer one.
  ~TRptPeriodPage() override {
    if (RptPeriodControls == this) RptPeriodControls = nullptr;
  }
  // Both tab levels must match: the outer one on SumTs and, inside it, the inner one on RptAjuTs.
  bool BasicPageShown() const override {
    return w_->Pgc->currentWidget() == w_->Page("SumTs") && w_->SumPgc->currentWidget() == w_->Page("RptAjuTs");
  }
  TRptPeriodChoices Choices() const override {
    TRptPeriodChoices c;
    // The index carries the meaning: 0 is 年月, 1 is 年月日, 2 is 起訖日期. SetChoices uses the same order,
    // and a change in one without the other would swap the choices.
    const QCheckBox* boxes[3] = {w_->aRep_YmChk, w_->aRep_YmdChk, w_->aRep_DateChk};
    for (int i = 0; i < 3; ++i) {
      c.Enabled[i] = boxes[i]->isEnabled();
      c.Checked[i] = boxes[i]->isChecked();
    }
    return c;
  }
  void SetChoices(const TRptPeriodChoices& c) override {
    QCheckBox* boxes[3] = {w_->aRep_YmChk, w_->aRep_YmdChk, w_->aRep_DateChk};
    // The edits follow the Enabled flag of their box, not its tick. The date range has two edits,
    // so Enabled[2] = false greys out both.
    std::vector<QWidget*> edits[3] = {{w_->aRep_YmEd}, {w_->aRep_YmdEd}, {w_->aRep_Day1Ed, w_->aRep_Day2Ed}};
    for (int i = 0; i < 3; ++i) {
      boxes[i]->setChecked(c.Checked[i]);
      boxes[i]->setEnabled(c.Enabled[i]);
      for (QWidget* e : edits[i]) e->setEnabled(c.Enabled[i]);
    }
  }

 private:
  TTransForm* w_;
};

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  return c;
}

}  // namespace

void TTransForm::BuildClosingPages() {
  BuildClosingPanel();
  BuildCalcPage();
  BuildRmnyPage();
  BuildBudgPage();
}

// The caller gets a pointer into BaseDm and does not own it; it is null while that module does not
// exist.
db::Database* TTransForm::LedgerData() const { return BaseDm ? &BaseDm->dbm : nullptr; }

void TTransForm::BuildClosingPanel() {
  QWidget* page = Page("RptAjuTs");
  // An existing box is reused only when its layout is a QHBoxLayout, since the code below inserts
  // by position into a row. Otherwise a new box is placed at the top of the page.
  auto* box = findChild<QGroupBox*>("AcCalcBox");
  auto* row = box ? qobject_cast<QHBoxLayout*>(box->layout()) : nullptr;
  if (!box || !row) {
    box = new QGroupBox(QString::fromUtf8("結帳"), page);
    box->setObjectName("AcCalcBox");
    row = new QHBoxLayout(box);
    PageLayout(page)->insertWidget(0, box);
  }
  // The check box may already stand in a reused group box; looking it up by object name first
  // avoids a second one.
  AcCalc_DayChk = findChild<QCheckBox*>("AcCalc_DayChk");
  if (!AcCalc_DayChk) {
    AcCalc_DayChk = CheckBox(box, "AcCalc_DayChk", "結至某特定日期止");
    row->addWidget(AcCalc_DayChk);
  }
  // Positions 0 and 1 put the start month in front of the check box that is already in the row,
  // while everything after it is appended.
  row->insertWidget(0, Label(box, "起始年月"));
  AnoRcalcYmEd = Edit(box, "AnoRcalcYmEd", 70);
  AnoRcalcYmEd->setToolTip(QString::fromUtf8("若空白則從頭開始"));
  row->insertWidget(1, AnoRcalcYmEd);
  AcCalc_ToDayEd = Edit(box, "AcCalc_ToDayEd", 90);
  row->addWidget(AcCalc_ToDayEd);
  row->addWidget(Label(box, "日張"));
  AcCalc_ToDayNoEd = Edit(box, "AcCalc_ToDayNoEd", 40);
  row->addWidget(AcCalc_ToDayNoEd);
  AcCalc_YmStopChk = CheckBox(box, "AcCalc_YmStopChk", "帳表至該年月止");
  row->addWidget(AcCalc_YmStopChk);
  AnoRcalcBn = PageButton(box, "AnoRcalcBn", "結 帳");
  row->addWidget(AnoRcalcBn);
  row->addStretch(1);

  auto* period = new QGroupBox(QString::fromUtf8("期間"), page);
  period->setObjectName("aRep_PeriodBox");
  auto* pr = new QHBoxLayout(period);
  aRep_YmChk = CheckBox(period, "aRep_YmChk", "年月");
  aRep_YmEd = Edit(period, "aRep_YmEd", 70);
  aRep_YmdChk = CheckBox(period, "aRep_YmdChk", "年月日");
  aRep_YmdEd = Edit(period, "aRep_YmdEd", 90);
  aRep_DateChk = CheckBox(period, "aRep_DateChk", "起訖日期");
  aRep_Day1Ed = Edit(period, "aRep_Day1Ed", 90);
  aRep_Day2Ed = Edit(period, "aRep_Day2Ed", 90);
  for (QWidget* w : std::initializer_list<QWidget*>{aRep_YmChk, aRep_YmEd, aRep_YmdChk, aRep_YmdEd, aRep_DateChk,
                                                    aRep_Day1Ed, aRep_Day2Ed})
    pr->addWidget(w);
  pr->addStretch(1);
  aRep_YmChk->setChecked(true);
  for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(period)})
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The period box goes directly under the closing box wherever that stands. If the closing box is
  // not in this layout, indexOf gives -1 and the period box lands at position 0.
  PageLayout(page)->insertWidget(PageLayout(page)->indexOf(box) + 1, period);
  // The boxes stand at the top; the statement grid that comes below takes the rest.
  PageLayout(page)->addStretch(1);
  // The window becomes the QObject parent and deletes this object with itself, so no pointer to it
  // is kept.
  new TRptPeriodPage(this);

  // 清空餘額表 goes beside the settings page's other repair buttons.
  QWidget* repair = findChild<QWidget*>("AcRepairBox");
  // Without the repair box the button belongs to the BatchTs page; it joins a layout only when the
  // repair box exists and has one.
  EmptyRmnyBn = PageButton(repair ? repair : Page("BatchTs"), "EmptyRmnyBn", "清空餘額表 ");
  if (repair && repair->layout()) repair->layout()->addWidget(EmptyRmnyBn);

  connect(AnoRcalcBn, &QPushButton::clicked, this, [this] { AnoRcalcBnClick(); });
  connect(EmptyRmnyBn, &QPushButton::clicked, this, [this] { EmptyRmnyBnClick(); });
  connect(AnoRcalcYmEd, &QLineEdit::returnPressed, this, [this] { AnoRcalcYmEdKeyDown(); });
  for (QLineEdit* e : {static_cast<QLineEdit*>(aRep_Day1Ed), static_cast<QLineEdit*>(aRep_Day2Ed)})
    connect(e, &QLineEdit::returnPressed, this, [this, e] { Test_DayEdKeyDown(e); });
}

void TTransForm::AnoRcalcYmEdKeyDown() {
  std::string ym = AnoRcalcYmEd->text().toStdString();
  int y = 0, m = 0;
  // The month is written back only when accepted, in whatever form the check leaves it. y and m
  // are required by the call but not used here.
  if (CheckYearMonthEx(ym, true, y, m)) AnoRcalcYmEd->setText(QString::fromStdString(ym));
}

void TTransForm::AnoRcalcBnClick() {
  if (TJobGuard::Busy() || !AcDm || !BaseDm) return;
  // The memo is cleared once per click and RunClosingJob only appends, so a merged run keeps the
  // messages of all its companies.
  MsgMo->clear();
  if (!(CurCoNo == "0" && CurTp == "A")) {
    RunClosingJob(false);
    return;
  }
  if (!ui::Dialogs().Confirm("帳別[A] 合併結帳,請確認")) return;
  // The list is read completely and the query ended before the loop, because every round switches
  // company and reopens the tables. Company 0 is left out as the merged one: with rows 0, 1 and 2,
  // the loop closes 1/A and 2/A, then 0/A receives the sum.
  std::vector<std::string> companies;
  {
    db::Query q(BaseDm->dbm, "SELECT CoNo FROM Co ORDER BY CoNo");
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
      if (q.Fields(0).AsString() != "0") companies.push_back(q.Fields(0).AsString());
  }
  for (const std::string& co : companies) {
    // The switch goes through the two boxes because AcCoBnClick loads the company from them;
    // setting CurCoNo and CurTp alone would be overwritten. It must also happen between jobs,
    // since AcCoBnClick does nothing while one is running.
    AcConoEd->setText(QString::fromStdString(co));
    AcTpEd->setText("A");
    AcCoBnClick();
    setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + CoName));
    RunClosingJob(true);
  }
  // The window returns to 0/A before the merge, so the final Refresh shows the summed balances of
  // that pair.
  AcConoEd->setText("0");
  AcTpEd->setText("A");
  AcCoBnClick();
  TClosingHooks hooks;
  hooks.Box = [](const std::string& t) { ui::Dialogs().Message(t); };
  SumMergedRmny(BaseDm->dbm, hooks);
  AcDm->Rmny_.Refresh();
}

bool TTransForm::RunClosingJob(bool merged) {
  std::string finalCaption;
  // The result and the caption are declared outside the guarded block because both are used after
  // the guard has ended.
  TClosingResult res;
  {
    TJobGuard guard(this, "結帳");
    if (!guard.Started()) return false;
    RulesOn = false;
    // No grid repaints while the rows change; every table re-reads afterwards.
    std::vector<db::DataSource*> sources{&AcDm->AnoDs, &AcDm->Ano1Ds, &AcDm->RmnyDs, &AcDm->Rmny1Ds, &AcDm->DailyDs,
                                         &AcDm->AcChkrDs, &AcDm->DetailDs};
    for (db::DataSource* s : sources) s->SetEnabled(false);
    // The list is captured by copy: sources is declared after guard and is therefore destroyed
    // before it, so a reference would be dangling when the guard runs this. The tables are re-read
    // first and the grids attached afterwards.
    guard.OnExit([sources] {
      for (TsTable* t : std::initializer_list<TsTable*>{&AcDm->Ano_, &AcDm->AnoF_, &AcDm->Rmny_, &AcDm->Rmny1_, &AcDm->Daily_,
                                                       &AcDm->AcChkr_})
        if (t->Active()) {
          // A table that fails to refresh is passed over, so the remaining ones are still re-read
          // and the sources are still enabled.
          try {
            t->Refresh();
          } catch (...) {
          }
        }
      for (db::DataSource* s : sources) s->SetEnabled(true);
    });
    TClosingInput in;
    in.coNo = CurCoNo;
    in.tp = CurTp;
    in.coName = CoName;
    in.zhuHu = CoNamePrefix == "竹湖";
    in.fiscal = FiscalYearChoice();
    in.oldSumIo = isOldVer_SumIo;
    in.thisIoAcno = ThisIoAcno;
    in.sumIoAcno = SumIoAcno;
    in.startYm = AnoRcalcYmEd->text().toStdString();
    in.stopChk = AcCalc_DayChk && AcCalc_DayChk->isChecked();
    in.stopDate = AcCalc_ToDayEd->text().toStdString();
    in.stopDayNo = AcCalc_ToDayNoEd->text().toStdString();
    // A merged run was confirmed once for all companies, so the single closings do not ask again.
    in.confirm = !merged;
    TClosingHooks hooks;
    hooks.Msg = [this](const std::string& s) { MsgMo->appendPlainText(QString::fromStdString(s)); };
    hooks.Calc = [this](const std::string& s) { CalcMo->appendPlainText(QString::fromStdString(s)); };
    hooks.Box = [](const std::string& s) { ui::Dialogs().Message(s); };
    hooks.Confirm = [](const std::string& s) { return ui::Dialogs().Confirm(s); };
    // The last caption is remembered as well as shown, so that it can be set once more after the
    // job.
    hooks.Caption = [&guard, &finalCaption](const std::string& s) {
      finalCaption = s;
      guard.Progress(s);
    };
    // Handling events at each month's end keeps the window painting during a long closing. Clicks
    // can arrive here too; the button handlers turn them away with their Busy check.
    hooks.MonthEnd = [] { QCoreApplication::processEvents(); };
    try {
      res = RunClosing(BaseDm->dbm, in, hooks);
    } catch (const std::exception& e) {
      ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    }
    // An empty start month means closing from the beginning, so the box is brought into line with
    // a run that restarted.
    if (res.restarted) AnoRcalcYmEd->clear();
  }
  // Set only after the guard is gone, so nothing the guard does on its exit can replace the
  // closing's last caption.
  if (res.ran && !finalCaption.empty()) setWindowTitle(QString::fromStdString(finalCaption));
  return res.ran;
}

void TTransForm::EmptyRmnyBnClick() {
  if (TJobGuard::Busy() || !BaseDm) return;
  // Two confirmations are asked because the emptied balances can only be rebuilt by closing again
  // from the opening amounts in the account table.
  if (!ui::Dialogs().Confirm("清空之後  必須從 科目表之(期初金額)開始, 重新結帳")) return;
  if (!ui::Dialogs().Confirm("最後確定")) return;
  try {
    // Only the current company and type are passed. The tables that happen to be open are then
    // re-read; closed ones need nothing.
    EmptyRmny(BaseDm->dbm, CurCoNo, CurTp);
    if (AcDm) {
      if (AcDm->Rmny_.Active()) AcDm->Rmny_.Refresh();
      if (AcDm->DepRmny_.Active()) AcDm->DepRmny_.Refresh();
    }
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}
