/*
 * Ties a set of work tables and queries to one private database. The constructor runs PriDmCreate,
 * where one helper gives each table its file, index and data source, and then hooks up the event
 * handlers. From then on the tables work through those events: opening one attaches money
 * formatting to its fields, and a new vendor label row fetches its number with a query. The master
 * link of TktMon_ is a separate call because its source belongs to another module.
 */
#include "foundation/PriDmUnit.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"

TPriDm* PriDm = nullptr;

namespace {

// Shows the money fields of ds in MnyFmt; a null field shows empty.
void MoneyDisplay(db::DataSet& ds, const std::vector<std::string>& fields) {
  for (const auto& name : fields) {
    db::Field* f = ds.FindField(name);
    // A field the opened table does not have is skipped, so one list can name more fields than a
    // table holds.
    if (!f) continue;
    // MnyFmt is read each time a text is produced, so a changed format needs no new handler. Text
    // for editing stays unformatted.
    f->OnGetText = [](db::Field& fld, std::string& text, bool displayText) {
      if (fld.IsNull())
        text.clear();
      else
        text = displayText ? FormatMoney(fld.AsFloat(), MnyFmt) : fld.AsString();
    };
  }
}

}  // namespace

// Only a reference is kept, so the database must outlive this module. With a null pri, BaseDm must
// already exist.
TPriDm::TPriDm(db::Database* pri) : pri_(pri ? *pri : BaseDm->dbm_pri) { PriDmCreate(); }

TPriDm::~TPriDm() {
  // Destroying some other instance leaves the program-wide pointer alone.
  if (PriDm == this) PriDm = nullptr;
}

void TPriDm::PriDmCreate() {
  auto setup = [this](TsTable& t, const std::string& name, const std::string& file, const std::string& index,
                      const std::string& chName, db::DataSource* ds) {
    // Closing first lets the helper run again on a table that is open, as happens with FirmPrn_
    // below.
    t.CloseIfOpen();
    t.Name = name;
    t.SetDatabase(&pri_);
    if (!file.empty()) t.SetTableName(file);
    // An empty index skips the call; it does not clear an index set earlier.
    if (!index.empty()) t.SetIndexFieldNames(index);
    t.chName = chName;
    if (ds) ds->SetDataSet(&t);
  };

  // The vendor label list is opened once on its key (which proves the file is there) and
  // closed again below.
  setup(FirmPrn_, "FirmPrn_", "FirmPrn.db", "FirmNo", "廠商列印", &FirmPrnDs);
  try {
    // A failure is only logged, so the module is still created when this file cannot be opened.
    FirmPrn_.Open();
  } catch (const std::exception& e) {
    WriteLog(std::string("FirmPrn.db : ") + e.what());
  }
  setup(abRptTmp_, "abRptTmp_", "AbrptTmp.db", FldSeqNo, "資產負債表", &abRptTmpDs);
  setup(ChkrTmp_, "ChkrTmp_", "IoChkrWk.db", FldIncDec + ";" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo,
        "傳票工作", &ChkrTmpDs);
  setup(ChkrTmp1_, "ChkrTmp1_", "IoChkrWk1.db", FldCust + ";" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo,
        "傳票工作1", &ChkTmp1Ds);
  setup(IoDaily_, "IoDaily_", "IoChkr.db", FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo, "出納明細表",
        &IoDailyDs);
  setup(FirmPrn_, "FirmPrn_", "FirmPrn.db", "", "廠商列印", &FirmPrnDs);
  FirmPrn_.OnNewRecord = [this](db::DataSet& ds) { FirmPrn_NewRecord(ds); };
  setup(AnoTmp_, "AnoTmp_", "AnoTmp.db", FldCategory + ";" + FldAcNo, "科目tmp", nullptr);
  setup(TktMon_, "TktMon_", "TktMon.db", "Cono;Tp;" + FldAccNo + ";" + FldDate, "票據月計", &TktMonDs);
  TktMon_.AfterOpen = [this](db::DataSet& ds) { TktMon_AfterOpen(ds); };
  setup(Test_, "Test_", "Test.db", "Cono;Tp;" + FldAcNo, "試算表", &TestDs);
  Test_.SetFiltered(true);
  Test_.AfterOpen = [this](db::DataSet& ds) { Test_AfterOpen(ds); };
  abRptTmp_.AfterOpen = [this](db::DataSet& ds) { abRptTmp_AfterOpen(ds); };

  Dt_.Name = "Dt_";
  Dt_.chName = "Dt_";
  // Dt_ and the two queries get no file or SQL here; whoever uses them supplies it.
  Dt_.SetDatabase(&pri_);
  PriQ_.Name = "PriQ_";
  PriQ_.SetDatabase(&pri_);
  Q_.Name = "Q_";
  Q_.SetDatabase(&pri_);
}

void TPriDm::LinkBankAccounts(db::DataSource* bankAccDs) {
  TktMon_.SetMasterSource(bankAccDs);
  TktMon_.SetMasterFields(FldAccNo);
}

void TPriDm::Test_AfterOpen(db::DataSet& ds) {
  MoneyDisplay(ds, {FldMny, FldIoMny, FldDebitMny, FldCreditMny, FldCurRmny, FldPrevRmny, FldIoCurRmny,
                    FldIoPrevRmny});
}

void TPriDm::abRptTmp_AfterOpen(db::DataSet& ds) {
  std::vector<std::string> fields;
  // Produces the ten names FldMny + "1" to FldMny + "10".
  for (int i = 1; i <= 10; ++i) fields.push_back(FldMny + std::to_string(i));
  MoneyDisplay(ds, fields);
}

void TPriDm::TktMon_AfterOpen(db::DataSet& ds) { MoneyDisplay(ds, {FldPayTktDaySum, FldRecvTktDaySum}); }

void TPriDm::FirmPrn_NewRecord(db::DataSet& ds) {
  // A query of its own leaves ds undisturbed while its new record is being filled.
  TsQuery q(pri_);
  int64_t sno = 1;
  // The highest number through the Sno index (the same row " order by Sno desc" gives first).
  if (q.OpenSql(" select max(Sno) as Sno from FirmPrn")) {
    const db::Field& f = q.Fields(0);
    // On an empty table max gives one row holding null, so sno stays 1, as it does when the query
    // fails. A highest number of 7 gives 8.
    if (!f.IsNull()) sno = f.AsInteger() + 1;
  }
  ds.FieldByName("Sno").SetAsInteger(sno);
  ds.FieldByName(FldAmt).SetAsInteger(1);
}
