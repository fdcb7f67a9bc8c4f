// Layout A's annual certificates on real tables: numbers, the real-print stamps (direct,
// preview then print, a cancelled confirmation, another workstation first, a failing printer),
// the gifts a certificate counts, the reprint, the amount texts and the logo; the pages read
// back from PDF with pdftotext and from the page model.
#include "printing/ReceiptRepA.h"

#include <QApplication>
#include <QImage>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>

#include "foundation/PaperSet.h"
#include "platform/report/PreviewDialog.h"
#include "printing/RepHost.h"
#include "tests/fixtures/OtherWriter.h"
#include "tests/fixtures/WorkModules.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace {

// The ledger window's receipt boxes as a test sets them.
class ReceiptHost : public printing::TRepHost {
 public:
  // True sends a run straight to the printer, which most tests need because one run is then
  // already the real print. The preview test switches it off.
  bool noPreview = true;
  std::map<std::string, bool> boxes;
  bool HostNoPreview() const override { return noPreview; }
  std::string HostRepTitle() const override { return "青松教會"; }
  std::string HostRepFoot() const override { return ""; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string&) override {}
  void HostCaption(const std::string&) override {}
  bool HostPrnDate() const override { return false; }
  bool HostUsbPrinter() const override { return true; }
  // A box the test never set reads as unticked, so a test names just the boxes it needs.
  bool HostReceiptChecked(const std::string& box) const override {
    auto it = boxes.find(box);
    return it != boxes.end() && it->second;
  }
};

// Runs the certificate form against real tables with three things swapped: the host's boxes, the
// scripted dialog answers and a printer that writes PDF. Each test adds donors and gifts, calls
// Print, then checks the page model (Texts), the PDF file (pdfs) and the rows (Stamp,
// DonorAmount).
class ReceiptRepATest : public WorkModulesTest {
 protected:
  void SetUp() override {
    StartModules("[Init]\n" + start.FolderLines() + "[Co]\nAcCono=1\nAcTp=A\n");
    AddCompany("1", "青松");
    printing::InstallRepHost(&host);
    printing::InstallLedgerRepHost(&host);
    ReceiptPaperName = "A4";
    // Called for a printer run but not for a preview, so the size of pdfs counts the printer runs.
    // beforePrint goes first, which lets a test change the tables after the command has started
    // and before anything is output.
    printing::ReportPrepareHook = [this](report::Report& rep) {
      if (beforePrint) beforePrint();
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      // The name is recorded even when the run later fails or is refused, so an entry in pdfs is
      // no proof that the file exists.
      pdfs.push_back(dir.path().toStdString() + "/print" + std::to_string(pdfs.size() + 1) + ".pdf");
      // The folder "none" is never created, so the PDF cannot be opened and the print fails as
      // with a broken printer.
      printer->setOutputFileName(QString::fromStdString(failPrinter ? dir.path().toStdString() + "/none/x.pdf"
                                                                    : pdfs.back()));
      rep.SetPrinter(printer.get());
    };
    ac->AcChkrF_.Open();
    dm->FlowF_.Open();
  }
  void TearDown() override {
    // The hook captures this fixture and both hosts point to its member, so they are unhooked
    // before the fixture is destroyed. Otherwise the next test would call into freed memory.
    printing::ReportPrepareHook = nullptr;
    printing::InstallRepHost(nullptr);
    printing::InstallLedgerRepHost(nullptr);
    ReceiptPaperName.clear();
    WorkModulesTest::TearDown();
  }
  // The key fields are set after the extra ones and win over them; more is for other columns, such
  // as 列印 or Id.
  void Donor(const std::string& no, const std::string& name, std::map<std::string, std::string> more = {}) {
    more["CoNo"] = "1";
    more["Tp"] = "A";
    more["FlowNo"] = no;
    more["FlowName"] = name;
    AddRow("Flow.DB", more);
  }
  // A gift of donor flowNo on date (day 1, item), account 4101 unless given.
  void Gift(const std::string& date, int item, const std::string& flowNo, double mny,
            std::map<std::string, std::string> more = {}) {
    // Company, date, item, amount and donor overwrite whatever more holds. The account is the
    // exception: a value in more stays, which is how a test puts a gift outside the certificate's
    // accounts.
    more["CoNo"] = "1";
    more["Tp"] = "A";
    more[FldAcDate] = date;
    more[FldAcDayNo] = "1";
    more[FldAcItemNo] = std::to_string(item);
    if (!more.count(FldAcNo)) more[FldAcNo] = "4101";
    more[FldMny] = std::to_string(mny);
    more["FlowNo"] = flowNo;
    AddRow("AcChkr.DB", more);
  }
  // Gives number|print date|type, so "||" is a gift with nothing stamped and "none" is no such
  // row. The search goes by item number alone, without the date, so a test must not use an item
  // number twice.
  std::string Stamp(int item) {
    TsQuery q(base->dbm);
    if (!q.OpenSql("select ReceiptNo, ReceiptPrnDate, ReceiptTp from AcChkr.DB where \"" + FldAcItemNo + "\" = :i",
                   {db::Value(item)}))
      return "none";
    return q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString();
  }
  // Reads back the total that a run writes to the donor's own row; -1 means the donor was not
  // found.
  double DonorAmount(const std::string& no) {
    TsQuery q(base->dbm);
    if (!q.OpenSql("select 金額 from Flow.DB where FlowNo = :f", {db::Value(no)})) return -1;
    return q.Fields(0).AsFloat();
  }
  // The default range "0" to "z" takes in every donor number used here. A narrower range keeps
  // donors of an earlier run off the pages.
  void Print(int layoutIndex = 0, const std::string& flow1 = "0", const std::string& flow2 = "z") {
    // The expected proposal is queued as the answer when the test has typed nothing itself; an
    // answer already pending is left to be used first.
    if (!expectedProposal.empty() && (*dlg).Pending() == 0) (*dlg).Type(expectedProposal);
    printing::TReceiptRepAForm form;
    form.PrintAnnualReceipts("", "", flow1, flow2, "2023", "", layoutIndex);
    // The form ends with this method, so its pages are copied out for the checks that follow.
    models.push_back(form.Rep.Model());
  }
  // The texts of a control over the pages of the last run.
  std::vector<std::string> Texts(const std::string& control, size_t run = SIZE_MAX) {
    // SIZE_MAX stands for the latest run. Empty texts are dropped, so a control that prints
    // nothing gives an empty list, not a list of blanks.
    std::vector<std::string> out;
    const report::PageModel& m = models.at(run == SIZE_MAX ? models.size() - 1 : run);
    for (const report::Page& p : m.pages)
      for (const report::TextItem* t : p.Texts())
        if (t->control == control && !t->text.empty()) out.push_back(t->text);
    return out;
  }
  // 收據號碼 ticked: the number prints, after its confirmation (proposal expected).
  void ShowNumbers(const std::string& proposal) {
    host.boxes["ReceiptNoChk"] = true;
    expectedProposal = proposal;
  }
  // Appends to the ini file that SetUp wrote, so it must come before the Print that is to read the
  // settings.
  void Settings(const std::string& lines) { std::ofstream(start.IniPath(), std::ios::app) << "[ReceiptRep]\n" << lines; }

  ReceiptHost host;
  QTemporaryDir dir;
  // Kept in the fixture because the report prints after the hook has returned; a printer local to
  // the hook would be gone by then.
  std::unique_ptr<QPrinter> printer;
  std::vector<std::string> pdfs;
  std::vector<report::PageModel> models;
  std::function<void()> beforePrint;
  bool failPrinter = false;
  std::string expectedProposal;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(ReceiptRepATest, NoNumbersYetStartsAtOneAndConfirmsSixZeros) {
  Donor("001", "王大明");
  Gift("20230301", 1, "001", 1000);
  host.boxes["ReceiptNoChk"] = true;
  (*dlg).Type("000000");
  Print();
  ASSERT_FALSE((*dlg).Log().empty());
  EXPECT_EQ((*dlg).Log()[0].proposed, "000000");
  EXPECT_EQ((*dlg).Log()[0].caption, "上次收據號碼");
  EXPECT_EQ(Texts("ReceiptNoLb"), Strings{"000001"});
  EXPECT_EQ(Stamp(1), "000001|" + StartYmd + "|Y");
  const std::string pdf = report_test::PdfToText(pdfs.at(0));
  EXPECT_NE(pdf.find("000001"), std::string::npos);
  EXPECT_NE(pdf.find("王大明"), std::string::npos);
  EXPECT_NE(pdf.find(AmountInChineseWords(1000)), std::string::npos);
  EXPECT_NE(pdf.find("茲收到"), std::string::npos);
  // The paper carries the last day of the year asked for, while the stamp above carries StartYmd.
  EXPECT_NE(pdf.find("20231231"), std::string::npos);
  EXPECT_DOUBLE_EQ(DonorAmount("001"), 1000);
}

TEST_F(ReceiptRepATest, NumbersFollowTheHighestInDonorOrderAndSkipWhoGetsNone) {
  Settings("SubTitle=奉獻證明書\nLicense=內政部立案 第 123 號\nFoot=感謝您的奉獻\nNote=奉獻\n");
  // RepTitle is shared beyond this test, so the old value is put back further down for the tests
  // that follow.
  const std::string oldTitle = RepTitle;
  RepTitle = "青松教會";
  Donor("001", "甲");
  Donor("002", "乙", {{"列印", "N"}});  // never printed
  Donor("003", "丙");                   // all on individual receipts
  Donor("004", "丁");
  Donor("005", "");                     // no name
  // Donor 009 has no Flow row and the gift is of 2022, so it gets no certificate. It is there to
  // make AB000123 the highest number in the books.
  Gift("20220301", 1, "009", 10, {{"ReceiptNo", "AB000123"}, {"ReceiptPrnDate", "20220401"}, {"ReceiptTp", "Y"}});
  Gift("20230301", 2, "001", 500);
  Gift("20230302", 3, "002", 500);
  Gift("20230303", 4, "003", 300, {{"ReceiptNo", "AA000001"}, {"ReceiptPrnDate", "20230304"}});
  Gift("20230304", 5, "004", 200);
  Gift("20230305", 6, "005", 200);
  // A two-copy number in the books: layout A does not read it as prefix "20", serial 230000.
  Gift("20220306", 7, "009", 50, {{"ReceiptNo", "2023000041"}, {"ReceiptPrnDate", "20230307"}, {"ReceiptTp", "Y"}});
  ShowNumbers("AB000123");
  Print();
  // From AB000123 donor 001 takes 124. Donors 002, 003 and 005 get no certificate and use up no
  // number, so 004 takes 125 and the series has no gap.
  EXPECT_EQ(Texts("ReceiptNoLb"), (Strings{"AB000124", "AB000125"}));
  EXPECT_EQ(Texts("FlowNameLb"), (Strings{"甲", "丁"}));
  EXPECT_EQ(Stamp(2), "AB000124|" + StartYmd + "|Y");
  EXPECT_EQ(Stamp(3), "||");
  // A gift already on an individual receipt keeps its number, its date and its empty type.
  EXPECT_EQ(Stamp(4), "AA000001|20230304|");
  EXPECT_EQ(Stamp(5), "AB000125|" + StartYmd + "|Y");
  EXPECT_EQ(Stamp(6), "||");
  EXPECT_EQ(Texts("RePrintLb"), Strings{});
  EXPECT_EQ(Texts("TitleLb"), (Strings{"青松教會", "青松教會"}));
  EXPECT_EQ(Texts("SubTitleLb"), (Strings{"奉獻證明書", "奉獻證明書"}));
  EXPECT_EQ(Texts("NoteLb"), (Strings{"奉獻", "奉獻"}));
  RepTitle = oldTitle;
  EXPECT_EQ(models.back().pages.size(), 1u);  // three certificates fit a page
  // The page as an image beside the window screenshots, for a person to look at.
  const QString shots = QString::fromUtf8(QUILLON_BUILD_DIR) + "/screenshots";
  // pdftoppm does not create folders, so the target has to exist first.
  QDir().mkpath(shots);
  EXPECT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-singlefile", QString::fromStdString(pdfs.at(0)),
                                           shots + "/printing_receipt_A"}),
            0);
}

TEST_F(ReceiptRepATest, ReprintKeepsTheOldNumberAndCountsWhatIsNotLeftOut) {
  Settings("RePrint_Caption=補印\nFlowNo_Caption=編號\n");
  Donor("001", "甲");
  Donor("002", "乙");
  Gift("20230301", 1, "001", 100, {{"ReceiptNo", "AB000010"}, {"ReceiptPrnDate", "20240105"}, {"ReceiptTp", "Y"}});
  Gift("20230401", 2, "001", 40);                               // added since: the old number
  Gift("20230402", 3, "001", 60, {{FldAcNo, "1101"}});          // outside the range: left blank
  Gift("20230501", 4, "002", 70, {{"ReceiptNo", "QQ000007"}});  // numbered, never printed: counted, kept
  // QQ000007 is the highest number in the books, but the answer typed next is already pending, so
  // Print does not queue this one.
  ShowNumbers("QQ000007");
  (*dlg).Type("AB000010");  // the user goes on from the reprinted one
  Print();
  // Donor 001 has an annual stamp, so the certificate is a reprint under AB000010 and takes
  // nothing from the series. Donor 002 gets the confirmed AB000010 plus one, even though the gift
  // itself carries QQ000007.
  EXPECT_EQ(Texts("ReceiptNoLb"), (Strings{"AB000010", "AB000011"}));
  EXPECT_EQ(Texts("RePrintLb"), Strings{"[補印]"});
  EXPECT_EQ(Texts("FlowNoLb"), (Strings{"[編號 001]", "[編號 002]"}));
  // Donor 001 has 100 + 40 = 140; the 60 on account 1101 is not counted. Donor 002 has 70.
  EXPECT_EQ(Texts("CMnyLb"), (Strings{AmountInChineseWords(140), AmountInChineseWords(70)}));
  // The gift printed earlier keeps its first print date; the one added since gets the old number
  // with the date of this run.
  EXPECT_EQ(Stamp(1), "AB000010|20240105|Y");
  EXPECT_EQ(Stamp(2), "AB000010|" + StartYmd + "|Y");
  EXPECT_EQ(Stamp(3), "||");  // the ruling: only what the certificate counted
  EXPECT_EQ(Stamp(4), "QQ000007||");
  EXPECT_DOUBLE_EQ(DonorAmount("001"), 140);
}

TEST_F(ReceiptRepATest, PreviewThenPrintShowsTheSameNumbersAndOnlyThePrintStamps) {
  Donor("001", "甲");
  Donor("002", "乙");
  Gift("20230301", 1, "001", 100);
  Gift("20230302", 2, "002", 200);
  host.noPreview = false;
  host.boxes["ReceiptNoChk"] = true;
  (*dlg).Type("000000");
  printing::TReceiptRepAForm form;
  std::string stampsWhilePreviewing;
  // The preview blocks inside PrintAnnualReceipts, so the clicks are queued beforehand and run in
  // the dialog's event loop. If no preview appears, nothing is added to models and the count check
  // below fails.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<report::PreviewDialog*>(w); d && d->isVisible()) {
        // Pages and stamps are taken before the click on PrintBn, since the print lays the report
        // out again and writes the stamps.
        models.push_back(form.Rep.Model());
        stampsWhilePreviewing = Stamp(1) + "," + Stamp(2);
        d->findChild<QPushButton*>("PrintBn")->click();
        d->findChild<QPushButton*>("CloseBn")->click();
      }
  });
  form.PrintAnnualReceipts("", "", "0", "z", "2023", "", 0);
  models.push_back(form.Rep.Model());
  ASSERT_EQ(models.size(), 2u);
  // Each run starts again from the confirmed number, so the paper shows what the preview showed;
  // counting on would have printed 000003 and 000004.
  EXPECT_EQ(Texts("ReceiptNoLb", 0), (Strings{"000001", "000002"}));
  EXPECT_EQ(Texts("ReceiptNoLb", 1), (Strings{"000001", "000002"}));
  EXPECT_EQ(stampsWhilePreviewing, "||,||");
  EXPECT_EQ(form.Run.ReceiptRunCount, 2);
  ASSERT_EQ(pdfs.size(), 1u);  // the preview run is no printer run
  const std::string printed = report_test::PdfToText(pdfs[0]);
  EXPECT_NE(printed.find("000001"), std::string::npos);
  EXPECT_NE(printed.find("000002"), std::string::npos);
  EXPECT_EQ(Stamp(1), "000001|" + StartYmd + "|Y");
  EXPECT_EQ(Stamp(2), "000002|" + StartYmd + "|Y");
}

TEST_F(ReceiptRepATest, CancelledConfirmationPrintsAndStampsNothing) {
  Donor("001", "甲");
  Gift("20230301", 1, "001", 100);
  host.boxes["ReceiptNoChk"] = true;
  (*dlg).CancelInput();
  Print();
  // No printer was even prepared: the cancel ends the command before the hook is reached.
  EXPECT_TRUE(pdfs.empty());
  EXPECT_EQ(Stamp(1), "||");
}

TEST_F(ReceiptRepATest, ConfirmedNumberIsWhereTheSeriesGoesOn) {
  Donor("001", "甲");
  Gift("20230301", 1, "001", 100);
  host.boxes["ReceiptNoChk"] = true;
  (*dlg).Type("CD000500");
  Print();
  EXPECT_EQ(Texts("ReceiptNoLb"), Strings{"CD000501"});
  host.boxes["ReceiptNoChk"] = false;  // the number is not printed, but given out and stamped
  Donor("002", "乙");
  Gift("20230302", 2, "002", 100);
  // This run covers both donors. Donor 001 already holds CD000501 and keeps it, so 002 gets
  // CD000502, read on from the books without a new answer.
  Print();
  EXPECT_EQ(Texts("ReceiptNoLb"), Strings{});
  EXPECT_EQ(Stamp(2), "CD000502|" + StartYmd + "|Y");
}

TEST_F(ReceiptRepATest, AnotherWorkstationStampingFirstStopsThePrint) {
  Donor("001", "甲");
  Donor("009", "玖");
  Gift("20230301", 1, "001", 100);
  Gift("20230301", 2, "009", 100, {{FldAcNo, "5101"}});  // no certificate here: another account
  // The other workstation read the same last number and gave out 000001 meanwhile.
  beforePrint = [this] {
    // Runs from the prepare hook, before this run has written its stamps. The number 000001 it
    // gives out is the one already laid out for donor 001.
    EXPECT_TRUE(AnotherWorkstationExec(start.folders,
                                       "update AcChkr set ReceiptNo = '000001', ReceiptPrnDate = '20240101', ReceiptTp "
                                       "= 'Y' where FlowNo = '009'"));
  };
  (*dlg).OkMessage();
  Print();
  EXPECT_EQ(Stamp(1), "||");
  ASSERT_EQ(Messages().size(), 1u);
  // The message names the number that clashed, so the user can see which one was taken.
  EXPECT_NE(Messages()[0].find("000001"), std::string::npos);
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdfs[0])));  // nothing went to the printer
}

TEST_F(ReceiptRepATest, AFailingPrinterLeavesNothingStamped) {
  Donor("001", "甲");
  Gift("20230301", 1, "001", 100);
  failPrinter = true;
  Print();
  // The gift is as it was before the attempt, so a later run can treat it as not yet printed.
  EXPECT_EQ(Stamp(1), "||");
}

TEST_F(ReceiptRepATest, AmountInWordsOrCurrencyByLayout) {
  Settings("MoneyTp=USD\nMoneyTp_2=NTD\nLicense_2=立案第二式\nFoot=謝謝您的奉獻\n");
  Donor("001", "甲", {{"Id", "A123456789"}});
  Gift("20230301", 1, "001", 1000);
  host.boxes["RsReceipt_IdChk"] = true;
  Print(0);
  // MoneyTp=USD has no effect on the first layout, which writes the amount in words.
  EXPECT_EQ(Texts("CMnyLb"), Strings{AmountInChineseWords(1000)});
  EXPECT_EQ(Texts("FootLb"), Strings{"謝謝您的奉獻"});
  EXPECT_EQ(Texts("FlowNameLb"), Strings{"甲 [A123456789]"});
  EXPECT_EQ(Texts("FlowNameLb_Lb"), Strings{"茲收到"});
  EXPECT_NE(report_test::PdfToText(pdfs.back()).find(AmountInChineseWords(1000)), std::string::npos);
  Donor("002", "乙");
  Gift("20230302", 2, "002", 1000);
  // Index 1 is the second layout, which reads the keys ending in _2. The range 002 to 002 leaves
  // donor 001 out, so each list below holds one certificate's text.
  Print(1, "002", "002");
  EXPECT_EQ(Texts("CMnyLb"), Strings{"NTD 1,000"});
  EXPECT_EQ(Texts("LicenseLb"), Strings{"立案第二式"});
  // Foot is set without a _2 key, and the second layout does not fall back to the plain one.
  EXPECT_EQ(Texts("FootLb"), Strings{});
  EXPECT_EQ(Texts("FlowNameLb_Lb"), Strings{});  // layout 2 has no default captions
  EXPECT_NE(report_test::PdfToText(pdfs.back()).find("NTD 1,000"), std::string::npos) << pdfs.size() << " " << pdfs.back() << " " << QFile(QString::fromStdString(pdfs.back())).size() << " " << (Messages().empty() ? "" : Messages()[0]);
}

TEST_F(ReceiptRepATest, LogoOnlyFromAnExistingFile) {
  const std::string logo = dir.path().toStdString() + "/logo.png";
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(logo)));
  Donor("001", "甲");
  Gift("20230301", 1, "001", 100);
  // Counts the picture items on all pages of the latest run; with one certificate and a logo that
  // is 1.
  auto images = [this] {
    size_t n = 0;
    for (const report::Page& p : models.back().pages)
      for (const report::Item& item : p.items) n += std::holds_alternative<report::ImageItem>(item);
    return n;
  };
  Settings("ImgPath=" + logo + "\n");
  Print();
  EXPECT_EQ(images(), 1u);
  Donor("002", "乙");
  Gift("20230302", 2, "002", 100);
  // The file is written anew, not appended to with Settings, which would leave the first ImgPath
  // in it beside the new one.
  start.WriteIni("[Init]\n" + start.FolderLines() + "[ReceiptRep]\nImgPath=" + logo + ".missing\n");
  Print(0, "002", "002");
  // A path to a missing file leaves the picture out, and the certificate is still laid out.
  EXPECT_EQ(images(), 0u);
}
