// Typed amounts: the text read as a number, then rounded, cut to an integer, shown as money
// and written in words, as the cashier and ledger fields do with what is typed. Input: the
// typed text on the first line, optionally a number of decimals on the second.
#include "foundation/Util_Fun.h"
#include "fuzz/FuzzInput.h"
#include "platform/db/Value.h"

#include <charconv>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 256) return 0;
  const auto lines = fuzz::Lines(fuzz::Text(data, size));
  const std::string typed = fuzz::LineOr(lines, 0);
  int decimals = 2;
  {
    std::string n = fuzz::LineOr(lines, 1);
    std::from_chars(n.data(), n.data() + n.size(), decimals);
    decimals %= 40;
  }

  const double v = SafeStrToFloat(typed, -7.25);
  FuzzCheck(!std::isnan(v), "a typed amount is never NaN");
  double parsed = 0;
  if (db::ParseNumber(typed, parsed)) FuzzCheck(!std::isnan(parsed), "a parsed number is never NaN");
  db::FormatNumber(v);

  FloatToInt(true, v);
  FloatToInt(false, v);
  RoundHalfAway(v);
  RoundDecimals(v, decimals);
  AmountInChineseWords(v);
  std::string money = FormatMoney(v, decimals);
  if (std::isfinite(v)) {
    size_t dot = money.find('.');
    size_t shown = dot == std::string::npos ? 0 : money.size() - dot - 1;
    FuzzCheck(static_cast<int>(shown) == std::clamp(decimals, 0, kMaxMoneyDecimals), "money shows its decimals");
  }
  FormatMoney(v);
  return 0;
}
