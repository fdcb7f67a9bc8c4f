/*
 * Answers dialogs from a queue of scripted replies. A ScriptedDialogsGuard puts the scripted
 * service in place for its scope; the replies are queued on it in the order of the dialogs to
 * come, and the dialogs raised are recorded for the checks.
 */
#include <gtest/gtest.h>

#include "platform/ui/Dialogs.h"

TEST(ScriptedDialogs, AnswersFromTheQueueAndRecords) {
  ui::ScriptedDialogsGuard g;
  g->Yes().Type("abc").CancelInput().PickFolder("/tmp/x");
  ui::Dialogs().Message("已鎖住 1090101 以前的傳票");
  EXPECT_TRUE(ui::Dialogs().Confirm("確定?"));
  EXPECT_EQ(ui::Dialogs().Input("標題", "請輸入", "1"), "abc");
  EXPECT_EQ(ui::Dialogs().Input("標題", "請輸入", "2"), std::nullopt);
  EXPECT_EQ(ui::Dialogs().ChooseFolder("資料夾", "/"), "/tmp/x");
  EXPECT_EQ(g->Messages(), std::vector<std::string>{"已鎖住 1090101 以前的傳票"});
  // The message is logged beside the four answered dialogs, so index 2 is the first input box.
  ASSERT_EQ(g->Log().size(), 5u);
  EXPECT_EQ(g->Log()[2].proposed, "1");
  EXPECT_EQ(g->Pending(), 0u);
}

TEST(ScriptedDialogs, UnexpectedDialogFailsLoudly) {
  ui::ScriptedDialogsGuard g;
  EXPECT_THROW(ui::Dialogs().Confirm("刪除?"), ui::UnexpectedDialog);
  g->Type("x");
  EXPECT_THROW(ui::Dialogs().Confirm("刪除?"), ui::UnexpectedDialog);  // wrong kind queued
  EXPECT_EQ(g->Unexpected().size(), 2u);
  // The strict check starts with an empty queue; here a plain message throws, which it does not in
  // the first test.
  g->Clear();
  g->StrictMessages = true;
  EXPECT_THROW(ui::Dialogs().Message("hi"), ui::UnexpectedDialog);
}

TEST(ScriptedDialogs, GuardRestoresThePreviousService) {
  ui::DialogService* before = &ui::Dialogs();
  {
    ui::ScriptedDialogsGuard g;
    EXPECT_NE(&ui::Dialogs(), before);
  }
  EXPECT_EQ(&ui::Dialogs(), before);
}
