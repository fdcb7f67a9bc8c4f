#include "foundation/sTable_Memo.h"

#include <QFocusEvent>

#include <algorithm>

#include "platform/ui/Dialogs.h"

namespace {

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
      Report(e);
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

void TsDbMemo::WriteField(db::Field& f) { f.SetAsString(StoredText()); }

void TsDbMemo::focusOutEvent(QFocusEvent* event) {
  UpdateRecord();
  QPlainTextEdit::focusOutEvent(event);
  if (!modified_) ShowField();
}
