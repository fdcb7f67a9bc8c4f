/*
 * Collects cells in a map ordered by row and column and turns them into an .xlsx file on Save. The
 * address overloads resolve through ParseAddress to the row and column ones, which check the
 * bounds and replace the whole cell, so the saving code meets only valid positions, valid UTF-8
 * and finite numbers. Save drives libxlsxwriter in a fixed order: workbook, sheet, cells, widths,
 * page setup, close, rename. Fitted widths are worked out there, from the text each cell is
 * expected to show.
 */
#include "platform/sheet/Sheet.h"

#include <xlsxwriter.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/codec/Big5.h"

namespace sheet {

namespace {

constexpr size_t kMaxStringChars = 32767;  // the most characters a cell holds

// Valid UTF-8 of at most kMaxStringChars characters (bad bytes become U+FFFD): the file's
// XML must stay well-formed whatever the caller passes.
std::string CleanText(std::string_view text) {
  // size() counts bytes, never fewer than the characters, so a text passing here surely fits. A
  // longer one may still fit: 20000 CJK characters of three bytes each go through the loop and
  // come out whole.
  if (codec::IsValidUtf8(text) && text.size() <= kMaxStringChars) return std::string(text);
  std::string out;
  size_t pos = 0, chars = 0;
  while (pos < text.size() && chars < kMaxStringChars) {
    codec::AppendUtf8(out, codec::NextCodePoint(text, pos));
    ++chars;
  }
  return out;
}

// Counts the zeros right after the first dot: "#,##0.00" gives 2, "0.0#" gives 1, and a format
// without a dot gives 0.
int FormatDecimals(const std::string& format) {
  auto dot = format.find('.');
  if (dot == std::string::npos) return 0;
  int n = 0;
  for (size_t i = dot + 1; i < format.size() && format[i] == '0'; ++i) ++n;
  return n;
}

// The text a number cell shows, near enough to measure its width.
std::string DisplayNumber(const Cell& c) {
  char buf[64];
  if (c.format.empty()) {
    std::snprintf(buf, sizeof buf, "%.10g", c.number);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.*f", FormatDecimals(c.format), c.number);
  std::string s = buf;
  if (c.format.find(',') == std::string::npos) return s;
  size_t end = s.find('.');
  if (end == std::string::npos) end = s.size();
  size_t begin = (!s.empty() && s[0] == '-') ? 1 : 0;
  // Works leftwards from the decimal point, so an insertion never shifts a position still to be
  // visited. "-1234567.50" becomes "-1234,567.50", then "-1,234,567.50"; begin keeps a comma from
  // following the minus sign.
  for (size_t i = end; i > begin + 3; i -= 3) s.insert(i - 3, ",");
  return s;
}

}  // namespace

// Base 26 with digits 1 to 26 and no zero: "AB" is 1 * 26 + 2 = 28. The three-letter limit keeps n
// at 18278 or less, so it cannot overflow before the check against kMaxCols.
int ColumnNumber(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return 0;
  int n = 0;
  for (char ch : letters) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch < 'A' || ch > 'Z') return 0;
    n = n * 26 + (ch - 'A' + 1);
  }
  return n <= kMaxCols ? n : 0;
}

std::string ColumnLetters(int col) {
  if (col < 1 || col > kMaxCols) return "";
  std::string s;
  // The digits run from 1 to 26, hence the col - 1 in both steps: 52 gives 'Z' (51 % 26 = 25) and
  // leaves 1, which gives 'A', so "AZ".
  while (col > 0) {
    int r = (col - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + r));
    col = (col - 1) / 26;
  }
  return s;
}

std::optional<CellRef> ParseAddress(std::string_view address) {
  size_t b = 0, e = address.size();
  while (b < e && static_cast<unsigned char>(address[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(address[e - 1]) <= ' ') --e;
  std::string_view a = address.substr(b, e - b);
  size_t i = 0;
  while (i < a.size() && std::isalpha(static_cast<unsigned char>(a[i]))) ++i;
  // Letters alone or digits alone are no address.
  if (i == 0 || i == a.size()) return std::nullopt;
  int col = ColumnNumber(a.substr(0, i));
  if (col == 0) return std::nullopt;
  long row = 0;
  for (size_t j = i; j < a.size(); ++j) {
    if (a[j] < '0' || a[j] > '9') return std::nullopt;
    row = row * 10 + (a[j] - '0');
    // Checked at each digit, so a long run of digits is refused before row can overflow. Leading
    // zeros pass: "A007" is row 7.
    if (row > kMaxRows) return std::nullopt;
  }
  if (row < 1) return std::nullopt;
  return CellRef{static_cast<int>(row), col};
}

double TextWidth(std::string_view utf8) {
  // Big5 bytes: 1 for ASCII, 2 for a CJK (or any other) character.
  return static_cast<double>(codec::Big5Length(utf8));
}

std::string MoneyFormat(int decimals) {
  // Out-of-range counts are pulled in rather than refused: -1 acts as 0 and 9 as 6.
  decimals = std::clamp(decimals, 0, 6);
  std::string f = "#,##0";
  if (decimals > 0) f += "." + std::string(static_cast<size_t>(decimals), '0');
  return f;
}

Workbook::Workbook(std::string sheetName) : sheetName_(std::move(sheetName)) {}

static bool InSheet(int row, int col) { return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxCols; }

bool Workbook::SetText(int row, int col, std::string text) {
  if (!InSheet(row, col)) return false;
  Cell& c = cells_[{row, col}];
  // Resets an existing cell, so a number that becomes text keeps neither its value nor its format.
  c = Cell{};
  c.text = CleanText(text);
  return true;
}

bool Workbook::SetNumber(int row, int col, double value, std::string format) {
  // NaN and infinity are refused before the map is touched, so an earlier value of the cell
  // survives.
  if (!InSheet(row, col) || !std::isfinite(value)) return false;
  Cell& c = cells_[{row, col}];
  c = Cell{};
  c.isNumber = true;
  c.number = value;
  c.format = std::move(format);
  return true;
}

bool Workbook::SetText(std::string_view address, std::string text) {
  auto ref = ParseAddress(address);
  return ref && SetText(ref->row, ref->col, std::move(text));
}

bool Workbook::SetNumber(std::string_view address, double value, std::string format) {
  auto ref = ParseAddress(address);
  return ref && SetNumber(ref->row, ref->col, value, std::move(format));
}

// The pointer stays valid while other cells are added or removed, but not after this cell is
// cleared.
const Cell* Workbook::At(int row, int col) const {
  auto it = cells_.find({row, col});
  return it == cells_.end() ? nullptr : &it->second;
}

void Workbook::Clear(int row, int col) { cells_.erase({row, col}); }

bool Workbook::SetColumnWidth(int col, double width) {
  if (col < 1 || col > kMaxCols) return false;
  widths_[col] = width;
  return true;
}

double Workbook::FitWidth(int col) const {
  double w = 0;
  // Linear in the number of cells; run once per fitted column at save time.
  for (const auto& [key, c] : cells_) {
    // The map is sorted by row first, so the cells of one column are not adjacent and all keys
    // must be looked at.
    if (key.second != col) continue;
    w = std::max(w, TextWidth(c.isNumber ? DisplayNumber(c) : c.text));
  }
  // One unit of padding, at most 255 in all. A column with no cells, or only empty texts, gets the
  // library's default width.
  return w > 0 ? std::min(w + 1, 255.0) : LXW_DEF_COL_WIDTH;
}

bool Workbook::Save(const std::string& path, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) return fail("no file name");
  if (fs::is_directory(path, ec)) return fail("a folder has that name: " + path);
  fs::path target(path);
  fs::path tmp = target;
  // The temporary file sits in the target's folder so that the rename stays within one file
  // system; the process id keeps two processes apart.
  tmp.replace_filename("." + target.filename().string() + ".tmp" + std::to_string(::getpid()));

  lxw_workbook* wb = workbook_new(tmp.c_str());
  if (!wb) return fail("cannot create " + tmp.string());
  std::string name = sheetName_.empty() ? std::string("Sheet1") : sheetName_;
  lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
  if (!ws) {
    // workbook_close also frees the workbook, so it is needed on this path too; any file it leaves
    // is then removed.
    workbook_close(wb);
    fs::remove(tmp, ec);
    return fail("invalid sheet name: " + name);
  }

  std::map<std::string, lxw_format*> formats;
  // Cells with the same format string share one format object, owned by the workbook. An empty
  // string gives nullptr, which means no format.
  auto formatFor = [&](const std::string& f) -> lxw_format* {
    if (f.empty()) return nullptr;
    auto it = formats.find(f);
    if (it != formats.end()) return it->second;
    lxw_format* fmt = workbook_add_format(wb);
    format_set_num_format(fmt, f.c_str());
    formats[f] = fmt;
    return fmt;
  };

  lxw_error err = LXW_NO_ERROR;
  for (const auto& [key, c] : cells_) {
    auto r = static_cast<lxw_row_t>(key.first - 1);
    auto col = static_cast<lxw_col_t>(key.second - 1);
    lxw_error e = c.isNumber ? worksheet_write_number(ws, r, col, c.number, formatFor(c.format))
                             : worksheet_write_string(ws, r, col, c.text.c_str(), nullptr);
    // Keeps the first error and goes on, since the workbook must be closed in any case.
    if (e != LXW_NO_ERROR && err == LXW_NO_ERROR) err = e;
  }
  for (const auto& [col, width] : widths_) {
    double w = width > 0 ? std::min(width, 255.0) : FitWidth(col);
    auto c0 = static_cast<lxw_col_t>(col - 1);
    worksheet_set_column(ws, c0, c0, w, nullptr);
  }
  if (orientation_ == Orientation::Landscape)
    worksheet_set_landscape(ws);
  else
    worksheet_set_portrait(ws);
  worksheet_set_margins(ws, margins_.left, margins_.right, margins_.top, margins_.bottom);
  // worksheet_set_margins takes only the four page edges, so these two are set directly, before
  // workbook_close writes the sheet.
  ws->margin_header = margins_.header;
  ws->margin_footer = margins_.footer;

  // Writes the file and frees wb with its sheet and formats; none of them may be used after this.
  lxw_error closed = workbook_close(wb);
  if (err == LXW_NO_ERROR) err = closed;
  if (err != LXW_NO_ERROR) {
    fs::remove(tmp, ec);
    return fail(std::string("cannot write ") + path + ": " + lxw_strerror(err));
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    // The message is taken first because the remove below overwrites ec.
    std::string why = ec.message();
    fs::remove(tmp, ec);
    return fail("cannot replace " + path + ": " + why);
  }
  return true;
}

}  // namespace sheet
