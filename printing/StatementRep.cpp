/*
 * Prints two financial statements from prepared work lines: a report form with one column of
 * names, and an account form with two halves side by side. In both, Fill copies the print options
 * and builds a new report; callbacks then fill the named labels from the current row and place
 * them by millimetre values from the row or, failing that, the header record. A line's format text
 * decides what is hidden, blanked, underlined or turned into a rule. Totals go to the summary
 * band: the report form collects them from marked rows, the account form takes them from feet_.
 */
#include "printing/StatementRep.h"

#include <algorithm>

#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "printing/RepHost.h"

using report::Align;
using report::BandKind;
using report::MmToUnits;

namespace {

// Removes the first match by cutting two characters, which fits the two-letter codes passed in.
// "NUSL" with "NU" leaves "SL" and gives true; without a match the text stays whole.
bool TakeOut(std::string& s, const char* code) {
  const size_t at = s.find(code);
  if (at == std::string::npos) return false;
  s.erase(at, 2);
  return true;
}

constexpr int kBodyHeight = 22;
constexpr int kTextHeight = 20;
constexpr int kFootAmountWidth = 130;

report::Label& AddLabel(report::Band& b, const std::string& name, int left, int top, int width, Align a = Align::Left) {
  auto& l = b.Add<report::Label>(name, left, top, width, kTextHeight);
  l.alignment = a;
  return l;
}

report::Shape& AddRule(report::Band& b, const std::string& name, int left, int top, int width,
                       report::LineStyle style = report::LineStyle::Solid) {
  auto& s = b.Add<report::Shape>(name, left, top, width, 0, report::Shape::Kind::HorLine);
  s.style = style;
  return s;
}

// The rule lines of one column from its format; defaults by kind (short / long).
void PlaceRules(const TLineFormat& f, report::Shape& l1, report::Shape& l2, int shortLeft, int shortWidth, int longLeft,
                int longWidth) {
  // A row without a rule must hide both lines, since the same two shapes serve all rows of the
  // column.
  if (f.rule.empty()) {
    l1.visible = l2.visible = false;
    return;
  }
  // Negative means not given, so 0 is kept as a real position. The second line sits 4 units lower:
  // with no top given, they stand at 2 and 6.
  const int top = f.top >= 0 ? f.top : 2;
  const int left = f.left >= 0 ? f.left : (f.Long() ? longLeft : shortLeft);
  const int width = f.width >= 0 ? f.width : (f.Long() ? longWidth : shortWidth);
  l1.visible = true;
  l1.top = top;
  l1.left = left;
  l1.width = width;
  l2.visible = f.Double();
  l2.top = top + 4;
  l2.left = left;
  l2.width = width;
}

void SetUp(report::Report& r, const TStatementPrint& o, double defaultBottomMm) {
  SetPaperByName(r, o.paperName, 0, o.usbPrinter, 0);
  r.outputBin = o.outBin;
  // A negative bottom margin stands for the form's own default, 10 mm for the report form and 0
  // for the account form.
  r.SetMarginsMm(10, o.bottomMarginMm >= 0 ? o.bottomMarginMm : defaultBottomMm, 0, 0);
  r.font = o.font;
}

std::string Money(double v) { return FormatMoney(v); }

}  // namespace

TLineFormat ReadLineFormat(const std::string& format, TFormatOrder order) {
  TLineFormat f;
  std::string s = format;
  struct Code {
    const char* code;
    bool TLineFormat::*flag;
  };
  static const Code report[] = {{"NB", &TLineFormat::nameBlank},  {"NU", &TLineFormat::nameUnderline},
                                {"ND", &TLineFormat::nameHidden}, {"MD", &TLineFormat::mnyHidden},
                                {"MB", &TLineFormat::mnyBlank},   {"MU", &TLineFormat::mnyUnderline}};
  static const Code account[] = {{"NU", &TLineFormat::nameUnderline}, {"ND", &TLineFormat::nameHidden},
                                 {"NB", &TLineFormat::nameBlank},     {"MU", &TLineFormat::mnyUnderline},
                                 {"MD", &TLineFormat::mnyHidden},     {"MB", &TLineFormat::mnyBlank}};
  // Codes are cut out one after another, so the order matters when a cut joins letters. "NNUB" in
  // report order is searched for NB in vain, then loses NU and ends with the underline alone; in
  // account order NU goes first, and the NB left behind then sets nameBlank too.
  for (const Code& c : order == TFormatOrder::Report ? report : account) f.*c.flag = TakeOut(s, c.code);
  std::vector<std::string> parts;
  size_t at = 0;
  // At most four parts are read, and there is always at least one, so parts[0] exists even for an
  // empty format. "SLD;3;40;200" gives kind SLD, top 3, left 40 and width 200.
  while (parts.size() < 4) {
    const size_t semi = s.find(';', at);
    parts.push_back(Trim(s.substr(at, semi == std::string::npos ? std::string::npos : semi - at)));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  const std::string& kind = parts[0];
  // The match is exact; with other text, such as a foot marker, no rule is set and the numbers are
  // ignored.
  if (kind == "SL" || kind == "SLD" || kind == "LL" || kind == "LLD") {
    f.rule = kind;
    int* given[3] = {&f.top, &f.left, &f.width};
    // An empty or unreadable number becomes -1, which PlaceRules replaces by a default; "SLD;;40"
    // sets the left and leaves the top to it.
    for (size_t i = 1; i < parts.size(); ++i) *given[i - 1] = parts[i].empty() ? -1 : StrToIntDef(parts[i], -1);
  }
  return f;
}

std::string StatementDate(const std::string& date) {
  // Takes "2024/03/15" and "20240315" alike to "2024.03.15": in a text of ten or more characters,
  // a non-digit at index 4 moves month and day to 5 and 8. The size is tested first, so index 4
  // exists.
  const bool sep = date.size() >= 10 && !(date[4] >= '0' && date[4] <= '9');
  // substr throws when the start lies past the end, hence the test; "202403" gives "2024.03." and
  // an empty date gives "..".
  auto part = [&](size_t at, size_t n) { return at < date.size() ? date.substr(at, n) : std::string(); };
  return part(0, 4) + "." + part(sep ? 5 : 4, 2) + "." + part(sep ? 8 : 6, 2);
}

std::string ReportFormTitle(const std::string& repTitle, const std::string& firstDay, const std::string& lastDay,
                            const std::string& name, const std::string& yearEnd) {
  // A year-end date overrides the day range: from "2024/12/31" the title carries "2024 年度" and the
  // two days are unused.
  if (!yearEnd.empty()) return repTitle + " " + Trim(yearEnd.substr(0, 4)) + " 年度" + name;
  return repTitle + " " + StatementDate(firstDay) + " ~ " + StatementDate(lastDay) + " " + name;
}

std::string AccountFormTitle(const std::string& repTitle, const std::string& date, const std::string& name) {
  return repTitle + "  " + StatementDate(date) + "  " + name;
}

// ---------------------------------------------------------------------------------------
// The report form
// ---------------------------------------------------------------------------------------

TARepForm::TARepForm(db::DataSet& lines, const db::DataSet& header)
    : lines_(lines), header_(header), source_(std::make_unique<DbReportSource>(lines)),
      rep_(std::make_unique<report::Report>("aRep")) {}

TARepForm::~TARepForm() = default;

// A value of 0 or less counts as not given, so with 0 in the line and 20 in the header the result
// is 20. The callers convert the millimetres to report units.
double TARepForm::Geom(const char* field) const {
  const double v = lines_.FieldByName(field).AsFloat();
  return v > 0 ? v : header_.FieldByName(field).AsFloat();
}

void TARepForm::Fill(const TStatementPrint& o) {
  // Kept as a copy because the callbacks read it while the report runs, after Fill has returned.
  o_ = o;
  rep_ = std::make_unique<report::Report>("aRep");
  report::Report& r = *rep_;
  SetUp(r, o, 10);
  r.dataSet = source_.get();
  r.printIfEmpty = true;
  const int w = r.BandWidth();

  auto& head = r.AddBand(BandKind::PageHeader, "aRep_Head", 116);
  auto& title = AddLabel(head, "aRep_TitleLb", 0, 4, w, Align::Center);
  title.Font().size = 16;
  title.height = 28;
  AddLabel(head, "aRep_EqualLb", 0, 32, w, Align::Center).caption = std::string(60, '=');
  AddLabel(head, "aRep_SubTitleLb", 0, 50, w, Align::Center);
  head.Add<report::SysData>("aRep_PageNo", 20, 70, 120, kTextHeight, report::SysData::Kind::PageNumber, "頁 ");
  AddLabel(head, "aRep_DateLb", w - 220, 70, 200, Align::Right);
  AddLabel(head, "aRep_ItemTLb", 0, 94, 200);
  AddLabel(head, "aRep_MnyTLb", 0, 94, 100, Align::Right);
  AddLabel(head, "aRep_RmnyTLb", 0, 94, 100, Align::Right);
  AddRule(head, "aRep_HeadLine1", 0, 90, w);
  AddRule(head, "aRep_HeadLine2", 0, 113, w);
  AddRule(head, "aRep_HeadLine3", 0, 115, w);

  auto& body = r.AddBand(BandKind::Detail, "aRep_Body", kBodyHeight);
  AddLabel(body, "aRep_NameLb", 0, 1, 200);
  AddLabel(body, "aRep_MnyLb", 0, 1, 100, Align::Right);
  AddLabel(body, "aRep_RmnyLb", 0, 1, 100, Align::Right);
  AddRule(body, "aRep_Line1", 0, 2, 0);
  AddRule(body, "aRep_Line2", 0, 6, 0);

  auto& foot = r.AddBand(BandKind::Summary, "aRep_Foot", 56);
  AddRule(foot, "aRep_FootLine", 0, 2, w, report::LineStyle::Dot);
  for (int i = 1; i <= 2; ++i) {
    const std::string n = i == 1 ? "aRep_LeftFoot" : "aRep_RightFoot";
    const int top = 8 + (i - 1) * 24;
    AddLabel(foot, n + "Lb", 0, top, 200);
    AddLabel(foot, n + "MnyLb", 0, top, kFootAmountWidth, Align::Right);
    AddLabel(foot, n + "RmnyLb", 0, top, kFootAmountWidth, Align::Right);
  }

  auto& foot2 = r.AddBand(BandKind::PageFooter, "aRep_Foot2", 24);
  AddLabel(foot2, "aRep_FootLb", 20, 2, w - 40);

  r.beforePrint = [this](report::Report&, bool& p) { aRepBeforePrint(p); };
  head.beforePrint = [this](report::Band&, bool& p) { aRep_HeadBeforePrint(p); };
  body.beforePrint = [this](report::Band&, bool& p) { aRep_BodyBeforePrint(p); };
  foot.beforePrint = [this](report::Band&, bool& p) { aRep_FootBeforePrint(p); };
  foot2.beforePrint = [this](report::Band&, bool& p) { aRep_Foot2BeforePrint(p); };
}

void TARepForm::aRepBeforePrint(bool&) {
  report::Report& r = *rep_;
  for (auto& b : r.Bands()) {
    b->transparent = false;
    b->colour = report::kWhite;
  }
  r.Find<report::Label>("aRep_TitleLb")->caption = o_.title;
  r.Find<report::Label>("aRep_SubTitleLb")->caption = o_.subtitle;
  r.Find<report::Label>("aRep_FootLb")->caption = o_.foot;
  auto* date = r.Find<report::Label>("aRep_DateLb");
  date->visible = o_.prnDate;
  date->caption = r.PrintTime().toString("yyyy/MM/dd hh:mm").toStdString();
  // 科目名稱 stands left of the names by five indent steps; never off the page.
  auto* item = r.Find<report::Label>("aRep_ItemTLb");
  item->caption = "科目名稱";
  // With ItemLeft 30 and a step of 4 mm the heading stands at 10 mm; with ItemLeft 15 it would be
  // at -5 and is held at 0.
  item->left = std::max(0, MmToUnits(header_.FieldByName("ItemLeft").AsFloat() - 5 * o_.indentMm));
  auto* mny = r.Find<report::Label>("aRep_MnyTLb");
  mny->caption = "月結額";
  mny->left = MmToUnits(header_.FieldByName("MnyLeft").AsFloat());
  mny->width = MmToUnits(header_.FieldByName("MnyWidth").AsFloat());
  auto* rmny = r.Find<report::Label>("aRep_RmnyTLb");
  rmny->caption = o_.kind == "損益" ? "年結額" : "餘額";
  rmny->left = MmToUnits(header_.FieldByName("RmnyLeft").AsFloat());
  rmny->width = MmToUnits(header_.FieldByName("RmnyWidth").AsFloat());
  // Foot rows fill these captions during the run, so text from an earlier run has to go first, or
  // it would show when this one has no such row.
  for (int i = 1; i <= 2; ++i)
    for (const char* part : {"Lb", "MnyLb", "RmnyLb"})
      r.Find<report::Label>(std::string(i == 1 ? "aRep_LeftFoot" : "aRep_RightFoot") + part)->caption.clear();
}

void TARepForm::aRep_HeadBeforePrint(bool&) {}

void TARepForm::aRep_BodyBeforePrint(bool& print) {
  report::Report& r = *rep_;
  const std::string code = lines_.FieldByName(FldAcNo).AsString();
  const std::string format = lines_.FieldByName(FldFmt).AsString();
  const double mny = lines_.FieldByName(FldMny).AsFloat(), rmny = lines_.FieldByName(FldRmny).AsFloat();
  // Lines without a code survive the zero test even when both amounts are 0. 不印 has to be the
  // whole format, while the foot markers further down may stand anywhere in it.
  if ((o_.printZero == "N" && !Trim(code).empty() && mny == 0 && rmny == 0) || format == "不印") {
    print = false;
    return;
  }
  const TLineFormat f = ReadLineFormat(format, TFormatOrder::Report);
  auto* name = r.Find<report::Label>("aRep_NameLb");
  auto* m = r.Find<report::Label>("aRep_MnyLb");
  auto* rm = r.Find<report::Label>("aRep_RmnyLb");
  name->caption = f.nameBlank ? "" : lines_.FieldByName(FldAcName).AsString();
  // Each property is set both ways, since the labels are shared by all rows and would carry the
  // last row's look over.
  name->Font().underline = f.nameUnderline;
  name->visible = !f.nameHidden;
  m->caption = f.mnyBlank ? "" : Money(mny);
  rm->caption = f.mnyBlank ? "" : Money(rmny);
  for (report::Label* l : {m, rm}) {
    l->visible = !f.mnyHidden;
    l->Font().underline = f.mnyUnderline;
  }
  name->left = MmToUnits(Geom("ItemLeft"));
  name->width = MmToUnits(Geom("ItemWidth"));
  m->left = MmToUnits(Geom("MnyLeft"));
  m->width = MmToUnits(Geom("MnyWidth"));
  rm->left = MmToUnits(Geom("RmnyLeft"));
  rm->width = MmToUnits(Geom("RmnyWidth"));
  for (int i = 1; i <= 2; ++i) {
    const std::string n = i == 1 ? "aRep_LeftFoot" : "aRep_RightFoot";
    auto* fm = r.Find<report::Label>(n + "MnyLb");
    auto* fr = r.Find<report::Label>(n + "RmnyLb");
    // Lines up the right edges: an amount column at 400, 100 wide, ends at 500, so a foot label
    // 130 wide starts at 370. Foot rows pass here too, before their own positions are applied.
    fm->left = m->left + m->width - fm->width;
    fr->left = rm->left + rm->width - fr->width;
  }

  // A marked row isn't printed in place; its name and amounts go to the summary band, which prints
  // after the details. A row with both markers counts as left.
  const bool leftFoot = format.find("左表尾") != std::string::npos;
  if (leftFoot || format.find("右表尾") != std::string::npos) {
    print = false;
    const std::string n = leftFoot ? "aRep_LeftFoot" : "aRep_RightFoot";
    auto* cap = r.Find<report::Label>(n + "Lb");
    auto* fm = r.Find<report::Label>(n + "MnyLb");
    auto* fr = r.Find<report::Label>(n + "RmnyLb");
    cap->caption = lines_.FieldByName(FldAcName).AsString();
    // A zero stays blank in the foot, whereas a detail line passes it to Money.
    fm->caption = mny == 0 ? "" : Money(mny);
    fr->caption = rmny == 0 ? "" : Money(rmny);
    // Reads the row alone, without Geom's fallback to the header, so values not given leave the
    // labels where they are.
    auto own = [&](const char* field) { return lines_.FieldByName(field).AsFloat(); };
    if (own("ItemLeft") > 0) cap->left = MmToUnits(own("ItemLeft"));
    if (own("ItemWidth") > 0) cap->width = MmToUnits(own("ItemWidth"));
    if (own("MnyLeft") > 0) fm->left = MmToUnits(own("MnyLeft"));
    if (own("MnyWidth") > 0) fm->width = MmToUnits(own("MnyWidth"));
    if (own("RmnyLeft") > 0) fr->left = MmToUnits(own("RmnyLeft"));
    if (own("RmnyWidth") > 0) fr->width = MmToUnits(own("RmnyWidth"));
    return;
  }

  auto* l1 = r.Find<report::Shape>("aRep_Line1");
  auto* l2 = r.Find<report::Shape>("aRep_Line2");
  PlaceRules(f, *l1, *l2, 440, 220, 40, 620);
  // Has to follow the visible settings above, which would otherwise show the texts over the rule;
  // the next row sets them afresh.
  if (!f.rule.empty()) name->visible = m->visible = rm->visible = false;
}

// Nothing is left to do here, as the foot rows met in the detail band have filled the labels
// already.
void TARepForm::aRep_FootBeforePrint(bool&) {}
void TARepForm::aRep_Foot2BeforePrint(bool&) {}

void TARepForm::PrintReport(const TStatementPrint& o) {
  Fill(o);
  printing::PrepareReport(*rep_);
  rep_->PrintOrPreview(o.noPreview);
  // The run moves the cursor through the lines, so it is put back on the first one for the caller.
  lines_.First();
}

// ---------------------------------------------------------------------------------------
// The account form
// ---------------------------------------------------------------------------------------

TCARepForm::TCARepForm(db::DataSet& work, const db::DataSet& header, const TAccountFeet& feet)
    : work_(work), header_(header), feet_(feet), source_(std::make_unique<DbReportSource>(work)),
      rep_(std::make_unique<report::Report>("caRep")) {}

TCARepForm::~TCARepForm() = default;

void TCARepForm::Fill(const TStatementPrint& o) {
  o_ = o;
  rep_ = std::make_unique<report::Report>("caRep");
  report::Report& r = *rep_;
  SetUp(r, o, 0);
  r.font = o.font;
  if (r.font.name.empty()) r.font.name = "標楷體";
  r.dataSet = source_.get();
  r.printIfEmpty = true;
  const int w = r.BandWidth();

  auto& head = r.AddBand(BandKind::PageHeader, "caRep_Head", 100);
  auto& title = AddLabel(head, "caRep_TitleLb", 0, 4, w, Align::Center);
  title.Font().size = 16;
  title.height = 28;
  AddLabel(head, "caRep_SubTitleLb", 0, 34, w, Align::Center);
  AddLabel(head, "caRep_DateLb", w - 220, 54, 200, Align::Right);
  AddLabel(head, "caRep_Item1TLb", 0, 76, 200).caption = "資    產    科    目";
  AddLabel(head, "caRep_Item2TLb", 0, 76, 200).caption = "負 債 及 資 本 科目";
  AddLabel(head, "caRep_Mny1TLb", 0, 76, 100, Align::Right).caption = "金   額";
  AddLabel(head, "caRep_Mny2TLb", 0, 76, 100, Align::Right).caption = "金   額";
  AddRule(head, "caRep_HeadLine1", 0, 72, w, report::LineStyle::Dot);
  AddRule(head, "caRep_HeadLine2", 0, 97, w, report::LineStyle::Dot);

  auto& body = r.AddBand(BandKind::Detail, "caRep_Body", kBodyHeight);
  for (int c = 1; c <= 2; ++c) {
    const std::string n = std::to_string(c);
    AddLabel(body, "caRep_Name" + n + "Lb", 0, 1, 200);
    AddLabel(body, "caRep_Mny" + n + "Lb", 0, 1, 100, Align::Right);
    // The two digits are column and line, so "caRep_Line21" is the first rule of column 2; Column
    // builds the same names.
    AddRule(body, "caRep_Line" + n + "1", 0, 2, 0);
    AddRule(body, "caRep_Line" + n + "2", 0, 6, 0);
  }

  auto& foot = r.AddBand(BandKind::Summary, "caRep_Foot", 40);
  AddRule(foot, "caRep_FootLine", 0, 2, w, report::LineStyle::Dot);
  for (int c = 1; c <= 2; ++c) {
    const std::string n = c == 1 ? "caRep_LeftFoot" : "caRep_RightFoot";
    AddLabel(foot, n + "Lb", 0, 10, 200);
    AddLabel(foot, n + "MnyLb", 0, 10, 100, Align::Right);
    AddRule(foot, n + "Line1", 0, 32, 0, report::LineStyle::Dot);
    AddRule(foot, n + "Line2", 0, 35, 0, report::LineStyle::Dot);
  }

  auto& foot2 = r.AddBand(BandKind::PageFooter, "caRep_Foot2", 24);
  AddLabel(foot2, "caRep_FootLb", 20, 2, w - 40);

  r.beforePrint = [this](report::Report&, bool& p) { caRepBeforePrint(p); };
  head.beforePrint = [this](report::Band&, bool& p) { cArep_HeadBeforePrint(p); };
  body.beforePrint = [this](report::Band&, bool& p) { caRep_BodyBeforePrint(p); };
  foot.beforePrint = [this](report::Band&, bool& p) { cARep_FootBeforePrint(p); };
  foot2.beforePrint = [this](report::Band&, bool& p) { caRep_Foot2BeforePrint(p); };
}

void TCARepForm::caRepBeforePrint(bool&) {
  report::Report& r = *rep_;
  for (auto& b : r.Bands()) {
    b->transparent = false;
    b->colour = report::kWhite;
  }
  r.Find<report::Label>("caRep_TitleLb")->caption = o_.title;
  r.Find<report::Label>("caRep_SubTitleLb")->caption = o_.subtitle;
  r.Find<report::Label>("caRep_FootLb")->caption = o_.foot;
  auto* date = r.Find<report::Label>("caRep_DateLb");
  date->visible = o_.prnDate;
  date->caption = r.PrintTime().toString("yyyy/MM/dd hh:mm").toStdString();
  auto h = [&](const char* f) { return header_.FieldByName(f).AsFloat(); };
  r.Find<report::Label>("caRep_Item1TLb")->left = std::max(0, MmToUnits(h("ItemLeft") - 5 * o_.indentMm));
  // Each column has an indent step of its own, so the right heading goes back by five of
  // indent2Mm.
  r.Find<report::Label>("caRep_Item2TLb")->left = std::max(0, MmToUnits(h("ItemLeft2") - 5 * o_.indent2Mm));
  auto* m1 = r.Find<report::Label>("caRep_Mny1TLb");
  m1->left = MmToUnits(h("MnyLeft"));
  m1->width = MmToUnits(h("MnyWidth"));
  auto* m2 = r.Find<report::Label>("caRep_Mny2TLb");
  m2->left = MmToUnits(h("MnyLeft2"));
  m2->width = MmToUnits(h("MnyWidth2"));
}

void TCARepForm::cArep_HeadBeforePrint(bool&) {}

// Fills one half of the line. The column number is appended to the label names and to the field
// names alike, so one work row carries both halves, each with its own format, amount and
// positions.
void TCARepForm::Column(int column, report::Band&) {
  report::Report& r = *rep_;
  const std::string n = std::to_string(column);
  const TLineFormat f = ReadLineFormat(work_.FieldByName(FldFmt + n).AsString(), TFormatOrder::Account);
  auto* name = r.Find<report::Label>("caRep_Name" + n + "Lb");
  auto* m = r.Find<report::Label>("caRep_Mny" + n + "Lb");
  const double amount = work_.FieldByName(FldMny + n).AsFloat();
  name->caption = f.nameBlank ? "" : work_.FieldByName(FldAcName + n).AsString();
  name->Font().underline = f.nameUnderline;
  name->visible = !f.nameHidden;
  // An amount of 0 prints blank here, unlike a detail line of the report form.
  m->caption = f.mnyBlank || amount == 0 ? "" : Money(amount);
  m->Font().underline = f.mnyUnderline;
  m->visible = !f.mnyHidden;
  // Column 2 falls back on the header's right-column values.
  auto geom = [&](const char* field, const char* headerField) {
    const double v = work_.FieldByName(field + n).AsFloat();
    return MmToUnits(v > 0 ? v : header_.FieldByName(headerField).AsFloat());
  };
  const bool left = column == 1;
  name->left = geom("ItemLeft", left ? "ItemLeft" : "ItemLeft2");
  name->width = geom("ItemWidth", left ? "ItemWidth" : "ItemWIdth2");
  m->left = geom("MnyLeft", left ? "MnyLeft" : "MnyLeft2");
  m->width = geom("MnyWidth", left ? "MnyWidth" : "MnyWidth2");
  // Comes after geom, so the fixed 35 report units replace what the row or header gave; the right
  // column isn't touched.
  if (left && o_.zhuHu) name->left = 35;
  auto* l1 = r.Find<report::Shape>("caRep_Line" + n + "1");
  auto* l2 = r.Find<report::Shape>("caRep_Line" + n + "2");
  // Default spans in report units: short rules run from 200 to 380 and from 545 to 725, long ones
  // from 20 to 320 and from 345 to 645, so left and right rules don't meet.
  if (left)
    PlaceRules(f, *l1, *l2, 200, 180, 20, 300);
  else
    PlaceRules(f, *l1, *l2, 545, 180, 345, 300);
  if (!f.rule.empty()) name->visible = m->visible = false;
}

void TCARepForm::caRep_BodyBeforePrint(bool&) {
  // Neither half can suppress the row, so a line empty on one side still prints and the two sides
  // keep in step.
  report::Band* body = rep_->FindBand("caRep_Body");
  Column(1, *body);
  Column(2, *body);
}

void TCARepForm::cARep_FootBeforePrint(bool&) {
  report::Report& r = *rep_;
  for (int c = 1; c <= 2; ++c) {
    const TAccountFoot& f = c == 1 ? feet_.left : feet_.right;
    const std::string n = c == 1 ? "caRep_LeftFoot" : "caRep_RightFoot";
    auto* cap = r.Find<report::Label>(n + "Lb");
    auto* m = r.Find<report::Label>(n + "MnyLb");
    // A side that isn't set stays blank; a set one shows its amount even when it is 0, unlike the
    // body.
    cap->caption = f.set ? f.caption : "";
    m->caption = f.set ? Money(f.amount) : "";
    cap->left = MmToUnits(f.itemLeft);
    // Held to at least 1 unit, also when the foot gives a width of 0.
    cap->width = std::max(1, MmToUnits(f.itemWidth));
    if (c == 1 && o_.zhuHu) cap->left = 35;
    m->left = MmToUnits(f.mnyLeft);
    m->width = std::max(1, MmToUnits(f.mnyWidth));
    // The double rule at 32 and 35 takes its left and width from the amount above it, so this has
    // to follow the amount's placement.
    for (const char* l : {"Line1", "Line2"}) {
      auto* s = r.Find<report::Shape>(n + l);
      s->visible = f.set;
      s->left = m->left;
      s->width = m->width;
    }
  }
}

void TCARepForm::caRep_Foot2BeforePrint(bool&) {}

void TCARepForm::PrintReport(const TStatementPrint& o) {
  Fill(o);
  printing::PrepareReport(*rep_);
  rep_->PrintOrPreview(o.noPreview);
  work_.First();
}
