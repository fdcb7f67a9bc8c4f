// Showing the cashier window on a year of books (200 000 cashier lines: 20 000 vouchers of 10
// lines, one a note line with its note and link) up to the first paint of the voucher page:
// the settings read, the company switch that re-opens every cashier table on the pair, the
// grids filled and painted. The switch must not walk the tables it opens.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "cashier/Io.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/sTable_Grid.h"

namespace {

constexpr int kLines = 200'000;

// The start folder with its books and the program's modules on it, made once.
struct Program {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  TIoForm* io = nullptr;

  Program() {
    const std::string root = dir.path().toStdString();
    QDir().mkpath(QString::fromStdString(root + "/Net"));
    {
      db::Session s("bench_books");
      stru::CreateEmptyFolders(root + "/Data", root + "/Pri", &s);
      db::Database& data = s.AddDatabase("dbm_books", root + "/Data");
      data.StartTransaction();
      data.ExecDirect("INSERT INTO Co (CoNo, Co, CashAcno) VALUES ('1', '青松', '1101')");
      for (const char* acNo : {"1101", "1141"})
        data.ExecDirect("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"正項方\") VALUES ('1', 'A', ?1, ?2, '借')",
                        {std::string(acNo), std::string("科目") + acNo});
      // Line i: voucher i / 10, item i % 10 + 1; about 60 vouchers a day over the 336 days.
      const std::string n = std::to_string(kLines);
      const std::string date = bench::SqlDateOfDay("(i / 600)");
      data.ExecDirect(
          "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + n +
          ") INSERT INTO IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"出納別\", \"科目\", \"摘要\", "
          "\"金額\", \"借貸\", \"增減\", \"金額別\") SELECT '1', 'A', " + date +
          ", (i / 10) % 60 + 1, i % 10 + 1, '收', CASE WHEN i % 10 = 9 THEN '1141' ELSE '1101' END, 'line', "
          "100 + i % 7, '借', '+', CASE WHEN i % 10 = 9 THEN '票收' ELSE '現收' END FROM c");
      data.ExecDirect(
          "INSERT INTO Io (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"出納別\", \"總金額\") SELECT CoNo, Tp, \"憑單日期\", "
          "\"憑單日張\", '收', SUM(\"金額\") FROM IoChkr GROUP BY CoNo, Tp, \"憑單日期\", \"憑單日張\"");
      data.ExecDirect(
          "INSERT INTO Tkt (CoNo, Tp, \"票據號碼\", \"金額\") SELECT CoNo, Tp, 'B' || rowid, \"金額\" FROM IoChkr "
          "WHERE \"金額別\" = '票收'");
      data.ExecDirect(
          "INSERT INTO TktRel (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"票據號碼\", \"金額別\", \"金額\") "
          "SELECT CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", 'B' || rowid, '票收', \"金額\" FROM IoChkr "
          "WHERE \"金額別\" = '票收'");
      data.Commit();
    }
    std::ofstream(root + "/Quillon.ini") << "[Init]\nNetDir=" << root << "/Net\nPriDir=" << root
                                         << "/Pri\nDataDir=" << root << "/Data\n";
    QDir::setCurrent(QString::fromStdString(root));
    bench::SetBenchGlobals();
    bench::StartModules(base, ac, dm, pri);
    LoggedIn = true;
    LoginUserName = "bench";
    io = IoForm = new TIoForm;
    io->resize(1280, 800);
  }
};

Program& TheProgram() {
  static Program p;
  return p;
}

void BM_ShowCashierWindow(benchmark::State& state) {
  Program& p = TheProgram();
  for (auto _ : state) {
    p.io->show();
    // The first paint of the voucher page, its two grids included.
    p.io->Page("IoTs")->repaint();
    state.PauseTiming();
    benchmark::DoNotOptimize(p.io->IoDg->Model().rowCount());
    p.io->reject();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["headers"] = static_cast<double>(p.io->IoDg->Model().rowCount());
}
BENCHMARK(BM_ShowCashierWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete TheProgram().io;
  return 0;
}
