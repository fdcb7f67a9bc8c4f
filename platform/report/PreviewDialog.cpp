// The preview dialog and Report::Preview.
#include "platform/report/PreviewDialog.h"

#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace report {

namespace {
// Must stay in ascending order: the zoom buttons take the first larger entry from the front or the
// first smaller one from the back. Index 2 is the initial 1.0 selected in the constructor.
const double kZooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
}

// The dialog keeps its own copy of the model, so a new run of the report while it is open cannot
// change the pages shown until PrintClicked copies them over.
PreviewDialog::PreviewDialog(const PageModel& model, std::function<const PageModel*()> print, QWidget* parent)
    : QDialog(parent), model_(model), print_(std::move(print)) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(QStringLiteral("預覽列印"));
  setModal(true);
  auto* bar = new QHBoxLayout;
  // Each call also adds the button to the bar, so the order of calls is the order on screen.
  // Auto-default is off so that Enter does not press one of them.
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  auto* first = button("FirstPageBn", QStringLiteral("|<"));
  auto* prior = button("PriorPageBn", QStringLiteral("<"));
  pageLb_ = new QLabel(this);
  pageLb_->setObjectName(QStringLiteral("PageLb"));
  bar->addWidget(pageLb_);
  auto* next = button("NextPageBn", QStringLiteral(">"));
  auto* last = button("LastPageBn", QStringLiteral(">|"));
  auto* zoomOut = button("ZoomOutBn", QStringLiteral("-"));
  zoomCb_ = new QComboBox(this);
  zoomCb_->setObjectName(QStringLiteral("ZoomCb"));
  // The factor travels as item data, and the percent text is only a label.
  for (double z : kZooms) zoomCb_->addItem(QString::number(std::lround(z * 100)) + "%", z);
  zoomCb_->setCurrentIndex(2);
  bar->addWidget(zoomCb_);
  auto* zoomIn = button("ZoomInBn", QStringLiteral("+"));
  bar->addStretch();
  auto* printBn = button("PrintBn", QStringLiteral("列印"));
  auto* saveBn = button("SavePdfBn", QStringLiteral("存成PDF"));
  auto* closeBn = button("CloseBn", QStringLiteral("關閉"));
  printBn->setVisible(static_cast<bool>(print_));

  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  view_ = new QLabel;
  view_->setObjectName(QStringLiteral("PageView"));
  scroll_->setWidget(view_);

  auto* lay = new QVBoxLayout(this);
  lay->addLayout(bar);
  lay->addWidget(scroll_, 1);

  // The page buttons need no range checks, since ShowPage clamps the index.
  connect(first, &QPushButton::clicked, this, [this] { ShowPage(0); });
  connect(prior, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
  connect(next, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
  connect(last, &QPushButton::clicked, this, [this] { ShowPage(PageCount() - 1); });
  connect(zoomIn, &QPushButton::clicked, this, [this] {
    // From a zoom of 1.1 this goes to 1.25; at 2.0 or above nothing happens. The small tolerance
    // keeps rounding from selecting the current step again.
    for (double z : kZooms)
      if (z > zoom_ + 1e-9) return SetZoom(z);
  });
  connect(zoomOut, &QPushButton::clicked, this, [this] {
    for (int i = static_cast<int>(std::size(kZooms)) - 1; i >= 0; --i)
      if (kZooms[i] < zoom_ - 1e-9) return SetZoom(kZooms[i]);
  });
  // activated fires only on a user's choice, so the setCurrentIndex call in SetZoom does not come
  // back here.
  connect(zoomCb_, &QComboBox::activated, this, [this](int i) { SetZoom(zoomCb_->itemData(i).toDouble()); });
  connect(printBn, &QPushButton::clicked, this, &PreviewDialog::PrintClicked);
  connect(saveBn, &QPushButton::clicked, this, &PreviewDialog::SavePdfClicked);
  connect(closeBn, &QPushButton::clicked, this, &QDialog::accept);

  resize(std::min(model_.pageWidth + 60, 1000), 760);
  Render();
}

void PreviewDialog::ShowPage(int index) {
  // With five pages, index 5 becomes 4. The inner max keeps the upper bound at 0 for an empty
  // model, as clamp needs bounds in order.
  index = std::clamp(index, 0, std::max(0, PageCount() - 1));
  page_ = index;
  Render();
}

void PreviewDialog::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.1, 8.0);
  for (int i = 0; i < zoomCb_->count(); ++i)
    if (std::fabs(zoomCb_->itemData(i).toDouble() - zoom_) < 1e-9) zoomCb_->setCurrentIndex(i);
  Render();
}

void PreviewDialog::Render() {
  pageLb_->setText(QStringLiteral("%1 / %2").arg(PageCount() ? page_ + 1 : 0).arg(PageCount()));
  // At least one pixel each way, because a painter cannot begin on an empty image. A 794-unit
  // width at zoom 1.5 gives 1191 pixels.
  int w = std::max(1, static_cast<int>(std::lround(model_.pageWidth * zoom_)));
  int h = std::max(1, static_cast<int>(std::lround(model_.pageHeight * zoom_)));
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // 3780 dots per metre is 96 dpi. PaintPage sizes fonts by the device's resolution, so this fixes
  // text size whatever the screen's dpi; zoom comes in through the scale alone.
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  img.fill(Qt::white);
  // The block ends the painter before the image is turned into a pixmap. With no pages the sheet
  // stays white.
  if (page_ < PageCount()) {
    QPainter p(&img);
    PaintPage(p, model_.pages[static_cast<size_t>(page_)], zoom_);
  }
  view_->setPixmap(QPixmap::fromImage(img));
  // The scroll area does not resize its widget by default, so the label must take the new size
  // itself for the scroll range to follow the zoom.
  view_->resize(w, h);
}

void PreviewDialog::PrintClicked() {
  if (!print_) return;
  const PageModel* printed = nullptr;
  // An error of the printing run must not unwind through the dialog's event loop: it is
  // shown, and the preview stays open.
  try {
    printed = print_();
  } catch (const std::exception& e) {
    if (*e.what()) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  // Counts runs that returned without an exception, including those that gave nullptr.
  ++prints_;
  if (printed && !printed->pages.empty()) {
    model_ = *printed;
    // The new run may have fewer pages: index 4 becomes 2 when only three came out.
    page_ = std::min(page_, PageCount() - 1);
    Render();
  }
}

// Paints the stored pages at 600 dpi, independent of the zoom on screen.
bool PreviewDialog::SavePdf(const std::string& path) const {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setResolution(600);
  writer.setCreator(QStringLiteral("Quillon"));
  return PaintModel(writer, model_);
}

void PreviewDialog::SavePdfClicked() {
  // The window title serves as the suggested file name; Preview sets it to the report's name when
  // there is one.
  auto path = ui::Dialogs().SaveFile("存成PDF", windowTitle().toStdString() + ".pdf", "PDF (*.pdf)");
  if (!path) return;
  if (!SavePdf(*path)) ui::Dialogs().Message("無法寫入 " + *path, "", ui::MsgKind::Error);
}

void Report::Preview(QWidget* parent) {
  Run(RunKind::Preview);
  if (!model_.pages.empty()) {
    // Print() lays out model_ again for the printer, and the dialog then copies the result.
    // Capturing this is sound because exec() blocks until the dialog closes.
    PreviewDialog dlg(model_, [this]() -> const PageModel* { return Print() ? &model_ : nullptr; }, parent);
    if (!name.empty()) dlg.setWindowTitle(QString::fromStdString(name));
    dlg.exec();
  }
  // Runs even when there were no pages and no dialog was shown.
  if (afterPreview) afterPreview(*this);
}

void Report::PrintOrPreview(bool printDirectly, QWidget* parent) {
  if (printDirectly)
    Print();
  else
    Preview(parent);
}

}  // namespace report
