/*
 * Lays out one band per record of the given data set, with a title and column captions above and
 * time, page number and footer text below. The layout is fixed in the constructor, while paper,
 * output bin, margins and the print-time switch are read in the before-print event. A built report
 * therefore picks up the settings in force at each run.
 */
#include "printing/AnoRep.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

// One table row describes both the caption in the header and the data text in the body, which
// keeps the two aligned.
struct Column {
  const std::string* field;  // a field-name global, read when the form is built
  int left, width;
  report::Align align;
};

}  // namespace

TAnoRep::TAnoRep(db::DataSet& ano, bool withBalance, std::string title, std::string foot)
    : source_(std::make_unique<DbReportSource>(ano)) {
  using report::Align;
  using report::Band;
  using report::BandKind;
  rep_.font.name = "新細明體";
  rep_.font.size = 10;
  // A plain pointer: source_ is declared before rep_ in the class, so the report is destroyed
  // first and never outlives its source.
  rep_.dataSet = source_.get();

  Band& head = rep_.AddBand(BandKind::PageHeader, "AnoRep_Header", 56);
  head.printOnFirstPage = true;
  auto& t = head.Add<report::Label>("AnoRep_TitleLb", 0, 4, 718, 22, title);
  t.alignment = Align::Center;
  t.Font().size = 14;
  Band& body = rep_.AddBand(BandKind::Detail, "AnoRep_Body", 20);
  body.transparent = false;
  body.colour = report::kWhite;
  // The last column ends at 662 + 56 = 718, the width of the title and the line. The loop below
  // knows the balance column by its index 2, so a column inserted before it must change those
  // tests.
  const Column cols[] = {{&FldAcNo, 0, 120, Align::Left},       {&FldAcName, 124, 250, Align::Left},
                         {&FldRmny, 378, 110, Align::Right},    {&FldCanInput, 500, 50, Align::Center},
                         {&FldVirtReal, 554, 50, Align::Center}, {&FldNormalSide, 608, 50, Align::Center},
                         {&FldErase, 662, 56, Align::Center}};
  int i = 0;
  for (const Column& c : cols) {
    const std::string field = *c.field;
    auto& cap = head.Add<report::Label>(i == 2 ? "AnoRep_RmnyTLb" : "AnoRep_T" + std::to_string(i), c.left, 34,
                                        c.width, 16, field);
    cap.alignment = c.align;
    auto& v = body.Add<report::DbText>(i == 2 ? "AnoRep_Rmny" : "AnoRep_F" + std::to_string(i), c.left, 2, c.width, 16);
    v.dataSet = source_.get();
    v.dataField = field;
    v.alignment = c.align;
    // The balance column is hidden, not left out, so the columns after it keep their places and a
    // gap stays from 378 to 488.
    if (i == 2) {
      cap.visible = withBalance;
      v.visible = withBalance;
    }
    ++i;
  }
  head.Add<report::Shape>("AnoRep_HeadLine", 0, 52, 718, 4, report::Shape::Kind::HorLine);

  Band& footer = rep_.AddBand(BandKind::PageFooter, "AnoRep_Footer", 24);
  footer.printOnLastPage = true;
  footer.Add<report::SysData>("AnoRep_RepTime", 0, 4, 220, 16, report::SysData::Kind::DateTime, "Printet at ");
  footer.Add<report::SysData>("AnoRep_PageNo", 230, 4, 120, 16, report::SysData::Kind::PageNumber, "Page ");
  auto& f = footer.Add<report::Label>("AnoRep_FootLb", 360, 4, 358, 16, foot);
  f.alignment = Align::Right;

  // Without a printing window the global paper name and a 10 mm bottom margin apply, and the print
  // time is hidden.
  rep_.beforePrint = [this](report::Report& r, bool&) {
    TRepHost* host = CurrentRepHost();
    SetPaperByName(r, host ? host->HostPaperName() : PaperName, 0, UsbPrinter, 0);
    r.outputBin = OutBin;
    r.SetMarginsMm(10, host ? host->HostBottomMarginMm() : 10, 10, 10);
    r.Find<report::SysData>("AnoRep_RepTime")->visible = host && host->HostPrnDate();
  };
}

// Defined here because the header only declares DbReportSource, and the unique_ptr needs the full
// type to delete it.
TAnoRep::~TAnoRep() = default;

// Without a printing window this opens the preview.
void TAnoRep::PrintOrPreview(QWidget* parent) {
  TRepHost* host = CurrentRepHost();
  rep_.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
