// Transactions, table locks and several processes on one data folder. Child processes are
// forked; each opens its own session and connection.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "DbFixture.h"

using namespace db;

namespace {

class ReliabilityTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(dbtest::LinesDef());
  }
  int Count() {
    Table t(*db_, "IoChkr");
    t.Open();
    return static_cast<int>(t.RecordCount());
  }
  // Runs body in a child process; returns its pid. The child exits 0 when body returns true.
  pid_t Fork(const std::function<bool()>& body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      bool ok = false;
      try {
        ok = body();
      } catch (...) {
        ok = false;
      }
      _exit(ok ? 0 : 1);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }
  // Appends one line numbered highest + 1 under (1, A, date, 1); the number is read inside
  // the post's write transaction.
  static void AppendNumbered(Table& t, Table& numbers) {
    t.Append();
    t.FieldByName("CoNo").SetAsString("1");
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString("1130105");
    t.FieldByName("憑單日張").SetAsInteger(1);
    t.BeforePost = [&numbers](DataSet& ds) {
      numbers.SetRange({"1", "A", "1130105", 1}, {"1", "A", "1130105", 1});
      numbers.Last();
      int64_t next = numbers.IsEmpty() ? 1 : numbers.FieldByName("憑單項號").AsInteger() + 1;
      ds.FieldByName("憑單項號").SetAsInteger(next);
    };
    t.Post();
  }
};

}  // namespace

TEST_F(ReliabilityTest, BatchTransactionCommitsOrRollsBackAsAWhole) {
  Table t(*db_, "IoChkr");
  Table n(*db_, "IoChkr");
  t.Open();
  n.Open();
  db_->StartTransaction();
  for (int i = 0; i < 5; ++i) AppendNumbered(t, n);
  EXPECT_EQ(t.RecordCount(), 5);
  db_->Rollback();
  t.Refresh();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_THROW(db_->Commit(), EDatabaseError);

  db_->StartTransaction();
  EXPECT_THROW(db_->StartTransaction(), EDatabaseError);
  for (int i = 0; i < 5; ++i) AppendNumbered(t, n);
  db_->Commit();
  EXPECT_EQ(Count(), 5);

  // An error inside the batch: the caller rolls all of it back.
  db_->StartTransaction();
  try {
    AppendNumbered(t, n);
    t.Append();
    t.FieldByName("CoNo").SetAsString("1");
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString("1130105");
    t.FieldByName("憑單日張").SetAsInteger(1);
    t.BeforePost = nullptr;
    t.FieldByName("憑單項號").SetAsInteger(1);  // taken
    t.Post();
    db_->Commit();
  } catch (const EDatabaseError&) {
    t.Cancel();
    db_->Rollback();
  }
  EXPECT_EQ(Count(), 5);
}

TEST_F(ReliabilityTest, TwoProcessesAppendNumberedRows) {
  auto worker = [this] {
    Session s("worker");
    s.SetNetFileDir(dir_);
    Database& d = s.AddDatabase("data", dir_);
    Table t(d, "IoChkr");
    Table n(d, "IoChkr");
    t.Open();
    n.Open();
    for (int i = 0; i < 300; ++i) AppendNumbered(t, n);
    return true;
  };
  pid_t a = Fork(worker), b = Fork(worker);
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  Table t(*db_, "IoChkr");
  t.Open();
  std::set<int64_t> numbers;
  for (t.First(); !t.Eof(); t.Next()) numbers.insert(t.FieldByName("憑單項號").AsInteger());
  EXPECT_EQ(t.RecordCount(), 600);
  EXPECT_EQ(numbers.size(), 600u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 600);
}

TEST_F(ReliabilityTest, AKilledBatchLeavesTheTableAsItWas) {
  AddLine("1130101", 1, 1, "1101");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = Fork([&] {
    Session s("batch");
    Database& d = s.AddDatabase("data", dir_);
    Table t(d, "IoChkr"), n(d, "IoChkr");
    t.Open();
    n.Open();
    d.StartTransaction();
    for (int i = 0; i < 200; ++i) AppendNumbered(t, n);
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) return false;
    pause();
    return true;
  });
  close(ready[1]);
  char c;
  if (read(ready[0], &c, 1) != 1) {
    ADD_FAILURE() << "the batch process failed: " << Wait(child);
    return;
  }
  kill(child, SIGKILL);
  EXPECT_EQ(Wait(child), 100 + SIGKILL);
  close(ready[0]);
  EXPECT_EQ(Count(), 1);
  // The folder takes writes again.
  AddLine("1130101", 1, 2, "1101");
  EXPECT_EQ(Count(), 2);
}

TEST_F(ReliabilityTest, TableLocksOfAnotherProcess) {
  AddLine("1130101", 1, 1, "1101");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = Fork([&] {
    Session s("holder");
    s.SetNetFileDir(dir_);
    s.SetHolderName("出納 workstation 2");
    Database& d = s.AddDatabase("data", dir_);
    Table t(d, "IoChkr.DB");
    t.LockTable();
    t.LockTable();  // re-entrant
    t.UnlockTable();
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) return false;
    pause();
    return true;
  });
  close(ready[1]);
  char c;
  if (read(ready[0], &c, 1) != 1) {
    ADD_FAILURE() << "the lock holder failed: " << Wait(child);
    return;
  }
  // Whatever happens below, the holder goes.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{child};

  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);  // readers are never blocked
  t.Edit();
  t.FieldByName("摘要").SetAsString("blocked");
  try {
    t.Post();
    FAIL() << "post went through a lock";
  } catch (const ELockError& e) {
    EXPECT_EQ(e.Table(), "IoChkr");
    EXPECT_EQ(std::string(e.what()), "Table IoChkr is locked by 出納 workstation 2");
  }
  EXPECT_EQ(t.State(), DataSetState::Edit);
  EXPECT_THROW(t.LockTable(), ELockError);
  EXPECT_THROW(t.Delete(), ELockError);

  kill(child, SIGKILL);
  Wait(child);
  reaper.pid = 0;
  close(ready[0]);
  t.Edit();
  t.FieldByName("摘要").SetAsString("free");
  t.Post();
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "free");
  // Our own lock: posts go through, re-entrant, released by the session.
  t.LockTable();
  t.LockTable();
  EXPECT_TRUE(session_->HoldsLock(*db_, "IoChkr"));
  t.Edit();
  t.FieldByName("摘要").SetAsString("mine");
  t.Post();
  t.UnlockTable();
  EXPECT_TRUE(session_->HoldsLock(*db_, "iochkr.db"));
  t.UnlockTable();
  EXPECT_FALSE(session_->HoldsLock(*db_, "IoChkr"));
  // A lock held here blocks another process's post.
  t.LockTable();
  pid_t other = Fork([&] {
    Session s("other");
    s.SetNetFileDir(dir_);
    Database& d = s.AddDatabase("data", dir_);
    Table o(d, "IoChkr");
    o.Open();
    o.Edit();
    o.FieldByName("摘要").SetAsString("other");
    try {
      o.Post();
    } catch (const ELockError&) {
      return true;
    }
    return false;
  });
  EXPECT_EQ(Wait(other), 0);
  session_->UnlockAll();
  EXPECT_FALSE(session_->HoldsLock(*db_, "IoChkr"));
}
