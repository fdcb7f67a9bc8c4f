// The cash and bank balance statement's rules and its printed form.
#include "printing/BrRep.h"

#include <algorithm>

#include "foundation/PaperSet.h"
#include "foundation/Util_Fun.h"
#include "platform/report/Report.h"
#include "printing/RepHost.h"

namespace printing {

// Either test is enough: the trimmed type, or one of the words anywhere in the name. An account
// named "台北零用金" is cash even when its type is blank or says otherwise.
bool IsCashAccount(const TBankStatRow& row) {
  if (Trim(row.Type) == "現") return true;
  for (const char* cash : {"庫存現金", "零用金", "零用現金", "櫃存現金"})
    if (row.Name.find(cash) != std::string::npos) return true;
  return false;
}

// The print mark is tested first, so "N" drops a row whatever the kind. Kind "2" takes every row
// that is not cash, including receivables and payables; a kind other than "1" and "2" takes both.
bool BankStatListed(const TBankStatRow& row, const std::string& kind) {
  const std::string prn = Trim(row.Prn);
  if (prn == "N" || prn == "n") return false;
  if (kind == "1") return IsCashAccount(row);
  if (kind == "2") return !IsCashAccount(row);
  return true;
}

// Puts a row into one of three groups by its name, with Bank as a part of CashBank. A bank row of
// 1000 and a cash row of 200 give Bank 1000 and CashBank 1200. The order of the four amounts is
// the order of the printed columns.
void TBankStatSums::Add(const TBankStatRow& row) {
  const double v[4] = {row.Last, row.In, row.Out, row.Now};
  double* group = nullptr;
  if (row.Name.find("應收") == std::string::npos && row.Name.find("應付") == std::string::npos) {
    group = CashBank;
    if (!IsCashAccount(row))
      for (int i = 0; i < 4; ++i) Bank[i] += v[i];
  } else if (row.Name.find("應收") != std::string::npos) {
    group = Receivable;
  } else {
    group = Payable;
  }
  for (int i = 0; i < 4; ++i) group[i] += v[i];
}

std::string BrRepSecondTitle(const std::string& kind) {
  if (kind == "1") return "現金 結存明細表";
  if (kind == "2") return "銀存 結存明細表";
  return "現金與銀存 結存明細表";
}

namespace {
constexpr int kNameW = 250, kColW = 110;
// Gives 260, 375, 490 and 605, so the last column ends at 715. Titles, amounts and sums all use it
// and stay in line.
int ColLeft(int i) { return kNameW + 10 + i * (kColW + 5); }
}  // namespace

// Fills sums and data for the caller and returns the finished report. The report keeps a plain
// pointer to data, so the caller must hold data for as long as the report is used. Window settings
// are read while building, so later changes need a new build.
std::unique_ptr<report::Report> BuildBrRep(const std::vector<TBankStatRow>& rows, const std::string& kind,
                                           bool printDateTime, TBankStatSums& sums,
                                           std::unique_ptr<report::MemoryDataSource>& data) {
  using report::Align;
  // Starts from zero, so a caller may pass the same sums again without doubling them.
  sums = TBankStatSums();
  data = std::make_unique<report::MemoryDataSource>(
      std::vector<std::string>{"帳戶名稱", "上日結存", "本期收入", "本期支出", "本日結存"});
  for (const auto& r : rows) {
    // The same test decides both the printed lines and the sums, so the totals cover exactly the
    // rows listed.
    if (!BankStatListed(r, kind)) continue;
    sums.Add(r);
    // Amounts are stored as formatted text, in the order of the field names given above; the body
    // finds them by those names.
    data->Add({r.Name, FormatMoney(r.Last, MnyFmt), FormatMoney(r.In, MnyFmt), FormatMoney(r.Out, MnyFmt),
               FormatMoney(r.Now, MnyFmt)});
  }
  TRepHost* host = CurrentRepHost();
  auto rep = std::make_unique<report::Report>("Br_Rep");
  rep->font = {"Arial", 10};
  SetPaperByName(*rep, PaperName, 0, UsbPrinter, 0);
  rep->dataSet = data.get();

  report::Band& head = rep->AddBand(report::BandKind::PageHeader, "Br_Head", 120);
  head.printOnLastPage = true;
  // Taken after the paper is set, because the titles, the lines and the page number's place at the
  // right edge are computed from it.
  const int w = rep->BandWidth();
  auto& title = head.Add<report::Label>("Br_TitleLb", 0, 0, w, 28, host ? host->HostRepTitle() : "");
  title.alignment = Align::Center;
  title.Font() = {"新細明體", 16, true};
  auto& second = head.Add<report::Label>("Br_TitleLb2", 0, 30, w, 24, BrRepSecondTitle(kind));
  second.alignment = Align::Center;
  second.Font() = {"新細明體", 14};
  // Both days come from the first row passed in, even if that row is not listed; with no rows they
  // stay blank.
  const std::string lastDay = rows.empty() ? "" : rows.front().LastDay, thisDay = rows.empty() ? "" : rows.front().ThisDay;
  head.Add<report::Label>("Br_LastDayLb", 0, 60, 300, 18, "上結存日 " + lastDay + " .... 本結存日 " + thisDay);
  auto& when = head.Add<report::SysData>("Br_DateTime", 330, 60, 220, 18, report::SysData::Kind::DateTime);
  when.visible = printDateTime;
  auto& page = head.Add<report::SysData>("Br_PageNo", w - 120, 60, 120, 18, report::SysData::Kind::PageNumber, "頁次:");
  page.alignment = Align::Right;
  const char* titles[] = {"上   日    結    存", "本   期   共   增", "本   期   共   減", "本   日   結   存"};
  head.Add<report::Label>("Br_ColName", 0, 92, kNameW, 18, "項目 及 帳號");
  for (int i = 0; i < 4; ++i) head.Add<report::Label>("Br_Col" + std::to_string(i), ColLeft(i), 92, kColW, 18, titles[i]);
  head.Add<report::Shape>("Br_HeadLine", 0, 112, w, 4, report::Shape::Kind::HorLine);

  report::Band& body = rep->AddBand(report::BandKind::Detail, "Br_Body", 20);
  auto& name = body.Add<report::DbText>("Br_Name", 0, 0, kNameW, 18);
  name.dataSet = data.get();
  name.dataField = "帳戶名稱";
  const char* fields[] = {"上日結存", "本期收入", "本期支出", "本日結存"};
  for (int i = 0; i < 4; ++i) {
    auto& t = body.Add<report::DbText>(std::string("Br_") + fields[i], ColLeft(i), 0, kColW, 18);
    t.dataSet = data.get();
    t.dataField = fields[i];
    t.alignment = Align::Right;
  }

  // The four sum rows start at 8, 28, 48 and 68 and the footer text at 94, ending at 112 within
  // the height of 130. Another sum row needs a larger factor here.
  report::Band& sum = rep->AddBand(report::BandKind::Summary, "Br_Sum", 5 * 20 + 30);
  sum.Add<report::Shape>("Br_SumLine", 0, 0, w, 4, report::Shape::Kind::HorLine);
  // These point into the caller's sums, but the values are turned into text below, so changing
  // sums afterwards does not alter the report.
  const struct {
    const char* label;
    const double* v;
  } lines[] = {{"銀存合計:", sums.Bank}, {"現金+銀存:", sums.CashBank}, {"應收合計:", sums.Receivable}, {"應付合計:", sums.Payable}};
  int y = 8;
  for (const auto& l : lines) {
    sum.Add<report::Label>(std::string("Br_Sum_") + l.label, 0, y, kNameW, 18, l.label);
    for (int i = 0; i < 4; ++i) {
      // The row's y is part of the name to keep the labels distinct, as in "Br_SumV28_0".
      auto& t = sum.Add<report::Label>("Br_SumV" + std::to_string(y) + "_" + std::to_string(i), ColLeft(i), y, kColW, 18,
                                       FormatMoney(l.v[i], "%.2n"));
      t.alignment = Align::Right;
    }
    y += 20;
  }
  auto& foot = sum.Add<report::Label>("Br_FootLb", 0, y + 6, w, 18, host ? host->HostRepFoot() : "");
  foot.alignment = Align::Center;
  return rep;
}

}  // namespace printing
