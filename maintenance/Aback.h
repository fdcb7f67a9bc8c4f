// The backup and maintenance window: archives of the data folder, the structure tools and
// the company-number change. Created once at start-up (AbackForm); only the start window
// shows it, modally, after setting RunMode: "Exit" opens the backup page, "Maintain" the
// maintenance page (its structure-check button red while the version gate is raised), any
// other value the rebuild page.
//
// Its settings file Aback.ini (section Init, in the current folder when the window is made):
// a non-empty NetDir, PriDir or DataDir replaces the program's folder for the rest of the run;
// a missing or empty one keeps the main settings' value. The backup itself (archives and the
// snapshot) is maintenance/Archive; this window resolves folders and names, asks, and shows
// progress. It deletes nothing in the data or work folder.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "maintenance/Archive.h"
#include "platform/db/Db.h"

class QCheckBox;
class QGridLayout;
class QListWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TAbackForm : public QDialog {
  Q_OBJECT
  // The start window sets the mode through this property.
  Q_PROPERTY(QString RunMode READ RunModeText WRITE SetRunModeText)

 public:
  explicit TAbackForm(QWidget* parent = nullptr);
  ~TAbackForm() override;

  std::string RunMode;

  QTabWidget* Pgc;
  // 備份
  QLineEdit* FromEd;
  QLineEdit* AndEd;
  QLineEdit* ToEd;
  QCheckBox* FlowBackupChk;
  QCheckBox* PriBackupChk;
  QPushButton* BackBn;
  QPushButton* StopBn;
  QProgressBar* ProgressBar1;
  QLabel* FileLb;
  QPlainTextEdit* MsgMo2;
  // 維護
  QPushButton* ChkDataStruBn;  // "檢查 資料結構"
  QPlainTextEdit* UpdateMsgMo;
  QPlainTextEdit* ErrMo;
  QPlainTextEdit* PdxfixMo;
  QPushButton* ClearMsgBn;
  QPushButton* SaveDataStruBn;  // "保存 資料結構"
  // 維護: the company-number change (Aback_CoNo.cpp)
  QLineEdit* Co_OrgCoNoEd;
  QLineEdit* Co_OrgTpEd;
  QLineEdit* Co_NewCoNoEd;
  QLineEdit* Co_NewTpEd;
  QPushButton* Co_NewCoNoBn;  // "更改"
  // 重整
  QListWidget* DataFileBox;
  QLineEdit* DataFileEd;
  QCheckBox* Data_Del_IndexChk;
  QCheckBox* Data_AllChk;
  QPushButton* ReIndexBn;
  QPushButton* Get_EmptyRmny_Bn;
  QPushButton* GetNew_DataStru_Bn;
  QListWidget* PriFileBox;
  QLineEdit* PriFileEd;
  QCheckBox* Pri_Del_IndexChk;
  QCheckBox* Pri_AllChk;
  QPushButton* PriReIndexBn;
  QPlainTextEdit* MsgMo;
  // New
  QPushButton* New_DataFileBn;
  QPushButton* New_PriFileBn;
  QListWidget* NewFileList;

  // Settings of Aback.ini besides the program's folders.
  std::string BackDir;
  std::string IbDir;
  std::string Term = "Year";
  // [Init] DownloadServer: where the downloads come from ("http://host[:port]"); empty: none.
  std::string DownloadServer;
  // Structure texts of the data and work folders.
  std::string DataStruFile;
  std::string PriStruFile;
  // Set by a backup before it archives; from then on a finished archive closes the window.
  bool CloseAfterArchive = false;

  // The window's own session, for the rebuild of data tables.
  db::Session sn2{"sn2"};
  db::Database& dbm_src;

  QWidget* Page(const char* name) const;

  QString RunModeText() const { return QString::fromStdString(RunMode); }
  void SetRunModeText(const QString& mode) { RunMode = mode.toStdString(); }

  // The backup. With ChkDataStruBn as sender only the snapshot is made; the result then says
  // whether it was made (a declined question counts as made: the check goes on).
  bool BackBnClick(QObject* sender);
  void StopBnClick();
  bool Busy() const { return busy_; }

  // The structure check (Aback_Check.cpp): every data and work table against its built-in
  // structure, in a fixed order; the version is recorded and the gate lowered only when all
  // passed. Each step returns whether it succeeded.
  void ChkDataStruBnClick();
  void BaseDmUpgrade_9_8_9_8();
  bool CheckOneTable(const std::string& name, const std::vector<std::string>& text, const std::string& folderKind);
  bool chk_DbBlockSize(const std::string& name, const std::string& folderKind);
  bool chk_DbStructure(const std::string& name, const std::vector<std::string>& text, const std::string& folder);
  // The tables the check walks, in its order (names without extension).
  static const std::vector<std::string>& CheckedDataTables();
  static const std::vector<std::string>& CheckedWorkTables();

  // Structure save, rebuild and creation of tables, downloads (Aback_Rebuild.cpp).
  void SaveDataStruBnClick();
  void SaveDataStructure();
  void ReIndexBnClick(QObject* sender);
  void PriReIndexBnClick(QObject* sender);
  void RebuildDataTable(const std::string& name);
  void RebuildWorkTable(const std::string& name);
  void SetDataTableOptions(const std::string& name);
  void PgcChange();
  void Get_EmptyRmny_BnClick();
  void GetNew_DataStru_BnClick();
  // The company-number change: every row of the old pair takes the new pair, in one
  // transaction over every table (Aback_CoNo.cpp). Asks twice; refused when the new pair has
  // rows anywhere.
  void Co_NewCoNoBnClick();
  // Tables keyed by company and account set, and those keyed by company alone.
  static const std::vector<std::string>& PairTables();
  static const std::vector<std::string>& CompanyTables();
  // Appends a line to UpdateMsgMo while the window is shown.
  void AddUpdateMsg(const std::string& text);
  void ClearMsgBnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  // While a job runs, closing asks it to stop instead.
  void done(int r) override;
  void reject() override;

 private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void SessionsOff();
  // Runs one archive or snapshot step with progress on the window; false when stopped or
  // failed (the failure shown).
  bool RunJob(const std::function<bool(backup::Job&)>& step);
  void ArchiveFinished();
  void LogError(const std::string& line);
  void BuildRebuildPages();
  void BuildCoNoChange(QWidget* page, QGridLayout* grid, int row);
  struct Side;
  Side DataSide();
  Side WorkSide();
  void Rebuild(const Side& side, QObject* sender);
  void RebuildTable(const Side& side, const std::string& name);
  void ListTables(QListWidget* box, const std::string& folder);
  bool SaveStructure(const std::string& folder, const std::string& path, const char* failure);

  bool busy_ = false;
  backup::Job* job_ = nullptr;
};

extern TAbackForm* AbackForm;
