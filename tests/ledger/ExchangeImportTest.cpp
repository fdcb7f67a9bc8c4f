// 訊息's account pairs and 工具 › 會計科目轉入, 分類帳轉入, 流量名稱轉入.
#include "data/CopyDlgBase.h"
#include "tests/ledger/ExchangeFixture.h"

namespace {

// Pastes text into the import pages, clicks the import button and compares the stored Ano, AcChkr
// or Flow rows, the log memo and the dialog messages. Chart and Log do the reading for the account
// tests. ExchangeLedgerTest derives from the same fixture to run one pasted ledger line per
// parameter under a chosen date setting. A rule shared by the account and name imports is that a
// code already present is skipped and keeps its old data.
class ExchangeImportTest : public ExchangeTest {
 protected:
  // code|name|side|real|input of the pair's accounts, in code order.
  std::vector<std::string> Chart(const std::string& co = "1") {
    db::Table t(base->dbm, "Ano.DB");
    t.Open();
    std::vector<std::string> out;
    // The table holds the accounts of all companies, so the filter on CoNo is what lets a test
    // check one company without seeing another's rows.
    for (t.First(); !t.Eof(); t.Next())
      if (copydlg::Str(t, "CoNo") == co)
        out.push_back(copydlg::Str(t, "科目") + "|" + copydlg::Str(t, "科目名稱") + "|" + copydlg::Str(t, "正項方") + "|" +
                      copydlg::Str(t, "虛實") + "|" + copydlg::Str(t, "可輸入"));
    return out;
  }
  std::string Log(QPlainTextEdit* m) { return m->toPlainText().toStdString(); }
};

TEST_F(ExchangeImportTest, AccountPairsOnTheMessagePage) {
  AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", "1101"}, {"科目名稱", "舊"}});
  // Blank and tab both separate code from name, and the name ends at the next blank, so "銀行 存款" is
  // stored as 銀行. The empty line is passed over, and 2101 is added without a name. The skipped
  // 1101 takes no number in the log: 1102 is logged as 1 and 2101 as 2.
  trans->CalcMo->setPlainText("1101 現金\n1102\t銀行 存款\n\n2101\n");
  trans->Ano_InBn->click();
  EXPECT_EQ(Chart(), (std::vector<std::string>{"1101|舊|||", "1102|銀行|||", "2101||||"}));
  const std::string log = Log(trans->MsgMo);
  EXPECT_NE(log.find("1 [1102][銀行]"), std::string::npos) << log;
  EXPECT_NE(log.find("2 [2101][]"), std::string::npos) << log;
  EXPECT_NE(log.find("略過 [1101]"), std::string::npos) << log;
}

TEST_F(ExchangeImportTest, ChartImport) {
  AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", "5101"}, {"科目名稱", "舊"}});
  ShowTool("AnoImportTs");
  // Columns are code, name, side and input flag. Without a side, 1101 and 6101 become 借 and 4101
  // becomes 貸. A given side wins: D makes 2101 借 and c makes 3 貸. The real flag is 1 for codes
  // starting with 1, 2 and 3 and 0 for 4 and 6. Input is 1 unless the line says 0. The line "7"
  // has no name and stores nothing.
  trans->AnoImport_DataMo->setPlainText(
      "科目編號\t科目名稱\t正項方\t可輸入\n"
      "1101\t現金\n"
      "4101\t收入\n"
      "2101\t應付\tD\n"
      "3\t權益\tc\t0\n"
      "6101\t費用\t\n"
      "5101\t新\n"
      "7\n");
  trans->AnoImport_GoBn->click();
  EXPECT_EQ(Chart(), (std::vector<std::string>{"1101|現金|借|1|1", "2101|應付|借|1|1", "3|權益|貸|1|0",
                                               "4101|收入|貸|0|1", "5101|舊|||", "6101|費用|借|0|1"}));
  const std::string log = Log(trans->AnoImport_MsgMo);
  EXPECT_NE(log.find("[1101] [現金] [借] [1]"), std::string::npos) << log;
  EXPECT_NE(log.find("略過 [5101]"), std::string::npos) << log;
  EXPECT_NE(log.find("轉入完成"), std::string::npos) << log;
  // The heading line must be dropped without a trace, not logged as an account.
  EXPECT_EQ(log.find("科目編號"), std::string::npos) << log;
  // The pasted text is gone after the import, so another click does not run the same lines again.
  EXPECT_TRUE(trans->AnoImport_DataMo->toPlainText().isEmpty());
}

TEST_F(ExchangeImportTest, DeletingAccountsAsksTwiceAndNeedsALength) {
  for (const char* code : {"1", "11", "1101"}) AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", code}});
  AddRow("Ano.DB", {{"CoNo", "2"}, {"Tp", "A"}, {"科目", "1101"}});
  ShowTool("AnoImportTs");
  trans->AnoImport_DelOrgAnoChk->setChecked(true);
  // A length that is no number, zero or negative must delete nothing, or a typing slip could empty
  // the chart.
  for (const char* bad : {"x", "0", "-1"}) {
    trans->AnoImport_DelAno_LenEd->setText(bad);
    trans->AnoImport_DelOrgAnoBn->click();
  }
  EXPECT_EQ(Chart().size(), 3u);
  // Length 2 removes codes of two or more characters: 11 and 1101 go, 1 stays. A No to the second
  // question still keeps all three.
  trans->AnoImport_DelAno_LenEd->setText("2");
  (*dlg).Yes().No();
  trans->AnoImport_DelOrgAnoBn->click();
  EXPECT_EQ(Chart().size(), 3u);
  (*dlg).Yes().Yes();
  trans->AnoImport_DelOrgAnoBn->click();
  EXPECT_EQ(Chart(), (std::vector<std::string>{"1||||"}));
  EXPECT_EQ(Chart("2").size(), 1u);  // other companies keep theirs
  EXPECT_EQ(Messages().back(), "刪除完畢");
}

struct LedgerCase {
  const char* ymdType;
  const char* line;
  const char* want;  // date|day|item|side|amount|debit|credit|ym|name, or "" for nothing stored
  const char* message;
};

// SetUp passes InitLines to Start before the window is made, so the YmdType of the parameter is in
// the settings by the time the page is built.
class ExchangeLedgerTest : public ExchangeImportTest, public ::testing::WithParamInterface<LedgerCase> {
 protected:
  std::string InitLines() override { return std::string("YmdType=") + GetParam().ymdType + "\n"; }
};

TEST_P(ExchangeLedgerTest, OneLine) {
  const LedgerCase& c = GetParam();
  // The pasted line carries no account name; the expected 銀行存款 can come from this chart row alone.
  AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", "1102"}, {"科目名稱", "銀行存款"}});
  // Voucher 15 of that day already has items 1 and 2.
  const std::string day = std::string(c.ymdType) == "C" ? " 1090624" : "20200624";
  // These two rows make the import continue with item 3. They have no account code, so the loop
  // below leaves them out of the comparison.
  for (const char* item : {"1", "2"})
    AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", day}, {"傳票日張", "15"}, {"傳票項號", item}});
  ShowTool("DetailImportTs");
  // The blanks around the code must be trimmed, since the stored rows are looked up by exactly
  // "1102".
  trans->DetailImport_AcNoEd->setText(" 1102 ");
  trans->DetailImport_DataMo->setPlainText(QString::fromUtf8(c.line));
  trans->DetailImport_GoBn->click();
  db::Table e(base->dbm, "AcChkr.DB");
  e.Open();
  std::vector<std::string> stored;
  char buf[256];
  for (e.First(); !e.Eof(); e.Next()) {
    if (copydlg::Str(e, "科目") != "1102") continue;
    std::snprintf(buf, sizeof buf, "%s|%d|%d|%s|%g|%g|%g|%s|%s", copydlg::Str(e, "傳票日期").c_str(),
                  copydlg::Int(e, "傳票日張"), copydlg::Int(e, "傳票項號"), copydlg::Str(e, "借貸").c_str(),
                  e.FieldByName("金額").AsFloat(), e.FieldByName("借方金額").AsFloat(), e.FieldByName("貸方金額").AsFloat(),
                  copydlg::Str(e, "傳票年月").c_str(), copydlg::Str(e, "科目名稱").c_str());
    stored.push_back(buf);
  }
  // An empty want means that no row for the account may exist, which is how the rejected lines are
  // checked.
  EXPECT_EQ(stored, *c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{});
  EXPECT_EQ(Messages(), *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
}

// With type C the year is 2020 - 1911 = 109 and the date has a leading blank; type U keeps
// 20200624. "…015" gives voucher 15 and "A002" gives 2. For 10 and 20 on one line the credit wins,
// and the debit is stored as 0. February 30 and voucher number 0 are refused with a message.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExchangeLedgerTest,
    ::testing::Values(LedgerCase{"C", "2020/06/24\t…015\t進貨\t1,200\t0", " 1090624|15|3|借|1200|1200|0| 10906|銀行存款", ""},
                      LedgerCase{"U", "2020/06/24\t…015\t進貨\t1,200\t0", "20200624|15|3|借|1200|1200|0|202006|銀行存款", ""},
                      LedgerCase{"C", "20-6-24\tA002\t退款\t\t50", " 1090624|2|1|貸|50|0|50| 10906|銀行存款", ""},
                      LedgerCase{"C", "20200624\t7\t兩邊\t10\t20", " 1090624|7|1|貸|20|0|20| 10906|銀行存款", ""},
                      LedgerCase{"C", "2020/02/30\t1\t壞\t1\t0", "", "傳票日期錯誤：2020/02/30"},
                      LedgerCase{"C", "2020/06/24\tA000\t壞\t1\t0", "", "傳票日張錯誤：A000"}));

TEST_F(ExchangeImportTest, LedgerImportNeedsAnAccountAndALength) {
  ShowTool("DetailImportTs");
  // The line itself is valid, so the empty table at the end is due to the missing account and then
  // the zero length.
  trans->DetailImport_DataMo->setPlainText("2020/06/24\t1\tx\t1\t0");
  trans->DetailImport_GoBn->click();
  trans->DetailImport_AcNoEd->setText("1102");
  trans->DetailImport_DayNoLenEd->setText("0");
  trans->DetailImport_GoBn->click();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"請先指定 會計科目", "請指定 傳票日張 長度"}));
  db::Table e(base->dbm, "AcChkr.DB");
  e.Open();
  EXPECT_TRUE(e.IsEmpty());
}

TEST_F(ExchangeImportTest, NameImport) {
  AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", "B0002"}, {"FlowName", "舊"}});
  ShowTool("FlowImTs");
  EXPECT_FALSE(trans->FlowIm_FlowNameChk->isEnabled());
  trans->FlowIm_FlowHeadEd->setText("B");
  trans->FlowIm_FlowNoLenEd->setText("4");
  // Codes are the head plus a counter padded to four digits. The second name is given B0002, which
  // is taken, so it is skipped and not moved to a free code; the third still gets B0003.
  trans->FlowImMo->setPlainText("王大明\n李小華\n陳一\n");
  trans->FlowImBn->click();
  // With a code and a group column.
  trans->FlowIm_FlowNoChk->setChecked(true);
  trans->FlowIm_GroupsChk->setChecked(true);
  trans->FlowIm_FlowTpEd->setText("C");
  // The columns are now name, code and group, so C01 is taken from the text in place of a counted
  // code.
  trans->FlowImMo->setPlainText("林二\tC01\t甲組\n");
  trans->FlowImBn->click();
  db::Table f(base->dbm, "Flow.DB");
  f.Open();
  std::vector<std::string> rows;
  for (f.First(); !f.Eof(); f.Next())
    rows.push_back(copydlg::Str(f, "FlowNo") + "|" + copydlg::Str(f, "FlowName") + "|" + copydlg::Str(f, "Groups") + "|" +
                   copydlg::Str(f, "FlowTp"));
  EXPECT_EQ(rows, (std::vector<std::string>{"B0001|王大明||A", "B0002|舊||", "B0003|陳一||A", "C01|林二|甲組|C"}));
  const std::string log = Log(trans->FlowIm_MsgMo);
  EXPECT_NE(log.find("[李小華][B0002][]"), std::string::npos) << log;
  EXPECT_NE(log.find("略過 [B0002]"), std::string::npos) << log;
  EXPECT_NE(log.find("結束"), std::string::npos) << log;
}

TEST_F(ExchangeImportTest, Layouts) {
  for (auto [page, shot] : {std::pair{"AnoImportTs", "Trans_ToolsTs_AnoImport"}, std::pair{"DetailImportTs", "Trans_ToolsTs_DetailImport"},
                            std::pair{"FlowImTs", "Trans_ToolsTs_FlowIm"}})
    Layout(page, shot);
  // The message page sits directly under WkPgc and not among the exchange pages, so ShowTool
  // cannot bring it to the front.
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setCurrentWidget(trans->Page("MatnPgc_MsgTs"));
  const auto problems = CheckPageLayout(trans->Page("MatnPgc_MsgTs"), "Trans_MsgTs");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
