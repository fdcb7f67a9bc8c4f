// The spreadsheet wrapper: a workbook filled as the exports fill it, read back by LibreOffice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ExcelFiles.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/fixtures/TestDialogs.h"

namespace fs = std::filesystem;

namespace {

using sheettest::CellAt;
using sheettest::ParseCsv;
using sheettest::Rows;
using sheettest::ToCsv;

// Gives each test an empty folder of its own. The process id in the name keeps test programs that
// run at the same time apart.
class ExcelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quillon-excel-" + std::to_string(::getpid()));
    // An earlier run that ended abruptly may have left a folder under the same process id, so it
    // is cleared before use as well as afterwards.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST(ExcelFileNames, XlsBecomesXlsx) {
  // A name ending in ".xls", in either case, gets an "x" added and its own letters are kept, so
  // "a.XLS" becomes "a.XLSx". A name already in ".xlsx", or "xls" without a dot, stays as it is.
  EXPECT_EQ(TExcelFile::XlsxFileName("青松_日記帳_11301.xls"), "青松_日記帳_11301.xlsx");
  EXPECT_EQ(TExcelFile::XlsxFileName("a.XLS"), "a.XLSx");
  EXPECT_EQ(TExcelFile::XlsxFileName("a.xlsx"), "a.xlsx");
  EXPECT_EQ(TExcelFile::XlsxFileName("xls"), "xls");
}

TEST(ExcelFileCells, AddressesAndValueKinds) {
  TExcelFile x;
  ASSERT_TRUE(x.Start(false, "2003"));
  EXPECT_EQ(x.SheetName(), "Sheet1");
  x.SetCell("AB12", "a");
  x.SetCell(" C1 ", "b");
  const sheet::Workbook* b = x.Book();
  // At takes the row first, then the column, both counted from 1. Column AB is 1 * 26 + 2 = 28.
  ASSERT_NE(b->At(12, 28), nullptr);
  EXPECT_EQ(b->At(12, 28)->text, "a");
  ASSERT_NE(b->At(1, 3), nullptr);
  EXPECT_EQ(b->At(1, 3)->text, "b");

  // textOrFormat is the expected text of a text cell, or the number format of a numeric one. A
  // leading apostrophe forces text and is dropped; a leading zero, as in "0012", also keeps text.
  // Commas must mark off groups of three, so "1,23" and "12,3456" stay text. The format follows
  // what was typed: "500.00" keeps two decimals, "0.5" one, and "2024" gets none.
  struct Case {
    const char* value;
    bool number;
    double v;
    const char* textOrFormat;
  } cases[] = {
      {"'0012", false, 0, "0012"},       {"'1,234", false, 0, "1,234"},     {"1,234.50", true, 1234.5, "#,##0.00"},
      {"-1,234", true, -1234, "#,##0"},  {"500.00", true, 500, "#,##0.00"}, {"2024", true, 2024, ""},
      {"0012", false, 0, "0012"},        {"1,23", false, 0, "1,23"},       {"12,3456", false, 0, "12,3456"},
      {"現金", false, 0, "現金"},        {"1.2.3", false, 0, "1.2.3"},      {"-", false, 0, "-"},
      {"0.5", true, 0.5, "#,##0.0"},
  };
  int row = 1;
  for (const auto& c : cases) {
    x.SetCell("A" + std::to_string(row), c.value);
    const sheet::Cell* cell = b->At(row, 1);
    ASSERT_NE(cell, nullptr) << c.value;
    EXPECT_EQ(cell->isNumber, c.number) << c.value;
    if (c.number) {
      EXPECT_DOUBLE_EQ(cell->number, c.v) << c.value;
      EXPECT_EQ(cell->format, c.textOrFormat) << c.value;
    } else {
      EXPECT_EQ(cell->text, c.textOrFormat) << c.value;
    }
    ++row;
  }
  // A cell address needs its column letters and a column width takes letters alone; both throw
  // instead of writing somewhere else.
  EXPECT_THROW(x.SetCell("12", "x"), std::invalid_argument);
  EXPECT_THROW(x.SetColumnWidth("A1", 3), std::invalid_argument);
  // Quit gives up the workbook, so Book() is null from here on and the pointer taken above is not
  // used again.
  x.Quit();
  EXPECT_EQ(x.Book(), nullptr);
}

TEST(ExcelFileCells, PageLayout) {
  TExcelFile x;
  x.Start(false, "2000");
  x.SetOrientation(2);
  EXPECT_EQ(x.Book()->GetOrientation(), sheet::Orientation::Landscape);
  x.SetOrientation(7);  // no such code: unchanged
  EXPECT_EQ(x.Book()->GetOrientation(), sheet::Orientation::Landscape);
  x.SetMargins(10, 10, 20, 15, 20, 15);
  // Each margin is the argument * 3.93 / 1.4 / 72, so 20 gives about 0.78, 15 about 0.585 and 10
  // about 0.39. Giving the three different values shows up a mix-up between them.
  EXPECT_NEAR(x.Book()->GetMargins().top, 20 * 3.93 / 1.4 / 72, 1e-9);
  EXPECT_NEAR(x.Book()->GetMargins().left, 15 * 3.93 / 1.4 / 72, 1e-9);
  EXPECT_NEAR(x.Book()->GetMargins().header, 10 * 3.93 / 1.4 / 72, 1e-9);
}

TEST_F(ExcelFileTest, FailureToWriteShowsTheStartMessage) {
  TestDialogs dialogs;
  TExcelFile x;
  x.Start(false, "2002");
  x.SetCell("A1", "x");
  // The parent folders do not exist, so the write fails. SaveAs then returns false and shows a
  // message that carries the version text given to Start.
  EXPECT_FALSE(x.SaveAs((dir / "no" / "such" / "f.xls").string()));
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"Can't Start Microsoft Excel 2002"});
}

TEST_F(ExcelFileTest, WorkbookReadBackByLibreOffice) {
  TestDialogs dialogs;
  fs::path name = dir / "青松_試算表_11301.xls";
  {
    // A file already lies under the final .xlsx name, so the save has to replace it. The temporary
    // stream closes at the end of the statement, before the workbook is written.
    std::ofstream(dir / "青松_試算表_11301.xlsx") << "an older export";
  }
  TExcelFile x;
  ASSERT_TRUE(x.Start(false, "2007~"));
  x.SetOrientation(1);
  x.SetMargins(10, 10, 20, 15, 20, 15);
  x.SetColumnWidth("A", 12);
  // Column B gets width 0, yet its cells must still be in the file, as the values read back below
  // show.
  x.SetColumnWidth("B", 0);
  x.SetCell("A1", "試算表");
  x.SetCell("A2", "單位名稱 : 青松教會  產生日期 : 113.01.31");
  x.SetCell("A3", "科目");
  x.SetCell("B3", "科目名稱");
  x.SetCell("C3", "借方金額");
  x.SetCell("A5", "'1101");
  x.SetCell("B5", "現金");
  x.SetCell("C5", "1,234,567.50");
  x.SetCell("A6", "'2101");
  x.SetCell("B6", "應付帳款\"暫估\"");
  x.SetCell("C6", "-300.00");
  x.SetCell("D6", "12");
  // The caller passes the .xls name, but the file appears as .xlsx and nothing is written under
  // the name given.
  ASSERT_TRUE(x.SaveAs(name.string()));
  x.Quit();
  fs::path written = dir / "青松_試算表_11301.xlsx";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_FALSE(fs::exists(name));

  fs::path out = dir / "csv";
  fs::create_directories(out);
  std::string csv = ToCsv(written, out);
  ASSERT_FALSE(csv.empty()) << "LibreOffice did not convert the file";
  Rows rows = ParseCsv(csv);
  ASSERT_GE(rows.size(), 6u) << csv;
  // Rows and columns count from 0 here, so A1 is (0, 0). Text cells come back marked "T:" and
  // numbers bare, which tells the text 1101 from a number 1101.
  EXPECT_EQ(CellAt(rows, 0, 0), "T:試算表");
  EXPECT_EQ(CellAt(rows, 1, 0), "T:單位名稱 : 青松教會  產生日期 : 113.01.31");
  EXPECT_EQ(CellAt(rows, 2, 0), "T:科目");
  EXPECT_EQ(CellAt(rows, 2, 1), "T:科目名稱");
  EXPECT_EQ(CellAt(rows, 2, 2), "T:借方金額");
  // Row 4 was never filled but still comes out as an empty line, so the rows after it keep their
  // numbers.
  EXPECT_EQ(CellAt(rows, 3, 0), "");
  EXPECT_EQ(CellAt(rows, 4, 0), "T:1101");
  EXPECT_EQ(CellAt(rows, 4, 1), "T:現金");
  EXPECT_EQ(CellAt(rows, 4, 2), "1,234,567.50");
  EXPECT_EQ(CellAt(rows, 5, 0), "T:2101");
  EXPECT_EQ(CellAt(rows, 5, 1), "T:應付帳款\"暫估\"");
  EXPECT_EQ(CellAt(rows, 5, 2), "-300.00");
  EXPECT_EQ(CellAt(rows, 5, 3), "12");
  EXPECT_TRUE(dialogs->Messages().empty());
}
