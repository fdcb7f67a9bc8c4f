// The data-exchange tools over books of a given size (0 or 1 000 000 entries, 10 a voucher,
// 30 vouchers a day): a 20 000-line voucher block of 2 000 vouchers on one new day imported
// (lines per second), and the whole entry table written as CSV (rows per second). The import
// runs in one write transaction; its header and item-number searches are index seeks.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/AcDmUnit.h"
#include "ledger/TableCsv.h"
#include "ledger/VoucherImport.h"

namespace {

// Times a tab-separated voucher block going in through TVoucherImport and the entry table coming
// out through WriteTableCsv. Both benchmarks take their books from BooksOf, which starts Qt and
// sets the globals on its first call and keeps one set of books alive at a time. The import clears
// its own day before each timed run, but the lines of its last run stay in the books, so the
// export counts the rows it writes instead of assuming a number.
constexpr int kLines = 20'000;

// Members are destroyed in reverse order, so ac and base are gone before dir removes the folder
// that holds their files.
struct Books {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;

  explicit Books(int entries) {
    const std::string root = dir.path().toStdString();
    {
      // This session lives only to the end of the block, so it has ended before the modules below
      // open the same folder.
      db::Session s("exchangebench_make" + std::to_string(entries));
      stru::CreateEmptyFolders(root + "/Data", root + "/Pri", &s);
      s.SetNetFileDir(root);
      db::Database& data = s.AddDatabase("dbm_exchangebench" + std::to_string(entries), root + "/Data");
      data.StartTransaction();
      data.ExecDirect("INSERT INTO Co (CoNo, Co) VALUES ('1', '青松')");
      // The recursive select yields row 0 before it tests its limit, so without this check empty
      // books would still get one entry.
      if (entries > 0) {
        // 300 entries fill a day. Entry 12345 falls on day 41 as item 6 of voucher 5: 12345 / 10
        // is 1234, and 1234 % 30 + 1 is 5.
        const std::string date = bench::SqlDateOfDay("(i / 300)");
        data.ExecDirect(
            "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + std::to_string(entries) +
            ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"傳票年月\", \"傳票月張\", \"科目\", "
            "\"摘要\", \"金額\", \"借貸\") SELECT '1', 'A', " + date +
            ", (i / 10) % 30 + 1, i % 10 + 1, substr(" + date + ", 1, 6), 0, '1101', '摘要 \"x\"', 100.5, '借' FROM c");
        // The headers are grouped from the lines, so this insert has to come second.
        data.ExecDirect(
            "INSERT INTO Ac (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票月張\") SELECT CoNo, Tp, "
            "\"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票日張\" FROM AcChkr GROUP BY CoNo, Tp, \"傳票日期\", \"傳票日張\"");
      }
      data.Commit();
    }
    // The stream is a temporary: the settings are flushed and closed when this statement ends,
    // before TBaseDm is constructed.
    std::ofstream(root + "/Quillon.ini") << "[Init]\nNetDir=" << root << "\nPriDir=" << root << "/Pri\nDataDir=" << root
                                         << "/Data\n[Co]\nAcCono=1\nAcTp=A\n";
    QDir::setCurrent(dir.path());
    base = std::make_unique<TBaseDm>();
    BaseDm = base.get();
    base->sn.SetActive(true);
    base->OpenDatabases();
    ac = std::make_unique<TAcDm>();
    AcDm = ac.get();
  }
};

Books& BooksOf(int entries) {
  // QApplication refers to argc and argv for its whole life, so they are static too.
  static int argc = 1;
  static char name[] = "exchange_bench";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: destroying it among the exit handlers crashes.
  static QApplication* app = nullptr;
  static std::map<int, std::unique_ptr<Books>> books;
  if (!app) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(argc, argv);
    bench::SetBenchGlobals();
    RoundMnyd = 2;
  }
  // One set of books at a time: the modules are program-wide.
  if (!books.count(entries)) {
    // Without this the old modules would still be alive while the new ones are built.
    books.clear();
    books[entries] = std::make_unique<Books>(entries);
  }
  return *books[entries];
}

std::string Block() {
  std::string block;
  for (int i = 0; i < kLines; ++i) {
    const int voucher = i / 10 + 1;
    // Even lines debit 1101 in column 5 and odd lines credit 4101 in column 6; the extra tab holds
    // the place of the unused amount. Each voucher's ten lines balance at 5,000 a side.
    block += "199/12/28\t" + std::to_string(voucher) + "\t" + (i % 2 ? "4101" : "1101") + "\t摘要\t" +
             (i % 2 ? "\t1,000" : "1,000\t") + "\n";
  }
  return block;
}

void BM_VoucherImport(benchmark::State& state) {
  Books& b = BooksOf(static_cast<int>(state.range(0)));
  const std::string block = Block();
  TVoucherImportColumns cols;
  cols.date = 1;
  cols.pieceNo = 2;
  cols.acNo = 3;
  cols.note = 4;
  cols.dmny = 5;
  cols.cmny = 6;
  for (auto _ : state) {
    // Untimed: the second iteration would otherwise meet the vouchers the first one imported.
    state.PauseTiming();
    b.base->dbm.ExecDirect("DELETE FROM AcChkr WHERE \"傳票日期\" = ' 1991228'");
    b.base->dbm.ExecDirect("DELETE FROM Ac WHERE \"傳票日期\" = ' 1991228'");
    state.ResumeTiming();
    TVoucherImport imp(*b.ac, cols, [](const std::string&) {});
    auto shown = imp.Run(block);
    if (!shown.empty()) state.SkipWithError(shown.front().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_VoucherImport)->Arg(0)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TableCsv(benchmark::State& state) {
  Books& b = BooksOf(1'000'000);
  TsQuery& q = b.ac->Q_;
  const std::string path = b.dir.path().toStdString() + "/AcChkr.csv";
  int64_t rows = 0;
  for (auto _ : state) {
    q.Close();
    q.RequestLive = false;
    q.SetSQL(" select * from  AcChkr ");
    q.Open();
    int n = 0;
    // n ends as the last number the writer passes to the callback, and that is what the rate is
    // computed from.
    WriteTableCsv(q, path, [&n](int row) { n = row; });
    rows += n;
    q.Close();
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_TableCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
