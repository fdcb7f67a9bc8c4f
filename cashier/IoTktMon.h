// Payable notes by month: the notes the company issued (出納別 "付") that fall due in a month
// and are not voided (cashed ones count), summed per paying bank account (付款行帳號) and due
// day. No window: the bank-account page writes the sums into the work table TktMon.DB and
// the accounts' 應付票月計.
//
// Cost: one grouped read of the pair's notes in the due-date range.
#pragma once

#include <string>
#include <vector>

namespace db {
class Database;
}

struct TTktDay {
  std::string AccNo, Day;  // 付款行帳號 (as the note has it, blank included), 到期日
  double Sum = 0;
};

// In 付款行帳號, 到期日 order; from and to are the first and last day of the month.
std::vector<TTktDay> IoPayableNotesByDay(db::Database& data, const std::string& coNo, const std::string& tp,
                                         const std::string& from, const std::string& to);
