// The totals of the tax rows: the form 403 summary and the two statistics of the memo.
#include <gtest/gtest.h>

#include "data/TaxSums.h"

namespace {

// Builds a row with the usual values as defaults: taxable, code 1, volume 1, filing month 11506.
// The arguments are ordered by how often cases change them, so the return line has to rearrange
// them into the field order of TTaxSumRow.
TTaxSumRow Row(const std::string& fmt, double mny, double tax, const std::string& taxTp = "1",
               const std::string& code = "1", int vol = 1, const std::string& ym = " 11506") {
  return {ym, fmt, taxTp, code, vol, mny, tax};
}

using S = TTax403Sums;

// Without rows each cell must be a real zero, totals included, since nothing is added that could
// set it.
TEST(Tax403Sums, EmptyRangeIsZeroEverywhere) {
  const S s = Tax403Sums({});
  for (const auto& r : s.Sales)
    for (double v : r) EXPECT_EQ(v, 0);
  for (const auto& r : s.Purchases)
    for (const auto& l : r)
      for (double v : l) EXPECT_EQ(v, 0);
}

TEST(Tax403Sums, SalesRowsAndTheirTotal) {
  // Cells are the taxable amount, its tax, the zero-rated amount and the exempt amount. Row names
  // the form row to compare; the total is checked beside it.
  struct Case {
    const char* name;
    std::vector<TTaxSumRow> rows;
    int row;
    std::array<double, 4> cells, total;
  };
  // Formats 32 and 34 carry tax-inclusive amounts, divided by 1.05: 525 and 1050 give 500 + 1000 =
  // 1500 with a tax of 75, and a return of 105 gives 100 and 5. Returns stand as positive figures
  // on their own row but are subtracted in the total, so 1000 less 100 leaves 900 and 50 less 5
  // leaves 45.
  const std::vector<Case> cases = {
      {"32 netted", {Row("32", 525, 0), Row("32", 1050, 0)}, S::kSale32, {1500, 75, 0, 0}, {1500, 75, 0, 0}},
      {"31 with its zero-rated and exempt amounts",
       {Row("31", 1000, 50), Row("31", 300, 0, "2"), Row("31", 200, 0, "3")}, S::kSale31, {1000, 50, 300, 200},
       {1000, 50, 300, 200}},
      {"33 return lowers the total", {Row("31", 1000, 50), Row("33", 100, 5)}, S::kSaleReturns, {100, 5, 0, 0},
       {900, 45, 0, 0}},
      {"34 return netted", {Row("35", 1000, 50), Row("34", 105, 0)}, S::kSaleReturns, {100, 5, 0, 0},
       {900, 45, 0, 0}},
      {"void sales count nowhere", {Row("36", 1000, 50), Row("36", 700, 35, "D")}, S::kSale36, {1000, 50, 0, 0},
       {1000, 50, 0, 0}},
      {"37 and 38 are not on the form", {Row("37", 1000, 50), Row("38", 10, 1)}, S::kSale31, {0, 0, 0, 0},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const S s = Tax403Sums(c.rows);
    EXPECT_EQ(s.Sales[c.row], c.cells);
    // The total is compared as well because a row may be right while its sign in the total is
    // wrong, or a format left off the form may still leak into the sum.
    EXPECT_EQ(s.Sales[S::kSaleTotal], c.total);
  }
}

TEST(Tax403Sums, PurchaseRowsAndTheirTotals) {
  using Line = std::array<std::array<double, 2>, 2>;  // 進貨及費用, 固定資產
  // In cells and total the outer index is the kind of purchase and the inner one holds amount and
  // tax.
  struct Case {
    const char* name;
    std::vector<TTaxSumRow> rows;
    int row;
    Line cells, total;
  };
  // Codes 0 and 1 both go to goods and expenses, code 2 to fixed assets, 3 and 4 to neither.
  // Formats 22 and 24 are netted: 1050 becomes 1000 and 50, 210 becomes 200 and 10. A return
  // lowers only its own side of the total: an asset return of 100 leaves 2000 - 100 = 1900 there.
  // Unlike sales, purchases have no separate zero-rated column, so such a row adds its amount with
  // a tax of 0.
  const std::vector<Case> cases = {
      {"22 netted", {Row("22", 1050, 0)}, S::kBuy22, {{{1000, 50}, {0, 0}}}, {{{1000, 50}, {0, 0}}}},
      {"21 and 26 together, code 0 as goods", {Row("21", 1000, 50), Row("26", 200, 10, "1", "0")}, S::kBuy21,
       {{{1200, 60}, {0, 0}}}, {{{1200, 60}, {0, 0}}}},
      {"23 return of an asset", {Row("25", 2000, 100, "1", "2"), Row("23", 100, 5, "1", "2")}, S::kBuyReturns,
       {{{0, 0}, {100, 5}}}, {{{0, 0}, {1900, 95}}}},
      {"23 return of goods", {Row("21", 2000, 100), Row("23", 100, 5)}, S::kBuyReturns, {{{100, 5}, {0, 0}}},
       {{{1900, 95}, {0, 0}}}},
      {"24 return netted", {Row("21", 2000, 100), Row("24", 210, 0)}, S::kBuyReturns, {{{200, 10}, {0, 0}}},
       {{{1800, 90}, {0, 0}}}},
      {"codes 3 and 4 count nowhere", {Row("21", 500, 25, "1", "3"), Row("21", 500, 25, "1", "4")}, S::kBuy21,
       {{{0, 0}, {0, 0}}}, {{{0, 0}, {0, 0}}}},
      {"28 on the customs row", {Row("28", 3000, 150), Row("28", 800, 40, "1", "2")}, S::kBuyCustoms,
       {{{3000, 150}, {800, 40}}}, {{{3000, 150}, {800, 40}}}},
      {"void purchases count nowhere", {Row("21", 1000, 50, "D")}, S::kBuy21, {{{0, 0}, {0, 0}}},
       {{{0, 0}, {0, 0}}}},
      {"a zero-rated purchase is counted", {Row("21", 1000, 0, "2")}, S::kBuy21, {{{1000, 0}, {0, 0}}},
       {{{1000, 0}, {0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const S s = Tax403Sums(c.rows);
    EXPECT_EQ(s.Purchases[c.row], c.cells);
    EXPECT_EQ(s.Purchases[S::kBuyTotal], c.total);
  }
}

// ---------------------------------------------------------------------------------------

std::string Vol(const std::string& month, int vol, double g, double gt, double a, double at, double s, double st) {
  char buf[400];
  // Groups the digits in threes. A comma goes in where the digits still to come are a multiple of
  // three: 20000 gets it before its third digit and becomes 20,000. The test on i keeps 300 from
  // starting with a comma.
  auto n = [](double v) {
    std::string d = std::to_string(static_cast<long long>(v)), out;
    for (size_t i = 0; i < d.size(); ++i) {
      if (i && (d.size() - i) % 3 == 0) out += ',';
      out += d[i];
    }
    return out;
  };
  // Amounts are padded to 12 characters and taxes to 10, after the commas are in. The volume has
  // at least two digits, so 3 is written as 03.
  std::snprintf(buf, sizeof buf, "[%s][第 %02d 冊][進貨及費用=%12s 稅=%10s][資產=%12s 稅=%10s][銷項=%12s 稅=%10s]",
                month.c_str(), vol, n(g).c_str(), n(gt).c_str(), n(a).c_str(), n(at).c_str(), n(s).c_str(),
                n(st).c_str());
  return buf;
}

// Each result starts with an empty line, even without rows.
TEST(TaxVolumeLines, OneLinePerVolume) {
  struct Case {
    const char* name;
    std::vector<TTaxSumRow> rows;
    std::vector<std::string> lines;
  };
  const std::string m = " 11506";
  // In volume 3 code 1 goes to goods, code 2 to assets and format 31 to sales; the 99 and 77 of
  // codes 3 and 4 appear nowhere. A void row adds nothing, yet the volume before it must still be
  // written when the void row is the last one. Only the first volume gets a line of zeros when all
  // its rows are void.
  const std::vector<Case> cases = {
      {"no row: the empty line only", {}, {""}},
      {"split by code, sales by format, codes 3 and 4 nowhere",
       {Row("21", 1000, 50, "1", "1", 3), Row("21", 20000, 1000, "1", "2", 3), Row("31", 300, 15, "1", "", 3),
        Row("22", 99, 0, "1", "3", 3), Row("22", 77, 0, "1", "4", 3)},
       {"", Vol(m, 3, 1000, 50, 20000, 1000, 300, 15)}},
      {"the last row void", {Row("21", 1000, 50, "1", "1", 1), Row("21", 5, 1, "D", "1", 1)},
       {"", Vol(m, 1, 1000, 50, 0, 0, 0, 0)}},
      {"an all-void first volume gets zeros, a later one nothing",
       {Row("21", 1, 1, "D", "1", 1), Row("31", 200, 10, "1", "", 2), Row("31", 5, 1, "D", "", 3)},
       {"", Vol(m, 1, 0, 0, 0, 0, 0, 0), Vol(m, 2, 0, 0, 0, 0, 200, 10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TaxVolumeLines(m, c.rows), c.lines);
  }
  EXPECT_NE(TaxVolumeLines(m, {Row("21", 1, 0, "1", "1", 3)})[1].find("[第 03 冊]"), std::string::npos);
}

TEST(TaxFormatLines, FormatsWithThePurchaseSplitAndTheGrandTotal) {
  // Format 21 adds up 1000 + 2000 + 30000 + 400 = 33,400 and a tax of 1,670. The 400 of code 3
  // counts in that sum but has no split line, so the three lines below come to 33,000 only. Here
  // code 0 and code 1 are listed apart, unlike on the form.
  const std::vector<TTaxSumRow> rows = {
      Row("21", 1000, 50, "1", "0"),         Row("21", 2000, 100, "1", "1"), Row("21", 30000, 1500, "1", "2"),
      Row("21", 400, 20, "1", "3"),          Row("21", 9, 9, "D", "1"),
      Row("21", 7, 7, "1", "1", 1, " 11508"),  // out of the range
      Row("25", 5, 5, "1", "1", 1, " 11508"),  // a format without counted rows: no line
      Row("31", 1500, 75, "1", ""),
  };
  const std::vector<std::string> want = {
      "",
      "[21][金額=      33,400  稅=     1,670]",
      "-----進貨=       1,000  稅=        50",
      "-----費用=       2,000  稅=       100",
      "-----資產=      30,000  稅=     1,500",
      "",
      "[31][金額=       1,500  稅=        75]",
      "",
      "[總][金額=      34,900  稅=     1,745]",
  };
  // Sales have no split, so format 31 takes one line. The grand total is 33,400 + 1,500 = 34,900,
  // with a tax of 1,670 + 75 = 1,745; the void row and the two of month 11508 are in neither.
  EXPECT_EQ(TaxFormatLines(" 11506", " 11507", rows), want);
  // Without rows the total line is still written, with zeros and no format line before it.
  EXPECT_EQ(TaxFormatLines(" 11506", " 11507", {}),
            (std::vector<std::string>{"", "[總][金額=           0  稅=         0]"}));
  // The first format always gets a line; a range from December to January.
  EXPECT_EQ(TaxFormatLines(" 11412", " 11501", {Row("21", 5, 0, "1", "1", 1, " 11506"), Row("31", 8, 0, "1", "", 1, " 11501")}),
            (std::vector<std::string>{"", "[21][金額=           0  稅=         0]", "-----進貨=           0  稅=         0",
                                      "-----費用=           0  稅=         0", "-----資產=           0  稅=         0", "",
                                      "[31][金額=           8  稅=         0]", "", "[總][金額=           8  稅=         0]"}));
}

}  // namespace
