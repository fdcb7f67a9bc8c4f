// The query page on real tables: 查詢 shows what a reading statement gives and refuses one
// that writes, 執行 runs what is typed, the engine's own message on an error, and the typed
// filter on the notes.
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/cashier/IoFixture.h"

namespace {

class IoQryTest : public IoTest {
 protected:
  void Open() {
    Start();
    AddCashCompany("1", "青松");
    for (const char* no : {"A1", "A2", "B1"})
      AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {"金額", "5"}});
    Show();
  }
  void Run(QPushButton* b, const std::string& sql, const std::string& db = "dbm_name") {
    io->sQuery1Ed->setText(QString::fromStdString(db));
    io->sQuery1Mo->setPlainText(QString::fromStdString(sql));
    (*dlg).Clear();
    b->click();
  }
  int Notes() {
    db::Table t(base->dbm, "Tkt.DB");
    t.Open();
    return t.RecordCount();
  }
};

TEST_F(IoQryTest, QueryReadsExecuteWrites) {
  Open();
  Run(io->SqlBn, "select 票據號碼, 金額 from Tkt.DB where 票據號碼 like 'A%' order by 票據號碼");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  ASSERT_TRUE(dm->DmSql_.Active());
  EXPECT_EQ(dm->DmSql_.RecordCount(), 2);
  EXPECT_EQ(io->IoQryDg->model()->rowCount(), 2);

  Run(io->SqlBn, "delete from Tkt.DB");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(dm->DmSql_.Active());
  EXPECT_EQ(Notes(), 3);

  Run(io->ExecSqlBn, "update Tkt.DB set 金額 = 9 where 票據號碼 = 'B1'");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  db::Table t(base->dbm, "Tkt.DB");
  t.Open();
  ASSERT_TRUE(t.Locate("票據號碼", {db::Value("B1")}));
  EXPECT_EQ(t.FieldByName("金額").AsFloat(), 9);

  // 執行 of a select gives the table's rows to edit.
  Run(io->ExecSqlBn, "select * from Tkt.DB where 票據號碼 = 'A1'");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  ASSERT_TRUE(dm->DmSql_.Active());
  ASSERT_TRUE(dm->DmSql_.CanModify());
  dm->DmSql_.Edit();
  dm->DmSql_.FieldByName("金額").SetAsFloat(7);
  io->IoQryDn->ButtonAt(TsDbNavigator::nbPost)->click();
  t.Refresh();
  ASSERT_TRUE(t.Locate("票據號碼", {db::Value("A1")}));
  EXPECT_EQ(t.FieldByName("金額").AsFloat(), 7);

  // The engine's own words.
  Run(io->SqlBn, "select nosuchfield from Tkt.DB");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("nosuchfield"), std::string::npos) << Messages()[0];

  // The workstation's own tables by their database name.
  Run(io->SqlBn, "select count(*) from sqlite_master", "dbm_pri_name");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(dm->DmSql_.GetDatabase(), &base->dbm_pri);
}

TEST_F(IoQryTest, FilterOnTheNotesByTheirName) {
  Open();
  io->QryTableEd->setText("票據號碼 = 'A*'");
  for (const char* name : {" 票據", "票據 / 日記帳"}) {
    io->QryTableNameEd->setText(name);
    io->QryTableBn->click();
    EXPECT_FALSE(dm->Tkt_.Filtered()) << name;
    EXPECT_EQ(dm->Tkt_.RecordCount(), 3) << name;
  }
  io->QryTableNameEd->setText("票據");
  io->QryTableBn->click();
  EXPECT_TRUE(dm->Tkt_.Filtered());
  EXPECT_EQ(dm->Tkt_.RecordCount(), 2);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  io->QryTableEd->setText("票據號碼 = ");
  io->QryTableBn->click();
  EXPECT_EQ(Messages().size(), 1u);
}

}  // namespace
