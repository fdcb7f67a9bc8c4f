// The base data module: start-up settings, the field-name vocabulary, the money format and
// the database session with the shared data folder and the workstation's private folder.
//
// TBaseDm is created first at start-up (BaseDm). Its constructor reads Quillon.ini in the
// start folder, asks for missing data folders, assigns the field-name globals and opens the
// session; every module and window created after it may rely on all of that. The other two
// sessions (backup and merge) and the general-purpose tables and queries live here too.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/sTable.h"
#include "platform/db/Db.h"

class TMyRegistry;

// ---------------------------------------------------------------------------------------
// Start-up values (set by TBaseDm's constructor unless said otherwise)
// ---------------------------------------------------------------------------------------

extern std::string StartDir;      // the current folder at start-up; never changed
extern std::string IniFileName;   // StartDir + "/Quillon.ini"; never changed
extern std::string IoPaperName;   // "A4"; the cashier window's paper choice replaces it
extern std::string UpdatedVer;    // [Init] UpdatedVer: version recorded by the last structure check
extern std::string StartYmd;      // TodayYmd when the date utilities started
extern std::string StartYm;       // TodayYm likewise
extern std::string CoFullName;    // [Init] CoFullName; the work windows' company switch replaces it
extern std::string RepTitle;      // [Init] RepTitle; likewise
extern std::string RepFoot;       // [Init] RepFoot; likewise
extern std::string CoNamePrefix;  // first two Big5 characters of [Init] CoName; never changed
// The organisation name: CoName under the name the report forms and exports use ([Init]
// CoName at start-up, then the short name of the company a work window loaded last).
extern std::string& OrgName;
extern std::string NetDir;        // [Init] NetDir (asked when empty); the backup window replaces it
extern std::string PriDir;        // [Init] PriDir; likewise
extern std::string DataDir;       // [Init] DataDir; likewise
extern std::string UiLangTag;     // [Init] UiLangTag: "TwEng1" gives the work windows bilingual captions
extern std::string ReceiptFont;   // [ReceiptRep] Font, default "細明體,9,0000,clBlack"
// Four lists owned by the base data module, created before the databases open; filled by
// the voucher print and the roster code. Null before the module exists and after it is gone.
extern std::vector<std::string>* AcRepWorkList;
extern std::vector<std::string>* PrnFlowMonStarts;
extern std::vector<std::string>* PrnFlowMonEnds;
extern std::vector<std::string>* PrnFlowCriteria;

// ---------------------------------------------------------------------------------------
// Field-name vocabulary: 162 names set once by AssignFieldNames (the base data module calls
// it at creation). Code names table fields (Fld...) and a few fixed words (Txt...) through
// these, never through literals.
// ---------------------------------------------------------------------------------------

extern std::string FldAcDate;
extern std::string FldAcDayNo;
extern std::string FldAcItemNo;
extern std::string FldAcNo;
extern std::string FldAcName;
extern std::string FldAcYm;
extern std::string FldAcMonNo;
extern std::string FldIncDec;
extern std::string FldAmt;
extern std::string FldAdrs;
extern std::string FldMobile;
extern std::string FldAccNo;
extern std::string FldBankAccNo;
extern std::string FldAccName;
extern std::string FldAccKind;
extern std::string TxtBankDep;
extern std::string FldBankCollectMny;
extern std::string FldBudgMny;
extern std::string FldBudgUsed;
extern std::string FldBudgRmny;
extern std::string FldCalcMny;
extern std::string FldCalcMny2;
extern std::string FldCanInput;
extern std::string FldCash;
extern std::string FldCashAcNo;
extern std::string FldCe;
extern std::string FldErase;
extern std::string FldTick;
extern std::string FldChk;
extern std::string FldCity;
extern std::string FldCreditMny;
extern std::string FldCmny;
extern std::string FldCoNo;
extern std::string FldContent;
extern std::string FldCust;
extern std::string FldDate;
extern std::string FldDrCr;
extern std::string FldDebitMny;
extern std::string FldDmny;
extern std::string FldDepNo;
extern std::string FldDepName;
extern std::string FldDesc;
extern std::string FldModDate;
extern std::string FldModUser;
extern std::string FldModTime;
extern std::string FldEmail;
extern std::string FldCipPlAcNo;
extern std::string FldFax;
extern std::string FldFirm;
extern std::string FldFirmNo;
extern std::string FldFlowNo;
extern std::string FldFlowName;
extern std::string FldFlowNameUtf8;
extern std::string FldFlowTp;
extern std::string FldFmt;
extern std::string FldFormula;
extern std::string FldGroups;
extern std::string FldId;
extern std::string FldOpenMny;
extern std::string FldInputKind;
extern std::string FldInTaxAcNo;
extern std::string FldIoDate;
extern std::string FldIoDayNo;
extern std::string FldIoInitDate;
extern std::string FldIoOpenMny;
extern std::string FldIoItemNo;
extern std::string FldIoPrevRmny;
extern std::string FldIoMny;
extern std::string FldIoRmny;
extern std::string FldIoCurRmny;
extern std::string FldIoTp;
extern std::string FldItemNo;
extern std::string FldPrevCloseDate;
extern std::string FldPrevCloseRmny;
extern std::string FldPrevRmny;
extern std::string FldInputDate;
extern std::string FldInputTime;
extern std::string FldIssueDate;
extern std::string FldMaster;
extern std::string FldMonRmny;
extern std::string FldMny;
extern std::string FldMnyLeft;
extern std::string FldMnyTp;
extern std::string FldOurAccName;
extern std::string FldOrgName;
extern std::string FldNewAcNo;
extern std::string FldNote;
extern std::string FldOutAccName;
extern std::string FldPayBankAccNo;
extern std::string FldPayee;
extern std::string FldDrawer;
extern std::string FldNormalSide;
extern std::string FldPcnt;
extern std::string FldUnitPrice;
extern std::string FldPrint;
extern std::string FldPassword;
extern std::string FldRatio;
extern std::string FldRepTitle;
extern std::string FldRemark;
extern std::string FldRepTp;
extern std::string FldRepName;
extern std::string FldRmny;
extern std::string FldRoad;
extern std::string FldVirtReal;
extern std::string FldDepositBankAccNo;
extern std::string FldCode;
extern std::string FldSeqNo;
extern std::string FldAccumPlAcNo;
extern std::string FldTotalMny;
extern std::string FldTaxAdrsNo;
extern std::string FldTel;
extern std::string FldCurIncome;
extern std::string FldCurPlAcNo;
extern std::string FldCurExpense;
extern std::string FldCurRmny;
extern std::string FldCurCloseDate;
extern std::string FldCurCloseRmny;
extern std::string FldTime;
extern std::string FldLedgerAcNo;
extern std::string FldVoidDate;
extern std::string FldPickupDate;
extern std::string FldPickupBy;
extern std::string FldCashedDate;
extern std::string FldDueDate;
extern std::string FldTktMny;
extern std::string FldPayTktDaySum;
extern std::string FldRecvTktDaySum;
extern std::string FldPayTktMonSum;
extern std::string FldRecvTktMonSum;
extern std::string FldTktNo;
extern std::string TxtPayTkt;
extern std::string TxtPayTktAcNo;
extern std::string TxtRecvTkt;
extern std::string FldTktTp;
extern std::string FldToIo;
extern std::string FldTp;
extern std::string FldCategory;
extern std::string FldUser;
extern std::string FldYearBudg;
extern std::string FldYm;
extern std::string FldZcode;
extern std::string TxtCashIn;
extern std::string TxtCashOut;
extern std::string TxtOpen;
extern std::string TxtOffset;
extern std::string TxtDebit;
extern std::string TxtCredit;
extern std::string TxtFlow;
extern std::string TxtLeftFoot;
extern std::string TxtList;
extern std::string TxtPhrase;
extern std::string TxtRightFoot;
extern std::string TxtNewLine;
extern std::string TxtAccountForm;
extern std::string TxtReportForm;
extern std::string TxtCompareForm;
extern std::string TxtBalanceSheet;
extern std::string TxtIncomeStmt;
extern std::string TxtPeriodIncomeStmt;
extern std::string TxtQueryList;
extern std::string TxtCashIncome;
extern std::string TxtCashExpense;

// Sets the 162 names above; idempotent. Module tests that run without the base data module
// call it themselves.
void AssignFieldNames();
// The names in their assignment order, as (global name, stored text); for checks and tests.
std::vector<std::pair<std::string, std::string>> FieldNameTable();

// ---------------------------------------------------------------------------------------
// File and folder dialogs owned by the module (through the dialog service)
// ---------------------------------------------------------------------------------------

struct TOpenFileBox {
  std::string Title, InitialDir, Filter, FileName;
  bool Execute();  // FileName := the choice; false on Cancel
};
struct TSaveFileBox {
  std::string Title, Filter, FileName;
  bool Execute();
};
struct TOpenDirBox {
  std::string Title, Directory;
  bool Execute();  // Directory := the choice
};

// ---------------------------------------------------------------------------------------
// The module
// ---------------------------------------------------------------------------------------

class TBaseDm {
  std::unique_ptr<TMyRegistry> inif_;  // first: Inif refers to it

 public:
  // Runs BaseDmCreate. Program-wide instance: BaseDm (assigned by the program entry).
  TBaseDm();
  // Runs DataModuleDestroy.
  ~TBaseDm();
  TBaseDm(const TBaseDm&) = delete;
  TBaseDm& operator=(const TBaseDm&) = delete;

  // Opens the session on NetDir/PriDir and both databases on DataDir/PriDir, unless the
  // session is already active (then nothing is reconnected). A failure to open the shared
  // database is shown and start-up goes on; a failure on the private one is raised.
  void OpenDatabases();

  // Sessions and databases.
  db::Session sn{"sn_name"};
  db::Database& dbm;
  db::Database& dbm_pri;
  db::Session sn_backup{"sn_backup_name"};
  db::Database& dbm_backup;
  db::Session sn_comb{"sn_comb_name"};
  db::Database& dbm_comb;

  // Compare-with-backup tool.
  TsTable CmpLocal_, CmpBackup_;
  db::DataSource CmpLocalDs, CmpBackupDs;
  TsQuery CmpLocalQ_, CmpBackupQ_;
  // Branch merge.
  TsTable CombSum_, CombBranch_;
  db::DataSource CombSumDs, CombBranchDs;
  TsQuery CombSumQ_, CombBranchQ_;
  // General purpose: a table and a query on the data folder, a table on the private folder.
  TsTable BaseDmDt_;
  TsQuery BaseDmQ_;
  TsTable PriDt_;

  // The settings store on IniFileName.
  TMyRegistry& Inif;

  TOpenFileBox OpenFileBox;
  TSaveFileBox SaveFileBox;
  TOpenDirBox OpenDirBox;

  // The index of the current printer, -1 when there is no default printer; may throw.
  // Replaceable for tests.
  static std::function<int()> CurrentPrinterIndex;
  // The folder proposed when [Init] lacks key ("NetDir", "PriDir", "DataDir").
  static std::string ProposedFolder(const std::string& key);

 private:
  void BaseDmCreate();
  void DataModuleDestroy();
  void CheckPrinter();
  void AskMissingFolders();

  std::vector<std::string> acRepWorkList_, prnFlowMonStarts_, prnFlowMonEnds_, prnFlowCriteria_;
};

extern TBaseDm* BaseDm;
