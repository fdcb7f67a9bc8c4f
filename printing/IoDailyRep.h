// The cashier journal print 日記帳: one band per line of the journal table as the page has
// ranged, sorted and filtered it, A4 portrait on the window's general paper. The title band
// (first page only) carries the title and the column titles; the detail shows the voucher
// date, number and line number and then the flowing columns the user chose, each at the
// running left edge; the summary gives the debit, credit, increase, decrease and net sums.
// A credit line's 借貸 and 金額 cells are underlined.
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

// The optional columns in their print order (借貸 always prints between 科目名稱 and 摘要).
enum TIoDailyOptional { kIoDailyAcNo, kIoDailyAcName, kIoDailyNote, kIoDailyMny, kIoDailyCustom,
                        kIoDailyBankAccount, kIoDailyRmny, kIoDailyOptionalCount };
// Default widths of the optional columns, when a width text is not a whole number.
inline constexpr std::array<int, kIoDailyOptionalCount> kIoDailyDefaultWidths{50, 110, 165, 71, 43, 61, 70};

struct TIoDailyRepOptions {
  std::string typeText;                                   // 收, 支, 轉 or 全: in the title's brackets
  std::array<bool, kIoDailyOptionalCount> show{true, true, true, true, true, true, true};
  std::array<std::string, kIoDailyOptionalCount> widths;  // as typed; "" takes the default
};

// One flowing column as printed: a column not shown has width 0 and still takes 3 units.
struct TIoDailyColumn {
  int left = 0, width = 0;
  bool printed = false;
};
// The eight flowing columns: 科目, 科目名稱, 借貸, 摘要, 金額, 客戶, 銀行帳號, 餘額, from left 97.
std::array<TIoDailyColumn, 8> IoDailyColumns(const TIoDailyRepOptions& o);

class TIoDailyRep {
 public:
  TIoDailyRep(db::DataSet& daily, TIoDailyRepOptions options);
  ~TIoDailyRep();
  TIoDailyRep(const TIoDailyRep&) = delete;
  TIoDailyRep& operator=(const TIoDailyRep&) = delete;

  report::Report& Report() { return rep_; }
  // Straight to the printer when the host's 直接列印 box is ticked, else the preview.
  void PrintOrPreview(QWidget* parent);

  // The run's sums (cleared when a run starts).
  double increase = 0, decrease = 0, debit = 0, credit = 0;

 private:
  void Build();
  void BeforePrint(report::Report& r);
  void BodyBeforePrint(report::Band& band);
  void BodyAfterPrint(bool printed);

  std::unique_ptr<DbReportSource> source_;
  TIoDailyRepOptions opt_;
  report::Report rep_{"IoDailyRep"};
};

}  // namespace printing
