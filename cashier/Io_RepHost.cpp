// The cashier window as the printed forms see it.
#include <QCheckBox>
#include <QPlainTextEdit>

#include "cashier/Io.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"

// Answers a printed form's questions about preview, titles, paper and print date from this
// window's check boxes and the global settings, and passes its messages to the memo and its
// captions to the title. A null check box counts as unticked.
bool TIoForm::HostNoPreview() const { return Io_noPreviewChk && Io_noPreviewChk->isChecked(); }
std::string TIoForm::HostRepTitle() const { return ::RepTitle; }
std::string TIoForm::HostRepFoot() const { return ::CoRepFoot; }
std::string TIoForm::HostPaperName() const { return ::IoPaperName; }
void TIoForm::HostMsg(const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); }
void TIoForm::HostCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
bool TIoForm::HostPrnDate() const { return Io_PrnDateChk && Io_PrnDateChk->isChecked(); }
std::string TIoForm::HostIoRepPaperName() const { return ::IoRepPaperName; }
bool TIoForm::HostIoRepPrnDate() const { return IoRep_DateChk && IoRep_DateChk->isChecked(); }
