/*
 * Prints account lines grouped by FlowNo from one of two tables, with a heading and a sum for each
 * group. The constructor builds the bands once and leaves their fields without data; a print call
 * then opens its statement, binds the fields to the rows and sets paper and margin before the
 * report runs. While it runs, the report calls back into the band handlers, which read the current
 * row through source_ and the settings the print call stored in members, so both have to be in
 * place first.
 */
#include "printing/RepFlowMny.h"

#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "platform/ui/Dialogs.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"

TRepFlowMnyForm* RepFlowMnyForm = nullptr;

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::DbText;
using report::Label;

// Sets only the column name; the data set follows in PrintFlowAmounts, because no query exists
// while the constructor runs.
DbText& AddField(Band& band, const std::string& name, const std::string& field, int left, int top, int width,
                 Align align = Align::Left) {
  auto& t = band.Add<DbText>(name, left, top, width, 0);
  t.dataField = field;
  t.alignment = align;
  return t;
}

}  // namespace

TRepFlowMnyForm::TRepFlowMnyForm() {
  report::Report& r = FlowMnyRep;
  r.SetPaper(report::Paper{});
  r.SetMarginsMm(10, 10, 10, 10);
  r.font = {"新細明體", 10};
  const int width = r.BandWidth();

  Band& group = r.AddBand(BandKind::GroupHeader, "FlowMnyRep_Group", 40);
  // A group ends when FlowNo changes, so the rows must arrive sorted by it. The statement's order
  // by does that; without it one FlowNo could get several headings and partial sums.
  group.groupFields = "FlowNo";
  group.Add<report::Shape>("FlowMnyRep_GroupTopLine", 0, 0, width, 3, report::Shape::Kind::HorLine);
  auto& title = group.Add<Label>("FlowMnyRep_TitleLb", 0, 6, width, 0);
  title.alignment = Align::Center;
  title.Font() = {"新細明體", 16, true};
  group.Add<report::Shape>("FlowMnyRep_GroupBottomLine", 0, 36, width, 3, report::Shape::Kind::HorLine);
  group.beforePrint = [this](Band&, bool& print) { FlowMnyRep_GroupBeforePrint(print); };

  Band& body = r.AddBand(BandKind::Detail, "FlowMnyRep_Body", 20);
  body.Add<Label>("FlowMnyRep_DateLb", 11, 2, 141, 0);
  AddField(body, "FlowMnyRep_Note", "摘要", 160, 2, 263);
  AddField(body, "FlowMnyRep_Mny", "金額", 432, 2, 75, Align::Right);
  AddField(body, "FlowMnyRep_AcName", "科目名稱", 524, 2, 154);
  body.beforePrint = [this](Band&, bool& print) { FlowMnyRep_BodyBeforePrint(print); };

  Band& foot = r.AddGroupFooter(group, "FlowMnyRep_Foot", 26);
  AddField(foot, "FlowMnyRep_FootFlowNo", "FlowNo", 10, 3, 74);
  AddField(foot, "FlowMnyRep_FootFlowName", "FlowName", 86, 3, 180);
  foot.Add<Label>("FlowMnyRep_SumTitle", 271, 3, 44, 0, "合計 :");
  auto& sum = foot.Add<report::SumText>("FlowMnyRep_SumMny", 317, 3, 190, 0);
  sum.dataField = "金額";
  // Starts the sum again after each footer; otherwise a group's total would include the groups
  // before it.
  sum.resetAfterPrint = true;
  sum.alignment = Align::Right;
  foot.Add<report::Shape>("FlowMnyRep_FootLine", 0, 22, width, 3, report::Shape::Kind::HorLine);

  r.beforePrint = [this](report::Report&, bool& print) { FlowMnyRepBeforePrint(print); };
}

TRepFlowMnyForm::~TRepFlowMnyForm() = default;

// Takes table and column names from fixed texts and passes the caller's bounds as bound values. An
// unknown source returns false with sql and params untouched.
bool TRepFlowMnyForm::Statement(const std::string& source, const std::string& year, const std::string& acFrom,
                                const std::string& acTo, const std::string& flowFrom, const std::string& flowTo,
                                std::string& sql, std::vector<db::Value>& params) {
  std::string table, date, dayNo, itemNo;
  if (source == "Ac") {
    table = "AcChkr", date = "傳票日期", dayNo = "傳票日張", itemNo = "傳票項號";
  } else if (source == "Io") {
    table = "IoChkr", date = "憑單日期", dayNo = "憑單日張", itemNo = "憑單項號";
  } else {
    return false;
  }
  sql = "select * from " + table + " where CoNo = :CoNo and Tp = :Tp and " + date +
        " like :Year and 科目 >= :AcFrom and 科目 <= :AcTo and FlowNo >= :FlowFrom and FlowNo <= :FlowTo order by CoNo, Tp, FlowNo, " +
        date + ", " + dayNo + ", " + itemNo;
  // The order must follow the placeholders in the text, since the values carry no names. The year
  // becomes a prefix pattern: "2024" is bound as "2024%" and matches a date such as "20240315".
  params = {db::Value(CurCoNo), db::Value(CurTp), db::Value(year + "%"), db::Value(acFrom),
            db::Value(acTo),    db::Value(flowFrom), db::Value(flowTo)};
  return true;
}

void TRepFlowMnyForm::PrintFlowAmounts(const std::string& source, const std::string& year, const std::string& acFrom,
                                       const std::string& acTo, const std::string& flowFrom, const std::string& flowTo,
                                       const std::string& bottomMarginMm, const std::string& titleText,
                                       bool newPagePerFlow) {
  // 1.
  source_name_ = source;
  // Kept in members because the band handlers need them later, while the report is running.
  year_ = year;
  titleText_ = titleText;
  newPagePerFlow_ = newPagePerFlow;
  // 2. to 4.
  std::string sql;
  std::vector<db::Value> params;
  if (!Statement(source, year, acFrom, acTo, flowFrom, flowTo, sql, params)) {
    ui::Dialogs().Message(source + " : not allowed");
    return;
  }
  // Logged before the query opens, so the memo shows the statement even when it fails or finds no
  // rows.
  if (source == "Io")
    if (printing::TRepHost* io = printing::CashierOrCurrentRepHost()) io->HostMsg(printing::SqlWithValues(sql, params));
  if (!BaseDm) return;
  // 5. Nothing to print leaves no page and no preview.
  FlowMnyQ_ = std::make_unique<TsQuery>(BaseDm->dbm);
  const bool rows = FlowMnyQ_->OpenSql(sql, params);
  if (!rows) {
    // An empty result and a failed statement both arrive here; only the error text tells them
    // apart, and an empty result ends silently.
    if (!FlowMnyQ_->SqlError().empty()) ui::Dialogs().Message(FlowMnyQ_->SqlError());
    return;
  }
  // The source wraps this call's query, so it and the DbText fields pointing to it are renewed for
  // each print. The loop finds them by type, which also covers fields added to a band later.
  source_ = std::make_unique<DbReportSource>(*FlowMnyQ_);
  FlowMnyRep.dataSet = source_.get();
  for (const auto& b : FlowMnyRep.Bands())
    for (const auto& c : b->Controls())
      if (auto* t = dynamic_cast<DbText*>(c.get())) t->dataSet = source_.get();
  FlowMnyRep.Find<report::SumText>("FlowMnyRep_SumMny")->mask = MnyMask;
  // 6.
  SetPaperByName(FlowMnyRep, PaperName, 0, UsbPrinter, 0);
  // Replaces the 10 mm of the constructor: "15" gives 15 mm, "abc" gives 0.
  FlowMnyRep.bottomMargin = report::MmToUnits(StrToIntDef(Trim(bottomMarginMm), 0));
  // 7.
  for (const std::string name : {"FlowMnyRep_Body", "FlowMnyRep_Foot"}) {
    Band* b = FlowMnyRep.FindBand(name);
    b->transparent = false;
    b->colour = report::kWhite;
  }
  printing::PrepareReport(FlowMnyRep);
  // With no ledger window installed SharedNoPreview is false, so the report is previewed.
  FlowMnyRep.PrintOrPreview(printing::SharedNoPreview());
}

// Puts the query back on its first row when a run starts, wherever the cursor was left.
void TRepFlowMnyForm::FlowMnyRepBeforePrint(bool&) {
  if (FlowMnyQ_ && FlowMnyQ_->Active()) FlowMnyQ_->First();
}

// Takes number and name from the row the source stands on. titleText_ follows the year with no
// space between, so a caller wanting a gap must include it.
void TRepFlowMnyForm::FlowMnyRep_GroupBeforePrint(bool&) {
  if (newPagePerFlow_) FlowMnyRep.NewPage();
  const printing::TRepHost* host = printing::CurrentRepHost();
  const std::string title = host ? host->HostRepTitle() : RepTitle;
  FlowMnyRep.Find<Label>("FlowMnyRep_TitleLb")->caption = title + "  " + source_->FieldText("FlowNo") + "  " +
                                                            source_->FieldText("FlowName") + "  " + year_ + titleText_;
}

// Joins date, day number and item number without padding: "20240315", 3 and 2 give "20240315-3-2".
// A number column that is not found leaves its place empty, as in "20240315--2".
void TRepFlowMnyForm::FlowMnyRep_BodyBeforePrint(bool&) {
  const bool io = source_name_ == "Io";
  db::DataSet& ds = source_->DataSet();
  auto number = [&ds](const char* field) {
    db::Field* f = ds.FindField(field);
    return f ? std::to_string(f->AsInteger()) : std::string();
  };
  const std::string date = ds.FieldByName(io ? "憑單日期" : "傳票日期").AsString();
  FlowMnyRep.Find<Label>("FlowMnyRep_DateLb")->caption =
      Trim(date) + "-" + number(io ? "憑單日張" : "傳票日張") + "-" + number(io ? "憑單項號" : "傳票項號");
}
