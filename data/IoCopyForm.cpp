// The cashier-voucher copy dialog and the cashier numbering routines.
#include "data/IoCopyForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/AcForm.h"
#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

TIoCopyForm* IoCopyForm = nullptr;

namespace {

constexpr int kNumberCeiling = 20000;

void Show(const std::string& text) { ui::Dialogs().Message(text); }
std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
void Set(db::DataSet& ds, const std::string& field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
std::string Q(const std::string& field) { return "\"" + field + "\""; }

std::string HeaderIndex() { return "CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo; }

int NextNumber(db::Database& data, const std::string& sql, const std::vector<db::Value>& params) {
  TsQuery q(data);
  if (!q.OpenSql(sql, params)) {
    if (!q.SqlError().empty()) throw db::EDatabaseError(q.SqlError());
    return 1;
  }
  const db::Value top = q.Fields(0).GetValue();
  return std::max<int>(top.IsNull() ? 1 : static_cast<int>(top.AsInteger()) + 1, 1);
}

void CopyRow(const db::DataSet& src, db::DataSet& dst) {
  const int n = std::min(src.FieldCount(), dst.FieldCount());
  for (int i = 0; i < n; ++i) {
    db::Field& to = dst.Fields(i);
    if (to.Calculated()) continue;
    if (const db::Field* from = src.FindField(to.FieldName())) to.SetValue(from->GetValue());
  }
}

void ClearAll(db::DataSet& ds, std::initializer_list<std::string> fields) {
  for (const auto& f : fields)
    if (db::Field* fld = ds.FindField(f)) fld->Clear();
}

void CancelAll(std::initializer_list<db::DataSet*> sets) {
  for (db::DataSet* s : sets)
    if (s->Active()) s->Cancel();
}

void Reopen(TsTable& t) {
  if (!t.Active()) return;
  t.Close();
  t.Open();
}

}  // namespace

void NextIoDayNo(TDm& dm, const std::string& date, int& dayNo) {
  dayNo = NextNumber(dm.Data(),
                     "select max(" + Q(FldIoDayNo) + ") from Io where CoNo = :a and Tp = :b and " + Q(FldIoDate) +
                         " = :c and " + Q(FldIoDayNo) + " < :d",
                     {CurCoNo, CurTp, date, kNumberCeiling});
}

void NextIoItemNo(TDm& dm, const std::string& date, int dayNo, int& itemNo) {
  itemNo = NextNumber(dm.Data(),
                      "select max(" + Q(FldIoItemNo) + ") from IoChkr where CoNo = :a and Tp = :b and " + Q(FldIoDate) +
                          " = :c and " + Q(FldIoDayNo) + " = :d and " + Q(FldIoItemNo) + " < :e",
                      {CurCoNo, CurTp, date, dayNo, kNumberCeiling});
}

TIoCopyForm::TIoCopyForm(TDm& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("IoCopyForm");
  setWindowTitle("IoCopyForm");
  auto table = [&dm](TsTable& t, const char* name, const char* file) {
    t.Name = name;
    t.SetDatabase(&dm.Data());
    t.SetTableName(file);
    t.SaveNow = true;
  };
  table(Io_, "Io_", "Io.db");
  Io_.chName = "憑單";
  Io_.isMaster = true;
  Io_.Details[0] = &IoChkr_;
  Io_.SetIndexFieldNames(HeaderIndex());
  IoDs.SetDataSet(&Io_);
  table(IoChkr_, "IoChkr_", "IoChkr.DB");
  IoChkr_.SetIndexFieldNames(HeaderIndex() + ";" + FldIoItemNo);
  IoChkr_.SetMasterSource(&IoDs);
  IoChkr_.SetMasterFields(HeaderIndex());
  IoChkrDs.SetDataSet(&IoChkr_);
  table(IoF_, "IoF_", "Io.db");
  IoF_.SetIndexFieldNames(HeaderIndex());
  table(IoChkrF_, "IoChkrF_", "IoChkr.DB");
  IoChkrF_.SetIndexFieldNames(HeaderIndex() + ";" + FldIoItemNo);
  auto formats = [](db::DataSet& ds, std::initializer_list<const std::string*> money) {
    if (db::Field* f = ds.FindField(FldIoDate)) f->OnSetText = &TAcForm::DateSetText;
    for (const std::string* n : money)
      if (db::Field* f = ds.FindField(*n)) f->OnGetText = &TAcForm::MnyGetText;
  };
  Io_.AfterOpen = [formats](db::DataSet& ds) { formats(ds, {&FldDmny, &FldCmny}); };
  IoChkr_.AfterOpen = [formats](db::DataSet& ds) { formats(ds, {&FldMny}); };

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
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  auto* page = new QWidget(PageControl);
  page->setObjectName("IoTs");
  PageControl->addTab(page, QString::fromUtf8("憑單"));
  ConoEd = edit("ConoEd");
  TpEd = edit("TpEd");
  IoDateEd = edit("IoDateEd");
  NewIoDateEd = edit("NewIoDateEd");
  SameDayChk = check("SameDayChk", "設為同一天");
  ShowOneCoChk = check("ShowOneCoChk", "只顯示目前公司");
  ShowOneCoChk->setChecked(true);
  StayOnTopChk = check("StayOnTopChk", "留在上層");
  StayOnTopChk->hide();
  StayOnTopChk->setEnabled(false);
  FindBn = button("FindBn", "尋 找");
  CopyIoBn = button("CopyIoBn", "抄這張");
  CopyIoChkrBn = button("CopyIoChkrBn", "抄這筆");
  auto navigator = [this](const char* name, db::DataSource* ds) {
    auto* n = new TsDbNavigator(this);
    n->setObjectName(name);
    n->SetDataSource(ds);
    for (int b = TsDbNavigator::nbInsert; b < TsDbNavigator::kButtons; ++b)
      n->ButtonAt(static_cast<TsDbNavigator::Button>(b))->hide();
    return n;
  };
  IoDn = navigator("IoDn", &IoDs);
  IoChkrDn = navigator("IoChkrDn", &IoChkrDs);
  IoDg = new TsDbGrid(this);
  IoDg->setObjectName("IoDg");
  IoDg->SetDataSource(&IoDs);
  for (const std::string* f : {&FldIoDate, &FldIoDayNo, &FldIoTp, &FldTotalMny, &FldCash, &FldTktMny,
                               &FldBankCollectMny, &FldDmny, &FldCmny, &FldNote, &FldFirm, &FldCoNo, &FldTp})
    IoDg->AddColumn(*f);
  IoChkrDg = new TsDbGrid(this);
  IoChkrDg->setObjectName("IoChkrDg");
  IoChkrDg->SetDataSource(&IoChkrDs);
  IoChkrDg->AddColumn(FldIoItemNo, "項號");
  for (const std::string* f : {&FldAcNo, &FldAcName, &FldNote, &FldMny, &FldDrCr, &FldMnyTp, &FldIncDec, &FldFirm,
                               &FldBankAccNo, &FldIoDate, &FldIoDayNo})
    IoChkrDg->AddColumn(*f);

  auto* pageLay = new QVBoxLayout(page);
  auto* top = new QGridLayout;
  auto label = [page](const char* t) { return new QLabel(QString::fromUtf8(t), page); };
  top->addWidget(label("公司編號"), 0, 0);
  top->addWidget(ConoEd, 0, 1);
  top->addWidget(label("帳別"), 0, 2);
  top->addWidget(TpEd, 0, 3);
  top->addWidget(label("憑單日期"), 0, 4);
  top->addWidget(IoDateEd, 0, 5);
  top->addWidget(FindBn, 0, 6);
  top->addWidget(ShowOneCoChk, 0, 7);
  top->addWidget(label("新憑單日期"), 1, 0);
  top->addWidget(NewIoDateEd, 1, 1);
  top->addWidget(SameDayChk, 1, 2, 1, 2);
  top->addWidget(CopyIoBn, 1, 4);
  top->addWidget(CopyIoChkrBn, 1, 5);
  top->addWidget(StayOnTopChk, 1, 6);
  pageLay->addLayout(top);
  pageLay->addWidget(IoDn);
  pageLay->addWidget(IoDg, 1);
  pageLay->addWidget(IoChkrDn);
  pageLay->addWidget(IoChkrDg, 2);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(PageControl);

  connect(FindBn, &QPushButton::clicked, this, [this] { FindBnClick(); });
  connect(ShowOneCoChk, &QCheckBox::clicked, this, [this] { ShowOneCoChkClick(); });
  connect(CopyIoBn, &QPushButton::clicked, this, [this] { CopyIoBnClick(); });
  connect(CopyIoChkrBn, &QPushButton::clicked, this, [this] { CopyIoChkrBnClick(); });
  IoDateEd->installEventFilter(this);
  if (BaseDm) RestoreGridLayouts(BaseDm->Inif, this, "IoCopyForm");
}

TIoCopyForm::~TIoCopyForm() {
  if (BaseDm) SaveGridLayouts(BaseDm->Inif, this, "IoCopyForm");
  delete IoDg;
  delete IoChkrDg;
  delete IoDn;
  delete IoChkrDn;
  if (IoCopyForm == this) IoCopyForm = nullptr;
}

bool TIoCopyForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == IoDateEd && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FindBnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TIoCopyForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TIoCopyForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TIoCopyForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TIoCopyForm::FormShow() {
  Io_.OpenIfClosed();
  IoChkr_.OpenIfClosed();
  if (Trim(Text(ConoEd)).empty()) ConoEd->setText(QString::fromStdString(CurCoNo));
  if (Trim(Text(TpEd)).empty()) TpEd->setText(QString::fromStdString(CurTp));
  if (ShowOneCoChk->isChecked()) Io_.SetRange({Text(ConoEd), Text(TpEd)}, {Text(ConoEd), Text(TpEd)});
  FindBnClick();
  IoDateEd->setFocus();
}

void TIoCopyForm::FormActivate() {
  Io_.OpenIfClosed();
  IoChkr_.OpenIfClosed();
}

void TIoCopyForm::FormClose() {
  Io_.CloseIfOpen();
  IoChkr_.CloseIfOpen();
}

void TIoCopyForm::ShowOneCoChkClick() {
  if (!Io_.Active()) return;
  if (ShowOneCoChk->isChecked())
    Io_.SetRange({Text(ConoEd), Text(TpEd)}, {Text(ConoEd), Text(TpEd)});
  else
    Io_.CancelRange();
}

void TIoCopyForm::FindBnClick() {
  std::string date = Text(IoDateEd);
  if (!CheckDate(date, true)) return;
  IoDateEd->setText(QString::fromStdString(date));
  FindIoLine(Text(ConoEd), Text(TpEd), date, 1, 1);
}

bool TIoCopyForm::FindIoLine(const std::string& coNo, const std::string& tp, const std::string& date, int dayNo,
                             int itemNo) {
  Io_.OpenIfClosed();
  IoChkr_.OpenIfClosed();
  Io_.SetRange({coNo, tp}, {coNo, tp});
  if (!Io_.FindKey({coNo, tp, date, dayNo})) {
    Io_.FindNearest({coNo, tp, date});
    return false;
  }
  for (IoChkr_.First(); !IoChkr_.Eof(); IoChkr_.Next())
    if (Int(IoChkr_, FldIoItemNo) == itemNo) break;
  return true;
}

void TIoCopyForm::CopyIoBnClick() {
  if (!HasRow(Io_)) return;
  std::string date = Trim(Text(NewIoDateEd));
  if (date.empty()) date = Trim(dm_.Windows().IoDateEdText());
  if (date.empty()) date = StartYmd;
  if (!CheckDate(date, true)) return;
  const std::string target = SameDayChk->isChecked() ? Str(Io_, FldIoDate) : date;
  NewIoDateEd->setText(QString::fromStdString(target));
  db::Database& data = *Io_.GetDatabase();
  data.StartTransaction();
  try {
    int dayNo = 1;
    NextIoDayNo(dm_, target, dayNo);
    IoF_.OpenIfClosed();
    IoF_.Append();
    CopyRow(Io_, IoF_);
    Set(IoF_, FldCoNo, CurCoNo);
    Set(IoF_, FldTp, CurTp);
    Set(IoF_, FldIoDate, target);
    IoF_.FieldByName(FldIoDayNo).SetAsInteger(dayNo);
    RefreshToday();
    Set(IoF_, FldInputDate, TodayYmd);
    Set(IoF_, FldInputTime, NowTime);
    Set(IoF_, FldUser, LoginId);
    ClearAll(IoF_, {"AcDate", "AcDayno", FldTick});
    IoF_.Post();
    IoChkrF_.OpenIfClosed();
    for (IoChkr_.First(); !IoChkr_.Eof(); IoChkr_.Next()) {
      IoChkrF_.Append();
      CopyRow(IoChkr_, IoChkrF_);
      Set(IoChkrF_, FldCoNo, CurCoNo);
      Set(IoChkrF_, FldTp, CurTp);
      for (const std::string* f : {&FldIoDate, &FldIoDayNo, &FldInputDate, &FldInputTime, &FldUser})
        IoChkrF_.FieldByName(*f).SetValue(IoF_.FieldByName(*f).GetValue());
      ClearAll(IoChkrF_, {FldAcDate, FldAcDayNo, FldAcItemNo, FldTick});
      IoChkrF_.Post();
      IoChkr_.Edit();
      Set(IoChkr_, FldTick, "Z");
      IoChkr_.Post();
    }
    Io_.Edit();
    Set(Io_, FldTick, "Z");
    Io_.Post();
    data.Commit();
  } catch (const std::exception& e) {
    CancelAll({&IoF_, &IoChkrF_, &IoChkr_, &Io_});
    data.Rollback();
    if (Io_.Active()) Io_.Refresh();
    if (!dynamic_cast<const db::EAbort*>(&e)) Show(e.what());
    return;
  }
  Reopen(dm_.Io_);
  Reopen(dm_.IoChkr_);
  if (dm_.Io_.Active()) {
    const auto keys = dm_.Io_.KeyFields();
    if (keys.size() >= 3 && db::SameName(keys[2], FldIoDate))
      dm_.Io_.SetRange({CurCoNo, CurTp, target}, {CurCoNo, CurTp, target});
  }
  IoF_.Close();
  IoChkrF_.Close();
}

void TIoCopyForm::CopyIoChkrBnClick() {
  TDmTable& voucher = dm_.Io_;
  voucher.OpenIfClosed();
  if (!HasRow(voucher) || voucher.State() == db::DataSetState::Insert || Int(voucher, FldIoDayNo) < 1) {
    Show("請先建立憑單 or 選取既有憑單");
    return;
  }
  if (!HasRow(IoChkr_)) return;
  if (Str(voucher, FldIoTp) != Str(IoChkr_, FldIoTp)) {
    Show("出納別(收支轉全)不同，不能抄這一筆。");
    return;
  }
  const std::string date = Str(voucher, FldIoDate);
  const int dayNo = Int(voucher, FldIoDayNo);
  db::Database& data = *IoChkr_.GetDatabase();
  data.StartTransaction();
  try {
    int itemNo = 1;
    NextIoItemNo(dm_, date, dayNo, itemNo);
    IoChkrF_.OpenIfClosed();
    IoChkrF_.Append();
    CopyRow(IoChkr_, IoChkrF_);
    Set(IoChkrF_, FldCoNo, CurCoNo);
    Set(IoChkrF_, FldTp, CurTp);
    Set(IoChkrF_, FldIoDate, date);
    IoChkrF_.FieldByName(FldIoDayNo).SetAsInteger(dayNo);
    IoChkrF_.FieldByName(FldIoItemNo).SetAsInteger(itemNo);
    for (const std::string* f : {&FldInputDate, &FldInputTime, &FldUser})
      IoChkrF_.FieldByName(*f).SetValue(voucher.FieldByName(*f).GetValue());
    ClearAll(IoChkrF_, {FldAcDate, FldAcDayNo, FldAcItemNo, FldTick});
    IoChkrF_.Post();
    IoChkr_.Edit();
    Set(IoChkr_, FldTick, "Z");
    IoChkr_.Post();
    // The line counts in its voucher's totals, computed the module's way.
    dm_.UpdateIoTotals(date, dayNo);
    data.Commit();
  } catch (const std::exception& e) {
    CancelAll({&IoChkrF_, &IoChkr_});
    data.Rollback();
    if (IoChkr_.Active()) IoChkr_.Refresh();
    if (!dynamic_cast<const db::EAbort*>(&e)) Show(e.what());
    return;
  }
  IoChkrF_.Close();
  Reopen(dm_.IoChkr_);
  if (voucher.State() == db::DataSetState::Browse) voucher.Refresh();
}
