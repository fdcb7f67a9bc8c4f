// The journal exports offscreen on real tables: the CSV and the workbook of the settings'
// export kind (the workbook read back through LibreOffice), the semicolon text file.
#include <filesystem>

#include "foundation/RadioGroup.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/ledger/BooksFixture.h"

namespace {

using sheettest::CellAt;

// The order of these 27 names fixes the cell indexes the tests use: 6 and 7 are the debit and
// credit amounts, 21 and 22 the vendor number and full name, 23 the monthly number, 26 the
// department.
const char* const kHeader =
    "傳票日期,傳票日張,傳票項號,科目,科目名稱,摘要,借方金額,貸方金額,增減,餘額,備註,出納別,金額別,憑單日期,憑單日張,憑單項號,"
    "S1,S2,S3,S4,S5,廠商編號,廠商全銜,傳票月張,流量代號,流量名稱,部門編號";

class DailyExportTest : public BooksTest {
 protected:
  // RoundMnyd is a global, so its value is kept here and put back in TearDown; otherwise the 0 set
  // by OpenJournal would leak into later tests.
  void SetUp() override { keptDecimals = RoundMnyd; }
  void TearDown() override {
    RoundMnyd = keptDecimals;
    BooksTest::TearDown();
  }
  void OpenJournal() {
    Open([&] {
      AddRow("Firm.DB", {{"FirmNo", "V1"}, {"Firm", "大安"}, {"FullName", "大安文具有限公司"}});
      // The summary holds both quotes and a comma to exercise CSV quoting, and the side is given
      // as "D" rather than 借. The next entry has no vendor, and the one of company 2 must not turn
      // up in an export.
      Entry("1", " 1090105", 1, 1, "5101", "D", 1500,
            {{FldAcName, "文具"}, {FldNote, "買\"好\"紙,筆"}, {"FirmNo", "V1"}, {FldRemark, "收據A12"}, {FldMnyLeft, "12.5"},
             {FldAcMonNo, "3"}});
      Entry("1", " 1090105", 1, 2, "1101", "貸", 1500, {{FldAcName, "現金"}, {FldAcMonNo, "3"}});
      Entry("2", " 1090105", 1, 1, "1101", "借", 7);
    });
    ShowPage("DailyTs");
    RoundMnyd = 0;
  }
  // TodayYmd carries a leading blank, which must not get into the file name.
  std::string BaseName() { return start.Dir + "/青松_會計日記帳_" + Trim(TodayYmd); }
  int keptDecimals = 2;
};

TEST_F(DailyExportTest, CsvOfTheJournalAsShown) {
  OpenJournal();
  trans->ExcelRg->SetItemIndex(4);
  // An empty journal: the heading lines alone.
  trans->Daily_NoteEd->setText("沒有");
  // No entry has this summary, so the query empties the journal and the export is left with four
  // lines: title, unit, a blank one and the column names.
  Click(trans->DailyQryBn);
  Click(trans->Daily_ExcelBn);
  const std::string csv = BaseName() + ".csv";
  std::vector<std::string> lines = Lines(ReadBig5(csv));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], RepTitle + "   會計日記帳   ~");
  EXPECT_EQ(lines[1], "單位名稱 : 青松  產生日期 : " + TodayYmd + " ");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], kHeader);
  EXPECT_EQ(Messages().back(), csv + " 完成");

  Click(trans->DailyQryBn2);
  Click(trans->Daily_ExcelBn);
  lines = Lines(ReadBig5(csv));
  // Four heading lines and two entries: the second export replaced the first file instead of
  // adding to it.
  ASSERT_EQ(lines.size(), 6u);
  // "D" is the debit side; 1500 at 0 decimals; a quote inside doubled; the vendor's full name.
  EXPECT_EQ(lines[4],
            "\" 1090105\",\"1\",\"1\",\"5101\",\"文具\",\"買\"\"好\"\"紙,筆\",\"1,500\",\"0\",\"\",\"0\",\"收據A12\",\"\",\"\",\"\","
            "\"0\",\"0\",\"\",\"\",\"\",\"\",\"\",\"V1\",\"大安文具有限公司\",\"3\",\"\",\"\",\"\"");
  // Lines strips the line end, so it is put back for the parser. This is the credit entry: 0 at
  // index 6 and 1,500 at index 7.
  const auto cells = sheettest::ParseCsv(lines[5] + "\n", ',');
  ASSERT_EQ(cells.at(0).size(), 27u);
  EXPECT_EQ(cells[0][6], "T:0");
  EXPECT_EQ(cells[0][7], "T:1,500");
  EXPECT_EQ(cells[0][21], "T:");  // no vendor, no name
  EXPECT_EQ(cells[0][22], "T:");
}

TEST_F(DailyExportTest, WorkbookReadBackCellByCell) {
  OpenJournal();
  trans->ExcelRg->SetItemIndex(3);  // 2007~
  const std::string chosen = start.Dir + "/journal.xlsx";
  (*dlg).PickSave(chosen);
  // The answer of the save dialog has to be queued before the click that opens it.
  Click(trans->Daily_ExcelBn);
  EXPECT_EQ(Messages().back(), chosen + " 完成");
  const std::filesystem::path out = start.Dir + "/csv";
  std::filesystem::create_directories(out);
  const auto rows = sheettest::ParseCsv(sheettest::ToCsv(chosen, out));
  // In the workbook the blank row follows the column names, where the CSV has it before them, so
  // entries start at row 4.
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(CellAt(rows, 0, 2), "T:" + RepTitle + "   會計日記帳   ~");
  EXPECT_EQ(CellAt(rows, 1, 0), "T:單位名稱 : 青松  產生日期 : " + TodayYmd + " ");
  EXPECT_EQ(CellAt(rows, 2, 0), "T:傳票日期");
  EXPECT_EQ(CellAt(rows, 2, 26), "T:部門編號");
  EXPECT_EQ(CellAt(rows, 3, 0), "");
  // Codes and dates stay text with their blanks; numbers and amounts are numbers.
  EXPECT_EQ(CellAt(rows, 4, 0), "T: 1090105");
  // A cell without the "T:" mark was read back as a number, not as text.
  EXPECT_EQ(CellAt(rows, 4, 1), "1");
  EXPECT_EQ(CellAt(rows, 4, 3), "T:5101");
  EXPECT_EQ(CellAt(rows, 4, 5), "T:買\"好\"紙,筆");
  EXPECT_EQ(CellAt(rows, 4, 6), "1,500");
  EXPECT_EQ(CellAt(rows, 4, 7), "0");
  EXPECT_EQ(CellAt(rows, 4, 22), "T:大安文具有限公司");
  EXPECT_EQ(CellAt(rows, 4, 23), "3");
  EXPECT_EQ(CellAt(rows, 5, 7), "1,500");
  EXPECT_EQ(CellAt(rows, 5, 22), "");
  // A cancelled save dialog writes nothing.
  std::filesystem::remove(chosen);
  (*dlg).PickSave(std::nullopt);
  // The earlier workbook was removed first, so a file found here could only come from this click.
  Click(trans->Daily_ExcelBn);
  EXPECT_FALSE(std::filesystem::exists(chosen));
}

TEST_F(DailyExportTest, TextFile) {
  OpenJournal();
  (*dlg).Type("日記帳.Txt");
  Click(trans->Daily_Prn2TextBn);
  const std::vector<std::string> lines = Lines(ReadBig5(start.Dir + "/日記帳.Txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "傳票日期;傳票日張;傳票項號;科目;科目名稱;摘要;收據號碼;借貸方;金額;立沖;未沖金額;傳票年月;傳票月張");
  // Unlike the CSV, the text file keeps the side as stored, doubles no quotes and writes 1500
  // without a separator. The year and month are the first six characters of the date: " 1090105"
  // gives " 10901".
  EXPECT_EQ(lines[1], " 1090105;1;1;5101;文具;買\"好\"紙,筆;收據A12;D;1500;;12.5; 10901;3");
  EXPECT_EQ(lines[2], " 1090105;1;2;1101;現金;;;貸;1500;;0; 10901;3");
  EXPECT_EQ((*dlg).Log().at(0).proposed, "日記帳.Txt");
  // A file that cannot be written is reported with its name.
  (*dlg).Type(start.Dir + "/沒有這個資料夾/x.txt");
  // The bare name above landed in the data directory; a name with a path is taken as typed, and
  // this folder does not exist, so 0 entries are written.
  Click(trans->Daily_Prn2TextBn);
  EXPECT_EQ(Messages().back(), "無法寫入檔案 " + start.Dir + "/沒有這個資料夾/x.txt , 已寫入 0 筆");
}

}  // namespace
