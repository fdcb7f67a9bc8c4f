// An SQL query on a Database.
//
// The SQL text is written in the system's dialect and goes through the backend's translator
// (".DB" table names, SUBSTRING(x FROM i FOR n), EXTRACT, ...); ":name" parameters are bound
// from Params, so values never become SQL text. Open runs a statement that returns rows and
// keeps its result (rows are read once, then the statement ends, so no read stays open). A
// result of more than MemoryRowLimit rows is kept in a temporary table of the connection
// instead and read back in windows, so memory does not grow with the result;
// ExecSQL runs any other statement and sets RowsAffected; a statement that writes tables is a
// write like a post (its turn, the tables' locks: ELockError on a table another process
// locked, nothing written). Any error closes the query, keeps the engine's text in LastError
// and raises EDatabaseError.
//
// RequestLive: a single-table "select * from T ..." result can be edited and posted back
// (each post is one write to T by row id, through the same events as a table). UserSql: the
// text was typed by a user; unless AllowWrites is set it must be a statement that only reads
// (the engine decides) and runs on the read-only connection.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/Session.h"

namespace db {

struct Param {
  std::string name;  // without ':'
  Value value;
  void SetAsString(const std::string& v) { value = Value(v); }
  void SetAsFloat(double v) { value = Value(v); }
  void SetAsInteger(int64_t v) { value = Value(v); }
  void SetValue(const Value& v) { value = v; }
  void Clear() { value = Value(); }
};

// The error a typed statement that would write gets where only reading is allowed.
inline constexpr const char* kOnlyReadsMessage = "Only statements that read data may run here";

class Query : public DataSet {
 public:
  Query();
  explicit Query(Database& db, const std::string& sql = "");
  ~Query() override;

  void SetSession(Session* s) { session_ = s; }
  void SetDatabaseName(const std::string& nameOrFolder);
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabase(Database* db);
  Database* GetDatabase() const { return db_; }

  // The SQL text (setting it closes the query and re-reads the parameter names; values of
  // parameters that keep their names are kept).
  void SetSQL(const std::string& sql);
  const std::string& SQL() const { return sql_; }
  std::string TranslatedSQL() const;

  std::vector<Param>& Params() { return params_; }
  Param& ParamByName(const std::string& name);  // raises EDatabaseError when unknown
  int ParamCount() const { return static_cast<int>(params_.size()); }

  void Prepare();  // translates and prepares; raises on a bad statement
  // Whether the statement gives a result (Open) or not (ExecSQL); it is prepared, not run.
  bool ReturnsRows();
  void Unprepare();
  bool Prepared() const { return prepared_; }

  void ExecSQL();
  int64_t RowsAffected() const { return rowsAffected_; }
  const std::string& LastError() const { return lastError_; }

  static inline size_t MemoryRowLimit = 20000;

  bool RequestLive = false;
  bool UniDirectional = false;  // a hint only: results are read once either way
  bool UserSql = false;
  bool AllowWrites = false;

  bool CanModify() const override;

 protected:
  std::vector<FieldSpec> InternalOpen() override;
  void InternalClose() override;
  bool FetchFirst(Row& out) override;
  bool FetchLast(Row& out) override;
  bool FetchNext(const Row& from, Row& out) override;
  bool FetchPrior(const Row& from, Row& out) override;
  bool FetchById(int64_t id, Row& out, bool anyRow) override;
  int64_t CountRows() override;
  int64_t CountBefore(const Row& row) override;
  void FetchSlice(int64_t offset, int count, std::vector<Row>& out) override;
  void BeginWrite() override;
  void CommitWrite() override;
  void RollbackWrite() override;
  void InternalPost(bool inserting, const Row& original, Row& buffer) override;
  void InternalDelete(const Row& row) override;
  void FilterChanged() override;
  void DatabaseGone() override { db_ = nullptr; }

 private:
  Database& Db();
  void ParseParams();
  void ApplyFilter();
  Connection& ConnFor();
  void BindParams(Statement& st);
  std::unique_ptr<Statement> PrepareChecked(Connection& c, const std::string& sql);
  // Inside a batch, the tables the statement reads keep their shared locks until it ends.
  void NoteReads(const Statement& st);

  Session* session_ = nullptr;
  Database* db_ = nullptr;
  std::string databaseName_;
  std::string sql_;
  std::vector<Param> params_;
  bool prepared_ = false;
  int64_t rowsAffected_ = 0;
  std::string lastError_;
  // Result rows; the row id is the position + 1 (or the table row id for live results).
  std::vector<Row> rows_;
  std::vector<size_t> visible_;  // positions passing the text filter
  size_t Size() const { return bigTable_.empty() ? rows_.size() : count_; }
  const Row& RowAt(size_t pos);
  void DropBig();
  // A big result: its temporary table, its rows, a window of rows read back, rows written.
  std::string bigTable_;
  Connection* bigConn_ = nullptr;
  size_t count_ = 0;
  int firstCol_ = 0;
  std::vector<Row> window_;
  size_t windowStart_ = 0;
  std::map<size_t, Row> overlay_;
  std::vector<int64_t> liveIds_;  // table row id of each result row (live results)
  std::vector<bool> deleted_;
  std::string liveTable_;
  std::unique_ptr<Database::WriteScope> write_;
};

}  // namespace db
