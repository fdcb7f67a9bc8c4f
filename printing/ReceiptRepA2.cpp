/*
 * Prints donation receipts on one A4 page as a donor's copy with a stub copy below, in two modes
 * that share a single report. Design builds both copies once; each print then moves, hides and
 * fills the same controls, and Bind attaches the handlers of its mode. Individual receipts are fed
 * from ledger entries through feed_, annual certificates from the donor query Q8_ with gifts
 * summed by gifts_. In both modes run_ holds the serial and the pending stamps, from report start
 * through each band. ShowStub has to come before ApplySettings, which reads the visibility it
 * leaves.
 */
#include "printing/ReceiptRepA2.h"

#include <QFileInfo>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReceiptDlg.h"
#include "foundation/RepSettings.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"
#include "printing/RepHost.h"

TReceiptRepA2Form* ReceiptRepA2Form = nullptr;

namespace {

using report::Label;
using report::MmToUnits;
using report::Shape;

// The ledger window (the receipts' caller), else the current host.
printing::TRepHost* Host() {
  printing::TRepHost* h = printing::LedgerRepHost();
  return h ? h : printing::CurrentRepHost();
}
bool Checked(const char* box) { return printing::ReceiptChecked(box); }

// Text order: an empty text and one or two blanks are below, and so is nothing that starts with a
// letter or digit.
bool Below3Blanks(const std::string& s) { return s < "   "; }

// The stub copy sits this far below the donor's copy.
constexpr double kStub = 132.5;
// Both copies fill the 297 - 40 = 257 mm between the margins. One copy is 128.3 mm high, so two
// single receipts (256.6 mm) fit on a page.
constexpr double kBothCopies = 256.9, kOneCopy = 128.3;
constexpr double kWidth = 169;
// The four rows: captions, then values; design tops and the tops on pre-printed paper.
const char* const kRowCaptions[] = {"FlowNameLb_Lb", "CMnyLb_Lb", "NoteLb_Lb", "DateLb_Lb"};
// The row arrays share one index; index 3 is the date row, which also holds the donor code.
const char* const kRowValues[] = {"FlowNameLb", "CMnyLb", "NoteLb", "DateLb"};
const char* const kRowTexts[] = {"茲收到", "金  額", "性  質", "日  期"};
constexpr double kRowTop[] = {37.0, 47.6, 58.2, 68.8};
constexpr double kRowTopMoved[] = {43.7, 54.2, 64.8, 75.4};
// These tops are measured from the top of the band, so kStub must not be added to them, unlike
// kRowTop.
constexpr double kStubRowTopMoved[] = {176.2, 186.8, 197.4, 208.0};
// The stub's rules and side lines.
const char* const kStubRules[] = {"hLine4", "hLine5", "hLine6", "hLine7", "hLine10", "vLine3", "vLine4"};

// The footer text: License #13 Foot, at most ten lines.
std::vector<std::string> FooterLines(const printing::TReceiptSettings& s) {
  std::vector<std::string> lines;
  // The three characters #13 stand for a line break in the settings texts: License "A" with Foot
  // "B#13C" gives the lines A, B and C.
  SplitAtText(s.License + "#13" + s.Foot, "#13", lines, 10);
  return lines;
}

bool LogoFile(const std::string& path) {
  // The two words are settings that ask for no logo; any other text must name an existing file.
  return path != "空白" && path != "不印" && !Trim(path).empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

std::string Suffixed(const char* name, bool stub) { return stub ? std::string(name) + "2" : std::string(name); }

}  // namespace

TReceiptRepA2Form::TReceiptRepA2Form() { Design(); }
TReceiptRepA2Form::~TReceiptRepA2Form() = default;

// Called once, from the constructor. The names given here are looked up by the later steps without
// a check, so renaming a control means changing those steps as well.
void TReceiptRepA2Form::Design() {
  Rep.SetPaper(report::Paper{});
  Rep.SetMarginsMm(20, 20, 20, 20);
  Rep.font = {"新細明體", 12};
  report::Band& body = Rep.AddBand(report::BandKind::Detail, "Body", MmToUnits(kBothCopies));
  body.transparent = false;
  body.colour = report::kWhite;
  auto label = [&body](const std::string& name, double x, double y, double w, const std::string& text = "") {
    return &body.Add<Label>(name, MmToUnits(x), MmToUnits(y), MmToUnits(w), 0, text);
  };
  auto line = [&body](const std::string& name, double x, double y, double w, double h, Shape::Kind kind) {
    return &body.Add<Shape>(name, MmToUnits(x), MmToUnits(y), MmToUnits(w), MmToUnits(h), kind);
  };
  // Both copies are built by the same steps, the stub kStub lower and with "2" added to its
  // control names. The frame and rules have names of their own.
  for (bool stub : {false, true}) {
    const double y0 = stub ? kStub : 0;
    auto n = [stub](const char* name) { return Suffixed(name, stub); };
    if (stub) {
      // Lines are 1 mm thick, so half a millimetre is taken off to centre them on the edge.
      line("hLine4", 0, y0 - 0.5, kWidth, 1, Shape::Kind::HorLine);
      line("hLine10", 0, y0 + 117.5, kWidth, 1, Shape::Kind::HorLine);
      line("vLine3", -0.5, y0, 1, 118, Shape::Kind::VertLine);
      line("vLine4", kWidth - 0.5, y0, 1, 118, Shape::Kind::VertLine);
      // The dotted line is centred in the gap between the copies, at (128.3 + 132.5) / 2 = 130.4
      // mm.
      line("hLine7", 0, (kOneCopy + kStub) / 2 - 0.5, kWidth, 1, Shape::Kind::HorLine)->style = report::LineStyle::Dot;
    } else {
      line("Frame", 0, 0, kWidth, 118, Shape::Kind::Rectangle);
    }
    auto* title = label(n("TitleLb"), 0, y0 + 3, kWidth);
    title->alignment = report::Align::Center;
    title->Font().size = 16;
    title->Font().bold = true;
    label(n("SubTitleLb"), 0, y0 + 18, kWidth)->alignment = report::Align::Center;
    label(n("ReceiptNoLb"), 115, y0 + 19, 50)->alignment = report::Align::Right;
    line(stub ? "hLine5" : "hLine1", 2, y0 + 26.5, kWidth - 4, 1, Shape::Kind::HorLine);
    auto& logo = body.Add<report::Image>(n("LogoImg"), MmToUnits(4), MmToUnits(y0 + 30), MmToUnits(26), MmToUnits(26));
    // Hidden until ApplySettings has found a logo file.
    logo.visible = false;
    for (int i = 0; i < 4; ++i) {
      label(n(kRowCaptions[i]), 34, y0 + kRowTop[i], 20, kRowTexts[i]);
      label(n(kRowValues[i]), 56, y0 + kRowTop[i], 110);
    }
    label(n("FlowNoLb"), 115, y0 + kRowTop[3], 50)->alignment = report::Align::Right;
    line(stub ? "hLine6" : "hLine", 2, y0 + 76.2, kWidth - 4, 1, Shape::Kind::HorLine);
    body.Add<report::Memo>(n("FootMo"), MmToUnits(4), MmToUnits(y0 + 79.6), MmToUnits(kWidth - 8), MmToUnits(27.8));
    label(n("RePrintLb"), 4, y0 + 110, 40);
    label(n("PgNoLb"), 0, y0 + 110, kWidth, stub ? "存根聯" : "收執聯")->alignment = report::Align::Center;
    label(n("ManagerLb"), 125, y0 + 110, 40, "經辦人")->alignment = report::Align::Right;
  }
  // Nothing to print at the end: the donors' amounts of the run are written there.
  Rep.AddBand(report::BandKind::Summary, "EndBand", 0).beforePrint = [this](report::Band&, bool& print) {
    print = false;
    // Only the annual handlers add to this list; an individual run adds nothing to it.
    totals_.Write(BaseDm->dbm);
  };
}

// A control belongs to the stub when it is one of the listed rules or its name ends in "2". A new
// control on the donor's copy must therefore not end in "2", or it would vanish with the stub.
bool TReceiptRepA2Form::StubControl(const std::string& name) const {
  for (const char* r : kStubRules)
    if (name == r) return true;
  return name.size() > 1 && name.back() == '2';
}

// Sets every top from the tables rather than shifting it, so the same form can go back and forth
// between plain and pre-printed paper.
void TReceiptRepA2Form::PlaceRows(bool moved) {
  for (int i = 0; i < 4; ++i) {
    const double top = moved ? kRowTopMoved[i] : kRowTop[i];
    const double stubTop = moved ? kStubRowTopMoved[i] : kStub + kRowTop[i];
    for (bool stub : {false, true}) {
      for (const char* name : {kRowCaptions[i], kRowValues[i]})
        Rep.Find<Label>(Suffixed(name, stub))->top = MmToUnits(stub ? stubTop : top);
      // The donor code stands on the date row and has to move with it.
      if (i == 3) Rep.Find<Label>(Suffixed("FlowNoLb", stub))->top = MmToUnits(stub ? stubTop : top);
    }
  }
}

void TReceiptRepA2Form::PlaceRules(bool moved) {
  // y is the middle of the 1 mm line: 76.7 puts its top at 76.2, where Design placed it.
  auto rule = [this](const char* name, double y) { Rep.Find<Shape>(name)->top = MmToUnits(y - 0.5); };
  auto memo = [this](const char* name, double y, double h) {
    auto* m = Rep.Find<report::Memo>(name);
    m->top = MmToUnits(y);
    m->height = MmToUnits(h);
  };
  rule("hLine", moved ? 90.0 : 76.7);
  // The lower footer is also shorter, so that it still ends above the bottom row at 110 mm: 92.9 +
  // 14.6 = 107.5, against 79.6 + 27.8 = 107.4 in the plain layout.
  memo("FootMo", moved ? 92.9 : 79.6, moved ? 14.6 : 27.8);
  rule("hLine6", moved ? 222.5 : kStub + 76.7);
  memo("FootMo2", moved ? 225.2 : kStub + 79.6, moved ? 14.6 : 27.8);
}

void TReceiptRepA2Form::ShowStub(bool on) {
  report::Band& body = *Rep.FindBand("Body");
  // The band shrinks together with hiding the stub; otherwise a single copy would still take the
  // height of both.
  body.height = MmToUnits(on ? kBothCopies : kOneCopy);
  // Turning the stub on also shows its logo, whether or not there is a file; ApplySettings
  // corrects that afterwards.
  for (const auto& c : body.Controls())
    if (StubControl(c->name)) c->visible = on;
}

// Keeps the settings for the band handlers, which take the money form and captions from settings_,
// and puts the texts that stay the same for the whole run on both copies.
void TReceiptRepA2Form::ApplySettings(const printing::TReceiptSettings& s) {
  settings_ = s;
  const std::vector<std::string> foot = FooterLines(s);
  std::string title = s.Title;
  ReplaceAll(title, "#13", "\n");
  const std::string captions[] = {s.FlowNameCaption, s.CMnyCaption, s.NoteCaption, s.DateCaption};
  for (int i = 0; i < 4; ++i) Rep.Find<Label>(kRowCaptions[i])->caption = captions[i];
  FontSpec footFont;
  try {
    StringToFont(ReceiptFont.empty() ? "細明體,9,0000,clBlack" : ReceiptFont, footFont);
  } catch (const EConvertError&) {
    footFont = FontSpec{};  // a font text of the wrong form prints in the default font
  }
  for (bool stub : {false, true}) {
    Rep.Find<report::Memo>(Suffixed("FootMo", stub))->lines = foot;
    Rep.Find<report::Memo>(Suffixed("FootMo", stub))->font = ReportFontOf(footFont);
    Rep.Find<Label>(Suffixed("TitleLb", stub))->caption = title;
    Rep.Find<Label>(Suffixed("SubTitleLb", stub))->caption = s.SubTitle;
    Rep.Find<Label>(Suffixed("ManagerLb", stub))->caption = s.ManagerCaption;
    auto* logo = Rep.Find<report::Image>(Suffixed("LogoImg", stub));
    logo->fileName = s.ImgPath;
    // The visibility of TitleLb2 tells whether ShowStub left the stub on, so the stub's logo does
    // not appear on a single copy.
    logo->visible = LogoFile(s.ImgPath) && (!stub || Rep.Find<Label>("TitleLb2")->visible);
  }
}

// The settings of layout n: the receipt copy's captions default only in layout 1; the
// reprint mark and the person in charge always.
static printing::TReceiptSettings A2Settings(int layout) {
  printing::TReceiptSettings d = layout == 1 ? printing::ReceiptDefaults() : printing::TReceiptSettings{};
  d.RePrintCaption = "補印";
  d.ManagerCaption = "經辦人";
  return printing::ReadReceiptSettings(layout, d);
}

// The control must exist on both copies. The stub is filled even when hidden.
void TReceiptRepA2Form::Both(const std::string& control, const std::string& text) {
  Rep.Find<Label>(control)->caption = text;
  Rep.Find<Label>(control + "2")->caption = text;
}

void TReceiptRepA2Form::FillCommon(const std::string& flowNo, const std::string& flowName, const std::string& idSuffix,
                                   const std::string& amount, const std::string& mark, const std::string& number) {
  const std::string& cap = settings_.FlowNoCaption;
  // Caption "No" and code "A01" give "[No A01]"; the text is empty when the code is switched off
  // or the caption says not to print.
  Both("FlowNoLb", !PrintFlowNo || cap == "不印" ? "" : "[" + cap + " " + flowNo + "]");
  Both("FlowNameLb", flowName + idSuffix);
  Both("CMnyLb", amount);
  Both("RePrintLb", mark);
  Both("ReceiptNoLb", number);
}

// The two modes feed the report differently: annual runs through a data set, individual runs
// through needData. Each branch clears the other's feed, since the form may have printed in the
// other mode before.
void TReceiptRepA2Form::Bind(bool annual) {
  report::Band& body = *Rep.FindBand("Body");
  if (annual) {
    Rep.needData = nullptr;
    Rep.beforePrint = [this](report::Report&, bool& print) { AnnualBeforePrint(print); };
    body.beforePrint = [this](report::Band&, bool& print) { AnnualBodyBeforePrint(print); };
    body.afterPrint = [this](report::Band&, bool printed) { AnnualBodyAfterPrint(printed); };
  } else {
    Rep.dataSet = nullptr;
    Rep.beforePrint = [this](report::Report&, bool& print) { RepBeforePrint(print); };
    Rep.needData = [this](bool& more) { RepNeedData(more); };
    body.beforePrint = [this](report::Band&, bool& print) { BodyBeforePrint(print); };
    body.afterPrint = [this](report::Band&, bool printed) { BodyAfterPrint(printed); };
  }
  Rep.afterPreview = [this](report::Report&) { RepAfterPreview(); };
}

void TReceiptRepA2Form::RepAfterPreview() {
  if (AcDm && AcDm->AcChkr_.Active()) AcDm->AcChkr_.Refresh();
}

// The serial of a ten-digit number, characters 5-10; false with the message when they are
// no whole number.
static bool SerialOf(const std::string& number, int& serial) {
  // "1130000123" gives "000123" and so serial 123. A text of four characters or fewer has no
  // serial part and is refused.
  const std::string part = number.size() > 4 ? number.substr(4, 6) : std::string();
  const bool digits = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    ui::Dialogs().Message("年度內流水號格式錯誤 [" + part + "]");
    return false;
  }
  serial = StrToIntDef(part, 0);
  return true;
}

// ---------------------------------------------------------------------------------------
// Individual receipts
// ---------------------------------------------------------------------------------------

void TReceiptRepA2Form::PrintReceipt() {
  if (!AcDm || !Dm || !BaseDm) return;
  SetPaperByName(Rep, ReceiptPaperName, 0, printing::ReceiptUsbPrinter(), 0);
  Bind(false);
  PrintIdNo = Checked("RsReceipt_IdChk");
  PrintFlowNo = Checked("RsReceipt_FlowNoChk");
  // The receipt dialog.
  TsTable& cur = AcDm->AcChkr_;
  std::unique_ptr<TReceiptDlgForm> own;
  // An open receipt dialog is used again; otherwise one is made for this call and freed on return.
  TReceiptDlgForm* dlg = ReceiptDlgForm;
  if (!dlg) {
    own = std::make_unique<TReceiptDlgForm>();
    dlg = own.get();
  }
  dlg->Data = &BaseDm->dbm;
  dlg->CoNo = CurCoNo;
  dlg->Tp = CurTp;
  dlg->Entry = &cur;
  dlg->Voucher = &AcDm->Ac_;
  std::string layout, mode, offerDate, note = printing::ReadReceiptSettings(1, {}).Note, year = ReceiptYear;
  std::string number = cur.Active() && !cur.IsEmpty() ? cur.FieldByName("ReceiptNo").AsString() : "";
  // The variables go in as proposals and come back as the answers; a false result ends the print
  // before any member changes to a new answer.
  if (!dlg->Qry_ReceiptNo(layout, mode, offerDate, note, year, number)) return;
  // An empty or non-numeric answer, and anything below 1, becomes layout 1.
  Layout = std::max(1, StrToIntDef(layout, 1));
  ReceiptPrnMode = mode;
  OfferingDateText = offerDate;
  ReceiptNoteAnswer = note;
  DialogReceiptNo = number;
  // Pre-printed paper (receipt type 3) takes the rows lower; 兩聯 adds the stub.
  PlaceRows(ReceiptTp == "3");
  PlaceRules(ReceiptTp == "3");
  ShowStub(Checked("ReceiptA2Chk"));
  // Comes after ShowStub, whose result decides whether the stub's logo may show.
  ApplySettings(A2Settings(Layout));
  // New numbers run on from the dialog's.
  int serial = 0;
  if (!SerialOf(DialogReceiptNo, serial)) return;
  run_.ReceiptStartSerial = serial;
  // The first four characters are kept as they are and put before each later serial.
  numberHead_ = DialogReceiptNo.substr(0, 4);
  // The chosen entry is fixed here, before the report starts; without one there is nothing to
  // print.
  if (!feed_.Choose()) return;
  Rep.Find<Label>("ReceiptNoLb")->visible = Checked("ReceiptNoChk");
  run_.BindPrinterRun(Rep, BaseDm->dbm);
  printing::TRepHost* h = Host();
  const bool direct = h && h->HostNoPreview();
  run_.BeginCommand(direct);
  printing::PrepareReport(Rep);
  Rep.PrintOrPreview(direct);
}

void TReceiptRepA2Form::RepBeforePrint(bool&) {
  run_.ReportStart();
  newNumbers_ = 0;
  // Mode "2" prints from the chosen entry to the end of its voucher; any other answer prints the
  // chosen entry alone.
  feed_.Start(Trim(ReceiptPrnMode) != "2", false);
}

void TReceiptRepA2Form::RepNeedData(bool& more) { more = feed_.More(); }

void TReceiptRepA2Form::BodyBeforePrint(bool& print) {
  TsTable& e = feed_.Table();
  // Stays false until all checks are passed, so each early return leaves this receipt out and the
  // run goes on with the next entry.
  print = false;
  const std::string flowNo = e.FieldByName(FldFlowNo).AsString();
  const std::string flowName = e.FieldByName(FldFlowName).AsString();
  const double mny = e.FieldByName(FldMny).AsFloat();
  if (Below3Blanks(flowName)) return ui::Dialogs().Message("流量名稱不可空白");
  if (Below3Blanks(flowNo)) return ui::Dialogs().Message("流量代號不可空白");
  if (mny <= 0) return ui::Dialogs().Message("金額需 > 0 ");
  TsTable& donors = Dm->FlowF_;
  // FindKey needs its values in index order. FlowF_ is shared and may be closed or ordered
  // otherwise, so it is reopened only when it does not fit.
  if (!donors.Active() || donors.IndexFieldNames() != "Cono;Tp;FlowNo") {
    donors.Close();
    donors.SetIndexFieldNames("Cono;Tp;FlowNo");
    donors.Open();
  }
  // An entry whose donor is missing from the roster, or is marked not to print, is passed over
  // without a message.
  if (!donors.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(flowNo)})) return;
  if (donors.FieldByName("列印").AsString() == "N") return;
  const std::string id = Trim(donors.FieldByName(FldId).AsString());
  print = true;
  const std::string stored = e.FieldByName("ReceiptNo").AsString();
  // Either a print date or a stored number makes this a reprint, which then carries the mark.
  const bool known = printing::ReceiptPrinted(e.FieldByName("ReceiptPrnDate").AsString()) ||
                     printing::ReceiptNumbered(stored);
  const std::string& cap = settings_.RePrintCaption;
  const std::string mark = cap == "不印" || !known ? "" : "[" + cap + "]";
  // Answer "1" takes the entry's own note, "2" its account name, and any other answer is printed
  // as the text itself.
  Both("NoteLb", ReceiptNoteAnswer == "1"   ? e.FieldByName(FldNote).AsString()
                 : ReceiptNoteAnswer == "2" ? e.FieldByName(FldAcName).AsString()
                                            : ReceiptNoteAnswer);
  Both("DateLb", Trim(OfferingDateText));
  const std::string amount = printing::ReceiptAmountText(settings_.MoneyTp, ":", mny);
  std::string number = stored;
  if (!printing::ReceiptNumbered(stored)) {
    // The first new receipt takes the dialog's number, later ones the head and the serial. After
    // "1130000123", with the serial then at 124, the next is "1130000124". Entries that already
    // have a number keep it and use no serial.
    number = newNumbers_++ == 0 ? DialogReceiptNo : numberHead_ + Format("%6.6d", run_.ReceiptSerial);
    ++run_.ReceiptSerial;
    run_.NoteNewNumber(number);
  }
  FillCommon(flowNo, flowName, PrintIdNo && !id.empty() ? " [" + id + "]" : "", amount, mark, number);
}

void TReceiptRepA2Form::BodyAfterPrint(bool printed) {
  // The label's caption carries the number from the step before the band to this one, so it must
  // be set even when the label is hidden. Previews gather no stamp.
  if (printed && run_.RealPrint()) run_.AddIndividualStamp(feed_.Table(), Rep.Find<Label>("ReceiptNoLb")->caption);
}

// ---------------------------------------------------------------------------------------
// Annual certificates
// ---------------------------------------------------------------------------------------

void TReceiptRepA2Form::PrintAnnualReceipts(const std::string& acno1, const std::string& acno2,
                                            const std::string& flowNo1, const std::string& flowNo2,
                                            const std::string& year, const std::string& yearCaption,
                                            const std::string& firstNewNo, const std::string& noteText,
                                            const std::string& dateText, const std::string& groupsText, bool groupsOn,
                                            int layoutIndex, bool, bool idOn, bool flowNoOn, bool reprint,
                                            bool printDirect) {
  if (!AcDm || !Dm || !BaseDm) return;
  PrintIdNo = idOn;
  PrintFlowNo = flowNoOn;
  ReprintMode = reprint;
  GroupsOn = groupsOn;
  GroupsText = groupsText;
  // Blank bounds take the accounts that begin with 4, as "4z" sorts after "4" followed by any
  // digits.
  acno1_ = Trim(acno1).empty() ? "4" : acno1;
  acno2_ = Trim(acno2).empty() ? "4z" : acno2;
  flowNo1_ = flowNo1;
  flowNo2_ = flowNo2;
  std::string y = year;
  if (!CheckYear(y, true)) return;
  run_.AnnualReceiptYear = y;
  ReceiptYearText = yearCaption;
  // Without a given text the whole year is shown: "2024" gives "20240101 - 20241231".
  dateCaption_ = !Trim(dateText).empty() ? dateText : Trim(y + "0101") + " - " + Trim(y + "1231");
  // The index counts from 0, the settings layouts from 1.
  Layout = layoutIndex + 1;
  // The donors come from AcDm's Q8_ (below), their gifts from AcChkrF_.
  gifts_.Start(y);
  Bind(true);
  PlaceRows(false);
  PlaceRules(ReceiptTp == "3");
  // Certificates come with their stub every time; the box for two copies is not asked.
  ShowStub(true);
  ApplySettings(A2Settings(Layout));
  // An empty text or one or two blanks does not count as a note, and the layout's own note is
  // used.
  note_ = noteText > "  " ? noteText : settings_.Note;
  RefreshToday();
  SetPaperByName(Rep, ReceiptPaperName, 0, printing::ReceiptUsbPrinter(), 0);
  int serial = 0;
  if (!SerialOf(firstNewNo, serial)) return;
  run_.ReceiptStartSerial = serial;
  numberHead_ = firstNewNo.substr(0, 4);
  Rep.Find<Label>("ReceiptNoLb")->visible = Checked("ReceiptNoChk");
  // The donor query runs at the report's start.
  donors_ = std::make_unique<DbReportSource>(AcDm->Q8_);
  // The source is attached while the query may still be closed or hold old rows; AnnualBeforePrint
  // opens it afresh before the first band.
  Rep.dataSet = donors_.get();
  run_.BindPrinterRun(Rep, BaseDm->dbm);
  run_.BeginCommand(printDirect);
  printing::PrepareReport(Rep);
  Rep.PrintOrPreview(printDirect);
}

void TReceiptRepA2Form::OpenDonorQuery() {
  std::string sql = "select * from Flow.DB where CoNo = :co and Tp = :tp";
  std::vector<db::Value> params{db::Value(CurCoNo), db::Value(CurTp)};
  // An empty bound leaves its condition out, so that side of the range is open. The parameters are
  // added in the order their names appear in the text.
  if (!flowNo1_.empty()) {
    sql += " and FlowNo >= :f1";
    params.emplace_back(flowNo1_);
  }
  if (!flowNo2_.empty()) {
    sql += " and FlowNo <= :f2";
    params.emplace_back(flowNo2_);
  }
  // Code order also decides the order in which new numbers are given out.
  AcDm->Q8_.OpenSql(sql + " order by CoNo, Tp, FlowNo", params);
}

void TReceiptRepA2Form::AnnualBeforePrint(bool&) {
  run_.ReportStart();
  totals_.Clear();
  // The query is opened at each report start, so a second layout begins again at the first donor.
  OpenDonorQuery();
}

void TReceiptRepA2Form::AnnualBodyBeforePrint(bool& print) {
  TsQuery& d = AcDm->Q8_;
  print = false;
  // Noted before any return, because AnnualBodyAfterPrint drops from this mark for skipped donors
  // as well.
  stamps_ = run_.PendingStamps();
  const std::string groups = d.FieldByName(FldGroups).AsString();
  // With the group filter on, an empty GroupsText keeps the donors without a group; otherwise the
  // text must occur somewhere in the donor's groups, so "AB" also finds "XABY".
  if (GroupsOn && (GroupsText.empty() ? !Trim(groups).empty() : groups.find(GroupsText) == std::string::npos)) return;
  if (d.FieldByName("列印").AsString() == "N") return;
  const std::string id = Trim(d.FieldByName(FldId).AsString());
  const std::string flowNo = d.FieldByName(FldFlowNo).AsString();
  const std::string flowName = d.FieldByName(FldFlowName).AsString();
  if (Below3Blanks(flowName) || Below3Blanks(flowNo)) return;
  // A real print gathers the stamps of the gifts it counts in the same walk.
  std::function<void(const db::DataSet&)> stamp;
  if (run_.RealPrint()) stamp = [this](const db::DataSet& gift) { run_.AddAnnualStamp(gift, ""); };
  sum_ = gifts_.Sum(flowNo, acno1_, acno2_, ReprintMode ? TGiftRule::Reprint : TGiftRule::Unprinted, false, stamp);
  run_.CertificateTotal = sum_.total;
  // Without a sum above 0 there is no certificate, so the stamps gathered during the walk are
  // taken back.
  if (sum_.total <= 0) return run_.DropStampsFrom(stamps_);
  print = true;
  Both("NoteLb", note_);
  Both("DateLb", dateCaption_);
  const std::string amount = printing::ReceiptAmountText(settings_.MoneyTp, " ", sum_.total);
  const std::string& cap = settings_.RePrintCaption;
  std::string number = sum_.number, mark;
  // Under the reprint rule every counted gift sets this, under the other none does, so a run holds
  // either reprints or new numbers and not a mixture.
  if (sum_.reprint) {
    mark = cap == "不印" ? "" : "[" + cap + "]";
  } else {
    // The serial is used here but raised only after the band has printed, so a certificate that
    // does not print leaves its number to the next one.
    number = numberHead_ + Format("%6.6d", run_.ReceiptSerial);
    run_.NoteNewNumber(number);
  }
  // The gifts were gathered without a number; they get the one that the certificate shows.
  run_.NumberStampsFrom(stamps_, number);
  FillCommon(flowNo, flowName, PrintIdNo && !id.empty() ? " [" + id + "]" : "", amount, mark, number);
}

void TReceiptRepA2Form::AnnualBodyAfterPrint(bool printed) {
  if (!printed) return run_.DropStampsFrom(stamps_);
  ++run_.ReceiptSerial;
  // Q8_ still stands on the donor of this band, and the total is the one set before it. Only
  // printed certificates reach the list.
  totals_.Add(AcDm->Q8_.FieldByName(FldFlowNo).AsString(), run_.CertificateTotal);
}
