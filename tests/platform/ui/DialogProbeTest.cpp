// The dialog probe: every service passes each dialog to it before the dialog comes up; the
// tests' probe fails a test that shows one while this process holds a database write lock.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/db/Db.h"
#include "platform/ui/Dialogs.h"

TEST(DialogProbe, SeesEveryDialogBeforeItIsAnswered) {
  std::vector<std::string> order;
  ui::DialogProbe installed = ui::SetDialogProbe([&order](const std::string& d) { order.push_back("probe " + d); });
  {
    ui::ScriptedDialogsGuard g;
    g->WhileShown = [&order](const ui::ScriptedDialogs::Shown& s) { order.push_back("up " + s.text + s.proposed); };
    g->Yes().PickSave("/tmp/a.txt");
    ui::Dialogs().Message("已存檔", "存檔");
    EXPECT_TRUE(ui::Dialogs().Confirm("刪除?"));
    order.push_back("answered");
    EXPECT_EQ(ui::Dialogs().SaveFile("存成", "/tmp/b.txt"), "/tmp/a.txt");
    EXPECT_THROW(ui::Dialogs().Input("標題", "請輸入", "1"), ui::UnexpectedDialog);
    EXPECT_EQ(g->Unexpected().size(), 1u);
  }
  ui::SetDialogProbe(std::move(installed));
  const std::vector<std::string> want{
      "probe message: [存檔] 已存檔",      "up 已存檔",
      "probe confirmation: [] 刪除?",      "up 刪除?",
      "answered",                           "probe save-file dialog: [存成] /tmp/b.txt",
      "up /tmp/b.txt",                      "probe input box: [標題] 請輸入",
      "up 請輸入1",
  };
  EXPECT_EQ(order, want);
}

// Whatever service is installed, its dialogs pass the probe: a service of a test's own too.
TEST(DialogProbe, StandsInFrontOfAnyInstalledService) {
  struct Quiet : ui::ScriptedDialogs {};
  std::vector<std::string> probed;
  ui::DialogProbe installed = ui::SetDialogProbe([&probed](const std::string& d) { probed.push_back(d); });
  auto* quiet = new Quiet;
  auto previous = ui::SetDialogs(std::unique_ptr<ui::DialogService>(quiet));
  ui::Dialogs().Message("一", "");
  ui::DialogService* wrapped = &ui::Dialogs();
  auto mine = ui::SetDialogs(std::move(previous));
  previous = ui::SetDialogs(std::move(mine));  // installed again as it was: probed once, not twice
  EXPECT_EQ(&ui::Dialogs(), wrapped);
  ui::Dialogs().Message("二", "");
  auto done = ui::SetDialogs(std::move(previous));  // keeps quiet alive for the checks below
  ui::SetDialogProbe(std::move(installed));
  EXPECT_EQ(probed, (std::vector<std::string>{"message: [] 一", "message: [] 二"}));
  EXPECT_EQ(quiet->Messages(), (std::vector<std::string>{"一", "二"}));
}

TEST(DialogProbe, TheTestsProbeFailsADialogShownUnderAWrite) {
  QTemporaryDir dir;
  db::Session session("probe");
  db::Database& data = session.AddDatabase("data", dir.path().toStdString());
  ui::ScriptedDialogsGuard g;
  g->Yes();

  data.StartTransaction();
  EXPECT_NONFATAL_FAILURE(ui::Dialogs().Message("已鎖住"),
                          "dialog shown while this process holds the database write lock: message: [] 已鎖住");
  EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(ui::Dialogs().Confirm("刪除?")), "confirmation: [] 刪除?");
  data.Rollback();

  // With the lock released the same dialog passes.
  ui::Dialogs().Message("已鎖住");
  EXPECT_EQ(g->Messages().size(), 2u);
}
