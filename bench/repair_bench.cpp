// The ledger window's check and repair tools over a year of books: 100 000 entries in
// 10 000 vouchers of 10 entries over 336 days, one voucher in ten without its header. Each
// tool runs once per iteration on the real window (offscreen) with the four data modules.
// The tools work set by set, so a run costs a few passes over the range, never a scan of
// the books per row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/PriDmUnit.h"
#include "ledger/Trans.h"

namespace {

constexpr int kEntries = 100'000;

ui::ScriptedDialogs* script = nullptr;  // the dialog service of the run
// Valid only after Books() has run, since that call sets the pointer.
ui::ScriptedDialogs& Script() { return *script; }

// Builds the books in its constructor and keeps the modules and the window alive over all
// benchmarks of the run. The window is declared last and so is destroyed before the modules it
// works on.
struct YearOfBooks {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  std::unique_ptr<TTransForm> trans;
  std::string first, last;

  YearOfBooks() {
    const std::string root = dir.path().toStdString();
    {
      // This session lives only in the enclosing block, so it is gone before StartModules opens
      // the books.
      db::Session s("repairbench_make");
      stru::CreateEmptyFolders(root + "/Data", root + "/Pri", &s);
      s.SetNetFileDir(root);
      db::Database& data = s.AddDatabase("dbm_repairbench", root + "/Data");
      data.StartTransaction();
      data.ExecDirect("INSERT INTO Co (CoNo, Co, CashAcno) VALUES ('1', '青松', '1101')");
      // The names are made from the codes, such as 科目1101. The entries are written with an empty
      // account name, which leaves the name tool something to look up here.
      for (const char* no : {"1101", "4101", "6101"})
        data.ExecDirect("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\") VALUES ('1', 'A', ?1, ?2)",
                        {std::string(no), std::string("科目") + no});
      // The only counterparty. Every twentieth entry carries this name but no code, so 5 000
      // entries can be matched to F1.
      data.ExecDirect("INSERT INTO Flow (CoNo, Tp, FlowNo, FlowName) VALUES ('1', 'A', 'F1', '王大明')");
      const std::string day = "(i / 300)";  // 30 vouchers a day
      const std::string date = bench::SqlDateOfDay(day);
      // Entry 1234 falls on day 4, voucher 123 % 30 + 1 = 4, item 5, and is a debit on 6101. The
      // year-month stays empty and the monthly number 0 for the tools to fill.
      data.ExecDirect(
          "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + std::to_string(kEntries) +
          ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"傳票年月\", \"傳票月張\", \"科目\", "
          "\"科目名稱\", \"摘要\", \"金額\", \"借貸\", FlowName) SELECT '1', 'A', " + date +
          ", (i / 10) % 30 + 1, i % 10 + 1, '', 0, CASE WHEN i % 2 = 0 THEN '6101' ELSE '1101' END, '', 'entry', "
          "100, CASE WHEN i % 2 = 0 THEN '借' ELSE '貸' END, CASE WHEN i % 20 = 0 THEN '王大明' ELSE '' END FROM c");
      // One header per voucher, 10 000 in all. Both header totals are 0 although the entries of
      // each voucher add up to 500 on either side.
      data.ExecDirect(
          "INSERT INTO Ac (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票月張\", InputTp, \"借方金額\", "
          "\"貸方金額\") SELECT CoNo, Tp, \"傳票日期\", \"傳票日張\", substr(\"傳票日期\", 1, 6), \"傳票日張\", 'T', 0, 0 "
          "FROM AcChkr GROUP BY CoNo, Tp, \"傳票日期\", \"傳票日張\"");
      data.Commit();
      first = bench::DateOfDay(0);
      // The last entry, 99 999, has day index 333, the same as 100 000 / 300, so the typed range
      // includes the last day.
      last = bench::DateOfDay(kEntries / 300);
    }
    std::ofstream(root + "/Quillon.ini") << "[Init]\nNetDir=" << root << "\nPriDir=" << root << "/Pri\nDataDir=" << root
                                         << "/Data\nUpdatedVer=" << TTransForm::kFileVersion << "\n[Co]\nAcCono=1\nAcTp=A\n";
    QDir::setCurrent(dir.path());
    bench::StartModules(base, ac, dm, pri);
    LoggedIn = true;
    trans = std::make_unique<TTransForm>();
    trans->show();
    QApplication::processEvents();
  }
  // One voucher in ten loses its header.
  void DropHeaders() { base->dbm.ExecDirect("DELETE FROM Ac WHERE \"傳票日張\" % 10 = 1"); }
  // The name is the button's object name in the window. findChild gives null for an unknown name,
  // so a button renamed there must be renamed here too.
  void Click(const char* button) { trans->findChild<QPushButton*>(button)->click(); }
};

// Builds the application and the books on the first call and returns the same books afterwards, so
// each benchmark starts from what the earlier ones left.
YearOfBooks& Books() {
  static int argc = 1;
  static char name[] = "repair_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app;
  static std::unique_ptr<YearOfBooks> books;
  if (!books) {
    // Must precede the application, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
    bench::SetBenchGlobals();
    auto dialogs = std::make_unique<ui::ScriptedDialogs>();
    // The raw pointer is taken before the move, because dialogs is empty after it.
    script = dialogs.get();
    ui::SetDialogs(std::move(dialogs));
    RoundMnyd = 0;
    books = std::make_unique<YearOfBooks>();
  }
  return *books;
}

// The headers numbered 1, 11 and 21 of each day are deleted with the clock stopped, 1 000 in all,
// so each timed click has the same gaps to rebuild.
void BM_CreateAcFromEntries(benchmark::State& state) {
  YearOfBooks& b = Books();
  for (auto _ : state) {
    state.PauseTiming();
    b.DropHeaders();
    Script().Yes();
    state.ResumeTiming();
    b.Click("CreateAcBn");
  }
}

void BM_BalanceCheck(benchmark::State& state) {
  YearOfBooks& b = Books();
  for (auto _ : state) {
    // Answers are used in the order queued: first date, last date, then the confirmation.
    Script().Type(b.first).Type(b.last).Yes();
    b.Click("Ac_OkChkBn");
  }
}

void BM_FillYearMonths(benchmark::State& state) {
  YearOfBooks& b = Books();
  for (auto _ : state) {
    state.PauseTiming();
    // Emptied again before each click; otherwise a second iteration would find the months already
    // filled.
    b.base->dbm.ExecDirect("UPDATE AcChkr SET \"傳票年月\" = ''");
    state.ResumeTiming();
    b.Click("Fill_TransYmBn");
  }
}

void BM_ResyncYearMonths(benchmark::State& state) {
  YearOfBooks& b = Books();
  for (auto _ : state) {
    state.PauseTiming();
    // The monthly numbers go back to 0 untimed, and the confirmation is queued before the clock
    // starts again.
    b.base->dbm.ExecDirect("UPDATE AcChkr SET \"傳票月張\" = 0");
    Script().Yes();
    state.ResumeTiming();
    b.Click("AcChkr_AcYmBn");
  }
}

void BM_FillAccountNames(benchmark::State& state) {
  YearOfBooks& b = Books();
  for (auto _ : state) {
    Script().Type(b.first).Type(b.last).Yes();
    b.Click("FillAcNameBn");
  }
}

void BM_RefillCounterpartyCodes(benchmark::State& state) {
  YearOfBooks& b = Books();
  for (auto _ : state) {
    state.PauseTiming();
    // Clears the codes but keeps the names, from which the codes can be found again.
    b.base->dbm.ExecDirect("UPDATE AcChkr SET FlowNo = ''");
    state.ResumeTiming();
    b.Click("ReFill_FolwnoBn");
  }
}

// The benchmarks share one set of books and run in this order, so the header rebuild comes before
// the balance check.
BENCHMARK(BM_CreateAcFromEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BalanceCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillYearMonths)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResyncYearMonths)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillAccountNames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefillCounterpartyCodes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
