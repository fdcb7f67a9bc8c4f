// The cashier data module on a real data folder made from the built-in structures.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/OtherWriter.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// The work windows as the rules see them; each test sets what it needs.
struct FakeWindows : TDmWindows {
  // While this is false, a move in Io_ leaves CurIoDate as it was; the header test sets it halfway
  // to show both sides.
  bool ready = false;
  std::string lastGrid;
  int ioDgPaints = 0, ioDailyDgPaints = 0;
  // An empty optional stands for no active work window. A new Flow_ row then gets no defaults at
  // all, not even its company pair.
  std::optional<TFlowNewSettings> settings;
  // While this is true, deleting a counterparty shows a refusal box and ends in db::EAbort.
  bool locked = false;
  bool IoFormReady() const override { return ready; }
  std::string IoLastGrid() const override { return lastGrid; }
  void RepaintIoDg() override { ++ioDgPaints; }
  void RepaintIoDailyDg() override { ++ioDailyDgPaints; }
  std::optional<TFlowNewSettings> FlowNewSettings() const override { return settings; }
  bool FlowEditLocked() const override { return locked; }
};

// Each test gets its own data folder and module. The member order matters: dm holds pointers to
// folder's database and to win, and members are destroyed in reverse order, so both outlive it.
// The current pair, RulesOn and the money format are process-wide globals, so they are set both
// before and after each test.
struct DmTest : ::testing::Test {
  DataFolder folder;
  TestDialogs dialogs;
  FakeWindows win;
  std::unique_ptr<TDm> dm;

  // The pair 1/A with the rules on and no money decimals is the starting point the tests count on
  // when they insert rows for '1' and 'A'.
  void SetUp() override {
    AssignFieldNames();
    CurCoNo = "1";
    CurTp = "A";
    RulesOn = true;
    SetMoneyFormat(0);
    dm = std::make_unique<TDm>(&folder.Data());
    dm->SetWindows(&win);
  }
  // The module goes first, while the database and windows it points to still exist. The globals
  // are put back here because TearDown also runs after a failed assertion. The PrnFlow filters and
  // YmdType/YmdStyle are not covered, so the tests that change those restore them themselves.
  void TearDown() override {
    dm.reset();
    CurCoNo = "1";
    CurTp = "A";
    RulesOn = true;
    SetMoneyFormat(0);
  }

  // Values are bound in the order of the parameters in the statement. A failed ASSERT leaves this
  // helper only; the calling test is marked failed but goes on running.
  void Exec(const std::string& sql, const std::vector<db::Value>& params = {}) {
    TsQuery q(folder.Data());
    ASSERT_TRUE(q.RunSql(sql, params)) << sql << ": " << q.SqlError();
  }
  // Writes by SQL and not through dm->Flow_, so the module's post and name rules do not run. That
  // is how tests can store blank codes, which Post would refuse.
  void AddFlow(const std::string& co, const std::string& tp, const std::string& no, const std::string& name = "n") {
    Exec("insert into Flow (CoNo, Tp, FlowNo, FlowName) values (:a, :b, :c, :d)", {co, tp, no, name});
  }
  void AddAccount(const std::string& co, const std::string& tp, const std::string& acNo, const std::string& remark) {
    Exec("insert into Ano (CoNo, Tp, \"科目\", \"備註\") values (:a, :b, :c, :d)", {co, tp, acNo, remark});
  }
  // Reads through a query of its own, so it shows what is stored and not what dm->Ano_ has in its
  // buffer. "<missing>" keeps an absent row apart from a blank remark.
  std::string Remark(const std::string& co, const std::string& tp, const std::string& acNo) {
    TsQuery q(folder.Data());
    EXPECT_TRUE(q.OpenSql("select \"備註\" from Ano where CoNo = :a and Tp = :b and \"科目\" = :c", {co, tp, acNo}));
    return q.Active() && !q.IsEmpty() ? q.Fields(0).AsString() : "<missing>";
  }
  // Codes of Flow.DB as "CoNo/Tp/FlowNo/FlowName", in key order.
  std::vector<std::string> FlowRows() {
    TsQuery q(folder.Data());
    std::vector<std::string> out;
    // OpenSql also answers false for a select that finds no row, so an empty Flow gives an empty
    // list here and not a failure.
    if (!q.OpenSql("select CoNo, Tp, FlowNo, FlowName from Flow order by CoNo, Tp, FlowNo, FlowName")) return out;
    for (q.First(); !q.Eof(); q.Next())
      out.push_back(q.Fields(0).AsString() + "/" + q.Fields(1).AsString() + "/" + q.Fields(2).AsString() + "/" +
                    q.Fields(3).AsString());
    return out;
  }
  // Opens t as the company switches do: index, open, range on the current pair.
  static void OpenOnPair(TsTable& t, const std::string& index) {
    // The index is chosen while the table is closed, and the range comes last because it works on
    // the open table through that index. Index names passed in therefore start with Cono;Tp. The
    // pair is read from CurCoNo and CurTp during this call, so a test that wants another pair sets
    // them first.
    t.Close();
    t.SetIndexFieldNames(index);
    t.Open();
    TDm::RangeOnPair(t);
  }
  void OpenFlow() { OpenOnPair(dm->Flow_, "Cono;Tp;FlowNo"); }
  // The code width is text, as the work window hands it over, so a test can also pass something
  // that is not a number.
  TFlowNewSettings Settings(const std::string& head, const std::string& len, bool genNo = true,
                            const std::string& type = "") {
    TFlowNewSettings s;
    s.FlowNoHead = head;
    s.FlowNoLen = len;
    s.GenNo = genNo;
    s.FlowTp = type;
    return s;
  }
};

// ---------------------------------------------------------------------------------------
// Components and opening
// ---------------------------------------------------------------------------------------

TEST_F(DmTest, EveryTableOpensOnTheDataFolderAndTheModuleOpensNone) {
  TsTable* tables[] = {&dm->Io_,       &dm->IoF_,        &dm->IoChkr_,    &dm->IoChkrF_,     &dm->IoDaily_,
                       &dm->IoDaily_RelTkt_, &dm->IoRmny_, &dm->BankAcc_,   &dm->BankAcc2_,    &dm->Ano_,
                       &dm->AnoF_,     &dm->Tkt_,        &dm->TktRel_,    &dm->IoRelTkt_,    &dm->IoTkt_,
                       &dm->Firm_,     &dm->Cust_,       &dm->Flow_,      &dm->FlowF_,       &dm->QryFlow_,
                       &dm->FlowTp_,   &dm->FlowCalc_,   &dm->FlowIoChkr_, &dm->FlowAcChkr_, &dm->Phrase_,
                       &dm->Doc_,      &dm->Pwd_,        &dm->Tax_,       &dm->TaxF_,        &dm->Inv_,
                       &dm->IoInv_,    &dm->ErrLog_,     &dm->DmT_,       &dm->DmT1_,        &dm->DmT4_};
  // The check for an inactive table comes before Open, which shows that building the module opened
  // none of them. Closing at the end of the round leaves the table as it was found.
  for (TsTable* t : tables) {
    SCOPED_TRACE(t->Name);
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(t->GetDatabase(), &folder.Data());
    EXPECT_NO_THROW(t->Open());
    t->Close();
  }
  EXPECT_TRUE(dm->Io_.isMaster);
  EXPECT_FALSE(dm->IoChkr_.isMaster);
  // The five counterparty tables have SaveNow off; BankAcc_ below is the contrast with it on.
  for (TsTable* t : {&dm->Flow_, &dm->FlowF_, &dm->QryFlow_, &dm->FlowTp_, &dm->FlowCalc_}) EXPECT_FALSE(t->SaveNow);
  EXPECT_TRUE(dm->BankAcc_.SaveNow);

  // The roster query's cursor refuses edits.
  AddFlow("1", "A", "F1");
  // The row added above gives Edit a current record to work on, so the exception comes from the
  // refusal to edit and not from an empty table.
  OpenOnPair(dm->QryFlow_, "Cono;Tp;FlowNo");
  EXPECT_THROW(dm->QryFlow_.Edit(), db::EDatabaseError);
}

// Two companies get one row each in every table of the list, so a count of 1 proves the range and
// a count of 2 would mean that both pairs show through.
TEST_F(DmTest, TablesOpenedOnTheCurrentPairShowOnlyItsRows) {
  folder.Data().StartTransaction();
  for (const char* co : {"1", "2"}) {
    const std::string c = co, t = c == "1" ? "A" : "B";
    AddAccount(c, t, "1101", "");
    AddFlow(c, t, "F" + c);
    Exec("insert into BankAc (CoNo, Tp, \"帳號\") values (:a, :b, :c)", {c, t, "ac" + c});
    Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values (:a, :b, ' 1150101', 1)", {c, t});
    Exec("insert into IoRmny (CoNo, Tp, \"科目\", \"年月\") values (:a, :b, '1101', ' 11501')", {c, t});
    Exec("insert into Tkt (CoNo, Tp, \"票據號碼\") values (:a, :b, :c)", {c, t, "T" + c});
    Exec("insert into Inv (CoNo, Tp, InvNo) values (:a, :b, :c)", {c, t, "INV" + c});
    Exec("insert into Tax (CoNo, Tp, Ym, Sno) values (:a, :b, ' 11501', 1)", {c, t});
    Exec("insert into ErrLog (Cono, Tp, \"日期\", \"時間\") values (:a, :b, ' 1150101', '10:00:00')", {c, t});
    // Firm has no company columns, hence the count of 2 below under either pair.
    Exec("insert into Firm (FirmNo) values (:a)", {"V" + c});
  }
  folder.Data().Commit();
  struct Wired {
    TsTable* t;
    std::string index;
  };
  const std::vector<Wired> wired = {
      {&dm->Ano_, "Cono;Tp;" + FldAcNo},      {&dm->AnoF_, "Cono;Tp;" + FldAcNo},
      {&dm->BankAcc_, "Cono;Tp;" + FldAccNo}, {&dm->BankAcc2_, "Cono;Tp;" + FldAcNo},
      {&dm->Flow_, "Cono;Tp;FlowNo"},         {&dm->QryFlow_, "Cono;Tp;FlowNo"},
      {&dm->Io_, "Cono;Tp;" + FldIoDate + ";" + FldIoDayNo},
      {&dm->IoF_, "Cono;Tp;" + FldIoDate + ";" + FldIoDayNo},
      {&dm->IoRmny_, "Cono;Tp;" + FldAcNo + ";" + FldYm},
      {&dm->Tkt_, "Cono;Tp;" + FldTktNo},     {&dm->Inv_, "Cono;Tp;InvNo"},
      {&dm->Tax_, "Cono;Tp;Ym;Fmt;VolNo;Sno"},
  };
  // Starting with the second company makes the tables move from one range to another; a range kept
  // from the first round would show the wrong CoNo.
  for (const char* co : {"2", "1"}) {
    CurCoNo = co;
    CurTp = CurCoNo == "1" ? "A" : "B";
    for (const auto& w : wired) {
      SCOPED_TRACE(w.t->Name + " on " + CurCoNo);
      OpenOnPair(*w.t, w.index);
      EXPECT_EQ(w.t->RecordCount(), 1);
      EXPECT_EQ(w.t->FieldByName(FldCoNo).AsString(), CurCoNo);
      EXPECT_EQ(w.t->FieldByName(FldTp).AsString(), CurTp);
    }
    // The error log ranges itself on opening; vendors are shared by all companies.
    dm->ErrLog_.Close();
    // No RangeOnPair call follows here, unlike for the tables above; the single row comes from
    // what opening does by itself.
    dm->ErrLog_.Open();
    EXPECT_EQ(dm->ErrLog_.RecordCount(), 1);
    EXPECT_EQ(dm->ErrLog_.FieldByName("Cono").AsString(), CurCoNo);
    EXPECT_EQ(dm->ErrLogDs.GetDataSet(), &dm->ErrLog_);
    dm->Firm_.Close();
    dm->Firm_.Open();
    EXPECT_EQ(dm->Firm_.RecordCount(), 2);
  }
}

// The pair 7/C differs from the one SetUp chose and has no stored rows, so the values in the new
// row can only come from the globals at the time of Append.
TEST_F(DmTest, NewTypeChartAndBankRowsTakeTheCurrentPair) {
  CurCoNo = "7";
  CurTp = "C";
  for (TsTable* t : {&dm->FlowTp_, &dm->Ano_, &dm->BankAcc_}) {
    SCOPED_TRACE(t->Name);
    OpenOnPair(*t, "Cono;Tp");
    t->Append();
    EXPECT_EQ(t->FieldByName(FldCoNo).AsString(), "7");
    EXPECT_EQ(t->FieldByName(FldTp).AsString(), "C");
    t->Cancel();
  }
}

TEST_F(DmTest, MoneyFieldsShowInTheMoneyFormatOfTheMoment) {
  Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"總金額\", \"現金\") values ('1', 'A', ' 1150101', 1, "
       "1234.5, 1000000)");
  OpenOnPair(dm->Io_, "Cono;Tp;" + FldIoDate + ";" + FldIoDayNo);
  db::Field& total = dm->Io_.FieldByName(FldTotalMny);
  // With no decimals 1234.5 shows rounded up as 1,235, while the stored value and the edit text
  // keep the half.
  EXPECT_EQ(total.DisplayText(), "1,235");
  EXPECT_EQ(dm->Io_.FieldByName(FldCash).DisplayText(), "1,000,000");
  EXPECT_EQ(dm->Io_.FieldByName(FldTktMny).DisplayText(), "");  // no value
  EXPECT_EQ(total.Text(), "1234.5");                                // the edit text is the plain value
  // The table is not reopened after the change. The display text is worked out when it is asked
  // for, so the same field now shows 1,234.50.
  SetMoneyFormat(2);
  EXPECT_EQ(total.DisplayText(), "1,234.50");
  EXPECT_DOUBLE_EQ(total.AsFloat(), 1234.5);

  // Each table's own list; a field not on the list shows plainly.
  struct Case {
    TsTable* t;
    std::string field;
    bool money;
  };
  // Both columns hold 2500 and the format still has two decimals, so the only difference between
  // 2,500.00 and 2500 is whether the field is on Ano_'s money list.
  Exec("insert into Ano (CoNo, Tp, \"科目\", \"出納餘額\", \"計算金額2\") values ('1', 'A', '1101', 2500, 2500)");
  OpenOnPair(dm->Ano_, "Cono;Tp;" + FldAcNo);
  for (const Case& c : {Case{&dm->Ano_, FldIoRmny, true}, Case{&dm->Ano_, FldCalcMny2, false}}) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(c.t->FieldByName(c.field).DisplayText(), c.money ? "2,500.00" : "2500");
  }
}

TEST_F(DmTest, ReopeningBringsBackTheRulesAndFlowFInstallsThemOnFlow) {
  // Handlers are cleared by hand so that finding them set after Close and Open proves that opening
  // installs them again.
  OpenOnPair(dm->BankAcc_, "Cono;Tp;" + FldAccNo);
  dm->BankAcc_.AfterPost = nullptr;
  dm->BankAcc_.OnNewRecord = nullptr;
  dm->BankAcc_.Close();
  dm->BankAcc_.Open();
  EXPECT_TRUE(dm->BankAcc_.AfterPost != nullptr);
  EXPECT_TRUE(dm->BankAcc_.OnNewRecord != nullptr);

  // Flow_ has to be open before FlowF_ is, because opening FlowF_ puts the name and new-record
  // rules on Flow_ and its fields.
  OpenFlow();
  dm->FlowF_.Open();
  db::Field& name = dm->Flow_.FieldByName(FldFlowName);
  name.OnSetText = nullptr;
  dm->Flow_.OnNewRecord = nullptr;
  dm->FlowF_.Close();
  dm->FlowF_.Open();
  EXPECT_TRUE(name.OnSetText != nullptr);
  EXPECT_TRUE(dm->Flow_.OnNewRecord != nullptr);
  // FlowF_ gets no rules for itself; its opening only serves Flow_.
  EXPECT_TRUE(dm->FlowF_.FieldByName(FldFlowName).OnSetText == nullptr);
  EXPECT_TRUE(dm->FlowF_.OnNewRecord == nullptr);
  // The post and delete rules are bound once; a batch job that detached one keeps it off.
  dm->Flow_.BeforePost = nullptr;
  // Reopening must not bind BeforePost again, or a job that took the rule off would find it back
  // after its next Open. BeforeDelete, which was not detached, is still there.
  dm->Flow_.Close();
  dm->Flow_.Open();
  EXPECT_TRUE(dm->Flow_.BeforePost == nullptr);
  EXPECT_TRUE(dm->Flow_.BeforeDelete != nullptr);

  // Other areas' rules run from the same after-open handlers.
  int ran = 0;
  // The hook gets the data set that was opened. It runs on each opening and not just the first, so
  // two openings count 2.
  dm->AreaRules.IoChkr = [&](db::DataSet& ds) {
    EXPECT_EQ(&ds, &dm->IoChkr_);
    ++ran;
  };
  dm->IoChkr_.Open();
  dm->IoChkr_.Close();
  dm->IoChkr_.Open();
  EXPECT_EQ(ran, 2);
}

// ---------------------------------------------------------------------------------------
// Counterparty numbering and defaults
// ---------------------------------------------------------------------------------------

TEST_F(DmTest, NewCounterpartyCodesFollowTheLastCodeOfThePrefix) {
  // The codes are the roster of pair 1/A before the append, and want is the code the new row
  // should propose.
  struct Case {
    const char* name;
    std::string head, len;
    std::vector<std::string> codes;  // current pair
    std::string want;
  };
  // The last code in order that starts with the prefix's first character is split at its first
  // digit. The head is kept, the number goes up by one and is padded to the width. A0012 gives A
  // and 12, so A0013, and B0050 is out of the search. B12X has no usable number and counts as 0,
  // giving B0001; XYZ has no digit, giving XYZ0001. With no code found, the whole prefix starts at
  // 1. The head comes from the found code, so an empty prefix after K0041 still gives K0042.
  const std::vector<Case> cases = {
      {"after A0007 and A0012", "A", "4", {"A0007", "A0012", "B0050"}, "A0013"},
      {"no code of the prefix", "A", "4", {"B0005", "0099"}, "A0001"},
      {"empty roster", "A", "4", {}, "A0001"},
      {"rest after the digits not a number", "B", "4", {"B0003", "B12X"}, "B0001"},
      {"no prefix after 0099", "", "4", {"0001", "0099"}, "0100"},
      {"no prefix, last code has a letter head", "", "4", {"0099", "K0041"}, "K0042"},
      {"last code without a digit", "X", "4", {"XYZ"}, "XYZ0001"},
      {"width not a number", "A", "x", {"A0007"}, "A0008"},
      {"width 6", "A", "6", {"A0012"}, "A000013"},
      {"number wider than the width", "A", "2", {"A0123"}, "A124"},
      {"only the first character bounds the search", "AB", "4", {"A0012"}, "A0013"},
      {"Big5 order picks the last code", "A", "4", {"A十", "A丈"}, "A丈0001"},
      {"double-byte prefix", "台", "4", {"台0005", "台北0003"}, "台北0004"},
      {"double-byte prefix, none yet", "台北", "4", {"北0001"}, "台北0001"},
  };
  // The width is a minimum and not a limit: 6 turns A0012 into A000013, but 2 leaves A124 uncut. A
  // width that is not a number still gives four digits. In Big5 order 丈 comes after 十, the reverse
  // of their Unicode order, so sorting by code point would pick the other code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Data().StartTransaction();
    // Clears all pairs, since the rows of the previous case would otherwise take part in the
    // search.
    Exec("delete from Flow");
    for (const auto& code : c.codes) AddFlow("1", "A", code);
    AddFlow("2", "A", "A0099");  // other pairs never count
    AddFlow("1", "B", "A0098");
    folder.Data().Commit();
    // The settings must be in place before Append, because the new-record rule reads them at that
    // moment.
    win.settings = Settings(c.head, c.len);
    OpenFlow();
    dm->Flow_.Append();
    EXPECT_EQ(dm->Flow_.FieldByName(FldFlowNo).AsString(), c.want);
    // The proposed row is dropped unsaved, so it leaves no code behind and the table is back in
    // browse state for the next case.
    dm->Flow_.Cancel();
  }
}

TEST_F(DmTest, NewCounterpartyDefaults) {
  OpenFlow();
  db::Field& no = dm->Flow_.FieldByName(FldFlowNo);
  // Gives company, type, print mark, counterparty type and code of a fresh row, in that order,
  // then throws the row away.
  auto append = [&] {
    dm->Flow_.Append();
    std::vector<std::string> v{dm->Flow_.FieldByName(FldCoNo).AsString(), dm->Flow_.FieldByName(FldTp).AsString(),
                               dm->Flow_.FieldByName(FldPrint).AsString(),
                               dm->Flow_.FieldByName(FldFlowTp).AsString(), no.AsString()};
    dm->Flow_.Cancel();
    return v;
  };
  using V = std::vector<std::string>;
  // The blanks around the type are trimmed before it goes into the row.
  win.settings = Settings("A", "4", true, "  會員 ");
  EXPECT_EQ(append(), (V{"1", "A", "A", "會員", "A0001"}));
  // GenNo off leaves only the code blank; the other defaults are still filled.
  win.settings = Settings("A", "4", false, "會員");
  EXPECT_EQ(append(), (V{"1", "A", "A", "會員", ""}));
  // With the rules off the company pair is still filled, because a row without it would fall
  // outside the pair's range; the other defaults are skipped.
  RulesOn = false;
  win.settings = Settings("A", "4", true, "會員");
  EXPECT_EQ(append(), (V{"1", "A", "", "", ""}));
  RulesOn = true;
  win.settings.reset();  // no work window active
  EXPECT_EQ(append(), (V{"", "", "", "", ""}));
}

// ---------------------------------------------------------------------------------------
// Counterparty post, name and delete rules
// ---------------------------------------------------------------------------------------

TEST_F(DmTest, ACounterpartyWithoutCodeOrNameIsNotStored) {
  // GenNo is off, so no proposed code gets in the way of the codes the cases set.
  win.settings = Settings("", "4", false);
  OpenFlow();
  struct Case {
    std::string no, name;
    bool stored;
  };
  // The row that may be stored comes last, so the refused ones before it can be checked against an
  // empty table. Codes or names made of blanks count as empty.
  for (const Case& c : {Case{"", "王小明", false}, Case{"F1", "", false}, Case{"F1", "  ", false},
                        Case{"  ", "王小明", false}, Case{"F1", "王小明", true}}) {
    SCOPED_TRACE("[" + c.no + "] [" + c.name + "]");
    dm->Flow_.Append();
    dm->Flow_.FieldByName(FldFlowNo).SetAsString(c.no);
    dm->Flow_.FieldByName(FldFlowName).SetAsString(c.name);
    if (c.stored) {
      dm->Flow_.Post();
      EXPECT_EQ(FlowRows(), (std::vector<std::string>{"1/A/F1/王小明"}));
    } else {
      EXPECT_THROW(dm->Flow_.Post(), db::EAbort);
      // The refusal also cancels the row. Left in insert state, it would still be pending when the
      // next case appends.
      EXPECT_EQ(dm->Flow_.State(), db::DataSetState::Browse);
      EXPECT_TRUE(FlowRows().empty());
    }
  }
  // An edit that blanks the name is undone.
  dm->Flow_.Edit();
  dm->Flow_.FieldByName(FldFlowName).SetAsString("");
  EXPECT_THROW(dm->Flow_.Post(), db::EAbort);
  // The refused edit puts the old name back in the current row as well as leaving the stored one
  // alone.
  EXPECT_EQ(dm->Flow_.FieldByName(FldFlowName).AsString(), "王小明");
  EXPECT_EQ(FlowRows(), (std::vector<std::string>{"1/A/F1/王小明"}));
}

// The question comes up while SetText runs, during entry and not at Post. The search covers the
// current pair only, and the answer is taken as it is without a second check.
TEST_F(DmTest, ATakenNameAsksForAnother) {
  AddFlow("1", "A", "F001", "王小明");
  AddFlow("2", "B", "F009", "李四");
  OpenFlow();
  struct Case {
    const char* what;
    std::string typed;
    std::optional<std::string> answer;  // nullopt: no question expected; "<cancel>": Cancel
    std::string stored;
  };
  // The third case stores a name that is still taken after a single question, so duplicate names
  // are allowed once the user insists. Cancel keeps the value the field had before typing.
  const std::vector<Case> cases = {
      {"name only another pair has", "李四", std::nullopt, "李四"},
      {"taken, changed in the box", "王小明", std::string("王小明二"), "王小明二"},
      {"taken, kept as it is", "王小明", std::string("王小明"), "王小明"},
      {"taken, cancelled", "王小明", std::string("<cancel>"), "舊名"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs->Clear();
    dm->Flow_.Append();
    dm->Flow_.FieldByName(FldFlowNo).SetAsString("F002");
    dm->Flow_.FieldByName(FldFlowName).SetAsString("舊名");
    // The answer is queued before SetText, because the box opens and closes inside that call.
    if (c.answer) {
      if (*c.answer == "<cancel>")
        dialogs->CancelInput();
      else
        dialogs->Type(*c.answer);
    }
    // SetText is the way typed input goes in, and it runs the field's OnSetText rule.
    dm->Flow_.FieldByName(FldFlowName).SetText(c.typed);
    EXPECT_EQ(dm->Flow_.FieldByName(FldFlowName).AsString(), c.stored);
    if (c.answer) {
      ASSERT_EQ(dialogs->Log().size(), 1u);
      EXPECT_EQ(dialogs->Log()[0].caption, "F002 之流量名稱重複");
      EXPECT_EQ(dialogs->Log()[0].text, "可以改變為      : ");
      // The box opens with the typed name already in it, so accepting it unchanged keeps the
      // duplicate.
      EXPECT_EQ(dialogs->Log()[0].proposed, "王小明");
    } else {
      EXPECT_TRUE(dialogs->Log().empty());
    }
    dm->Flow_.Cancel();
  }
  // A row typing the name it already has finds itself.
  dialogs->Clear();
  // The search does not leave out the row being edited, so F001 is asked about its own name even
  // though no other row has it.
  ASSERT_TRUE(dm->Flow_.Locate("FlowNo", {"F001"}));
  dm->Flow_.Edit();
  dialogs->Type("王小明");
  dm->Flow_.FieldByName(FldFlowName).SetText("王小明");
  ASSERT_EQ(dialogs->Log().size(), 1u);
  EXPECT_EQ(dialogs->Log()[0].caption, "F001 之流量名稱重複");
  dm->Flow_.Cancel();
}

TEST_F(DmTest, DeletingABlankCodeRemovesTheBlankCodesOfTheCurrentPairOnly) {
  AddFlow("1", "A", "", "甲");
  AddFlow("1", "A", "F001", "丙");
  AddFlow("2", "B", "", "丁");
  AddFlow("1", "B", "", "戊");
  OpenFlow();
  // Two of the four rows belong to pair 1/A: the blank code and F001.
  ASSERT_EQ(dm->Flow_.RecordCount(), 2);
  int changes = 0;
  dm->FlowDs.OnDataChange = [&](db::DataSource&, db::Field*) { ++changes; };
  // A blank code sorts before F001, so the first row is the one to delete.
  dm->Flow_.First();
  dm->Flow_.Delete();
  // The double slash marks a blank code. Pairs 1/B and 2/B keep theirs, so the removal has to
  // match company and type along with the code.
  EXPECT_EQ(FlowRows(), (std::vector<std::string>{"1/A/F001/丙", "1/B//戊", "2/B//丁"}));
  EXPECT_EQ(dm->Flow_.RecordCount(), 1);
  EXPECT_EQ(dm->Flow_.FieldByName(FldFlowNo).AsString(), "F001");
  // The source must be enabled again when the delete is done, or grids bound to it would stop
  // following the table.
  EXPECT_TRUE(dm->FlowDs.Enabled());
  EXPECT_GT(changes, 0);
}

TEST_F(DmTest, ProtectedCounterpartiesAreNotDeleted) {
  AddFlow("1", "A", "F001", "丙");
  AddFlow("1", "A", "F002", "丁");
  OpenFlow();
  win.locked = true;
  bool writable = false;
  // Runs while the refusal box is up and tries to write to the data file from another process. A
  // box can stay open for a long time, and a lock held behind it would block the other users.
  dialogs->WhileShown = [&](const ui::ScriptedDialogs::Shown&) {
    writable = AnotherProcessCanWrite(folder.Data().FilePath());
  };
  EXPECT_THROW(dm->Flow_.Delete(), db::EAbort);
  EXPECT_EQ(dialogs->Messages(), (std::vector<std::string>{"不可修改或刪除"}));
  EXPECT_TRUE(writable) << "the refusal's box comes with nothing locked";
  EXPECT_EQ(FlowRows().size(), 2u);
  win.locked = false;
  // The refused delete left the cursor on F001, so the same call now removes that row and F002
  // remains.
  dm->Flow_.Delete();
  EXPECT_EQ(FlowRows(), (std::vector<std::string>{"1/A/F002/丁"}));
}

// ---------------------------------------------------------------------------------------
// Bank accounts in the chart
// ---------------------------------------------------------------------------------------

TEST_F(DmTest, ABankAccountWritesItsNumberIntoItsChartAccount) {
  // Account 1102 exists in both pairs, so a write that matched only the account number would show
  // up in the other company's remark.
  AddAccount("1", "A", "1102", "舊備註");
  AddAccount("1", "A", "1103", "");
  AddAccount("2", "B", "1102", "別家");
  // The chart is open before the bank account is posted, so the module's own view has to show the
  // new remark without being reopened here.
  OpenOnPair(dm->Ano_, "Cono;Tp;" + FldAcNo);
  OpenOnPair(dm->BankAcc_, "Cono;Tp;" + FldAccNo);
  auto post = [&](const std::string& accNo, const std::string& acNo) {
    dm->BankAcc_.Append();
    dm->BankAcc_.FieldByName(FldAccNo).SetAsString(accNo);
    dm->BankAcc_.FieldByName(FldAccName).SetAsString(accNo);
    dm->BankAcc_.FieldByName(FldAcNo).SetAsString(acNo);
    dm->BankAcc_.Post();
  };
  post("012-345678", "1102");
  // The remark becomes the fixed prefix followed by the account number; the old text is replaced
  // and not added to.
  EXPECT_EQ(Remark("1", "A", "1102"), "銀帳012-345678");
  EXPECT_EQ(Remark("2", "B", "1102"), "別家");
  EXPECT_EQ(dm->Ano_.FieldByName(FldRemark).AsString(), "銀帳012-345678");  // the module's chart shows it

  // An account not in the chart changes nothing; with the rules off nothing is written.
  post("999", "1199");
  // Account 1199 has no chart row. The post goes through all the same, no remark changes and no
  // chart row is needed first.
  EXPECT_EQ(Remark("1", "A", "1102"), "銀帳012-345678");
  EXPECT_EQ(Remark("1", "A", "1103"), "");
  RulesOn = false;
  post("777", "1103");
  EXPECT_EQ(Remark("1", "A", "1103"), "");
  RulesOn = true;

  // Editing the number replaces the remark; the chart is opened when it is closed.
  dm->Ano_.Close();
  // Ano_ is closed at this point, so the post rule has to open it before it can write the remark.
  ASSERT_TRUE(dm->BankAcc_.Locate(FldAccNo, {"012-345678"}));
  dm->BankAcc_.Edit();
  dm->BankAcc_.FieldByName(FldAccNo).SetAsString("012-000001");
  dm->BankAcc_.Post();
  EXPECT_EQ(Remark("1", "A", "1102"), "銀帳012-000001");
}

// ---------------------------------------------------------------------------------------
// The roster query's entries
// ---------------------------------------------------------------------------------------

TEST_F(DmTest, TheRosterQueryShowsTheEntriesOfItsCurrentCounterparty) {
  struct Entry {
    std::string co, tp, date;
    int day, item;
    std::string flowNo, acNo;
    double mny;
  };
  // The entries are stored out of date and item order, so the sorted results below come from the
  // query. The row of company 2 and the one with a blank code must not appear under F1, F2 or F3.
  const std::vector<Entry> entries = {
      {"1", "A", " 1150105", 2, 1, "F1", "4101", 300}, {"1", "A", " 1150103", 1, 2, "F1", "5101", 100},
      {"1", "A", " 1150103", 1, 1, "F1", "1101", 200}, {"1", "A", " 1150110", 1, 1, "F2", "4101", 50},
      {"2", "A", " 1150103", 1, 1, "F1", "4101", 900}, {"1", "A", " 1150111", 1, 1, "", "4101", 70},
  };
  for (const auto& e : entries)
    Exec("insert into AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", FlowNo, \"科目\", \"金額\") "
         "values (:a, :b, :c, :d, :e, :f, :g, :h)",
         {e.co, e.tp, e.date, e.day, e.item, e.flowNo, e.acNo, e.mny});
  AddFlow("1", "A", "F1");
  AddFlow("1", "A", "F2");
  AddFlow("1", "A", "F3");

  // Lists the entries as date/day number/item number. An inactive Qry2_ counts as having no
  // entries, the same as an open one without rows.
  auto keys = [&] {
    std::vector<std::string> out;
    if (!dm->Qry2_.Active()) return out;
    for (dm->Qry2_.First(); !dm->Qry2_.Eof(); dm->Qry2_.Next())
      out.push_back(dm->Qry2_.FieldByName(FldAcDate).AsString() + "/" +
                    dm->Qry2_.FieldByName(FldAcDayNo).AsString() + "/" +
                    dm->Qry2_.FieldByName(FldAcItemNo).AsString());
    return out;
  };
  using V = std::vector<std::string>;
  // Ds1 has to be attached before Qry1_ opens, since it is the change reported through Ds1 that
  // loads Qry2_ for the current counterparty.
  dm->Ds1.SetDataSet(&dm->Qry1_);
  ASSERT_TRUE(dm->Qry1_.OpenSql("select * from Flow where CoNo = '1' and Tp = 'A' order by FlowNo"));
  EXPECT_EQ(keys(), (V{" 1150103/1/1", " 1150103/1/2", " 1150105/2/1"}));
  dm->Qry1_.Next();
  EXPECT_EQ(keys(), (V{" 1150110/1/1"}));
  dm->Qry1_.Next();
  EXPECT_EQ(keys(), V{});  // F3 has none

  struct Case {
    const char* what;
    std::function<void()> set;
    V want;
  };
  // The filters are globals that outlive the test, so they are cleared before each case and once
  // more after the last.
  auto reset = [] {
    PrnFlowByAcDate = PrnFlowByMny = PrnFlowByAcNo = false;
    PrnFlowAcDate1 = PrnFlowAcDate2 = PrnFlowAcNo1 = PrnFlowAcNo2 = "";
    PrnFlowMny1 = PrnFlowMny2 = 0;
  };
  // A filter works only with its flag on, and a blank or zero bound is open: from 150 with an
  // upper bound of 0 still keeps 200 and 300. Accounts compare as text, so 4101 lies between "4"
  // and "5" but 5101 comes after "5" and drops out.
  const std::vector<Case> cases = {
      {"dates from", [] { PrnFlowByAcDate = true, PrnFlowAcDate1 = " 1150104"; }, V{" 1150105/2/1"}},
      {"dates to", [] { PrnFlowByAcDate = true, PrnFlowAcDate2 = " 1150103"; }, V{" 1150103/1/1", " 1150103/1/2"}},
      {"dates given, flag off", [] { PrnFlowAcDate1 = " 1150104"; }, V{" 1150103/1/1", " 1150103/1/2", " 1150105/2/1"}},
      {"amount from 150", [] { PrnFlowByMny = true, PrnFlowMny1 = 150; }, V{" 1150103/1/1", " 1150105/2/1"}},
      {"amount 0 to 250 (0 binds nothing)", [] { PrnFlowByMny = true, PrnFlowMny2 = 250; },
       V{" 1150103/1/1", " 1150103/1/2"}},
      {"accounts 4 to 5", [] { PrnFlowByAcNo = true, PrnFlowAcNo1 = "4", PrnFlowAcNo2 = "5"; }, V{" 1150105/2/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.set();
    // The filters are read when Qry2_ is loaded, so First comes after they are set. From the
    // second case on F1 is already current, and First still makes Qry2_ load again.
    dm->Qry1_.First();
    EXPECT_EQ(keys(), c.want);
  }
  reset();

  // No current counterparty: no entries, not those of the blank code.
  ASSERT_FALSE(dm->Qry1_.OpenSql("select * from Flow where CoNo = 'none'"));
  EXPECT_FALSE(dm->Qry2_.Active());
}

// ---------------------------------------------------------------------------------------
// Data-change handlers
// ---------------------------------------------------------------------------------------

TEST_F(DmTest, TheHeaderSourceFollowsTheCurrentVoucherOnceTheWindowIsReady) {
  Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values ('1', 'A', ' 1150101', 1)");
  Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values ('1', 'A', ' 1150102', 1)");
  // A marker no voucher date can equal, so a write made too early would show.
  CurIoDate = "unchanged";
  OpenOnPair(dm->Io_, "Cono;Tp;" + FldIoDate + ";" + FldIoDayNo);
  EXPECT_EQ(CurIoDate, "unchanged");  // before the cashier window exists

  win.ready = true;
  // With another grid used last, the date still follows the cursor but IoDg is not repainted.
  win.lastGrid = "IoChkrDg";
  dm->Io_.First();
  dm->Io_.Next();
  EXPECT_EQ(CurIoDate, " 1150102");
  EXPECT_EQ(win.ioDgPaints, 0);
  win.lastGrid = "IoDg";
  dm->Io_.Prior();
  EXPECT_EQ(CurIoDate, " 1150101");
  EXPECT_GT(win.ioDgPaints, 0);

  // While a header is edited or inserted the date stays.
  dm->Io_.Edit();
  // The typed date may still be cancelled, so CurIoDate stays on the stored voucher. The blank
  // date of the row appended below is kept out in the same way.
  dm->Io_.FieldByName(FldIoDate).SetAsString(" 1150109");
  EXPECT_EQ(CurIoDate, " 1150101");
  dm->Io_.Cancel();
  dm->Io_.Append();
  EXPECT_EQ(CurIoDate, " 1150101");
  dm->Io_.Cancel();
}

TEST_F(DmTest, TheJournalSourceFollowsTheCurrentLineWhileAttached) {
  // The rows go into IoChkr, and IoDaily_ shows them as the journal.
  Exec("insert into IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\") values ('1', 'A', ' 1150101', 3, 1)");
  Exec("insert into IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\") values ('1', 'A', ' 1150102', 5, 1)");
  TDm* m = dm.get();
  // The test attaches this handler itself. A plain pointer is enough, because the handler belongs
  // to a source inside the module it points to.
  dm->IoDailyDs.OnDataChange = [m](db::DataSource& s, db::Field* f) { m->IoDailyDsDataChange(s, f); };
  // Opening alone reports the first line. win.ready is still false here, so unlike the header
  // source this one does not wait for the window.
  OpenOnPair(dm->IoDaily_, "Cono;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo);
  EXPECT_EQ(CurIoDailyDate, " 1150101");
  EXPECT_EQ(CurIoDailyDayNo, 3);
  dm->IoDaily_.Next();
  EXPECT_EQ(CurIoDailyDate, " 1150102");
  EXPECT_EQ(CurIoDailyDayNo, 5);
  EXPECT_GT(win.ioDailyDgPaints, 0);
  dm->IoDailyDs.OnDataChange = nullptr;
  // The cursor goes back to the line with day number 3, but with the handler detached the value
  // stays at 5.
  dm->IoDaily_.First();
  EXPECT_EQ(CurIoDailyDayNo, 5);
}

// A stored tax row rebuilt later (as the filing-file run does): its data month becomes the
// five-character ROC month whatever form it was kept in, so the record keeps its 81 columns.
TEST_F(DmTest, ARebuiltTaxRowHasTheFiveCharacterRocDataMonth) {
  struct Case {
    const char* style;
    std::string ym, dataYm, want;
  };
  // A Gregorian year loses 1911: 202005 is 2020 - 1911 = 109, so 10905. With a blank month or one
  // too short, the filing month is converted instead, so 202007 gives 10907.
  const Case cases[] = {
      {"C", " 10907", "10905", "10905"},    // already five digits: kept
      {"U", "202007", "202005", "10905"},   // Gregorian six digits
      {"U", "202007", "2020/05", "10905"},  // with a separator
      {"U", "202007", "", "10907"},         // blank: the filing month
      {"C", " 10907", "9107", "10907"},     // too short: the filing month
  };
  // These two globals are not reset by the fixture, so they are saved here and put back after the
  // loop.
  const std::string savedType = YmdType, savedStyle = YmdStyle;
  int sno = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " " + c.dataYm);
    YmdType = YmdStyle = c.style;
    // Rows stay in the table from case to case and several share a filing month, so a new number
    // each time keeps Locate on the right one.
    ++sno;
    Exec("insert into Tax (CoNo, Tp, Ym, Sno, DataYm, Mny, Tax) values ('1', 'A', :y, :s, :d, '5', '0')",
         {c.ym, sno, c.dataYm});
    OpenOnPair(dm->Tax_, "Cono;Tp;Ym;Sno");
    ASSERT_TRUE(dm->Tax_.Locate("Ym;Sno", {c.ym, sno}));
    // BuildTaxMediaRecord fills in the current row, so the row must be in edit state first and
    // posted afterwards.
    dm->Tax_.Edit();
    dm->BuildTaxMediaRecord(sno);
    dm->Tax_.Post();
    const std::string line = TDm::TaxMediaLine(dm->Tax_);
    EXPECT_EQ(line.size(), 81u);
    // Seven digits of serial number and five characters of data month fill the twelve places from
    // offset 11: the first case reads 0000001 and then 10905.
    EXPECT_EQ(line.substr(11, 12), Format("%7.7d", sno) + c.want);
    // The amount of 5 is padded to twelve digits at offset 49. A six-character month would push it
    // one place to the right.
    EXPECT_EQ(line.substr(49, 12), "000000000005");  // the fields after it stay in place
  }
  YmdType = savedType;
  YmdStyle = savedStyle;
}

}  // namespace
