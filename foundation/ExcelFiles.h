// The spreadsheet wrapper of the list and statement exports: one worksheet filled cell by
// cell, page layout and column widths, saved as an .xlsx file (platform/sheet).
//
// Calling order of every export: Start -> SetOrientation -> SetMargins -> SetColumnWidth
// for each column -> SetCell for titles and values -> SaveAs -> Quit. The version text
// ("2000", "2002", "2003", "2007~", …) only names the export kind in the failure message:
// every kind writes the same .xlsx file.
#pragma once

#include <memory>
#include <string>

#include "platform/sheet/Sheet.h"

class TExcelFile {
 public:
  TExcelFile();
  ~TExcelFile();

  // Starts a new workbook whose worksheet is "Sheet1". visible has no effect (there is no
  // spreadsheet window). True on success.
  bool Start(bool visible, const std::string& version);
  // 1 portrait, 2 landscape; other values are ignored.
  void SetOrientation(unsigned char value);
  // Page margins in millimetres.
  void SetMargins(int header, int footer, int top, int left, int bottom, int right);
  // Width in character units; 0 or less fits the column to its contents. column is the
  // column's letters ("A", "AB"). Throws std::invalid_argument for a text that is no column.
  void SetColumnWidth(const std::string& column, double width);
  // Writes value into the cell at address ("C1", " AB12 "). A value beginning with "'" is a
  // text cell without the apostrophe; a value that reads as a number is a number cell, with
  // the money format when it is written with a thousands separator or a decimal point
  // ("1,234.50" shows as 1,234.50); anything else is a text cell. Throws
  // std::invalid_argument for an address that is no cell of the sheet.
  void SetCell(const std::string& address, const std::string& value);
  // Saves under fileName (".xls" at the end becomes ".xlsx"), replacing an existing file.
  // When the file cannot be written, shows "Can't Start Microsoft Excel " + version and
  // gives false: the caller stops its export.
  bool SaveAs(const std::string& fileName);
  // Ends the run: the workbook is dropped.
  void Quit();

  const std::string& SheetName() const { return sheetName_; }
  void SetSheetName(const std::string& name);

  // The workbook being filled (nullptr before Start and after Quit).
  const sheet::Workbook* Book() const { return book_.get(); }
  // The name SaveAs writes: fileName with ".xls" (any case) at its end replaced by ".xlsx".
  static std::string XlsxFileName(const std::string& fileName);
  // Row and column of a cell address, throwing std::invalid_argument when it is none.
  static sheet::CellRef CellOf(const std::string& address);

 private:
  sheet::Workbook& RequireBook();

  std::unique_ptr<sheet::Workbook> book_;
  std::string version_;
  std::string sheetName_;
};
