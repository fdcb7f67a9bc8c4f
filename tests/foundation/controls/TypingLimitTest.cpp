// Typing into an A field stops at its Big5 size, in TsDbEdit and in the grid's cell editor,
// so the storage's cut never drops what a user typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Big5Validator.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"
#include "tests/fixtures/TypeText.h"

namespace {

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

class TypingLimit : public ::testing::Test {
 protected:
  void Show() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  TestDialogs dialogs;
  DataFolder folder;
  QWidget window;
};

}  // namespace

TEST_F(TypingLimit, DbEditStopsAtTheFieldsBig5Size) {
  TsTable bank;
  bank.SetDatabase(&folder.Data());
  bank.SetTableName("BankAc.DB");
  bank.Open();
  bank.Append();
  bank.FieldByName("CoNo").SetAsString("1");
  bank.FieldByName("Tp").SetAsString("A");
  bank.FieldByName("帳號").SetAsString("001");
  bank.Post();
  db::DataSource ds(&bank);
  auto* lay = new QVBoxLayout(&window);
  auto* ed = new TsDbEdit(&window);
  lay->addWidget(ed);
  Show();
  ed->SetDataSource(&ds);
  ed->SetDataField("帳號");  // A15
  ed->setFocus();

  ed->selectAll();
  QTest::keyClicks(ed, "0123456789ABCDEFGH");
  EXPECT_EQ(Text(ed), "0123456789ABCDE");
  QTest::keyClick(ed, Qt::Key_Backspace);
  Type(ed, "中");  // two bytes where one is left: refused whole
  EXPECT_EQ(Text(ed), "0123456789ABCD");
  QTest::keyClicks(ed, "xy");
  EXPECT_EQ(Text(ed), "0123456789ABCDx");

  // Chinese counts two bytes each; an odd byte left takes only an ASCII character.
  ed->selectAll();
  Type(ed, "一二三四五六七八");
  EXPECT_EQ(Text(ed), "一二三四五六七");
  QTest::keyClicks(ed, "xy");
  EXPECT_EQ(Text(ed), "一二三四五六七x");
  // Typing in the middle of a full text does nothing either.
  QTest::keyClick(ed, Qt::Key_Home);
  Type(ed, "零");
  EXPECT_EQ(Text(ed), "一二三四五六七x");
  // A paste that does not fit is not pasted (nothing cut off unseen).
  QApplication::clipboard()->setText("甲乙丙丁戊己庚辛");
  ed->selectAll();
  ed->paste();
  EXPECT_EQ(Text(ed), "一二三四五六七x");
  QApplication::clipboard()->setText("甲乙丙");
  ed->selectAll();
  ed->paste();
  EXPECT_EQ(Text(ed), "甲乙丙");
  Type(ed, "丁戊己庚");
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_EQ(bank.FieldByName("帳號").AsString(), "甲乙丙丁戊己庚");
  bank.Post();
  TsQuery q(folder.Data());
  ASSERT_TRUE(q.OpenSql("select 帳號 from BankAc.DB"));
  EXPECT_EQ(q.Fields(0).AsString(), "甲乙丙丁戊己庚");

  // Another A field takes its own size; a number field, or a field whose typed text goes
  // through OnSetText, is not limited.
  ed->SetDataField("CoNo");  // A3
  ed->selectAll();
  QTest::keyClicks(ed, "12345");
  EXPECT_EQ(Text(ed), "123");
  bank.Cancel();
  ed->SetDataField("餘額");
  EXPECT_EQ(ed->validator(), nullptr);
  ed->selectAll();
  QTest::keyClicks(ed, "1234567890123456");
  EXPECT_EQ(Text(ed), "1234567890123456");
  bank.Cancel();
  bank.FieldByName("帳號").OnSetText = [](db::Field& f, const std::string& text) { f.SetAsString(text.substr(0, 3)); };
  ed->SetDataField("帳號");
  EXPECT_EQ(ed->validator(), nullptr);
  ed->selectAll();
  QTest::keyClicks(ed, "0123456789ABCDEFGH");
  EXPECT_EQ(Text(ed), "0123456789ABCDEFGH");
  bank.Cancel();

  // A validator the window set itself is left alone.
  bank.FieldByName("帳號").OnSetText = nullptr;
  QIntValidator own(0, 999, ed);
  ed->setValidator(&own);
  ed->SetDataField("帳號");
  EXPECT_EQ(ed->validator(), &own);
}

TEST_F(TypingLimit, GridCellEditorStopsAtTheFieldsBig5Size) {
  TsTable t;
  t.SetDatabase(&folder.Data());
  t.SetTableName("AcChkr.DB");
  t.Open();
  t.Append();
  t.FieldByName("CoNo").SetAsString("1");
  t.FieldByName("Tp").SetAsString("A");
  t.FieldByName("傳票日期").SetAsString(" 1090624");
  t.FieldByName("傳票日張").SetAsInteger(1);
  t.FieldByName("傳票項號").SetAsInteger(1);
  t.FieldByName("科目").SetAsString("1101");
  t.Post();
  db::DataSource ds(&t);
  auto* lay = new QVBoxLayout(&window);
  auto* grid = new TsDbGrid(&window);
  lay->addWidget(grid);
  grid->SetDataSource(&ds);
  grid->AddColumn("科目", "科目", 80);  // A20
  grid->AddColumn("金額", "金額", 90);
  grid->ColumnsChanged();
  window.resize(500, 300);
  Show();
  auto open = [&](int col) {
    grid->SetSelectedIndex(col);
    grid->edit(grid->currentIndex());
    auto* ed = qobject_cast<QLineEdit*>(grid->CellEditor());
    if (ed) ed->selectAll();
    return ed;
  };

  QLineEdit* ed = open(0);
  ASSERT_NE(ed, nullptr);
  QTest::keyClicks(ed, "1234567890123456789012345");
  EXPECT_EQ(Text(ed), "12345678901234567890");
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_EQ(t.FieldByName("科目").AsString(), "12345678901234567890");

  ed = open(0);
  ASSERT_NE(ed, nullptr);
  Type(ed, "一二三四五六七八九十甲");
  EXPECT_EQ(Text(ed), "一二三四五六七八九十");
  QTest::keyClick(ed, Qt::Key_Return);
  EXPECT_EQ(t.FieldByName("科目").AsString(), "一二三四五六七八九十");

  // The money column's editor takes any length.
  ed = open(1);
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(qobject_cast<const ui::Big5SizeValidator*>(ed->validator()), nullptr);
  QTest::keyClicks(ed, "123456789012345678901234");
  EXPECT_EQ(Text(ed), "123456789012345678901234");
  QTest::keyClick(ed, Qt::Key_Escape);
  t.Cancel();
}
