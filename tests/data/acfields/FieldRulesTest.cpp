// The journal entry field rules on real tables: look-ups, side, sign, open amounts, amounts,
// summary shortcuts, departments, counterparties and vendors; the automatic offset window.
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "data/AcChkrFieldRules.h"
#include "tests/data/offset/OffsetFixture.h"

namespace {

// AddMsg lines are gathered in memo so a test can compare them, and the live balance question is
// answered from a plain flag. The flag starts false; the estimated balance test turns it on before
// it types amounts.
struct MemoWindow : TAcDmWindow {
  std::vector<std::string> memo;
  bool liveBalance = false;
  void AddMsg(const std::string& m) override { memo.push_back(m); }
  bool LiveBalanceChecked() override { return liveBalance; }
};

// Two cursors are in play: e, opened here with the rules hung on it, and the module's own
// dm->AcChkr_. The tests type into e, except the last two, which concern reopening and the offset
// window and so work on the module's entries.
struct FieldTest : OffsetTest {
  TsTable e;
  TAcChkrFieldRules* rules = nullptr;
  MemoWindow window;

  // Account 11 is the one later refused as a parent. 1101 starts with a balance of 1000, on which
  // the estimated balances are built. Department D1 exists in companies 1 and 2 under different
  // names, so a look-up that ignored the company could come back with 別家 instead of 總務.
  void SetUp() override {
    OffsetTest::SetUp();
    AcAutoEraseOn = true;
    FlowNameToNoteOn = false;
    dm->SetWindow(&window);
    AddAccount("11", "流動資產", "借", "0", "");
    AddAccount("1101", "現金", "借", "1", "", "", "", 1000);
    AddAccount("1102", "銀行存款", "借", "1", "", "銀帳012-345", "D1");
    AddAccount("2101", "應付帳款", "貸");
    Data().ExecDirect("insert into Dep (CoNo, DepNo, DepName) values ('1', 'D1', '總務')");
    Data().ExecDirect("insert into Dep (CoNo, DepNo, DepName) values ('2', 'D1', '別家')");
    flows = {{"A001", "王小明", "A123", "G1"}, {"0", "匿名", "", ""}};
    phrases = {{"12", "奉獻"}, {"", "空白片語"}};
    deps = {{"D1", "總務"}, {"D2", "會計"}};
    firms = {{"F1", "大同行"}};
    AddVoucher(" 1130105", 1);
    rules = &InstallAcChkrFieldRules(*dm);
    e.SetDatabase(&Data());
    e.SetTableName("AcChkr.DB");
    e.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張;傳票項號");
    e.Open();
    rules->HangOn(e);
  }
  // e reads through Data(), so it is closed before the base fixture tears down what lies below it.
  void TearDown() override {
    e.Close();
    OffsetTest::TearDown();
  }
  // A new entry of voucher ( 1130105, 1).
  void New(int itemNo = 9) {
    // The key goes in through SetAsString and SetAsInteger and the entry stays in insert state. A
    // test that starts two entries passes another item number for the second, so the two do not
    // share a key.
    e.Insert();
    e.FieldByName("CoNo").SetAsString("1");
    e.FieldByName("Tp").SetAsString("A");
    e.FieldByName("傳票日期").SetAsString(" 1130105");
    e.FieldByName("傳票日張").SetAsInteger(1);
    e.FieldByName("傳票項號").SetAsInteger(itemNo);
  }
  void Edit(const TEntryKey& k) {
    // Key values follow the order of the index set in SetUp: company, account set, date, day
    // number, item number.
    ASSERT_TRUE(e.FindKey({db::Value("1"), db::Value("A"), db::Value(k.date), db::Value(k.dayNo), db::Value(k.itemNo)}));
    e.Edit();
  }
  // SetText takes the path of typed input and so runs the field rules. The tests use SetAsString
  // or SetAsFloat where a value must be in place without setting off the rule of its field.
  void Type(const std::string& field, const std::string& text) { e.FieldByName(field).SetText(text); }
  std::string S(const std::string& field) { return e.FieldByName(field).AsString(); }
  double F(const std::string& field) { return e.FieldByName(field).AsFloat(); }
};

}  // namespace

TEST_F(FieldTest, SideTable) {
  struct Case {
    const char* typed;
    bool asked;
    std::optional<std::string> answer;  // the side question's answer (nullopt: cancelled)
    const char* side;
    const char* sign;
  };
  // 1101 is a debit account, so 借 gives + and 貸 gives -. Text that names no side brings up the
  // question: answer 1 or 2 picks a side, while 3 or a cancel leaves both side and sign blank.
  const Case cases[] = {
      {"d", false, {}, "借", "+"},   {"D", false, {}, "借", "+"},   {"1", false, {}, "借", "+"},
      {"c", false, {}, "貸", "-"},   {"2", false, {}, "貸", "-"},   {"貸", false, {}, "貸", "-"},
      {"x", true, "2", "貸", "-"},   {"x", true, "1", "借", "+"},   {"x", true, "3", "", ""},
      {"x", true, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.asked ? " / " + c.answer.value_or("(cancel)") : ""));
    (*dialogs).Clear();
    New();
    e.FieldByName("科目").SetAsString("1101");
    // The answer has to be queued before the typing, because the question comes up inside the
    // SetText call.
    if (c.asked) (*dialogs).Type(c.answer);
    Type("借貸", c.typed);
    EXPECT_EQ(S("借貸"), c.side);
    EXPECT_EQ(S("增減"), c.sign);
    if (c.asked) {
      ASSERT_EQ((*dialogs).Log().size(), 1u);
      EXPECT_EQ((*dialogs).Log()[0].caption, "借貸方選擇");
      EXPECT_EQ((*dialogs).Log()[0].text, "1:借  or  2:貸 ?     : ");
      EXPECT_EQ((*dialogs).Log()[0].proposed, "1");
    } else {
      EXPECT_TRUE((*dialogs).Log().empty());
    }
    e.Cancel();
  }
}

// 2101 is a credit account, so the signs are the reverse of the table above: 借 reduces it and
// makes the entry a settling one (沖), 貸 increases it and makes it an open item (立). The automatic
// window is switched off because the entry becomes 沖 with 300 open.
TEST_F(FieldTest, SideOnAnOpenItemAccountSetsTheRoleAndAnUnknownAccountIsReported) {
  AcAutoEraseOn = false;
  New();
  e.FieldByName("科目").SetAsString("2101");
  e.FieldByName("金額").SetAsFloat(300);
  Type("借貸", "借");
  EXPECT_EQ(S("增減"), "-");
  EXPECT_EQ(S("Ce"), "沖");
  EXPECT_EQ(F("MnyLeft"), 300);
  Type("借貸", "貸");
  EXPECT_EQ(S("增減"), "+");
  EXPECT_EQ(S("Ce"), "立");
  // The rule also works backwards: a sign typed on a credit account gives the side, - leading to 借
  // and + to 貸, and the role follows. A sign that is neither, such as x, leaves the entry as it
  // was.
  Type("增減", "-");
  EXPECT_EQ(S("借貸"), "借");
  EXPECT_EQ(S("Ce"), "沖");
  Type("增減", "x");
  EXPECT_EQ(S("增減"), "-");
  Type("增減", "+");
  EXPECT_EQ(S("借貸"), "貸");
  EXPECT_EQ(S("Ce"), "立");
  e.FieldByName("科目").SetAsString("9999");
  Type("借貸", "借");
  EXPECT_EQ(Messages(), std::vector<std::string>{"科目[9999] 查不到"});
  EXPECT_EQ(S("增減"), "");  // one blank, stored as blank
  Type("增減", "+");
  EXPECT_EQ(S("借貸"), "借");  // not found: only the sign changes
}

// A new entry takes the account's normal side without a question, and commands records each
// look-up as its name with the typed text, plus a second part.
TEST_F(FieldTest, TheAccountFillsNameSideDepartmentAndBankNumber) {
  New();
  Type("科目", "1102");
  EXPECT_EQ(commands.at(0), (std::pair<std::string, std::string>{"科目表_以科目查名稱1102", "Trans"}));
  EXPECT_EQ(S("科目"), "1102");
  EXPECT_EQ(S("科目名稱"), "銀行存款");
  EXPECT_EQ(S("借貸"), "借");
  EXPECT_EQ(S("增減"), "+");
  EXPECT_EQ(S("Ce"), "");
  EXPECT_EQ(S("DepNo"), "D1");
  EXPECT_EQ(S("DepName"), "總務");
  // The account holds 銀帳012-345; the entry receives the number without the leading 銀帳.
  EXPECT_EQ(S("銀行帳號"), "012-345");
  e.FieldByName("DepNo").SetAsString("D9");
  Type("科目", "1102");
  EXPECT_EQ(S("DepNo"), "D9");  // a department already on the entry stays
  New(10);
  Type("科目", "2101");
  EXPECT_EQ(S("Ce"), "立");
  Type("科目", "7777");  // not found: nothing changes
  EXPECT_EQ(S("科目"), "2101");
}

TEST_F(FieldTest, AParentAccountIsRefusedAndTheEntryKeepsCodeAndName) {
  New();
  // A valid account goes in first, so that there is a code and a name which the refusal must leave
  // alone.
  Type("科目", "1101");
  Type("科目", "11");
  EXPECT_EQ(Messages(), std::vector<std::string>{"[11][流動資產] 是母科目 不可輸入"});
  EXPECT_EQ(S("科目"), "1101");
  EXPECT_EQ(S("科目名稱"), "現金");
}

// The stored entry is 借 and 2101 is a credit account, so the sides disagree. Yes turns the entry
// to 貸, + and 立. No keeps 借, but sign and role are still worked out against the new account,
// giving - and 沖. The open amount is 100 either way.
TEST_F(FieldTest, AnExistingEntryOnTheOtherSideIsAskedAboutItsSide) {
  const TEntryKey k = AddEntry(" 1130105", 1, 1, "1101", "借", "", 100);
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    Edit(k);
    yes ? (*dialogs).Yes() : (*dialogs).No();
    Type("科目", "2101");
    EXPECT_EQ((*dialogs).LastText(), "借貸要不要改為 科目之正項方？");
    EXPECT_EQ(S("借貸"), yes ? "貸" : "借");
    EXPECT_EQ(S("增減"), yes ? "+" : "-");
    EXPECT_EQ(S("Ce"), yes ? "立" : "沖");
    EXPECT_EQ(F("MnyLeft"), 100);
    e.Cancel();
  }
}

// A leading + looks up a counterparty by number, a leading - an account by code, and other text a
// phrase. A bare + stands for number 0, hence 匿名. Text without a match stays as typed, prefix
// included.
TEST_F(FieldTest, SummaryShortcuts) {
  const std::pair<const char*, const char*> cases[] = {
      {"+A001", "王小明"}, {"-1101", "現金"}, {"12", "奉獻"},   {"+", "匿名"},   {"+Z9", "+Z9"},
      {"-", "-"},         {"99", "99"},     {"hello", "hello"}, {"", "空白片語"}, {"1a", "1a"},
  };
  New();
  for (const auto& [typed, want] : cases) {
    SCOPED_TRACE(typed);
    commands.clear();
    Type("摘要", typed);
    EXPECT_EQ(S("摘要"), want);
  }
  // The log is emptied so that at(0) is the look-up of this typing. Its second part is blank here,
  // where the same look-up from the 科目 field carries Trans.
  commands.clear();
  Type("摘要", "-1101");
  EXPECT_EQ(commands.at(0), (std::pair<std::string, std::string>{"科目表_以科目查名稱1101", ""}));
  commands.clear();
  Type("摘要", "+");
  EXPECT_EQ(commands.at(0).first, "流量_以代號查名稱0");
}

// With no price yet, 3 gives an amount of 0; then 3 x 12.5 = 37.5 and 4 x 12.5 = 50. The open
// amount follows because 2101 is an open-item account. The refused text leaves the quantity at 3.
TEST_F(FieldTest, QuantityTimesPriceGivesTheAmountAndTheOpenAmount) {
  New();
  Type("科目", "2101");
  Type("Amt", "3");
  EXPECT_EQ(F("金額"), 0);
  Type("Price", "12.5");
  EXPECT_EQ(F("金額"), 37.5);
  EXPECT_EQ(F("MnyLeft"), 37.5);
  EXPECT_THROW(Type("Amt", "abc?"), db::EDatabaseError);  // the field's own refusal
  EXPECT_EQ(F("Amt"), 3);
  Type("Amt", "4");
  EXPECT_EQ(F("金額"), 50);
}

TEST_F(FieldTest, TheOpenAmountIsTheAmountLessItsRecordsAndCannotGoBelowThem) {
  New();
  Type("科目", "2101");
  Type("金額", "5,000");
  EXPECT_EQ(F("MnyLeft"), 5000);
  e.Cancel();
  // Of this item's 500, 300 is already settled by the record below, which leaves 200. Raising the
  // amount to 800 leaves 800 - 300 = 500. 200 is refused as less than 300, while exactly 300 is
  // accepted and leaves 0.
  const TEntryKey item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500, "", 200);
  Data().ExecDirect(
      "insert into PaidRec (Cono, Tp, AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno, PaidedMny) values "
      "('1','A',' 1130105',1,1,' 1130110',2,1,300)");
  Edit(item);
  Type("金額", "800");
  EXPECT_EQ(F("金額"), 800);
  EXPECT_EQ(F("MnyLeft"), 500);
  Type("金額", "200");
  EXPECT_EQ(Messages(), std::vector<std::string>{"金額 [200] 小於 已沖帳金額 [300], 請先修改沖帳紀錄"});
  EXPECT_EQ(F("金額"), 800);
  Type("金額", "300");
  EXPECT_EQ(F("MnyLeft"), 0);
}

TEST_F(FieldTest, TheEstimatedBalanceFollowsTheAmount) {
  window.liveBalance = true;
  const TEntryKey k = AddEntry(" 1130105", 1, 1, "1101", "借", "", 200);
  Edit(k);
  Type("金額", "500");
  EXPECT_EQ(F("餘額"), 1300);  // 1000 + (500 - 200)
  e.Cancel();
  New();
  e.FieldByName("科目").SetAsString("1101");
  e.FieldByName("借貸").SetAsString("貸");
  // The cancelled edit has left the account at 1000, and a credit of 100 on a debit account gives
  // 900. A missing account is reported through the window's AddMsg, not in a dialog.
  Type("金額", "100");
  EXPECT_EQ(F("餘額"), 900);
  e.FieldByName("科目").SetAsString("8888");
  Type("金額", "100");
  EXPECT_EQ(window.memo, std::vector<std::string>{"AcChkr_MnySetText傳票分錄概算餘額 : 找不到科目 [8888]"});
}

TEST_F(FieldTest, DepartmentCounterpartyAndVendor) {
  New();
  Type("DepNo", "D2");
  EXPECT_EQ(S("DepNo"), "D2");
  EXPECT_EQ(S("DepName"), "會計");
  EXPECT_EQ(commands.back(), (std::pair<std::string, std::string>{"部門_DepNo", "Trans"}));
  // An unknown department is dropped and the old one stays, while a blank clears number and name
  // together.
  Type("DepNo", "D7");
  EXPECT_EQ(S("DepNo"), "D2");
  Type("DepNo", " ");
  EXPECT_EQ(S("DepNo"), "");
  EXPECT_EQ(S("DepName"), "");

  Type("FlowNo", "A001");
  EXPECT_EQ(S("FlowNo"), "A001");
  EXPECT_EQ(S("FlowName"), "王小明");
  EXPECT_EQ(S("Groups"), "G1");
  // Unlike a department, an unknown counterparty number is kept, and the name from the previous
  // look-up stays beside it. FirmNo keeps unknown numbers too.
  Type("FlowNo", "B9");
  EXPECT_EQ(S("FlowNo"), "B9");
  EXPECT_EQ(S("FlowName"), "王小明");
  commands.clear();
  Type("FlowNo", "  ");
  EXPECT_TRUE(commands.empty());
  Type("FlowNo2", "A001");
  EXPECT_EQ(S("FlowName2"), "王小明");
  Type("FlowName2", "匿名");
  EXPECT_EQ(S("FlowNo2"), "0");

  // Groups is emptied so that G1 can come back only through the look-up by name. The summary must
  // stay as it is while FlowNameToNoteOn is off.
  e.FieldByName("Groups").Clear();
  e.FieldByName("科目名稱").SetAsString("奉獻收入");
  e.FieldByName("摘要").SetAsString("原摘要");
  Type("FlowName", "王小明");
  EXPECT_EQ(S("FlowNo"), "A001");
  EXPECT_EQ(S("Groups"), "G1");
  EXPECT_EQ(S("摘要"), "原摘要");
  CoName = "松原教會";
  // With the switch on, the summary is rebuilt as the account name followed by the counterparty's
  // third value in brackets. An unknown name has no such value, so the brackets stay empty.
  FlowNameToNoteOn = true;
  Type("FlowName", "王小明");
  EXPECT_EQ(S("摘要"), "奉獻收入(A123)");
  Type("FlowName", "陌生人");
  EXPECT_EQ(S("FlowName"), "陌生人");
  EXPECT_EQ(S("摘要"), "奉獻收入()");
  // CoName is a global that this fixture's SetUp does not reset, unlike FlowNameToNoteOn.
  CoName.clear();

  Type("FirmNo", "F1");
  EXPECT_EQ(S("FirmNo"), "F1");
  Type("FirmNo", "F2");
  EXPECT_EQ(S("FirmNo"), "F2");
}

TEST_F(FieldTest, TheRulesStayOnTheModuleEntriesAcrossReopening) {
  // The entry is stored with a blank side, so 借 at the end can come only from the rule handling
  // the typed d.
  const TEntryKey k = AddEntry(" 1130105", 1, 1, "1101", "", "", 100);
  OpenOn(k);
  dm->AcChkr_.Close();
  dm->AcChkr_.Open();
  OpenOn(k);
  dm->AcChkr_.Edit();
  dm->AcChkr_.FieldByName("借貸").SetText("d");
  EXPECT_EQ(dm->AcChkr_.FieldByName("借貸").AsString(), "借");
  dm->AcChkr_.Cancel();
}

// ---------------------------------------------------------------------------------------
// The automatic offset window
// ---------------------------------------------------------------------------------------

TEST_F(FieldTest, ASettlingEntryOpensTheOffsetWindowOnceStoredAndKeepsWhatIsLeft) {
  AddVoucher(" 1130110", 2);
  const TEntryKey item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  const TEntryKey pay = AddEntry(" 1130110", 2, 1, "2101", "貸", "", 300);
  // RunModal is replaced by a function that plays the user, so the form's own logic runs without a
  // modal window waiting for input.
  TEraseForm form(*dm);
  std::vector<std::pair<std::string, double>> opened;
  form.RunModal = [&](TEraseForm& f) {
    opened.emplace_back(f.Account(), f.MnyWait);
    // The entry is stored before the window works with it.
    EXPECT_EQ(dm->AcChkr_.State(), db::DataSetState::Browse);
    EXPECT_EQ(Left(pay), 300);
    ASSERT_TRUE(f.Erase_.Locate("傳票日期", {db::Value(item.date)}));
    // Settling 120 leaves 300 - 120 = 180 on the paying entry and 500 - 120 = 380 on the item.
    // Because 180 is still open, reject() asks before leaving, and the queued Yes answers it.
    f.MnyWaitEd->setText("120");
    f.EraseBn->click();
    (*dialogs).Yes();
    f.reject();
  };
  OpenOn(pay);
  dm->AcChkr_.Edit();
  dm->AcChkr_.FieldByName("借貸").SetText("借");
  EXPECT_EQ(dm->AcChkr_.FieldByName("Ce").AsString(), "沖");
  EXPECT_TRUE(opened.empty());  // not inside the set-text handler
  // The opening is put off to the event loop, so it happens here, after the set-text handler has
  // returned.
  QCoreApplication::processEvents();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::pair<std::string, double>{"2101", 300}));
  EXPECT_EQ(Left(pay), 180);
  EXPECT_EQ(Left(item), 380);
  EXPECT_EQ(dm->AcChkr_.FieldByName("MnyLeft").AsFloat(), 180);
  EXPECT_EQ((*dialogs).LastText(), "沖方金額還有 180.00 確定要離開 ?");

  // Switched off, or nothing left to settle: no window.
  AcAutoEraseOn = false;
  // The entry still has 180 open and is still 沖, so the switch alone keeps the window away.
  dm->AcChkr_.Edit();
  dm->AcChkr_.FieldByName("借貸").SetText("借");
  QCoreApplication::processEvents();
  EXPECT_EQ(opened.size(), 1u);
  dm->AcChkr_.Cancel();
}
