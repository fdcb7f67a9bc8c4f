// End to end: the real start window, the real modules and windows in their order, on a
// folder with two companies; what the ledger window chose is where the next run starts.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "foundation/CompanyLoad.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// Runs work once the dialog is up (it is shown modally by the start window), then closes it.
void WhileShown(QDialog* dialog, std::function<void()> work) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, dialog, work] {
    if (!dialog->isVisible()) return;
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

void AddUser(StartFolder& start) {
  db::Table pwd(start.folders.Data(), "Pwd.DB");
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

TEST(EndToEnd, TheSecondRunOpensOnTheCompanyChosen) {
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nAcCono=1\nAcTp=A\n");
  for (const auto& [no, name] : {std::pair{"1", "青松一"}, std::pair{"2", "青松二"}}) {
    db::Table co(start.folders.Data(), "Co.DB");
    co.Open();
    co.Append();
    co.FieldByName("CoNo").SetAsString(no);
    co.FieldByName("Co").SetAsString(name);
    co.FieldByName("RepTitle").SetAsString(std::string(name) + "報表");
    co.Post();
  }
  AddUser(start);
  TestDialogs dlg;

  // First run: log in, 會計, switch to company 2 on the settings page, close.
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  bool switched = false;
  WhileShown(TransForm, [&] {
    EXPECT_EQ(CurCoNo, "1");
    TransForm->Pgc->setCurrentWidget(TransForm->Page("WkTs"));
    TransForm->WkPgc->setCurrentWidget(TransForm->Page("BatchTs"));
    TransForm->AcConoEd->setText("2");
    TransForm->AcTpEd->setText("A");
    TransForm->AcCoBn->click();
    switched = CurCoNo == "2" && CoName == "青松二" && RepTitle == "青松二報表";
    // Two money decimals and the 8/1 fiscal year, as a user types and ticks them.
    auto* decimals = TransForm->findChild<QLineEdit*>("RoundMnydEd");
    decimals->setFocus();
    decimals->selectAll();
    QTest::keyClicks(decimals, "2");
    QTest::keyClick(decimals, Qt::Key_Return);
    // The year options shut each other out: the calendar year is cleared first.
    auto* calendarYear = TransForm->findChild<QCheckBox*>("Ac_YearTransChk");
    if (calendarYear->isChecked()) QTest::mouseClick(calendarYear, Qt::LeftButton);
    QTest::mouseClick(TransForm->findChild<QCheckBox*>("Ac_YearTrans87Chk"), Qt::LeftButton);
  });
  QlnForm->TransBn->click();
  EXPECT_TRUE(switched);
  EXPECT_FALSE(TransForm->isVisible());
  quillon_entry::FreeForms();
  CurCoNo = "1";
  CoName.clear();

  // Second run on the same folder and settings file.
  quillon_entry::CreateForms();
  EXPECT_EQ(TransForm->AcConoEd->text().toStdString(), "2");
  QlnForm->show();
  LogIn();
  std::string opened, name, decimals;
  bool augustYear = false;
  WhileShown(TransForm, [&] {
    opened = CurCoNo + CurTp;
    name = CoName;
    decimals = TransForm->findChild<QLineEdit*>("RoundMnydEd")->text().toStdString();
    augustYear = TransForm->findChild<QCheckBox*>("Ac_YearTrans87Chk")->isChecked();
  });
  QlnForm->TransBn->click();
  EXPECT_EQ(opened, "2A");
  EXPECT_EQ(name, "青松二");
  EXPECT_EQ(decimals, "2");
  EXPECT_EQ(RoundMnyd, 2);
  EXPECT_TRUE(augustYear);
  quillon_entry::FreeForms();
  LoggedIn = false;
  EXPECT_TRUE(dlg->Log().empty());
}

// 維護 and 結束 of the start window both show the backup window; a finished backup goes back
// to the start window in the first case and ends the program in the second.
TEST(EndToEnd, AFinishedBackupReturnsToTheStartWindowOrEndsTheProgram) {
  for (const bool exitMode : {false, true}) {
    SCOPED_TRACE(exitMode ? "exit" : "maintain");
    StartFolder start;
    start.WriteInit(std::string("UpdatedVer=") + TTransForm::kFileVersion + "\n");
    AddUser(start);
    TestDialogs dlg;
    quillon_entry::CreateForms();
    QlnForm->show();
    LogIn();
    const std::filesystem::path back = std::filesystem::path(start.Dir) / "Backup";
    bool pressed = false, closedByBackup = false;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      if (!AbackForm->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      AbackForm->ToEd->setText(QString::fromStdString(back.string()));
      dlg->Yes();
      QTest::mouseClick(AbackForm->BackBn, Qt::LeftButton);
      pressed = true;
      closedByBackup = !AbackForm->isVisible();
      if (AbackForm->isVisible()) AbackForm->reject();  // never hang the run
    });
    timer->start(1);
    QTest::mouseClick(exitMode ? QlnForm->ExitBn : QlnForm->MaintainBn, Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(closedByBackup) << "the finished backup closes the backup window";
    EXPECT_EQ(QlnForm->isVisible(), !exitMode);
    bool archived = false;
    for (const auto& e : std::filesystem::directory_iterator(back))
      archived = archived || (e.path().filename().string().rfind("data", 0) == 0 && e.path().extension() == ".kvb");
    EXPECT_TRUE(archived);
    quillon_entry::FreeForms();
    LoggedIn = false;
  }
}

}  // namespace
