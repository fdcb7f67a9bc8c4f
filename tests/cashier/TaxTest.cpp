// The tax page of the cashier window on a real start folder: the entry panel (tax, Enter
// chain, length checks, the next invoice number), the views and the invoice finder, the
// media-filing file read back byte for byte (and its failures), form 403 read back from its
// PDF, the statistics memo, the layout of the pages, and a whole run typed on the panel.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "platform/report/PreviewDialog.h"
#include "tests/cashier/IoFixture.h"
#include "tests/fixtures/LayoutCheck.h"

namespace {

// Drives the tax page through its widgets and checks what reaches the Tax table, the media-filing
// file, form 403 and the statistics memo. Save types a row, while WriteFile, Print403 and Memo
// fetch the outputs, and SQL through DmQ9_ reads the table apart from the grid. Dialogs are
// scripted: an answer is queued with Type before the click that asks for it, and the log is
// checked afterwards. TaxRunTest builds on the same fixture, types a run key by key and opens the
// folder a second time.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

std::string ReadBytes(const std::string& path) {
  QFile f(Q(path));
  // The marker keeps a file that can't be opened apart from one that is empty.
  if (!f.open(QIODevice::ReadOnly)) return "<none>";
  return f.readAll().toStdString();
}

// One record in its sixteen fields.
std::string Record(const std::string& fmt, const std::string& serial, const std::string& dataYm,
                   const std::string& buyer, const std::string& saler, const std::string& body,
                   const std::string& mny, const std::string& taxTp, const std::string& tax,
                   const std::string& code, const std::string& rem = " ") {
  // With the widths used here a record is 81 characters. Format (2) and tax address number (9) put
  // the serial at offset 11, and its 7 digits put the data month at offset 18; later tests cut at
  // these places.
  return fmt + "123456789" + serial + dataYm + buyer + saler + "AB" + body + mny + taxTp + tax + code + "     " +
         " " + rem + " ";
}

class TaxPageTest : public IoTest {
 protected:
  void SetUp() override {
    Start();
    // The page fills these two itself: UniNo becomes the company's own side of an invoice, and
    // TaxAdrsNo follows the format in each filed record.
    AddCashCompany("1", "青松", "A", {{"UniNo", "12345678"}, {"TaxAdrsNo", "123456789"}});
    Show();
    ShowFilePage();
  }
  void TearDown() override {
    // The date style is global and one test turns it to Gregorian, so it is put back here even if
    // that test fails halfway.
    YmdType = YmdStyle = "C";
    IoTest::TearDown();
  }
  void ShowFilePage() {
    io->Pgc->setCurrentWidget(io->Page("TaxTs"));
    io->TaxPgc->setCurrentWidget(io->Page("TaxFileTs"));
    // Item 0 is the purchase direction; choosing it fills in the company's number as buyer, so
    // tests start from a known panel.
    io->Tax_IoRg->Button(0)->click();
    QApplication::processEvents();
  }

  void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

  // Callers name the members they set, and C++ wants such names in the order of declaration. What
  // is left out gives a purchase of format 21 in volume 1, with data month 11505 filed in 11506.
  struct RowIn {
    bool sales = false;
    int fmt = 0;  // item of the format list of the direction
    bool summary = false;
    std::string vol = "1", body{}, other{}, mny{}, taxTp{}, tax{};
    std::string taxYm = "11506", dataYm = "11505";
  };
  // A row typed on the panel and saved with Enter in 稅額.
  void Save(const RowIn& r) {
    io->Tax_RemBox->setCurrentIndex(r.summary ? 1 : 0);
    // The direction comes before the format and the texts, because changing it refills the format
    // list and sets the month and the company's own number. Text typed earlier could be
    // overwritten.
    io->Tax_IoRg->Button(r.sales ? 1 : 0)->click();
    io->Tax_InvFmtBox->setCurrentIndex(r.fmt);
    io->Tax_YmEd->setText(Q(r.dataYm));
    io->Tax_TaxYmEd->setText(Q(r.taxYm));
    io->Tax_VolnoEd->setText(Q(r.vol));
    io->Tax_InvHeadEd->setText("AB");
    io->Tax_InvNoEd->setText(Q(r.body));
    (r.sales ? io->Tax_Buyer_UninoEd : io->Tax_Saler_UninoEd)->setText(Q(r.other));
    io->Tax_MnyEd->setText(Q(r.mny));
    // Enter in the amount works the tax out, and Enter in the tax kind does so again. A tax given
    // by the caller is therefore set after both, just before the Enter that saves.
    Enter(io->Tax_MnyEd);
    if (!r.taxTp.empty()) {
      io->Tax_TaxTpEd->setText(Q(r.taxTp));
      Enter(io->Tax_TaxTpEd);
    }
    if (!r.tax.empty()) io->Tax_TaxEd->setText(Q(r.tax));
    Enter(io->Tax_TaxEd);
  }
  // The assertion returns from this helper only; the calling test goes on after a failed
  // statement.
  void Exec(const std::string& sql) { ASSERT_TRUE(dm->DmQ9_.RunSql(sql)) << dm->DmQ9_.SqlError(); }
  // A failed query gives -1, so it can't pass for an empty table. The count covers the rows of
  // every company.
  int Rows() { return dm->DmQ9_.OpenSql("select count(*) from Tax") ? dm->DmQ9_.Fields(0).AsInteger() : -1; }
  std::vector<std::string> FlowNos() {
    std::vector<std::string> out;
    TsQuery& q = dm->DmQ9_;
    // Rows come in the order they were stored within a filing month, not in the order of the file,
    // so a renumbering shows up as a changed sequence.
    if (q.OpenSql("select FlowNo from Tax order by Ym, Sno"))
      for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
    q.Close();
    return out;
  }
  // 申報檔 of the month into file.
  void WriteFile(const std::string& month, const std::string& file) {
    io->TaxView_TaxYmEd->setText(Q(month));
    io->Tax_UninoEd->setText("12345678");
    // The file name is queued first, because the click asks for it at once.
    dlg->Type(file);
    io->Tax2TextBn->click();
  }
  std::vector<std::string> Memo() {
    std::vector<std::string> out;
    for (const QString& l : io->TaxMo->toPlainText().split('\n')) out.push_back(l.toStdString());
    return out;
  }
  // 403 for the months: the preview's pages saved as a PDF, read back as text.
  std::string Print403(const std::string& start, const std::string& end) {
    const std::string pdf = start_dir() + "/403.pdf";
    // Print403 can run twice in one test, and a page left from the first call must not be read as
    // the result of the second.
    QFile::remove(Q(pdf));
    dlg->Type(start).Type(end);
    bool previewed = false;
    // The click further down returns only when the modal preview closes. The timer is queued
    // before it and fires inside the preview's own event loop, where it saves the pages and closes
    // the window. If no preview comes up, the flag stays false and the expectation fails.
    QTimer::singleShot(0, [&] {
      if (auto* p = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
        previewed = p->SavePdf(pdf);
        p->reject();
      }
    });
    io->Tax403RepBn->click();
    EXPECT_TRUE(previewed);
    QProcess info;
    // The test needs the pdfinfo and pdftotext programs on the machine; pdfinfo names the paper
    // next to the page size.
    info.start("pdfinfo", {Q(pdf)});
    info.waitForFinished();
    EXPECT_TRUE(info.readAllStandardOutput().contains("(A3)"));
    QProcess p;
    // The layout option keeps the columns in place, so a printed row comes back as one line of
    // text, and the dash sends it to standard output.
    p.start("pdftotext", {"-layout", Q(pdf), "-"});
    p.waitForFinished();
    return p.readAllStandardOutput().toStdString();
  }
  std::string start_dir() const { return start.Dir; }
};

// ---------------------------------------------------------------------------------------
// The entry panel
// ---------------------------------------------------------------------------------------

TEST_F(TaxPageTest, TheTaxOfTheTypedAmount) {
  struct Case {
    const char* name;
    bool sales;
    int fmt;
    std::string mny, taxTp, tax, note, box;
  };
  // The tax is 5 percent of an amount without tax: 1000 gives 50, and 1010 gives 50.5, which
  // becomes 51. Format 22 holds the tax inside the amount, so its own tax is 0, as it is for zero
  // rate and void rows.
  const std::vector<Case> cases = {
      {"taxable purchase 21", false, 0, "1000", "", "50", "金額 不 含稅", "1應稅"},
      {"purchase 22 includes the tax", false, 1, "1000", "", "0", "金額含稅", "1應稅"},
      {"zero rate", false, 0, "1000", "2", "0", "金額 不 含稅", "2零稅率"},
      {"sale 31 rounds halves away from zero", true, 0, "1010", "", "51", "金額 不 含稅", "1應稅"},
      {"a thousands separator is no number", false, 0, "1,000", "", "0", "金額 不 含稅", "1應稅"},
      {"D selects the void item", true, 0, "1000", "D", "0", "金額 不 含稅", "D作廢"},
      {"back to taxable", false, 0, "1000", "1", "50", "金額 不 含稅", "1應稅"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io->Tax_IoRg->Button(c.sales ? 1 : 0)->click();
    io->Tax_InvFmtBox->setCurrentIndex(c.fmt);
    // The box is reset before the edit is cleared, because a choice in the box writes its code
    // into the edit.
    io->Tax_TaxTpBox->setCurrentIndex(0);
    io->Tax_TaxTpEd->clear();
    io->Tax_MnyEd->setText(Q(c.mny));
    io->Tax_TaxEd->clear();
    Enter(io->Tax_MnyEd);
    if (!c.taxTp.empty()) {
      // Emptying the tax again makes sure that the value checked comes from Enter in the tax kind
      // and not from the Enter in the amount before it.
      io->Tax_TaxEd->clear();
      io->Tax_TaxTpEd->setText(Q(c.taxTp));
      Enter(io->Tax_TaxTpEd);
    }
    EXPECT_EQ(S(io->Tax_TaxEd), c.tax);
    EXPECT_EQ(io->Tax_MnyNoteLb->text().toStdString(), c.note);
    EXPECT_EQ(io->Tax_TaxTpBox->currentText().toStdString(), c.box);
  }
  // Choosing in the box puts its code into the edit and works the tax out again.
  io->Tax_TaxTpBox->setCurrentIndex(2);
  // The last case left 1000 in the amount and 50 in the tax, so the 0 shows a new calculation and
  // not an old value.
  EXPECT_EQ(S(io->Tax_TaxTpEd), "3");
  EXPECT_EQ(S(io->Tax_TaxEd), "0");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TaxPageTest, DirectionSetsTheNumbersListsCaptionsAndTheEnterChain) {
  // The rows' grid picks 格式 from the format codes of both directions.
  const std::vector<std::string>* codes = io->TaxDg->PickList("Fmt");
  ASSERT_NE(codes, nullptr);
  // The 17 codes are the 9 purchase and the 8 sales formats that the box offers one direction at a
  // time, as counted below.
  EXPECT_EQ(codes->size(), 17u);
  EXPECT_EQ(codes->front(), "21");
  EXPECT_EQ(codes->back(), "38");
  struct Case {
    bool sales, summary;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.sales ? "銷項" : "進項") + (c.summary ? " A" : ""));
    io->Tax_RemBox->setCurrentIndex(c.summary ? 1 : 0);
    io->Tax_IoRg->Button(c.sales ? 1 : 0)->click();
    EXPECT_EQ(S(io->Tax_TaxAdrsNoEd), "123456789");
    // A date here is eight characters with a leading space for a three-digit year, so the first
    // six are year and month: \" 1090630\" gives \" 10906\".
    EXPECT_EQ(S(io->Tax_YmEd), TodayYmd.substr(0, 6));
    EXPECT_EQ(S(io->Tax_Buyer_UninoEd), c.sales ? "" : "12345678");
    EXPECT_EQ(S(io->Tax_Saler_UninoEd), c.sales ? "12345678" : "");
    EXPECT_EQ(io->Tax_InvFmtBox->count(), c.sales ? 8 : 9);
    EXPECT_EQ(io->Tax_InvFmtBox->currentText().left(2), c.sales ? "31" : "21");
    EXPECT_EQ(io->Tax_SubTpnoBox->count(), c.sales ? 1 : 4);
    // In a summary the other party's edit takes a different meaning, so a second caption replaces
    // the usual one: on the buyer for sales, on the seller for purchases. The invoice number
    // changes its caption in both directions.
    EXPECT_EQ(io->Tax_BuyerSumLb->isEnabled(), c.sales && c.summary);
    EXPECT_EQ(io->Tax_BuyerLb->isEnabled(), !(c.sales && c.summary));
    EXPECT_EQ(io->Tax_SalerSumLb->isEnabled(), !c.sales && c.summary);
    EXPECT_EQ(io->Tax_SalerLb->isEnabled(), !(!c.sales && c.summary));
    EXPECT_EQ(io->Tax_InvNoSumLb->isEnabled(), c.summary);
    EXPECT_EQ(io->Tax_InvNoLb->isEnabled(), !c.summary);

    // The company's own number comes early in the chain and the other party's after the invoice
    // number, so the two edits trade places when the direction changes.
    QLineEdit* own = c.sales ? io->Tax_Saler_UninoEd : io->Tax_Buyer_UninoEd;
    QLineEdit* other = c.sales ? io->Tax_Buyer_UninoEd : io->Tax_Saler_UninoEd;
    const std::vector<QWidget*> chain = {io->Tax_YmEd,  own,          io->Tax_InvHeadEd, io->Tax_InvNoEd,
                                         other,         io->Tax_MnyEd, io->Tax_TaxTpEd,   io->Tax_TaxEd};
    io->Tax_YmEd->setFocus();
    // The loop presses Enter seven times and stops on arriving in the tax edit, since one more
    // Enter there would save a row. The count of 0 at the end of the test confirms it.
    for (size_t i = 1; i < chain.size(); ++i) {
      Enter(io->focusWidget());
      EXPECT_EQ(io->focusWidget(), chain[i]) << i;
    }
    for (size_t i = chain.size() - 1; i > 0; --i) {
      QTest::keyClick(io->focusWidget(), Qt::Key_Up);
      EXPECT_EQ(io->focusWidget(), chain[i - 1]) << i;
    }
    // Volume and tax address number lie before the chain and lead into its first edit.
    io->Tax_VolnoEd->setFocus();
    Enter(io->Tax_VolnoEd);
    EXPECT_EQ(io->focusWidget(), io->Tax_TaxAdrsNoEd);
    Enter(io->Tax_TaxAdrsNoEd);
    EXPECT_EQ(io->focusWidget(), io->Tax_YmEd);
    // Enter in an unfinished edit may warn; this test is about the focus, so such messages are
    // dropped before the next case.
    dlg->Clear();
  }
  EXPECT_EQ(Rows(), 0);
}

TEST_F(TaxPageTest, LengthChecksWarnAndTheRowIsSavedAllTheSame) {
  io->Tax_Buyer_UninoEd->setText(" 1234567 ");
  Enter(io->Tax_Buyer_UninoEd);
  // The spaces are trimmed before the length is checked, so nine typed characters count as seven
  // and still warn.
  EXPECT_EQ(S(io->Tax_Buyer_UninoEd), "1234567");
  io->Tax_Buyer_UninoEd->clear();
  Enter(io->Tax_Buyer_UninoEd);  // empty is allowed
  io->Tax_Saler_UninoEd->setText("1234567");
  Enter(io->Tax_Saler_UninoEd);
  io->Tax_InvNoEd->setText("123");
  Enter(io->Tax_InvNoEd);
  // Four presses give three messages, as the empty buyer number passes silently. Each edit has its
  // own wording.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"長度需為 8 ", "統編長度需為 8 碼", "發票長度需為 8 碼"}));
  // A summary holds the count of vouchers in 售方統編.
  dlg->Clear();
  io->Tax_RemBox->setCurrentIndex(1);
  Enter(io->Tax_Saler_UninoEd);
  EXPECT_TRUE(Messages().empty());
  // The box goes back to an ordinary row before the save; the seven-digit seller number would
  // otherwise be stored as a count of vouchers.
  io->Tax_RemBox->setCurrentIndex(0);
  io->Tax_TaxYmEd->setText("11506");
  io->Tax_MnyEd->setText("100");
  Enter(io->Tax_MnyEd);
  Enter(io->Tax_TaxEd);
  EXPECT_EQ(Rows(), 1);
  // Short values are padded to their width: numbers with zeros on the left, the invoice number
  // with underscores on the right. \"123\" becomes \"123_____\", and the tax of 100 becomes 5 in
  // ten digits.
  EXPECT_EQ(dm->Tax_.FieldByName("SalerUniNo").AsString(), "01234567");
  EXPECT_EQ(dm->Tax_.FieldByName("InvNoBody").AsString(), "123_____");
  EXPECT_EQ(dm->Tax_.FieldByName("Tax").AsString(), "0000000005");
  EXPECT_EQ(S(io->Tax_TaxYmEd), " 11506");  // the normalised month written back
  EXPECT_EQ(S(io->Tax_MnyEd), "");
  EXPECT_EQ(S(io->Tax_TaxEd), "");
  // After a save the amounts are empty and the focus waits at the invoice letters for the next
  // row.
  EXPECT_EQ(io->focusWidget(), io->Tax_InvHeadEd);
}

TEST_F(TaxPageTest, TheNextInvoiceNumberAfterASave) {
  struct Case {
    const char* name;
    bool sales, summary;
    std::string next;
  };
  // A sale counts on from 99 to 100 and keeps the eight digits, a purchase empties the edit, and a
  // summary leaves the number as typed.
  for (const Case& c : {Case{"sale", true, false, "00000100"}, Case{"purchase", false, false, ""},
                        Case{"summary sale", true, true, "00000099"}}) {
    SCOPED_TRACE(c.name);
    Save({.sales = c.sales, .summary = c.summary, .body = "00000099", .other = "87654321", .mny = "10"});
    EXPECT_EQ(S(io->Tax_InvNoEd), c.next);
  }
  // Three rows with the same invoice number are stored; a repeated number does not stop a save.
  EXPECT_EQ(Rows(), 3);
}

// ---------------------------------------------------------------------------------------
// Views and the finder
// ---------------------------------------------------------------------------------------

TEST_F(TaxPageTest, ViewsByFilingAndDataMonthAndTheFinder) {
  Save({.body = "00000001", .other = "87654321", .mny = "10", .taxYm = "11505", .dataYm = "11505"});
  Save({.body = "00000002", .other = "87654321", .mny = "20", .taxYm = "11506", .dataYm = "11506"});
  Save({.body = "00000003", .other = "87654321", .mny = "30", .taxYm = "11507", .dataYm = "11507"});

  // Another company holds the same month and invoice number. Both the count of 1 and the finder's
  // row below would go wrong if the view were not held to the current pair.
  AddRow("Tax.DB", {{"CoNo", "2"}, {"Tp", "A"}, {"Ym", " 11506"}, {"Sno", "1"}, {"InvNoHead", "AB"},
                    {"InvNoBody", "00000002"}});
  TsTable& t = dm->Tax_;
  io->TaxView_TaxYmEd->setText("11506");
  io->TaxView_YmBn->click();
  EXPECT_EQ(S(io->TaxView_TaxYmEd), " 11506");
  EXPECT_EQ(t.RecordCount(), 1);
  io->TaxView_TaxYmEd->clear();
  io->TaxView_YmBn->click();
  EXPECT_EQ(t.RecordCount(), 3);  // every month of the pair
  // Both ends of the range count: 11506 to 11507 takes in two of the three rows.
  io->Tax_StartYmEd->setText("11506");
  io->Tax_EndYmEd->setText("11507");
  io->TaxView_DataYmBn->click();
  EXPECT_EQ(t.RecordCount(), 2);
  // An empty end leaves the range open, so everything from 11505 on is shown.
  io->Tax_EndYmEd->clear();
  io->Tax_StartYmEd->setText("11505");
  io->TaxView_DataYmBn->click();
  EXPECT_EQ(t.RecordCount(), 3);
  // Month 13 is refused with a message, and the view keeps its three rows.
  io->TaxView_TaxYmEd->setText("11513");
  io->TaxView_YmBn->click();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].starts_with("年月錯誤[11513]")) << Messages()[0];
  EXPECT_EQ(t.RecordCount(), 3);
  dlg->Clear();

  // Under the invoice order the finder stands on the row of the number typed.
  io->Tax_IndexBox->setCurrentIndex(0);
  EXPECT_EQ(t.IndexFieldNames(), "CoNo;Tp;InvNoHead;InvNoBody");
  io->Tax_InvFindEd->setText("AB00000002");
  io->Tax_InvFindBn->click();
  EXPECT_EQ(t.FieldByName("InvNoBody").AsString(), "00000002");
  EXPECT_EQ(t.FieldByName("CoNo").AsString(), "1");
  // This number sorts before the row just found, so the finder has to reach rows behind the
  // current one as well.
  io->Tax_InvFindEd->setText("AB00000001");
  io->Tax_InvFindBn->click();
  EXPECT_EQ(t.FieldByName("InvNoBody").AsString(), "00000001");
  EXPECT_TRUE(Messages().empty());
  // An invoice of no row: nothing; one outside the view: said so.
  io->Tax_InvFindEd->setText("ZZ00000009");
  io->Tax_InvFindBn->click();
  EXPECT_TRUE(Messages().empty());
  // Invoice AB00000003 is filed in 11507, so it exists but drops out of this view, and that is the
  // case the finder reports.
  io->TaxView_TaxYmEd->setText("11506");
  io->TaxView_YmBn->click();
  io->Tax_InvFindEd->setText("AB00000003");
  io->Tax_InvFindBn->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"對不起, 找不到 [AB00000003]"});
}

// ---------------------------------------------------------------------------------------
// The media-filing file
// ---------------------------------------------------------------------------------------

TEST_F(TaxPageTest, TheFileOfAMonthInFormatVolumeNumberOrder) {
  io->Tax_UninoEd->setText("1234567");
  io->TaxView_TaxYmEd->setText("11506");
  io->Tax2TextBn->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"統編長度需為 8 碼"});
  io->Tax_UninoEd->setText("12345678");
  io->TaxView_TaxYmEd->clear();
  io->Tax2TextBn->click();
  // The single entry is the length message from before; an empty month ends the run without a
  // prompt or a message.
  EXPECT_EQ(dlg->Log().size(), 1u);  // nothing asked

  // The rows are stored out of file order. The file goes by format, then volume, so the third row
  // stored comes first with serial 0000001, and this one comes third, after both rows of format
  // 21.
  Save({.fmt = 1, .vol = "1", .body = "00000001", .other = "87654321", .mny = "1050"});
  Save({.fmt = 0, .vol = "2", .body = "00000002", .other = "87654321", .mny = "1000"});
  Save({.fmt = 0, .vol = "1", .body = "00000003", .other = "87654321", .mny = "2000"});
  // In a summary the seller number holds the count of vouchers, so 37 is filed as 00000037, and
  // the record carries an A near its end.
  Save({.fmt = 5, .summary = true, .vol = "1", .body = "00000004", .other = "37", .mny = "300"});
  // A sale without a buyer is filed with eight spaces in that place. The typed tax of 52 does not
  // reach the file: format 32 is filed with tax 0, as its amount includes the tax.
  Save({.sales = true, .fmt = 1, .body = "00000005", .other = "", .mny = "1050", .tax = "52"});
  // Left out of the file, this row also keeps its serial 0000001, which shows that numbering runs
  // within one filing month.
  Save({.body = "00000009", .other = "87654321", .mny = "5", .taxYm = "11507", .dataYm = "11507"});  // another month
  dlg->Clear();
  const std::string file = start_dir() + "/out.txt";
  WriteFile("11506", file);
  EXPECT_EQ(dlg->Log()[0].caption, "產生文字檔");
  EXPECT_EQ(dlg->Log()[0].text, "檔名 ");
  EXPECT_EQ(dlg->Log()[0].proposed, "12345678.txt");
  EXPECT_EQ(Messages(), std::vector<std::string>{file + " 轉出完成"});
  const std::string buyer = "12345678", saler = "87654321";
  const std::string want =
      Record("21", "0000001", "11505", buyer, saler, "00000003", "000000002000", "1", "0000000100", "1") + "\r\n" +
      Record("21", "0000002", "11505", buyer, saler, "00000002", "000000001000", "1", "0000000050", "1") + "\r\n" +
      Record("22", "0000003", "11505", buyer, saler, "00000001", "000000001050", "1", "0000000000", "1") + "\r\n" +
      Record("26", "0000004", "11505", buyer, "00000037", "00000004", "000000000300", "1", "0000000015", "1", "A") +
      "\r\n" +
      Record("32", "0000005", "11505", "        ", buyer, "00000005", "000000001050", "1", "0000000000", " ") + "\r\n";
  // Comparing whole contents also covers the CR LF after the last record and the absence of extra
  // rows.
  EXPECT_EQ(ReadBytes(file), want);
  // The rows keep their filing form with the serial of the file.
  EXPECT_EQ(FlowNos(), (std::vector<std::string>{"0000003", "0000002", "0000001", "0000004", "0000005", "0000001"}));
  // The grid shows the month afterwards.
  EXPECT_EQ(dm->Tax_.RecordCount(), 5);
}

TEST_F(TaxPageTest, TheDataMonthStaysRocInTheGregorianStyle) {
  YmdType = YmdStyle = "U";
  Save({.body = "00000001", .other = "87654321", .mny = "1000", .taxYm = "202006", .dataYm = "202006"});
  const std::string file = start_dir() + "/g.txt";
  WriteFile("202006", file);
  // Although typed as 202006, the month is filed in the ROC calendar: 2020 less 1911 is 109, hence
  // 10906.
  EXPECT_EQ(ReadBytes(file).substr(18, 5), "10906");
  // The repair of 設定 writes it again from the filing month.
  Exec("update Tax set DataYm = ''");
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->ManPgc->setCurrentWidget(io->Page("BatchTs"));
  io->TaxYmBn->click();
  // The data month was blanked by SQL just before, so the value read here can only come from the
  // repair.
  EXPECT_EQ(dm->DmQ9_.OpenSql("select DataYm from Tax") ? dm->DmQ9_.Fields(0).AsString() : "", "10906");
  dm->DmQ9_.Close();
  // The repair must leave the table's handler in place, or rows posted later would go in without
  // it.
  EXPECT_TRUE(dm->Tax_.BeforePost != nullptr);
  ShowFilePage();
  WriteFile("202006", file);
  EXPECT_EQ(ReadBytes(file).substr(18, 5), "10906");
  EXPECT_TRUE(RulesOn);
}

TEST_F(TaxPageTest, AFailedFileLeavesTheOlderFileAndTheRows) {
  // Stored in another order than the file's, so a committed run would renumber them.
  Save({.fmt = 1, .body = "00000001", .other = "87654321", .mny = "1050"});
  Save({.fmt = 0, .body = "00000002", .other = "87654321", .mny = "1000"});
  const std::vector<std::string> before = FlowNos();
  // Format 22 was stored first, so the numbers of a finished file would read 0000002, 0000001; any
  // run that commits can be told from this.
  ASSERT_EQ(before, (std::vector<std::string>{"0000001", "0000002"}));
  const std::string dir = start_dir() + "/out";
  QDir().mkpath(Q(dir));
  const std::string older = "older file\r\n";
  {
    QFile f(Q(dir + "/12345678.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(older.data(), static_cast<qint64>(older.size()));
  }
  // A directory with the name of the target makes writing the file fail even though its parent
  // folder exists.
  QDir().mkpath(Q(dir + "/folder.txt"));
  struct Case {
    const char* name;
    std::string file;
    std::function<void()> arrange;
    std::string message;  // the builder's, shown first
  };
  // The refused row comes last on purpose of order: it stays in the table once inserted and would
  // make the other cases fail for its reason instead of theirs.
  const std::vector<Case> cases = {
      {"no such folder", dir + "/none/12345678.txt", nullptr, ""},
      {"a folder in the way", dir + "/folder.txt", nullptr, ""},
      {"a row the builder refuses",
       dir + "/12345678.txt",
       [&] {
         // The row goes in by SQL, past the panel, with a negative amount that the file builder
         // must turn down. Its message names month, serial, invoice and amount.
         Exec("insert into Tax (CoNo, Tp, Ym, Sno, Fmt, TaxTp, InvNoHead, InvNoBody, Mny, Tax) values "
              "('1', 'A', ' 11506', 3, '23', '1', 'CD', '00000001', '-5', '3')");
       },
       "媒體申報 [ 11506] 序號 [3] 發票 [CD00000001] 金額 [-5] 不能為負數或超過 12 位"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.arrange) c.arrange();
    dlg->Clear();
    WriteFile("11506", c.file);
    const std::vector<std::string> shown = Messages();
    ASSERT_FALSE(shown.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(shown.front(), c.message);
    }
    // Only the start and the end of the closing message are fixed; the words between may depend on
    // the system's error.
    EXPECT_EQ(shown.back().substr(0, c.file.size()), c.file);
    EXPECT_TRUE(shown.back().ends_with(" 未轉出")) << shown.back();
    for (const std::string& m : shown) EXPECT_EQ(m.find(" 轉出完成"), std::string::npos) << m;
    EXPECT_EQ(ReadBytes(dir + "/12345678.txt"), older);
    // Hidden entries are listed too, so a temporary file left behind by a failed run would show
    // up.
    EXPECT_EQ(QDir(Q(dir)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              (QStringList{"12345678.txt", "folder.txt"}));
    std::vector<std::string> now = FlowNos();
    // The last case adds a third row; the comparison keeps to the two stored at the start.
    now.resize(2);
    EXPECT_EQ(now, before);
    EXPECT_TRUE(RulesOn);
  }
}

// ---------------------------------------------------------------------------------------
// 403 and the statistics
// ---------------------------------------------------------------------------------------

TEST_F(TaxPageTest, Form403PrintsTheSumsOfTheRange) {
  // Format 32 includes the tax, so the form must split it: 525 is 500 and 25, 1050 is 1000 and 50,
  // together 1,500 and 75. The range runs over the turn of the year.
  Save({.sales = true, .fmt = 1, .body = "00000001", .mny = "525", .taxYm = "11412", .dataYm = "11412"});
  Save({.sales = true, .fmt = 1, .body = "00000002", .mny = "1050", .taxYm = "11501", .dataYm = "11501"});
  Save({.sales = true, .fmt = 1, .body = "00000003", .mny = "9999", .taxYm = "11502", .dataYm = "11502"});  // out of range
  const std::string text = Print403("11412", "11501");
  EXPECT_EQ(dlg->Log()[dlg->Log().size() - 2].caption, "403報表列印");
  EXPECT_EQ(dlg->Log().back().caption, "403報表列引");
  // 二聯式 and 合計 rows: 1,500 and 75.
  int lines = 0;
  for (const QString& l : Q(text).split('\n'))
    if (l.contains("1,500") && l.contains("75")) ++lines;
  EXPECT_EQ(lines, 2) << text;
  EXPECT_NE(text.find("三聯式,電子計算機發票"), std::string::npos);
  EXPECT_EQ(text.find("9,999"), std::string::npos);
  // A range without rows: zeros only.
  dlg->Clear();
  const std::string empty = Print403("11601", "11601");
  // The whole page is searched, so any digit from 1 to 9 fails the test, not just one in the sums.
  for (char d = '1'; d <= '9'; ++d) EXPECT_EQ(empty.find(d), std::string::npos) << d;
  EXPECT_EQ(dm->Tax_.RecordCount(), 3);  // the pair again afterwards
}

TEST_F(TaxPageTest, StatisticsAppendTheirLines) {
  Save({.fmt = 0, .vol = "3", .body = "00000001", .other = "87654321", .mny = "1000"});
  Save({.sales = true, .fmt = 0, .vol = "3", .body = "00000002", .mny = "2000"});
  // The void sale of 7 must not appear in any total: sales stay at 2,000 and the grand total at
  // 3,000.
  Save({.sales = true, .fmt = 0, .vol = "3", .body = "00000003", .mny = "7", .taxTp = "D"});
  io->TaxFilePgc->setCurrentWidget(io->Page("TaxPgc_MoTs"));
  // The monthly statistic takes its month from this edit but goes by the filing month: the rows
  // have data month 11505 and are still found under 11506.
  io->Tax_YmEd->setText(" 11506");
  io->Tax_CalcBn->click();
  // The second statistic asks for a first and a last month, so two answers are queued.
  dlg->Type(" 11506").Type(" 11506");
  io->Tax_FmtCalcBn->click();
  // (The memo shows no empty first line.)
  EXPECT_EQ(Memo(), (std::vector<std::string>{
                        "[ 11506][第 03 冊][進貨及費用=       1,000 稅=        50][資產=           0 稅=         0][銷項=       2,000 稅=       100]",
                        "",
                        "[21][金額=       1,000  稅=        50]",
                        "-----進貨=           0  稅=         0",
                        "-----費用=       1,000  稅=        50",
                        "-----資產=           0  稅=         0",
                        "",
                        "[31][金額=       2,000  稅=       100]",
                        "",
                        "[總][金額=       3,000  稅=       150]",
                    }));
  EXPECT_EQ(dm->TaxF_.IndexFieldNames(), "CoNo;Tp;Ym;VolNo;SubTpNo;Sno");
  EXPECT_EQ(dm->Tax_.IndexFieldNames(), "Cono;Tp;Fmt;Ym;Volno;Sno");
  // While another job runs none of the three starts.
  const auto memo = Memo();
  const size_t shown = dlg->Log().size();
  {
    // The guard lives to the end of this block. Month and number are filled in correctly, so
    // nothing but the running job can keep the file button from asking for a name.
    TJobGuard other(io, "other");
    io->Tax_CalcBn->click();
    io->Tax_FmtCalcBn->click();
    io->TaxView_TaxYmEd->setText("11506");
    io->Tax_UninoEd->setText("12345678");
    io->Tax2TextBn->click();
  }
  EXPECT_EQ(Memo(), memo);
  EXPECT_EQ(dlg->Log().size(), shown);
}

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

TEST_F(TaxPageTest, PagesFitTheScreen) {
  io->TaxPgc->setCurrentWidget(io->Page("InvTs"));
  QApplication::processEvents();
  auto inv = CheckPageLayout(io->Page("InvTs"), "Io_InvTs");
  EXPECT_TRUE(inv.empty()) << ::testing::PrintToString(inv);
  io->TaxPgc->setCurrentWidget(io->Page("TaxFileTs"));
  for (const char* name : {"TaxPgc_DataTs", "TaxPgc_MoTs"}) {
    io->TaxFilePgc->setCurrentWidget(io->Page(name));
    // Events are handled first so that the page just shown has its final sizes when it is
    // measured.
    QApplication::processEvents();
    // The outer page is checked once with each inner page in front, under a name of its own.
    const auto problems = CheckPageLayout(io->Page("TaxFileTs"), std::string("Io_TaxFileTs_") + name);
    EXPECT_TRUE(problems.empty()) << name << ": " << ::testing::PrintToString(problems);
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// A whole run typed on the panel
// ---------------------------------------------------------------------------------------

class TaxRunTest : public TaxPageTest {
 protected:
  // Types each text into the edit that has the focus and presses Enter, from 資料年月 on;
  // nullopt presses Enter on what is there.
  void TypeChain(const std::vector<std::optional<std::string>>& texts) {
    io->Tax_YmEd->setFocus();
    for (const auto& t : texts) {
      // Each text goes to whatever edit has the focus, so a wrong step in the Enter chain puts it
      // in the wrong place and shows in the stored rows.
      auto* e = qobject_cast<QLineEdit*>(io->focusWidget());
      ASSERT_NE(e, nullptr);
      if (t) {
        // Some edits are already filled; selecting their text makes the typed keys replace it and
        // not add to it.
        e->selectAll();
        QTest::keyClicks(e, Q(*t));
      }
      Enter(e);
    }
  }
};

TEST_F(TaxRunTest, RowsTypedFiledPrintedTotalledAndFoundAgain) {
  auto month = [&] {
    // A save writes the month back with a leading space, so the old text is selected before it is
    // typed again for the next row.
    io->Tax_TaxYmEd->selectAll();
    QTest::keyClicks(io->Tax_TaxYmEd, "11506");
  };
  // A purchase, a sale and a purchase summary (the count of vouchers in 售方統編), volume 1.
  io->Tax_IoRg->Button(0)->click();
  // The volume is typed once and holds for all three rows, as the statistic of volume 01 shows.
  QTest::keyClicks(io->Tax_VolnoEd, "1");
  month();
  // The eight entries follow the chain: data month, own number, letters, number, other party,
  // amount, tax kind, tax. The last one accepts the calculated 50 and saves the row.
  TypeChain({"11505", "12345678", "AB", "00000011", "87654321", "1000", "1", std::nullopt});
  io->Tax_IoRg->Button(1)->click();
  month();
  TypeChain({"11505", "12345678", "CD", "00000021", "23456789", "2000", "1", std::nullopt});
  io->Tax_RemBox->setCurrentIndex(1);
  io->Tax_IoRg->Button(0)->click();
  // Item 5 is format 26. It is chosen after the direction, which puts the list back to its first
  // purchase format.
  io->Tax_InvFmtBox->setCurrentIndex(5);
  month();
  TypeChain({"11505", "12345678", "EF", "00000031", "12", "3000", "1", std::nullopt});
  EXPECT_EQ(Rows(), 3);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());

  // 申報檔 with the proposed name, in the folder of the run.
  io->TaxFilePgc->setCurrentWidget(io->Page("TaxPgc_DataTs"));
  QTest::keyClicks(io->TaxView_TaxYmEd, "11506");
  QTest::keyClicks(io->Tax_UninoEd, "12345678");
  dlg->Type("12345678.txt");
  io->Tax2TextBn->click();
  EXPECT_EQ(dlg->Log().front().proposed, "12345678.txt");
  EXPECT_EQ(Messages(), std::vector<std::string>{"12345678.txt 轉出完成"});
  const std::string filed = ReadBytes(start_dir() + "/12345678.txt");
  // The file is held against a stored sample, so a change in the record layout shows even where
  // writer and reader still agree.
  EXPECT_EQ(filed, ReadBytes(std::string(QUILLON_TEST_DATA) + "/tax/12345678_11506.txt"));

  // 403 of the month.
  const std::string text = Print403("11506", "11506");
  // The first line with the caption is returned with its runs of spaces reduced to one, so column
  // widths don't matter to the comparison.
  auto lineOf = [&](const std::string& caption) {
    for (const QString& l : Q(text).split('\n'))
      if (l.contains(Q(caption))) return l.simplified().toStdString();
    return std::string("<none>");
  };
  EXPECT_EQ(lineOf("三聯式,電子計算機發票"), "三聯式,電子計算機發票 2,000 100 0 0");
  // The purchase and the summary are added up: 1,000 and 3,000 make 4,000, and 50 and 150 make
  // 200.
  EXPECT_EQ(lineOf("統一發票扣抵聯"), "統一發票扣抵聯 進貨及費用 4,000 200");
  EXPECT_EQ(lineOf("合計 進貨及費用"), "<none>");  // the purchase 合計 sits on its own line
  int totals = 0;
  for (const QString& l : Q(text).split('\n'))
    if (l.simplified().startsWith("合計")) {
      ++totals;
      // The form has two lines that start with 合計, told apart by order: the sales first, the
      // purchases second.
      EXPECT_EQ(l.simplified().toStdString(), totals == 1 ? "合計 2,000 100 0 0" : "合計 進貨及費用 4,000 200");
    }
  EXPECT_EQ(totals, 2);

  // Both statistics of the month.
  io->TaxFilePgc->setCurrentWidget(io->Page("TaxPgc_MoTs"));
  io->Tax_YmEd->setText(" 11506");
  io->Tax_CalcBn->click();
  dlg->Type(" 11506").Type(" 11506");
  io->Tax_FmtCalcBn->click();
  // The second statistic adds its formats up: 1,000, 3,000 and 2,000 make 6,000, with 50, 150 and
  // 100 making 300.
  EXPECT_EQ(Memo(), (std::vector<std::string>{
                        "[ 11506][第 01 冊][進貨及費用=       4,000 稅=       200][資產=           0 稅=         0][銷項=       2,000 稅=       100]",
                        "",
                        "[21][金額=       1,000  稅=        50]",
                        "-----進貨=           0  稅=         0",
                        "-----費用=       1,000  稅=        50",
                        "-----資產=           0  稅=         0",
                        "",
                        "[26][金額=       3,000  稅=       150]",
                        "-----進貨=           0  稅=         0",
                        "-----費用=       3,000  稅=       150",
                        "-----資產=           0  稅=         0",
                        "",
                        "[31][金額=       2,000  稅=       100]",
                        "",
                        "[總][金額=       6,000  稅=       300]",
                    }));

  // The next run of the program on the same folder finds the rows in their filing form.
  Close();
  // The first run is ended here in the middle of the test, and Start opens the program anew on the
  // same folder. The fixture's own TearDown still follows at the end.
  WorkModulesTest::TearDown();
  Start();
  Show();
  ShowFilePage();
  io->TaxView_TaxYmEd->setText("11506");
  io->TaxView_YmBn->click();
  TsTable& t = dm->Tax_;
  std::vector<std::string> seen;
  // Rows are read in the order of the view, so the comparison covers that order as well as the
  // stored format, serial and rebuilt record.
  for (t.First(); !t.Eof(); t.Next())
    seen.push_back(t.FieldByName("Fmt").AsString() + " " + t.FieldByName("FlowNo").AsString() + " " +
                   TDm::TaxMediaLine(t));
  std::vector<std::string> want;
  // The file ends with CR LF, so the empty piece after it is skipped. Format and serial are cut
  // from offsets 0 and 11 of each record.
  for (const QString& l : Q(filed).split("\r\n", Qt::SkipEmptyParts))
    want.push_back(l.left(2).toStdString() + " " + l.mid(11, 7).toStdString() + " " + l.toStdString());
  EXPECT_EQ(seen, want);
  // Opening the folder again and viewing the month must leave the filed copy as it was.
  EXPECT_EQ(ReadBytes(start_dir() + "/12345678.txt"), filed);
}

}  // namespace
