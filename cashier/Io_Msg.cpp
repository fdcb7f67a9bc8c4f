// The message page: the window's message memo, in which its batch jobs write their findings,
// and its save to a text file.
#include <QFile>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cashier/Io.h"
#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"
#include "roster/FlowPage.h"

// Puts the message memo on the left and the paste memo on the right, with three buttons above
// them. The flow-number button hands both memos to the flow page, while the offering button starts
// an import that reads the paste memo. Saving takes the message memo's text, ends its lines with
// CRLF, converts them to Big5 and replaces the chosen file.
void TIoForm::BuildMessagePage() {
  QWidget* page = Page("MsgTs");
  auto* grid = new QGridLayout(page);
  MsgMo2TextBn = new QPushButton("訊息存成文字檔", page);
  MsgMo2TextBn->setObjectName("MsgMo2TextBn");
  MsgMo = new QPlainTextEdit(page);
  MsgMo->setObjectName("MsgMo");
  CalcMo = new QPlainTextEdit(page);
  CalcMo->setObjectName("CalcMo");
  FlowNo_InBn = new QPushButton("流量代號貼入", page);
  FlowNo_InBn->setObjectName("FlowNo_InBn");
  In4Bn = new QPushButton("excel奉獻貼上後轉入憑單", page);
  In4Bn->setObjectName("In4Bn");
  grid->addWidget(MsgMo2TextBn, 0, 0);
  grid->addWidget(FlowNo_InBn, 0, 2);
  grid->addWidget(In4Bn, 0, 3);
  grid->addWidget(MsgMo, 1, 0, 1, 2);
  grid->addWidget(CalcMo, 1, 2, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(1, 1);
  connect(MsgMo2TextBn, &QPushButton::clicked, this, [this] { MsgMo2TextBnClick(); });
  connect(FlowNo_InBn, &QPushButton::clicked, this, [this] { FlowPage->FlowNo_InBnClick(CalcMo, MsgMo); });
  connect(In4Bn, &QPushButton::clicked, this, [this] { In4BnClick(); });
}

void TIoForm::MsgMo2TextBnClick() {
  const auto file = ui::Dialogs().Input("存成文字檔", "檔名  ", "Msg" + Trim(TodayYmd) + ".txt");
  if (!file) return;
  std::string text;
  // Splitting an empty text would still give one empty piece and write a lone CRLF, hence the
  // test. "a\nb" becomes "a\r\nb\r\n".
  if (!MsgMo->toPlainText().isEmpty())
    for (const QString& l : MsgMo->toPlainText().split('\n')) text += l.toStdString() + "\r\n";
  const std::string big5 = codec::Utf8ToBig5(text);
  QFile out(QString::fromStdString(*file));
  // Opened without the Text flag, so the CRLFs go out unchanged; a short write is reported like a
  // failed open.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(big5.data(), static_cast<qint64>(big5.size())) != static_cast<qint64>(big5.size()))
    ui::Dialogs().Message(out.errorString().toStdString(), "", ui::MsgKind::Error);
}
