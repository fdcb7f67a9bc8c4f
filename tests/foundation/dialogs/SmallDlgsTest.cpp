/*
 * Drives the small dialogs with real key and mouse events: the wait notice, the calendar, the
 * yes/no question and the one-line input. The calendar, question and input forms are used in two
 * halves, a Begin call that loads the form and a Finish call that reads the outcome, so a test can
 * show the form without blocking, act on it and then look at the result. The last test takes the
 * other path, where FormDialogs finds its forms through global pointers and blocks until they
 * close. The fixture pins the clock and the date style, because the calendar's starting day and
 * the text it returns depend on them.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/SmallDlgs.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// Today is Tuesday 5 January 2021, style "C" unless a test says else.
class SmallDlgs : public ::testing::Test {
 protected:
  // The clock is fixed before UseStyle runs ufo.StartUp, so anything StartUp takes from the clock
  // already sees 5 January 2021.
  void SetUp() override {
    SetUtilClock([] { return QDateTime(QDate(2021, 1, 5), QTime(10, 0, 0)); });
    UseStyle("C");
  }
  // The clock and the style are globals that outlive the test, so a test that switched to "U/"
  // would otherwise pass its style on to the next one.
  void TearDown() override {
    SetUtilClock(nullptr);
    UseStyle("C");
  }
  // Setting the global and rerunning StartUp belong together; a test may call this halfway through
  // to change the style for a form that already exists.
  static void UseStyle(const std::string& style) {
    YmdType = style;
    ufo.StartUp();
  }
  // Shows a dialog without waiting and makes it the active window, so keys go where a user's
  // would.
  static void Show(QDialog& dlg) {
    dlg.show();
    dlg.activateWindow();
    // A failed ASSERT leaves only this helper, not the calling test, and it compiles only because
    // Show returns void.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  }
  // QApplication has no focus widget while none of its windows holds the focus; the dialog's own
  // remembered focus child then stands in, so a key still has a target.
  static QWidget* Focused(QDialog& dlg) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : dlg.focusWidget();
  }
  TestDialogs dialogs;
};

// The calendar widget handles Enter and double-clicks in its inner table view, so the tests need
// that child rather than the calendar itself.
QAbstractItemView* CalendarView(TCalendarForm& form) { return form.Cal()->findChild<QAbstractItemView*>(); }

}  // namespace

TEST_F(SmallDlgs, WaitNoticeShowsItsTextInCaptionAndPanel) {
  TWaitForm form;
  EXPECT_EQ(form.size(), QSize(310, 134));
  EXPECT_EQ(form.windowTitle().toStdString(), "設定印表機 報表格式 請稍候.....");
  EXPECT_EQ(form.Panel()->text().toStdString(), "設定印表機 報表格式 請稍候.....");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  // The text is changed before the window shows, and both the caption and the panel must follow;
  // they start with the same default text.
  form.SetText("列印中");
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "列印中");
  EXPECT_EQ(form.Panel()->text().toStdString(), "列印中");
  EXPECT_EQ(form.findChild<QLabel*>("PL1"), form.PL1());
  EXPECT_FALSE(form.isModal());
}

TEST_F(SmallDlgs, CalendarYearListOnePerLineWithoutBlanks) {
  // Blanks around each item are dropped and the order is kept, so the list shows the years exactly
  // as configured, newest first here.
  EXPECT_EQ(TCalendarForm::YearList(" 112 , 111,  110 "), (std::vector<std::string>{"112", "111", "110"}));
  TCalendarForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "日曆");
  // With no list given the form offers 109 down to 97, which is 109 - 97 + 1 = 13 rows.
  ASSERT_EQ(form.YearBox()->count(), 13);
  EXPECT_EQ(form.YearBox()->item(0)->text().toStdString(), "109");
  EXPECT_EQ(form.YearBox()->item(12)->text().toStdString(), "97");
  EXPECT_EQ(form.YearBox()->currentRow(), 0);
  ASSERT_EQ(form.MonthBox()->count(), 12);
  EXPECT_EQ(form.MonthBox()->item(0)->text().toStdString(), "01");
  EXPECT_EQ(form.MonthBox()->item(11)->text().toStdString(), "12");
  EXPECT_EQ(form.MonthBox()->currentRow(), 0);
  EXPECT_EQ(form.Cal()->firstDayOfWeek(), Qt::Sunday);
}

TEST_F(SmallDlgs, PickDateOnBlankOrBadTextOpensOnTodayAndEscPicksNothing) {
  TCalendarForm form(nullptr, "110,109");
  // "1091340" has the right length but month 13 and day 40, so it counts as no date, like the
  // blanks and the letters. Each falls back on today: 2021 - 1911 = year 110, which is why this
  // form gets its own list with 110 in it.
  for (const char* initial : {"", "  ", "1091340", "abc"}) {
    SCOPED_TRACE(initial);
    form.BeginPickDate(initial);
    EXPECT_EQ(form.Cal()->selectedDate(), QDate(2021, 1, 5));
    EXPECT_EQ(form.YearBox()->currentItem()->text().toStdString(), "110");
    EXPECT_EQ(form.MonthBox()->currentItem()->text().toStdString(), "01");
    Show(form);
    QTest::keyClick(Focused(form), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.FinishPickDate(), "");
  }
}

TEST_F(SmallDlgs, PickDateEnterAndDoubleClickPickTheDayInTheCurrentStyle) {
  TCalendarForm form;
  // 109 + 1911 = 2020, so the text means 1 June 2020, and both lists select the matching rows.
  form.BeginPickDate("1090601");
  EXPECT_EQ(form.Cal()->selectedDate(), QDate(2020, 6, 1));
  EXPECT_EQ(form.YearBox()->currentItem()->text().toStdString(), "109");
  EXPECT_EQ(form.MonthBox()->currentItem()->text().toStdString(), "06");
  Show(form);
  form.Cal()->setSelectedDate(QDate(2020, 6, 24));
  QTest::keyClick(CalendarView(form), Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  // A three-digit year gives seven digits, and the leading blank pads them to eight, the width of
  // TodayYmd. Finish may be called again, as the next line does, and still gives the picked day.
  EXPECT_EQ(form.FinishPickDate(), " 1090624");
  EXPECT_EQ(form.FinishPickDate().size(), TodayYmd.size());

  // Double-click on a day; Gregorian style with a separator.
  UseStyle("U/");
  form.BeginPickDate("2019/03/04");
  EXPECT_EQ(form.Cal()->selectedDate(), QDate(2019, 3, 4));
  EXPECT_EQ(form.YearBox()->currentItem(), nullptr);  // 2019 is not in the list
  Show(form);
  QAbstractItemView* view = CalendarView(form);
  // Begin made 4 March the current cell, so its rectangle is where to double-click. visualRect is
  // in viewport coordinates, hence the click goes to the viewport and not to the view.
  QModelIndex cell = view->currentIndex();
  QRect r = view->visualRect(cell);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.FinishPickDate(), "2019/03/04");
}

TEST_F(SmallDlgs, ClosingTheCalendarOtherwisePicksNothing) {
  TCalendarForm form;
  form.BeginPickDate("1090601");
  Show(form);
  // A day is selected at this point, yet closing the window must not count as picking it.
  form.close();
  EXPECT_EQ(form.FinishPickDate(), "");
}

TEST_F(SmallDlgs, ClickingYearOrMonthMovesToTheFirstOfThatMonth) {
  TCalendarForm form(nullptr, "110,109,108");
  form.BeginPickDate("1090624");
  Show(form);
  QListWidget* years = form.YearBox();
  // Row 2 is 108, that is 2019. The month stays June while the day drops from 24 to 1; the click
  // on month row 1 below then gives 1 February.
  QListWidgetItem* y108 = years->item(2);
  QTest::mouseClick(years->viewport(), Qt::LeftButton, Qt::NoModifier, years->visualItemRect(y108).center());
  EXPECT_EQ(form.Cal()->selectedDate(), QDate(2019, 6, 1));
  QListWidget* months = form.MonthBox();
  QTest::mouseClick(months->viewport(), Qt::LeftButton, Qt::NoModifier, months->visualItemRect(months->item(1)).center());
  EXPECT_EQ(form.Cal()->selectedDate(), QDate(2019, 2, 1));
  form.reject();
}

TEST_F(SmallDlgs, ConfirmTrueOnlyForOk) {
  TMsgDialogForm form;
  EXPECT_EQ(form.size(), QSize(335, 229));
  EXPECT_EQ(form.OkBn()->text().toStdString(), "確定");
  EXPECT_EQ(form.CancelBn()->text().toStdString(), "取消");

  // Enter right away cancels.
  form.BeginConfirm("刪除本張傳票?\n第二行", "確認");
  Show(form);
  EXPECT_EQ(form.windowTitle().toStdString(), "確認");
  EXPECT_EQ(form.MsgMo()->toPlainText().toStdString(), "刪除本張傳票?\n第二行");
  EXPECT_TRUE(form.MsgMo()->isReadOnly());
  // The focus starts on the cancel button, so an Enter pressed without reading the question
  // answers no.
  EXPECT_EQ(Focused(form), form.CancelBn());
  QTest::keyClick(Focused(form), Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.FinishConfirm());

  form.BeginConfirm("x", "y");
  Show(form);
  QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  EXPECT_TRUE(form.FinishConfirm());

  // The same form has just returned true. Begin must forget that answer, or Esc, the cancel button
  // and closing would seem to confirm.
  form.BeginConfirm("x", "y");
  Show(form);
  QTest::keyClick(Focused(form), Qt::Key_Escape);
  EXPECT_FALSE(form.FinishConfirm());

  form.BeginConfirm("x", "y");
  Show(form);
  QTest::mouseClick(form.CancelBn(), Qt::LeftButton);
  EXPECT_FALSE(form.FinishConfirm());

  form.BeginConfirm("x", "y");
  Show(form);
  form.close();
  EXPECT_FALSE(form.FinishConfirm());
}

TEST_F(SmallDlgs, InputQueryConfirmsWithEnterOrOkAndCancelsOtherwise) {
  TInputQueryForm form;
  EXPECT_EQ(form.size(), QSize(390, 210));
  EXPECT_EQ(form.OkBn()->text().toStdString(), "確  定");
  EXPECT_EQ(form.CancelBn()->text().toStdString(), "取  消");

  std::string value = "16";
  form.BeginInputQuery("設定列高", "設定列高     : ", value);
  Show(form);
  EXPECT_EQ(form.windowTitle().toStdString(), "設定列高");
  EXPECT_EQ(form.MsgLb()->text().toStdString(), "設定列高     : ");
  EXPECT_EQ(Focused(form), form.VarEd());
  // The old value starts out selected, so typing replaces it: "24" typed over "16" gives "24", not
  // "1624".
  EXPECT_EQ(form.VarEd()->selectedText().toStdString(), "16");
  QTest::keyClick(Focused(form), Qt::Key_Return);  // unchanged
  // Accepting an unchanged value still counts as confirmed; the result tells how the form was
  // left, not whether the text differs.
  EXPECT_TRUE(form.FinishInputQuery(value));
  EXPECT_EQ(value, "16");

  form.BeginInputQuery("c", "p", value);
  Show(form);
  QTest::keyClicks(form.VarEd(), "24");  // replaces the selected text
  QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  EXPECT_TRUE(form.FinishInputQuery(value));
  EXPECT_EQ(value, "24");

  struct Case {
    const char* name;
    std::function<void(TInputQueryForm&)> act;
  };
  const Case cancels[] = {
      {"cancel button", [](TInputQueryForm& f) { QTest::mouseClick(f.CancelBn(), Qt::LeftButton); }},
      {"Esc", [](TInputQueryForm& f) { QTest::keyClick(f.VarEd(), Qt::Key_Escape); }},
      {"close", [](TInputQueryForm& f) { f.close(); }},
  };
  for (const auto& c : cancels) {
    SCOPED_TRACE(c.name);
    form.BeginInputQuery("c", "p", value);
    Show(form);
    // Text is typed before each way of cancelling, so value staying "24" proves that the edit is
    // dropped and the caller's string is left alone.
    QTest::keyClicks(form.VarEd(), "99");
    c.act(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.FinishInputQuery(value));
    EXPECT_EQ(value, "24");
  }
}

TEST_F(SmallDlgs, FormDialogsRunTheFormsModally) {
  TMsgDialogForm msg;
  TInputQueryForm input;
  // FormDialogs reaches its forms through these globals. They point at locals here, so they are
  // set back to null before the test ends.
  MsgDialogForm = &msg;
  InputQueryForm = &input;
  FormDialogs service;

  // Confirm blocks in its own event loop, so the click has to be queued beforehand; a zero timer
  // fires once that loop runs.
  QTimer::singleShot(0, [&] { QTest::mouseClick(msg.OkBn(), Qt::LeftButton); });
  EXPECT_TRUE(service.Confirm("刪除?", "確認"));
  QTimer::singleShot(0, [&] { QTest::keyClick(msg.CancelBn(), Qt::Key_Return); });
  EXPECT_FALSE(service.Confirm("刪除?", "確認"));

  QTimer::singleShot(0, [&] {
    input.VarEd()->setText("abc");
    QTest::keyClick(input.VarEd(), Qt::Key_Return);
  });
  // The optional separates a confirmed text from a cancel, which gives nullopt rather than an
  // empty string.
  EXPECT_EQ(service.Input("c", "p", "x"), std::optional<std::string>("abc"));
  QTimer::singleShot(0, [&] { QTest::keyClick(input.VarEd(), Qt::Key_Escape); });
  EXPECT_EQ(service.Input("c", "p", "x"), std::nullopt);

  MsgDialogForm = nullptr;
  InputQueryForm = nullptr;
}
