// The ledger window on a real start folder: the base, ledger, cashier and work-table modules
// and the window itself, a logged-in user, scripted dialogs; companies and rows are written
// straight into the data folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <map>
#include <memory>
#include <string>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Qln.h"
#include "ledger/Trans.h"
#include "platform/codec/Big5.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

class TransTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (trans) {
      trans->hide();
      delete trans;
    }
    trans = nullptr;
    PriDm = nullptr;
    pri.reset();
    Dm = nullptr;
    dm.reset();
    AcDm = nullptr;
    ac.reset();
    BaseDm = nullptr;
    base.reset();
    LoggedIn = false;
    LoginUserName.clear();
    SetUtilClock(nullptr);
    CurCoNo = "1";
    CurTp = "A";
  }

  // The modules on a Quillon.ini with these [Init] lines and the pair of [Co]; the window
  // is made by MakeWindow (so a test may prepare the folder first).
  void Start(const std::string& initLines = "", const std::string& coNo = "1", const std::string& tp = "A") {
    start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion + "\n" + initLines +
                   "[Co]\nAcCono=" + coNo + "\nAcTp=" + tp + "\n");
    base = std::make_unique<TBaseDm>();
    BaseDm = base.get();
    base->sn.SetActive(true);
    base->OpenDatabases();
    ac = std::make_unique<TAcDm>();
    AcDm = ac.get();
    dm = std::make_unique<TDm>();
    Dm = dm.get();
    pri = std::make_unique<TPriDm>();
    PriDm = pri.get();
    LoggedIn = true;
    LoginUserName = "王小明";
  }
  void MakeWindow() { trans = new TTransForm; }
  void Show() {
    trans->show();
    QApplication::processEvents();
  }

  // A row of table with the fields given (text values).
  void AddRow(const std::string& table, const std::map<std::string, std::string>& fields) {
    db::Table t(base->dbm, table);
    t.Open();
    t.Append();
    for (const auto& [f, v] : fields) t.FieldByName(f).SetAsString(v);
    t.Post();
  }
  void AddCompany(const std::string& no, const std::string& name, std::map<std::string, std::string> more = {}) {
    more["CoNo"] = no;
    if (!name.empty()) more["Co"] = name;
    AddRow("Co.DB", more);
  }
  std::string CoField(const std::string& no, const std::string& field) {
    db::Table t(base->dbm, "Co.DB");
    t.Open();
    EXPECT_TRUE(t.Locate("CoNo", {db::Value(no)}));
    return t.FieldByName(field).AsString();
  }
  std::string Ini(const std::string& section, const std::string& key) {
    TMyRegistry r(start.IniPath());
    r.Open();
    return r.ReadString(section, key, "<none>");
  }
  // The log file's lines that contain part.
  int LogLines(const std::string& part) {
    QFile f(QString::fromStdString(start.Dir + "/log.txt"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const std::string text = codec::DecodeBig5OrUtf8(f.readAll().toStdString());
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  std::vector<std::string> Messages() { return (*dlg).Messages(); }

  StartFolder start;
  TestDialogs dlg;
  std::unique_ptr<TBaseDm> base;
  std::unique_ptr<TAcDm> ac;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  TTransForm* trans = nullptr;
};
