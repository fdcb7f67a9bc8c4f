// The cashier window shell: its pages, showing, closing and page changes.
#include "cashier/Io.h"
#include "roster/FlowPage.h"
#include "roster/QryFlowPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/DmUnit.h"
#include "data/IoTktForm.h"
#include "data/Pickers.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/MyRegistry.h"
#include "foundation/PageTabs.h"
#include "foundation/Qln.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/WheelKeys.h"
#include "foundation/sTable_Edits.h"

// Builds the cashier dialog's tabs and drives its life from showing to closing. The constructor
// creates the pages, fills the company pair and only then listens for page changes. Each showing
// makes the window the current report host and opens the tables through IoCoBnClick; closing saves
// the settings and hands the host back. Qt reports a page change after it has happened, so
// lastPage_ and lastManPage_ remember the page being left.
bool IoFormReady = false;
TIoForm* IoForm = nullptr;

namespace {
TsEdit* NamedEdit(QWidget* parent, const char* name, int width) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setMinimumWidth(width);
  return e;
}
QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}
}  // namespace

TIoForm::TIoForm(QWidget* parent) : QDialog(parent) {
  IoFormReady = true;
  setObjectName("IoForm");
  setWindowTitle("財務會計系統");
  resize(1000, 700);

  Pgc = new QTabWidget(this);
  Pgc->setObjectName("Pgc");
  // The first string of each pair is the key that Page() looks up throughout the window; captions
  // and tab order can change freely, these names cannot.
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

  // The tabs of both Pgc and ManPgc must exist by now, since the builders place their controls on
  // pages found by name.
  BuildVoucherPage();
  BuildIoRepControls();
  BuildSettingsPage();
  BuildMessagePage();
  BuildMaintenancePages();
  BuildFirmPages();
  FlowPage = new roster::TFlowPage(this, Page("FlowTs"), roster::TFlowPage::Kind::Cashier);
  // MsgMo is read when the memo is asked for, not copied here.
  FlowPage->MessageMemo = [this] { return MsgMo; };
  QryFlowPage = new roster::TQryFlowPage(this, Page("QryFlowTs"));
  BuildTaxPage();
  BuildQryPage();
  BuildHelpButtons();
  BuildPostPage();
  BuildBankPage();
  BuildIoDailyPage();

  // The pair kept in the settings file; the company switch writes it back.
  {
    // Needs the edits made by BuildVoucherPage. A missing key gives company 1, account set A, and
    // the first FormShow opens the tables on whatever stands in these boxes.
    TMyRegistry ini(IniFileName);
    ini.Open();
    IoConoEd->setText(QString::fromStdString(Trim(ini.ReadString("Co", "IoCono", "1"))));
    IoTpEd->setText(QString::fromStdString(Trim(ini.ReadString("Co", "IoTp", "A"))));
    ini.Close();
  }

  // Set before the handlers are connected, so that the first page change already knows which page
  // it leaves.
  lastPage_ = Pgc->currentWidget();
  lastManPage_ = ManPgc->currentWidget();
  // The order matters: PgcChanging must still see the old page in lastPage_, while PgcChange works
  // on the new one.
  connect(Pgc, &QTabWidget::currentChanged, this, [this](int) {
    PgcChanging();
    lastPage_ = Pgc->currentWidget();
    PgcChange();
  });
  // Settings are taken over only when 設定 is left. Moving from 訊息 to 說明, for example, just updates
  // lastManPage_.
  connect(ManPgc, &QTabWidget::currentChanged, this, [this](int) {
    if (lastManPage_ == Page("BatchTs")) ManPgcChanging();
    lastManPage_ = ManPgc->currentWidget();
  });

  // The wheel moves grids one row, as in the ledger window (one filter for the program).
  InstallWheelToArrow();
  QlnIoWindow = this;
  printing::InstallCashierRepHost(this);
  OrgSwitch();
}

// Each shared pointer is cleared only while it still names this window, so a registration made
// since by another object survives.
TIoForm::~TIoForm() {
  if (printing::CurrentRepHost() == this) printing::InstallRepHost(previousHost_);
  if (printing::CashierRepHost() == this) printing::InstallCashierRepHost(nullptr);
  if (QlnIoWindow == this) QlnIoWindow = nullptr;
  if (IoForm == this) IoForm = nullptr;
  IoFormReady = false;
}

QWidget* TIoForm::Page(const char* name) const { return FindTabPage(this, name); }

void TIoForm::BuildVoucherPage() {
  QWidget* page = Page("IoTs");
  auto* grid = new QGridLayout(page);
  auto* coLb = new QLabel("公司別", page);
  IoConoEd = NamedEdit(page, "IoConoEd", 40);
  auto* tpLb = new QLabel("帳別", page);
  IoTpEd = NamedEdit(page, "IoTpEd", 40);
  IoCoBn = NamedButton(page, "IoCoBn", "確 定");
  auto* dateLb = new QLabel("憑單日期", page);
  IoDateEd = NamedEdit(page, "IoDateEd", 90);
  grid->addWidget(coLb, 0, 0);
  grid->addWidget(IoConoEd, 0, 1);
  grid->addWidget(tpLb, 0, 2);
  grid->addWidget(IoTpEd, 0, 3);
  grid->addWidget(IoCoBn, 0, 4);
  grid->addWidget(dateLb, 0, 5);
  grid->addWidget(IoDateEd, 0, 6);
  grid->setColumnStretch(7, 1);
  BuildVoucherGrids(grid);
  connect(IoCoBn, &QPushButton::clicked, this, [this] { IoCoBnClick(); });
}

// Spontaneous show events come from the window system, such as restoring a minimised window.
// Running FormShow for them would reset the voucher date and reopen the tables in the middle of
// work.
void TIoForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TIoForm::FormShow() {
  LoadWindowSettings();
  // The test keeps previousHost_ from being overwritten with this window itself if FormShow runs
  // again while it is already the host.
  if (printing::CurrentRepHost() != this) previousHost_ = printing::InstallRepHost(this);
  setWindowTitle("財務會計系統 - 出納");
  IoDateEd->setText(QString::fromStdString(TodayYmd));
  const int ioTab = Pgc->indexOf(Page("IoTs"));
  // When the voucher tab is hidden, the window starts on 查名冊 instead. If the index really changes,
  // PgcChange runs here, before IoCoBnClick.
  Pgc->setCurrentIndex(Pgc->isTabVisible(ioTab) ? ioTab : Pgc->indexOf(Page("QryFlowTs")));
  Pgc->setTabVisible(Pgc->indexOf(Page("RepAllTs")), false);
  IoCoBnClick();
  // After the tables are open: a grid takes its columns from its table.
  EnsureGridColumns();
  SetBankAccTypePickList("BankAccDg");
}

// QDialog brings accept, reject and the title bar's close through here, so returning early keeps
// the window open while a guarded job runs.
void TIoForm::done(int result) {
  if (TJobGuard::Busy()) return;
  FormClose();
  QDialog::done(result);
}

void TIoForm::FormClose() {
  if (AcnoForm) {
    if (AcnoForm->KeepOpenChk) AcnoForm->KeepOpenChk->setChecked(false);
    AcnoForm->close();
  }
  if (IoTktForm) IoTktForm->close();
  // A date range of the voucher page is dropped: the next showing starts on the whole pair.
  if (Dm && Dm->Io_.Active()) TDm::RangeOnPair(Dm->Io_);
  SaveWindowSettings();
  // The destructor makes the same test, which covers a window destroyed without passing through
  // done.
  if (printing::CurrentRepHost() == this) printing::InstallRepHost(previousHost_);
}

// Leaving 維護 as a whole also leaves 設定 when that is its front page; ManPgc sends no signal then,
// so its settings are taken over here.
void TIoForm::PgcChanging() {
  if (lastPage_ == Page("ManTs") && ManPgc->currentWidget() == Page("BatchTs")) ManPgcChanging();
}

void TIoForm::PgcChange() {
  setWindowTitle(QString::fromStdString(CoName + "[" + CurCoNo + CurTp + "]"));
  // The caption is renewed even without open tables; everything below needs the cashier module
  // with its voucher table active.
  if (!Dm || !Dm->Io_.Active()) return;
  if (Pgc->currentWidget() == Page("IoTs")) {
    // Tables that are not open are skipped, so a partly opened set does no harm to the page
    // change.
    for (TsTable* t : std::initializer_list<TsTable*>{&Dm->Io_, &Dm->IoChkr_, &Dm->IoRelTkt_, &Dm->IoTkt_})
      if (t->Active()) t->Refresh();
  } else if (Pgc->currentWidget() == Page("FirmTs")) {
    FirmPageEntered();
  } else if (Pgc->currentWidget() == Page("FlowTs")) {
    if (Dm->Flow_.Active()) Dm->Flow_.Refresh();
  }
  if (Pgc->currentWidget() == Page("RmnyTs")) RmnyTsShow();
  if (Pgc->currentWidget() == Page("BankTs")) BankTsShow();
}
