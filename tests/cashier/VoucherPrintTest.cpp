// 列印憑單 on real tables, read back from the PDF and the page model: the date range, the
// voucher numbers, the date-time box, the paper, and the headers' range afterwards.
#include <QCheckBox>

#include "foundation/CompanyLoad.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "tests/cashier/PrintFixture.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace {

class IoVoucherPrintTest : public IoPrintTest {
 protected:
  // Days 1 to 6 of June 109, vouchers 1 to 3 on each of days 1 and 5, one on the others;
  // each voucher has one line whose note names it.
  void Books() {
    Start();
    AddCashCompany("1", "青松");
    for (int day = 1; day <= 6; ++day) {
      const std::string date = " 109060" + std::to_string(day);
      const int n = day == 1 || day == 5 ? 3 : 1;
      for (int no = 1; no <= n; ++no) {
        Header(date, no, "收", std::to_string(100 * no));
        Line({date, no, 1, "收", "現收", "借", "+", std::to_string(100 * no), "1101", Note(day, no)});
      }
    }
    Show();
    io->Io_noPreviewChk->setChecked(true);
  }
  static std::string Note(int day, int no) { return "V" + std::to_string(day) + "-" + std::to_string(no); }
  void Range(const char* from, const char* to, const char* n1, const char* n2) {
    io->IoDateEd1->setText(from);
    io->IoDateEd2->setText(to);
    io->IoRptStartNoEd->setText(n1);
    io->IoRptEndNoEd->setText(n2);
  }
  // The vouchers of the last print, one note per page in page order.
  std::vector<std::string> PageNotes() {
    std::vector<std::string> out;
    if (pdfs.empty() || models.back().pages.empty()) return out;
    const auto pages = report_test::PdfPages(pdfs.back().string());
    for (const std::string& page : pages) {
      std::string notes;
      for (int day = 1; day <= 6; ++day)
        for (int no = 1; no <= 3; ++no)
          if (page.find(Note(day, no)) != std::string::npos) notes += (notes.empty() ? "" : ",") + Note(day, no);
      if (!notes.empty()) out.push_back(notes);
    }
    return out;
  }
};

TEST_F(IoVoucherPrintTest, RangeNumbersDateAndPaper) {
  Books();
  EXPECT_EQ(io->IoDateEd1->text().toStdString(), TodayYmd) << "today at creation";
  struct Case {
    const char *from, *to, *n1, *n2;
    std::vector<std::string> pages;
  } cases[] = {
      {"1090601", "1090605", "", "",
       {"V1-1", "V1-2", "V1-3", "V2-1", "V3-1", "V4-1", "V5-1", "V5-2", "V5-3"}},
      {"1090601", "1090606", "2", "3", {"V1-2", "V1-3", "V5-2", "V5-3"}},
      {"1090601", "1090606", "2", "", {}},
  };
  for (const Case& c : cases) {
    Range(c.from, c.to, c.n1, c.n2);
    const size_t before = models.size();
    io->IoRptBn->click();
    ASSERT_EQ(models.size(), before + 1) << c.from << ::testing::PrintToString(Messages());
    EXPECT_EQ(PageNotes(), c.pages) << c.from << " " << c.n1 << ".." << c.n2;
    EXPECT_EQ(dm->Io_.RecordCount(), 10) << "afterwards the whole pair";
  }
  EXPECT_TRUE(models.back().pages.empty()) << "a start number with a blank end prints nothing";

  // The header: title, date and time as the voucher-print box says; the footer text.
  Range("1090602", "1090602", "", "");
  io->IoRep_DateChk->setChecked(true);
  CoRepFoot = "會計 出納";
  io->IoRptBn->click();
  const report::Page& withDate = models.back().pages.at(0);
  ASSERT_NE(withDate.FindText(RepTitle + " 出納憑單"), nullptr);
  EXPECT_NE(withDate.FindControl("IoRep_DateOb"), nullptr);
  EXPECT_NE(withDate.FindText("會計 出納"), nullptr) << "the footer on the last page too";
  EXPECT_NE(withDate.FindText("100"), nullptr);
  io->IoRep_DateChk->setChecked(false);
  io->IoRptBn->click();
  EXPECT_EQ(models.back().pages.at(0).FindControl("IoRep_DateOb"), nullptr);
  EXPECT_EQ(models.back().paper.kind, report::Paper::Kind::A4);

  // The voucher paper is taken from the settings page when it is left.
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->ManPgc->setCurrentWidget(io->Page("BatchTs"));
  io->IoRepRg->SetItemIndex(4);
  io->ManPgc->setCurrentWidget(io->Page("MsgTs"));
  ASSERT_EQ(IoRepPaperName, "A5");
  io->IoRptBn->click();
  EXPECT_EQ(models.back().paper.kind, report::Paper::Kind::A5);

  // A wrong date: the message and no print.
  Range("1090601", "1091399", "", "");
  (*dlg).Clear();
  const size_t before = models.size();
  io->IoRptBn->click();
  EXPECT_EQ(models.size(), before);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Wrong Date"), std::string::npos);
}

TEST_F(IoVoucherPrintTest, VoucherPageFits) {
  Books();
  io->Pgc->setCurrentWidget(io->Page("IoTs"));
  QApplication::processEvents();
  const auto problems = CheckPageLayout(io->Page("IoTs"), "Io_IoTs_Print");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
