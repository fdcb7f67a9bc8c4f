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
#include "tests/fixtures/WorkModules.h"

class TransTest : public WorkModulesTest {
 protected:
  void TearDown() override {
    if (trans) {
      trans->hide();
      delete trans;
    }
    trans = nullptr;
    WorkModulesTest::TearDown();
  }

  // The modules on a Quillon.ini with these [Init] lines and the pair of [Co]; the window
  // is made by MakeWindow (so a test may prepare the folder first).
  void Start(const std::string& initLines = "", const std::string& coNo = "1", const std::string& tp = "A") {
    StartModules("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion + "\n" + initLines +
                 "[Co]\nAcCono=" + coNo + "\nAcTp=" + tp + "\n");
  }
  void MakeWindow() { trans = new TTransForm; }
  void Show() {
    trans->show();
    QApplication::processEvents();
  }

  TTransForm* trans = nullptr;
};
