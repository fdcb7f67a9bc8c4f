// Storage-layer benchmarks on real SQLite files of 10k, 100k and 1M rows (built once under
// /tmp and reused): posting one row, a ranged walk of 100 rows, a walk of every row against a
// bare sqlite3 loop over the same SELECT, FindKey, FindNearest + Prior on a table ranged on
// a key prefix that holds 20k rows, and 2 or 4 processes posting at once.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/db/Db.h"

namespace {

// The unnamed index is the five-part key that the ranges and FindKey calls below rely on. The
// field order matters too: the INSERT in DataOf binds its eight values by position.
db::TableDef LinesDef() {
  db::TableDef d;
  d.name = "Lines";
  d.fields = {db::ParseFieldType("CoNo", "A3"),     db::ParseFieldType("Tp", "A2"),
              db::ParseFieldType("憑單日期", "A8"), db::ParseFieldType("憑單日張", "S"),
              db::ParseFieldType("憑單項號", "S"),  db::ParseFieldType("科目", "A20"),
              db::ParseFieldType("摘要", "A40"),    db::ParseFieldType("金額", "$")};
  d.indexes = {{"", {"CoNo", "Tp", "憑單日期", "憑單日張", "憑單項號"}, true, true, false, false},
               {"AcNo", {"CoNo", "Tp", "科目"}, false, false, false, false},
               {"Note", {"摘要"}, false, false, true, true},
               {"Amount", {"金額"}, false, false, false, false}};
  return d;
}

// The fixed width of seven digits makes text order equal number order. Group 123 becomes 1000123,
// and all groups below one million stay under the limit '2000000' used by the filters.
std::string DateOf(int64_t group) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%07lld", static_cast<long long>(1000000 + group));
  return buf;
}

// A data folder with n rows in groups of 100 per date, made once.
struct Data {
  // The session owns the database that `db` points to, so the two must be kept together.
  std::string dir;
  std::unique_ptr<db::Session> session;
  db::Database* db = nullptr;
  int64_t rows = 0;
};

// Looks in three places: the cache of this process, then the files of an earlier run, and builds
// the rows only when neither serves. The cache holds pointers, so returned references stay good
// when other sizes are added.
Data& DataOf(int64_t n) {
  static std::map<int64_t, std::unique_ptr<Data>> cache;
  auto& slot = cache[n];
  if (slot) return *slot;
  slot = std::make_unique<Data>();
  Data& d = *slot;
  d.rows = n;
  d.dir = "/tmp/quillon-bench-" + std::to_string(n);
  std::filesystem::create_directories(d.dir);
  d.session = std::make_unique<db::Session>("bench" + std::to_string(n));
  d.session->SetNetFileDir(d.dir);
  d.db = &d.session->AddDatabase("data" + std::to_string(n), d.dir);
  bool ok = false;
  // A table left by an earlier run is reused only if its count is exactly n. The date limit leaves
  // out rows added by BM_PostOneRow, which would otherwise force a rebuild after each such run.
  if (d.db->TableExists("Lines")) {
    auto st = d.db->Conn().Prepare("SELECT COUNT(*) FROM Lines WHERE 憑單日期 < '2000000'");
    st->Step();
    ok = st->Column(0).AsInteger() == n;
  }
  if (!ok) {
    d.db->CreateTable(LinesDef());
    d.db->StartTransaction();
    db::Statement& ins = d.db->Conn().Cached(
        "INSERT INTO Lines VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    // The fixed seed gives the same accounts, notes and amounts on each build, so runs stay
    // comparable.
    std::mt19937 rnd(42);
    for (int64_t i = 0; i < n; ++i) {
      ins.Bind(1, db::Value("1"));
      ins.Bind(2, db::Value("A"));
      // Row 12,345 gets date 1000123 and 憑單項號 46. BM_FindKey repeats this arithmetic to find rows
      // again, so the two must change together.
      ins.Bind(3, db::Value(DateOf(i / 100)));
      ins.Bind(4, db::Value(int64_t{1}));
      ins.Bind(5, db::Value(i % 100 + 1));
      ins.Bind(6, db::Value(std::to_string(1000 + rnd() % 5000)));
      ins.Bind(7, db::Value("摘要 " + std::to_string(rnd() % 100000)));
      ins.Bind(8, db::Value(static_cast<double>(rnd() % 1000000) / 100));
      ins.Step();
      ins.Reset();
    }
    d.db->Commit();
  }
  // Rows posted by earlier runs of the post benchmark are dated 9xxxxxx; they stay out of
  // every range measured here.
  return d;
}

// The second number in statm is the resident set in pages; the first, the total size, is read only
// to get past it.
long RssBytes() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, rss = 0;
  f >> pages >> rss;
  return rss * sysconf(_SC_PAGESIZE);
}

void BM_PostOneRow(benchmark::State& state) {
  Data& d = DataOf(state.range(0));
  db::Table t(*d.db, "Lines.DB");
  t.Open();
  // Static because the library calls this function several times while it looks for an iteration
  // count, and the keys must go on rather than repeat.
  static int64_t next = 0;
  // The process number spreads separate runs over different dates: process 12345 starts at
  // 9345000. The 250th post then gets date 9345002 and 憑單日張 51.
  int64_t base = 9000000 + (getpid() % 1000) * 1000;
  for (auto _ : state) {
    ++next;
    t.Append();
    t.FieldByName("CoNo").SetAsString("1");
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString(std::to_string(base + next / 100));
    t.FieldByName("憑單日張").SetAsInteger(next % 100 + 1);
    t.FieldByName("憑單項號").SetAsInteger(1 + state.range(0) % 7);
    t.FieldByName("科目").SetAsString("1101");
    t.FieldByName("摘要").SetAsString("posted");
    t.FieldByName("金額").SetAsFloat(12.5);
    t.Post();
  }
}
BENCHMARK(BM_PostOneRow)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_RangedWalk100(benchmark::State& state) {
  Data& d = DataOf(state.range(0));
  std::mt19937 rnd(7);
  int64_t groups = d.rows / 100;
  for (auto _ : state) {
    // The table is opened inside the loop, so opening and setting the range are part of the
    // measured cost.
    db::Table t(*d.db, "Lines");
    t.Open();
    std::string date = DateOf(static_cast<int64_t>(rnd() % static_cast<uint32_t>(groups)));
    // Equal bounds on the first three key parts select one date, which DataOf filled with exactly
    // 100 rows; the count after the walk depends on that.
    t.SetRange({"1", "A", date}, {"1", "A", date});
    int n = 0;
    for (t.First(); !t.Eof(); t.Next()) {
      benchmark::DoNotOptimize(t.FieldByName("金額").AsFloat());
      ++n;
    }
    if (n != 100) state.SkipWithError("range did not hold 100 rows");
  }
}
BENCHMARK(BM_RangedWalk100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// BareWalk reads columns by number, 5 for 憑單項號, 6 for 科目 and 8 for 金額, so the list must keep its
// order.
const char* kWalkSql =
    "SELECT rowid, \"CoNo\", \"Tp\", \"憑單日期\", \"憑單日張\", \"憑單項號\", \"科目\", \"摘要\", \"金額\" "
    "FROM \"Lines\" WHERE \"憑單日期\" COLLATE BIG5 < '2000000' ORDER BY \"CoNo\" COLLATE BIG5, \"Tp\" COLLATE BIG5, "
    "\"憑單日期\" COLLATE BIG5, \"憑單日張\" COLLATE BIG5, \"憑單項號\" COLLATE BIG5, rowid";

void BM_WalkAll_Layer(benchmark::State& state) {
  Data& d = DataOf(state.range(0));
  long before = 0, after = 0;
  for (auto _ : state) {
    db::Table t(*d.db, "Lines");
    // Without the filter, rows posted by BM_PostOneRow would be walked as well and the count would
    // not match.
    t.SetFilter("憑單日期 < '2000000'");
    t.SetFiltered(true);
    t.Open();
    // The fields are looked up once, ahead of the loop, so the walk measures moving and reading
    // and not the search by name.
    db::Field& a = t.FieldByName("科目");
    db::Field& b = t.FieldByName("憑單項號");
    db::Field& c = t.FieldByName("金額");
    int64_t n = 0;
    // Taken after opening and again while the table is still open, so the difference shows what
    // the cursor gathers during the walk. The counter reports the last iteration.
    before = RssBytes();
    for (t.First(); !t.Eof(); t.Next()) {
      benchmark::DoNotOptimize(a.AsString());
      benchmark::DoNotOptimize(b.AsInteger());
      benchmark::DoNotOptimize(c.AsFloat());
      ++n;
    }
    after = RssBytes();
    if (n != d.rows) state.SkipWithError("walk missed rows");
  }
  state.counters["rss_growth_bytes_per_row"] = static_cast<double>(after - before) / static_cast<double>(d.rows);
  // The factor 1e-9 turns the inverted rate into nanoseconds: a million rows in 0.5 s give 0.001 /
  // 0.5 = 0.002, inverted 500 ns per row.
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(d.rows) * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkAll_Layer)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A read-only connection of its own with the same collation through the layer's comparison,
// so that the bare loop and the layer run one SELECT.
sqlite3* OpenBare(const std::string& path) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // SQLite passes lengths with the two texts and does not promise a terminator, hence the views
  // built from pointer and length.
  sqlite3_create_collation_v2(
      raw, "BIG5", SQLITE_UTF8, nullptr,
      [](void*, int na, const void* a, int nb, const void* b) {
        return db::CompareBig5(std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
                               std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)), false);
      },
      nullptr);
  return raw;
}

// Reads the same three columns as the layer's walk and copies the account into a string.
// DoNotOptimize keeps the compiler from dropping reads whose results nobody uses. The caller
// compares the returned count.
int64_t BareWalk(sqlite3* raw) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, kWalkSql, -1, &st, nullptr);
  int64_t n = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string acno(reinterpret_cast<const char*>(sqlite3_column_text(st, 6)),
                     static_cast<size_t>(sqlite3_column_bytes(st, 6)));
    benchmark::DoNotOptimize(acno);
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 5));
    benchmark::DoNotOptimize(sqlite3_column_double(st, 8));
    ++n;
  }
  sqlite3_finalize(st);
  return n;
}

// The walk of BM_WalkAll_Layer without the memory figures. It opens a new table on each call, just
// as BareWalk prepares its statement anew.
int64_t LayerWalk(db::Database& d) {
  db::Table t(d, "Lines");
  t.SetFilter("憑單日期 < '2000000'");
  t.SetFiltered(true);
  t.Open();
  db::Field& a = t.FieldByName("科目");
  db::Field& b = t.FieldByName("憑單項號");
  db::Field& c = t.FieldByName("金額");
  int64_t n = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    benchmark::DoNotOptimize(a.AsString());
    benchmark::DoNotOptimize(b.AsInteger());
    benchmark::DoNotOptimize(c.AsFloat());
    ++n;
  }
  return n;
}

// Both walks alternately in each iteration, so that the ratio compares them under the same
// load.
void BM_WalkAll_Ratio(benchmark::State& state) {
  Data& d = DataOf(state.range(0));
  // DataOf has to run first: a read-only open does not create a missing file.
  sqlite3* raw = OpenBare(d.db->FilePath());
  double bare = 0, layer = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (BareWalk(raw) != d.rows) state.SkipWithError("walk missed rows");
    auto t1 = std::chrono::steady_clock::now();
    if (LayerWalk(*d.db) != d.rows) state.SkipWithError("walk missed rows");
    auto t2 = std::chrono::steady_clock::now();
    bare += std::chrono::duration<double>(t1 - t0).count();
    layer += std::chrono::duration<double>(t2 - t1).count();
  }
  sqlite3_close(raw);
  state.counters["bare_ms"] = bare * 1e3 / static_cast<double>(state.iterations());
  state.counters["layer_ms"] = layer * 1e3 / static_cast<double>(state.iterations());
  // A ratio of the summed times, not a mean of ratios: 400 ms bare and 600 ms through the layer
  // give 1.5.
  state.counters["layer_over_bare"] = layer / bare;
}
BENCHMARK(BM_WalkAll_Ratio)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_WalkAll_BareSqlite(benchmark::State& state) {
  Data& d = DataOf(state.range(0));
  d.db->Conn();  // the BIG5 collation is registered on this connection
  sqlite3* raw = OpenBare(d.db->FilePath());
  for (auto _ : state) {
    if (BareWalk(raw) != d.rows) state.SkipWithError("walk missed rows");
  }
  sqlite3_close(raw);
  state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(d.rows) * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkAll_BareSqlite)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindKey(benchmark::State& state) {
  Data& d = DataOf(state.range(0));
  db::Table t(*d.db, "Lines");
  t.Open();
  std::mt19937 rnd(3);
  int64_t misses = 0;
  for (auto _ : state) {
    int64_t i = static_cast<int64_t>(rnd() % static_cast<uint32_t>(d.rows));
    // The key is made from a random row number the way DataOf made it, so each search must
    // succeed. Misses are counted and reported after the loop.
    if (!t.FindKey({"1", "A", DateOf(i / 100), 1, i % 100 + 1})) ++misses;
  }
  if (misses) state.SkipWithError("FindKey missed");
}
BENCHMARK(BM_FindKey)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// An account table of 5 companies x 20k accounts, keyed CoNo;Tp;AcNo, made once.
db::Database& AccountsDb() {
  static std::unique_ptr<db::Session> session;
  static db::Database* d = nullptr;
  if (d) return *d;
  const std::string dir = "/tmp/quillon-bench-ac";
  std::filesystem::create_directories(dir);
  session = std::make_unique<db::Session>("benchac");
  session->SetNetFileDir(dir);
  d = &session->AddDatabase("ac", dir);
  bool ok = false;
  if (d->TableExists("Ac")) {
    auto st = d->Conn().Prepare("SELECT COUNT(*) FROM Ac");
    st->Step();
    // Five companies of 20,000 accounts make 100,000 rows. With another count the table is dropped
    // and built again.
    ok = st->Column(0).AsInteger() == 100000;
  }
  if (!ok) {
    if (d->TableExists("Ac")) d->DeleteTable("Ac");
    db::TableDef def;
    def.name = "Ac";
    def.fields = {db::ParseFieldType("CoNo", "A3"), db::ParseFieldType("Tp", "A2"),
                  db::ParseFieldType("AcNo", "A20"), db::ParseFieldType("AcName", "A40")};
    def.indexes = {{"", {"CoNo", "Tp", "AcNo"}, true, true, false, false}};
    d->CreateTable(def);
    d->StartTransaction();
    db::Statement& ins = d->Conn().Cached("INSERT INTO Ac VALUES (?1, ?2, ?3, ?4)");
    for (int co = 1; co <= 5; ++co)
      for (int i = 0; i < 20000; ++i) {
        ins.Bind(1, db::Value(std::to_string(co)));
        ins.Bind(2, db::Value("A"));
        // Numbers from 100000 to 119999 are all six digits long, so they sort as text in number
        // order and can be compared as strings in FindNearestPriorLoop.
        ins.Bind(3, db::Value(std::to_string(100000 + i)));
        ins.Bind(4, db::Value("科目 " + std::to_string(i)));
        ins.Step();
        ins.Reset();
      }
    d->Commit();
  }
  return *d;
}

// FindNearest on a random account of company 3, then Prior: the row before it.
void FindNearestPriorLoop(benchmark::State& state, db::Table& t) {
  std::mt19937 rnd(5);
  for (auto _ : state) {
    // Draws from 100001 to 119998, which leaves out the first and last account. The row sought
    // therefore exists and has a predecessor in the same company, so reaching Bof is an error.
    std::string acno = std::to_string(100001 + rnd() % 19998);
    t.FindNearest({"3", "A", acno});
    t.Prior();
    if (t.Bof() || t.FieldByName("AcNo").AsString() >= acno) state.SkipWithError("Prior went wrong");
  }
}

// A cursor move on a ranged table costs what the move needs, not what the range holds.
void BM_RangedFindNearestPrior(benchmark::State& state) {
  db::Table t(AccountsDb(), "Ac.DB");
  t.SetIndexFieldNames("CoNo;Tp;AcNo");
  t.Open();
  // Company 3 lies in the middle of the table, with 40,000 rows on either side, so the range has
  // real limits both ways.
  t.SetRange({"3", "A"}, {"3", "A"});
  FindNearestPriorLoop(state, t);
}
BENCHMARK(BM_RangedFindNearestPrior)->Unit(benchmark::kMicrosecond);

// The same on a detail cursor linked to a master on CoNo (the master's row holds 20k details).
void BM_DetailFindNearestPrior(benchmark::State& state) {
  db::Database& d = AccountsDb();
  db::Table master(d, "Ac");
  master.Open();
  // The link uses CoNo alone, so any row of company 3 serves as master and the first key part is
  // enough.
  master.FindKey({"3"});
  db::DataSource src;
  src.SetDataSet(&master);
  // Declared after the master and the source, the detail is destroyed before them and never
  // outlives what it is linked to.
  db::Table t(d, "Ac.DB");
  t.SetIndexFieldNames("CoNo;Tp;AcNo");
  t.SetMasterSource(&src);
  t.SetMasterFields("CoNo");
  t.Open();
  FindNearestPriorLoop(state, t);
}
BENCHMARK(BM_DetailFindNearestPrior)->Unit(benchmark::kMicrosecond);

// Writers at once: each of n processes posts 1,000 rows numbered highest + 1 under one parent
// key (the number is read inside the post's write transaction), flat out. Reported: the slowest
// single post, the total throughput, and how evenly the posts were served: of the first half
// of the numbers, the smallest share a process got against an even share (1 = even, 0 = one
// process waited until another had finished), and the longest run of numbers one process took
// in a row.
void BM_ContendedPosts(benchmark::State& state) {
  const int procs = static_cast<int>(state.range(0));
  const int perProc = 1000;
  double slowestMs = 0, seconds = 0, minShare = 0;
  int64_t longestRun = 0;
  for (auto _ : state) {
    // mkdtemp writes the final name into its argument, so this must be a writable array. Each
    // iteration gets an empty folder, and the numbering starts at 1.
    char tmpl[] = "/tmp/quillon-contend-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    {
      // The block closes this session before the first fork. SQLite connections must not be
      // carried into a child process; each writer opens its own.
      db::Session s("contend");
      s.SetNetFileDir(dir);
      s.AddDatabase("data", dir).CreateTable(LinesDef());
    }
    // The starting signal: writers block reading this pipe, and closing its last write end
    // releases them together.
    int go[2];
    if (pipe(go) != 0) state.SkipWithError("pipe failed");
    std::vector<int> results;
    std::vector<pid_t> pids;
    for (int k = 0; k < procs; ++k) {
      int out[2];
      if (pipe(out) != 0) state.SkipWithError("pipe failed");
      // Empties the output buffers so that the child does not inherit text still waiting to be
      // written.
      std::fflush(nullptr);
      pid_t pid = fork();
      if (pid == 0) {
        // The child holds a copy of the write end as well. If it stayed open, the read below would
        // never see the end of the pipe.
        close(go[1]);
        close(out[0]);
        // A negative value tells the parent of a failure. It becomes 0 once the start signal
        // arrives and returns to -1 on any exception.
        double worst = -1;
        try {
          db::Session s("writer" + std::to_string(k));
          s.SetNetFileDir(dir);
          db::Database& d = s.AddDatabase("data", dir);
          // A second cursor on the same table looks up the highest number, so the row being
          // appended in `t` is not disturbed.
          db::Table t(d, "Lines"), numbers(d, "Lines");
          t.Open();
          numbers.Open();
          t.BeforePost = [&numbers](db::DataSet& ds) {
            // The range is set anew for each post so that rows of the other processes are seen. If
            // the last number is 41 the new row gets 42; an empty range gives 1.
            numbers.SetRange({"1", "A", "1130105", 1}, {"1", "A", "1130105", 1});
            numbers.Last();
            int64_t next = numbers.IsEmpty() ? 1 : numbers.FieldByName("憑單項號").AsInteger() + 1;
            ds.FieldByName("憑單項號").SetAsInteger(next);
          };
          char c;
          if (read(go[0], &c, 1) != 0) _exit(1);  // all start when the parent closes the pipe
          worst = 0;
          for (int i = 0; i < perProc; ++i) {
            // The time runs from Append to the end of Post, so it includes waiting for the other
            // writers.
            auto t0 = std::chrono::steady_clock::now();
            t.Append();
            t.FieldByName("CoNo").SetAsString("1");
            t.FieldByName("Tp").SetAsString("A");
            t.FieldByName("憑單日期").SetAsString("1130105");
            t.FieldByName("憑單日張").SetAsInteger(1);
            // The note records which process wrote the row; the check after the run reads the
            // number back from it.
            t.FieldByName("摘要").SetAsString("p" + std::to_string(k));
            t.Post();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
          }
        } catch (...) {
          worst = -1;
        }
        if (write(out[1], &worst, sizeof worst) != sizeof worst) _exit(1);
        // _exit leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(0);
      }
      // With the parent's copy closed, a child that dies without reporting ends the pipe, and the
      // read below returns short instead of waiting forever.
      close(out[1]);
      results.push_back(out[0]);
      pids.push_back(pid);
    }
    close(go[0]);
    // The clock starts just before the release, so forking and opening the tables are not counted.
    auto t0 = std::chrono::steady_clock::now();
    close(go[1]);
    for (size_t k = 0; k < pids.size(); ++k) {
      double worst = -1;
      // Each read waits until that writer has finished. Going through them in order is fine,
      // because the total ends with the last one anyway and the slowest post is a maximum.
      if (read(results[k], &worst, sizeof worst) != sizeof worst || worst < 0) state.SkipWithError("a writer failed");
      slowestMs = std::max(slowestMs, worst);
      close(results[k]);
      waitpid(pids[k], nullptr, 0);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    db::Session s("check");
    db::Database& d = s.AddDatabase("data", dir);
    db::Table t(d, "Lines");
    t.Open();
    const int total = procs * perProc;
    std::vector<int> firstHalf(static_cast<size_t>(procs), 0);
    int64_t expect = 1, run = 0;
    std::string last;
    // The rows share the first four key parts, so key order is the order of 憑單項號. Any gap or
    // duplicate shows up as a difference from `expect`.
    for (t.First(); !t.Eof(); t.Next(), ++expect) {
      if (t.FieldByName("憑單項號").AsInteger() != expect) state.SkipWithError("numbers not 1..n");
      std::string who = t.FieldByName("摘要").AsString();
      // Counts consecutive rows of one writer: p0, p0, p1, p0 gives a longest run of 2.
      run = who == last ? run + 1 : 1;
      last = who;
      longestRun = std::max(longestRun, run);
      if (expect <= total / 2) ++firstHalf[static_cast<size_t>(std::stoi(who.substr(1)))];
    }
    if (expect - 1 != total) state.SkipWithError("rows lost");
    // With four writers the first half is 2,000 rows and an even share 500; if the least served
    // process has 400 of them, the result is 0.8.
    minShare = static_cast<double>(*std::min_element(firstHalf.begin(), firstHalf.end())) / (total / 2.0 / procs);
    std::filesystem::remove_all(dir);
  }
  state.counters["slowest_post_ms"] = slowestMs;
  state.counters["posts_per_s"] = procs * perProc / seconds;
  state.counters["first_half_min_share"] = minShare;
  state.counters["longest_run"] = static_cast<double>(longestRun);
}
// Real time, because the work happens in child processes whose CPU time does not count here. The
// counters keep the values of a single iteration.
BENCHMARK(BM_ContendedPosts)->Arg(2)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
