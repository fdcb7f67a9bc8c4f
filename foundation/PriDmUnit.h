// The work-table module: each workstation's work tables in its private folder (database
// dbm_pri): the trial balance, statement print lines, note totals per bank account and day,
// the vendor label list, voucher work lines and a copy of the account chart.
//
// Creating the module sets every table's file, index, display name and data source and
// leaves the tables closed (their users open them). Test_, abRptTmp_ and TktMon_ show their
// money fields in MnyFmt each time they are opened; a new FirmPrn_ row is numbered.
#pragma once

#include "foundation/sTable.h"
#include "platform/db/Db.h"

class TPriDm {
 public:
  // pri: the private folder's database (BaseDm->dbm_pri when null).
  explicit TPriDm(db::Database* pri = nullptr);
  ~TPriDm();
  TPriDm(const TPriDm&) = delete;
  TPriDm& operator=(const TPriDm&) = delete;

  TsTable Test_, abRptTmp_, TktMon_, FirmPrn_, ChkrTmp_, ChkrTmp1_, IoDaily_, AnoTmp_, Dt_;
  TsQuery PriQ_, Q_;
  db::DataSource TestDs, abRptTmpDs, TktMonDs, FirmPrnDs, ChkrTmpDs, ChkTmp1Ds, IoDailyDs;

  // Makes TktMon_ a detail of the cashier module's bank-account source (Dm->BankAccDs) on
  // 帳號; called with that source by whoever creates this module after the cashier module.
  void LinkBankAccounts(db::DataSource* bankAccDs);

  void Test_AfterOpen(db::DataSet& ds);
  void abRptTmp_AfterOpen(db::DataSet& ds);
  void TktMon_AfterOpen(db::DataSet& ds);
  // Sno := highest Sno + 1 (1 for an empty table), Amt := 1.
  void FirmPrn_NewRecord(db::DataSet& ds);

 private:
  void PriDmCreate();
  db::Database& pri_;
};

// Program-wide instance, assigned by the program entry.
extern TPriDm* PriDm;
