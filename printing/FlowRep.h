// 統計表: the voucher lines of a date, account and counterparty range from the cashier
// module's general query DmQ_, grouped by counterparty, by counterparty pair or by group,
// each group under its heading and closed by its debit and credit subtotals. The ledger
// window's statistics page reports journal entries, the cashier window's cashier lines, whose
// debit and credit come from 金額 by 借貸.
//
// Created by a caller when FlowRepForm is empty and released by that caller afterwards
// (printing::WithForm).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Value.h"
#include "platform/report/Report.h"

class DbReportSource;

class TFlowRepForm {
 public:
  TFlowRepForm();
  ~TFlowRepForm();
  TFlowRepForm(const TFlowRepForm&) = delete;
  TFlowRepForm& operator=(const TFlowRepForm&) = delete;

  report::Report Rep{"FlowRep"};

  // source "Io" or "出納" reports cashier lines, any other text journal entries; the dates
  // as normalised by the date check; a blank lower account bound is "4", a blank upper "5";
  // groupsText keeps the lines whose Groups contain it; groupBy 0 by counterparty, 1 by
  // counterparty pair, any other by group. No rows (or a refused statement) shows
  // "無資料可印" and writes the statement to the message memo of the window that owns the
  // lines. After a preview the rows are offered as a text file when 列印後存成文字檔 is
  // ticked; DmQ_ is closed afterwards.
  void PrintFlowDetail(const std::string& source, const std::string& flowFrom, const std::string& flowTo,
                       const std::string& dateFrom, const std::string& dateTo, const std::string& acFrom,
                       const std::string& acTo, const std::string& groupsText, int groupBy);

 private:
  // The statement and its values for the kept arguments.
  void Statement(std::string& sql, std::vector<db::Value>& params) const;
  void RepBeforePrint(bool& print);
  void Rep_GroupBeforePrint(bool& print);
  void Rep_BodyBeforePrint(bool& print);
  void RepAfterPreview();
  bool Cashier() const { return table_ == "IoChkr"; }
  // The line's debit and credit: the entry's own, or a cashier line's 金額 by 借貸.
  double Debit() const;
  double Credit() const;

  std::unique_ptr<DbReportSource> source_;
  std::string table_, flowFrom_, flowTo_, dateFrom_, dateTo_, acFrom_, acTo_, groupsText_;
  int groupBy_ = 0;
};

// The form of the current print; empty between prints.
extern TFlowRepForm* FlowRepForm;
