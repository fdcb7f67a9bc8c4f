// The figures of the cash and bank balance statement for one company and account set: per
// bank account the balance on the last-balance day, the receipts and payments after it up to
// the closing day, and the closing balance. No window: the page stores the figures in the
// bank-account rows.
//
// The opening figure is the posted 餘額 of the account's last line after the opening date and
// not after the last-balance day, or the account's 出納期初金額 (0 when its 科目 is not in the
// chart). Receipts are the lines after the last-balance day and not after the closing day
// whose 增減 is not "-" (a blank one adds, as the posting counts it); payments those with "-".
// Separator lines ("----") count nowhere, as in the posting.
//
// Cost: three indexed look-ups per bank account (the lines' 科目_憑單 index).
#pragma once

#include <string>
#include <vector>

namespace db {
class Database;
}

struct TBankFigures {
  std::string AccNo;  // 帳號
  double Last = 0, In = 0, Out = 0, Now = 0;
};

// The figures of every bank account of the pair, in 帳號 order.
std::vector<TBankFigures> IoBankFigures(db::Database& data, const std::string& coNo, const std::string& tp,
                                        const std::string& initDate, const std::string& lastDay,
                                        const std::string& thisDay);
