// The cashier detail report 出納明細表: every cashier line of a date range in voucher order,
// its amount in one of four money columns (現金, 銀存, 應收票據, 應付票據) chosen by its money
// kind, optionally followed by its linked notes, then the debit and credit totals and each
// column's increase, decrease and net. The column table and the totals serve the detail
// workbook as well.
//
// The form reads three tables: the lines, their note links (already the lines' detail) and
// the notes, which it links to the links for its own life (DbReportSource::LinkToMaster puts
// the notes' previous link back when the form goes).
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

// The four money columns; kIoDrNone for the separator "----" and kinds outside the table.
enum TIoDrColumn { kIoDrCash, kIoDrBank, kIoDrReceivable, kIoDrPayable, kIoDrNone };
struct TIoDrKind {
  TIoDrColumn column = kIoDrNone;
  bool increase = false;
};
// The column a money kind's amount stands in and the total it feeds.
TIoDrKind IoDrKindOf(const std::string& mnyTp);

// The run's totals, cleared at the start of every run of the report or the workbook.
struct TIoDrTotals {
  std::array<double, 4> increase{}, decrease{};
  double debit = 0, credit = 0;
  // One line: its column total (when its kind has a column) and the debit or credit total.
  void Add(const std::string& mnyTp, const std::string& drCr, double amount);
};

// The heading line: " 109 年 06 月 30 日 出納明細表" for " 1090630".
std::string IoDrHeading(const std::string& to);

struct TIoDrOptions {
  std::string from, to;
  bool notesDetail = false;
  std::array<std::string, 4> positions;  // the settings' left edges of the columns, as typed
};
// Left edge of each money column: the typed text when it is a whole number, else the fallback.
std::array<int, 4> IoDrLefts(const std::array<std::string, 4>& typed);

class TIoDrRep {
 public:
  TIoDrRep(db::DataSet& lines, db::DataSet& links, db::DataSet& notes, TIoDrOptions options);
  ~TIoDrRep();
  TIoDrRep(const TIoDrRep&) = delete;
  TIoDrRep& operator=(const TIoDrRep&) = delete;

  report::Report& Report() { return rep_; }
  const TIoDrTotals& Totals() const { return totals_; }
  // Straight to the printer when the host's 直接列印 box is ticked, else the preview.
  void PrintOrPreview(QWidget* parent);

 private:
  void Build();
  void ClearCashDetailTotals();
  void BodyBeforePrint(report::Band& band, bool& print);
  void SubBodyBeforePrint(report::Band& band, bool& print);
  void SumBeforePrint(report::Band& band);

  std::unique_ptr<DbReportSource> lines_, links_, notes_;
  TIoDrOptions opt_;
  std::array<int, 4> lefts_{};
  TIoDrTotals totals_;
  bool lineIsSeparator_ = false;
  report::Report rep_{"IoDr_Rep"};
};

}  // namespace printing
