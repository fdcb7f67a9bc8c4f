// The branch merge and the company-number change over books of 1 000 000 entries (company 1,
// set A). The merge copies a branch range of 100 000 entries in 10 000 vouchers into the
// pair; each iteration merges the same range again, so it also deletes the earlier copy.
// The company-number change moves the whole pair to company 2 and back (one change per
// iteration).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/PriDmUnit.h"
#include "ledger/Trans.h"
#include "maintenance/Aback.h"

namespace {

// QUILLON_BENCH_SCALE divides both sizes (a quick run).
const int kScale = std::max(1, qEnvironmentVariableIntValue("QUILLON_BENCH_SCALE"));
// An unset variable reads as 0 and the max above makes it 1, so the full sizes apply; a scale of
// 10 gives 100 000 entries in the books and 10 000 in the branch.
const int kBooks = 1'000'000 / kScale;
const int kBranch = 100'000 / kScale;

// Borrowed pointer: the dialog service is owned by the ui layer once TheBooks() has handed it
// over. It is null until then, so a benchmark calls TheBooks() before it scripts an answer.
ui::ScriptedDialogs* script = nullptr;

// Builds one INSERT that makes n entries, 300 a day in 30 vouchers of 10. Entry 3047 falls on day
// 10, voucher 304 % 30 + 1 = 5, item 8, and is a credit because it is odd. Each full voucher
// balances with five debits and five credits of 100. The seed row 0 comes out even for n = 0.
std::string Entries(int n, const std::string& co) {
  const std::string date = bench::SqlDateOfDay("(i / 300)");
  return "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + std::to_string(n) +
         ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"傳票年月\", \"傳票月張\", \"科目\", "
         "\"摘要\", \"金額\", \"借貸\") SELECT '" + co + "', 'A', " + date +
         ", (i / 10) % 30 + 1, i % 10 + 1, '', 0, '6101', 'entry', 100, CASE WHEN i % 2 = 0 THEN '借' ELSE '貸' END FROM c";
}

// Members are destroyed in reverse order: the windows go before the data modules, and the
// temporary folder goes last.
struct Books {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  std::unique_ptr<TTransForm> trans;
  std::unique_ptr<TAbackForm> aback;
  std::string branchFile;

  Books() {
    const std::string root = dir.path().toStdString();
    // Each round writes one data folder, company 1 as the main books and company 7 as the branch.
    // The session ends with the round, before the modules below open their databases.
    for (const auto& [folder, co, n] : {std::tuple{std::string("/Data"), std::string("1"), kBooks},
                                        std::tuple{std::string("/Branch"), std::string("7"), kBranch}}) {
      db::Session s("mergebench_make");
      stru::CreateEmptyFolders(root + folder, root + "/Pri", &s);
      db::Database& data = s.AddDatabase("dbm_mergebench", root + folder);
      data.StartTransaction();
      data.ExecDirect("INSERT INTO Co (CoNo, Co) VALUES ('" + co + "', 'bench')");
      data.ExecDirect(Entries(n, co));
      // The voucher headers are grouped out of the entries just written, one per ten entries, so
      // this has to follow the entry insert.
      data.ExecDirect(
          "INSERT INTO Ac (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票月張\") SELECT CoNo, Tp, \"傳票日期\", "
          "\"傳票日張\", substr(\"傳票日期\", 1, 6), \"傳票日張\" FROM AcChkr GROUP BY CoNo, Tp, \"傳票日期\", \"傳票日張\"");
      data.Commit();
    }
    branchFile = root + "/Branch/" + db::Database::kFileName;
    // The temporary stream closes at the end of the statement, so the settings are complete on
    // disk before the modules are built.
    std::ofstream(root + "/Quillon.ini") << "[Init]\nNetDir=" << root << "\nPriDir=" << root << "/Pri\nDataDir=" << root
                                         << "/Data\nUpdatedVer=" << TTransForm::kFileVersion << "\n[Co]\nAcCono=1\nAcTp=A\n";
    QDir::setCurrent(dir.path());
    // Each module is put into its global before the next one is built, and the databases are
    // opened on the base module before the other three exist. Keep this order.
    base = std::make_unique<TBaseDm>();
    BaseDm = base.get();
    base->OpenDatabases();
    ac = std::make_unique<TAcDm>();
    AcDm = ac.get();
    dm = std::make_unique<TDm>();
    Dm = dm.get();
    pri = std::make_unique<TPriDm>();
    PriDm = pri.get();
    LoggedIn = true;
    trans = std::make_unique<TTransForm>();
    trans->show();
    QApplication::processEvents();
    // The path is written straight into the label, so no file dialog has to be answered. Both date
    // fields stay empty.
    trans->findChild<QLabel*>("CombBranch_PathLb")->setText(QString::fromStdString(branchFile));
    trans->findChild<QLineEdit*>("CombBranch_CoNoEd")->setText("7");
    trans->findChild<QLineEdit*>("CombBranch_AcDate1Ed")->setText("");
    trans->findChild<QLineEdit*>("CombBranch_AcDate2Ed")->setText("");
  }
};

Books& TheBooks() {
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "merge_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app;
  static std::unique_ptr<Books> books;
  if (!books) {
    // Qt reads the platform when the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
    bench::SetBenchGlobals();
    auto dialogs = std::make_unique<ui::ScriptedDialogs>();
    script = dialogs.get();
    ui::SetDialogs(std::move(dialogs));
    books = std::make_unique<Books>();
  }
  return *books;
}

void BM_MergeBranchRange(benchmark::State& state) {
  Books& b = TheBooks();
  for (auto _ : state) {
    // The click returns only when its handler is done, so the answers to its questions must be
    // queued beforehand.
    script->Yes().Yes();
    b.trans->findChild<QPushButton*>("CombBranch_CopyToSumBn")->click();
  }
  state.counters["entries/s"] = benchmark::Counter(double(kBranch) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_CompanyNumberChange(benchmark::State& state) {
  Books& b = TheBooks();
  if (!b.aback) {
    b.aback = std::make_unique<TAbackForm>();
    b.aback->show();
  }
  // Tells which number the books carry now: the first iteration moves 1 to 2, the second 2 to 1.
  // An even count leaves the books at company 1, where a further call of this function expects
  // them.
  bool there = false;
  for (auto _ : state) {
    b.aback->Co_OrgCoNoEd->setText(there ? "2" : "1");
    b.aback->Co_NewCoNoEd->setText(there ? "1" : "2");
    b.aback->Co_OrgTpEd->setText("A");
    b.aback->Co_NewTpEd->setText("A");
    script->Yes().Yes();
    b.aback->Co_NewCoNoBn->click();
    there = !there;
  }
}

// The iteration count is fixed at an even number; the company change relies on that to end where
// it began.
BENCHMARK(BM_MergeBranchRange)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CompanyNumberChange)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
