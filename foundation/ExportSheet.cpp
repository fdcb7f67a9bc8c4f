/*
 * Writes a list export to a workbook or a Big5 text file, a choice fixed at construction that each
 * output call branches on. The calls run Open, Titles, Headers, Row per record, then Close.
 * Workbook cells go to computed addresses, while CSV lines land in call order. A CSV write error
 * is remembered and reported by Close. RunListExport drives this sequence and leaves the rows to
 * its callback.
 */
#include "foundation/ExportSheet.h"

#include <QFileInfo>

#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

namespace {

std::string CellName(int row, int column) { return sheet::ColumnLetters(column) + std::to_string(row); }

}  // namespace

// kind_ is declared before version_ and would be initialised first, so it is set in the body,
// where version_ already has its text.
TExportSheet::TExportSheet(const std::string& itemText) : version_(KindText(itemText)) {
  kind_ = version_ == "CSV" ? Kind::Csv : Kind::Workbook;
}

TExportSheet::~TExportSheet() {
  // Reached with open_ still set when an exception skipped Close: the workbook is dropped unsaved.
  if (open_ && kind_ == Kind::Workbook) excel_.Quit();
}

std::string TExportSheet::KindText(const std::string& itemText) {
  std::string t = itemText;
  if (size_t p = t.find('~'); p != std::string::npos) t.erase(p, 1);
  return t;
}

bool TExportSheet::Open(const std::string& fileName) {
  fileName_ = fileName;
  rows_ = 0;
  failed_ = false;
  if (kind_ == Kind::Workbook) {
    open_ = excel_.Start(false, version_);
    if (open_) {
      // Defaults only: a caller can change them through Excel() once Open has returned.
      excel_.SetOrientation(1);
      excel_.SetMargins(0, 0, 2, 0, 0, 0);
    }
    return open_;
  }
  // Binary mode keeps the "\r\n" of Line as written; text mode on Windows would turn it into
  // "\r\r\n".
  csv_.open(fileName, std::ios::binary | std::ios::trunc);
  if (!csv_) {
    ui::ShowMessage("無法建立檔案 " + fileName);
    return false;
  }
  open_ = true;
  return true;
}

void TExportSheet::Line(const std::string& utf8) {
  if (failed_) return;
  csv_ << codec::Utf8ToBig5(utf8) << "\r\n";
  if (!csv_) failed_ = true;
}

void TExportSheet::Titles(const std::string& title, const std::string& second) {
  if (kind_ == Kind::Workbook) {
    excel_.SetCell("C1", title);
    excel_.SetCell("A2", second);
    return;
  }
  Line(title);
  Line(second);
  Line("");
}

void TExportSheet::Headers(const std::vector<std::string>& headers) {
  if (kind_ == Kind::Workbook) {
    // The apostrophe keeps a heading such as "2024" from becoming a number cell.
    for (size_t i = 0; i < headers.size(); ++i) excel_.SetCell(CellName(3, static_cast<int>(i) + 1), "'" + headers[i]);
    return;
  }
  std::string line;
  for (size_t i = 0; i < headers.size(); ++i) line += (i ? "," : "") + headers[i];
  Line(line);
}

std::string TExportSheet::CsvLine(const std::vector<Value>& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) line += ',';
    // A formula's text is a quoted string in the formula, so its own quotes are doubled there too.
    std::string text = values[i].text;
    if (values[i].formula) {
      std::string inner;
      for (char c : text) inner += c == '"' ? std::string("\"\"") : std::string(1, c);
      text = "=\"" + inner + "\"";
    }
    // This pass also doubles the quotes the formula step added. The formula value a"b first
    // becomes ="a""b" and then "=""a""""b""".
    line += '"';
    for (char c : text) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

void TExportSheet::Row(const std::vector<Value>& values) {
  if (kind_ == Kind::Workbook) {
    // rows_ is still the count before this row: with FirstRow 5 the third row goes to 7. FirstRow
    // is read on each call, so it must not change between rows.
    const int row = FirstRow + rows_;
    for (size_t i = 0; i < values.size(); ++i) {
      const Value& v = values[i];
      if (v.text.empty()) continue;  // a blank field is an empty cell
      excel_.SetCell(CellName(row, static_cast<int>(i) + 1), v.asText ? "'" + v.text : v.text);
    }
  } else {
    Line(CsvLine(values) + (TrailingComma ? "," : ""));
  }
  ++rows_;
  if (OnRow) OnRow(rows_);
}

bool TExportSheet::Close() {
  if (!open_) return false;
  // Cleared first, so a second Close gives false and the destructor does not quit again.
  open_ = false;
  if (kind_ == Kind::Workbook) {
    bool ok = excel_.SaveAs(fileName_);
    excel_.Quit();
    return ok;
  }
  csv_.close();
  // Closing flushes the buffer, so an error such as a full disk may show only now.
  if (failed_ || csv_.fail()) {
    ui::ShowMessage("無法寫入檔案 " + fileName_);
    return false;
  }
  return true;
}

// Numbers have at least two digits: 7 gives "_07", 120 gives "_120". The loop ends before last,
// whose name is returned without a file test and may already exist.
std::string TExportSheet::NumberedName(const std::string& base, const std::string& extension, int last) {
  for (int n = 1; n < last; ++n) {
    std::string name = base + Format("_%2.2d", n) + extension;
    if (!QFileInfo::exists(QString::fromStdString(name))) return name;
  }
  return base + Format("_%2.2d", last) + extension;
}
// TListExport calls this as the default of second, so company and date are those of the moment the
// job is built.
std::string ExportSecondLine() { return "單位名稱 : " + CoName + "  產生日期 : " + Trim(TodayYmd) + " "; }

bool RunListExport(const TListExport& job, const std::function<void(TExportSheet&)>& fill) {
  TExportSheet sheet(job.itemText);
  std::string name = job.baseName + (sheet.IsCsv() ? ".csv" : ".xls");
  if (!sheet.IsCsv() || job.csvDialog) {
    auto chosen = ui::Dialogs().SaveFile("", name, sheet.IsCsv() ? "*.csv" : "*.xls");
    if (!chosen) return false;
    name = *chosen;
  }
  if (!sheet.Open(name)) return false;
  // Excel() is null for a CSV, which skips the widths.
  if (TExcelFile* x = sheet.Excel())
    for (const auto& [column, width] : job.widths) x->SetColumnWidth(column, width);
  sheet.Titles(job.title, job.second);
  sheet.Headers(job.headers);
  // Both must be set before fill, since Row reads them.
  sheet.OnRow = job.onRow;
  sheet.FirstRow = job.firstRow;
  fill(sheet);
  if (!sheet.Close()) return false;
  ui::ShowMessage(name + " 完成");
  return true;
}

