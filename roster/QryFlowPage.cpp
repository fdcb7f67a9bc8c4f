/*
 * Builds a read-only lookup grid over the table Dm->QryFlow_ and moves or filters it on request.
 * The key box picks both the index and the field searched; Enter either reopens the table with a
 * substring filter or removes that filter and jumps to the nearest key. Both ways reuse the key
 * box handler to set the index, and the range on the current pair has to be set again after that.
 * Without Dm the widgets are still built, but the handlers do nothing.
 */
#include "roster/QryFlowPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "data/DmUnit.h"
#include "foundation/ReturnKey.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"

namespace roster {

namespace {


}  // namespace

TQryFlowPage::TQryFlowPage(QWidget* window, QWidget* page) : QObject(window) {
  auto* g = new QGridLayout(page);
  QryFlow_KeyBox = new TsComboBox(page);
  QryFlow_KeyBox->setObjectName("QryFlow_KeyBox");
  QryFlow_KeyBox->addItems({QString::fromUtf8("流量代號"), QString::fromUtf8("流量名稱")});
  // Matched to the captions by position; KeyField also counts on position 1 being the name.
  QryFlow_KeyBox->Keys = {"Cono;Tp;FlowNo", "Cono;Tp;FlowName"};
  QryFlow_FindEd = new TsEdit(page);
  QryFlow_FindEd->setObjectName("QryFlow_FindEd");
  QryFlow_FindEd->setFixedWidth(180);
  QryFlow_KeyWord_Chk = new QCheckBox(QString::fromUtf8("關建字"), page);
  QryFlow_KeyWord_Chk->setObjectName("QryFlow_KeyWord_Chk");
  QryFlowDn = new TsDbNavigator(page);
  QryFlowDn->setObjectName("QryFlowDn");
  QryFlowDn->SetCaptions({"首筆", "上筆", "下筆", "末筆"});
  using N = TsDbNavigator;
  // Shows only the moving buttons, which works because they come first in the enum, up to nbLast.
  for (int b = 0; b < N::kButtons; ++b)
    QryFlowDn->ButtonAt(static_cast<N::Button>(b))->setVisible(b <= N::nbLast);
  QryFlowDg = new TsDbGrid(page);
  QryFlowDg->setObjectName("QryFlowDg");
  QryFlowDg->ReadOnly = true;
  std::vector<TsDbColumn> cols(2);
  cols[0].FieldName = "FlowNo";
  cols[0].TitleCaption = "流量代號";
  cols[0].Width = 100;
  cols[1].FieldName = "FlowName";
  cols[1].TitleCaption = "流量名稱";
  cols[1].Width = 300;
  for (auto& c : cols) c.ReadOnly = true;
  QryFlowDg->SetColumns(std::move(cols));
  QryFlowDg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (Dm) {
    QryFlowDn->SetDataSource(&Dm->QryFlowDs);
    QryFlowDg->SetDataSource(&Dm->QryFlowDs);
  }
  g->addWidget(new QLabel(QString::fromUtf8("尋找"), page), 0, 0);
  g->addWidget(QryFlow_KeyBox, 0, 1);
  g->addWidget(QryFlow_FindEd, 0, 2);
  g->addWidget(QryFlow_KeyWord_Chk, 0, 3);
  g->addWidget(QryFlowDn, 0, 4);
  g->addWidget(QryFlowDg, 1, 0, 1, 6);
  g->setColumnStretch(5, 1);
  connect(QryFlow_KeyBox, &QComboBox::currentIndexChanged, this, [this](int) { QryFlow_KeyBoxChange(); });
  OnReturn(QryFlow_FindEd, [this] { QryFlow_FindEdKeyDown(); });
}

// No selection (-1) counts as the code, as it does in QryFlow_KeyBoxChange.
std::string TQryFlowPage::KeyField() const { return QryFlow_KeyBox->currentIndex() == 1 ? "FlowName" : "FlowNo"; }

void TQryFlowPage::QryFlow_KeyBoxChange() {
  if (!Dm) return;
  TsTable& t = Dm->QryFlow_;
  const int i = QryFlow_KeyBox->currentIndex() < 0 ? 0 : QryFlow_KeyBox->currentIndex();
  t.SetIndexFieldNames(QryFlow_KeyBox->Key(i));
  if (t.Active()) TDm::RangeOnPair(t);
}

void TQryFlowPage::QryFlow_FindEdKeyDown() {
  if (!Dm) return;
  TsTable& t = Dm->QryFlow_;
  const std::string text = Trim(QryFlow_FindEd->text().toStdString());
  if (QryFlow_KeyWord_Chk->isChecked()) {
    t.Close();
    // The table is closed here, so this sets the index only; the range follows once it is open
    // again.
    QryFlow_KeyBoxChange();
    if (!text.empty()) {
      t.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { QryFlow_Filter(ds, accept); };
      t.SetFiltered(true);
    } else {
      t.SetFiltered(false);
      t.OnFilterRecord = nullptr;
    }
    t.Open();
    TDm::RangeOnPair(t);
    return;
  }
  // A filter function still set means the last search was by keyword. It must go first, or the
  // jump would see only the matching rows.
  if (t.OnFilterRecord) {
    t.Close();
    t.SetFiltered(false);
    t.OnFilterRecord = nullptr;
  }
  if (!t.Active()) t.Open();
  QryFlow_KeyBoxChange();
  // The values follow the index fields: the pair, then the text against FlowNo or FlowName.
  t.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(text)});
}

void TQryFlowPage::QryFlow_Filter(db::DataSet& ds, bool& accept) const {
  const std::string text = Trim(QryFlow_FindEd->text().toStdString());
  // A match anywhere counts and case matters: "12" accepts both "0012" and "0120".
  accept = text.empty() || ds.FieldByName(KeyField()).AsString().find(text) != std::string::npos;
}

}  // namespace roster
