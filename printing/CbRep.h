// The comparative income statement 比較損益表 over the work table AbrptTmp: one band per
// row with the row name and the total column, then seven department columns of amount and
// percentage, on a custom page 377.8 mm wide and 279.4 mm high. A value printed as "0"
// prints blank; the row name is underlined when 格式10 holds "NU", and a rule runs under
// the 淨利 row. Settings of the printing window come through the current TRepHost.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/report/Report.h"

class QWidget;
class DbReportSource;

namespace db {
class DataSet;
}

namespace printing {

struct TCbRepOptions {
  std::string period;                    // the period line under the title
  std::array<std::string, 7> captions;   // department captions (CbRep_Lb1 … CbRep_Lb7)
};

class TCbRep {
 public:
  static constexpr int kPageWidthTenthMm = 3778, kPageHeightTenthMm = 2794;
  static constexpr int kColumns = 7;

  TCbRep(db::DataSet& table, TCbRepOptions options);
  ~TCbRep();
  TCbRep(const TCbRep&) = delete;
  TCbRep& operator=(const TCbRep&) = delete;

  report::Report& Report() { return rep_; }
  void PrintOrPreview(QWidget* parent);
  // A printed amount or percentage: blank when its text is "0".
  static std::string Cell(double value, bool percentage);

 private:
  void Build();
  std::unique_ptr<DbReportSource> source_;
  TCbRepOptions opt_;
  report::Report rep_{"cbRep"};
};

}  // namespace printing
