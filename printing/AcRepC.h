// Journal-voucher print, layout C: small voucher paper (139.7 × 215.9 mm design), a line
// limit per page and no filler lines; a continuation page opens with the brought-forward line
// "承上頁" and the sums so far, and every voucher's pages are numbered from 1.
//
// The report runs on its own need-data over AcDm->Ac_ (one record per voucher) and feeds its
// lines from AcChkr_ (linked to Ac_ by the caller). Made on demand and released by the caller
// that made it; it never touches the print results of the A forms.
#pragma once

#include <string>

#include "platform/report/Report.h"

class TAcRepCForm {
 public:
  TAcRepCForm();
  ~TAcRepCForm();
  TAcRepCForm(const TAcRepCForm&) = delete;
  TAcRepCForm& operator=(const TAcRepCForm&) = delete;

  // Sets the report up from the printing window's settings and prints or previews. A margin
  // that is neither blank nor a number raises EConvertError before anything is printed.
  void PrintVouchers();

  report::Report AcRep{"傳票"};
  report::Band *AcRep_Head, *AcRep_Body, *AcRep_SubBody, *AcRep_Foot;
  int LinesPerPage() const { return linesPerPage_; }

 private:
  void SubBodyNeedData(bool& more);
  void AddToTotals();
  int linesPerPage_ = 9;
  double runDebit_ = 0, runCredit_ = 0;
  int pageInVoucher_ = 0, linesOnPage_ = 0;
  bool firstLineDue_ = true, firstVoucherDue_ = true;
  std::string lineNote_;
};

extern TAcRepCForm* AcRepCForm;
