#include <gtest/gtest.h>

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
