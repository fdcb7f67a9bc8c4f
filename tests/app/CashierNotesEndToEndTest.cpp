// End to end through the cashier window: two payable notes issued through a payment voucher
// and the notes window, the due month chosen on the notes page, the automatic cashing started
// from the voucher page; the next run of the program finds the voucher and the cashed notes,
// and 還原 on 設定 takes them back.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

using Strings = std::vector<std::string>;

// Appends a single row through a table opened just for this call. The map hands over the fields in
// key order, not in the order written at the call, so no value may rely on another being set
// first.
void Add(db::Database& data, const std::string& table, const std::map<std::string, std::string>& fields) {
  db::Table t(data, table);
  t.Open();
  t.Append();
  for (const auto& [f, v] : fields) t.FieldByName(f).SetAsString(v);
  t.Post();
}

// A missing widget is recorded as a failure with its name, but the test runs on and the caller
// receives null, which is why Click and Type test the pointer before using it.
template <typename T>
T* Named(QWidget* window, const char* name) {
  T* w = window->findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

void Click(QWidget* window, const char* name) {
  if (auto* b = Named<QAbstractButton>(window, name)) QTest::mouseClick(b, Qt::LeftButton);
  QApplication::processEvents();
}

// Selects the old content first, so the typed text replaces it instead of being added to it. Real
// key events are sent, and Enter follows only when asked for, because some boxes act on Enter and
// others are merely filled.
void Type(QWidget* window, const char* name, const QString& text, bool enter = false) {
  auto* e = Named<QLineEdit>(window, name);
  if (!e) return;
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
  if (enter) QTest::keyClick(e, Qt::Key_Return);
  QApplication::processEvents();
}

// The first character goes to the grid, which opens the cell editor; the rest must go to whatever
// widget then has the focus. For "2121" the grid gets "2" and the editor gets "121" and Enter.
void TypeCell(TsDbGrid* g, const std::string& field, const QString& text) {
  g->setFocus();
  g->SetSelectedIndex(g->ColumnIndexOf(field));
  QTest::keyClicks(g, text.left(1));
  QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
}

// Opens the editor explicitly, since a pick list is chosen from and not typed into. The ASSERT
// lines leave only this helper when the editor or item is missing; the caller continues with the
// failure recorded.
void PickCell(TsDbGrid* g, const std::string& field, const QString& item) {
  g->setFocus();
  g->SetSelectedIndex(g->ColumnIndexOf(field));
  g->edit(g->currentIndex());
  auto* box = qobject_cast<QComboBox*>(g->CellEditor());
  ASSERT_NE(box, nullptr) << field;
  const int i = box->findText(item);
  ASSERT_GE(i, 0) << item.toStdString();
  box->setCurrentIndex(i);
  QTest::keyClick(box, Qt::Key_Return);
  QApplication::processEvents();
}

void Choose(QWidget* window, const char* group, int item) {
  QRadioButton* b = Named<TsRadioGroup>(window, group)->Button(item);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));  // on its mark
  QApplication::processEvents();
}

// Call this before the click that opens the dialog: that click returns only when the dialog
// closes, so the timer has to run inside the dialog's own event loop. It is stopped before work
// because work pumps events and would otherwise be entered again. An ASSERT inside work leaves
// only work, so the dialog is still rejected and the run cannot hang there.
void WhileShown(QDialog* dialog, std::function<void()> work) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, dialog, work] {
    if (!dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    work();
    dialog->reject();
  });
  timer->start(1);
}

// Only fills the boxes; the login takes place when a button of the start window is clicked
// afterwards.
void LogIn() {
  LoggedIn = false;
  QlnForm->IdEd->setText("u1");
  QlnForm->PwdEd->setText("pw");
}

// Read through the test's own connection: the program's sessions are off between windows.
Strings Rows(db::Database& data, const std::string& sql) {
  db::Query q(data);
  q.SetSQL(sql);
  q.Open();
  Strings out;
  for (; !q.Eof(); q.Next()) {
    std::string row;
    // Columns are joined with a bar and an empty one leaves nothing between its bars, as in "
    // 1130601|支||3000", where the third column is blank.
    for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Fields(i).AsString();
    out.push_back(row);
  }
  return out;
}

TEST(CashierNotesEndToEnd, IssuedNotesAreCashedAndTheUndoTakesThemBack) {
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nIoCono=1\nIoTp=A\n");
  db::Database& data = start.folders.Data();
  Add(data, "Co.DB", {{"CoNo", "1"}, {"Co", "青松"}, {"CashAcno", "1101"}});
  struct Ac {
    const char *no, *name, *side;
  };
  for (const Ac& a : {Ac{"1101", "現金", "借"}, Ac{"1113", "銀行存款", "借"}, Ac{"2121", "應付票據", "貸"}})
    Add(data, "Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", a.no}, {"科目名稱", a.name}, {"正項方", a.side}, {"可輸入", "1"}});
  // Account A is booked on 1113 and account P on 2121. The cashing voucher expected below moves
  // the money between these two: 2121 as 兌付 and 1113 as 帳出.
  Add(data, "BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", "A"}, {"帳戶名稱", "台銀活存"}, {"科目", "1113"}});
  Add(data, "BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", "P"}, {"帳戶名稱", "應付票據"}, {"科目", "2121"}});
  Add(data, "Pwd.DB", {{"ID", "u1"}, {"PWD", HashPassword("pw")}, {"NAME", "出納員"}, {"TABSHEETS", "ALL"},
                       {"DISABLEOBJS", "NONE"}, {"NONEDITOBJS", "NONE"}});
  TestDialogs dlg;

  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  // Set as the last step of the work, so a failed ASSERT inside the lambda, which leaves only the
  // lambda, still shows up after the window has closed.
  bool done = false;
  Strings listed;
  WhileShown(IoForm, [&] {
    QWidget* w = IoForm;
    Type(w, "IoDateEd", "1130601", true);
    Choose(w, "IoTypeRg", 1);  // 支
    Click(w, "NewIoBn");
    auto* lines = Named<TsDbGrid>(w, "IoChkrDg");
    ASSERT_EQ(Dm->IoChkr_.State(), db::DataSetState::Insert);
    PickCell(lines, "金額別", "票付");
    TypeCell(lines, "科目", "2121");
    TypeCell(lines, "摘要", "cheques");
    QTest::keyClick(lines, Qt::Key_F3);
    QApplication::processEvents();
    ASSERT_TRUE(IoTktForm->isVisible());
    // This is the number before the first new note, so the two notes below become 0098 and 0099.
    Named<QLineEdit>(IoTktForm, "IoTktPrevNoEd")->setText("0097");
    // The link row is inserted and given its amount before its note is inserted. The amounts add
    // up to 1000 + 2000 = 3000, the total the voucher is expected to carry.
    for (auto [mny, due] : {std::pair{1000.0, "1130610"}, std::pair{2000.0, "1130620"}}) {
      Click(IoTktForm, "IoRelTkt_InsBn");
      Dm->IoRelTkt_.FieldByName(FldMny).SetAsFloat(mny);
      Click(IoTktForm, "IoTkt_InsBn");
      ASSERT_EQ(Dm->IoTkt_.State(), db::DataSetState::Insert);
      Dm->IoTkt_.FieldByName(FldDueDate).SetText(due);
      Dm->IoTkt_.FieldByName(FldPayBankAccNo).SetText("A");
      Dm->IoTkt_.Post();
    }
    IoTktForm->close();
    Click(w, "IoChkrOkBn");

    // The notes page: 應付, 未兌, 有效 with the due month.
    IoForm->Pgc->setCurrentWidget(IoForm->Page("TktTs"));
    QApplication::processEvents();
    Choose(w, "TktRg1", 1);
    Choose(w, "TktRg3", 1);
    Choose(w, "TktRg4", 1);
    // Enter is pressed only in the second box, when both ends of the range are filled in.
    Type(w, "TktDayEd", "1130601");
    Type(w, "TktDay2Ed", "1130630", true);
    // Collected before the cashing, while both notes still count as 未兌 and fall due within the
    // month.
    for (Dm->Tkt_.First(); !Dm->Tkt_.Eof(); Dm->Tkt_.Next()) listed.push_back(Dm->Tkt_.FieldByName(FldTktNo).AsString());

    // The cashing from the voucher page, the range answered.
    IoForm->Pgc->setCurrentWidget(IoForm->Page("IoTs"));
    QApplication::processEvents();
    Type(w, "IoDateEd", "1130630", true);
    // The answers are queued in the order they are asked for, and before the click, because the
    // range dialogs come up while the click is still being handled.
    dlg->Type("1130601").Type("1130630");
    Click(w, "TktDoneBn");
    done = true;
  });
  QlnForm->IoBn->click();
  ASSERT_TRUE(done);
  EXPECT_EQ(listed, (Strings{"0098", "0099"}));
  for (const std::string& m : dlg->Messages()) EXPECT_EQ(m.find("錯誤"), std::string::npos) << m;
  quillon_entry::FreeForms();
  CoName.clear();

  // The next run finds the voucher and the cashed notes; 還原 takes them back.
  quillon_entry::CreateForms();
  EXPECT_EQ(Rows(data, "select 憑單日期, 出納別, 摘要, 總金額 from Io order by 憑單日期"),
            (Strings{" 1130601|支||3000", " 1130630|轉|自動兌現:到期應付票|3000"}));
  EXPECT_EQ(Rows(data, "select 憑單日期, 金額別, 科目, 金額 from IoChkr order by 憑單日期, 憑單項號"),
            (Strings{" 1130601|票付|2121|3000", " 1130630|兌付|2121|3000", " 1130630|帳出|1113|3000"}));
  // Each note is cashed on its own due date, 1130610 and 1130620, although the cashing voucher
  // itself is dated 1130630.
  EXPECT_EQ(Rows(data, "select 票據號碼, 開票日, 到期日, 兌現日期 from Tkt order by 票據號碼"),
            (Strings{"0098| 1130601| 1130610| 1130610", "0099| 1130601| 1130620| 1130620"}));
  QlnForm->show();
  LogIn();
  WhileShown(IoForm, [&] {
    QWidget* w = IoForm;
    // The date of the cashing voucher, which is the one to be undone; the payment voucher of
    // 1130601 has to survive.
    Type(w, "IoDateEd", "1130630");
    IoForm->Pgc->setCurrentWidget(IoForm->Page("ManTs"));
    IoForm->ManPgc->setCurrentWidget(IoForm->Page("BatchTs"));
    QApplication::processEvents();
    Click(w, "unAutoGenBn");
  });
  QlnForm->IoBn->click();
  // The automatic voucher is gone, while the notes keep their 票付 links to the issuing voucher and
  // their cashing dates are blank again.
  EXPECT_EQ(Rows(data, "select 憑單日期, 出納別 from Io"), (Strings{" 1130601|支"}));
  EXPECT_EQ(Rows(data, "select 票據號碼, 金額別 from TktRel order by 票據號碼"), (Strings{"0098|票付", "0099|票付"}));
  EXPECT_EQ(Rows(data, "select 票據號碼, 兌現日期 from Tkt order by 票據號碼"), (Strings{"0098|", "0099|"}));
  quillon_entry::FreeForms();
  LoggedIn = false;
}

}  // namespace
