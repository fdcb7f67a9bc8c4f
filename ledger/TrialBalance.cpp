/*
 * Builds a trial balance for one company and type over a period and replaces the rows of the table
 * Test with it. Work rows sit in parallel vectors indexed like the chart, so one index serves
 * code, opening, debit, credit and closing. Openings come first, from the vouchers, the chart or
 * the month balances; then the period's movements are added and rolled up to parents. The
 * profit-and-loss row is worked out from the finished group rows, so it needs that first roll-up
 * and is followed by a second. Percentages and the writing of Test come last, and ok is set only
 * after the commit.
 */
#include "ledger/TrialBalance.h"

#include <map>
#include <memory>

#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"

using booksql::Q;
using booksql::Read;

namespace {

// Two spellings mean debit; any other value, an empty one included, counts as credit.
bool DebitSide(const std::string& side) { return side == "借" || side == "D"; }

// The bounds of the flow and department codes as SQL, numbered from ?first on.
std::string Bounds(const TTrialInput& in, std::vector<db::Value>& p) {
  // The caller must already have put its own fixed values in p, since numbering continues from
  // there. With four values in p, a flow1 of A and a dep2 of B give " AND FlowNo >= ?5 AND DepNo
  // <= ?6".
  std::string sql;
  auto bound = [&](const char* field, const std::string& v, const char* op) {
    // A blank bound adds neither text nor value, so the numbers stay without gaps.
    if (Trim(v).empty()) return;
    p.push_back(db::Value(Trim(v)));
    sql += std::string(" AND ") + field + " " + op + " ?" + std::to_string(p.size());
  };
  bound("FlowNo", in.flow1, ">=");
  bound("FlowNo", in.flow2, "<=");
  bound("DepNo", in.dep1, ">=");
  bound("DepNo", in.dep2, "<=");
  return sql;
}

// Shown both when no earlier month balance exists and at the end of a run that met entries outside
// the balance.
const char* const kNoClosing = "請到[結帳報表][基本月報表]頁\n讓[起始年月]保持空白\n按[結帳]。";

}  // namespace

TTrialResult RunTrialBalance(db::Database& data, db::Database& pri, const TTrialInput& in, const TClosingHooks& hooks) {
  TTrialResult res;
  TChart chart;
  chart.Load(data, in.coNo, in.tp);
  const auto& acc = chart.Accounts();
  const size_t n = acc.size();
  const std::string thisIo = Trim(in.thisIoAcno), sumIo = Trim(in.sumIoAcno);
  // Both accounts are needed later: this one receives the period's result, the other takes over
  // the old year's.
  if (thisIo.empty() || !chart.Has(thisIo)) {
    hooks.box("請於[維護][片語/公司]頁中 指定(本期損益)科 目  並存檔");
    return res;
  }
  if (sumIo.empty() || !chart.Has(sumIo)) {
    hooks.box("請於[維護][片語/公司]頁中 指定(累積盈虧)科目  並存檔");
    return res;
  }
  for (const auto& a : acc)
    if (a.code.size() > 20) {
      hooks.box("科目代號超過 20 碼，無法計算試算表 : " + a.code);
      return res;
    }

  // Dates.
  std::string d1 = in.day1, d2 = in.day2;
  // Only the blank end is filled, from the month in the first six characters of startYmd: 20240115
  // gives the bounds of 202401.
  if (Trim(d1).empty() || Trim(d2).empty()) {
    std::string first, last;
    MonthRange(in.startYmd.substr(0, 6), first, last, "");
    if (Trim(d1).empty()) d1 = first;
    if (Trim(d2).empty()) d2 = last;
  }
  if (!CheckDate(d1, true) || !CheckDate(d2, true)) return res;
  // Dates are year-first text, so text order is date order. A reversed period shrinks to its first
  // day: 20240310 to 20240301 becomes 20240310 alone.
  if (d1 > d2) d2 = d1;
  res.day1 = d1;
  res.day2 = d2;
  // Set before the later refusals, so a caller can have the dates in use even when ok is not set.
  res.datesTaken = true;
  const std::string prevDay = AddDays(d1, -1);
  const bool firstOfMonth = d1.size() > 5 && d1.substr(d1.size() - 2) == "01";
  const std::string ym = d1.substr(0, 6);
  const std::string prevYm = PrevYearMonth(ym);

  std::string fy1, fy2;
  if (!Get_AcYear_FirstLastDay(in.fiscal, d1, fy1, fy2)) return res;
  std::string fyYm1, fyYm2;
  CheckDate(fy1, fyYm1, false);
  CheckDate(fy2, fyYm2, false);
  hooks.msg(Format("AcYear_Day1[%s]  AcYear_Ym1[%s]", fy1, fyYm1));
  hooks.msg(Format("AcYear_Day2[%s]  AcYear_Ym2[%s]", fy2, fyYm2));
  const bool fiscalFirst = IsAcYearFirstMonth(in.fiscal, ym.substr(4, 2));

  // Ranges.
  std::string a1 = Trim(in.ano1), a2 = Trim(in.ano2);
  // Codes compare as text and both ends are inclusive, so an upper bound of 5 takes account 5 but
  // not 5101. The defaults sort around codes that begin with a digit or a capital.
  if (a1.empty()) a1 = "0";
  if (a2.empty()) a2 = "z";
  if (a1 > a2) a2 = a1;
  res.ano1 = a1;
  res.ano2 = a2;
  // The month balances are read without flow or department, so any such bound makes the openings
  // come from the vouchers instead.
  const bool bounded = !Trim(in.flow1).empty() || !Trim(in.flow2).empty() || !Trim(in.dep1).empty() ||
                       !Trim(in.dep2).empty();

  // Work rows, indexed like the chart.
  std::vector<bool> present(n, false), computed(n, false);
  std::vector<double> open(n, 0.0), debit(n, 0.0), credit(n, 0.0), amount(n, 0.0), closing(n, 0.0);
  std::vector<std::string> names(n);
  for (size_t i = 0; i < n; ++i) names[i] = acc[i].name;

  // Test is emptied first: a refused run leaves it empty.
  auto emptyTest = [&] {
    pri.ExecDirect("DELETE FROM Test");
    pri.Touch();
  };
  // Turned off when the openings are month balances taken over as they stand, and on again once
  // single accounts among them are changed.
  bool rollOpenings = true;

  if (bounded) {
    for (size_t i = 0; i < n; ++i) present[i] = true;
    // The order must match ?1 to ?4 below; Bounds appends from ?5.
    std::vector<db::Value> p{db::Value(in.coNo), db::Value(in.tp), db::Value(prevDay), db::Value(fy1)};
    const std::string bounds = Bounds(in, p);
    // Accounts starting with 0 to 3 sum everything up to the day before the period; the others
    // start afresh with the fiscal year. For a period from 20240415 in a calendar fiscal year,
    // 1101 takes all entries to 20240414, but 5101 only those from 20240101.
    auto st = Read(data,
                   "SELECT " + Q("科目") + ", SUM(" + Q("借方金額") + "), SUM(" + Q("貸方金額") +
                       ") FROM AcChkr WHERE CoNo = ?1 AND Tp = ?2 AND " + Q("傳票日期") + " <= ?3 AND (substr(" + Q("科目") +
                       ", 1, 1) <= '3' OR " + Q("傳票日期") + " >= ?4)" + bounds + " GROUP BY " + Q("科目"),
                   p);
    while (st->Step()) {
      const int a = chart.Find(st->Column(0).AsString());
      if (a < 0) continue;
      const double dr = st->Column(1).AsFloat(), cr = st->Column(2).AsFloat();
      // A balance is positive on the account's own side: debits of 300 and credits of 100 open a
      // debit account at 200 and a credit account at -200.
      open[a] = DebitSide(acc[a].side) ? dr - cr : cr - dr;
    }
    st->Reset();
  } else {
    std::vector<std::pair<std::string, std::pair<std::string, double>>> rows;
    auto st = Read(data,
                   "SELECT " + Q("科目") + ", " + Q("科目名稱") + ", " + Q("餘額") + " FROM Rmny WHERE CoNo = ?1 AND Tp = ?2 AND " +
                       Q("年月") + " = ?3 ORDER BY " + Q("科目"),
                   {db::Value(in.coNo), db::Value(in.tp), db::Value(prevYm)});
    while (st->Step())
      rows.push_back({st->Column(0).AsString(), {st->Column(1).AsString(), st->Column(2).AsFloat()}});
    st->Reset();
    if (rows.empty()) {
      // No rows for the month before is accepted only if the period's own month has some;
      // otherwise the run is refused.
      auto own = Read(data, "SELECT 1 FROM Rmny WHERE CoNo = ?1 AND Tp = ?2 AND " + Q("年月") + " = ?3 LIMIT 1",
                      {db::Value(in.coNo), db::Value(in.tp), db::Value(ym)});
      const bool booksStart = own->Step();
      own->Reset();
      if (!booksStart) {
        emptyTest();
        hooks.msg(kNoClosing);
        hooks.box(kNoClosing);
        return res;
      }
      // The books' first month: nothing was closed before it.
      hooks.msg("[前期餘額] = 由[會計科目] 取得 [期初金額]");
      for (size_t i = 0; i < n; ++i) {
        present[i] = true;
        open[i] = acc[i].opening;
      }
    } else {
      hooks.msg("[前期餘額] = 由[餘額檔] 取得上一年月 [" + prevYm + "] 之 [餘額]");
      for (const auto& [code, row] : rows) {
        const int a = chart.Find(code);
        if (a < 0) {
          const std::string t = "***錯誤***\n餘額檔 科目 [" + code + "] 年月 [" + prevYm + "] ： \n該科目 不存在於 [會計科目] 之內。\n" +
                                "是否誤刪該科目 ？\n請[清空餘額表]，重頭[結帳]，檢查[訊息]。\n---------------------";
          emptyTest();
          hooks.msg(t);
          hooks.box(t);
          return res;
        }
        present[a] = true;
        names[a] = row.first;
        // In the fiscal year's first month these accounts start from zero; the rest carry last
        // month's balance on.
        open[a] = ((acc[a].kind == "0" || acc[a].remark == "CPL") && fiscalFirst) ? 0.0 : row.second;
      }
      rollOpenings = false;
      if (fiscalFirst) {
        // The closing moves the year's result after writing the year's last month rows.
        std::string ts = in.oldSumIo ? thisIo : FindThisIoSumAcno(chart, thisIo, hooks);
        if (ts.empty()) ts = thisIo;
        std::string ys = sumIo;
        if (!in.oldSumIo) {
          TYearSumIoCache cache(data, in.coNo);
          // The year is that of the month before: 202312 looks up 2023, the year just ended.
          ys = cache.Find(prevYm.substr(0, 4), hooks);
          if (ys.empty()) ys = sumIo;
        }
        const int t = chart.Find(ts), y = chart.Find(ys);
        // An old result of 500 and an accumulated 2000 become 0 and 2500. Nothing moves unless
        // both rows are present.
        if (t >= 0 && y >= 0 && present[t] && present[y] && open[t] != 0) {
          open[y] += open[t];
          open[t] = 0;
          // Accounts below ts follow it directly in the chart, so the walk stops at the first code
          // without that prefix. They are cleared too, or the roll-up would meet the moved amount
          // again.
          if (ts != thisIo)
            for (size_t k = t + 1; k < n && acc[k].code.compare(0, ts.size(), ts) == 0; ++k)
              if (present[k]) open[k] = 0;
        }
        rollOpenings = true;
      }
      if (!firstOfMonth) {
        // The running balance of each account's last entry of the month before the period.
        auto last = Read(data,
                         "SELECT " + Q("科目") + ", " + Q("餘額") + " FROM AcChkr WHERE CoNo = ?1 AND Tp = ?2 AND " +
                             Q("傳票日期") + " >= ?3 AND " + Q("傳票日期") + " <= ?4 ORDER BY " + Q("科目") + ", " + Q("傳票日期") +
                             ", " + Q("傳票日張") + ", " + Q("傳票項號"),
                         {db::Value(in.coNo), db::Value(in.tp), db::Value(ym + "01"), db::Value(prevDay)});
        // Rows come in voucher order within an account and each overwrites the one before, so the
        // last stays. An account at 1000 with running balances 1200 and 900 opens at 900; one
        // without entries keeps 1000.
        while (last->Step()) {
          const int a = chart.Find(last->Column(0).AsString());
          if (a >= 0 && present[a]) open[a] = last->Column(1).AsFloat();
        }
        last->Reset();
        rollOpenings = true;
      }
    }
  }
  if (rollOpenings) chart.RollUpSigned(open, &present);

  // The period's movements.
  std::vector<bool> inRange(n, false);
  for (size_t i = 0; i < n; ++i) inRange[i] = present[i] && acc[i].code >= a1 && acc[i].code <= a2;
  std::vector<std::string> strays;
  {
    std::vector<db::Value> p{db::Value(in.coNo), db::Value(in.tp), db::Value(d1), db::Value(d2), db::Value(a1), db::Value(a2)};
    const std::string bounds = Bounds(in, p);
    // The unary plus keeps the account bounds off the account index: through it sqlite would
    // fetch every row of the period by a lookup instead of walking the period in key order.
    const std::string where = " FROM AcChkr WHERE CoNo = ?1 AND Tp = ?2 AND " + Q("傳票日期") + " >= ?3 AND " + Q("傳票日期") +
                              " <= ?4 AND +" + Q("科目") + " >= ?5 AND +" + Q("科目") + " <= ?6" + bounds;
    auto st = Read(data,
                   "SELECT " + Q("科目") + ", SUM(CASE WHEN " + Q("借貸") + " IN ('借', 'D') THEN " + Q("金額") +
                       " ELSE 0 END), SUM(CASE WHEN " + Q("借貸") + " IN ('借', 'D') THEN 0 ELSE " + Q("金額") + " END)" + where +
                       " GROUP BY " + Q("科目"),
                   p);
    std::vector<std::string> missing;
    while (st->Step()) {
      const std::string code = st->Column(0).AsString();
      const int a = chart.Find(code);
      // Such codes have no row to add to. They are set aside and their vouchers are looked up
      // after this statement is finished.
      if (a < 0 || !present[a]) {
        missing.push_back(code);
        continue;
      }
      debit[a] += st->Column(1).AsFloat();
      credit[a] += st->Column(2).AsFloat();
    }
    st->Reset();
    for (const std::string& code : missing) {
      // The text in where is reused, so p keeps its places and the code goes last: ?7 when there
      // are no flow or department bounds.
      std::vector<db::Value> q = p;
      q.push_back(db::Value(code));
      auto e = Read(data,
                    "SELECT " + Q("傳票日期") + ", " + Q("傳票日張") + ", " + Q("傳票項號") + where + " AND " + Q("科目") + " = ?" +
                        std::to_string(q.size()) + " ORDER BY " + Q("傳票日期") + ", " + Q("傳票日張") + ", " + Q("傳票項號"),
                    q);
      while (e->Step())
        strays.push_back(e->Column(0).AsString() + "-" + e->Column(1).AsString() + "-" + e->Column(2).AsString() + "-" +
                         " 科目:[" + code + "] 不在試算表內");
      e->Reset();
    }
  }
  for (const auto& s : strays) hooks.msg(s);

  // The opening must be final here. With opening 100, debit 50 and credit 30, a debit account gets
  // amount 20 and closing 120, a credit account -20 and 80.
  auto setRow = [&](size_t i) {
    amount[i] = DebitSide(acc[i].side) ? debit[i] - credit[i] : credit[i] - debit[i];
    closing[i] = open[i] + amount[i];
    computed[i] = true;
  };
  for (size_t i = 0; i < n; ++i)
    if (inRange[i]) {
      setRow(i);
      // Totals are taken before the roll-up, so an amount is not counted again in its parents.
      res.debit += debit[i];
      res.credit += credit[i];
    }

  const int ti = chart.Find(thisIo);
  auto rollUp = [&](const std::vector<bool>& rows) {
    const std::vector<bool> parents = chart.RollUpPlain({&debit, &credit}, rows, ti);
    if (ti >= 0 && parents[ti]) hooks.box("[" + thisIo + "] 不可有 子科目");
    // The profit-and-loss row is left out because its figures come from the groups, not from
    // setRow.
    for (size_t i = 0; i < n; ++i)
      if (parents[i] && static_cast<int>(i) != ti) setRow(i);
  };
  rollUp(inRange);

  // The profit-and-loss row from the group rows.
  if (ti >= 0 && present[ti]) {
    double P = 0, Qv = 0, D = 0, C = 0;
    // A group missing from the chart or the balance gives -1 and adds nothing.
    auto group = [&](const char* g) { const int a = chart.Find(g); return a >= 0 && present[a] ? a : -1; };
    if (int a = group("4"); a >= 0) {
      P = open[a];
      Qv = closing[a];
      D = debit[a];
      C = credit[a];
    }
    auto add = [&](int a, double s) {
      P += s * open[a];
      Qv += s * closing[a];
      D += debit[a];
      C += credit[a];
    };
    for (const char* g : {"7", "8"})
      if (int a = group(g); a >= 0) add(a, DebitSide(acc[a].side) ? -1 : 1);
    // These are subtracted whatever their side, while 7, 8 and 9 are subtracted only when on the
    // debit side. Closings of 1000 in 4, 600 in 5, 150 in 6 and 50 in a credit-side 7 give 300.
    for (const char* g : {"5", "6"})
      if (int a = group(g); a >= 0) add(a, -1);
    if (int a = group("9"); a >= 0) add(a, DebitSide(acc[a].side) ? -1 : 1);
    open[ti] = P;
    closing[ti] = Qv;
    debit[ti] = D;
    credit[ti] = C;
    amount[ti] = C - D;
    computed[ti] = true;
  }
  // Run again over the present rows so that the profit-and-loss figures reach the accounts above
  // that row.
  rollUp(present);

  // Percentages of each group's total.
  std::vector<double> pcnt(n, 0.0);
  std::vector<bool> hasPcnt(n, false);
  {
    double total[10] = {0};
    bool haveTotal[10] = {false};
    for (size_t i = 0; i < n; ++i) {
      if (!present[i] || acc[i].badGroup || acc[i].code[0] == '0') continue;
      const int g = acc[i].group;
      hasPcnt[i] = true;
      // A one-character code is its group's total and must come before its members in the chart.
      // With a total of 1000, a closing of 250 gives 25; a missing or zero total gives 0.
      if (acc[i].code.size() == 1) {
        total[g] = closing[i];
        haveTotal[g] = true;
        pcnt[i] = 100;
      } else {
        pcnt[i] = (haveTotal[g] && total[g] != 0) ? RoundDecimals(closing[i] * 100 / total[g], 2) : 0;
      }
    }
  }

  // The rows.
  pri.StartTransaction();
  // Emptying and refilling are one transaction: a failure brings the former rows back and the
  // exception goes on to the caller.
  try {
    pri.ExecDirect("DELETE FROM Test");
    db::Statement& ins = pri.Conn().Cached(
        "INSERT INTO Test (Cono, Tp, " + Q("科目") + ", " + Q("科目名稱") + ", " + Q("借方金額") + ", " + Q("貸方金額") + ", " +
        Q("前期餘額") + ", " + Q("金額") + ", " + Q("本期餘額") + ", " + Q("正項方") + ", Pcnt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    // A present row that was never computed, such as a childless account outside the range, gets
    // null rather than 0.
    auto num = [](bool has, double v) { return has ? db::Value(v) : db::Value(); };
    for (size_t i = 0; i < n; ++i) {
      if (!present[i]) continue;
      ins.Bind(1, db::Value(in.coNo));
      ins.Bind(2, db::Value(in.tp));
      ins.Bind(3, db::Value(acc[i].code));
      ins.Bind(4, db::Value(names[i]));
      ins.Bind(5, db::Value(debit[i]));
      ins.Bind(6, db::Value(credit[i]));
      ins.Bind(7, db::Value(open[i]));
      ins.Bind(8, num(computed[i], amount[i]));
      ins.Bind(9, num(computed[i], closing[i]));
      ins.Bind(10, db::Value(acc[i].side));
      ins.Bind(11, num(hasPcnt[i], pcnt[i]));
      while (ins.Step()) {
      }
      // sqlite needs the statement reset before new values can be bound for the next row.
      ins.Reset();
    }
    pri.ExecDirect("INSERT INTO Test (Cono, Tp, " + Q("科目") + ", " + Q("科目名稱") + ", " + Q("借方金額") + ", " + Q("貸方金額") +
                       ") VALUES (?1, ?2, 'Sum', ?3, ?4, ?5)",
                   {db::Value(in.coNo), db::Value(in.tp), db::Value("總計 :"), db::Value(res.debit), db::Value(res.credit)});
    pri.Touch();
    pri.Commit();
  } catch (...) {
    // sqlite may already have ended the transaction itself on some errors, hence the check.
    if (pri.InTransaction()) pri.Rollback();
    throw;
  }
  res.ok = true;
  // Stray entries do not refuse the run: the rows are written and ok stays set, but the user is
  // told.
  if (!strays.empty()) hooks.box(kNoClosing);
  return res;
}
