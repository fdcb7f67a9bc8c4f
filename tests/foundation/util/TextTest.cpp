/*
 * Checks the text helpers: trimming and padding, replacing, splitting, fonts and colours as text,
 * the input box, starting programs and UTF-8 conversion. The strings are UTF-8, yet widths and
 * positions count Big5 bytes, so 甲 counts as 2. StrToken keeps its place in program-wide state
 * between calls, whereas the split functions fill a vector the caller owns. The program tests
 * start detached processes and learn what those did from the files they write.
 */
#include <gtest/gtest.h>

#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "tests/fixtures/TestDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

TEST(Text, TrimmingAndPadding) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  // Blanks inside the text go too, unlike with Trim.
  EXPECT_EQ(RemoveBlanks(" 1 09\t.06 "), "109.06");
  // Inner and leading blanks stay; control characters and trailing blanks go.
  EXPECT_EQ(RemoveControlChars("a\tb c\x01 \r\n"), "ab c");
  EXPECT_EQ(RemoveControlChars("  x  "), "  x");
  std::string r;
  RemoveControlChars("甲\t乙 ", r);
  EXPECT_EQ(r, "甲乙");

  // The text is trimmed before it is filled, and one already longer than the width is returned
  // uncut. 甲 fills two of four bytes, which leaves room for two dashes.
  struct Pad { const char* in; char fill; int width; const char* out; } pads[] = {
      {" ab ", '*', 5, "ab***"}, {"甲", '-', 4, "甲--"}, {"abcdef", '*', 3, "abcdef"}, {"", '0', 2, "00"},
  };
  for (const auto& c : pads) EXPECT_EQ(PadRight(c.in, c.fill, c.width), c.out) << c.in;

  // Trailing blanks are dropped and leading ones kept, so " 1" becomes "00 1". Text of blanks
  // alone comes back without any fill.
  struct Align { const char* in; int width; char fill; const char* out; } aligns[] = {
      {"12", 5, '0', "00012"}, {"甲", 4, ' ', "  甲"}, {"ab  ", 4, '*', "**ab"}, {" 1", 4, '0', "00 1"},
      {"   ", 3, '0', "   "}, {"abcdef", 3, '0', "abcdef"}, {"109", 4, ' ', " 109"},
  };
  for (const auto& c : aligns) EXPECT_EQ(AlignRight(c.in, c.width, c.fill), c.out) << c.in;
}

TEST(Text, ReplaceAllAndFirst) {
  // Positions start at 1, and 0 means nothing was replaced. ReplaceAll returns where the last
  // replacement began in the text as changed so far: in "a,b,c" the second comma stands at 3 once
  // the first is gone.
  struct Case { const char* text; const char* from; const char* to; const char* all; int allPos; const char* first; int firstPos; } cases[] = {
      {"a,b,c", ",", "", "abc", 3, "ab,c", 2},
      {"aa", "a", "aa", "aaaa", 3, "aaa", 1},       // new contains old: ends, no rescan
      {"abab", "ab", "b", "bb", 2, "bab", 1},        // no occurrence formed by a replacement is taken
      {"xyz", "q", "r", "xyz", 0, "xyz", 0},
      {"甲,乙,丙", ",", "、", "甲、乙、丙", 7, "甲、乙,丙", 3},  // positions in Big5 bytes
      {"abc", "", "x", "abc", 0, "abc", 0},
  };
  for (const auto& c : cases) {
    std::string t = c.text;
    EXPECT_EQ(ReplaceAll(t, c.from, c.to), c.allPos) << c.text;
    EXPECT_EQ(t, c.all);
    t = c.text;
    EXPECT_EQ(ReplaceFirst(t, c.from, c.to), c.firstPos) << c.text;
    EXPECT_EQ(t, c.first);
  }
}

TEST(Text, ExtractKeyword) {
  // The flag decides whether every occurrence goes or just the first; the result is the position
  // of the first either way.
  std::string t = "[開窗]甲開窗";
  EXPECT_EQ(ExtractKeyword("開窗", t, false), 2);
  EXPECT_EQ(t, "[]甲開窗");
  t = "[開窗]甲開窗";
  EXPECT_EQ(ExtractKeyword("開窗", t, true), 2);
  EXPECT_EQ(t, "[]甲");
  t = "甲[不開窗]";
  // 甲 takes bytes 1 and 2, so the keyword starts at 3.
  EXPECT_EQ(ExtractKeyword("[不開窗]", t, true), 3);
  EXPECT_EQ(t, "甲");
  // An empty keyword counts as not found: -1, with the text left alone.
  EXPECT_EQ(ExtractKeyword("", t, true), -1);
  EXPECT_EQ(ExtractKeyword("乙", t, true), -1);
  EXPECT_EQ(t, "甲");
}

TEST(Tokens, StrTokenKeepsCharactersWhoseBig5TrailIsADelimiter) {
  // 弋 is 0xA47C and 四 0xA57C (trail "|"); 許 is 0xB35C (trail "\").
  ASSERT_EQ(codec::Utf8ToBig5("弋"), "\xA4\x7C");
  ASSERT_EQ(codec::Utf8ToBig5("許"), "\xB3\x5C");
  // Leading delimiters and runs of them yield no empty tokens. A byte-wise scan of the Big5 text
  // would cut 弋 in half at its second byte.
  EXPECT_EQ(StrToken("||弋四|許\\功|", "|\\"), "弋四");
  // nullopt goes on with the text of the last call, and once that is used up each further call
  // gives nullopt again.
  EXPECT_EQ(StrToken(std::nullopt, "|\\"), "許");
  EXPECT_EQ(StrToken(std::nullopt, "|\\"), "功");
  EXPECT_EQ(StrToken(std::nullopt, "|\\"), std::nullopt);
  EXPECT_EQ(StrToken(std::nullopt, "|\\"), std::nullopt);
  EXPECT_EQ(StrToken("", " "), std::nullopt);
  EXPECT_EQ(StrToken(" , ", " ,"), std::nullopt);
  // Delimiters may be Chinese characters too; the delimiter set may change between calls.
  EXPECT_EQ(StrToken("甲、乙 丙", "、"), "甲");
  EXPECT_EQ(StrToken(std::nullopt, " "), "乙");
  EXPECT_EQ(StrToken(std::nullopt, " "), "丙");
  EXPECT_TRUE(CharInDelims('|', " |"));
  EXPECT_FALSE(CharInDelims('a', " |"));
}

TEST(Tokens, SplitText) {
  std::vector<std::string> parts;
  // The last argument is the highest index, not a count, so 9 makes the vector ten slots long.
  EXPECT_EQ(SplitText(" a,,b; c", " ,;", parts, 9), 3);
  EXPECT_EQ((std::vector<std::string>(parts.begin(), parts.begin() + 3)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(parts.size(), 10u);
  // Slots beyond the count keep what they held; the rest of the text is ignored.
  parts.assign({"x", "y", "z"});
  EXPECT_EQ(SplitText("1.2.3.4", ".", parts, 1), 2);
  EXPECT_EQ(parts, (std::vector<std::string>{"1", "2", "z"}));
  EXPECT_EQ(SplitText(",,;", " ,;", parts, 2), 0);
  EXPECT_EQ(SplitText("弋|四", "|", parts, 2), 2);
  EXPECT_EQ(parts[0], "弋");
  // It leaves the program-wide tokenizer alone.
  EXPECT_EQ(StrToken("p q r", " "), "p");
  SplitText("x y", " ", parts, 2);
  EXPECT_EQ(StrToken(std::nullopt, " "), "q");
}

TEST(Tokens, SplitFieldsKeepsEmptyFields) {
  // Empty text has no fields, but a lone tab has two empty ones. With more fields than slots the
  // count exceeds what was stored: "a\tb\tc" with high 1 returns 3 and fills two, so the count
  // alone is no bound for reading parts.
  struct Case { const char* text; int high; int count; std::vector<std::string> fields; } cases[] = {
      {"\ta\t\tb", 3, 4, {"", "a", "", "b"}},
      {"a\t", 3, 2, {"a", ""}},
      {"", 3, 0, {}},
      {"\t", 3, 2, {"", ""}},
      {"a\tb\tc", 1, 3, {"a", "b"}},  // more fields than slots: HighIndex + 2
      {"a\tb", 1, 2, {"a", "b"}},
      {"甲\t弋|\t", 3, 3, {"甲", "弋|", ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> parts;
    EXPECT_EQ(SplitFields(c.text, "\t", parts, c.high), c.count) << c.text;
    for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(parts[i], c.fields[i]) << c.text << " #" << i;
  }
}

TEST(Tokens, SplitAtTextKeepsEmptyParts) {
  // Here the limit is a number of parts, not a highest index as in SplitText: 2 gives two parts
  // and drops the rest. Blank text gives none.
  struct Case { const char* text; const char* sep; int limit; std::vector<std::string> parts; } cases[] = {
      {",a,,b,", ",", 10, {"", "a", "", "b", ""}},
      {" a--b ", "--", 10, {"a", "b"}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"abc", ",", 3, {"abc"}},
      {"   ", ",", 3, {}},
      {"甲和乙和", "和", 5, {"甲", "乙", ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> parts;
    // Stops the test on a wrong count, before the loop below reads parts that may not exist.
    ASSERT_EQ(SplitAtText(c.text, c.sep, parts, c.limit), static_cast<int>(c.parts.size())) << c.text;
    for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(parts[i], c.parts[i]) << c.text << " #" << i;
  }
}

TEST(Fonts, TextForms) {
  FontSpec f;
  // The four flags stand for bold, italic, underline and strike-out, in that order.
  StringToFont("Arial,10,1000,clRed", f);
  EXPECT_EQ(f.name, "Arial");
  EXPECT_EQ(f.size, 10);
  EXPECT_TRUE(f.bold);
  EXPECT_FALSE(f.italic || f.underline || f.strikeOut);
  // Red sits in the lowest byte, the reverse of the usual RRGGBB order, so colour numbers have to
  // go through ColorFromNumber to become a QColor.
  EXPECT_EQ(f.color, 0x0000FF);
  EXPECT_EQ(ColorFromNumber(f.color), QColor(Qt::red));
  EXPECT_EQ(FontToString(f), "Arial,10,1000,clRed");

  StringToFont("細明體,9,0110,$00123456", f);
  EXPECT_EQ(f.name, "細明體");
  EXPECT_FALSE(f.bold);
  EXPECT_TRUE(f.italic && f.underline);
  EXPECT_EQ(f.color, 0x123456);
  EXPECT_EQ(FontToString(f), "細明體,9,0110,$00123456");
  std::string text;
  FontToString(f, text);
  EXPECT_EQ(text, "細明體,9,0110,$00123456");

  try {
    StringToFont("Arial,10,01,clRed", f);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid string to font conversion.");
  }
  for (const char* bad : {"Arial", "Arial,10", "Arial,10,00000,clRed"})
    EXPECT_THROW(StringToFont(bad, f), EConvertError) << bad;
  // Name and size are set before the later parts are checked.
  FontSpec g;
  EXPECT_THROW(StringToFont("Courier,12,0000,clNoSuchColour", g), EConvertError);
  EXPECT_EQ(g.name, "Courier");
  EXPECT_EQ(g.size, 12);
  // A failing call may leave the font half changed, so a caller that needs the old one must keep a
  // copy.
  EXPECT_THROW(StringToFont("Arial,x,0000,clRed", g), EConvertError);
  EXPECT_THROW(StringToFont("Arial,10,0a00,clRed", g), EConvertError);

  // Colour names ignore case, and plain decimal numbers are accepted as well.
  EXPECT_EQ(StringToColor("clblack"), 0);
  EXPECT_EQ(StringToColor("255"), 255);
  EXPECT_EQ(ColorToString(StringToColor("clBtnFace")), "clBtnFace");
}

TEST(Fonts, QtFontAndAverageCharSize) {
  FontSpec f;
  StringToFont("Arial,12,0101,clBlack", f);
  QFont q = f.ToQFont();
  EXPECT_EQ(q.pointSize(), 12);
  EXPECT_FALSE(q.bold());
  EXPECT_TRUE(q.italic());
  EXPECT_TRUE(q.strikeOut());
  // Sizes are only compared with each other, since the real figures depend on the fonts installed.
  QSize small = GetAverageCharSize(FontSpec{"Arial", 8}.ToQFont());
  QSize large = GetAverageCharSize(FontSpec{"Arial", 24}.ToQFont());
  EXPECT_GT(small.width(), 0);
  EXPECT_GT(large.width(), small.width());
  EXPECT_GT(large.height(), small.height());
}

TEST(InputBox, GoesThroughTheDialogService) {
  TestDialogs d;
  // The answers are queued up front: the first box receives 新值 and the second is cancelled.
  d->Type("新值").CancelInput();
  std::string v = "舊值";
  EXPECT_TRUE(InputQueryBox("標題", "請輸入:", v));
  EXPECT_EQ(v, "新值");
  EXPECT_FALSE(InputQueryBox("標題", "請輸入:", v, 300, 120));
  EXPECT_EQ(v, "新值");
  ASSERT_EQ(d->Log().size(), 2u);
  EXPECT_EQ(d->Log()[0].caption, "標題");
  EXPECT_EQ(d->Log()[0].text, "請輸入:");
  EXPECT_EQ(d->Log()[0].proposed, "舊值");
}

namespace {
// Polls every 20 ms for up to 5 seconds, because a detached program may still be writing. Only
// content that ends in END is returned, so a half-written file is never compared; a timeout gives
// an empty array.
QByteArray WaitForFile(const QString& path) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000) {
    QFile f(path);
    if (f.exists() && f.size() > 0 && f.open(QIODevice::ReadOnly)) {
      QByteArray b = f.readAll();
      if (b.endsWith("END")) return b;
    }
    QThread::msleep(20);
  }
  return {};
}
}  // namespace

TEST(Programs, ExecuteFileStartsDetachedWithArgumentsAsAList) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string d = dir.path().toStdString();
  // Arguments reach the program whole: no shell sees "; rm" or the quotes.
  EXPECT_TRUE(ExecuteFile("/bin/sh", std::vector<std::string>{"-c", "printf '%s|%s' \"$1\" \"$PWD\" > out1; printf END >> out1", "sh", "a b; rm x"}, d));
  QByteArray out = WaitForFile(dir.filePath("out1"));
  // The shell may report its folder with symbolic links resolved, hence the canonical path.
  EXPECT_EQ(out.toStdString(), "a b; rm x|" + QDir(dir.path()).canonicalPath().toStdString() + "END");

  // A program in the given folder, its parameters as one command-line text.
  {
    QFile script(dir.filePath("w.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > out2; printf END >> out2\n");
    // Closing flushes the script to disk before it is run.
    script.close();
    // A newly created file is not executable, and without this right the start would fail.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  }
  // The quotes group two words into one argument and are then removed, so the script sees two
  // arguments.
  EXPECT_TRUE(ExecuteFile("w.sh", std::string("\"two words\" 甲"), d));
  EXPECT_EQ(WaitForFile(dir.filePath("out2")).toStdString(), "two words|甲END");

  EXPECT_FALSE(ExecuteFile("", std::vector<std::string>{}, d));
  EXPECT_FALSE(ExecuteFile("/no/such/program", std::vector<std::string>{}, d));
}

TEST(Encoding, WideToUtf8) {
  EXPECT_EQ(WideToUtf8(u""), "");
  EXPECT_EQ(WideToUtf8(u"abc"), "abc");
  EXPECT_EQ(WideToUtf8(u"é傳"), "\xC3\xA9\xE5\x82\xB3");
  // A surrogate pair is one four-byte sequence.
  EXPECT_EQ(WideToUtf8(u"a\U0001F600b"), "a\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(WideToUtf8(u"\U00020000"), "\xF0\xA0\x80\x80");
  // A lone surrogate becomes U+FFFD, never an invalid sequence.
  const char16_t lone[] = {0xD800, u'x', 0xDC00, 0};
  EXPECT_EQ(WideToUtf8(lone), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}
