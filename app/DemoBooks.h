// The demonstration books of company 1, account set A: a small chart of groups 1 to 6 (with
// the company's current and accumulated result accounts and its cash account) and three
// months of cash receipts, cash payments and transfers up to today. Everything is posted
// through the ledger module's rules on the ledger window's tables, so the voucher numbers
// and totals are the program's own. Written only while the pair's chart is empty: a demo
// folder made before the books existed gets them at its next start, and nothing twice.
#pragma once

#include <QDate>

#include <string>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "ledger/Trans.h"

namespace quillon_entry {

inline void FillDemoBooks(TTransForm& trans) {
  if (!AcDm) return;
  TAcDm& a = *AcDm;
  {
    TsQuery q(a.Data());
    if (q.OpenSql("select 1 from Ano where CoNo = :c and Tp = :t", {db::Value("1"), db::Value("A")}) ||
        !q.SqlError().empty())
      return;
  }
  struct Account {
    const char* no;
    const char* name;
  };
  static const Account chart[] = {
      {"1", "資產"},       {"1101", "現金"},     {"1102", "銀行存款"}, {"1201", "預付款項"}, {"2", "負債"},
      {"2101", "應付帳款"}, {"2201", "代收款"},   {"3", "淨值"},       {"3301", "本期餘絀"}, {"3302", "累積餘絀"},
      {"4", "收入"},       {"4101", "奉獻收入"}, {"4102", "會費收入"}, {"5", "支出"},       {"5101", "薪資支出"},
      {"5102", "水電費"},   {"5103", "文具印刷"}, {"6", "營業外收支"}, {"6101", "利息收入"}};
  {
    db::Table co(a.Data(), "Co.DB");
    co.Open();
    if (!co.Locate("CoNo", {db::Value("1")})) return;
    co.Edit();
    co.FieldByName("ThisIoAcno").SetAsString("3301");
    co.FieldByName("SumIoAcno").SetAsString("3302");
    co.FieldByName("CashAcno").SetAsString("1101");
    co.Post();
  }
  trans.AcConoEd->setText("1");
  trans.AcTpEd->setText("A");
  trans.AcCoBnClick();
  if (CurCoNo != "1" || CurTp != "A") return;
  // One write for the whole set: a few hundred rows, and never half of them.
  db::Database& data = a.Data();
  data.StartTransaction();
  struct Undo {
    db::Database& data;
    ~Undo() {
      if (data.InTransaction()) data.Rollback();
    }
  } undo{data};

  TsTable& ano = a.Ano_;
  for (const Account& acc : chart) {
    ano.Append();
    ano.FieldByName(FldAcNo).SetText(acc.no);  // its rule gives the side and whether it takes entries
    ano.FieldByName(FldAcName).SetAsString(acc.name);
    ano.Post();
  }
  auto nameOf = [&](const std::string& no) {
    for (const Account& acc : chart)
      if (no == acc.no) return std::string(acc.name);
    return std::string();
  };
  // 借 is the normal side of groups 1 and 5.
  auto normal = [](const std::string& no) { return no[0] == '1' || no[0] == '5' ? TxtDebit : TxtCredit; };

  struct Kind {
    const char* inputTp;
    const char* note;
    const char* debit;
    const char* credit;
    double mny;
  };
  static const Kind kinds[] = {{"I", "主日奉獻", "1101", "4101", 12000},
                               {"O", "水電費", "5102", "1101", 3260},
                               {"T", "薪資轉帳", "5101", "1102", 28000}};
  TsTable &ac = a.Ac_, &chkr = a.AcChkr_;
  const QDate today = UtilNow().date();
  const QDate first = QDate(today.year(), today.month(), 1).addMonths(-2);
  const std::string inputTpBefore = AcInputTp;
  int n = 0;
  for (QDate d = first; d <= today; d = d.addDays(1)) {
    if (d.day() != 5 && d.day() != 15 && d.day() != 25) continue;
    const int year = YmdType == "C" ? d.year() - 1911 : d.year();
    trans.TransDayEd->setText(
        QString::fromStdString(Format("%4d", year) + Format("%2.2d", d.month()) + Format("%2.2d", d.day())));
    trans.TransDayEdKeyDown(Qt::Key_Return);
    for (const Kind& k : kinds) {
      const double mny = k.mny + 100 * (n++ % 7);
      AcInputTp = k.inputTp;
      ac.Append();
      ac.FieldByName(FldNote).SetAsString(k.note);
      ac.Post();
      for (const std::string& side : {TxtDebit, TxtCredit}) {
        const std::string no = side == TxtDebit ? k.debit : k.credit;
        chkr.Append();
        chkr.FieldByName(FldAcNo).SetAsString(no);
        chkr.FieldByName(FldAcName).SetAsString(nameOf(no));
        chkr.FieldByName(FldDrCr).SetAsString(side);
        chkr.FieldByName(FldIncDec).SetAsString(side == normal(no) ? "+" : "-");
        chkr.FieldByName(FldMny).SetAsFloat(mny);
        chkr.FieldByName(FldNote).SetAsString(k.note);
        chkr.Post();
      }
    }
  }
  data.Commit();
  AcInputTp = inputTpBefore;
}

}  // namespace quillon_entry
