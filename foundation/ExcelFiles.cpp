/*
 * Fills an in-memory workbook cell by cell and puts it on disk only when it is saved. Each cell
 * value arrives as text and becomes a number, a text or a blank by its spelling; the number reader
 * also supplies the digits for the display format. Layout and cell calls reach the workbook
 * through one accessor that throws std::logic_error while none exists, so they belong between
 * Start and Quit.
 */
#include "foundation/ExcelFiles.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "platform/ui/Dialogs.h"

namespace {

// grouped and decimals choose the cell format: "1,234.50" gives 1234.5, grouped, 2 decimals, while
// "1234" stays ungrouped and gets no format.
struct NumberText {
  double value = 0;
  bool grouped = false;  // written with "," or "."
  int decimals = 0;
};

// A plain decimal number as an export writes it: optional sign, digits that may be grouped
// with ",", optional "." and decimals. A whole number with a leading zero ("0012") is a code
// and stays text.
std::optional<NumberText> ReadNumber(const std::string& value) {
  size_t b = 0, e = value.size();
  while (b < e && value[b] == ' ') ++b;
  while (e > b && value[e - 1] == ' ') --e;
  std::string t = value.substr(b, e - b);
  if (t.empty()) return std::nullopt;
  NumberText n;
  std::string plain;
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') plain += t[i++];
  size_t intStart = i;
  size_t groupDigits = 0;
  bool seenComma = false;
  for (; i < t.size() && t[i] != '.'; ++i) {
    if (std::isdigit(static_cast<unsigned char>(t[i]))) {
      plain += t[i];
      ++groupDigits;
    } else if (t[i] == ',') {
      // The first group may have one to three digits and each later one exactly three: "1,234,567"
      // passes, "1234,567" and ",123" are refused here. The last group has no comma after it, so
      // "12,34" is caught by the test after the loop.
      if (i == intStart || (seenComma && groupDigits != 3) || (!seenComma && groupDigits > 3)) return std::nullopt;
      seenComma = true;
      n.grouped = true;
      groupDigits = 0;
    } else {
      return std::nullopt;
    }
  }
  if (seenComma && groupDigits != 3) return std::nullopt;
  // plain also holds the sign, which must not count as a digit: "-12" has two.
  size_t intDigits = plain.size() - (intStart > 0 ? 1 : 0);
  if (i < t.size()) {  // "." and decimals
    n.grouped = true;
    plain += '.';
    for (++i; i < t.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
      plain += t[i];
      ++n.decimals;
    }
  }
  // Refuses a lone sign or point; ".5" and "5." both pass.
  if (intDigits == 0 && n.decimals == 0) return std::nullopt;
  // A single "0" is a number, and so is "0.5" or "00.5", because the point sets grouped; only an
  // unmarked run such as "0012" is refused.
  if (intDigits > 1 && t[intStart] == '0' && !n.grouped) return std::nullopt;
  char* end = nullptr;
  // strtod takes the decimal point of the current C locale. The end check refuses a value it read
  // only in part, rather than storing a cut-off number.
  n.value = std::strtod(plain.c_str(), &end);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return n;
}

}  // namespace

TExcelFile::TExcelFile() = default;
TExcelFile::~TExcelFile() = default;

bool TExcelFile::Start(bool /*visible*/, const std::string& version) {
  version_ = version;
  sheetName_ = "Sheet1";
  // Starting again discards the earlier workbook, saved or not.
  book_ = std::make_unique<sheet::Workbook>(sheetName_);
  return true;
}

sheet::Workbook& TExcelFile::RequireBook() {
  if (!book_) throw std::logic_error("TExcelFile: Start was not called");
  return *book_;
}

void TExcelFile::SetOrientation(unsigned char value) {
  if (value == 1)
    RequireBook().SetOrientation(sheet::Orientation::Portrait);
  else if (value == 2)
    RequireBook().SetOrientation(sheet::Orientation::Landscape);
}

// A top margin of 2 gives 2 * 3.93 / 1.4 = 5.61 points, about 0.078 inch.
void TExcelFile::SetMargins(int header, int footer, int top, int left, int bottom, int right) {
  // Millimetres -> points (the factor the exports were laid out with) -> inches.
  auto inches = [](int mm) { return mm * 3.93 / 1.4 / 72.0; };
  sheet::Margins m;
  m.header = inches(header);
  m.footer = inches(footer);
  m.top = inches(top);
  m.left = inches(left);
  m.bottom = inches(bottom);
  m.right = inches(right);
  RequireBook().SetMargins(m);
}

void TExcelFile::SetColumnWidth(const std::string& column, double width) {
  std::string letters;
  for (char ch : column)
    if (ch != ' ') letters += ch;
  int col = sheet::ColumnNumber(letters);
  if (col == 0) throw std::invalid_argument("not a column: [" + column + "]");
  RequireBook().SetColumnWidth(col, width);
}

sheet::CellRef TExcelFile::CellOf(const std::string& address) {
  auto ref = sheet::ParseAddress(address);
  if (!ref) throw std::invalid_argument("not a cell address: [" + address + "]");
  return *ref;
}

void TExcelFile::SetCell(const std::string& address, const std::string& value) {
  sheet::CellRef ref = CellOf(address);
  sheet::Workbook& book = RequireBook();
  // The apostrophe is tested first so that "'123" stays text. An empty value fails ReadNumber and
  // clears the cell, removing what an earlier call wrote; a value of blanks alone is not empty and
  // becomes text.
  if (!value.empty() && value[0] == '\'') {
    book.SetText(ref.row, ref.col, value.substr(1));
  } else if (auto n = ReadNumber(value)) {
    book.SetNumber(ref.row, ref.col, n->value, n->grouped ? sheet::MoneyFormat(n->decimals) : "");
  } else if (value.empty()) {
    book.Clear(ref.row, ref.col);
  } else {
    book.SetText(ref.row, ref.col, value);
  }
}

std::string TExcelFile::XlsxFileName(const std::string& fileName) {
  size_t n = fileName.size();
  if (n >= 4) {
    std::string ext = fileName.substr(n - 4);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Only an "x" is appended, so the case is kept: "LIST.XLS" becomes "LIST.XLSx". A name already
    // ending in ".xlsx" has "xlsx" as its last four characters and passes unchanged.
    if (ext == ".xls") return fileName + "x";
  }
  return fileName;
}

bool TExcelFile::SaveAs(const std::string& fileName) {
  std::string error;
  // Saving without a workbook takes the same path as a failed write: message and false, no
  // exception.
  if (!book_ || !book_->Save(XlsxFileName(fileName), &error)) {
    ui::Dialogs().Message("Can't Start Microsoft Excel " + version_, "", ui::MsgKind::Error);
    return false;
  }
  return true;
}

void TExcelFile::Quit() { book_.reset(); }

void TExcelFile::SetSheetName(const std::string& name) {
  // Allowed without a workbook, but Start sets "Sheet1" again, so a name has to be given after it
  // to last.
  sheetName_ = name;
  if (book_) book_->SetSheetName(name);
}
