// 年度流量明細表 on journal entries and cashier lines of a real data folder.
#include "printing/RepFlowMny.h"

#include "tests/printing/FlowFormsFixture.h"

namespace {

using namespace flowforms;

// Tests write their rows first, call Print, and then check the page model and bottom margin it
// copied out, along with the message lists and the PDF text.
class RepFlowMnyTest : public FlowFormsTest {
 protected:
  // The day and item numbers come back in the printed voucher number: " 1130105" with 12 and 3
  // prints as 1130105-12-3. A coNo other than "1" makes a row that the report has to leave out.
  void Entry(const std::string& date, int day, int item, const std::string& ac, const std::string& flowNo,
             const std::string& flowName, double mny, const std::string& note = "", const std::string& coNo = "1") {
    // The account name is built from the code, so account 41 is named 奉獻收入41, which the PDF check
    // looks for. Dates keep their leading blank, because the year is passed as " 113" and has to
    // match the start of the date.
    AddRow("AcChkr.DB", {{"CoNo", coNo}, {"Tp", "A"}, {"傳票日期", date}, {"傳票日張", std::to_string(day)},
                         {"傳票項號", std::to_string(item)}, {"科目", ac}, {"科目名稱", "奉獻收入" + ac},
                         {"FlowNo", flowNo}, {"FlowName", flowName}, {"金額", std::to_string(mny)}, {"摘要", note}});
  }
  // The cashier counterpart of Entry: it fills the 憑單 fields of IoChkr.DB, with the company fixed
  // at 1 and no memo text.
  void Line(const std::string& date, int day, int item, const std::string& ac, const std::string& flowNo,
            const std::string& flowName, double mny) {
    AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", std::to_string(day)},
                         {"憑單項號", std::to_string(item)}, {"科目", ac}, {"科目名稱", "現金"}, {"FlowNo", flowNo},
                         {"FlowName", flowName}, {"金額", std::to_string(mny)}});
  }
  // One call as a caller makes it: the form made for the call and released after it.
  void Print(const std::string& source, bool newPage, const std::string& year = " 113", const std::string& bottom = "10",
             const std::string& ac1 = "4", const std::string& ac2 = "4z") {
    // The form is gone once WithForm returns, so the results have to be copied inside the lambda.
    // They are overwritten on every call, so an empty model after a second Print belongs to that
    // second run.
    printing::WithForm(RepFlowMnyForm, [&](TRepFlowMnyForm& f) {
      // By default the account range runs from "4" to "4z" as text, which takes in 41 and 42 and
      // leaves out 51.
      f.PrintFlowAmounts(source, year, ac1, ac2, "0", "z", bottom, "年度流量明細表", newPage);
      model = f.FlowMnyRep.Model();
      bottomMargin = f.FlowMnyRep.bottomMargin;
    });
  }
  report::PageModel model;
  // Starts at -1, so that an expected margin of 0 can only be met by a print that set it.
  int bottomMargin = -1;
};

// Six entries go in and three come out; the other three each miss by a single condition: the year,
// the account or the company.
TEST_F(RepFlowMnyTest, GroupsPerCounterpartyWithHeadingSumAndVoucherNumber) {
  Entry(" 1130105", 12, 3, "41", "F1", "王大明", 1000, "主日奉獻");
  // The fraction shows the rounding of the sum: 1000 + 500.4 = 1500.4 is printed as 1,500.
  Entry(" 1130312", 2, 1, "42", "F1", "王大明", 500.4);
  // Dated before F1's March entry but expected after it: the lines run by counterparty first and
  // by date within one.
  Entry(" 1130201", 1, 1, "41", "F2", "李小華", 300);
  Entry(" 1120105", 1, 1, "41", "F1", "王大明", 7);   // another year
  Entry(" 1130105", 1, 2, "51", "F1", "王大明", 9);   // another account
  Entry(" 1130105", 1, 1, "41", "F1", "王大明", 11, "", "2");  // another company
  Print("Ac", false);
  ASSERT_EQ(model.pages.size(), 1u);
  EXPECT_EQ(Placed(model, "FlowMnyRep_TitleLb"),
            (std::vector<std::string>{"青松教會  F1  王大明   113年度流量明細表", "青松教會  F2  李小華   113年度流量明細表"}));
  EXPECT_EQ(Placed(model, "FlowMnyRep_DateLb"), (std::vector<std::string>{"1130105-12-3", "1130312-2-1", "1130201-1-1"}));
  EXPECT_EQ(Placed(model, "FlowMnyRep_FootFlowNo"), (std::vector<std::string>{"F1", "F2"}));
  EXPECT_EQ(Placed(model, "FlowMnyRep_FootFlowName"), (std::vector<std::string>{"王大明", "李小華"}));
  EXPECT_EQ(Placed(model, "FlowMnyRep_SumMny"), (std::vector<std::string>{"1,500", "300"}));
  // Each heading stands above its group's lines, its sum below them.
  const auto heads = Items(model, "FlowMnyRep_TitleLb");
  const auto dates = Items(model, "FlowMnyRep_DateLb");
  const auto sums = Items(model, "FlowMnyRep_SumMny");
  // y grows down the page, and with a single page the positions can be compared directly. dates[0]
  // and dates[1] belong to F1, dates[2] to F2.
  EXPECT_LT(heads[0]->box.y, dates[0]->box.y);
  EXPECT_LT(dates[1]->box.y, sums[0]->box.y);
  EXPECT_LT(sums[0]->box.y, heads[1]->box.y);
  EXPECT_LT(heads[1]->box.y, dates[2]->box.y);
  EXPECT_EQ(bottomMargin, report::MmToUnits(10));
  // A journal run leaves no text in either message list, unlike a cashier run, which leaves its
  // statement.
  EXPECT_TRUE(cashier.msgs.empty());
  EXPECT_TRUE(ledger.msgs.empty());
  EXPECT_EQ(RepFlowMnyForm, nullptr);
  const std::string pdf = LastPdf();
  // The model shows what was placed, the PDF what was drawn. The memo text and the account name
  // are checked only here.
  for (const char* want : {"青松教會", "F1", "王大明", "主日奉獻", "1130105-12-3", "合計 :", "1,500", "奉獻收入41"})
    EXPECT_NE(pdf.find(want), std::string::npos) << want << "\n" << pdf;
}

// With newPage set, three counterparties take three pages, each with one heading and one sum;
// without it, the two groups of the test above share a page.
TEST_F(RepFlowMnyTest, NewPagePerCounterpartyAndBottomMargin) {
  Entry(" 1130105", 1, 1, "41", "F1", "王大明", 100);
  Entry(" 1130106", 1, 1, "41", "F2", "李小華", 200);
  Entry(" 1130107", 1, 1, "41", "F3", "", 300);
  Print("Ac", true, " 113", "25");
  ASSERT_EQ(model.pages.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(PagePlaced(model.pages[i], "FlowMnyRep_TitleLb").size(), 1u) << i;
    EXPECT_EQ(PagePlaced(model.pages[i], "FlowMnyRep_SumMny").size(), 1u) << i;
  }
  // A blank name adds an empty text.
  EXPECT_EQ(PagePlaced(model.pages[2], "FlowMnyRep_TitleLb")[0], "青松教會  F3     113年度流量明細表");
  // The five blanks in the heading above are two before the empty name, two after it and the one
  // that begins " 113".
  EXPECT_EQ(bottomMargin, report::MmToUnits(25));
  // A margin that is not a number counts as 0; the 25 of the run before does not carry over.
  Print("Ac", true, " 113", "abc");
  EXPECT_EQ(bottomMargin, 0);
}

TEST_F(RepFlowMnyTest, CashierLinesLeaveTheirStatementInTheCashierMemo) {
  Line(" 1130105", 3, 2, "11", "F1", "王大明", 80);
  // Codes compare as text, so "21" lies above the upper bound "1z" and its 5 stays out of the sum
  // of 80.
  Line(" 1130106", 1, 1, "21", "F1", "王大明", 5);  // outside 1 .. 1z
  Print("Io", false, " 113", "10", "1", "1z");
  ASSERT_EQ(cashier.msgs.size(), 1u);
  EXPECT_TRUE(ledger.msgs.empty());
  const std::string& line = cashier.msgs[0];
  // The memo line has to name the table and show the company, the year pattern and the account
  // bound as quoted values; a colon left in it would mean a parameter without its value.
  EXPECT_NE(line.find("from IoChkr"), std::string::npos) << line;
  EXPECT_NE(line.find("CoNo = '1'"), std::string::npos) << line;
  EXPECT_NE(line.find("' 113%'"), std::string::npos) << line;
  EXPECT_NE(line.find("'1z'"), std::string::npos) << line;
  EXPECT_EQ(line.find(':'), std::string::npos) << line;
  EXPECT_EQ(Placed(model, "FlowMnyRep_DateLb"), (std::vector<std::string>{"1130105-3-2"}));
  EXPECT_EQ(Placed(model, "FlowMnyRep_SumMny"), (std::vector<std::string>{"80"}));
  // A value with a quote stays a value.
  Print("Io", false, " 113", "10", "9' or '1'='1", "1z");
  // Taken as text, the lower bound begins with 9 and lies above "1z", so no row fits and no page
  // is made. Read as part of the condition, it would let rows through. The statement is still
  // added to the list, which Print does not clear.
  EXPECT_EQ(cashier.msgs.size(), 2u);
  EXPECT_TRUE(model.pages.empty());
}

TEST_F(RepFlowMnyTest, AnotherSourceIsRefusedAndNoLinesPrintNothing) {
  Entry(" 1130105", 1, 1, "41", "F1", "王大明", 100);
  // A source other than the "Ac" and "Io" used above ends with a message and no PDF, although a
  // matching journal entry exists.
  Print("Tr", false);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Tr : not allowed"}));
  EXPECT_TRUE(pdfs.empty());
  Print("Ac", false, " 114");
  EXPECT_TRUE(pdfs.empty());
  EXPECT_TRUE(model.pages.empty());
  // Still the one message of the refused source: a year without entries prints nothing and says
  // nothing.
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(RepFlowMnyForm, nullptr);
}

TEST_F(RepFlowMnyTest, PreviewAndAPrintFromItRunTheReportAgain) {
  Entry(" 1130105", 1, 1, "41", "F1", "王大明", 100);
  Entry(" 1130106", 1, 1, "41", "F2", "李小華", 200);
  // The fixture otherwise prints straight away; this switches the preview on for the one test.
  ledger.noPreview = false;
  size_t previewPages = 0;
  int runsBefore = 0, runsAfter = 0;
  printing::WithForm(RepFlowMnyForm, [&](TRepFlowMnyForm& f) {
    // The answer has to be in place before PrintFlowAmounts, since the preview opens inside that
    // call. The callback takes the page and run counts while the preview is showing.
    AnswerPreview("RepFlowMny_preview", true, [&] {
      previewPages = f.FlowMnyRep.Model().pages.size();
      runsBefore = f.FlowMnyRep.RunCount();
    });
    f.PrintFlowAmounts("Ac", " 113", "4", "4z", "0", "z", "10", "年度流量明細表", true);
    runsAfter = f.FlowMnyRep.RunCount();
  });
  EXPECT_TRUE(previewed);
  EXPECT_EQ(previewPages, 2u);
  // Printing from the preview runs the report once more instead of sending out the pages already
  // shown.
  EXPECT_EQ(runsAfter, runsBefore + 1);
  const std::string pdf = LastPdf();
  EXPECT_NE(pdf.find("李小華"), std::string::npos) << pdf;
  EXPECT_EQ(RepFlowMnyForm, nullptr);
}

}  // namespace
