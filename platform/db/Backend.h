// The backend interface: everything the layer asks of the database engine.
//
// The layer above (Database, Table, Query) speaks only through Connection and Statement;
// the SQLite backend (SqliteBackend.cpp) is the one implementation: connection set-up
// (rollback journal, full sync, waits with a deadline), the BIG5 collations, the dialect
// pieces the generated SQL needs, the SQL translator and the catalog reads behind
// DescribeTable (and the tables a statement reads and writes). A second backend implements
// the same interface.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Schema.h"
#include "platform/db/Value.h"

namespace db {

using Clock = std::chrono::steady_clock;

// A wait for another connection (its write, or its read in the way of a commit) reached its
// deadline. Nothing of the statement was done; the layer words it for the table it wrote.
class EWaitTimeout : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// What a wait that reached its deadline says: for the table being written, or (table empty)
// for the database.
inline std::string WaitMessage(const std::string& table) {
  if (table.empty()) return "資料庫正被其他使用者寫入，請稍後再試";
  return "資料表 " + table + " 正被其他使用者寫入，請稍後再試";
}

class Statement {
 public:
  virtual ~Statement() = default;
  // Parameters are 1-based. Named parameters keep their ":name" spelling in ParamName.
  virtual int ParamCount() const = 0;
  virtual std::string ParamName(int i) const = 0;
  virtual void Bind(int i, const Value& v) = 0;
  // Steps to the next row; false at the end. Raises EDatabaseError on failure.
  virtual bool Step() = 0;
  virtual void Reset() = 0;  // ends the read at once (releases the engine's read lock)
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int i) const = 0;      // 0-based
  virtual std::string ColumnTable(int i) const = 0;     // origin table, "" for expressions
  virtual std::string ColumnOrigin(int i) const = 0;    // origin column, "" for expressions
  virtual std::string ColumnDeclType(int i) const = 0;  // declared type, "" for expressions
  virtual Value Column(int i) const = 0;
  // The field a column shows when its declared type says it (false for expressions).
  virtual bool ColumnDef(int i, FieldDef& out) const = 0;
  virtual bool ReadOnly() const = 0;  // the statement does not write
  // The tables of the main database the statement reads and writes (inserts, updates,
  // deletes, creates, alters or drops), as the engine resolved them when it compiled it.
  virtual const std::vector<std::string>& TablesRead() const = 0;
  virtual const std::vector<std::string>& TablesWritten() const = 0;
};

// Progress of a database copy: pages copied so far of the total.
using CopyProgress = std::function<void(int64_t done, int64_t total)>;

class Connection {
 public:
  virtual ~Connection() = default;

  // Opens (creating when needed unless readOnly) the database file.
  static std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool readOnly);
  // Whether some connection (of any process) has the database file open.
  static bool InUse(const std::string& path);

  virtual void Exec(const std::string& sql) = 0;
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql) = 0;
  // A prepared statement kept for reuse by the layer's own generated SQL (reset, unbound).
  virtual Statement& Cached(const std::string& sql) = 0;
  virtual int64_t Changes() const = 0;
  virtual int64_t LastInsertId() const = 0;

  // Waits for other connections: each wait ends after the timeout, and every wait ends by
  // the deadline while one is set (Clock::time_point::max() for none); then EWaitTimeout.
  virtual void SetWaitTimeout(std::chrono::milliseconds timeout) = 0;
  virtual void SetWaitDeadline(Clock::time_point deadline) = 0;
  virtual Clock::time_point WaitDeadline() const = 0;
  // While a read is kept out by another connection's commit, waiter(limit) blocks until a
  // commit it knows of ends (or the limit) and returns true, or returns false at once when
  // it knows of none; the engine then polls.
  virtual void SetCommitWaiter(std::function<bool(Clock::time_point)> waiter) = 0;

  // Write transaction: takes the write lock at once (waits while another holds it).
  virtual void BeginWrite() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // A write transaction is open on this connection (it holds the write lock).
  virtual bool InWriteTransaction() const = 0;

  // Dialect.
  virtual std::string QuoteIdent(std::string_view name) const = 0;
  virtual std::string TextCollation(bool caseInsensitive) const = 0;
  virtual std::string ColumnTypeSql(const FieldDef& f) const = 0;
  virtual std::string RowIdColumn() const = 0;
  // The system's SQL dialect (".DB" table names, SUBSTRING ... FROM ... FOR, EXTRACT, ...)
  // into this engine's SQL.
  virtual std::string TranslateSql(std::string_view sql) const = 0;

  // Catalog.
  virtual std::vector<std::string> TableNames() = 0;
  virtual bool TableExists(std::string_view name) = 0;
  virtual std::string ActualTableName(std::string_view name) = 0;  // "" when missing
  virtual TableDef Describe(std::string_view name) = 0;
  // Creates the table, its indexes and its validity checks (inside the caller's transaction).
  virtual void CreateTable(const TableDef& def) = 0;
  // Drops the table with its validity checks.
  virtual void DropTable(std::string_view name) = 0;
  virtual std::string IndexSqlName(std::string_view table, std::string_view index) const = 0;

  // Copies the whole database into a new file at destPath (an existing file there is
  // replaced) while other processes go on using it: the copy is one committed state.
  // Returns false, with nothing left at destPath, when *stop became true; raises
  // EDatabaseError on failure, also leaving nothing there.
  // The engine's consistency check of one table and its indexes: "" when sound, else what it
  // found.
  virtual std::string CheckTable(std::string_view name) = 0;
  // Rebuilds every index of the table from its rows.
  virtual void RebuildIndexes(std::string_view name) = 0;

  virtual bool CopyTo(const std::string& destPath, const CopyProgress& progress,
                      const std::atomic<bool>* stop) = 0;
};

// Runs a statement that returns no rows and resets it, also when the step fails.
inline void StepOnce(Statement& st) {
  try {
    st.Step();
  } catch (...) {
    st.Reset();
    throw;
  }
  st.Reset();
}

// The collation of texts: Big5 byte order (ASCII first), through a code table built once.
int CompareBig5(std::string_view a, std::string_view b, bool caseInsensitive);

}  // namespace db
