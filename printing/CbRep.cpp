/*
 * Prints a wide comparison table with a total and seven department columns, one detail band for
 * each row of the table passed in. The constructor builds the bands once from the options, leaving
 * the row captions empty. When a run starts, rep_.beforePrint reads the host's current settings
 * and rewinds the table; the detail's beforePrint then fills the captions from the current row.
 * The closures capture this, so the object and the table must outlive the printing.
 */
#include "printing/CbRep.h"

#include <QString>

#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::Label;

// Left edges of each department's amount and percentage.
constexpr int kMnyLeft[TCbRep::kColumns] = {247, 414, 585, 755, 922, 1079, 1239};
// Each percentage starts just right of its amount and ends before the next one: the first amount
// covers 247 to 347, its percentage 350 to 395, and the second amount starts at 414. Change both
// arrays together.
constexpr int kPcntLeft[TCbRep::kColumns] = {350, 520, 692, 858, 1028, 1186, 1342};
constexpr int kMnyWidth = 100, kPcntWidth = 45, kWidth = 1400;

Label& AddLabel(Band& band, const std::string& name, int left, int top, int width, const std::string& caption = "",
                Align align = Align::Left) {
  auto& l = band.Add<Label>(name, left, top, width, 16, caption);
  l.alignment = align;
  return l;
}

// A field missing from the table counts as 0, which Cell then treats like a stored zero.
double Num(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsFloat() : 0;
}
std::string Str(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}

}  // namespace

std::string TCbRep::Cell(double value, bool percentage) {
  const std::string text = percentage ? QString::number(value, 'f', 2).toStdString() : FormatMoney(value, MnyFmt);
  // The zero test for a percentage uses the unrounded value: 0 gives "0" and prints blank, while
  // 0.004 gives "0.004" here and prints "0.00". An amount is tested on its formatted text, so one
  // that MnyFmt rounds to "0" is blank too.
  const std::string plain = percentage ? QString::number(value, 'g', 15).toStdString() : text;
  return plain == "0" ? std::string() : text;
}

TCbRep::TCbRep(db::DataSet& table, TCbRepOptions options)
    : source_(std::make_unique<DbReportSource>(table)), opt_(std::move(options)) {
  Build();
}

TCbRep::~TCbRep() = default;

void TCbRep::Build() {
  rep_.dataSet = source_.get();
  rep_.font.colour = report::kBlack;

  Band& head = rep_.AddBand(BandKind::PageHeader, "cbRep_Head", 100);
  auto& title = AddLabel(head, "cbRep_TitleLb", 0, 4, kWidth, "", Align::Center);
  title.height = 28;
  // The title gets its own copy of the report font, so enlarging it leaves the other labels alone.
  title.font = rep_.font;
  title.font->size = 16;
  AddLabel(head, "cbRep_Day12Lb", 0, 36, kWidth, opt_.period, Align::Center);
  head.Add<report::SysData>("cbRep_RepTime", 4, 56, 240, 16, report::SysData::Kind::DateTime, "");
  head.Add<report::SysData>("cbRep_RepPage", 1300, 56, 100, 16, report::SysData::Kind::PageNumber, "頁 ");
  AddLabel(head, "cbRep_AcNameTLb", 4, 78, 126, "科目名稱");
  AddLabel(head, "cbRep_TotalTLb", 139, 78, kMnyWidth, "合計", Align::Right);
  for (int n = 0; n < kColumns; ++n) {
    AddLabel(head, "cbRep_Lb" + std::to_string(n + 1), kMnyLeft[n], 78, kMnyWidth, opt_.captions[n], Align::Right);
    AddLabel(head, "cbRep_PcntTLb" + std::to_string(n + 1), kPcntLeft[n], 78, kPcntWidth, "%", Align::Right);
  }
  head.Add<report::Shape>("cbRep_HeadLine", 0, 96, kWidth, 4, report::Shape::Kind::HorLine);

  Band& body = rep_.AddBand(BandKind::Detail, "cbRep_Body", 20);
  body.transparent = false;
  body.colour = report::kWhite;
  // The spelling "cBrep" differs from the other names; the lookup in beforePrint uses the same
  // spelling, so change both or neither.
  AddLabel(body, "cBrep_AcName10", 5, 2, 126);
  AddLabel(body, "cbRep_Mny10", 137, 2, kMnyWidth, "", Align::Right);
  for (int n = 0; n < kColumns; ++n) {
    AddLabel(body, "cbRep_Mny" + std::to_string(n + 1), kMnyLeft[n], 2, kMnyWidth, "", Align::Right);
    AddLabel(body, "cbRep_Pcnt" + std::to_string(n + 1), kPcntLeft[n], 2, kPcntWidth, "", Align::Right);
  }
  body.Add<report::Shape>("cbRep_Line3", 0, 18, kWidth, 2, report::Shape::Kind::HorLine);
  body.beforePrint = [this](Band& b, bool&) {
    db::DataSet& ds = source_->DataSet();
    const std::string name = Str(ds, "科目名稱10");
    auto* nameLb = b.As<Label>("cBrep_AcName10");
    nameLb->caption = name;
    // The band is reused from row to row, so the font is copied afresh and the underline and rule
    // are set both ways; otherwise one row's style would carry over to the next.
    nameLb->font = rep_.font;
    nameLb->font->underline = Str(ds, "格式10").find("NU") != std::string::npos;
    b.As<report::Shape>("cbRep_Line3")->visible = name.find("淨利") != std::string::npos;
    b.As<Label>("cbRep_Mny10")->caption = Cell(Num(ds, FldMny + "10"), false);
    // Fields and labels are numbered from 1 while the position arrays start at 0: field FldMny +
    // "1" fills the label placed at kMnyLeft[0]. Suffix 10 is the total column.
    for (int n = 1; n <= kColumns; ++n) {
      b.As<Label>("cbRep_Mny" + std::to_string(n))->caption = Cell(Num(ds, FldMny + std::to_string(n)), false);
      b.As<Label>("cbRep_Pcnt" + std::to_string(n))->caption = Cell(Num(ds, "比率" + std::to_string(n)), true);
    }
  };

  Band& foot = rep_.AddBand(BandKind::Summary, "cbRep_Foot", 24);
  AddLabel(foot, "cbRep_FootLb", 0, 4, kWidth, "", Align::Center);

  rep_.beforePrint = [this](report::Report& r, bool&) {
    TRepHost* host = CurrentRepHost();
    // The height is passed before the printer and the width after it, both in tenths of a
    // millimetre.
    SetPaperByName(r, "User", kPageHeightTenthMm, host ? host->HostUsbPrinter() : UsbPrinter, kPageWidthTenthMm);
    r.SetMarginsMm(10, 10, 10, 10);
    r.Find<Label>("cbRep_TitleLb")->caption = host ? host->HostRepTitle() : RepTitle;
    r.Find<Label>("cbRep_FootLb")->caption = host ? host->HostRepFoot() : RepFoot;
    r.Find<report::SysData>("cbRep_RepTime")->visible = host && host->HostPrnDate();
    // Rewinds the table so that a second run, such as printing after a preview, starts at the
    // first row again.
    source_->DataSet().First();
  };
}

void TCbRep::PrintOrPreview(QWidget* parent) {
  TRepHost* host = CurrentRepHost();
  PrepareReport(rep_);
  rep_.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
