/*
 * Lays out the balance list afresh for each print and lets callbacks decide, row by row, what is
 * printed and where a page starts. Fill copies the options, builds the bands and hooks up the
 * callbacks; PrintReport then runs the result. The start callback rewinds the query and seeds the
 * remembered account and year-month, and the detail callback filters the rows and compares them
 * with those keys when paging is asked for.
 */
#include "printing/RmnyRep.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/RepSettings.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "printing/RepHost.h"

using report::Align;
using report::BandKind;

TRmnyRepForm::TRmnyRepForm(db::DataSet& q)
    : q_(q), source_(std::make_unique<DbReportSource>(q)), rep_(std::make_unique<report::Report>("RmnyRep")) {}

TRmnyRepForm::~TRmnyRepForm() = default;

void TRmnyRepForm::Fill(const TRmnyRepOptions& o) {
  o_ = o;
  printing::TRepHost* host = printing::CurrentRepHost();
  rep_ = std::make_unique<report::Report>("RmnyRep");
  report::Report& r = *rep_;
  SetPaperByName(r, PaperName, 0, UsbPrinter, 0);
  r.SetMarginsMm(10, host ? host->HostBottomMarginMm() : 10, 10, 10);
  r.dataSet = source_.get();
  r.font.size = 10;
  const int w = r.BandWidth();

  auto& head = r.AddBand(BandKind::PageHeader, "RmnyRep_Head", 74);
  auto& t = head.Add<report::Label>("RmnyRep_TitleLb", 0, 0, w, 26, (host ? host->HostRepTitle() : RepTitle) + "   科目餘額表");
  t.alignment = Align::Center;
  t.Font().size = 14;
  auto& pg = head.Add<report::SysData>("RmnyRep_PageNo", w - 120, 30, 120, 18, report::SysData::Kind::PageNumber, "頁次 : ");
  pg.alignment = Align::Right;
  struct C {
    const char *field, *title;
    int left, width;
    bool money;
  };
  const C cols[] = {{"科目", "科  目 :", 0, 100, false},
                    {"科目名稱", "科目名稱", 104, 220, false},
                    {"年月", "年月", 330, 70, false},
                    {"月結額", "月結額", 404, 130, true},
                    {"餘額", "餘額", 540, 130, true}};
  auto& body = r.AddBand(BandKind::Detail, "RmnyRep_Body", 20);
  for (const C& c : cols) {
    auto& tl = head.Add<report::Label>(std::string("RmnyRep_") + c.field + "TLb", c.left, 52, c.width, 18, c.title);
    tl.alignment = c.money ? Align::Right : Align::Left;
    auto& f = body.Add<report::Label>(std::string("RmnyRep_") + c.field + "Lb", c.left, 1, c.width, 18);
    f.alignment = c.money ? Align::Right : Align::Left;
    const std::string field = c.field;
    const bool money = c.money;
    // field and money are captured by value because cols and the loop variable are gone once Fill
    // returns, before a row prints.
    f.onPrint = [this, field, money](report::TextControl&, std::string& text) {
      const db::Field& fd = q_.FieldByName(field);
      text = money ? FormatMoney(fd.AsFloat()) : fd.AsString();
    };
  }
  head.Add<report::Shape>("RmnyRep_HeadLine", 0, 70, w, 4, report::Shape::Kind::HorLine);

  body.beforePrint = [this, &r](report::Band&, bool& print) {
    const std::string code = q_.FieldByName("科目").AsString();
    const std::string ym = q_.FieldByName("年月").AsString();
    const int n = o_.level, len = static_cast<int>(code.size());
    if (o_.noZero && q_.FieldByName("餘額").AsFloat() == 0) {
      print = false;
      return;
    }
    // Length counts the bytes of the code. With level 4 and ">=", "11" is dropped while "1101" and
    // "110101" pass.
    if ((o_.levelTp == "<=" && len > n) || (o_.levelTp == "=" && len != n) || (o_.levelTp == ">=" && len < n)) {
      print = false;
      return;
    }
    // Rows of exactly the level's length take this path when parentOnly is set; other lengths go
    // on to the forceNewPage test.
    if (o_.parentOnly && len == n) {
      if (!o_.parentOnly(code)) {
        print = false;
        return;
      }
      // Skipped while no row has printed yet, so the list doesn't open with an empty page.
      if (printedOne_) r.NewPage();
    } else if (o_.forceNewPage) {
      // In the order 年月;科目, going from "202401" to "202402" breaks the page. Filtered rows have
      // returned above and don't change the remembered keys.
      if (o_.byAccount ? code != pageAcno_ : ym != pageYm_) r.NewPage();
      pageAcno_ = code;
      pageYm_ = ym;
    }
    printedOne_ = true;
  };

  auto& foot = r.AddBand(BandKind::PageFooter, "RmnyRep_Foot", 22);
  auto& fl = foot.Add<report::Label>("RmnyRep_FootLb", 0, 2, w, 18, RmnyRepNeedFoot ? (host ? host->HostRepFoot() : RepFoot) : "");
  foot.enabled = RmnyRepNeedFoot;
  (void)fl;
  r.beforePrint = [this](report::Report&, bool&) {
    // Seeding from the first row makes that row compare equal, so it asks for no new page; the Eof
    // tests guard the reads on an empty query.
    q_.First();
    pageAcno_ = q_.Eof() ? "" : q_.FieldByName("科目").AsString();
    pageYm_ = q_.Eof() ? "" : q_.FieldByName("年月").AsString();
    printedOne_ = false;
  };
}

void TRmnyRepForm::PrintReport(const TRmnyRepOptions& o) {
  Fill(o);
  printing::TRepHost* host = printing::CurrentRepHost();
  rep_->PrintOrPreview(host && host->HostNoPreview());
}
