// The paper list and SetPaperByName.
#include "foundation/PaperSet.h"

#include "foundation/Util_Fun.h"
#include "platform/report/Report.h"

#include <iterator>

std::string PaperName;      // SetDefaultPaper at start-up; the ledger window's settings
std::string AcRepPaperName;    // the ledger window's report settings
std::string ReceiptPaperName;  // likewise
unsigned char OutBin = 0;   // the ledger window's report settings
bool UsbPrinter = false;    // settings [Init] UsbPrinter
std::string CurrentPrinterName;  // the ledger window's printer box

namespace {

using K = report::Paper::Kind;
using S = PaperRow::Size;

// The first row must stay A4: PaperWidthMm and SetPaperByName fall back to kPapers[0]. A row
// without a fixed or default size carries 0, 0.
const PaperRow kPapers[] = {
    {"A4", static_cast<int>(K::A4), 9, false, S::Named, 0, 0},
    {"A4依列數", static_cast<int>(K::A4), 9, false, S::Named, 0, 0},
    {"A5", static_cast<int>(K::A5), 11, true, S::Named, 0, 0},
    {"Half-A4", static_cast<int>(K::Custom), 256, false, S::Always, 1485, 2100},
    {"A4中一刀", static_cast<int>(K::Custom), 256, false, S::Always, 1485, 2100},
    {"A4-Half", static_cast<int>(K::Custom), 256, false, S::Always, 1485, 2100},
    {"Letter", static_cast<int>(K::Letter), 1, false, S::Named, 0, 0},
    {"Half-Letter", static_cast<int>(K::Custom), 256, false, S::Always, 1397, 2159},
    {"中一刀", static_cast<int>(K::Custom), 256, false, S::Always, 1397, 2159},
    {"Letter-Half", static_cast<int>(K::Custom), 256, false, S::Always, 1397, 2159},
    {"B4", static_cast<int>(K::B4), 12, false, S::Named, 0, 0},
    {"B5", static_cast<int>(K::B5), 13, false, S::Named, 0, 0},
    {"Ticket", static_cast<int>(K::Custom), 256, false, S::Always, 1036, 660},
    {"Qzvn_Receipt", static_cast<int>(K::Custom), 256, false, S::GivenDefault, 889, 2159},
    {"Qzvn_NameLb2", static_cast<int>(K::Custom), 256, false, S::GivenDefault, 253, 2100},
    {"ReceiptL1", static_cast<int>(K::Custom), 256, false, S::GivenDefault, 933, 2133},
    {"ReceiptL3", static_cast<int>(K::Custom), 256, false, S::GivenDefault, 933, 3533},
    {"Label_254_900", static_cast<int>(K::Custom), 256, false, S::GivenDefault, 254, 900},
    {"User", static_cast<int>(K::Custom), 256, false, S::Given, 0, 0},
};

AppliedPaper gApplied;  // the driver's paper as last applied; lives for the run

}  // namespace

const PaperRow* FindPaper(const std::string& name) {
  // The pointer returned leads into the static table, so it stays valid for the whole run and must
  // not be freed.
  for (auto& row : kPapers)
    if (name == row.name) return &row;
  return nullptr;
}

const AppliedPaper& LastAppliedPaper() { return gApplied; }
void ResetAppliedPaper() { gApplied = AppliedPaper{}; }

double PaperWidthMm(const std::string& paperName) {
  const PaperRow* row = FindPaper(paperName);
  if (!row) row = &kPapers[0];
  // Custom rows carry their own width, so "Half-A4" gives 2100 / 10 = 210 mm. The other rows have
  // 0 there and must ask report::Paper instead.
  if (row->reportKind == static_cast<int>(K::Custom)) return row->width / 10.0;
  report::Paper page;
  page.kind = static_cast<K>(row->reportKind);
  page.landscape = row->landscape;
  return page.PageWidthMm();
}

double PrintableWidthMm(const std::string& paperName, double leftMarginMm, double rightMarginMm) {
  // The result is not clamped: "User" has width 0, so margins of 10 and 10 give -20.
  return PaperWidthMm(paperName) - leftMarginMm - rightMarginMm;
}

void SetDefaultPaper(const std::string& name) { PaperName = name.empty() ? "Letter" : name; }

void SetPaperByName(report::Report& report, const std::string& paperName, int length, bool usbPrinter, int width) {
  // The types of the last two arguments choose the overload. Pass a real bool and a real int: two
  // ints fit both versions equally well and the call does not compile.
  SetPaperByName(report, paperName, length, width, usbPrinter);
}

void SetPaperByName(report::Report& report, const std::string& paperName, int length, int width, bool skipDriver) {
  // The report prints on the current printer with the chosen bin.
  report.outputBin = OutBin;
  // An empty name leaves the report's own printer in place, whereas the bin above is overwritten
  // on each call.
  if (!CurrentPrinterName.empty()) report.printerName = CurrentPrinterName;
  // Must be taken before the switch below, which may replace both zeros with sizes from the list.
  const bool noSizeGiven = length == 0 && width == 0;

  const PaperRow* row = FindPaper(paperName);
  if (row) {
    // GivenDefault fills each side separately: "ReceiptL1" with length 0 and width 800 becomes 933
    // × 800. Always overrides whatever the caller passed, and Given relies on the caller alone.
    switch (row->size) {
      case S::Named: break;
      case S::Always:
        length = row->length;
        width = row->width;
        break;
      case S::GivenDefault:
        if (length < 1) length = row->length;
        if (width < 1) width = row->width;
        break;
      case S::Given: break;
    }
    // A custom page without a size cannot print.
    if (row->reportKind == static_cast<int>(K::Custom) && (length < 1 || width < 1)) row = nullptr;
  }
  // Reached by an unknown name and by a custom paper that still lacks a side, such as "User" with
  // 0 × 0. The log shows the size before it is zeroed.
  if (!row) {
    WriteLog("印表機紙張設定:[" + paperName + "][" + std::to_string(length) + "][" + std::to_string(width) +
             "] 無此紙張, 改用 A4");
    row = &kPapers[0];
    length = width = 0;
  }

  // Starts from the report's present page so that settings not assigned here survive. Landscape is
  // only switched on, so a report already landscape stays so on an A4 row.
  report::Paper page = report.GetPaper();
  page.kind = static_cast<K>(row->reportKind);
  if (row->landscape) page.landscape = true;
  if (page.kind == K::Custom) {
    page.lengthMm = length / 10.0;
    page.widthMm = width / 10.0;
  }
  report.SetPaper(page);

  // The page, printer and bin are already set by now; the flag only keeps the remembered driver
  // paper unchanged.
  if (skipDriver) return;
  // With no size given, the same name alone counts as a repeat, whatever size was remembered for
  // it.
  if (paperName == gApplied.name && ((length == gApplied.length && width == gApplied.width) || noSizeGiven))
    return;
  // Keeps the name that was asked for, even when A4 replaced it, so that asking again for the same
  // unknown name is recognised as a repeat and not counted twice.
  gApplied.name = paperName;
  gApplied.length = length;
  gApplied.width = width;
  gApplied.driverPaper = row->driverPaper;
  gApplied.orientation = row->landscape ? 2 : 1;
  ++gApplied.updates;
}
