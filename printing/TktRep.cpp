/*
 * Builds and prints the list of notes from the register Tkt_. The constructor creates the bands
 * and hooks their events to the private methods; PrintNotesList then moves the columns, fills the
 * captions, binds the register and starts the run. During the run the events number the lines, add
 * up the amounts and decide whether the payee bands appear. They read the flow number, sort key,
 * running sum and line count kept in the form, so PrintNotesList must store the first two before
 * it starts the report.
 */
#include "printing/TktRep.h"

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "printing/RepHost.h"

TTktRepForm* TktRepForm = nullptr;

namespace {

using report::Align;
using report::BandKind;
using report::DbText;
using report::Label;

// A column of the detail band and its title: design left and width.
struct Column {
  // The name of the text in the detail band; the heading in the page header has the same name with
  // "Title" added.
  const char* control;
  const char* title;
  int left, width;
  Align align;
};
// 開票日 … 兌現日期; the field of each is set in the constructor (the field names are
// program-wide values assigned at start-up).
constexpr Column kColumns[] = {{"TktRep_MadeDay", "開票日", 28, 52, Align::Left},
                               {"TktRep_TktDay", "到期日", 82, 49, Align::Left},
                               {"TktRep_BankAccLb", "銀行帳戶", 136, 133, Align::Left},
                               {"TktRep_TktNo", "票據號碼", 275, 86, Align::Left},
                               {"TktRep_Mny", "金額", 365, 97, Align::Right},
                               {"TktRep_Payee", "受款人", 470, 252, Align::Left},
                               {"TktRep_Note", "摘要", 728, 197, Align::Left},
                               {"TktRep_ChkDay", "兌現日期", 934, 68, Align::Left}};
// The rule under the headings stands at 112 - 4 = 108 and is 3 high, so it ends at 111, still
// inside the header band.
constexpr int kHeadHeight = 112, kTitleTop = 92, kLine = 18;

// Used both to create a heading and to find it again when the columns move, so the two names can't
// drift apart: "TktRep_Mny" gives "TktRep_MnyTitle".
std::string TitleOf(const char* control) { return std::string(control) + "Title"; }

}  // namespace

// Creates the bands and controls once, at their design positions. Later code finds the controls by
// name, so renaming one here means changing the matching Find calls as well.
TTktRepForm::TTktRepForm() {
  // Must come first: the texts, the group and the subtotal below take their field names from these
  // values.
  AssignFieldNames();
  report::Paper paper;
  paper.kind = report::Paper::Kind::Letter;
  paper.landscape = true;
  // Set before the bands are built, since the title and the rules take their width from BandWidth.
  TktRep.SetPaper(paper);
  TktRep.leftMargin = TktRep.rightMargin = 24;
  TktRep.font = {"新細明體", 10};

  report::Band& head = TktRep.AddBand(BandKind::PageHeader, "TktRep_Head", kHeadHeight);
  auto& title = head.Add<Label>("TktRep_TitleLb", 0, 4, TktRep.BandWidth(), 0);
  title.alignment = Align::Center;
  title.Font() = {"新細明體", 16, true};
  head.Add<Label>("TktRep_TktMadeDayLb", 4, 40, 240, 0);
  head.Add<Label>("TktRep_TktDayLb", 250, 40, 240, 0);
  head.Add<Label>("TktRep_ChkDayLb", 500, 40, 240, 0);
  head.Add<Label>("TktRep_FlowNameLb", 750, 40, 250, 0);
  head.Add<report::SysData>("TktRep_RepTime", 4, 64, 240, 0, report::SysData::Kind::DateTime);
  auto& page = head.Add<report::SysData>("TktRep_PageNo", 850, 64, 150, 0, report::SysData::Kind::PageNumber, "頁次:");
  page.alignment = Align::Right;
  head.Add<Label>("TktRep_SnoTitle", 4, kTitleTop, 20, 0, "序");
  head.Add<report::Shape>("TktRep_HeadLine", 0, kHeadHeight - 4, TktRep.BandWidth(), 3, report::Shape::Kind::HorLine);

  report::Band& body = TktRep.AddBand(BandKind::Detail, "TktRep_Body", kLine);
  body.Add<Label>("TktRep_SnoLb", 4, 1, 20, 0);
  // Matched to kColumns by position, so a new column needs an entry at the same place in both
  // lists.
  const std::string* fields[] = {&FldIssueDate, &FldDueDate, &FldOurAccName, &FldTktNo,
                                 &FldMny,       &FldPayee,   &FldNote,       &FldCashedDate};
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const Column& c = kColumns[i];
    auto& t = body.Add<DbText>(c.control, c.left, 1, c.width, 0);
    t.dataField = *fields[i];
    t.alignment = c.align;
    auto& h = head.Add<Label>(TitleOf(c.control), c.left, kTitleTop, c.width, 0, c.title);
    h.alignment = c.align;
  }
  // The bank column shows the account name without its first "銀存-".
  TktRep.Find<DbText>("TktRep_BankAccLb")->onPrint = [](report::TextControl&, std::string& text) {
    // A name without the prefix prints unchanged. The size is in bytes, as find and erase count.
    if (size_t at = text.find("銀存-"); at != std::string::npos) text.erase(at, std::string("銀存-").size());
  };

  report::Band& group = TktRep.AddBand(BandKind::GroupHeader, "TktRep_Group", 3);
  // The group follows the payee whatever the order of the notes; the handlers below suppress its
  // bands when the order doesn't keep a payee's notes together.
  group.groupFields = FldPayee;
  report::Band& groupFoot = TktRep.AddGroupFooter(group, "TktRep_GroupFoot", kLine + 4);
  groupFoot.Add<Label>("TktRep_GroupSumTitle", 275, 2, 86, 0, "小計:");
  auto& groupSum = groupFoot.Add<report::SumText>("TktRep_GroupSumMny", 365, 2, 97, 0);
  groupSum.dataField = FldMny;
  groupSum.mask = ",0";
  // Starts the next payee's subtotal from zero.
  groupSum.resetAfterPrint = true;
  groupSum.alignment = Align::Right;
  // Header and footer share one handler, so they appear or vanish together.
  group.beforePrint = [this](report::Band&, bool& print) { TktRep_GroupBeforePrint(print); };
  groupFoot.beforePrint = [this](report::Band&, bool& print) { TktRep_GroupBeforePrint(print); };

  body.beforePrint = [this](report::Band&, bool& print) { TktRep_BodyBeforePrint(print); };
  body.afterPrint = [this](report::Band&, bool printed) { TktRep_BodyAfterPrint(printed); };

  report::Band& sum = TktRep.AddBand(BandKind::Summary, "TktRep_Sum", 48);
  sum.Add<report::Shape>("TktRep_SumLine", 0, 0, TktRep.BandWidth(), 3, report::Shape::Kind::HorLine);
  sum.Add<Label>("TktRep_SumTitle", 275, 4, 86, 0, "合計:");
  // A plain label, not a SumText: its caption is written from sumMny_ just before the band prints.
  auto& total = sum.Add<Label>("TktRep_SumLb", 365, 4, 97, 0);
  total.alignment = Align::Right;
  sum.Add<Label>("TktRep_SumFootLb", 4, 26, 900, 0);
  sum.beforePrint = [this](report::Band&, bool& print) { TktRep_SumBeforePrint(print); };

  report::Band& foot = TktRep.AddBand(BandKind::PageFooter, "TktRep_Foot", 24);
  foot.Add<Label>("TktRep_FootLb", 4, 2, 900, 0);

  TktRep.beforePrint = [this](report::Report&, bool& print) { TktRepBeforePrint(print); };
  for (const auto& b : TktRep.Bands()) b->colour = report::kWhite;
}

// Defined here because the header only forward declares DbReportSource, and the unique_ptr needs
// the full type to delete it.
TTktRepForm::~TTktRepForm() = default;

// Each selection adds one bracketed part: "全部" gives the wording for both sides, anything else is
// shown as it is. With "應收", "全部", "全部" the parts read (應收), (已兌未兌) and (有效及作廢).
std::string TTktRepForm::Title(const std::string& repTitle, const std::string& directionSel,
                               const std::string& cashedSel, const std::string& voidSel) {
  auto part = [](const std::string& sel, const char* both) { return sel == "全部" ? std::string(both) : " (" + sel + ") "; };
  return repTitle + "票據明細表 " + part(directionSel, " (應收應付) ") + part(cashedSel, " (已兌未兌) ") +
         part(voidSel, " (有效及作廢) ");
}

// Sets layout, captions and paper before binding the data, and starts the report last, because its
// events rely on what is stored here. Without Dm it returns before printing.
void TTktRepForm::PrintNotesList(const std::string& flowNo, const std::string& sortKey,
                                 const std::string& directionSel, const std::string& cashedSel,
                                 const std::string& voidSel, const std::string& issueFrom, const std::string& issueTo,
                                 const std::string& dueFrom, const std::string& dueTo, const std::string& cashedFrom,
                                 const std::string& cashedTo, const std::string& windowTag) {
  printing::TRepHost* host = printing::CurrentRepHost();
  // 1. Columns: the two optional ones close up by their widths and gaps.
  auto place = [this](const char* control, int left, int width, bool visible) {
    // Moves the text and its heading together; a name that isn't found is passed over.
    for (const std::string& name : {std::string(control), TitleOf(control)})
      if (auto* c = TktRep.Find<report::TextControl>(name)) {
        c->left = left;
        c->width = width;
        c->visible = visible;
      }
  };
  // Puts the column back at its design place, so that a run which hid it leaves no trace in the
  // next one on the same form.
  place("TktRep_TktDay", 82, 49, true);
  place("TktRep_BankAccLb", 136, 133, true);
  // The distance by which the columns further right move left. With both optional columns hidden
  // it is 53 + 137 = 190, so the note number moves from 275 to 85 and the amount from 365 to 175.
  int h = 0;
  // The two column boxes are the ledger window's, whichever window prints the list.
  printing::TRepHost* boxes = printing::LedgerRepHost() ? printing::LedgerRepHost() : host;
  // With neither a ledger host nor a current one, both columns are hidden.
  const bool due = boxes && boxes->HostTktRepDueDate(), bank = boxes && boxes->HostTktRepBankAcc();
  if (!due) {
    place("TktRep_TktDay", 82, 49, false);
    h += 53;
  }
  place("TktRep_BankAccLb", 136 - h, 133, bank);
  if (!bank) h += 137;
  place("TktRep_TktNo", 275 - h, 86, true);
  place("TktRep_Mny", 365 - h, 97, true);
  place("TktRep_Payee", 470 - h, 252, true);
  // Takes up the freed width, so its right edge stays at 925: with h = 190 it starts at 538 and is
  // 387 wide. The cashed date after it therefore never moves.
  place("TktRep_Note", 728 - h, 197 + h, true);
  // The subtotal and total stay under the amounts.
  for (const char* name : {"TktRep_GroupSumTitle", "TktRep_SumTitle"}) TktRep.Find<Label>(name)->left = 275 - h;
  TktRep.Find<report::SumText>("TktRep_GroupSumMny")->left = 365 - h;
  TktRep.Find<Label>("TktRep_SumLb")->left = 365 - h;
  // 2.
  flowNo_ = flowNo;
  // Read by Grouped during the run.
  sortKey_ = sortKey;
  // 3.
  const std::string footer = windowTag == "Io" ? CoRepFoot : RepFoot;
  TktRep.Find<Label>("TktRep_FootLb")->caption = footer;
  TktRep.Find<Label>("TktRep_SumFootLb")->caption = footer;
  // 4. and 5.
  TktRep.Find<Label>("TktRep_TitleLb")->caption =
      Title(host ? host->HostRepTitle() : RepTitle, directionSel, cashedSel, voidSel);
  TktRep.Find<Label>("TktRep_TktMadeDayLb")->caption = "開票日: " + issueFrom + " ... " + issueTo;
  TktRep.Find<Label>("TktRep_TktDayLb")->caption = "到期日: " + dueFrom + " ... " + dueTo;
  TktRep.Find<Label>("TktRep_ChkDayLb")->caption = "兌現日: " + cashedFrom + " ... " + cashedTo;
  // 6.
  SetPaperByName(TktRep, IoPaperName, 0, UsbPrinter, 0);
  // 7.
  if (!Dm) return;
  // Replaces the source of an earlier run. The report and the texts hold raw pointers to it, so
  // they must all be pointed at the new one before printing.
  source_ = std::make_unique<DbReportSource>(Dm->Tkt_);
  TktRep.dataSet = source_.get();
  for (const auto& b : TktRep.Bands())
    for (const auto& c : b->Controls())
      if (auto* t = dynamic_cast<DbText*>(c.get())) t->dataSet = source_.get();
  // Print or preview by the ledger window's 直接列印 box, whichever window prints.
  printing::TRepHost* choice = printing::LedgerRepHost() ? printing::LedgerRepHost() : host;
  // Without a host the list is previewed.
  TktRep.PrintOrPreview(choice && choice->HostNoPreview());
}

// Compares the whole key, so a new payee order prints no subtotals until its exact text is added
// here.
bool TTktRepForm::Grouped() const { return sortKey_ == "廠商編號;票據號碼" || sortKey_ == "受款人;票據號碼"; }

// Resets the sum and the line number at the start of a run, so that printing from a preview
// doesn't add to the preview's figures.
void TTktRepForm::TktRepBeforePrint(bool&) {
  sumMny_ = 0;
  lineNo_ = 0;
  std::string flowName;
  // An empty number or one to three blanks compares no greater than three blanks, and leaves the
  // caption empty.
  if (flowNo_ > "   " && Dm) {
    TsQuery q(*Dm->Flow_.GetDatabase());
    // The name shown is that of the note on which the register stands; flowNo_ only decides
    // whether a name is shown. If the query can't be opened the caption is "[]".
    const std::string noteFlow = Dm->Tkt_.Active() && !Dm->Tkt_.IsEmpty() ? Dm->Tkt_.FieldByName(FldFlowNo).AsString() : "";
    flowName = "[";
    if (q.OpenSql("select FlowName from Flow where CoNo = :c and Tp = :t and FlowNo = :f",
                  {db::Value(CurCoNo), db::Value(CurTp), db::Value(noteFlow)}))
      flowName += q.Fields(0).AsString();
    flowName += "]";
  }
  TktRep.Find<Label>("TktRep_FlowNameLb")->caption = flowName;
  printing::TRepHost* host = printing::CurrentRepHost();
  TktRep.Find<report::SysData>("TktRep_RepTime")->visible = host && host->HostPrnDate();
}

void TTktRepForm::TktRep_GroupBeforePrint(bool& print) { print = Grouped(); }

// Counts through the whole list, as a new payee doesn't reset the number.
void TTktRepForm::TktRep_BodyBeforePrint(bool&) {
  ++lineNo_;
  TktRep.Find<Label>("TktRep_SnoLb")->caption = std::to_string(lineNo_);
}

void TTktRepForm::TktRep_BodyAfterPrint(bool printed) {
  // Added after printing and only when the line did print, so the total covers just the lines on
  // paper.
  if (printed && source_) sumMny_ += source_->FieldValue(FldMny);
}

// The summary band follows the last detail line, so the sum is complete by now.
void TTktRepForm::TktRep_SumBeforePrint(bool&) { TktRep.Find<Label>("TktRep_SumLb")->caption = FormatMoney(sumMny_); }
