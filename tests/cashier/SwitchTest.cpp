// The cashier window's company switch on real tables: the company found or the first taken,
// both pairs recorded, the signed footers and the fallbacks written back, the cash account
// looked up, and every table on the new pair with its master links and delete guards.
#include <QPushButton>

#include "foundation/CompanyLoad.h"
#include "foundation/sTable_Edits.h"
#include "tests/cashier/IoFixture.h"

using IoSwitchTest = IoTest;

TEST_F(IoSwitchTest, UnknownCompanyTakesTheFirstAndRewritesBothPairs) {
  Start();
  AddCashCompany("1", "青松");
  AddCashCompany("2", "第二", "B");
  Show();
  (*dlg).Clear();
  // Company 9 has no row, so the switch lands on company 1.
  Switch("9", "A");
  EXPECT_EQ(Messages(), std::vector<std::string>{"找不到公司編號 : [9]，改為尋找第一家公司。"});
  EXPECT_EQ(io->IoConoEd->text().toStdString(), "1");
  EXPECT_EQ(CurCoNo, "1");
  EXPECT_EQ(Ini("Co", "IoCono"), "1");
  EXPECT_EQ(Ini("Co", "AcCono"), "1");
  (*dlg).Clear();
  // The first switch ended on pair A, where it began; a company with pair B shows that the pair
  // letter is recorded too.
  Switch("2", "B");
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(CoName, "第二");
  EXPECT_EQ(Ini("Co", "IoCono"), "2");
  EXPECT_EQ(Ini("Co", "IoTp"), "B");
  EXPECT_EQ(Ini("Co", "AcTp"), "B");
}

TEST_F(IoSwitchTest, FootersSignedAndBlankTextsFilledFromInit) {
  Start("RepTitle=設定表頭\n");
  AddCashCompany("1", "青松", "A", {{"RepFoot", "製表"}, {"RepFootWithUserId", "Y"}});
  Show();
  // The footer is the company's text, a space and the user's name, as RepFootWithUserId is Y.
  EXPECT_EQ(CoRepFoot, "製表 王小明");
  EXPECT_EQ(CoReceiptFoot, "製表 王小明");
  // The heading from the settings is also stored with the company, whose row was given none here.
  EXPECT_EQ(CoField("1", "RepTitle"), "設定表頭");
}

TEST_F(IoSwitchTest, CashAccountMissingOrUnknown) {
  Start();
  // Company 1 names an account that is not in its chart, company 2 names none.
  AddCompany("1", "青松", {{"CashAcno", "1109"}});
  AddCompany("2", "第二");
  Show();
  EXPECT_EQ(Messages(), std::vector<std::string>{"請到 [公司/流量] 頁，指定正確的 現金科目。"});
  EXPECT_EQ(CashAcNo, "1109");
  // The failed number is appended to the text, so an empty one leaves the bare words, as with
  // company 2 below.
  EXPECT_EQ(CashAcName, "查無科目1109");
  EXPECT_EQ(CashAccNo, "查無科目1109");
  EXPECT_EQ(CashAcRemark, "查無科目1109");
  (*dlg).Clear();
  Switch("2", "A");
  // An empty account gives two messages: first that none is set, then that the lookup failed.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"請到 公司流量 頁，指定 現金科目。",
                                                   "請到 [公司/流量] 頁，指定正確的 現金科目。"}));
  EXPECT_EQ(CashAcName, "查無科目");
}

TEST_F(IoSwitchTest, TablesShowOnlyTheNewPairExceptTheSharedOnes) {
  Start();
  AddCashCompany("1", "青松");
  AddCashCompany("2", "第二");
  for (const char* co : {"1", "2"}) {
    AddRow("Io.DB", {{"CoNo", co}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}});
    AddRow("IoChkr.DB", {{"CoNo", co}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"憑單項號", "1"}});
    AddRow("Tkt.DB", {{"CoNo", co}, {"Tp", "A"}, {"票據號碼", std::string("T") + co}});
    AddRow("Flow.DB", {{"CoNo", co}, {"Tp", "A"}, {"FlowNo", std::string("F") + co}});
    // Customers carry no company number, so both rows stay visible after the switch.
    AddRow("Cust.DB", {{"CustNo", std::string("C") + co}, {"Cust", std::string("客戶") + co}});
  }
  Show();
  Switch("2", "A");
  struct Ranged {
    TsTable* t;
    int rows;
  };
  for (auto [t, rows] : {Ranged{&dm->Io_, 1}, Ranged{&dm->IoChkr_, 1}, Ranged{&dm->Tkt_, 1}, Ranged{&dm->Flow_, 1},
                         Ranged{&dm->Ano_, 1}, Ranged{&dm->IoDaily_, 1}, Ranged{&dm->QryFlow_, 1}}) {
    ASSERT_TRUE(t->Active()) << t->Name;
    EXPECT_EQ(t->RecordCount(), rows) << t->Name;
    // The count alone would also fit one row of the old company; the number shows whose row it is.
    EXPECT_EQ(t->FieldByName("CoNo").AsString(), "2") << t->Name;
  }
  EXPECT_EQ(dm->Cust_.RecordCount(), 2);
  // This table stays outside the pair's range and sees the lines of both companies.
  EXPECT_EQ(dm->IoChkrF_.RecordCount(), 2);
  EXPECT_TRUE(dm->Io_.isMaster);
  EXPECT_EQ(dm->Io_.Details[0], &dm->IoChkr_);
  EXPECT_EQ(dm->IoRelTkt_.Details[0], &dm->IoTkt_);
  EXPECT_FALSE(dm->ErrLog_.Active());
}

TEST_F(IoSwitchTest, NoteLinkWithItsNoteCannotBeDeleted) {
  Start();
  AddCashCompany("1", "青松");
  AddRow("Io.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}});
  AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"憑單項號", "1"}});
  AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"憑單項號", "1"},
                       {"票據號碼", "T1"}, {"金額別", "票收"}});
  AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", "T1"}});
  Show();
  ASSERT_EQ(dm->IoRelTkt_.RecordCount(), 1);
  ASSERT_EQ(dm->IoTkt_.RecordCount(), 1);
  (*dlg).Clear();
  // The guard may leave by EAbort, which is swallowed here; the message and the row count decide
  // the test.
  try {
    dm->IoRelTkt_.Delete();
  } catch (const db::EAbort&) {
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{"[票據關連] 還有下層記錄 : [出納票據檔] 不可刪除"});
  // A separate table object counts what is stored, whatever range the window's own table has.
  db::Table rel(base->dbm, "TktRel.DB");
  rel.Open();
  EXPECT_EQ(rel.RecordCount(), 1);
}
