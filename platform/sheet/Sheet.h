// Spreadsheet writer: a workbook of one worksheet, written as a real .xlsx file through
// libxlsxwriter.
//
// Cells are kept in memory until Save, so they may be set in any order and a column can be
// fitted to its contents at save time. Rows and columns count from 1 ("A1" is row 1,
// column 1). Texts are UTF-8. Save writes a temporary file beside the target and renames
// it over the target only when the whole file is written, so an existing file is replaced
// and a failed save leaves it untouched.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sheet {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxCols = 16384;

struct CellRef {
  int row = 0;  // 1-based
  int col = 0;  // 1-based
};

// "A" = 1, "Z" = 26, "AA" = 27, … (upper or lower case); 0 for text that is no column name
// or lies beyond the last column.
int ColumnNumber(std::string_view letters);
// 1 -> "A", 28 -> "AB"; "" outside 1..kMaxCols.
std::string ColumnLetters(int col);
// A cell address such as "C1" or " ab12 " (blanks around are ignored); nullopt when it is
// not letters followed by digits or lies outside the sheet.
std::optional<CellRef> ParseAddress(std::string_view address);

// Width in character units that a text needs: characters outside ASCII count double.
double TextWidth(std::string_view utf8);

// The number format for an amount with the given decimals: "#,##0", "#,##0.00", …
std::string MoneyFormat(int decimals);

enum class Orientation { Portrait = 1, Landscape = 2 };

struct Cell {
  bool isNumber = false;
  std::string text;    // the text of a text cell
  double number = 0;   // the value of a number cell
  std::string format;  // number format of a number cell ("" = General)
};

struct Margins {  // inches
  double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;
};

class Workbook {
 public:
  explicit Workbook(std::string sheetName = "Sheet1");

  const std::string& SheetName() const { return sheetName_; }
  void SetSheetName(std::string name) { sheetName_ = std::move(name); }

  // False (nothing set) when the cell lies outside the sheet.
  bool SetText(int row, int col, std::string text);
  bool SetNumber(int row, int col, double value, std::string format = "");
  // The same by address ("C1", "AB12"); false for an address that is no cell of the sheet.
  bool SetText(std::string_view address, std::string text);
  bool SetNumber(std::string_view address, double value, std::string format = "");
  // The cell, or nullptr when it was never set.
  const Cell* At(int row, int col) const;
  void Clear(int row, int col);

  // Width in character units; 0 or less fits the column to its longest cell at save time.
  bool SetColumnWidth(int col, double width);
  void SetOrientation(Orientation o) { orientation_ = o; }
  Orientation GetOrientation() const { return orientation_; }
  void SetMargins(const Margins& m) { margins_ = m; }
  const Margins& GetMargins() const { return margins_; }

  // Writes the workbook to path, replacing an existing file. On failure returns false with
  // the reason in *error (when given); the target is then left as it was.
  bool Save(const std::string& path, std::string* error = nullptr) const;

 private:
  double FitWidth(int col) const;

  std::string sheetName_;
  std::map<std::pair<int, int>, Cell> cells_;  // (row, col)
  std::map<int, double> widths_;               // col -> width (<= 0: fit)
  Orientation orientation_ = Orientation::Portrait;
  Margins margins_;
};

}  // namespace sheet
