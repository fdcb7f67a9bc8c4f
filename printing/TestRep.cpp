/*
 * Builds and prints a trial balance from a cursor that the caller has already positioned and
 * ranged. Fill makes a new report each time, lays out a heading, one detail line per row, a
 * summary and a footer, and leaves a callback that decides row by row what is printed. That
 * callback runs during printing, after Fill has returned, and reads the cursor and the stored
 * options. PrintReport ties the steps together and takes the preview choice from the current host.
 */
#include "printing/TestRep.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "platform/db/Db.h"
#include "printing/RepHost.h"

using report::Align;
using report::BandKind;

namespace {

struct Column {
  const char* field;
  const char* title;
  int left, width;
  bool money;
};
// Left edges and widths in report units, shared by the titles and the detail fields so that both
// line up. The money flag also right-aligns the percentage.
const Column kColumns[] = {{"科目", "科目", 0, 80, false},          {"科目名稱", "科目名稱", 82, 150, false},
                           {"前期餘額", "前期餘額", 234, 84, true}, {"借方金額", "借方金額", 320, 84, true},
                           {"貸方金額", "貸方金額", 406, 84, true}, {"本期餘額", "本期餘額", 492, 84, true},
                           {"金額", "期間金額", 578, 84, true},     {"Pcnt", "%", 664, 50, true}};

}  // namespace

TTestRepForm::TTestRepForm(db::DataSet& test)
    : test_(test), source_(std::make_unique<DbReportSource>(test)), rep_(std::make_unique<report::Report>("TestRep")) {}
// Defined here because the header only forward-declares DbReportSource, and the unique_ptr needs
// the full type to delete it.
TTestRepForm::~TTestRepForm() = default;

std::string TTestRepForm::Heading(const TTestRepOptions& o) {
  std::string h = o.day1 + "...." + o.day2 + "  [科目: " + o.ano1 + " ~ " + o.ano2 + " ]";
  // One bound is enough to show the pair; the other side of the "~" then stays blank.
  if (!o.flow1.empty() || !o.flow2.empty()) h += "  [流量代號: " + o.flow1 + " ~ " + o.flow2 + " ]";
  if (!o.dep1.empty() || !o.dep2.empty()) h += "  [部門編號: " + o.dep1 + " ~ " + o.dep2 + " ]";
  return h + " 期間試算表";
}

void TTestRepForm::Fill(const TTestRepOptions& o) {
  // Copied because the detail callback needs the options while printing, when the caller's object
  // may be gone.
  o_ = o;
  printing::TRepHost* host = printing::CurrentRepHost();
  // The previous report is destroyed here, so a reference taken from Rep() before this call must
  // not be used afterwards.
  rep_ = std::make_unique<report::Report>("TestRep");
  report::Report& Rep = *rep_;
  // Paper and margins are set before the bands, since the widths below are taken from BandWidth().
  SetPaperByName(Rep, PaperName, 0, UsbPrinter, 0);
  Rep.SetMarginsMm(10, host ? host->HostBottomMarginMm() : 10, 10, 10);
  Rep.dataSet = source_.get();
  Rep.font.size = 10;

  auto& head = Rep.AddBand(BandKind::PageHeader, "TestRep_Head", 96);
  auto& title = head.Add<report::Label>("TestRep_TitleLb", 0, 0, Rep.BandWidth(), 26, host ? host->HostRepTitle() : RepTitle);
  title.alignment = Align::Center;
  title.Font().size = 14;
  auto& hl = head.Add<report::Label>("TestRep_HeadLb", 0, 30, Rep.BandWidth(), 20, Heading(o));
  hl.alignment = Align::Center;
  auto& page = head.Add<report::SysData>("TestRep_PageNo", Rep.BandWidth() - 100, 52, 100, 18,
                                         report::SysData::Kind::PageNumber, "頁");
  page.alignment = Align::Right;
  auto& time = head.Add<report::SysData>("TestRep_RepTime", 0, 52, 200, 18, report::SysData::Kind::DateTime);
  time.visible = host ? host->HostPrnDate() : true;
  auto& detail = Rep.AddBand(BandKind::Detail, "TestRep_Body", 20);
  for (const Column& c : kColumns) {
    const bool pcnt = std::string(c.field) == "Pcnt";
    auto& t = head.Add<report::Label>(std::string("TestRep_") + c.field + "TLb", c.left, 74, c.width, 18, c.title);
    t.alignment = c.money ? Align::Right : Align::Left;
    auto& f = detail.Add<report::DbText>(std::string("TestRep_") + c.field + "Ed", c.left, 0, c.width, 18);
    f.dataSet = source_.get();
    f.dataField = c.field;
    f.alignment = c.money ? Align::Right : Align::Left;
    if (pcnt) {
      // Title and value are hidden together. The column is the last one, so no other has to move.
      t.visible = o.pcnt;
      f.visible = o.pcnt;
    }
  }
  head.Add<report::Shape>("TestRep_HeadLine", 0, 92, Rep.BandWidth(), 4, report::Shape::Kind::HorLine);
  detail.beforePrint = [this](report::Band&, bool& print) {
    const std::string code = test_.FieldByName("科目").AsString();
    // The cursor's own total row is left out; the summary band prints the totals instead.
    if (code == "Sum") {
      print = false;
      return;
    }
    if (!o_.printZero) {
      bool allZero = true;
      for (const char* f : {"前期餘額", "借方金額", "貸方金額", "本期餘額", "金額"})
        if (test_.FieldByName(f).AsFloat() != 0) allZero = false;
      if (allZero) {
        print = false;
        return;
      }
    }
    // Codes longer than the level are dropped: at level 4, "11" and "1101" print and "110101" does
    // not.
    print = static_cast<int>(code.size()) <= o_.level;
  };

  auto& sum = Rep.AddBand(BandKind::Summary, "TestRep_Sum", 26);
  sum.Add<report::Label>("TestRep_SumLb", 82, 4, 150, 18, "合    計  :");
  // The totals arrive as finished text and are not added up from the printed rows, so rows
  // suppressed above do not change them.
  auto& d = sum.Add<report::Label>("TestRep_SumDLb", 320, 4, 84, 18, o.debitTotal);
  d.alignment = Align::Right;
  auto& c = sum.Add<report::Label>("TestRep_SumCLb", 406, 4, 84, 18, o.creditTotal);
  c.alignment = Align::Right;
  sum.Add<report::Shape>("TestRep_SumLine", 0, 0, Rep.BandWidth(), 2, report::Shape::Kind::HorLine);

  auto& foot = Rep.AddBand(BandKind::PageFooter, "TestRep_Foot", 22);
  foot.Add<report::Label>("TestRep_FootLb", 0, 2, Rep.BandWidth(), 18, host ? host->HostRepFoot() : RepFoot);
}

void TTestRepForm::PrintReport(const TTestRepOptions& o) {
  Fill(o);
  printing::TRepHost* host = printing::CurrentRepHost();
  // Has to follow Fill, which replaces the report object and would lose the setting.
  rep_->outputBin = OutBin;
  rep_->PrintOrPreview(host && host->HostNoPreview());
}
