// The notes page's buttons: the two prints as the page calls them, the account check, the
// voucher recomputation, the export and the e-mail; what they wrote is read back.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "data/TktRules.h"
#include "foundation/CompanyLoad.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"
#include "tests/fixtures/SmtpSink.h"
#include "tests/ledger/notes/NotesFixture.h"

namespace {

// Clicks the notes page's buttons as a user would and checks the outcome in message boxes, the
// memo, report models, database rows, exported files and received mail. Each test opens the window
// first, writes notes and links straight into the tables, and sets the page's choices before the
// click. Where a test needs the register to show those rows, it presses Enter in the payee box so
// that the filter runs. The report forms are globals and the current folder belongs to the
// process, so TearDown puts both back before the next test.
class NotesActionsTest : public NotesTest {
 protected:
  void TearDown() override {
    // The forms go before the fixture's members are destroyed, because their reports hold the
    // address of printer. Deleting a null pointer does nothing, so tests without a form pass
    // through here too.
    delete TktRepForm;
    TktRepForm = nullptr;
    delete TkRepForm;
    TkRepForm = nullptr;
    // An empty oldDir means WorkIn was not called. Otherwise the process must leave the temporary
    // folder before that folder is removed with the fixture.
    if (!oldDir.isEmpty()) QDir::setCurrent(oldDir);
    NotesTest::TearDown();
  }
  // Index 1 in the three groups means 應付, 未兌 and 有效, the combination the cheque print asks for.
  void Choose(int rg1, int rg3, int rg4) {
    trans->TktRg1->SetItemIndex(rg1);
    trans->TktRg3->SetItemIndex(rg3);
    trans->TktRg4->SetItemIndex(rg4);
  }
  void Click(QPushButton* b) {
    b->click();
    QApplication::processEvents();
  }
  // The current folder moves to a temporary one for the exports.
  std::string WorkIn() {
    oldDir = QDir::currentPath();
    QDir::setCurrent(work.path());
    return work.path().toStdString();
  }
  // An absent file reads as "<missing>", which sets it apart from an empty one in a failed
  // comparison.
  std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
  }
  QTemporaryDir pdfDir, work;
  QString oldDir;
  QPrinter printer{QPrinter::HighResolution};
};

TEST_F(NotesActionsTest, ChequeSelectionsAreCheckedInTheirOrder) {
  Open();
  struct Case {
    int rg1, rg3, rg4;
    const char* message;
  } cases[] = {{0, 0, 0, "請選  應付"}, {2, 1, 1, "請選  應付"}, {1, 0, 0, "請選  未兌"},
               {1, 2, 1, "請選  未兌"}, {1, 1, 0, "請選  有效"}, {1, 1, 2, "請選  有效"}};
  // The first wrong group ends the check: 0, 0, 0 is wrong in all three places, yet gives the 應付
  // message alone.
  for (const Case& c : cases) {
    dlg->Clear();
    Choose(c.rg1, c.rg3, c.rg4);
    Click(trans->TkRepBn);
    EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{c.message})) << c.rg1 << c.rg3 << c.rg4;
  }
}

TEST_F(NotesActionsTest, PrintsTakeThePagesCriteriaAndSettings) {
  Open();
  for (const char* no : {"0098", "0099", "0100"})
    AddNote({.no = no, .ioTp = "付", .due = " 1130605", .issued = " 1130601", .mny = 12345, .payee = "甲"});
  // This voided note and the received one below must stay out of both prints. Either would add its
  // default 100 to the list's total.
  AddNote({.no = "0101", .ioTp = "付", .due = " 1130605", .voided = " 1130601", .payee = "作廢者"});
  AddNote({.no = "0097", .ioTp = "收", .due = " 1130605"});
  trans->noPreviewChk->setChecked(true);
  // Cheques: the settings page's size, the page's start number.
  TkRepForm = new TTkRepForm;
  PrintTo(TkRepForm->TkRep, printer, pdfDir.filePath("cheques.pdf"));
  // Only the length is changed; the width stays at 220.
  trans->findChild<QLineEdit*>("TkRep_LengthEd")->setText("180");
  Choose(1, 1, 1);
  // The start number has to equal the first selected note, here 0098. Each of the three payable
  // notes then fills one page, so pages[2] is 0100.
  trans->TktRepNoEd->setText("0098");
  Click(trans->TkRepBn);
  EXPECT_TRUE((*dlg).Messages().empty()) << ::testing::PrintToString((*dlg).Messages());
  const report::PageModel& cheques = TkRepForm->TkRep.Model();
  ASSERT_EQ(cheques.pages.size(), 3u);
  EXPECT_DOUBLE_EQ(cheques.paper.lengthMm, 180);
  EXPECT_DOUBLE_EQ(cheques.paper.widthMm, 220);
  EXPECT_EQ(cheques.pages[2].FindControl("TkRep_TktNoLb")->text, "0100");
  // A start number that is not the first note's.
  trans->TktRepNoEd->setText("0099");
  Click(trans->TkRepBn);
  EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"起始票號 <> 第一筆票號"}));

  // The list: the radio groups' items in the title, the ranges as typed, the company footer.
  TktRepForm = new TTktRepForm;
  PrintTo(TktRepForm->TktRep, printer, pdfDir.filePath("list.pdf"));
  // With this box off the due date control is left out of the list, hence the null FindControl
  // below.
  trans->TktRep_TktDayChk->setChecked(false);
  Choose(1, 2, 1);
  // Set without Enter, so the heading shows the text as typed, with no leading blank, and leaves
  // the end of the range open.
  trans->TktMadeDayEd->setText("1130101");
  Click(trans->TktPrnBn);
  const report::PageModel& list = TktRepForm->TktRep.Model();
  ASSERT_EQ(list.pages.size(), 1u);
  EXPECT_EQ(list.pages[0].FindControl("TktRep_TitleLb")->text, "青松教會票據明細表  (應付)  (已兌未兌)  (有效) ");
  EXPECT_EQ(list.pages[0].FindControl("TktRep_TktMadeDayLb")->text, "開票日:  1130101 ... ");
  EXPECT_FALSE(list.pages[0].FindControl("TktRep_TktDay"));
  // Three notes of 12345 each.
  EXPECT_EQ(list.pages[0].FindControl("TktRep_SumLb")->text, "37,035");
  const std::string pdf = PdfText(pdfDir.filePath("list.pdf"));
  // The footer is the RepFoot text that Open gave the company, looked for in the finished PDF and
  // not in the page model.
  EXPECT_NE(pdf.find("製表：青松會計"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("作廢者"), std::string::npos);
  // Forms that existed before the print are used and kept.
  EXPECT_NE(TktRepForm, nullptr);
  EXPECT_NE(TkRepForm, nullptr);
}

TEST_F(NotesActionsTest, AccountCheckNamesEachMismatch) {
  Open();
  // Voucher 1 of 1130601 gets item 2 on account 2121 and item 3 on 1113. There is no item 9, which
  // the link of A02 points to.
  AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1130601"}, {FldAcDayNo, "1"}, {FldAcItemNo, "2"},
                       {FldAcNo, "2121"}});
  AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1130601"}, {FldAcDayNo, "1"}, {FldAcItemNo, "3"},
                       {FldAcNo, "1113"}});
  AddNote({.no = "A01", .ioTp = "付", .acNo = "2121"});  // no link
  AddNote({.no = "A02", .ioTp = "付", .acNo = "2121"});  // its entry is gone
  AddLink("A02", " 1130601", 1, 9);
  AddNote({.no = "A03", .ioTp = "付", .acNo = "2121"});  // its entry is on another account
  AddLink("A03", " 1130601", 1, 3);
  AddNote({.no = "A04", .ioTp = "付", .acNo = "2121"});  // in order
  AddLink("A04", " 1130601", 1, 2);
  Enter(trans->PayeeEd, "");
  // Put in after the filter has run, since the filter writes to the memo as well. The exact list
  // below proves that the check clears old lines first.
  trans->MsgMo->setPlainText("earlier lines");
  Click(trans->Tkt_ChkAcnoBn);
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"票據號碼:A01 找不到分錄關連檔", "票據號碼:A02 找不到上層分錄： 1130601-1-9",
                                                   "票據號碼:A03 的科目 2121 <> 上層分錄的科目 1113"}));
  EXPECT_TRUE((*dlg).Messages().empty());
}

TEST_F(NotesActionsTest, RecomputeAfterACorrectedAmount) {
  Open();
  // Voucher 1 has totals but no entries. Its credit must still be 100 afterwards, which shows that
  // only the voucher linked to the note is recomputed.
  AddRow("Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1130601"}, {FldAcDayNo, "1"}, {FldAcYm, " 11306"},
                   {FldDebitMny, "100"}, {FldCreditMny, "100"}, {"InputTp", "T"}});
  // The totals of 7 disagree with the entries of 100 on purpose, so the new total can come only
  // from adding up the entries.
  AddRow("Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1130601"}, {FldAcDayNo, "2"}, {FldAcYm, " 11306"},
                   {FldDebitMny, "7"}, {FldCreditMny, "7"}, {"InputTp", "T"}});
  AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1130601"}, {FldAcDayNo, "2"}, {FldAcItemNo, "1"},
                       {FldAcNo, "5101"}, {FldDrCr, "借"}, {FldMny, "100"}});
  AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1130601"}, {FldAcDayNo, "2"}, {FldAcItemNo, "2"},
                       {FldAcNo, "2121"}, {FldDrCr, "貸"}, {FldMny, "100"}});
  AddNote({.no = "B01", .ioTp = "付", .mny = 100});
  AddLink("B01", " 1130601", 2, 2, 100);
  Enter(trans->PayeeEd, "");
  TsTable& reg = dm->Tkt_;
  // Edit changes the current record, so B01 must be the one the register stands on.
  ASSERT_EQ(reg.FieldByName(FldTktNo).AsString(), "B01");
  reg.Edit();
  reg.FieldByName(FldMny).SetAsFloat(150);  // typed in the grid, not yet posted
  Click(trans->TktModifiedBn);
  // Reads through a query of its own, so the values are those in the database and not those in the
  // page's open tables.
  auto rows = [this](const std::string& sql) {
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    for (q.OpenSql(sql, {}); q.Active() && !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
    return out;
  };
  EXPECT_EQ(rows("select 金額 from Tkt where 票據號碼 = 'B01'"), (std::vector<std::string>{"150"}));
  // The linked credit entry follows the note to 150 while the debit entry keeps its 100. That gap
  // of 50 causes the message at the end.
  EXPECT_EQ(rows("select 金額 from AcChkr where 傳票日張 = 2 order by 傳票項號"), (std::vector<std::string>{"100", "150"}));
  EXPECT_EQ(rows("select 貸方金額 from Ac where 傳票日張 = 2"), (std::vector<std::string>{"150"}));
  EXPECT_EQ(rows("select 貸方金額 from Ac where 傳票日張 = 1"), (std::vector<std::string>{"100"}));
  EXPECT_EQ(rows("select 金額 from TktRel where 票據號碼 = 'B01'"), (std::vector<std::string>{"150"}));
  // The link table the page holds open shows the new amount too.
  EXPECT_EQ(dm->TktRel_.FieldByName(FldMny).AsFloat(), 150);
  // The voucher no longer balances: the voucher page's OK says so.
  ASSERT_EQ((*dlg).Messages().size(), 1u);
  EXPECT_EQ((*dlg).Messages()[0].rfind("借貸未平", 0), 0u) << (*dlg).Messages()[0];
}

TEST_F(NotesActionsTest, ExportNumbersEachKindOnItsOwn) {
  Open();
  const std::string dir = WorkIn();
  // Two decimals, so 1234.5 is exported as 1,234.50.
  RoundMnyd = 2;
  AddNote({.no = "0001", .ioTp = "付", .due = " 1130605", .issued = " 1130601", .mny = 1234.5, .payee = "甲\"乙",
           .ourAcc = "銀存-台銀"});
  AddNote({.no = "0002", .ioTp = "收", .due = " 1130606", .issued = " 1130602", .mny = 20});
  Enter(trans->PayeeEd, "");
  // The name joins the company's short name, the page and the date of the fixture's clock, 5 June
  // 2024. The two-digit number follows.
  const std::string base = dir + "/青松_票據_1130605";
  trans->ExcelRg->SetItemIndex(4);  // CSV
  Click(trans->Tkt_ExcelBn);
  Click(trans->Tkt_ExcelBn);
  // The item for 2003 writes an .xlsx file, and its count starts again at 01 although two CSV
  // files exist.
  trans->ExcelRg->SetItemIndex(2);  // 2003
  Click(trans->Tkt_ExcelBn);
  EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{base + "_01.csv 完成", base + "_02.csv 完成", base + "_01.xlsx 完成"}));
  EXPECT_EQ(dm->Tkt_.FieldByName(FldTktNo).AsString(), "0001");  // back on the first row
  // The CSV is written in Big5, so it is converted before the comparison. The quote in the payee
  // comes out doubled, and data rows end with a comma that the heading row lacks.
  const std::string csv = codec::Big5ToUtf8(ReadFile(base + "_01.csv"));
  EXPECT_EQ(csv,
            "青松教會   票據資料\r\n"
            "寄件者 : 青松 產生日期 :  1130605 \r\n"
            "\r\n"
            "出納別,開票日,到期日,票據號碼,金額,摘要,受款人,付款行帳號,我方帳戶名稱\r\n"
            "\"付\",\" 1130601\",\" 1130605\",\"0001\",\"1,234.50\",\"\",\"甲\"\"乙\",\"\",\"銀存-台銀\",\r\n"
            "\"收\",\" 1130602\",\" 1130606\",\"0002\",\"20.00\",\"\",\"甲\",\"\",\"\",\r\n");
  EXPECT_EQ(ReadFile(base + "_02.csv"), ReadFile(base + "_01.csv"));
  // The workbook read back through LibreOffice.
  const std::string profile = "file:///tmp/lo-profile-quillon-notes-" + std::to_string(::getpid());
  // The profile folder carries the process id, so runs side by side do not share one. The result
  // goes to conv because the converted sheet has the same name as the first CSV export and would
  // overwrite it.
  const std::string cmd = "cd '" + dir + "' && timeout 120 soffice -env:UserInstallation=" + profile +
                          " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir conv '" +
                          base + "_01.xlsx' >/dev/null 2>&1";
  // The commands are joined with &&, so 0 means that both the change of folder and the conversion
  // succeeded.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QDir("/tmp/lo-profile-quillon-notes-" + QString::number(::getpid())).removeRecursively();
  const std::string sheet = ReadFile(dir + "/conv/青松_票據_1130605_01.csv");
  EXPECT_NE(sheet.find("青松教會   票據資料"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("寄件者 : 青松 產生日期 :  1130605 "), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("\"出納別\",\"開票日\",\"到期日\",\"票據號碼\",\"金額\",\"摘要\",\"受款人\",\"付款行帳號\",\"我方帳戶名稱\"\n"),
            std::string::npos)
      << sheet;
  // Empty cells come back without quotes, unlike in the page's own CSV, and the amount keeps its
  // thousands comma.
  EXPECT_NE(sheet.find("\"付\",\" 1130601\",\" 1130605\",\"0001\",\"1,234.50\",,\"甲\"\"乙\",,\"銀存-台銀\"\n"), std::string::npos)
      << sheet;
}

TEST_F(NotesActionsTest, MailChecksTheAddressesThenSends) {
  SmtpSink sink;
  ASSERT_TRUE(sink.Running());
  // The port goes into the settings before the window opens, so the mail reaches the local sink.
  Open({}, "SmtpPort=" + std::to_string(sink.Port()) + "\n");
  struct Case {
    std::string from, to;
  } bad[] = {{"boss.example.org", "clerk@example.org"}, {"boss@127.0.0.1", "clerk"}};
  // The company's addresses as the company switch loaded them.
  EXPECT_EQ(SrcEmail, "boss@127.0.0.1");
  for (const Case& c : bad) {
    dlg->Clear();
    SrcEmail = c.from;
    TrgEmail = c.to;
    Click(trans->Tkt_EmailBn);
    EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"請檢查 Email 格式"})) << c.from << c.to;
  }
  EXPECT_TRUE(sink.Messages().empty());
  // An empty attachment list still sends the three body lines.
  dlg->Clear();
  SrcEmail = "boss@127.0.0.1";
  TrgEmail = "clerk@example.org";
  Click(trans->Tkt_EmailBn);
  EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"[1A] Email 傳送完畢 : clerk@example.org"}));
  EXPECT_EQ(Caption(), "[1A] Email 傳送完畢 : clerk@example.org");
  // A null override cursor means the busy cursor was taken off again.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  auto got = sink.Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].mailFrom, "boss@127.0.0.1");
  EXPECT_EQ(got[0].rcptTo, "clerk@example.org");
  const MimeParts mime(got[0].data);
  // One part is the body alone, with no attachment.
  ASSERT_EQ(mime.parts.size(), 1u);
  EXPECT_EQ(codec::Big5ToUtf8(mime.parts[0].body), "青松 票據明細\r\n \r\n 請檢查附加檔");
  // No server: the failure in the caption and a box, the cursor back.
  dlg->Clear();
  // Changed while the window is open and still obeyed, so the port is read at the click. Nothing
  // listens on a free port, and the connection fails.
  BaseDm->Inif.WriteInteger("Init", "SmtpPort", LocalHttpServer::FreePort());
  Click(trans->Tkt_EmailBn);
  EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{"[1A] Email 傳送失敗 : clerk@example.org"}));
  EXPECT_EQ(Caption(), "[1A] Email 傳送失敗 : clerk@example.org");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
