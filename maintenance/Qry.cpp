/*
 * Runs typed SQL through one query object that lives in the data module and outlasts the dialog. A
 * click on the query or execute button goes through PrepareRun, which closes the query and asks
 * for the code, then QryCodeGrant, which turns the code into a grant, and then RunStatement. The
 * handler sets RequestLive and AllowWrites from the grant before the statement runs. Because these
 * flags stay on the shared query, they are reset when the dialog closes or is destroyed. The grid
 * and the navigator show the result through the data source they share.
 */
#include "maintenance/Qry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"
#include "platform/ui/Dialogs.h"

TQryForm* QryForm = nullptr;

namespace {

const char* const kSection = "Qry";

struct CodeKey {
  const char* key;
  const char* factory;
  TQryGrant grant;
};
// The order decides: QryCodeGrant returns the first match, so if ReadCode and LiveCode hold the
// same code, it grants only ReadOnly. The loops there count on exactly three rows.
const CodeKey kCodes[] = {
    {"ReadCode", "K581", TQryGrant::ReadOnly},
    {"LiveCode", "K592", TQryGrant::Live},
    {"ExecCode", "K613", TQryGrant::Exec},
};

// The stored hash of one code; a missing or plain value is hashed and stored first.
std::string StoredHash(TMyRegistry& ini, const CodeKey& code, bool& wrote) {
  std::string stored = ini.ReadString(kSection, code.key, "");
  // An empty value counts as missing, so blanking a key brings back its factory code.
  if (stored.empty()) stored = code.factory;
  if (!IsPasswordHash(stored)) {
    stored = HashPassword(stored);
    ini.WriteString(kSection, code.key, stored);
    // Only ever set here, not cleared, so one flag gathers the outcome of the calls for the three
    // codes.
    wrote = true;
  }
  return stored;
}

db::Query& ConsoleQuery() { return Dm->DmSql_; }

}  // namespace

TQryGrant QryCodeGrant(TMyRegistry& ini, const std::string& typed, bool wantQuery, bool wantExec) {
  // Every code is brought to its hash, also the ones not asked for, so the settings never
  // keep a plain code longer than one check.
  std::string hashes[3];
  bool wrote = false;
  for (int i = 0; i < 3; ++i) hashes[i] = StoredHash(ini, kCodes[i], wrote);
  if (wrote) ini.Open();  // closes first, so the hashes reach the file now
  if (typed.empty()) return TQryGrant::None;
  for (int i = 0; i < 3; ++i) {
    // A code works only for its own button. With wantExec alone, the first two rows are skipped,
    // so the live code typed for an execute run gives None.
    bool wanted = kCodes[i].grant == TQryGrant::Exec ? wantExec : wantQuery;
    if (wanted && PasswordMatches(typed, hashes[i])) return kCodes[i].grant;
  }
  return TQryGrant::None;
}

TQryForm::TQryForm(QWidget* parent) : QDialog(parent) {
  setObjectName("QryForm");
  setWindowTitle("查詢");
  resize(900, 640);
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  // Takes the member pointer by reference, so one call both creates the button and fills the
  // form's field.
  auto button = [&](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    bar->addWidget(b);
  };
  button(SqlOpenBn, "SqlOpenBn", "查詢");
  button(SqlExecBn, "SqlExecBn", "執行");
  button(SqlPrnBn, "SqlPrnBn", "印清單");
  button(Prn2TextBn, "Prn2TextBn", "存成文字檔");
  button(SqlCloseBn, "SqlCloseBn", "關閉");
  bar->addSpacing(16);
  auto* dbLb = new QLabel("資料庫", this);
  dbLb->setObjectName("sQuery1Lb");
  bar->addWidget(dbLb);
  sQuery1Ed = new QLineEdit("dbm_name", this);
  sQuery1Ed->setObjectName("sQuery1Ed");
  sQuery1Ed->setMinimumWidth(160);
  bar->addWidget(sQuery1Ed);
  bar->addStretch(1);
  lay->addLayout(bar);
  SqlMo = new QPlainTextEdit(this);
  SqlMo->setObjectName("SqlMo");
  lay->addWidget(SqlMo, 1);
  SqlDn = new TsDbNavigator(this);
  SqlDn->setObjectName("SqlDn");
  SqlDn->SetDataSource(&Dm->DmSqlDs);
  lay->addWidget(SqlDn);
  SqlDg = new TsDbGrid(this);
  SqlDg->setObjectName("SqlDg");
  SqlDg->SetDataSource(&Dm->DmSqlDs);
  lay->addWidget(SqlDg, 3);

  connect(SqlOpenBn, &QPushButton::clicked, this, [this] { SqlOpenBnClick(); });
  connect(SqlExecBn, &QPushButton::clicked, this, [this] { SqlExecBnClick(); });
  connect(SqlCloseBn, &QPushButton::clicked, this, [this] { SqlCloseBnClick(); });
  connect(SqlPrnBn, &QPushButton::clicked, this, [this] { SqlPrnBnClick(); });
  connect(Prn2TextBn, &QPushButton::clicked, this, [this] { Prn2TextBnClick(); });
}

TQryForm::~TQryForm() {
  // The query belongs to the data module: leave it closed and read-only for the next opening.
  auto& q = ConsoleQuery();
  q.Close();
  q.RequestLive = false;
  q.AllowWrites = false;
  q.UserSql = false;
}

std::optional<std::string> TQryForm::PrepareRun() {
  auto& q = ConsoleQuery();
  q.Close();  // a refused code leaves an empty grid
  q.AllowWrites = false;
  // The name is looked up among the program's databases ("dbm_name", "dbm_pri_name").
  q.SetSession(&BaseDm->sn);
  q.SetDatabaseName(sQuery1Ed->text().trimmed().toStdString());
  // An empty optional means the prompt was cancelled. By then the query is already closed with
  // writes off, so the click handlers can simply return.
  return ui::Dialogs().Input("檢查密碼", "請輸入:", "");
}

void TQryForm::RunStatement(const std::function<void()>& run) {
  auto& q = ConsoleQuery();
  q.UserSql = true;
  q.SetSQL(SqlMo->toPlainText().toStdString());
  // The handlers run inside Qt's signal delivery, which exceptions must not pass through, so they
  // end here as a message.
  try {
    run();
  } catch (const std::exception& e) {
    // The query is closed and holds no write by now.
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TQryForm::SqlOpenBnClick() {
  auto code = PrepareRun();
  if (!code) return;
  TQryGrant grant = QryCodeGrant(BaseDm->Inif, *code, true, false);
  if (grant == TQryGrant::None) return;
  auto& q = ConsoleQuery();
  // Both flags are assigned for either grant, so a read-only run does not inherit live access from
  // the run before it.
  q.RequestLive = grant == TQryGrant::Live;
  q.AllowWrites = grant == TQryGrant::Live;
  RunStatement([&q] { q.Open(); });
}

void TQryForm::SqlExecBnClick() {
  auto code = PrepareRun();
  if (!code) return;
  if (QryCodeGrant(BaseDm->Inif, *code, false, true) != TQryGrant::Exec) return;
  auto& q = ConsoleQuery();
  // PrepareRun clears AllowWrites but not RequestLive, which may still be on from an earlier live
  // run.
  q.RequestLive = false;
  q.AllowWrites = true;
  RunStatement([&q] { q.ExecSQL(); });
}

void TQryForm::SqlCloseBnClick() {
  SqlMo->clear();
  auto& q = ConsoleQuery();
  // Closing the window by other means does not come through here; the destructor then resets the
  // query. UserSql is left to the destructor in both cases.
  q.Close();
  q.RequestLive = false;
  q.AllowWrites = false;
  q.SetSQL("");
  close();
}

void TQryForm::SqlPrnBnClick() { Dm->DmSql_.PrintRecords(); }

void TQryForm::Prn2TextBnClick() { Dm->DmSql_.SaveAsText(); }

void ShowQryForm(QWidget* parent) {
  bool created = false;
  // A form that already exists is shown but not deleted here; it stays with whoever created it.
  if (!QryForm) {
    QryForm = new TQryForm(parent);
    created = true;
  }
  // exec returns only once the dialog is closed, so the form can be deleted right after it.
  QryForm->exec();
  if (created) {
    delete QryForm;
    QryForm = nullptr;
  }
}

void InstallQryForm() {
  TTransForm::QryFormHook = [](TTransForm& trans) { ShowQryForm(&trans); };
}
