/*
 * Lays out and prints annual certificates, one body band for each donor in the range of Dm's
 * FlowF_. PrintAnnualReceipts sets up the accounts, donors, texts and numbering, then starts the
 * report, whose handlers do the rest. Before each band the donor's gifts are summed from AcChkrF_
 * and the labels filled; after it the total is noted, or the donor's stamps are dropped if the
 * band did not print. Run carries the numbers, the pending stamps and the current total between
 * these handlers, and the closing band writes the noted totals.
 */
#include "printing/ReceiptRepA.h"

#include <QFileInfo>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/RepSettings.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "printing/RepHost.h"

printing::TReceiptRepAForm* ReceiptRepAForm = nullptr;

namespace printing {

namespace {

using report::Align;
using report::Label;
using report::MmToUnits;

// Three bands take 3 x 80.4 = 241.2 mm of the 297 - 40 = 257 mm between the margins; a fourth
// would not fit.
constexpr double kBandMm = 80.4;   // three certificates on an A4 page within 20 mm margins
constexpr double kWidthMm = 170.0;  // A4 less both margins

std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }

// "[" caption " " value "]", or blank when the caption says not to print.
std::string Bracketed(const std::string& caption, const std::string& value) {
  // Caption "No" with value "A01" gives "[No A01]"; with an empty value it gives "[No]".
  if (caption == "不印") return {};
  return "[" + caption + (value.empty() ? "" : " " + value) + "]";
}

}  // namespace

TReceiptRepAForm::TReceiptRepAForm() {
  AssignFieldNames();
  FontSpec settingsFont;
  StringToFont(ReceiptFont.empty() ? "細明體,9,0000,clBlack" : ReceiptFont, settingsFont);
  Rep.font = ReportFontOf(settingsFont);
  // The certificate needs at least size 11, so the fallback font's 9 is raised to 11.
  if (Rep.font.size < 11) Rep.font.size = 11;
  report::Paper a4;
  a4.kind = report::Paper::Kind::A4;
  Rep.SetPaper(a4);
  Rep.SetMarginsMm(20, 20, 20, 20);

  report::Band& body = Rep.AddBand(report::BandKind::Detail, "Body", MmToUnits(kBandMm));
  body.transparent = false;
  body.colour = report::kWhite;
  const int w = MmToUnits(kWidthMm);
  auto label = [&body](const char* name, double x, double y, double width, Align align = Align::Left) {
    auto& l = body.Add<Label>(name, MmToUnits(x), MmToUnits(y), MmToUnits(width), 0);
    l.alignment = align;
    return &l;
  };
  auto* title = label("TitleLb", 0, 2, kWidthMm, Align::Center);
  title->Font().size = 18;
  title->Font().bold = true;
  auto* sub = label("SubTitleLb", 30, 11, kWidthMm - 60, Align::Center);
  sub->Font().size = 15;
  label("ReceiptNoLb", kWidthMm - 45, 13, 45, Align::Right);
  body.Add<report::Shape>("TopLine", 0, MmToUnits(19), w, MmToUnits(1), report::Shape::Kind::HorLine);
  body.Add<report::Image>("LogoImg", 0, MmToUnits(22), MmToUnits(26), MmToUnits(26));
  const double rowY[] = {23, 33, 43, 53};
  const char* caps[] = {"FlowNameLb_Lb", "CMnyLb_Lb", "NoteLb_Lb", "DateLb_Lb"};
  const char* vals[] = {"FlowNameLb", "CMnyLb", "NoteLb", "DateLb"};
  for (int i = 0; i < 4; ++i) {
    // Captions end at 32 + 20 = 52 mm and values start at 54. The date value is cut to 40 mm,
    // ending at 94, because the donor code, reprint mark and manager caption share its row from 96
    // on.
    label(caps[i], 32, rowY[i], 20);
    label(vals[i], 54, rowY[i], i == 3 ? 40 : kWidthMm - 54);
  }
  label("FlowNoLb", 96, rowY[3], 34);
  label("RePrintLb", 131, rowY[3], 16);
  label("ManagerLb_Lb", 148, rowY[3], 22);
  body.Add<report::Shape>("BottomLine", 0, MmToUnits(62), w, MmToUnits(1), report::Shape::Kind::HorLine);
  label("LicenseLb", 0, 65, kWidthMm, Align::Center);
  label("FootLb", 0, 71, kWidthMm, Align::Center);

  // Nothing to print at the end: the donors' amounts of the run are written there.
  Rep.AddBand(report::BandKind::Summary, "EndBand", 0).beforePrint = [this](report::Band&, bool& print) {
    // This suppresses the band's output only; the handler still runs, and that is what writes the
    // totals.
    print = false;
    totals_.Write(AcDm->Data());
  };

  Rep.beforePrint = [this](report::Report&, bool& print) { RepBeforePrint(print); };
  body.beforePrint = [this](report::Band&, bool& print) { BodyBeforePrint(print); };
  body.afterPrint = [this](report::Band&, bool printed) { BodyAfterPrint(printed); };
  Rep.afterPreview = [](report::Report&) {
    if (AcDm && AcDm->AcChkr_.Active()) AcDm->AcChkr_.Refresh();
  };
}

// Defined here because the header only declares DbReportSource, and destroying source_ needs the
// complete type.
TReceiptRepAForm::~TReceiptRepAForm() = default;

// The name must be that of a Label made in the constructor, as the result of Find is used
// unchecked.
void TReceiptRepAForm::SetText(const char* name, const std::string& text) { Rep.Find<Label>(name)->caption = text; }

// Prepares one run and starts it. Everything the handlers read (accounts, gift year, settings,
// data set, first number) must be in place before PrintOrPreview, and a year that fails its check
// or a cancelled number question ends the call before anything is laid out.
void TReceiptRepAForm::PrintAnnualReceipts(const std::string& Acno1, const std::string& Acno2,
                                           const std::string& FlowNo1, const std::string& FlowNo2,
                                           const std::string& Year, const std::string& /*GroupsText*/,
                                           int LayoutIndex) {
  if (!AcDm || !Dm) return;
  // 1.
  Run.BeginCommand(SharedNoPreview());
  acno1_ = Trim(Acno1).empty() ? "4" : Acno1;
  acno2_ = Trim(Acno2).empty() ? "4z" : Acno2;
  std::string year = Year;
  if (!CheckYear(year, true)) return;
  Run.AnnualReceiptYear = year;
  // The certificate is dated the last day of the year: "2024" gives "20241231".
  dateText_ = Trim(year + "1231");
  // 2.
  const int layout = LayoutIndex != 0 ? 2 : 1;
  // 3.
  TsTable& flow = Dm->FlowF_;
  flow.Close();
  flow.SetIndexFieldNames("Cono;Tp;FlowNo");
  flow.Open();
  // The range values follow the index order just set. The report steps through FlowF_ while the
  // gifts are read from AcChkrF_, so summing does not move the donor row.
  flow.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(FlowNo1)},
                {db::Value(CurCoNo), db::Value(CurTp), db::Value(FlowNo2)});
  flow.First();
  gifts_.Start(year);
  // 4.
  settings_ = ReadReceiptSettings(layout, layout == 1 ? ReceiptDefaults() : TReceiptSettings{});
  SetText("LicenseLb", settings_.License);
  SetText("FootLb", settings_.Foot);
  SetText("FlowNameLb_Lb", settings_.FlowNameCaption);
  SetText("CMnyLb_Lb", settings_.CMnyCaption);
  SetText("NoteLb_Lb", settings_.NoteCaption);
  SetText("DateLb_Lb", settings_.DateCaption);
  SetText("ManagerLb_Lb", settings_.ManagerCaption);
  // 5.
  RefreshToday();
  SetPaperByName(Rep, ReceiptPaperName, 0, ReceiptUsbPrinter(), 0);
  Rep.SetMarginsMm(20, 20, 20, 20);
  // Assigning source_ frees the source of an earlier run, which Rep.dataSet may still point to, so
  // the next line must follow at once.
  source_ = std::make_unique<DbReportSource>(flow);
  Rep.dataSet = source_.get();
  // 6. The number is read once, before the print starts.
  Run.ReadLastPrefixNumber(AcDm->Data(), CurCoNo, CurTp, 0);
  const bool showNo = ReceiptChecked("ReceiptNoChk");
  // Certificates are numbered even when the number is not shown; then the proposed number is taken
  // without asking.
  if (showNo) {
    if (!Run.AskLastNumber()) return;
  } else {
    Run.ConfirmLastNumber(Run.PrefixProposal());
  }
  Rep.Find<Label>("ReceiptNoLb")->visible = showNo;
  // 7.
  Run.BindPrinterRun(Rep, AcDm->Data());
  PrepareReport(Rep);
  Rep.PrintOrPreview(Run.PrintDirect);
  // A preview refreshes the ledger table in afterPreview; a direct print does it here.
  if (Run.PrintDirect && AcDm->AcChkr_.Active()) AcDm->AcChkr_.Refresh();
}

// Runs at each report start, so a second layout of the same run begins with fresh run state and
// does not list donors twice.
void TReceiptRepAForm::RepBeforePrint(bool&) {
  Run.ReportStart();
  totals_.Clear();
}

void TReceiptRepAForm::BodyBeforePrint(bool& print) {
  TsTable& flow = Dm->FlowF_;
  // Taken before the first return, since BodyAfterPrint uses the mark for skipped donors too. With
  // 12 stamps pending and 3 gathered here, dropping from the mark leaves 12.
  stampMark_ = Run.PendingStamps();
  const std::string flowNo = Str(flow, "FlowNo");
  // An empty text and one or two blanks sort below three blanks, so a donor without a name or code
  // gets no certificate.
  if (Str(flow, "列印") == "N" || Str(flow, "FlowName") < "   " || flowNo < "   ") {
    print = false;
    return;
  }
  // The donor's gifts of the year, those on an individual receipt left out; a real print
  // gathers the stamps of the counted ones in the same walk.
  std::function<void(const db::DataSet&)> stamp;
  // The stamps are gathered without a number, which is settled only after the sum is known;
  // NumberStampsFrom fills it in at the end.
  if (Run.RealPrint()) stamp = [this](const db::DataSet& gift) { Run.AddAnnualStamp(gift, ""); };
  const TGiftSum sum = gifts_.Sum(flowNo, acno1_, acno2_, TGiftRule::Annual, false, stamp);
  Run.CertificateTotal = sum.total;
  // Stamps may have been gathered even when the sum is not above 0, and they must not outlive a
  // certificate that is not printed.
  if (Run.CertificateTotal <= 0) {
    Run.DropStampsFrom(stampMark_);
    print = false;
    return;
  }
  const bool reprint = sum.reprint;
  const std::string& keptNo = sum.number;
  // The certificate.
  SetText("NoteLb", settings_.Note);
  SetText("DateLb", dateText_);
  SetText("TitleLb", !Trim(ReceiptTitle).empty() ? ReceiptTitle : RepTitle);
  SetText("SubTitleLb", settings_.SubTitle);
  SetText("CMnyLb", ReceiptAmountText(settings_.MoneyTp, " ", Run.CertificateTotal));
  SetText("FlowNoLb", Bracketed(settings_.FlowNoCaption, flowNo));
  std::string name = Str(flow, "FlowName");
  if (ReceiptChecked("RsReceipt_IdChk")) name += " [" + Str(flow, "Id") + "]";
  SetText("FlowNameLb", name);
  auto* logo = Rep.Find<report::Image>("LogoImg");
  const bool logoFile = !Trim(settings_.ImgPath).empty() && QFileInfo(QString::fromStdString(settings_.ImgPath)).isFile();
  logo->visible = logoFile;
  logo->fileName = logoFile ? settings_.ImgPath : std::string();
  // A number is drawn only for a new certificate and only after the skip tests, so reprints and
  // skipped donors use none up.
  const std::string number = reprint ? keptNo : Run.NextPrefixNumber();
  SetText("RePrintLb", reprint ? Bracketed(settings_.RePrintCaption, "") : "");
  SetText("ReceiptNoLb", number);
  Run.NumberStampsFrom(stampMark_, number);
}

void TReceiptRepAForm::BodyAfterPrint(bool printed) {
  if (!printed) return Run.DropStampsFrom(stampMark_);
  // FlowF_ still stands on the donor of the band just printed, and CertificateTotal still holds
  // the sum set before it.
  totals_.Add(Str(Dm->FlowF_, "FlowNo"), Run.CertificateTotal);
}

}  // namespace printing
