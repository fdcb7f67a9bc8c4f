// The structure check on real folders: a missing table is created, a clean run records the
// version and lowers the gate, one failing table leaves the version unrecorded and its rows
// kept; a snapshot that fails stops the check before any table is touched.
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "AbackFixture.h"
#include "foundation/BuiltinStru.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"

namespace {

// Clicks the structure check on real data folders and judges it by the window's memos, the tables
// on disk and the settings file. SetUp gives the program one version and the file another and
// raises the gate, so a test can tell whether the run recorded its version and lowered the gate.
// Each test prepares its tables, scripts the dialog answers, and only then calls Run.
class AbackCheckTest : public AbackFixture {
 protected:
  void SetUp() override {
    AbackFixture::SetUp();
    // TearDown restores these by index, so the order here and there must agree.
    savedVer_ = {ProgramVer, IniFileName, UpdatedVer};
    savedGate_ = NeedStruUpdate;
    ProgramVer = "9.9.9";
    IniFileName = start.IniPath();
    start.WriteInit("UpdatedVer=1.0.0\n");
    NeedStruUpdate = true;
    // Closed so that the fixture's own session is not open on the folders while the tests and the
    // check work on them.
    start.folders.Session().Close();
  }
  void TearDown() override {
    ProgramVer = savedVer_[0], IniFileName = savedVer_[1], UpdatedVer = savedVer_[2];
    NeedStruUpdate = savedGate_;
    AbackFixture::TearDown();
  }
  // A missing key reads as an empty string, which is how an unrecorded date shows up.
  std::string Recorded(const char* key) {
    TMyRegistry ini(IniFileName);
    ini.Open();
    std::string v = ini.ReadString("Init", key, "");
    ini.Close();
    return v;
  }
  // An empty memo still yields one empty line, so front() and back() are valid, but emptiness has
  // to be tested on the memo's text.
  static std::vector<std::string> Lines(QPlainTextEdit* m) {
    std::vector<std::string> v;
    for (const QString& l : m->toPlainText().split('\n')) v.push_back(l.toStdString());
    return v;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
  // The session lasts for this call only, so the probe holds nothing open afterwards.
  bool TableIn(const std::string& folder, const std::string& table) {
    db::Session s("probe");
    return s.AddDatabase("p", folder).TableExists(table);
  }
  // click() returns after the handler has run, so the answers must be scripted beforehand. The
  // window is handed back alive for its memos to be read.
  std::unique_ptr<TAbackForm> Run(const std::string& backTo) {
    auto f = Show("Maintain");
    f->ToEd->setText(QString::fromStdString(backTo));
    f->ChkDataStruBn->click();
    return f;
  }

  std::vector<std::string> savedVer_;
  bool savedGate_ = false;
};

}  // namespace

TEST_F(AbackCheckTest, CleanRunCreatesWhatIsMissingAndRecordsTheVersion) {
  {
    db::Session s("prep");
    s.AddDatabase("d", DataDir).DeleteTable("Budg");
  }
  ASSERT_FALSE(TableIn(DataDir, "Budg"));
  dlg->Yes().Yes();  // the check's question, then the snapshot's
  auto f = Run((Root() / "Backup").string());
  const auto log = Lines(f->UpdateMsgMo);
  EXPECT_EQ(log.front(), "---BaseDmUpgrade_9_8_9_8---begin---");
  EXPECT_TRUE(Has(log, "---BaseDmUpgrade_9_8_9_8---end---"));
  EXPECT_TRUE(Has(log, "...checking all tables..."));
  EXPECT_TRUE(Has(log, "--- " + DataDir + "/Budg.db not exists, create it ---"));
  // Pins the number of tables visited; a table added to or dropped from the check changes this
  // count.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("--- chk_DbBlockSize() : "); }),
            50);
  EXPECT_TRUE(Has(log, "--- chk_DbStructure() : " + PriDir + "/TktMon.db"));
  EXPECT_EQ(log.back(), "...完成...");
  EXPECT_TRUE(f->ErrMo->toPlainText().isEmpty());
  EXPECT_TRUE(f->PdxfixMo->toPlainText().isEmpty());
  EXPECT_TRUE(TableIn(DataDir, "Budg"));
  EXPECT_EQ(Recorded("UpdatedVer"), "9.9.9");
  EXPECT_EQ(Recorded("UpdatedDate"), TodayYmd);
  // Year 109 is 2020 (109 + 1911), so this is 24 June 2020, with a leading space before the
  // three-digit year. The snapshot folder below carries the same day plus a time, so both literals
  // depend on a fixed clock.
  EXPECT_EQ(TodayYmd, " 1090624");
  EXPECT_FALSE(NeedStruUpdate);
  EXPECT_TRUE(fs::is_directory(Root() / "Backup" / "109.06.24_14_05_33"));
  EXPECT_TRUE(f->isVisible()) << "the snapshot-only backup leaves the window open";
  EXPECT_EQ(dlg->Log().front().text, "請 確定所有連線皆已關閉");
}

TEST_F(AbackCheckTest, OneFailingTableLeavesTheVersionUnrecorded) {
  // A work table without its primary key, holding two rows of one key: it cannot take the
  // built-in structure.
  {
    db::Session s("prep");
    db::Database& pri = s.AddDatabase("p", PriDir);
    stru::Lines block = stru::BuiltinBlock(stru::Folder::Pri, "Test.DB");
    size_t pos = 0;
    stru::TableDesc desc;
    stru::ParseBlock(block, pos, desc);
    db::TableDef def = stru::ToTableDef(desc);
    // Without the indexes the table accepts both rows below; with the built-in key they would
    // collide.
    def.indexes.clear();
    pri.CreateTable(def);
    db::Table t(pri, "Test");
    t.Open();
    for (int i = 0; i < 2; ++i) {
      t.Append();
      t.FieldByName("Cono").SetAsString("1");
      t.FieldByName("科目").SetAsString("1101");
      t.Post();
    }
  }
  dlg->Yes().Yes();
  auto f = Run((Root() / "Backup").string());
  const auto log = Lines(f->UpdateMsgMo);
  const auto errors = Lines(f->ErrMo);
  // Stops here on a wrong count, but an empty memo also counts as one line, so the prefix check
  // that follows is what proves an error was written.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("***　Error : chk_DbStructure() : " + PriDir + "/Test.db : ")) << errors[0];
  EXPECT_TRUE(Has(log, errors[0]));
  EXPECT_EQ(log.back(), "*** 有資料表未通過檢查, 版本未記錄 ***");
  EXPECT_TRUE(Has(log, "--- chk_DbBlockSize() : TktMon.db")) << "a failing table does not stop the run";
  EXPECT_EQ(Recorded("UpdatedVer"), "1.0.0");
  EXPECT_EQ(Recorded("UpdatedDate"), "");
  EXPECT_TRUE(NeedStruUpdate);
  // Reads the table back through a new session, so the count comes from the stored table.
  db::Session s("probe");
  db::Table t(s.AddDatabase("p", PriDir), "Test");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(AbackCheckTest, DeclinedOrFailedSnapshot) {
  {
    db::Session s("prep");
    // The dropped table serves as a marker: had the check reached the tables, it would have been
    // created again.
    s.AddDatabase("d", DataDir).DeleteTable("Budg");
  }
  // One answer is enough, since refusing the check's own question ends the run before the
  // snapshot's question.
  dlg->No();
  auto f = Run((Root() / "Backup").string());
  EXPECT_TRUE(f->UpdateMsgMo->toPlainText().isEmpty());
  EXPECT_FALSE(fs::exists(Root() / "Backup"));

  // The backup folder cannot be made: the check stops before any table.
  const fs::path blocked = Root() / "file";
  // A plain file stands where a parent folder is needed, so "file/sub" cannot be created.
  std::ofstream(blocked) << "x";
  // Drops what the first run logged, leaving only the second run's message to compare.
  dlg->Clear();
  dlg->Yes().Yes();
  auto g = Run((blocked / "sub").string());
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{"請指定[備份檔位置]"});
  EXPECT_EQ(Lines(g->UpdateMsgMo), std::vector<std::string>{"*** 流水備份未完成, 不檢查資料結構 ***"});
  EXPECT_FALSE(TableIn(DataDir, "Budg"));
  EXPECT_TRUE(NeedStruUpdate);
}
