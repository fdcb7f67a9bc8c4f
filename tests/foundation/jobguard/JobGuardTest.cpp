// The long-job guard on a real window offscreen: one job at a time, input dropped, the
// caption's progress, and everything back on every way out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <stdexcept>

#include "foundation/JobGuard.h"
#include "foundation/Util_Fun.h"

namespace {

struct Window {
  Window() {
    w.setWindowTitle("帳務");
    button = new QPushButton("go", &w);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    w.show();
    QApplication::processEvents();
  }
  QDialog w;
  QPushButton* button;
  int clicks = 0;
};

TEST(JobGuard, OneJobAtATimeAndInputDropped) {
  Window win;
  RulesOn = true;
  std::vector<int> undone;
  {
    TJobGuard job(&win.w, "結帳");
    ASSERT_TRUE(job.Started());
    EXPECT_TRUE(TJobGuard::Busy());
    TJobGuard second(&win.w, "試算");
    EXPECT_FALSE(second.Started());
    RulesOn = false;
    job.OnExit([&] { undone.push_back(1); });
    job.OnExit([&] { undone.push_back(2); });
    job.Step(3, 10);
    EXPECT_EQ(win.w.windowTitle().toStdString(), "結帳  3 / 10");
    // Within the refresh time the caption stays; afterwards it moves on.
    job.Step(4, 10);
    EXPECT_EQ(win.w.windowTitle().toStdString(), "結帳  3 / 10");
    QThread::msleep(TJobGuard::kRefreshMs + 20);
    job.Progress("第 5 筆");
    EXPECT_EQ(job.Caption().toStdString(), "結帳  第 5 筆");
    // Clicks and keys reaching the window meanwhile are dropped, not kept for later.
    QTest::mouseClick(win.button, Qt::LeftButton);
    QTest::keyClick(win.button, Qt::Key_Space);
    win.w.close();
    EXPECT_TRUE(win.w.isVisible());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  QApplication::processEvents();
  EXPECT_EQ(win.clicks, 0);
  EXPECT_FALSE(TJobGuard::Busy());
  EXPECT_TRUE(RulesOn);
  EXPECT_EQ(undone, (std::vector<int>{2, 1}));
  EXPECT_EQ(win.w.windowTitle().toStdString(), "帳務");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QTest::mouseClick(win.button, Qt::LeftButton);
  EXPECT_EQ(win.clicks, 1);
}

TEST(JobGuard, EverythingBackAfterAnError) {
  Window win;
  RulesOn = true;
  bool unlocked = false;
  EXPECT_THROW(
      {
        TJobGuard job(&win.w, "檢查");
        job.OnExit([&] { unlocked = true; });
        job.OnExit([] { throw std::runtime_error("undo fails"); });  // the others still run
        RulesOn = false;
        job.Progress("1");
        throw std::runtime_error("資料錯誤");
      },
      std::runtime_error);
  EXPECT_TRUE(unlocked);
  EXPECT_TRUE(RulesOn);
  EXPECT_FALSE(TJobGuard::Busy());
  EXPECT_EQ(win.w.windowTitle().toStdString(), "帳務");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A new job may start.
  TJobGuard next(&win.w, "x");
  EXPECT_TRUE(next.Started());
}

}  // namespace
