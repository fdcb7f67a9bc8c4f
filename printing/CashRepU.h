// The cash receipts and payments statement 現金出納表 of the trial-balance page: one framed
// detail with the cash account's opening, debits, credits and closing and the two totals.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

class TCashRepForm {
 public:
  TCashRepForm();
  // Lays the statement out for the period and the cash account's four amounts.
  void Fill(const std::string& day1, const std::string& day2, double opening, double debits, double credits,
            double closing);
  // Fill, then print or preview as the host's 直接列印 says.
  void PrintStatement(const std::string& day1, const std::string& day2, double opening, double debits, double credits,
                      double closing);
  report::Report& Rep() { return *rep_; }

 private:
  std::unique_ptr<report::Report> rep_;
  bool oneRow_ = false;
};

// The form variable of its callers: made on demand, released by the caller that made it.
extern TCashRepForm* CashRepForm;
