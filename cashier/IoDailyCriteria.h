// The record filter of the cashier journal page: what the page's criteria accept.
#pragma once

#include <string>

#include "foundation/BaseDmUnit.h"
#include "platform/db/DataSet.h"

// The criteria of the record filter, taken from the page's controls when the filter is
// installed; a text criterion is in force above two blanks, a date above one (byte order).
struct TIoDailyCriteria {
  std::string type, mnyTp, note, firm, acNo1, acNo2, flow1, flow2, date1, date2;
  bool noteCaseSensitive = true;

  static std::string Upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }
  static bool On(const std::string& s) { return s > "  "; }
  static bool DateOn(const std::string& s) { return s > " "; }

  bool Accept(db::DataSet& ds) const {
    auto str = [&ds](const std::string& f) { return ds.FieldByName(f).AsString(); };
    if (!type.empty() && type != "全" && str("出納別") != type) return false;
    if (On(mnyTp) && str(FldMnyTp) != mnyTp) return false;
    if (On(note)) {
      const std::string v = str(FldNote);
      if (noteCaseSensitive ? v.find(note) == std::string::npos : Upper(v).find(Upper(note)) == std::string::npos)
        return false;
    }
    if (On(firm) && str("廠商").find(firm) == std::string::npos) return false;
    if (On(acNo1) || On(acNo2)) {
      const std::string v = str(FldAcNo);
      if ((On(acNo1) && v < acNo1) || (On(acNo2) && v > acNo2)) return false;
    }
    if (On(flow1) || On(flow2)) {
      const std::string v = str(FldFlowNo);
      if ((On(flow1) && v < flow1) || (On(flow2) && v > flow2)) return false;
    }
    if (DateOn(date1) || DateOn(date2)) {
      const std::string v = str(FldIoDate);
      if ((DateOn(date1) && v < date1) || (DateOn(date2) && v > date2)) return false;
    }
    return true;
  }
};

