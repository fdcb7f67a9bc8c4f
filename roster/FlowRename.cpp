// The roster's renames (更改, ledger) and the name differences (尋找相異, both windows).
//
// A code and a name are copied into every row that uses them, so a rename carries itself
// into the pair's journal entries, cashier lines and notes in the same transaction as the
// roster row: either all of them hold the new value or none does. The questions come first;
// no dialog is shown while the transaction is open.
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/DmUnit.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"
#include "roster/FlowPage.h"

namespace roster {

namespace {

// Entries keep at most this many Big5 bytes of a name (FlowName of AcChkr.DB and IoChkr.DB).
constexpr size_t kEntryNameBytes = 40;
// The roster's own name field.
constexpr size_t kRosterNameBytes = 250;

// Inside a QDialog an auto-default button can be pressed by Enter typed in an edit field.
// Auto-default is off here so that Enter in one of the edits does not start a rename or a search.
QPushButton* PageButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

TsEdit* PageEdit(QWidget* parent, const char* name, int width) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setFixedWidth(width);
  return e;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(name);
  m->setReadOnly(true);
  return m;
}

// Runs the statements in one transaction; the error text ("" on success) once it is over.
std::string RunInOneTransaction(db::Database& data, TsQuery& q,
                                const std::vector<std::pair<std::string, std::vector<db::Value>>>& statements,
                                const std::function<std::string()>& checkFirst) {
  // An empty error means "go on" at every step below: the check, the statements and the commit
  // each run only while it is still empty, and any text in it leads to the rollback.
  std::string error;
  // Stands outside the try, so an exception from the start itself goes to the caller instead of
  // becoming error text.
  data.StartTransaction();
  try {
    // The check runs inside the transaction. A text it returns counts as a failure: no statement
    // is run and the transaction is rolled back. An empty function means there is nothing to
    // check.
    if (checkFirst) error = checkFirst();
    // The error is tested before each statement, so the first failure ends the loop and the later
    // statements are not tried.
    for (size_t i = 0; error.empty() && i < statements.size(); ++i)
      if (!q.RunSql(statements[i].first, statements[i].second)) error = q.SqlError();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // An exception can leave the query open, so it is closed here before the transaction is
  // committed or rolled back.
  q.CloseIfOpen();
  if (error.empty()) {
    // A commit that throws must also reach the rollback below and be reported, so it has its own
    // try.
    try {
      data.Commit();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  // Asked first, so that no rollback is attempted when a failed commit has already ended the
  // transaction.
  if (!error.empty() && data.InTransaction()) data.Rollback();
  return error;
}

}  // namespace

// Adds the tabs at the end of FlowPgc2 in a fixed order. The ledger gets 更改 and then 尋找相異, the
// other window just 尋找相異. The rename controls are therefore created for the ledger alone, and the
// rename handlers return at once when their edit is null.
void TFlowPage::BuildRenamePages() {
  const bool ledger = IsLedger();
  if (ledger) {
    auto* page = new QWidget;
    page->setObjectName("FlowPgc2_ChangeTs");
    FlowPgc2->addTab(page, QString::fromUtf8("更改"));
    auto* lay = new QHBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    lay->addLayout(left);
    left->addWidget(new QLabel(QString::fromUtf8("更改目前這筆 ，並連動更改相關傳票分錄"), page));
    // Builds one line: the current value, an arrow, the edit for the new value and its button. The
    // three controls are passed as references to pointers, so the lambda fills the page's own
    // members.
    auto row = [&](const char* caption, TsDbEdit*& shown, const char* shownName, const char* field, TsEdit*& edit,
                   const char* editName, QPushButton*& button, const char* buttonName, const char* buttonCaption) {
      auto* r = new QHBoxLayout;
      left->addLayout(r);
      r->addWidget(new QLabel(QString::fromUtf8(caption), page));
      shown = new TsDbEdit(page);
      shown->setObjectName(shownName);
      shown->ReadOnlyField = true;
      shown->setReadOnly(true);
      shown->setFixedWidth(180);
      shown->SetDataField(field);
      // Without Dm the box stays unbound; the page can still be built.
      if (Dm) shown->SetDataSource(&Dm->FlowDs);
      r->addWidget(shown);
      r->addWidget(new QLabel("-->", page));
      edit = PageEdit(page, editName, 180);
      r->addWidget(edit);
      button = PageButton(page, buttonName, buttonCaption);
      r->addWidget(button);
      r->addStretch(1);
    };
    row("流量代號", Flow_FlowNoDbLb, "Flow_FlowNoDbLb", "FlowNo", Flow_NewFlowNoEd, "Flow_NewFlowNoEd",
        Flow_UpdateFlowNoBn, "Flow_UpdateFlowNoBn", "代號 更改");
    row("流量名稱", Flow_FlowNameDbLb, "Flow_FlowNameDbLb", "FlowName", Flow_NewFlowNameEd, "Flow_NewFlowNameEd",
        Flow_UpdateFlowNameBn, "Flow_UpdateFlowNameBn", "名稱 更改");
    left->addStretch(1);
    Flow_ChangeMo = Memo(page, "Flow_ChangeMo");
    lay->addWidget(Flow_ChangeMo, 1);
    // The buttons exist only after the two row() calls above, so the connections have to follow
    // them.
    connect(Flow_UpdateFlowNoBn, &QPushButton::clicked, this, [this] { Flow_UpdateFlowNoBnClick(); });
    connect(Flow_UpdateFlowNameBn, &QPushButton::clicked, this, [this] { Flow_UpdateFlowNameBnClick(); });
  }

  auto* page = new QWidget;
  page->setObjectName("FlowPgc2_DiffTs");
  FlowPgc2->addTab(page, QString::fromUtf8("尋找相異"));
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  lay->addLayout(top);
  top->addWidget(new QLabel(
      QString::fromUtf8(ledger ? "尋找傳票內不相符之 流量代號與流量名稱" : "尋找憑單內不相符之 流量代號與流量名稱"), page));
  top->addSpacing(16);
  top->addWidget(new QLabel(QString::fromUtf8("起迄日期"), page));
  Flow_DiffDay1Ed = PageEdit(page, "Flow_DiffDay1Ed", 90);
  Flow_DiffDay2Ed = PageEdit(page, "Flow_DiffDay2Ed", 90);
  top->addWidget(Flow_DiffDay1Ed);
  top->addWidget(new QLabel("~", page));
  top->addWidget(Flow_DiffDay2Ed);
  // The same member carries a different object name in each window; a lookup by name has to use
  // the one of its window.
  Flow_DiffBn = PageButton(page, ledger ? "Flow_DiffBn" : "Flow_DiffFindBn", "尋找");
  top->addWidget(Flow_DiffBn);
  top->addStretch(1);
  Flow_DiffMo = Memo(page, "Flow_DiffMo");
  lay->addWidget(Flow_DiffMo, 1);
  connect(Flow_DiffBn, &QPushButton::clicked, this, [this] { Flow_DiffBnClick(); });
}

// ---------------------------------------------------------------------------------------
// Renames
// ---------------------------------------------------------------------------------------

namespace {

// The roster row the page shows: its dataset when it has a current row.
db::DataSet* CurrentRosterRow() {
  // The data source may point to a dataset other than Flow(), so both renames take their row from
  // here, and AfterRename compares the two.
  db::DataSet* ds = Dm ? Dm->FlowDs.GetDataSet() : nullptr;
  if (!ds || !ds->Active() || ds->IsEmpty()) return nullptr;
  return ds;
}

// Both questions on text; false unless both are answered yes.
bool ConfirmTwice(const std::string& text) {
  // A no to the first question ends it; the second is then not shown.
  return ui::Dialogs().Confirm(text) && ui::Dialogs().Confirm(text + " 最後確定");
}

// The end of a rename: its error shown (false), else the roster read again and on code, the
// page's other roster rows and the entries read again.
bool AfterRename(const std::string& error, TsTable& flow, db::DataSet* row, TsTable& entries, const std::string& code) {
  if (!error.empty()) {
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
    return false;
  }
  // The roster is read again before the search, because after a change of code the row can be
  // found only under its new value. A rename of the name passes the unchanged code and so returns
  // to the same row.
  if (flow.Active()) {
    flow.Refresh();
    flow.Locate("FlowNo", {db::Value(code)});
  }
  // When the page shows Flow() itself, it has just been read again and positioned; a second
  // refresh is left out.
  if (row != &flow && row->Active()) row->Refresh();
  if (entries.Active()) entries.Refresh();
  return true;
}

}  // namespace

// True only when the transaction was committed. No current row, a pending edit, a blank or
// unchanged code, a code already in use, a no to either question and a failed transaction all give
// false.
bool TFlowPage::Flow_UpdateFlowNoBnClick() {
  db::DataSet* row = CurrentRosterRow();
  if (!row || !Flow_NewFlowNoEd) return false;
  if (row->State() != db::DataSetState::Browse) return false;  // a pending edit comes first
  // Kept untrimmed, since the updates look for the value as it is stored. Trimming serves the
  // comparison below alone: a stored "A01 " and a typed "A01" count as unchanged.
  const std::string oldCode = row->FieldByName("FlowNo").AsString();
  const std::string newCode = Trim(Flow_NewFlowNoEd->text().toStdString());
  if (newCode.empty() || newCode == Trim(oldCode)) return false;
  TsQuery& q = Dm->DmQ_;
  // The values carry no names, so their order has to follow the placeholders: CoNo, Tp, FlowNo.
  // Both runs of the taken query use this list.
  const std::vector<db::Value> pairAndNew{db::Value(CurCoNo), db::Value(CurTp), db::Value(newCode)};
  const std::string taken = " select 1 from Flow where CoNo = :CoNo and Tp = :Tp and FlowNo = :FlowNo ";
  // This first look spares the user two questions about a code that is already in use; the
  // deciding look is the one inside the transaction.
  const bool exists = q.OpenSql(taken, pairAndNew);
  q.CloseIfOpen();
  const std::string refusal = "流量代號 [" + newCode + "] 已存在，不能更改";
  if (exists) {
    ui::Dialogs().Message(refusal);
    return false;
  }
  const std::string text = "連動修改傳票分錄 之 流量代號 \r[" + oldCode + "] --> [" + newCode + "]";
  if (!ConfirmTwice(text)) return false;
  // Written after both answers but before the transaction, so memo and log record the attempt; the
  // line stays there when the rename is rolled back.
  Flow_ChangeMo->appendPlainText(QString::fromStdString(text));
  WriteLog(text);

  // One list serves all the updates, because each of them names its placeholders in the same
  // order: New, CoNo, Tp, Old. A statement with another order needs its own list.
  const std::vector<db::Value> p{db::Value(newCode), db::Value(CurCoNo), db::Value(CurTp), db::Value(oldCode)};
  const std::string where = " where CoNo = :CoNo and Tp = :Tp and ";
  std::vector<std::pair<std::string, std::vector<db::Value>>> statements;
  // Four updates, one for each table and field. Each field is matched on its own: with A01 renamed
  // to B02, an entry holding C05 in FlowNo and A01 in FlowNo2 keeps C05 and gets B02. One update
  // setting both fields would overwrite the C05.
  for (const char* table : {"AcChkr", "IoChkr"})
    for (const char* field : {"FlowNo", "FlowNo2"})
      statements.push_back({std::string(" update ") + table + " set " + field + " = :New" + where + field + " = :Old ", p});
  statements.push_back({" update Tkt set FlowNo = :New" + where + "FlowNo = :Old ", p});
  statements.push_back({" update Flow set FlowNo = :New" + where + "FlowNo = :Old ", p});
  // Under the write lock, the code may have been taken since the check above.
  const std::string error = RunInOneTransaction(*Flow().GetDatabase(), q, statements, [&] {
    // Closed again at once, because the updates that follow run on the same query object.
    const bool takenNow = q.OpenSql(taken, pairAndNew);
    q.CloseIfOpen();
    return takenNow ? refusal : std::string();
  });
  return AfterRename(error, Flow(), row, Entries(), newCode);
}

// Follows the steps of the code rename, without a look for duplicates, as two codes may share a
// name. Rows are matched by code and not by the old name, so entries whose name already differed
// from the roster also receive the new one.
bool TFlowPage::Flow_UpdateFlowNameBnClick() {
  db::DataSet* row = CurrentRosterRow();
  if (!row || !Flow_NewFlowNameEd) return false;
  if (row->State() != db::DataSetState::Browse) return false;
  const std::string code = row->FieldByName("FlowNo").AsString();
  const std::string oldName = row->FieldByName("FlowName").AsString();
  // Cut before the comparison and the questions, so the user confirms the name as it will be
  // stored. A Chinese character takes two bytes in Big5, so 250 bytes hold 125 of them.
  const std::string newName = codec::CutBig5(Trim(Flow_NewFlowNameEd->text().toStdString()), kRosterNameBytes);
  if (newName.empty() || newName == Trim(oldName)) return false;
  const std::string text = "連動修改傳票分錄 之 流量名稱 \r[" + oldName + "] --> [" + newName + "]";
  if (!ConfirmTwice(text)) return false;
  Flow_ChangeMo->appendPlainText(QString::fromStdString(text));
  WriteLog(text);

  const std::string where = " where CoNo = :CoNo and Tp = :Tp and FlowNo = :FlowNo ";
  // Entries get the shorter cut: of a name of 25 Chinese characters, 50 bytes, they keep the first
  // 20 characters, while the roster row keeps all 25. The difference search uses the same cut and
  // so does not report such a pair.
  const std::vector<db::Value> entries{db::Value(codec::CutBig5(newName, kEntryNameBytes)), db::Value(CurCoNo),
                                       db::Value(CurTp), db::Value(code)};
  const std::vector<db::Value> roster{db::Value(newName), db::Value(CurCoNo), db::Value(CurTp), db::Value(code)};
  TsQuery& q = Dm->DmQ_;
  const std::string error = RunInOneTransaction(*Flow().GetDatabase(), q,
                                                {{" update AcChkr set FlowName = :Name" + where, entries},
                                                 {" update IoChkr set FlowName = :Name" + where, entries},
                                                 {" update Flow set FlowName = :Name" + where, roster}},
                                                nullptr);
  return AfterRename(error, Flow(), row, Entries(), code);
}

// ---------------------------------------------------------------------------------------
// Name differences
// ---------------------------------------------------------------------------------------

int TFlowPage::Flow_DiffBnClick() {
  // The result is the number of lines listed, 0 when all names agree, and -1 when there is no Dm,
  // a date is refused or the query fails.
  if (!Dm) return -1;
  Flow_DiffMo->clear();
  std::string d1 = Flow_DiffDay1Ed->text().toStdString(), d2 = Flow_DiffDay2Ed->text().toStdString();
  // The pairs hold pointers to d1 and d2, so a date rewritten by CheckDate reaches the query
  // parameters as well as the edit.
  for (auto [text, edit] : {std::pair{&d1, Flow_DiffDay1Ed}, std::pair{&d2, Flow_DiffDay2Ed}}) {
    if (!CheckDate(*text, true)) return -1;
    edit->setText(QString::fromStdString(*text));
  }
  const bool ledger = IsLedger();
  const std::string table = ledger ? "AcChkr" : "IoChkr";
  const std::string date = ledger ? "傳票日期" : "憑單日期", dayNo = ledger ? "傳票日張" : "憑單日張",
                    itemNo = ledger ? "傳票項號" : "憑單項號";
  // The join on the pair and code keeps entries whose code has no roster row out; an entry
  // holds at most 40 bytes of a name, so a longer roster name counts as equal when its cut is.
  std::string sql = " select a.FlowNo, a.FlowName, f.FlowNo, f.FlowName, a." + date + ", a." + dayNo + ", a." + itemNo +
                    " from " + table + " a join Flow f on f.CoNo = a.CoNo and f.Tp = a.Tp and f.FlowNo = a.FlowNo" +
                    " where a.CoNo = :CoNo and a.Tp = :Tp and a.FlowName <> f.FlowName ";
  // Each condition added below appends its value in the same step, which keeps values and
  // placeholders in line. With just the second date given, the list is CoNo, Tp, D2.
  std::vector<db::Value> params{db::Value(CurCoNo), db::Value(CurTp)};
  if (!d1.empty()) {
    sql += " and a." + date + " >= :D1 ";
    params.emplace_back(d1);
  }
  if (!d2.empty()) {
    sql += " and a." + date + " <= :D2 ";
    params.emplace_back(d2);
  }
  sql += " order by a.CoNo, a.Tp, a.FlowNo, a." + date + ", a." + dayNo + ", a." + itemNo + " ";
  TsQuery& q = Dm->DmQ_;
  const std::string kind = ledger ? "傳票" : "憑單";
  int listed = 0;
  QStringList lines;
  if (q.OpenSql(sql, params)) {
    for (q.First(); !q.Eof(); q.Next()) {
      const std::string name = q.Fields(1).AsString(), rosterName = q.Fields(3).AsString();
      // The query compares full names, so it also returns entries that merely hold the cut form.
      // Those are dropped here and not counted, as the cut is made in Big5 bytes.
      if (name == codec::CutBig5(rosterName, kEntryNameBytes)) continue;
      lines << QString::fromStdString(kind + ": " + q.Fields(0).AsString() + "-" + name + " <<>> 流量表: " +
                                      q.Fields(2).AsString() + "-" + rosterName + " (" + kind + " " +
                                      q.Fields(4).AsString() + "-" + q.Fields(5).AsString() + "-" +
                                      q.Fields(6).AsString() + ")");
      ++listed;
    }
  }
  // OpenSql can also yield nothing because there are no differences, so the error text tells a
  // failure from an empty result. It is read before the query is closed.
  const bool failed = !q.SqlError().empty();
  q.CloseIfOpen();
  if (failed) return -1;
  // With nothing to list, the memo stays empty from the clear at the start.
  if (!lines.isEmpty()) Flow_DiffMo->setPlainText(lines.join('\n'));
  return listed;
}

}  // namespace roster
