// The start window on a real data folder, offscreen: layout, keys, login against Pwd.DB,
// rights on the real work-window shells, launchers and the version gate.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>

#include "cashier/Io.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "ledger/Trans.h"
#include "maintenance/Aback.h"
#include "tests/fixtures/TestDialogs.h"
#include "tests/fixtures/StartFolder.h"

namespace {

// Once the dialog shows, runs the check and closes the dialog (it is shown modally by the
// code under test).
class WhenShown {
 public:
  // The code under test blocks in exec(), so a timer ticking inside that loop does the looking.
  // Create the object before the call that opens the dialog and keep it alive until that call
  // returns. If the dialog never opens, nothing happens and the polling ends with the object.
  WhenShown(QDialog* dialog, std::function<void()> check) {
    QObject::connect(&timer_, &QTimer::timeout, [this, dialog, check] {
      if (!dialog->isVisible()) return;
      // The timer stops first, because the check may run events itself and a further tick would
      // then run it a second time.
      timer_.stop();
      ++shown;
      modal = dialog->isModal();
      if (check) check();
      dialog->reject();
    });
    timer_.start(1);
  }
  // Stays 0 when the dialog never opened, which is how tests prove that a window was not started.
  int shown = 0;
  bool modal = false;

 private:
  QTimer timer_;
};

// Gives the object names of the pages, not their captions, so a test that grants a page by caption
// still compares against its name.
std::set<std::string> VisibleTabs(QTabWidget* pgc) {
  std::set<std::string> out;
  for (int i = 0; i < pgc->count(); ++i)
    if (pgc->isTabVisible(i)) out.insert(pgc->widget(i)->objectName().toStdString());
  return out;
}

std::set<std::string> AllTabs(QTabWidget* pgc) {
  std::set<std::string> out;
  for (int i = 0; i < pgc->count(); ++i) out.insert(pgc->widget(i)->objectName().toStdString());
  return out;
}

class Qln : public ::testing::Test {
 protected:
  // The login state and the rights lists are globals, so a login made by one test would let the
  // next one in without a password.
  void SetUp() override {
    LoggedIn = false;
    LoginId.clear();
    LoginUserName.clear();
    UserTabSheets.clear();
    UserDisableObjs.clear();
    UserNonEditObjs.clear();
    ProgramVer.clear();
    NeedStruUpdate = false;
  }
  void TearDown() override {
    // The windows go first, while the data module still exists; only then is the global pointer
    // cleared and the module freed. Deleting the null pointers of a test that never called Start
    // does nothing.
    delete qln;
    delete io;
    delete trans;
    delete aback;
    BaseDm = nullptr;
    dm.reset();
    LoggedIn = false;
  }

  // Creates the module and the windows on a Quillon.ini that recorded updatedVer; the
  // organisation is one whose windows show every page (the cashier's 查名冊 among them).
  void Start(const std::string& updatedVer = TTransForm::kFileVersion) {
    // The organisation whose cashier window has every page (查名冊 is its own), so the rights
    // lists alone decide which tabs show.
    start.WriteInit("UpdatedVer=" + updatedVer + "\nCoName=松原教會\n");
    dm = std::make_unique<TBaseDm>();
    // The global is set before the windows are created, and the start window comes last, when the
    // three windows it opens already exist.
    BaseDm = dm.get();
    aback = new TAbackForm;
    trans = new TTransForm;
    io = new TIoForm;
    qln = new TQlnForm;
  }

  // A row of Pwd.DB; storedPwd is written as it is (a hash or a plain old password).
  void AddUser(const std::string& id, const std::string& storedPwd, const std::string& tabs,
               const std::string& disable = "NONE", const std::string& nonEdit = "NONE") {
    db::Table t(dm->dbm, "Pwd.DB");
    t.Open();
    t.Append();
    t.FieldByName("ID").SetAsString(id);
    t.FieldByName("PWD").SetAsString(storedPwd);
    t.FieldByName("NAME").SetAsString("名" + id);
    t.FieldByName("TABSHEETS").SetAsString(tabs);
    t.FieldByName("DISABLEOBJS").SetAsString(disable);
    t.FieldByName("NONEDITOBJS").SetAsString(nonEdit);
    // Written in small letters on purpose: the login test expects to find [AC.DB] in the global
    // list.
    t.FieldByName("READFILES").SetAsString("[ac.db]");
    t.Post();
  }

  std::string StoredPwd(const std::string& id) {
    db::Table t(dm->dbm, "Pwd.DB");
    t.Open();
    EXPECT_TRUE(t.Locate("ID", {db::Value(id)}));
    return t.FieldByName("PWD").AsString();
  }

  // Sets the texts directly without key events, so no focus moves and no button is pressed.
  void Type(const std::string& id, const std::string& pwd) {
    qln->IdEd->setText(QString::fromStdString(id));
    qln->PwdEd->setText(QString::fromStdString(pwd));
  }

  StartFolder start;
  TestDialogs dlg;
  std::unique_ptr<TBaseDm> dm;
  TAbackForm* aback = nullptr;
  TTransForm* trans = nullptr;
  TIoForm* io = nullptr;
  TQlnForm* qln = nullptr;
};

TEST_F(Qln, LayoutAndScreenshot) {
  // An old recorded version raises the structure gate, so the notice at the bottom has text in the
  // picture.
  Start("0.0.1");
  qln->show();
  QApplication::processEvents();
  EXPECT_EQ(qln->size(), QSize(356, 339));
  struct Bn {
    QPushButton* b;
    const char* name;
    const char* caption;
  };
  for (const Bn& b : {Bn{qln->IoBn, "IoBn", "出  納"}, Bn{qln->TransBn, "TransBn", "會  計"},
                      Bn{qln->ExitBn, "ExitBn", "結  束"}, Bn{qln->MaintainBn, "MaintainBn", "維  護"}}) {
    EXPECT_EQ(b.b->objectName(), b.name);
    EXPECT_EQ(b.b->text().toStdString(), b.caption);
    EXPECT_EQ(b.b->size(), QSize(90, 56));
    EXPECT_TRUE(b.b->isVisible());
  }
  // Two rows: 出納 left of 會計, 結束 left of 維護 below them; the fields below; the status last.
  EXPECT_LT(qln->IoBn->x(), qln->TransBn->x());
  EXPECT_EQ(qln->IoBn->y(), qln->TransBn->y());
  EXPECT_EQ(qln->ExitBn->x(), qln->IoBn->x());
  EXPECT_GE(qln->ExitBn->y(), qln->IoBn->geometry().bottom());
  EXPECT_EQ(qln->MaintainBn->x(), qln->TransBn->x());
  EXPECT_GT(qln->IdEd->y(), qln->ExitBn->geometry().bottom());
  EXPECT_GT(qln->PwdEd->y(), qln->IdEd->geometry().bottom());
  EXPECT_GT(qln->NeedUpdateLb->y(), qln->PwdEd->geometry().bottom());
  EXPECT_LE(qln->NeedUpdateLb->geometry().bottom(), 339);
  EXPECT_EQ(qln->IdTb->text().toStdString(), "帳");
  EXPECT_EQ(qln->PwdTb->text().toStdString(), "密");
  EXPECT_EQ(qln->IdTb->y(), qln->IdEd->y());
  EXPECT_EQ(qln->PwdEd->echoMode(), QLineEdit::Password);
  EXPECT_EQ(qln->NeedUpdateLb->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));
  EXPECT_EQ(qln->NeedUpdateLb->objectName(), "NeedUpdateLb");
  EXPECT_EQ(qln->IdEd->objectName(), "IdEd");
  EXPECT_EQ(qln->PwdEd->objectName(), "PwdEd");

  const QImage shot = qln->grab().toImage();
  const std::string path = std::string(QUILLON_BUILD_DIR) + "/qln_start_window.png";
  // The picture is only saved for people to look at. The test fails if it cannot be written, but
  // does not compare it with anything.
  EXPECT_TRUE(shot.save(QString::fromStdString(path)));
}

TEST_F(Qln, TabOrderAndEnterKeys) {
  Start();
  qln->show();
  qln->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(qln));
  EXPECT_TRUE(qln->IdEd->hasFocus());  // the id field takes the focus when the window activates

  std::vector<QWidget*> chain;
  QWidget* w = qln->TransBn;
  // Widgets that Tab passes over, such as labels, are skipped. The focus chain is a ring, so with
  // fewer than six stops it would come round to the first again and the comparison would fail.
  while (chain.size() < 6) {
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w);
    w = w->nextInFocusChain();
  }
  EXPECT_EQ(chain, (std::vector<QWidget*>{qln->TransBn, qln->IoBn, qln->ExitBn, qln->MaintainBn, qln->IdEd, qln->PwdEd}));

  QTest::keyClick(qln->IdEd, Qt::Key_Return);
  EXPECT_TRUE(qln->PwdEd->hasFocus());
  // The main Return key was used for the id field, and the keypad's Enter is used here; both must
  // move the focus on.
  QTest::keyClick(qln->PwdEd, Qt::Key_Enter);
  EXPECT_TRUE(qln->TransBn->hasFocus());
  // Enter on a focused button presses it: here the login fails.
  QTest::keyClick(qln->TransBn, Qt::Key_Return);
  // Both fields are still empty, so the one message shows that the key really pressed the button.
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{" Password Error "});
}

TEST_F(Qln, WrongPasswordKeepsTheProgramRunning) {
  Start();
  AddUser("u1", HashPassword("right"), "ALL");
  qln->show();
  // A wrong password, an unknown id, both fields blank and an id in the wrong case: ids are
  // compared with their case, so "U1" is not "u1".
  for (auto [id, pwd] : {std::pair{"u1", "wrong"}, std::pair{"nobody", "right"}, std::pair{"", ""},
                         std::pair{"U1", "right"}}) {
    Type(id, pwd);
    // The exit button is used because a failed login must not even let the program close.
    qln->ExitBn->click();
    EXPECT_FALSE(LoggedIn) << id;
    EXPECT_TRUE(qln->isVisible());
    EXPECT_TRUE(qln->IdEd->isVisible());
    EXPECT_EQ(qln->PwdEd->text().toStdString(), pwd);  // nothing else changes
  }
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>(4, " Password Error "));
  // The failed tries must not leave the module's table open behind them.
  EXPECT_FALSE(dm->BaseDmDt_.Active());
  // The next try may follow at once.
  WhenShown trans1(trans, nullptr);
  Type("u1", "right");
  qln->TransBn->click();
  EXPECT_TRUE(LoggedIn);
  EXPECT_EQ(trans1.shown, 1);
}

TEST_F(Qln, RightPasswordOpensTheLedgerWindowAndHidesTheFields) {
  Start();
  // The tabs list mixes the two windows, 會計 and 出納, with one page, 傳票. The page is given by its
  // caption and shows up below as ChkrTs.
  AddUser("u1", HashPassword("秘密 pass"), "[會計][出納][傳票]", "[calcts]");
  qln->show();
  Type("u1", "秘密 pass");
  const std::string elsewhere = start.Dir + "/Net";
  // The current folder is moved away first, so finding StartDir inside the ledger window proves
  // that the button sets it back.
  QDir::setCurrent(QString::fromStdString(elsewhere));
  bool minimised = false, sessionOn = false, cursorBack = false;
  std::string cwd;
  // These values hold only while the ledger window is open, so they are collected there and
  // compared after it has closed.
  WhenShown shown(trans, [&] {
    minimised = qln->isMinimized();
    sessionOn = dm->sn.Active();
    cursorBack = QApplication::overrideCursor() == nullptr;
    cwd = QDir::currentPath().toStdString();
  });
  // The click returns only after the ledger window has been shown and closed by the watcher.
  qln->TransBn->click();
  ASSERT_EQ(shown.shown, 1);
  EXPECT_TRUE(shown.modal);
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(sessionOn);
  EXPECT_TRUE(cursorBack);
  EXPECT_EQ(cwd, StartDir);

  EXPECT_TRUE(LoggedIn);
  EXPECT_EQ(LoginId, "u1");
  EXPECT_EQ(LoginUserName, "名u1");
  EXPECT_EQ(UserTabSheets, "[傳票]");  // the two window items are taken out of the list
  // The lists are kept in capitals whatever the case in the table, so later lookups need not care
  // how the rights were typed.
  EXPECT_EQ(UserDisableObjs, "[CALCTS]");
  EXPECT_EQ(UserReadFiles, "[AC.DB]");
  for (QWidget* w : {static_cast<QWidget*>(qln->IdTb), static_cast<QWidget*>(qln->IdEd),
                     static_cast<QWidget*>(qln->PwdTb), static_cast<QWidget*>(qln->PwdEd)})
    EXPECT_TRUE(w->isHidden());
  EXPECT_TRUE(qln->IdEd->text().isEmpty());
  // The password is wiped and not just hidden with its field.
  EXPECT_TRUE(qln->PwdEd->text().isEmpty());
  EXPECT_EQ(VisibleTabs(trans->Pgc), std::set<std::string>{"ChkrTs"});
  // After the window: sessions off, the start window back.
  EXPECT_FALSE(dm->sn.Active());
  EXPECT_FALSE(dm->sn_comb.Active());
  EXPECT_FALSE(dm->sn_backup.Active());
  EXPECT_FALSE(qln->isMinimized());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(dlg->Log().empty());
}

TEST_F(Qln, SecondPressNeedsNoLoginAndAppliesNoRightsAgain) {
  Start();
  AddUser("u1", HashPassword("pw"), "[會計][出納]");
  Type("u1", "pw");
  {
    WhenShown shown(trans, nullptr);
    qln->TransBn->click();
    ASSERT_EQ(shown.shown, 1);
  }
  // The user may open both windows but was given no page, so the login hides every tab.
  EXPECT_TRUE(VisibleTabs(trans->Pgc).empty());
  // One tab is shown by hand as a marker. Applying the rights again would hide it, so finding it
  // still visible at the end proves they were applied only once.
  trans->Pgc->setTabVisible(0, true);
  // The row may change meanwhile: nothing is read again.
  dm->sn.SetActive(true);
  db::Table t(dm->dbm, "Pwd.DB");
  t.Open();
  t.Locate("ID", {db::Value("u1")});
  t.Edit();
  // With the stored password changed, a second login with the old one would fail; the windows
  // still open because LoggedIn already holds.
  t.FieldByName("PWD").SetAsString(HashPassword("other"));
  t.Post();
  t.Close();
  {
    WhenShown shown(trans, [&] { EXPECT_TRUE(dm->sn.Active()); });
    qln->TransBn->click();
    EXPECT_EQ(shown.shown, 1);
  }
  {
    WhenShown shown(io, nullptr);
    qln->IoBn->click();
    EXPECT_EQ(shown.shown, 1);
  }
  EXPECT_EQ(VisibleTabs(trans->Pgc), std::set<std::string>{"ChkrTs"});
  EXPECT_TRUE(dlg->Log().empty());
}

// The four flags are the enabled state of the buttons in the order cashier, ledger, exit,
// maintenance. The star spares listing every page of a window.
struct RightsCase {
  const char* tabs;
  const char* disable;
  bool io, transBn, exit, maintain;
  std::set<std::string> ioTabs;     // visible; {"*"} = all
  std::set<std::string> transTabs;  // visible; {"*"} = all
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RightsCase.
void PrintTo(const RightsCase& c, std::ostream* os) { *os << "tabs \"" << c.tabs << "\" disabled \"" << c.disable << "\""; }

class QlnRights : public Qln, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(QlnRights, ListsApplied) {
  const RightsCase& c = GetParam();
  Start();
  AddUser("u", HashPassword("p"), c.tabs, c.disable);
  Type("u", "p");
  // The ledger window hides some maintenance pages of its own when it is created.
  const std::set<std::string> wkBefore = VisibleTabs(trans->WkPgc);
  // Calls the login directly, so the rights are applied without any window opening.
  ASSERT_TRUE(qln->CheckLogin());
  EXPECT_EQ(qln->IoBn->isEnabled(), c.io);
  EXPECT_EQ(qln->TransBn->isEnabled(), c.transBn);
  EXPECT_EQ(qln->ExitBn->isEnabled(), c.exit);
  EXPECT_EQ(qln->MaintainBn->isEnabled(), c.maintain);
  auto expect = [](QTabWidget* pgc, const std::set<std::string>& want) {
    return want == std::set<std::string>{"*"} ? AllTabs(pgc) : want;
  };
  EXPECT_EQ(VisibleTabs(io->Pgc), expect(io->Pgc, c.ioTabs));
  EXPECT_EQ(VisibleTabs(trans->Pgc), expect(trans->Pgc, c.transTabs));
  // The disabled-objects list reaches no page or control of these cases.
  EXPECT_EQ(VisibleTabs(trans->WkPgc), wkBefore);
  EXPECT_FALSE(trans->VerLb->isHidden());
}

// Without a window item both work buttons are off, but exit and maintenance stay on, as "NONE" and
// the empty list show. The cashier item without the ledger item turns exit and maintenance off
// too. "ALL" counts in either case, and pages named in the list still leave a window's other pages
// hidden.
INSTANTIATE_TEST_SUITE_P(
    Cases, QlnRights,
    ::testing::Values(RightsCase{"ALL", "NONE", true, true, true, true, {"*"}, {"*"}},
                      RightsCase{"all", "", true, true, true, true, {"*"}, {"*"}},
                      RightsCase{"[會計]", "NONE", false, true, true, true, {}, {}},
                      RightsCase{"[出納][查名冊]", "NONE", true, false, false, false, {"QryFlowTs"}, {}},
                      RightsCase{"NONE", "NONE", false, false, true, true, {}, {}},
                      RightsCase{"", "", false, false, true, true, {}, {}},
                      // Names and captions, either case on either side.
                      RightsCase{"[出納][會計][傳票][calcts][rpt1][餘額]", "none", true, true, true, true, {"RmnyTs"},
                                 {"ChkrTs", "CalcTs", "Rpt1Ts"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Qln, DisabledObjectsHideLedgerPagesAndControls) {
  Start();
  // The list reaches a page by name (calcts), a single control (verlb), a page by caption (公司) and
  // a page of an inner tab set whose full name contains an underscore. All are written in small
  // letters although the objects have mixed case.
  AddUser("u", HashPassword("p"), "ALL", "[calcts][verlb][公司][chkpgc_prnfontts]");
  Type("u", "p");
  std::set<std::string> wk = VisibleTabs(trans->WkPgc);  // less the pages the window hides itself
  ASSERT_TRUE(qln->CheckLogin());
  std::set<std::string> trans_ = AllTabs(trans->Pgc);
  trans_.erase("CalcTs");
  EXPECT_EQ(VisibleTabs(trans->Pgc), trans_);
  EXPECT_TRUE(trans->VerLb->isHidden());
  wk.erase("CoTs");  // by its caption
  EXPECT_EQ(VisibleTabs(trans->WkPgc), wk);
  EXPECT_FALSE(VisibleTabs(trans->ChkrPgc).count("ChkPgc_PrnFontTs"));
  // The cashier window is not reached by this list.
  EXPECT_EQ(VisibleTabs(io->ManPgc), AllTabs(io->ManPgc));
  EXPECT_EQ(VisibleTabs(io->Pgc), AllTabs(io->Pgc));
}

TEST_F(Qln, NonEditableObjectsHideStartWindowControls) {
  Start();
  // On the start window an entry in this list hides the button altogether instead of greying it
  // out.
  AddUser("u", HashPassword("p"), "ALL", "NONE", "[maintainbn]");
  Type("u", "p");
  ASSERT_TRUE(qln->CheckLogin());
  EXPECT_TRUE(qln->MaintainBn->isHidden());
  EXPECT_FALSE(qln->ExitBn->isHidden());
}

TEST_F(Qln, PlainPasswordBecomesAHashOnFirstLogin) {
  Start();
  AddUser("old", "secret", "ALL");
  // Only the capital letter differs. The old plain password is compared with its case, and a
  // failed try must not turn it into a hash.
  Type("old", "Secret");
  EXPECT_FALSE(qln->CheckLogin());
  EXPECT_EQ(StoredPwd("old"), "secret");  // a failed try changes nothing

  Type("old", "secret");
  ASSERT_TRUE(qln->CheckLogin());
  const std::string stored = StoredPwd("old");
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_TRUE(PasswordMatches("secret", stored));
  EXPECT_FALSE(PasswordMatches("secret ", stored));
  // The next run logs in against the hash.
  LoggedIn = false;
  // A new form with LoggedIn cleared stands for a restart, since the first form has already hidden
  // its fields. The hash must then stay as it is and not be made anew at each login.
  delete qln;
  qln = new TQlnForm;
  Type("old", "secret");
  EXPECT_TRUE(qln->CheckLogin());
  EXPECT_EQ(StoredPwd("old"), stored);
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{" Password Error "});
}

TEST(QlnPassword, HashesAreSaltedAndVerified) {
  const std::string a = HashPassword("pw"), b = HashPassword("pw");
  // Equal passwords give different hashes because each has its own salt, so a check must go
  // through PasswordMatches and not compare strings.
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsPasswordHash(a));
  EXPECT_LT(a.size(), 128u);  // fits Pwd.DB's PWD
  EXPECT_TRUE(PasswordMatches("pw", a));
  EXPECT_TRUE(PasswordMatches("pw", b));
  EXPECT_FALSE(PasswordMatches("pW", a));
  EXPECT_FALSE(PasswordMatches("", a));
  EXPECT_FALSE(IsPasswordHash("pw"));
  // A stored value that is not a hash is compared as plain text, which lets users with old rows
  // log in once and be converted.
  EXPECT_TRUE(PasswordMatches("pw", "pw"));
  EXPECT_FALSE(PasswordMatches("pw", "pw2"));
  // A value that starts like a hash but cannot be read as one refuses the login instead of
  // throwing.
  EXPECT_FALSE(PasswordMatches("pw", "$argon2id$broken"));
}

TEST_F(Qln, VersionGateSendsBothWorkButtonsToMaintenance) {
  Start("0.0.9");
  AddUser("u", HashPassword("p"), "ALL");
  qln->show();
  QApplication::processEvents();
  EXPECT_EQ(ProgramVer, TTransForm::kFileVersion);
  EXPECT_TRUE(NeedStruUpdate);
  EXPECT_EQ(qln->NeedUpdateLb->text().toStdString(), "登入後請先執行[維護][檢查資料結構]");

  // These two watch that neither work window opens while the gate is up. They are held by pointer
  // so that one can be ended early.
  auto noTrans = std::make_unique<WhenShown>(trans, nullptr);
  auto noIo = std::make_unique<WhenShown>(io, nullptr);
  std::string mode, page;
  QColor colour;
  bool sessionsOff = false;
  WhenShown maint(aback, [&] {
    mode = aback->RunMode;
    page = aback->Pgc->currentWidget()->objectName().toStdString();
    colour = aback->ChkDataStruBn->palette().color(QPalette::ButtonText);
    // The maintenance page must find all three sessions closed while it is open.
    sessionsOff = !dm->sn.Active() && !dm->sn_comb.Active() && !dm->sn_backup.Active();
  });
  Type("u", "p");
  qln->TransBn->click();
  EXPECT_EQ(maint.shown, 1);
  EXPECT_EQ(mode, "Maintain");
  EXPECT_EQ(page, "WkTs");
  EXPECT_EQ(colour, QColor(Qt::red));
  EXPECT_TRUE(sessionsOff);
  // The gate stays until a structure check clears it.
  EXPECT_EQ(qln->NeedUpdateLb->text().toStdString(), TQlnForm::kNeedUpdateText);
  {
    // Clears the flag as a finished check would. The start window looks at it again on return and
    // blanks its notice.
    WhenShown again(aback, [&] { NeedStruUpdate = false; });  // the structure check ran
    qln->IoBn->click();
    EXPECT_EQ(again.shown, 1);
  }
  EXPECT_EQ(noTrans->shown, 0);
  EXPECT_EQ(noIo->shown, 0);
  // The cashier window is about to open for real, so its old watcher is removed first; otherwise
  // two watchers would act on the same window.
  noIo.reset();
  EXPECT_TRUE(qln->NeedUpdateLb->text().isEmpty());
  {
    WhenShown io1(io, nullptr);
    qln->IoBn->click();
    EXPECT_EQ(io1.shown, 1);
  }
}

TEST_F(Qln, NoGateWhenTheRecordedVersionIsCurrent) {
  Start(TTransForm::kFileVersion);
  qln->show();
  QApplication::processEvents();
  EXPECT_FALSE(NeedStruUpdate);
  EXPECT_TRUE(qln->NeedUpdateLb->text().isEmpty());
}

TEST_F(Qln, MaintainButtonOpensTheMaintenancePage) {
  Start();
  AddUser("u", HashPassword("p"), "ALL");
  qln->show();
  QApplication::processEvents();
  std::string mode, page;
  QColor colour;
  WhenShown maint(aback, [&] {
    mode = aback->RunMode;
    page = aback->Pgc->currentWidget()->objectName().toStdString();
    colour = aback->ChkDataStruBn->palette().color(QPalette::ButtonText);
  });
  Type("u", "p");
  qln->MaintainBn->click();
  EXPECT_EQ(maint.shown, 1);
  EXPECT_EQ(mode, "Maintain");
  EXPECT_EQ(page, "WkTs");
  // Without the gate the check button keeps its ordinary colour; red is only for a user who was
  // sent here by the gate.
  EXPECT_EQ(colour, QColor(Qt::black));
  EXPECT_TRUE(qln->isVisible());
}

TEST_F(Qln, ExitGoesThroughTheBackupPageAndClosesTheStartWindow) {
  Start();
  AddUser("u", HashPassword("p"), "ALL");
  qln->show();
  QApplication::processEvents();
  Type("u", "bad");
  {
    // After the failed login the backup window must stay shut, so this watcher has to end with a
    // count of 0.
    WhenShown none(aback, nullptr);
    qln->ExitBn->click();
    EXPECT_EQ(none.shown, 0);
  }
  EXPECT_TRUE(qln->isVisible());
  std::string mode, page;
  bool sessionsOff = false;
  WhenShown backup(aback, [&] {
    mode = aback->RunMode;
    page = aback->Pgc->currentWidget()->objectName().toStdString();
    sessionsOff = !dm->sn.Active() && !dm->sn_comb.Active() && !dm->sn_backup.Active();
  });
  Type("u", "p");
  qln->ExitBn->click();
  EXPECT_EQ(backup.shown, 1);
  EXPECT_EQ(mode, "Exit");
  EXPECT_EQ(page, "BackupTs");
  EXPECT_TRUE(sessionsOff);
  // The watcher closed the backup window without making a backup, and the start window closes all
  // the same.
  EXPECT_FALSE(qln->isVisible());
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{" Password Error "});
}

TEST_F(Qln, WindowShellsCarryTheirPages) {
  Start();
  EXPECT_EQ(trans->Pgc->objectName(), "Pgc");
  EXPECT_EQ(io->Pgc->objectName(), "Pgc");
  EXPECT_EQ(io->Pgc->count(), 12);
  EXPECT_EQ(trans->Pgc->count(), 11);
  struct P {
    QWidget* page;
    const char* caption;
  };
  auto caption = [](QWidget* page) {
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent.
    auto* pgc = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
    return pgc->tabText(pgc->indexOf(page)).toStdString();
  };
  for (const P& p : {P{io->Page("IoTs"), "收支憑單"}, P{io->Page("QryFlowTs"), "查名冊"}, P{io->Page("ManTs"), "維護"},
                     P{trans->Page("CalcTs"), "試算表"}, P{trans->Page("WkTs"), "維護"}, P{trans->Page("PwdTs"), "密碼"},
                     P{aback->Page("BackupTs"), "備份"}, P{aback->Page("ReBuildTs"), "重整"}, P{aback->Page("NewTs"), "New"}}) {
    ASSERT_NE(p.page, nullptr) << p.caption;
    EXPECT_EQ(caption(p.page), p.caption);
  }
  EXPECT_EQ(aback->windowTitle().toStdString(), "資料備份 : 請先關閉所有機台程式,回到桌面或關機.");
  // Any other mode opens the rebuild page.
  aback->RunMode = "Other";
  // The mode is set before exec because the page is chosen when the window opens.
  WhenShown other(aback, [&] { EXPECT_EQ(aback->Pgc->currentWidget(), aback->Page("ReBuildTs")); });
  aback->exec();
  EXPECT_EQ(other.shown, 1);
}

// Exit mode: a finished backup closes the backup window, and the start window with it.
TEST_F(Qln, ExitAfterABackupEndsTheProgram) {
  Start();
  AddUser("u", HashPassword("p"), "ALL");
  qln->show();
  QApplication::processEvents();
  const std::string back = start.Dir + "/Backup";
  bool ran = false;
  QTimer t;
  // WhenShown is not used here because it closes the dialog itself, and this test must see the
  // backup close it.
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (!aback->isVisible()) return;
    t.stop();
    ran = true;
    EXPECT_EQ(aback->Pgc->currentWidget(), aback->Page("BackupTs"));
    // The answer is queued before the click, since the question comes up while click() is still
    // running.
    dlg->Yes();
    aback->ToEd->setText(QString::fromStdString(back));
    aback->BackBn->click();
  });
  t.start(1);
  Type("u", "p");
  qln->ExitBn->click();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(aback->isVisible());
  EXPECT_FALSE(qln->isVisible());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(back)));
  EXPECT_FALSE(QDir(QString::fromStdString(back)).entryList(QDir::Files).isEmpty());
}

// A structure check run from the gate's maintenance page records the version, blanks the
// notice, and the work buttons then open the work windows.
TEST_F(Qln, StructureCheckLowersTheGate) {
  Start("0.0.9");
  AddUser("u", HashPassword("p"), "ALL");
  qln->show();
  QApplication::processEvents();
  ASSERT_TRUE(NeedStruUpdate);
  bool ran = false;
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (!aback->isVisible()) return;
    t.stop();
    ran = true;
    // Two questions are answered on the way, so both answers must be waiting before the button is
    // pressed.
    dlg->Yes().Yes();
    aback->ToEd->setText(QString::fromStdString(start.Dir + "/Backup"));
    aback->ChkDataStruBn->click();
    // Closes the window so that the blocked click on the ledger button can return.
    aback->reject();
  });
  t.start(1);
  Type("u", "p");
  qln->TransBn->click();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(NeedStruUpdate);
  EXPECT_TRUE(qln->NeedUpdateLb->text().isEmpty());
  EXPECT_EQ(aback->UpdateMsgMo->toPlainText().split('\n').last().toStdString(), "...完成...");
  // The version is read back from the ini file itself through a new reader, so a value held only
  // in memory would not pass.
  TMyRegistry ini(start.IniPath());
  ini.Open();
  EXPECT_EQ(ini.ReadString("Init", "UpdatedVer", ""), TTransForm::kFileVersion);
  ini.Close();
  // Created only now, as the first press had to lead to maintenance; the same button must open the
  // ledger window this time without another login.
  WhenShown work(trans, nullptr);
  qln->TransBn->click();
  EXPECT_EQ(work.shown, 1);
}

}  // namespace
