/*
 * Table-driven checks of how numbers are rounded, parsed from text and written as plain text,
 * money and Chinese words. Rounded halves go away from zero, but what counts as a half differs:
 * RoundDecimals works on the binary product, while FormatMoney and Format go by the decimal digits
 * a value shows. Bad input has two ways out: the text parsers return the caller's default, and
 * Format raises EConvertError. SetMoneyFormat changes program-wide state that later calls read.
 */
#include <gtest/gtest.h>

#include "foundation/Util_Fun.h"

#include <cmath>
#include <limits>

TEST(Rounding, HalfAwayFromZero) {
  // Adding 0.5 and flooring would fail on 0.49999999999999994, because that sum rounds up to 1.0
  // in a double. 1e15 + 0.5 is still held exactly, so it is a true half.
  struct Case { double in, out; } cases[] = {
      {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0, 0}, {0.5, 1}, {-0.5, -1},
      {0.49999999999999994, 0},  // just below a half: no tolerance
      {1234.5, 1235}, {1e15 + 0.5, 1e15 + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.in), c.out) << c.in;
}

TEST(Rounding, Decimals) {
  // Negative digits round to the left of the point: 1250 at -2 becomes 12.5, then 13, then 1300.
  struct Case { double in; int digits; double out; } cases[] = {
      {1.005, 2, 1.0},  // 100.49999… after the product
      {0.125, 2, 0.13}, {-0.125, 2, -0.13}, {0, 2, 0}, {2.5, 0, 3}, {-2.5, 0, -3},
      {1234.5678, 3, 1234.568}, {1250, -2, 1300}, {-1250, -2, -1300}, {0.0000005, 6, 0.000001},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundDecimals(c.in, c.digits), c.out) << c.in << " " << c.digits;
}

TEST(Numbers, FloatToInt) {
  // With trunc the fraction is cut off, without it halves go away from zero. A result outside the
  // int range gives 0, not the nearest limit, so 2147483648.0 yields 0 while 2147483647.0 passes.
  struct Case { bool trunc; double in; int out; } cases[] = {
      {true, 123.7, 123}, {true, -123.7, -123}, {false, 123.5, 124}, {false, -123.5, -124},
      {false, 2.4, 2}, {true, 2147483647.0, 2147483647}, {true, 2147483648.0, 0}, {false, 3e9, 0},
      {true, 1e20, 0},  // exponent form
      {false, -2147483648.0, -2147483647 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToInt(c.trunc, c.in), c.out) << c.trunc << " " << c.in;
}

TEST(Numbers, SafeStrToFloat) {
  // -1 is the caller's default. The whole text must be a plain number once outer blanks are gone,
  // so a thousands comma, a trailing letter, inf and nan are all refused.
  struct Case { const char* in; double out; } cases[] = {
      {"12.5", 12.5}, {"  -3 ", -3}, {"+4", 4}, {"1e3", 1000}, {".5", 0.5},
      {"1,234", -1}, {"", -1}, {"abc", -1}, {"12a", -1}, {"inf", -1}, {"nan", -1}, {"-", -1}, {"1.2.3", -1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SafeStrToFloat(c.in, -1), c.out) << c.in;
}

TEST(Numbers, StrToIntDef) {
  struct Case {
    const char* text;
    int want;
  };
  // $ and 0x both mark hexadecimal: $1F is 1 * 16 + 15 = 31. The last case is a valid number too
  // large for an int, and it gives the default like any bad text.
  for (const Case& c : {Case{" 12 ", 12}, Case{"-3", -3}, Case{"+4", 4}, Case{"$1F", 31}, Case{"0x10", 16},
                        Case{"", -9}, Case{"1.5", -9}, Case{"a", -9}, Case{"7a", -9}, Case{"99999999999", -9}})
    EXPECT_EQ(StrToIntDef(c.text, -9), c.want) << c.text;
}

TEST(Money, FormatsAtEachDecimals) {
  // 1.005 gives 1.01 here but 1.0 from RoundDecimals, so the two must not be swapped for each
  // other. -0.4 rounds to 0 and loses its sign, and a carry can add a separator, as 999.5 becomes
  // 1,000.
  struct Case { double v; int d; const char* out; } cases[] = {
      {1234.5, 0, "1,235"}, {-1234.5, 0, "-1,235"}, {1234.5, 1, "1,234.5"}, {1234.5, 2, "1,234.50"},
      {1234.5678, 3, "1,234.568"}, {0.00005, 4, "0.0001"}, {-1.000005, 5, "-1.00001"},
      {0.0000005, 6, "0.000001"}, {1234567.125, 2, "1,234,567.13"}, {999.5, 0, "1,000"},
      {999999.995, 2, "1,000,000.00"}, {0, 3, "0.000"}, {-0.4, 0, "0"}, {12, 0, "12"},
      {123456789012.0, 0, "123,456,789,012"}, {1.005, 2, "1.01"},  // the shown decimal digits round half away
      {5, 9, "5.000000"},  // clamped to 6 decimals
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMoney(c.v, c.d), c.out) << c.v << " " << c.d;
}

TEST(Money, PatternsAndTheMoneyFormatTable) {
  // Settings outside 0 to 6, here 7 and -1, fall back to no decimals.
  struct Case { int round; const char* fmt; const char* mask; const char* shown; } cases[] = {
      {0, "%.0n", ",0", "1,235"}, {1, "%.1n", ",0.0", "1,234.5"}, {2, "%.2n", ",0.00", "1,234.50"},
      {6, "%.6n", ",0.000000", "1,234.500000"}, {7, "%.0n", ",0", "1,235"}, {-1, "%.0n", ",0", "1,235"},
  };
  for (const auto& c : cases) {
    // Sets MnyFmt and MnyMask together; FormatMoney without a pattern follows the same setting.
    SetMoneyFormat(c.round);
    EXPECT_EQ(MnyFmt, c.fmt);
    EXPECT_EQ(MnyMask, c.mask);
    EXPECT_EQ(FormatMoney(1234.5), c.shown);
    EXPECT_EQ(FormatMoney(1234.5, MnyFmt), c.shown);
  }
  // With the setting at 0 decimals, the two decimals below can only be the default of %n itself.
  SetMoneyFormat(0);
  EXPECT_EQ(FormatMoney(1234.5, "%n"), "1,234.50");
  // A pattern from the settings may ask for any precision: it is held to 6 decimals, and a
  // digit count far beyond the integer range does not overflow.
  struct Pat { const char* pattern; const char* shown; } pats[] = {
      {"%.12n", "1,234.500000"}, {"%.7n", "1,234.500000"}, {"%.n", "1,235"},
      {".2506722022506722022506722022n", "1,234.500000"}, {"%.00003n", "1,234.500"},
  };
  for (const auto& p : pats) EXPECT_EQ(FormatMoney(1234.5, p.pattern), p.shown) << p.pattern;
}

TEST(Format, TypesWidthsAndPrecision) {
  EXPECT_EQ(Format("ItemNo[%d]  v=[%n]", 12, 1234.5), "ItemNo[12]  v=[1,234.50]");
  // 1,234,568 is nine characters including its commas, so three blanks fill the width of 12.
  EXPECT_EQ(Format("[%12.0n]", 1234567.5), "[   1,234,568]");
  // Width pads with blanks and precision with zeros: 109 becomes " 109" and 6 becomes "06".
  EXPECT_EQ(Format("%4d%2.2d", 109, 6), " 10906");
  EXPECT_EQ(Format("[%-6d]", -5), "[-5    ]");
  // The double nearest 2.675 lies just below it, so rounding the binary value would give 2.67.
  EXPECT_EQ(Format("%.2f|%f", 2.675, 1.0), "2.68|1.00");
  EXPECT_EQ(Format("%x %.4x", 255, 10), "FF 000A");
  EXPECT_EQ(Format("%d%%", 50), "50%");
  EXPECT_EQ(Format("%d", 2.5), "3");
  // Text widths and cuts count Big5 bytes.
  EXPECT_EQ(Format("[%6s]", std::string("傳票")), "[  傳票]");
  EXPECT_EQ(Format("[%-6s]", "傳票"), "[傳票  ]");
  // 傳 takes two bytes, and the third would split 票, so the cut falls back to a whole character.
  EXPECT_EQ(Format("[%.3s]", "傳票"), "[傳]");
  EXPECT_EQ(Format("[第 %2.2d 冊][%s]", 3, "甲"), "[第 03 冊][甲]");
}

TEST(Format, BadFormatsRaise) {
  // In turn: text for a number, a number for text, too few arguments and an unknown conversion
  // letter.
  EXPECT_THROW(Format("%d", "x"), EConvertError);
  EXPECT_THROW(Format("%s", 1), EConvertError);
  EXPECT_THROW(Format("%d %d", 1), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
}

TEST(Format, WholeNumbersOfAnySize) {
  // %d and %u of a floating value beyond the 64-bit range write its whole digits.
  std::string big = Format("%d", 3.26e178);
  // 326 and 176 zeros make 179 digits. The double is not exactly that number, so the digits come
  // from its short decimal form, not from its full binary value.
  EXPECT_EQ(big, "326" + std::string(176, '0'));
  EXPECT_EQ(Format("%u", -3.26e178), "-326" + std::string(176, '0'));
  EXPECT_EQ(Format("%d", 9.3e18), "9300000000000000000");
  EXPECT_EQ(Format("%d", -9223372036854775808.0), "-9223372036854775808");  // the last that fits
  EXPECT_EQ(Format("%d", 1152921504606846976.0), "1152921504606846976");    // 2^60, exact
  EXPECT_EQ(Format("%d", -2.5), "-3");
  EXPECT_EQ(Format("%.5d", 42.4), "00042");
  EXPECT_EQ(Format("%d|%d|%d", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::nan("")),
            "INF|-INF|NAN");
  // The smallest long long has no positive counterpart, so its digits cannot be had by simply
  // negating it.
  EXPECT_EQ(Format("%d", std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(Format("%.3d", std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(Format, WidthsAndPrecisionsUpToAThousand) {
  EXPECT_EQ(Format("%1000d", 7).size(), 1000u);
  EXPECT_EQ(Format("%-1000s|", "a").size(), 1001u);
  EXPECT_EQ(Format("%.1000d", 7), std::string(999, '0') + "7");
  // %e and %g with a long precision are written whole.
  std::string e = Format("%.1000e", 1.0);
  // Precision counts significant digits for %e: one before the point and 999 after it.
  EXPECT_EQ(e.size(), std::string("1.").size() + 999 + std::string("E+00").size());
  EXPECT_EQ(e.substr(0, 4), "1.00");
  EXPECT_EQ(Format("%.40g", 0.1), "0.1000000000000000055511151231257827021182");
  // Beyond 1,000, and a width of ten digits that would overflow the count or pad to a
  // gigabyte, the format is refused.
  for (const char* f : {"%1001d", "%.1001f", "%1111111111e", "%7083283283283283283283d", "%1.99999999999f",
                        "%-4294967297d"}) {
    // Caught by hand because the message must quote the refused format as well. 4294967297 is 2^32
    // + 1, which would pass as a width of 1 if it wrapped in 32 bits.
    try {
      Format(f, 1.5);
      ADD_FAILURE() << f << " was accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Format '") + f + "' invalid or incompatible with argument");
    }
  }
}

TEST(Money, AmountInChineseWords) {
  // Zeros between non-zero digits give a single 零 even across the 萬 and 億 groups, as in 100005000,
  // while trailing zeros give none. The value is first rounded to whole units, so 0.4 leaves only
  // 元整.
  struct Case { double v; const char* words; } cases[] = {
      {1001, "壹仟零壹元整"}, {100000, "壹拾萬元整"}, {1050000, "壹佰零伍萬元整"},
      {100005000, "壹億零伍仟元整"}, {100050000, "壹億零伍萬元整"}, {1000000000, "壹拾億元整"},
      {1234.5, "壹仟貳佰參拾伍元整"}, {10, "壹拾元整"}, {10000, "壹萬元整"}, {0, "元整"}, {0.4, "元整"},
      {9999999999.0, "玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖元整"}, {1000000001, "壹拾億零壹元整"},
      {20000010, "貳仟萬零壹拾元整"}, {101010, "壹拾萬零壹仟零壹拾元整"}, {7, "柒元整"},
      {-12, "負壹拾貳元整"}, {123400000000.0, "壹仟貳佰參拾肆億元整"},
  };
  for (const auto& c : cases) EXPECT_EQ(AmountInChineseWords(c.v), c.words) << c.v;
  std::string text;
  AmountInChineseWords(25, text);
  EXPECT_EQ(text, "貳拾伍元整");
}
