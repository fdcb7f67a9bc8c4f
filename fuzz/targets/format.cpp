// Format texts: a format from outside (a report's or a window's setting) with the values it
// is given. Input: the format on the first line, then one argument per line: a whole number,
// a decimal number or, anything else, a text.
#include "foundation/Util_Fun.h"
#include "fuzz/FuzzInput.h"

#include <charconv>
#include <cmath>

namespace {

// A whole number of a %d: "-"? digits, and as many digits as the rounded value has.
void CheckWhole(double v, const std::string& s) {
  using fuzz::FuzzCheck;
  if (!std::isfinite(v)) return;
  double r = RoundHalfAway(v);
  bool neg = !s.empty() && s[0] == '-';
  std::string digits = neg ? s.substr(1) : s;
  FuzzCheck(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos,
            "%d writes digits: [" + s + "]");
  FuzzCheck(neg == (r < 0), "%d keeps the sign: [" + s + "]");
  if (std::fabs(r) >= 1) {
    int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(r))));
    FuzzCheck(std::abs(static_cast<int>(digits.size()) - (exp10 + 1)) <= 1, "%d writes every digit: [" + s + "]");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 1024) return 0;
  const auto lines = fuzz::Lines(fuzz::Text(data, size));
  const std::string fmt = fuzz::LineOr(lines, 0);
  std::vector<FmtArg> args;
  size_t textBytes = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& a = lines[i];
    long long n = 0;
    double f = 0;
    auto ri = std::from_chars(a.data(), a.data() + a.size(), n);
    auto rf = std::from_chars(a.data(), a.data() + a.size(), f);
    if (!a.empty() && ri.ec == std::errc() && ri.ptr == a.data() + a.size()) {
      args.emplace_back(n);
    } else if (!a.empty() && rf.ec == std::errc() && rf.ptr == a.data() + a.size()) {
      args.emplace_back(f);
      CheckWhole(f, Format("%d", f));
      CheckWhole(f, Format("%u", f));
    } else {
      args.emplace_back(a);
      textBytes += a.size();
    }
  }
  try {
    std::string out = FormatV(fmt, args);
    // No piece is wider than a width or precision allows.
    FuzzCheck(out.size() <= fmt.size() * 1100 + textBytes * 2 + 64, "FormatV wrote " + std::to_string(out.size()));
  } catch (const EConvertError&) {
  }
  return 0;
}
