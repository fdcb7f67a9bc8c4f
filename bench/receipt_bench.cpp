// Annual two-copy donation certificates of a large church: 2 000 donors with 100 gifts each
// in year 112, in books of 1 000 000 entries (the other entries are the same donors' gifts of
// earlier years and entries without a donor). Measured, each in seconds of one command:
//   preview  the certificates laid out for the preview (the donors' amounts written, nothing
//            stamped), the preview closed at once;
//   print    a direct print: laid out, the 200 000 gifts stamped in one transaction, the
//            2 000 pages painted into a PDF file.
// The stamps are cleared between iterations so that each print numbers and stamps them all.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "foundation/BuiltinStru.h"
#include "foundation/PaperSet.h"
#include "platform/report/PreviewDialog.h"
#include "printing/ReceiptRepA2.h"
#include "printing/RepHost.h"

namespace {

constexpr int kDonors = 2000;
constexpr int kGifts = 100;  // a donor's gifts in the year
constexpr long kBooks = 1000000;

class Host : public printing::TRepHost {
 public:
  bool HostNoPreview() const override { return false; }
  std::string HostRepTitle() const override { return "青松教會"; }
  std::string HostRepFoot() const override { return ""; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string&) override {}
  void HostCaption(const std::string&) override {}
  bool HostPrnDate() const override { return false; }
  bool HostReceiptChecked(const std::string& box) const override { return box == "ReceiptNoChk"; }
};

struct ReceiptDesk {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  std::unique_ptr<QPrinter> printer;
  Host host;

  ReceiptDesk() {
    bench::EnsureApplication("receipt_bench");
    bench::MakeStartFolder(dir, "receipt_bench", "",
                           "[ReceiptRep]\nTitle=青松教會#13奉獻證明\n"
                           "License=立案字號 123#13統一編號 456\nFoot=感謝您的奉獻\n");
    bench::SetBenchGlobals();
    bench::StartModules(base, ac, dm, pri);
    LoggedIn = true;
    LoginUserName = "bench";
    CurCoNo = "1";
    CurTp = "A";
    ReceiptPaperName = "A4";
    db::Database& d = base->dbm;
    d.StartTransaction();
    d.ExecDirect("INSERT INTO Co (CoNo, Co, RepTitle) VALUES ('1', '青松', '青松教會')");
    d.ExecDirect("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " +
                 std::to_string(kDonors) +
                 ") INSERT INTO Flow (CoNo, Tp, FlowNo, FlowName, Zcode, City, Road, Id) SELECT '1', 'A', "
                 "printf('F%04d', i), '信徒' || i, '100', '台北市', '松山路' || i || '號', printf('A%09d', i) FROM c");
    // The year: donor i % 2000's gift g = i / 2000 on day g of the year, voucher 1 + donor.
    const std::string year = "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " +
                             std::to_string(kDonors * kGifts) + ") ";
    d.ExecDirect(year + Insert() +
                 "SELECT '1', 'A', ' 112' || printf('%02d%02d', 1 + (i / 2000) % 12, 1 + (i / 2000) / 12), 1 + i % 2000, "
                 "1, CASE WHEN i % 10 = 9 THEN '4102' ELSE '4101' END, '奉獻收入', '主日奉獻', 100 + i % 900, '貸', "
                 "printf('F%04d', i % 2000), '信徒' || (i % 2000) FROM c");
    // Earlier years: half of them gifts of the same donors.
    const long rest = kBooks - kDonors * kGifts;
    d.ExecDirect("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + std::to_string(rest) +
                 ") " + Insert() +
                 "SELECT '1', 'A', printf('%4d%02d%02d', 100 + (i / 400) / 336, 1 + ((i / 400) / 28) % 12, 1 + (i / 400) % 28), "
                 "1 + (i % 400) / 8, 1 + i % 8, CASE WHEN i % 2 = 0 THEN '4101' ELSE '1101' END, '科目', '摘要', 10, '貸', "
                 "CASE WHEN i % 2 = 0 THEN printf('F%04d', i % 2000) ELSE '' END, '' FROM c");
    d.Commit();
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.path() + "/receipts.pdf");
    printing::ReportPrepareHook = [this](report::Report& r) { r.SetPrinter(printer.get()); };
    printing::InstallLedgerRepHost(&host);
  }

  static std::string Insert() {
    return "INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"科目名稱\", \"摘要\", "
           "\"金額\", \"借貸\", FlowNo, FlowName) ";
  }

  // One command; returns the certificates laid out.
  size_t Certificates(bool direct) {
    TReceiptRepA2Form form;
    if (!direct)
      QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* p = qobject_cast<report::PreviewDialog*>(w); p && p->isVisible()) p->reject();
      });
    form.PrintAnnualReceipts("4", "4z", "", "", "112", "2023", "2023000001", "", "", "", false, 0, true, true, true,
                             false, direct);
    return form.Rep.Model().pages.size();
  }
  void ClearStamps() {
    base->dbm.ExecDirect("UPDATE AcChkr SET ReceiptNo = '', ReceiptPrnDate = '', ReceiptTp = '' WHERE ReceiptNo <> ''");
  }
  long Stamped() {
    db::Query q(base->dbm, "select count(*) from AcChkr.DB where ReceiptTp = 'Y'");
    q.Open();
    return q.Fields(0).AsInteger();
  }
};

ReceiptDesk& Desk() {
  static ReceiptDesk desk;
  return desk;
}

// range(0): 0 preview, 1 direct print with the stamps.
void BM_AnnualTwoCopyCertificates(benchmark::State& state) {
  ReceiptDesk& desk = Desk();
  const bool direct = state.range(0) == 1;
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    desk.ClearStamps();
    state.ResumeTiming();
    pages = desk.Certificates(direct);
  }
  if (pages != static_cast<size_t>(kDonors)) state.SkipWithError("not every donor got a certificate");
  if (direct && desk.Stamped() != kDonors * kGifts) state.SkipWithError("not every gift was stamped");
  state.counters["certificates"] = static_cast<double>(pages);
}
BENCHMARK(BM_AnnualTwoCopyCertificates)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
