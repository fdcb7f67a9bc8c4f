// The ledger window as the printed forms see it.
#include <QCheckBox>

#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "ledger/Trans.h"

bool TTransForm::HostNoPreview() const { return noPreviewChk && noPreviewChk->isChecked(); }
std::string TTransForm::HostRepTitle() const { return ::RepTitle; }
std::string TTransForm::HostRepFoot() const { return ::RepFoot; }
std::string TTransForm::HostPaperName() const { return ::PaperName; }
void TTransForm::HostMsg(const std::string& line) { AddMsg(line); }
void TTransForm::HostCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
bool TTransForm::HostTktRepDueDate() const { return TktRep_TktDayChk && TktRep_TktDayChk->isChecked(); }
bool TTransForm::HostTktRepBankAcc() const { return TktRep_BankAccChk && TktRep_BankAccChk->isChecked(); }
bool TTransForm::HostRepPrnDate() const {
  auto* box = findChild<QCheckBox*>(QStringLiteral("Rep_PrnDateChk"));
  return box && box->isChecked();
}
