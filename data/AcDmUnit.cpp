// The ledger data module: components, creation, after-open installers, field formatters,
// and the chart, company and balance table rules. The voucher header rules and numbering
// are in AcDmUnit_Ac.cpp.
#include "data/AcDmUnit.h"

#include <cctype>

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

// Builds the ledger's set of table, query and data source components and holds the text and
// default rules that run on them. The constructor runs AcDmCreate, which gives each component its
// file or SQL and binds handlers; a later open runs the table's after-open handler, which hangs
// set-text and money handlers on fields and, for many tables, narrows the rows to CurCoNo and
// CurTp. Text typed into a hooked field is normalised, stored, and in the chart also sets other
// fields of the row. The current pair, the date range and the separator are program-wide values
// read when a handler runs, so a table opened before the pair is set is ranged on the old one.
TAcDm* AcDm = nullptr;
bool TransFormReady = false;
std::string TransDay;
std::string AcInputTp = "T";
std::string LockAcYmd;
bool BudgExists = false;

namespace {

// One stateless default serves every module that has no window. It is created on first use, so
// window_ is never null and the rules call it without a check.
TAcDmWindow& NoWindow() {
  static TAcDmWindow none;
  return none;
}

}  // namespace

// A null data makes the constructor read BaseDm, which must exist by then. data_ is a reference
// fixed for the module's life, so the database has to outlive the module.
TAcDm::TAcDm(db::Database* data) : data_(data ? *data : BaseDm->dbm), window_(&NoWindow()) { AcDmCreate(); }

// The global is cleared only when it points at this instance; destroying a second module leaves
// the program's own one in place.
TAcDm::~TAcDm() {
  if (AcDm == this) AcDm = nullptr;
}

// The pointer is borrowed, not owned. A window that goes away before the module must pass null
// here first, or the next rule would call a destroyed object.
void TAcDm::SetWindow(TAcDmWindow* window) { window_ = window ? window : &NoWindow(); }

void TAcDm::AcDmCreate() {
  // An empty index, null source or null master is skipped, not cleared; a table listed below with
  // an empty index therefore still needs one before it is ranged with RangeOnPair.
  auto table = [this](TsTable& t, const char* name, const char* file, const std::string& chName,
                      const std::string& index, db::DataSource* ds, db::DataSource* master) {
    t.Name = name;
    t.SetDatabase(&data_);
    t.SetTableName(file);
    t.chName = chName;
    t.SaveNow = true;
    if (!index.empty()) t.SetIndexFieldNames(index);
    if (master) t.SetMasterSource(master);
    if (ds) ds->SetDataSet(&t);
  };
  auto query = [this](TsQuery& q, const char* name, const std::string& sql, const std::string& chName,
                      db::DataSource* ds) {
    q.Name = name;
    q.SetDatabase(&data_);
    q.chName = chName;
    q.SaveNow = false;
    if (!sql.empty()) q.SetSQL(sql);
    if (ds) ds->SetDataSet(&q);
  };

  // Ac_ and AcF_ are separate cursors on one file, so a number search can range and move AcF_
  // while the user's row in Ac_ stays where it is.
  table(Ac_, "Ac_", "Ac.DB", "傳票", "", &AcDs, nullptr);
  table(AcF_, "AcF_", "Ac.DB", "傳票", "", nullptr, nullptr);
  table(AcChkr_, "AcChkr_", "AcChkr.DB", "傳票分錄", "", &AcChkrDs, &AcDs);
  table(AcChkrF_, "AcChkrF_", "AcChkr.DB", "傳票分錄-尋找", "", nullptr, &AcDs);
  table(Chkr_, "Chkr_", "AcChkr.DB", "傳票分錄-計算", "", &ChkrDs, nullptr);
  table(Daily_, "Daily_", "AcChkr.DB", "日記帳", "", &DailyDs, nullptr);
  const std::string entriesSql = "select * from AcChkr";
  query(DailyQ_, "DailyQ_", entriesSql, "日記帳查詢", nullptr);
  DailyQ_.RequestLive = true;
  // The order keeps the entries of one account together, by date, then voucher, then item, so that
  // a reader can go through an account in one pass.
  const std::string ledgerSql = entriesSql + "\norder by Cono,Tp," + FldAcNo + "," + FldAcDate + "," + FldAcDayNo +
                                "," + FldAcItemNo;
  query(Detail_, "Detail_", ledgerSql, "", &DetailDs);
  query(RmnyQ_, "RmnyQ_", ledgerSql, "", &RmnyQDs);
  table(Ano_, "Ano_", "Ano.db", "科目表", "", &AnoDs, nullptr);
  table(Ano1_, "Ano1_", "Ano.db", "科目表", "", &Ano1Ds, nullptr);
  table(AnoF_, "AnoF_", "Ano.db", "科目表", "", nullptr, nullptr);
  table(AnoF2_, "AnoF2_", "Ano.db", "科目表", "", nullptr, nullptr);
  table(Rmny_, "Rmny_", "Rmny.DB", "餘額檔", "", &RmnyDs, nullptr);
  table(Rmny1_, "Rmny1_", "Rmny.db", "餘額檔", "", &Rmny1Ds, nullptr);
  table(RptTp_, "RptTp_", "RptTp.db", "報表別", "", &RptTpDs, nullptr);
  table(RptAju_, "RptAju_", "RptAju.DB", "資/損表調整", "", &RptAjuDs, &RptTpDs);
  table(RptAjuF_, "RptAjuF_", "RptAju.DB", "資/損表調整", "", nullptr, nullptr);
  // Master sources form a chain: Ac_ leads AcChkr_, AcChkr_ leads AcRelTkt_, and AcRelTkt_ leads
  // AcTkt_. Moving the voucher cursor therefore reaches all three levels below it.
  table(AcRelTkt_, "AcRelTkt_", "TktRel.db", "票據關連", "", &AcRelTktDs, &AcChkrDs);
  table(AcTkt_, "AcTkt_", "Tkt.DB", "出納票據檔", "", &AcTktDs, &AcRelTktDs);
  // The first five index fields are the entry's key, the part that can be matched with the master
  // entry; InvNo then orders the invoices within that entry.
  table(AcInv_, "AcInv_", "Inv.db", "發票", "CoNo;Tp;AcDate;AcDayNo;AcItemNo;InvNo", &AcInvDs, &AcChkrDs);
  // Cono and Tp lead this index because PaidRec_AfterOpen ranges on them; another index order
  // would break that range.
  table(PaidRec_, "PaidRec_", "PaidRec.DB", "傳票分錄-沖帳紀錄",
        "Cono;Tp;AcDate;AcDayno;AcItemno;PaidDate;PaidDayno;PaidItemno", &PaidRecDs, nullptr);
  table(Co_, "Co_", "Co.DB", "公司", "CoNo", &CoDs, nullptr);
  table(Dt_, "Dt_", "Co.DB", "Dt_", "CoNo", nullptr, nullptr);
  table(Dt1_, "Dt1_", "Co.DB", "Dt_", "CoNo", nullptr, nullptr);
  table(Dt2_, "Dt2_", "Co.DB", "Dt_", "CoNo", nullptr, nullptr);
  table(T1_, "T1_", "Co.DB", "Dt_", "CoNo", &T1Ds, nullptr);
  table(T2_, "T2_", "Co.DB", "Dt_", "CoNo", &T2Ds, nullptr);
  table(CoYear_, "CoYear_", "CoYear.DB", "CoYear", "CoNo", &CoYearDs, nullptr);
  table(CoBranch_, "CoBranch_", "CoBranch.DB", "CoYear", "CoNo", &CoBranchDs, nullptr);
  table(Dep_, "Dep_", "Dep.DB", "Dep", "", &DepDs, nullptr);
  table(Budg_, "Budg_", "Budg.db", "預算", "", &BudgDs, nullptr);
  table(BudgYear_, "BudgYear_", "BudgYear.db", "預算年度", "", &BudgYearDs, nullptr);
  table(DepRmny_, "DepRmny_", "DepRmny.DB", "部門餘額檔", "", &DepRmnyDs, nullptr);
  table(Pwd_, "Pwd_", "pwd.DB", "密碼", "ID;PWD", &PwdDs, nullptr);
  table(Phrase_, "Phrase_", "Phrase.db", "片語檔", "", &PhraseDs, nullptr);
  query(Q_, "Q_", "", "", nullptr);
  query(Q2_, "Q2_", "", "", nullptr);
  query(Q3_, "Q3_", "", "", nullptr);
  query(Q8_, "Q8_", "", "", nullptr);
  query(Q9_, "Q9_", "", "", nullptr);
  // Forward-only queries: their rows are to be read once from first to last, so code that steps
  // back needs another query.
  Q8_.UniDirectional = true;
  Q9_.UniDirectional = true;

  // Handlers the module binds once; the after-open handlers install the rest on every open.
  using DS = db::DataSet;
  Ac_.BeforeOpen = [this](DS& ds) { Ac_BeforeOpen(ds); };
  Ac_.AfterOpen = [this](DS& ds) { Ac_AfterOpen(ds); };
  Ac_.BeforeEdit = [this](DS& ds) { Ac_BeforeEdit(ds); };
  Ac_.BeforeDelete = [this](DS& ds) { Ac_BeforeDelete(ds); };
  Ac_.AfterDelete = [this](DS& ds) { Ac_AfterDelete(ds); };
  Ac_.OnPostError = [this](DS& ds, const std::exception& e) { Ac_PostError(ds, e); };
  Ac_.OnWritten = [this](bool inserting) { Ac_Written(inserting); };
  AcDs.OnDataChange = [this](db::DataSource& s, db::Field* f) { AcDsDataChange(s, f); };
  AcF_.AfterOpen = [this](DS& ds) { AcF_AfterOpen(ds); };
  // Only the after-open handler is bound here. The insert, edit, post and delete handlers of
  // AcChkr_ are assigned by AcChkr_AfterOpen, so they exist only from the first open on.
  AcChkr_.AfterOpen = [this](DS& ds) { AcChkr_AfterOpen(ds); };
  AcChkrDs.OnDataChange = [this](db::DataSource& s, db::Field* f) { AcChkrDsDataChange(s, f); };
  AcChkrF_.AfterOpen = [this](DS& ds) { AcChkrF_AfterOpen(ds); };
  AcInv_.AfterOpen = [this](DS& ds) { AcInv_AfterOpen(ds); };
  Chkr_.AfterOpen = [this](DS& ds) { Chkr_AfterOpen(ds); };
  Daily_.AfterOpen = [this](DS& ds) { Daily_AfterOpen(ds); };
  Detail_.AfterOpen = [this](DS& ds) { Detail_AfterOpen(ds); };
  RmnyQ_.AfterOpen = [this](DS& ds) { RmnyQ_AfterOpen(ds); };
  Ano_.AfterOpen = [this](DS& ds) { Ano_AfterOpen(ds); };
  Ano_.OnNewRecord = [this](DS& ds) { Ano_NewRecord(ds); };
  Ano_.BeforePost = [this](DS& ds) { Ano_BeforePost(ds); };
  Ano1_.AfterOpen = [this](DS& ds) { Ano1_AfterOpen(ds); };
  AnoF_.AfterOpen = [this](DS& ds) { AnoF_AfterOpen(ds); };
  AnoF2_.AfterOpen = [this](DS& ds) { AnoF_AfterOpen(ds); };
  Rmny_.AfterOpen = [this](DS& ds) { Rmny_AfterOpen(ds); };
  Rmny1_.AfterOpen = [this](DS& ds) { Rmny1_AfterOpen(ds); };
  RptTp_.AfterOpen = [this](DS& ds) { RptTp_AfterOpen(ds); };
  RptAju_.AfterOpen = [this](DS& ds) { RptAju_AfterOpen(ds); };
  PaidRec_.AfterOpen = [this](DS& ds) { PaidRec_AfterOpen(ds); };
  Co_.AfterOpen = [this](DS& ds) { Co_AfterOpen(ds); };
  Co_.OnNewRecord = [this](DS& ds) { Co_NewRecord(ds); };
  CoYear_.AfterOpen = [this](DS& ds) { CoYear_AfterOpen(ds); };
  CoYear_.OnNewRecord = [this](DS& ds) { CoYear_NewRecord(ds); };
  CoBranch_.OnNewRecord = [this](DS& ds) { CoBranch_NewRecord(ds); };
  Dep_.OnNewRecord = [this](DS& ds) { Dep_NewRecord(ds); };
  Budg_.AfterOpen = [this](DS& ds) { Budg_AfterOpen(ds); };
  DepRmny_.AfterOpen = [this](DS& ds) { DepRmny_AfterOpen(ds); };

  BudgExists = data_.TableExists("Budg.db");
  WriteLog(CoName + ".AcDmCreate");
}

// ---------------------------------------------------------------------------------------
// Formatters
// ---------------------------------------------------------------------------------------

void TAcDm::MnyGetText(db::Field& f, std::string& text, bool displayText) {
  // Text for editing is the plain stored value, without the money format, so what the editor
  // starts from can be stored back.
  if (!displayText) {
    text = f.AsString();
    return;
  }
  if (f.IsNull()) {
    text = "0";
    return;
  }
  // A value that cannot be read as a number or formatted also shows as "0", so that one bad row
  // does not throw while a grid is drawing.
  try {
    text = FormatMoney(f.AsFloat(), MnyFmt);
  } catch (const std::exception&) {
    text = "0";
  }
}

void TAcDm::MnyDisplay(db::DataSet& ds, const std::vector<std::string>& fields) {
  for (const auto& name : fields) {
    if (db::Field* f = ds.FindField(name)) f->OnGetText = &TAcDm::MnyGetText;
  }
}

void TAcDm::RangeOnPair(db::Table& t) {
  // A closed table is passed over. AnoF_AfterOpen relies on this: it also runs when AnoF2_ opens,
  // and AnoF_ may be closed then.
  if (!t.Active()) return;
  // Low and high bounds are equal, so every row of the pair stays visible whatever its later key
  // fields hold. The values are taken now; a change of company needs another call.
  t.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
}

void TAcDm::DateRangeGuard(const std::string& date) {
  // Dates compare as text, which orders them rightly only when both sides are year first, zero
  // padded and use the same separator. Both bounds are inclusive: with a lower bound of 20240101,
  // 20231231 gets the message and 20240101 does not. The guard only warns; the caller has already
  // stored the date.
  if (date < DateRangeFrom)
    ui::Dialogs().Message("日期範圍防誤檢查 : " + date + " < " + DateRangeFrom);
  else if (date > DateRangeTo)
    ui::Dialogs().Message("日期範圍防誤檢查 : " + date + " > " + DateRangeTo);
}

void TAcDm::DateSetText(db::Field& f, const std::string& text) {
  std::string t = text, ym;
  // CheckDate works on t in place, so t, not text, is what gets stored and guarded. The year-month
  // it hands back is not used here.
  bool ok = CheckDate(t, ym, true);
  f.SetAsString(t);
  // A wrong date has had its message; a blank one is no date to guard.
  if (ok && DateRangeOn && !t.empty()) DateRangeGuard(t);
}

void TAcDm::DateSetText_NoRangeChk(db::Field& f, const std::string& text) {
  std::string t = text, ym;
  // A lock or opening date that is not a date would compare with every date as text: keep the
  // old value.
  if (!CheckDate(t, ym, true)) return;
  f.SetAsString(t);
}

void TAcDm::YmSetText(db::Field& f, const std::string& text) {
  std::string t = text;
  // As with dates, the text is stored whether or not the check passes; a failed check only skips
  // the range comparison.
  bool ok = CheckYearMonth(t, true);
  f.SetAsString(t);
  if (!ok || !DateRangeOn || t.empty()) return;
  // Compared as the month's last and first day in the separated form when a separator is in
  // force, so that it orders with separated bounds.
  std::string ym = t;
  // With "/" as separator, 202403 becomes 2024/03, giving 2024/03/01 and 2024/03/31 below. A text
  // that already has its separator is not six long and passes unchanged. Day 31 serves every
  // month, since the result is only compared as text.
  if (!YmdSep.empty() && ym.size() == 6) ym = ym.substr(0, 4) + YmdSep + ym.substr(4);
  const std::string last = ym + YmdSep + "31", first = ym + YmdSep + "01";
  // Only a month wholly outside the range is reported. With a lower bound of 2024/03/15, month
  // 2024/03 passes because its last day, 2024/03/31, is not below the bound.
  if (last < DateRangeFrom)
    ui::Dialogs().Message("日期範圍防誤檢查 : " + last + " < " + DateRangeFrom);
  else if (first > DateRangeTo)
    ui::Dialogs().Message("日期範圍防誤檢查 : " + first + " > " + DateRangeTo);
}

void TAcDm::YearSetText(db::Field& f, const std::string& text) {
  std::string t = text;
  CheckYear(t, true);
  f.SetAsString(t);
}

// ---------------------------------------------------------------------------------------
// After-open handlers
// ---------------------------------------------------------------------------------------

namespace {

// A field the dataset lacks is skipped. Assigning replaces the field's earlier handler, so when
// two rules set the same field the later one wins.
template <typename Fn>
void SetTextOf(db::DataSet& ds, const std::string& field, Fn fn) {
  if (db::Field* f = ds.FindField(field)) f->OnSetText = fn;
}

}  // namespace

// The lambda captures this, so the macro works only inside member functions, and the fields must
// not call it after the module is gone.
#define AC_SETTEXT(method) [this](db::Field& f, const std::string& t) { method(f, t); }

void TAcDm::AcF_AfterOpen(db::DataSet&) { RangeOnPair(AcF_); }
void TAcDm::AcChkrF_AfterOpen(db::DataSet&) { RangeOnPair(AcChkrF_); }

// No range is set here, unlike in Chkr_AfterOpen, because AcChkr_ has AcDs as its master and
// follows the current voucher.
void TAcDm::AcChkr_AfterOpen(db::DataSet& ds) {
  SetTextOf(ds, FldAcDate, AC_SETTEXT(DateSetText));
  SetTextOf(ds, FldAcYm, AC_SETTEXT(YmSetText));
  MnyDisplay(ds, {FldMny, FldMnyLeft, FldAmt, "Price"});
  using DS = db::DataSet;
  // These assignments run at every open and overwrite whatever was bound before, including
  // handlers that other code has chained on since the last open.
  AcChkr_.BeforeInsert = [this](DS& d) { AcChkr_BeforeInsert(d); };
  AcChkr_.OnNewRecord = [this](DS& d) { AcChkr_NewRecord(d); };
  AcChkr_.BeforeEdit = [this](DS& d) { AcChkr_BeforeEdit(d); };
  // Edit re-reads the row after BeforeEdit: the old values are taken again from what is stored.
  AcChkr_.AfterEdit = [this](DS& d) { RememberOldEntry(d); };
  AcChkr_.BeforeDelete = [this](DS& d) { AcChkr_BeforeDelete(d); };
  AcChkr_.BeforePost = [this](DS& d) { AcChkr_BeforePost(d); };
  AcChkr_.AfterPost = [this](DS& d) { AcChkr_AfterPost(d); };
  AcChkr_.AfterDelete = [this](DS& d) { AcChkr_AfterDelete(d); };
  AcChkr_.OnWritten = [this](bool inserting) { AcChkr_Written(inserting); };
  AcChkr_.OnErased = [this] { AcChkr_Erased(); };
  // This has to stay after the assignments above: the field rules add their delete guard and
  // after-post work to the module's handlers, and an assignment made later would drop them.
  if (AcChkrFieldRules) AcChkrFieldRules(ds);
  AcChkrDs.SetDataSet(&AcChkr_);
}

void TAcDm::Chkr_AfterOpen(db::DataSet& ds) {
  SetTextOf(ds, FldAcDate, AC_SETTEXT(DateSetText));
  MnyDisplay(ds, {FldMny, FldRmny, FldMnyLeft});
  RangeOnPair(Chkr_);
  ChkrDs.SetDataSet(&Chkr_);
}

void TAcDm::Daily_AfterOpen(db::DataSet& ds) {
  SetTextOf(ds, FldAcDate, AC_SETTEXT(DateSetText));
  MnyDisplay(ds, {FldMny, FldRmny, FldDebitMny, FldCreditMny});
  DailyDs.SetDataSet(&Daily_);
}

void TAcDm::Detail_AfterOpen(db::DataSet& ds) {
  SetTextOf(ds, FldAcDate, AC_SETTEXT(DateSetText));
  MnyDisplay(ds, {FldMny, FldRmny});
  DetailDs.SetDataSet(&Detail_);
}

void TAcDm::RmnyQ_AfterOpen(db::DataSet& ds) { MnyDisplay(ds, {FldMonRmny, FldRmny, FldIoRmny}); }

namespace {
// One list serves both chart cursors, so an amount looks the same in either; MnyDisplay skips
// names that a table does not have.
std::vector<std::string> ChartMoneyFields() {
  return {FldRmny, FldOpenMny, FldYearBudg, FldBudgUsed, FldBudgRmny, FldCalcMny, FldIoOpenMny, FldIoRmny};
}
}  // namespace

void TAcDm::Ano_AfterOpen(db::DataSet& ds) {
  SetTextOf(ds, FldAcNo, AC_SETTEXT(Ano_AcnoSetText));
  MnyDisplay(ds, ChartMoneyFields());
  RangeOnPair(Ano_);
  AnoDs.SetDataSet(&Ano_);
}

// Ano1_ gets the money display and the range but not the account code rule, so a code written
// through it does not set the fields that Ano_AcnoSetText derives.
void TAcDm::Ano1_AfterOpen(db::DataSet& ds) {
  MnyDisplay(ds, ChartMoneyFields());
  RangeOnPair(Ano1_);
  Ano1Ds.SetDataSet(&Ano1_);
}

// Opening AnoF2_ ranges AnoF_ again; AnoF2_ itself serves look-ups across companies.
void TAcDm::AnoF_AfterOpen(db::DataSet&) { RangeOnPair(AnoF_); }

void TAcDm::Rmny_AfterOpen(db::DataSet& ds) {
  MnyDisplay(ds, {FldRmny, FldMonRmny});
  RangeOnPair(Rmny_);
  RmnyDs.SetDataSet(&Rmny_);
}

void TAcDm::Rmny1_AfterOpen(db::DataSet& ds) {
  MnyDisplay(ds, {FldRmny, FldMonRmny});
  RangeOnPair(Rmny1_);
  Rmny1Ds.SetDataSet(&Rmny1_);
}

void TAcDm::RptTp_AfterOpen(db::DataSet&) {
  RangeOnPair(RptTp_);
  RptTpDs.SetDataSet(&RptTp_);
}

// No range here: the rows follow the current RptTp_ row through RptTpDs, and RptTp_ is itself
// ranged on the pair.
void TAcDm::RptAju_AfterOpen(db::DataSet& ds) {
  MnyDisplay(ds, {FldMny, FldRmny, FldBudgMny});
  RptAjuDs.SetDataSet(&RptAju_);
}

void TAcDm::PaidRec_AfterOpen(db::DataSet& ds) {
  MnyDisplay(ds, {"PaidedMny", "AcLeftMny", "PaidLeftMny"});
  RangeOnPair(PaidRec_);
}

// ---------------------------------------------------------------------------------------
// Chart of accounts
// ---------------------------------------------------------------------------------------

void TAcDm::Ano_NewRecord(db::DataSet& ds) {
  // The pair must match the range set when Ano_ was opened; a row stored under other values would
  // fall outside it and vanish from view.
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
}

// Derives three fields from the code. For 4101 it has four characters, so FldCanInput becomes "1",
// and its first digit 4 sets FldVirtReal to "0" and FldNormalSide to the credit text. A
// three-digit 410 differs only in FldCanInput, which becomes "0".
void TAcDm::Ano_AcnoSetText(db::Field& f, const std::string& text) {
  f.SetAsString(text);
  // The code is read back from the field, so the derived values follow what was actually stored.
  const std::string code = f.AsString();
  db::DataSet& ds = f.GetDataSet();
  ds.FieldByName(FldCanInput).SetAsString(codec::Big5Length(code) >= 4 ? "1" : "0");
  const char first = code.empty() ? '\0' : code[0];
  const char* virtReal = nullptr;
  const std::string* side = nullptr;
  switch (first) {
    case '1': virtReal = "1"; side = &TxtDebit; break;
    case '2':
    case '3': virtReal = "1"; side = &TxtCredit; break;
    case '4': virtReal = "0"; side = &TxtCredit; break;
    case '5':
    case '6': virtReal = "0"; side = &TxtDebit; break;
    // Any other first character, or an empty code, leaves FldVirtReal and FldNormalSide as they
    // were, even when the code has just changed from one that set them. FldCanInput has already
    // been updated.
    default: return;
  }
  ds.FieldByName(FldVirtReal).SetAsString(virtReal);
  ds.FieldByName(FldNormalSide).SetAsString(*side);
}

void TAcDm::Ano_BeforePost(db::DataSet& ds) {
  const std::string code = ds.FieldByName(FldAcNo).AsString();
  // The cast is needed because a byte of Chinese text can be negative as a char, and std::isdigit
  // is undefined for such values.
  if (!code.empty() && std::isdigit(static_cast<unsigned char>(code[0]))) return;
  // The message is built before Cancel, which discards the row whose code and name it quotes.
  const std::string msg = "Ano_BeforePost() [" + code + "][" + ds.FieldByName(FldAcName).AsString() +
                          "] : 科目首碼 不可為空白或文字";
  window_->AddMsg(msg);
  // Cancel drops all pending changes of the row, not just the code. AcDmRefuse then never returns,
  // which is what stops the post.
  ds.Cancel();
  AcDmRefuse(ds, msg);
}

// ---------------------------------------------------------------------------------------
// Company, fiscal year, branch, department, budget, balances
// ---------------------------------------------------------------------------------------

void TAcDm::Co_AfterOpen(db::DataSet& ds) {
  // Neither date is held to the working date range, and a text that is no date leaves the old
  // value standing.
  SetTextOf(ds, "IoInitDate", AC_SETTEXT(DateSetText_NoRangeChk));
  SetTextOf(ds, "LockAcYmd", AC_SETTEXT(DateSetText_NoRangeChk));
}

void TAcDm::Co_NewRecord(db::DataSet& ds) { ds.FieldByName("RepFootWithUserId").SetAsString("N"); }

void TAcDm::CoYear_AfterOpen(db::DataSet& ds) {
  SetTextOf(ds, "StartYear", AC_SETTEXT(YearSetText));
  SetTextOf(ds, "EndYear", AC_SETTEXT(YearSetText));
}

namespace {
// The company of the row under the company table's cursor (the one being edited).
void TakeCompanyOf(TsTable& co, db::DataSet& ds) {
  // With the company table closed or empty there is no current row to read, and the new row's
  // company stays unset for the user or caller to fill.
  if (co.Active() && !co.IsEmpty()) ds.FieldByName(FldCoNo).SetAsString(co.FieldByName(FldCoNo).AsString());
}
}  // namespace

// These three take the company from the cursor of Co_, not CurCoNo, so rows can be added for a
// company other than the one open in the ledger.
void TAcDm::CoYear_NewRecord(db::DataSet& ds) { TakeCompanyOf(Co_, ds); }
void TAcDm::CoBranch_NewRecord(db::DataSet& ds) { TakeCompanyOf(Co_, ds); }
void TAcDm::Dep_NewRecord(db::DataSet& ds) { TakeCompanyOf(Co_, ds); }

// Budg_ is left without a range here, so whoever opens it has to select the pair's rows.
void TAcDm::Budg_AfterOpen(db::DataSet& ds) { MnyDisplay(ds, {"BudgMny", "Rmny"}); }

void TAcDm::DepRmny_AfterOpen(db::DataSet& ds) {
  MnyDisplay(ds, {"Rmny", "MonRmny"});
  // The index in force must begin with the company and Tp fields; AcDmCreate sets none for
  // DepRmny_, so it has to be chosen before the open.
  RangeOnPair(DepRmny_);
  DepRmnyDs.SetDataSet(&DepRmny_);
}
