// The cashier detail report 出納明細表 and its workbook, started on the voucher page with
// the range of 起迄日期. Both borrow the module's journal table, its note links and the notes
// table: the lines are ranged on the dates for the run and everything is put back on every
// way out (the journal unfiltered on the whole pair, the notes without master).
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include <optional>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/ui/Dialogs.h"
#include "printing/IoDrRep.h"
#include "printing/RepHost.h"

namespace {

// The journal table ranged on the dates for one run, put back when the run ends.
class TIoDrChain {
 public:
  // Opens the three tables first, since the filter, order and range below work on an open journal.
  // It keeps a reference to the data module, which must outlive the run.
  TIoDrChain(TDm& dm, const std::string& from, const std::string& to) : dm_(dm) {
    TsTable& d = dm.IoDaily_;
    d.OpenIfClosed();
    dm.IoDaily_RelTkt_.OpenIfClosed();
    dm.Tkt_.OpenIfClosed();
    d.SetFiltered(false);
    // The order has to be set before the range, because the five values of each bound are matched
    // to these five fields from left to right.
    d.SetIndexFieldNames("Cono;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo);
    // Company and pair are the same in both bounds, so the span comes from the dates. Day and item
    // numbers run from 0 to 32767 so that the first and last dates are taken in whole: 20240101 to
    // 20240131 starts at 20240101/0/0 and ends at 20240131/32767/32767.
    d.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(from), db::Value(0), db::Value(0)},
               {db::Value(CurCoNo), db::Value(CurTp), db::Value(to), db::Value(32767), db::Value(32767)});
    d.Refresh();
    d.First();
  }
  // Runs on normal return, early return and exception alike. Errors are swallowed here because an
  // exception leaving a destructor, above all during unwinding, would end the program.
  ~TIoDrChain() {
    try {
      TsTable& d = dm_.IoDaily_;
      d.SetFiltered(false);
      TDm::RangeOnPair(d);
      d.Refresh();
      d.First();
      if (dm_.Tkt_.Active()) dm_.Tkt_.Refresh();
    } catch (const std::exception&) {
    }
  }
  // A copy would put the journal back a second time, perhaps while the first object's run still
  // needs the range.
  TIoDrChain(const TIoDrChain&) = delete;
  TIoDrChain& operator=(const TIoDrChain&) = delete;

 private:
  TDm& dm_;
};

}  // namespace

// Adds its two buttons to the row the caller passes in and owns no layout itself. The Excel
// handler's result is dropped by the lambda.
void TIoForm::BuildIoDrControls(QHBoxLayout* row) {
  QWidget* page = Page("IoTs");
  IoDailyRptBn = new QPushButton("出納 明細表", page);
  IoDailyRptBn->setObjectName("IoDailyRptBn");
  IoDailyExcelBn = new QPushButton("Excel", page);
  IoDailyExcelBn->setObjectName("IoDailyExcelBn");
  row->addWidget(IoDailyRptBn);
  row->addWidget(IoDailyExcelBn);
  connect(IoDailyRptBn, &QPushButton::clicked, this, [this] { IoDailyRptBnClick(); });
  connect(IoDailyExcelBn, &QPushButton::clicked, this, [this] { IoDailyExcelBnClick(); });
}

// Shared by the print and the workbook, so both ask the same questions in the same order. An empty
// result means the user backed out or no range was obtained, and the callers stop without touching
// a table.
std::optional<printing::TIoDrOptions> TIoForm::IoDrStart() {
  // The answer has three outcomes: below zero abandons the run, zero goes on without the note
  // lines, above zero adds them.
  const int answer = ui::Dialogs().ConfirmCancel("是否列印 應收付票據明細? ");
  if (answer < 0) return std::nullopt;
  printing::TIoDrOptions o;
  o.notesDetail = answer > 0;
  if (!IoRepRange(o.from, o.to)) return std::nullopt;
  const TsEdit* pos[4] = {IoDailyRep_Y3Ed, IoDailyRep_Y4Ed, IoDailyRep_Y5Ed, IoDailyRep_Y6Ed};
  // An edit that has not been built counts as an empty text, so the options can be filled without
  // it.
  for (int i = 0; i < 4; ++i) o.positions[i] = pos[i] ? pos[i]->text().toStdString() : std::string();
  return o;
}

void TIoForm::IoDailyRptBnClick() {
  if (!Dm) return;
  const auto o = IoDrStart();
  if (!o) return;
  try {
    // Declared before the report and the host, so it is destroyed after them and the range holds
    // for as long as the report reads the journal.
    TIoDrChain chain(*Dm, o->from, o->to);
    printing::TIoDrRep rep(Dm->IoDaily_, Dm->IoDaily_RelTkt_, Dm->Tkt_, *o);
    const printing::UsingRepHost host(this);
    rep.PrintOrPreview(this);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Returns true only once the workbook has been closed successfully. Cancelled boxes, a busy job
// and errors all give false, and an abort does so without a message.
bool TIoForm::IoDailyExcelBnClick() {
  if (!Dm || !BaseDm) return false;
  const auto o = IoDrStart();
  if (!o) return false;
  const std::string& to = o->to;
  // The position is checked because substr throws when it starts beyond the end. 20240131 gives
  // 2024, 01 and 31, while a shorter date leaves the missing parts empty.
  auto part = [&to](size_t at, size_t n) { return at < to.size() ? to.substr(at, n) : std::string(); };
  const std::string name = QDir::currentPath().toStdString() + "/" + CoName + "_出納明細表_" + part(0, 4) + "_" +
                           part(4, 2) + "_" + part(6, 2) + ".xlsx";
  // Tested before the journal is ranged, so a click during another job leaves the tables as that
  // job has them.
  if (TJobGuard::Busy()) return false;
  try {
    TIoDrChain chain(*Dm, o->from, o->to);
    setWindowTitle(QString::fromStdString("產生 Excel : " + name));
    TExportSheet sheet(ExcelRg->CurrentText());
    TSaveFileBox& box = BaseDm->SaveFileBox;
    box.FileName = name;
    box.Filter = "Excel (*.xlsx)|*.xlsx";
    if (!box.Execute()) return false;
    // Copied out because the save box belongs to the shared data module and the name is needed
    // again for the closing message.
    const std::string chosen = box.FileName;
    TJobGuard guard(this, "出納明細表");
    if (!guard.Started()) return false;
    if (!sheet.Open(chosen)) return false;
    if (TExcelFile* x = sheet.Excel()) {
      x->SetOrientation(1);
      x->SetMargins(0, 0, 2, 0, 0, 0);
      for (const char* c : {"A", "B", "C", "D", "F", "G", "H", "I", "J"}) x->SetColumnWidth(c, 10);
      x->SetColumnWidth("E", 30);
    }
    sheet.Titles(RepTitle + printing::IoDrHeading(o->to) + " " + o->from + "~" + o->to,
                 "單位名稱 : " + CoName + "  產生日期 : " + TodayYmd + " ");
    sheet.Headers({"憑單項號", "出納別", "增減", "金額別", "摘要", "現金", "銀存", "應收票據", "應付票據", "借貸"});
    using V = TExportSheet::Value;
    printing::TIoDrTotals totals;
    TsTable& d = Dm->IoDaily_;
    TsTable& links = Dm->IoDaily_RelTkt_;
    TsTable& notes = Dm->Tkt_;
    auto str = [](db::DataSet& ds, const std::string& f) { return ds.FieldByName(f).AsString(); };
    auto money = [](double v) { return FormatMoney(v, "%.0n"); };
    for (d.First(); !d.Eof(); d.Next()) {
      const std::string kind = str(d, FldMnyTp);
      // These lines are passed over before anything is added, so they appear neither as rows nor
      // in the totals.
      if (kind == "----") continue;
      const std::string date = str(d, FldIoDate);
      const double mny = d.FieldByName(FldMny).AsFloat();
      // The item number joins month and day, day number and item: 20240115 with 3 and 2 becomes
      // 0115-3-2. A date of four characters or fewer leaves the first part empty.
      std::vector<V> row{V{(date.size() > 4 ? date.substr(4, 4) : std::string()) + "-" +
                           std::to_string(d.FieldByName(FldIoDayNo).AsInteger()) + "-" +
                           std::to_string(d.FieldByName(FldIoItemNo).AsInteger())},
                         V{str(d, FldIoTp)}, V{str(d, FldIncDec)}, V{kind}, V{str(d, FldNote)},
                         V{"0", false}, V{"0", false}, V{"0", false}, V{"0", false}, V{str(d, FldDrCr)}};
      const printing::TIoDrKind k = printing::IoDrKindOf(kind);
      // Index 5 is the cash column, so kinds 0 to 3 land on cash, bank, notes receivable and notes
      // payable. A kind without a column keeps the four zeros but is still passed to the totals.
      if (k.column != printing::kIoDrNone) row[5 + k.column] = V{money(mny), false};
      totals.Add(kind, str(d, FldDrCr), mny);
      sheet.Row(row);
      if (o->notesDetail) {
        // The notes follow the links through a link of this run only.
        for (links.First(); !links.Eof(); links.Next()) {
          const std::string tktNo = str(links, FldTktNo);
          std::vector<V> n(10);
          n[1] = V{tktNo};
          // A link whose note is not found still gets its row, with the number alone. The
          // bracketed note amounts are for display and do not enter the totals.
          if (notes.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(tktNo)})) {
            const std::string side = str(notes, FldIoTp);
            const std::string amount = "[" + money(notes.FieldByName(FldMny).AsFloat()) + "]";
            if (side == "收") {
              n[4] = V{"[" + str(notes, FldNote) + "]"};
              n[7] = V{amount, false};
            } else if (side == "付") {
              n[4] = V{"(" + str(notes, FldNote) + ")(" + str(notes, "受款人") + ")"};
              n[8] = V{amount, false};
            }
          }
          sheet.Row(n);
        }
      }
      guard.Progress(std::to_string(sheet.RowsWritten()));
    }
    auto total = [&](const char* a, double v) {
      std::vector<V> r(10);
      r[0] = V{a, false};
      r[4] = V{money(v), false};
      sheet.Row(r);
    };
    total("借方合計：", totals.debit);
    total("貸方合計：", totals.credit);
    const char* titles[3] = {"增加合計：", "減少合計：", "合計："};
    for (int i = 0; i < 3; ++i) {
      std::vector<V> r(10);
      r[4] = V{titles[i], false};
      for (int c = 0; c < 4; ++c) {
        // The third row is the net of the first two, column by column: an increase of 500 and a
        // decrease of 200 show 300.
        const double v = i == 0 ? totals.increase[c] : i == 1 ? totals.decrease[c] : totals.increase[c] - totals.decrease[c];
        r[5 + c] = V{money(v), false};
      }
      sheet.Row(r);
    }
    if (!sheet.Close()) return false;
    ui::Dialogs().Message(chosen + " 完成");
    return true;
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  return false;
}
