// The spreadsheet writer: addresses, widths, and real .xlsx files whose parts are read back
// from the zip (unzip -p).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/sheet/Sheet.h"

namespace fs = std::filesystem;

namespace {

// Checks cell addresses, text widths and number formats in memory, then saves workbooks and looks
// into the files themselves. A saved .xlsx is a zip, so Shell() runs unzip -p and returns one part
// as text, in which the tests search for the XML they expect. A command that cannot run yields no
// text, so the searches after it fail. SheetFiles gives each test an empty folder and removes it
// afterwards.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Reached only after the output has been read to its end; it also waits for the command to
  // finish.
  pclose(p);
  return out;
}

std::string SheetXml(const fs::path& file) {
  // The quotes keep the path a single word for the shell, even with blanks in it.
  return Shell("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml");
}

class SheetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("quillon-sheet-" + std::to_string(::getpid()));
    // Clears what a stopped run with the same process number may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // A test may end early with the folder still read-only, and its files could then not be
    // removed.
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  fs::path dir;
};

}  // namespace

TEST(SheetAddress, ParsesLettersThenDigits) {
  // Letters count in base 26 with A as 1: AB is 1 x 26 + 2 = 28, and ABC is 28 x 26 + 3 = 731.
  // XFD1048576 is the last cell of the sheet.
  struct Case {
    const char* text;
    int row, col;
  } cases[] = {{"C1", 1, 3},     {"  C1 ", 1, 3},   {"AB12", 12, 28}, {"ab12", 12, 28},
               {"Z9", 9, 26},    {"AA1", 1, 27},    {"ABC3", 3, 731}, {"XFD1048576", 1048576, 16384}};
  for (const auto& c : cases) {
    auto ref = sheet::ParseAddress(c.text);
    ASSERT_TRUE(ref) << c.text;
    EXPECT_EQ(ref->row, c.row) << c.text;
    EXPECT_EQ(ref->col, c.col) << c.text;
  }
  // XFE1 and A1048577 lie one column and one row past the end, and C0 fails because rows start at
  // 1. Blanks are accepted around an address but not inside it.
  for (const char* bad : {"", "C", "12", "1C", "C0", "C1x", "XFE1", "A1048577", "ABCD1", "C 1"})
    EXPECT_FALSE(sheet::ParseAddress(bad)) << bad;
}

TEST(SheetAddress, ColumnLettersRoundTrip) {
  // Most of these sit where the number of letters changes: 26 and 27 are Z and AA, 702 and 703 are
  // ZZ and AAA.
  for (int col : {1, 26, 27, 28, 52, 53, 702, 703, 16384})
    EXPECT_EQ(sheet::ColumnNumber(sheet::ColumnLetters(col)), col);
  EXPECT_EQ(sheet::ColumnLetters(28), "AB");
  EXPECT_EQ(sheet::ColumnLetters(0), "");
  // Anything but letters makes the whole text invalid; the A is not taken on its own.
  EXPECT_EQ(sheet::ColumnNumber("A1"), 0);
}

TEST(SheetWidth, ChineseCountsDouble) {
  EXPECT_EQ(sheet::TextWidth("abc"), 3);
  // Two Chinese characters at 2 each and three letters make 7.
  EXPECT_EQ(sheet::TextWidth("現金abc"), 7);
  EXPECT_EQ(sheet::MoneyFormat(0), "#,##0");
  EXPECT_EQ(sheet::MoneyFormat(2), "#,##0.00");
  // Decimals are capped at six.
  EXPECT_EQ(sheet::MoneyFormat(9), "#,##0.000000");
}

TEST(SheetCells, OutsideTheSheetIsRefused) {
  sheet::Workbook b;
  EXPECT_FALSE(b.SetText(0, 1, "x"));
  EXPECT_FALSE(b.SetText(1, sheet::kMaxCols + 1, "x"));
  EXPECT_FALSE(b.SetNumber(1, 1, std::nan("")));
  // The refused NaN must not leave an empty cell behind.
  EXPECT_EQ(b.At(1, 1), nullptr);
  EXPECT_FALSE(b.SetText("C0", "x"));
  EXPECT_FALSE(b.SetNumber("1A", 1));
  ASSERT_TRUE(b.SetNumber(" B7 ", 2.5, "#,##0.0"));
  // At() takes the row first, so B7 is row 7, column 2.
  ASSERT_NE(b.At(7, 2), nullptr);
  EXPECT_TRUE(b.At(7, 2)->isNumber);
  ASSERT_TRUE(b.SetText("C2", "現金"));
  ASSERT_NE(b.At(2, 3), nullptr);
  EXPECT_EQ(b.At(2, 3)->text, "現金");
}

TEST_F(SheetFiles, LayoutReachesTheFile) {
  sheet::Workbook b("報表");
  b.SetText(1, 1, "科目名稱");
  b.SetText(2, 1, "現金及約當現金");  // 14 Big5 bytes: the fitted width
  b.SetText(3, 2, "x");
  b.SetNumber(2, 3, 1234.5, sheet::MoneyFormat(2));
  b.SetColumnWidth(1, 0);    // fit
  b.SetColumnWidth(2, 12.5);
  b.SetOrientation(sheet::Orientation::Landscape);
  sheet::Margins m;
  m.left = 0.5;
  m.top = 1.25;
  m.header = 0.2;
  b.SetMargins(m);
  fs::path file = dir / "a.xlsx";
  std::string err;
  ASSERT_TRUE(b.Save(file.string(), &err)) << err;

  std::string xml = SheetXml(file);
  EXPECT_NE(xml.find("orientation=\"landscape\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("left=\"0.5\""), std::string::npos);
  EXPECT_NE(xml.find("top=\"1.25\""), std::string::npos);
  EXPECT_NE(xml.find("header=\"0.2\""), std::string::npos);
  std::smatch mt;
  ASSERT_TRUE(std::regex_search(xml, mt, std::regex("<col min=\"1\" max=\"1\" width=\"([0-9.]+)\"")));
  double fitted = std::stod(mt[1]);
  // The seven characters count 14; the range leaves room for padding without fixing its exact
  // size.
  EXPECT_GT(fitted, 14.0);
  EXPECT_LT(fitted, 17.0);
  ASSERT_TRUE(std::regex_search(xml, mt, std::regex("<col min=\"2\" max=\"2\" width=\"([0-9.]+)\"")));
  EXPECT_NEAR(std::stod(mt[1]), 12.5, 0.8);  // the writer adds the cell padding
  // The cell holds the plain number, and its money format is kept apart in styles.xml.
  EXPECT_NE(xml.find("<v>1234.5</v>"), std::string::npos);
  std::string workbook = Shell("unzip -p '" + file.string() + "' xl/workbook.xml");
  EXPECT_NE(workbook.find("name=\"報表\""), std::string::npos);
  std::string styles = Shell("unzip -p '" + file.string() + "' xl/styles.xml");
  EXPECT_NE(styles.find("formatCode=\"#,##0.00\""), std::string::npos);
}

TEST_F(SheetFiles, SaveReplacesAnExistingFile) {
  fs::path file = dir / "b.xlsx";
  {
    // The unnamed stream closes at the end of this statement, so the old contents are on disk
    // before Save() runs.
    std::ofstream(file) << "old contents";
  }
  sheet::Workbook b;
  b.SetText(1, 1, "new");
  ASSERT_TRUE(b.Save(file.string()));
  EXPECT_NE(SheetXml(file).find("<c r=\"A1\""), std::string::npos);
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST_F(SheetFiles, FailedSaveKeepsTheTarget) {
  fs::path file = dir / "c.xlsx";
  {
    std::ofstream(file) << "keep";
  }
  sheet::Workbook b;
  b.SetText(1, 1, "x");
  std::string err;
  // A folder cannot be replaced by the file, and the caller must get an error text as well as
  // false.
  EXPECT_FALSE(b.Save(dir.string(), &err));  // a folder of that name
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(b.Save((dir / "missing" / "d.xlsx").string(), &err));
  if (::geteuid() != 0) {  // root writes into read-only folders
    // Without write permission no file can be created in the folder, though the target itself can
    // still be read.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(b.Save(file.string(), &err));
    // Given back at once, so the rest of the test works in a normal folder.
    fs::permissions(dir, fs::perms::owner_all);
  }
  std::ifstream in(file);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep");
  // A slash is not allowed in a sheet name; the constructor accepts it and Save() reports the
  // failure.
  sheet::Workbook badName("a/b");
  EXPECT_FALSE(badName.Save(file.string(), &err));
}
