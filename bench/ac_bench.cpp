// Journal voucher entry speed: one voucher of 10 entries (five debits, five credits, with tax)
// posted through the header and entry rules, with the live chart balance on, into books that
// already hold 10 000 and 1 000 000 journal entries. The cost must not grow with the books:
// item numbers are one indexed query, and the totals and balances touch only the voucher's
// header and the entries' chart rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/AcDmUnit.h"

namespace {

struct BenchWindow : TAcDmWindow {
  std::string date;
  std::string TransDayEdText() override { return date; }
  bool LiveBalanceChecked() override { return true; }
};

// A data folder whose books hold `entries` journal entries: vouchers of 10 entries, 100
// vouchers a day; built once per size in one batch transaction of set-based inserts.
struct Books : bench::BenchFolder {
  std::unique_ptr<TAcDm> dm;
  BenchWindow win;

  explicit Books(int entries) : BenchFolder("acbench_", entries) {
    data->StartTransaction();
    for (const char* ac : {"1101", "1102", "4101", "6101"})
      data->ExecDirect("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"正項方\") VALUES ('1', 'A', ?1, ?2, ?3)",
                       {std::string(ac), std::string("科目") + ac, std::string(ac[0] == '4' ? "貸" : "借")});
    // Entry i: voucher v = i / 10, item i % 10 + 1; voucher v on day d = v / 100 with number
    // v % 100 + 1, and month number (d % 28) * 100 + v % 100 + 1.
    const std::string n = std::to_string(entries);
    const std::string day = "(i / 1000)";
    const std::string date = bench::SqlDateOfDay(day);
    data->ExecDirect(
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + n +
        ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"傳票年月\", \"傳票月張\", \"科目\", "
        "\"摘要\", \"金額\", \"借貸\", \"借方金額\", \"貸方金額\") SELECT '1', 'A', " + date +
        ", (i / 10) % 100 + 1, i % 10 + 1, substr(" + date + ", 1, 6), (" + day + " % 28) * 100 + (i / 10) % 100 + 1, "
        "CASE WHEN i % 2 = 0 THEN '6101' ELSE '1101' END, 'entry', 100, CASE WHEN i % 2 = 0 THEN '借' ELSE '貸' END, "
        "CASE WHEN i % 2 = 0 THEN 100 ELSE 0 END, CASE WHEN i % 2 = 0 THEN 0 ELSE 100 END FROM c");
    data->ExecDirect(
        "INSERT INTO Ac (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票月張\", \"借方金額\", \"貸方金額\") "
        "SELECT CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票年月\", \"傳票月張\", SUM(\"借方金額\"), SUM(\"貸方金額\") "
        "FROM AcChkr GROUP BY CoNo, Tp, \"傳票日期\", \"傳票日張\"");
    data->Commit();
    // New vouchers go to a day in the middle of the books.
    win.date = bench::DateOfDay(entries / 2000);

    dm = std::make_unique<TAcDm>(data);
    dm->SetWindow(&win);
    dm->Ac_.SetIndexFieldNames("CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo);
    dm->Ac_.Open();
    dm->AcChkr_.SetIndexFieldNames("CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
    dm->AcChkr_.SetMasterFields("CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo);
    dm->AcChkr_.Open();
    dm->Ano_.SetIndexFieldNames("CoNo;Tp;" + FldAcNo);
    dm->Ano_.Open();
  }

  void PostVoucher() {
    dm->Ac_.Append();
    dm->Ac_.Post();
    for (int item = 1; item <= 10; ++item) {
      const bool debit = item % 2 == 1;
      dm->AcChkr_.Append();
      dm->AcChkr_.FieldByName(FldAcNo).SetAsString(debit ? "6101" : item == 10 ? "4101" : "1102");
      dm->AcChkr_.FieldByName(FldDrCr).SetAsString(debit ? "借" : "貸");
      dm->AcChkr_.FieldByName(FldNote).SetAsString("奉獻");
      dm->AcChkr_.FieldByName(FldMny).SetAsFloat(1000 + (item + 1) / 2 * 10);  // balanced pairs
      dm->AcChkr_.FieldByName("Tax").SetAsFloat(debit ? 50 : 0);
      dm->AcChkr_.Post();
    }
  }
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  bench::SetBenchGlobals();
  RoundMnyd = 0;
}

void BM_PostJournalVoucher(benchmark::State& state) {
  Setup();
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  for (auto _ : state) b.PostVoucher();
  state.SetLabel(std::to_string(state.range(0)) + " entries in the books");
}

BENCHMARK(BM_PostJournalVoucher)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same writes with the rules off: what the storage alone costs at each size.
void BM_PostJournalVoucherRulesOff(benchmark::State& state) {
  Setup();
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  RulesOn = false;
  static int serial = 0;
  for (auto _ : state) {
    // Numbers of its own, since the rules that give them are off.
    b.dm->Ac_.Append();
    b.dm->Ac_.FieldByName(FldAcDayNo).SetAsInteger(10000 + ++serial);
    b.dm->Ac_.Post();
    for (int item = 1; item <= 10; ++item) {
      b.dm->AcChkr_.Append();
      b.dm->AcChkr_.FieldByName(FldAcItemNo).SetAsInteger(item);
      b.dm->AcChkr_.FieldByName(FldAcNo).SetAsString("6101");
      b.dm->AcChkr_.FieldByName(FldMny).SetAsFloat(1000);
      b.dm->AcChkr_.Post();
    }
  }
  RulesOn = true;
  state.SetLabel(std::to_string(state.range(0)) + " entries in the books");
}

BENCHMARK(BM_PostJournalVoucherRulesOff)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
