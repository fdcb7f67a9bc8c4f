// 工具 › 傳票轉入: a pasted block becomes entries and headers of the current pair.
#include <QTableWidget>

#include <cstdio>

#include "data/CopyDlgBase.h"
#include "maintenance/Qry.h"
#include "tests/ledger/ExchangeFixture.h"

namespace {

// Runs pasted voucher blocks through the ExcelToAcTs page and compares the entries in AcChkr, the
// headers in Ac, the messages and the log. Each ImportCase says which sheet column feeds which
// field, what the tables hold beforehand and what must be there afterwards. Header and Entry build
// the earlier rows, while Entries and Headers turn the stored ones into text. The later tests
// cover repeated pastes, a restart of the program and the controls of the page.
struct ImportCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> columns;  // column field -> column number
  std::vector<std::map<std::string, std::string>> headers;   // Ac.DB rows before
  std::vector<std::map<std::string, std::string>> entries;   // AcChkr.DB rows before
  const char* block;
  std::vector<std::string> wantEntries;  // date|day|item|code|side|amount|debit|credit|origin day, key order
  std::vector<std::string> wantHeaders;  // date|day|month|dep
  std::vector<std::string> wantMessages;
  const char* wantLog;  // a line part the log holds ("" none)
  const char* gridOld = "";
  const char* gridNew = "";
};

// The year-month is the first six characters of the date, blank included: " 1090624" gives "
// 10906". The month number is set equal to the day number, so an import that numbers on from these
// headers yields the same value for both.
std::map<std::string, std::string> Header(const char* date, const char* day, const char* dep = "") {
  return {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", date}, {"傳票日張", day}, {"傳票年月", std::string(date).substr(0, 6)},
          {"傳票月張", day}, {"DepNo", dep}};
}
// OrgAcDayNo is left unset and reads back as 0, which tells these hand-made rows from imported
// ones in the expected lists.
std::map<std::string, std::string> Entry(const char* date, const char* day, const char* code) {
  return {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", date}, {"傳票日張", day}, {"傳票項號", "1"}, {"科目", code},
          {"傳票年月", std::string(date).substr(0, 6)}, {"借貸", "借"}, {"金額", "7"}, {"借方金額", "7"}};
}

// Column numbers count from 1, in the order of the tab-separated cells of the block.
const std::vector<std::pair<const char*, const char*>> kDateNoCodeDrCr = {
    {"ExcelToAc_Date_CnoEd", "1"}, {"ExcelToAc_PieceNo_CnoEd", "2"}, {"ExcelToAc_AcNo_CnoEd", "3"},
    {"ExcelToAc_Note_CnoEd", "4"}, {"ExcelToAc_Dmny_CnoEd", "5"},    {"ExcelToAc_Cmny_CnoEd", "6"}};

// The sheet's number is kept as origin day, while the stored number must be free. Number 1 held by
// department D2 sends a D1 row to voucher 2. With hand-made headers 1 to 4, sheet voucher 1
// becomes 5 for both its rows, though 2 and 3 have no entries. 1090624001 is read as voucher 1 of
// that date. A row with side X or the date 109/02/30 is dropped alone and the other rows are
// stored. Debit 10 with credit 30 is stored as credit 30.
const ImportCase kCases[] = {
    {"two rows of one voucher on an empty day", kDateNoCodeDrCr, {}, {},
     "109/06/24\t1\t1101\t收現\t100\t\n109/06/24\t1\t4101\t收現\t\t100\n",
     {" 1090624|1|1|1101|借|100|100|0|1", " 1090624|1|2|4101|貸|100|0|100|1"},
     {" 1090624|1|1|"}, {}, "-->[1-A] [ 1090624-1-1] [1101--100.00-借-收現] [ 10906-1]"},
    {"day number held by another department",
     {{"ExcelToAc_Date_CnoEd", "1"}, {"ExcelToAc_PieceNo_CnoEd", "2"}, {"ExcelToAc_AcNo_CnoEd", "3"},
      {"ExcelToAc_Dmny_CnoEd", "4"}, {"ExcelToAc_DepNo_CnoEd", "5"}},
     {Header(" 1090624", "1", "D2")}, {}, "109/06/24\t1\t1101\t50\tD1\n",
     {" 1090624|2|1|1101|借|50|50|0|1"}, {" 1090624|1|1|D2", " 1090624|2|2|D1"}, {},
     "*** _DepNo[D1] <> tsDepNo[D2]"},
    {"voucher number made of a ROC date and 001",
     {{"ExcelToAc_Year_CnoEd", "1"}, {"ExcelToAc_Mon_CnoEd", "2"}, {"ExcelToAc_Day_CnoEd", "3"},
      {"ExcelToAc_PieceNo_CnoEd", "4"}, {"ExcelToAc_AcNo_CnoEd", "5"}, {"ExcelToAc_Mny_CnoEd", "6"},
      {"ExcelToAc_DC_CnoEd", "7"}},
     {}, {}, "109\t6\t24\t1090624001\t1101\t500\t借\n", {" 1090624|1|1|1101|借|500|500|0|1"},
     {" 1090624|1|1|"}, {}, ""},
    {"amount with thousands separators and a side text",
     {{"ExcelToAc_Date_CnoEd", "1"}, {"ExcelToAc_AcNo_CnoEd", "2"}, {"ExcelToAc_Mny_CnoEd", "3"},
      {"ExcelToAc_DC_CnoEd", "4"}},
     {}, {}, "109/06/24\t2101\t12,345\t貸\n109/06/24\t1101\t12,345\tD\n109/06/24\t1101\t9\tX\n",
     {" 1090624|1|1|2101|貸|12345|0|12345|1", " 1090624|1|2|1101|借|12345|12345|0|1"}, {" 1090624|1|1|"}, {},
     "*** 借貸錯誤[X]，未轉入"},
    {"account codes through the conversion grid", kDateNoCodeDrCr, {}, {}, "109/06/24\t1\t1101\t\t10\t\n",
     {" 1090624|1|1|1102|借|10|10|0|1"}, {" 1090624|1|1|"}, {}, "AcNo Need Convert", "1101", "1102"},
    {"both sides given: stored as credit", kDateNoCodeDrCr, {}, {}, "109/06/24\t1\t1101\t\t10\t30\n",
     {" 1090624|1|1|1101|貸|30|0|30|1"}, {" 1090624|1|1|"}, {}, "都有值，以貸方轉入"},
    {"a day with hand-made vouchers 1 to 4", kDateNoCodeDrCr,
     {Header(" 1090624", "1"), Header(" 1090624", "2"), Header(" 1090624", "3"), Header(" 1090624", "4")},
     {Entry(" 1090624", "1", "9901"), Entry(" 1090624", "4", "9904")},
     "109/06/24\t1\t1101\t\t10\t\n109/06/24\t1\t2101\t\t\t10\n",
     {" 1090624|1|1|9901|借|7|7|0|0", " 1090624|4|1|9904|借|7|7|0|0", " 1090624|5|1|1101|借|10|10|0|1",
      " 1090624|5|2|2101|貸|10|0|10|1"},
     {" 1090624|1|1|", " 1090624|2|2|", " 1090624|3|3|", " 1090624|4|4|", " 1090624|5|5|"}, {}, ""},
    {"a row whose date is not a date", kDateNoCodeDrCr, {}, {}, "109/02/30\t1\t1101\t\t10\t\n109/02/28\t1\t1101\t\t10\t\n",
     {" 1090228|1|1|1101|借|10|10|0|1"}, {" 1090228|1|1|"}, {"第 1 列 日期錯誤[1090230]，未轉入"}, ""},
    {"a blank date cell", kDateNoCodeDrCr, {}, {}, "\t1\t1101\t\t10\t\n", {}, {},
     {"DecodeYmd() : 日期空白[]"}, ""},
};

class ExchangeVoucherTest : public ExchangeTest {
 protected:
  std::vector<std::string> Entries() {
    db::Table t(base->dbm, "AcChkr.DB");
    t.Open();
    std::vector<std::string> out;
    char buf[512];
    for (t.First(); !t.Eof(); t.Next()) {
      // The %g format keeps six significant digits, so 12345 prints in full, but an amount such as
      // 1234567 would come out as 1.23457e+06 and not match a plain number.
      std::snprintf(buf, sizeof buf, "%s|%d|%d|%s|%s|%g|%g|%g|%d", copydlg::Str(t, "傳票日期").c_str(),
                    copydlg::Int(t, "傳票日張"), copydlg::Int(t, "傳票項號"), copydlg::Str(t, "科目").c_str(),
                    copydlg::Str(t, "借貸").c_str(), t.FieldByName("金額").AsFloat(), t.FieldByName("借方金額").AsFloat(),
                    t.FieldByName("貸方金額").AsFloat(), copydlg::Int(t, "OrgAcDayNo"));
      out.push_back(buf);
      // Invariant: the year-month follows the date.
      EXPECT_EQ(copydlg::Str(t, "傳票年月"), copydlg::Str(t, "傳票日期").substr(0, 6));
    }
    return out;
  }
  // Day and month number are both listed, because a new header has to take the next value in each:
  // after 1 to 4 the imported one reads 5 and 5.
  std::vector<std::string> Headers() {
    db::Table t(base->dbm, "Ac.DB");
    t.Open();
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back(copydlg::Str(t, "傳票日期") + "|" + std::to_string(copydlg::Int(t, "傳票日張")) + "|" +
                    std::to_string(copydlg::Int(t, "傳票月張")) + "|" + copydlg::Str(t, "DepNo"));
    return out;
  }
};

TEST_F(ExchangeVoucherTest, Cases) {
  for (const ImportCase& c : kCases) {
    SCOPED_TRACE(c.name);
    base->dbm.ExecDirect("delete from AcChkr");
    // Headers left by the previous case would occupy voucher numbers and shift the ones expected
    // here.
    base->dbm.ExecDirect("delete from Ac");
    for (const auto& h : c.headers) AddRow("Ac.DB", h);
    for (const auto& e : c.entries) AddRow("AcChkr.DB", e);
    ShowTool("ExcelToAcTs");
    // A case names just the columns it uses. A number left in another field would make the import
    // read a cell the case never meant.
    for (auto* e : trans->ExcelToAc_CnoEds) e->clear();
    for (const auto& [name, no] : c.columns) Find<QLineEdit>(name)->setText(no);
    // The first grid row is written in every case, with empty texts where no conversion is wanted.
    // That overwrites the 1101 to 1102 pair, which would otherwise go on converting codes in later
    // cases. The grid owns the new items and deletes those they replace.
    trans->ExcelToAc_AnoGd->setItem(0, 0, new QTableWidgetItem(c.gridOld));
    trans->ExcelToAc_AnoGd->setItem(0, 1, new QTableWidgetItem(c.gridNew));
    trans->AcChkrImMo->setPlainText(QString::fromUtf8(c.block));
    (*dlg).Clear();
    trans->ExcelToAcBn->click();
    EXPECT_EQ(Entries(), c.wantEntries);
    EXPECT_EQ(Headers(), c.wantHeaders);
    EXPECT_EQ(Messages(), c.wantMessages);
    const std::string log = trans->AcChkrIm_MsgMo->toPlainText().toStdString();
    // An empty wantLog asks for no particular line; the "src : " check below still applies to
    // every case.
    if (*c.wantLog) {
      EXPECT_NE(log.find(c.wantLog), std::string::npos) << log;
    }
    EXPECT_NE(log.find("src : "), std::string::npos) << log;
  }
}

TEST_F(ExchangeVoucherTest, RowsOfTheSameSheetVoucherFollowTheirHeaderAcrossRuns) {
  // A second paste of the same sheet voucher joins the header the first one made, not the
  // hand-made voucher 1 of that day.
  AddRow("Ac.DB", Header(" 1090624", "1"));
  ShowTool("ExcelToAcTs");
  for (const auto& [name, no] : kDateNoCodeDrCr) Find<QLineEdit>(name)->setText(no);
  for (int run = 0; run < 2; ++run) {
    trans->AcChkrImMo->setPlainText("109/06/24\t1\t1101\t\t10\t\n");
    trans->ExcelToAcBn->click();
  }
  // The first run passes over number 1 and makes voucher 2 with item 1; the second run adds item 2
  // to it. Both entries keep origin day 1, the number on the sheet.
  EXPECT_EQ(Entries(), (std::vector<std::string>{" 1090624|2|1|1101|借|10|10|0|1", " 1090624|2|2|1101|借|10|10|0|1"}));
  // One hand-made header and one imported: the second run must not add a third.
  EXPECT_EQ(Headers().size(), 2u);
}

TEST_F(ExchangeVoucherTest, ImportedVouchersAreThereInTheNextRun) {
  ShowTool("ExcelToAcTs");
  for (const auto& [name, no] : kDateNoCodeDrCr) Find<QLineEdit>(name)->setText(no);
  trans->AcChkrImMo->setPlainText("109/06/24\t1\t1101\t收現\t100\t\n109/06/24\t1\t4101\t收現\t\t100\n");
  trans->ExcelToAcBn->click();
  // The window is closed and the fixture taken down before anything is read, so the rows found
  // later must have come from the stored tables and not from memory.
  trans->close();
  // The next run of the program looks through its SQL console.
  TransTest::TearDown();
  // The same order as in SetUp: the start folder first, then the window. The framework calls
  // TearDown again when the test ends, and that call takes down this second start.
  Start();
  MakeWindow();
  Show();
  TQryForm console;
  // The sort by item fixes the row order, and the field indexes below follow the select list: 0 is
  // the code, 1 the debit, 2 the credit.
  console.SqlMo->setPlainText("select 科目, 借方金額, 貸方金額 from AcChkr order by 傳票項號");
  (*dlg).Type("K581");
  console.SqlOpenBn->click();
  auto& q = Dm->DmSql_;
  // An assertion that stops the test, because the field reads below need two rows to stand on.
  ASSERT_EQ(q.RecordCount(), 2);
  q.First();
  EXPECT_EQ(q.Fields(0).AsString(), "1101");
  EXPECT_EQ(q.Fields(1).AsFloat(), 100);
  q.Next();
  EXPECT_EQ(q.Fields(0).AsString(), "4101");
  EXPECT_EQ(q.Fields(2).AsFloat(), 100);
}

TEST_F(ExchangeVoucherTest, PageControls) {
  ShowTool("ExcelToAcTs");
  auto* depCol = Find<QLineEdit>("ExcelToAc_DepNo_CnoEd");
  // The test clicks the box and does not set its state, so it shows that each click switches the
  // department column field: off first, then on again.
  trans->ExcelToAc_DepNoChk->click();
  EXPECT_FALSE(depCol->isEnabled());
  trans->ExcelToAc_DepNoChk->click();
  EXPECT_TRUE(depCol->isEnabled());
  EXPECT_EQ(trans->ExcelToAc_AnoGd->rowCount(), 30);
  // The order matters: "x" comes after 45, so 30 rows show a return to the default and not a count
  // left as it was. The final 5 shows that the grid can also shrink.
  for (auto [typed, rows] : {std::pair{"45", 45}, std::pair{"x", 30}, std::pair{"5", 5}}) {
    trans->ExcelToAc_AnoGd_RowAmtEd->setText(typed);
    trans->ExcelToAc_AnoGd_NewRowBn->click();
    EXPECT_EQ(trans->ExcelToAc_AnoGd->rowCount(), rows) << typed;
  }
  trans->AcChkrImMo->setPlainText("x");
  trans->AcChkrIm_MsgMo->setPlainText("y");
  // One click has to empty both the pasted text and the message memo, which is why both are filled
  // first.
  trans->ExcelToAc_ClearBn->click();
  EXPECT_TRUE(trans->AcChkrImMo->toPlainText().isEmpty());
  EXPECT_TRUE(trans->AcChkrIm_MsgMo->toPlainText().isEmpty());
  Layout("ExcelToAcTs", "Trans_ToolsTs_ExcelToAc");
}

}  // namespace
