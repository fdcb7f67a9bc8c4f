// The payable notes by month statement. Its columns stand where the form has them in
// millimetres (at mm × 3.78 units).
#include "printing/TktMonRep.h"

#include <cmath>

#include "foundation/PaperSet.h"
#include "foundation/Util_Fun.h"
#include "platform/report/Report.h"
#include "printing/RepHost.h"

namespace printing {

namespace {
// Rounds to the nearest whole unit, so 46.76 mm is 176.75 and becomes 177, and 27.25 mm becomes
// 103.
int Mm(double mm) { return static_cast<int>(std::lround(mm * 3.78)); }
}  // namespace

// Fills the two sources first, then lays the bands over them. The report and its texts hold raw
// pointers to the sources in the returned struct, so a caller must keep the three together while
// printing. Moving the struct is harmless, since the objects stay where they are on the heap.
TTktMonRep BuildTktMonRep(const std::vector<TTktMonAccount>& accounts, const std::vector<TTktMonDay>& days,
                          const std::string& ym) {
  using report::Align;
  TTktMonRep out;
  out.accounts = std::make_unique<report::MemoryDataSource>(std::vector<std::string>{"帳號", "帳戶名稱", "應付票月計", "餘額"});
  out.days = std::make_unique<report::MemoryDataSource>(std::vector<std::string>{"帳號", "日期", "應付票日計"});
  double month = 0, balance = 0;
  for (const auto& a : accounts) {
    // A skipped account also stays out of both totals, so these match the lines printed above
    // them.
    if (a.Month <= 0) continue;
    month += a.Month;
    balance += a.Balance;
    // The source holds amounts as formatted text, which is why the totals are summed here from the
    // numbers.
    out.accounts->Add({a.AccNo, a.Name, FormatMoney(a.Month, MnyFmt), FormatMoney(a.Balance, MnyFmt)});
  }
  // The days of skipped accounts are added too; the link on 帳號 below ties each day to its
  // account's row.
  for (const auto& d : days) out.days->Add({d.AccNo, d.Day, FormatMoney(d.Sum, MnyFmt)});
  out.days->LinkToMaster(out.accounts.get(), "帳號", "帳號");

  // May be null: the paper then falls back to PaperName, and the title and footer stay empty.
  TRepHost* host = CurrentRepHost();
  auto& rep = *(out.report = std::make_unique<report::Report>("TktMonRep"));
  rep.font = {"Arial", 10};
  SetPaperByName(rep, host ? host->HostPaperName() : PaperName, 0, UsbPrinter, 0);
  rep.dataSet = out.accounts.get();
  // Read after the paper is set, because the title, rules and footer take their width from it.
  const int w = rep.BandWidth();
  struct Col {
    const char* title;
    double leftMm, widthMm;
  };
  // The order matters, as the bands pick columns by index: 0, 1 and 4 belong to the accounts, 2
  // and 3 to the days. Column 1 starts at 191 and is 103 wide, so it ends at 294, just before
  // column 2 at 296.
  const Col cols[] = {{"項目 及 帳號", 0, 46.76},     {"應 付 票 月 計", 50.46, 27.25}, {"到  期  日", 78.24, 28.05},
                      {"應 付 票 日  計", 107.08, 27.25}, {"餘             額", 136.71, 27.25}};

  report::Band& head = rep.AddBand(report::BandKind::PageHeader, "TktMonRep_Head", 110);
  auto& title = head.Add<report::Label>("TktMonRep_TitleLb", 0, 0, w, 28, host ? host->HostRepTitle() : "");
  title.alignment = Align::Center;
  title.Font() = {"新細明體", 16, true};
  auto& second = head.Add<report::Label>("TktMonRep_TitleLb2", 0, 30, w, 24, "應付票據月統計表");
  second.alignment = Align::Center;
  second.Font() = {"新細明體", 14};
  head.Add<report::Label>("TktMonRep_YmLb", 0, 60, 120, 18, ym);
  head.Add<report::SysData>("TktMonRep_DateTime", 200, 60, 220, 18, report::SysData::Kind::DateTime);
  auto& page = head.Add<report::SysData>("TktMonRep_PageNo", w - 120, 60, 120, 18, report::SysData::Kind::PageNumber, "頁次:");
  page.alignment = Align::Right;
  for (const Col& c : cols) head.Add<report::Label>(std::string("TktMonRep_") + c.title, Mm(c.leftMm), 86, Mm(c.widthMm), 18, c.title);
  head.Add<report::Shape>("TktMonRep_HeadLine", 0, 104, w, 4, report::Shape::Kind::HorLine);

  // Places a field at its column's left and width, the same ones its heading uses, so both stay
  // aligned.
  auto text = [](report::Band& b, const char* name, const Col& c, report::MemoryDataSource* ds, const char* field,
                 bool right) {
    auto& t = b.Add<report::DbText>(name, Mm(c.leftMm), 0, Mm(c.widthMm), 18);
    t.dataSet = ds;
    t.dataField = field;
    if (right) t.alignment = Align::Right;
  };
  report::Band& body = rep.AddBand(report::BandKind::Detail, "TktMonRep_Body", 20);
  text(body, "TktMonRep_Name", cols[0], out.accounts.get(), "帳戶名稱", false);
  text(body, "TktMonRep_Month", cols[1], out.accounts.get(), "應付票月計", true);
  text(body, "TktMonRep_Balance", cols[4], out.accounts.get(), "餘額", true);
  report::Band& sub = rep.AddSubDetail("TktMonRep_SubBody", 20);
  sub.dataSet = out.days.get();
  text(sub, "TktMonRep_Day", cols[2], out.days.get(), "日期", false);
  text(sub, "TktMonRep_DaySum", cols[3], out.days.get(), "應付票日計", true);

  report::Band& foot = rep.AddBand(report::BandKind::Summary, "TktMonRep_Foot", 60);
  foot.Add<report::Shape>("TktMonRep_FootLine", 0, 0, w, 4, report::Shape::Kind::HorLine);
  foot.Add<report::Label>("TktMonRep_SumLb", 0, 8, Mm(46.76), 18, "應付合計:");
  // The totals are fixed captions worked out above, in a format of their own, while the lines use
  // MnyFmt.
  auto& m = foot.Add<report::Label>("TktMonRep_SumMonth", Mm(cols[1].leftMm), 8, Mm(cols[1].widthMm), 18,
                                    FormatMoney(month, "%.0n"));
  m.alignment = Align::Right;
  auto& b = foot.Add<report::Label>("TktMonRep_SumBalance", Mm(cols[4].leftMm), 8, Mm(cols[4].widthMm), 18,
                                    FormatMoney(balance, "%.0n"));
  b.alignment = Align::Right;
  auto& f = foot.Add<report::Label>("TktMonRep_FootLb", 0, 34, w, 18, host ? host->HostRepFoot() : "");
  f.alignment = Align::Center;
  return out;
}

}  // namespace printing
