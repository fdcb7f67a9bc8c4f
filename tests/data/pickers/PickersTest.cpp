// The picker windows on real tables, driven offscreen: look-up commands open them modally,
// the test works the window while it is open, and the command's answer is checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/LookupCmd.h"
#include "data/Pickers.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"

namespace {

// One typed character, as a key press carrying its text (an input method's commit).
void TypeText(QWidget* w, const char* utf8) {
  // The key code is Key_unknown, so a widget can act on the text alone. sendEvent delivers at
  // once, so whatever the key press triggers has run when the helper returns.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8));
  QApplication::sendEvent(w, &press);
}

// Ties a TPickers to the look-up object lk from the base fixture and fills small tables whose gaps
// and overlaps the tests rely on. Most tests run a command through AskWhileOpen and then check
// both its answer and the state the tables were left in.
struct PickersTest : DataModulesTest {
  std::unique_ptr<TPickers> pickers;
  std::vector<std::string> shownWindows;

  // The base set-up and MakeLookup come first because the pickers are built on *lk. lk then gets a
  // plain pointer back to them, while the unique_ptr keeps the ownership.
  void SetUp() override {
    DataModulesTest::SetUp();
    MakeLookup();
    pickers = std::make_unique<TPickers>(*lk);
    lk->SetWindows(pickers.get());
    // Window requests are recorded instead of opening anything, so a test can compare the names
    // and how often they came.
    pickers->ShowWorkWindow = [this](const std::string& w) { shownWindows.push_back(w); };

    // The numbers leave gaps on purpose: 1100 lies before the first account and 1105 between 1102
    // and 1110, so a search for either has no exact match.
    for (auto [no, name] : std::vector<std::pair<const char*, const char*>>{
             {"1101", "現金"}, {"1102", "銀行存款"}, {"1110", "零用金"}})
      Exec("insert into Ano (CoNo, Tp, 科目, 科目名稱) values ('1', 'A', ?, ?)", {no, name});
    for (auto [no, name] : std::vector<std::pair<const char*, const char*>>{
             {"D1", "總務部"}, {"D2", "財務部"}, {"D3", "研發部"}})
      Exec("insert into Dep (CoNo, DepNo, DepName) values ('1', ?, ?)", {no, name});
    // A second company's department that also contains 財. It would show up in the name filter test
    // if the filter lost the company range.
    Exec("insert into Dep (CoNo, DepNo, DepName) values ('2', 'D9', '財務二部')");
    // Name order (丙 before 甲 in Big5) differs from number order.
    Exec("insert into Firm (FirmNo, Firm) values ('F001', '甲廠商')");
    Exec("insert into Firm (FirmNo, Firm) values ('F002', '丙廠商')");
    Exec("insert into Flow (CoNo, Tp, FlowNo, FlowName) values ('1', 'A', 'A001', '王小明')");
    // 奉 occurs in phrases 2 and 3 and 箱 in 3 alone, so typing 奉獻箱 narrows the list from 4 rows to
    // 2 and then to 1.
    for (auto [no, text] : std::vector<std::pair<int, const char*>>{{1, "捐款"}, {2, "奉獻"}, {3, "奉獻箱"}, {4, "雜支"}})
      Exec("insert into Phrase (代號, 內容) values (?, ?)", {no, text});
    // Entries a and c with nothing for b, which lets a test ask for a missing key between two
    // present ones.
    Exec("insert into Doc (摘要, 序號, 說明) values ('a', '1', '第一則說明')");
    Exec("insert into Doc (摘要, 序號, 說明) values ('c', '1', '第三則說明')");
    ac->Ano_.SetIndexFieldNames("CoNo;Tp;科目");
    ac->Ano_.Open();
  }
  void TearDown() override {
    // The command hook is cleared first, so no look-up can reach the pickers once they are gone.
    // The pickers go next, before the base fixture takes down what they refer to.
    InstallLookupCmd(nullptr);
    pickers.reset();
    DataModulesTest::TearDown();
  }
  // Runs the command; while its picker is open, work runs once, and the picker is closed
  // without a pick if work left it open.
  std::string AskWhileOpen(const std::string& command, QDialog* picker, std::function<void()> work,
                           const std::string& caller = "") {
    // Set inside the callback, so that a command which answers without opening its window fails
    // the test instead of silently skipping the checks in work.
    bool ran = false;
    // LookupCmd does not return while the modal picker is open, so the work is queued beforehand
    // and runs from the picker's own event loop. The captured references stay valid there because
    // this frame is still waiting in LookupCmd.
    QTimer::singleShot(0, picker, [&] {
      ran = true;
      EXPECT_TRUE(picker->isVisible());
      work();
      // A window that is visible but not modal is left alone, since it no longer holds up the
      // command. Rejecting the modal one lets LookupCmd return.
      if (picker->isVisible() && picker->isModal()) picker->reject();
    });
    std::string result;
    LookupCmd(command, caller, result);
    EXPECT_TRUE(ran) << "the picker did not open for " << command;
    return result;
  }
  // Reads by position in the grid's model, so the result follows the order, range and filter in
  // force at that moment.
  static std::string Row(TPickerForm& f, int row, const char* field) { return f.Dg->Model().RowValue(row, field); }
};

// ---------------------------------------------------------------------------------------
// Accounts
// ---------------------------------------------------------------------------------------

TEST_F(PickersTest, EnterPicksTheAccountUnlessItIsBeingEdited) {
  TAcnoForm& f = pickers->Acno();
  EXPECT_EQ(f.windowTitle().toStdString(), "科目表");
  // With [開窗] the picker opens even though account 1102 exists, and it stands on that account.
  // Without that mark the picker tests here search for a number that is missing.
  const std::string answer = AskWhileOpen("科目表_以科目查名稱[開窗]1102", &f, [&] {
    EXPECT_EQ(lk->AcnoTable().FieldByName("科目").AsString(), "1102");
    EXPECT_TRUE(f.Dg->ReadOnly);
    // Ticking the box lifts the grid's ReadOnly, which the table needs before a row can be edited
    // through it.
    f.AnoEditableChk->setChecked(true);
    EXPECT_FALSE(f.Dg->ReadOnly);
    // While the table is in edit state Enter belongs to the edit: the window must stay open and
    // Picked must stay false.
    lk->AcnoTable().Edit();
    QTest::keyClick(f.Dg, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.Dg->Picked);
    // That Enter may have opened a cell editor. It is closed first, so that the next Enter reaches
    // the grid and not the editor.
    if (f.Dg->EditorOpen()) QTest::keyClick(f.Dg->CellEditor(), Qt::Key_Escape);
    lk->AcnoTable().Cancel();
    QTest::keyClick(f.Dg, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
  }, "Io");
  EXPECT_EQ(answer, "銀行存款");
  // The caller name given to the command arrives at ShowWorkWindow exactly once.
  EXPECT_EQ(shownWindows, std::vector<std::string>{"Io"});
}

// Works through three ways out of the picker: closing it, a double click, and a search followed by
// Enter. Closing without a pick gives an empty answer.
TEST_F(PickersTest, MissingAccountOpensOnTheNearestAndClosingPicksNothing) {
  TAcnoForm& f = pickers->Acno();
  EXPECT_EQ(AskWhileOpen("科目表_以科目查名稱1105", &f, [&] {
              // 1105 is missing, so the picker stands on the next higher account, 1110, and not on
              // 1102. The three rows are still listed.
              EXPECT_EQ(Row(f, f.Dg->Model().CurrentRow(), "科目"), "1110");
              EXPECT_EQ(f.Dg->Model().rowCount(), 3);
            }),
            "");
  // A double click picks the row under the pointer.
  EXPECT_EQ(AskWhileOpen("科目表_以科目查名稱1100", &f, [&] {
              const QModelIndex cell = f.Dg->model()->index(2, 1);
              // visualRect is in viewport coordinates, so the click goes to the viewport and not
              // to the grid itself. Row 2 is the third account, 1110, while a search for 1100 has
              // no match there, so the answer depends on the click moving the row.
              QTest::mouseDClick(f.Dg->viewport(), Qt::LeftButton, {}, f.Dg->visualRect(cell).center());
              EXPECT_TRUE(f.Dg->Picked);
            }),
            "零用金");
  // 找科目 finds the typed account of the current pair.
  EXPECT_EQ(AskWhileOpen("科目表_以科目查名稱1100", &f, [&] {
              f.AcNoEd->setText("1102");
              QTest::keyClick(f.AcNoEd, Qt::Key_Return);
              EXPECT_EQ(lk->AcnoTable().FieldByName("科目").AsString(), "1102");
              QTest::keyClick(f.Dg, Qt::Key_Return);
            }),
            "銀行存款");
}

TEST_F(PickersTest, KeepOpenShowsTheAccountPickerAgainAfterThePick) {
  TAcnoForm& f = pickers->Acno();
  // The answer is not checked here; what matters is the window's state once the command has
  // returned.
  AskWhileOpen("科目表_以科目查名稱[開窗]1101", &f, [&] {
    f.KeepOpenChk->setChecked(true);
    QTest::keyClick(f.Dg, Qt::Key_Return);
  });
  // The pick ended the modal run, and the window came back as an ordinary one that does not block
  // the rest of the program.
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.isModal());
  // The next modal opening closes it first and shows it again afterwards.
  EXPECT_EQ(AskWhileOpen("科目表_以科目查名稱[開窗]1110", &f, [&] { EXPECT_TRUE(f.isModal()); }), "");
  EXPECT_TRUE(f.isVisible());
  f.KeepOpenChk->setChecked(false);
  f.close();
}

// ---------------------------------------------------------------------------------------
// Departments
// ---------------------------------------------------------------------------------------

TEST_F(PickersTest, DepartmentPartialNameFilterEndsWithTheNextCommand) {
  TDepNoForm& f = pickers->Dep();
  EXPECT_EQ(f.windowTitle().toStdString(), "部門表");
  // D0 does not exist, so the command opens the picker without needing [開窗].
  const std::string answer = AskWhileOpen("部門_以編號查部門D0", &f, [&] {
    EXPECT_EQ(f.Dg->Model().rowCount(), 3);
    // The blanks around 財 must be dropped before matching, because 財務部 contains none.
    f.DepNameQed->setText(" 財 ");
    QTest::keyClick(f.DepNameQed, Qt::Key_Return);
    // Only this company's 財務部; the other company's 財務二部 is out of the range.
    ASSERT_EQ(f.Dg->Model().rowCount(), 1);
    EXPECT_EQ(Row(f, 0, "DepName"), "財務部");
    // Typed quotes are text to look for, nothing more.
    f.DepNameQed->setText("' or ''='");
    QTest::keyClick(f.DepNameQed, Qt::Key_Return);
    EXPECT_EQ(f.Dg->Model().rowCount(), 0);
    // An empty search text removes the filter and brings back the three departments of company 1.
    f.DepNameQed->setText("");
    QTest::keyClick(f.DepNameQed, Qt::Key_Return);
    EXPECT_EQ(f.Dg->Model().rowCount(), 3);
    f.DepNameQed->setText("研");
    QTest::keyClick(f.DepNameQed, Qt::Key_Return);
    ASSERT_EQ(f.Dg->Model().rowCount(), 1);
    // The row is set explicitly, so the pick does not depend on where the cursor stood before the
    // filter changed.
    f.Dg->Model().MoveTo(0);
    QTest::keyClick(f.Dg, Qt::Key_Return);
  });
  EXPECT_EQ(answer, "研發部");
  EXPECT_TRUE((*dialogs).Messages().empty());
  // The filter stays until the next look-up command removes it.
  EXPECT_TRUE(lk->DepTable().Filtered());
  std::string result;
  // The leftover filter on 研 would hide 總務部, so the command has to drop it before it searches for
  // D1. D1 exists, so no window opens and the call can be made directly.
  LookupCmd("部門_以編號查部門D1", "", result);
  EXPECT_EQ(result, "總務部");
  EXPECT_FALSE(lk->DepTable().Filtered());
  EXPECT_EQ(f.Dg->Model().rowCount(), 3);
}

// ---------------------------------------------------------------------------------------
// Vendors, counterparties
// ---------------------------------------------------------------------------------------

TEST_F(PickersTest, VendorPickerAlwaysOpensInNumberOrder) {
  TFirmForm& f = pickers->Firm();
  EXPECT_EQ(AskWhileOpen("廠商_直接開窗", &f, [&] {
              // Entry 1 of the box is number order and entry 0 is name order.
              EXPECT_EQ(f.FirmKeyBox->currentIndex(), 1);
              EXPECT_EQ(Row(f, 0, "FirmNo"), "F001");
              // Sorted by name, then closed so.
              f.FirmKeyBox->setCurrentIndex(0);
              EXPECT_EQ(Row(f, 0, "FirmNo"), "F002");
            }),
            "");
  // Closing the window does not put the order back; the table keeps the name index. The next
  // opening has to reset it, which the following checks confirm.
  EXPECT_EQ(lk->FirmTable().IndexFieldNames(), "Firm");
  EXPECT_EQ(AskWhileOpen("廠商_直接開窗", &f, [&] {
              EXPECT_EQ(f.FirmKeyBox->currentText().toStdString(), "廠商編號");
              EXPECT_EQ(lk->FirmTable().IndexFieldNames(), "FirmNo");
              EXPECT_EQ(Row(f, 0, "FirmNo"), "F001");
              EXPECT_EQ(Row(f, 1, "FirmNo"), "F002");
              // F001 is the first row, so the answer F002 shows that the search moved the cursor
              // before Enter picked.
              f.FindEd->setText("F002");
              QTest::keyClick(f.FindEd, Qt::Key_Return);
              QTest::keyClick(f.Dg, Qt::Key_Return);
            }),
            "F002");
}

TEST_F(PickersTest, ShiftEnterPicksACounterparty) {
  TFlowForm& f = pickers->Flow();
  // This command answers with the mark 有選 and not with data. The picked row's name is fetched by a
  // second command.
  EXPECT_EQ(AskWhileOpen("流量_直接開窗", &f, [&] {
              EXPECT_EQ(f.Dg->Model().rowCount(), 1);
              QTest::keyClick(f.Dg, Qt::Key_Return, Qt::ShiftModifier);
            }),
            "有選");
  std::string name;
  LookupCmd("流量_FlowName", "", name);
  EXPECT_EQ(name, "王小明");
}

// ---------------------------------------------------------------------------------------
// Phrases and help texts
// ---------------------------------------------------------------------------------------

TEST_F(PickersTest, PhraseSearchFiltersAsYouTypeAndTheCommandClearsIt) {
  TPhraseForm& f = pickers->Phrase();
  const std::string answer = AskWhileOpen("片語_[開窗]", &f, [&] {
    EXPECT_EQ(f.Dg->Model().rowCount(), 4);
    TypeText(f.QryNoteEd, "奉");
    EXPECT_EQ(f.Dg->Model().rowCount(), 2);
    TypeText(f.QryNoteEd, "獻");
    TypeText(f.QryNoteEd, "箱");
    ASSERT_EQ(f.Dg->Model().rowCount(), 1);
    // Three deletions, one for each typed character, leave the search empty and list the four
    // phrases again.
    QTest::keyClick(f.QryNoteEd, Qt::Key_Backspace);
    QTest::keyClick(f.QryNoteEd, Qt::Key_Backspace);
    QTest::keyClick(f.QryNoteEd, Qt::Key_Backspace);
    EXPECT_EQ(f.Dg->Model().rowCount(), 4);
    TypeText(f.QryNoteEd, "雜");
    ASSERT_EQ(f.Dg->Model().rowCount(), 1);
    QTest::keyClick(f.Dg, Qt::Key_Return, Qt::ShiftModifier);
  });
  EXPECT_EQ(answer, "雜支");
  // Unlike the department filter, which outlives its command, this one is already gone when the
  // command returns.
  EXPECT_FALSE(lk->PhraseTable().Filtered());
  EXPECT_EQ(f.Dg->Model().rowCount(), 4);
  std::string code;
  // Reads the code of the row picked before. It is still the current row although the filter was
  // removed in between.
  LookupCmd("片語_代號", "", code);
  EXPECT_EQ(code, "4");
}

TEST_F(PickersTest, PhraseNavigatorShowsItsSevenButtons) {
  TPhraseForm& f = pickers->Phrase();
  EXPECT_EQ(f.Navigator->ButtonAt(TsDbNavigator::nbFirst)->toolTip().toStdString(), "到首筆");
  EXPECT_EQ(f.Navigator->ButtonAt(TsDbNavigator::nbRefresh)->toolTip().toStdString(), "重新讀入");
  std::string visible;
  // isHidden tells whether a button was hidden itself. isVisible would be false for each one here,
  // because the window is never shown.
  for (int b = 0; b < TsDbNavigator::kButtons; ++b)
    visible += f.Navigator->ButtonAt(static_cast<TsDbNavigator::Button>(b))->isHidden() ? '-' : 'V';
  // By position the hidden buttons are prior, next and refresh. Refresh has its tool tip all the
  // same.
  EXPECT_EQ(visible, "V--VVVVVV-");
}

TEST_F(PickersTest, ShowDocOpensOnTheNearestHelpText) {
  TDocForm& f = pickers->Doc();
  // There is no entry b, so the next key, c, is shown.
  f.ShowDoc("b");
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.DocMo->toPlainText().toStdString(), "第三則說明");
  f.ShowDoc("a");
  EXPECT_EQ(f.DocMo->toPlainText().toStdString(), "第一則說明");
  // An edited memo is written into the entry when the memo loses the focus.
  f.DocMo->setPlainText(QString::fromUtf8("改寫的說明"));
  // setPlainText leaves the document marked as unmodified, so the flag is set by hand to stand for
  // real typing.
  f.DocMo->document()->setModified(true);
  // The focus event is sent directly, so the test needs no second control to take the focus.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(f.DocMo, &out);
  EXPECT_EQ(lk->DocTable().State(), db::DataSetState::Browse);
  // A separate query reads the stored row, which shows that the text was posted and not just held
  // in the table's edit buffer.
  TsQuery q(folder.Data());
  ASSERT_TRUE(q.OpenSql("select 說明 from Doc where 摘要 = 'a'"));
  EXPECT_EQ(q.Fields(0).AsString(), "改寫的說明");
  f.close();
}

}  // namespace
