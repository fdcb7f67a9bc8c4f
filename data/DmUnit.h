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
// handlers. The rules of voucher headers and lines, notes and note links, tax rows and
// invoices are installed through AreaRules by their own units.
//
// What the rules need of the two work windows (built above this layer) comes through a
// TDmWindows the windows install; until then every answer is a harmless default.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// ---------------------------------------------------------------------------------------
// What the module asks of the work windows
// ---------------------------------------------------------------------------------------

// The roster page's settings for new counterparties, as typed in its controls
// (Flow_New_FlowTpEd, Flow_New_FlowNoHeadEd, Flow_GenNo_Chk, Flow_FlowNo_LenEd).
struct TFlowNewSettings {
  std::string FlowTp;      // type for new rows
  std::string FlowNoHead;  // code prefix
  bool GenNo = false;      // 自動編號
  std::string FlowNoLen;   // width of the number part; 4 when it is not a number
};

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
};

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
  TsTable Io_, IoF_, IoChkr_, IoChkrF_, IoDaily_, IoDaily_RelTkt_, IoRmny_, BankAcc_, BankAcc2_, Ano_, AnoF_,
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

  db::Database& Data() const { return data_; }

 private:
  void DmCreate();
  db::Database& data_;
  TDmWindows* windows_;
  std::unique_ptr<TDmWindows> defaultWindows_;
};

// Program-wide instance, assigned by the program entry.
extern TDm* Dm;
