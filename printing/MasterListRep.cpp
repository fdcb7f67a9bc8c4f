/*
 * Lays out a five-column list once, in the constructor, and fills it from the layout's query each
 * time PrintList is called. PrintList finds the controls again by the names the constructor gave
 * them, so the two must agree on every name. The rows pass through the shared query DmQ_, which is
 * opened, lent to the report as its data set and closed within the one call.
 */
#include "printing/MasterListRep.h"

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "platform/ui/Dialogs.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

// Left and width of the five columns, in report pixels.
constexpr int kLeft[5] = {18, 80, 164, 368, 490};
// Each column must end before the next one starts: the first ends at 18 + 50 = 68, ahead of 80,
// and the last at 490 + 253 = 743.
constexpr int kWidth[5] = {50, 75, 195, 112, 253};

}  // namespace

TMasterListForm::TMasterListForm(const Layout& layout) : Rep(layout.name), layout_(layout) {
  Rep.SetPaper(report::Paper{});
  Rep.font = report::FontSpec{"新細明體", 9};
  Rep.SetMarginsMm(10, 15.0, 10, 10);
  const int width = Rep.BandWidth();

  report::Band& head = Rep.AddBand(report::BandKind::PageHeader, "Rep_Head", 68);
  auto& title = head.Add<report::Label>("Rep_TitleLb", 0, 8, width, 0);
  title.alignment = report::Align::Center;
  title.Font() = report::FontSpec{"新細明體", 14, true};
  for (int i = 0; i < 5; ++i)
    head.Add<report::Label>(std::string("Rep_ColLb") + std::to_string(i + 1), kLeft[i], 45, kWidth[i], 0,
                            layout.columns[i].title);
  head.Add<report::Shape>("Rep_HeadLine", 0, 64, width, 4, report::Shape::Kind::HorLine);

  report::Band& body = Rep.AddBand(report::BandKind::Detail, "Rep_Body", 20);
  body.transparent = false;
  body.colour = report::kWhite;
  for (int i = 0; i < 5; ++i) {
    auto& t = body.Add<report::DbText>(std::string("Rep_Fld") + std::to_string(i + 1), kLeft[i], 3, kWidth[i], 0);
    t.dataField = layout.columns[i].field;
  }

  report::Band& foot = Rep.AddBand(report::BandKind::PageFooter, "Rep_Foot", 24);
  foot.Add<report::Shape>("Rep_FootLine", 0, 0, width, 4, report::Shape::Kind::HorLine);
  foot.Add<report::SysData>("Rep_RepTime", 0, 6, 260, 0, report::SysData::Kind::DateTime, "列印時間:");

  // Report start: the print time only when the printing window asks for it.
  Rep.beforePrint = [](report::Report& r, bool&) {
    // The host is looked up at report start because it is whichever window prints now; without a
    // host the time is shown.
    const TRepHost* host = CurrentRepHost();
    if (auto* time = r.Find<report::SysData>("Rep_RepTime")) time->visible = !host || host->HostPrnDate();
  };
}

bool TMasterListForm::PrintList() {
  if (!Dm) return false;
  SetPaperByName(Rep, IoPaperName, 0, UsbPrinter, 0);
  TsQuery& q = Dm->DmQ_;
  // False covers a query that failed and one that found nothing; an empty SqlError tells the
  // second case from the first.
  if (!q.OpenSql(layout_.sql)) {
    q.CloseIfOpen();
    ui::Dialogs().Message(q.SqlError().empty() ? "無資料可印" : q.SqlError());
    return false;
  }
  Rep.Find<report::Label>("Rep_TitleLb")->caption = RepTitle + layout_.titleSuffix;
  DbReportSource rows(q);
  Rep.dataSet = &rows;
  for (int i = 0; i < 5; ++i) Rep.Find<report::DbText>("Rep_Fld" + std::to_string(i + 1))->dataSet = &rows;
  PrepareReport(Rep);
  Rep.PrintOrPreview(SharedNoPreview());
  // rows is local to this call while Rep lives on, so the report and its five fields must let go
  // of it before the return.
  Rep.dataSet = nullptr;
  for (int i = 0; i < 5; ++i) Rep.Find<report::DbText>("Rep_Fld" + std::to_string(i + 1))->dataSet = nullptr;
  q.Close();
  return true;
}

}  // namespace printing
