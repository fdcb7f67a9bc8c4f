// Hostile and mistaken input: long and deep filters, numbers and dates a field cannot hold,
// names with "?" and size texts that are not sizes. Each gives EDatabaseError (never a crash,
// never another exception) and leaves the table as it was.
#include <cmath>
#include <limits>

#include "DbFixture.h"
#include "platform/db/Filter.h"
#include "platform/db/SqlTranslator.h"

using namespace db;

namespace {

// NaN compares false with any number, so a check for too small or too large does not stop it by
// itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// 40 rows keyed "K?1" = 0001 .. 0040, Qty = the row's number.
class InputTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TableDef d;
    d.name = "Odd";
    // The key's name holds a ?, which SQL also uses for a parameter, so it is quoted in the SQL
    // and filter texts below.
    const std::pair<const char*, const char*> fields[] = {
        {"K?1", "A4"}, {"Note", "A20"}, {"Qty", "S"}, {"Cnt", "I"}, {"Amt", "$"}, {"Real", "N"},
        {"Day", "D"},  {"Tm", "T"},     {"At", "@"},  {"Ok", "L"},
    };
    for (const auto& [name, type] : fields) d.fields.push_back(ParseFieldType(name, type));
    // ByNote repeats the key after Note, which gives the 20 odd and 20 even rows a fixed order.
    d.indexes = {{"", {"K?1"}, true, true, false, false}, {"ByNote", {"Note", "K?1"}, false, false, false, false}};
    db_->CreateTable(d);
    Table t(*db_, "Odd");
    t.Open();
    for (int i = 1; i <= 40; ++i) {
      t.Append();
      t.FieldByName("K?1").SetAsString(Key(i));
      t.FieldByName("Note").SetAsString(i % 2 ? "odd" : "even");
      t.FieldByName("Qty").SetAsInteger(i);
      t.FieldByName("Cnt").SetAsInteger(i * 1000);
      t.FieldByName("Amt").SetAsFloat(i * 1.5);
      t.FieldByName("Real").SetAsFloat(i / 4.0);
      t.FieldByName("Day").SetAsString("2024-02-29");
      t.FieldByName("Tm").SetAsString("12:30:00");
      t.FieldByName("At").SetAsString("2024-02-29 12:30:00");
      t.FieldByName("Ok").SetAsBoolean(i % 3 == 0);
      t.Post();
    }
  }
  // Zero padding makes text order equal number order and fills A4: 7 gives 0007. Without it 10
  // would sort before 9.
  static std::string Key(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", i);
    return b;
  }
  // Every stored value of every row, through SQL.
  std::string Dump() {
    // Tests take this text before and after refused input, so a stored change shows as a
    // difference; the fixed order keeps the two texts comparable.
    Query q(*db_, "select * from Odd.DB order by \"K?1\"");
    q.Open();
    std::string s;
    for (; !q.Eof(); q.Next()) {
      for (int i = 0; i < q.FieldCount(); ++i) s += q.Fields(i).AsString() + "|";
      s += "\n";
    }
    return s;
  }
  // The keys a cursor walks, forwards.
  static std::string Keys(DataSet& t) {
    std::string s;
    for (t.First(); !t.Eof(); t.Next()) s += t.FieldByName("K?1").AsString() + " ";
    return s;
  }
  static std::string KeysBackwards(DataSet& t) {
    std::string s;
    for (t.Last(); !t.Bof(); t.Prior()) s += t.FieldByName("K?1").AsString() + " ";
    return s;
  }
  // Leaves a blank after the last key, as Keys does, so the two texts can be compared directly.
  static std::string KeyList(int from, int to, int step = 1) {
    std::string s;
    for (int i = from; i <= to; i += step) s += Key(i) + " ";
    return s;
  }
};

// "(q) or (q) or ..." of n terms on the quoted key name.
std::string OrChain(int n, int step) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += " or ";
    char b[40];
    // Term i names key 1 + i * step: 200 terms with step 2 run 0001, 0003 and so on up to 0399.
    std::snprintf(b, sizeof b, "\"K?1\" = '%04d'", 1 + i * step);
    s += b;
  }
  return s;
}

// A filter depth levels deep: each level wraps the one inside in parentheses with a term
// that keeps its result (Qty >= 0 is always true, Qty < 0 never), so any depth selects the
// innermost condition's rows.
std::string Nested(int depth, const std::string& inner) {
  std::string f = inner;
  // The or form comes first, at i = 0, so depth 2 gives (Qty >= 0 and (Qty < 0 or inner)) and both
  // operators are nested.
  for (int i = 0; i < depth; ++i) f = i % 2 ? "(Qty >= 0 and " + f + ")" : "(Qty < 0 or " + f + ")";
  return f;
}

// An even n keeps the result of inner and an odd n turns it round.
std::string Nots(int n, const std::string& inner) {
  std::string f;
  for (int i = 0; i < n; ++i) f += "not ";
  return f + inner;
}

}  // namespace

TEST_F(InputTest, LongChainsOfOrAndAndWorkOnTablesAndQueries) {
  Table t(*db_, "Odd");
  t.Open();
  Query q(*db_, "select * from Odd.DB order by \"K?1\"");
  q.Open();
  struct Case {
    std::string filter, keys;
  } cases[] = {
      // Odd keys 1..39 among 200 terms (the rest name no row).
      {OrChain(200, 2), KeyList(1, 39, 2)},
      // 1,500 terms: more than SQLite takes in one flat expression (1,000 deep).
      {OrChain(1500, 1), KeyList(1, 40)},
      {"Qty > 4 and " + [] {
         std::string s = "Note = 'even'";
         for (int i = 0; i < 300; ++i) s += " and Qty <= 12";
         return s;
       }(),
       KeyList(6, 12, 2)},
  };
  // The table and the query get the same filter and must give the same keys. The last case leaves
  // 6, 8, 10 and 12: even, above 4 and not above 12.
  for (const auto& c : cases) {
    for (DataSet* ds : {static_cast<DataSet*>(&t), static_cast<DataSet*>(&q)}) {
      ds->SetFilter(c.filter);
      ds->SetFiltered(true);
      EXPECT_EQ(Keys(*ds), c.keys) << c.filter.substr(0, 60);
      ds->SetFiltered(false);
    }
  }
}

TEST_F(InputTest, FiltersNestedTooDeeplyAreRefusedAndLeaveTheTableAsItWas) {
  const std::string inner = "\"K?1\" <= '0003'";
  // The deepest filter taken still runs in SQL (the table) and in code (the query).
  {
    Table t(*db_, "Odd");
    t.Open();
    Query q(*db_, "select * from Odd.DB order by \"K?1\"");
    q.Open();
    // Both forms are expected to keep the rows of inner. For Nots that holds only while
    // kMaxFilterDepth is even; an odd limit would select 0004 to 0040.
    for (const std::string& f : {Nested(kMaxFilterDepth, inner), Nots(kMaxFilterDepth, inner)}) {
      for (DataSet* ds : {static_cast<DataSet*>(&t), static_cast<DataSet*>(&q)}) {
        ds->SetFilter(f);
        ds->SetFiltered(true);
        EXPECT_EQ(Keys(*ds), KeyList(1, 3)) << f;
        ds->SetFiltered(false);
      }
    }
  }
  struct Case {
    const char* what;
    std::string filter;
  } cases[] = {
      {"one level too deep", Nested(kMaxFilterDepth + 1, inner)},
      {"one not too many", Nots(kMaxFilterDepth + 1, inner)},
      {"20,000 parentheses", std::string(20000, '(') + inner + std::string(20000, ')')},
      {"20,000 nots", Nots(20000, inner)},
      {"20,000 parentheses never closed", std::string(20000, '(')},
  };
  const std::string before = Dump();
  for (const auto& c : cases) {
    Table t(*db_, "Odd");
    t.Open();
    t.SetFilter("Note = 'even'");
    t.SetFiltered(true);
    // The even rows start at 0002, so Next makes 0004 current. This position, the old filter and
    // its 20 rows must all survive the refused SetFilter below.
    t.Next();
    ASSERT_EQ(t.FieldByName("K?1").AsString(), "0004");
    // Refused when the filter changes while filtered, and when filtering is switched on.
    try {
      // With filtering on, SetFilter parses the text at once, so the refusal comes from this call
      // and the old text stays.
      t.SetFilter(c.filter);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const EDatabaseError& e) {
      // Parentheses that are not closed get this message too, so the depth limit is met before the
      // missing end is noticed.
      EXPECT_NE(std::string(e.what()).find("nested deeper than"), std::string::npos) << c.what << ": " << e.what();
      EXPECT_LT(std::string(e.what()).size(), 400u) << c.what;  // the filter is quoted in part
    }
    EXPECT_EQ(t.Filter(), "Note = 'even'") << c.what;
    EXPECT_TRUE(t.Filtered()) << c.what;
    EXPECT_EQ(t.FieldByName("K?1").AsString(), "0004") << c.what;
    EXPECT_EQ(t.RecordCount(), 20) << c.what;
    // With filtering off the text is just kept. The parse comes with SetFiltered, which throws and
    // leaves filtering off, so all 40 rows stay visible.
    t.SetFiltered(false);
    t.SetFilter(c.filter);
    EXPECT_THROW(t.SetFiltered(true), EDatabaseError) << c.what;
    EXPECT_FALSE(t.Filtered()) << c.what;
    EXPECT_EQ(t.RecordCount(), 40) << c.what;

    Query q(*db_, "select * from Odd.DB");
    q.Open();
    q.SetFilter(c.filter);
    EXPECT_THROW(q.SetFiltered(true), EDatabaseError) << c.what;
    EXPECT_FALSE(q.Filtered()) << c.what;
    EXPECT_EQ(q.RecordCount(), 40) << c.what;
  }
  EXPECT_EQ(Dump(), before);
}

TEST_F(InputTest, AKeyNamedWithAQuestionMarkIsRangedAndWalkedExactly) {
  Table t(*db_, "Odd");
  t.Open();
  t.SetRange({Value("0005")}, {Value("0024")});
  EXPECT_EQ(Keys(t), KeyList(5, 24));
  EXPECT_EQ(KeysBackwards(t), [] {
    std::string s;
    for (int i = 24; i >= 5; --i) s += Key(i) + " ";
    return s;
  }());
  EXPECT_EQ(t.RecordCount(), 20);
  ASSERT_TRUE(t.FindKey({Value("0010")}));
  // RecNo counts within the range, where 0010 is the sixth row from 0005.
  EXPECT_EQ(t.RecNo(), 6);
  // A range, a filter on the quoted name and a secondary order, all with parameters.
  t.SetFilter("\"K?1\" >= '0010' and \"K?1\" <> '0012'");
  t.SetFiltered(true);
  EXPECT_EQ(Keys(t), "0010 0011 " + KeyList(13, 24));
  // The filter stays in force under the new index, which is why 0012 is missing from the even keys
  // 0010 to 0020.
  t.SetIndexName("ByNote");
  t.SetRange({Value("even"), Value("0010")}, {Value("even"), Value("0020")});
  EXPECT_EQ(Keys(t), "0010 0014 0016 0018 0020 ");
  EXPECT_EQ(KeysBackwards(t), "0020 0018 0016 0014 0010 ");
}

TEST_F(InputTest, ValuesAFieldCannotHoldAreRefusedNamingTheField) {
  struct Case {
    const char* field;
    Value value;
  } cases[] = {
      {"Qty", kNaN},         {"Qty", kInf},         {"Qty", 40000.0},       {"Qty", "40000"},
      {"Qty", int64_t{-32769}}, {"Qty", "0x1p4"},   {"Qty", "1.5"},         {"Cnt", kNaN},
      {"Cnt", 3e9},          {"Cnt", "-inf"},       {"Amt", kNaN},          {"Amt", -kInf},
      {"Amt", "0x1p4"},      {"Amt", "1,,2.5"},     {"Amt", "12,34"},       {"Amt", ",5"},
      {"Amt", "1e999"},      {"Amt", "nan"},        {"Amt", "infinity"},    {"Amt", "1.5.2"},
      {"Amt", "1e"},         {"Amt", "- 5"},        {"Real", kInf},         {"Real", "0x10"},
      {"Day", kNaN},         {"Day", 1e12},         {"Day", -1e9},          {"Day", "2024-02-30"},
      {"Day", "10000-01-01"}, {"Day", "0-01-01"},   {"At", kInf},           {"At", "2024-01-01 25:00:00"},
      {"At", "2024-01-01 noon"}, {"Tm", kNaN},      {"Tm", "24:00"},        {"Tm", "-1:30"},
      {"Ok", kNaN},
  };
  const std::string before = Dump();
  Table t(*db_, "Odd");
  t.Open();
  t.Next();
  // The cases mix numbers just past a limit (-32769 for Qty, 3e9 for Cnt), values that are no
  // finite number, and texts that a loose parser would take: C's strtod reads 0x1p4 as 16 and
  // turns 1e999 into infinity. Commas must split groups of three, so 12,34 fails.
  for (const auto& c : cases) {
    std::string label = std::string(c.field) + " <- " + c.value.AsString();
    // Each case needs a new Edit because the Post at its end closes the last one. That Post would
    // also write a refused value if one had been left in the buffer, and the final Dump would show
    // it.
    t.Edit();
    Field& f = t.FieldByName(c.field);
    const Value old = f.GetValue();
    try {
      f.SetValue(c.value);
      ADD_FAILURE() << label << ": stored as " << f.AsString();
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid"), std::string::npos) << label << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(std::string("for field '") + c.field + "'"), std::string::npos)
          << label << ": " << e.what();
    }
    EXPECT_EQ(f.GetValue(), old) << label;
    t.Post();  // the row is written with what it held
  }
  EXPECT_EQ(Dump(), before);

  // What a field can hold is still taken.
  struct Good {
    const char* field;
    Value value;
    const char* stored;
  } good[] = {
      {"Amt", "1,234,567.5", "1234567.5"}, {"Amt", " -12.5 ", "-12.5"}, {"Amt", "+3", "3"},
      {"Amt", ".5", "0.5"},                {"Amt", "5.", "5"},          {"Amt", "1.5e3", "1500"},
      {"Amt", "12,345", "12345"},          {"Amt", 1e300, "1e+300"},    {"Qty", "-32768", "-32768"},
      {"Qty", 32767.0, "32767"},           {"Cnt", "2,147,483,647", "2147483647"},
      {"Day", "2024-02-29", "2024-02-29"}, {"Day", "9999/12/31", "9999-12-31"},
      {"At", "2024-03-01 23:59:59", "2024-03-01 23:59:59"}, {"Tm", "23:59", "23:59:00"},
  };
  // Many of these are near neighbours of the refused values: 12,345 against 12,34, 23:59 against
  // 24:00, 32767 against 40000. One Edit takes them all and Cancel drops them.
  t.Edit();
  for (const auto& g : good) {
    t.FieldByName(g.field).SetValue(g.value);
    EXPECT_EQ(t.FieldByName(g.field).AsString(), g.stored) << g.field << " <- " << g.value.AsString();
  }
  t.Cancel();
}

TEST_F(InputTest, ReadingAnIntegerBeyond64BitsIsRefused) {
  Table t(*db_, "Odd");
  t.Open();
  t.Edit();
  // 1e308 fits a double, so storing it works; it is the reading as a 64-bit integer, which ends
  // near 9.2e18, that fails.
  t.FieldByName("Real").SetAsFloat(1e308);
  try {
    t.FieldByName("Real").AsInteger();
    ADD_FAILURE() << "1e308 read as an integer";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "'1e+308' is not a valid integer value for field 'Real'");
  }
  EXPECT_EQ(t.FieldByName("Real").AsFloat(), 1e308);
  t.FieldByName("Real").DisplayFormat = ",0.00";
  const std::string shown = t.FieldByName("Real").DisplayText();
  EXPECT_EQ(shown.substr(0, 8), "100,000,");
  // 1e308 has 309 digits before the point, which is 103 groups of three with 102 commas between
  // them; the point and two zeros add 3, so 414 in all.
  EXPECT_EQ(shown.size(), 309u + 102u + 3u) << shown;  // digits, separators, ".00"
  t.FieldByName("Real").DisplayFormat.clear();
  t.FieldByName("Real").SetAsFloat(-2.6);
  // Reading as an integer rounds to the nearest; cutting off the fraction would give -2.
  EXPECT_EQ(t.FieldByName("Real").AsInteger(), -3);
  t.Cancel();
  for (double d : {1e308, -1e19, kNaN, kInf}) EXPECT_THROW(Value(d).AsInteger(), EDatabaseError) << d;
  EXPECT_THROW(Value("0x1p4").AsFloat(), EDatabaseError);
  EXPECT_EQ(Value("1,000").AsInteger(), 1000);
}

TEST_F(InputTest, LongTextIsCutToTheFieldOnACharacterBoundary) {
  Table t(*db_, "Odd");
  t.Open();
  t.Edit();
  // Thirty characters of two bytes each are 60 bytes, three times the field, so the first ten fill
  // it.
  const std::string thirty = [] {
    std::string s;
    for (int i = 0; i < 3; ++i) s += "甲乙丙丁戊己庚辛壬癸";
    return s;
  }();
  t.FieldByName("Note").SetAsString(thirty);  // A20
  EXPECT_EQ(t.FieldByName("Note").AsString(), "甲乙丙丁戊己庚辛壬癸");
  t.FieldByName("Note").SetAsString("a甲乙丙丁戊己庚辛壬癸");  // 21 bytes: the last character goes whole
  EXPECT_EQ(t.FieldByName("Note").AsString(), "a甲乙丙丁戊己庚辛壬");
  t.Post();
  // Reading back through SQL checks the stored row and not just the edit buffer.
  Query q(*db_, "select Note from Odd.DB where \"K?1\" = '0001'");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "a甲乙丙丁戊己庚辛壬");
}

TEST(StructureTexts, EverySizeOrTypeTextThatIsNotOneIsAStorageError) {
  // 4294967316 is 2 to the power 32 plus 20, so it would pass as 20 if cut to 32 bits. M1000000 is
  // one above the M999999 accepted below, and the long run of nines exceeds even 64 bits.
  for (const char* bad : {"A99999999999", "A4294967316", "M99999999999999999999", "M1000000", "A-1", "A+5",
                          "M1x", "A 2 5 6", "S1", "\xE4\xB8\x80", "+0"}) {
    try {
      ParseFieldType("x", bad);
      ADD_FAILURE() << bad << ": accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("Field x: bad"), std::string::npos) << bad << ": " << e.what();
    } catch (const std::exception& e) {
      // Reports another kind of exception by its type, such as std::out_of_range from a number
      // conversion.
      ADD_FAILURE() << bad << ": " << typeid(e).name() << " " << e.what();
    }
  }
  EXPECT_EQ(ParseFieldType("x", "A0020").size, 20);
  EXPECT_EQ(ParseFieldType("x", "M999999").size, 999999);
  EXPECT_EQ(ParseFieldType("x", " a 2 0").size, 20);
}

TEST(SqlTexts, CallsNestedBeyondWhatSqliteTakesAreAStorageError) {
  // Writes open n times, then x, then close n times: n = 2 with "trim(" and ")" gives select
  // trim(trim(x)) from Odd.DB.
  auto nested = [](int n, const std::string& open, const std::string& close) {
    std::string s = "select ";
    for (int i = 0; i < n; ++i) s += open;
    s += "x";
    for (int i = 0; i < n; ++i) s += close;
    return s + " from Odd.DB";
  };
  EXPECT_NO_THROW(TranslateSqlToSqlite(nested(50, "substring(", " from 1 for 2)")));
  // Fifty levels translate, so nesting as such is allowed. At 20,000 the three kinds of call must
  // give the same short error, whatever words stand inside their parentheses. No table is needed,
  // since only the text is translated.
  for (const std::string& sql : {nested(20000, "substring(", " from 1 for 2)"), nested(20000, "trim(", ")"),
                                 nested(20000, "cast(", " as char(2))")}) {
    try {
      TranslateSqlToSqlite(sql);
      ADD_FAILURE() << sql.substr(0, 40) << ": translated";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), "SQL: nested too deeply");
    }
  }
}
