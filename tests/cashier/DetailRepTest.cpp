// 出納 明細表 and its workbook on real tables: the money columns, the note rows, separator
// lines, the question, the heading, the column positions, the default name, the totals,
// and the borrowed tables put back on every way out.
#include <QCheckBox>

#include "foundation/BaseDmUnit.h"
#include "foundation/sTable_Edits.h"
#include "tests/cashier/PrintFixture.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace fs = std::filesystem;

namespace {

// Books stores one day's lines with the notes linked to them. The report borrows the line and note
// tables while it works, so tests end a run with ExpectTablesBack to see both released.
class IoDetailRepTest : public IoPrintTest {
 protected:
  // The date is fixed, so a link only reaches lines of 1090630. The day number and item name the
  // line, and one line may have several notes.
  void Link(int dayNo, int item, const std::string& tktNo, const std::string& kind) {
    AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090630"}, {"憑單日張", std::to_string(dayNo)},
                         {"憑單項號", std::to_string(item)}, {"票據號碼", tktNo}, {"金額別", kind}});
  }
  // The side is 收 for a received note and 付 for an issued one. The payee is optional and is
  // printed after the note's text.
  void Note(const std::string& tktNo, const std::string& side, const std::string& amount, const std::string& note,
            const std::string& payee = "") {
    AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", tktNo}, {"出納別", side}, {"金額", amount},
                      {"摘要", note}, {"受款人", payee}});
  }
  // A receipt: notes received of 600 and 400, a separator with a note, cash, a kind outside
  // the table; a payment by an issued note.
  void Books() {
    Start();
    AddCashCompany("1", "青松");
    Header(" 1090630", 1, "收");
    Header(" 1090630", 2, "支");
    Line({" 1090630", 1, 1, "收", "票收", "借", "+", "1000", "1121", "收票"});
    Line({" 1090630", 1, 2, "收", "----", "貸", "", "0", "4101", "------"});
    Line({" 1090630", 1, 3, "收", "現收", "借", "+", "200", "1101", "零用"});
    Line({" 1090630", 1, 4, "收", "雜收", "借", "+", "50", "1101", "其他"});
    Line({" 1090630", 2, 1, "支", "票付", "貸", "-", "500", "2121", "開票"});
    Link(1, 1, "T1", "票收");
    Link(1, 1, "T2", "票收");
    // The separator gets a note of 999, an amount found nowhere else, so a wrongly printed note
    // row would show up at once.
    Link(1, 2, "T9", "----");
    Link(2, 1, "T4", "票付");
    // T1 and T2 together make the 1000 of their line, so adding the notes on top of the line would
    // double the column.
    Note("T1", "收", "600", "客票一");
    Note("T2", "收", "400", "客票二");
    Note("T9", "收", "999", "隔線票");
    Note("T4", "付", "500", "付租", "房東");
    Show();
    io->Io_noPreviewChk->setChecked(true);
    io->IoDateEd1->setText("1090630");
    io->IoDateEd2->setText("1090630");
  }
  // Checks three things: the line filter is off, the notes no longer follow a master table, and
  // all 5 lines and 4 notes can be read again.
  void ExpectTablesBack() {
    EXPECT_FALSE(dm->IoDaily_.Filtered());
    dm->IoDaily_.Refresh();
    EXPECT_EQ(dm->IoDaily_.RecordCount(), 5) << "the whole pair";
    EXPECT_EQ(dm->Tkt_.MasterSource(), nullptr);
    EXPECT_EQ(dm->Tkt_.RecordCount(), 4);
  }
  // The right edge of the amount text of the first line on the last print.
  double AmountRight() {
    // The right edge is measured because it marks the column whatever the width of the figure. A
    // missing text gives -1, which no real position on the page would.
    const auto* t = models.back().pages.at(0).FindText("1,000+");
    return t ? t->box.Right() : -1;
  }
};

TEST_F(IoDetailRepTest, ReportColumnsNotesAndTotals) {
  Books();
  (*dlg).YesNoCancel(1);
  // The answer was queued before the click, because the question is asked inside it: 1 prints the
  // notes, 0 leaves them out, -1 cancels.
  io->IoDailyRptBn->click();
  ASSERT_EQ(models.size(), 1u);
  ASSERT_EQ(models[0].pages.size(), 1u);
  const report::Page& p = models[0].pages[0];
  EXPECT_NE(p.FindText(" 109 年 06 月 30 日 出納明細表"), nullptr);
  ASSERT_NE(p.FindText("1,000+"), nullptr);
  // Received notes stand in square brackets, issued ones in round brackets.
  EXPECT_NE(p.FindText("[600]"), nullptr);
  EXPECT_NE(p.FindText("[400]"), nullptr);
  EXPECT_NE(p.FindText("[客票一]"), nullptr);
  EXPECT_NE(p.FindText("(付租)(房東)"), nullptr);
  EXPECT_NE(p.FindText("(500)"), nullptr);
  EXPECT_EQ(p.FindText("------"), nullptr) << "a separator line is not printed";
  EXPECT_EQ(p.FindText("[999]"), nullptr) << "nor its notes";
  // A missing control gives "(none)", so the comparison fails with readable text and no null
  // pointer is followed.
  auto label = [&p](const char* control) {
    const auto* t = p.FindControl(control);
    return t ? t->text : std::string("(none)");
  };
  EXPECT_EQ(label("IoDr_siTktLb"), "1,000") << "the line's amount, not its notes'";
  EXPECT_EQ(label("IoDr_siCashLb"), "200") << "a kind outside the table feeds no column";
  EXPECT_EQ(label("IoDr_siTktPayLb"), "500");
  EXPECT_EQ(label("IoDr_TktPayLb"), "500");
  // The debit total is 1,000 + 200 + 50 = 1,250. The 雜收 line of 50 therefore counts here although
  // no money column takes it.
  EXPECT_EQ(label("IoDr_DmnyLb"), "1,250");
  EXPECT_EQ(label("IoDr_CmnyLb"), "500");
  // 其他 (outside the table) stands at the cash column, as 零用 does.
  const auto* cash = p.FindText("200+");
  const auto* other = p.FindText("50+");
  ASSERT_TRUE(cash && other);
  EXPECT_NEAR(cash->box.Right(), other->box.Right(), 1);
  EXPECT_NE(report_test::PdfToText(pdfs[0].string()).find("[600]"), std::string::npos);
  ExpectTablesBack();

  // Without notes detail no note row; Cancel changes nothing.
  (*dlg).YesNoCancel(0);
  io->IoDailyRptBn->click();
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1].pages.at(0).FindText("[600]"), nullptr);
  EXPECT_EQ(models[1].pages.at(0).FindText("(500)"), nullptr);
  // A filter is set up first, so that Cancel has something it could wrongly clear.
  dm->IoDaily_.SetFilter("科目 = '1101'");
  dm->IoDaily_.SetFiltered(true);
  (*dlg).YesNoCancel(-1);
  io->IoDailyRptBn->click();
  EXPECT_EQ(models.size(), 2u);
  EXPECT_TRUE(dm->IoDaily_.Filtered()) << "Cancel: nothing changed";
  dm->IoDaily_.SetFiltered(false);
  dm->IoDaily_.SetFilter("");
}

TEST_F(IoDetailRepTest, EmptyRangesAndPositions) {
  Books();
  // The first range has no vouchers; the second ends before it starts. Both still produce a report
  // model, but one without pages.
  for (auto [from, to] : {std::pair{"1090701", "1090702"}, {"1090630", "1090629"}}) {
    io->IoDateEd1->setText(from);
    io->IoDateEd2->setText(to);
    (*dlg).YesNoCancel(1);
    io->IoDailyRptBn->click();
    ASSERT_FALSE(models.empty());
    EXPECT_TRUE(models.back().pages.empty()) << from << ".." << to;
  }
  io->IoDateEd1->setText("1090630");
  io->IoDateEd2->setText("1090630");
  std::map<std::string, double> right;
  // The edit holds the position of the amount column. Moving it from 520 to 560 must shift the
  // printed amount by the same 40.
  for (const char* y5 : {"520", "abc", "560"}) {
    io->IoDailyRep_Y5Ed->setText(y5);
    (*dlg).YesNoCancel(0);
    io->IoDailyRptBn->click();
    right[y5] = AmountRight();
  }
  // Rules out -1 on both sides, with which the next comparison would pass though nothing was
  // printed.
  EXPECT_GT(right["520"], 0);
  EXPECT_NEAR(right["abc"], right["520"], 0.5) << "not a number: the fallback 520";
  EXPECT_NEAR(right["560"] - right["520"], 40, 0.5);
  ExpectTablesBack();
}

TEST_F(IoDetailRepTest, WorkbookReadsBack) {
  Books();
  const fs::path xlsx = Dir() / "detail.xlsx";
  (*dlg).YesNoCancel(1);
  (*dlg).PickSave(xlsx.string());
  ASSERT_TRUE(io->IoDailyExcelBnClick());
  // The proposed name carries the date with underscores and its leading blank.
  EXPECT_NE(io->windowTitle().toStdString().find(CoName + "_出納明細表_ 109_06_30.xlsx"), std::string::npos)
      << io->windowTitle().toStdString();
  const auto rows = sheettest::ParseCsv(sheettest::ToCsv(xlsx, Dir()));
  using sheettest::CellAt;
  EXPECT_EQ(CellAt(rows, 0, 2), "T:" + RepTitle + " 109 年 06 月 30 日 出納明細表  1090630~ 1090630");
  EXPECT_EQ(CellAt(rows, 2, 7), "T:應收票據");
  // The receipt by notes, its two notes, cash, the kind outside the table, the payment.
  const std::vector<std::vector<std::string>> expected = {
      {"T:0630-1-1", "T:收", "T:+", "T:票收", "T:收票", "0", "0", "1,000", "0", "T:借"},
      {"", "T:T1", "", "", "T:[客票一]", "", "", "T:[600]", "", ""},
      {"", "T:T2", "", "", "T:[客票二]", "", "", "T:[400]", "", ""},
      {"T:0630-1-3", "T:收", "T:+", "T:現收", "T:零用", "200", "0", "0", "0", "T:借"},
      {"T:0630-1-4", "T:收", "T:+", "T:雜收", "T:其他", "0", "0", "0", "0", "T:借"},
      {"T:0630-2-1", "T:支", "T:-", "T:票付", "T:開票", "0", "0", "0", "500", "T:貸"},
      {"", "T:T4", "", "", "T:(付租)(房東)", "", "", "", "T:[500]", ""},
      {"T:借方合計：", "", "", "", "1,250", "", "", "", "", ""},
      {"T:貸方合計：", "", "", "", "500", "", "", "", "", ""},
      {"", "", "", "", "T:增加合計：", "200", "0", "1,000", "500", ""},
      {"", "", "", "", "T:減少合計：", "0", "0", "0", "0", ""},
      {"", "", "", "", "T:合計：", "200", "0", "1,000", "500", ""}};
  // The expected rows start at sheet row 4, below the headings. In the fifth one the 雜收 line has 0
  // in all four money columns, yet its 50 is part of the 1,250 debit total.
  for (size_t r = 0; r < expected.size(); ++r)
    for (size_t c = 0; c < expected[r].size(); ++c) EXPECT_EQ(CellAt(rows, 4 + r, c), expected[r][c]) << r << "," << c;
  // Nothing may follow the last total row.
  EXPECT_EQ(CellAt(rows, 4 + expected.size(), 0), "");
  ExpectTablesBack();

  // An empty range: the heading rows and five zero total rows from row 5.
  io->IoDateEd1->setText("1090701");
  io->IoDateEd2->setText("1090701");
  (*dlg).YesNoCancel(0);
  (*dlg).PickSave(xlsx.string());
  ASSERT_TRUE(io->IoDailyExcelBnClick());
  const auto empty = sheettest::ParseCsv(sheettest::ToCsv(xlsx, Dir()));
  // With no lines the totals move up to rows 4 to 8, directly below the headings.
  EXPECT_EQ(CellAt(empty, 4, 0), "T:借方合計：");
  EXPECT_EQ(CellAt(empty, 4, 4), "0");
  EXPECT_EQ(CellAt(empty, 8, 4), "T:合計：");
  EXPECT_EQ(CellAt(empty, 8, 5), "0");
  EXPECT_EQ(CellAt(empty, 9, 0), "");

  // Cancel in the save box writes nothing and puts the tables back.
  fs::remove(xlsx);
  (*dlg).YesNoCancel(1);
  (*dlg).PickSave(std::nullopt);
  // The old file was removed above, so the check that follows would notice one written in spite of
  // the cancel.
  EXPECT_FALSE(io->IoDailyExcelBnClick());
  EXPECT_FALSE(fs::exists(xlsx));
  // The cancel comes after the question was answered with yes, so this covers leaving the export
  // halfway.
  ExpectTablesBack();
}

}  // namespace
