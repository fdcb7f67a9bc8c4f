// The offsets of the current entry on the voucher page: the strip's buttons (選擇沖帳對象,
// 沖帳記錄, 發 票, 未沖報表, 獨立沖帳記錄窗) and the bottom panel PaidRecPL with the offset
// records (PaidRec_, ranged on the current entry by the ledger module's entry data-change
// rule while the panel is open) and the entry's invoices. The records, their rule and the
// windows are the offset units' (EraseForm, PaidForm); this page only opens and ranges them.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/EraseForm.h"
#include "data/PaidForm.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PageTabs.h"
#include "foundation/sTable_Edits.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"

using namespace transui;

namespace {

constexpr int kPanelHeight = 162;  // the panel's height when open
// Any limit above 0 and up to kPanelHeight tells the two states apart: 162 counts as open, a
// collapsed panel does not.
constexpr int kPanelOpen = 100;    // from this height on the panel counts as open

// Colour numbers (0x00BBGGRR) of the record grid's key and amount columns.
constexpr int kOpenKeyColor = 0x80FF80;   // light green: the open item's key
constexpr int kAppliedColor = 0xFF80FF;   // pink: what was applied and what is left
constexpr int kPaidKeyColor = 0x80FFFF;   // light yellow: the settling entry's key

// Tests Active first, so the row tests are not asked of a closed table.
bool HasRow(db::DataSet& t) { return t.Active() && !t.IsEmpty() && !t.Eof(); }
std::string Str(const db::DataSet& t, const std::string& f) { return t.FieldByName(f).AsString(); }

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  return c;
}

}  // namespace

// Expects PaidRecPL to exist already and fills it; the strip's buttons go into the caller's
// layout. Handlers are connected at the end, when the widgets they use have been made.
void TTransForm::BuildOffsetPanel(QBoxLayout* tools) {
  QWidget* page = Page("AcChkrTs");
  EraseBn = Button(page, "EraseBn", "選擇沖帳對象");
  PaidBn = Button(page, "PaidBn", "沖帳記錄");
  InvBn = Button(page, "InvBn", "發 票");
  EraseRepBn = Button(page, "EraseRepBn", "未沖報表");
  EraseRep_AllAcNoChk = Check(page, "EraseRep_AllAcNoChk", "所有科目");
  PaidFormBn = Button(page, "PaidFormBn", "獨立沖帳記錄窗");
  for (QWidget* w : std::initializer_list<QWidget*>{EraseBn, PaidBn, InvBn, EraseRepBn, EraseRep_AllAcNoChk, PaidFormBn})
    tools->addWidget(w);

  auto* pl = new QVBoxLayout(PaidRecPL);
  pl->setContentsMargins(0, 0, 0, 0);
  AcChkrPgc = new QTabWidget(PaidRecPL);
  AcChkrPgc->setObjectName("AcChkrPgc");
  // The tabs must be added before Page looks them up by name below.
  AddTabPages(AcChkrPgc, {{"AcChkrPgc_PaidTs", "沖帳記錄"}, {"AcChkrPgc_InvTs", "發票"}});
  pl->addWidget(AcChkrPgc);

  QWidget* paidTs = Page("AcChkrPgc_PaidTs");
  auto* paid = PageLayout(paidTs);
  paid->setContentsMargins(2, 2, 2, 2);
  paid->setSpacing(2);
  auto* bar = new QHBoxLayout;
  PaidRepBn = Button(paidTs, "PaidRepBn", "印  表");
  PaidRec_EditChk = Check(paidTs, "PaidRec_EditChk", "可修改");
  PaidRecDn = new TsDbNavigator(paidTs);
  PaidRecDn->setObjectName("PaidRecDn");
  ShowOffsetNavButtons(*PaidRecDn);
  for (QWidget* w : std::initializer_list<QWidget*>{PaidRepBn, PaidRec_EditChk, PaidRecDn}) bar->addWidget(w);
  bar->addStretch(1);
  paid->addLayout(bar);
  PaidRecDg = Grid(paidTs, "PaidRecDg");
  // Matches the unticked 可修改 box: the grid starts locked and PaidRec_EditChkClick opens it.
  PaidRecDg->ReadOnly = true;
  paid->addWidget(PaidRecDg, 1);
  PaidRecDg->SetColumns(Columns({{"AcDate", "立方傳票日期"},
                                 {"AcDayno", "立方傳票日張"},
                                 {"AcItemno", "立方傳票項號"},
                                 {"AcMny", "立方傳票金額"},
                                 {"AcNote", "立方傳票摘要"},
                                 {"PaidedMny", "沖帳金額"},
                                 {"AcLeftMny", "立方沖餘金額"},
                                 {"PaidDate", "沖方傳票日期"},
                                 {"PaidDayno", "沖方傳票日張"},
                                 {"PaidItemno", "沖方傳票項號"},
                                 {"PaidMny", "沖方傳票金額"},
                                 {"PaidNote", "沖方傳票摘要"},
                                 {"PaidLeftMny", "沖方剩餘金額"},
                                 {"AcFirmNo", "立方廠編"},
                                 {"PaidFirmNo", "沖方廠編"},
                                 {"AcFlowNo", "立方流量代號"},
                                 {"PaidFlowNo", "沖方流量代號"}}));
  // Colours go by field name, not by position, so reordering the list above keeps them right. A
  // renamed field would lose its colour without an error.
  for (TsDbColumn& c : PaidRecDg->Columns()) {
    const std::string& f = c.FieldName;
    if (f == "AcDate" || f == "AcDayno" || f == "AcItemno") c.Color = kOpenKeyColor;
    if (f == "PaidedMny" || f == "AcLeftMny") c.Color = kAppliedColor;
    if (f == "PaidDate" || f == "PaidDayno" || f == "PaidItemno") c.Color = kPaidKeyColor;
  }
  // The colours were written straight into the column objects, so the grid has to be told to take
  // them up.
  PaidRecDg->ColumnsChanged();

  QWidget* invTs = Page("AcChkrPgc_InvTs");
  auto* inv = new QHBoxLayout;
  PageLayout(invTs)->addLayout(inv);
  AcInvDn = new TsDbNavigator(invTs);
  AcInvDn->setObjectName("AcInvDn");
  AcInv_EditChk = Check(invTs, "AcInv_EditChk", "可修改");
  inv->addWidget(AcInvDn);
  inv->addWidget(AcInv_EditChk);
  inv->addStretch(1);
  PageLayout(invTs)->addStretch(1);

  // Without the data module the panel is still built, only unbound; the click handlers test AcDm
  // again before they use it.
  if (AcDm) {
    PaidRecDg->SetDataSource(&AcDm->PaidRecDs);
    PaidRecDn->SetDataSource(&AcDm->PaidRecDs);
    AcInvDn->SetDataSource(&AcDm->AcInvDs);
  }
  // BuildPaidRep dereferences this object without a test, so it has to be made before a print can
  // be asked for.
  paidRep_ = std::make_unique<TPaidRecList>();

  connect(EraseBn, &QPushButton::clicked, this, [this] { EraseBnClick(); });
  connect(PaidBn, &QPushButton::clicked, this, [this] { PaidBnClick(); });
  connect(InvBn, &QPushButton::clicked, this, [this] { InvBnClick(); });
  connect(PaidRec_EditChk, &QCheckBox::toggled, this, [this] { PaidRec_EditChkClick(); });
  connect(PaidRepBn, &QPushButton::clicked, this, [this] { PaidRepBnClick(); });
  connect(EraseRepBn, &QPushButton::clicked, this, [this] { EraseRepBnClick(); });
  connect(PaidFormBn, &QPushButton::clicked, this, [this] { PaidFormBnClick(); });
}

// Opens the choice only for an entry marked TxtOffset with something left to offset. An entry with
// 500 left passes its account and 500 on; one with 0 left does nothing.
void TTransForm::EraseBnClick() {
  if (!AcDm || !EraseForm) return;
  TsTable& c = AcDm->AcChkr_;
  if (!HasRow(c)) return;
  const double left = c.FieldByName(FldMnyLeft).AsFloat();
  if (Str(c, FldCe) != TxtOffset || left <= 0) return;
  EraseForm->OpenErase(Str(c, FldAcNo), left);
}

// Selects the tab, then flips the panel. The height alone decides the direction, so with the panel
// open either button closes it, whichever tab was showing.
void TTransForm::TogglePaidRecPanel(QWidget* tab) {
  AcChkrPgc->setCurrentWidget(tab);
  if (PaidRecPanelHeight() >= kPanelOpen) {
    PaidRecPL->setVisible(false);
  } else {
    // The fixed height binds the layout, while the resize sets the present size at once instead of
    // waiting for the next layout pass.
    PaidRecPL->setFixedHeight(kPanelHeight);
    PaidRecPL->resize(PaidRecPL->width(), kPanelHeight);
    PaidRecPL->setVisible(true);
  }
  // Showing or hiding the panel moves no record, so the entry rule is run by hand. It must come
  // after the visibility change, since the rule depends on the panel being open.
  if (AcDm) AcDm->AcChkrDsDataChange(AcDm->AcChkrDs, nullptr);
}

void TTransForm::PaidBnClick() { TogglePaidRecPanel(Page("AcChkrPgc_PaidTs")); }

void TTransForm::InvBnClick() { TogglePaidRecPanel(Page("AcChkrPgc_InvTs")); }

void TTransForm::PaidRec_EditChkClick() { PaidRecDg->ReadOnly = !PaidRec_EditChk->isChecked(); }

// Does not test AcDm; a caller must do so first, as PaidRepBnClick does.
report::Report& TTransForm::BuildPaidRep() { return paidRep_->Build(AcDm->PaidRec_, AcDm->Data()); }

void TTransForm::PaidRepBnClick() {
  if (!AcDm) return;
  BuildPaidRep().PrintOrPreview(HostNoPreview(), this);
}

// Works without a current entry too: the account is then empty. The 所有科目 box is passed along with
// it. RepNoPreview is set before the call so that the report finds the present choice.
void TTransForm::EraseRepBnClick() {
  if (!AcDm || !EraseForm) return;
  TsTable& c = AcDm->AcChkr_;
  RepNoPreview = HostNoPreview();
  EraseForm->PrintUnsettled(HasRow(c) ? Str(c, FldAcNo) : "", EraseRep_AllAcNoChk->isChecked());
}

void TTransForm::PaidFormBnClick() {
  if (!AcDm || !PaidForm) return;
  TsTable& c = AcDm->AcChkr_;
  // Pending edits are posted first, because the range below is built from the entry's key; a
  // failed post or an empty table stops here.
  if (!PostPending(c) || !HasRow(c)) return;
  // The records where the entry is the open item, or (a settling entry) where it settles.
  TsTable& p = PaidForm->Paid_;
  p.Close();
  // The index decides which side of the offset pair the key is matched against: the settling side
  // for a TxtOffset entry, the open item's side otherwise.
  p.SetIndexFieldNames(Str(c, FldCe) == TxtOffset ? kPaidBySettling : kPaidIndex);
  p.Open();
  // The order of the values must follow the leading fields of both indexes: company, type, date,
  // day number, item number.
  const std::vector<db::Value> key{db::Value(CurCoNo), db::Value(CurTp), c.FieldByName(FldAcDate).GetValue(),
                                   c.FieldByName(FldAcDayNo).GetValue(), c.FieldByName(FldAcItemNo).GetValue()};
  // Equal lower and upper bounds keep exactly the records of this one entry.
  p.SetRange(key, key);
  RepNoPreview = HostNoPreview();
  PaidForm->ShowModal();
  // Widens the table back to the whole company and type pair once the window closes, so the
  // single-entry range does not linger in PaidForm.
  AcDm->RangeOnPair(p);
}
