// The roster's statistics page 統計列印: the counterparty detail report of both windows, the
// cashier's annual amounts-by-counterparty list, and the ledger's two repair tools on the
// journal entries (roster rows from the entries' codes, the roster groups into the entries).
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "platform/ui/Dialogs.h"
#include "printing/FlowRep.h"
#include "printing/RepFlowMny.h"
#include "printing/RepForm.h"
#include "roster/FlowPage.h"

namespace roster {

namespace {

TsEdit* StatEdit(QWidget* parent, const char* name, const char* text, int width = 90) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setFixedWidth(width);
  e->setText(QString::fromUtf8(text));
  return e;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

// A control that was not created reads as empty text, the same as a blank one.
std::string T(const TsEdit* e) { return e ? Trim(e->text().toStdString()) : std::string(); }

}  // namespace

// The left column, with the detail report, is the same in both windows apart from captions, names
// and starting values. The right column holds the repair tools in the ledger and the annual list
// in the other window, so the RsReceipt and RsDetail controls are not created for the ledger.
void TFlowPage::BuildStatsPage() {
  const bool ledger = IsLedger();
  auto* page = new QWidget;
  page->setObjectName("FlowPgc2_StatTs");
  // Tab positions count from 0, so this becomes the third tab and moves later ones along; with
  // fewer than two tabs present, Qt puts it at the end.
  FlowPgc2->insertTab(2, page, QString::fromUtf8("統計列印"));
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(4, 4, 4, 4);
  auto* g = new QGridLayout;
  outer->addLayout(g);
  int row = 0;
  // Fills the four columns of one grid row and then moves the shared row counter on, so the order
  // of the calls is the order on the page.
  auto pair = [&](const char* caption, TsEdit* a, TsEdit* b) {
    g->addWidget(new QLabel(QString::fromUtf8(caption), page), row, 0);
    g->addWidget(a, row, 1);
    g->addWidget(new QLabel("~", page), row, 2);
    g->addWidget(b, row, 3);
    ++row;
  };
  FlowRep_Date1Ed = StatEdit(page, ledger ? "FlowRep_AcDate1Ed" : "FlowRep_IoDate1Ed", "");
  FlowRep_Date2Ed = StatEdit(page, ledger ? "FlowRep_AcDate2Ed" : "FlowRep_IoDate2Ed", "");
  // The ledger starts with blank ranges, the other window with filled ones. In plain character
  // order 1z comes after 1101 and 1999, so 1 to 1z spans the account codes that begin with 1 and
  // go on with digits.
  FlowRep_FlowNo1Ed = StatEdit(page, "FlowRep_FlowNo1Ed", ledger ? "" : "0");
  FlowRep_FlowNo2Ed = StatEdit(page, "FlowRep_FlowNo2Ed", ledger ? "" : "z");
  FlowRep_Acno1Ed = StatEdit(page, "FlowRep_Acno1Ed", ledger ? "" : "1");
  FlowRep_Acno2Ed = StatEdit(page, "FlowRep_Acno2Ed", ledger ? "" : "1z");
  FlowRep_GroupsEd = StatEdit(page, "FlowRep_GroupsEd", "");
  pair(ledger ? "傳票日期起迄" : "憑單日期起迄", FlowRep_Date1Ed, FlowRep_Date2Ed);
  pair("流量代號起迄", FlowRep_FlowNo1Ed, FlowRep_FlowNo2Ed);
  pair("科目起迄", FlowRep_Acno1Ed, FlowRep_Acno2Ed);
  g->addWidget(new QLabel(QString::fromUtf8("某一群組"), page), row, 0);
  g->addWidget(FlowRep_GroupsEd, row, 1);
  ++row;
  // The position of a choice is the number handed to the report: 0 for the code, 1 for the code
  // with the second code, 2 for the group. Reordering the captions would change what is printed.
  FlowRep_Rg = new TsRadioGroup("統計分組方式", {"流量代號", "流量代號+流量代號2", "群組"}, page, 3);
  FlowRep_Rg->setObjectName("FlowRep_Rg");
  FlowRep_Rg->SetItemIndex(0);
  g->addWidget(FlowRep_Rg, row, 0, 1, 4);
  ++row;
  FlowAc2TextChk = new QCheckBox(QString::fromUtf8("列印後存成文字檔"), page);
  FlowAc2TextChk->setObjectName("FlowAc2TextChk");
  FlowAcChkrRepBn = Button(page, "FlowAcChkrRepBn", "統計表列印");
  g->addWidget(FlowAc2TextChk, row, 0, 1, 2);
  g->addWidget(FlowAcChkrRepBn, row, 2, 1, 2);
  ++row;
  g->setRowStretch(row, 1);

  auto* right = new QGridLayout;
  outer->addSpacing(24);
  outer->addLayout(right);
  outer->addStretch(1);
  // Both buttons are created in either window, so the connections at the end need no test for
  // null.
  AcChkr_to_FlowBn = Button(page, "AcChkr_to_FlowBn", "由分錄  補入 流量代號");
  Flow_Fill_AcChkr_GroupsBn = Button(page, "Flow_Fill_AcChkr_GroupsBn", "傳票分錄補填群組");
  int r = 0;
  if (ledger) {
    right->addWidget(AcChkr_to_FlowBn, r, 0);
    // The counter moves on only here, after its use, so the note lands in the same row as the
    // button before it.
    right->addWidget(new QLabel(QString::fromUtf8("(需要較長時間)"), page), r++, 1);
    right->addWidget(Flow_Fill_AcChkr_GroupsBn, r++, 0);
  } else {
    // These two are in no layout in this window. As children of the page they would otherwise show
    // up at its top left corner, over the other controls.
    for (QPushButton* b : {AcChkr_to_FlowBn, Flow_Fill_AcChkr_GroupsBn}) {
      b->setVisible(false);
      b->setEnabled(false);
    }
    RsReceipt_YearEd = StatEdit(page, "RsReceipt_YearEd", "", 60);
    RsReceipt_Acno1Ed = StatEdit(page, "RsReceipt_Acno1Ed", "1");
    RsReceipt_Acno2Ed = StatEdit(page, "RsReceipt_Acno2Ed", "1z");
    RsReceipt_FlowNo1Ed = StatEdit(page, "RsReceipt_FlowNo1Ed", "0");
    RsReceipt_FlowNo2Ed = StatEdit(page, "RsReceipt_FlowNo2Ed", "z");
    RsDetail_TitleEd = StatEdit(page, "RsDetail_TitleEd", "年度流量明細表", 180);
    RsDetail_NewPageChk = new QCheckBox(QString::fromUtf8("依不同流量代號 自動分頁"), page);
    RsDetail_NewPageChk->setObjectName("RsDetail_NewPageChk");
    RsDetail_PrnBn = Button(page, "RsDetail_PrnBn", "年度 流量 明細表");
    // With one control, it spans the three columns that a range uses for its two edits and the
    // "~".
    auto line = [&](const char* caption, QWidget* a, QWidget* b = nullptr) {
      right->addWidget(new QLabel(QString::fromUtf8(caption), page), r, 0);
      right->addWidget(a, r, 1, 1, b ? 1 : 3);
      if (b) {
        right->addWidget(new QLabel("~", page), r, 2);
        right->addWidget(b, r, 3);
      }
      ++r;
    };
    line("年度", RsReceipt_YearEd);
    line("會計科目起迄", RsReceipt_Acno1Ed, RsReceipt_Acno2Ed);
    line("流量代號起迄", RsReceipt_FlowNo1Ed, RsReceipt_FlowNo2Ed);
    line("標題", RsDetail_TitleEd);
    right->addWidget(RsDetail_NewPageChk, r++, 0, 1, 4);
    right->addWidget(RsDetail_PrnBn, r++, 0, 1, 2);
    // Connected inside this branch, since the button does not exist in the ledger.
    connect(RsDetail_PrnBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { RsDetail_PrnBnClick(); }); });
  }
  right->setRowStretch(r, 1);

  // An exception must not leave a slot and run into Qt's event handling, and AcChkr_to_FlowBnClick
  // throws when its query fails, so the handlers have to stay inside ShowingErrors.
  connect(FlowAcChkrRepBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { FlowAcChkrRepBnClick(); }); });
  connect(AcChkr_to_FlowBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { AcChkr_to_FlowBnClick(); }); });
  connect(Flow_Fill_AcChkr_GroupsBn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { Flow_Fill_AcChkr_GroupsBnClick(); }); });
}

// ---------------------------------------------------------------------------------------
// The two reports
// ---------------------------------------------------------------------------------------

void TFlowPage::FlowAcChkrRepBnClick() {
  // CheckDate may rewrite these copies, and the report takes them rather than reading the edits
  // again, because T would trim the result. A refused date ends the method before any report is
  // opened.
  std::string d1 = T(FlowRep_Date1Ed), d2 = T(FlowRep_Date2Ed);
  for (auto [text, edit] : {std::pair{&d1, FlowRep_Date1Ed}, std::pair{&d2, FlowRep_Date2Ed}}) {
    if (text->empty()) continue;  // no bound
    if (!CheckDate(*text, true)) return;
    edit->setText(QString::fromStdString(*text));
  }
  // With no choice made the index is negative; the report then groups by code, as for 0.
  const int groupBy = FlowRep_Rg->ItemIndex() < 0 ? 0 : FlowRep_Rg->ItemIndex();
  printing::WithForm(FlowRepForm, [&](TFlowRepForm& f) {
    // The dates as the check normalised them (a leading blank belongs to the date).
    f.PrintFlowDetail(IsLedger() ? "Trans" : "Io", T(FlowRep_FlowNo1Ed), T(FlowRep_FlowNo2Ed), d1, d2, T(FlowRep_Acno1Ed), T(FlowRep_Acno2Ed), T(FlowRep_GroupsEd), groupBy);
  });
}

void TFlowPage::RsDetail_PrnBnClick() {
  // Null in the ledger, where BuildStatsPage does not create the controls of this list.
  if (!RsReceipt_YearEd) return;
  std::string year = T(RsReceipt_YearEd);
  if (!CheckYear(year, true)) return;
  RsReceipt_YearEd->setText(QString::fromStdString(year));
  // The margin edit belongs to the window and not to this page, so it may be missing; the report
  // then gets "10".
  const TsEdit* bottom = WindowControl<TsEdit>("Io_Paper_BottomMarginEd");
  printing::WithForm(RepFlowMnyForm, [&](TRepFlowMnyForm& f) {
    f.PrintFlowAmounts("Io", year, T(RsReceipt_Acno1Ed), T(RsReceipt_Acno2Ed), T(RsReceipt_FlowNo1Ed),
                       T(RsReceipt_FlowNo2Ed), bottom ? T(bottom) : "10", T(RsDetail_TitleEd),
                       RsDetail_NewPageChk->isChecked());
  });
}

// ---------------------------------------------------------------------------------------
// Repair tools (ledger)
// ---------------------------------------------------------------------------------------

void TFlowPage::AcChkr_to_FlowBnClick() {
  if (!Dm || !IsLedger()) return;
  if (!ui::Dialogs().Confirm("由 傳票分錄 取得 流量代號")) return;
  struct Combination {
    std::string co, tp, no, name;
  };
  // The combinations are read completely and the query is closed before the first insert. That
  // also gives the total for the progress steps.
  std::vector<Combination> found;
  {
    TsQuery& q = Dm->DmQ_;
    // There is no condition on the current company and pair: the entries of all of them are read,
    // unlike in the group fill below. The name is part of the distinct list, so a code used with
    // two names appears twice, in name order.
    if (q.OpenSql(" select distinct CoNo, Tp, FlowNo, FlowName from AcChkr "
                  " where CoNo <> '' and Tp <> '' and FlowNo <> '' and FlowName <> '' "
                  " order by CoNo, Tp, FlowNo, FlowName "))
      for (q.First(); !q.Eof(); q.Next())
        found.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString()});
    // Taken before the close. It separates a failed query from one without rows, which ends in the
    // message below instead.
    const std::string error = q.SqlError();
    q.CloseIfOpen();
    if (!error.empty()) throw std::runtime_error(error);
  }
  if (found.empty()) {
    ui::Dialogs().Message("it is empty");
    return;
  }
  // The callback may be unset or return null; the lines are then dropped and the work goes on.
  QPlainTextEdit* memo = MessageMemo ? MessageMemo() : nullptr;
  auto log = [memo](const std::string& line) {
    if (memo) memo->appendPlainText(QString::fromStdString(line));
  };
  // Created after the question and the reading, and asked before the first write: when the job
  // cannot start, the roster is unchanged.
  TJobGuard guard(window_, "由分錄 補入 流量代號");
  if (!guard.Started()) return;
  TsQuery& q = Dm->DmQ7_;
  long done = 0;
  for (const Combination& c : found) {
    const std::string label = "[" + c.co + "][" + c.tp + "][" + c.no + "][" + c.name + "]";
    const std::vector<db::Value> key{db::Value(c.co), db::Value(c.tp), db::Value(c.no), db::Value(c.name)};
    // The fixed group text 分錄補入 marks the rows this tool added, so they can be found in the roster
    // later.
    if (q.RunSql(" insert into Flow (CoNo, Tp, FlowNo, FlowName, Groups) values (:CoNo, :Tp, :FlowNo, :FlowName, '分錄補入') ",
                 key)) {
      log("insert Ok : " + label);
    } else {
      log("insert Fail : " + label);
      // After a refused insert the name is filled in only where the roster row has a blank one, so
      // a name already there is kept. If A01 comes with names X and Y and the roster refuses a
      // second A01, X goes in first and Y changes nothing. The name comes first in this statement,
      // so the key list cannot be used for it.
      const bool updated = q.RunSql(" update Flow set FlowName = :FlowName where CoNo = :CoNo and Tp = :Tp "
                                    " and FlowNo = :FlowNo and FlowName = '' ",
                                    {db::Value(c.name), db::Value(c.co), db::Value(c.tp), db::Value(c.no)});
      log((updated ? "update Ok : " : "update Fail : ") + label);
    }
    // Counts refused combinations too, so the last step reaches the total. A failure on one
    // combination does not end the loop.
    guard.Step(++done, static_cast<long>(found.size()));
  }
  q.CloseIfOpen();
  if (Flow().Active()) Flow().Refresh();
}

// Copies the roster's groups into the journal entries of the current company and pair with a
// single update. Groups already present in the entries are overwritten, also by a blank one from
// the roster.
void TFlowPage::Flow_Fill_AcChkr_GroupsBnClick() {
  if (!Dm || !IsLedger()) return;
  bool ok = false;
  {
    // The block ends the guard before the message or the refresh below; ok is declared outside it
    // to carry the result over.
    TJobGuard guard(window_, "傳票分錄補填群組");
    if (!guard.Started()) return;
    TsQuery& q = Dm->DmQ7_;
    // The exists condition repeats that of the inner select for a reason: without it an entry
    // whose code has no roster row would get a null group, as the select finds nothing for it.
    // With it, such entries keep the group they have.
    ok = q.RunSql(" update AcChkr set Groups = (select f.Groups from Flow f where f.CoNo = AcChkr.CoNo "
                  " and f.Tp = AcChkr.Tp and f.FlowNo = AcChkr.FlowNo) "
                  " where CoNo = :CoNo and Tp = :Tp and exists (select 1 from Flow f where f.CoNo = AcChkr.CoNo "
                  " and f.Tp = AcChkr.Tp and f.FlowNo = AcChkr.FlowNo) ",
                  {db::Value(CurCoNo), db::Value(CurTp)});
    q.CloseIfOpen();
  }
  if (!ok) {
    ui::Dialogs().Message("補填失敗");
    return;
  }
  // The entries on screen were read before the update, so they are read again to show the new
  // groups.
  if (Entries().Active()) Entries().Refresh();
}

}  // namespace roster
