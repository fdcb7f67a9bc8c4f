/*
 * Builds tab controls from lists of page definitions and finds a page again by its object name,
 * which serves as its key; the caption is only for display.
 */
#include "foundation/PageTabs.h"

#include <QTabWidget>
#include <QVBoxLayout>

void AddTabPages(QTabWidget* pgc, std::initializer_list<TPageDef> pages) {
  for (const TPageDef& p : pages) {
    auto* page = new QWidget;
    page->setObjectName(p.name);
    pgc->addTab(page, QString::fromUtf8(p.caption));
  }
}

QTabWidget* AddSubTabs(QWidget* page, const char* name) {
  auto* pgc = new QTabWidget(page);
  pgc->setObjectName(name);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(2, 2, 2, 2);
  lay->addWidget(pgc);
  return pgc;
}

QWidget* FindTabPage(const QWidget* window, const char* name) {
  // findChildren searches recursively, so controls nested inside pages are covered too; the first
  // match wins.
  for (QTabWidget* pgc : window->findChildren<QTabWidget*>())
    for (int i = 0; i < pgc->count(); ++i)
      if (pgc->widget(i)->objectName() == QLatin1String(name)) return pgc->widget(i);
  return nullptr;
}
