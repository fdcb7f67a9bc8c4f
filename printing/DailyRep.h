// The journal print 日記帳: one band per entry of the journal table as the page has ranged,
// sorted and filtered it, A4 portrait; page header with the title and the column captions,
// page footer with the print time, the footer text and the page number.
//
// A summary is wrapped at the summary column's width by the report's text measure: one line
// gives a band of 20 units, two or more a band of 36 units with the first two lines.
// The "C" layout hides the account column, moves the name, summary and amount columns left,
// prints the summary followed by the remark, blank zero amounts, the voucher number as
// month, day and day number, and no footer text.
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

struct TDailyRepOptions {
  std::string coNo, tp;     // rows of another company or account set are not printed
  bool variantC = false;    // the "C" layout
  int startPageNo = 1;      // number of the first page
  double noteWidthMm = 69;  // summary column of the "C" layout
  report::FontSpec font;    // the report's font (the journal grid's, in black)
};

class TDailyRep {
 public:
  // Column geometry in report units.
  static constexpr int kNoteWidth = 287;
  static constexpr int kOneLineHeight = 20;
  static constexpr int kTwoLineHeight = 36;

  TDailyRep(db::DataSet& daily, TDailyRepOptions options);
  ~TDailyRep();
  TDailyRep(const TDailyRep&) = delete;
  TDailyRep& operator=(const TDailyRep&) = delete;

  report::Report& Report() { return rep_; }
  // Straight to the printer when the host's 直接列印 box is ticked, else the preview.
  void PrintOrPreview(QWidget* parent);

 private:
  void Build();
  void BodyBeforePrint(report::Band& band, bool& print);

  std::unique_ptr<DbReportSource> source_;
  TDailyRepOptions opt_;
  report::Report rep_{"DailyRep"};
  int pageNo_ = 1;
};

}  // namespace printing
