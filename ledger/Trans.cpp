// The ledger window shell: its page controls and pages.
#include "ledger/Trans.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/PageTabs.h"
#include "foundation/Qln.h"

TTransForm* TransForm = nullptr;

TTransForm::TTransForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TransForm");
  setWindowTitle("青松帳務");
  resize(1000, 700);

  Pgc = new QTabWidget(this);
  Pgc->setObjectName("Pgc");
  AddTabPages(Pgc, {{"ChkrTs", "傳票"},
                    {"TktTs", "票據"},
                    {"DailyTs", "日記帳"},
                    {"CalcTs", "試算表"},
                    {"SumTs", "結帳報表"},
                    {"RmnyTs", "科目餘額"},
                    {"DetailTs", "分類帳"},
                    {"AcNoTs", "會計科目"},
                    {"WkTs", "維護"},
                    {"Rpt1Ts", "Rpt1"},
                    {"Rpt2Ts", "Rpt2"}});
  ChkrPgc = AddSubTabs(Page("ChkrTs"), "ChkrPgc");
  AddTabPages(ChkrPgc,
              {{"AcChkrTs", "傳票分錄"}, {"ChkrPgc_IoTs", "選取出納憑單分錄"}, {"ChkPgc_PrnFontTs", "傳票列印字型"}});
  SumPgc = AddSubTabs(Page("SumTs"), "SumPgc");
  AddTabPages(SumPgc, {{"RptAjuTs", "基本月報表"}, {"ArepTs2", "比較損益表"}, {"ReportTs", "年度收據"}});
  WkPgc = AddSubTabs(Page("WkTs"), "WkPgc");
  AddTabPages(WkPgc, {{"CoTs", "公司"},
                      {"BatchTs", "設定"},
                      {"PwdTs", "密碼"},
                      {"FlowTs", "流量代號"},
                      {"SpareMnyTs", "離退基金"},
                      {"ToolsTs", "工具"},
                      {"Hide1Ts", "Hide1"},
                      {"BudgTs", "預算表"},
                      {"MatnPgc_MsgTs", "訊息"},
                      {"TolvTs", "松原"}});

  VerLb = new QLabel(QString::fromUtf8(kFileVersion), this);
  VerLb->setObjectName("VerLb");

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Pgc, 1);
  lay->addWidget(VerLb, 0, Qt::AlignRight);

  BuildBatchPage();

  TransFormReady = true;
  QlnTransWindow = this;
}

TTransForm::~TTransForm() {
  if (QlnTransWindow == this) QlnTransWindow = nullptr;
  if (TransForm == this) TransForm = nullptr;
  TransFormReady = false;
}

QWidget* TTransForm::Page(const char* name) const { return FindTabPage(this, name); }
