// Big5 order: the collation against CP950's own bytes, in the program's lists, and through
// the standard sqlite3 tool with the collation extension loaded.
#include <QProcess>
#include <QString>
#include <iconv.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "DbFixture.h"
#include "platform/codec/Big5.h"

using namespace db;

namespace {

// The CP950 bytes iconv writes for a UTF-8 text; "" (and a failure) when it cannot.
std::string Cp950(const std::string& utf8) {
  iconv_t cd = iconv_open("CP950", "UTF-8");
  std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
  iconv_close(cd);
  if (!ok) ADD_FAILURE() << "not CP950: " << utf8;
  out.resize(ok ? out.size() - ol : 0);
  return out;
}

// The character iconv reads from a double-byte code, or "" when the code is not Big5.
std::string FromCode(iconv_t cd, int code) {
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = 2, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return "";
  return std::string(out, sizeof out - ol);
}

std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Keys as the books hold them: Chinese names and notes, full-width symbols (the duplicate
// codes of 十 and 卅 among them), ASCII, and ROC dates right-aligned with leading blanks.
std::vector<std::string> MixedKeys(size_t n) {
  std::vector<std::string> keys = {"十", "卅", "一", "十一", "一十", "A十", "a十", "※", " 1090624",
                                   "1090624", "  990101", " 990101", "990101", "\xE3\x80\x80"};
  std::mt19937 rng(16);
  iconv_t cd = iconv_open("UTF-8", "CP950");
  auto pick = [&](int loLead, int hiLead) {
    for (;;) {
      const int lead = loLead + static_cast<int>(rng() % static_cast<unsigned>(hiLead - loLead + 1));
      int trail = 0x40 + static_cast<int>(rng() % 157);
      if (trail > 0x7E) trail += 0xA1 - 0x7F;
      std::string c = FromCode(cd, (lead << 8) | trail);
      if (!c.empty()) return c;
    }
  };
  while (keys.size() < n) {
    std::string k;
    if (rng() % 4 == 0) {
      const int year = 80 + static_cast<int>(rng() % 36);
      char date[16];
      std::snprintf(date, sizeof date, "%d%02d%02d", year, 1 + static_cast<int>(rng() % 12),
                    1 + static_cast<int>(rng() % 28));
      k = std::string(rng() % 3, ' ') + date;
    } else {
      const int tokens = 1 + static_cast<int>(rng() % 6);
      for (int t = 0; t < tokens; ++t) {
        const unsigned r = rng() % 20;
        if (r < 10) k += pick(0xA4, 0xF9);       // characters
        else if (r < 13) k += pick(0xA1, 0xA3);  // symbols
        else k += static_cast<char>(0x20 + rng() % 95);
      }
    }
    keys.push_back(k);
  }
  iconv_close(cd);
  return keys;
}

}  // namespace

// 1,000 keys sorted by the collation come out as their CP950 bytes sort (ASCII letters folded
// first for the case-insensitive one).
TEST(Big5Order, AThousandKeysSortAsTheirCp950Bytes) {
  const std::vector<std::string> keys = MixedKeys(1000);
  for (const bool nc : {false, true}) {
    auto ref = [nc](const std::string& k) { return Cp950(nc ? AsciiUpper(k) : k); };
    std::vector<std::string> want;
    for (const auto& k : keys) want.push_back(ref(k));
    std::sort(want.begin(), want.end());
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end(),
              [nc](const std::string& a, const std::string& b) { return CompareBig5(a, b, nc) < 0; });
    std::vector<std::string> got;
    for (const auto& k : sorted) got.push_back(ref(k));
    EXPECT_TRUE(got == want) << (nc ? "BIG5NC" : "BIG5");
    for (size_t i = 1; i < got.size(); ++i) {
      if (got[i - 1] > got[i]) {
        ADD_FAILURE() << "'" << sorted[i - 1] << "' before '" << sorted[i] << "'";
        break;
      }
    }
  }
}

namespace {

// Names keyed by a Chinese text, with a case-insensitive secondary index on the note.
TableDef NamesDef() {
  TableDef d;
  d.name = "Names";
  d.fields = {ParseFieldType("名稱", "A20"), ParseFieldType("日期", "A8"), ParseFieldType("備註", "A20")};
  d.indexes = {{"", {"名稱"}, true, true, false, false}, {"Note", {"備註"}, false, false, false, true}};
  return d;
}

class Big5OrderTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(NamesDef());
  }
  void AddName(const std::string& name, const std::string& date, const std::string& note) {
    Table t(*db_, "Names");
    t.Open();
    t.Append();
    t.FieldByName("名稱").SetAsString(name);
    t.FieldByName("日期").SetAsString(date);
    t.FieldByName("備註").SetAsString(note);
    t.Post();
  }
  static std::string Column(DataSet& t, const char* field) {
    std::string s;
    for (t.First(); !t.Eof(); t.Next()) s += t.FieldByName(field).AsString() + ",";
    return s;
  }
};

}  // namespace

TEST_F(Big5OrderTest, TenAndThirtyFollowOneInListsRangesAndFilters) {
  for (const char* n : {"卅", "十", "※", "一", "丁", "Z", " 1090624"}) AddName(n, "", "");
  Table t(*db_, "Names");
  t.Open();
  EXPECT_EQ(Column(t, "名稱"), " 1090624,Z,※,一,丁,十,卅,");
  t.SetRange({Value("一")}, {Value("十")});
  EXPECT_EQ(Column(t, "名稱"), "一,丁,十,");
  t.CancelRange();
  t.SetFilter("名稱 < '一'");
  t.SetFiltered(true);
  EXPECT_EQ(Column(t, "名稱"), " 1090624,Z,※,");
  Query q(*db_, "select 名稱 from Names where 名稱 > '丁' order by 名稱 desc");
  q.Open();
  EXPECT_EQ(Column(q, "名稱"), "卅,十,");
}

// The standard sqlite3 tool opens a data file with the extension loaded: the integrity check
// walks every index (a BIG5 primary key and a BIG5NC one), and a table lists in the order the
// program walks it. Without the extension the tool cannot even check the file.
TEST_F(Big5OrderTest, TheSqliteToolReadsADataFileWithTheExtension) {
  const std::vector<std::string> keys = MixedKeys(300);
  // Distinct names, and notes distinct without regard to case, so both orders are total.
  std::set<std::string> names, notes;
  db_->StartTransaction();
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string name = codec::CutBig5(keys[i], 20);
    const std::string note = codec::CutBig5(keys[(i * 7) % keys.size()], 20);
    if (name.empty() || name.back() == ' ' || note.empty() || note.back() == ' ' ||
        names.count(name) || notes.count(AsciiUpper(note)))
      continue;
    names.insert(name);
    notes.insert(AsciiUpper(note));
    AddName(name, codec::CutBig5(keys[(i * 3) % keys.size()], 8), note);
  }
  db_->Commit();
  ASSERT_GT(names.size(), 200u);
  db_->CreateTable(dbtest::LinesDef());
  AddLine(" 1090624", 1, 1, "十", "Ten");
  AddLine("1090624", 1, 1, "一", "ten");

  auto walk = [&](const std::string& index, const char* field) {
    Table t(*db_, "Names");
    if (!index.empty()) t.SetIndexName(index);
    t.Open();
    std::string s;
    for (t.First(); !t.Eof(); t.Next()) s += t.FieldByName(field).AsString() + "\n";
    return s;
  };
  const std::string byName = walk("", "名稱");
  const std::string byNote = walk("Note", "備註");
  session_->Close();

  const std::string file = dir_ + "/" + Database::kFileName;
  auto sqlite3 = [&](const std::string& script) {
    QProcess p;
    p.start("sqlite3", {"-batch", "-bail", QString::fromStdString(file)});
    p.write(script.c_str());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return std::make_pair(p.exitCode(), p.readAllStandardOutput().toStdString() +
                                            p.readAllStandardError().toStdString());
  };
  const std::string load = std::string(".load ") + QUILLON_BUILD_DIR + "/libquillon_big5\n";

  const auto bare = sqlite3("PRAGMA integrity_check;\n");
  EXPECT_NE(bare.first, 0);
  EXPECT_NE(bare.second.find("no such collation sequence: BIG5"), std::string::npos) << bare.second;

  const auto check = sqlite3(load + "PRAGMA integrity_check;\n");
  ASSERT_EQ(check.first, 0) << check.second;
  EXPECT_EQ(check.second, "ok\n");
  const auto schema = sqlite3(load + "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE BIG5NC%';\n");
  EXPECT_NE(schema.second, "0\n") << "the file has a case-insensitive index to check";

  // The tool's sort, not an index walk: it must order as the program's index does.
  const auto names5 = sqlite3(load + "SELECT \"名稱\" FROM \"Names\" ORDER BY (\"名稱\" || '') COLLATE BIG5;\n");
  EXPECT_EQ(names5.second, byName);
  const auto notes5 = sqlite3(load + "SELECT \"備註\" FROM \"Names\" ORDER BY (\"備註\" || '') COLLATE BIG5NC;\n");
  EXPECT_EQ(notes5.second, byNote);
  const auto lines = sqlite3(load + "SELECT \"科目\" FROM \"IoChkr\" ORDER BY \"憑單日期\";\n");
  EXPECT_EQ(lines.second, "十\n一\n");
}

// A file whose Big5 indexes were built in another order (here: the reverse one, as a file of an
// older code table holds 十 and 卅 out of place) is rebuilt once when the layer opens it, and
// its lookups then find every key.
TEST_F(Big5OrderTest, IndexesOfAnOlderOrderAreRebuiltOnOpen) {
  for (const char* n : {"卅", "十", "一", "丁", "Z", "※"}) AddName(n, "", n);
  const std::string file = db_->FilePath();
  session_->Close();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  auto reverse = [](void*, int n1, const void* a, int n2, const void* b) {
    const int c = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
    return c != 0 ? -c : n2 - n1;
  };
  ASSERT_EQ(sqlite3_create_collation(raw, "BIG5", SQLITE_UTF8, nullptr, reverse), SQLITE_OK);
  ASSERT_EQ(sqlite3_create_collation(raw, "BIG5NC", SQLITE_UTF8, nullptr, reverse), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "REINDEX BIG5; REINDEX BIG5NC; PRAGMA user_version=0", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);

  session_->Open();
  Table t(*db_, "Names");
  t.Open();
  EXPECT_EQ(Column(t, "名稱"), "Z,※,一,丁,十,卅,");
  for (const char* n : {"一", "十", "卅", "Z"}) EXPECT_TRUE(t.FindKey({Value(n)})) << n;
  Query check(*db_, "PRAGMA integrity_check");
  check.Open();
  EXPECT_EQ(check.Fields(0).AsString(), "ok");
  Query version(*db_, "PRAGMA user_version");
  version.Open();
  EXPECT_EQ(version.Fields(0).AsInteger(), 1);
}
