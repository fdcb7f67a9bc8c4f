// The cashier window as the printed forms see it. The window has no 直接列印 box of its own
// yet: the program-wide choice of the ledger window's box stands for it.
#include <QPlainTextEdit>

#include "cashier/Io.h"
#include "data/EraseForm.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"

bool TIoForm::HostNoPreview() const { return RepNoPreview; }
std::string TIoForm::HostRepTitle() const { return ::RepTitle; }
std::string TIoForm::HostRepFoot() const { return ::CoRepFoot; }
std::string TIoForm::HostPaperName() const { return ::IoPaperName; }
void TIoForm::HostMsg(const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); }
void TIoForm::HostCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
