// Report layout and PDF output speed: a 500-page ledger-style report (page header and
// footer, groups with sums, four fields per entry, a summary).
#include "platform/report/Report.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <memory>
#include <string>

using namespace report;

namespace {

// The lambda runs once, on the first call, and the static keeps the application until the program
// ends. A platform already set in the environment is respected.
void EnsureApp() {
  static std::unique_ptr<QGuiApplication> app = [] {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "report_bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

// The report and its fields hold pointers to rows, so an object must stay where it was built:
// don't copy or move it. rows is declared first and therefore outlives r.
struct BigReport {
  MemoryDataSource rows{{"Acno", "Date", "Note", "Amt"}};
  Report r{"bench"};
  explicit BigReport(int entries) {
    // Forty entries share an account and the accounts only rise, so each group is one unbroken
    // run. Entry 85 gets account 1103, date 1150102 and amount 1085.
    for (int i = 0; i < entries; ++i)
      rows.Add({std::to_string(1101 + i / 40), "1150" + std::to_string(101 + i % 28), "奉獻收入 第" + std::to_string(i) + "筆 offering",
                std::to_string(1000 + i % 977)});
    r.dataSet = &rows;
    Band& head = r.AddBand(BandKind::PageHeader, "Head", 40);
    head.Add<Label>("TitleLb", 0, 0, 718, 0, "青松教會 收支明細表").alignment = Align::Center;
    head.Add<SysData>("PageNo", 600, 20, 118, 0, SysData::Kind::PageNumber, "頁次:");
    r.AddBand(BandKind::PageFooter, "Foot", 30).Add<Label>("FootLb", 0, 8, 400, 0, "製表: 會計");
    Band& gh = r.AddBand(BandKind::GroupHeader, "Group", 24);
    gh.groupFields = "Acno";
    auto& key = gh.Add<DbText>("AcnoEd", 0, 4, 100, 0);
    key.dataSet = &rows;
    key.dataField = "Acno";
    Band& body = r.AddBand(BandKind::Detail, "Body", 18);
    const char* fields[] = {"Acno", "Date", "Note", "Amt"};
    int lefts[] = {0, 80, 170, 500};
    // The note is the wide column: it starts at 170 and ends at 490, just before the amounts at
    // 500.
    for (int f = 0; f < 4; ++f) {
      auto& t = body.Add<DbText>(fields[f], lefts[f], 2, f == 2 ? 320 : 80, 0);
      t.dataSet = &rows;
      t.dataField = fields[f];
      if (f == 3) t.alignment = Align::Right;
    }
    // The footer is tied to the group header by reference, and its sum stands in the same 500 to
    // 580 column as the amounts.
    Band& gf = r.AddGroupFooter(gh, "GroupFoot", 24);
    gf.Add<SumText>("GroupSum", 500, 4, 80, 0).dataField = "Amt";
    auto& total = r.AddBand(BandKind::Summary, "Sum", 30).Add<SumText>("Total", 500, 6, 80, 0);
    total.dataField = "Amt";
    // Unlike the group sum, which keeps the default, the grand total is told not to start over
    // after printing.
    total.resetAfterPrint = false;
  }
};

// Entries giving 500 pages with the bands above.
int EntriesFor500Pages() {
  // Binary search for the smallest count that reaches 500 pages, about 15 full layouts. It relies
  // on the page count never falling as entries are added, and returns 40 000 if even that is too
  // few.
  int lo = 10000, hi = 40000;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    BigReport b(mid);
    if (b.r.Run().pages.size() >= 500)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

void BM_Report500PagesToPdf(benchmark::State& state) {
  EnsureApp();
  // Searched once and outside the timed loop; the layout benchmark has its own static and searches
  // again.
  static int entries = EntriesFor500Pages();
  BigReport b(entries);
  const std::string path = QDir::tempPath().toStdString() + "/quillon_report_bench.pdf";
  size_t pages = 0;
  for (auto _ : state) {
    if (!b.r.ExportPdf(path)) state.SkipWithError("no PDF");
    // Adds up the pages of all iterations for the rate, while the pages counter below shows a
    // single run.
    pages += b.r.Model().pages.size();
  }
  state.counters["pages"] = static_cast<double>(b.r.Model().pages.size());
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  QFile::remove(QString::fromStdString(path));
}
BENCHMARK(BM_Report500PagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Report500PagesLayoutOnly(benchmark::State& state) {
  EnsureApp();
  static int entries = EntriesFor500Pages();
  BigReport b(entries);
  size_t pages = 0;
  // Runs the layout without writing a file, so the difference from the PDF benchmark is the cost
  // of the output.
  for (auto _ : state) pages += b.r.Run().pages.size();
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Report500PagesLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
