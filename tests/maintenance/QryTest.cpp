// The SQL console on a real start folder: the access codes, the read-only, live and execute
// runs, the database name, the list outputs and the ledger window's button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "foundation/sTable_Grid.h"
#include "maintenance/Qry.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/TransFixture.h"

namespace {

// Drives the SQL console through its buttons over two seeded rows and checks what reaches the
// grid, the message list and the stored tables. Tests type their SQL through Run, and the outcome
// of a query is read from the form's grid or from the shared Dm->DmSql_. Writes are checked with
// DepNames, which reads the table through its own cursor, so a change seen only by the form does
// not pass. SetUp has to start the base fixture before it adds rows or creates the form.
class QryTest : public TransTest {
 protected:
  void SetUp() override {
    Start();
    AddRow("Dep.DB", {{"CoNo", "1"}, {"DepNo", "D1"}, {"DepName", "總務"}});
    AddRow("Dep.DB", {{"CoNo", "1"}, {"DepNo", "D2"}, {"DepName", "業務"}});
    form = std::make_unique<TQryForm>();
  }
  // The form is destroyed first, while the objects the base fixture tears down still exist.
  void TearDown() override {
    form.reset();
    TransTest::TearDown();
  }
  // Types sql, answers the code question with code and clicks button.
  void Run(QPushButton* button, const std::string& sql, std::optional<std::string> code) {
    form->SqlMo->setPlainText(QString::fromStdString(sql));
    (*dlg).Type(code);
    // The answer is queued beforehand because click() runs the handler before it returns, and the
    // code question comes up inside that call. An empty optional stands for cancelling the box.
    button->click();
  }
  std::vector<std::string> DepNames() {
    db::Table t(base->dbm, "Dep.DB");
    t.Open();
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("DepName").AsString());
    return out;
  }
  int GridRows() { return form->SqlDg->model()->rowCount(); }

  std::unique_ptr<TQryForm> form;
};

TEST_F(QryTest, CodesDecideWhatRunsAndWrongOnesShowNothing) {
  Run(form->SqlOpenBn, "select * from Dep.DB order by DepNo", "K581");
  EXPECT_EQ(GridRows(), 2);
  EXPECT_FALSE(Dm->DmSql_.CanModify());
  EXPECT_EQ((*dlg).Log().back().caption, "檢查密碼");
  EXPECT_EQ((*dlg).Log().back().text, "請輸入:");

  // A wrong code, the execute code on 查詢, a cancelled box: nothing shown, the grid emptied.
  for (std::optional<std::string> code : {std::optional<std::string>("K582"), std::optional<std::string>("K613"),
                                          std::optional<std::string>("k581"), std::optional<std::string>()}) {
    // Each round fills the grid with an accepted code first, so the later count of 0 shows that
    // the refusal emptied it and is not left over from the round before.
    Run(form->SqlOpenBn, "select * from Dep.DB", "K581");
    ASSERT_EQ(GridRows(), 2);
    Run(form->SqlOpenBn, "select * from Dep.DB", code);
    EXPECT_EQ(GridRows(), 0) << code.value_or("<cancel>");
    EXPECT_FALSE(Dm->DmSql_.Active());
  }
  // The query codes do not execute.
  Run(form->SqlExecBn, "delete from Dep.DB", "K592");
  EXPECT_EQ(DepNames().size(), 2u);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(QryTest, ReadOnlyCodeCannotWrite) {
  Run(form->SqlOpenBn, "delete from Dep.DB", "K581");
  // The code is accepted here, so the failure comes from running the statement and gives one
  // message; a refused code gives none.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(Messages()[0].empty());
  EXPECT_EQ(DepNames().size(), 2u);
  // The read-only result cannot be edited either.
  Run(form->SqlOpenBn, "select * from Dep.DB", "K581");
  EXPECT_FALSE(form->SqlDg->model()->flags(form->SqlDg->model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(QryTest, LiveCodeWritesGridEditsBack) {
  Run(form->SqlOpenBn, "select * from Dep.DB where DepNo = 'D2'", "K592");
  ASSERT_EQ(GridRows(), 1);
  // The column is looked up by field name because the select names no columns, and a negative
  // result would make the index below invalid.
  int col = form->SqlDg->ColumnIndexOf("DepName");
  ASSERT_GE(col, 0);
  auto* model = form->SqlDg->model();
  ASSERT_TRUE(model->setData(model->index(0, col), QString("門市"), Qt::EditRole));
  // Post finishes the edit that setData began. Only D2 was selected, so D1 keeps its name and the
  // second name alone changes.
  Dm->DmSql_.Post();
  EXPECT_EQ(DepNames(), (std::vector<std::string>{"總務", "門市"}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(QryTest, ExecuteCodeRunsStatementsAndErrorsShowTheDatabaseText) {
  Run(form->SqlExecBn, "update Dep.DB set DepName = 'x' where DepNo = 'D1'", "K613");
  EXPECT_EQ(DepNames(), (std::vector<std::string>{"x", "業務"}));
  EXPECT_TRUE(Messages().empty());
  Run(form->SqlExecBn, "update NoSuch.DB set a = 1", "K613");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("NoSuch"), std::string::npos) << Messages()[0];
  // The console stays usable.
  Run(form->SqlOpenBn, "select * from Dep.DB", "K581");
  EXPECT_EQ(GridRows(), 2);
}

TEST_F(QryTest, DatabaseNameChoosesTheWorkTables) {
  EXPECT_EQ(form->sQuery1Ed->text().toStdString(), "dbm_name");
  // Dep lives in the data folder only.
  form->sQuery1Ed->setText(QString::fromStdString(base->dbm_pri.DatabaseName()));
  Run(form->SqlOpenBn, "select * from Dep.DB", "K581");
  EXPECT_EQ(Messages().size(), 1u);
  // The probe table is created only in dbm_pri, so reading 'work' back shows that the query ran on
  // the database named in the edit.
  base->dbm_pri.ExecDirect("create table QryProbe (a text)", {});
  base->dbm_pri.ExecDirect("insert into QryProbe values ('work')", {});
  Run(form->SqlOpenBn, "select * from QryProbe", "K581");
  ASSERT_EQ(GridRows(), 1);
  EXPECT_EQ(Dm->DmSql_.Fields(0).AsString(), "work");
}

TEST_F(QryTest, SettingsHoldHashesOnly) {
  Run(form->SqlOpenBn, "select * from Dep.DB", "K581");
  // One check with the read code must leave all three settings hashed, including the two codes not
  // used yet.
  for (const char* key : {"ReadCode", "LiveCode", "ExecCode"}) EXPECT_TRUE(IsPasswordHash(Ini("Qry", key))) << key;
  // The raw file is searched as well, so a plain code stored under any other key would also be
  // found.
  QFile f(QString::fromStdString(start.IniPath()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  for (const char* code : {"K581", "K592", "K613"}) EXPECT_FALSE(text.contains(code)) << code;

  // A code written by hand is hashed at the next check and replaces the factory code.
  BaseDm->Inif.WriteString("Qry", "ReadCode", "Z123");
  // The former code must fail now, and this refused attempt is already enough to turn the
  // handwritten value into a hash. The next run then matches the new code against that hash.
  Run(form->SqlOpenBn, "select * from Dep.DB", "K581");
  EXPECT_EQ(GridRows(), 0);
  EXPECT_TRUE(IsPasswordHash(Ini("Qry", "ReadCode")));
  Run(form->SqlOpenBn, "select * from Dep.DB", "Z123");
  EXPECT_EQ(GridRows(), 2);
}

TEST_F(QryTest, ListOutputsWriteTheChosenFields) {
  Run(form->SqlOpenBn, "select DepNo, DepName from Dep.DB order by DepNo", "K581");
  // Must be called before the click: the field dialog is modal, so the click does not return until
  // the dialog closes, and the zero timer fires inside the dialog's own event loop. The row is
  // captured by value because tick has returned by then.
  auto tick = [](int row) {
    QTimer::singleShot(0, [row] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      auto* list = w->findChild<QListWidget*>("FieldList");
      ASSERT_NE(list, nullptr);
      list->item(row)->setCheckState(Qt::Checked);
      static_cast<QDialog*>(w)->accept();
    });
  };
  const std::string path = start.Dir + "/dep.txt";
  // Two list rows come before the fields, so field n of the select is row 2 + n: DepNo is row 2
  // and DepName row 3.
  tick(2 + 1);  // DepName
  (*dlg).Type(path);
  form->Prn2TextBn->click();
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("總務\r\n"), std::string::npos) << s.str();
  EXPECT_EQ(s.str().find("D1"), std::string::npos) << s.str();

  std::vector<std::string> printed;
  auto keep = PrintRecordsOutput;
  // Collects the page texts in place of the real output. It holds a reference to the local vector,
  // so the saved function must be put back before the test ends.
  PrintRecordsOutput = [&](const report::PageModel& pages, const std::string&) {
    for (const auto& p : pages.pages)
      for (const auto* t : p.Texts()) printed.push_back(t->text);
    return true;
  };
  tick(2 + 0);  // DepNo joins DepName, kept from the save
  (*dlg).PickPrinter("");
  form->SqlPrnBn->click();
  PrintRecordsOutput = keep;
  EXPECT_NE(std::find(printed.begin(), printed.end(), "D2"), printed.end());
  EXPECT_NE(std::find(printed.begin(), printed.end(), "業務"), printed.end());
}

TEST_F(QryTest, LedgerButtonOpensAFreshConsoleEachTime) {
  // The fixture's own form goes away so that the console under test is the one the button opens.
  form.reset();
  InstallQryForm();
  MakeWindow();
  Show();
  auto* bn = trans->findChild<QPushButton*>("QryFormBn");
  ASSERT_NE(bn, nullptr);
  ASSERT_TRUE(bn->isEnabled());
  for (int round = 0; round < 2; ++round) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      ASSERT_NE(QryForm, nullptr);
      seen = true;
      EXPECT_TRUE(QryForm->SqlMo->toPlainText().isEmpty());
      // Text left behind in round 0 would make the empty check above fail in round 1 if the form
      // were reused.
      QryForm->SqlMo->setPlainText("select 1");
      if (round == 0) {
        auto problems = CheckPageLayout(QryForm, "QryForm");
        EXPECT_TRUE(problems.empty()) << problems.front();
      }
      QryForm->SqlCloseBn->click();
    });
    bn->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(QryForm, nullptr);
  }
  // The hook is static and outlives this test, so it is cleared for the tests that follow in the
  // same process.
  TTransForm::QryFormHook = nullptr;
}

}  // namespace
