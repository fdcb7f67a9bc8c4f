// Journal-voucher print, layout B: a pre-printed A5-wide form (148.5 × 210 mm design) with the
// date split into year, month and day, no line limit (the report breaks pages when the paper
// is full) and the footer "合 … 計" with the voucher's running totals on every page.
//
// The form has no fill method: the caller prints AcRep directly or previews it, and the
// report's start sets everything up again on every run (paper, margins 3 and 0 mm whatever
// the settings, the voucher headers of AcDm->Ac_ with their entries through AcChkr_'s link).
// Made on demand and released by the caller that made it.
#pragma once

#include <memory>

#include "platform/report/Report.h"

class DbReportSource;

class TAcRepBForm {
 public:
  TAcRepBForm();
  ~TAcRepBForm();
  TAcRepBForm(const TAcRepBForm&) = delete;
  TAcRepBForm& operator=(const TAcRepBForm&) = delete;

  report::Report AcRep{"傳票"};
  report::Band *AcRep_Head, *AcRep_Body, *AcRep_SubBody, *AcRep_Foot;

 private:
  void BeforePrint();
  double runDebit_ = 0, runCredit_ = 0;
  std::unique_ptr<DbReportSource> acSrc_, chkrSrc_;
};

extern TAcRepBForm* AcRepBForm;
