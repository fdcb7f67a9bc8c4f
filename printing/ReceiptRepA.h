// Layout A of the donation receipts: A4 annual certificates (奉獻證明書), three to a page, one
// per donor of the current company and account set whose gifts of the year on the account
// range sum above 0. Numbers are of the prefix form (two characters and six digits) and
// continue from the highest one in the books; stamps are written only by a real print
// (printing/ReceiptRun).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/report/Report.h"
#include "printing/ReceiptFeed.h"
#include "printing/ReceiptRun.h"

class DbReportSource;

namespace printing {

class TReceiptRepAForm {
 public:
  TReceiptRepAForm();
  ~TReceiptRepAForm();
  TReceiptRepAForm(const TReceiptRepAForm&) = delete;
  TReceiptRepAForm& operator=(const TReceiptRepAForm&) = delete;

  report::Report Rep{"ReceiptRepA"};
  TReceiptRun Run;

  // Annual certificates of the donors FlowNo1..FlowNo2 for the gifts of Year on the accounts
  // Acno1..Acno2 (blank: "4" and "4z"). LayoutIndex 0 reads settings layout 1, any other
  // layout 2. GroupsText is not used by this layout.
  void PrintAnnualReceipts(const std::string& Acno1, const std::string& Acno2, const std::string& FlowNo1,
                           const std::string& FlowNo2, const std::string& Year, const std::string& GroupsText,
                           int LayoutIndex);

 private:
  void RepBeforePrint(bool& print);
  void BodyBeforePrint(bool& print);
  void BodyAfterPrint(bool printed);
  void SetText(const char* name, const std::string& text);

  std::unique_ptr<DbReportSource> source_;
  TReceiptSettings settings_;
  std::string acno1_, acno2_, dateText_;
  TDonorGifts gifts_;
  TDonorTotals totals_;
  size_t stampMark_ = 0;  // the run's stamps before the certificate's gifts
};

}  // namespace printing

extern printing::TReceiptRepAForm* ReceiptRepAForm;
