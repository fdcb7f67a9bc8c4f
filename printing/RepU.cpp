/*
 * Prints a simple list through one report whose bands and controls are built once, in the
 * constructor, and refitted for each print. PrintList clears the controls, picks columns, paper
 * and data set by kind, binds the fields and starts the report. As it runs, the report calls back
 * into the form, which uses kind_ and data_ left by PrintList to rewind the rows and to compose a
 * joined first column. Controls are found by name, so the names given in the constructor and those
 * looked up later must agree.
 */
#include "printing/RepU.h"

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/sTable.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"

TRepUForm* RepUForm = nullptr;

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::DbText;
using report::Label;

constexpr int kFields = 5, kLabels = 3;

// N("Fd", 3) gives "Fd3"; numbering starts at 1 in the constructor and in the lookups.
std::string N(const char* stem, int i) { return stem + std::to_string(i); }

// A field of the current row, "" when the data set has no such field (a query's own columns).
std::string Text(db::DataSet& ds, const char* field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}

}  // namespace

TRepUForm::TRepUForm() {
  report::Report& r = Rep;
  r.SetPaper(report::Paper{});
  r.SetMarginsMm(10, 10, 10, 10);
  r.font = {"新細明體", 10};
  const int width = r.BandWidth();

  Band& head = r.AddBand(BandKind::PageHeader, "Rep_Head", 64);
  auto& title = head.Add<Label>("Rep_TitleLb", 0, 4, width, 0);
  title.alignment = Align::Center;
  title.Font() = {"Arial", 14};
  for (int i = 1; i <= kFields; ++i) head.Add<Label>(N("FtLb", i), 0, 40, 150, 0);
  head.Add<report::Shape>("Rep_HeadLine", 0, 58, width, 4, report::Shape::Kind::HorLine);

  Band& body = r.AddBand(BandKind::Detail, "Rep_Body", 30);
  for (int i = 1; i <= kFields; ++i) body.Add<DbText>(N("Fd", i), 0, 4, 150, 0);
  for (int i = 1; i <= kLabels; ++i) body.Add<Label>(N("Lb", i), 0, 4, 150, 0);
  // The callbacks hold this, which stays valid because the form can't be copied and owns the
  // report.
  body.beforePrint = [this](Band&, bool& print) { Rep_BodyBeforePrint(print); };

  Band& foot = r.AddBand(BandKind::PageFooter, "Rep_Foot", 30);
  foot.Add<report::Shape>("Rep_FootLine", 0, 0, width, 4, report::Shape::Kind::HorLine);
  foot.Add<Label>("FootLb1", 300, 6, 60, 0, "合計 :");
  foot.Add<Label>("FootLb2", 360, 6, 120, 0);
  foot.Add<Label>("FootLb3", 480, 6, 120, 0);
  foot.Add<Label>("Rep_FootLb", 0, 6, 290, 0);

  r.beforePrint = [this](report::Report&, bool& print) { RepBeforePrint(print); };
}

TRepUForm::~TRepUForm() = default;

void TRepUForm::Reset() {
  for (const auto& b : Rep.Bands())
    for (const auto& c : b->Controls()) {
      auto* t = dynamic_cast<report::TextControl*>(c.get());
      // The title is left alone because PrintList rewrites it. The footer labels are hidden here
      // and no kind shows them again, so the footer prints as a bare line.
      if (!t || t->name == "Rep_TitleLb") continue;
      t->visible = false;
      if (auto* l = dynamic_cast<Label*>(t)) l->caption.clear();
      if (auto* d = dynamic_cast<DbText*>(t)) {
        d->dataField.clear();
        d->dataSet = nullptr;
      }
      if (b->Kind() == BandKind::Detail) t->top = 4;
    }
  Rep.dataSet = nullptr;
  // The report and the fields have let go of the source above before it is destroyed.
  source_.reset();
  data_ = nullptr;
}

void TRepUForm::PrintList(const std::string& kind) {
  // 1.
  kind_ = kind;
  // Comes before the early returns, so a missing Dm or an unknown kind leaves an empty form, not
  // the last list.
  Reset();
  if (!Dm) return;
  const bool phrases = kind == "片語", codes = kind == "FlowNoPrnBn_FlowNo", adrs = kind == "FlowNoPrnBn_Adrs",
             query = kind == "Flow_QryRepBn";
  if (!phrases && !codes && !adrs && !query) return;
  // 2.
  const printing::TRepHost* host = printing::CurrentRepHost();
  const std::string repTitle = host ? host->HostRepTitle() : RepTitle;
  auto header = [this](int i, const char* text, int left, int width) {
    auto* l = Rep.Find<Label>(N("FtLb", i));
    l->caption = text;
    l->left = left;
    l->width = width;
    l->visible = true;
  };
  auto field = [this](int i, const std::string& name, int left, int width) {
    auto* d = Rep.Find<DbText>(N("Fd", i));
    d->dataField = name;
    d->left = left;
    d->width = width;
    d->visible = true;
  };
  const int width = Rep.BandWidth();
  std::string title;
  if (phrases || codes) {
    SetPaperByName(Rep, phrases ? PaperName : IoPaperName, 0, UsbPrinter, 0);
    title = repTitle + (phrases ? " 片    語" : " 流  量  代  號");
    header(1, phrases ? "代號" : "流量代號", 19, 150);
    header(2, phrases ? "內容" : "流量名稱", 171, width - 171);
    field(1, phrases ? "代號" : "FlowNo", 19, 150);
    field(2, phrases ? "內容" : "FlowName", 173, width - 173);
    // The cast gives the choice one pointer type, to which the other arm then converts.
    data_ = phrases ? static_cast<db::DataSet*>(&Dm->Phrase_) : &Dm->Flow_;
  } else {
    SetPaperByName(Rep, IoPaperName, 0, UsbPrinter, 0);
    title = repTitle + " " + "流量名稱清單";
    header(1, "流量名稱", 10, 280);
    header(2, "電話", 300, 90);
    header(3, "區號", 400, 48);
    header(4, "縣市", 450, 98);
    header(5, "地址", 550, width - 550);
    // Lb1 stands in for fields 1 and 2, which stay hidden: from 10 it runs 388 wide to 398, just
    // short of the 區號 column at 400.
    auto* lb1 = Rep.Find<Label>("Lb1");
    lb1->left = 10;
    lb1->width = 388;
    lb1->visible = true;
    field(3, "Zcode", 400, 48);
    field(4, "City", 450, 98);
    field(5, "Road", 550, width - 550);
    const printing::TRepHost* ledger = printing::LedgerOrCurrentRepHost();
    // Qry1_ is read as it stands, while Flow_ is opened here if need be.
    if (query && ledger && ledger->HostFlowQryMultiPc()) {
      data_ = &Dm->Qry1_;
    } else {
      data_ = &Dm->Flow_;
      Dm->Flow_.OpenIfClosed();
    }
  }
  Rep.Find<Label>("Rep_TitleLb")->caption = title;
  source_ = std::make_unique<DbReportSource>(*data_);
  Rep.dataSet = source_.get();
  for (int i = 1; i <= kFields; ++i) {
    auto* d = Rep.Find<DbText>(N("Fd", i));
    // A column the data set lacks is left unbound, so the report has no unknown field to look up.
    if (d->visible && !data_->FindField(d->dataField)) d->dataField.clear();
    d->dataSet = d->dataField.empty() ? nullptr : source_.get();
  }
  // 3.
  for (const auto& b : Rep.Bands()) {
    b->transparent = false;
    b->colour = report::kWhite;
  }
  // Made before the report moves the cursor and alive until PrintOrPreview has returned; its end
  // puts the row back.
  printing::TKeepRow keep(*data_);
  printing::PrepareReport(Rep);
  Rep.PrintOrPreview(printing::SharedNoPreview());
}

void TRepUForm::RepBeforePrint(bool&) {
  if (data_ && data_->Active() && (kind_ == "FlowNoPrnBn_Adrs" || kind_ == "Flow_QryRepBn")) data_->First();
}

void TRepUForm::Rep_BodyBeforePrint(bool&) {
  if (!data_) return;
  // Composed anew for each row, since one bound field can't join columns. A missing Tel counts as
  // "", so FlowName "A" gives "A " with the space kept.
  if (kind_ == "FlowNoPrnBn_Adrs")
    Rep.Find<Label>("Lb1")->caption = Text(*data_, "FlowName") + " " + Text(*data_, "Tel");
  else if (kind_ == "Flow_QryRepBn")
    Rep.Find<Label>("Lb1")->caption =
        Text(*data_, "FlowName") + " " + Text(*data_, "Tel") + " " + Text(*data_, "FlowNo");
}
