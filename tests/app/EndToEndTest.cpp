// End to end: the real start window, the real modules and windows in their order, on a
// folder with two companies; what the ledger window chose is where the next run starts.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "foundation/CompanyLoad.h"
#include "platform/report/PreviewDialog.h"
#include "tests/platform/report/ReportTestUtil.h"
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>

#include "foundation/CompanyLoad.h"
#include "platform/codec/Big5.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Grid.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"
#include "tests/fixtures/SmtpSink.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// Runs work once the dialog is up (it is shown modally by the start window), then closes it.
void WhileShown(QDialog* dialog, std::function<void()> work) {
  // Has to be set up before the button that opens the dialog is clicked, as that click does not
  // return until the dialog is closed; the timer then fires in the dialog's own event loop and
  // does nothing until the dialog is visible.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, dialog, work] {
    if (!dialog->isVisible()) return;
    // Stopping comes first, since work may process events and a running timer would start it a
    // second time. The timer is in the middle of its own signal here, so deleteLater is used; a
    // direct delete would destroy the lambda while it runs.
    timer->stop();
    timer->deleteLater();
    work();
    dialog->reject();
  });
  timer->start(1);
}

// Prepares the start window without pressing anything. LoggedIn is a global that outlives the
// forms, so it is cleared for each run to make the login happen again.
void LogIn() {
  LoggedIn = false;
  QlnForm->IdEd->setText("u1");
  QlnForm->PwdEd->setText("pw");
}

// The stored password is the hash of what LogIn types in plain text, so the two must be changed
// together.
void AddUser(StartFolder& start) {
  db::Table pwd(start.folders.Data(), "Pwd.DB");
  pwd.Open();
  pwd.Append();
  pwd.FieldByName("ID").SetAsString("u1");
  pwd.FieldByName("PWD").SetAsString(HashPassword("pw"));
  pwd.FieldByName("NAME").SetAsString("會計員");
  pwd.FieldByName("TABSHEETS").SetAsString("ALL");
  pwd.FieldByName("DISABLEOBJS").SetAsString("NONE");
  pwd.FieldByName("NONEDITOBJS").SetAsString("NONE");
  pwd.Post();
}

TEST(EndToEnd, TheSecondRunOpensOnTheCompanyChosen) {
  StartFolder start;
  // The settings start on company 1, so finding company 2 in the second run can only be the effect
  // of the switch made in the first.
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nAcCono=1\nAcTp=A\n");
  for (const auto& [no, name] : {std::pair{"1", "青松一"}, std::pair{"2", "青松二"}}) {
    db::Table co(start.folders.Data(), "Co.DB");
    co.Open();
    co.Append();
    co.FieldByName("CoNo").SetAsString(no);
    co.FieldByName("Co").SetAsString(name);
    co.FieldByName("RepTitle").SetAsString(std::string(name) + "報表");
    co.Post();
  }
  AddUser(start);
  TestDialogs dlg;

  // First run: log in, 會計, switch to company 2 on the settings page, close.
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  bool switched = false;
  WhileShown(TransForm, [&] {
    EXPECT_EQ(CurCoNo, "1");
    TransForm->Pgc->setCurrentWidget(TransForm->Page("WkTs"));
    TransForm->WkPgc->setCurrentWidget(TransForm->Page("BatchTs"));
    TransForm->AcConoEd->setText("2");
    TransForm->AcTpEd->setText("A");
    TransForm->AcCoBn->click();
    // Evaluated while the window is still up. Number, name and report title must all have followed
    // the switch; if the work never runs, the flag stays false and the test fails.
    switched = CurCoNo == "2" && CoName == "青松二" && RepTitle == "青松二報表";
    // Two money decimals and the 8/1 fiscal year, as a user types and ticks them.
    auto* decimals = TransForm->findChild<QLineEdit*>("RoundMnydEd");
    // Typed with real keys and finished with Enter, because setText would raise none of the key
    // events a user's typing does.
    decimals->setFocus();
    decimals->selectAll();
    QTest::keyClicks(decimals, "2");
    QTest::keyClick(decimals, Qt::Key_Return);
    // The year options shut each other out: the calendar year is cleared first.
    auto* calendarYear = TransForm->findChild<QCheckBox*>("Ac_YearTransChk");
    if (calendarYear->isChecked()) QTest::mouseClick(calendarYear, Qt::LeftButton);
    QTest::mouseClick(TransForm->findChild<QCheckBox*>("Ac_YearTrans87Chk"), Qt::LeftButton);
  });
  // Returns only after the window has been closed by the work above, so the results can be checked
  // right behind it.
  QlnForm->TransBn->click();
  EXPECT_TRUE(switched);
  EXPECT_FALSE(TransForm->isVisible());
  quillon_entry::FreeForms();
  // Both runs share one process, and these globals would otherwise carry company 2 over by
  // themselves. After the reset, the second run has to find it in what was stored.
  CurCoNo = "1";
  CoName.clear();

  // Second run on the same folder and settings file.
  quillon_entry::CreateForms();
  // The stored company is in its box as soon as the forms exist, before anyone has logged in.
  EXPECT_EQ(TransForm->AcConoEd->text().toStdString(), "2");
  QlnForm->show();
  LogIn();
  std::string opened, name, decimals;
  bool augustYear = false;
  WhileShown(TransForm, [&] {
    // Number and type run together, so company 2 with type A reads "2A".
    opened = CurCoNo + CurTp;
    name = CoName;
    decimals = TransForm->findChild<QLineEdit*>("RoundMnydEd")->text().toStdString();
    augustYear = TransForm->findChild<QCheckBox*>("Ac_YearTrans87Chk")->isChecked();
  });
  QlnForm->TransBn->click();
  EXPECT_EQ(opened, "2A");
  EXPECT_EQ(name, "青松二");
  EXPECT_EQ(decimals, "2");
  EXPECT_EQ(RoundMnyd, 2);
  EXPECT_TRUE(augustYear);
  quillon_entry::FreeForms();
  LoggedIn = false;
  // Stricter than looking at messages alone: the whole dialog log of both runs must be empty.
  EXPECT_TRUE(dlg->Log().empty());
}

// 維護 and 結束 of the start window both show the backup window; a finished backup goes back
// to the start window in the first case and ends the program in the second.
TEST(EndToEnd, AFinishedBackupReturnsToTheStartWindowOrEndsTheProgram) {
  // Each pass gets a folder and a set of forms of its own, so the second cannot find the archive
  // of the first. False presses 維護, true presses 結束.
  for (const bool exitMode : {false, true}) {
    SCOPED_TRACE(exitMode ? "exit" : "maintain");
    StartFolder start;
    start.WriteInit(std::string("UpdatedVer=") + TTransForm::kFileVersion + "\n");
    AddUser(start);
    TestDialogs dlg;
    quillon_entry::CreateForms();
    QlnForm->show();
    LogIn();
    const std::filesystem::path back = std::filesystem::path(start.Dir) / "Backup";
    bool pressed = false, closedByBackup = false;
    // WhileShown is no use here, as it rejects the dialog in every case and would hide whether the
    // finished backup closed the window itself.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      if (!AbackForm->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      AbackForm->ToEd->setText(QString::fromStdString(back.string()));
      // Queued ahead of the click, because the question is asked while the click is being handled.
      dlg->Yes();
      QTest::mouseClick(AbackForm->BackBn, Qt::LeftButton);
      pressed = true;
      // Must be read before the fallback reject in the next statement, which would make the window
      // invisible too.
      closedByBackup = !AbackForm->isVisible();
      if (AbackForm->isVisible()) AbackForm->reject();  // never hang the run
    });
    timer->start(1);
    QTest::mouseClick(exitMode ? QlnForm->ExitBn : QlnForm->MaintainBn, Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(closedByBackup) << "the finished backup closes the backup window";
    EXPECT_EQ(QlnForm->isVisible(), !exitMode);
    bool archived = false;
    // The iterator throws when the folder does not exist, so a backup that wrote nothing fails
    // here as well. An archive counts when its name starts with "data" and its extension is .kvb.
    for (const auto& e : std::filesystem::directory_iterator(back))
      archived = archived || (e.path().filename().string().rfind("data", 0) == 0 && e.path().extension() == ".kvb");
    EXPECT_TRUE(archived);
    quillon_entry::FreeForms();
    LoggedIn = false;
  }
}

// Two vouchers typed on the voucher page, 列印 with the preview, a print from it to a PDF
// printer: the PDF holds both, AcDg shows today as 列印日期; with 不重複列印 nothing prints
// again, and the next run of the program finds the print dates.
TEST(EndToEnd, PrintedVouchersKeepTheirPrintDateForTheNextRun) {
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nAcCono=1\nAcTp=A\n");
  auto add = [&](const char* table, const std::map<std::string, std::string>& fields) {
    db::Table t(start.folders.Data(), table);
    t.Open();
    t.Append();
    for (const auto& [f, v] : fields) t.FieldByName(f).SetAsString(v);
    t.Post();
  };
  add("Co.DB", {{"CoNo", "1"}, {"Co", "青松"}, {"RepTitle", "青松教會"}, {"CashAcno", "1101"}});
  add("Pwd.DB", {{"ID", "u1"}, {"PWD", HashPassword("pw")}, {"NAME", "會計員"}, {"TABSHEETS", "ALL"},
                 {"DISABLEOBJS", "NONE"}, {"NONEDITOBJS", "NONE"}});
  for (const char* no : {"1101", "5101"})
    add("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", no}, {"科目名稱", std::string("科目") + no},
                   {"正項方", "借"}, {"可輸入", "1"}});
  TestDialogs dlg;
  QTemporaryDir dir;
  const QString pdf = dir.path() + "/vouchers.pdf";
  // Declared before the forms are created and handed to the report by address, so it has to live
  // until the forms of the first run are freed.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);

  quillon_entry::CreateForms();
  ASSERT_TRUE(AcRepAForm);
  AcRepAForm->AcRep.SetPrinter(&printer);
  QlnForm->show();
  LogIn();
  std::vector<std::string> shownDates, pdfPages;
  // Starts as true, so the check for a second print fails if the work breaks off before reaching
  // it.
  bool secondPrinted = true;
  WhileShown(TransForm, [&] {
    TTransForm* t = TransForm;
    TsDbGrid* g = t->AcChkrDg;
    // Looks the column up by field name, so the test does not depend on the column order. The
    // first key goes to the grid and opens the editor; the remaining keys go to the editor that
    // has taken the focus.
    auto cell = [&](const std::string& field, const std::string& text) {
      for (int i = 0; i < static_cast<int>(g->Columns().size()); ++i)
        if (g->Columns()[i].FieldName == field) g->SetSelectedIndex(i);
      const QString s = QString::fromStdString(text);
      QTest::keyClicks(g, s.left(1));
      QTest::keyClicks(QApplication::focusWidget(), s.mid(1));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QApplication::processEvents();
    };
    // The first voucher carries 100 on both lines and the second 200, from 100 * (v + 1), with
    // 5101 on side 1 and 1101 on side 2.
    for (int v = 0; v < 2; ++v) {
      QTest::mouseClick(t->NewAcBn, Qt::LeftButton);
      QApplication::processEvents();
      for (const auto& [acNo, side] : {std::pair{"5101", "1"}, {"1101", "2"}}) {
        // A new voucher already stands on an empty line in insert state. Only when the table has
        // left that state does Down have to open the next line.
        if (AcDm->AcChkr_.State() != db::DataSetState::Insert) {
          g->setFocus();
          QTest::keyClick(g, Qt::Key_Down);
        }
        cell("科目", acNo);
        cell("借貸", side);
        cell("金額", std::to_string(100 * (v + 1)));
        g->setFocus();
        QTest::keyClick(g, Qt::Key_F5);
      }
      QTest::mouseClick(t->AcChkrCalcBn, Qt::LeftButton);
    }
    t->findChild<QCheckBox*>("noPreviewChk")->setChecked(false);
    t->findChild<QCheckBox*>("AcRep_DupChk")->setChecked(false);
    // Queued before 列印 is clicked: the preview holds that click until it is closed, so the
    // printing and closing must run from the preview's own event loop.
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<report::PreviewDialog*>(w); d && d->isVisible()) {
          d->findChild<QPushButton*>("PrintBn")->click();
          d->findChild<QPushButton*>("CloseBn")->click();
        }
    });
    QTest::mouseClick(t->AcRepBn, Qt::LeftButton);
    // The preview has been printed from and closed by now, so the file is complete and can be
    // read.
    pdfPages = report_test::PdfPages(pdf.toStdString());
    auto* model = qobject_cast<TsDbGridModel*>(t->AcDg->model());
    for (int r = 0; r < model->rowCount(); ++r) shownDates.push_back(model->RowValue(r, "PrnYmd"));
    // Again with 不重複列印: nothing is left to print, no preview comes.
    QFile::remove(pdf);
    t->findChild<QCheckBox*>("AcRep_DupChk")->setChecked(true);
    QTest::mouseClick(t->AcRepBn, Qt::LeftButton);
    secondPrinted = QFile::exists(pdf) || !AcRepAForm->AcRep.Model().pages.empty();
  });
  QlnForm->TransBn->click();
  const std::string today = TodayYmd;
  // One page for each voucher. It is an ASSERT because the first page is read just below.
  ASSERT_EQ(pdfPages.size(), 2u);
  // Text taken from a PDF can have blanks between the characters; with them dropped, the title and
  // the account name can be searched for as whole strings.
  std::string first;
  for (char ch : pdfPages[0])
    if (ch != ' ') first += ch;
  EXPECT_NE(first.find("青松教會會計傳票"), std::string::npos);
  EXPECT_NE(first.find("科目5101"), std::string::npos);
  EXPECT_EQ(shownDates, (std::vector<std::string>{today, today}));
  EXPECT_FALSE(secondPrinted);
  quillon_entry::FreeForms();

  // The next run finds the print dates.
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  // Read from the voucher table of newly created forms, so the dates must have been saved and not
  // just shown in the grid.
  std::vector<std::string> stored;
  WhileShown(TransForm, [&] {
    TsTable& ac = AcDm->Ac_;
    for (ac.First(); !ac.Eof(); ac.Next()) stored.push_back(ac.FieldByName("PrnYmd").AsString());
  });
  QlnForm->TransBn->click();
  EXPECT_EQ(stored, (std::vector<std::string>{today, today}));
  quillon_entry::FreeForms();
  LoggedIn = false;
  EXPECT_TRUE(dlg->Messages().empty());
}

void AddRow(db::Database& d, const std::string& table, const std::map<std::string, std::string>& fields) {
  db::Table t(d, table);
  t.Open();
  t.Append();
  for (const auto& [f, v] : fields) t.FieldByName(f).SetAsString(v);
  t.Post();
}

// Needs the pdftotext program on the search path. If it cannot be started the result is an empty
// string, and the searches for expected text then fail. The final "-" sends the text to standard
// output, where it is read back as UTF-8.
std::string PdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// As a user: three cheques entered through the voucher page's note window, then on the notes
// page the cheques and the list printed to PDF, the list exported, the file attached and
// mailed; a second run finds the notes.
TEST(EndToEnd, NotesEnteredPrintedExportedAndMailed) {
  // Started before the settings are written, because its port goes into them as SmtpPort.
  SmtpSink sink;
  ASSERT_TRUE(sink.Running());
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\nSmtpPort=" + std::to_string(sink.Port()) + "\n[Co]\nAcCono=1\nAcTp=A\n");
  db::Database& data = start.folders.Data();
  AddRow(data, "Co.DB", {{"CoNo", "1"}, {"Co", "青松"}, {"RepTitle", "青松教會"}, {"RepFoot", "製表：會計"},
                         {"SrcEmail", "boss@127.0.0.1"}, {"TrgEmail", "clerk@example.org"}});
  AddRow(data, "Pwd.DB", {{"ID", "u1"}, {"PWD", HashPassword("pw")}, {"NAME", "會計員"}, {"TABSHEETS", "ALL"},
                          {"DISABLEOBJS", "NONE"}, {"NONEDITOBJS", "NONE"}});
  AddRow(data, "Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", " 1130605"}, {"傳票日張", "1"}, {"傳票年月", " 11306"},
                         {"傳票月張", "1"}, {"InputTp", "T"}, {"借方金額", "600"}, {"貸方金額", "600"}});
  // Two entries of 600 that balance. The second, on 2121, is the one the notes are attached to,
  // and their amounts 100 + 200 + 300 add up to it.
  AddRow(data, "AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", " 1130605"}, {"傳票日張", "1"}, {"傳票項號", "1"},
                             {"科目", "5101"}, {"科目名稱", "費用"}, {"借貸", "借"}, {"金額", "600"}, {"傳票年月", " 11306"}});
  AddRow(data, "AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"傳票日期", " 1130605"}, {"傳票日張", "1"}, {"傳票項號", "2"},
                             {"科目", "2121"}, {"科目名稱", "應付票據"}, {"借貸", "貸"}, {"金額", "600"}, {"傳票年月", " 11306"}});
  AddRow(data, "BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", "1234567"}, {"帳戶名稱", "銀存-台銀"}, {"科目", "1113"}});
  QTemporaryDir work;
  TestDialogs dlg;
  // The name the export is expected to choose: company, 票據, today's date without separators or
  // leading blank, and 01 as the running number. It is also queued as the answer to the file
  // dialog of the attach button.
  const std::string exported = work.path().toStdString() + "/青松_票據_" + Trim(TodayDate("", "")) + "_01.csv";
  dlg->PickOpen(exported);
  QPrinter chequePrinter(QPrinter::HighResolution), listPrinter(QPrinter::HighResolution);
  for (auto [printer, name] : {std::pair{&chequePrinter, "cheques.pdf"}, std::pair{&listPrinter, "list.pdf"}}) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(work.filePath(name));
  }

  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  std::vector<std::string> cheques;
  WhileShown(TransForm, [&] {
    TTransForm& t = *TransForm;
    // The voucher of the day, its notes account entry, the note window.
    // (Enter in the date box: the window's key handler, as the edit's key filter calls it.)
    t.TransDayEd->setText("1130605");
    t.TransDayEdKeyDown(t.TransDayEd, Qt::Key_Return);
    TsTable& entries = AcDm->AcChkr_;
    // The note window works on the current entry, so item 2, the 應付票據 line, has to be found before
    // the window is opened.
    ASSERT_TRUE(entries.Locate(FldAcItemNo, {db::Value(2)}));
    t.AcTktBn->click();
    QApplication::processEvents();
    ASSERT_TRUE(AcTktForm->isVisible());
    AcTktForm->findChild<QLineEdit*>("AcTktPrevNoEd")->setText("0097");
    const std::pair<const char*, double> notes[] = {{"甲公司", 100}, {"乙公司", 200}, {"丙公司", 300}};
    // For each note the link row comes first, with its kind and amount, and then the note with
    // payee, due date and paying account. Counting on from 0097, the three become 0098, 0099 and
    // 0100.
    for (const auto& [payee, mny] : notes) {
      AcTktForm->findChild<QPushButton*>("AcRelTkt_InsBn")->click();
      AcDm->AcRelTkt_.FieldByName(FldMnyTp).SetAsString("票付");
      AcDm->AcRelTkt_.FieldByName(FldMny).SetAsFloat(mny);
      AcTktForm->findChild<QPushButton*>("AcTkt_InsBn")->click();
      AcDm->AcTkt_.FieldByName(FldPayee).SetAsString(payee);
      AcDm->AcTkt_.FieldByName(FldDueDate).SetText("1130705");
      AcDm->AcTkt_.FieldByName(FldPayBankAccNo).SetText("1234567");
      AcDm->AcTkt_.Post();
    }
    AcTktForm->close();
    // The notes page: 應付, 未兌, 有效, the first cheque number, straight to the PDF printer.
    t.Pgc->setCurrentWidget(t.Page("TktTs"));
    QApplication::processEvents();
    t.noPreviewChk->setChecked(true);
    // The two report forms are created here so that each can be given its own PDF printer before
    // anything prints. They are deleted again at the end of this block.
    TkRepForm = new TTkRepForm;
    TkRepForm->TkRep.SetPrinter(&chequePrinter);
    TktRepForm = new TTktRepForm;
    TktRepForm->TktRep.SetPrinter(&listPrinter);
    QTest::mouseClick(t.TktRg1->Button(1), Qt::LeftButton);
    QTest::mouseClick(t.TktRg3->Button(1), Qt::LeftButton);
    QTest::mouseClick(t.TktRg4->Button(1), Qt::LeftButton);
    t.TktRepNoEd->setFocus();
    QTest::keyClicks(t.TktRepNoEd, "0098");
    t.TkRepBn->click();
    // Taken from the pages the report built, which gives the cheque numbers in print order. A page
    // without that control adds nothing.
    for (const auto& p : TkRepForm->TkRep.Model().pages)
      if (auto* no = p.FindControl("TkRep_TktNoLb")) cheques.push_back(no->text);
    t.TktPrnBn->click();
    // Export as CSV into the current folder, attach the file, mail it.
    const QString oldDir = QDir::currentPath();
    // The export writes into the current folder, which belongs to the whole process, so the old
    // one is put back as soon as the file is written.
    QDir::setCurrent(work.path());
    t.ExcelRg->SetItemIndex(4);
    t.Tkt_ExcelBn->click();
    QDir::setCurrent(oldDir);
    t.SakMail_AttachBn->click();
    t.Tkt_EmailBn->click();
    delete TkRepForm;
    // The global is set to null after the delete, so that neither FreeForms nor the next run comes
    // upon a pointer to a deleted form.
    TkRepForm = nullptr;
    delete TktRepForm;
    TktRepForm = nullptr;
  });
  QlnForm->TransBn->click();
  quillon_entry::FreeForms();
  EXPECT_EQ(cheques, (std::vector<std::string>{"0098", "0099", "0100"}));
  // Exactly these two messages in this order: the export finished, then the mail sent. Any extra
  // warning makes the comparison fail.
  EXPECT_EQ(dlg->Messages(), (std::vector<std::string>{exported + " 完成", "[1A] Email 傳送完畢 : clerk@example.org"}));
  const std::string chequesPdf = PdfText(work.filePath("cheques.pdf")), listPdf = PdfText(work.filePath("list.pdf"));
  // 參佰元整 is the amount in words of the third cheque, 300.
  EXPECT_NE(chequesPdf.find("參佰元整"), std::string::npos) << chequesPdf;
  for (const char* text : {"甲公司", "乙公司", "丙公司", "台銀"}) EXPECT_NE(listPdf.find(text), std::string::npos) << text;
  // The bank account is stored as 銀存-台銀, but the list shows 台銀 without the part up to the dash.
  EXPECT_EQ(listPdf.find("銀存-"), std::string::npos) << listPdf;
  EXPECT_NE(listPdf.find("製表：會計"), std::string::npos) << listPdf;
  // The sink holds the message with the file.
  const auto got = sink.Messages();
  ASSERT_EQ(got.size(), 1u);
  const MimeParts mime(got[0].data);
  // The text comes first and the attached file second. The second part is decoded from base64 and
  // must match the exported file byte for byte.
  ASSERT_EQ(mime.parts.size(), 2u);
  QFile file(QString::fromStdString(exported));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(mime.parts[1].body)), bytes);
  // The CSV is written in Big5, so it is converted before the UTF-8 payee is searched for.
  EXPECT_NE(codec::Big5ToUtf8(bytes.toStdString()).find("甲公司"), std::string::npos);

  // A new run of the program on the same folder finds the notes on the page.
  dlg->Clear();
  CurCoNo = "1";
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  std::vector<std::string> listed;
  WhileShown(TransForm, [&] {
    TransForm->Pgc->setCurrentWidget(TransForm->Page("TktTs"));
    TransForm->PayeeEd->setFocus();
    QTest::keyClick(TransForm->PayeeEd, Qt::Key_Return);
    TsTable& reg = Dm->Tkt_;
    // Payee and amount are read along with the number; with 0 decimals the first note reads "0098
    // 甲公司 100".
    for (reg.First(); !reg.Eof(); reg.Next())
      listed.push_back(reg.FieldByName(FldTktNo).AsString() + " " + reg.FieldByName(FldPayee).AsString() + " " +
                       FormatMoney(reg.FieldByName(FldMny).AsFloat(), 0));
  });
  QlnForm->TransBn->click();
  quillon_entry::FreeForms();
  LoggedIn = false;
  EXPECT_EQ(listed, (std::vector<std::string>{"0098 甲公司 100", "0099 乙公司 200", "0100 丙公司 300"}));
}

// A branch merged on the tools page is in the books of the next run, with its origin.
TEST(EndToEnd, AMergedBranchIsThereInTheNextRun) {
  StartFolder start;
  start.WriteIni("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                 "\nCoName=青松\n[Co]\nAcCono=1\nAcTp=A\n");
  {
    db::Table co(start.folders.Data(), "Co.DB");
    co.Open();
    co.Append();
    co.FieldByName("CoNo").SetAsString("1");
    co.Post();
  }
  AddUser(start);
  const std::filesystem::path branch = std::filesystem::path(start.folders.Root) / "Branch";
  std::filesystem::create_directories(branch);
  // The branch starts as a copy of this folder's database, which gives it the same tables without
  // creating them by hand.
  db::Database::BackupFolderTo(start.folders.DataDir, (branch / db::Database::kFileName).string());
  {
    // The braces end the session before the program opens the branch file. The one line added
    // belongs to company 7, voucher 2 of its day, a company the main books do not have.
    db::Session s("branch");
    s.AddDatabase("b", branch.string())
        .ExecDirect("insert into \"AcChkr\" (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"金額\") values "
                    "('7', 'A', ' 1090105', 2, 1, 10)");
  }
  TestDialogs dlg;
  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  WhileShown(TransForm, [&] {
    TTransForm* t = TransForm;
    t->findChild<QLabel*>("CombBranch_PathLb")->setText(QString::fromStdString((branch / db::Database::kFileName).string()));
    t->findChild<QLineEdit*>("CombBranch_CoNoEd")->setText("7");
    (*dlg).Yes().Yes();
    // The two confirmations are queued before this click, since they are asked for while it is
    // handled.
    t->findChild<QPushButton*>("CombBranch_CopyToSumBn")->click();
  });
  QlnForm->TransBn->click();
  quillon_entry::FreeForms();

  quillon_entry::CreateForms();
  QlnForm->show();
  LogIn();
  std::vector<std::string> stored;
  WhileShown(TransForm, [&] {
    // A query that fails to open leaves the list empty, so the comparison below catches that as
    // well.
    TsQuery q(BaseDm->dbm);
    if (q.OpenSql("select 傳票日張, OrgCoNo, OrgAcDayNo from Ac where CoNo = '1' and Tp = 'A'"))
      for (q.First(); !q.Eof(); q.Next())
        stored.push_back(q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString());
  });
  QlnForm->TransBn->click();
  // The voucher is number 1 of its day in company 1, while its origin columns keep company 7 and
  // the old number 2.
  EXPECT_EQ(stored, std::vector<std::string>{"1|7|2"});
  quillon_entry::FreeForms();
  LoggedIn = false;
}

}  // namespace

