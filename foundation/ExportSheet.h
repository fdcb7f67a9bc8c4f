// The list exports of the work windows in the kind chosen by the settings page's radio group
// `ExcelRg` ("2000", "2002", "2003", "2007~", "CSV"): a workbook through TExcelFile (C1 the
// title, A2 the second line, row 3 the column titles, row 4 empty, data from row 5, text cells
// with a leading apostrophe) or a Big5 text file (the two title lines, an empty line, the
// column titles joined by commas, then each row's values in double quotes separated by commas).
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ExcelFiles.h"

class TExportSheet {
 public:
  enum class Kind { Workbook, Csv };
  struct Value {
    std::string text;
    bool asText = true;  // workbook: written with the apostrophe that keeps it a text cell
    bool formula = false;  // CSV: written as the text formula ="value" (keeps leading zeros)
  };

  // itemText is the chosen `ExcelRg` item; its first "~" is dropped ("2007~" -> "2007").
  explicit TExportSheet(const std::string& itemText);
  ~TExportSheet();

  static std::string KindText(const std::string& itemText);
  Kind kind() const { return kind_; }
  bool IsCsv() const { return kind_ == Kind::Csv; }
  // The version text the workbook kinds start TExcelFile with ("2000" … "2007").
  const std::string& Version() const { return version_; }
  // The file ending of the kind: ".xlsx" or ".csv".
  std::string Extension() const { return IsCsv() ? ".csv" : ".xlsx"; }
  // CSV: every value is followed by a comma, the last one too.
  bool TrailingComma = false;
  // Workbook: the row of the first data row (row 4 stays empty by default).
  int FirstRow = 5;

  // base + "_NN" + extension for the first NN from 01 to last whose file does not exist yet
  // (last when they all do). One file test per number tried.
  static std::string NumberedName(const std::string& base, const std::string& extension, int last = 300);

  // Starts the workbook, or creates (replaces) the CSV file. False when the file cannot be
  // created; the message has been shown.
  bool Open(const std::string& fileName);
  // The workbook of the spreadsheet kinds, for page layout and column widths (null for CSV).
  TExcelFile* Excel() { return kind_ == Kind::Workbook ? &excel_ : nullptr; }

  void Titles(const std::string& title, const std::string& second);
  void Headers(const std::vector<std::string>& headers);
  void Row(const std::vector<Value>& values);
  int RowsWritten() const { return rows_; }
  // Called after each row with the rows written so far (the window's caption counts them).
  std::function<void(int rows)> OnRow;

  // Saves the workbook or closes the CSV file. False when it cannot be written (the message
  // has been shown); the rows written so far stay in a CSV file.
  bool Close();

  // The CSV line of one row: every value in double quotes (a quote inside doubled), commas
  // between; a formula value ="value" has its quotes doubled as well: "=""0012""".
  static std::string CsvLine(const std::vector<Value>& values);

 private:
  void Line(const std::string& utf8);

  Kind kind_;
  std::string version_;
  std::string fileName_;
  TExcelFile excel_;
  std::ofstream csv_;
  bool open_ = false;
  bool failed_ = false;
  int rows_ = 0;
};

// ---------------------------------------------------------------------------------------
// One list export from the file name to the closing box
// ---------------------------------------------------------------------------------------

// The second heading line of the list exports: "單位名稱 : " + CoName + "  產生日期 : " + today.
std::string ExportSecondLine();

struct TListExport {
  std::string itemText;  // the chosen ExcelRg item
  std::string baseName;  // the file name without extension (".xls" or ".csv" is added)
  bool csvDialog = true; // a CSV file is also chosen in the save dialog (else written at once)
  std::string title;
  std::string second = ExportSecondLine();
  std::vector<std::string> headers;
  std::vector<std::pair<std::string, double>> widths;  // workbook column widths
  int firstRow = 5;      // workbook: the first data row
  std::function<void(int rows)> onRow;
};

// The save dialog (cancel: nothing written), the workbook or CSV with the heading lines and
// the rows fill writes, then the box file name + " 完成". False when cancelled or failed.
bool RunListExport(const TListExport& job, const std::function<void(TExportSheet&)>& fill);

