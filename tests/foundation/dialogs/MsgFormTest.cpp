/*
 * Runs the message form by filling it from a set of arguments, acting on its widgets and reading
 * the outcome back. Most tests use the Begin and Finish pair without a modal loop, so they can
 * look at the form in between. The last one goes through the blocking call that does both.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/MsgFormU.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// The department starts as "old" so that a test can tell a cleared value from an untouched one.
struct Args {
  std::string tp = "1", name = "資產負債表", len = "4", step = "10", dep = "old";
};

class MsgFormTest : public ::testing::Test {
 protected:
  void Begin(const Args& a) {
    form.BeginQry_ReAdju(a.tp, a.name, a.len, a.step);
    form.show();
  }
  // Hands the fields over by reference, so after an accepted form they hold the new values.
  bool Finish(Args& a) { return form.FinishQry_ReAdju(a.tp, a.name, a.len, a.step, a.dep); }
  TestDialogs dialogs;
  TMsgForm form;
};

}  // namespace

TEST_F(MsgFormTest, FillsTheRowsFromTheArguments) {
  Args a;
  Begin(a);
  EXPECT_EQ(form.windowTitle().toStdString(), "MsgForm");
  EXPECT_EQ(form.height(), 336);
  EXPECT_EQ(form.Mode(), "Qry_ReAdju");
  EXPECT_EQ(form.MsgLb()->text().toStdString(), "資產負債表");
  const char* labels[] = {"報表別  :", "科目長度幾碼 :", "項號間隔 :", "會計科目部門別  :", "報表名稱  :"};
  const char* values[] = {"1", "4", "10", "", "資產負債表"};
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(form.Lb(i)->text().toStdString(), labels[i - 1]);
    EXPECT_EQ(form.Ed(i)->text().toStdString(), values[i - 1]);
    // Row 4, the department, is the only one the user may tick, and it starts unticked; the others
    // are ticked and locked.
    EXPECT_EQ(form.Chk(i)->isChecked(), i != 4);
    EXPECT_EQ(form.Chk(i)->isEnabled(), i == 4);
  }
  // The row numbers do not follow the screen order: row 4 sits above row 3.
  EXPECT_EQ(form.Lb(4)->y(), 57);
  EXPECT_EQ(form.Lb(3)->y(), 207);
  EXPECT_EQ(form.OkBn()->text().toStdString(), "確定");
  EXPECT_EQ(form.CancelBn()->text().toStdString(), "放棄");
}

TEST_F(MsgFormTest, OkReturnsTrimmedValuesAndTheDepartmentOnlyWhenTicked) {
  Args a;
  Begin(a);
  form.Ed(1)->setText("  2 ");
  form.Ed(5)->setText(" 損益表  ");
  form.Ed(2)->setText("");
  form.Ed(4)->setText(" 01 ");  // typed, box unticked
  QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  ASSERT_TRUE(Finish(a));
  EXPECT_EQ(a.tp, "2");
  EXPECT_EQ(a.name, "損益表");
  EXPECT_EQ(a.len, "");
  EXPECT_EQ(a.step, "10");
  EXPECT_EQ(a.dep, "");

  // Every use starts afresh: the department edit is empty and unticked again.
  Begin(a);
  EXPECT_EQ(form.Ed(4)->text().toStdString(), "");
  EXPECT_FALSE(form.Chk(4)->isChecked());
  form.Ed(4)->setText(" 01 ");
  // Space toggles the focused check box as a user would, so the department typed above is handed
  // back this time, trimmed.
  QTest::keyClick(form.Chk(4), Qt::Key_Space);
  QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  ASSERT_TRUE(Finish(a));
  EXPECT_EQ(a.dep, "01");
}

TEST_F(MsgFormTest, CancelEscAndCloseReturnFalseAndKeepTheArguments) {
  const std::vector<std::pair<const char*, std::function<void(TMsgForm&)>>> ways = {
      {"cancel", [](TMsgForm& f) { QTest::mouseClick(f.CancelBn(), Qt::LeftButton); }},
      {"esc", [](TMsgForm& f) { QTest::keyClick(f.Ed(1), Qt::Key_Escape); }},
      {"close", [](TMsgForm& f) { f.close(); }},
  };
  for (const auto& [name, act] : ways) {
    SCOPED_TRACE(name);
    Args a;
    Begin(a);
    // Changes an edit first, so that an unchanged tp below proves the typed value was dropped.
    form.Ed(1)->setText("9");
    act(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(Finish(a));
    EXPECT_EQ(a.tp, "1");
    EXPECT_EQ(a.dep, "old");
  }
}

TEST_F(MsgFormTest, ModalRunReturnsTheValues) {
  std::string tp = "1", name = "x", len = "4", step = "10", dep;
  // Qry_ReAdju blocks until the form closes, so the clicks have to be queued before it is called.
  // The timer fires once the form's own event loop runs.
  QTimer::singleShot(0, [&] {
    form.Ed(3)->setText("5");
    QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  });
  EXPECT_TRUE(form.Qry_ReAdju(tp, name, len, step, dep));
  EXPECT_EQ(step, "5");
}
