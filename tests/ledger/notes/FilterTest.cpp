// The notes page's filter, order and find on the register of the current pair.
#include <QRadioButton>

#include "data/TktRules.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/notes/NotesFixture.h"

namespace {

class NotesFilterTest : public NotesTest {
 protected:
  void SetUp() override {
    Open();
    AddNote({.no = "0001", .ioTp = "收", .due = " 1130105", .issued = " 1130101", .cashed = " 1130110", .payee = "甲",
             .acNo = "1121", .bankAcc = "111", .tick = "V", .flowNo = "F1", .firmNo = "100"});
    AddNote({.no = "0002", .ioTp = "付", .due = " 1130205", .issued = " 1130201", .payee = "O'Neil"});
    AddNote({.no = "0003", .ioTp = "付", .due = " 1130305", .issued = " 1130301", .cashed = " 1130310",
             .voided = " 1130320", .payee = "丙"});
    AddNote({.no = "0004", .ioTp = "收", .due = " 1130405", .issued = " 1130401", .cashed = " 1130420", .payee = "甲"});
    AddNote({.no = "0005", .ioTp = "收", .due = " 1130105"}, "2");  // another company's
  }
  void TearDown() override {
    delete AcTktForm;
    AcTktForm = nullptr;
    NotesTest::TearDown();
  }
  // Every criterion back to its start.
  void Clear() {
    for (QLineEdit* e : trans->Page("TktTs")->findChildren<QLineEdit*>()) e->clear();
    trans->TktRg1->SetItemIndex(2);
    trans->TktRg3->SetItemIndex(2);
    trans->TktRg4->SetItemIndex(1);
  }
};

TEST_F(NotesFilterTest, EachPartOnItsOwnAndTheStates) {
  struct Case {
    const char* what;
    int rg1, rg3, rg4;
    std::vector<std::pair<QLineEdit*, std::string>> typed;
    std::vector<std::string> listed;
  };
  TTransForm* tr = trans;
  const Case cases[] = {
      {"the defaults hide voided notes", 2, 2, 1, {}, {"0001", "0002", "0004"}},
      {"已兌 without dates: every cashed note", 2, 0, 2, {}, {"0001", "0003", "0004"}},
      {"全部 with a cashed range: those and the uncashed", 2, 2, 2,
       {{tr->TktChkDayEd, "1130101"}, {tr->TktChkDay2Ed, "1130115"}}, {"0001", "0002"}},
      {"已兌 with a range", 2, 0, 2, {{tr->TktChkDayEd, "1130301"}}, {"0003", "0004"}},
      {"未兌", 2, 1, 2, {}, {"0002"}},
      {"已廢", 2, 2, 0, {}, {"0003"}},
      {"全部 with a void range", 2, 2, 2, {{tr->TktCancelDay2Ed, "1130331"}}, {"0001", "0002", "0003", "0004"}},
      {"應收", 0, 2, 1, {}, {"0001", "0004"}},
      {"應付", 1, 2, 2, {}, {"0002", "0003"}},
      {"due range", 2, 2, 2, {{tr->TktDayEd, "1130201"}, {tr->TktDay2Ed, "1130331"}}, {"0002", "0003"}},
      {"issue range", 2, 2, 2, {{tr->TktMadeDay2Ed, "1130201"}}, {"0001", "0002"}},
      {"number range", 2, 2, 2, {{tr->TktNoEd, "0002"}, {tr->TktNoEd2, "0003"}}, {"0002", "0003"}},
      {"paying account", 2, 2, 1, {{tr->PayBankAccEd, "111"}}, {"0001"}},
      {"tick", 2, 2, 1, {{tr->TktPickEd, "V"}}, {"0001"}},
      {"counterparty", 2, 2, 1, {{tr->TktFlowNoEd, "F1"}}, {"0001"}},
      {"a payee with a quote matches literally", 2, 2, 1, {{tr->PayeeEd, "O'Neil"}}, {"0002"}},
      {"a payee that is filter syntax matches nothing", 2, 2, 1, {{tr->PayeeEd, "x' or 出納別 <> '"}}, {}},
      {"account", 2, 2, 1, {{tr->TktAcnoEd, "1121"}}, {"0001"}},
      {"vendor", 2, 2, 1, {{tr->Tkt_FirmNoEd, "100"}}, {"0001"}},
      {"a blank is no criterion", 2, 2, 1, {{tr->PayeeEd, " "}}, {"0001", "0002", "0004"}},
  };
  for (const Case& c : cases) {
    Clear();
    tr->TktRg1->SetItemIndex(c.rg1);
    tr->TktRg3->SetItemIndex(c.rg3);
    tr->TktRg4->SetItemIndex(c.rg4);
    for (const auto& [e, text] : c.typed) e->setText(QString::fromStdString(text));
    Enter(tr->Tkt_FirmNoEd, tr->Tkt_FirmNoEd->text().toStdString());
    EXPECT_EQ(Listed(), c.listed) << c.what;
    // The filter text is the memo's last line and the caption's start.
    const std::string filter = dm->Tkt_.Filtered() ? dm->Tkt_.Filter() : "";
    EXPECT_EQ(Caption(), filter + "    [青松][1A]") << c.what;
    if (!filter.empty()) {
      EXPECT_EQ(MemoLines().back(), filter) << c.what;
    }
  }
  EXPECT_TRUE((*dlg).Messages().empty());
  // The dates were written back normalised.
  Clear();
  Enter(tr->TktDay2Ed, "113/2/5");
  EXPECT_EQ(tr->TktDay2Ed->text().toStdString(), " 1130205");
  // A click on a radio group runs the filter too.
  tr->TktRg1->Button(1)->click();
  QApplication::processEvents();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0002"}));
}

TEST_F(NotesFilterTest, AnInvalidDateStopsTheFilterAfterItsMessage) {
  Enter(trans->PayeeEd, "甲");
  ASSERT_EQ(Listed(), (std::vector<std::string>{"0001", "0004"}));
  const std::string caption = Caption();
  trans->TktChkDayEd->setText("1130101");
  Enter(trans->TktMadeDay2Ed, "1131399");
  EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"Wrong Date [1131399]"}));
  // The dates after the bad one were not reached; the caption is the last filter's.
  EXPECT_EQ(trans->TktChkDayEd->text().toStdString(), "1130101");
  EXPECT_EQ(Caption(), caption);
}

TEST_F(NotesFilterTest, OrderByTheKeyBoxAndFindByNumber) {
  // The window starts on the first key; with none chosen the filter takes the second.
  EXPECT_EQ(trans->TktKeyBox->currentText().toStdString(), "票據號碼");
  trans->TktKeyBox->setCurrentIndex(-1);
  Enter(trans->PayeeEd, "");
  EXPECT_EQ(dm->Tkt_.IndexFieldNames(), "Cono;Tp;開票日;票據號碼");
  trans->TktRg4->SetItemIndex(2);
  trans->TktKeyBox->setCurrentIndex(trans->TktKeyBox->findText("受款人;票據號碼"));
  Enter(trans->PayeeEd, "");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0002", "0003", "0001", "0004"}));  // O'Neil, 丙, 甲, 甲 in Big5 order
  trans->TktKeyBox->setCurrentIndex(trans->TktKeyBox->findText("到期日;票據號碼"));
  EXPECT_EQ(dm->Tkt_.IndexFieldNames(), "Cono;Tp;到期日;票據號碼");
  // Find: the filter runs, the order goes to the number, the nearest note is current.
  trans->TktRg4->SetItemIndex(1);
  Enter(trans->TktnoFindED, "0003");
  EXPECT_EQ(trans->TktKeyBox->currentText().toStdString(), "票據號碼");
  EXPECT_EQ(dm->Tkt_.IndexFieldNames(), "Cono;Tp;票據號碼");
  EXPECT_EQ(dm->Tkt_.FieldByName(FldTktNo).AsString(), "0004");  // 0003 is voided, hidden
  EXPECT_TRUE(trans->Ac_TktDg->hasFocus());
  EXPECT_EQ(trans->Ac_TktDg->SelectedIndex(), trans->Ac_TktDg->ColumnIndexOf(FldTktNo));
}

TEST_F(NotesFilterTest, TheNoteWindowShowsItsOrderInTheKeyBox) {
  TAcTktRules& rules = InstallAcTktRules(*ac);
  AcTktForm = new TAcTktForm(*ac, *dm, &rules);
  trans->hide();
  Show();  // the window connects the note window as it shows
  Enter(trans->PayeeEd, "");
  ASSERT_TRUE(AcTktForm->SetNotesKeyBox);
  AcTktForm->SetNotesKeyBox("開票日;票據號碼");
  EXPECT_EQ(trans->TktKeyBox->currentText().toStdString(), "開票日;票據號碼");
  // Shown only: the register keeps the order the note window gave it.
  EXPECT_EQ(dm->Tkt_.IndexFieldNames(), "Cono;Tp;票據號碼");
}

TEST_F(NotesFilterTest, PageLayout) {
  trans->resize(kLayoutMaxWidth, kLayoutMaxHeight);
  Enter(trans->PayeeEd, "");
  QApplication::processEvents();
  const auto problems = CheckPageLayout(trans->Page("TktTs"), "Trans_TktTs_notes");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
