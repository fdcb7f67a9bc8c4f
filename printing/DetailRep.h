// The ledger prints 總分類帳 (grouped by account) and 明細分類帳 (by account and
// counterparty) over the ledger query as the page has built it: page header with the title,
// the date range and the column captions; a group header with the balance brought forward; a
// band per entry with its memo wrapped over at most two lines; a group footer with the
// group's totals and closing balance; a page footer with the print time, the footer text and
// the page number.
//
// The general ledger prints each entry's stored running balance and works the balance
// brought forward back from the group's earliest entry. The stored balance is the whole
// account's, so the subsidiary ledger runs its own: from the counterparty's opening (asked of
// the caller) by each entry's side against the account's normal side.
// Settings of the printing window come through the current TRepHost.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/report/Report.h"

class QWidget;
class DbReportSource;

namespace db {
class DataSet;
}

namespace printing {

struct TDetailRepOptions {
  std::string coNo, tp;          // rows of another company or account set are not printed
  bool subsidiary = false;       // 明細分類帳
  bool byMonth = true;           // 分月: a new group every voucher month
  bool forceNewPage = false;     // 自動分頁: every group on a new page
  bool accountNewPage = false;   // 不同科目要分頁 (the counterparty too in the subsidiary ledger)
  bool sortByNote = false;       // sorted by 摘要: no balance column
  bool variantC = false;         // the "C" layout
  int startPageNo = 1;           // number of the first page
  double noteWidthMm = 69;       // memo width of the "C" layout
  std::string day1, day2;        // the date range shown in the page header
  report::FontSpec font, titleFont;
  // Subsidiary ledger: the opening of a counterparty on an account, and whether the
  // account's normal side is the debit.
  std::function<double(const std::string& acNo, const std::string& flowNo)> opening;
  std::function<bool(const std::string& acNo)> debitNormal;
};

class TDetailRep {
 public:
  static constexpr int kOneLineHeight = 24;
  static constexpr int kTwoLineHeight = 40;
  static constexpr int kNoteWidth = 290;

  TDetailRep(db::DataSet& detail, TDetailRepOptions options);
  ~TDetailRep();
  TDetailRep(const TDetailRep&) = delete;
  TDetailRep& operator=(const TDetailRep&) = delete;

  report::Report& Report() { return rep_; }
  // Straight to the printer when the host's 直接列印 box is ticked, else the preview.
  void PrintOrPreview(QWidget* parent);

 private:
  void Build();
  void Start();
  void GroupBeforePrint(report::Band& band);
  void BodyBeforePrint(report::Band& band, bool& print);
  std::string AccountKey() const;

  std::unique_ptr<DbReportSource> source_;
  TDetailRepOptions opt_;
  report::Report rep_{"DetailRep"};
  int pageNo_ = 1;
  // Run state.
  double running_ = 0, debit_ = 0, credit_ = 0;
  std::string lastAcNo_, lastFlowNo_;
  bool started_ = false;
  // General ledger: the balance brought forward of each account, worked back from its
  // earliest entry (the list may be sorted by memo).
  std::map<std::string, double> openings_;
};

}  // namespace printing
