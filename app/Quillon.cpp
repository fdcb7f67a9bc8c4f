// Program entry of Quillon (青松帳務): the start-up notice, the long-lived modules and
// windows in their fixed order, the message loop until the start window closes.
//
// "--demo DIR" starts on a demonstration folder: when DIR has no Quillon.ini it is made
// there (empty data and private folders from the built-in structures, company "1" with
// account set "A", one user), then the program starts in DIR.
//
// The tests include this file with QUILLON_ENTRY_NO_MAIN defined, to run the same creation
// order, demo set-up and translations.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPainter>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/DemoBooks.h"
#include "cashier/Io.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/AcChkrFieldRules.h"
#include "data/AcForm.h"
#include "data/EraseForm.h"
#include "data/Inv.h"
#include "data/PaidForm.h"
#include "data/AcTktForm.h"
#include "data/IoCopyForm.h"
#include "data/IoTktForm.h"
#include "data/LookupCmd.h"
#include "data/TktRules.h"
#include "data/Pickers.h"
#include "data/RptTpRules.h"
#include "foundation/MsgFormU.h"
#include "foundation/MyRegistry.h"
#include "foundation/PriDmUnit.h"
#include "foundation/ReceiptDlg.h"
#include "foundation/Qln.h"
#include "foundation/SmallDlgs.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"
#include "maintenance/Aback.h"
#include "maintenance/Qry.h"
#include "printing/AcRepA.h"
#include "roster/FlowPage.h"
#include "statements/Statements.h"

namespace quillon_entry {

// The user of a demonstration folder.
inline constexpr const char* kDemoUserId = "demo";
inline constexpr const char* kDemoPassword = "quillon";

// The plain start-up notice: blue, 500 × 200, centred, "Quillon  啟動中  請稍候" in 24-point
// yellow at (70, 60).
class TStartNotice : public QWidget {
 public:
  static constexpr const char* kText = "Quillon  啟動中  請稍候";

  TStartNotice() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("StartNotice");
    setFixedSize(500, 200);
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::blue);
    QFont f = font();
    f.setPointSize(24);
    p.setFont(f);
    p.setPen(Qt::yellow);
    p.drawText(QRect(70, 60, width() - 70, height() - 60), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(kText));
  }
};

// The lookup-command interpreter and its picker windows.
inline TLookupCmd* Lookups = nullptr;
inline TPickers* Pickers = nullptr;

// Names of the form variables in the order they were assigned; tests read it.
inline std::vector<std::string> CreationOrder;
// Told each name as it is recorded; tests look at the variables at that moment.
inline std::function<void(const std::string&)> OnCreated;
// The notice while it is shown; repainted after each creation (no events are processed).
inline TStartNotice* Notice = nullptr;

// What the cashier module asks of the work windows: the roster settings of the work window
// that is up and the ledger window's edit lock of its roster page (the cashier window's
// roster page has no such lock); the voucher page's type, date, caption, focus mark and
// repaints from the cashier window.
class TWorkWindows : public TDmWindows {
 public:
  std::optional<TFlowNewSettings> FlowNewSettings() const override {
    if (TransForm && TransForm->isVisible()) return TransForm->FlowNewSettings();
    if (IoForm && IoForm->isVisible()) return FlowNewSettingsOf(*IoForm);
    return std::nullopt;
  }
  std::string IoLastGrid() const override { return IoForm ? IoForm->IoFocusedGrid : std::string(); }
  void RepaintIoDg() override {
    if (IoForm) IoForm->RepaintIoDg();
  }
  bool FlowEditLocked() const override { return TransForm && TransForm->isVisible() && TransForm->FlowEditLocked(); }
  bool IoFormReady() const override { return ::IoFormReady; }
  std::string IoTypeText() const override { return IoForm ? IoForm->IoTypeText() : std::string(); }
  std::string IoDateEdText() const override { return IoForm ? IoForm->IoDateEdText() : std::string(); }
  void SetIoCaption(const std::string& caption) override {
    if (IoForm) IoForm->setWindowTitle(QString::fromStdString(caption));
  }
  bool IoTsActive() const override { return IoForm && IoForm->IoTsActive(); }
  void FocusIoChkrDg() override {
    if (IoForm) IoForm->FocusIoChkrDg();
  }
  // The journal's current voucher moved: its lines are painted anew.
  void RepaintIoDailyDg() override {
    if (IoForm && IoForm->IoDailyDg) IoForm->IoDailyDg->viewport()->update();
  }
  std::optional<TTaxEntry> TaxEntry() const override {
    if (!IoForm) return std::nullopt;
    return IoForm->TaxEntry();
  }
  void SetTaxYmTexts(const std::string& taxYm, const std::string& dataYm) override {
    if (IoForm) IoForm->SetTaxYmTexts(taxYm, dataYm);
  }
};
inline TWorkWindows* WorkWindows = nullptr;

// Brings the work window a picker was called from ("Trans" or "Io") forward again.
inline void ShowWorkWindow(const std::string& window) {
  QDialog* w = window == "Trans" ? static_cast<QDialog*>(TransForm) : window == "Io" ? IoForm : nullptr;
  if (!w) return;
  w->show();
  w->raise();
  w->activateWindow();
}

inline void Created(const char* name) {
  CreationOrder.push_back(name);
  if (OnCreated) OnCreated(name);
  if (Notice) Notice->repaint();
}

template <typename T, typename... Args>
void Create(T*& var, const char* name, Args&&... args) {
  var = new T(std::forward<Args>(args)...);
  Created(name);
}

// Qt's own texts (standard buttons, file and print dialogs) in Traditional Chinese. Owned by
// the application; without the translation file Qt's texts stay English. Null when not loaded.
inline QTranslator* InstallQtTranslations() {
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load("qtbase_zh_TW", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return nullptr;
  }
  QCoreApplication::installTranslator(t);
  return t;
}

// The modules and windows of the program, each created to completion before the next: the
// base data module, the start window (the main window), the backup window, the ledger and
// cashier data modules with their rules, the work-table module, the ledger and cashier
// windows, the look-up interpreter with the phrase, account, bank-account, flow and help-text
// pickers, the voucher notes, invoice, offset and offset-records windows, the wait notice, the
// calendar, the vendor picker, the cashier copy and notes windows, the customer picker, the
// message, receipt, message-dialog and input windows, the voucher find-and-copy dialog, the two
// layout-A voucher print forms, and last the department picker.
inline void CreateForms() {
  CreationOrder.clear();
  Create(BaseDm, "BaseDm");
  Create(QlnForm, "QlnForm");
  Create(AbackForm, "AbackForm");
  Create(AcDm, "AcDm");
  InstallRptTpRules(*AcDm);
  InstallAcTktRules(*AcDm);
  InstallAcChkrFieldRules(*AcDm);
  Create(Dm, "Dm");
  InstallIoTktRules(*Dm);
  Create(PriDm, "PriDm");
  PriDm->LinkBankAccounts(&Dm->BankAccDs);  // the notes-by-month table follows the bank accounts
  InstallQryForm();  // before the ledger window, whose SQL視窗 button reads the hook
  InstallStatementHooks();  // before the ledger window, whose constructor builds the statement pages
  Create(TransForm, "TransForm");
  Create(IoForm, "IoForm");
  WorkWindows = new TWorkWindows;
  Dm->SetWindows(WorkWindows);
  Lookups = new TLookupCmd(*AcDm, *Dm);
  InstallLookupCmd(Lookups);
  Pickers = new TPickers(*Lookups, TPickers::LeadingOnly{});
  for (const char* name : {"PhraseForm", "AcnoForm", "BankAccForm", "FlowForm", "DocForm"}) Created(name);
  Lookups->SetWindows(Pickers);
  Pickers->ShowWorkWindow = &ShowWorkWindow;
  // The counterparty picker's key follows into the ledger roster page's key box.
  Pickers->Flow().OnFlowKeyChanged = [](const std::string& key) {
    if (!TransForm || !TransForm->FlowPage) return;
    TsComboBox* box = TransForm->FlowPage->FlowKeyBox;
    const int i = box->findText(QString::fromStdString(key));
    if (i >= 0) box->setCurrentIndex(i);
  };
  Create(AcTktForm, "AcTktForm", *AcDm, *Dm);
  Create(InvForm, "InvForm");
  Create(EraseForm, "EraseForm", *AcDm);
  Create(PaidForm, "PaidForm", *AcDm);
  Lookups->PaidRecLookup = [](const std::string& cmd, std::string& result) {
    if (PaidForm) PaidForm->Lookup(cmd, result);
  };
  Create(WaitForm, "WaitForm");
  const std::string years = BaseDm->Inif.ReadString("Init", "CalendarYear", TCalendarForm::kDefaultYears);
  Create(CalendarForm, "CalendarForm", nullptr, years);
  Pickers->CreateFirm();
  Created("FirmForm");
  Create(IoCopyForm, "IoCopyForm", *Dm);
  Create(IoTktForm, "IoTktForm", *Dm);
  Pickers->CreateCust();
  Created("CustForm");
  Create(MsgForm, "MsgForm");
  Create(ReceiptDlgForm, "ReceiptDlgForm");
  Create(MsgDialogForm, "MsgDialogForm");
  Create(InputQueryForm, "InputQueryForm");
  Create(AcForm, "AcForm", *AcDm);
  Create(AcRepA_Pos_Form, "AcRepA_Pos_Form");
  Create(AcRepAForm, "AcRepAForm");
  Pickers->CreateDepNo();
  Created("DepNoForm");
}

// In the reverse order; the base data module goes last.
inline void FreeForms() {
  delete AcRepAForm;
  delete AcRepA_Pos_Form;
  delete AcForm;
  AcForm = nullptr;
  delete InputQueryForm;
  InputQueryForm = nullptr;
  delete MsgDialogForm;
  MsgDialogForm = nullptr;
  delete ReceiptDlgForm;
  ReceiptDlgForm = nullptr;
  delete MsgForm;
  MsgForm = nullptr;
  delete IoTktForm;
  IoTktForm = nullptr;
  delete IoCopyForm;
  IoCopyForm = nullptr;
  delete CalendarForm;
  CalendarForm = nullptr;
  delete WaitForm;
  WaitForm = nullptr;
  if (Dm) Dm->SetWindows(nullptr);
  delete WorkWindows;
  WorkWindows = nullptr;
  delete IoForm;
  IoForm = nullptr;
  delete TransForm;
  TransForm = nullptr;
  if (Lookups) Lookups->PaidRecLookup = nullptr;
  delete PaidForm;
  PaidForm = nullptr;
  delete EraseForm;
  EraseForm = nullptr;
  delete InvForm;
  InvForm = nullptr;
  delete AcTktForm;
  AcTktForm = nullptr;
  if (Lookups) Lookups->SetWindows(nullptr);
  delete Pickers;
  Pickers = nullptr;
  InstallLookupCmd(nullptr);
  delete Lookups;
  Lookups = nullptr;
  delete PriDm;
  PriDm = nullptr;
  delete Dm;
  Dm = nullptr;
  delete AcDm;
  AcDm = nullptr;
  delete AbackForm;
  AbackForm = nullptr;
  delete QlnForm;
  QlnForm = nullptr;
  delete BaseDm;
  BaseDm = nullptr;
}

inline bool HasDisplay() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

// Makes a demonstration folder in dir unless dir already has a Quillon.ini: Net, Data and
// Pri (the data and private databases from the built-in structures unless they exist),
// company "1", the demo user (password stored as a hash), Quillon.ini and Aback.ini.
inline void CreateDemo(const std::string& dirIn) {
  namespace fs = std::filesystem;
  const std::string dir = fs::absolute(dirIn).lexically_normal().string();
  if (fs::exists(dir + "/Quillon.ini")) return;
  const std::string net = dir + "/Net", data = dir + "/Data", pri = dir + "/Pri", back = dir + "/Backup";
  for (const auto& d : {net, data, pri, back}) fs::create_directories(d);
  {
    db::Session s("demo");
    s.SetNetFileDir(net);
    s.SetPrivateDir(pri);
    const bool fresh = !fs::exists(data + "/" + db::Database::kFileName);
    if (fresh) stru::CreateEmptyFolders(data, pri, &s);
    db::Database& dbm = s.AddDatabase("dbm_name", data);
    db::Table co(dbm, "Co.DB");
    co.Open();
    if (!co.Locate("CoNo", {db::Value("1")})) {
      co.Append();
      co.FieldByName("CoNo").SetAsString("1");
      co.FieldByName("Co").SetAsString("青松示範");
      co.FieldByName("FullName").SetAsString("青松示範單位");
      co.Post();
    }
    co.Close();
    db::Table pwd(dbm, "Pwd.DB");
    pwd.Open();
    if (!pwd.Locate("ID", {db::Value(kDemoUserId)})) {
      pwd.Append();
      pwd.FieldByName("ID").SetAsString(kDemoUserId);
      pwd.FieldByName("PWD").SetAsString(HashPassword(kDemoPassword));
      pwd.FieldByName("NAME").SetAsString("示範");
      pwd.FieldByName("TABSHEETS").SetAsString("ALL");
      pwd.FieldByName("DISABLEOBJS").SetAsString("NONE");
      pwd.FieldByName("NONEDITOBJS").SetAsString("NONE");
      pwd.Post();
    }
    pwd.Close();
  }
  TMyRegistry aback(dir + "/Aback.ini");
  aback.Open();
  aback.WriteString("Init", "NetDir", net);
  aback.WriteString("Init", "PriDir", pri);
  aback.WriteString("Init", "DataDir", data);
  aback.WriteString("Init", "BackDir", back);
  aback.Close();
  TMyRegistry ini(dir + "/Quillon.ini");
  ini.Open();
  ini.WriteString("Init", "NetDir", net);
  ini.WriteString("Init", "PriDir", pri);
  ini.WriteString("Init", "DataDir", data);
  ini.WriteString("Init", "CoName", "青松示範");
  ini.WriteString("Init", "YmdType", "C");
  // The tables were made by this version's structures: no structure check is due.
  ini.WriteString("Init", "UpdatedVer", TTransForm::kFileVersion);
  ini.WriteString("Co", "AcCono", "1");
  ini.WriteString("Co", "AcTp", "A");
  ini.WriteString("Co", "IoCono", "1");
  ini.WriteString("Co", "IoTp", "A");
  ini.Close();
}

inline int Main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "Quillon: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set); "
                 "the program needs a desktop session.\n");
    return 2;
  }
  QApplication app(argc, argv);
  InstallQtTranslations();
  const QStringList args = QCoreApplication::arguments();
  const qsizetype demoAt = args.indexOf("--demo");
  if (demoAt >= 0) {
    if (demoAt + 1 >= args.size()) {
      std::fprintf(stderr, "Quillon: --demo needs a folder\n");
      return 2;
    }
    const std::string dir = args[demoAt + 1].toStdString();
    try {
      CreateDemo(dir);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Quillon: cannot make the demo folder %s: %s\n", dir.c_str(), e.what());
      return 1;
    }
    QDir::setCurrent(QString::fromStdString(dir));
  }

  auto* notice = new TStartNotice;
  notice->show();
  QCoreApplication::processEvents();
  Notice = notice;
  QApplication::setApplicationName("Quillon");
  QApplication::setApplicationDisplayName("青松帳務");
  ui::SetDialogs(std::make_unique<FormDialogs>());
  InstallQtFontColorBoxes();

  int rc = 0;
  try {
    CreateForms();
    if (demoAt >= 0) FillDemoBooks(*TransForm);
    Notice = nullptr;
    delete notice;
    notice = nullptr;
    QlnForm->show();
    rc = app.exec();
  } catch (const std::exception& e) {
    Notice = nullptr;
    delete notice;
    ui::Dialogs().Message(e.what(), "Quillon", ui::MsgKind::Error);
    rc = 1;
  }
  FreeForms();
  return rc;
}

}  // namespace quillon_entry

#ifndef QUILLON_ENTRY_NO_MAIN
int main(int argc, char** argv) { return quillon_entry::Main(argc, argv); }
#endif
