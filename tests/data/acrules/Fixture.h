// A ledger data module on a real, empty data folder with the vouchers, entries, chart and
// invoices open on the pair ("1", "A"), a scripted ledger window and scripted dialogs;
// dates in the Republic-of-China style.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"

// Lets a test drive the ledger data module without a real window. A test sets the fields here,
// acts on the module's tables, and the module asks back through the overrides, while memo lines
// and first-column moves are recorded for the test to check. RulesTest links this window, the data
// folder and the module, and its helpers append or edit rows through the module's own tables.
// Results are read back with separate queries, so they show what was stored. The module must be
// set up after the globals are reset.
struct RulesWindow : TAcDmWindow {
  std::string dayText = "1130105";
  bool noteAuto = false, autoLeft = false, liveBalance = false, voucherPage = true;
  int paidRecHeight = 0, firstColumnMoves = 0;
  std::vector<std::string> memo;
  std::string TransDayEdText() override { return dayText; }
  void AddMsg(const std::string& m) override { memo.push_back(m); }
  bool NoteAutoChecked() override { return noteAuto; }
  bool AutoLeftChecked() override { return autoLeft; }
  void EntryGridToFirstColumn() override { ++firstColumnMoves; }
  bool LiveBalanceChecked() override { return liveBalance; }
  bool VoucherPageActive() override { return voucherPage; }
  int PaidRecPanelHeight() override { return paidRecHeight; }
};

struct RulesTest : ::testing::Test {
  DataFolder folder;
  TestDialogs dialogs;
  RulesWindow window;
  std::unique_ptr<TAcDm> dm;

  // Stored form of the window's 1130105: the stored date carries a leading space, so key
  // comparisons must use this one.
  static inline const std::string kJan5 = " 1130105";

  void SetUp() override {
    ResetDataGlobals();
    TransDay.clear();
    AcInputTp = "T";
    TransFormReady = false;
    LoginId = "amy";
    // These globals outlive a test; left filled, they could hand one test's values to the first
    // invoice of the next.
    for (auto* s : {&LastInvTaxAdrsNo, &LastInvDataYm, &LastInvBuyerUniNo, &LastInvSalerUniNo, &LastInvTaxTp,
                    &LastInvSubTpNo})
      s->clear();
    dm = std::make_unique<TAcDm>(&folder.Data());
    // The window is attached before the tables open, so it is already there for whatever opening
    // them sets off.
    dm->SetWindow(&window);
    dm->Ac_.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張");
    dm->Ac_.Open();
    // The first four index fields repeat the master fields in the same order; the item number then
    // sorts the entries within the voucher.
    dm->AcChkr_.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張;傳票項號");
    dm->AcChkr_.SetMasterFields("CoNo;Tp;傳票日期;傳票日張");
    dm->AcChkr_.Open();
    dm->Ano_.SetIndexFieldNames("CoNo;Tp;科目");
    dm->Ano_.Open();
  }
  void TearDown() override {
    // The module goes first because it was given pointers to the folder's database and to the
    // window.
    dm.reset();
    LoginId.clear();
  }

  db::Database& Data() { return folder.Data(); }
  std::vector<std::string> Messages() { return (*dialogs).Messages(); }
  void ClearMessages() { (*dialogs).Clear(); }

  void AddAccount(const std::string& code, const std::string& side, double balance = 0) {
    Data().ExecDirect("insert into Ano (CoNo, Tp, 科目, 科目名稱, 正項方, 餘額) values ('1','A',?,?,?,?)",
                      {code, "acct " + code, side, balance});
  }
  double Balance(const std::string& code) {
    return Scalar("select 餘額 from Ano where CoNo = '1' and Tp = 'A' and 科目 = :a", {code}).AsFloat();
  }
  // The first column of the first row of a query (null when none).
  db::Value Scalar(const std::string& sql, const std::vector<db::Value>& params = {}) {
    TsQuery q(Data());
    // A query that does not open gives a null value and no test failure, whereas Totals reports
    // the SQL error.
    if (!q.OpenSql(sql, params)) return db::Value();
    return q.Fields(0).GetValue();
  }
  // The voucher header's stored totals (debit, credit).
  std::pair<double, double> Totals() {
    TsQuery q(Data());
    // The key comes from the row Ac_ stands on, so moving that table changes which voucher is
    // read.
    EXPECT_TRUE(q.OpenSql("select 借方金額, 貸方金額 from Ac where CoNo = '1' and Tp = 'A' and 傳票日期 = :d and 傳票日張 = :n",
                          {dm->Ac_.FieldByName(FldAcDate).GetValue(), dm->Ac_.FieldByName(FldAcDayNo).GetValue()}))
        << q.SqlError();
    return {q.Fields(0).AsFloat(), q.Fields(1).AsFloat()};
  }

  // A new voucher from the date box.
  void NewVoucher() {
    // No field is filled here: the key comes from the module and the window's dayText.
    dm->Ac_.Append();
    dm->Ac_.Post();
  }
  // A new entry of the current voucher, posted.
  void PostEntry(const std::string& acNo, const std::string& side, double mny, double tax = 0) {
    dm->AcChkr_.Insert();
    SetEntry(acNo, side, mny, tax);
    dm->AcChkr_.Post();
  }
  // Expects the entry table to be in insert or edit state already, and leaves the posting to the
  // caller.
  void SetEntry(const std::string& acNo, const std::string& side, double mny, double tax = 0) {
    dm->AcChkr_.FieldByName(FldAcNo).SetAsString(acNo);
    dm->AcChkr_.FieldByName(FldDrCr).SetAsString(side);
    dm->AcChkr_.FieldByName(FldMny).SetAsFloat(mny);
    dm->AcChkr_.FieldByName("Tax").SetAsFloat(tax);
  }
  void EditEntry(const std::function<void(db::DataSet&)>& change) {
    dm->AcChkr_.Edit();
    change(dm->AcChkr_);
    dm->AcChkr_.Post();
  }
};
