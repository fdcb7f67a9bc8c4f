// Layouts B and C printed into PDF, read back with pdftotext and checked in the page model.
#include "printing/AcRepB.h"
#include "printing/AcRepC.h"

#include "printing/AcRepA.h"
#include "tests/printing/VoucherPrintFixture.h"

using report::MmToUnits;

namespace {

// Prints layout B, where the paper height decides how many entries a page takes, unlike the set
// number of lines in layouts A and C.
class AcRepBTest : public VoucherPrintTest {
 protected:
  void SetUp() override {
    VoucherPrintTest::SetUp();
    host.paper = "A4中一刀";  // 148.5 mm high, 210 mm wide
    form.AcRep.SetPrinter(&printer);
  }
  TAcRepBForm form;
};

// The running debit / credit totals of Entries(n) after k entries.
std::pair<double, double> Sums(int k) {
  double d = 0, c = 0;
  for (int i = 1; i <= k; ++i) (i % 2 ? d : c) += 100.0 * i;
  return {d, c};
}

}  // namespace

TEST_F(AcRepBTest, TwentyEntriesBreakWhereThePageIsFullWithRunningTotalsInEveryFooter) {
  auto entries = Entries(20);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].remark = "備註" + std::to_string(i + 1);
    entries[i].note = "摘要" + std::to_string(i + 1);
  }
  // Values far from the margins the layout uses, so that the line count and the two position
  // checks below would fail if the settings were taken up.
  host.texts["AcRep_TopMarginEd"] = "20";
  host.texts["AcRep_BottomMarginEd"] = "20";
  Voucher(" 1130105", 3, entries, "", 7);
  Wire();
  // Both are globals that an earlier test may have changed. They are reset so that the checks at
  // the end show that calling Print on the report itself leaves them alone.
  AcRepPrinted = false;
  AcRepPrintCount = 0;
  ASSERT_TRUE(form.AcRep.Print());
  const auto& m = form.AcRep.Model();
  ASSERT_EQ(m.pages.size(), 2u);
  const size_t first = Of(m.pages[0], "AcRep_NameLb").size();
  // The page between the margins, the header and the footer, in 7 mm lines.
  EXPECT_EQ(first, static_cast<size_t>((m.pageHeight - MmToUnits(3) - MmToUnits(25) - MmToUnits(10)) / MmToUnits(7)));
  EXPECT_EQ(m.pageHeight, MmToUnits(148.5));
  EXPECT_EQ(first + Of(m.pages[1], "AcRep_NameLb").size(), 20u);
  const std::string caption = "合" + std::string(36, ' ') + "計";
  for (int p = 0; p < 2; ++p) {
    const auto& page = m.pages[p];
    // The footer of page one shows the sums so far, 6,400 and 5,600 after 15 entries; page two
    // shows those of all 20, 10,000 and 11,000.
    const auto [d, c] = Sums(p == 0 ? static_cast<int>(first) : 20);
    EXPECT_EQ(Of(page, "AcRep_NextLb"), std::vector<std::string>{caption});
    EXPECT_EQ(Of(page, "AcRep_DmnySumLb"), std::vector<std::string>{FormatMoney(d)}) << p;
    EXPECT_EQ(Of(page, "AcRep_CmnySumLb"), std::vector<std::string>{FormatMoney(c)}) << p;
    EXPECT_TRUE(Of(page, "AcRep_NoLb").empty());
    // Margins 3 and 0 mm whatever the settings say.
    EXPECT_NEAR(ItemsOf(page, "AcRep_YearLb")[0]->box.y, MmToUnits(3) + MmToUnits(5.6), 0.01);
    // The footer is 10 mm high and ends at the paper's lower edge, whether or not the lines above
    // it fill the page.
    EXPECT_NEAR(ItemsOf(page, "AcRep_NextLb")[0]->box.y, m.pageHeight - MmToUnits(10) + MmToUnits(2), 0.01);
  }
  // The note column of this layout takes the remark; the note itself must not turn up in the PDF
  // either.
  EXPECT_EQ(Of(m.pages[0], "AcRep_NoteLb")[0], "備註1");
  EXPECT_EQ(Of(m.pages[0], "AcRep_YearLb"), std::vector<std::string>{" 113"});
  EXPECT_EQ(Of(m.pages[0], "AcRep_MonLb"), std::vector<std::string>{"01"});
  EXPECT_EQ(Of(m.pages[0], "AcRep_DayLb"), std::vector<std::string>{"05"});
  // The year and month with the month number 7 in three digits, not the voucher number 3. The
  // second page has no "-2" here.
  EXPECT_EQ(Of(m.pages[1], "AcRep_PieceNoLb"), std::vector<std::string>{" 11301007"});
  EXPECT_FALSE(AcRepPrinted);
  EXPECT_EQ(AcRepPrintCount, 0);
  const auto pdf = PdfPagesNoBlanks();
  ASSERT_EQ(pdf.size(), 2u);
  EXPECT_NE(pdf[0].find("備註1"), std::string::npos);
  EXPECT_EQ(pdf[0].find("摘要1"), std::string::npos);
  EXPECT_NE(pdf[1].find("11301007"), std::string::npos);
}

// The second voucher closes at 70, not at 170: the running sums start again with each voucher.
TEST_F(AcRepBTest, EachVoucherOnItsOwnPagesWithItsOwnTotals) {
  Voucher(" 1130105", 1, Entries(2));
  Voucher(" 1130105", 2, {{"1101", "D", 70}, {"4101", "貸", 70}});
  Wire();
  ASSERT_TRUE(form.AcRep.Print());
  const auto& m = form.AcRep.Model();
  ASSERT_EQ(m.pages.size(), 2u);
  EXPECT_EQ(Of(m.pages[0], "AcRep_DmnySumLb"), std::vector<std::string>{"100"});
  EXPECT_EQ(Of(m.pages[1], "AcRep_DmnySumLb"), std::vector<std::string>{"70"});
  EXPECT_EQ(Of(m.pages[1], "AcRep_CmnySumLb"), std::vector<std::string>{"70"});
  EXPECT_EQ(Of(m.pages[1], "AcRep_DmnyLb"), std::vector<std::string>{"70"});
}

namespace {

// Prints layout C, which has a set number of lines and opens a follow-on page with the sums
// brought forward.
class AcRepCTest : public VoucherPrintTest {
 protected:
  void SetUp() override {
    VoucherPrintTest::SetUp();
    host.paper = "中一刀";
    form.AcRep.SetPrinter(&printer);
  }
  const report::PageModel& Print() {
    Wire();
    form.PrintVouchers();
    return form.AcRep.Model();
  }
  TAcRepCForm form;
};

}  // namespace

// Nine entries fill page one and leave 2,500 debit and 2,000 credit. Page two begins with these
// sums, then prints entry 10, a credit of 1,000, and closes at 2,500 and 3,000.
TEST_F(AcRepCTest, TenEntriesAtNineLinesBringTheSumsForwardOntoPageTwo) {
  host.texts["AcRep_LinesPerPageEd"] = "9";
  auto entries = Entries(10);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].note = "摘" + std::to_string(i + 1);
    entries[i].remark = "註";
  }
  Voucher(" 1130105", 5, entries);
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 2u);
  const auto &p1 = m.pages[0], &p2 = m.pages[1];
  EXPECT_EQ(Of(p1, "AcRep_NameLb").size(), 9u);
  // Note and remark are joined in one cell, unlike in layout B.
  EXPECT_EQ(Of(p1, "AcRep_NoteLb").front(), "摘1註");
  const auto [d9, c9] = Sums(9);
  EXPECT_EQ(Of(p1, "AcRep_DmnySumLb"), std::vector<std::string>{FormatMoney(d9)});
  EXPECT_EQ(Of(p1, "AcRep_CmnySumLb"), std::vector<std::string>{FormatMoney(c9)});
  EXPECT_EQ(Of(p2, "AcRep_NoteLb"), (std::vector<std::string>{"承上頁", "摘10註"}));
  // The brought-forward sums stand in the same columns as the entries, so they come first among
  // the page's amounts.
  EXPECT_EQ(Of(p2, "AcRep_DmnyLb").front(), FormatMoney(d9));
  EXPECT_EQ(Of(p2, "AcRep_CmnyLb"), (std::vector<std::string>{FormatMoney(c9), "1,000"}));
  EXPECT_EQ(Of(p2, "AcRep_NameLb"), std::vector<std::string>{"科目4101"});
  // The brought-forward line is the first line under the header.
  EXPECT_LT(ItemsOf(p2, "AcRep_NoteLb")[0]->box.y, ItemsOf(p2, "AcRep_NoteLb")[1]->box.y);
  const auto [d10, c10] = Sums(10);
  EXPECT_EQ(Of(p2, "AcRep_CmnySumLb"), std::vector<std::string>{FormatMoney(c10)});
  EXPECT_EQ(Of(p2, "AcRep_DmnySumLb"), std::vector<std::string>{FormatMoney(d10)});
  EXPECT_EQ(Of(p1, "AcRep_PgnoLb"), std::vector<std::string>{"1"});
  EXPECT_EQ(Of(p2, "AcRep_PgnoLb"), std::vector<std::string>{"2"});
  // The number leaves out the year: month and day 0105, then the voucher number 005.
  EXPECT_EQ(Of(p1, "AcRep_PieceNoLb"), std::vector<std::string>{"0105005"});
  const auto pdf = PdfPagesNoBlanks();
  ASSERT_EQ(pdf.size(), 2u);
  EXPECT_NE(pdf[1].find("承上頁"), std::string::npos);
  EXPECT_NE(pdf[0].find("0105005"), std::string::npos);
}

// Nine entries just fill the page, so no second page with a brought-forward line may follow. The
// next voucher counts its pages from 1 again.
TEST_F(AcRepCTest, ExactlyAFullPageAndPageNumbersPerVoucher) {
  host.texts["AcRep_LinesPerPageEd"] = "0";  // counts as 9
  Voucher(" 1130105", 1, Entries(9));
  Voucher(" 1130105", 2, Entries(2));
  const auto& m = Print();
  EXPECT_EQ(form.LinesPerPage(), 9);
  ASSERT_EQ(m.pages.size(), 2u);
  EXPECT_EQ(Of(m.pages[0], "AcRep_NameLb").size(), 9u);
  for (const auto& p : m.pages) {
    EXPECT_EQ(Of(p, "AcRep_PgnoLb"), std::vector<std::string>{"1"});
    for (const auto& t : Of(p, "AcRep_NoteLb")) EXPECT_NE(t, "承上頁");
  }
  EXPECT_EQ(Of(m.pages[1], "AcRep_DmnySumLb"), std::vector<std::string>{"100"});
}

TEST_F(AcRepCTest, TopMarginBlankOrNoNumber) {
  Voucher(" 1130105", 1, Entries(2));
  host.texts["AcRep_TopMarginEd"] = "";
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 1u);
  // A blank margin is accepted and puts the date 9.91 + 12 = 21.91 mm from the top, whereas text
  // that is no number is refused below.
  EXPECT_NEAR(ItemsOf(m.pages[0], "AcRep_DateEd")[0]->box.y, MmToUnits(9.91) + MmToUnits(12), 0.01);
  // The first print left a PDF behind. Unless it is removed, the last check could not tell that
  // the refused print wrote none.
  QFile::remove(QString::fromStdString(Pdf()));
  host.texts["AcRep_TopMarginEd"] = "x";
  const int runs = form.AcRep.RunCount();
  EXPECT_THROW(form.PrintVouchers(), EConvertError);
  // The unchanged count shows that the bad margin is noticed before the report starts to run.
  EXPECT_EQ(form.AcRep.RunCount(), runs);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Pdf())));
}
