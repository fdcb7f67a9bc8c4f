// The trial-balance report (TestRep): the rows of Test as the trial-balance page left them
// ranged, up to a code length, with or without the rows whose amounts are all 0, the
// percentage column under the 松原教會 switch, and the period totals in the summary.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

namespace db {
class DataSet;
}
class DbReportSource;

struct TTestRepOptions {
  std::string day1, day2, ano1, ano2, flow1, flow2, dep1, dep2;  // the page's edits
  bool printZero = false;  // the answer "Y"
  int level = 4;           // 列印到幾碼
  bool pcnt = false;       // 松原教會
  std::string debitTotal, creditTotal;  // the captions of TestDmnyLb and TestCmnyLb
};

class TTestRepForm {
 public:
  // test: the trial-balance cursor (Test_), ranged and on its index by the page.
  explicit TTestRepForm(db::DataSet& test);
  ~TTestRepForm();

  // The heading line: the period, the accounts, the flow and department bounds when given.
  static std::string Heading(const TTestRepOptions& o);
  // Lays the bands out for these options (title, footer and paper from the host).
  void Fill(const TTestRepOptions& o);
  // Fill, then print or preview as the host's 直接列印 says.
  void PrintReport(const TTestRepOptions& o);

  // The report of the last Fill.
  report::Report& Rep() { return *rep_; }

 private:
  db::DataSet& test_;
  std::unique_ptr<DbReportSource> source_;
  std::unique_ptr<report::Report> rep_;
  TTestRepOptions o_;
};
