// Paper set-up of the reports: the paper list, the program-wide paper settings and the
// paper last applied to the printer driver.
//
// Every report sets its page from a paper name through SetPaperByName before it is
// previewed or printed. The driver's default paper is only remembered here (the paper a
// driver would have been given and when); the system printer itself is left alone.
// UI thread only.
#pragma once

#include <string>

namespace report {
class Report;
}

// Paper of the ledger window's general reports; SetDefaultPaper at start-up, replaced by
// the ledger window's report settings.
extern std::string PaperName;
// Papers of the voucher prints and the receipt prints; the ledger window's report settings
// set them (empty until then).
extern std::string AcRepPaperName;
extern std::string ReceiptPaperName;
// Printer output bin chosen in the ledger window's report settings (0 = the printer's own).
extern unsigned char OutBin;
// The printer chosen on the ledger window's settings page ("" = the system's default);
// SetPaperByName points every report at it.
extern std::string CurrentPrinterName;
// Setting [Init] UsbPrinter ("USB或網路型印表機"); callers pass it as the flag that skips
// the driver.
extern bool UsbPrinter;

// One row of the paper list. Sizes in tenths of a millimetre, length × width.
struct PaperRow {
  enum class Size { Named, Always, GivenDefault, Given };
  const char* name;
  int reportKind;   // report::Paper::Kind of the page
  int driverPaper;  // 9 A4, 11 A5, 1 Letter, 12 B4, 13 B5, 256 user-defined
  bool landscape;   // only A5; other rows keep the report's orientation
  Size size;
  int length, width;  // Always: the size; GivenDefault: the defaults
};
// The row for a paper name (compared exactly), nullptr for a name not in the list ("User"
// is in the list).
const PaperRow* FindPaper(const std::string& name);

// What the printer driver was last given (empty and 0 at start), and how often it was
// given a paper in this run.
struct AppliedPaper {
  std::string name;
  int length = 0, width = 0;  // tenths of a millimetre, after the list's replacement rules
  int driverPaper = 0;
  int orientation = 0;  // 1 portrait, 2 landscape
  int updates = 0;
};
const AppliedPaper& LastAppliedPaper();
// Back to the start-of-run state (empty, nothing applied).
void ResetAppliedPaper();

// Sets the report's page from the paper name, points it at the current printer with
// output bin OutBin, and unless skipDriver remembers the paper as the driver's default
// (only when it differs from the last one applied). Length and width in tenths of a
// millimetre; 0 keeps the named paper's size. A name not in the list, or a custom page
// without a positive length and width, gives A4 and one log line.
void SetPaperByName(report::Report& report, const std::string& paperName, int length, int width, bool skipDriver);
// The same routine for callers that pass the USB-printer flag before the width.
void SetPaperByName(report::Report& report, const std::string& paperName, int length, bool usbPrinter, int width);

// Width in millimetres of the named paper as it prints (A5 lies landscape); a name not in
// the list counts as A4, as SetPaperByName treats it; "User" and other papers without a
// size of their own give 0.
double PaperWidthMm(const std::string& paperName);
// The width a report's bands have on that paper between the left and right margins (mm);
// the voucher column calculator warns against it and the voucher forms size their bands by it.
double PrintableWidthMm(const std::string& paperName, double leftMarginMm, double rightMarginMm);

// PaperName := name, or "Letter" when name is empty.
void SetDefaultPaper(const std::string& name);
