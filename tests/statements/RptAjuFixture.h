// The ledger window with the statement pages installed, on a real start folder: company 1
// with a small chart, the template page shown; helpers to read and write the template tables.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "data/LookupCmd.h"
#include "data/RptTpRules.h"
#include "foundation/MsgFormU.h"
#include "foundation/sTable.h"
#include "statements/Statements.h"
#include "tests/ledger/TransFixture.h"

// Builds the ledger window in the order its parts depend on each other and takes it down again
// without leaving global pointers behind. SetUp installs the statement hooks, and Open then starts
// the modules, registers lookups and rules, adds the company and its chart, and makes the window
// last. Tests that need no window can call Start instead. The reading helpers query the database
// directly, so they show what was stored and not what a grid displays.
class RptAjuTest : public TransTest {
 public:
  // All values are written as text: virtReal "1" marks a real account and "0" a nominal one,
  // canInput "0" marks a parent, and an empty depNo means no department.
  struct Acc {
    std::string no, name, virtReal, canInput, depNo;
  };

 protected:
  void SetUp() override {
    TransTest::SetUp();
    InstallStatementHooks();
  }
  void TearDown() override {
    // The window goes first, while the hooks, dialog and lookups it may use still exist. A test
    // that never opened one has nothing to delete.
    if (trans) {
      trans->hide();
      delete trans;
      trans = nullptr;
    }
    RemoveStatementHooks();
    // The global is cleared before its owner frees the dialog, so it is at no point left dangling;
    // the lookup below follows the same order.
    MsgForm = nullptr;
    msgForm.reset();
    InstallLookupCmd(nullptr);
    lookups.reset();
    TransTest::TearDown();
  }

  // Real accounts whose code does not begin with 1 get the credit side, the rest debit: 2101 is 貸
  // and 1101 is 借, and so is a nominal 4101.
  void AddAccounts(const std::vector<Acc>& chart, const std::string& coNo = "1") {
    for (const Acc& a : chart)
      AddRow("Ano.db", {{"CoNo", coNo}, {"Tp", "A"}, {FldAcNo, a.no}, {FldAcName, a.name}, {"虛實", a.virtReal},
                        {"正項方", a.virtReal == "1" && a.no[0] != '1' ? "貸" : "借"}, {"可輸入", a.canInput},
                        {"DepNo", a.depNo}});
  }
  // The modules on company 1 (青松教會, profit and loss into 3201); the window made and shown
  // on the template page.
  void Open(const std::vector<Acc>& chart, const std::string& initLines = "") {
    Start(initLines);
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
    InstallRptTpRules(*ac);
    AddCompany("1", "青松教會", {{"ThisIoAcno", "3201"}, {"SumIoAcno", "3101"}});
    AddAccounts(chart);
    msgForm = std::make_unique<TMsgForm>();
    MsgForm = msgForm.get();
    MakeWindow();
    Show();
    trans->AcCoBnClick();
    ShowTemplates();
  }
  void ShowTemplates() {
    trans->Pgc->setCurrentWidget(trans->Page("SumTs"));
    trans->SumPgc->setCurrentWidget(trans->Page("RptAjuTs"));
    // Lets queued events run, so that checks see the page after the change.
    QApplication::processEvents();
  }
  void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  std::vector<std::string> Rows(const std::string& sql) {
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    // A failed query comes back as a single row with the error text, so a comparison fails with
    // the reason shown.
    if (!q.OpenSql(sql, {})) return {"error " + q.SqlError()};
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Fields(i).AsString();
      out.push_back(row);
    }
    return out;
  }
  // The lines of a letter: 項號|科目|科目名稱|格式 and, with geometry, |ItemLeft|MnyLeft|RmnyLeft.
  std::vector<std::string> Lines(const std::string& letter, bool geometry = false, const std::string& coNo = "1") {
    return Rows("select 項號, 科目, 科目名稱, 格式" + std::string(geometry ? ", ItemLeft, MnyLeft, RmnyLeft" : "") +
                " from RptAju where CoNo = '" + coNo + "' and Tp = 'A' and 報表別 = '" + letter + "' order by 項號");
  }
  std::string Formula(const std::string& letter, const std::string& itemNo) {
    auto r = Rows("select 計算式 from RptAju where CoNo = '1' and Tp = 'A' and 報表別 = '" + letter + "' and 項號 = '" +
                  itemNo + "'");
    // Tells a line that does not exist from one whose formula is empty.
    return r.empty() ? "<none>" : r[0];
  }

  std::unique_ptr<TMsgForm> msgForm;
  std::unique_ptr<TLookupCmd> lookups;
};
