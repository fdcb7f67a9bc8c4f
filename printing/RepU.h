// 報表: one A4 list form for the simple lists, chosen by a kind text: the phrase list
// ("片語"), the counterparty codes ("FlowNoPrnBn_FlowNo") and the counterparty addresses of
// the roster ("FlowNoPrnBn_Adrs") or of the roster query ("Flow_QryRepBn"). The form holds
// one row of generic header labels, fields and labels that each kind fills and places.
//
// Created by a caller when RepUForm is empty and released by that caller afterwards
// (printing::WithForm).
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

class DbReportSource;
namespace db {
class DataSet;
}

class TRepUForm {
 public:
  TRepUForm();
  ~TRepUForm();
  TRepUForm(const TRepUForm&) = delete;
  TRepUForm& operator=(const TRepUForm&) = delete;

  report::Report Rep{"報表"};

  // Sets the list up for the kind and prints straight away or previews by the ledger
  // window's 直接列印 box; a kind outside the four prints nothing. The data set walked
  // ends on the row it stood on.
  void PrintList(const std::string& kind);

 private:
  void RepBeforePrint(bool& print);
  void Rep_BodyBeforePrint(bool& print);
  // Every label and field cleared, hidden and unbound, the tops back to 4.
  void Reset();

  std::string kind_;
  db::DataSet* data_ = nullptr;
  std::unique_ptr<DbReportSource> source_;
};

// The form of the current print; empty between prints.
extern TRepUForm* RepUForm;
