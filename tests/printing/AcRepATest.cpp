// Layout A and A with quantities: the feeder on its own, then whole prints into PDF, read
// back with pdftotext and checked in the page model.
#include "printing/AcRepA.h"

#include "foundation/RepSettings.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/TextMeasure.h"
#include "tests/fixtures/LayoutCheck.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include "tests/printing/VoucherPrintFixture.h"

using report::MmToUnits;

namespace {

// A voucher of n entries as the feeder sees it.
class CountCursor : public TAcRepALines::Cursor {
 public:
  explicit CountCursor(int n) : n_(n) {}
  bool First() override {
    // The position becomes 1 even when there are no entries; the return value alone tells an empty
    // voucher, and Next and Follows then give false because 1 is not below 0.
    at_ = 1;
    return n_ > 0;
  }
  bool Next() override {
    // At the last entry the position stays where it is, so a further call gives false again.
    if (at_ >= n_) return false;
    ++at_;
    return true;
  }
  // Looks ahead without moving, so the feeder can ask whether another entry comes while the
  // current one is still being printed.
  bool Follows() override { return at_ < n_; }
  int at_ = 0;

 private:
  int n_;
};

// Runs the feeder as the report does for one voucher of n entries (each worth 10 on the
// debit side): 'H' page header, 'E' entry, 'F' filler, 'T' total line.
std::string Feed(TAcRepALines& lines, int n, std::vector<double>* totals = nullptr) {
  CountCursor c(n);
  std::string out;
  // The order matters: the report is opened, then the voucher, and the body band is reported as
  // printed before the first NeedData. The body band has opened the first page by then.
  lines.ReportStart();
  lines.VoucherStart();
  lines.BodyPrinted();
  // The header letter waits until NeedData has promised a line. A voucher without entries
  // therefore gives an empty string and not "H".
  bool newPage = true;
  while (lines.NeedData(c)) {
    if (newPage) {
      lines.PageStart();
      out += 'H';
      newPage = false;
    }
    if (lines.TotalLine) {
      out += 'T';
      // Read while the total line is the current band, so it holds the sum as that page would
      // print it.
      if (totals) totals->push_back(lines.RunDebitTotal);
      lines.Line(0, 0);
    } else if (lines.FillerLine) {
      out += 'F';
      // The filler is counted as a line with no money; only its place on the page matters.
      lines.Line(0, 0);
    } else {
      out += 'E';
      lines.Line(10, 0);
    }
    // AfterBand tells whether the page is finished; the header of the next one is written only if
    // the loop goes round again.
    newPage = lines.AfterBand(c);
    if (out.size() > 200) break;  // a feeder that never ends
  }
  return out;
}

}  // namespace

// The string holds one letter for each band. With 3 lines a page, 4 entries give HEEET for the
// full first page and HEFFT for the second: one entry, two fillers to reach three lines, then the
// total. A full last page gets no filler and no extra page follows it.
TEST(AcRepALines, PagesOfAVoucher) {
  struct Case {
    int lpp, entries;
    const char* bands;
  } cases[] = {
      {3, 0, ""},  // header only: the body band opened the page, no line follows
      {3, 1, "HEFFT"},
      {3, 3, "HEEET"},
      {3, 4, "HEEETHEFFT"},
      {3, 7, "HEEETHEEETHEFFT"},
      {1, 2, "HETHET"},
  };
  for (const Case& c : cases) {
    TAcRepALines lines(c.lpp);
    EXPECT_EQ(Feed(lines, c.entries), c.bands) << c.lpp << " lines, " << c.entries << " entries";
  }
}

TEST(AcRepALines, TotalsCarryOverAndFillersAddNothing) {
  TAcRepALines lines(3);
  std::vector<double> totals;
  Feed(lines, 4, &totals);
  // Three entries of 10 close page one at 30. The fourth brings page two to 40, and the two
  // fillers below it leave that sum alone; the second total is thus a running one, not the 10 of
  // its own page.
  EXPECT_EQ(totals, (std::vector<double>{30, 40}));
  EXPECT_EQ(lines.PageInVoucher, 2);
}

// One entry on a nine-line page is followed by eight fillers and the total. The text form follows
// the same rule: "abc" is no number and "0" is below one, so both give 9, while "12" is taken as
// it is.
TEST(AcRepALines, LinesPerPageBelowOneCountsAsNine) {
  for (int n : {0, -3}) {
    TAcRepALines lines(n);
    EXPECT_EQ(lines.LinesPerPage(), 9);
    EXPECT_EQ(Feed(lines, 1), "HEFFFFFFFFT");
  }
  EXPECT_EQ(AcRepLinesPerPageOf("abc"), 9);
  EXPECT_EQ(AcRepLinesPerPageOf("0"), 9);
  EXPECT_EQ(AcRepLinesPerPageOf("12"), 12);
}

// The side of an entry may be written in Chinese or as a letter, and both spellings have to land
// in the same column.
TEST(AcRepALines, DebitSide) {
  EXPECT_TRUE(AcRepDebitSide("借"));
  EXPECT_TRUE(AcRepDebitSide("D"));
  EXPECT_FALSE(AcRepDebitSide("貸"));
  EXPECT_FALSE(AcRepDebitSide("C"));
}

namespace {

// Prints whole vouchers of layout A through the form. The tests add vouchers and set the host's
// boxes and texts first, then call Print and look controls up by name in the page model it
// returns.
class AcRepATest : public VoucherPrintTest {
 protected:
  void SetUp() override {
    VoucherPrintTest::SetUp();
    // Three lines a page let a fourth entry force a second page. Set after the base SetUp, so that
    // it has the last word; a test that needs another count overwrites it.
    host.texts["AcRep_LinesPerPageEd"] = "3";
    form.AcRep.SetPrinter(&printer);
  }
  const report::PageModel& Print() {
    // Wire comes before each print, after the test has put its settings and vouchers in place.
    Wire();
    form.PrintVouchers();
    return form.AcRep.Model();
  }
  // Top of the band each text of the control stands in (the label sits 0.3 mm below it).
  static std::vector<double> Tops(const report::Page& p, const std::string& control) {
    std::vector<double> out;
    for (auto* t : ItemsOf(p, control)) out.push_back(t->box.y);
    return out;
  }
  TAcRepAForm form;
};

}  // namespace

TEST_F(AcRepATest, ExactlyAFullPageClosesWithItsTotalsAndNoFiller) {
  Voucher(" 1130105", 1, {{"1101", "借", 300}, {"4101", "貸", 100}, {"4102", "貸", 200}});
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 1u);
  const auto& p = m.pages[0];
  // Three entries fill the three lines, so the closing total has to stand on this page and not
  // open another.
  EXPECT_EQ(Of(p, "AcRep_NoLb"), (std::vector<std::string>{"1101", "4101", "4102"}));
  EXPECT_EQ(Of(p, "AcRep_NextLb"), std::vector<std::string>{"合  計"});
  EXPECT_EQ(Of(p, "AcRep_DmnySumLb"), std::vector<std::string>{"300"});
  EXPECT_EQ(Of(p, "AcRep_CmnySumLb"), std::vector<std::string>{"300"});
  EXPECT_EQ(Of(p, "AcRep_PieceNoLb"), std::vector<std::string>{" 1130105001"});
  EXPECT_EQ(Of(p, "AcRep_PrevLb"), std::vector<std::string>{});
  // The total line follows the third entry line directly.
  const auto codes = Tops(p, "AcRep_NoLb");
  // From the third code label to the total label is one line of 6.4 mm, less the 0.3 mm by which
  // the code label sits below its band, plus 0.5 mm for the total label: 6.6 mm. A filler in
  // between would add another 6.4 mm.
  EXPECT_NEAR(ItemsOf(p, "AcRep_NextLb")[0]->box.y - codes[2], MmToUnits(6.4) - MmToUnits(0.3) + MmToUnits(0.5), 1.01);
  EXPECT_EQ(AcRepPrintCount, 1);
  // A direct print sets this flag; after the preview in the last test it is false, although the
  // count is 1 there too.
  EXPECT_TRUE(AcRepPrinted);
  EXPECT_EQ(AcRepLinesPerPage, 3);
  const auto pdf = PdfPagesNoBlanks();
  ASSERT_EQ(pdf.size(), 1u);
  EXPECT_NE(pdf[0].find("青松教會會計傳票"), std::string::npos);
  // The label reads "合  計" in the model, but the PDF text is compared with its blanks taken out.
  EXPECT_NE(pdf[0].find("合計"), std::string::npos);
  EXPECT_EQ(pdf[0].find("轉下頁"), std::string::npos);
}

// The first three entries give 100 + 200 = 300 debit and 250 credit, which page one carries over.
// Page two brings both sums forward, adds the credit of 50 and closes at 300 on each side.
TEST_F(AcRepATest, OneEntryMoreCarriesTheSumsToASecondPage) {
  Voucher(" 1130105", 7, {{"1101", "借", 100}, {"1102", "借", 200}, {"4101", "貸", 250}, {"4102", "貸", 50}});
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 2u);
  const auto &p1 = m.pages[0], &p2 = m.pages[1];
  EXPECT_EQ(Of(p1, "AcRep_NoLb").size(), 3u);
  EXPECT_EQ(Of(p1, "AcRep_NextLb"), std::vector<std::string>{"轉下頁"});
  EXPECT_EQ(Of(p1, "AcRep_DmnySumLb"), std::vector<std::string>{"300"});
  EXPECT_EQ(Of(p1, "AcRep_CmnySumLb"), std::vector<std::string>{"250"});
  // The number is the date followed by the voucher number in three digits; a voucher's second page
  // adds "-2", its first page adds nothing.
  EXPECT_EQ(Of(p2, "AcRep_PieceNoLb"), std::vector<std::string>{" 1130105007-2"});
  EXPECT_EQ(Of(p2, "AcRep_PrevLb"), std::vector<std::string>{"承上頁"});
  EXPECT_EQ(Of(p2, "AcRep_DmnySum1Lb"), std::vector<std::string>{"300"});
  EXPECT_EQ(Of(p2, "AcRep_CmnySum1Lb"), std::vector<std::string>{"250"});
  EXPECT_EQ(Of(p2, "AcRep_NoLb"), std::vector<std::string>{"4102"});
  EXPECT_EQ(Of(p2, "AcRep_NextLb"), std::vector<std::string>{"合  計"});
  EXPECT_EQ(Of(p2, "AcRep_DmnySumLb"), std::vector<std::string>{"300"});
  EXPECT_EQ(Of(p2, "AcRep_CmnySumLb"), std::vector<std::string>{"300"});
  // One entry and two fillers stand above the total line.
  EXPECT_NEAR(ItemsOf(p2, "AcRep_NextLb")[0]->box.y - Tops(p2, "AcRep_NoLb")[0],
              3 * MmToUnits(6.4) - MmToUnits(0.3) + MmToUnits(0.5), 1.01);
  EXPECT_EQ(Of(p1, "AcRep_FootLb"), std::vector<std::string>{"核准    覆核    製單"});
  const auto pdf = PdfPagesNoBlanks();
  ASSERT_EQ(pdf.size(), 2u);
  EXPECT_NE(pdf[0].find("轉下頁"), std::string::npos);
  EXPECT_NE(pdf[1].find("承上頁"), std::string::npos);
  EXPECT_NE(pdf[1].find("1130105007-2"), std::string::npos);
}

// One page for the voucher without entries, two for the four entries at three lines a page, and
// one for the last voucher make four.
TEST_F(AcRepATest, EveryVoucherStartsAPageAndAVoucherWithoutEntriesPrintsItsHeaderOnly) {
  Voucher(" 1130105", 1, {});
  Voucher(" 1130105", 2, Entries(4));
  Voucher(" 1130106", 1, Entries(2));
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 4u);
  EXPECT_EQ(Of(m.pages[0], "AcRep_PieceNoLb"), std::vector<std::string>{" 1130105001"});
  EXPECT_TRUE(Of(m.pages[0], "AcRep_NoLb").empty());
  EXPECT_TRUE(Of(m.pages[0], "AcRep_NextLb").empty());
  EXPECT_EQ(Of(m.pages[0], "AcRep_NoTLb"), std::vector<std::string>{"科目"});
  EXPECT_EQ(Of(m.pages[1], "AcRep_PieceNoLb"), std::vector<std::string>{" 1130105002"});
  EXPECT_EQ(Of(m.pages[2], "AcRep_PieceNoLb"), std::vector<std::string>{" 1130105002-2"});
  EXPECT_EQ(Of(m.pages[3], "AcRep_PieceNoLb"), std::vector<std::string>{" 1130106001"});
  // The voucher before it ran over two pages, but nothing of its carry may reach this one: no
  // brought-forward line, and a debit sum of only its own first entry, 100.
  EXPECT_TRUE(Of(m.pages[3], "AcRep_PrevLb").empty());
  EXPECT_EQ(Of(m.pages[3], "AcRep_DmnySumLb"), std::vector<std::string>{"100"});
}

// With the box ticked the title depends on the voucher's kind. An empty kind takes the transfer
// title, the same as "T".
TEST_F(AcRepATest, TitleByInputKind) {
  host.boxes["AcRep_InputTpChk"] = true;
  const char* kinds[] = {"I", "O", "T", ""};
  for (int i = 0; i < 4; ++i) Voucher(" 1130105", i + 1, Entries(2), kinds[i]);
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 4u);
  const char* titles[] = {"青松教會現收傳票", "青松教會現支傳票", "青松教會轉帳傳票", "青松教會轉帳傳票"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Of(m.pages[i], "AcRep_TitleLb"), std::vector<std::string>{titles[i]}) << i;
}

TEST_F(AcRepATest, WrappedNameMakesTheLineThreeLabelsTall) {
  host.boxes["AcRep_WrapChk"] = true;
  // A column of 20 mm is too narrow for the long name, which has to break into three lines.
  host.texts["AcRep_Name_WidthEd"] = "20";
  Entry longName{"1101", "借", 100, "零用金及週轉金專戶存款備用金"};
  Voucher(" 1130105", 1, {longName, {"4101", "貸", 100}});
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 1u);
  const auto& p = m.pages[0];
  const report::FontSpec font = form.AcRep.font;
  // Makes sure of the three lines with the font the form really uses, since the height expected
  // below rests on that count. Another font on the machine would show here first.
  ASSERT_EQ(report::CountLines(longName.name, font, MmToUnits(20)), 3);
  EXPECT_EQ(Of(p, "AcRep_NameMo").size(), 4u);  // three lines and the second entry's name
  const auto codes = Tops(p, "AcRep_NoLb");
  ASSERT_EQ(codes.size(), 2u);
  // The whole entry line grows with its tallest text: 3 * 5.82 + 0.2 = 17.66 mm in place of the
  // usual 6.4 mm.
  EXPECT_NEAR(codes[1] - codes[0], MmToUnits(3 * 5.82 + 0.2), 0.01);
}

TEST_F(AcRepATest, LinesPerPageAndLineHeightThatAreNoNumbersTakeTheirDefaults) {
  for (const char* lpp : {"abc", "0"}) {
    host.texts["AcRep_LinesPerPageEd"] = lpp;
    host.texts["Acrep_LineHeightEd"] = "";
    ac->Ac_.Close();
    // The voucher is added on the first pass only; the second pass prints the same ten entries
    // with "0" as the setting.
    if (std::string(lpp) == "abc") Voucher(" 1130105", 1, Entries(10));
    const auto& m = Print();
    // Ten entries on pages of nine lines: nine and one. If the 3 from SetUp were still in force
    // there would be four pages.
    ASSERT_EQ(m.pages.size(), 2u) << lpp;
    EXPECT_EQ(Of(m.pages[0], "AcRep_NoLb").size(), 9u);
    const auto codes = Tops(m.pages[0], "AcRep_NoLb");
    // The blank line height falls back to 6.4 mm.
    EXPECT_NEAR(codes[1] - codes[0], MmToUnits(6.4), 0.01);
  }
}

TEST_F(AcRepATest, CreditIndentAndDebitSides) {
  host.boxes["AcRep_IndentChk"] = true;
  Voucher(" 1130105", 1, {{"1101", "D", 70}, {"4101", "貸", 50}, {"4102", "C", 20}});
  const auto& m = Print();
  const auto& p = m.pages[0];
  const auto codes = ItemsOf(p, "AcRep_NoLb");
  ASSERT_EQ(codes.size(), 3u);
  const double left = form.AcRep.leftMargin + MmToUnits(45.8);
  EXPECT_NEAR(codes[0]->box.x, left, 0.01);
  // The indent is 5 page units, not 5 mm, which is why it does not go through MmToUnits. Both
  // credit spellings get it, and the debit entry stays at the column's left edge.
  EXPECT_NEAR(codes[1]->box.x, left + 5, 0.01);
  EXPECT_NEAR(codes[2]->box.x, left + 5, 0.01);
  // "D" is a debit; the sums agree with the voucher.
  EXPECT_EQ(Of(p, "AcRep_DmnyLb"), std::vector<std::string>{"70"});
  EXPECT_EQ(Of(p, "AcRep_CmnyLb"), (std::vector<std::string>{"50", "20"}));
  EXPECT_EQ(Of(p, "AcRep_DmnySumLb"), std::vector<std::string>{"70"});
  EXPECT_EQ(Of(p, "AcRep_CmnySumLb"), std::vector<std::string>{"70"});
}

// The last argument is the number within the month: 12 prints as 11301-0012, the year and month
// being taken from the date. Ticking the box for the right side moves both numbers to the _R
// controls and empties the left ones.
TEST_F(AcRepATest, NumberAtTheRightWithTheMonthNumbering) {
  Voucher(" 1130105", 4, Entries(4), "", 12);
  host.boxes["AcRep_AcYmNoChk"] = true;
  {
    const auto& m = Print();
    EXPECT_EQ(Of(m.pages[0], "AcRep_YmNoLb"), std::vector<std::string>{" 傳票月張 11301-0012"});
    EXPECT_TRUE(Of(m.pages[0], "AcRep_PieceNoLb_R").empty());
  }
  host.boxes["AcRep_PieceNo_RightChk"] = true;
  const auto& m = Print();
  ASSERT_EQ(m.pages.size(), 2u);
  EXPECT_TRUE(Of(m.pages[0], "AcRep_PieceNoLb").empty());
  EXPECT_TRUE(Of(m.pages[0], "AcRep_YmNoLb").empty());
  EXPECT_EQ(Of(m.pages[0], "AcRep_PieceNoLb_R"), std::vector<std::string>{" 1130105004"});
  EXPECT_EQ(Of(m.pages[1], "AcRep_PieceNoLb_R"), std::vector<std::string>{" 1130105004-2"});
  // The page suffix goes on the month number as well as on the voucher number.
  EXPECT_EQ(Of(m.pages[1], "AcRep_YmNoLb_R"), std::vector<std::string>{" 傳票月張 11301-0012-2"});
  const auto* right = ItemsOf(m.pages[0], "AcRep_PieceNoLb_R")[0];
  EXPECT_GT(right->box.x, form.AcRep.leftMargin + MmToUnits(100));
}

// Two entries on a three-line page leave one filler, and that is framed like an entry. Three lines
// and the total line with three sides each, and four sides for the header, make 16.
TEST_F(AcRepATest, FrameLinesOnlyWhenAsked) {
  Voucher(" 1130105", 1, Entries(2));
  auto lines = [](const report::Page& p) {
    int n = 0;
    // The test for a line item gives true or false, which adds 1 or 0.
    for (auto& it : p.items) n += std::holds_alternative<report::LineItem>(it);
    return n;
  };
  EXPECT_EQ(lines(Print().pages[0]), 0);
  host.boxes["AcRep_FrameChk"] = true;
  // Header: four sides; each of the 3 lines and the total line: bottom, left, right.
  EXPECT_EQ(lines(Print().pages[0]), 4 + 4 * 3);
}

namespace {

// The inherited SetUp gives the printer to the plain form only, so a test here has to give it to
// pos itself.
class AcRepPosTest : public AcRepATest {
 protected:
  TAcRepA_Pos_Form pos;
};

}  // namespace

TEST_F(AcRepPosTest, OnlyTheQuantityColumnWhenOnlyItIsTicked) {
  pos.AcRep.SetPrinter(&printer);
  host.boxes["AcRep_Amt_Chk"] = true;
  host.texts["AcRep_Amt_LeftEd"] = "110";
  host.texts["AcRep_Amt_WidthEd"] = "20";
  // The price column gets a place and a width as well, yet its box stays unticked: a position
  // alone must not bring the column out.
  host.texts["AcRep_Price_LeftEd"] = "90";
  host.texts["AcRep_Price_WidthEd"] = "20";
  Entry a{"1101", "借", 300};
  a.price = 25;
  a.amt = 12;
  Entry b{"1102", "借", 200};
  // The second entry has a price but no quantity, so it proves that a quantity of 0 leaves its
  // cell empty.
  b.price = 8;
  Voucher(" 1130105", 1, {a, b, {"4101", "貸", 500}, {"4102", "貸", 0}});
  Wire();
  pos.PrintVouchers();
  const auto& m = pos.AcRep.Model();
  ASSERT_EQ(m.pages.size(), 2u);
  for (const auto& p : m.pages) {
    EXPECT_EQ(Of(p, "AcRep_AmtTLb"), std::vector<std::string>{"數量"});
    EXPECT_TRUE(Of(p, "AcRep_PriceTLb").empty());
    EXPECT_TRUE(Of(p, "AcRep_PriceLb").empty());
  }
  EXPECT_EQ(Of(m.pages[0], "AcRep_AmtLb"), std::vector<std::string>{"12"});  // Amt 0 prints blank
  EXPECT_TRUE(Of(m.pages[1], "AcRep_AmtLb").empty());
  const auto* q = ItemsOf(m.pages[0], "AcRep_AmtLb")[0];
  // Quantities are set flush right: the text ends where the column does, 110 + 20 = 130 mm from
  // the left margin.
  EXPECT_NEAR(q->box.Right(), pos.AcRep.leftMargin + MmToUnits(110) + MmToUnits(20), 0.01);
  EXPECT_TRUE(AcRepPrinted);
  const auto pdf = PdfPagesNoBlanks();
  ASSERT_EQ(pdf.size(), 2u);
  EXPECT_NE(pdf[0].find("數量"), std::string::npos);
  EXPECT_EQ(pdf[0].find("單價"), std::string::npos);
}

TEST_F(AcRepATest, ThePreviewOfAVoucher) {
  host.noPreview = false;
  host.boxes["AcRep_FrameChk"] = true;
  host.boxes["AcRep_AcYmNoChk"] = true;
  host.texts["AcRep_LinesPerPageEd"] = "9";
  // The settings page's columns, which fit A4 between 10 mm margins.
  host.texts["AcRep_Dmny_WidthEd"] = "25";
  // The credit column ends at 162.5 + 25 = 187.5 mm; A4 less its two margins leaves 190 mm.
  host.texts["AcRep_Cmny_LeftEd"] = "162.5";
  host.texts["AcRep_Cmny_WidthEd"] = "25";
  Voucher(" 1130105", 1,
          {{"1101", "借", 12000, "現金", "主日奉獻"}, {"1102", "借", 3500, "銀行存款", "感恩奉獻"},
           {"4101", "貸", 15500, "奉獻收入", "十二月份奉獻"}}, "I");
  host.boxes["AcRep_InputTpChk"] = true;
  std::vector<std::string> problems;
  bool shown = false;
  // Queued before Print, because the preview is modal and Print returns only after it closes. The
  // action runs in the dialog's own event loop, checks the layout and then presses the close
  // button.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<report::PreviewDialog*>(w); d && d->isVisible()) {
        shown = true;
        problems = CheckPageLayout(d, "printing_voucher_A_preview");
        d->findChild<QPushButton*>("CloseBn")->click();
      }
  });
  Print();
  EXPECT_TRUE(shown);
  // The streamed front() is evaluated only when the check fails, that is when the list has an
  // element.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(AcRepPrintCount, 1);
  EXPECT_FALSE(AcRepPrinted);
}
