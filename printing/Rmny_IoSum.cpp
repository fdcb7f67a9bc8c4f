/*
 * Walks the distinct months of the balance table and, for each, looks up three accounts to print
 * an income and an expense column. Fill opens the month query, prepares the two lookup queries and
 * builds the bands, so it has to run before the report does. Per row, the detail callback leaves
 * the amounts in in_ and out_, the after-print callback adds them to the sums, and the summary
 * band shows those. The queries belong to the ledger module and keep the text set here.
 */
#include "printing/Rmny_IoSum.h"

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "printing/RepHost.h"

using report::Align;
using report::BandKind;

TRmny_IoSumRepForm* Rmny_IoSumRepForm = nullptr;

TRmny_IoSumRepForm::TRmny_IoSumRepForm(TAcDm& dm)
    : dm_(dm), source_(std::make_unique<DbReportSource>(dm.Q_)), rep_(std::make_unique<report::Report>("Rep")) {}

TRmny_IoSumRepForm::~TRmny_IoSumRepForm() = default;

double TRmny_IoSumRepForm::Movement(TsQuery& q, const std::string& acno, const std::string& ym) {
  // Closed first so that the new parameters apply to the next Open, and closed again so the query
  // is free for the next account.
  q.Close();
  q.ParamByName("Acno").SetAsString(acno);
  q.ParamByName("Ym").SetAsString(ym);
  q.Open();
  const double v = q.Eof() ? 0.0 : q.FieldByName("月結額").AsFloat();
  q.Close();
  return v;
}

void TRmny_IoSumRepForm::Fill(const std::string& year, const std::string& month, const std::string& period) {
  printing::TRepHost* host = printing::CurrentRepHost();
  rep_ = std::make_unique<report::Report>("Rep");
  report::Report& r = *rep_;
  SetPaperByName(r, host ? host->HostPaperName() : PaperName, 0, UsbPrinter, 0);
  r.SetMarginsMm(10, 10, 10, 10);
  r.font.name = "Arial";
  r.font.size = 11;
  // Without months the report still comes out, with totals of 0; the Eof test in the body callback
  // then holds back the detail row.
  r.printIfEmpty = true;
  const int w = r.BandWidth();

  TsQuery& q = dm_.Q_;
  q.Close();
  std::string sql = "SELECT DISTINCT CoNo, Tp, \"年月\" FROM \"Rmny.DB\" WHERE CoNo = :c AND Tp = :t";
  // Each clause brings its own parameters, set under the same test below. For year "2024", 全年 runs
  // from "202401" to "202412", and 某月 with month "03" is "202403"; another period sets no limit.
  if (period == "全年") sql += " AND \"年月\" >= :y1 AND \"年月\" <= :y2";
  if (period == "某月") sql += " AND \"年月\" = :y1";
  q.SetSQL(sql + " ORDER BY CoNo, Tp, \"年月\"");
  q.ParamByName("c").SetAsString(CurCoNo);
  q.ParamByName("t").SetAsString(CurTp);
  if (period == "全年") {
    q.ParamByName("y1").SetAsString(year + "01");
    q.ParamByName("y2").SetAsString(year + "12");
  }
  if (period == "某月") q.ParamByName("y1").SetAsString(year + month);
  q.Open();
  const std::string one =
      "SELECT * FROM \"Rmny.DB\" WHERE CoNo = :c AND Tp = :t AND \"科目\" = :Acno AND \"年月\" = :Ym ORDER BY \"科目\", \"年月\"";
  for (TsQuery* p : {&dm_.Q8_, &dm_.Q9_}) {
    p->Close();
    p->SetSQL(one);
    p->ParamByName("c").SetAsString(CurCoNo);
    p->ParamByName("t").SetAsString(CurTp);
    // Prepared once for the run, as just Acno and Ym change from month to month.
    p->db::Query::Prepare();
  }
  r.dataSet = source_.get();

  auto& head = r.AddBand(BandKind::PageHeader, "Rep_Head", 70);
  auto& t = head.Add<report::Label>("Rep_TitleLb", 0, 0, w, 28, (host ? host->HostRepTitle() : RepTitle) + " 收  支  簡  表");
  t.alignment = Align::Center;
  t.Font().size = 14;
  head.Add<report::Label>("YmTLb", 40, 44, 120, 20, "年月");
  auto& it = head.Add<report::Label>("InTLb", 220, 44, 150, 20, "收入");
  it.alignment = Align::Right;
  auto& ot = head.Add<report::Label>("OutTLb", 440, 44, 150, 20, "支出");
  ot.alignment = Align::Right;

  auto& body = r.AddBand(BandKind::Detail, "Rep_Body", 40);
  auto& ym = body.Add<report::Label>("YmLb", 40, 10, 120, 20);
  auto& inL = body.Add<report::Label>("InLb", 220, 10, 150, 20);
  inL.alignment = Align::Right;
  auto& outL = body.Add<report::Label>("OutLb", 440, 10, 150, 20);
  outL.alignment = Align::Right;
  body.beforePrint = [this, &ym, &inL, &outL](report::Band&, bool& print) {
    if (dm_.Q_.Eof()) {
      print = false;
      return;
    }
    const std::string m = dm_.Q_.FieldByName("年月").AsString();
    in_ = Movement(dm_.Q8_, "4", m);
    // Q9_ serves both accounts in turn, which works because Movement returns a plain number and
    // closes the query.
    out_ = Movement(dm_.Q9_, "5", m) + Movement(dm_.Q9_, "6", m);
    ym.caption = m;
    inL.caption = FormatMoney(in_, "%.0n");
    outL.caption = FormatMoney(out_, "%.0n");
  };
  body.afterPrint = [this](report::Band&, bool printed) {
    // A row that was held back adds nothing, so amounts left from an earlier row aren't counted
    // twice.
    if (!printed) return;
    sumIn_ += in_;
    sumOut_ += out_;
  };

  auto& foot = r.AddBand(BandKind::Summary, "Rep_Foot", 40);
  foot.Add<report::Label>("SumTLb", 40, 10, 120, 20, "合計 :");
  auto& si = foot.Add<report::Label>("Sum_InLb", 220, 10, 150, 20);
  si.alignment = Align::Right;
  auto& so = foot.Add<report::Label>("Sum_OutLb", 440, 10, 150, 20);
  so.alignment = Align::Right;
  foot.beforePrint = [this, &si, &so](report::Band&, bool&) {
    si.caption = FormatMoney(sumIn_, "%.0n");
    so.caption = FormatMoney(sumOut_, "%.0n");
  };
  r.beforePrint = [this](report::Report&, bool&) {
    // Zeroed at each start, so a second run of the same report doesn't add to the first.
    sumIn_ = sumOut_ = 0;
    dm_.Q_.First();
  };
}

void TRmny_IoSumRepForm::PrintSummary(const std::string& year, const std::string& month, const std::string& period) {
  Fill(year, month, period);
  printing::TRepHost* host = printing::CurrentRepHost();
  rep_->PrintOrPreview(host && host->HostNoPreview());
}
