/*
 * Only reads; storing the figures is left to the caller. The account list is loaded into memory
 * first, then the same statements serve each account in turn: the last stored balance, the chart's
 * opening amount where there is none, and the sums of the movement. The balance is taken from 餘額
 * as it stands in the lines, so a posting has to come first.
 */
#include "cashier/IoBankStat.h"

#include "platform/db/Db.h"

std::vector<TBankFigures> IoBankFigures(db::Database& data, const std::string& coNo, const std::string& tp,
                                        const std::string& initDate, const std::string& lastDay,
                                        const std::string& thisDay) {
  db::Connection& c = data.Conn();
  std::vector<std::pair<std::string, std::string>> accounts;  // 帳號, 科目
  {
    auto st = c.Prepare("SELECT \"帳號\", \"科目\" FROM BankAc WHERE CoNo = ?1 AND Tp = ?2 ORDER BY CoNo, Tp, \"帳號\"");
    st->Bind(1, coNo);
    st->Bind(2, tp);
    while (st->Step()) accounts.emplace_back(st->Column(0).AsString(), st->Column(1).AsString());
  }
  db::Statement& lastLine = c.Cached(
      "SELECT \"餘額\" FROM IoChkr WHERE CoNo = ?1 AND Tp = ?2 AND \"科目\" = ?3 AND \"憑單日期\" > ?4 AND "
      "\"憑單日期\" <= ?5 AND \"金額別\" <> '----' ORDER BY CoNo DESC, Tp DESC, \"科目\" DESC, \"憑單日期\" DESC, "
      "\"憑單日張\" DESC, \"憑單項號\" DESC LIMIT 1");
  db::Statement& opening = c.Cached("SELECT \"出納期初金額\" FROM Ano WHERE CoNo = ?1 AND Tp = ?2 AND \"科目\" = ?3");
  db::Statement& sums = c.Cached(
      "SELECT SUM(CASE WHEN \"增減\" = '-' THEN 0 ELSE \"金額\" END), SUM(CASE WHEN \"增減\" = '-' THEN \"金額\" ELSE 0 "
      "END) FROM IoChkr WHERE CoNo = ?1 AND Tp = ?2 AND \"科目\" = ?3 AND \"憑單日期\" > ?4 AND \"憑單日期\" <= ?5 AND "
      "\"金額別\" <> '----'");
  std::vector<TBankFigures> out;
  for (const auto& [accNo, acNo] : accounts) {
    TBankFigures f;
    f.AccNo = accNo;
    for (int i = 1; i <= 3; ++i) lastLine.Bind(i, i == 1 ? coNo : i == 2 ? tp : acNo);
    lastLine.Bind(4, initDate);
    lastLine.Bind(5, lastDay);
    if (lastLine.Step()) {
      f.Last = lastLine.Column(0).AsFloat();
    } else {
      // With lastDay equal to initDate the window above is empty, so the opening amount is taken.
      opening.Bind(1, coNo);
      opening.Bind(2, tp);
      opening.Bind(3, acNo);
      if (opening.Step()) f.Last = opening.Column(0).AsFloat();
      opening.Reset();
    }
    lastLine.Reset();
    sums.Bind(1, coNo);
    sums.Bind(2, tp);
    sums.Bind(3, acNo);
    // lastDay closed the window above and opens this one, so a line of that day counts in Last and
    // not again in In or Out.
    sums.Bind(4, lastDay);
    sums.Bind(5, thisDay);
    if (sums.Step()) {
      f.In = sums.Column(0).AsFloat();
      f.Out = sums.Column(1).AsFloat();
    }
    sums.Reset();
    // For example, 1000 with 300 in and 120 out gives 1180.
    f.Now = f.Last + f.In - f.Out;
    out.push_back(f);
  }
  return out;
}
