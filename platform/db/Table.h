// A table cursor: one table of a Database, walked in the order of an index, optionally
// ranged, linked to a master and filtered.
//
// - TableName with or without ".DB", any case. DatabaseName is a database of the session
//   (by name or by folder); SetDatabase gives one directly.
// - Order: IndexFieldNames ("Cono;Tp;憑單日期;憑單日張") or IndexName (a secondary index by
//   name; "" is the primary key); either may change while open (the current row stays
//   current). Rows tie on the row id.
// - SetRange(start, end): start and end on a prefix of the index fields, each compared as a
//   whole tuple on as many fields as it gives; CancelRange. Close drops the range.
// - MasterSource + MasterFields (same-named fields, up to 12): the detail shows the rows whose
//   fields equal the master's current buffer (including an unposted edit) and follows its
//   every move and change of a link field; a new detail row starts with the master's values
//   in its link fields.
// - FindKey(values): the first row whose leading index fields equal values; FindNearest: the
//   first row at or after them; past the last key the cursor is past the end (Eof) and Prior
//   goes to the last row.
// - Each page of rows is one keyset query on the index (WHERE (k...) > (...) ORDER BY k
//   LIMIT n): moving costs what the range holds, never a scan of the whole table, and no
//   statement stays open between calls (other processes are never held up).
// - LockTable/UnlockTable: the session's table write locks. FlushBuffers: posts are already
//   committed; it only checks that no write is pending.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/Schema.h"
#include "platform/db/Session.h"

namespace db {

class Table : public DataSet {
 public:
  Table();
  explicit Table(Database& db, const std::string& tableName = "");
  ~Table() override;

  // Where the table lives.
  void SetSession(Session* s) { session_ = s; }
  void SetDatabaseName(const std::string& nameOrFolder);
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabase(Database* db);
  Database* GetDatabase() const { return db_; }
  void SetTableName(const std::string& name);
  const std::string& TableName() const { return tableName_; }

  // Order.
  void SetIndexFieldNames(const std::string& names);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexName(const std::string& name);
  const std::string& IndexName() const { return indexName_; }
  std::vector<std::string> IndexNames();      // secondary index names
  std::vector<std::string> KeyFields() const;  // the fields of the current order

  // Range.
  void SetRange(const std::vector<Value>& start, const std::vector<Value>& end);
  void CancelRange();
  bool HasRange() const { return hasRange_; }

  // Master link.
  void SetMasterSource(DataSource* ds);
  DataSource* MasterSource() const { return masterSource_; }
  void SetMasterFields(const std::string& names);
  const std::string& MasterFields() const { return masterFields_; }

  // Searches.
  bool FindKey(const std::vector<Value>& values);
  void FindNearest(const std::vector<Value>& values);

  // Locks and flush.
  void LockTable();
  void UnlockTable();
  void FlushBuffers();

  // Schema of this table.
  bool Exists();
  void CreateTable(const TableDef& def);
  TableDef Describe();
  void EmptyTable();
  void DeleteTable();

  bool CanModify() const override;

 protected:
  // A new detail row takes the master's link values before OnNewRecord runs.
  void DoOnNewRecord() override;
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
  void InvalidateCache() override;

 protected:
  bool FindMatch(const std::vector<int>& fields, const std::vector<Value>& values,
                 LocateOptions options, Row& out) override;

 private:
  class MasterLink;
  struct KeyCol {
    int field;  // index into the stored fields
    bool nocase;
  };
  Database& Db();
  // The cached statement of a read; inside a batch the table keeps its shared lock.
  Statement& ReadStatement(const std::string& sql);
  void ResolveOrder();
  void OrderChanged();
  void BuildWhere();
  void BuildWhereVariant(bool withStart, bool withEnd, std::string& where, std::vector<Value>& params);
  void MasterChanged();
  std::vector<Value> MasterValues() const;
  std::string q(const std::string& name) const;
  std::string ColSql(int field, bool nocase) const;
  std::string SelectList() const;
  std::string OrderSql(bool forward) const;
  std::string MakeOrderSql(bool forward) const;
  // from: leading columns left out (fixed by the master link).
  std::string KeyCompare(const std::vector<Value>& vals, size_t n, const char* op,
                         std::vector<Value>& params, size_t from = 0) const;
  std::string Renumber(const std::string& cond, size_t offset) const;
  std::vector<Value> RowKey(const Row& r) const;
  Value KeyValue(int field, const Value& v) const;
  size_t Select(const std::string& extra, const std::vector<Value>& extraParams, bool forward,
                size_t limit, std::vector<Row>& out, int variant = 0, int64_t offset = 0);
  int64_t Count(const std::string& extra, const std::vector<Value>& extraParams, int variant = 0);
  int BoundVariant(const std::vector<Value>& key, bool forward, bool& keyNeeded) const;
  size_t MasterPrefix(const std::vector<Value>& key) const;
  bool FetchEnd(Row& out, bool forward);
  bool FetchStep(const Row& from, Row& out, bool forward);
  void StartKeySearch(const char* what, size_t nvalues);
  bool FindFirstWhere(const std::string& cond, const std::vector<Value>& params, Row& out);
  bool CacheValid();

  Session* session_ = nullptr;
  Database* db_ = nullptr;
  std::string databaseName_;
  std::string tableName_;
  std::string actualName_;
  std::string indexFieldNames_;
  std::string indexName_;
  bool descending_ = false;
  std::vector<KeyCol> key_;  // order columns (the row id follows)
  TableDef def_;
  bool hasRange_ = false;
  std::vector<Value> rangeStart_, rangeEnd_;
  DataSource* masterSource_ = nullptr;
  std::string masterFields_;
  std::unique_ptr<MasterLink> masterLink_;
  std::vector<Value> appliedMaster_;
  bool whereBuilt_ = false;
  std::string where_[3];  // master + range + filter, "" when none (see BuildWhere)
  std::vector<Value> whereParams_[3];
  int64_t inRangeId_ = 0;  // a row fetched under the current condition
  mutable std::string selectList_;
  mutable std::string orderSql_[2];
  // Page cache: the rows that follow (or precede) the row pageAnchor_ in move order.
  std::vector<Row> page_;
  size_t pagePos_ = 0;
  int64_t pageAnchor_ = 0;
  bool pageForward_ = true;
  bool pageAtEnd_ = false;
  size_t pageSize_ = 16;
  uint64_t serial_ = 0;
  std::unique_ptr<Database::WriteScope> write_;
};

}  // namespace db
