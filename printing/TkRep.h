// The cheque print: one cheque per note of the cashier module's register Tkt_ as the calling
// notes page has filtered it, onto pre-printed cheque stock (stub at the left, cheque at the
// right), with the amount in Chinese capital numerals, the due date split into the cheque's
// date boxes and a running cheque number.
//
// The running number starts at the start number's value at the start of every run (the
// preview's and a print from it alike) and keeps the start number's width.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

class DbReportSource;

class TTkRepForm {
 public:
  TTkRepForm();
  ~TTkRepForm();
  TTkRepForm(const TTkRepForm&) = delete;
  TTkRepForm& operator=(const TTkRepForm&) = delete;

  report::Report TkRep{"TkRep"};

  // The page from the three texts (whole millimetres, 0 when not a number); refuses a start
  // number that is no whole number ("起始票號需為數字") or differs from the first note's
  // number ("起始票號 <> 第一筆票號"); otherwise prints or previews by the host's 直接列印 box.
  void PrintCheques(const std::string& topMarginMm, const std::string& pageLengthMm, const std::string& pageWidthMm,
                    const std::string& startNo);

 private:
  void TkRepBeforePrint(bool& print);
  void TkRep_BodyBeforePrint(bool& print);
  void TkRep_BodyAfterPrint(bool printed);

  std::unique_ptr<DbReportSource> source_;
};

extern TTkRepForm* TkRepForm;
