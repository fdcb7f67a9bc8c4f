#include "cashier/IoTktMon.h"

#include "platform/db/Db.h"

std::vector<TTktDay> IoPayableNotesByDay(db::Database& data, const std::string& coNo, const std::string& tp,
                                         const std::string& from, const std::string& to) {
  auto st = data.Conn().Prepare(
      "SELECT \"付款行帳號\", \"到期日\", SUM(\"金額\") FROM Tkt WHERE CoNo = ?1 AND Tp = ?2 AND \"出納別\" = '付' AND "
      "\"到期日\" >= ?3 AND \"到期日\" <= ?4 AND NOT (COALESCE(\"作廢日期\", '') > '') "
      "GROUP BY \"付款行帳號\", \"到期日\" ORDER BY \"付款行帳號\", \"到期日\"");
  st->Bind(1, coNo);
  st->Bind(2, tp);
  st->Bind(3, from);
  st->Bind(4, to);
  std::vector<TTktDay> out;
  while (st->Step()) out.push_back({st->Column(0).AsString(), st->Column(1).AsString(), st->Column(2).AsFloat()});
  return out;
}
