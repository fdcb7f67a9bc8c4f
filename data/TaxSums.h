// The totals of the business-tax rows that the tax page prints and shows: the form 403
// summary and the two statistics of the memo. Plain functions of the rows (read off the
// table by the page in the order each one needs), so they are checked without a window.
//
// Void rows (課稅別 "D") count nowhere. Rows whose amount includes the tax (the data
// module's tax-inclusive formats) enter the 403 summary netted: the cell's summed amount
// / 1.05, its tax 5 % of that, both whole, halves away from zero.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"

// One tax row as the totals read it.
struct TTaxSumRow {
  std::string Ym, Fmt, TaxTp, SubTpNo;
  int VolNo = 0;
  double Mny = 0, Tax = 0;
};

// The current row of a tax table (Mny and Tax read as numbers, 0 when not).
TTaxSumRow TaxSumRowOf(const db::DataSet& row);
// Every row of the dataset's view in its order, its display held meanwhile; the cursor ends
// on the first row.
std::vector<TTaxSumRow> TaxSumRows(db::DataSet& ds);

struct TTax403Sums {
  // Sales rows: 31, 35, 32, 36, 減 : 退回及折讓 (33, 34), 合計; columns 銷售額, 稅額, 零稅率, 免稅.
  enum { kSale31, kSale35, kSale32, kSale36, kSaleReturns, kSaleTotal, kSaleRows };
  std::array<std::array<double, 4>, kSaleRows> Sales{};
  // Purchase rows: 21/26, 25, 22/27, customs 28, 減 : 退出及折讓 (23, 24), 合計; each with a
  // 進貨及費用 line (codes "0", "1") and a 固定資產 line ("2"), each amount and tax.
  enum { kBuy21, kBuy25, kBuy22, kBuyCustoms, kBuyReturns, kBuyTotal, kBuyRows };
  std::array<std::array<std::array<double, 2>, 2>, kBuyRows> Purchases{};
  // 進項總金額 (two lines), 包括不得扣抵比例, 得扣抵之進項稅額: not worked out, always 0.
  double TotalGoods = 0, TotalAssets = 0, Ratio = 0, Deductible = 0;
};

TTax403Sums Tax403Sums(const std::vector<TTaxSumRow>& rows);

// 按月分冊計算: the lines appended to the memo for the rows of one filing month in volume
// order (an empty line first, then one line per volume). month is the text shown in each line.
std::vector<std::string> TaxVolumeLines(const std::string& month, const std::vector<TTaxSumRow>& rows);

// 分格式計算: the lines for the rows of the pair in format order, counting those whose filing
// month lies from start to end (compared as stored texts); the grand total closes them.
std::vector<std::string> TaxFormatLines(const std::string& start, const std::string& end,
                                        const std::vector<TTaxSumRow>& rows);
