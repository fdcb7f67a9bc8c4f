// The offering sheet paste-in: the amount cells and donor look-ups without a window, then the
// ledger page 松原 › 奉獻轉入 and the cashier message page on real tables, driven through their
// buttons: the voucher written through the modules' rules (date, numbers, totals, lock date),
// the lines per donor and kind, and what stops the import before anything is written. The
// last test reopens the data folder in a new run and finds what the runs before saved.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "data/LookupCmd.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "roster/Offering.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/roster/RosterFixture.h"

namespace {

using roster::offering::ReadAmount;

// An empty or blank cell counts as 0 and is no error, so the unused columns of a sheet raise no
// complaint. Text that isn't a number gives no value, which the import can tell apart from 0.
TEST(OfferingCells, Amounts) {
  struct Case {
    const char* cell;
    std::optional<double> value;
  };
  const Case cases[] = {{"1,500", 1500}, {"1,234,567", 1234567}, {"", 0},          {"  ", 0},
                        {"0", 0},        {" 12.5 ", 12.5},       {"abc", std::nullopt}, {"1.2.3", std::nullopt},
                        {"-20", -20}};
  for (const Case& c : cases) EXPECT_EQ(ReadAmount(c.cell), c.value) << c.cell;
  // The length is a minimum: 12 is padded to 0012 behind the lead, while 12345 is longer than 4
  // and keeps all its digits.
  EXPECT_EQ(roster::PastedCode("A", 12, 4), "A0012");
  EXPECT_EQ(roster::PastedCode("", 12345, 4), "12345");
  EXPECT_EQ(roster::PastedNumber("-3"), std::nullopt);
  EXPECT_EQ(roster::PastedNumber(" 007 "), 7);
  // The block has four lines. The empty one and the one with only tabs and a carriage return are
  // dropped, which leaves the lines of a and b.
  EXPECT_EQ(roster::offering::ParseBlock("a\t1\t\t2\n\n\t\t\r\nb").size(), 2u);
}

// Runs the import on the program's real modules with the look-ups installed. StartRun and EndRun
// are separate from the data set-up in StartChurch, so that a test can close one run and open
// another on the same folder.
class OfferingTest : public RosterTest {
 protected:
  // The look-ups go before the base class takes down the modules they were built from.
  void TearDown() override {
    EndRun();
    RosterTest::TearDown();
  }
  // The program's modules, look-ups included, on the start folder.
  void StartRun() {
    // The folder lines point to the same start folder on every call, so a second StartRun finds
    // what the first one saved. Both windows are set to company 1, type A, the pair the test rows
    // belong to.
    StartModules("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                     "\nCoName=松原教會\n[Co]\nAcCono=1\nAcTp=A\nIoCono=1\nIoTp=A\n",
                 MakeWorkWindows());
    // Built only after StartModules, since it needs the ac and dm modules of this run.
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
  }
  // The installed pointer is cleared before the object is destroyed, so that nothing can reach a
  // dead look-up. Calling it a second time does no harm; the last test relies on that.
  void EndRun() {
    InstallLookupCmd(nullptr);
    lookups.reset();
  }
  // The default company has a cash account, which the cashier import demands. A test that passes
  // its own map must include it if it needs one.
  void StartChurch(std::map<std::string, std::string> co = {{"CashAcno", "1101"}}) {
    StartRun();
    AddCompany("1", "松原教會", co);
    // Account 4104 is called 指定奉獻 here, while the vouchers are expected to carry 團體指定奉獻 or 恩典相遇奉獻.
    // This shows that the name comes from the import column and not from the account table.
    for (auto [no, name] : {std::pair{"1101", "現金"}, std::pair{"4111", "十一奉獻"}, std::pair{"4121", "感恩奉獻"},
                            std::pair{"4131", "建堂奉獻"}, std::pair{"4104", "指定奉獻"}})
      AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", no}, {"科目名稱", name}, {"可輸入", "1"}});
    // Two shapes of code: 0012 is a number padded to four digits, 010013 has the lead 01 in front
    // of 0013. The ledger tests look up the first by number, the cashier tests the second.
    Flow("0012", "王大明", {{"Id", "A123456789"}, {"Groups", "詩班"}});
    Flow("010013", "李小華", {{"Id", "B222333444"}, {"Groups", "青年"}});
  }
  // Gives each row as its fields joined by a bar, so whole tables compare as plain text. A
  // statement that doesn't open gives an empty list, just as one without rows does.
  std::vector<std::string> Rows(const std::string& sql) {
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    if (q.OpenSql(sql))
      for (q.First(); !q.Eof(); q.Next()) {
        std::string r;
        for (int i = 0; i < q.FieldCount(); ++i) r += (i ? "|" : "") + q.Fields(i).AsString();
        out.push_back(r);
      }
    q.CloseIfOpen();
    return out;
  }
  // Splitting an empty text would give one empty line, so an empty memo is answered first with an
  // empty list.
  std::vector<std::string> Lines(QPlainTextEdit* memo) {
    std::vector<std::string> out;
    if (memo->toPlainText().isEmpty()) return out;
    for (const QString& l : memo->toPlainText().split('\n')) out.push_back(l.toStdString());
    return out;
  }
  void ShowTolv() {
    ShowLedger();
    trans->WkPgc->setCurrentWidget(trans->Page("TolvTs"));
    trans->TolvPgc->setCurrentWidget(trans->Page("TolvPgc_ImportTs"));
    QApplication::processEvents();
  }
  void ShowCashierMsg() {
    ShowCashier();
    io->Pgc->setCurrentWidget(io->Page("ManTs"));
    io->ManPgc->setCurrentWidget(io->Page("MsgTs"));
    QApplication::processEvents();
  }
  // first picks what the sheet's first column holds: 0 the identity number, 1 the code, 2 the
  // name. With 1 the import asks for the code length, so the caller must queue that answer
  // beforehand.
  void LedgerImport(const std::string& block, int first = 0) {
    trans->In4Rg->SetItemIndex(first);
    trans->CalcMo2->setPlainText(QString::fromStdString(block));
    trans->findChild<QPushButton*>("In4Bn")->click();
  }
  // The two answers are queued before the click because the questions come up while it runs. With
  // the defaults, a first column of 13 becomes 010013.
  void CashierImport(const std::string& block, const std::string& lead = "01", const std::string& len = "4") {
    io->CalcMo->setPlainText(QString::fromStdString(block));
    (*dlg).Type(lead).Type(len);
    io->findChild<QPushButton*>("In4Bn")->click();
  }
  std::unique_ptr<TLookupCmd> lookups;
  static constexpr const char* kEntries =
      "select 科目, 科目名稱, 金額, 摘要, 借貸, 增減, FlowNo, FlowName, Groups from AcChkr order by 傳票項號";
};

TEST_F(OfferingTest, LedgerVoucherByIdentityNumber) {
  StartChurch();
  ShowTolv();
  ASSERT_TRUE(trans->WkPgc->isTabVisible(trans->WkPgc->indexOf(trans->Page("TolvTs"))));
  trans->TransDayEd->setText(" 1090607");
  // Column j counts from the first cell after the donor, so the seven tabs after Z999 put 100 in
  // column 7 and 200 in column 8. The unreadable cell and the 0 in the third line produce no
  // entry.
  LedgerImport("A123456789\t1,500\t\t300\t\t\t\t\t\n"
               "Z999\t\t\t\t\t\t\t100\t200\n"
               "A123456789\t1,234,567\tabc\t0\n"
               "\n");
  // The credit total is 1500 + 300 + 100 + 200 + 1234567 = 1236667, so the unreadable cell adds
  // nothing.
  EXPECT_EQ(Rows("select 傳票日期, 傳票日張, 摘要, 貸方金額, 借方金額 from Ac"),
            (std::vector<std::string>{" 1090607|1|主日各項奉獻收入|1236667|0"}));
  // A donor who isn't found doesn't lose the money: the entries of Z999 are written with empty
  // donor fields and keep the number in the summary.
  EXPECT_EQ(Rows(kEntries), (std::vector<std::string>{
                                "4111|十一奉獻|1500|十一奉獻(A123456789)|貸|+|0012|王大明|詩班",
                                "4131|建堂奉獻|300|建堂奉獻(A123456789)|貸|+|0012|王大明|詩班",
                                "4104|團體指定奉獻|100|團體指定奉獻(Z999)|貸|+|||",
                                "4104|恩典相遇奉獻|200|恩典相遇奉獻(Z999)|貸|+|||",
                                "4111|十一奉獻|1234567|十一奉獻(A123456789)|貸|+|0012|王大明|詩班",
                            }));
  EXPECT_EQ(Rows("select 傳票項號 from AcChkr order by 傳票項號"),
            (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // The complaint about column 2 stands before the entry of column 1 in the same line, so a line's
  // amounts are all read before its entries are made.
  EXPECT_EQ(Lines(trans->MsgMo2), (std::vector<std::string>{
                                      "[A123456789]0012 王大明: j=1 Mny=1500 AcNo=4111",
                                      "[A123456789]0012 王大明: j=3 Mny=300 AcNo=4131",
                                      "身分證 Z999 不存在",
                                      "[Z999] : j=7 Mny=100 AcNo=4104",
                                      "[Z999] : j=8 Mny=200 AcNo=4104",
                                      "金額錯誤：A123456789 j=2 [abc]",
                                      "[A123456789]0012 王大明: j=1 Mny=1234567 AcNo=4111",
                                  }));
  // Unknown donors and bad amounts are reported in the memo only; no message box interrupts the
  // import.
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  // 清空視窗 empties both memos.
  trans->In4ClearBn->click();
  EXPECT_TRUE(trans->CalcMo2->toPlainText().isEmpty() && trans->MsgMo2->toPlainText().isEmpty());
}

TEST_F(OfferingTest, LedgerFirstColumnByCodeOrNameAndTheColumnAccounts) {
  StartChurch();
  ShowTolv();
  trans->TransDayEd->setText(" 1090607");
  // 流量代號: the number padded to the asked length; the donor's Id goes into 摘要.
  (*dlg).Type("4");
  // 12 becomes 0012 and is found. -1 can't be a code, so its line is skipped along with its
  // amount. 99 becomes 0099, which isn't in the roster, but its 5 is still entered.
  LedgerImport("12\t\t50\n-1\t10\n99\t5\n", 1);
  EXPECT_EQ((*dlg).Log().back().caption, "請指定流量代號 主碼長度");
  EXPECT_EQ((*dlg).Log().back().text, "流量代號 主碼長度  ");
  EXPECT_EQ(Lines(trans->MsgMo2), (std::vector<std::string>{"[A123456789]0012 王大明: j=2 Mny=50 AcNo=4121",
                                                            "編號錯誤：-1", "流量編號 0099 不存在",
                                                            "[]0099 : j=1 Mny=5 AcNo=4111"}));
  // 流量名稱, with an account and name of the page changed.
  trans->In4AcNoEd[0]->setText("4121");
  // Index 0 of the edits belongs to column 1, so the changed account and name show up in the j=1
  // entries of the next import.
  trans->In4AcNameEd[0]->setText("感恩");
  LedgerImport("李小華\t70\n無此人\t8\n", 2);
  EXPECT_EQ(Lines(trans->MsgMo2), (std::vector<std::string>{"[B222333444]010013 李小華: j=1 Mny=70 AcNo=4121",
                                                            "流量名稱 無此人 不存在", "[] 無此人: j=1 Mny=8 AcNo=4121"}));
  // The second import on the same date makes a voucher of its own with the next number of the day;
  // it doesn't add to the first.
  EXPECT_EQ(Rows("select 傳票日張, 摘要 from Ac order by 傳票日張"),
            (std::vector<std::string>{"1|主日各項奉獻收入", "2|主日各項奉獻收入"}));
  // For a name not in the roster the text goes into FlowName, the code stays empty, and the
  // brackets in the summary are left without an identity number.
  EXPECT_EQ(Rows("select 傳票日張, 科目, 金額, 摘要, FlowNo, FlowName, Groups from AcChkr where 傳票日張 = 2 order by 傳票項號"),
            (std::vector<std::string>{"2|4121|70|感恩(B222333444)|010013|李小華|青年", "2|4121|8|感恩()||無此人|"}));
}

TEST_F(OfferingTest, LedgerStopsBeforeWriting) {
  StartChurch({{"CashAcno", "1101"}, {"LockAcYmd", " 1090630"}});
  ShowTolv();
  struct Case {
    const char* name;
    const char* date;
    int first;
    bool cancel;
    const char* message;  // "" none
  };
  // Each case stops at a different point: at the question, at the date check (1091340 would be
  // month 13), and at the lock, where 1090607 lies before 1090630. Cancelling is the user's choice
  // and brings no message.
  const Case cases[] = {{"a cancelled length question", " 1090707", 1, true, ""},
                        {"a wrong date in the voucher page's edit", "1091340", 0, false, "Wrong Date [1091340]"},
                        {"a date the lock holds", " 1090607", 0, false, "已鎖住  1090630 以前的傳票"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (*dlg).Clear();
    if (c.cancel) (*dlg).CancelInput();
    trans->TransDayEd->setText(c.date);
    LedgerImport("A123456789\t100\n", c.first);
    // Head and lines are both checked, since a voucher head without entries would also be a
    // half-done import.
    EXPECT_TRUE(Rows("select * from Ac").empty());
    EXPECT_TRUE(Rows("select * from AcChkr").empty());
    if (*c.message) {
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().front(), c.message);
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{});
    }
  }
  // After the lock date the voucher is written.
  (*dlg).Clear();
  // The same donor and sheet with a date past the lock go through, which shows that the earlier
  // stops came from the date and not from the data.
  trans->TransDayEd->setText(" 1090707");
  LedgerImport("A123456789\t100\n");
  EXPECT_EQ(Rows("select 傳票日期, 貸方金額 from Ac"), (std::vector<std::string>{" 1090707|100"}));
}

TEST_F(OfferingTest, CashierReceiptVoucher) {
  StartChurch();
  ShowCashierMsg();
  io->IoDateEd->setText(" 1090607");
  // The cashier has no choice of first column: a number is made into a code with lead and length,
  // anything else is taken as a name. That is why x1 is looked up as a name.
  CashierImport("13\t1,000\t\t\t\t\t\t50\t\n李小華\t\t20\n12\t5\n王小明\t9\nx1\t1\n");
  EXPECT_EQ((*dlg).Log()[0].proposed, "01");
  EXPECT_EQ(Rows("select 出納別, 憑單日期, 憑單日張, 摘要 from Io"),
            (std::vector<std::string>{"收| 1090607|1|主日各項奉獻收入"}));
  // All entries are booked on the cash account 1101, with the offering's account in AcNoV and
  // AcNameV. An unknown code stays in FlowNo with an empty name, and an unknown name stays in
  // FlowName with an empty code.
  EXPECT_EQ(Rows("select 憑單項號, 科目, 科目名稱, 金額別, 金額, 摘要, 增減, 借貸, FlowNo, FlowName, AcNoV, AcNameV "
                 "from IoChkr order by 憑單項號"),
            (std::vector<std::string>{
                "1|1101|現金|現收|1000|十一奉獻(010013李小華)|+|貸|010013|李小華|4111|十一奉獻",
                "2|1101|現金|現收|50|團體指定奉獻(010013李小華)|+|貸|010013|李小華|4104|團體指定奉獻",
                "3|1101|現金|現收|20|感恩奉獻(010013李小華)|+|貸|010013|李小華|4121|感恩奉獻",
                "4|1101|現金|現收|5|十一奉獻(010012)|+|貸|010012||4111|十一奉獻",
                "5|1101|現金|現收|9|十一奉獻(王小明)|+|貸||王小明|4111|十一奉獻",
                "6|1101|現金|現收|1|十一奉獻(x1)|+|貸||x1|4111|十一奉獻",
            }));
  EXPECT_EQ(Lines(io->MsgMo), (std::vector<std::string>{
                                  "010013李小華: j=1 Mny=1000 AcNo=4111",
                                  "010013李小華: j=7 Mny=50 AcNo=4104",
                                  "010013李小華: j=2 Mny=20 AcNo=4121",
                                  "流量編號 010012 不存在",
                                  "010012: j=1 Mny=5 AcNo=4111",
                                  "流量名稱 王小明 不存在",
                                  "王小明: j=1 Mny=9 AcNo=4111",
                                  "流量名稱 x1 不存在",
                                  "x1: j=1 Mny=1 AcNo=4111",
                              }));
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(OfferingTest, CashierStopsBeforeWriting) {
  struct Case {
    const char* name;
    const char* cashAcNo;
    const char* date;
    int cancelAt;  // -1 none, 0 the lead, 1 the length
    const char* message;
  };
  // The cash account must have more than one character, so "1" is refused with the same message as
  // an empty one.
  const Case cases[] = {
      {"no cash account", "", " 1090607", -1, "請到 公司流量 頁，指定 現金科目。"},
      {"a one-character cash account", "1", " 1090607", -1, "請到 公司流量 頁，指定 現金科目。"},
      {"a wrong date in the voucher page's edit", "1101", "1091340", -1, "Wrong Date [1091340]"},
      {"the lead question cancelled", "1101", " 1090607", 0, ""},
      {"the length question cancelled", "1101", " 1090607", 1, ""},
  };
  StartChurch();
  ShowCashierMsg();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (*dlg).Clear();
    // The account is changed directly in the table, so the company button has to be clicked
    // afterwards for the window to work with the new value.
    base->dbm.ExecDirect("update Co set CashAcno = ? where CoNo = '1'", {db::Value(std::string(c.cashAcNo))});
    io->IoCoBn->click();
    io->IoDateEd->setText(c.date);
    io->CalcMo->setPlainText("13\t100\n");
    if (c.cancelAt == 0) (*dlg).CancelInput();
    if (c.cancelAt == 1) (*dlg).Type("01").CancelInput();
    // Cases that stop for another reason get both answers, so that a question asked before the
    // refusal doesn't end the import by itself.
    if (c.cancelAt < 0) (*dlg).Type("01").Type("4");
    io->In4Bn->click();
    EXPECT_TRUE(Rows("select * from Io").empty());
    EXPECT_TRUE(Rows("select * from IoChkr").empty());
    if (*c.message) {
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back(), c.message);
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{});
    }
  }
}

TEST_F(OfferingTest, TolvPageLayout) {
  StartChurch();
  ShowTolv();
  // Index 7 is column 8, which shares account 4104 with column 7 and differs only in its name.
  EXPECT_EQ(trans->In4AcNoEd[7]->text().toStdString(), "4104");
  EXPECT_EQ(trans->In4AcNameEd[7]->text().toStdString(), "恩典相遇奉獻");
  EXPECT_EQ(trans->In4Rg->ItemIndex(), 0);
  EXPECT_EQ(CheckPageLayout(trans->Page("TolvPgc_ImportTs"), "Trans_TolvPgc_ImportTs"), std::vector<std::string>{});
}

// A run pastes codes, imports an offering sheet and renames a code; the next run of the
// program finds the roster and the voucher as they were left.
TEST_F(OfferingTest, TheNextRunFindsWhatWasSaved) {
  StartChurch();
  auto& p = ShowLedger();
  // An empty lead and a length of 4 turn 21 and 22 into 0021 and 0022. The sheet below asks for
  // the length again and must get the same answer to find these codes.
  trans->CalcMo->setPlainText("21 陳一\n22 林二");
  (*dlg).Type("").Type("4");
  trans->FlowNo_InBn->click();
  trans->WkPgc->setCurrentWidget(trans->Page("TolvTs"));
  trans->TransDayEd->setText(" 1090607");
  (*dlg).Type("4");
  LedgerImport("21\t100\n22\t\t200\n", 1);
  trans->WkPgc->setCurrentWidget(trans->Page("FlowTs"));
  // The rename works on the current row, so the cursor must stand on 0021 first.
  ASSERT_TRUE(dm->Flow_.Locate("FlowNo", {db::Value("0021")}));
  p.Flow_NewFlowNoEd->setText("0031");
  (*dlg).Yes().Yes();
  p.Flow_UpdateFlowNoBn->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{});

  // Ends the run by hand in the same order as the fixture's TearDown. StartRun is then called
  // instead of StartChurch, because adding the rows again would hide what was really saved.
  EndRun();
  RosterTest::TearDown();
  (*dlg).Clear();
  StartRun();
  ShowLedger();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"0012", "0022", "0031", "010013"}));
  // The entry made under 0021 now carries 0031, so the rename reached the voucher lines too. The
  // brackets are empty because the pasted people have no identity number.
  EXPECT_EQ(Rows("select FlowNo, FlowName, 金額, 摘要 from AcChkr order by 傳票項號"),
            (std::vector<std::string>{"0031|陳一|100|十一奉獻()", "0022|林二|200|感恩奉獻()"}));
  // The voucher page browses the day and shows the voucher with its totals.
  trans->TransDayEd->setText("1090607");
  // The date is typed without the leading space it is stored with, and the page still finds the
  // voucher. Its credit total is 100 + 200 = 300.
  trans->TransDayEdKeyDown(Qt::Key_Return);
  ASSERT_EQ(ac->Ac_.RecordCount(), 1);
  EXPECT_EQ(ac->Ac_.FieldByName("摘要").AsString(), "主日各項奉獻收入");
  EXPECT_EQ(ac->Ac_.FieldByName("貸方金額").AsFloat(), 300);
}

}  // namespace
