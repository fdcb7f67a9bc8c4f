// The cashier window shell: its page controls and pages.
#include "cashier/Io.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/PageTabs.h"
#include "foundation/Qln.h"

bool IoFormReady = false;
TIoForm* IoForm = nullptr;

TIoForm::TIoForm(QWidget* parent) : QDialog(parent) {
  IoFormReady = true;
  setObjectName("IoForm");
  setWindowTitle("財務會計系統");
  resize(1000, 700);

  Pgc = new QTabWidget(this);
  Pgc->setObjectName("Pgc");
  AddTabPages(Pgc, {{"IoTs", "收支憑單"},
                    {"IoDayTs", "日記帳"},
                    {"TktTs", "票據"},
                    {"TaxTs", "稅務"},
                    {"BankTs", "銀行帳號"},
                    {"FirmTs", "廠商"},
                    {"CustTs", "客戶"},
                    {"FlowTs", "流量代號"},
                    {"RmnyTs", "餘額"},
                    {"RepAllTs", "RepAll"},
                    {"ManTs", "維護"},
                    {"QryFlowTs", "查名冊"}});
  ManPgc = AddSubTabs(Page("ManTs"), "ManPgc");
  AddTabPages(ManPgc, {{"BatchTs", "設定"},
                       {"MsgTs", "訊息"},
                       {"DocTs", "說明"},
                       {"AnoTs", "科目"},
                       {"QryTs", "Qry"},
                       {"CoTs", "公司"}});

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Pgc);

  QlnIoWindow = this;
}

TIoForm::~TIoForm() {
  if (QlnIoWindow == this) QlnIoWindow = nullptr;
  if (IoForm == this) IoForm = nullptr;
  IoFormReady = false;
}

QWidget* TIoForm::Page(const char* name) const { return FindTabPage(this, name); }
