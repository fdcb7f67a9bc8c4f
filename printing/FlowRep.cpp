/*
 * Lays out, fills and prints a grouped detail list of voucher lines. The constructor builds the
 * bands and hangs callbacks on them; PrintFlowDetail keeps its arguments in members, opens the
 * statement on the shared query DmQ_, wraps it in source_ and runs the report. During the run the
 * callbacks read the current row through source_, and Debit and Credit feed both the line amounts
 * and the group subtotals. The text fields get their data set when the run starts and lose it
 * before source_ is released.
 */
#include "printing/FlowRep.h"

#include "data/DmUnit.h"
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

TFlowRepForm* FlowRepForm = nullptr;

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::DbText;
using report::Label;

Label& AddLabel(Band& band, const std::string& name, int left, int top, int width, const std::string& caption = "",
                Align align = Align::Left) {
  auto& l = band.Add<Label>(name, left, top, width, 0, caption);
  l.alignment = align;
  return l;
}
// The data set stays unset here because source_ does not exist while the constructor runs;
// RepBeforePrint binds it.
DbText& AddField(Band& band, const std::string& name, const std::string& field, int left, int width) {
  auto& t = band.Add<DbText>(name, left, 3, width, 0);
  t.dataField = field;
  return t;
}

// Whatever is neither 借 nor D after trimming, a blank included, counts as credit.
bool IsDebit(const std::string& drCr) {
  const std::string t = Trim(drCr);
  return t == "借" || t == "D";
}

// A field the result lacks reads as empty text here and as 0 in Num, so a missing column leaves a
// gap instead of stopping the print.
std::string Str(const db::DataSet& ds, const char* field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}
double Num(const db::DataSet& ds, const char* field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsFloat() : 0;
}

}  // namespace

TFlowRepForm::TFlowRepForm() {
  report::Report& r = Rep;
  r.SetPaper(report::Paper{});
  r.SetMarginsMm(10, 15.0, 10, 10);
  r.font = {"新細明體", 9};
  const int width = r.BandWidth();

  Band& group = r.AddBand(BandKind::GroupHeader, "Rep_Group", 62);
  auto& title = AddLabel(group, "Rep_TitleLb", 0, 6, width, "", Align::Center);
  title.Font() = {"新細明體", 14};
  AddLabel(group, "Rep_DateTLb", 5, 40, 104, "傳票日期 傳票號碼");
  AddLabel(group, "Rep_AcNoTLb", 111, 40, 50, "科目");
  AddLabel(group, "Rep_AcNameTLb", 163, 40, 100, "科目名稱");
  AddLabel(group, "Rep_FlowNoTLb", 240, 40, 62, "流量代號", Align::Right);
  AddLabel(group, "Rep_FlowNameTLb", 360, 40, 70, "流量名稱");
  AddLabel(group, "Rep_DMnyTLb", 436, 40, 62, "借方金額", Align::Right);
  AddLabel(group, "Rep_CMnyTLb", 500, 40, 64, "貸方金額", Align::Right);
  AddLabel(group, "Rep_NoteTLb", 570, 40, width - 570, "摘要");
  group.Add<report::Shape>("Rep_GroupLine", 0, 56, width, 4, report::Shape::Kind::HorLine);
  // The captions sit in the group header with the title, so they are printed again for each group.
  group.beforePrint = [this](Band&, bool& print) { Rep_GroupBeforePrint(print); };

  Band& body = r.AddBand(BandKind::Detail, "Rep_Body", 20);
  AddLabel(body, "Rep_DateLb", 4, 3, 105);
  AddField(body, "Rep_AcNo", "科目", 110, 52);
  AddField(body, "Rep_AcName", "科目名稱", 163, 138);
  AddField(body, "Rep_FlowNo", "FlowNo", 304, 54);
  AddField(body, "Rep_FlowName", "FlowName", 360, 74);
  AddLabel(body, "Rep_DMny", 436, 3, 62, "", Align::Right);
  AddLabel(body, "Rep_CMny", 500, 3, 64, "", Align::Right);
  AddField(body, "Rep_Note", "摘要", 570, width - 570);
  body.beforePrint = [this](Band&, bool& print) { Rep_BodyBeforePrint(print); };

  Band& foot = r.AddGroupFooter(group, "Rep_GroupFooter", 28);
  foot.Add<report::Shape>("Rep_FootLine", 0, 0, width, 4, report::Shape::Kind::HorLine);
  foot.Add<report::SysData>("Rep_RepTime", 10, 6, 240, 0, report::SysData::Kind::DateTime, "列印時間:");
  AddLabel(foot, "Rep_SumDTLb", 300, 6, 64, "借方小計 :");
  auto& sumD = foot.Add<report::SumText>("Rep_SumDMny", 367, 6, 150, 0);
  // Reads the same Debit as the line's label, so the subtotal cannot follow another debit and
  // credit rule than the lines above it.
  sumD.value = [this] { return Debit(); };
  sumD.alignment = Align::Right;
  AddLabel(foot, "Rep_SumCTLb", 530, 6, 64, "貸方小計 :");
  auto& sumC = foot.Add<report::SumText>("Rep_SumCMny", 601, 6, width - 601, 0);
  sumC.value = [this] { return Credit(); };
  sumC.alignment = Align::Right;

  r.beforePrint = [this](report::Report&, bool& print) { RepBeforePrint(print); };
  r.afterPreview = [this](report::Report&) { RepAfterPreview(); };
}

TFlowRepForm::~TFlowRepForm() = default;

double TFlowRepForm::Debit() const {
  if (!source_) return 0;
  const db::DataSet& ds = source_->DataSet();
  // A journal entry has a column for each side. A cashier line has one amount and a side: 金額 500
  // with 貸 gives 0 here and 500 from Credit.
  if (!Cashier()) return Num(ds, "借方金額");
  return IsDebit(Str(ds, "借貸")) ? Num(ds, "金額") : 0;
}

double TFlowRepForm::Credit() const {
  if (!source_) return 0;
  const db::DataSet& ds = source_->DataSet();
  if (!Cashier()) return Num(ds, "貸方金額");
  return IsDebit(Str(ds, "借貸")) ? 0 : Num(ds, "金額");
}

// Column and table names are joined in from fixed literals, while the caller's values are bound.
// The cashier table names its date, day number and item columns differently, hence the three
// choices at the top.
void TFlowRepForm::Statement(std::string& sql, std::vector<db::Value>& params) const {
  const std::string date = Cashier() ? "憑單日期" : "傳票日期";
  const std::string dayNo = Cashier() ? "憑單日張" : "傳票日張";
  const std::string itemNo = Cashier() ? "憑單項號" : "傳票項號";
  sql = "select * from " + table_ + " where Cono = :Cono and Tp = :Tp";
  params = {db::Value(CurCoNo), db::Value(CurTp)};
  // Adds a condition and its value together, which keeps params in the order of the placeholders.
  auto cond = [&](const std::string& text, const db::Value& v) {
    sql += " and " + text;
    params.push_back(v);
  };
  // The comparison with two spaces treats empty text and one or two blanks as no bound. Without a
  // lower bound a FlowNo condition is still added; without an upper one none is.
  if (flowFrom_ > "  ")
    cond("FlowNo >= :FlowFrom", flowFrom_);
  else
    cond("FlowNo > :FlowFrom", std::string());
  if (flowTo_ > "  ") cond("FlowNo <= :FlowTo", flowTo_);
  cond("科目 >= :AcFrom", acFrom_);
  cond("科目 <= :AcTo", acTo_);
  if (dateFrom_ > "  ") cond(date + " >= :DateFrom", dateFrom_);
  if (dateTo_ > "  ") cond(date + " <= :DateTo", dateTo_);
  if (groupsText_ > "  ") cond("Groups like :Groups", "%" + groupsText_ + "%");
  // Rows have to arrive in group order, since a group ends where its key changes. For groupBy 0
  // the sort starts with Cono, Tp and FlowNo, just the parts of the group key; the dates then
  // order the lines inside the group.
  if (groupBy_ == 0 || groupBy_ == 1)
    sql += " order by Cono, Tp, FlowNo, " + date + ", " + dayNo + ", " + itemNo;
  else
    sql += " order by Cono, Tp, Groups";
}

void TFlowRepForm::PrintFlowDetail(const std::string& source, const std::string& flowFrom, const std::string& flowTo,
                                   const std::string& dateFrom, const std::string& dateTo, const std::string& acFrom,
                                   const std::string& acTo, const std::string& groupsText, int groupBy) {
  // 1.
  table_ = source == "Io" || source == "出納" ? "IoChkr" : "AcChkr";
  // Kept in members because Statement and the band callbacks read them later, during the run.
  flowFrom_ = flowFrom;
  flowTo_ = flowTo;
  dateFrom_ = dateFrom;
  dateTo_ = dateTo;
  acFrom_ = acFrom > "   " ? acFrom : "4";
  acTo_ = acTo > "   " ? acTo : "5";
  groupsText_ = groupsText;
  groupBy_ = groupBy;
  if (!Dm) return;
  // 2.
  SetPaperByName(Rep, IoPaperName, 0, UsbPrinter, 0);
  // The detail band is given an opaque white ground.
  Band* body = Rep.FindBand("Rep_Body");
  body->transparent = false;
  body->colour = report::kWhite;
  // 3. and 4.
  std::string sql;
  std::vector<db::Value> params;
  Statement(sql, params);
  TsQuery& q = Dm->DmQ_;
  if (!q.OpenSql(sql, params)) {
    q.CloseIfOpen();
    ui::Dialogs().Message("無資料可印");
    printing::TRepHost* owner = Cashier() ? printing::CashierOrCurrentRepHost() : printing::LedgerOrCurrentRepHost();
    if (owner) owner->HostMsg(printing::SqlWithValues(sql, params));
    return;
  }
  // Has to exist before the run: the group key, the band callbacks and the amounts all read the
  // row through it.
  source_ = std::make_unique<DbReportSource>(q);
  Rep.dataSet = source_.get();
  // 5.
  Band* group = Rep.FindBand("Rep_Group");
  // The \x1f between the parts keeps different keys apart: without it "1" and "23" would join to
  // the same text as "12" and "3".
  group->groupKey = [this] {
    const db::DataSet& ds = source_->DataSet();
    std::string k = Str(ds, "Cono") + '\x1f' + Str(ds, "Tp") + '\x1f';
    if (groupBy_ == 0 || groupBy_ == 1) {
      k += Str(ds, "FlowNo");
      if (groupBy_ == 1) k += '\x1f' + Str(ds, "FlowNo2");
    } else {
      k += Str(ds, "Groups");
    }
    return k;
  };
  // Set at each print and not in the constructor, so the subtotals take the money mask in force
  // now.
  for (const char* name : {"Rep_SumDMny", "Rep_SumCMny"}) Rep.Find<report::SumText>(name)->mask = MnyMask;
  // 6.
  printing::PrepareReport(Rep);
  // The rows are released right below, so the run, its preview and RepAfterPreview must be over
  // when this returns.
  Rep.PrintOrPreview(printing::SharedNoPreview());
  // The report and its fields let go of the source first, then the source is destroyed, and the
  // query closes last. The form outlives this call, so a pointer left in a field would dangle.
  Rep.dataSet = nullptr;
  for (const auto& c : body->Controls())
    if (auto* t = dynamic_cast<DbText*>(c.get())) t->dataSet = nullptr;
  source_.reset();
  q.Close();
}

void TFlowRepForm::RepBeforePrint(bool&) {
  for (const auto& c : Rep.FindBand("Rep_Body")->Controls())
    if (auto* t = dynamic_cast<DbText*>(c.get())) t->dataSet = source_.get();
  // Starts the run from the first row wherever the query's cursor stands.
  if (source_) source_->First();
  const printing::TRepHost* ledger = printing::LedgerOrCurrentRepHost();
  // With neither a ledger nor a current host the print time is hidden.
  Rep.Find<report::SysData>("Rep_RepTime")->visible = ledger && ledger->HostPrnDate();
}

void TFlowRepForm::Rep_GroupBeforePrint(bool&) {
  const db::DataSet& ds = source_->DataSet();
  const printing::TRepHost* host = printing::CurrentRepHost();
  // The current host's title comes first; the global RepTitle serves when there is no host.
  std::string title = (host ? host->HostRepTitle() : RepTitle) + "   ";
  if (groupBy_ == 0) {
    title += "[" + Str(ds, "FlowNo") + ":" + Str(ds, "FlowName") + "]   ";
  } else if (groupBy_ == 1) {
    title += "[" + Str(ds, "FlowNo") + ":" + Str(ds, "FlowName");
    const std::string no2 = Str(ds, "FlowNo2"), name2 = Str(ds, "FlowName2");
    // The second counterparty is added only when its number or name has text: A1:X with B2:Y gives
    // "[A1:X --> B2:Y]", and with both blank "[A1:X]".
    if (!Trim(no2 + name2).empty()) title += " --> " + no2 + ":" + name2;
    title += "]   ";
  } else {
    title += "[" + Str(ds, "Groups") + "]   ";
  }
  // One given date is enough to print the range; the other side is then shown as it was passed.
  if (dateFrom_ > "  " || dateTo_ > "  ") title += "[ " + dateFrom_ + " ~ " + dateTo_ + " ]";
  title += " 流量明細";
  Rep.Find<Label>("Rep_TitleLb")->caption = title;
}

void TFlowRepForm::Rep_BodyBeforePrint(bool&) {
  const db::DataSet& ds = source_->DataSet();
  auto number = [&ds](const char* field) {
    db::Field* f = ds.FindField(field);
    return f ? static_cast<int>(f->AsInteger()) : 0;
  };
  // Padding both numbers to three places keeps them aligned down the page: day number 7 and item
  // 12 end the text with "-  7- 12".
  Rep.Find<Label>("Rep_DateLb")->caption =
      Format("%s-%3d-%3d", Str(ds, Cashier() ? "憑單日期" : "傳票日期"), number(Cashier() ? "憑單日張" : "傳票日張"),
             number(Cashier() ? "憑單項號" : "傳票項號"));
  // The amounts are labels filled per row, not bound fields, because a cashier line has to be
  // split by its side first.
  Rep.Find<Label>("Rep_DMny")->caption = FormatMoney(Debit());
  Rep.Find<Label>("Rep_CMny")->caption = FormatMoney(Credit());
}

void TFlowRepForm::RepAfterPreview() {
  const printing::TRepHost* ledger = printing::LedgerOrCurrentRepHost();
  // Saving needs the rows still open, so this has to run before PrintFlowDetail closes DmQ_.
  if (ledger && ledger->HostFlowAc2Text() && Dm && Dm->DmQ_.Active()) Dm->DmQ_.SaveAsText();
}
