// The journal page offscreen on real tables: the view ranges, the sorts, the record filter,
// the jump to the voucher, the parent-account search and the journal print.
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <cstdlib>

#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "printing/DailyRep.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/BooksFixture.h"

namespace {

// These three columns identify an entry in the expected lists, e.g. "1090105|1|2" for item 2 of
// voucher 1 on that date.
const std::vector<std::string> kKey{"傳票日期", "傳票日張", "傳票項號"};

class DailyTest : public BooksTest {
 protected:
  // JournalPrint switches this global to "C"; it goes back to "A" so that later tests print the
  // standard layout.
  void TearDown() override {
    RepTp_Trans = "A";
    BooksTest::TearDown();
  }
  // A given longNote replaces the summary of the 1090120 entry, so the print test can force a
  // second line without changing the rows the other tests expect.
  void OpenJournal(const std::string& longNote = "") {
    Open([&] {
      // The third value is the can-input flag: 1 and 11 are parent accounts with "0", the other
      // three take entries.
      for (const auto& [no, name, can] : {std::tuple{"1", "資產", "0"}, {"11", "流動資產", "0"}, {"1101", "現金", "1"},
                                          {"4101", "收入", "1"}, {"5101", "費用", "1"}})
        Account("1", no, name, {{FldCanInput, can}});
      Header("1", " 1090105", 1);
      Header("1", " 1090105", 2);
      Entry("1", " 1081231", 1, 1, "1101", "借", 10);
      Entry("1", " 1090105", 1, 1, "1101", "借", 100, {{FldNote, "房租"}});
      Entry("1", " 1090105", 1, 2, "4101", "貸", 100, {{FldFlowNo, "F02"}});
      // This entry sits on the parent account 11 on purpose: it is the one the parent-account
      // search has to find.
      Entry("1", " 1090105", 2, 1, "11", "借", 50, {{FldFlowNo, "F09"}});
      Entry("1", " 1090120", 1, 1, "5101", "借", 30, {{FldFlowNo, "F01"}, {FldNote, longNote.empty() ? "文具" : longNote}});
      // The entries of 1081231, 1091231 and 1100101 lie on both sides of the year's edges, so a
      // year range that is off by one day shows up.
      Entry("1", " 1091231", 1, 1, "1101", "貸", 30);
      Entry("1", " 1100101", 1, 1, "1101", "借", 5);
      Entry("2", " 1090105", 1, 1, "1101", "借", 999);
    });
    ShowPage("DailyTs");
  }
  std::vector<std::string> Journal() { return Shown(ac->Daily_, kKey); }
  // Date order over three years; the entry of company 2 is left out because the journal shows
  // company 1 alone.
  const std::vector<std::string> all{"1081231|1|1", "1090105|1|1", "1090105|1|2", "1090105|2|1",
                                     "1090120|1|1", "1091231|1|1", "1100101|1|1"};
  void PrintJournal() {
    trans->noPreviewChk->setChecked(true);
    Click(trans->DailyRepBn);
  }
};

TEST_F(DailyTest, ViewRangesFollowTheSpins) {
  OpenJournal();
  EXPECT_EQ(Journal(), all);
  // item is the view button to press, dayNo the text typed as voucher number, dayNoAfter what the
  // box must show once the view has been applied.
  struct Case {
    int item, year, month, day;
    std::string dayNo;
    std::vector<std::string> rows;
    std::string dayNoAfter;
  };
  // Views 1 to 4 narrow from year to month, day and single voucher, and 0 shows everything. For
  // 109/1/5 the month view drops 1091231, the day view also drops 1090120, and voucher 2 leaves
  // one row.
  const Case cases[] = {
      // The year in four places, right-aligned: " 1090000" to " 1091231".
      {1, 109, 1, 5, "1", {"1090105|1|1", "1090105|1|2", "1090105|2|1", "1090120|1|1", "1091231|1|1"}, "1"},
      {2, 109, 1, 5, "1", {"1090105|1|1", "1090105|1|2", "1090105|2|1", "1090120|1|1"}, "1"},
      {3, 109, 1, 5, "1", {"1090105|1|1", "1090105|1|2", "1090105|2|1"}, "1"},
      {4, 109, 1, 5, "2", {"1090105|2|1"}, "2"},
      // A blank day number is voucher 1.
      {4, 109, 1, 5, "", {"1090105|1|1", "1090105|1|2"}, "1"},
      {0, 109, 1, 5, "", all, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    trans->Daily_AcDaynoEd->setText(QString::fromStdString(c.dayNo));
    Click(trans->Daily_ViewRg->Button(c.item));
    // No query button is pressed after the spins change, so the list has to follow them by itself.
    trans->Daily_YearSe->setValue(c.year);
    trans->Daily_MonthSe->setValue(c.month);
    trans->Daily_DaySe->setValue(c.day);
    EXPECT_EQ(Journal(), c.rows);
    EXPECT_EQ(trans->Daily_AcDaynoEd->text().toStdString(), c.dayNoAfter);
  }
  // A sort other than by date shows the whole pair, whatever the view.
  Click(trans->Daily_ViewRg->Button(3));
  // The day view alone would leave three rows here; sorted by summary, all seven must appear.
  trans->DailyKeyBox->setCurrentIndex(3);
  EXPECT_EQ(Journal().size(), all.size());
  EXPECT_EQ(ac->Daily_.FieldByName(FldNote).AsString(), "");  // blank summaries sort first
  trans->DailyKeyBox->setCurrentIndex(1);
  // Sorted by account, "11" comes before "1101" because it is a prefix of it.
  EXPECT_EQ(Shown(ac->Daily_, {FldAcNo}).front(), "11");
}

TEST_F(DailyTest, RecordFilterAndRestore) {
  OpenJournal();
  // edits maps the object name of a box to the text typed into it; boxes not named stay empty.
  struct Case {
    std::map<std::string, std::string> edits;
    std::vector<std::string> rows;
  };
  // An upper bound alone lets blank codes through, so F05 removes just the F09 entry. A lower
  // bound rejects them, so F02 keeps F02 and F09 but neither F01 nor the entries without a code.
  const Case cases[] = {
      // Only an upper counterparty bound: larger codes go, entries without a code stay.
      {{{"Daily_FlowNo2Ed", "F05"}}, {"1081231|1|1", "1090105|1|1", "1090105|1|2", "1090120|1|1", "1091231|1|1", "1100101|1|1"}},
      // Whole codes compare: "11" as the upper bound rejects 1101.
      {{{"Daily_Acno2Ed", "11"}}, {"1090105|2|1"}},
      {{{"Daily_AcnoEd", "4"}}, {"1090105|1|2", "1090120|1|1"}},
      {{{"Daily_NoteEd", "房租"}}, {"1090105|1|1"}},
      {{{"Daily_FlowNo1Ed", "F02"}}, {"1090105|1|2", "1090105|2|1"}},
      {{{"Daily_DateStartEd", "1090106"}, {"Daily_DateEndEd", "1091231"}}, {"1090120|1|1", "1091231|1|1"}},
  };
  const char* edits[] = {"Daily_NoteEd",    "Daily_AcnoEd",    "Daily_Acno2Ed",  "Daily_DateStartEd", "Daily_DateEndEd",
                         "Daily_FlowNo1Ed", "Daily_FlowNo2Ed", "Daily_DepNo1Ed", "Daily_DepNo2Ed"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits.begin()->first);
    // Every box is emptied first, or the bounds of the case before would still narrow this one.
    for (const char* e : edits) trans->findChild<QLineEdit*>(e)->clear();
    for (const auto& [e, v] : c.edits) trans->findChild<QLineEdit*>(QString::fromStdString(e))->setText(QString::fromStdString(v));
    Click(trans->DailyQryBn);
    EXPECT_EQ(Journal(), c.rows);
  }
  // The typed bounds were normalised.
  EXPECT_EQ(trans->Daily_DateStartEd->text().toStdString(), " 1090106");
  Click(trans->DailyQryBn2);
  EXPECT_EQ(Journal(), all);
  // A bad bound stops with its message and leaves the list as it was.
  trans->Daily_DateStartEd->setText("1091340");
  // 1091340 has month 13 and day 40, so the query must stop before it touches the list.
  Click(trans->DailyQryBn);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Journal(), all);
}

TEST_F(DailyTest, ParentAccountsAndTheJumpToTheVoucher) {
  OpenJournal();
  ac->Daily_.First();
  // From 1081231 the search passes entries on 1101, 1101 and 4101 and stops at voucher 2 of
  // 1090105, the one on account 11.
  Click(trans->DailyFindAnoBn);
  EXPECT_EQ(Trim(ac->Daily_.FieldByName(FldAcNo).AsString()), "11");
  // On a parent row it stays.
  Click(trans->DailyFindAnoBn);
  EXPECT_EQ(Trim(ac->Daily_.FieldByName(FldAcDate).AsString()), "1090105");
  EXPECT_EQ(ac->Daily_.FieldByName(FldAcDayNo).AsInteger(), 2);

  // Enter in the grid: the voucher page on that entry.
  ac->Daily_.First();
  ac->Daily_.Next();
  ac->Daily_.Next();  // 1090105 / 1 / 2
  trans->DailyDg->setFocus();
  // The key goes to the grid itself, and the events are then processed so that the page change is
  // complete before it is checked.
  QTest::keyClick(trans->DailyDg, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(trans->Pgc->currentWidget(), trans->Page("ChkrTs"));
  EXPECT_EQ(trans->TransDayEd->text().toStdString(), " 1090105");
  // Both tables have to move: the header to voucher 1 and the entries to item 2 within it.
  EXPECT_EQ(ac->Ac_.FieldByName(FldAcDayNo).AsInteger(), 1);
  EXPECT_EQ(ac->AcChkr_.FieldByName(FldAcItemNo).AsInteger(), 2);
  EXPECT_EQ(Trim(ac->AcChkr_.FieldByName(FldAcNo).AsString()), "4101");
}

TEST_F(DailyTest, JournalPrint) {
  OpenJournal("支付文具用品費用及辦公室雜項支出共計三十元整另附收據影本一張以備查核之用謹此說明");
  // An empty journal prints no page.
  trans->Daily_NoteEd->setText("沒有這個摘要");
  Click(trans->DailyQryBn);
  PrintJournal();
  // A report object exists even when there was nothing to print; it just has no pages.
  ASSERT_TRUE(trans->DailyRep);
  EXPECT_TRUE(trans->DailyRep->Report().Model().pages.empty());
  Click(trans->DailyQryBn2);

  PrintJournal();
  // m and p refer into the report held by trans->DailyRep, so they are read before the next print.
  const report::PageModel& m = trans->DailyRep->Report().Model();
  ASSERT_EQ(m.pages.size(), 1u);
  const report::Page& p = m.pages[0];
  // Voucher and item numbers are padded to three places in this layout.
  EXPECT_NE(p.FindText(" 1090105-  1-  2"), nullptr);
  EXPECT_NE(p.FindText("第1頁"), nullptr);
  // The long summary takes two lines in a band of 36; the others one line in 20.
  std::vector<const report::TextItem*> dates;
  for (const report::TextItem* t : p.Texts())
    if (t->control == "DailyRep_DateLb") dates.push_back(t);
  ASSERT_EQ(dates.size(), all.size());
  // The distance between two dates is the height of the upper band: row 3 has a one-line summary,
  // row 4 is 1090120 with the long one.
  EXPECT_NEAR(dates[4]->box.y - dates[3]->box.y, 20, 0.5);
  EXPECT_NEAR(dates[5]->box.y - dates[4]->box.y, 36, 0.5);
  int secondLines = 0;
  // The comparison counts as 0 or 1, so the sum is the number of second lines that hold text.
  for (const report::TextItem* t : p.Texts()) secondLines += t->control == "DailyRep_Note2Lb" && !t->text.empty();
  EXPECT_EQ(secondLines, 1);
  const std::string pdf = start.Dir + "/daily.pdf";
  ASSERT_TRUE(trans->DailyRep->Report().ExportPdf(pdf));
  // This needs the pdftotext tool on the path; a nonzero exit status ends the test here.
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
  const std::string text = ReadBig5(pdf + ".txt");
  EXPECT_NE(text.find("支付文具"), std::string::npos);
  // The long summary starts with 支付文具 and ends with 說明, so finding both shows that the PDF did not
  // cut it off.
  EXPECT_NE(text.find("說明"), std::string::npos) << text;

  // The "C" layout asks for the first page number; 0 numbers from 0.
  RepTp_Trans = "C";
  (*dlg).Type("0");
  PrintJournal();
  const report::Page& c = trans->DailyRep->Report().Model().pages.at(0);
  EXPECT_NE(c.FindText("第0頁"), nullptr);
  EXPECT_EQ(c.FindControl("DailyRep_AcNoLb"), nullptr);
  // Layout C writes the date, then month and day with a three-digit voucher number: 0105 and 001.
  EXPECT_NE(c.FindText(" 1090105   0105001"), nullptr);
  EXPECT_EQ(trans->windowTitle().toStdString(), "RepTp_Trans=[C][望海苑]");
  // Cancelled, nothing prints.
  (*dlg).CancelInput();
  // The report from the "C" print is remembered; a cancelled page number question must leave that
  // same object in place.
  auto before = trans->DailyRep;
  PrintJournal();
  EXPECT_EQ(trans->DailyRep, before);
}

TEST_F(DailyTest, Layout) {
  OpenJournal();
  // The check returns its findings as a list, which is printed when it is not empty.
  const auto problems = CheckPageLayout(trans->Page("DailyTs"), "Trans_DailyTs_Journal");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
