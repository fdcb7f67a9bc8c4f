// The two-copy donation certificate on A4: the donor's copy (收執聯) and, with the ledger
// window's 兩聯 box, the organisation's stub (存根聯) below it, each with its logo, texts and
// footer. Individual receipts for the ledger window's current entry take their options and
// first number from the receipt dialog; annual certificates per donor take theirs from the
// annual receipts page. Numbers are the year form ("%4.4d%6.6d").
//
// One band a receipt: 256.9 mm with both copies (one a page), 128.3 mm with the donor's copy
// only (two a page). Receipt type "3" moves the rows (individual receipts) and the rules and
// footers (both prints) down for pre-printed paper.
//
// Run state, numbers, the real-print rule, the settings and the stamps are TReceiptRun's.
// Created by the caller for one print command and released afterwards.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"
#include "printing/ReceiptFeed.h"
#include "printing/ReceiptRun.h"

class DbReportSource;

class TReceiptRepA2Form {
 public:
  TReceiptRepA2Form();
  ~TReceiptRepA2Form();
  TReceiptRepA2Form(const TReceiptRepA2Form&) = delete;
  TReceiptRepA2Form& operator=(const TReceiptRepA2Form&) = delete;

  report::Report Rep{"Rep"};

  // Individual receipts for AcDm's current entry (and, 連續, the rest of its voucher) after
  // the receipt dialog; the caller has set ReceiptYear and the receipt paper.
  void PrintReceipt();
  // Annual certificates, both copies, of the donors flowNo1..flowNo2 (each bound only when
  // not blank) for the gifts on accounts acno1..acno2 in the year. excludePrinted is accepted
  // and has no effect: outside reprint mode every printed gift is left out.
  void PrintAnnualReceipts(const std::string& acno1, const std::string& acno2, const std::string& flowNo1,
                           const std::string& flowNo2, const std::string& year, const std::string& yearCaption,
                           const std::string& firstNewNo, const std::string& noteText, const std::string& dateText,
                           const std::string& groupsText, bool groupsOn, int layoutIndex, bool excludePrinted,
                           bool idOn, bool flowNoOn, bool reprint, bool printDirect);

  // The answers of the dialog or the page, kept until the next print command.
  std::string ReceiptPrnMode, OfferingDateText, ReceiptNoteAnswer, DialogReceiptNo, ReceiptYearText;
  int Layout = 1;
  bool PrintIdNo = false, PrintFlowNo = false, ReprintMode = false, GroupsOn = false;
  std::string GroupsText;

  // The stub copy's controls (named with "2") and its rules.
  bool StubControl(const std::string& name) const;

 private:
  void Design();
  void PlaceRows(bool moved);
  void PlaceRules(bool moved);
  void ShowStub(bool on);
  void ApplySettings(const printing::TReceiptSettings& s);
  void Both(const std::string& control, const std::string& text);
  void FillCommon(const std::string& flowNo, const std::string& flowName, const std::string& idSuffix,
                  const std::string& amount, const std::string& mark, const std::string& number);
  void Bind(bool annual);

  void RepBeforePrint(bool& print);
  void RepNeedData(bool& more);
  void BodyBeforePrint(bool& print);
  void BodyAfterPrint(bool printed);
  void AnnualBeforePrint(bool& print);
  void AnnualBodyBeforePrint(bool& print);
  void AnnualBodyAfterPrint(bool printed);
  void RepAfterPreview();
  void OpenDonorQuery();

  printing::TReceiptRun run_;
  printing::TReceiptSettings settings_;
  TReceiptFeed feed_;
  TDonorGifts gifts_;
  TDonorTotals totals_;
  TGiftSum sum_;
  std::unique_ptr<DbReportSource> donors_;
  std::string acno1_, acno2_, flowNo1_, flowNo2_, note_, dateCaption_, numberHead_;
  int newNumbers_ = 0;
  size_t stamps_ = 0;  // the run's stamps before the certificate's gifts
};

extern TReceiptRepA2Form* ReceiptRepA2Form;
