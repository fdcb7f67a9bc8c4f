// TsDbGrid on real journal-entry rows (AcChkr.DB of an empty data folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/MyRegistry.h"
#include "foundation/sTable.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// Stored values, read through SQL.
std::string Stored(db::Database& d, const std::string& field, int item) {
  // The item number alone picks the row, because the fixture gives its rows the distinct numbers 1
  // to 3. A null field also comes back as "", so a test that must tell null from empty has to ask
  // IsNull() itself.
  TsQuery q(d);
  EXPECT_TRUE(q.OpenSql("select " + field + " as v from AcChkr.DB where 傳票項號 = :i", {db::Value(item)}))
      << q.SqlError();
  return q.Fields(0).AsString();
}

// Every test starts from a new data folder holding three posted rows and a shown window with a
// three-column grid on them. Row index r holds item r + 1: accounts 1101, 1102 and 4101, amounts
// 100, 200 and 300. The tests below have these numbers written into their expectations, so a
// change to the rows here changes them too.
class Grid : public ::testing::Test {
 protected:
  // The rows are posted before the grid is given its data source, so the grid meets a finished
  // table standing on its first row.
  void SetUp() override {
    t.SetDatabase(&folder.Data());
    t.SetTableName("AcChkr.DB");
    t.Open();
    const char* accounts[] = {"1101", "1102", "4101"};
    for (int i = 1; i <= 3; ++i) {
      t.Append();
      t.FieldByName("CoNo").SetAsString("1");
      t.FieldByName("Tp").SetAsString("A");
      t.FieldByName("傳票日期").SetAsString(" 1090624");
      t.FieldByName("傳票日張").SetAsInteger(1);
      t.FieldByName("傳票項號").SetAsInteger(i);
      t.FieldByName("科目").SetAsString(accounts[i - 1]);
      t.FieldByName("摘要").SetAsString("摘要" + std::to_string(i));
      t.FieldByName("金額").SetAsFloat(100.0 * i);
      t.FieldByName("FlowNo").SetAsString("F" + std::to_string(i));
      t.Post();
    }
    // After the loop the cursor stands on the row posted last. Without this step the grid would
    // not start on row 0, which the first test checks.
    t.First();
    window.setObjectName("TransForm");
    auto* lay = new QVBoxLayout(&window);
    grid = new TsDbGrid(&window);
    // The saved layout is filed under this object name: the layout test looks for the section
    // "Trans_AcChkrDg", made of the name passed in and this one.
    grid->setObjectName("AcChkrDg");
    lay->addWidget(grid);
    grid->SetDataSource(&ds);
    grid->AddColumn("科目", "科目", 80);
    grid->AddColumn("摘要", "", 120);
    grid->AddColumn("金額", "金額", 90);
    // Columns() gives access to the grid's own columns, so they are changed in place and
    // ColumnsChanged() is called afterwards to have the grid take the change over. The empty title
    // is what the header and title-key tests expect of column 1.
    grid->Columns()[1].TitleCaption.clear();
    grid->ColumnsChanged();
    window.resize(500, 300);
    window.show();
  }
  // Row and column count from 0, so Cell(2, 1) is the 摘要 of item 3.
  QModelIndex Cell(int row, int col) { return grid->model()->index(row, col); }
  // Opens the editor on the current cell and types into it.
  QLineEdit* TypeInto(int col, const QString& text) {
    // This changes only the column; the row stays where the dataset stands. A test that wants
    // another row sets the current index first.
    grid->SetSelectedIndex(col);
    grid->edit(grid->currentIndex());
    auto* ed = qobject_cast<QLineEdit*>(grid->CellEditor());
    EXPECT_NE(ed, nullptr);
    // EXPECT_NE records the failure but does not stop the test, so null goes back to the caller,
    // whose ASSERT_NE does stop it before the missing editor is used.
    if (!ed) return nullptr;
    // With the old text selected, the typed keys replace it instead of being added to it.
    ed->selectAll();
    QTest::keyClicks(ed, text);
    return ed;
  }

  // The order of these members matters. They are destroyed from the last to the first, so the
  // window goes first and takes its child grid with it, then the data source, then the table it
  // points to, and the data folder after the table that uses its database.
  TestDialogs dialogs;
  DataFolder folder;
  TsTable t;
  db::DataSource ds{&t};
  QWidget window;
  TsDbGrid* grid = nullptr;
};

}  // namespace

TEST_F(Grid, ShowsTheRowsAndFollowsTheCursorBothWays) {
  ASSERT_EQ(grid->model()->rowCount(), 3);
  // RowCount() is one more than the model's rowCount(): three data rows give 4.
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->model()->data(Cell(1, 0)).toString().toStdString(), "1102");
  EXPECT_EQ(grid->model()->data(Cell(2, 1)).toString().toStdString(), "摘要3");
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "科目");
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "");
  EXPECT_EQ(grid->currentIndex().row(), 0);

  // From dataset to grid: two steps from row 0 must take the grid to row 2. The next block goes
  // the other way, where choosing a cell moves the dataset to item 2 and sets the selected column
  // as well.
  t.Next();
  t.Next();
  EXPECT_EQ(grid->currentIndex().row(), 2);
  grid->setCurrentIndex(Cell(1, 2));
  EXPECT_EQ(t.FieldByName("傳票項號").AsInteger(), 2);
  EXPECT_EQ(grid->SelectedIndex(), 2);

  // A row written elsewhere shows after a refresh.
  folder.Data().ExecDirect("update AcChkr set 摘要 = ? where 傳票項號 = 3", {db::Value("改過")});
  t.Refresh();
  EXPECT_EQ(grid->model()->data(Cell(2, 1)).toString().toStdString(), "改過");
  EXPECT_EQ(grid->currentIndex().row(), 1);

  // The walk that reads the rows runs no scroll handler and leaves the cursor where it was.
  int scrolls = 0;
  // Counts the scroll events that get through during the reload, although reading all rows means
  // visiting each of them.
  t.AfterScroll = [&](db::DataSet&) { ++scrolls; };
  grid->Model().Reload();
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(t.FieldByName("傳票項號").AsInteger(), 2);
  // The handler must still be in place after the walk. A reload that kept quiet by taking it off
  // and never putting it back would pass the count above and fail here.
  EXPECT_TRUE(static_cast<bool>(t.AfterScroll));

  t.Close();
  EXPECT_EQ(grid->model()->rowCount(), 0);
}

// A grid nobody sees reads no row when its dataset changes or moves; it reads them when it is
// shown or when code asks it for rows, through any accessor.
TEST_F(Grid, HiddenGridReadsItsRowsOnlyWhenShownOrAsked) {
  // Counts the display reads of 摘要. With three rows, one full pass over the data gives exactly 3,
  // a second pass would give 6, and a grid that read nothing gives 0.
  int reads = 0;
  t.FieldByName("摘要").OnGetText = [&](db::Field& f, std::string& text, bool display) {
    if (display) ++reads;
    text = f.AsString();
  };
  int n = 0;
  // Brings the grid into the same state for each case: hidden, out of date, and with the dataset
  // on row 1 (First 0, Next 1, Next 2, Prior 1). The counter n makes a new text every time, 改1, 改2
  // and so on, so an answer left over from an earlier case cannot match.
  auto changeRows = [&] {
    grid->hide();
    ++n;
    // The text is written by SQL and not through the table, so it can only reach the grid by way
    // of the Refresh below.
    folder.Data().ExecDirect("update AcChkr set 摘要 = ? where 傳票項號 = 3", {db::Value("改" + std::to_string(n))});
    // Reset before the refresh and the moves, so that any read these cause is caught by the check
    // for 0.
    reads = 0;
    t.Refresh();
    t.First();
    t.Next();
    t.Next();
    t.Prior();
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(grid->Model().Stale());
  };
  // Reads n when it is called, so it gives the text of the latest changeRows().
  auto fresh = [&] { return "改" + std::to_string(n); };

  // Each accessor answers with row 2's 摘要 (after the row count where it counts rows).
  struct Case {
    const char* name;
    std::function<std::string()> ask;
    const char* counted;  // the row count the answer starts with, "" when none
  };
  const std::vector<Case> cases = {
      {"rowCount", [&] { return std::to_string(grid->model()->rowCount()) + grid->Model().RowText(2, "摘要"); }, "3"},
      {"data", [&] { return grid->model()->data(Cell(2, 1)).toString().toStdString(); }, ""},
      {"RowText", [&] { return grid->Model().RowText(2, "摘要"); }, ""},
      {"RowValue", [&] { return grid->Model().RowValue(2, "摘要"); }, ""},
      {"RowCount", [&] { return std::to_string(grid->RowCount()) + grid->Model().RowText(2, "摘要"); }, "4"},
      {"CurrentRow", [&] { return std::to_string(grid->Model().CurrentRow()) + grid->Model().RowText(2, "摘要"); }, "1"},
      {"MoveTo", [&] {
         // MoveTo moves the dataset itself, so the answer is taken from the table's field: it
         // proves that the cursor really reached row 2.
         grid->Model().MoveTo(2);
         return t.FieldByName("摘要").AsString();
       }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changeRows();
    // In the first case the count "3" and the text "改1" make the expected answer "3改1".
    EXPECT_EQ(c.ask(), c.counted + fresh());
    EXPECT_FALSE(grid->Model().Stale());
    // Three reads, even where the case asks the model twice: the first question reads all rows and
    // the second is answered from what was read.
    EXPECT_EQ(reads, 3);
  }

  // Shown: read at once, the cursor where the dataset stands.
  changeRows();
  // Showing the grid is enough to make it read; no accessor has been called since the rows
  // changed. The current row must then be 1, where changeRows() left the dataset.
  grid->show();
  EXPECT_FALSE(grid->Model().Stale());
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(grid->currentIndex().row(), 1);
  EXPECT_EQ(grid->Model().RowText(2, "摘要"), fresh());

  // A visible grid still reads at once.
  reads = 0;
  t.Refresh();
  EXPECT_FALSE(grid->Model().Stale());
  EXPECT_EQ(reads, 3);

  // Asked while the dataset is being edited: the edited row shows; the rest are read once the
  // edit ends.
  changeRows();
  // The edit begins while the grid is hidden and still out of date, so the grid is asked for a row
  // at a time when the dataset cannot be walked without leaving the edited row.
  t.Edit();
  t.FieldByName("摘要").SetAsString("編輯中");
  EXPECT_EQ(grid->Model().RowText(1, "摘要"), "編輯中");
  grid->show();
  // The grid is visible by now, so the end of the edit is what brings in the other rows, with no
  // further question needed.
  t.Post();
  EXPECT_FALSE(grid->Model().Stale());
  EXPECT_EQ(grid->Model().RowText(1, "摘要"), "編輯中");
  EXPECT_EQ(grid->Model().RowText(2, "摘要"), fresh());
  // The handler refers to the local counter, while the table belongs to the fixture and outlives
  // this function. It is taken off here so that no later read of the field can call it.
  t.FieldByName("摘要").OnGetText = nullptr;
}

TEST_F(Grid, EnterMovesAlongTheEditedRowAndWraps) {
  std::vector<int> entered;
  // Records the column the grid stands on at each column change, so the jump back to the first
  // column can be checked as an event and not just as a position.
  grid->OnColEnter = [&](TsDbGrid& g) { entered.push_back(g.SelectedIndex()); };
  grid->setCurrentIndex(Cell(1, 0));
  ASSERT_NE(TypeInto(0, "1199"), nullptr);
  QTest::keyClick(grid->CellEditor(), Qt::Key_Return);
  // Enter writes the typed text into the field but does not post: the row stays in edit while the
  // user goes along its columns.
  EXPECT_EQ(t.State(), db::DataSetState::Edit);
  EXPECT_EQ(t.FieldByName("科目").AsString(), "1199");
  EXPECT_FALSE(grid->EditorOpen());
  EXPECT_EQ(grid->SelectedIndex(), 1);

  // Last column: back to the first column of the same row.
  ASSERT_NE(TypeInto(2, "250"), nullptr);
  QTest::keyClick(grid->CellEditor(), Qt::Key_Enter);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  EXPECT_EQ(grid->currentIndex().row(), 1);
  // Still item 2, and still the same edit: going round from the last column to the first neither
  // changes the row nor posts it.
  EXPECT_EQ(t.FieldByName("傳票項號").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(t.FieldByName("金額").AsFloat(), 250);
  EXPECT_EQ(entered.back(), 0);

  // A read-only column takes no editor: Enter moves on at once.
  grid->Columns()[0].ReadOnly = true;
  // The row is still being edited at this point, which is why Enter moves on below. After the post
  // further down, the same key opens the editor instead.
  grid->ColumnsChanged();
  grid->SetSelectedIndex(0);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(grid->SelectedIndex(), 1);

  t.Post();
  EXPECT_EQ(Stored(folder.Data(), "科目", 2), "1199");

  // In a row that is not being edited, Enter opens the editor and stays.
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_TRUE(grid->EditorOpen());
  EXPECT_EQ(grid->SelectedIndex(), 1);
  // Opening the editor alone does not start an edit; the dataset stays in Browse as long as
  // nothing has been typed.
  EXPECT_EQ(t.State(), db::DataSetState::Browse);
}

TEST_F(Grid, CheckBoxColumnStoresItsTickedAndUntickedValues) {
  TsDbColumn& c = grid->AddColumn("勾選", "勾選", 40);
  c.CheckBox = true;
  grid->ColumnsChanged();
  // Added after the fixture's three columns, so its index is 3. Its field was never filled in, and
  // a field without a value shows as unticked.
  const int col = grid->ColumnIndexOf("勾選");
  ASSERT_EQ(col, 3);
  EXPECT_TRUE(grid->model()->flags(Cell(0, col)) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(grid->model()->data(Cell(0, col), Qt::CheckStateRole).toInt(), Qt::Unchecked);

  grid->setCurrentIndex(Cell(0, col));
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(t.State(), db::DataSetState::Edit);
  EXPECT_EQ(t.FieldByName("勾選").AsString(), "V");
  EXPECT_EQ(grid->model()->data(Cell(0, col), Qt::CheckStateRole).toInt(), Qt::Checked);
  t.Post();
  EXPECT_EQ(Stored(folder.Data(), "勾選", 1), "V");

  // The row was posted, so this key press has to start a new edit before it can untick. By default
  // ticked is stored as "V" and unticked as no value at all, which is what the two checks after
  // the post show.
  QTest::keyClick(grid, Qt::Key_Space);
  t.Post();
  EXPECT_EQ(Stored(folder.Data(), "勾選", 1), "");
  EXPECT_TRUE(t.FieldByName("勾選").IsNull());

  // Other stored values per column: ticked "Y", unticked "N".
  grid->Columns()[static_cast<size_t>(col)].ValueChecked = "Y";
  grid->Columns()[static_cast<size_t>(col)].ValueUnchecked = "N";
  // The field is null here, which is not the ticked value, so the first press gives "Y" and the
  // second "N".
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(t.FieldByName("勾選").AsString(), "Y");
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(t.FieldByName("勾選").AsString(), "N");
  // Drops both changes and brings back the null. It still shows as unticked, although the column's
  // own unticked value is now "N".
  t.Cancel();
  EXPECT_EQ(grid->model()->data(Cell(0, col), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(Grid, ShiftEnterActions) {
  // sDg_None and sDg_Post on an unchanged row: nothing posted, focus stays.
  int posts = 0;
  // Counts real posts, so the test can tell a key that did nothing from one that posted an
  // unchanged row.
  t.AfterPost = [&](db::DataSet&) { ++posts; };
  grid->setFocus();
  for (auto action : {sDg_None, sDg_Post}) {
    grid->ShiftEnterAction = action;
    grid->SendKey(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(posts, 0);
  }

  // sDg_Post posts an edited row; sDg_None leaves it in edit.
  t.Edit();
  t.FieldByName("摘要").SetAsString("新摘要");
  grid->ShiftEnterAction = sDg_None;
  grid->SendKey(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(t.State(), db::DataSetState::Edit);
  grid->ShiftEnterAction = sDg_Post;
  grid->SendKey(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(Stored(folder.Data(), "摘要", 1), "新摘要");

  // sDg_Next and sDg_NextInsert focus the next grid; the latter starts a row there.
  TsTable other;
  // Nothing in this test opens the second table. It must be active once sDg_NextInsert has put a
  // new row into it.
  other.SetDatabase(&folder.Data());
  other.SetTableName("Ac.DB");
  db::DataSource otherDs{&other};
  auto* next = new TsDbGrid(&window);
  next->SetDataSource(&otherDs);
  window.layout()->addWidget(next);
  window.activateWindow();
  // A widget has keyboard focus only in an active window, so the hasFocus() checks below would
  // fail if they ran before the window system had activated it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  grid->NextDg = next;
  grid->ShiftEnterAction = sDg_Next;
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(next->hasFocus());
  // Focus goes back to the first grid, since otherwise the next check would pass without the key
  // having moved anything.
  grid->setFocus();
  grid->ShiftEnterAction = sDg_NextInsert;
  QTest::keyClick(grid, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(next->hasFocus());
  EXPECT_TRUE(other.Active());
  EXPECT_EQ(other.State(), db::DataSetState::Insert);
  EXPECT_EQ(next->model()->rowCount(), 1);
  other.Cancel();
  EXPECT_EQ(next->model()->rowCount(), 0);

  // sDg_PickClose on a grid sitting directly on a window closes the window.
  QDialog picker;
  auto* pickGrid = new TsDbGrid(&picker);
  pickGrid->SetDataSource(&ds);
  pickGrid->ShiftEnterAction = sDg_PickClose;
  // The dialog has to be visible first, or finding it not visible after the key would prove
  // nothing.
  picker.show();
  pickGrid->SendKey(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(pickGrid->Picked);
  EXPECT_FALSE(picker.isVisible());
}

TEST_F(Grid, RowHeightKey) {
  // An empty grid asks nothing.
  TsTable empty;
  empty.SetDatabase(&folder.Data());
  empty.SetTableName("Ac.DB");
  empty.Open();
  db::DataSource emptyDs{&empty};
  TsDbGrid emptyGrid;
  emptyGrid.SetDataSource(&emptyDs);
  // No answer has been queued for an input box at this point. With no row in the grid the key must
  // not open one, and the height stays at the default 16.
  emptyGrid.SendKey(Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(emptyGrid.DefaultRowHeight(), 16);

  // The answers are queued before the keys and used up in order, one for each Ctrl+F6: 24, abc, a
  // cancel and 0.
  dialogs->Type("24").Type("abc").CancelInput().Type("0");
  QTest::keyClick(grid, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(dialogs->Log().back().caption, "設定列高");
  EXPECT_EQ(dialogs->Log().back().text, "設定列高     : ");
  // The box proposes the kept height, which is 0 while none has been set, and not the 16 in use.
  // After "24" has been accepted it proposes 24.
  EXPECT_EQ(dialogs->Log().back().proposed, "0");
  EXPECT_EQ(grid->KeptRowHeight, 24);
  EXPECT_EQ(grid->DefaultRowHeight(), 24);
  EXPECT_EQ(grid->rowHeight(0), 24);

  QTest::keyClick(grid, Qt::Key_F6, Qt::ControlModifier);  // "abc"
  EXPECT_EQ(dialogs->Log().back().proposed, "24");
  EXPECT_EQ(grid->KeptRowHeight, 24);
  EXPECT_EQ(grid->DefaultRowHeight(), 24);
  QTest::keyClick(grid, Qt::Key_F6, Qt::ControlModifier);  // cancelled
  EXPECT_EQ(grid->DefaultRowHeight(), 24);
  QTest::keyClick(grid, Qt::Key_F6, Qt::ControlModifier);  // "0": no kept height, the default
  EXPECT_EQ(grid->KeptRowHeight, 0);
  EXPECT_EQ(grid->DefaultRowHeight(), 16);

  // Setting the kept height changes nothing on screen until ApplyRowHeight() is called. Without an
  // argument that call takes the kept 30; with one it takes the given 20.
  grid->KeptRowHeight = 30;
  grid->ApplyRowHeight();
  EXPECT_EQ(grid->DefaultRowHeight(), 30);
  grid->ApplyRowHeight(20);
  EXPECT_EQ(grid->DefaultRowHeight(), 20);
  grid->ResetRowHeight();
  EXPECT_EQ(grid->DefaultRowHeight(), 16);
}

TEST_F(Grid, TitleRestoreFontAndColourKeys) {
  // The title, font and colour keys that work on a single column take the selected one, here
  // column 1.
  grid->SetSelectedIndex(1);
  // The first two answers are for the two Ctrl+F7 presses, the last three for the three Ctrl+F10
  // presses. The small "y" shows that the case of the answer does not matter.
  dialogs->Type("摘要說明").CancelInput().Type("y").Type("N").CancelInput();
  QTest::keyClick(grid, Qt::Key_F7, Qt::ControlModifier);
  EXPECT_EQ(dialogs->Log().back().caption, "更改欄位標題");
  EXPECT_EQ(dialogs->Log().back().text, "更改欄位標題     : ");
  EXPECT_EQ(dialogs->Log().back().proposed, "");
  EXPECT_EQ(grid->Columns()[1].TitleCaption, "摘要說明");
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "摘要說明");
  QTest::keyClick(grid, Qt::Key_F7, Qt::ControlModifier);  // cancelled
  EXPECT_EQ(grid->Columns()[1].TitleCaption, "摘要說明");

  QTest::keyClick(grid, Qt::Key_F10, Qt::ControlModifier);
  EXPECT_EQ(dialogs->Log().back().caption, "下次執行前 還原本視窗各項設定");
  EXPECT_EQ(dialogs->Log().back().text, "還原設定  Y/N   : ");
  EXPECT_EQ(dialogs->Log().back().proposed, "N");
  EXPECT_TRUE(grid->RestoreProperty);
  QTest::keyClick(grid, Qt::Key_F10, Qt::ControlModifier);  // "N"
  EXPECT_FALSE(grid->RestoreProperty);
  // Set to true by hand, because after the "N" above a cancel wrongly taken as "N" would leave the
  // same false and go unnoticed.
  grid->RestoreProperty = true;
  QTest::keyClick(grid, Qt::Key_F10, Qt::ControlModifier);  // cancelled: unchanged
  EXPECT_TRUE(grid->RestoreProperty);

  // Without the font and colour dialogs the keys do nothing.
  sTable_FontBox = nullptr;
  // Both hooks are shared by the whole program and not by one grid, so the test sets them to a
  // known state before it uses the keys.
  sTable_ColorBox = nullptr;
  const FontSpec before = grid->Columns()[1].Font;
  QTest::keyClick(grid, Qt::Key_F8, Qt::ControlModifier);
  QTest::keyClick(grid, Qt::Key_F12, Qt::ControlModifier);
  EXPECT_EQ(FontToString(grid->Columns()[1].Font), FontToString(before));

  FontSpec big;
  big.name = "標楷體";
  big.size = 12;
  big.color = kClRed;
  sTable_FontBox = [&](const FontSpec&) { return std::optional<FontSpec>(big); };
  sTable_ColorBox = [](int) { return std::optional<int>(0x00FFFF); };
  QTest::keyClick(grid, Qt::Key_F8, Qt::ControlModifier);
  EXPECT_EQ(FontToString(grid->Columns()[1].Font), "標楷體,12,0000,clRed");
  EXPECT_EQ(FontToString(grid->Columns()[1].TitleFont), "標楷體,12,0000,clRed");
  // Ctrl+F8 changes the cells and title of the selected column only. Ctrl+F11 further down sets
  // the grid's font and reaches the title of column 2 as well.
  EXPECT_NE(FontToString(grid->Columns()[0].Font), "標楷體,12,0000,clRed");
  QTest::keyClick(grid, Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(grid->Columns()[1].Color, 0x00FFFF);
  EXPECT_EQ(grid->Columns()[1].TitleColor, 0x00FFFF);
  QTest::keyClick(grid, Qt::Key_F11, Qt::ControlModifier);
  EXPECT_EQ(FontToString(grid->GridFont()), "標楷體,12,0000,clRed");
  EXPECT_EQ(FontToString(grid->Columns()[2].TitleFont), "標楷體,12,0000,clRed");
  QTest::keyClick(grid, Qt::Key_F12, Qt::ControlModifier);
  EXPECT_EQ(grid->GridColor(), 0x00FFFF);
  EXPECT_EQ(grid->Columns()[0].TitleColor, 0x00FFFF);
  // The font hook refers to the local variable big, and both hooks outlive this test, so they are
  // cleared before it ends.
  sTable_FontBox = nullptr;
  sTable_ColorBox = nullptr;
}

TEST_F(Grid, ColumnIndexOfIgnoresCase) {
  grid->AddColumn("FlowNo", "流量代號", 60);
  EXPECT_EQ(grid->ColumnIndexOf("flowno"), 3);
  EXPECT_EQ(grid->ColumnIndexOf("FLOWNO"), 3);
  EXPECT_EQ(grid->ColumnIndexOf("科目"), 0);
  // Only the whole name counts: "FlowName" shares its beginning with "FlowNo" and is still not
  // found.
  EXPECT_EQ(grid->ColumnIndexOf("FlowName"), -1);
  EXPECT_EQ(grid->ColumnIndexOf(""), -1);
}

TEST_F(Grid, WithoutColumnsTheVisibleFieldsShow) {
  TsDbGrid plain;
  // Hidden before the grid gets its data source, because the columns are made from the fields that
  // are visible then. Tp would come second, so 傳票日期 moves up to index 1 and there is one column
  // fewer than there are fields.
  t.FieldByName("Tp").Visible = false;
  plain.SetDataSource(&ds);
  EXPECT_FALSE(plain.CustomColumns());
  ASSERT_EQ(plain.Columns().size(), static_cast<size_t>(t.FieldCount() - 1));
  EXPECT_EQ(plain.Columns()[0].FieldName, "CoNo");
  EXPECT_EQ(plain.Columns()[1].FieldName, "傳票日期");
  EXPECT_EQ(plain.ColumnIndexOf("Tp"), -1);
}

TEST_F(Grid, CellAttrSeesEachCellsRowBeforeDrawing) {
  std::map<int, std::string> accountOfRow;
  grid->OnCellAttr = [&](TsDbGrid& g, const TsDbColumn& column, TsCellCanvas& canvas, const TsCellState& st) {
    // The account is looked up by the row being drawn and not by the dataset's cursor, which stays
    // on one row while all three are painted.
    if (column.FieldName == "科目") accountOfRow[st.Row] = g.Model().RowValue(st.Row, "科目");
    if (g.Model().RowValue(st.Row, "科目") == "4101") canvas.Brush = QColor(Qt::red);
  };
  // Rendering the grid to a picture is what makes it draw its cells and so call the handler.
  QImage shot = grid->grab().toImage();
  EXPECT_EQ(accountOfRow, (std::map<int, std::string>{{0, "1101"}, {1, "1102"}, {2, "4101"}}));
  QRect r = grid->visualRect(Cell(2, 1));
  // The point lies 3 pixels in from the right edge and 2 down from the top, where the short text
  // does not reach, so the background shows. The picture covers the whole grid with its headers,
  // so the position is converted from the viewport to the grid.
  QPoint p = grid->viewport()->mapTo(grid, r.topLeft() + QPoint(r.width() - 3, 2));
  EXPECT_EQ(shot.pixelColor(p), QColor(Qt::red));
}

TEST_F(Grid, SavedLayoutIsRestored) {
  const std::string ini = folder.Root + "/Quillon.ini";
  // Each value differs from the design given in SetUp, so a restore that did nothing would be
  // noticed on the second window.
  grid->Columns()[0].Width = 150;
  grid->Columns()[1].TitleCaption = "說明";
  grid->Columns()[2].Alignment = TsAlignment::Right;
  grid->Columns()[2].Visible = false;
  grid->ColumnsChanged();
  grid->KeptRowHeight = 22;
  {
    TMyRegistry reg(ini);
    reg.Open();
    SaveGridLayouts(reg, &window, "Trans");
    reg.Close();
  }
  TMyRegistry check(ini);
  check.Open();
  ASSERT_TRUE(check.SectionExists("Trans_AcChkrDg"));
  EXPECT_EQ(check.ReadInteger("Trans_AcChkrDg", "KeepRowHeight", 0), 22);
  check.Close();

  // A new window with the design layout takes the saved one.
  QWidget again;
  // The second window and its grid carry the same object names as the first, so that the saved
  // section is found for them.
  again.setObjectName("TransForm");
  auto* g2 = new TsDbGrid(&again);
  g2->setObjectName("AcChkrDg");
  g2->SetDataSource(&ds);
  g2->AddColumn("科目", "科目", 80);
  g2->AddColumn("摘要", "", 120);
  g2->AddColumn("金額", "金額", 90);
  {
    TMyRegistry reg(ini);
    reg.Open();
    RestoreGridLayouts(reg, &again, "Trans");
    reg.Close();
  }
  EXPECT_EQ(g2->Columns()[0].Width, 150);
  // Checks the width on the view too: a restore that filled in only the column list would pass the
  // line above and fail here.
  EXPECT_EQ(g2->columnWidth(0), 150);
  EXPECT_EQ(g2->Columns()[1].TitleCaption, "說明");
  EXPECT_EQ(g2->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "說明");
  EXPECT_EQ(g2->Columns()[2].Alignment, TsAlignment::Right);
  EXPECT_FALSE(g2->Columns()[2].Visible);
  EXPECT_TRUE(g2->isColumnHidden(2));
  EXPECT_EQ(g2->KeptRowHeight, 22);
  EXPECT_EQ(g2->DefaultRowHeight(), 22);

  // A grid marked for reset loses its section at the next save.
  g2->RestoreProperty = true;
  {
    TMyRegistry reg(ini);
    reg.Open();
    SaveGridLayouts(reg, &again, "Trans");
    reg.Close();
  }
  TMyRegistry after(ini);
  after.Open();
  EXPECT_FALSE(after.SectionExists("Trans_AcChkrDg"));
  after.Close();
}

TEST_F(Grid, InsertShowsTheNewRowUntilPostedOrCancelled) {
  grid->setCurrentIndex(Cell(1, 0));
  // Insert puts the new row in front of the current one, so it takes index 1 and the old row 1
  // moves down. The "*" in the row header marks it.
  t.Insert();
  EXPECT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(grid->currentIndex().row(), 1);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString().toStdString(), "*");
  t.Cancel();
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->currentIndex().row(), 1);

  t.Insert();
  t.FieldByName("CoNo").SetAsString("1");
  t.FieldByName("Tp").SetAsString("A");
  t.FieldByName("傳票日期").SetAsString(" 1090624");
  t.FieldByName("傳票日張").SetAsInteger(1);
  // The other key values equal those of the existing rows, so item 9 sorts behind 1 to 3. The row
  // is shown at index 1 while it is being filled in and moves to index 3 with the post, and the
  // cursor goes with it.
  t.FieldByName("傳票項號").SetAsInteger(9);
  t.FieldByName("科目").SetAsString("5101");
  EXPECT_EQ(grid->model()->data(Cell(1, 0)).toString().toStdString(), "5101");
  t.Post();
  ASSERT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(grid->model()->data(Cell(3, 0)).toString().toStdString(), "5101");
  EXPECT_EQ(grid->currentIndex().row(), 3);
}

TEST_F(Grid, AMoveThatCannotPostShowsWhyAndStays) {
  // Leaving an edited row posts it first, so this makes the move to row 2 fail. The error must end
  // up in one message box, with the row still in edit and the grid back on row 0.
  t.BeforePost = [](db::DataSet&) { throw db::EDatabaseError("科目不可空白"); };
  grid->setCurrentIndex(Cell(0, 0));
  t.Edit();
  t.FieldByName("科目").SetAsString("");
  grid->setCurrentIndex(Cell(2, 0));
  ASSERT_EQ(dialogs->Messages().size(), 1u);
  EXPECT_EQ(dialogs->Messages()[0], "科目不可空白");
  EXPECT_EQ(t.State(), db::DataSetState::Edit);
  EXPECT_EQ(grid->currentIndex().row(), 0);
  // Gives up the row that cannot be posted, so that no open edit is left when the fixture is taken
  // down.
  t.Cancel();
}

TEST_F(Grid, DownOnTheLastRowStartsANewRowAtTheEnd) {
  grid->setFocus();
  grid->setCurrentIndex(Cell(2, 1));
  // Here the new row comes after the last one, at index 3, unlike Insert, which puts it in front
  // of the current row. The column stays the same.
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(t.State(), db::DataSetState::Insert);
  ASSERT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(grid->currentIndex().row(), 3);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  QTest::keyClick(grid, Qt::Key_Down);  // untouched: no second new row
  EXPECT_EQ(grid->model()->rowCount(), 4);
  QTest::keyClick(grid, Qt::Key_Up);  // and Up takes it away
  EXPECT_EQ(t.State(), db::DataSetState::Browse);
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->currentIndex().row(), 2);

  // Elsewhere the arrows move; a read-only grid starts no row.
  QTest::keyClick(grid, Qt::Key_Up);
  // From the last row Up goes to index 1, which is item 2.
  EXPECT_EQ(t.FieldByName("傳票項號").AsInteger(), 2);
  grid->ReadOnly = true;
  grid->setCurrentIndex(Cell(2, 1));
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(t.State(), db::DataSetState::Browse);
  EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(Grid, AQueryResultIsShownReadOnlyAndSendKeyMovesLikeTheKeys) {
  TsQuery q(folder.Data());
  // Of the amounts 100, 200 and 300 the last two qualify, so the rows are 1102 and 4101 in that
  // order.
  ASSERT_TRUE(q.OpenSql("select 科目, 金額 from AcChkr.DB where 金額 >= :m order by 科目", {db::Value(200)}));
  db::DataSource qds{&q};
  // A local grid with the window as its parent: it is destroyed at the end of the test, before the
  // window, and takes itself off the window's list of children.
  TsDbGrid g(&window);
  g.SetDataSource(&qds);
  ASSERT_EQ(g.model()->rowCount(), 2);
  EXPECT_EQ(g.Columns().size(), 2u);
  EXPECT_EQ(g.model()->data(g.model()->index(1, 0)).toString().toStdString(), "4101");
  EXPECT_FALSE(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsEditable);
  g.setCurrentIndex(g.model()->index(1, 0));
  // On the last row of a table this key would start a new row. A query result takes none, so the
  // state and the row count stay as they are.
  g.SendKey(Qt::Key_Down);
  EXPECT_EQ(q.State(), db::DataSetState::Browse);
  EXPECT_EQ(g.model()->rowCount(), 2);

  int entered = 0;
  g.OnColEnter = [&](TsDbGrid&) { ++entered; };
  g.SendKey(Qt::Key_Right);
  EXPECT_EQ(g.SelectedIndex(), 1);
  g.SendKey(Qt::Key_Left);
  EXPECT_EQ(g.SelectedIndex(), 0);
  EXPECT_EQ(entered, 2);
  g.SendKey(Qt::Key_Up);
  EXPECT_EQ(q.FieldByName("科目").AsString(), "1102");
}

namespace {

// A pick list edits its field's cells in a combo box of its items; the items are replaced at
// run time, an empty list removes it, and a restored layout keeps it (layouts hold no lists).
TEST_F(Grid, PickListCellsOfferTheirItems) {
  grid->SetPickList("摘要", {"甲", "乙"});
  // The second list replaces the first and is not added to it, so the box offers 3 items and not
  // 5.
  grid->SetPickList("摘要", {"丙", "丁", "戊"});
  grid->SetSelectedIndex(1);
  grid->edit(grid->currentIndex());
  auto* box = qobject_cast<QComboBox*>(grid->CellEditor());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0).toStdString(), "丙");
  // The cell's stored text shows although it is not among the items, so opening the editor does
  // not change the value.
  EXPECT_EQ(box->currentText().toStdString(), "摘要1");
  box->setCurrentIndex(2);
  QTest::keyClick(box, Qt::Key_Return);
  t.Post();
  EXPECT_EQ(Stored(folder.Data(), "摘要", 1), "戊");

  const std::string ini = folder.Root + "/Quillon.ini";
  TMyRegistry reg(ini);
  reg.Open();
  SaveGridLayouts(reg, &window, "Trans");
  // Restores onto the same grid, whose list was set before the save. The layout says nothing of
  // it, so the list must survive the restore unchanged.
  RestoreGridLayouts(reg, &window, "Trans");
  reg.Close();
  ASSERT_NE(grid->PickList("摘要"), nullptr);
  EXPECT_EQ(grid->PickList("摘要")->size(), 3u);
  grid->SetSelectedIndex(0);
  grid->edit(grid->currentIndex());
  EXPECT_NE(qobject_cast<QLineEdit*>(grid->CellEditor()), nullptr);  // 科目 has none
  // Closes the open editor without storing anything before the list is removed.
  QTest::keyClick(grid->CellEditor(), Qt::Key_Escape);
  grid->SetPickList("摘要", {});
  EXPECT_EQ(grid->PickList("摘要"), nullptr);
}

}  // namespace
