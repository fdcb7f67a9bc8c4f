// The cashier window shell: its page controls and pages.
#include "cashier/Io.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/Qln.h"

bool IoFormReady = false;
TIoForm* IoForm = nullptr;

namespace {

struct PageDef {
  const char* name;
  const char* caption;
};

void AddPages(QTabWidget* pgc, std::initializer_list<PageDef> pages) {
  for (const PageDef& p : pages) {
    auto* page = new QWidget;
    page->setObjectName(p.name);
    pgc->addTab(page, QString::fromUtf8(p.caption));
  }
}

}  // namespace

TIoForm::TIoForm(QWidget* parent) : QDialog(parent) {
  IoFormReady = true;
  setObjectName("IoForm");
  setWindowTitle("財務會計系統");
  resize(1000, 700);

  Pgc = new QTabWidget(this);
  Pgc->setObjectName("Pgc");
  AddPages(Pgc, {{"IoTs", "收支憑單"},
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
  QWidget* man = Page("ManTs");
  ManPgc = new QTabWidget(man);
  ManPgc->setObjectName("ManPgc");
  auto* manLay = new QVBoxLayout(man);
  manLay->setContentsMargins(2, 2, 2, 2);
  manLay->addWidget(ManPgc);
  AddPages(ManPgc, {{"BatchTs", "設定"}, {"MsgTs", "訊息"}, {"DocTs", "說明"}, {"AnoTs", "科目"}, {"QryTs", "Qry"}, {"CoTs", "公司"}});

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Pgc);

  QlnIoWindow = this;
}

TIoForm::~TIoForm() {
  if (QlnIoWindow == this) QlnIoWindow = nullptr;
  if (IoForm == this) IoForm = nullptr;
  IoFormReady = false;
}

QWidget* TIoForm::Page(const char* name) const {
  for (QTabWidget* pgc : findChildren<QTabWidget*>())
    for (int i = 0; i < pgc->count(); ++i)
      if (pgc->widget(i)->objectName() == QLatin1String(name)) return pgc->widget(i);
  return nullptr;
}
