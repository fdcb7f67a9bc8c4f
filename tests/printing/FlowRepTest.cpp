// 統計表 on journal entries and cashier lines of a real data folder.
#include <QListWidget>

#include <fstream>
#include <sstream>

#include "foundation/sTable.h"
#include "printing/FlowRep.h"
#include "tests/printing/FlowFormsFixture.h"

namespace {

using namespace flowforms;

// Writes ledger entries and cashier lines into the data folder, prints 統計表 over chosen bounds, and
// compares the placed texts, the PDF text and the host messages with the rows. Entry and Line add
// rows, and Print then runs the form and hands back its page model. Rows and host flags have to be
// in place before the Print that should see them. The two hosts keep their messages apart, which
// is how the tests tell which window a source belongs to.
class FlowRepTest : public FlowFormsTest {
 protected:
  void TearDown() override {
    // The query is closed while dm can still be used, so this comes before the base TearDown.
    dm->DmQ_.Close();
    FlowFormsTest::TearDown();
  }
  void Entry(const std::string& date, int day, int item, const std::string& ac, const std::string& flowNo,
             double debit, double credit, const std::string& groups = "", const std::string& flowNo2 = "",
             const std::string& flowName2 = "") {
    // 金額 is debit plus credit, which is the entry's amount only as long as one of the two is 0.
    // The side follows the debit: 0 and 100 give 金額 100 and 貸, 30 and 0 give 30 and 借.
    AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", date}, {"傳票日張", std::to_string(day)},
                         {"傳票項號", std::to_string(item)}, {"科目", ac}, {"科目名稱", "科目" + ac}, {"FlowNo", flowNo},
                         {"FlowName", "名" + flowNo}, {"借方金額", std::to_string(debit)},
                         {"貸方金額", std::to_string(credit)}, {"金額", std::to_string(debit + credit)},
                         {"借貸", debit != 0 ? "借" : "貸"}, {"Groups", groups}, {"FlowNo2", flowNo2},
                         {"FlowName2", flowName2}, {"摘要", "摘要" + flowNo}});
  }
  void Line(const std::string& date, int day, int item, const std::string& ac, const std::string& flowNo, double mny,
            const std::string& drCr) {
    // A cashier line has one amount and a side instead of two amount columns, and it sets no
    // Groups or FlowNo2.
    AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", std::to_string(day)},
                         {"憑單項號", std::to_string(item)}, {"科目", ac}, {"科目名稱", "現金"}, {"FlowNo", flowNo},
                         {"FlowName", "名" + flowNo}, {"金額", std::to_string(mny)}, {"借貸", drCr}});
  }
  // The default counterparty bounds "0" and "z" enclose every F code used here, so a test that
  // leaves them alone selects by the other bounds.
  report::PageModel Print(const std::string& source, const std::string& ac1, const std::string& ac2, int groupBy = 0,
                          const std::string& date1 = "", const std::string& date2 = "", const std::string& groups = "",
                          const std::string& flow1 = "0", const std::string& flow2 = "z") {
    report::PageModel m;
    printing::WithForm(FlowRepForm, [&](TFlowRepForm& f) {
      f.PrintFlowDetail(source, flow1, flow2, date1, date2, ac1, ac2, groups, groupBy);
      // The model is copied inside the callback because the form does not outlive WithForm; the
      // null form pointer is checked right after it.
      m = f.Rep.Model();
    });
    EXPECT_EQ(FlowRepForm, nullptr);
    return m;
  }
};

// With both account bounds blank the range runs from 4 up to the account 5 itself. 4z9 is inside
// it, while 51 sorts after 5 and 39 before 4, so both stay out.
TEST_F(FlowRepTest, BlankAccountBoundsReportEveryFourAndTheAccountFive) {
  Entry(" 1130105", 1, 1, "4", "F1", 0, 10);
  Entry(" 1130105", 1, 2, "41", "F1", 0, 20);
  Entry(" 1130105", 1, 3, "4z9", "F1", 0, 30);
  Entry(" 1130105", 1, 4, "5", "F1", 40, 0);
  Entry(" 1130105", 1, 5, "51", "F1", 50, 0);
  Entry(" 1130105", 1, 6, "39", "F1", 60, 0);
  // One bound is empty and the other three blanks; both count as not given.
  const report::PageModel m = Print("Trans", "", "   ");
  EXPECT_EQ(Placed(m, "Rep_AcNo"), (std::vector<std::string>{"4", "41", "4z9", "5"}));
  // Only the 40 of account 5 is left: the 50 of 51 and the 60 of 39 must not reach the debit
  // subtotal.
  EXPECT_EQ(Placed(m, "Rep_SumDMny"), (std::vector<std::string>{"40"}));
  EXPECT_EQ(Placed(m, "Rep_SumCMny"), (std::vector<std::string>{"60"}));
  EXPECT_EQ(m.paper.kind, report::Paper::Kind::A4);
}

TEST_F(FlowRepTest, GroupsByCounterpartyWithHeadingsSubtotalsAndVoucherNumbers) {
  Entry(" 1130105", 12, 3, "41", "F1", 0, 100);
  Entry(" 1130106", 1, 1, "41", "F1", 30, 0);
  Entry(" 1130107", 2, 14, "42", "F2", 0, 5);
  Entry(" 1120107", 2, 14, "42", "F2", 0, 7);  // before the date range
  IoPaperName = "A4";
  ledger.prnDate = true;
  const report::PageModel m = Print("Trans", "4", "4z", 0, " 1130101", " 1131231");
  EXPECT_EQ(Placed(m, "Rep_TitleLb"),
            (std::vector<std::string>{"青松教會   [F1:名F1]   [  1130101 ~  1131231 ] 流量明細",
                                      "青松教會   [F2:名F2]   [  1130101 ~  1131231 ] 流量明細"}));
  // The voucher numbers are padded to three places to keep the column aligned: sheet 12 and item 3
  // give "- 12-  3".
  EXPECT_EQ(Placed(m, "Rep_DateLb"), (std::vector<std::string>{" 1130105- 12-  3", " 1130106-  1-  1", " 1130107-  2- 14"}));
  EXPECT_EQ(Placed(m, "Rep_DMny"), (std::vector<std::string>{"0", "30", "0"}));
  EXPECT_EQ(Placed(m, "Rep_CMny"), (std::vector<std::string>{"100", "0", "5"}));
  EXPECT_EQ(Placed(m, "Rep_SumDMny"), (std::vector<std::string>{"30", "0"}));
  // F2 has 5 and not 12, because the 7 dated 1120107 lies before the lower date bound.
  EXPECT_EQ(Placed(m, "Rep_SumCMny"), (std::vector<std::string>{"100", "5"}));
  EXPECT_EQ(Placed(m, "Rep_RepTime").size(), 2u);
  // The heading above its lines, the subtotals after them.
  const auto heads = Items(m, "Rep_TitleLb"), sums = Items(m, "Rep_SumDMny"), dates = Items(m, "Rep_DateLb");
  EXPECT_LT(heads[0]->box.y, dates[0]->box.y);
  EXPECT_LT(dates[1]->box.y, sums[0]->box.y);
  EXPECT_LT(sums[0]->box.y, heads[1]->box.y);
  const std::string pdf = LastPdf();
  for (const char* want : {"借方小計 :", "貸方小計 :", "摘要F1", "科目名稱", "列印時間:"})
    EXPECT_NE(pdf.find(want), std::string::npos) << want << "\n" << pdf;
  // Without a date bound the heading has no range; without the box no print time.
  ledger.prnDate = false;
  const report::PageModel all = Print("Trans", "4", "4z");
  EXPECT_EQ(Placed(all, "Rep_TitleLb")[1], "青松教會   [F2:名F2]    流量明細");
  // Without date bounds the 1120107 entry comes in as the fourth line.
  EXPECT_EQ(Placed(all, "Rep_DateLb").size(), 4u);
  EXPECT_TRUE(Placed(all, "Rep_RepTime").empty());
  // Only the upper date bound still shows the range.
  EXPECT_EQ(Placed(Print("Trans", "4", "4z", 0, "", " 1121231"), "Rep_TitleLb"),
            (std::vector<std::string>{"青松教會   [F2:名F2]   [  ~  1121231 ] 流量明細"}));
}

TEST_F(FlowRepTest, PairAndGroupGroupings) {
  Entry(" 1130105", 1, 1, "41", "F1", 0, 10, "聖歌隊");
  // The same F1 with a second counterparty. Grouping by pair splits its credits into 10 and 20,
  // where grouping by FlowNo alone would give 30.
  Entry(" 1130105", 1, 2, "41", "F1", 0, 20, "聖歌隊", "F9", "名F9");
  Entry(" 1130105", 1, 3, "41", "F2", 0, 40, "主日學");
  const report::PageModel pairs = Print("Trans", "4", "4z", 1);
  EXPECT_EQ(Placed(pairs, "Rep_TitleLb"),
            (std::vector<std::string>{"青松教會   [F1:名F1]    流量明細", "青松教會   [F1:名F1 --> F9:名F9]    流量明細",
                                      "青松教會   [F2:名F2]    流量明細"}));
  EXPECT_EQ(Placed(pairs, "Rep_SumCMny"), (std::vector<std::string>{"10", "20", "40"}));
  const report::PageModel groups = Print("Trans", "4", "4z", 2);
  EXPECT_EQ(Placed(groups, "Rep_TitleLb"),
            (std::vector<std::string>{"青松教會   [主日學]    流量明細", "青松教會   [聖歌隊]    流量明細"}));
  // 主日學 sorts before 聖歌隊 although it was entered last, so its 40 comes first; 聖歌隊 adds 10 and 20
  // across the two F1 pairs.
  EXPECT_EQ(Placed(groups, "Rep_SumCMny"), (std::vector<std::string>{"40", "30"}));
  // The group filter keeps the lines whose group contains the text.
  EXPECT_EQ(Placed(Print("Trans", "4", "4z", 0, "", "", "歌"), "Rep_CMny"), (std::vector<std::string>{"10", "20"}));
  // The counterparty bounds.
  EXPECT_EQ(Placed(Print("Trans", "4", "4z", 0, "", "", "", "F2", "F3"), "Rep_CMny"), (std::vector<std::string>{"40"}));
}

TEST_F(FlowRepTest, NoRowsLeaveTheStatementInTheOwningWindowsMemo) {
  Entry(" 1130105", 1, 1, "41", "F1", 0, 10);
  // This line lies within accounts 1 to 1z, so the empty cashier prints in the loop below come
  // from the missing group field and not from a missing row.
  Line(" 1130105", 1, 1, "11", "F1", 10, "借");
  EXPECT_TRUE(Print("Trans", "6", "6z").pages.empty());
  EXPECT_EQ(Messages(), (std::vector<std::string>{"無資料可印"}));
  ASSERT_EQ(ledger.msgs.size(), 1u);
  EXPECT_TRUE(cashier.msgs.empty());
  EXPECT_NE(ledger.msgs[0].find("from AcChkr"), std::string::npos) << ledger.msgs[0];
  EXPECT_NE(ledger.msgs[0].find("科目 >= '6'"), std::string::npos) << ledger.msgs[0];
  // A colon would mean a parameter still standing in the statement. The memo gets the values
  // written in, as in 科目 >= '6'.
  EXPECT_EQ(ledger.msgs[0].find(':'), std::string::npos) << ledger.msgs[0];
  // Cashier lines: a group filter or the grouping by group has no field to read.
  for (int groupBy : {0, 2}) {
    // Each pass tries one cause alone: groupBy 0 with the filter 聖, then groupBy 2 without a
    // filter.
    const std::string groups = groupBy == 0 ? "聖" : "";
    EXPECT_TRUE(Print("Io", "1", "1z", groupBy, "", "", groups).pages.empty());
  }
  // 出納 names the cashier source just as "Io" does, so its statement also goes to the cashier host.
  EXPECT_TRUE(Print("出納", "7", "7z").pages.empty());
  // The dialog messages add up over the test: one from Trans, two from the loop and one from 出納.
  EXPECT_EQ(Messages().size(), 4u);
  ASSERT_EQ(cashier.msgs.size(), 3u);
  for (const std::string& line : cashier.msgs) EXPECT_NE(line.find("from IoChkr"), std::string::npos) << line;
  EXPECT_EQ(ledger.msgs.size(), 1u);
  // The prepare hook adds a file name for each report it is given, so an empty list shows that
  // none of the four prints got as far as a printer.
  EXPECT_TRUE(pdfs.empty());
}

TEST_F(FlowRepTest, CashierLinesTakeDebitAndCreditFromTheirSide) {
  Line(" 1130105", 3, 1, "11", "F1", 100, "借");
  // "D" counts as the debit side just like 借, which makes the debit subtotal 100 + 30 = 130.
  Line(" 1130105", 3, 2, "12", "F1", 30, "D");
  Line(" 1130106", 1, 1, "13", "F1", 45, "貸");
  Line(" 1130106", 1, 2, "21", "F1", 99, "借");  // outside 1 .. 1z
  const report::PageModel m = Print("Io", "1", "1z");
  EXPECT_EQ(Placed(m, "Rep_DateLb"), (std::vector<std::string>{" 1130105-  3-  1", " 1130105-  3-  2", " 1130106-  1-  1"}));
  EXPECT_EQ(Placed(m, "Rep_DMny"), (std::vector<std::string>{"100", "30", "0"}));
  EXPECT_EQ(Placed(m, "Rep_CMny"), (std::vector<std::string>{"0", "0", "45"}));
  EXPECT_EQ(Placed(m, "Rep_SumDMny"), (std::vector<std::string>{"130"}));
  EXPECT_EQ(Placed(m, "Rep_SumCMny"), (std::vector<std::string>{"45"}));
  EXPECT_TRUE(cashier.msgs.empty());
}

// A file that cannot be opened gives an empty string, so the searches in the caller fail and show
// it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(FlowRepTest, TheRowsAreOfferedAsTextAfterAPreviewOnly) {
  Entry(" 1130105", 1, 1, "41", "F1", 0, 10);
  Entry(" 1130105", 1, 2, "41", "F2", 0, 20);
  ledger.ac2Text = true;
  // A direct print offers nothing (an unexpected dialog would fail the test).
  EXPECT_EQ(Print("Trans", "4", "4z").pages.size(), 1u);
  EXPECT_TRUE(Messages().empty());
  // After the preview: the field chooser, then the file name.
  ledger.noPreview = false;
  const std::string path = out.filePath("rows.txt").toStdString();
  (*dlg).Type(path);
  // Print does not return until its dialogs are closed, so the typed path, the preview answer and
  // the poll are all set up before it.
  AnswerPreview("FlowRep_preview", false);
  bool chosen = false;
  QTimer poll;
  // The chooser opens only after the preview has closed, so a single shot would come too early;
  // the timer keeps looking every 10 ms.
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    // Other modal windows, or none at all, are passed over until the chooser is the active one.
    if (!w || w->objectName() != "FieldChooser") return;
    auto* list = w->findChild<QListWidget*>("FieldList");
    ASSERT_NE(list, nullptr);
    // Ticks the second field of the list, as the rows need a chosen field to be written.
    list->item(1)->setCheckState(Qt::Checked);
    static_cast<QDialog*>(w)->accept();
    chosen = true;
    poll.stop();
  });
  poll.start();
  Print("Trans", "4", "4z");
  // PrintAll is static and outlives this print, so it is put back for whatever uses the chooser
  // next.
  TsFieldChooser::PrintAll = false;
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(chosen);
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("摘要F1"), std::string::npos) << text;
  EXPECT_NE(text.find("摘要F2"), std::string::npos) << text;
  // Unticked, the preview closes without an offer.
  ledger.ac2Text = false;
  // This time the preview's print button is clicked before Close, so the last PDF holds the
  // printed rows.
  AnswerPreview("FlowRep_preview", true);
  Print("Trans", "4", "4z");
  EXPECT_TRUE(previewed);
  EXPECT_NE(LastPdf().find("名F2"), std::string::npos);
}

}  // namespace
