// The base data module: start-up settings, field names, money format, sessions.
#include "foundation/BaseDmUnit.h"

#include <QDir>
#include <QPrinterInfo>

#include <exception>

#include "foundation/MyRegistry.h"
#include "foundation/PaperSet.h"
#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

// Starts the application's shared state: it names the fields, reads the settings file, asks for
// folders that are not set and opens the database session on them. The TBaseDm constructor builds
// sessions and tables on empty paths and then runs BaseDmCreate, which fills the globals here and
// ends in OpenDatabases. The order matters, because names and folders must be in place before the
// databases open. Problems with the printer or a database are shown in a message and start-up
// continues. DataModuleDestroy closes the settings and takes back the pointers to the module's
// lists.
std::string StartDir;
std::string IniFileName;
std::string IoPaperName;
std::string UpdatedVer;
std::string StartYmd;
std::string StartYm;
std::string CoFullName;
std::string RepTitle;
std::string RepFoot;
std::string CoNamePrefix;
// A second name for the same string, not a copy: reading CoName from the settings fills OrgName
// too, and a write to either one shows in both.
std::string& OrgName = CoName;
std::string NetDir;
std::string PriDir;
std::string DataDir;
std::string UiLangTag;
std::string ReceiptFont;
// This and the three pointers below refer to vectors inside the module and own nothing. They are
// null until BaseDmCreate sets them and again after DataModuleDestroy, so code that can run
// outside that span has to test them.
std::vector<std::string>* AcRepWorkList = nullptr;
std::vector<std::string>* PrnFlowMonStarts = nullptr;
std::vector<std::string>* PrnFlowMonEnds = nullptr;
std::vector<std::string>* PrnFlowCriteria = nullptr;

// Does not own the module. The destructor of TBaseDm clears it, but only if it still points to the
// module being destroyed.
TBaseDm* BaseDm = nullptr;

// ---------------------------------------------------------------------------------------
// Field names
// ---------------------------------------------------------------------------------------

std::string FldAcDate;
// Like the other names in this block, empty until AssignFieldNames has run. A static initialiser
// that copies one of them would keep the empty text.
std::string FldAcDayNo;
std::string FldAcItemNo;
std::string FldAcNo;
std::string FldAcName;
std::string FldAcYm;
std::string FldAcMonNo;
std::string FldIncDec;
std::string FldAmt;
std::string FldAdrs;
std::string FldMobile;
std::string FldAccNo;
std::string FldBankAccNo;
std::string FldAccName;
std::string FldAccKind;
std::string TxtBankDep;
std::string FldBankCollectMny;
std::string FldBudgMny;
std::string FldBudgUsed;
std::string FldBudgRmny;
std::string FldCalcMny;
std::string FldCalcMny2;
std::string FldCanInput;
std::string FldCash;
std::string FldCashAcNo;
std::string FldCe;
std::string FldErase;
std::string FldTick;
std::string FldChk;
std::string FldCity;
std::string FldCreditMny;
std::string FldCmny;
std::string FldCoNo;
std::string FldContent;
std::string FldCust;
std::string FldDate;
std::string FldDrCr;
std::string FldDebitMny;
std::string FldDmny;
std::string FldDepNo;
std::string FldDepName;
std::string FldDesc;
std::string FldModDate;
std::string FldModUser;
std::string FldModTime;
std::string FldEmail;
std::string FldCipPlAcNo;
std::string FldFax;
std::string FldFirm;
std::string FldFirmNo;
std::string FldFlowNo;
std::string FldFlowName;
std::string FldFlowNameUtf8;
std::string FldFlowTp;
std::string FldFmt;
std::string FldFormula;
std::string FldGroups;
std::string FldId;
std::string FldOpenMny;
std::string FldInputKind;
std::string FldInTaxAcNo;
std::string FldIoDate;
std::string FldIoDayNo;
std::string FldIoInitDate;
std::string FldIoOpenMny;
std::string FldIoItemNo;
std::string FldIoPrevRmny;
std::string FldIoMny;
std::string FldIoRmny;
std::string FldIoCurRmny;
std::string FldIoTp;
std::string FldItemNo;
std::string FldPrevCloseDate;
std::string FldPrevCloseRmny;
std::string FldPrevRmny;
std::string FldInputDate;
std::string FldInputTime;
std::string FldIssueDate;
std::string FldMaster;
std::string FldMonRmny;
std::string FldMny;
std::string FldMnyLeft;
std::string FldMnyTp;
std::string FldOurAccName;
std::string FldOrgName;
std::string FldNewAcNo;
std::string FldNote;
std::string FldOutAccName;
std::string FldPayBankAccNo;
std::string FldPayee;
std::string FldDrawer;
std::string FldNormalSide;
std::string FldPcnt;
std::string FldUnitPrice;
std::string FldPrint;
std::string FldPassword;
std::string FldRatio;
std::string FldRepTitle;
std::string FldRemark;
std::string FldRepTp;
std::string FldRepName;
std::string FldRmny;
std::string FldRoad;
std::string FldVirtReal;
std::string FldDepositBankAccNo;
std::string FldCode;
std::string FldSeqNo;
std::string FldAccumPlAcNo;
std::string FldTotalMny;
std::string FldTaxAdrsNo;
std::string FldTel;
std::string FldCurIncome;
std::string FldCurPlAcNo;
std::string FldCurExpense;
std::string FldCurRmny;
std::string FldCurCloseDate;
std::string FldCurCloseRmny;
std::string FldTime;
std::string FldLedgerAcNo;
std::string FldVoidDate;
std::string FldPickupDate;
std::string FldPickupBy;
std::string FldCashedDate;
std::string FldDueDate;
std::string FldTktMny;
std::string FldPayTktDaySum;
std::string FldRecvTktDaySum;
std::string FldPayTktMonSum;
std::string FldRecvTktMonSum;
std::string FldTktNo;
std::string TxtPayTkt;
std::string TxtPayTktAcNo;
std::string TxtRecvTkt;
std::string FldTktTp;
std::string FldToIo;
std::string FldTp;
std::string FldCategory;
std::string FldUser;
std::string FldYearBudg;
std::string FldYm;
std::string FldZcode;
std::string TxtCashIn;
std::string TxtCashOut;
std::string TxtOpen;
std::string TxtOffset;
std::string TxtDebit;
std::string TxtCredit;
std::string TxtFlow;
std::string TxtLeftFoot;
std::string TxtList;
std::string TxtPhrase;
std::string TxtRightFoot;
std::string TxtNewLine;
std::string TxtAccountForm;
std::string TxtReportForm;
std::string TxtCompareForm;
std::string TxtBalanceSheet;
std::string TxtIncomeStmt;
std::string TxtPeriodIncomeStmt;
std::string TxtQueryList;
std::string TxtCashIncome;
std::string TxtCashExpense;

namespace {

// Pairs the address of a global with its text. The table holds only addresses and literals, so it
// is ready before the strings it points to are constructed; the texts reach those strings only
// through AssignFieldNames.
struct FieldNameEntry {
  std::string* var;
  const char* text;
};

// In assignment order.
const FieldNameEntry kFieldNames[] = {
    {&FldAcDate, "傳票日期"},
    {&FldAcDayNo, "傳票日張"},
    {&FldAcItemNo, "傳票項號"},
    {&FldAcNo, "科目"},
    {&FldAcName, "科目名稱"},
    {&FldAcYm, "傳票年月"},
    {&FldAcMonNo, "傳票月張"},
    {&FldIncDec, "增減"},
    {&FldAmt, "Amt"},
    {&FldAdrs, "Adrs"},
    {&FldMobile, "手機"},
    {&FldAccNo, "帳號"},
    {&FldBankAccNo, "銀行帳號"},
    {&FldAccName, "帳戶名稱"},
    {&FldAccKind, "帳戶性質"},
    {&TxtBankDep, "銀存"},
    {&FldBankCollectMny, "銀行代收金額"},
    {&FldBudgMny, "預算金額"},
    {&FldBudgUsed, "預算已用"},
    {&FldBudgRmny, "預算餘額"},
    {&FldCalcMny, "計算金額"},
    {&FldCalcMny2, "計算金額2"},
    {&FldCanInput, "可輸入"},
    {&FldCash, "現金"},
    {&FldCashAcNo, "現金科目"},
    {&FldCe, "Ce"},
    {&FldErase, "沖帳"},
    {&FldTick, "勾選"},
    {&FldChk, "Chk"},
    {&FldCity, "City"},
    {&FldCreditMny, "貸方金額"},
    {&FldCmny, "Cmny"},
    {&FldCoNo, "CoNo"},
    {&FldContent, "內容"},
    {&FldCust, "客戶"},
    {&FldDate, "日期"},
    {&FldDrCr, "借貸"},
    {&FldDebitMny, "借方金額"},
    {&FldDmny, "Dmny"},
    {&FldDepNo, "DepNo"},
    {&FldDepName, "DepName"},
    {&FldDesc, "說明"},
    {&FldModDate, "修改日期"},
    {&FldModUser, "修改者"},
    {&FldModTime, "修改時間"},
    {&FldEmail, "Email"},
    {&FldCipPlAcNo, "在建工程損益科目"},
    {&FldFax, "傳真"},
    {&FldFirm, "廠商"},
    {&FldFirmNo, "廠商編號"},
    {&FldFlowNo, "FlowNo"},
    {&FldFlowName, "FlowName"},
    {&FldFlowNameUtf8, "FlowNameUtf8"},
    {&FldFlowTp, "FlowTp"},
    {&FldFmt, "格式"},
    {&FldFormula, "計算式"},
    {&FldGroups, "Groups"},
    {&FldId, "Id"},
    {&FldOpenMny, "期初金額"},
    {&FldInputKind, "輸入別"},
    {&FldInTaxAcNo, "進項稅額科目"},
    {&FldIoDate, "憑單日期"},
    {&FldIoDayNo, "憑單日張"},
    {&FldIoInitDate, "出納期出日期"},
    {&FldIoOpenMny, "出納期初金額"},
    {&FldIoItemNo, "憑單項號"},
    {&FldIoPrevRmny, "出納前期餘額"},
    {&FldIoMny, "出納金額"},
    {&FldIoRmny, "出納餘額"},
    {&FldIoCurRmny, "出納本期餘額"},
    {&FldIoTp, "出納別"},
    {&FldItemNo, "項號"},
    {&FldPrevCloseDate, "上結存日"},
    {&FldPrevCloseRmny, "上日結存"},
    {&FldPrevRmny, "前期餘額"},
    {&FldInputDate, "輸入日期"},
    {&FldInputTime, "輸入時間"},
    {&FldIssueDate, "開票日"},
    {&FldMaster, "負責人"},
    {&FldMonRmny, "月結額"},
    {&FldMny, "金額"},
    {&FldMnyLeft, "MnyLeft"},
    {&FldMnyTp, "金額別"},
    {&FldOurAccName, "我方帳戶名稱"},
    {&FldOrgName, "名稱"},
    {&FldNewAcNo, "新科目"},
    {&FldNote, "摘要"},
    {&FldOutAccName, "轉出帳戶名稱"},
    {&FldPayBankAccNo, "付款行帳號"},
    {&FldPayee, "受款人"},
    {&FldDrawer, "開票人"},
    {&FldNormalSide, "正項方"},
    {&FldPcnt, "Pcnt"},
    {&FldUnitPrice, "單價"},
    {&FldPrint, "列印"},
    {&FldPassword, "密碼"},
    {&FldRatio, "比率"},
    {&FldRepTitle, "報表抬頭"},
    {&FldRemark, "備註"},
    {&FldRepTp, "報表別"},
    {&FldRepName, "報表名稱"},
    {&FldRmny, "餘額"},
    {&FldRoad, "Road"},
    {&FldVirtReal, "虛實"},
    {&FldDepositBankAccNo, "存入行帳號"},
    {&FldCode, "代號"},
    {&FldSeqNo, "序號"},
    {&FldAccumPlAcNo, "累積盈虧科目"},
    {&FldTotalMny, "總金額"},
    {&FldTaxAdrsNo, "TaxAdrsNo"},
    {&FldTel, "Tel"},
    {&FldCurIncome, "本期收入"},
    {&FldCurPlAcNo, "本期損益科目"},
    {&FldCurExpense, "本期支出"},
    {&FldCurRmny, "本期餘額"},
    {&FldCurCloseDate, "本結存日"},
    {&FldCurCloseRmny, "本日結存"},
    {&FldTime, "時間"},
    {&FldLedgerAcNo, "會計科目"},
    {&FldVoidDate, "作廢日期"},
    {&FldPickupDate, "領票日期"},
    {&FldPickupBy, "領票人"},
    {&FldCashedDate, "兌現日期"},
    {&FldDueDate, "到期日"},
    {&FldTktMny, "票據金額"},
    {&FldPayTktDaySum, "應付票日計"},
    {&FldRecvTktDaySum, "應收票日計"},
    {&FldPayTktMonSum, "應付票月計"},
    {&FldRecvTktMonSum, "應收票月計"},
    {&FldTktNo, "票據號碼"},
    {&TxtPayTkt, "應付票據"},
    {&TxtPayTktAcNo, "應付票據科目"},
    {&TxtRecvTkt, "應收票據"},
    {&FldTktTp, "票據別"},
    {&FldToIo, "轉出納"},
    {&FldTp, "Tp"},
    {&FldCategory, "分類"},
    {&FldUser, "使用者"},
    {&FldYearBudg, "年度預算"},
    {&FldYm, "年月"},
    {&FldZcode, "Zcode"},
    {&TxtCashIn, "現收"},
    {&TxtCashOut, "現支"},
    {&TxtOpen, "立"},
    {&TxtOffset, "沖"},
    {&TxtDebit, "借"},
    {&TxtCredit, "貸"},
    {&TxtFlow, "流量"},
    {&TxtLeftFoot, "左表尾"},
    {&TxtList, "名單"},
    {&TxtPhrase, "片語"},
    {&TxtRightFoot, "右表尾"},
    {&TxtNewLine, "換行"},
    {&TxtAccountForm, "帳戶式"},
    {&TxtReportForm, "報告式"},
    {&TxtCompareForm, "比較式"},
    {&TxtBalanceSheet, "資產負債表"},
    {&TxtIncomeStmt, "損益表"},
    {&TxtPeriodIncomeStmt, "期間損益表"},
    {&TxtQueryList, "查詢名單"},
    {&TxtCashIncome, "現金收入"},
    {&TxtCashExpense, "現金支出"},
};

// The global's name for FieldNameTable, in the same order.
const char* const kFieldNameIds[] = {
#define Q(x) #x,
    Q(FldAcDate)
    Q(FldAcDayNo)
    Q(FldAcItemNo)
    Q(FldAcNo)
    Q(FldAcName)
    Q(FldAcYm)
    Q(FldAcMonNo)
    Q(FldIncDec)
    Q(FldAmt)
    Q(FldAdrs)
    Q(FldMobile)
    Q(FldAccNo)
    Q(FldBankAccNo)
    Q(FldAccName)
    Q(FldAccKind)
    Q(TxtBankDep)
    Q(FldBankCollectMny)
    Q(FldBudgMny)
    Q(FldBudgUsed)
    Q(FldBudgRmny)
    Q(FldCalcMny)
    Q(FldCalcMny2)
    Q(FldCanInput)
    Q(FldCash)
    Q(FldCashAcNo)
    Q(FldCe)
    Q(FldErase)
    Q(FldTick)
    Q(FldChk)
    Q(FldCity)
    Q(FldCreditMny)
    Q(FldCmny)
    Q(FldCoNo)
    Q(FldContent)
    Q(FldCust)
    Q(FldDate)
    Q(FldDrCr)
    Q(FldDebitMny)
    Q(FldDmny)
    Q(FldDepNo)
    Q(FldDepName)
    Q(FldDesc)
    Q(FldModDate)
    Q(FldModUser)
    Q(FldModTime)
    Q(FldEmail)
    Q(FldCipPlAcNo)
    Q(FldFax)
    Q(FldFirm)
    Q(FldFirmNo)
    Q(FldFlowNo)
    Q(FldFlowName)
    Q(FldFlowNameUtf8)
    Q(FldFlowTp)
    Q(FldFmt)
    Q(FldFormula)
    Q(FldGroups)
    Q(FldId)
    Q(FldOpenMny)
    Q(FldInputKind)
    Q(FldInTaxAcNo)
    Q(FldIoDate)
    Q(FldIoDayNo)
    Q(FldIoInitDate)
    Q(FldIoOpenMny)
    Q(FldIoItemNo)
    Q(FldIoPrevRmny)
    Q(FldIoMny)
    Q(FldIoRmny)
    Q(FldIoCurRmny)
    Q(FldIoTp)
    Q(FldItemNo)
    Q(FldPrevCloseDate)
    Q(FldPrevCloseRmny)
    Q(FldPrevRmny)
    Q(FldInputDate)
    Q(FldInputTime)
    Q(FldIssueDate)
    Q(FldMaster)
    Q(FldMonRmny)
    Q(FldMny)
    Q(FldMnyLeft)
    Q(FldMnyTp)
    Q(FldOurAccName)
    Q(FldOrgName)
    Q(FldNewAcNo)
    Q(FldNote)
    Q(FldOutAccName)
    Q(FldPayBankAccNo)
    Q(FldPayee)
    Q(FldDrawer)
    Q(FldNormalSide)
    Q(FldPcnt)
    Q(FldUnitPrice)
    Q(FldPrint)
    Q(FldPassword)
    Q(FldRatio)
    Q(FldRepTitle)
    Q(FldRemark)
    Q(FldRepTp)
    Q(FldRepName)
    Q(FldRmny)
    Q(FldRoad)
    Q(FldVirtReal)
    Q(FldDepositBankAccNo)
    Q(FldCode)
    Q(FldSeqNo)
    Q(FldAccumPlAcNo)
    Q(FldTotalMny)
    Q(FldTaxAdrsNo)
    Q(FldTel)
    Q(FldCurIncome)
    Q(FldCurPlAcNo)
    Q(FldCurExpense)
    Q(FldCurRmny)
    Q(FldCurCloseDate)
    Q(FldCurCloseRmny)
    Q(FldTime)
    Q(FldLedgerAcNo)
    Q(FldVoidDate)
    Q(FldPickupDate)
    Q(FldPickupBy)
    Q(FldCashedDate)
    Q(FldDueDate)
    Q(FldTktMny)
    Q(FldPayTktDaySum)
    Q(FldRecvTktDaySum)
    Q(FldPayTktMonSum)
    Q(FldRecvTktMonSum)
    Q(FldTktNo)
    Q(TxtPayTkt)
    Q(TxtPayTktAcNo)
    Q(TxtRecvTkt)
    Q(FldTktTp)
    Q(FldToIo)
    Q(FldTp)
    Q(FldCategory)
    Q(FldUser)
    Q(FldYearBudg)
    Q(FldYm)
    Q(FldZcode)
    Q(TxtCashIn)
    Q(TxtCashOut)
    Q(TxtOpen)
    Q(TxtOffset)
    Q(TxtDebit)
    Q(TxtCredit)
    Q(TxtFlow)
    Q(TxtLeftFoot)
    Q(TxtList)
    Q(TxtPhrase)
    Q(TxtRightFoot)
    Q(TxtNewLine)
    Q(TxtAccountForm)
    Q(TxtReportForm)
    Q(TxtCompareForm)
    Q(TxtBalanceSheet)
    Q(TxtIncomeStmt)
    Q(TxtPeriodIncomeStmt)
    Q(TxtQueryList)
    Q(TxtCashIncome)
    Q(TxtCashExpense)
#undef Q
};

// Checks the number of entries, not their order: a swapped pair would compile and give
// FieldNameTable wrong pairs. A new name needs its global, a row at the same place in both lists,
// and the new count in both assertions and in FieldNameTable.
static_assert(sizeof(kFieldNames) / sizeof(kFieldNames[0]) == 162);
static_assert(sizeof(kFieldNameIds) / sizeof(kFieldNameIds[0]) == 162);

}  // namespace

// Has to run before a name is used to build anything. The index text "CoNo;Tp;" + FldTktNo becomes
// "CoNo;Tp;票據號碼" afterwards, but would stay "CoNo;Tp;" before. A second run writes the same texts
// again, undoing a change made to a global in between.
void AssignFieldNames() {
  for (const auto& e : kFieldNames) *e.var = e.text;
}

// Joins the two lists by position, giving pairs such as FldTktNo with 票據號碼 and FldCoNo with CoNo.
// The texts come from the table and not from the globals, so the result is the same before and
// after AssignFieldNames.
std::vector<std::pair<std::string, std::string>> FieldNameTable() {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(162);
  // The bound is a literal, so it has to change together with the two assertions above; a smaller
  // number would silently leave out the last names.
  for (size_t i = 0; i < 162; ++i) out.emplace_back(kFieldNameIds[i], kFieldNames[i].text);
  return out;
}

// ---------------------------------------------------------------------------------------
// Dialog components
// ---------------------------------------------------------------------------------------

bool TOpenFileBox::Execute() {
  // FileName is not passed in, so an earlier choice is not offered again; the dialog gets only the
  // start folder. After a cancel FileName keeps its former value, which is why callers must look
  // at the result.
  auto r = ui::Dialogs().OpenFile(Title, InitialDir, Filter);
  if (!r) return false;
  FileName = *r;
  return true;
}

bool TSaveFileBox::Execute() {
  // Here FileName goes in as the proposed name and comes back as the chosen one, so it should be
  // set before the call. A cancel leaves the proposal in place.
  auto r = ui::Dialogs().SaveFile(Title, FileName, Filter);
  if (!r) return false;
  FileName = *r;
  return true;
}

bool TOpenDirBox::Execute() {
  // Directory is both the starting folder and the result, so the next call begins where the last
  // choice ended.
  auto r = ui::Dialogs().ChooseFolder(Title, Directory);
  if (!r) return false;
  Directory = *r;
  return true;
}

// ---------------------------------------------------------------------------------------
// The module
// ---------------------------------------------------------------------------------------

std::function<int()> TBaseDm::CurrentPrinterIndex = [] {
  // An empty name means that no default printer is set. It becomes -1, the value CheckPrinter
  // takes as missing.
  const QString def = QPrinterInfo::defaultPrinterName();
  if (def.isEmpty()) return -1;
  // indexOf also gives -1 when the default name is not in the list of available printers, so both
  // cases look alike to the caller. With the default first in the list the result is 0, which is
  // valid.
  return static_cast<int>(QPrinterInfo::availablePrinterNames().indexOf(def));
};

std::string TBaseDm::ProposedFolder(const std::string& key) {
  // Expects a key that ends in "Dir": DataDir gives Data. A key of three characters or fewer is
  // kept whole, so the folder name cannot become empty that way.
  std::string last = key.size() > 3 ? key.substr(0, key.size() - 3) : key;  // "NetDir" -> "Net"
  return QDir::homePath().toStdString() + "/Quillon/" + last;
}

// The local and private databases share the session sn, while backup and comb each have a session
// of their own. Members are built in the order the class declares them, not in the order of this
// list, so the sessions must be declared before the databases, those before their tables and
// queries, and inif_ before the reference Inif. The folders are empty here; OpenDatabases supplies
// those of sn.
TBaseDm::TBaseDm()
    : inif_(std::make_unique<TMyRegistry>()),
      dbm(sn.AddDatabase("dbm_name", "")),
      dbm_pri(sn.AddDatabase("dbm_pri_name", "")),
      dbm_backup(sn_backup.AddDatabase("dbm_backup_name", "")),
      dbm_comb(sn_comb.AddDatabase("dbm_comb_name", "")),
      CmpLocal_(dbm, "AcChkr.DB"),
      CmpBackup_(dbm_backup, "AcChkr.DB"),
      CmpLocalDs(&CmpLocal_),
      CmpBackupDs(&CmpBackup_),
      CmpLocalQ_(dbm),
      CmpBackupQ_(dbm_backup),
      CombSum_(dbm, "AcChkr.DB"),
      CombBranch_(dbm_comb, "AcChkr.DB"),
      CombSumDs(&CombSum_),
      CombBranchDs(&CombBranch_),
      CombSumQ_(dbm),
      CombBranchQ_(dbm_comb),
      BaseDmDt_(dbm),
      BaseDmQ_(dbm),
      PriDt_(dbm_pri),
      Inif(*inif_) {
  // Local pairing that lets tables and queries, which are different types, be named in one loop
  // through their common base.
  struct Named {
    db::DataSet* ds;
    const char* name;
  };
  for (const Named& n : {Named{&CmpLocal_, "CmpLocal_"}, Named{&CmpBackup_, "CmpBackup_"},
                         Named{&CmpLocalQ_, "CmpLocalQ_"}, Named{&CmpBackupQ_, "CmpBackupQ_"},
                         Named{&CombSum_, "CombSum_"}, Named{&CombBranch_, "CombBranch_"},
                         Named{&CombSumQ_, "CombSumQ_"}, Named{&CombBranchQ_, "CombBranchQ_"},
                         Named{&BaseDmDt_, "BaseDmDt_"}, Named{&BaseDmQ_, "BaseDmQ_"}, Named{&PriDt_, "PriDt_"}})
    n.ds->Name = n.name;
  CmpLocalDs.Name = "CmpLocalDs";
  CmpBackupDs.Name = "CmpBackupDs";
  CombSumDs.Name = "CombSumDs";
  CombBranchDs.Name = "CombBranchDs";
  // The four tables on AcChkr.DB share one display name, while Name above still tells them apart.
  CmpLocal_.chName = CmpBackup_.chName = CombSum_.chName = CombBranch_.chName = "傳票分錄";
  BaseDmDt_.chName = PriDt_.chName = "Dt_";
  // The session opens in OpenDatabases, on the folders of the settings.
  sn.Close();
  // Comes last because it goes on to open the databases, for which the members above must be built
  // and the session closed; OpenDatabases returns at once on an active session.
  BaseDmCreate();
}

// The cleanup runs in the body, while the members still exist, so the global list pointers are
// null before the vectors they point to are destroyed.
TBaseDm::~TBaseDm() {
  DataModuleDestroy();
  if (BaseDm == this) BaseDm = nullptr;
}

// Only informs: whatever the outcome, BaseDmCreate carries on. The printer is asked for through
// the replaceable CurrentPrinterIndex, and an exception from it is caught here so that it cannot
// end start-up.
void TBaseDm::CheckPrinter() {
  bool ok = true;
  int index = -1;
  try {
    index = CurrentPrinterIndex();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(std::string("印表機資訊錯誤：") + e.what());
    ok = false;
  }
  // A failed query gives two messages, the error text first and then this advice. Index 0 is a
  // real printer, so only negative values count as missing.
  if (!ok || index < 0)
    ui::Dialogs().Message("請您到[控制台][印表機]選擇[預設印表機]\n再重新執行青松帳務\n謝謝");
}

// Goes through the three folders in turn and asks only for those that are empty or blank after
// trimming. The answer goes into the global as well as the settings, so OpenDatabases can use it
// in the same run.
void TBaseDm::AskMissingFolders() {
  bool wrote = false;
  for (std::string* dir : {&NetDir, &PriDir, &DataDir}) {
    if (!Trim(*dir).empty()) continue;
    // The key is found by comparing addresses, so a folder added to the loop needs its own case
    // here; otherwise it would be asked for and stored as DataDir.
    const std::string key = dir == &NetDir ? "NetDir" : dir == &PriDir ? "PriDir" : "DataDir";
    const std::string proposed = ProposedFolder(key);
    // A blank answer is refused: the question comes again. Cancel takes the proposal.
    std::string answer;
    do {
      auto r = ui::Dialogs().Input("Quillon.ini 內找不到 " + key + " 的設定", "請重新指定" + key + "=", proposed);
      // An answer of two spaces trims to nothing and repeats the question, while a cancel yields
      // the proposal, which is not empty, and ends the loop.
      answer = r ? Trim(*r) : proposed;
    } while (answer.empty());
    *dir = answer;
    // Uses the section and key that BaseDmCreate reads, so the next start finds the folder.
    Inif.WriteString("Init", key, answer);
    wrote = true;
  }
  // Written at once (the store stays open), so that an answer is not asked again at the next
  // start even when nothing else writes the file.
  if (wrote) {
    Inif.Close();
    Inif.Open();
  }
}

// The steps depend on each other: the settings file must be open before it is read, the folders
// must be read before the missing ones are asked for, and names, folders and lists must be ready
// before OpenDatabases.
void TBaseDm::BaseDmCreate() {
  // This is the working directory at start, not the folder of the program, so starting from
  // another directory uses another settings file.
  StartDir = QDir::currentPath().toStdString();
  IniFileName = StartDir + "/Quillon.ini";
  IoPaperName = "A4";
  PaperName = "A4";
  CheckPrinter();
  Inif.OpenIni(IniFileName);
  // Placed ahead of everything here that touches the databases, since the field names are empty
  // until this call.
  AssignFieldNames();
  UpdatedVer = Inif.ReadString("Init", "UpdatedVer", "");
  YmdType = Inif.ReadString("Init", "YmdType", "C");
  // Leaves just two values: a missing setting gives C, and anything other than an exact C, even a
  // small c, becomes U.
  if (YmdType != "C") YmdType = "U";
  // YmdType is settled before this call, and today's date is taken only after it. StartYmd and
  // StartYm are copies, so they keep the starting day if TodayYmd changes later.
  ufo.StartUp();
  StartYmd = TodayYmd;
  StartYm = TodayYm;
  CoName = Inif.ReadString("Init", "CoName", "");
  CoFullName = Inif.ReadString("Init", "CoFullName", "");
  RepTitle = Inif.ReadString("Init", "RepTitle", "");
  RepFoot = Inif.ReadString("Init", "RepFoot", "");
  NetDir = Inif.ReadString("Init", "NetDir", "");
  PriDir = Inif.ReadString("Init", "PriDir", "");
  DataDir = Inif.ReadString("Init", "DataDir", "");
  // Defaults to 0 when not set; SetMoneyFormat gets this value further down, so the read has to
  // stay ahead of that call.
  RoundMnyd = Inif.ReadInteger("Init", "RoundMnyd", 0);
  UiLangTag = Inif.ReadString("Init", "UiLangTag", "");
  ReceiptFont = Inif.ReadString("ReceiptRep", "Font", "細明體,9,0000,clBlack");
  // Follows the reads because it judges the values they returned, and comes before OpenDatabases,
  // which passes the folders on to the session.
  AskMissingFolders();
  SetDefaultPaper("Default_Paper");
  // Cut from the name once, after it has been read. Unlike OrgName this is a separate string, so a
  // later change of CoName does not reach it.
  CoNamePrefix = codec::CutBig5(CoName, 4);
  SetMoneyFormat(RoundMnyd);
  // The lists exist before the databases open, so a failed private folder leaves them usable.
  AcRepWorkList = &acRepWorkList_;
  PrnFlowMonStarts = &prnFlowMonStarts_;
  PrnFlowMonEnds = &prnFlowMonEnds_;
  PrnFlowCriteria = &prnFlowCriteria_;
  try {
    OpenDatabases();
  } catch (const std::exception& e) {
    // The private folder could not be opened: reported, and start-up goes on.
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Opens the session and its two databases; those of backup and comb are not opened here. A failure
// of the main database is reported inside and the work goes on, whereas one of the session or the
// private database is passed to the caller, BaseDmCreate, which reports it.
void TBaseDm::OpenDatabases() {
  // A repeated call on an open session does nothing, so changed folders take effect only after the
  // session has been closed.
  if (sn.Active()) return;
  sn.Close();
  // The network and private folders are given to the session while it is closed, so that it opens
  // with them.
  sn.SetNetFileDir(NetDir);
  sn.SetPrivateDir(PriDir);
  sn.Open();
  // Registers the name used in the constructor again, now with the real folder instead of the
  // empty one. Closing dbm before Open makes it open anew with that folder.
  sn.AddDatabase("dbm_name", DataDir);
  dbm.Close();
  // Caught here and not left to the caller, so that the private database below is still opened
  // when the data folder cannot be.
  try {
    dbm.Open();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  sn.AddDatabase("dbm_pri_name", PriDir);
  dbm_pri.Close();
  dbm_pri.Open();
}

// Reverses what BaseDmCreate set up outside the object: the settings file is closed and the global
// list pointers are withdrawn. The destructor calls it; the vectors themselves go with the module.
void TBaseDm::DataModuleDestroy() {
  Inif.Close();
  // Takes the addresses of the pointers, because a loop over their values would reset only copies
  // and leave the globals pointing into the module.
  for (std::vector<std::string>** list : {&AcRepWorkList, &PrnFlowMonStarts, &PrnFlowMonEnds, &PrnFlowCriteria})
    *list = nullptr;
}
