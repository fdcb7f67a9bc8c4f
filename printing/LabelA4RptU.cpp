/*
 * Prints address labels from rows it pulls itself instead of binding a data set. PrintLabels
 * chooses the source, the report's start handler rewinds it, each request for data moves rows_ to
 * the next printable row, and the band handler copies that row into the label. The rewind has to
 * come before the first request, which takes the row as it stands.
 */
#include "printing/LabelA4RptU.h"

#include "foundation/PaperSet.h"
#include "platform/report/TextMeasure.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"

TLabelA4RptForm* LabelA4RptForm = nullptr;

namespace {

using report::Band;
using report::BandKind;
using report::Label;

constexpr double kBandHeightMm = 25.4;

}  // namespace

TLabelA4RptForm::TLabelA4RptForm() {
  report::Report& r = LabelA4Rep;
  r.SetPaper(report::Paper{});
  r.SetMarginsMm(10, 0, 0, 0);
  r.font = {"新細明體", 11};
  r.columns = 3;
  Band& body = r.AddBand(BandKind::Detail, "LabelA4Rep_Body", report::MmToUnits(kBandHeightMm));
  body.Add<Label>("ZcodeLb", 24, 6, 140, 0);
  body.Add<Label>("AmtLb", 169, 6, 80, 0);
  body.Add<Label>("NameLb", 24, 27, 209, 0);
  auto& adrs = body.Add<report::Memo>("AdrsMo", 24, 48, 209, 42);
  adrs.Font() = {"新細明體", 11};
  body.transparent = false;
  body.colour = report::kWhite;
  body.beforePrint = [this](Band&, bool& print) { LabelA4Rep_BodyBeforePrint(print); };
  r.needData = [this](bool& more) { LabelA4RepNeedData(more); };
  r.beforePrint = [this](report::Report&, bool& print) { LabelA4RepBeforePrint(print); };
}

TLabelA4RptForm::~TLabelA4RptForm() = default;

void TLabelA4RptForm::PrintLabels(const std::string& sourceName) {
  // With no data module Choose returns false and Data() is null, so the row below may be
  // dereferenced only after this test.
  if (!rows_.Choose(sourceName)) return;
  printing::TKeepRow keep(*rows_.Data());
  printing::PrepareReport(LabelA4Rep);
  LabelA4Rep.PrintOrPreview(printing::SharedNoPreview());
}

void TLabelA4RptForm::LabelA4RepBeforePrint(bool&) {
  rows_.Start();
  const printing::TRepHost* ledger = printing::LedgerOrCurrentRepHost();
  SetPaperByName(LabelA4Rep, ledger ? ledger->HostPaperRgText() : PaperName, 0, UsbPrinter, 0);
  LabelA4Rep.bottomMargin = 0;
}

void TLabelA4RptForm::LabelA4RepNeedData(bool& moreData) { moreData = rows_.More(); }

void TLabelA4RptForm::LabelA4Rep_BodyBeforePrint(bool&) {
  auto* zcode = LabelA4Rep.Find<Label>("ZcodeLb");
  auto* amt = LabelA4Rep.Find<Label>("AmtLb");
  auto* name = LabelA4Rep.Find<Label>("NameLb");
  auto* adrs = LabelA4Rep.Find<report::Memo>("AdrsMo");
  zcode->caption.clear();
  amt->caption.clear();
  name->caption.clear();
  adrs->lines.clear();
  // Reports the code of the label being filled to the host, when there is one.
  if (printing::TRepHost* ledger = printing::LedgerOrCurrentRepHost()) ledger->HostCaption(rows_.Text("FlowNo"));
  zcode->caption = rows_.Text("Zcode");
  name->caption = rows_.Text("FlowName");
  const std::string amount = rows_.Amount();
  // An amount of 1200 prints as [1200]; a zero or missing amount comes back empty and prints no
  // brackets.
  amt->caption = amount.empty() ? std::string() : "[" + amount + "]";
  // Wrapped to the memo's own font and width, so a change to either in the constructor moves the
  // line breaks too.
  adrs->lines = report::WrapText(rows_.Text("City") + " " + rows_.Text("Road"), adrs->EffectiveFont(), adrs->width);
}
