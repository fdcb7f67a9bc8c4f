// The storage layer's datasets as report data sources.
//
// A report form wraps each table or query it prints in a DbReportSource and hands that to
// the report (report.dataSet, a band's dataSet, a DbText's dataSet). The adapter moves the
// dataset's own cursor, so the form's dataset ends where the report left it.
//
// LinkToMaster makes a table a detail of another wrapped dataset through the table's own
// master link (same-named fields on both sides). A table that is already linked to that
// master on those fields keeps its link untouched; otherwise the link is set for the life
// of the adapter and the table's previous master link is put back when the adapter goes.
#pragma once

#include <memory>
#include <string>

#include "platform/report/DataSource.h"

namespace db {
class DataSet;
class DataSource;
}  // namespace db

class DbReportSource : public report::DataSource {
 public:
  explicit DbReportSource(db::DataSet& ds);
  ~DbReportSource() override;
  DbReportSource(const DbReportSource&) = delete;
  DbReportSource& operator=(const DbReportSource&) = delete;

  db::DataSet& DataSet() const { return ds_; }

  void First() override;
  void Next() override;
  void Prior() override;
  // True also for a closed dataset, so a report over it prints nothing.
  bool Eof() const override;
  // The field's display text; "" for a closed or empty dataset. An unknown field raises
  // the storage layer's error naming it.
  std::string FieldText(const std::string& field) const override;
  // The field's value as a number (0 for a closed or empty dataset or a blank value).
  double FieldValue(const std::string& field) const override;
  // Only tables can be details; masterFields and detailFields must name the same fields.
  bool LinkToMaster(const report::DataSource* master, const std::string& masterFields,
                    const std::string& detailFields) override;

 private:
  bool HasRow() const;
  void Unlink();

  db::DataSet& ds_;
  std::unique_ptr<db::DataSource> link_;  // our own link to the master (when we set one)
  db::DataSource* prevMaster_ = nullptr;  // the table's link before ours
  std::string prevFields_;
};
