// The journal-voucher find-and-copy dialog.
#include "data/AcForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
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

TAcForm* AcForm = nullptr;

namespace {

void Show(const std::string& text) { ui::Dialogs().Message(text); }
std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
void Set(db::DataSet& ds, const std::string& field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

std::string HeaderIndex() { return "CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo; }

// Every field of src into the same field of dst (both of one structure).
void CopyRow(const db::DataSet& src, db::DataSet& dst) {
  const int n = std::min(src.FieldCount(), dst.FieldCount());
  for (int i = 0; i < n; ++i) {
    db::Field& to = dst.Fields(i);
    if (to.Calculated()) continue;
    if (const db::Field* from = src.FindField(to.FieldName())) to.SetValue(from->GetValue());
  }
}

void ClearIfAny(db::DataSet& ds, const std::string& field) {
  if (db::Field* f = ds.FindField(field)) f->Clear();
}

// A copied entry starts fresh: no receipt stamps, no cashier key, not ticked, wholly open, and
// its side amounts from 金額 and 借貸.
void FreshEntry(db::DataSet& e) {
  for (const std::string& f : {std::string("ReceiptPrnDate"), std::string("ReceiptNo"), FldIoDate, FldIoDayNo,
                               FldIoItemNo, FldTick})
    ClearIfAny(e, f);
  const double mny = e.FieldByName(FldMny).AsFloat();
  e.FieldByName(FldMnyLeft).SetAsFloat(mny);
  const std::string side = Str(e, FldDrCr);
  const bool debit = side == TxtDebit || side == "D";
  e.FieldByName(FldDebitMny).SetAsFloat(debit ? mny : 0);
  e.FieldByName(FldCreditMny).SetAsFloat(debit ? 0 : mny);
}

void CancelAll(std::initializer_list<db::DataSet*> sets) {
  for (db::DataSet* s : sets)
    if (s->Active()) s->Cancel();
}

// Re-opens a module table that was open, so that it shows the copy.
void Reopen(TsTable& t) {
  if (!t.Active()) return;
  t.Close();
  t.Open();
}

}  // namespace

TAcForm::TAcForm(TAcDm& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("AcForm");
  setWindowTitle(QString::fromUtf8("傳票"));
  auto table = [&dm](TsTable& t, const char* name, const char* file) {
    t.Name = name;
    t.SetDatabase(&dm.Data());
    t.SetTableName(file);
    t.SaveNow = true;
  };
  table(Ac_, "Ac_", "Ac.db");
  Ac_.SetIndexFieldNames(HeaderIndex());
  Ac_.isMaster = true;
  Ac_.Details[0] = &AcChkr_;
  AcDs.SetDataSet(&Ac_);
  table(AcChkr_, "AcChkr_", "AcChkr.db");
  AcChkr_.SetIndexFieldNames(HeaderIndex() + ";" + FldAcItemNo);
  AcChkr_.SetMasterSource(&AcDs);
  AcChkr_.SetMasterFields(HeaderIndex());
  AcChkrDs.SetDataSet(&AcChkr_);
  table(AcF_, "AcF_", "Ac.DB");
  AcF_.SetIndexFieldNames(HeaderIndex());
  table(AcChkrF_, "AcChkrF_", "AcChkr.DB");
  AcChkrF_.SetIndexFieldNames(HeaderIndex() + ";" + FldAcItemNo);
  Ac_.AfterOpen = [this](db::DataSet& ds) { Ac_AfterOpen(ds); };
  AcChkr_.AfterOpen = [this](db::DataSet& ds) { AcChkr_AfterOpen(ds); };

  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  auto check = [this](const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setObjectName(name);
    return c;
  };
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    return b;
  };
  ConoEd = edit("ConoEd");
  TpEd = edit("TpEd");
  AcDateEd = edit("AcDateEd");
  AcDaynoEd = edit("AcDaynoEd");
  NewAcDateEd = edit("NewAcDateEd");
  FindBn = button("FindBn", "尋 找");
  SameDayChk = check("SameDayChk", "設為同一天");
  ShowOneCoChk = check("ShowOneCoChk", "只顯示目前公司");
  ShowOneCoChk->setChecked(true);
  StayOnTopChk = check("StayOnTopChk", "留在上層");
  StayOnTopChk->hide();
  CopyAcBn = button("CopyAcBn", "抄這張");
  CopyAcChkrBn = button("CopyAcChkrBn", "抄這筆");

  auto navigator = [this](const char* name, db::DataSource* ds) {
    auto* n = new TsDbNavigator(this);
    n->setObjectName(name);
    n->SetDataSource(ds);
    for (int b = TsDbNavigator::nbInsert; b < TsDbNavigator::kButtons; ++b)
      n->ButtonAt(static_cast<TsDbNavigator::Button>(b))->hide();
    return n;
  };
  AcDn = navigator("AcDn", &AcDs);
  AcChkrDn = navigator("AcChkrDn", &AcChkrDs);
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

  connect(FindBn, &QPushButton::clicked, this, [this] { FindBnClick(); });
  connect(ShowOneCoChk, &QCheckBox::clicked, this, [this] { ShowOneCoChkClick(); });
  connect(StayOnTopChk, &QCheckBox::clicked, this, [this] { StayOnTopChkClick(); });
  connect(CopyAcBn, &QPushButton::clicked, this, [this] { CopyAcBnClick(); });
  connect(CopyAcChkrBn, &QPushButton::clicked, this, [this] { CopyAcChkrBnClick(); });
  AcDateEd->installEventFilter(this);
  if (BaseDm) RestoreGridLayouts(BaseDm->Inif, this, "AcForm");
}

TAcForm::~TAcForm() {
  if (BaseDm) SaveGridLayouts(BaseDm->Inif, this, "AcForm");
  // The controls go before the data sources they show.
  delete AcDg;
  delete AcChkrDg;
  delete AcDn;
  delete AcChkrDn;
  if (AcForm == this) AcForm = nullptr;
}

bool TAcForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == AcDateEd && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FindBnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TAcForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TAcForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TAcForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// ---------------------------------------------------------------------------------------
// Field formatters
// ---------------------------------------------------------------------------------------

void TAcForm::DateSetText(db::Field& f, const std::string& text) {
  std::string t = text;
  CheckDate(t, true);
  f.SetAsString(t);
}

void TAcForm::MnyGetText(db::Field& f, std::string& text, bool displayText) {
  if (!displayText) {
    text = f.AsString();
    return;
  }
  try {
    text = f.IsNull() ? "0" : FormatMoney(f.AsFloat(), MnyFmt);
  } catch (const std::exception&) {
    text = "0";
  }
}

void TAcForm::Ac_AfterOpen(db::DataSet& ds) {
  if (db::Field* f = ds.FindField(FldAcDate)) f->OnSetText = &TAcForm::DateSetText;
  for (const std::string* n : {&FldDebitMny, &FldCreditMny})
    if (db::Field* f = ds.FindField(*n)) f->OnGetText = &TAcForm::MnyGetText;
}

void TAcForm::AcChkr_AfterOpen(db::DataSet& ds) {
  if (db::Field* f = ds.FindField(FldAcDate)) f->OnSetText = &TAcForm::DateSetText;
  for (const std::string* n : {&FldMny, &FldMnyLeft})
    if (db::Field* f = ds.FindField(*n)) f->OnGetText = &TAcForm::MnyGetText;
}

// ---------------------------------------------------------------------------------------
// Showing and finding
// ---------------------------------------------------------------------------------------

void TAcForm::RangeHeaders(const std::string& coNo, const std::string& tp) {
  Ac_.SetRange({coNo, tp}, {coNo, tp});
}

void TAcForm::FormShow() {
  Ac_.OpenIfClosed();
  AcChkr_.OpenIfClosed();
  if (Trim(Text(ConoEd)).empty()) ConoEd->setText(QString::fromStdString(CurCoNo));
  if (Trim(Text(TpEd)).empty()) TpEd->setText(QString::fromStdString(CurTp));
  if (ShowOneCoChk->isChecked()) RangeHeaders(Text(ConoEd), Text(TpEd));
  FindBnClick();
  AcDateEd->setFocus();
}

void TAcForm::FormActivate() {
  Ac_.OpenIfClosed();
  AcChkr_.OpenIfClosed();
}

void TAcForm::FormClose() {
  Ac_.CloseIfOpen();
  AcChkr_.CloseIfOpen();
  CopyAcBn->setEnabled(true);
  CopyAcChkrBn->setEnabled(true);
  SameDayChk->setEnabled(true);
  StayOnTopChk->setChecked(true);
  // Applied once the dialog is hidden: a flag change on a shown window would show it again.
  QMetaObject::invokeMethod(this, [this] { setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopChk->isChecked()); },
                            Qt::QueuedConnection);
}

void TAcForm::StayOnTopChkClick() {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopChk->isChecked());
  if (visible && !isVisible()) show();
}

void TAcForm::FindBnClick() {
  std::string date = Text(AcDateEd), ym;
  if (!CheckDate(date, ym, true)) return;
  AcDateEd->setText(QString::fromStdString(date));
  const std::string dayText = Trim(Text(AcDaynoEd));
  const double day = SafeStrToFloat(dayText, -1);
  if (dayText.empty() || day < 0 || day != static_cast<int>(day)) {
    Show("'" + Text(AcDaynoEd) + "' is not a valid integer value");
    return;
  }
  LastCoNo = Text(ConoEd);
  LastTp = Text(TpEd);
  LastDate = date;
  Ac_.OpenIfClosed();
  AcChkr_.OpenIfClosed();
  if (ShowOneCoChk->isChecked()) RangeHeaders(LastCoNo, LastTp);
  FindAcLine(LastCoNo, LastTp, date, static_cast<int>(day), 1);
}

void TAcForm::ShowOneCoChkClick() {
  if (!Ac_.Active()) return;
  if (ShowOneCoChk->isChecked())
    RangeHeaders(Text(ConoEd), Text(TpEd));
  else
    Ac_.CancelRange();
}

bool TAcForm::FindAcLine(const std::string& coNo, const std::string& tp, const std::string& date, int dayNo,
                         int itemNo) {
  Ac_.OpenIfClosed();
  AcChkr_.OpenIfClosed();
  RangeHeaders(coNo, tp);
  if (!Ac_.FindKey({coNo, tp, date, dayNo})) {
    Ac_.FindNearest({coNo, tp, date, dayNo});
    return false;
  }
  for (AcChkr_.First(); !AcChkr_.Eof(); AcChkr_.Next())
    if (Int(AcChkr_, FldAcItemNo) == itemNo) break;
  return true;
}

// ---------------------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------------------

void TAcForm::CopyAcBnClick() {
  if (!HasRow(Ac_)) return;
  std::string date = Trim(Text(NewAcDateEd));
  if (date.empty()) date = Trim(dm_.Window().TransDayEdText());
  if (date.empty()) date = StartYmd;
  std::string ym;
  if (!CheckDate(date, ym, true)) return;
  const std::string target = SameDayChk->isChecked() ? Str(Ac_, FldAcDate) : date;
  NewAcDateEd->setText(QString::fromStdString(target));
  if (TAcDm::AcDateLocked(target)) {
    Show(TAcDm::LockMessage());
    return;
  }
  db::Database& data = *Ac_.GetDatabase();
  data.StartTransaction();
  try {
    int dayNo = 1, monNo = 1;
    std::string yearMonth;
    dm_.NextAcNumbers(target, dayNo, yearMonth, monNo);
    AcF_.OpenIfClosed();
    AcF_.Append();
    CopyRow(Ac_, AcF_);
    Set(AcF_, FldCoNo, CurCoNo);
    Set(AcF_, FldTp, CurTp);
    Set(AcF_, FldAcDate, target);
    AcF_.FieldByName(FldAcDayNo).SetAsInteger(dayNo);
    Set(AcF_, FldAcYm, yearMonth);
    AcF_.FieldByName(FldAcMonNo).SetAsInteger(monNo);
    RefreshToday();
    Set(AcF_, FldInputDate, TodayYmd);
    Set(AcF_, FldInputTime, NowTime);
    Set(AcF_, FldUser, LoginId);
    ClearIfAny(AcF_, "PrnYmd");
    ClearIfAny(AcF_, FldTick);
    AcF_.Post();

    AcChkrF_.OpenIfClosed();
    for (AcChkr_.First(); !AcChkr_.Eof(); AcChkr_.Next()) {
      AcChkrF_.Append();
      CopyRow(AcChkr_, AcChkrF_);
      FreshEntry(AcChkrF_);
      Set(AcChkrF_, FldCoNo, CurCoNo);
      Set(AcChkrF_, FldTp, CurTp);
      for (const std::string* f : {&FldAcDate, &FldAcDayNo, &FldAcYm, &FldAcMonNo, &FldInputDate, &FldInputTime,
                                   &FldUser})
        AcChkrF_.FieldByName(*f).SetValue(AcF_.FieldByName(*f).GetValue());
      AcChkrF_.Post();
      AcChkr_.Edit();
      Set(AcChkr_, FldTick, "Z");
      AcChkr_.Post();
    }
    Ac_.Edit();
    Set(Ac_, FldTick, "Z");
    Ac_.Post();
    data.Commit();
  } catch (const std::exception& e) {
    CancelAll({&AcF_, &AcChkrF_, &AcChkr_, &Ac_});
    data.Rollback();
    if (Ac_.Active()) Ac_.Refresh();
    if (!dynamic_cast<const db::EAbort*>(&e)) Show(e.what());
    return;
  }
  Reopen(dm_.Ac_);
  Reopen(dm_.AcChkr_);
  if (dm_.Ac_.Active()) {
    const auto keys = dm_.Ac_.KeyFields();
    if (keys.size() >= 3 && db::SameName(keys[2], FldAcDate))
      dm_.Ac_.SetRange({CurCoNo, CurTp, target}, {CurCoNo, CurTp, target});
  }
  AcF_.Close();
  AcChkrF_.Close();
}

void TAcForm::CopyAcChkrBnClick() {
  TsTable& voucher = dm_.Ac_;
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
  db::Database& data = *AcChkr_.GetDatabase();
  data.StartTransaction();
  try {
    int itemNo = 1;
    dm_.NextAcItemNo(date, dayNo, itemNo);
    AcChkrF_.OpenIfClosed();
    AcChkrF_.Append();
    CopyRow(AcChkr_, AcChkrF_);
    FreshEntry(AcChkrF_);
    Set(AcChkrF_, FldCoNo, CurCoNo);
    Set(AcChkrF_, FldTp, CurTp);
    for (const std::string* f : {&FldAcDate, &FldAcDayNo, &FldAcYm, &FldAcMonNo, &FldInputDate, &FldInputTime, &FldUser})
      AcChkrF_.FieldByName(*f).SetValue(voucher.FieldByName(*f).GetValue());
    AcChkrF_.FieldByName(FldAcItemNo).SetAsInteger(itemNo);
    const double debit = AcChkrF_.FieldByName(FldDebitMny).AsFloat();
    const double credit = AcChkrF_.FieldByName(FldCreditMny).AsFloat();
    AcChkrF_.Post();
    // The entry counts in its voucher's totals.
    AcF_.OpenIfClosed();
    if (AcF_.FindKey({CurCoNo, CurTp, date, dayNo})) {
      AcF_.Edit();
      AcF_.FieldByName(FldDebitMny).SetAsFloat(RoundDecimals(AcF_.FieldByName(FldDebitMny).AsFloat() + debit, RoundMnyd));
      AcF_.FieldByName(FldCreditMny)
          .SetAsFloat(RoundDecimals(AcF_.FieldByName(FldCreditMny).AsFloat() + credit, RoundMnyd));
      AcF_.Post();
    }
    AcChkr_.Edit();
    Set(AcChkr_, FldTick, "Z");
    AcChkr_.Post();
    data.Commit();
  } catch (const std::exception& e) {
    CancelAll({&AcF_, &AcChkrF_, &AcChkr_});
    data.Rollback();
    if (AcChkr_.Active()) AcChkr_.Refresh();
    if (!dynamic_cast<const db::EAbort*>(&e)) Show(e.what());
    return;
  }
  AcChkrF_.Close();
  AcF_.Close();
  Reopen(dm_.AcChkr_);
  if (voucher.State() == db::DataSetState::Browse) voucher.Refresh();
}
