#include "foundation/sTable_Memo.h"

#include <QFocusEvent>

#include <algorithm>

#include "platform/ui/Dialogs.h"

namespace {

bool Editing(const db::DataSet* ds) {
  return ds && (ds->State() == db::DataSetState::Edit || ds->State() == db::DataSetState::Insert);
}

// One line per line whatever the stored breaks are (CR LF, CR alone, LF alone).
QString Shown(const std::string& stored) {
  QString s = QString::fromStdString(stored);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

}  // namespace

TsDbMemo::TsDbMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Edited(); });
  setReadOnly(true);
}

TsDbMemo::~TsDbMemo() { db::DataLink::SetDataSource(nullptr); }

void TsDbMemo::SetDataSource(db::DataSource* ds) {
  db::DataLink::SetDataSource(ds);
  modified_ = false;
  ShowField();
}

void TsDbMemo::SetDataField(const std::string& name) {
  dataField_ = name;
  modified_ = false;
  ShowField();
}

db::Field* TsDbMemo::GetField() const {
  db::DataSet* ds = GetDataSet();
  if (!ds || !ds->Active() || dataField_.empty()) return nullptr;
  return ds->FindField(dataField_);
}

bool TsDbMemo::CanWrite() const {
  db::Field* f = GetField();
  db::DataSet* ds = GetDataSet();
  // A browsed empty table has no row to type into; a new row has.
  return f && !f->ReadOnly && !f->Calculated() && ds->CanModify() && (Editing(ds) || !ds->IsEmpty());
}

std::string TsDbMemo::StoredText() const {
  QString s = toPlainText();
  s.replace('\n', "\r\n");
  return s.toStdString();
}

void TsDbMemo::ShowField() {
  showing_ = true;
  std::string text;
  if (db::Field* f = GetField()) {
    try {
      text = f->AsString();
    } catch (const std::exception&) {
    }
  }
  setPlainText(Shown(text));
  setReadOnly(!CanWrite());
  showing_ = false;
}

void TsDbMemo::Edited() {
  if (showing_ || !CanWrite()) return;
  db::DataSet* ds = GetDataSet();
  if (!Editing(ds)) {
    const QString typed = toPlainText();
    const int cursor = textCursor().position();
    try {
      ds->Edit();  // re-shows the stored text through the data source
    } catch (const std::exception& e) {
      if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
      ShowField();
      return;
    }
    showing_ = true;
    setPlainText(typed);
    QTextCursor c = textCursor();
    c.setPosition(std::min(cursor, static_cast<int>(typed.size())));
    setTextCursor(c);
    showing_ = false;
  }
  modified_ = true;
}

bool TsDbMemo::UpdateRecord() {
  if (!modified_) return true;
  db::Field* f = GetField();
  if (!f) return true;
  try {
    modified_ = false;
    f->SetAsString(StoredText());
    return true;
  } catch (const std::exception& e) {
    modified_ = true;
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
}

void TsDbMemo::Notify(db::DataEvent event, db::Field* field) {
  switch (event) {
    case db::DataEvent::UpdateData: UpdateRecord(); break;
    case db::DataEvent::FieldChange:
      if (field && field != GetField()) break;
      [[fallthrough]];
    case db::DataEvent::RecordChange:
    case db::DataEvent::DataSetChange:
    case db::DataEvent::DataSetScroll:
    case db::DataEvent::StateChange:
      if (!Editing(GetDataSet())) modified_ = false;
      if (!modified_) ShowField();
      break;
    case db::DataEvent::LayoutChange: break;
  }
}

void TsDbMemo::focusOutEvent(QFocusEvent* event) {
  UpdateRecord();
  QPlainTextEdit::focusOutEvent(event);
  if (!modified_) ShowField();
}
