// The work-table module on a real private folder.
#include <gtest/gtest.h>

#include "foundation/BaseDmUnit.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataFolder.h"

namespace {

struct PriDmTest : ::testing::Test {
  // The folder is declared before the module and so is destroyed after it; the tables must not
  // outlive the database they point to.
  DataFolder folder;
  std::unique_ptr<TPriDm> dm;
  void SetUp() override {
    // The field names are assigned before the module is created, and a new module is made for
    // every test, so no table state carries over.
    AssignFieldNames();
    dm = std::make_unique<TPriDm>(&folder.Pri());
  }
};

}  // namespace

TEST_F(PriDmTest, CreationSetsEveryTableAndLeavesThemClosed) {
  // One row for each work table: the file, index and title it must be given on creation, and the
  // data source bound to it. ds is null for AnoTmp_, which is checked without one.
  struct Want {
    TsTable* t;
    const char* file;
    const char* index;
    const char* chName;
    db::DataSource* ds;
  };
  const Want want[] = {
      {&dm->Test_, "Test.db", "Cono;Tp;科目", "試算表", &dm->TestDs},
      {&dm->abRptTmp_, "AbrptTmp.db", "序號", "資產負債表", &dm->abRptTmpDs},
      {&dm->TktMon_, "TktMon.db", "Cono;Tp;帳號;日期", "票據月計", &dm->TktMonDs},
      {&dm->FirmPrn_, "FirmPrn.db", "FirmNo", "廠商列印", &dm->FirmPrnDs},
      {&dm->ChkrTmp_, "IoChkrWk.db", "增減;憑單日期;憑單日張;憑單項號", "傳票工作", &dm->ChkrTmpDs},
      {&dm->ChkrTmp1_, "IoChkrWk1.db", "客戶;憑單日期;憑單日張;憑單項號", "傳票工作1", &dm->ChkTmp1Ds},
      {&dm->IoDaily_, "IoChkr.db", "憑單日期;憑單日張;憑單項號", "出納明細表", &dm->IoDailyDs},
      {&dm->AnoTmp_, "AnoTmp.db", "分類;科目", "科目tmp", nullptr},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.file);
    EXPECT_FALSE(w.t->Active());
    EXPECT_EQ(w.t->TableName(), w.file);
    EXPECT_EQ(w.t->IndexFieldNames(), w.index);
    EXPECT_EQ(w.t->chName, w.chName);
    EXPECT_EQ(w.t->GetDatabase(), &folder.Pri());
    if (w.ds) {
      EXPECT_EQ(w.ds->GetDataSet(), w.t);
    }
    // Opening shows that the file and the index fields really exist in the private folder; the
    // name checks above would pass even for a table that is not there.
    EXPECT_NO_THROW(w.t->Open());
    w.t->Close();
  }
  EXPECT_TRUE(dm->Test_.Filtered());
  EXPECT_EQ(dm->Dt_.chName, "Dt_");
  EXPECT_EQ(dm->Q_.GetDatabase(), &folder.Pri());
  EXPECT_EQ(dm->PriQ_.GetDatabase(), &folder.Pri());
}

TEST_F(PriDmTest, NewVendorLabelRowsAreNumbered) {
  TsTable& t = dm->FirmPrn_;
  t.Open();
  t.Append();
  // An empty table starts at 1, and Append fills the number in before anything is posted.
  EXPECT_EQ(t.FieldByName("Sno").AsInteger(), 1);
  EXPECT_EQ(t.FieldByName("Amt").AsInteger(), 1);
  // The row is cancelled, so its number is not used up and does not count for the next one.
  t.Cancel();
  // The highest number is 7 among three rows, so the next must be 8; counting rows would give 4.
  // The rows go in by SQL behind the open table, hence the Refresh that follows.
  folder.Pri().ExecDirect("insert into FirmPrn (FirmNo, Sno, Amt) values ('A', 1, 1), ('B', 2, 3), ('C', 7, 1)");
  t.Refresh();
  t.Append();
  EXPECT_EQ(t.FieldByName("Sno").AsInteger(), 8);
  EXPECT_EQ(t.FieldByName("Amt").AsInteger(), 1);
  t.FieldByName("FirmNo").SetAsString("D");
  t.Post();
  t.Append();
  // Row D was posted with 8, so the next number is 9.
  EXPECT_EQ(t.FieldByName("Sno").AsInteger(), 9);
  t.Cancel();
}

TEST_F(PriDmTest, MoneyFieldsShowInTheMoneyFormat) {
  SetMoneyFormat(2);
  // The credit amount is null on purpose: it must show as blank, not as 0.00.
  folder.Pri().ExecDirect("insert into Test (Cono, Tp, 科目, 借方金額, 貸方金額) values ('1', 'A', '1101', 1234.5, null)");
  folder.Pri().ExecDirect("insert into AbrptTmp (序號, 金額10) values (1, -1000)");
  folder.Pri().ExecDirect("insert into TktMon (Cono, Tp, 帳號, 日期, 應付票日計) values ('1', 'A', '001', '20260101', 99)");
  dm->Test_.Open();
  EXPECT_EQ(dm->Test_.FieldByName("借方金額").DisplayText(), "1,234.50");
  EXPECT_EQ(dm->Test_.FieldByName("貸方金額").DisplayText(), "");
  EXPECT_EQ(dm->Test_.FieldByName("科目名稱").DisplayText(), "");
  dm->abRptTmp_.Open();
  EXPECT_EQ(dm->abRptTmp_.FieldByName("金額10").DisplayText(), "-1,000.00");
  dm->TktMon_.Open();
  EXPECT_EQ(dm->TktMon_.FieldByName("應付票日計").DisplayText(), "99.00");
  // The number of decimals changes while the table is open, so it is closed and opened again
  // before the display is checked.
  SetMoneyFormat(0);
  dm->Test_.Close();
  dm->Test_.Open();
  // 1234.5 without decimals shows as 1,235: the half is rounded up, where rounding to the even
  // digit would give 1,234.
  EXPECT_EQ(dm->Test_.FieldByName("借方金額").DisplayText(), "1,235");
}

TEST_F(PriDmTest, NoteTotalsFollowTheBankAccount) {
  folder.Data().ExecDirect("insert into BankAc (CoNo, Tp, 帳號, 帳戶名稱, 科目) values ('1', 'A', '001', '甲', '1102'), ('1', 'A', '002', '乙', '1103')");
  folder.Pri().ExecDirect(
      "insert into TktMon (Cono, Tp, 帳號, 日期) values ('1', 'A', '001', '20260101'), ('1', 'A', '001', '20260102'), "
      "('1', 'A', '002', '20260101')");
  TsTable bank(folder.Data(), "BankAc.DB");
  db::DataSource bankDs(&bank);
  // The link makes the note totals a detail of the bank table, and it is made before either table
  // is open.
  dm->LinkBankAccounts(&bankDs);
  bank.Open();
  dm->TktMon_.Open();
  // Two of the three rows belong to account 001, where the bank table stands after opening.
  EXPECT_EQ(dm->TktMon_.RecordCount(), 2);
  // Moving the bank table is enough. The open detail table follows by itself to the single row of
  // account 002.
  bank.Next();
  EXPECT_EQ(bank.FieldByName("帳號").AsString(), "002");
  EXPECT_EQ(dm->TktMon_.RecordCount(), 1);
  EXPECT_EQ(dm->TktMon_.FieldByName("帳號").AsString(), "002");
}
