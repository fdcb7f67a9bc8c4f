// The cashier window on a real start folder: the base, ledger, cashier and work-table
// modules and the window itself, a logged-in user, scripted dialogs; companies and rows are
// written straight into the data folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <map>
#include <memory>
#include <string>

#include "cashier/Io.h"
#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/PriDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/sTable_Grid.h"
#include "platform/codec/Big5.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

// The program entry's answers to the cashier module (the cashier window's when it exists).
std::unique_ptr<TDmWindows> MakeWorkWindows();

class IoTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Close();
    PriDm = nullptr;
    pri.reset();
    Dm = nullptr;
    dm.reset();
    windows.reset();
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

  // The modules on a Quillon.ini of these lines after the folder lines of [Init] (more
  // sections may follow in the same text).
  void Start(const std::string& iniLines = "") {
    start.WriteIni("[Init]\n" + start.FolderLines() + iniLines);
    base = std::make_unique<TBaseDm>();
    BaseDm = base.get();
    base->sn.SetActive(true);
    base->OpenDatabases();
    ac = std::make_unique<TAcDm>();
    AcDm = ac.get();
    dm = std::make_unique<TDm>();
    Dm = dm.get();
    windows = MakeWorkWindows();
    dm->SetWindows(windows.get());
    pri = std::make_unique<TPriDm>();
    PriDm = pri.get();
    LoggedIn = true;
    LoginUserName = "王小明";
  }
  void Show() {
    if (!io) IoForm = io = new TIoForm;
    io->show();
    QApplication::processEvents();
  }
  // Closes the window the way the user does (its settings are written) and frees it.
  void Close() {
    if (!io) return;
    if (io->isVisible()) io->reject();
    delete io;
    io = nullptr;
  }
  void Switch(const std::string& coNo, const std::string& tp) {
    io->IoConoEd->setText(QString::fromStdString(coNo));
    io->IoTpEd->setText(QString::fromStdString(tp));
    io->IoCoBn->click();
  }

  void AddRow(const std::string& table, const std::map<std::string, std::string>& fields) {
    db::Table t(base->dbm, table);
    t.Open();
    t.Append();
    for (const auto& [f, v] : fields) t.FieldByName(f).SetAsString(v);
    t.Post();
  }
  void AddCompany(const std::string& no, const std::string& name, std::map<std::string, std::string> more = {}) {
    more["CoNo"] = no;
    more["Co"] = name;
    AddRow("Co.DB", more);
  }
  // A company whose cash account 1101 is in the chart of the pair (no box on showing).
  void AddCashCompany(const std::string& no, const std::string& name, const std::string& tp = "A",
                      std::map<std::string, std::string> more = {}) {
    more["CashAcno"] = "1101";
    AddCompany(no, name, more);
    AddRow("Ano.DB", {{"CoNo", no}, {"Tp", tp}, {"科目", "1101"}, {"科目名稱", "現金"}, {"帳號", "001"}, {"備註", "櫃台"}});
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
  std::unique_ptr<TDmWindows> windows;
  std::unique_ptr<TDm> dm;
  std::unique_ptr<TPriDm> pri;
  TIoForm* io = nullptr;
};
