// The account-balance list 科目餘額表 of the balance page: the month rows of its query in
// the query's order, filtered by code length and zero balance, with a new page at each
// change of year-month (or account) when asked.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/report/Report.h"

namespace db {
class DataSet;
}
class DbReportSource;

struct TRmnyRepOptions {
  int level = 4;               // 科目長度
  std::string levelTp = ">=";  // "<=", "=" or ">="
  bool noZero = true;          // 不印金額=0者: a 餘額 of 0 is not printed
  bool forceNewPage = false;   // 自動分頁
  bool byAccount = false;      // the order is 科目;年月 (else 年月;科目)
  // 竹湖: rows of the level's length print only for parents, each on a page of its own.
  std::function<bool(const std::string& code)> parentOnly;
};

class TRmnyRepForm {
 public:
  // q: the balance page's query (RmnyQ_), run and in its order.
  explicit TRmnyRepForm(db::DataSet& q);
  ~TRmnyRepForm();
  void Fill(const TRmnyRepOptions& o);
  void PrintReport(const TRmnyRepOptions& o);
  report::Report& Rep() { return *rep_; }

 private:
  db::DataSet& q_;
  std::unique_ptr<DbReportSource> source_;
  std::unique_ptr<report::Report> rep_;
  TRmnyRepOptions o_;
  std::string pageAcno_, pageYm_;
  bool printedOne_ = false;
};
