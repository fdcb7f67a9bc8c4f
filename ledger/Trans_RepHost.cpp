// The ledger window as the printed forms see it.
#include <QCheckBox>
#include <QLineEdit>

#include "foundation/BaseDmUnit.h"
#include "foundation/PaperSet.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "ledger/Trans.h"

// Answers the printed forms' questions from the window's controls and the global report settings,
// so the forms need not know the widgets. Each answer is read at the moment of the call, so a
// change on screen counts from the next question on. Check boxes and edits are found by member or
// by object name, and one that does not exist gives false, an empty text or a default number.
// HostMsg and HostCaption go the other way and write to the window.
bool TTransForm::HostNoPreview() const { return noPreviewChk && noPreviewChk->isChecked(); }
std::string TTransForm::HostRepTitle() const { return ::RepTitle; }
std::string TTransForm::HostRepFoot() const { return ::RepFoot; }
std::string TTransForm::HostPaperName() const { return ::PaperName; }
void TTransForm::HostMsg(const std::string& line) { AddMsg(line); }
void TTransForm::HostCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
bool TTransForm::HostPrnDate() const {
  auto* box = findChild<QCheckBox*>("Rep_PrnDateChk");
  return box && box->isChecked();
}

// The name is the edit's Qt object name, so renaming a widget silently turns its answer into an
// empty text.
std::string TTransForm::HostAcRepText(const std::string& edit) const {
  auto* ed = findChild<QLineEdit*>(QString::fromStdString(edit));
  return ed ? ed->text().toStdString() : std::string();
}
// An unknown box name counts as not ticked.
bool TTransForm::HostAcRepChecked(const std::string& box) const {
  auto* b = findChild<QCheckBox*>(QString::fromStdString(box));
  return b && b->isChecked();
}
FontSpec TTransForm::HostAcRepFont() const { return ::AcRepFont; }
FontSpec TTransForm::HostAcRepTitleFont() const { return ::AcRepTitleFont; }
std::string TTransForm::HostAcRepPaperName() const { return ::AcRepPaperName; }
bool TTransForm::HostUsbPrinter() const { return ::UsbPrinter; }
int TTransForm::HostOutBin() const { return ::OutBin; }
double TTransForm::HostAcRepBandWidthMm() const { return AcRepBandWidth(); }

// A missing edit or a text that is no number means no extra margin, unlike the left margins below,
// which fall back to 5.08.
double TTransForm::HostBottomMarginMm() const {
  auto* e = Ctl<QLineEdit>("Paper_BottomMarginEd");
  return e ? SafeStrToFloat(e->text().toStdString(), 0) : 0;
}
double TTransForm::HostDailyLeftMarginMm() const {
  auto* e = Ctl<QLineEdit>("DailyRep_LeftMarginEd");
  // The default stands twice because there are two cases: the first covers text that does not
  // parse, the second a missing edit. 5.08 mm is 0.2 inch.
  return e ? SafeStrToFloat(e->text().toStdString(), 5.08) : 5.08;
}
bool TTransForm::HostTktRepDueDate() const { return TktRep_TktDayChk && TktRep_TktDayChk->isChecked(); }
bool TTransForm::HostTktRepBankAcc() const { return TktRep_BankAccChk && TktRep_BankAccChk->isChecked(); }
double TTransForm::HostDetailLeftMarginMm() const {
  auto* e = Ctl<QLineEdit>("DetailRep_LeftMarginEd");
  return e ? SafeStrToFloat(e->text().toStdString(), 5.08) : 5.08;
}
// Searches by object name in the same way as HostAcRepChecked, for the receipt's boxes.
bool TTransForm::HostReceiptChecked(const std::string& box) const {
  auto* b = findChild<QCheckBox*>(QString::fromStdString(box));
  return b && b->isChecked();
}
std::string TTransForm::HostReceiptText(const std::string& edit) const {
  auto* e = findChild<QLineEdit*>(QString::fromStdString(edit));
  return e ? e->text().toStdString() : std::string();
}

// Lists, labels and counterparty reports.
std::string TTransForm::HostPaperRgText() const { return PaperRg ? PaperRg->CurrentText() : ::PaperName; }
// The box is optional: without it the answer is false.
bool TTransForm::HostFlowQryMultiPc() const {
  auto* box = findChild<QCheckBox*>("FlowQry_MultiPcChk");
  return box && box->isChecked();
}
bool TTransForm::HostFlowAc2Text() const {
  auto* box = findChild<QCheckBox*>("FlowAc2TextChk");
  return box && box->isChecked();
}
