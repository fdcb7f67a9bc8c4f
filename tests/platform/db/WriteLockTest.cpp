// Whether this process holds a write transaction, and what waits for the last one to end.
#include "DbFixture.h"

using namespace db;

namespace {

class WriteLockTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(dbtest::LinesDef());
    AddLine("1130105", 1, 1, "1101", "first", 10);
  }
  static void Key(DataSet& t, int item) {
    t.FieldByName("CoNo").SetAsString("1");
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString("1130105");
    t.FieldByName("憑單日張").SetAsInteger(1);
    t.FieldByName("憑單項號").SetAsInteger(item);
  }
};

}  // namespace

TEST_F(WriteLockTest, EachEventSeesWhetherTheWriteIsOpen) {
  Table t(*db_, "IoChkr");
  std::vector<std::pair<std::string, bool>> seen;
  auto note = [&seen](const char* name) {
    return [&seen, name](DataSet&) { seen.emplace_back(name, WriteTransactionOpen()); };
  };
  t.BeforeWrite = note("BeforeWrite");
  t.BeforePost = note("BeforePost");
  t.AfterPost = note("AfterPost");
  t.BeforeDeleteWrite = note("BeforeDeleteWrite");
  t.BeforeDelete = note("BeforeDelete");
  t.AfterDelete = note("AfterDelete");
  t.Open();
  EXPECT_FALSE(WriteTransactionOpen());
  t.Insert();
  Key(t, 2);
  t.Post();
  t.Delete();
  const std::vector<std::pair<std::string, bool>> want{
      {"BeforeWrite", false},       {"BeforePost", true},   {"AfterPost", false},
      {"BeforeDeleteWrite", false}, {"BeforeDelete", true}, {"AfterDelete", false},
  };
  EXPECT_EQ(seen, want);

  // A refusal before the write leaves the row in edit and takes no lock at all.
  seen.clear();
  t.BeforeWrite = [](DataSet&) { Abort(); };
  t.Edit();
  t.FieldByName("摘要").SetAsString("x");
  EXPECT_THROW(t.Post(), EAbort);
  EXPECT_EQ(t.State(), DataSetState::Edit);
  EXPECT_TRUE(seen.empty());
  t.Cancel();
  t.BeforeDeleteWrite = [](DataSet&) { Abort(); };
  EXPECT_THROW(t.Delete(), EAbort);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(WriteLockTest, BatchesScopesAndOtherDatabasesCount) {
  EXPECT_FALSE(WriteTransactionOpen());
  db_->StartTransaction();
  EXPECT_TRUE(WriteTransactionOpen());
  db_->Commit();
  EXPECT_FALSE(WriteTransactionOpen());
  db_->StartTransaction();
  db_->Rollback();
  EXPECT_FALSE(WriteTransactionOpen());
  {
    Database::WriteScope scope(*db_, "IoChkr");
    EXPECT_TRUE(WriteTransactionOpen());
  }
  EXPECT_FALSE(WriteTransactionOpen());

  // Any database of the process: a second session on another folder.
  const std::string other = dbtest::MakeTempDir();
  {
    Session s("other");
    Database& d = s.AddDatabase("o", other);
    d.CreateTable(dbtest::LinesDef());
    d.StartTransaction();
    EXPECT_TRUE(WriteTransactionOpen());
    EXPECT_FALSE(db_->WriteTransactionOpen());
    EXPECT_TRUE(d.WriteTransactionOpen());
    d.Rollback();
    EXPECT_FALSE(WriteTransactionOpen());
    d.StartTransaction();
  }  // a database closed with its batch open rolls it back
  EXPECT_FALSE(WriteTransactionOpen());
  std::filesystem::remove_all(other);
}

TEST_F(WriteLockTest, WhenUnlockedWaitsForTheLastWriteToEnd) {
  std::vector<std::string> ran;
  auto later = [&ran](std::string name) {
    WhenUnlocked([&ran, name] { ran.push_back(name + (WriteTransactionOpen() ? " locked" : "")); });
  };
  later("now");
  EXPECT_EQ(ran, std::vector<std::string>{"now"});

  // A refusal inside a post: after its rollback, before Post gives up.
  ran.clear();
  Table t(*db_, "IoChkr");
  t.Open();
  t.BeforePost = [&](DataSet&) {
    later("refused");
    EXPECT_TRUE(ran.empty());
    Abort();
  };
  t.Edit();
  t.FieldByName("摘要").SetAsString("x");
  EXPECT_THROW(t.Post(), EAbort);
  EXPECT_EQ(ran, std::vector<std::string>{"refused"});
  t.Cancel();

  // Inside a batch, a post's own end is not the end: everything waits for the batch's,
  // in order, and one that throws does not keep the others back.
  struct Case {
    const char* name;
    bool commit;
  };
  for (const Case& c : {Case{"commit", true}, Case{"rollback", false}}) {
    SCOPED_TRACE(c.name);
    ran.clear();
    db_->StartTransaction();
    t.BeforePost = [&](DataSet&) { later("first"); };
    t.Edit();
    t.FieldByName("摘要").SetAsString(c.name);
    t.Post();
    WhenUnlocked([] { throw std::runtime_error("dropped"); });
    {
      Database::WriteScope scope(*db_, "IoChkr");
      later("second");
      scope.Commit();
    }
    EXPECT_TRUE(ran.empty());
    c.commit ? db_->Commit() : db_->Rollback();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  }
}
