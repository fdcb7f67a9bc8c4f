// Formatted text import on real Big5 files in a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/TextIo.h"
#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "tests/fixtures/TestDialogs.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder and makes it the current one. The process id in the name keeps
// parallel runs apart, and SetUp clears what a stopped run may have left under the same name.
class TextIo : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = fs::current_path();
    dir = fs::temp_directory_path() / ("quillon-textio-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);  // "Fmt.txtfmt" is looked for here
  }
  void TearDown() override {
    // Step out before deleting, since the folder to be removed is the current one.
    fs::current_path(saved);
    fs::remove_all(dir);
  }
  // Writes UTF-8 text as a Big5 file with CR LF.
  std::string Big5File(const std::string& name, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& l : lines) bytes += codec::Utf8ToBig5(l) + "\r\n";
    std::ofstream((dir / name), std::ios::binary) << bytes;
    return (dir / name).string();
  }
  // The name is matched without regard to case ("code" finds "Code"). For a name the format lacks,
  // kind decides the type of the empty value returned.
  TTextValue Get(const std::string& name, const std::string& kind = "C") {
    TTextValue v;
    io.GetField(name, kind, v);
    return v;
  }
  fs::path saved, dir;
  TTextIo io;
  std::vector<std::string> log;
};

TEST_F(TextIo, FixedWidthsCountBig5Bytes) {
  // Widths are bytes: "A01" takes 3, "0012345" takes 5+2 for width 5.2, "X" 1 and the three
  // Chinese characters 6. Amt2 has width 0 and shares start 11 with Flag. N may take 4 bytes but
  // gets the 2 that are left.
  std::string f = Big5File("a.txt", {"A010012345X台北市12", "B02   12.5Y高雄  -7"});
  Big5File("a.txtfmt", {"Code Amt Amt2 Flag City N", "3 5.2 0 1 6 4", "C F I C C I"});
  ASSERT_TRUE(io.Open(f, &log, true));
  ASSERT_EQ(io.FieldCount(), 6);
  std::vector<int> starts;
  for (const auto& fl : io.Fields()) starts.push_back(fl.start);
  EXPECT_EQ(starts, (std::vector<int>{1, 4, 11, 11, 12, 18}));

  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("code").AsString(), "A01");
  // With no point in the text, the last two of the seven digits are decimals: 0012345 becomes
  // 123.45.
  EXPECT_DOUBLE_EQ(Get("Amt").AsFloat(), 123.45);
  EXPECT_EQ(Get("Flag").AsString(), "X");
  EXPECT_EQ(Get("City").AsString(), "台北市");
  EXPECT_EQ(Get("N", "I").AsInteger(), 12);
  ASSERT_TRUE(io.Read());
  EXPECT_DOUBLE_EQ(Get("Amt").AsFloat(), 12.5);  // a written "." is kept
  EXPECT_EQ(Get("City").AsString(), "高雄");
  EXPECT_EQ(Get("N", "I").AsInteger(), -7);
  EXPECT_FALSE(io.Read());
  io.Close();
  EXPECT_TRUE(log.empty());

  // The same digits read as a whole number.
  Big5File("a.txtfmt", {"Code Amt", "3 5.2", "C I"});
  ASSERT_TRUE(io.Open(f, &log, true));
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("Amt", "I").AsInteger(), 12345);
}

TEST_F(TextIo, NumbersBeyondTheIntegerRangeReadAsZero) {
  // No format file exists here, so the first three lines of the data file serve as the format. A
  // signed 64-bit integer ends near 9.22e18: 1e300 and -9.3e18 give 0, 9.2e18 fits, and -12345.9
  // is cut towards zero.
  std::string f = Big5File("big.txt", {"Amt", "20", "F", "1e300", "-9.3e18", "-12345.9", "9.2e18"});
  ASSERT_TRUE(io.Open(f, &log, true));
  for (long long want : {0LL, 0LL, -12345LL, 9200000000000000000LL}) {
    ASSERT_TRUE(io.Read());
    EXPECT_EQ(Get("Amt").AsInteger(), want) << io.CurrentLine();
  }
  EXPECT_DOUBLE_EQ(Get("Amt").AsFloat(), 9.2e18);
}

TEST_F(TextIo, DelimitedModesKeepEmptyFields) {
  // The second and third data rows have an empty middle and an empty last field. Neither may shift
  // its neighbours or be dropped.
  std::string f = Big5File("v.txt", {"FirmNo;Firm;Adrs", "4 20 40", "C C C", "V01;;台北市", "V02;松原行;", "V03", "",
                                     "V04;after;blank"});
  io.Delimiter = ";";
  ASSERT_TRUE(io.Open(f, &log, true));
  EXPECT_EQ(log, (std::vector<std::string>{"無此格式檔 : [Fmt.txtfmt] 直接由文字檔讀取格式----"}));
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("FirmNo").AsString(), "V01");
  EXPECT_EQ(Get("Firm").AsString(), "");
  EXPECT_EQ(Get("Adrs").AsString(), "台北市");
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("Firm").AsString(), "松原行");
  EXPECT_EQ(Get("Adrs").AsString(), "");
  ASSERT_TRUE(io.Read());  // one item: the later fields are empty, not the previous line's
  EXPECT_EQ(Get("FirmNo").AsString(), "V03");
  EXPECT_EQ(Get("Firm").AsString(), "");
  EXPECT_EQ(Get("Adrs").AsString(), "");
  EXPECT_FALSE(io.Read());  // an empty line ends the reading
  io.Close();
}

TEST_F(TextIo, CaretAndTabModes) {
  std::string f = Big5File("t.txt", {"A\t\t\tB", "x^y^^z"});
  // Comma, semicolon and tab each separate names in the heading line, whatever the delimiter of
  // the data is.
  Big5File("Fmt.txtfmt", {"F1,F2;F3\tF4", "1 1 1 1", "C C C C"});
  io.Delimiter = "Tab";
  ASSERT_TRUE(io.Open(f, &log, true));
  EXPECT_TRUE(log.empty());  // Fmt.txtfmt of the current folder
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(io.Delimiter, "\t");
  EXPECT_EQ(Get("F1").AsString(), "A");
  EXPECT_EQ(Get("F2").AsString(), "");
  EXPECT_EQ(Get("F3").AsString(), "");
  EXPECT_EQ(Get("F4").AsString(), "B");
  // The delimiter may change between two reads without opening again, as Read splits by the
  // current one.
  io.Delimiter = "^";
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("F1").AsString(), "x");
  EXPECT_EQ(Get("F2").AsString(), "y");
  EXPECT_EQ(Get("F3").AsString(), "");
  EXPECT_EQ(Get("F4").AsString(), "z");
}

TEST_F(TextIo, SignedZonedIntegers) {
  struct Case {
    const char* width;
    const char* text;
    long long value;
  } cases[] = {{"5", "123J", -1231}, {"6", "00000{", 0}, {"3", "12C", 123}, {"2", "5}", -50}, {"3", "12{", 120},
               {"4", "123R", -1239}, {"3", "123", 0},    {"3", "", 0},      {"3", "1xA", 0},  {"5.2", "1A", 11}};
  for (const auto& c : cases) {
    std::string f = Big5File("p.txt", {c.text});
    Big5File("p.txtfmt", {"P", c.width, "P"});
    ASSERT_TRUE(io.Open(f, &log, true));
    ASSERT_TRUE(io.Read());
    EXPECT_EQ(Get("P", "I").AsInteger(), c.value) << c.text;
    io.Close();
  }
}

TEST_F(TextIo, Dates) {
  // In width mode an empty line is a record, not the end, and its date is 1 January 2000. Month
  // names are read in either case, and the year 99 becomes 1999.
  std::string f = Big5File("d.txt", {"15-Jan-2005", "", "2005/01/15", "3/DEC/99", "31/02/2005"});
  Big5File("d.txtfmt", {"Day", "11", "D"});
  ASSERT_TRUE(io.Open(f, &log, true));
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("Day").dateTime, QDateTime(QDate(2005, 1, 15), QTime(0, 0)));
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("Day").dateTime, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  ASSERT_TRUE(io.Read());  // cannot be read as day/month/year: logged, no date
  EXPECT_FALSE(Get("Day").dateTime.isValid());
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("Day").dateTime.date(), QDate(1999, 12, 3));
  ASSERT_TRUE(io.Read());
  EXPECT_FALSE(Get("Day").dateTime.isValid());
  // The line number in the log counts from 1 and includes the empty line.
  EXPECT_EQ(log, (std::vector<std::string>{"日期錯誤 : [2005/01/15] 欄位 : [Day] 第 3 列",
                                           "日期錯誤 : [31/02/2005] 欄位 : [Day] 第 5 列"}));
}

TEST_F(TextIo, NumbersThatDoNotReadGiveZero) {
  // "7" has no point, so the two decimals of 3.2 make it 0.07, whereas "1.5" keeps its own point.
  // "ab" is no number and gives 0 without an exception.
  std::string f = Big5File("n.txt", {"ab;1.5;7;x"});
  Big5File("n.txtfmt", {"I F F2 Z", "3 3.1 3.2 1", "I F F Q"});
  io.Delimiter = ";";
  ASSERT_TRUE(io.Open(f, &log, true));
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("I", "I").AsInteger(), 0);
  EXPECT_DOUBLE_EQ(Get("F", "F").AsFloat(), 1.5);
  EXPECT_DOUBLE_EQ(Get("F2", "F").AsFloat(), 0.07);
  EXPECT_EQ(Get("Z").AsString(), "");  // an unknown type letter leaves the value
  // A name the format does not hold.
  EXPECT_EQ(Get("Nope", "C").kind, TTextValue::Kind::Text);
  EXPECT_EQ(Get("Nope", "C").AsString(), "");
  EXPECT_EQ(Get("Nope", "I").kind, TTextValue::Kind::Integer);
  EXPECT_EQ(Get("Nope", "I").AsInteger(), 0);
}

TEST_F(TextIo, FormatFailures) {
  // Some refusals below are shown as messages instead of logged, so a scripted dialog has to be in
  // place.
  TestDialogs dialogs;
  EXPECT_FALSE(io.Open((dir / "missing.txt").string(), &log, true));
  EXPECT_EQ(log, (std::vector<std::string>{"無此文字檔 : [" + (dir / "missing.txt").string() + "] 停止----"}));

  std::string f = Big5File("u.txt", {"x"});
  // Three names against two widths: Open returns false, and a later Read fails as well.
  Big5File("u.txtfmt", {"A B C", "1 2", "C C C"});
  EXPECT_FALSE(io.Open(f, &log, true));
  EXPECT_EQ(dialogs->Messages().back(), "格式擋 第1,2列欄位數不相等, 無法進行轉檔 : 文字檔 : 2<>3");
  EXPECT_FALSE(io.Read());

  // A width that is no number is raised as an exception, unlike the mismatch above, so callers
  // must expect both.
  Big5File("u.txtfmt", {"A", "x.2", "C"});
  EXPECT_THROW(io.Open(f, &log, true), EConvertError);

  std::string names, widths, types;
  // Builds 51 one-byte fields, one above the limit. The excess is reported, yet Open succeeds and
  // the first field still reads.
  for (int i = 0; i < 51; ++i) {
    names += "F" + std::to_string(i) + " ";
    widths += "1 ";
    types += "C ";
  }
  Big5File("u.txtfmt", {names, widths, types});
  EXPECT_TRUE(io.Open(f, &log, true));
  EXPECT_EQ(dialogs->Messages().back(), "格式檔 欄位太多 : 51 > 上限 : 50");
  EXPECT_TRUE(io.Read());
  EXPECT_EQ(Get("F0").AsString(), "x");

  // Without the format nothing is converted and every line still reads.
  EXPECT_TRUE(io.Open(f, &log, false));
  EXPECT_EQ(io.FieldCount(), 0);
  EXPECT_FALSE(io.Read());  // width mode with no fields: count 0
  io.Delimiter = ";";
  EXPECT_TRUE(io.Open(f, &log, false));
  EXPECT_TRUE(io.Read());
  EXPECT_EQ(io.CurrentLine(), "x");
}

TEST_F(TextIo, Utf8FilesAreReadToo) {
  // The raw bytes are UTF-8, where the two characters take six bytes, yet width 4 still fits them
  // because fields are measured in Big5.
  std::ofstream(dir / "w.txt", std::ios::binary) << "V01台北\r\n";
  Big5File("w.txtfmt", {"No City", "3 4", "C C"});
  ASSERT_TRUE(io.Open((dir / "w.txt").string(), &log, true));
  ASSERT_TRUE(io.Read());
  EXPECT_EQ(Get("City").AsString(), "台北");
}

}  // namespace
