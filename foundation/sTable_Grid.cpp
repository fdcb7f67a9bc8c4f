/*
 * Shows a dataset as a table and carries typing, ticks, keys and column layout back to it. The
 * model copies the rows into a snapshot by walking the dataset, and Notify then keeps that copy,
 * the current row and a row being inserted in step. Moves run both ways: a dataset scroll ends in
 * FollowCursor, a click or arrow in currentChanged and MoveTo, and following_ tells the two apart.
 * A write first brings the dataset to the cell's row, then into edit state, then sets the field. A
 * hidden grid puts its reading off, and busy_ and viewBusy_ keep that late read out of work
 * already under way. Column layouts are stored and restored through adapters around the grids.
 */
#include "foundation/sTable_Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <set>

#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/db/Value.h"
#include "platform/ui/Dialogs.h"

// Replaceable pickers for the layout keys: they get the current value and return nullopt when the
// user cancels. While one is unset, the keys that need it do nothing.
std::function<std::optional<FontSpec>(const FontSpec&)> sTable_FontBox;
std::function<std::optional<int>(int)> sTable_ColorBox;

void InstallQtFontColorBoxes() {
  sTable_FontBox = [](const FontSpec& current) -> std::optional<FontSpec> {
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, current.ToQFont(), QApplication::activeWindow());
    if (!ok) return std::nullopt;
    // A QFont holds no colour, so the current one is passed through unchanged.
    return FontSpec::FromQFont(f, current.color);
  };
  sTable_ColorBox = [](int current) -> std::optional<int> {
    QColor c = QColorDialog::getColor(ColorFromNumber(current), QApplication::activeWindow());
    if (!c.isValid()) return std::nullopt;
    return ColorToNumber(c);
  };
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Left leaves the switch and shares the final return, so the function has a result for any value
// outside the three cases too.
Qt::Alignment ToQt(TsAlignment a) {
  switch (a) {
    case TsAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TsAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TsAlignment::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Structural changes of the model move the view's current index; the dataset must not follow.
class Quiet {
 public:
  // The old value is kept and put back instead of plain false, so a Quiet inside another one does
  // not end the outer one's silence.
  explicit Quiet(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~Quiet() { flag_ = saved_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// Counts a nesting level for as long as it lives.
class Nest {
 public:
  // A counter and not a flag, because the guarded stretches overlap: Notify calls Reload, which
  // calls ReadRows, and both ends hold busy_. It falls back to 0 when the outermost one is done.
  explicit Nest(int& level) : level_(level) { ++level_; }
  ~Nest() { --level_; }
  Nest(const Nest&) = delete;
  Nest& operator=(const Nest&) = delete;

 private:
  int& level_;
};

// A null dataset counts as not editing, so callers may pass DataSet() unchecked and use the
// dataset freely once this returned true.
bool Editing(const db::DataSet* ds) {
  return ds && (ds->State() == db::DataSetState::Edit || ds->State() == db::DataSetState::Insert);
}

// Datasets being walked by a grid model right now: notifications about them (including the
// one EnableControls sends at the end of the walk) change nothing and are ignored.
std::set<const db::DataSet*>& Walking() {
  // One set for all grid models, so a second grid on the same dataset also ignores the walk that
  // the first one makes.
  static std::set<const db::DataSet*> s;
  return s;
}

// Shows what went wrong with a post or move the grid started; a silent abort shows nothing.
void Report(const std::exception& e) {
  if (dynamic_cast<const db::EAbort*>(&e)) return;
  ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
}

// The whole trimmed text must be a number that fits an int: " 24 " gives 24, while "24px", "+24",
// an empty text or an overflow gives nullopt.
std::optional<int> ReadInt(const std::string& text) {
  std::string t = Trim(text);
  int v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TsDbGridModel

TsDbGridModel::TsDbGridModel(TsDbGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

// Detaching here covers a model that goes away by itself; the grid's destructor has normally done
// it earlier, while the grid was still whole.
TsDbGridModel::~TsDbGridModel() { SetDataSource(nullptr); }

// Even asking for the count can trigger the postponed read, since the number of rows is not known
// before it. A valid parent gives 0 because the table has no child rows.
int TsDbGridModel::rowCount(const QModelIndex& parent) const {
  LoadIfAsked();
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TsDbGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.columns_.size());
}

// Position of a field in each row's values and texts, which follow the dataset's field order and
// not the columns. That is why columns can be moved, added or hidden without reading the rows
// again.
int TsDbGridModel::FieldSlot(const std::string& fieldName) const {
  for (size_t i = 0; i < fieldNames_.size(); ++i)
    if (db::SameName(fieldNames_[i], fieldName)) return static_cast<int>(i);
  return -1;
}

// Looked up by name at each call, so no field pointer outlives a closed dataset. Null means a
// closed dataset, a column out of range or a column naming no field, and callers must test for it.
db::Field* TsDbGridModel::ColumnField(int col) const {
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || col < 0 || col >= static_cast<int>(grid_.columns_.size())) return nullptr;
  return ds->FindField(grid_.columns_[static_cast<size_t>(col)].FieldName);
}

int TsDbGridModel::CurrentRow() const {
  LoadIfAsked();
  return current_;
}

// The plain value from the snapshot, used for ticks and for editing rows other than the current
// one; RowText gives the formatted text for display. An unknown row or field gives an empty string
// in both.
std::string TsDbGridModel::RowValue(int row, const std::string& fieldName) const {
  LoadIfAsked();
  int slot = FieldSlot(fieldName);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || slot < 0) return "";
  return rows_[static_cast<size_t>(row)].values[static_cast<size_t>(slot)];
}

std::string TsDbGridModel::RowText(int row, const std::string& fieldName) const {
  LoadIfAsked();
  int slot = FieldSlot(fieldName);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || slot < 0) return "";
  return rows_[static_cast<size_t>(row)].texts[static_cast<size_t>(slot)];
}

QVariant TsDbGridModel::data(const QModelIndex& index, int role) const {
  LoadIfAsked();
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) ||
      index.column() >= static_cast<int>(grid_.columns_.size()))
    return {};
  const TsDbColumn& c = grid_.columns_[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      // A check-box column gives no text, so that the tick stands alone in the cell.
      if (c.CheckBox) return {};
      return Q(RowText(index.row(), c.FieldName));
    case Qt::EditRole: {
      // For the row the dataset stands on, the editor starts from the live field, whose Text may
      // differ from the stored value. The dataset cannot answer for other rows without moving, so
      // these use the snapshot.
      if (index.row() == current_ || index.row() == insertRow_) {
        if (db::Field* f = ColumnField(index.column())) return Q(f->Text());
      }
      return Q(RowValue(index.row(), c.FieldName));
    }
    case Qt::CheckStateRole:
      if (!c.CheckBox) return {};
      // Exact comparison: with ValueChecked "Y", the values "y", "N" and an empty text all show as
      // not ticked.
      return RowValue(index.row(), c.FieldName) == c.ValueChecked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: return static_cast<int>(ToQt(c.Alignment));
    default: return {};
  }
}

Qt::ItemFlags TsDbGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TsDbColumn& c = grid_.columns_[static_cast<size_t>(index.column())];
  db::Field* f = ColumnField(index.column());
  db::DataSet* ds = DataSet();
  // ds needs no null test of its own: ColumnField returns a field only when there is an open
  // dataset, and the && chain stops at a null f.
  const bool writable = f && !f->ReadOnly && !f->Calculated() && !c.ReadOnly && !grid_.ReadOnly && ds->CanModify();
  // A check-box column becomes checkable but not editable, so Enter and typing open no text editor
  // on it and changes go through ToggleCheck.
  if (writable) fl |= c.CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return fl;
}

// The vertical header serves as a row marker: "*" for a new row, "I" for a row being edited, an
// arrow for the row in browse, nothing for the others. Whatever changes current_ or the state must
// therefore emit headerDataChanged for the rows concerned.
QVariant TsDbGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) {
      if (section != current_) return QString();
      db::DataSet* ds = DataSet();
      if (ds && ds->State() == db::DataSetState::Insert) return QStringLiteral("*");
      if (ds && ds->State() == db::DataSetState::Edit) return QStringLiteral("I");
      return QStringLiteral("▶");
    }
    return {};
  }
  if (section < 0 || section >= static_cast<int>(grid_.columns_.size())) return {};
  const TsDbColumn& c = grid_.columns_[static_cast<size_t>(section)];
  switch (role) {
    case Qt::DisplayRole: return Q(c.TitleCaption);
    case Qt::FontRole: return c.TitleFont.ToQFont();
    case Qt::ForegroundRole: return ColorFromNumber(c.TitleFont.color);
    case Qt::BackgroundRole: return ColorFromNumber(c.TitleColor);
    case Qt::TextAlignmentRole: return static_cast<int>(ToQt(c.TitleAlignment));
    default: return {};
  }
}

bool TsDbGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  if (role == Qt::CheckStateRole) return ToggleCheck(index.row(), index.column());
  if (role == Qt::EditRole) return WriteCell(index.row(), index.column(), value.toString().toStdString());
  return false;
}

// Writes one cell's text into the dataset. The row must become the dataset's current one first,
// then the dataset must be in edit state, and only then may the field be set. Returns false when
// the move or the field refused, with the message already shown.
bool TsDbGridModel::WriteCell(int row, int col, const std::string& text) {
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  try {
    if (row != current_) MoveTo(row);
    // MoveTo returns no result and reports its own errors. current_ changes through the
    // notification of a successful move, so testing it again tells whether the dataset really got
    // to the row.
    if (row != current_) return false;
    db::Field* f = ColumnField(col);
    if (!f) return false;
    if (!Editing(ds)) {
      if (f->Text() == text) return true;  // nothing changed: the row stays in browse
      ds->Edit();
    }
    f->SetText(text);
    return true;
  } catch (const std::exception& e) {
    Report(e);
    // The refused text is replaced on screen by what the field still holds.
    RefreshCurrent();
    return false;
  }
}

// Flips the live field, not the snapshot. With "Y" and "N" as the two values, "Y" becomes "N" and
// anything else, an empty value included, becomes "Y". The column number must be valid, as it is
// not checked here; the row goes through the same move and test as in WriteCell.
bool TsDbGridModel::ToggleCheck(int row, int col) {
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  const TsDbColumn& c = grid_.columns_[static_cast<size_t>(col)];
  if (!c.CheckBox) return false;
  try {
    if (row != current_) MoveTo(row);
    if (row != current_) return false;
    db::Field* f = ColumnField(col);
    if (!f) return false;
    const bool ticked = f->AsString() == c.ValueChecked;
    if (!Editing(ds)) ds->Edit();
    f->SetAsString(ticked ? c.ValueUnchecked : c.ValueChecked);
    return true;
  } catch (const std::exception& e) {
    Report(e);
    RefreshCurrent();
    return false;
  }
}

// Copies the dataset's current row into a snapshot row without moving the dataset. The order of
// the fields must match fieldNames_, because FieldSlot indexes both lists.
TsDbGridModel::RowData TsDbGridModel::ReadCurrent(db::DataSet& ds) const {
  RowData r;
  db::Bookmark b = ds.GetBookmark();
  // A row being inserted has no stored identity yet and gets id 0, as does a row without a valid
  // bookmark.
  r.id = ds.State() == db::DataSetState::Insert ? 0 : (b.valid ? b.id : 0);
  const int n = ds.FieldCount();
  r.values.reserve(static_cast<size_t>(n));
  r.texts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    db::Field& f = ds.Fields(i);
    try {
      r.values.push_back(f.AsString());
      r.texts.push_back(f.DisplayText());
    } catch (const std::exception&) {
      // Both lists are brought to the same length whichever of the two calls threw. If DisplayText
      // fails on field 2, values already has 3 entries and texts 2; the resize pads texts to 3,
      // and the later fields keep their slots.
      r.values.resize(static_cast<size_t>(i) + 1);
      r.texts.resize(static_cast<size_t>(i) + 1);
    }
  }
  return r;
}

// Empties the snapshot. The state is set to Fresh before the reset, so that a view asking for rows
// meanwhile gets the empty table and starts no read.
void TsDbGridModel::Clear() {
  Quiet quiet(grid_.following_);
  Nest busy(busy_);
  rows_state_ = RowsState::Fresh;
  beginResetModel();
  rows_.clear();
  current_ = -1;
  insertRow_ = -1;
  endResetModel();
}

// Brings the snapshot in line with the dataset in one of four ways: closed empties it, editing
// renews just the edited row, a hidden grid marks it stale, and otherwise all rows are read.
void TsDbGridModel::Reload() {
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) {
    fieldNames_.clear();
    // Columns set by hand survive a closed dataset; the ones derived from its fields go with them.
    if (!grid_.customColumns_) grid_.columns_.clear();
    Clear();
    grid_.ApplyColumnLook();
    return;
  }
  // Reading all rows would mean leaving the row being edited, so the walk is avoided here.
  // StateChanged goes first because it adds or removes the insert row, which decides the row
  // RefreshCurrent writes to.
  if (Editing(ds)) {
    if (rows_state_ == RowsState::Stale) return;  // read when asked
    Nest busy(busy_);
    StateChanged();
    RefreshCurrent();
    return;
  }
  // Reading every row of a big dataset for a grid nobody sees would cost the most of a run.
  if (!grid_.isVisible()) {
    // Columns that follow the fields follow them at once; rows of other fields are dropped.
    std::vector<std::string> names = ds->FieldNames();
    // Slots are positions in the field list, so rows read under another list would answer with the
    // wrong field's value. With the same list the old rows stay until the new read.
    if (names != fieldNames_) {
      Quiet quiet(grid_.following_);
      Nest busy(busy_);
      beginResetModel();
      fieldNames_ = std::move(names);
      rows_.clear();
      current_ = -1;
      insertRow_ = -1;
      if (!grid_.customColumns_) grid_.DefaultColumns();
      endResetModel();
      grid_.ApplyColumnLook();
    }
    // From here on EnsureLoaded or LoadIfAsked does the read, and until then Notify skips moves
    // and row changes.
    rows_state_ = RowsState::Stale;
    return;
  }
  ReadRows();
}

// Does the read that Reload put off, and nothing when none is pending or the model is already at
// work. It ignores viewBusy_, unlike LoadIfAsked, so call it directly where loading inside a view
// event is wanted. The const_cast is there because const queries such as rowCount lead here.
void TsDbGridModel::EnsureLoaded() const {
  if (rows_state_ != RowsState::Stale || busy_ > 0) return;
  auto* self = const_cast<TsDbGridModel*>(this);
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) {
    self->Reload();
  } else if (Editing(ds)) {
    Nest busy(self->busy_);
    // The edited row cannot be left for a walk, so the older rows stay and just this row is
    // renewed. EditSnapshot makes Notify read everything once the editing is over.
    self->rows_state_ = RowsState::EditSnapshot;
    self->StateChanged();
    self->RefreshCurrent();
  } else {
    // ReadRows and not Reload, since Reload would merely mark the rows stale again while the grid
    // does not count as visible.
    self->ReadRows();
  }
}

// Entry point for the row queries. Inside the view's own event handling or layout it does not
// load, because a model reset there would pull the rows away from under the view.
void TsDbGridModel::LoadIfAsked() const {
  if (rows_state_ == RowsState::Stale && busy_ == 0 && grid_.viewBusy_ == 0) EnsureLoaded();
}

// Walks the whole dataset and swaps the result in with one model reset. The dataset must be open
// and not in edit or insert state; both callers check this, and there is no null test here. The
// rows are gathered in a local list, so the model stays consistent during the walk.
void TsDbGridModel::ReadRows() {
  db::DataSet* ds = DataSet();
  Nest busy(busy_);
  // Set before the walk, so that nothing asking for rows in the meantime sees a read still
  // pending.
  rows_state_ = RowsState::Fresh;
  std::vector<std::string> names = ds->FieldNames();
  std::vector<RowData> rows;
  int current = -1;
  {
    // Walk the rows without the dataset's scroll handlers and without telling its controls.
    struct Walk {
      db::DataSet& ds;
      db::DataSet::Event before, after;
      // The handlers are moved out and then cleared outright, since a move alone does not promise
      // to leave them empty. The destructor puts them back, also when the walk ends by an
      // exception.
      explicit Walk(db::DataSet& d) : ds(d), before(std::move(d.BeforeScroll)), after(std::move(d.AfterScroll)) {
        ds.BeforeScroll = nullptr;
        ds.AfterScroll = nullptr;
        Walking().insert(&ds);
        ds.DisableControls();
      }
      // The order matters: EnableControls may notify, so the dataset is taken out of the set after
      // it, and the scroll handlers return last.
      ~Walk() {
        ds.EnableControls();
        Walking().erase(&ds);
        ds.BeforeScroll = std::move(before);
        ds.AfterScroll = std::move(after);
      }
    } walk(*ds);
    db::Bookmark here = ds->GetBookmark();
    try {
      ds->First();
      while (!ds->Eof()) {
        rows.push_back(ReadCurrent(*ds));
        // Row numbers may have shifted since the last read, so the old position is found again by
        // bookmark id.
        if (here.valid && rows.back().id == here.id) current = static_cast<int>(rows.size()) - 1;
        ds->Next();
      }
      // Back to the row the dataset stood on. If that row did not come up in the walk, the first
      // row becomes current in both dataset and snapshot; with no rows at all current stays -1.
      if (here.valid && current >= 0) {
        ds->GotoBookmark(here);
      } else if (!rows.empty()) {
        ds->First();
        current = 0;
      }
    } catch (const std::exception&) {
      // A row that cannot be read ends the walk; what was read is shown.
    }
  }
  const bool fieldsChanged = names != fieldNames_;
  Quiet quiet(grid_.following_);
  beginResetModel();
  fieldNames_ = std::move(names);
  rows_ = std::move(rows);
  current_ = current;
  insertRow_ = -1;
  // Derived columns are rebuilt when the field list differs, not at each read, so widths and
  // titles the user changed survive a plain refresh. It happens within the reset because the
  // column count can change.
  if (fieldsChanged && !grid_.customColumns_) grid_.DefaultColumns();
  endResetModel();
  grid_.ApplyColumnLook();
  // Comes after the reset, which drops the view's current cell; this selects the dataset's row
  // again.
  grid_.FollowCursor();
}

// Reads again the one snapshot row that stands for the dataset's current record and has its cells
// and row marker redrawn. It does nothing while there is no current row.
void TsDbGridModel::RefreshCurrent() {
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  int row = insertRow_ >= 0 ? insertRow_ : current_;
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  RowData r = ReadCurrent(*ds);
  // An existing row keeps the id it was read with, so SyncCurrent can still find it by bookmark.
  // An insert row takes the id from ReadCurrent.
  if (insertRow_ < 0) r.id = rows_[static_cast<size_t>(row)].id;
  rows_[static_cast<size_t>(row)] = std::move(r);
  emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
  emit headerDataChanged(Qt::Vertical, row, row);
}

// Finds the snapshot row for the dataset's position after a scroll and moves the marker and the
// selection there. Without a valid bookmark there is no current row, and current_ becomes -1.
void TsDbGridModel::SyncCurrent() {
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  db::Bookmark b = ds->GetBookmark();
  int found = -1;
  if (b.valid) {
    // A scroll mostly goes one row on or back, so the neighbours are tried before the full search:
    // from row 4 it looks at 4, 5 and 3.
    for (int cand : {current_, current_ + 1, current_ - 1})
      if (cand >= 0 && cand < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(cand)].id == b.id) found = cand;
    if (found < 0) {
      for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == b.id) {
          found = static_cast<int>(i);
          break;
        }
    }
    if (found < 0) {
      Reload();  // a row the snapshot does not hold: read again
      return;
    }
  }
  int old = current_;
  current_ = found;
  // Both markers need redrawing: the row that was left and the row that was reached.
  if (old >= 0 && old < static_cast<int>(rows_.size())) emit headerDataChanged(Qt::Vertical, old, old);
  if (found >= 0) emit headerDataChanged(Qt::Vertical, found, found);
  grid_.FollowCursor();
}

// Adds a snapshot row when an insert starts and removes it when the insert ends. insertRow_ tells
// which has been done already, so calling this again in the same state adds no second row.
void TsDbGridModel::StateChanged() {
  db::DataSet* ds = DataSet();
  db::DataSetState st = ds ? ds->State() : db::DataSetState::Inactive;
  Quiet quiet(grid_.following_);
  if (st == db::DataSetState::Insert && insertRow_ < 0) {
    // A new row the grid appended shows at the end, any other where the cursor stood.
    int pos = current_ >= 0 && !grid_.appending_ ? current_ : static_cast<int>(rows_.size());
    // With 5 rows and the cursor on row 2, an inserted row takes place 2 and the old row 2 becomes
    // 3; an appended one takes place 5.
    beginInsertRows(QModelIndex(), pos, pos);
    rows_.insert(rows_.begin() + pos, ReadCurrent(*ds));
    insertRow_ = pos;
    current_ = pos;
    endInsertRows();
    grid_.FollowCursor();
  } else if (st != db::DataSetState::Insert && insertRow_ >= 0) {
    int pos = insertRow_;
    beginRemoveRows(QModelIndex(), pos, pos);
    rows_.erase(rows_.begin() + pos);
    insertRow_ = -1;
    // The place of the removed row says nothing about where the dataset now stands, so there is no
    // current row until a later SyncCurrent or read finds it.
    current_ = -1;
    endRemoveRows();
  }
  if (current_ >= 0) emit headerDataChanged(Qt::Vertical, current_, current_);
}

void TsDbGridModel::Notify(db::DataEvent event, db::Field*) {
  db::DataSet* ds = DataSet();
  if (ds && Walking().count(ds)) return;
  // The view asks the model for data while these changes are made; the raised level keeps such
  // questions from starting a read halfway through.
  Nest busy(busy_);
  if (rows_state_ == RowsState::Stale) {
    // Moves and row changes are in the rows read when they are asked for.
    switch (event) {
      case db::DataEvent::DataSetChange: Reload(); break;
      case db::DataEvent::StateChange:
        if (!ds || !ds->Active()) Reload();
        break;
      // The dataset asks for pending input, so text still in the open cell editor goes to its
      // field now. This must work for a stale snapshot as well, or the typed text would be left
      // out.
      case db::DataEvent::UpdateData: grid_.delegate_->CommitOpenEditor(); break;
      case db::DataEvent::LayoutChange: ColumnsChanged(); break;
      default: break;
    }
    return;
  }
  switch (event) {
    case db::DataEvent::DataSetChange: Reload(); break;
    case db::DataEvent::DataSetScroll:
      // While a row is edited the dataset has not gone to another row, so its values are renewed
      // instead of a new position being sought.
      if (Editing(ds))
        RefreshCurrent();
      else
        SyncCurrent();
      break;
    case db::DataEvent::RecordChange:
    case db::DataEvent::FieldChange: RefreshCurrent(); break;
    case db::DataEvent::StateChange:
      if (!ds || !ds->Active()) {
        Reload();
      } else {
        StateChanged();
      }
      break;
    case db::DataEvent::UpdateData: grid_.delegate_->CommitOpenEditor(); break;
    case db::DataEvent::LayoutChange: ColumnsChanged(); break;
  }
  // An edit that began on old rows has ended, so the full read is made up for. If the event above
  // already led to a Reload, the state has changed and no second one follows.
  if (rows_state_ == RowsState::EditSnapshot && !Editing(ds)) {
    rows_state_ = RowsState::Fresh;
    Reload();
  }
}

// Takes the dataset to a snapshot row, first settling an edit in progress. current_ is not set
// here; it follows from the notification the move causes. The current row and a row being inserted
// are left alone.
void TsDbGridModel::MoveTo(int row) {
  LoadIfAsked();
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || row < 0 || row >= static_cast<int>(rows_.size()) || row == current_ ||
      row == insertRow_)
    return;
  // The id is copied before anything else happens, because posting the edited row can rebuild
  // rows_ and make the row number stand for another record.
  const int64_t id = rows_[static_cast<size_t>(row)].id;
  try {
    if (Editing(ds)) {
      // Typed text has to be in the field before CheckBrowseMode settles the edit. If that throws,
      // GotoBookmark is not reached and the dataset stays on its row.
      grid_.delegate_->CommitOpenEditor();
      ds->CheckBrowseMode();
    }
    db::Bookmark b;
    b.id = id;
    b.valid = true;
    ds->GotoBookmark(b);
  } catch (const std::exception& e) {
    Report(e);
    // The view may already have selected the target row; this takes the selection back to where
    // the dataset is.
    grid_.FollowCursor();
  }
}

// The columns live in the grid, so an empty reset is enough to make the view ask for counts,
// headers and cells again. The reset loses widths, hidden columns and the current cell, which the
// last two calls restore.
void TsDbGridModel::ColumnsChanged() {
  Quiet quiet(grid_.following_);
  Nest busy(busy_);
  beginResetModel();
  endResetModel();
  grid_.ApplyColumnLook();
  grid_.FollowCursor();
}

// ---------------------------------------------------------------------------------------
// TsDbGridDelegate

TsDbGridDelegate::TsDbGridDelegate(TsDbGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

// Paints a cell in its column's font and colours. The selection colours replace these next, and
// OnCellAttr comes last, so a handler has the final word even on a selected cell.
void TsDbGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const int col = index.column();
  if (col < 0 || col >= static_cast<int>(grid_.columns_.size())) return;
  const TsDbColumn& c = grid_.columns_[static_cast<size_t>(col)];
  TsCellState st;
  st.Row = index.row();
  st.Col = col;
  st.Selected = (opt.state & QStyle::State_Selected) != 0;
  st.Focused = grid_.hasFocus();
  st.CurrentRow = index.row() == grid_.model_->CurrentRow();
  TsCellCanvas canvas;
  canvas.Font = c.Font.ToQFont();
  canvas.FontColor = ColorFromNumber(c.Font.color);
  canvas.Brush = ColorFromNumber(c.Color);
  if (st.Selected) {
    canvas.Brush = opt.palette.color(QPalette::Highlight);
    canvas.FontColor = opt.palette.color(QPalette::HighlightedText);
  }
  if (grid_.OnCellAttr) grid_.OnCellAttr(grid_, c, canvas, st);
  opt.font = canvas.Font;
  opt.fontMetrics = QFontMetrics(canvas.Font);
  opt.backgroundBrush = QBrush(canvas.Brush);
  opt.palette.setColor(QPalette::Text, canvas.FontColor);
  // Both text roles get the canvas colour, so the style draws the same text colour whichever of
  // the two it picks.
  opt.palette.setColor(QPalette::HighlightedText, canvas.FontColor);
  opt.state &= ~QStyle::State_Selected;  // the canvas brush already says it
  painter->fillRect(opt.rect, opt.backgroundBrush);
  const QWidget* w = opt.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

// Creates a combo box for a field with a pick list and the standard editor otherwise, and
// remembers it in editor_ for CommitOpenEditor, CloseOpenEditor and the key filter.
QWidget* TsDbGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  QWidget* w = nullptr;
  if (index.column() < static_cast<int>(grid_.columns_.size())) {
    const TsDbColumn& c = grid_.columns_[static_cast<size_t>(index.column())];
    if (const std::vector<std::string>* items = grid_.PickList(c.FieldName)) {
      auto* box = new QComboBox(parent);
      box->setObjectName("InplacePickList");
      // Editable with NoInsert: a value outside the list can be typed, but it is not added to the
      // choices.
      box->setEditable(true);
      box->setInsertPolicy(QComboBox::NoInsert);
      for (const std::string& i : *items) box->addItem(QString::fromStdString(i));
      w = box;
    }
  }
  if (!w) w = QStyledItemDelegate::createEditor(parent, option, index);
  if (w && index.column() < static_cast<int>(grid_.columns_.size())) {
    const TsDbColumn& c = grid_.columns_[static_cast<size_t>(index.column())];
    w->setFont(c.Font.ToQFont());
    // A pick-list box is no QLineEdit itself, so alignment and input limits go to the plain text
    // editor alone.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setAlignment(ToQt(c.Alignment));
      e->setObjectName("InplaceEdit");
      db::DataSet* ds = grid_.DataSet();
      LimitInputToField(*e, ds && ds->Active() ? ds->FindField(c.FieldName) : nullptr);
    }
  }
  editor_ = w;
  return w;
}

void TsDbGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // The editor being destroyed may not be the remembered one: CloseOpenEditor forgets it
  // beforehand, and another editor may have been opened since.
  if (editor == editor_) editor_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

void TsDbGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    box->setCurrentText(index.data(Qt::EditRole).toString());
    // With the whole text selected, the first character typed replaces the old value.
    if (box->lineEdit()) box->lineEdit()->selectAll();
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
  if (auto* e = qobject_cast<QLineEdit*>(editor)) e->selectAll();
}

// Writes the typed text to the field and leaves the editor open. The target is the view's current
// cell, so it has to run before the selection moves on. A refused text is reported in WriteCell
// and throws nothing here.
void TsDbGridDelegate::CommitOpenEditor() {
  if (!editor_) return;
  QWidget* e = editor_;
  QModelIndex idx = grid_.currentIndex();
  if (idx.isValid()) setModelData(e, grid_.model(), idx);
}

void TsDbGridDelegate::CloseOpenEditor() {
  if (!editor_) return;
  QWidget* e = editor_;
  emit commitData(e);
  emit closeEditor(e, QAbstractItemDelegate::NoHint);
  // Cleared at once and not when the widget is finally destroyed, because callers go straight on
  // to AfterEnter, which does nothing while EditorOpen is true.
  editor_ = nullptr;
}

// Takes Enter and, if the grid has a key handler, the function keys out of the open editor. The
// editor is closed first in both cases, so that what follows works on the written field and not on
// the old value.
bool TsDbGridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress && object == editor_) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      const bool shift = ke->modifiers() & Qt::ShiftModifier;
      CloseOpenEditor();
      if (shift)
        grid_.ShiftEnter();
      else
        grid_.AfterEnter();
      return true;
    }
    // Function keys reach the grid's key handler before the editor: what was typed goes to
    // the field first.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12 && grid_.OnKeyDown) {
      const Qt::KeyboardModifiers mods = ke->modifiers();
      CloseOpenEditor();
      grid_.SendKey(key, mods);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------------------------------
// TsDbGrid

TsDbGrid::TsDbGrid(QWidget* parent) : QTableView(parent) {
  model_ = new TsDbGridModel(*this);
  delegate_ = new TsDbGridDelegate(*this);
  setModel(model_);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                  QAbstractItemView::SelectedClicked);
  // Qt's own minimum could otherwise widen or heighten sections that a stored layout wants
  // smaller.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  verticalHeader()->setFixedWidth(14);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setMinimumSectionSize(1);
  gridFont_ = FontSpec();
  setFont(gridFont_.ToQFont());
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // Keeps a width the user dragged. Hiding a section is reported as a resize to 0 as well, so
    // without the applying_ test ApplyColumnLook would wipe out the width of a hidden column.
    if (!applying_ && section >= 0 && section < static_cast<int>(columns_.size()))
      columns_[static_cast<size_t>(section)].Width = size;
  });
}

// The model is a child object and is deleted by the base class, after the grid's own members are
// gone. Detaching it now keeps a late notification from reaching them.
TsDbGrid::~TsDbGrid() { model_->SetDataSource(nullptr); }

db::DataSet* TsDbGrid::DataSet() const { return source_ ? source_->GetDataSet() : nullptr; }

void TsDbGrid::SetDataSource(db::DataSource* ds) {
  // source_ must be set before Reload, because DefaultColumns asks the grid, not the model, for
  // its dataset.
  source_ = ds;
  model_->SetDataSource(ds);
  model_->Reload();
}

bool TsDbGrid::EditorOpen() const { return delegate_->OpenEditor() != nullptr; }
QWidget* TsDbGrid::CellEditor() const { return delegate_->OpenEditor(); }

// Builds one column for each visible field. The model calls it within a reset, since it changes
// the column count.
void TsDbGrid::DefaultColumns() {
  columns_.clear();
  db::DataSet* ds = DataSet();
  if (!ds) return;
  QFontMetrics fm(gridFont_.ToQFont());
  const int charWidth = std::max(1, fm.averageCharWidth());
  for (int i = 0; i < ds->FieldCount(); ++i) {
    db::Field& f = ds->Fields(i);
    if (!f.Visible) continue;
    TsDbColumn c;
    c.FieldName = f.FieldName();
    c.TitleCaption = f.Label();
    int chars = f.DisplayWidth > 0 ? f.DisplayWidth : (db::IsTextType(f.DataType()) ? std::min(f.Size(), 30) : 10);
    // With a 7 pixel character, a text field of size 50 without DisplayWidth counts as 30
    // characters and gets 30 * 7 + 6 = 216 pixels; a number counts as 10 and gets 76. A longer
    // caption widens the column, and 24 is the least.
    c.Width = std::max({chars * charWidth + 6, fm.horizontalAdvance(Q(c.TitleCaption)) + 8, 24});
    c.Font = gridFont_;
    c.TitleFont = gridFont_;
    if (!db::IsTextType(f.DataType()) && !db::IsDateType(f.DataType()) && f.DataType() != db::FieldType::Boolean)
      c.Alignment = TsAlignment::Right;
    columns_.push_back(std::move(c));
  }
}

// The first call throws away the derived columns, and from then on the field list no longer
// rebuilds them. The returned reference points into columns_ and holds until the list is next
// changed.
TsDbColumn& TsDbGrid::AddColumn(const std::string& fieldName, const std::string& title, int width) {
  if (!customColumns_) columns_.clear();
  customColumns_ = true;
  TsDbColumn c;
  c.FieldName = fieldName;
  c.TitleCaption = title;
  if (title.empty()) {
    db::DataSet* ds = DataSet();
    if (db::Field* f = ds ? ds->FindField(fieldName) : nullptr) c.TitleCaption = f->Label();
  }
  c.Width = width;
  c.Font = gridFont_;
  c.TitleFont = gridFont_;
  columns_.push_back(std::move(c));
  ColumnsChanged();
  return columns_.back();
}

// Even an empty list counts as set by hand, so the grid then stays without columns instead of
// going back to the fields.
void TsDbGrid::SetColumns(std::vector<TsDbColumn> columns) {
  columns_ = std::move(columns);
  customColumns_ = true;
  ColumnsChanged();
}

void TsDbGrid::ColumnsChanged() { model_->ColumnsChanged(); }

// Puts the stored widths and visibility onto the view. It has to run again after each model reset,
// because the header starts over with its defaults.
void TsDbGrid::ApplyColumnLook() {
  applying_ = true;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const int c = static_cast<int>(i);
    setColumnWidth(c, columns_[i].Width);
    setColumnHidden(c, !columns_[i].Visible);
  }
  applying_ = false;
  viewport()->update();
  horizontalHeader()->viewport()->update();
}

int TsDbGrid::ColumnIndexOf(const std::string& fieldName) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (db::SameName(columns_[i].FieldName, fieldName)) return static_cast<int>(i);
  return -1;
}

// Replaces the field's earlier list. An empty list just removes it, and the cell gets its plain
// editor back.
void TsDbGrid::SetPickList(const std::string& fieldName, std::vector<std::string> items) {
  auto it = std::find_if(pickLists_.begin(), pickLists_.end(),
                         [&](const auto& p) { return db::SameName(p.first, fieldName); });
  if (it != pickLists_.end()) pickLists_.erase(it);
  if (!items.empty()) pickLists_.emplace_back(fieldName, std::move(items));
}

// The pointer leads into pickLists_ and is good until the next SetPickList.
const std::vector<std::string>* TsDbGrid::PickList(const std::string& fieldName) const {
  for (const auto& [f, items] : pickLists_)
    if (db::SameName(f, fieldName)) return &items;
  return nullptr;
}

// selectedCol_ may be left over from a longer column list, so it is clamped: 7 with 3 columns
// gives 2. The result is -1 just when there are no columns.
int TsDbGrid::SelectedIndex() const {
  if (columns_.empty()) return -1;
  return std::clamp(selectedCol_, 0, static_cast<int>(columns_.size()) - 1);
}

void TsDbGrid::SetSelectedIndex(int col) {
  if (col < 0 || col >= static_cast<int>(columns_.size())) return;
  const bool changed = col != selectedCol_;
  selectedCol_ = col;
  const int row = model_->CurrentRow();
  if (row >= 0) {
    // The flag stops currentChanged from handling this as a user's move, so OnColEnter is called
    // once, below. Without a current row the column is merely remembered for the next
    // FollowCursor.
    following_ = true;
    setCurrentIndex(model_->index(row, col));
    following_ = false;
  }
  if (changed && OnColEnter) OnColEnter(*this);
}

TsDbColumn* TsDbGrid::SelectedColumn() {
  int i = SelectedIndex();
  return i < 0 ? nullptr : &columns_[static_cast<size_t>(i)];
}

// Selects the dataset's row in the view, in the column selected last. At the end it sets
// following_ to false outright, even under a caller's Quiet, so call it after the structural
// change is finished.
void TsDbGrid::FollowCursor() {
  const int row = model_->CurrentRow();
  if (row < 0 || columns_.empty()) return;
  following_ = true;
  QModelIndex idx = model_->index(row, SelectedIndex());
  if (currentIndex() != idx) setCurrentIndex(idx);
  scrollTo(idx);
  following_ = false;
}

void TsDbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The base class runs first because it commits and closes the editor of the cell being left,
  // before MoveTo settles the row.
  QTableView::currentChanged(current, previous);
  if (!current.isValid()) return;
  const bool colChanged = current.column() != selectedCol_;
  if (!following_) {
    // Set before MoveTo, so that a refused move, which ends in FollowCursor, goes back to the old
    // row but stays in the column the user chose.
    selectedCol_ = current.column();
    if (current.row() != model_->CurrentRow()) model_->MoveTo(current.row());
    if (colChanged && OnColEnter) OnColEnter(*this);
  }
}

void TsDbGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (OnDblClick) OnDblClick(*this);
}

bool TsDbGrid::event(QEvent* event) {
  // Marks the time spent inside the view's event handling; LoadIfAsked starts no read during it.
  Nest busy(viewBusy_);
  return QTableView::event(event);
}

void TsDbGrid::doItemsLayout() {
  Nest busy(viewBusy_);
  QTableView::doItemsLayout();
}

void TsDbGrid::showEvent(QShowEvent* event) {
  // A show event arrives through event(), where viewBusy_ already blocks LoadIfAsked, so the
  // postponed read is asked for directly.
  model_->EnsureLoaded();
  QTableView::showEvent(event);
}

// Changes the titles and the font for columns created later. Cells of existing columns keep their
// own Font.
void TsDbGrid::SetGridFont(const FontSpec& font) {
  gridFont_ = font;
  setFont(font.ToQFont());
  for (auto& c : columns_) c.TitleFont = font;
  horizontalHeader()->viewport()->update();
  viewport()->update();
}

// Colours the empty area and the titles; the cells of existing columns keep their own Color.
void TsDbGrid::SetGridColor(int color) {
  gridColor_ = color;
  QPalette p = palette();
  p.setColor(QPalette::Base, ColorFromNumber(color));
  setPalette(p);
  for (auto& c : columns_) c.TitleColor = color;
  horizontalHeader()->viewport()->update();
  viewport()->update();
}

int TsDbGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TsDbGrid::SetDefaultRowHeight(int height) {
  if (height > 0) verticalHeader()->setDefaultSectionSize(height);
}

void TsDbGrid::ResetRowHeight() {
  if (DefaultRowHeight() != kDefaultRowHeight) SetDefaultRowHeight(kDefaultRowHeight);
}

void TsDbGrid::ApplyRowHeight(int height) {
  // Falls back step by step: a height of 0 with 28 kept gives 28, and with nothing kept either the
  // default height.
  SetDefaultRowHeight(height > 0 ? height : KeptRowHeight > 0 ? KeptRowHeight : kDefaultRowHeight);
}

int TsDbGrid::RowCount() const { return model_->rowCount() + FixedRows(); }

// Counts columns that fit in full: three of 100 pixels in a 250 pixel viewport give 2.
int TsDbGrid::VisibleColCount() const {
  int n = 0;
  const int w = viewport()->width();
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    if (isColumnHidden(i)) continue;
    int x = columnViewportPosition(i);
    if (x >= 0 && x + columnWidth(i) <= w) ++n;
  }
  return n;
}

int TsDbGrid::VisibleRowCount() const {
  const int h = std::max(1, DefaultRowHeight());
  return std::min(viewport()->height() / h, model_->rowCount());
}

// Searches to the right and goes on from the start: from column 3 of 4 the next candidate is (3 +
// 1) % 4 = 0. If no other column is visible the result is col itself, and with no columns the
// loop, and so the division, is skipped.
int TsDbGrid::NextVisibleColumn(int col) const {
  const int n = static_cast<int>(columns_.size());
  for (int step = 1; step <= n; ++step) {
    int c = (col + step) % n;
    if (columns_[static_cast<size_t>(c)].Visible) return c;
  }
  return col;
}

// Keys pass through OnKeyDown, then the grid's own keys, the arrows at the end of the data,
// Escape, and at last the table view.
void TsDbGrid::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (OnKeyDown) {
    // The handler gets key by reference and may set it to 0 to swallow it. Another value counts
    // for the grid's own checks below, but the table view still receives the original event.
    OnKeyDown(*this, key, event->modifiers());
    if (key == 0) {
      event->accept();
      return;
    }
  }
  if (HandleKey(key, event->modifiers())) {
    event->accept();
    return;
  }
  if ((key == Qt::Key_Down || key == Qt::Key_Up) && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
      ArrowKey(key)) {
    event->accept();
    return;
  }
  // Cancels the whole row, and so applies just while no cell editor is open.
  if (key == Qt::Key_Escape && !EditorOpen() && Editing(DataSet())) {
    try {
      DataSet()->Cancel();
    } catch (const std::exception& e) {
      Report(e);
    }
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// Lets Down on the last row begin a new one and Up drop a new row nobody touched. True means the
// key is used up, also after a reported error, so the view does not move as well.
bool TsDbGrid::ArrowKey(int key) {
  db::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  const bool freshRow = ds->State() == db::DataSetState::Insert && !ds->Modified();
  try {
    if (key == Qt::Key_Up) {
      if (!freshRow) return false;
      ds->Cancel();  // an untouched new row goes away
      return true;
    }
    if (freshRow) return true;  // an untouched new row gets no second one
    const int rows = model_->rowCount();
    // An empty table counts as standing on its last row, so Down can create the first record.
    const bool lastRow = rows == 0 || model_->CurrentRow() == rows - 1;
    if (!lastRow || ReadOnly || !ds->CanModify()) return false;
    delegate_->CommitOpenEditor();
    StartNewRow();
  } catch (const std::exception& e) {
    Report(e);
  }
  return true;
}

// Appends a row and lets the dataset's exceptions through to the caller. The pending read comes
// first, so that "at the end" refers to the loaded rows. StateChanged reads appending_ while
// Append is running, and the flag must be cleared on a throw too, or a later plain insert would
// also be shown at the end.
void TsDbGrid::StartNewRow() {
  db::DataSet* ds = DataSet();
  if (!ds) return;
  model_->EnsureLoaded();
  appending_ = true;
  try {
    ds->Append();
  } catch (...) {
    appending_ = false;
    throw;
  }
  appending_ = false;
}

// Goes straight to keyPressEvent, so the key takes the same path as a typed one, OnKeyDown
// included.
void TsDbGrid::SendKey(int key, Qt::KeyboardModifiers shift) {
  QKeyEvent ev(QEvent::KeyPress, key, shift);
  keyPressEvent(&ev);
}

bool TsDbGrid::HandleKey(int key, Qt::KeyboardModifiers shift) {
  // Needed here because the row queries do not load by themselves during a key event.
  model_->EnsureLoaded();
  const bool ctrl = shift & Qt::ControlModifier;
  if (ctrl && key >= Qt::Key_F6 && key <= Qt::Key_F12) {
    LayoutKey(key);
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (shift & Qt::ShiftModifier) {
      ShiftEnter();
      return true;
    }
    // The ordinary handling opens the cell editor where the cell can be edited; then the
    // move along the row of a row being edited.
    QModelIndex idx = currentIndex();
    if (!EditorOpen() && idx.isValid() && (model_->flags(idx) & Qt::ItemIsEditable)) edit(idx);
    AfterEnter();
    return true;
  }
  return false;
}

// Goes one visible column on, from the last back to the first, but just in a row being edited with
// its cell editor closed. In browse the selection stays where it is.
void TsDbGrid::AfterEnter() {
  if (EditorOpen() || !Editing(DataSet()) || columns_.empty()) return;
  SetSelectedIndex(NextVisibleColumn(SelectedIndex()));
}

// Writes the open cell, posts the row and then carries out the grid's configured action. With
// sDg_None nothing happens at all, not even the post; a failed post is reported and the focus
// stays here.
void TsDbGrid::ShiftEnter() {
  if (ShiftEnterAction == sDg_None) return;
  delegate_->CloseOpenEditor();
  db::DataSet* ds = DataSet();
  try {
    if (Editing(ds)) ds->Post();
  } catch (const std::exception& e) {
    Report(e);
    return;
  }
  QWidget* target = NextDg ? NextDg : this;
  switch (ShiftEnterAction) {
    case sDg_Next: target->setFocus(); break;
    case sDg_NextInsert: {
      target->setFocus();
      // NextDg may be some other widget, which then just gets the focus. Another grid has its
      // dataset opened if need be and a new row started.
      auto* g = dynamic_cast<TsDbGrid*>(target);
      if (db::DataSet* next = g ? g->DataSet() : nullptr) {
        try {
          if (!next->Active()) next->Open();
          g->StartNewRow();
        } catch (const std::exception& e) {
          Report(e);
        }
      }
      break;
    }
    case sDg_PickClose:
      Picked = true;
      if (parentWidget() && parentWidget()->isWindow()) parentWidget()->close();
      break;
    case sDg_None:
    // For sDg_Post the work is already done by the post above.
    case sDg_Post: break;
  }
}

void TsDbGrid::LayoutKey(int key) {
  ui::DialogService& dlg = ui::Dialogs();
  // Points into columns_, and is null when the grid has no columns.
  TsDbColumn* col = SelectedColumn();
  switch (key) {
    case Qt::Key_F6: {
      db::DataSet* ds = DataSet();
      if (!ds || !ds->Active() || model_->rowCount() == 0) return;
      auto answer = dlg.Input("設定列高", "設定列高     : ", std::to_string(KeptRowHeight));
      if (!answer) return;
      // Not a number (or no height at all) keeps the height the rows have.
      std::optional<int> h = ReadInt(*answer);
      if (!h || *h < 0) return;
      // Stored before ApplyRowHeight, which falls back on it. An answer of 0 therefore clears the
      // kept height and returns to the default, while "-3" or "30px" has left everything as it
      // was.
      KeptRowHeight = *h;
      ApplyRowHeight(*h);
      return;
    }
    case Qt::Key_F7: {
      if (!col) return;
      auto answer = dlg.Input("更改欄位標題", "更改欄位標題     : ", col->TitleCaption);
      if (!answer) return;
      col->TitleCaption = *answer;
      model_->headerDataChanged(Qt::Horizontal, SelectedIndex(), SelectedIndex());
      return;
    }
    case Qt::Key_F8: {
      if (!col || !sTable_FontBox) return;
      if (auto f = sTable_FontBox(col->Font)) {
        col->Font = *f;
        col->TitleFont = *f;
      }
      break;
    }
    case Qt::Key_F9: {
      if (!col || !sTable_ColorBox) return;
      if (auto c = sTable_ColorBox(col->Color)) {
        col->Color = *c;
        col->TitleColor = *c;
      }
      break;
    }
    case Qt::Key_F10: {
      auto answer = dlg.Input("下次執行前 還原本視窗各項設定", "還原設定  Y/N   : ", "N");
      if (!answer) return;
      // Any answer other than Y or y, an empty one included, switches the setting off again.
      RestoreProperty = *answer == "Y" || *answer == "y";
      return;
    }
    case Qt::Key_F11: {
      if (!sTable_FontBox) return;
      if (auto f = sTable_FontBox(gridFont_)) SetGridFont(*f);
      break;
    }
    case Qt::Key_F12: {
      if (!sTable_ColorBox) return;
      if (auto c = sTable_ColorBox(gridColor_)) SetGridColor(*c);
      break;
    }
    default: return;
  }
  // Reached by the font and colour keys, also after a cancelled dialog; the other keys return
  // earlier because they need no full redraw.
  model_->headerDataChanged(Qt::Horizontal, 0, std::max(0, static_cast<int>(columns_.size()) - 1));
  viewport()->update();
}

// ---------------------------------------------------------------------------------------
// Layouts

std::string TsDbGridLayout::GridName() const { return grid_.objectName().toStdString(); }
int TsDbGridLayout::GridTag() const { return grid_.Tag; }
bool TsDbGridLayout::HasDataSource() const { return grid_.DataSource() != nullptr; }
bool TsDbGridLayout::HasDataSet() const { return grid_.DataSet() != nullptr; }
bool TsDbGridLayout::RestoreProperty() const { return grid_.RestoreProperty; }
int TsDbGridLayout::KeptRowHeight() const { return grid_.KeptRowHeight; }

void TsDbGridLayout::SetKeptRowHeight(int height) {
  grid_.KeptRowHeight = height;
  grid_.ApplyRowHeight(height);
}

void TsDbGridLayout::ResetRowHeight() { grid_.ResetRowHeight(); }
FontSpec TsDbGridLayout::GridFont() const { return grid_.GridFont(); }
void TsDbGridLayout::SetGridFont(const FontSpec& font) { grid_.SetGridFont(font); }

TGridColumnLayout TsDbGridLayout::ToLayout(const TsDbColumn& c) {
  TGridColumnLayout l;
  l.fieldName = c.FieldName;
  l.width = c.Width;
  l.title = c.TitleCaption;
  l.readOnly = c.ReadOnly;
  l.font = c.Font;
  l.imeMode = c.ImeMode;
  l.color = c.Color;
  l.visible = c.Visible;
  l.alignment = c.Alignment == TsAlignment::Right    ? TGridColumnLayout::Align::Right
                : c.Alignment == TsAlignment::Center ? TGridColumnLayout::Align::Center
                                                     : TGridColumnLayout::Align::Left;
  return l;
}

// Overwrites a column in place, so what is not assigned here, such as the title font and the
// check-box values, stays. The stored input mode is not taken over, and the title takes the
// alignment of the cells.
void TsDbGridLayout::FromLayout(const TGridColumnLayout& l, TsDbColumn& c) {
  c.FieldName = l.fieldName;
  c.Width = l.width;
  c.TitleCaption = l.title;
  c.ReadOnly = l.readOnly;
  c.Font = l.font;
  c.ImeMode = "imDontCare";
  c.ImeName.clear();
  c.Color = l.color;
  c.Visible = l.visible;
  c.Alignment = l.alignment == TGridColumnLayout::Align::Right    ? TsAlignment::Right
                : l.alignment == TGridColumnLayout::Align::Center ? TsAlignment::Center
                                                                  : TsAlignment::Left;
  c.TitleAlignment = c.Alignment;
}

std::vector<TGridColumnLayout> TsDbGridLayout::Columns() const {
  std::vector<TGridColumnLayout> out;
  for (const auto& c : grid_.Columns()) out.push_back(ToLayout(c));
  return out;
}

// Matches by position, not by field name. Five stored columns on a grid with three apply the first
// three; with three stored and five present, the last two stay as they are. The grid's columns
// count as set by hand afterwards.
void TsDbGridLayout::SetColumns(const std::vector<TGridColumnLayout>& columns) {
  std::vector<TsDbColumn> cols = grid_.Columns();
  for (size_t i = 0; i < columns.size() && i < cols.size(); ++i) {
    // A column that now shows another field is no check-box column of its design.
    const bool sameField = db::SameName(cols[i].FieldName, columns[i].fieldName);
    FromLayout(columns[i], cols[i]);
    if (!sameField) cols[i].CheckBox = false;
  }
  grid_.SetColumns(std::move(cols));
}

// Finds grids at any depth below the window, but not the window itself. A null window gives an
// empty list.
std::vector<TsDbGrid*> DataGridsOf(QWidget* window) {
  if (!window) return {};
  QList<TsDbGrid*> found = window->findChildren<TsDbGrid*>();
  return std::vector<TsDbGrid*>(found.begin(), found.end());
}

namespace {
void WithLayouts(QWidget* window, const std::function<void(const std::vector<TGridLayoutTarget*>&)>& f) {
  // The adapters live here for the length of the call, so f must not keep the pointers. Each is
  // allocated separately, which keeps its address while the list grows.
  std::vector<std::unique_ptr<TsDbGridLayout>> owned;
  std::vector<TGridLayoutTarget*> targets;
  for (TsDbGrid* g : DataGridsOf(window)) {
    owned.push_back(std::make_unique<TsDbGridLayout>(*g));
    targets.push_back(owned.back().get());
  }
  f(targets);
}
}  // namespace

void RestoreGridLayouts(TMyRegistry& store, QWidget* window, const std::string& prefix) {
  for (TsDbGrid* g : DataGridsOf(window)) {
    // Grids with a negative Tag or without a dataset keep their input mode here, but they are
    // still passed to the store below with the others.
    if (g->Tag < 0 || !g->DataSet()) continue;
    g->ImeMode = "imDontCare";
    g->ImeName.clear();
  }
  WithLayouts(window, [&](const std::vector<TGridLayoutTarget*>& t) { store.RestoreGridLayouts(t, prefix); });
}

void SaveGridLayouts(TMyRegistry& store, QWidget* window, const std::string& prefix) {
  WithLayouts(window, [&](const std::vector<TGridLayoutTarget*>& t) { store.SaveGridLayouts(t, prefix); });
}

// Makes sure the grid has a writable column for the field. Names are compared without regard to
// case, and each match has ReadOnly cleared; title, alignment and log line matter just for a
// column that has to be added.
void EnsureGridColumn(TsDbGrid& grid, const std::string& field, const std::string& title, const std::string& logLine,
                      TsAlignment align) {
  std::vector<TsDbColumn> cols = grid.Columns();
  const QString want = QString::fromStdString(field).toUpper();
  bool found = false;
  for (TsDbColumn& c : cols) {
    if (QString::fromStdString(c.FieldName).toUpper() != want) continue;
    c.ReadOnly = false;
    found = true;
  }
  if (!found) {
    if (!logLine.empty()) WriteLog(logLine);
    TsDbColumn c;
    c.FieldName = field;
    c.TitleCaption = title;
    c.Alignment = align;
    c.TitleAlignment = align;
    cols.push_back(c);
  }
  // The list was edited as a copy, so the grid changes in one step. It counts as set by hand from
  // then on, even if the column already existed.
  grid.SetColumns(cols);
}
