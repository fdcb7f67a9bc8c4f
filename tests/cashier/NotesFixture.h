// The cashier window on the notes of company 1 (青松): its cash account, the bank accounts A
// (ledger account 1113) and P (the notes payable account 2121), the chart, the look-ups and
// the note rules, so that vouchers, links and notes go through the module's rules. Notes and
// links are written straight into the tables. Dates are ROC dates of 113 (2024).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "data/IoTktForm.h"
#include "data/LookupCmd.h"
#include "data/Pickers.h"
#include "data/TktRules.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "tests/cashier/IoFixture.h"

// Prepares the cashier window on its notes page with a fixed clock, note rules, look-ups and a
// small chart, and gives tests short ways to fill tables, act on the window and read back the
// results. A test calls Open first, since the helpers use the modules and the window it creates.
// Rows are written straight into the tables, so notes, vouchers and links agree only if the test
// makes them agree. Results are read from the module's note table, the memo, the title or a query.
class IoNotesTest : public IoTest {
 protected:
  // The defaults describe an uncashed payable note of 100 on account 2121, paid from bank account
  // A, so a test names only what differs.
  struct Note {
    std::string no{}, ioTp = "付", due{}, issued = " 1130501", cashed{}, voided{};
    double mny = 100;
    std::string payee = "甲", acNo = "2121", payAcc = "A", depositAcc{}, tick{}, flowNo{}, firmNo{}, ourAcc{};
    std::string note{};
  };
  // Things are taken down against the order of Open: the window first, then the form and the
  // pickers, and the look-ups last because the pickers refer to them. The global look-up pointer
  // is cleared before its object is freed. The base class calls Close again, which then does
  // nothing.
  void TearDown() override {
    Close();
    delete IoTktForm;
    IoTktForm = nullptr;
    pickers.reset();
    InstallLookupCmd(nullptr);
    lookups.reset();
    IoTest::TearDown();
  }
  void Open(const std::string& iniLines = "") {
    // Fixed before the modules start, so "today" is 5 June 2024, " 1130605" in the tables' form.
    SetUtilClock([] { return QDateTime(QDate(2024, 6, 5), QTime(9, 0)); });
    Start("Tkt_SrcEmail=boss@127.0.0.1\nTkt_TrgEmail=clerk@example.org\n" + iniLines);
    // The rules, look-ups and form take the data modules by reference, so they can be set up only
    // after Start.
    InstallIoTktRules(*dm);
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
    pickers = std::make_unique<TPickers>(*lookups, TPickers::LeadingOnly{});
    lookups->SetWindows(pickers.get());
    IoTktForm = new TIoTktForm(*dm);
    AddCashCompany("1", "青松", "A", {{"RepTitle", "青松教會"}, {"RepFoot", "製表：出納組"}});
    struct Ac {
      const char *no, *name, *side;
    };
    for (const Ac& a : {Ac{"1113", "銀行存款", "借"}, Ac{"2121", "應付票據", "貸"}, Ac{"5101", "費用", "借"}})
      AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", a.no}, {"科目名稱", a.name}, {"正項方", a.side}});
    AddRow("BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", "A"}, {"帳戶名稱", "台銀活存"}, {"科目", "1113"}});
    AddRow("BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", "P"}, {"帳戶名稱", "應付票據"}, {"科目", "2121"}});
    Show();
    io->Pgc->setCurrentWidget(io->Page("TktTs"));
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
                      {FldPayBankAccNo, n.payAcc},
                      {FldDepositBankAccNo, n.depositAcc},
                      {FldTick, n.tick},
                      {FldFlowNo, n.flowNo},
                      {FldFirmNo, n.firmNo},
                      {FldOurAccName, n.ourAcc},
                      {FldNote, n.note}});
  }
  // A voucher header and its lines, straight into the tables.
  void AddHeader(const std::string& date, int dayNo, const std::string& type, std::map<std::string, std::string> more = {}) {
    // insert keeps keys that are already there, so a value passed in more wins over the default
    // given here.
    more.insert({{"CoNo", "1"}, {"Tp", "A"}, {FldIoDate, date}, {FldIoDayNo, std::to_string(dayNo)}, {FldIoTp, type}});
    AddRow("Io.DB", more);
  }
  void AddLine(const std::string& date, int dayNo, int item, const std::string& kind, double mny, const std::string& acNo,
               const std::string& drCr, std::map<std::string, std::string> more = {}) {
    more.insert({{"CoNo", "1"}, {"Tp", "A"}, {FldIoDate, date}, {FldIoDayNo, std::to_string(dayNo)},
                 {FldIoItemNo, std::to_string(item)}, {FldMnyTp, kind}, {FldMny, std::to_string(mny)},
                 {FldAcNo, acNo}, {FldDrCr, drCr}, {FldNote, "摘要" + std::to_string(item)}});
    AddRow("IoChkr.DB", more);
  }
  void AddLink(const std::string& no, const std::string& date, int dayNo, int item, double mny,
               const std::string& kind = "票付") {
    AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldTktNo, no}, {FldMnyTp, kind}, {FldIoDate, date},
                         {FldIoDayNo, std::to_string(dayNo)}, {FldIoItemNo, std::to_string(item)},
                         {FldMny, std::to_string(mny)}});
  }
  // setText alone does not send the signals of a finished entry; the Return key does, so the
  // edit's handlers run as for a user.
  void Enter(QLineEdit* e, const std::string& text) {
    e->setText(QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  void Choose(int rg1, int rg3, int rg4) {
    io->TktRg1->SetItemIndex(rg1);
    io->TktRg3->SetItemIndex(rg3);
    io->TktRg4->SetItemIndex(rg4);
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    // This is the module's own table, not a copy: the walk moves its cursor and leaves it on the
    // first record, whichever note was current before.
    TsTable& t = dm->Tkt_;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(FldTktNo).AsString());
    t.First();
    return out;
  }
  std::string Caption() { return io->windowTitle().toStdString(); }
  std::vector<std::string> MemoLines() {
    std::vector<std::string> out;
    // Empty lines are dropped, so positions in the result count only lines with text.
    for (const QString& l : io->MsgMo->toPlainText().split('\n', Qt::SkipEmptyParts)) out.push_back(l.toStdString());
    return out;
  }
  // The first column of the rows an SQL text selects, as texts.
  std::vector<std::string> Rows(const std::string& sql) {
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    for (q.OpenSql(sql, {}); q.Active() && !q.Eof(); q.Next()) {
      std::string row;
      // Fields of a row are joined with "|", so a row of A and 100 reads "A|100".
      for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Fields(i).AsString();
      out.push_back(row);
    }
    return out;
  }

  // Declared before pickers, so that members destroyed in reverse order also free the pickers
  // first.
  std::unique_ptr<TLookupCmd> lookups;
  std::unique_ptr<TPickers> pickers;
};
