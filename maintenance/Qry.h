// The SQL console: a maintainer types a statement, runs it on one of the program's databases
// and looks at, edits, prints or saves the result. It works on the cashier data module's
// console query (DmSql_ and DmSqlDs) and needs nothing from the window that opens it.
//
// Every run asks for an access code first. The codes are settings of section [Qry] of the
// main settings file (ReadCode, LiveCode, ExecCode) kept as password hashes; a missing key
// gets the hash of its factory code, and a plain code written there by hand is replaced by
// its hash at the next check (that is how a maintainer changes a code). Codes are compared
// by hash only and are never shown or logged.
//
// What the user types runs as user SQL: on the read-only connection unless the live or the
// execute code was given, so that the read-only code can never change a table.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMyRegistry;
class TsDbGrid;
class TsDbNavigator;

// What an access code grants.
enum class TQryGrant { None, ReadOnly, Live, Exec };

// The grant of the typed code among the wanted ones (ReadOnly and Live for 查詢, Exec for
// 執行); None when it matches none of them. Stores the hashes of missing or plain codes first.
TQryGrant QryCodeGrant(TMyRegistry& ini, const std::string& typed, bool wantQuery, bool wantExec);

class TQryForm : public QDialog {
 public:
  explicit TQryForm(QWidget* parent = nullptr);
  ~TQryForm() override;

  QPushButton* SqlOpenBn;   // "查詢"
  QPushButton* SqlExecBn;   // "執行"
  QPushButton* SqlCloseBn;  // "關閉"
  QPushButton* SqlPrnBn;    // "印清單"
  QPushButton* Prn2TextBn;  // "存成文字檔"
  QLineEdit* sQuery1Ed;     // the database's name
  QPlainTextEdit* SqlMo;
  TsDbGrid* SqlDg;
  TsDbNavigator* SqlDn;

  void SqlOpenBnClick();
  void SqlExecBnClick();
  void SqlCloseBnClick();
  void SqlPrnBnClick();
  void Prn2TextBnClick();

 private:
  // Closes the query and points it at the database named in sQuery1Ed; then asks the code.
  std::optional<std::string> PrepareRun();
  // Puts SqlMo's text into the query; runs run, showing the database's message on failure.
  void RunStatement(const std::function<void()>& run);
};

// The console while it is open (null otherwise).
extern TQryForm* QryForm;

// Creates the console when there is none, shows it modally and, when it created it, frees
// it afterwards, so every opening starts with a fresh window.
void ShowQryForm(QWidget* parent);
// Lets the ledger window's "SQL視窗" open the console.
void InstallQryForm();
