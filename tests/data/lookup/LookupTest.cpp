// The lookup-command interpreter on real tables of an empty data folder, with scripted picker
// windows: each modal pick takes the next scripted answer (a row chosen or the window closed).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/LookupCmd.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"

namespace {

// Gives the recorded openings and closings a readable name. Having no default lets a compiler that
// checks enum switches point out a kind added later; the last return covers a value outside the
// enum.
const char* KindName(TPickerKind k) {
  switch (k) {
    case TPickerKind::Acno: return "Acno";
    case TPickerKind::Dep: return "Dep";
    case TPickerKind::Flow: return "Flow";
    case TPickerKind::BankAcc: return "BankAcc";
    case TPickerKind::Firm: return "Firm";
    case TPickerKind::Cust: return "Cust";
    case TPickerKind::Phrase: return "Phrase";
  }
  return "?";
}

// A pick: given the picker's table (standing where the picker opened), moves it and says
// whether a row was picked.
using PickAnswer = std::function<bool(db::Table&)>;

// Takes the place of the picker windows and keeps a log of what the interpreter asks of them.
// PickModal answers from the queue in order, moving the interpreter's own table, so the lookup
// goes on from the row the script chose.
struct ScriptedPickers : TPickerWindows {
  // Not owned. SetUp has to fill it before the first pick, since TableOf goes through it.
  TLookupCmd* lk = nullptr;
  std::deque<PickAnswer> answers;
  // One line per modal opening: kind and the key field's value of the row it opened on.
  std::vector<std::string> opened;
  // One entry for each ShowCaller call, with an empty string when the command came without a
  // caller.
  std::vector<std::string> callers;
  // Kinds the interpreter asked to have closed, whether or not one was opened.
  std::vector<std::string> closed;

  // Returns the very tables the interpreter reads. A copy would not do: moving it would leave the
  // lookup on its old row.
  db::Table& TableOf(TPickerKind k) {
    switch (k) {
      case TPickerKind::Acno: return lk->AcnoTable();
      case TPickerKind::Dep: return lk->DepTable();
      case TPickerKind::Flow: return lk->FlowTable();
      case TPickerKind::BankAcc: return lk->BankAccTable();
      case TPickerKind::Firm: return lk->FirmTable();
      case TPickerKind::Cust: return lk->CustTable();
      case TPickerKind::Phrase: return lk->PhraseTable();
    }
    return lk->AcnoTable();
  }
  // The column whose value identifies a row in the opened log. The names must match the columns of
  // the tables that TableOf returns.
  static const char* KeyField(TPickerKind k) {
    switch (k) {
      case TPickerKind::Acno: return "科目";
      case TPickerKind::Dep: return "DepNo";
      case TPickerKind::Flow: return "FlowNo";
      case TPickerKind::BankAcc: return "帳號";
      case TPickerKind::Firm: return "FirmNo";
      case TPickerKind::Cust: return "CustNo";
      case TPickerKind::Phrase: return "代號";
    }
    return "";
  }
  void CloseIfActive(TPickerKind k) override { closed.push_back(KindName(k)); }
  bool PickModal(TPickerKind k) override {
    db::Table& t = TableOf(k);
    // Noted before the answer runs, because the answer may move the table and the opening row
    // would be lost.
    opened.push_back(std::string(KindName(k)) + ":" + TLookupCmd::FieldText(t, KeyField(k)));
    // A pick without a scripted answer fails the test, then counts as a closed window so that the
    // command can still finish.
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected picker " << KindName(k);
      return false;
    }
    // Copied out first, since pop_front destroys the stored function.
    PickAnswer a = answers.front();
    answers.pop_front();
    return a(t);
  }
  void ShowCaller(const std::string& caller) override { callers.push_back(caller); }
};

PickAnswer Close() {
  return [](db::Table&) { return false; };
}
// Accepts the row the picker opened on, which shows where the interpreter had placed the table.
PickAnswer PickHere() {
  return [](db::Table&) { return true; };
}
// Moves to the row whose field holds value, then picks.
PickAnswer PickRow(const std::string& field, const std::string& value) {
  // The strings are captured by value because the answer runs later, inside PickModal, when the
  // arguments are gone.
  return [field, value](db::Table& t) {
    EXPECT_TRUE(t.Locate(field, {db::Value(value)})) << value;
    return true;
  };
}

struct LookupTest : DataModulesTest {
  ScriptedPickers pickers;

  void SetUp() override {
    DataModulesTest::SetUp();
    // Creates lk, so it has to come before the two lines that use it.
    MakeLookup();
    pickers.lk = lk.get();
    lk->SetWindows(&pickers);

    // Account 1105 exists for company 2 only and falls between 1102 and 1110 of company 1, so a
    // search that ignores the company would find it.
    for (auto [co, no, name, ce] : std::vector<std::array<const char*, 4>>{{"1", "1101", "現金", ""},
                                                                           {"1", "1102", "銀行存款", "V"},
                                                                           {"1", "1110", "零用金", ""},
                                                                           {"2", "1105", "他公司科目", ""}})
      Exec("insert into Ano (CoNo, Tp, 科目, 科目名稱, 沖帳) values (?, 'A', ?, ?, ?)", {co, no, name, ce});
    // D1 exists in both companies under different names, which makes the company of an answer
    // visible.
    for (auto [co, no, name] : std::vector<std::array<const char*, 3>>{
             {"1", "D1", "總務部"}, {"1", "D2", "財務部"}, {"2", "D1", "他公司部門"}})
      Exec("insert into Dep (CoNo, DepNo, DepName) values (?, ?, ?)", {co, no, name});
    // A002 belongs to company 2 and lies between the two numbers of company 1, for the same reason
    // as account 1105.
    for (auto [co, no, name] : std::vector<std::array<const char*, 3>>{
             {"1", "A001", "王小明"}, {"1", "A003", "李大華"}, {"2", "A002", "他公司"}})
      Exec("insert into Flow (CoNo, Tp, FlowNo, FlowName) values (?, 'A', ?, ?)", {co, no, name});
    Exec("insert into BankAc (CoNo, Tp, 帳號, 帳戶名稱) values ('1', 'A', '123-456', '台銀活存')");
    Exec("insert into BankAc (CoNo, Tp, 帳號, 帳戶名稱) values ('2', 'A', '999', '他公司帳戶')");
    Exec("insert into Firm (FirmNo, Firm) values ('F001', '甲廠商')");
    Exec("insert into Firm (FirmNo, Firm) values ('F002', '乙廠商')");
    Exec("insert into Cust (CustNo, Cust) values ('C001', '甲客戶')");
    Exec("insert into Cust (CustNo, Cust) values ('C002', '乙客戶')");
    // Code 0 is a real row, so a code read as zero gives a visible answer.
    Exec("insert into Phrase (代號, 內容) values (0, '零號片語')");
    Exec("insert into Phrase (代號, 內容) values (7, '捐款')");
    Exec("insert into Phrase (代號, 內容) values (8, '奉獻')");
    // The ledger window's company switch opens the chart on the current pair.
    ac->Ano_.SetIndexFieldNames("CoNo;Tp;科目");
    // Account questions need the chart open already; on a closed one they only show a message.
    ac->Ano_.Open();
  }

  // The result starts out empty, so an answer of "" does not tell whether the command set it or
  // left it alone. The unknown prefix test calls LookupCmd itself for that reason.
  std::string Ask(const std::string& command, const std::string& caller = "") {
    std::string result;
    LookupCmd(command, caller, result);
    return result;
  }
  std::vector<std::string> Messages() { return (*dialogs).Messages(); }
};

// ---------------------------------------------------------------------------------------
// Accounts
// ---------------------------------------------------------------------------------------

TEST_F(LookupTest, ExistingAccountAnswersItsNameWithoutAWindow) {
  // A command is the table prefix, the question and then the value, with nothing between question
  // and value: here the value is 1102.
  EXPECT_EQ(Ask("科目表_以科目查名稱1102", "Io"), "銀行存款");
  EXPECT_TRUE(pickers.opened.empty());
  EXPECT_EQ(pickers.callers, std::vector<std::string>{"Io"});
  // The account picker is told to close even though this question opens none.
  EXPECT_EQ(pickers.closed, std::vector<std::string>{"Acno"});
  // The field-name form reads the row the question found.
  EXPECT_EQ(Ask("科目表_科目"), "1102");
  EXPECT_EQ(Ask("科目表_以科目查沖帳1102"), "V");
}

TEST_F(LookupTest, OpenModifierOpensThePickerOnTheFoundAccount) {
  // The pick replaces the account asked for: the window opens on 1101, the script moves to 1110,
  // and the answer and the current row both follow the pick.
  pickers.answers = {PickRow("科目", "1110")};
  EXPECT_EQ(Ask("科目表_以科目查名稱[開窗]1101", "Trans"), "零用金");
  EXPECT_EQ(pickers.opened, std::vector<std::string>{"Acno:1101"});
  EXPECT_EQ(pickers.callers, std::vector<std::string>{"Trans"});
  EXPECT_EQ(Ask("科目表_科目"), "1110");

  pickers.answers = {Close()};
  // The modifier may also stand before the question. Closing the window gives an empty answer
  // although 1101 exists.
  EXPECT_EQ(Ask("科目表_[開窗]以科目查名稱1101"), "");
}

TEST_F(LookupTest, MissingAccountOpensOnTheNearestRow) {
  pickers.answers = {Close()};
  EXPECT_EQ(Ask("科目表_以科目查名稱1105"), "");
  // 1105 belongs to company 2 only; the nearest of the current pair is 1110.
  EXPECT_EQ(pickers.opened, std::vector<std::string>{"Acno:1110"});

  pickers.answers = {PickHere()};
  // 1103 is missing and the next higher code is 1110, so accepting the opening row answers with
  // that name.
  EXPECT_EQ(Ask("科目表_以科目查名稱1103"), "零用金");
  // Beyond the last code the picker opens on the last account.
  pickers.answers = {Close()};
  EXPECT_EQ(Ask("科目表_以科目查名稱9"), "");
  EXPECT_EQ(pickers.opened.back(), "Acno:1110");
}

TEST_F(LookupTest, NoWindowModifierAndTheOffsetQuestionNeverOpen) {
  // Three ways to miss without a window: the modifier, the offset question, and a department asked
  // for by name. With no answers scripted, a picker opening here would fail the test.
  EXPECT_EQ(Ask("科目表_以科目查名稱[不開窗]1105"), "");
  EXPECT_EQ(Ask("科目表_以科目查沖帳1105"), "");
  EXPECT_EQ(Ask("部門_以部門查編號無此部門"), "");
  EXPECT_TRUE(pickers.opened.empty());
}

TEST_F(LookupTest, AccountsFollowTheCurrentPair) {
  // Only the global changes; the chart is not reopened. Each question must therefore search on the
  // company current at that moment.
  CurCoNo = "2";
  EXPECT_EQ(Ask("科目表_以科目查名稱1105"), "他公司科目");
  EXPECT_EQ(Ask("科目表_以科目查名稱[不開窗]1101"), "");
}

TEST_F(LookupTest, PrefixMayStandAfterTheQuestionWord) {
  // The prefix is found wherever it stands, and what is left after removing question and prefix is
  // the value.
  EXPECT_EQ(Ask("以科目查名稱科目表_1101"), "現金");
  EXPECT_EQ(Ask("以廠商編號查廠商F001廠商_"), "甲廠商");
}

TEST_F(LookupTest, ClosedChartShowsItsMessageAndNoCaller) {
  ac->Ano_.Close();
  EXPECT_EQ(Ask("科目表_以科目查名稱1101", "Io"), "");
  EXPECT_EQ(Messages(), std::vector<std::string>{"科目表未開啟，無法查詢。"});
  // The check for the open table comes before the caller is shown.
  EXPECT_TRUE(pickers.callers.empty());
}

TEST_F(LookupTest, UnknownPrefixShowsTheWholeCommand) {
  // Preset to see that a command with an unknown prefix leaves the result untouched.
  std::string result = "kept";
  LookupCmd("科目_x", "", result);
  EXPECT_EQ(result, "kept");
  EXPECT_EQ(Messages(), std::vector<std::string>{"function cmd(科目_x) Error"});
}

TEST_F(LookupTest, UnknownFieldGivesAnEmptyAnswer) {
  EXPECT_EQ(Ask("科目表_以科目查名稱1101"), "現金");
  // A name that is no column gives an empty answer without a message.
  EXPECT_EQ(Ask("科目表_NoSuchField"), "");
  EXPECT_EQ(Ask("廠商_NoSuchField"), "");
  EXPECT_TRUE(Messages().empty());
}

// ---------------------------------------------------------------------------------------
// Departments, counterparties, bank accounts
// ---------------------------------------------------------------------------------------

TEST_F(LookupTest, DepartmentsOfTheCurrentCompany) {
  EXPECT_EQ(Ask("部門_以編號查部門D2", "Trans"), "財務部");
  EXPECT_EQ(Ask("部門_以部門查編號總務部"), "D1");
  EXPECT_EQ(Ask("部門_DepName"), "總務部");
  pickers.answers = {PickRow("DepNo", "D2")};
  // D0 does not exist, so the window opens on the next department, D1, and the script moves on to
  // D2.
  EXPECT_EQ(Ask("部門_以編號查部門D0"), "財務部");
  EXPECT_EQ(pickers.opened, std::vector<std::string>{"Dep:D1"});
  // Four commands, four entries: the field-name form and the reverse question report their caller
  // too, here an empty one.
  EXPECT_EQ(pickers.callers, (std::vector<std::string>{"Trans", "", "", ""}));
  CurCoNo = "2";
  EXPECT_EQ(Ask("部門_以編號查部門D1"), "他公司部門");
}

TEST_F(LookupTest, DepartmentFilterEndsWithTheNextCommand) {
  Ask("部門_以編號查部門D1");
  TsTable& dep = lk->DepTable();
  // Left on, this filter would hide D2 and the next question would miss it. The command has to
  // switch the filter off and drop its handler as well, so that later use of the table cannot
  // revive it.
  dep.OnFilterRecord = [](db::DataSet& ds, bool& accept) { accept = ds.FieldByName("DepNo").AsString() == "D1"; };
  dep.SetFiltered(true);
  EXPECT_EQ(Ask("部門_以編號查部門D2"), "財務部");
  EXPECT_FALSE(dep.Filtered());
  EXPECT_FALSE(dep.OnFilterRecord);
}

TEST_F(LookupTest, CounterpartiesAndBankAccounts) {
  EXPECT_EQ(Ask("流量_以代號查名稱A003"), "李大華");
  EXPECT_EQ(Ask("流量_以名稱查代號王小明"), "A001");
  EXPECT_EQ(Ask("流量_FlowName"), "王小明");
  pickers.answers = {Close()};
  EXPECT_EQ(Ask("流量_以代號查名稱A002"), "");
  EXPECT_EQ(pickers.opened, std::vector<std::string>{"Flow:A003"});
  pickers.answers = {PickHere()};
  // Opening the counterparty picker directly answers with a fixed word for "picked", not with the
  // number; the vendor form below gives the number.
  EXPECT_EQ(Ask("流量_直接開窗"), "有選");
  pickers.answers = {Close()};
  EXPECT_EQ(Ask("流量_直接開窗"), "");

  EXPECT_EQ(Ask("銀行帳戶_以帳號查帳戶名稱[不開窗]123-456"), "台銀活存");
  // Account 999 belongs to company 2, so it is not found.
  EXPECT_EQ(Ask("銀行帳戶_以帳號查帳戶名稱[不開窗]999"), "");
  EXPECT_EQ(Ask("銀行帳戶_以帳戶名稱查帳號台銀活存"), "123-456");
  // The index a question set stays on the table.
  EXPECT_EQ(lk->BankAccTable().IndexFieldNames(), "Cono;Tp;帳戶名稱");
  // Only the three counterparty openings above.
  EXPECT_EQ(pickers.opened.size(), 3u);
}

// ---------------------------------------------------------------------------------------
// Vendors, customers, phrases
// ---------------------------------------------------------------------------------------

TEST_F(LookupTest, VendorNumberThenFieldName) {
  EXPECT_EQ(Ask("廠商_以廠商編號查廠商F002"), "乙廠商");
  // Reads the row left current by the question before it, so the order of these lines matters.
  EXPECT_EQ(Ask("廠商_FirmNo"), "F002");
  EXPECT_EQ(Ask("廠商_以廠商查廠商編號甲廠商"), "F001");
  EXPECT_EQ(Ask("廠商_以廠商編號查廠商[不開窗]F009"), "");
  pickers.answers = {PickRow("FirmNo", "F002")};
  EXPECT_EQ(Ask("廠商_直接開窗"), "F002");
  EXPECT_EQ(pickers.opened.size(), 1u);
}

TEST_F(LookupTest, CustomersByEitherPrefix) {
  EXPECT_EQ(Ask("客戶_以客戶編號查客戶C002"), "乙客戶");
  // The second prefix has its own question word and searches the same customers.
  EXPECT_EQ(Ask("Cust_CustNoToCustC001"), "甲客戶");
  EXPECT_EQ(Ask("客戶_以客戶查客戶編號乙客戶"), "C002");
  pickers.answers = {Close()};
  EXPECT_EQ(Ask("Cust_直接開窗"), "");
}

TEST_F(LookupTest, PhraseCodeThatIsNotANumberLooksForCodeZero) {
  // Text that is no number is searched as 0, and since a row with code 0 exists, no window opens.
  EXPECT_EQ(Ask("片語_以代號查內容abc"), "零號片語");
  EXPECT_EQ(Ask("片語_以代號查內容7"), "捐款");
  EXPECT_EQ(Ask("片語_查內容奉獻"), "奉獻");
  // Searching by content has moved the table to the phrase with code 8.
  EXPECT_EQ(Ask("片語_代號"), "8");
  EXPECT_TRUE(pickers.opened.empty());
}

TEST_F(LookupTest, PhrasePickerOpensOnTheBracketedWordAndItsFilterEnds) {
  TsTable& phrase = lk->PhraseTable();
  pickers.answers = {[&](db::Table& t) {
    // The picker's search filter is on while the user picks.
    t.OnFilterRecord = [](db::DataSet& ds, bool& accept) {
      accept = ds.FieldByName("內容").AsString().find("奉") != std::string::npos;
    };
    t.SetFiltered(true);
    // Under the filter the first row is the one phrase that contains the character searched for,
    // so the pick lands on code 8 and not on code 0.
    t.First();
    return true;
  }};
  EXPECT_EQ(Ask("片語_[開窗]"), "奉獻");
  EXPECT_EQ(pickers.opened.size(), 1u);
  // The command clears the search filter by itself after the pick, handler included.
  EXPECT_FALSE(phrase.Filtered());
  EXPECT_FALSE(phrase.OnFilterRecord);
  // The picked row stays current after the filter is gone.
  EXPECT_EQ(Ask("片語_內容"), "奉獻");
}

TEST_F(LookupTest, WithoutWindowsEveryPickChoosesNothing) {
  // Null is a valid setting. Each pick then counts as a closed window, while questions whose row
  // exists are answered as before.
  lk->SetWindows(nullptr);
  EXPECT_EQ(Ask("科目表_以科目查名稱1105"), "");
  EXPECT_EQ(Ask("廠商_直接開窗"), "");
  EXPECT_EQ(Ask("科目表_以科目查名稱1101"), "現金");
}

}  // namespace
