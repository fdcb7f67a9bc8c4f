// The maintenance sub-pages the window's messages send users to: 公司 (the company rows:
// cash account, opening amounts, numbers), 科目 (the pair's chart) and 說明 (the help texts).
// The rows' rules are their data modules'.
#include <QVBoxLayout>

#include "cashier/Io.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"

void TIoForm::BuildMaintenancePages() {
  struct PageGrid {
    const char* page;
    const char* grid;
    const char* nav;
    db::DataSource* ds;
    TsDbGrid** g;
    TsDbNavigator** n;
  };
  for (const PageGrid& p : {PageGrid{"CoTs", "IoCoDg", "IoCoDn", AcDm ? &AcDm->CoDs : nullptr, &IoCoDg, &IoCoDn},
                            PageGrid{"AnoTs", "AnoDg", "AnoDn", Dm ? &Dm->AnoDs : nullptr, &AnoDg, &AnoDn},
                            PageGrid{"DocTs", "DocDg", "DocDn", Dm ? &Dm->DocDs : nullptr, &DocDg, &DocDn}}) {
    QWidget* page = Page(p.page);
    auto* lay = new QVBoxLayout(page);
    *p.n = new TsDbNavigator(page);
    (*p.n)->setObjectName(p.nav);
    *p.g = new TsDbGrid(page);
    (*p.g)->setObjectName(p.grid);
    if (p.ds) {
      (*p.n)->SetDataSource(p.ds);
      (*p.g)->SetDataSource(p.ds);
    }
    lay->addWidget(*p.n);
    lay->addWidget(*p.g, 1);
  }
}
