// The lookup-command interpreter: every code look-up of the program (account, department,
// counterparty, bank account, vendor, customer, phrase, offset record) is one text command,
// answered here from the matching table.
//
// A command is a table prefix ("科目表_", "部門_", "流量_", "銀行帳戶_", "廠商_", "客戶_" or
// "Cust_", "片語_", "沖帳記錄_"), a question word or a field name, and the key, with
// modifiers ("[不開窗]", "[開窗]", "直接開窗", "開窗") anywhere in it. Words are taken out of
// the command wherever they stand; what is left is the key (or the field name).
//
// The interpreter owns the answers; the picker windows only let the user choose a row. They
// are reached through TPickerWindows: a modal pick leaves the picker's table on the chosen
// row and says whether a row was chosen. Without windows (the default) every pick is
// "nothing chosen", so the data rules answer look-ups without any window.
//
// Tables: the account chart is the ledger module's Ano_ (index Cono;Tp;科目, ranged on the
// current pair at every command); departments and counterparties have cursors of their own
// here (Dep.DB ranged on CurCoNo, Flow.DB ranged on the pair); bank accounts, vendors,
// customers, phrases and help texts are the cashier module's BankAcc_, Firm_, Cust_, Phrase_
// and Doc_. The index a question sets and the row it finds, nears or picks stay on the
// table, so the field-name form ("廠商_FirmNo") reads the row the previous command left.
#pragma once

#include <functional>
#include <string>

#include "data/Lookup.h"
#include "foundation/sTable.h"

class TAcDm;
class TDm;

enum class TPickerKind { Acno, Dep, Flow, BankAcc, Firm, Cust, Phrase };

// What the interpreter asks of the picker windows.
class TPickerWindows {
 public:
  virtual ~TPickerWindows() = default;
  // Closes the picker when it is the active window and visible.
  virtual void CloseIfActive(TPickerKind) {}
  // Opens the picker modally on its table's current row; true when the user picked a row
  // (the table then stands on it).
  virtual bool PickModal(TPickerKind) { return false; }
  // Shows and brings forward the work window named "Io" (cashier) or "Trans" (ledger).
  virtual void ShowCaller(const std::string& /*callerWindow*/) {}
};

class TLookupCmd {
 public:
  // The modules must outlive the interpreter.
  TLookupCmd(TAcDm& acDm, TDm& dm);
  ~TLookupCmd();
  TLookupCmd(const TLookupCmd&) = delete;
  TLookupCmd& operator=(const TLookupCmd&) = delete;

  // Installs the picker windows (null: none; every pick then chooses nothing). Not owned.
  void SetWindows(TPickerWindows* windows);
  TPickerWindows& Windows() const { return *windows_; }

  // The whole command: dispatch by prefix. A command without a known prefix shows
  // "function cmd(" command ") Error" and leaves result as it was.
  void Run(const std::string& command, const std::string& callerWindow, std::string& result);

  // The picker entries: the command without its prefix.
  void AcnoLookup(std::string cmd, const std::string& callerWindow, std::string& result);
  void DepLookup(std::string cmd, const std::string& callerWindow, std::string& result);
  void FlowLookup(std::string cmd, std::string& result);
  void BankAccLookup(std::string cmd, std::string& result);
  void FirmLookup(std::string cmd, std::string& result);
  void CustLookup(std::string cmd, std::string& result);
  void PhraseLookup(std::string cmd, std::string& result);

  // The tables the pickers show.
  TsTable& AcnoTable() const;
  TsTable& DepTable() { return Dt_; }
  TsTable& FlowTable() { return FlowQry_; }
  TsTable& BankAccTable() const;
  TsTable& FirmTable() const;
  TsTable& CustTable() const;
  TsTable& PhraseTable() const;
  TsTable& DocTable() const;

  // Removes every filter of t (the record-filter callback, the filter text and the filtered
  // state); the current row stays current when it still exists.
  static void ClearFilter(db::DataSet& t);
  // Sets t's index, then the range (both ends range) on it; an index change drops a range.
  static void SetIndexOn(db::Table& t, const std::string& index, const std::vector<db::Value>& range);
  // The text of a field of t's current row; "" when t is closed, has no such field or no row.
  static std::string FieldText(db::DataSet& t, const std::string& fieldName);

  // The offset-records window's entry (the command after "沖帳記錄_"); installed by it.
  std::function<void(const std::string& cmd, std::string& result)> PaidRecLookup;

  TAcDm& AcDmModule() const { return acDm_; }
  TDm& DmModule() const { return dm_; }

 private:
  // A question with a key on t: the index set, the exact key; else (unless noWindow or
  // neverOpen) the nearest key and a pick. openWhenFound: a found key opens the picker too.
  // range: the values both ends of the range take on the index (none when empty).
  void Ask(db::Table& t, TPickerKind kind, const std::string& index, const std::vector<db::Value>& range,
           const std::vector<db::Value>& key, const std::string& answerField, bool openWhenFound, bool neverOpen,
           bool noWindow, std::string& result);
  // Picks modally at once; the answer is answerField of the picked row ("有選" when answerField
  // is empty), "" when nothing was picked.
  void PickNow(db::Table& t, TPickerKind kind, const std::string& answerField, std::string& result);

  TAcDm& acDm_;
  TDm& dm_;
  TPickerWindows* windows_;
  TPickerWindows none_;
  // The department picker's cursor on Dep.DB, and the counterparty picker's on Flow.DB.
  TsTable Dt_, FlowQry_;
};

// Makes interpreter the one LookupCmd answers through (LookupCmdHook); null uninstalls.
void InstallLookupCmd(TLookupCmd* interpreter);
