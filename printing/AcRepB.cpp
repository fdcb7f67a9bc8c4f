/*
 * Builds the bands and labels once in the constructor and leaves the rest to report events, which
 * look labels up by name. Each run starts in BeforePrint, which sets paper, margins and
 * visibility, attaches the voucher and entry sources and rewinds them. The body band then comes
 * once per voucher and zeroes the running sums, the sub-detail prints that voucher's entries and
 * adds each printed one, and the page footer shows the sums so far. The handlers read the current
 * records of AcDm's Ac_ and AcChkr_ directly, so nothing else may move those cursors during a run.
 */
#include "printing/AcRepB.h"

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "printing/AcRepA.h"
#include "printing/RepHost.h"

using report::Align;
using report::Band;
using report::BandKind;
using report::Label;
using report::MmToUnits;

TAcRepBForm* AcRepBForm = nullptr;

namespace {

// Takes millimetres and converts them to report units. The name must match the one the event
// handlers pass to Find.
Label& AddLabel(Band& b, const char* name, double left, double top, double width, const std::string& caption = "",
                Align align = Align::Left) {
  auto& l = b.Add<Label>(name, MmToUnits(left), MmToUnits(top), MmToUnits(width), MmToUnits(5.82), caption);
  l.alignment = align;
  return l;
}

// Gives an empty text for a closed or empty set, so a label prints blank instead of a field being
// read without a record.
std::string Text(db::DataSet& t, const std::string& field) {
  return t.Active() && !t.IsEmpty() ? t.FieldByName(field).AsString() : std::string();
}

}  // namespace

TAcRepBForm::TAcRepBForm() {
  AcRep_Head = &AcRep.AddBand(BandKind::PageHeader, "AcRep_Head", MmToUnits(25));
  AcRep_Body = &AcRep.AddBand(BandKind::Detail, "AcRep_Body", 0);
  AcRep_SubBody = &AcRep.AddSubDetail("AcRep_SubBody", MmToUnits(7), AcRep_Body);
  AcRep_Foot = &AcRep.AddBand(BandKind::PageFooter, "AcRep_Foot", MmToUnits(10));
  Band& h = *AcRep_Head;
  AddLabel(h, "AcRep_DateTLb", 5, 5.6, 20, "傳票日期");
  AddLabel(h, "AcRep_PieceNoTLb", 5, 12, 20, "傳票號碼");
  AddLabel(h, "AcRep_YearLb", 54.8, 5.6, 11);
  AddLabel(h, "AcRep_MonLb", 66.9, 5.6, 11);
  AddLabel(h, "AcRep_DayLb", 79.6, 5.6, 11);
  AddLabel(h, "AcRep_PieceNoLb", 150, 9.26, 40);
  // Never filled in this layout, but they must exist: BeforePrint looks them up by name and uses
  // the result unchecked.
  for (const char* n : {"AcRep_DateEd", "AcRep_PgnoLb", "AcRep_PrevLb", "AcRep_DmnySum1Lb", "AcRep_CmnySum1Lb"})
    AddLabel(h, n, 100, 16, 20);
  Band& s = *AcRep_SubBody;
  AddLabel(s, "AcRep_NameLb", 6.6, 0.5, 42.6);
  AddLabel(s, "AcRep_NoLb", 50, 0.5, 15);
  AddLabel(s, "AcRep_NoteLb", 66.7, 0.5, 23.5);
  AddLabel(s, "AcRep_DmnyLb", 127.7, 0.5, 29.9, "", Align::Right);
  AddLabel(s, "AcRep_CmnyLb", 160.66, 0.5, 29.9, "", Align::Right);
  Band& f = *AcRep_Foot;
  AddLabel(f, "AcRep_NextLb", 51.8, 2, 75);
  AddLabel(f, "AcRep_DmnySumLb", 127.7, 2, 29.9, "", Align::Right);
  AddLabel(f, "AcRep_CmnySumLb", 160.66, 2, 29.9, "", Align::Right);

  AcRep.beforePrint = [this](report::Report&, bool&) { BeforePrint(); };
  AcRep_Head->beforePrint = [this](Band&, bool&) {
    db::DataSet& ac = AcDm->Ac_;
    const std::string date = Text(ac, FldAcDate);
    // Cuts the date by position: "20240315" gives 2024, 03 and 15. The length test keeps substr
    // from throwing on a short or blank date, which leaves the part empty.
    auto part = [&](size_t from, size_t n) { return date.size() > from ? date.substr(from, n) : std::string(); };
    AcRep.Find<Label>("AcRep_YearLb")->caption = part(0, 4);
    AcRep.Find<Label>("AcRep_MonLb")->caption = part(4, 2);
    AcRep.Find<Label>("AcRep_DayLb")->caption = part(6, 2);
    // The sequence number is padded to three digits, so 7 prints as "007" after the FldAcYm text;
    // text that is no number counts as 0.
    AcRep.Find<Label>("AcRep_PieceNoLb")->caption =
        Text(ac, FldAcYm) + Format("%.3d", StrToIntDef(Text(ac, FldAcMonNo), 0));
  };
  // The sums are cleared once per voucher, not per page, so they carry over the voucher's page
  // breaks.
  AcRep_Body->afterPrint = [this](Band&, bool) { runDebit_ = runCredit_ = 0; };
  AcRep_SubBody->beforePrint = [this](Band&, bool&) {
    db::DataSet& e = AcDm->AcChkr_;
    AcRep.Find<Label>("AcRep_NoteLb")->caption = Text(e, FldRemark);
    AcRep.Find<Label>("AcRep_NameLb")->caption = Text(e, FldAcName);
    const std::string mny = FormatMoney(e.FieldByName(FldMny).AsFloat());
    const bool debit = AcRepDebitSide(Text(e, FldDrCr));
    AcRep.Find<Label>("AcRep_DmnyLb")->caption = debit ? mny : "";
    AcRep.Find<Label>("AcRep_CmnyLb")->caption = debit ? "" : mny;
  };
  // Adds only after the band has printed, so a suppressed line never counts. Debits of 100 on the
  // first page and 50 on the second give footers of 100 and 150.
  AcRep_SubBody->afterPrint = [this](Band&, bool printed) {
    if (!printed) return;
    db::DataSet& e = AcDm->AcChkr_;
    (AcRepDebitSide(Text(e, FldDrCr)) ? runDebit_ : runCredit_) += e.FieldByName(FldMny).AsFloat();
  };
  AcRep_Foot->beforePrint = [this](Band&, bool&) {
    AcRep.Find<Label>("AcRep_DmnySumLb")->caption = FormatMoney(runDebit_);
    AcRep.Find<Label>("AcRep_CmnySumLb")->caption = FormatMoney(runCredit_);
  };
}

TAcRepBForm::~TAcRepBForm() {
  // Clears the global only when it points to this form, so destroying one instance leaves
  // another's registration alone.
  if (AcRepBForm == this) AcRepBForm = nullptr;
}

void TAcRepBForm::BeforePrint() {
  // 1. A new page per voucher.
  AcRep_Body->forceNewPage = true;
  // The body takes no room on the paper; it serves to force the page and to reset the sums.
  AcRep_Body->height = 0;
  // 2. Paper, then the form's own margins.
  if (printing::TRepHost* host = printing::CurrentRepHost()) {
    SetPaperByName(AcRep, host->HostAcRepPaperName(), 0, host->HostUsbPrinter(), 0);
    AcRep.outputBin = host->HostOutBin();
  }
  // Set after the paper, so these values stand last. The order is top, bottom, left, right.
  AcRep.SetMarginsMm(3, 0, 0.51, 5.08);
  // 3, 4. Hidden in this layout.
  for (const char* n : {"AcRep_NoLb", "AcRep_PrevLb", "AcRep_DmnySum1Lb", "AcRep_CmnySum1Lb", "AcRep_PgnoLb", "AcRep_DateEd"})
    AcRep.Find<Label>(n)->visible = false;
  // 5. The footer caption 3 mm left of the year.
  auto* next = AcRep.Find<Label>("AcRep_NextLb");
  next->caption = "合" + std::string(36, ' ') + "計";
  // With the year label at 54.8 mm this comes to 51.8 mm. It is taken from the label, so moving
  // the year moves the caption too.
  next->left = AcRep.Find<Label>("AcRep_YearLb")->left - MmToUnits(3);
  // 7. Data.
  if (!AcDm) return;
  // The report and the sub-detail keep plain pointers to these sources. The form must own them for
  // the whole run, and both pointers must be set again whenever the sources are replaced.
  acSrc_ = std::make_unique<DbReportSource>(AcDm->Ac_);
  chkrSrc_ = std::make_unique<DbReportSource>(AcDm->AcChkr_);
  AcRep.dataSet = acSrc_.get();
  AcRep_SubBody->dataSet = chkrSrc_.get();
  // 8.
  AcDm->Ac_.First();
  if (AcDm->AcChkr_.Active()) AcDm->AcChkr_.First();
  runDebit_ = runCredit_ = 0;
}
