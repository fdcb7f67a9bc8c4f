/*
 * Prints accounting vouchers as pages of a header, a set number of entry lines and a total line.
 * Build lays out the controls and hooks the report's callbacks once; PrintVouchers then runs
 * SetUp, which reads the host's settings, moves the columns and binds the data, before the report
 * starts. During the run the callbacks drive lines_, the feeder that decides whether the next band
 * is an entry, a filler or the total and keeps the running sums. HeadBeforePrint and
 * SubBodyBeforePrint turn that state into captions.
 */
#include "printing/AcRepA.h"

#include <QApplication>
#include <QColor>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "platform/report/TextMeasure.h"
#include "printing/RepHost.h"

using report::Align;
using report::Band;
using report::BandKind;
using report::Label;
using report::Memo;
using report::MmToUnits;

bool AcRepPrinted = false;
int AcRepPrintCount = 0;
TAcRepAForm* AcRepAForm = nullptr;
TAcRepA_Pos_Form* AcRepA_Pos_Form = nullptr;

bool AcRepDebitSide(const std::string& drCr) {
  const std::string s = Trim(drCr);
  return s == "借" || s == "D";
}

report::FontSpec AcRepReportFont(const FontSpec& font) { return ReportFontOf(font); }

// Text that is no number and numbers below 1 both give 9; "12" gives 12. At 0 the feeder's
// AfterBand would take the first entry for the total line (1 > 0) and leave its amount out of the
// sums.
int AcRepLinesPerPageOf(const std::string& text) {
  const int n = StrToIntDef(text, 9);
  return n < 1 ? 9 : n;
}

TAcRepSettings TAcRepSettings::Read(const printing::TRepHost& host) {
  TAcRepSettings s;
  // Positions and sizes are in millimetres. The column defaults equal the places Build gives the
  // controls, so fields that fall back to them keep the designed layout.
  auto num = [&](const char* edit, double def) { return SafeStrToFloat(host.HostAcRepText(edit), def); };
  s.top = num("AcRep_TopMarginEd", 9.91);
  s.bottom = num("AcRep_BottomMarginEd", 9.91);
  s.left = num("AcRep_LeftMarginEd", 10);
  s.right = num("AcRep_RightMarginEd", 10);
  s.nameLeft = num("AcRep_Name_LeftEd", 2.1);
  s.nameWidth = num("AcRep_Name_WidthEd", 42.6);
  s.noLeft = num("AcRep_No_LeftEd", 45.8);
  s.noWidth = num("AcRep_No_WidthEd", 15.3);
  s.noteLeft = num("AcRep_Note_LeftEd", 62.2);
  s.noteWidth = num("AcRep_Note_WidthEd", 74.1);
  s.dmnyLeft = num("AcRep_Dmny_LeftEd", 137.3);
  s.dmnyWidth = num("AcRep_Dmny_WidthEd", 26.5);
  s.cmnyLeft = num("AcRep_Cmny_LeftEd", 165.4);
  s.cmnyWidth = num("AcRep_Cmny_WidthEd", 26.5);
  s.priceLeft = num("AcRep_Price_LeftEd", 62.2);
  s.priceWidth = num("AcRep_Price_WidthEd", 74.1);
  s.amtLeft = num("AcRep_Amt_LeftEd", 62.2);
  s.amtWidth = num("AcRep_Amt_WidthEd", 74.1);
  s.linesPerPage = AcRepLinesPerPageOf(host.HostAcRepText("AcRep_LinesPerPageEd"));
  s.lineHeight = num("Acrep_LineHeightEd", 6.4);
  s.frame = host.HostAcRepChecked("AcRep_FrameChk");
  s.wrap = host.HostAcRepChecked("AcRep_WrapChk");
  s.flowNo = host.HostAcRepChecked("AcRep_FlowNoChk");
  s.flowName = host.HostAcRepChecked("AcRep_FlowNameChk");
  s.indent = host.HostAcRepChecked("AcRep_IndentChk");
  s.inputTp = host.HostAcRepChecked("AcRep_InputTpChk");
  s.pieceNoRight = host.HostAcRepChecked("AcRep_PieceNo_RightChk");
  s.acYmNo = host.HostAcRepChecked("AcRep_AcYmNoChk");
  s.price = host.HostAcRepChecked("AcRep_Price_Chk");
  s.amt = host.HostAcRepChecked("AcRep_Amt_Chk");
  s.noPreview = host.HostNoPreview();
  return s;
}

std::vector<std::string> AcRepWrapLines(const std::string& text, const report::FontSpec& font, int width) {
  return report::WrapText(text, font, width);
}

// ---------------------------------------------------------------------------------------
// The feeder
// ---------------------------------------------------------------------------------------

void TAcRepALines::ReportStart() {
  RunDebitTotal = RunCreditTotal = 0;
  PageInVoucher = LinesOnPage = 0;
  FirstLineDue = true;
  FillerLine = TotalLine = false;
}

// Restarts the counts for one voucher. PageInVoucher goes to 0 because PageStart adds one, which
// makes the next header page 1.
void TAcRepALines::VoucherStart() {
  RunDebitTotal = RunCreditTotal = 0;
  PageInVoucher = LinesOnPage = 0;
  FirstLineDue = true;
}

void TAcRepALines::BodyPrinted() { RunDebitTotal = RunCreditTotal = 0; }

// Leaves the running sums alone: the new page shows them as brought forward and goes on adding to
// them.
void TAcRepALines::PageStart() {
  LinesOnPage = 0;
  ++PageInVoucher;
}

// The order of the tests decides the next band. With 9 lines per page and 11 entries, page 1 gets
// 9 entries and a total; page 2 gets entries 10 and 11, 7 fillers and a total, after which
// LinesOnPage is 10 and the answer is false. A voucher without entries ends at once, with no
// filler or total.
bool TAcRepALines::NeedData(Cursor& entries) {
  FillerLine = TotalLine = false;
  if (FirstLineDue) {
    FirstLineDue = false;
    return entries.First();
  }
  // Tested before Next, so the cursor stays on the page's last entry and the following one is not
  // skipped when the total takes this band.
  if (LinesOnPage == linesPerPage_) {
    FillerLine = TotalLine = true;
    return true;
  }
  if (entries.Next()) return true;
  // Past the total no filler may follow, or fillers would keep coming.
  if (LinesOnPage > linesPerPage_) return false;
  FillerLine = true;
  return true;
}

// Only remembers the amounts; AfterBand adds them once the band is printed. Every band must set
// them anew, or the last entry's amounts are added again.
void TAcRepALines::Line(double debit, double credit) {
  LineDebit = debit;
  LineCredit = credit;
}

// Returns true when a new page is needed: the band just counted was the total (with 9 lines, the
// tenth) and entries remain. The total returns before the additions, so it never enters the sums.
bool TAcRepALines::AfterBand(Cursor& entries) {
  ++LinesOnPage;
  if (LinesOnPage > linesPerPage_) return entries.Follows();
  RunDebitTotal += LineDebit;
  RunCreditTotal += LineCredit;
  return false;
}

// ---------------------------------------------------------------------------------------
// The form
// ---------------------------------------------------------------------------------------

// AcDm's AcChkr_ as the feeder's cursor.
class TAcRepAForm::EntryCursor : public TAcRepALines::Cursor {
 public:
  explicit EntryCursor(db::DataSet& t) : t_(t) {}
  bool First() override {
    if (!t_.Active()) return false;
    t_.First();
    return !t_.IsEmpty();
  }
  bool Next() override {
    if (!t_.Active() || t_.Eof()) return false;
    t_.Next();
    return !t_.Eof();
  }
  // Looks one row ahead. If there is one, Prior puts the cursor back so that Next still delivers
  // it; if not, the cursor stays at Eof, and later calls of Next and Follows return false.
  bool Follows() override {
    if (!t_.Active() || t_.Eof()) return false;
    t_.Next();
    if (t_.Eof()) return false;
    t_.Prior();
    return true;
  }

 private:
  db::DataSet& t_;
};

namespace {

constexpr double kLabelMm = 5.82;  // the height of a line's labels

Label& AddLabel(Band& b, const char* name, double left, double top, double width, const std::string& caption = "",
                Align align = Align::Left) {
  auto& l = b.Add<Label>(name, MmToUnits(left), MmToUnits(top), MmToUnits(width), MmToUnits(kLabelMm), caption);
  l.alignment = align;
  return l;
}

void Place(report::Control* c, double left, double width) {
  c->left = MmToUnits(left);
  c->width = MmToUnits(width);
}

std::string Field(db::DataSet& t, const std::string& name) {
  if (!t.Active() || t.IsEmpty()) return "";
  return t.FieldByName(name).AsString();
}
double Value(db::DataSet& t, const std::string& name) {
  if (!t.Active() || t.IsEmpty()) return 0;
  return t.FieldByName(name).AsFloat();
}

}  // namespace

TAcRepAForm::TAcRepAForm() : TAcRepAForm(false) {}

// qty_ must be set before Build runs, since it decides whether the price and amount controls
// exist; later lookups of them are guarded by the same flag.
TAcRepAForm::TAcRepAForm(bool withQuantities) : qty_(withQuantities) { Build(); }

TAcRepAForm::~TAcRepAForm() {
  if (AcRepAForm == this) AcRepAForm = nullptr;
  if (AcRepA_Pos_Form == this) AcRepA_Pos_Form = nullptr;
}

void TAcRepAForm::Build() {
  AcRep_Head = &AcRep.AddBand(BandKind::PageHeader, "AcRep_Head", MmToUnits(25.4));
  AcRep_Body = &AcRep.AddBand(BandKind::Detail, "AcRep_Body", 0);
  AcRep_SubBody = &AcRep.AddSubDetail("AcRep_SubBody", MmToUnits(6.4), AcRep_Body);
  Band& h = *AcRep_Head;
  Label& title = AddLabel(h, "AcRep_TitleLb", 0, 0.8, 190, "", Align::Center);
  title.height = MmToUnits(7);
  AddLabel(h, "AcRep_DateTLb", 2, 9, 18, "傳票日期");
  h.Add<report::DbText>("AcRep_DateEd", MmToUnits(20), MmToUnits(9), MmToUnits(26), MmToUnits(kLabelMm));
  AddLabel(h, "AcRep_PieceNoTLb", 50, 9, 18, "傳票號碼");
  AddLabel(h, "AcRep_PieceNoLb", 68, 9, 40);
  AddLabel(h, "AcRep_PieceNoTLb_R", 118, 9, 18, "傳票號碼");
  AddLabel(h, "AcRep_PieceNoLb_R", 136, 9, 40);
  AddLabel(h, "AcRep_YmNoLb", 2, 14.5, 70);
  AddLabel(h, "AcRep_YmNoLb_R", 118, 1.5, 72, "", Align::Right);
  AddLabel(h, "AcRep_PrevLb", 110, 14.5, 25);
  AddLabel(h, "AcRep_DmnySum1Lb", 137.3, 14.5, 26.5, "", Align::Right);
  AddLabel(h, "AcRep_CmnySum1Lb", 165.4, 14.5, 26.5, "", Align::Right);
  AddLabel(h, "AcRep_NameTLb", 2.1, 19.5, 42.6, "科目名稱");
  AddLabel(h, "AcRep_NoTLb", 45.8, 19.5, 15.3, "科目");
  AddLabel(h, "AcRep_NoteTLb", 62.2, 19.5, 74.1, "摘要");
  AddLabel(h, "AcRep_DmnyTLb", 137.3, 19.5, 26.5, "借方金額", Align::Right);
  AddLabel(h, "AcRep_CmnyTLb", 165.4, 19.5, 26.5, "貸方金額", Align::Right);
  if (qty_) {
    AddLabel(h, "AcRep_PriceTLb", 62.2, 19.5, 74.1, "", Align::Right);
    AddLabel(h, "AcRep_AmtTLb", 62.2, 19.5, 74.1, "", Align::Right);
  }

  Band& s = *AcRep_SubBody;
  auto memo = [&](const char* name, double left, double width) {
    auto& m = s.Add<Memo>(name, MmToUnits(left), MmToUnits(0.3), MmToUnits(width), MmToUnits(kLabelMm));
    // FillEntryLine breaks the text itself, because it needs the number of lines to size the band.
    m.wordWrap = false;
  };
  memo("AcRep_NameMo", 2.1, 42.6);
  AddLabel(s, "AcRep_NoLb", 45.8, 0.3, 15.3);
  memo("AcRep_NoteMo", 62.2, 74.1);
  AddLabel(s, "AcRep_DmnyLb", 137.3, 0.3, 26.5, "", Align::Right);
  AddLabel(s, "AcRep_CmnyLb", 165.4, 0.3, 26.5, "", Align::Right);
  if (qty_) {
    AddLabel(s, "AcRep_PriceLb", 62.2, 0.3, 74.1, "", Align::Right);
    AddLabel(s, "AcRep_AmtLb", 62.2, 0.3, 74.1, "", Align::Right);
  }
  AddLabel(s, "AcRep_NextLb", 62.2, 0.5, 74.1, "合  計", Align::Right);
  AddLabel(s, "AcRep_DmnySumLb", 137.3, 0.5, 26.5, "", Align::Right);
  AddLabel(s, "AcRep_CmnySumLb", 165.4, 0.5, 26.5, "", Align::Right);
  AddLabel(s, "AcRep_FootLb", 2.1, 7, 185);

  // Report start, every run (the preview's and each print from it).
  AcRep.beforePrint = [this](report::Report&, bool&) {
    ++AcRepPrintCount;
    lines_.ReportStart();
    if (AcDm) {
      // Rewinding lets a print started from the preview begin at the first voucher, not where the
      // preview's run left the cursor.
      AcDm->Ac_.First();
      if (AcDm->AcChkr_.Active()) AcDm->AcChkr_.First();
    }
  };
  // Only a printer run that painted every page comes here.
  AcRep.afterPrint = [](report::Report&) { AcRepPrinted = true; };
  AcRep_Body->beforePrint = [this](Band&, bool&) {
    if (AcDm && AcDm->AcChkr_.Active()) AcDm->AcChkr_.First();
    lines_.VoucherStart();
    AcRep.Find<Label>("AcRep_NextLb")->caption = "合  計";
  };
  AcRep_Body->afterPrint = [this](Band&, bool) { lines_.BodyPrinted(); };
  AcRep_Head->beforePrint = [this](Band&, bool&) { HeadBeforePrint(); };
  AcRep_SubBody->needData = [this](bool& more) { more = entries_ && lines_.NeedData(*entries_); };
  AcRep_SubBody->beforePrint = [this](Band& b, bool&) { SubBodyBeforePrint(b); };
  // A band that was not printed must not be counted, so printed is tested before AfterBand, which
  // changes the counts.
  AcRep_SubBody->afterPrint = [this](Band&, bool printed) {
    if (printed && entries_ && lines_.AfterBand(*entries_)) AcRep.NewPage();
  };
}

// Does nothing without a host or a data module, as SetUp dereferences both. Settings are read
// again on each call.
void TAcRepAForm::PrintVouchers() {
  printing::TRepHost* host = printing::CurrentRepHost();
  if (!host || !AcDm) return;
  SetUp(*host);
  AcRep.PrintOrPreview(set_.noPreview, QApplication::activeWindow());
}

void TAcRepAForm::SetUp(const printing::TRepHost& host) {
  // 1. Counters.
  AcRepPrinted = false;
  AcRepPrintCount = 0;
  set_ = TAcRepSettings::Read(host);
  // 2. Fonts; the memos never wrap by themselves.
  AcRep.font = AcRepReportFont(host.HostAcRepFont());
  AcRep.Find<Label>("AcRep_TitleLb")->font = AcRepReportFont(host.HostAcRepTitleFont());
  // 3. Footer.
  AcRep.Find<Label>("AcRep_FootLb")->caption = host.HostRepFoot();
  title_ = host.HostRepTitle();
  // 4. The voucher band.
  AcRep_Body->forceNewPage = true;
  AcRep_Body->height = 0;
  // 5. Margins; 6. the brought-forward caption from the band's right end.
  AcRep.SetMarginsMm(set_.top, set_.bottom, set_.left, set_.right);
  const double band = host.HostAcRepBandWidthMm();
  AcRep.Find<Label>("AcRep_TitleLb")->width = MmToUnits(band);
  // Both hang from the band's right edge: at 190 mm they start at 110 and 118, the places Build
  // gave them, and the second ends at 118 + 72 = 190.
  Place(AcRep.Find<Label>("AcRep_PrevLb"), band - 80, 25);
  Place(AcRep.Find<Label>("AcRep_YmNoLb_R"), band - 72, 72);
  // 7. Columns.
  Place(AcRep.Find<Memo>("AcRep_NameMo"), set_.nameLeft, set_.nameWidth);
  Place(AcRep.Find<Label>("AcRep_NameTLb"), set_.nameLeft, set_.nameWidth);
  Place(AcRep.Find<Label>("AcRep_NoLb"), set_.noLeft, set_.noWidth);
  Place(AcRep.Find<Label>("AcRep_NoTLb"), set_.noLeft, set_.noWidth);
  for (const char* n : {"AcRep_NoteMo", "AcRep_NoteTLb", "AcRep_NextLb"}) Place(AcRep.Find<report::Control>(n), set_.noteLeft, set_.noteWidth);
  // Entry, heading, brought-forward sum and total share one column, so their right-aligned figures
  // line up.
  for (const char* n : {"AcRep_DmnyLb", "AcRep_DmnyTLb", "AcRep_DmnySum1Lb", "AcRep_DmnySumLb"})
    Place(AcRep.Find<report::Control>(n), set_.dmnyLeft, set_.dmnyWidth);
  for (const char* n : {"AcRep_CmnyLb", "AcRep_CmnyTLb", "AcRep_CmnySum1Lb", "AcRep_CmnySumLb"})
    Place(AcRep.Find<report::Control>(n), set_.cmnyLeft, set_.cmnyWidth);
  if (qty_) {
    AcRep.Find<Label>("AcRep_PriceTLb")->caption = "單價";
    AcRep.Find<Label>("AcRep_AmtTLb")->caption = "數量";
    for (const char* n : {"AcRep_PriceTLb", "AcRep_PriceLb"}) {
      Place(AcRep.Find<report::Control>(n), set_.priceLeft, set_.priceWidth);
      AcRep.Find<report::Control>(n)->visible = set_.price;
    }
    for (const char* n : {"AcRep_AmtTLb", "AcRep_AmtLb"}) {
      Place(AcRep.Find<report::Control>(n), set_.amtLeft, set_.amtWidth);
      AcRep.Find<report::Control>(n)->visible = set_.amt;
    }
  }
  // The voucher number where the settings file places it.
  if (AcRepPieceNoCoordinate)
    for (const char* n : {"AcRep_PieceNoTLb", "AcRep_PieceNoTLb_R", "AcRep_PieceNoLb", "AcRep_PieceNoLb_R"}) {
      // Captions are told from numbers by the TLb in the name. The left and right pairs get the
      // same place here, so pieceNoRight then no longer moves the number.
      const bool caption = std::string(n).find("TLb") != std::string::npos;
      auto* c = AcRep.Find<report::Control>(n);
      Place(c, caption ? PieceNoTLbLeft : PieceNoLbLeft, caption ? PieceNoTLbWidth : PieceNoLbWidth);
      c->top = MmToUnits(caption ? PieceNoTLbTop : PieceNoLbTop);
    }
  // 8. Design edges of the name and code columns (the credit indent starts from them).
  nameLeft_ = AcRep.Find<Memo>("AcRep_NameMo")->left;
  // Read back after Place, in report units. Place has also undone any indent that the last line of
  // an earlier run left.
  noLeft_ = AcRep.Find<Label>("AcRep_NoLb")->left;
  // 9. Lines per page and line height.
  lines_.SetLinesPerPage(set_.linesPerPage);
  AcRepLinesPerPage = lines_.LinesPerPage();
  AcRep_SubBody->height = MmToUnits(set_.lineHeight);
  // 10. Paper.
  SetPaperByName(AcRep, host.HostAcRepPaperName(), 0, host.HostUsbPrinter(), 0);
  AcRep.outputBin = host.HostOutBin();
  // 11. Frames: the header all round, the lines never on top.
  AcRep_Head->frame.All(set_.frame);
  AcRep_SubBody->frame.All(false);
  // A line's bottom edge serves as the next line's top, and the header's frame closes the first
  // one; a top here would draw that edge twice.
  AcRep_SubBody->frame.bottom = AcRep_SubBody->frame.left = AcRep_SubBody->frame.right = set_.frame;
  // 12. Data: the vouchers, and the entries through AcChkr_'s link.
  acSrc_ = std::make_unique<DbReportSource>(AcDm->Ac_);
  // The report and the date control take plain pointers, and reassigning acSrc_ has just destroyed
  // any earlier source, so both must be pointed at the new one before a run.
  AcRep.dataSet = acSrc_.get();
  auto* date = AcRep.Find<report::DbText>("AcRep_DateEd");
  date->dataSet = acSrc_.get();
  date->dataField = FldAcDate;
  entries_ = std::make_unique<EntryCursor>(AcDm->AcChkr_);
  // 13.
  lines_.ReportStart();
}

void TAcRepAForm::HeadBeforePrint() {
  lines_.PageStart();
  db::DataSet& ac = AcDm->Ac_;
  std::string kind = "會計";
  if (set_.inputTp) {
    const std::string tp = Field(ac, "InputTp");
    kind = tp == "I" ? "現收" : tp == "O" ? "現支" : "轉帳";
  }
  AcRep.Find<Label>("AcRep_TitleLb")->caption = title_ + kind + "傳票";
  // The day number is padded to three digits, so 7 gives 007; on the voucher's second page the
  // suffix below makes it 007-2.
  std::string no = Field(ac, FldAcDate) + Format("%.3d", static_cast<int>(Value(ac, FldAcDayNo)));
  std::string ymNo =
      " 傳票月張" + Field(ac, FldAcYm) + "-" + Format("%.4d", static_cast<int>(Value(ac, FldAcMonNo)));
  if (lines_.PageInVoucher > 1) {
    no += "-" + std::to_string(lines_.PageInVoucher);
    ymNo += "-" + std::to_string(lines_.PageInVoucher);
  }
  const bool right = set_.pieceNoRight;
  auto show = [&](const char* name, bool on, const std::string& text = std::string()) {
    auto* l = AcRep.Find<Label>(name);
    l->visible = on;
    if (!text.empty()) l->caption = text;
  };
  show("AcRep_PieceNoTLb", !right);
  show("AcRep_PieceNoLb", !right, no);
  show("AcRep_PieceNoTLb_R", right);
  show("AcRep_PieceNoLb_R", right, no);
  show("AcRep_YmNoLb", !right && set_.acYmNo, ymNo);
  show("AcRep_YmNoLb_R", right && set_.acYmNo, ymNo);
  // From the second page on, the sums still stand as the previous page's total printed them:
  // debits of 100 and 250 on page 1 give 350 there and 350 here. The first page blanks the
  // captions, since the controls keep their text from voucher to voucher.
  const bool carried = lines_.PageInVoucher >= 2;
  AcRep.Find<Label>("AcRep_PrevLb")->caption = carried ? "承上頁" : "";
  AcRep.Find<Label>("AcRep_DmnySum1Lb")->caption = carried ? FormatMoney(lines_.RunDebitTotal) : "";
  AcRep.Find<Label>("AcRep_CmnySum1Lb")->caption = carried ? FormatMoney(lines_.RunCreditTotal) : "";
}

void TAcRepAForm::SubBodyBeforePrint(Band& band) {
  static const char* const lineCtls[] = {"AcRep_NameMo", "AcRep_NoLb", "AcRep_NoteMo", "AcRep_DmnyLb", "AcRep_CmnyLb"};
  static const char* const totalCtls[] = {"AcRep_NextLb", "AcRep_DmnySumLb", "AcRep_CmnySumLb", "AcRep_FootLb"};
  auto* price = qty_ ? AcRep.Find<Label>("AcRep_PriceLb") : nullptr;
  auto* amt = qty_ ? AcRep.Find<Label>("AcRep_AmtLb") : nullptr;
  // Cleared for every band, or fillers and totals would repeat the last entry's price and amount.
  if (price) price->caption.clear();
  if (amt) amt->caption.clear();
  // Tested first because the feeder sets FillerLine on the total line too.
  if (lines_.TotalLine) {
    // Tall enough for the footer label, which starts at 7 mm and ends at 7 + 5.82 = 12.82.
    band.height = MmToUnits(13.4);
    for (const char* n : lineCtls) AcRep.Find<report::Control>(n)->visible = false;
    for (const char* n : totalCtls) AcRep.Find<report::Control>(n)->visible = true;
    AcRep.Find<Label>("AcRep_DmnySumLb")->caption = FormatMoney(lines_.RunDebitTotal);
    AcRep.Find<Label>("AcRep_CmnySumLb")->caption = FormatMoney(lines_.RunCreditTotal);
    // AfterBand asks Follows again. The first call leaves the cursor so that the second gives the
    // same answer, which keeps the caption and the page break in step.
    AcRep.Find<Label>("AcRep_NextLb")->caption = entries_->Follows() ? "轉下頁" : "合  計";
    lines_.Line(0, 0);
    return;
  }
  band.height = MmToUnits(set_.lineHeight);
  for (const char* n : lineCtls) AcRep.Find<report::Control>(n)->visible = true;
  for (const char* n : totalCtls) AcRep.Find<report::Control>(n)->visible = false;
  if (lines_.FillerLine) {
    // AfterBand adds the remembered amounts for fillers as well. Without the zeros, a last entry
    // of 100 followed by 6 fillers would add 600 to the sum.
    lines_.Line(0, 0);
    for (const char* n : {"AcRep_NameMo", "AcRep_NoteMo"}) {
      auto* m = AcRep.Find<Memo>(n);
      m->lines.clear();
      m->height = MmToUnits(kLabelMm);
    }
    for (const char* n : {"AcRep_NoLb", "AcRep_DmnyLb", "AcRep_CmnyLb"}) AcRep.Find<Label>(n)->caption.clear();
    auto* name = AcRep.Find<Memo>("AcRep_NameMo");
    name->left = nameLeft_;
    AcRep.Find<Label>("AcRep_NoLb")->left = noLeft_;
    return;
  }
  FillEntryLine(band);
}

void TAcRepAForm::FillEntryLine(Band& band) {
  db::DataSet& e = AcDm->AcChkr_;
  std::string note = Field(e, FldNote);
  if (set_.flowNo && !Trim(Field(e, "FlowNo")).empty()) note += "[" + Field(e, "FlowNo") + "]";
  if (set_.flowName && !Trim(Field(e, "FlowName")).empty()) note += "[" + Field(e, "FlowName") + "]";
  auto* name = AcRep.Find<Memo>("AcRep_NameMo");
  auto* memo = AcRep.Find<Memo>("AcRep_NoteMo");
  auto* code = AcRep.Find<Label>("AcRep_NoLb");
  code->caption = Field(e, FldAcNo);
  // A memo sized to its wrapped lines; returns the line's height in mm.
  auto wrapMemo = [&](Memo& m, const std::string& text) {
    const double labelMm = report::UnitsToMm(code->height);
    std::vector<std::string> lines =
        set_.wrap ? AcRepWrapLines(text, m.EffectiveFont(), m.width) : std::vector<std::string>{text};
    const size_t n = lines.size();
    // One piece or none keeps the text whole and uses the configured line height.
    if (n <= 1) {
      m.lines = {text};
      m.height = code->height;
      return set_.lineHeight;
    }
    m.lines = std::move(lines);
    m.height = MmToUnits(static_cast<double>(n) * labelMm);
    // Three lines at 5.82 mm give 17.46 + 0.2 = 17.66 mm.
    return static_cast<double>(n) * labelMm + 0.2;
  };
  // Each call also sizes its memo, so both must run; the taller one sets the band. A wrapped entry
  // still counts as one line of the page, however tall.
  const double h = std::max(wrapMemo(*name, Field(e, FldAcName)), wrapMemo(*memo, note));
  band.height = MmToUnits(h);
  // Undoes an earlier credit line's indent, since the controls keep their position between bands.
  name->left = nameLeft_;
  code->left = noLeft_;
  const double mny = Value(e, FldMny);
  auto* debit = AcRep.Find<Label>("AcRep_DmnyLb");
  auto* credit = AcRep.Find<Label>("AcRep_CmnyLb");
  if (AcRepDebitSide(Field(e, FldDrCr))) {
    debit->caption = FormatMoney(mny);
    credit->caption.clear();
    lines_.Line(mny, 0);
  } else {
    credit->caption = FormatMoney(mny);
    debit->caption.clear();
    lines_.Line(0, mny);
    if (set_.indent) {
      // The 5 is in report units, not millimetres, as nameLeft_ is already converted.
      name->left = nameLeft_ + 5;
      code->left = noLeft_ + 5;
    }
  }
  if (qty_) {
    const double p = Value(e, "Price"), a = Value(e, "Amt");
    // A zero prints as blank, so entries without a price or amount show nothing there.
    AcRep.Find<Label>("AcRep_PriceLb")->caption = p != 0 ? FormatMoney(p) : "";
    AcRep.Find<Label>("AcRep_AmtLb")->caption = a != 0 ? FormatMoney(a) : "";
  }
}
