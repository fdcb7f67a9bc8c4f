/*
 * Presents one SQLite table as a scrollable data set whose rows are read by key in pages instead
 * of being loaded whole. Opening fetches the table definition and resolves the order into key_;
 * BuildWhere then turns the master link, range and text filter into three cached WHERE variants
 * that the reads share. Setters that change one of these clear whereBuilt_, and the next read
 * rebuilds the SQL and drops the cached page. Scrolling and position counting compare order
 * columns plus rowid, with parameters numbered from ?1 and then shifted past those of the WHERE.
 * Writes address rows by rowid, under a WriteScope held in write_.
 */
#include "platform/db/Table.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/db/Filter.h"

namespace db {

namespace {
// Page sizes in rows. FetchStep starts at 16 and multiplies by 4 whenever a page is used up in the
// same direction: 16, 64, 256, 1024, and then stays there. One step stays cheap while a long scan
// needs few queries.
constexpr size_t kFirstPage = 16;
constexpr size_t kMaxPage = 1024;

[[noreturn]] void OpenError(const std::string& what) { throw EDatabaseError(what); }
}  // namespace

// Follows the master data source: any scroll, refresh, state change or change of a link field
// re-reads the detail's rows when the link values differ from those applied.
class Table::MasterLink : public DataLink {
 public:
  explicit MasterLink(Table& t) : t_(t) {}
  void Notify(DataEvent event, Field* field) override {
    // A closed detail can ignore its master: InternalOpen clears whereBuilt_, so the first read
    // after opening takes the link values afresh.
    if (!t_.Active()) return;
    switch (event) {
      // An edited master field matters only when it is one of the link fields. With a link on
      // CustNo, a change to Name re-reads nothing.
      case DataEvent::FieldChange: {
        if (!field) return;
        for (const auto& n : SplitFieldList(t_.masterFields_))
          if (SameName(n, field->FieldName())) {
            t_.MasterChanged();
            return;
          }
        return;
      }
      case DataEvent::RecordChange:
      case DataEvent::DataSetChange:
      case DataEvent::DataSetScroll:
      case DataEvent::StateChange: t_.MasterChanged(); return;
      default: return;
    }
  }

 private:
  Table& t_;
};

Table::Table() = default;

Table::Table(Database& db, const std::string& tableName) : db_(&db), tableName_(tableName) {
  databaseName_ = db.DatabaseName();
}

// Closing has to happen here: once the base destructor runs, virtual calls no longer reach Table's
// InternalClose. Exceptions are swallowed because one leaving a destructor would end the program.
Table::~Table() {
  try {
    Close();
  } catch (...) {
  }
  // The link holds a reference to this table, so it goes before the rest of the table is torn
  // down.
  masterLink_.reset();
  // Uses db_ directly instead of Db(), which could look up a database or throw when none was ever
  // given.
  if (db_) db_->GetSession().UnregisterDataSet(this);
}

// Resolves the database on first use and keeps the pointer in db_. An explicitly set database
// wins; otherwise databaseName_ is looked up in the table's session, or in the default session
// when none is set. Throws when there is neither a database nor a name.
Database& Table::Db() {
  if (db_) return *db_;
  if (databaseName_.empty()) OpenError((Name.empty() ? tableName_ : Name) + ": no database given");
  Session& s = session_ ? *session_ : DefaultSession();
  db_ = &s.DatabaseFor(databaseName_);
  return *db_;
}

void Table::SetDatabaseName(const std::string& nameOrFolder) {
  if (Active()) OpenError("Cannot change the database of an open table");
  databaseName_ = nameOrFolder;
  // Drops the resolved pointer so that the next Db() looks up the new name; otherwise the old
  // database would stay in use.
  db_ = nullptr;
}

void Table::SetDatabase(Database* db) {
  if (Active()) OpenError("Cannot change the database of an open table");
  db_ = db;
  databaseName_ = db ? db->DatabaseName() : "";
}

void Table::SetTableName(const std::string& name) {
  if (Active()) OpenError("Cannot change the table name of an open table");
  tableName_ = name;
}

// ------------------------------------------------------------------ order, range, master

void Table::ResolveOrder() {
  // Fills key_ from the first source that applies: the explicit field list, the named index, then
  // the primary key. With none of them key_ stays empty and rows come in rowid order. The cached
  // ORDER BY and select list are built from key_ and def_, so they are cleared here as well; def_
  // must already be loaded.
  key_.clear();
  orderSql_[0].clear();
  orderSql_[1].clear();
  selectList_.clear();
  descending_ = false;
  auto fieldIndex = [&](const std::string& n) {
    int i = def_.FieldIndex(n);
    if (i < 0) OpenError(actualName_ + ": field '" + n + "' not found");
    return i;
  };
  if (!indexFieldNames_.empty()) {
    // An order given by field names is ascending and case-sensitive, and no index on those fields
    // is required.
    for (const auto& n : SplitFieldList(indexFieldNames_)) key_.push_back({fieldIndex(n), false});
    return;
  }
  const IndexDef* ix = nullptr;
  if (!indexName_.empty()) {
    // The primary key cannot be chosen by name; it is reached by leaving the index name empty.
    for (const auto& d : def_.indexes)
      if (!d.primary && SameName(d.name, indexName_)) ix = &d;
    if (!ix) OpenError(actualName_ + ": index '" + indexName_ + "' not found");
  } else {
    ix = def_.PrimaryKey();
  }
  if (!ix) return;
  for (const auto& n : ix->fields) key_.push_back({fieldIndex(n), ix->caseInsensitive});
  descending_ = ix->descending;
}

std::vector<std::string> Table::KeyFields() const {
  std::vector<std::string> out;
  for (const auto& k : key_) out.push_back(def_.fields[static_cast<size_t>(k.field)].name);
  return out;
}

std::vector<std::string> Table::IndexNames() {
  // An open table answers from the definition it already holds; a closed one has to ask the
  // database.
  TableDef d = Active() ? def_ : Db().DescribeTable(tableName_);
  std::vector<std::string> out;
  for (const auto& i : d.indexes)
    if (!i.primary) out.push_back(i.name);
  return out;
}

void Table::SetIndexFieldNames(const std::string& names) {
  indexFieldNames_ = names;
  // A field list and an index name exclude each other, so setting one clears the other. An empty
  // list leaves the index name alone, and the order falls back to it or to the primary key.
  if (!names.empty()) indexName_.clear();
  if (Active()) OrderChanged();
}

void Table::SetIndexName(const std::string& name) {
  indexName_ = name;
  // An empty index name does not cancel an order given by field names; only a real name replaces
  // it.
  if (!name.empty() || indexFieldNames_.empty()) indexFieldNames_.clear();
  if (Active()) OrderChanged();
}

// A new order drops the range (it was given on the old index's fields); the current row
// stays current.
void Table::OrderChanged() {
  // Pending edits are dealt with before key_ changes, while the current row still belongs to the
  // old order.
  CheckBrowseMode();
  ResolveOrder();
  hasRange_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  for (int v = 0; v < 3; ++v) {
    where_[v].clear();
    whereParams_[v].clear();
  }
  whereBuilt_ = false;
  Refresh();
}

void Table::SetRange(const std::vector<Value>& start, const std::vector<Value>& end) {
  // Range values are matched to key_ by position, and key_ is only resolved while the table is
  // open.
  if (!Active()) OpenError((Name.empty() ? tableName_ : Name) + ": SetRange on a closed table");
  // Fewer values than order fields are allowed and compare on the leading fields alone. With order
  // (City, Name), a start of "A" and an end of "C" keep every name in city "C", since Name takes
  // no part.
  if (start.size() > key_.size() || end.size() > key_.size())
    OpenError(actualName_ + ": the range has more values than the index has fields");
  CheckBrowseMode();
  hasRange_ = true;
  rangeStart_ = start;
  rangeEnd_ = end;
  whereBuilt_ = false;
  Reposition();
}

void Table::CancelRange() {
  if (!hasRange_) return;
  hasRange_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  whereBuilt_ = false;
  if (Active()) Refresh();
}

void Table::SetMasterSource(DataSource* ds) {
  masterSource_ = ds;
  // The link object is created once and then reused; a later master source is only attached to it.
  if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(*this);
  masterLink_->SetDataSource(ds);
  whereBuilt_ = false;
  if (Active()) MasterChanged();
}

void Table::SetMasterFields(const std::string& names) {
  if (SplitFieldList(names).size() > 12) OpenError(tableName_ + ": at most 12 master fields");
  masterFields_ = names;
  whereBuilt_ = false;
  if (Active()) MasterChanged();
}

// The link values as the master has them now, in masterFields_ order, or an empty list when there
// is no link. BuildWhereVariant relies on that order to pair appliedMaster_[i] with the i-th name.
std::vector<Value> Table::MasterValues() const {
  std::vector<Value> out;
  if (!masterSource_ || masterFields_.empty()) return out;
  DataSet* m = masterSource_->GetDataSet();
  // An inactive master gives a one-value marker instead of an empty list, so that opening or
  // closing the master shows up as a change in MasterChanged.
  if (!m || !m->Active()) return {Value("\x01inactive")};
  for (const auto& n : SplitFieldList(masterFields_)) out.push_back(m->FieldByName(n).GetValue());
  return out;
}

void Table::MasterChanged() {
  if (!Active()) return;
  std::vector<Value> now = MasterValues();
  // Master events often leave the link values as they were, for example when another column is
  // posted. Equal values keep the position and the cached page. The test needs whereBuilt_,
  // because without a built WHERE appliedMaster_ does not describe what the rows were read with.
  if (whereBuilt_ && now == appliedMaster_) return;
  whereBuilt_ = false;
  Reposition();
}

void Table::DoOnNewRecord() {
  // Copies the link values into the new record so that it belongs to the current master row. The
  // same name is looked up in both tables; a name this table lacks is passed over. This runs
  // before the base class step, which therefore sees the values already in place.
  if (masterSource_ && !masterFields_.empty()) {
    DataSet* m = masterSource_->GetDataSet();
    if (m && m->Active())
      for (const auto& n : SplitFieldList(masterFields_)) {
        Field* f = FindField(n);
        if (f) f->SetValue(m->FieldByName(n).GetValue());
      }
  }
  DataSet::DoOnNewRecord();
}

// Brings a caller's value into the form the column's field type uses, through a temporary Field,
// so that comparisons in SQL and in CompareKeyValue work on like values. The const_cast is there
// because Field takes a non-const table.
Value Table::KeyValue(int field, const Value& v) const {
  const FieldDef& f = def_.fields[static_cast<size_t>(field)];
  Field tmp(const_cast<Table&>(*this), f.name, f.type, f.size, field, false);
  return tmp.Normalize(v);
}

// A column in ORDER BY. Columns carry BIG5 as their own collation, so only a case-insensitive
// order names one; comparisons put the collation on the parameter, which keeps the column
// bare and its index usable (also in row-value comparisons).
std::string Table::ColSql(int field, bool nocase) const {
  return q(def_.fields[static_cast<size_t>(field)].name) + (nocase ? " COLLATE BIG5NC" : "");
}

// Writes parameter number n. Callers push the value first and pass params.size(), which keeps the
// number and the 1-based bind position equal.
static std::string Param(size_t n, bool nocase) {
  return "?" + std::to_string(n) + (nocase ? " COLLATE BIG5NC" : "");
}

// Quotes an identifier for SQL and doubles any quote inside it: a"b becomes "a""b".
std::string Table::q(const std::string& n) const {
  std::string s = "\"";
  for (char c : n) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

// (k1..kn) op (v1..vn) on the first n order columns (n may include the row id as n ==
// key_.size() + 1), written as a row-value comparison, or spelled out when a value is null
// (null sorts first).
std::string Table::KeyCompare(const std::vector<Value>& vals, size_t n, const char* opIn,
                              std::vector<Value>& params, size_t from) const {
  std::string op = opIn;
  if (descending_) {
    if (op == ">") op = "<";
    else if (op == ">=") op = "<=";
    else if (op == "<") op = ">";
    else if (op == "<=") op = ">=";
  }
  auto col = [&](size_t i) {
    return i < key_.size() ? q(def_.fields[static_cast<size_t>(key_[i].field)].name) : std::string("rowid");
  };
  auto nc = [&](size_t i) { return i < key_.size() && key_[i].nocase; };
  // No columns are left to compare, which happens when the master link fixes all the given values.
  // The two keys are then equal, so >= and <= hold ("1") while > and < do not ("0").
  if (from >= n) return op.size() == 2 ? "1" : "0";
  bool hasNull = false;
  for (size_t i = from; i < n; ++i) hasNull |= vals[i].IsNull();
  // Without nulls one row-value comparison is enough. Key (5, "X") with rowid 40 and op ">" gives
  // ((k1, k2, rowid) > (?1, ?2, ?3)), or with from = 1 only ((k2, rowid) > (?1, ?2)).
  if (!hasNull) {
    std::string l, r;
    for (size_t i = from; i < n; ++i) {
      if (i > from) l += ", ", r += ", ";
      l += col(i);
      params.push_back(vals[i]);
      r += Param(params.size(), nc(i));
    }
    if (n - from == 1) return "(" + l + " " + op + " " + r + ")";
    return "((" + l + ") " + op + " (" + r + "))";
  }
  // A row-value comparison with a null yields null in SQL and would lose rows, so the order is
  // spelled out as one alternative per column: earlier columns equal, this one beyond. Key (5,
  // null) with ">" becomes (k1 > 5) OR (k1 = 5 AND k2 IS NOT NULL).
  const bool greater = op[0] == '>';
  const bool orEqual = op.size() == 2;
  std::string out = "(";
  for (size_t i = from; i < n; ++i) {
    std::string term;
    for (size_t j = from; j < i; ++j) {
      if (vals[j].IsNull()) {
        term += col(j) + " IS NULL AND ";
      } else {
        params.push_back(vals[j]);
        term += col(j) + " = " + Param(params.size(), nc(j)) + " AND ";
      }
    }
    if (vals[i].IsNull()) {
      // Values already pushed for the earlier columns stay in params unused. Later numbers are
      // taken from params.size(), so they still match their bind positions.
      if (!greater) continue;  // nothing is below null
      term += col(i) + " IS NOT NULL";
    } else {
      params.push_back(vals[i]);
      std::string p = Param(params.size(), nc(i));
      // Null sorts below every value, so "less than" must also accept null columns, which a plain
      // < would leave out.
      term += greater ? col(i) + " > " + p : "(" + col(i) + " < " + p + " OR " + col(i) + " IS NULL)";
    }
    if (out.size() > 1) out += " OR ";
    out += "(" + term + ")";
  }
  // For >= and <= one more alternative accepts the row whose columns all equal the key.
  if (orEqual) {
    std::string term;
    for (size_t j = from; j < n; ++j) {
      if (j > from) term += " AND ";
      if (vals[j].IsNull()) {
        term += col(j) + " IS NULL";
      } else {
        params.push_back(vals[j]);
        term += col(j) + " = " + Param(params.size(), nc(j));
      }
    }
    if (out.size() > 1) out += " OR ";
    out += "(" + term + ")";
  }
  // No alternative could be written, so no row can satisfy the comparison.
  if (out.size() == 1) return "0";
  return out + ")";
}

void Table::BuildWhere() {
  // Reads call this first, so it must cost nothing when the WHERE is current. The flag is set only
  // after all three variants are built; if one throws, for instance on an unknown filter field,
  // the next read tries again.
  if (whereBuilt_) return;
  appliedMaster_ = MasterValues();
  // 0: the whole condition; 1: without the range start (forward steps from a row in range,
  // so the row's key bounds the index search); 2: without the range end (backward steps).
  for (int v = 0; v < 3; ++v) BuildWhereVariant(v != 1, v != 2, where_[v], whereParams_[v]);
  whereBuilt_ = true;
  // inRangeId_ names a row that the previous WHERE returned. It says nothing about the new one,
  // and neither do the cached rows.
  inRangeId_ = 0;
  InvalidateCache();
}

void Table::BuildWhereVariant(bool withStart, bool withEnd, std::string& where,
                              std::vector<Value>& params) {
  std::vector<std::string> conds;
  // Numbering starts again at ?1 for each variant, since whereParams_[v] is bound from position 1
  // by the reads that use it.
  params.clear();
  if (masterSource_ && !masterFields_.empty()) {
    DataSet* m = masterSource_->GetDataSet();
    if (!m || !m->Active()) {
      // With the master closed the detail shows no rows. appliedMaster_ then holds only the
      // marker, so it must not be indexed by field here.
      conds.push_back("0");
    } else {
      auto names = SplitFieldList(masterFields_);
      for (size_t i = 0; i < names.size(); ++i) {
        int f = def_.FieldIndex(names[i]);
        if (f < 0) OpenError(actualName_ + ": master field '" + names[i] + "' not found");
        Value v = KeyValue(f, appliedMaster_[i]);
        // "= NULL" matches nothing in SQL, so a null link value needs IS NULL.
        if (v.IsNull()) {
          conds.push_back(q(def_.fields[static_cast<size_t>(f)].name) + " IS NULL");
        } else {
          params.push_back(v);
          conds.push_back(q(def_.fields[static_cast<size_t>(f)].name) + " = ?" +
                          std::to_string(params.size()));
        }
      }
    }
  }
  if (hasRange_) {
    std::vector<Value> s, e;
    for (size_t i = 0; i < rangeStart_.size(); ++i) s.push_back(KeyValue(key_[i].field, rangeStart_[i]));
    for (size_t i = 0; i < rangeEnd_.size(); ++i) e.push_back(KeyValue(key_[i].field, rangeEnd_[i]));
    // Start and end are meant in index order. On a descending index KeyCompare turns >= into <=,
    // so the start is the larger value: 20 down to 10 is given as start 20, end 10.
    if (!s.empty() && withStart) conds.push_back(KeyCompare(s, s.size(), ">=", params));
    if (!e.empty() && withEnd) conds.push_back(KeyCompare(e, e.size(), "<=", params));
  }
  if (TextFilterActive()) {
    auto node = ParseFilter(Filter());
    conds.push_back(FilterToSql(
        *node,
        [&](const std::string& n) {
          int f = def_.FieldIndex(n);
          if (f < 0) OpenError(actualName_ + ": filter field '" + n + "' not found");
          return q(def_.fields[static_cast<size_t>(f)].name);
        },
        [&](const std::string& n, const Value& v) {
          int f = def_.FieldIndex(n);
          const FieldDef& fd = def_.fields[static_cast<size_t>(f)];
          // InternalPost stores a null text or date as an empty string. A blank filter value
          // therefore stays text and is compared with '' instead of becoming null; trailing blanks
          // are dropped first.
          if (IsTextType(fd.type) || IsDateType(fd.type)) {
            std::string t = v.AsString();
            while (!t.empty() && t.back() == ' ') t.pop_back();
            return Value(t);
          }
          return KeyValue(f, v);
        },
        FilterCaseInsensitive, params));
  }
  where.clear();
  for (const auto& c : conds) where += (where.empty() ? "" : " AND ") + c;
}

std::string Table::SelectList() const {
  // rowid comes first, so field i of def_ is result column i + 1 wherever this list is read. The
  // text is kept until ResolveOrder clears it.
  if (!selectList_.empty()) return selectList_;
  std::string s = "rowid";
  for (const auto& f : def_.fields) s += ", " + q(f.name);
  selectList_ = s;
  return s;
}

std::string Table::OrderSql(bool forward) const {
  std::string& cached = orderSql_[forward ? 0 : 1];
  if (cached.empty()) cached = MakeOrderSql(forward);
  return cached;
}

std::string Table::MakeOrderSql(bool forward) const {
  bool desc = descending_ != !forward;
  std::string s;
  for (const auto& k : key_) s += ColSql(k.field, k.nocase) + (desc ? " DESC, " : ", ");
  return s + (forward ? "rowid" : "rowid DESC");
}

// The order values of a row followed by its rowid. The rowid makes the key unique, so that a step
// can start between rows with equal order values. The result has key_.size() + 1 entries.
std::vector<Value> Table::RowKey(const Row& r) const {
  std::vector<Value> out;
  for (const auto& k : key_) out.push_back(r.values[static_cast<size_t>(k.field)]);
  out.push_back(Value(r.id));
  return out;
}

Statement& Table::ReadStatement(const std::string& sql) {
  Database& d = Db();
  // Tells the database which table is about to be read, before the statement is taken from the
  // connection's cache.
  d.NoteRead(actualName_);
  return d.Conn().Cached(sql);
}

// Runs one query on the table: where_[0] AND extra, in order (or reverse), at most limit rows.
size_t Table::Select(const std::string& extra, const std::vector<Value>& extraParams, bool forward,
                     size_t limit, std::vector<Row>& out, int variant, int64_t offset) {
  // variant picks the WHERE, and extra must already be numbered after that variant's parameters.
  // Callers pass it through Renumber with whereParams_[variant].size(), and so must call
  // BuildWhere themselves beforehand, or that size could be stale.
  BuildWhere();
  std::string sql = "SELECT " + SelectList() + " FROM " + q(actualName_);
  std::string w = where_[variant];
  if (!extra.empty()) w += (w.empty() ? "" : " AND ") + extra;
  if (!w.empty()) sql += " WHERE " + w;
  sql += " ORDER BY " + OrderSql(forward) + " LIMIT " + std::to_string(limit);
  if (offset > 0) sql += " OFFSET " + std::to_string(offset);
  Statement& st = ReadStatement(sql);
  int p = 1;
  for (const auto& v : whereParams_[variant]) st.Bind(p++, v);
  for (const auto& v : extraParams) st.Bind(p++, v);
  size_t n = 0;
  const int cols = static_cast<int>(def_.fields.size());
  // The reservation is capped, so a very large limit does not allocate memory for rows that may
  // not exist.
  out.reserve(out.size() + std::min<size_t>(limit, kMaxPage));
  try {
    while (st.Step()) {
      Row r;
      r.id = st.Column(0).AsInteger();
      r.values.reserve(static_cast<size_t>(cols));
      for (int i = 0; i < cols; ++i) r.values.push_back(st.Column(i + 1));
      out.push_back(std::move(r));
      ++n;
    }
  } catch (...) {
    // The cached statement outlives this call. Left unfinished it would keep SQLite's read
    // transaction open, so it is reset on the failing path too.
    st.Reset();
    throw;
  }
  st.Reset();
  return n;
}

// Parameters of an extra condition are numbered after where_[0]'s. Only the ?N this file
// writes are renumbered: a quoted name ("K?1") or text is copied as it is.
std::string Table::Renumber(const std::string& cond, size_t offset) const {
  // Shifts parameter numbers: with offset 2, "K" > ?1 becomes "K" > ?3, while the question mark in
  // the name "K?1" is skipped with its quotes.
  if (offset == 0) return cond;
  std::string out;
  out.reserve(cond.size() + 16);
  for (size_t i = 0; i < cond.size(); ++i) {
    const char c = cond[i];
    if (c == '"' || c == '\'') {
      // A doubled quote stays inside: it ends this run and starts the next.
      size_t e = cond.find(c, i + 1);
      if (e == std::string::npos) e = cond.size() - 1;
      out.append(cond, i, e - i + 1);
      i = e;
      continue;
    }
    size_t j = i + 1;
    while (j < cond.size() && std::isdigit(static_cast<unsigned char>(cond[j]))) ++j;
    // A question mark without digits is not a numbered parameter and is copied like any other
    // character.
    if (c != '?' || j == i + 1) {
      out += c;
      continue;
    }
    size_t n = 0;
    std::from_chars(cond.data() + i + 1, cond.data() + j, n);
    out += "?" + std::to_string(n + offset);
    i = j - 1;
  }
  return out;
}

// Forgets the page and its anchor; 0 in pageAnchor_ means no page. The serial is taken anew so
// that pages read from now on count as current.
void Table::InvalidateCache() {
  page_.clear();
  pagePos_ = 0;
  pageAnchor_ = 0;
  if (db_ && db_->Connected()) serial_ = db_->Serial();
}

bool Table::CacheValid() {
  // A different serial means the database has moved on since the page was read, so its rows may be
  // out of date and are dropped.
  if (Db().Serial() != serial_) {
    InvalidateCache();
    return false;
  }
  return true;
}

// The first (forward) or last row in order, with the first page of rows after it.
bool Table::FetchEnd(Row& out, bool forward) {
  BuildWhere();
  InvalidateCache();
  pageSize_ = kFirstPage;
  std::vector<Row> rows;
  // Going backward the query runs in reverse order, so the last row comes first and the page holds
  // the rows before it in the order FetchPrior needs them.
  Select("", {}, forward, pageSize_, rows);
  if (rows.empty()) return false;
  out = rows[0];
  page_.assign(rows.begin() + 1, rows.end());
  pageForward_ = forward;
  // Fewer rows than asked for means the query ran out. The step after the last cached row can then
  // answer false without another query.
  pageAtEnd_ = rows.size() < pageSize_;
  pageAnchor_ = out.id;
  inRangeId_ = out.id;
  return true;
}

bool Table::FetchFirst(Row& out) { return FetchEnd(out, true); }
bool Table::FetchLast(Row& out) { return FetchEnd(out, false); }

bool Table::FetchStep(const Row& from, Row& out, bool forward) {
  BuildWhere();
  // The page serves a step only if it was read in the same direction and from is the row handed
  // out last. After a jump or a change of direction a new query starts at from, with the small
  // page size again.
  if (CacheValid() && pageForward_ == forward && pageAnchor_ == from.id && pageAnchor_ != 0) {
    if (pagePos_ < page_.size()) {
      out = std::move(page_[pagePos_++]);
      pageAnchor_ = out.id;
      inRangeId_ = out.id;
      return true;
    }
    if (pageAtEnd_) return false;
    pageSize_ = std::min(kMaxPage, pageSize_ * 4);
  } else {
    pageSize_ = kFirstPage;
  }
  std::vector<Value> params;
  const std::vector<Value> key = RowKey(from);
  bool keyNeeded = true;
  // Decides which range limit the key replaces. If the range's near end is the tighter bound, cond
  // stays empty and the WHERE alone gives the next rows.
  const int variant = BoundVariant(key, forward, keyNeeded);
  std::string cond =
      keyNeeded ? KeyCompare(key, key_.size() + 1, forward ? ">" : "<", params, MasterPrefix(key)) : "";
  page_.clear();
  pagePos_ = 0;
  pageAnchor_ = 0;  // no page until the query below has returned
  Select(Renumber(cond, whereParams_[variant].size()), params, forward, pageSize_, page_, variant);
  serial_ = Db().Serial();
  pageForward_ = forward;
  pageAtEnd_ = page_.size() < pageSize_;
  if (page_.empty()) {
    // Remembers that nothing follows this row: a repeated step finds an empty page with pageAtEnd_
    // set and returns false at once.
    pageAnchor_ = from.id;
    return false;
  }
  out = std::move(page_[0]);
  pagePos_ = 1;
  pageAnchor_ = out.id;
  inRangeId_ = out.id;
  return true;
}

bool Table::FetchNext(const Row& from, Row& out) { return FetchStep(from, out, true); }
bool Table::FetchPrior(const Row& from, Row& out) { return FetchStep(from, out, false); }

bool Table::FetchById(int64_t id, Row& out, bool anyRow) {
  BuildWhere();
  // The id is ?1, so the WHERE's parameters move up by one and are bound from position 2. With
  // anyRow the row is fetched even when the range, master link or filter excludes it.
  std::string sql = "SELECT " + SelectList() + " FROM " + q(actualName_) + " WHERE rowid = ?1";
  if (!anyRow && !where_[0].empty()) sql += " AND " + Renumber(where_[0], 1);
  Statement& st = ReadStatement(sql);
  st.Bind(1, Value(id));
  if (!anyRow) {
    int p = 2;
    for (const auto& v : whereParams_[0]) st.Bind(p++, v);
  }
  bool found = false;
  try {
    if (st.Step()) {
      out.id = st.Column(0).AsInteger();
      out.values.clear();
      for (size_t i = 0; i < def_.fields.size(); ++i) out.values.push_back(st.Column(static_cast<int>(i + 1)));
      found = true;
    }
  } catch (...) {
    st.Reset();
    throw;
  }
  st.Reset();
  return found;
}

int64_t Table::Count(const std::string& extra, const std::vector<Value>& extraParams, int variant) {
  BuildWhere();
  std::string sql = "SELECT COUNT(*) FROM " + q(actualName_);
  std::string w = where_[variant];
  if (!extra.empty()) w += (w.empty() ? "" : " AND ") + extra;
  if (!w.empty()) sql += " WHERE " + w;
  Statement& st = ReadStatement(sql);
  int p = 1;
  for (const auto& v : whereParams_[variant]) st.Bind(p++, v);
  for (const auto& v : extraParams) st.Bind(p++, v);
  int64_t n = st.Step() ? st.Column(0).AsInteger() : 0;
  st.Reset();
  return n;
}

int64_t Table::CountRows() { return Count("", {}); }

// SQLite still walks the skipped rows for an OFFSET, so the cost grows with offset.
void Table::FetchSlice(int64_t offset, int count, std::vector<Row>& out) {
  Select("", {}, true, static_cast<size_t>(count), out, 0, offset);
}

// The number of rows ahead of row in the current order, so the first row gives 0. The comparison
// is the one a backward step uses, including the choice of variant.
int64_t Table::CountBefore(const Row& row) {
  BuildWhere();
  std::vector<Value> params;
  const std::vector<Value> key = RowKey(row);
  bool keyNeeded = true;
  const int variant = BoundVariant(key, false, keyNeeded);
  std::string cond = keyNeeded ? KeyCompare(key, key_.size() + 1, "<", params, MasterPrefix(key)) : "";
  return Count(Renumber(cond, whereParams_[variant].size()), params, variant);
}

// Order of two key values as the index orders them (null first, numbers before text, text
// in the column's collation).
static int CompareKeyValue(const Value& a, const Value& b, bool nocase) {
  // Ranks follow SQLite's order of storage classes: null, numbers, text, then anything else.
  // Integers and reals share a rank because they compare by value.
  auto rank = [](const Value& v) { return v.IsNull() ? 0 : (v.IsInteger() || v.IsReal()) ? 1 : v.IsText() ? 2 : 3; };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    // Two integers are compared as integers, since a double cannot hold every 64-bit value
    // exactly.
    if (a.IsInteger() && b.IsInteger()) return a.AsInteger() < b.AsInteger() ? -1 : a.AsInteger() > b.AsInteger();
    const double x = a.AsFloat(), y = b.AsFloat();
    return x < y ? -1 : x > y;
  }
  if (ra == 2) return CompareBig5(a.Text(), b.Text(), nocase);
  const int c = a.Text().compare(b.Text());
  return c < 0 ? -1 : c > 0;
}

// Which WHERE variant a search from key (a row key or a search key on the leading order
// fields) runs under. SQLite bounds an index search by one lower and one upper row-value
// constraint only; left with both the range's near end and the key it may take the range end
// and scan from there, so the move would cost what the range holds. Of the two, only the
// tighter one is written: the key when it lies inside the range (variant 1 or 2 drops the
// range's near end), else the range end alone (keyNeeded false).
// How many leading order columns of key the master link fixes to key's own values. Those
// columns are left out of a key comparison: the index search then runs on the link's
// equalities and the comparison of the columns after them, where a comparison on the whole
// key could not follow the equalities and would walk the master's rows from their first.
size_t Table::MasterPrefix(const std::vector<Value>& key) const {
  // Example: order (CustNo, OrderNo), link CustNo = 7, key (7, 3, rowid 40). The result is 1, and
  // a forward step compares only (OrderNo, rowid) > (3, 40). Returns 0 when the applied link
  // values cannot be relied on, so that the whole key is compared.
  if (!masterSource_ || masterFields_.empty() || !whereBuilt_) return 0;
  DataSet* m = masterSource_->GetDataSet();
  if (!m || !m->Active()) return 0;
  const auto names = SplitFieldList(masterFields_);
  if (names.size() != appliedMaster_.size()) return 0;
  size_t i = 0;
  // Stops at a case-insensitive column, because the link's equality is written without BIG5NC and
  // does not match the order's idea of equal.
  for (; i < key_.size() && i < key.size() && !key_[i].nocase; ++i) {
    size_t j = 0;
    while (j < names.size() && def_.FieldIndex(names[j]) != key_[i].field) ++j;
    if (j == names.size()) break;
    // A searched value may differ from the link value, as in FindNearest for another customer.
    // Such a column must stay in the comparison.
    if (CompareKeyValue(key[i], KeyValue(key_[i].field, appliedMaster_[j]), false) != 0) break;
  }
  return i;
}

int Table::BoundVariant(const std::vector<Value>& key, bool forward, bool& keyNeeded) const {
  keyNeeded = true;
  if (!hasRange_) return 0;
  // The near end is the one a move comes from: the start when going forward, the end when going
  // backward.
  const std::vector<Value>& bound = forward ? rangeStart_ : rangeEnd_;
  if (bound.empty()) return 0;
  const size_t m = std::min(key.size(), bound.size());
  int c = 0;
  for (size_t i = 0; i < m && c == 0; ++i) {
    c = CompareKeyValue(key[i], KeyValue(key_[i].field, bound[i]), key_[i].nocase);
    if (descending_) c = -c;
  }
  // With a range start of 10, a forward search for 12 lies inside and runs under variant 1 with
  // the key; a search for 3 lies before it and uses the range alone. On a tie the longer key is
  // tighter: for start (5, 10) a search for (5) leaves the range in charge.
  const bool keyInside = forward ? (c > 0 || (c == 0 && key.size() >= bound.size()))
                                 : (c < 0 || (c == 0 && key.size() >= bound.size()));
  if (keyInside) return forward ? 1 : 2;
  keyNeeded = false;
  return 0;
}

// Only marks the WHERE as stale; the filter text is parsed at the next read.
void Table::FilterChanged() { whereBuilt_ = false; }

// ------------------------------------------------------------------ searches

bool Table::FindFirstWhere(const std::string& cond, const std::vector<Value>& params, Row& out) {
  // Tests just the first match in order against Accept. False can therefore mean that a match
  // exists but was refused, which is why FindKey walks on when a record filter is active.
  std::vector<Row> rows;
  BuildWhere();
  Select(Renumber(cond, whereParams_[0].size()), params, true, 1, rows);
  if (rows.empty()) return false;
  out = rows[0];
  if (Accept(out)) return true;
  return false;
}

// A search on the index key: open, no pending edit, 1 to key-length values.
void Table::StartKeySearch(const char* what, size_t nvalues) {
  if (!Active()) OpenError((Name.empty() ? tableName_ : Name) + ": " + what + " on a closed table");
  // Settles a pending edit before the search moves away from the row.
  CheckBrowseMode();
  if (nvalues == 0 || nvalues > key_.size())
    OpenError(actualName_ + ": " + what + " needs 1 to " + std::to_string(key_.size()) + " values");
}

// Exact search on the leading order fields; fewer values than fields are enough. The current row
// moves only on success, so a failed search leaves the position alone.
bool Table::FindKey(const std::vector<Value>& values) {
  StartKeySearch("FindKey", values.size());
  std::string cond;
  std::vector<Value> params;
  for (size_t i = 0; i < values.size(); ++i) {
    Value v = KeyValue(key_[i].field, values[i]);
    if (i) cond += " AND ";
    if (v.IsNull()) {
      cond += q(def_.fields[static_cast<size_t>(key_[i].field)].name) + " IS NULL";
    } else {
      params.push_back(v);
      cond += q(def_.fields[static_cast<size_t>(key_[i].field)].name) + " = " +
              Param(params.size(), key_[i].nocase);
    }
  }
  BuildWhere();
  Row r;
  bool found = FindFirstWhere(cond, params, r);
  if (!found && RecordFilterActive()) {
    // The first match was refused by OnFilterRecord: walk on among the matches.
    std::vector<Row> rows;
    Select(Renumber(cond, whereParams_[0].size()), params, true, 1, rows);
    if (!rows.empty()) {
      Row cur = rows[0];
      while (!found && FetchNext(cur, r)) {
        bool same = true;
        for (size_t i = 0; i < values.size() && same; ++i)
          same = r.values[static_cast<size_t>(key_[i].field)] == KeyValue(key_[i].field, values[i]);
        // Rows with equal leading order values stand together, so the first row that differs ends
        // the walk.
        if (!same) break;
        found = Accept(r);
        cur = r;
      }
    }
  }
  if (!found) return false;
  ScrollToFound(r);
  return true;
}

// Goes to the first accepted row at or after the given values in index order. With keys 10, 20 and
// 30, searching 15 lands on 20, and searching 31 leaves the table past its end.
void Table::FindNearest(const std::vector<Value>& values) {
  StartKeySearch("FindNearest", values.size());
  std::vector<Value> vals;
  for (size_t i = 0; i < values.size(); ++i) vals.push_back(KeyValue(key_[i].field, values[i]));
  std::vector<Value> params;
  BuildWhere();
  bool keyNeeded = true;
  const int variant = BoundVariant(vals, true, keyNeeded);
  std::string cond = keyNeeded ? KeyCompare(vals, vals.size(), ">=", params, MasterPrefix(vals)) : "";
  std::vector<Row> rows;
  Select(Renumber(cond, whereParams_[variant].size()), params, true, 1, rows, variant);
  Row r;
  bool found = false;
  if (!rows.empty()) {
    r = rows[0];
    found = Accept(r);
    if (!found) {
      Row cur = r;
      found = NextAccepted(cur, r);
    }
  }
  DoBeforeScroll();
  if (found) {
    SetCurrent(r);
    recNo_ = 0;
    eof_ = bof_ = false;
  } else {
    // Past the end: no current row, Eof; Prior goes to the last row.
    SetEmpty();
    Row any;
    // The past-the-end state is set only if there is some accepted row to go back to; otherwise
    // the table stays in the state SetEmpty gave it.
    if (FirstAccepted(any)) {
      afterLast_ = true;
      bof_ = false;
      eof_ = true;
    }
  }
  NotifySources(DataEvent::DataSetScroll, nullptr);
  DoAfterScroll();
}

bool Table::FindMatch(const std::vector<int>& fields, const std::vector<Value>& values,
                      LocateOptions options, Row& out) {
  // SQL cannot run OnFilterRecord, so with a record filter the base class does the search.
  if (RecordFilterActive()) return DataSet::FindMatch(fields, values, options, out);
  std::string cond;
  std::vector<Value> params;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& fd = def_.fields[static_cast<size_t>(fields[i])];
    if (i) cond += " AND ";
    std::string col = q(fd.name);
    const bool nc = options.caseInsensitive;
    if (IsTextType(fd.type) || IsDateType(fd.type)) {
      std::string t = values[i].AsString();
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (options.partialKey) {
        // An empty prefix fits any value, so the field adds no restriction; "1" keeps the AND
        // chain valid.
        if (t.empty()) {
          cond += "1";
          continue;
        }
        // A prefix search is a half-open interval: for "Sm" the column must be >= "Sm" and < "Sm"
        // followed by the suffix. Written as two comparisons on the bare column, it can use an
        // index.
        params.push_back(Value(t));
        params.push_back(Value(t + "\xF4\x8F\xBF\xBF"));
        cond += "(" + col + " >= " + Param(params.size() - 1, nc) + " AND " + col + " < " +
                Param(params.size(), nc) + ")";
      } else {
        params.push_back(Value(t));
        cond += col + " = " + Param(params.size(), nc);
      }
    } else {
      Value v = KeyValue(fields[i], values[i]);
      if (v.IsNull()) {
        cond += q(fd.name) + " IS NULL";
      } else {
        params.push_back(v);
        cond += col + " = " + Param(params.size(), false);
      }
    }
  }
  return FindFirstWhere(cond, params, out);
}

// ------------------------------------------------------------------ open, write

std::vector<DataSet::FieldSpec> Table::InternalOpen() {
  Database& d = Db();
  if (!d.GetSession().Active()) OpenError("Session " + d.GetSession().SessionName() + " is not active");
  // Finds the table's name as the database spells it; later SQL uses that name. An empty result
  // means there is no such table.
  actualName_ = d.Conn().ActualTableName(BaseTableName(tableName_));
  if (actualName_.empty())
    OpenError("Table does not exist: " + tableName_ + " (" + d.Directory() + ")");
  def_ = d.CachedDef(actualName_);
  // Needs def_ from the line above, because order fields are stored as positions in it.
  ResolveOrder();
  hasRange_ = false;
  whereBuilt_ = false;
  page_.clear();
  serial_ = d.Serial();
  d.GetSession().RegisterDataSet(this);
  std::vector<FieldSpec> specs;
  for (const auto& f : def_.fields) specs.push_back({f.name, f.type, f.size});
  return specs;
}

void Table::InternalClose() {
  hasRange_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  whereBuilt_ = false;
  page_.clear();
  // Drops a write scope that was never committed along with the rest of the open state.
  write_.reset();
}

// The write scope lives in write_ until CommitWrite or RollbackWrite. If Commit throws, write_ is
// kept, so a rollback can still follow. RollbackWrite only destroys the scope and relies on its
// destructor to undo the work.
void Table::BeginWrite() { write_ = std::make_unique<Database::WriteScope>(Db(), actualName_); }
void Table::CommitWrite() {
  if (write_) write_->Commit();
  write_.reset();
}
void Table::RollbackWrite() { write_.reset(); }

static EDatabaseError WriteError(const std::string& table, const EDatabaseError& e) {
  std::string m = e.what();
  // Recognises a duplicate key by SQLite's message text and reports it as a key violation; other
  // errors just get the table name in front.
  if (m.find("UNIQUE constraint failed") != std::string::npos)
    return EDatabaseError("Key violation in table " + table + " (" + m + ")");
  return EDatabaseError(table + ": " + m);
}

void Table::InternalPost(bool inserting, const Row& original, Row& buffer) {
  Connection& c = Db().Conn();
  std::vector<Value> vals(def_.fields.size());
  for (size_t i = 0; i < def_.fields.size(); ++i) {
    const FieldDef& f = def_.fields[i];
    Value v = buffer.values[i];
    // Null texts and dates are stored as empty strings, the form that text filters and FindMatch
    // search for.
    if (v.IsNull() && (IsTextType(f.type) || IsDateType(f.type))) v = Value(std::string());
    // A missing auto-increment value becomes the column's maximum plus one, or 1 in an empty
    // table. A value the caller supplied is kept.
    if (f.type == FieldType::AutoInc && inserting && v.IsNull()) {
      Statement& st = c.Cached("SELECT COALESCE(MAX(" + q(f.name) + "), 0) + 1 FROM " + q(actualName_));
      st.Step();
      v = st.Column(0);
      st.Reset();
    }
    vals[i] = v;
  }
  try {
    if (inserting) {
      std::string cols, ps;
      for (size_t i = 0; i < def_.fields.size(); ++i) {
        if (i) cols += ", ", ps += ", ";
        cols += q(def_.fields[i].name);
        ps += "?" + std::to_string(i + 1);
      }
      Statement& st = c.Cached("INSERT INTO " + q(actualName_) + " (" + cols + ") VALUES (" + ps + ")");
      for (size_t i = 0; i < vals.size(); ++i) st.Bind(static_cast<int>(i + 1), vals[i]);
      StepOnce(st);
      // The new rowid is needed right away: later steps and updates address the record by it.
      buffer.id = c.LastInsertId();
    } else {
      std::string set;
      std::vector<Value> ps;
      for (size_t i = 0; i < def_.fields.size(); ++i) {
        Value old = i < original.values.size() ? original.values[i] : Value();
        // The old value gets the same null-to-empty treatment as the new one, so an untouched null
        // text does not count as changed.
        if (old.IsNull() && (IsTextType(def_.fields[i].type) || IsDateType(def_.fields[i].type)))
          old = Value(std::string());
        if (old == vals[i]) continue;
        ps.push_back(vals[i]);
        // Only changed columns are written, which leaves other users' changes to the remaining
        // columns alone. If A and C changed, the statement is SET "A" = ?1, "C" = ?2 WHERE rowid =
        // ?3.
        set += (set.empty() ? "" : ", ") + q(def_.fields[i].name) + " = ?" + std::to_string(ps.size());
      }
      buffer.id = original.id;
      if (set.empty()) return;
      ps.push_back(Value(original.id));
      Statement& st = c.Cached("UPDATE " + q(actualName_) + " SET " + set + " WHERE rowid = ?" +
                               std::to_string(ps.size()));
      for (size_t i = 0; i < ps.size(); ++i) st.Bind(static_cast<int>(i + 1), ps[i]);
      StepOnce(st);
      // No changed row means the rowid no longer exists. The throw is caught just below and leaves
      // with the table name in front.
      if (c.Changes() == 0) throw EDatabaseError("Record was deleted by another user");
    }
  } catch (const EDatabaseError& e) {
    throw WriteError(actualName_, e);
  }
  // Reached only after a successful write, so the buffer shows what was stored, including
  // generated numbers and empty strings in place of nulls.
  buffer.values = vals;
}

void Table::InternalDelete(const Row& row) {
  Statement& st = Db().Conn().Cached("DELETE FROM " + q(actualName_) + " WHERE rowid = ?1");
  st.Bind(1, Value(row.id));
  try {
    StepOnce(st);
  } catch (const EDatabaseError& e) {
    throw WriteError(actualName_, e);
  }
}

bool Table::CanModify() const { return !ReadOnly; }

// ------------------------------------------------------------------ locks, schema

void Table::LockTable() {
  Database& d = Db();
  std::string name = d.Conn().ActualTableName(BaseTableName(tableName_));
  // A table that does not exist yet can be locked under its plain base name. UnlockTable derives
  // the name by the same rule, and the two must stay alike for the lock to be found again.
  d.GetSession().LockTable(d, name.empty() ? BaseTableName(tableName_) : name);
}

void Table::UnlockTable() {
  Database& d = Db();
  std::string name = d.Conn().ActualTableName(BaseTableName(tableName_));
  d.GetSession().UnlockTable(d, name.empty() ? BaseTableName(tableName_) : name);
}

void Table::FlushBuffers() {
  // Every post and delete is committed before its after-event; nothing is held back.
}

bool Table::Exists() { return Db().TableExists(tableName_); }

void Table::CreateTable(const TableDef& def) {
  if (Active()) OpenError("Cannot create an open table");
  // Works on a copy so that the caller's definition stays unchanged when the name is filled in
  // from tableName_.
  TableDef d = def;
  if (d.name.empty()) d.name = BaseTableName(tableName_);
  Db().CreateTable(d);
}

TableDef Table::Describe() { return Active() ? def_ : Db().DescribeTable(tableName_); }

void Table::EmptyTable() {
  Db().EmptyTable(tableName_);
  // An open table still holds rows that are now gone, so it re-reads.
  if (Active()) Refresh();
}

void Table::DeleteTable() {
  if (Active()) OpenError("Cannot delete an open table");
  Db().DeleteTable(tableName_);
}

}  // namespace db
