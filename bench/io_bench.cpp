// Cashier voucher entry speed: one voucher of 10 lines (cash, bank and a note line with its
// note) posted through every header and line rule, into books that already hold 10 000 and
// 1 000 000 cashier lines. The cost must not grow with the books: numbering is one index
// search and the totals walk only the voucher's own lines.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/BenchBooks.h"
#include "data/DmUnit.h"

namespace {

struct BenchWindows : TDmWindows {
  std::string date;
  std::string IoTypeText() const override { return "收"; }
  std::string IoDateEdText() const override { return date; }
};

// A data folder whose books hold `lines` cashier lines: vouchers of 10 lines, 100 vouchers a
// day, each with one note line and its note; built once per size with set-based inserts.
struct Books : bench::BenchFolder {
  std::unique_ptr<TDm> dm;
  BenchWindows win;
  int serial = 0;

  explicit Books(int lines) : BenchFolder("bench_", lines) {
    data->StartTransaction();
    for (const char* ac : {"1101", "1102", "1141"})
      data->ExecDirect("INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"正項方\") VALUES ('1', 'A', ?1, ?2, '借')",
                       {std::string(ac), std::string("科目") + ac});
    // Line i: voucher i / 10, item i % 10 + 1; voucher v on day v / 100 with number v % 100 + 1.
    const std::string n = std::to_string(lines);
    const std::string date = bench::SqlDateOfDay("(i / 1000)");
    data->ExecDirect(
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + n +
        ") INSERT INTO IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"出納別\", \"科目\", \"摘要\", "
        "\"金額\", \"借貸\", \"增減\", \"金額別\") SELECT '1', 'A', " + date +
        ", (i / 10) % 100 + 1, i % 10 + 1, '收', CASE WHEN i % 10 = 9 THEN '1141' ELSE '1101' END, 'line', "
        "100 + i % 7, '借', '+', CASE WHEN i % 10 = 9 THEN '票收' ELSE '現收' END FROM c");
    data->ExecDirect(
        "INSERT INTO Io (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"出納別\", \"總金額\") SELECT CoNo, Tp, \"憑單日期\", "
        "\"憑單日張\", '收', SUM(\"金額\") FROM IoChkr GROUP BY CoNo, Tp, \"憑單日期\", \"憑單日張\"");
    data->ExecDirect(
        "INSERT INTO Tkt (CoNo, Tp, \"票據號碼\", \"金額\") SELECT CoNo, Tp, 'B' || rowid, \"金額\" FROM IoChkr "
        "WHERE \"金額別\" = '票收'");
    data->ExecDirect(
        "INSERT INTO TktRel (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"票據號碼\", \"金額別\", \"金額\") "
        "SELECT CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", 'B' || rowid, '票收', \"金額\" FROM IoChkr "
        "WHERE \"金額別\" = '票收'");
    data->Commit();
    // New vouchers go to a day in the middle of the books.
    win.date = bench::DateOfDay(lines / 2000);

    dm = std::make_unique<TDm>(data);
    dm->SetWindows(&win);
    dm->Io_.SetIndexFieldNames("Cono;Tp;" + FldIoDate + ";" + FldIoDayNo);
    dm->Io_.Open();
    TDm::RangeOnPair(dm->Io_);
    dm->IoChkr_.SetIndexFieldNames("CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo);
    dm->IoChkr_.SetMasterFields("CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo);
    dm->IoChkr_.Open();
  }

  // One voucher: 7 cash lines, 2 bank lines and a note line whose note is linked first.
  void PostVoucher() {
    dm->Io_.Append();
    dm->Io_.Post();
    const std::string date = dm->Io_.FieldByName(FldIoDate).AsString();
    const int64_t dayNo = dm->Io_.FieldByName(FldIoDayNo).AsInteger();
    for (int item = 1; item <= 10; ++item) {
      const bool note = item == 10;
      if (note) {
        const std::string tkt = "N" + std::to_string(++serial);
        data->ExecDirect("INSERT INTO Tkt (CoNo, Tp, \"票據號碼\", \"金額\") VALUES ('1', 'A', ?1, 5000)", {tkt});
        data->ExecDirect(
            "INSERT INTO TktRel (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"票據號碼\", \"金額別\") VALUES "
            "('1', 'A', ?1, ?2, 10, ?3, '票收')",
            {date, dayNo, tkt});
      }
      dm->IoChkr_.Append();
      dm->IoChkr_.FieldByName(FldMnyTp).SetText(note ? "票收" : item > 7 ? "帳入" : "現收");
      dm->IoChkr_.FieldByName(FldAcNo).SetText(note ? "1141" : item > 7 ? "1102" : "1101");
      dm->IoChkr_.FieldByName(FldNote).SetAsString("奉獻");
      dm->IoChkr_.FieldByName(FldMny).SetAsFloat(100 + item);
      dm->IoChkr_.Post();
    }
  }
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  bench::SetBenchGlobals();
  // The account look-up as the interpreter answers a code the chart holds.
  static std::map<std::string, std::string> last;
  LookupCmdHook = [](const std::string& c, const std::string&, std::string& r) {
    static const std::string find = "科目表_以科目查名稱";
    if (c.rfind(find, 0) == 0) {
      const std::string code = c.substr(find.size());
      TsQuery q(Dm ? Dm->Data() : BaseDm->dbm);
      if (q.OpenSql("select \"科目名稱\", \"正項方\" from Ano where CoNo = :a and Tp = :b and \"科目\" = :c",
                    {CurCoNo, CurTp, code})) {
        last = {{"科目", code}, {"科目名稱", q.Fields(0).AsString()}, {"正項方", q.Fields(1).AsString()}};
        r = last["科目名稱"];
      }
      return;
    }
    if (c.rfind("科目表_", 0) == 0) r = last[c.substr(std::string("科目表_").size())];
  };
}

void BM_PostCashierVoucher(benchmark::State& state) {
  Setup();
  Books& b = bench::BooksOf<Books>(static_cast<int>(state.range(0)));
  Dm = b.dm.get();
  for (auto _ : state) b.PostVoucher();
  state.SetLabel(std::to_string(state.range(0)) + " lines in the books");
  Dm = nullptr;
}

BENCHMARK(BM_PostCashierVoucher)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
