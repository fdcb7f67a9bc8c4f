/*
 * Adds each listed note's amount into an ordered map keyed by account and due day, then copies the
 * map out in key order; with no notes the result is empty.
 */
#include "cashier/IoTktMon.h"

#include <map>

#include "foundation/BaseDmUnit.h"
#include "platform/db/Db.h"

std::vector<TTktDay> IoPayableNotesByDay(db::DataSet& listed) {
  std::map<std::pair<std::string, std::string>, double> sums;
  for (listed.First(); !listed.Eof(); listed.Next())
    sums[{listed.FieldByName(FldPayBankAccNo).AsString(), listed.FieldByName(FldDueDate).AsString()}] +=
        listed.FieldByName(FldMny).AsFloat();
  listed.First();
  std::vector<TTktDay> out;
  out.reserve(sums.size());
  for (const auto& [key, sum] : sums) out.push_back({key.first, key.second, sum});
  return out;
}
