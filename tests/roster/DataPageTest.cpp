// The roster data page of both windows on real tables, driven through its controls: search,
// the gap and duplicate finders, the duplicate list, the totals, tick clearing, rare names,
// the edit switch, the layout, and a run whose totals a new connection finds.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/roster/RosterFixture.h"

namespace {

void Search(roster::TFlowPage& p, int key, int type, const std::string& text) {
  p.FlowKeyBox->setCurrentIndex(key);
  p.Flow_FindTpBox->setCurrentIndex(type);
  p.Flow_FindEd->setText(QString::fromStdString(text));
  QTest::keyClick(p.Flow_FindEd, Qt::Key_Return);
}

TEST_F(RosterTest, LedgerSearch) {
  Start();
  Flow("A001", "王大明", {{"City", "台北市"}, {"Road", "中山路"}, {"Groups", "B"}});
  Flow("A002", "李小華", {{"City", "台北市"}, {"Road", "仁愛路"}, {"Groups", "A"}});
  Flow("A003", "陳一", {{"City", "台中市"}, {"Road", "中山路"}, {"Groups", "C"}});
  Flow("A004", "別家", {}, "2");
  auto& p = ShowLedger();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A001", "A002", "A003"}));

  // An exact miss empties the grid; 還 原 brings the roster back.
  Search(p, 0, 0, "Z999");
  EXPECT_FALSE(dm->Flow_.Active());
  QTest::mouseClick(p.Flow_UnFindBn, Qt::LeftButton);
  EXPECT_EQ(Codes().size(), 3u);
  // 地址 with 相等: City and Road as the two parts of the key.
  Search(p, 2, 0, "台北市;中山路");
  EXPECT_EQ(Code(), "A001");
  Search(p, 2, 0, "台中市;中山路");
  EXPECT_EQ(Code(), "A003");
  // 趨近 on 群組 keeps the groups at or after the text (a filter in code order).
  Search(p, 5, 1, "B");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A001", "A003"}));
  // 關鍵字 on the name.
  Search(p, 1, 2, "小");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A002"}));
  QTest::mouseClick(p.Flow_UnFindBn, Qt::LeftButton);
  EXPECT_EQ(Codes().size(), 3u);
}

TEST_F(RosterTest, CashierSearchAndEntryDates) {
  Start();
  Flow("A001", "王大明", {{"Adrs", "台北市中山路1號"}});
  Flow("A002", "李小華", {{"Adrs", "台中市"}});
  IoEntry("A001", " 1090105", 1);
  IoEntry("A001", " 1090210", 1);
  IoEntry("A001", " 1090320", 1);
  auto& p = ShowCashier();
  EXPECT_TRUE(p.FlowDg->ReadOnly) << "the cashier grid starts read-only";
  p.FlowKeyBox->setCurrentIndex(2);
  p.Flow_FindEd->setText("中山");
  p.Flow_FindTpBox->setCurrentIndex(2);  // the change of find type runs the search
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A001"}));
  dm->Flow_.First();
  p.Flow_CalcDay1Ed->setText("1090201");
  p.Flow_CalcDay2Ed->setText("1090229");
  QTest::mouseClick(p.Flow_CalcFindBn, Qt::LeftButton);
  EXPECT_EQ(p.Flow_CalcDay1Ed->text().toStdString(), " 1090201") << "written back normalised";
  dm->FlowIoChkr_.First();
  ASSERT_EQ(dm->FlowIoChkr_.RecordCount(), 1);
  EXPECT_EQ(dm->FlowIoChkr_.FieldByName("憑單日期").AsString(), " 1090210");
  QTest::mouseClick(p.Flow_UnFindBn, Qt::LeftButton);
  EXPECT_EQ(Codes().size(), 2u);
  dm->Flow_.First();
  EXPECT_EQ(dm->FlowIoChkr_.RecordCount(), 3);
}

TEST_F(RosterTest, GapAndDuplicateFinders) {
  Start();
  Flow("A001", "甲");
  Flow("A002", "乙");
  Flow("A005", "甲");
  Flow("A1B", "丙");
  Flow("A2", "丁");
  auto& p = ShowLedger();
  dm->Flow_.First();
  EXPECT_EQ(p.Flow_FindSpaceBnClick(), "找到空號: 2 -- 5");
  // From the current row on: after A005 come A1B, whose number counts 0, and A2.
  ASSERT_TRUE(dm->Flow_.Locate("FlowNo", {db::Value("A005")}));
  EXPECT_EQ(p.Flow_FindSpaceBnClick(), "找到空號: 0 -- 2");
  ASSERT_TRUE(dm->Flow_.Locate("FlowNo", {db::Value("A1B")}));
  EXPECT_EQ(p.Flow_FindSpaceBnClick(), "找到空號: 0 -- 2");
  ASSERT_TRUE(dm->Flow_.Locate("FlowNo", {db::Value("A2")}));
  EXPECT_EQ(p.Flow_FindSpaceBnClick(), "");
  // The same in name order: the walk still goes by code.
  p.FlowKeyBox->setCurrentIndex(1);
  ASSERT_TRUE(dm->Flow_.Locate("FlowNo", {db::Value("A001")}));
  EXPECT_EQ(p.Flow_FindSpaceBnClick(), "找到空號: 2 -- 5");

  // Duplicate finder: stops on the second 甲, the next click goes on after it.
  p.FlowKeyBox->setCurrentIndex(1);
  dm->Flow_.First();
  EXPECT_EQ(p.Flow_FindDupBnClick(), "找到重複的流量名稱：甲");
  EXPECT_EQ(p.FlowKeyBox->currentIndex(), 1);
  const std::string second = Code();
  EXPECT_TRUE(second == "A001" || second == "A005");
  EXPECT_EQ(p.Flow_FindDupBnClick(), "");
}

TEST_F(RosterTest, DuplicateList) {
  Start();
  struct Case {
    std::vector<std::tuple<std::string, std::string, std::string>> rows;  // pair, code, name
    std::string message;
    int lines;
  } cases[] = {
      {{{"1", "A1", "甲"}, {"1", "A2", "乙"}, {"1", "A3", "壬"}, {"1", "A4", "壬"}, {"1", "A5", "壬"}},
       "共有 3 筆重複，請看[維護][訊息]頁", 4},
      {{{"1", "B1", "同"}, {"2", "B2", "同"}}, "沒有重複的流量名稱", 0},
  };
  auto& p = ShowLedger();
  for (const Case& c : cases) {
    base->dbm.ExecDirect("delete from Flow");
    for (const auto& [co, no, name] : c.rows) Flow(no, name, {}, co);
    p.Flow_DupListBnClick();
    EXPECT_EQ(Messages().back(), c.message);
    const QString memo = trans->MsgMo->toPlainText();
    EXPECT_EQ(memo.isEmpty() ? 0 : memo.split('\n').size(), c.lines) << memo.toStdString();
    if (c.lines) {
      EXPECT_TRUE(memo.endsWith(QString::fromUtf8("共有 3 筆重複")));
    }
  }
}

TEST_F(RosterTest, TotalsPerCode) {
  Start();
  Flow("A001", "甲");
  Flow("A002", "乙");
  Flow("A003", "丙");
  Entry("A001", " 1090105", 1, "貸", 100);
  Entry("A001", " 1090205", 1, "貸", 50);
  Entry("A002", " 1090105", 2, "借", 30);
  Entry("A002", " 1090305", 1, "貸", 5);
  Entry("A002", " 1090310", 1, "D", 7);
  auto& p = ShowLedger();
  trans->findChild<TsRadioGroup*>("Flow_CalcRg")->SetItemIndex(1);  // 貸-借
  p.Flow_CalcDay1Ed->setText("1090201");
  p.Flow_CalcDay2Ed->setText("");
  ASSERT_TRUE(p.Flow_CalcBnClick());
  auto total = [&](const std::string& no, const char* field) {
    db::Table t(base->dbm, "Flow.DB");
    t.Open();
    EXPECT_TRUE(t.Locate("FlowNo", {db::Value(no)}));
    return t.FieldByName(field).AsFloat();
  };
  EXPECT_DOUBLE_EQ(total("A001", "金額"), 50) << "from the first date on, every later entry";
  EXPECT_DOUBLE_EQ(total("A001", "Cmny"), 50);
  EXPECT_DOUBLE_EQ(total("A002", "Dmny"), 7) << "\"D\" is a debit";
  EXPECT_DOUBLE_EQ(total("A002", "金額"), 5 - 7);
  EXPECT_DOUBLE_EQ(total("A003", "金額"), 0);
  EXPECT_EQ(p.FlowDg->DataSource(), &dm->FlowDs);
  EXPECT_TRUE(dm->FlowAcChkrDs.Enabled());

  // A wrong date stops before anything is written.
  p.Flow_CalcDay1Ed->setText("1091399");
  EXPECT_FALSE(p.Flow_CalcBnClick());
  EXPECT_NE(Messages().back().find("Wrong Date"), std::string::npos);
  EXPECT_DOUBLE_EQ(total("A001", "金額"), 50);

  // A row that fails: what was posted stays, and grid, navigator, rule and entries are back.
  p.Flow_CalcDay1Ed->setText("");
  bool ruleRan = false;
  dm->Flow_.BeforePost = [&](db::DataSet& ds) {
    ruleRan = true;
    dm->Flow_BeforePost(ds);
  };
  dm->Flow_.BeforeWrite = [](db::DataSet& ds) {
    if (ds.FieldByName("FlowNo").AsString() == "A002") throw std::runtime_error("refused");
  };
  EXPECT_THROW(p.Flow_CalcBnClick(), std::runtime_error);
  // Through the button the error is shown, after the job has committed and given back.
  QTest::mouseClick(p.Flow_CalcBn, Qt::LeftButton);
  EXPECT_EQ(Messages().back(), "refused");
  dm->Flow_.BeforeWrite = nullptr;
  EXPECT_DOUBLE_EQ(total("A001", "金額"), 150);
  EXPECT_EQ(p.FlowDg->DataSource(), &dm->FlowDs);
  EXPECT_EQ(p.FlowDn->DataSource(), &dm->FlowDs);
  EXPECT_TRUE(dm->FlowAcChkrDs.Enabled());
  ASSERT_TRUE(dm->Flow_.BeforePost);
  dm->Flow_.First();
  dm->Flow_.Edit();
  dm->Flow_.Post();
  EXPECT_TRUE(ruleRan) << "the roster's own before-post rule is back";
}

TEST_F(RosterTest, TicksRareNamesAndTheEditSwitch) {
  Start();
  Flow("A001", "甲", {{"Chk", "T"}});
  Flow("B001", "乙", {{"Chk", "T"}}, "2");
  auto& c = ShowCashier();
  c.Flow_ClearChkBnClick();
  {
    db::Table t(base->dbm, "Flow.DB");
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) EXPECT_EQ(t.FieldByName("Chk").AsString(), "") << "every pair";
  }
  struct Case {
    QString name;
    std::string stored;
  } cases[] = {{QString::fromUcs4(U"\U00020000"), "d840dc00"},
               {QString(62, QChar(0x4e00)), std::string()},
               {QString::fromUtf8("王a"), "738b0061"}};
  dm->Flow_.First();
  for (const Case& k : cases) {
    c.Flow_Utf8Ed->setText(k.name);
    QTest::mouseClick(c.Flow_Utf8Bn, Qt::LeftButton);
    db::Table t(base->dbm, "Flow.DB");
    t.Open();
    ASSERT_TRUE(t.Locate("FlowNo", {db::Value("A001")}));
    const std::string got = t.FieldByName("FlowNameUtf8").AsString();
    if (k.stored.empty()) {
      EXPECT_EQ(got.size(), 248u);
    } else {
      EXPECT_EQ(got, k.stored);
    }
  }
  delete io;
  io = nullptr;
  IoForm = nullptr;

  // The ledger: with 可修改 off the grid is read-only and a delete is refused.
  auto& p = ShowLedger();
  EXPECT_FALSE(p.FlowDg->ReadOnly);
  QTest::mouseClick(p.Flow_EditChk, Qt::LeftButton);
  EXPECT_TRUE(p.FlowDg->ReadOnly);
  dm->Flow_.First();
  (*dlg).Yes();
  p.FlowDn->BtnClick(TsDbNavigator::nbDelete);
  EXPECT_EQ(Messages().back(), "不可修改或刪除");
  db::Table t(base->dbm, "Flow.DB");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(RosterTest, PagesFit) {
  Start();
  Flow("A001", "王大明");
  auto& p = ShowLedger();
  (void)p;
  const auto ledger = CheckPageLayout(trans->Page("FlowTs"), "Trans_FlowTs");
  EXPECT_TRUE(ledger.empty()) << ::testing::PrintToString(ledger);
  delete trans;
  trans = nullptr;
  TransForm = nullptr;
  auto& c = ShowCashier();
  (void)c;
  const auto cashier = CheckPageLayout(io->Page("FlowTs"), "Io_FlowTs");
  EXPECT_TRUE(cashier.empty()) << ::testing::PrintToString(cashier);
}

// As a user: sort, search and total on the ledger page; a new connection to the data folder
// finds the totals.
TEST_F(RosterTest, EndToEnd) {
  Start();
  Flow("A001", "甲");
  Entry("A001", " 1090105", 1, "借", 80);
  auto& p = ShowLedger();
  trans->findChild<TsRadioGroup*>("Flow_CalcRg")->SetItemIndex(0);
  p.Flow_FindEd->setFocus();
  QTest::keyClicks(p.Flow_FindEd, "A001");
  QTest::keyClick(p.Flow_FindEd, Qt::Key_Return);
  EXPECT_EQ(Code(), "A001");
  QTest::mouseClick(p.Flow_CalcBn, Qt::LeftButton);
  trans->hide();
  db::Table t(start.folders.Data(), "Flow.DB");
  t.Open();
  ASSERT_TRUE(t.Locate("FlowNo", {db::Value("A001")}));
  EXPECT_DOUBLE_EQ(t.FieldByName("Dmny").AsFloat(), 80);
  EXPECT_DOUBLE_EQ(t.FieldByName("金額").AsFloat(), 80);
}

}  // namespace
