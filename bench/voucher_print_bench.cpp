// Voucher print speed through the voucher page's 列印: one day of 1 000 balanced vouchers of
// five entries each, printed directly in layout A into a PDF file, each voucher then stamped
// with its print date. The figure is pages per second (one page per voucher at 9 lines);
// the stamps are cleared between iterations so that each one prints and stamps everything.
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
#include "printing/AcRepA.h"

namespace {

constexpr int kVouchers = 1000;
constexpr const char* kDay = " 1130105";

struct PrintDesk {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  std::unique_ptr<TTransForm> trans;
  std::unique_ptr<TAcRepAForm> form;
  std::unique_ptr<QPrinter> printer;

  PrintDesk() {
    bench::EnsureApplication("voucher_print_bench");
    bench::MakeStartFolder(dir, "voucher_print_bench", std::string("UpdatedVer=") + TTransForm::kFileVersion + "\n");
    ui::SetDialogs(std::make_unique<ui::ScriptedDialogs>());
    bench::StartModules(base, ac, dm, pri);
    LoggedIn = true;
    LoginUserName = "bench";
    Fill();
    trans = std::make_unique<TTransForm>();
    trans->show();
    trans->findChild<QCheckBox*>("noPreviewChk")->setChecked(true);
    trans->findChild<QCheckBox*>("AcRep_DupChk")->setChecked(false);
    form = std::make_unique<TAcRepAForm>();
    AcRepAForm = form.get();
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.path() + "/vouchers.pdf");
    form->AcRep.SetPrinter(printer.get());
    RepTp_Trans = "A";
    trans->TransDayEd->setText(QString::fromUtf8(kDay));
  }

  // Company 1 and the day's vouchers: four debits of 100 and one credit of 400 each.
  void Fill() {
    db::Database& d = base->dbm;
    d.StartTransaction();
    d.ExecDirect("INSERT INTO Co (CoNo, Co, RepTitle) VALUES ('1', '青松', '青松教會')");
    const std::string n = std::to_string(kVouchers * 5);
    d.ExecDirect(
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + n +
        ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"傳票年月\", \"傳票月張\", \"科目\", "
        "\"科目名稱\", \"摘要\", \"金額\", \"借貸\") SELECT '1', 'A', ?1, i / 5 + 1, i % 5 + 1, ' 11301', i / 5 + 1, "
        "CASE WHEN i % 5 = 4 THEN '4101' ELSE '6101' END, CASE WHEN i % 5 = 4 THEN '奉獻收入' ELSE '事務費用' END, "
        "'第' || (i / 5 + 1) || '張 摘要', CASE WHEN i % 5 = 4 THEN 400 ELSE 100 END, "
        "CASE WHEN i % 5 = 4 THEN '貸' ELSE '借' END FROM c",
        {std::string(kDay)});
    d.ExecDirect(
        "INSERT INTO Ac (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票月張\", \"借方金額\", \"貸方金額\") "
        "SELECT CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票月張\", 400, 400 FROM AcChkr WHERE \"傳票項號\" = 1");
    d.Commit();
  }
  void ClearStamps() { base->dbm.ExecDirect("UPDATE Ac SET PrnYmd = ''"); }
};

void BM_VoucherPrintLayoutA(benchmark::State& state) {
  static PrintDesk desk;
  long pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    desk.ClearStamps();
    state.ResumeTiming();
    desk.trans->AcRepBnClick(desk.trans->AcRepBn);
    const auto printed = desk.form->AcRep.Model().pages.size();
    pages += static_cast<long>(printed);
    if (!AcRepPrinted || printed != static_cast<size_t>(kVouchers)) state.SkipWithError("not every voucher printed");
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoucherPrintLayoutA)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
