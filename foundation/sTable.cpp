/*
 * Extends the database table and query classes with printing and text export, and tables also with
 * filter parts and the care of linked detail rows. On an edit, DoBeforeEdit saves the link values,
 * DoBeforePost takes the new ones, and InternalPost writes the row and then has Cascade rewrite
 * the details, whose own posts may cascade further. Deletes first pass GuardDetails. Printing and
 * export both pick their columns through TsFieldChooser, with marks kept in the table or query.
 * OpenSql and RunSql turn exceptions into false and a text in sqlError_.
 */
#include "foundation/sTable.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPrinter>

#include <cmath>
#include <fstream>

#include "foundation/ControlsDisabled.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Grid.h"
#include "platform/report/Output.h"
#include "platform/report/TextMeasure.h"
#include "platform/ui/Dialogs.h"

namespace {

// Restores RulesOn on every way out.
class RulesOff {
 public:
  // The previous value is saved rather than taken to be true: a nested cascade must hand false
  // back to the outer one.
  RulesOff() : saved_(RulesOn) { RulesOn = false; }
  ~RulesOff() { RulesOn = saved_; }
  RulesOff(const RulesOff&) = delete;
  RulesOff& operator=(const RulesOff&) = delete;

 private:
  bool saved_;
};

std::string DisplayName(db::DataSet& ds) {
  if (auto* t = dynamic_cast<TsTable*>(&ds)) return t->chName;
  if (auto* q = dynamic_cast<TsQuery*>(&ds)) return q->chName;
  return ds.Name;
}

// The returned pointers refer to fields of ds, not of the chooser, so they outlive the dialog.
std::vector<db::Field*> ChooseFields(db::DataSet& ds, std::set<std::string>& marks) {
  TsFieldChooser chooser(ds, marks);
  chooser.Run();
  return chooser.Chosen();
}

// Field chooser, printer and font (cancelling either prints nothing), then the pages.
void PrintChosen(db::DataSet& ds, std::set<std::string>& marks) {
  auto fields = ChooseFields(ds, marks);
  auto printer = ui::Dialogs().ChoosePrinter("列印");
  if (!printer) return;
  ::FontSpec font;  // 細明體 9
  if (sTable_FontBox) {
    auto chosen = sTable_FontBox(font);
    if (!chosen) return;
    font = *chosen;
  }
  PrintRecordsOutput(RecordsPageModel(ds, fields, ReportFontOf(font)), *printer);
}

}  // namespace

// Doubles each quote inside the value so that it can't end the literal early: ab'c becomes
// 'ab''c'. An empty value gives ''.
std::string QuoteFilterValue(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string TextLine(const std::vector<std::string>& items) {
  std::string line;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) line += '\t';
    line += items[i];
  }
  return line;
}

bool WriteRecordsText(db::DataSet& ds, const std::vector<db::Field*>& fields, const std::string& path) {
  // Binary mode keeps "\r\n" as written; text mode on Windows would turn it into "\r\r\n".
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::vector<std::string> items;
  for (auto* f : fields) items.push_back(f->Label());
  out << TextLine(items) << "\r\n";  // a failure here is ignored; the rows still go out
  // Without this reset, a failed heading would make the check after the first row end the loop.
  out.clear();
  ds.First();
  while (!ds.Eof()) {
    items.clear();
    for (auto* f : fields) {
      std::string v = f->AsString();
      // An empty value is written as one space, so no column is left without a character between
      // its tabs.
      items.push_back(v.empty() ? " " : v);
    }
    out << TextLine(items) << "\r\n";
    if (!out) break;
    ds.Next();
  }
  return true;
}

report::PageModel RecordsPageModel(db::DataSet& ds, const std::vector<db::Field*>& fields,
                                   const report::FontSpec& font) {
  report::PageModel model;
  model.paper.kind = report::Paper::Kind::A4;
  model.pageWidth = 794;
  model.pageHeight = 1123;
  const double margin = 48;
  const double lineHeight = report::LineHeight(font);
  const double tab = 8 * report::TextWidth("0", font);
  double y = model.pageHeight;  // forces the first page
  auto line = [&](const std::vector<std::string>& items) {
    // A line must end above the bottom margin, at 1123 - 48 = 1075. With a line height of 12,
    // lines start at 48, 60 and so on up to 1056, which makes 85 on a page. The starting y of 1123
    // fails this test, so pages.back() below has a page to refer to.
    if (y + lineHeight > model.pageHeight - margin) {
      model.pages.emplace_back();
      y = margin;
    }
    double x = margin;
    for (size_t i = 0; i < items.size(); ++i) {
      double w = report::TextWidth(items[i], font);
      report::TextItem t;
      t.box = {x, y, w, lineHeight};
      t.text = items[i];
      t.font = font;
      t.clip = {0, 0, static_cast<double>(model.pageWidth), static_cast<double>(model.pageHeight)};
      model.pages.back().items.push_back(t);
      // Moves to the next tab stop strictly after the text. With tab 48, a text 60 wide at x 48
      // puts the next item at 48 + 2 * 48 = 144; a text exactly 48 wide also leads to 144, so
      // neighbouring items never touch.
      x = margin + (std::floor((x - margin + w) / tab) + 1) * tab;
    }
    y += lineHeight;
  };
  std::vector<std::string> items;
  for (auto* f : fields) items.push_back(f->Label());
  // The labels go out once, as the first line of the first page; later pages start directly with
  // records.
  line(items);
  ds.First();
  while (!ds.Eof()) {
    items.clear();
    for (auto* f : fields) items.push_back(f->AsString());
    line(items);
    ds.Next();
  }
  return model;
}

// Held in a variable, so the output step can be replaced without touching PrintChosen. An empty
// printer name leaves QPrinter on its default printer.
std::function<bool(const report::PageModel&, const std::string&)> PrintRecordsOutput =
    [](const report::PageModel& pages, const std::string& printerName) {
      QPrinter printer(QPrinter::HighResolution);
      if (!printerName.empty()) printer.setPrinterName(QString::fromStdString(printerName));
      return report::PaintModel(printer, pages);
    };

// ---------------------------------------------------------------------------------------
// TsTable
// ---------------------------------------------------------------------------------------

TsTable::TsTable() = default;
TsTable::TsTable(db::Database& db, const std::string& tableName) : db::Table(db, tableName) {}
TsTable::~TsTable() = default;

// Joins the usable parts with "and", each in its own parentheses so that an "or" inside one part
// stays there: A=1 and B=2 give "( A=1 )  and  ( B=2 ) ". Empty and single-space parts are
// skipped. The old filter is removed first, so with no part left the table shows every row its
// other limits allow.
void TsTable::ApplyFilterParts() {
  SetFiltered(false);
  SetFilter("");
  std::string text;
  for (const auto& part : FilterParts) {
    if (!(part > " ")) continue;
    if (!text.empty()) text += " and  ";
    text += "( " + part + " ) ";
  }
  bool blank = text.find_first_not_of(' ') == std::string::npos;
  if (!blank) {
    SetFilter(text);
    SetFiltered(true);
  }
  if (Active()) Refresh();
}

void TsTable::PostIfEditing() {
  if (State() == db::DataSetState::Edit || State() == db::DataSetState::Insert) Post();
}
void TsTable::OpenIfClosed() {
  if (!Active()) Open();
}
void TsTable::CloseIfOpen() {
  if (Active()) Close();
}

// The loops over linked slots stop at the first slot that fails this test, so Details must be
// filled from slot 0 without gaps.
bool TsTable::Linked(int slot) const {
  db::Table* d = Details[slot];
  return d != nullptr && d->MasterSource() != nullptr && d->MasterSource()->GetDataSet() == this;
}

// Details[slot] must not be null. The list is cut to kMaxLinkFields because the key arrays hold no
// more.
std::vector<std::string> TsTable::LinkFields(int slot) const {
  auto names = db::SplitFieldList(Details[slot]->MasterFields());
  if (names.size() > kMaxLinkFields) names.resize(kMaxLinkFields);
  return names;
}

std::vector<std::string> TsTable::CurrentValues(const std::vector<std::string>& fields) const {
  std::vector<std::string> values;
  for (const auto& f : fields) values.push_back(FieldByName(f).AsString());
  return values;
}

void TsTable::DoBeforeEdit() {
  // While this table cascades, the saved old keys must stay untouched: Cascade still compares and
  // walks by them.
  if (!inCascade_ && isMaster && Linked(0)) {
    for (int slot = 0; slot < kMaxDetails && Details[slot] != nullptr; ++slot) {
      auto fields = LinkFields(slot);
      auto values = CurrentValues(fields);
      oldKeys_[slot] = {};
      for (size_t i = 0; i < values.size(); ++i) oldKeys_[slot][i] = values[i];
    }
  }
  db::Table::DoBeforeEdit();
}

void TsTable::DoBeforePost() {
  // InternalPost needs to know whether this post began as an edit; an insert has no old key and so
  // never cascades.
  wasEditing_ = State() == db::DataSetState::Edit;
  db::Table::DoBeforePost();
  // Read after the base step, so that link values it changes are part of the new key.
  if (isMaster && wasEditing_) {
    for (int slot = 0; slot < kMaxDetails && Linked(slot); ++slot) {
      auto values = CurrentValues(LinkFields(slot));
      newKeys_[slot] = {};
      for (size_t i = 0; i < values.size(); ++i) newKeys_[slot][i] = values[i];
    }
  }
}

// Whole arrays are compared. Both sides are cleared before filling, so places beyond the actual
// link fields are empty in both and count as equal.
bool TsTable::KeyChanged() const {
  for (int slot = 0; slot < kMaxDetails && Linked(slot); ++slot)
    if (newKeys_[slot] != oldKeys_[slot]) return true;
  return false;
}

// Runs write so that its failure can be undone without giving up the surrounding transaction. A
// savepoint is set only if guarded is true and a transaction is open; otherwise write runs bare.
// The running number keeps the names of nested savepoints apart. An empty name afterwards means
// that there is nothing to release.
void TsTable::BehindSavepoint(bool guarded, const std::function<void()>& write) {
  db::Database* database = GetDatabase();
  std::string savepoint;
  if (guarded && database && database->InTransaction()) {
    static int serial = 0;
    savepoint = "qln_write_" + std::to_string(++serial);
    database->ExecDirect("SAVEPOINT " + savepoint);
  }
  try {
    write();
  } catch (...) {
    if (!savepoint.empty()) {
      // An error during the rollback is swallowed so that the caller gets the original exception.
      try {
        database->ExecDirect("ROLLBACK TO " + savepoint);
        database->ExecDirect("RELEASE " + savepoint);
      } catch (...) {
      }
    }
    throw;
  }
  if (!savepoint.empty()) database->ExecDirect("RELEASE " + savepoint);
}

void TsTable::InternalPost(bool inserting, const db::Row& original, db::Row& buffer) {
  // The cascade and OnWritten run inside the post's write transaction: a failure anywhere
  // below rolls back the row's write together with every detail row already rewritten.
  const bool cascade = !inserting && isMaster && wasEditing_ && KeyChanged();
  static int depth = 0;  // nested cascades of details that are masters themselves
  struct Depth {
    bool on;
    Depth(bool c) : on(c) {
      if (on) ++depth;
    }
    ~Depth() {
      if (on) --depth;
    }
  } level{cascade};
  BehindSavepoint(cascade || OnWritten, [&] {
    try {
      db::Table::InternalPost(inserting, original, buffer);
      if (cascade) Cascade();
    } catch (const ECascadeAbort& e) {
      // Only the outermost cascade shows the message. With three levels, a failure at the bottom
      // passes depth 2 silently and is shown once at depth 1, with the text made where it
      // happened.
      if (depth == 1) ShowWhenUnlocked(e.Message());
      throw;
    }
    if (OnWritten) OnWritten(inserting);
  });
}

void TsTable::InternalDelete(const db::Row& row) {
  // A savepoint is needed only if OnErased is set: should it throw, the row already deleted comes
  // back.
  BehindSavepoint(static_cast<bool>(OnErased), [&] {
    db::Table::InternalDelete(row);
    if (OnErased) OnErased();
  });
}

void TsTable::RollbackWrite() {
  db::Table::RollbackWrite();
  if (auto* d = GetDatabase()) d->Touch();  // cursors that read rolled-back rows re-read
}

void ShowWhenUnlocked(const std::string& text) {
  // The text is captured by copy because the box may come up after the caller's string is gone.
  db::WhenUnlocked([text] { ui::Dialogs().Message(text); });
}

void TsTable::Refuse(const std::string& text) {
  ShowWhenUnlocked(text);
  db::Abort();
}

void TsTable::Cascade() {
  RulesOff rulesOff;
  inCascade_ = true;
  // Clears the flag also when a slot throws; if it stayed set, later edits would no longer save
  // their old keys.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inCascade_};
  for (int slot = 0; slot < kMaxDetails && Linked(slot); ++slot)
    if (newKeys_[slot] != oldKeys_[slot]) CascadeSlot(slot);
}

void TsTable::CascadeSlot(int slot) {
  db::Table& detail = *Details[slot];
  const auto fields = LinkFields(slot);
  std::vector<db::Field*> masterFields;
  // The same names are looked up here in the master and below in the detail, so linked fields must
  // be named alike in both tables.
  for (const auto& f : fields) masterFields.push_back(&FieldByName(f));

  // Show the detail the rows that still carry the old key: the master's record buffer (which
  // the detail follows) holds the old link values while the rows are walked, the new ones
  // again afterwards.
  std::vector<db::Value>& buffer = Buffer();
  const std::vector<db::Value> posted = buffer;
  auto showKey = [&](const std::array<std::string, kMaxLinkFields>& key) {
    for (size_t i = 0; i < masterFields.size(); ++i) {
      db::Field* f = masterFields[i];
      // Keys are saved as text; Normalize brings them back to the form the field keeps in the
      // record buffer.
      buffer[f->Index()] = f->Normalize(db::Value(key[i]));
    }
    // Sources are told only after all link fields are set, so that a detail linked by several
    // fields never looks up a half-changed key.
    for (db::Field* f : masterFields) NotifySources(db::DataEvent::FieldChange, f);
  };
  auto restore = [&] {
    for (db::Field* f : masterFields) buffer[f->Index()] = posted[f->Index()];
    for (db::Field* f : masterFields) NotifySources(db::DataEvent::FieldChange, f);
  };

  showKey(oldKeys_[slot]);
  try {
    if (!detail.Active()) detail.Open();
    detail.First();
    // There is no Next in the loop: a row posted with the new key leaves the set shown for the old
    // key, and the following row takes its place. The guard ends the loop if rows do not leave;
    // with 3 rows it allows at most 4 passes.
    int64_t guard = detail.RecordCount() + 1;
    while (!detail.Eof() && guard-- > 0) {
      try {
        detail.Edit();
        for (size_t i = 0; i < fields.size(); ++i) detail.FieldByName(fields[i]).SetAsString(newKeys_[slot][i]);
        detail.Post();
      } catch (const ECascadeAbort&) {
        if (detail.State() != db::DataSetState::Browse) detail.Cancel();
        throw;  // a level further down has already said what failed
      } catch (const std::exception&) {
        // A failed Post can leave the detail in edit state, which must end before the master's key
        // is restored and the detail moves.
        if (detail.State() != db::DataSetState::Browse) detail.Cancel();
        std::string msg = "[" + chName + "] 修改 [" + DisplayName(detail) + "] 失敗 ";
        // Read after Cancel, so the message names the row by the key it had before the edit.
        for (const auto& f : fields) msg += "//" + detail.FieldByName(f).AsString();
        throw ECascadeAbort(msg);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TsTable::DoAfterPost() {
  if (SaveNow) FlushBuffers();
  db::Table::DoAfterPost();
}

void TsTable::GuardDetails() {
  if (!isMaster) return;
  for (int slot = 0; slot < kMaxDetails && Linked(slot); ++slot) {
    db::Table& detail = *Details[slot];
    if (!detail.Active()) detail.Open();
    // The detail follows the master's current row, so being at the end right after First means
    // that this row has no details.
    detail.First();
    if (!detail.Eof() && !AllowDeleteMaster) Refuse("[" + chName + "] 還有下層記錄 : [" + DisplayName(detail) + "] 不可刪除");
  }
}

// The guard runs before the lock, so that its box comes up with nothing locked, and again
// under it, since another workstation may have added a detail row in between.
void TsTable::DoBeforeDeleteWrite() {
  GuardDetails();
  db::Table::DoBeforeDeleteWrite();
}

void TsTable::DoBeforeDelete() {
  GuardDetails();
  db::Table::DoBeforeDelete();
}

void TsTable::DoAfterDelete() {
  if (SaveNow) FlushBuffers();
  db::Table::DoAfterDelete();
}

void TsTable::PrintRecords() { PrintChosen(*this, marked_); }

void TsTable::SaveAsText() {
  auto fields = ChooseFields(*this, marked_);
  const TControlsDisabled still(*this);
  auto path = ui::Dialogs().Input("存成文字檔", "請指定檔名     :", Name + ".txt");
  if (!path) return;
  WriteRecordsText(*this, fields, *path);
}

// ---------------------------------------------------------------------------------------
// TsQuery
// ---------------------------------------------------------------------------------------

TsQuery::TsQuery() = default;
TsQuery::TsQuery(db::Database& db, const std::string& sql) : db::Query(db, sql) {}
TsQuery::~TsQuery() = default;

void TsQuery::SetSql(const std::string& sql) {
  Close();
  SetSQL(sql);
}
void TsQuery::SetSqlText(const std::string& sql) { SetSql(sql); }

bool TsQuery::Prepare(const std::string& sql, const std::vector<db::Value>& params) {
  Close();
  SetSQL(sql);
  // Params() is filled from the SQL text, so the count can be checked only after SetSQL. Two
  // values for one parameter are refused; one value for two is accepted and the second parameter
  // is left as it is. Failure is reported by exception, not by the result.
  if (params.size() > Params().size())
    throw db::EDatabaseError("Too many parameter values: " + std::to_string(params.size()) + " for " +
                             std::to_string(Params().size()));
  for (size_t i = 0; i < params.size(); ++i) Params()[i].value = params[i];
  return true;
}

// True means opened with at least one row. False covers both an empty result, where the query
// stays open, and a failure, where it is closed; sqlError_ tells the two apart.
bool TsQuery::OpenSql(const std::string& sql, const std::vector<db::Value>& params) {
  sqlError_.clear();
  try {
    Prepare(sql, params);
    Open();
    return !IsEmpty();
  } catch (const std::exception& e) {
    sqlError_ = LastError().empty() ? e.what() : LastError();
  } catch (...) {
    sqlError_ = "unknown error";
  }
  try {
    Close();
  } catch (...) {
  }
  return false;
}

// True means that the statement ran, whatever number of rows it touched. Failures are handled as
// in OpenSql.
bool TsQuery::RunSql(const std::string& sql, const std::vector<db::Value>& params) {
  sqlError_.clear();
  try {
    Prepare(sql, params);
    ExecSQL();
    return true;
  } catch (const std::exception& e) {
    sqlError_ = LastError().empty() ? e.what() : LastError();
  } catch (...) {
    sqlError_ = "unknown error";
  }
  try {
    Close();
  } catch (...) {
  }
  return false;
}

void TsQuery::OpenIfClosed() {
  if (!Active()) Open();
}
void TsQuery::CloseIfOpen() {
  if (Active()) Close();
}

void TsQuery::PrintRecords() { PrintChosen(*this, marked_); }

void TsQuery::SaveAsText() {
  auto fields = ChooseFields(*this, marked_);
  auto path = ui::Dialogs().Input("存成文字檔", "請指定檔名     : ", Name + ".txt");
  if (!path) return;
  WriteRecordsText(*this, fields, *path);
}

// ---------------------------------------------------------------------------------------
// Field chooser
// ---------------------------------------------------------------------------------------

bool TsFieldChooser::PrintAll = false;

// The list starts with two fixed entries, so field i stands in row i + 2: the first field is row
// 2. The caller's marks are held by reference and must outlive the chooser.
TsFieldChooser::TsFieldChooser(db::DataSet& ds, std::set<std::string>& marks) : ds_(ds), marks_(marks) {
  window_ = new QDialog();
  window_->setObjectName("FieldChooser");
  auto* layout = new QHBoxLayout(window_);
  layout->addStretch(1);
  list_ = new QListWidget(window_);
  list_->setObjectName("FieldList");
  list_->setFixedSize(200, 200);
  layout->addWidget(list_);
  auto add = [&](const std::string& text) {
    auto* item = new QListWidgetItem(QString::fromStdString(text), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  };
  add("印出欄位名稱");
  add("全都印");
  for (int i = 0; i < ds_.FieldCount(); ++i) add(ds_.Fields(i).Label());
}

TsFieldChooser::~TsFieldChooser() { delete window_; }

void TsFieldChooser::Run() {
  window_->exec();
  // PrintAll is static and therefore shared by all choosers; each run sets it anew from row 1.
  PrintAll = list_->item(1)->checkState() == Qt::Checked;
  for (int i = 0; i < ds_.FieldCount() && i + 2 < list_->count(); ++i)
    if (list_->item(i + 2)->checkState() == Qt::Checked) marks_.insert(db::FoldName(ds_.Fields(i).FieldName()));
}

// Fields come in dataset order, not in the order of ticking. Names are folded here just as in Run,
// otherwise marks would not be found. Without marks and PrintAll the result is empty.
std::vector<db::Field*> TsFieldChooser::Chosen() const {
  std::vector<db::Field*> fields;
  for (int i = 0; i < ds_.FieldCount(); ++i)
    if (PrintAll || marks_.count(db::FoldName(ds_.Fields(i).FieldName()))) fields.push_back(&ds_.Fields(i));
  return fields;
}
