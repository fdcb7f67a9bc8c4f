/*
 * Lays out a one-page table of sales and purchase figures and prints or previews it. The
 * constructor builds the page once: captions, ruling lines and value labels that start at "0" and
 * are named "Lb" plus a number. SetSums later finds those labels by name and replaces their
 * captions, so the numbering in the constructor and in SetSums has to stay the same. Print sends
 * out whatever the labels hold at that moment, so SetSums has to run before it.
 */
#include "printing/Tax403Rep.h"

#include <algorithm>

#include "foundation/Util_Fun.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

constexpr int kRowH = 26;
constexpr int kValueW = 94;
// The table's rules: left edge, caption column, line-kind column, right edge.
constexpr int kRules[] = {45, 240, 360, 1046};
// With kValueW at 94, the first sales value spans 372 to 466 and ends before the next column at
// 492; moving an edge or widening the values has to keep such gaps.
constexpr int kSaleLefts[] = {372, 492, 634, 778};
constexpr int kBuyLefts[] = {374, 496};

report::Label& Caption(report::Band& b, int left, int row, const std::string& text, int width = 190) {
  auto& l = b.Add<report::Label>("", left, row * kRowH + 5, width, kRowH - 8, text);
  l.Font().size = 10;
  return l;
}

void Value(report::Band& b, int n, int left, int row) {
  auto& l = b.Add<report::Label>("Lb" + std::to_string(n), left, row * kRowH + 5, kValueW, kRowH - 8, "0");
  l.alignment = report::Align::Right;
  l.Font().size = 10;
}

// The line sits one unit above the row's top edge. The clamp keeps the outermost lines inside the
// band: row 0 would give -1 and becomes 0, and row 21 of a 546-unit band would give 545 and
// becomes 544.
void Rule(report::Band& b, int row) {
  const int y = std::clamp(row * kRowH - 1, 0, b.height - 2);
  b.Add<report::Shape>("", kRules[0], y, kRules[3] - kRules[0], 2, report::Shape::Kind::HorLine);
}

}  // namespace

TTax403RepForm::TTax403RepForm() : Tax403Rep("Tax403Rep") {
  report::Report& r = Tax403Rep;
  report::Paper a3;
  a3.kind = report::Paper::Kind::Custom;
  a3.widthMm = 297;
  a3.lengthMm = 420;
  r.SetPaper(a3);
  r.SetMarginsMm(10, 10, 10, 10);
  r.font.size = 10;

  report::Band& head = r.AddBand(report::BandKind::PageHeader, "PageHeader", 40);
  const char* titles[] = {"銷售額", "稅額", "零稅率", "免稅"};
  const int titleLefts[] = {410, 552, 678, 836};
  for (int i = 0; i < 4; ++i) {
    auto& l = head.Add<report::Label>("", titleLefts[i], 12, 90, 20, titles[i]);
    l.Font().size = 10;
  }

  // Sales: six rows of four values; purchases: six blocks of two lines of two values, then
  // three single lines.
  const int rows = 6 + 12 + 3;
  report::Band& d = r.AddBand(report::BandKind::Detail, "Detail", rows * kRowH);
  const char* sales[] = {"三聯式,電子計算機發票", "收銀機發票(三聯式)", "二聯式發票,收銀機(二聯式)", "免用發票",
                         "減 : 退回及折讓", "合計"};
  // Sales labels are numbered across and then down, so n runs from 1 to 24 and row 2, column 1 is
  // Lb10.
  int n = 1;
  for (int row = 0; row < 6; ++row) {
    Caption(d, 50, row, sales[row]);
    for (int c = 0; c < 4; ++c) Value(d, n++, kSaleLefts[c], row);
  }
  struct Buy {
    const char* caption;
    const char* second;
    // Numbers are given per block because they do not follow the printed order: the fourth block
    // starts at 78, between those starting at 36 and 40.
    int first;  // number of the first of its four labels
  };
  const Buy buys[] = {{"統一發票扣抵聯", "包括電子計算機發票", 28},
                      {"三聯式收銀機發票扣抵聯", "", 32},
                      {"載有稅額之其他憑證", "包括二聯式收銀機發票", 36},
                      {"海關代徵營業稅繳納證扣抵聯", "", 78},
                      {"減 :  退出及折讓", "", 40},
                      {"合計", "", 44}};
  int row = 6;
  for (const Buy& b : buys) {
    Caption(d, 50, row, b.caption);
    if (*b.second) Caption(d, 50, row + 1, b.second);
    Caption(d, 245, row, "進貨及費用", 110);
    Caption(d, 245, row + 1, "固定資產", 110);
    for (int line = 0; line < 2; ++line)
      for (int c = 0; c < 2; ++c) Value(d, b.first + 2 * line + c, kBuyLefts[c], row + line);
    Rule(d, row);
    row += 2;
  }
  Caption(d, 50, row, "進項總金額");
  Caption(d, 245, row, "進貨及費用", 110);
  Value(d, 48, kBuyLefts[0], row);
  Caption(d, 634, row, "包括不得扣抵憑證及普通收據", 300);
  ++row;
  Caption(d, 245, row, "固定資產", 110);
  Value(d, 49, kBuyLefts[0], row);
  // Row has already moved to the second line of this pair, so row - 1 puts the rule above the
  // first one.
  Rule(d, row - 1);
  ++row;
  Caption(d, 50, row, "包括不得扣抵比例");
  Value(d, 50, kBuyLefts[0], row);
  Caption(d, 634, row, "得扣抵之進項稅額", 190);
  Value(d, 51, 836, row);
  Rule(d, row);
  // Rules for the sales rows only; the line closing them, at row 6, was drawn by the first
  // purchase block.
  for (int i = 0; i < 6; ++i) Rule(d, i);
  Rule(d, rows);
  for (int x : kRules) d.Add<report::Shape>("", x - 1, 0, 2, rows * kRowH, report::Shape::Kind::VertLine);

  r.AddBand(report::BandKind::PageFooter, "PageFooter", 20);
}

report::Label* TTax403RepForm::Lb(int n) const { return Tax403Rep.Find<report::Label>("Lb" + std::to_string(n)); }

// A number without a label is passed over silently, so a mismatch with the constructor shows up as
// a figure left at "0".
void TTax403RepForm::SetSums(const TTax403Sums& s) {
  auto set = [this](int n, double v) {
    if (report::Label* l = Lb(n)) l->caption = FormatMoney(v, "%.0n");
  };
  for (int row = 0; row < TTax403Sums::kSaleRows; ++row)
    for (int c = 0; c < 4; ++c) set(1 + 4 * row + c, s.Sales[static_cast<size_t>(row)][static_cast<size_t>(c)]);
  const int firsts[TTax403Sums::kBuyRows] = {28, 32, 36, 78, 40, 44};
  for (int row = 0; row < TTax403Sums::kBuyRows; ++row)
    for (int line = 0; line < 2; ++line)
      for (int c = 0; c < 2; ++c)
        set(firsts[row] + 2 * line + c,
            s.Purchases[static_cast<size_t>(row)][static_cast<size_t>(line)][static_cast<size_t>(c)]);
  set(48, s.TotalGoods);
  set(49, s.TotalAssets);
  set(50, s.Ratio);
  set(51, s.Deductible);
}

void TTax403RepForm::Print(QWidget* parent) {
  // With no current host the report goes to the preview.
  const TRepHost* host = CurrentRepHost();
  Tax403Rep.PrintOrPreview(host && host->HostNoPreview(), parent);
}

}  // namespace printing
