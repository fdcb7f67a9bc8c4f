// The form 403 summary of the business-tax rows: one A3 page ruled as the sales and
// purchases blocks of the return, every figure in a value label (Lb1 … Lb51, Lb78 … Lb81).
// The form holds the layout only; the window works the figures out (Tax403Sums) and fills
// the labels through SetSums. Made and freed per print.
#pragma once

#include <QWidget>

#include "data/TaxSums.h"
#include "platform/report/Report.h"

namespace printing {

class TTax403RepForm {
 public:
  TTax403RepForm();
  TTax403RepForm(const TTax403RepForm&) = delete;
  TTax403RepForm& operator=(const TTax403RepForm&) = delete;

  report::Report Tax403Rep;
  // The value label LbN; null for a number the form has no label of.
  report::Label* Lb(int n) const;
  // Every value label from the sums, in "%.0n".
  void SetSums(const TTax403Sums& sums);
  // Straight to the printer when the printing window says so (HostNoPreview), else the preview.
  void Print(QWidget* parent = nullptr);
};

}  // namespace printing
