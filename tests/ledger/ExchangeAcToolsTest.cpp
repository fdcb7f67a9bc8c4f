// 工具 › 傳票更改: account-code prefixes and full-width blanks in the entries.
#include "data/CopyDlgBase.h"
#include "tests/ledger/ExchangeFixture.h"

namespace {

// Drives the two account-code tools of the AcChkrChangeTs page and reads the AcChkr rows back.
// Change fills in the old and new prefix, the flow prefix and the name switch, then clicks the
// button. Codes reopens the table to compare what was stored, and ToolMo supplies the log. Entry
// fixes the date and voucher number, so company and item alone set the order in which the expected
// rows are listed.
class ExchangeAcToolsTest : public ExchangeTest {
 protected:
  void Entry(const char* item, const char* code, const char* flow = "", const char* co = "1") {
    AddRow("AcChkr.DB", {{"CoNo", co}, {"Tp", "A"}, {"傳票日期", " 1130105"}, {"傳票日張", "1"}, {"傳票項號", item},
                         {"科目", code}, {"科目名稱", "舊名"}, {"FlowNo", flow}});
  }
  // code|name per entry in key order (company 1 and 2).
  std::vector<std::string> Codes() {
    db::Table t(base->dbm, "AcChkr.DB");
    t.Open();
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back(copydlg::Str(t, "科目") + "|" + copydlg::Str(t, "科目名稱"));
    return out;
  }
  void Change(const char* src, const char* trg, const char* flow, bool names) {
    ShowTool("AcChkrChangeTs");
    trans->SrcAcnoHeadEd->setText(src);
    trans->TrgAcnoHeadEd->setText(trg);
    trans->SrcFlowNoHeadEd->setText(flow);
    trans->UpdateAcNameChk->setChecked(names);
    // Without this the log of an earlier case would still be in the memo and could satisfy the
    // search of a later one.
    trans->ToolMo->clear();
    trans->Change_AcChkr_AcnoBn->click();
  }
};

TEST_F(ExchangeAcToolsTest, PrefixChanges) {
  // Just 2102 has a chart name. With names on, 1102 becomes 2102 with the chart's name, while 1103
  // becomes 2103 with an empty name, since its new code has no account.
  AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", "2102"}, {"科目名稱", "應付票據"}});
  struct Case {
    const char* src;
    const char* trg;
    const char* flow;
    bool names;
    std::vector<std::string> want;
    const char* log;
  };
  // The prefix is replaced once at the start of the code: "1" to "11" turns 1102 into 11102 and
  // leaves 4101 alone. Flow "A" limits the change to A001, so 1103 under B001 stays. An empty
  // source or a blank target changes nothing and logs a request. The last row of each list belongs
  // to company 2 and must keep 1102.
  const Case cases[] = {
      {"11", "21", "", true, {"2102|應付票據", "2103|", "4101|舊名", "1102|舊名"}, "1102 舊名 --> 2102 應付票據"},
      {"11", "21", "", false, {"2102|舊名", "2103|舊名", "4101|舊名", "1102|舊名"}, "1103 舊名 --> 2103 "},
      {"1", "11", "", false, {"11102|舊名", "11103|舊名", "4101|舊名", "1102|舊名"}, "1102 舊名 --> 11102 "},
      {"11", "21", "A", false, {"2102|舊名", "1103|舊名", "4101|舊名", "1102|舊名"}, "--> 2102"},
      {"", "21", "", false, {"1102|舊名", "1103|舊名", "4101|舊名", "1102|舊名"}, "請指定 ： 原始 會計科目 開頭"},
      {"11", " ", "", false, {"1102|舊名", "1103|舊名", "4101|舊名", "1102|舊名"}, "請指定 ： 改為 會計科目 開頭"},
      {"99", "21", "", false, {"1102|舊名", "1103|舊名", "4101|舊名", "1102|舊名"}, "Src is Empty (1) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " -> " + c.trg + " flow " + c.flow);
    // The cases share one database, so the entries changed by the previous case have to go before
    // the same keys are added again.
    base->dbm.ExecDirect("delete from AcChkr");
    Entry("1", "1102", "A001");
    Entry("2", "1103", "B001");
    Entry("3", "4101", "A001");
    Entry("1", "1102", "A001", "2");  // another company
    Change(c.src, c.trg, c.flow, c.names);
    EXPECT_EQ(Codes(), c.want);
    const std::string log = trans->ToolMo->toPlainText().toStdString();
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
}

TEST_F(ExchangeAcToolsTest, FullWidthBlanksGo) {
  Entry("1", "11　01");
  Entry("2", "4101");
  ShowTool("AcChkrChangeTs");
  trans->AcChrk_AcNo_NoBlankBn->click();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"1101|舊名", "4101|舊名"}));
  const std::string log = trans->ToolMo->toPlainText().toStdString();
  // The log lists the entry that had no blank as well, with the same code on both sides.
  EXPECT_NE(log.find("[11　01] --> [1101]"), std::string::npos) << log;
  EXPECT_NE(log.find("[4101] --> [4101]"), std::string::npos) << log;
}

TEST_F(ExchangeAcToolsTest, Layout) { Layout("AcChkrChangeTs", "Trans_ToolsTs_AcChkrChange"); }

}  // namespace
