// The ledger window shell: its pages, creation, showing, closing and page changes.
#include "ledger/Trans.h"
#include "foundation/RadioGroup.h"
#include "roster/FlowPage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

#include "data/Pickers.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/MyRegistry.h"
#include "foundation/PageTabs.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/ReceiptDlg.h"
#include "foundation/WheelKeys.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"
#include "ledger/Trans_Widgets.h"

// The constructor leaves this for the creator to set; the destructor clears it when it points to
// the window being destroyed.
TTransForm* TransForm = nullptr;

using namespace transui;

namespace {


struct EditSpec {
  const char* name;
  int width;
};

// A page whose only row is a caption and two edits.
std::pair<TsEdit*, TsEdit*> EditPairRow(QWidget* page, const char* caption, EditSpec first, EditSpec second) {
  auto* row = new QHBoxLayout;
  PageLayout(page)->addLayout(row);
  row->addWidget(Label(page, caption));
  TsEdit* a = Edit(page, first.name, first.width);
  TsEdit* b = Edit(page, second.name, second.width);
  row->addWidget(a);
  row->addWidget(b);
  row->addStretch(1);
  PageLayout(page)->addStretch(1);
  return {a, b};
}

// A grid and its navigator under a caption.
QWidget* GridBox(QWidget* parent, const char* caption, TsDbGrid*& grid, const char* gridName, TsDbNavigator*& nav,
                 const char* navName, db::DataSource* ds) {
  // grid and nav are written into the caller's pointers. With a null ds both stay unbound, which
  // is how the pages can be built without a data module.
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(4, 4, 4, 4);
  nav = new TsDbNavigator(box);
  nav->setObjectName(navName);
  grid = Grid(box, gridName);
  grid->setMinimumHeight(48);  // five boxes share the company page's height
  lay->setSpacing(2);
  lay->addWidget(nav, 0, Qt::AlignLeft);
  lay->addWidget(grid, 1);
  if (ds) {
    grid->SetDataSource(ds);
    nav->SetDataSource(ds);
  }
  return box;
}

std::string QtText(const QString& s) { return s.toStdString(); }

// Shows or hides the tab of the named page in whichever page control holds it.
void SetTabVisibleByName(const QWidget* window, const char* name, bool visible) {
  // A hidden tab keeps its place, so the indexes of the other tabs do not move. The search covers
  // nested tab controls too, and a name with no page is ignored.
  QWidget* page = FindTabPage(window, name);
  if (!page) return;
  for (QTabWidget* pgc : window->findChildren<QTabWidget*>()) {
    const int i = pgc->indexOf(page);
    if (i >= 0) pgc->setTabVisible(i, visible);
  }
}

// Bilingual captions of the layout "TwEng1".
struct Caption {
  // What name refers to depends on the table: a tab page, label or button, a navigator, or a
  // column's field.
  const char* name;
  const char* text;
};
const Caption kBilingual[] = {
    {"ChkrTs", "Entry\r\n傳票"},
    {"TransDayBn", "Date\r\n指定日期"},
    {"AcPieceNoTLb", "起迄日張 S/N"},
    {"DailyTs", "Journal\r\n日記帳"},
    {"DailyQryBn", "查詢 Search"},
    {"SumTs", "FS\r\n結帳報表"},
    {"AnoRcalcYmTLb", "Date 結帳起始年月"},
    {"AnoRcalcBn", "Generate 結帳"},
    {"ARepBn", "Print 列印"},
    {"CalcTs", "T.B.\r\n試算表"},
    {"Test_DmnyTLb", "借方合計 DebitBalance:"},
    {"Test_CmnyTLb", "貸方合計 CreditBalance:"},
    {"Test_DateRangeTLb", "起迄日期\rDateRange"},
    {"Test_AccountRangeTLb", "起迄科目\rAccountRange"},
    {"Test_PrnAcnoLenTLb", "列印到幾碼\rA/C digits"},
    {"DetailTs", "Ledger\r\n分類帳"},
    {"Detail_AnoTLb", "起迄科目\r\nA/C Range"},
    {"Detail_DateTLb", "起迄日期\r\nDateRange"},
    {"Detail_FlownoTLb", "起迄流量代號"},
    {"DetailCalcBn", "查看 Enter"},
    {"DetailRepBn", "總分類帳 G/L"},
    {"DetailRepBn_Sub", "明細分類帳 S/L"},
    {"AcNoTs", "Account\r\n會計科目"},
    {"Ano_FindAnoTLb", "找科目 A/C Search"},
    {"Ano_QryAcnameTLb", "部份查詢科目名稱 KeyWords"},
    {"ReAdjuBn", "重新產生 資產負債表 Refresh BS"},
    {"ReAdju2Bn", "重新產生 損益表 Refresh IS"},
    {"WkTs", "Setting\r\n維護"},
    {"RoundMnyTLb", "金額小數位數\r\nNo. of Decimal"},
};
// The texts go to the navigator's buttons by position, button 0 first, so each list must follow
// the button order. The fifth text, 新增 New, lands on button 4.
const Caption kBilingualHints[] = {
    {"AcChkrDn", "首筆,上筆,下筆,末筆,新增 New,刪除 Del,修改,存檔 Save,取消 Cancel,更新"},
    {"DailyDn", "首筆,上筆,下筆,末筆,新增 New,刪除 Del,修改,存檔,取消,更新"},
    {"AnoDn", "首筆,上筆,下筆,末筆,新增 New,刪除 Del,修改,存檔,取消,更新"},
};
const Caption kBilingualEntryTitles[] = {{"借貸", "Dr/Cr 借貸"},           {"科目", "A/C No. 科目"},
                                         {"科目名稱", "AccountName 科目名稱"}, {"增減", "+/- 增減"},
                                         {"摘要", "Description 摘要"},     {"金額", "Amount 金額"}};

// A caption's line breaks as Qt draws them.
QString Lines(const char* text) {
  QString s = QString::fromUtf8(text);
  // "\r\n" goes first: were the lone "\r" replaced first, "A\r\nB" would end up with two line
  // breaks.
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

// Columns that later versions added; a saved layout from before lacks them.
struct RepairColumn {
  const char* grid;
  const char* field;
  const char* title;
  TsAlignment align;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// FormCreate
// ---------------------------------------------------------------------------------------

TTransForm::TTransForm(QWidget* parent) : QDialog(parent) {
  // The order below matters. The tab pages come first, because the Build functions find theirs by
  // name. Next come the controls, then the font defaults, and LoadWindowSettings only after them,
  // so that what it loads is not overwritten. The page change handlers are connected near the end,
  // so none of the setup runs them.
  setObjectName("TransForm");
  setWindowTitle(kTitle);
  resize(1270, 760);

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
  FlowPage = new roster::TFlowPage(this, Page("FlowTs"), roster::TFlowPage::Kind::Ledger);
  FlowPgc2 = FlowPage->FlowPgc2;
  FlowDg = FlowPage->FlowDg;
  FlowAcChkrDg = FlowPage->EntriesDg;
  AddTabPages(FlowPgc2, {{"FlowPgc2_TxtInTs", "文字檔轉入"}});
  // The group is looked up at each call, since it may not exist yet at this point; until it does,
  // the rule is 1.
  FlowPage->CalcRule = [this] {
    auto* rg = findChild<TsRadioGroup*>("Flow_CalcRg");
    return rg ? rg->ItemIndex() : 1;
  };
  // Reads MsgMo when called, so it may be set after this line, but before the flow page first uses
  // it.
  FlowPage->MessageMemo = [this] { return MsgMo; };
  TolvPgc = AddSubTabs(Page("TolvTs"), "TolvPgc");
  AddTabPages(TolvPgc, {{"TolvPgc_ImportTs", "奉獻轉入"}, {"TolvPgc_WkTs", "松原設定"}});

  BuildVoucherPages();
  BuildPrintPage();
  BuildOtherPages();
  BuildCompanyPage();
  BuildBranchMerge();
  BuildPasswordPage();
  BuildCompanyGroup();
  BuildMessagePage();
  BuildExchangePages();
  // Comes after the pages it serves are filled, as each button joins the first row it finds there.
  BuildHelpButtons();
  BuildComparePage();
  BuildMergePage();

  VerLb = new QLabel(QString::fromUtf8(kFileVersion), this);
  VerLb->setObjectName("VerLb");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 2);
  lay->addWidget(Pgc, 1);
  lay->addWidget(VerLb, 0, Qt::AlignRight);

  // The settings page, and the controls of other pages that hold stored keys.
  BuildBatchPage();
  BuildClosingPages();

  // Steps 1, 7, 8 and 11 reach controls of pages filled by their own units by name, so each
  // takes effect once its page has made the control.
  // 1.
  for (const char* name : {"CmpLocal_PathLb", "CombSum_PathLb"})
    if (auto* l = findChild<QLabel*>(name)) l->setText(QString::fromStdString(DataDir));
  // 2. The report fonts (program-wide values of RepSettings) take their defaults.
  StringToFont("Arial,11,0000,clBlack", AcRepFont);
  StringToFont("Arial,14,0000,clBlack", AcRepTitleFont);
  StringToFont("新細明體, 9,0000,clBlack", DetailRepFont);
  StringToFont("新細明體,16,0000,clBlack", DetailRepTitleFont);
  // 3.
  LoadWindowSettings();
  // 4.
  if (UiLangTag == "TwEng1") ApplyBilingualCaptions();
  // 5.
  TransFormReady = true;
  // Reports reach the window through these two registrations; the destructor takes them back.
  printing::InstallRepHost(this);
  printing::InstallLedgerRepHost(this);
  // 6.
  for (const char* name : {"FlowPgc2_TxtInTs", "ArepTs2", "SpareMnyTs", "Hide1Ts", "FlowPgc2_UtfTs"})
    SetTabVisibleByName(this, name, false);
  // 7.
  for (const char* name : {"FlowKeyBox", "Flow_FindTpBox", "RmnyKeyBox", "TktKeyBox"})
    if (auto* box = findChild<QComboBox*>(name); box && box->count() > 0) box->setCurrentIndex(0);
  // Item 2 and "T" belong together, as in SetInputTpIndex; both are set so that the checked item
  // and the stored kind agree.
  Ac_InputTpItems[2]->setChecked(true);
  AcInputTp = "T";
  // 8.
  if (BaseDm) {
    // The stored pair only fills the edits here. FormShow applies it later by calling AcCoBnClick,
    // as a press of 確定 would.
    TMyRegistry& ini = BaseDm->Inif;
    AcConoEd->setText(QString::fromStdString(Trim(ini.ReadString("Co", "AcCono", "1"))));
    AcTpEd->setText(QString::fromStdString(Trim(ini.ReadString("Co", "AcTp", "A"))));
  } else {
    AcConoEd->setText("1");
    AcTpEd->setText("A");
  }
  if (auto* e = findChild<QLineEdit*>("RoundMnydEd")) e->setText(QString::number(RoundMnyd));
  // 9. Organisation pages (CoName is still the settings' name here).
  SetTabVisibleByName(this, "TolvTs", CoName.find("松原教會") != std::string::npos);
  const bool tolvIn = DataDir.find("9901_9904") != std::string::npos;
  Tolv_9901_9904_InBn->setVisible(tolvIn);
  Tolv_9901_9904_InBn->setEnabled(tolvIn);
  SetTabVisibleByName(this, "BudgTs", BudgExists);
  TolvPgc->setCurrentWidget(Page("TolvPgc_ImportTs"));
  // 10.
  FillPrintersBox();
  // 11.
  CmpLocalKeys.clear();
  CmpBackupKeys.clear();
  if (auto* e = findChild<QLineEdit*>("aRep_YmEd")) e->setText(QString::fromStdString(StartYm));

  InstallWheelToArrow();
  // From here on, a change of page first asks the page being left. The current indexes are noted
  // just below as the first pages to be left.
  connect(Pgc, &QTabWidget::currentChanged, this, [this](int i) { PgcCurrentChanged(i); });
  connect(WkPgc, &QTabWidget::currentChanged, this, [this](int i) { WkPgcCurrentChanged(i); });
  pgcIndex_ = Pgc->currentIndex();
  wkPgcIndex_ = WkPgc->currentIndex();
  if (AcDm) AcDm->SetWindow(this);
  // Enter belongs to the edits and grids (browse, next column): no button takes it as the
  // dialog's default (the first one, 指定日期, would open the calendar).
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  QlnTransWindow = this;
}

// FormDestroy.
TTransForm::~TTransForm() {
  // Each global is cleared only while it still points to this window, so a newer window that has
  // taken the place is left alone.
  if (printing::CurrentRepHost() == this) printing::InstallRepHost(nullptr);
  if (printing::LedgerRepHost() == this) printing::InstallLedgerRepHost(nullptr);
  if (AcDm && &AcDm->Window() == this) AcDm->SetWindow(nullptr);
  if (QlnTransWindow == this) QlnTransWindow = nullptr;
  if (TransForm == this) TransForm = nullptr;
  TransFormReady = false;
}

// Searches by name at each call. ApplyBilingualCaptions counts on a null result for a name that is
// no page.
QWidget* TTransForm::Page(const char* name) const { return FindTabPage(this, name); }

void TTransForm::BuildOtherPages() {
  // Builds a row of number boxes and, when grid is given, a grid below. spins and names run in
  // step, so names needs at least as many entries. The position sets the upper limit: 9999 for the
  // first, 12 for the second, 31 for the third, as for year, month and day.
  auto datedPage = [this](const char* pageName, std::initializer_list<QSpinBox**> spins,
                          std::initializer_list<const char*> names, TsDbGrid** grid, const char* gridName) {
    QWidget* page = Page(pageName);
    auto* lay = PageLayout(page);
    auto* top = new QHBoxLayout;
    lay->addLayout(top);
    auto name = names.begin();
    int i = 0;
    for (QSpinBox** s : spins) {
      *s = Spin(page, *name++, 1, i == 0 ? 9999 : (i == 1 ? 12 : 31));
      top->addWidget(*s);
      ++i;
    }
    top->addStretch(1);
    if (grid) {
      *grid = Grid(page, gridName);
      lay->addWidget(*grid, 1);
    } else {
      lay->addStretch(1);
    }
    return top;
  };
  BuildDailyPage();
  BuildAcNoPage();
  datedPage("RmnyTs", {&Rmny_YearSe, &Rmny_MonSe}, {"Rmny_YearSe", "Rmny_MonSe"}, nullptr, nullptr);
  datedPage("CalcTs", {}, {}, &TestDg, "TestDg");
  BuildDetailPage();
  BuildAbRptPage();

  BuildNotesPage();

  std::tie(RsReceipt_YearEd, RsReceipt_YearNoteEd) =
      EditPairRow(Page("ReportTs"), "收據年度", {"RsReceipt_YearEd", 60}, {"RsReceipt_YearNoteEd", 180});
  BuildReceiptPage();
  std::tie(Budg_Day1Ed, Budg_Day2Ed) =
      EditPairRow(Page("BudgTs"), "起迄日期", {"Budg_Day1Ed", 90}, {"Budg_Day2Ed", 90});

  QWidget* tolv = Page("TolvPgc_ImportTs");
  Tolv_9901_9904_InBn = new QPushButton(QString::fromUtf8("9901_9904 轉入"), tolv);
  Tolv_9901_9904_InBn->setObjectName("Tolv_9901_9904_InBn");
  PageLayout(tolv)->addWidget(Tolv_9901_9904_InBn, 0, Qt::AlignLeft);
  PageLayout(tolv)->addStretch(1);

  // Bound last, when the grids exist. A missing data module leaves its grids without a source.
  if (AcDm) {
    DailyDg->SetDataSource(&AcDm->DailyDs);
    DetailDg->SetDataSource(&AcDm->DetailDs);
  }
  if (PriDm) TestDg->SetDataSource(&PriDm->TestDs);
  if (Dm) {
    FlowDg->SetDataSource(&Dm->FlowDs);
    FlowAcChkrDg->SetDataSource(&Dm->FlowAcChkrDs);
  }
}

void TTransForm::BuildCompanyPage() {
  // One column: a navigator is as wide as half the window.
  QWidget* page = Page("CoTs");
  auto* lay = PageLayout(page);
  auto* top = new QHBoxLayout;
  lay->addLayout(top);
  top->addWidget(Label(page, "公司資料"));
  top->addStretch(1);
  // Takes a pointer to member so that nothing is formed from a null AcDm; the null result makes
  // GridBox leave the box unbound.
  auto ds = [](db::DataSource TAcDm::*member) { return AcDm ? &(AcDm->*member) : nullptr; };
  lay->addWidget(GridBox(page, "公司", CoDg, "CoDg", CoDn, "CoDn", ds(&TAcDm::CoDs)), 3);
  auto* years = new QHBoxLayout;
  lay->addLayout(years, 2);
  years->addWidget(GridBox(page, "會計年度", CoYearDg, "CoYearDg", CoYearDn, "CoYearDn", ds(&TAcDm::CoYearDs)), 1);
  auto* rest = new QHBoxLayout;
  lay->addLayout(rest, 2);
  rest->addWidget(GridBox(page, "部門", DepDg, "DepDg", DepDn, "DepDn", ds(&TAcDm::DepDs)), 1);
  auto* more = new QHBoxLayout;
  lay->addLayout(more, 2);
  more->addWidget(GridBox(page, "分支機構", CoBranchDg, "CoBranchDg", CoBranchDn, "CoBranchDn", ds(&TAcDm::CoBranchDs)), 1);
  auto* phrases = new QHBoxLayout;
  lay->addLayout(phrases, 2);
  phrases->addWidget(GridBox(page, "片語", PhraseDg, "PhraseDg", PhraseDn, "PhraseDn", ds(&TAcDm::PhraseDs)), 1);
}

void TTransForm::BuildPasswordPage() {
  QWidget* page = Page("PwdTs");
  TsDbGrid* grid = nullptr;
  TsDbNavigator* nav = nullptr;
  PageLayout(page)->addWidget(
      GridBox(page, "使用者", grid, "PwdDg", nav, "PwdDn", AcDm ? &AcDm->PwdDs : nullptr), 1);
  PwdDg = grid;
  PwdDn = nav;
}

void TTransForm::BuildCompanyGroup() {
  QWidget* page = Page("BatchTs");
  AcCoGb = new QGroupBox(QString::fromUtf8("公司"), page);
  AcCoGb->setObjectName("AcCoGb");
  auto* g = new QGridLayout(AcCoGb);
  g->setContentsMargins(6, 4, 6, 4);
  g->addWidget(Label(AcCoGb, "公司編號"), 0, 0);
  AcConoEd = Edit(AcCoGb, "AcConoEd", 60);
  g->addWidget(AcConoEd, 0, 1);
  g->addWidget(Label(AcCoGb, "帳別"), 0, 2);
  AcTpEd = Edit(AcCoGb, "AcTpEd", 40);
  g->addWidget(AcTpEd, 0, 3);
  AcCoBn = new QPushButton(QString::fromUtf8("確定"), AcCoGb);
  AcCoBn->setObjectName("AcCoBn");
  g->addWidget(AcCoBn, 0, 4);
  // No page layout holds the box here, so it gets its place and size by hand.
  AcCoGb->move(4, 4);
  AcCoGb->adjustSize();
  connect(AcCoBn, &QPushButton::clicked, this, [this] { AcCoBnClick(); });
}

void TTransForm::BuildHelpButtons() {
  struct Help {
    const char* name;
    const char* page;
    const char* topic;
  };
  const Help table[] = {{"Cbn6", "AcChkrTs", "傳票"},     {"Daily_HelpBn", "DailyTs", "日記帳"},
                        {"Cbn8", "CalcTs", "試算表"},     {"Detail_HelpBn", "DetailTs", "明細帳"},
                        {"Cbn19", "CoTs", "片語"},        {"Cbn1", "CoTs", ""},
                        {"Cbn14", "PwdTs", "密碼"},       {"Cbn15", "Hide1Ts", "傳票列印"},
                        {"Cbn16", "Hide1Ts", "複製科目"}};
  for (const Help& h : table) {
    QWidget* page = Page(h.page);
    auto* b = new QPushButton("?", page);
    b->setObjectName(h.name);
    // The tooltip is also the topic: DocBnClick reads it back and passes it to ShowDoc. Changing
    // the text changes what the button asks for.
    b->setToolTip(QString::fromUtf8(h.topic));
    b->setFixedSize(24, 24);
    // Help buttons sit at the right end of their page's first row.
    if (auto* lay = qobject_cast<QVBoxLayout*>(page->layout())) {
      // A button joins the first item when that is a horizontal row; otherwise it goes in above
      // everything, at the right. The company page begins with its caption row, so Cbn19 and Cbn1
      // both land there, in table order.
      QLayoutItem* first = lay->count() ? lay->itemAt(0) : nullptr;
      if (auto* row = first ? qobject_cast<QHBoxLayout*>(first->layout()) : nullptr)
        row->addWidget(b);
      else
        lay->insertWidget(0, b, 0, Qt::AlignRight);
    } else {
      PageLayout(page)->addWidget(b, 0, Qt::AlignRight);
    }
    connect(b, &QPushButton::clicked, this, [this, b] { DocBnClick(b); });
    HelpButtons.push_back(b);
  }
  // The stretch holds the buttons at the top of the page.
  if (auto* lay = qobject_cast<QVBoxLayout*>(Page("Hide1Ts")->layout())) lay->addStretch(1);
}

void TTransForm::ApplyBilingualCaptions() {
  for (const Caption& c : kBilingual) {
    const QString text = Lines(c.text);
    // A name is tried as a tab page first, and on a match the label and button search is skipped.
    // A name that fits nothing has no effect, so the table may list controls that are not built.
    if (QWidget* page = Page(c.name)) {
      for (QTabWidget* pgc : findChildren<QTabWidget*>()) {
        const int i = pgc->indexOf(page);
        if (i >= 0) pgc->setTabText(i, text);
      }
      continue;
    }
    if (auto* l = findChild<QLabel*>(c.name)) l->setText(text);
    if (auto* b = findChild<QAbstractButton*>(c.name)) b->setText(text);
  }
  for (const Caption& c : kBilingualHints) {
    auto* nav = findChild<TsDbNavigator*>(c.name);
    if (!nav) continue;
    const QStringList hints = QString::fromUtf8(c.text).split(',');
    for (int i = 0; i < hints.size(); ++i)
      if (QPushButton* b = nav->ButtonAt(static_cast<TsDbNavigator::Button>(i))) b->setToolTip(hints[i]);
  }
  // The columns are changed directly, so the grid is told of it through ColumnsChanged at the end.
  // Columns that RepairGrids adds later keep the titles given there.
  auto& cols = AcChkrDg->Columns();
  for (const Caption& c : kBilingualEntryTitles)
    for (TsDbColumn& col : cols)
      if (col.FieldName == c.name) {
        col.TitleCaption = c.text;
        FitTitle(col);
      }
  AcChkrDg->ColumnsChanged();
  // Captions of two lines need taller tabs.
  Pgc->tabBar()->setStyleSheet("QTabBar::tab { height: 50px; }");
}

// ---------------------------------------------------------------------------------------
// FormShow
// ---------------------------------------------------------------------------------------

void TTransForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt also sends a show event when the window system restores a minimised window. Those are
  // spontaneous and must not run FormShow, which would reset pages and dates under the user.
  if (!event->spontaneous()) FormShow();
}

void TTransForm::SetDateSpins() {
  const QDate today = UtilNow().date();
  // Type "C" counts 1912 as year 1, so 2024 becomes 113.
  const int year = YmdType == "C" ? today.year() - 1911 : today.year();
  struct Group {
    QSpinBox* y;
    QSpinBox* m;
    QSpinBox* d;
  };
  // The first group has no day box, which is why the loops test for null.
  for (const Group& g : {Group{Rmny_YearSe, Rmny_MonSe, nullptr}, Group{Daily_YearSe, Daily_MonthSe, Daily_DaySe},
                         Group{AcYearSe, AcMonSe, AcDaySe}, Group{IoYearSe, IoMonSe, IoDaySe}}) {
    // The change handlers stay detached while the three values are set.
    for (QSpinBox* s : {g.y, g.m, g.d})
      if (s) s->blockSignals(true);
    g.y->setValue(year);
    g.m->setValue(today.month());
    if (g.d) g.d->setValue(today.day());
    for (QSpinBox* s : {g.y, g.m, g.d})
      if (s) s->blockSignals(false);
  }
}

void TTransForm::FormShow() {
  // Before login the window keeps the state the constructor gave it.
  if (!LoggedIn) return;
  TktConnectNoteWindow();
  setWindowTitle(kTitle);
  // The side panels start collapsed; the offsets sub-page opens them.
  ExtPgc->setVisible(false);
  PaidRecPL->setVisible(false);
  for (TsDbColumn& c : FlowDg->Columns()) {
    // Matched without regard to case; only the first such column becomes a check box.
    if (QString::fromStdString(c.FieldName).toUpper() == "CHK") {
      c.CheckBox = true;
      FlowDg->ColumnsChanged();
      break;
    }
  }
  // Receipt year: the first 4 characters of this year-month with "." (" 113" for ROC 113).
  const std::string year = TodayYearMonth(".", YmdStyle).substr(0, 4);
  RsReceipt_YearEd->setText(QString::fromStdString(year));
  // The year may start with a blank, so each date is trimmed after joining: " 113" gives "1130101
  // - 1131231".
  RsReceipt_YearNoteEd->setText(QString::fromStdString(Trim(year + "0101") + " - " + Trim(year + "1231")));
  ReceiptYear = year;

  // reverting_ keeps both page handlers quiet, so no leave check runs for the page shown before.
  // The noted indexes must then be renewed by hand, or the next change would go back to the wrong
  // page first.
  reverting_ = true;
  WkPgc->setCurrentWidget(Page("BatchTs"));
  FlowPgc2->setCurrentWidget(Page("FlowPgc2_AcTs"));
  Pgc->setCurrentWidget(Page("ChkrTs"));
  ChkrPgc->setCurrentWidget(Page("AcChkrTs"));
  SumPgc->setCurrentWidget(Page("RptAjuTs"));
  reverting_ = false;
  pgcIndex_ = Pgc->currentIndex();
  wkPgcIndex_ = WkPgc->currentIndex();
  SetTabVisibleByName(this, "Rpt1Ts", false);
  SetTabVisibleByName(this, "Rpt2Ts", false);
  SetTabVisibleByName(this, "ArepTs2", CoNamePrefix == "柏崗" || CoNamePrefix == "梧岸");

  SetDateSpins();
  EditedMinAcYm.clear();
  TransDayEd->setText(QString::fromStdString(TodayYmd));
  Budg_Day1Ed->setText(QString::fromStdString(TodayYmd.substr(0, 4) + "0101"));
  Budg_Day2Ed->setText(QString::fromStdString(TodayYmd.substr(0, 4) + "1231"));

  if (!AcDm) return;
  // A failure below skips the remaining steps but not the window: it opens all the same, without a
  // message for EAbort and with one for other errors.
  try {
    // Each table is closed before its index is set and then opened. Ac_ and AcChkr_ share the
    // first four key fields, so entries sort in the order of their vouchers.
    AcDm->Co_.Close();
    AcDm->Co_.SetIndexFieldNames("Cono");
    AcDm->Co_.Open();
    AcDm->Ac_.Close();
    AcDm->Ac_.SetIndexFieldNames("Cono;Tp;" + FldAcDate + ";" + FldAcDayNo);
    AcDm->Ac_.Open();
    AcDm->AcChkr_.Close();
    AcDm->AcChkr_.SetIndexFieldNames("Cono;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
    AcDm->AcChkr_.Open();
    RepairGrids();
    // First the company edits are applied as 確定 would do it, then TransDayEd, filled with today's
    // date above, is handled as if Enter had been pressed.
    AcCoBnClick();
    TransDayEdKeyDown(Qt::Key_Return);
    RptTp_EditChkClick();
    if (BaseDm) {
      TMyRegistry& ini = BaseDm->Inif;
      // The settings object is shared, so it is pointed at IniFileName for the grid layouts only
      // and then opened again without a name for its other users.
      ini.OpenIni(IniFileName);
      RestoreGridLayouts(ini, this, "");
      ini.Close();
      ini.Open();
    }
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::RepairGrids() {
  using A = TsAlignment;
  static const RepairColumn table[] = {
      {"AcDg", "InputTp", "輸入別", A::Left},          {"AcDg", "PrnYmd", "列印日期", A::Left},
      {"AcDg", "傳票年月", "傳票年月", A::Left},       {"AcChkrDg", "FlowNo2", "流量代號2", A::Left},
      {"AcChkrDg", "FlowName2", "流量名稱2", A::Left}, {"AcChkrDg", "ReceiptTp", "年度收據", A::Left},
      {"AcChkrDg", "InputTp", "輸入別", A::Left},      {"AcChkrDg", "Groups", "群組", A::Left},
      {"AcChkrDg", "傳票年月", "傳票年月", A::Left},   {"AcChkrDg", "傳票月張", "傳票月張", A::Left},
      {"AcChkrDg", "FirmNo", "廠商編號", A::Left},     {"CoDg", "PayTktAcno", "應付票據科目", A::Left},
      {"CoDg", "CashAcNo", "現金科目", A::Right},      {"CoDg", "ReceiptTitle", "收據表頭", A::Right},
      {"CoDg", "TaxRegNo", "稅籍編號", A::Left},       {"DailyDg", "FirmNo", "廠商編號", A::Left},
      {"FlowDg", "Id", "身分證", A::Left},             {"FlowDg", "Dmny", "借方金額", A::Left},
      {"FlowDg", "Cmny", "貸方金額", A::Left},         {"FlowDg", "Groups", "群組", A::Left},
      {"FlowAcChkrDg", "FlowName2", "流量名稱2", A::Left}, {"FlowAcChkrDg", "FlowNo2", "流量代號2", A::Left},
      {"PaidRecDg", "AcFirmNo", "立方廠編", A::Left},  {"PaidRecDg", "PaidFirmNo", "沖方廠編", A::Left}};
  // Grids are found by object name and an absent one is passed over. One field can be listed for
  // several grids, as FlowNo2 is, since each row completes a single grid.
  for (const RepairColumn& r : table) {
    auto* grid = findChild<TsDbGrid*>(r.grid);
    if (!grid) continue;
    EnsureGridColumn(*grid, r.field, r.title,
                     std::string("TransForm.FormShow: 會計更新顯示欄位 ") + r.grid + " " + r.field + " " + r.title, r.align);
  }
  if (CoName.find("松原教會") != std::string::npos)
    EnsureGridColumn(*TestDg, "Pcnt", " %", "會計更新顯示欄位 試算表 Pcnt 百分比", A::Center);
  for (TsDbGrid* grid : {AcChkrDg, DetailDg})
    for (const char* s : {"S1", "S2", "S3", "S4", "S5"}) EnsureGridColumn(*grid, s, s, "", A::Left);
}

// ---------------------------------------------------------------------------------------
// FormClose
// ---------------------------------------------------------------------------------------

void TTransForm::done(int result) {
  // accept, reject and the close button of the window all come through here. Without the call to
  // QDialog::done the dialog stays visible, and Qt then ignores the close, so a false result from
  // FormClose is enough to keep it open.
  if (!FormClose()) return;
  QDialog::done(result);
}

bool TTransForm::FormClose() {
  // Tested before anything else, so a refused close during a job changes nothing.
  if (TJobGuard::Busy()) return false;
  if (AcnoForm) {
    if (AcnoForm->KeepOpenChk) AcnoForm->KeepOpenChk->setChecked(false);
    AcnoForm->close();
  }
  if (AcDm) {
    // A refused post keeps the window open on the row, so nothing typed is lost.
    try {
      // Entries are posted before their voucher. The first refusal ends the close at once: nothing
      // after it is posted and no settings are saved.
      AcDm->Ac_.OpenIfClosed();
      AcDm->AcChkr_.OpenIfClosed();
      AcDm->AcChkr_.PostIfEditing();
      AcDm->Ac_.PostIfEditing();
    } catch (const db::EAbort&) {
      return false;
    } catch (const std::exception& e) {
      ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
      return false;
    }
  }
  for (const char* name : {"RptTpDg", "RptAjuDg", "FlowDg"})
    if (auto* g = findChild<TsDbGrid*>(name)) g->ReadOnly = false;
  SaveWindowSettings();
  return true;
}

// ---------------------------------------------------------------------------------------
// Page changes
// ---------------------------------------------------------------------------------------

void TTransForm::PgcCurrentChanged(int index) {
  // currentChanged comes after the switch, but the page being left must be asked while it is still
  // current. So the old tab is put back, PgcChanging decides, and only a yes moves on to the new
  // one. Going from tab 0 to 3 shows 0, asks, then shows 3. These inner switches emit
  // currentChanged too, and reverting_ makes those calls return here.
  if (reverting_) return;
  bool allow = true;
  // The page being left decides first.
  const int left = pgcIndex_;
  const int now = index;
  reverting_ = true;
  Pgc->setCurrentIndex(left);
  reverting_ = false;
  PgcChanging(allow);
  // A refusal leaves pgcIndex_ alone, so it still names the page on view.
  if (!allow) return;
  reverting_ = true;
  Pgc->setCurrentIndex(now);
  reverting_ = false;
  pgcIndex_ = now;
  PgcChange();
}

// Works like PgcCurrentChanged for the tabs inside 維護: back to the old tab, ask, then forward. No
// page step follows the switch.
void TTransForm::WkPgcCurrentChanged(int index) {
  if (reverting_) return;
  bool allow = true;
  const int left = wkPgcIndex_;
  reverting_ = true;
  WkPgc->setCurrentIndex(left);
  reverting_ = false;
  WkPgcChanging(allow);
  if (!allow) return;
  reverting_ = true;
  WkPgc->setCurrentIndex(index);
  reverting_ = false;
  wkPgcIndex_ = index;
}

void TTransForm::PgcChanging(bool& allowChange) {
  if (TJobGuard::Busy()) {
    allowChange = false;
    return;
  }
  // Leaving the whole settings page also leaves the sub-page open in it, so that one is asked too.
  if (Pgc->currentWidget() == Page("WkTs")) WkPgcChanging(allowChange);
}

void TTransForm::WkPgcChanging(bool& allowChange) {
  if (TJobGuard::Busy()) {
    allowChange = false;
    return;
  }
  try {
    // An error here is shown but does not hold the user on the page: allowChange stays true. A
    // busy job is the one thing in this method that refuses.
    WkPgcLeave(WkPgc->currentWidget());
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::PgcChange() {
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + CoName));
  if (!AcDm) return;
  QWidget* page = Pgc->currentWidget();
  try {
    if (page == Page("ChkrTs")) {
      // One CoNamePrefix has its vouchers ordered by year-month and month number. The others get
      // the order that FormShow set.
      AcDm->Ac_.SetIndexFieldNames(CoNamePrefix == "竹湖" ? "Cono;Tp;" + FldAcYm + ";" + FldAcMonNo
                                                          : "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo);
      AcDm->Ac_.OpenIfClosed();
      AcDm->AcChkr_.OpenIfClosed();
      EditedMinAcYm.clear();
      TransDayEd->setFocus();
    } else if (page == Page("DailyTs")) {
      AcDm->Daily_.OpenIfClosed();
      // Assigned, not added, so repeated visits to the page leave one handler.
      AcDm->DailyDs.OnDataChange = [](db::DataSource& s, db::Field* f) { AcDm->DailyDsDataChange(s, f); };
    } else if (page == Page("CalcTs")) {
      if (PriDm) {
        PriDm->Test_.OpenIfClosed();
        // Also refreshed when already open, so that rows written since the last visit are shown.
        PriDm->Test_.Refresh();
      }
    } else if (page == Page("DetailTs")) {
      AcDm->Rmny_.OpenIfClosed();
      DetailPageShow();
    } else if (page == Page("SumTs")) {
      SumPgcChange();
    } else if (page == Page("AcNoTs")) {
      AcDm->Ano_.OpenIfClosed();
    } else if (page == Page("TktTs")) {
      if (Dm) {
        // Without a master source the notes are no longer limited to the current record of another
        // table.
        Dm->Tkt_.SetMasterSource(nullptr);
        Dm->Tkt_.Refresh();
      }
    }
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::SumPgcChange() {
  // While the hook is empty, the call does nothing.
  if (SumPgcChangeHook) SumPgcChangeHook(*this);
}

void TTransForm::RptTp_EditChkClick() {
  if (RptTp_EditChkClickHook) RptTp_EditChkClickHook(*this);
}

void TTransForm::DocBnClick(QAbstractButton* sender) {
  if (DocForm) DocForm->ShowDoc(QtText(sender->toolTip()));
}

// ---------------------------------------------------------------------------------------
// What the modules ask of the window
// ---------------------------------------------------------------------------------------

void TTransForm::SakMail_AttachBnClick(QListWidget* list) {
  // A null list stands for the voucher page's own list.
  if (!list) list = Ac_SakMail_AttachList;
  const auto file = ui::Dialogs().OpenFile("附加檔案", "");
  if (!file) return;
  // The item text is the path followed by CR LF, so code that reads it back must allow for the
  // line break.
  list->addItem(QString::fromStdString(*file + "\r\n"));
}

void TTransForm::SakMail_ListDelBnClick(QListWidget* list) {
  if (!list) list = Ac_SakMail_AttachList;
  const int row = list->currentRow();
  // A list can have a current item that is not selected; only a selected one is removed.
  if (row < 0 || !list->currentItem() || !list->currentItem()->isSelected()) return;
  // takeItem hands the item over to the caller, so it must be deleted here.
  delete list->takeItem(row);
}

std::optional<TFlowNewSettings> TTransForm::FlowNewSettings() const {
  // A hidden window gives no settings, and the caller must be ready for that case.
  if (!isVisible()) return std::nullopt;
  return FlowNewSettingsOf(*this);
}

bool TTransForm::FlowEditLocked() const {
  // Both tab controls are tested, because WkPgc keeps FlowTs as its current tab while Pgc shows
  // another page. Elsewhere nothing is locked; on the page, a missing or unchecked Flow_EditChk
  // locks it.
  if (Pgc->currentWidget() != Page("WkTs") || WkPgc->currentWidget() != Page("FlowTs")) return false;
  auto* edit = findChild<QAbstractButton*>("Flow_EditChk");
  return !(edit && edit->isChecked());
}

std::string TTransForm::TransDayEdText() { return QtText(TransDayEd->text()); }
bool TTransForm::HeaderGridFocused() { return AcDg->hasFocus(); }
// The cells are drawn on the viewport, so that is what needs the update.
void TTransForm::RepaintHeaderGrid() { AcDg->viewport()->update(); }
void TTransForm::RepaintJournalGrid() { DailyDg->viewport()->update(); }

int TTransForm::InputTpIndex() {
  for (int i = 0; i < 3; ++i)
    if (Ac_InputTpItems[i]->isChecked()) return i;
  return -1;
}

void TTransForm::SetInputTpIndex(int index) {
  // An index outside 0 to 2 changes nothing. AcInputTp is set here as well, so it does not depend
  // on a signal from the item.
  if (index >= 0 && index < 3) Ac_InputTpItems[index]->setChecked(true);
  static const char* kinds[] = {"I", "O", "T"};
  if (index >= 0 && index < 3) AcInputTp = kinds[index];
}

void TTransForm::AddMsg(const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); }
bool TTransForm::VoucherPageActive() { return Pgc->currentWidget() == Page("ChkrTs"); }
// isVisible is also false while another tab covers the panel's page, so the height then counts as
// 0.
int TTransForm::PaidRecPanelHeight() { return PaidRecPL->isVisible() ? PaidRecPL->height() : 0; }
