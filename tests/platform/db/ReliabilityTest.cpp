// Transactions, table locks, waits and several processes on one data folder. Child
// processes are forked; each opens its own session and connection.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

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
  static void AppendNumbered(Table& t, Table& numbers, const std::string& note = "") {
    t.Append();
    t.FieldByName("CoNo").SetAsString("1");
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString("1130105");
    t.FieldByName("憑單日張").SetAsInteger(1);
    t.FieldByName("摘要").SetAsString(note);
    t.BeforePost = [&numbers](DataSet& ds) {
      numbers.SetRange({"1", "A", "1130105", 1}, {"1", "A", "1130105", 1});
      numbers.Last();
      int64_t next = numbers.IsEmpty() ? 1 : numbers.FieldByName("憑單項號").AsInteger() + 1;
      ds.FieldByName("憑單項號").SetAsInteger(next);
    };
    t.Post();
  }
  // A pipe a child writes one byte to when it is ready; the parent reads it.
  struct Signal {
    int fd[2] = {-1, -1};
    Signal() {
      if (pipe(fd) != 0) throw std::runtime_error("pipe failed");
    }
    ~Signal() {
      for (int f : fd)
        if (f >= 0) close(f);
    }
    bool Send() {
      char c = 'x';
      return write(fd[1], &c, 1) == 1;
    }
    bool Receive() {
      char c;
      return read(fd[0], &c, 1) == 1;
    }
    void CloseWriteEnd() {
      close(fd[1]);
      fd[1] = -1;
    }
  };
  // Kills and reaps a child on every way out of a test.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  };
  static double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  static void AppendLine(Table& t, int item) {
    t.Append();
    t.FieldByName("CoNo").SetAsString("1");
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString("1130101");
    t.FieldByName("憑單日張").SetAsInteger(1);
    t.FieldByName("憑單項號").SetAsInteger(item);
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

// What a post or LockTable waits for, held by another process longer than the wait's
// deadline: the post or lock fails at the deadline (not later) with the words of what it
// waited for, nothing is written, and it goes through once the other process is gone.
TEST_F(ReliabilityTest, AWaitEndsAtTheDeadlineWithWhatItWaitedFor) {
  struct Case {
    const char* name;
    bool rawWriteLock;  // the other holds the engine's write lock outside the layer
    bool lockTable;     // this process asks for the table lock instead of posting
  };
  const Case cases[] = {
      {"post behind another's batch", false, false},
      {"post behind another's open write transaction", true, false},
      {"LockTable behind another's batch", false, true},
  };
  const int timeoutMs = 500;
  session_->SetWaitTimeout(timeoutMs);
  EXPECT_EQ(session_->WaitTimeout(), timeoutMs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Signal ready;
    pid_t child = Fork([&] {
      Session s("batch");
      s.SetNetFileDir(dir_);
      Database& d = s.AddDatabase("data", dir_);
      if (c.rawWriteLock) {
        d.ExecDirect("BEGIN IMMEDIATE");
      } else {
        Table t(d, "IoChkr"), n(d, "IoChkr");
        t.Open();
        n.Open();
        d.StartTransaction();
        AppendNumbered(t, n, "batch");
      }
      if (!ready.Send()) return false;
      pause();
      return true;
    });
    Reaper reaper{child};
    ASSERT_TRUE(ready.Receive()) << "the other process failed";

    Table t(*db_, "IoChkr");
    t.Open();
    const int before = Count();
    auto t0 = std::chrono::steady_clock::now();
    try {
      if (c.lockTable) {
        t.LockTable();
      } else {
        AppendLine(t, 7);
        t.Post();
      }
      FAIL() << "went through";
    } catch (const ELockError& e) {
      EXPECT_EQ(e.Table(), "IoChkr");
      EXPECT_EQ(std::string(e.what()), "資料表 IoChkr 正被其他使用者寫入，請稍後再試");
    }
    const double waited = MsSince(t0);
    EXPECT_GE(waited, timeoutMs - 20);
    EXPECT_LT(waited, timeoutMs + 400);
    EXPECT_EQ(Count(), before);
    EXPECT_FALSE(session_->HoldsLock(*db_, "IoChkr"));

    kill(child, SIGKILL);
    Wait(child);
    reaper.pid = 0;
    if (c.lockTable) {
      t.LockTable();
      EXPECT_TRUE(session_->HoldsLock(*db_, "IoChkr"));
      t.UnlockTable();
    } else {
      EXPECT_EQ(t.State(), DataSetState::Insert);
      t.Post();
      EXPECT_EQ(Count(), before + 1);
      t.Delete();
    }
  }
}

// Writers posting flat out are served in turn: when the first of them has made all its posts,
// every other has made a fair share of the posts so far.
TEST_F(ReliabilityTest, WritersPostingAtOnceAreServedInTurn) {
  const int posts = 150;
  for (int writers : {2, 4}) {
    SCOPED_TRACE(std::to_string(writers) + " writers");
    db_->CreateTable(dbtest::LinesDef());
    Signal go;
    std::vector<pid_t> pids;
    for (int k = 0; k < writers; ++k) {
      pids.push_back(Fork([&, k] {
        go.CloseWriteEnd();
        Session s("writer");
        s.SetNetFileDir(dir_);
        Database& d = s.AddDatabase("data", dir_);
        Table t(d, "IoChkr"), n(d, "IoChkr");
        t.Open();
        n.Open();
        if (go.Receive()) return false;  // all start when the parent closes the pipe
        for (int i = 0; i < posts; ++i) AppendNumbered(t, n, "w" + std::to_string(k));
        return true;
      }));
    }
    go.CloseWriteEnd();
    for (pid_t p : pids) EXPECT_EQ(Wait(p), 0);

    // The rows in the order of their numbers (the order the posts were served).
    Table t(*db_, "IoChkr");
    t.Open();
    std::map<std::string, int> made;
    int served = 0;
    double fairest = 1;
    bool firstDone = false;
    for (t.First(); !t.Eof(); t.Next()) {
      ++served;
      EXPECT_EQ(t.FieldByName("憑單項號").AsInteger(), served);
      if (++made[t.FieldByName("摘要").AsString()] == posts && !firstDone) {
        firstDone = true;
        for (int k = 0; k < writers; ++k) {
          double share = made["w" + std::to_string(k)] / (static_cast<double>(served) / writers);
          fairest = std::min(fairest, share);
        }
      }
    }
    EXPECT_EQ(served, writers * posts);
    EXPECT_GE(fairest, 0.5) << "a writer was kept waiting while another posted";
  }
}

// A LockTable asked for while other processes post flat out gets the lock once the post in
// progress is done (new posts do not overtake it); the posts meanwhile are refused with the
// holder's name, and go on after the unlock.
TEST_F(ReliabilityTest, ALockTableWaitingBehindPostsGetsTheLock) {
  const int writers = 3;
  session_->SetHolderName("總帳 workstation 1");
  Signal ready;
  std::vector<pid_t> pids;
  for (int k = 0; k < writers; ++k) {
    pids.push_back(Fork([&, k] {
      Session s("writer");
      s.SetNetFileDir(dir_);
      Database& d = s.AddDatabase("data", dir_);
      Table t(d, "IoChkr"), n(d, "IoChkr");
      t.Open();
      n.Open();
      int posted = 0, refused = 0;
      auto t0 = std::chrono::steady_clock::now();
      while (MsSince(t0) < 2500) {
        try {
          AppendNumbered(t, n, "w" + std::to_string(k));
          if (++posted == 1 && !ready.Send()) return false;
        } catch (const ELockError& e) {
          t.Cancel();
          if (std::string(e.what()) != "Table IoChkr is locked by 總帳 workstation 1") return false;
          ++refused;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      return refused > 0 && posted > 1;
    }));
  }
  for (int k = 0; k < writers; ++k) ASSERT_TRUE(ready.Receive()) << "a writer failed";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Table t(*db_, "IoChkr");
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_NO_THROW(t.LockTable());
  EXPECT_LT(MsSince(t0), 2000);
  const int locked = Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Count(), locked) << "a post went through the lock";
  t.UnlockTable();
  for (pid_t p : pids) EXPECT_EQ(Wait(p), 0);
  EXPECT_GT(Count(), locked);
}

// Inside another process's batch a table it wrote or read keeps its lock until the commit:
// a LockTable asked for meanwhile waits for the commit and then sees the batch's rows.
TEST_F(ReliabilityTest, ALockTakenWhileAnotherProcesssBatchIsOpenWaitsForItsCommit) {
  enum class Use { Posts, Reads, Sql };
  const struct {
    const char* name;
    Use use;
  } cases[] = {{"posts", Use::Posts}, {"reads", Use::Reads}, {"ExecSQL", Use::Sql}};
  AddLine("1130101", 1, 1, "1101", "before");
  const int holdMs = 600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Signal ready;
    pid_t child = Fork([&] {
      Session s("batch");
      s.SetNetFileDir(dir_);
      Database& d = s.AddDatabase("data", dir_);
      d.StartTransaction();
      Table t(d, "IoChkr"), n(d, "IoChkr");
      t.Open();
      n.Open();
      if (c.use == Use::Posts) {
        for (int i = 0; i < 3; ++i) AppendNumbered(t, n, "batch");
      } else if (c.use == Use::Sql) {
        Query q(d, "UPDATE IoChkr SET 摘要 = 'batch' WHERE 摘要 = 'before'");
        q.ExecSQL();
        if (q.RowsAffected() != 1) return false;
      } else if (t.RecordCount() < 1) {
        return false;
      }
      if (!ready.Send()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
      d.Commit();
      return true;
    });
    Reaper reaper{child};
    ASSERT_TRUE(ready.Receive()) << "the batch failed";
    const int before = Count();
    Table t(*db_, "IoChkr");
    auto t0 = std::chrono::steady_clock::now();
    t.LockTable();
    EXPECT_GE(MsSince(t0), holdMs - 150) << "the lock was granted inside the batch";
    t.Open();
    if (c.use == Use::Posts) {
      EXPECT_EQ(t.RecordCount(), before + 3);
    } else if (c.use == Use::Sql) {
      EXPECT_TRUE(t.Locate("摘要", {Value("batch")}));
    }
    t.UnlockTable();
    EXPECT_EQ(Wait(child), 0);
    reaper.pid = 0;
  }
}

// Writes through ExecSQL honour another process's table lock as posts do: refused with the
// holder's name, the table as it was; another table and reads go on.
TEST_F(ReliabilityTest, ExecSqlOnATableAnotherProcessLockedIsRefused) {
  AddLine("1130101", 1, 1, "1101", "kept");
  db_->CreateTable(dbtest::LinesDef("Other"));
  Signal ready;
  pid_t child = Fork([&] {
    Session s("holder");
    s.SetNetFileDir(dir_);
    s.SetHolderName("出納 workstation 2");
    Database& d = s.AddDatabase("data", dir_);
    Table t(d, "IoChkr.DB");
    t.LockTable();
    if (!ready.Send()) return false;
    pause();
    return true;
  });
  Reaper reaper{child};
  ASSERT_TRUE(ready.Receive()) << "the lock holder failed";

  const char* refused[] = {
      "UPDATE IoChkr SET 摘要 = 'changed'",
      "delete from iochkr",
      "INSERT INTO IoChkr (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號) VALUES ('1', 'A', '1130101', 1, 2)",
      "INSERT INTO IoChkr SELECT * FROM Other",
  };
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    Query q(*db_, sql);
    try {
      q.ExecSQL();
      FAIL() << "went through the lock";
    } catch (const ELockError& e) {
      EXPECT_EQ(e.Table(), "IoChkr");
      EXPECT_EQ(std::string(e.what()), "Table IoChkr is locked by 出納 workstation 2");
    }
    Table t(*db_, "IoChkr");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("摘要").AsString(), "kept");
  }
  Query other(*db_, "INSERT INTO Other SELECT * FROM IoChkr");
  other.ExecSQL();
  EXPECT_EQ(other.RowsAffected(), 1);
  Query read(*db_, "SELECT COUNT(*) AS n FROM IoChkr");
  read.Open();
  EXPECT_EQ(read.FieldByName("n").AsInteger(), 1);
}
