// The chart-of-accounts list 科目表: one band per account of the chart as the page shows it
// (its range and name filter), A4 portrait; title and column titles on the first page's
// header, print time, page number and footer text on the last page's footer. The balance
// column shows only when asked for.
// Settings of the printing window come through the current TRepHost.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

class QWidget;
class DbReportSource;

namespace db {
class DataSet;
}

namespace printing {

class TAnoRep {
 public:
  // title: the whole title text; foot: the footer text.
  TAnoRep(db::DataSet& ano, bool withBalance, std::string title, std::string foot);
  ~TAnoRep();
  TAnoRep(const TAnoRep&) = delete;
  TAnoRep& operator=(const TAnoRep&) = delete;

  report::Report& Report() { return rep_; }
  // Straight to the printer when the host's 直接列印 box is ticked, else the preview.
  void PrintOrPreview(QWidget* parent);

 private:
  std::unique_ptr<DbReportSource> source_;
  report::Report rep_{"AnoRep"};
};

}  // namespace printing
