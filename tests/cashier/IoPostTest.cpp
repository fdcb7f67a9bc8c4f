// The cashier posting engine on a real data folder: what a full and a partial posting leave
// in the lines, the month rows, the chart and the bank accounts; locks, rollback, another
// process posting at the same time, and a process killed mid-run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cashier/IoPost.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/OtherWorkstation.h"

namespace {

// Builds small books in real tables, runs the posting on them and compares what it writes with
// amounts worked out by hand or with the books an earlier posting left. Inserted lines and banks
// start with -1 in 餘額, so a value the posting did not write stays visible. One helper runs the
// posting for a pair, another takes a snapshot of the tables it writes, and the tests about
// concurrent or killed postings run a second one in a forked child. Dates are text of equal width
// with a leading space, so comparing them as text orders them by date; a year-month is the first
// six characters.
const std::string kBase = " 1081231";

// Everything a posting writes, for comparisons.
struct TBooks {
  std::map<std::tuple<std::string, int, int>, double> lines;      // key -> 餘額
  // A month without a row is missing from the map, which keeps a deleted row distinct from a zero
  // balance.
  std::map<std::pair<std::string, std::string>, double> months;  // (科目, 年月) -> 出納餘額
  // The two amounts can differ: an account with an opening of 300 and no posted line ends as (0,
  // 300).
  std::map<std::string, std::pair<double, double>> chart;        // 科目 -> (出納餘額, 計算金額)
  std::map<std::string, double> banks;                           // 帳號 -> 餘額
  // Doubles are compared exactly, which works because the amounts used here are whole numbers. An
  // extra or missing row also makes two snapshots differ.
  bool operator==(const TBooks&) const = default;
};

class IoPostTest : public ::testing::Test {
 protected:
  void SetUp() override { YmdType = "C"; }

  db::Database& Data() { return f.Data(); }
  void Sql(const std::string& sql, const std::vector<db::Value>& params = {}) { Data().ExecDirect(sql, params); }

  void Account(const std::string& acNo, double opening, const std::string& tp = "A") {
    Sql("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"出納期初金額\") VALUES ('1', ?1, ?2, ?3, ?4)",
        {tp, acNo, "名" + acNo, opening});
  }
  // An account number outside the chart is accepted here; the posting then leaves such a bank at
  // -1.
  void Bank(const std::string& accNo, const std::string& acNo) {
    Sql("INSERT INTO BankAc (CoNo, Tp, \"帳號\", \"科目\", \"餘額\") VALUES ('1', 'A', ?1, ?2, -1)", {accNo, acNo});
  }
  // A line of pair 1/A; its 餘額 starts at -1 so that an untouched line shows.
  void Line(const std::string& date, int dayNo, int item, const std::string& acNo, double mny,
            const std::string& incDec = "+", const std::string& kind = "現收", const std::string& tp = "A") {
    Sql("INSERT INTO IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"科目\", \"金額\", \"增減\", "
        "\"金額別\", \"餘額\") VALUES ('1', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, -1)",
        {tp, date, dayNo, item, acNo, mny, incDec, kind});
  }
  // An empty startYm asks for a full posting. A start such as " 10911" asks for a partial one,
  // which can still turn into a full one, so tests check Full in the result.
  TIoPostResult Post(const std::string& startYm = "", const std::string& tp = "A") {
    TIoPostRun run;
    run.CoNo = "1";
    run.Tp = tp;
    run.BaseDate = kBase;
    run.StartYm = startYm;
    return IoPost(Data(), run);
  }

  // Lines, month rows and chart are limited to Tp A, while bank accounts are read whole. Results
  // of another pair need a query of their own.
  TBooks Read() {
    TBooks b;
    auto rows = [&](const std::string& sql, auto each) {
      auto st = Data().Conn().Prepare(sql);
      while (st->Step()) each(*st);
    };
    rows("SELECT \"憑單日期\", \"憑單日張\", \"憑單項號\", \"餘額\" FROM IoChkr WHERE Tp = 'A'", [&](db::Statement& s) {
      b.lines[{s.Column(0).AsString(), int(s.Column(1).AsInteger()), int(s.Column(2).AsInteger())}] =
          s.Column(3).AsFloat();
    });
    rows("SELECT \"科目\", \"年月\", \"出納餘額\" FROM IoRmny WHERE Tp = 'A'", [&](db::Statement& s) {
      b.months[{s.Column(0).AsString(), s.Column(1).AsString()}] = s.Column(2).AsFloat();
    });
    rows("SELECT \"科目\", \"出納餘額\", \"計算金額\" FROM Ano WHERE Tp = 'A'", [&](db::Statement& s) {
      b.chart[s.Column(0).AsString()] = {s.Column(1).AsFloat(), s.Column(2).AsFloat()};
    });
    rows("SELECT \"帳號\", \"餘額\" FROM BankAc", [&](db::Statement& s) { b.banks[s.Column(0).AsString()] = s.Column(1).AsFloat(); });
    return b;
  }
  // Takes a new snapshot on each call. A key that does not exist makes at() throw, so a mistyped
  // line fails the test instead of reading as 0.
  double LineBalance(const std::string& date, int dayNo, int item) { return Read().lines.at({date, dayNo, item}); }

  // A year of books: three accounts (one without lines), two banks, lines in most months.
  void FixtureYear() {
    Account("1101", 1000);
    Account("1102", 500);
    Account("1103", 70);
    Bank("B1", "1102");
    Bank("B3", "1103");
    int day = 1;
    for (int m = 1; m <= 12; ++m) {
      if (m == 4 || m == 5) continue;  // months without lines
      // The day moves with the month: January gives " 1090102" and October " 1091011".
      const std::string date = Format(" 109%2.2d%2.2d", m, 1 + m % 27);
      Line(date, 1, 1, "1101", 100.0 * m);
      // An empty sign adds as "+" does, so 1102 gains in months 3, 6, 9 and 12 and loses in the
      // others: January takes 31 off, March adds 33.
      Line(date, 1, 2, "1102", 30.0 + m, m % 3 ? "-" : "");
      Line(date, 2, 1, "1101", 7, "-");
      // The separator sits on an account with real lines in the same month, so its 5000 would show
      // in the balance if it were counted.
      if (m == 9) Line(date, 2, 2, "1101", 5000, "+", "----");
      ++day;
    }
  }

  // Lines spread over the year, enough for several progress calls.
  void ManyLines(int n) {
    Account("1101", 1000);
    Account("1102", 0);
    Bank("B1", "1102");
    Sql("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < ?1) INSERT INTO IoChkr "
        "(CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"科目\", \"金額\", \"增減\", \"金額別\", \"餘額\") "
        "SELECT '1', 'A', printf(' 109%02d%02d', 1 + i * 12 / ?1, 1 + i % 28), i, 1, "
        "CASE WHEN i % 2 = 0 THEN '1101' ELSE '1102' END, 10 + i % 5, '+', '現收', -1 FROM c",
        {n});
  }

  // Runs a posting in a child process with a session of its own; progress(calls) runs at
  // each progress call. Returns the child's id; it exits 0 when the posting ended well.
  pid_t PostInChild(std::function<void(int)> progress) {
    // Flushed before the fork so that the child does not inherit buffered output that could be
    // printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    int status = 1;
    try {
      // The child opens its own session on the same folders, because a SQLite connection must not
      // be carried across a fork.
      db::Session s("other_poster");
      s.SetNetFileDir(f.NetDir);
      s.SetPrivateDir(f.PriDir);
      db::Database& d = s.AddDatabase("other_data", f.DataDir);
      TIoPostRun run;
      run.CoNo = "1";
      run.Tp = "A";
      run.BaseDate = kBase;
      int calls = 0;
      // Calls are counted from 1. The callback runs inside the posting, so whatever it does,
      // blocking or dying included, happens while the posting is under way.
      run.Progress = [&](const std::string&) { progress(++calls); };
      IoPost(d, run);
      status = 0;
    } catch (...) {
    }
    // Reached after an exception too, with status still 1. Leaving by _exit keeps the child from
    // returning into the test runner and from running exit handlers and destructors copied from
    // the parent.
    _exit(status);
  }
  int Wait(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal is reported as 128 plus the signal number, so it cannot be
    // confused with the small exit codes used here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  DataFolder f;
};

// The running balance goes from 1000 to 1200 and then 1170, which is also the month row and both
// chart amounts. The base date itself is excluded, and PrevYm steps back over the year end from "
// 10901" to " 10812".
TEST_F(IoPostTest, FullPostingStartsAfterTheBaseDateFromTheOpeningAmounts) {
  Account("1101", 1000);
  Line(kBase, 1, 1, "1101", 50);       // on the base date: part of the opening
  Line(" 1081201", 1, 1, "1101", 60);  // before it
  Line(" 1090102", 1, 1, "1101", 200);
  Line(" 1090102", 1, 2, "1101", 30, "-");
  const TIoPostResult r = Post();
  EXPECT_TRUE(r.Full);
  EXPECT_EQ(" 10901", r.FirstYm);
  EXPECT_EQ(" 10812", r.PrevYm);
  EXPECT_EQ(2, r.Lines);
  const TBooks b = Read();
  EXPECT_EQ(-1, b.lines.at({kBase, 1, 1}));
  EXPECT_EQ(-1, b.lines.at({" 1081201", 1, 1}));
  EXPECT_EQ(1200, b.lines.at({" 1090102", 1, 1}));
  EXPECT_EQ(1170, b.lines.at({" 1090102", 1, 2}));
  EXPECT_EQ((std::map<std::pair<std::string, std::string>, double>{{{"1101", " 10901"}, 1170}}), b.months);
  EXPECT_EQ(std::make_pair(1170.0, 1170.0), b.chart.at("1101"));
}

// 1101 shows the carry: 1000 + 100 gives 1100 in January, February repeats it and March takes 40
// off. Rows end with March, the last month that has a line.
TEST_F(IoPostTest, MonthRowsFillEmptyMonthsAndCarryAccountsWithoutLines) {
  Account("1101", 1000);
  Account("1102", 300);  // no line: its opening in every month and its bank, 出納餘額 0
  Account("1201", 0);
  Bank("B1", "1101");
  Bank("B2", "1102");
  Bank("B9", "9999");  // not in the chart: left alone
  Line(" 1090105", 1, 1, "1101", 100);
  Line(" 1090301", 1, 1, "1101", 40, "-");
  Line(" 1090301", 1, 2, "1201", 10, "-");
  Line(" 1090301", 1, 3, "8888", 10);  // account not in the chart: nothing, its 餘額 stays
  Post();
  const TBooks b = Read();
  const std::map<std::pair<std::string, std::string>, double> months{
      {{"1101", " 10901"}, 1100}, {{"1101", " 10902"}, 1100}, {{"1101", " 10903"}, 1060},
      {{"1102", " 10901"}, 300},  {{"1102", " 10902"}, 300},  {{"1102", " 10903"}, 300},
      {{"1201", " 10901"}, 0},    {{"1201", " 10902"}, 0},    {{"1201", " 10903"}, -10}};
  EXPECT_EQ(months, b.months);
  EXPECT_EQ(std::make_pair(0.0, 300.0), b.chart.at("1102"));
  EXPECT_EQ(std::make_pair(-10.0, -10.0), b.chart.at("1201"));
  EXPECT_EQ((std::map<std::string, double>{{"B1", 1060}, {"B2", 300}, {"B9", -1}}), b.banks);
  EXPECT_EQ(-1, b.lines.at({" 1090301", 1, 3}));
}

// The balance runs 100, 150, 120; the separators keep their -1 and are not counted in Lines,
// whatever their sign.
TEST_F(IoPostTest, SignsAndSeparators) {
  Account("1101", 0);
  struct {
    const char* incDec;
    const char* kind;
    double mny;
    double balance;  // after the line; -1: untouched
  } cases[] = {
      {"+", "現收", 100, 100}, {"", "帳入", 50, 150}, {"-", "現付", 30, 120}, {"-", "----", 999, -1}, {"+", "----", 999, -1},
  };
  int item = 0;
  for (const auto& c : cases) Line(" 1090110", 1, ++item, "1101", c.mny, c.incDec, c.kind);
  // A separator in a later month: January still closes, no row for February.
  Line(" 1090205", 1, 1, "1101", 999, "+", "----");
  const TIoPostResult r = Post();
  item = 0;
  for (const auto& c : cases) EXPECT_EQ(c.balance, LineBalance(" 1090110", 1, ++item)) << "line " << item;
  EXPECT_EQ(3, r.Lines);
  const TBooks b = Read();
  EXPECT_EQ((std::map<std::pair<std::string, std::string>, double>{{{"1101", " 10901"}, 120}}), b.months);
}

// The books of a full posting are the expected result. Each case spoils what lies at or after its
// start, posts from there and must arrive at the same books again.
TEST_F(IoPostTest, PartialPostingLeavesWhatAFullPostingLeaves) {
  FixtureYear();
  Post();
  const TBooks full = Read();
  // Ten months with three lines each give 30; the subtraction takes off the one separator of
  // September.
  ASSERT_EQ(10 * 2 + 10, static_cast<int>(full.lines.size()) - 1);  // the separator line too
  // Three accounts have a row in all twelve months, although 1103 has no line and April and May
  // are empty.
  ASSERT_EQ(3u * 12, full.months.size());

  struct {
    const char* startYm;
    const char* deleteYm;  // a month row of 1102 deleted before the partial posting
    bool full;             // the posting becomes (or is) a full one
  } cases[] = {
      {" 10901", "", true},  {" 10903", "", false}, {" 10904", "", false}, {" 10905", "", false},
      {" 10906", "", false}, {" 10912", "", false}, {" 11001", "", false},  // no line after the start
      {" 10907", " 10906", true},                                            // row of the month before gone
      {" 10907", " 10902", false},                                           // an earlier row gone: kept so
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startYm);
    // Disturb what a partial posting must rewrite.
    Sql("UPDATE IoChkr SET \"餘額\" = 12345 WHERE \"憑單日期\" >= ?1 AND \"金額別\" <> '----'",
        {std::string(c.startYm) + "01"});
    // Chart and banks are spoilt whatever the start, since a partial posting must rewrite them
    // even for accounts without a line after it, as in the " 11001" case.
    Sql("UPDATE Ano SET \"出納餘額\" = 777, \"計算金額\" = 888");
    Sql("UPDATE BankAc SET \"餘額\" = 999");
    Sql("UPDATE IoRmny SET \"出納餘額\" = 555 WHERE \"年月\" >= ?1", {std::string(c.startYm)});
    TBooks expected = full;
    if (*c.deleteYm) {
      Sql("DELETE FROM IoRmny WHERE \"科目\" = '1102' AND \"年月\" = ?1", {std::string(c.deleteYm)});
      // A partial posting does not restore a row older than the month before its start, so the
      // expected books lose it too. When the posting turns full, the deleted row is built again
      // and nothing is erased.
      if (!c.full) expected.months.erase({"1102", c.deleteYm});
    }
    const TIoPostResult r = Post(c.startYm);
    EXPECT_EQ(c.full, r.Full);
    // MadeFull marks only a posting asked for as partial that had to run in full. A start of "
    // 10901" is the first month anyway, so Full is true and MadeFull false.
    EXPECT_EQ(std::string(c.startYm) > " 10901" && c.full, r.MadeFull);
    EXPECT_TRUE(expected == Read());
    Post();  // back to the full books for the next case
  }
}

// November and December hold three lines each, hence 6. The October line keeps its 12345, which
// shows that lines before the start are not rewritten.
TEST_F(IoPostTest, PartialPostingWalksOnlyFromItsStart) {
  FixtureYear();
  Post();
  Sql("UPDATE IoChkr SET \"餘額\" = 12345 WHERE \"憑單日期\" < ' 1091101'");
  const TIoPostResult r = Post(" 10911");
  EXPECT_FALSE(r.Full);
  EXPECT_EQ(" 10911", r.FirstYm);
  EXPECT_EQ(" 10910", r.PrevYm);
  EXPECT_EQ(6, r.Lines);
  EXPECT_EQ(12345, LineBalance(" 1091011", 1, 1));
}

// With no line to walk, FirstYm stays empty, yet the opening of 1000 still reaches 計算金額 and the
// bank. The later row " 10902" goes as well.
TEST_F(IoPostTest, NoLineAfterTheBaseDate) {
  Account("1101", 1000);
  Bank("B1", "1101");
  Line(" 1081101", 1, 1, "1101", 5);
  // Rows before the base date's month go; the base month's stays.
  Sql("INSERT INTO IoRmny (CoNo, Tp, \"科目\", \"年月\", \"出納餘額\") VALUES ('1', 'A', '1101', ' 10811', 1)");
  Sql("INSERT INTO IoRmny (CoNo, Tp, \"科目\", \"年月\", \"出納餘額\") VALUES ('1', 'A', '1101', ' 10812', 2)");
  Sql("INSERT INTO IoRmny (CoNo, Tp, \"科目\", \"年月\", \"出納餘額\") VALUES ('1', 'A', '1101', ' 10902', 3)");
  const TIoPostResult r = Post();
  EXPECT_EQ("", r.FirstYm);
  EXPECT_EQ(0, r.Lines);
  const TBooks b = Read();
  EXPECT_EQ((std::map<std::pair<std::string, std::string>, double>{{{"1101", " 10812"}, 2}}), b.months);
  EXPECT_EQ(std::make_pair(0.0, 1000.0), b.chart.at("1101"));
  EXPECT_EQ(1000, b.banks.at("B1"));
}

// One refused row does not stop the posting: 1101 keeps two rows and 1102 its February row, three
// in all. The message has two spaces before 10901 because the year-month itself starts with one.
TEST_F(IoPostTest, AMonthRowThatCannotBeAppendedIsSkippedAndNamed) {
  Account("1101", 0);
  Account("1102", 0);
  Line(" 1090105", 1, 1, "1101", 10);
  Line(" 1090205", 1, 1, "1102", 20);
  Sql("CREATE TRIGGER refuse BEFORE INSERT ON IoRmny WHEN NEW.\"科目\" = '1102' AND NEW.\"年月\" = ' 10901' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const TIoPostResult r = Post();
  EXPECT_EQ(std::vector<std::string>{"過帳錯誤 : 餘額檔 Append_Post  10901/1102"}, r.Errors);
  const TBooks b = Read();
  EXPECT_EQ(3u, b.months.size());
  EXPECT_EQ(0u, b.months.count({"1102", " 10901"}));
  EXPECT_EQ(20, b.lines.at({" 1090205", 1, 1}));
}

// B1 and B3 belong to chart accounts, so the posting does reach the failing update. Afterwards the
// books must be unchanged, with no transaction open and no lock held.
TEST_F(IoPostTest, AnErrorLeavesTheTablesAsTheyWere) {
  FixtureYear();
  const TBooks before = Read();
  Sql("CREATE TRIGGER broken BEFORE UPDATE ON BankAc BEGIN SELECT RAISE(ABORT, 'broken'); END");
  EXPECT_THROW(Post(), db::EDatabaseError);
  EXPECT_TRUE(before == Read());
  EXPECT_FALSE(Data().InTransaction());
  for (const char* t : {"IoChkr.DB", "Ano.DB", "IoRmny.DB", "BankAc.DB"})
    EXPECT_FALSE(f.Session().HoldsLock(Data(), t)) << t;
}

// Both pairs use company 1 and account 1101, so Tp alone decides which rows go.
TEST_F(IoPostTest, EmptyingTheBalanceTableKeepsOtherPairs) {
  Account("1101", 10);
  Account("1101", 20, "B");
  Line(" 1090105", 1, 1, "1101", 1);
  Line(" 1090105", 1, 1, "1101", 1, "+", "現收", "B");
  Post();
  Post("", "B");
  IoEmptyRmny(Data(), "1", "A");
  auto st = Data().Conn().Prepare("SELECT Tp, count(*) FROM IoRmny GROUP BY Tp");
  std::map<std::string, int64_t> rows;
  while (st->Step()) rows[st->Column(0).AsString()] = st->Column(1).AsInteger();
  EXPECT_EQ((std::map<std::string, int64_t>{{"B", 1}}), rows);
}

// One table is held by the other side in each pass. All four locks are checked after the refusal,
// because a posting stopped at a later table may already have taken earlier ones.
TEST_F(IoPostTest, ALockedTableRefusesWithItsNameAndReleasesTheOthers) {
  FixtureYear();
  const TBooks before = Read();
  struct {
    const char* table;
    const char* message;
  } cases[] = {
      {"IoChkr.DB", "[分錄檔] 被他人鎖定中, 請稍後再試, 謝謝 !"},
      {"Ano.DB", "[科目表] 被他人鎖定中, 請稍後再試, 謝謝 !"},
      {"IoRmny.DB", "[餘額檔] 被他人鎖定中, 請稍後再試, 謝謝 !"},
      {"BankAc.DB", "[銀行帳戶檔] 被他人鎖定中, 請稍後再試, 謝謝 !"},
  };
  for (const auto& c : cases) {
    TableLockHolder other(f, {c.table});
    ASSERT_TRUE(other.Holding());
    try {
      Post();
      ADD_FAILURE() << c.table;
    } catch (const EIoPostLocked& e) {
      EXPECT_EQ(c.message, std::string(e.what()));
    }
    for (const char* t : {"IoChkr.DB", "Ano.DB", "IoRmny.DB", "BankAc.DB"})
      EXPECT_FALSE(f.Session().HoldsLock(Data(), t)) << t;
  }
  EXPECT_TRUE(before == Read());
}

TEST_F(IoPostTest, TwoProcessesPostingAtOnce) {
  ManyLines(3000);
  int started[2], go[2];
  ASSERT_EQ(0, pipe(started));
  ASSERT_EQ(0, pipe(go));
  // The pipes exist before the fork, so both processes share them. At its second progress call the
  // child reports through started and then blocks on go, which keeps its locks held while the
  // parent tries to post.
  const pid_t child = PostInChild([&](int calls) {
    if (calls != 2) return;  // in the middle of its walk
    char c = 1;
    if (write(started[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
  });
  char c = 0;
  // Blocks until the child is in mid-walk; without this the parent could post first and meet no
  // lock.
  ASSERT_EQ(1, read(started[0], &c, 1));
  try {
    Post();
    ADD_FAILURE() << "posted beside the other process";
  } catch (const EIoPostLocked& e) {
    EXPECT_EQ("[分錄檔] 被他人鎖定中, 請稍後再試, 謝謝 !", std::string(e.what()));
  }
  ASSERT_EQ(1, write(go[1], &c, 1));
  // The child must have ended before the books are read, so that the snapshot holds its finished
  // posting.
  EXPECT_EQ(0, Wait(child));
  for (int fd : {started[0], started[1], go[0], go[1]}) close(fd);
  const TBooks theirs = Read();
  EXPECT_EQ(12u * 2, theirs.months.size());
  // Posting again over finished books must change nothing.
  Post();
  EXPECT_TRUE(theirs == Read());
}

// SIGKILL cannot be caught, so the child runs no rollback or unlock code of its own. The tables
// must still read as before, and the next posting must get its locks and walk all 3000 lines.
TEST_F(IoPostTest, AKilledPostingLeavesTheTablesAsTheyWereAndTheLocksFree) {
  ManyLines(3000);
  const TBooks before = Read();
  const pid_t child = PostInChild([](int calls) {
    if (calls == 2) raise(SIGKILL);  // month rows already written inside the transaction
  });
  EXPECT_EQ(128 + SIGKILL, Wait(child));
  EXPECT_TRUE(before == Read());
  const TIoPostResult r = Post();
  EXPECT_EQ(3000, r.Lines);
}

}  // namespace
