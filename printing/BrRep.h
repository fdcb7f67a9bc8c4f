// The cash and bank balance statement (結存明細表): which accounts it lists for a kind, the
// four groups it totals, and the printed form Br_Rep (page header Br_Head, detail Br_Body,
// summary Br_Sum). The figures come computed and stored in the bank-account rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace report {
class Report;
class MemoryDataSource;
}

namespace printing {

struct TBankStatRow {
  std::string AccNo, Name, Type, Prn;  // 帳號, 帳戶名稱, 帳戶性質, Prn
  double Last = 0, In = 0, Out = 0, Now = 0;  // 上日結存, 本期收入, 本期支出, 本日結存
  std::string LastDay, ThisDay;               // 上結存日, 本結存日
};

// 帳戶性質 "現", or a name naming cash.
bool IsCashAccount(const TBankStatRow& row);
// Listed under kind ("1" cash, "2" bank, anything else both): Prn "N" (either case) never.
bool BankStatListed(const TBankStatRow& row, const std::string& kind);

// The four groups' sums of 上日結存, 本期收入, 本期支出, 本日結存.
struct TBankStatSums {
  double Bank[4] = {}, CashBank[4] = {}, Receivable[4] = {}, Payable[4] = {};
  // Adds a listed account to its one group (and a bank account of the first also to Bank).
  void Add(const TBankStatRow& row);
};

// The second title of the print for a kind: "現金 結存明細表", "銀存 結存明細表" or
// "現金與銀存 結存明細表".
std::string BrRepSecondTitle(const std::string& kind);

// The statement of rows (in their order) for kind, on paper PaperName through SetPaperByName,
// with the asking window's title and footer (CurrentRepHost) and its date-and-time field
// when printDateTime. sums receives the groups' totals.
std::unique_ptr<report::Report> BuildBrRep(const std::vector<TBankStatRow>& rows, const std::string& kind,
                                           bool printDateTime, TBankStatSums& sums,
                                           std::unique_ptr<report::MemoryDataSource>& data);

}  // namespace printing
