// End to end on the roster's statistics page: the real start window and windows; roster rows
// taken from the journal entries are in the roster grid of the next run.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "roster/FlowPage.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// The start window shows the dialog modally, so the click that opens it does not return until the
// dialog closes. The timer therefore has to be set up before that click; it ticks inside the
// dialog's own event loop and waits there until the dialog is visible.
void WhileShown(QDialog* dialog, std::function<void()> work) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, dialog, work] {
    if (!dialog->isVisible()) return;
    // Stopped before work runs: work can pump events, and a timer still ticking would then start
    // it a second time.
    timer->stop();
    timer->deleteLater();
    work();
    dialog->reject();
  });
  timer->start(1);
}

void LogIn() {
  LoggedIn = false;
  QlnForm->IdEd->setText("u1");
  QlnForm->PwdEd->setText("pw");
}

TEST(RosterEndToEnd, RowsTakenFromTheEntriesAreThereInTheNextRun) {
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nAcCono=1\nAcTp=A\n");
  {
    db::Database& data = start.folders.Data();
    data.ExecDirect("insert into Co (CoNo, Co) values ('1', '青松')");
    // Dates carry a leading space before year 109, month and day, so ' 1090105' is 5 January 2020.
    // No roster row is written here, so what the second run finds must come from these two
    // entries.
    data.ExecDirect("insert into \"AcChkr\" (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"金額\", FlowNo, FlowName) "
                    "values ('1', 'A', ' 1090105', 1, 1, 10, 'C01', '王大明'), ('1', 'A', ' 1090106', 2, 1, 20, 'C02', '李四')");
    db::Table pwd(data, "Pwd.DB");
    pwd.Open();
    pwd.Append();
    pwd.FieldByName("ID").SetAsString("u1");
    pwd.FieldByName("PWD").SetAsString(HashPassword("pw"));
    pwd.FieldByName("NAME").SetAsString("會計員");
    pwd.FieldByName("TABSHEETS").SetAsString("ALL");
    pwd.FieldByName("DISABLEOBJS").SetAsString("NONE");
    pwd.FieldByName("NONEDITOBJS").SetAsString("NONE");
    pwd.Post();
  }
  TestDialogs dlg;
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  WhileShown(TransForm, [&] {
    TTransForm* t = TransForm;
    t->Pgc->setCurrentWidget(t->Page("WkTs"));
    t->WkPgc->setCurrentWidget(t->Page("FlowTs"));
    t->FlowPage->FlowPgc2->setCurrentWidget(t->Page("FlowPgc2_StatTs"));
    (*dlg).Yes();
    // The Yes is queued before the click because the question comes up while the click is still
    // being handled.
    t->findChild<QPushButton*>("AcChkr_to_FlowBn")->click();
  });
  QlnForm->TransBn->click();
  quillon_entry::FreeForms();

  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  std::vector<std::string> shown;
  WhileShown(TransForm, [&] {
    TTransForm* t = TransForm;
    t->Pgc->setCurrentWidget(t->Page("WkTs"));
    t->WkPgc->setCurrentWidget(t->Page("FlowTs"));
    QApplication::processEvents();
    TsTable& flow = Dm->Flow_;
    // Reads the roster's dataset, not the painted cells. FlowNo and FlowName come from the
    // entries, while the group 分錄補入 is in no inserted row and is added by the taking.
    for (flow.First(); !flow.Eof(); flow.Next())
      shown.push_back(flow.FieldByName("FlowNo").AsString() + "|" + flow.FieldByName("FlowName").AsString() + "|" +
                      flow.FieldByName("Groups").AsString());
  });
  QlnForm->TransBn->click();
  EXPECT_EQ(shown, (std::vector<std::string>{"C01|王大明|分錄補入", "C02|李四|分錄補入"}));
  quillon_entry::FreeForms();
  LoggedIn = false;
}

}  // namespace
