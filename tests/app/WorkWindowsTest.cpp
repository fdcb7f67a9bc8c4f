// What the program entry installs between the modules and the windows: the cashier module's
// questions answered from the ledger window, the pickers' way back to their work window, and
// the help buttons opening the help window.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>

#include "foundation/sTable_Edits.h"
#include "roster/FlowPage.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

TEST(WorkWindows, LedgerWindowAnswersTheCashierModule) {
  StartFolder start;
  start.WriteInit("UpdatedVer=" + std::string(TTransForm::kFileVersion) + "\n");
  {
    db::Table co(start.folders.Data(), "Co.DB");
    co.Open();
    co.Append();
    co.FieldByName("CoNo").SetAsString("1");
    co.FieldByName("Co").SetAsString("青松");
    co.Post();
  }
  TestDialogs dlg;
  quillon_entry::CreateForms();
  TDmWindows& w = Dm->Windows();
  EXPECT_EQ(&w, quillon_entry::WorkWindows);
  // Hidden: no answer, nothing locked.
  EXPECT_FALSE(w.FlowNewSettings().has_value());
  EXPECT_FALSE(w.FlowEditLocked());
  // The picker's way back shows the window it was called from (without a login the window
  // opens nothing).
  quillon_entry::Pickers->ShowWorkWindow("Trans");
  QApplication::processEvents();
  EXPECT_TRUE(TransForm->isVisible());
  EXPECT_TRUE(w.FlowNewSettings().has_value());
  EXPECT_FALSE(w.FlowEditLocked());  // not on the roster page
  TransForm->Pgc->setCurrentWidget(TransForm->Page("WkTs"));
  TransForm->WkPgc->setCurrentWidget(TransForm->Page("FlowTs"));
  auto* editable = TransForm->findChild<QCheckBox*>("Flow_EditChk");
  ASSERT_NE(editable, nullptr);
  EXPECT_TRUE(editable->isChecked()) << "the ledger's roster starts editable";
  EXPECT_FALSE(w.FlowEditLocked());
  editable->setChecked(false);
  EXPECT_TRUE(w.FlowEditLocked());  // 可修改 not ticked
  TransForm->hide();
  EXPECT_FALSE(w.FlowEditLocked());
  // A help button opens the help window on its topic, without waiting.
  auto* help = TransForm->findChild<QPushButton*>("Cbn1");
  ASSERT_NE(help, nullptr);
  BaseDm->sn.SetActive(true);  // as the start window does before a work window
  BaseDm->OpenDatabases();
  help->click();
  EXPECT_TRUE(DocForm->isVisible());
  DocForm->hide();
  // The counterparty picker's key reaches the roster page's key box.
  quillon_entry::Pickers->Flow().FlowKeyBox->setCurrentIndex(1);
  EXPECT_EQ(TransForm->FlowPage->FlowKeyBox->currentText().toStdString(), "流量名稱");
  quillon_entry::FreeForms();
  EXPECT_TRUE(dlg->Log().empty());
}

}  // namespace
