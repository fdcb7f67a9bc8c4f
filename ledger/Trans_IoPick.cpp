// Taking cashier vouchers into the ledger: the side panel ExtPgc_IoTs and the tab
// ChkrPgc_IoTs show the cashier vouchers of one date (TDm's Io_ and IoChkr_); 選整張 makes a
// new journal voucher of the current cashier voucher, one entry per line, 選一筆 appends the
// current line to the current journal voucher. The journal key goes back into the cashier
// rows, their note links and (whole pick) invoices, and what was taken is marked 勾選 "V".
//
// The journal rows go through the ledger module's rules; the cross keys of the cashier lines,
// note links and invoices of the whole pick are direct, parameterised updates. Each pick is
// one transaction: a refused post or a failed update leaves nothing of the pick behind (a
// retry would otherwise add the earlier lines a second time), and its message comes after
// the rollback. The questions are asked before the transaction opens.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTabWidget>

#include "foundation/BaseDmUnit.h"
#include "foundation/sTable.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace {

std::string Str(const db::DataSet& t, const std::string& f) { return t.FieldByName(f).AsString(); }
bool Editing(const db::DataSet& t) {
  return t.Active() && (t.State() == db::DataSetState::Edit || t.State() == db::DataSetState::Insert);
}
bool HasRow(db::DataSet& t) { return t.Active() && !t.IsEmpty() && !t.Eof(); }
// A cashier header counts as taken once it names a journal date, a line likewise.
bool Taken(const std::string& date) { return Trim(date).size() >= 4; }
std::string Q(const std::string& field) { return "\"" + field + "\""; }

// The fields an entry copies from its cashier line; the whole pick also the counterparties.
const std::vector<std::string>& LineFields() {
  static const std::vector<std::string> f{FldIncDec, FldMny,     FldDrCr,     FldAcNo,    FldAcName,
                                          FldBankAccNo, FldNote, FldIoDate, FldIoDayNo, FldIoItemNo};
  return f;
}
const std::vector<std::string>& FlowFields() {
  static const std::vector<std::string> f{FldFlowNo, FldFlowName, "FlowNo2", "FlowName2"};
  return f;
}

// A journal entry's key as the cashier rows carry it.
struct EntryKey {
  db::Value date, dayNo, itemNo;
};
EntryKey KeyOf(const db::DataSet& entry) {
  return {entry.FieldByName(FldAcDate).GetValue(), entry.FieldByName(FldAcDayNo).GetValue(),
          entry.FieldByName(FldAcItemNo).GetValue()};
}

// The statement on the cashier module's query; a failure raises its text.
void Update(TsQuery& q, const std::string& sql, const std::vector<db::Value>& params) {
  if (!q.RunSql(sql, params)) throw db::EDatabaseError(q.SqlError());
}

// Runs write as one transaction of the ledger module's data. A refusal or failure rolls all
// of it back: the pending rows of cursors are cancelled, the module's memory of the last
// voucher's totals goes back with the rows, and every active cursor re-reads (as it also
// does after a commit, to show what the statements wrote); a failure's message comes after
// the rollback. True when committed. RulesOn is on again on every way out.
bool InOneWrite(TAcDm& a, const std::vector<db::DataSet*>& cursors, const std::function<void()>& write) {
  struct RulesBack {
    ~RulesBack() { RulesOn = true; }
  } rulesBack;
  db::Database& data = a.Data();
  const double lastDebit = a.LastAcDebit, lastCredit = a.LastAcCredit;
  auto reread = [&] {
    for (db::DataSet* t : cursors)
      if (t->Active() && t->State() == db::DataSetState::Browse) t->Refresh();
  };
  bool done = false;
  try {
    data.StartTransaction();
    try {
      write();
      data.Commit();
      done = true;
    } catch (...) {
      for (auto it = cursors.rbegin(); it != cursors.rend(); ++it)
        if (Editing(**it)) (*it)->Cancel();
      data.Rollback();
      a.LastAcDebit = lastDebit;
      a.LastAcCredit = lastCredit;
      throw;
    }
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ShowWhenUnlocked(e.what());
  }
  reread();
  return done;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------------------

void TTransForm::BuildIoPickPages() {
  const auto headerColumns = [] {
    return Columns({{FldIoTp, ""},
                    {FldIoDate, ""},
                    {FldIoDayNo, ""},
                    {FldNote, ""},
                    {FldFirmNo, ""},
                    {FldFirm, ""},
                    {FldCash, ""},
                    {FldTktMny, ""},
                    {FldBankCollectMny, ""},
                    {FldTotalMny, ""},
                    {"AcDate", "傳票日期"},
                    {"AcDayno", "傳票日張"}});
  };
  const auto lineColumns = [] {
    return Columns({{FldIoItemNo, "項號"},
                    {FldNote, ""},
                    {FldMny, ""},
                    {FldMnyTp, ""},
                    {FldIncDec, ""},
                    {FldAcNo, ""},
                    {FldAcName, ""},
                    {FldDrCr, ""},
                    {FldBankAccNo, ""},
                    {FldFlowNo, "流量代號"},
                    {FldFlowName, "流量名稱"},
                    {FldFirm, ""},
                    {FldFirmNo, ""},
                    {FldAcDate, ""},
                    {FldAcDayNo, ""},
                    {FldAcItemNo, ""}});
  };
  // Only the journal key can be typed into the tab's grids, so a link can be mended by hand.
  const auto onlyEditable = [](TsDbGrid* g, std::initializer_list<std::string> fields) {
    for (TsDbColumn& c : g->Columns())
      c.ReadOnly = std::find(fields.begin(), fields.end(), c.FieldName) == fields.end();
    g->ColumnsChanged();
  };

  QWidget* side = Page("ExtPgc_IoTs");
  auto* sl = PageLayout(side);
  auto* r1 = new QHBoxLayout;
  IoPickDateChk = new QCheckBox(side);
  IoPickDateChk->setObjectName("IoPickDateChk");
  r1->addWidget(IoPickDateChk);
  r1->addWidget(Label(side, "依憑單日期產生傳票"));
  r1->addStretch(1);
  auto* r2 = new QHBoxLayout;
  IoYearSe = Spin(side, "IoYearSe", 80, 3000);
  IoMonSe = Spin(side, "IoMonSe", 1, 12);
  IoDaySe = Spin(side, "IoDaySe", 1, 31);
  IoPick_SyncTransDateBn = Button(side, "IoPick_SyncTransDateBn", "傳票日期");
  IoPickBn = Button(side, "IoPickBn", "選整張");
  IoChkrPickBn = Button(side, "IoChkrPickBn", "選一筆");
  for (QWidget* w : std::initializer_list<QWidget*>{IoYearSe, IoMonSe, IoDaySe, IoPick_SyncTransDateBn, IoPickBn, IoChkrPickBn})
    r2->addWidget(w);
  r2->addStretch(1);
  sl->addLayout(r1);
  sl->addLayout(r2);
  AcIoDg = Grid(side, "AcIoDg");
  AcIoChkrDg = Grid(side, "AcIoChkrDg");
  sl->addWidget(AcIoDg, 1);
  sl->addWidget(AcIoChkrDg, 1);
  AcIoDg->ReadOnly = AcIoChkrDg->ReadOnly = true;

  QWidget* tab = Page("ChkrPgc_IoTs");
  auto* tl = PageLayout(tab);
  auto* t1 = new QHBoxLayout;
  auto* caption = Label(tab, "選取\n出納憑單");
  caption->setObjectName("IoPickLb");
  IoPickBn2 = Button(tab, "IoPickBn2", "選整張");
  IoChkrPickBn2 = Button(tab, "IoChkrPickBn2", "選一筆");
  IoYearSe2 = Spin(tab, "IoYearSe2", 80, 3000);
  IoMonSe2 = Spin(tab, "IoMonSe2", 1, 12);
  IoDaySe2 = Spin(tab, "IoDaySe2", 1, 31);
  IoYearSe2->setValue(88);
  for (QWidget* w : std::initializer_list<QWidget*>{caption, IoPickBn2, IoChkrPickBn2, IoYearSe2, IoMonSe2, IoDaySe2})
    t1->addWidget(w);
  t1->addStretch(1);
  tl->addLayout(t1);
  IoDg2 = Grid(tab, "IoDg2");
  IoChkrDg2 = Grid(tab, "IoChkrDg2");
  tl->addWidget(IoDg2, 1);
  tl->addWidget(IoChkrDg2, 1);

  for (TsDbGrid* g : {AcIoDg, IoDg2}) g->SetColumns(headerColumns());
  for (TsDbGrid* g : {AcIoChkrDg, IoChkrDg2}) g->SetColumns(lineColumns());
  onlyEditable(IoDg2, {"AcDate", "AcDayno"});
  onlyEditable(IoChkrDg2, {FldAcDate, FldAcDayNo, FldAcItemNo});
  if (Dm) {
    for (TsDbGrid* g : {AcIoDg, IoDg2}) g->SetDataSource(&Dm->IoDs);
    for (TsDbGrid* g : {AcIoChkrDg, IoChkrDg2}) g->SetDataSource(&Dm->IoChkrDs);
  }

  for (QSpinBox* s : {IoYearSe, IoMonSe, IoDaySe, IoYearSe2, IoMonSe2, IoDaySe2}) {
    connect(s, &QSpinBox::valueChanged, this, [this, s](int) { IoYearSeChange(s); });
    new EventHook(s, [this, s](QEvent* e) {
      if (e->type() != QEvent::KeyPress) return false;
      const int key = static_cast<QKeyEvent*>(e)->key();
      IoYearSeKeyDown(s, key == Qt::Key_Enter ? Qt::Key_Return : key);
      return false;
    });
  }
  connect(IoPick_SyncTransDateBn, &QPushButton::clicked, this, [this] { IoPick_SyncTransDateBnClick(); });
  for (QPushButton* b : {IoPickBn, IoPickBn2}) connect(b, &QPushButton::clicked, this, [this] { IoPickBnClick(); });
  for (QPushButton* b : {IoChkrPickBn, IoChkrPickBn2})
    connect(b, &QPushButton::clicked, this, [this] { IoChkrPickBnClick(); });
}

// ---------------------------------------------------------------------------------------
// The date shown
// ---------------------------------------------------------------------------------------

void TTransForm::IoYearSeChange(QObject* sender) {
  const bool tab = sender == IoYearSe2 || sender == IoMonSe2 || sender == IoDaySe2;
  QSpinBox* from[] = {tab ? IoYearSe2 : IoYearSe, tab ? IoMonSe2 : IoMonSe, tab ? IoDaySe2 : IoDaySe};
  QSpinBox* to[] = {tab ? IoYearSe : IoYearSe2, tab ? IoMonSe : IoMonSe2, tab ? IoDaySe : IoDaySe2};
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker quiet(to[i]);
    to[i]->setValue(from[i]->value());
  }
  const std::string date =
      Format("%4d", from[0]->value()) + Format("%2.2d", from[1]->value()) + Format("%2.2d", from[2]->value());
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] 選擇憑單日期 [" + date + "]"));
  if (!Dm) return;
  TDm& d = *Dm;
  d.IoDs.SetEnabled(true);
  d.IoChkrDs.SetEnabled(true);
  const db::Value co(CurCoNo), tp(CurTp), day(date);
  d.Io_.Close();
  d.Io_.SetIndexFieldNames("Cono;Tp;" + FldIoDate + ";" + FldIoDayNo);
  d.Io_.SetFiltered(false);
  d.Io_.Open();
  d.Io_.SetRange({co, tp, day}, {co, tp, day});
  d.IoChkr_.Close();
  d.IoChkr_.Open();
  d.IoRelTkt_.OpenIfClosed();
}

void TTransForm::IoYearSeKeyDown(QObject* sender, int key) {
  if (key == Qt::Key_Return) IoYearSeChange(sender);
}

void TTransForm::IoPick_SyncTransDateBnClick() {
  std::string date = TransDayEd->text().toStdString();
  if (!CheckDate(date, true)) return;
  if (Trim(date).empty() && AcDm && HasRow(AcDm->Ac_)) date = Str(AcDm->Ac_, FldAcDate);
  if (Trim(date).empty()) date = StartYmd;
  auto part = [&](size_t at, size_t n) {
    return at < date.size() ? StrToIntDef(date.substr(at, n), 0) : 0;
  };
  {
    const QSignalBlocker q1(IoYearSe), q2(IoMonSe), q3(IoDaySe);
    IoYearSe->setValue(part(0, 4));
    IoMonSe->setValue(part(4, 2));
    IoDaySe->setValue(part(6, 2));
  }
  IoYearSeChange(IoYearSe);
}

// ---------------------------------------------------------------------------------------
// The picks
// ---------------------------------------------------------------------------------------

void TTransForm::IoPickBnClick() {
  if (!AcDm || !Dm) return;
  TAcDm& a = *AcDm;
  TDm& d = *Dm;
  TsTable &ac = a.Ac_, &chkr = a.AcChkr_, &io = d.Io_, &lines = d.IoChkr_;
  if (!HasRow(io)) return;
  if (Taken(Str(io, "AcDate")) && !ui::Dialogs().Confirm("這張憑單，已經被選取過，要繼續嗎？")) return;
  std::string date = IoPickDateChk->isChecked() ? Format("%4d", IoYearSe->value()) + Format("%2.2d", IoMonSe->value()) +
                                                      Format("%2.2d", IoDaySe->value())
                                                : TransDayEd->text().toStdString();
  if (!CheckDate(date, true)) return;
  // What is being typed is kept before the day browse reopens the headers.
  if (chkr.State() == db::DataSetState::Insert && !chkr.Modified()) chkr.Cancel();
  if (!PostPending(chkr) || !PostPending(ac)) return;
  TransDayEd->setText(QString::fromStdString(date));
  TransDayEdKeyDown(Qt::Key_Return);

  // The lines as they are now: the updates below must not move the cursor being read.
  std::vector<std::vector<db::Value>> taken;
  std::vector<std::string> fields = LineFields();
  fields.insert(fields.end(), FlowFields().begin(), FlowFields().end());
  lines.OpenIfClosed();
  for (lines.First(); !lines.Eof(); lines.Next()) {
    std::vector<db::Value>& row = taken.emplace_back();
    for (const std::string& f : fields) row.push_back(lines.FieldByName(f).GetValue());
  }
  const std::string headerNote = Str(io, FldNote);
  const db::Value co(CurCoNo), tp(CurTp);
  TsQuery& q = d.Qry1_;
  const std::string where =
      " where CoNo = :co and Tp = :tp and " + Q(FldIoDate) + " = :d and " + Q(FldIoDayNo) + " = :n and " + Q(FldIoItemNo) + " = :i";
  const std::string setKey = Q(FldAcDate) + " = :ad, " + Q(FldAcDayNo) + " = :an, " + Q(FldAcItemNo) + " = :ai";

  InOneWrite(a, {&ac, &chkr, &io, &lines, &d.IoRelTkt_, &a.AcRelTkt_, &a.AcInv_}, [&] {
    ac.Append();
    ac.FieldByName(FldNote).SetAsString(headerNote);
    ac.Post();
    for (const auto& row : taken) {
      chkr.Append();
      for (size_t i = 0; i < fields.size(); ++i) chkr.FieldByName(fields[i]).SetValue(row[i]);
      chkr.Post();
      const EntryKey k = KeyOf(chkr);
      // The line's own key: 憑單日期, 憑單日張, 憑單項號 sit at 7, 8 and 9 of LineFields.
      const std::vector<db::Value> lineKey{co, tp, row[7], row[8], row[9]};
      std::vector<db::Value> p{k.date, k.dayNo, k.itemNo, db::Value(std::string("V"))};
      p.insert(p.end(), lineKey.begin(), lineKey.end());
      Update(q, "update IoChkr set " + setKey + ", " + Q(FldTick) + " = :v" + where, p);
      p = {k.date, k.dayNo, k.itemNo};
      p.insert(p.end(), lineKey.begin(), lineKey.end());
      Update(q, "update TktRel set " + setKey + where, p);
      Update(q,
             "update Inv set AcDate = :ad, AcDayNo = :an, AcItemNo = :ai where CoNo = :co and Tp = :tp and "
             "IoDate = :d and IoDayNo = :n and IoItemNo = :i",
             p);
    }
    io.Edit();
    io.FieldByName(FldTick).SetAsString("V");
    io.FieldByName("AcDate").SetAsString(Str(ac, FldAcDate));
    io.FieldByName("AcDayno").SetValue(ac.FieldByName(FldAcDayNo).GetValue());
    io.Post();
  });
}

void TTransForm::IoChkrPickBnClick() {
  if (!AcDm || !Dm) return;
  TAcDm& a = *AcDm;
  TDm& d = *Dm;
  TsTable &ac = a.Ac_, &chkr = a.AcChkr_, &line = d.IoChkr_, &links = d.IoRelTkt_;
  if (!HasRow(line)) return;
  if (Taken(Str(line, FldAcDate)) && !ui::Dialogs().Confirm("這張憑單，已經被選取過，要繼續嗎？")) return;
  if (chkr.State() == db::DataSetState::Insert && !chkr.Modified()) chkr.Cancel();
  if (!PostPending(chkr) || !PostPending(ac)) return;
  std::vector<db::Value> row;
  for (const std::string& f : LineFields()) row.push_back(line.FieldByName(f).GetValue());

  InOneWrite(a, {&ac, &chkr, &d.Io_, &line, &links, &a.AcRelTkt_, &a.AcInv_}, [&] {
    chkr.Append();
    chkr.FieldByName(FldCoNo).SetAsString(CurCoNo);
    chkr.FieldByName(FldTp).SetAsString(CurTp);
    for (size_t i = 0; i < row.size(); ++i) chkr.FieldByName(LineFields()[i]).SetValue(row[i]);
    chkr.Post();
    const EntryKey k = KeyOf(chkr);
    auto putKey = [&k](db::DataSet& t) {
      t.FieldByName(FldAcDate).SetValue(k.date);
      t.FieldByName(FldAcDayNo).SetValue(k.dayNo);
      t.FieldByName(FldAcItemNo).SetValue(k.itemNo);
    };
    line.Edit();
    putKey(line);
    line.FieldByName(FldTick).SetAsString("V");
    line.Post();
    links.OpenIfClosed();
    for (links.First(); !links.Eof(); links.Next()) {
      links.Edit();
      putKey(links);
      links.Post();
    }
  });
}
