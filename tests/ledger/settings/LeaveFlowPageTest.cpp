// Leaving the maintenance page's 流量代號 posts the roster row being typed.
#include <QTabWidget>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "ledger/Trans.h"
#include "tests/fixtures/DataModules.h"

namespace {

// Drives the real window over a test database: rows are typed into the roster table, the page
// control is switched, and the table's state and row count show whether the row was posted.
struct LeaveFlowPage : DataModulesTest {
  std::unique_ptr<TTransForm> form;
  void SetUp() override {
    DataModulesTest::SetUp();
    Dm = dm.get();
    form = std::make_unique<TTransForm>();
    dm->Flow_.Close();
    dm->Flow_.SetIndexFieldNames("Cono;Tp;FlowNo");
    dm->Flow_.Open();
    TDm::RangeOnPair(dm->Flow_);
  }
  void TearDown() override {
    // The window goes first, while Dm still points at the module the base fixture is about to take
    // down.
    form.reset();
    Dm = nullptr;
    DataModulesTest::TearDown();
  }
};

TEST_F(LeaveFlowPage, PendingRowIsPosted) {
  form->WkPgc->setCurrentWidget(form->Page("FlowTs"));
  dm->Flow_.Append();
  dm->Flow_.FieldByName(FldCoNo).SetAsString("1");
  dm->Flow_.FieldByName(FldTp).SetAsString("A");
  dm->Flow_.FieldByName(FldFlowNo).SetAsString("A0001");
  dm->Flow_.FieldByName(FldFlowName).SetAsString("王小明");
  form->WkPgc->setCurrentWidget(form->Page("PwdTs"));
  EXPECT_EQ(dm->Flow_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from Flow where FlowNo = 'A0001'"), 1);

  // A row being edited is posted the same way; leaving another page leaves it alone.
  dm->Flow_.Edit();
  dm->Flow_.FieldByName(FldFlowName).SetAsString("王大明");
  // The page being left here is PwdTs, not FlowTs, so the edit stays open; only the later switch
  // away from FlowTs posts it.
  form->WkPgc->setCurrentWidget(form->Page("CoTs"));
  EXPECT_EQ(dm->Flow_.State(), db::DataSetState::Edit);
  form->WkPgc->setCurrentWidget(form->Page("FlowTs"));
  form->WkPgc->setCurrentWidget(form->Page("SpareMnyTs"));
  EXPECT_EQ(dm->Flow_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from Flow where FlowName = '王大明'"), 1);
}

}  // namespace
