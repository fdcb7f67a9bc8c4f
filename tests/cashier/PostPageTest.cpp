// 過帳 through the window, the balance page 餘額 and the bank-account page 銀行帳號 with the
// cash and bank statement, on real tables and the real window offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/sTable_Edits.h"
#include "platform/report/PreviewDialog.h"
#include "tests/cashier/IoFixture.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/OtherWorkstation.h"

namespace {

// The tests write their books first, with Books, Bank and Line, and then open the window with
// Show. Results are mostly read back from the stored tables rather than from the window.
class IoPostPageTest : public IoTest {
 protected:
  // Company 1 with base date 108/12/31; chart 1101 (cash, opening 0), 1102 (opening 500).
  void Books(const std::string& initDate = " 1081231") {
    // Start comes before any row is added, since the rows go into the tables it makes available.
    Start();
    AddCashCompany("1", "青松", "A", {{"IoInitDate", initDate}});
    AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", "1102"}, {"科目名稱", "銀行"}, {"出納期初金額", "500"}});
  }
  // The voucher number is always 1, so the item number has to differ between lines of the same
  // date. incDec is + for a receipt and - for a payment; a blank counts as a receipt.
  void Line(const std::string& date, int item, const std::string& acNo, const std::string& mny,
            const std::string& incDec = "+") {
    AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", "1"}, {"憑單項號", std::to_string(item)},
                         {"科目", acNo}, {"金額", mny}, {"增減", incDec}, {"金額別", "現收"}});
  }
  // A prn of n keeps the account off the statement.
  void Bank(const std::string& accNo, const std::string& name, const std::string& acNo, const std::string& type = "活",
            const std::string& prn = "") {
    AddRow("BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", accNo}, {"帳戶名稱", name}, {"科目", acNo},
                         {"帳戶性質", type}, {"Prn", prn}});
  }
  // Gives the first column of the first row as a number, so it suits queries that return a count.
  int Rows(const std::string& sql) {
    db::Query q(base->dbm, sql);
    q.Open();
    return static_cast<int>(q.Fields(0).AsInteger());
  }
  // Opens the table afresh, so it sees what was stored and not what a dataset of the window still
  // holds. The first row whose key matches is used.
  double Num(const std::string& table, const std::string& field, const std::string& key, const std::string& value) {
    db::Table t(base->dbm, table);
    t.Open();
    EXPECT_TRUE(t.Locate(key, {db::Value(value)})) << table << " " << value;
    return t.FieldByName(field).AsFloat();
  }
  // The pending events run here, so that the page has been shown before a test reads it.
  void Page(const char* name) {
    io->Pgc->setCurrentWidget(io->Page(name));
    QApplication::processEvents();
  }
  // The next preview's pages into a PDF at path; the preview is then closed.
  static void SaveNextPreview(const std::string& path) {
    // Must be called before the action that opens the preview, which blocks until it is closed.
    // The timer fires inside the preview's own event loop. The path is copied, because this
    // function has returned by then.
    QTimer::singleShot(0, [path] {
      auto* p = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
      // No preview yet, so it queues itself again; the next preview to appear ends the chain.
      if (!p) return SaveNextPreview(path);
      p->SavePdf(path);
      p->reject();
    });
  }
  static std::string PdfText(const std::string& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    // Waits at most 30 seconds. Without the tool the result is empty, so a search for text that
    // should be there fails.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
  }
};

TEST_F(IoPostPageTest, PostingThroughTheButtonAndTheBalancePage) {
  Books();
  Bank("B1", "銀行", "1102");
  Line(" 1090105", 1, "1101", "100");
  // Account 1102 goes from its opening 500 to 460.
  Line(" 1090310", 2, "1102", "40", "-");
  // A row of company 2 that neither posting nor emptying may remove.
  AddRow("IoRmny.DB", {{"CoNo", "2"}, {"Tp", "A"}, {"科目", "1101"}, {"年月", " 10901"}});
  Show();
  // A blank start month means the month after the base date 108/12/31, and the page fills it in as
  // 10901.
  io->IoCalcYmEd->setText("");
  io->IoCalcBn->click();
  EXPECT_EQ(" 10901", io->IoCalcYmEd->text().toStdString());
  EXPECT_EQ("出納過帳 由 [ 10812] 之結餘起算     [青松][1A] 過帳完成", io->windowTitle().toStdString());
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  // Posting also brings the bank account up to the closing balance of its ledger account, 500 -
  // 40.
  EXPECT_EQ(460, Num("BankAc.DB", "餘額", "帳號", "B1"));

  Page("RmnyTs");
  TsTable& rmny = dm->IoRmny_;
  // February has no lines but still gets a row for each account, which makes 2 x 3.
  EXPECT_EQ(6, rmny.RecordCount());  // two accounts, January to March
  rmny.First();
  EXPECT_EQ("1101", rmny.FieldByName("科目").AsString());
  EXPECT_EQ(" 10901", rmny.FieldByName("年月").AsString());
  // By month first, the two accounts of January come one after the other, so the second row is
  // 1102.
  io->IoRmnyKeyBox->setCurrentText("年月;科目");
  rmny.First();
  rmny.Next();
  EXPECT_EQ("1102", rmny.FieldByName("科目").AsString());
  // Still the opening amount, as the payment of 40 falls in March.
  EXPECT_EQ(500, rmny.FieldByName("出納餘額").AsFloat());
  const auto layout = CheckPageLayout(io->Page("RmnyTs"), "Io_RmnyTs");
  EXPECT_TRUE(layout.empty()) << ::testing::PrintToString(layout);

  io->EmptyRmnyBn->click();
  EXPECT_EQ(0, rmny.RecordCount());
  EXPECT_EQ(1, Rows("select count(*) from IoRmny"));  // the other company's row
}

// Each case must stop with one message before any row is written. The cases cover a missing base
// date, a base date with month 13, and a good base date with month 13 as the start.
TEST_F(IoPostPageTest, ABadBaseDateOrStartMonthChangesNothing) {
  struct {
    const char* initDate;
    const char* startYm;
    const char* message;  // its beginning
  } cases[] = {
      {"", "", "請於 [公司]視窗內 填入 [出納期初餘額基準日]"},
      {"1091399", "", "請於 [公司]視窗內 填入 [出納期初餘額基準日]"},
      {" 1081231", "10913", "年月錯誤[10913]"},
  };
  Books("");
  Line(" 1090105", 1, "1101", "100");
  Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initDate);
    // The base date is changed behind the window's back, so the company is switched to itself to
    // have it read again.
    start.folders.Data().ExecDirect("update Co set IoInitDate = ?1", {std::string(c.initDate)});
    Switch("1", "A");
    (*dlg).Clear();
    io->IoCalcYmEd->setText(c.startYm);
    io->IoCalcBn->click();
    ASSERT_EQ(1u, Messages().size());
    // A match at position 0 means that the message begins with the expected text.
    EXPECT_EQ(0u, Messages()[0].rfind(c.message, 0)) << Messages()[0];
    EXPECT_EQ(0, Rows("select count(*) from IoRmny"));
    EXPECT_EQ(0, Num("IoChkr.DB", "餘額", "科目", "1101"));
  }
}

// Posting either gets its locks or changes nothing. The message names the table in the user's
// words, and the failed attempt must not keep locks of its own.
TEST_F(IoPostPageTest, ALockHeldElsewhereIsNamedAfterTheLocksAreGone) {
  Books();
  Line(" 1090105", 1, "1101", "100");
  Show();
  TableLockHolder other(start.folders, {"IoRmny.DB"});
  ASSERT_TRUE(other.Holding());
  (*dlg).Clear();
  io->IoCalcBn->click();
  EXPECT_EQ(std::vector<std::string>{"[餘額檔] 被他人鎖定中, 請稍後再試, 謝謝 !"}, Messages());
  EXPECT_EQ(0, Num("IoChkr.DB", "餘額", "科目", "1101"));
  other.Release();
  // The same click succeeds once the other holder has let go: opening 0 plus 100.
  io->IoCalcBn->click();
  EXPECT_EQ(100, Num("IoChkr.DB", "餘額", "科目", "1101"));
}

// The statement's figures stored in the rows (the kind question cancelled: nothing prints).
TEST_F(IoPostPageTest, StatementFigures) {
  Books(" 1090101");
  Bank("B1", "銀行", "1102");
  Bank("B2", "現金", "1101", "現");
  // Account 9999 is not in the chart, so there is no opening amount or line to count.
  Bank("B3", "無科目", "9999");
  Line(" 1090101", 1, "1102", "1000");  // on the opening date: never counted
  Line(" 1090110", 2, "1102", "100");
  Line(" 1090210", 3, "1102", "30", "");  // blank: a receipt
  Line(" 1090215", 4, "1102", "20", "-");
  Show();
  io->IoCalcBn->click();
  Page("BankTs");
  struct {
    const char* last;
    const char* today;
    const char* shownLast;
    // Carried forward, received, paid and closing, where the first two less the third give the
    // last. First case: 500 + 100 - 0 = 600. Second case: 600 + 30 - 20 = 610, with the blank sign
    // counted as received.
    double b1[4];
  } cases[] = {
      {" 1081201", " 1090131", " 1090101", {500, 100, 0, 600}},  // moved to the opening date
      {" 1090131", " 1090228", " 1090131", {600, 30, 20, 610}},
      {" 1090131", " 1090105", " 1090131", {600, 0, 0, 600}},  // closing day before: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    io->BankLastDayEd->setText(c.last);
    io->BankThisDayEd->setText(c.today);
    (*dlg).CancelInput();
    // Cancelling the question makes the call return false, but the figures have been stored by
    // then.
    EXPECT_FALSE(io->BankRepBnClick());
    // A carry-forward date before the opening date is raised to it and shown that way in the edit.
    EXPECT_EQ(c.shownLast, io->BankLastDayEd->text().toStdString());
    const char* fields[] = {"上日結存", "本期收入", "本期支出", "本日結存"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.b1[i], Num("BankAc.DB", fields[i], "帳號", "B1")) << fields[i];
    EXPECT_EQ(0, Num("BankAc.DB", "上日結存", "帳號", "B2"));  // no line, opening 0
    EXPECT_EQ(0, Num("BankAc.DB", "本日結存", "帳號", "B3"));  // 科目 not in the chart
  }
  const auto layout = CheckPageLayout(io->Page("BankTs"), "Io_BankTs");
  EXPECT_TRUE(layout.empty()) << ::testing::PrintToString(layout);
}

TEST_F(IoPostPageTest, StatementPrintAndWorkbook) {
  Books(" 1090101");
  // All four accounts keep the kind 活, so B2's place under cash and B3's under receivables cannot
  // come from 帳戶性質.
  Bank("B1", "第一銀行", "1102");
  Bank("B2", "庫存現金", "1101");
  for (const char* ac : {"1103", "1104"}) AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", ac}});
  Bank("B3", "銀行應收款", "1103");
  Bank("B4", "不列印", "1104", "活", "n");
  Line(" 1090110", 1, "1102", "100");
  Line(" 1090110", 2, "1101", "7");
  Line(" 1090110", 3, "1103", "50");
  Line(" 1090110", 4, "1104", "9000");
  Show();
  io->IoCalcBn->click();
  Page("BankTs");
  io->BankLastDayEd->setText(" 1090101");
  io->BankThisDayEd->setText(" 1090630");
  const std::string pdf = start.Dir + "/br.pdf";
  SaveNextPreview(pdf);
  (*dlg).Type("1");
  // Answer 1 asks for cash only, so the bank account B1 must be missing.
  EXPECT_TRUE(io->BankRepBnClick());
  std::string text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("現金 結存明細表")) << text;
  EXPECT_NE(std::string::npos, text.find("庫存現金")) << text;
  EXPECT_EQ(std::string::npos, text.find("第一銀行")) << text;

  SaveNextPreview(pdf);
  (*dlg).Type(" 1");  // taken as both
  EXPECT_TRUE(io->BankRepBnClick());
  text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("現金與銀存 結存明細表")) << text;
  EXPECT_NE(std::string::npos, text.find("銀行應收款")) << text;
  EXPECT_EQ(std::string::npos, text.find("不列印")) << text;
  // 現金+銀存: 600 + 7; 應收合計: 50 (銀行應收款 counts only there); B4 nowhere.
  EXPECT_NE(std::string::npos, text.find("607.00")) << text;
  EXPECT_NE(std::string::npos, text.find("50.00")) << text;
  // B4's 9000 would be printed with a thousands comma; not even the start of it may appear.
  EXPECT_EQ(std::string::npos, text.find("9,0")) << text;

  {
    // The lock is held only for this block, because the workbook further down needs the table
    // again.
    TableLockHolder other(start.folders, {"BankAc.DB"});
    (*dlg).Clear();
    EXPECT_FALSE(io->BankRepBnClick());
    EXPECT_EQ(std::vector<std::string>{"銀行帳號檔 他人鎖定中, 請稍後再試, 謝謝"}, Messages());
  }

  const std::string xlsx = start.Dir + "/br.xlsx";
  (*dlg).Clear();
  (*dlg).Type("3").PickSave(xlsx);
  io->BankExcelBnClick();
  const auto& log = (*dlg).Log();
  ASSERT_FALSE(log.empty());
  // The log also holds other dialogs, such as the kind question, so the save dialog is searched
  // for to check the name it proposed.
  const auto save = std::find_if(log.begin(), log.end(), [](const auto& s) { return s.kind == ui::ScriptedDialogs::Kind::SaveFile; });
  ASSERT_NE(save, log.end());
  // The proposal is the current directory, company, title and closing date. The date keeps the
  // leading blank of its stored form.
  EXPECT_EQ(QDir::currentPath().toStdString() + "/青松_現金與銀存結存明細表_ 109_06_30.xlsx", save->proposed);
  EXPECT_EQ(std::vector<std::string>{xlsx + " 完成"}, Messages());
  // A profile for each process keeps the conversion apart from any other office instance that is
  // running.
  const std::string profile = "file:///tmp/lo-profile-quillon-io-" + std::to_string(::getpid());
  const std::string cmd = "cd '" + start.Dir + "' && timeout 120 soffice -env:UserInstallation=" + profile +
                          " --headless --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,true' br.xlsx "
                          ">/dev/null 2>&1";
  // Zero only if the directory change and the conversion both worked; the timeout turns a hang
  // into a failure.
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::ifstream in(start.Dir + "/br.csv");
  std::stringstream csv;
  csv << in.rdbuf();
  EXPECT_NE(std::string::npos, csv.str().find("現金與銀存結存明細表_ 1090101~ 1090630")) << csv.str();
  EXPECT_NE(std::string::npos, csv.str().find("第一銀行")) << csv.str();
  EXPECT_NE(std::string::npos, csv.str().find("607.00")) << csv.str();
  EXPECT_EQ(std::string::npos, csv.str().find("不列印")) << csv.str();
}

TEST_F(IoPostPageTest, PayableNotesByMonth) {
  Books();
  Bank("B1", "第一銀行", "1102");
  Bank("B2", "無票銀行", "1101");
  // A stale figure on both accounts. B1 must be overwritten and B2, which has no notes, set to 0.
  start.folders.Data().ExecDirect("update BankAc set \"應付票月計\" = 99");
  auto note = [&](const char* no, const char* tp, const char* due, const char* acc, const char* mny,
                  std::map<std::string, std::string> more = {}) {
    // insert leaves existing keys alone, so a value given in more wins over the default here.
    more.insert({{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {"出納別", tp}, {"到期日", due}, {"付款行帳號", acc}, {"金額", mny}});
    AddRow("Tkt.DB", more);
  };
  note("N1", "付", " 1090305", "B1", "100");
  note("N2", "付", " 1090305", "B1", "50");
  note("N3", "收", " 1090306", "B1", "70");                                  // received
  note("N4", "付", " 1090307", "B1", "60", {{"作廢日期", " 1090301"}});      // voided
  note("N5", "付", " 1090410", "B1", "80");                                  // next month
  note("N6", "付", " 1090320", "B1", "30", {{"兌現日期", " 1090320"}});      // cashed: counted
  note("N7", "付", " 1090308", "ZZ", "40");                                  // no such bank account
  // Left over from another company; the work table is emptied as a whole, so this row must be gone
  // after the count.
  start.folders.Pri().ExecDirect(
      "insert into TktMon (Cono, Tp, \"帳號\", \"日期\", \"應付票日計\") values ('2', 'A', 'X', ' 1090101', 5)");
  Show();
  Page("BankTs");
  io->TktMonEd->setText("10903");
  io->TktMonBn->click();
  EXPECT_EQ(" 10903", io->TktMonEd->text().toStdString());
  std::vector<std::string> rows;
  {
    auto st = start.folders.Pri().Conn().Prepare(
        "select Cono || Tp || '|' || \"帳號\" || '|' || \"日期\" || '|' || \"應付票日計\" from TktMon order by 1");
    while (st->Step()) rows.push_back(st->Column(0).AsString());
  }
  // The day 1090305 has 100 + 50 and 1090320 has 30, which gives the total of 180. ZZ gets its day
  // row but no total, as it is not a bank account.
  EXPECT_EQ((std::vector<std::string>{"1A|B1| 1090305|150.0", "1A|B1| 1090320|30.0", "1A|B1|合計|180.0",
                                      "1A|ZZ| 1090308|40.0"}),
            rows);
  dm->BankAcc_.First();
  // B1's two days and its total, without the row of ZZ.
  EXPECT_EQ(3, pri->TktMon_.RecordCount());  // the grid shows the current account's days
  EXPECT_EQ(180, Num("BankAc.DB", "應付票月計", "帳號", "B1"));
  EXPECT_EQ(0, Num("BankAc.DB", "應付票月計", "帳號", "B2"));

  const std::string pdf = start.Dir + "/tktmon.pdf";
  SaveNextPreview(pdf);
  io->TktMonRepBn->click();
  const std::string text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("應付票據月統計表")) << text;
  EXPECT_NE(std::string::npos, text.find("第一銀行")) << text;
  EXPECT_NE(std::string::npos, text.find("合計")) << text;
  // An account without notes in the month is left out of the print.
  EXPECT_EQ(std::string::npos, text.find("無票銀行")) << text;
  const auto layout = CheckPageLayout(io->Page("BankTs"), "Io_BankTs_TktMon");
  EXPECT_TRUE(layout.empty()) << ::testing::PrintToString(layout);

  // A work table that cannot be emptied: the database's words, and nothing counted.
  start.folders.Pri().ExecDirect(
      "CREATE TRIGGER keep BEFORE DELETE ON TktMon BEGIN SELECT RAISE(ABORT, 'TktMon kept'); END");
  // With every amount at 1 a new count would give B1 a total of 3, so the 180 checked below shows
  // that none took place.
  start.folders.Data().ExecDirect("update Tkt set \"金額\" = 1");
  (*dlg).Clear();
  io->TktMonBn->click();
  ASSERT_EQ(1u, Messages().size());
  EXPECT_NE(std::string::npos, Messages()[0].find("TktMon kept")) << Messages()[0];
  EXPECT_EQ(180, Num("BankAc.DB", "應付票月計", "帳號", "B1"));
}

// 帳戶性質 in the bank-account grid is picked from its list; the choice is stored in the row.
TEST_F(IoPostPageTest, AccountKindIsPickedFromItsList) {
  Books();
  Bank("B1", "第一銀行", "1102");
  Show();
  Page("BankTs");
  const auto& cols = io->BankAccDg->Columns();
  // The column is found by its field name, so the order of the grid's columns does not matter.
  const auto kind = std::find_if(cols.begin(), cols.end(), [](const TsDbColumn& c) { return c.FieldName == "帳戶性質"; });
  ASSERT_NE(kind, cols.end());
  ASSERT_NE(io->BankAccDg->PickList("帳戶性質"), nullptr);
  EXPECT_EQ((std::vector<std::string>{"現", "活", "支", "定", "劃", "信"}), *io->BankAccDg->PickList("帳戶性質"));
  const int col = static_cast<int>(kind - cols.begin());
  dm->BankAcc_.First();
  io->BankAccDg->setCurrentIndex(io->BankAccDg->model()->index(0, col));
  // Opens the cell's editor, which for this field is the list box looked up next.
  io->BankAccDg->edit(io->BankAccDg->currentIndex());
  auto* box = io->BankAccDg->findChild<QComboBox*>("InplacePickList");
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(6, box->count());
  // The list opens on the stored value, not on its first entry.
  EXPECT_EQ("活", box->currentText().toStdString());
  // Counted from 0, entry 3 is 定.
  box->setCurrentIndex(3);
  // Moving to the next cell closes the editor and hands the choice to the row, which still has to
  // be posted.
  io->BankAccDg->setCurrentIndex(io->BankAccDg->model()->index(0, col - 1));  // leave the cell
  QApplication::processEvents();
  dm->BankAcc_.PostIfEditing();
  // A second table object reads the stored row, independent of the grid's dataset.
  db::Table t(base->dbm, "BankAc.DB");
  t.Open();
  EXPECT_EQ("定", t.FieldByName("帳戶性質").AsString());
}

}  // namespace
