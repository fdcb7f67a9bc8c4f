// TsTable and TsQuery on real tables made from the built-in structure texts.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/OtherWriter.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// The line key is the header key plus the line number, so a new date on a header has to pass
// through the lines before it reaches the note links.
const std::string kIoKey = "CoNo;Tp;憑單日期;憑單日張";
const std::string kLineKey = "CoNo;Tp;憑單日期;憑單日張;憑單項號";

// Rows through plain SQL, so that what is checked is what is stored.
int64_t Count(db::Database& d, const std::string& table, const std::string& where = "1=1",
              const std::vector<db::Value>& params = {}) {
  // A select count(*) returns one row even when nothing matches, so the expectation fails on an
  // SQL error and not on a count of zero. The query runs on the database object passed in, so
  // inside an open transaction it also counts rows that are not committed yet.
  TsQuery q(d);
  EXPECT_TRUE(q.OpenSql("select count(*) as n from " + table + " where " + where, params)) << q.SqlError();
  return q.Fields(0).AsInteger();
}

// Cashier voucher header -> lines -> note links, as the cashier module wires them.
struct Voucher : ::testing::Test {
  // Members are destroyed in reverse order, so the folder outlives the tables that work on its
  // database, and the tables outlive the data sources pointing at them.
  DataFolder folder;
  TsTable Io_, IoChkr_, TktRel_;
  db::DataSource IoDs{&Io_}, IoChkrDs{&IoChkr_};
  std::vector<std::string> seen;  // what the rules saw

  void SetUp() override {
    // RulesOn lives outside the fixture, so each test starts from a known value whatever ran
    // before it.
    RulesOn = true;
    db::Database& d = folder.Data();
    Io_.SetDatabase(&d);
    Io_.SetTableName("Io.DB");
    Io_.chName = "憑單";
    Io_.isMaster = true;
    IoChkr_.SetDatabase(&d);
    IoChkr_.SetTableName("IoChkr.DB");
    IoChkr_.chName = "憑單明細";
    IoChkr_.SetMasterSource(&IoDs);
    IoChkr_.SetMasterFields(kIoKey);
    IoChkr_.isMaster = true;
    TktRel_.SetDatabase(&d);
    TktRel_.SetTableName("TktRel.DB");
    TktRel_.chName = "票據關係";
    TktRel_.SetMasterSource(&IoChkrDs);
    TktRel_.SetMasterFields(kLineKey);
    // The levels are tied in both directions: a detail finds its master through the master source,
    // and the master finds its details through the Details slots.
    Io_.Details[0] = &IoChkr_;
    IoChkr_.Details[0] = &TktRel_;

    d.StartTransaction();
    // Voucher 1 gets 2 lines and 4 note links, voucher 2 gets 1 line and 2 links. The counts
    // expected in the tests below come from these numbers.
    AddVoucher("20260105", 1, 2);
    AddVoucher("20260105", 2, 1);
    d.Commit();
    Io_.Open();
    IoChkr_.Open();
    TktRel_.Open();
    // The tests edit whichever header is current, so the fixture leaves Io_ on voucher 1. A failed
    // assertion here keeps the test body from running.
    ASSERT_TRUE(Io_.FindKey({"1", "A", "20260105", 1}));
  }

  // A voucher with n lines, each line with two note links.
  void AddVoucher(const std::string& date, int dayNo, int lines) {
    db::Database& d = folder.Data();
    d.ExecDirect("insert into Io (CoNo, Tp, 憑單日期, 憑單日張, 摘要) values ('1', 'A', ?1, ?2, 'x')",
                 {date, dayNo});
    for (int i = 1; i <= lines; ++i) {
      d.ExecDirect("insert into IoChkr (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 金額別) values ('1', 'A', ?1, ?2, ?3, '票收')",
                   {date, dayNo, i});
      for (const char* kind : {"票收", "兌收"})
        d.ExecDirect("insert into TktRel (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 票據號碼, 金額別) values ('1', 'A', ?1, ?2, ?3, ?4, ?5)",
                     {date, dayNo, i, std::string("T").append(std::to_string(dayNo)).append(std::to_string(i)), kind});
    }
  }

  int64_t Lines(const std::string& date, int dayNo) {
    return Count(folder.Data(), "IoChkr", "憑單日期 = :d and 憑單日張 = :n", {date, dayNo});
  }
  int64_t Links(const std::string& date, int dayNo) {
    return Count(folder.Data(), "TktRel", "憑單日期 = :d and 憑單日張 = :n", {date, dayNo});
  }
};

}  // namespace

TEST_F(Voucher, DateEditCarriesIntoLinesAndTheirNoteLinks) {
  // Each hook records its level and whether RulesOn was set at that moment, so one list shows both
  // the order of the posts and the state they ran in.
  IoChkr_.BeforePost = [&](db::DataSet&) { seen.push_back(RulesOn ? "line on" : "line off"); };
  TktRel_.BeforePost = [&](db::DataSet&) { seen.push_back(RulesOn ? "link on" : "link off"); };
  Io_.BeforePost = [&](db::DataSet&) { seen.push_back(RulesOn ? "header on" : "header off"); };
  Io_.AfterPost = [&](db::DataSet&) { seen.push_back(RulesOn ? "after on" : "after off"); };
  Io_.Edit();
  Io_.FieldByName("憑單日期").SetAsString("20260107");
  Io_.Post();

  EXPECT_EQ(Lines("20260105", 1), 0);
  EXPECT_EQ(Links("20260105", 1), 0);
  EXPECT_EQ(Lines("20260107", 1), 2);
  EXPECT_EQ(Links("20260107", 1), 4);
  EXPECT_EQ(Lines("20260105", 2), 1);  // the other voucher is untouched
  EXPECT_EQ(Links("20260105", 2), 2);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "header on");
  EXPECT_EQ(seen.back(), "after on");
  // With the header's own two events cut off, what remains must be the cascade: 2 lines and 4
  // links posted with RulesOn off, 6 entries in all. Any extra post would break the total.
  std::vector<std::string> middle(seen.begin() + 1, seen.end() - 1);
  EXPECT_EQ(std::count(middle.begin(), middle.end(), "line off"), 2);
  EXPECT_EQ(std::count(middle.begin(), middle.end(), "link off"), 4);
  EXPECT_EQ(middle.size(), 6u);
  EXPECT_TRUE(RulesOn);
  // The detail follows the master's new key.
  EXPECT_EQ(IoChkr_.RecordCount(), 2);
  // The detail table was open during the edit. It must end up on the moved rows and not on the now
  // empty set under the old date.
  EXPECT_EQ(IoChkr_.FieldByName("憑單日期").AsString(), "20260107");
}

TEST_F(Voucher, EditKeepingTheKeyTouchesNoDetail) {
  IoChkr_.BeforePost = [&](db::DataSet&) { seen.push_back("line"); };
  // Watching BeforeEdit as well as BeforePost catches a cascade that opens a line for editing and
  // then drops the edit.
  IoChkr_.BeforeEdit = [&](db::DataSet&) { seen.push_back("line edit"); };
  Io_.Edit();
  Io_.FieldByName("摘要").SetAsString("changed");
  Io_.Post();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Count(folder.Data(), "Io", "摘要 = 'changed'"), 1);
  EXPECT_EQ(Lines("20260105", 1), 2);
}

TEST_F(Voucher, NewMasterRowNeverCascades) {
  IoChkr_.BeforePost = [&](db::DataSet&) { seen.push_back("line"); };
  Io_.Append();
  // Only the first element spells out its type; the other braces are converted to the same pair of
  // strings. Day number 9 is free, so the new row does not clash with vouchers 1 and 2.
  for (auto [f, v] : {std::pair{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", "20260105"}, {"憑單日張", "9"}})
    Io_.FieldByName(f).SetAsString(v);
  Io_.Post();
  EXPECT_TRUE(seen.empty());
}

TEST_F(Voucher, DetailRefusingTheKeyRollsEverythingBack) {
  for (bool deeper : {false, true}) {
    SCOPED_TRACE(deeper ? "note link refuses" : "line refuses");
    TestDialogs dialogs;
    int posts = 0;
    // The first post goes through and the second throws, so one detail row has already been given
    // the new key and there is something to roll back.
    auto refuseSecond = [&](db::DataSet& ds) {
      if (++posts == 2) throw db::EDatabaseError("refused " + ds.Name);
    };
    // The level that is not being tested gets an empty event, which also removes the hook left by
    // the previous pass. That hook refers to a counter which no longer exists.
    IoChkr_.BeforePost = deeper ? db::DataSet::Event() : db::DataSet::Event(refuseSecond);
    TktRel_.BeforePost = deeper ? db::DataSet::Event(refuseSecond) : db::DataSet::Event();
    bool afterPost = false;
    Io_.AfterPost = [&](db::DataSet&) { afterPost = true; };
    Io_.Edit();
    Io_.FieldByName("憑單日期").SetAsString("20260108");
    // The detail's EDatabaseError does not reach the caller. The refusal is reported in a message
    // box and Post ends with EAbort.
    EXPECT_THROW(Io_.Post(), db::EAbort);
    EXPECT_FALSE(afterPost);
    EXPECT_TRUE(RulesOn);
    // The message names the pair of tables where the cascade stopped, followed by the master row's
    // old key: five values when a line could not move its links, four when the header could not
    // move its lines. The comparison is with a list of one, so the header must not add a second
    // message when the failure was further down.
    std::vector<std::string> want = {deeper ? "[憑單明細] 修改 [票據關係] 失敗 //1//A//20260105//1//1"
                                            : "[憑單] 修改 [憑單明細] 失敗 //1//A//20260105//1"};
    EXPECT_EQ((*dialogs).Messages(), want);
    // Nothing moved: no row is left under a key its master does not have.
    EXPECT_EQ(Count(folder.Data(), "Io", "憑單日期 = '20260108'"), 0);
    EXPECT_EQ(Lines("20260105", 1), 2);
    EXPECT_EQ(Links("20260105", 1), 4);
    EXPECT_EQ(Lines("20260108", 1), 0);
    EXPECT_EQ(Links("20260108", 1), 0);
    // The master keeps its pending edit; cancelling it shows the old rows again.
    EXPECT_EQ(Io_.State(), db::DataSetState::Edit);
    EXPECT_EQ(Io_.FieldByName("憑單日期").AsString(), "20260108");
    // The cancel also prepares the second pass, which has to start from voucher 1 under its old
    // date.
    Io_.Cancel();
    EXPECT_EQ(Io_.FieldByName("憑單日期").AsString(), "20260105");
    EXPECT_EQ(IoChkr_.RecordCount(), 2);
    EXPECT_EQ(IoChkr_.State(), db::DataSetState::Browse);
    EXPECT_EQ(TktRel_.State(), db::DataSetState::Browse);
  }
}

namespace {

// Writes through another connection when a message box comes up: it succeeds only when no
// write lock is held while the box is shown.
class WritingDialogs : public ui::ScriptedDialogs {
 public:
  std::function<void()> onMessage;
  void Message(const std::string& text, const std::string& caption, ui::MsgKind kind) override {
    // The hook runs before the message is recorded, so it sees the database as it is at the moment
    // the box would come up.
    if (onMessage) onMessage();
    ui::ScriptedDialogs::Message(text, caption, kind);
  }
};

}  // namespace

TEST_F(Voucher, RefusalMessageComesAfterTheRollback) {
  // SetDialogs takes over ownership, and the raw pointer is kept only to set the hook and read the
  // messages. It must not be used once the previous service is put back at the end.
  auto* dialogs = new WritingDialogs;
  auto previous = ui::SetDialogs(std::unique_ptr<ui::DialogService>(dialogs));
  // A second session gives a second connection to the same data folder, so its writes really
  // compete with any lock the first one holds.
  db::Session other("other");
  db::Database& otherData = other.DatabaseFor(folder.DataDir);
  // Starting at -1 tells a message that never came from one that came when the lines were gone.
  int64_t linesAtMessage = -1;
  dialogs->onMessage = [&] {
    otherData.ExecDirect("insert into ErrLog (Cono, Tp, 日期, 時間, 說明) values ('1', 'A', '20260105', '10:00:00', 'x')");
    TsQuery q(otherData);
    q.OpenSql("select count(*) from IoChkr where 憑單日期 = '20260105' and 憑單日張 = 1");
    linesAtMessage = q.Fields(0).AsInteger();
  };
  int posts = 0;
  TktRel_.BeforePost = [&](db::DataSet&) {
    // Two link posts succeed before the third is refused, so rows on both detail levels have been
    // touched when the rollback starts.
    if (++posts == 3) throw db::EDatabaseError("refused");
  };
  Io_.Edit();
  Io_.FieldByName("憑單日期").SetAsString("20260108");
  EXPECT_THROW(Io_.Post(), db::EAbort);
  EXPECT_EQ(dialogs->Messages().size(), 1u);
  EXPECT_EQ(linesAtMessage, 2);
  EXPECT_EQ(Count(folder.Data(), "ErrLog"), 1);
  Io_.Cancel();
  ui::SetDialogs(std::move(previous));
}

TEST_F(Voucher, InsideABatchTransactionARefusedCascadeLeavesTheBatchClean) {
  TestDialogs dialogs;
  db::Database& d = folder.Data();
  d.StartTransaction();
  // This is the batch's own work, done on the other voucher. The refused cascade on voucher 1 must
  // not take it back.
  d.ExecDirect("update Io set 摘要 = 'batch' where 憑單日張 = 2");
  int posts = 0;
  TktRel_.BeforePost = [&](db::DataSet&) {
    if (++posts == 3) throw db::EDatabaseError("refused");
  };
  Io_.Edit();
  Io_.FieldByName("憑單日期").SetAsString("20260109");
  EXPECT_THROW(Io_.Post(), db::EAbort);
  EXPECT_TRUE((*dialogs).Messages().empty());  // the batch still holds the write lock
  Io_.Cancel();
  // The batch goes on and commits what it did itself, and only that; then the message comes.
  Io_.Edit();
  Io_.FieldByName("摘要").SetAsString("kept key");
  // Posting an ordinary edit after the refusal shows that the transaction is still open and
  // usable, and that the table is not stuck in the failed edit.
  Io_.Post();
  d.Commit();
  // The refusal's message was held back while the batch ran and is delivered once the commit has
  // released the lock.
  EXPECT_EQ((*dialogs).Messages().size(), 1u);
  EXPECT_EQ(Count(d, "Io", "摘要 = 'batch'"), 1);
  EXPECT_EQ(Count(d, "Io", "摘要 = 'kept key'"), 1);
  EXPECT_EQ(Lines("20260105", 1), 2);
  EXPECT_EQ(Links("20260105", 1), 4);
  EXPECT_EQ(Count(d, "TktRel", "憑單日期 = '20260109'"), 0);
  EXPECT_EQ(Count(d, "IoChkr", "憑單日期 = '20260109'"), 0);

  // A cascade that succeeds inside a batch is committed with it.
  posts = -100;
  // The refusing hook is still set, but its counter now starts at -100. The four link posts bring
  // it only to -96, so the throw at 3 is not reached.
  d.StartTransaction();
  Io_.Edit();
  Io_.FieldByName("憑單日期").SetAsString("20260110");
  Io_.Post();
  d.Commit();
  EXPECT_EQ(Lines("20260110", 1), 2);
  EXPECT_EQ(Links("20260110", 1), 4);
}

// What OnWritten and OnErased write commits with the row, and a failure there takes the row's
// write back; inside a batch only the row and their writes, not the batch's own work.
TEST_F(Voucher, WhatARowBringsIsWrittenAndUndoneWithIt) {
  db::Database& d = folder.Data();
  bool fail = false;
  std::string seen;
  // Reads 摘要 from the first matching row on the same connection, so it also sees what is written
  // but not yet committed.
  auto note = [&](const std::string& table, const std::string& where) {
    TsQuery q(d);
    EXPECT_TRUE(q.OpenSql("select 摘要 from " + table + " where " + where)) << q.SqlError();
    return q.Fields(0).AsString();
  };
  IoChkr_.OnWritten = [&](bool inserting) {
    EXPECT_FALSE(inserting);
    seen = note("IoChkr", "憑單日張 = 1 and 憑單項號 = 1");  // the row as just written
    // The write to the header comes before the possible throw, so a failing case has a second
    // table's change to undo besides the row itself.
    d.ExecDirect("update Io set 摘要 = 'brought' where 憑單日張 = 1");
    if (fail) throw db::EDatabaseError("refused");
  };
  TktRel_.OnErased = [&] {
    d.ExecDirect("update Io set 摘要 = 'erased' where 憑單日張 = 1");
    if (fail) throw db::EDatabaseError("refused");
  };
  struct Case {
    const char* name;
    bool batch, fail;
  };
  // Each case pairs batch or no batch with failing or not. The order does not matter, because each
  // pass first resets the rows it checks.
  const Case cases[] = {
      {"alone, failing", false, true},
      {"in a batch, failing", true, true},
      {"in a batch", true, false},
      {"alone", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.ExecDirect("delete from TktRel");
    d.ExecDirect("update Io set 摘要 = 'x'");
    d.ExecDirect("update IoChkr set 摘要 = ''");
    d.ExecDirect("insert into TktRel (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 票據號碼, 金額別) values "
                 "('1', 'A', '20260105', 1, 1, 'N1', '票收')");
    Io_.Refresh();
    ASSERT_TRUE(Io_.FindKey({"1", "A", "20260105", 1}));
    IoChkr_.First();
    TktRel_.First();
    fail = c.fail;
    seen.clear();
    if (c.batch) {
      d.StartTransaction();
      d.ExecDirect("update Io set 摘要 = 'batch' where 憑單日張 = 2");
    }
    IoChkr_.Edit();
    IoChkr_.FieldByName("摘要").SetAsString("edited");
    if (c.fail) {
      // Unlike a refused cascade, a failure in OnWritten reaches the caller as the original
      // EDatabaseError. The row stays in edit, so the edit has to be cancelled before the test
      // goes on to the delete.
      EXPECT_THROW(IoChkr_.Post(), db::EDatabaseError);
      EXPECT_EQ(IoChkr_.State(), db::DataSetState::Edit);
      IoChkr_.Cancel();
      EXPECT_THROW(TktRel_.Delete(), db::EDatabaseError);
    } else {
      IoChkr_.Post();
      EXPECT_EQ(note("Io", "憑單日張 = 1"), "brought");
      TktRel_.Delete();
    }
    // In a failing batch case the commit still goes ahead. The row's write is undone on its own,
    // and the batch's update of voucher 2 is kept.
    if (c.batch) d.Commit();
    // Holds for the failing cases too: OnWritten read the new text before the write was taken
    // back.
    EXPECT_EQ(seen, "edited");
    EXPECT_EQ(Count(d, "Io", "摘要 = 'batch'"), c.batch ? 1 : 0);
    EXPECT_EQ(Count(d, "IoChkr", "摘要 = 'edited'"), c.fail ? 0 : 1);
    EXPECT_EQ(Count(d, "TktRel"), c.fail ? 1 : 0);
    // On failure the header shows the reset value x, so both hooks' updates were undone. On
    // success the delete ran last, and its text replaced the one from the post.
    EXPECT_EQ(note("Io", "憑單日張 = 1"), c.fail ? "x" : "erased");
  }
}

namespace {

// Company -> fiscal years, departments, branches (slots 0, 1, 2).
struct Company : ::testing::Test {
  DataFolder folder;
  TsTable Co_, CoYear_, Dep_, CoBranch_;
  db::DataSource CoDs{&Co_};

  void SetUp() override {
    db::Database& d = folder.Data();
    int slot = 0;
    // The order of this list decides the slot numbers, as slot counts up once per table. The guard
    // tests rely on CoYear in slot 0 and Dep in slot 1.
    for (auto [t, file, name] : {std::tuple{&CoYear_, "CoYear.DB", "會計年度"}, {&Dep_, "Dep.DB", "部門"},
                                 {&CoBranch_, "CoBranch.DB", "分支機構"}}) {
      t->SetDatabase(&d);
      t->SetTableName(file);
      t->chName = name;
      t->SetMasterSource(&CoDs);
      t->SetMasterFields("CoNo");
      Co_.Details[slot++] = t;
    }
    Co_.SetDatabase(&d);
    Co_.SetTableName("Co.DB");
    Co_.chName = "公司";
    Co_.isMaster = true;
    d.ExecDirect("insert into Co (CoNo, Co) values ('1', 'A'), ('2', 'B')");
    // Company 1 has only departments and company 2 only a fiscal year, so each one is stopped by a
    // different slot and gets a different message.
    d.ExecDirect("insert into Dep (CoNo, DepNo, DepName) values ('1', 'D1', '總務'), ('1', 'D2', '會計')");
    d.ExecDirect("insert into CoYear (CoNo, StartYear, EndYear) values ('2', '2026', '2026')");
    // Only the master is opened here. The delete guard has to find detail rows although the
    // fixture has not opened the detail tables.
    Co_.Open();
  }
};

}  // namespace

TEST_F(Company, DeleteGuardNamesTheSlotThatHasRows) {
  TestDialogs dialogs;
  ASSERT_TRUE(Co_.FindKey({"1"}));
  bool beforeDelete = false;
  Co_.BeforeDelete = [&](db::DataSet&) { beforeDelete = true; };
  EXPECT_THROW(Co_.Delete(), db::EAbort);
  EXPECT_EQ((*dialogs).Messages(), std::vector<std::string>{"[公司] 還有下層記錄 : [部門] 不可刪除"});
  EXPECT_FALSE(beforeDelete);
  EXPECT_EQ(Count(folder.Data(), "Co"), 2);

  (*dialogs).Clear();
  ASSERT_TRUE(Co_.FindKey({"2"}));
  EXPECT_THROW(Co_.Delete(), db::EAbort);
  EXPECT_EQ((*dialogs).Messages(), std::vector<std::string>{"[公司] 還有下層記錄 : [會計年度] 不可刪除"});
}

// Refused at the check before the lock, or under it when another workstation added a detail
// row in between: either way the box is up with the database free for other workstations.
TEST_F(Company, ARefusedDeleteShowsItsBoxWhileOthersCanWrite) {
  struct Case {
    const char* name;
    const char* coNo;
    bool addedMeanwhile;
  };
  // Company 3 starts without detail rows, so its delete passes the first check and can only be
  // stopped by the one under the lock.
  folder.Data().ExecDirect("insert into Co (CoNo, Co) values ('3', 'C')");
  Co_.Refresh();
  db::Session other("other workstation");
  db::Database& otherData = other.DatabaseFor(folder.DataDir);
  for (const Case& c : {Case{"detail rows before", "1", false}, Case{"detail row added meanwhile", "3", true}}) {
    SCOPED_TRACE(c.name);
    TestDialogs dialogs;
    std::vector<bool> writable;
    (*dialogs).WhileShown = [&](const ui::ScriptedDialogs::Shown&) {
      // Runs while the box is up and asks two things: that this process has no write transaction
      // open, and that a separate process can write to the file.
      writable.push_back(!db::WriteTransactionOpen() && AnotherProcessCanWrite(folder.Data().FilePath()));
    };
    bool underTheLock = false;
    // This event comes after the first check and before the lock is taken. A department added here
    // through the other connection stands for a colleague saving at just that moment.
    Co_.BeforeDeleteWrite = [&](db::DataSet&) {
      if (c.addedMeanwhile) otherData.ExecDirect("insert into Dep (CoNo, DepNo, DepName) values ('3', 'D9', '新')");
    };
    Co_.BeforeDelete = [&](db::DataSet&) { underTheLock = true; };
    ASSERT_TRUE(Co_.FindKey({c.coNo}));
    EXPECT_THROW(Co_.Delete(), db::EAbort);
    EXPECT_EQ((*dialogs).Messages(), std::vector<std::string>{std::string("[公司] 還有下層記錄 : [部門] 不可刪除")});
    // The list must hold exactly one true, so one box was shown and the database was free at that
    // time.
    EXPECT_EQ(writable, std::vector<bool>{true});
    EXPECT_FALSE(underTheLock) << "the guard comes before the data module's event";
    EXPECT_EQ(Count(folder.Data(), "Co", "CoNo = :c", {c.coNo}), 1);
  }
}

TEST_F(Company, AllowDeleteMasterDeletesAndKeepsTheDetails) {
  TestDialogs dialogs;
  ASSERT_TRUE(Co_.FindKey({"1"}));
  // Switches off the guard for detail rows. The departments are not deleted along with the
  // company, so both stay in the table without a master.
  Co_.AllowDeleteMaster = true;
  bool afterDelete = false;
  Co_.AfterDelete = [&](db::DataSet&) { afterDelete = Count(folder.Data(), "Co", "CoNo = '1'") == 0; };
  Co_.Delete();
  EXPECT_TRUE(afterDelete);  // on disk before the after-delete event
  EXPECT_EQ(Count(folder.Data(), "Dep", "CoNo = '1'"), 2);
  EXPECT_TRUE((*dialogs).Messages().empty());
}

TEST_F(Company, MasterWithoutDetailRowsDeletes) {
  folder.Data().ExecDirect("insert into Co (CoNo, Co) values ('3', 'C')");
  Co_.Refresh();
  ASSERT_TRUE(Co_.FindKey({"3"}));
  Co_.Delete();
  EXPECT_EQ(Count(folder.Data(), "Co", "CoNo = '3'"), 0);
}

TEST_F(Company, FilterParts) {
  TsTable& dep = Dep_;
  // Without a master the table shows the departments of every company, so the record counts below
  // depend on the filter alone.
  dep.SetMasterSource(nullptr);
  dep.Open();
  // The slots need not be next to each other. Used parts are joined in slot order, each in its own
  // brackets, so an "or" inside one part cannot spill into the next.
  dep.FilterParts[3] = "CoNo = '1'";
  // The star works as a wildcard: 總* matches 總務 and leaves out 會計.
  dep.FilterParts[7] = "DepName = " + QuoteFilterValue("總*");
  dep.FilterParts[9] = " ";  // a single blank is skipped
  dep.ApplyFilterParts();
  EXPECT_EQ(dep.Filter(), "( CoNo = '1' )  and  ( DepName = '總*' ) ");
  EXPECT_TRUE(dep.Filtered());
  EXPECT_EQ(dep.RecordCount(), 1);
  EXPECT_EQ(dep.FieldByName("DepNo").AsString(), "D1");

  dep.FilterParts = {};
  dep.ApplyFilterParts();
  EXPECT_EQ(dep.Filter(), "");
  EXPECT_FALSE(dep.Filtered());
  EXPECT_EQ(dep.RecordCount(), 2);

  // A typed value with a quote stays a value.
  dep.FilterParts[0] = "DepName = " + QuoteFilterValue("x' or 'a' = 'a");
  dep.ApplyFilterParts();
  EXPECT_EQ(dep.RecordCount(), 0);
}

TEST_F(Company, OneLineStateHelpers) {
  Dep_.SetMasterSource(nullptr);
  Dep_.OpenIfClosed();
  EXPECT_TRUE(Dep_.Active());
  // Each helper is called a second time when there is nothing left to do, and must then do nothing
  // and not fail.
  Dep_.OpenIfClosed();
  Dep_.Edit();
  Dep_.FieldByName("DepName").SetAsString("人事");
  Dep_.PostIfEditing();
  EXPECT_EQ(Dep_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count(folder.Data(), "Dep", "DepName = '人事'"), 1);
  Dep_.PostIfEditing();
  Dep_.CloseIfOpen();
  EXPECT_FALSE(Dep_.Active());
  Dep_.CloseIfOpen();
}

namespace {

// Ticks the given rows of the field chooser's list once it is shown, then closes it.
void TickWhenShown(std::vector<int> rows) {
  // The caller is about to open a modal dialog and will block in it, so the timer has to be set
  // beforehand; it fires inside the dialog's own event loop. The rows are captured by value
  // because this function has returned by then.
  QTimer::singleShot(0, [rows] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    auto* list = w->findChild<QListWidget*>("FieldList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->item(0)->text().toStdString(), "印出欄位名稱");
    EXPECT_EQ(list->item(1)->text().toStdString(), "全都印");
    // Entries 0 and 1 are the two general options checked above, and the fields follow from entry
    // 2. Field n is therefore row 2 + n, which is how the callers write it.
    for (int r : rows) list->item(r)->setCheckState(Qt::Checked);
    static_cast<QDialog*>(w)->accept();
  });
}

std::string ReadFile(const std::string& path) {
  // Opened in binary so that the \r\n line ends are compared exactly as they were written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(SaveAsText, EmptyLeadingValuesKeepTheirColumn) {
  DataFolder folder;
  folder.Data().ExecDirect(
      "insert into Cust (CustNo, Cust, Discount, TktDays) values ('C1', '甲', '', '30'), ('C2', '乙', '9', '')");
  TsTable cust(folder.Data(), "Cust.DB");
  cust.Name = "Cust_";
  cust.Open();
  cust.FieldByName("TktDays").DisplayLabel = "票期";
  TestDialogs dialogs;
  std::string path = folder.Root + "/cust.txt";
  (*dialogs).Type(path);
  TickWhenShown({2 + 2, 2 + 3});  // Discount, TktDays
  cust.SaveAsText();
  // The heading uses the display label where one is set. An empty value is written as a single
  // blank, so the first row reads blank, tab, 30 and the 30 stays under its own heading.
  EXPECT_EQ(ReadFile(path), "Discount\t票期\r\n \t30\r\n9\t \r\n");
  ASSERT_EQ((*dialogs).Log().size(), 1u);
  EXPECT_EQ((*dialogs).Log()[0].caption, "存成文字檔");
  EXPECT_EQ((*dialogs).Log()[0].text, "請指定檔名     :");
  EXPECT_EQ((*dialogs).Log()[0].proposed, "Cust_.txt");
  EXPECT_FALSE(cust.ControlsDisabled());

  // A field chosen once stays chosen; a cancelled file question writes nothing.
  (*dialogs).Type(path);
  // Only CustNo is ticked this time, and the two earlier fields are still chosen. The output
  // follows the order of the fields in the table and not the order of ticking.
  TickWhenShown({2 + 0});
  cust.SaveAsText();
  EXPECT_EQ(ReadFile(path), "CustNo\tDiscount\t票期\r\nC1\t \t30\r\nC2\t9\t \r\n");
  (*dialogs).CancelInput();
  TickWhenShown({});
  // The file from the previous save is removed first, so that finding none afterwards proves
  // nothing was written.
  std::remove(path.c_str());
  cust.SaveAsText();
  EXPECT_FALSE(std::ifstream(path).good());
  EXPECT_FALSE(cust.ControlsDisabled());
}

TEST(SaveAsText, QueryPromptAndPrintAll) {
  DataFolder folder;
  folder.Data().ExecDirect("insert into Phrase (代號, 內容) values (1, '奉獻'), (2, '')");
  TsQuery q(folder.Data());
  q.Name = "PhraseQ";
  ASSERT_TRUE(q.OpenSql("select * from Phrase.DB order by 代號"));
  TestDialogs dialogs;
  std::string path = folder.Root + "/q.txt";
  (*dialogs).Type(path);
  TickWhenShown({1});  // 全都印
  q.SaveAsText();
  EXPECT_EQ(ReadFile(path), "代號\t內容\r\n1\t奉獻\r\n2\t \r\n");
  // The query's prompt ends in a blank after the colon and the table's does not. Both texts are
  // checked exactly.
  EXPECT_EQ((*dialogs).Log()[0].text, "請指定檔名     : ");
  EXPECT_EQ((*dialogs).Log()[0].proposed, "PhraseQ.txt");
  // PrintAll is static and was switched on by the tick, so it would carry over into later tests.
  TsFieldChooser::PrintAll = false;
}

TEST(TsQuery, OpenSqlAndRunSql) {
  DataFolder folder;
  TsQuery q(folder.Data());
  EXPECT_TRUE(q.RunSql("insert into Dep.DB (CoNo, DepNo, DepName) values (:co, :no, :name)", {"1", "D1", "總務"}));
  EXPECT_TRUE(q.SqlError().empty());
  EXPECT_TRUE(q.OpenSql("select * from Dep.DB where CoNo = :co", {"1"}));
  EXPECT_EQ(q.FieldByName("DepName").AsString(), "總務");

  // The result tells whether there are rows, not whether the SQL was valid. False with an active
  // query means an empty result; false with a closed query means an error, with its text in
  // SqlError.
  EXPECT_FALSE(q.OpenSql("select * from Dep.DB where CoNo = :co", {"9"}));
  EXPECT_TRUE(q.Active());  // no rows: open and empty

  EXPECT_FALSE(q.OpenSql("select * fromm Dep.DB"));
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(q.SqlError().empty());

  // A duplicate key fails with the database's text.
  EXPECT_FALSE(q.RunSql("insert into Dep.DB (CoNo, DepNo, DepName) values (:co, :no, :name)", {"1", "D1", "x"}));
  EXPECT_FALSE(q.SqlError().empty());
  EXPECT_FALSE(q.Active());
  // Values stay values.
  EXPECT_FALSE(q.OpenSql("select * from Dep.DB where DepName = :n", {"x' or '1'='1"}));

  q.SetSql("select * from Dep.DB");
  EXPECT_EQ(q.SQL(), "select * from Dep.DB");
  q.OpenIfClosed();
  EXPECT_TRUE(q.Active());
  // Replacing the text closes an open query, so the old rows cannot be read under the new
  // statement.
  q.SetSqlText("select CoNo from Dep.DB");
  EXPECT_FALSE(q.Active());
  q.CloseIfOpen();
}

TEST(PrintRecords, ChosenFieldsOfAllRowsAsTextLines) {
  DataFolder folder;
  folder.Data().ExecDirect(
      "insert into Cust (CustNo, Cust, Discount, TktDays) values ('C1', '甲', '', '30'), ('C2', '乙', '9', '')");
  TsTable cust(folder.Data(), "Cust.DB");
  cust.Open();
  std::vector<report::PageModel> printed;
  std::string printerUsed = "?";
  // The output and font hooks are shared by the whole program. They are saved here and put back at
  // the end, since the replacements refer to local variables of this test.
  auto savedOutput = PrintRecordsOutput;
  PrintRecordsOutput = [&](const report::PageModel& m, const std::string& printer) {
    printed.push_back(m);
    printerUsed = printer;
    return true;
  };
  auto savedFontBox = sTable_FontBox;
  std::optional<FontSpec> fontAnswer = FontSpec{"標楷體", 12};
  // The answer is read through a reference on each call, so emptying fontAnswer later turns this
  // same hook into a cancelled font dialog.
  sTable_FontBox = [&](const FontSpec&) { return fontAnswer; };
  TestDialogs dialogs;

  (*dialogs).PickPrinter("");
  TickWhenShown({2 + 2, 2 + 3});  // Discount, TktDays
  cust.PrintRecords();
  ASSERT_EQ(printed.size(), 1u);
  // An empty printer name counts as an answer and is passed on as it is. Cancelling is expressed
  // by an empty optional instead.
  EXPECT_EQ(printerUsed, "");
  ASSERT_EQ(printed[0].pages.size(), 1u);
  std::vector<std::string> texts;
  for (const auto* t : printed[0].pages[0].Texts()) texts.push_back(t->text);
  // Two headings and two rows of two values give six texts, read line by line. Empty values keep a
  // text item of their own, which is what the index checks below rely on.
  EXPECT_EQ(texts, (std::vector<std::string>{"Discount", "TktDays", "", "30", "9", ""}));
  auto items = printed[0].pages[0].Texts();
  EXPECT_EQ(items[0]->font.name, "標楷體");
  EXPECT_EQ(items[0]->font.size, 12);
  EXPECT_GT(items[3]->box.x, items[2]->box.x);  // an empty first value keeps its column
  EXPECT_DOUBLE_EQ(items[5]->box.x, items[3]->box.x);
  EXPECT_GT(items[2]->box.y, items[0]->box.y);

  // Cancelling the printer or the font prints nothing.
  (*dialogs).PickPrinter(std::nullopt);
  TickWhenShown({});
  cust.PrintRecords();
  fontAnswer.reset();
  (*dialogs).PickPrinter("P1");
  TickWhenShown({});
  cust.PrintRecords();
  // The count is still 1 from the first call, so neither of the two cancelled runs reached the
  // output hook.
  EXPECT_EQ(printed.size(), 1u);
  PrintRecordsOutput = savedOutput;
  sTable_FontBox = savedFontBox;
}

TEST(PrintRecords, ManyRowsTakeSeveralPages) {
  DataFolder folder;
  // One transaction around the 150 inserts saves a commit for each row.
  folder.Data().StartTransaction();
  for (int i = 0; i < 150; ++i)
    folder.Data().ExecDirect("insert into Phrase (代號, 內容) values (?1, 'x')", {i});
  folder.Data().Commit();
  TsQuery q(folder.Data());
  ASSERT_TRUE(q.OpenSql("select * from Phrase.DB"));
  report::FontSpec font;
  TsFieldChooser::PrintAll = true;
  report::PageModel m = RecordsPageModel(q, {&q.Fields(0), &q.Fields(1)}, font);
  TsFieldChooser::PrintAll = false;
  ASSERT_GT(m.pages.size(), 1u);
  size_t lines = 0;
  for (const auto& p : m.pages) {
    // Two fields are printed, so every two texts make one line.
    lines += p.Texts().size() / 2;
    for (const auto* t : p.Texts()) EXPECT_LE(t->box.Bottom(), m.pageHeight);
  }
  // 150 rows and one heading line make 151, so the heading appears once and is not repeated on
  // each page.
  EXPECT_EQ(lines, 151u);
}
