// Small imports of pasted spreadsheet blocks into the current pair: account pairs, a chart
// of accounts, one account's ledger and counterparty names. Each line is read, what exists is
// skipped (and said so), the rest is inserted with parameterised statements, one statement a
// row, and every row is logged. No write is open between two rows, so a message may be shown
// for a bad line and the import goes on.
#pragma once

#include <functional>
#include <string>

class TAcDm;
class TDm;

using ImportLog = std::function<void(const std::string&)>;

// Lines split at blanks and TABs: code, name (its first word). Returns the accounts added.
int ImportAccountPairs(TAcDm& ac, const std::string& block, const ImportLog& log);
// Lines split at TABs: code, name, side (D/C or 借/貸; blank by the code), can-input flag.
void ImportChart(TAcDm& ac, const std::string& block, const ImportLog& log);
// Deletes every account of the current pair whose code has at least minLength characters;
// the rows deleted.
int DeleteAccountsFromLength(TAcDm& ac, int minLength);
// Lines split at TABs: date, voucher number (its rightmost dayNoLength characters are the
// day number), summary, debit, credit; every row an entry of the account acNo.
void ImportLedger(TAcDm& ac, const std::string& block, const std::string& acNo, int dayNoLength, const ImportLog& log);

struct TFlowNameImport {
  std::string kind = "A";  // FlowTp of new rows
  std::string prefix;      // of generated codes
  int digits = 5;          // of generated codes
  bool hasCode = false;    // column 2 is the code
  bool hasGroups = false;  // the group column (2 on a two-cell line, else 3)
};
// Lines split at TABs: name, then code and group as the options say.
void ImportFlowNames(TDm& dm, const std::string& block, const TFlowNameImport& opt, const ImportLog& log);
