// The monthly income and expense summary 收  支  簡  表 of the account-balance page: for
// each year-month of the period that has month rows, the movement of account 4 as income
// and those of 5 and 6 as expense, with the totals.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

class TAcDm;
class DbReportSource;

class TRmny_IoSumRepForm {
 public:
  // The ledger module's queries Q_ (the months), Q8_ and Q9_ (one account's month row).
  explicit TRmny_IoSumRepForm(TAcDm& dm);
  ~TRmny_IoSumRepForm();
  // year "%4d", month "%2.2d", period "不限", "全年" or "某月".
  void Fill(const std::string& year, const std::string& month, const std::string& period);
  void PrintSummary(const std::string& year, const std::string& month, const std::string& period);
  report::Report& Rep() { return *rep_; }

 private:
  // 月結額 of the account's row for the year-month through q (prepared once), 0 when none.
  double Movement(class TsQuery& q, const std::string& acno, const std::string& ym);
  TAcDm& dm_;
  std::unique_ptr<DbReportSource> source_;
  std::unique_ptr<report::Report> rep_;
  double in_ = 0, out_ = 0, sumIn_ = 0, sumOut_ = 0;
};

extern TRmny_IoSumRepForm* Rmny_IoSumRepForm;
