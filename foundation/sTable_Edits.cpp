/*
 * Turns key presses, typing and clicks into dataset calls, and dataset events back into text and
 * enabled buttons. In a field edit, the first typed character puts the dataset into edit. The text
 * then waits under a modified flag until Enter, a loss of focus or an update event writes it to
 * the field, and while that flag is set, focus changes don't overwrite it. The search edit and the
 * navigator act on their dataset directly. Exceptions caught from dataset calls end in one message
 * box, except silent aborts.
 */
#include "foundation/sTable_Edits.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "platform/db/Table.h"
#include "platform/ui/Big5Validator.h"
#include "platform/ui/Dialogs.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Enter and Down focus next, Up focuses prior; unset or the edit itself means none.
void MoveFocus(QWidget* self, int key, QWidget* next, QWidget* prior) {
  QWidget* to = nullptr;
  if (IsEnter(key) || key == Qt::Key_Down) to = next;
  if (key == Qt::Key_Up) to = prior;
  if (to && to != self) to->setFocus(Qt::OtherFocusReason);
}

// An EAbort passes without a box, because whoever raised it has already dealt with the message or
// wants none.
void Report(const std::exception& e) {
  if (dynamic_cast<const db::EAbort*>(&e)) return;
  ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
}

bool Editing(const db::DataSet* ds) {
  return ds && (ds->State() == db::DataSetState::Edit || ds->State() == db::DataSetState::Insert);
}

}  // namespace

// A size of 0 stands for no limit. When the row source changes from a 10-byte field to a 20-byte
// one, the validator for 10 is detached and deleted and one for 20 is installed; with an unchanged
// size nothing is rebuilt, which matters because ShowField calls this on each refresh.
void LimitInputToField(QLineEdit& e, const db::Field* f) {
  const int size = f && f->DataType() == db::FieldType::String && !f->OnSetText ? f->Size() : 0;
  auto* current = qobject_cast<const ui::Big5SizeValidator*>(e.validator());
  if (current && current->MaxBytes() == size) return;
  if (!current && e.validator()) return;  // a validator of the window's own stays
  if (current) {
    e.setValidator(nullptr);
    // The edit is the validator's parent and would free it only at its own end, so replaced ones
    // would pile up without this delete.
    delete current;
  }
  if (size > 0) e.setValidator(new ui::Big5SizeValidator(size, &e));
}

// ---------------------------------------------------------------------------------------
// TsEdit

TsEdit::TsEdit(QWidget* parent) : QLineEdit(parent) {}

void TsEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  MoveFocus(this, event->key(), NextEdit, PrioEdit);
}

// ---------------------------------------------------------------------------------------
// TsDbEdit

TsDbEdit::TsDbEdit(QWidget* parent) : QLineEdit(parent) {
  // textEdited fires for the user's changes but not for setText, so showing a field doesn't count
  // as typing.
  connect(this, &QLineEdit::textEdited, this, [this](const QString&) { Edited(); });
  setReadOnly(true);
}

// Detaching calls the virtual ShowField, so it has to happen here, while this class's override and
// the line edit still exist.
TsDbEdit::~TsDbEdit() { SetDataSource(nullptr); }

bool TsDbEdit::CanWrite() const {
  db::Field* f = GetField();
  return f && !ReadOnlyField && !f->ReadOnly && !f->Calculated() && GetDataSet()->CanModify();
}

void TsDbEdit::ShowField() {
  showing_ = true;
  db::Field* f = GetField();
  std::string text;
  if (f) {
    try {
      // A focused, writable edit shows the raw text to work on; otherwise the formatted display
      // text appears. If reading the field throws, the edit is left blank.
      text = hasFocus() && CanWrite() ? f->Text() : f->DisplayText();
    } catch (const std::exception&) {
    }
  }
  setText(Q(text));
  setReadOnly(!CanWrite());
  LimitInputToField(*this, f);
  showing_ = false;
}

// Typing starts the edit of the row. modified_ is set only at the end, after Edit() has succeeded,
// so a refused edit puts the stored text back and leaves nothing to write.
void TsDbEdit::Edited() {
  if (showing_) return;
  db::DataSet* ds = GetDataSet();
  if (!CanWrite()) return;
  if (!Editing(ds)) {
    try {
      // Kept before Edit(), whose state change makes Notify call ShowField and overwrite the typed
      // text.
      const std::string typed = text().toStdString();
      ds->Edit();  // re-shows the stored text through the data source
      showing_ = true;
      setText(Q(typed));
      showing_ = false;
    } catch (const std::exception& e) {
      Report(e);
      ShowField();
      return;
    }
  }
  modified_ = true;
}

void TsDbEdit::WriteField(db::Field& f) { f.SetText(text().toStdString()); }

void TsDbEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The first Escape only takes back the typing and is accepted here, so it doesn't reach the
  // window; with nothing typed, Escape gets the ordinary handling.
  if (key == Qt::Key_Escape && modified_) {
    modified_ = false;  // back to the stored text
    ShowField();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
  // A value the field refuses keeps the focus here, with the typed text still in place for
  // correction.
  if (IsEnter(key) && !UpdateRecord()) return;
  MoveFocus(this, key, NextEdit, PrioEdit);
}

void TsDbEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!modified_) ShowField();
}

void TsDbEdit::focusOutEvent(QFocusEvent* event) {
  // Written before the display text is restored below; if the write fails, modified_ stays set and
  // the typed text remains visible.
  UpdateRecord();
  QLineEdit::focusOutEvent(event);
  if (!modified_) ShowField();
}

// ---------------------------------------------------------------------------------------
// TsQryEdit

TsQryEdit::TsQryEdit(QWidget* parent) : TsEdit(parent) {}

// In find mode the table's filter is left alone. In filter mode an empty text switches filtering
// off, and any other text keeps the rows whose field contains it, compared case-sensitively.
void TsQryEdit::Search() {
  if (!DataSet) return;
  db::Table& t = *DataSet;
  const std::string typed = text().toStdString();
  try {
    t.Open();
    if (QryMode == QryEd_Find) {
      t.FindNearest({db::Value(typed)});
      return;
    }
    if (typed.empty()) {
      t.SetFiltered(false);
    } else {
      // A blank field name is filled with the first field of the current index, or else of the
      // primary key. The choice is stored, so a later change of index doesn't alter it.
      if (Trim(QryFieldName).empty()) {
        std::vector<std::string> keys = db::SplitFieldList(t.IndexFieldNames());
        if (keys.empty()) keys = t.KeyFields();
        if (!keys.empty()) QryFieldName = keys.front();
      }
      const std::string fieldName = QryFieldName;
      // The filter outlives this call, so it holds copies of the name and the text.
      t.OnFilterRecord = [fieldName, typed](db::DataSet& ds, bool& accept) {
        db::Field* f = ds.FindField(fieldName);
        accept = f && f->AsString().find(typed) != std::string::npos;
      };
      t.SetFiltered(true);
    }
    t.Refresh();
  } catch (const std::exception& e) {
    Report(e);
  }
}

void TsQryEdit::keyPressEvent(QKeyEvent* event) {
  TsEdit::keyPressEvent(event);
  if (IsEnter(event->key())) Search();
}

// ---------------------------------------------------------------------------------------
// TsComboBox

TsComboBox::TsComboBox(QWidget* parent) : QComboBox(parent) {}

// An index of -1 (nothing selected) or an item without a key gives "".
std::string TsComboBox::Key(int i) const {
  if (i < 0 || i >= static_cast<int>(Keys.size())) return "";
  return Keys[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------------------
// TsDbNavigator

namespace {
const char* const kNavNames[TsDbNavigator::kButtons] = {"nbFirst", "nbPrior", "nbNext",  "nbLast",   "nbInsert",
                                                        "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};
const char* const kNavCaptions[TsDbNavigator::kButtons] = {"首筆", "上筆", "下筆", "末筆", "新增",
                                                           "刪除", "修改", "存檔", "取消", "重排"};
}  // namespace

TsDbNavigator::TsDbNavigator(QWidget* parent) : QWidget(parent) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  for (int i = 0; i < kButtons; ++i) {
    auto* b = new QPushButton(this);
    b->setObjectName(kNavNames[i]);
    // A click leaves the focus in the edit being typed in, so that edit isn't left and written by
    // the click itself.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPointSize(9);
    b->setFont(f);
    const char* color = i == nbInsert ? "green" : i == nbDelete ? "black" : i == nbPost ? "red" : "blue";
    b->setStyleSheet(QString("color: %1;").arg(color));
    lay->addWidget(b);
    buttons_[static_cast<size_t>(i)] = b;
    connect(b, &QPushButton::clicked, this, [this, i] { BtnClick(static_cast<Button>(i)); });
  }
  captions_.assign(std::begin(kNavCaptions), std::end(kNavCaptions));
  InitChairs();
  UpdateButtons();
}

// Calls the base directly, leaving out the button update of the navigator's own SetDataSource.
TsDbNavigator::~TsDbNavigator() { db::DataLink::SetDataSource(nullptr); }

void TsDbNavigator::SetDataSource(db::DataSource* ds) {
  db::DataLink::SetDataSource(ds);
  UpdateButtons();
}

void TsDbNavigator::SetCaptions(const std::vector<std::string>& captions) {
  captions_ = captions;
  InitChairs();
  update();
}

// Empty pieces count: "A,,C" sets the first button to "A", blanks the second, sets the third to
// "C" and leaves the other seven as they were. captions_ isn't changed, so the next InitChairs
// brings its captions back.
void TsDbNavigator::SetButtonCaptions(const std::string& commaText) {
  // The text is a short string of 255 bytes in the users' code page: Big5, whole characters.
  const std::string t = codec::CutBig5(commaText, 255);
  size_t from = 0;
  for (int i = 0; i < kButtons; ++i) {
    size_t at = t.find(',', from);
    std::string part = t.substr(from, at == std::string::npos ? std::string::npos : at - from);
    buttons_[static_cast<size_t>(i)]->setText(Q(part));
    if (at == std::string::npos) break;
    from = at + 1;
  }
}

void TsDbNavigator::InitChairs() {
  for (size_t i = 0; i < captions_.size() && i < kButtons; ++i) buttons_[i]->setText(Q(captions_[i]));
}

// A failed operation is reported, and the buttons are then refreshed all the same, since the
// dataset's state may have changed before the failure.
void TsDbNavigator::BtnClick(Button b) {
  db::DataSet* ds = GetDataSet();
  if (!ds) return;
  try {
    switch (b) {
      case nbFirst: ds->First(); break;
      case nbPrior: ds->Prior(); break;
      case nbNext: ds->Next(); break;
      case nbLast: ds->Last(); break;
      case nbInsert: ds->Insert(); break;
      case nbDelete:
        if (!ConfirmDelete || ui::Dialogs().Confirm("Delete record?", "")) ds->Delete();
        break;
      case nbEdit: ds->Edit(); break;
      case nbPost: ds->Post(); break;
      case nbCancel: ds->Cancel(); break;
      case nbRefresh: ds->Refresh(); break;
    }
  } catch (const std::exception& e) {
    Report(e);
  }
  UpdateButtons();
}

void TsDbNavigator::Notify(db::DataEvent event, db::Field*) {
  // A changed value or a request to write pending text alters neither the state nor the position
  // the buttons depend on.
  if (event == db::DataEvent::FieldChange || event == db::DataEvent::UpdateData) return;
  UpdateButtons();
}

// Insert needs only a modifiable dataset and so stays enabled during an edit, while delete, edit
// and the four moves also need browse state. Without an open dataset all ten are disabled.
void TsDbNavigator::UpdateButtons() {
  db::DataSet* ds = GetDataSet();
  const bool active = ds && ds->Active();
  const bool editing = Editing(ds);
  const bool canModify = active && ds->CanModify();
  const bool browse = active && !editing;
  const bool atStart = !active || ds->Bof();
  const bool atEnd = !active || ds->Eof();
  buttons_[nbFirst]->setEnabled(browse && !atStart);
  buttons_[nbPrior]->setEnabled(browse && !atStart);
  buttons_[nbNext]->setEnabled(browse && !atEnd);
  buttons_[nbLast]->setEnabled(browse && !atEnd);
  buttons_[nbInsert]->setEnabled(canModify);
  buttons_[nbDelete]->setEnabled(canModify && browse);
  buttons_[nbEdit]->setEnabled(canModify && browse);
  buttons_[nbPost]->setEnabled(canModify && editing);
  buttons_[nbCancel]->setEnabled(canModify && editing);
  buttons_[nbRefresh]->setEnabled(active);
}
