// 郵寄標籤, A4 (3x10): the roster's address labels three across as report columns, one band
// of 25.4 mm per label, the address wrapped into its memo as the report's text measure
// breaks it.
//
// Created by a caller when LabelA4RptForm is empty and released by that caller afterwards
// (printing::WithForm).
#pragma once

#include <string>

#include "platform/report/Report.h"
#include "printing/LabelRows.h"

class TLabelA4RptForm {
 public:
  TLabelA4RptForm();
  ~TLabelA4RptForm();
  TLabelA4RptForm(const TLabelA4RptForm&) = delete;
  TLabelA4RptForm& operator=(const TLabelA4RptForm&) = delete;

  report::Report LabelA4Rep{"LabelA4Rep"};

  // As TLabelRptForm::PrintLabels, every row of the source (no code bound).
  void PrintLabels(const std::string& sourceName);

 private:
  void LabelA4RepBeforePrint(bool& print);
  void LabelA4RepNeedData(bool& moreData);
  void LabelA4Rep_BodyBeforePrint(bool& print);

  printing::TLabelRows rows_;
};

// The form of the current print; empty between prints.
extern TLabelA4RptForm* LabelA4RptForm;
