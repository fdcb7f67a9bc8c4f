// The financial statements over a church's closed year (312 accounts in four levels,
// 1 000 000 entries, the closing's books): the template page's 列 印 of the balance sheet
// by 年月 (December's month rows) and of the income statement by 起訖日期 over the whole
// year (the trial balance rebuilt from the entries), each computed, written into the
// template's lines and laid out to a PDF file; beside the second, a bare sqlite3 program
// summing the same entries per account over the year. Templates hold every account of the
// chart. Bar: well under a second each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/RptTpRules.h"
#include "foundation/BuiltinStru.h"
#include "ledger/Closing.h"
#include "ledger/Trans.h"
#include "ledger/TrialBalance.h"
#include "platform/db/Big5Collation.h"
#include "printing/RepHost.h"
#include "statements/RptTemplates.h"
#include "statements/Statements.h"

namespace {

constexpr int kEntries = 1'000'000;

struct StatementDesk {
  QTemporaryDir dir;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  std::unique_ptr<TTransForm> trans;
  std::unique_ptr<QPrinter> printer;
  std::string pdf;

  StatementDesk() {
    bench::EnsureApplication("statement_bench");
    bench::MakeStartFolder(dir, "statement_bench", std::string("UpdatedVer=") + TTransForm::kFileVersion + "\n");
    bench::SetBenchGlobals();
    bench::StartModules(base, ac, dm, pri);
    LoggedIn = true;
    LoginUserName = "bench";
    db::Database& d = base->dbm;
    d.StartTransaction();
    bench::WriteChurchChart(d);
    bench::WriteYearOfEntries(d, kEntries);
    d.Commit();
    TClosingInput in;
    in.coNo = "1";
    in.tp = "A";
    in.coName = "青松教會";
    in.fiscal.calendar = true;
    in.thisIoAcno = bench::LeafCode(72);
    in.sumIoAcno = bench::LeafCode(73);
    in.confirm = false;
    if (!RunClosing(d, in, TClosingHooks{}).wrote) std::abort();
    for (bool balanceSheet : {true, false}) {
      statements::TRptGenRequest req;
      req.CoNo = "1";
      req.Tp = "A";
      req.RepTp = balanceSheet ? "A" : "B";
      req.RepName = balanceSheet ? "資產負債表" : "損益表";
      req.AcNoLength = 6;
      req.ItemStep = 2;
      req.ThisIoAcno = bench::LeafCode(72);
      // The settings page's defaults of 結帳報表.
      using statements::LayoutRowFromTexts;
      req.Left = balanceSheet ? LayoutRowFromTexts({"6", "60", "67", "30", "0", "0", "5"}, statements::kAssetRowFallback)
                              : LayoutRowFromTexts({"16", "56", "83", "38", "138", "38", "5"}, statements::kIncomeRowFallback);
      req.Right = LayoutRowFromTexts({"108", "60", "169", "30", "0", "0", "5"}, statements::kLiabilityRowFallback);
      if (balanceSheet)
        statements::GenerateBalanceSheet(d, req);
      else
        statements::GenerateIncomeStatement(d, req);
    }

    InstallRptTpRules(*ac);
    InstallStatementHooks();
    trans = std::make_unique<TTransForm>();
    trans->show();
    trans->AcCoBnClick();
    trans->noPreviewChk->setChecked(true);
    pdf = dir.path().toStdString() + "/statement.pdf";
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    printing::ReportPrepareHook = [this](report::Report& r) { r.SetPrinter(printer.get()); };
    trans->Pgc->setCurrentWidget(trans->Page("SumTs"));
    trans->SumPgc->setCurrentWidget(trans->Page("RptAjuTs"));
    QApplication::processEvents();
  }

  void Show(const std::string& letter) {
    ac->RptTp_.Locate("報表別", {db::Value(letter)});
    QApplication::processEvents();
  }
  // 列 印 once; false when no PDF came out.
  bool Print() {
    QFile::remove(QString::fromStdString(pdf));
    trans->MsgMo->clear();
    trans->ARepBnClick();
    return QFileInfo(QString::fromStdString(pdf)).size() > 0;
  }
};

StatementDesk& Desk() {
  static StatementDesk desk;
  return desk;
}

void BM_BalanceSheetByMonth(benchmark::State& state) {
  StatementDesk& d = Desk();
  d.Show("A");
  d.trans->aRep_YmChk->setChecked(true);
  d.trans->aRep_YmdChk->setChecked(false);
  d.trans->aRep_YmEd->setText(" 10912");
  for (auto _ : state)
    if (!d.Print()) state.SkipWithError("no statement printed");
  state.SetLabel(std::to_string(kEntries) + " entries");
}

void BM_IncomeStatementOverTheYear(benchmark::State& state) {
  StatementDesk& d = Desk();
  d.Show("B");
  d.trans->aRep_YmChk->setChecked(false);
  d.trans->aRep_DateChk->setChecked(true);
  d.trans->aRep_Day1Ed->setText(" 1090101");
  d.trans->aRep_Day2Ed->setText(" 1091231");
  for (auto _ : state)
    if (!d.Print()) state.SkipWithError("no statement printed");
  state.SetLabel(std::to_string(kEntries) + " entries");
}

// Of the second: the trial-balance page's 計算 alone over the same year.
void BM_TrialBalancePageOverTheYear(benchmark::State& state) {
  StatementDesk& d = Desk();
  d.trans->Test_Day1Ed->setText(" 1090101");
  d.trans->Test_Day2Ed->setText(" 1091231");
  for (auto _ : state)
    if (!d.trans->TestCalcBnClick()) state.SkipWithError("no trial balance");
}

void BM_TrialBalanceEngineOverTheYear(benchmark::State& state) {
  StatementDesk& d = Desk();
  TTrialInput t;
  t.coNo = "1";
  t.tp = "A";
  t.fiscal.calendar = true;
  t.thisIoAcno = bench::LeafCode(72);
  t.sumIoAcno = bench::LeafCode(73);
  t.day1 = " 1090101";
  t.day2 = " 1091231";
  t.startYmd = " 1090101";
  for (auto _ : state)
    if (!RunTrialBalance(d.base->dbm, d.base->dbm_pri, t, TClosingHooks{}).ok) state.SkipWithError("no trial balance");
}

// sqlite3 alone: the year's debits and credits per account, the read the trial balance makes.
void BM_BareSumPerAccount(benchmark::State& state) {
  StatementDesk& d = Desk();
  sqlite3* db = nullptr;
  sqlite3_open(d.base->dbm.FilePath().c_str(), &db);
  sqlite3_create_collation(db, db::kBig5Collation, SQLITE_UTF8, nullptr, db::CollBig5);
  sqlite3_create_collation(db, db::kBig5NcCollation, SQLITE_UTF8, nullptr, db::CollBig5Nc);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT \"科目\", SUM(CASE WHEN \"借貸\" IN ('借', 'D') THEN \"金額\" ELSE 0 END), SUM(CASE WHEN "
                     "\"借貸\" IN ('借', 'D') THEN 0 ELSE \"金額\" END) FROM AcChkr WHERE CoNo = '1' AND Tp = 'A' AND "
                     "\"傳票日期\" >= ' 1090101' AND \"傳票日期\" <= ' 1091231' GROUP BY \"科目\"",
                     -1, &st, nullptr);
  int accounts = 0;
  for (auto _ : state) {
    accounts = 0;
    double debit = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++accounts;
      debit += sqlite3_column_double(st, 1);
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(debit);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetLabel(std::to_string(accounts) + " accounts");
}

BENCHMARK(BM_BalanceSheetByMonth)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IncomeStatementOverTheYear)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TrialBalancePageOverTheYear)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TrialBalanceEngineOverTheYear)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareSumPerAccount)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
