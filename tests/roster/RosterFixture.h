// The roster page of either work window on a real start folder: the four modules, the window
// shown on the roster page, and roster rows and entries written straight into the data folder.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "ledger/Trans.h"
#include "roster/FlowPage.h"
#include "tests/fixtures/WorkModules.h"

// Builds the ground the roster tests stand on: started modules, one company with its cash account,
// and helpers that write rows and open a window on the roster page. A test calls Start() first,
// writes its rows, then calls ShowLedger() or ShowCashier(), which create the window and hand back
// its page. The windows are reachable through the members and the program's globals alike, and
// both have to be cleared together when a window is deleted.
std::unique_ptr<TDmWindows> MakeWorkWindows();

// Owns the two windows through plain pointers. A test that deletes one itself sets its pointer to
// null, otherwise TearDown would delete it again.
class RosterTest : public WorkModulesTest {
 protected:
  void TearDown() override {
    // The windows go before the modules of the base class, whose datasets their pages show. A
    // window that was not opened is null and skipped.
    for (QDialog* w : {static_cast<QDialog*>(trans), static_cast<QDialog*>(io)}) {
      if (!w) continue;
      w->hide();
      delete w;
    }
    trans = nullptr;
    io = nullptr;
    TransForm = nullptr;
    IoForm = nullptr;
    WorkModulesTest::TearDown();
  }
  void Start() {
    // The [Co] section selects company 1 and Tp A, the pair that Flow() and Entry() write to by
    // default.
    StartModules("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                     "\n[Co]\nAcCono=1\nAcTp=A\n",
                 MakeWorkWindows());
    AddCompany("1", "青松", {{"CashAcno", "1101"}});
    AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", "1101"}, {"科目名稱", "現金"}, {"帳號", "001"}});
  }
  // Shows a window on its roster page; the page object is returned.
  roster::TFlowPage& ShowLedger() {
    TransForm = trans = new TTransForm;
    trans->show();
    QApplication::processEvents();
    // The ledger's roster page sits two tab levels deep, while the cashier's needs one step.
    trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
    trans->WkPgc->setCurrentWidget(trans->Page("FlowTs"));
    QApplication::processEvents();
    return *trans->FlowPage;
  }
  roster::TFlowPage& ShowCashier() {
    IoForm = io = new TIoForm;
    io->show();
    QApplication::processEvents();
    io->Pgc->setCurrentWidget(io->Page("FlowTs"));
    QApplication::processEvents();
    return *io->FlowPage;
  }
  void Flow(const std::string& no, const std::string& name, std::map<std::string, std::string> more = {},
            const std::string& co = "1", const std::string& tp = "A") {
    // more is a copy, and the four arguments win over entries of the same name in it.
    more["CoNo"] = co;
    more["Tp"] = tp;
    more["FlowNo"] = no;
    more["FlowName"] = name;
    AddRow("Flow.DB", more);
  }
  void Entry(const std::string& flowNo, const std::string& date, int dayNo, const std::string& drCr, double amount) {
    AddRow("AcChkr.DB", {{"Cono", "1"}, {"Tp", "A"}, {"傳票日期", date}, {"傳票日張", std::to_string(dayNo)},
                         {"傳票項號", "1"}, {"科目", "1101"}, {"借貸", drCr}, {"金額", std::to_string(amount)},
                         {"FlowNo", flowNo}});
  }
  void IoEntry(const std::string& flowNo, const std::string& date, int dayNo) {
    AddRow("IoChkr.DB", {{"Cono", "1"}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", std::to_string(dayNo)},
                         {"憑單項號", "1"}, {"科目", "1101"}, {"借貸", "借"}, {"金額", "10"}, {"FlowNo", flowNo}});
  }
  // Blank both for a closed dataset and for an empty one.
  std::string Code() { return dm->Flow_.Active() && !dm->Flow_.IsEmpty() ? dm->Flow_.FieldByName("FlowNo").AsString() : ""; }
  // Walks the page's own dataset, so afterwards its cursor stands at the end and no longer on the
  // row it was on.
  std::vector<std::string> Codes() {
    std::vector<std::string> out;
    if (!dm->Flow_.Active()) return out;
    for (dm->Flow_.First(); !dm->Flow_.Eof(); dm->Flow_.Next()) out.push_back(Code());
    return out;
  }

  TTransForm* trans = nullptr;
  TIoForm* io = nullptr;
};
