// The report preview: a modal dialog that shows a page model page by page, with zoom,
// Print and Close. Print hands over to the report (a new printer run) and then shows the
// pages of that run.
//
// SavePdfBn writes the pages shown to a PDF file chosen through the dialog service,
// without running the report again (saving is not printing).
//
// Controls (objectName): FirstPageBn, PriorPageBn, NextPageBn, LastPageBn, PageLb,
// ZoomOutBn, ZoomInBn, ZoomCb, PrintBn, SavePdfBn, CloseBn, PageView (the page image).
#pragma once

#include "platform/report/PageModel.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace report {

class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  // print runs the report for the printer and returns the model it printed (nullptr when
  // nothing was printed); unset, the Print button is hidden.
  PreviewDialog(const PageModel& model, std::function<const PageModel*()> print, QWidget* parent = nullptr);

  int PageIndex() const { return page_; }  // 0-based
  int PageCount() const { return static_cast<int>(model_.pages.size()); }
  double Zoom() const { return zoom_; }
  void ShowPage(int index);
  void SetZoom(double zoom);  // 1.0 = 96 dpi on screen
  int PrintCount() const { return prints_; }
  // Writes the pages shown to a PDF file; false when the file cannot be written.
  bool SavePdf(const std::string& path) const;

 private:
  void Render();
  void PrintClicked();
  void SavePdfClicked();
  PageModel model_;
  std::function<const PageModel*()> print_;
  int page_ = 0;
  double zoom_ = 1.0;
  int prints_ = 0;
  QLabel* view_ = nullptr;
  QLabel* pageLb_ = nullptr;
  QComboBox* zoomCb_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace report
