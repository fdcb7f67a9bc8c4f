// The bank-account page 銀行帳號: the pair's cash and bank accounts, the cash and bank balance
// statement (figures computed by IoBankFigures and stored in the rows, printed by Br_Rep) and
// its workbook. The print and the workbook hold the bank-account table's lock while they run.
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

#include "cashier/Io.h"
#include "foundation/cbn.h"
#include "cashier/IoBankStat.h"
#include "cashier/IoTktMon.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/PriDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"
#include "printing/TktMonRep.h"

namespace {
// Shown when TBankLock cannot take the table and also when storing the figures runs into a lock.
const char* const kBankLocked = "銀行帳號檔 他人鎖定中, 請稍後再試, 謝謝";

// The bank-account table's write lock for one print or export, released on every way out.
class TBankLock {
 public:
  // A refused lock does not throw: the caller has to ask Held() before it goes on. Other errors
  // pass through, and nothing is held then.
  explicit TBankLock(db::Database& data) : data_(data) {
    try {
      data_.GetSession().LockTable(data_, "BankAc.DB");
      held_ = true;
    } catch (const db::ELockError&) {
    }
  }
  // Unlocks only what this object locked, so a refused instance leaves the other holder's lock
  // alone. Errors stop here because an exception leaving a destructor would end the program.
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

// Creates the controls, ties the two grids to their data sources where the data modules exist, and
// connects the signals last. Filling BankAccKeyBox changes its current index, which would already
// run BankAccKeyBoxChange if it were connected earlier.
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
  // BankAccKeyBoxChange compares these texts to choose the sort field, so a changed caption has to
  // be changed there too.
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
    // The width doubles as the mark of an amount: a text column set to 90 would turn right-aligned
    // as well.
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
  grid->addLayout(top, 0, 0, 1, 2);
  grid->addWidget(BankAccDg, 1, 0);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);

  // The payable notes of a month, per due day of the current account.
  auto* notes = new QVBoxLayout;
  auto* monRow = new QHBoxLayout;
  monRow->addWidget(new QLabel("應付票統計年月:", page));
  TktMonEd = new TsEdit(page);
  TktMonEd->setObjectName("TktMonEd");
  TktMonEd->setFixedWidth(70);
  monRow->addWidget(TktMonEd);
  notes->addLayout(monRow);
  auto* bnRow = new QHBoxLayout;
  TktMonBn = new QPushButton("統計", page);
  TktMonBn->setObjectName("TktMonBn");
  TktMonRepBn = new QPushButton("列印", page);
  TktMonRepBn->setObjectName("TktMonRepBn");
  bnRow->addWidget(TktMonBn);
  bnRow->addWidget(TktMonRepBn);
  notes->addLayout(bnRow);
  TktMonDg = new TsDbGrid(page);
  TktMonDg->setObjectName("TktMonDg");
  TktMonDg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (PriDm) TktMonDg->SetDataSource(&PriDm->TktMonDs);
  {
    std::vector<TsDbColumn> monCols(2);
    monCols[0].FieldName = "日期";
    monCols[0].TitleCaption = "到期日";
    monCols[0].Width = 70;
    monCols[1].FieldName = "應付票日計";
    monCols[1].TitleCaption = "應付票日計";
    monCols[1].Width = 100;
    monCols[1].Alignment = TsAlignment::Right;
    for (auto& c : monCols) c.ReadOnly = true;
    TktMonDg->SetColumns(monCols);
  }
  TktMonDg->setFixedWidth(210);
  notes->addWidget(TktMonDg, 1);
  grid->addLayout(notes, 1, 1);
  connect(TktMonEd, &QLineEdit::returnPressed, this, [this] { TktMonBnClick(); });
  connect(TktMonBn, &QPushButton::clicked, this, [this] { TktMonBnClick(); });
  connect(TktMonRepBn, &QPushButton::clicked, this, [this] { TktMonRepBnClick(); });
  connect(BankAccKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { BankAccKeyBoxChange(); });
  // The lambda drops the signal's checked flag, which in a direct connection would arrive as
  // exportOnly.
  connect(BankRepBn, &QPushButton::clicked, this, [this] { BankRepBnClick(); });
  connect(BankExcelBn, &QPushButton::clicked, this, [this] { BankExcelBnClick(); });
}

void TIoForm::BankTsShow() {
  BankAccKeyBoxChange();
  if (Dm && Dm->BankAcc_.Active()) Dm->BankAcc_.Refresh();
}

// Sorts the accounts by the chosen field within company and account set. The table is closed while
// its order changes, and the range on the pair is set again once it is open. A text that matches
// none of the three leaves table and title as they were.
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

// Copies the pair's rows as they are stored, so the figures must have been written by
// BankRepBnClick before. It turns the filter off and leaves the cursor at the end; the callers
// switch the data source off around it and back on. Rows of all kinds are returned, and the choice
// of cash or bank is applied later.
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

// Checks the dates, computes and stores the figures, asks which kind to list and then prints. With
// exportOnly the printing is left out, and BankExcelBnClick goes on from the stored rows and
// BankRepKind. False means a check failed, another job was running, storing failed or the question
// was cancelled.
bool TIoForm::BankRepBnClick(bool exportOnly) {
  if (!Dm || TJobGuard::Busy()) return false;
  TDm& d = *Dm;
  // Eof and Bof together mean an empty company table; the date then stays blank and the check
  // below refuses it.
  std::string init = AcDm && AcDm->Co_.Active() && !(AcDm->Co_.Eof() && AcDm->Co_.Bof())
                         ? AcDm->Co_.FieldByName("IoInitDate").AsString()
                         : std::string();
  if (Trim(init).empty() || !CheckDate(init, false)) {
    ui::Dialogs().Message("請於 [公司]視窗內 填入 [出納期初餘額基準日]");
    return false;
  }
  std::string last = BankLastDayEd->text().toStdString(), today = BankThisDayEd->text().toStdString();
  if (!CheckDate(last, true)) return false;
  // The opening amounts hold as of the base date, so no earlier balance can be worked out. With a
  // base date of 20240131, an entry of 20240115 becomes 20240131, and IoBankFigures then answers
  // with the opening amount. Comparing text works because compact dates sort by day.
  if (last < init) last = init;
  BankLastDayEd->setText(QString::fromStdString(last));
  if (!CheckDate(today, true)) return false;
  BankThisDayEd->setText(QString::fromStdString(today));

  TsTable& t = d.BankAcc_;
  const std::string order = t.IndexFieldNames();
  std::string error;
  {
    // The block ends the job before a message or the question about the kind appears.
    TJobGuard guard(this, "結存明細表");
    if (!guard.Started()) return false;
    const bool wasEnabled = d.BankAccDs.Enabled();
    d.BankAccDs.SetEnabled(false);
    // wasEnabled is captured by value: it is declared after guard and so is already gone when
    // guard is destroyed.
    guard.OnExit([&d, wasEnabled] { d.BankAccDs.SetEnabled(wasEnabled); });
    try {
      // The call returns the complete list before the first row is edited, so the rows written
      // here cannot influence the figures.
      for (const TBankFigures& f : IoBankFigures(d.Data(), CurCoNo, CurTp, init, last, today)) {
        guard.Progress(f.AccNo);
        // An account that is not found is passed over; the others are still stored.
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
      // Cancel gives up only the row being edited; rows posted before it are not taken back here.
      if (t.State() != db::DataSetState::Browse) t.Cancel();
      error = e.what();
    }
  }
  if (!error.empty()) {
    ui::Dialogs().Message(error);
    return false;
  }
  // Set before the question, so a cancelled one leaves 合併 as the kind.
  BankRepKind = "3";
  const auto answer = ui::Dialogs().Input("現金銀存表", "1.現金  2.銀存  3.合併 ", "3");
  if (!answer) return false;
  // Anything but "1" or "2" counts as "3", a blank or "4" included.
  BankRepKind = *answer == "1" || *answer == "2" ? *answer : "3";
  if (!exportOnly) {
    // Taken only after the figures are posted, and held until PrintOrPreview has returned, because
    // the report runs inside this scope.
    TBankLock lock(d.Data());
    if (!lock.Held()) {
      ui::Dialogs().Message(kBankLocked);
    } else {
      d.BankAccDs.SetEnabled(false);
      // Declared before the report, sums and rows outlive it, since locals are destroyed in
      // reverse order.
      printing::TBankStatSums sums;
      std::unique_ptr<report::MemoryDataSource> rows;
      auto rep = printing::BuildBrRep(BankStatRows(), BankRepKind, Io_PrnDateChk->isChecked(), sums, rows);
      d.BankAccDs.SetEnabled(true);
      rep->PrintOrPreview(HostNoPreview(), this);
    }
  }
  // Reopens the table in the order saved at the start, because BankStatRows has dropped the filter
  // and moved the cursor to the end.
  t.Close();
  t.SetIndexFieldNames(order);
  t.Open();
  TDm::RangeOnPair(t);
  d.BankAccDs.SetEnabled(true);
  RulesOn = true;
  return true;
}

// Lets BankRepBnClick store the figures and ask for the kind, then takes the lock itself and
// writes the sheet from the stored rows. Each early return releases the lock and switches the data
// source on again through the destructors.
void TIoForm::BankExcelBnClick() {
  if (!Dm || !BankRepBnClick(true)) return;
  TDm& d = *Dm;
  TBankLock lock(d.Data());
  if (!lock.Held()) {
    ui::Dialogs().Message(kBankLocked);
    return;
  }
  d.BankAccDs.SetEnabled(false);
  // Being declared after lock, enable is destroyed first: the data source is on again before the
  // table is unlocked.
  struct TEnable {
    db::DataSource& s;
    ~TEnable() { s.SetEnabled(true); }
  } enable{d.BankAccDs};
  const std::vector<printing::TBankStatRow> rows = BankStatRows();
  // BankRepBnClick writes the same two dates into each row it stores, so the first row speaks for
  // the statement; without rows both stay blank.
  const std::string last = rows.empty() ? "" : rows.front().LastDay, thisDay = rows.empty() ? "" : rows.front().ThisDay;
  const std::string kindTitle = (BankRepKind == "1"   ? std::string("現金結存明細表")
                                 : BankRepKind == "2" ? std::string("銀存結存明細表")
                                                      : std::string("現金與銀存結存明細表")) +
                                "_" + last + "~" + thisDay;
  // Padded to eight characters because substr throws when it starts beyond the end of the text.
  // 20240131 becomes 2024_01_31 in the file name, and a blank day gives blanks between the
  // underscores.
  const std::string day = thisDay + std::string(8 - std::min<size_t>(8, thisDay.size()), ' ');
  const std::string proposed = QDir::currentPath().toStdString() + "/" + CoName + "_現金與銀存結存明細表_" +
                               day.substr(0, 4) + "_" + day.substr(4, 2) + "_" + day.substr(6, 2) + ".xlsx";
  setWindowTitle(QString::fromStdString("產生 Excel : " + proposed));
  const auto file = ui::Dialogs().SaveFile("", proposed, "Excel (*.xlsx)");
  if (!file) return;
  TExportSheet sheet(ExcelRg->CurrentText());
  if (!sheet.Open(*file)) return;
  // Page layout is set only where the sheet has an Excel file behind it; the rows are written
  // either way.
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
    // Skipped before Add, so the totals cover just the accounts that are listed.
    if (!printing::BankStatListed(r, BankRepKind)) continue;
    sums.Add(r);
    sheet.Row({{r.Name, true}, money(r.Last, "%.0n"), money(r.In, "%.0n"), money(r.Out, "%.0n"), money(r.Now, "%.0n")});
    setWindowTitle(QString::number(sheet.RowsWritten()));
  }
  // Each v points at four sums inside sums, in the order of the amount headers: previous balance,
  // increase, decrease, closing balance.
  const struct {
    const char* label;
    const double* v;
  } totals[] = {{"銀存合計：", sums.Bank}, {"現金+銀存：", sums.CashBank}, {"應收合計：", sums.Receivable}, {"應付合計：", sums.Payable}};
  for (const auto& l : totals)
    sheet.Row({{l.label, true}, money(l.v[0], "%.2n"), money(l.v[1], "%.2n"), money(l.v[2], "%.2n"), money(l.v[3], "%.2n")});
  if (sheet.Close()) ui::Dialogs().Message(*file + " 完成");
}

// Counts one month's payable notes by steering the notes page: it sets that page's controls, has
// it list the notes, sums the list per account and day, and stores the result in the work table
// and in the accounts' 應付票月計. The settings stay on the notes page afterwards.
void TIoForm::TktMonBnClick() {
  if (!Dm || !PriDm || TJobGuard::Busy()) return;
  std::string ym = TktMonEd->text().toStdString();
  if (!CheckYearMonth(ym, true)) return;
  if (Trim(ym).empty()) return;
  TktMonEd->setText(QString::fromStdString(ym));
  TDm& d = *Dm;
  // The notes page lists the month's payable notes that are not voided; what else the user
  // left on that page narrows them too.
  std::string first, last;
  MonthRange(ym, first, last, "");
  TktKeyBox->setCurrentIndex(2);  // 到期日;票據號碼
  TktDayEd->setText(QString::fromStdString(first));
  TktDay2Ed->setText(QString::fromStdString(last));
  TktMadeDayEd->clear();
  TktMadeDay2Ed->clear();
  TktRg1->SetItemIndex(1);
  TktRg3->SetItemIndex(2);
  TktRg4->SetItemIndex(1);
  // The controls must be set before this call, which lists by them. If it fails, the count ends
  // here with the previous work table untouched.
  if (!TktRg1Click()) return;
  TsTable& mon = PriDm->TktMon_;
  std::string error;
  {
    TJobGuard guard(this, "應付票據月統計");
    if (!guard.Started()) return;
    const bool bankOn = d.BankAccDs.Enabled(), monOn = PriDm->TktMonDs.Enabled();
    d.BankAccDs.SetEnabled(false);
    PriDm->TktMonDs.SetEnabled(false);
    // Detached from its master, the work table does not follow the account cursor, which moves
    // through all accounts below.
    mon.Close();
    mon.SetMasterSource(nullptr);
    // bankOn and monOn are copied because they are gone before guard is destroyed; d and mon are
    // declared outside the block and can be held by reference.
    guard.OnExit([&d, &mon, bankOn, monOn] {
      // The rows of the account current in the page's grid.
      mon.SetMasterSource(&d.BankAccDs);
      mon.SetMasterFields("Cono;Tp;" + FldAccNo);
      mon.Open();
      d.BankAccDs.SetEnabled(bankOn);
      PriDm->TktMonDs.SetEnabled(monOn);
      if (d.BankAcc_.Active()) d.BankAcc_.First();
    });
    // The rows of every pair go: the table holds one month's count at a time.
    if (!PriDm->Q_.RunSql(" delete from TktMon ")) error = PriDm->Q_.SqlError();
    // Day rows and 合計 rows in one write of the work table, then each account's month total.
    auto count = [&] {
      // The walk moves the cursor of the notes page's own table, so its controls are held still
      // meanwhile. Both the normal way and the catch enable them again, which keeps the calls
      // paired.
      d.Tkt_.DisableControls();
      std::vector<TTktDay> days;
      try {
        days = IoPayableNotesByDay(d.Tkt_);
      } catch (...) {
        d.Tkt_.EnableControls();
        throw;
      }
      d.Tkt_.EnableControls();
      std::map<std::string, double> month;
      db::Database& pri = *PriDm->Q_.GetDatabase();
      const std::string insert =
          "INSERT INTO TktMon (Cono, Tp, \"帳號\", \"日期\", \"應付票日計\") VALUES (?1, ?2, ?3, ?4, ?5)";
      // Covers the work table's rows only; the accounts are updated after the commit. For one
      // account, notes of 500 and 300 due on one day and 200 on another give day rows of 800 and
      // 200, a 合計 row of 1000 and an 應付票月計 of 1000.
      pri.StartTransaction();
      try {
        for (const TTktDay& day : days) {
          guard.Progress(day.AccNo + " " + day.Day);
          pri.ExecDirect(insert, {CurCoNo, CurTp, day.AccNo, day.Day, day.Sum});
          month[day.AccNo] += day.Sum;
        }
        TsTable& bank = d.BankAcc_;
        TDm::RangeOnPair(bank);
        // Gathered during the walk and written after it, as editing relocates the same cursor. An
        // account without notes is included with 0, which clears the total of an earlier count.
        std::vector<std::pair<std::string, double>> totals;
        for (bank.First(); !bank.Eof(); bank.Next()) {
          const std::string accNo = bank.FieldByName("帳號").AsString();
          // count is asked first because month[accNo] alone would add an entry for each account
          // without notes.
          const double sum = month.count(accNo) ? month[accNo] : 0;
          if (sum > 0) pri.ExecDirect(insert, {CurCoNo, CurTp, accNo, std::string("合計"), sum});
          totals.emplace_back(accNo, sum > 0 ? sum : 0);
        }
        pri.Commit();
        for (const auto& [accNo, sum] : totals) {
          if (!bank.Locate("Cono;Tp;帳號", {db::Value(CurCoNo), db::Value(CurTp), db::Value(accNo)})) continue;
          bank.Edit();
          bank.FieldByName("應付票月計").SetAsFloat(sum);
          bank.Post();
        }
      } catch (...) {
        // An error while the accounts are being updated comes after the commit, so there is
        // nothing to roll back and the work table keeps its new rows.
        if (pri.InTransaction()) pri.Rollback();
        throw;
      }
    };
    if (error.empty()) {
      try {
        count();
      } catch (const std::exception& e) {
        // Drops an unfinished edit before the exit step moves the account cursor.
        if (d.BankAcc_.State() != db::DataSetState::Browse) d.BankAcc_.Cancel();
        error = e.what();
      }
    }
  }
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
}

// Prints what the last count stored and counts nothing itself, so 統計 has to have run for the month
// in TktMonEd, whose text goes to the report.
void TIoForm::TktMonRepBnClick() {
  if (!Dm || !PriDm) return;
  std::vector<printing::TTktMonAccount> accounts;
  TsTable& bank = Dm->BankAcc_;
  Dm->BankAccDs.SetEnabled(false);
  TDm::RangeOnPair(bank);
  for (bank.First(); !bank.Eof(); bank.Next())
    accounts.push_back({bank.FieldByName("帳號").AsString(), bank.FieldByName("帳戶名稱").AsString(),
                        bank.FieldByName("應付票月計").AsFloat(), bank.FieldByName("餘額").AsFloat()});
  Dm->BankAccDs.SetEnabled(true);
  std::vector<printing::TTktMonDay> days;
  TsQuery& q = PriDm->Q_;
  // In byte order 合計 sorts after a day written in digits, so an account's total follows its days.
  // If the query cannot be opened, days stays empty and the report is built from the accounts
  // alone.
  if (q.OpenSql("select \"帳號\", \"日期\", \"應付票日計\" from TktMon where Cono = :c and Tp = :t order by Cono, Tp, "
                "\"帳號\", \"日期\"",
                {db::Value(CurCoNo), db::Value(CurTp)}))
    for (q.First(); !q.Eof(); q.Next()) days.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsFloat()});
  q.Close();
  printing::TTktMonRep rep = printing::BuildTktMonRep(accounts, days, TktMonEd->text().toStdString());
  rep.report->PrintOrPreview(HostNoPreview(), this);
}
