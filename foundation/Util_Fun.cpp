// Numbers, money formats, amounts in words, trimming, replacing, tokenising, splitting,
// fonts as text, the input box, starting programs and UTF-16 to UTF-8.
#include "foundation/Util_Fun.h"

#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

#include <QColor>
#include <QFontMetrics>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unistd.h>

// Provides the text, number and money routines that date handling and other code build on, along
// with font text, the input box and program starting. Fixed-point output runs through FixedText,
// which rounds decimal digits as text; FormatMoney, FormatV and AmountInChineseWords share it.
// Strings are UTF-8, but padding widths and reported positions count Big5 bytes, so a Chinese
// character takes two places. SplitText and StrToken use the same tokenizer class, StrToken
// through one shared instance that remembers its place between calls. MnyFmt and MnyMask are
// shared settings that SetMoneyFormat changes together.
std::string CoName;
bool RulesOn = true;
int RoundMnyd = 0;
std::string MnyFmt = "%.0n";
std::string MnyMask = ",0";

namespace {

// The cast to unsigned is needed because bytes of multi-byte UTF-8 characters are negative where
// char is signed and would otherwise pass as blanks. Control characters count as blanks too.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 32; }

// Big5 byte position (1-based) of a UTF-8 byte offset.
int Big5Pos(std::string_view text, size_t byteOffset) {
  // The text before the offset is measured, so the offset must lie between two characters. In "中a"
  // the byte offset 3 gives position 3, because the first character takes two Big5 bytes.
  return static_cast<int>(codec::Big5Length(text.substr(0, byteOffset))) + 1;
}

// Delimiters are compared as whole characters, so a multi-byte delimiter cannot match another
// character that merely shares one of its bytes.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  size_t pos = 0;
  while (pos < text.size()) out.push_back(codec::NextCodePoint(text, pos));
  return out;
}

bool IsDelim(char32_t cp, const std::vector<char32_t>& delims) {
  for (char32_t d : delims)
    if (d == cp) return true;
  return false;
}

// Decimal digits of |value| rounded half away from zero to `decimals` places, taken from the
// value's 15-significant-digit form. Returns the integer and fraction digit strings.
void RoundedDigits(double value, int decimals, std::string& intDigits, std::string& fracDigits) {
  char buf[64];
  // Fifteen significant digits hide the binary error of a double: 2.675 is stored slightly too low
  // but prints here as 2.67500000000000e+00, so two decimals give 2.68. The value must be finite,
  // since the parsing below relies on this exact layout.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  // buf: d.dddddddddddddde±XX
  std::string mant;
  mant += buf[0];
  const char* p = buf + 2;
  while (*p && *p != 'e') mant += *p++;
  int exp = std::atoi(p + 1);
  // The number is 0.mant × 10^(exp+1): point after (exp + 1) digits of mant.
  int point = exp + 1;
  std::string digits = mant;
  // A value below 0.1 gets its leading zeros back: 0.00123 has exponent -3 and point -2, so "00"
  // goes in front of "123" and the point moves to 0.
  if (point < 0) {
    digits = std::string(static_cast<size_t>(-point), '0') + digits;
    point = 0;
  }
  // Zeros are appended when the 15 digits do not reach the last wanted decimal, as with 1e20.
  if (static_cast<int>(digits.size()) < point + decimals)
    digits += std::string(static_cast<size_t>(point + decimals) - digits.size(), '0');
  int keep = point + decimals;
  // The first digit to be dropped decides the rounding. For 0.5 without decimals keep is 0 and
  // that digit is "5"; the empty digit string then receives a "1" below, and the result is 1.
  bool up = static_cast<int>(digits.size()) > keep && digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    for (; i >= 0; --i) {
      if (digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
      } else {
        ++digits[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran past the first digit. For 9.99 with one decimal, "99" becomes "00", then
    // "100", and the point moves to 2, which gives "10" and "0".
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    }
  }
  intDigits = digits.substr(0, static_cast<size_t>(point));
  fracDigits = digits.substr(static_cast<size_t>(point));
  // Leading zeros are dropped from the integer part, and an empty or all-zero one becomes "0".
  size_t nz = intDigits.find_first_not_of('0');
  intDigits = nz == std::string::npos ? "0" : intDigits.substr(nz);
}

std::string GroupThousands(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes in where the number of digits still to come is a multiple of 3, so "1234567"
    // gets one before "2" and one before "5".
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[static_cast<size_t>(i)];
  }
  return out;
}

// Fixed-point text, halves away from zero, optional thousands grouping.
std::string FixedText(double value, int decimals, bool group) {
  // Infinities and NaN must be handled before RoundedDigits, which expects a mantissa and an
  // exponent.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  std::string ip, fp;
  RoundedDigits(value, decimals, ip, fp);
  // A negative value that rounds to zero loses its sign: -0.004 with two decimals gives "0.00".
  bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
  std::string out = (value < 0 && !zero) ? "-" : "";
  out += group ? GroupThousands(ip) : ip;
  if (decimals > 0) out += "." + fp;
  return out;
}

// Decimals of a money pattern ("%.2n"): 2 without a precision, else the precision held to 0..6
// as everywhere in money handling; settings can hold any text, so no digit count overflows.
int PatternDecimals(const std::string& pattern) {
  size_t dot = pattern.find('.');
  if (dot == std::string::npos) return 2;
  // A point without digits after it means 0 decimals, whereas a pattern without a point means 2.
  int d = 0;
  for (size_t i = dot + 1; i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; ++i)
    d = std::min(d * 10 + (pattern[i] - '0'), kMaxMoneyDecimals);
  return d;
}

std::string PadTo(std::string s, int width, bool left) {
  int len = static_cast<int>(codec::Big5Length(s));
  // FormatV passes -1 for a missing width, which is less than any length and so adds nothing. Text
  // longer than the width is not cut.
  if (width > len) {
    std::string fill(static_cast<size_t>(width - len), ' ');
    s = left ? s + fill : fill + s;
  }
  return s;
}

const std::array<const char*, 10> kNumerals = {"零", "壹", "貳", "參", "肆", "伍", "陸", "柒", "捌", "玖"};

}  // namespace

// ----- rounding and numbers -----------------------------------------------------------

double RoundHalfAway(double value) {
  // Adding a half and cutting toward zero takes 2.5 to 3 and -2.5 to -3. Where long double is
  // wider than double, the addition keeps bits that could otherwise lift a value just below a half
  // up to the next number. NaN fails both comparisons and returns 0.
  long double x = value;
  if (x > 0) return static_cast<double>(std::trunc(x + 0.5L));
  if (x < 0) return static_cast<double>(std::trunc(x - 0.5L));
  return 0.0;
}

double RoundDecimals(double value, int digits) {
  // Scaling moves the wanted digit to the units place: 1.25 with 1 digit becomes 12.5, then 13,
  // then 1.3. Negative digits round to the left of the point.
  double p = std::pow(10.0, digits);
  double product = value * p;
  return RoundHalfAway(product) / p;
}

int FloatToInt(bool truncate, double value) {
  if (!std::isfinite(value)) return 0;
  std::string text;
  if (truncate) {
    char buf[64];
    // Cutting works on the 15-digit text, not on the binary value. The product 0.29 * 100 is
    // 28.999999999999996 as a double, prints as "29" and gives 29, where a cast would give 28.
    std::snprintf(buf, sizeof buf, "%.15G", value);
    text = buf;
    // %G switches to an exponent for very small values and for those of 16 or more integer digits;
    // both return 0.
    if (text.find('E') != std::string::npos) return 0;
    size_t dot = text.find('.');
    if (dot != std::string::npos) text.resize(dot);
  } else {
    double r = RoundHalfAway(value);
    // The limit keeps the text short enough for the buffer; values beyond it are outside int
    // anyway and return 0 like the other range failures.
    if (std::fabs(r) > 1e12) return 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    text = buf;
  }
  long long v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return 0;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(v);
}

double SafeStrToFloat(std::string_view text, double def) {
  std::string t = Trim(text);
  if (t.empty()) return def;
  size_t start = 0;
  bool neg = false;
  // The sign is read here because from_chars refuses "+". A second sign fails the first-character
  // test below and gives def.
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    start = 1;
  }
  if (start >= t.size()) return def;
  // Only digits, one ".", and an exponent: from_chars would accept "inf" and "nan".
  char c0 = t[start];
  if (!((c0 >= '0' && c0 <= '9') || c0 == '.')) return def;
  double v = 0;
  auto res = std::from_chars(t.data() + start, t.data() + t.size(), v, std::chars_format::general);
  // Text left over after the number, as in "12abc" or "1,234", and a value beyond the range of
  // double return def.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return def;
  return neg ? -v : v;
}

// ----- money formats --------------------------------------------------------------------

std::string FormatMoney(double value, int decimals) {
  return FixedText(value, std::clamp(decimals, 0, kMaxMoneyDecimals), true);
}

std::string FormatMoney(double value, const std::string& pattern) {
  // The pattern contributes its number of decimals and nothing else; thousands are grouped
  // whatever letter it ends with.
  return FixedText(value, PatternDecimals(pattern), true);
}

std::string FormatMoney(double value) { return FormatMoney(value, MnyFmt); }

void SetMoneyFormat(int roundMnyd) {
  // The format and the mask must show the same number of decimals: 2 gives "%.2n" and ",0.00". A
  // count outside 1 to kMaxMoneyDecimals gives whole amounts.
  if (roundMnyd >= 1 && roundMnyd <= kMaxMoneyDecimals) {
    MnyFmt = "%." + std::to_string(roundMnyd) + "n";
    MnyMask = ",0." + std::string(static_cast<size_t>(roundMnyd), '0');
  } else {
    MnyFmt = "%.0n";
    MnyMask = ",0";
  }
}

namespace {
// printf of one double with a precision, whatever length the text takes.
std::string CFormat(const char* spec, int prec, double v) {
  int n = std::snprintf(nullptr, 0, spec, prec, v);
  if (n <= 0) return {};
  // The first call only measured the length. The extra byte holds the terminating zero that
  // snprintf writes, and resize removes it again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec, prec, v);
  out.resize(static_cast<size_t>(n));
  return out;
}
}  // namespace

// Each specifier is read as "%", an optional "-", a width, a precision and a type letter, and
// takes the next argument in order. Too few arguments, an unknown letter or an argument of the
// wrong kind throws EConvertError; surplus arguments are ignored.
std::string FormatV(std::string_view fmt, const std::vector<FmtArg>& args) {
  std::string out;
  size_t argi = 0;
  size_t i = 0;
  auto bad = [&]() -> EConvertError {
    return EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
  };
  // A width or precision: digits read up to kMaxFormatWidth, anything larger refused, so a
  // format text from outside can neither overflow the count nor ask for a huge padding.
  auto count = [&]() -> int {
    int v = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      v = v * 10 + (fmt[i++] - '0');
      if (v > kMaxFormatWidth) throw bad();
    }
    return v;
  };
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = -1, prec = -1;
    // A leading 0 is simply part of the width and does not ask for zero filling. "%5d" and "%05d"
    // both pad with blanks, and zeros come from a precision such as "%.5d".
    if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') width = count();
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      prec = count();
    }
    if (i >= fmt.size()) throw bad();
    // The type letter is consumed before the argument is fetched, and its case does not matter.
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i++])));
    if (argi >= args.size()) throw bad();
    const FmtArg& a = args[argi++];
    std::string piece;
    auto number = [&]() -> double {
      if (a.kind() == FmtArg::Kind::Text) throw bad();
      return a.kind() == FmtArg::Kind::Int ? static_cast<double>(a.AsInt()) : a.AsFloat();
    };
    switch (type) {
      case 'd':
      case 'u': {
        if (a.kind() == FmtArg::Kind::Text) throw bad();
        // A floating value is rounded half away from zero; one beyond the 64-bit range is
        // written whole from its 15 significant digits (3.26e178 gives 179 digits, infinities
        // and NaN as %f writes them), never through an out-of-range conversion.
        bool neg = false;
        std::string digits;
        long long whole = a.AsInt();
        bool fits = a.kind() == FmtArg::Kind::Int;
        if (!fits) {
          // NaN bypasses RoundHalfAway, which would turn it into 0 and hide it from the range test
          // below.
          double r = std::isnan(a.AsFloat()) ? a.AsFloat() : RoundHalfAway(a.AsFloat());
          // The lower bound is included and the upper one is not, because -2^63 fits a 64-bit
          // integer and 2^63 does not. NaN fails both comparisons and goes to the text branch.
          fits = r >= -0x1p63 && r < 0x1p63;
          if (fits) {
            whole = static_cast<long long>(r);
          } else {
            digits = FixedText(r, 0, false);
            // The sign is split off so that precision zeros go between it and the digits: -5 with
            // "%.3d" gives "-005".
            neg = digits[0] == '-';
            if (neg) digits.erase(0, 1);
          }
        }
        if (fits) {
          neg = whole < 0;
          unsigned long long mag = static_cast<unsigned long long>(whole);
          // The magnitude is formed by unsigned subtraction, because negating the smallest 64-bit
          // value as a signed number would overflow.
          digits = std::to_string(neg ? 0 - mag : mag);
        }
        // The test for a leading digit keeps zeros from being put in front of "NAN" or "INF".
        if (prec > 0 && static_cast<int>(digits.size()) < prec && digits[0] >= '0' && digits[0] <= '9')
          digits = std::string(static_cast<size_t>(prec) - digits.size(), '0') + digits;
        piece = (neg ? "-" : "") + digits;
        break;
      }
      case 'x': {
        if (a.kind() != FmtArg::Kind::Int) throw bad();
        char buf[32];
        // A negative number appears as its 64-bit two's complement, so -1 gives sixteen F digits.
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(a.AsInt()));
        piece = buf;
        if (prec > 0 && static_cast<int>(piece.size()) < prec)
          piece = std::string(static_cast<size_t>(prec) - piece.size(), '0') + piece;
        break;
      }
      case 'f':
        piece = FixedText(number(), prec < 0 ? 2 : prec, false);
        break;
      case 'n':
      case 'm':
        piece = FixedText(number(), prec < 0 ? 2 : prec, true);
        break;
      case 'e':
        // The precision counts significant digits here, while printf counts those after the point,
        // hence the minus 1: "%.3e" of 1234.5 gives "1.23E+03".
        piece = CFormat("%.*E", prec < 0 ? 14 : (prec > 0 ? prec - 1 : 0), number());
        break;
      case 'g':
        piece = CFormat("%.*G", prec < 0 ? 15 : prec, number());
        break;
      case 's': {
        if (a.kind() != FmtArg::Kind::Text) throw bad();
        // For text the precision is a maximum length in Big5 bytes, not in characters.
        piece = prec >= 0 ? codec::CutBig5(a.AsText(), static_cast<size_t>(prec)) : a.AsText();
        break;
      }
      default:
        throw bad();
    }
    // The width is applied last and in the same way for each type, so Chinese and Latin text line
    // up in columns of Big5 bytes.
    out += PadTo(std::move(piece), width, left);
  }
  return out;
}

// ----- money in words -------------------------------------------------------------------

std::string AmountInChineseWords(double value) {
  double r = RoundHalfAway(value);
  if (r < 0) {
    // The words are built for the positive amount and then prefixed. The value is already rounded,
    // so rounding it again in the nested call changes nothing.
    std::string pos = AmountInChineseWords(-r);
    return pos == "元整" ? pos : "負" + pos;
  }
  // The units reach twelve digits, which is a group of four before 億, one before 萬 and the last
  // one. Larger amounts are written in figures.
  if (r > 999999999999.0) return FixedText(r, 0, false) + "元整";
  std::string digits = FixedText(r, 0, false);
  if (digits == "0") return "元整";
  static const char* kUnit[4] = {"", "拾", "佰", "仟"};
  std::string out;
  bool seen = false, pendingZero = false, groupAny = false;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    int pos = n - 1 - i;  // power of ten
    int d = digits[static_cast<size_t>(i)] - '0';
    if (d == 0) {
      // A zero is noted and written only when another non-zero digit follows, so a run of zeros
      // gives one 零 and trailing zeros give none. 10203 becomes 壹萬零貳佰零參元整, and 1200 becomes
      // 壹仟貳佰元整.
      if (seen) pendingZero = true;
    } else {
      if (pendingZero) out += "零";
      pendingZero = false;
      seen = true;
      groupAny = true;
      out += kNumerals[static_cast<size_t>(d)];
      out += kUnit[pos % 4];
    }
    // A group of four closes here and gets its unit only if it had a non-zero digit. For 100000005
    // the group before 萬 is empty, so the result is 壹億零伍元整 without 萬.
    if (pos == 8 || pos == 4) {
      if (groupAny) out += pos == 8 ? "億" : "萬";
      groupAny = false;
    }
  }
  return out + "元整";
}

void AmountInChineseWords(double value, std::string& text) { text = AmountInChineseWords(value); }

// ----- trimming, padding, replacing -----------------------------------------------------

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlankByte(text[b])) ++b;
  while (e > b && IsBlankByte(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && IsBlankByte(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && IsBlankByte(text[b])) ++b;
  return std::string(text.substr(b));
}

// Blanks inside the text go as well, not just those at the ends, and so do tabs and line breaks.
std::string RemoveBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!IsBlankByte(c)) out += c;
  return out;
}

std::string RemoveControlChars(std::string_view text) {
  std::string out;
  // Blanks at the start and in the middle stay, since 32 itself passes the test; trailing ones
  // were already cut by TrimRight.
  for (char c : TrimRight(text))
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

void RemoveControlChars(std::string_view text, std::string& result) { result = RemoveControlChars(text); }

std::string PadRight(std::string_view text, char fill, int width) {
  // Blanks at both ends are removed before measuring, so existing padding does not count toward
  // the width. Longer text is returned whole.
  std::string out = Trim(text);
  int len = static_cast<int>(codec::Big5Length(out));
  if (width > len) out.append(static_cast<size_t>(width - len), fill);
  return out;
}

std::string AlignRight(std::string_view text, int width, char fill) {
  std::string s(text);
  int len = static_cast<int>(codec::Big5Length(s));
  // The text is first widened with blanks on the right, and then all trailing blanks move to the
  // front as fill characters. "7" with width 3 and fill "0" becomes "007", and blanks that already
  // trailed the text move too.
  if (width > len) s.append(static_cast<size_t>(width - len), ' ');
  size_t e = s.find_last_not_of(' ');
  if (e == std::string::npos) return s;  // only blanks
  size_t trailing = s.size() - 1 - e;
  return std::string(trailing, fill) + s.substr(0, e + 1);
}

int ReplaceAll(std::string& text, std::string_view oldText, std::string_view newText) {
  // An empty search text would match at the same place forever, so it ends here with 0 for nothing
  // replaced.
  if (oldText.empty()) return 0;
  std::string out;
  size_t from = 0, last = std::string::npos;
  for (;;) {
    size_t at = text.find(oldText, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    // The position is noted in the new text, before the replacement is added. Changing "-" to "+"
    // in "a-b-c" returns 4, the place of the last "+".
    last = out.size();
    out.append(newText);
    // The search goes on behind the match in the old text, so a newText that contains oldText is
    // not replaced again.
    from = at + oldText.size();
  }
  if (last == std::string::npos) return 0;
  out.append(text, from, std::string::npos);
  text = std::move(out);
  return Big5Pos(text, last);
}

int ReplaceFirst(std::string& text, std::string_view oldText, std::string_view newText) {
  if (oldText.empty()) return 0;
  size_t at = text.find(oldText);
  if (at == std::string::npos) return 0;
  text.replace(at, oldText.size(), newText);
  return Big5Pos(text, at);
}

int ExtractKeyword(std::string_view keyword, std::string& text, bool all) {
  if (keyword.empty()) return -1;
  size_t at = text.find(keyword);
  if (at == std::string::npos) return -1;
  // The position is taken before anything is erased and refers to the original text. A missing
  // keyword gives -1 here, unlike the 0 of the replace functions.
  int result = Big5Pos(text, at);
  text.erase(at, keyword.size());
  // Each search restarts at the beginning, so a keyword formed by the removal goes too: taking
  // "ab" out of "aabb" leaves "ab" and then nothing.
  if (all) {
    while ((at = text.find(keyword)) != std::string::npos) text.erase(at, keyword.size());
  }
  return result;
}

// ----- tokenising and splitting ---------------------------------------------------------

bool CharInDelims(char byte, std::string_view delims) { return delims.find(byte) != std::string_view::npos; }

void StrTokenizer::Start(std::string_view text) {
  // The text is copied, so the caller's buffer need not outlive the tokenising.
  text_.assign(text);
  pos_ = 0;
  active_ = true;
}

std::optional<std::string> StrTokenizer::Next(std::string_view delims) {
  if (!active_) return std::nullopt;
  // The delimiters are decoded on each call, so they may differ from one token to the next. Runs
  // of them are skipped, and no empty token is returned.
  std::vector<char32_t> ds = CodePoints(delims);
  // Skip delimiters.
  for (;;) {
    if (pos_ >= text_.size()) {
      active_ = false;
      return std::nullopt;
    }
    size_t p = pos_;
    char32_t cp = codec::NextCodePoint(text_, p);
    if (!IsDelim(cp, ds)) break;
    pos_ = p;
  }
  size_t start = pos_;
  while (pos_ < text_.size()) {
    size_t p = pos_;
    char32_t cp = codec::NextCodePoint(text_, p);
    if (IsDelim(cp, ds)) {
      std::string token = text_.substr(start, pos_ - start);
      pos_ = p;  // continue after the delimiter
      return token;
    }
    pos_ = p;
  }
  // The last token ends with the text. pos_ is already at the end, so the next call finds nothing,
  // clears active_ and returns nullopt.
  return text_.substr(start);
}

namespace {
// One tokenizer serves all StrToken callers. Starting a new text while another is still being read
// discards the rest of the first; SplitText has its own instance and does not interfere.
StrTokenizer& GlobalTokenizer() {
  static StrTokenizer t;
  return t;
}
}  // namespace

std::optional<std::string> StrToken(std::optional<std::string_view> text, std::string_view delims) {
  // A given text starts over, even an empty one; nullopt continues with the text of an earlier
  // call.
  if (text) GlobalTokenizer().Start(*text);
  return GlobalTokenizer().Next(delims);
}

namespace {
void EnsureSlots(std::vector<std::string>& parts, int highIndex) {
  // The vector only grows. Slots beyond the count returned by the split functions keep what they
  // held before, so callers must go by the count.
  if (highIndex >= 0 && parts.size() < static_cast<size_t>(highIndex) + 1) parts.resize(static_cast<size_t>(highIndex) + 1);
}
}  // namespace

int SplitText(std::string_view text, std::string_view delims, std::vector<std::string>& parts, int highIndex) {
  EnsureSlots(parts, highIndex);
  StrTokenizer tok;
  tok.Start(text);
  int count = 0;
  while (count <= highIndex) {
    auto t = tok.Next(delims);
    // Empty parts do not appear, so "a,,b" gives 2 parts here and 3 in SplitFields. Text beyond
    // the last slot is dropped without notice in the return value.
    if (!t) break;
    parts[static_cast<size_t>(count++)] = std::move(*t);
  }
  return count;
}

int SplitFields(std::string_view text, std::string_view delims, std::vector<std::string>& parts, int highIndex) {
  EnsureSlots(parts, highIndex);
  if (text.empty() || highIndex < 0) return 0;
  std::vector<char32_t> ds = CodePoints(delims);
  int count = 0;
  size_t fieldStart = 0, pos = 0;
  while (true) {
    // Find the next delimiter character from pos.
    size_t delimAt = std::string_view::npos, after = 0;
    size_t p = pos;
    while (p < text.size()) {
      size_t q = p;
      char32_t cp = codec::NextCodePoint(text, q);
      if (IsDelim(cp, ds)) {
        delimAt = p;
        after = q;
        break;
      }
      p = q;
    }
    // This test comes before a field is stored, so nothing is written past the last slot. "a,b,c"
    // with highIndex 1 fills two slots and returns 3, which tells the caller that more fields
    // followed.
    if (count > highIndex) return highIndex + 2;  // more fields than slots
    if (delimAt == std::string_view::npos) {
      parts[static_cast<size_t>(count++)] = std::string(text.substr(fieldStart));
      return count;
    }
    parts[static_cast<size_t>(count++)] = std::string(text.substr(fieldStart, delimAt - fieldStart));
    fieldStart = pos = after;
    // "a," has two fields, the second one empty. Without this branch the end of the text would
    // hide it from the slot check.
    if (pos >= text.size()) {  // a trailing delimiter ends with an empty field
      if (count > highIndex) return highIndex + 2;
      parts[static_cast<size_t>(count++)] = std::string();
      return count;
    }
  }
}

int SplitAtText(std::string_view text, std::string_view separator, std::vector<std::string>& parts, int limit) {
  // limit is a number of parts, not a highest index as in the two functions above, hence the minus
  // 1.
  EnsureSlots(parts, limit - 1);
  std::string t = Trim(text);
  if (t.empty() || limit <= 0) return 0;
  if (separator.empty()) {
    parts[0] = t;
    return 1;
  }
  int count = 0;
  size_t from = 0;
  while (count < limit) {
    // The separator is matched as one whole text, not as a set of characters. "a::b::c" split at
    // "::" with limit 2 gives "a" and "b", and the rest is dropped.
    size_t at = t.find(separator, from);
    if (at == std::string::npos) {
      parts[static_cast<size_t>(count++)] = t.substr(from);
      return count;
    }
    parts[static_cast<size_t>(count++)] = t.substr(from, at - from);
    from = at + separator.size();
  }
  return count;
}

// ----- fonts ------------------------------------------------------------------------------

namespace {
struct NamedColor {
  const char* name;
  int value;
};
// Colour numbers 0x00BBGGRR; the system colours carry 0x80000000 + index.
const NamedColor kColors[] = {
    {"clBlack", 0x000000},       {"clMaroon", 0x000080},        {"clGreen", 0x008000},
    {"clOlive", 0x008080},       {"clNavy", 0x800000},          {"clPurple", 0x800080},
    {"clTeal", 0x808000},        {"clGray", 0x808080},          {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},         {"clLime", 0x00FF00},          {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},       {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},       {"clMoneyGreen", 0xC0DCC0},    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},       {"clMedGray", 0xA4A0A0},       {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},   {"clScrollBar", static_cast<int>(0x80000000)},
    {"clBackground", static_cast<int>(0x80000001)},            {"clActiveCaption", static_cast<int>(0x80000002)},
    {"clInactiveCaption", static_cast<int>(0x80000003)},       {"clMenu", static_cast<int>(0x80000004)},
    {"clWindow", static_cast<int>(0x80000005)},                {"clWindowFrame", static_cast<int>(0x80000006)},
    {"clMenuText", static_cast<int>(0x80000007)},              {"clWindowText", static_cast<int>(0x80000008)},
    {"clCaptionText", static_cast<int>(0x80000009)},           {"clActiveBorder", static_cast<int>(0x8000000A)},
    {"clInactiveBorder", static_cast<int>(0x8000000B)},        {"clAppWorkSpace", static_cast<int>(0x8000000C)},
    {"clHighlight", static_cast<int>(0x8000000D)},             {"clHighlightText", static_cast<int>(0x8000000E)},
    {"clBtnFace", static_cast<int>(0x8000000F)},               {"clBtnShadow", static_cast<int>(0x80000010)},
    {"clGrayText", static_cast<int>(0x80000011)},              {"clBtnText", static_cast<int>(0x80000012)},
    {"clInactiveCaptionText", static_cast<int>(0x80000013)},   {"clBtnHighlight", static_cast<int>(0x80000014)},
    {"clInfoText", static_cast<int>(0x80000017)},              {"clInfoBk", static_cast<int>(0x80000018)},
};

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int StrToIntStrict(std::string_view text) {
  std::string t = Trim(text);
  long long v = 0;
  bool neg = false;
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  auto res = std::from_chars(t.data() + i, t.data() + t.size(), v, base);
  // Hexadecimal numbers may use all 32 bits because system colours need them: "$80000005" is
  // accepted and becomes the negative int of clWindow. Decimal numbers must fit int, and a prefix
  // without digits is refused.
  if (i >= t.size() || res.ec != std::errc() || res.ptr != t.data() + t.size() ||
      (base == 10 && (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())) ||
      (base == 16 && v > 0xFFFFFFFFLL))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  if (base == 16) return static_cast<int>(static_cast<unsigned>(neg ? -v : v));
  return static_cast<int>(neg ? -v : v);
}
}  // namespace

int StrToIntDef(std::string_view text, int def) {
  try {
    return StrToIntStrict(text);
  } catch (const EConvertError&) {
    return def;
  }
}

QColor ColorFromNumber(int color) {
  unsigned c = static_cast<unsigned>(color);
  // A non-zero top byte marks a number that is not a plain colour. These are mapped to fixed
  // colours independent of the desktop theme, with black for those not listed.
  if (c & 0xFF000000u) {
    if (c == 0x80000005u || c == 0x1FFFFFFFu || c == 0x20000000u) return QColor(Qt::white);  // window, none, default
    if (c == 0x8000000Fu) return QColor(0xF0, 0xF0, 0xF0);                                   // button face
    if (c == 0x8000000Du) return QColor(0x00, 0x78, 0xD7);                                   // highlight
    if (c == 0x8000000Eu) return QColor(Qt::white);
    if (c == 0x80000011u) return QColor(0x6D, 0x6D, 0x6D);
    return QColor(Qt::black);
  }
  // Red is in the lowest byte, so 0x0000FF is pure red. ColorToNumber packs the parts in the same
  // order and drops the alpha value.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

int ColorToNumber(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

std::string ColorToString(int color) {
  for (const auto& c : kColors)
    if (c.value == color) return c.name;
  char buf[16];
  // Colours without a name are written as "$" and eight hex digits, a form StringToColor reads
  // back through StrToIntStrict.
  std::snprintf(buf, sizeof buf, "$%.8X", static_cast<unsigned>(color));
  return buf;
}

int StringToColor(std::string_view text) {
  for (const auto& c : kColors)
    if (SameNoCase(c.name, text)) return c.value;
  // Text that is neither a listed name nor a number ends in EConvertError.
  return StrToIntStrict(text);
}

QFont FontSpec::ToQFont() const {
  QFont f(QString::fromStdString(name));
  // A size of 0 or less leaves Qt's default size in place.
  if (size > 0) f.setPointSize(size);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(strikeOut);
  return f;
}

FontSpec FontSpec::FromQFont(const QFont& font, int color) {
  FontSpec s;
  s.name = font.family().toStdString();
  // Qt reports -1 as the point size of a font set in pixels; 9 then stands in for it.
  s.size = font.pointSize() > 0 ? font.pointSize() : 9;
  s.bold = font.bold();
  s.italic = font.italic();
  s.underline = font.underline();
  s.strikeOut = font.strikeOut();
  s.color = color;
  return s;
}

std::string FontToString(const FontSpec& font) {
  // The form is name, size, four flags and colour, as in "Serif,12,1000,clBlack" for a bold black
  // font. StringToFont depends on this order and on the flags having exactly four characters.
  return font.name + "," + std::to_string(font.size) + "," + (font.bold ? "1" : "0") + (font.italic ? "1" : "0") +
         (font.underline ? "1" : "0") + (font.strikeOut ? "1" : "0") + "," + ColorToString(font.color);
}

void FontToString(const FontSpec& font, std::string& text) { text = FontToString(font); }

// The font is filled while the text is parsed, so a fault found late throws with the earlier
// members already changed. Callers that need the old font after a failure must keep a copy.
void StringToFont(std::string_view text, FontSpec& font) {
  const EConvertError formError("Invalid string to font conversion.");
  size_t c1 = text.find(',');
  if (c1 == std::string_view::npos) throw formError;
  size_t c2 = text.find(',', c1 + 1);
  if (c2 == std::string_view::npos) throw formError;
  font.name = std::string(text.substr(0, c1));
  font.size = StrToIntStrict(text.substr(c1 + 1, c2 - c1 - 1));
  size_t c3 = text.find(',', c2 + 1);
  // The third comma must follow exactly four flag characters, which places it 5 after the second
  // one.
  if (c3 == std::string_view::npos || c3 != c2 + 5) throw formError;
  bool* flags[4] = {&font.bold, &font.italic, &font.underline, &font.strikeOut};
  for (bool* f : flags) *f = false;
  for (int i = 0; i < 4; ++i) *flags[i] = StrToIntStrict(text.substr(c2 + 1 + static_cast<size_t>(i), 1)) != 0;
  font.color = StringToColor(text.substr(c3 + 1));
}

QSize GetAverageCharSize(const QFont& font) {
  QFontMetrics fm(font);
  QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average width comes from the 52 letters of both cases, cut to whole pixels.
  return QSize(fm.horizontalAdvance(letters) / 52, fm.height());
}

// ----- input box, programs, encoding --------------------------------------------------

bool InputQueryBox(const std::string& caption, const std::string& prompt, std::string& value, int, int) {
  std::optional<std::string> answer = ui::Dialogs().Input(caption, prompt, value);
  // Cancelling leaves value as it was, while an accepted empty answer does replace it.
  if (!answer) return false;
  value = *answer;
  return true;
}

bool ExecuteFile(const std::string& fileName, const std::vector<std::string>& params, const std::string& dir, int) {
  if (fileName.empty()) return false;
  QString program = QString::fromStdString(fileName);
  QStringList args;
  for (const auto& p : params) args << QString::fromStdString(p);
  QString work = QString::fromStdString(dir);
  // A program (a path to an executable, or a name found on the PATH) is started itself;
  // any other file is opened with the desktop's default application.
  bool isProgram = false;
  if (fileName.find("://") != std::string::npos || fileName.rfind("mailto:", 0) == 0) {
    isProgram = false;  // an address: the desktop's handler opens it
  } else if (fileName.find('/') != std::string::npos) {
    std::string full = fileName;
    // A relative path is tested against dir, because the program or desktop handler is started
    // with dir as its working directory.
    if (!dir.empty() && fileName[0] != '/') full = dir + "/" + fileName;
    if (::access(full.c_str(), F_OK) != 0) return false;
    // Directories usually carry the execute bit as well. The path with "/." added exists only for
    // a directory, so the second test sends directories to the desktop handler.
    isProgram = ::access(full.c_str(), X_OK) == 0 && ::access((full + "/.").c_str(), F_OK) != 0;
  } else {
    std::string full = dir.empty() ? fileName : dir + "/" + fileName;
    if (::access(full.c_str(), F_OK) == 0) {
      isProgram = ::access(full.c_str(), X_OK) == 0 && ::access((full + "/.").c_str(), F_OK) != 0;
      // The "./" prefix keeps the system from looking the bare name up on the PATH, where another
      // program of that name could be found.
      if (isProgram) program = QString::fromStdString("./" + fileName);
    } else {
      isProgram = true;  // not a file here: a program name looked up on the PATH
    }
  }
  if (isProgram) return QProcess::startDetached(program, args, work);
  // Only the file or address goes to xdg-open; params are not passed on. The result tells whether
  // xdg-open started, not whether the file was opened.
  QStringList openArgs;
  openArgs << program;
  return QProcess::startDetached(QStringLiteral("xdg-open"), openArgs, work);
}

bool ExecuteFile(const std::string& fileName, const std::string& params, const std::string& dir, int showMode) {
  std::vector<std::string> list;
  // splitCommand splits at blanks but keeps double-quoted text together, so a "b c" becomes two
  // arguments.
  for (const QString& a : QProcess::splitCommand(QString::fromStdString(params))) list.push_back(a.toStdString());
  return ExecuteFile(fileName, list, dir, showMode);
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each surrogate carries 10 bits of the offset from 0x10000: D83D and DE00 give 0x10000 +
      // 0xF400 + 0x200 = 0x1F600. The extra increment skips the second half.
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner is no character and has no valid UTF-8 form, so the
      // replacement character takes its place.
      u = 0xFFFD;
    }
    codec::AppendUtf8(out, u);
  }
  return out;
}
