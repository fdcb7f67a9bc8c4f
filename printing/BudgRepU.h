// The annual budget and final-account statement 年度經費收支決算表 of the budget page: the
// budget rows of the current pair for one period, with 款, 項, 目, name, actual amount,
// budget and explanation, and the signature captions in the page footer.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

namespace db {
class Database;
class Query;
}
class DbReportSource;

class TBudgRepForm {
 public:
  // data: the shared books holding Budg.
  explicit TBudgRepForm(db::Database& data);
  ~TBudgRepForm();
  // Lays the statement out for the rows whose Day1 and Day2 are the two dates; nonZeroOnly
  // leaves out rows whose budget and actual amount are both 0.
  void Fill(const std::string& day1, const std::string& day2, bool nonZeroOnly);
  void PrintStatement(const std::string& day1, const std::string& day2, bool nonZeroOnly);
  report::Report& Rep() { return *rep_; }

 private:
  std::unique_ptr<db::Query> budgQ_;
  std::unique_ptr<DbReportSource> source_;
  std::unique_ptr<report::Report> rep_;
};

extern TBudgRepForm* BudgRepForm;
