// The radio group chosen by index: setting the index raises no click, a user's click does.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "foundation/RadioGroup.h"

TEST(RadioGroup, IndexTextsAndClicks) {
  TsRadioGroup g("紙匣選擇", {"1 第一個 ", "7 自動選擇", "4 手動送紙"}, nullptr, 2);
  EXPECT_EQ(g.title().toStdString(), "紙匣選擇");
  EXPECT_EQ(g.Count(), 3);
  EXPECT_EQ(g.ItemIndex(), -1);
  EXPECT_EQ(g.CurrentText(), "");
  QSignalSpy clicks(&g, &TsRadioGroup::Clicked);
  g.SetItemIndex(2);
  EXPECT_EQ(g.ItemIndex(), 2);
  EXPECT_EQ(g.CurrentText(), "4 手動送紙");
  EXPECT_EQ(clicks.count(), 0);
  g.SetItemIndex(5);  // out of range clears the choice
  EXPECT_EQ(g.ItemIndex(), -1);
  EXPECT_EQ(g.ItemText(-1), "");

  g.resize(300, 120);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  QRadioButton* b = g.Button(1);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  EXPECT_EQ(g.ItemIndex(), 1);
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(clicks[0][0].toInt(), 1);
  // Two columns: the third item starts the second column.
  EXPECT_GT(g.Button(2)->x(), g.Button(0)->x());
  EXPECT_EQ(g.Button(1)->x(), g.Button(0)->x());
}
