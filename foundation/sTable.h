// The base table and query components every table and query of the program is made of.
//
// TsTable adds to the storage layer's table: the flush of each post and delete, a master's
// key cascade into up to ten detail tables, the delete guard of a master that still has
// detail rows, a filter built from thirteen independent parts, and printing or saving all
// rows as text through a field chooser. TsQuery adds one-line SQL operations.
//
// Key cascade: when an edited master row is posted with changed link fields, every detail
// row under the old key is rewritten to the new key, each through the detail's own post (and
// hooks, so a detail that is itself a master carries the change further down), with
// RulesOn off meanwhile. The master's write and all detail rewrites are one transaction:
// when a detail row cannot take the new key, the message names the rows and everything is
// rolled back; the master stays in edit with the new key and no detail row is orphaned.
//
// Hooks run around the data modules' events in this order: before edit (note the old key
// values, then the event), before post (the event, then note the new key values), the write
// with the cascade and OnWritten, after post (flush, then the event), before the delete's
// write (guard, then the event), before delete (guard again under the write lock, then the
// event), the delete and OnErased, after delete (flush, then the event).
//
// OnWritten and OnErased are where a data module writes what belongs to the row (a header's
// totals, the rows that hold its key): they run right after the row's write or delete, inside
// its transaction, so the row and everything they write commit or roll back together. Inside
// a batch's own transaction a savepoint stands in for the post's, so that a failure undoes
// the row and their writes but not the batch's earlier work.
//
// No box is up while this process holds the write lock: a rule refuses through Refuse, whose
// message waits for the end of the write transaction (the rollback its abort causes), and
// a failed cascade's message likewise.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/db/Db.h"
#include "platform/report/PageModel.h"

class QDialog;
class QListWidget;

// Thrown out of a post whose key cascade failed; silent, its message is shown by the master
// that started the cascade once the change is rolled back.
class ECascadeAbort : public db::EAbort {
 public:
  explicit ECascadeAbort(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

class TsFieldChooser;

// A message box once this process holds no write transaction: at once outside one, else
// right after its commit or rollback (db::WhenUnlocked).
void ShowWhenUnlocked(const std::string& text);

// Escapes a value for a record-filter condition: the value in single quotes, a quote doubled,
// so that a typed value cannot change the condition.
std::string QuoteFilterValue(const std::string& value);

class TsTable : public db::Table {
 public:
  static constexpr int kMaxDetails = 10;
  static constexpr int kMaxLinkFields = 12;
  static constexpr int kFilterParts = 13;

  TsTable();
  explicit TsTable(db::Database& db, const std::string& tableName = "");
  ~TsTable() override;

  // Published.
  bool SaveNow = true;
  bool isMaster = false;
  std::string chName;
  bool chkPwd = false;

  // Detail slots, filled from 0 upwards; the first empty slot ends the list. A slot counts
  // while its table's master source shows this table.
  std::array<db::Table*, kMaxDetails> Details{};
  bool AllowDeleteMaster = false;
  std::array<std::string, kFilterParts> FilterParts{};

  // Rebuilds the filter from FilterParts: each part greater than one blank becomes
  // "( " part " ) ", the pieces joined by " and  "; a non-blank result is the filter with
  // filtering on, else filtering is off. Refreshes the table in every case.
  void ApplyFilterParts();

  void PrintRecords();
  void SaveAsText();

  void PostIfEditing();
  void OpenIfClosed();
  void CloseIfOpen();

  bool InCascade() const { return inCascade_; }

  // Run inside the row's write transaction (see above); an exception rolls the row back too.
  std::function<void(bool inserting)> OnWritten;
  std::function<void()> OnErased;

  // A rule's refusal: shows text through ShowWhenUnlocked (after the rollback when raised
  // inside a post's or delete's write) and aborts the operation silently.
  [[noreturn]] static void Refuse(const std::string& text);

 protected:
  void DoBeforeEdit() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoBeforeDeleteWrite() override;
  void DoBeforeDelete() override;
  void DoAfterDelete() override;
  void InternalPost(bool inserting, const db::Row& original, db::Row& buffer) override;
  void InternalDelete(const db::Row& row) override;
  void RollbackWrite() override;

 private:
  // Runs write; behind a savepoint when guarded and a batch transaction is open, rolled back
  // to it when write throws.
  void BehindSavepoint(bool guarded, const std::function<void()>& write);
  bool Linked(int slot) const;
  std::vector<std::string> LinkFields(int slot) const;
  std::vector<std::string> CurrentValues(const std::vector<std::string>& fields) const;
  bool KeyChanged() const;
  // Refuses the delete of a master that still has detail rows (unless AllowDeleteMaster).
  void GuardDetails();
  void Cascade();
  void CascadeSlot(int slot);

  std::array<std::array<std::string, kMaxLinkFields>, kMaxDetails> oldKeys_{};
  std::array<std::array<std::string, kMaxLinkFields>, kMaxDetails> newKeys_{};
  bool wasEditing_ = false;
  bool inCascade_ = false;
  std::set<std::string> marked_;  // fields chosen in the field chooser during the run
};

class TsQuery : public db::Query {
 public:
  TsQuery();
  explicit TsQuery(db::Database& db, const std::string& sql = "");
  ~TsQuery() override;

  bool SaveNow = false;
  bool isMaster = false;
  std::string chName;
  bool chkPwd = false;

  // Closes the query and makes the text its whole SQL (the caller sets parameters and opens).
  void SetSql(const std::string& sql);
  void SetSqlText(const std::string& sql);
  // Closes, sets the text and the parameter values (in the order the parameters appear),
  // opens. True when the result has at least one row; false when it has none (the query
  // stays open) or the statement fails (the query ends closed; LastError holds the text).
  // Nothing is shown and nothing is raised.
  bool OpenSql(const std::string& sql, const std::vector<db::Value>& params = {});
  // The same, executing a statement that returns no rows; true on success.
  bool RunSql(const std::string& sql, const std::vector<db::Value>& params = {});
  // The database's error text of the last failed OpenSql or RunSql ("" after a success).
  const std::string& SqlError() const { return sqlError_; }

  void PrintRecords();
  void SaveAsText();

  void OpenIfClosed();
  void CloseIfOpen();

 private:
  bool Prepare(const std::string& sql, const std::vector<db::Value>& params);
  std::string sqlError_;
  std::set<std::string> marked_;
};

// The field chooser of PrintRecords and SaveAsText: a window with a check list
// ("印出欄位名稱", "全都印", then every field's display label). A field ticked once stays
// chosen for later prints and saves of that dataset during the run; "全都印" is shared by
// all datasets.
class TsFieldChooser {
 public:
  // marks: the dataset's chosen fields, kept by the dataset between uses.
  TsFieldChooser(db::DataSet& ds, std::set<std::string>& marks);
  ~TsFieldChooser();
  // Shows the window modally; afterwards Chosen() holds the fields to write.
  void Run();
  std::vector<db::Field*> Chosen() const;
  QDialog* Window() const { return window_; }

  static bool PrintAll;  // the "全都印" tick, shared by all datasets

 private:
  db::DataSet& ds_;
  std::set<std::string>& marks_;
  QDialog* window_ = nullptr;
  QListWidget* list_ = nullptr;
};

// The pages PrintRecords sends to the printer: the header line of display labels, then one
// line per row, in the given font on A4 portrait; the items of a line stand at tab stops of
// eight digit widths.
report::PageModel RecordsPageModel(db::DataSet& ds, const std::vector<db::Field*>& fields,
                                   const report::FontSpec& font);
// Sends the pages to the named printer ("" = the default printer); false when the printer
// fails. Replaceable for tests.
extern std::function<bool(const report::PageModel& pages, const std::string& printer)> PrintRecordsOutput;

// One text line of PrintRecords and SaveAsText: a TAB between every two items.
std::string TextLine(const std::vector<std::string>& items);
// Writes the chosen fields of all rows of ds to a text file (header line of display labels,
// then one line per row from the first, an empty value written as one blank); false when
// the file cannot be created. A failure writing a row line ends the output.
bool WriteRecordsText(db::DataSet& ds, const std::vector<db::Field*>& fields, const std::string& path);
