/*
 * Prints vouchers by moving the two data cursors itself instead of giving the report data sources.
 * PrintVouchers reads the settings and starts the run; the report's need-data event steps Ac_ to
 * the next voucher, and SubBodyNeedData steps AcChkr_ to the next entry and adds it to the sums
 * before its band prints. The sub-band's before-print event fills the labels and its after-print
 * event counts the line. When the count reaches the limit, both SubBodyNeedData and the
 * before-print event test the same counter, so one holds the entry back while the other prints the
 * brought-forward line.
 */
#include "printing/AcRepC.h"

#include <QApplication>

#include <cmath>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "printing/AcRepA.h"
#include "printing/RepHost.h"

using report::Align;
using report::Band;
using report::BandKind;
using report::Label;
using report::MmToUnits;

TAcRepCForm* AcRepCForm = nullptr;

namespace {

Label& AddLabel(Band& b, const char* name, double left, double top, double width, Align align = Align::Left) {
  auto& l = b.Add<Label>(name, MmToUnits(left), MmToUnits(top), MmToUnits(width), MmToUnits(5.82));
  l.alignment = align;
  return l;
}

std::string Text(db::DataSet& t, const std::string& field) {
  return t.Active() && !t.IsEmpty() ? t.FieldByName(field).AsString() : std::string();
}

// A margin's text: blank gives 9.91 mm, anything else must be a number.
double MarginMm(const std::string& text) {
  // Blank or only spaces gives the default, "12.5" gives 12.5 and "abc" raises the error. NaN
  // marks a failed conversion because any ordinary number could be a real margin.
  if (Trim(text).empty()) return 9.91;
  const double v = SafeStrToFloat(text, std::nan(""));
  if (std::isnan(v)) throw EConvertError("'" + text + "' is not a valid floating point value");
  return v;
}

}  // namespace

TAcRepCForm::TAcRepCForm() {
  AcRep_Head = &AcRep.AddBand(BandKind::PageHeader, "AcRep_Head", MmToUnits(30));
  AcRep_Body = &AcRep.AddBand(BandKind::Detail, "AcRep_Body", 0);
  AcRep_SubBody = &AcRep.AddSubDetail("AcRep_SubBody", MmToUnits(6.4), AcRep_Body);
  AcRep_Foot = &AcRep.AddBand(BandKind::PageFooter, "AcRep_Foot", MmToUnits(10));
  AddLabel(*AcRep_Head, "AcRep_DateEd", 25.4, 12, 30);
  AddLabel(*AcRep_Head, "AcRep_PieceNoLb", 25.4, 19, 30);
  AddLabel(*AcRep_Head, "AcRep_PgnoLb", 144, 19, 20, Align::Right);
  AddLabel(*AcRep_SubBody, "AcRep_NameLb", 1.6, 0.3, 43.1);
  auto& note = AddLabel(*AcRep_SubBody, "AcRep_NoteLb", 45.8, 0.3, 88);
  note.autoSize = true;
  AddLabel(*AcRep_SubBody, "AcRep_DmnyLb", 134.4, 0.3, 29.9, Align::Right);
  AddLabel(*AcRep_SubBody, "AcRep_CmnyLb", 167.0, 0.3, 29.9, Align::Right);
  AddLabel(*AcRep_Foot, "AcRep_DmnySumLb", 134.4, 2, 29.9, Align::Right);
  AddLabel(*AcRep_Foot, "AcRep_CmnySumLb", 167.0, 2, 29.9, Align::Right);

  // Report start, every run.
  AcRep.beforePrint = [this](report::Report&, bool&) {
    // All counters, flags and sums restart here because the report can be run more than once on
    // the same form.
    linesOnPage_ = 0;
    firstVoucherDue_ = firstLineDue_ = true;
    AcRep.Find<Label>("AcRep_NoteLb")->caption.clear();
    if (AcDm) {
      AcDm->Ac_.First();
      if (AcDm->AcChkr_.Active()) AcDm->AcChkr_.First();
    }
    runDebit_ = runCredit_ = 0;
    pageInVoucher_ = 0;
  };
  // The next voucher.
  AcRep.needData = [this](bool& more) {
    db::DataSet& ac = AcDm->Ac_;
    if (!ac.Active()) {
      more = false;
      return;
    }
    // The report start already stands on the first voucher, so the first call only tests for data;
    // calling Next here would skip that voucher.
    if (firstVoucherDue_) {
      firstVoucherDue_ = false;
      more = !ac.IsEmpty();
    } else {
      ac.Next();
      more = !ac.Eof();
    }
    if (!more) return;
    if (AcDm->AcChkr_.Active()) AcDm->AcChkr_.First();
    // Both must restart with the voucher: the flag makes the feeder begin at the first entry, and
    // an old line count would bring the page break too early.
    firstLineDue_ = true;
    linesOnPage_ = 0;
  };
  // The header counts up before it shows the number, so zero here makes the voucher's next header
  // print 1.
  AcRep_Body->beforePrint = [this](Band&, bool&) { pageInVoucher_ = 0; };
  AcRep_Body->afterPrint = [this](Band&, bool) { runDebit_ = runCredit_ = 0; };
  AcRep_Head->beforePrint = [this](Band&, bool&) {
    ++pageInVoucher_;
    db::DataSet& ac = AcDm->Ac_;
    const std::string date = Text(ac, FldAcDate);
    AcRep.Find<Label>("AcRep_PgnoLb")->caption = std::to_string(pageInVoucher_);
    AcRep.Find<Label>("AcRep_DateEd")->caption = date;
    // Takes month and day from the date and pads the day's number to three digits: "20240315" with
    // number 7 prints "0315007".
    AcRep.Find<Label>("AcRep_PieceNoLb")->caption =
        (date.size() > 4 ? date.substr(4, 4) : std::string()) + Format("%.3d", StrToIntDef(Text(ac, FldAcDayNo), 0));
  };
  AcRep_SubBody->needData = [this](bool& more) { SubBodyNeedData(more); };
  AcRep_SubBody->beforePrint = [this](Band&, bool&) {
    auto* name = AcRep.Find<Label>("AcRep_NameLb");
    auto* note = AcRep.Find<Label>("AcRep_NoteLb");
    auto* debit = AcRep.Find<Label>("AcRep_DmnyLb");
    auto* credit = AcRep.Find<Label>("AcRep_CmnyLb");
    // SubBodyNeedData has just stepped back to the entry already printed, so this band carries the
    // sums instead of an entry. The count is cleared first; the after-print event then counts this
    // line as the new page's first.
    if (linesOnPage_ == linesPerPage_) {
      // The brought-forward line, first under the next page's header.
      linesOnPage_ = 0;
      name->caption.clear();
      note->caption = "承上頁";
      debit->caption = FormatMoney(runDebit_);
      credit->caption = FormatMoney(runCredit_);
      // Called before the band prints, so the brought-forward line lands under the new page's
      // header. The sums do not yet include the entry that was held back.
      AcRep.NewPage();
      return;
    }
    db::DataSet& e = AcDm->AcChkr_;
    name->caption = Text(e, FldAcName);
    // Uses the text AddToTotals stored for this entry, which joins the FldNote and FldRemark
    // fields.
    note->caption = lineNote_;
    const std::string mny = FormatMoney(e.FieldByName(FldMny).AsFloat());
    const bool isDebit = AcRepDebitSide(Text(e, FldDrCr));
    debit->caption = isDebit ? mny : "";
    credit->caption = isDebit ? "" : mny;
  };
  AcRep_SubBody->afterPrint = [this](Band&, bool printed) {
    if (printed) ++linesOnPage_;
  };
  AcRep_Foot->beforePrint = [this](Band&, bool&) {
    AcRep.Find<Label>("AcRep_DmnySumLb")->caption = FormatMoney(runDebit_);
    AcRep.Find<Label>("AcRep_CmnySumLb")->caption = FormatMoney(runCredit_);
  };
}

TAcRepCForm::~TAcRepCForm() {
  if (AcRepCForm == this) AcRepCForm = nullptr;
}

// Must run exactly once per entry, when the feeder accepts it; a second call would count its
// amount twice. It also stores the note text that the band shows.
void TAcRepCForm::AddToTotals() {
  db::DataSet& e = AcDm->AcChkr_;
  lineNote_ = Text(e, FldNote) + Text(e, FldRemark);
  (AcRepDebitSide(Text(e, FldDrCr)) ? runDebit_ : runCredit_) += e.FieldByName(FldMny).AsFloat();
}

// Sets more to say whether another line follows and leaves AcChkr_ on the entry to print. A closed
// set or a voucher without entries gives no lines.
void TAcRepCForm::SubBodyNeedData(bool& more) {
  db::DataSet& e = AcDm->AcChkr_;
  if (!e.Active()) {
    more = false;
    return;
  }
  // The first call goes to the first entry without a Next, which would lose it.
  if (firstLineDue_) {
    firstLineDue_ = false;
    e.First();
    more = !e.IsEmpty();
    if (more) AddToTotals();
    return;
  }
  if (e.Eof()) {
    more = false;
    return;
  }
  e.Next();
  more = !e.Eof();
  if (!more) return;
  if (linesOnPage_ == linesPerPage_)
    e.Prior();  // the coming band brings the sums forward; this entry prints after it
  else
    AddToTotals();
}

// Does nothing without a printing window or the ledger module. The handlers need no data sources,
// so only page settings are made here.
void TAcRepCForm::PrintVouchers() {
  printing::TRepHost* host = printing::CurrentRepHost();
  if (!host || !AcDm) return;
  // 1.
  AcRep_Body->forceNewPage = true;
  AcRep_Body->height = 0;
  // 2. Margins (before anything else can fail), 3. lines per page, 4. paper.
  const double top = MarginMm(host->HostAcRepText("AcRep_TopMarginEd"));
  const double bottom = MarginMm(host->HostAcRepText("AcRep_BottomMarginEd"));
  // Unlike a margin, a bad text here raises nothing and falls back to 9.
  linesPerPage_ = AcRepLinesPerPageOf(host->HostAcRepText("AcRep_LinesPerPageEd"));
  AcRepLinesPerPage = linesPerPage_;
  SetPaperByName(AcRep, host->HostAcRepPaperName(), 0, host->HostUsbPrinter(), 0);
  AcRep.outputBin = host->HostOutBin();
  // Only the top and bottom margins come from the settings; left and right are fixed.
  AcRep.SetMarginsMm(top, bottom, 5, 5.08);
  // 6.
  AcRep.PrintOrPreview(host->HostNoPreview(), QApplication::activeWindow());
}
