// The ledger window's notes page on a real data folder: company 1 (青松) with its mail
// addresses and report footer, notes and links written straight into the tables, the window
// shown on the notes page.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include "data/AcTktForm.h"
#include "foundation/RadioGroup.h"
#include "platform/report/Report.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/ledger/TransFixture.h"

class NotesTest : public TransTest {
 protected:
  struct Note {
    std::string no{}, ioTp{}, due{}, issued{}, cashed{}, voided{};
    double mny = 100;
    std::string payee = "甲", acNo = "2121", bankAcc{}, tick{}, flowNo{}, firmNo{}, ourAcc{};
  };
  // Company 1 and the window on its notes page. Dates are ROC dates of 113 (2024).
  void Open(std::map<std::string, std::string> company = {}, const std::string& initLines = "") {
    SetUtilClock([] { return QDateTime(QDate(2024, 6, 5), QTime(9, 0)); });
    Start(initLines);
    company["SrcEmail"] = company.count("SrcEmail") ? company["SrcEmail"] : "boss@127.0.0.1";
    company["TrgEmail"] = company.count("TrgEmail") ? company["TrgEmail"] : "clerk@example.org";
    company["RepFoot"] = "製表：青松會計";
    company["RepTitle"] = "青松教會";
    AddCompany("1", "青松", company);
    MakeWindow();
    Show();
    trans->Pgc->setCurrentWidget(trans->Page("TktTs"));
    QApplication::processEvents();
  }
  void AddNote(const Note& n, const std::string& co = "1") {
    AddRow("Tkt.DB", {{"CoNo", co},
                      {"Tp", "A"},
                      {FldTktNo, n.no},
                      {FldIoTp, n.ioTp},
                      {FldDueDate, n.due},
                      {FldIssueDate, n.issued},
                      {FldCashedDate, n.cashed},
                      {FldVoidDate, n.voided},
                      {FldMny, std::to_string(n.mny)},
                      {FldPayee, n.payee},
                      {FldLedgerAcNo, n.acNo},
                      {FldPayBankAccNo, n.bankAcc},
                      {FldTick, n.tick},
                      {FldFlowNo, n.flowNo},
                      {FldFirmNo, n.firmNo},
                      {FldOurAccName, n.ourAcc}});
  }
  // A link of the note to journal entry (date, day number, item number) and a cashier line.
  void AddLink(const std::string& no, const std::string& acDate, int dayNo, int itemNo, double mny = 100,
               const std::string& ioDate = " 1130601", int ioDayNo = 1, int ioItemNo = 1) {
    AddRow("TktRel.DB", {{"CoNo", "1"},
                         {"Tp", "A"},
                         {FldTktNo, no},
                         {FldMnyTp, "票付"},
                         {FldAcDate, acDate},
                         {FldAcDayNo, std::to_string(dayNo)},
                         {FldAcItemNo, std::to_string(itemNo)},
                         {FldIoDate, ioDate},
                         {FldIoDayNo, std::to_string(ioDayNo)},
                         {FldIoItemNo, std::to_string(ioItemNo)},
                         {FldMny, std::to_string(mny)}});
  }
  // Enter in an edit, as a user types it.
  void Enter(QLineEdit* e, const std::string& text) {
    e->setText(QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  // The note numbers the register shows, in its order.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    TsTable& t = dm->Tkt_;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(FldTktNo).AsString());
    t.First();
    return out;
  }
  std::string Caption() { return trans->windowTitle().toStdString(); }
  std::vector<std::string> MemoLines() {
    std::vector<std::string> out;
    for (const QString& l : trans->MsgMo->toPlainText().split('\n', Qt::SkipEmptyParts)) out.push_back(l.toStdString());
    return out;
  }
  // Straight to a PDF file instead of the printer.
  void PrintTo(report::Report& r, QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    r.SetPrinter(&printer);
  }
  static std::string PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
  }
};
