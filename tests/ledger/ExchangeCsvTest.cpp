// 工具 › 轉出: whole tables as UTF-8 CSV, read back with python3's csv module.
#include <cstdio>

#include "foundation/BaseDmUnit.h"
#include "tests/ledger/ExchangeFixture.h"

namespace {

class ExchangeCsvTest : public ExchangeTest {
 protected:
  void TearDown() override {
    RoundMnyd = keptRound;
    ExchangeTest::TearDown();
  }
  // The rows of the file as python3's csv reader sees them, one line per row, cells joined by "|".
  static std::string ReadBack(const std::string& path) {
    const std::string cmd = "python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='', "
                            "encoding='utf-8')): print('|'.join(r))\" '" +
                            path + "'";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "<no python3>";
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
  }
  void Export() {
    trans->AcChkr_CsvChk->setChecked(true);
    trans->Ano_CsvChk->setChecked(true);
    trans->CsvBn->click();
  }
  int keptRound = RoundMnyd;
};

TEST_F(ExchangeCsvTest, WritesWholeTablesAsUtf8Csv) {
  AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", " 1130105"}, {"傳票日張", "3"}, {"傳票項號", "1"},
                       {"科目", "1101"}, {"摘要", "現金\r\n收入 \"甲\"  "}, {"金額", "1234.5"}});
  AddRow("AcChkr.DB", {{"CoNo", "2"}, {"Tp", "B"}, {"傳票日期", " 1130106"}, {"金額", "-0.25"}});
  struct Case {
    int round;
    const char* first;
    const char* second;
  };
  for (const Case& c : {Case{2, "1234.50", "-0.25"}, Case{0, "1235", "0"}}) {
    RoundMnyd = c.round;
    Export();
    const std::string path = StartDir + "/csv/AcChkr.csv";
    const std::string raw = ReadFile(path);
    ASSERT_FALSE(raw.empty());
    EXPECT_NE(raw.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(raw.rfind("CoNo,Tp,傳票日期,傳票日張,傳票項號,", 0), 0u);
    // Every line ends CR LF: as many CRs as LFs, three lines.
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 3);
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\r'), 3);

    std::istringstream rows(ReadBack(path));
    std::vector<std::vector<std::string>> cells;
    for (std::string line; std::getline(rows, line);) {
      std::vector<std::string> row;
      std::string cell;
      std::istringstream in(line);
      while (std::getline(in, cell, '|')) row.push_back(cell);
      cells.push_back(row);
    }
    ASSERT_EQ(cells.size(), 3u);
    const auto& head = cells[0];
    auto col = [&](const std::string& f) { return std::find(head.begin(), head.end(), f) - head.begin(); };
    ASSERT_LT(col("金額"), static_cast<long>(head.size()));
    EXPECT_EQ(cells[1][col("金額")], c.first);
    EXPECT_EQ(cells[2][col("金額")], c.second) << c.round;
    EXPECT_EQ(cells[1][col("傳票日張")], "3");
    EXPECT_EQ(cells[1][col("傳票日期")], " 1130105");
    EXPECT_EQ(cells[1][col("摘要")], "現金收入 \"甲\"");  // one line, the quote intact
    EXPECT_EQ(cells[1][col("CoNo")], "1");
    EXPECT_EQ(cells[2][col("CoNo")], "2");  // all companies and account sets

    // The empty chart: the header line only.
    EXPECT_EQ(ReadFile(StartDir + "/csv/Ano.csv").find("\r\n") + 2, ReadFile(StartDir + "/csv/Ano.csv").size());
  }
  // The memo names the files and the statements.
  const std::string memo = trans->CsvMo->toPlainText().toStdString();
  EXPECT_NE(memo.find(StartDir + "/csv/AcChkr.csv"), std::string::npos);
  EXPECT_NE(memo.find(" select * from  Ano "), std::string::npos);
  // Unchecked tables are not written.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(StartDir + "/csv/Ac.csv")));
}

TEST_F(ExchangeCsvTest, AFileThatCannotBeWrittenIsReported) {
  QDir().mkpath(QString::fromStdString(StartDir + "/csv/Ano.csv"));  // a folder where the file goes
  Export();
  ASSERT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());
  EXPECT_NE(Messages()[0].find("Ano.csv"), std::string::npos);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(StartDir + "/csv/AcChkr.csv")));  // written before
}

TEST_F(ExchangeCsvTest, Layout) { Layout("CsvTs", "Trans_ToolsTs_Csv"); }

}  // namespace
