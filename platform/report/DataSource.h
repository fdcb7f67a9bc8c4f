// What a report needs of a dataset: a cursor, display texts and values by field name, and
// a master link for sub-details. The storage layer's tables and queries reach reports
// through an adapter of this interface; MemoryDataSource serves forms that build their
// rows in code and the tests.
//
// Cursor contract (as the tables behave): Next() at the last row sets Eof() and leaves the
// last row current; Prior() at the first row leaves it current. A linked detail restricts
// itself to the master's current row whenever First() is called.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace report {

class DataSource {
 public:
  virtual ~DataSource() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual bool Eof() const = 0;
  // The field's display text on the current row ("" when there is no row).
  virtual std::string FieldText(const std::string& field) const = 0;
  // The field's value as a number (0 for a blank or non-numeric text).
  virtual double FieldValue(const std::string& field) const;
  // Links this source as a detail of master: after First() it holds the rows whose
  // detailFields equal master's masterFields on master's current row. Fields are
  // separated by ";". Returns false when the source cannot be linked.
  virtual bool LinkToMaster(const DataSource* master, const std::string& masterFields,
                            const std::string& detailFields);
};

// Rows held in memory, fields by name (compared without regard to case).
class MemoryDataSource : public DataSource {
 public:
  explicit MemoryDataSource(std::vector<std::string> fields = {});
  // Appends a row; missing values are blank, extra values are ignored.
  MemoryDataSource& Add(std::vector<std::string> values);
  size_t RowCount() const { return rows_.size(); }
  // Index of the current row among the visible rows (-1 when none).
  int RecNo() const { return visible_.empty() ? -1 : static_cast<int>(pos_); }
  // How often First() was called (a master link re-syncs on every First()).
  int FirstCalls() const { return firstCalls_; }

  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() const override;
  std::string FieldText(const std::string& field) const override;
  bool LinkToMaster(const DataSource* master, const std::string& masterFields,
                    const std::string& detailFields) override;

 private:
  int FieldIndex(const std::string& field) const;
  void Refilter();
  std::vector<std::string> fields_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<size_t> visible_;  // rows passing the master link, in order
  size_t pos_ = 0;
  bool eof_ = true;
  bool opened_ = false;
  int firstCalls_ = 0;
  const DataSource* master_ = nullptr;
  std::vector<std::string> masterFields_, detailFields_;
};

// Splits "a;b;c" into its trimmed parts.
std::vector<std::string> SplitFieldList(const std::string& fields);

}  // namespace report
