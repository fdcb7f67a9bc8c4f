/*
 * Reads one period's Budg rows for the current CurCoNo and CurTp and lays them out as a landscape
 * of columns with a signature footer. Fill runs the query, then builds a new report whose detail
 * labels hold closures instead of text. Those closures read budgQ_ while the report prints, so the
 * query has to stay open and the form alive until printing ends. PrintStatement calls Fill first
 * and then hands the finished report to the printer or the preview.
 */
#include "printing/BudgRepU.h"

#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "printing/RepHost.h"

using report::Align;
using report::BandKind;

TBudgRepForm* BudgRepForm = nullptr;

// source_ wraps *budgQ_, so the query must be constructed first. The member order in the header
// guarantees that, and also that the query is destroyed last.
TBudgRepForm::TBudgRepForm(db::Database& data)
    : budgQ_(std::make_unique<db::Query>(data)),
      source_(std::make_unique<DbReportSource>(*budgQ_)),
      rep_(std::make_unique<report::Report>("Rep")) {
  budgQ_->Name = "BudgQ_";
}

// Defined here because the header only forward-declares Query and DbReportSource, and unique_ptr
// needs the full types to delete them.
TBudgRepForm::~TBudgRepForm() = default;

void TBudgRepForm::Fill(const std::string& day1, const std::string& day2, bool nonZeroOnly) {
  printing::TRepHost* host = printing::CurrentRepHost();
  // Cuts two characters out of a date: for "20240131", part(d, 4) is "01" and part(d, 6) is "31".
  // A date too short for the cut gives an empty string, where a bare substr could throw.
  auto part = [](const std::string& d, size_t at) { return d.size() >= at + 2 ? d.substr(at, 2) : std::string(); };
  const std::string y1 = day1.substr(0, std::min<size_t>(4, day1.size())), y2 = day2.substr(0, std::min<size_t>(4, day2.size()));
  // Bands are added below, so filling the old report a second time would double them. References
  // taken earlier through Rep() end here.
  rep_ = std::make_unique<report::Report>("Rep");
  report::Report& r = *rep_;
  r.SetMarginsMm(10, 10, 10, 10);
  r.font.name = "Arial";
  r.font.size = 11;
  const int w = r.BandWidth();

  budgQ_->Close();
  // Both dates must equal the stored ones; a row whose period merely overlaps is not found. As the
  // other sort fields are fixed by the filter, AcNo decides the order.
  budgQ_->SetSQL("SELECT * FROM Budg WHERE Cono = :c AND Tp = :t AND Day1 = :d1 AND Day2 = :d2 ORDER BY Cono, Tp, Day1, Day2, AcNo");
  budgQ_->ParamByName("c").SetAsString(CurCoNo);
  budgQ_->ParamByName("t").SetAsString(CurTp);
  budgQ_->ParamByName("d1").SetAsString(day1);
  budgQ_->ParamByName("d2").SetAsString(day2);
  budgQ_->Open();
  r.dataSet = source_.get();

  auto& head = r.AddBand(BandKind::PageHeader, "Rep_Head", 100);
  auto& t1 = head.Add<report::Label>("Title1Lb", 0, 0, w, 26,
                                     (host ? host->HostRepTitle() : RepTitle) + " " + y1 + " 年度經費收支決算表");
  t1.alignment = Align::Center;
  t1.Font().size = 14;
  auto& t2 = head.Add<report::Label>("Title2Lb", 0, 30, w, 22,
                                     "中華民國 " + y1 + " 年 " + part(day1, 4) + " 月 " + part(day1, 6) + " 日 " + " 至 " + y2 +
                                         " 年 " + part(day2, 4) + " 月 " + part(day2, 6) + " 日 ");
  t2.alignment = Align::Center;
  struct T {
    const char* name;
    int left, width;
    const char* text;
  };
  for (const T& c : {T{"No1TLb", 8, 30, "款"}, T{"No2TLb", 45, 30, "項"}, T{"No3TLb", 78, 30, "目"},
                     T{"AcNameTLb", 116, 200, "科目"}, T{"RmnyTLb", 335, 105, "本 期 決 算  數"},
                     T{"BudgMnyTLb", 447, 110, "年 度 預 算 數"}, T{"RemTLb", 563, 137, "說      明"}})
    head.Add<report::Label>(c.name, c.left, 70, c.width, 22, c.text);
  head.Add<report::Shape>("HeadLine", 0, 94, w, 4, report::Shape::Kind::HorLine);

  auto& body = r.AddBand(BandKind::Detail, "Rep_Body", 21);
  auto field = [&](const char* name, const char* f, int left, int width, Align a, bool money) {
    auto& l = body.Add<report::Label>(name, left, 2, width, 18);
    l.alignment = a;
    // f and money are captured by value because the closure runs after Fill has returned.
    l.onPrint = [this, f, money](report::TextControl&, std::string& text) {
      const db::Field& fd = budgQ_->FieldByName(f);
      text = money ? FormatMoney(fd.AsFloat(), "%.0n") : fd.AsString();
    };
  };
  field("No1Lb", "No1", 5, 25, Align::Center, false);
  field("No2Lb", "No2", 41, 25, Align::Center, false);
  field("No3Lb", "No3", 75, 25, Align::Center, false);
  field("AcNameLb", "AcName", 116, 204, Align::Left, false);
  field("RmnyLb", "Rmny", 342, 93, Align::Right, true);
  field("BudgMnyLb", "BudgMny", 446, 101, Align::Right, true);
  field("RemLb", "Rem", 563, 137, Align::Left, false);
  body.beforePrint = [this, nonZeroOnly](report::Band&, bool& print) {
    // A row with budget 0 and actual 500 still prints; both have to be exactly 0 to drop it.
    if (nonZeroOnly && budgQ_->FieldByName("BudgMny").AsFloat() == 0 && budgQ_->FieldByName("Rmny").AsFloat() == 0)
      print = false;
  };

  auto& foot = r.AddBand(BandKind::PageFooter, "Rep_Foot", 30);
  for (const T& c : {T{"S1Lb", 19, 150, "理事長："}, T{"S2Lb", 197, 150, "總幹事："}, T{"S3Lb", 374, 150, "會計："},
                     T{"S4Lb", 552, 150, "製表："}})
    foot.Add<report::Label>(c.name, c.left, 6, c.width, 20, c.text);
}

void TBudgRepForm::PrintStatement(const std::string& day1, const std::string& day2, bool nonZeroOnly) {
  Fill(day1, day2, nonZeroOnly);
  printing::TRepHost* host = printing::CurrentRepHost();
  // Without a host the flag is false, which means the preview.
  rep_->PrintOrPreview(host && host->HostNoPreview());
}
