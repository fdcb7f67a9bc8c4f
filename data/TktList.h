// What the notes pages of the ledger and cashier windows share: the criteria and the filter
// parts they become, the order keys of the register, the export of the listed notes and the
// mail that sends files. The pages read their controls into these and show the results.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/sTable.h"

// The criteria of a notes page, as typed (a text or date counts when above one blank).
struct TTktCriteria {
  int direction = 2;  // 0 應收 (出納別 收), 1 應付 (付), 2 全部
  int cashed = 2;     // 0 已兌, 1 未兌, 2 全部, with cashedFrom .. cashedTo
  int voided = 1;     // 0 已廢, 1 有效, 2 全部, with voidFrom .. voidTo
  std::string dueFrom, dueTo, issueFrom, issueTo, cashedFrom, cashedTo, voidFrom, voidTo;
  std::string payBankAcc, tick, noFrom, noTo, flowNo, payee, acNo, firmNo;
  bool payeePrefix = false;  // the payee begins with the text (else equals it)
};

class TsEdit;
class TsRadioGroup;

// The criteria controls of a notes page, read into TTktCriteria: bound to the window's own
// members, so the page builder sets them and the handlers read them through one object.
struct TTktCriteriaControls {
  TsRadioGroup *&direction, *&cashed, *&voided;
  TsEdit *&dueFrom, *&dueTo, *&issueFrom, *&issueTo, *&cashedFrom, *&cashedTo, *&voidFrom, *&voidTo;
  TsEdit *&payBankAcc, *&tick, *&noFrom, *&noTo, *&flowNo, *&payee, *&acNo, *&firmNo;
  // The eight dates checked with their messages, in the order due, issue, cashed and void
  // (from, to), each written back normalised; false at the first wrong one.
  bool CheckDates() const;
  TTktCriteria Read(bool payeePrefix) const;
};

// The register's filter parts, one criterion each, in the order 出納別, 到期日, 兌現, 作廢,
// 開票日, 付款行帳號, 勾選, 票據號碼, FlowNo, 受款人, 會計科目, 廠商編號 (the 13th empty).
// Every typed value is quoted, so a quote in it is compared literally.
std::array<std::string, TsTable::kFilterParts> TktFilterParts(const TTktCriteria& c);

// The order keys of the register: key box item, index.
const std::vector<std::pair<std::string, std::string>>& TktOrderKeys();

// The export of the listed notes (the current folder, organisation name + "_票據_" + today +
// a counter that tests the names of the kind written): caption gets the file name and then
// the rows counted; the box file name + " 完成" at the end. The register's grid stays still
// and it is back on its first note. False when it was not written (its message shown).
bool ExportTktList(TsTable& reg, const std::string& excelItem, const std::function<void(const std::string&)>& caption);

// The notes mail from sender to recipient with the files: "請檢查 Email 格式" when an address
// lacks the at sign, else sent with the settings of the sender's domain. pair is "[" + CurCoNo
// + CurTp + "] ". caption gets the progress and the outcome, log the failure's reason; the
// outcome is shown in a box at the end. True when it was sent.
bool MailTktList(const std::string& sender, const std::string& recipient, const std::vector<std::string>& files,
                 const std::string& pair, const std::function<void(const std::string&)>& caption,
                 const std::function<void(const std::string&)>& log);
