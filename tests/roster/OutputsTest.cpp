// The roster outputs on real tables: the query page's CSV list read back with python3's csv
// module in cp950, the roster workbook read back by LibreOffice, the text saves.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/BaseDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/roster/RosterFixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The file as python3's csv module reads it in cp950.
Rows ReadCp950Csv(const std::string& path) {
  // The script gets the path as sys.argv[1] and hands the rows back as UTF-8 JSON, so the cp950
  // decoding and the unquoting are done outside the program under test. newline='' leaves the line
  // ends to the csv module.
  QProcess py;
  py.start("python3", {"-c",
                       "import csv, json, sys\n"
                       "rows = list(csv.reader(open(sys.argv[1], encoding='cp950', newline='')))\n"
                       "sys.stdout.buffer.write(json.dumps(rows, ensure_ascii=False).encode('utf-8'))\n",
                       QString::fromStdString(path)});
  // If python3 fails or the file does not decode, nothing arrives on its output and the result is
  // empty. The tests therefore assert the row count before they index a row.
  py.waitForFinished(30000);
  Rows rows;
  const QJsonArray all = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
  for (const auto& r : all) {
    // A blank line in the CSV becomes an empty row and is kept, so the later row numbers still
    // match the lines of the file.
    rows.emplace_back();
    for (const auto& c : r.toArray()) rows.back().push_back(c.toString().toStdString());
  }
  return rows;
}

// Binary mode keeps the \r\n line ends for the exact comparisons. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Ticks the field chooser's items of these captions once it is up.
void TickFieldsWhenShown(std::vector<std::string> captions) {
  // The chooser is modal and blocks the click that opens it, so this must be called before that
  // click: the timer then fires inside the dialog's own event loop. The captions are captured by
  // copy because the caller's vector is gone by then.
  QTimer::singleShot(0, [captions] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    auto* list = w->findChild<QListWidget*>("FieldList");
    ASSERT_NE(list, nullptr);
    // Ticks are added and none is taken off. A caption without a matching item is passed over, and
    // an empty list accepts the chooser with the ticks it opened with.
    for (int i = 0; i < list->count(); ++i)
      for (const std::string& c : captions)
        if (list->item(i)->text().toStdString() == c) list->item(i)->setCheckState(Qt::Checked);
    static_cast<QDialog*>(w)->accept();
  });
}

// The order fixes the column numbers used below: 4 is 金額, 12 電話, 13 Amt, 18 借方金額, 19 貸方金額 and 20
// 群組, 21 columns in all.
const std::vector<std::string> kHeader{"流量代號", "流量名稱", "身分證", "列印",  "金額",     "科目",     "公司編號",
                                       "帳別",     "流量別",   "郵遞區號", "縣市", "街路",     "電話",     "Amt",
                                       "勾選",     "Email",    "Adrs",     "UTF8", "借方金額", "貸方金額", "群組"};

class RosterOutputsTest : public RosterTest {
 protected:
  void TearDown() override {
    // Leaves the temporary folder before work_ is destroyed and removes it. old_ is still empty
    // when a test stopped before Books got that far.
    if (!old_.isEmpty()) QDir::setCurrent(old_);
    RosterTest::TearDown();
  }
  // 0012 with a telephone and a stored amount, a name with a quote, a blank name, and 0030.
  void Books() {
    Start();
    old_ = QDir::currentPath();
    // The CSV saves ask for no path, and Base() expects their files in the temporary folder.
    QDir::setCurrent(work_.path());
    RoundMnyd = 0;
    // The stored 金額 of 12345 differs on purpose from what the two entries below give, 300 - 100 =
    // 200, so a test can tell which of the two an output used.
    Flow("0012", "甲", {{"Tel", "0223"}, {"金額", "12345"}, {"Dmny", "100"}, {"Cmny", "50"}, {"Amt", "7"}, {"Id", "A1"}});
    Flow("0020", "王\"大\"", {{"Tel", "12"}, {"金額", "1"}});
    Flow("0025", "", {{"金額", "5"}});
    Flow("0030", "丙", {{"Groups", "G"}});
    Entry("0012", " 1090110", 1, "借", 300);
    Entry("0012", " 1090111", 2, "貸", 100);
  }
  std::string Work() const { return work_.path().toStdString(); }
  std::string Base() const { return Work() + "/" + OrgName + "_流量代號_" + Trim(TodayYmd); }

  QTemporaryDir work_;
  QString old_;
};

TEST_F(RosterOutputsTest, QueryCsvPlainAndSqlMode) {
  Books();
  auto& p = ShowLedger();
  RepTitle = "青松教會";
  trans->findChild<TsRadioGroup*>("Flow_CalcRg")->SetItemIndex(0);  // 借-貸
  p.PrnFlowNo1Ed->setText("0");
  p.PrnFlowPrnEd->setText("");
  ASSERT_TRUE(p.ReadFlowQueryCriteria());

  const std::string name = p.Flow_QryCsvBnClick();
  ASSERT_EQ(name, Base() + ".csv");
  EXPECT_EQ(Messages().back(), name + " 完成");
  Rows rows = ReadCp950Csv(name);
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"青松教會   流量代號   "}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"單位名稱 : " + OrgName + "  產生日期 : " + Trim(TodayYmd) + " "}));
  EXPECT_TRUE(rows[2].empty());
  EXPECT_EQ(rows[3], (std::vector<std::string>{"流量代號起訖： 0 ~ "}));
  EXPECT_EQ(rows[4], kHeader);
  // Five lines come before the data: title, unit, blank, range and headers. With 0012, 0020 and
  // 0030 that makes 8; 0025 has no name.
  ASSERT_EQ(rows.size(), 8u) << "the blank name is left out";
  for (size_t r = 5; r < rows.size(); ++r) EXPECT_EQ(rows[r].size(), 21u);
  EXPECT_EQ(rows[5][0], "0012");
  EXPECT_EQ(rows[5][4], "12,345");
  EXPECT_EQ(rows[5][12], "=\"0223\"") << "a spreadsheet reads the formula for the text 0223";
  EXPECT_EQ(rows[5][13], "7");
  EXPECT_EQ(rows[5][18], "100");
  EXPECT_EQ(rows[6][1], "王\"大\"");
  EXPECT_EQ(rows[7][0], "0030");
  EXPECT_EQ(rows[7][20], "G");
  // The csv module has already undone the quoting, so the raw bytes are searched as well: the
  // field ="0223" must be wrapped in quotes with its own quotes doubled.
  const std::string raw = ReadFile(name);
  EXPECT_NE(raw.find("\"=\"\"0223\"\"\""), std::string::npos);

  // SQL mode: the result rows, the amount from their entries, Dmny and Cmny as stored.
  p.Flow_QryMo->setPlainText("select * from Flow where FlowNo <= '0020' order by FlowNo");
  ASSERT_EQ(p.Flow_RunSqlBnClick(), 2);
  ASSERT_EQ(p.Flow_QryCsvBnClick(), name);
  rows = ReadCp950Csv(name);
  // Five heading lines and the two result rows. The file name is the same as before, so the second
  // save has replaced the first.
  ASSERT_EQ(rows.size(), 7u);
  // 借-貸 over the entries of 0012: 300 - 100 = 200, not the stored 12345. 0020 has no entries and
  // so shows 0, although 1 is stored.
  EXPECT_EQ(rows[5][4], "200");
  EXPECT_EQ(rows[5][18], "100");
  EXPECT_EQ(rows[5][19], "50");
  EXPECT_EQ(rows[6][4], "0");
  EXPECT_EQ(p.FlowDg->DataSource(), &dm->Ds1) << "the grid is back on the result";
  EXPECT_EQ(dm->Qry1_.FieldByName("FlowNo").AsString(), "0012");
  EXPECT_EQ(dm->Qry2_.RecordCount(), 2) << "the entries of the current row";
}

TEST_F(RosterOutputsTest, RosterWorkbook) {
  Books();
  auto& p = ShowLedger();
  RepTitle = "青松教會";
  auto* excelRg = trans->findChild<TsRadioGroup*>("ExcelRg");
  ASSERT_NE(excelRg, nullptr);
  excelRg->SetItemIndex(2);  // 2003
  // The name picked and reported ends in .xls, while the workbook is read back from roster.xlsx
  // beside it.
  const std::string xls = Work() + "/roster.xls";

  // No to the question: every row, the blank name as an empty B cell.
  (*dlg).No().PickSave(xls);
  p.FlowNo_ExcelBnClick();
  EXPECT_EQ(Messages().back(), xls + " 完成");
  std::filesystem::create_directories(Work() + "/out");
  // In the cells read back, "T:" marks a text cell and a number comes without it. That is how the
  // checks tell the code 0012 kept as text from an amount kept as a number.
  sheettest::Rows sheet = sheettest::ParseCsv(sheettest::ToCsv(Work() + "/roster.xlsx", Work() + "/out"));
  ASSERT_GE(sheet.size(), 7u);
  EXPECT_EQ(sheettest::CellAt(sheet, 0, 2), "T:青松教會   流量代號   ");
  EXPECT_EQ(sheettest::CellAt(sheet, 1, 0), "T:單位名稱 : " + OrgName + "  產生日期 : " + Trim(TodayYmd) + " ");
  for (size_t c = 0; c < kHeader.size(); ++c) EXPECT_EQ(sheettest::CellAt(sheet, 2, c), "T:" + kHeader[c]) << c;
  EXPECT_EQ(sheettest::CellAt(sheet, 3, 0), "T:0012") << "data right below the headers, the code as text";
  EXPECT_EQ(sheettest::CellAt(sheet, 3, 4), "12,345") << "a number in the money format";
  EXPECT_EQ(sheettest::CellAt(sheet, 3, 12), "T:0223");
  EXPECT_EQ(sheettest::CellAt(sheet, 3, 13), "T:7");
  // The data starts at row 3, so the four roster rows are 3 to 6, with the nameless 0025 at row 5.
  EXPECT_EQ(sheettest::CellAt(sheet, 5, 0), "T:0025");
  EXPECT_EQ(sheettest::CellAt(sheet, 5, 1), "");
  EXPECT_EQ(sheettest::CellAt(sheet, 6, 0), "T:0030");

  // A search: only the rows the grid shows.
  p.FlowKeyBox->setCurrentIndex(1);
  p.Flow_FindTpBox->setCurrentIndex(2);  // 關鍵字
  p.Flow_FindEd->setText(QString::fromUtf8("丙"));
  p.Flow_FindBnClick(p.Flow_FindBn);
  (*dlg).Yes().PickSave(xls);
  p.FlowNo_ExcelBnClick();
  sheet = sheettest::ParseCsv(sheettest::ToCsv(Work() + "/roster.xlsx", Work() + "/out"));
  // Three heading rows and the single match, 0030.
  ASSERT_EQ(sheet.size(), 4u);
  EXPECT_EQ(sheettest::CellAt(sheet, 3, 0), "T:0030");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"0030"})) << "the grid keeps its search";

  // The CSV kind: no save dialog, the .csv name, the heading with "~", blank names skipped.
  p.FlowKeyBox->setCurrentIndex(0);
  // One handler serves both buttons and goes by the button passed in; this one lifts the search,
  // so the CSV covers the whole roster again.
  p.Flow_FindBnClick(p.Flow_UnFindBn);
  excelRg->SetItemIndex(4);
  (*dlg).Yes();
  p.FlowNo_ExcelBnClick();
  const std::string csv = Base() + ".csv";
  EXPECT_EQ(Messages().back(), csv + " 完成");
  const Rows rows = ReadCp950Csv(csv);
  // This CSV has no range line, so the headers are at row 3 instead of 4: four heading lines and
  // three named rows.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0][0], "青松教會   流量代號   ~");
  EXPECT_TRUE(rows[2].empty());
  EXPECT_EQ(rows[3], kHeader);
  EXPECT_EQ(rows[4][0], "0012");
  EXPECT_EQ(rows[4][4], "12,345");
  EXPECT_EQ(rows[4][12], "=\"0223\"");
  EXPECT_EQ(rows[6][0], "0030");
}

TEST_F(RosterOutputsTest, TextSaves) {
  Books();
  auto& p = ShowLedger();
  const std::string path = Work() + "/roster.txt";
  (*dlg).Type(path);
  TickFieldsWhenShown({"FlowNo", "FlowName"});
  p.AdrsToTextBnClick();
  // The raw bytes are compared, which also fixes the tabs, the \r\n after the last row and the
  // lack of a byte order mark. Unlike the CSV, the text save keeps 0025, its empty name written as
  // one blank.
  EXPECT_EQ(ReadFile(path), "FlowNo\tFlowName\r\n0012\t甲\r\n0020\t王\"大\"\r\n0025\t \r\n0030\t丙\r\n");

  // SQL mode: the result's rows.
  p.Flow_QryMo->setPlainText("select FlowNo, Tel from Flow where FlowNo >= '0020' order by FlowNo");
  ASSERT_EQ(p.Flow_RunSqlBnClick(), 3);
  (*dlg).Type(path);
  TickFieldsWhenShown({"FlowNo", "Tel"});
  p.AdrsToTextBnClick();
  EXPECT_EQ(ReadFile(path), "FlowNo\tTel\r\n0020\t12\r\n0025\t \r\n0030\t \r\n");
  // The ledger window goes before the cashier opens, and both pointers are cleared so that nothing
  // reaches the deleted window.
  delete trans;
  trans = nullptr;
  TransForm = nullptr;

  // The cashier: the statement generated from the criteria, or the memo's own with the box.
  auto& c = ShowCashier();
  c.PrnFlowNo1Ed->setText("0030");
  c.PrnFlow_AdrsLenEd->setText("");
  (*dlg).Type(path);
  TickFieldsWhenShown({"FlowNo", "FlowName"});
  c.AdrsToTextBnClick();
  EXPECT_EQ(ReadFile(path), "FlowNo\tFlowName\r\n0030\t丙\r\n");
  c.Flow_PrnSqlChk->setChecked(true);
  c.Flow_QryMo->setPlainText("select FlowNo, FlowName from Flow where FlowNo = '0012'");
  (*dlg).Type(path);
  TickFieldsWhenShown({});
  c.AdrsToTextBnClick();
  // The criteria still ask for 0030, so getting 0012 shows that the memo's statement was used.
  EXPECT_EQ(ReadFile(path), "FlowNo\tFlowName\r\n0012\t甲\r\n");
  EXPECT_FALSE(dm->DmQ8_.Active());
  // A statement that writes opens nothing and writes nothing.
  c.Flow_QryMo->setPlainText("delete from Flow where 'select' <> ''");
  c.AdrsToTextBnClick();
  db::Table t(base->dbm, "Flow.DB");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 4);
}

}  // namespace
