// The statements' report form and account form: positions read from the page model, the
// PDF read back with pdftotext.
#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "foundation/PriDmUnit.h"
#include "printing/RepHost.h"
#include "printing/StatementRep.h"
#include "tests/statements/EngineFixture.h"

namespace fs = std::filesystem;

namespace {

// Both statement forms are run on rows written by the engine fixture. The tests read exact
// positions from the page model, and the drawn text from a PDF that the prepare hook directs into
// the data folder.
class StatementRepTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Amounts are shown without decimals, so the tests can expect plain texts such as "100".
    RoundMnyd = 0;
    SetMoneyFormat(0);
    // Called with the report before it prints. The printer is kept in a member because the report
    // gets a bare pointer to it and uses it after the hook has returned. The file is named after
    // the report, so a second run of the same report replaces the first.
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      pdf = (fs::path(start.Dir) / (rep.name + ".pdf")).string();
      printer->setOutputFileName(QString::fromStdString(pdf));
      rep.SetPrinter(printer.get());
    };
  }
  void TearDown() override {
    // The hook holds this fixture's address, so it has to be cleared before the fixture goes away.
    printing::ReportPrepareHook = nullptr;
    EngineTest::TearDown();
  }
  TStatementPrint Options(const std::string& kind) {
    TStatementPrint o;
    // Kind 損益 gets the income statement title; any other kind, the empty one included, gets the
    // balance sheet title.
    o.title = ReportFormTitle("青松教會", " 1090101", " 1090131", kind == "損益" ? "損益表" : "資產負債表");
    o.subtitle = "  起訖部門：01 ~ 02";
    o.foot = "製表：王小明";
    o.kind = kind;
    o.font = report::FontSpec{"新細明體", 11};
    o.noPreview = true;
    return o;
  }
  std::string PdfText() {
    // The text goes to a file beside the PDF. The exit status is checked so that a failed
    // conversion is reported as such and not just as missing words.
    const std::string txt = pdf + ".txt";
    EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
    return ReadBig5(txt);
  }
  static std::string ReadBig5(const std::string& path) {
    // The bytes are returned as they stand, without any conversion; a file that cannot be opened
    // gives an empty string.
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
  }
  // The texts a control placed, in order.
  static std::vector<const report::TextItem*> Placed(const report::Page& p, const std::string& control) {
    // The pointers lead into the page, so the form that owns the model has to outlive them.
    std::vector<const report::TextItem*> out;
    for (const report::TextItem* t : p.Texts())
      if (t->control == control) out.push_back(t);
    return out;
  }
  // The first text a control placed; "<none>" at -1 when it placed none.
  static report::TextItem One(const report::Page& p, const std::string& control) {
    auto v = Placed(p, control);
    if (!v.empty()) return *v[0];
    report::TextItem none;
    none.box.x = -1;
    none.text = "<none>";
    return none;
  }
  // Picks horizontal extents by exact match of both ends; a rule that is off by a fraction is not
  // found, and the size check that follows fails.
  static std::vector<report::LineItem> Lines(const report::Page& p, double x1, double x2) {
    std::vector<report::LineItem> out;
    for (const report::Item& i : p.items)
      if (auto* l = std::get_if<report::LineItem>(&i); l && l->x1 == x1 && l->x2 == x2) out.push_back(*l);
    return out;
  }

  std::unique_ptr<QPrinter> printer;
  std::string pdf;
};

TEST(StatementFormatTest, CodesAndRulesAreReadInTheFormsOrder) {
  struct Case {
    const char* format;
    TFormatOrder order;
    const char* flags;  // NB NU ND MB MU MD as 0/1
    const char* rule;
    int top, left, width;
  };
  // -1 stands for a number that was not given. NBMBLLD;;100 shows the steps: NB and MB set their
  // flags, LLD remains as the rule, the empty first number leaves top at -1, 100 is the left and
  // the width is absent. A remainder that is no known rule, such as SLX, gives an empty one.
  const Case cases[] = {
      {"MUNU", TFormatOrder::Report, "010010", "", -1, -1, -1},
      {"SLD;3;400;250", TFormatOrder::Report, "000000", "SLD", 3, 400, 250},
      {"LL", TFormatOrder::Report, "000000", "LL", -1, -1, -1},
      {"NBMBLLD;;100", TFormatOrder::Report, "100100", "LLD", -1, 100, -1},
      {"NDMD", TFormatOrder::Account, "001001", "", -1, -1, -1},
      {"左表尾", TFormatOrder::Report, "000000", "", -1, -1, -1},
      {"SLX", TFormatOrder::Report, "000000", "", -1, -1, -1},
      // NU found first in the account form's order leaves "NB" behind, which it finds next.
      {"NNUB", TFormatOrder::Report, "010000", "", -1, -1, -1},
      {"NNUB", TFormatOrder::Account, "110000", "", -1, -1, -1},
  };
  for (const Case& c : cases) {
    // In the report order, the NB that remains of NNUB once NU is taken out is no longer found, so
    // just the one flag is set.
    const TLineFormat f = ReadLineFormat(c.format, c.order);
    // The six flags become one string, in the order noted at the flags field, so a failure shows
    // the whole set at once.
    const std::string flags = std::string(f.nameBlank ? "1" : "0") + (f.nameUnderline ? "1" : "0") +
                              (f.nameHidden ? "1" : "0") + (f.mnyBlank ? "1" : "0") + (f.mnyUnderline ? "1" : "0") +
                              (f.mnyHidden ? "1" : "0");
    EXPECT_EQ(flags, c.flags) << c.format;
    EXPECT_EQ(f.rule, c.rule) << c.format;
    EXPECT_EQ(f.top, c.top) << c.format;
    EXPECT_EQ(f.left, c.left) << c.format;
    EXPECT_EQ(f.width, c.width) << c.format;
  }
}

TEST(StatementTitleTest, TitlesCarryThePeriodOrTheYear) {
  // A three-digit year carries a leading blank, so the date has eight characters either way and is
  // split after the fourth and the sixth.
  EXPECT_EQ(StatementDate(" 1091231"), " 109.12.31");
  // A date that already has its dots comes back unchanged.
  EXPECT_EQ(StatementDate(" 109.12.31"), " 109.12.31");
  EXPECT_EQ(StatementDate("20201231"), "2020.12.31");
  EXPECT_EQ(ReportFormTitle("青松", " 1091201", " 1091231", "損益表"), "青松  109.12.01 ~  109.12.31 損益表");
  // With the fifth argument given, the title names the year in place of the period.
  EXPECT_EQ(ReportFormTitle("青松", " 1091201", " 1091231", "損益表", " 1091231"), "青松 109 年度損益表");
  EXPECT_EQ(AccountFormTitle("青松", " 1091231", "資產負債表"), "青松   109.12.31  資產負債表");
}

TEST_F(StatementRepTest, TheReportFormPrintsLinesRulesAndFooters) {
  // Positions and widths are in millimetres; the checks below convert them with MmToUnits.
  Header("B", "損益表", "報告式 月結額",
         {{"ItemLeft", "16"}, {"ItemWidth", "56"}, {"MnyLeft", "83"}, {"MnyWidth", "38"}, {"RmnyLeft", "138"},
          {"RmnyWidth", "38"}});
  Line("B", "00100", "4", "收入", "MUNU", "", {{"金額", "100"}, {"餘額", "200"}});
  // Its own ItemLeft of 20 takes the place of the header's 16 for this line alone.
  Line("B", "00102", "4101", "捐款", "", "", {{"金額", "0"}, {"餘額", "50"}, {"ItemLeft", "20"}});
  Line("B", "00104", "4102", "無額", "", "", {{"金額", "0"}, {"餘額", "0"}});
  Line("B", "00106", "", "雙線", "SLD;3;400;250");
  Line("B", "00108", "", "長線", "LL");
  Line("B", "00110", "", "隱藏", "不印");
  // 左表尾 moves the line out of the body and into the left footer.
  Line("B", "00112", "", "本期損益", "左表尾", "", {{"金額", "300"}, {"餘額", "0"}});
  // Comes after the last Line call, so that the form reads a complete statement.
  Open("B");
  TARepForm form(ac->RptAju_, ac->RptTp_);
  form.PrintReport(Options("損益"));
  const report::PageModel& m = form.Rep().Model();
  ASSERT_EQ(m.pages.size(), 1u);
  const report::Page& p = m.pages[0];

  auto names = Placed(p, "aRep_NameLb");
  ASSERT_EQ(names.size(), 2u);  // 無額 (zero), the rules, 不印 and the footer line print no name
  EXPECT_EQ(names[0]->text, "收入");
  EXPECT_TRUE(names[0]->font.underline);
  // 16 mm from the header, against 20 mm from the line's own value for the second name.
  EXPECT_EQ(names[0]->box.x, report::MmToUnits(16));
  EXPECT_EQ(names[1]->text, "捐款");  // 金額 0 but 餘額 not: printed
  EXPECT_FALSE(names[1]->font.underline);
  EXPECT_EQ(names[1]->box.x, report::MmToUnits(20));
  auto amounts = Placed(p, "aRep_MnyLb");
  ASSERT_EQ(amounts.size(), 2u);
  EXPECT_EQ(amounts[0]->text, "100");
  EXPECT_TRUE(amounts[0]->font.underline);
  EXPECT_EQ(One(p, "aRep_RmnyLb").text, "200");
  EXPECT_TRUE(One(p, "aRep_RmnyLb").font.underline);

  // Bodies are 22 units high from the first name's band: the double rule is the third.
  const double top3 = names[0]->box.y - 1 + 2 * 22;
  // The label sits one unit below the top of its band, hence the -1 in top3. 收入 and 捐款 fill the
  // first two bands; the dropped 無額 takes no height, or the rule would stand 22 units lower. From
  // left 400 and width 250 the rule ends at 650.
  auto sld = Lines(p, 400, 650);
  ASSERT_EQ(sld.size(), 2u);
  // The first stroke lies at the given top of 3, the second four units below it.
  EXPECT_DOUBLE_EQ(sld[0].y1, top3 + 3);
  EXPECT_DOUBLE_EQ(sld[1].y1, top3 + 7);
  // LL comes without numbers and takes the report form's defaults: from 40 to 660, two units below
  // the top of its band.
  auto ll = Lines(p, 40, 660);
  ASSERT_EQ(ll.size(), 1u);
  EXPECT_DOUBLE_EQ(ll[0].y1, top3 + 22 + 2);

  EXPECT_EQ(One(p, "aRep_LeftFootLb").text, "本期損益");
  EXPECT_EQ(One(p, "aRep_LeftFootMnyLb").text, "300");
  EXPECT_TRUE(Placed(p, "aRep_LeftFootRmnyLb").empty());  // 0 is blank
  const report::TextItem ft = One(p, "aRep_LeftFootMnyLb");
  // Left edge and width are converted separately, so the tolerance covers their rounding.
  EXPECT_NEAR(ft.box.Right(), report::MmToUnits(83) + report::MmToUnits(38), 1.5);  // right-aligned under 月結額
  // The name heading would lie at 16 − 25 mm: it is placed at 0.
  EXPECT_EQ(One(p, "aRep_ItemTLb").box.x, 0);
  // With the kind 損益 the second amount column is headed 年結額; the next test shows 餘額 for an empty
  // kind.
  EXPECT_EQ(One(p, "aRep_RmnyTLb").text, "年結額");

  const std::string text = PdfText();
  for (const char* s : {"青松教會", "109.01.01 ~", "損益表", "收入", "捐款", "本期損益", "起訖部門：01 ~ 02", "製表：王小明"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // The names of rule lines are left out of the print as well, not just those of the dropped
  // lines.
  for (const char* s : {"無額", "隱藏", "雙線", "長線"}) EXPECT_EQ(text.find(s), std::string::npos) << s;
}

TEST_F(StatementRepTest, PrintingZerosStillLeavesOutNeverPrintedLines) {
  Header("C", "收支表", "報告式 月結額",
         {{"ItemLeft", "16"}, {"ItemWidth", "56"}, {"MnyLeft", "83"}, {"MnyWidth", "38"}, {"RmnyLeft", "138"},
          {"RmnyWidth", "38"}});
  // No amounts are given at all, yet with printZero on the line is printed.
  Line("C", "00100", "4102", "無額");
  Line("C", "00102", "", "隱藏", "不印");
  Open("C");
  TARepForm form(ac->RptAju_, ac->RptTp_);
  TStatementPrint o = Options("");
  // Lifts the suppression of zero lines, but 不印 still holds, so one name is left of the two lines.
  o.printZero = "Y";
  form.PrintReport(o);
  const report::Page& p = form.Rep().Model().pages.at(0);
  auto names = Placed(p, "aRep_NameLb");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0]->text, "無額");
  ASSERT_EQ(Placed(p, "aRep_RmnyTLb").size(), 1u);
  EXPECT_EQ(One(p, "aRep_RmnyTLb").text, "餘額");
}

// Lines before 換行 fill the left column and those after it the right, paired row by row: 現金 beside
// LL, SL beside 應付, LL beside SL. 銀行 is dropped and takes no row, so each column has three.
TEST_F(StatementRepTest, TheAccountFormPrintsTwoColumnsWithTheirOwnRules) {
  Header("A", "資產負債表", "帳戶式 餘額",
         {{"ItemLeft", "6"}, {"ItemWidth", "60"}, {"MnyLeft", "67"}, {"MnyWidth", "30"}, {"ItemLeft2", "108"},
          {"ItemWIdth2", "60"}, {"MnyLeft2", "169"}, {"MnyWidth2", "30"}});
  Line("A", "00100", "1101", "現金", "", "", {{"金額", "0"}, {"餘額", "10"}});
  Line("A", "00102", "1102", "銀行", "", "", {{"金額", "5"}, {"餘額", "0"}});  // only 餘額 decides
  Line("A", "00104", "", "", "SL");
  Line("A", "00106", "", "", "LL");
  Line("A", "00108", "", "", "換行");
  Line("A", "00110", "", "", "LL");
  Line("A", "00112", "2101", "應付", "MU", "", {{"餘額", "4"}});
  Line("A", "00114", "", "", "SL");
  Line("A", "00116", "1", "資產總計", "左表尾", "", {{"餘額", "10"}});
  Line("A", "00118", "", "負債及資本總計", "右表尾", "", {{"餘額", "4"}});
  Open("A");
  // Has to run before the form is made: it fills the paired rows in abRptTmp_ that the form
  // prints, and returns the footer lines, which the form takes separately.
  const TAccountFeet feet = FillAbrptTmp(ac->RptTp_, "N");
  TCARepForm form(pri->abRptTmp_, ac->RptTp_, feet);
  TStatementPrint o = Options("資負");
  o.title = AccountFormTitle("青松教會", " 1090131", "資產負債表");
  // Moves the left names and the left footer to 35 units, whatever the header's 6 mm says; the
  // right column keeps its 108 mm.
  o.zhuHu = true;
  form.PrintReport(o);
  const report::Page& p = form.Rep().Model().pages.at(0);
  auto left = Placed(p, "caRep_Name1Lb");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->text, "現金");
  EXPECT_EQ(left[0]->box.x, 35);  // 竹湖
  auto right = Placed(p, "caRep_Name2Lb");
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0]->text, "應付");
  EXPECT_EQ(right[0]->box.x, report::MmToUnits(108));
  EXPECT_TRUE(One(p, "caRep_Mny2Lb").font.underline);
  EXPECT_EQ(One(p, "caRep_Mny1Lb").text, "10");

  // Row 1: the right column's long rule though the left line has none; rows 2 and 3 the
  // defaults of each column.
  const double row1 = left[0]->box.y - 1;
  // Each column has its own default extents: long rules run 20 to 320 on the left and 345 to 645
  // on the right, short ones 200 to 380 and 545 to 725. As in the report form, they lie two units
  // below the top of the row.
  auto rightLong = Lines(p, 345, 645);
  ASSERT_EQ(rightLong.size(), 1u);
  EXPECT_DOUBLE_EQ(rightLong[0].y1, row1 + 2);
  auto leftShort = Lines(p, 200, 380);
  ASSERT_EQ(leftShort.size(), 1u);
  EXPECT_DOUBLE_EQ(leftShort[0].y1, row1 + 22 + 2);
  auto leftLong = Lines(p, 20, 320);
  ASSERT_EQ(leftLong.size(), 1u);
  // The third row starts 2 × 22 = 44 units below the first, and both columns have a rule there.
  EXPECT_DOUBLE_EQ(leftLong[0].y1, row1 + 44 + 2);
  auto rightShort = Lines(p, 545, 725);
  ASSERT_EQ(rightShort.size(), 1u);
  EXPECT_DOUBLE_EQ(rightShort[0].y1, row1 + 44 + 2);

  EXPECT_EQ(One(p, "caRep_LeftFootLb").text, "資產總計");
  EXPECT_EQ(One(p, "caRep_LeftFootLb").box.x, 35);
  EXPECT_EQ(One(p, "caRep_RightFootLb").text, "負債及資本總計");
  EXPECT_EQ(One(p, "caRep_RightFootMnyLb").text, "4");
  // The headings stand five indent steps left of the names.
  EXPECT_EQ(One(p, "caRep_Item1TLb").box.x, 0);
  // Five steps make 25 mm, so the right heading stands at 108 − 25 = 83 mm; the left one would
  // fall below zero and is held at 0.
  EXPECT_EQ(One(p, "caRep_Item2TLb").box.x, report::MmToUnits(108 - 25));

  const std::string text = PdfText();
  for (const char* s : {"109.01.31", "資產負債表", "現金", "應付", "資產總計", "負債及資本總計"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // Its 金額 of 5 does not save the line, since 餘額 is 0.
  EXPECT_EQ(text.find("銀行"), std::string::npos);
}

}  // namespace
