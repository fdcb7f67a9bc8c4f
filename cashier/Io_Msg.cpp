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

void TIoForm::BuildMessagePage() {
  QWidget* page = Page("MsgTs");
  auto* grid = new QGridLayout(page);
  MsgMo2TextBn = new QPushButton("訊息存成文字檔", page);
  MsgMo2TextBn->setObjectName("MsgMo2TextBn");
  MsgMo = new QPlainTextEdit(page);
  MsgMo->setObjectName("MsgMo");
  grid->addWidget(MsgMo2TextBn, 0, 0);
  grid->addWidget(MsgMo, 1, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  connect(MsgMo2TextBn, &QPushButton::clicked, this, [this] { MsgMo2TextBnClick(); });
}

void TIoForm::MsgMo2TextBnClick() {
  const auto file = ui::Dialogs().Input("存成文字檔", "檔名  ", "Msg" + Trim(TodayYmd) + ".txt");
  if (!file) return;
  std::string text;
  if (!MsgMo->toPlainText().isEmpty())
    for (const QString& l : MsgMo->toPlainText().split('\n')) text += l.toStdString() + "\r\n";
  const std::string big5 = codec::Utf8ToBig5(text);
  QFile out(QString::fromStdString(*file));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(big5.data(), static_cast<qint64>(big5.size())) != static_cast<qint64>(big5.size()))
    ui::Dialogs().Message(out.errorString().toStdString(), "", ui::MsgKind::Error);
}
