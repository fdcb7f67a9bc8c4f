// The cashier posting (過帳): the cashier balances of one company and account set, computed
// from its cashier lines, without any window.
//
// What a posting leaves, for the base date B (IoInitDate: the opening amounts 出納期初金額 of
// the chart are balances as of the end of B):
//   1. every line dated after B, not a separator ("----") and of an account of the chart,
//      holds in 餘額 its account's balance just after it (lines in date, day number, item
//      number order; 增減 "-" subtracts, anything else adds); other lines keep their 餘額;
//   2. IoRmny.DB holds, for every month from the month of the first line after B to the
//      month of the last ordinary line, one row per chart account with the balance at the
//      month's end (a month without lines repeats the month before); rows before B's month
//      are gone;
//   3. 出納餘額 of a chart account is its balance after its last line after B (0 without
//      one), 計算金額 its balance at the end (its opening amount without lines);
//   4. 餘額 of every bank account whose 科目 is in the chart is that account's 計算金額.
// A partial posting (a start month given) leaves exactly what a full one leaves: it starts
// from the month rows of the month before its start month, rewrites the month rows from the
// start month on and the lines from its first day on, and turns into a full posting when an
// account lacks that row or no line after B lies before the start month (the stored rows
// would then be guesses). Month rows before the start month stay as they are.
//
// Cost: one indexed read of the lines from the start date, one write per walked line, one
// per chart account and month, one per bank account; the partial posting's extra look-ups are
// one per chart account. Nothing scans the pair's lines per row.
//
// Concurrency: the four tables are locked (IoChkr, Ano, IoRmny, BankAc, in that order) and
// the whole posting is one transaction: an error, or a killed process, leaves the four tables
// as they were. Meanwhile other workstations read the tables; their writes to the four tables
// are refused at once, their other writes wait for the transaction (up to the session's wait
// timeout).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace db {
class Database;
}

struct TIoPostResult {
  std::string FirstYm;  // the month of the first walked line; "" when there is none
  std::string PrevYm;   // the month whose balances the walk starts from ("" full, no line)
  bool Full = true;     // the openings came from the chart
  bool MadeFull = false;  // a partial posting that had to become a full one
  long Lines = 0;       // lines whose 餘額 was written
  // "過帳錯誤 : 餘額檔 Append_Post " month "/" 科目 for each month row that could not be
  // appended (it is left out and the posting goes on).
  std::vector<std::string> Errors;
};

struct TIoPostRun {
  std::string CoNo, Tp;
  std::string BaseDate;  // IoInitDate of the company: a valid compact date
  std::string StartYm;   // 起始年月, checked and normalised; empty for a full posting
  // Called with the date of the line being walked, every so many lines.
  std::function<void(const std::string& date)> Progress;
  // Called once the start is known, with the result's FirstYm, PrevYm and Full/MadeFull.
  std::function<void(const TIoPostResult&)> Started;
};

// A table lock was refused: what() is the message for the user; nothing was changed and no
// lock is held.
class EIoPostLocked : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Table write locks of a batch job, taken in the order given and released, last first, when
// the holder goes. A refusal releases what was taken and raises EIoPostLocked with the
// table's words.
struct TLockedTable {
  std::string table;
  std::string refusal;
};
class TTableLocks {
 public:
  TTableLocks(db::Database& data, const std::vector<TLockedTable>& tables);
  ~TTableLocks();
  TTableLocks(const TTableLocks&) = delete;
  TTableLocks& operator=(const TTableLocks&) = delete;

 private:
  void Release();
  db::Database& data_;
  std::vector<std::string> held_;
};

// Posts the pair on data (see above). Raises EIoPostLocked, or the database's error after
// rolling everything back; the locks are released on every way out.
TIoPostResult IoPost(db::Database& data, const TIoPostRun& run);

// 清空餘額表: deletes the pair's rows of IoRmny.DB (other pairs' rows stay).
void IoEmptyRmny(db::Database& data, const std::string& coNo, const std::string& tp);
