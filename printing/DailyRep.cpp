/*
 * Prints journal entries, one detail band per row, in the order the dataset delivers them. Build
 * runs once in the constructor: it creates the bands in the usual layout and then shifts the
 * columns if variantC is set. Host settings, margins and the first page number are applied in
 * rep_.beforePrint, so they are fresh for each run. BodyBeforePrint then drops rows of another
 * company or set, fills the captions and picks the band height, while the page footer counts pages
 * through pageNo_.
 */
#include "printing/DailyRep.h"

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "platform/report/TextMeasure.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::Label;

// Column positions (units) of the usual layout.
constexpr int kDateLeft = 0, kDateWidth = 130;
// Columns follow each other with 2 units between them: the date ends at 130, account 132 to 202,
// name 204 to 314, summary 316 to 316 + 287 = 603, debit 605 to 671, credit from 673. Widening one
// means moving those to its right.
constexpr int kAcNoLeft = 132, kAcNoWidth = 70;
constexpr int kAcNameLeft = 204, kAcNameWidth = 110;
constexpr int kNoteLeft = 316;
constexpr int kMnyWidth = 66;
constexpr int kDebitLeft = 605, kCreditLeft = 673;

Label& AddLabel(Band& band, const std::string& name, int left, int top, int width, const std::string& caption = "",
                Align align = Align::Left) {
  auto& l = band.Add<Label>(name, left, top, width, 16, caption);
  l.alignment = align;
  return l;
}

// Gives an empty string when the dataset lacks the field, so an optional column does not stop the
// print.
std::string Str(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}

}  // namespace

TDailyRep::TDailyRep(db::DataSet& daily, TDailyRepOptions options)
    : source_(std::make_unique<DbReportSource>(daily)), opt_(std::move(options)) {
  Build();
}

// Placed where DbReportSource is a complete type, as the header only declares it.
TDailyRep::~TDailyRep() = default;

void TDailyRep::Build() {
  // Set before any band is made, because the title copies this font and BodyBeforePrint measures
  // the summary with it.
  rep_.font = opt_.font;
  rep_.font.colour = report::kBlack;
  rep_.dataSet = source_.get();

  Band& head = rep_.AddBand(BandKind::PageHeader, "DailyRep_Header", 60);
  auto& title = AddLabel(head, "DailyRep_TitleLb", 0, 4, 737, "", Align::Center);
  title.font = rep_.font;
  title.font->size = rep_.font.size + 5;
  title.font->bold = true;
  AddLabel(head, "DailyRep_DateTLb", kDateLeft, 40, kDateWidth, "傳票日期 傳票號碼");
  AddLabel(head, "DailyRep_AcNoTLb", kAcNoLeft, 40, kAcNoWidth, "科目");
  AddLabel(head, "DailyRep_AcNameTLb", kAcNameLeft, 40, kAcNameWidth, "科目名稱");
  AddLabel(head, "DailyRep_NoteTLb", kNoteLeft, 40, kNoteWidth, "摘要");
  AddLabel(head, "DailyRep_DebitTLb", kDebitLeft, 40, kMnyWidth, "借方金額", Align::Right);
  AddLabel(head, "DailyRep_CreditTLb", kCreditLeft, 40, kMnyWidth, "貸方金額", Align::Right);
  head.Add<report::Shape>("DailyRep_HeadLine", 0, 56, 737, 4, report::Shape::Kind::HorLine);

  Band& body = rep_.AddBand(BandKind::Detail, "DailyRep_Body", kOneLineHeight);
  body.transparent = false;
  body.colour = report::kWhite;
  AddLabel(body, "DailyRep_DateLb", kDateLeft, 2, kDateWidth);
  AddLabel(body, "DailyRep_AcNoLb", kAcNoLeft, 2, kAcNoWidth);
  AddLabel(body, "DailyRep_AcNameLb", kAcNameLeft, 2, kAcNameWidth);
  AddLabel(body, "DailyRep_Note1Lb", kNoteLeft, 2, kNoteWidth);
  // The second summary line covers 18 to 34, which fits only the 36-unit band; in the 20-unit band
  // it is hidden.
  AddLabel(body, "DailyRep_Note2Lb", kNoteLeft, 18, kNoteWidth);
  AddLabel(body, "DailyRep_DebitLb", kDebitLeft, 2, kMnyWidth, "", Align::Right);
  AddLabel(body, "DailyRep_CreditLb", kCreditLeft, 2, kMnyWidth, "", Align::Right);
  body.beforePrint = [this](Band& b, bool& print) { BodyBeforePrint(b, print); };

  Band& foot = rep_.AddBand(BandKind::PageFooter, "DailyRep_Footer", 24);
  foot.Add<report::SysData>("DailyRep_PrnTime", 0, 4, 240, 16, report::SysData::Kind::DateTime, "  列印時間:");
  AddLabel(foot, "DailyRep_FootLb", 240, 4, 257, "", Align::Center);
  AddLabel(foot, "DailyRep_PageNoLb", 597, 4, 140, "", Align::Right);
  foot.beforePrint = [this](Band& b, bool&) {
    // Prints the number and then advances it, so startPageNo 5 gives pages 5, 6, 7.
    b.As<Label>("DailyRep_PageNoLb")->caption = Format("第%d頁", pageNo_);
    ++pageNo_;
  };

  if (opt_.variantC) {
    // The account column goes; the others move left, 2 mm apart.
    const int gap = report::MmToUnits(2);
    // The name column has taken over the account column's left edge, hence kAcNoLeft with
    // kAcNameWidth: the summary begins at 132 + 110 plus the gap. The amount columns are then
    // chained from the chosen summary width.
    const int noteLeft = kAcNoLeft + kAcNameWidth + gap;
    const int noteWidth = report::MmToUnits(opt_.noteWidthMm);
    const int debitLeft = noteLeft + noteWidth + gap;
    const int creditLeft = debitLeft + kMnyWidth + gap;
    for (const char* n : {"DailyRep_AcNoTLb", "DailyRep_AcNoLb"})
      if (auto* c = rep_.Find<Label>(n)) c->visible = false;
    for (const char* n : {"DailyRep_AcNameTLb", "DailyRep_AcNameLb"}) rep_.Find<Label>(n)->left = kAcNoLeft;
    for (const char* n : {"DailyRep_NoteTLb", "DailyRep_Note1Lb", "DailyRep_Note2Lb"}) {
      rep_.Find<Label>(n)->left = noteLeft;
      // This width also decides the line breaks, since BodyBeforePrint wraps at the width of
      // DailyRep_Note1Lb.
      rep_.Find<Label>(n)->width = noteWidth;
    }
    for (const char* n : {"DailyRep_DebitTLb", "DailyRep_DebitLb"}) rep_.Find<Label>(n)->left = debitLeft;
    for (const char* n : {"DailyRep_CreditTLb", "DailyRep_CreditLb"}) rep_.Find<Label>(n)->left = creditLeft;
  }

  rep_.beforePrint = [this](report::Report& r, bool&) {
    TRepHost* host = CurrentRepHost();
    SetPaperByName(r, host ? host->HostPaperName() : PaperName, 0, UsbPrinter, 0);
    r.outputBin = OutBin;
    const double bottom = host ? host->HostBottomMarginMm() : 10;
    const double left = host ? host->HostDailyLeftMarginMm() : 5.08;
    // The bottom margin is the second argument and the left margin the third.
    r.SetMarginsMm(10, bottom, left, 10);
    // Without this reset a print after a preview would go on from the preview's last page number.
    pageNo_ = opt_.startPageNo;
    r.Find<report::SysData>("DailyRep_PrnTime")->visible = host && host->HostPrnDate();
    r.Find<Label>("DailyRep_TitleLb")->caption = (host ? host->HostRepTitle() : RepTitle) + "   日  記  帳";
    auto* foot = r.Find<Label>("DailyRep_FootLb");
    foot->caption = host ? host->HostRepFoot() : RepFoot;
    foot->visible = !opt_.variantC;
  };
}

void TDailyRep::BodyBeforePrint(Band& band, bool& print) {
  db::DataSet& ds = source_->DataSet();
  // Leaving early keeps the previous row's captions in the band, which does not show because the
  // band is not printed.
  if (Str(ds, "CoNo") != opt_.coNo || Str(ds, "Tp") != opt_.tp) {
    print = false;
    return;
  }
  const double mny = ds.FieldByName(FldMny).AsFloat();
  // A row holds one amount and a side. A debit of 500 gives dr 500 and cr 0, a credit the reverse,
  // so one of the two columns is always zero.
  const bool debit = AcIsDebitSide(Str(ds, FldDrCr));
  const double dr = debit ? mny : 0, cr = debit ? 0 : mny;
  auto money = [this](double v) { return opt_.variantC && v == 0 ? std::string() : FormatMoney(v, MnyFmt); };
  band.As<Label>("DailyRep_DebitLb")->caption = money(dr);
  band.As<Label>("DailyRep_CreditLb")->caption = money(cr);
  band.As<Label>("DailyRep_AcNoLb")->caption = Str(ds, FldAcNo);
  band.As<Label>("DailyRep_AcNameLb")->caption = Str(ds, FldAcName);

  const std::string date = Str(ds, FldAcDate);
  const int dayNo = static_cast<int>(ds.FieldByName(FldAcDayNo).AsInteger());
  std::string note = Trim(Str(ds, FldNote));
  if (opt_.variantC) {
    note = Trim(Str(ds, FldNote) + Str(ds, FldRemark));
    const std::string md = date.size() > 4 ? date.substr(4, 4) : std::string();
    // With date "20240131" and day number 7 this gives "20240131   0131007": md is the month and
    // day, and %3.3d pads the number with zeros. A date of four characters or fewer leaves md
    // empty.
    band.As<Label>("DailyRep_DateLb")->caption = Format("%s   %s%3.3d", date, md, dayNo);
  } else {
    const int itemNo = static_cast<int>(ds.FieldByName(FldAcItemNo).AsInteger());
    // Here the numbers are padded with blanks to three places: day number 7, item 2 gives
    // "20240131-  7-  2".
    band.As<Label>("DailyRep_DateLb")->caption = Format("%s-%3d-%3d", date, dayNo, itemNo);
  }
  auto* line1 = band.As<Label>("DailyRep_Note1Lb");
  auto* line2 = band.As<Label>("DailyRep_Note2Lb");
  const std::vector<std::string> lines = report::WrapText(note, rep_.font, line1->width);
  line1->caption = lines.empty() ? std::string() : lines[0];
  const bool two = lines.size() > 1;
  // Visibility, text and height are set for both cases because the same band serves the next row;
  // a two-line entry would otherwise leave its second line and height behind.
  line2->visible = two;
  line2->caption = two ? lines[1] : std::string();
  band.height = two ? kTwoLineHeight : kOneLineHeight;
}

void TDailyRep::PrintOrPreview(QWidget* parent) {
  TRepHost* host = CurrentRepHost();
  // A null host selects the preview.
  rep_.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
