// The narrow donation receipt: a custom page 215.9 mm wide whose left part carries the
// donor's postal address and whose right part the number, code, date, amount and nature, one
// receipt a page on pre-printed stock. Organisations whose receipt type is "qzvn" print both
// their individual receipts (the ledger window's current entry, or its whole voucher) and
// their annual certificates on it.
//
// Numbers are the prefix form (two characters and a six-digit serial) of TReceiptRun, which
// also decides when a run is a real print and stamps the entries of a real print only.
// Created by the caller for one print command and released afterwards.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"
#include "printing/ReceiptFeed.h"
#include "printing/ReceiptRun.h"

class DbReportSource;

class TReceiptRepBForm {
 public:
  TReceiptRepBForm();
  ~TReceiptRepBForm();
  TReceiptRepBForm(const TReceiptRepBForm&) = delete;
  TReceiptRepBForm& operator=(const TReceiptRepBForm&) = delete;

  report::Report Rep{"Rep"};

  // Individual receipts for AcDm's current entry after the four prompts and the number's
  // confirmation; any cancel ends the command with nothing printed.
  void PrintReceipt();
  // Annual certificates of the donors flowNo1..flowNo2 for the gifts on accounts
  // acno1..acno2 (blank: "4", "4z") in the year; noteText above two blanks replaces the
  // settings' nature text; layoutIndex 0 reads settings layout 1, any other layout 2.
  void PrintAnnualReceipts(const std::string& acno1, const std::string& acno2, const std::string& flowNo1,
                           const std::string& flowNo2, const std::string& year, const std::string& noteText,
                           int layoutIndex);

  // The prompts' answers, kept until the next print command.
  std::string ReceiptCurrency, ReceiptPrnMode, ReceiptNoteAnswer, OfferingDateText;

 private:
  void RepBeforePrint(bool& print);
  void RepNeedData(bool& more);
  void BodyBeforePrint(bool& print);
  void BodyAfterPrint(bool printed);
  void RepAfterPreview();
  void AnnualBeforePrint(bool& print);
  void AnnualBodyBeforePrint(bool& print);
  void AnnualBodyAfterPrint(bool printed);
  void BindIndividual();
  void BindAnnual();
  void Caption(const char* control, const std::string& text);
  void Show();

  printing::TReceiptRun run_;
  TReceiptFeed feed_;
  TDonorTotals totals_;
  int bands_ = 0;  // receipts handled in the run
  std::unique_ptr<DbReportSource> donors_;
  struct Annual;
  std::unique_ptr<Annual> annual_;
};

extern TReceiptRepBForm* ReceiptRepBForm;
