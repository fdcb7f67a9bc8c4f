// Small books for the closing and trial-balance tests: a chart of four groups and a few
// levels, entries written straight into the data folder, and the hooks recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "foundation/Util_Fun.h"
#include "ledger/Closing.h"
#include "ledger/TrialBalance.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/DataModules.h"
#include "tests/fixtures/TestDialogs.h"

// The hooks append their texts to these lists, so a test can read after a closing what was said
// and asked. They hold a pointer to this object, which must therefore stay in place and outlive
// them. The lists keep growing over several closings, so a test that closes twice looks at back()
// for the latest text.
struct Recorder {
  std::vector<std::string> msgs, calcs, boxes, questions, captions;
  std::deque<bool> answers;  // empty: yes
  TClosingHooks Hooks() {
    TClosingHooks h;
    h.Msg = [this](const std::string& s) { msgs.push_back(s); };
    h.Calc = [this](const std::string& s) { calcs.push_back(s); };
    h.Box = [this](const std::string& s) { boxes.push_back(s); };
    // The question is recorded even when it is refused. Answers are used up from the front: with
    // {false} the first question is refused, and the next one finds the queue empty and gets yes.
    h.Confirm = [this](const std::string& s) {
      questions.push_back(s);
      if (answers.empty()) return true;
      const bool a = answers.front();
      answers.pop_front();
      return a;
    };
    h.Caption = [this](const std::string& s) { captions.push_back(s); };
    return h;
  }
  bool MsgHas(const std::string& part) const {
    for (const auto& m : msgs)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

// gtest builds a new fixture object for each test, so the recorder and the fiscal year choice
// start fresh. A test fills the chart first, then writes entries, runs the closing and reads the
// rows back.
class BooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDataGlobals();
    calendar.calendar = true;
  }

  db::Database& Data() { return folder.Data(); }

  // "1" 資產 … with 1109 a 貸 account in group 1; 3101 accumulated, 3201 current result.
  void StandardChart(const std::string& co = "1", const std::string& tp = "A") {
    struct A {
      const char *code, *name, *kind, *side;
      double opening;
    };
    // The two openings of 1000, debit on 1101 and credit on 3101, balance each other. Groups 1 to
    // 3 have 虛實 "1" and keep their balances over a year end; groups 4 to 6 have "0" and start
    // again from zero. Parents go in with 可輸入 "1" like the rest, so a "0" found later was set by
    // the closing.
    for (const A& a : {A{"1", "資產", "1", "借", 0}, A{"11", "流動資產", "1", "借", 0}, A{"1101", "現金", "1", "借", 1000},
                       A{"1102", "銀行存款", "1", "借", 0}, A{"1109", "備抵", "1", "貸", 0}, A{"2", "負債", "1", "貸", 0},
                       A{"2101", "應付", "1", "貸", 0}, A{"3", "權益", "1", "貸", 0}, A{"3101", "累積餘絀", "1", "貸", 1000},
                       A{"3201", "本期餘絀", "1", "貸", 0}, A{"4", "收入", "0", "貸", 0}, A{"4101", "奉獻", "0", "貸", 0},
                       A{"5", "成本", "0", "借", 0}, A{"5101", "成本", "0", "借", 0}, A{"6", "費用", "0", "借", 0},
                       A{"6101", "薪資", "0", "借", 0}})
      Account(a.code, a.name, a.kind, a.side, a.opening, co, tp);
    Company(co, "3201", "3101");
  }
  void Account(const std::string& code, const std::string& name, const std::string& kind, const std::string& side,
               double opening = 0, const std::string& co = "1", const std::string& tp = "A", const std::string& input = "1",
               const std::string& remark = "") {
    Data().ExecDirect(
        "INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"虛實\", \"正項方\", \"可輸入\", \"期初金額\", \"備註\") VALUES "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        {co, tp, code, name, kind, side, input, opening, remark});
  }
  void Company(const std::string& co, const std::string& thisIo, const std::string& sumIo) {
    // Deleting first lets a second call for the same company replace its result accounts instead
    // of adding another row.
    Data().ExecDirect("DELETE FROM Co WHERE CoNo = ?1", {co});
    Data().ExecDirect("INSERT INTO Co (CoNo, Co, ThisIoAcno, SumIoAcno) VALUES (?1, ?2, ?3, ?4)",
                      {co, "公司" + co, thisIo, sumIo});
  }
  // An entry of company co on date ("%4d%2.2d%2.2d" of year, month, day).
  void Entry(int y, int m, int d, int dayNo, int item, const std::string& code, double amount, const std::string& drCr,
             const std::string& co = "1", const std::string& tp = "A", const std::string& flow = "",
             const std::string& dep = "") {
    // The year is padded to four places with a space, so 109, 1, 5 gives " 1090105". That fixed
    // width is what makes substr(0, 6) below yield the month " 10901", the same text Ym() builds.
    const std::string date = Format("%4d%2.2d%2.2d", y, m, d);
    // Any other mark than these two lands in the credit column. The mark itself is stored as
    // passed, so a test can post with "D".
    const bool dr = drCr == "借" || drCr == "D";
    Data().ExecDirect(
        "INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"傳票年月\", \"科目\", \"金額\", \"借貸\", "
        "\"借方金額\", \"貸方金額\", FlowNo, DepNo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
        {co, tp, date, dayNo, item, date.substr(0, 6), code, amount, drCr, dr ? amount : 0.0, dr ? 0.0 : amount, flow, dep});
  }
  // A balanced voucher: amount from debit to credit.
  void Voucher(int y, int m, int d, int dayNo, const std::string& dr, const std::string& cr, double amount,
               const std::string& co = "1") {
    // Both items share date and dayNo, so vouchers of one company on the same day need different
    // dayNo values to stay apart.
    Entry(y, m, d, dayNo, 1, dr, amount, "借", co);
    Entry(y, m, d, dayNo, 2, cr, amount, "貸", co);
  }

  TClosingInput Input(const std::string& start = "", const std::string& co = "1") {
    TClosingInput in;
    in.coNo = co;
    in.tp = "A";
    in.coName = "測試教會";
    // The choice is copied here, so a test must change calendar before it calls Input() or
    // Close().
    in.fiscal = calendar;
    in.oldSumIo = true;
    in.thisIoAcno = "3201";
    in.sumIoAcno = "3101";
    in.startYm = start;
    in.confirm = false;
    return in;
  }
  TClosingResult Close(const std::string& start = "", const std::string& co = "1") {
    TClosingInput in = Input(start, co);
    return RunClosing(Data(), in, rec.Hooks());
  }

  std::string Ym(int y, int m) { return Format("%4d%2.2d", y, m); }
  // 餘額 / 月結額 of a month row; NaN when there is none.
  double Row(const std::string& code, const std::string& ym, const char* field = "餘額", const std::string& co = "1") {
    // The column name is spliced into the text because a parameter can stand only for a value.
    auto st = Data().Conn().Prepare(std::string("SELECT \"") + field +
                                    "\" FROM Rmny WHERE CoNo = ?1 AND Tp = 'A' AND \"科目\" = ?2 AND \"年月\" = ?3");
    st->Bind(1, co);
    st->Bind(2, code);
    st->Bind(3, ym);
    // NaN equals nothing, itself included, so EXPECT_DOUBLE_EQ fails on a missing row instead of
    // taking it for a zero balance.
    const double v = st->Step() ? st->Column(0).AsFloat() : std::nan("");
    st->Reset();
    return v;
  }
  int64_t Count(const std::string& sql, const std::vector<db::Value>& p = {}) { return QueryCount(Data(), sql, p); }
  // Every month row, running balance and chart balance of the pair, as text.
  std::string Snapshot(const std::string& fromYm = "") {
    std::string out;
    auto dump = [&](const std::string& sql, const std::vector<db::Value>& p) {
      auto st = Data().Conn().Prepare(sql);
      for (size_t i = 0; i < p.size(); ++i) st->Bind(static_cast<int>(i + 1), p[i]);
      while (st->Step()) {
        for (int c = 0; c < st->ColumnCount(); ++c) out += st->Column(c).AsString() + "|";
        out += "\n";
      }
      st->Reset();
    };
    dump("SELECT \"科目\", \"年月\", \"餘額\", \"月結額\" FROM Rmny WHERE CoNo = '1' AND \"年月\" >= ?1 ORDER BY \"年月\", \"科目\"",
         {fromYm});
    // A month also works as a lower bound for dates, since a prefix sorts before the longer text:
    // " 10902" comes before " 1090201". The fixed sort order keeps two snapshots comparable
    // whatever order the rows were written in.
    dump("SELECT \"傳票日期\", \"傳票日張\", \"傳票項號\", \"餘額\", \"增減\" FROM AcChkr WHERE CoNo = '1' AND \"傳票日期\" >= ?1 "
         "ORDER BY 1, 2, 3",
         {fromYm});
    dump("SELECT \"科目\", \"餘額\", \"可輸入\" FROM Ano WHERE CoNo = '1' ORDER BY 1", {});
    return out;
  }

  DataFolder folder;
  TestDialogs dialogs;
  TFiscalYearChoice calendar;
  Recorder rec;
};
