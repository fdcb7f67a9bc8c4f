/*
 * Builds a banded report once, in the constructor, and fills its labels while the report runs. A
 * run starts by reading the host's settings and zeroing totals_; each cashier line then fills the
 * detail band and is added to totals_, its note links fill the sub-detail under it, and the
 * summary prints what has gathered. IoDrKindOf decides both where an amount stands and which
 * column total it feeds. lineIsSeparator_ carries the detail's decision to the sub-detail, so the
 * detail handler must run first for each line.
 */
#include "printing/IoDrRep.h"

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
using report::Label;

constexpr int kBandWidth = 746;
constexpr int kNoteLeft = 123;
constexpr int kAmountWidth = 100;
constexpr std::array<int, 4> kFallbackLefts{320, 428, 520, 624};
// Width of the 摘要 by money column, so that the text ends short of the amount: at the fallback
// edges 123 + 193 = 316 stays before 320, and 123 + 463 = 586 before 624.
constexpr std::array<int, 4> kNoteWidths{193, 283, 373, 463};

// A field the table lacks reads as "", where FieldByName is kept for the numbers the report relies
// on.
std::string Str(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}

Label& AddLabel(Band& b, const std::string& name, int left, int top, int width, const std::string& caption = "",
                Align a = Align::Left) {
  auto& l = b.Add<Label>(name, left, top, width, 16, caption);
  l.alignment = a;
  return l;
}

}  // namespace

// Looks the kind up by exact text in a short table. 票收 gives the receivable column as an increase
// and 兌收 the same column as a decrease; a text not found falls through to the default, kIoDrNone
// with increase false.
TIoDrKind IoDrKindOf(const std::string& k) {
  struct Row {
    const char* kind;
    TIoDrColumn column;
    bool increase;
  };
  static const Row table[] = {{"現收", kIoDrCash, true},       {"現付", kIoDrCash, false},
                              {"帳入", kIoDrBank, true},       {"帳出", kIoDrBank, false},
                              {"票收", kIoDrReceivable, true}, {"退收", kIoDrReceivable, true},
                              {"兌收", kIoDrReceivable, false}, {"廢收", kIoDrReceivable, false},
                              {"票付", kIoDrPayable, true},    {"退付", kIoDrPayable, true},
                              {"兌付", kIoDrPayable, false},   {"廢付", kIoDrPayable, false}};
  for (const Row& r : table)
    if (k == r.kind) return {r.column, r.increase};
  return {};
}

void TIoDrTotals::Add(const std::string& mnyTp, const std::string& drCr, double amount) {
  const TIoDrKind k = IoDrKindOf(mnyTp);
  // The test on kIoDrNone keeps the index in range: its value is 4 and the arrays hold 0 to 3. A
  // 現付 line of 500 marked 貸 adds 500 to decrease[0] and 500 to credit; any mark other than 借, an
  // empty one too, counts as credit.
  if (k.column != kIoDrNone) (k.increase ? increase : decrease)[k.column] += amount;
  (drCr == "借" ? debit : credit) += amount;
}

std::string IoDrHeading(const std::string& to) {
  // substr throws when the start lies past the end, so a short or empty date gives empty parts
  // instead and the fixed words still print.
  auto part = [&to](size_t at, size_t n) { return at < to.size() ? to.substr(at, n) : std::string(); };
  return part(0, 4) + " 年 " + part(4, 2) + " 月 " + part(6, 2) + " 日 出納明細表";
}

std::array<int, 4> IoDrLefts(const std::array<std::string, 4>& typed) {
  std::array<int, 4> out = kFallbackLefts;
  for (size_t i = 0; i < 4; ++i) {
    const std::string t = Trim(typed[i]);
    // At most five digits pass, which keeps std::stoi within int and free of exceptions. " 330 "
    // is trimmed to 330, while "", "-5", "12.5" and "123456" leave that column's fallback edge in
    // place.
    bool whole = !t.empty() && t.size() < 6;
    for (char c : t) whole = whole && c >= '0' && c <= '9';
    if (whole) out[i] = std::stoi(t);
  }
  return out;
}

// The members are initialised in their declared order: opt_ comes before lefts_, which reads
// opt_.positions, and both are ready when Build places the labels. rep_ is declared last and so
// destroyed first, before the sources its bands point to.
TIoDrRep::TIoDrRep(db::DataSet& lines, db::DataSet& links, db::DataSet& notes, TIoDrOptions options)
    : lines_(std::make_unique<DbReportSource>(lines)),
      links_(std::make_unique<DbReportSource>(links)),
      notes_(std::make_unique<DbReportSource>(notes)),
      opt_(std::move(options)),
      lefts_(IoDrLefts(opt_.positions)) {
  // The links follow the lines through their own link; the notes follow the links.
  notes_->LinkToMaster(links_.get(), "Cono;Tp;" + FldTktNo, "Cono;Tp;" + FldTktNo);
  Build();
}

// Defined here because the header only declares DbReportSource, and unique_ptr needs the full type
// to delete it.
TIoDrRep::~TIoDrRep() = default;

// Creates the bands and labels once and hangs the handlers on them. The handlers find labels by
// name, so a name changed here must change there too. They also capture this, which is one reason
// the form cannot be copied.
void TIoDrRep::Build() {
  rep_.font.name = "Arial";
  rep_.font.size = 10;
  rep_.font.colour = report::kBlack;
  rep_.dataSet = lines_.get();

  Band& head = rep_.AddBand(BandKind::PageHeader, "IoDr_Head", 100);
  head.transparent = false;
  auto& title = head.Add<Label>("IoDr_TitleLb", 0, 0, kBandWidth, 26);
  title.alignment = Align::Center;
  title.Font().name = "新細明體";
  title.Font().size = 16;
  title.Font().bold = true;
  auto& t2 = head.Add<Label>("IoDr_TitleLb2", 0, 28, kBandWidth, 22);
  t2.alignment = Align::Center;
  t2.Font().size = 14;
  AddLabel(head, "IoDr_StartDayLb", 0, 54, 70);
  AddLabel(head, "IoDr_DotsLb", 72, 54, 24, "....");
  AddLabel(head, "IoDr_EndDayLb", 98, 54, 70);
  head.Add<report::SysData>("IoDr_DateOb", 420, 54, 200, 16, report::SysData::Kind::DateTime);
  auto& pageNo = head.Add<report::SysData>("IoDr_PageOb", 626, 54, 120, 16, report::SysData::Kind::PageNumber, "頁次:");
  pageNo.alignment = Align::Right;
  head.Add<report::Shape>("IoDr_HeadLine", 0, 72, kBandWidth - 1, 4, report::Shape::Kind::HorLine);
  AddLabel(head, "IoDr_NoTLb", 0, 80, 120, "憑單-分錄");
  AddLabel(head, "IoDr_NoteTLb", kNoteLeft, 80, 190, "摘    要");
  const char* columnTitles[4] = {"現                金", "銀                存", "應  收  票  據", "應  付  票  據"};
  for (int i = 0; i < 4; ++i) {
    const int left = lefts_[i];
    AddLabel(head, "IoDr_Col" + std::to_string(i) + "TLb", left, 80, kAmountWidth, columnTitles[i], Align::Center);
    // The rule starts 3 units left of its column: at 317 for the fallback edge 320, just past the
    // 摘要, which ends at 316.
    head.Add<report::Shape>("IoDr_ColRule" + std::to_string(i), left - 3, 76, 4, 24, report::Shape::Kind::VertLine);
  }
  head.Add<report::Shape>("IoDr_NoteRule", kNoteLeft - 3, 76, 4, 24, report::Shape::Kind::VertLine);

  Band& body = rep_.AddBand(BandKind::Detail, "IoDr_Body", 18);
  body.transparent = false;
  AddLabel(body, "IoDr_NoLb", 0, 1, 70);
  AddLabel(body, "IoDr_IoTpLb", 72, 1, 18);
  AddLabel(body, "IoDr_IncDecLb", 90, 1, 8);
  // 96 + 27 = 123, so this label ends exactly where the 摘要 begins.
  AddLabel(body, "IoDr_MnyTpLb", 96, 1, 27);
  AddLabel(body, "IoDr_NoteLb", kNoteLeft, 1, kNoteWidths[0]);
  AddLabel(body, "IoDr_MnyLb", lefts_[0], 1, kAmountWidth, "", Align::Right);
  // Stands at 726 to 746. With the fallback edges the last money column ends at 624 + 100 = 724,
  // two units before it.
  AddLabel(body, "IoDr_DrCrLb", kBandWidth - 20, 1, 20, "", Align::Right);
  body.beforePrint = [this](Band& b, bool& print) { BodyBeforePrint(b, print); };

  Band& sub = rep_.AddSubDetail("IoDr_subBody", 18, &body);
  sub.transparent = false;
  sub.dataSet = links_.get();
  AddLabel(sub, "IoDr_TktNoLb", 20, 1, 100);
  AddLabel(sub, "IoDr_TktNoteLb", kNoteLeft, 1, 408);
  AddLabel(sub, "IoDr_TktMnyLb", lefts_[kIoDrReceivable], 1, kAmountWidth, "", Align::Right);
  sub.beforePrint = [this](Band& b, bool& print) { SubBodyBeforePrint(b, print); };

  Band& sum = rep_.AddBand(BandKind::Summary, "IoDr_Sum", 60);
  sum.transparent = false;
  sum.Add<report::Shape>("IoDr_SumLine1", 0, 0, kBandWidth - 1, 4, report::Shape::Kind::HorLine);
  AddLabel(sum, "IoDr_DmnyTLb", 0, 6, 70, "借方合計");
  AddLabel(sum, "IoDr_DmnyLb", 0, 22, 100, "", Align::Right);
  AddLabel(sum, "IoDr_CmnyTLb", 110, 6, 70, "貸方合計");
  AddLabel(sum, "IoDr_CmnyLb", 110, 22, 100, "", Align::Right);
  const char* rowTitles[3] = {"增加合計:", "減少合計:", "合計:"};
  // Rows are increase, decrease and net, columns follow TIoDrColumn. ClearCashDetailTotals and
  // SumBeforePrint repeat these names, and the three lists have to agree.
  const char* names[3][4] = {{"IoDr_siCashLb", "IoDr_siBankLb", "IoDr_siTktLb", "IoDr_siTktPayLb"},
                             {"IoDr_soCashLb", "IoDr_soBankLb", "IoDr_soTktLb", "IoDr_soTktPayLb"},
                             {"IoDr_CashLb", "IoDr_bankLb", "IoDr_TktLb", "IoDr_TktPayLb"}};
  for (int r = 0; r < 3; ++r) {
    AddLabel(sum, "IoDr_SumRow" + std::to_string(r) + "TLb", 230, 4 + 18 * r, 80, rowTitles[r], Align::Right);
    for (int c = 0; c < 4; ++c) AddLabel(sum, names[r][c], lefts_[c], 4 + 18 * r, kAmountWidth, "", Align::Right);
  }
  sum.Add<report::Shape>("IoDr_SumLine2", 220, 19, kBandWidth - 221, 4, report::Shape::Kind::HorLine);
  sum.beforePrint = [this](Band& b, bool&) { SumBeforePrint(b); };

  Band& foot = rep_.AddBand(BandKind::PageFooter, "IoDr_Foot", 24);
  foot.printOnLastPage = true;
  auto& f = foot.Add<Label>("IoDr_FootLb", 0, 4, kBandWidth, 18);
  f.alignment = Align::Center;
  f.Font().size = 11;

  // Runs at the start of each run, so the host's settings are taken as they stand then and not as
  // they were at construction. With no host the shared PaperName and RepTitle serve, the footer is
  // empty and the date shows.
  rep_.beforePrint = [this](report::Report& r, bool&) {
    TRepHost* host = CurrentRepHost();
    SetPaperByName(r, host ? host->HostPaperName() : PaperName, 0, UsbPrinter, 0);
    r.Find<Label>("IoDr_TitleLb")->caption = host ? host->HostRepTitle() : RepTitle;
    r.Find<Label>("IoDr_FootLb")->caption = host ? host->HostRepFoot() : std::string();
    r.Find<report::SysData>("IoDr_DateOb")->visible = !host || host->HostPrnDate();
    r.Find<Label>("IoDr_TitleLb2")->caption = IoDrHeading(opt_.to);
    r.Find<Label>("IoDr_StartDayLb")->caption = opt_.from;
    r.Find<Label>("IoDr_EndDayLb")->caption = opt_.to;
    // The detail handler only ever adds, so without this a second run of the same form would print
    // the sums of both.
    totals_ = {};
    ClearCashDetailTotals();
  };
}

void TIoDrRep::ClearCashDetailTotals() {
  for (const char* n : {"IoDr_siCashLb", "IoDr_siBankLb", "IoDr_siTktLb", "IoDr_siTktPayLb", "IoDr_soCashLb",
                        "IoDr_soBankLb", "IoDr_soTktLb", "IoDr_soTktPayLb", "IoDr_CashLb", "IoDr_bankLb", "IoDr_TktLb",
                        "IoDr_TktPayLb"})
    rep_.Find<Label>(n)->caption.clear();
}

void TIoDrRep::BodyBeforePrint(Band& band, bool& print) {
  db::DataSet& ds = lines_->DataSet();
  const std::string kind = Str(ds, FldMnyTp);
  // Set on every line before the early return, since the sub-detail handler reads it for the links
  // of this same line. A separator leaves before totals_.Add and so reaches no total.
  lineIsSeparator_ = kind == "----";
  if (lineIsSeparator_) {
    print = false;
    return;
  }
  const std::string date = Str(ds, FldIoDate);
  band.As<Label>("IoDr_NoLb")->caption = (date.size() > 4 ? date.substr(4, 4) : std::string()) + "-" +
                                          std::to_string(ds.FieldByName(FldIoDayNo).AsInteger()) + "-" +
                                          std::to_string(ds.FieldByName(FldIoItemNo).AsInteger());
  band.As<Label>("IoDr_IoTpLb")->caption = Str(ds, FldIoTp);
  band.As<Label>("IoDr_IncDecLb")->caption = Str(ds, FldIncDec);
  band.As<Label>("IoDr_MnyTpLb")->caption = kind;
  band.As<Label>("IoDr_DrCrLb")->caption = Str(ds, FldDrCr);
  const double mny = ds.FieldByName(FldMny).AsFloat();
  auto* amount = band.As<Label>("IoDr_MnyLb");
  amount->caption = FormatMoney(mny, MnyFmt) + Str(ds, FldIncDec);
  // A kind outside the table stands at the cash column.
  const TIoDrKind k = IoDrKindOf(kind);
  // Also keeps the index below 4 for lefts_ and kNoteWidths. Such a line shows its amount under
  // cash, yet Add puts it in no column total, only in the debit or credit sum.
  const int col = k.column == kIoDrNone ? kIoDrCash : k.column;
  // The band's labels are reused from line to line, so position and width are set afresh each
  // time; otherwise a line would keep the column of the one before.
  amount->left = lefts_[col];
  auto* note = band.As<Label>("IoDr_NoteLb");
  note->caption = Str(ds, FldNote);
  note->width = kNoteWidths[col];
  totals_.Add(kind, Str(ds, FldDrCr), mny);
}

// Prints a row for each note link of the line when the notes are asked for. The number comes from
// the link itself, the text and amount from the note found through the link set in the
// constructor.
void TIoDrRep::SubBodyBeforePrint(Band& band, bool& print) {
  if (lineIsSeparator_ || !opt_.notesDetail) {
    print = false;
    return;
  }
  db::DataSet& link = links_->DataSet();
  db::DataSet& note = notes_->DataSet();
  band.As<Label>("IoDr_TktNoLb")->caption = Str(link, FldTktNo);
  auto* text = band.As<Label>("IoDr_TktNoteLb");
  auto* amount = band.As<Label>("IoDr_TktMnyLb");
  // A link without a note still prints its number; side stays empty and the last branch is taken.
  const bool found = note.Active() && !note.IsEmpty();
  const std::string side = found ? Str(note, FldIoTp) : std::string();
  const std::string mny = found ? FormatMoney(note.FieldByName(FldMny).AsFloat(), MnyFmt) : std::string();
  // 收 notes go to the receivable column in square brackets, 付 notes to the payable column in round
  // ones with the payee field added: 1200 shows as [1200] or (1200), in the format of MnyFmt.
  if (side == "收") {
    text->width = 408;
    text->caption = "[" + Str(note, FldNote) + "]";
    amount->caption = "[" + mny + "]";
    amount->left = lefts_[kIoDrReceivable];
  } else if (side == "付") {
    text->width = 508;
    text->caption = "(" + Str(note, FldNote) + ")(" + Str(note, "受款人") + ")";
    amount->caption = "(" + mny + ")";
    amount->left = lefts_[kIoDrPayable];
  } else {
    // Clearing is needed because the labels still hold the previous note's text and amount.
    text->caption.clear();
    amount->caption.clear();
  }
}

// Relies on every detail line having been added by now. Net is increase less decrease: 1000 in and
// 300 out under cash prints 700 in the third row.
void TIoDrRep::SumBeforePrint(Band& b) {
  auto put = [&b](const char* name, double v) { b.As<Label>(name)->caption = FormatMoney(v, MnyFmt); };
  put("IoDr_DmnyLb", totals_.debit);
  put("IoDr_CmnyLb", totals_.credit);
  const char* si[4] = {"IoDr_siCashLb", "IoDr_siBankLb", "IoDr_siTktLb", "IoDr_siTktPayLb"};
  const char* so[4] = {"IoDr_soCashLb", "IoDr_soBankLb", "IoDr_soTktLb", "IoDr_soTktPayLb"};
  const char* net[4] = {"IoDr_CashLb", "IoDr_bankLb", "IoDr_TktLb", "IoDr_TktPayLb"};
  for (int i = 0; i < 4; ++i) {
    put(si[i], totals_.increase[i]);
    put(so[i], totals_.decrease[i]);
    put(net[i], totals_.increase[i] - totals_.decrease[i]);
  }
}

void TIoDrRep::PrintOrPreview(QWidget* parent) {
  PrepareReport(rep_);
  TRepHost* host = CurrentRepHost();
  // Without a host the first argument is false and the preview opens.
  rep_.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
