// The query page (Qry): statements typed by the user against the shared data or the
// workstation's own tables, shown in a grid, and a typed filter on the notes or the journal.
// 查詢 opens only a statement the engine calls read-only (on the read-only connection);
// 執行 is the page's editing mode: it runs what is typed, and a result it gives is shown and,
// when it is one table's rows, edited through the navigator.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/cbn.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

namespace {

// "dbm_name" and "dbm_pri_name" are the shared and the private database; any other text
// names a database of the session or a folder.
void PointAt(TsQuery& q, const std::string& name) {
  if (BaseDm && name == "dbm_name")
    q.SetDatabase(&BaseDm->dbm);
  else if (BaseDm && name == "dbm_pri_name")
    q.SetDatabase(&BaseDm->dbm_pri);
  else {
    if (BaseDm) q.SetSession(&BaseDm->sn);
    q.SetDatabaseName(name);
  }
}

}  // namespace

void TIoForm::BuildQryPage() {
  QWidget* page = Page("QryTs");
  auto* grid = new QGridLayout(page);
  sQuery1Ed = new TsEdit(page);
  sQuery1Ed->setObjectName("sQuery1Ed");
  sQuery1Ed->setText("dbm_name");
  sQuery1Ed->setMinimumWidth(120);
  ExecSqlBn = new QPushButton("執行", page);
  ExecSqlBn->setObjectName("ExecSqlBn");
  SqlBn = new QPushButton("查詢", page);
  SqlBn->setObjectName("SqlBn");
  Cbn10 = HelpButton(page, "Cbn10", "出納SQL");
  IoQryDn = new TsDbNavigator(page);
  IoQryDn->setObjectName("IoQryDn");
  using N = TsDbNavigator;
  for (int b = 0; b < N::kButtons; ++b) {
    const bool shown = b == N::nbInsert || b == N::nbDelete || b == N::nbPost || b == N::nbCancel;
    IoQryDn->ButtonAt(static_cast<N::Button>(b))->setVisible(shown);
  }
  IoQryDg = new TsDbGrid(page);
  IoQryDg->setObjectName("IoQryDg");
  if (Dm) {
    IoQryDn->SetDataSource(&Dm->DmSqlDs);
    IoQryDg->SetDataSource(&Dm->DmSqlDs);
  }
  sQuery1Mo = new QPlainTextEdit(page);
  sQuery1Mo->setObjectName("sQuery1Mo");
  QryTableNameEd = new TsEdit(page);
  QryTableNameEd->setObjectName("QryTableNameEd");
  QryTableNameEd->setText("票據 / 日記帳");
  QryTableNameEd->setMinimumWidth(120);
  QryTableEd = new TsEdit(page);
  QryTableEd->setObjectName("QryTableEd");
  QryTableBn = new QPushButton("Filter", page);
  QryTableBn->setObjectName("QryTableBn");

  auto* top = new QHBoxLayout;
  top->addWidget(sQuery1Ed);
  top->addWidget(ExecSqlBn);
  top->addWidget(SqlBn);
  top->addWidget(Cbn10);
  top->addWidget(IoQryDn);
  top->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel("檔名", page));
  bottom->addWidget(QryTableNameEd);
  bottom->addWidget(new QLabel("Filter", page));
  bottom->addWidget(QryTableEd, 1);
  bottom->addWidget(QryTableBn);
  grid->addLayout(top, 0, 0);
  grid->addWidget(IoQryDg, 1, 0);
  grid->addWidget(sQuery1Mo, 2, 0);
  grid->addLayout(bottom, 3, 0);
  grid->setRowStretch(1, 3);
  grid->setRowStretch(2, 1);

  connect(ExecSqlBn, &QPushButton::clicked, this, [this] { ExecSqlBnClick(); });
  connect(SqlBn, &QPushButton::clicked, this, [this] { SqlBnClick(); });
  connect(QryTableBn, &QPushButton::clicked, this, [this] { QryTableBnClick(); });
}

void TIoForm::ExecSqlBnClick() {
  if (!Dm) return;
  TsQuery& q = Dm->DmSql_;
  try {
    q.Close();
    PointAt(q, sQuery1Ed->text().toStdString());
    q.UserSql = true;
    q.AllowWrites = true;
    q.SetSQL(sQuery1Mo->toPlainText().toStdString());
    // A statement with a result shows it, editable when it is one table's rows.
    if (q.ReturnsRows())
      q.Open();
    else
      q.ExecSQL();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::SqlBnClick() {
  if (!Dm) return;
  TsQuery& q = Dm->DmSql_;
  try {
    q.Close();
    PointAt(q, sQuery1Ed->text().toStdString());
    q.UserSql = true;
    q.AllowWrites = false;
    q.SetSQL(sQuery1Mo->toPlainText().toStdString());
    q.Open();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::QryTableBnClick() {
  if (!Dm) return;
  const std::string name = QryTableNameEd->text().toStdString();
  TsTable* t = name == "票據" ? &Dm->Tkt_ : name == "日記帳" ? &Dm->IoDaily_ : nullptr;
  if (!t) return;
  try {
    t->SetFiltered(false);
    t->SetFilter(QryTableEd->text().toStdString());
    t->SetFiltered(true);
    t->Refresh();
    t->First();
  } catch (const std::exception& e) {
    // The table keeps no filter it could not read.
    try {
      t->SetFilter("");
    } catch (const std::exception&) {
    }
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}
