// The journal page 日記帳 on real tables: the record filter's criteria, the sort keys, the
// current-voucher colour, the quick sum, the print's flowing columns and underlines, the
// workbook read back by LibreOffice, editing under 可修改, and the page's layout.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "platform/report/Report.h"
#include "printing/IoDailyRep.h"
#include "printing/RepHost.h"
#include "tests/cashier/PrintFixture.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace fs = std::filesystem;

namespace {

using L = IoLine;

// Each test calls Books first: it starts the tables, fills them and shows the window, and
// ChooseType and Count work on the io and dm that exist only after that. The six lines it stores
// are the base of the expected counts and sums below.
class IoDailyTest : public IoPrintTest {
 protected:
  // Two receipts, a payment and a transfer, with a separator line.
  void Books() {
    Start();
    AddCashCompany("1", "青松");
    Header(" 1090601", 1, "收");
    Header(" 1090602", 1, "支");
    Header(" 1090603", 1, "轉");
    Header(" 1090604", 1, "收");
    // The values run: voucher date, number of the voucher within its day, item, type, money kind,
    // debit or credit, sign, amount, account, note, vendor, flow number. The notes of items 1 and
    // 3 differ only in letter case, which the case-sensitive criterion needs.
    Line({" 1090601", 1, 1, "收", "現收", "借", "+", "1000", "1101", "Rent ABC", "甲商", "F1"});
    // The separator is a stored line like the others, with a credit side and an account, so it
    // counts among the six. It has no sign and an amount of 0.
    Line({" 1090601", 1, 2, "收", "----", "貸", "", "0", "4101", "------"});
    Line({" 1090601", 1, 3, "收", "現收", "貸", "+", "1000", "4101", "rent abc", "乙商", "F2"});
    Line({" 1090602", 1, 1, "支", "現付", "貸", "-", "300", "1101", "文具", "甲商", "F3"});
    Line({" 1090603", 1, 1, "轉", "帳入", "借", "+", "50", "1102", "轉帳", "", ""});
    Line({" 1090604", 1, 1, "收", "帳入", "借", "+", "70", "1102", "利息", "", ""});
    Show();
    // The page is brought to the front and pending events are run, so the clicks and the layout
    // check meet a page that is really shown.
    io->Pgc->setCurrentWidget(io->Page("IoDayTs"));
    QApplication::processEvents();
  }
  // The click runs the button's handlers as a user's click would. Indexes used here: 0 is 收, 1 is
  // 支, 3 is 全.
  void ChooseType(int i) { io->IoDailyRg->Button(i)->click(); }
  // Refreshes first, so the number reflects the filter now in force and not rows read earlier.
  int Count() {
    dm->IoDaily_.Refresh();
    return static_cast<int>(dm->IoDaily_.RecordCount());
  }
};

TEST_F(IoDailyTest, CriteriaInForce) {
  Books();
  ChooseType(3);  // 全
  EXPECT_EQ(Count(), 6) << "全 lists every type";
  // Each case types its criteria through a lambda and names how many of the six lines must remain.
  // The account range 1102 to 4100 keeps the transfer and the last receipt, 4101 lying just above
  // it. The flow range F2 to F3 keeps item 3 and the payment.
  struct Case {
    const char* what;
    std::function<void()> set;
    int lines;
  } cases[] = {
      {"a note of two blanks is not in force", [&] { io->IoDaily_NoteEd->setText("  "); }, 6},
      {"three blanks are", [&] { io->IoDaily_NoteEd->setText("   "); }, 0},
      {"the note case-sensitive", [&] { io->IoDaily_NoteEd->setText("abc"); }, 1},
      {"the note folded when the box is off",
       [&] {
         // The box is switched off inside the case because the loop ticks it again before every
         // case. Both "Rent ABC" and "rent abc" then match.
         io->IoDaily_Note_CsChk->setChecked(false);
         io->IoDaily_NoteEd->setText("abc");
       },
       2},
      {"vendor contains", [&] { io->IoDaily_FirmEd->setText("甲"); }, 2},
      {"account range", [&] { io->IoDaily_AcNoEd->setText("1102"), io->IoDaily_AcNo2Ed->setText("4100"); }, 2},
      {"flow range", [&] { io->IoDaily_FlowNoEd->setText("F2"), io->IoDaily_FlowNo2Ed->setText("F3"); }, 2},
      {"date range", [&] { io->IoDaily_DateEd->setText("1090602"), io->IoDaily_Date2Ed->setText("1090603"); }, 2},
      {"money kind", [&] { io->IoDaily_MnyTpBox->setCurrentText("帳入"); }, 2},
      {"the separator item matches no line", [&] { io->IoDaily_MnyTpBox->setCurrentText("------"); }, 0},
  };
  for (const Case& c : cases) {
    // Every edit is emptied so that no criterion of the case before narrows this one. The casts
    // give the braced list a single element type, without which the loop could not deduce it.
    for (QLineEdit* e : {static_cast<QLineEdit*>(io->IoDaily_NoteEd), static_cast<QLineEdit*>(io->IoDaily_FirmEd),
                         static_cast<QLineEdit*>(io->IoDaily_AcNoEd), static_cast<QLineEdit*>(io->IoDaily_AcNo2Ed),
                         static_cast<QLineEdit*>(io->IoDaily_FlowNoEd), static_cast<QLineEdit*>(io->IoDaily_FlowNo2Ed),
                         static_cast<QLineEdit*>(io->IoDaily_DateEd), static_cast<QLineEdit*>(io->IoDaily_Date2Ed)})
      e->clear();
    io->IoDaily_Note_CsChk->setChecked(true);
    io->IoDaily_MnyTpBox->setCurrentIndex(0);
    // The lambda must run after the reset, which would wipe its values, and before the query
    // button, which applies them.
    c.set();
    io->IoDaily_QryBn->click();
    EXPECT_EQ(Count(), c.lines) << c.what;
  }
  // The last case left the box on the separator item, which matches no line, so it goes back to
  // the first item before the dates are tried.
  io->IoDaily_MnyTpBox->setCurrentIndex(0);
  io->IoDaily_DateEd->setText("1090602");
  io->IoDaily_QryBn->click();
  // Seven digits were typed; the field now shows the eight-character form with a leading blank,
  // the same form the tables store.
  EXPECT_EQ(io->IoDaily_DateEd->text().toStdString(), " 1090602") << "a good date is written back normalised";
  io->IoDaily_DateEd->clear();
  io->IoDaily_unQryBn->click();
  EXPECT_EQ(Count(), 6) << "還 原 drops the criteria";

  // A wrong date changes nothing.
  io->IoDaily_DateEd->setText("1091399");
  (*dlg).Clear();
  // The date has month 13 and day 99. The message list was emptied just before, so exactly one
  // message must come from this click.
  io->IoDaily_QryBn->click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Wrong Date"), std::string::npos);
  EXPECT_EQ(Count(), 6);
  EXPECT_FALSE(dm->IoDaily_.Filtered()) << "還 原 stays";
  // The rejected text stays in the field as typed, without the leading blank a good date receives.
  EXPECT_EQ(io->IoDaily_DateEd->text().toStdString(), "1091399");

  // The type and the text filter of the table (the query page's) must both accept a line.
  io->IoDaily_DateEd->clear();
  dm->IoDaily_.SetFilter("科目 = '1101'");
  // Four lines are 收 and two lines are on 1101, but only item 1 of the first voucher is both.
  // Either filter working alone would give 4 or 2.
  ChooseType(0);
  EXPECT_EQ(Count(), 1) << "收 and 1101";
  dm->IoDaily_.SetFilter("");
}

TEST_F(IoDailyTest, SortKeysAndCurrentVoucherColour) {
  Books();
  ChooseType(3);
  // Sorted by account. The first line is on 1101 in voucher order too, so it is the last line that
  // tells the orders apart: 4101 here, 1102 in voucher order.
  io->IoChkrKeyBox->setCurrentIndex(1);
  TsTable& d = dm->IoDaily_;
  d.First();
  EXPECT_EQ(d.FieldByName("科目").AsString(), "1101");
  d.Last();
  EXPECT_EQ(d.FieldByName("科目").AsString(), "4101");
  io->IoChkrKeyBox->setCurrentIndex(0);
  // Moving to the first line also sets the current voucher's date and day number, which the two
  // checks read and the colouring below depends on.
  d.First();
  EXPECT_EQ(CurIoDailyDate, " 1090601");
  EXPECT_EQ(CurIoDailyDayNo, 1);
  // Rows 0..2 are the first voucher; row 3 is another.
  for (auto [row, lit] : {std::pair{0, true}, {2, true}, {3, false}}) {
    // The draw handler is called directly with a canvas and a state that names only the row, so
    // the brush it chose can be read without painting the screen. Row 2 shows that the colour
    // covers the whole voucher, and row 3 that it stops there.
    TsCellCanvas c;
    TsCellState st;
    st.Row = row;
    TIoForm::IoDailyDgDrawColumnCell(*io->IoDailyDg, c, st);
    EXPECT_EQ(c.Brush == QColor(240, 202, 166), lit) << row;
  }
}

TEST_F(IoDailyTest, QuickSum) {
  Books();
  ChooseType(0);  // 收: 1000 + 1000 + 70 increase, the separator not counted
  io->TestMnyBn->click();
  EXPECT_EQ(io->AddMnyLb->text().toStdString(), "2,070");
  EXPECT_EQ(io->SubMnyLb->text().toStdString(), "0");
  // All types add the transfer: 2,070 + 50 = 2,120. The payment of 300 is the only decrease,
  // leaving 2,120 - 300 = 1,820.
  ChooseType(3);
  io->TestMnyBn->click();
  EXPECT_EQ(io->AddMnyLb->text().toStdString(), "2,120");
  EXPECT_EQ(io->SubMnyLb->text().toStdString(), "300");
  EXPECT_EQ(io->SumMnyLb->text().toStdString(), "1,820");
  // After the sum the table's controls and its data source must be enabled, or the grid would stop
  // following the table.
  EXPECT_FALSE(dm->IoDaily_.ControlsDisabled());
  EXPECT_TRUE(dm->IoDailyDs.Enabled());
  // The labels still hold the sums of all types, so the zeros expected below show that an empty
  // set overwrites old figures.
  io->IoDaily_NoteEd->setText("nothing like it");
  io->IoDaily_QryBn->click();
  io->TestMnyBn->click();
  for (QLabel* l : {io->AddMnyLb, io->SubMnyLb, io->SumMnyLb}) EXPECT_EQ(l->text().toStdString(), "0");
}

TEST(IoDailyColumns, FlowingLefts) {
  // With every column shown, each left is the previous left plus the previous width plus a gap of
  // 3: 97 + 50 + 3 = 150.
  printing::TIoDailyRepOptions all;
  std::vector<int> lefts;
  for (const auto& c : printing::IoDailyColumns(all)) lefts.push_back(c.left);
  EXPECT_EQ(lefts, (std::vector<int>{97, 150, 263, 283, 451, 525, 571, 635}));
  printing::TIoDailyRepOptions none;
  none.show.fill(false);
  const auto off = printing::IoDailyColumns(none);
  // A hidden column has width 0 but keeps its gap, so two of them in front give 97 + 0 + 3 + 0 + 3
  // = 103.
  EXPECT_EQ(off[2].left, 103);
  EXPECT_FALSE(off[0].printed);
  EXPECT_EQ(off[0].width, 0);
  printing::TIoDailyRepOptions typed;
  typed.widths[printing::kIoDailyAcNo] = "abc";
  typed.widths[printing::kIoDailyAcName] = "20";
  const auto t = printing::IoDailyColumns(typed);
  EXPECT_EQ(t[0].width, 50) << "not a number: the default";
  EXPECT_EQ(t[1].width, 20);
  // The bad first width falls back to 50 and the second is the typed 20, so the third column
  // starts at 173.
  EXPECT_EQ(t[2].left, 97 + 50 + 3 + 20 + 3);
}

TEST_F(IoDailyTest, PrintTitleSumsAndCreditUnderline) {
  Books();
  ChooseType(3);
  io->Io_noPreviewChk->setChecked(true);
  io->IoDailyRepBn->click();
  ASSERT_EQ(models.size(), 1u);
  const report::PageModel& m = models[0];
  ASSERT_EQ(m.pages.size(), 1u);
  const report::Page& p = m.pages[0];
  EXPECT_NE(p.FindText(RepTitle + "   日  記  帳 (全)"), nullptr);
  // Each credit line's 借貸 and 金額 cells are underlined; a debit line's are not.
  auto lineUnder = [&p](const report::TextItem* t) {
    // A line counts as the underline when it is horizontal, lies within 16 units below the top of
    // the text's box and spans the box to within 1 unit on both sides. The limit of 100 on its
    // length leaves out the long rules across the page.
    for (const report::Item& it : p.items)
      if (auto* l = std::get_if<report::LineItem>(&it))
        if (l->y1 == l->y2 && l->y1 >= t->box.y && l->y1 <= t->box.y + 16 && l->x1 <= t->box.x + 1 &&
            l->x2 >= t->box.Right() - 1 && l->x2 - l->x1 < 100)
          return true;
    return false;
  };
  int credit = 0, debit = 0;
  for (const report::TextItem* t : p.Texts()) {
    if (t->control != "IoDailyRep_DcTx") continue;
    (t->text == "貸" ? credit : debit) += 1;
    EXPECT_EQ(lineUnder(t), t->text == "貸") << t->text << " at " << t->box.y;
  }
  // The three credit lines are the separator, item 3 of the first voucher and the payment. The
  // separator is printed and underlined like the others, and so its amount is among the three
  // counted next.
  EXPECT_EQ(credit, 3);
  EXPECT_EQ(debit, 3);
  int underlinedAmounts = 0;
  for (const report::TextItem* t : p.Texts())
    if (t->control == "IoDailyRep_MnyTx" && lineUnder(t)) ++underlinedAmounts;
  EXPECT_EQ(underlinedAmounts, 3);
  // Sums: the separator counts nowhere.
  EXPECT_NE(p.FindText("2,120"), nullptr);  // debit and increase
  // Credits are 1,000 from item 3 and 300 from the payment; the separator adds 0.
  EXPECT_NE(p.FindText("1,300"), nullptr);  // credit
  EXPECT_NE(p.FindText("1,820"), nullptr);  // net
  const auto* dc = p.FindControl("IoDailyRep_DcTx");
  ASSERT_NE(dc, nullptr);

  // All optional columns off: only date, numbers and 借貸, that at 103.
  for (QCheckBox* c : {io->IoDailyRep_AcNoChk, io->IoDailyRep_AcNameChk, io->IoDailyRep_NoteChk, io->IoDailyRep_MnyChk,
                       io->IoDailyRep_CustomerChk, io->IoDailyRep_BankAccountChk, io->IoDailyRep_RmnyChk})
    c->setChecked(false);
  // Only the payment is of type 支, so the second print holds one line.
  ChooseType(1);
  io->IoDailyRepBn->click();
  ASSERT_EQ(models.size(), 2u);
  const report::Page& q = models[1].pages.at(0);
  EXPECT_NE(q.FindText(RepTitle + "   日  記  帳 (支)"), nullptr);
  EXPECT_EQ(q.FindControl("IoDailyRep_NoteTx"), nullptr);
  EXPECT_EQ(q.FindControl("IoDailyRep_MnyTx"), nullptr);
  const auto* dc2 = q.FindControl("IoDailyRep_DcTx");
  const auto* date2 = q.FindControl("IoDailyRep_DateTx");
  ASSERT_TRUE(dc2 && date2);
  // The distance between two controls is compared instead of a position, so the page margin
  // cancels out. The tolerance of 10 allows for text centred in its column.
  EXPECT_NEAR(dc2->box.x - date2->box.x, 103 - 5, 10) << "借貸 at 103, centred in its 17";
  EXPECT_FALSE(dm->IoDaily_.ControlsDisabled());
  EXPECT_NE(report_test::PdfToText(pdfs[0].string()).find("Rent ABC"), std::string::npos);
  // The payment's note is 文具 and its line is on this print, so the text can be absent only because
  // its column is off.
  EXPECT_EQ(report_test::PdfToText(pdfs[1].string()).find("文具"), std::string::npos) << "摘要 off";
}

TEST_F(IoDailyTest, WorkbookReadsBack) {
  Books();
  ChooseType(0);
  TsTable& d = dm->IoDaily_;
  // Only the right end of the date is trimmed, so the blank in front of an ROC date stays in the
  // proposed name.
  const std::string expectedName = CoName + "_出納日記帳_" + TrimRight(TodayYmd) + ".xlsx";
  // Without that leading blank the title check below would prove nothing about it.
  ASSERT_EQ(TodayYmd.substr(0, 1), " ") << "ROC style in the fixture";
  const fs::path xlsx = Dir() / "journal.xlsx";
  (*dlg).PickSave(xlsx.string());
  ASSERT_TRUE(io->IoDaily_ExcelBnClick());
  EXPECT_EQ(fs::path(BaseDm->SaveFileBox.FileName).filename().string(), "journal.xlsx");
  // The file is saved under the picked name, while the window title carries the proposed one.
  EXPECT_NE(io->windowTitle().toStdString().find(expectedName), std::string::npos) << "with the date's leading blank";
  // Text cells come back with "T:" in front and number cells without it, so the checks also tell
  // the cell types apart. Rows and columns count from 0.
  const auto rows = sheettest::ParseCsv(sheettest::ToCsv(xlsx, Dir()));
  using sheettest::CellAt;
  EXPECT_EQ(CellAt(rows, 0, 2), "T:" + RepTitle + "   出納日記帳   ~");
  EXPECT_EQ(CellAt(rows, 2, 0), "T:科目");
  EXPECT_EQ(CellAt(rows, 2, 17), "T:Amt");
  // 收 lines in voucher order: 1090601 items 1, 2, 3, then 1090604.
  EXPECT_EQ(CellAt(rows, 4, 0), "T:1101");
  EXPECT_EQ(CellAt(rows, 4, 4), "T: 1090601");
  EXPECT_EQ(CellAt(rows, 4, 6), "1") << "a number cell";
  EXPECT_EQ(CellAt(rows, 4, 7), "T:Rent ABC");
  EXPECT_EQ(CellAt(rows, 4, 8), "1,000");
  EXPECT_EQ(CellAt(rows, 4, 9), "T:借");
  EXPECT_EQ(CellAt(rows, 5, 3), "T:----");
  EXPECT_EQ(CellAt(rows, 7, 0), "T:1102");
  EXPECT_EQ(CellAt(rows, 7, 12), "") << "a blank field is an empty cell";
  // Four lines fill rows 4 to 7. An empty row 8 shows that the payment and the transfer were left
  // out.
  EXPECT_EQ(CellAt(rows, 8, 0), "");
  EXPECT_TRUE(dm->IoDailyDs.Enabled());
  EXPECT_EQ(d.FieldByName("憑單項號").AsInteger(), 1) << "back on the first line";
  (*dlg).PickSave(std::nullopt);
  // The first export's file is removed, so finding no file afterwards proves that the cancelled
  // export wrote none.
  fs::remove(xlsx);
  EXPECT_FALSE(io->IoDaily_ExcelBnClick());
  EXPECT_FALSE(fs::exists(xlsx));
}

TEST_F(IoDailyTest, EditKeepsLinesInsideVouchers) {
  Books();
  ChooseType(0);
  io->IoDailyEditChk->click();
  EXPECT_FALSE(io->IoDailyDg->ReadOnly);
  TsTable& d = dm->IoDaily_;
  // The field names are separated by semicolons and the values follow in the same order.
  ASSERT_TRUE(d.Locate("憑單日期;憑單項號", {db::Value(" 1090601"), db::Value(3)}));
  // A line moved to a date with no voucher is refused and stays in edit.
  d.Edit();
  d.FieldByName("憑單日期").SetAsString(" 1090620");
  (*dlg).Clear();
  // The post goes through the navigator's button, so a refusal reaches the user as a message while
  // the table stays in edit.
  io->IoDailyDn->BtnClick(TsDbNavigator::nbPost);
  EXPECT_EQ(d.State(), db::DataSetState::Edit);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("1090620"), std::string::npos) << Messages()[0];
  // Drops the refused date. The cursor stays on item 3, which the next edit changes.
  d.Cancel();
  // A change of amount recomputes the voucher's header.
  d.Edit();
  d.FieldByName("金額").SetAsFloat(400);
  io->IoDailyDn->BtnClick(TsDbNavigator::nbPost);
  EXPECT_EQ(d.State(), db::DataSetState::Browse);
  // A table object of its own reads the headers from Io.DB, so the checks see what was stored.
  db::Table io1(base->dbm, "Io.DB");
  io1.Open();
  ASSERT_TRUE(io1.Locate("憑單日期;憑單日張", {db::Value(" 1090601"), db::Value(1)}));
  // Item 1 still has 1000 and item 3 now 400; both are 現收 and count as cash.
  EXPECT_EQ(io1.FieldByName("現金").AsFloat(), 1400);
  // Moved to the voucher of 1090604: both headers follow.
  ASSERT_TRUE(d.Locate("憑單日期;憑單項號", {db::Value(" 1090601"), db::Value(3)}));
  d.Edit();
  d.FieldByName("憑單日期").SetAsString(" 1090604");
  // Item 1 of that voucher is taken, so the moved line becomes item 2. Its day number 1 already
  // fits the target.
  d.FieldByName("憑單項號").SetAsInteger(2);
  io->IoDailyDn->BtnClick(TsDbNavigator::nbPost);
  io1.Refresh();
  ASSERT_TRUE(io1.Locate("憑單日期;憑單日張", {db::Value(" 1090601"), db::Value(1)}));
  EXPECT_EQ(io1.FieldByName("現金").AsFloat(), 1000);
  ASSERT_TRUE(io1.Locate("憑單日期;憑單日張", {db::Value(" 1090604"), db::Value(1)}));
  // Only the moved 400 is cash here; the 70 already on this voucher is 帳入 and stays out of the
  // field.
  EXPECT_EQ(io1.FieldByName("現金").AsFloat(), 400);
  // A delete recomputes too.
  ASSERT_TRUE(d.Locate("憑單日期;憑單項號", {db::Value(" 1090604"), db::Value(2)}));
  // Deleted through the table itself and not the navigator, and the header must still follow. The
  // 帳入 line remains, yet the cash falls to 0.
  d.Delete();
  io1.Refresh();
  ASSERT_TRUE(io1.Locate("憑單日期;憑單日張", {db::Value(" 1090604"), db::Value(1)}));
  EXPECT_EQ(io1.FieldByName("現金").AsFloat(), 0);
  // A new row takes the pair.
  d.Append();
  EXPECT_EQ(d.FieldByName("CoNo").AsString(), "1");
  EXPECT_EQ(d.FieldByName("Tp").AsString(), "A");
  // Cancelling keeps the unfinished row out of the table.
  d.Cancel();
  io->IoDailyEditChk->click();
  EXPECT_TRUE(io->IoDailyDg->ReadOnly);
}

TEST_F(IoDailyTest, PageFits) {
  // The books are loaded so that the layout is checked with lines in the grid.
  Books();
  ChooseType(3);
  const auto problems = CheckPageLayout(io->Page("IoDayTs"), "Io_IoDayTs");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
