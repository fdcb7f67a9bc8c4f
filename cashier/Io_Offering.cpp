// The message page's offering sheet: a Sunday's offerings pasted into the paste memo become
// one receipt voucher of 現收 lines on the company's cash account (roster/Offering), dated by
// the voucher page's date edit.
#include <QPlainTextEdit>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"
#include "roster/Offering.h"

int TIoForm::In4BnClick() {
  if (!Dm) return -1;
  const auto lead = ui::Dialogs().Input("請指定前導碼", "請指定前導碼  ", "01");
  if (!lead) return -1;
  const auto len = ui::Dialogs().Input("請指定主碼長度", "請指定主碼長度  ", "4");
  if (!len) return -1;
  const std::string cashAcNo = Trim(CashAcNo);
  if (cashAcNo.size() < 2) {
    ui::Dialogs().Message("請到 公司流量 頁，指定 現金科目。");
    return -1;
  }
  roster::offering::TOptions o;
  o.first = roster::offering::TFirst::Cashier;
  o.lead = Trim(*lead);
  o.codeLen = roster::CodeLength(*len);
  const std::string cashAcName = roster::offering::CashAccountName(Dm->DmQ_, cashAcNo);
  // The header's type comes from the voucher page's choice; a wrong date there stops here.
  IoTypeRg->SetItemIndex(0);
  if (!IoTypeRgClick()) return -1;
  MsgMo->clear();
  TJobGuard guard(this, "奉獻轉入");
  if (!guard.Started()) return -1;
  auto log = [this, &guard](const std::string& line) {
    MsgMo->appendPlainText(QString::fromStdString(line));
    guard.Progress(line);
  };
  return roster::offering::ImportCashier(*Dm, Dm->DmQ_, CalcMo->toPlainText().toStdString(), o, cashAcNo, cashAcName,
                                         log);
}
