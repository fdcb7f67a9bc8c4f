// The check and repair tools of 設定: the voucher balance check, the year-month fill and
// re-sync, the header rebuild from entries, the refill of entry account names and of
// counterparty codes. Each asks its questions first and then runs under the window's job
// guard. They work set by set: a few statements over the range, each reading or writing
// rows through an index, so a year of books costs what it holds, never a scan per row.
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>
#include <set>

#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace {

using Key = std::pair<std::string, int64_t>;  // 傳票日期, 傳票日張

// A statement that must succeed inside a tool's transaction.
void Run(TsQuery& q, const std::string& sql, const std::vector<db::Value>& params) {
  // RunSql reports failure by its result. Turning that into an exception is what makes
  // InTransaction roll the whole tool back.
  if (!q.RunSql(sql, params)) throw std::runtime_error(q.SqlError());
}

// Rows of a read-only query; fn gets the open query at each row.
void ForRows(TsQuery& q, const std::string& sql, const std::vector<db::Value>& params,
             const std::function<void(TsQuery&)>& fn) {
  // A failed open with an error text throws; one without a text is taken as a query with no rows.
  if (!q.OpenSql(sql, params)) {
    const std::string error = q.SqlError();
    q.Close();
    if (!error.empty()) throw std::runtime_error(error);
    return;
  }
  // The callers share one query object, so fn must not run another statement on q. That is why the
  // tools collect rows into containers here and write them after the walk.
  for (q.First(); !q.Eof(); q.Next()) fn(q);
  q.Close();
}

// The statements of one tool in one transaction.
void InTransaction(db::Database& data, const std::function<void()>& body) {
  // Commits when body returns; on any exception it undoes the statements and passes the exception
  // on, so the caller still reports it.
  data.StartTransaction();
  try {
    body();
    data.Commit();
  } catch (...) {
    // A failing Commit may already have ended the transaction, hence the test before the rollback.
    if (data.InTransaction()) data.Rollback();
    throw;
  }
}

// The column names carry no table prefix, so the condition fits each table here that has both
// columns. Its two parameters come first in every list that uses it, in the order of PairParams.
std::string Pair() { return "CoNo = :Co and Tp = :Tp"; }
std::vector<db::Value> PairParams() { return {db::Value(CurCoNo), db::Value(CurTp)}; }

}  // namespace

// Buttons are created and connected even if the box has no vertical layout; they are then just not
// placed by one.
void TTransForm::BuildRepairButtons(QWidget* box) {
  auto* v = qobject_cast<QVBoxLayout*>(box->layout());
  auto* create = NamedButton(box, "CreateAcBn", "由傳票分錄  反向建立 傳票主檔");
  auto* names = NamedButton(box, "FillAcNameBn", "傳票分錄:由科目查填科目名稱");
  auto* flows = NamedButton(box, "ReFill_FolwnoBn", "傳票分錄:由流量名稱查填流量代號");
  for (QPushButton* b : {create, names, flows})
    if (v) v->addWidget(b);
  // The button passes itself along because CreateAcBnClick tells its two modes apart by the
  // sender's object name.
  connect(create, &QPushButton::clicked, this, [this, create] { CreateAcBnClick(create); });
  connect(names, &QPushButton::clicked, this, [this] { FillAcNameBnClick(); });
  connect(flows, &QPushButton::clicked, this, [this] { ReFill_FolwnoBnClick(); });
}

// ---------------------------------------------------------------------------------------
// 傳票借貸平衡檢查
// ---------------------------------------------------------------------------------------

void TTransForm::Ac_OkChkBnClick() {
  // A running job is refused before the questions, so the user does not answer them for nothing;
  // the guard checks again at the start.
  if (!AcDm || TJobGuard::Busy()) return;
  std::string first, last;
  if (!PromptDate("起始日期", "起始日期 : ", first)) return;
  if (!PromptDate("截止日期", "截止日期 : ", last)) return;
  if (!ui::Dialogs().Confirm("檢查傳票 \r" + first + " ~ " + last)) return;
  TsQuery& q = AcDm->Q_;
  std::string cashAcNo;
  if (q.OpenSql("select CashAcno from Co where CoNo = :Co", {db::Value(CurCoNo)}))
    cashAcNo = q.FieldByName("CashAcno").AsString();
  q.Close();
  // True for an empty text and for a single space, so a blank cash account stops the check before
  // anything is changed.
  if (!(cashAcNo > " ")) {
    ui::Dialogs().Message("請先在 [維護] [片語/公司]頁 右邊視窗內，指定 [現金科目]，並存檔。謝謝！ ");
    return;
  }
  std::string cashName;
  LookupCmd("科目表_以科目查名稱" + cashAcNo, "Trans", cashName);

  // The values follow the order of the placeholders in inRange: company, type, first date, last
  // date. Both dates are included.
  const std::vector<db::Value> range{db::Value(CurCoNo), db::Value(CurTp), db::Value(first), db::Value(last)};
  const std::string inRange = Pair() + " and " + FldAcDate + " >= :D1 and " + FldAcDate + " <= :D2";
  struct Cash {
    Key key;
    bool receipt;
    double amount, otherSide;
  };
  // Filled while the headers are compared and used only after that transaction has ended, since
  // these entries are posted through the tables and not by plain statements.
  std::vector<Cash> cash;
  bool listed = false;
  std::string error;
  {
    TJobGuard guard(this, "傳票借貸平衡檢查");
    if (!guard.Started()) return;
    TsTable& ac = AcDm->Ac_;
    TsTable& entries = AcDm->AcChkr_;
    try {
      // Edits still open in these tables are posted first, so the statements below see them and no
      // later post writes old amounts back.
      for (TsTable* t : {&AcDm->AcTkt_, &AcDm->AcRelTkt_, &entries, static_cast<TsTable*>(&ac)}) {
        t->OpenIfClosed();
        t->PostIfEditing();
      }
      RulesOn = false;
      const std::string d = FldAcDate, n = FldAcDayNo, i = FldAcItemNo, m = FldMny;
      // The order matters: the links are corrected from the notes first, then the entries from the
      // links. A note changed to 300 beside another of 200 gives links of 300 and 200 and an entry
      // of 500.
      InTransaction(AcDm->Data(), [&] {
        // Links take their notes' amounts; an entry with notes takes their sum.
        Run(q,
            "update TktRel set " + m + " = (select t." + m + " from Tkt t where t.CoNo = TktRel.CoNo and t.Tp = TktRel.Tp and t.票據號碼 = TktRel.票據號碼) where " +
                inRange + " and exists (select 1 from Tkt t where t.CoNo = TktRel.CoNo and t.Tp = TktRel.Tp and t.票據號碼 = TktRel.票據號碼 and t." +
                m + " <> TktRel." + m + ")",
            range);
        // For an entry without links this sum is null, so the test for more than 0 fails and its
        // own amount stays.
        const std::string linkSum = "(select sum(r." + m + ") from TktRel r where r.CoNo = AcChkr.CoNo and r.Tp = AcChkr.Tp and r." + d +
                                    " = AcChkr." + d + " and r." + n + " = AcChkr." + n + " and r." + i + " = AcChkr." + i + ")";
        Run(q, "update AcChkr set " + m + " = " + linkSum + " where " + inRange + " and " + linkSum + " > 0 and " + linkSum +
                   " <> " + m,
            range);
      });
      guard.Progress("借貸");
      struct Sums {
        double debit = 0, credit = 0, tax = 0;
      };
      std::map<Key, Sums> sums;
      // One voucher gives one row for each debit or credit mark, and the callback adds the row to
      // the matching side. Tax is summed over both sides.
      ForRows(q,
              "select " + d + ", " + n + ", " + FldDrCr + ", sum(" + m + ") as Mny, sum(Tax) as TaxSum from AcChkr where " +
                  inRange + " group by " + d + ", " + n + ", " + FldDrCr,
              range, [&](TsQuery& r) {
                Sums& s = sums[{r.Fields(0).AsString(), r.Fields(1).AsInteger()}];
                (AcIsDebitSide(r.Fields(2).AsString()) ? s.debit : s.credit) += r.FieldByName("Mny").AsFloat();
                s.tax += r.FieldByName("TaxSum").AsFloat();
              });
      struct Header {
        Key key;
        std::string kind;
        double debit, credit, tax;
      };
      std::vector<Header> headers;
      ForRows(q,
              "select " + d + ", " + n + ", InputTp, " + FldDebitMny + ", " + FldCreditMny + ", Tax from Ac where " + inRange +
                  " order by " + d + ", " + n,
              range, [&](TsQuery& r) {
                headers.push_back({{r.Fields(0).AsString(), r.Fields(1).AsInteger()},
                                   r.Fields(2).AsString(),
                                   r.Fields(3).AsFloat(),
                                   r.Fields(4).AsFloat(),
                                   r.Fields(5).AsFloat()});
              });
      InTransaction(AcDm->Data(), [&] {
        long done = 0;
        for (const Header& h : headers) {
          // A header without entries has no sums and gets zeros, so its stored totals are cleared
          // and it counts as balanced.
          const Sums s = sums.count(h.key) ? sums[h.key] : Sums{};
          // Rounded to the money decimals before comparing, since sums of floating numbers such as
          // 0.1 + 0.2 rarely equal the stored figure exactly.
          const double dr = RoundDecimals(s.debit, RoundMnyd), cr = RoundDecimals(s.credit, RoundMnyd);
          const double tax = RoundDecimals(s.tax, RoundMnyd);
          // Only headers whose totals or tax differ are written, so a second run over clean books
          // changes none.
          if (dr != h.debit || cr != h.credit || tax != h.tax)
            Run(q,
                "update Ac set " + FldDebitMny + " = :Dr, " + FldCreditMny + " = :Cr, Tax = :Tax where " + Pair() + " and " + d +
                    " = :D and " + n + " = :N",
                {db::Value(dr), db::Value(cr), db::Value(tax), db::Value(CurCoNo), db::Value(CurTp), db::Value(h.key.first),
                 db::Value(h.key.second)});
          guard.Step(++done, static_cast<long>(headers.size()));
          if (dr == cr) continue;
          // A cash voucher is balanced on its short side only.
          if (h.kind == "I" && dr < cr) {
            // Debit 800 against credit 1000 on an "I" voucher leaves 200 to enter as cash on the
            // debit side, and 1000 as the debit total to store.
            cash.push_back({h.key, true, cr - dr, cr});
          } else if (h.kind == "O" && cr < dr) {
            // The mirror case: an "O" voucher with debit 1000 and credit 800 needs a credit entry
            // of 200.
            cash.push_back({h.key, false, dr - cr, dr});
          } else {
            // What lands here is not repaired, only listed: other kinds of voucher, and cash
            // vouchers whose difference lies on the wrong side, such as "I" with debit above
            // credit.
            AddMsg(Format("借貸未平 [%s] [%d]  %.2f - %.2f = %.2f", h.key.first, static_cast<int>(h.key.second), dr, cr,
                          dr - cr));
            listed = true;
          }
        }
      });
      // Switched back on before the cash entries are appended, because they depend on the rules
      // that the bulk statements had to run without.
      RulesOn = true;
      // The cash entries go through the entry rules, one voucher at a time.
      ac.SetIndexFieldNames("Cono;Tp;" + d + ";" + n);
      ac.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(first)}, {db::Value(CurCoNo), db::Value(CurTp), db::Value(last)});
      for (const Cash& c : cash) {
        // Makes the voucher current before its entry is appended. The code below sets no date, day
        // number or item number, so the new entry relies on the current header for its place.
        if (!ac.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(c.key.first), db::Value(c.key.second)})) continue;
        entries.OpenIfClosed();
        entries.Append();
        entries.FieldByName(FldAcNo).SetAsString(cashAcNo);
        entries.FieldByName(FldAcName).SetAsString(cashName);
        entries.FieldByName(m).SetAsFloat(RoundDecimals(c.amount, RoundMnyd));
        // A receipt lacks its debit side and gets a debit entry; a payment lacks its credit side
        // and gets a credit entry.
        entries.FieldByName(FldDrCr).SetAsString(c.receipt ? TxtDebit : TxtCredit);
        entries.FieldByName(FldNote).SetAsString(c.receipt ? TxtCashIncome : TxtCashExpense);
        entries.Post();
        // Writes the total of the side just filled up, so that both totals of the header are
        // equal, 1000 and 1000 in the case of 800 against 1000.
        Run(q,
            "update Ac set " + (c.receipt ? FldDebitMny : FldCreditMny) + " = :V where " + Pair() + " and " + d + " = :D and " +
                n + " = :N",
            {db::Value(RoundDecimals(c.otherSide, RoundMnyd)), db::Value(CurCoNo), db::Value(CurTp), db::Value(c.key.first),
             db::Value(c.key.second)});
        guard.Progress(c.key.first + " " + std::to_string(c.key.second));
      }
      // The totals were written by statements behind the table's back, so its rows are read again.
      ac.Refresh();
    } catch (const db::EAbort&) {
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
    return;
  }
  // Shown after the guard's block has ended, so the dialog does not wait inside the job. The
  // wording points to the message page only if a voucher was listed there.
  ui::Dialogs().Message(listed ? "請查看[維護][訊息]" : "傳票借貸平衡檢查完畢");
}

// ---------------------------------------------------------------------------------------
// 補填傳票年月, 將[傳票年月]與[傳票]同步
// ---------------------------------------------------------------------------------------

void TTransForm::Fill_TransYmBnClick() {
  // Starts without a question and covers all dates of the current pair. Both tables are filled in
  // one transaction, so an error in the second undoes the first.
  if (!AcDm) return;
  std::string error;
  {
    TJobGuard guard(this, "補填傳票年月");
    if (!guard.Started()) return;
    TsQuery& q = AcDm->Q_;
    try {
      InTransaction(AcDm->Data(), [&] {
        for (const char* table : {"AcChkr", "Ac"}) {
          // The first six characters of the date: 20240315 gives 202403.
          const std::string ym = "substr(" + FldAcDate + ", 1, 6)";
          Run(q,
              std::string("update ") + table + " set " + FldAcYm + " = " + ym + " where " + Pair() + " and coalesce(" +
                  FldAcYm + ", '') <> " + ym,
              PairParams());
          // Counts only the rows that were wrong, since the condition leaves matching ones alone.
          // RowsAffected has to be read before q runs the next statement.
          AddMsg(std::string(table) + " " + FldAcYm + " : " + std::to_string(q.RowsAffected()) + "    [" + CoName + "]");
          guard.Progress(table);
        }
      });
      // Tables that are closed are left closed; they read the new values when next opened.
      for (TsTable* t : {&AcDm->Chkr_, &AcDm->AcF_, &AcDm->Daily_})
        if (t->Active()) t->Refresh();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
}

// Copies year-month and month number from each header to its entries in one statement. No
// condition names the current pair, so the entries of every company and type are covered.
void TTransForm::AcChkr_AcYmBnClick() {
  if (!AcDm || TJobGuard::Busy()) return;
  if (!ui::Dialogs().Confirm("將[傳票分錄]的[傳票年月]與[傳票]同步，請確認。")) return;
  std::string error;
  {
    TJobGuard guard(this, "將[傳票年月]與[傳票]同步");
    if (!guard.Started()) return;
    TsQuery& q = AcDm->Q_;
    const std::string d = FldAcDate, n = FldAcDayNo, ym = FldAcYm, mn = FldAcMonNo;
    // Used three times in the statement: for each of the two values and for the test. The header
    // is matched on company, type, date and day number.
    const std::string header = "from Ac a where a.CoNo = AcChkr.CoNo and a.Tp = AcChkr.Tp and a." + d + " = AcChkr." + d +
                               " and a." + n + " = AcChkr." + n;
    try {
      InTransaction(AcDm->Data(), [&] {
        // The exists test does two jobs: it limits the update to entries that differ, and it
        // spares entries without a header, whose fields the subqueries would otherwise set to
        // null.
        Run(q,
            "update AcChkr set " + ym + " = (select a." + ym + " " + header + "), " + mn + " = (select a." + mn + " " + header +
                ") where exists (select 1 " + header + " and (coalesce(a." + ym + ", '') <> coalesce(AcChkr." + ym +
                ", '') or coalesce(a." + mn + ", 0) <> coalesce(AcChkr." + mn + ", 0)))",
            {});
        AddMsg("同步 " + std::to_string(q.RowsAffected()));
      });
      for (TsTable* t : {static_cast<TsTable*>(&AcDm->AcChkr_), &AcDm->Daily_})
        if (t->Active()) t->Refresh();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
    return;
  }
  ui::Dialogs().Message("同步完成");
}

// ---------------------------------------------------------------------------------------
// 由傳票分錄  反向建立 傳票主檔
// ---------------------------------------------------------------------------------------

void TTransForm::CreateAcBnClick(QObject* sender) {
  // Creates the headers that entries lack, in two modes. From this window it asks first and takes
  // all dates; from the button CmpBackup_CopyToLocalBn it asks nothing, reads the dates from that
  // button's window and logs to its CmpMo.
  if (!AcDm || TJobGuard::Busy()) return;
  const bool compare = sender && sender->objectName() == "CmpBackup_CopyToLocalBn";
  std::string from, to;
  QPlainTextEdit* cmpMo = nullptr;
  if (compare) {
    QWidget* window = qobject_cast<QWidget*>(sender) ? qobject_cast<QWidget*>(sender)->window() : nullptr;
    // A missing window or edit gives an empty text. With an empty end date no dated voucher falls
    // in the range, so nothing is created.
    auto edit = [window](const char* name) {
      auto* e = window ? window->findChild<QLineEdit*>(name) : nullptr;
      return e ? e->text().toStdString() : std::string();
    };
    from = edit("CmpBackup_AcDate1Ed");
    to = edit("CmpBackup_AcDate2Ed");
    cmpMo = window ? window->findChild<QPlainTextEdit*>("CmpMo") : nullptr;
  } else if (!ui::Dialogs().Confirm("由傳票分錄  反向建立 傳票主檔 ")) {
    return;
  }
  auto log = [this, compare, cmpMo](const std::string& line) {
    if (!compare)
      AddMsg(line);
    else if (cmpMo)
      cmpMo->appendPlainText(QString::fromStdString(line));
  };

  const std::string d = FldAcDate, n = FldAcDayNo;
  // Must have as many values, in the same order, as the condition built next: two, or four with
  // the dates.
  const std::vector<db::Value> params =
      compare ? std::vector<db::Value>{db::Value(CurCoNo), db::Value(CurTp), db::Value(from), db::Value(to)} : PairParams();
  const std::string where = Pair() + (compare ? " and " + d + " >= :D1 and " + d + " <= :D2" : std::string());
  int created = 0;
  std::string error;
  {
    TJobGuard guard(this, "反向建立 傳票主檔");
    if (!guard.Started()) return;
    TsTable& ac = AcDm->Ac_;
    TsQuery& q = AcDm->Q_;
    // Kept because the index is changed below; the exit step uses it to restore the voucher page.
    const std::string keptIndex = ac.IndexFieldNames();
    AcDm->AcDs.SetEnabled(false);
    // Registered before the first change, so the tables are put back on errors too. Failures
    // inside are swallowed so that the data source is enabled again in any case.
    guard.OnExit([this, &ac, keptIndex] {
      // The voucher page gets its tables back as they were wired.
      try {
        ac.SetIndexFieldNames(keptIndex.empty() ? "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo : keptIndex);
        ac.OpenIfClosed();
        AcDm->RangeOnPair(ac);
        AcDm->AcChkr_.OpenIfClosed();
      } catch (const std::exception&) {
      }
      AcDm->AcDs.SetEnabled(true);
    });
    try {
      // Lets the walk over the entries skip vouchers that have a header with one lookup each, not
      // one query each.
      std::set<Key> existing;
      ForRows(q, "select " + d + ", " + n + " from Ac where " + where, params,
              [&](TsQuery& r) { existing.insert({r.Fields(0).AsString(), r.Fields(1).AsInteger()}); });
      // Taken over the whole pair and not just the chosen dates, because a number used elsewhere
      // in the month must not be given out again.
      std::map<std::string, int64_t> monthNo;  // highest 傳票月張 of each year-month of the pair
      ForRows(q, "select " + FldAcYm + ", max(" + FldAcMonNo + ") from Ac where " + Pair() + " group by " + FldAcYm,
              PairParams(), [&](TsQuery& r) { monthNo[r.Fields(0).AsString()] = r.Fields(1).AsInteger(); });
      struct Group {
        Key key;
        std::string note, inputDate, inputTime;
        double debit = 0, credit = 0;
      };
      std::vector<Group> missing;
      // The sort is needed, not cosmetic: entries of one voucher must be adjacent, since only the
      // last group is compared. Note, input date and time come from the voucher's lowest item.
      ForRows(q,
              "select " + d + ", " + n + ", " + FldNote + ", " + FldInputDate + ", " + FldInputTime + ", " + FldDrCr + ", " +
                  FldMny + " from AcChkr where " + where + " order by " + d + ", " + n + ", " + FldAcItemNo,
              params, [&](TsQuery& r) {
                const Key key{r.Fields(0).AsString(), r.Fields(1).AsInteger()};
                if (existing.count(key)) return;
                // A new key opens a group, and later entries only add amounts: debits of 300 and
                // 200 and a credit of 500 make one header with 500 on each side.
                if (missing.empty() || missing.back().key != key)
                  missing.push_back({key, r.Fields(2).AsString(), r.Fields(3).AsString(), r.Fields(4).AsString()});
                (AcIsDebitSide(r.Fields(5).AsString()) ? missing.back().debit : missing.back().credit) +=
                    r.Fields(6).AsFloat();
              });
      // Closed while headers are appended, so the entry table does not follow each new header. The
      // exit step opens it again.
      AcDm->AcChkr_.Close();
      ac.SetIndexFieldNames("Cono;Tp;" + d + ";" + n);
      ac.OpenIfClosed();
      AcDm->RangeOnPair(ac);
      // One transaction for the run: a refused header rolls back to its own savepoint, and
      // what was created before a refusal or an error is kept (committed below).
      db::Database& data = AcDm->Data();
      data.StartTransaction();
      try {
        long done = 0;
        for (const Group& g : missing) {
          std::string date = g.key.first, ym;
          // CheckDate supplies the year-month for the numbering. A date it refuses is logged, its
          // first six characters serve instead, and the header is still tried.
          if (!CheckDate(date, ym, false)) {
            AddMsg("Date Error :  [" + g.key.first + "] [" + std::to_string(g.key.second));
            ym = g.key.first.substr(0, 6);
          }
          // Counts on from the highest number: after 12 comes 13, and a month without headers
          // starts at 1. A refused header uses its number up, so the next one gets 14.
          const int64_t monNo = ++monthNo[ym];
          ac.Append();  // a refusal of the new-row rules ends the run here
          // A failure in here concerns one header only: the row is cancelled, the failure logged,
          // and the loop goes on with the next voucher.
          try {
            ac.FieldByName("Cono").SetAsString(CurCoNo);
            ac.FieldByName("Tp").SetAsString(CurTp);
            ac.FieldByName(FldAcMonNo).SetAsInteger(monNo);
            ac.FieldByName(d).SetAsString(g.key.first);
            ac.FieldByName(n).SetAsInteger(g.key.second);
            ac.FieldByName(FldInputDate).SetAsString(g.inputDate);
            ac.FieldByName(FldInputTime).SetAsString(g.inputTime);
            ac.FieldByName(FldNote).SetAsString(g.note);
            ac.FieldByName(FldDebitMny).SetAsFloat(g.debit);
            ac.FieldByName(FldCreditMny).SetAsFloat(g.credit);
            ac.Post();
            // Logged and counted only after Post has succeeded, so the summary does not include
            // refused headers.
            log(Format("new AC : [%s] [%d]   月張:[%d]", g.key.first, static_cast<int>(g.key.second), static_cast<int>(monNo)));
            ++created;
          } catch (const std::exception&) {
            // The table must leave insert state, or the next Append would start on top of the
            // refused row.
            if (ac.State() != db::DataSetState::Browse) ac.Cancel();
            log("產生傳票失敗");
          }
          guard.Step(++done, static_cast<long>(missing.size()));
        }
      } catch (...) {
        // Drops the half-filled row before the commit, so that only finished headers are kept.
        if (ac.State() != db::DataSetState::Browse) ac.Cancel();
        try {
          data.Commit();
        } catch (const std::exception&) {
          // Only if the commit itself failed and left the transaction open is the run's work given
          // up.
          if (data.InTransaction()) data.Rollback();
        }
        // Passed on to the outer handlers: an EAbort ends quietly, any other error reaches the
        // user.
        throw;
      }
      data.Commit();
    } catch (const db::EAbort&) {
    } catch (const std::exception& e) {
      if (ac.Active() && ac.State() != db::DataSetState::Browse) ac.Cancel();
      error = e.what();
    }
  }
  // Built on error as well, since headers created before it may have been kept. The log gets it in
  // both modes, the closing dialog only the window's own mode.
  const std::string summary = created == 0 ? "不需要產生傳票" : Format("產生 %d 張傳票", created);
  log(summary);
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
  if (!compare) ui::Dialogs().Message(summary + "，詳細訊息請看[維護][訊息]頁。");
}

// ---------------------------------------------------------------------------------------
// 由科目查填科目名稱, 由流量名稱查填流量代號
// ---------------------------------------------------------------------------------------

void TTransForm::FillAcNameBnClick() {
  // Rewrites the account name of every entry between the two dates, both included, from the
  // account table, whether it differed or not.
  if (!AcDm || TJobGuard::Busy()) return;
  const std::string caption = "傳票分錄:由科目查填科目名稱";
  std::string first, last;
  if (!PromptDate(caption, "起始日期 : ", first)) return;
  if (!PromptDate(caption, "截止日期 : ", last)) return;
  if (!ui::Dialogs().Confirm(caption + "：\r\n" + first + " ~ " + last)) return;
  std::string error;
  {
    TJobGuard guard(this, caption);
    if (!guard.Started()) return;
    TsQuery& q = AcDm->Q_;
    const std::string a = FldAcNo, name = FldAcName;
    try {
      InTransaction(AcDm->Data(), [&] {
        Run(q,
            "update AcChkr set " + name + " = coalesce((select a." + name + " from Ano a where a.CoNo = AcChkr.CoNo and a.Tp = AcChkr.Tp and a." +
                a + " = AcChkr." + a + "), '') where " + Pair() + " and " + FldAcDate + " >= :D1 and " + FldAcDate + " <= :D2",
            {db::Value(CurCoNo), db::Value(CurTp), db::Value(first), db::Value(last)});
      });
      // The update went past the open tables, so they read their rows again to show the new names.
      for (TsTable* t : {&AcDm->Daily_, static_cast<TsTable*>(&AcDm->AcChkr_)})
        if (t->Active()) t->Refresh();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
    return;
  }
  ui::Dialogs().Message("完成");
}

// Looks up the code for each entry's flow name, collects the differences first and writes them
// afterwards. Its scope is the rows Daily_ holds at that moment, and it starts without a question.
void TTransForm::ReFill_FolwnoBnClick() {
  if (!AcDm) return;
  std::string error;
  {
    TJobGuard guard(this, "由流量名稱查填流量代號");
    if (!guard.Started()) return;
    TsQuery& q = AcDm->Q_;
    TsTable& daily = AcDm->Daily_;
    try {
      // The first code of each name in the current pair's roster.
      std::map<std::string, std::string> codes;
      // emplace ignores a name already present, so with the sort the lowest code wins: if 101 and
      // 205 share a name, 101 is used.
      ForRows(q, "select FlowNo, FlowName from Flow where " + Pair() + " order by FlowNo", PairParams(), [&](TsQuery& r) {
        codes.emplace(r.Fields(1).AsString(), r.Fields(0).AsString());
      });
      struct Change {
        std::string date;
        int64_t dayNo, itemNo;
        std::string flowNo;
      };
      std::vector<Change> changes;
      daily.OpenIfClosed();
      // Keeps the bound controls from following every row of the walk.
      daily.DisableControls();
      for (daily.First(); !daily.Eof(); daily.Next()) {
        auto it = codes.find(daily.FieldByName(FldFlowName).AsString());
        // Left alone are names not in the roster, empty names and entries that carry the right
        // code already. The last test keeps a repeated run from writing again.
        if (it == codes.end() || it->first.empty() || daily.FieldByName(FldFlowNo).AsString() == it->second) continue;
        // The full key is copied because the walk is over when the updates run, and the table's
        // current row no longer tells which entry is meant.
        changes.push_back({daily.FieldByName(FldAcDate).AsString(), daily.FieldByName(FldAcDayNo).AsInteger(),
                           daily.FieldByName(FldAcItemNo).AsInteger(), it->second});
      }
      daily.EnableControls();
      InTransaction(AcDm->Data(), [&] {
        long done = 0;
        for (const Change& c : changes) {
          // Date, day number and item number within the pair address a single entry. A failed
          // update throws and undoes all the earlier ones.
          Run(q,
              "update AcChkr set " + FldFlowNo + " = :F where " + Pair() + " and " + FldAcDate + " = :D and " + FldAcDayNo +
                  " = :N and " + FldAcItemNo + " = :I",
              {db::Value(c.flowNo), db::Value(CurCoNo), db::Value(CurTp), db::Value(c.date), db::Value(c.dayNo),
               db::Value(c.itemNo)});
          guard.Step(++done, static_cast<long>(changes.size()));
        }
      });
      daily.Refresh();
    } catch (const std::exception& e) {
      // An error during the walk skips the EnableControls above; one during the updates comes
      // after it. The test keeps the calls paired in both cases.
      if (daily.ControlsDisabled()) daily.EnableControls();
      error = e.what();
    }
  }
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
}
