/*
 * Checks which rows a filter text or an OnFilterRecord handler lets through. Acnos walks the
 * filtered dataset and joins its 科目 values; the language cases run on a table and on a query,
 * which must agree. The query sorts by date and item because that gives these four rows the
 * table's key order.
 */
#include "DbFixture.h"

using namespace db;

namespace {

class FilterTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(dbtest::LinesDef());
    AddLine("1130105", 1, 1, "1101", "O'Neil", 100);
    AddLine("1130105", 1, 2, "1102", "Oneil", 200);
    AddLine("1130106", 1, 1, "4101", "捐款", 300);
    AddLine("1130201", 1, 1, "11", "", 0);
  }
  std::string Acnos(DataSet& t) {
    std::string s;
    for (t.First(); !t.Eof(); t.Next()) s += t.FieldByName("科目").AsString() + ",";
    return s;
  }
};

}  // namespace

TEST_F(FilterTest, TheRecordFilterLanguage) {
  struct Case {
    const char* filter;
    const char* rows;
  } cases[] = {
      {"科目 = '1101'", "1101,"},
      {"科目 = '11*'", "1101,1102,11,"},
      {"科目 <> '11*'", "4101,"},
      {"摘要 = 'O''Neil'", "1101,"},  // a quote inside a value matches literally
      {"摘要 = 'O''Neil'' or ''1''=''1'", ""},
      {"金額 >= 200", "1102,4101,"},
      {"金額 > '100' and 金額 < '300'", "1102,"},
      {"金額 <= 100", "1101,11,"},
      {"(科目 = '1101' or 科目 = '4101') and not 憑單日期 = '1130106'", "1101,"},
      {"摘要 = ''", "11,"},
      {"CONO = '1' and [憑單日期] >= '1130106'", "4101,11,"},
      {"\"摘要\" = '捐*'", "4101,"},
  };
  Table t(*db_, "IoChkr");
  t.Open();
  t.SetFiltered(true);
  Query q(*db_, "select * from IoChkr.DB order by 憑單日期, 憑單項號");
  q.Open();
  q.SetFiltered(true);
  // A trailing * matches a prefix, so '11*' also takes 11 itself. Doubled quotes stay inside the
  // value, so the case with ''1''=''1' is one long text that no row holds. Text compared with 金額
  // counts as a number: only 200 lies between '100' and '300'.
  for (const auto& c : cases) {
    t.SetFilter(c.filter);
    EXPECT_EQ(Acnos(t), c.rows) << c.filter;
    q.SetFilter(c.filter);
    EXPECT_EQ(Acnos(q), c.rows) << "query: " << c.filter;
  }
  t.SetFilter("摘要 = 'oneil'");
  EXPECT_EQ(Acnos(t), "");
  t.FilterCaseInsensitive = true;
  t.SetFilter("");
  t.SetFilter("摘要 = 'oneil'");
  EXPECT_EQ(Acnos(t), "1102,");
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 4);
  for (const char* bad : {"科目 = ", "科目 '1'", "(科目 = '1'", "科目 = 'x", "NoSuch = '1'"}) {
    // Filtering is switched off first, so SetFilter just keeps the bad text and the error comes
    // from SetFiltered.
    t.SetFiltered(false);
    t.SetFilter(bad);
    EXPECT_THROW(t.SetFiltered(true), EDatabaseError) << bad;
  }
}

TEST_F(FilterTest, RecordFilterIsReappliedAfterAPost) {
  Table t(*db_, "IoChkr");
  t.OnFilterRecord = [](DataSet& ds, bool& accept) { accept = ds.FieldByName("金額").AsFloat() >= 100; };
  t.SetFiltered(true);
  t.Open();
  EXPECT_EQ(Acnos(t), "1101,1102,4101,");
  EXPECT_EQ(t.RecordCount(), 3);
  t.First();
  t.Edit();
  t.FieldByName("金額").SetAsFloat(5);
  t.Post();  // the row leaves the filter: the next row becomes current
  EXPECT_EQ(t.FieldByName("科目").AsString(), "1102");
  EXPECT_EQ(t.RecordCount(), 2);
  // Searches obey the filter: 1130201 is in the table, but its 金額 of 0 hides it.
  EXPECT_TRUE(t.FindKey({"1", "A", "1130106"}));
  EXPECT_FALSE(t.FindKey({"1", "A", "1130201"}));
  t.SetFilter("科目 = '41*'");
  EXPECT_EQ(Acnos(t), "4101,");
}
