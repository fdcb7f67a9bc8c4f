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
#include "tests/fixtures/WorkModules.h"

// The program entry's answers to the cashier module (the cashier window's when it exists).
std::unique_ptr<TDmWindows> MakeWorkWindows();

class IoTest : public WorkModulesTest {
 protected:
  void TearDown() override {
    Close();
    WorkModulesTest::TearDown();
  }

  // The modules on a Quillon.ini of these lines after the folder lines of [Init] (more
  // sections may follow in the same text).
  void Start(const std::string& iniLines = "") {
    StartModules("[Init]\n" + start.FolderLines() + iniLines, MakeWorkWindows());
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
  // A company whose cash account 1101 is in the chart of the pair (no box on showing).
  void AddCashCompany(const std::string& no, const std::string& name, const std::string& tp = "A",
                      std::map<std::string, std::string> more = {}) {
    more["CashAcno"] = "1101";
    AddCompany(no, name, more);
    AddRow("Ano.DB", {{"CoNo", no}, {"Tp", tp}, {"科目", "1101"}, {"科目名稱", "現金"}, {"帳號", "001"}, {"備註", "櫃台"}});
  }

  TIoForm* io = nullptr;
};
