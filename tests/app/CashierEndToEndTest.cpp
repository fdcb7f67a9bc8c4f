// End to end through the cashier window: the real modules and windows in their order, the
// start window's 出納 button, a receipt typed into the voucher page with a notes line whose
// links are made in the notes window; the next run of the program finds it stored.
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

void Add(db::Database& data, const std::string& table, const std::map<std::string, std::string>& fields) {
  db::Table t(data, table);
  t.Open();
  t.Append();
  for (const auto& [f, v] : fields) t.FieldByName(f).SetAsString(v);
  t.Post();
}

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

void TypeInto(QWidget* window, const char* name, const QString& text) {
  auto* e = Named<QLineEdit>(window, name);
  if (!e) return;
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

// Types text into the grid's cell of field on the current row and ends it with Enter.
void TypeCell(TsDbGrid* g, const std::string& field, const QString& text) {
  g->setFocus();
  g->SetSelectedIndex(g->ColumnIndexOf(field));
  QTest::keyClicks(g, text.left(1));
  QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
}

// Picks item of the pick list of field on the grid's current row.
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

TEST(CashierEndToEnd, AReceiptWithNotesIsStoredForTheNextRun) {
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nIoCono=1\nIoTp=A\n");
  db::Database& data = start.folders.Data();
  for (const char* no : {"1", "2"}) {
    Add(data, "Co.DB", {{"CoNo", no}, {"Co", std::string("青松") + no}, {"CashAcno", "1101"}});
    for (const auto& [acNo, name] : {std::pair{"1101", "現金"}, std::pair{"1141", "應收票據"}})
      Add(data, "Ano.DB", {{"CoNo", no}, {"Tp", "A"}, {"科目", acNo}, {"科目名稱", name}, {"正項方", "借"}, {"可輸入", "1"}});
  }
  for (const auto& [no, amount] : {std::pair{"N300", "300"}, std::pair{"N500", "500"}})
    Add(data, "Tkt.DB", {{"CoNo", "2"}, {"Tp", "A"}, {"票據號碼", no}, {"出納別", "收"}, {"金額", amount},
                         {"開票日", " 1090105"}, {"到期日", " 1090301"}});
  Add(data, "Pwd.DB", {{"ID", "u1"}, {"PWD", HashPassword("pw")}, {"NAME", "出納員"}, {"TABSHEETS", "ALL"},
                       {"DISABLEOBJS", "NONE"}, {"NONEDITOBJS", "NONE"}});
  TestDialogs dlg;

  quillon_entry::CreateForms();
  QlnForm->show();
  LoggedIn = false;
  QlnForm->IdEd->setText("u1");
  QlnForm->PwdEd->setText("pw");
  bool typed = false;
  WhileShown(IoForm, [&] {
    QWidget* w = IoForm;
    TypeInto(w, "IoConoEd", "2");
    TypeInto(w, "IoTpEd", "A");
    Click(w, "IoCoBn");
    EXPECT_EQ(CurCoNo, "2");
    TypeInto(w, "IoDateEd", "1090105");
    QTest::keyClick(Named<QLineEdit>(w, "IoDateEd"), Qt::Key_Return);
    QRadioButton* receipt = Named<TsRadioGroup>(w, "IoTypeRg")->Button(0);
    QTest::mouseClick(receipt, Qt::LeftButton, {}, QPoint(6, receipt->height() / 2));  // on its mark
    Click(w, "NewIoBn");
    auto* lines = Named<TsDbGrid>(w, "IoChkrDg");
    ASSERT_EQ(Dm->IoChkr_.State(), db::DataSetState::Insert);
    TypeCell(lines, "摘要", "gift");
    TypeCell(lines, "金額", "1000");
    // Down on the last line saves it and starts the next.
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(Dm->IoChkr_.State(), db::DataSetState::Insert);
    PickCell(lines, "金額別", "票收");
    TypeCell(lines, "科目", "1141");
    TypeCell(lines, "摘要", "cheques");
    QTest::keyClick(lines, Qt::Key_F3);
    QApplication::processEvents();
    ASSERT_TRUE(IoTktForm->isVisible());
    auto* links = Named<TsDbGrid>(IoTktForm, "IoRelTktDg");
    for (const char* no : {"N300", "N500"}) {
      Click(IoTktForm, "IoRelTkt_InsBn");
      TypeCell(links, "票據號碼", no);
      Click(IoTktForm, "IoRelTkt_PostBn");
    }
    IoTktForm->close();
    Click(w, "IoChkrOkBn");
    typed = true;
  });
  QlnForm->IoBn->click();
  EXPECT_TRUE(typed);
  EXPECT_FALSE(IoForm->isVisible());
  // Nothing but the blank descriptions the line rule warns about ("摘要空白") was said.
  for (const std::string& m : dlg->Messages()) EXPECT_EQ(m, "摘要空白");
  quillon_entry::FreeForms();
  CurCoNo = "1";
  CoName.clear();

  // The next run reads what the first one stored.
  quillon_entry::CreateForms();
  db::Query q(BaseDm->dbm);
  auto rows = [&q](const std::string& sql) {
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> out;
    for (; !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Fields(i).AsString();
      out.push_back(row);
    }
    q.Close();
    return out;
  };
  EXPECT_EQ(rows("select CoNo, 出納別, 現金, 票據金額, 銀行代收金額, 總金額 from Io"),
            (std::vector<std::string>{"2|收|1000|800|0|1800"}));
  EXPECT_EQ(rows("select 憑單項號, 金額別, 科目, 金額 from IoChkr order by 憑單項號"),
            (std::vector<std::string>{"1|現收|1101|1000", "2|票收|1141|800"}));
  EXPECT_EQ(rows("select 票據號碼, 金額 from TktRel order by 票據號碼"),
            (std::vector<std::string>{"N300|300", "N500|500"}));
  quillon_entry::FreeForms();
  LoggedIn = false;
}

}  // namespace
