// The maintenance page 訊息: the message memo long jobs write into, the paste memo of the
// import tools, and their buttons.
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/BaseDmUnit.h"
#include "foundation/PageTabs.h"
#include "ledger/Trans.h"
#include "roster/FlowPage.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

// Builds the page and handles its buttons: the left memo collects job messages, the right one
// takes pasted rows, and the buttons clear, save or import. Every button's handler is wired
// through a lambda that reads the members at click time, so the import button hands both memos to
// FlowPage as they are then. Clearing empties both memos. Saving writes only the message memo,
// under a short heading, to a file the user picks.
void TTransForm::BuildMessagePage() {
  QWidget* page = Page("MatnPgc_MsgTs");
  auto* lay = new QHBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);
  MsgMo = new QPlainTextEdit(page);
  MsgMo->setObjectName("MsgMo");
  CalcMo = new QPlainTextEdit(page);
  CalcMo->setObjectName("CalcMo");
  auto* buttons = new QVBoxLayout;
  // Adds each button below the earlier ones, so the order of the calls is the order on screen. The
  // captions are UTF-8 literals, hence fromUtf8.
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), page);
    b->setObjectName(name);
    buttons->addWidget(b);
    return b;
  };
  MsgMoClearBn = button("MsgMoClearBn", "清除訊息");
  MsgMoTxtBn = button("MsgMoTxtBn", "訊息存檔");
  QryFormBn = button("QryFormBn", "SQL視窗");
  Ano_InBn = button("Ano_InBn", "會計科目轉入");
  AcRep_OutbinBn = button("AcRep_OutbinBn", "印表機訊息");
  FlowNo_InBn = button("FlowNo_InBn", "流量代號轉入");
  buttons->addStretch(1);
  lay->addWidget(MsgMo, 3);
  auto* calc = new QVBoxLayout;
  auto* calcLb = new QLabel("會計科目 格式，從excel緊鄰兩欄，複製下來，貼入下方視窗：科目編號 科目名稱", page);
  calcLb->setObjectName("CalcMoLb");
  calcLb->setWordWrap(true);
  calc->addWidget(calcLb);
  auto* flowLb = new QLabel("流量代號 格式，從excel緊鄰兩欄，複製下來，貼入下方視窗：流量編號 流量名稱", page);
  flowLb->setObjectName("CalcMoFlowLb");
  flowLb->setWordWrap(true);
  calc->addWidget(flowLb);
  calc->addWidget(CalcMo, 1);
  lay->addLayout(calc, 2);
  lay->addLayout(buttons);
  // The console is a later unit's; its button works once it has installed itself.
  QryFormBn->setEnabled(static_cast<bool>(QryFormHook));
  connect(MsgMoClearBn, &QPushButton::clicked, this, [this] { MsgMoClearBnClick(); });
  connect(MsgMoTxtBn, &QPushButton::clicked, this, [this] { MsgMoTxtBnClick(); });
  connect(QryFormBn, &QPushButton::clicked, this, [this] { QryFormBnClick(); });
  connect(Ano_InBn, &QPushButton::clicked, this, [this] { Ano_InBnClick(); });
  connect(FlowNo_InBn, &QPushButton::clicked, this, [this] { FlowPage->FlowNo_InBnClick(CalcMo, MsgMo); });
}

void TTransForm::MsgMoClearBnClick() {
  MsgMo->clear();
  CalcMo->clear();
}

void TTransForm::MsgMoTxtBnClick() {
  const auto file = ui::Dialogs().SaveFile("訊息存檔", "訊息.txt", "Text (*.txt)");
  // A cancelled file dialog yields no name, and nothing is written.
  if (!file) return;
  std::string text = RepTitle + "  流量名稱  同名清單  \r\n";
  text += "單位名稱 : " + CoName + "  產生日期 : " + TodayYmd + " \r\n";
  text += "\r\n";
  const QStringList lines = MsgMo->toPlainText().split('\n');
  // Splitting an empty text still gives one empty line, so an empty memo is skipped to avoid a
  // stray blank line.
  if (!MsgMo->toPlainText().isEmpty())
    for (const QString& l : lines) text += l.toStdString() + "\r\n";
  QFile out(QString::fromStdString(*file));
  // The size checked below is that of the Big5 bytes, not of the UTF-8 text, whose Chinese
  // characters take more bytes.
  const std::string big5 = codec::Utf8ToBig5(text);
  // Truncate replaces an existing file. A write that stores fewer bytes than asked counts as a
  // failure, like a failed open.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(big5.data(), static_cast<qint64>(big5.size())) != static_cast<qint64>(big5.size())) {
    ui::Dialogs().Message(out.errorString().toStdString(), "", ui::MsgKind::Error);
    return;
  }
  out.close();
  ui::Dialogs().Message(Format("%s 產生完成", *file));
}

void TTransForm::QryFormBnClick() {
  if (QryFormHook) QryFormHook(*this);
}
