/*
 * Prints the daily cash journal with columns the user can switch off and resize. Build creates the
 * bands once, with the movable columns at placeholder positions; BeforePrint then sets the paper,
 * clears the totals and places the columns as IoDailyColumns works them out from the options. For
 * each row BodyBeforePrint decides on the credit underlines and BodyAfterPrint adds the amount to
 * the totals, which the summary band prints at the end. The order of kFlows is shared by the
 * columns, their headings and the field list.
 */
#include "printing/IoDailyRep.h"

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

// The fixed cells end with the item number at 76 + 18 = 94; one gap of 3 puts the first movable
// column at 97.
constexpr int kFirstLeft = 97, kGap = 3, kDcWidth = 17;
// The flowing columns: control names, column-title names and captions, fields.
struct Flow {
  const char* text;
  const char* title;
  const char* caption;
  int optional;  // index into the options, -1 for 借貸
};
// The position in this table matters: Build aligns entries 2, 4 and 7 by index, and BeforePrint
// puts the underlines below 2 and 4. A new or moved entry needs the same change in the fields
// array.
const Flow kFlows[8] = {{"IoDailyRep_AcNoTx", "IoDailyRep_AcNoTLb", "科目", kIoDailyAcNo},
                        {"IoDailyRep_AcNameTx", "IoDailyRep_AcNameTLb", "科目名稱", kIoDailyAcName},
                        {"IoDailyRep_DcTx", nullptr, nullptr, -1},
                        {"IoDailyRep_NoteTx", "IoDailyRep_NoteTLb", "摘要", kIoDailyNote},
                        {"IoDailyRep_MnyTx", "IoDailyRep_MnyTLb", "金額", kIoDailyMny},
                        {"IoDailyRep_CustomTx", "IoDailyRep_CustomTLb", "客戶", kIoDailyCustom},
                        {"IoDailyRep_BankAccountTx", "IoDailyRep_BankAccountTLb", "銀行帳號", kIoDailyBankAccount},
                        {"IoDailyRep_RmnyTx", "IoDailyRep_RmnyTLb", "餘額", kIoDailyRmny}};

std::string Str(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}

// Whole number of the text, or nothing.
bool WholeNumber(const std::string& text, int& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
  // Refuses a lone sign. At most nine characters, sign included, keeps the value within what
  // std::stoi can return as an int.
  if (i == t.size() || t.size() > 9) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  out = std::stoi(t);
  return true;
}

}  // namespace

// Lays the columns from left to right. If 科目 is shown 50 wide at 97, 科目名稱 starts at 97 + 50 + 3 =
// 150; if 科目 is hidden its width stays 0 and 科目名稱 starts at 100.
std::array<TIoDailyColumn, 8> IoDailyColumns(const TIoDailyRepOptions& o) {
  std::array<TIoDailyColumn, 8> cols{};
  int left = kFirstLeft;
  for (int i = 0; i < 8; ++i) {
    TIoDailyColumn& c = cols[i];
    const int opt = kFlows[i].optional;
    c.left = left;
    // 借貸 has no option, so it is printed at its fixed width whatever the user chose.
    if (opt < 0) {
      c.printed = true;
      c.width = kDcWidth;
    } else if (o.show[opt]) {
      c.printed = true;
      int w = 0;
      // An empty or non-numeric width text falls back to the column's default.
      c.width = WholeNumber(o.widths[opt], w) ? w : kIoDailyDefaultWidths[opt];
    }
    left += c.width + kGap;
  }
  return cols;
}

TIoDailyRep::TIoDailyRep(db::DataSet& daily, TIoDailyRepOptions options)
    : source_(std::make_unique<DbReportSource>(daily)), opt_(std::move(options)) {
  // Build hands source_ to the report and the fields, so the source must be constructed first.
  Build();
}

TIoDailyRep::~TIoDailyRep() = default;

void TIoDailyRep::Build() {
  rep_.font.name = "細明體";
  rep_.font.size = 8;
  rep_.font.colour = report::kBlack;
  rep_.dataSet = source_.get();

  Band& title = rep_.AddBand(BandKind::Title, "IoDailyRep_Title", 56);
  auto& t = title.Add<Label>("IoDailyRep_TitleLb", 0, 4, 737, 26);
  t.alignment = Align::Center;
  t.Font().size = 16;
  auto& dateT = title.Add<Label>("IoDailyRep_DateTLb", 6, 38, 90, 16, "憑單日期日張項號");
  dateT.Font().size = 8;
  for (const Flow& f : kFlows) {
    // 借貸 gets no heading label; BeforePrint makes the same test before it looks one up.
    if (!f.title) continue;
    auto& l = title.Add<Label>(f.title, 0, 36, 60, 18, f.caption);
    l.Font().size = 10;
  }
  title.Add<report::Shape>("IoDailyRep_TitleLine", 0, 52, 737, 4, report::Shape::Kind::HorLine);

  Band& body = rep_.AddBand(BandKind::Detail, "IoDailyRep_Body", 17);
  body.transparent = false;
  body.colour = report::kWhite;
  auto text = [&](const char* name, const std::string& field, int left, int width, Align a = Align::Left) {
    auto& c = body.Add<DbText>(name, left, 1, width, 15);
    c.dataSet = source_.get();
    c.dataField = field;
    c.alignment = a;
    return &c;
  };
  text("IoDailyRep_DateTx", FldIoDate, 5, 49);
  text("IoDailyRep_DayNoTx", FldIoDayNo, 56, 17, Align::Right);
  text("IoDailyRep_ItemNoTx", FldIoItemNo, 76, 18, Align::Right);
  // Runs parallel to kFlows: entry i is the field shown by the control kFlows[i].text.
  const std::string fields[8] = {FldAcNo, FldAcName, FldDrCr, FldNote, FldMny, "Custom", FldBankAccNo, FldRmny};
  for (int i = 0; i < 8; ++i) {
    const Align a = i == 2 ? Align::Center : i == 4 || i == 7 ? Align::Right : Align::Left;
    // Left 0 and width 10 are placeholders that BeforePrint replaces.
    text(kFlows[i].text, fields[i], 0, 10, a);
  }
  // The underline of a credit line's 借貸 and 金額 cells.
  body.Add<report::Shape>("IoDailyRep_DcLine", 0, 14, 10, 2, report::Shape::Kind::HorLine);
  body.Add<report::Shape>("IoDailyRep_MnyLine", 0, 14, 10, 2, report::Shape::Kind::HorLine);
  body.beforePrint = [this](Band& b, bool&) { BodyBeforePrint(b); };
  body.afterPrint = [this](Band&, bool printed) { BodyAfterPrint(printed); };

  Band& foot = rep_.AddBand(BandKind::PageFooter, "IoDailyRep_Foot", 22);
  foot.Add<report::SysData>("IoDailyRep_PrnTime", 0, 4, 300, 16, report::SysData::Kind::DateTime, "Printet at ");
  auto& page = foot.Add<report::SysData>("IoDailyRep_PageNo", 597, 4, 140, 16, report::SysData::Kind::PageNumber, "Page ");
  page.alignment = Align::Right;

  Band& sum = rep_.AddBand(BandKind::Summary, "IoDailyRep_Sum", 40);
  const char* sumTitles[5] = {"借方合計", "貸方合計", "增加合計", "減少合計", "增減合計"};
  const char* sumNames[5] = {"IoDailyRep_DMnyLb", "IoDailyRep_CMnyLb", "IoDailyRep_AddMnyLb", "IoDailyRep_SubMnyLb",
                             "IoDailyRep_SumMnyLb"};
  const int sumLefts[5] = {10, 149, 291, 432, 572};
  sum.Add<report::Shape>("IoDailyRep_SumLine", 0, 0, 737, 4, report::Shape::Kind::HorLine);
  for (int i = 0; i < 5; ++i) {
    // The caption takes the value label's name plus "T", so the summary callback finds the value
    // label under the plain name.
    sum.Add<Label>(std::string(sumNames[i]) + "T", sumLefts[i], 4, 120, 16, sumTitles[i]);
    sum.Add<Label>(sumNames[i], sumLefts[i], 20, 120, 16).alignment = Align::Left;
  }
  sum.beforePrint = [this](Band& b, bool&) {
    // Worked out when the band prints, from the sums of the rows printed so far: an increase of
    // 1000 and a decrease of 300 give 700.
    const double net = increase - decrease;
    b.As<Label>("IoDailyRep_DMnyLb")->caption = FormatMoney(debit, MnyFmt);
    b.As<Label>("IoDailyRep_CMnyLb")->caption = FormatMoney(credit, MnyFmt);
    b.As<Label>("IoDailyRep_AddMnyLb")->caption = FormatMoney(increase, MnyFmt);
    b.As<Label>("IoDailyRep_SubMnyLb")->caption = FormatMoney(decrease, MnyFmt);
    b.As<Label>("IoDailyRep_SumMnyLb")->caption = FormatMoney(net, MnyFmt);
  };

  rep_.beforePrint = [this](report::Report& r, bool&) { BeforePrint(r); };
}

void TIoDailyRep::BeforePrint(report::Report& r) {
  TRepHost* host = CurrentRepHost();
  SetPaperByName(r, host ? host->HostPaperName() : PaperName, 0, UsbPrinter, 0);
  // Cleared at the start of each run; otherwise a second run of the same report would add to the
  // first one's totals.
  increase = decrease = debit = credit = 0;
  r.Find<Label>("IoDailyRep_TitleLb")->caption =
      (host ? host->HostRepTitle() : RepTitle) + "   日  記  帳 (" + opt_.typeText + ")";
  // Without a host the print time is shown.
  r.Find<report::SysData>("IoDailyRep_PrnTime")->visible = !host || host->HostPrnDate();
  const auto cols = IoDailyColumns(opt_);
  for (int i = 0; i < 8; ++i) {
    auto* c = r.Find<DbText>(kFlows[i].text);
    c->left = cols[i].left;
    c->width = cols[i].width;
    c->visible = cols[i].printed;
    if (kFlows[i].title) {
      auto* t = r.Find<Label>(kFlows[i].title);
      t->left = cols[i].left;
      t->visible = cols[i].printed;
      // A heading keeps at least 24 even over a narrower column: a cell 10 wide gets a heading 24
      // wide.
      t->width = std::max(cols[i].width, 24);
    }
  }
  for (auto [line, col] : {std::pair{"IoDailyRep_DcLine", 2}, {"IoDailyRep_MnyLine", 4}}) {
    auto* s = r.Find<report::Shape>(line);
    // The underlines follow the cells just placed, so they fit whatever widths the user set.
    s->left = cols[col].left;
    s->width = cols[col].width;
  }
}

void TIoDailyRep::BodyBeforePrint(Band& band) {
  db::DataSet& ds = source_->DataSet();
  const bool credit = Str(ds, FldDrCr) == "貸";
  const bool mnyShown = band.As<DbText>("IoDailyRep_MnyTx")->visible;
  band.As<report::Shape>("IoDailyRep_DcLine")->visible = credit;
  // The 金額 column can be hidden, and its underline must go with it; 借貸 is always printed, so its
  // line depends on the side alone.
  band.As<report::Shape>("IoDailyRep_MnyLine")->visible = credit && mnyShown;
}

void TIoDailyRep::BodyAfterPrint(bool printed) {
  // Adding up after printing leaves rows that were not printed out of the totals.
  if (!printed) return;
  db::DataSet& ds = source_->DataSet();
  // Rows whose type is "----" are printed but not counted.
  if (Str(ds, FldMnyTp) == "----") return;
  const double mny = ds.FieldByName(FldMny).AsFloat();
  // Each amount is counted twice, by direction and by side: 500 with "+" and 借 raises increase and
  // debit by 500. Whatever is not "+" is a decrease, and whatever is not 借 a credit.
  if (Str(ds, FldIncDec) == "+")
    increase += mny;
  else
    decrease += mny;
  if (Str(ds, FldDrCr) == "借")
    debit += mny;
  else
    credit += mny;
}

void TIoDailyRep::PrintOrPreview(QWidget* parent) {
  PrepareReport(rep_);
  TRepHost* host = CurrentRepHost();
  // Without a host the no-preview flag is passed as false.
  rep_.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
