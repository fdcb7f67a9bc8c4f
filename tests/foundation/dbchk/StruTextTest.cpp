// Descriptor text reading and writing, and the built-in structure texts.
#include <gtest/gtest.h>

#include "foundation/BuiltinStru.h"
#include "foundation/DbChk.h"

using namespace stru;

namespace {

// Expects the text to be exactly one block. ParseBlock stops on the "end" line without passing it,
// so pos + 1 equals the line count only when "end" is the last line.
TableDesc ParseOne(const Lines& lines) {
  size_t pos = 0;
  TableDesc t;
  EXPECT_EQ(ParseBlock(lines, pos, t), 0);
  EXPECT_EQ(pos + 1, lines.size());
  return t;
}

}  // namespace

TEST(BuiltinStru, FiftyTablesInTheirOrder) {
  auto data = BuiltinTableNames(Folder::Data);
  auto pri = BuiltinTableNames(Folder::Pri);
  ASSERT_EQ(data.size(), 37u);
  ASSERT_EQ(pri.size(), 13u);
  EXPECT_EQ(data.front(), "Ac.DB");
  EXPECT_EQ(data[3], "BankAc.DB");
  EXPECT_EQ(data.back(), "TktRel.DB");
  EXPECT_EQ(pri.front(), "AbrptTmp.DB");
  EXPECT_EQ(pri[6], "IoChkr.DB");
  EXPECT_EQ(pri.back(), "TktMon.DB");
  // Same file name, different tables.
  EXPECT_EQ(ParseOne(BuiltinBlock(Folder::Data, "IoChkr.DB")).fields.size(), 43u);
  EXPECT_EQ(ParseOne(BuiltinBlock(Folder::Pri, "iochkr.db")).fields.size(), 13u);
}

// Writing a parsed block must give its own lines again, character for character. Any change to the
// spacing or item order in WriteBlock shows up here.
TEST(BuiltinStru, EveryBlockReadsAndWritesBackUnchanged) {
  for (Folder folder : {Folder::Data, Folder::Pri}) {
    for (const auto& t : BuiltinTables(folder)) {
      TableDesc d = ParseOne(t.lines);
      EXPECT_EQ(d.tableName, t.tableName);
      ASSERT_FALSE(d.indexes.empty()) << t.tableName;
      // Each table begins with its primary index, which is unique and has no name.
      EXPECT_TRUE(d.indexes[0].primary && d.indexes[0].unique && d.indexes[0].name.empty()) << t.tableName;
      // The primary key covers the leading fields in order: with three key fields, keyFields holds
      // 1, 2, 3.
      for (int k = 0; k < d.indexes[0].fieldCount; ++k) EXPECT_EQ(d.indexes[0].keyFields[k], k + 1);
      Lines back;
      WriteBlock(d, back);
      EXPECT_EQ(back, t.lines) << t.tableName;
    }
  }
}

TEST(BuiltinStru, FieldsAndIndexesOfNotedTables) {
  TableDesc ac = ParseOne(BuiltinBlock(Folder::Data, "AcChkr.DB"));
  ASSERT_EQ(ac.fields.size(), 65u);
  // FieldLine returns the line without the two leading blanks that WriteBlock puts before it.
  EXPECT_EQ(FieldLine(ac.fields[3]), "field(傳票日張;傳票日張;5;0;1;0)");
  EXPECT_EQ(FieldLine(ac.fields[2]), "field(傳票日期;傳票日期;1;0;8;0)");
  int caseInsensitive = 0;
  for (const auto& x : ac.indexes) {
    if (x.caseInsensitive) {
      ++caseInsensitive;
      EXPECT_TRUE(x.name == "AcChkr_Note" || x.name == "AcChkr_DepNo") << x.name;
    }
  }
  // The loop would also pass if no index had the flag, so the count makes sure that both named
  // ones were seen.
  EXPECT_EQ(caseInsensitive, 2);

  TableDesc phrase = ParseOne(BuiltinBlock(Folder::Data, "Phrase.DB"));
  ASSERT_EQ(phrase.indexes.size(), 2u);
  EXPECT_EQ(phrase.indexes[1].name, "內容_");
  EXPECT_EQ(phrase.indexes[1].fieldCount, 1);
  EXPECT_EQ(phrase.indexes[1].keyFields[0], 1);  // 代號, not 內容

  TableDesc pwd = ParseOne(BuiltinBlock(Folder::Data, "Pwd.DB"));
  EXPECT_EQ(pwd.fields[1].name, "PWD");
  EXPECT_GE(pwd.fields[1].units1, 128);  // room for a crypto_pwhash_str hash

  TableDesc tkt = ParseOne(BuiltinBlock(Folder::Data, "Tkt.DB"));
  // Without this flag the test would pass even if the index were gone from the table.
  bool found = false;
  for (const auto& x : tkt.indexes)
    if (x.name == "TktNo_Only") {
      found = true;
      EXPECT_TRUE(x.unique);
      EXPECT_EQ(KeyFieldsToString(x.keyFields), "3");
    }
  EXPECT_TRUE(found);

  TableDesc doc = ParseOne(BuiltinBlock(Folder::Data, "Doc.DB"));
  EXPECT_EQ(FieldLine(doc.fields[2]), "field(說明;說明;3;22;10;0)");
}

TEST(StruText, IndexItems) {
  Lines lines = {"object Table: X.DB", "  field(a;a;1;0;3;0)", "  index(;;4;1,2,3,4;1;1;0;1;0;0;0;;;0;;)",
                 "  Index(Two;;2;2,1;0;1;0;1;1;0;0;;;0;;)", "end"};
  TableDesc t = ParseOne(lines);
  ASSERT_EQ(t.indexes.size(), 2u);
  EXPECT_TRUE(t.indexes[0].primary && t.indexes[0].unique && t.indexes[0].maintained);
  EXPECT_FALSE(t.indexes[0].descending || t.indexes[0].caseInsensitive);
  EXPECT_EQ(KeyFieldsToString(t.indexes[0].keyFields), "1,2,3,4");
  EXPECT_EQ(t.indexes[1].name, "Two");
  EXPECT_EQ(t.indexes[1].number, 2);
  EXPECT_TRUE(t.indexes[1].caseInsensitive);
  // The keyword was read as "Index" and is written in lower case; the rest of the line comes back
  // as it was.
  EXPECT_EQ(IndexLine(t.indexes[1]), "index(Two;;2;2,1;0;1;0;1;1;0;0;;;0;;)");
}

// Blanks, tabs and carriage returns all end the name. In the third heading it stops at the first
// carriage return, so "x.db" is not taken for part of it.
TEST(StruText, TableNameEndsAtABlankOrCarriageReturn) {
  for (const char* head : {"object Table: Y.db", "object Table:\tY.db \r", "object Table: Y.db\r\r x.db"}) {
    TableDesc t = ParseOne({head, "end"});
    EXPECT_EQ(t.tableName, "Y.db") << head;
    Lines written;
    WriteBlock(t, written);
    EXPECT_EQ(ParseOne(written).tableName, "Y.db") << head;
  }
}

// Missing or unreadable items fall back to defaults instead of raising: type "x" becomes 0 and
// absent units become 1. A field's number comes from its place in the block, not from the text.
TEST(StruText, FieldDefaultsAndBadNumbers) {
  Lines lines = {"OBJECT Table: Y.db", "field(n;ignored)", "  field(m;m;x;;;)", "end"};
  TableDesc t = ParseOne(lines);
  EXPECT_EQ(t.tableName, "Y.db");
  ASSERT_EQ(t.fields.size(), 2u);
  EXPECT_EQ(t.fields[0].name, "n");
  EXPECT_EQ(t.fields[0].number, 1);
  EXPECT_EQ(t.fields[0].type, 0);
  EXPECT_EQ(t.fields[0].units1, 1);
  EXPECT_EQ(t.fields[1].number, 2);
  EXPECT_EQ(t.fields[1].type, 0);
  EXPECT_EQ(t.fields[1].units1, 1);
}

TEST(StruText, ValBlockReadsRowsInOrderAndWritesBack) {
  ValCheckDesc v;
  v.fieldNumber = 2;
  v.required = true;
  v.hasDefault = true;
  // The values run from 1 to 176, so no byte wraps and each one tells its own position when the
  // rows are read back.
  for (size_t i = 0; i < kPictureBytes; ++i) v.picture[i] = static_cast<uint8_t>(i + 1);
  v.defaultValue[0] = 'A';
  v.defaultValue[255] = 7;
  TableDesc t;
  t.tableName = "V.DB";
  t.fields.push_back({1, "a", 1, 0, 3, 0});
  t.valChecks.push_back(v);
  Lines lines;
  WriteBlock(t, lines);
  // Heading, field line and val line are followed by 48 byte rows and "end". With 20 bytes a row,
  // the 176 picture bytes take 9 rows and the three 256-byte values 13 each: 9 + 39 = 48. The
  // minimum and maximum get their rows even though neither is set.
  ASSERT_EQ(lines.size(), 1u + 1u + 1u + 48u + 1u);
  EXPECT_EQ(lines[2], "  val(2;1;0;0;1)");
  EXPECT_EQ(lines[3], "       1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20");
  // The ninth picture row starts at byte 8 * 20 + 1 = 161 and holds the 16 bytes that are left.
  EXPECT_EQ(lines[11], "       161 162 163 164 165 166 167 168 169 170 171 172 173 174 175 176");
  TableDesc back = ParseOne(lines);
  ASSERT_EQ(back.valChecks.size(), 1u);
  EXPECT_EQ(back.valChecks[0].picture, v.picture);
  EXPECT_EQ(back.valChecks[0].defaultValue, v.defaultValue);
  EXPECT_TRUE(back.valChecks[0].required && back.valChecks[0].hasDefault);
  EXPECT_FALSE(back.valChecks[0].hasMin);
}

TEST(StruText, EndOfTextUnknownLinesAndMissingEnd) {
  Lines lines = {"", "object Table: A.DB", "  field(a;a;1;0;3;0)", "  comment line", "end", ""};
  size_t pos = 0;
  TableDesc t;
  EXPECT_EQ(ParseBlock(lines, pos, t), 0);
  EXPECT_EQ(t.fields.size(), 1u);
  // The blank line before the block and the unknown line inside it are skipped, and pos is left on
  // the "end" line.
  EXPECT_EQ(pos, 4u);
  // Moving past "end" is up to the caller. Only a blank line remains after it, so the next call
  // reports the end of the text.
  ++pos;
  EXPECT_EQ(ParseBlock(lines, pos, t), kEndOfText);

  Lines open = {"object Table: A.DB", "  field(a;a;1;0;3;0)"};
  pos = 0;
  EXPECT_THROW(ParseBlock(open, pos, t), std::out_of_range);
}

TEST(StruText, WordsKeysAndLines) {
  // Words are counted from 1, and a run of separators counts as one.
  EXPECT_EQ(ExtractWord(3, "object Table: Ac.DB", " "), "Ac.DB");
  // Positions count from 1 as well: the second word starts at the seventh character. This leaves 0
  // free to mean that there is no such word.
  EXPECT_EQ(WordPosition(2, "  ab  cd", " "), 7u);
  EXPECT_EQ(WordPosition(3, "ab cd", " "), 0u);
  EXPECT_EQ(ExtractWord(3, "ab cd", " "), "");
  int n = 0;
  // An unreadable entry keeps its place as 0 and is still counted, so n is 3. KeyFieldsToString
  // stops at the first 0, which is why only "1" comes back below.
  auto k = ParseKeyFields("1,x,3", &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(k[0], 1);
  EXPECT_EQ(k[1], 0);
  EXPECT_EQ(k[2], 3);
  EXPECT_EQ(KeyFieldsToString(k), "1");
  EXPECT_EQ(Keyword("  index(;;1"), "INDEX");
  EXPECT_EQ(SplitLines("a\r\nb\nc"), (Lines{"a", "b", "c"}));
  // Every line gets a carriage return and line feed, the last one too, while SplitLines accepts
  // either kind of line end.
  EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb\r\n");
}
