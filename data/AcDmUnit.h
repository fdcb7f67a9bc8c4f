// The ledger data module: every table and query that the ledger window, the statements and
// the maintenance code share, with the ledger side's table rules as their event handlers.
//
// One instance, AcDm, lives from start-up to exit. Creating it names every component's file,
// display name, index and data source and binds the handlers; it opens nothing. The ledger
// window's company switch sets indexes, ranges and master links and opens the tables; each
// after-open handler then installs the field formatters and re-applies the range on the
// current pair (CurCoNo, CurTp).
//
// Voucher headers (Ac_): the lock date, the defaults of a new voucher, the checks and the
// day and month numbering at post (inside the post's write transaction, so two workstations
// never take one number), and the carrying of a changed voucher key into every row that
// holds it (entries, note links, invoices, offset records, cashier headers and lines) in
// the same transaction as the post. An entry's changed key is carried the same way.
//
// What the rules need of the ledger window (its date box, focused grid, input-kind group,
// message memo) comes through TAcDmWindow; until the window installs its own, a default
// that answers blank and does nothing stands in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/Lookup.h"
#include "foundation/sTable.h"
#include "platform/db/Db.h"

// ---------------------------------------------------------------------------------------
// Program-wide values of the ledger side
// ---------------------------------------------------------------------------------------

// The ledger window has been created; set by the ledger window, read by the data-change
// handlers (which do nothing before it is set).
extern bool TransFormReady;
// The last date accepted by the voucher page's day browse; set by the ledger window.
extern std::string TransDay;
// The input kind of new vouchers ("I", "O" or "T"); set by the ledger window ("T" at creation).
extern std::string AcInputTp;
// The lock date of the open company (empty: no lock); loaded by the company switch.
extern std::string LockAcYmd;
// Budg.db exists in the data folder; set once when the module is created.
extern bool BudgExists;

// ---------------------------------------------------------------------------------------
// What the rules ask of the ledger window
// ---------------------------------------------------------------------------------------

class TAcDmWindow {
 public:
  virtual ~TAcDmWindow() = default;
  // The text of the voucher page's date box (TransDayEd).
  virtual std::string TransDayEdText() { return ""; }
  // The header grid AcDg is the grid that has the focus.
  virtual bool HeaderGridFocused() { return false; }
  virtual void RepaintHeaderGrid() {}
  // Repaints the journal page's grid DailyDg.
  virtual void RepaintJournalGrid() {}
  // The voucher-kind group Ac_InputTpRg (0 現收, 1 現支, 2 轉帳).
  virtual int InputTpIndex() { return -1; }
  // Sets the group's index and runs the voucher page's input-kind handler.
  virtual void SetInputTpIndex(int) {}
  // Adds a line to the ledger window's message memo MsgMo.
  virtual void AddMsg(const std::string&) {}
  // The box 預設分錄摘要 (AcChkr_NoteAutoChk): a new entry takes the voucher's 摘要.
  virtual bool NoteAutoChecked() { return false; }
  // The box 分錄新增時游標自動 (AcChkrDg_AutoLeftChk), and the move of the entry grid's
  // cursor to its first column that it asks for.
  virtual bool AutoLeftChecked() { return false; }
  virtual void EntryGridToFirstColumn() {}
  // The settings box 傳票輸入時，概算餘額 (AcRmnyChk): entry posts and deletes move the
  // account's 餘額 in the chart.
  virtual bool LiveBalanceChecked() { return false; }
  // The voucher page (ChkrTs, 傳票) is the active page.
  virtual bool VoucherPageActive() { return false; }
  // The height in pixels of the voucher page's offset-record panel PaidRecPL.
  virtual int PaidRecPanelHeight() { return 0; }
};

// ---------------------------------------------------------------------------------------
// A table of the module
// ---------------------------------------------------------------------------------------

// A post or delete holds the database's write lock from its before-event to its commit; a
// refusal made there goes through Refuse (TsTable), whose message waits for the rollback.
// What a row's write brings with it (header totals, carried keys) is written in TsTable's
// OnWritten and OnErased, inside the row's transaction.
class TAcDmTable : public TsTable {
};

// A refusal in a ledger rule (TsTable::Refuse): the message once no write is open, then a
// silent abort.
[[noreturn]] inline void AcDmRefuse(db::DataSet&, const std::string& text) { TsTable::Refuse(text); }

// ---------------------------------------------------------------------------------------
// The module
// ---------------------------------------------------------------------------------------

class TAcDm {
 public:
  // data: the shared database (BaseDm->dbm when null). Runs AcDmCreate.
  explicit TAcDm(db::Database* data = nullptr);
  ~TAcDm();
  TAcDm(const TAcDm&) = delete;
  TAcDm& operator=(const TAcDm&) = delete;

  // The ledger window installs itself here; null restores the do-nothing default.
  void SetWindow(TAcDmWindow* window);
  TAcDmWindow& Window() { return *window_; }

  // Tables.
  TAcDmTable Ac_, Ano_, AcChkr_;
  TsTable AcF_, AcChkrF_, Chkr_, Daily_;
  TsTable Ano1_, AnoF_, AnoF2_, Rmny_, Rmny1_;
  TsTable RptTp_, RptAju_, RptAjuF_, AcRelTkt_, AcTkt_, AcInv_, PaidRec_;
  TsTable Co_, Dt_, Dt1_, Dt2_, T1_, T2_, CoYear_, CoBranch_, Dep_;
  TsTable Budg_, BudgYear_, DepRmny_, Pwd_, Phrase_;
  // Queries.
  TsQuery DailyQ_, Detail_, RmnyQ_, Q_, Q2_, Q3_, Q8_, Q9_;
  // Data sources.
  db::DataSource AcDs, AcChkrDs, ChkrDs, DailyDs, DetailDs, AnoDs, Ano1Ds, RmnyDs, Rmny1Ds, RmnyQDs;
  db::DataSource RptTpDs, RptAjuDs, AcRelTktDs, AcTktDs, AcInvDs, PaidRecDs, CoDs, T1Ds, T2Ds;
  db::DataSource CoYearDs, CoBranchDs, DepDs, BudgDs, BudgYearDs, DepRmnyDs, PwdDs, PhraseDs;

  // Voucher state kept between events.
  std::string EditAcDate, EditAcYm;  // the header's key as it was when its edit began
  int EditAcDayNo = 0, EditAcMonNo = 0;
  double LastAcDebit = 0, LastAcCredit = 0;  // totals of the header posted last after an edit
  std::string CurAcDate;                     // 傳票日期 of the header grid's current row

  // Entry state, taken when an entry edit or delete begins and cleared by an entry insert.
  std::string OldEntryDrCr, OldEntryAcNo;
  double OldEntryMny = 0, OldEntryDebit = 0, OldEntryCredit = 0, OldEntryTax = 0;

  // The journal-entry field rules (look-ups, side, open items, amounts), installed on the
  // entry table by AcChkr_AfterOpen after the money display; set by their own unit.
  std::function<void(db::DataSet&)> AcChkrFieldRules;

  // ---- Field formatters (set-text and get-text handlers) ----
  // Money display in MnyFmt; a field that holds no value shows "0". Also the invoice
  // window's money display.
  static void MnyGetText(db::Field& f, std::string& text, bool displayText);
  // Date entry: normalised (or kept as typed after "Wrong Date ["), then the date-range guard.
  void DateSetText(db::Field& f, const std::string& text);
  // Date entry without the guard; a text that is not a date is refused (old value kept).
  void DateSetText_NoRangeChk(db::Field& f, const std::string& text);
  // Year-month entry, then the year-month form of the guard.
  void YmSetText(db::Field& f, const std::string& text);
  void YearSetText(db::Field& f, const std::string& text);
  // Installs MnyGetText on each named field that ds has.
  void MnyDisplay(db::DataSet& ds, const std::vector<std::string>& fields);
  // Ranges t on (CurCoNo, CurTp) at both ends, on the first two fields of its index.
  void RangeOnPair(db::Table& t);

  // ---- Lock date ----
  // A lock date is set and date is not after it (compared as text).
  static bool AcDateLocked(const std::string& date);
  static std::string LockMessage();  // "已鎖住 " lock date " 以前的傳票"

  // ---- Voucher numbering ----
  // 傳票日張 and 傳票月張 for a header of the current pair, on the cursor AcF_. Not editing:
  // both computed. Editing: a number is recomputed only when its date (year-month) or number
  // differs from the edit's start and that key is held by another header.
  void GetAcNumbers(const std::string& yearMonth, const std::string& date, bool editing, int& monthNo, int& dayNo);
  // Fresh numbers for a voucher to be created on date; AcF_ stays open ranged on the date.
  void NextAcNumbers(const std::string& date, int& dayNo, std::string& yearMonth, int& monthNo);
  // The next 傳票項號 of the voucher (date, dayNo), on AcChkrF_.
  void NextAcItemNo(const std::string& date, int dayNo, int& itemNo);
  // Inside a write: the totals 借方金額, 貸方金額 and Tax of the voucher key (CoNo, Tp, 傳票日期,
  // 傳票日張; more values are ignored) move by the amounts, rounded to the money decimals,
  // and (rules on) its change stamps are renewed. The new totals come back where asked;
  // false when the voucher is not stored. Two indexed statements.
  bool MoveVoucherTotals(const std::vector<db::Value>& key, double debit, double credit, double tax,
                         double* newDebit = nullptr, double* newCredit = nullptr, double* newTax = nullptr);
  // After that write's commit, for the voucher current in Ac_: the header cursor re-reads it,
  // or a pending edit of it takes the new totals (its post would write the old ones back).
  void ShowVoucherTotals(double debit, double credit, double tax);

  // ---- Voucher header rules (Ac_) ----
  void Ac_BeforeOpen(db::DataSet& ds);
  void Ac_AfterOpen(db::DataSet& ds);
  void Ac_BeforeInsert(db::DataSet& ds);
  void Ac_NewRecord(db::DataSet& ds);
  void Ac_BeforeEdit(db::DataSet& ds);
  void Ac_BeforePost(db::DataSet& ds);
  void Ac_AfterPost(db::DataSet& ds);
  void Ac_BeforeDelete(db::DataSet& ds);
  void Ac_AfterDelete(db::DataSet& ds);
  void Ac_PostError(db::DataSet& ds, const std::exception& e);
  void AcDsDataChange(db::DataSource& source, db::Field* field);
  // Installed on DailyDs by the ledger window's company switch: repaints the journal grid.
  void DailyDsDataChange(db::DataSource& source, db::Field* field);

  // ---- Journal entry rules (AcChkr_) ----
  // The next 傳票項號 of the voucher (date, dayNo) of the current pair: the highest below
  // 20000 plus one, 1 when none; one indexed query, read live (inside a write when one is open).
  int NextEntryItemNo(const std::string& date, int dayNo);
  void AcChkr_BeforeInsert(db::DataSet& ds);
  void AcChkr_NewRecord(db::DataSet& ds);
  void AcChkr_BeforeEdit(db::DataSet& ds);
  void AcChkr_BeforeDelete(db::DataSet& ds);
  void AcChkr_BeforePost(db::DataSet& ds);
  void AcChkr_AfterPost(db::DataSet& ds);
  void AcChkr_AfterDelete(db::DataSet& ds);
  void AcChkrDsDataChange(db::DataSource& source, db::Field* field);

  // ---- Invoices of the current entry (AcInv_) ----
  void AcInv_AfterOpen(db::DataSet& ds);
  void AcInv_InvNoSetText(db::Field& f, const std::string& text);
  void AcInv_InvNoHeadSetText(db::Field& f, const std::string& text);
  void AcInv_InvNoBodySetText(db::Field& f, const std::string& text);
  void AcInv_NewRecord(db::DataSet& ds);
  void AcInv_AfterPost(db::DataSet& ds);

  // ---- Chart of accounts (Ano_) ----
  void Ano_NewRecord(db::DataSet& ds);
  void Ano_AcnoSetText(db::Field& f, const std::string& text);
  void Ano_BeforePost(db::DataSet& ds);

  // ---- Company, fiscal year, branch, department, budget, balances ----
  void Co_AfterOpen(db::DataSet& ds);
  void Co_NewRecord(db::DataSet& ds);
  void CoYear_AfterOpen(db::DataSet& ds);
  void CoYear_NewRecord(db::DataSet& ds);
  void CoBranch_NewRecord(db::DataSet& ds);
  void Dep_NewRecord(db::DataSet& ds);
  void Budg_AfterOpen(db::DataSet& ds);
  void DepRmny_AfterOpen(db::DataSet& ds);

  // ---- Other after-open handlers ----
  void AcF_AfterOpen(db::DataSet& ds);
  void AcChkr_AfterOpen(db::DataSet& ds);
  void AcChkrF_AfterOpen(db::DataSet& ds);
  void Chkr_AfterOpen(db::DataSet& ds);
  void Daily_AfterOpen(db::DataSet& ds);
  void Detail_AfterOpen(db::DataSet& ds);
  void RmnyQ_AfterOpen(db::DataSet& ds);
  void Ano_AfterOpen(db::DataSet& ds);
  void Ano1_AfterOpen(db::DataSet& ds);
  void AnoF_AfterOpen(db::DataSet& ds);  // for AnoF_ and AnoF2_: ranges AnoF_
  void Rmny_AfterOpen(db::DataSet& ds);
  void Rmny1_AfterOpen(db::DataSet& ds);
  void RptTp_AfterOpen(db::DataSet& ds);
  void RptAju_AfterOpen(db::DataSet& ds);
  void PaidRec_AfterOpen(db::DataSet& ds);

  db::Database& Data() { return data_; }

 private:
  void AcDmCreate();
  void DateRangeGuard(const std::string& date);
  // One number (day or month) by the nearest-key search on AcF_'s current index.
  int NextNumberAt(const std::string& period);
  bool KeyTaken(const std::string& period, int no);
  void OpenAcFByDay();
  // A new voucher at its post: each number that another header holds becomes the next free one.
  void NumbersAtPost(const std::string& yearMonth, const std::string& date, int& monthNo, int& dayNo);
  // Inside the post's transaction: a voucher key (CoNo, Tp, 傳票日期, 傳票日張) or an entry
  // key (the same with 傳票項號) moves from old to new in every row that holds it: a
  // voucher's entries, and the note links, invoices, offset records (both sides) and cashier
  // rows that refer to it. A few indexed updates, whatever the tables hold.
  void CarryKey(const std::vector<db::Value>& oldKey, const std::vector<db::Value>& newKey);
  void CopyYmIntoEntries(const std::vector<db::Value>& key, const std::string& ym, int monNo);

  db::Database& data_;
  TAcDmWindow* window_;
  // After Ac_'s write, in its transaction: the key moves and the entries' year-month.
  void Ac_Written(bool inserting);

  // Ac_'s key (CoNo, Tp, 傳票日期, 傳票日張) when its edit began; empty outside an edit.
  std::vector<db::Value> keyAtEdit_;
  std::vector<db::Value> newKey_;  // the key being posted
  bool postWasEdit_ = false;
  bool ymChanged_ = false;

  // Entry rules (AcDmUnit_Chkr.cpp).
  void RememberOldEntry(db::DataSet& ds);
  void AcChkr_Written(bool inserting);
  void AcChkr_Erased();
  // Inside the entry's write: the header's totals move by the given amounts (rounded).
  void MoveHeaderTotals(const std::vector<db::Value>& key, double debit, double credit, double tax);
  // Inside the entry's write: the account's 餘額 moves by amount signed by side against its
  // 正項方. False when the account is not in the chart; throws when the write fails.
  bool MoveLiveBalance(const std::string& acNo, const std::string& side, double amount);
  void ShowHeaderTotals();
  struct EntryPost {
    bool rules = false, edit = false;
    std::vector<db::Value> oldKey;           // the entry's voucher when its edit began
    double debit = 0, credit = 0, tax = 0;   // the header's totals after the write
    bool totalsMoved = false, chartMoved = false;
    std::vector<std::string> memo;           // MsgMo lines, given after the commit
    std::string failure;                     // shown after the commit
  } entryPost_;
  std::vector<db::Value> oldEntryKey_;
};

// Invoice values remembered by the ledger invoice post for the next invoice of the same kind
// of account; set by AcInv_AfterPost, empty at start.
extern std::string LastInvTaxAdrsNo, LastInvDataYm, LastInvBuyerUniNo, LastInvSalerUniNo, LastInvTaxTp,
    LastInvSubTpNo;

// InvNo := text, InvNoHead := its characters 1 to 2, InvNoBody := characters 3 to 10.
void SplitInvNo(db::Field& invNo, const std::string& text);

// 借貸 of an entry: "借" and "D" are the debit side.
bool AcIsDebitSide(const std::string& side);

// Program-wide instance, assigned by the program entry.
extern TAcDm* AcDm;
