/*
 * Checks SQL run through Query, from the rewriting of the system's dialect into SQLite's to live
 * results that write back to the table. A query gets its text from the constructor or SetSQL and
 * its parameters by name; Open then reads rows, while ExecSQL runs a statement for its effect and
 * sets RowsAffected. UserSql, AllowWrites and RequestLive are set before that call and change what
 * is permitted. The query tests share three stored lines, and often open a plain Table beside the
 * query to see what is really in the file.
 */
#include "DbFixture.h"

using namespace db;

namespace {

class QueryTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(dbtest::LinesDef());
    // The notes Cash and cash differ only in case, which the LIKE test relies on; the two 1101
    // amounts add up to 140.
    AddLine("1130105", 1, 1, "1101", "Cash", 100);
    AddLine("1130105", 1, 2, "4101", "donation", 250.5);
    AddLine("1130206", 2, 1, "1101", "cash", 40);
  }
};

}  // namespace

// Compares text only, with no database. Table names lose .DB and are put in double quotes,
// whichever quotes they came in; the date literal 12/31/2024 becomes 2024-12-31. CHAR(3) needs
// substr because a SQLite cast to TEXT does not cut the value. Words inside a string literal must
// come through unchanged.
TEST(SqlTranslator, TheSystemsDialect) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"select * from AcChkr.DB", "select * from \"AcChkr\""},
      {"select * from \"AcChkr.DB\" a", "select * from \"AcChkr\" a"},
      {"select * from 'pwd.db'", "select * from \"pwd\""},
      {"select \"Ac.DB\".傳票日期 from \"Ac.DB\"", "select \"Ac\".傳票日期 from \"Ac\""},
      {"select SUBSTRING(科目 FROM 1 FOR 4) from Ano", "select substr(科目, 1, 4) from Ano"},
      {"select SUBSTRING(SUBSTRING(x FROM 2) FROM 1 FOR 2) from t", "select substr(substr(x, 2), 1, 2) from t"},
      {"select TRIM(BOTH ' ' FROM 摘要) from t", "select trim(摘要, ' ') from t"},
      {"select TRIM(LEADING '0' FROM x), TRIM(TRAILING FROM y), TRIM(z) from t",
       "select ltrim(x, '0'), rtrim(y), trim(z) from t"},
      {"select EXTRACT(YEAR FROM d) from t", "select CAST(strftime('%Y', d) AS INTEGER) from t"},
      {"select CAST(金額 AS INTEGER), CAST(x AS CHAR(3)), CAST(y AS FLOAT) from t",
       "select CAST(金額 AS INTEGER), substr(CAST(x AS TEXT), 1, 3), CAST(y AS REAL) from t"},
      {"select * from t where d = DATE '12/31/2024'", "select * from t where d = '2024-12-31'"},
      {"select 'SUBSTRING(a FROM 1 FOR 2) from x.DB' from t", "select 'SUBSTRING(a FROM 1 FOR 2) from x.DB' from t"},
      {"update Ano.DB set 餘額 = (select sum(金額) from AcChkr.DB b where b.科目 = Ano.科目) where exists "
       "(select 1 from AcChkr.DB c where c.科目 = Ano.科目)",
       "update \"Ano\" set 餘額 = (select sum(金額) from \"AcChkr\" b where b.科目 = Ano.科目) where exists "
       "(select 1 from \"AcChkr\" c where c.科目 = Ano.科目)"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateSqlToSqlite(c.in), c.out) << c.in;
}

TEST_F(QueryTest, ParametersAndReadOnlyResults) {
  Query q(*db_, "select 科目, sum(金額) as 合計, count(*) as n from IoChkr.DB where CoNo = :co and 憑單日期 "
                "between :from and :to group by 科目 order by 科目");
  EXPECT_EQ(q.ParamCount(), 3);
  // Parameter names match without regard to case: CO fills :co.
  q.ParamByName("CO").SetAsString("1");
  q.ParamByName("from").SetAsString("1130101");
  // The dates are text and compare as such, so the upper bound need not be a real day; 1130206
  // falls below it.
  q.ParamByName("to").SetAsString("1130231");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("科目").AsString(), "1101");
  EXPECT_DOUBLE_EQ(q.FieldByName("合計").AsFloat(), 140);
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 2);
  q.Next();
  EXPECT_DOUBLE_EQ(q.FieldByName("合計").AsFloat(), 250.5);
  EXPECT_FALSE(q.CanModify());
  EXPECT_THROW(q.Edit(), EDatabaseError);
  // A value that looks like SQL is only a value.
  q.Close();
  q.ParamByName("co").SetAsString("1' or '1'='1");
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_THROW(q.ParamByName("nope"), EDatabaseError);
}

TEST_F(QueryTest, LikeIsCaseSensitiveAndTextOrdersAsBig5) {
  // SQLite's own LIKE ignores ASCII case by default and would also find Cash, giving two rows.
  Query q(*db_, "select 摘要 from IoChkr where 摘要 like 'cash%'");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  AddLine("1130301", 1, 1, "9", "中文");
  AddLine("1130301", 1, 2, "9", "一");
  AddLine("1130301", 1, 3, "9", "Z");
  // Big5: ASCII first, then 一 (A440) before 中 (A4A4); UTF-8 byte order would put 中 first.
  Query o(*db_, "select distinct 摘要 from IoChkr where 科目 = '9' order by 摘要");
  o.Open();
  std::string s;
  for (; !o.Eof(); o.Next()) s += o.FieldByName("摘要").AsString() + ",";
  EXPECT_EQ(s, "Z,一,中文,");
  EXPECT_LT(CompareBig5("一", "中", false), 0);
  EXPECT_LT(CompareBig5("Z", "一", false), 0);
  EXPECT_EQ(CompareBig5("abc", "ABC", true), 0);
  EXPECT_NE(CompareBig5("abc", "ABC", false), 0);
}

TEST_F(QueryTest, ExecSqlCountsRowsAndErrorsLeaveTheQueryClosed) {
  Query q(*db_);
  q.SetSQL("update IoChkr.DB set 摘要 = :n where 科目 = :a");
  q.ParamByName("n").SetAsString("changed");
  q.ParamByName("a").SetAsString("1101");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "changed");

  q.SetSQL("selec * from IoChkr");
  EXPECT_THROW(q.Open(), EDatabaseError);
  EXPECT_FALSE(q.Active());
  EXPECT_NE(q.LastError().find("syntax error"), std::string::npos);
  q.SetSQL("select * from NoSuchTable");
  EXPECT_THROW(q.Prepare(), EDatabaseError);
  EXPECT_NE(q.LastError().find("NoSuchTable"), std::string::npos);
  q.SetSQL("delete from IoChkr");
  EXPECT_THROW(q.Open(), EDatabaseError);  // returns no rows
  EXPECT_FALSE(q.Active());
  // Two statements in one text are refused as a whole; the count of three below shows that neither
  // delete took effect.
  q.SetSQL("select 1; delete from IoChkr");
  EXPECT_THROW(q.ExecSQL(), EDatabaseError);
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(QueryTest, TypedSqlOnlyReadsUnlessAllowed) {
  Query q(*db_);
  q.UserSql = true;
  // With UserSql set and AllowWrites left alone, statements that change data, the schema or the
  // attached databases are refused.
  for (const char* sql : {"delete from IoChkr", "attach database ':memory:' as other", "detach database main",
                          "drop table IoChkr", "create table X (a)"}) {
    q.SetSQL(sql);
    EXPECT_THROW(q.ExecSQL(), EDatabaseError) << sql;
  }
  // The word update inside a string literal does not make this a write.
  q.SetSQL("select count(*) as n from IoChkr where 摘要 <> 'update x'");
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 3);
  q.AllowWrites = true;
  q.SetSQL("delete from IoChkr where 科目 = '4101'");
  EXPECT_FALSE(q.ReturnsRows());
  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);  // told without running it
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);
  q.SetSQL("select * from IoChkr");
  EXPECT_TRUE(q.ReturnsRows());
}

TEST_F(QueryTest, LiveResultsPostBackThroughTheSameEvents) {
  Query q(*db_, "select * from IoChkr where 科目 = :a order by 憑單日期");
  q.RequestLive = true;
  q.ParamByName("a").SetAsString("1101");
  std::vector<std::string> log;
  q.BeforePost = [&](DataSet&) { log.push_back("BeforePost"); };
  q.AfterPost = [&](DataSet&) { log.push_back("AfterPost"); };
  q.Open();
  ASSERT_TRUE(q.CanModify());
  EXPECT_EQ(q.FieldByName("摘要").Size(), 20);
  q.Last();
  q.Edit();
  q.FieldByName("摘要").SetAsString("edited");
  q.Post();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePost", "AfterPost"}));
  q.Append();
  q.FieldByName("CoNo").SetAsString("1");
  q.FieldByName("Tp").SetAsString("A");
  q.FieldByName("憑單日期").SetAsString("1130301");
  q.FieldByName("憑單日張").SetAsInteger(1);
  q.FieldByName("憑單項號").SetAsInteger(1);
  q.FieldByName("科目").SetAsString("1101");
  q.Post();
  // In date order the first row is 1130105/1/1, so that is the one deleted. With one row added
  // before, the table is back at three.
  q.First();
  q.Delete();
  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_TRUE(t.Locate("摘要", {"edited"}));
  // Three values match on the leading key fields; the deleted row is looked up with all five.
  EXPECT_TRUE(t.FindKey({"1", "A", "1130301"}));
  EXPECT_FALSE(t.FindKey({"1", "A", "1130105", 1, 1}));
}

TEST_F(QueryTest, TheSystemsStatementsRunOnTheFile) {
  TableDef ano;
  ano.name = "Ano";
  ano.fields = {ParseFieldType("CoNo", "A3"), ParseFieldType("Tp", "A2"), ParseFieldType("科目", "A20"),
                ParseFieldType("餘額", "N")};
  ano.indexes = {{"", {"CoNo", "Tp", "科目"}, true, true, false, false}};
  db_->CreateTable(ano);
  // No line uses 5101, so the exists clause leaves it out and the update touches two rows.
  for (const char* a : {"1101", "4101", "5101"})
    db_->ExecDirect("INSERT INTO Ano VALUES ('1', 'A', ?1, 0)", {Value(a)});
  Query q(*db_);
  q.SetSQL(
      "update \"Ano.DB\" set 餘額 = (select sum(金額) from IoChkr.DB b where b.CoNo = Ano.CoNo and b.Tp = Ano.Tp "
      "and b.科目 = Ano.科目) where exists (select 1 from IoChkr.DB c where c.科目 = Ano.科目)");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  // The date range admits the first two lines: 1101 passes because it starts with 1, 4101 because
  // its trimmed, upper-cased note is DONATION. The balance of 1101 is still 140, since the update
  // summed its lines of both dates.
  q.SetSQL(
      "select distinct a.科目, a.餘額 from Ano.DB a join IoChkr.DB b on a.CoNo = b.CoNo and a.Tp = b.Tp and "
      "a.科目 = b.科目 where b.憑單日期 between '1130101' and '1130131' and a.科目 in (select 科目 from "
      "IoChkr.DB where SUBSTRING(科目 FROM 1 FOR 1) = '1' or UPPER(TRIM(摘要)) = 'DONATION') "
      "order by a.科目");
  q.Open();
  std::string got;
  for (; !q.Eof(); q.Next()) got += q.FieldByName("科目").AsString() + "=" + q.FieldByName("餘額").AsString() + " ";
  EXPECT_EQ(got, "1101=140 4101=250.5 ");
  q.SetSQL("select CoNo || '-' || 科目 as k, CAST(金額 AS INTEGER) as n from IoChkr where 科目 like '41%'");
  q.Open();
  EXPECT_EQ(q.FieldByName("k").AsString(), "1-4101");
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 250);
}

TEST_F(QueryTest, BigResultsAreReadBackInWindows) {
  // Items run from 1 to 30 and amounts from 0 to 29, so the amounts add up to 435 and the doubled
  // column to 870.
  for (int i = 0; i < 30; ++i) AddLine("1130401", 1, i + 1, "1101", "n" + std::to_string(i), i);
  const size_t saved = Query::MemoryRowLimit;
  Query::MemoryRowLimit = 5;
  // MemoryRowLimit is shared by all queries, so the destructor puts it back on every way out of
  // the test; later tests would otherwise run with a limit of five.
  struct Restore {
    size_t v;
    ~Restore() { Query::MemoryRowLimit = v; }
  } restore{saved};
  for (bool user : {false, true}) {
    Query q(*db_, "select 憑單項號, 金額 * 2 as d from IoChkr where 憑單日期 = :d order by 憑單項號");
    q.UserSql = user;
    q.ParamByName("d").SetAsString("1130401");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 30);
    int n = 0, sum = 0;
    for (; !q.Eof(); q.Next()) {
      ++n;
      sum += static_cast<int>(q.FieldByName("d").AsInteger());
    }
    EXPECT_EQ(n, 30);
    EXPECT_EQ(sum, 2 * 435);
    q.Last();
    q.Prior();
    EXPECT_EQ(q.FieldByName("憑單項號").AsInteger(), 29);
    q.SetFilter("憑單項號 >= 28");
    q.SetFiltered(true);
    EXPECT_EQ(q.RecordCount(), 3);
    q.Close();
  }
  Query live(*db_, "select * from IoChkr where 憑單日期 = '1130401' order by 憑單項號");
  live.RequestLive = true;
  live.Open();
  // From the first row 20 steps lead to item 21, well beyond the limit of five.
  live.MoveBy(20);
  live.Edit();
  live.FieldByName("摘要").SetAsString("big");
  live.Post();
  EXPECT_EQ(live.FieldByName("摘要").AsString(), "big");
  // Moving away and back must show the posted note, not a copy of the row read before the edit.
  live.First();
  live.MoveBy(20);
  EXPECT_EQ(live.FieldByName("摘要").AsString(), "big");
  live.Delete();
  live.Close();
  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_TRUE(t.Locate("摘要", {"big"}) == false);
  // Three fixture lines plus thirty, less the deleted one.
  EXPECT_EQ(t.RecordCount(), 32);
}
