/*
 * Drives the real input box of ui::QtDialogs from inside its own modal loop and checks what it
 * showed and what it gave back. Each test queues an action with WhenInputShown before it calls
 * Input, because that call blocks until the action closes the box by a button or by reject().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "platform/ui/Dialogs.h"

namespace {

// Runs act on the input box once it is shown (the box is modal: exec() returns after act).
void WhenInputShown(std::function<void(QInputDialog&)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QInputDialog*>(w); dlg && dlg->isVisible()) {
        act(*dlg);
        return;
      }
    // No visible input box yet: the same function is queued again in 10 ms, and the event loop of
    // the modal box lets it run.
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

QPushButton* Button(QInputDialog& dlg, QDialogButtonBox::StandardButton which) {
  auto* box = dlg.findChild<QDialogButtonBox*>();
  return box ? box->button(which) : nullptr;
}

}  // namespace

TEST(QtDialogs, InputBoxShowsTheSystemsButtonsAndTheProposedValueSelected) {
  ui::QtDialogs dialogs;
  QString caption, prompt, selected, ok, cancel;
  WhenInputShown([&](QInputDialog& dlg) {
    caption = dlg.windowTitle();
    prompt = dlg.labelText();
    if (auto* edit = dlg.findChild<QLineEdit*>()) {
      // Read before setText, which replaces the text and with it the selection.
      selected = edit->selectedText();
      edit->setText(QStringLiteral("113.01.31"));
    }
    if (auto* b = Button(dlg, QDialogButtonBox::Ok)) ok = b->text();
    if (auto* b = Button(dlg, QDialogButtonBox::Cancel)) cancel = b->text();
    if (auto* b = Button(dlg, QDialogButtonBox::Ok)) b->click();
  });
  EXPECT_EQ(dialogs.Input("請指定年月日   ", "年月日    :    ", " 1130101"), "113.01.31");
  EXPECT_EQ(caption.toStdString(), "請指定年月日   ");
  EXPECT_EQ(prompt.toStdString(), "年月日    :    ");
  EXPECT_EQ(selected.toStdString(), " 1130101");
  EXPECT_EQ(ok.toStdString(), "確定");
  EXPECT_EQ(cancel.toStdString(), "取消");
}

TEST(QtDialogs, InputBoxCancelGivesNothing) {
  ui::QtDialogs dialogs;
  WhenInputShown([](QInputDialog& dlg) {
    // The box has to close one way or the other, or Input would not return.
    if (auto* b = Button(dlg, QDialogButtonBox::Cancel)) b->click();
    else dlg.reject();
  });
  EXPECT_EQ(dialogs.Input("標題", "請輸入", "abc"), std::nullopt);
}
