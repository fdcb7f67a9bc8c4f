// The report's dataset interface and its in-memory implementation.
#include "platform/report/DataSource.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace report {

// Commas are dropped as thousands separators before parsing, so "1,234.50" gives 1234.5. The whole
// remaining text must be a number: "12 pcs" gives 0, not 12.
double DataSource::FieldValue(const std::string& field) const {
  std::string t = FieldText(field);
  t.erase(std::remove(t.begin(), t.end(), ','), t.end());
  bool ok = false;
  double v = QString::fromStdString(t).trimmed().toDouble(&ok);
  return ok ? v : 0.0;
}

bool DataSource::LinkToMaster(const DataSource*, const std::string&, const std::string&) { return false; }

std::vector<std::string> SplitFieldList(const std::string& fields) {
  std::vector<std::string> out;
  size_t start = 0;
  // The <= lets a trailing separator end cleanly: for "a;" the second pass starts at 2, the size,
  // gets an empty part and breaks.
  while (start <= fields.size()) {
    size_t p = fields.find(';', start);
    std::string part = fields.substr(start, p == std::string::npos ? std::string::npos : p - start);
    size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
    // Blank parts are dropped, so "a;;b" yields two names, not three.
    if (a != std::string::npos) out.push_back(part.substr(a, b - a + 1));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

namespace {
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

MemoryDataSource::MemoryDataSource(std::vector<std::string> fields) : fields_(std::move(fields)) {}

MemoryDataSource& MemoryDataSource::Add(std::vector<std::string> values) {
  // Gives each row one cell per field, which is what makes an index from FieldIndex valid in any
  // row.
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
  // Without a master every row is visible, so the new index is simply appended. A linked source
  // that is not yet opened leaves the row to the filtering in First().
  if (!master_)
    visible_.push_back(rows_.size() - 1);
  else if (opened_)
    Refilter();
  return *this;
}

int MemoryDataSource::FieldIndex(const std::string& field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameName(fields_[i], field)) return static_cast<int>(i);
  return -1;
}

// Rebuilds visible_ from the master's current row; pos_ and eof_ are left to the caller. Values
// must match exactly, case included, unlike field names.
void MemoryDataSource::Refilter() {
  visible_.clear();
  std::vector<std::string> keys;
  if (master_)
    for (auto& f : masterFields_) keys.push_back(master_->FieldText(f));
  for (size_t r = 0; r < rows_.size(); ++r) {
    bool ok = true;
    for (size_t i = 0; ok && i < detailFields_.size() && master_; ++i) {
      int fi = FieldIndex(detailFields_[i]);
      ok = fi >= 0 && rows_[r][fi] == keys[i];
    }
    if (ok) visible_.push_back(r);
  }
}

void MemoryDataSource::First() {
  ++firstCalls_;
  opened_ = true;
  Refilter();
  // Position and end flag are set after filtering because eof_ depends on the new visible_.
  pos_ = 0;
  eof_ = visible_.empty();
}

void MemoryDataSource::Next() {
  // Opening puts the cursor on the first row and the step below still follows, so a first Next()
  // lands on the second row if there is one.
  if (!opened_) First();
  if (pos_ + 1 < visible_.size())
    ++pos_;
  else
    eof_ = true;
}

void MemoryDataSource::Prior() {
  if (!opened_) First();
  // Clears the end flag when rows exist. After running off three rows the last is still current,
  // so Prior() goes from index 2 to 1.
  eof_ = visible_.empty();
  if (pos_ > 0) --pos_;
}

bool MemoryDataSource::Eof() const { return !opened_ ? rows_.empty() : eof_; }

std::string MemoryDataSource::FieldText(const std::string& field) const {
  // Add() can refilter to fewer rows without moving pos_, so the position is checked as well.
  if (visible_.empty() || pos_ >= visible_.size()) return "";
  int fi = FieldIndex(field);
  return fi < 0 ? std::string() : rows_[visible_[pos_]][fi];
}

bool MemoryDataSource::LinkToMaster(const DataSource* master, const std::string& masterFields,
                                    const std::string& detailFields) {
  auto m = SplitFieldList(masterFields), d = SplitFieldList(detailFields);
  // All checks precede the assignments, so a refused link leaves an earlier one intact. Equal
  // counts let Refilter pair keys and detail fields by index. The master is not owned and must
  // outlive its use here.
  if (!master || m.size() != d.size() || m.empty()) return false;
  for (auto& f : d)
    if (FieldIndex(f) < 0) return false;
  master_ = master;
  masterFields_ = std::move(m);
  detailFields_ = std::move(d);
  return true;
}

}  // namespace report
