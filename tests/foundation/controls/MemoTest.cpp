// The data-aware memo on a real table: lines shown whatever break the row stores, typing
// puts the row into edit and the text goes back with CR LF before the post.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/sTable.h"
#include "foundation/sTable_Memo.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"
#include "tests/fixtures/TypeText.h"

namespace {

TEST(DbMemo, ShowsFollowsAndStoresTheField) {
  TestDialogs dialogs;
  DataFolder folder;
  TsTable lines(folder.Data(), "RptAju.DB");
  lines.SetIndexFieldNames("CoNo;Tp;報表別;項號");
  lines.Open();
  db::DataSource ds{&lines};
  QWidget window;
  auto* lay = new QVBoxLayout(&window);
  auto* memo = new TsDbMemo(&window);
  auto* other = new QWidget(&window);
  other->setFocusPolicy(Qt::StrongFocus);
  lay->addWidget(memo);
  lay->addWidget(other);
  memo->SetDataSource(&ds);
  memo->SetDataField("計算式");
  // No row: nothing to write into; a new row takes what is typed.
  EXPECT_TRUE(memo->isReadOnly());
  lines.Append();
  EXPECT_FALSE(memo->isReadOnly());
  lines.Cancel();
  EXPECT_TRUE(memo->isReadOnly());
  for (const char* item : {"00100", "00102"}) {
    lines.Append();
    lines.FieldByName("CoNo").SetAsString("1");
    lines.FieldByName("Tp").SetAsString("A");
    lines.FieldByName("報表別").SetAsString("A");
    lines.FieldByName("項號").SetAsString(item);
    lines.FieldByName("計算式").SetAsString(std::string(item) == "00100" ? "a=1;\rb=2;" : "c=3;\r\nd=4;\ne=5;");
    lines.Post();
  }
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  lines.First();
  EXPECT_EQ(memo->toPlainText().toStdString(), "a=1;\nb=2;");
  EXPECT_FALSE(memo->isReadOnly());
  lines.Next();
  EXPECT_EQ(memo->toPlainText().toStdString(), "c=3;\nd=4;\ne=5;");

  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  Type(memo, QString::fromUtf8("金額=6;"));
  EXPECT_EQ(lines.State(), db::DataSetState::Edit);
  EXPECT_EQ(memo->toPlainText().toStdString(), "c=3;\nd=4;\ne=5;\n金額=6;");
  lines.Post();
  EXPECT_EQ(lines.FieldByName("計算式").AsString(), "c=3;\r\nd=4;\r\ne=5;\r\n金額=6;");
  // Leaving the memo writes what was typed too; a cancel shows the stored text again.
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  Type(memo, "x");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(lines.FieldByName("計算式").AsString(), "c=3;\r\nd=4;\r\ne=5;\r\n金額=6;x");
  lines.Cancel();
  EXPECT_EQ(lines.FieldByName("計算式").AsString(), "c=3;\r\nd=4;\r\ne=5;\r\n金額=6;");
  EXPECT_EQ(memo->toPlainText().toStdString(), "c=3;\nd=4;\ne=5;\n金額=6;");
}

}  // namespace
