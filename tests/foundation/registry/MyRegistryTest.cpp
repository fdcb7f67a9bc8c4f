// The settings store on real files in a temporary folder: typed reads, encodings, two stores
// on one file, and grid layouts restored onto and saved from a grid double.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/MyRegistry.h"
#include "platform/codec/Big5.h"
#include "tests/fixtures/TestDialogs.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF apart, so the expectations can pin the exact line ends. A file that
// can't be opened gives an empty string rather than an error.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Compares field by field for use inside EXPECT_TRUE. A field added to FontSpec must be added here
// too, or two fonts differing only in it would pass as equal.
bool SameFont(const FontSpec& a, const FontSpec& b) {
  return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
         a.underline == b.underline && a.strikeOut == b.strikeOut && a.color == b.color;
}

// The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
// the file is closed before a store opens it. An existing file is replaced, not appended to.
void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Gives each test an empty folder and makes it the current directory. That directory belongs to
// the whole process, so tests built on this fixture can't run in parallel threads; the process id
// in the folder name keeps separate processes apart.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the directory changes, since TearDown returns to it.
    saved = fs::current_path();
    dir = fs::temp_directory_path() / ("quillon-registry-" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left; an old Quillon.ini or
    // log.txt would change what the tests read.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);  // the log goes to ./log.txt
    ini = (dir / "Quillon.ini").string();
  }
  void TearDown() override {
    // Leave the folder before deleting it: some platforms refuse to remove the current directory,
    // and a later current_path() call could fail on one that is gone.
    fs::current_path(saved);
    fs::remove_all(dir);
  }
  // Messages of the log file, without the leading name, date and time.
  std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    // The log is decoded from Big5 because the expected messages in this source are UTF-8.
    std::istringstream in(codec::Big5ToUtf8(ReadBytes(dir / "log.txt")));
    std::string l;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      // name--date--hh:mm:ss:message
      size_t p = l.find("--");
      // The search resumes behind the first marker, so p lands on the one between date and time.
      // This relies on name and date holding no double dash themselves.
      p = l.find("--", p + 2);
      // Skips 2 characters for the dashes and 9 for "hh:mm:ss:". For "n--d--10:20:30:msg" p is 4,
      // so the cut is at 15 and leaves "msg".
      out.push_back(l.substr(p + 2 + 9));
    }
    return out;
  }
  fs::path saved, dir;
  std::string ini;
};

// The writing store is closed and gone before a second one reads, so the expectations test what
// reached the file and not values held in memory. They separate three situations: a key that is
// missing, one present but blank, and one whose text doesn't convert.
TEST_F(Registry, TypedReadsWithDefaults) {
  TestDialogs dialogs;
  {
    TMyRegistry r;
    ASSERT_TRUE(r.OpenIni(ini));
    r.WriteString("Init", "CoName", "松原教會");
    r.WriteString("Init", "Blank", "");
    r.WriteInteger("Init", "RoundMnyd", 2);
    r.WriteBool("Init", "UsbPrinter", true);
    r.WriteString("Init", "Hex", "0x1F");
    r.WriteString("Init", "Dollar", "$10");
    r.WriteString("Init", "Bad", "12a");
    r.WriteString("Init", "Rate", "0.05");
    r.WriteString("Init", "Lead", " 1090624");
    r.WriteString("Init", "Lower", "tRuE");
    r.WriteString("Init", "Yes", "yes");
    // Each CR and LF is stored as one space, hence the two spaces before "[Evil]" when it is read
    // back. Kept as they are, the breaks would start a new section in the file.
    r.WriteString("Init", "Broken", "a\r\n[Evil]\nb");
    r.Close();
  }
  TMyRegistry r;
  ASSERT_TRUE(r.OpenIni(ini));
  EXPECT_EQ(r.ReadString("Init", "CoName", "x"), "松原教會");
  EXPECT_EQ(r.ReadString("Init", "Missing", "def"), "def");
  EXPECT_EQ(r.ReadString("Nowhere", "CoName", "def"), "def");
  EXPECT_EQ(r.ReadString("Init", "Blank", "def"), "");
  EXPECT_EQ(r.ReadString("Init", "Lead", ""), " 1090624");
  EXPECT_EQ(r.ReadInteger("Init", "RoundMnyd", 0), 2);
  // Both hexadecimal prefixes are understood: 0x1F is 31 and $10 is 16.
  EXPECT_EQ(r.ReadInteger("Init", "Hex", 0), 31);
  EXPECT_EQ(r.ReadInteger("Init", "Dollar", 0), 16);
  // "12a" is rejected as a whole. Reading the leading digits would give 12 instead of the default
  // 7.
  EXPECT_EQ(r.ReadInteger("Init", "Bad", 7), 7);
  EXPECT_EQ(r.ReadInteger("Init", "Missing", 7), 7);
  EXPECT_TRUE(r.ReadBool("Init", "UsbPrinter", false));
  EXPECT_TRUE(r.ReadBool("Init", "Lower", false));
  // The default is true here on purpose: a value that is present but not recognised as true reads
  // as false, and the default serves only a missing key.
  EXPECT_FALSE(r.ReadBool("Init", "Yes", true));
  EXPECT_FALSE(r.ReadBool("Init", "Blank", true));
  EXPECT_TRUE(r.ReadBool("Init", "Missing", true));
  EXPECT_DOUBLE_EQ(r.ReadFloat("Init", "Rate", 1), 0.05);
  EXPECT_DOUBLE_EQ(r.ReadFloat("Init", "Bad", 1.5), 1.5);
  // A blank number falls back to the default, unlike the blank boolean above, which reads as
  // false.
  EXPECT_DOUBLE_EQ(r.ReadFloat("Init", "Blank", 1.5), 1.5);
  EXPECT_DOUBLE_EQ(r.ReadFloat("Init", "Missing", 2.5), 2.5);
  EXPECT_TRUE(r.ValueExists("Init", "CoName"));
  // A blank value counts as not existing here, yet its key is still one of the 12 counted by
  // SectionValueCount below.
  EXPECT_FALSE(r.ValueExists("Init", "Blank"));
  EXPECT_EQ(r.ReadString("Init", "Broken", ""), "a  [Evil] b");
  EXPECT_FALSE(r.SectionExists("Evil"));
  EXPECT_EQ(r.SectionValueCount("Init"), 12);
  EXPECT_EQ(r.SectionValueCount("Nowhere"), 0);
  r.Close();
}

TEST_F(Registry, NamesCompareWithoutCase) {
  WriteBytes(ini, "[Co]\r\nAcCono=2\r\n");
  TMyRegistry r;
  r.OpenIni(ini);
  EXPECT_EQ(r.ReadString("co", "ACCONO", ""), "2");
  EXPECT_TRUE(r.SectionExists("CO"));
  // The write must find the existing entry despite the different case and change it in place. The
  // file keeps its own spelling, and no second section or key appears.
  r.WriteString("CO", "accono", "3");
  r.Close();
  EXPECT_EQ(ReadBytes(ini), "[Co]\r\nAcCono=3\r\n");
}

TEST_F(Registry, FilesAreBig5WithCrLfAndUtf8IsAccepted) {
  TMyRegistry r;
  r.OpenIni(ini);
  r.WriteString("Init", "CoName", "青松帳務");
  r.Close();
  EXPECT_EQ(ReadBytes(ini), "[Init]\r\nCoName=" + codec::Utf8ToBig5("青松帳務") + "\r\n");

  // This input is UTF-8 with bare LF ends, a comment and a blank line between sections, none of
  // which the store may trip over.
  WriteBytes(dir / "u.ini", "; kept comment\n[Init]\nCoName=梧岸教會\n\n[Other]\nA=1\n");
  TMyRegistry u;
  u.OpenIni((dir / "u.ini").string());
  EXPECT_EQ(u.ReadString("Init", "CoName", ""), "梧岸教會");
  u.WriteString("Init", "RepTitle", "收支表");
  u.Close();
  // One write converts the whole file to Big5 and CRLF while the comment and the blank line
  // survive. The new key goes straight after the last key of its section, before the blank line,
  // not at the end of the file.
  EXPECT_EQ(codec::Big5ToUtf8(ReadBytes(dir / "u.ini")),
            "; kept comment\r\n[Init]\r\nCoName=梧岸教會\r\nRepTitle=收支表\r\n\r\n[Other]\r\nA=1\r\n");
}


// Each value is written, read back by a second store from the file, and the file's bytes are
// Big5 exactly when Big5 reads back as the text.
TEST_F(Registry, NoCharacterIsLostOnTheWayThroughTheFile) {
  struct Case {
    const char* value;
    bool big5;
  } cases[] = {
      {"/home/josé/Quillon/Data", false},  // é has no Big5 code
      {"青松教會 josé", false},            // Chinese and é in one file
      {"青松教會", true},
      {"纂", true},  // alone it would be valid UTF-8 (C4 A1): the line beside it keeps it Big5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case starts without a file, so neither the content nor the encoding of the previous
    // case can influence it.
    fs::remove(ini);
    TMyRegistry w;
    w.OpenIni(ini);
    w.WriteString("Init", "DataDir", c.value);
    w.WriteString("Init", "CoName", "青松");
    w.Close();
    const std::string text = std::string("[Init]\r\nDataDir=") + c.value + "\r\nCoName=青松\r\n";
    // The encoding is chosen for the file as a whole: a single é makes the CoName line UTF-8 as
    // well, although that line alone would fit Big5.
    EXPECT_EQ(ReadBytes(ini), c.big5 ? codec::Utf8ToBig5(text) : text);
    TMyRegistry r;
    r.OpenIni(ini);
    EXPECT_EQ(r.ReadString("Init", "DataDir", ""), c.value);
    EXPECT_EQ(r.ReadString("Init", "CoName", ""), "青松");
    r.Close();
  }

  // The choice is made at each write: with the é gone, 纂 alone still keeps the file UTF-8 (its
  // Big5 bytes would read back as "ġ"); with 青松 in its place the file is Big5 again.
  fs::remove(ini);
  TMyRegistry w;
  w.OpenIni(ini);
  w.WriteString("Init", "CoName", "纂");
  w.WriteString("Init", "DataDir", "/home/josé");
  w.Close();
  EXPECT_EQ(ReadBytes(ini), "[Init]\r\nCoName=纂\r\nDataDir=/home/josé\r\n");
  w.OpenIni(ini);
  w.WriteString("Init", "DataDir", "/home/jose");
  w.Close();
  // Checks the premise of the next expectation. The rest of the file is ASCII, so its Big5 form
  // would pass as valid UTF-8 and be read as the wrong text.
  EXPECT_TRUE(codec::IsValidUtf8("CoName=" + codec::Utf8ToBig5("纂")));
  EXPECT_EQ(ReadBytes(ini), "[Init]\r\nCoName=纂\r\nDataDir=/home/jose\r\n");
  w.OpenIni(ini);
  EXPECT_EQ(w.ReadString("Init", "CoName", ""), "纂");
  w.WriteString("Init", "CoName", "青松");
  w.Close();
  EXPECT_EQ(ReadBytes(ini), codec::Utf8ToBig5("[Init]\r\nCoName=青松\r\nDataDir=/home/jose\r\n"));
}
TEST_F(Registry, TwoStoresKeepEachOthersKeys) {
  TMyRegistry base, cashier;
  base.OpenIni(ini);
  cashier.OpenIni(ini);
  base.WriteString("Co", "AcCono", "2");
  cashier.WriteString("Co", "IoCono", "3");
  cashier.WriteString("Init", "PaperName", "A4");
  // Both stores opened before the file existed, and each holds only its own writes. Closing has to
  // merge them key by key; if the second close wrote out its own view of the file, AcCono would be
  // lost.
  base.Close();
  cashier.Close();

  TMyRegistry check;
  check.OpenIni(ini);
  EXPECT_EQ(check.ReadString("Co", "AcCono", ""), "2");
  EXPECT_EQ(check.ReadString("Co", "IoCono", ""), "3");
  EXPECT_EQ(check.ReadString("Init", "PaperName", ""), "A4");
  check.Close();

  // A text read re-reads the file: the other store's closed writes are seen, and the
  // reader's own pending writes reach the file first.
  base.OpenIni(ini);
  cashier.OpenIni(ini);
  base.WriteString("Co", "AcTp", "B");
  // The order of these three reads matters. The value is still pending in base, so cashier gets
  // its default; base's own read then pushes it to the file, and only after that can cashier see
  // it.
  EXPECT_EQ(cashier.ReadString("Co", "AcTp", "?"), "?");
  EXPECT_EQ(base.ReadString("Co", "AcTp", "?"), "B");
  EXPECT_EQ(cashier.ReadString("Co", "AcTp", "?"), "B");
  // An erase made by one store does not bring back what it erased when another writes.
  cashier.EraseSection("Init");
  // Closing carries the erase into the file while base is still open. Base's later write of AcCono
  // must then add only its own change, not put back the Init section it knew.
  cashier.Close();
  base.WriteString("Co", "AcCono", "5");
  base.Close();
  check.OpenIni(ini);
  EXPECT_FALSE(check.SectionExists("Init"));
  EXPECT_EQ(check.ReadString("Co", "AcCono", ""), "5");
  EXPECT_EQ(check.ReadString("Co", "IoCono", ""), "3");
  check.Close();
}

TEST_F(Registry, FontsAndColours) {
  TestDialogs dialogs;
  TMyRegistry r;
  r.OpenIni(ini);
  FontSpec f;
  // The four style digits stand for bold, italic, underline and strike-out in that order, so 0100
  // is italic only.
  TMyRegistry::StringToFont("新細明體,12,0100,clBlack", f);
  EXPECT_EQ(f.name, "新細明體");
  EXPECT_EQ(f.size, 12);
  EXPECT_FALSE(f.bold);
  EXPECT_TRUE(f.italic);
  EXPECT_FALSE(f.underline);
  EXPECT_EQ(TMyRegistry::FontToString(f), "新細明體,12,0100,clBlack");
  r.WriteFont("ReceiptRep", "Font", f);
  FontSpec red = f;
  red.bold = true;
  // The red byte is the lowest one, so 0x0000FF is written as clRed. A colour can also be read as
  // a hexadecimal or a decimal number, as the next lines set up.
  red.color = 0x0000FF;  // clRed
  r.WriteFont("Grid", "Font", red);
  r.WriteString("Grid", "Other", "Arial,10,0011,$00FF8000");
  r.WriteString("Grid", "Number", "Arial,10,0000,255");
  r.WriteString("Grid", "Short", "細明體,9,0,clBlack");
  r.Close();

  r.OpenIni(ini);
  EXPECT_EQ(r.ReadString("Grid", "Font", ""), "新細明體,12,1100,clRed");
  FontSpec g;
  r.ReadFont("ReceiptRep", "Font", g);
  EXPECT_TRUE(SameFont(g, f));
  r.ReadFont("Grid", "Font", g);
  EXPECT_TRUE(SameFont(g, red));
  r.ReadFont("Grid", "Other", g);
  EXPECT_EQ(g.name, "Arial");
  EXPECT_TRUE(g.underline && g.strikeOut && !g.bold);
  EXPECT_EQ(g.color, 0xFF8000);
  r.ReadFont("Grid", "Number", g);
  EXPECT_EQ(g.color, 255);
  FontSpec untouched;
  // A missing key leaves the caller's font as it was, so the caller supplies the default by
  // filling it in beforehand.
  r.ReadFont("Grid", "Missing", untouched);
  EXPECT_TRUE(SameFont(untouched, FontSpec{}));
  // Shows that the message expected below comes from the "Short" entry alone.
  EXPECT_TRUE(dialogs->Messages().empty());
  // "Short" has one style digit where four are needed. ReadFont turns the failure into an error
  // dialog, while StringToFont, called directly below, lets the exception reach its caller.
  r.ReadFont("Grid", "Short", g);
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"Invalid string to font conversion."});
  EXPECT_EQ(dialogs->Log().back().caption, "Error");
  EXPECT_THROW(TMyRegistry::StringToFont("細明體,9,0,clBlack", g), EConvertError);
  r.Close();
}

TEST_F(Registry, BlankFileNameWarnsAndGivesDefaults) {
  TestDialogs dialogs;
  TMyRegistry r;
  EXPECT_FALSE(r.Open());
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"INI file does not exist !!"});
  EXPECT_EQ(dialogs->Log().back().caption, "Error");
  EXPECT_FALSE(r.IsOpen());
  // Reads on a store that isn't open return the default instead of failing.
  EXPECT_EQ(r.ReadString("Init", "CoName", "d"), "d");
  EXPECT_EQ(r.ReadInteger("Init", "X", 4), 4);
  // A missing file is an empty store.
  EXPECT_TRUE(r.OpenIni((dir / "none.ini").string()));
  EXPECT_EQ(r.ReadString("Init", "CoName", "d"), "d");
  r.Close();
  EXPECT_FALSE(fs::exists(dir / "none.ini"));  // nothing written
}

TEST_F(Registry, EraseSectionAndFreedStore) {
  {
    TMyRegistry r;
    r.OpenIni(ini);
    r.WriteString("A", "k", "1");
    r.WriteString("B", "k", "2");
    r.Close();
  }
  {
    TMyRegistry r;
    r.OpenIni(ini);
    // The lower-case name must match section A. The erase shows at once in this store, though it
    // is still pending.
    r.EraseSection("a");
    EXPECT_FALSE(r.SectionExists("A"));
    // Only a close should save these changes. Don't add a text read to this block: it would send
    // the pending changes to the file first, as the two-store test shows, and the erase would then
    // stick.
    r.WriteString("C", "k", "3");
  }  // freed while open: not written
  TMyRegistry r;
  r.OpenIni(ini);
  EXPECT_TRUE(r.SectionExists("A"));
  EXPECT_FALSE(r.SectionExists("C"));
  r.EraseSection("A");
  r.Close();
  r.OpenIni(ini);
  EXPECT_FALSE(r.SectionExists("A"));
  EXPECT_EQ(r.ReadString("B", "k", ""), "2");
  r.Close();
}

// ---------------------------------------------------------------------------------------
// Grid layouts
// ---------------------------------------------------------------------------------------

TGridColumnLayout Col(const std::string& field, int width = 80, const std::string& title = "") {
  // Properties not set here keep the defaults of TGridColumnLayout; the saved line expected in
  // GridLayoutSavedAndRestored shows what they are.
  TGridColumnLayout c;
  c.fieldName = field;
  c.width = width;
  c.title = title;
  return c;
}

// Holds a grid's state in memory. The public fields let a test set up or inspect a state directly,
// without the side effects of the setters.
class FakeGrid : public TGridLayoutTarget {
 public:
  FakeGrid(std::string name, std::vector<TGridColumnLayout> cols) : name_(std::move(name)), cols_(std::move(cols)) {}
  std::string GridName() const override { return name_; }
  int GridTag() const override { return tag; }
  bool HasDataSource() const override { return dataSource; }
  bool HasDataSet() const override { return dataSource; }
  bool RestoreProperty() const override { return restoreProperty; }
  int KeptRowHeight() const override { return kept; }
  void SetKeptRowHeight(int h) override {
    kept = h;
    // A positive kept height becomes the row height at once, and 0 or less falls back to 16. Tests
    // that assign kept directly must set rowHeight themselves.
    rowHeight = h > 0 ? h : 16;
  }
  // Resets only the height in use; the kept height stays, so a save can still write it.
  void ResetRowHeight() override { rowHeight = 16; }
  FontSpec GridFont() const override { return font; }
  void SetGridFont(const FontSpec& f) override { font = f; }
  std::vector<TGridColumnLayout> Columns() const override { return cols_; }
  void SetColumns(const std::vector<TGridColumnLayout>& c) override { cols_ = c; }
  const std::vector<TGridColumnLayout>& Cols() const { return cols_; }

  int tag = 0;
  bool dataSource = true;
  bool restoreProperty = false;
  int kept = 0;
  int rowHeight = 16;
  FontSpec font;

 private:
  std::string name_;
  std::vector<TGridColumnLayout> cols_;
};

TEST(ColumnLine, RoundTripKeepsEveryItemInItsPlace) {
  TGridColumnLayout c = Col("科目", 80, "");
  c.readOnly = true;
  c.font = FontSpec{"標楷體", 12, true, false, false, false, 0x0000FF};
  c.color = 0xFFFFFF;
  c.visible = false;
  c.alignment = TGridColumnLayout::Align::Right;
  c.imeMode = "imChinese";
  const std::string line = ColumnToString(c);
  // Ten items by position, separated by semicolons; the font can sit inside one item because its
  // own parts are separated by commas.
  EXPECT_EQ(line, "科目;80;;TRUE;標楷體,12,1000,clRed;[];imChinese;clWhite;FALSE;RIGHT");

  // Starts at width 100, not 80, so the test can tell a restored width from an untouched one.
  TGridColumnLayout design = Col("科目", 100, "");
  StringToColumn(line, design);
  c.imeMode = "imDontCare";  // the mode is not restored
  EXPECT_EQ(design, c);

  // An empty item leaves its property; later items keep their positions.
  TGridColumnLayout d = Col("摘要", 120, "說明");
  d.readOnly = true;
  // Eight semicolons come before FALSE, which makes it the ninth item, visibility, with the
  // alignment tenth.
  StringToColumn(";;;;;;;;FALSE;CENTER", d);
  EXPECT_EQ(d.fieldName, "摘要");
  EXPECT_EQ(d.width, 120);
  EXPECT_EQ(d.title, "說明");
  EXPECT_TRUE(d.readOnly);
  EXPECT_FALSE(d.visible);
  EXPECT_EQ(d.alignment, TGridColumnLayout::Align::Center);
  // An unknown alignment word is ignored without an exception, and the column stays centred; the
  // next line shows that case doesn't matter.
  StringToColumn("x;;;;;;;;;whatever", d);
  EXPECT_EQ(d.alignment, TGridColumnLayout::Align::Center);
  StringToColumn("x;;;;;;;;;left", d);
  EXPECT_EQ(d.alignment, TGridColumnLayout::Align::Left);
}

TEST(ColumnLine, WidthLimits) {
  struct Case {
    int width;
    const char* written;
    int restored;
  } cases[] = {{64, "65", 65}, {5000, "1000", 1000}, {1000, "1000", 1000}, {63, "63", 63}};
  for (const auto& c : cases) {
    std::string line = ColumnToString(Col("A", c.width));
    // "A;" takes two characters, so the width starts at index 2 and runs to the next semicolon.
    // For width 5000 the line begins "A;1000;", the semicolon is at 6, and 4 characters are taken.
    EXPECT_EQ(line.substr(2, line.find(';', 2) - 2), c.written);
    TGridColumnLayout back = Col("A", 10);
    // Feeds in the raw width, not the text written above, to show that reading applies the same
    // limits by itself: 64 becomes 65 and 5000 becomes 1000, while 63 and 1000 stay.
    StringToColumn("A;" + std::to_string(c.width), back);
    EXPECT_EQ(back.width, c.restored) << c.width;
  }
}

TEST(ColumnLine, BadLinesLeaveTheColumn) {
  TGridColumnLayout c = Col("A", 70, "t");
  const TGridColumnLayout before = c;
  // In the second and third lines the width 80 and TRUE are good and the fault comes later. The
  // column must still have width 70 afterwards, so a line is applied completely or not at all.
  for (const std::string& bad : {std::string("A;wide"), std::string("A;80;;TRUE;細明體,9,0,clBlack"),
                                std::string("A;80;;TRUE;;[];imOpen;clNoSuchColour"), "A;" + std::string(300, 'x')}) {
    EXPECT_THROW(StringToColumn(bad, c), EConvertError) << bad;
    EXPECT_EQ(c, before) << bad;
  }
}

TEST_F(Registry, GridLayoutSavedAndRestored) {
  FakeGrid grid("AcChkrDg", {Col("科目", 80), Col("科目名稱", 120, "名稱"), Col("金額", 90, "金額")});
  grid.kept = 22;
  grid.rowHeight = 22;
  grid.font = FontSpec{"新細明體", 12, false, true, false, false, 0};
  {
    TMyRegistry r;
    r.OpenIni(ini);
    // The spaces around the prefix are trimmed, and it is joined to the grid name with an
    // underscore, giving section Trans_AcChkrDg. The restore below reaches the same section with
    // "Trans".
    r.SaveGridLayouts({&grid}, " Trans ");
    r.Close();
  }
  EXPECT_EQ(grid.rowHeight, 16);  // the default row height goes back to 16 on save
  TMyRegistry r;
  r.OpenIni(ini);
  EXPECT_EQ(r.ReadString("Trans_AcChkrDg", "KeepRowHeight", ""), "22");
  EXPECT_EQ(r.ReadString("Trans_AcChkrDg", "Font", ""), "新細明體,12,0100,clBlack");
  EXPECT_EQ(r.ReadString("Trans_AcChkrDg", "0", ""),
            "科目;80;;FALSE;細明體,9,0000,clBlack;[];imDontCare;clWindow;TRUE;LEFT");

  // A fresh grid from the design, columns in another order.
  FakeGrid fresh("AcChkrDg", {Col("金額", 50), Col("科目", 50), Col("科目名稱", 50)});
  // The saved order wins over the design order, and columns are matched by field name: 科目 moves to
  // the front with width 80 in place of 50.
  r.RestoreGridLayouts({&fresh}, "Trans");
  EXPECT_EQ(fresh.Cols(), grid.Cols());
  EXPECT_EQ(fresh.kept, 22);
  EXPECT_EQ(fresh.rowHeight, 22);
  EXPECT_TRUE(SameFont(fresh.font, grid.font));
  // LogLines() is evaluated only if the check fails, so it isn't called while there is no log to
  // read.
  EXPECT_FALSE(fs::exists(dir / "log.txt")) << LogLines().front();
  r.Close();
}

TEST_F(Registry, GridLayoutWithoutKeptRowHeightRestoresEveryColumn) {
  WriteBytes(ini,
             "[TransDg]\r\nFont=細明體,9,0000,clBlack\r\n"
             "0=A;71\r\n1=B;72\r\n2=C;73\r\n");
  FakeGrid g("TransDg", {Col("A"), Col("B"), Col("C")});
  // A non-zero start makes it visible that a missing KeepRowHeight resets the kept height to 0. An
  // empty prefix gives the bare grid name as the section, with no underscore.
  g.kept = 30;
  TMyRegistry r;
  r.OpenIni(ini);
  r.RestoreGridLayout(g, "");
  r.Close();
  EXPECT_EQ(g.Cols()[2].width, 73);  // the last column too
  EXPECT_EQ(g.kept, 0);
  EXPECT_EQ(g.rowHeight, 16);
  EXPECT_FALSE(fs::exists(dir / "log.txt"));

  WriteBytes(ini, "[TransDg]\r\nKeepRowHeight=-3\r\n0=A;71\r\n1=B;72\r\n2=C;73\r\n");
  r.OpenIni(ini);
  r.RestoreGridLayout(g, "");
  r.Close();
  // A negative height is replaced by 16, whereas a missing one gives 0 above. Neither is logged.
  EXPECT_EQ(g.kept, 16);
  EXPECT_FALSE(fs::exists(dir / "log.txt"));
}

TEST_F(Registry, GridLayoutMismatchesAndBadLinesAreLogged) {
  WriteBytes(ini,
             "[Io_IoChkrDg]\r\nKeepRowHeight=abc\r\n"
             "0=A;71\r\n1=\r\n2= ;99\r\n3=A;74\r\n4=E;wide\r\n");
  std::vector<TGridColumnLayout> design;
  for (const char* f : {"A", "B", "C", "D", "E", "F", "G"}) design.push_back(Col(f, 60));
  FakeGrid g("IoChkrDg", design);
  TMyRegistry r;
  r.OpenIni(ini);
  r.RestoreGridLayouts({&g}, "Io");
  r.Close();
  std::vector<TGridColumnLayout> want = design;
  want[0].width = 71;
  EXPECT_EQ(g.Cols(), want);
  EXPECT_EQ(g.kept, 0);
  // The order is part of the check: row height first, then the count of 7 columns against 5 lines,
  // where KeepRowHeight isn't counted, then the lines by number.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "[Io_IoChkrDg] KeepRowHeight=abc is not a number, take 0.",
                            "[Io_IoChkrDg] 欄位數=7 不等於 ini 內的列數=5, 取較小值。",
                            "[Io_IoChkrDg] line [1=] is blank, take Dg's setting .",
                            "[Io_IoChkrDg] [2= ;99] : FieldName blank, take Dg's setting .",
                            "[Io_IoChkrDg] [3=A;74] : FieldName duplicated , take Dg's setting.",
                            "Error: StringToColumn: [Io_IoChkrDg][4=E;wide]: 'wide' is not a valid integer value",
                            "restore from sLDgBackup...",
                        }));
}

TEST_F(Registry, GridsThatAreSkipped) {
  TestDialogs dialogs;
  FakeGrid missing("PickDg", {Col("A")});
  FakeGrid noColumns("EmptyDg", {});
  FakeGrid negative("HiddenDg", {Col("A")});
  negative.tag = -1;
  WriteBytes(ini, "[EmptyDg]\r\n0=A;70\r\n[HiddenDg]\r\n0=A;70\r\n");
  TMyRegistry r;
  r.OpenIni(ini);
  // The negative tag skips HiddenDg without a log line on restore; on save the same grid is
  // logged.
  r.RestoreGridLayouts({&missing, &noColumns, &negative}, "");
  EXPECT_EQ(negative.Cols()[0].width, 80);  // left alone

  FakeGrid restore("AcDg", {Col("A")});
  restore.restoreProperty = true;
  FakeGrid noSource("NoSrcDg", {Col("A")});
  noSource.dataSource = false;
  FakeGrid unnamed("MixDg", {Col("A"), Col(""), Col("C")});
  // Gives the RestoreProperty grid a stored layout, so that the save has a section to erase.
  r.WriteString("AcDg", "0", "A;70");
  r.SaveGridLayouts({&restore, &noSource, &negative, &noColumns, &unnamed}, "");
  r.Close();
  r.OpenIni(ini);
  EXPECT_FALSE(r.SectionExists("AcDg"));
  EXPECT_TRUE(r.ValueExists("NoSrcDg", "Font"));
  // Without a data source the font is still saved but no column lines are.
  EXPECT_FALSE(r.ValueExists("NoSrcDg", "0"));
  // The unnamed middle column is left out, yet the numbers follow the grid positions, so the third
  // column stays 2. With a kept height of 0 there is no KeepRowHeight key either.
  EXPECT_EQ(r.SectionKeys("MixDg"), (std::vector<std::string>{"Font", "0", "2"}));
  r.Close();
  // The first two messages come from the restore and the other four from the save, in the order
  // the grids were passed. MixDg adds none, although one of its columns was left out.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Section [PickDg] not found, continue.",
                            "[EmptyDg] Column Count=0 < 1, continue;",
                            "[AcDg] : RestoreProperty, EraseSection, continue. ",
                            "[NoSrcDg].DataSource=nil, continue.",
                            "[HiddenDg].Tag=-1, continue.",
                            "[EmptyDg] Column Count=0, continue;",
                        }));
  EXPECT_TRUE(dialogs->Messages().empty());
}

}  // namespace
