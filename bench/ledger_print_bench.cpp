// The ledger page over a busy church's year: account 1101 holds 5 000 entries dated in year
// 113 among books of 10 000 and of 1 000 000 entries (the rest on other accounts and on 1101
// in earlier years). Measured: the ledger query of 1101 over the year built and walked
// (its time must not grow with the books), and that account's general ledger to a PDF file
// (pages per second). The books grow in place from the smaller size to the larger.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/RepSettings.h"
#include "ledger/Trans.h"
#include "platform/db/Db.h"
#include "platform/ui/Dialogs.h"
#include "printing/DetailRep.h"
#include "printing/RepHost.h"

namespace {

constexpr int kAccountEntries = 5000;

struct LedgerDesk {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  std::unique_ptr<TTransForm> trans;
  std::unique_ptr<QPrinter> printer;
  long rows = 0;

  LedgerDesk() {
    bench::EnsureApplication("ledger_print_bench");
    bench::MakeStartFolder(dir, "ledger_print_bench", std::string("UpdatedVer=") + TTransForm::kFileVersion + "\n");
    ui::SetDialogs(std::make_unique<ui::ScriptedDialogs>());
    bench::StartModules(base, ac, dm, pri);
    LoggedIn = true;
    LoginUserName = "bench";
    db::Database& d = base->dbm;
    d.ExecDirect("INSERT INTO Co (CoNo, Co, RepTitle) VALUES ('1', '青松', '青松教會')");
    d.ExecDirect("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"正項方\") VALUES ('1', 'A', '1101', '現金', '借')");
    // The year of 1101: 5 000 entries, 20 a day over 250 days, each with its running balance.
    Insert(kAccountEntries,
           "' 113' || printf('%02d%02d', 1 + (i / 20) / 21, 1 + (i / 20) % 21), i % 20 + 1, 1, '1101', "
           "'奉獻 第' || i || '筆 主日奉獻及感恩奉獻', 100 + i % 7, CASE WHEN i % 3 = 0 THEN '貸' ELSE '借' END, "
           "CASE WHEN i % 3 = 0 THEN '-' ELSE '+' END, 10000 + i");
    trans = std::make_unique<TTransForm>();
    trans->show();
    trans->findChild<QCheckBox*>("noPreviewChk")->setChecked(true);
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.path() + "/ledger.pdf");
    printing::ReportPrepareHook = [this](report::Report& r) { r.SetPrinter(printer.get()); };
    trans->DetailAnoEd->setText("1101");
    trans->DetailAno2Ed->setText("1101");
    trans->DetailDay1Ed->setText(" 1130101");
    trans->DetailDay2Ed->setText(" 1131231");
    if (auto* force = trans->findChild<QCheckBox*>("DetailRep_ForceNewPageCheck")) force->setChecked(false);
    trans->DetailRep_ByMonChk->setChecked(false);
  }

  // Rows i = from … from + n - 1 of the values (an SQL list over i).
  void Insert(long n, const std::string& values, long from = 0) {
    db::Database& d = base->dbm;
    d.StartTransaction();
    d.ExecDirect("WITH RECURSIVE c(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " +
                 std::to_string(from + n) +
                 ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"摘要\", \"金額\", "
                 "\"借貸\", \"增減\", \"餘額\") SELECT '1', 'A', " + values + " FROM c");
    d.Commit();
    rows += n;
  }
  // Other accounts and 1101 in the years 100 to 107: 400 entries a day.
  void GrowTo(long size) {
    if (rows >= size) return;
    const long from = rows - kAccountEntries;
    Insert(size - rows,
           "printf('%4d%02d%02d', 100 + (i / 400) / 336, 1 + ((i / 400) / 28) % 12, 1 + (i / 400) % 28), "
           "1 + (i % 400) / 8, 1 + i % 8, CASE WHEN i % 10 = 0 THEN '1101' ELSE '4' || (100 + i % 60) END, "
           "'摘要' || i, 10, '借', '+', 0",
           from);
  }
};

LedgerDesk& Desk() {
  static LedgerDesk desk;
  return desk;
}

// range(0): books size; range(1): 0 the query walked, 1 the general ledger to PDF.
void BM_Ledger(benchmark::State& state) {
  LedgerDesk& desk = Desk();
  desk.GrowTo(state.range(0));
  long pages = 0, walked = 0;
  for (auto _ : state) {
    if (state.range(1) == 0) {
      desk.trans->DetailCalcBnClick();
      TsQuery& q = AcDm->Detail_;
      q.DisableControls();
      long n = 0;
      double sum = 0;
      for (q.First(); !q.Eof(); q.Next(), ++n) sum += q.FieldByName(FldMny).AsFloat();
      q.First();
      q.EnableControls();
      benchmark::DoNotOptimize(sum);
      walked = n;
    } else {
      desk.trans->DetailRepBnClick(static_cast<QObject*>(desk.trans->DetailRepBn));
      pages += static_cast<long>(desk.trans->DetailRep->Report().Model().pages.size());
      walked = kAccountEntries;
    }
  }
  if (walked != kAccountEntries) state.SkipWithError("the account's year is not all there");
  state.counters["entries"] = static_cast<double>(walked);
  if (state.range(1) == 1) state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ledger)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
