// Money patterns as the settings hold them ("%.2n"), applied to an amount. Input: the
// pattern, the amount, and a number of money decimals for SetMoneyFormat, one per line.
#include "foundation/Util_Fun.h"
#include "fuzz/FuzzInput.h"

#include <charconv>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 512) return 0;
  const auto lines = fuzz::Lines(fuzz::Text(data, size));
  const std::string pattern = fuzz::LineOr(lines, 0);
  const std::string amount = fuzz::LineOr(lines, 1, "1234.5");
  const std::string round = fuzz::LineOr(lines, 2, "0");
  double v = 0;
  std::from_chars(amount.data(), amount.data() + amount.size(), v);
  int r = 0;
  std::from_chars(round.data(), round.data() + round.size(), r);

  // Whatever the pattern, money shows 0 to 6 decimals.
  auto decimalsOf = [](const std::string& s) {
    size_t dot = s.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
  };
  std::string shown = FormatMoney(v, pattern);
  if (std::isfinite(v)) FuzzCheck(decimalsOf(shown) <= kMaxMoneyDecimals, "money pattern decimals: [" + shown + "]");
  const std::string keep = MnyFmt;
  MnyFmt = pattern;
  shown = FormatMoney(v);
  if (std::isfinite(v)) FuzzCheck(decimalsOf(shown) <= kMaxMoneyDecimals, "MnyFmt decimals: [" + shown + "]");
  SetMoneyFormat(r);
  FuzzCheck(MnyFmt.size() == 4 && MnyMask.size() <= 9, "the money format table");
  shown = FormatMoney(v);
  if (std::isfinite(v)) FuzzCheck(decimalsOf(shown) == (r >= 1 && r <= 6 ? r : 0), "SetMoneyFormat decimals");
  MnyFmt = keep;
  return 0;
}
