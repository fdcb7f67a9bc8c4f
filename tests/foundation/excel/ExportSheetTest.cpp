// The export helper of the list exports: the CSV text as bytes and the workbook's cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "foundation/ExportSheet.h"
#include "platform/codec/Big5.h"
#include "tests/fixtures/TestDialogs.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, including the CRLF line ends the tests compare. A file
// that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folder is made on each call, so a test can use it again after an earlier one has removed it.
// Tests that remove the whole folder must have finished with their files by then.
fs::path TempName(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("quillon_export_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
}

TEST(ExportSheet, KindFollowsTheItemText) {
  struct Case {
    const char* item;
    TExportSheet::Kind kind;
    const char* version;
  } cases[] = {{"2000", TExportSheet::Kind::Workbook, "2000"},
               {"2007~", TExportSheet::Kind::Workbook, "2007"},
               {"CSV", TExportSheet::Kind::Csv, "CSV"},
               {"", TExportSheet::Kind::Workbook, ""}};
  // Just the item "CSV" selects the text file here; the empty item still means a workbook. The "~"
  // of "2007~" is not part of the version.
  for (const Case& c : cases) {
    TExportSheet s(c.item);
    EXPECT_EQ(s.kind(), c.kind) << c.item;
    EXPECT_EQ(s.Version(), c.version) << c.item;
  }
}

TEST(ExportSheet, CsvIsBig5WithTitlesHeadersAndQuotedValues) {
  fs::path file = TempName("journal.csv");
  TExportSheet s("CSV");
  ASSERT_TRUE(s.Open(file.string()));
  s.Titles("青松   會計日記帳", "單位名稱 : 青松");
  s.Headers({"傳票日期", "摘要", "借方金額"});
  // The second member set to false marks a number. It makes no difference in the CSV, where data
  // values are quoted either way, but it does in a workbook.
  s.Row({{"2026/01/02"}, {"說 \"甲\", 乙"}, {"1,500", false}});
  s.Row({{""}, {""}, {"0", false}});
  ASSERT_TRUE(s.Close());
  // Only data rows are counted: the two titles, the blank line and the header line are left out.
  EXPECT_EQ(s.RowsWritten(), 2);
  // The file is turned back from Big5 before comparing. Titles and headers stand unquoted, and a
  // quote inside a value is doubled, so 說 "甲" becomes 說 ""甲"".
  EXPECT_EQ(codec::Big5ToUtf8(ReadFile(file)),
            "青松   會計日記帳\r\n單位名稱 : 青松\r\n\r\n傳票日期,摘要,借方金額\r\n"
            "\"2026/01/02\",\"說 \"\"甲\"\", 乙\",\"1,500\"\r\n\"\",\"\",\"0\"\r\n");
  fs::remove_all(file.parent_path());
}

TEST(ExportSheet, EmptyCsvStillHasTitlesAndHeaders) {
  fs::path file = TempName("empty.csv");
  TExportSheet s("CSV");
  ASSERT_TRUE(s.Open(file.string()));
  s.Titles("T", "S");
  s.Headers({"A", "B"});
  ASSERT_TRUE(s.Close());
  // The text is plain ASCII, which has the same bytes in Big5, so the file can be compared without
  // converting.
  EXPECT_EQ(ReadFile(file), "T\r\nS\r\n\r\nA,B\r\n");
  fs::remove_all(file.parent_path());
}

TEST(ExportSheet, WorkbookPlacesTitlesHeadersAndRowsFromRowFive) {
  TExportSheet s("2003");
  ASSERT_TRUE(s.Open(TempName("x.xls").string()));
  s.Titles("title", "second");
  s.Headers({"科目", "金額"});
  // "0012" must stay text to keep its zeros, while "1,500" is marked as a number and must arrive
  // as 1500.
  s.Row({{"0012"}, {"1,500", false}});
  s.Row({{""}, {"7", false}});
  // The cells are looked at through the live workbook before Close writes the file.
  const sheet::Workbook* book = s.Excel()->Book();
  ASSERT_NE(book, nullptr);
  // The title sits in row 1, column 3; the second title in row 2 and the headers in row 3 start at
  // column 1. Row 4 stays empty and the data begins in row 5.
  EXPECT_EQ(book->At(1, 3)->text, "title");
  EXPECT_EQ(book->At(2, 1)->text, "second");
  EXPECT_EQ(book->At(3, 1)->text, "科目");
  EXPECT_EQ(book->At(4, 1), nullptr);
  EXPECT_FALSE(book->At(5, 1)->isNumber);
  EXPECT_EQ(book->At(5, 1)->text, "0012");
  EXPECT_TRUE(book->At(5, 2)->isNumber);
  EXPECT_DOUBLE_EQ(book->At(5, 2)->number, 1500);
  EXPECT_EQ(book->At(6, 1), nullptr);  // a blank field is an empty cell
  EXPECT_DOUBLE_EQ(book->At(6, 2)->number, 7);
  fs::path out = TempName("x.xlsx");
  ASSERT_TRUE(s.Close());
  EXPECT_TRUE(fs::exists(out));
  fs::remove_all(out.parent_path());
}

TEST(ExportSheet, UnwritableCsvIsReportedAndRefused) {
  TestDialogs dialogs;
  TExportSheet s("CSV");
  // A failed Open both returns false and tells the user which file could not be made, so a caller
  // needs no message of its own.
  EXPECT_FALSE(s.Open("/nonexistent-folder/x.csv"));
  ASSERT_EQ((*dialogs).Log().size(), 1u);
  EXPECT_EQ((*dialogs).Log()[0].text, "無法建立檔案 /nonexistent-folder/x.csv");
}

}  // namespace

TEST(ExportSheet, NumberedNameTakesTheFirstFreeNumberOfItsKind) {
  const fs::path dir = TempName("numbered");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string base = (dir / "青松_票據_1130605").string();
  // Numbers are taken per extension. With _01 and _02 used for .csv the next is _03, while .xlsx
  // starts at _01 because the existing _01.xls is another kind.
  for (const char* taken : {"_01.csv", "_02.csv", "_01.xls"}) std::ofstream(base + taken) << "x";
  EXPECT_EQ(TExportSheet::NumberedName(base, ".csv"), base + "_03.csv");
  EXPECT_EQ(TExportSheet::NumberedName(base, ".xlsx"), base + "_01.xlsx");
  // All taken: the last number, written over.
  EXPECT_EQ(TExportSheet::NumberedName(base, ".csv", 2), base + "_02.csv");
  fs::remove_all(dir);
}

TEST(ExportSheet, CsvTrailingCommaEndsEveryRow) {
  TestDialogs dlg;
  const fs::path out = TempName("trailing.csv");
  TExportSheet s("CSV");
  // This is set before Open and concerns the data rows only: the header line 甲,乙 ends without a
  // comma, the row below it ends with one.
  s.TrailingComma = true;
  ASSERT_TRUE(s.Open(out.string()));
  s.Titles("標題", "第二行");
  s.Headers({"甲", "乙"});
  s.Row({{"1"}, {"a\"b"}});
  ASSERT_TRUE(s.Close());
  EXPECT_EQ(codec::Big5ToUtf8(ReadFile(out)), "標題\r\n第二行\r\n\r\n甲,乙\r\n\"1\",\"a\"\"b\",\r\n");
  fs::remove(out);
}

TEST(ExportSheet, FirstRowAndCsvFormulaValues) {
  TExportSheet book("2003");
  // FirstRow is where the first data row goes, so it moves from row 5 to row 4, right under the
  // headers, and row 5 stays empty. It is set before Open.
  book.FirstRow = 4;
  ASSERT_TRUE(book.Open(TempName("r4.xls").string()));
  book.Titles("title", "second");
  book.Headers({"代號"});
  book.Row({{"0012", true, true}});
  EXPECT_EQ(book.Excel()->Book()->At(4, 1)->text, "0012");  // the formula mark is CSV's only
  EXPECT_EQ(book.Excel()->Book()->At(5, 1), nullptr);
  ASSERT_TRUE(book.Close());
  // A formula value is first written as ="0012", and that whole text is then quoted like any
  // other, giving "=""0012""". A quote inside the value is doubled in both steps, so each one in
  // 王"小"明 ends up as four.
  EXPECT_EQ(TExportSheet::CsvLine({{"0012", true, true}, {"1,000", false}, {"王\"小\"明", true, true}}),
            "\"=\"\"0012\"\"\",\"1,000\",\"=\"\"王\"\"\"\"小\"\"\"\"明\"\"\"");
  // TempName("") gives the folder with an empty last part, so its parent path is the folder
  // itself.
  fs::remove_all(TempName("").parent_path());
}
