// The monthly closing and what it shares with the trial balance: the chart of one company
// and account set in memory, the group sides, the roll-up by code prefix and the choice of
// the profit-and-loss accounts. No widgets: the ledger window passes its settings and
// receives its memo lines, questions, boxes and caption through TClosingHooks.
//
// Invariants of a finished closing of a pair from start month S (blank: from the beginning):
//   1. Rmny holds one row per chart account for every month from S (from the beginning: the
//      first entry's month) to the month of the last entry in range, and none after it;
//      rows before S are untouched.
//   2. Every entry in range on a chart account carries the running balance of its account
//      (餘額) and its side mark (增減); an entry on an unknown account is left as it was.
//   3. A month row holds the account's balance after the month (餘額) and its movement
//      (月結額); for the current-period profit-and-loss account the movement is the month's
//      profit. Parents hold the group-signed sums of their nearest existing descendants.
//   4. After a fiscal year's last month that is not the last closed month, nominal accounts
//      restart at 0 and the profit-and-loss total moves into the year's accumulated account,
//      so the transfer shows in the next month's rows.
//   5. A closing from any S gives the months from S on the rows, running balances and chart
//      balances that a closing from the beginning gives.
// Cost: one read of the chart, of the previous month's rows and of the entries in key order;
// the arithmetic is in memory (per month a fixed number of passes over the chart); then one
// write transaction: the deletion from S, the changed entries, the month rows, the chart.
// Nothing is written before every question has been answered.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledger/FiscalYear.h"
#include "platform/db/Db.h"

// The reads of the closing and the trial balance: a column name quoted for the statement,
// and a statement of the layer's engine prepared with its parameters (?1, ?2, …), read row
// by row with Step and Column.
namespace booksql {
inline std::string Q(const char* name) { return std::string("\"") + name + "\""; }
inline std::unique_ptr<db::Statement> Read(db::Database& data, const std::string& sql, const std::vector<db::Value>& params) {
  auto st = data.Conn().Prepare(sql);
  for (size_t i = 0; i < params.size(); ++i) st->Bind(static_cast<int>(i + 1), params[i]);
  return st;
}
}  // namespace booksql

// What the closing and the trial balance tell the user and ask.
struct TClosingHooks {
  std::function<void(const std::string&)> Msg;      // MsgMo (or Test_MsgMo)
  std::function<void(const std::string&)> Calc;     // CalcMo
  std::function<void(const std::string&)> Box;      // a message box (never inside a write)
  std::function<bool(const std::string&)> Confirm;  // a yes/no question
  std::function<void(const std::string&)> Caption;  // progress text, called often
  std::function<void()> MonthEnd;                   // the window's turn to paint

  void msg(const std::string& s) const { if (Msg) Msg(s); }
  void calc(const std::string& s) const { if (Calc) Calc(s); }
  void box(const std::string& s) const { if (Box) Box(s); }
  bool confirm(const std::string& s) const { return Confirm ? Confirm(s) : true; }
  void caption(const std::string& s) const { if (Caption) Caption(s); }
};

// One chart account.
struct TChartAccount {
  std::string code, name, kind /*虛實*/, side /*正項方*/, input /*可輸入*/, remark /*備註*/;
  double opening = 0;  // 期初金額
  double balance = 0;  // 餘額 as read
  int parent = -1;     // nearest existing ancestor by code prefix
  bool hasChildren = false;
  int group = 1;       // first character as a digit; a non-digit counts as 1
  bool badGroup = false;
  int sign = 1;        // +1 on its group's side
};

// The chart of one pair in code order, with the prefix tree and the group sides.
class TChart {
 public:
  // Reads Ano of the pair in code order.
  void Load(db::Database& data, const std::string& coNo, const std::string& tp);
  // Builds from accounts already in code order (tests, benchmarks).
  void Build(std::vector<TChartAccount> accounts);

  const std::vector<TChartAccount>& Accounts() const { return acc_; }
  std::vector<TChartAccount>& Accounts() { return acc_; }
  int Find(const std::string& code) const;
  bool Has(const std::string& code) const { return Find(code) >= 0; }
  size_t Size() const { return acc_.size(); }
  // The side of group d (1 to 9): 1 借, 2 貸, 3 貸, 4 貸, 5 借, 6 借; 7 to 9 their
  // one-character account's.
  const std::string& GroupSide(int d) const { return groupSide_[d]; }
  // The longest code (codes of more than 20 characters are refused by the callers).
  size_t LongestCode() const;
  // Children before parents: the order the roll-ups walk.
  const std::vector<int>& Deepest() const { return deepest_; }

  // Rolls values up: every parent gets the sum of its children's contributions, a leaf
  // contributing v × its sign and a parent its own sum. values is indexed like Accounts();
  // with present, only those rows take part (a row counts into its nearest present
  // ancestor). Linear in the accounts.
  void RollUpSigned(std::vector<double>& values, const std::vector<bool>* present = nullptr) const;
  // The same without signs for each array of values (debits, credits), over the present
  // rows; the row skip keeps its values and its children's sums pass on to its own ancestor.
  // Returns which rows received sums.
  std::vector<bool> RollUpPlain(const std::vector<std::vector<double>*>& values, const std::vector<bool>& present,
                                int skip) const;

 private:
  std::vector<TChartAccount> acc_;
  std::unordered_map<std::string, int> index_;
  std::string groupSide_[10];
  std::vector<int> deepest_;
};

// The profit-and-loss total of the running closing (FindThisIoSumAcno): the parent of
// thisIo that serves as the total, or empty.
std::string FindThisIoSumAcno(const TChart& chart, const std::string& thisIo, const TClosingHooks& hooks);

// The accumulated profit-and-loss account of the fiscal year holding a year
// (QryYearSumIoAcno), with the cache of one closing of one company.
class TYearSumIoCache {
 public:
  TYearSumIoCache(db::Database& data, std::string coNo) : data_(data), coNo_(std::move(coNo)) {}
  std::string Find(const std::string& year, const TClosingHooks& hooks);

 private:
  db::Database& data_;
  std::string coNo_;
  bool cached_ = false;
  std::string year_, start_, end_, acno_;
};

// What one closing of one pair takes.
struct TClosingInput {
  std::string coNo, tp;
  std::string coName;        // caption
  bool zhuHu = false;        // 竹湖: messages show 傳票月張
  TFiscalYearChoice fiscal;
  bool oldSumIo = true;      // isOldVer_SumIo
  std::string thisIoAcno;    // Co.ThisIoAcno
  std::string sumIoAcno;     // Co.SumIoAcno
  std::string startYm;       // AnoRcalcYmEd; blank: from the beginning
  bool stopChk = false;      // AcCalc_DayChk
  std::string stopDate;      // AcCalc_ToDayEd
  std::string stopDayNo;     // AcCalc_ToDayNoEd
  bool confirm = true;       // ask "開始結帳 請確定" (not in a merged closing)
};

struct TClosingResult {
  bool ran = false;       // the closing went through (also with nothing to close)
  bool wrote = false;     // rows were written
  bool problems = false;  // "請查看[維護][訊息]頁" was shown
  bool restarted = false; // a missing previous row made it close from the beginning
  std::string startYm;    // AnoRcalcYmEd as it ends (cleared by a restart)
  std::string thisIoSumAcno;
  long entries = 0;       // entries posted
  int months = 0;         // months ended
};

// Closes one pair (RunClosing): locks Ano, Rmny and AcChkr in this order, asks what must be
// asked, then writes everything in one transaction and releases the locks on every way out.
TClosingResult RunClosing(db::Database& data, const TClosingInput& in, const TClosingHooks& hooks);

// The merged closing's sum: company "0", account set "A" gets the sums of every other
// company's "A" month rows per account and month (its own rows emptied first).
bool SumMergedRmny(db::Database& data, const TClosingHooks& hooks);

// 清空餘額表 of a pair: its rows of Rmny and DepRmny.
void EmptyRmny(db::Database& data, const std::string& coNo, const std::string& tp);
