// 年度流量明細表: one year's voucher lines of an account range and a counterparty range,
// grouped by counterparty, each group under its own heading and closed by its total. The
// ledger window's annual-receipts page prints journal entries ("Ac"), the cashier window's
// statistics page cashier lines ("Io").
//
// Created by a caller when RepFlowMnyForm is empty and released by that caller afterwards
// (printing::WithForm).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Value.h"
#include "platform/report/Report.h"

class DbReportSource;
class TsQuery;

class TRepFlowMnyForm {
 public:
  TRepFlowMnyForm();
  ~TRepFlowMnyForm();
  TRepFlowMnyForm(const TRepFlowMnyForm&) = delete;
  TRepFlowMnyForm& operator=(const TRepFlowMnyForm&) = delete;

  report::Report FlowMnyRep{"FlowMnyRep"};

  // Reads the lines into FlowMnyQ_ and prints straight away or previews by the ledger
  // window's 直接列印 box. source "Ac" or "Io"; year the first four characters of a date;
  // the bounds are included; bottomMarginMm in whole millimetres (0 when it is no number);
  // titleText follows every heading; newPagePerFlow starts every counterparty on a page.
  // A cashier run writes its statement to the cashier window's message memo.
  void PrintFlowAmounts(const std::string& source, const std::string& year, const std::string& acFrom,
                        const std::string& acTo, const std::string& flowFrom, const std::string& flowTo,
                        const std::string& bottomMarginMm, const std::string& titleText, bool newPagePerFlow);

  // The rows of the last print (null before the first).
  TsQuery* FlowMnyQ() const { return FlowMnyQ_.get(); }

 private:
  // The statement for the source and its values; false for a source that is neither.
  static bool Statement(const std::string& source, const std::string& year, const std::string& acFrom,
                        const std::string& acTo, const std::string& flowFrom, const std::string& flowTo,
                        std::string& sql, std::vector<db::Value>& params);
  void FlowMnyRepBeforePrint(bool& print);
  void FlowMnyRep_GroupBeforePrint(bool& print);
  void FlowMnyRep_BodyBeforePrint(bool& print);

  std::unique_ptr<TsQuery> FlowMnyQ_;
  std::unique_ptr<DbReportSource> source_;
  std::string source_name_, year_, titleText_;
  bool newPagePerFlow_ = false;
};

// The form of the current print; empty between prints.
extern TRepFlowMnyForm* RepFlowMnyForm;
