// Structure save, rebuild and creation of tables, downloads: on real folders offscreen, the
// downloads from python3's http.server on 127.0.0.1.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "AbackFixture.h"
#include "foundation/BuiltinStru.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace {

class AbackRebuildTest : public AbackFixture {
 protected:
  // The base runs first because it points DataDir and PriDir at the test's folders and writes a
  // one-line DataStru.txt, which the full built-in text then replaces.
  void SetUp() override {
    AbackFixture::SetUp();
    start.folders.Session().Close();
    DataStru = stru::JoinLines(stru::BuiltinStru(stru::Folder::Data));
    PriStru = stru::JoinLines(stru::BuiltinStru(stru::Folder::Pri));
    std::ofstream(fs::path(DataDir) / "DataStru.txt", std::ios::binary) << DataStru;
    std::ofstream(fs::path(PriDir) / "PriStru.txt", std::ios::binary) << PriStru;
  }
  // An empty memo still gives one empty string, so front() and back() are valid on the result.
  static std::vector<std::string> Lines(QPlainTextEdit* m) {
    std::vector<std::string> v;
    for (const QString& l : m->toPlainText().split('\n')) v.push_back(l.toStdString());
    return v;
  }
  static std::vector<std::string> Items(QListWidget* l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->count(); ++i) v.push_back(l->item(i)->text().toStdString());
    return v;
  }
  // Counts through a session of its own that ends on return, so the number comes from the folder
  // and not from the window's state.
  int64_t Rows(const std::string& folder, const std::string& table) {
    db::Session s("probe");
    db::Table t(s.AddDatabase("p", folder), table);
    t.Open();
    return t.RecordCount();
  }
  bool TableIn(const std::string& folder, const std::string& table) {
    db::Session s("probe");
    return s.AddDatabase("p", folder).TableExists(table);
  }
  std::string DataStru, PriStru;
};

}  // namespace

TEST_F(AbackRebuildTest, SaveOfAFreshFolderIsTheBuiltInText) {
  // With the file gone, the text compared below can only come from the click, not from SetUp.
  fs::remove(fs::path(DataDir) / "DataStru.txt");
  auto f = Show();
  f->SaveDataStruBn->click();
  EXPECT_EQ(ReadAll(fs::path(DataDir) / "DataStru.txt"), DataStru);
  EXPECT_EQ(ReadAll(fs::path(PriDir) / "PriStru.txt"), PriStru);
  const auto log = Lines(f->UpdateMsgMo);
  EXPECT_EQ(log.front(), DataDir + "/DataStru.txt");
  EXPECT_TRUE(std::find(log.begin(), log.end(), PriDir + "/PriStru.txt") != log.end());
  EXPECT_EQ(log.back(), "資料結構保存 工作結束");
  EXPECT_FALSE(fs::exists(fs::path(DataDir) / "DataStru.txt.tmp"));
}

TEST_F(AbackRebuildTest, NewAndRebuild) {
  auto f = Show();
  f->New_DataFileBn->click();
  EXPECT_TRUE(Items(f->NewFileList).empty()) << "every table is present";
  {
    // The block ends this session before the next click, so the window meets a folder that simply
    // lacks Budg.
    db::Session s("prep");
    s.AddDatabase("d", DataDir).DeleteTable("Budg");
  }
  f->New_DataFileBn->click();
  // The list names just the table that was missing, not the ones already present.
  EXPECT_EQ(Items(f->NewFileList), std::vector<std::string>{"Budg.DB"});
  EXPECT_TRUE(TableIn(DataDir, "Budg"));
  EXPECT_EQ(Lines(f->MsgMo).back(), "Budg.DB---重整完成---");

  f->New_PriFileBn->click();
  EXPECT_EQ(Items(f->NewFileList).size(), 13u) << "the work side rebuilds every table of its text";
  const auto pri = Lines(f->MsgMo);
  EXPECT_EQ(pri[0], "--- 本地檔案重整  ---");
  EXPECT_EQ(std::count_if(pri.begin(), pri.end(), [](const std::string& l) { return l.ends_with("---重整完成---"); }), 13);

  // The 重整 page lists the folders' tables; a wildcard in the file field is refused.
  f->Pgc->setCurrentWidget(f->Page("ReBuildTs"));
  EXPECT_EQ(f->DataFileBox->count(), 37);
  EXPECT_EQ(f->PriFileBox->count(), 13);
  dlg->Clear();
  f->DataFileEd->setText("*.db;*.dbf");
  f->ReIndexBn->click();
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{"請選擇一個檔案"});

  // One table with its indexes rebuilt: rows kept.
  {
    // The row is what tells a rebuild that keeps data from one that leaves an empty table; Rows
    // must still give 1 at the end.
    db::Session s("prep");
    db::Table t(s.AddDatabase("d", DataDir), "Phrase");
    t.Open();
    t.Append();
    t.Fields(0).SetAsString("1");
    t.Post();
  }
  // The row is looked up by name, so the test does not depend on the order of the list. Selecting
  // it fills DataFileEd, which the rebuild then works from.
  const auto listed = Items(f->DataFileBox);
  const auto at = std::find(listed.begin(), listed.end(), "Phrase.DB");
  ASSERT_NE(at, listed.end());
  f->DataFileBox->setCurrentRow(static_cast<int>(at - listed.begin()));
  EXPECT_EQ(f->DataFileEd->text().toStdString(), "Phrase.DB");
  // With this checked, the log gains the 刪除 line between the folder line and the completion line.
  f->Data_Del_IndexChk->setChecked(true);
  f->ReIndexBn->click();
  const auto msg = Lines(f->MsgMo);
  EXPECT_EQ(msg[0], "--- 主機檔案重整  ---");
  EXPECT_EQ(msg[1], "[" + DataDir + "][" + DataDir + "/DataStru.txt]");
  EXPECT_EQ(msg[2], "Phrase.DB 刪除");
  EXPECT_EQ(msg[3], "Phrase.DB---重整完成---");
  EXPECT_EQ(Rows(DataDir, "Phrase"), 1);
}

TEST_F(AbackRebuildTest, Downloads) {
  const fs::path www = Root() / "www";
  // The served path mirrors the one the window requests: the base address, a slash, then
  // pub/quillon/DataStru.txt.
  fs::create_directories(www / "pub" / "quillon");
  LocalHttpServer server(www.string());
  ASSERT_TRUE(server.Running());
  const fs::path target = fs::path(DataDir) / "DataStru.txt";
  // Differs from the good text and from each bad one, so reading it back proves that the target
  // was left alone.
  const std::string old = "object Table: Ac.DB\r\nend\r\n";

  struct Case {
    const char* what;
    std::string served;
    bool replaced;
  };
  const std::string good = stru::JoinLines(stru::BuiltinStru(stru::Folder::Data));
  // The truncated case is the first half of the good text, and the foreign one is a closed table
  // block that names Foo.DB, so being well formed is not enough to be accepted.
  const Case cases[] = {
      {"good", good, true},
      {"truncated", good.substr(0, good.size() / 2), false},
      {"foreign", "object Table: Foo.DB\r\nend\r\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // Each round starts from the old text again; otherwise the good text left by the first round
    // would make the later comparisons with old fail.
    std::ofstream(target, std::ios::binary) << old;
    std::ofstream(www / "pub" / "quillon" / "DataStru.txt", std::ios::binary) << c.served;
    // Rewritten each round before Show, since the window reads it when constructed and writes its
    // settings back when destroyed.
    std::ofstream(start.Dir + "/Aback.ini") << "[Init]\nDownloadServer=" << server.Base() << "/\n";
    auto f = Show();
    dlg->Clear();
    dlg->Yes();
    f->GetNew_DataStru_Bn->click();
    // Fatal, because the checks below index the first message.
    ASSERT_EQ(dlg->Messages().size(), 1u) << c.what;
    if (c.replaced) {
      EXPECT_EQ(dlg->Messages()[0], "下載完成");
      EXPECT_EQ(ReadAll(target), good);
    } else {
      // Only the start is compared, as further text follows the colon.
      EXPECT_TRUE(dlg->Messages()[0].starts_with("下載的資料定義檔不正確, 未更新 : ")) << dlg->Messages()[0];
      EXPECT_EQ(ReadAll(target), old) << c.what;
    }
    EXPECT_FALSE(fs::exists(target.string() + ".download"));
  }

  // No server set.
  std::ofstream(start.Dir + "/Aback.ini") << "[Init]\n";
  auto f = Show();
  dlg->Clear();
  f->GetNew_DataStru_Bn->click();
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{"未設定下載伺服器 : Aback.ini [Init] DownloadServer"});

  // The balance tables come back empty from their built-in structures.
  {
    // One row goes in first, so the zero count after the click shows that the table was really
    // replaced. DepRmny gets no row, so its count shows only that it opens empty.
    db::Session s("prep");
    db::Table t(s.AddDatabase("d", DataDir), "Rmny");
    t.Open();
    t.Append();
    t.Fields(0).SetAsString("1");
    t.Post();
  }
  ASSERT_EQ(Rows(DataDir, "Rmny"), 1);
  dlg->Clear();
  dlg->Yes();
  f->Get_EmptyRmny_Bn->click();
  // The question is found in the log, while Messages holds just the closing notice. The window
  // still has no download server set, so this button does not depend on one.
  EXPECT_EQ(dlg->Log()[0].text, "下載 空白餘額檔，覆蓋損壞的 Rmny.db, DepRmny.db");
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{"Rmny.DB , DepRmny.DB : 下載完成\n請至[會計][結帳報表][基本月報表]頁\n"
                                                      "讓[結帳起始年月]保持空白\n按[結帳]"});
  EXPECT_EQ(Rows(DataDir, "Rmny"), 0);
  EXPECT_EQ(Rows(DataDir, "DepRmny"), 0);
}
