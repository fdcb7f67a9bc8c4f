// The start window: the program's main window. Four buttons launch the ledger window, the
// cashier window, the backup and maintenance window and the exit procedure; the first press
// logs the user in against Pwd.DB (the hash check of libsodium), applies the user's rights
// once, and the login holds until the program ends. While the program is newer than the
// version the last structure check recorded, both work buttons lead to maintenance.
//
// The three launched windows live in higher layers: each enters itself in the QlnXxxWindow
// pointers below when it is created. The backup window takes its mode through its Qt
// property "RunMode".
#pragma once

#include <QWidget>

#include <string>

#include "foundation/sTable_Edits.h"

class QDialog;
class QLabel;
class QPushButton;
class QTabWidget;

// ---------------------------------------------------------------------------------------
// Login and version globals (set by the start window unless said otherwise)
// ---------------------------------------------------------------------------------------

extern bool LoggedIn;               // false until the first successful login
extern std::string LoginId;         // the id typed; the data modules' audit stamps write it
extern std::string LoginUserName;   // NAME of the user's row
// The user's rights lists, upper-cased at login.
extern std::string UserTabSheets, UserDisableObjs, UserNonEditObjs, UserInsertFiles, UserEditFiles,
    UserDeleteFiles, UserReadFiles, UserSearchFiles;
extern std::string ProgramVer;      // the program's file version, read from the ledger window
extern bool NeedStruUpdate;         // ProgramVer is newer than UpdatedVer; cleared by the structure check

// The launched windows (null until created).
extern QDialog* QlnTransWindow;  // the ledger window
extern QDialog* QlnIoWindow;     // the cashier window
extern QDialog* QlnAbackWindow;  // the backup and maintenance window

// ---------------------------------------------------------------------------------------
// Password hashes (libsodium crypto_pwhash_str, Argon2id)
// ---------------------------------------------------------------------------------------

// The salted hash to store in Pwd.DB's PWD field. Throws std::runtime_error when the
// library cannot hash (out of memory).
std::string HashPassword(const std::string& password);
// The stored value is a hash of crypto_pwhash_str (rather than a plain password kept from
// before hashing).
bool IsPasswordHash(const std::string& stored);
// The typed password matches the stored value: a hash is verified; a plain stored password
// is compared as it is.
bool PasswordMatches(const std::string& typed, const std::string& stored);

// ---------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------

class TQlnForm : public QWidget {
  Q_OBJECT
 public:
  explicit TQlnForm(QWidget* parent = nullptr);
  ~TQlnForm() override;

  // True at once when logged in; otherwise checks the typed id and password against Pwd.DB
  // (" Password Error " on failure), hides the login fields and applies the rights.
  bool CheckLogin();
  // Applies the logged-in user's lists to the start window's buttons and to both work windows.
  void ApplyUserRights();

  void TransBnClick();
  void IoBnClick();
  void ExitBnClick();
  void MaintainBnClick();

  QPushButton* TransBn;
  QPushButton* IoBn;
  QPushButton* ExitBn;
  QPushButton* MaintainBn;
  QLabel* IdTb;
  TsEdit* IdEd;
  QLabel* PwdTb;
  TsEdit* PwdEd;
  QLabel* NeedUpdateLb;

  static constexpr const char* kNeedUpdateText = "登入後請先執行[維護][檢查資料結構]";

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void FormActivate();
  bool IdEdKeyDown(int key);
  bool PwdEdKeyDown(int key);
  // Shows a work window modally with the start window minimised; the sessions are switched
  // off and the start window restored afterwards, whatever happens.
  void LaunchWorkWindow(QDialog* window);
  // Shows the backup window modally in mode runMode with the sessions switched off.
  void ShowAback(const char* runMode);
  void SessionsOff();
  void HideUnlistedPages(QTabWidget* pgc, const std::string& list);
  void HideDisabledObjects(QWidget* window, const std::string& list);

  bool shown_ = false;
};

extern TQlnForm* QlnForm;
