// The cashier data module: components, after-open installers, money display and the
// data-change handlers. The master rules are in DmUnit_Master.cpp.
#include "data/DmUnit.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"

// The destructor clears this pointer only when it points to the module being destroyed, so the end
// of a second module leaves it alone.
TDm* Dm = nullptr;

std::string CashAcNo, CashAcName, CashAccNo, CashAcRemark;

// IoDsDataChange sets this from the current voucher while Io_ is browsing; during an insert or
// edit it keeps the last browsed date.
std::string CurIoDate;
// The date and the day number below belong together: IoDailyDsDataChange sets both from the
// current row, or resets them to empty and 0 when there is none.
std::string CurIoDailyDate;
int CurIoDailyDayNo = 0;

bool PrnFlowByAcDate = false;
std::string PrnFlowAcDate1, PrnFlowAcDate2;
bool PrnFlowByMny = false;
double PrnFlowMny1 = 0, PrnFlowMny2 = 0;
bool PrnFlowByAcNo = false;
std::string PrnFlowAcNo1, PrnFlowAcNo2;
std::string PrnFlowNo1, PrnFlowNo2, PrnFlowZcode1, PrnFlowZcode2;
bool PrnFlowByGroups = false;
std::string PrnFlowGroups, PrnFlowPrnOp, PrnFlowPrnValue, PrnFlowTp;
int PrnFlowAdrsLen = 0;
bool PrnFlowChkOnly = false;
bool PrnFlowByMonMny = false;
double PrnFlowMonMny1 = 0, PrnFlowMonMny2 = 0;
std::string PrnFlowTagValue;

// A null data means the database of BaseDm, which must then exist already. windows_ is set before
// DmCreate, because the handlers wired there ask Windows().
TDm::TDm(db::Database* data)
    : data_(data ? *data : BaseDm->dbm), defaultWindows_(std::make_unique<TDmWindows>()) {
  windows_ = defaultWindows_.get();
  DmCreate();
}

TDm::~TDm() {
  // Closing the tables below must not run the handlers on a half-destroyed module.
  for (db::DataSource* s : {&IoDs, &IoDailyDs, &FlowDs, &QryFlowDs, &Ds1, &Ds2}) s->OnDataChange = nullptr;
  if (Dm == this) Dm = nullptr;
}

// Null puts the module's own default object back, so windows_ always has a target. The given
// object is not owned: whoever sets it must call this with null, or with another object, before
// destroying it.
void TDm::SetWindows(TDmWindows* w) { windows_ = w ? w : defaultWindows_.get(); }

// The local helpers table, on and query do the repeated wiring. Handlers that work on fields hang
// on AfterOpen, where the fields can be looked up, so they are attached at each opening. The
// cashier and tax rules come last, when the tables they work with are named and bound.
void TDm::DmCreate() {
  auto table = [this](TsTable& t, const char* name, const std::string& file, const std::string& chName,
                      db::DataSource* ds) {
    t.Name = name;
    t.SetDatabase(&data_);
    // DmDt_ passes an empty file: its table name stays unset until someone chooses one.
    if (!file.empty()) t.SetTableName(file);
    t.chName = chName;
    t.chkPwd = false;
    if (ds) ds->SetDataSet(&t);
  };
  // The handler made here captures this, so it must not run after the module is gone.
  auto on = [this](void (TDm::*h)(db::DataSet&)) { return [this, h](db::DataSet& ds) { (this->*h)(ds); }; };

  table(Io_, "Io_", "Io.db", "憑單", &IoDs);
  Io_.isMaster = true;
  Io_.AfterOpen = on(&TDm::Io_AfterOpen);
  table(IoChkr_, "IoChkr_", "IoChkr.db", "憑單分錄", &IoChkrDs);
  IoChkr_.SetMasterSource(&IoDs);
  IoChkr_.AfterOpen = on(&TDm::IoChkr_AfterOpen);
  table(IoF_, "IoF_", "Io.db", "收支憑單-尋找", nullptr);
  table(IoChkrF_, "IoChkrF_", "IoChkr.db", "憑單分錄尋找", nullptr);
  // The find cursor on the lines follows IoDs, the same source as IoChkr_, so moving IoF_ does not
  // move it.
  IoChkrF_.SetMasterSource(&IoDs);
  // A second cursor on the line file, given no master source here, so it can stand on a different
  // line from IoChkr_.
  table(IoDaily_, "IoDaily_", "IoChkr.DB", "憑單分錄-獨立", &IoDailyDs);
  IoDaily_.AfterOpen = on(&TDm::IoDaily_AfterOpen);
  BindIoDailyRules();
  table(IoDaily_RelTkt_, "IoDaily_RelTkt_", "TktRel.db", "票據檔關連", &IoDaily_RelTktDs);
  IoDaily_RelTkt_.SetMasterSource(&IoDailyDs);
  IoDaily_RelTkt_.AfterOpen = on(&TDm::IoDaily_RelTkt_AfterOpen);
  table(IoRmny_, "IoRmny_", "IoRmny.db", "餘額檔", &IoRmnyDs);
  IoRmny_.AfterOpen = on(&TDm::IoRmny_AfterOpen);
  table(BankAcc_, "BankAcc_", "BankAc.db", "行庫帳號", &BankAccDs);
  BankAcc_.AfterOpen = on(&TDm::BankAcc_AfterOpen);
  BankAcc_.OnNewRecord = on(&TDm::BankAcc_NewRecord);
  BankAcc_.AfterPost = on(&TDm::BankAcc_AfterPost);
  // Without a data source, this second cursor on the bank accounts can search while BankAcc_ and
  // the controls bound to it stay on their row.
  table(BankAcc2_, "BankAcc2_", "BankAc.db", "行庫帳號", nullptr);
  BankAcc2_.AfterOpen = on(&TDm::BankAcc2_AfterOpen);
  table(Ano_, "Ano_", "Ano.db", "科目表", &AnoDs);
  Ano_.AfterOpen = on(&TDm::Ano_AfterOpen);
  Ano_.OnNewRecord = on(&TDm::Ano_NewRecord);
  table(AnoF_, "AnoF_", "Ano.db", "科目表", nullptr);
  AnoF_.AfterOpen = on(&TDm::AnoF_AfterOpen);
  table(Tkt_, "Tkt_", "Tkt.db", "票據檔", &TktDs);
  Tkt_.AfterOpen = on(&TDm::Tkt_AfterOpen);
  // This goes from a note to its links, while IoRelTkt_ below reads the same file from a cashier
  // line.
  table(TktRel_, "TktRel_", "TktRel.db", "票據檔關連2", &TktRelDs);
  TktRel_.SetMasterSource(&TktDs);
  // Together with IoTkt_ this completes a chain of masters: Io_ leads IoChkr_, IoChkr_ leads
  // IoRelTkt_ and IoRelTkt_ leads IoTkt_. Moving the voucher cursor therefore moves all three
  // below it.
  table(IoRelTkt_, "IoRelTkt_", "TktRel.db", "票據關連", &IoRelTktDs);
  IoRelTkt_.SetMasterSource(&IoChkrDs);
  IoRelTkt_.AfterOpen = on(&TDm::IoRelTkt_AfterOpen);
  table(IoTkt_, "IoTkt_", "Tkt.DB", "出納票據檔", &IoTktDs);
  IoTkt_.SetMasterSource(&IoRelTktDs);
  IoTkt_.AfterOpen = on(&TDm::IoTkt_AfterOpen);
  table(Firm_, "Firm_", "Firm.DB", "廠商", &FirmDs);
  table(Cust_, "Cust_", "Cust.DB", "客戶", &CustDs);
  Cust_.SetIndexFieldNames("CustNo");

  // The three cursors on Flow.db share this index, so a key built for one of them fits the others
  // too.
  const std::string flowIndex = "Cono;Tp;FlowNo";
  table(Flow_, "Flow_", "Flow.db", "流量代號", &FlowDs);
  Flow_.SetIndexFieldNames(flowIndex);
  Flow_.SaveNow = false;
  Flow_.AfterOpen = on(&TDm::Flow_AfterOpen);
  Flow_.OnNewRecord = on(&TDm::Flow_NewRecord);
  Flow_.BeforePost = on(&TDm::Flow_BeforePost);
  Flow_.BeforeDeleteWrite = on(&TDm::Flow_BeforeDeleteWrite);
  Flow_.BeforeDelete = on(&TDm::Flow_BeforeDelete);
  table(FlowF_, "FlowF_", "Flow.db", "", nullptr);
  FlowF_.SetIndexFieldNames(flowIndex);
  FlowF_.SaveNow = false;
  // The handler is shared with Flow_, but what it attaches goes on Flow_ and not on the table that
  // opened.
  FlowF_.AfterOpen = on(&TDm::Flow_AfterOpen);
  table(QryFlow_, "QryFlow_", "Flow.db", "", &QryFlowDs);
  QryFlow_.SetIndexFieldNames(flowIndex);
  QryFlow_.ReadOnly = true;
  QryFlow_.SaveNow = false;
  table(FlowTp_, "FlowTp_", "FlowTp.db", "流量別", &FlowTpDs);
  FlowTp_.SaveNow = false;
  FlowTp_.OnNewRecord = on(&TDm::FlowTp_NewRecord);
  table(FlowCalc_, "FlowCalc_", "FlowCalc.db", "", &FlowCalcDs);
  FlowCalc_.SaveNow = false;
  table(FlowIoChkr_, "FlowIoChkr_", "IoChkr.DB", "憑單分錄", &FlowIoChkrDs);
  table(FlowAcChkr_, "FlowAcChkr_", "AcChkr.DB", "傳票分錄", &FlowAcChkrDs);
  FlowAcChkr_.AfterOpen = on(&TDm::FlowAcChkr_AfterOpen);
  FlowDs.OnDataChange = [this](db::DataSource& s, db::Field* f) { FlowDsDataChange(s, f); };
  QryFlowDs.OnDataChange = [this](db::DataSource& s, db::Field* f) { FlowDsDataChange(s, f); };

  table(Phrase_, "Phrase_", "Phrase.db", "片語檔", &PhraseDs);
  table(Doc_, "Doc_", "Doc.db", "說明", &DocDs);
  table(Pwd_, "Pwd_", "pwd.DB", "密碼", &PwdDs);
  Pwd_.SetIndexFieldNames("ID;PWD");
  const std::string taxIndex = "Cono;Tp;Ym;Sno";
  table(Tax_, "Tax_", "tax.db", "媒體申報", &TaxDs);
  Tax_.SetIndexFieldNames(taxIndex);
  Tax_.AfterOpen = on(&TDm::Tax_AfterOpen);
  table(TaxF_, "TaxF_", "tax.db", "媒體申報", nullptr);
  TaxF_.SetIndexFieldNames(taxIndex);
  table(Inv_, "Inv_", "Inv.db", "發票", &InvDs);
  Inv_.SetIndexFieldNames("InvNo");
  Inv_.AfterOpen = on(&TDm::Inv_AfterOpen);
  table(IoInv_, "IoInv_", "Inv.DB", "發票", &IoInvDs);
  // The index leads with the five fields that name a cashier line, so the invoices of one line lie
  // together, ordered by InvNo.
  IoInv_.SetIndexFieldNames("CoNo;Tp;IoDate;IoDayNo;IoItemNo;InvNo");
  IoInv_.SetMasterSource(&IoChkrDs);
  IoInv_.AfterOpen = on(&TDm::IoInv_AfterOpen);
  // No data source is passed here, because ErrLog_AfterOpen binds ErrLogDs to the set when it
  // opens.
  table(ErrLog_, "ErrLog_", "ErrLog.db", "錯誤記錄", nullptr);
  ErrLog_.AfterOpen = on(&TDm::ErrLog_AfterOpen);

  table(DmT_, "DmT_", "IoChkr.db", "", nullptr);
  table(DmT1_, "DmT1_", "IoChkr.db", "", nullptr);
  table(DmT2_, "DmT2_", "IoChkr.db", "", nullptr);
  table(DmT3_, "DmT3_", "IoChkr.db", "", nullptr);
  table(DmT4_, "DmT4_", "IoChkr.db", "", nullptr);
  table(DmDt_, "DmDt_", "", "", nullptr);

  auto query = [this](TsQuery& q, const char* name) {
    q.Name = name;
    q.SetDatabase(&data_);
    q.SaveNow = false;
    q.chkPwd = false;
  };
  query(DmQ_, "DmQ_");
  // RequestLive asks for a result that can be edited; besides DmQ_ only DmSql_ requests it here.
  DmQ_.RequestLive = true;
  query(DmSql_, "DmSql_");
  DmSql_.RequestLive = true;
  DmSqlDs.SetDataSet(&DmSql_);
  query(DmQ7_, "DmQ7_");
  query(DmQ8_, "DmQ8_");
  query(DmQ9_, "DmQ9_");
  TsQuery* qs[] = {&Qry1_, &Qry2_, &Qry3_, &Qry4_, &Qry5_, &Qry6_, &Qry7_, &Qry8_, &Qry9_};
  // The pointers and the names are paired by position, so index 0 gives Qry1_ its name and index 8
  // gives Qry9_ its own. Another query needs an entry in both arrays and a higher bound.
  for (int i = 0; i < 9; ++i) {
    static const char* names[] = {"Qry1_", "Qry2_", "Qry3_", "Qry4_", "Qry5_", "Qry6_", "Qry7_", "Qry8_", "Qry9_"};
    query(*qs[i], names[i]);
  }

  // Hooked up after the tables were bound to their sources, so the binding itself cannot run these
  // handlers.
  IoDs.OnDataChange = [this](db::DataSource& s, db::Field* f) { IoDsDataChange(s, f); };
  Ds1.OnDataChange = [this](db::DataSource& s, db::Field* f) { Ds1DataChange(s, f); };

  CreateIoRules();
  CreateTaxRules();
}

// ---------------------------------------------------------------------------------------
// Company range and money display
// ---------------------------------------------------------------------------------------

void TDm::RangeOnPair(db::Table& t) { t.SetRange({CurCoNo, CurTp}, {CurCoNo, CurTp}); }

// A null stays empty on screen and is not shown as a zero amount. MnyFmt is applied for display
// only, and the editor gets the plain value.
void TDm::MnyGetText(db::Field& f, std::string& text, bool displayText) {
  if (f.IsNull()) {
    text.clear();
    return;
  }
  text = displayText ? FormatMoney(f.AsFloat(), MnyFmt) : f.AsString();
}

// Names that ds does not have are passed over. Setting the handler again at a later opening only
// replaces it, so reopening does no harm.
void TDm::SetMoneyDisplay(db::DataSet& ds, const std::vector<std::string>& fields) {
  for (const auto& name : fields)
    if (db::Field* f = ds.FindField(name)) f->OnGetText = &TDm::MnyGetText;
}

// ---------------------------------------------------------------------------------------
// After-open handlers
// ---------------------------------------------------------------------------------------

namespace {
// A rule may be unset, and calling an empty std::function would throw; without a rule the table
// simply opens.
void Run(const std::function<void(db::DataSet&)>& rules, db::DataSet& ds) {
  if (rules) rules(ds);
}
}  // namespace

// The money display is set before the area rule runs, so a rule that puts its own OnGetText on one
// of these fields has the last word. The other openings with both steps keep this order.
void TDm::Io_AfterOpen(db::DataSet& ds) {
  SetMoneyDisplay(ds, {FldTotalMny, FldBankCollectMny, FldTktMny, FldCash});
  Run(AreaRules.Io, ds);
}

void TDm::IoChkr_AfterOpen(db::DataSet& ds) {
  SetMoneyDisplay(ds, {FldMny, FldRmny});
  Run(AreaRules.IoChkr, ds);
}

void TDm::IoDaily_AfterOpen(db::DataSet& ds) { SetMoneyDisplay(ds, {FldMny, FldRmny}); }

void TDm::IoDaily_RelTkt_AfterOpen(db::DataSet&) {}

void TDm::IoRmny_AfterOpen(db::DataSet& ds) { SetMoneyDisplay(ds, {FldRmny, FldIoRmny}); }

void TDm::BankAcc_AfterOpen(db::DataSet& ds) {
  SetMoneyDisplay(ds, {FldRmny, FldPayTktMonSum, FldRecvTktMonSum, FldPrevCloseRmny, FldCurCloseRmny, FldCurIncome,
                       FldCurExpense});
  // DmCreate has already set these two handlers. Setting them again at each opening brings them
  // back if they were replaced in the meantime.
  ds.OnNewRecord = [this](db::DataSet& d) { BankAcc_NewRecord(d); };
  ds.AfterPost = [this](db::DataSet& d) { BankAcc_AfterPost(d); };
}

void TDm::BankAcc2_AfterOpen(db::DataSet&) {}

void TDm::Ano_AfterOpen(db::DataSet& ds) {
  SetMoneyDisplay(ds, {FldRmny, FldOpenMny, FldYearBudg, FldBudgUsed, FldBudgRmny, FldCalcMny, FldIoOpenMny,
                       FldIoRmny});
  ds.OnNewRecord = [this](db::DataSet& d) { Ano_NewRecord(d); };
}

void TDm::AnoF_AfterOpen(db::DataSet&) {}

void TDm::IoRelTkt_AfterOpen(db::DataSet& ds) { Run(AreaRules.IoRelTkt, ds); }

void TDm::IoTkt_AfterOpen(db::DataSet& ds) { Run(AreaRules.IoTkt, ds); }

void TDm::Tkt_AfterOpen(db::DataSet& ds) { Run(AreaRules.Tkt, ds); }

void TDm::Flow_AfterOpen(db::DataSet&) {
  // The rules always go on Flow_, also when FlowF_ is the table that opened.
  SetMoneyDisplay(Flow_, {FldMny});
  // The name handler needs the module's state and captures this, while the money handler is a
  // plain function shared by all tables.
  if (db::Field* f = Flow_.FindField(FldFlowName))
    f->OnSetText = [this](db::Field& fld, const std::string& text) { Flow_FlowNameSetText(fld, text); };
  Flow_.OnNewRecord = [this](db::DataSet& d) { Flow_NewRecord(d); };
}

void TDm::FlowAcChkr_AfterOpen(db::DataSet& ds) { SetMoneyDisplay(ds, {FldMny, FldRmny}); }

void TDm::Tax_AfterOpen(db::DataSet& ds) { Run(AreaRules.Tax, ds); }

void TDm::Inv_AfterOpen(db::DataSet& ds) {
  SetMoneyDisplay(ds, {"Mnyf", "Tax"});
  Run(AreaRules.Inv, ds);
}

void TDm::IoInv_AfterOpen(db::DataSet& ds) {
  SetMoneyDisplay(ds, {"Mnyf"});
  Run(AreaRules.IoInv, ds);
}

void TDm::ErrLog_AfterOpen(db::DataSet& ds) {
  // Only a table can be ranged, so a set of another kind passes unranged. The range takes CurCoNo
  // and CurTp as they are at opening; after a change of pair it has to be set again.
  if (auto* t = dynamic_cast<db::Table*>(&ds)) RangeOnPair(*t);
  ErrLogDs.SetDataSet(&ds);
}

// ---------------------------------------------------------------------------------------
// Data-change handlers
// ---------------------------------------------------------------------------------------

void TDm::IoDsDataChange(db::DataSource&, db::Field*) {
  // The tables can move before the work window is there. Until it is ready, neither CurIoDate nor
  // the grid is touched.
  if (!Windows().IoFormReady()) return;
  // While a voucher is being inserted or edited its date may be unfinished, so it is not taken
  // over as the current one.
  if (Io_.State() != db::DataSetState::Browse) return;
  CurIoDate = Io_.FieldByName(FldIoDate).AsString();
  // The repaint is needed only when IoDg was the last grid in use, which spares it while the user
  // works in another one.
  if (Windows().IoLastGrid() == "IoDg") Windows().RepaintIoDg();
}

void TDm::IoDailyDsDataChange(db::DataSource&, db::Field*) {
  // Active is tested before IsEmpty, and both before the fields are read. With no row the two
  // globals are reset, so that no later step works on the date and number of a line that is gone.
  if (IoDaily_.Active() && !IoDaily_.IsEmpty()) {
    CurIoDailyDate = IoDaily_.FieldByName(FldIoDate).AsString();
    CurIoDailyDayNo = static_cast<int>(IoDaily_.FieldByName(FldIoDayNo).AsInteger());
  } else {
    CurIoDailyDate.clear();
    CurIoDailyDayNo = 0;
  }
  // The grid is repainted in both cases, and only after the globals hold their new values, so
  // whatever it reads from them while painting is current.
  Windows().RepaintIoDailyDg();
}

void TDm::FlowDsDataChange(db::DataSource&, db::Field*) {}
