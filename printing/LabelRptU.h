// 郵寄標籤, Letter (2x11): the roster's address labels two across, one band of 25.4 mm per
// pair, the columns placed from the setting FlowNoLabelLeft. The roster query's upper code
// bound PrnFlowNo2 ends the labels.
//
// Created by a caller when LabelRptForm is empty and released by that caller afterwards
// (printing::WithForm).
#pragma once

#include <string>

#include "platform/report/Report.h"
#include "printing/LabelRows.h"

class TLabelRptForm {
 public:
  TLabelRptForm();
  ~TLabelRptForm();
  TLabelRptForm(const TLabelRptForm&) = delete;
  TLabelRptForm& operator=(const TLabelRptForm&) = delete;

  report::Report LabelRep{"LabelRep"};

  // sourceName "Qry1_" prints the roster query result, any other text the roster, from its
  // first row; print straight away or preview by the ledger window's 直接列印 box. The
  // source ends on the row it stood on.
  void PrintLabels(const std::string& sourceName);

 private:
  void LabelRepBeforePrint(bool& print);
  void LabelRepNeedData(bool& moreData);
  void LabelRep_BodyBeforePrint(bool& print);
  // Fills the left (suffix "") or right (suffix "2") label from the current row, or clears it.
  void Fill(const std::string& suffix, bool clear);

  printing::TLabelRows rows_;
};

// The form of the current print; empty between prints.
extern TLabelRptForm* LabelRptForm;
