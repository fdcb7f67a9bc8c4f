/*
 * Checks that a detail table follows its master: linked through a DataSource and a list of key
 * fields, the detail shows the rows that match the master's current values, posted or not. The
 * fixture stores three headers and five lines. CascadingTable adds steps around the post, so that
 * a changed header key reaches the lines after the write and before the after-post rules. The
 * tests set the link first, then open, move, edit or post the tables and compare the detail's rows
 * as date/number/item text.
 */
#include "DbFixture.h"

using namespace db;

namespace {

db::TableDef HeaderDef() {
  db::TableDef d;
  d.name = "Io";
  d.fields = {ParseFieldType("CoNo", "A3"), ParseFieldType("Tp", "A2"), ParseFieldType("憑單日期", "A8"),
              ParseFieldType("憑單日張", "S"), ParseFieldType("總金額", "$")};
  d.indexes = {{"", {"CoNo", "Tp", "憑單日期", "憑單日張"}, true, true, false, false}};
  return d;
}

// A table that wraps its own steps around the events as the base components do: it notes
// the link values before an edit and after the before-post rules, and after the write it
// carries a changed key into its detail before the after-post rules run.
class CascadingTable : public Table {
 public:
  using Table::Table;
  Table* detail = nullptr;
  std::vector<std::string>* log = nullptr;
  std::string links = "CoNo;Tp;憑單日期;憑單日張";

 protected:
  void DoBeforeEdit() override {
    // The cascade calls Edit() itself and so comes back here. Without the guard the old key would
    // be overwritten by the new one and the lines under the old key could no longer be found.
    if (!inCascade_) oldKey_ = Values();
    Table::DoBeforeEdit();
  }
  void DoBeforePost() override {
    // Noted while the state still tells an edit from an insert: a new row has no old key, and
    // oldKey_ may hold one from an earlier edit.
    wasEditing_ = State() == DataSetState::Edit;
    log->push_back("hook:before");
    Table::DoBeforePost();
    // Read after the base call, which runs the BeforePost handler, so a key field changed by the
    // rules is cascaded too.
    newKey_ = Values();
    log->push_back("hook:noted");
  }
  void DoAfterPost() override {
    log->push_back("hook:flush");
    FlushBuffers();
    if (wasEditing_ && newKey_ != oldKey_) {
      inCascade_ = true;
      Edit();
      auto names = SplitFieldList(links);
      // The old key goes into the master's edit buffer only to point the linked detail back at the
      // lines that still carry it; it is never posted.
      for (size_t i = 0; i < names.size(); ++i) FieldByName(names[i]).SetAsString(oldKey_[i]);
      detail->First();
      // There is no Next(): a posted line has left the old key's range, so the following one
      // becomes current. Three lines give three passes, then the range is empty.
      while (!detail->Eof()) {
        detail->Edit();
        for (size_t i = 0; i < names.size(); ++i) detail->FieldByName(names[i]).SetAsString(newKey_[i]);
        detail->Post();
        log->push_back("hook:moved");
      }
      // Drops the old key from the buffer, so the AfterPost handler sees the new one.
      Cancel();
      inCascade_ = false;
    }
    Table::DoAfterPost();
  }

 private:
  std::vector<std::string> Values() {
    std::vector<std::string> v;
    for (const auto& n : SplitFieldList(links)) v.push_back(FieldByName(n).AsString());
    return v;
  }
  std::vector<std::string> oldKey_, newKey_;
  bool wasEditing_ = false;
  bool inCascade_ = false;
};

class MasterDetailTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(HeaderDef());
    db_->CreateTable(dbtest::LinesDef());
    Table h(*db_, "Io.DB");
    h.Open();
    // Two headers share a date and two share a number, so a link that ignored either field would
    // show too many lines.
    for (auto [date, no] : {std::pair{"1130105", 1}, {"1130105", 2}, {"1130106", 1}}) {
      h.Append();
      h.FieldByName("CoNo").SetAsString("1");
      h.FieldByName("Tp").SetAsString("A");
      h.FieldByName("憑單日期").SetAsString(date);
      h.FieldByName("憑單日張").SetAsInteger(no);
      h.Post();
    }
    AddLine("1130105", 1, 1, "1101");
    AddLine("1130105", 1, 2, "1102");
    AddLine("1130105", 1, 3, "1103");
    AddLine("1130105", 2, 1, "2101");
    AddLine("1130106", 1, 1, "3101");
  }
};

}  // namespace

TEST_F(MasterDetailTest, DetailFollowsTheMastersRowAndEditBuffer) {
  Table h(*db_, "Io");
  DataSource hs(&h);
  Table d(*db_, "IoChkr");
  d.SetMasterSource(&hs);
  d.SetMasterFields("CoNo;Tp;憑單日期;憑單日張");
  h.Open();
  d.Open();
  EXPECT_EQ(Walk(d), "1130105/1/1 1130105/1/2 1130105/1/3");
  h.Next();
  EXPECT_EQ(Walk(d), "1130105/2/1");
  h.Last();
  EXPECT_EQ(Walk(d), "1130106/1/1");
  // An unposted edit of a link field moves the detail at once.
  h.Edit();
  h.FieldByName("憑單日期").SetAsString("1130105");
  EXPECT_EQ(Walk(d), "1130105/1/1 1130105/1/2 1130105/1/3");
  h.Cancel();
  EXPECT_EQ(Walk(d), "1130106/1/1");
  // A new detail row starts with the master's link values.
  std::string seen;
  d.OnNewRecord = [&](DataSet& ds) { seen = ds.FieldByName("憑單日期").AsString(); };
  d.Insert();
  EXPECT_EQ(seen, "1130106");
  EXPECT_EQ(d.FieldByName("憑單日張").AsInteger(), 1);
  d.FieldByName("憑單項號").SetAsInteger(2);
  d.Post();
  EXPECT_EQ(Walk(d), "1130106/1/1 1130106/1/2");
  // A new master row shows no detail rows.
  h.Insert();
  EXPECT_TRUE(d.IsEmpty());
  h.Cancel();
  EXPECT_EQ(d.RecordCount(), 2);
  h.Close();
  EXPECT_TRUE(d.IsEmpty());
}

TEST_F(MasterDetailTest, SubclassHooksRunAroundTheEventsInOrder) {
  std::vector<std::string> log;
  CascadingTable h(*db_, "Io");
  DataSource hs(&h);
  Table d(*db_, "IoChkr");
  d.SetMasterSource(&hs);
  d.SetMasterFields("CoNo Tp 憑單日期 憑單日張");
  h.detail = &d;
  h.log = &log;
  h.BeforePost = [&](DataSet& ds) {
    log.push_back("rules:before");
    ds.FieldByName("總金額").SetAsFloat(1);  // rules may still change fields here
  };
  h.AfterPost = [&](DataSet& ds) {
    // The row is on disk and the details already moved.
    Table check(*db_, "IoChkr");
    check.Open();
    check.SetRange({"1", "A", "1130107", 1}, {"1", "A", "1130107", 1});
    log.push_back("rules:after " + std::to_string(check.RecordCount()) + " " +
                  ds.FieldByName("憑單日期").AsString());
  };
  h.Open();
  d.Open();
  h.Edit();
  h.FieldByName("憑單日期").SetAsString("1130107");
  h.Post();
  EXPECT_EQ(log, (std::vector<std::string>{"hook:before", "rules:before", "hook:noted", "hook:flush",
                                           "hook:moved", "hook:moved", "hook:moved",
                                           "rules:after 3 1130107"}));
  EXPECT_EQ(h.State(), DataSetState::Browse);
  EXPECT_EQ(h.FieldByName("憑單日期").AsString(), "1130107");
  EXPECT_EQ(Walk(d), "1130107/1/1 1130107/1/2 1130107/1/3");
  // Not linked to a master, so it can look under the old key by itself.
  Table all(*db_, "IoChkr");
  all.Open();
  all.SetRange({"1", "A", "1130105", 1}, {"1", "A", "1130105", 1});
  EXPECT_TRUE(all.IsEmpty());
}

TEST_F(MasterDetailTest, DetailsDeleteAndPostWithinTheirRange) {
  Table h(*db_, "Io");
  DataSource hs(&h);
  Table d(*db_, "IoChkr");
  d.SetMasterSource(&hs);
  d.SetMasterFields("CoNo;Tp;憑單日期;憑單日張");
  h.Open();
  d.Open();
  d.First();
  d.Next();
  d.Delete();  // the next row becomes current
  EXPECT_EQ(d.FieldByName("憑單項號").AsInteger(), 3);
  d.Delete();  // the last row: the one before becomes current
  EXPECT_EQ(d.FieldByName("憑單項號").AsInteger(), 1);
  d.Delete();
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_TRUE(d.Eof());
  EXPECT_THROW(d.SetMasterFields("a;b;c;d;e;f;g;h;i;j;k;l;m"), EDatabaseError);
}
