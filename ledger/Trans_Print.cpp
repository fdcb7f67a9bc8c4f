// The voucher print of the voucher page: the three 列印 buttons print the vouchers their
// browse shows, in the layout the settings choose (A, A with 單價/數量, B or C), and a
// finished printer run of an A layout stamps the print date PrnYmd of every printed voucher
// that had none. The tab 傳票列印字型 holds the voucher print's two fonts.
//
// Invariants of AcRepBnClick:
//   1. only balanced vouchers print; with 不重複列印 only those without a print date;
//   2. a preview, a cancelled print and a failed printer run stamp nothing (AcRepPrinted is
//      set only by the after-print of a printer run that painted every page);
//   3. RulesOn, Ac_'s filter, AcChkr_'s index and master link and both data sources are
//      back as they were on every way out, an error included, and the browse runs again.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

#include "foundation/BaseDmUnit.h"
#include "foundation/RepSettings.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/AcRepA.h"
#include "printing/AcRepB.h"
#include "printing/AcRepC.h"

using namespace transui;

namespace {

bool Balanced(db::DataSet& ac) {
  return std::fabs(ac.FieldByName(FldDebitMny).AsFloat() - ac.FieldByName(FldCreditMny).AsFloat()) < 1e-9;
}

// A form the print command made for one print, released when the print is over.
template <class Form>
class OnDemand {
 public:
  explicit OnDemand(Form*& var) : var_(var), made_(!var) {
    if (made_) var_ = new Form;
  }
  ~OnDemand() {
    if (!made_) return;
    delete var_;
    var_ = nullptr;
  }
  OnDemand(const OnDemand&) = delete;
  OnDemand& operator=(const OnDemand&) = delete;

 private:
  Form*& var_;
  bool made_;
};

}  // namespace

void TTransForm::BuildPrintPage() {
  QWidget* page = Page("ChkPgc_PrnFontTs");
  auto* grid = new QGridLayout;
  PageLayout(page)->addLayout(grid);
  auto row = [&](int r, const char* name, const char* caption, const char* labelName) {
    auto* b = new QPushButton(QString::fromUtf8(caption), page);
    b->setObjectName(name);
    auto* l = new QLabel(page);
    l->setObjectName(labelName);
    l->setMinimumWidth(260);
    grid->addWidget(b, r, 0);
    grid->addWidget(l, r, 1);
    return b;
  };
  Font_AcRep_TitleBn = row(0, "Font_AcRep_TitleBn", "傳票抬頭列印字型", "Font_AcRep_TitleLb");
  Font_AcRepBn = row(1, "Font_AcRepBn", "傳票列印字型", "Font_AcRepLb");
  grid->setColumnStretch(2, 1);
  PageLayout(page)->addStretch(1);
  connect(Font_AcRep_TitleBn, &QPushButton::clicked, this, [this] { Font_AcRep_TitleBnClick(); });
  connect(Font_AcRepBn, &QPushButton::clicked, this, [this] { Font_AcRepBnClick(); });
  connect(ChkrPgc, &QTabWidget::currentChanged, this, [this, page](int) {
    if (ChkrPgc->currentWidget() == page) ShowPrintFonts();
  });
  connect(AcRepBn, &QPushButton::clicked, this, [this] { AcRepBnClick(AcRepBn); });
  connect(AcRepBn2, &QPushButton::clicked, this, [this] { AcRepBnClick(AcRepBn2); });
  connect(AcRepBn3, &QPushButton::clicked, this, [this] { AcRepBnClick(AcRepBn3); });
}

void TTransForm::ShowPrintFonts() {
  if (auto* l = findChild<QLabel*>("Font_AcRep_TitleLb")) l->setText(QString::fromStdString(FontToString(AcRepTitleFont)));
  if (auto* l = findChild<QLabel*>("Font_AcRepLb")) l->setText(QString::fromStdString(FontToString(AcRepFont)));
}

void TTransForm::Font_AcRep_TitleBnClick() {
  if (!sTable_FontBox) return;
  if (auto chosen = sTable_FontBox(AcRepTitleFont)) AcRepTitleFont = *chosen;
  ShowPrintFonts();
}

void TTransForm::Font_AcRepBnClick() {
  if (!sTable_FontBox) return;
  if (auto chosen = sTable_FontBox(AcRepFont)) AcRepFont = *chosen;
  ShowPrintFonts();
}

void TTransForm::Ac_BalancedFilter(db::DataSet& ds, bool& accept) { accept = Balanced(ds); }

void TTransForm::Ac_UnprintedFilter(db::DataSet& ds, bool& accept) {
  accept = Balanced(ds) && Trim(ds.FieldByName("PrnYmd").AsString()).empty();
}

void TTransForm::RunPrintBrowse(QObject* sender) {
  if (sender == AcRepBn2)
    Trans_QryMonEdKeyDown(Qt::Key_Return);
  else if (sender == AcRepBn3)
    Trans_QryDate2EdKeyDown(Qt::Key_Return);
  else
    TransDayEdKeyDown(Qt::Key_Return);
}

void TTransForm::AcRepBnClick(QObject* sender) {
  if (!AcDm) return;
  TsTable& ac = AcDm->Ac_;
  TsTable& chkr = AcDm->AcChkr_;
  // 1.
  RunPrintBrowse(sender);
  const bool savedRulesOn = RulesOn;
  // 2.
  if (ac.Active() && !ac.IsEmpty() && !Balanced(ac)) {
    ui::Dialogs().Message(" 尚未平衡 ");
    return;
  }
  const bool dup = Ctl<QCheckBox>("AcRep_DupChk") && Ctl<QCheckBox>("AcRep_DupChk")->isChecked();
  const auto oldFilter = ac.OnFilterRecord;
  const bool oldFiltered = ac.Filtered();
  const std::string oldIndex = chkr.IndexFieldNames();
  db::DataSource* oldMaster = chkr.MasterSource();
  const std::string oldMasterFields = chkr.MasterFields();
  std::string error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // 3.
    ac.OpenIfClosed();
    AcDm->AcDs.SetEnabled(true);
    if (dup)
      ac.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { Ac_UnprintedFilter(ds, accept); };
    else
      ac.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { Ac_BalancedFilter(ds, accept); };
    ac.SetFiltered(true);
    ac.Refresh();
    ac.First();
    // 4.
    AcDm->AcChkrDs.SetEnabled(false);
    const std::string voucherKey = "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo;
    if (chkr.IndexFieldNames() != voucherKey + ";" + FldAcItemNo) chkr.SetIndexFieldNames(voucherKey + ";" + FldAcItemNo);
    if (chkr.MasterSource() != &AcDm->AcDs) chkr.SetMasterSource(&AcDm->AcDs);
    if (chkr.MasterFields() != voucherKey) chkr.SetMasterFields(voucherKey);
    chkr.OpenIfClosed();
    printing::UsingRepHost host(this);
    // 5.
    if (RepTp_Trans == "B") {
      OnDemand<TAcRepBForm> form(AcRepBForm);
      AcRepBForm->AcRep.PrintOrPreview(HostNoPreview(), this);
    } else if (RepTp_Trans == "C") {
      OnDemand<TAcRepCForm> form(AcRepCForm);
      AcRepCForm->PrintVouchers();
    } else {
      const bool qty = Ctl<QCheckBox>("AcRep_Price_Chk")->isChecked() || Ctl<QCheckBox>("AcRep_Amt_Chk")->isChecked();
      if (qty) {
        if (!AcRepA_Pos_Form) AcRepA_Pos_Form = new TAcRepA_Pos_Form;
        AcRepA_Pos_Form->PrintVouchers();
      } else {
        if (!AcRepAForm) AcRepAForm = new TAcRepAForm;
        AcRepAForm->PrintVouchers();
      }
      StampPrinted(dup, savedRulesOn);
    }
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    error = e.what();
  }
  // 6.
  try {
    RulesOn = savedRulesOn;
    if (ac.State() == db::DataSetState::Edit) ac.Cancel();
    ac.SetFiltered(false);
    ac.OnFilterRecord = oldFilter;
    if (oldFiltered) ac.SetFiltered(true);
    if (ac.Active()) ac.First();
    AcDm->AcDs.SetEnabled(true);
    if (chkr.IndexFieldNames() != oldIndex) chkr.SetIndexFieldNames(oldIndex);
    if (chkr.MasterSource() != oldMaster) chkr.SetMasterSource(oldMaster);
    if (chkr.MasterFields() != oldMasterFields) chkr.SetMasterFields(oldMasterFields);
    if (chkr.Active()) chkr.First();
    AcDm->AcChkrDs.SetEnabled(true);
    if (sender == AcRepBn && Ctl<QCheckBox>("AcRep_PieceNoClearChk")->isChecked()) {
      AcPieceNo1Ed->clear();
      AcPieceNo2Ed->clear();
    }
    RunPrintBrowse(sender);
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
  }
  RulesOn = savedRulesOn;
  QApplication::restoreOverrideCursor();
  // 7.
  if (!error.empty()) ui::Dialogs().Message(error);
}

void TTransForm::StampPrinted(bool dup, bool savedRulesOn) {
  if (!AcRepPrinted) return;
  TsTable& ac = AcDm->Ac_;
  RulesOn = false;
  AcDm->AcDs.SetEnabled(false);
  struct Back {
    bool rules;
    ~Back() { RulesOn = rules; }
  } back{savedRulesOn};
  ac.First();
  // Each step either stamps a voucher or moves on, so the walk ends.
  while (ac.Active() && !ac.IsEmpty() && !ac.Eof()) {
    if (Trim(ac.FieldByName("PrnYmd").AsString()).empty()) {
      ac.Edit();
      ac.FieldByName("PrnYmd").SetAsString(TodayYmd);
      ac.Post();
      // Stamped, it left the unprinted set: the row now current is the next one.
      if (dup) continue;
    }
    ac.Next();
  }
}
