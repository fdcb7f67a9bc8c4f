// The ledger page 年度收據 offscreen on real tables, driven by objectName: the number
// proposal and its refusals, the layout choice, annual certificates in layout A with the
// index and range restore, the two lists as workbook and CSV read back, the layout check,
// and a next run of the program finding the stamps.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>

#include <filesystem>

#include "foundation/PaperSet.h"
#include "foundation/RadioGroup.h"
#include "foundation/JobGuard.h"
#include "foundation/RepSettings.h"
#include "printing/RepFlowMny.h"
#include "printing/RepHost.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/statements/StatementBooks.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace {

// Drives the annual receipt page by clicks and typed text and checks the result in the widgets,
// the messages, the tables and the files written. A test calls OpenReceipts first for the books
// and the visible page; one that prints then calls PrintToPdf, which turns printer output into
// numbered files in the start folder. ReportPrepareHook and ReceiptTp are global, so TearDown puts
// them back before the base class closes down.
class ReceiptPageTest : public StatementBooksTest {
 protected:
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    ReceiptTp = "1";
    StatementBooksTest::TearDown();
  }
  // Company 1 with three donors and their gifts of ROC 112 (2023).
  void OpenReceipts(const std::function<void()>& more = {}) {
    Open([&] {
      Donor("0012", "王小明", {{"Id", "A100000001"}});
      Donor("0013", "李大華");
      // 列印 N keeps this donor out of the certificates although the gift of 300 stands in the
      // voucher.
      Donor("0014", "陳不印", {{"列印", "N"}});
      Header("1", " 1120301", 1);
      Entry("1", " 1120301", 1, 1, "4101", "貸", 1000, {{FldFlowNo, "0012"}, {FldFlowName, "王小明"}});
      Entry("1", " 1120301", 1, 2, "4101", "貸", 500, {{FldFlowNo, "0013"}, {FldFlowName, "李大華"}});
      Entry("1", " 1120301", 1, 3, "4101", "貸", 300, {{FldFlowNo, "0014"}, {FldFlowName, "陳不印"}});
      Entry("1", " 1120301", 1, 4, "1101", "借", 1800);
      Header("1", " 1120615", 1);
      // Brings donor 0012 to 1000 + 250 = 1,250 for the year. The 99 on the next row names the
      // same donor, so a sum that ignored the account range would miss that figure.
      Entry("1", " 1120615", 1, 1, "4102", "貸", 250, {{FldFlowNo, "0012"}, {FldFlowName, "王小明"}});
      Entry("1", " 1120615", 1, 2, "5101", "借", 99, {{FldFlowNo, "0012"}, {FldFlowName, "王小明"}});  // outside 4~4z
      if (more) more();
    });
    ShowPage("SumTs");
    trans->SumPgc->setCurrentWidget(trans->Page("ReportTs"));
    // Lets the pending show and layout events run before a test touches the page.
    QApplication::processEvents();
  }
  // The four fixed columns are written last and win over entries of the same name in more.
  void Donor(const std::string& no, const std::string& name, std::map<std::string, std::string> more = {}) {
    more["CoNo"] = "1";
    more["Tp"] = "A";
    more["FlowNo"] = no;
    more["FlowName"] = name;
    AddRow("Flow.DB", more);
  }
  template <class T>
  T* Find(const char* name) {
    // A missing widget is reported by name and still returned as null; an ASSERT_ macro cannot be
    // used in a function that returns a value.
    T* w = trans->findChild<T*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  QLineEdit* Ed(const char* name) { return Find<QLineEdit>(name); }
  QCheckBox* Box(const char* name) { return Find<QCheckBox>(name); }
  QPushButton* Bn(const char* name) { return Find<QPushButton>(name); }
  std::string TextOf(const char* name) {
    if (auto* e = trans->findChild<QLineEdit*>(name)) return e->text().toStdString();
    if (auto* l = trans->findChild<QLabel*>(name)) return l->text().toStdString();
    // Tells a missing widget from one whose text is empty.
    return "<none>";
  }
  // Every printer run goes into the next PDF of the test.
  void PrintToPdf() {
    printing::ReportPrepareHook = [this](report::Report& rep) {
      // The report gets a bare pointer, so the fixture owns the printer and keeps it alive through
      // the run; the next run replaces it.
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      // The number is taken before the push, so the first file is receipts1.pdf and pdfs.size()
      // counts the printer runs.
      pdfs.push_back(start.Dir + "/receipts" + std::to_string(pdfs.size() + 1) + ".pdf");
      printer->setOutputFileName(QString::fromStdString(pdfs.back()));
      rep.SetPrinter(printer.get());
    };
    trans->noPreviewChk->setChecked(true);
  }
  // The CSV file read by python3's csv module in cp950, one line per row, cells joined by "|".
  static std::string PythonCsv(const std::string& path) {
    QProcess p;
    p.start("python3", {"-c",
                        "import csv,sys\n"
                        "with open(sys.argv[1], encoding='cp950', newline='') as f:\n"
                        "  for r in csv.reader(f): print('|'.join(r))\n",
                        QString::fromStdString(path)});
    // Bytes that are not valid cp950 make python3 exit with an error, and its text then comes back
    // in place of the rows and shows in the failed check.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "error: " + p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
  }
  std::unique_ptr<QPrinter> printer;
  std::vector<std::string> pdfs;
};

}  // namespace

// The proposal is the four-digit year plus a six-digit count, one above the highest number of that
// year. 112 is padded to 0112, which has no number yet and starts at 000001; as 112 + 1911 = 2023
// it finds 2023000041 and proposes 2023000042. AB000123 must not disturb either result.
TEST_F(ReceiptPageTest, NumberProposalAndItsTriggers) {
  OpenReceipts([&] {
    Entry("1", " 1120701", 1, 1, "4101", "貸", 10, {{"ReceiptNo", "2023000041"}});
    Entry("1", " 1120701", 1, 2, "4101", "貸", 10, {{"ReceiptNo", "AB000123"}});
  });
  Box("RsReceipt_NewNoChk")->setChecked(true);
  Box("RsReceipt_YearNo4Chk")->setChecked(false);
  Enter(Ed("RsReceipt_YearEd"), "112");
  EXPECT_EQ(TextOf("RsReceipt_YearLb"), "0112");
  EXPECT_EQ(TextOf("RsReceipt_NewNoEd"), "0112000001");
  EXPECT_EQ(TextOf("RsReceipt_YearNoteEd"), "01120101 ~ 01121231");
  // The click alone must recompute label, range and number, without the year being entered again.
  Click(Box("RsReceipt_YearNo4Chk"));  // 民國轉西元
  EXPECT_EQ(TextOf("RsReceipt_YearLb"), "2023");
  EXPECT_EQ(TextOf("RsReceipt_YearNoteEd"), "20230101 ~ 20231231");
  EXPECT_EQ(TextOf("RsReceipt_NewNoEd"), "2023000042");
  // 113: no number of that year yet.
  Ed("RsReceipt_YearEd")->setText("113");
  // setText is not followed by Enter here, so the button is what brings the new proposal.
  Click(Bn("ReceiptNoChkBn"));
  EXPECT_EQ(TextOf("RsReceipt_NewNoEd"), "2024000001");
  // Unticked, nothing is proposed.
  Box("RsReceipt_NewNoChk")->setChecked(false);
  Enter(Ed("RsReceipt_YearEd"), "112");
  EXPECT_EQ(TextOf("RsReceipt_NewNoEd"), "2024000001");
  EXPECT_TRUE(Messages().empty());
}

// The stored 202300007X belongs to 2023 but does not end in a number, so no next one can be
// derived and the field keeps its text.
TEST_F(ReceiptPageTest, ProposalAndPrintRefusals) {
  OpenReceipts([&] { Entry("1", " 1120701", 1, 1, "4101", "貸", 10, {{"ReceiptNo", "202300007X"}}); });
  Box("RsReceipt_YearNo4Chk")->setChecked(true);
  Ed("RsReceipt_NewNoEd")->setText("kept");
  Enter(Ed("RsReceipt_YearEd"), "112");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "無法自動產生 新的收據編號");
  EXPECT_EQ(TextOf("RsReceipt_NewNoEd"), "kept");
  Enter(Ed("RsReceipt_YearEd"), "99999");
  EXPECT_EQ(Messages().back(), "年份錯誤[99999]");

  Box("RsReceipt_NewNoChk")->setChecked(false);
  struct Case {
    // The first number fails on its length of 5. The other two are 10 characters long and reach
    // the digit check, where the minus sign must be refused even though a plain integer conversion
    // would accept it.
    const char *no, *message;
  } cases[] = {{"12345", "收據編號須為10碼"}, {"20230000ab", "收據號碼只能用數字"}, {"-202300001", "收據號碼只能用數字"}};
  PrintToPdf();
  for (const Case& c : cases) {
    Ed("RsReceipt_NewNoEd")->setText(c.no);
    Click(Bn("RsReceiptBn"));
    EXPECT_EQ(Messages().back(), c.message) << c.no;
  }
  // The PDF hook was in place, so a print that got through would have left an entry here.
  EXPECT_TRUE(pdfs.empty());
}

// The argument is true for the annual run and false for an individual receipt. Layout A needs both
// the annual run and an unticked box.
TEST_F(ReceiptPageTest, LayoutChoice) {
  OpenReceipts();
  auto* twoCopies = Box("ReceiptA2Chk");
  using L = TTransForm::TReceiptLayout;
  twoCopies->setChecked(false);
  EXPECT_EQ(trans->ReceiptLayoutFor(true), L::A);
  EXPECT_EQ(trans->ReceiptLayoutFor(false), L::TwoCopy);
  twoCopies->setChecked(true);
  EXPECT_EQ(trans->ReceiptLayoutFor(true), L::TwoCopy);
  EXPECT_EQ(trans->ReceiptLayoutFor(false), L::TwoCopy);
  // This code has to win over the box, so both states of the box are tried.
  ReceiptTp = "qzvn";
  for (bool on : {false, true}) {
    twoCopies->setChecked(on);
    EXPECT_EQ(trans->ReceiptLayoutFor(true), L::Narrow);
    EXPECT_EQ(trans->ReceiptLayoutFor(false), L::Narrow);
  }
}

TEST_F(ReceiptPageTest, AnnualCertificatesInLayoutAAndTheTablesComeBack) {
  OpenReceipts();
  Box("ReceiptA2Chk")->setChecked(false);
  Box("RsReceipt_YearNo4Chk")->setChecked(true);
  // With this ticked the certificate shows the donor's Id in brackets after the name.
  Box("RsReceipt_IdChk")->setChecked(true);
  Ed("RsReceipt_YearEd")->setText("112");
  ReceiptPaperName = "A4";
  PrintToPdf();
  // The gift table gets a known index first, so the comparison after the print shows whether the
  // run restored what it found.
  ac->AcChkrF_.Close();
  ac->AcChkrF_.SetIndexFieldNames("CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
  ac->AcChkrF_.Open();
  const std::string giftsIndex = ac->AcChkrF_.IndexFieldNames(), donorsIndex = dm->FlowF_.IndexFieldNames();
  Click(Bn("RsReceiptBn"));
  EXPECT_EQ(ac->AcChkrF_.IndexFieldNames(), giftsIndex);
  EXPECT_EQ(dm->FlowF_.IndexFieldNames(), donorsIndex);
  // Four rows of the first voucher and two of the second make 6.
  EXPECT_EQ(ac->AcChkrF_.RecordCount(), 6);  // no range left on it
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string pdf = report_test::PdfToText(pdfs[0]);
  EXPECT_NE(pdf.find("王小明 [A100000001]"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find(AmountInChineseWords(1250)), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("李大華"), std::string::npos);
  EXPECT_EQ(pdf.find("陳不印"), std::string::npos);
  // Both gifts of donor 0012 share 000001, one number per donor and not per gift. The unprinted
  // donor and the rows on 1101 and 5101 stay without a number and drop out of the query.
  EXPECT_EQ(Rows("select 傳票日期, 傳票項號, ReceiptNo, ReceiptTp from AcChkr where ReceiptNo > ' ' order by 傳票日期, "
                 "傳票項號"),
            (std::vector<std::string>{"1120301|1|000001|Y", "1120301|2|000002|Y", "1120615|1|000001|Y"}));
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
}

TEST_F(ReceiptPageTest, ListsAsWorkbookAndCsvReadBack) {
  OpenReceipts([&] {
    // This gift and the next share receipt 000007, so the list joins them into one row: 1234.5 +
    // 100 = 1334.5, shown as 1,335.
    Entry("1", " 1120801", 1, 1, "4101", "貸", 1234.5,
          {{FldFlowNo, "0012"}, {FldFlowName, "王\"小\"明"}, {"ReceiptNo", "000007"}, {"ReceiptTp", "Y"},
           {"ReceiptPrnDate", "20240110"}});
    Entry("1", " 1120802", 1, 1, "4101", "貸", 100,
          {{FldFlowNo, "0012"}, {FldFlowName, "王\"小\"明"}, {"ReceiptNo", "000007"}, {"ReceiptTp", "Y"},
           {"ReceiptPrnDate", "20240110"}});
    Entry("1", " 1120803", 1, 1, "4101", "貸", 5,
          {{FldFlowNo, "0013"}, {FldFlowName, "李大華"}, {"ReceiptNo", "000008"}, {"ReceiptTp", ""},
           {"ReceiptPrnDate", "20240110"}});  // an individual receipt: not listed
  });
  Ed("RsReceipt_YearEd")->setText("112");
  // CSV: written at once into the current folder.
  trans->ExcelRg->SetItemIndex(4);
  Click(Bn("RsReceipt_ExcelBn"));
  const std::string csv = start.Dir + "/" + CoFullName + " 112年度 流量收據 名單 (" + Trim(TodayYmd) + ").csv";
  ASSERT_TRUE(std::filesystem::exists(csv)) << csv << " " << (Messages().empty() ? "" : Messages().back());
  EXPECT_EQ(Messages().back(), csv + " 完成");
  // Codes are written as ="000007", which a spreadsheet takes as text and so keeps the leading
  // zeros.
  const std::string rows = PythonCsv(csv);
  EXPECT_NE(rows.find(RepTitle + "  112年度 流量收據 名單\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("收據編號|流量代號|流量名稱|金額|收據列印日期\n"), std::string::npos) << rows;
  // The name's quotes are doubled inside the formula: ="王""小""明".
  EXPECT_NE(rows.find("=\"000007\"|=\"0012\"|=\"王\"\"小\"\"明\"|1,335|=\"20240110\"\n"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("000008"), std::string::npos);
  EXPECT_NE(trans->MsgMo->toPlainText().toStdString().find("group by ReceiptNo"), std::string::npos);

  // The gift list as a workbook, read back by LibreOffice: data from row 4.
  trans->ExcelRg->SetItemIndex(3);
  // The answer for the save dialog is set before the click, because the dialog comes up during it.
  const std::string xlsx = start.Dir + "/gifts.xlsx";
  (*dlg).PickSave(xlsx);
  Click(Bn("RsReceipt_DetailExcelBn"));
  EXPECT_EQ(Messages().back(), xlsx + " 完成");
  const std::filesystem::path out = start.Dir + "/back";
  std::filesystem::create_directories(out);
  // The T: prefix in the cells read back marks text, so 000007 is shown to have kept its zeros.
  // Rows and columns count from 0: row 3 is the sheet's fourth.
  const auto cells = sheettest::ParseCsv(sheettest::ToCsv(xlsx, out));
  using sheettest::CellAt;
  EXPECT_EQ(CellAt(cells, 0, 2), "T:" + RepTitle + "  112年度 流量收據 明細清單");
  // Only the start is compared, as the rest depends on the day.
  EXPECT_EQ(CellAt(cells, 1, 0).rfind("T:單位名稱 : " + CoFullName + "  產生日期 : ", 0), 0u) << CellAt(cells, 1, 0);
  EXPECT_EQ(CellAt(cells, 2, 0), "T:收據編號");
  EXPECT_EQ(CellAt(cells, 2, 7), "T:傳票項號");
  EXPECT_EQ(CellAt(cells, 3, 0), "T:000007");
  EXPECT_EQ(CellAt(cells, 3, 1), "T:0012");
  EXPECT_EQ(CellAt(cells, 3, 5), "T: 1120801");
  EXPECT_EQ(CellAt(cells, 4, 0), "T:000007");
  // Three heading rows and the two gifts of receipt 000007; the individual receipt is left out
  // here too.
  EXPECT_EQ(cells.size(), 5u);

  // No rows.
  Ed("RsReceipt_YearEd")->setText("111");
  // The books hold no gift in 111, so the list ends with a message and not with a file name.
  Click(Bn("RsReceipt_ExcelBn"));
  EXPECT_EQ(Messages().back(), "沒有資料");
}

TEST_F(ReceiptPageTest, PageLayoutAndVoucherButton) {
  OpenReceipts();
  const auto problems = CheckPageLayout(trans->Page("ReportTs"), "statements_receipts_page");
  // The text behind << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_TRUE(std::filesystem::exists(ScreenshotPath("statements_receipts_page")));
  // 印收據 on the voucher page, after the voucher's 列印.
  ShowPage("ChkrTs");
  const auto voucher = CheckPageLayout(trans->Page("ChkrTs"), "statements_receipt_button_voucher_page");
  EXPECT_TRUE(voucher.empty()) << voucher.front();
  // Stops the test before the pointer is used in the checks that follow.
  ASSERT_TRUE(Bn("ReceiptPrnBn"));
  EXPECT_TRUE(Bn("ReceiptPrnBn")->isVisible());
  EXPECT_LT(trans->AcRepBn->geometry().right(), Bn("ReceiptPrnBn")->geometry().left());
  EXPECT_EQ(Bn("ReceiptPrnBn")->text(), QString::fromUtf8("印收據"));
  EXPECT_EQ(Bn("RsReceiptBn")->text(), QString::fromUtf8("年度 流量 收據 "));
}

TEST_F(ReceiptPageTest, TheNextRunFindsTheStamps) {
  OpenReceipts();
  Box("ReceiptA2Chk")->setChecked(false);
  Ed("RsReceipt_YearEd")->setText("112");
  ReceiptPaperName = "A4";
  PrintToPdf();
  Click(Bn("RsReceiptBn"));
  trans->close();

  // The next run of the program on the same folder.
  TransTest::TearDown();
  // Set ahead of Start, so the second run works on a fixed day.
  SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
  // These steps bring up the window without OpenReceipts, which would write the donors and
  // vouchers a second time.
  Start();
  MakeWindow();
  Show();
  ShowPage("SumTs");
  trans->SumPgc->setCurrentWidget(trans->Page("ReportTs"));
  Ed("RsReceipt_YearEd")->setText("112");
  trans->ExcelRg->SetItemIndex(4);
  Click(Bn("RsReceipt_ExcelBn"));
  const std::string csv = start.Dir + "/" + CoFullName + " 112年度 流量收據 名單 (" + Trim(TodayYmd) + ").csv";
  const std::string rows = PythonCsv(csv);
  // The match ends after the amount because the print date follows. 1,250 shows that the stamps on
  // both vouchers were found.
  EXPECT_NE(rows.find("=\"000001\"|=\"0012\"|=\"王小明\"|1,250|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("=\"000002\"|=\"0013\"|=\"李大華\"|500|"), std::string::npos) << rows;
}

TEST_F(ReceiptPageTest, PerDonorAmountsPrintTheYearWrittenBack) {
  OpenReceipts();
  PrintToPdf();
  Ed("RsReceipt_YearEd")->setText("112");
  Click(Bn("RsDetail_PrnBn"));
  // The year comes back padded to four characters, the form in which the voucher dates begin.
  EXPECT_EQ(TextOf("RsReceipt_YearEd"), " 112");
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string pdf = report_test::PdfToText(pdfs[0]);
  EXPECT_NE(pdf.find("年度流量明細表"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("王小明"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("李大華"), std::string::npos) << pdf;
  EXPECT_EQ(RepFlowMnyForm, nullptr);  // made for the print and released
}

TEST_F(ReceiptPageTest, AnnualRunIsALongJobThatCountsItsPages) {
  OpenReceipts();
  Box("ReceiptA2Chk")->setChecked(false);
  Ed("RsReceipt_YearEd")->setText("112");
  ReceiptPaperName = "A4";
  PrintToPdf();
  const QString caption = trans->windowTitle();
  bool busy = false;
  QString during;
  // The PDF hook is copied before it is replaced, so the new one can call it and output still goes
  // to a file.
  auto toPdf = printing::ReportPrepareHook;
  // After the layout and before the pages are painted, the caption shows the pages counted.
  printing::ReportPrepareHook = [&](report::Report& rep) {
    toPdf(rep);
    auto inner = rep.beforeOutput;
    // inner is captured by copy because the outer hook has returned by the time this runs; the
    // other captures are locals of the test, which outlive the click. An earlier handler still
    // runs and its answer is passed on.
    rep.beforeOutput = [&, inner](report::Report& r) {
      busy = TJobGuard::Busy();
      during = trans->windowTitle();
      return inner ? inner(r) : true;
    };
  };
  Click(Bn("RsReceiptBn"));
  ASSERT_EQ(pdfs.size(), 1u);
  // busy stays false if the handler did not run, so this also proves that it was called.
  EXPECT_TRUE(busy);
  EXPECT_TRUE(during.contains(QString::fromUtf8("年度收據"))) << during.toStdString();
  EXPECT_TRUE(during.contains(QString::fromUtf8("頁"))) << during.toStdString();
  // Caption, guard and page callback must all be back as before, or the next job would start from
  // this one's state.
  EXPECT_EQ(trans->windowTitle(), caption);
  EXPECT_FALSE(TJobGuard::Busy());
  EXPECT_FALSE(report::Report::PageStarted);
}
