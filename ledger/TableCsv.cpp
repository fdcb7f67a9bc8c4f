/*
 * Writes a dataset out as CSV, one row at a time. ValueText turns each field into text by its
 * type, and TExportSheet::CsvLine makes the line from those texts. WriteTableCsv moves the cursor
 * of q and leaves it at the end.
 */
#include "ledger/TableCsv.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "foundation/ExportSheet.h"
#include "foundation/Util_Fun.h"

namespace {

std::string CleanText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
  // and Chinese text would be dropped.
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ValueText(db::Field& f) {
  const db::FieldType t = f.DataType();
  if (db::IsRealType(t)) {
    // Halves round away from zero, as the money display does (printf alone rounds to even).
    const double scale = std::pow(10.0, RoundMnyd);
    // With RoundMnyd 2, 0.125 becomes 12.5, then 13, then 0.13.
    double v = std::round(f.AsFloat() * scale) / scale;
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", RoundMnyd, v);
    return buf;
  }
  if (t == db::FieldType::SmallInt || t == db::FieldType::Integer || t == db::FieldType::AutoInc)
    return std::to_string(f.AsInteger());
  return CleanText(f.AsString());
}

}  // namespace

std::string TableCsvHeader(db::DataSet& q) {
  std::string line;
  for (int i = 0; i < q.FieldCount(); ++i) {
    if (i) line += ',';
    line += q.Fields(i).FieldName();
  }
  return line;
}

std::string TableCsvRow(db::DataSet& q) {
  std::vector<TExportSheet::Value> values;
  values.reserve(q.FieldCount());
  for (int i = 0; i < q.FieldCount(); ++i) values.push_back({ValueText(q.Fields(i)), true});
  return TExportSheet::CsvLine(values);
}

void WriteTableCsv(db::DataSet& q, const std::string& path, const std::function<void(int)>& onRow) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("無法建立檔案：" + path);
  out << TableCsvHeader(q) << "\r\n";
  int n = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    if (onRow) onRow(++n);
    out << TableCsvRow(q) << "\r\n";
    if (!out) throw std::runtime_error("無法寫入檔案：" + path);
  }
  // Buffered output can fail as late as here, so the stream is tested once more.
  out.flush();
  if (!out) throw std::runtime_error("無法寫入檔案：" + path);
}
