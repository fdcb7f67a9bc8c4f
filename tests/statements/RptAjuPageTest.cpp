// The template page 基本月報表 offscreen, driven by its controls' names.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/sTable_Grid.h"
#include "foundation/sTable_Memo.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/statements/RptAjuFixture.h"

namespace {

template <class T>
T* Named(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

TEST_F(RptAjuTest, PageFitsWithEveryControlNamed) {
  Open({{"1", "資產", "1", "0", ""}, {"1101", "現金", "1", "1", ""}});
  QWidget* page = trans->Page("RptAjuTs");
  for (const char* name : {"ARepBn", "ArepExcelBn", "ARep2TextBn", "RptTp_FontBn", "cAcopyBn"})
    Named<QPushButton>(page, name);
  for (const char* name : {"RptTp_EditChk", "RptCopyChk", "aRep_FlowNoChk", "aRep_DepNoChk", "aRep_Prn0Chk",
                           "aRep_YmChk", "aRep_YmdChk", "aRep_DateChk"})
    Named<QCheckBox>(page, name);
  for (const char* name : {"cAcopyEd1", "cAcopyEd2", "aRep_FlowNo1Ed", "aRep_FlowNo2Ed", "aRep_DepNo1Ed",
                           "aRep_DepNo2Ed", "aRep_YmEd", "aRep_YmdEd", "aRep_Day1Ed", "aRep_Day2Ed"})
    Named<QLineEdit>(page, name);
  Named<TsDbGrid>(page, "RptTpDg");
  Named<TsDbGrid>(page, "RptAjuDg");
  Named<TsDbMemo>(page, "RptAju_CalcMo");
  EXPECT_EQ(trans->ARepBn->text().toStdString(), "列 印");
  EXPECT_EQ(trans->cAcopyBn->text().toStdString(), "報表複製 >>");
  EXPECT_EQ(trans->ARep2TextBn->toolTip().toStdString(), "請於列印後使用");
  EXPECT_TRUE(trans->RptCopyChk->isChecked());
  EXPECT_EQ(CheckPageLayout(page, "statements_RptAjuTs"), std::vector<std::string>{});
}

}  // namespace
