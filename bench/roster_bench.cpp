// The roster page on books of 1 000 000 journal entries over 5 000 counterparties: 統計金額
// (the totals per code), 單機查詢 without and with 金額月計起訖, against a bare sqlite3 program
// computing the same per-code sums and writing them back, in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/AcDmUnit.h"
#include "platform/db/Big5Collation.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/sTable_Edits.h"
#include "ledger/Trans.h"
#include "roster/FlowPage.h"

namespace {

constexpr int kEntries = 1'000'000;
// Each code gets 200 entries. Entry 12 345 has code F02345, day 4, voucher 35, item 6, and is a
// credit of 104. Because 5 000 is even, the entries of one code are all debits or all credits.
constexpr int kCodes = 5'000;

struct Program {
  QTemporaryDir dir;
  std::string dataFile;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  // A plain pointer that main deletes while the QApplication still exists; this object itself is a
  // function static and lives until after main.
  TTransForm* trans = nullptr;

  Program() {
    const std::string root = dir.path().toStdString();
    // The settings below name this folder as NetDir, so it is made here.
    QDir().mkpath(QString::fromStdString(root + "/Net"));
    {
      db::Session s("bench_roster");
      stru::CreateEmptyFolders(root + "/Data", root + "/Pri", &s);
      db::Database& data = s.AddDatabase("dbm_roster", root + "/Data");
      data.StartTransaction();
      data.ExecDirect("INSERT INTO Co (CoNo, Co, CashAcno) VALUES ('1', '青松', '1101')");
      // The codes have five digits, F00000 to F04999, in the same format as in the entries; the
      // two must agree or no entry finds its counterparty.
      data.ExecDirect(
          "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + std::to_string(kCodes) +
          ") INSERT INTO Flow (CoNo, Tp, FlowNo, FlowName, \"列印\") SELECT '1', 'A', printf('F%05d', i), "
          "'名' || i, 'A' FROM c");
      // Entry i: code i % 5000, a year of days, debit on even entries.
      data.ExecDirect(
          "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + std::to_string(kEntries) +
          ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"金額\", \"借貸\", FlowNo) "
          "SELECT '1', 'A', " + bench::SqlDateOfDay("(i / 2977)") + ", (i / 10) % 300 + 1, i % 10 + 1, '4101', "
          "100 + i % 7, CASE WHEN i % 2 = 0 THEN '借' ELSE '貸' END, printf('F%05d', i % " + std::to_string(kCodes) +
          ") FROM c");
      data.Commit();
    }
    // The bare sqlite3 benchmark opens this same file, so both sides work on identical rows.
    dataFile = root + "/Data/quillon.sqlite";
    std::ofstream(root + "/Quillon.ini") << "[Init]\nNetDir=" << root << "/Net\nPriDir=" << root
                                         << "/Pri\nDataDir=" << root << "/Data\nUpdatedVer=" << TTransForm::kFileVersion
                                         << "\n[Co]\nAcCono=1\nAcTp=A\n";
    QDir::setCurrent(QString::fromStdString(root));
    bench::SetBenchGlobals();
    bench::StartModules(base, ac, dm, pri);
    LoggedIn = true;
    LoginUserName = "bench";
    // The member and the global point to the same window.
    trans = TransForm = new TTransForm;
    trans->show();
    QApplication::processEvents();
    // Opens the roster tab as a user would, the outer page first and then the inner one, and lets
    // the pending events run before a benchmark uses the page.
    trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
    trans->WkPgc->setCurrentWidget(trans->Page("FlowTs"));
    QApplication::processEvents();
  }
  roster::TFlowPage& Page() { return *trans->FlowPage; }
};

// Built on the first call, which needs the QApplication that main creates.
Program& TheProgram() {
  static Program p;
  return p;
}

void BM_RosterTotals(benchmark::State& state) {
  roster::TFlowPage& p = TheProgram().Page();
  for (auto _ : state) benchmark::DoNotOptimize(p.Flow_CalcBnClick());
  state.counters["codes"] = kCodes;
  state.counters["entries"] = kEntries;
}
BENCHMARK(BM_RosterTotals)->Unit(benchmark::kSecond)->Iterations(2);

void BM_RosterLocalQuery(benchmark::State& state) {
  roster::TFlowPage& p = TheProgram().Page();
  // Argument 1 fills the first field of the monthly amount range, argument 0 leaves it empty.
  p.PrnFlow_MonMny1Ed->setText(state.range(0) ? "1" : "");
  int hits = 0;
  for (auto _ : state) hits = p.Flow_QryBnClick();
  state.counters["hits"] = hits;
  // Takes back the field and the query so that the next run starts from the unfiltered roster.
  p.PrnFlow_MonMny1Ed->setText("");
  p.Flow_UnQryBnClick();
}
BENCHMARK(BM_RosterLocalQuery)->Arg(0)->Arg(1)->ArgName("monthly")->Unit(benchmark::kSecond)->Iterations(2);

// The same per-code sums and write-back with the sqlite3 library alone.
void BM_BareSqliteTotals(benchmark::State& state) {
  // Fetching the path also builds the books if no other benchmark has, before the clock starts.
  const std::string file = TheProgram().dataFile;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Collations belong to a connection, so each new one needs them again; preparing a statement
    // that uses an unregistered collation fails.
    sqlite3_create_collation_v2(db, "BIG5", SQLITE_UTF8, nullptr, db::CollBig5, nullptr);
    sqlite3_create_collation_v2(db, "BIG5NC", SQLITE_UTF8, nullptr, db::CollBig5Nc, nullptr);
    // Takes the write lock at once and puts all the updates into one transaction instead of a
    // commit for each code.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* sums = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT FlowNo, SUM(CASE WHEN \"借貸\" = '借' THEN \"金額\" ELSE 0 END), "
                       "SUM(CASE WHEN \"借貸\" = '借' THEN 0 ELSE \"金額\" END) FROM AcChkr "
                       "WHERE CoNo = '1' AND Tp = 'A' GROUP BY FlowNo",
                       -1, &sums, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE Flow SET Dmny = ?1, Cmny = ?2, \"金額\" = ?2 - ?1 WHERE CoNo = '1' AND Tp = 'A' "
                       "AND FlowNo = ?3",
                       -1, &put, nullptr);
    int rows = 0;
    // A failed prepare leaves its statement null; the loop is then skipped, and finalizing a null
    // statement does nothing.
    if (!sums || !put) state.SkipWithError(sqlite3_errmsg(db));
    // The sums are read from AcChkr while the updates go to Flow, so the writes don't disturb the
    // open read.
    while (sums && put && sqlite3_step(sums) == SQLITE_ROW) {
      sqlite3_bind_double(put, 1, sqlite3_column_double(sums, 1));
      sqlite3_bind_double(put, 2, sqlite3_column_double(sums, 2));
      // The text belongs to the sums statement and lasts only until its next step, so sqlite3 is
      // told to take a copy.
      sqlite3_bind_text(put, 3, reinterpret_cast<const char*>(sqlite3_column_text(sums, 0)), -1, SQLITE_TRANSIENT);
      sqlite3_step(put);
      // A statement must be reset before it can be bound again for the next code.
      sqlite3_reset(put);
      ++rows;
    }
    // Both statements are finalized before the close, because sqlite3_close refuses a connection
    // that still has open ones.
    sqlite3_finalize(sums);
    sqlite3_finalize(put);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    benchmark::DoNotOptimize(rows);
    state.counters["codes"] = rows;
  }
}
BENCHMARK(BM_BareSqliteTotals)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // A main of its own, since the window needs a QApplication that spans all benchmarks. The
  // platform is set only if the caller gave none.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window has to go before app does at the end of main.
  delete TheProgram().trans;
  return 0;
}
