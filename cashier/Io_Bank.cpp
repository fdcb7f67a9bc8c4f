// The bank-account page 銀行帳號: the pair's cash and bank accounts, the cash and bank balance
// statement (figures computed by IoBankFigures and stored in the rows, printed by Br_Rep) and
// its workbook. The print and the workbook hold the bank-account table's lock while they run.
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "cashier/Io.h"
#include "cashier/IoBankStat.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

namespace {
const char* const kBankLocked = "銀行帳號檔 他人鎖定中, 請稍後再試, 謝謝";

// The bank-account table's write lock for one print or export, released on every way out.
class TBankLock {
 public:
  explicit TBankLock(db::Database& data) : data_(data) {
    try {
      data_.GetSession().LockTable(data_, "BankAc.DB");
      held_ = true;
    } catch (const db::ELockError&) {
    }
  }
  ~TBankLock() {
    if (!held_) return;
    try {
      data_.GetSession().UnlockTable(data_, "BankAc.DB");
    } catch (...) {
    }
  }
  bool Held() const { return held_; }

 private:
  db::Database& data_;
  bool held_ = false;
};
}  // namespace

void TIoForm::BuildBankPage() {
  QWidget* page = Page("BankTs");
  auto* grid = new QGridLayout(page);
  BankAccDn = new TsDbNavigator(page);
  BankAccDn->setObjectName("BankAccDn");
  for (int b = 0; b < TsDbNavigator::kButtons; ++b) {
    using N = TsDbNavigator;
    BankAccDn->ButtonAt(static_cast<N::Button>(b))
        ->setVisible(b == N::nbInsert || b == N::nbDelete || b == N::nbPost || b == N::nbCancel);
  }
  BankAccKeyBox = new TsComboBox(page);
  BankAccKeyBox->setObjectName("BankAccKeyBox");
  BankAccKeyBox->addItems({"帳號", "帳戶名稱", "會計科目"});
  BankLastDayEd = new TsEdit(page);
  BankLastDayEd->setObjectName("BankLastDayEd");
  BankLastDayEd->setFixedWidth(90);
  BankThisDayEd = new TsEdit(page);
  BankThisDayEd->setObjectName("BankThisDayEd");
  BankThisDayEd->setFixedWidth(90);
  BankRepBn = new QPushButton("現金與銀存 結存明細表", page);
  BankRepBn->setObjectName("BankRepBn");
  BankRepBn->setToolTip("請於過帳後列印");
  BankExcelBn = new QPushButton("Excel", page);
  BankExcelBn->setObjectName("BankExcelBn");
  BankAccDg = new TsDbGrid(page);
  BankAccDg->setObjectName("BankAccDg");
  if (Dm) {
    BankAccDn->SetDataSource(&Dm->BankAccDs);
    BankAccDg->SetDataSource(&Dm->BankAccDs);
  }
  // The amounts (and only they) are 90 wide and right-aligned.
  struct Col {
    const char* field;
    const char* title;
    int width;
  };
  std::vector<TsDbColumn> cols;
  for (const Col& c : {Col{"帳號", "帳號", 110}, Col{"帳戶名稱", "帳戶名稱", 150}, Col{"餘額", "餘額", 90},
                       Col{"應付票月計", "應付票月計", 90}, Col{"科目", "科目", 70}, Col{"帳戶性質", "帳戶性質", 60},
                       Col{"上日結存", "上日結存", 90}, Col{"本期收入", "本期收入", 90}, Col{"本期支出", "本期支出", 90},
                       Col{"本日結存", "本日結存", 90}, Col{"上結存日", "上結存日", 70}, Col{"本結存日", "本結存日", 70},
                       Col{"Prn", "列印", 40}}) {
    TsDbColumn col;
    col.FieldName = c.field;
    col.TitleCaption = c.title;
    col.Width = c.width;
    if (c.width == 90) col.Alignment = TsAlignment::Right;
    cols.push_back(col);
  }
  BankAccDg->SetColumns(cols);

  auto* top = new QHBoxLayout;
  top->addWidget(BankAccDn);
  top->addWidget(BankAccKeyBox);
  top->addWidget(HelpButton(page, "Cbn13", "出納銀行帳號"));
  top->addWidget(new QLabel("上結存日", page));
  top->addWidget(BankLastDayEd);
  top->addWidget(new QLabel("本結存日", page));
  top->addWidget(BankThisDayEd);
  top->addWidget(BankRepBn);
  top->addWidget(BankExcelBn);
  top->addStretch(1);
  grid->addLayout(top, 0, 0);
  grid->addWidget(BankAccDg, 1, 0);
  grid->setRowStretch(1, 1);
  connect(BankAccKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { BankAccKeyBoxChange(); });
  connect(BankRepBn, &QPushButton::clicked, this, [this] { BankRepBnClick(); });
  connect(BankExcelBn, &QPushButton::clicked, this, [this] { BankExcelBnClick(); });
}

void TIoForm::BankTsShow() {
  BankAccKeyBoxChange();
  if (Dm && Dm->BankAcc_.Active()) Dm->BankAcc_.Refresh();
}

void TIoForm::BankAccKeyBoxChange() {
  if (!Dm) return;
  const std::string item = BankAccKeyBox->currentText().toStdString();
  std::string field;
  if (item == "帳號") field = "帳號";
  else if (item == "帳戶名稱") field = "帳戶名稱";
  else if (item == "會計科目") field = FldAcNo;
  else return;
  const std::string order = "Cono;Tp;" + field;
  setWindowTitle(QString::fromStdString(order + "[" + CurCoNo + CurTp + "]"));
  TsTable& t = Dm->BankAcc_;
  t.Close();
  t.SetIndexFieldNames(order);
  t.Open();
  TDm::RangeOnPair(t);
}

std::vector<printing::TBankStatRow> TIoForm::BankStatRows() {
  std::vector<printing::TBankStatRow> rows;
  TsTable& t = Dm->BankAcc_;
  t.SetFiltered(false);
  TDm::RangeOnPair(t);
  for (t.First(); !t.Eof(); t.Next()) {
    printing::TBankStatRow r;
    r.AccNo = t.FieldByName("帳號").AsString();
    r.Name = t.FieldByName("帳戶名稱").AsString();
    r.Type = t.FieldByName("帳戶性質").AsString();
    r.Prn = t.FieldByName("Prn").AsString();
    r.Last = t.FieldByName("上日結存").AsFloat();
    r.In = t.FieldByName("本期收入").AsFloat();
    r.Out = t.FieldByName("本期支出").AsFloat();
    r.Now = t.FieldByName("本日結存").AsFloat();
    r.LastDay = t.FieldByName("上結存日").AsString();
    r.ThisDay = t.FieldByName("本結存日").AsString();
    rows.push_back(std::move(r));
  }
  return rows;
}

bool TIoForm::BankRepBnClick(bool exportOnly) {
  if (!Dm || TJobGuard::Busy()) return false;
  TDm& d = *Dm;
  std::string init = AcDm && AcDm->Co_.Active() && !(AcDm->Co_.Eof() && AcDm->Co_.Bof())
                         ? AcDm->Co_.FieldByName("IoInitDate").AsString()
                         : std::string();
  if (Trim(init).empty() || !CheckDate(init, false)) {
    ui::Dialogs().Message("請於 [公司]視窗內 填入 [出納期初餘額基準日]");
    return false;
  }
  std::string last = BankLastDayEd->text().toStdString(), today = BankThisDayEd->text().toStdString();
  if (!CheckDate(last, true)) return false;
  if (last < init) last = init;
  BankLastDayEd->setText(QString::fromStdString(last));
  if (!CheckDate(today, true)) return false;
  BankThisDayEd->setText(QString::fromStdString(today));

  TsTable& t = d.BankAcc_;
  const std::string order = t.IndexFieldNames();
  std::string error;
  {
    TJobGuard guard(this, "結存明細表");
    if (!guard.Started()) return false;
    const bool wasEnabled = d.BankAccDs.Enabled();
    d.BankAccDs.SetEnabled(false);
    guard.OnExit([&d, wasEnabled] { d.BankAccDs.SetEnabled(wasEnabled); });
    try {
      for (const TBankFigures& f : IoBankFigures(d.Data(), CurCoNo, CurTp, init, last, today)) {
        guard.Progress(f.AccNo);
        if (!t.Locate("Cono;Tp;帳號", {db::Value(CurCoNo), db::Value(CurTp), db::Value(f.AccNo)})) continue;
        t.Edit();
        t.FieldByName("上日結存").SetAsFloat(f.Last);
        t.FieldByName("本期收入").SetAsFloat(f.In);
        t.FieldByName("本期支出").SetAsFloat(f.Out);
        t.FieldByName("本日結存").SetAsFloat(f.Now);
        t.FieldByName("上結存日").SetAsString(last);
        t.FieldByName("本結存日").SetAsString(today);
        t.Post();
      }
    } catch (const db::ELockError&) {
      // Another workstation prints or exports the statement: the same words as its refusal.
      if (t.State() != db::DataSetState::Browse) t.Cancel();
      error = kBankLocked;
    } catch (const std::exception& e) {
      if (t.State() != db::DataSetState::Browse) t.Cancel();
      error = e.what();
    }
  }
  if (!error.empty()) {
    ui::Dialogs().Message(error);
    return false;
  }
  BankRepKind = "3";
  const auto answer = ui::Dialogs().Input("現金銀存表", "1.現金  2.銀存  3.合併 ", "3");
  if (!answer) return false;
  BankRepKind = *answer == "1" || *answer == "2" ? *answer : "3";
  if (!exportOnly) {
    TBankLock lock(d.Data());
    if (!lock.Held()) {
      ui::Dialogs().Message(kBankLocked);
    } else {
      d.BankAccDs.SetEnabled(false);
      printing::TBankStatSums sums;
      std::unique_ptr<report::MemoryDataSource> rows;
      auto rep = printing::BuildBrRep(BankStatRows(), BankRepKind, Io_PrnDateChk->isChecked(), sums, rows);
      d.BankAccDs.SetEnabled(true);
      rep->PrintOrPreview(HostNoPreview(), this);
    }
  }
  t.Close();
  t.SetIndexFieldNames(order);
  t.Open();
  TDm::RangeOnPair(t);
  d.BankAccDs.SetEnabled(true);
  RulesOn = true;
  return true;
}

void TIoForm::BankExcelBnClick() {
  if (!Dm || !BankRepBnClick(true)) return;
  TDm& d = *Dm;
  TBankLock lock(d.Data());
  if (!lock.Held()) {
    ui::Dialogs().Message(kBankLocked);
    return;
  }
  d.BankAccDs.SetEnabled(false);
  struct TEnable {
    db::DataSource& s;
    ~TEnable() { s.SetEnabled(true); }
  } enable{d.BankAccDs};
  const std::vector<printing::TBankStatRow> rows = BankStatRows();
  const std::string last = rows.empty() ? "" : rows.front().LastDay, thisDay = rows.empty() ? "" : rows.front().ThisDay;
  const std::string kindTitle = (BankRepKind == "1"   ? std::string("現金結存明細表")
                                 : BankRepKind == "2" ? std::string("銀存結存明細表")
                                                      : std::string("現金與銀存結存明細表")) +
                                "_" + last + "~" + thisDay;
  const std::string day = thisDay + std::string(8 - std::min<size_t>(8, thisDay.size()), ' ');
  const std::string proposed = QDir::currentPath().toStdString() + "/" + CoName + "_現金與銀存結存明細表_" +
                               day.substr(0, 4) + "_" + day.substr(4, 2) + "_" + day.substr(6, 2) + ".xlsx";
  setWindowTitle(QString::fromStdString("產生 Excel : " + proposed));
  const auto file = ui::Dialogs().SaveFile("", proposed, "Excel (*.xlsx)");
  if (!file) return;
  TExportSheet sheet(ExcelRg->CurrentText());
  if (!sheet.Open(*file)) return;
  if (TExcelFile* x = sheet.Excel()) {
    x->SetOrientation(1);
    x->SetMargins(0, 0, 2, 0, 0, 0);
    x->SetColumnWidth("A", 30);
    for (const char* c : {"B", "C", "D", "E"}) x->SetColumnWidth(c, 10);
  }
  sheet.Titles(RepTitle + kindTitle, "單位名稱 : " + CoName + "  產生日期 : " + TodayYmd + " ");
  sheet.Headers({"帳戶名稱", "上日結存", "本期共增", "本期共減", "本日結存"});
  printing::TBankStatSums sums;
  auto money = [](double v, const char* fmt) { return TExportSheet::Value{FormatMoney(v, fmt), false}; };
  for (const auto& r : rows) {
    if (!printing::BankStatListed(r, BankRepKind)) continue;
    sums.Add(r);
    sheet.Row({{r.Name, true}, money(r.Last, "%.0n"), money(r.In, "%.0n"), money(r.Out, "%.0n"), money(r.Now, "%.0n")});
    setWindowTitle(QString::number(sheet.RowsWritten()));
  }
  const struct {
    const char* label;
    const double* v;
  } totals[] = {{"銀存合計：", sums.Bank}, {"現金+銀存：", sums.CashBank}, {"應收合計：", sums.Receivable}, {"應付合計：", sums.Payable}};
  for (const auto& l : totals)
    sheet.Row({{l.label, true}, money(l.v[0], "%.2n"), money(l.v[1], "%.2n"), money(l.v[2], "%.2n"), money(l.v[3], "%.2n")});
  if (sheet.Close()) ui::Dialogs().Message(*file + " 完成");
}
