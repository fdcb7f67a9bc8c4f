// The chart-of-accounts page offscreen on real tables: the roll-up and the postable flags,
// the name filter, the code change carried into entries and cashier lines, the printed
// list, the text export and the chart copy between pairs.
#include <QCheckBox>
#include <QPlainTextEdit>

#include "printing/AnoRep.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/BooksFixture.h"

namespace {

// Drives the chart-of-accounts page through its buttons and edits, then checks what reached the
// tables, the grid, the files and the printed model. Every test starts with OpenChart, which
// writes company 1's accounts and one account of company 2 before the window exists, and then
// brings up the page. Answers to dialogs are queued on dlg ahead of the click that asks for them.
// Results come back through Rows, which queries the data folder, or Shown, which walks the page's
// filtered table.
class AcNoTest : public BooksTest {
 protected:
  // The chart of company 1 (code, balance, 可輸入), company 2's copy of 1101.
  void OpenChart(const std::vector<std::tuple<std::string, double, std::string>>& chart,
                 const std::function<void()>& more = {}) {
    Open([&] {
      // The yearly budget is a tenth of the balance, so a balance of 100 gives a budget of 10 and
      // both sums can be checked in one roll-up.
      for (const auto& [no, rmny, can] : chart)
        Account("1", no, "科目" + no,
                {{FldRmny, std::to_string(rmny)}, {FldCanInput, can}, {FldYearBudg, std::to_string(rmny / 10)}});
      // Company 2 owns code 1101 as well, so a change that forgets the company condition shows up.
      Account("2", "1101", "別家現金", {{FldRmny, "7"}});
      if (more) more();
    });
    ShowPage("AcNoTs");
  }
  // code|餘額|年度預算|可輸入 of company 1's chart.
  std::vector<std::string> Chart() {
    return Rows("select 科目, 餘額, 年度預算, 可輸入 from Ano where CoNo = '1' order by 科目");
  }
  // 11 starts with a stale 999 and all codes are flagged 1, so a roll-up has to replace a balance
  // as well as clear the parents' flags.
  const std::vector<std::tuple<std::string, double, std::string>> tree{
      {"1", 0, "1"}, {"11", 999, "1"}, {"1101", 100, "1"}, {"1102", 50, "1"}, {"12", 0, "1"}, {"1201", 30, "1"}};
};

TEST_F(AcNoTest, RollUpIntoParentsByCodePrefix) {
  OpenChart(tree);
  // 11 is 100 + 50 = 150, 12 is 30 and 1 is 150 + 30 = 180; the budgets follow as 15, 3 and 18.
  // Only the four-digit codes stay postable.
  const std::vector<std::string> rolled{"1|180|18|0",  "11|150|15|0",    "1101|100|10|1",
                                        "1102|50|5|1", "12|30|3|0", "1201|30|3|1"};
  Click(trans->RcalcBn);
  EXPECT_EQ(Chart(), rolled);
  EXPECT_TRUE(RulesOn);
  EXPECT_NE(trans->MsgMo->toPlainText().toStdString().find("11=999 小計存檔=150"), std::string::npos);
  // Parents take only their children's sums: a second run changes nothing.
  Click(trans->RcalcBn);
  EXPECT_EQ(Chart(), rolled);
}

TEST_F(AcNoTest, RollUpPassesAMissingParentToTheNextOneUp) {
  // Code 12 is absent, so the 30 of 1201 goes straight to 1, which still reaches 150 + 30 = 180.
  OpenChart({{"1", 0, "1"}, {"11", 0, "1"}, {"1101", 100, "1"}, {"1102", 50, "1"}, {"1201", 30, "1"}});
  Click(trans->RcalcBn);
  EXPECT_EQ(Chart(), (std::vector<std::string>{"1|180|18|0", "11|150|15|0", "1101|100|10|1", "1102|50|5|1", "1201|30|3|1"}));
}

TEST_F(AcNoTest, PostableFlagsFromTheCodes) {
  // The flags start wrong in both directions: parents 1, 11 and 12 are set, leaves 1101 and 1201
  // are not. Code 2 has no children and so must become postable despite its single digit.
  OpenChart({{"1", 0, "1"}, {"11", 0, "1"}, {"1101", 0, "0"}, {"1102", 0, "1"}, {"12", 0, "1"}, {"1201", 0, "0"}, {"2", 0, "0"}});
  Click(trans->Ano_ChkCanInputBn);
  std::vector<std::string> flags;
  for (const std::string& r : Rows("select 科目, 可輸入 from Ano where CoNo = '1' order by 科目")) flags.push_back(r);
  EXPECT_EQ(flags, (std::vector<std::string>{"1|0", "11|0", "1101|1", "1102|1", "12|0", "1201|1", "2|1"}));
}

TEST_F(AcNoTest, NameFilterAndTextExport) {
  OpenChart(tree);
  Enter(trans->Ano_QryAcnameEd, "沒有");
  EXPECT_TRUE(Shown(ac->Ano_, {FldAcNo}).empty());
  Enter(trans->Ano_QryAcnameEd, "科目11");
  EXPECT_EQ(Shown(ac->Ano_, {FldAcNo}), (std::vector<std::string>{"11", "1101", "1102"}));
  // The export sees what the grid shows.
  const std::string file = start.Dir + "/Ano.txt";
  (*dlg).Type(file);
  Click(trans->Ano_Prn2TxtBn);
  // Fields are parted by semicolons under a heading line, and the code 12 is left out because the
  // name filter is still on.
  EXPECT_EQ(Lines(ReadBig5(file)), (std::vector<std::string>{"科目;科目名稱", "11;科目11", "1101;科目1101", "1102;科目1102"}));
  EXPECT_EQ((*dlg).Log().back().proposed, "Ano.txt");
  (*dlg).CancelInput();
  Click(trans->Ano_Prn2TxtBn);
  Enter(trans->Ano_QryAcnameEd, "");
  EXPECT_EQ(Shown(ac->Ano_, {FldAcNo}).size(), tree.size());
  // Find: the nearest code at or after the typed one.
  Enter(trans->Ano_FindAnoEd, "111");
  // Codes compare as text: 1102 < 111 < 12, so the search passes 1102 and stops at 12.
  EXPECT_EQ(Trim(ac->Ano_.FieldByName(FldAcNo).AsString()), "12");
}

// The parameter says whether the new code 1105 already exists in company 1's chart.
class CodeChangeTest : public AcNoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CodeChangeTest, MovesEntriesAndCashierLinesOfThePairOnly) {
  const bool targetExists = GetParam();
  OpenChart({{"1101", 100, "1"}, {"4101", 0, "1"}}, [&] {
    if (targetExists) Account("1", "1105", "新現金");
    Entry("1", " 1090105", 1, 1, "1101", "借", 100);
    Entry("1", " 1090105", 1, 2, "4101", "貸", 100);
    Entry("2", " 1090105", 1, 1, "1101", "借", 7);
    for (const char* co : {"1", "2"})
      AddRow("IoChkr.DB", {{"CoNo", co}, {"Tp", "A"}, {"憑單日期", " 1090105"}, {"憑單日張", "1"}, {"憑單項號", "1"}, {FldAcNo, "1101"}});
  });
  // First lands on 1101, the lower code, and the new code is posted on that row before the button
  // is clicked.
  ac->Ano_.First();
  ac->Ano_.Edit();
  ac->Ano_.FieldByName(FldNewAcNo).SetAsString("1105");
  ac->Ano_.Post();
  // Declined: nothing moves.
  (*dlg).No();
  Click(trans->UpdateChkrBn);
  EXPECT_EQ((*dlg).Log().back().text, "更改 所有傳票分錄、憑單分錄\r\n 之會計科目[1101] --> [1105] \r\n 請確定");
  EXPECT_EQ(Rows("select 科目 from AcChkr where CoNo = '1' order by 傳票項號"), (std::vector<std::string>{"1101", "4101"}));
  (*dlg).Yes();
  Click(trans->UpdateChkrBn);
  EXPECT_EQ(Rows("select CoNo, 科目 from AcChkr order by CoNo, 傳票項號"),
            (std::vector<std::string>{"1|1105", "1|4101", "2|1101"}));
  EXPECT_EQ(Rows("select CoNo, 科目 from IoChkr order by CoNo"), (std::vector<std::string>{"1|1105", "2|1101"}));
  // Without a target the old row is renamed and keeps its name 科目1101. With one, 1105 keeps 新現金
  // and the row of 1101 disappears. 新科目 ends up empty in both cases.
  EXPECT_EQ(Rows("select CoNo, 科目, 科目名稱, 新科目 from Ano order by CoNo, 科目"),
            (std::vector<std::string>{targetExists ? "1|1105|新現金|" : "1|1105|科目1101|", "1|4101|科目4101|",
                                      "2|1101|別家現金|"}));
}

INSTANTIATE_TEST_SUITE_P(Target, CodeChangeTest, ::testing::Values(false, true));

TEST_F(AcNoTest, PrintedListWithOrWithoutBalance) {
  OpenChart(tree);
  trans->noPreviewChk->setChecked(true);
  // A lower-case y has to count as yes.
  for (const auto& [answer, shown] : {std::pair{"y", true}, {"N", false}}) {
    SCOPED_TRACE(answer);
    (*dlg).Type(answer);
    Click(trans->AnoRepBn);
    ASSERT_TRUE(trans->AnoRep);
    const report::PageModel& m = trans->AnoRep->Report().Model();
    ASSERT_EQ(m.pages.size(), 1u);
    // 999 is the balance of 11 before any roll-up and occurs in no code or name, so finding it
    // proves that balances were printed.
    EXPECT_EQ(m.pages[0].FindText("999") != nullptr, shown);
    EXPECT_EQ(m.pages[0].FindControl("AnoRep_RmnyTLb") != nullptr, shown);
    EXPECT_NE(m.pages[0].FindText("1201"), nullptr);
  }
  EXPECT_EQ((*dlg).Log().back().caption, "是否列印餘額 ?");
}

TEST_F(AcNoTest, ChartCopyBetweenPairs) {
  OpenChart({{"1101", 100, "1"}, {"4101", 5, "1"}}, [&] { Account("2", "9999", "只在目標"); });
  auto copy = [&](const char* fromCo, const char* fromTp, const char* toCo, const char* toTp) {
    trans->CopyFromCoNoEd->setText(fromCo);
    trans->CopyFromTpEd->setText(fromTp);
    trans->CopyToCoNoEd->setText(toCo);
    trans->CopyToTpEd->setText(toTp);
    Click(trans->CopyAcNoBn);
  };
  const auto all = [&] { return Rows("select CoNo, Tp, 科目, 科目名稱, 餘額 from Ano order by CoNo, Tp, 科目"); };
  const std::vector<std::string> before = all();
  // Onto itself: nothing changes, nothing is asked.
  copy("1", "A", " 1 ", "A");
  // The target company was typed with blanks around it, so the pairs have to be compared trimmed.
  EXPECT_EQ(all(), before);
  // An empty source copies nothing.
  copy("1", "B", "2", "A");
  EXPECT_EQ(all(), before);
  // An unknown target company is refused.
  copy("1", "A", "7", "A");
  EXPECT_EQ(Messages().back(), "公司編號[7] 不存在");
  EXPECT_EQ(all(), before);
  // The target has accounts: two questions; declining the second writes nothing.
  (*dlg).Yes().No();
  copy("1", "A", "2", "A");
  EXPECT_EQ(all(), before);
  (*dlg).Yes().Yes();
  copy("1", "A", "2", "A");
  // The copy merges: 1101 takes the source's name and balance in place of 別家現金 and 7, 4101 is
  // added, and 9999, which the source lacks, survives.
  EXPECT_EQ(all(), (std::vector<std::string>{"1|A|1101|科目1101|100", "1|A|4101|科目4101|5", "2|A|1101|科目1101|100",
                                             "2|A|4101|科目4101|5", "2|A|9999|只在目標|"}));
  // An empty target pair asks nothing.
  copy("1", "A", "2", "B");
  EXPECT_EQ(Rows("select 科目 from Ano where CoNo = '2' and Tp = 'B' order by 科目"),
            (std::vector<std::string>{"1101", "4101"}));
}

TEST_F(AcNoTest, StatementTemplateButtonsFollowTheirHooks) {
  OpenChart(tree);
  EXPECT_FALSE(trans->ReAdjuBn->isEnabled());
  EXPECT_FALSE(trans->ReAdju2Bn->isEnabled());
  // The page is left and shown again after the hooks are set, so that the buttons can pick up
  // their new state.
  ShowPage("ChkrTs");
  std::vector<std::string> calls;
  TTransForm::ReAdjuBnClickHook = [&](TTransForm&) { calls.push_back("A"); };
  TTransForm::ReAdju2BnClickHook = [&](TTransForm&) { calls.push_back("B"); };
  ShowPage("AcNoTs");
  Click(trans->ReAdjuBn);
  Click(trans->ReAdju2Bn);
  // The hooks are static and their lambdas refer to the local calls, so they must be cleared
  // before this test returns.
  TTransForm::ReAdjuBnClickHook = nullptr;
  TTransForm::ReAdju2BnClickHook = nullptr;
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
}

TEST_F(AcNoTest, Layout) {
  OpenChart(tree);
  const auto problems = CheckPageLayout(trans->Page("AcNoTs"), "Trans_AcNoTs_Chart");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
