// The small imports of the tools page (會計科目轉入, 分類帳轉入, 流量名稱轉入), the account pairs
// of 訊息 and the entry account tools (傳票更改); the work itself is ledger/NameImports and
// ledger/EntryAcTools.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/JobGuard.h"
#include "foundation/PageTabs.h"
#include "ledger/EntryAcTools.h"
#include "ledger/NameImports.h"
#include "ledger/Trans.h"
#include "platform/ui/Dialogs.h"

namespace {

// Adds four tabs to ExchangePgc and runs their buttons. The import and change handlers share one
// path: check the data module, take a TJobGuard, open a MemoLog on a message memo, then pass the
// entered text and options to a function that does the work. Logged lines reach the memo only when
// the MemoLog is destroyed, so its scope decides what happens before and after they appear.
// Deleting accounts goes another way, with a tick and two questions before it runs and a message
// box at the end.
QPlainTextEdit* Memo(QWidget* page, const char* name) {
  auto* m = new QPlainTextEdit(page);
  m->setObjectName(name);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  return m;
}
QPushButton* Button(QWidget* page, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), page);
  b->setObjectName(name);
  return b;
}
QLineEdit* Edit(QWidget* page, const char* name, const char* text, int width) {
  auto* e = new QLineEdit(QString::fromUtf8(text), page);
  e->setObjectName(name);
  e->setFixedWidth(width);
  return e;
}
QLabel* Label(QWidget* page, const char* text) { return new QLabel(QString::fromUtf8(text), page); }

// A page of an import: the controls row(s) on top, the data memo and the message memo below.
QVBoxLayout* ImportLayout(QWidget* page, QPlainTextEdit* data, QPlainTextEdit* msg, QLayout* top) {
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->addLayout(top);
  auto* memos = new QHBoxLayout;
  memos->addWidget(data, 1);
  memos->addWidget(msg, 1);
  // The stretch of 1 gives spare height to the memos, while the controls above keep their natural
  // size.
  lay->addLayout(memos, 1);
  return lay;
}

// A log that collects lines and writes them into the memo in one go at the end.
struct MemoLog {
  // Not owned; the widget must outlive this object, whose destructor writes to it.
  QPlainTextEdit* memo;
  QString text;
  // The returned function holds this, so it may be called only while this MemoLog is alive and
  // must not be stored beyond it.
  ImportLog Fn() {
    return [this](const std::string& line) { text += QString::fromStdString(line) + '\n'; };
  }
  // appendPlainText starts a new paragraph by itself, so the last line break is dropped: "a\nb\n"
  // goes in as "a\nb". Earlier memo text is kept. The destructor also runs while an exception
  // unwinds the scope, so lines logged before a failure still appear.
  ~MemoLog() { memo->appendPlainText(text.endsWith('\n') ? text.chopped(1) : text); }
};

// The default replaces only text that is not a whole number. With a default of 3, " 4 " gives 4
// and blank gives 3, but "0" gives 0 and "-2" gives -2, so a caller that needs a positive number
// must test for it.
int NumberOr(QLineEdit* e, int def) {
  bool ok = false;
  const int n = e->text().trimmed().toInt(&ok);
  return ok ? n : def;
}

}  // namespace

// Needs ExchangePgc, so BuildExchangePages calls it after creating that widget. The tabs are added
// first because each block below fetches its page by name.
void TTransForm::BuildImportPages() {
  AddTabPages(ExchangePgc, {{"AnoImportTs", "會計科目轉入"}, {"DetailImportTs", "分類帳轉入"}, {"FlowImTs", "流量名稱轉入"},
                            {"AcChkrChangeTs", "傳票更改"}});

  // 會計科目轉入
  {
    QWidget* page = Page("AnoImportTs");
    AnoImport_DataMo = Memo(page, "AnoImport_DataMo");
    AnoImport_MsgMo = Memo(page, "AnoImport_MsgMo");
    AnoImport_GoBn = Button(page, "AnoImport_GoBn", "會計科目 轉入");
    AnoImport_ClearBn = Button(page, "AnoImport_ClearBn", "清除視窗");
    AnoImport_DelOrgAnoChk = new QCheckBox("刪除原有科目", page);
    AnoImport_DelOrgAnoChk->setObjectName("AnoImport_DelOrgAnoChk");
    AnoImport_DelAno_LenEd = Edit(page, "AnoImport_DelAno_LenEd", "2", 40);
    AnoImport_DelOrgAnoBn = Button(page, "AnoImport_DelOrgAnoBn", "刪除");
    auto* top = new QGridLayout;
    top->addWidget(Label(page, "從Excel上複製區塊，貼入下方視窗"), 0, 0, 1, 2);
    top->addWidget(Label(page, "科目編號，科目名稱，正項方，可輸入"), 1, 0, 1, 2);
    top->addWidget(AnoImport_GoBn, 0, 2);
    top->addWidget(AnoImport_ClearBn, 1, 2);
    auto* del = new QHBoxLayout;
    del->addWidget(AnoImport_DelOrgAnoChk);
    del->addWidget(AnoImport_DelAno_LenEd);
    del->addWidget(Label(page, "碼以上"));
    del->addWidget(AnoImport_DelOrgAnoBn);
    top->addLayout(del, 0, 3);
    // Column 4 holds nothing and takes the spare width, which keeps the controls together on the
    // left; the other import pages do the same with their first unused column.
    top->setColumnStretch(4, 1);
    ImportLayout(page, AnoImport_DataMo, AnoImport_MsgMo, top);
    connect(AnoImport_GoBn, &QPushButton::clicked, this, [this] { AnoImport_GoBnClick(); });
    connect(AnoImport_ClearBn, &QPushButton::clicked, this, [this] { AnoImport_ClearBnClick(); });
    connect(AnoImport_DelOrgAnoBn, &QPushButton::clicked, this, [this] { AnoImport_DelOrgAnoBnClick(); });
  }
  // 分類帳轉入
  {
    QWidget* page = Page("DetailImportTs");
    DetailImport_DataMo = Memo(page, "DetailImport_DataMo");
    DetailImport_MsgMo = Memo(page, "DetailImport_MsgMo");
    DetailImport_AcNoEd = Edit(page, "DetailImport_AcNoEd", "", 100);
    // The starting text matches the fallback in DetailImport_GoBnClick, so clearing the field has
    // the same effect as leaving it; change both together.
    DetailImport_DayNoLenEd = Edit(page, "DetailImport_DayNoLenEd", "3", 40);
    DetailImport_GoBn = Button(page, "DetailImport_GoBn", "分類帳 轉入");
    DetailImport_ClearBn = Button(page, "DetailImport_ClearBn", "清除視窗");
    auto* top = new QGridLayout;
    top->addWidget(Label(page, "從Excel上複製區塊，貼入下方視窗"), 0, 0, 1, 2);
    top->addWidget(Label(page, "日期，傳票編號，摘要，借方金額，貸方金額"), 1, 0, 1, 2);
    top->addWidget(Label(page, "會計科目 "), 0, 2);
    top->addWidget(DetailImport_AcNoEd, 0, 3);
    top->addWidget(Label(page, "傳票日張 = 傳票編號右幾碼 "), 1, 2);
    top->addWidget(DetailImport_DayNoLenEd, 1, 3);
    top->addWidget(DetailImport_GoBn, 0, 4);
    top->addWidget(DetailImport_ClearBn, 1, 4);
    top->setColumnStretch(5, 1);
    ImportLayout(page, DetailImport_DataMo, DetailImport_MsgMo, top);
    connect(DetailImport_GoBn, &QPushButton::clicked, this, [this] { DetailImport_GoBnClick(); });
    connect(DetailImport_ClearBn, &QPushButton::clicked, this, [this] { DetailImport_ClearBnClick(); });
  }
  // 流量名稱轉入
  {
    QWidget* page = Page("FlowImTs");
    FlowImMo = Memo(page, "FlowImMo");
    FlowIm_MsgMo = Memo(page, "FlowIm_MsgMo");
    FlowIm_FlowTpEd = Edit(page, "FlowIm_FlowTpEd", "A", 50);
    FlowIm_FlowHeadEd = Edit(page, "FlowIm_FlowHeadEd", "", 50);
    // Matches the fallback of 5 in FlowImBnClick, and the two should stay equal.
    FlowIm_FlowNoLenEd = Edit(page, "FlowIm_FlowNoLenEd", "5", 50);
    // Creates and names the box without placing it, because the grid below sets the positions.
    auto check = [&](QCheckBox*& c, const char* name, const char* text) {
      c = new QCheckBox(QString::fromUtf8(text), page);
      c->setObjectName(name);
    };
    check(FlowIm_FlowNoChk, "FlowIm_FlowNoChk", "流量代號");
    check(FlowIm_FlowNameChk, "FlowIm_FlowNameChk", "流量名稱");
    check(FlowIm_GroupsChk, "FlowIm_GroupsChk", "群組");
    // The name box is ticked and locked, so it only informs the user: FlowImBnClick passes on the
    // other two boxes and never reads this one.
    FlowIm_FlowNameChk->setChecked(true);
    FlowIm_FlowNameChk->setEnabled(false);
    FlowImBn = Button(page, "FlowImBn", "流量名稱轉入");
    FlowIm_ClearBn = Button(page, "FlowIm_ClearBn", "清除視窗");
    auto* top = new QGridLayout;
    top->addWidget(Label(page, "從Excel上複製區塊，貼入下方視窗"), 0, 0, 1, 3);
    top->addWidget(FlowIm_FlowNameChk, 1, 0);
    top->addWidget(FlowIm_FlowNoChk, 1, 1);
    top->addWidget(FlowIm_GroupsChk, 1, 2);
    top->addWidget(Label(page, "新增時流量別="), 0, 3);
    top->addWidget(FlowIm_FlowTpEd, 0, 4);
    top->addWidget(Label(page, "流量代號首碼="), 1, 3);
    top->addWidget(FlowIm_FlowHeadEd, 1, 4);
    top->addWidget(Label(page, "流量代號長度="), 2, 3);
    top->addWidget(FlowIm_FlowNoLenEd, 2, 4);
    top->addWidget(FlowImBn, 0, 5);
    top->addWidget(FlowIm_ClearBn, 1, 5);
    top->setColumnStretch(6, 1);
    ImportLayout(page, FlowImMo, FlowIm_MsgMo, top);
    connect(FlowImBn, &QPushButton::clicked, this, [this] { FlowImBnClick(); });
    connect(FlowIm_ClearBn, &QPushButton::clicked, this, [this] { FlowIm_ClearBnClick(); });
  }
  // 傳票更改
  {
    // This page takes no pasted block, so it does without ImportLayout and has a single memo,
    // ToolMo, which logs for both of its buttons.
    QWidget* page = Page("AcChkrChangeTs");
    auto* lay = new QHBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* left = new QGridLayout;
    auto* title = Label(page, "更改 傳票分錄 之 會計科目 ");
    title->setObjectName("AcChkrChangeLb");
    left->addWidget(title, 0, 0, 1, 2);
    SrcAcnoHeadEd = Edit(page, "SrcAcnoHeadEd", "", 100);
    TrgAcnoHeadEd = Edit(page, "TrgAcnoHeadEd", "", 100);
    SrcFlowNoHeadEd = Edit(page, "SrcFlowNoHeadEd", "", 100);
    left->addWidget(Label(page, "原始 會計科目 開頭"), 1, 0);
    left->addWidget(SrcAcnoHeadEd, 1, 1);
    left->addWidget(Label(page, "改為 會計科目 開頭"), 2, 0);
    left->addWidget(TrgAcnoHeadEd, 2, 1);
    left->addWidget(Label(page, "原始 流量代號 開頭"), 3, 0);
    left->addWidget(SrcFlowNoHeadEd, 3, 1);
    UpdateAcNameChk = new QCheckBox("同時更新會計科目名稱", page);
    UpdateAcNameChk->setObjectName("UpdateAcNameChk");
    left->addWidget(UpdateAcNameChk, 4, 0, 1, 2);
    Change_AcChkr_AcnoBn = Button(page, "Change_AcChkr_AcnoBn", "開 始");
    left->addWidget(Change_AcChkr_AcnoBn, 5, 0, 1, 2);
    AcChrk_AcNo_NoBlankBn = Button(page, "AcChrk_AcNo_NoBlankBn", "除去 會計科目 之全形空白");
    left->addWidget(AcChrk_AcNo_NoBlankBn, 7, 0, 1, 2);
    left->setRowStretch(8, 1);
    lay->addLayout(left);
    ToolMo = Memo(page, "ToolMo");
    lay->addWidget(ToolMo, 1);
    connect(Change_AcChkr_AcnoBn, &QPushButton::clicked, this, [this] { Change_AcChkr_AcnoBnClick(); });
    connect(AcChrk_AcNo_NoBlankBn, &QPushButton::clicked, this, [this] { AcChrk_AcNo_NoBlankBnClick(); });
  }
}

// Reads the pairs from CalcMo and reports in MsgMo, which is cleared first, so it shows this run
// alone; the handlers for the tabs built above add to what their memos already hold.
void TTransForm::Ano_InBnClick() {
  if (!AcDm) return;
  TJobGuard guard(this, "會計科目轉入");
  if (!guard.Started()) return;
  MsgMo->clear();
  // Declared after guard and therefore destroyed before it, so the lines are written while the job
  // still counts as running.
  MemoLog log{MsgMo, {}};
  ImportAccountPairs(*AcDm, CalcMo->toPlainText().toStdString(), log.Fn());
}

void TTransForm::AnoImport_GoBnClick() {
  if (!AcDm) return;
  TJobGuard guard(this, "會計科目轉入");
  if (!guard.Started()) return;
  {
    // The inner block ends the log's life before the paste memo is cleared. If ImportChart throws,
    // the lines so far are still written, the clearing is skipped and the pasted text remains for
    // another try.
    MemoLog log{AnoImport_MsgMo, {}};
    ImportChart(*AcDm, AnoImport_DataMo->toPlainText().toStdString(), log.Fn());
  }
  AnoImport_DataMo->clear();
}

void TTransForm::AnoImport_DelOrgAnoBnClick() {
  // The tick arms the button; without it a click does nothing and gives no message.
  if (!AcDm || !AnoImport_DelOrgAnoChk->isChecked()) return;
  bool ok = false;
  const int len = AnoImport_DelAno_LenEd->text().trimmed().toInt(&ok);
  // Blank, "abc" and 0 are refused instead of being replaced by a default as NumberOr would do,
  // because this number decides which accounts are deleted.
  if (!ok || len < 1) {
    ui::ShowMessage("請輸入 1 以上的整數 碼數");
    return;
  }
  const std::string what = "刪除 " + std::to_string(len) + " 碼以上的會計科目";
  // The second question appears only after a yes to the first, and a no to either leaves the
  // accounts untouched.
  if (!ui::Ask(what + "？") || !ui::Ask(what + "，確定？")) return;
  try {
    DeleteAccountsFromLength(*AcDm, len);
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    // Leaves early so that the completion message cannot follow an error.
    return;
  }
  ui::ShowMessage("刪除完畢");
}

void TTransForm::AnoImport_ClearBnClick() {
  AnoImport_DataMo->clear();
  AnoImport_MsgMo->clear();
}

// Account and length are checked before the guard is taken, so a refused entry never starts a job.
void TTransForm::DetailImport_GoBnClick() {
  if (!AcDm) return;
  const std::string acNo = DetailImport_AcNoEd->text().trimmed().toStdString();
  if (acNo.empty()) {
    ui::ShowMessage("請先指定 會計科目");
    return;
  }
  const int len = NumberOr(DetailImport_DayNoLenEd, 3);
  // Catches what NumberOr lets through: a blank field has already become 3, but a typed 0 or
  // negative number arrives here unchanged.
  if (len <= 0) {
    ui::ShowMessage("請指定 傳票日張 長度");
    return;
  }
  TJobGuard guard(this, "分類帳轉入");
  if (!guard.Started()) return;
  MemoLog log{DetailImport_MsgMo, {}};
  ImportLedger(*AcDm, DetailImport_DataMo->toPlainText().toStdString(), acNo, len, log.Fn());
}

// Account number and length are kept, so another block for the same account can be pasted straight
// away.
void TTransForm::DetailImport_ClearBnClick() {
  DetailImport_DataMo->clear();
  DetailImport_MsgMo->clear();
}

// Works on Dm, where the other handlers here use AcDm, and so checks that pointer.
void TTransForm::FlowImBnClick() {
  if (!Dm) return;
  TJobGuard guard(this, "流量名稱轉入");
  if (!guard.Started()) return;
  TFlowNameImport opt;
  // A blank or unreadable length becomes 5, while a typed number is passed on without a range
  // check.
  opt.digits = NumberOr(FlowIm_FlowNoLenEd, 5);
  opt.kind = FlowIm_FlowTpEd->text().trimmed().toStdString();
  opt.prefix = FlowIm_FlowHeadEd->text().trimmed().toStdString();
  opt.hasCode = FlowIm_FlowNoChk->isChecked();
  opt.hasGroups = FlowIm_GroupsChk->isChecked();
  {
    // Scoped as in AnoImport_GoBnClick: the log is written first, and the pasted names are cleared
    // only if the import did not throw.
    MemoLog log{FlowIm_MsgMo, {}};
    ImportFlowNames(*Dm, FlowImMo->toPlainText().toStdString(), opt, log.Fn());
  }
  FlowImMo->clear();
}

void TTransForm::FlowIm_ClearBnClick() {
  FlowImMo->clear();
  FlowIm_MsgMo->clear();
}

void TTransForm::Change_AcChkr_AcnoBnClick() {
  if (!AcDm) return;
  TJobGuard guard(this, "傳票更改");
  if (!guard.Started()) return;
  // Lives to the end of the handler, so its lines reach ToolMo after any error message has been
  // shown and the entries have been refreshed.
  MemoLog log{ToolMo, {}};
  try {
    // The three prefixes are passed untrimmed, unlike the codes on the other pages, so a space
    // typed in one of them becomes part of it.
    ChangeEntryAcnoPrefix(*AcDm, SrcAcnoHeadEd->text().toStdString(), TrgAcnoHeadEd->text().toStdString(),
                          SrcFlowNoHeadEd->text().toStdString(), UpdateAcNameChk->isChecked(), log.Fn());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // Runs after a failure as well as a success, so the open entries are read again either way; a
  // closed table is left closed.
  if (AcDm->AcChkr_.Active()) AcDm->AcChkr_.Refresh();
}

void TTransForm::AcChrk_AcNo_NoBlankBnClick() {
  if (!AcDm) return;
  TJobGuard guard(this, "傳票更改");
  if (!guard.Started()) return;
  MemoLog log{ToolMo, {}};
  try {
    RemoveAcnoFullWidthBlanks(*AcDm, log.Fn());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // The blanks are removed through the module and not through this open table, so it has to be
  // refreshed to show the new account numbers.
  if (AcDm->AcChkr_.Active()) AcDm->AcChkr_.Refresh();
}
