// The backup and maintenance window: its pages, Aback.ini, the backup with its progress.
#include "maintenance/Aback.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

TAbackForm* AbackForm = nullptr;

namespace {

QPlainTextEdit* Memo(const char* name, QWidget* parent, bool readOnly = false) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(name);
  m->setReadOnly(readOnly);
  return m;
}

QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }

}  // namespace

// Page looks tabs up by object name and FormCreate fills the edits and check boxes from Aback.ini,
// so the widgets are built before either is used. The window registers itself in QlnAbackWindow
// last, when it is complete.
TAbackForm::TAbackForm(QWidget* parent) : QDialog(parent), dbm_src(sn2.AddDatabase("dbm_src", "")) {
  setObjectName("AbackForm");
  setWindowTitle("資料備份 : 請先關閉所有機台程式,回到桌面或關機.");
  resize(720, 520);
  sn2.SetActive(false);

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

  // 備份
  QWidget* bp = Page("BackupTs");
  auto* g = new QGridLayout(bp);
  FromEd = Named(new QLineEdit(bp), "FromEd");
  AndEd = Named(new QLineEdit(bp), "AndEd");
  ToEd = Named(new QLineEdit(bp), "ToEd");
  g->addWidget(Label("資料檔位置：", bp), 0, 0);
  g->addWidget(FromEd, 0, 1, 1, 3);
  g->addWidget(Label("工作檔位置：", bp), 1, 0);
  g->addWidget(AndEd, 1, 1, 1, 3);
  g->addWidget(Label("備份檔位置：", bp), 2, 0);
  g->addWidget(ToEd, 2, 1, 1, 3);
  FlowBackupChk = Named(new QCheckBox(QString::fromUtf8("要做流水備份"), bp), "FlowBackupChk");
  PriBackupChk = Named(new QCheckBox(QString::fromUtf8("要備份工作檔"), bp), "PriBackupChk");
  g->addWidget(FlowBackupChk, 3, 1);
  g->addWidget(PriBackupChk, 3, 2);
  BackBn = Named(new QPushButton(QString::fromUtf8("開始備份"), bp), "BackBn");
  StopBn = Named(new QPushButton(QString::fromUtf8("停   止"), bp), "StopBn");
  StopBn->setEnabled(false);
  g->addWidget(BackBn, 4, 1);
  g->addWidget(StopBn, 4, 2);
  MsgMo2 = Memo("MsgMo2", bp, true);
  MsgMo2->setPlainText(QString::fromUtf8(
      "[流水備份][每次]都會以[日期+時間]，建立一個新的資料匣。\n不做壓縮，不須還原，便於取用。\n"
      "建議您每季檢查一下磁碟空間，若有必要，手動刪除用不到的老舊備份。"));
  g->addWidget(MsgMo2, 5, 0, 1, 4);
  FileLb = Named(new QLabel(bp), "FileLb");
  g->addWidget(FileLb, 6, 0, 1, 4);
  ProgressBar1 = Named(new QProgressBar(bp), "ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  g->addWidget(ProgressBar1, 7, 0, 1, 4);
  g->setColumnStretch(3, 1);
  g->setRowStretch(5, 1);
  // The button is handed over because BackBnClick tells a full backup from a snapshot by its
  // sender.
  connect(BackBn, &QPushButton::clicked, this, [this] { BackBnClick(BackBn); });
  connect(StopBn, &QPushButton::clicked, this, &TAbackForm::StopBnClick);

  // 維護
  QWidget* wp = Page("WkTs");
  auto* w = new QGridLayout(wp);
  ChkDataStruBn = Named(new QPushButton(QString::fromUtf8("檢查 資料結構"), wp), "ChkDataStruBn");
  ClearMsgBn = Named(new QPushButton(QString::fromUtf8("清除訊息"), wp), "ClearMsgBn");
  w->addWidget(ChkDataStruBn, 0, 0);
  w->addWidget(Label("請先確定為單人使用模式", wp), 0, 1);
  w->addWidget(ClearMsgBn, 0, 3);
  SaveDataStruBn = Named(new QPushButton(QString::fromUtf8("保存 資料結構"), wp), "SaveDataStruBn");
  w->addWidget(SaveDataStruBn, 0, 2);
  connect(SaveDataStruBn, &QPushButton::clicked, this, &TAbackForm::SaveDataStruBnClick);
  UpdateMsgMo = Memo("UpdateMsgMo", wp);
  ErrMo = Memo("ErrMo", wp);
  PdxfixMo = Memo("PdxfixMo", wp);
  w->addWidget(UpdateMsgMo, 1, 0, 1, 4);
  w->addWidget(Label("錯誤訊息", wp), 2, 0);
  w->addWidget(Label("需要 PdxFix 修復", wp), 2, 2);
  w->addWidget(ErrMo, 3, 0, 1, 2);
  w->addWidget(PdxfixMo, 3, 2, 1, 2);
  w->setRowStretch(1, 3);
  w->setRowStretch(3, 1);
  w->setColumnStretch(1, 1);
  w->setColumnStretch(2, 1);
  connect(ClearMsgBn, &QPushButton::clicked, this, &TAbackForm::ClearMsgBnClick);
  connect(ChkDataStruBn, &QPushButton::clicked, this, &TAbackForm::ChkDataStruBnClick);
  BuildCoNoChange(wp, w, 4);
  BuildRebuildPages();

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Pgc);

  FormCreate();
  QlnAbackWindow = this;
}

// The settings are saved while the edits still exist; Qt deletes the child widgets only after this
// body. Each global pointer is cleared only if it names this window, so one already pointing at
// another window is kept.
TAbackForm::~TAbackForm() {
  FormDestroy();
  if (QlnAbackWindow == this) QlnAbackWindow = nullptr;
  if (AbackForm == this) AbackForm = nullptr;
}

QWidget* TAbackForm::Page(const char* name) const {
  for (int i = 0; i < Pgc->count(); ++i)
    if (Pgc->widget(i)->objectName() == QLatin1String(name)) return Pgc->widget(i);
  return nullptr;
}

void TAbackForm::FormCreate() {
  TMyRegistry ini("./Aback.ini");
  ini.Open();
  // A missing or empty folder keeps the main settings' value: an empty one would make the
  // next reconnection open the current folder, where a new empty database looks like lost books.
  auto folder = [&](const char* key, std::string& global) {
    std::string v = ini.ReadString("Init", key, "");
    if (!Trim(v).empty()) global = v;
  };
  folder("NetDir", NetDir);
  folder("PriDir", PriDir);
  folder("DataDir", DataDir);
  BackDir = ini.ReadString("Init", "BackDir", "");
  IbDir = ini.ReadString("Init", "IbDir", "");
  Term = ini.ReadString("Init", "Term", "Year");
  DownloadServer = Trim(ini.ReadString("Init", "DownloadServer", ""));
  FlowBackupChk->setChecked(ini.ReadBool("Init", "FlowBackupChk", false));
  PriBackupChk->setChecked(ini.ReadBool("Init", "PriBackupChk", false));
  ini.Close();
  // Built only now, since the folders may just have been replaced from Aback.ini.
  DataStruFile = DataDir + "/DataStru.txt";
  PriStruFile = PriDir + "/PriStru.txt";
  // The edits show the folders in effect, not the file's text, and FormDestroy writes them back: a
  // folder missing in Aback.ini is there after the window goes.
  FromEd->setText(QString::fromStdString(DataDir));
  AndEd->setText(QString::fromStdString(PriDir));
  ToEd->setText(QString::fromStdString(BackDir));
  Pgc->setCurrentWidget(Page("BackupTs"));
}

void TAbackForm::FormDestroy() {
  // Written where it was read: the start folder, whatever folder is current now.
  TMyRegistry ini(StartDir.empty() ? "./Aback.ini" : StartDir + "/Aback.ini");
  ini.Open();
  ini.WriteString("Init", "PriDir", AndEd->text().toStdString());
  ini.WriteString("Init", "DataDir", FromEd->text().toStdString());
  ini.WriteString("Init", "BackDir", ToEd->text().toStdString());
  ini.WriteBool("Init", "FlowBackupChk", FlowBackupChk->isChecked());
  ini.WriteBool("Init", "PriBackupChk", PriBackupChk->isChecked());
  ini.Close();
}

void TAbackForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs at each show and overrides the tab FormCreate chose: "Maintain" opens the maintenance page,
// "Exit" the backup page, other modes the rebuild page. The colour starts from black again, so
// that a red from an earlier show does not linger.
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
  ProgressBar1->setValue(0);
}

// A backup leaves the main session off; closing the window turns it on again.
void TAbackForm::FormClose() {
  if (BaseDm) BaseDm->sn.SetActive(true);
  sn2.SetActive(false);
}

// QDialog's accept and reject both end here, so the sessions are switched whichever way the dialog
// closes.
void TAbackForm::done(int r) {
  if (busy_) return;  // a job in progress ends first (Stop)
  FormClose();
  QDialog::done(r);
}

// Esc and the title bar's close button arrive here. During a job they count as Stop, and the
// window stays open while the job winds up.
void TAbackForm::reject() {
  if (busy_) {
    StopBnClick();
    return;
  }
  QDialog::reject();
}

void TAbackForm::SessionsOff() {
  if (BaseDm) BaseDm->sn.SetActive(false);
  sn2.SetActive(false);
}

// Text sent while the window is hidden is dropped, not kept for later.
void TAbackForm::AddUpdateMsg(const std::string& text) {
  if (isVisible()) UpdateMsgMo->appendPlainText(QString::fromStdString(text));
}

void TAbackForm::ClearMsgBnClick() {
  UpdateMsgMo->clear();
  ErrMo->clear();
  PdxfixMo->clear();
}

// job_ is null outside RunJob. The flag is a request: the job is over when its step returns.
void TAbackForm::StopBnClick() {
  if (job_) job_->stop = true;
}

// Runs step on the window's own thread; the window responds during a job because the two callbacks
// handle pending events, which is also how a click on Stop gets in. The disabled button and busy_
// keep a second backup and a close out of those moments. The result is step's own, or false when
// it threw.
bool TAbackForm::RunJob(const std::function<bool(backup::Job&)>& step) {
  backup::Job job;
  job.progress = [this](int p) {
    // At least 2, so that the first report already shows on the bar: 0 gives 2, 57 stays 57.
    ProgressBar1->setValue(std::max(p, 2));
    QApplication::processEvents();  // paints, and lets Stop be pressed
  };
  job.message = [this](const std::string& m) {
    FileLb->setText(QString::fromStdString(m));
    QApplication::processEvents();
  };
  busy_ = true;
  job_ = &job;
  BackBn->setEnabled(false);
  StopBn->setEnabled(true);
  bool ok = false;
  std::string error;
  try {
    ok = step(job);
  } catch (const std::exception& e) {
    error = e.what();
  }
  job_ = nullptr;
  busy_ = false;
  BackBn->setEnabled(true);
  StopBn->setEnabled(false);
  // Shown only after busy_ and the buttons are restored, so that the window is usable again when
  // the message appears.
  if (!error.empty()) {
    FileLb->setText(QString::fromStdString(error));
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
  }
  return ok;
}

// Makes the backups and returns false on failure. With ChkDataStruBn as sender it makes just the
// snapshot, whatever the check box says, and returns without archiving or closing the window.
bool TAbackForm::BackBnClick(QObject* sender) {
  const bool snapshotOnly = sender == ChkDataStruBn;
  // Done before InUse is asked, so that this program's own two sessions are not still on when it
  // looks for other connections.
  SessionsOff();
  RefreshToday();
  const QDateTime now = UtilNow();

  const std::string data = Text(FromEd).empty() ? DataDir : Text(FromEd);
  std::string back = Text(ToEd);
  // The edit comes first, then BackDir, then a default derived from DataDir, not from a data
  // folder typed in the edit.
  if (back.empty()) back = BackDir.empty() ? backup::DefaultBackupFolder(DataDir) : BackDir;

  // Another workstation still connected: a warning only; the question decides.
  if (!data.empty() && db::Database::InUse(data))
    ui::Dialogs().Message("仍有連線未關閉, 無法完整備份, 請檢查主機之網路監控程式 ");
  // Declining returns true, so a caller does not take it for a failed backup.
  if (!ui::Dialogs().Confirm("請 確定所有連線皆已關閉, 開始備份")) return true;
  if (data.empty()) {
    ui::Dialogs().Message("請指定[資料檔位置]");
    return false;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(data, ec)) {
    ui::Dialogs().Message(FormatV("[資料檔位置] [%s] 找不到", {data}));
    return false;
  }
  // The folder is tested first because create_directories returns false for one that exists; with
  // ec, both calls report trouble through the result instead of throwing.
  if (!fs::is_directory(back, ec) && (back.empty() || !fs::create_directories(back, ec))) {
    ui::Dialogs().Message("請指定[備份檔位置]");
    return false;
  }

  if (FlowBackupChk->isChecked() || snapshotOnly) {
    const std::string dest = (fs::path(back) / backup::SnapshotName(now, YmdStyle)).string();
    // The result counts for snapshotOnly; a full backup goes on to the archive either way.
    const bool made = RunJob([&](backup::Job& job) { return backup::SnapshotFolder(data, dest, job); });
    if (snapshotOnly) return made;
  }

  CloseAfterArchive = true;
  const std::string suffix = backup::ArchiveSuffix(Term, now.date());
  auto archive = [&](const std::string& folder, const std::string& prefix) {
    const std::string name = (fs::path(back) / (prefix + suffix + ".kvb")).string();
    setWindowTitle(QString::fromStdString(".... 產生新檔 ..." + name));
    return RunJob([&](backup::Job& job) { return backup::ArchiveFolder(folder, name, job); });
  };
  bool ok = archive(data, "data");
  // The work folder is archived only after the data archive succeeded. A blank folder is a note on
  // the label, not a failure.
  if (ok && PriBackupChk->isChecked()) {
    const std::string pri = Text(AndEd);
    if (pri.empty())
      FileLb->setText(QString::fromUtf8("[工作檔位置] 空白, 不備份工作檔"));
    else
      ok = archive(pri, "pri");
  }
  setWindowTitle("資料備份 : 請先關閉所有機台程式,回到桌面或關機.");
  SessionsOff();
  ArchiveFinished();
  return ok;
}

// Pending events are handled first, so that the last progress is painted. accept goes through
// done, which turns the main session on again; a window that is not visible is left alone.
void TAbackForm::ArchiveFinished() {
  QApplication::processEvents();
  if ((CloseAfterArchive || RunMode == "Exit") && isVisible()) accept();
}
