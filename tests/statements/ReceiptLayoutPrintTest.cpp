// The receipt layout that the page's 年度 流量 收據 and the voucher page's 印收據 print in,
// found on the paper that comes out: the narrow layout for the organisation code qzvn whatever
// 兩聯 says; without it, layout A for the annual certificates and the two-copy form (the
// donor's copy only) for an individual receipt.
#include <QApplication>
#include <QCheckBox>
#include <QPrinter>
#include <QProcess>
#include <QTimer>

#include "foundation/PaperSet.h"
#include "foundation/ReceiptDlg.h"
#include "foundation/RepSettings.h"
#include "printing/RepHost.h"
#include "tests/statements/StatementBooks.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace {

class ReceiptLayoutPrintTest : public StatementBooksTest {
 protected:
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    ReceiptTp = "1";
    StatementBooksTest::TearDown();
  }
  void OpenBooks() {
    Open([&] {
      for (const char* no : {"0012", "0013"})
        AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", no}, {"FlowName", std::string("信徒") + no},
                           {"City", "台中市"}, {"Road", "公園路1號"}, {"Zcode", "400"}});
      Header("1", " 1120301", 1);
      Entry("1", " 1120301", 1, 1, "4101", "貸", 1000, {{FldFlowNo, "0012"}, {FldFlowName, "信徒0012"}});
      Entry("1", " 1120301", 1, 2, "4101", "貸", 500, {{FldFlowNo, "0013"}, {FldFlowName, "信徒0013"}});
      Entry("1", " 1120301", 1, 3, "1101", "借", 1500);
    });
    ReceiptPaperName = "A4";
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      pdfs.push_back(start.Dir + "/receipt" + std::to_string(pdfs.size() + 1) + ".pdf");
      printer->setOutputFileName(QString::fromStdString(pdfs.back()));
      rep.SetPrinter(printer.get());
    };
    trans->noPreviewChk->setChecked(true);
  }
  // 年度 流量 收據 for ROC 112 as 2023.
  void PrintAnnual() {
    ShowPage("SumTs");
    trans->SumPgc->setCurrentWidget(trans->Page("ReportTs"));
    trans->findChild<QCheckBox*>("RsReceipt_NewNoChk")->setChecked(true);
    trans->findChild<QCheckBox*>("RsReceipt_YearNo4Chk")->setChecked(true);
    trans->findChild<QLineEdit*>("RsReceipt_YearEd")->setText("112");
    Click(trans->findChild<QPushButton*>("RsReceiptBn"));
  }
  // 印收據 on the voucher page, on the voucher's first entry; whileOpen runs once the print
  // has begun (a modal dialog is up).
  void PrintIndividual(const std::function<void()>& whileOpen = {}) {
    ShowPage("ChkrTs");
    ASSERT_TRUE(ac->Ac_.Locate("CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo,
                               {db::Value("1"), db::Value("A"), db::Value(" 1120301"), db::Value(1)}));
    ASSERT_TRUE(ac->AcChkr_.Locate(FldAcItemNo, {db::Value(1)}));
    if (whileOpen) QTimer::singleShot(0, whileOpen);
    Click(trans->findChild<QPushButton*>("ReceiptPrnBn"));
  }
  // "width x height" of the PDF's first page in points.
  static std::string PageSize(const std::string& pdf) {
    QProcess p;
    p.start("pdfinfo", {QString::fromStdString(pdf)});
    p.waitForFinished(30000);
    const std::string info = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    const size_t at = info.find("Page size:");
    if (at == std::string::npos) return "";
    std::string line = info.substr(at + 10, info.find('\n', at) - at - 10);
    return Trim(line.substr(0, line.find("pts")));
  }
  std::string PdfText(size_t i) { return i < pdfs.size() ? report_test::PdfToText(pdfs[i]) : ""; }

  std::unique_ptr<QPrinter> printer;
  std::vector<std::string> pdfs;
};

}  // namespace

TEST_F(ReceiptLayoutPrintTest, QzvnPrintsBothInTheNarrowLayoutWhateverTwoCopiesSays) {
  OpenBooks();
  ReceiptTp = "qzvn";
  trans->findChild<QCheckBox*>("ReceiptA2Chk")->setChecked(true);
  PrintAnnual();
  // The annual print takes the receipt paper, with the narrow layout's address and no captions.
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_EQ(PageSize(pdfs[0]), "595 x 842");
  EXPECT_NE(PdfText(0).find("台中市"), std::string::npos) << PdfText(0);
  EXPECT_EQ(PdfText(0).find("收執聯"), std::string::npos);
  EXPECT_EQ(PdfText(0).find("茲收到"), std::string::npos);
  dlg->Type("NTD").Type("1").Type("").Type(" 1120301").Type("QZ000100");
  PrintIndividual();
  ASSERT_EQ(pdfs.size(), 2u);
  EXPECT_EQ(PageSize(pdfs[1]), "612 x 252");  // 215.9 × 88.9 mm
  EXPECT_NE(PdfText(1).find("NTD 1,000"), std::string::npos) << PdfText(1);
  EXPECT_EQ((*dlg).Log().front().caption, "幣別縮寫");
}

TEST_F(ReceiptLayoutPrintTest, WithoutTwoCopiesAnnualInLayoutAIndividualInTheTwoCopyForm) {
  OpenBooks();
  trans->findChild<QCheckBox*>("ReceiptA2Chk")->setChecked(false);
  PrintAnnual();
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_EQ(PageSize(pdfs[0]), "595 x 842");  // A4
  EXPECT_NE(PdfText(0).find("茲收到"), std::string::npos);
  EXPECT_EQ(PdfText(0).find("收執聯"), std::string::npos);
  bool answered = false;
  PrintIndividual([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TReceiptDlgForm*>(w); d && d->isVisible()) {
        d->NoEd()->setText("2023000041");
        d->OkBn()->click();
        answered = true;
      }
  });
  ASSERT_TRUE(answered);
  ASSERT_EQ(pdfs.size(), 2u);
  const std::string pdf = PdfText(1);
  EXPECT_NE(pdf.find("收執聯"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("存根聯"), std::string::npos);
  EXPECT_EQ(Rows("select ReceiptNo, ReceiptTp from AcChkr where 傳票日期 = ' 1120301' and 傳票項號 = 1"),
            (std::vector<std::string>{"000001|Y"}));  // the annual number kept by the receipt
}
