// The field rules of journal entries: what a text typed into a field of the ledger module's
// AcChkr_ becomes before it is stored. Codes become names through the lookup-command
// interpreter, the account fills the side, the sign and the open-item role, the amount keeps
// the open amount, quantity × price gives the amount, summary shortcuts expand, and the
// estimated account balance follows the amount when asked for.
//
// The open amount: on an open-item entry (Ce 立 or 沖) MnyLeft is always its 金額 less the
// offset records that name it, whichever field changed; an amount below what the entry has
// already applied or had applied to it is refused. Deleting an entry that offset records
// name is refused with a message naming them.
//
// Settling entry typed with the automatic offset window on: the window opens once the
// set-text handler has returned (the entry is posted first, so its records name a stored
// entry), and the entry keeps what its records leave open.
#pragma once

#include <QObject>

#include <string>

#include "data/AcDmUnit.h"
#include "data/EraseForm.h"

// Options of the ledger window read by the rules; set by the ledger window from its boxes.
extern bool AcAutoEraseOn;     // 自動開啟沖帳視窗 (AcAutoEraseChk), on by default
extern bool FlowNameToNoteOn;  // 傳票分錄輸入流量名稱時，摘要=科目名稱(身分證) (AcChkr_FlowNameToNoteChk)

class TAcChkrFieldRules {
 public:
  explicit TAcChkrFieldRules(TAcDm& dm);
  ~TAcChkrFieldRules();
  TAcChkrFieldRules(const TAcChkrFieldRules&) = delete;
  TAcChkrFieldRules& operator=(const TAcChkrFieldRules&) = delete;

  // Hangs the rules on AcChkr_'s fields now (when open) and, through the module's
  // AcChkrFieldRules, after every open; with them the delete guard and the records'
  // after-post on AcChkr_, after the module's own handlers. The estimated balance follows the
  // ledger window's LiveBalanceChecked.
  void Install();
  // Hangs the field rules on the fields of ds (an open AcChkr.DB dataset).
  void HangOn(db::DataSet& ds);

  void AcChkr_AcnoSetText(db::Field& f, const std::string& text);
  void AcChkr_DcSetText(db::Field& f, const std::string& text);
  void AcChkr_AddSubSetText(db::Field& f, const std::string& text);
  void AcChkr_MnySetText(db::Field& f, const std::string& text);
  void AcChkr_AmtSetText(db::Field& f, const std::string& text);
  void AcChkr_PriceSetText(db::Field& f, const std::string& text);
  void AcChkr_NoteSetText(db::Field& f, const std::string& text);
  void AcChkr_DepNoSetText(db::Field& f, const std::string& text);
  void AcChkr_FlowNoSetText(db::Field& f, const std::string& text);
  void AcChkr_FlowNameSetText(db::Field& f, const std::string& text);
  void AcChkr_FlowNo2SetText(db::Field& f, const std::string& text);
  void AcChkr_FlowName2SetText(db::Field& f, const std::string& text);
  void AcChkr_FirmNoSetText(db::Field& f, const std::string& text);
  // Inside the write of an entry of AcChkr_ that offset records name: the records and the
  // open amounts follow its amount, in the entry's transaction.
  void AcChkr_RecordsWritten();
  // Refuses the delete of an entry that offset records name.
  void AcChkr_DeleteGuard(db::DataSet& ds);

  // The deferred offset window of a settling entry: posts a pending entry, then opens the
  // window when the entry still has an amount to settle.
  void OpenEraseForEntry();

 private:
  // On an open-item entry: MnyLeft := 金額 less what the records naming it apply.
  void KeepOpenAmount(db::DataSet& ds);
  double Applied(db::DataSet& ds);
  void Estimate(db::DataSet& ds);
  void FlowNo(db::Field& f, const std::string& text, const std::string& nameField, bool groups);
  void FlowName(db::Field& f, const std::string& text, const std::string& noField, bool groupsAndNote);

  TAcDm& dm_;
  TOffsetBook book_;
  QObject guard_;  // deferred calls die with the rules
};

// Creates the module's field rules (replacing earlier ones of the same module) and installs
// them on AcChkr_; the program calls it once after the ledger module is created.
TAcChkrFieldRules& InstallAcChkrFieldRules(TAcDm& dm);
