#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>

#include "platform/codec/Big5.h"

using namespace codec;

TEST(Big5, LengthCountsAsciiOneAndOthersTwo) {
  struct Case { const char* text; size_t bytes; } cases[] = {
      {"", 0}, {"abc", 3}, {"傳票", 4}, {"A傳1", 4},
      {"😀", 2},   // not in Big5: still two bytes
      {"\xE4\xBD", 2},  // truncated sequence: each bad byte counts one
  };
  for (const auto& c : cases) EXPECT_EQ(Big5Length(c.text), c.bytes) << c.text;
}

TEST(Big5, CutNeverSplitsACharacter) {
  struct Case { const char* text; size_t max; const char* cut; } cases[] = {
      {"傳票日期", 5, "傳票"}, {"傳票日期", 4, "傳票"}, {"a傳票", 2, "a"},
      {"a傳票", 3, "a傳"}, {"abc", 10, "abc"}, {"傳", 1, ""}, {"傳", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CutBig5(c.text, c.max), c.cut) << c.text << " " << c.max;
}

TEST(Big5, RoundTripAndUnmappable) {
  const std::string text = "青松帳務 ABC 許功蓋";
  const std::string big5 = Utf8ToBig5(text);
  EXPECT_EQ(big5.size(), Big5Length(text));
  EXPECT_EQ(Big5ToUtf8(big5), text);
  // 許 is 0xB35C: its trail byte is a backslash.
  EXPECT_EQ(Utf8ToBig5("許"), "\xB3\x5C");
  EXPECT_EQ(Utf8ToBig5("a😀b"), "a?b");
  EXPECT_EQ(Big5Code(U'A'), 'A');
  EXPECT_EQ(Big5Code(U'許'), 0xB35C);
  EXPECT_EQ(Big5Code(U'😀'), -1);
  EXPECT_LT(Big5Code(U'一'), Big5Code(U'乙'));  // Big5 orders by stroke count
}

TEST(Big5, DecodesEitherBig5OrUtf8) {
  EXPECT_EQ(DecodeBig5OrUtf8("\xB6\xC7\xB2\xBC"), "傳票");
  EXPECT_EQ(DecodeBig5OrUtf8("傳票"), "傳票");
  EXPECT_EQ(DecodeBig5OrUtf8("\xEF\xBB\xBF傳票"), "傳票");
  EXPECT_TRUE(IsValidUtf8("傳票 abc"));
  EXPECT_FALSE(IsValidUtf8("\xB6\xC7"));
}

TEST(Big5, WalksCodePoints) {
  const std::string s = "a傳😀";
  size_t pos = 0;
  EXPECT_EQ(NextCodePoint(s, pos), U'a');
  EXPECT_EQ(NextCodePoint(s, pos), U'傳');
  EXPECT_EQ(NextCodePoint(s, pos), U'😀');
  EXPECT_EQ(pos, s.size());
  std::string out;
  AppendUtf8(out, U'😀');
  EXPECT_EQ(out, "😀");
}

namespace {
// CP950's own encoding of one code point: the code, or -1 when it writes no double-byte code.
int IconvCode(iconv_t cd, char32_t cp) {
  char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), 0, 0};
  unsigned char out[8];
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = sizeof in, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || sizeof out - ol != 2) return -1;
  return (out[0] << 8) | out[1];
}
}  // namespace

// The whole table against the encoder: every code point of the basic plane has exactly the
// code CP950 writes for it, or none where it writes none (U+0080 becomes the single byte 0x80
// there, which is not Big5). Characters that two codes decode to take the standard one.
TEST(Big5, EveryCodeIsTheEncodersCode) {
  iconv_t cd = iconv_open("CP950", "UTF-32LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int mapped = 0, wrong = 0;
  std::string firstWrong;
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const int want = IconvCode(cd, cp);
    const int got = Big5Code(cp);
    if (want >= 0) ++mapped;
    if (got != want && ++wrong <= 10) {
      char buf[64];
      std::snprintf(buf, sizeof buf, " U+%04X: %X not %X", static_cast<unsigned>(cp), got, want);
      firstWrong += buf;
    }
  }
  iconv_close(cd);
  EXPECT_EQ(wrong, 0) << firstWrong;
  EXPECT_GT(mapped, 13000);

  struct Case { char32_t cp; int code; const char* other; } dups[] = {
      {U'十', 0xA451, "\xA2\xCC"}, {U'卅', 0xA4CA, "\xA2\xCE"},
      {U'═', 0xA2A4, "\xF9\xF9"}, {U'╰', 0xA2A2, "\xF9\xFC"},
  };
  for (const auto& c : dups) {
    std::string utf8;
    AppendUtf8(utf8, c.cp);
    EXPECT_EQ(Big5Code(c.cp), c.code) << utf8;
    EXPECT_EQ(Big5ToUtf8(c.other), utf8) << "the duplicate code still reads";
    EXPECT_EQ(Big5ToUtf8(Utf8ToBig5(utf8)), utf8);
  }
  EXPECT_EQ(Utf8ToBig5("一十卅"), "\xA4\x40\xA4\x51\xA4\xCA");  // exports write the standard codes
  EXPECT_LT(Big5Code(U'一'), Big5Code(U'十'));
  EXPECT_LT(Big5Code(U'十'), Big5Code(U'卅'));
  EXPECT_EQ(Big5Code(0x80), -1);
}
