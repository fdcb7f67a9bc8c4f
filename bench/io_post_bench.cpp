// Cashier posting speed on a year of 200 000 cashier lines of one pair (40 accounts, 5 bank
// accounts): the full posting through the engine, the same sums and writes done by a bare
// SQLite program in one transaction (the engine must stay within twice its time), and a
// partial posting from the last month, whose cost must follow that month's lines; and the
// cash and bank statement's figures over the same books.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchBooks.h"
#include "cashier/IoBankStat.h"
#include "cashier/IoPost.h"
#include "platform/db/Big5Collation.h"

namespace {

constexpr int kAccounts = 40;
const std::string kBase = " 0991231";

// Lines spread evenly over the 336 days of year 100: 40 accounts in turn, every seventh a
// payment, every hundredth a separator.
struct Books : bench::BenchFolder {
  explicit Books(int lines) : BenchFolder("iopost_", lines) {
    data->StartTransaction();
    for (int a = 0; a < kAccounts; ++a)
      data->ExecDirect("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"出納期初金額\") VALUES ('1', 'A', ?1, ?2, ?3)",
                       {std::to_string(1101 + a), "科目" + std::to_string(a), 1000.0 * a});
    for (int b = 0; b < 5; ++b)
      data->ExecDirect("INSERT INTO BankAc (CoNo, Tp, \"帳號\", \"科目\") VALUES ('1', 'A', ?1, ?2)",
                       {"B" + std::to_string(b), std::to_string(1101 + b)});
    const std::string n = std::to_string(lines);
    const std::string perDay = std::to_string((lines + 335) / 336);
    data->ExecDirect(
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + n +
        ") INSERT INTO IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"科目\", \"金額\", \"增減\", "
        "\"金額別\") SELECT '1', 'A', " + bench::SqlDateOfDay("(i / " + perDay + ")") + ", (i % " + perDay +
        ") / 10 + 1, i % 10 + 1, 1101 + i % 40, 100 + i % 13, CASE WHEN i % 7 = 0 THEN '-' ELSE '+' END, "
        "CASE WHEN i % 100 = 99 THEN '----' ELSE '現收' END FROM c");
    data->Commit();
  }
  long LinesFrom(const std::string& date) {
    auto st = data->Conn().Prepare("SELECT count(*) FROM IoChkr WHERE \"憑單日期\" >= ?1");
    st->Bind(1, date);
    st->Step();
    return static_cast<long>(st->Column(0).AsInteger());
  }
};

TIoPostResult Post(Books& b, const std::string& startYm) {
  TIoPostRun run;
  run.CoNo = "1";
  run.Tp = "A";
  run.BaseDate = kBase;
  run.StartYm = startYm;
  return IoPost(*b.data, run);
}

void BM_FullPosting(benchmark::State& state) {
  bench::SetBenchGlobals();
  YmdType = "C";
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  Post(b, "");  // the first posting also grows every line by its balance
  long lines = 0;
  for (auto _ : state) lines = Post(b, "").Lines;
  state.SetLabel(std::to_string(lines) + " lines posted");
}

// The same work on the bare engine: read the chart, walk the lines in key order, append the
// month rows, write each line's balance, the chart and the banks, in one transaction.
void BM_BareSqliteFullPosting(benchmark::State& state) {
  bench::SetBenchGlobals();
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  YmdType = "C";
  Post(b, "");
  sqlite3* c = nullptr;
  sqlite3_open(b.data->FilePath().c_str(), &c);
  sqlite3_create_collation(c, db::kBig5Collation, SQLITE_UTF8, nullptr, db::CollBig5);
  sqlite3_busy_timeout(c, 30000);
  auto prep = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c, sql, -1, &st, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(c));
    return st;
  };
  auto text = [](sqlite3_stmt* st, int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    return std::string(t ? reinterpret_cast<const char*>(t) : "");
  };
  for (auto _ : state) {
    sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    struct Ac {
      int64_t id;
      std::string no, name;
      double work, last;
    };
    std::vector<Ac> acs;
    std::unordered_map<std::string, size_t> index;
    sqlite3_stmt* q = prep("SELECT rowid, \"科目\", \"科目名稱\", \"出納期初金額\" FROM Ano WHERE CoNo = '1' AND Tp = 'A' "
                           "ORDER BY CoNo, Tp, \"科目\"");
    while (sqlite3_step(q) == SQLITE_ROW) {
      index[text(q, 1)] = acs.size();
      acs.push_back({sqlite3_column_int64(q, 0), text(q, 1), text(q, 2), sqlite3_column_double(q, 3), 0});
    }
    sqlite3_finalize(q);
    sqlite3_exec(c, "DELETE FROM IoRmny WHERE CoNo = '1' AND Tp = 'A'", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = prep("INSERT INTO IoRmny (CoNo, Tp, \"科目\", \"年月\", \"科目名稱\", \"出納餘額\", \"出納別\") "
                             "VALUES ('1', 'A', ?1, ?2, ?3, ?4, '')");
    auto close = [&](const std::string& ym) {
      for (const auto& a : acs) {
        sqlite3_bind_text(ins, 1, a.no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, ym.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, a.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 4, a.work);
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
    };
    std::vector<std::pair<int64_t, double>> writes;
    std::string month;
    q = prep("SELECT rowid, \"憑單日期\", \"科目\", \"金額\", \"增減\", \"金額別\" FROM IoChkr WHERE CoNo = '1' AND "
             "Tp = 'A' AND \"憑單日期\" >= ' 1000101' ORDER BY CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\"");
    while (sqlite3_step(q) == SQLITE_ROW) {
      if (text(q, 5) == "----") continue;
      const std::string ym = text(q, 1).substr(0, 6);
      if (month.empty()) month = ym;
      if (ym > month) {
        close(month);
        month = ym;
      }
      auto it = index.find(text(q, 2));
      if (it == index.end()) continue;
      Ac& a = acs[it->second];
      a.work += text(q, 4) == "-" ? -sqlite3_column_double(q, 3) : sqlite3_column_double(q, 3);
      a.last = a.work;
      writes.emplace_back(sqlite3_column_int64(q, 0), a.work);
    }
    sqlite3_finalize(q);
    close(month);
    sqlite3_finalize(ins);
    sqlite3_stmt* up = prep("UPDATE IoChkr SET \"餘額\" = ?1 WHERE rowid = ?2");
    for (const auto& [id, v] : writes) {
      sqlite3_bind_double(up, 1, v);
      sqlite3_bind_int64(up, 2, id);
      sqlite3_step(up);
      sqlite3_reset(up);
    }
    sqlite3_finalize(up);
    up = prep("UPDATE Ano SET \"計算金額\" = ?1, \"出納餘額\" = ?2 WHERE rowid = ?3");
    for (const auto& a : acs) {
      sqlite3_bind_double(up, 1, a.work);
      sqlite3_bind_double(up, 2, a.last);
      sqlite3_bind_int64(up, 3, a.id);
      sqlite3_step(up);
      sqlite3_reset(up);
    }
    sqlite3_finalize(up);
    up = prep("UPDATE BankAc SET \"餘額\" = ?1 WHERE CoNo = '1' AND Tp = 'A' AND \"科目\" = ?2");
    for (int i = 0; i < 5; ++i) {
      sqlite3_bind_double(up, 1, acs[i].work);
      sqlite3_bind_text(up, 2, acs[i].no.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(up);
      sqlite3_reset(up);
    }
    sqlite3_finalize(up);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(c);
}

// From the last month: the engine starts from the month before's rows.
void BM_PartialPostingLastMonth(benchmark::State& state) {
  bench::SetBenchGlobals();
  YmdType = "C";
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  Post(b, "");
  long lines = 0;
  for (auto _ : state) {
    const TIoPostResult r = Post(b, " 10012");
    if (r.Full) state.SkipWithError("the partial posting became a full one");
    lines = r.Lines;
  }
  state.SetLabel(std::to_string(lines) + " lines posted of " + std::to_string(b.LinesFrom(" 1000101")));
}

// The cash and bank statement's figures over the same books: a last-balance day in the
// middle of the year, the closing day at its end.
void BM_BankFigures(benchmark::State& state) {
  bench::SetBenchGlobals();
  YmdType = "C";
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  Post(b, "");
  size_t accounts = 0;
  for (auto _ : state) accounts = IoBankFigures(*b.data, "1", "A", kBase, " 1000615", " 1001228").size();
  state.SetLabel(std::to_string(accounts) + " bank accounts");
}

BENCHMARK(BM_FullPosting)->Arg(200'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSqliteFullPosting)->Arg(200'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartialPostingLastMonth)->Arg(200'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankFigures)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace
