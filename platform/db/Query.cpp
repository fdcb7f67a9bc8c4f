/*
 * Runs an SQL statement and serves its result as a data set. Opening translates, prepares and
 * binds the SQL, then copies the rows into memory or, above MemoryRowLimit, into a temporary table
 * read in windows. A row's id is its position in the result plus one, and deleted_ and, for live
 * results, liveIds_ are indexed by that position. ApplyFilter lists the positions that pass in
 * visible_, and the fetch methods move along that list. Edits to a live single-table result go to
 * the table by rowid and are then mirrored in the local copy, so positions stay stable until the
 * query is closed.
 */
#include "platform/db/Query.h"

#include <algorithm>
#include <cctype>

#include "platform/db/Filter.h"

namespace db {

Query::Query() = default;

Query::Query(Database& db, const std::string& sql) : db_(&db) {
  databaseName_ = db.DatabaseName();
  SetSQL(sql);
}

Query::~Query() {
  // Closing may raise, and an exception must not leave a destructor. The session holds a pointer
  // to this query after an open, so it is unregistered afterwards in either case.
  try {
    Close();
  } catch (...) {
  }
  if (db_) db_->GetSession().UnregisterDataSet(this);
}

// The database is looked up by name at first need and then remembered; the query's own session
// goes before the default one.
Database& Query::Db() {
  if (db_) return *db_;
  if (databaseName_.empty()) throw EDatabaseError((Name.empty() ? std::string("Query") : Name) + ": no database given");
  Session& s = session_ ? *session_ : DefaultSession();
  db_ = &s.DatabaseFor(databaseName_);
  return *db_;
}

void Query::SetDatabaseName(const std::string& nameOrFolder) {
  Close();
  // The old database's session must forget this query, or it would close a dead one later.
  if (db_) db_->GetSession().UnregisterDataSet(this);
  databaseName_ = nameOrFolder;
  db_ = nullptr;
}

void Query::SetDatabase(Database* db) {
  Close();
  if (db_ && db_ != db) db_->GetSession().UnregisterDataSet(this);
  db_ = db;
  databaseName_ = db ? db->DatabaseName() : "";
}

void Query::SetSQL(const std::string& sql) {
  Close();
  sql_ = sql;
  prepared_ = false;
  ParseParams();
}

// ":name" outside quotes; "::" is not a parameter.
void Query::ParseParams() {
  // The old list is kept until the new one is built, so a parameter whose name occurs in both
  // statements retains its value.
  std::vector<Param> old = std::move(params_);
  params_.clear();
  char quote = 0;
  for (size_t i = 0; i < sql_.size(); ++i) {
    char c = sql_[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    // Both neighbours are checked, since the second colon of "::" would otherwise start a
    // parameter.
    if (c != ':' || (i + 1 < sql_.size() && sql_[i + 1] == ':') || (i > 0 && sql_[i - 1] == ':'))
      continue;
    size_t j = i + 1;
    while (j < sql_.size()) {
      unsigned char u = static_cast<unsigned char>(sql_[j]);
      if (std::isalnum(u) || u == '_' || u >= 0x80)
        ++j;
      else
        break;
    }
    if (j == i + 1) continue;
    std::string name = sql_.substr(i + 1, j - i - 1);
    // A name used several times in the SQL gets one Param, so setting it once serves all its
    // places.
    bool seen = false;
    for (const auto& p : params_) seen |= SameName(p.name, name);
    if (!seen) {
      Param p{name, Value()};
      for (const auto& o : old)
        if (SameName(o.name, name)) p.value = o.value;
      params_.push_back(p);
    }
    // The loop's own increment then lands on the first character after the name.
    i = j - 1;
  }
}

Param& Query::ParamByName(const std::string& name) {
  for (auto& p : params_)
    if (SameName(p.name, name)) return p;
  throw EDatabaseError((Name.empty() ? std::string("Query") : Name) + ": parameter '" + name + "' not found");
}

std::string Query::TranslatedSQL() const {
  return const_cast<Query*>(this)->Db().Conn().TranslateSql(sql_);
}

// SQL marked as the user's runs on the read-only connection unless writes are allowed. Callers
// compare the result with Conn() to see whether locks and read tracking apply.
Connection& Query::ConnFor() {
  return UserSql && !AllowWrites ? Db().ReadOnlyConn() : Db().Conn();
}

std::unique_ptr<Statement> Query::PrepareChecked(Connection& c, const std::string& sql) {
  std::unique_ptr<Statement> st;
  try {
    st = c.Prepare(sql);
  } catch (const EDatabaseError& e) {
    lastError_ = e.what();
    throw;
  }
  // A second barrier besides the read-only connection: the prepared statement is asked whether it
  // writes, before anything has been stepped.
  if (UserSql && !AllowWrites && !st->ReadOnly()) {
    lastError_ = kOnlyReadsMessage;
    throw EDatabaseError(lastError_);
  }
  return st;
}

// Parameter names arrive with their leading mark, which Param names lack, so it is stripped before
// the comparison. A parameter without a matching Param is bound to null.
void Query::BindParams(Statement& st) {
  for (int i = 1; i <= st.ParamCount(); ++i) {
    std::string n = st.ParamName(i);
    if (!n.empty() && (n[0] == ':' || n[0] == '@' || n[0] == '$')) n.erase(0, 1);
    Value v;
    for (const auto& p : params_)
      if (SameName(p.name, n)) v = p.value;
    st.Bind(i, v);
  }
}

void Query::NoteReads(const Statement& st) {
  // Reads are noted with the database just while a transaction is open; outside one there is
  // nothing to record.
  if (!Db().InTransaction()) return;
  for (const auto& t : st.TablesRead()) Db().NoteRead(t);
}

void Query::Prepare() {
  lastError_.clear();
  try {
    // The statement is compiled as a check and discarded at once. InternalOpen and ExecSQL compile
    // their own, so Prepare is not a required first step.
    PrepareChecked(ConnFor(), Db().Conn().TranslateSql(sql_));
  } catch (const EDatabaseError& e) {
    if (lastError_.empty()) lastError_ = e.what();
    throw;
  }
  prepared_ = true;
}

// Compiles without running, so asking has no effect on the data; a statement with no result
// columns counts as returning no rows.
bool Query::ReturnsRows() {
  lastError_.clear();
  try {
    return PrepareChecked(ConnFor(), Db().Conn().TranslateSql(sql_))->ColumnCount() > 0;
  } catch (const EDatabaseError& e) {
    if (lastError_.empty()) lastError_ = e.what();
    throw;
  }
}

void Query::Unprepare() { prepared_ = false; }

void Query::ExecSQL() {
  Close();
  lastError_.clear();
  rowsAffected_ = 0;
  try {
    Connection& c = ConnFor();
    auto st = PrepareChecked(c, c.TranslateSql(sql_));
    BindParams(*st);
    // A statement that writes tables honours other processes' table locks and waits its turn,
    // as a post does.
    std::unique_ptr<Database::WriteScope> scope;
    // The scope is taken before the first step and committed after the last. If a step raises, it
    // is destroyed uncommitted, which is also how RollbackWrite abandons a write.
    if (&c == &Db().Conn()) {
      if (!st->ReadOnly() && !st->TablesWritten().empty())
        scope = std::make_unique<Database::WriteScope>(Db(), st->TablesWritten());
      NoteReads(*st);
    }
    // Rows the statement may produce are stepped over and dropped; stepping to the end is what
    // completes it.
    while (st->Step()) {
    }
    if (!st->ReadOnly()) rowsAffected_ = c.Changes();
    if (scope) scope->Commit();
    if (!st->ReadOnly()) Db().Touch();
  } catch (const EDatabaseError& e) {
    // PrepareChecked may already have stored the message; errors from binding, stepping or locking
    // are stored here.
    if (lastError_.empty()) lastError_ = e.what();
    throw;
  }
}

namespace {
// "select * from T ..." on one table: T, else "".
std::string LiveTableOf(const std::string& sql) {
  size_t i = 0;
  auto skip = [&] {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  };
  auto word = [&](const char* w) {
    skip();
    size_t n = std::char_traits<char>::length(w);
    if (i + n > sql.size() || !SameName(sql.substr(i, n), w)) return false;
    i += n;
    return true;
  };
  // The star must directly follow "select", so a column list, "distinct" or "t.*" gives "" and the
  // result is not live.
  if (!word("select")) return "";
  skip();
  if (i >= sql.size() || sql[i] != '*') return "";
  ++i;
  if (!word("from")) return "";
  skip();
  std::string t;
  if (i < sql.size() && sql[i] == '"') {
    size_t e = sql.find('"', i + 1);
    if (e == std::string::npos) return "";
    t = sql.substr(i + 1, e - i - 1);
    i = e + 1;
  } else {
    while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' ||
                              static_cast<unsigned char>(sql[i]) >= 0x80))
      t += sql[i++];
  }
  skip();
  // A second table, by comma or join, rules out live editing, as a row would no longer belong to
  // one table. The name returned is unchecked; InternalOpen looks it up.
  if (i < sql.size() && sql[i] == ',') return "";
  std::string rest = FoldName(sql.substr(i));
  if (rest.find(" join ") != std::string::npos || rest.rfind("join ", 0) == 0) return "";
  return t;
}
}  // namespace

std::vector<DataSet::FieldSpec> Query::InternalOpen() {
  lastError_.clear();
  rows_.clear();
  liveIds_.clear();
  deleted_.clear();
  liveTable_.clear();
  std::vector<FieldSpec> specs;
  try {
    Connection& c = ConnFor();
    std::string sql = c.TranslateSql(sql_);
    bool live = false;
    if (RequestLive && !(UserSql && !AllowWrites)) {
      std::string t = LiveTableOf(sql);
      if (!t.empty()) {
        std::string actual = Db().Conn().ActualTableName(t);
        if (!actual.empty()) {
          liveTable_ = actual;
          live = true;
          // LiveTableOf has established that the first star is the select list. "select * from T"
          // becomes "select rowid AS "__rowid__", * from T", and the rowid later tells a post or
          // delete which record to change.
          size_t star = sql.find('*');
          sql = sql.substr(0, star) + "rowid AS \"__rowid__\", *" + sql.substr(star + 1);
        }
      }
    }
    auto st = PrepareChecked(c, sql);
    if (&c == &Db().Conn()) NoteReads(*st);
    // Tested before the first step, so a statement without result columns is refused without
    // having been executed.
    if (st->ColumnCount() == 0) {
      lastError_ = "The statement returns no rows";
      throw EDatabaseError(lastError_);
    }
    BindParams(*st);
    // In a live result column 0 is the added rowid. It is kept out of specs and row values, which
    // is why field k is column k + first.
    const int first = live ? 1 : 0;
    const int cols = st->ColumnCount();
    std::vector<bool> known(static_cast<size_t>(cols - first), false);
    for (int i = first; i < cols; ++i) {
      FieldDef d;
      if (st->ColumnDef(i, d)) {
        specs.push_back({d.name, d.type, d.size});
        known[static_cast<size_t>(i - first)] = true;
      } else {
        // A column without a definition is provisionally a 255-character string; known stays false
        // so that its type can be taken from the data below.
        specs.push_back({st->ColumnName(i), FieldType::String, 255});
      }
    }
    bool more = false;
    // more remains true only when a row beyond the limit was fetched. With a limit of 3, three
    // rows end with false and stay in memory, while a fourth sets off the temporary table.
    while ((more = st->Step())) {
      if (rows_.size() >= MemoryRowLimit) break;
      Row r;
      r.id = static_cast<int64_t>(rows_.size()) + 1;
      for (int i = first; i < cols; ++i) r.values.push_back(st->Column(i));
      if (live) liveIds_.push_back(st->Column(0).AsInteger());
      rows_.push_back(std::move(r));
    }
    st->Reset();
    if (more) {
      // Too big to keep in memory: the result goes into a temporary table read in windows.
      static int serial = 0;
      // The counter is shared by all queries, so two large results on the same connection get
      // different table names.
      bigTable_ = "__quillon_q" + std::to_string(++serial);
      bigConn_ = &c;
      firstCol_ = first;
      // The query is run again from the start to fill the table, so its parameters need binding
      // again. SQLite numbers the new table's rows from 1 in result order, which RowAt relies on.
      auto ct = c.Prepare("CREATE TEMP TABLE \"" + bigTable_ + "\" AS " + sql);
      BindParams(*ct);
      while (ct->Step()) {
      }
      auto cnt = c.Prepare("SELECT COUNT(*) FROM temp.\"" + bigTable_ + "\"");
      cnt->Step();
      count_ = static_cast<size_t>(cnt->Column(0).AsInteger());
      // The first pass gathered ids for the kept rows only, so the whole list is read back from
      // the temporary table in the same order.
      liveIds_.clear();
      if (live) {
        auto ids = c.Prepare("SELECT \"__rowid__\" FROM temp.\"" + bigTable_ + "\" ORDER BY rowid");
        while (ids->Step()) liveIds_.push_back(ids->Column(0).AsInteger());
      }
    }
    // Expressions take their type from their values.
    for (size_t k = 0; k < specs.size(); ++k) {
      if (known[k]) continue;
      // The first value that is not null decides. For a large result the rows kept from the first
      // pass serve as the sample, so rows_ is cleared only after this; a column of nulls stays a
      // string.
      for (const auto& r : rows_) {
        const Value& v = r.values[k];
        if (v.IsNull()) continue;
        if (v.IsInteger())
          specs[k] = {specs[k].name, FieldType::Integer, 0};
        else if (v.IsReal())
          specs[k] = {specs[k].name, FieldType::Float, 0};
        else if (v.IsBytes())
          specs[k] = {specs[k].name, FieldType::Blob, 0};
        else
          specs[k] = {specs[k].name, FieldType::Memo, 0};
        break;
      }
    }
  } catch (const EDatabaseError& e) {
    // A failed open leaves no rows and no temporary table behind, even when the failure came while
    // that table was being filled.
    if (lastError_.empty()) lastError_ = e.what();
    rows_.clear();
    liveTable_.clear();
    DropBig();
    throw;
  }
  if (!bigTable_.empty()) rows_.clear();
  deleted_.assign(Size(), false);
  Db().GetSession().RegisterDataSet(this);
  prepared_ = true;
  return specs;
}

void Query::DropBig() {
  if (!bigTable_.empty() && bigConn_) {
    // A failing drop is swallowed, since this also runs while closing and while another error is
    // being passed on; the local state is reset regardless.
    try {
      bigConn_->Exec("DROP TABLE IF EXISTS temp.\"" + bigTable_ + "\"");
    } catch (...) {
    }
  }
  bigTable_.clear();
  bigConn_ = nullptr;
  count_ = 0;
  window_.clear();
  overlay_.clear();
}

// Edited and added rows of a large result live in overlay_ and take precedence over the temporary
// table, which is not updated. The reference may point into the window, so copy the row before
// asking for another.
const Row& Query::RowAt(size_t pos) {
  if (bigTable_.empty()) return rows_[pos];
  auto ov = overlay_.find(pos);
  if (ov != overlay_.end()) return ov->second;
  if (pos < windowStart_ || pos >= windowStart_ + window_.size()) {
    const size_t kWindow = 1024;
    // Windows start at multiples of 1024: position 2500 loads positions 2048 to 3071, which are
    // rowids 2049 to 3072.
    windowStart_ = pos - pos % kWindow;
    window_.clear();
    Statement& st = bigConn_->Cached("SELECT * FROM temp.\"" + bigTable_ + "\" WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
    st.Bind(1, Value(static_cast<int64_t>(windowStart_ + 1)));
    st.Bind(2, Value(static_cast<int64_t>(windowStart_ + kWindow)));
    try {
      while (st.Step()) {
        Row r;
        r.id = static_cast<int64_t>(windowStart_ + window_.size()) + 1;
        for (int i = firstCol_; i < st.ColumnCount(); ++i) r.values.push_back(st.Column(i));
        window_.push_back(std::move(r));
      }
    } catch (...) {
      // The cached statement is reset on the error path too, so that it is not left in the middle
      // of a read.
      st.Reset();
      throw;
    }
    st.Reset();
    if (pos >= windowStart_ + window_.size()) throw EDatabaseError("Query result row missing");
  }
  return window_[pos - windowStart_];
}

void Query::InternalClose() {
  DropBig();
  rows_.clear();
  visible_.clear();
  liveIds_.clear();
  deleted_.clear();
  write_.reset();
}

// Positions are added in ascending order. The fetch methods and CountBefore use binary search on
// visible_, so that order must be kept by whatever changes the list.
void Query::ApplyFilter() {
  visible_.clear();
  std::unique_ptr<FilterNode> node;
  if (TextFilterActive()) node = ParseFilter(Filter());
  for (size_t i = 0; i < Size(); ++i) {
    if (deleted_[i]) continue;
    if (node) {
      const Row& r = RowAt(i);
      bool ok = EvalFilter(
          *node,
          [&](const std::string& n) -> std::pair<Value, FieldType> {
            Field& f = FieldByName(n);
            return {r.values[static_cast<size_t>(f.Index())], f.DataType()};
          },
          FilterCaseInsensitive);
      if (!ok) continue;
    }
    visible_.push_back(i);
  }
}

void Query::FilterChanged() {
  if (Active()) ApplyFilter();
}

bool Query::FetchFirst(Row& out) {
  // The list is built on first use. A filter that matches nothing also leaves it empty, in which
  // case it is evaluated again on the next call.
  if (visible_.empty() && Size() > 0) ApplyFilter();
  if (visible_.empty()) return false;
  out = RowAt(visible_.front());
  return true;
}

bool Query::FetchLast(Row& out) {
  if (visible_.empty() && Size() > 0) ApplyFilter();
  if (visible_.empty()) return false;
  out = RowAt(visible_.back());
  return true;
}

bool Query::FetchNext(const Row& from, Row& out) {
  size_t pos = static_cast<size_t>(from.id - 1);
  // The search goes by position, so the starting row need not be visible itself: with visible
  // positions 0, 3, 7, both position 3 and position 5 lead to 7.
  auto it = std::upper_bound(visible_.begin(), visible_.end(), pos);
  if (it == visible_.end()) return false;
  out = RowAt(*it);
  return true;
}

bool Query::FetchPrior(const Row& from, Row& out) {
  size_t pos = static_cast<size_t>(from.id - 1);
  auto it = std::lower_bound(visible_.begin(), visible_.end(), pos);
  if (it == visible_.begin()) return false;
  out = RowAt(*(it - 1));
  return true;
}

bool Query::FetchById(int64_t id, Row& out, bool anyRow) {
  if (id < 1 || static_cast<size_t>(id) > Size()) return false;
  size_t pos = static_cast<size_t>(id - 1);
  if (deleted_[pos]) return false;
  // anyRow lifts the filter but not the deletion check, so a deleted row stays out of reach either
  // way.
  if (!anyRow && !std::binary_search(visible_.begin(), visible_.end(), pos)) return false;
  out = RowAt(pos);
  return true;
}

int64_t Query::CountRows() {
  if (visible_.empty() && Size() > 0) ApplyFilter();
  return static_cast<int64_t>(visible_.size());
}

int64_t Query::CountBefore(const Row& row) {
  size_t pos = static_cast<size_t>(row.id - 1);
  return std::lower_bound(visible_.begin(), visible_.end(), pos) - visible_.begin();
}

void Query::FetchSlice(int64_t offset, int count, std::vector<Row>& out) {
  if (visible_.empty() && Size() > 0) ApplyFilter();
  // Rows are appended, and count limits the total size of out, including rows it already held.
  for (int64_t i = offset; i < static_cast<int64_t>(visible_.size()) && static_cast<int>(out.size()) < count; ++i)
    out.push_back(RowAt(visible_[static_cast<size_t>(i)]));
}

bool Query::CanModify() const { return !ReadOnly && RequestLive && !liveTable_.empty(); }

// The scope opened here stays in write_ until CommitWrite or RollbackWrite; releasing it without a
// commit is the rollback.
void Query::BeginWrite() {
  if (liveTable_.empty()) throw EDatabaseError((Name.empty() ? std::string("Query") : Name) + ": the result cannot be modified");
  write_ = std::make_unique<Database::WriteScope>(Db(), liveTable_);
}
void Query::CommitWrite() {
  if (write_) write_->Commit();
  write_.reset();
}
void Query::RollbackWrite() { write_.reset(); }

static std::string Q(const std::string& n) {
  std::string s = "\"";
  for (char c : n) {
    // A quote inside a name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

void Query::InternalPost(bool inserting, const Row& original, Row& buffer) {
  Connection& c = Db().Conn();
  const int n = DataFieldCount();
  std::vector<Value> vals(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Value v = buffer.values[static_cast<size_t>(i)];
    FieldType t = Fields(i).DataType();
    // Empty text and date fields are stored as empty strings, not as NULL; other types keep their
    // null.
    if (v.IsNull() && (IsTextType(t) || IsDateType(t))) v = Value(std::string());
    vals[static_cast<size_t>(i)] = v;
  }
  try {
    if (inserting) {
      std::string cols, ps;
      for (int i = 0; i < n; ++i) {
        if (i) cols += ", ", ps += ", ";
        cols += Q(Fields(i).FieldName());
        ps += "?" + std::to_string(i + 1);
      }
      Statement& st = c.Cached("INSERT INTO " + Q(liveTable_) + " (" + cols + ") VALUES (" + ps + ")");
      for (int i = 0; i < n; ++i) st.Bind(i + 1, vals[static_cast<size_t>(i)]);
      StepOnce(st);
      Row r;
      // The id is taken before the row is stored, when Size() still equals the new row's position.
      r.id = static_cast<int64_t>(Size()) + 1;
      r.values = vals;
      if (bigTable_.empty()) {
        rows_.push_back(r);
      } else {
        overlay_[count_] = r;
        ++count_;
      }
      deleted_.push_back(false);
      // The new rowid goes at the same position as the row, so the record can be edited or deleted
      // again without reopening.
      liveIds_.push_back(c.LastInsertId());
      // The new position is the highest, so visible_ stays sorted. The row is listed without being
      // tested against the filter.
      visible_.push_back(Size() - 1);
      buffer = r;
      return;
    }
    size_t pos = static_cast<size_t>(original.id - 1);
    std::string set;
    std::vector<Value> ps;
    for (int i = 0; i < n; ++i) {
      Value old = original.values[static_cast<size_t>(i)];
      FieldType t = Fields(i).DataType();
      // The old value gets the same null-to-empty conversion as the new one, or an untouched null
      // text would count as changed.
      if (old.IsNull() && (IsTextType(t) || IsDateType(t))) old = Value(std::string());
      // Unchanged columns are left out of the UPDATE, so values that others have stored in them
      // meanwhile are not overwritten.
      if (old == vals[static_cast<size_t>(i)]) continue;
      ps.push_back(vals[static_cast<size_t>(i)]);
      set += (set.empty() ? "" : ", ") + Q(Fields(i).FieldName()) + " = ?" + std::to_string(ps.size());
    }
    if (!set.empty()) {
      // The rowid is bound last: two changed columns take ?1 and ?2, and the WHERE clause uses ?3.
      ps.emplace_back(static_cast<int64_t>(liveIds_[pos]));
      Statement& st = c.Cached("UPDATE " + Q(liveTable_) + " SET " + set + " WHERE rowid = ?" +
                               std::to_string(ps.size()));
      for (size_t i = 0; i < ps.size(); ++i) st.Bind(static_cast<int>(i + 1), ps[i]);
      StepOnce(st);
    }
    Row updated = RowAt(pos);
    updated.values = vals;
    if (bigTable_.empty())
      rows_[pos] = updated;
    else
      overlay_[pos] = updated;
    buffer = updated;
  } catch (const EDatabaseError& e) {
    std::string m = e.what();
    if (m.find("UNIQUE constraint failed") != std::string::npos)
      throw EDatabaseError("Key violation in table " + liveTable_ + " (" + m + ")");
    throw;
  }
}

void Query::InternalDelete(const Row& row) {
  size_t pos = static_cast<size_t>(row.id - 1);
  Statement& st = Db().Conn().Cached("DELETE FROM " + Q(liveTable_) + " WHERE rowid = ?1");
  st.Bind(1, Value(liveIds_[pos]));
  StepOnce(st);
  // The row is marked rather than removed, so the positions and ids of the rows after it do not
  // shift; just visible_ loses its entry.
  deleted_[pos] = true;
  visible_.erase(std::remove(visible_.begin(), visible_.end(), pos), visible_.end());
}

}  // namespace db
