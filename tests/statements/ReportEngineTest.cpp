// The statement engine alone: operands, range sums, stores, the amount and formula passes
// and the account form's work table, on real tables.
#include "foundation/PriDmUnit.h"
#include "tests/statements/EngineFixture.h"

namespace {

// Runs the statement engine's functions one at a time against seeded tables. A test puts in its
// month, trial-balance, account, header and line rows, then calls Open to choose the template
// letter and the source of amounts, and then runs the function under test. Results are read from
// the returned value, from the stored template line, or from the memo log, where the engine leaves
// its notes. The seeded rows come before Open in these tests, and the engine works on the tables
// and current line that Open leaves.
class OperandTest : public EngineTest {
 protected:
  // The amounts differ so that a read from the wrong place shows. Code 4101 has -300 as its month
  // row but 250 in the trial balance, and each template line holds its own pair, such as 11 and
  // 12.
  void SetUp() override {
    EngineTest::SetUp();
    Month("1101", " 10901", 700, 120);
    Month("1101", " 10812", 580, 80);
    Month("4101", " 10901", -300, -300);
    Trial("4", 900, 1500, 600);
    Trial("4101", 250, 250);
    Account("1101", "現金", 4000);
    Header("A", "資產負債表", "帳戶式 餘額");
    Header("B", "損益表", "報告式 月結額");
    Line("A", "00100", "1101", "現金", "", "", {{"金額", "11"}, {"餘額", "12"}});
    Line("A", "00102", "1102", "銀行", "", "", {{"金額", "21"}, {"餘額", "22"}});
    Line("A", "00104", "", "小計");
    Line("B", "00100", "4101", "收入", "", "", {{"金額", "1000"}, {"餘額", "2000"}});
  }
  double Value(const std::string& name, const std::string& source) {
    // Starting at -1 shows that an operand that can't be resolved is set to 0 by the resolver
    // itself, not merely left as it was.
    double v = -1;
    ResolveReportOperand(name, v, source);
    return v;
  }
};

TEST_F(OperandTest, OperandsReadTheirSourceOrZero) {
  struct Case {
    const char* name;
    const char* letter;
    const char* source;
    double value;
  };
  const Case cases[] = {
      {"recRmny1101.月結額", "A", "Rmny", 120},   // the report month's movement
      {"recRmny1101", "A", "Rmny", 700},          // default field 餘額
      {"recRmny1101.餘額", "A", "Rmny", 700},
      {"recTest4.本期餘額", "A", "Rmny", 1500},
      {"recTest4", "A", "Rmny", 900},             // default field 金額
      {"recAno1101.期初金額", "A", "Rmny", 4000},
      {"recA00100.餘額", "B", "Rmny", 12},        // another template's line
      {"rec00102", "A", "Rmny", 21},              // 金額 of the current template's line
      {"rec00100", "B", "Rmny", 1000},
      {"A00100", "A", "Rmny", 0},                 // no "rec": not resolved
      {"recA00999.餘額", "A", "Rmny", 0},         // a missing line
      {"recRmny9999.餘額", "A", "Rmny", 0},       // a missing month row
      {"recTest9999", "A", "Rmny", 0},
      {"recAno9999.期初金額", "A", "Rmny", 0},
      {"recRmny4101.月結額", "B", "Test", 250},   // under a date range: the trial balance's 金額
      {"recRmny4101.餘額", "B", "Test", 250},     // … and 本期餘額
      {"recRmny1101.月結額", "A", "Test", 0},     // no trial-balance row for it
      {"recA00100.NoSuchField", "A", "Rmny", 0},
  };
  for (const Case& c : cases) {
    // Reopened for each case because an operand without a letter depends on the current template:
    // rec00102 gives 21 under A, while rec00100 gives 1000 under B.
    Open(c.letter, c.source);
    EXPECT_DOUBLE_EQ(Value(c.name, c.source), c.value) << c.name << " " << c.source;
  }
}

TEST_F(OperandTest, TheMonthIsTheReportMonth) {
  Open("A", "Rmny", " 10812");
  // The same operand gives 120 for month 10901 in the table above, so the month comes from Open
  // and not from the name.
  EXPECT_DOUBLE_EQ(Value("recRmny1101.月結額", "Rmny"), 80);
}

// The result 1 means the range was summed and 0 that it was refused. The start must be an existing
// line, but the end needn't be: 00200 does not exist and the sum still runs to A's last line.
TEST_F(OperandTest, RangeSumRunsToTheEndOfItsLetterOnly) {
  Open("A");
  double sum = -1;
  EXPECT_EQ(SumReportItemRange("recA00100", "recA00200", sum), 1);
  EXPECT_DOUBLE_EQ(sum, 11 + 21);  // B's line is not added
  EXPECT_EQ(SumReportItemRange("recA00100.餘額", "recA00102.餘額", sum), 1);
  EXPECT_DOUBLE_EQ(sum, 12 + 22);
  EXPECT_EQ(SumReportItemRange("recA00102", "recA00102", sum), 1);
  EXPECT_DOUBLE_EQ(sum, 21);
  // Ranges whose two ends name the same field log nothing, so the single note expected below
  // belongs to the mixed range.
  EXPECT_TRUE(memo.empty());

  // When the two ends name different fields the start's field is used for both: 餘額 gives 12 + 22 =
  // 34, where 金額 would give 32.
  EXPECT_EQ(SumReportItemRange("recA00100.餘額", "recA00102.金額", sum), 1);
  EXPECT_DOUBLE_EQ(sum, 12 + 22);
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_EQ(memo[0], "起訖欄位不同 餘額 <> 金額 ，改為一致=餘額");

  // Three refusals: a start line that does not exist, an end under another letter, and a start
  // without the rec prefix. Each must also turn the -1 in sum into 0.
  for (auto [from, to] : {std::pair{"recA00101", "recA00200"}, std::pair{"recA00100", "recB00200"},
                          std::pair{"A00100", "recA00200"}}) {
    sum = -1;
    EXPECT_EQ(SumReportItemRange(from, to, sum), 0) << from << ".." << to;
    EXPECT_DOUBLE_EQ(sum, 0);
  }
}

// A store finds its target by letter and number, or by self, which is the line the cursor of
// RptAju_ stands on. It can write to a template other than the open one, and without a field name
// it writes 金額.
TEST_F(OperandTest, StoreWritesTheNamedLineOrSelf) {
  Open("A");
  ac->RptAju_.First();
  ac->RptAju_.Next();  // 00102 is the line whose formula runs
  double v = 55;
  StoreReportOperand("recAself.金額", v);
  EXPECT_DOUBLE_EQ(Stored("A", "00102", "金額"), 55);
  v = 66;
  StoreReportOperand("recBself.餘額", v);  // the letter of self is ignored
  EXPECT_DOUBLE_EQ(Stored("A", "00102", "餘額"), 66);
  v = 77;
  StoreReportOperand("recB00100.餘額", v);
  EXPECT_DOUBLE_EQ(Stored("B", "00100", "餘額"), 77);
  v = 88;
  StoreReportOperand("recA00104", v);
  EXPECT_DOUBLE_EQ(Stored("A", "00104", "金額"), 88);
  v = 99;
  StoreReportOperand("recA00999.金額", v);  // no such line: nothing
  StoreReportOperand("recA00100.NoSuchField", v);
  // The odd value is what Stored is expected to give for a line that is not there, so the store
  // has not created 00999. The 11 below shows that an unknown field leaves the line's amounts
  // alone.
  EXPECT_DOUBLE_EQ(Stored("A", "00999", "金額"), -999999);
  EXPECT_DOUBLE_EQ(Stored("A", "00100", "金額"), 11);
}

TEST_F(OperandTest, FormulasRunWithTheCallbacksAndLogTheirValues) {
  // Two statements in one formula: the first sums 11 + 21 + 0 = 32 into 金額, the second adds 700 +
  // 4000 = 4700 into 餘額.
  Line("A", "00106", "", "合計", "", "recAself.金額=sum(recA00100..recA00104);\r\nrecAself.餘額=recRmny1101+recAno1101.期初金額;");
  Line("A", "00108", "", "錯", "", "x 1;");
  Line("A", "00110", "", "左", "左表尾", "SumLeft");
  Open("A");
  RunReportFormulas();
  EXPECT_DOUBLE_EQ(Stored("A", "00106", "金額"), 32);
  EXPECT_DOUBLE_EQ(Stored("A", "00106", "餘額"), 4700);
  EXPECT_DOUBLE_EQ(Stored("A", "00110", "金額"), 0);  // SumLeft is no formula to run
  std::vector<std::string> items;
  for (const std::string& m : memo)
    if (m.rfind("ItemNo[", 0) == 0) items.push_back(m);
  // The logged v is the value of the last statement, 4,700.00 and not 32, and the line number
  // loses its leading zeros. The broken formula still gets its entry, with 0, and lines without a
  // formula get none.
  EXPECT_EQ(items, (std::vector<std::string>{"ItemNo[106]  v=[4,700.00]", "ItemNo[108]  v=[0.00]"}));
  bool syntax = false;
  for (const std::string& m : memo) syntax = syntax || m.find("需要等號") != std::string::npos;
  EXPECT_TRUE(syntax);
}

// ---------------------------------------------------------------------------------------
// The amount pass
// ---------------------------------------------------------------------------------------

class AmountTest : public EngineTest {};

// The break line splits left from right. A code that has children in the same section is left out
// of the sum: on the left 400 + 600 = 1000, where adding 1 and 11 as well would give 3000. The
// SumLeft and SumRight lines then receive the section totals.
TEST_F(AmountTest, MonthBalancesFillTheLinesAndTheSectionSumsCountLeavesOnce) {
  Header("A", "資產負債表", "帳戶式 餘額");
  // A department sheet: parents and children alike in each section, the footers summed.
  Line("A", "00100", "1", "資產", "MUNU");
  Line("A", "00102", "11", "流動資產", "MUNU");
  Line("A", "00104", "1101", "現金");
  Line("A", "00106", "1102", "銀行");
  Line("A", "00108", "", "", "換行", "", {{"金額", "5"}, {"餘額", "6"}});
  Line("A", "00110", "2101", "應付");
  Line("A", "00112", "3101", "基金");
  Line("A", "00114", "1101", "現金又一次");  // the same code in another section counts there
  Line("A", "00116", "", "資產總計", "左表尾", "SumLeft");
  Line("A", "00118", "", "負債及資本總計", "右表尾", "SumRight");
  Line("A", "00120", "", "說明");
  for (auto [code, bal, mov] : {std::tuple{"1", 1000.0, 100.0}, {"11", 1000.0, 100.0}, {"1101", 400.0, 40.0},
                                {"1102", 600.0, 60.0}, {"2101", 300.0, 30.0}, {"3101", 700.0, 70.0}})
    Month(code, " 10901", bal, mov);
  // A row of another month, large enough to spoil every sum if the month were not matched.
  Month("1101", " 10902", 9999, 9999);
  Open("A");
  const TReportSums s = FillReportAmounts();
  EXPECT_DOUBLE_EQ(s.leftMny, 100);
  EXPECT_DOUBLE_EQ(s.leftRmny, 1000);
  EXPECT_DOUBLE_EQ(s.rightMny, 30 + 70 + 40);
  EXPECT_DOUBLE_EQ(s.rightRmny, 300 + 700 + 400);
  EXPECT_DOUBLE_EQ(Stored("A", "00100", "餘額"), 1000);
  EXPECT_DOUBLE_EQ(Stored("A", "00104", "金額"), 40);
  EXPECT_DOUBLE_EQ(Stored("A", "00108", "金額"), 5);  // the break keeps what it held
  EXPECT_DOUBLE_EQ(Stored("A", "00108", "餘額"), 6);
  EXPECT_DOUBLE_EQ(Stored("A", "00116", "餘額"), 1000);
  EXPECT_DOUBLE_EQ(Stored("A", "00116", "金額"), 100);
  EXPECT_DOUBLE_EQ(Stored("A", "00118", "餘額"), 1400);
  EXPECT_DOUBLE_EQ(Stored("A", "00120", "餘額"), 0);
}

TEST_F(AmountTest, TheTrialBalanceFillsTheLinesUnderTest) {
  Header("B", "損益表", "報告式 月結額");
  // The 77s are old amounts that the pass has to overwrite, with 0 for the code that has no
  // trial-balance row. The month row of 1 below must not be read under Test.
  Line("B", "00100", "4101", "收入", "", "", {{"金額", "77"}, {"餘額", "77"}});
  Line("B", "00102", "4102", "沒有的科目", "", "", {{"金額", "77"}, {"餘額", "77"}});
  Line("B", "00104", "", "本期損益", "左表尾", "SumLeft");
  Trial("4101", 250, 900);
  Month("4101", " 10901", 1, 1);
  Open("B", "Test");
  FillReportAmounts();
  EXPECT_DOUBLE_EQ(Stored("B", "00100", "金額"), 250);
  EXPECT_DOUBLE_EQ(Stored("B", "00100", "餘額"), 900);
  EXPECT_DOUBLE_EQ(Stored("B", "00102", "金額"), 0);  // no row: 0
  EXPECT_DOUBLE_EQ(Stored("B", "00104", "餘額"), 900);
}

// Lines before the break fill the left half of a work row and lines after it the right half,
// paired by position. With "N" a line that has a code is dropped when its 餘額 is 0, but a line with
// a blank code stays. Footers go into the returned structure and not into the rows.
TEST_F(AmountTest, TheAccountFormsWorkTableHoldsBothColumnsAndTheFooters) {
  Header("A", "資產負債表", "帳戶式 餘額",
         {{"ItemLeft", "6"}, {"ItemWidth", "60"}, {"MnyLeft", "67"}, {"MnyWidth", "30"}, {"ItemLeft2", "108"},
          {"ItemWIdth2", "60"}, {"MnyLeft2", "169"}, {"MnyWidth2", "30"}});
  Line("A", "00100", "1101", "現金", "", "", {{"餘額", "10"}, {"ItemLeft", "9"}});
  Line("A", "00102", "1102", "銀行", "", "", {{"餘額", "0"}, {"金額", "3"}});  // only 餘額 decides
  Line("A", "00104", " ", "說明");
  Line("A", "00106", "", "", "換行");
  Line("A", "00108", "2101", "應付", "LL", "", {{"餘額", "4"}});
  Line("A", "00110", "2102", "零", "", "", {{"餘額", "0"}});
  Line("A", "00112", "3101", "基金", "", "", {{"餘額", "6"}});
  Line("A", "00114", "3102", "公積", "", "", {{"餘額", "1"}});
  Line("A", "00116", "1", "資產總計", "左表尾", "", {{"餘額", "10"}, {"MnyLeft", "70"}});
  Line("A", "00118", "", "負債及資本總計", "右表尾", "", {{"餘額", "11"}});
  Open("A");
  const TAccountFeet feet = FillAbrptTmp(ac->RptTp_, "N");
  TsTable& w = pri->abRptTmp_;
  std::vector<std::string> rows;
  for (w.First(); !w.Eof(); w.Next())
    rows.push_back(w.FieldByName("序號").AsString() + "|" + w.FieldByName("科目名稱1").AsString() + "|" +
                   w.FieldByName("金額1").AsString() + "|" + w.FieldByName("科目名稱2").AsString() + "|" +
                   w.FieldByName("金額2").AsString() + "|" + w.FieldByName("格式2").AsString());
  // Two lines remain on the left and three on the right, so the third row has an empty left half.
  EXPECT_EQ(rows, (std::vector<std::string>{"1|現金|10|應付|4|LL", "2|說明|0|基金|6|", "3|||公積|1|"}));
  w.First();
  // A line's own position wins over the header's: 9 here, not 6. Likewise the left footer has its
  // own MnyLeft of 70 but takes ItemLeft 6 from the header.
  EXPECT_DOUBLE_EQ(w.FieldByName("ItemLeft1").AsFloat(), 9);
  ASSERT_TRUE(feet.left.set);
  EXPECT_EQ(feet.left.caption, "資產總計");
  EXPECT_DOUBLE_EQ(feet.left.amount, 10);
  EXPECT_DOUBLE_EQ(feet.left.mnyLeft, 70);
  EXPECT_DOUBLE_EQ(feet.left.itemLeft, 6);
  ASSERT_TRUE(feet.right.set);
  // The right footer sets no positions, so it takes those of the header's second column.
  EXPECT_DOUBLE_EQ(feet.right.itemLeft, 108);
  EXPECT_DOUBLE_EQ(feet.right.mnyLeft, 169);
  EXPECT_DOUBLE_EQ(feet.right.amount, 11);

  // Printing zero lines too takes 銀行 and 零.
  FillAbrptTmp(ac->RptTp_, "Y");
  int n = 0;
  for (w.First(); !w.Eof(); w.Next()) ++n;
  // The left half now has three lines and the right four, and the longer side gives the row count.
  // A count of 4 also shows that the second fill replaced the first three rows.
  EXPECT_EQ(n, 4);
}

// Parts of the name decide: 資產 alone is not enough, and a name that mentions both kinds counts as
// 資負.
TEST(StatementKindTest, NamesGiveTheKind) {
  EXPECT_EQ(StatementKind("資產負債表"), "資負");
  EXPECT_EQ(StatementKind("損益表"), "損益");
  EXPECT_EQ(StatementKind("收支盈虧表"), "損益");
  EXPECT_EQ(StatementKind("收支餘絀表"), "損益");
  EXPECT_EQ(StatementKind("資產明細"), "");
  EXPECT_EQ(StatementKind("資產負債及損益"), "資負");
}

}  // namespace
