/*
 * Prints cashier vouchers from two linked tables, mostly through data-bound texts that read their
 * fields as the rows pass. The handlers only decide what prints: the detail handler tests the
 * voucher number against the range and leaves its answer in bodyPrinted_, which the sub-detail
 * handler applies to that voucher's lines. Titles, paper and footer are taken from the host at the
 * start of each run.
 */
#include "printing/IoRep.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::DbText;
using report::Label;

}  // namespace

// Build hands raw pointers to both sources to the report, so they must exist before it runs. rep_
// is the last member and is destroyed before them.
TIoRep::TIoRep(db::DataSet& headers, db::DataSet& lines, int startNo, int endNo)
    : headers_(std::make_unique<DbReportSource>(headers)),
      lines_(std::make_unique<DbReportSource>(lines)),
      startNo_(startNo),
      endNo_(endNo) {
  Build();
}

TIoRep::~TIoRep() = default;

void TIoRep::Build() {
  rep_.font.name = "細明體";
  rep_.font.size = 10;
  rep_.font.colour = report::kBlack;
  rep_.dataSet = headers_.get();

  Band& head = rep_.AddBand(BandKind::PageHeader, "IoRep_Head", 44);
  head.transparent = false;
  auto& title = head.Add<Label>("IoRep_TitleLb", 0, 4, 718, 28);
  title.alignment = Align::Center;
  title.Font().size = 16;
  auto& date = head.Add<report::SysData>("IoRep_DateOb", 518, 30, 200, 14, report::SysData::Kind::DateTime);
  date.alignment = Align::Right;
  date.Font().size = 8;

  Band& body = rep_.AddBand(BandKind::Detail, "IoRep_Body", 28);
  body.transparent = false;
  body.forceNewPage = true;
  // Binds a text to one field of the given source. The source is passed each time because header
  // fields and line fields sit in different bands and follow different tables.
  auto field = [](Band& b, DbReportSource* src, const char* name, const std::string& f, int left, int width,
                  Align a = Align::Left) {
    auto& t = b.Add<DbText>(name, left, 4, width, 16);
    t.dataSet = src;
    t.dataField = f;
    t.alignment = a;
  };
  field(body, headers_.get(), "IoRep_DateTx", FldIoDate, 0, 70);
  field(body, headers_.get(), "IoRep_DayNoTx", FldIoDayNo, 72, 30, Align::Right);
  field(body, headers_.get(), "IoRep_TpTx", FldIoTp, 110, 24);
  struct Money {
    const char* caption;
    const char* name;
    const std::string* field;
    int left;
  };
  const Money money[] = {{"現金:", "IoRep_CashTx", &FldCash, 140},
                         {"票據:", "IoRep_TktMnyTx", &FldTktMny, 280},
                         {"銀行代收:", "IoRep_BankTx", &FldBankCollectMny, 420},
                         {"總金額:", "IoRep_TotalTx", &FldTotalMny, 576}};
  for (const Money& m : money) {
    const int captionWidth = std::string(m.caption).size() > 6 ? 60 : 36;
    body.Add<Label>(std::string(m.name) + "Lb", m.left, 4, captionWidth, 16, m.caption);
    field(body, headers_.get(), m.name, *m.field, m.left + captionWidth, 80, Align::Right);
  }
  body.Add<report::Shape>("IoRep_BodyLine", 0, 22, 718, 4, report::Shape::Kind::HorLine);
  body.beforePrint = [this](Band&, bool& print) {
    db::DataSet& ds = headers_->DataSet();
    const int64_t no = ds.FieldByName(FldIoDayNo).AsInteger();
    // Both limits 0 means no limit. Otherwise both ends are included: 3 and 5 print vouchers 3, 4
    // and 5, and 0 and 5 print those up to 5.
    print = (startNo_ == 0 && endNo_ == 0) || (startNo_ <= no && no <= endNo_);
    bodyPrinted_ = print;
  };

  Band& sub = rep_.AddSubDetail("IoRep_SubBody", 20, &body);
  sub.transparent = false;
  sub.dataSet = lines_.get();
  field(sub, lines_.get(), "IoRep_ItemNoTx", FldIoItemNo, 0, 30, Align::Right);
  field(sub, lines_.get(), "IoRep_MnyTpTx", FldMnyTp, 40, 40);
  field(sub, lines_.get(), "IoRep_AcNoTx", FldAcNo, 86, 80);
  field(sub, lines_.get(), "IoRep_NoteTx", FldNote, 170, 300);
  field(sub, lines_.get(), "IoRep_MnyTx", FldMny, 474, 90, Align::Right);
  field(sub, lines_.get(), "IoRep_FirmTx", "廠商", 572, 146);
  // The lines follow their header's answer; without this the lines of a voucher outside the range
  // would print with no header above them.
  sub.beforePrint = [this](Band&, bool& print) { print = bodyPrinted_; };

  Band& foot = rep_.AddBand(BandKind::PageFooter, "IoRep_Foot", 24);
  foot.printOnLastPage = true;
  foot.Add<Label>("IoRep_FootLb", 0, 4, 718, 16).alignment = Align::Center;

  // Read anew for each run. With no host the paper is A4, the title comes from RepTitle, the
  // footer is empty and the date shows.
  rep_.beforePrint = [this](report::Report& r, bool&) {
    TRepHost* host = CurrentRepHost();
    SetPaperByName(r, host ? host->HostIoRepPaperName() : "A4", 0, UsbPrinter, 0);
    r.Find<Label>("IoRep_TitleLb")->caption = (host ? host->HostRepTitle() : RepTitle) + " 出納憑單";
    r.Find<Label>("IoRep_FootLb")->caption = host ? host->HostRepFoot() : std::string();
    r.Find<report::SysData>("IoRep_DateOb")->visible = !host || host->HostIoRepPrnDate();
    // No header has been tested yet, so an answer left from an earlier run must not let lines
    // through.
    bodyPrinted_ = false;
  };
}

void TIoRep::PrintOrPreview(QWidget* parent) {
  PrepareReport(rep_);
  TRepHost* host = CurrentRepHost();
  // A missing host counts as direct printing not chosen, which leads to the preview.
  rep_.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
