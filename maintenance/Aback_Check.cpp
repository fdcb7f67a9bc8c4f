// The structure check of the backup window: a snapshot first, then every table against its
// built-in structure (created when missing, its consistency checked, its indexes rebuilt,
// restructured where it differs), the version recorded only when every table passed.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

#include "foundation/BaseDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "foundation/DbChk.h"
#include "foundation/MyRegistry.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "maintenance/Aback.h"
#include "platform/ui/Dialogs.h"

// The list is built once, on the first call, and handed out by reference. These 37 names and the
// 13 work tables also set the progress scale of the check, so a name added here is counted without
// further change.
const std::vector<std::string>& TAbackForm::CheckedDataTables() {
  static const std::vector<std::string> t = {
      "Ac",   "AcChkr", "Ano",     "BankAc",   "Budg",   "BudgYear", "BasParm", "Co",   "CoBranch", "CostTp",
      "CoYear", "Cust", "Custom",  "Dep",      "DepAno", "DepRmny",  "Doc",     "EraseRec", "ErrLog", "Firm",
      "Flow", "FlowCalc", "FlowTp", "Inv",     "Io",     "IoAno",    "IoChkr",  "IoRmny", "PaidRec",  "Phrase",
      "Pwd",  "Rmny",   "RptAju",  "RptTp",    "Tax",    "Tkt",      "TktRel"};
  return t;
}

// IoChkr stands in both lists. They are two tables, one in each folder, and each is checked
// against the built-in block of its own side.
const std::vector<std::string>& TAbackForm::CheckedWorkTables() {
  static const std::vector<std::string> t = {"AbrptTmp", "AnoTmp",    "Brep",    "cArep", "DurRmny",
                                             "FirmPrn",  "IoChkr",    "IoChkrWk", "IoChkrWk1", "RmnyDay",
                                             "Test",     "Test2",     "TktMon"};
  return t;
}

// The line goes to ErrMo as well because AddUpdateMsg writes only while the window is shown.
void TAbackForm::LogError(const std::string& line) {
  AddUpdateMsg(line);
  ErrMo->appendPlainText(QString::fromStdString(line));
}

void TAbackForm::ChkDataStruBnClick() {
  // The walk below handles events between tables, so a second click can arrive while it runs; the
  // flag turns it away.
  if (busy_) return;
  if (!ui::Dialogs().Confirm("請 確定所有連線皆已關閉")) return;
  const bool snapshot = BackBnClick(ChkDataStruBn);
  // Cleared after the snapshot, so the refusal below is not wiped along with the earlier lines.
  UpdateMsgMo->clear();
  if (!snapshot) {
    AddUpdateMsg("*** 流水備份未完成, 不檢查資料結構 ***");
    return;
  }
  BaseDmUpgrade_9_8_9_8();
  SessionsOff();
  AddUpdateMsg("...checking all tables...");
  busy_ = true;
  sn2.SetActive(true);
  // A failed table only lowers this flag. The walk goes on, so one run reports every table that
  // needs attention.
  bool all = true;
  const int total = static_cast<int>(CheckedDataTables().size() + CheckedWorkTables().size());
  int done = 0;
  auto run = [&](const std::vector<std::string>& names, stru::Folder folder, const char* kind) {
    for (const std::string& name : names) {
      FileLb->setText(QString::fromStdString(name));
      // With 50 tables each one is worth 2 percent: the first shows max(2, 0) = 2, the third 100 *
      // 2 / 50 = 4, the last 98. The 100 is set after the walk.
      ProgressBar1->setValue(std::max(2, 100 * done++ / total));
      QApplication::processEvents();
      if (!CheckOneTable(name, stru::BuiltinBlock(folder, name + ".DB"), kind)) all = false;
    }
  };
  run(CheckedDataTables(), stru::Folder::Data, "DataDir");
  run(CheckedWorkTables(), stru::Folder::Pri, "PriDir");
  sn2.SetActive(false);
  busy_ = false;
  ProgressBar1->setValue(100);
  // Leaving here keeps UpdatedVer and NeedStruUpdate as they were, so the gate stays raised until
  // a later check passes in full.
  if (!all) {
    AddUpdateMsg("*** 有資料表未通過檢查, 版本未記錄 ***");
    return;
  }
  // The settings file is written before the values in memory change; an exception from the writing
  // would leave the gate raised for this run too.
  TMyRegistry ini(IniFileName);
  ini.Open();
  ini.WriteString("Init", "UpdatedVer", ProgramVer);
  ini.WriteString("Init", "UpdatedDate", TodayYmd);
  ini.Close();
  UpdatedVer = ProgramVer;
  NeedStruUpdate = false;
  QPalette pal = ChkDataStruBn->palette();
  pal.setColor(QPalette::ButtonText, Qt::black);
  ChkDataStruBn->setPalette(pal);
  AddUpdateMsg("...完成...");
}

void TAbackForm::BaseDmUpgrade_9_8_9_8() {
  AddUpdateMsg("---BaseDmUpgrade_9_8_9_8---begin---");
  try {
    TMyRegistry ini(IniFileName);
    ini.Open();
    ini.Close();
  } catch (const std::exception& e) {
    LogError(FormatV("***　Error : BaseDmUpgrade_9_8_9_8 : %s", {std::string(e.what())}));
  }
  AddUpdateMsg("---BaseDmUpgrade_9_8_9_8---end---");
}

// A missing table is first created by chk_DbStructure from the same text, then takes both checks
// like a table that was there already. Any folderKind other than "DataDir" means the work folder.
bool TAbackForm::CheckOneTable(const std::string& name, const std::vector<std::string>& text,
                               const std::string& folderKind) {
  const std::string folder = folderKind == "DataDir" ? DataDir : PriDir;
  const std::string path = folder + "/" + name + ".db";
  // A folder that cannot be opened counts as a missing table: creation is tried, and the second
  // look below then reports the failure.
  auto exists = [&] {
    try {
      return sn2.DatabaseFor(folder).TableExists(name);
    } catch (const std::exception&) {
      return false;
    }
  };
  bool ok = true;
  if (!exists()) {
    AddUpdateMsg("--- " + path + " not exists, create it ---");
    ok = chk_DbStructure(name, text, folder);
    // The folder is asked again, because what counts is whether the table is there, not what the
    // creating step returned.
    if (!exists()) {
      AddUpdateMsg("*** can't create  : " + path + " --- ");
      return false;
    }
  }
  // The call stands left of && so that it runs even after an earlier failure, while ok still keeps
  // that failure. The next line does the same.
  ok = chk_DbBlockSize(name, folderKind) && ok;
  ok = chk_DbStructure(name, text, folder) && ok;
  return ok;
}

// Table level and block size have no counterpart here: the step is the engine's consistency
// check of the table and its indexes.
bool TAbackForm::chk_DbBlockSize(const std::string& name, const std::string& folderKind) {
  const std::string file = name + ".db";
  AddUpdateMsg("--- chk_DbBlockSize() : " + file);
  std::string error;
  try {
    // An empty text means no fault was found. An exception is turned into such a text, so both
    // kinds of failure are logged in one place.
    error = sn2.DatabaseFor(folderKind == "DataDir" ? DataDir : PriDir).CheckTable(name);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error.empty()) return true;
  LogError(FormatV("*** Error : checking BlockSize of :  %s :  %s", {file, error}));
  // PdxfixMo collects only the files that failed this consistency check; failures of the structure
  // step go to ErrMo alone.
  PdxfixMo->appendPlainText(QString::fromStdString(file));
  return false;
}

// The indexes are rebuilt from the rows (there are no index files to delete), then the
// checker brings the table to the text.
bool TAbackForm::chk_DbStructure(const std::string& name, const std::vector<std::string>& text,
                                 const std::string& folder) {
  const std::string path = folder + "/" + name + ".db";
  AddUpdateMsg("--- chk_DbStructure() : " + path);
  try {
    db::Database& d = sn2.DatabaseFor(folder);
    // When CheckOneTable calls this to create a table there are no indexes yet, so the rebuild is
    // skipped.
    if (d.TableExists(name)) d.RebuildIndexes(name);
    TDBCheck chk(&sn2);
    chk.CorrectPath = folder;
    chk.Descriptor = text;
    // Limits the checker to this one table of the folder. Failures come back as exceptions, so the
    // return below is reached only when none was thrown.
    chk.ReadFiles = {name + ".db"};
    chk.CheckTables();
    return true;
  } catch (const std::exception& e) {
    LogError("***　Error : chk_DbStructure() : " + path + " : " + e.what());
    return false;
  }
}
