// The cashier journal on a year of 200 000 lines: a 摘要 criterion up to the grid's first
// screen (40 rows, as the grid peeks them), one that matches nothing (the whole table read),
// and the quick sum's walk over every line.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "cashier/IoDailyCriteria.h"
#include "data/DmUnit.h"

namespace {

// Measures the journal table IoDaily_ as a filtered query and as a plain walk, all on one set of
// books from TheBooks. The benchmarks share that open table, so Query takes its filter off again
// before it returns; the quick sum does not reopen the table and depends on this to see every
// line.
constexpr int kLines = 200'000;

struct Books : bench::BenchFolder {
  std::unique_ptr<TDm> dm;

  explicit Books(int lines) : BenchFolder("daily_", lines) {
    data->StartTransaction();
    const std::string n = std::to_string(lines);
    // i * 336 / 200000 runs from 0 to 335, about 595 lines a day. That is some 60 vouchers, so the
    // numbers up to 1000 do not repeat within a day.
    data->ExecDirect(
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + n +
        ") INSERT INTO IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"出納別\", \"科目\", \"摘要\", "
        "\"金額\", \"借貸\", \"增減\", \"金額別\") SELECT '1', 'A', " + bench::SqlDateOfDay("(i * 336 / " + n + ")") +
        ", (i / 10) % 1000 + 1, i % 10 + 1, '收', '1101', 'line' || (i % 100), 100 + i % 7, '借', '+', '現收' FROM c");
    data->Commit();
    dm = std::make_unique<TDm>(data);
    TsTable& d = dm->IoDaily_;
    d.SetIndexFieldNames("Cono;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo);
    d.Open();
    TDm::RangeOnPair(d);
  }
};

Books& TheBooks() {
  static bool globals = false;
  if (!globals) {
    bench::SetBenchGlobals();
    // The same pair that the inserted lines carry, set before the constructor calls RangeOnPair.
    CurCoNo = "1";
    CurTp = "A";
    globals = true;
  }
  return bench::BooksOf<Books>(kLines);
}

// Each timed pass closes and reopens the table, sets the range again and fetches 40 rows. The text
// line7 occurs in 11 of every 100 notes: line7 itself and line70 to line79.
void Query(benchmark::State& state, const std::string& note) {
  TsTable& d = TheBooks().dm->IoDaily_;
  TIoDailyCriteria c;
  c.type = "收";
  c.note = note;
  for (auto _ : state) {
    d.SetFiltered(false);
    d.Close();
    d.OnFilterRecord = [&c](db::DataSet& ds, bool& accept) { accept = c.Accept(ds); };
    d.SetFiltered(true);
    d.Open();
    TDm::RangeOnPair(d);
    benchmark::DoNotOptimize(d.PeekRows(1, 40).size());
  }
  d.SetFiltered(false);
  // The handler holds a reference to the local c, so it must not outlive this call.
  d.OnFilterRecord = nullptr;
}

void BM_JournalQueryFirstScreen(benchmark::State& state) { Query(state, "line7"); }
void BM_JournalQueryNoMatch(benchmark::State& state) { Query(state, "nothing"); }

void BM_JournalQuickSum(benchmark::State& state) {
  TsTable& d = TheBooks().dm->IoDaily_;
  for (auto _ : state) {
    double add = 0;
    // Keeps attached controls from following the cursor during the walk.
    d.DisableControls();
    for (d.First(); !d.Eof(); d.Next())
      if (d.FieldByName(FldMnyTp).AsString() != "----" && d.FieldByName(FldIncDec).AsString() == "+")
        add += d.FieldByName(FldMny).AsFloat();
    d.EnableControls();
    benchmark::DoNotOptimize(add);
  }
}

BENCHMARK(BM_JournalQueryFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalQueryNoMatch)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JournalQuickSum)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
