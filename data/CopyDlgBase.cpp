// The voucher copy dialogs' shared part.
#include "data/CopyDlgBase.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/ui/Dialogs.h"

namespace copydlg {

void Show(const std::string& text) { ui::Dialogs().Message(text); }
std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
void Set(db::DataSet& ds, const std::string& field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }
// Active is asked first, so a closed set answers false without being asked whether it is empty.
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

void SetUpTable(TsTable& t, db::Database& data, const char* name, const char* file) {
  t.Name = name;
  t.SetDatabase(&data);
  t.SetTableName(file);
  t.SaveNow = true;
}

// Fields are walked by dst's index but matched by name, so a different field order does no harm.
// The loop stops at the smaller field count: with 12 fields in dst and 10 in src, only the first
// 10 of dst are looked at. A dst field that src does not have keeps the value it got from Append.
void CopyRow(const db::DataSet& src, db::DataSet& dst) {
  const int n = std::min(src.FieldCount(), dst.FieldCount());
  for (int i = 0; i < n; ++i) {
    db::Field& to = dst.Fields(i);
    if (to.Calculated()) continue;
    if (const db::Field* from = src.FindField(to.FieldName())) to.SetValue(from->GetValue());
  }
}

// The row is copied first and the pair and header fields are written over it; in the other order
// the source's own company, account set and header values would win. dst is left in insert state,
// so the caller can still change fields and has to post it.
void AppendCopy(const db::DataSet& src, db::DataSet& dst, const db::DataSet& header,
                std::initializer_list<const std::string*> fromHeader) {
  dst.Append();
  CopyRow(src, dst);
  Set(dst, FldCoNo, CurCoNo);
  Set(dst, FldTp, CurTp);
  for (const std::string* f : fromHeader) dst.FieldByName(*f).SetValue(header.FieldByName(*f).GetValue());
}

// With an empty field list the header is not read, so src can stand in for it.
void AppendCopy(const db::DataSet& src, db::DataSet& dst) { AppendCopy(src, dst, src, {}); }

void ClearFields(db::DataSet& ds, std::initializer_list<std::string> fields) {
  for (const auto& f : fields)
    if (db::Field* fld = ds.FindField(f)) fld->Clear();
}

// RefreshToday runs before TodayYmd and NowTime are read, so a dialog left open for a long time
// still stamps the moment of the copy. ds must already be in insert or edit state, and the caller
// posts it.
void StampInput(db::DataSet& ds) {
  RefreshToday();
  Set(ds, FldInputDate, TodayYmd);
  Set(ds, FldInputTime, NowTime);
  Set(ds, FldUser, LoginId);
}

// This marks and posts the row ds stands on, so the cursor must be on the source row when it is
// called.
void MarkCopied(db::DataSet& ds) {
  ds.Edit();
  Set(ds, FldTick, "Z");
  ds.Post();
}

bool InTransaction(db::Database& data, std::initializer_list<db::DataSet*> cancel, db::DataSet& shown,
                   const std::function<void()>& body) {
  // The start stands outside the try: if it fails, the error goes to the caller and nothing is
  // rolled back. Commit stands inside, so a failing commit is handled like a failing body.
  data.StartTransaction();
  try {
    body();
    data.Commit();
    return true;
  } catch (const std::exception& e) {
    // Rows still being inserted or edited are dropped before the rollback, so that no half-filled
    // copy stays pending and gets posted later.
    for (db::DataSet* s : cancel)
      if (s->Active()) s->Cancel();
    data.Rollback();
    // The set may still show rows that body wrote and the rollback has just undone.
    if (shown.Active()) shown.Refresh();
    // EAbort is the quiet refusal: the copy is undone and false returned, but no message appears.
    if (!dynamic_cast<const db::EAbort*>(&e)) Show(e.what());
    return false;
  }
}

void Reopen(TsTable& t) {
  if (!t.Active()) return;
  t.Close();
  t.Open();
}

void ShowCopiedVoucher(TsTable& headers, TsTable& lines, const std::string& dateField, const std::string& target) {
  Reopen(headers);
  Reopen(lines);
  // Reopen leaves a closed table closed, and then there is nothing to range.
  if (!headers.Active()) return;
  const auto keys = headers.KeyFields();
  // Range values are matched to the index fields in order, so the three values fit only an index
  // whose third field is the date. The size is tested first because keys[2] would read past the
  // end of a shorter key.
  if (keys.size() >= 3 && db::SameName(keys[2], dateField))
    headers.SetRange({CurCoNo, CurTp, target}, {CurCoNo, CurTp, target});
}

}  // namespace copydlg

using namespace copydlg;

TCopyDlgBase::TCopyDlgBase(QWidget* parent) : QDialog(parent) {}

TCopyDlgBase::~TCopyDlgBase() = default;

// The derived dialog must have created FindBn, ShowOneCoChk and findEd before this call, since
// they are wired at once. The tables are kept as plain pointers and not owned, so they have to
// outlive their use by the dialog.
void TCopyDlgBase::SetUp(TsTable& headers, TsTable& lines, QLineEdit* findEd) {
  headers_ = &headers;
  lines_ = &lines;
  findEd_ = findEd;
  connect(FindBn, &QPushButton::clicked, this, [this] { FindBnClick(); });
  connect(ShowOneCoChk, &QCheckBox::clicked, this, [this] { ShowOneCoChkClick(); });
  findEd_->installEventFilter(this);
}

QLineEdit* TCopyDlgBase::NewEdit(const char* name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(name);
  return e;
}

QCheckBox* TCopyDlgBase::NewCheck(const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), this);
  c->setObjectName(name);
  return c;
}

QPushButton* TCopyDlgBase::NewButton(const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), this);
  b->setObjectName(name);
  return b;
}

TsDbNavigator* TCopyDlgBase::NewBrowseNavigator(const char* name, db::DataSource* ds) {
  auto* n = new TsDbNavigator(this);
  n->setObjectName(name);
  n->SetDataSource(ds);
  // This relies on the enum order: the browse buttons come before nbInsert, and everything from
  // there up to kButtons is hidden.
  for (int b = TsDbNavigator::nbInsert; b < TsDbNavigator::kButtons; ++b)
    n->ButtonAt(static_cast<TsDbNavigator::Button>(b))->hide();
  return n;
}

// Returning true consumes the key, so Enter in the date box does not go on to the dialog and press
// its default button. Key_Enter is the one on the numeric keypad.
bool TCopyDlgBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == findEd_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FindBnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TCopyDlgBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TCopyDlgBase::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TCopyDlgBase::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The event comes both when the window gains and when it loses activation; isActiveWindow picks
  // the gain, which opens tables that were closed in the meantime.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TCopyDlgBase::DateSetText(db::Field& f, const std::string& text) {
  std::string t = text;
  CheckDate(t, true);
  f.SetAsString(t);
}

// The editor gets the plain value, without formatting. For display a null gives "0", unlike
// TDm::MnyGetText, which shows a null as empty text.
void TCopyDlgBase::MnyGetText(db::Field& f, std::string& text, bool displayText) {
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

void TCopyDlgBase::SetFormats(db::DataSet& ds, const std::string& dateField,
                              std::initializer_list<const std::string*> money) {
  if (db::Field* f = ds.FindField(dateField)) f->OnSetText = &TCopyDlgBase::DateSetText;
  for (const std::string* n : money)
    if (db::Field* f = ds.FindField(*n)) f->OnGetText = &TCopyDlgBase::MnyGetText;
}

void TCopyDlgBase::OpenTables() {
  headers_->OpenIfClosed();
  lines_->OpenIfClosed();
}

void TCopyDlgBase::CloseTables() {
  headers_->CloseIfOpen();
  lines_->CloseIfOpen();
}

void TCopyDlgBase::FormActivate() { OpenTables(); }

void TCopyDlgBase::RangeHeaders(const std::string& coNo, const std::string& tp) {
  headers_->SetRange({coNo, tp}, {coNo, tp});
}

void TCopyDlgBase::ShowOneCoChkClick() {
  if (!headers_->Active()) return;
  if (ShowOneCoChk->isChecked())
    RangeHeaders(Text(ConoEd), Text(TpEd));
  else
    headers_->CancelRange();
}

// The tables are opened first because the range and the find need them open, and the boxes are
// filled before both read them.
void TCopyDlgBase::ShowPair() {
  OpenTables();
  if (Trim(Text(ConoEd)).empty()) ConoEd->setText(QString::fromStdString(CurCoNo));
  if (Trim(Text(TpEd)).empty()) TpEd->setText(QString::fromStdString(CurTp));
  if (ShowOneCoChk->isChecked()) RangeHeaders(Text(ConoEd), Text(TpEd));
  FindBnClick();
  findEd_->setFocus();
}

// The date is checked even when SameDayChk is ticked, so a typed text that is not a date stops the
// copy although the header's date would be used. On false, target and the box stay as they were.
// With the tick, headers_ must stand on the source voucher.
bool TCopyDlgBase::CopyTargetDate(QLineEdit* newDateEd, const std::function<std::string()>& windowDate,
                                  const std::string& dateField, std::string& target) {
  std::string date = Trim(Text(newDateEd));
  if (date.empty()) date = Trim(windowDate());
  if (date.empty()) date = StartYmd;
  if (!CheckDate(date, true)) return false;
  target = SameDayChk->isChecked() ? Str(*headers_, dateField) : date;
  newDateEd->setText(QString::fromStdString(target));
  return true;
}

// The range stays on the headers afterwards, found or not. True speaks for the header only: a
// voucher without a line itemNo still returns true, with the line cursor at the end.
bool TCopyDlgBase::FindLine(const std::string& coNo, const std::string& tp, const std::vector<db::Value>& key,
                            const std::vector<db::Value>& nearest, const std::string& itemField, int itemNo) {
  OpenTables();
  RangeHeaders(coNo, tp);
  if (!headers_->FindKey(key)) {
    headers_->FindNearest(nearest);
    return false;
  }
  for (lines_->First(); !lines_->Eof(); lines_->Next())
    if (Int(*lines_, itemField) == itemNo) break;
  return true;
}
