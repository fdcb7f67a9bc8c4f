// The backup and maintenance window shell: its pages and the page chosen by the run mode.
#include "maintenance/Aback.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/Qln.h"

TAbackForm* AbackForm = nullptr;

TAbackForm::TAbackForm(QWidget* parent) : QDialog(parent) {
  setObjectName("AbackForm");
  setWindowTitle("資料備份 : 請先關閉所有機台程式,回到桌面或關機.");
  resize(640, 480);

  Pgc = new QTabWidget(this);
  Pgc->setObjectName("Pgc");
  struct PageDef {
    const char* name;
    const char* caption;
  };
  for (const PageDef& p : {PageDef{"BackupTs", "備份"}, PageDef{"ReBuildTs", "重整"}, PageDef{"WkTs", "維護"},
                           PageDef{"NewTs", "New"}}) {
    auto* page = new QWidget;
    page->setObjectName(p.name);
    Pgc->addTab(page, QString::fromUtf8(p.caption));
  }
  ChkDataStruBn = new QPushButton(QString::fromUtf8("檢查 資料結構"), Page("WkTs"));
  ChkDataStruBn->setObjectName("ChkDataStruBn");
  ChkDataStruBn->setGeometry(12, 12, 120, 32);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Pgc);
  Pgc->setCurrentWidget(Page("BackupTs"));

  QlnAbackWindow = this;
}

TAbackForm::~TAbackForm() {
  if (QlnAbackWindow == this) QlnAbackWindow = nullptr;
  if (AbackForm == this) AbackForm = nullptr;
}

QWidget* TAbackForm::Page(const char* name) const {
  for (int i = 0; i < Pgc->count(); ++i)
    if (Pgc->widget(i)->objectName() == QLatin1String(name)) return Pgc->widget(i);
  return nullptr;
}

void TAbackForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TAbackForm::FormShow() {
  QPalette pal = ChkDataStruBn->palette();
  pal.setColor(QPalette::ButtonText, Qt::black);
  if (RunMode == "Maintain") {
    Pgc->setCurrentWidget(Page("WkTs"));
    if (NeedStruUpdate) pal.setColor(QPalette::ButtonText, Qt::red);
  } else if (RunMode == "Exit") {
    Pgc->setCurrentWidget(Page("BackupTs"));
  } else {
    Pgc->setCurrentWidget(Page("ReBuildTs"));
  }
  ChkDataStruBn->setPalette(pal);
}
