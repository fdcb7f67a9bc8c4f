// The cashier data module: every table and query that the cashier window, the counterparty
// roster, the cashier reports and parts of the ledger window share, for the life of the
// program (one instance, Dm, created at start-up after the ledger data module).
//
// Creating the module sets each component's file, display name, design index, master link
// and data source and binds the rules; it opens no table. The windows open the tables when
// they open a company's books (setting indexes, ranges and master fields on the current
// pair, see RangeOnPair); each table's after-open handler then installs its formatters and
// row rules again, so a table re-opened after a batch job always has its rules back.
//
// Rules here: money display, the counterparty rules (numbering of new codes, the blank code
// or name refusal, the duplicate-name question, the delete of blank-code rows and the
// protected delete), new rows of types, chart and bank accounts on the current pair, the
// bank account's remark in the chart, the roster query's entries, and the two data-change
// handlers. Cashier vouchers and lines (DmUnit_Io.cpp) and tax rows, invoices and the
// media-filing record (DmUnit_Tax.cpp) install their rules through AreaRules from the
// module's creation; notes and note links plug in the same way from their own unit.
//
// What the rules need of the two work windows (built above this layer) comes through a
// TDmWindows the windows install; until then every answer is a harmless default.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "data/Lookup.h"
#include "foundation/sTable.h"
#include "platform/db/Db.h"

// ---------------------------------------------------------------------------------------
// Program-wide values of the cashier module
// ---------------------------------------------------------------------------------------

// 憑單日期 of the current cashier voucher header; set by TDm::IoDsDataChange, read by the
// cashier window to colour its grids.
extern std::string CurIoDate;
// 憑單日期 and 憑單日張 of the cashier journal grid's current line; set by
// TDm::IoDailyDsDataChange.
extern std::string CurIoDailyDate;
extern int CurIoDailyDayNo;

// Roster query criteria; set by the roster query page before a query, read by
// TDm::Ds1DataChange (and the roster outputs). Each bound counts only when the flag is on
// and the bound is given (texts not empty, amounts above 0).
extern bool PrnFlowByAcDate;
extern std::string PrnFlowAcDate1, PrnFlowAcDate2;
extern bool PrnFlowByMny;
extern double PrnFlowMny1, PrnFlowMny2;
extern bool PrnFlowByAcNo;
extern std::string PrnFlowAcNo1, PrnFlowAcNo2;
// The roster criteria (trimmed texts; blank: no test): code and postal-code ranges, 指定群組
// and its text, the print-flag operator (=, <>, >=, <=) and value, the kind, the least
// address length (0: none), ticked rows only, the monthly-total range (its periods and the
// readable lines of the criteria are the base module's lists PrnFlowMonStarts, PrnFlowMonEnds
// and PrnFlowCriteria), and the hit mark the roster filter requires.
extern std::string PrnFlowNo1, PrnFlowNo2, PrnFlowZcode1, PrnFlowZcode2;
extern bool PrnFlowByGroups;
extern std::string PrnFlowGroups, PrnFlowPrnOp, PrnFlowPrnValue, PrnFlowTp;
extern int PrnFlowAdrsLen;
extern bool PrnFlowChkOnly;
extern bool PrnFlowByMonMny;
extern double PrnFlowMonMny1, PrnFlowMonMny2;
extern std::string PrnFlowTagValue;

// The company's cash account (CashAcno of Co.DB, trimmed), its 科目名稱, 帳號 and 備註;
// set by the cashier window's company switch, read by the defaults of a new cashier line.
extern std::string CashAcNo, CashAcName, CashAccNo, CashAcRemark;

// ---------------------------------------------------------------------------------------
// What the module asks of the work windows
// ---------------------------------------------------------------------------------------

// The roster page's settings for new counterparties, as typed in its controls
// (Flow_New_FlowTpEd, Flow_New_FlowNoHeadEd, Flow_GenNo_Chk, Flow_FlowNo_LenEd).
// The media-filing entry controls of the cashier window's tax page, as texts.
struct TTaxEntry {
  std::string TaxAdrsNo;   // Tax_TaxAdrsNoEd
  std::string BuyerUniNo;  // Tax_Buyer_UninoEd
  std::string TaxYm;       // Tax_TaxYmEd (申報年月)
  std::string DataYm;      // Tax_YmEd (資料年月)
  std::string InvFmt;      // the chosen item of Tax_InvFmtBox ("21 進項…")
  std::string TaxTp;       // the chosen item of Tax_TaxTpBox ("1應稅")
  std::string SubTpNo;     // the chosen item of Tax_SubTpnoBox
  std::string Rem;         // the chosen item of Tax_RemBox
  std::string InvHead;     // Tax_InvHeadEd
  std::string InvNo;       // Tax_InvNoEd
  std::string VolNo;       // Tax_VolnoEd
  std::string SalerUniNo;  // Tax_Saler_UninoEd
  std::string Mny;         // Tax_MnyEd
  std::string Tax;         // Tax_TaxEd
};

struct TFlowNewSettings {
  std::string FlowTp;      // type for new rows
  std::string FlowNoHead;  // code prefix
  bool GenNo = false;      // 自動編號
  std::string FlowNoLen;   // width of the number part; 4 when it is not a number
};

class QObject;
// The roster settings as typed in a work window's roster controls, found by their names
// (an absent control leaves its value empty).
TFlowNewSettings FlowNewSettingsOf(const QObject& window);

class TDmWindows {
 public:
  virtual ~TDmWindows() = default;
  // The cashier window has been created (IoFormReady).
  virtual bool IoFormReady() const { return false; }
  // The cashier window's mark of the grid last entered ("IoDg" after the header grid).
  virtual std::string IoLastGrid() const { return {}; }
  virtual void RepaintIoDg() {}
  virtual void RepaintIoDailyDg() {}
  // The roster settings of the active work window (the ledger window when it is active, else
  // the cashier window when it is); nullopt when neither is active.
  virtual std::optional<TFlowNewSettings> FlowNewSettings() const { return std::nullopt; }
  // True while the ledger window's current page is its maintenance page (維護) with the
  // counterparty page (流量代號) in front and 可修改 (Flow_EditChk) not ticked.
  virtual bool FlowEditLocked() const { return false; }

  // The cashier voucher page: the chosen item of IoTypeRg (收, 支, 轉 or 全) and the text of
  // the date edit IoDateEd.
  virtual std::string IoTypeText() const { return {}; }
  virtual std::string IoDateEdText() const { return {}; }
  // The cashier window's caption, which the line rules use as a status line.
  virtual void SetIoCaption(const std::string&) {}
  // The voucher page (IoTs) is the current page; the line grid IoChkrDg takes the focus.
  virtual bool IoTsActive() const { return false; }
  virtual void FocusIoChkrDg() {}
  // The media-filing entry controls of the tax page (nullopt when the page does not exist),
  // and the write-back of the two normalised year-months into Tax_TaxYmEd and Tax_YmEd.
  virtual std::optional<TTaxEntry> TaxEntry() const { return std::nullopt; }
  virtual void SetTaxYmTexts(const std::string& /*taxYm*/, const std::string& /*dataYm*/) {}
};

// ---------------------------------------------------------------------------------------
// A table of the module
// ---------------------------------------------------------------------------------------

// A post holds the database's write lock from BeforePost to its commit. Checks that may show
// a box or open a picker therefore run in BeforeWrite, before the lock is taken, and
// BeforePost keeps what must see the rows under the lock (numbering); a refusal there goes
// through Refuse, whose message waits for the rollback.
class TDmTable : public TsTable {};

// ---------------------------------------------------------------------------------------
// The module
// ---------------------------------------------------------------------------------------

class TDm {
 public:
  // data: the shared data folder's database (BaseDm->dbm when null). Runs DmCreate, which
  // does nothing beyond the component set-up.
  explicit TDm(db::Database* data = nullptr);
  ~TDm();
  TDm(const TDm&) = delete;
  TDm& operator=(const TDm&) = delete;

  // Data sources first: they outlive the tables that show through them.
  db::DataSource IoDs, IoChkrDs, IoDailyDs, IoDaily_RelTktDs, IoRmnyDs, BankAccDs, AnoDs, TktDs, TktRelDs,
      IoTktDs, IoRelTktDs, FirmDs, CustDs, FlowDs, QryFlowDs, FlowTpDs, FlowCalcDs, FlowIoChkrDs, FlowAcChkrDs,
      PhraseDs, DocDs, PwdDs, DmSqlDs, TaxDs, InvDs, IoInvDs, ErrLogDs, Ds1, Ds2;

  // Masters before their details.
  TDmTable Io_, IoF_, IoChkr_, IoChkrF_, IoDaily_, IoDaily_RelTkt_, IoRmny_, BankAcc_, BankAcc2_, Ano_, AnoF_,
      Tkt_, TktRel_, IoRelTkt_, IoTkt_, Firm_, Cust_, Flow_, FlowF_, QryFlow_, FlowTp_, FlowCalc_, FlowIoChkr_,
      FlowAcChkr_, Phrase_, Doc_, Pwd_, Tax_, TaxF_, Inv_, IoInv_, ErrLog_;
  // Work cursors, pointed at tables by their users.
  TsTable DmT_, DmT1_, DmT2_, DmT3_, DmT4_, DmDt_;
  TsQuery DmQ_, DmSql_, DmQ7_, DmQ8_, DmQ9_, Qry1_, Qry2_, Qry3_, Qry4_, Qry5_, Qry6_, Qry7_, Qry8_, Qry9_;

  // The work windows' side; never null (a default answering nothing is installed).
  TDmWindows& Windows() const { return *windows_; }
  // Installs the windows' side (null puts the default back); the module does not own it.
  void SetWindows(TDmWindows* w);

  // Rules of the other areas, run by the after-open handler of their table after the
  // module's own formatters (each may be empty).
  struct TAreaRules {
    std::function<void(db::DataSet&)> Io, IoChkr, IoRelTkt, IoTkt, Tkt, Tax, Inv, IoInv;
  };
  TAreaRules AreaRules;

  // The company range: both ends (CurCoNo, CurTp) on the first two fields of the table's
  // current index.
  static void RangeOnPair(db::Table& t);

  // Money display: the value read as a real number in MnyFmt (thousands grouped, the
  // money decimals of the moment); the edit text is the plain value; a null shows empty.
  static void MnyGetText(db::Field& f, std::string& text, bool displayText);
  // Installs MnyGetText on each named field of ds that exists.
  static void SetMoneyDisplay(db::DataSet& ds, const std::vector<std::string>& fields);

  // After-open handlers.
  void Io_AfterOpen(db::DataSet& ds);
  void IoChkr_AfterOpen(db::DataSet& ds);
  void IoDaily_AfterOpen(db::DataSet& ds);
  void IoDaily_RelTkt_AfterOpen(db::DataSet& ds);
  void IoRmny_AfterOpen(db::DataSet& ds);
  void BankAcc_AfterOpen(db::DataSet& ds);
  void BankAcc2_AfterOpen(db::DataSet& ds);
  void Ano_AfterOpen(db::DataSet& ds);
  void AnoF_AfterOpen(db::DataSet& ds);
  void IoRelTkt_AfterOpen(db::DataSet& ds);
  void IoTkt_AfterOpen(db::DataSet& ds);
  void Tkt_AfterOpen(db::DataSet& ds);
  // Installs the counterparty rules on Flow_ whichever table opened (Flow_ or FlowF_).
  void Flow_AfterOpen(db::DataSet& ds);
  void FlowAcChkr_AfterOpen(db::DataSet& ds);
  void Tax_AfterOpen(db::DataSet& ds);
  void Inv_AfterOpen(db::DataSet& ds);
  void IoInv_AfterOpen(db::DataSet& ds);
  void ErrLog_AfterOpen(db::DataSet& ds);

  // Data-change handlers.
  void IoDsDataChange(db::DataSource& src, db::Field* field);
  // Attached to IoDailyDs by the cashier window around its journal work.
  void IoDailyDsDataChange(db::DataSource& src, db::Field* field);
  // Does nothing.
  void FlowDsDataChange(db::DataSource& src, db::Field* field);
  // The journal entries of the roster query's current counterparty into Qry2_.
  void Ds1DataChange(db::DataSource& src, db::Field* field);

  // Counterparty rules.
  void Flow_NewRecord(db::DataSet& ds);
  void Flow_BeforePost(db::DataSet& ds);
  // Before a delete's write: a code is not deleted while the counterparty page is locked.
  void Flow_BeforeDeleteWrite(db::DataSet& ds);
  void Flow_BeforeDelete(db::DataSet& ds);
  void Flow_FlowNameSetText(db::Field& f, const std::string& text);
  // The next counterparty code of the current pair for the prefix and width (the search
  // of a new row with 自動編號).
  std::string NextFlowNo(const std::string& prefix, int width);

  // New rows on the current pair.
  void FlowTp_NewRecord(db::DataSet& ds);
  void Ano_NewRecord(db::DataSet& ds);
  void BankAcc_NewRecord(db::DataSet& ds);
  // The bank account's remark "銀帳" + 帳號 in its chart account (only while RulesOn).
  void BankAcc_AfterPost(db::DataSet& ds);

  // ---- Cashier voucher headers (Io_) and lines (IoChkr_); DmUnit_Io.cpp ----
  void Io_BeforeInsert(db::DataSet& ds);
  void Io_NewRecord(db::DataSet& ds);
  // Keeps the header's 憑單日期 and 憑單日張 as the key at the start of the edit.
  void Io_BeforeEdit(db::DataSet& ds);
  // The checks and the audit stamps of an edit (before the write lock).
  void Io_BeforePost(db::DataSet& ds);
  // Inside the write: the number moves on when its key is held by another voucher.
  void Io_NumberAtPost(db::DataSet& ds);
  void Io_IoDateSetText(db::Field& f, const std::string& text);
  void Io_FirmNoSetText(db::Field& f, const std::string& text);
  // The day number of a voucher of date. keyCheck: dayNo stays unless (date, dayNo) differs
  // from the key kept at the start of the edit and another voucher holds it. Without the key
  // check: the highest number of the date (below 20000) plus one, 1 for the first.
  void GetIoDayNo(const std::string& date, bool keyCheck, int& dayNo);
  // The key kept by Io_BeforeEdit (cleared when a new header is filled).
  std::string EditIoDate;
  int EditIoDayNo = 0;

  void IoChkr_NewRecord(db::DataSet& ds);
  // The checks of a line post (before the write lock; only while RulesOn).
  void IoChkr_BeforePost(db::DataSet& ds);
  // Inside the write: a new line's item number moves on when another line holds it.
  void IoChkr_NumberAtPost(db::DataSet& ds);
  // Inside the line's write (only while RulesOn): the note lines and header totals of its
  // voucher (WriteIoTotals).
  void IoChkr_Written(db::DataSet& ds);
  // After the commit: the window is shown them (ShowIoTotals).
  void IoChkr_AfterPost(db::DataSet& ds);
  void IoChkr_BeforeDelete(db::DataSet& ds);
  void IoChkr_Erased();
  void IoChkr_AfterDelete(db::DataSet& ds);
  // The voucher's note lines take the sum of their notes, and its header the totals by
  // money kind (rounded to the money decimals); "----" lines count nowhere. Joins the write
  // it is called in (a line's post or delete, a copy), so that a failure undoes that write
  // too; called alone, it is one write of its own. Throws when a row cannot be written.
  void WriteIoTotals(const std::string& date, int dayNo);
  // After that write's commit: the header cursor shows the totals (a header being edited or
  // inserted takes them into its buffer) and the line cursor re-reads changed note lines.
  void ShowIoTotals();
  // Set-text rules of a line; the money kind and the account are also called directly.
  void IoChkr_MnyTpSetText(db::Field& f, const std::string& text);
  void IoChkr_AcnoSetText(db::Field& f, const std::string& text);
  void IoChkr_AcNoVSetText(db::Field& f, const std::string& text);
  void IoChkr_FirmNoSetText(db::Field& f, const std::string& text);
  void IoChkr_CustomNoSetText(db::Field& f, const std::string& text);
  void IoChkr_FlowNoSetText(db::Field& f, const std::string& text);
  void IoChkr_FlowNameSetText(db::Field& f, const std::string& text);
  void IoChkr_NoteSetText(db::Field& f, const std::string& text);
  void IoChkr_DrCrSetText(db::Field& f, const std::string& text);
  void IoChkr_IncDecSetText(db::Field& f, const std::string& text);
  void IoChkr_AmtSetText(db::Field& f, const std::string& text);
  void IoChkr_PriceSetText(db::Field& f, const std::string& text);
  void IoChkr_MnySetText(db::Field& f, const std::string& text);

  // ---- Tax rows (Tax_), invoices (Inv_, IoInv_); DmUnit_Tax.cpp ----
  void Tax_NewRecord(db::DataSet& ds);
  // A new row (only while RulesOn): the next Sno of its filing month, then the filing form.
  void Tax_BeforePost(db::DataSet& ds);
  void Tax_FmtSetText(db::Field& f, const std::string& text);
  // Rewrites the current row of Tax_ (in edit or insert) into its filing form, FlowNo :=
  // serial. An amount that is negative or wider than its field is refused, naming the row.
  void BuildTaxMediaRecord(int serial);
  // The 81-character record of a row in filing form: its fields in record order, a field
  // without value as blanks of its width, every "_" then a blank.
  static std::string TaxMediaLine(const db::DataSet& row);
  // Formats whose amount includes the tax (22, 24, 27, 32, 34): their record tax is 0.
  static bool TaxInclusiveFormat(const std::string& fmt);
  // The Republic-of-China year-month "YYYMM" of a stored year-month of the current date
  // style; nullopt when the text is no year-month.
  static std::optional<std::string> TaxRocYm(const std::string& ym);
  void Inv_NewRecord(db::DataSet& ds);
  void Inv_FmtSetText(db::Field& f, const std::string& text);
  void Inv_TaxTpSetText(db::Field& f, const std::string& text);
  void Inv_SubTpNoSetText(db::Field& f, const std::string& text);
  void Inv_InvNoSetText(db::Field& f, const std::string& text);
  void Inv_MnyfSetText(db::Field& f, const std::string& text);
  void IoInv_NewRecord(db::DataSet& ds);
  void IoInv_InvDateSetText(db::Field& f, const std::string& text);

  db::Database& Data() const { return data_; }

 private:
  void DmCreate();
  // Bind the handlers of their area and set its AreaRules entries.
  void CreateIoRules();
  void CreateTaxRules();
  // The journal table's rules for lines edited on the journal page (DmUnit_IoDaily.cpp):
  // new lines on the pair, a post refused unless its voucher header exists, the totals of
  // the vouchers a post or delete touched recomputed in the same write (while RulesOn).
  void BindIoDailyRules();
  void IoDaily_CheckHeader(db::DataSet& ds);
  std::pair<std::string, int> ioDailyOld_;  // the voucher of the line edited or deleted
  // The key of the line being deleted, for its totals.
  std::string deletedIoDate_;
  int deletedIoDayNo_ = 0;
  bool deletedLine_ = false;
  // What WriteIoTotals wrote, for ShowIoTotals after the commit.
  struct TIoTotals {
    bool written = false, linesChanged = false;
    std::string date;
    int dayNo = 0;
    double cash = 0, bank = 0, notes = 0, debit = 0, credit = 0;
  } ioTotals_;
  db::Database& data_;
  TDmWindows* windows_;
  std::unique_ptr<TDmWindows> defaultWindows_;
};

// Program-wide instance, assigned by the program entry.
extern TDm* Dm;
