// The offset-record rule and the offset window. Every change of a record ends in
// TOffsetBook's recomputation of both sides, so the open amounts follow the records whatever
// path changed them (an application here, a hand edit or delete in the records window).
#include "data/EraseForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

// Set at the end of the constructor, so it names the window built last; the destructor clears it
// only while it still names the window being destroyed.
TEraseForm* EraseForm = nullptr;
bool RepNoPreview = false;
bool RepPrnDate = true;

namespace {

std::string Num(double v) { return report::FormatMask(v, ""); }
// Applied after each subtraction so that binary residue never looks like an open amount. With two
// decimals, 0.8 - 0.7 - 0.1 leaves about 8e-17 unrounded, which the list's test for an amount
// above 0 would accept.
double Round(double v) { return RoundDecimals(v, RoundMnyd); }

// The full key of an entry under the current company and type. The order is fixed: it must match
// the parameters of the where-clauses below and the leading fields of the indexes it is used on as
// a range.
std::vector<db::Value> PairKey(const TEntryKey& k) {
  return {db::Value(CurCoNo), db::Value(CurTp), db::Value(k.date), db::Value(k.dayNo), db::Value(k.itemNo)};
}

// Values are bound by position, so the parts must be joined in the order in which their parameters
// appear in the statement.
std::vector<db::Value> Concat(std::vector<db::Value> a, const std::vector<db::Value>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Only the three entry parts, for the second key in a statement or index where PairKey has already
// given company and type.
std::vector<db::Value> KeyParams(const TEntryKey& k) {
  return {db::Value(k.date), db::Value(k.dayNo), db::Value(k.itemNo)};
}

// Where-clauses on the current pair and one key.
const std::string kOpenWhere = "Cono = :co and Tp = :tp and AcDate = :d and AcDayno = :n and AcItemno = :i";
// It shares its parameter names with kOpenWhere, so a statement uses one of the two and spells the
// other side's key out with names of its own (:pd, :pn, :pi or :ad, :an, :ai).
const std::string kPaidWhere = "Cono = :co and Tp = :tp and PaidDate = :d and PaidDayno = :n and PaidItemno = :i";
const std::string kEntryWhere = "CoNo = :co and Tp = :tp and 傳票日期 = :d and 傳票日張 = :n and 傳票項號 = :i";

// A column the dataset lacks reads as empty text here, so optional columns such as the vendor and
// flow code do not stop an offset.
std::string Text(const db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}

// A read or write of the records that failed throws: taken as "nothing applied", a failed
// read would let an item be settled twice.
bool Checked(const TsQuery& q, bool result) {
  // A false result with no error text only means that no row was found. It is passed on, and each
  // caller turns it into 0, false or an empty list.
  if (!result && !q.SqlError().empty()) throw db::EDatabaseError(q.SqlError());
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------

std::string TEntryKey::Text() const { return date + "-" + std::to_string(dayNo) + "-" + std::to_string(itemNo); }

// For rows of the entry table. The two functions after it take the same kind of key from either
// side of an offset record, so keys from both tables can be used interchangeably.
TEntryKey EntryKeyOf(const db::DataSet& e) {
  return {e.FieldByName(FldAcDate).AsString(), static_cast<int>(e.FieldByName(FldAcDayNo).AsInteger()),
          static_cast<int>(e.FieldByName(FldAcItemNo).AsInteger())};
}

TEntryKey OpenKeyOf(const db::DataSet& r) {
  return {r.FieldByName("AcDate").AsString(), static_cast<int>(r.FieldByName("AcDayno").AsInteger()),
          static_cast<int>(r.FieldByName("AcItemno").AsInteger())};
}

TEntryKey PaidKeyOf(const db::DataSet& r) {
  return {r.FieldByName("PaidDate").AsString(), static_cast<int>(r.FieldByName("PaidDayno").AsInteger()),
          static_cast<int>(r.FieldByName("PaidItemno").AsInteger())};
}

// ---------------------------------------------------------------------------------------
// The offset-record rule
// ---------------------------------------------------------------------------------------

double TOffsetBook::AppliedToItem(const TEntryKey& open, const TEntryKey* exceptPaid) {
  TsQuery q(data_);
  // Without exceptPaid this is everything applied to the item. With it, the record of that one
  // settling entry is left out, which answers how much others have taken: with 300 from A and 200
  // from B, excluding A gives 200.
  std::string sql = "select sum(PaidedMny) from PaidRec where " + kOpenWhere;
  std::vector<db::Value> p = PairKey(open);
  if (exceptPaid) {
    sql += " and not (PaidDate = :pd and PaidDayno = :pn and PaidItemno = :pi)";
    p = Concat(p, KeyParams(*exceptPaid));
  }
  if (!Checked(q, q.OpenSql(sql, p))) return 0;
  return q.Fields(0).AsFloat();
}

// The mirror of AppliedToItem: what one settling entry has given out over all items, optionally
// without the record on exceptOpen.
double TOffsetBook::AppliedBySettling(const TEntryKey& paid, const TEntryKey* exceptOpen) {
  TsQuery q(data_);
  std::string sql = "select sum(PaidedMny) from PaidRec where " + kPaidWhere;
  std::vector<db::Value> p = PairKey(paid);
  if (exceptOpen) {
    sql += " and not (AcDate = :ad and AcDayno = :an and AcItemno = :ai)";
    p = Concat(p, KeyParams(*exceptOpen));
  }
  if (!Checked(q, q.OpenSql(sql, p))) return 0;
  return q.Fields(0).AsFloat();
}

// Both keys together pick a single record; 0 when the pair has none. Callers add this back to what
// the settling entry has left, because applying again to the same item replaces the record and
// does not add a second one.
double TOffsetBook::RecordAmount(const TEntryKey& open, const TEntryKey& paid) {
  TsQuery q(data_);
  if (!Checked(q, q.OpenSql("select PaidedMny from PaidRec where " + kOpenWhere +
                     " and PaidDate = :pd and PaidDayno = :pn and PaidItemno = :pi",
                 Concat(PairKey(open), KeyParams(paid)))))
    return 0;
  return q.Fields(0).AsFloat();
}

bool TOffsetBook::EntryAmount(const TEntryKey& key, double& amount) {
  TsQuery q(data_);
  // When the entry is not stored, amount keeps the caller's value and false is returned, so a
  // missing entry can be told from one whose amount is 0.
  if (!Checked(q, q.OpenSql("select " + FldMny + " from AcChkr where " + kEntryWhere, PairKey(key)))) return false;
  amount = q.Fields(0).AsFloat();
  return true;
}

namespace {

// One offset record seen from one side: other is the key on the opposite side, which the
// recomputation needs to address the record again.
struct RecRow {
  TEntryKey other;
  double paided = 0;
  double startMny = 0;  // AcMny or PaidMny as stored
};

// The records of one side's key, ordered by the other side's key.
std::vector<RecRow> ReadRecords(db::Database& data, const TEntryKey& key, bool asItem) {
  TsQuery q(data);
  // Both queries deliver their five columns in the same positions, so one loop reads either. The
  // order by decides which record carries which running balance, and must be stable for repeated
  // recomputation to give the same figures.
  const std::string sql =
      asItem ? "select PaidDate, PaidDayno, PaidItemno, PaidedMny, AcMny from PaidRec where " + kOpenWhere +
                   " order by PaidDate, PaidDayno, PaidItemno"
             : "select AcDate, AcDayno, AcItemno, PaidedMny, PaidMny from PaidRec where " + kPaidWhere +
                   " order by AcDate, AcDayno, AcItemno";
  std::vector<RecRow> rows;
  if (!Checked(q, q.OpenSql(sql, PairKey(key)))) return rows;
  for (; !q.Eof(); q.Next())
    rows.push_back({{q.Fields(0).AsString(), static_cast<int>(q.Fields(1).AsInteger()),
                     static_cast<int>(q.Fields(2).AsInteger())},
                    q.Fields(3).AsFloat(),
                    q.Fields(4).AsFloat()});
  q.Close();
  return rows;
}

}  // namespace

// Walks the item's records in key order and writes the running balance into each, then the final
// one into the entry. An entry of 1000 with records of 300 and 200 gets AcLeftMny 700 and 500, and
// MnyLeft 500.
double TOffsetBook::RecomputeItem(const TEntryKey& open) {
  // The records are read inside the scope as well, so the balances come from the same records that
  // are then rewritten. An error thrown by Checked leaves before Commit.
  db::Database::WriteScope scope(data_, "PaidRec");
  const std::vector<RecRow> rows = ReadRecords(data_, open, true);
  double amount = 0;
  const bool stored = EntryAmount(open, amount);
  // If the entry itself is gone, the start amount kept in its first record stands in for it, so
  // the remaining records still get balances; with no records either it is 0.
  if (!stored) amount = rows.empty() ? 0 : rows.front().startMny;
  double t = amount;
  TsQuery w(data_);
  for (const RecRow& r : rows) {
    t = Round(t - r.paided);
    // AcMny is written again along with the balance, which carries a changed entry amount into all
    // its records. The values of the set clause come first in the parameters, then the item's key,
    // then the settling key.
    Checked(w, w.RunSql("update PaidRec set AcLeftMny = :t, AcMny = :m where " + kOpenWhere +
                 " and PaidDate = :pd and PaidDayno = :pn and PaidItemno = :pi",
             Concat(Concat({db::Value(t), db::Value(amount)}, PairKey(open)), KeyParams(r.other))));
  }
  // With no records left, t is still the full amount, so deleting the last record opens the entry
  // again completely.
  if (stored)
    Checked(w, w.RunSql("update AcChkr set MnyLeft = :t where " + kEntryWhere, Concat({db::Value(t)}, PairKey(open))));
  scope.Commit();
  return t;
}

// The same walk from the settling side, filling PaidLeftMny and PaidMny. A settling entry of 500
// that gave 200 and 300 ends with records showing 300 and 0, and with MnyLeft 0.
double TOffsetBook::RecomputeSettling(const TEntryKey& paid) {
  db::Database::WriteScope scope(data_, "PaidRec");
  const std::vector<RecRow> rows = ReadRecords(data_, paid, false);
  double amount = 0;
  const bool stored = EntryAmount(paid, amount);
  // As in RecomputeItem, a settling entry that is no longer stored is replaced by the amount its
  // first record kept.
  if (!stored) amount = rows.empty() ? 0 : rows.front().startMny;
  double r = amount;
  TsQuery w(data_);
  for (const RecRow& row : rows) {
    r = Round(r - row.paided);
    Checked(w, w.RunSql("update PaidRec set PaidLeftMny = :r, PaidMny = :m where " + kPaidWhere +
                 " and AcDate = :ad and AcDayno = :an and AcItemno = :ai",
             Concat(Concat({db::Value(r), db::Value(amount)}, PairKey(paid)), KeyParams(row.other))));
  }
  if (stored)
    Checked(w, w.RunSql("update AcChkr set MnyLeft = :r where " + kEntryWhere, Concat({db::Value(r)}, PairKey(paid))));
  scope.Commit();
  return r;
}

// A changed record alters the open amount of exactly two entries, its item and its settling entry.
// The outer scope spans both recomputations, which open scopes of their own.
void TOffsetBook::RecomputePair(const TEntryKey& open, const TEntryKey& paid) {
  db::Database::WriteScope scope(data_, "PaidRec");
  RecomputeItem(open);
  RecomputeSettling(paid);
  scope.Commit();
}

// Lists the records that name the entry on either side, each as item key / settling key, for
// example [D-3-1 / E-5-2] with D and E as the dates. An empty list means that no record refers to
// it.
std::vector<std::string> TOffsetBook::RecordsNaming(const TEntryKey& key) {
  std::vector<std::string> out;
  TsQuery q(data_);
  const std::string sql =
      "select AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno from PaidRec where Cono = :co and Tp = :tp "
      "and ((AcDate = :d and AcDayno = :n and AcItemno = :i) or (PaidDate = :d2 and PaidDayno = :n2 and "
      "PaidItemno = :i2)) order by AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno";
  // The entry's date, day and item numbers are bound twice, once for each side, while company and
  // type are bound once.
  if (!Checked(q, q.OpenSql(sql, Concat(PairKey(key), KeyParams(key))))) return out;
  for (; !q.Eof(); q.Next()) {
    const TEntryKey a{q.Fields(0).AsString(), static_cast<int>(q.Fields(1).AsInteger()),
                      static_cast<int>(q.Fields(2).AsInteger())};
    const TEntryKey p{q.Fields(3).AsString(), static_cast<int>(q.Fields(4).AsInteger()),
                      static_cast<int>(q.Fields(5).AsInteger())};
    out.push_back("[" + a.Text() + " / " + p.Text() + "]");
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------

namespace {

// ds may be null: the tables used only for writing records or for building the report have no grid
// to feed.
void SetUpTable(TsTable& t, db::Database& data, const char* name, const char* file, const std::string& chName,
                const std::string& index, db::DataSource* ds) {
  t.Name = name;
  t.SetDatabase(&data);
  t.SetTableName(file);
  t.chName = chName;
  t.SaveNow = true;
  t.SetIndexFieldNames(index);
  if (ds) ds->SetDataSet(&t);
}

struct ColSpec {
  const char* field;
  const char* title;
  int width;
};

}  // namespace

// Sets every button one way or the other, so the result does not depend on what was visible
// before. A position without a button is skipped.
void ShowOffsetNavButtons(TsDbNavigator& nav) {
  for (int b = 0; b < TsDbNavigator::kButtons; ++b) {
    const auto btn = static_cast<TsDbNavigator::Button>(b);
    const bool shown = btn == TsDbNavigator::nbFirst || btn == TsDbNavigator::nbLast ||
                       btn == TsDbNavigator::nbDelete || btn == TsDbNavigator::nbPost ||
                       btn == TsDbNavigator::nbCancel;
    if (QPushButton* p = nav.ButtonAt(btn)) p->setVisible(shown);
  }
}

// The order matters in three places: tables get their handlers before anything opens them, grids
// get their columns before the saved layout is restored, and the global pointer is set once the
// window is complete. The offset book works on the same database as the entries.
TEraseForm::TEraseForm(TAcDm& acDm, QWidget* parent) : QDialog(parent), ac_(acDm), book_(acDm.Data()) {
  setObjectName("EraseForm");
  setWindowTitle(QString::fromUtf8("沖 帳"));
  db::Database& data = ac_.Data();
  SetUpTable(Erase_, data, "Erase_", "AcChkr.DB", "傳票分錄-沖帳",
             "CoNo;Tp;" + FldAcNo + ";" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo, &EraseDs);
  // Three tables stand on the same record file: Paid_ shows the records of the settling entry,
  // BePaid_ those of the selected item, and Paid2_ finds and writes a single record without moving
  // either grid.
  SetUpTable(Paid_, data, "Paid_", "PaidRec.DB", "傳票分錄-沖帳紀錄", kPaidBySettling, &PaidDs);
  SetUpTable(BePaid_, data, "BePaid_", "PaidRec.DB", "傳票分錄-沖帳紀錄", "Cono;Tp;AcDate;AcDayno;AcItemno", &BePaidDs);
  SetUpTable(Paid2_, data, "Paid2_", "PaidRec.DB", "傳票分錄-沖帳紀錄", kPaidIndex, nullptr);
  SetUpTable(EraseRep_, data, "EraseRep_", "AcChkr.DB", "傳票分錄-沖帳",
             "CoNo;Tp;" + FldAcNo + ";" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo, nullptr);

  using DS = db::DataSet;
  Erase_.AfterOpen = [this](DS& ds) { Erase_AfterOpen(ds); };
  // The list only selects and ticks existing entries, so inserting and deleting end silently here.
  Erase_.BeforeInsert = [](DS&) { db::Abort(); };
  Erase_.BeforeDelete = [](DS&) { db::Abort(); };
  // The handlers of one post pass state along: BeforeEdit keeps the old tick, BeforePost decides
  // whether to apply and copies the item's values, OnWritten stores the record, and AfterPost
  // refreshes the display. pending_ tells the last two whether there is anything to do.
  Erase_.BeforeEdit = [this](DS& ds) { Erase_BeforeEdit(ds); };
  Erase_.BeforePost = [this](DS& ds) { Erase_BeforePost(ds); };
  Erase_.OnWritten = [this](bool) { Erase_Written(); };
  // A write that failed applied nothing; a post tried again decides anew.
  Erase_.OnPostError = [this](DS&, const std::exception&) { pending_ = false; };
  Erase_.AfterPost = [this](DS& ds) { Erase_AfterPost(ds); };
  for (TsTable* t : {&Paid_, &BePaid_}) t->AfterOpen = [this](DS& ds) { ac_.MnyDisplay(ds, {"PaidedMny", "AcLeftMny", "PaidLeftMny", "AcMny", "PaidMny"}); };
  // The open item's records follow the row selected in the list.
  EraseDs.OnDataChange = [this](db::DataSource&, db::Field* f) {
    // A null field means that the row or the whole dataset changed, not one value. Waiting for the
    // browse state keeps the record grids from reloading in the middle of an edit.
    if (f == nullptr && Erase_.State() == db::DataSetState::Browse) LoadPaidRecs();
  };

  // Page 沖帳.
  auto* top = new QVBoxLayout(this);
  Pgc = new QTabWidget(this);
  Pgc->setObjectName("Pgc");
  top->addWidget(Pgc);
  EraseTs = new QWidget;
  EraseTs->setObjectName("EraseTs");
  Pgc->addTab(EraseTs, QString::fromUtf8("沖帳"));
  RepTs = new QWidget(this);  // the report page is never shown
  RepTs->setObjectName("RepTs");
  RepTs->hide();
  auto* page = new QVBoxLayout(EraseTs);
  auto* bar = new QHBoxLayout;
  page->addLayout(bar);
  bar->addWidget(new QLabel(QString::fromUtf8("1.請先點選要被沖的分錄")));
  bar->addWidget(new QLabel(QString::fromUtf8("2.輸入欲沖金額:")));
  MnyWaitEd = new TsEdit;
  MnyWaitEd->setObjectName("MnyWaitEd");
  bar->addWidget(MnyWaitEd);
  EraseBn = new QPushButton(QString::fromUtf8("3.沖帳"));
  EraseBn->setObjectName("EraseBn");
  bar->addWidget(EraseBn);
  EraseRepBn = new QPushButton(QString::fromUtf8("未沖報表"));
  EraseRepBn->setObjectName("EraseRepBn");
  bar->addWidget(EraseRepBn);
  EraseRep_AllAcNoChk = new QCheckBox(QString::fromUtf8("所有科目"));
  EraseRep_AllAcNoChk->setObjectName("EraseRep_AllAcNoChk");
  bar->addWidget(EraseRep_AllAcNoChk);
  EraseDn = new TsDbNavigator;
  EraseDn->setObjectName("EraseDn");
  EraseDn->SetDataSource(&EraseDs);
  ShowOffsetNavButtons(*EraseDn);
  bar->addWidget(EraseDn);
  bar->addStretch();

  EraseDg = new TsDbGrid;
  EraseDg->setObjectName("EraseDg");
  EraseDg->SetDataSource(&EraseDs);
  const ColSpec listCols[] = {
      {"傳票日期", "立方傳票日期", 70}, {"傳票日張", "立方日張", 50}, {"傳票項號", "立方項號", 50},
      {"摘要", "立方摘要", 160},       {"金額", "立方金額", 80},     {"借貸", "立方借貸", 40},
      {"MnyLeft", "立方未沖金額", 80}, {"勾選", "立方勾選", 40},     {"FirmNo", "立方廠商", 70},
      {"科目", "立方科目", 70},        {"FlowNo", "立方流量代號", 80},
  };
  for (const ColSpec& c : listCols) {
    TsDbColumn& col = EraseDg->AddColumn(c.field, c.title, c.width);
    const std::string f = c.field;
    // MnyLeft is what the records leave: never typed.
    col.ReadOnly = !(f == "勾選" || f == "科目" || f == "FlowNo");
  }
  EraseDg->ColumnsChanged();
  page->addWidget(EraseDg, 3);

  RecPgc = new QTabWidget;
  RecPgc->setObjectName("RecPgc");
  BePaidDg = new TsDbGrid;
  BePaidDg->setObjectName("BePaidDg");
  BePaidDg->SetDataSource(&BePaidDs);
  AddRecordColumns(*BePaidDg);
  RecPgc->addTab(BePaidDg, QString::fromUtf8("立方沖帳紀錄"));
  auto* paidPage = new QWidget;
  auto* paidLay = new QVBoxLayout(paidPage);
  TitleLb = new QLabel;
  TitleLb->setObjectName("TitleLb");
  paidLay->addWidget(TitleLb);
  PaidDg = new TsDbGrid;
  PaidDg->setObjectName("PaidDg");
  PaidDg->SetDataSource(&PaidDs);
  AddRecordColumns(*PaidDg);
  paidLay->addWidget(PaidDg);
  RecPgc->addTab(paidPage, QString::fromUtf8("沖方沖帳紀錄"));
  page->addWidget(RecPgc, 2);

  QObject::connect(EraseBn, &QPushButton::clicked, this, [this] { EraseBnClick(); });
  QObject::connect(EraseRepBn, &QPushButton::clicked, this, [this] { EraseRepBnClick(); });
  QObject::connect(MnyWaitEd, &QLineEdit::returnPressed, this, [this] { MnyWaitEdEnter(); });

  // Restoring comes after all columns have been added, since the saved layout is applied to them.
  // Without BaseDm there is no settings store, and the built-in layout stays.
  if (BaseDm) RestoreGridLayouts(BaseDm->Inif, this, "EraseForm");
  pending_ = false;
  EraseForm = this;
}

TEraseForm::~TEraseForm() {
  if (BaseDm) SaveGridLayouts(BaseDm->Inif, this, "EraseForm");
  // A newer window may have taken over the global pointer; it must survive the destruction of this
  // one.
  if (EraseForm == this) EraseForm = nullptr;
}

// Shared by both record grids, so each shows the item's and the settling entry's side of a record,
// whichever side selected it.
void TEraseForm::AddRecordColumns(TsDbGrid& g) {
  const ColSpec cols[] = {
      {"AcDate", "立方傳票日期", 70},   {"AcDayno", "立方傳票日張", 50},  {"AcItemno", "立方傳票項號", 50},
      {"AcMny", "立方傳票金額", 80},    {"AcNote", "立方傳票摘要", 120},  {"AcLeftMny", "立方沖餘金額", 80},
      {"PaidedMny", "沖帳金額", 80},    {"PaidDate", "沖方傳票日期", 70}, {"PaidDayno", "沖方傳票日張", 50},
      {"PaidItemno", "沖方傳票項號", 50}, {"PaidMny", "沖方傳票金額", 80}, {"PaidNote", "沖方傳票摘要", 120},
      {"PaidLeftMny", "沖方剩餘金額", 80}, {"AcFirmNo", "立方廠編", 70},  {"PaidFirmNo", "沖方廠編", 70},
      {"AcFlowNo", "立方流量代號", 80}, {"PaidFlowNo", "沖方流量代號", 80},
  };
  for (const ColSpec& c : cols) g.AddColumn(c.field, c.title, c.width);
  g.ColumnsChanged();
}

// A layout saved before the counterparty and vendor columns existed lacks them.
void TEraseForm::EnsureExtraColumns() {
  // Runs at every show but changes something only once: a column that is present and editable is
  // left alone, and the grid is rebuilt only when changed is set.
  const ColSpec extra[] = {{"AcFirmNo", "立方廠編", 70},
                           {"PaidFirmNo", "沖方廠編", 70},
                           {"AcFlowNo", "立方流量代號", 80},
                           {"PaidFlowNo", "沖方流量代號", 80}};
  bool changed = false;
  for (const ColSpec& c : extra) {
    const int at = PaidDg->ColumnIndexOf(c.field);
    if (at >= 0) {
      if (PaidDg->Columns()[at].ReadOnly) {
        PaidDg->Columns()[at].ReadOnly = false;
        changed = true;
      }
      continue;
    }
    TsDbColumn& col = PaidDg->AddColumn(c.field, c.title, c.width);
    col.ReadOnly = false;
    col.Alignment = TsAlignment::Left;
    changed = true;
    WriteLog(std::string("會計更新顯示欄位 ") + PaidDg->objectName().toStdString() + " " + c.field + " " + c.title);
  }
  if (changed) PaidDg->ColumnsChanged();
}

void TEraseForm::showEvent(QShowEvent* event) {
  EnsureExtraColumns();
  LoadPaidRecs();
  QDialog::showEvent(event);
}

void TEraseForm::Erase_AfterOpen(db::DataSet& ds) {
  ac_.MnyDisplay(ds, {FldMny, FldRmny, FldMnyLeft});
  // A typed v is stored as V. Erase_BeforePost compares the tick with exactly V, so a lower-case
  // one would be saved without applying anything.
  if (db::Field* f = ds.FindField(FldTick))
    f->OnSetText = [](db::Field& fld, const std::string& text) { fld.SetAsString(QString::fromStdString(text).toUpper().toStdString()); };
}

void TEraseForm::OpenList() {
  Erase_.Close();
  Erase_.SetIndexFieldNames("CoNo;Tp;" + FldAcNo + ";" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
  // The filter gets its own copy of the side, so the rows it accepts change only when OpenList
  // runs again.
  const std::string side = normalSide_;
  Erase_.OnFilterRecord = [side](db::DataSet& ds, bool& accept) {
    // With no known side the list stays empty, so no entry can be chosen for an account whose
    // lookup failed. Fully settled entries, with 0 left, are left out too.
    accept = !side.empty() && ds.FieldByName(FldDrCr).AsString() == side && ds.FieldByName(FldMnyLeft).AsFloat() > 0;
  };
  Erase_.SetFiltered(true);
  Erase_.Open();
  // The range fixes the first three index fields, company, type and account; the rest of the index
  // orders the rows by date, day number and item number.
  Erase_.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(account_)},
                  {db::Value(CurCoNo), db::Value(CurTp), db::Value(account_)});
}

// What the settling entry can still give, worked out from its records and not from the stored
// MnyLeft: an entry of 1000 with records of 300 and 200 has 500. When only looking, the value set
// by OpenErase is returned as it is.
double TEraseForm::SettlingLeft() {
  if (looking_) return rest_;
  double amount = 0;
  // The amount in the open entry table comes first; the stored entry is read only when that table
  // has no row to offer.
  TsTable& e = ac_.AcChkr_;
  if (e.Active() && !e.IsEmpty())
    amount = e.FieldByName(FldMny).AsFloat();
  else if (!book_.EntryAmount(settling_, amount))
    return 0;
  return Round(amount - book_.AppliedBySettling(settling_));
}

double TEraseForm::ReadMnyWait() {
  std::string t = MnyWaitEd->text().toStdString();
  // The box may hold grouped digits: 1,500 is read as 1500. Text that is not a number falls back
  // to 0.
  ReplaceAll(t, ",", "");
  return SafeStrToFloat(t, 0);
}

void TEraseForm::ShowTitle(const std::string& prefix) {
  TsTable& e = ac_.AcChkr_;
  if (!e.Active() || e.IsEmpty()) {
    TitleLb->clear();
    return;
  }
  const std::string amount = Num(e.FieldByName(FldMny).AsFloat());
  std::string text;
  if (prefix.empty())
    text = "沖方來自：[" + e.FieldByName(FldAcDate).AsString() + "] [" + e.FieldByName(FldAcDayNo).AsString() + "] [" +
           e.FieldByName(FldAcItemNo).AsString() + "] [" + e.FieldByName(FldNote).AsString() + "] 金額[" + amount +
           "] 未沖金額[" + Num(rest_) + "] ";
  else
    text = prefix + "[" + e.FieldByName(FldAcDate).AsString() + "][" + e.FieldByName(FldAcDayNo).AsString() + "][" +
           e.FieldByName(FldAcItemNo).AsString() + "][" + e.FieldByName(FldNote).AsString() + "] 金額[" + amount +
           "] 未沖金額[" + Num(rest_) + "]";
  TitleLb->setText(QString::fromStdString(text));
}

// Prepares the window for one account and runs it. An amount of 0 or more is offered for applying;
// a negative one only opens the records for looking.
void TEraseForm::OpenErase(const std::string& account, double amount) {
  TsTable& e = ac_.AcChkr_;
  // Records name stored entries only: a settling entry being typed is posted first.
  if (amount >= 0 && (e.State() == db::DataSetState::Edit || e.State() == db::DataSetState::Insert)) {
    // A failed post leaves the window unopened, because the entry has no stored key for a record
    // to name. An abort is silent, while any other error is shown.
    try {
      e.Post();
    } catch (const db::EAbort&) {
      return;
    } catch (const std::exception& ex) {
      ui::Dialogs().Message(ex.what());
      return;
    }
  }
  account_ = account;
  // looking_ must be settled before rest_ is computed, since SettlingLeft depends on it. Without
  // an entry to settle from it is forced on, and rest_ is then simply the amount passed in.
  looking_ = amount < 0;
  const bool hasEntry = e.Active() && !e.IsEmpty();
  if (hasEntry) settling_ = EntryKeyOf(e);
  else looking_ = true;
  rest_ = looking_ ? amount : SettlingLeft();

  // Cleared first so that the side of a previously shown account cannot survive a lookup that
  // finds nothing.
  normalSide_.clear();
  std::string r;
  LookupCmd("科目表_[不開窗]以科目查名稱" + account, "", r);
  if (LookupFound(r)) {
    std::string side;
    // This command names no account, so it has to follow the lookup that found one.
    LookupCmd("科目表_正項方", "", side);
    normalSide_ = side;
  }
  if (amount >= 0) {
    MnyWait = amount;
    MnyWaitEd->setText(QString::fromStdString(Num(amount)));
  } else {
    MnyWait = -1;
    MnyWaitEd->clear();
  }
  setWindowTitle(QString::fromStdString(account + " / " + normalSide_ + " / ") + MnyWaitEd->text());
  ShowTitle("");
  OpenList();
  LoadPaidRecs();
  // When RunModal is set it is called in place of exec. Title, list and records are all loaded by
  // then.
  if (RunModal)
    RunModal(*this);
  else
    exec();
}

void TEraseForm::LoadPaidRecs() {
  Paid_.Close();
  Paid_.SetIndexFieldNames(kPaidBySettling);
  Paid_.Open();
  // A key used where there is no settling entry or no selected item. Ranging on it shows an empty
  // grid, where leaving the range off would show every record.
  const TEntryKey none{"\x01", -1, -1};
  const TEntryKey& s = looking_ ? none : settling_;
  Paid_.SetRange(PairKey(s), PairKey(s));
  BePaid_.Close();
  BePaid_.SetIndexFieldNames("Cono;Tp;AcDate;AcDayno;AcItemno");
  BePaid_.Open();
  const TEntryKey item = Erase_.Active() && !Erase_.IsEmpty() ? EntryKeyOf(Erase_) : none;
  BePaid_.SetRange(PairKey(item), PairKey(item));
}

// Pressing Enter only takes the number over. Both the button and the post read the box again, so
// the key is not required.
void TEraseForm::MnyWaitEdEnter() { MnyWait = ReadMnyWait(); }

void TEraseForm::EraseBnClick() {
  MnyWait = ReadMnyWait();
  if (!Erase_.Active() || Erase_.IsEmpty()) return;
  const TEntryKey item = EntryKeyOf(Erase_);
  // The pair's present record counts as available because it will be replaced. With 200 left and
  // 300 already on this item, up to 500 may be entered. For a negative look-only amount such as
  // -1, even a blank box (0) is more than is available and is refused.
  const double available = looking_ ? rest_ : SettlingLeft() + book_.RecordAmount(item, settling_);
  if (available < MnyWait) {
    ui::Dialogs().Message("沖方金額不足");
    return;
  }
  // Set before the edit because the item may already be ticked: V to V is no change for
  // Erase_BeforePost, which would then leave the record as it is.
  pending_ = true;
  try {
    Erase_.Edit();
    Erase_.FieldByName(FldTick).SetAsString("V");
    Erase_.Post();
  } catch (const db::EAbort&) {
    // The post handler may already have cancelled the edit, so Cancel is called only when the
    // table is still out of browse state.
    if (Erase_.State() != db::DataSetState::Browse) Erase_.Cancel();
  } catch (const std::exception& ex) {
    if (Erase_.State() != db::DataSetState::Browse) Erase_.Cancel();
    ui::Dialogs().Message(ex.what());
  }
  // Reset on every path, so that a later post of the same row for another column does not apply
  // the amount again.
  pending_ = false;
}

// Kept so that the post can tell a tick that was just set from one that was there before.
void TEraseForm::Erase_BeforeEdit(db::DataSet& ds) { oldTick_ = ds.FieldByName(FldTick).AsString(); }

void TEraseForm::Erase_BeforePost(db::DataSet& ds) {
  if (ds.FieldByName(FldTick).AsString() == "V") {
    // A tick typed straight into the grid applies just as the button does. Saving an already
    // ticked row after changing only its account or flow code does not.
    if (oldTick_ != "V") pending_ = true;
    if (pending_) {
      MnyWait = ReadMnyWait();
      const TEntryKey item = EntryKeyOf(ds);
      const double replaced = looking_ ? 0 : book_.RecordAmount(item, settling_);
      const double available = looking_ ? rest_ : SettlingLeft() + replaced;
      // The check is made again here because a tick typed in the grid never passes through
      // EraseBnClick.
      if (available < MnyWait) {
        pending_ = false;
        ds.Cancel();
        AcDmRefuse(ds, "沖方金額不足");
      }
      // Never more than is still open on the item, counting the record being replaced.
      const double open = Round(ds.FieldByName(FldMny).AsFloat() - book_.AppliedToItem(item, &settling_));
      // An item of 1000 with 700 applied by other entries can take 300 from this one, whatever
      // this one's own record holds now, so a typed 500 is cut to 300.
      if (MnyWait > open) MnyWait = open;
      if (MnyWait <= 0) pending_ = false;
    }
  }
  // Copied while ds still stands on the row being posted; Erase_Written builds the record from
  // these copies and does not read the list again.
  item_ = EntryKeyOf(ds);
  itemNote_ = Text(ds, FldNote);
  itemMny_ = ds.FieldByName(FldMny).AsFloat();
  itemFirm_ = Text(ds, FldFirmNo);
  itemFlow_ = Text(ds, FldFlowNo);
}

// Inside the 勾選 post's transaction: the record of the pair and both sides' open amounts, so
// that a tick never stands without its record (nor a record without its tick).
void TEraseForm::Erase_Written() {
  if (!pending_) return;
  TsTable& e = ac_.AcChkr_;
  {
    db::Database::WriteScope scope(ac_.Data(), "PaidRec");
    Paid2_.Close();
    Paid2_.SetIndexFieldNames(kPaidIndex);
    Paid2_.Open();
    // Company, type, item key, settling key: the same order as the names listed below, which the
    // loop pairs with these values by position.
    const std::vector<db::Value> key = Concat(PairKey(item_), KeyParams(settling_));
    // A pair has one record. If it exists its amount is overwritten, so applying 300 and later 200
    // to the same item leaves 200, not 500.
    if (Paid2_.FindKey(key)) {
      Paid2_.Edit();
    } else {
      Paid2_.Append();
      const char* names[] = {"Cono", "Tp", "AcDate", "AcDayno", "AcItemno", "PaidDate", "PaidDayno", "PaidItemno"};
      for (size_t i = 0; i < key.size(); ++i) Paid2_.FieldByName(names[i]).SetValue(key[i]);
    }
    Paid2_.FieldByName("AcMny").SetAsFloat(itemMny_);
    Paid2_.FieldByName("AcNote").SetAsString(itemNote_);
    Paid2_.FieldByName("AcFirmNo").SetAsString(itemFirm_);
    Paid2_.FieldByName("AcFlowNo").SetAsString(itemFlow_);
    // MnyWait has already been checked against the settling entry and cut to the item's open
    // amount in Erase_BeforePost. The two balance fields are not set here, as the recomputation
    // below fills them.
    Paid2_.FieldByName("PaidedMny").SetAsFloat(Round(MnyWait));
    Paid2_.FieldByName("PaidMny").SetAsFloat(e.FieldByName(FldMny).AsFloat());
    Paid2_.FieldByName("PaidNote").SetAsString(e.FieldByName(FldNote).AsString());
    Paid2_.FieldByName("PaidFirmNo").SetAsString(Text(e, FldFirmNo));
    Paid2_.FieldByName("PaidFlowNo").SetAsString(Text(e, FldFlowNo));
    try {
      Paid2_.Post();
    } catch (...) {
      // Takes the table out of its edit state, then passes the error on so that the post of the
      // tick fails with it.
      Paid2_.Cancel();
      throw;
    }
    Paid2_.Close();
    // Both sides of every record the settling entry holds.
    restAfter_ = book_.RecomputeSettling(settling_);
    // The records are read again after the new one was stored, so the item just applied to is
    // among those recomputed.
    for (const RecRow& r : ReadRecords(ac_.Data(), settling_, false)) book_.RecomputeItem(r.other);
    scope.Commit();
  }
}

void TEraseForm::Erase_AfterPost(db::DataSet&) {
  if (!pending_) return;
  pending_ = false;
  // The new rest is taken over only now that the post has succeeded; until then it waits in
  // restAfter_, so a failed post leaves the displayed rest unchanged.
  rest_ = restAfter_;
  TsTable& e = ac_.AcChkr_;
  // The settling entry shows what it has left; an entry still being typed gets it in its
  // buffer (its own post stores it).
  if (e.State() == db::DataSetState::Browse)
    e.Refresh();
  else if (e.State() == db::DataSetState::Edit || e.State() == db::DataSetState::Insert)
    e.FieldByName(FldMnyLeft).SetAsFloat(rest_);
  ShowTitle("沖方：");
  // Re-reads the open amounts written by the recomputation, so an item settled in full drops out
  // of the filtered list. The record grids are loaded afterwards because they follow the row then
  // selected.
  Erase_.Refresh();
  LoadPaidRecs();
}

bool TEraseForm::CloseQuery() {
  // Worked out afresh, since records may have changed while the window was open. In look-only mode
  // a negative rest never asks the question.
  if (!looking_) rest_ = SettlingLeft();
  if (rest_ > 0) {
    if (!ui::Dialogs().Confirm("沖方金額還有 " + FormatMoney(rest_, "%n") + " 確定要離開 ?")) return false;
    // Leaving with a rest takes the filter and the range off the list.
    Erase_.SetFiltered(false);
    Erase_.OnFilterRecord = nullptr;
    Erase_.CancelRange();
    Erase_.Refresh();
  }
  return true;
}

// Accepting, rejecting and closing a QDialog all come through here, so one question covers every
// way out. Returning without calling the base keeps the window open.
void TEraseForm::done(int r) {
  if (!CloseQuery()) return;
  QDialog::done(r);
}


// ---------------------------------------------------------------------------------------
// The unsettled-amount report
// ---------------------------------------------------------------------------------------

void TEraseForm::EraseRepBnClick() { PrintUnsettled(account_, EraseRep_AllAcNoChk->isChecked()); }

void TEraseForm::PrintUnsettled(const std::string& account, bool allAccounts) {
  report::Report& rep = BuildEraseRep(account, allAccounts);
  rep.PrintOrPreview(RepNoPreview, this);
}

// Copies the rows into memory as finished text, so the table can be closed before anything prints.
// The rows and the report are members because the returned reference and the report's pointer to
// its rows must outlive this call.
report::Report& TEraseForm::BuildEraseRep(const std::string& account, bool allAccounts) {
  // These names are the contract between three places: the values below are added in this order,
  // and the report columns pick them by name.
  const std::vector<std::string> cols{"date", "dayno", "itemno", "note", "mny", "left", "acno", "side"};
  repRows_ = std::make_unique<report::MemoryDataSource>(cols);
  EraseRep_.Close();
  EraseRep_.SetIndexFieldNames("Cono;Tp;" + FldAcNo + ";" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
  // Unlike the window's list, this goes by the entry's open mark and not by the account's normal
  // side, and again leaves out entries with nothing left.
  EraseRep_.OnFilterRecord = [account, allAccounts](db::DataSet& ds, bool& accept) {
    accept = ds.FieldByName(FldCe).AsString() == TxtOpen && ds.FieldByName(FldMnyLeft).AsFloat() > 0 &&
             (allAccounts || ds.FieldByName(FldAcNo).AsString() == account);
  };
  EraseRep_.SetFiltered(true);
  EraseRep_.Open();
  // For all accounts only company and type are fixed, and the index then groups the rows by
  // account before date.
  if (allAccounts)
    EraseRep_.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
  else
    EraseRep_.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(account)},
                       {db::Value(CurCoNo), db::Value(CurTp), db::Value(account)});
  for (EraseRep_.First(); !EraseRep_.Eof(); EraseRep_.Next()) {
    auto s = [this](const std::string& f) { return EraseRep_.FieldByName(f).AsString(); };
    repRows_->Add({s(FldAcDate), s(FldAcDayNo), s(FldAcItemNo), s(FldNote),
                   FormatMoney(EraseRep_.FieldByName(FldMny).AsFloat(), MnyFmt),
                   FormatMoney(EraseRep_.FieldByName(FldMnyLeft).AsFloat(), MnyFmt), s(FldAcNo),
                   s(FldDrCr) + "." + s(FldCe)});
  }
  EraseRep_.Close();

  // Left edge and width are in millimetres and must not overlap: the note starts at 46 and is 60
  // wide, so the amount begins at 106. The last column ends at 190.
  rep_ = BuildOffsetListRep("EraseRep", " === 未 沖 金 額 報 表 === ",
                            {
                                {"傳票日期", "date", 0, 22, report::Align::Left},
                                {"日張", "dayno", 22, 11, report::Align::Right},
                                {"項號", "itemno", 34, 10, report::Align::Right},
                                {"摘要", "note", 46, 60, report::Align::Left},
                                {"金額", "mny", 106, 24, report::Align::Right},
                                {"未沖金額", "left", 130, 24, report::Align::Right},
                                {"借貸", "side", 156, 12, report::Align::Left},
                                {"科目", "acno", 170, 20, report::Align::Left},
                            },
                            repRows_.get(), RepPrnDate);
  return *rep_;
}

// The report keeps only a pointer to rows, so the caller must keep them alive as long as the
// report is used. The column list is needed only during this call.
std::unique_ptr<report::Report> BuildOffsetListRep(const std::string& name, const std::string& title,
                                                   const std::vector<TOffsetRepCol>& cols,
                                                   report::MemoryDataSource* rows, bool printDate) {
  auto out = std::make_unique<report::Report>(name);
  report::Report& rep = *out;
  rep.SetPaper(report::Paper{});
  rep.dataSet = rows;
  using report::MmToUnits;
  const int w = rep.BandWidth();
  auto white = [](report::Band& b) {
    b.transparent = false;
    b.colour = report::kWhite;
  };
  report::Band& head = rep.AddBand(report::BandKind::PageHeader, "PageHeaderBand1", MmToUnits(18));
  white(head);
  auto& titleLb = head.Add<report::Label>("TitleLb", 0, 0, w, MmToUnits(7), title);
  titleLb.alignment = report::Align::Center;
  titleLb.Font().size = 14;
  report::Band& detail = rep.AddBand(report::BandKind::Detail, "DetailBand1", MmToUnits(6));
  white(detail);
  for (const TOffsetRepCol& c : cols) {
    // An empty caption leaves out the heading label only; the column's values are still printed.
    if (*c.caption) {
      auto& cap = head.Add<report::Label>(std::string("Cap_") + c.field, MmToUnits(c.left), MmToUnits(11),
                                          MmToUnits(c.width), MmToUnits(6), c.caption);
      cap.alignment = c.align;
    }
    // Shares left edge, width and alignment with the heading, so right-aligned figures stand under
    // a right-aligned title.
    auto& t = detail.Add<report::DbText>(std::string("Qr_") + c.field, MmToUnits(c.left), 0, MmToUnits(c.width),
                                         MmToUnits(6));
    t.dataSet = rows;
    t.dataField = c.field;
    t.alignment = c.align;
  }
  head.Add<report::Shape>("HeadLine", 0, MmToUnits(16), w, MmToUnits(2), report::Shape::Kind::HorLine);
  report::Band& foot = rep.AddBand(report::BandKind::PageFooter, "PageFooterBand1", MmToUnits(8));
  white(foot);
  auto& when = foot.Add<report::SysData>("PrnDate", 0, MmToUnits(1), MmToUnits(60), MmToUnits(6),
                                         report::SysData::Kind::DateTime);
  // The date stays in the footer and is only hidden, so the page number keeps its place either
  // way.
  when.visible = printDate;
  auto& pageNo = foot.Add<report::SysData>("PageNo", w - MmToUnits(30), MmToUnits(1), MmToUnits(30), MmToUnits(6),
                                           report::SysData::Kind::PageNumber, "頁:");
  pageNo.alignment = report::Align::Right;
  return out;
}
