// Backups of a large data folder: the archive and the snapshot against cp of the same folder,
// in MB/s of the folder's size; and the structure check of that folder. The folder (QUILLON_BENCH_MB megabytes of journal entries,
// 256 by default) is made once per run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include "bench/BenchBooks.h"
#include "foundation/MyRegistry.h"
#include "maintenance/Aback.h"
#include "maintenance/Archive.h"

namespace fs = std::filesystem;

namespace {

// The constructor generates the rows, closes the books and adds up the file sizes, so a benchmark
// that holds a BigFolder finds finished files. `out` lies beside `data`, not inside it, so backups
// written there never become part of what is backed up.
struct BigFolder {
  bench::BenchFolder folder{"backup", 0};
  std::string data;
  std::string out;
  uint64_t bytes = 0;

  BigFolder() {
    data = folder.dir.path().toStdString() + "/Data";
    out = folder.dir.path().toStdString() + "/Backup";
    fs::create_directories(out);
    const char* env = std::getenv("QUILLON_BENCH_MB");
    // The default of 256 gives 256 * 1048576 / 400 = 671,088 rows.
    const uint64_t mb = env ? std::strtoull(env, nullptr, 10) : 256;
    // About 400 bytes a row once indexed.
    const uint64_t rows = mb * 1024 * 1024 / 400;
    // One statement makes all rows from a counter. Row 25,000 gets the date 1100208 (10 + 0, month
    // 1 + 1, day 1 + 35 % 28), 傳票日張 701 and 傳票項號 1.
    folder.data->ExecDirect(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO AcChkr(CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, 科目, 科目名稱, 摘要, 金額, 借貸) "
        "SELECT '1', 'A', printf('1%02d%02d%02d', 10 + i / 400000, 1 + (i / 20000) % 12, 1 + (i / 700) % 28), "
        "(i / 10) % 900 + 1, i % 10 + 1, printf('%04d', 1101 + i % 300), '現金及約當現金', "
        "printf('第 %d 筆 付 %s 公司 貨款', i, substr('甲乙丙丁戊己庚辛壬癸', 1 + i % 10, 1)), (i % 9973) * 10, "
        "CASE WHEN i % 2 = 0 THEN '借' ELSE '貸' END FROM n",
        {db::Value(static_cast<int64_t>(rows))});
    folder.session->Close();
    for (auto& e : fs::recursive_directory_iterator(data))
      if (e.is_regular_file()) bytes += e.file_size();
  }
};

// Built on the first call and kept until exit. The benchmarks call it ahead of their loops, which
// keeps the building out of the measured time.
BigFolder& Folder() {
  static BigFolder f;
  return f;
}

// The library wants the bytes of the whole run, hence the multiplication by the iterations. The
// size is the source folder's, not the output's, so the rates of archive, snapshot and cp can be
// compared.
void Report(benchmark::State& state, uint64_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["folder_MB"] = static_cast<double>(bytes) / (1024 * 1024);
}

void BM_Archive(benchmark::State& state) {
  BigFolder& f = Folder();
  for (auto _ : state) {
    backup::Job job;
    if (!backup::ArchiveFolder(f.data, f.out + "/data06.24.kvb", job)) state.SkipWithError("stopped");
  }
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(f.out + "/data06.24.kvb")) / (1024 * 1024);
  Report(state, f.bytes);
}

void BM_Snapshot(benchmark::State& state) {
  BigFolder& f = Folder();
  for (auto _ : state) {
    backup::Job job;
    const std::string dest = f.out + "/snap";
    if (!backup::SnapshotFolder(f.data, dest, job)) state.SkipWithError("stopped");
    // Clearing up is not part of a snapshot's cost, and the next iteration again starts without a
    // destination.
    state.PauseTiming();
    fs::remove_all(dest);
    state.ResumeTiming();
  }
  Report(state, f.bytes);
}

void BM_Cp(benchmark::State& state) {
  BigFolder& f = Folder();
  for (auto _ : state) {
    const std::string dest = f.out + "/cp";
    if (std::system(("cp -a '" + f.data + "' '" + dest + "'").c_str()) != 0) state.SkipWithError("cp failed");
    // The removal also keeps the iterations alike: with the destination still there, cp would put
    // the source inside it, as cp/Data.
    state.PauseTiming();
    fs::remove_all(dest);
    state.ResumeTiming();
  }
  Report(state, f.bytes);
}

// The structure check of the same folder when nothing differs: its snapshot, then every
// table checked by the engine, its indexes rebuilt and compared with its built-in structure.
void BM_StructureCheck(benchmark::State& state) {
  BigFolder& f = Folder();
  // Qt allows one application object and keeps using argc and argv as long as it lives, so these
  // are static. The platform variable has to be set before the constructor reads it.
  if (!qApp) {
    static int argc = 1;
    static char arg0[] = "backup_bench";
    static char* argv[] = {arg0, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
  const std::string root = f.folder.dir.path().toStdString();
  QDir::setCurrent(QString::fromStdString(root));
  StartDir = root;
  DataDir = root + "/Data";
  PriDir = root + "/Pri";
  NetDir = root;
  IniFileName = root + "/Quillon.ini";
  ProgramVer = "9.9.9";
  auto scripted = std::make_unique<ui::ScriptedDialogs>();
  // Ownership moves to SetDialogs below; this plain pointer is kept to queue answers later.
  ui::ScriptedDialogs* dialogs = scripted.get();
  auto previous = ui::SetDialogs(std::move(scripted));
  for (auto _ : state) {
    TAbackForm form;
    form.ToEd->setText(QString::fromStdString(f.out));
    form.show();
    // The answers must be queued before the click, because click() runs the connected handler
    // before it returns. Each iteration queues its own two.
    dialogs->Yes().Yes();
    form.ChkDataStruBn->click();
    if (!form.UpdateMsgMo->toPlainText().endsWith(QString::fromUtf8("...完成..."))) state.SkipWithError("check failed");
    state.PauseTiming();
    for (auto& e : fs::directory_iterator(f.out))
      if (e.is_directory()) fs::remove_all(e.path());
    state.ResumeTiming();
  }
  ui::SetDialogs(std::move(previous));
  Report(state, f.bytes);
}

}  // namespace

// Real time is needed for a fair rate: cp works in a child process, whose CPU time is not counted
// here.
BENCHMARK(BM_StructureCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Archive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
