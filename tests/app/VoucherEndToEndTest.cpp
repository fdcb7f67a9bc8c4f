// End to end, as a user: the real start window, modules and windows on a fresh data folder;
// a voucher typed into the entry grid is there for the next run of the program, and a
// cashier voucher taken whole carries the keys on both sides.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "foundation/sTable_Grid.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// Runs work once the dialog is up (it is shown modally by the start window), then closes it.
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

void Row(db::Database& data, const std::string& table, const std::map<std::string, std::string>& fields) {
  db::Table t(data, table);
  t.Open();
  t.Append();
  for (const auto& [f, v] : fields) t.FieldByName(f).SetAsString(v);
  t.Post();
}

std::vector<std::string> Rows(db::Database& data, const std::string& sql) {
  TsQuery q(data);
  std::vector<std::string> out;
  if (!q.OpenSql(sql, {})) return q.SqlError().empty() ? out : std::vector<std::string>{"error " + q.SqlError()};
  for (q.First(); !q.Eof(); q.Next()) {
    std::string row;
    for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + Trim(q.Fields(i).AsString());
    out.push_back(row);
  }
  return out;
}

void Enter(QLineEdit* e, const std::string& text) {
  e->setFocus();
  e->clear();
  QTest::keyClicks(e, QString::fromStdString(text));
  QTest::keyClick(e, Qt::Key_Return);
  QApplication::processEvents();
}

// The selected column of the grid, then the text typed into its cell editor and Enter.
void Cell(TsDbGrid* g, const std::string& field, const std::string& text) {
  g->SetSelectedIndex(g->ColumnIndexOf(field));
  const QString t = QString::fromStdString(text);
  QTest::keyClicks(g, t.left(1));
  QTest::keyClicks(QApplication::focusWidget(), t.mid(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
}

void LogIn() {
  LoggedIn = false;
  QlnForm->IdEd->setText("u1");
  QlnForm->PwdEd->setText("pw");
}

TEST(VoucherEndToEnd, ATypedVoucherIsThereForTheNextRunAndACashierVoucherIsTakenWhole) {
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nAcCono=1\nAcTp=A\n");
  db::Database& data = start.folders.Data();
  Row(data, "Co.DB", {{"CoNo", "1"}, {"Co", "青松"}, {"CashAcno", "1101"}});
  Row(data, "Pwd.DB", {{"ID", "u1"}, {"PWD", HashPassword("pw")}, {"NAME", "會計員"}, {"TABSHEETS", "ALL"},
                       {"DISABLEOBJS", "NONE"}, {"NONEDITOBJS", "NONE"}});
  for (const auto& [no, side] : {std::pair{"1101", "借"}, {"4101", "貸"}, {"5101", "借"}})
    Row(data, "Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", no}, {"科目名稱", std::string("科目") + no}, {"正項方", side},
                         {"可輸入", "1"}});
  TestDialogs dlg;

  // First run: a date and Enter, 新增傳票, two entries typed into the cells, OK, close.
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  std::string caption;
  WhileShown(TransForm, [&] {
    TTransForm& t = *TransForm;
    Enter(t.TransDayEd, "1090105");
    QTest::mouseClick(t.NewAcBn, Qt::LeftButton);
    QApplication::processEvents();
    TsDbGrid* g = t.AcChkrDg;
    for (const auto& [acNo, side, note] : {std::tuple{"5101", "1", "rent"}, {"1101", "2", "rent paid"}}) {
      if (AcDm->AcChkr_.State() != db::DataSetState::Insert) {
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Down);
      }
      Cell(g, "科目", acNo);
      Cell(g, "借貸", side);
      Cell(g, "金額", "1000");
      Cell(g, "摘要", note);
      g->setFocus();
      QTest::keyClick(g, Qt::Key_F5);
    }
    QTest::mouseClick(t.AcChkrCalcBn, Qt::LeftButton);
    caption = t.windowTitle().toStdString();
  });
  QlnForm->TransBn->click();
  EXPECT_EQ(caption, "[1A] OK    [青松]");
  quillon_entry::FreeForms();
  LoggedIn = false;

  // A cashier voucher of 1090103 with two lines, as the cashier window left it.
  Row(data, "Io.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090103"}, {"憑單日張", "1"}, {"出納別", "收"},
                      {"摘要", "收會費"}});
  for (const auto& [item, acNo, side] : {std::tuple{"1", "1101", "借"}, {"2", "4101", "貸"}})
    Row(data, "IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090103"}, {"憑單日張", "1"}, {"憑單項號", item},
                            {"科目", acNo}, {"借貸", side}, {"金額", "300"}, {"金額別", "現收"}, {"摘要", "會費"}});

  // Second run: the voucher is there; then the cashier voucher is taken whole.
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  std::string totals;
  WhileShown(TransForm, [&] {
    TTransForm& t = *TransForm;
    Enter(t.TransDayEd, "1090105");
    totals = FormatMoney(AcDm->Ac_.FieldByName("借方金額").AsFloat(), MnyFmt) + " / " +
             FormatMoney(AcDm->Ac_.FieldByName("貸方金額").AsFloat(), MnyFmt);
    QTest::mouseClick(t.ExtPgcBn, Qt::LeftButton);
    t.IoYearSe->setValue(109);
    t.IoMonSe->setValue(1);
    t.IoDaySe->setValue(3);
    QApplication::processEvents();
    QTest::mouseClick(t.IoPickBn, Qt::LeftButton);
    QApplication::processEvents();
  });
  QlnForm->TransBn->click();
  EXPECT_EQ(totals, "1,000 / 1,000");
  EXPECT_EQ(Rows(data, "select 傳票日期, 傳票日張, 傳票項號, 科目, 借貸, 金額, 摘要, 憑單日期, 憑單項號 from AcChkr "
                       "order by 傳票日張, 傳票項號"),
            (std::vector<std::string>{"1090105|1|1|5101|借|1000|rent||", "1090105|1|2|1101|貸|1000|rent paid||",
                                      "1090105|2|1|1101|借|300|會費|1090103|1", "1090105|2|2|4101|貸|300|會費|1090103|2"}));
  EXPECT_EQ(Rows(data, "select 憑單項號, 傳票日期, 傳票日張, 傳票項號, 勾選 from IoChkr order by 憑單項號"),
            (std::vector<std::string>{"1|1090105|2|1|V", "2|1090105|2|2|V"}));
  EXPECT_EQ(Rows(data, "select 勾選, AcDate, AcDayno from Io"), (std::vector<std::string>{"V|1090105|2"}));
  quillon_entry::FreeForms();
  LoggedIn = false;
  EXPECT_EQ(dlg->Messages(), std::vector<std::string>{});
}

}  // namespace
