// The journal-voucher find-and-copy dialog.
#include "data/AcForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/AcDmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

// Looks up a voucher by company, account set, date and day number, and copies it, or one of its
// entries, into the ledger. Ac_ and AcChkr_ are the linked header and entry pair that the grids
// show and the copies read from; AcF_ and AcChkrF_ receive the new rows. A copy checks its
// preconditions and the lock date, then appends, posts and marks the sources inside InTransaction.
// After success it brings the ledger module's own tables, reached through dm_, up to date.
TAcForm* AcForm = nullptr;

using namespace copydlg;

namespace {

// Key order shared by the header tables and the master link. The entry tables add FldAcItemNo
// behind it, so the link fields stay the leading part of the entry index.
std::string HeaderIndex() { return "CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo; }

// A copied entry starts fresh: no receipt stamps, no cashier key, not ticked, wholly open, and
// its side amounts from 金額 and 借貸.
void FreshEntry(db::DataSet& e) {
  ClearFields(e, {"ReceiptPrnDate", "ReceiptNo", FldIoDate, FldIoDayNo, FldIoItemNo, FldTick});
  const double mny = e.FieldByName(FldMny).AsFloat();
  e.FieldByName(FldMnyLeft).SetAsFloat(mny);
  // Only TxtDebit or D counts as debit; other text, an empty one included, falls to the credit
  // side. An amount of 500 with D gives debit 500 and credit 0.
  const std::string side = Str(e, FldDrCr);
  const bool debit = side == TxtDebit || side == "D";
  e.FieldByName(FldDebitMny).SetAsFloat(debit ? mny : 0);
  e.FieldByName(FldCreditMny).SetAsFloat(debit ? 0 : mny);
}

// A copy of the current entry of src appended to dst, fresh, under the voucher header.
void AppendEntryCopy(const db::DataSet& src, db::DataSet& dst, const db::DataSet& header) {
  // The listed fields tie the copy to the header row passed in, not to its source's voucher. The
  // item number is not among them, and the row is left unposted so the caller can still change it
  // before Post.
  AppendCopy(src, dst, header,
             {&FldAcDate, &FldAcDayNo, &FldAcYm, &FldAcMonNo, &FldInputDate, &FldInputTime, &FldUser});
  FreshEntry(dst);
}

}  // namespace

TAcForm::TAcForm(TAcDm& dm, QWidget* parent) : TCopyDlgBase(parent), dm_(dm) {
  setObjectName("AcForm");
  setWindowTitle(QString::fromUtf8("傳票"));
  auto table = [&dm](TsTable& t, const char* name, const char* file) { SetUpTable(t, dm.Data(), name, file); };
  table(Ac_, "Ac_", "Ac.db");
  Ac_.SetIndexFieldNames(HeaderIndex());
  Ac_.isMaster = true;
  Ac_.Details[0] = &AcChkr_;
  AcDs.SetDataSet(&Ac_);
  table(AcChkr_, "AcChkr_", "AcChkr.db");
  AcChkr_.SetIndexFieldNames(HeaderIndex() + ";" + FldAcItemNo);
  // The entry list follows the current header row through AcDs. CopyAcBnClick relies on this when
  // it walks AcChkr_ from First to Eof as the entries of one voucher.
  AcChkr_.SetMasterSource(&AcDs);
  AcChkr_.SetMasterFields(HeaderIndex());
  AcChkrDs.SetDataSet(&AcChkr_);
  // The receiving tables get neither a master nor a data source, so appending to them does not
  // move the cursor off the source rows in Ac_ and AcChkr_.
  table(AcF_, "AcF_", "Ac.DB");
  AcF_.SetIndexFieldNames(HeaderIndex());
  table(AcChkrF_, "AcChkrF_", "AcChkr.DB");
  AcChkrF_.SetIndexFieldNames(HeaderIndex() + ";" + FldAcItemNo);
  Ac_.AfterOpen = [this](db::DataSet& ds) { Ac_AfterOpen(ds); };
  AcChkr_.AfterOpen = [this](db::DataSet& ds) { AcChkr_AfterOpen(ds); };

  ConoEd = NewEdit("ConoEd");
  TpEd = NewEdit("TpEd");
  AcDateEd = NewEdit("AcDateEd");
  AcDaynoEd = NewEdit("AcDaynoEd");
  NewAcDateEd = NewEdit("NewAcDateEd");
  FindBn = NewButton("FindBn", "尋 找");
  SameDayChk = NewCheck("SameDayChk", "設為同一天");
  ShowOneCoChk = NewCheck("ShowOneCoChk", "只顯示目前公司");
  ShowOneCoChk->setChecked(true);
  StayOnTopChk = NewCheck("StayOnTopChk", "留在上層");
  StayOnTopChk->hide();
  CopyAcBn = NewButton("CopyAcBn", "抄這張");
  CopyAcChkrBn = NewButton("CopyAcChkrBn", "抄這筆");

  AcDn = NewBrowseNavigator("AcDn", &AcDs);
  AcChkrDn = NewBrowseNavigator("AcChkrDn", &AcChkrDs);
  AcDg = new TsDbGrid(this);
  AcDg->setObjectName("AcDg");
  AcDg->SetDataSource(&AcDs);
  AcDg->AddColumn(FldAcDate);
  AcDg->AddColumn(FldAcDayNo);
  AcDg->AddColumn(FldDebitMny);
  AcDg->AddColumn(FldCreditMny);
  AcDg->AddColumn(FldNote, "", 160);
  AcDg->AddColumn(FldAcMonNo);
  AcDg->AddColumn(FldCoNo, "公司別");
  AcDg->AddColumn(FldTp, "帳別");
  AcChkrDg = new TsDbGrid(this);
  AcChkrDg->setObjectName("AcChkrDg");
  AcChkrDg->SetDataSource(&AcChkrDs);
  AcChkrDg->AddColumn(FldAcItemNo, "項號");
  for (const std::string* f : {&FldAcNo, &FldAcName, &FldNote, &FldMny, &FldDrCr, &FldIncDec}) AcChkrDg->AddColumn(*f);
  AcChkrDg->AddColumn(FldCe, "立沖");
  for (const std::string* f : {&FldMnyLeft, &FldRmny, &FldCoNo, &FldTp, &FldUser, &FldInputDate, &FldInputTime,
                               &FldInputKind, &FldAcMonNo, &FldAcDayNo})
    AcChkrDg->AddColumn(*f);
  AcChkrDg->AddColumn(FldRemark, "收據號碼");
  AcChkrDg->AddColumn(FldAcDate);

  auto* lay = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto label = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
  top->addWidget(label("公司編號"), 0, 0);
  top->addWidget(ConoEd, 0, 1);
  top->addWidget(label("帳別"), 0, 2);
  top->addWidget(TpEd, 0, 3);
  top->addWidget(label("傳票日期"), 0, 4);
  top->addWidget(AcDateEd, 0, 5);
  top->addWidget(label("日張"), 0, 6);
  top->addWidget(AcDaynoEd, 0, 7);
  top->addWidget(FindBn, 0, 8);
  top->addWidget(ShowOneCoChk, 0, 9);
  top->addWidget(label("新傳票日期"), 1, 0);
  top->addWidget(NewAcDateEd, 1, 1);
  top->addWidget(SameDayChk, 1, 2, 1, 2);
  top->addWidget(CopyAcBn, 1, 4);
  top->addWidget(CopyAcChkrBn, 1, 5);
  top->addWidget(StayOnTopChk, 1, 6);
  lay->addLayout(top);
  lay->addWidget(AcDn);
  lay->addWidget(AcDg, 1);
  lay->addWidget(AcChkrDn);
  lay->addWidget(AcChkrDg, 2);

  SetUp(Ac_, AcChkr_, AcDateEd);
  connect(StayOnTopChk, &QCheckBox::clicked, this, [this] { StayOnTopChkClick(); });
  connect(CopyAcBn, &QPushButton::clicked, this, [this] { CopyAcBnClick(); });
  connect(CopyAcChkrBn, &QPushButton::clicked, this, [this] { CopyAcChkrBnClick(); });
  if (BaseDm) RestoreGridLayouts(BaseDm->Inif, this, "AcForm");
}

// Qt deletes child widgets in the base destructor, which runs after the data source members of
// this class are gone. Hence the explicit deletes; a new data-bound control needs one too.
TAcForm::~TAcForm() {
  if (BaseDm) SaveGridLayouts(BaseDm->Inif, this, "AcForm");
  // The controls go before the data sources they show.
  delete AcDg;
  delete AcChkrDg;
  delete AcDn;
  delete AcChkrDn;
  if (AcForm == this) AcForm = nullptr;
}

void TAcForm::Ac_AfterOpen(db::DataSet& ds) { SetFormats(ds, FldAcDate, {&FldDebitMny, &FldCreditMny}); }

void TAcForm::AcChkr_AfterOpen(db::DataSet& ds) { SetFormats(ds, FldAcDate, {&FldMny, &FldMnyLeft}); }

// ---------------------------------------------------------------------------------------
// Showing and finding
// ---------------------------------------------------------------------------------------

void TAcForm::FormShow() { ShowPair(); }

void TAcForm::FormClose() {
  CloseTables();
  CopyAcBn->setEnabled(true);
  CopyAcChkrBn->setEnabled(true);
  SameDayChk->setEnabled(true);
  // setChecked does not emit clicked, so StayOnTopChkClick does not run here and the queued call
  // below has to apply the flag. With this as its context object, the call is dropped if the
  // dialog is destroyed first.
  StayOnTopChk->setChecked(true);
  // Applied once the dialog is hidden: a flag change on a shown window would show it again.
  QMetaObject::invokeMethod(this, [this] { setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopChk->isChecked()); },
                            Qt::QueuedConnection);
}

void TAcForm::StayOnTopChkClick() {
  const bool visible = isVisible();
  // Qt hides a window whose flags change, so a dialog that was visible is shown again, while a
  // hidden one stays hidden.
  setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopChk->isChecked());
  if (visible && !isVisible()) show();
}

void TAcForm::FindBnClick() {
  std::string date = Text(AcDateEd), ym;
  if (!CheckDate(date, ym, true)) return;
  AcDateEd->setText(QString::fromStdString(date));
  const std::string dayText = Trim(Text(AcDaynoEd));
  const double day = SafeStrToFloat(dayText, -1);
  // The day number must be whole and not negative: 12 passes, while 2.5 fails because the cast
  // gives 2. The -1 handed to SafeStrToFloat as fallback makes unreadable text fail the same test.
  if (dayText.empty() || day < 0 || day != static_cast<int>(day)) {
    Show("'" + Text(AcDaynoEd) + "' is not a valid integer value");
    return;
  }
  LastCoNo = Text(ConoEd);
  LastTp = Text(TpEd);
  LastDate = date;
  OpenTables();
  if (ShowOneCoChk->isChecked()) RangeHeaders(LastCoNo, LastTp);
  FindAcLine(LastCoNo, LastTp, date, static_cast<int>(day), 1);
}

bool TAcForm::FindAcLine(const std::string& coNo, const std::string& tp, const std::string& date, int dayNo,
                         int itemNo) {
  return FindLine(coNo, tp, {coNo, tp, date, dayNo}, {coNo, tp, date, dayNo}, FldAcItemNo, itemNo);
}

// ---------------------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------------------

void TAcForm::CopyAcBnClick() {
  if (!HasRow(Ac_)) return;
  std::string target;
  if (!CopyTargetDate(NewAcDateEd, [this] { return dm_.Window().TransDayEdText(); }, FldAcDate, target)) return;
  if (TAcDm::AcDateLocked(target)) {
    Show(TAcDm::LockMessage());
    return;
  }
  const bool copied = InTransaction(*Ac_.GetDatabase(), {&AcF_, &AcChkrF_, &AcChkr_, &Ac_}, Ac_, [&] {
    int dayNo = 1, monNo = 1;
    std::string yearMonth;
    dm_.NextAcNumbers(target, dayNo, yearMonth, monNo);
    AcF_.OpenIfClosed();
    AppendCopy(Ac_, AcF_);
    Set(AcF_, FldAcDate, target);
    AcF_.FieldByName(FldAcDayNo).SetAsInteger(dayNo);
    Set(AcF_, FldAcYm, yearMonth);
    AcF_.FieldByName(FldAcMonNo).SetAsInteger(monNo);
    StampInput(AcF_);
    ClearFields(AcF_, {"PrnYmd", FldTick});
    // The header is posted before the entries, because each of them takes its date, numbers and
    // input stamp from this row of AcF_.
    AcF_.Post();

    AcChkrF_.OpenIfClosed();
    for (AcChkr_.First(); !AcChkr_.Eof(); AcChkr_.Next()) {
      AppendEntryCopy(AcChkr_, AcChkrF_, AcF_);
      AcChkrF_.Post();
      MarkCopied(AcChkr_);
    }
    MarkCopied(Ac_);
  });
  if (!copied) return;
  ShowCopiedVoucher(dm_.Ac_, dm_.AcChkr_, FldAcDate, target);
  AcF_.Close();
  AcChkrF_.Close();
}

void TAcForm::CopyAcChkrBnClick() {
  TsTable& voucher = dm_.Ac_;
  // The ledger window must stand on a voucher that is already saved and numbered: a row in Insert
  // state, or one with a day number below 1, has no key the entry could be filed under.
  if (!HasRow(voucher) || voucher.State() == db::DataSetState::Insert || Int(voucher, FldAcDayNo) < 1) {
    Show("請先建立傳票 or 選取既有傳票");
    return;
  }
  if (!HasRow(AcChkr_)) return;
  const std::string date = Str(voucher, FldAcDate);
  const int dayNo = Int(voucher, FldAcDayNo);
  if (TAcDm::AcDateLocked(date)) {
    Show(TAcDm::LockMessage());
    return;
  }
  double debitNow = 0, creditNow = 0, taxNow = 0;
  bool moved = false;
  const bool copied = InTransaction(*AcChkr_.GetDatabase(), {&AcChkrF_, &AcChkr_}, AcChkr_, [&] {
    int itemNo = 1;
    dm_.NextAcItemNo(date, dayNo, itemNo);
    AcChkrF_.OpenIfClosed();
    // The ledger window's voucher serves as header here, so the entry takes its date and numbers;
    // the item number then comes from NextAcItemNo.
    AppendEntryCopy(AcChkr_, AcChkrF_, voucher);
    AcChkrF_.FieldByName(FldAcItemNo).SetAsInteger(itemNo);
    // Read once FreshEntry has set the sides anew: a credit entry of 300 adds 0 to the debit total
    // and 300 to the credit total.
    const double debit = AcChkrF_.FieldByName(FldDebitMny).AsFloat();
    const double credit = AcChkrF_.FieldByName(FldCreditMny).AsFloat();
    const double tax = AcChkrF_.FieldByName("Tax").AsFloat();
    AcChkrF_.Post();
    // The entry counts in its voucher's totals, as an entry posted there would.
    moved = dm_.MoveVoucherTotals({CurCoNo, CurTp, date, dayNo}, debit, credit, tax, &debitNow, &creditNow, &taxNow);
    MarkCopied(AcChkr_);
  });
  if (!copied) return;
  AcChkrF_.Close();
  Reopen(dm_.AcChkr_);
  // Moved totals are shown directly. Otherwise the voucher is reread, but only while browsing, so
  // that a header being edited is not refreshed under the user's pending changes.
  if (moved)
    dm_.ShowVoucherTotals(debitNow, creditNow, taxNow);
  else if (voucher.State() == db::DataSetState::Browse)
    voucher.Refresh();
}
