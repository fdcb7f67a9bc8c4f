/*
 * Builds a one-band page of labels in the constructor and fills it in one of two ways. The
 * individual path pulls ledger entries through needData from feed_, while the annual path lets the
 * report walk a range of donors as its data set. Either way the last number is read and confirmed
 * first, then the handlers are bound and Show starts the run. The body's beforePrint decides
 * whether a receipt appears and draws its number, and afterPrint settles what is kept of it. run_
 * carries the serial and the pending stamps between these steps, so numbers must be confirmed
 * before Show.
 */
#include "printing/ReceiptRepB.h"

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/SmallDlgs.h"
#include "foundation/Util_Fun.h"
#include "printing/ReceiptRun.h"
#include "printing/RepHost.h"

TReceiptRepBForm* ReceiptRepBForm = nullptr;

namespace {

using report::Label;
using report::MmToUnits;

// The ledger window (the receipts' caller), else the current host.
printing::TRepHost* Host() {
  // The ledger window wins even when another host is current; the result can be null, so callers
  // test it.
  printing::TRepHost* h = printing::LedgerRepHost();
  return h ? h : printing::CurrentRepHost();
}

// Plain string order: an empty text or one or two blanks count as blank, while exactly three
// blanks do not. "A" passes, because its first character already sorts above a blank.
bool Below3Blanks(const std::string& s) { return s < "   "; }

}  // namespace

// The annual print's own state: its parameters and settings, kept for the runs of one command.
struct TReceiptRepBForm::Annual {
  std::string acno1, acno2, note, date;
  printing::TReceiptSettings settings;
  // Handed to TDonorGifts::Sum; true while the RsReceipt_Chk box is off.
  bool countIndividual = false;
  TDonorGifts gifts;
  TGiftSum sum;
  size_t stamps = 0;  // the run's stamps before the certificate's gifts
};

TReceiptRepBForm::TReceiptRepBForm() : annual_(std::make_unique<Annual>()) {
  report::Paper paper;
  paper.kind = report::Paper::Kind::Custom;
  paper.lengthMm = 88.9;
  paper.widthMm = 215.9;
  Rep.SetPaper(paper);
  Rep.SetMarginsMm(5, 5, 5, 5);
  Rep.font = {"新細明體", 12};
  report::Band& body = Rep.AddBand(report::BandKind::Detail, "Body", MmToUnits(80.4));
  // Each receipt starts its own page, as the stock holds one form a page.
  body.forceNewPage = true;
  body.transparent = false;
  body.colour = report::kWhite;
  auto at = [&body](const char* name, double x, double y, double w) {
    body.Add<Label>(name, MmToUnits(x), MmToUnits(y), MmToUnits(w), 0);
  };
  at("ZcodeLb", 29.4, 36.0, 30);
  at("CityLb", 29.4, 42.9, 90);
  at("RoadLb", 29.4, 49.7, 90);
  at("FlowNameLb", 29.1, 56.6, 90);
  at("FlowNoLb", 129.9, 28.0, 40);
  at("ReceiptNoLb", 171.2, 27.8, 34);
  at("DateLb", 130.2, 36.0, 40);
  at("CMnyLb", 171.5, 35.7, 34);
  at("NoteLb", 129.6, 45.5, 76);
  at("RePrintLb", 10.1, 71.4, 40);
  // Nothing to print at the end: the donors' amounts of the run are written there.
  Rep.AddBand(report::BandKind::Summary, "EndBand", 0).beforePrint = [this](report::Band&, bool& print) {
    // Cancels the band itself; the handler is used only for the moment it runs, after the last
    // donor.
    print = false;
    totals_.Write(BaseDm->dbm);
  };
}

// Defined here because the unique_ptr members need Annual and DbReportSource as complete types to
// delete them.
TReceiptRepBForm::~TReceiptRepBForm() = default;

// The control must be one of the labels added in the constructor, as the lookup result is used
// without a test.
void TReceiptRepBForm::Caption(const char* control, const std::string& text) { Rep.Find<Label>(control)->caption = text; }

void TReceiptRepBForm::Show() {
  printing::TRepHost* h = Host();
  // Clears stamps and errors of an earlier command but leaves the confirmed serial alone, which is
  // why it can follow the number prompt. It has to come before the report runs, since the handlers
  // add to that state.
  run_.BeginCommand(h && h->HostNoPreview());
  printing::PrepareReport(Rep);
  Rep.PrintOrPreview(h && h->HostNoPreview());
}

// ---------------------------------------------------------------------------------------
// Individual receipts
// ---------------------------------------------------------------------------------------

void TReceiptRepBForm::BindIndividual() {
  report::Band& body = *Rep.FindBand("Body");
  // Without a data set the report asks needData for each further row, so a source left by an
  // annual run must not stay here.
  Rep.dataSet = nullptr;
  Rep.beforePrint = [this](report::Report&, bool& print) { RepBeforePrint(print); };
  Rep.needData = [this](bool& more) { RepNeedData(more); };
  body.beforePrint = [this](report::Band&, bool& print) { BodyBeforePrint(print); };
  body.afterPrint = [this](report::Band&, bool printed) { BodyAfterPrint(printed); };
  Rep.afterPreview = [this](report::Report&) { RepAfterPreview(); };
}

void TReceiptRepBForm::PrintReceipt() {
  if (!AcDm || !Dm || !BaseDm) return;
  // The paper, behind the wait notice.
  if (WaitForm) {
    WaitForm->SetText(TWaitForm::kText);
    WaitForm->show();
  }
  // Length and width are in tenths of a millimetre: 889 and 2159 match the 88.9 by 215.9 mm page
  // of the constructor. A missing or unreadable setting falls back to 889.
  const int length = StrToIntDef(printing::ReceiptText("ReceiptB_HighEd"), 889);
  SetPaperByName(Rep, "Qzvn_Receipt", length, printing::ReceiptUsbPrinter(), 2159);
  if (WaitForm) WaitForm->hide();
  BindIndividual();
  // The prompts; a cancel ends the command.
  std::string currency = "NTD", mode = "1", note, date;
  TsTable& cur = AcDm->AcChkr_;
  // Only a proposal for the date prompt; with no current entry the prompt starts empty.
  if (cur.Active() && !cur.IsEmpty()) date = cur.FieldByName(FldAcDate).AsString();
  if (!InputQueryBox("幣別縮寫", "請指定:", currency)) return;
  if (!InputQueryBox("1 單筆   2 連續", "請指定:", mode)) return;
  if (!InputQueryBox("空白: 不印   1:依摘要  其他:自行輸入", "請指定:", note)) return;
  if (!InputQueryBox("奉獻日期", "請指定", date)) return;
  // The answers are stored only after all four prompts were accepted, so a cancel leaves the
  // previous ones untouched.
  ReceiptCurrency = currency;
  ReceiptPrnMode = mode;
  ReceiptNoteAnswer = note;
  OfferingDateText = date;
  if (!feed_.Choose()) return;
  // The last number, always confirmed.
  printing::TReceiptRun& run = run_;
  // The 1 is the serial assumed when the last number has no readable serial part; the user still
  // sees and can correct it in the prompt.
  run.ReadLastPrefixNumber(BaseDm->dbm, CurCoNo, CurTp, 1);
  if (!run.AskLastNumber()) return;
  Rep.Find<Label>("ReceiptNoLb")->visible = true;
  run.BindPrinterRun(Rep, BaseDm->dbm);
  Show();
}

void TReceiptRepBForm::RepBeforePrint(bool&) {
  run_.ReportStart();
  bands_ = 0;
  // Only the answer 2 asks for the rest of the voucher; anything else, blank included, prints the
  // single entry.
  feed_.Start(Trim(ReceiptPrnMode) != "2", true);
}

void TReceiptRepBForm::RepNeedData(bool& more) { more = feed_.More(); }

void TReceiptRepBForm::BodyBeforePrint(bool& print) {
  ++bands_;
  TsTable& e = feed_.Table();
  const std::string flowNo = e.FieldByName(FldFlowNo).AsString();
  const std::string flowName = e.FieldByName(FldFlowName).AsString();
  if (printing::TRepHost* h = Host()) h->HostMsg(flowNo + flowName);
  // Refused until all checks pass. The early returns come before NextPrefixNumber, so a skipped
  // entry uses up no number.
  print = false;
  if (Below3Blanks(flowName)) {
    if (printing::TRepHost* h = Host())
      h->HostMsg(Format("[%d]%s", e.FieldByName(FldAcItemNo).AsInteger(), " 流量名稱不可空白"));
    return;
  }
  const double mny = e.FieldByName(FldMny).AsFloat();
  if (Below3Blanks(flowNo) || mny <= 0) return;
  TsTable& donors = Dm->FlowF_;
  // The donor table is shared, and FindKey below needs exactly this index order. It is reopened
  // only when closed or sorted otherwise, not for each receipt.
  if (!donors.Active() || donors.IndexFieldNames() != "Cono;Tp;FlowNo") {
    donors.Close();
    donors.SetIndexFieldNames("Cono;Tp;FlowNo");
    donors.Open();
  }
  if (!donors.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(flowNo)})) return;
  if (donors.FieldByName("列印").AsString() == "N") return;
  print = true;
  const std::string stored = e.FieldByName("ReceiptNo").AsString();
  Caption("RePrintLb", "");
  Caption("FlowNoLb", flowNo);
  // An entry that already has a number is reprinted under it; only an unnumbered one advances the
  // serial.
  Caption("ReceiptNoLb",
          printing::ReceiptNumbered(stored) ? stored : run_.NextPrefixNumber());
  Caption("DateLb", Trim(OfferingDateText));
  Caption("CMnyLb", ReceiptCurrency + " " + FormatMoney(mny, 0));
  Caption("ZcodeLb", donors.FieldByName(FldZcode).AsString());
  Caption("CityLb", donors.FieldByName(FldCity).AsString());
  Caption("RoadLb", donors.FieldByName(FldRoad).AsString());
  Caption("FlowNameLb", flowName);
  // The answer 1 takes the entry's own note; any other answer is printed literally, and an empty
  // one leaves the label blank.
  Caption("NoteLb", ReceiptNoteAnswer == "1" ? e.FieldByName(FldNote).AsString() : ReceiptNoteAnswer);
}

void TReceiptRepBForm::BodyAfterPrint(bool printed) {
  printing::TReceiptRun& run = run_;
  // The number is taken back from the label, so the caption set in BodyBeforePrint must stay
  // unchanged until here. Previews add no stamp.
  if (printed && run.RealPrint()) run.AddIndividualStamp(feed_.Table(), Rep.Find<Label>("ReceiptNoLb")->caption);
}

void TReceiptRepBForm::RepAfterPreview() {
  // Rereads the entries so that numbers and print dates written by the run become visible.
  if (AcDm && AcDm->AcChkr_.Active()) AcDm->AcChkr_.Refresh();
}

// ---------------------------------------------------------------------------------------
// Annual certificates
// ---------------------------------------------------------------------------------------

void TReceiptRepBForm::BindAnnual() {
  report::Band& body = *Rep.FindBand("Body");
  // Here the donor data set drives the rows, so the individual feed's handler is removed.
  Rep.needData = nullptr;
  Rep.beforePrint = [this](report::Report&, bool& print) { AnnualBeforePrint(print); };
  body.beforePrint = [this](report::Band&, bool& print) { AnnualBodyBeforePrint(print); };
  body.afterPrint = [this](report::Band&, bool printed) { AnnualBodyAfterPrint(printed); };
  Rep.afterPreview = [this](report::Report&) { RepAfterPreview(); };
}

void TReceiptRepBForm::PrintAnnualReceipts(const std::string& acno1, const std::string& acno2,
                                           const std::string& flowNo1, const std::string& flowNo2,
                                           const std::string& year, const std::string& noteText, int layoutIndex) {
  if (!AcDm || !Dm || !BaseDm) return;
  printing::TReceiptRun& run = run_;
  Annual& a = *annual_;
  // In string order "4" to "4z" takes in accounts such as "41" and "4999" but not "5".
  a.acno1 = Trim(acno1).empty() ? "4" : acno1;
  a.acno2 = Trim(acno2).empty() ? "4z" : acno2;
  std::string y = year;
  if (!CheckYear(y, true)) return;
  run.AnnualReceiptYear = y;
  // The certificate is dated on the last day of the year: "2024" gives "20241231".
  a.date = Trim(y + "1231");
  // Settings: the pre-printed paper needs only the nature text and the two captions.
  const int layout = layoutIndex != 0 ? 2 : 1;
  a.settings = printing::ReadReceiptSettings(layout, layout == 1 ? printing::ReceiptDefaults()
                                                                 : printing::TReceiptSettings{});
  a.note = noteText > "  " ? noteText : a.settings.Note;
  // The box is read once here, so all runs of the command count by the same rule.
  a.countIndividual = !printing::ReceiptChecked("RsReceipt_Chk");
  // Donors and gifts.
  TsTable& donors = Dm->FlowF_;
  donors.Close();
  donors.SetIndexFieldNames("Cono;Tp;FlowNo");
  donors.Open();
  // The range follows the index columns, so it can be set only after the index is chosen and the
  // table opened. The body handlers read the current donor from this same table.
  donors.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(flowNo1)},
                  {db::Value(CurCoNo), db::Value(CurTp), db::Value(flowNo2)});
  a.gifts.Start(y);
  RefreshToday();
  SetPaperByName(Rep, ReceiptPaperName, 0, printing::ReceiptUsbPrinter(), 0);
  donors_ = std::make_unique<DbReportSource>(donors);
  // The report keeps a bare pointer, so donors_ must stay alive for the whole run, and the pointer
  // is renewed as soon as the source is replaced.
  Rep.dataSet = donors_.get();
  BindAnnual();
  // The last number, confirmed when numbers are shown.
  run.ReadLastPrefixNumber(BaseDm->dbm, CurCoNo, CurTp, 0);
  const bool shown = printing::ReceiptChecked("ReceiptNoChk");
  if (shown) {
    if (!run.AskLastNumber()) return;
  } else {
    // Hidden numbers are still drawn and stamped. Confirming the proposal unasked is needed
    // because it sets the start serial each run returns to.
    run.ConfirmLastNumber(run.PrefixProposal());
  }
  Rep.Find<Label>("ReceiptNoLb")->visible = shown;
  run.BindPrinterRun(Rep, BaseDm->dbm);
  Show();
}

void TReceiptRepBForm::AnnualBeforePrint(bool&) {
  run_.ReportStart();
  // A print started from the preview runs the donors again; without this their amounts would be
  // added twice.
  totals_.Clear();
}

void TReceiptRepBForm::AnnualBodyBeforePrint(bool& print) {
  Annual& a = *annual_;
  TsTable& d = Dm->FlowF_;
  print = false;
  // Marked before the first return, so that dropping from the mark can never touch the stamps of
  // donors handled earlier.
  a.stamps = run_.PendingStamps();
  const std::string flowNo = d.FieldByName(FldFlowNo).AsString();
  const std::string flowName = d.FieldByName(FldFlowName).AsString();
  if (d.FieldByName("列印").AsString() == "N" || Below3Blanks(flowName) || Below3Blanks(flowNo)) return;
  printing::TReceiptRun& run = run_;
  // A real print gathers the stamps of the gifts it counts in the same walk.
  std::function<void(const db::DataSet&)> stamp;
  // The number is left empty because it is known only after the walk has shown whether the donor
  // has a total and whether this is a reprint.
  if (run.RealPrint()) stamp = [&run](const db::DataSet& gift) { run.AddAnnualStamp(gift, ""); };
  a.sum = a.gifts.Sum(flowNo, a.acno1, a.acno2, TGiftRule::Annual, a.countIndividual, stamp);
  run.CertificateTotal = a.sum.total;
  // A donor without a positive total gets no certificate, so the stamps gathered in the walk go
  // and no number is drawn.
  if (a.sum.total <= 0) return run.DropStampsFrom(a.stamps);
  print = true;
  const std::string& mark = a.settings.RePrintCaption;
  const std::string number = a.sum.reprint ? a.sum.number : run.NextPrefixNumber();
  // Fills in the number left empty during the walk; in a preview nothing was gathered and this
  // changes nothing.
  run.NumberStampsFrom(a.stamps, number);
  // The mark appears only on reprints, and the setting 不印 suppresses it there too.
  Caption("RePrintLb", a.sum.reprint && mark != "不印" ? "[" + mark + "]" : "");
  Caption("ReceiptNoLb", number);
  Caption("NoteLb", a.note);
  Caption("DateLb", a.date);
  Caption("CMnyLb", printing::ReceiptAmountText(a.settings.MoneyTp, " ", a.sum.total));
  const std::string& cap = a.settings.FlowNoCaption;
  Caption("FlowNoLb", cap == "不印" ? "" : "[" + cap + " " + flowNo + "]");
  Caption("ZcodeLb", d.FieldByName(FldZcode).AsString());
  Caption("CityLb", d.FieldByName(FldCity).AsString());
  Caption("RoadLb", d.FieldByName(FldRoad).AsString());
  Caption("FlowNameLb", flowName);
}

void TReceiptRepBForm::AnnualBodyAfterPrint(bool printed) {
  // The stamps were gathered before the band was printed, so a certificate that did not come out
  // must take them back. Its amount is not added to the totals either.
  if (!printed) return run_.DropStampsFrom(annual_->stamps);
  totals_.Add(Dm->FlowF_.FieldByName(FldFlowNo).AsString(), run_.CertificateTotal);
}
