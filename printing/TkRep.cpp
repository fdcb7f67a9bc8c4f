/*
 * Prints cheques on preprinted stock, one detail band per row of the cheque table, with a stub on
 * the left and the cheque on the right. The constructor fixes the positions and hooks the print
 * events; PrintCheques sets the paper, checks the starting number against the table and binds the
 * data before printing. The cheque number comes from a running counter: it is reset when the
 * report starts, formatted before each band and advanced after a band that was printed. Texts that
 * are not plain fields are filled in just before the band prints.
 */
#include "printing/TkRep.h"

#include <algorithm>

#include "data/DmUnit.h"
#include "data/TktRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ReportData.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"
#include "printing/RepHost.h"

TTkRepForm* TkRepForm = nullptr;

namespace {

using report::DbText;
using report::Label;
using report::MmToUnits;

// Whole millimetres, 0 when the text is none.
int Millimetres(const std::string& text) { return StrToIntDef(text, 0); }

// Digits only: an empty text, a sign, a blank or a decimal point is refused.
bool WholeNumber(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TTkRepForm::TTkRepForm() {
  // Has to come first, because the Fld names are handed to the text fields below as their data
  // fields.
  AssignFieldNames();
  report::Paper paper;
  paper.kind = report::Paper::Kind::Custom;
  paper.lengthMm = 171.0;
  paper.widthMm = 215.9;
  TkRep.SetPaper(paper);
  TkRep.SetMarginsMm(6.0, 10.0, 0, 10.0);
  TkRep.font = {"新細明體", 11};

  // The 150 mm band fits the default sheet: 171 mm less the 6 mm top and 10 mm bottom margins
  // leaves 155 mm.
  report::Band& body = TkRep.AddBand(report::BandKind::Detail, "TkRep_Body", MmToUnits(150));
  // Puts each cheque on a sheet of its own.
  body.forceNewPage = true;
  // Positions in millimetres on the stock: the stub, then the cheque.
  auto text = [&body](const char* name, const std::string& field, double x, double y, double w) {
    auto& t = body.Add<DbText>(name, MmToUnits(x), MmToUnits(y), MmToUnits(w), 0);
    t.dataField = field;
    return &t;
  };
  auto label = [&body](const char* name, double x, double y, double w) {
    return &body.Add<Label>(name, MmToUnits(x), MmToUnits(y), MmToUnits(w), 0);
  };
  // Stub.
  label("TkRep_TktNoLb", 5, 8, 40);
  label("TkRep_IoNoLb", 5, 16, 40);
  text("TktMadeDateEd", FldIssueDate, 5, 24, 40);
  text("TktDateEd", FldDueDate, 5, 32, 40);
  text("PayeeEd1", FldPayee, 5, 40, 40);
  text("MnyEd", FldMny, 5, 48, 40)->alignment = report::Align::Right;
  text("NoteEd", FldNote, 5, 56, 40);
  // Cheque.
  label("TkRep_YearLb", 150, 10, 14);
  label("TkRep_MonLb", 168, 10, 10);
  label("TkRep_DayLb", 182, 10, 10);
  text("PayeeEd2", FldPayee, 65, 24, 110);
  label("TkRep_MnyWordLb", 65, 34, 110);
  text("MnyEd1", FldMny, 160, 44, 40)->alignment = report::Align::Right;
  text("TktMadeDateEd1", FldIssueDate, 65, 56, 30);
  text("TktDateEd1", FldDueDate, 100, 56, 30);
  text("NoteEd1", FldNote, 65, 64, 110);
  text("MnyEd2", FldMny, 160, 64, 40)->alignment = report::Align::Right;
  label("TkRep_IoNoLb2", 65, 72, 60);
  text("PayeeEd", FldPayee, 130, 72, 70);

  TkRep.beforePrint = [this](report::Report&, bool& print) { TkRepBeforePrint(print); };
  body.beforePrint = [this](report::Band&, bool& print) { TkRep_BodyBeforePrint(print); };
  body.afterPrint = [this](report::Band&, bool printed) { TkRep_BodyAfterPrint(printed); };
  body.colour = report::kWhite;
}

TTkRepForm::~TTkRepForm() = default;

void TTkRepForm::PrintCheques(const std::string& topMarginMm, const std::string& pageLengthMm,
                              const std::string& pageWidthMm, const std::string& startNo) {
  // 1.
  report::Paper paper = TkRep.GetPaper();
  paper.lengthMm = Millimetres(pageLengthMm);
  paper.widthMm = Millimetres(pageWidthMm);
  TkRep.SetPaper(paper);
  TkRep.topMargin = MmToUnits(Millimetres(topMarginMm));
  // 2.
  TktSeqText = startNo;
  // The typed length is kept so that leading zeros survive the conversion to a number: "000123" is
  // stored as 123 with width 6.
  TktSeqWidth = static_cast<int>(startNo.size());
  TktSeqNo = StrToIntDef(startNo, 0);
  if (!WholeNumber(startNo)) {
    ui::Dialogs().Message("起始票號需為數字");
    return;
  }
  if (!Dm) return;
  // 3.
  TsTable& tkt = Dm->Tkt_;
  if (!tkt.Active() || tkt.IsEmpty()) return;
  tkt.First();
  // Compared as text, so leading zeros count: "123" does not match "000123". Only the first row is
  // checked; later numbers are counted up from it, which relies on the table's rows being in
  // unbroken number order.
  if (tkt.FieldByName(FldTktNo).AsString() != startNo) {
    ui::Dialogs().Message("起始票號 <> 第一筆票號");
    return;
  }
  // 4.
  source_ = std::make_unique<DbReportSource>(tkt);
  TkRep.dataSet = source_.get();
  for (const auto& b : TkRep.Bands())
    for (const auto& c : b->Controls())
      if (auto* t = dynamic_cast<DbText*>(c.get())) t->dataSet = source_.get();
  // Print or preview by the ledger window's 直接列印 box, whichever window prints.
  printing::TRepHost* host = printing::LedgerRepHost() ? printing::LedgerRepHost() : printing::CurrentRepHost();
  TkRep.PrintOrPreview(host && host->HostNoPreview());
}

// Restarts the count from the kept text whenever the report begins, so a second run, such as
// printing after a preview, does not carry on from the last number.
void TTkRepForm::TkRepBeforePrint(bool&) { TktSeqNo = StrToIntDef(TktSeqText, 0); }

void TTkRepForm::TkRep_BodyBeforePrint(bool&) {
  TsTable& tkt = Dm->Tkt_;
  TsTable& rel = Dm->TktRel_;
  // Stays empty when the related table is closed or has no rows, which also clears the key left in
  // the labels by the previous cheque.
  std::string ioKey;
  if (rel.Active() && !rel.IsEmpty()) {
    // Only the first related row is shown, as date, day number and item number joined by hyphens.
    rel.First();
    ioKey = rel.FieldByName(FldIoDate).AsString() + "-" + std::to_string(rel.FieldByName(FldIoDayNo).AsInteger()) + "-" +
            std::to_string(rel.FieldByName(FldIoItemNo).AsInteger());
  }
  TkRep.Find<Label>("TkRep_IoNoLb")->caption = ioKey;
  TkRep.Find<Label>("TkRep_IoNoLb2")->caption = ioKey;
  std::string no = std::to_string(TktSeqNo);
  // Pads up to the typed width and never cuts: with width 3, 7 prints as 007 and 1000 stays 1000.
  if (static_cast<int>(no.size()) < TktSeqWidth) no.insert(0, TktSeqWidth - no.size(), '0');
  TkRep.Find<Label>("TkRep_TktNoLb")->caption = no;
  TkRep.Find<Label>("TkRep_MnyWordLb")->caption = AmountInChineseWords(tkt.FieldByName(FldMny).AsFloat());
  const std::string due = tkt.FieldByName(FldDueDate).AsString();
  // The check keeps substr from throwing on a short date. "20240315" gives 2024, 03 and 15; an
  // empty date leaves the three labels blank.
  auto part = [&due](size_t at, size_t n) { return at < due.size() ? due.substr(at, n) : std::string(); };
  TkRep.Find<Label>("TkRep_YearLb")->caption = part(0, 4);
  TkRep.Find<Label>("TkRep_MonLb")->caption = part(4, 2);
  TkRep.Find<Label>("TkRep_DayLb")->caption = part(6, 2);
}

void TTkRepForm::TkRep_BodyAfterPrint(bool printed) {
  // A band that was not printed uses up no number, which keeps the count in step with the sheets.
  if (printed) ++TktSeqNo;
}
