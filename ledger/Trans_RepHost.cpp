// The ledger window as the printed forms see it.
#include <QCheckBox>
#include <QLineEdit>

#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "ledger/Trans.h"

bool TTransForm::HostNoPreview() const { return noPreviewChk && noPreviewChk->isChecked(); }
std::string TTransForm::HostRepTitle() const { return ::RepTitle; }
std::string TTransForm::HostRepFoot() const { return ::RepFoot; }
std::string TTransForm::HostPaperName() const { return ::PaperName; }
void TTransForm::HostMsg(const std::string& line) { AddMsg(line); }
void TTransForm::HostCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
double TTransForm::HostBottomMarginMm() const {
  auto* e = findChild<QLineEdit*>("Paper_BottomMarginEd");
  return e ? SafeStrToFloat(e->text().toStdString(), 0) : 0;
}
bool TTransForm::HostPrintDate() const {
  auto* c = findChild<QCheckBox*>("Rep_PrnDateChk");
  return c && c->isChecked();
}
