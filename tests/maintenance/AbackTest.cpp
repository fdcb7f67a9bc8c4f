// The backup window offscreen, driven by objectName: Aback.ini, the backup's folders, names
// and messages, progress and Stop, closing after an archive, the pages' layout.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "AbackFixture.h"
#include "tests/fixtures/LayoutCheck.h"

using AbackTest = AbackFixture;

// Aback.ini: a non-empty folder replaces the program's, a missing or empty one keeps it; the
// other keys fill the window; what the window holds is written back when it goes.
TEST_F(AbackTest, SettingsFileIsReadAndWritten) {
  {
    auto f = std::make_unique<TAbackForm>();  // no Aback.ini
    EXPECT_EQ(Find<QLineEdit>(f.get(), "FromEd")->text().toStdString(), start.folders.DataDir);
    EXPECT_EQ(Find<QLineEdit>(f.get(), "AndEd")->text().toStdString(), start.folders.PriDir);
    EXPECT_EQ(Find<QLineEdit>(f.get(), "ToEd")->text().toStdString(), "");
    EXPECT_EQ(f->Term, "Year");
    EXPECT_FALSE(Find<QCheckBox>(f.get(), "FlowBackupChk")->isChecked());
    EXPECT_EQ(DataDir, start.folders.DataDir);
    EXPECT_EQ(f->Pgc->currentWidget(), f->Page("BackupTs"));
  }
  const std::string other = (Root() / "Other").string();
  WriteAback("NetDir=\nDataDir=" + other + "\nBackDir=/b/k\nIbDir=/ib\nTerm=Month\nFlowBackupChk=true\n"
             "PriBackupChk=FALSE\n");
  {
    auto f = std::make_unique<TAbackForm>();
    EXPECT_EQ(DataDir, other);
    EXPECT_EQ(NetDir, start.folders.NetDir);
    EXPECT_EQ(PriDir, start.folders.PriDir);
    EXPECT_EQ(f->DataStruFile, other + "/DataStru.txt");
    EXPECT_EQ(f->PriStruFile, start.folders.PriDir + "/PriStru.txt");
    EXPECT_EQ(Find<QLineEdit>(f.get(), "FromEd")->text().toStdString(), other);
    EXPECT_EQ(Find<QLineEdit>(f.get(), "ToEd")->text().toStdString(), "/b/k");
    EXPECT_EQ(f->IbDir, "/ib");
    EXPECT_EQ(f->Term, "Month");
    EXPECT_TRUE(Find<QCheckBox>(f.get(), "FlowBackupChk")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(f.get(), "PriBackupChk")->isChecked());
    f->ToEd->setText("/new/back");
    f->PriBackupChk->setChecked(true);
    QDir::setCurrent(QString::fromStdString(start.folders.NetDir));  // written to the start folder all the same
  }
  TMyRegistry ini(start.Dir + "/Aback.ini");
  ini.Open();
  EXPECT_EQ(ini.ReadString("Init", "BackDir", ""), "/new/back");
  EXPECT_EQ(ini.ReadString("Init", "DataDir", ""), other);
  EXPECT_EQ(ini.ReadString("Init", "PriDir", ""), start.folders.PriDir);
  EXPECT_EQ(ini.ReadString("Init", "PriBackupChk", ""), "TRUE");
  EXPECT_EQ(ini.ReadString("Init", "FlowBackupChk", ""), "TRUE");
  EXPECT_EQ(ini.ReadString("Init", "Term", ""), "Month");
  ini.Close();
  EXPECT_FALSE(fs::exists(fs::path(start.folders.NetDir) / "Aback.ini"));
}

// Names by rotation, snapshot and work archive, each in its own backup folder; the window
// closes after the archive; the bar never shows less than 2 while a job runs.
TEST_F(AbackTest, BackupWritesTheArchivesOfItsSettings) {
  struct Case {
    const char* term;
    bool flow, pri;
    std::set<std::string> files;
  };
  const Case cases[] = {
      {"Year", false, false, {"data06.24.kvb"}},
      {"Month", false, false, {"data24.kvb"}},
      {"Week", false, false, {"data4.kvb"}},
      {"Year", true, true, {"109.06.24_14_05_33", "data06.24.kvb", "pri06.24.kvb"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path back = Root() / ("Back" + std::to_string(++n));
    auto f = Show();
    f->Term = c.term;
    Find<QCheckBox>(f.get(), "FlowBackupChk")->setChecked(c.flow);
    Find<QCheckBox>(f.get(), "PriBackupChk")->setChecked(c.pri);
    Find<QLineEdit>(f.get(), "ToEd")->setText(QString::fromStdString(back.string()));
    std::vector<int> values;
    QObject::connect(f->ProgressBar1, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    dlg->Yes();
    Find<QPushButton>(f.get(), "BackBn")->click();
    EXPECT_EQ(Listing(back), c.files) << c.term;
    EXPECT_FALSE(f->isVisible()) << "a finished archive closes the window";
    EXPECT_EQ(f->result(), QDialog::Accepted);
    ASSERT_FALSE(values.empty());
    EXPECT_GE(*std::min_element(values.begin(), values.end()), 2);
    EXPECT_EQ(values.back(), 100);
    EXPECT_FALSE(f->StopBn->isEnabled());
    EXPECT_EQ(dlg->Log().back().text, "請 確定所有連線皆已關閉, 開始備份");
  }
  // A blank work folder: the work archive is skipped, and FileLb says so.
  {
    const fs::path back = Root() / "BackBlank";
    auto f = Show();
    f->PriBackupChk->setChecked(true);
    f->FlowBackupChk->setChecked(false);
    f->AndEd->setText("  ");
    f->ToEd->setText(QString::fromStdString(back.string()));
    dlg->Yes();
    f->BackBn->click();
    EXPECT_EQ(Listing(back), std::set<std::string>{"data06.24.kvb"});
    EXPECT_EQ(f->FileLb->text().toStdString(), "[工作檔位置] 空白, 不備份工作檔");
  }
  // A second backup that day replaces the first.
  const fs::path archive = Root() / "Back1" / "data06.24.kvb";
  EXPECT_EQ(ReadAll(archive).find("second.txt"), std::string::npos);
  std::ofstream(fs::path(DataDir) / "second.txt") << "2";
  auto f = Show();
  f->ToEd->setText(QString::fromStdString(archive.parent_path().string()));
  f->Term = "Year";
  f->FlowBackupChk->setChecked(false);
  f->PriBackupChk->setChecked(false);
  dlg->Yes();
  f->BackBn->click();
  EXPECT_NE(ReadAll(archive).find("second.txt"), std::string::npos);
  EXPECT_EQ(Listing(archive.parent_path()), std::set<std::string>{"data06.24.kvb"});
  // The window wrote what it held back into Aback.ini, and the next one reads it.
  f.reset();
  EXPECT_FALSE(Show()->PriBackupChk->isChecked());
}

// Folders: blank ToEd and no BackDir put the backup beside the data folder, "Data" becoming
// "Backup", created; a "/" date style still names the snapshot with "."; the refusals.
TEST_F(AbackTest, FoldersAndRefusals) {
  const fs::path data = Root() / "Acc" / "Data";
  fs::create_directories(data);
  std::ofstream(data / "a.txt") << "a";
  DataDir = data.string();
  YmdType = "C/";
  YmdSep = "/";
  {
    auto f = Show();
    f->FlowBackupChk->setChecked(true);
    EXPECT_EQ(f->ToEd->text(), "");
    dlg->Yes();
    f->BackBn->click();
    EXPECT_EQ(Listing(Root() / "Acc" / "Backup"), (std::set<std::string>{"109.06.24_14_05_33", "data06.24.kvb"}));
    EXPECT_EQ(ReadAll(Root() / "Acc" / "Backup" / "109.06.24_14_05_33" / "a.txt"), "a");
  }
  struct Case {
    std::string from, to;
    bool confirm;
    std::string message;  // "" when none
  };
  const fs::path blocked = Root() / "file";
  std::ofstream(blocked) << "x";
  const Case cases[] = {
      {"", "", false, ""},  // declined: nothing done
      {"/no/such/Data", (Root() / "B1").string(), true, "[資料檔位置] [/no/such/Data] 找不到"},
      {data.string(), (blocked / "sub").string(), true, "請指定[備份檔位置]"},
  };
  for (const Case& c : cases) {
    auto f = Show();
    f->FromEd->setText(QString::fromStdString(c.from));
    f->ToEd->setText(QString::fromStdString(c.to));
    c.confirm ? dlg->Yes() : dlg->No();
    dlg->Clear();
    c.confirm ? dlg->Yes() : dlg->No();
    f->BackBn->click();
    if (c.message.empty())
      EXPECT_TRUE(dlg->Messages().empty());
    else
      EXPECT_EQ(dlg->Messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(f->isVisible()) << c.message;
    EXPECT_FALSE(fs::exists(Root() / "B1"));
  }
  auto f = Show();
  DataDir = "";
  f->FromEd->setText("  ");
  dlg->Clear();
  dlg->Yes();
  f->BackBn->click();
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{"請指定[資料檔位置]"});
}

// Another process with the data folder's database open: the warning, then the question; the
// backup goes on when it is answered Yes.
TEST_F(AbackTest, AnotherConnectionIsWarnedOf) {
  start.folders.Session().Close();
  const fs::path opened = Root() / "opened", done = Root() / "done";
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    db::Session s("other");
    db::Database& d = s.AddDatabase("data", DataDir);
    d.Open();
    std::ofstream(opened).put('x');
    while (!fs::exists(done)) usleep(5000);
    _exit(0);
  }
  for (int i = 0; i < 2000 && !fs::exists(opened); ++i) usleep(5000);
  auto f = Show();
  f->ToEd->setText(QString::fromStdString((Root() / "Backup").string()));
  dlg->Yes();
  f->BackBn->click();
  std::ofstream(done).put('x');
  waitpid(child, nullptr, 0);
  ASSERT_GE(dlg->Log().size(), 2u);
  EXPECT_EQ(dlg->Log()[0].text, "仍有連線未關閉, 無法完整備份, 請檢查主機之網路監控程式 ");
  EXPECT_EQ(dlg->Log()[1].text, "請 確定所有連線皆已關閉, 開始備份");
  EXPECT_TRUE(fs::exists(Root() / "Backup" / "data06.24.kvb"));

  dlg->Clear();
  auto g = Show();
  g->ToEd->setText(QString::fromStdString((Root() / "Backup").string()));
  dlg->No();
  g->BackBn->click();
  EXPECT_EQ(dlg->Log().size(), 1u) << "no warning once the other one is gone";
}

// Stop, pressed through the event loop while the archive runs, keeps the earlier archive
// byte for byte and leaves no temporary file; the snapshot-only form makes no archive and
// leaves the window open.
TEST_F(AbackTest, StopKeepsTheEarlierArchive) {
  std::string noise(8 << 20, '\0');
  std::mt19937 rng(3);
  for (char& c : noise) c = static_cast<char>(rng());
  std::ofstream(fs::path(DataDir) / "noise.txt", std::ios::binary) << noise;
  const fs::path back = Root() / "Backup";
  fs::create_directories(back);
  std::ofstream(back / "data06.24.kvb") << "yesterday";

  auto f = Show("Exit");
  f->ToEd->setText(QString::fromStdString(back.string()));
  bool pressed = false;
  QObject::connect(f->ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
    if (v >= 20 && !pressed) {
      pressed = true;
      EXPECT_TRUE(f->StopBn->isEnabled());
      EXPECT_FALSE(f->BackBn->isEnabled());
      QTimer::singleShot(0, f->StopBn, &QPushButton::click);
    }
  });
  dlg->Yes();
  f->BackBn->click();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(ReadAll(back / "data06.24.kvb"), "yesterday");
  EXPECT_EQ(Listing(back), std::set<std::string>{"data06.24.kvb"});
  EXPECT_FALSE(f->isVisible());  // exit mode: the finished operation closes the window

  auto g = Show();
  g->ToEd->setText(QString::fromStdString(back.string()));
  dlg->Yes();
  EXPECT_TRUE(g->BackBnClick(g->ChkDataStruBn));
  EXPECT_EQ(Listing(back), (std::set<std::string>{"109.06.24_14_05_33", "data06.24.kvb"}));
  EXPECT_EQ(ReadAll(back / "data06.24.kvb"), "yesterday");
  EXPECT_TRUE(g->isVisible());
  dlg->No();
  EXPECT_TRUE(g->BackBnClick(g->ChkDataStruBn)) << "a declined question lets the check go on";
}

// Each page at 1280 × 800: the window fits, every control lies inside its page and no two
// controls of a page overlap; a screenshot per page goes into the build folder.
TEST_F(AbackTest, PagesFitAndDoNotOverlap) {
  auto f = Show();
  EXPECT_LE(f->frameGeometry().width(), kLayoutMaxWidth);
  EXPECT_LE(f->frameGeometry().height(), kLayoutMaxHeight);
  for (int i = 0; i < f->Pgc->count(); ++i) {
    QWidget* page = f->Pgc->widget(i);
    f->Pgc->setCurrentIndex(i);
    QApplication::processEvents();
    const auto problems = CheckPageLayout(page, "Aback_" + page->objectName().toStdString());
    EXPECT_TRUE(problems.empty()) << page->objectName().toStdString() << ": " << ::testing::PrintToString(problems);
  }
}
