// The cashier's notes page on real tables: the criteria and their filter text, the order and
// find, the cheque selections, the workbook, the mail with its attachment list, the account
// check against the cashier lines and OK after a changed note amount.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>

#include "foundation/CompanyLoad.h"
#include "platform/mail/Mail.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"
#include "tests/cashier/NotesFixture.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/fixtures/SmtpSink.h"

namespace {

using Strings = std::vector<std::string>;

// Adds to the fixture a set of notes that differ in one criterion or another, a way back to blank
// criteria, and a current directory of its own for the test that writes workbooks.
class IoNotesPageTest : public IoNotesTest {
 protected:
  // The directory is changed back first, because work is removed when the fixture is destroyed and
  // the process must not be standing in it then. oldDir is empty unless WorkIn ran, so other tests
  // leave the directory alone.
  void TearDown() override {
    if (!oldDir.isEmpty()) QDir::setCurrent(oldDir);
    IoNotesTest::TearDown();
  }
  // Years count from 1911, so 113 is 2024, and a stored date has eight characters with a leading
  // blank. 0008 takes the same defaults as 0002 and is due in June, so a selection that lost the
  // company would list it.
  void Notes() {
    // June 2024: 0002 and 0005 issued, due, neither cashed nor voided.
    AddNote({.no = "0001", .ioTp = "收", .due = " 1130605", .cashed = " 1130610", .payee = "甲", .tick = "V",
             .flowNo = "F1", .firmNo = "100"});
    AddNote({.no = "0002", .due = " 1130601", .payee = "ABC 公司", .acNo = "2121", .payAcc = "A"});
    AddNote({.no = "0003", .due = " 1130615", .cashed = " 1130620", .payee = "ABD"});
    AddNote({.no = "0004", .due = " 1130620", .voided = " 1130602", .payee = "ABC"});
    AddNote({.no = "0005", .due = " 1130630", .payee = "O'Neil", .acNo = "2122", .payAcc = "B"});
    AddNote({.no = "0006", .due = " 1130701", .payee = "乙"});
    AddNote({.no = "0007", .ioTp = "收", .due = " 1130602", .payee = "丙"});
    AddNote({.no = "0008", .due = " 1130605"}, "2");  // another company's
  }
  // Blanks the line edits of the whole page, not just the criteria, then sets the groups to both
  // kinds, cashed or not, and not voided.
  void Clear() {
    for (QLineEdit* e : io->Page("TktTs")->findChildren<QLineEdit*>()) e->clear();
    Choose(2, 2, 1);
  }
  // Must run before the workbook button is clicked, because the file is expected in the directory
  // that is current at that moment. TearDown undoes the change.
  std::string WorkIn() {
    oldDir = QDir::currentPath();
    QDir::setCurrent(work.path());
    return work.path().toStdString();
  }
  QTemporaryDir work;
  QString oldDir;
};

// Each case fills the edits directly and then presses Enter once in the payee, which has to apply
// all the criteria together.
TEST_F(IoNotesPageTest, CriteriaSelectTheNotesAndShowTheirFilter) {
  Open();
  Notes();
  struct Case {
    const char* what;
    // rg1 is 0 for received, 1 for payable, 2 for both; rg3 is 0 for cashed, 1 for uncashed, 2 for
    // both; rg4 is 0 for voided, 1 for valid, 2 for both.
    int rg1, rg3, rg4;
    std::vector<std::pair<TsEdit*, std::string>> typed;
    Strings listed;
  };
  TIoForm* w = io;
  // The table holds pointers to the window's edits, so it can only be built after Open. In the
  // first case 0002 and 0005 are due exactly on the two bounds, which shows that both are
  // inclusive; 0003 is cashed, 0004 voided and 0006 due a day late. In the cashing range 0001,
  // cashed on 1130610, is inside and 0003, cashed on 1130620, is out, while notes with no cashing
  // date stay.
  const Case cases[] = {
      {"應付 未兌 有效 due in June", 1, 1, 1, {{w->TktDayEd, "1130601"}, {w->TktDay2Ed, "1130630"}}, {"0002", "0005"}},
      {"已兌 without dates: every cashed note", 2, 0, 2, {}, {"0001", "0003"}},
      {"全部 with a cashing range: those and the uncashed", 2, 2, 2,
       {{w->TktChkDayEd, "1130601"}, {w->TktChkDay2Ed, "1130612"}}, {"0001", "0002", "0004", "0005", "0006", "0007"}},
      {"a payee prefix", 2, 2, 2, {{w->PayeeEd, "ABC"}}, {"0002", "0004"}},
      {"a due 'to' bound alone", 2, 2, 1, {{w->TktDay2Ed, "1130605"}}, {"0001", "0002", "0007"}},
      {"a payee with a quote matches literally", 2, 2, 1, {{w->PayeeEd, "O'Neil"}}, {"0005"}},
      {"a payee that is filter syntax matches nothing", 2, 2, 1, {{w->PayeeEd, "x' or 出納別 <> '"}}, {}},
      {"paying account", 2, 2, 1, {{w->PayBankAccEd, "B"}}, {"0005"}},
      {"tick, roster code and vendor", 2, 2, 2, {{w->TktPickEd, "V"}, {w->TktFlowNoEd, "F1"}, {w->Tkt_FirmNoEd, "100"}},
       {"0001"}},
      {"ledger account", 2, 2, 1, {{w->TktAcnoEd, "2122"}}, {"0005"}},
      {"number range", 2, 2, 2, {{w->TktNoEd, "0003"}, {w->TktNoEd2, "0004"}}, {"0003", "0004"}},
      {"已廢", 2, 2, 0, {}, {"0004"}},
      {"應收", 0, 2, 1, {}, {"0001", "0007"}},
  };
  for (const Case& c : cases) {
    // Without this the edits of the case before would go on narrowing the list. It sets the groups
    // too, so Choose has to come after it.
    Clear();
    Choose(c.rg1, c.rg3, c.rg4);
    for (const auto& [e, text] : c.typed) e->setText(QString::fromStdString(text));
    // The payee's own text is typed again, because an empty text here would wipe the payee that
    // the case has just set.
    Enter(w->PayeeEd, w->PayeeEd->text().toStdString());
    EXPECT_EQ(Listed(), c.listed) << c.what;
    // With filtering off the expected text is empty, and the caption then begins with its four
    // blanks.
    const std::string filter = dm->Tkt_.Filtered() ? dm->Tkt_.Filter() : "";
    EXPECT_EQ(Caption(), filter + "    [青松][1A]") << c.what;
    // Only the last line is compared, whatever the earlier cases left above it.
    EXPECT_EQ(MemoLines().back(), filter) << c.what;
  }
  // The message log is not cleared between cases, so this covers them all, including the payees
  // with quotes, which must not turn into a filter error.
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  // The dates are written back normalised; a click on a group filters too.
  Clear();
  // Month and day are padded to two digits, the slashes go and the leading blank is added.
  Enter(w->TktDay2Ed, "113/6/3");
  EXPECT_EQ(w->TktDay2Ed->text().toStdString(), " 1130603");
  // The due bound 1130603 still holds, so of the two received notes 0007, due on 1130602, stays
  // and 0001, due on 1130605, drops out.
  w->TktRg1->Button(0)->click();
  QApplication::processEvents();
  EXPECT_EQ(Listed(), (Strings{"0007"}));
}

// The dates are checked before anything is applied, and the first wrong one ends the attempt with
// the old filter, list and caption in place.
TEST_F(IoNotesPageTest, AWrongDateKeepsTheSelection) {
  Open();
  Notes();
  Enter(io->PayeeEd, "ABC");
  // 0004 has the same payee but is voided, and the groups as the window opens hide it.
  ASSERT_EQ(Listed(), (Strings{"0002"}));
  const std::string caption = Caption();
  io->TktMadeDayEd->setText("1131399");
  // A valid date without its leading blank: had the check got this far, the text would have been
  // rewritten as " 1130101".
  io->TktChkDayEd->setText("1130101");
  // An empty payee would bring back the other notes that are not voided, so an unchanged list
  // shows that the selection was refused.
  Enter(io->PayeeEd, "");
  EXPECT_EQ(Messages(), (Strings{"Wrong Date [1131399]"}));
  EXPECT_EQ(Listed(), (Strings{"0002"}));
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(io->TktChkDayEd->text().toStdString(), "1130101");  // not reached
}

TEST_F(IoNotesPageTest, OrderAndFindByNumber) {
  Open();
  Notes();
  // The entry is looked up by its text, so its position in the box does not matter.
  io->TktKeyBox->setCurrentIndex(io->TktKeyBox->findText("受款人;票據號碼"));
  Enter(io->PayeeEd, "");
  EXPECT_EQ(dm->Tkt_.IndexFieldNames(), "Cono;Tp;受款人;票據號碼");
  // Big5 order: ASCII, then 乙, 丙, 甲.
  EXPECT_EQ(Listed(), (Strings{"0002", "0003", "0005", "0006", "0007", "0001"}));
  // A find works on the number, so it switches the box and the index away from the payee order. A
  // number that is not in the list lands on the next higher one.
  Enter(io->TktnoFindED, "0004");
  EXPECT_EQ(io->TktKeyBox->currentText().toStdString(), "票據號碼");
  EXPECT_EQ(dm->Tkt_.IndexFieldNames(), "Cono;Tp;票據號碼");
  EXPECT_EQ(dm->Tkt_.FieldByName(FldTktNo).AsString(), "0005");  // 0004 is voided, hidden
  EXPECT_TRUE(io->TktDg->hasFocus());
}

// Kind, cashing and validity are checked one after the other and the first failure ends the check.
// Choices 2, 2, 2 fail all three and still give one message. The last case shows that received
// notes are refused as well as both kinds together.
TEST_F(IoNotesPageTest, ChequeSelectionsAreCheckedInTheirOrder) {
  Open();
  struct Case {
    int rg1, rg3, rg4;
    const char* message;
  } cases[] = {{2, 2, 2, "請選  應付"}, {1, 2, 2, "請選  未兌"}, {1, 1, 2, "請選  有效"}, {0, 1, 1, "請選  應付"}};
  for (const Case& c : cases) {
    (*dlg).Clear();
    Choose(c.rg1, c.rg3, c.rg4);
    io->TkRepBn->click();
    EXPECT_EQ(Messages(), (Strings{c.message})) << c.rg1 << c.rg3 << c.rg4;
  }
}

TEST_F(IoNotesPageTest, PrintsUseTheSharedFormsWithTheCashierFooter) {
  Open();
  AddNote({.no = "0098", .due = " 1130605", .mny = 300});
  AddNote({.no = "0099", .due = " 1130606", .mny = 400});
  QTemporaryDir pdf;
  // The forms keep pointers to these printers, so the forms are deleted at the end of the test
  // while the printers still exist.
  QPrinter chequePrinter(QPrinter::HighResolution), listPrinter(QPrinter::HighResolution);
  for (auto [p, name] : {std::pair<QPrinter*, const char*>{&chequePrinter, "cheques.pdf"}, {&listPrinter, "list.pdf"}}) {
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(pdf.filePath(name));
  }
  // The page prints through these global pointers, so the test creates the forms itself and gives
  // them printers that write to files.
  TkRepForm = new TTkRepForm;
  TkRepForm->TkRep.SetPrinter(&chequePrinter);
  TktRepForm = new TTktRepForm;
  TktRepForm->TktRep.SetPrinter(&listPrinter);
  io->Io_noPreviewChk->setChecked(true);
  EXPECT_EQ(io->TkRep_LengthEd->text().toStdString(), "171");
  // The width typed here must reach the paper of the print, checked below as 200 mm.
  io->TkRep_WidthEd->setText("200");
  Choose(1, 1, 1);
  io->TktRepNoEd->setText("0098");
  io->TkRepBn->click();
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  const report::PageModel& cheques = TkRepForm->TkRep.Model();
  // An assertion rather than an expectation, because the second page is read below. Each cheque
  // takes one page, starting with 0098.
  ASSERT_EQ(cheques.pages.size(), 2u);
  EXPECT_DOUBLE_EQ(cheques.paper.widthMm, 200);
  EXPECT_EQ(cheques.pages[1].FindControl("TkRep_TktNoLb")->text, "0099");
  io->TktPrnBn->click();
  const report::PageModel& list = TktRepForm->TktRep.Model();
  ASSERT_EQ(list.pages.size(), 1u);
  // 300 of 0098 and 400 of 0099.
  EXPECT_EQ(list.pages[0].FindControl("TktRep_SumLb")->text, "700");
  // The footer is looked for in the PDF itself. If pdftotext does not run, the text is empty and
  // the search fails.
  QProcess text;
  text.start("pdftotext", {"-layout", pdf.filePath("list.pdf"), "-"});
  text.waitForFinished(30000);
  const std::string listText = QString::fromUtf8(text.readAllStandardOutput()).toStdString();
  EXPECT_NE(listText.find("製表：出納組"), std::string::npos) << listText;
  delete TkRepForm;
  // Reset so that no later test finds a pointer to a deleted form.
  TkRepForm = nullptr;
  delete TktRepForm;
  TktRepForm = nullptr;
}

// The shared forms print or preview by the ledger window's 直接列印 box whichever window prints.
TEST_F(IoNotesPageTest, PrintOrPreviewFollowsTheLedgerWindowsBox) {
  // Only HostNoPreview matters here; the other answers are fillers the interface asks for.
  struct LedgerBox : printing::TRepHost {
    bool noPreview = false;
    bool HostNoPreview() const override { return noPreview; }
    std::string HostRepTitle() const override { return {}; }
    std::string HostRepFoot() const override { return {}; }
    std::string HostPaperName() const override { return "A4"; }
    void HostMsg(const std::string&) override {}
    void HostCaption(const std::string&) override {}
    bool HostPrnDate() const override { return false; }
  } ledger;
  Open();
  AddNote({.no = "0098", .due = " 1130605", .mny = 300});
  QTemporaryDir pdf;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf.filePath("list.pdf"));
  TktRepForm = new TTktRepForm;
  TktRepForm->TktRep.SetPrinter(&printer);
  // The host installed before is put back at the end, because ledger is a local and the global
  // must not outlive it.
  printing::TRepHost* before = printing::LedgerRepHost();
  printing::InstallLedgerRepHost(&ledger);
  for (const bool noPreview : {true, false}) {
    ledger.noPreview = noPreview;
    // The cashier's own box is set the opposite way, so a form that followed it would fail both
    // rounds.
    io->Io_noPreviewChk->setChecked(!noPreview);
    bool previewed = false, returned = false;
    // Looks for the preview every few milliseconds until the click has returned.
    std::function<void()> look = [&] {
      // The cast gives null when no dialog is up or the modal widget is something else, and the
      // look is then repeated.
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        previewed = true;
        // Closing the preview ends its event loop, and only then does the click below return.
        d->reject();
      } else if (!returned) {
        QTimer::singleShot(5, look);
      }
    };
    // Queued before the click, because with a preview the click does not return until somebody
    // closes it.
    QTimer::singleShot(0, look);
    io->TktPrnBn->click();
    // Stops the repeated looks in the round where no preview is due.
    returned = true;
    QTest::qWait(50);  // the last look runs before look goes
    // A direct print must show no dialog, and a preview must have been seen.
    EXPECT_EQ(previewed, !noPreview) << noPreview;
  }
  printing::InstallLedgerRepHost(before);
  delete TktRepForm;
  TktRepForm = nullptr;
}

// An empty list still gives a workbook with its title, sender line and headings. A second run
// takes the next number and leaves the first file alone.
TEST_F(IoNotesPageTest, WorkbookOfAnEmptyListAndTheCounter) {
  Open();
  const std::string dir = WorkIn();
  Enter(io->PayeeEd, "nobody");
  ASSERT_TRUE(Listed().empty());
  io->ExcelRg->SetItemIndex(2);  // 2003
  io->Tkt_ExcelBn->click();
  io->Tkt_ExcelBn->click();
  // The name is made of the company, a fixed word, the date and a two-digit counter.
  const std::string base = dir + "/青松_票據_1130605";
  EXPECT_EQ(Messages(), (Strings{base + "_01.xlsx 完成", base + "_02.xlsx 完成"}));
  // The caption is the window's again after the job.
  EXPECT_EQ(Caption().find("產生 Excel"), std::string::npos) << Caption();
  const auto rows = sheettest::ParseCsv(sheettest::ToCsv(base + "_01.xlsx", dir + "/conv"));
  // Title, sender and headings, with no data row below. The cells are read by row number, so the
  // count has to be asserted first.
  ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
  EXPECT_EQ(sheettest::CellAt(rows, 0, 2), "T:青松教會   票據資料");
  EXPECT_EQ(sheettest::CellAt(rows, 1, 0), "T:寄件者 : 青松 產生日期 :  1130605 ");
  EXPECT_EQ(sheettest::CellAt(rows, 2, 0), "T:出納別");
  EXPECT_EQ(sheettest::CellAt(rows, 2, 8), "T:我方帳戶名稱");
}

TEST_F(IoNotesPageTest, MailWithTheAttachmentList) {
  SmtpSink sink;
  ASSERT_TRUE(sink.Running());
  // The port is known only once the sink runs, and it has to be in the settings before the window
  // opens.
  Open("SmtpPort=" + std::to_string(sink.Port()) + "\n");
  QTemporaryDir files;
  const std::string attached = files.filePath("票據.txt").toStdString();
  {
    // The file is closed at the end of this block, so its text is on disk before the mail reads
    // it.
    QFile f(QString::fromStdString(attached));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("note list");
  }
  // Bad addresses first.
  io->Tkt_TrgEmailEd->setText("clerk.example.org");
  // Refused before sending: the sink must hold just one message later on.
  io->Tkt_EmailBn->click();
  EXPECT_EQ(Messages(), (Strings{"請檢查 Email 格式"}));
  io->Tkt_TrgEmailEd->setText("clerk@example.org");
  // Two files added, the second deleted again.
  (*dlg).PickOpen(attached).PickOpen("/tmp/other.txt").PickOpen(std::nullopt);
  // The clicks use up the three scripted answers in turn; the last is a cancelled dialog and adds
  // nothing.
  for (int i = 0; i < 3; ++i) io->SakMail_AttachBn->click();
  ASSERT_EQ(io->SakMail_AttachList->count(), 2);
  io->SakMail_ListDelBn->click();  // nothing selected
  ASSERT_EQ(io->SakMail_AttachList->count(), 2);
  // Row 1 is the second file, which the test never creates, so it must be gone from the list
  // before the mail is sent.
  io->SakMail_AttachList->setCurrentRow(1);
  io->SakMail_ListDelBn->click();
  ASSERT_EQ(io->SakMail_AttachList->count(), 1);
  (*dlg).Clear();
  io->Tkt_EmailBn->click();
  EXPECT_EQ(Messages(), (Strings{"[1A] Email 傳送完畢 : clerk@example.org"}));
  EXPECT_EQ(Caption(), "[1A] Email 傳送完畢 : clerk@example.org");
  const auto got = sink.Messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].mailFrom, "boss@127.0.0.1");
  const MimeParts mime(got[0].data);
  EXPECT_EQ(MimeParts::Header(mime.headers, "Subject"), mail::EncodeHeaderWord("青松 票據明細"));
  ASSERT_EQ(mime.parts.size(), 2u);
  // The body travels in Big5 with CRLF line ends, so it is converted before the comparison.
  EXPECT_EQ(codec::Big5ToUtf8(mime.parts[0].body), "青松 票據明細\r\n \r\n 請檢查附加檔");
  EXPECT_NE(mime.parts[1].headers.find(mail::EncodeHeaderWord("票據.txt")), std::string::npos) << mime.parts[1].headers;
  // A refused connection.
  (*dlg).Clear();
  // The settings change while the window is open, so the next send has to read the port again.
  // Nothing listens on a free port.
  BaseDm->Inif.WriteInteger("Init", "SmtpPort", LocalHttpServer::FreePort());
  io->Tkt_EmailBn->click();
  EXPECT_EQ(Messages(), (Strings{"[1A] Email 傳送失敗 : clerk@example.org"}));
  EXPECT_EQ(Caption(), "[1A] Email 傳送失敗 : clerk@example.org");
  // Null means that no wait cursor is left over, even after the failed send.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The check follows each note over its link to the cashier line and compares the two accounts. It
// reports the first step that fails, and where the note has no description it copies the line's.
TEST_F(IoNotesPageTest, AccountCheckAgainstTheCashierLines) {
  Open();
  AddHeader(" 1130601", 1, "支");
  AddLine(" 1130601", 1, 1, "票付", 100, "2121", "貸", {{FldNote, "房租"}});
  AddLine(" 1130601", 1, 2, "票付", 100, "1113", "貸");
  AddNote({.no = "A01"});  // no link
  AddNote({.no = "A02"});  // its line was deleted
  // Item 9 was never added, so this link leads nowhere.
  AddLink("A02", " 1130601", 1, 9, 100);
  AddNote({.no = "A03"});  // its line is on another account
  AddLink("A03", " 1130601", 1, 2, 100);
  AddNote({.no = "A04"});  // in order; takes its line's description
  AddLink("A04", " 1130601", 1, 1, 100);
  AddNote({.no = "A05", .note = "自己的"});
  AddLink("A05", " 1130601", 1, 1, 100);
  Enter(io->PayeeEd, "");
  io->Tkt_ChkAcnoBn->click();
  // One line for each bad note in number order; A04 and A05, whose accounts agree, are not
  // mentioned.
  EXPECT_EQ(MemoLines(), (Strings{"票據號碼:A01 找不到 票據關連檔", "票據號碼:A02 找不到上層分錄： 1130601-1-9",
                                  "票據號碼:A03 的科目 2121 <> 上層分錄的科目 1113"}));
  EXPECT_EQ(Messages(), (Strings{"請檢查[維護][訊息]右邊視窗內的訊息，謝謝。"}));
  // A04 had no description and takes 房租 from its line, while A05 keeps its own.
  EXPECT_EQ(Rows("select 摘要 from Tkt where 票據號碼 in ('A04', 'A05') order by 票據號碼"), (Strings{"房租", "自己的"}));
  EXPECT_TRUE(RulesOn);
}

// The new amount has to travel from the note to its link, from there to the cashier line, and on
// to the totals of the voucher.
TEST_F(IoNotesPageTest, OkAfterAChangedNoteAmount) {
  Open();
  // No line or note belongs to this voucher; it is here to show that the totals of others stay at
  // 100.
  AddHeader(" 1130601", 1, "支", {{FldTotalMny, "100"}, {FldTktMny, "100"}});
  AddHeader(" 1130601", 2, "支", {{FldTotalMny, "100"}, {FldTktMny, "100"}});
  AddLine(" 1130601", 2, 1, "票付", 100, "2121", "貸");
  AddNote({.no = "B01", .mny = 100});
  AddLink("B01", " 1130601", 2, 1, 100);
  Enter(io->PayeeEd, "");
  TsTable& reg = dm->Tkt_;
  ASSERT_EQ(reg.FieldByName(FldTktNo).AsString(), "B01");
  reg.Edit();
  reg.FieldByName(FldMny).SetAsFloat(150);  // typed in the grid, not yet posted
  // The click has to post the pending edit first, or the old 100 would be carried on.
  io->TktModifiedBn->click();
  EXPECT_EQ(Rows("select 金額 from Tkt where 票據號碼 = 'B01'"), (Strings{"150"}));
  EXPECT_EQ(Rows("select 金額 from TktRel where 票據號碼 = 'B01'"), (Strings{"150"}));
  EXPECT_EQ(Rows("select 金額 from IoChkr where 憑單日張 = 2"), (Strings{"150"}));
  EXPECT_EQ(Rows("select 總金額, 票據金額 from Io order by 憑單日張"), (Strings{"100|100", "150|150"}));
  // The link table open in the window must show the new amount too, not only the stored row.
  EXPECT_EQ(dm->TktRel_.FieldByName(FldMny).AsFloat(), 150);
}

TEST_F(IoNotesPageTest, PayableNotesByMonthAreNarrowedByThePagesCriteria) {
  Open();
  Notes();
  // Already cashed, yet it counts for the month, and its payee matches by prefix.
  AddNote({.no = "0009", .due = " 1130611", .cashed = " 1130612", .mny = 40, .payee = "ABC 分店"});
  io->PayeeEd->setText("ABC");
  io->TktMonEd->setText("11306");
  io->TktMonBn->click();
  QApplication::processEvents();
  Strings rows;
  // The counted rows are read straight from the private work table. The total's key 合計 sorts after
  // the dates.
  auto st = start.folders.Pri().Conn().Prepare(
      "select \"帳號\" || '|' || \"日期\" || '|' || \"應付票日計\" from TktMon order by 1");
  while (st->Step()) rows.push_back(st->Column(0).AsString());
  // 0002 and the cashed 0009 of ABC; 0004 is voided.
  EXPECT_EQ(rows, (Strings{"A| 1130601|100.0", "A| 1130611|40.0", "A|合計|140.0"}));
  // The month is turned into its first and last day, here 1 and 30 June, and these are left in the
  // due range.
  EXPECT_EQ(io->TktDayEd->text().toStdString(), " 1130601");
  EXPECT_EQ(io->TktDay2Ed->text().toStdString(), " 1130630");
  EXPECT_EQ(io->TktKeyBox->currentText().toStdString(), "到期日;票據號碼");
}

TEST_F(IoNotesPageTest, PageLayout) {
  Open();
  io->resize(kLayoutMaxWidth, kLayoutMaxHeight);
  Enter(io->PayeeEd, "");
  QApplication::processEvents();
  auto problems = CheckPageLayout(io->Page("TktTs"), "Io_TktTs_notes");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  // The outer tab has to be current before the inner one, or the inner page would not be shown and
  // laid out.
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->ManPgc->setCurrentWidget(io->Page("BatchTs"));
  QApplication::processEvents();
  problems = CheckPageLayout(io->Page("BatchTs"), "Io_BatchTs_settings");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
