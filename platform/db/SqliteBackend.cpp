// The SQLite backend: connections, statements, the BIG5 collations, the dialect and catalog.
//
// Every connection runs in rollback-journal mode with full sync (a commit is on disk when it
// returns), a busy handler that waits for another process's write (or, for a commit, its
// read) in short steps up to the wait's limit — the timeout, or the deadline the layer set for
// the whole operation, whichever comes first — and then fails with EWaitTimeout, never
// retried behind the caller's back; and case-sensitive LIKE. An authorizer notes, while a
// statement compiles, the tables it reads and writes. Column types carry the structure's type
// letter in their declared type ("ALPHA_TEXT(20)", "SHORT_INT", ...) with SQLite affinities
// chosen by the name; every text column and index uses the BIG5 collation. Index names in
// the file are "<table>$<index>", the primary key "<table>$PK".
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/db/Backend.h"
#include "platform/db/Big5Collation.h"
#include "platform/db/SqlTranslator.h"

namespace db {

namespace {

std::string Quote(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

FieldDef ParseDeclType(const std::string& name, const std::string& decl);

// The waits of one connection: each ends after the timeout, all by the deadline.
struct Waits {
  sqlite3* db = nullptr;
  std::chrono::milliseconds timeout{30000};
  Clock::time_point deadline = Clock::time_point::max();
  Clock::time_point start;  // of the wait in progress
  std::function<bool(Clock::time_point)> commitWaiter;

  Clock::time_point Limit() const { return std::min(start + timeout, deadline); }
};

// The engine's locks cannot be waited on, only tried: a reader held up by a commit gets in
// only between two commits, and one that sleeps longer than a commit lasts keeps missing the
// gap while the other writers post on. So a reader (no transaction of its own) first waits
// for a commit the layer knows of, woken the moment it ends; otherwise, and for writers, the
// wait polls in steps of 0.05 ms growing to 1 ms.
int BusyWait(void* p, int count) {
  Waits& w = *static_cast<Waits*>(p);
  const Clock::time_point now = Clock::now();
  if (count == 0) w.start = now;
  const Clock::time_point limit = w.Limit();
  if (now >= limit) return 0;
  if (w.commitWaiter && sqlite3_txn_state(w.db, nullptr) == SQLITE_TXN_NONE && w.commitWaiter(limit)) return 1;
  const std::chrono::microseconds step(std::min(1000, 50 << std::min(count, 5)));
  std::this_thread::sleep_for(std::min<Clock::duration>(step, limit - now));
  return 1;
}

// Tables a statement touches, filled by the authorizer while it compiles.
struct TableUse {
  std::vector<std::string> read, written;
  bool attaches = false;  // ATTACH or DETACH: changes what the connection reaches

  static void Add(std::vector<std::string>& list, const char* table) {
    for (const auto& t : list)
      if (SameName(t, table)) return;
    list.emplace_back(table);
  }
};

int Authorize(void* p, int action, const char* a1, const char* a2, const char* dbName, const char*) {
  TableUse* use = *static_cast<TableUse**>(p);
  if (!use) return SQLITE_OK;
  const char* table = nullptr;
  bool write = true;
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      use->attaches = true;
      return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
      table = a1;
      break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
      table = a2;
      break;
    case SQLITE_ALTER_TABLE:
      table = a2;
      dbName = a1;
      break;
    case SQLITE_READ:
      table = a1;
      write = false;
      break;
    default:
      return SQLITE_OK;
  }
  if (!table || (dbName && std::strcmp(dbName, "main") != 0) || SameName(std::string_view(table).substr(0, 7), "sqlite_"))
    return SQLITE_OK;
  TableUse::Add(write ? use->written : use->read, table);
  return SQLITE_OK;
}

class SqliteStatement : public Statement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* st, TableUse use) : db_(db), st_(st), use_(std::move(use)) {}
  ~SqliteStatement() override { sqlite3_finalize(st_); }

  int ParamCount() const override { return sqlite3_bind_parameter_count(st_); }
  std::string ParamName(int i) const override {
    const char* n = sqlite3_bind_parameter_name(st_, i);
    return n ? n : "";
  }
  void Bind(int i, const Value& v) override {
    int rc;
    if (v.IsNull())
      rc = sqlite3_bind_null(st_, i);
    else if (v.IsInteger())
      rc = sqlite3_bind_int64(st_, i, v.AsInteger());
    else if (v.IsReal())
      rc = sqlite3_bind_double(st_, i, v.AsFloat());
    else if (v.IsText())
      rc = sqlite3_bind_text(st_, i, v.Text().data(), static_cast<int>(v.Text().size()),
                             SQLITE_TRANSIENT);
    else
      rc = sqlite3_bind_blob(st_, i, v.Text().data(), static_cast<int>(v.Text().size()),
                             SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(db_));
  }
  bool Step() override {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(st_);
    if (rc == SQLITE_BUSY) throw EWaitTimeout(WaitMessage(""));
    throw EDatabaseError(msg);
  }
  void Reset() override {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  int ColumnCount() const override { return sqlite3_column_count(st_); }
  std::string ColumnName(int i) const override {
    const char* n = sqlite3_column_name(st_, i);
    return n ? n : "";
  }
  std::string ColumnTable(int i) const override {
    const char* n = sqlite3_column_table_name(st_, i);
    return n ? n : "";
  }
  std::string ColumnOrigin(int i) const override {
    const char* n = sqlite3_column_origin_name(st_, i);
    return n ? n : "";
  }
  std::string ColumnDeclType(int i) const override {
    const char* n = sqlite3_column_decltype(st_, i);
    return n ? n : "";
  }
  Value Column(int i) const override {
    // One column_value, then the lighter value_* readers.
    sqlite3_value* v = sqlite3_column_value(st_, i);
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER: return Value(static_cast<int64_t>(sqlite3_value_int64(v)));
      case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
      case SQLITE_TEXT: {
        auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return Value(std::string(p, static_cast<size_t>(sqlite3_value_bytes(v))));
      }
      case SQLITE_BLOB: {
        auto p = static_cast<const char*>(sqlite3_value_blob(v));
        return Value(Bytes{std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)))});
      }
      default: return Value();
    }
  }
  // The engine counts ATTACH and DETACH as reading; they change the connection, so not here.
  bool ReadOnly() const override { return sqlite3_stmt_readonly(st_) != 0 && !use_.attaches; }
  const std::vector<std::string>& TablesRead() const override { return use_.read; }
  const std::vector<std::string>& TablesWritten() const override { return use_.written; }
  bool ColumnDef(int i, FieldDef& out) const override;

 private:
  sqlite3* db_;
  sqlite3_stmt* st_;
  TableUse use_;
};

// Declared column types: the affinity comes from the name (TEXT, REAL, INT, BLOB).
struct TypeName {
  FieldType type;
  const char* name;
};
const TypeName kTypes[] = {
    {FieldType::String, "ALPHA_TEXT"},     {FieldType::Memo, "MEMO_TEXT"},
    {FieldType::Float, "NUMBER_REAL"},     {FieldType::Currency, "MONEY_REAL"},
    {FieldType::SmallInt, "SHORT_INT"},    {FieldType::Integer, "LONG_INT"},
    {FieldType::Date, "DATE_TEXT"},        {FieldType::Time, "TIME_TEXT"},
    {FieldType::DateTime, "STAMP_TEXT"},   {FieldType::Boolean, "LOGICAL_INT"},
    {FieldType::Blob, "BINARY_BLOB"},      {FieldType::AutoInc, "AUTOINC_INT"},
};

FieldDef ParseDeclType(const std::string& name, const std::string& decl) {
  std::string base = decl;
  int size = 0;
  size_t p = decl.find('(');
  if (p != std::string::npos) {
    base = decl.substr(0, p);
    size = std::atoi(decl.c_str() + p + 1);
  }
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const auto& t : kTypes)
    if (SameName(base, t.name)) return FieldDef{name, t.type, size};
  // A table not made by this layer: take the affinity.
  std::string up = FoldName(base);
  if (up.find("int") != std::string::npos) return FieldDef{name, FieldType::Integer, 0};
  if (up.find("real") != std::string::npos || up.find("floa") != std::string::npos ||
      up.find("doub") != std::string::npos || up.find("num") != std::string::npos)
    return FieldDef{name, FieldType::Float, 0};
  if (up.find("blob") != std::string::npos) return FieldDef{name, FieldType::Blob, 0};
  return FieldDef{name, FieldType::Memo, 0};
}

bool SqliteStatement::ColumnDef(int i, FieldDef& out) const {
  const char* d = sqlite3_column_decltype(st_, i);
  if (!d || !*d) return false;
  out = ParseDeclType(ColumnName(i), d);
  return true;
}

// Every open connection marks its file with a shared lock on one byte, in the page SQLite
// keeps for its own locks but apart from the bytes it locks (PENDING_BYTE 0x40000000 … +511),
// as an open-file-description lock, which SQLite's POSIX locks never touch and the kernel
// drops with the process. One descriptor per file serves every connection of the process and
// is never closed: closing any descriptor of the file would drop this process's SQLite locks
// on it. InUse tests for another description's mark.
constexpr off_t kOpenMarkByte = 0x40000000 + 1024;

struct OpenMarks {
  std::mutex mu;
  std::map<std::string, std::pair<int, int>> files;  // real path -> descriptor, connections
  pid_t owner = getpid();
};

OpenMarks& Marks() {
  static OpenMarks m;
  // A forked child shares its parent's descriptors (and their marks): it starts afresh,
  // leaving the inherited ones open for the reason above.
  if (m.owner != getpid()) {
    m.files.clear();
    m.owner = getpid();
  }
  return m;
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::pair<int, int>* MarkFile(OpenMarks& m, const std::string& real) {
  auto it = m.files.find(real);
  if (it == m.files.end()) {
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    it = m.files.emplace(real, std::make_pair(fd, 0)).first;
  }
  return &it->second;
}

bool SetMark(int fd, short type, int cmd) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kOpenMarkByte;
  fl.l_len = 1;
  if (::fcntl(fd, cmd, &fl) != 0) return false;
  return cmd != F_OFD_GETLK || fl.l_type != F_UNLCK;
}

void TakeOpenMark(const std::string& real) {
  OpenMarks& m = Marks();
  std::lock_guard<std::mutex> g(m.mu);
  auto* f = MarkFile(m, real);
  if (f && f->second++ == 0) SetMark(f->first, F_RDLCK, F_OFD_SETLK);
}

void DropOpenMark(const std::string& real) {
  OpenMarks& m = Marks();
  std::lock_guard<std::mutex> g(m.mu);
  auto it = m.files.find(real);
  if (it != m.files.end() && it->second.second > 0 && --it->second.second == 0)
    SetMark(it->second.first, F_UNLCK, F_OFD_SETLK);
}

class SqliteConnection : public Connection {
 public:
  SqliteConnection(const std::string& path, bool readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw EDatabaseError("Cannot open database " + path + ": " + msg);
    }
    sqlite3_extended_result_codes(db_, 0);
    waits_.db = db_;
    sqlite3_busy_handler(db_, BusyWait, &waits_);
    sqlite3_set_authorizer(db_, Authorize, &using_);
    markPath_ = RealPath(path);
    TakeOpenMark(markPath_);
    sqlite3_create_collation_v2(db_, "BIG5", SQLITE_UTF8, nullptr, CollBig5, nullptr);
    sqlite3_create_collation_v2(db_, "BIG5NC", SQLITE_UTF8, nullptr, CollBig5Nc, nullptr);
    if (!readOnly) {
      Exec("PRAGMA journal_mode=DELETE");
    }
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA case_sensitive_like=ON");
    Exec("PRAGMA cache_size=-16000");
    if (!readOnly) SettleCollationOrder();
  }
  // The file's user_version names the Big5 order its indexes follow. Files made before the
  // code table took the encoder's code for characters with two codes (十, 卅) hold indexes in
  // the older order, which a lookup would trust; they are rebuilt once, under the write lock.
  static constexpr int kCollationOrder = 1;
  int UserVersion() {
    int v = 0;
    sqlite3_exec(
        db_, "PRAGMA user_version",
        [](void* out, int n, char** values, char**) {
          if (n > 0 && values[0]) *static_cast<int*>(out) = std::atoi(values[0]);
          return 0;
        },
        &v, nullptr);
    return v;
  }
  void SettleCollationOrder() {
    if (UserVersion() >= kCollationOrder) return;
    Exec("BEGIN IMMEDIATE");
    try {
      if (UserVersion() < kCollationOrder) {
        Exec("REINDEX BIG5");
        Exec("REINDEX BIG5NC");
        Exec("PRAGMA user_version=" + std::to_string(kCollationOrder));
      }
      Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  ~SqliteConnection() override {
    cache_.clear();
    sqlite3_close_v2(db_);
    DropOpenMark(markPath_);
  }

  void Exec(const std::string& sql) override {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return;
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    if (rc == SQLITE_BUSY) throw EWaitTimeout(WaitMessage(""));
    throw EDatabaseError(msg);
  }
  std::unique_ptr<Statement> Prepare(const std::string& sql) override {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    TableUse use;
    using_ = &use;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
    using_ = nullptr;
    if (rc == SQLITE_BUSY) throw EWaitTimeout(WaitMessage(""));
    if (rc != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(db_));
    if (!st) throw EDatabaseError("Empty SQL statement");
    while (tail && *tail && (*tail == ' ' || *tail == '\n' || *tail == '\r' || *tail == '\t' ||
                             *tail == ';'))
      ++tail;
    if (tail && *tail) {
      sqlite3_finalize(st);
      throw EDatabaseError("Only one SQL statement may be run at a time");
    }
    return std::make_unique<SqliteStatement>(db_, st, std::move(use));
  }
  Statement& Cached(const std::string& sql) override {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
      it->second->Reset();
      return *it->second;
    }
    if (cache_.size() > 400) cache_.clear();
    auto st = Prepare(sql);
    Statement& ref = *st;
    cache_.emplace(sql, std::move(st));
    return ref;
  }
  int64_t Changes() const override { return sqlite3_changes64(db_); }
  int64_t LastInsertId() const override { return sqlite3_last_insert_rowid(db_); }

  void SetWaitTimeout(std::chrono::milliseconds timeout) override { waits_.timeout = timeout; }
  void SetWaitDeadline(Clock::time_point deadline) override { waits_.deadline = deadline; }
  Clock::time_point WaitDeadline() const override { return waits_.deadline; }
  void SetCommitWaiter(std::function<bool(Clock::time_point)> waiter) override {
    waits_.commitWaiter = std::move(waiter);
  }

  std::string CheckTable(std::string_view name) override {
    const std::string actual = ActualTableName(name);
    if (actual.empty()) return "no such table: " + std::string(name);
    auto st = Prepare("PRAGMA integrity_check(" + Quote(actual) + ")");
    std::string found;
    while (st->Step()) {
      const std::string line = st->Column(0).AsString();
      if (line != "ok") found += (found.empty() ? "" : "; ") + line;
    }
    return found;
  }
  void RebuildIndexes(std::string_view name) override {
    const std::string actual = ActualTableName(name);
    if (actual.empty()) throw EDatabaseError("no such table: " + std::string(name));
    Exec("REINDEX " + Quote(actual));
  }

  // Online backup. A read transaction is held on the source for the whole copy: in rollback
  // journal mode no other process can commit meanwhile (their commits wait, within their busy
  // timeout), so the copy is one committed state and never restarts; between steps of
  // kCopyPages pages the caller's progress runs and the stop flag is read.
  bool CopyTo(const std::string& destPath, const CopyProgress& progress,
              const std::atomic<bool>* stop) override {
    constexpr int kCopyPages = 1024;
    auto removeDest = [&] {
      std::remove(destPath.c_str());
      std::remove((destPath + "-journal").c_str());
    };
    removeDest();
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(destPath.c_str(), &dest,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = dest ? sqlite3_errmsg(dest) : "out of memory";
      sqlite3_close(dest);
      removeDest();
      throw EDatabaseError("Cannot create " + destPath + ": " + msg);
    }
    sqlite3_exec(dest, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    bool readOpen = false;
    sqlite3_backup* b = nullptr;
    std::string error;
    bool stopped = false;
    try {
      Exec("BEGIN");
      readOpen = true;
      Exec("SELECT count(*) FROM sqlite_master");  // takes the read lock now
      b = sqlite3_backup_init(dest, "main", db_, "main");
      if (!b) throw EDatabaseError(sqlite3_errmsg(dest));
      for (;;) {
        int rc = sqlite3_backup_step(b, kCopyPages);
        if (rc == SQLITE_DONE) break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        if (rc != SQLITE_OK) throw EDatabaseError(sqlite3_errstr(rc));
        int total = sqlite3_backup_pagecount(b);
        if (progress) progress(total - sqlite3_backup_remaining(b), total);
        if (stop && stop->load()) {
          stopped = true;
          break;
        }
      }
      int total = sqlite3_backup_pagecount(b);
      if (!stopped && progress) progress(total, total);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (b) {
      int rc = sqlite3_backup_finish(b);
      if (error.empty() && !stopped && rc != SQLITE_OK) error = sqlite3_errmsg(dest);
    }
    if (sqlite3_close(dest) != SQLITE_OK && error.empty()) error = "Cannot close " + destPath;
    if (readOpen) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (!error.empty() || stopped) removeDest();
    if (!error.empty()) throw EDatabaseError("Copy of the database failed: " + error);
    return !stopped;
  }

  void BeginWrite() override { Exec("BEGIN IMMEDIATE"); }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override {
    if (!sqlite3_get_autocommit(db_)) {
      char* err = nullptr;
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
      sqlite3_free(err);
    }
  }
  bool InWriteTransaction() const override { return sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE; }

  std::string QuoteIdent(std::string_view name) const override { return Quote(name); }
  std::string TextCollation(bool nc) const override { return nc ? "BIG5NC" : "BIG5"; }
  std::string ColumnTypeSql(const FieldDef& f) const override {
    for (const auto& t : kTypes) {
      if (t.type != f.type) continue;
      std::string s = t.name;
      if (f.type == FieldType::String || (f.type == FieldType::Memo && f.size > 0))
        s += "(" + std::to_string(f.size) + ")";
      // Every column, numbers too, so that comparisons and indexes share one collation.
      return s + " COLLATE BIG5";
    }
    return "TEXT";
  }
  std::string RowIdColumn() const override { return "rowid"; }
  std::string TranslateSql(std::string_view sql) const override {
    return TranslateSqlToSqlite(sql);
  }

  std::vector<std::string> TableNames() override {
    std::vector<std::string> out;
    auto st = Prepare(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
        "AND name <> 'quillon$valchecks' ORDER BY name");
    while (st->Step()) out.push_back(st->Column(0).AsString());
    return out;
  }
  bool TableExists(std::string_view name) override { return !ActualTableName(name).empty(); }
  std::string ActualTableName(std::string_view name) override {
    Statement& st = Cached(
        "SELECT name FROM sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE");
    st.Bind(1, Value(std::string(name)));
    std::string out;
    if (st.Step()) out = st.Column(0).AsString();
    st.Reset();
    return out;
  }
  TableDef Describe(std::string_view name) override {
    std::string actual = ActualTableName(name);
    if (actual.empty()) throw EDatabaseError("Table does not exist: " + std::string(name));
    TableDef def;
    def.name = actual;
    {
      auto st = Prepare("PRAGMA table_info(" + Quote(actual) + ")");
      while (st->Step())
        def.fields.push_back(ParseDeclType(st->Column(1).AsString(), st->Column(2).AsString()));
    }
    std::vector<std::pair<std::string, std::string>> idx;
    {
      auto st = Prepare(
          "SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name = ?1 "
          "AND sql IS NOT NULL ORDER BY rowid");
      st->Bind(1, Value(actual));
      while (st->Step()) idx.emplace_back(st->Column(0).AsString(), st->Column(1).AsString());
    }
    const std::string prefix = actual + "$";
    for (auto& [iname, sql] : idx) {
      IndexDef d;
      std::string local = iname.size() > prefix.size() && SameName(iname.substr(0, prefix.size()), prefix)
                              ? iname.substr(prefix.size())
                              : iname;
      if (local == "PK") {
        d.primary = true;
        d.unique = true;
      } else {
        d.name = local;
        d.unique = FoldName(sql.substr(0, 13)) == "create unique";
      }
      auto st = Prepare("PRAGMA index_xinfo(" + Quote(iname) + ")");
      bool first = true;
      while (st->Step()) {
        if (st->Column(5).AsInteger() == 0) continue;  // the row id
        d.fields.push_back(st->Column(2).AsString());
        if (first) {
          d.descending = st->Column(3).AsInteger() != 0;
          d.caseInsensitive = SameName(st->Column(4).AsString(), "BIG5NC");
          first = false;
        }
      }
      if (d.primary)
        def.indexes.insert(def.indexes.begin(), d);
      else
        def.indexes.push_back(d);
    }
    ReadValChecks(def);
    return def;
  }
  void CreateTable(const TableDef& def) override {
    if (def.fields.empty()) throw EDatabaseError("Table " + def.name + " has no fields");
    for (size_t i = 0; i < def.valChecks.size(); ++i) {
      const std::string& f = def.valChecks[i].field;
      if (def.FieldIndex(f) < 0) throw EDatabaseError("Table " + def.name + ": validity check field " + f + " missing");
      for (size_t j = 0; j < i; ++j)
        if (SameName(def.valChecks[j].field, f))
          throw EDatabaseError("Table " + def.name + ": two validity checks on field " + f);
    }
    std::string sql = "CREATE TABLE " + Quote(def.name) + " (";
    for (size_t i = 0; i < def.fields.size(); ++i) {
      for (size_t j = 0; j < i; ++j)
        if (SameName(def.fields[j].name, def.fields[i].name))
          throw EDatabaseError("Table " + def.name + ": field " + def.fields[i].name + " twice");
      if (i) sql += ", ";
      sql += Quote(def.fields[i].name) + " " + ColumnTypeSql(def.fields[i]);
    }
    sql += ")";
    Exec(sql);
    for (const auto& ix : def.indexes) {
      if (ix.fields.empty()) throw EDatabaseError("Table " + def.name + ": index without fields");
      std::string iname = IndexSqlName(def.name, ix.primary ? "PK" : ix.name);
      std::string s = (ix.primary || ix.unique) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
      s += Quote(iname) + " ON " + Quote(def.name) + " (";
      for (size_t i = 0; i < ix.fields.size(); ++i) {
        if (def.FieldIndex(ix.fields[i]) < 0)
          throw EDatabaseError("Table " + def.name + ": index field " + ix.fields[i] + " missing");
        if (i) s += ", ";
        s += Quote(def.fields[static_cast<size_t>(def.FieldIndex(ix.fields[i]))].name);
        s += ix.caseInsensitive ? " COLLATE BIG5NC" : " COLLATE BIG5";
        if (ix.descending) s += " DESC";
      }
      s += ")";
      Exec(s);
    }
    WriteValChecks(def);
  }
  void DropTable(std::string_view name) override {
    std::string actual = ActualTableName(name);
    if (actual.empty()) return;
    Exec("DROP TABLE " + Quote(actual));
    ForgetValChecks(actual);
  }
  std::string IndexSqlName(std::string_view table, std::string_view index) const override {
    return std::string(table) + "$" + std::string(index);
  }

 private:
  // Validity checks live in the file's own table "quillon$valchecks", one row per check keyed
  // by table name and order. It is made with the first check, so files without checks do not
  // have it, and it is left out of the table names.
  bool HasValChecks() {
    Statement& st = Cached("SELECT 1 FROM sqlite_master WHERE type='table' AND name = 'quillon$valchecks'");
    const bool has = st.Step();
    st.Reset();
    return has;
  }
  void ForgetValChecks(const std::string& table) {
    if (!HasValChecks()) return;
    Statement& st = Cached("DELETE FROM \"quillon$valchecks\" WHERE tbl = ?1");
    st.Bind(1, Value(table));
    StepOnce(st);
  }
  // Replaces the table's checks (also those left by a table dropped outside this layer).
  void WriteValChecks(const TableDef& def) {
    ForgetValChecks(def.name);
    if (def.valChecks.empty()) return;
    Exec("CREATE TABLE IF NOT EXISTS \"quillon$valchecks\" (tbl TEXT NOT NULL COLLATE NOCASE, seq INTEGER NOT NULL, "
         "field TEXT NOT NULL, required INTEGER, hasMin INTEGER, hasMax INTEGER, hasDefault INTEGER, "
         "picture BLOB, minValue BLOB, maxValue BLOB, defaultValue BLOB, PRIMARY KEY (tbl, seq))");
    Statement& st = Cached(
        "INSERT INTO \"quillon$valchecks\" (tbl, seq, field, required, hasMin, hasMax, hasDefault, picture, "
        "minValue, maxValue, defaultValue) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    for (size_t i = 0; i < def.valChecks.size(); ++i) {
      const ValCheckDef& v = def.valChecks[i];
      const Value values[] = {Value(def.name), Value(static_cast<int64_t>(i)),
                              Value(def.fields[static_cast<size_t>(def.FieldIndex(v.field))].name),
                              Value(v.required), Value(v.hasMin), Value(v.hasMax), Value(v.hasDefault),
                              Value(Bytes{v.picture}), Value(Bytes{v.minValue}), Value(Bytes{v.maxValue}),
                              Value(Bytes{v.defaultValue})};
      for (int k = 0; k < 11; ++k) st.Bind(k + 1, values[k]);
      StepOnce(st);
    }
  }
  // Checks of fields the table no longer has (changed outside this layer) are left out.
  void ReadValChecks(TableDef& def) {
    if (!HasValChecks()) return;
    Statement& st = Cached(
        "SELECT field, required, hasMin, hasMax, hasDefault, picture, minValue, maxValue, defaultValue "
        "FROM \"quillon$valchecks\" WHERE tbl = ?1 ORDER BY seq");
    st.Bind(1, Value(def.name));
    try {
      while (st.Step()) {
        ValCheckDef v;
        v.field = st.Column(0).AsString();
        if (def.FieldIndex(v.field) < 0) continue;
        v.required = st.Column(1).AsInteger() != 0;
        v.hasMin = st.Column(2).AsInteger() != 0;
        v.hasMax = st.Column(3).AsInteger() != 0;
        v.hasDefault = st.Column(4).AsInteger() != 0;
        v.picture = st.Column(5).AsString();
        v.minValue = st.Column(6).AsString();
        v.maxValue = st.Column(7).AsString();
        v.defaultValue = st.Column(8).AsString();
        def.valChecks.push_back(std::move(v));
      }
    } catch (...) {
      st.Reset();
      throw;
    }
    st.Reset();
  }

  sqlite3* db_ = nullptr;
  std::string markPath_;
  std::map<std::string, std::unique_ptr<Statement>> cache_;
  Waits waits_;
  TableUse* using_ = nullptr;  // the statement compiling now
};

}  // namespace

std::unique_ptr<Connection> Connection::OpenSqlite(const std::string& path, bool readOnly) {
  return std::make_unique<SqliteConnection>(path, readOnly);
}

bool Connection::InUse(const std::string& path) {
  OpenMarks& m = Marks();
  std::lock_guard<std::mutex> g(m.mu);
  auto* f = MarkFile(m, RealPath(path));
  return f && SetMark(f->first, F_WRLCK, F_OFD_GETLK);
}

}  // namespace db
