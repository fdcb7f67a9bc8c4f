// The company switch of the ledger window on real folders: the company found or the first
// taken, the pair recorded, the company texts and their fallbacks, the signed footers, the
// 竹湖 order, the child-account warning, and every table on the new pair.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "data/EraseForm.h"
#include "foundation/CompanyLoad.h"
#include "tests/ledger/TransFixture.h"

namespace {

// Types the pair on the settings page and presses 確定.
void Switch(TTransForm* t, const std::string& coNo, const std::string& tp) {
  // Both edits are filled before the click, because the click is what runs the switch on whatever
  // pair they hold.
  t->AcConoEd->setText(QString::fromStdString(coNo));
  t->AcTpEd->setText(QString::fromStdString(tp));
  t->AcCoBn->click();
}

// Only the company number falls back. The typed 9 becomes 1, while the typed 帳別 B is kept although
// the window opened on A.
TEST_F(TransTest, MissingCompanyTakesTheFirst) {
  Start();
  AddCompany("1", "青松");
  AddCompany("2", "第二");
  MakeWindow();
  Show();
  (*dlg).Clear();
  // Showing the window has already switched once, to the stored pair 1/A. The log is emptied
  // before this second switch so that Messages() holds only what the switch to 9/B says.
  Switch(trans, "9", "B");
  EXPECT_EQ(Messages(), std::vector<std::string>{"找不到公司編號 : [9]，改為尋找第一家公司。"});
  EXPECT_EQ(CurCoNo, "1");
  EXPECT_EQ(CurTp, "B");
  // The number that was found replaces the typed 9 in the edit and in the settings, so the next
  // start does not look for company 9 again.
  EXPECT_EQ(trans->AcConoEd->text().toStdString(), "1");
  EXPECT_EQ(Ini("Co", "AcCono"), "1");
  EXPECT_EQ(Ini("Co", "AcTp"), "B");
  EXPECT_EQ(CoName, "青松");
  EXPECT_TRUE(ac->Ac_.Active());
  // There are no accounts in the chart here, which counts as the old convention; TransConvention
  // below covers the other charts.
  EXPECT_EQ(trans->MsgMo->toPlainText().toStdString().find("isOldVer_SumIo=old") != std::string::npos, true);
}

TEST_F(TransTest, NoCompanyAtAllStillRangesTheTypedPair) {
  // The switch browses today's vouchers: the rows are dated today.
  SetUtilClock([] { return QDateTime(QDate(2020, 1, 1), QTime(9, 0)); });
  Start("CoName=設定名\n", "5", "C");
  // Dates are text with the year counted from 1911 and a leading space to fill eight characters:
  // 2020-01-01 is year 109, hence " 1090101".
  AddRow("Ac.DB", {{"CoNo", "5"}, {"Tp", "C"}, {FldAcDate, " 1090101"}, {FldAcDayNo, "1"}});
  // This row belongs to the default pair 1/A. It would turn up in the count below if the failed
  // search moved the range off 5/C.
  AddRow("Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1090101"}, {FldAcDayNo, "1"}});
  MakeWindow();
  Show();
  const std::string none = "請先到[維護][公司]頁，建立公司資料。\r再到[維護][設定]頁，填入[公司編號]及[帳別]。\r然後按[確定]。";
  // The order matters: first the search for another company is announced, then the advice to
  // create one, since that search found none either.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"找不到公司編號 : [5]，改為尋找第一家公司。", none}));
  EXPECT_EQ(CurCoNo, "5");
  EXPECT_EQ(CurTp, "C");
  EXPECT_EQ(CoName, "設定名");  // nothing of a company was taken
  ASSERT_TRUE(ac->Ac_.Active());
  EXPECT_EQ(ac->Ac_.RecordCount(), 1);
  EXPECT_EQ(ac->Ac_.FieldByName("CoNo").AsString(), "5");
}

struct TextsCase {
  const char* name;
  std::map<std::string, std::string> co;  // company fields
  const char* initLines;
  const char* receiptTitle;  // the global afterwards
  const char* repFoot;
  const char* receiptFoot;
  // Only the fields listed here are read back, so a case with an empty map checks the globals
  // alone.
  std::map<std::string, std::string> stored;  // Co.DB fields afterwards
};

class TransTexts : public TransTest, public ::testing::WithParamInterface<TextsCase> {};

TEST_P(TransTexts, CompanyTextsAndFallbacks) {
  const TextsCase& c = GetParam();
  Start(c.initLines);
  // A case gives the company's name as Co among its fields. The case without Co has it filled from
  // CoName in [Init].
  AddCompany("1", "", c.co);
  MakeWindow();
  // Taken before Show, because the switch runs inside Show and may write fallbacks to the company
  // row. The flag must come out of that as it went in.
  const bool rules = RulesOn;
  Show();
  EXPECT_EQ(ReceiptTitle, c.receiptTitle);
  EXPECT_EQ(RepFoot, c.repFoot);
  EXPECT_EQ(CoRepFoot, c.repFoot);
  EXPECT_EQ(ReceiptFoot, c.receiptFoot);
  for (const auto& [f, v] : c.stored) EXPECT_EQ(CoField("1", f), v) << f;
  EXPECT_EQ(RulesOn, rules);
  EXPECT_TRUE(dlg->Log().empty());
}

// Texts from [Init] are written into the company row, but a title or footer borrowed from the
// report texts stays in the globals: in the first case ReceiptTitle shows RepTitle and its stored
// field is unchanged. A ReceiptFoot from [Init] goes before borrowing RepFoot, as the second case
// shows. With RepFootWithUserId on Y the user name follows the first 製表 and the 製單, while the
// second 製表 stays bare and the stored footer remains unsigned.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransTexts,
    ::testing::Values(
        TextsCase{"BlankReceiptTitleTakesRepTitle",
                  {{"Co", "青松"}, {"RepTitle", "青松報表"}, {"RepFoot", "會計："}},
                  "",
                  "青松報表",
                  "會計：",
                  "會計：",
                  {{"ReceiptTitle", ""}, {"RepTitle", "青松報表"}}},
        TextsCase{"BlankTextsFilledFromInit",
                  {{"RepFoot", "會計："}},
                  "CoName=設定公司\nRepTitle=設定表頭\nReceiptFoot=收據尾\n",
                  "設定表頭",
                  "會計：",
                  "收據尾",
                  {{"Co", "設定公司"}, {"RepTitle", "設定表頭"}, {"ReceiptFoot", "收據尾"}, {"ReceiptTitle", ""}}},
        TextsCase{"UserNameAfterTheFirstSignatureWord",
                  {{"Co", "青松"}, {"RepTitle", "t"}, {"RepFoot", "製表：　製表　製單"}, {"RepFootWithUserId", "Y"}},
                  "",
                  "t",
                  "製表 王小明：　製表　製單 王小明",
                  "製表 王小明：　製表　製單 王小明",
                  {{"RepFoot", "製表：　製表　製單"}}},
        TextsCase{"NoUserNameWithoutTheSwitch",
                  {{"Co", "青松"}, {"RepTitle", "t"}, {"RepFoot", "製表："}, {"RepFootWithUserId", "N"}},
                  "",
                  "t",
                  "製表：",
                  "製表：",
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransTest, BambooOrdersVouchersByMonth) {
  Start("CoName=竹湖教會\n");
  AddCompany("1", "竹湖教會");
  MakeWindow();
  Show();
  EXPECT_EQ(ac->Ac_.IndexFieldNames(), "Cono;Tp;" + FldAcYm + ";" + FldAcMonNo);
  // The entry index begins with the same four fields that link it to the voucher, and the item
  // number after them orders the entries within one voucher.
  EXPECT_EQ(ac->AcChkr_.IndexFieldNames(), "Cono;Tp;" + FldAcYm + ";" + FldAcMonNo + ";" + FldAcItemNo);
  EXPECT_EQ(ac->AcChkr_.MasterFields(), "Cono;Tp;" + FldAcYm + ";" + FldAcMonNo);
  // Going to another page and back must not put the vouchers back into day order.
  trans->Pgc->setCurrentWidget(trans->Page("DailyTs"));
  trans->Pgc->setCurrentWidget(trans->Page("ChkrTs"));
  EXPECT_EQ(ac->Ac_.IndexFieldNames(), "Cono;Tp;" + FldAcYm + ";" + FldAcMonNo);
}

TEST_F(TransTest, ChildOfTheProfitAccountIsWarnedAndTheSwitchGoesOn) {
  Start();
  AddCompany("1", "青松", {{"ThisIoAcno", "3300"}});
  // 330001 begins with 3300, which makes it a child of the profit account. That account may have
  // none, because the computed result is stored in it.
  for (const char* acNo : {"3300", "330001"})
    AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, acNo}, {FldAcName, "本期損益"}});
  MakeWindow();
  Show();
  EXPECT_EQ(Messages(), std::vector<std::string>{"3300 將會用來存放 本期損益計算結果，不可有子科目。"});
  EXPECT_TRUE(ac->Ac_.Active());
  EXPECT_TRUE(ac->Ano_.Active());
  EXPECT_EQ(ac->Ano_.RecordCount(), 2);
}

// After a switch every table of the list shows only the pair's rows.
TEST_F(TransTest, TablesFollowThePair) {
  // The switch browses today's vouchers: the rows are dated today.
  SetUtilClock([] { return QDateTime(QDate(2020, 1, 1), QTime(9, 0)); });
  Start();
  AddCompany("1", "一");
  AddCompany("2", "二");
  // Both companies get a row in each file, so a table still on the old pair shows CoNo 1 and one
  // without a range shows two records.
  for (const char* co : {"1", "2"}) {
    AddRow("Ac.DB", {{"CoNo", co}, {"Tp", "A"}, {FldAcDate, " 1090101"}, {FldAcDayNo, "1"}});
    AddRow("AcChkr.DB", {{"CoNo", co}, {"Tp", "A"}, {FldAcDate, " 1090101"}, {FldAcDayNo, "1"}, {FldAcItemNo, "1"}});
    AddRow("Ano.db", {{"CoNo", co}, {"Tp", "A"}, {FldAcNo, "1101"}});
    AddRow("Io.db", {{"CoNo", co}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}});
    AddRow("Flow.db", {{"CoNo", co}, {"Tp", "A"}, {"FlowNo", std::string("F") + co}});
    AddRow("Tkt.db", {{"CoNo", co}, {"Tp", "A"}, {"票據號碼", std::string("T") + co}});
    AddRow("Rmny.DB", {{"CoNo", co}, {"Tp", "A"}, {FldAcNo, "1101"}, {"年月", " 10901"}});
  }
  MakeWindow();
  Show();
  Switch(trans, "2", "A");
  EXPECT_TRUE(dlg->Log().empty());
  struct Listed {
    const char* name;
    db::DataSet* ds;
  };
  for (const Listed& t : {Listed{"Ac_", &ac->Ac_}, Listed{"AcChkr_", &ac->AcChkr_}, Listed{"Chkr_", &ac->Chkr_}, Listed{"Ano_", &ac->Ano_}, Listed{"AnoF_", &ac->AnoF_},
                          Listed{"Rmny_", &ac->Rmny_}, Listed{"Io_", &dm->Io_}, Listed{"Flow_", &dm->Flow_},
                          Listed{"Tkt_", &dm->Tkt_}}) {
    ASSERT_TRUE(t.ds->Active()) << t.name;
    EXPECT_EQ(t.ds->RecordCount(), 1) << t.name;
    t.ds->First();
    EXPECT_EQ(t.ds->FieldByName("CoNo").AsString(), "2") << t.name;
  }
  // The switch leaves this table closed, yet opening it afterwards must already give the new
  // pair's single row.
  EXPECT_FALSE(ac->Detail_.Active());
  ac->Detail_.Open();
  EXPECT_EQ(ac->Detail_.RecordCount(), 1);
  // The company is a cascading master of its years, departments and branches.
  EXPECT_TRUE(ac->Co_.isMaster);
  EXPECT_EQ(ac->Co_.Details[0], &ac->CoYear_);
  EXPECT_EQ(ac->Co_.Details[1], &ac->Dep_);
  EXPECT_EQ(ac->Co_.Details[2], &ac->CoBranch_);
  EXPECT_EQ(Ini("Co", "AcCono"), "2");
  EXPECT_EQ(trans->windowTitle().toStdString(), "青松帳務");
  trans->Pgc->setCurrentWidget(trans->Page("DailyTs"));
  // The title names the pair only on this page: company 2 and 帳別 A give [2A], followed by the
  // company's name.
  EXPECT_EQ(trans->windowTitle().toStdString(), "[2A] 二");
}

// A failing write of the fallbacks leaves the rules on, as they were.
TEST_F(TransTest, RulesBackAfterAFailedFallbackWrite) {
  Start("RepTitle=設定表頭\n");
  AddCompany("1", "青松");
  MakeWindow();
  // RepTitle is blank in the company row and set in [Init], so the switch has to post the
  // fallback. The hook throws before anything is stored.
  ac->Co_.BeforePost = [](db::DataSet&) { throw std::runtime_error("磁碟已滿"); };
  RulesOn = true;
  dlg->OkMessage();
  Show();
  EXPECT_TRUE(RulesOn);
  EXPECT_EQ(Messages(), std::vector<std::string>{"磁碟已滿"});
  // The edit that failed must be cancelled, otherwise the table would stay in edit state with the
  // fallback pending.
  EXPECT_EQ(ac->Co_.State(), db::DataSetState::Browse);
  EXPECT_EQ(CoField("1", "RepTitle"), "");
  ac->Co_.BeforePost = nullptr;
}

}  // namespace

namespace {

struct ConventionCase {
  std::vector<std::pair<std::string, std::string>> accounts;  // code, name
  const char* result;
  // The number of matching accounts, as the switch reports it in the message memo.
  int n;
};

class TransConvention : public TransTest, public ::testing::WithParamInterface<ConventionCase> {};

TEST_P(TransConvention, ProfitAndLossConventionFromTheChart) {
  const ConventionCase& c = GetParam();
  Start();
  AddCompany("1", "青松");
  for (const auto& [code, name] : c.accounts)
    AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, code}, {FldAcName, name}});
  // Another pair's accounts count for nothing.
  AddRow("Ano.db", {{"CoNo", "2"}, {"Tp", "A"}, {FldAcNo, "3301"}, {FldAcName, "本期損益計算"}});
  AddRow("Ano.db", {{"CoNo", "2"}, {"Tp", "A"}, {FldAcNo, "3302"}, {FldAcName, "累積盈虧計算"}});
  MakeWindow();
  Show();
  // The switch has set the flag during Show. Calling the detection again must give the same
  // answer, and the memo must report it too, for example "n=2  isOldVer_SumIo=new".
  EXPECT_EQ(trans->isOldVer_SumIo, std::string(c.result) == "old");
  EXPECT_EQ(trans->DetectSumIoConvention(), c.result);
  EXPECT_NE(trans->MsgMo->toPlainText().toStdString().find("n=" + std::to_string(c.n) + "  isOldVer_SumIo=" + c.result),
            std::string::npos);
}

// Two matching accounts make the convention new, fewer leave it old. In the last chart 31 counts
// but 4101 lies outside the code range, so n is 1 and the result is old.
INSTANTIATE_TEST_SUITE_P(
    Charts, TransConvention,
    ::testing::Values(ConventionCase{{}, "old", 0},
                      ConventionCase{{{"3301", "本期損益計算"}, {"3302", "累積餘絀計算"}}, "new", 2},
                      ConventionCase{{{"3301", "本期損益計算"}}, "old", 1},
                      // Without two named totals: codes between "3" and "399" named …計算.
                      ConventionCase{{{"31", "本期計算"}, {"32", "累積計算"}}, "new", 2},
                      ConventionCase{{{"31", "本期計算"}, {"4101", "收入計算"}}, "old", 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
