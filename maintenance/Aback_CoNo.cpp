// The company-number change of the maintenance page: a company and account set take a new
// pair in every table that carries them. All of it is one transaction: the new pair must be
// free everywhere, and a table that refuses its statement, or Stop, leaves every table as it
// was. The company-keyed tables follow the company: they move when the old company keeps no
// other account set, else the new company gets a copy of them where it has none.
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "maintenance/Aback.h"
#include "platform/ui/Dialogs.h"

// Each table here must have both a CoNo and a Tp column, since the count and the update name both.
// One table without them would make its statement fail and undo the whole change.
const std::vector<std::string>& TAbackForm::PairTables() {
  static const std::vector<std::string> t = {
      "Ano", "Ac",  "AcChkr", "BankAc", "Budg",    "BudgYear", "ErrLog", "Flow",   "FlowTp", "IoAno", "Io",     "IoChkr",
      "Inv", "IoRmny", "PaidRec", "Rmny", "RptAju", "RptTp",   "Tax",    "Tkt",    "TktRel", "DepAno", "DepRmny"};
  return t;
}

// The statements for these tables use CoNo alone; a change of only the account set leaves them
// untouched.
const std::vector<std::string>& TAbackForm::CompanyTables() {
  static const std::vector<std::string> t = {"Co", "CoYear", "Dep", "CoBranch"};
  return t;
}

// Adds the group of fields across four columns of the caller's grid. The box belongs to the page
// and the fields to the box, so Qt deletes them with the page.
void TAbackForm::BuildCoNoChange(QWidget* page, QGridLayout* grid, int row) {
  auto* box = new QGroupBox(QString::fromUtf8("更改公司編號"), page);
  box->setObjectName("CoNoBox");
  auto* g = new QGridLayout(box);
  auto edit = [box](const char* name) {
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    e->setMaximumWidth(80);
    return e;
  };
  Co_OrgCoNoEd = edit("Co_OrgCoNoEd");
  Co_OrgTpEd = edit("Co_OrgTpEd");
  Co_NewCoNoEd = edit("Co_NewCoNoEd");
  Co_NewTpEd = edit("Co_NewTpEd");
  g->addWidget(new QLabel(QString::fromUtf8("公司編號"), box), 0, 1);
  g->addWidget(new QLabel(QString::fromUtf8("帳別"), box), 0, 2);
  g->addWidget(new QLabel(QString::fromUtf8("原"), box), 1, 0);
  g->addWidget(Co_OrgCoNoEd, 1, 1);
  g->addWidget(Co_OrgTpEd, 1, 2);
  g->addWidget(new QLabel(QString::fromUtf8("新"), box), 2, 0);
  g->addWidget(Co_NewCoNoEd, 2, 1);
  g->addWidget(Co_NewTpEd, 2, 2);
  Co_NewCoNoBn = new QPushButton(QString::fromUtf8("更改"), box);
  Co_NewCoNoBn->setObjectName("Co_NewCoNoBn");
  g->addWidget(Co_NewCoNoBn, 2, 3);
  g->setColumnStretch(4, 1);
  grid->addWidget(box, row, 0, 1, 4);
  connect(Co_NewCoNoBn, &QPushButton::clicked, this, &TAbackForm::Co_NewCoNoBnClick);
}

namespace {

// Carries the refused statement along with its error, so that the message can show both.
struct Failed : std::runtime_error {
  Failed(const std::string& error, std::string statement) : std::runtime_error(error), sql(std::move(statement)) {}
  std::string sql;
};

// OpenSql returning false is an error only when there is an error text; otherwise the count is 0.
// The query is closed on each path, because the same one serves the next statement.
int64_t CountOf(TsQuery& q, const std::string& sql, const std::vector<db::Value>& params) {
  if (!q.OpenSql(sql, params)) {
    const std::string error = q.SqlError();
    q.Close();
    if (!error.empty()) throw Failed(error, sql);
    return 0;
  }
  const int64_t n = q.Fields(0).AsInteger();
  q.Close();
  return n;
}

// Turns a refused statement into an exception, which takes the caller to its rollback.
void Run(TsQuery& q, const std::string& sql, const std::vector<db::Value>& params) {
  if (!q.RunSql(sql, params)) throw Failed(q.SqlError(), sql);
}

std::string Quoted(const std::string& id) { return "\"" + id + "\""; }

}  // namespace

void TAbackForm::Co_NewCoNoBnClick() {
  if (busy_ || !BaseDm) return;
  auto text = [](const QLineEdit* e) { return Trim(e->text().toStdString()); };
  const std::string orgCo = text(Co_OrgCoNoEd), orgTp = text(Co_OrgTpEd);
  const std::string newCo = text(Co_NewCoNoEd), newTp = text(Co_NewTpEd);
  // Tested before the check for empty fields, so four empty fields also end here without a
  // message.
  if (orgCo == newCo && orgTp == newTp) return;
  if (orgCo.empty() || orgTp.empty() || newCo.empty() || newTp.empty()) {
    ui::Dialogs().Message("請輸入 原 及 新 之 公司編號 與 帳別");
    return;
  }
  const std::string ask =
      FormatV("公司編號 [%s] 帳別 [%s] 更改為 公司編號 [%s] 帳別 [%s]", {orgCo, orgTp, newCo, newTp});
  if (!ui::Dialogs().Confirm(ask) || !ui::Dialogs().Confirm(ask + " 最後確定")) return;

  // The work runs on the database and query of BaseDm; this window's own session takes no part in
  // it.
  BaseDm->sn.SetActive(true);
  sn2.SetActive(false);
  db::Database& data = BaseDm->dbm;
  TsQuery& q = BaseDm->BaseDmQ_;
  const std::vector<db::Value> org = {db::Value(orgCo), db::Value(orgTp)};
  const std::vector<db::Value> now = {db::Value(newCo), db::Value(newTp)};
  const std::string pair = " where CoNo = :Co and Tp = :Tp";

  backup::Job job;
  busy_ = true;
  job_ = &job;
  BackBn->setEnabled(false);
  Co_NewCoNoBn->setEnabled(false);
  StopBn->setEnabled(true);
  // 23 pair tables and 4 company tables make 27 steps: the first shows 2, the second 100 * 1 / 27
  // = 3. When the company number stays the same only 23 steps run, and the bar goes from 81 to
  // 100.
  const int total = static_cast<int>(PairTables().size() + CompanyTables().size());
  int done = 0;
  auto step = [&](const std::string& table) {
    FileLb->setText(QString::fromStdString(table));
    ProgressBar1->setValue(std::max(2, 100 * done++ / total));
    QApplication::processEvents();  // paints, and lets Stop be pressed
    // Stop takes effect between tables, before the next statement, and leaves by the same rollback
    // as an error.
    if (job.stop) throw std::runtime_error("*** 已停止 ***");
  };

  std::string usedIn, error, statement;
  std::vector<std::string> log;
  // Begun before the search for rows of the new pair, so that the search and the updates form one
  // unit.
  data.StartTransaction();
  try {
    // The first table holding rows of the new pair ends the search. Its name skips all the updates
    // and is shown to the user.
    for (const std::string& t : PairTables())
      if (CountOf(q, "select count(*) from " + t + ".DB" + pair, now) > 0) {
        usedIn = t;
        break;
      }
    if (usedIn.empty()) {
      for (const std::string& t : PairTables()) {
        step(t);
        // The values are listed in the order in which their names appear in the statement: new
        // pair first, then old.
        Run(q, "update " + t + ".DB set CoNo = :NewCo, Tp = :NewTp" + pair, {now[0], now[1], org[0], org[1]});
        log.push_back(t);
      }
      if (orgCo != newCo) {
        // Must be counted after the updates above, when the moved rows no longer carry the old
        // number. If company 01 has sets A and B and A moves to company 02, the rows of B remain
        // and the flag is true. Counted earlier, the rows about to move would set it too.
        bool orgKeepsSets = false;
        for (const std::string& t : PairTables())
          if (CountOf(q, "select count(*) from " + t + ".DB where CoNo = :Co", {org[0]}) > 0) {
            orgKeepsSets = true;
            break;
          }
        for (const std::string& t : CompanyTables()) {
          step(t);
          // Rows the new company already has are kept, and the old company's rows in this table
          // stay where they are.
          if (CountOf(q, "select count(*) from " + t + ".DB where CoNo = :Co", {now[0]}) > 0) continue;
          if (!orgKeepsSets) {
            Run(q, "update " + t + ".DB set CoNo = :NewCo where CoNo = :Co", {now[0], org[0]});
          } else {
            // The column list is read from the table itself, so each of its columns is copied. For
            // columns CoNo and X the statement is: insert ("CoNo", "X") select :NewCo, "X".
            std::string cols, picks;
            for (const db::FieldDef& f : data.DescribeTable(t).fields) {
              cols += (cols.empty() ? "" : ", ") + Quoted(f.name);
              picks += (picks.empty() ? "" : ", ") + (f.name == "CoNo" ? std::string(":NewCo") : Quoted(f.name));
            }
            Run(q, "insert into " + t + ".DB (" + cols + ") select " + picks + " from " + t + ".DB where CoNo = :Co",
                {now[0], org[0]});
          }
          log.push_back(t == "Co" ? "Co.db" : t);
        }
      }
    }
    if (usedIn.empty())
      data.Commit();
    else
      data.Rollback();
  } catch (const Failed& e) {
    // The exception may come from the commit itself, so the rollback is made only while a
    // transaction is still open.
    if (data.InTransaction()) data.Rollback();
    error = e.what();
    statement = e.sql;
  } catch (const std::exception& e) {
    if (data.InTransaction()) data.Rollback();
    error = e.what();
  }
  // The job lives on this function's stack, so the pointer to it must be cleared before returning.
  job_ = nullptr;
  busy_ = false;
  BackBn->setEnabled(true);
  Co_NewCoNoBn->setEnabled(true);
  StopBn->setEnabled(false);
  ProgressBar1->setValue(100);
  SessionsOff();

  // Written after the transaction: nothing is shown while it holds the write lock.
  if (!usedIn.empty()) {
    const std::string why = FormatV("*** 公司編號 [%s] 帳別 [%s] 已有資料 (%s), 未更改 ***", {newCo, newTp, usedIn});
    AddUpdateMsg(why);
    ui::Dialogs().Message(why);
    return;
  }
  // After a failure this lists the tables that had been changed before the rollback, which shows
  // how far the run came; the lines below then say that all was restored.
  for (const std::string& l : log) AddUpdateMsg(l);
  if (!error.empty()) {
    // A stop, or an error outside a statement, has no SQL to show, and the second part stays
    // empty.
    AddUpdateMsg(error + " : " + (statement.empty() ? "" : "\n" + statement));
    AddUpdateMsg("*** 更改失敗, 全部還原, 未更改 ***");
    return;
  }
  AddUpdateMsg("---更改完畢---");
}
