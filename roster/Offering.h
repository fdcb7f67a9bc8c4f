// The offering sheet paste-in, without a window: a Sunday's offerings pasted from a
// spreadsheet (one row per donor: the donor in the first cell, the amounts of eight offering
// kinds in the next eight, cells separated by TABs) become one voucher with one credit line
// per donor and kind, each carrying the donor's roster code, name and group.
//
// The voucher is written through the data modules' rule-carrying tables (TAcDm::Ac_ and
// AcChkr_, TDm::Io_ and IoChkr_), so the new-row rules give the date of the voucher page's
// date edit and the numbers, the post rules keep the totals and the lock date holds. A date
// the rules refuse stops the import before anything is written. Every roster look-up is a
// query of the current pair with the pasted value as a parameter.
//
// The code paste-in (FlowPaste.cpp) reads its numbers and builds its codes the same way.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TAcDm;
class TDm;
class TsQuery;

namespace roster {

// A pasted number: digits only (blanks around allowed), at most 18 of them; nullopt else.
std::optional<long long> PastedNumber(const std::string& text);
// lead followed by n written with at least len digits, zero-filled ("%.*d").
std::string PastedCode(const std::string& lead, long long n, int len);
// A typed length: the whole number, 4 when the text is not one.
int CodeLength(const std::string& text);

namespace offering {

struct TColumn {
  std::string acNo, acName;
};
using TColumns = std::array<TColumn, 8>;
// 4111 十一奉獻 … 4104 恩典相遇奉獻: the cashier window's accounts, the ledger page's defaults.
const TColumns& DefaultColumns();

// What the first cell holds. Cashier: a code number when it begins with a digit, else a name.
enum class TFirst { Id, FlowNo, FlowName, Cashier };

// An amount cell: every "," removed, blanks around ignored; an empty cell is 0; nullopt when
// the cell is neither empty nor a number.
std::optional<double> ReadAmount(const std::string& cell);

struct TDonor {
  std::string id, code, name, groups;
};

struct TOptions {
  TColumns columns = DefaultColumns();
  TFirst first = TFirst::Id;
  std::string lead;  // the code's lead (cashier)
  int codeLen = 4;
};

using TLog = std::function<void(const std::string&)>;

// The pasted lines' cells: at most ten per line, empty cells kept; lines without any are
// left out.
std::vector<std::vector<std::string>> ParseBlock(const std::string& block);

// The donor of a first cell in the roster of the current pair (through q). A donor that is
// not found keeps what the cell gives and the finding is logged; nullopt (logged) when the
// cell must be a number and is not one.
std::optional<TDonor> FindDonor(TsQuery& q, const std::string& first, const TOptions& o, const TLog& log);

// The cash account's name in the chart of the current pair; "庫存現金" when it has none.
std::string CashAccountName(TsQuery& q, const std::string& acNo);

// One journal voucher (摘要 "主日各項奉獻收入") on the ledger voucher page's date with a credit
// entry per positive amount. The entries written; -1 when the header was refused (nothing
// written). A refused entry is logged and the rest go on.
int ImportLedger(TAcDm& ac, TsQuery& q, const std::string& block, const TOptions& o, const TLog& log);

// One cashier receipt voucher (the window's type must be 收) with a 現收 line on the cash
// account per positive amount, the kind's account in AcNoV and AcNameV. The lines written; -1
// when the header was refused.
int ImportCashier(TDm& dm, TsQuery& q, const std::string& block, const TOptions& o, const std::string& cashAcNo,
                  const std::string& cashAcName, const TLog& log);

}  // namespace offering
}  // namespace roster
