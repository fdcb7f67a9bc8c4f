/*
 * Prints address labels two to a band, with the left and right halves told apart by the name
 * suffix "" or "2". The report's start handler rewinds the rows and places both halves; each
 * request for data brings the left label's row, and the band handler then steps one row further
 * for the right. Both moves use the bound PrnFlowNo2, so the labels end at the same code on either
 * side.
 */
#include "printing/LabelRptU.h"

#include "data/DmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/RepSettings.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"

TLabelRptForm* LabelRptForm = nullptr;

namespace {

using report::Band;
using report::BandKind;
using report::Label;

constexpr double kBandHeightMm = 25.4;
// Offsets from FlowNoLabelLeft (mm): left amount, right label, right amount.
constexpr double kAmtMm = 58.7, kRightMm = 104.7, kRightAmtMm = 163.4;
constexpr int kLineTop[3] = {10, 34, 58};
constexpr int kLineWidth = 370, kNameWidth = 215, kAmtWidth = 140;

}  // namespace

TLabelRptForm::TLabelRptForm() {
  report::Report& r = LabelRep;
  r.SetPaper(report::Paper{report::Paper::Kind::Letter});
  r.SetMarginsMm(0, 0, 0, 0);
  r.font = {"新細明體", 11, true};
  Band& body = r.AddBand(BandKind::Detail, "LabelRep_Body", report::MmToUnits(kBandHeightMm));
  // Every label starts at left 0; the start handler moves them once the margin setting is known.
  for (const std::string suffix : {"", "2"}) {
    body.Add<Label>("ZcodeLb" + suffix, 0, kLineTop[0], kLineWidth, 0);
    body.Add<Label>("AdrsLb" + suffix, 0, kLineTop[1], kLineWidth, 0);
    body.Add<Label>("NameLb" + suffix, 0, kLineTop[2], kNameWidth, 0);
    body.Add<Label>("AmtLb" + suffix, 0, kLineTop[2], kAmtWidth, 0);
  }
  body.transparent = false;
  body.colour = report::kWhite;
  body.beforePrint = [this](Band&, bool& print) { LabelRep_BodyBeforePrint(print); };
  r.needData = [this](bool& more) { LabelRepNeedData(more); };
  r.beforePrint = [this](report::Report&, bool& print) { LabelRepBeforePrint(print); };
}

TLabelRptForm::~TLabelRptForm() = default;

void TLabelRptForm::PrintLabels(const std::string& sourceName) {
  if (!rows_.Choose(sourceName)) return;
  printing::TKeepRow keep(*rows_.Data());
  printing::PrepareReport(LabelRep);
  LabelRep.PrintOrPreview(printing::SharedNoPreview());
}

void TLabelRptForm::LabelRepBeforePrint(bool&) {
  // 1.
  rows_.Start();
  // 2.
  const double left = FlowNoLabelLeft;
  auto place = [this](const std::string& suffix, double labelMm, double amtMm) {
    for (const char* stem : {"ZcodeLb", "AdrsLb", "NameLb"}) LabelRep.Find<Label>(stem + suffix)->left = report::MmToUnits(labelMm);
    LabelRep.Find<Label>("AmtLb" + suffix)->left = report::MmToUnits(amtMm);
  };
  // With FlowNoLabelLeft at 5 mm the left amount stands at 63.7, the right label at 109.7 and the
  // right amount at 168.4.
  place("", left, left + kAmtMm);
  place("2", left + kRightMm, left + kRightAmtMm);
  // 3.
  const printing::TRepHost* ledger = printing::LedgerOrCurrentRepHost();
  SetPaperByName(LabelRep, ledger ? ledger->HostPaperRgText() : PaperName, 0, UsbPrinter, 0);
  LabelRep.bottomMargin = 0;
}

void TLabelRptForm::LabelRepNeedData(bool& moreData) { moreData = rows_.More(PrnFlowNo2); }

// Writes the current row into one half, or blanks it when clear is true.
void TLabelRptForm::Fill(const std::string& suffix, bool clear) {
  auto set = [this, &suffix](const char* stem, const std::string& text) { LabelRep.Find<Label>(stem + suffix)->caption = text; };
  set("ZcodeLb", clear ? "" : rows_.Text("Zcode") + "  " + rows_.Text("City"));
  set("AdrsLb", clear ? "" : rows_.Text("Road"));
  set("NameLb", clear ? "" : rows_.Text("FlowName"));
  set("AmtLb", clear ? "" : rows_.Amount());
}

void TLabelRptForm::LabelRep_BodyBeforePrint(bool&) {
  // 1.
  if (printing::TRepHost* ledger = printing::LedgerOrCurrentRepHost()) ledger->HostCaption(rows_.Text("FlowNo"));
  // 2.
  Fill("", false);
  // The right half is blanked first because its labels keep the previous band's text. With five
  // rows the third band fills only the left.
  Fill("2", true);
  // 3.
  if (rows_.Step(PrnFlowNo2)) Fill("2", false);
}
