// Edits, search edit, combo box, navigator and hover button on real tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/cbn.h"
#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"
#include "tests/fixtures/TypeText.h"

namespace {

// Each test gets its own data folder with a four-row bank table, a data source on it and an empty
// window. Tests put the controls they need on the window, call Show when focus matters, and check
// the table and the controls against each other.
class Edits : public ::testing::Test {
 protected:
  void SetUp() override {
    bank.SetDatabase(&folder.Data());
    bank.SetTableName("BankAc.DB");
    // The key starts with the company, so rows are grouped by company before the account number
    // counts.
    bank.SetIndexFieldNames("Cono;Tp;帳號");
    bank.Open();
    struct Row {
      const char *co, *no, *name;
    };
    // The companies sort as text: 1, 1, 12, 2. The last row in index order is therefore 003-77 of
    // company 2 and not 004-01, and a search for 1 also finds company 12.
    for (const Row& r : {Row{"1", "001-22", "台銀活存"}, Row{"1", "002-10", "土銀支存"}, Row{"2", "003-77", "郵局"},
                         Row{"12", "004-01", "合庫"}}) {
      bank.Append();
      bank.FieldByName("CoNo").SetAsString(r.co);
      bank.FieldByName("Tp").SetAsString("A");
      bank.FieldByName("帳號").SetAsString(r.no);
      bank.FieldByName("帳戶名稱").SetAsString(r.name);
      bank.FieldByName("科目").SetAsString(std::string("1102") + r.no);
      bank.Post();
    }
    // Appending leaves the cursor on the last row added; the tests expect to start on 001-22.
    bank.First();
  }
  // Shows the window with the controls the test put on it, as the active window.
  void Show() {
    window.show();
    // Keyboard focus is reported just for widgets in the active window, so the hasFocus checks
    // need the activation to have finished.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Walks the table in its current order and filter. The cursor ends up at the end, so a test that
  // needs a certain row has to move there afterwards.
  std::vector<std::string> Rows(const std::string& field) {
    std::vector<std::string> out;
    for (bank.First(); !bank.Eof(); bank.Next()) out.push_back(bank.FieldByName(field).AsString());
    return out;
  }
  // Members are destroyed in reverse order, and this order depends on it: the window goes first
  // with the controls bound to ds, then ds, then the table, then the folder holding its data.
  TestDialogs dialogs;
  DataFolder folder;
  TsTable bank;
  db::DataSource ds{&bank};
  QWidget window;
};

}  // namespace

TEST_F(Edits, EnterDownAndUpMoveTheFocus) {
  auto* lay = new QVBoxLayout(&window);
  auto* a = new TsEdit(&window);
  auto* b = new TsEdit(&window);
  auto* c = new TsDbEdit(&window);
  // The casts give the list one element type, since TsEdit and TsDbEdit pointers would not deduce
  // to a common one.
  for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)}) lay->addWidget(w);
  EXPECT_EQ(a->Mode, sEdit_None);
  // The links run a to b to c and back. Enter and Down follow NextEdit, Up follows PrioEdit.
  a->NextEdit = b;
  b->PrioEdit = a;
  b->NextEdit = c;
  c->PrioEdit = b;
  Show();
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Return);
  EXPECT_TRUE(b->hasFocus());
  QTest::keyClick(b, Qt::Key_Up);
  EXPECT_TRUE(a->hasFocus());
  QTest::keyClick(a, Qt::Key_Down);
  EXPECT_TRUE(b->hasFocus());
  QTest::keyClick(b, Qt::Key_Enter);
  EXPECT_TRUE(c->hasFocus());
  QTest::keyClick(c, Qt::Key_Up);
  EXPECT_TRUE(b->hasFocus());
  // Unset, or the edit itself: the focus stays.
  b->NextEdit = b;
  QTest::keyClick(b, Qt::Key_Return);
  EXPECT_TRUE(b->hasFocus());
  // a has no PrioEdit, so Up has nowhere to go. The focus is then put on a and the key is tried
  // again.
  QTest::keyClick(a, Qt::Key_Up);
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Up);
  EXPECT_TRUE(a->hasFocus());
}

TEST_F(Edits, DbEditShowsAndWritesItsField) {
  auto* lay = new QVBoxLayout(&window);
  auto* ed = new TsDbEdit(&window);
  auto* other = new TsEdit(&window);
  lay->addWidget(ed);
  lay->addWidget(other);
  Show();
  ed->SetDataSource(&ds);
  ed->SetDataField("帳戶名稱");
  EXPECT_EQ(ed->text().toStdString(), "台銀活存");
  // Moving the table's cursor refreshes the edit without any call to it.
  bank.Next();
  EXPECT_EQ(ed->text().toStdString(), "土銀支存");

  ed->setFocus();
  ed->selectAll();
  // The first typed character already puts the table into edit state, but the field keeps its old
  // value until Enter, a post or leaving the edit.
  Type(ed, "新名稱");
  EXPECT_EQ(bank.State(), db::DataSetState::Edit);
  EXPECT_EQ(bank.FieldByName("帳戶名稱").AsString(), "土銀支存");  // not yet written
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_EQ(bank.FieldByName("帳戶名稱").AsString(), "新名稱");
  bank.Post();

  // Typed text reaches the field when the row is posted, and when the edit is left.
  bank.Edit();
  ed->setFocus();
  ed->selectAll();
  Type(ed, "再改");
  // Posted with the focus still in the edit, so the pending text has to be collected as part of
  // Post.
  bank.Post();
  // The query reads the stored row, independent of the bank table's own buffer.
  TsQuery q(folder.Data());
  ASSERT_TRUE(q.OpenSql("select 帳戶名稱 from BankAc.DB where 帳號 = '002-10'"));
  EXPECT_EQ(q.Fields(0).AsString(), "再改");
  ed->setFocus();
  ed->selectAll();
  Type(ed, "離開");
  // The table was in browse state before this typing, so the typing itself began the edit. Moving
  // the focus writes the field but does not post the row.
  other->setFocus();
  EXPECT_EQ(bank.FieldByName("帳戶名稱").AsString(), "離開");
  // Esc while typing brings the field's text back.
  ed->setFocus();
  ed->selectAll();
  Type(ed, "不要");
  QTest::keyClick(ed, Qt::Key_Escape);
  EXPECT_EQ(ed->text().toStdString(), "離開");
  // Esc went back to the field's unposted value 離開; Cancel drops that too and returns to the
  // posted 再改.
  bank.Cancel();
  EXPECT_EQ(ed->text().toStdString(), "再改");

  // A field that is read-only is shown read-only.
  bank.FieldByName("帳戶名稱").ReadOnly = true;
  ed->SetDataField("帳戶名稱");
  EXPECT_TRUE(ed->isReadOnly());
}

TEST_F(Edits, QryEditFiltersOnContainsAndTakesTheFirstIndexField) {
  TsQryEdit ed;
  ed.DataSet = &bank;
  EXPECT_EQ(ed.QryMode, QryEd_Qry);
  // The table is closed on purpose, because the search has to open it by itself.
  bank.Close();
  ed.setText("1");
  QTest::keyClick(&ed, Qt::Key_Return);
  EXPECT_TRUE(bank.Active());
  // No field was named, so the first field of the index is taken, spelled as in the index.
  EXPECT_EQ(ed.QryFieldName, "Cono");
  EXPECT_EQ(Rows("CoNo"), (std::vector<std::string>{"1", "1", "12"}));

  // Exact, case-sensitive substring of the field searched.
  ed.QryFieldName = "帳號";
  ed.setText("-7");
  // Calling Search directly does the same as pressing Enter in the edit.
  ed.Search();
  EXPECT_EQ(Rows("帳號"), (std::vector<std::string>{"003-77"}));
  ed.QryFieldName = "帳戶名稱";
  ed.setText("銀");
  ed.Search();
  EXPECT_EQ(Rows("帳戶名稱"), (std::vector<std::string>{"台銀活存", "土銀支存"}));
  // A typed quote is only text.
  ed.setText("' or 1=1 or '");
  ed.Search();
  EXPECT_TRUE(Rows("帳號").empty());

  // An empty text switches the filter off, so the four rows return.
  ed.setText("");
  ed.Search();
  EXPECT_FALSE(bank.Filtered());
  EXPECT_EQ(Rows("帳號").size(), 4u);
}

TEST_F(Edits, QryEditFindMovesToTheNearestKey) {
  // A second table object on the same data with its own index. It is not opened here; the search
  // does that.
  TsTable byName;
  byName.SetDatabase(&folder.Data());
  byName.SetTableName("BankAc.DB");
  byName.SetIndexFieldNames("帳號");
  TsQryEdit ed;
  ed.DataSet = &byName;
  ed.QryMode = QryEd_Find;
  ed.setText("002");
  QTest::keyClick(&ed, Qt::Key_Return);
  EXPECT_EQ(byName.FieldByName("帳號").AsString(), "002-10");
  // Nothing starts with 003-8, and 003-77 sorts before it, so the cursor lands on the next key,
  // 004-01. Find mode moves the cursor and sets no filter.
  ed.setText("003-8");
  ed.Search();
  EXPECT_EQ(byName.FieldByName("帳號").AsString(), "004-01");
  EXPECT_FALSE(byName.Filtered());
}

TEST_F(Edits, ComboBoxKeysRunBesideTheItems) {
  TsComboBox box;
  box.addItem("帳號");
  box.addItem("帳戶名稱");
  // Keys match the items by position, so both lists have to be kept in the same order.
  box.Keys = {"Cono;Tp;帳號", "Cono;Tp;帳戶名稱"};
  box.setCurrentIndex(1);
  EXPECT_EQ(box.CurrentKey(), "Cono;Tp;帳戶名稱");
  EXPECT_EQ(box.Key(0), "Cono;Tp;帳號");
  // A position past the end gives an empty key, and so does having no selection.
  EXPECT_EQ(box.Key(2), "");
  box.setCurrentIndex(-1);
  EXPECT_EQ(box.CurrentKey(), "");
}

TEST_F(Edits, NavigatorCaptionsColoursAndButtons) {
  TsDbNavigator nav;
  const char* captions[] = {"首筆", "上筆", "下筆", "末筆", "新增", "刪除", "修改", "存檔", "取消", "重排"};
  // The captions follow the order of the Button enumeration, so the loop index can be cast to a
  // button.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(nav.ButtonAt(static_cast<TsDbNavigator::Button>(i))->text().toStdString(), captions[i]);
  EXPECT_TRUE(nav.ButtonAt(TsDbNavigator::nbPost)->styleSheet().contains("red"));
  EXPECT_TRUE(nav.ButtonAt(TsDbNavigator::nbInsert)->styleSheet().contains("green"));
  EXPECT_TRUE(nav.ButtonAt(TsDbNavigator::nbDelete)->styleSheet().contains("black"));
  EXPECT_TRUE(nav.ButtonAt(TsDbNavigator::nbFirst)->styleSheet().contains("blue"));
  EXPECT_EQ(nav.ButtonAt(TsDbNavigator::nbFirst)->font().pointSize(), 9);

  // Eleven captions for ten buttons: the surplus k is ignored and refresh gets j.
  nav.SetButtonCaptions("a,b,c,d,e,f,g,h,i,j,k");
  EXPECT_EQ(nav.ButtonAt(TsDbNavigator::nbFirst)->text().toStdString(), "a");
  EXPECT_EQ(nav.ButtonAt(TsDbNavigator::nbRefresh)->text().toStdString(), "j");
  nav.SetCaptions({"1", "2"});
  EXPECT_EQ(nav.ButtonAt(TsDbNavigator::nbPrior)->text().toStdString(), "2");
  {
    // The text is cut at 255 Big5 bytes between two characters (a Chinese character is 2
    // bytes, 3 in UTF-8); what lies past the cut leaves its buttons as they were.
    auto times = [](const std::string& s, int n) {
      std::string out;
      for (int i = 0; i < n; ++i) out += s;
      return out;
    };
    struct Case {
      std::string text;
      TsDbNavigator::Button button;
      std::string caption;
    };
    const std::string nine = "首,上,下,末,增,刪,改,存,消,";  // 9 × 3 Big5 bytes
    // The first case uses 27 + 1 + 113 × 2 = 254 bytes, and one more character would reach 256, so
    // it is dropped whole. With xy the total is exactly 255 and nothing is cut. In the last case
    // 127 × 2 = 254 fits, and the comma and b are lost.
    const Case cases[] = {
        {nine + "x" + times("中", 200), TsDbNavigator::nbRefresh, "x" + times("中", 113)},
        {nine + "xy" + times("中", 113), TsDbNavigator::nbRefresh, "xy" + times("中", 113)},  // exactly 255
        {nine + "重排", TsDbNavigator::nbRefresh, "重排"},
        {times("長", 130) + ",b", TsDbNavigator::nbFirst, times("長", 127)},
    };
    // The cases run in order on one navigator, so captions set by an earlier case remain where a
    // later text does not reach. The check after the loop depends on that.
    for (const auto& c : cases) {
      nav.SetButtonCaptions(c.text);
      EXPECT_EQ(nav.ButtonAt(c.button)->text().toStdString(), c.caption) << c.text;
    }
    EXPECT_EQ(nav.ButtonAt(TsDbNavigator::nbPrior)->text().toStdString(), "上");  // past the cut: kept
    nav.SetButtonCaptions("a,b,c,d,e,f,g,h,i,j");
  }
  EXPECT_EQ(nav.ButtonAt(TsDbNavigator::nbNext)->text().toStdString(), "c");

  nav.SetDataSource(&ds);
  // The table is only being browsed, so there is nothing to post. Edit turns the post button on
  // and the next button off.
  EXPECT_FALSE(nav.ButtonAt(TsDbNavigator::nbPost)->isEnabled());
  QTest::mouseClick(nav.ButtonAt(TsDbNavigator::nbLast), Qt::LeftButton);
  EXPECT_EQ(bank.FieldByName("帳號").AsString(), "003-77");
  QTest::mouseClick(nav.ButtonAt(TsDbNavigator::nbFirst), Qt::LeftButton);
  QTest::mouseClick(nav.ButtonAt(TsDbNavigator::nbNext), Qt::LeftButton);
  EXPECT_EQ(bank.FieldByName("帳號").AsString(), "002-10");
  QTest::mouseClick(nav.ButtonAt(TsDbNavigator::nbEdit), Qt::LeftButton);
  EXPECT_EQ(bank.State(), db::DataSetState::Edit);
  EXPECT_TRUE(nav.ButtonAt(TsDbNavigator::nbPost)->isEnabled());
  EXPECT_FALSE(nav.ButtonAt(TsDbNavigator::nbNext)->isEnabled());
  bank.FieldByName("帳戶名稱").SetAsString("改");
  QTest::mouseClick(nav.ButtonAt(TsDbNavigator::nbPost), Qt::LeftButton);
  EXPECT_EQ(bank.State(), db::DataSetState::Browse);
  EXPECT_EQ(bank.FieldByName("帳戶名稱").AsString(), "改");

  // Delete asks first; No keeps the row.
  dialogs->No().Yes();
  QTest::mouseClick(nav.ButtonAt(TsDbNavigator::nbDelete), Qt::LeftButton);
  EXPECT_EQ(bank.RecordCount(), 4);
  QTest::mouseClick(nav.ButtonAt(TsDbNavigator::nbDelete), Qt::LeftButton);
  EXPECT_EQ(bank.RecordCount(), 3);
}

TEST(Cbn, PaintsWithSpotValuesWhileTheMouseIsOver) {
  TCbn b(QString("會計"), nullptr);
  const int size = b.font().pointSize();
  EXPECT_EQ(b.NormFontSize, size);
  // The spot size is taken from the button's own font and is one point larger.
  EXPECT_EQ(b.SpotFontSize, size + 1);
  EXPECT_EQ(b.SpotColor, 0xFF0000);
  // Colours hold blue in the high byte and red in the low one, so 0x000080 is a dark red with red
  // = 0x80, and the spot colour 0xFF0000 is pure blue.
  b.NormColor = 0x000080;
  // Setting the member does not change the palette; Repaint brings the new colour into it.
  b.Repaint();
  EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(0x80, 0, 0));

  // The enter event is built by hand and delivered at once, so the test does not depend on where
  // the real pointer is.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&b, &enter);
  EXPECT_TRUE(b.Spot());
  EXPECT_EQ(b.font().pointSize(), size + 1);
  EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(Qt::blue));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  // Leaving has to restore both the size and the colour set above, not the button's original
  // colour.
  EXPECT_FALSE(b.Spot());
  EXPECT_EQ(b.font().pointSize(), size);
  EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(0x80, 0, 0));
}
