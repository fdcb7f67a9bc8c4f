// The roster query page on real tables: the ledger's local query under a table of criteria,
// its restore, the read-only SQL run, and the cashier's statement generator.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "foundation/BaseDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/roster/RosterFixture.h"

namespace {

// Runs the ledger's criteria query, its restore, typed SELECT statements and the cashier's
// generated SQL against a handful of seeded counterparties. Books() writes the rows before a
// window is shown; a test then fills the page's edits, triggers the handler and compares the
// returned count with the codes in the grid. The grid reads the shared dm datasets, while Hits()
// and the local db::Table objects open Flow.DB a second time to see what is really stored.
class RosterQueryTest : public RosterTest {
 protected:
  // Five counterparties: A001 with an entry in every month Jan–Mar 109, A002 missing February,
  // A003 without entries, A004 flagged "z", A005 in group G.
  void Books() {
    Start();
    Flow("A001", "甲", {{"列印", "A"}});
    Flow("A002", "乙", {{"列印", "A"}});
    Flow("A003", "丙", {{"列印", "A"}});
    Flow("A004", "丁", {{"列印", "z"}});
    Flow("A005", "戊", {{"列印", "A"}, {"Groups", "G"}});
    int day = 1;
    // day runs on through all the entries, so no two share a voucher number. With 借-貸 a month
    // holding one of the 100 debits sums to 100, and A005's single credit of 40 gives -40.
    for (const char* d : {" 1090110", " 1090210", " 1090310"}) Entry("A001", d, day++, "借", 100);
    for (const char* d : {" 1090115", " 1090315"}) Entry("A002", d, day++, "借", 100);
    Entry("A004", " 1090120", day++, "借", 100);
    Entry("A005", " 1090125", day++, "貸", 40);
  }
  // Reads the marks from the stored table, not from the grid's dataset: a query leaves V in Tag on
  // the rows it hit.
  std::vector<std::string> Hits() {
    std::vector<std::string> out;
    db::Table t(base->dbm, "Flow.DB");
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("Tag").AsString() == "V") out.push_back(t.FieldByName("FlowNo").AsString());
    return out;
  }
  void Set(TsEdit* e, const std::string& text) { e->setText(QString::fromStdString(text)); }
};

// The cases share one page and build on each other. A set() changes just what differs from the
// case before, which is why several begin by clearing the previous criterion; reordering them
// changes what is asked.
TEST_F(RosterQueryTest, LocalQueryCriteria) {
  Books();
  auto& p = ShowLedger();
  trans->findChild<TsRadioGroup*>("Flow_CalcRg")->SetItemIndex(0);  // 借-貸
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<std::string> hits;
  } cases[] = {
      {"defaults: 列印 <> z, no code without entries", [] {}, {"A001", "A002", "A005"}},
      {"every month needs an entry within the bounds",
       [&] {
         // A001 has 100 in January, February and March, each at least 50. A002 has nothing in
         // February and A005's January is -40, so both drop out.
         Set(p.PrnFlow_MonMny1Ed, "50");
       },
       {"A001"}},
      {"a month's sum above the upper bound",
       [&] {
         Set(p.PrnFlow_MonMny1Ed, "");
         // A001 and A002 reach 100 in the months they have, which is over 90. A005 stays below it
         // but has no entry in February or March, and is no hit either.
         Set(p.PrnFlow_MonMny2Ed, "90");
       },
       {}},
      {"指定群組 with a blank text: only blank groups",
       [&] {
         Set(p.PrnFlow_MonMny2Ed, "");
         p.PrnFlowGroupsChk->setChecked(true);
       },
       {"A001", "A002"}},
      {"指定群組 G",
       [&] { Set(p.PrnFlowGroupsEd, "G"); },
       {"A005"}},
      {"an entry date window",
       [&] {
         // The edit still holds G; unticking the box is enough to drop the criterion.
         p.PrnFlowGroupsChk->setChecked(false);
         Set(p.PrnFlow_AcDate1Ed, "1090201");
         // A001's 1090210 lies inside the window, A002's 1090115 and 1090315 on either side of it.
         Set(p.PrnFlow_AcDate2Ed, "1090229");
       },
       {"A001"}},
      {"列印 = z", [&] {
         // A004's one entry is of January, outside the February window, so the dates are cleared
         // before asking for 列印 = z.
         Set(p.PrnFlow_AcDate1Ed, "");
         Set(p.PrnFlow_AcDate2Ed, "");
         p.PrnFlowPrnRg->SetItemIndex(0);
       },
       {"A004"}},
  };
  for (const Case& c : cases) {
    c.set();
    const int n = p.Flow_QryBnClick();
    EXPECT_EQ(n, static_cast<int>(c.hits.size())) << c.name;
    EXPECT_EQ(p.FlowQryLb->text().toStdString(), "符合條件之筆數： " + std::to_string(c.hits.size())) << c.name;
    EXPECT_EQ(Codes(), c.hits) << c.name << ": the grid shows the hits";
  }
  ASSERT_NE(PrnFlowCriteria, nullptr);
  EXPECT_EQ(*PrnFlowCriteria, (std::vector<std::string>{"列印別 = z "}));
  // The sums of a hit by the amount rule.
  db::Table t(base->dbm, "Flow.DB");
  t.Open();
  ASSERT_TRUE(t.Locate("FlowNo", {db::Value("A004")}));
  EXPECT_DOUBLE_EQ(t.FieldByName("金額").AsFloat(), 100);

  // The period walk: 1091215 … 1100210 makes three periods.
  Set(p.PrnFlow_AcDate1Ed, "1091215");
  Set(p.PrnFlow_AcDate2Ed, "1100210");
  Set(p.PrnFlow_MonMny1Ed, "1");
  // Reads the edits into the criteria and period lists without running a query.
  ASSERT_TRUE(p.ReadFlowQueryCriteria());
  EXPECT_EQ(*PrnFlowMonStarts, (std::vector<std::string>{" 1091215", " 1100101", " 1100201"}));
  // The last period ends with its month, not at the 1100210 that was typed. The first one, by
  // contrast, starts at the typed day.
  EXPECT_EQ(PrnFlowMonEnds->back(), " 1100228");
  // A wrong date: nothing runs.
  Set(p.PrnFlow_AcDate1Ed, "1091399");
  EXPECT_EQ(p.Flow_QryBnClick(), -1);
  EXPECT_NE(Messages().back().find("Wrong Date"), std::string::npos);
}

TEST_F(RosterQueryTest, RestoreAndSearchLeaveQueryMode) {
  Books();
  auto& p = ShowLedger();
  trans->findChild<TsRadioGroup*>("Flow_CalcRg")->SetItemIndex(0);  // 借-貸
  Set(p.PrnFlow_MonMny1Ed, "50");
  ASSERT_EQ(p.Flow_QryBnClick(), 1);
  EXPECT_EQ(Codes().size(), 1u);
  // Restoring brings back all five codes and resets the count label.
  QTest::mouseClick(p.Flow_UnQryBn, Qt::LeftButton);
  EXPECT_EQ(Codes().size(), 5u);
  EXPECT_EQ(p.FlowQryLb->text().toStdString(), "符合筆數");
  ASSERT_EQ(p.Flow_QryBnClick(), 1);
  QTest::mouseClick(p.Flow_FindBn, Qt::LeftButton);  // a roster search
  EXPECT_EQ(Codes().size(), 5u);
  EXPECT_EQ(Hits(), (std::vector<std::string>{"A001"})) << "the marks stay in the table";
  EXPECT_EQ(p.FlowDg->DataSource(), &dm->FlowDs);
  // The rules are back: a blank name is refused.
  dm->Flow_.First();
  dm->Flow_.Edit();
  dm->Flow_.FieldByName("FlowName").SetAsString("");
  // Post must throw here: the check on the name has to work again once query mode is left.
  EXPECT_THROW(dm->Flow_.Post(), db::EAbort);
  db::Table t(base->dbm, "Flow.DB");
  t.Open();
  ASSERT_TRUE(t.Locate("FlowNo", {db::Value("A001")}));
  EXPECT_EQ(t.FieldByName("FlowName").AsString(), "甲");
}

TEST_F(RosterQueryTest, ReadOnlySqlRun) {
  Books();
  auto& p = ShowLedger();
  // The word update stands inside a string literal, so the statement must still count as a plain
  // select. It hits A001 and A002.
  p.Flow_QryMo->setPlainText("select * from Flow where FlowNo <= 'A002' and FlowName <> 'update ' order by FlowNo");
  EXPECT_EQ(p.Flow_RunSqlBnClick(), 2);
  EXPECT_TRUE(p.FlowQry_MultiPcChk->isChecked());
  EXPECT_EQ(p.FlowDg->DataSource(), &dm->Ds1);
  dm->Qry1_.First();
  ASSERT_TRUE(dm->Qry2_.Active()) << "the current row's entries";
  // The order by puts A001 first, and A001 has three entries.
  EXPECT_EQ(dm->Qry2_.RecordCount(), 3);
  for (const char* sql : {"drop table Flow", "attach database ':memory:' as x", "delete from Flow"}) {
    p.Flow_QryMo->setPlainText(sql);
    EXPECT_EQ(p.Flow_RunSqlBnClick(), -1) << sql;
    EXPECT_EQ(Messages().back(), std::string(" Select only :[") + sql + "]");
  }
  p.Flow_QryMo->setPlainText("select * from NoSuchTable");
  // A select that fails to open returns 0, unlike the -1 of a refused statement.
  EXPECT_EQ(p.Flow_RunSqlBnClick(), 0);
  db::Table t(base->dbm, "Flow.DB");
  t.Open();
  // All five rows are still there, so the refused drop and delete never reached the table.
  EXPECT_EQ(t.RecordCount(), 5);
  p.Flow_UnQryBnClick();
  EXPECT_FALSE(p.FlowQry_MultiPcChk->isChecked());
  EXPECT_EQ(p.FlowDg->DataSource(), &dm->FlowDs);
}

TEST_F(RosterQueryTest, CashierGeneratedStatementRuns) {
  Books();
  Flow("B'1", "引號");
  auto& c = ShowCashier();
  Set(c.PrnFlowNo1Ed, "B'1");
  Set(c.PrnFlowNo2Ed, "B'1");
  Set(c.PrnFlow_AdrsLenEd, "");
  ASSERT_TRUE(c.FlowSqlBnClick());
  const std::string sql = c.Flow_QryMo->toPlainText().toStdString();
  // The quote inside the code must be doubled, or the literal would end after B. Running the
  // statement below proves that it finds the row.
  EXPECT_NE(sql.find("FlowNo >= 'B''1'"), std::string::npos) << sql;
  db::Query q(base->dbm, sql);
  q.UserSql = true;
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("FlowName").AsString(), "引號");
  c.FlowPgc2->setCurrentWidget(io->Page("FlowPgc2_SelfQryTs"));
  QApplication::processEvents();
}

TEST_F(RosterQueryTest, QueryPagesFit) {
  Books();
  auto& p = ShowLedger();
  p.FlowPgc2->setCurrentWidget(trans->Page("FlowPgc2_QryTs"));
  QApplication::processEvents();
  const auto ledger = CheckPageLayout(trans->Page("FlowTs"), "Trans_FlowTs_Query");
  EXPECT_TRUE(ledger.empty()) << ::testing::PrintToString(ledger);
  // The ledger window goes before the cashier's is made. Both pointers are cleared because
  // TearDown deletes whatever trans still points to.
  delete trans;
  trans = nullptr;
  TransForm = nullptr;
  auto& c = ShowCashier();
  c.FlowPgc2->setCurrentWidget(io->Page("FlowPgc2_QryTs"));
  QApplication::processEvents();
  const auto cashier = CheckPageLayout(io->Page("FlowTs"), "Io_FlowTs_Query");
  EXPECT_TRUE(cashier.empty()) << ::testing::PrintToString(cashier);
}

}  // namespace
