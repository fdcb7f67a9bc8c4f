// The closing and the trial balance over a year of a church's books (312 accounts in four
// levels, 10 000 and 1 000 000 entries): a closing from the beginning followed by the
// trial balance of the whole year, against a bare sqlite3 program on the same file doing the
// same reads and writes (the entries in key order, each entry's 餘額 and 增減 written, the
// per-account month sums rolled up, every month row written, the year's sums per account
// written into Test). Before each run the entries' stamps are cleared, so both write every
// entry. Bars: within 2× of the bare program; the cost per entry at 1M within 2× of 10k.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchBooks.h"
#include "ledger/Closing.h"
#include "ledger/TrialBalance.h"
#include "platform/db/Big5Collation.h"

namespace {

// One set of books per size: the journal in `data` and a second database `pri`, which takes the
// trial balance's Test table. Both benchmarks use the same class, so they work on equally built
// files.
struct Books : bench::BenchFolder {
  db::Database* pri = nullptr;
  int entries;

  // The size is part of the folder and database names, so the small and the large books can be
  // open side by side. Chart and entries go in as one transaction, which spares a commit per row.
  explicit Books(int n) : BenchFolder("closebench_", n), entries(n) {
    pri = &session->AddDatabase("dbm_pri_closebench_" + std::to_string(n), dir.path().toStdString() + "/Pri");
    data->StartTransaction();
    bench::WriteChurchChart(*data);
    bench::WriteYearOfEntries(*data, n);
    data->Commit();
  }
  // Puts the books back to the state before a closing: balances zero, marks empty, no month rows.
  // Without it a later iteration would find the values of the one before.
  void ClearStamps() {
    data->ExecDirect("UPDATE AcChkr SET \"餘額\" = 0, \"增減\" = ''");
    data->ExecDirect("DELETE FROM Rmny");
  }
  std::string DataFile() const { return data->FilePath(); }
  std::string PriFile() const { return pri->FilePath(); }
};

// Called by both benchmarks for each size, but the globals are set once. The two assignments come
// after SetBenchGlobals so that their values are the ones that hold.
void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  bench::SetBenchGlobals();
  YmdType = "C";
  RoundMnyd = 0;
}

// The two account codes must stay the same as in TrialInput, and BareRun posts its profit to
// LeafCode(72) as well; a change here has to be made in all three places.
TClosingInput Input() {
  TClosingInput in;
  in.coNo = "1";
  in.tp = "A";
  in.coName = "青松教會";
  in.fiscal.calendar = true;
  in.thisIoAcno = bench::LeafCode(72);
  in.sumIoAcno = bench::LeafCode(73);
  in.confirm = false;
  return in;
}

// The dates carry a leading space and are eight characters long. The bare program's SQL compares
// with the same strings, so both sum the same period.
TTrialInput TrialInput() {
  TTrialInput t;
  t.coNo = "1";
  t.tp = "A";
  t.fiscal.calendar = true;
  t.thisIoAcno = bench::LeafCode(72);
  t.sumIoAcno = bench::LeafCode(73);
  t.day1 = " 1090101";
  t.day2 = " 1091231";
  t.startYmd = " 1090101";
  return t;
}

void BM_ClosingAndTrialBalance(benchmark::State& state) {
  Setup();
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  const TClosingHooks hooks;
  for (auto _ : state) {
    state.PauseTiming();
    b.ClearStamps();
    state.ResumeTiming();
    const TClosingResult r = RunClosing(*b.data, Input(), hooks);
    const TTrialResult t = RunTrialBalance(*b.data, *b.pri, TrialInput(), hooks);
    // Both sides of the trial balance must come out exactly equal, which guards against timing a
    // run that computed nonsense.
    if (!r.wrote || !t.ok || t.debit != t.credit) state.SkipWithError("closing or trial balance failed");
  }
  // Rate and inversion together give time per entry: 10,000 entries in 50 ms are 200,000 per
  // second, shown as 5 µs.
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(b.entries) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(state.range(0)) + " entries");
}

// The bare program: sqlite3 alone, the same statements in the same order.
struct Bare {
  sqlite3* db = nullptr;
  explicit Bare(const std::string& file) {
    sqlite3_open(file.c_str(), &db);
    // SQLite keeps collations per connection, so this one needs them registered under the names
    // the layer uses before it touches columns or indexes declared with them.
    sqlite3_create_collation(db, db::kBig5Collation, SQLITE_UTF8, nullptr, db::CollBig5);
    sqlite3_create_collation(db, db::kBig5NcCollation, SQLITE_UTF8, nullptr, db::CollBig5Nc);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  }
  ~Bare() { sqlite3_close(db); }
  // The caller finalizes the statement. sqlite3_close refuses to close a connection that still has
  // open statements, so this must happen before the Bare goes out of scope.
  sqlite3_stmt* Prep(const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    return st;
  }
};

void BareRun(const Books& b) {
  Bare bare(b.DataFile());
  // `calc` is the movement of the current month and `bal` the balance carried along. `parent` is a
  // position in `acc`, -1 at the top level. `sign` tells whether a leaf adds to or subtracts from
  // its parent.
  struct Acc {
    std::string code, side;
    int parent = -1, sign = 1;
    bool nominal = false, leaf = true;
    double bal = 0, calc = 0;
  };
  std::vector<Acc> acc;
  std::unordered_map<std::string, int> index;
  sqlite3_stmt* st = bare.Prep(
      "SELECT \"科目\", \"正項方\", \"虛實\", \"期初金額\" FROM Ano WHERE CoNo = '1' AND Tp = 'A' ORDER BY \"科目\"");
  while (sqlite3_step(st) == SQLITE_ROW) {
    Acc a;
    a.code = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    a.side = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    a.nominal = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))) == "0";
    a.bal = sqlite3_column_double(st, 3);
    index[a.code] = static_cast<int>(acc.size());
    acc.push_back(a);
  }
  sqlite3_finalize(st);
  // Indexed by the first digit of the account code, which must therefore lie within the table. A
  // code starting with 1 whose own side is 貸 gets sign -1 and lowers its group's total.
  const char* groupSide[7] = {"", "借", "貸", "貸", "貸", "借", "借"};
  for (auto& a : acc) {
    // Tries ever shorter prefixes, so the nearest existing ancestor wins: for 1101 it looks up
    // 110, then 11, then 1.
    for (size_t n = a.code.size(); n-- > 1;)
      if (auto it = index.find(a.code.substr(0, n)); it != index.end()) {
        a.parent = it->second;
        acc[it->second].leaf = false;
        break;
      }
    a.sign = a.side == groupSide[a.code[0] - '0'] ? 1 : -1;
  }
  // Longer codes come first. A parent's code is a shorter prefix of its child's, so each child has
  // been added up before its parent is reached.
  std::vector<int> deepest(acc.size());
  for (size_t i = 0; i < acc.size(); ++i) deepest[i] = static_cast<int>(i);
  std::stable_sort(deepest.begin(), deepest.end(), [&](int x, int y) { return acc[x].code.size() > acc[y].code.size(); });
  // Leaves keep their value and pass it on with their sign; other accounts are overwritten by the
  // sum of their children, which already carries the signs. Leaves of 100 and 30, the second with
  // sign -1, give a parent of 70.
  auto rollUp = [&](double Acc::*f) {
    std::vector<double> sums(acc.size(), 0.0);
    for (int i : deepest) {
      const double c = acc[i].leaf ? acc[i].*f * acc[i].sign : (acc[i].*f = sums[i]);
      if (acc[i].parent >= 0) sums[acc[i].parent] += c;
    }
  };
  struct E {
    int64_t id;
    char ym[7];
    int a;
    double amount;
    bool debit;
  };
  std::vector<E> es;
  es.reserve(b.entries);
  // The key order matters to the loop below: it closes a month whenever the month changes, and the
  // running balances depend on the sequence.
  st = bare.Prep(
      "SELECT rowid, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"金額\", \"借貸\", \"餘額\", \"增減\" FROM AcChkr "
      "WHERE CoNo = '1' AND Tp = 'A' ORDER BY CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\"");
  while (sqlite3_step(st) == SQLITE_ROW) {
    E e;
    e.id = sqlite3_column_int64(st, 0);
    // Six characters are the space, the year and the month: " 1090101" becomes " 10901".
    std::memcpy(e.ym, sqlite3_column_text(st, 1), 6);
    e.ym[6] = 0;
    e.a = index[reinterpret_cast<const char*>(sqlite3_column_text(st, 4))];
    e.amount = sqlite3_column_double(st, 5);
    e.debit = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 6))) == "借";
    es.push_back(e);
  }
  sqlite3_finalize(st);
  const int ti = index[bench::LeafCode(72)];
  std::vector<double> running(es.size());
  std::vector<char> mark(es.size());
  struct MonthRow {
    std::string ym;
    int a;
    double bal, calc;
  };
  std::vector<MonthRow> rows;
  std::string cur = es.front().ym;
  double profit = 0;
  // The extra pass at i == es.size() closes the last month and leaves before any entry is read.
  // The journal must not be empty, as front() is read above.
  for (size_t i = 0; i <= es.size(); ++i) {
    if (i == es.size() || cur != es[i].ym) {
      // The order is fixed: the profit joins its account first, then the movements are rolled up,
      // added to the balances, and the balances rolled up in turn. The rows are taken last, before
      // the movements go back to zero.
      acc[ti].calc += profit;
      rollUp(&Acc::calc);
      for (auto& a : acc) a.bal += a.calc;
      rollUp(&Acc::bal);
      for (size_t k = 0; k < acc.size(); ++k) {
        rows.push_back({cur, static_cast<int>(k), acc[k].bal, acc[k].calc});
        acc[k].calc = 0;
      }
      profit = 0;
      if (i == es.size()) break;
      cur = es[i].ym;
    }
    Acc& a = acc[es[i].a];
    // An entry on the account's own side raises it, one on the other side lowers it. With 500
    // carried over and 100 moved this month, a further 20 gives a running balance of 620.
    const int sign = (a.side == "借") == es[i].debit ? 1 : -1;
    a.calc += sign * es[i].amount;
    running[i] = a.bal + a.calc;
    mark[i] = sign > 0 ? '+' : '-';
    // Profit ignores the account's own side: a credit on a nominal account adds, a debit
    // subtracts.
    if (a.nominal) profit += es[i].debit ? -es[i].amount : es[i].amount;
  }
  // One transaction covers all writes to this file; with full synchronization a commit per row
  // would measure the disk instead.
  sqlite3_exec(bare.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_exec(bare.db, "DELETE FROM Rmny WHERE CoNo = '1' AND Tp = 'A'", nullptr, nullptr, nullptr);
  st = bare.Prep("UPDATE AcChkr SET \"餘額\" = ?1, \"增減\" = ?2 WHERE rowid = ?3");
  for (size_t i = 0; i < es.size(); ++i) {
    sqlite3_bind_double(st, 1, running[i]);
    // The mark is a single byte without a terminator, so its length is passed explicitly.
    sqlite3_bind_text(st, 2, &mark[i], 1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, es[i].id);
    sqlite3_step(st);
    // A stepped statement must be reset before new values can be bound to it.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  st = bare.Prep(
      "INSERT INTO Rmny (CoNo, Tp, \"科目\", \"年月\", \"餘額\", \"月結額\", \"科目名稱\") VALUES ('1', 'A', ?1, ?2, ?3, ?4, ?5)");
  // Every account has a row for every month, even without movement: 312 accounts over twelve
  // months make 3,744 rows.
  for (const MonthRow& r : rows) {
    sqlite3_bind_text(st, 1, acc[r.a].code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, r.ym.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, r.bal);
    sqlite3_bind_double(st, 4, r.calc);
    sqlite3_bind_text(st, 5, acc[r.a].code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  st = bare.Prep("UPDATE Ano SET \"餘額\" = ?1 WHERE CoNo = '1' AND Tp = 'A' AND \"科目\" = ?2");
  for (const Acc& a : acc) {
    sqlite3_bind_double(st, 1, a.bal);
    sqlite3_bind_text(st, 2, a.code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(bare.db, "COMMIT", nullptr, nullptr, nullptr);

  // The trial balance's sums of the year, written into Test.
  std::vector<std::pair<double, double>> sums(acc.size());
  st = bare.Prep(
      "SELECT \"科目\", SUM(CASE WHEN \"借貸\" IN ('借', 'D') THEN \"金額\" ELSE 0 END), SUM(CASE WHEN \"借貸\" IN ('借', 'D') "
      "THEN 0 ELSE \"金額\" END) FROM AcChkr WHERE CoNo = '1' AND Tp = 'A' AND \"傳票日期\" >= ' 1090101' AND \"傳票日期\" <= "
      "' 1091231' GROUP BY \"科目\"");
  // Accounts without entries in the period are absent from the result and keep their initial pair
  // of zeros, which is still written to Test below.
  while (sqlite3_step(st) == SQLITE_ROW)
    sums[index[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))]] = {sqlite3_column_double(st, 1),
                                                                           sqlite3_column_double(st, 2)};
  sqlite3_finalize(st);
  // Test lives in the other database file, so it needs a connection and a transaction of its own.
  Bare pri(b.PriFile());
  sqlite3_exec(pri.db, "BEGIN IMMEDIATE; DELETE FROM Test", nullptr, nullptr, nullptr);
  st = pri.Prep("INSERT INTO Test (Cono, Tp, \"科目\", \"借方金額\", \"貸方金額\") VALUES ('1', 'A', ?1, ?2, ?3)");
  for (size_t k = 0; k < acc.size(); ++k) {
    sqlite3_bind_text(st, 1, acc[k].code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 2, sums[k].first);
    sqlite3_bind_double(st, 3, sums[k].second);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(pri.db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_BareSqlite(benchmark::State& state) {
  Setup();
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // The stamps are cleared first because that goes through the layer's databases, which are then
    // closed so that the bare program opens the files by itself. Opening and preparing are inside
    // its measured time.
    b.ClearStamps();
    b.data->Close();
    b.pri->Close();
    state.ResumeTiming();
    BareRun(b);
  }
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(b.entries) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(state.range(0)) + " entries");
}

// Both benchmarks take the same sizes, so their results pair up line by line.
BENCHMARK(BM_ClosingAndTrialBalance)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareSqlite)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
