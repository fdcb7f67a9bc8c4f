// The check and repair tools of 設定 offscreen on real tables: the voucher balance check with
// note amounts and cash balancing, the year-month fill and re-sync, the header rebuild (also
// in the compare tool's mode), the refill of account names and counterparty codes.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/AcChkrFieldRules.h"
#include "data/LookupCmd.h"
#include "foundation/JobGuard.h"
#include "tests/ledger/BooksFixture.h"

namespace {

class RepairTest : public BooksTest {
 protected:
  void TearDown() override {
    // The global hook holds a bare pointer to the object owned by lookups, so it is taken out
    // first; the object in turn was built on *ac and *dm and goes before the base class takes
    // those down.
    InstallLookupCmd(nullptr);
    lookups.reset();
    BooksTest::TearDown();
  }
  // The rows are written inside Open()'s callback, and the rules and lookups follow once it has
  // returned. The three accounts belong to company 1 alone, so a number such as 9999 is unknown to
  // the tools.
  void OpenBooks(const std::function<void()>& books) {
    Open([&] {
      Account("1", "1101", "現金");
      Account("1", "4101", "收入");
      Account("1", "5101", "費用");
      books();
    });
    InstallAcChkrFieldRules(*ac);
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
  }
  QPushButton* Button(const char* name) { return trans->findChild<QPushButton*>(name); }
  std::string Memo() { return trans->MsgMo->toPlainText().toStdString(); }
  // Owns the object; InstallLookupCmd() is given just its address.
  std::unique_ptr<TLookupCmd> lookups;
};

// Four vouchers in the range, each with a different outcome: one is completed with a cash entry,
// one is reported, one gets its amount from its notes, and one is reported because cash is already
// too large.
TEST_F(RepairTest, BalanceCheckOverTheRange) {
  OpenBooks([&] {
    // A cash receipt with only its credit side; a transfer that does not balance; an entry
    // whose two notes give its amount; a cash receipt whose cash side is already too large.
    Header("1", " 1090105", 1, 1, {{"InputTp", "I"}});
    // The credit of 500 has no debit beside it. As the header is of type I, the check adds item 2,
    // a debit of 500 on cash account 1101 with the note 現金收入.
    Entry("1", " 1090105", 1, 1, "4101", "貸", 500);
    Header("1", " 1090106", 1, 2, {{"InputTp", "T"}});
    Entry("1", " 1090106", 1, 1, "5101", "借", 100);
    // 100 against 90 on a type T header: no cash entry is added, and the difference of 10 goes to
    // the memo.
    Entry("1", " 1090106", 1, 2, "1101", "貸", 90);
    Header("1", " 1090107", 1, 3, {{"InputTp", "T"}});
    // The amount starts at 0 and becomes 300 + 200 = 500 from the two notes, which matches the
    // credit. Side "D" counts as debit just as 借 does: the header's debit total ends at 500.
    Entry("1", " 1090107", 1, 1, "5101", "D", 0);
    Entry("1", " 1090107", 1, 2, "1101", "貸", 500);
    for (const auto& [no, mny] : {std::pair{"T1", "300"}, {"T2", "200"}}) {
      // The notes hold the true amounts; the link rows start at 1 each and are corrected to 300
      // and 200 by the check.
      AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {FldMny, mny}});
      AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {"金額別", "支票"}, {FldAcDate, " 1090107"},
                           {FldAcDayNo, "1"}, {FldAcItemNo, "1"}, {FldMny, "1"}});
    }
    Header("1", " 1090108", 1, 4, {{"InputTp", "I"}});
    // Cash of 80 against a credit of 50: another cash debit would only widen the gap, so the
    // voucher is left as it is and reported with 80 - 50 = 30.
    Entry("1", " 1090108", 1, 1, "1101", "借", 80);
    Entry("1", " 1090108", 1, 2, "4101", "貸", 50);
    // Outside the range.
    Header("1", " 1090301", 1, 1, {{"InputTp", "I"}});
    // The same shape as the first voucher, so in the range it would have gained a cash entry. Its
    // count of 1 at the end shows the limit being kept.
    Entry("1", " 1090301", 1, 1, "4101", "貸", 1);
  });
  (*dlg).Type("1090101").Type("1090131").Yes();
  Click(Button("Ac_OkChkBn"));
  // The third dialog, index 2, is the confirmation; the two before it asked for the dates.
  EXPECT_EQ((*dlg).Log().at(2).text, "檢查傳票 \r 1090101 ~  1090131");
  // This closing message points to the memo because vouchers were left unbalanced; a run without
  // any ends with a different text, as below.
  EXPECT_EQ(Messages().back(), "請查看[維護][訊息]");
  EXPECT_TRUE(RulesOn);
  EXPECT_EQ(Rows("select 傳票日期, 傳票項號, 科目, 借貸, 金額, 摘要 from AcChkr where 傳票日期 = ' 1090105' order by 傳票項號"),
            (std::vector<std::string>{"1090105|1|4101|貸|500|", "1090105|2|1101|借|500|現金收入"}));
  // The headers were written without totals, so these are the sums the check stored, for the
  // unbalanced vouchers as well.
  EXPECT_EQ(Rows("select 傳票日期, 借方金額, 貸方金額 from Ac where 傳票日期 < ' 1090200' order by 傳票日期"),
            (std::vector<std::string>{"1090105|500|500", "1090106|100|90", "1090107|500|500", "1090108|80|50"}));
  EXPECT_EQ(Rows("select 金額 from AcChkr where 傳票日期 = ' 1090107' order by 傳票項號"), (std::vector<std::string>{"500", "500"}));
  EXPECT_EQ(Rows("select 金額 from TktRel order by 票據號碼"), (std::vector<std::string>{"300", "200"}));
  const std::string memo = Memo();
  EXPECT_NE(memo.find("借貸未平 [ 1090106] [1]  100.00 - 90.00 = 10.00"), std::string::npos) << memo;
  EXPECT_NE(memo.find("借貸未平 [ 1090108] [1]  80.00 - 50.00 = 30.00"), std::string::npos) << memo;
  EXPECT_EQ(Rows("select count(*) from AcChkr where 傳票日期 = ' 1090301'"), (std::vector<std::string>{"1"}));

  // A second run finds everything balanced but the two listed ones.
  trans->MsgMo->clear();
  (*dlg).Type("1090105").Type("1090105").Yes();
  // From and to are the same day, so just the completed voucher is checked. Its count stays at 2:
  // the cash entry is not added a second time.
  Click(Button("Ac_OkChkBn"));
  EXPECT_EQ(Messages().back(), "傳票借貸平衡檢查完畢");
  EXPECT_EQ(Rows("select count(*) from AcChkr where 傳票日期 = ' 1090105'"), (std::vector<std::string>{"2"}));
}

// Without a cash account the check has nothing to balance against, so it ends with a request to
// set one.
TEST_F(RepairTest, BalanceCheckNeedsTheCashAccount) {
  OpenBooks([] {});
  db::Table co(base->dbm, "Co.DB");
  co.Open();
  ASSERT_TRUE(co.Locate("CoNo", {db::Value("1")}));
  co.Edit();
  // Blanked after the books are open, on the row of company 1 that the fixture wrote.
  co.FieldByName("CashAcno").SetAsString("");
  co.Post();
  (*dlg).Type("1090101").Type("1090131").Yes();
  Click(Button("Ac_OkChkBn"));
  EXPECT_EQ(Messages().back(), "請先在 [維護] [片語/公司]頁 右邊視窗內，指定 [現金科目]，並存檔。謝謝！ ");
}

// Two tools with different reach: the fill supplies a year-month where it is blank, the re-sync
// overwrites it from the header.
TEST_F(RepairTest, YearMonthFillAndResync) {
  OpenBooks([&] {
    Header("1", " 1090105", 1, 7, {{FldAcYm, ""}});
    Entry("1", " 1090105", 1, 1, "5101", "借", 1, {{FldAcYm, ""}});
    Header("2", " 1090205", 1, 9);
    // A wrong but non-blank year-month. The fill leaves 10999 alone; the re-sync replaces it with
    // the header's 10902 and the month number 1 with 9.
    Entry("2", " 1090205", 1, 1, "5101", "借", 1, {{FldAcYm, " 10999"}, {FldAcMonNo, "1"}});
  });
  Click(Button("Fill_TransYmBn"));
  EXPECT_EQ(Rows("select CoNo, 傳票年月 from Ac order by CoNo"), (std::vector<std::string>{"1|10901", "2|10902"}));
  EXPECT_EQ(Rows("select CoNo, 傳票年月 from AcChkr order by CoNo"), (std::vector<std::string>{"1|10901", "2|10999"}));
  // The re-sync reaches every company.
  (*dlg).Yes();
  Click(Button("AcChkr_AcYmBn"));
  EXPECT_EQ(Messages().back(), "同步完成");
  // Company 1's entry takes the month number 7 from its header as well.
  EXPECT_EQ(Rows("select CoNo, 傳票年月, 傳票月張 from AcChkr order by CoNo"),
            (std::vector<std::string>{"1|10901|7", "2|10902|9"}));
}

// Of the three vouchers in the entries just the first has a header; the rebuild makes the other
// two and leaves the first untouched.
TEST_F(RepairTest, HeadersRebuiltFromEntries) {
  OpenBooks([&] {
    Header("1", " 1090105", 1, 4);
    Entry("1", " 1090105", 1, 1, "5101", "借", 9);
    // The note of the first entry becomes the note of the new header.
    Entry("1", " 1090107", 1, 1, "5101", "借", 100, {{FldNote, "第一張"}, {FldInputDate, " 1090107"}});
    // "D" is summed as debit: 100 + 50 = 150, equal to the credit of item 3.
    Entry("1", " 1090107", 1, 2, "5101", "D", 50);
    Entry("1", " 1090107", 1, 3, "1101", "貸", 150);
    Entry("1", " 1090120", 2, 1, "5101", "借", 20);
    Entry("1", " 1090120", 2, 2, "1101", "貸", 20);
  });
  (*dlg).Yes();
  Click(Button("CreateAcBn"));
  EXPECT_EQ((*dlg).Log().at(0).text, "由傳票分錄  反向建立 傳票主檔 ");
  EXPECT_EQ(Messages().back(), "產生 2 張傳票，詳細訊息請看[維護][訊息]頁。");
  // Consecutive month numbers after the highest of the month.
  EXPECT_EQ(Rows("select 傳票日期, 傳票日張, 傳票月張, 借方金額, 貸方金額, 摘要 from Ac order by 傳票日期"),
            (std::vector<std::string>{"1090105|1|4|||", "1090107|1|5|150|150|第一張", "1090120|2|6|20|20|"}));
  EXPECT_NE(Memo().find("new AC : [ 1090107] [1]   月張:[5]"), std::string::npos);
  // The voucher page has its entries back.
  EXPECT_TRUE(ac->AcChkr_.Active());
  (*dlg).Yes();
  // Every voucher has its header now, so a repeated run creates nothing and says so.
  Click(Button("CreateAcBn"));
  EXPECT_EQ(Messages().back(), "不需要產生傳票，詳細訊息請看[維護][訊息]頁。");
}

// The same handler, told apart by the button that is passed in: it takes its range from the page's
// date fields, asks nothing and writes to that page's memo.
TEST_F(RepairTest, HeaderRebuildForTheCompareTool) {
  OpenBooks([&] {
    Entry("1", " 1090107", 1, 1, "5101", "借", 100);
    Entry("1", " 1090120", 1, 1, "5101", "借", 20);
  });
  // The compare page as the compare tool has it: its button, its two dates, its memo.
  QWidget page;
  auto* lay = new QVBoxLayout(&page);
  auto* from = new QLineEdit(" 1090101", &page);
  // The handler receives nothing but the button, so the object names are how it can tell these
  // widgets apart. Renaming one breaks the link.
  from->setObjectName("CmpBackup_AcDate1Ed");
  auto* to = new QLineEdit(" 1090110", &page);
  to->setObjectName("CmpBackup_AcDate2Ed");
  auto* memo = new QPlainTextEdit(&page);
  memo->setObjectName("CmpMo");
  auto* button = new QPushButton("<< 範圍匯入", &page);
  button->setObjectName("CmpBackup_CopyToLocalBn");
  for (QWidget* w : std::initializer_list<QWidget*>{from, to, memo, button}) lay->addWidget(w);
  // Called directly, as the button is not connected to anything here.
  trans->CreateAcBnClick(button);
  EXPECT_TRUE((*dlg).Log().empty());
  // The range ends on the 10th, so the entry of the 20th gets no header.
  EXPECT_EQ(Rows("select 傳票日期 from Ac"), (std::vector<std::string>{"1090107"}));
  const std::string lines = memo->toPlainText().toStdString();
  // There were no headers in the month at all, so numbering starts at 1.
  EXPECT_NE(lines.find("new AC : [ 1090107] [1]   月張:[1]"), std::string::npos);
  EXPECT_NE(lines.find("產生 1 張傳票"), std::string::npos);
  EXPECT_EQ(Memo().find("new AC"), std::string::npos);
}

TEST_F(RepairTest, AccountNamesAndCounterpartyCodesRefilled) {
  OpenBooks([&] {
    Entry("1", " 1090105", 1, 1, "5101", "借", 1, {{FldAcName, "舊名"}, {FldFlowName, "王大明"}});
    // Account 9999 does not exist, so its old name is emptied, not kept. The counterparty 李四 is
    // known to company 2 alone, so no code is filled in.
    Entry("1", " 1090105", 1, 2, "9999", "貸", 1, {{FldAcName, "已刪科目"}, {FldFlowName, "李四"}});
    // A name that is in no roster: the code "K" already there must survive.
    Entry("1", " 1090105", 1, 3, "1101", "貸", 1, {{FldAcName, "x"}, {FldFlowName, "無此人"}, {FldFlowNo, "K"}});
    // Account 5101 would give 費用, but the date is after the range, so the old text stays.
    Entry("1", " 1090301", 1, 1, "5101", "借", 1, {{FldAcName, "範圍外"}});
    AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", "F1"}, {"FlowName", "王大明"}});
    AddRow("Flow.DB", {{"CoNo", "2"}, {"Tp", "A"}, {"FlowNo", "F9"}, {"FlowName", "李四"}});
  });
  const std::string caption = "傳票分錄:由科目查填科目名稱";
  (*dlg).Type("1090101").Type("1090131").Yes();
  Click(Button("FillAcNameBn"));
  EXPECT_EQ((*dlg).Log().at(2).text, caption + "：\r\n 1090101 ~  1090131");
  EXPECT_EQ(Messages().back(), "完成");
  EXPECT_EQ(Rows("select 科目名稱 from AcChkr order by 傳票日期, 傳票項號"),
            (std::vector<std::string>{"費用", "", "現金", "範圍外"}));
  // Codes from the current pair's roster only; names it does not hold stay as they were.
  ShowPage("DailyTs");
  Click(Button("ReFill_FolwnoBn"));
  // In item order: F1 found by name, blank for 李四, "K" kept, and blank for the last entry, which
  // names no counterparty.
  EXPECT_EQ(Rows("select FlowNo from AcChkr order by 傳票日期, 傳票項號"), (std::vector<std::string>{"F1", "", "K", ""}));
}

}  // namespace
