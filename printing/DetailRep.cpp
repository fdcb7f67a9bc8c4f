/*
 * Prints ledger accounts with an opening balance, their entries and period totals, either as a
 * general ledger or, with subsidiary set, split further by flow number. Start resets the running
 * state and, for the general ledger, scans the dataset for opening balances. During the print the
 * group header loads running_ and clears debit_ and credit_, the detail updates all three, and the
 * group footer prints them. Groups form where the key changes between neighbouring rows, so the
 * dataset must arrive sorted by account, and by flow number or month when those are part of the
 * key.
 */
#include "printing/DetailRep.h"

#include <tuple>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/RepSettings.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "platform/report/TextMeasure.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

using report::Align;
using report::Band;
using report::BandKind;
using report::Label;

constexpr int kNoLeft = 7, kNoWidth = 106, kNoteLeft = 116;
// The three amount columns are 95 units apart and 90 wide, which leaves a gap of 5.
constexpr int kDebitLeft = 410, kCreditLeft = 505, kRmnyLeft = 600, kMnyWidth = 90;
constexpr int kWidth = 720;

Label& AddLabel(Band& band, const std::string& name, int left, int top, int width, const std::string& caption = "",
                Align align = Align::Left) {
  auto& l = band.Add<Label>(name, left, top, width, 16, caption);
  l.alignment = align;
  return l;
}

// These three helpers replace a missing field by an empty string or 0, so the report runs on
// datasets that lack some columns.
std::string Str(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}
double Num(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsFloat() : 0;
}
int Int(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? static_cast<int>(f->AsInteger()) : 0;
}

std::string Money(double v) { return FormatMoney(v, MnyFmt); }

}  // namespace

TDetailRep::TDetailRep(db::DataSet& detail, TDetailRepOptions options)
    : source_(std::make_unique<DbReportSource>(detail)), opt_(std::move(options)) {
  Build();
}

TDetailRep::~TDetailRep() = default;

std::string TDetailRep::AccountKey() const {
  db::DataSet& ds = source_->DataSet();
  std::string k = Str(ds, FldAcNo);
  // The separator keeps joined parts distinct: without it account "12" with flow "3" and account
  // "1" with flow "23" would give the same key and merge into one group.
  if (opt_.subsidiary) k += '\x1f' + Str(ds, FldFlowNo);
  return k;
}

void TDetailRep::Build() {
  rep_.font = opt_.font;
  rep_.font.colour = report::kBlack;
  rep_.dataSet = source_.get();
  const bool general = !opt_.subsidiary;
  // Besides placing the label, this width sets where BodyBeforePrint wraps the summary.
  const int noteWidth = opt_.variantC ? report::MmToUnits(opt_.noteWidthMm) : kNoteWidth;

  Band& head = rep_.AddBand(BandKind::PageHeader, "DetailRep_Head", 92);
  auto& title = AddLabel(head, "DetailRep_TitleLb", 0, 2, kWidth, "", Align::Center);
  title.height = 28;
  title.font = opt_.titleFont;
  title.font->colour = report::kBlack;
  AddLabel(head, "DetailRep_DayTLb", kNoLeft, 30, 70, "起迄日期:");
  AddLabel(head, "DetailRep_Day1Lb", 80, 30, 80, opt_.day1);
  AddLabel(head, "DetailRep_DayDotsLb", 162, 30, 30, "....");
  AddLabel(head, "DetailRep_Day2Lb", 194, 30, 80, opt_.day2);
  // The account shows in the page header only when every account starts its own page.
  const bool accountInHead = general && (opt_.accountNewPage || opt_.forceNewPage);
  // The two account labels are created even when hidden, because the header's beforePrint looks
  // them up on every page.
  AddLabel(head, "DetailRep_AcNoEd", kNoLeft, 46, kNoWidth).visible = accountInHead;
  AddLabel(head, "DetailRep_AcNameLb", kNoteLeft, 46, 400).visible = accountInHead;
  AddLabel(head, "DetailRep_NoTLb", kNoLeft, 70, kNoWidth, "科目/傳票日期編號");
  AddLabel(head, "DetailRep_NoteTLb", kNoteLeft, 70, 290,
           opt_.subsidiary ? "科目名稱 (流量) /  摘    要" : "科目名稱 /  摘    要");
  AddLabel(head, "DetailRep_DebitTLb", kDebitLeft, 70, kMnyWidth, "借方金額", Align::Right);
  AddLabel(head, "DetailRep_CreditTLb", kCreditLeft, 70, kMnyWidth, "貸方金額", Align::Right);
  AddLabel(head, "DetailRep_RmnyTLb", kRmnyLeft, 70, kMnyWidth, "餘  額", Align::Right);
  head.Add<report::Shape>("DetailRep_HeadLine", 0, 88, kWidth, 4, report::Shape::Kind::HorLine);
  // Shows the account of the row the dataset stands on when the page begins.
  head.beforePrint = [this](Band& b, bool&) {
    db::DataSet& ds = source_->DataSet();
    b.As<Label>("DetailRep_AcNoEd")->caption = Str(ds, FldAcNo);
    b.As<Label>("DetailRep_AcNameLb")->caption = Str(ds, FldAcName);
  };
  if (opt_.variantC)
    for (const char* n : {"DetailRep_DayTLb", "DetailRep_Day1Lb", "DetailRep_DayDotsLb", "DetailRep_Day2Lb"})
      head.As<Label>(n)->visible = false;

  Band& group = rep_.AddBand(BandKind::GroupHeader, "DetailRep_Group", 24);
  group.groupKey = [this] {
    db::DataSet& ds = source_->DataSet();
    std::string k = Str(ds, "Cono") + '\x1f' + Str(ds, "Tp") + '\x1f' + AccountKey();
    // Adding the month splits one account into several groups. Each has its own totals, while the
    // balance carries on from group to group; see GroupBeforePrint.
    if (opt_.byMonth) k += '\x1f' + Str(ds, FldAcYm);
    return k;
  };
  group.forceNewPage = opt_.forceNewPage;
  AddLabel(group, "DetailRep_Acno2", kNoLeft, 4, kNoWidth);
  AddLabel(group, "DetailRep_AcNameLb2", kNoteLeft, 4, 400);
  AddLabel(group, "DetailRep_hRmnyTLb", 520, 4, 78, "前期餘額 :");
  AddLabel(group, "DetailRep_hRmnyLb", kRmnyLeft, 4, kMnyWidth, "", Align::Right);
  group.beforePrint = [this](Band& b, bool&) { GroupBeforePrint(b); };

  Band& body = rep_.AddBand(BandKind::Detail, "DetailRep_Body", kOneLineHeight);
  body.transparent = false;
  body.colour = report::kWhite;
  AddLabel(body, "DetailRep_NoLb", kNoLeft, 2, kNoWidth);
  AddLabel(body, "DetailRep_NoteLb", kNoteLeft, 2, noteWidth);
  AddLabel(body, "DetailRep_NoteLb2", kNoteLeft, 21, noteWidth);
  AddLabel(body, "DetailRep_bDmnyLb", kDebitLeft, 2, kMnyWidth, "", Align::Right);
  AddLabel(body, "DetailRep_bCmnyLb", kCreditLeft, 2, kMnyWidth, "", Align::Right);
  AddLabel(body, "DetailRep_bRmnyLb", kRmnyLeft, 2, kMnyWidth, "", Align::Right);
  body.beforePrint = [this](Band& b, bool& print) { BodyBeforePrint(b, print); };

  Band& gfoot = rep_.AddGroupFooter(group, "DetailRep_GroupFoot", 24);
  AddLabel(gfoot, "DetailRep_cTLb", 320, 4, 80, "本期 :");
  AddLabel(gfoot, "DetailRep_cDmnyLb", kDebitLeft, 4, kMnyWidth, "", Align::Right);
  AddLabel(gfoot, "DetailRep_cCmnyLb", kCreditLeft, 4, kMnyWidth, "", Align::Right);
  AddLabel(gfoot, "DetailRep_cRmnyLb", kRmnyLeft, 4, kMnyWidth, "", Align::Right);
  gfoot.Add<report::Shape>("DetailRep_GroupFootLine", kDebitLeft, 0, kWidth - kDebitLeft, 4,
                           report::Shape::Kind::HorLine);
  // The sums cover the rows printed since the group header. The balance stays blank under
  // sortByNote, here and in the detail, because a running balance has meaning only in entry order.
  gfoot.beforePrint = [this](Band& b, bool&) {
    b.As<Label>("DetailRep_cDmnyLb")->caption = Money(debit_);
    b.As<Label>("DetailRep_cCmnyLb")->caption = Money(credit_);
    b.As<Label>("DetailRep_cRmnyLb")->caption = opt_.sortByNote ? std::string() : Money(running_);
  };

  Band& foot = rep_.AddBand(BandKind::PageFooter, "DetailRep_Foot", 24);
  foot.Add<report::Shape>("DetailRep_FootLine", 0, 0, kWidth, 4, report::Shape::Kind::HorLine);
  foot.Add<report::SysData>("DetailRep_PrnDate", 10, 6, 230, 16, report::SysData::Kind::DateTime, "列印時間:");
  AddLabel(foot, "DetailRep_FootLb", 240, 6, 250, "", Align::Center);
  AddLabel(foot, "DetailRep_PageNoLb", 615, 6, 90, "", Align::Right);
  foot.beforePrint = [this](Band& b, bool&) {
    b.As<Label>("DetailRep_PageNoLb")->caption = Format("第%d頁", pageNo_);
    ++pageNo_;
  };
  if (opt_.variantC)
    for (const char* n : {"DetailRep_FootLb", "DetailRep_PageNoLb"}) foot.As<Label>(n)->visible = false;

  rep_.beforePrint = [this](report::Report&, bool&) { Start(); };
}

// Runs at the start of each print or preview. It reads the host's current settings, with the
// global values or fixed margins as fallback, and clears what the previous run left in the
// counters and balances.
void TDetailRep::Start() {
  TRepHost* host = CurrentRepHost();
  SetPaperByName(rep_, host ? host->HostPaperName() : PaperName, 0, host ? host->HostUsbPrinter() : UsbPrinter, 0);
  const double bottom = host ? host->HostBottomMarginMm() : 10;
  const double left = host ? host->HostDetailLeftMarginMm() : 5.08;
  rep_.SetMarginsMm(10, bottom, left, 5);
  pageNo_ = opt_.startPageNo;
  rep_.Find<report::SysData>("DetailRep_PrnDate")->visible = host && host->HostPrnDate();
  rep_.Find<Label>("DetailRep_TitleLb")->caption =
      (host ? host->HostRepTitle() : RepTitle) + (opt_.subsidiary ? "    明細分類帳" : "    總分類帳");
  rep_.Find<Label>("DetailRep_FootLb")->caption = DetailRepNeedFoot ? (host ? host->HostRepFoot() : RepFoot) : "";

  running_ = debit_ = credit_ = 0;
  lastAcNo_.clear();
  lastFlowNo_.clear();
  // Tells "no group printed yet" apart from an account whose number is empty, and keeps the first
  // account from causing a page break.
  started_ = false;
  openings_.clear();
  // Each account's earliest entry by date, day and item gives its balance brought forward.
  db::DataSet& ds = source_->DataSet();
  // A subsidiary ledger skips the scan, since its openings come from the opt_.opening callback.
  if (!opt_.subsidiary) {
    std::map<std::string, std::tuple<std::string, int, int>> earliest;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      const std::string acNo = Str(ds, FldAcNo);
      // Tuples compare part by part: the date first, then the day number, then the item number.
      // The rows may therefore be sorted in another way without changing the result.
      const auto at = std::make_tuple(Str(ds, FldAcDate), Int(ds, FldAcDayNo), Int(ds, FldAcItemNo));
      auto it = earliest.find(acNo);
      // When two rows compare equal, the first one met is kept.
      if (it != earliest.end() && !(at < it->second)) continue;
      earliest[acNo] = at;
      const double mny = Num(ds, FldMny), rmny = Num(ds, FldRmny);
      // The stored balance already includes the entry, so it is taken back out. With balance 1200
      // and amount 200, a "+" row opens at 1000 and another row at 1400.
      openings_[acNo] = Str(ds, FldIncDec) == "+" ? rmny - mny : rmny + mny;
    }
  }
  // The scan leaves the dataset at its end; without this rewind the print would find no rows.
  ds.First();
}

// Decides whether this header starts a new account or flow, or merely another month of the same
// one. The first case loads a new opening balance and may break the page; the second keeps
// running_.
void TDetailRep::GroupBeforePrint(Band& band) {
  db::DataSet& ds = source_->DataSet();
  // Period totals restart with every group, but running_ is left alone here: if January ends at
  // 1300, the February header shows 1300 as its opening balance.
  debit_ = credit_ = 0;
  const std::string acNo = Str(ds, FldAcNo);
  const std::string flowNo = opt_.subsidiary ? Str(ds, FldFlowNo) : std::string();
  const bool acChanged = !started_ || acNo != lastAcNo_;
  const bool flowChanged = opt_.subsidiary && (!started_ || flowNo != lastFlowNo_);
  if (acChanged || flowChanged) {
    // Skipped for the first group, which would otherwise leave an empty page, and when
    // forceNewPage already makes the band break.
    if (!opt_.forceNewPage && opt_.accountNewPage && started_) rep_.NewPage();
    if (opt_.subsidiary) {
      // Without a callback the flow opens at 0.
      running_ = opt_.opening ? opt_.opening(acNo, flowNo) : 0;
    } else {
      auto it = openings_.find(acNo);
      running_ = it != openings_.end() ? it->second : 0;
    }
    lastAcNo_ = acNo;
    lastFlowNo_ = flowNo;
    started_ = true;
  }
  band.As<Label>("DetailRep_hRmnyLb")->caption = Money(running_);
  band.As<Label>("DetailRep_Acno2")->caption = acNo;
  std::string name = Str(ds, FldAcName);
  // The comparison is false for an empty flow number or a single blank, so such accounts get no
  // flow suffix.
  if (opt_.subsidiary && flowNo > " ") name += " (流量：" + flowNo + "-" + Str(ds, FldFlowName) + ")";
  band.As<Label>("DetailRep_AcNameLb2")->caption = name;
}

void TDetailRep::BodyBeforePrint(Band& band, bool& print) {
  db::DataSet& ds = source_->DataSet();
  // Returning here also keeps the row out of debit_, credit_ and running_, so the footer agrees
  // with the printed lines.
  if (Str(ds, "Cono") != opt_.coNo || Str(ds, "Tp") != opt_.tp) {
    print = false;
    return;
  }
  // The "C" layout joins summary and remark with nothing between them; blanks at the ends are
  // trimmed from each line after wrapping.
  std::string note = opt_.variantC ? Str(ds, FldNote) + Str(ds, FldRemark) : Trim(Str(ds, FldNote));
  auto* line1 = band.As<Label>("DetailRep_NoteLb");
  auto* line2 = band.As<Label>("DetailRep_NoteLb2");
  const std::vector<std::string> lines = report::WrapText(note, rep_.font, line1->width);
  const bool two = lines.size() > 1;
  line1->caption = lines.empty() ? std::string() : Trim(lines[0]);
  line2->visible = two;
  line2->caption = two ? Trim(lines[1]) : std::string();
  // Set for every row, since the band keeps the height the previous entry gave it.
  band.height = two ? kTwoLineHeight : kOneLineHeight;

  const std::string date = Str(ds, FldAcDate);
  const int dayNo = Int(ds, FldAcDayNo);
  // For date "20240131", day number 7 and item 2, the "C" layout gives "20240131  0131007" and the
  // usual one "20240131-7-2".
  band.As<Label>("DetailRep_NoLb")->caption =
      opt_.variantC ? Format("%s  %s%3.3d", date, date.size() > 4 ? date.substr(4, 4) : std::string(), dayNo)
                    : Format("%s-%d-%d", date, dayNo, Int(ds, FldAcItemNo));

  const double mny = Num(ds, FldMny);
  const bool debit = AcIsDebitSide(Str(ds, FldDrCr));
  const std::string zero = opt_.variantC ? "" : "0";
  const std::string amount = opt_.variantC && mny == 0 ? std::string() : Money(mny);
  // The amount goes to the entry's own side and the other side gets "0", or a blank in the "C"
  // layout. The same test then picks which period total grows.
  band.As<Label>("DetailRep_bDmnyLb")->caption = debit ? amount : zero;
  band.As<Label>("DetailRep_bCmnyLb")->caption = debit ? zero : amount;
  (debit ? debit_ : credit_) += mny;

  if (opt_.subsidiary) {
    const std::string acNo = Str(ds, FldAcNo);
    const bool normalDebit = opt_.debitNormal ? opt_.debitNormal(acNo) : true;
    // An entry on the account's normal side raises the balance, one on the other side lowers it.
    // For a credit-normal account at 1000, a credit of 300 gives 1300 and a debit of 100 then
    // gives 1200. Without the debitNormal callback accounts count as debit-normal.
    running_ += debit == normalDebit ? mny : -mny;
  } else {
    // The general ledger takes the balance stored in the row instead of computing it, so the
    // scanned opening affects the group header and not the lines below it.
    running_ = Num(ds, FldRmny);
  }
  band.As<Label>("DetailRep_bRmnyLb")->caption = opt_.sortByNote ? std::string() : Money(running_);
}

void TDetailRep::PrintOrPreview(QWidget* parent) {
  TRepHost* host = CurrentRepHost();
  PrepareReport(rep_);
  // Without a host the report goes to the preview.
  rep_.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
