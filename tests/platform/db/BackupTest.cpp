// The online copy of a folder's database: taken while another process posts, it is one
// committed state that the sqlite3 tool (collation extension loaded) checks clean; a stop
// or a failure leaves no file behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DbFixture.h"

using namespace db;
namespace fs = std::filesystem;

namespace {

class BackupTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(dbtest::LinesDef());
    // About 8 MB of pages, so the copy takes several steps.
    db_->ExecDirect("CREATE TABLE Filler(x BLOB)");
    db_->ExecDirect(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO Filler SELECT randomblob(4000) FROM n");
  }
  // A child process posting lines numbered 1, 2, 3, ... one post each, until stopFile exists.
  pid_t StartPoster(const std::string& stopFile) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      bool ok = true;
      try {
        Session s("poster");
        s.SetNetFileDir(dir_);
        Database& d = s.AddDatabase("data", dir_);
        Table t(d, "IoChkr");
        t.Open();
        for (int item = 1; !fs::exists(stopFile); ++item) {
          t.Append();
          t.FieldByName("CoNo").SetAsString("1");
          t.FieldByName("Tp").SetAsString("A");
          t.FieldByName("憑單日期").SetAsString("1130105");
          t.FieldByName("憑單日張").SetAsInteger(1);
          t.FieldByName("憑單項號").SetAsInteger(item);
          t.FieldByName("摘要").SetAsString("第" + std::to_string(item) + "筆");
          t.Post();
        }
      } catch (...) {
        ok = false;
      }
      _exit(ok ? 0 : 1);
    }
    return pid;
  }
  int64_t Lines(const std::string& folder) {
    Session s("reader");
    Database& d = s.AddDatabase("r", folder);
    Query q(d, "select count(*) as n, max(憑單項號) as m from IoChkr");
    q.Open();
    EXPECT_EQ(q.FieldByName("n").AsInteger(), q.FieldByName("m").AsInteger());
    return q.FieldByName("n").AsInteger();
  }
  static std::string SqliteTool(const std::string& file, const std::string& sql) {
    QProcess p;
    p.start("sqlite3", {"-batch", "-bail", QString::fromStdString(file)});
    const std::string script = std::string(".load ") + QUILLON_BUILD_DIR + "/libquillon_big5\n" + sql;
    p.write(script.c_str());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
  }
};

}  // namespace

TEST_F(BackupTest, CopyWhileAnotherProcessPostsIsOneCommittedState) {
  const std::string stopFile = dir_ + "/stop";
  pid_t poster = StartPoster(stopFile);
  auto waitFor = [&](int64_t n) {
    for (int i = 0; i < 3000 && Lines(dir_) < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  waitFor(20);
  const int64_t before = Lines(dir_);
  ASSERT_GE(before, 20);

  const std::string copyDir = dir_ + "/copy";
  fs::create_directory(copyDir);
  const std::string copy = copyDir + "/" + Database::kFileName;
  int64_t lastDone = -1, total = 0;
  int steps = 0;
  bool done = db_->BackupTo(copy, [&](int64_t d, int64_t t) {
    EXPECT_GE(d, lastDone);
    lastDone = d;
    total = t;
    ++steps;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the poster keeps trying
  });
  ASSERT_TRUE(done);
  EXPECT_GE(steps, 2);
  EXPECT_EQ(lastDone, total);
  waitFor(Lines(dir_) + 20);  // it goes on posting after the copy
  std::ofstream(stopFile).put('x');
  int status = 0;
  waitpid(poster, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the poster failed a post";

  const int64_t copied = Lines(copyDir);
  const int64_t after = Lines(dir_);
  EXPECT_GE(copied, before);
  EXPECT_LT(copied, after);
  EXPECT_EQ(SqliteTool(copy, "PRAGMA integrity_check;\n"), "ok\n");
  EXPECT_EQ(SqliteTool(copy, "SELECT count(*) FROM \"IoChkr\" WHERE \"摘要\" >= '第';\n"),
            std::to_string(copied) + "\n");
  EXPECT_FALSE(fs::exists(copy + "-journal"));
}

TEST_F(BackupTest, StopAndFailureLeaveNoFile) {
  const std::string copy = dir_ + "/copy.sqlite";
  std::ofstream(copy) << "old";
  std::atomic<bool> stop{false};
  int calls = 0;
  EXPECT_FALSE(db_->BackupTo(copy, [&](int64_t, int64_t) { ++calls, stop = true; }, &stop));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(fs::exists(copy));

  // A folder without a database, and a destination that cannot be written.
  const std::string empty = dir_ + "/empty";
  fs::create_directory(empty);
  EXPECT_THROW(Database::BackupFolderTo(empty, copy), EDatabaseError);
  EXPECT_THROW(Database::BackupFolderTo(dir_, dir_ + "/no/such/folder/x.sqlite"), EDatabaseError);
  EXPECT_FALSE(fs::exists(copy));

  // The copy needs no active session and leaves the source as it was.
  session_->Close();
  EXPECT_TRUE(Database::BackupFolderTo(dir_, copy));
  EXPECT_EQ(SqliteTool(copy, "SELECT count(*) FROM Filler;\n"), "2000\n");
}

// Whether another process has the folder's database open: while a child holds it open (idle,
// no transaction), and no more once the child closed it or ended.
TEST_F(BackupTest, InUseSeesAnotherProcessWithTheDatabaseOpen) {
  session_->Close();
  EXPECT_FALSE(Database::InUse(dir_));
  const std::string opened = dir_ + "/opened", closeIt = dir_ + "/close", closed = dir_ + "/closed";
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    bool ok = true;
    try {
      Session s("other");
      Database& d = s.AddDatabase("data", dir_);
      Table t(d, "IoChkr");
      t.Open();
      std::ofstream(opened).put('x');
      while (!fs::exists(closeIt)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      s.Close();
      std::ofstream(closed).put('x');
      std::this_thread::sleep_for(std::chrono::seconds(30));
    } catch (...) {
      ok = false;
    }
    _exit(ok ? 0 : 1);
  }
  auto waitFile = [](const std::string& f) {
    for (int i = 0; i < 2000 && !fs::exists(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(f);
  };
  ASSERT_TRUE(waitFile(opened));
  EXPECT_TRUE(Database::InUse(dir_));
  // This process opening and closing it meanwhile changes nothing of the answer.
  session_->Open();
  { Table t(*db_, "IoChkr"); t.Open(); }
  session_->Close();
  EXPECT_TRUE(Database::InUse(dir_));
  std::ofstream(closeIt).put('x');
  ASSERT_TRUE(waitFile(closed));
  EXPECT_FALSE(Database::InUse(dir_));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(Database::InUse(dir_ + "/no-such-folder"));
}

// The engine's check of one table, and the rebuild of its indexes, which keeps its rows and
// serves ordered reads as before.
TEST_F(BackupTest, CheckTableAndRebuildIndexes) {
  AddLine("1130105", 1, 2, "2", "b");
  AddLine("1130105", 1, 1, "1", "a");
  EXPECT_EQ(db_->CheckTable("IoChkr.DB"), "");
  EXPECT_NE(db_->CheckTable("NoSuch"), "");
  db_->RebuildIndexes("ioChkr");
  Table t(*db_, "IoChkr");
  t.SetIndexName("AcNo");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.FieldByName("科目").AsString(), "1");
  EXPECT_THROW(db_->RebuildIndexes("NoSuch"), EDatabaseError);
  db_->StartTransaction();
  EXPECT_THROW(db_->RebuildIndexes("IoChkr"), EDatabaseError);
  db_->Rollback();
}
