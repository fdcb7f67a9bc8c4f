// The trial balance of one company and account set over a date range: openings, the
// period's debits and credits and the closing balance of every account, rolled up the
// account tree, the profit-and-loss row from the groups 4 to 9, the percentages of each
// group and the total row, written into the workstation's Test table. No widgets: the
// trial-balance page, the budget page and the statements call it with the page's edits.
//
// Openings, in order of preference:
//   - a flow or department bound: the entries before the period within the bounds (groups
//     above 3 from the fiscal year's first day);
//   - the month rows of the month before the period (nominal and "CPL" accounts at 0 in a
//     fiscal year's first month, which also gets the year-end transfer into the accumulated
//     account), replaced by the running balance of the account's last entry before the
//     period when the period starts after the 1st;
//   - in the books' first month (rows for the period's month, none for the month before):
//     the chart's 期初金額.
// Wherever some opening did not come straight from a month row, a parent's opening is the
// group-signed sum of its children's.
// Cost: the chart, one month of month rows, one grouped read of the period's entries (and,
// after the 1st, of the month's entries so far), then one write of the rows; no read per row.
#pragma once

#include <string>

#include "ledger/Closing.h"

namespace db {
class Database;
}

struct TTrialInput {
  std::string coNo, tp;
  TFiscalYearChoice fiscal;
  bool oldSumIo = true;
  std::string thisIoAcno, sumIoAcno;
  std::string day1, day2, ano1, ano2, flow1, flow2, dep1, dep2;  // the page's edits
  std::string startYmd;  // blank dates: this date's month
};

struct TTrialResult {
  bool ok = false;          // Test holds the computed rows
  bool datesTaken = false;  // the dates below are the normalised ones (write them back)
  std::string day1, day2, ano1, ano2;
  double debit = 0, credit = 0;
};

// TestCalcBnClick's computation; data: the shared books, pri: the workstation's database.
TTrialResult RunTrialBalance(db::Database& data, db::Database& pri, const TTrialInput& in, const TClosingHooks& hooks);
