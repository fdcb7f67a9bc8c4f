// The organisation page 松原 › 奉獻轉入: a Sunday's offering sheet pasted from a spreadsheet
// becomes one journal voucher of credit entries (roster/Offering), on the accounts and names
// of the page's eight columns; the user completes its debit side on the voucher page.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "roster/Offering.h"

using namespace transui;

void TTransForm::BuildTolvImportPage() {
  QWidget* page = Page("TolvPgc_ImportTs");
  auto* box = new QVBoxLayout;
  PageLayout(page)->insertLayout(0, box, 10);

  auto* columns = new QGridLayout;
  box->addLayout(columns);
  columns->addWidget(Label(page, "各欄科目"), 0, 0, 2, 1, Qt::AlignTop);
  const auto& defaults = roster::offering::DefaultColumns();
  // Grid column 0 holds the label, so pair i goes to column i + 1 and column 9 takes the spare
  // width. The control names count from 1. DefaultColumns must give at least eight entries, as
  // they are read by index.
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i + 1);
    In4AcNoEd[i] = Edit(page, ("In4AcNoEd" + n).c_str(), 110);
    In4AcNameEd[i] = Edit(page, ("In4AcNameEd" + n).c_str(), 110);
    In4AcNoEd[i]->setText(QString::fromStdString(defaults[static_cast<size_t>(i)].acNo));
    In4AcNameEd[i]->setText(QString::fromStdString(defaults[static_cast<size_t>(i)].acName));
    columns->addWidget(In4AcNoEd[i], 0, i + 1);
    columns->addWidget(In4AcNameEd[i], 1, i + 1);
  }
  columns->setColumnStretch(9, 1);

  auto* tools = new QHBoxLayout;
  box->addLayout(tools);
  In4Rg = new TsRadioGroup("首欄", {"身分證", "流量代號", "流量名稱"}, page, 3);
  In4Rg->setObjectName("In4Rg");
  In4Rg->SetItemIndex(0);
  tools->addWidget(In4Rg);
  In4Bn = Button(page, "In4Bn", "excel奉獻\n區塊複製\n貼上後轉入傳票");
  // The caption has three lines, so the height is three text lines plus 16 pixels for the frame.
  In4Bn->setMinimumHeight(In4Bn->fontMetrics().height() * 3 + 16);
  tools->addWidget(In4Bn);
  In4ClearBn = Button(page, "In4ClearBn", "清空視窗");
  tools->addWidget(In4ClearBn, 0, Qt::AlignBottom);
  tools->addStretch(1);

  auto* memos = new QHBoxLayout;
  box->addLayout(memos, 1);
  CalcMo2 = new QPlainTextEdit(page);
  CalcMo2->setObjectName("CalcMo2");
  MsgMo2 = new QPlainTextEdit(page);
  MsgMo2->setObjectName("MsgMo2");
  memos->addWidget(CalcMo2, 1);
  memos->addWidget(MsgMo2, 1);

  connect(In4Bn, &QPushButton::clicked, this, [this] { In4BnClick(); });
  connect(In4ClearBn, &QPushButton::clicked, this, [this] { In4ClearBnClick(); });
}

// Returns -1 when a module is missing, the length question is cancelled or the job does not start;
// otherwise the result of ImportLedger.
int TTransForm::In4BnClick() {
  if (!AcDm || !Dm) return -1;
  using roster::offering::TFirst;
  roster::offering::TOptions o;
  for (size_t i = 0; i < 8; ++i)
    o.columns[i] = {Trim(In4AcNoEd[i]->text().toStdString()), Trim(In4AcNameEd[i]->text().toStdString())};
  MsgMo2->clear();
  const int first = In4Rg->ItemIndex();
  // Item 1 is the flow number, item 2 the flow name; anything else, also -1 for no choice, is read
  // as the identity number.
  o.first = first == 1 ? TFirst::FlowNo : first == 2 ? TFirst::FlowName : TFirst::Id;
  if (o.first == TFirst::FlowNo) {
    // Only flow numbers need the length of their main code. A cancel leaves before the job starts,
    // though the old messages are already cleared.
    const auto len = ui::Dialogs().Input("請指定流量代號 主碼長度", "流量代號 主碼長度  ", "4");
    if (!len) return -1;
    o.codeLen = roster::CodeLength(*len);
  }
  TJobGuard guard(this, "奉獻轉入");
  if (!guard.Started()) return -1;
  // Sends a line both to the message box and to the job's progress. It refers to guard, which
  // therefore has to be declared first and outlive the import.
  auto log = [this, &guard](const std::string& line) {
    MsgMo2->appendPlainText(QString::fromStdString(line));
    guard.Progress(line);
  };
  return roster::offering::ImportLedger(*AcDm, Dm->DmQ_, CalcMo2->toPlainText().toStdString(), o, log);
}

void TTransForm::In4ClearBnClick() {
  MsgMo2->clear();
  CalcMo2->clear();
}
