// The two note windows, shown offscreen and driven through their named controls.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/AcTktForm.h"
#include "data/IoTktForm.h"
#include "tests/data/notes/NotesFixture.h"

namespace {
// Clicks the buttons of the two note windows by object name and checks the datasets, the tables
// and the texts on the controls. The windows work on the fixture's own modules, so a test can fill
// a field in the dataset between two clicks and the window acts on that same pending row. The
// cursor must stand on an entry or line before a click, because the new link takes its key from
// there.
const std::string kDay = " 1130215", kOther = " 1130216";
using Strings = std::vector<std::string>;

template <typename T>
T* Child(QWidget& w, const char* name) {
  // The search needs both the type and the object name to match. A miss is recorded as a failure
  // and returns null.
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}
void Click(QWidget& w, const char* name) {
  // A missing button is skipped after the recorded failure, so the test can go on.
  if (auto* b = Child<QPushButton>(w, name)) b->click();
}
}  // namespace

TEST_F(NotesTest, LedgerWindowAdoptsALinkMadeOnTheCashierSide) {
  AddEntry(kDay, 1, 1);
  AddEntry(kDay, 2, 1);
  AddNote("K1", "收", 800, " 1130210", " 1130310");
  // A link made by the cashier alone: it has the voucher key 1130210, 3, 2 and a blank ledger key.
  AddLink("K1", "票收", " 1130210", 3, 2, "", 0, 0, 800);
  OpenLedger();
  ASSERT_TRUE(GoEntry(kDay, 1, 1));
  TAcTktForm form(*ac, *dm, acRules);
  form.show();
  Click(form, "AcRelTkt_InsBn");
  auto& rel = ac->AcRelTkt_;
  ASSERT_EQ(rel.State(), db::DataSetState::Insert);
  // The choices now reach the window itself, not the fixture's boxes.
  EXPECT_EQ(form.MnyTpChoices, Strings{"票收"});
  rel.FieldByName("金額別").SetAsString("票收");
  rel.FieldByName("票據號碼").SetText("K1");
  EXPECT_EQ(rel.FieldByName("金額").AsFloat(), 800);
  Click(form, "AcRelTkt_PostBn");
  EXPECT_TRUE(Messages().empty());
  // The save wrote the entry's key into the cashier's row. A second row for K1 and 票收 would break
  // the rule of one link for each number and kind.
  EXPECT_EQ(Count("select count(*) from TktRel"), 1);
  EXPECT_EQ(Count("select count(*) from TktRel where 票據號碼 = 'K1' and 憑單日期 = ' 1130210' and 憑單日張 = 3 and "
                  "憑單項號 = 2 and 傳票日期 = ? and 傳票日張 = 1 and 傳票項號 = 1",
                  {kDay}),
            1);
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  EXPECT_EQ(rel.FieldByName("票據號碼").AsString(), "K1");
  EXPECT_EQ(ac->AcTkt_.FieldByName("金額").AsFloat(), 800);
  // The label follows the note's direction: a received note shows a customer.
  EXPECT_EQ(Child<QLabel>(form, "FirmNoTLb")->text().toStdString(), "客戶編號");

  // Already taken by a journal entry: shown with both keys, nothing new.
  ASSERT_TRUE(GoEntry(kDay, 2, 1));
  Click(form, "AcRelTkt_InsBn");
  rel.FieldByName("金額別").SetAsString("票收");
  rel.FieldByName("票據號碼").SetText("K1");
  Click(form, "AcRelTkt_PostBn");
  EXPECT_EQ(Messages(), Strings{"票號=K1 金額別=票收\n已被建檔：\n傳票日期[ 1130215] 傳票日張[1]傳票項號[1]\n"
                                "憑單日期[ 1130210] 憑單日張[3]憑單項號[2]"});
  // Once both keys are taken there is nothing to adopt, so the new link is dropped.
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from TktRel"), 1);
}

TEST_F(NotesTest, NoteWindowOrdersLinkThenNote) {
  AddEntry(kDay, 1, 1);
  OpenLedger();
  TAcTktForm form(*ac, *dm, acRules);
  form.show();
  Click(form, "AcTkt_InsBn");  // no link yet
  EXPECT_EQ(Messages(), Strings{"請先選擇或新增票據關連"});
  ClearMessages();
  // Closing the entries is how the test gets a window without a current entry.
  ac->AcChkr_.Close();
  Click(form, "AcRelTkt_InsBn");  // no entry
  EXPECT_EQ(Messages(), Strings{"請先選擇或新增一筆憑單分錄"});
  ClearMessages();
  ac->AcChkr_.Open();
  // After reopening, the cursor has to be put on the entry again.
  ASSERT_TRUE(GoEntry(kDay, 1, 1));

  Child<QLineEdit>(form, "AcTktPrevNoEd")->setText("009");
  Click(form, "AcRelTkt_InsBn");
  auto& rel = ac->AcRelTkt_;
  EXPECT_EQ(rel.FieldByName("票據號碼").AsString(), "010");
  EXPECT_EQ(Child<QLineEdit>(form, "AcTktPrevNoEd")->text().toStdString(), "010");
  rel.FieldByName("金額別").SetAsString("票收");
  rel.FieldByName("金額").SetAsFloat(90);
  // 新增 of the note posts the pending link first.
  Click(form, "AcTkt_InsBn");
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  ASSERT_EQ(ac->AcTkt_.State(), db::DataSetState::Insert);
  EXPECT_EQ(Child<QLineEdit>(form, "TktNoEd")->text().toStdString(), "010");
  // Closing must not lose typed data, so a pending note is posted.
  form.close();  // closing posts the note
  EXPECT_EQ(Count("select count(*) from Tkt where 票據號碼 = '010' and 金額 = 90"), 1);
  // A link that has its note gets no second one.
  form.show();
  Click(form, "AcTkt_InsBn");
  EXPECT_EQ(ac->AcTkt_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from Tkt"), 1);
  EXPECT_EQ(Messages(), Strings{" 到期日 < 開票日 "});  // the blank due date only informs
}

TEST_F(NotesTest, DayTotalOfIssuedNotes) {
  AddNote("I1", "付", 100, kDay);
  AddNote("I2", "付", 250, kDay);
  AddNote("I3", "收", 300, kDay);
  AddNote("I4", "付", 999, kDay, "", "2");
  AddNote("I5", "付", 40, kOther);
  AddEntry(kDay, 1, 1);
  AddEntry(" 1130301", 1, 1);
  AddLine(kDay, 1, 1, "票付", "支");
  OpenLedger();
  TAcTktForm ledger(*ac, *dm, acRules);
  std::string keyBox;
  ledger.SetNotesKeyBox = [&](const std::string& k) { keyBox = k; };
  ASSERT_TRUE(GoEntry(kDay, 1, 1));
  Click(ledger, "DayTktMnyBn");
  // 100 + 250 = 350. Left out are I3, a received note, I4 of company 2 and I5 of the next day.
  EXPECT_EQ(ledger.windowTitle().toStdString(), kDay + "當日開票金額: 350");
  EXPECT_EQ(keyBox, "開票日;票據號碼");
  // The sum narrows the shared note table for a moment; a range left behind would hide notes from
  // its other users.
  EXPECT_FALSE(dm->Tkt_.HasRange());
  ASSERT_TRUE(GoEntry(" 1130301", 1, 1));
  Click(ledger, "DayTktMnyBn");
  // A day without issued notes gives 0, not the previous total.
  EXPECT_EQ(ledger.windowTitle().toStdString(), " 1130301當日開票金額: 0");

  OpenCashier();
  ASSERT_TRUE(GoLine(kDay, 1, 1));
  TIoTktForm cashier(*dm, ioRules);
  Click(cashier, "DayTktMnyBn");
  EXPECT_EQ(cashier.windowTitle().toStdString(), kDay + "當日開票金額: 350");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NotesTest, CashierWindowAddsLinksOfItsLineAndGuardsDeletes) {
  AddLine(kDay, 1, 1, "票付", "支");
  OpenCashier();
  ASSERT_TRUE(GoLine(kDay, 1, 1));
  TIoTktForm form(*dm, ioRules);
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "出納票據");
  Child<QLineEdit>(form, "IoTktPrevNoEd")->setText("A12");
  Click(form, "IoRelTkt_InsBn");
  auto& rel = dm->IoRelTkt_;
  // "A12" is not a number, so counting starts at 1 in three places.
  EXPECT_EQ(rel.FieldByName("票據號碼").AsString(), "001");
  EXPECT_EQ(rel.FieldByName("金額別").AsString(), "票付");
  Click(form, "IoRelTkt_PostBn");
  // The box moves on with the post, not with the insert.
  EXPECT_EQ(Child<QLineEdit>(form, "IoTktPrevNoEd")->text().toStdString(), "001");
  EXPECT_EQ(Child<QLabel>(form, "FirmTLb")->text().toStdString(), "受款人");
  EXPECT_EQ(Count("select count(*) from TktRel where 票據號碼 = '001' and 憑單日張 = 1 and 憑單項號 = 1"), 1);
  auto* box = Child<QCheckBox>(form, "IoRelTkt_DelChk");
  box->click();
  // The box switches the dataset's own delete guard, so unticking it must bring the guard back.
  EXPECT_TRUE(rel.AllowDeleteMaster);
  box->click();
  EXPECT_FALSE(rel.AllowDeleteMaster);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NotesTest, ShiftEnterInTheLinkGridSavesTheLinkAndStartsItsNote) {
  AddEntry(kDay, 1, 1);
  OpenLedger();
  ASSERT_TRUE(GoEntry(kDay, 1, 1));
  TAcTktForm form(*ac, *dm, acRules);
  form.show();
  Click(form, "AcRelTkt_InsBn");
  auto& rel = ac->AcRelTkt_;
  rel.FieldByName("金額別").SetAsString("票收");
  rel.FieldByName("票據號碼").SetText("S1");
  auto* grid = form.findChild<QWidget*>("AcRelTktDg");
  ASSERT_NE(grid, nullptr);
  // One key does two steps in a fixed order: the link is posted, then its note is started with the
  // link's number.
  QTest::keyClick(grid, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from TktRel where 票據號碼 = 'S1'"), 1);
  EXPECT_EQ(ac->AcTkt_.State(), db::DataSetState::Insert);
  EXPECT_EQ(ac->AcTkt_.FieldByName("票據號碼").AsString(), "S1");
  // Dropped here because a pending note would otherwise be posted when the window closes.
  ac->AcTkt_.Cancel();
  EXPECT_TRUE(Messages().empty());
}
