// The start window: login, rights, launchers and the version gate.
#include "foundation/Qln.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include <sodium.h>

#include <stdexcept>

#include "foundation/BaseDmUnit.h"
#include "foundation/sTable_Edits.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

bool LoggedIn = false;
std::string LoginId;
std::string LoginUserName;
std::string UserTabSheets, UserDisableObjs, UserNonEditObjs, UserInsertFiles, UserEditFiles, UserDeleteFiles,
    UserReadFiles, UserSearchFiles;
std::string ProgramVer;
bool NeedStruUpdate = false;

QDialog* QlnTransWindow = nullptr;
QDialog* QlnIoWindow = nullptr;
QDialog* QlnAbackWindow = nullptr;

TQlnForm* QlnForm = nullptr;

// ---------------------------------------------------------------------------------------
// Password hashes
// ---------------------------------------------------------------------------------------

namespace {

void InitSodium() {
  // sodium_init returns 0 the first time and 1 when already initialised, so calling this before
  // each use is harmless; only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

// Upper case of the ASCII letters only: the other characters of the lists are Chinese.
std::string UpperAscii(std::string s) {
  // Works byte by byte on UTF-8: the bytes of a Chinese character lie outside the ASCII range and
  // pass through unchanged, so "[Pgc會計]" becomes "[PGC會計]".
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The brackets force a whole-item match: "AB" is not found in "[ABC]". The search is
// case-sensitive, so callers pass both sides in upper case.
bool Holds(const std::string& list, const std::string& item) { return list.find("[" + item + "]") != std::string::npos; }

}  // namespace

std::string HashPassword(const std::string& password) {
  InitSodium();
  char out[crypto_pwhash_STRBYTES];
  // The salt and the cost limits are stored inside the resulting string, so hashes made earlier
  // still verify after the limits here are changed.
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("密碼雜湊失敗 (記憶體不足)");
  return std::string(out);
}

bool IsPasswordHash(const std::string& stored) {
  // "$argon2id$" of crypto_pwhash_str, "$argon2i$" of its older default.
  return stored.rfind("$argon2id$", 0) == 0 || stored.rfind("$argon2i$", 0) == 0;
}

bool PasswordMatches(const std::string& typed, const std::string& stored) {
  InitSodium();
  if (IsPasswordHash(stored)) {
    // STRBYTES counts the closing zero, so a genuine hash is always shorter than this and anything
    // longer is refused before verifying.
    if (stored.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
  }
  // sodium_memcmp needs equal lengths, hence the size test first. It does not stop at the first
  // differing byte.
  return typed.size() == stored.size() && sodium_memcmp(typed.data(), stored.data(), typed.size()) == 0;
}

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

TQlnForm::TQlnForm(QWidget* parent) : QWidget(parent) {
  setObjectName("QlnForm");
  setWindowTitle("青松帳務");
  setFixedSize(356, 339);

  QFont big = font();
  big.setPointSize(14);
  auto button = [&](const char* name, const char* caption, int x, int y) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setGeometry(x, y, 90, 56);
    b->setFont(big);
    b->setAutoDefault(true);  // Enter presses the focused button
    return b;
  };
  IoBn = button("IoBn", "出  納", 68, 28);
  TransBn = button("TransBn", "會  計", 198, 28);
  ExitBn = button("ExitBn", "結  束", 68, 104);
  MaintainBn = button("MaintainBn", "維  護", 198, 104);

  QFont mid = font();
  mid.setPointSize(12);
  auto label = [&](const char* name, const char* caption, int y) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(name);
    l->setGeometry(68, y, 26, 26);
    l->setFont(mid);
    return l;
  };
  auto edit = [&](const char* name, int y) {
    auto* e = new TsEdit(this);
    e->setObjectName(name);
    e->setGeometry(98, y, 190, 26);
    e->setFont(mid);
    // Routes the field's key presses through eventFilter, which turns Enter into a move to the
    // next control.
    e->installEventFilter(this);
    return e;
  };
  IdTb = label("IdTb", "帳", 186);
  IdEd = edit("IdEd", 186);
  PwdTb = label("PwdTb", "密", 222);
  PwdEd = edit("PwdEd", 222);
  PwdEd->setEchoMode(QLineEdit::Password);

  NeedUpdateLb = new QLabel(this);
  NeedUpdateLb->setObjectName("NeedUpdateLb");
  NeedUpdateLb->setGeometry(8, 290, 340, 26);
  NeedUpdateLb->setFont(mid);
  NeedUpdateLb->setAlignment(Qt::AlignCenter);
  QPalette purple = NeedUpdateLb->palette();
  purple.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x80));
  NeedUpdateLb->setPalette(purple);

  // Each call places the second widget after the first, so the pairs must form a chain in this
  // order.
  setTabOrder(TransBn, IoBn);
  setTabOrder(IoBn, ExitBn);
  setTabOrder(ExitBn, MaintainBn);
  setTabOrder(MaintainBn, IdEd);
  setTabOrder(IdEd, PwdEd);

  connect(TransBn, &QPushButton::clicked, this, [this] { TransBnClick(); });
  connect(IoBn, &QPushButton::clicked, this, [this] { IoBnClick(); });
  connect(ExitBn, &QPushButton::clicked, this, [this] { ExitBnClick(); });
  connect(MaintainBn, &QPushButton::clicked, this, [this] { MaintainBnClick(); });

  // availableGeometry leaves out the taskbar, so the window is centred in the usable area.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TQlnForm::~TQlnForm() {
  if (QlnForm == this) QlnForm = nullptr;
}

// ---------------------------------------------------------------------------------------
// Events and keys
// ---------------------------------------------------------------------------------------

void TQlnForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events can come again, for instance after the window was hidden; the version check and
  // the change of directory belong to the first one only.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TQlnForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // ActivationChange is sent on losing activation as well as on gaining it, so the second test
  // picks out the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

bool TQlnForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true swallows the key, so the edit never sees the Enter; other keys go on to it as
    // usual.
    if (watched == IdEd && IdEdKeyDown(key)) return true;
    if (watched == PwdEd && PwdEdKeyDown(key)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool TQlnForm::IdEdKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  PwdEd->setFocus();
  return true;
}

bool TQlnForm::PwdEdKeyDown(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // Only moves the focus. The button is auto-default, so a second Enter presses it and starts the
  // login.
  TransBn->setFocus();
  return true;
}

void TQlnForm::FormShow() {
  // The version is read from a label of the ledger window, so that window must exist before this
  // one is first shown. Otherwise ProgramVer keeps the value it had.
  if (QlnTransWindow)
    if (auto* ver = QlnTransWindow->findChild<QLabel*>("VerLb")) ProgramVer = ver->text().toStdString();
  NeedStruUpdate = CompareVersion(ProgramVer, UpdatedVer) > 0;
  if (NeedStruUpdate) NeedUpdateLb->setText(QString::fromUtf8(kNeedUpdateText));
  if (!StartDir.empty()) QDir::setCurrent(QString::fromStdString(StartDir));
}

void TQlnForm::FormActivate() {
  // CheckLogin hides the field after a login, and from then on activation leaves the focus where
  // it was.
  if (IdEd->isVisible()) IdEd->setFocus();
}

// ---------------------------------------------------------------------------------------
// Login and rights
// ---------------------------------------------------------------------------------------

bool TQlnForm::CheckLogin() {
  if (LoggedIn) return true;
  // Set before the check, so after a failed attempt it holds the id that was typed; LoggedIn is
  // what tells whether a login succeeded.
  LoginId = IdEd->text().toStdString();
  const std::string typed = PwdEd->text().toStdString();
  if (!BaseDm) return false;
  TsTable& pwd = BaseDm->BaseDmDt_;
  bool found = false, match = false;
  try {
    // BaseDmDt_ is a shared table and may still be open on another file, so it is closed before
    // being pointed at Pwd.db. After a successful login it stays open on that file.
    pwd.Close();
    pwd.SetTableName("Pwd.db");
    pwd.Open();
    // An empty id never matches. The final comparison demands the exact text even if Locate
    // accepts a looser match, such as another letter case.
    found = !LoginId.empty() && pwd.Locate("ID", {db::Value(LoginId)}) && pwd.FieldByName("ID").AsString() == LoginId;
    match = found && PasswordMatches(typed, pwd.FieldByName("PWD").AsString());
  } catch (const std::exception& e) {
    pwd.Close();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  if (!match) {
    pwd.Close();
    // An unknown id and a wrong password give the same message, so the text does not reveal which
    // one was wrong.
    ui::Dialogs().Message(" Password Error ");
    return false;
  }

  // A password kept from before hashing becomes a hash now.
  if (!IsPasswordHash(pwd.FieldByName("PWD").AsString())) {
    try {
      pwd.Edit();
      pwd.FieldByName("PWD").SetAsString(HashPassword(typed));
      pwd.Post();
    } catch (const std::exception& e) {
      // The login goes on even if the new hash cannot be stored. Cancelling takes the row out of
      // edit mode before it is read below, and the next login tries the conversion again.
      if (pwd.State() == db::DataSetState::Edit) pwd.Cancel();
      WriteLog("Pwd.DB [" + LoginId + "] 密碼未能改存為雜湊: " + e.what());
    }
  }

  LoggedIn = true;
  LoginUserName = pwd.FieldByName("NAME").AsString();
  // Upper-casing here is what lets the later comparisons with "ALL" and "NONE" and the Holds
  // searches work whatever case the table uses.
  auto list = [&](const char* field) { return UpperAscii(pwd.FieldByName(field).AsString()); };
  UserDisableObjs = list("DISABLEOBJS");
  UserTabSheets = list("TABSHEETS");
  UserReadFiles = list("READFILES");
  UserInsertFiles = list("INSERTFILES");
  UserDeleteFiles = list("DELETEFILES");
  UserEditFiles = list("EDITFILES");
  UserSearchFiles = list("SEARCHFILES");
  UserNonEditObjs = list("NONEDITOBJS");
  pwd.SetFiltered(false);
  pwd.Refresh();

  // Emptied before hiding so that the password does not remain in an invisible field.
  IdEd->clear();
  PwdEd->clear();
  for (QWidget* w : {static_cast<QWidget*>(IdTb), static_cast<QWidget*>(IdEd), static_cast<QWidget*>(PwdTb),
                     static_cast<QWidget*>(PwdEd)})
    w->hide();
  ApplyUserRights();
  return true;
}

void TQlnForm::HideUnlistedPages(QTabWidget* pgc, const std::string& list) {
  if (!pgc) return;
  for (int i = 0; i < pgc->count(); ++i) {
    const std::string name = UpperAscii(pgc->widget(i)->objectName().toStdString());
    const std::string caption = UpperAscii(pgc->tabText(i).toStdString());
    // A page stays if either its object name or its caption is listed. Tabs are hidden, not
    // removed, so the indexes stay valid during the loop; nothing here shows a tab again.
    if (!Holds(list, name) && !Holds(list, caption)) pgc->setTabVisible(i, false);
  }
}

void TQlnForm::HideDisabledObjects(QWidget* window, const std::string& list) {
  if (!window) return;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const QString objName = w->objectName();
    // Unnamed widgets cannot be listed, and names beginning with "qt_" belong to parts Qt creates
    // itself, such as the stack inside a tab control.
    if (objName.isEmpty() || objName.startsWith("qt_")) continue;
    const std::string name = UpperAscii(objName.toStdString());
    // A tab page's parent is the internal stack of the QTabWidget, so the tab control is two
    // levels up. Pages must be recognised because hiding the page widget alone would leave its tab
    // in place.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* pgc = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = pgc ? pgc->indexOf(w) : -1;
    if (index >= 0) {
      if (Holds(list, name) || Holds(list, UpperAscii(pgc->tabText(index).toStdString())))
        pgc->setTabVisible(index, false);
    } else if (Holds(list, name)) {
      w->hide();
    }
  }
}

void TQlnForm::ApplyUserRights() {
  // Both buttons start enabled and are only taken away below, so a second call with wider lists
  // enables them again.
  IoBn->setEnabled(true);
  TransBn->setEnabled(true);
  if (UserTabSheets != "ALL") {
    if (ExtractKeyword("[出納]", UserTabSheets, false) < 0) IoBn->setEnabled(false);
    if (ExtractKeyword("[會計]", UserTabSheets, false) < 0) TransBn->setEnabled(false);
  }
  // Compares the whole list, so one further entry beside this one leaves both buttons enabled.
  if (UserTabSheets == "[查名冊]") {
    ExitBn->setEnabled(false);
    MaintainBn->setEnabled(false);
  }
  if (UserTabSheets != "ALL") {
    // CheckLogin applies the rights once, so a work window has to exist by then for its pages to
    // be limited; a null pointer is skipped.
    for (QDialog* w : {QlnIoWindow, QlnTransWindow})
      if (w) HideUnlistedPages(w->findChild<QTabWidget*>("Pgc"), UserTabSheets);
  }
  if (!UserDisableObjs.empty() && UserDisableObjs != "NONE") HideDisabledObjects(QlnTransWindow, UserDisableObjs);
  // The non-editable-objects list reaches the start window's own controls.
  if (!UserNonEditObjs.empty() && UserNonEditObjs != "NONE") {
    for (QWidget* w : findChildren<QWidget*>())
      if (!w->objectName().isEmpty() && Holds(UserNonEditObjs, UpperAscii(w->objectName().toStdString())))
        w->hide();
  }
}

// ---------------------------------------------------------------------------------------
// Launchers
// ---------------------------------------------------------------------------------------

void TQlnForm::SessionsOff() {
  if (!BaseDm) return;
  BaseDm->sn.SetActive(false);
  BaseDm->sn_comb.SetActive(false);
  BaseDm->sn_backup.SetActive(false);
}

void TQlnForm::LaunchWorkWindow(QDialog* window) {
  QDir::setCurrent(QString::fromStdString(StartDir));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool cursorSet = true;
  showMinimized();
  // Whatever happens while the window is open, the sessions go off and the start window
  // comes back.
  struct Restore {
    // A local object does the clean-up because its destructor also runs on the early return and on
    // an exception. It holds cursorSet by reference to see the value at that moment.
    TQlnForm* form;
    bool& cursorSet;
    ~Restore() {
      form->SessionsOff();
      form->showNormal();
      // Qt stacks override cursors, so each set needs exactly one restore; the flag prevents a
      // second one after the hourglass was removed early.
      if (cursorSet) QApplication::restoreOverrideCursor();
    }
  } restore{this, cursorSet};
  try {
    if (BaseDm) {
      // The session is activated before the databases are opened. If either step throws, the work
      // window is not shown and Restore brings the start window back.
      BaseDm->sn.SetActive(true);
      BaseDm->OpenDatabases();
    }
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  // The hourglass covers the opening only, not the work window's whole session.
  QApplication::restoreOverrideCursor();
  cursorSet = false;
  // exec blocks until the work window closes, and only then does Restore run. A null window simply
  // leads straight back to the start window.
  if (window) window->exec();
}

void TQlnForm::ShowAback(const char* runMode) {
  if (!QlnAbackWindow) return;
  // Must come before exec, which does not return until the window is closed.
  QlnAbackWindow->setProperty("RunMode", QString::fromUtf8(runMode));
  QlnAbackWindow->exec();
}

void TQlnForm::TransBnClick() {
  if (!CheckLogin()) return;
  // An outdated structure turns this press into maintenance. The work window does not follow by
  // itself, even if the check succeeds; the user presses again.
  if (NeedStruUpdate) {
    MaintainBnClick();
    return;
  }
  LaunchWorkWindow(QlnTransWindow);
}

void TQlnForm::IoBnClick() {
  if (!CheckLogin()) return;
  if (NeedStruUpdate) {
    MaintainBnClick();
    return;
  }
  LaunchWorkWindow(QlnIoWindow);
}

void TQlnForm::ExitBnClick() {
  // Leaving needs a login as well; when it fails, the window stays open.
  if (!CheckLogin()) return;
  QDir::setCurrent(QString::fromStdString(StartDir));
  SessionsOff();
  ShowAback("Exit");
  // Reached once the exit procedure's window has closed, or at once when there is none.
  close();
}

void TQlnForm::MaintainBnClick() {
  if (!CheckLogin()) return;
  QDir::setCurrent(QString::fromStdString(StartDir));
  SessionsOff();
  ShowAback("Maintain");
  // The structure check may have cleared the flag while the window was open; if not, the notice
  // stays and the work buttons keep leading here.
  if (!NeedStruUpdate) NeedUpdateLb->clear();
}
