// The cashier voucher print 出納憑單: one voucher header per page (the detail over the
// headers, a new page for each) followed by its lines (the sub-detail over the lines table,
// which follows the headers through its own master link). The page header carries the title
// and, when the host's voucher-print box asks for it, the print date and time; the footer
// the host's footer text, on the last page too. Nothing is stamped on the vouchers.
#pragma once

#include <memory>

#include "platform/report/Report.h"

class QWidget;
class DbReportSource;

namespace db {
class DataSet;
}

namespace printing {

class TIoRep {
 public:
  // headers: the voucher headers as ranged by the caller; lines: their lines, linked to them.
  // startNo, endNo: when either is not 0 only headers numbered startNo .. endNo print.
  TIoRep(db::DataSet& headers, db::DataSet& lines, int startNo, int endNo);
  ~TIoRep();
  TIoRep(const TIoRep&) = delete;
  TIoRep& operator=(const TIoRep&) = delete;

  report::Report& Report() { return rep_; }
  // Straight to the printer when the host's 直接列印 box is ticked, else the preview.
  void PrintOrPreview(QWidget* parent);

 private:
  void Build();

  std::unique_ptr<DbReportSource> headers_, lines_;
  int startNo_, endNo_;
  bool bodyPrinted_ = false;
  report::Report rep_{"IoRep"};
};

}  // namespace printing
