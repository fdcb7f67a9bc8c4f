// The cashier's lookup page 查名冊 on real tables: keyword mode and the nearest row; the
// roster page's table is left alone.
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>

#include "foundation/sTable_Edits.h"
#include "roster/QryFlowPage.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/roster/RosterFixture.h"

namespace {

std::vector<std::string> Rows(TsTable& t) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("FlowNo").AsString());
  return out;
}

TEST_F(RosterTest, CashierLookupPage) {
  Start();
  Flow("A001", "王大明");
  Flow("A002", "李小明");
  Flow("A003", "陳一");
  Flow("B001", "別家", {}, "2");
  auto& roster = ShowCashier();
  (void)roster;
  roster::TQryFlowPage& p = *io->QryFlowPage;
  EXPECT_FALSE(io->Pgc->isTabVisible(io->Pgc->indexOf(io->Page("QryFlowTs")))) << "松原教會 only";
  io->Pgc->setTabVisible(io->Pgc->indexOf(io->Page("QryFlowTs")), true);
  io->Pgc->setCurrentWidget(io->Page("QryFlowTs"));
  QApplication::processEvents();
  const std::string rosterRow = Code();

  // Keyword mode: the names holding the text; a blank text shows the whole pair.
  p.QryFlow_KeyBox->setCurrentIndex(1);
  p.QryFlow_KeyWord_Chk->setChecked(true);
  p.QryFlow_FindEd->setText("明");
  QTest::keyClick(p.QryFlow_FindEd, Qt::Key_Return);
  EXPECT_EQ(Rows(dm->QryFlow_).size(), 2u);
  p.QryFlow_FindEd->setText(" ");
  QTest::keyClick(p.QryFlow_FindEd, Qt::Key_Return);
  EXPECT_EQ(Rows(dm->QryFlow_).size(), 3u);
  // Keyword off: the whole roster, on the nearest row by code.
  p.QryFlow_FindEd->setText("明");
  QTest::keyClick(p.QryFlow_FindEd, Qt::Key_Return);
  p.QryFlow_KeyBox->setCurrentIndex(0);
  p.QryFlow_KeyWord_Chk->setChecked(false);
  p.QryFlow_FindEd->setText("A002");
  QTest::keyClick(p.QryFlow_FindEd, Qt::Key_Return);
  EXPECT_EQ(dm->QryFlow_.FieldByName("FlowNo").AsString(), "A002");
  EXPECT_EQ(dm->QryFlow_.RecordCount(), 3);
  EXPECT_EQ(Code(), rosterRow) << "the roster page's table did not move";

  const auto problems = CheckPageLayout(io->Page("QryFlowTs"), "Io_QryFlowTs");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
