// The roster's statistics page 統計列印: the ledger's repair tools on real entries, the
// checks before the reports, the page of both windows driven by objectName.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/roster/RosterFixture.h"

namespace {

// Checks the tools that build roster rows and fill groups from journal entries, and the date and
// year checks that stop a report. Line() writes the entries, the test clicks a button of the
// ledger found by objectName, and Table() reads the result back from the stored table. What
// happened on the way is read from the window's message memo, which gets a line for each insert
// and update tried.
class RosterStatsTest : public RosterTest {
 protected:
  // The lines share one date and one item number; dayNo is what tells them apart.
  void Line(const std::string& co, const std::string& no, const std::string& name, int dayNo,
            const std::string& groups = "") {
    AddRow("AcChkr.DB", {{"Cono", co}, {"Tp", "A"}, {"傳票日期", " 1090110"}, {"傳票日張", std::to_string(dayNo)},
                         {"傳票項號", "1"}, {"科目", "1101"}, {"借貸", "借"}, {"金額", "10"}, {"FlowNo", no},
                         {"FlowName", name}, {"Groups", groups}});
  }
  // Maps "company|code" to one field, for instance "1|B01" to its name. Several entries can share
  // a code, so for AcChkr.DB the voucher number joins the key; without it later rows would
  // overwrite earlier ones.
  std::map<std::string, std::string> Table(const std::string& table, const std::string& field) {
    db::Table t(base->dbm, table);
    t.Open();
    std::map<std::string, std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::string key = t.FieldByName("CoNo").AsString() + "|" + t.FieldByName("FlowNo").AsString();
      if (table == "AcChkr.DB") key += "|" + t.FieldByName("傳票日張").AsString();
      out[key] = t.FieldByName(field).AsString();
    }
    return out;
  }
  std::string Memo() { return trans->MsgMo->toPlainText().toStdString(); }
  QPushButton* Bn(const char* name) { return trans->findChild<QPushButton*>(name); }
};

TEST_F(RosterStatsTest, RosterRowsFromEntries) {
  Start();
  Flow("B02", "");  // an existing row without a name gets one
  Line("1", "B01", "甲", 1);
  Line("1", "B01", "乙", 2);
  Line("1", "B02", "丙", 3);
  // An entry without a code and one without a name: neither may reach the roster or the memo.
  Line("1", "", "無代號", 4);
  Line("1", "B03", "", 5);
  Line("2", "B01", "他", 6);
  ShowLedger();
  // Drops what the start wrote, so the memo holds the tool's lines alone.
  trans->MsgMo->clear();

  (*dlg).No();
  QTest::mouseClick(Bn("AcChkr_to_FlowBn"), Qt::LeftButton);
  EXPECT_EQ((*dlg).Log().back().text, "由 傳票分錄 取得 流量代號");
  // After a no, the roster still has just the B02 row written above.
  EXPECT_EQ(Table("Flow.DB", "FlowName").size(), 1u);

  (*dlg).Yes();
  QTest::mouseClick(Bn("AcChkr_to_FlowBn"), Qt::LeftButton);
  // B01 is inserted as 乙. For 甲 the insert fails and the update that follows reports Ok, but the
  // name already there stays. B02 existed with a blank name, so its update fills in 丙.
  EXPECT_EQ(Table("Flow.DB", "FlowName"),
            (std::map<std::string, std::string>{{"1|B01", "乙"}, {"1|B02", "丙"}, {"2|B01", "他"}}))
      << "names in Big5 order: 乙 comes first and keeps its row";
  // Rows the tool adds are marked through their group.
  EXPECT_EQ(Table("Flow.DB", "Groups")["1|B01"], "分錄補入");
  const std::string memo = Memo();
  for (const char* line : {"insert Ok : [1][A][B01][乙]", "insert Fail : [1][A][B01][甲]", "update Ok : [1][A][B01][甲]",
                           "insert Fail : [1][A][B02][丙]", "update Ok : [1][A][B02][丙]", "insert Ok : [2][A][B01][他]"})
    EXPECT_NE(memo.find(line), std::string::npos) << line << "\n" << memo;
  EXPECT_LT(memo.find("insert Ok : [1][A][B01][乙]"), memo.find("insert Fail : [1][A][B01][甲]"));
  EXPECT_EQ(memo.find("B03"), std::string::npos);
  EXPECT_EQ(memo.find("無代號"), std::string::npos);
  // The tool must leave the rules switched on when it is done.
  EXPECT_TRUE(RulesOn);
}

TEST_F(RosterStatsTest, NothingToTake) {
  Start();
  // The one entry has a blank code, so there is nothing to build a row from, even after a yes.
  Line("1", "", "無代號", 1);
  ShowLedger();
  (*dlg).Yes();
  QTest::mouseClick(Bn("AcChkr_to_FlowBn"), Qt::LeftButton);
  EXPECT_EQ(Messages().back(), "it is empty");
  EXPECT_TRUE(Table("Flow.DB", "FlowName").empty());
}

TEST_F(RosterStatsTest, GroupsIntoEntriesOfThePairOnly) {
  Start();
  Flow("B01", "甲", {{"Groups", "G1"}});
  Flow("B02", "乙");
  Flow("B01", "他", {{"Groups", "G2"}}, "2");
  Line("1", "B01", "甲", 1, "old");
  Line("1", "B02", "乙", 2, "old");
  Line("1", "B09", "無", 3, "old");
  Line("2", "B01", "他", 4, "old");
  ShowLedger();
  QTest::mouseClick(Bn("Flow_Fill_AcChkr_GroupsBn"), Qt::LeftButton);
  // B01 takes G1. B02 has a roster row with a blank group, so its old value is emptied, while B09
  // has no roster row and keeps it. Company 2 keeps its value as well, although its roster says
  // G2.
  EXPECT_EQ(Table("AcChkr.DB", "Groups"), (std::map<std::string, std::string>{
                                              {"1|B01|1", "G1"}, {"1|B02|2", ""}, {"1|B09|3", "old"}, {"2|B01|4", "old"}}));
  EXPECT_TRUE(Messages().empty() || Messages().back() != "補填失敗");
}

TEST_F(RosterStatsTest, WrongDateOrYearStops) {
  Start();
  auto& p = ShowLedger();
  p.FlowRep_Date1Ed->setText("1091399");
  QTest::mouseClick(p.FlowAcChkrRepBn, Qt::LeftButton);
  ASSERT_FALSE(Messages().empty());
  EXPECT_NE(Messages().back().find("Wrong Date"), std::string::npos) << Messages().back();
  // The ledger window is deleted before the cashier's is made; clearing the pointers keeps
  // TearDown from deleting it again.
  delete trans;
  trans = nullptr;
  TransForm = nullptr;
  auto& c = ShowCashier();
  // isVisibleTo asks whether the button would show if the window did, so the answer doesn't depend
  // on which tab is in front.
  EXPECT_FALSE(c.AcChkr_to_FlowBn->isVisibleTo(io));
  EXPECT_FALSE(c.AcChkr_to_FlowBn->isEnabled());
  EXPECT_FALSE(c.Flow_Fill_AcChkr_GroupsBn->isEnabled());
  EXPECT_EQ(c.FlowRep_Acno1Ed->text().toStdString(), "1");
  EXPECT_EQ(c.FlowRep_Acno2Ed->text().toStdString(), "1z");
  c.RsReceipt_YearEd->setText("99999");
  QTest::mouseClick(c.RsDetail_PrnBn, Qt::LeftButton);
  // rfind with position 0 matches at the start only: the message must begin with this text.
  EXPECT_EQ(Messages().back().rfind("年份錯誤[", 0), 0u) << Messages().back();
}

TEST_F(RosterStatsTest, StatsPagesFit) {
  Start();
  auto& p = ShowLedger();
  p.FlowPgc2->setCurrentWidget(trans->Page("FlowPgc2_StatTs"));
  QApplication::processEvents();
  const auto ledger = CheckPageLayout(trans->Page("FlowTs"), "Trans_FlowTs_Stats");
  EXPECT_TRUE(ledger.empty()) << ::testing::PrintToString(ledger);
  delete trans;
  trans = nullptr;
  TransForm = nullptr;
  auto& c = ShowCashier();
  c.FlowPgc2->setCurrentWidget(io->Page("FlowPgc2_StatTs"));
  QApplication::processEvents();
  const auto cashier = CheckPageLayout(io->Page("FlowTs"), "Io_FlowTs_Stats");
  EXPECT_TRUE(cashier.empty()) << ::testing::PrintToString(cashier);
  // The self-query tab gets its layout check on the cashier's window here.
  c.FlowPgc2->setCurrentWidget(io->Page("FlowPgc2_SelfQryTs"));
  QApplication::processEvents();
  const auto self = CheckPageLayout(io->Page("FlowTs"), "Io_FlowTs_SelfQry");
  EXPECT_TRUE(self.empty()) << ::testing::PrintToString(self);
}

}  // namespace
