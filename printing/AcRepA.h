// Journal-voucher print, layout A (TAcRepAForm) and layout A with the unit-price and
// quantity columns (TAcRepA_Pos_Form).
//
// One voucher per sheet: the page header (title, date, number, brought-forward sums, column
// titles), exactly LinesPerPage entry or blank filler lines, then the page's total line with
// the signature footer: "轉下頁" while entries follow, "合  計" on the voucher's last page.
// A continuation page repeats the header with the number suffixed "-n" and "承上頁".
//
// The form prints AcDm's Ac_ as the caller has ranged and filtered it, each voucher with the
// entries AcChkr_ holds through its master link, and reads its settings from the printing
// window (printing::CurrentRepHost()). Both forms are made once at start-up and kept; only one
// print may run at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Util_Fun.h"
#include "platform/report/Report.h"

class DbReportSource;
namespace db {
class DataSet;
}
namespace printing {
class TRepHost;
}

// Print results shared with the ledger window's print command: AcRepPrinted is set when a
// printer run of an A form has finished, AcRepPrintCount counts the runs (preview and prints)
// since the form's set-up. Both are reset by the set-up of either A form.
extern bool AcRepPrinted;
extern int AcRepPrintCount;

// "借" or "D" is the debit side in every voucher layout; anything else credits.
bool AcRepDebitSide(const std::string& drCr);
// The voucher font as the report layer keeps it.
report::FontSpec AcRepReportFont(const FontSpec& font);

// The settings of a voucher print, read from the host's edits and boxes; a number that is
// not one takes its default; lines per page below 1 counts as 9.
struct TAcRepSettings {
  double top = 9.91, bottom = 9.91, left = 10, right = 10;
  double nameLeft = 2.1, nameWidth = 42.6, noLeft = 45.8, noWidth = 15.3;
  double noteLeft = 62.2, noteWidth = 74.1, dmnyLeft = 137.3, dmnyWidth = 26.5;
  double cmnyLeft = 165.4, cmnyWidth = 26.5;
  double priceLeft = 62.2, priceWidth = 74.1, amtLeft = 62.2, amtWidth = 74.1;
  int linesPerPage = 9;
  double lineHeight = 6.4;
  bool frame = false, wrap = false, flowNo = false, flowName = false, indent = false;
  bool inputTp = false, pieceNoRight = false, acYmNo = false, price = false, amt = false;
  bool noPreview = false;
  static TAcRepSettings Read(const printing::TRepHost& host);
};

// Lines per page from its setting's text: 9 when it is no whole number or below 1.
int AcRepLinesPerPageOf(const std::string& text);

// The line feeder and after-band steps of layout A, without a report: the form calls them
// from its band events; tests drive them with a cursor of their own.
//
// Per voucher: VoucherStart, (the body prints) BodyPrinted, then PageStart at every page
// header; before each line band NeedData says whether one follows and what it is (an entry
// line, a filler line, or the total line); Line records the amounts of the band being
// printed; AfterBand, only for a band that printed, says whether a new page must start.
class TAcRepALines {
 public:
  // The entries of the current voucher, in entry order.
  class Cursor {
   public:
    virtual ~Cursor() = default;
    virtual bool First() = 0;    // to the first entry; false when the voucher has none
    virtual bool Next() = 0;     // to the next entry; false (staying) when there is none
    virtual bool Follows() = 0;  // another entry follows the current one (no net move)
  };

  explicit TAcRepALines(int linesPerPage = 9) { SetLinesPerPage(linesPerPage); }
  void SetLinesPerPage(int n) { linesPerPage_ = n < 1 ? 9 : n; }
  int LinesPerPage() const { return linesPerPage_; }

  void ReportStart();
  void VoucherStart();
  void BodyPrinted();
  void PageStart();
  bool NeedData(Cursor& entries);
  // The amounts of the band being printed (0 and 0 for a filler line).
  void Line(double debit, double credit);
  bool AfterBand(Cursor& entries);

  int PageInVoucher = 0;
  int LinesOnPage = 0;
  double RunDebitTotal = 0, RunCreditTotal = 0;
  double LineDebit = 0, LineCredit = 0;
  bool FirstLineDue = true;
  bool FillerLine = false;
  bool TotalLine = false;

 private:
  int linesPerPage_ = 9;
};

class TAcRepAForm {
 public:
  TAcRepAForm();
  virtual ~TAcRepAForm();
  TAcRepAForm(const TAcRepAForm&) = delete;
  TAcRepAForm& operator=(const TAcRepAForm&) = delete;

  // Sets the report up from the host's settings and prints or previews every voucher of
  // AcDm->Ac_ (see the unit's head). Nothing without a host or the ledger module.
  void PrintVouchers();

  report::Report AcRep{"傳票"};
  report::Band *AcRep_Head, *AcRep_Body, *AcRep_SubBody;
  // The feeder state of the last run.
  const TAcRepALines& Lines() const { return lines_; }

 protected:
  explicit TAcRepAForm(bool withQuantities);

 private:
  void Build();
  void SetUp(const printing::TRepHost& host);
  void HeadBeforePrint();
  void SubBodyBeforePrint(report::Band& band);
  void FillEntryLine(report::Band& band);
  class EntryCursor;

  const bool qty_;
  TAcRepSettings set_;
  TAcRepALines lines_;
  std::string title_;
  int nameLeft_ = 0, noLeft_ = 0;
  std::unique_ptr<DbReportSource> acSrc_;
  std::unique_ptr<EntryCursor> entries_;
};

// Layout A with the columns 單價 and 數量, each shown exactly when its box is ticked.
class TAcRepA_Pos_Form : public TAcRepAForm {
 public:
  TAcRepA_Pos_Form() : TAcRepAForm(true) {}
};

extern TAcRepAForm* AcRepAForm;
extern TAcRepA_Pos_Form* AcRepA_Pos_Form;

// Lines a word-wrapping text box of width units in font shows for text, and the lines.
std::vector<std::string> AcRepWrapLines(const std::string& text, const report::FontSpec& font, int width);
