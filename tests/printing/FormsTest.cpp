// The trial-balance report and the three summary forms, laid out on small data and read back
// from their PDF.
#include <QProcess>
#include <QTemporaryDir>

#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "printing/BudgRepU.h"
#include "printing/CashRepU.h"
#include "printing/RepHost.h"
#include "printing/RmnyRep.h"
#include "printing/Rmny_IoSum.h"
#include "printing/TestRep.h"
#include "tests/fixtures/DataModules.h"

namespace {

// Fills statement and balance forms with a few rows each, exports every report to a PDF and
// searches the text that pdftotext reads from it. A test writes its rows, calls Fill and then
// passes the form's report to Pdf. Fill may be called again on the same form with other options,
// and the next Pdf shows the new result. The host supplies title, footer and paper and stays
// installed for the whole life of the fixture.
struct FakeHost : printing::TRepHost {
  bool HostNoPreview() const override { return true; }
  std::string HostRepTitle() const override { return "青松教會"; }
  std::string HostRepFoot() const override { return "製表人王小明"; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string&) override {}
  void HostCaption(const std::string&) override {}
  double HostBottomMarginMm() const override { return 10; }
  bool HostPrnDate() const override { return false; }
};

class FormsTest : public DataModulesTest {
 protected:
  // Each call writes the same r.pdf again, so a returned text belongs to the latest Fill only. The
  // pdftotext program must be on the path.
  std::string Pdf(report::Report& rep) {
    const std::string path = dir.filePath("r.pdf").toStdString();
    EXPECT_TRUE(rep.ExportPdf(path));
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    EXPECT_TRUE(p.waitForFinished(20000));
    return p.readAllStandardOutput().toStdString();
  }
  // pdftotext lays texts out by position: runs of blanks compare as one.
  static std::string Squeeze(const std::string& s) {
    std::string out;
    for (char c : s) {
      const bool blank = c == ' ' || c == '\n';
      // Leading blanks are dropped and a run of blanks and line ends becomes one: " a  \n b" gives
      // "a b". One trailing blank is kept.
      if (blank && (out.empty() || out.back() == ' ')) continue;
      out += blank ? ' ' : c;
    }
    return out;
  }
  // The searched part is squeezed too, so a blank at its front has no effect (" 10901" is looked
  // up as "10901"), while one at its end still has to match.
  static bool Has(const std::string& text, const std::string& part) {
    return Squeeze(text).find(Squeeze(part)) != std::string::npos;
  }
  void Rmny(const std::string& ac, const std::string& ym, double movement) {
    Exec("INSERT INTO Rmny (CoNo, Tp, \"科目\", \"年月\", \"月結額\") VALUES ('1', 'A', ?1, ?2, ?3)", {ac, ym, movement});
  }
  FakeHost host;
  // Declared after host because it holds its address: it is built later and destroyed earlier.
  printing::UsingRepHost using_{&host};
  QTemporaryDir dir;
};

TEST_F(FormsTest, CashStatementAddsBothSides) {
  TCashRepForm form;
  // Opening 1000 plus income 500 and expense 300 plus closing 1200 both come to 1,500, so that
  // total has to appear twice.
  form.Fill(" 1090101", " 1090131", 1000, 500, 300, 1200);
  const std::string t = Pdf(form.Rep());
  for (const char* want : {"青松教會", "現金出納表", "中華民國  1090101  ~    1090131", "上期結存", "1,000", "本期收入", "500",
                           "本期支出", "300", "本期結餘", "1,200", "製表人王小明"})
    EXPECT_TRUE(Has(t, want)) << want << "\n" << t;
  size_t n = 0;
  // The search resumes one character after each hit, which counts every occurrence.
  for (size_t at = t.find("1,500"); at != std::string::npos; at = t.find("1,500", at + 1)) ++n;
  EXPECT_EQ(n, 2u) << t;
  EXPECT_EQ(form.Rep().Model().pages.size(), 1u);
}

TEST_F(FormsTest, MonthlySummaryTakesIncomeAndBothExpenseGroups) {
  Rmny("4", " 10901", 900);
  Rmny("5", " 10901", 100);
  Rmny("6", " 10901", 200);
  Rmny("4", " 10902", 50);
  Rmny("5", " 10902", 30);  // no 6 in February
  TRmny_IoSumRepForm form(*ac);
  // 全年 takes the whole year in spite of the month "01": the totals below include February.
  form.Fill(" 109", "01", "全年");
  std::string t = Pdf(form.Rep());
  EXPECT_TRUE(Has(t, "青松教會 收  支  簡  表")) << t;
  EXPECT_TRUE(Has(t, "900")) << t;
  // January's expense adds account 5 and account 6, 100 + 200 = 300. In February the missing 6
  // counts as 0, so the year comes to 330.
  EXPECT_TRUE(Has(t, "300")) << t;
  EXPECT_TRUE(Has(t, "950")) << t;  // the totals
  EXPECT_TRUE(Has(t, "330")) << t;
  // A month without rows prints the headings and totals of 0.
  form.Fill(" 109", "05", "某月");
  t = Pdf(form.Rep());
  EXPECT_TRUE(Has(t, "年月")) << t;
  EXPECT_TRUE(Has(t, "合計 :")) << t;
  // The form is filled a second time, and no row of the first fill may be left in it.
  EXPECT_FALSE(Has(t, " 10901")) << t;
}

TEST_F(FormsTest, BudgetStatementOverTheAugustYearLeavesOutZeroRows) {
  auto row = [&](const char* ac, const char* name, double budget, double actual) {
    Exec("INSERT INTO Budg (Cono, Tp, BudgYear, AcNo, AcName, Day1, Day2, No1, BudgMny, Rmny) VALUES ('1', 'A', '109', ?1, ?2, "
         "' 1090801', ' 1100731', '1', ?3, ?4)",
         {ac, name, budget, actual});
  };
  row("4101", "奉獻收入", 10000, 8000);
  // The budget is 0 but 500 was received, so this row stays; only a row with both amounts 0 is
  // left out.
  row("4102", "利息收入", 0, 500);
  row("6101", "空白科目", 0, 0);
  TBudgRepForm form(Data());
  form.Fill(" 1090801", " 1100731", true);
  std::string t = Pdf(form.Rep());
  for (const char* want : {"青松教會  109 年度經費收支決算表", "中華民國  109 年 08 月 01 日  至  110 年 07 月 31 日", "奉獻收入", "10,000",
                           "8,000", "利息收入", "500", "理事長："})
    EXPECT_TRUE(Has(t, want)) << want << "\n" << t;
  EXPECT_FALSE(Has(t, "空白科目")) << t;
  // The last argument alone brings the zero row back, on the same form and the same data.
  form.Fill(" 1090801", " 1100731", false);
  EXPECT_TRUE(Has(Pdf(form.Rep()), "空白科目"));
}

TEST_F(FormsTest, TrialBalanceReportByLevelZeroAnswerAndHeading) {
  db::Table test(folder.Pri(), "Test.DB");
  test.SetIndexFieldNames("Cono;Tp;科目");
  test.Open();
  // 金額 and 本期餘額 are worked out from the other amounts, so a row agrees with itself: 1000 + 700 - 0
  // gives 1700 for account 1.
  auto add = [&](const char* ac, const char* name, double open, double dr, double cr, double pcnt) {
    test.Append();
    test.FieldByName("Cono").SetAsString("1");
    test.FieldByName("Tp").SetAsString("A");
    test.FieldByName("科目").SetAsString(ac);
    test.FieldByName("科目名稱").SetAsString(name);
    test.FieldByName("前期餘額").SetAsFloat(open);
    test.FieldByName("借方金額").SetAsFloat(dr);
    test.FieldByName("貸方金額").SetAsFloat(cr);
    test.FieldByName("金額").SetAsFloat(dr - cr);
    test.FieldByName("本期餘額").SetAsFloat(open + dr - cr);
    test.FieldByName("Pcnt").SetAsFloat(pcnt);
    test.Post();
  };
  add("1", "資產", 1000, 700, 0, 100);
  add("11", "流動資產", 1000, 700, 0, 100);
  add("1101", "現金帳戶", 1000, 700, 0, 37.5);
  // Its Pcnt is 100 but all its amounts are 0, and the percentage does not save the row when zero
  // rows are left out.
  add("2", "負債", 0, 0, 0, 100);
  add("Sum", "總計 :", 0, 700, 700, 0);
  TTestRepOptions o;
  o.day1 = " 1090101";
  o.day2 = " 1090131";
  o.ano1 = "0";
  o.ano2 = "z";
  // Only the upper counterparty bound is given; the heading still shows the range, with a blank in
  // front of the ~.
  o.flow2 = "F9";
  o.dep1 = "100";
  o.dep2 = "300";
  // At level 2 the two-digit account 11 prints and the four-digit 1101 does not; level 4 further
  // down lets it in.
  o.level = 2;
  o.debitTotal = "700";
  o.creditTotal = "700";
  EXPECT_EQ(TTestRepForm::Heading(o),
            " 1090101.... 1090131  [科目: 0 ~ z ]  [流量代號:  ~ F9 ]  [部門編號: 100 ~ 300 ] 期間試算表");
  TTestRepForm form(test);
  form.Fill(o);
  std::string t = Pdf(form.Rep());
  EXPECT_TRUE(Has(t, "流動資產")) << t;
  EXPECT_FALSE(Has(t, "現金帳戶")) << t;   // level 2
  EXPECT_FALSE(Has(t, "負債")) << t;       // all zero, answer N
  EXPECT_FALSE(Has(t, "總計")) << t;       // the total row is the summary's
  EXPECT_TRUE(Has(t, "合    計  :")) << t;
  EXPECT_FALSE(Has(t, "37.5")) << t;       // no percentage column
  // The three options changed here each turn one of the missing texts above into a printed one:
  // 負債, 現金帳戶 and 37.5.
  o.printZero = true;
  o.level = 4;
  o.pcnt = true;
  form.Fill(o);
  t = Pdf(form.Rep());
  EXPECT_TRUE(Has(t, "現金帳戶")) << t;
  EXPECT_TRUE(Has(t, "負債")) << t;
  EXPECT_TRUE(Has(t, "37.5")) << t;
}

TEST_F(FormsTest, BalanceListByLevelZeroBalanceAndPageBreaks) {
  auto row = [&](const char* ac, const char* ym, double bal, double mov) {
    Exec("INSERT INTO Rmny (CoNo, Tp, \"科目\", \"年月\", \"科目名稱\", \"餘額\", \"月結額\") VALUES ('1', 'A', ?1, ?2, ?3, ?4, ?5)",
         {ac, ym, std::string("名") + ac, bal, mov});
  };
  for (const char* ym : {" 10901", " 10902"}) {
    row("1", ym, 100, 10);
    row("11", ym, 100, 10);
    row("1101", ym, 100, 10);
    row("110101", ym, 100, 10);
    row("1102", ym, 0, 25);  // moved, but its balance is 0
  }
  // The month comes before the account in the order, so the rows of a month stand together and a
  // page break by month gives one page for each.
  db::Query q(Data(), "SELECT * FROM \"Rmny.DB\" ORDER BY CoNo, Tp, \"年月\", \"科目\"");
  q.Open();
  TRmnyRepForm form(q);
  TRmnyRepOptions o;
  form.Fill(o);
  std::string t = Pdf(form.Rep());
  EXPECT_TRUE(Has(t, "青松教會 科目餘額表")) << t;
  EXPECT_TRUE(Has(t, "名1101")) << t;
  EXPECT_TRUE(Has(t, "名110101")) << t;
  // The trailing blank matters: without it "名11" would also be found inside 名1101.
  EXPECT_FALSE(Has(t, "名11 ")) << t;    // shorter than 4 with ">="
  EXPECT_FALSE(Has(t, "名1102")) << t;   // 餘額 0
  EXPECT_EQ(form.Rep().Model().pages.size(), 1u);
  // With "=" only the accounts of exactly four digits remain, so 110101 drops out, and with noZero
  // off 1102 comes in despite its balance of 0.
  o.levelTp = "=";
  o.noZero = false;
  o.forceNewPage = true;
  form.Fill(o);
  t = Pdf(form.Rep());
  EXPECT_FALSE(Has(t, "名110101")) << t;
  EXPECT_TRUE(Has(t, "名1102")) << t;
  EXPECT_EQ(form.Rep().Model().pages.size(), 2u);  // one page a month
}

}  // namespace
