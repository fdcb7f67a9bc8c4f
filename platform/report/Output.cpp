// Printer and PDF output of a report's page model.
#include "platform/report/Output.h"

#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <memory>

namespace report {

QPageLayout PageLayoutOf(const Paper& paper) {
  double w = paper.PageWidthMm(), h = paper.PageHeightMm();
  // Qt takes a size in portrait form plus an orientation, so the direction is derived from the
  // final width and height; a square page counts as portrait.
  auto o = w > h ? QPageLayout::Landscape : QPageLayout::Portrait;
  QPageSize size;
  switch (paper.kind) {
    case Paper::Kind::A4: size = QPageSize(QPageSize::A4); break;
    case Paper::Kind::A5: size = QPageSize(QPageSize::A5); break;
    case Paper::Kind::Letter: size = QPageSize(QPageSize::Letter); break;
    // The JIS sizes match the 257 x 364 and 182 x 257 mm used for the layout; Qt's plain B4 and B5
    // are the smaller ISO sheets.
    case Paper::Kind::B4: size = QPageSize(QPageSize::JisB4); break;
    case Paper::Kind::B5: size = QPageSize(QPageSize::JisB5); break;
    case Paper::Kind::Custom:
      // A page 300 mm wide and 200 mm high is passed as 200 x 300 and turned by Landscape.
      // ExactMatch keeps Qt from replacing it with a standard size that is merely close.
      size = QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QStringLiteral("Custom"),
                       QPageSize::ExactMatch);
      break;
  }
  return QPageLayout(size, o, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PaintModel(QPagedPaintDevice& device, const PageModel& model) {
  if (model.pages.empty()) return false;
  // The layout has to be set before the painter begins, because begin() starts the first page with
  // it.
  device.setPageLayout(PageLayoutOf(model.paper));
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // Converts 1/96 inch units to device pixels: at 600 dpi the factor is 6.25.
  const double scale = device.logicalDpiX() / 96.0;
  for (size_t i = 0; i < model.pages.size(); ++i) {
    // begin() has already opened page one, so asking for a new page there would put out a blank
    // sheet first.
    if (i > 0 && !device.newPage()) {
      painter.end();
      return false;
    }
    PaintPage(painter, model.pages[i], scale);
  }
  return painter.end();
}

// Printer bin codes as the printer settings store them, onto Qt's paper sources.
static QPrinter::PaperSource SourceOfBin(int bin) {
  // Codes without a case, such as 12 and 13, fall back to automatic selection.
  switch (bin) {
    case 1: return QPrinter::Upper;
    case 2: return QPrinter::Lower;
    case 3: return QPrinter::Middle;
    case 4: return QPrinter::Manual;
    case 5: return QPrinter::Envelope;
    case 6: return QPrinter::EnvelopeManual;
    case 7: return QPrinter::Auto;
    case 8: return QPrinter::Tractor;
    case 9: return QPrinter::SmallFormat;
    case 10: return QPrinter::LargeFormat;
    case 11: return QPrinter::LargeCapacity;
    case 14: return QPrinter::Cassette;
    case 15: return QPrinter::FormSource;
    default: return QPrinter::Auto;
  }
}

bool Report::PaintTo(QPrinter& printer) {
  // Puts the origin at the paper's corner instead of the printable area's, as the model's
  // positions expect.
  printer.setFullPage(true);
  // A bin of 0 or less leaves the printer's own source setting alone.
  if (outputBin > 0) printer.setPaperSource(SourceOfBin(outputBin));
  return PaintModel(printer, model_);
}

bool Report::Print() {
  Run(RunKind::Printer);
  if (model_.pages.empty()) return false;
  // Owns the printer only when one is created here. An external printer is used as configured:
  // printerName and name are not applied to it, and it is not deleted.
  std::unique_ptr<QPrinter> own;
  QPrinter* printer = externalPrinter_;
  if (!printer) {
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printerName.empty()) own->setPrinterName(QString::fromStdString(printerName));
    if (!name.empty()) own->setDocName(QString::fromStdString(name));
    printer = own.get();
  }
  // The hook runs after layout but before anything reaches the printer. A refusal returns false
  // without calling printFailed, which is kept for painting that failed.
  if (beforeOutput && !beforeOutput(*this)) return false;
  if (!PaintTo(*printer)) {
    if (printFailed) printFailed(*this);
    return false;
  }
  if (afterPrint) afterPrint(*this);
  return true;
}

// Lays the report out afresh as a PDF run, then paints it. The print hooks called in Print() are
// not called here.
bool Report::ExportPdf(const std::string& path) {
  Run(RunKind::Pdf);
  if (model_.pages.empty()) return false;
  QPdfWriter writer(QString::fromStdString(path));
  // Must precede PaintModel, which derives its scale from the writer's resolution.
  writer.setResolution(600);
  writer.setCreator(QStringLiteral("Quillon"));
  if (!name.empty()) writer.setTitle(QString::fromStdString(name));
  return PaintModel(writer, model_);
}

bool Report::ChoosePrinterAndPrint(const std::string& caption) {
  auto chosen = ui::Dialogs().ChoosePrinter(caption);
  if (!chosen) return false;
  // The choice stays in printerName for later Print() calls; cancelling leaves the old name.
  printerName = *chosen;
  return Print();
}

}  // namespace report
