/*
 * Exercises the row cursor of db::Table over one small table: order, ranges, key searches,
 * bookmarks, long walks and master-detail links. A fresh database is built and filled for each
 * test, which opens its own Table, narrows or reorders the view, moves, and compares the keys it
 * meets with a literal text. Walk goes from First to Eof, so it leaves the cursor at the end of
 * the view and later steps start from there. The expected texts depend on the exact rows of SetUp.
 */
#include "DbFixture.h"

using namespace db;

namespace {

class CursorTest : public dbtest::DbTest {
 protected:
  // The base SetUp must come first because it makes db_, and the table must exist before AddLine
  // opens it. CoNo "1" gets five rows and CoNo "2" one, so a range or a link on CoNo has something
  // to hide.
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(dbtest::LinesDef());
    // Inserted out of order on purpose.
    AddLine("1130202", 1, 1, "1101", "b");
    AddLine("1130105", 2, 1, "4101", "a");
    AddLine("1130105", 1, 2, "1101", "C");
    AddLine("1130105", 1, 1, "5101", "d");
    AddLine("1130202", 1, 2, "1102", "e");
    AddLine("1130105", 1, 1, "1101", "x", 0, "2");
  }
};

}  // namespace

TEST_F(CursorTest, WalksInPrimaryKeyOrderBothWays) {
  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecordCount(), 6);
  t.SetRange({"1", "A"}, {"1", "A"});
  EXPECT_EQ(Walk(t), "1130105/1/1 1130105/1/2 1130105/2/1 1130202/1/1 1130202/1/2");
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName("憑單項號").AsInteger(), 2);  // Eof stays on the last row
  // Eof came from a Next that found no further row, so the last row is still current and Prior
  // goes to the one before it, 1130202/1/1.
  t.Prior();
  EXPECT_EQ(t.FieldByName("憑單日期").AsString(), "1130202");
  EXPECT_EQ(t.FieldByName("憑單項號").AsInteger(), 1);
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 5);
  std::string back;
  // Prior on the first row sets Bof without leaving the row, so each item is appended once: 2 and
  // 1 of 1130202, then 1, 2 and 1 of 1130105.
  for (; !t.Bof(); t.Prior()) back += t.FieldByName("憑單項號").AsString();
  EXPECT_EQ(back, "21121");
  EXPECT_EQ(t.RecNo(), 1);
  t.First();
  EXPECT_EQ(t.MoveBy(3), 3);
  EXPECT_EQ(t.RecNo(), 4);
  // MoveBy returns the rows really moved: from row 4 of 5 one step is left, so 10 gives 1 and sets
  // Eof.
  EXPECT_EQ(t.MoveBy(10), 1);
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.MoveBy(-2), -2);
  EXPECT_EQ(t.RecNo(), 3);
}

TEST_F(CursorTest, RangesCompareWholeTuplesOnAPrefix) {
  Table t(*db_, "IoChkr");
  t.Open();
  struct Case {
    std::vector<Value> start, end;
    const char* rows;
  } cases[] = {
      {{"1", "A", "1130105"}, {"1", "A", "1130105"}, "1130105/1/1 1130105/1/2 1130105/2/1"},
      {{"1", "A", "1130105", 1}, {"1", "A", "1130105", 1}, "1130105/1/1 1130105/1/2"},
      {{"1", "A", "1130105", 1, 2}, {"1", "A", "1130202", 1, 1}, "1130105/1/2 1130105/2/1 1130202/1/1"},
      {{"1", "A"}, {"1", "A", "1130105"}, "1130105/1/1 1130105/1/2 1130105/2/1"},
      {{"1", "A", "1130301"}, {"1", "A"}, ""},
      {{"2"}, {"2"}, "1130105/1/1"},
      {{}, {"1", "A", "1130105", 1}, "1130105/1/1 1130105/1/2"},
  };
  // A bound shorter than the key covers the rows that begin with it, so an end of 1130105 still
  // takes 1130105/2/1. Longer bounds compare field by field from the left: 1130105/2/1 lies after
  // 1130105/1/2 although its item 1 is below the start's 2. A start after the end gives no rows,
  // and an empty start leaves that side open.
  for (const auto& c : cases) {
    t.SetRange(c.start, c.end);
    EXPECT_EQ(Walk(t), c.rows);
  }
  t.SetRange({"1", "A", "1130202"}, {"1", "A", "1130202"});
  EXPECT_EQ(t.RecordCount(), 2);
  t.CancelRange();
  EXPECT_EQ(t.RecordCount(), 6);
  // Closing drops the range, so the reopened table shows all six rows.
  t.SetRange({"2"}, {"2"});
  t.Close();
  t.Open();
  EXPECT_FALSE(t.HasRange());
  EXPECT_EQ(t.RecordCount(), 6);
  EXPECT_THROW(t.SetRange({"1", "A", "x", 1, 1, "extra"}, {}), EDatabaseError);
}

TEST_F(CursorTest, IndexByFieldNamesOrByNameWhileOpen) {
  Table t(*db_, "IoChkr");
  // No declared index has exactly these four fields. The date puts the two 1101 rows of CoNo "1"
  // in order, and the 1101 of CoNo "2" comes last because CoNo leads.
  t.SetIndexFieldNames("cono;TP;科目;憑單日期");  // any case
  t.Open();
  std::string acnos;
  for (t.First(); !t.Eof(); t.Next()) acnos += t.FieldByName("科目").AsString() + ",";
  EXPECT_EQ(acnos, "1101,1101,1102,4101,5101,1101,");
  // The descending, case-insensitive index by name, changed while open.
  t.SetIndexName("Note");
  EXPECT_EQ(t.KeyFields(), (std::vector<std::string>{"摘要"}));
  std::string notes;
  for (t.First(); !t.Eof(); t.Next()) notes += t.FieldByName("摘要").AsString();
  // If case counted, C would sort below the small letters and the result would be xedbaC.
  EXPECT_EQ(notes, "xedCba");
  EXPECT_TRUE(t.FindKey({"c"}));  // case-insensitive index
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "C");
  t.SetIndexName("");
  EXPECT_EQ(t.KeyFields().size(), 5u);
  EXPECT_THROW(t.SetIndexName("Nope"), EDatabaseError);
  EXPECT_EQ(t.IndexNames(), (std::vector<std::string>{"AcNo", "Note"}));
}

TEST_F(CursorTest, FindKeyFindNearestLocate) {
  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_TRUE(t.FindKey({"1", "A", "1130105", 2}));
  EXPECT_EQ(t.FieldByName("科目").AsString(), "4101");
  EXPECT_FALSE(t.FindKey({"1", "A", "1130106"}));
  EXPECT_EQ(t.FieldByName("科目").AsString(), "4101");  // a miss does not move
  EXPECT_TRUE(t.FindKey({"1", "A", "1130105", "1"}));    // text for a number field
  EXPECT_EQ(t.FieldByName("憑單項號").AsInteger(), 1);

  // Numbering: the last number of a date is found by looking past its highest key.
  t.FindNearest({"1", "A", "1130105", 20000});
  // No row has the number 20000, so the search lands on the next greater key, 1130202/1/1. One
  // Prior then gives 1130105/2/1, whose 2 is the last number used on that date.
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.FieldByName("憑單日期").AsString(), "1130202");
  t.Prior();
  EXPECT_EQ(t.FieldByName("憑單日張").AsInteger(), 2);
  t.FindNearest({"9"});
  EXPECT_TRUE(t.Eof());
  // This differs from an Eof reached by Next, where Prior goes to the row before the last.
  t.Prior();  // from past the end to the last row
  EXPECT_EQ(t.FieldByName("CoNo").AsString(), "2");
  EXPECT_FALSE(t.Eof());

  // The first option ignores case, the second accepts the beginning of a text: "c" finds C and
  // "41" finds 4101. Without options "c" finds nothing.
  EXPECT_TRUE(t.Locate("科目;摘要", {"1101", "c"}, {true, false}));
  EXPECT_EQ(t.FieldByName("憑單項號").AsInteger(), 2);
  EXPECT_FALSE(t.Locate("科目;摘要", {"1101", "c"}));
  EXPECT_TRUE(t.Locate("科目", {"41"}, {false, true}));
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "a");
  EXPECT_EQ(t.Lookup("科目", {"5101"}, "摘要"), Value("d"));
  EXPECT_TRUE(t.Lookup("科目", {"9999"}, "摘要").IsNull());
  EXPECT_THROW(t.Locate("科目;摘要", {"1"}), EDatabaseError);
}

TEST_F(CursorTest, KeySearchesRefuseAClosedTableAndWrongValueCounts) {
  Table t(*db_, "IoChkr");
  auto message = [&](bool nearest, const std::vector<Value>& values) {
    try {
      if (nearest)
        t.FindNearest(values);
      else
        t.FindKey(values);
    } catch (const EDatabaseError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(false, {"1"}), "IoChkr: FindKey on a closed table");
  EXPECT_EQ(message(true, {"1"}), "IoChkr: FindNearest on a closed table");
  t.Open();
  const std::vector<Value> six = {"1", "A", "1130105", 1, 1, 1};
  // Five is the number of fields in the primary key, the index in use here.
  for (bool nearest : {false, true}) {
    const std::string what = nearest ? "FindNearest" : "FindKey";
    EXPECT_EQ(message(nearest, {}), "IoChkr: " + what + " needs 1 to 5 values");
    EXPECT_EQ(message(nearest, six), "IoChkr: " + what + " needs 1 to 5 values");
  }
}

TEST_F(CursorTest, BookmarksSurviveMoves) {
  Table t(*db_, "IoChkr");
  t.Open();
  t.MoveBy(2);
  Bookmark b = t.GetBookmark();
  std::string acno = t.FieldByName("科目").AsString();
  t.Last();
  ASSERT_TRUE(t.BookmarkValid(b));
  t.GotoBookmark(b);
  EXPECT_EQ(t.FieldByName("科目").AsString(), acno);
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(b));
  EXPECT_THROW(t.GotoBookmark(b), EDatabaseError);
}

TEST_F(CursorTest, CursorsOfOneTableSeeEachOthersWrites) {
  Table a(*db_, "IoChkr"), b(*db_, "ioCHKR.db");
  a.Open();
  b.SetIndexName("AcNo");
  b.Open();
  b.SetRange({"1", "A", "1101"}, {"1", "A", "1101"});
  EXPECT_EQ(b.RecordCount(), 2);
  b.First();
  // A write through a: b sees it at its next move.
  a.Insert();
  a.FieldByName("CoNo").SetAsString("1");
  a.FieldByName("Tp").SetAsString("A");
  a.FieldByName("憑單日期").SetAsString("1130101");
  a.FieldByName("憑單日張").SetAsInteger(1);
  a.FieldByName("憑單項號").SetAsInteger(1);
  a.FieldByName("科目").SetAsString("1101");
  a.Post();
  // With two rows the second Next would reach Eof. Not reaching it shows that b has picked up the
  // new row, and that it comes after the one b stood on although its date is earlier.
  b.Next();
  b.Next();
  EXPECT_FALSE(b.Eof());
  EXPECT_EQ(b.RecordCount(), 3);
  // An edit through b is seen by a at its next find.
  b.First();
  b.Edit();
  b.FieldByName("摘要").SetAsString("changed");
  b.Post();
  ASSERT_TRUE(a.FindKey({"1", "A", b.FieldByName("憑單日期").AsString(), b.FieldByName("憑單日張").AsInteger(),
                         b.FieldByName("憑單項號").AsInteger()}));
  EXPECT_EQ(a.FieldByName("摘要").AsString(), "changed");
  // And a delete through a at b's refresh.
  a.Delete();
  b.Refresh();
  EXPECT_EQ(b.RecordCount(), 2);
  EXPECT_NE(b.FieldByName("摘要").AsString(), "changed");
}

TEST_F(CursorTest, LongWalksPageThroughTheTable) {
  Table w(*db_, "IoChkr");
  w.Open();
  db_->StartTransaction();
  for (int i = 0; i < 3000; ++i) {
    w.Append();
    w.FieldByName("CoNo").SetAsString("3");
    w.FieldByName("Tp").SetAsString("A");
    w.FieldByName("憑單日期").SetAsString("1130101");
    w.FieldByName("憑單日張").SetAsInteger(i / 100);
    w.FieldByName("憑單項號").SetAsInteger(i % 100);
    w.Post();
  }
  db_->Commit();
  Table t(*db_, "IoChkr");
  t.Open();
  t.SetRange({"3"}, {"3"});
  int n = 0, last = -1;
  bool ordered = true;
  for (t.First(); !t.Eof(); t.Next()) {
    // Turns the key back into the loop number: i = 250 was stored as 2/50 and gives 2 * 100 + 50.
    // As last starts at -1, the first must be 0; a skipped, repeated or swapped row clears ordered
    // for good.
    int k = static_cast<int>(t.FieldByName("憑單日張").AsInteger() * 100 + t.FieldByName("憑單項號").AsInteger());
    ordered &= k == last + 1;
    last = k;
    ++n;
  }
  EXPECT_EQ(n, 3000);
  EXPECT_TRUE(ordered);
  n = 0;
  for (t.Last(); !t.Bof(); t.Prior()) ++n;
  EXPECT_EQ(n, 3000);
}

TEST_F(CursorTest, GridsPeekAtRowsWithoutMoving) {
  Table t(*db_, "IoChkr");
  t.Open();
  t.SetRange({"1", "A"}, {"1", "A"});
  t.Next();
  int scrolls = 0;
  t.AfterScroll = [&](DataSet&) { ++scrolls; };
  std::vector<Row> rows = t.PeekRows(2, 3);
  ASSERT_EQ(rows.size(), 3u);
  // These references are taken once; inside WithRow they read the peeked row, while the table
  // itself stays on row 2.
  Field& item = t.FieldByName("憑單項號");
  Field& date = t.FieldByName("憑單日期");
  std::string seen;
  for (const auto& r : rows) t.WithRow(r, [&] { seen += date.AsString() + "/" + item.AsString() + " "; });
  EXPECT_EQ(seen, "1130105/2 1130105/1 1130202/1 ");
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(scrolls, 0);
  // Row numbers start at 1 and the result is cut at the end: of five rows in range, asking for 10
  // from row 5 gives one.
  EXPECT_EQ(t.PeekRows(5, 10).size(), 1u);
  EXPECT_TRUE(t.PeekRows(6, 1).empty());
  Query q(*db_, "select * from IoChkr order by 科目");
  q.Open();
  EXPECT_EQ(q.PeekRows(6, 2).size(), 1u);
}

// A search on a ranged table stays inside the range whichever side of it the key lies, in
// ascending and in descending (case-insensitive) order, and the moves and RecNo after it
// agree with the range.
TEST_F(CursorTest, FindNearestOnARangeThenMoves) {
  Table t(*db_, "IoChkr");
  t.Open();
  auto cur = [&] {
    if (t.Eof() && t.IsEmpty()) return std::string("-");
    return t.FieldByName("憑單日期").AsString() + "/" + t.FieldByName("憑單日張").AsString() + "/" +
           t.FieldByName("憑單項號").AsString();
  };
  t.SetRange({"1", "A", "1130105", 1, 2}, {"1", "A", "1130202", 1, 1});
  struct Case {
    std::vector<Value> key;
    const char* found;  // "eof" when past the range
    int64_t recNo;
    const char* prior;
  } cases[] = {
      {{"1"}, "1130105/1/2", 1, "bof"},
      {{"1", "A", "1130105", 1, 2}, "1130105/1/2", 1, "bof"},
      {{"1", "A", "1130105", 2}, "1130105/2/1", 2, "1130105/1/2"},
      {{"1", "A", "1130202"}, "1130202/1/1", 3, "1130105/2/1"},
      {{"1", "A", "1130202", 1, 2}, "eof", 0, "1130202/1/1"},
      {{"2"}, "eof", 0, "1130202/1/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    t.FindNearest(c.key);
    if (std::string(c.found) == "eof") {
      EXPECT_TRUE(t.Eof());
    } else {
      EXPECT_EQ(cur(), c.found);
      EXPECT_EQ(t.RecNo(), c.recNo);
    }
    // From the first row Prior sets Bof and keeps the row; after an Eof from the search it lands
    // on the last row. Next then returns to the row found or, in the Eof cases, stays: for key "2"
    // both steps show 1130202/1/1.
    t.Prior();
    if (std::string(c.prior) == "bof") {
      EXPECT_TRUE(t.Bof());
      EXPECT_EQ(cur(), c.found);
    } else {
      EXPECT_EQ(cur(), c.prior);
      t.Next();
      EXPECT_EQ(cur(), std::string(c.found) == "eof" ? c.prior : c.found);
    }
  }

  t.CancelRange();
  t.SetIndexName("Note");  // descending, case-insensitive: x e d C b a
  // In a descending index the greater value is the start: E to b takes e, d, C and b. Key z sorts
  // before them and gives e; a sorts after them and gives Eof, marked by an empty found text.
  t.SetRange({"E"}, {"b"});
  struct NoteCase {
    const char* key;
    const char* found;
    int64_t recNo;
    const char* prior;
  } notes[] = {{"z", "e", 1, "e"}, {"c", "C", 3, "d"}, {"D", "d", 2, "e"}, {"a", "", 0, "b"}};
  for (const auto& c : notes) {
    SCOPED_TRACE(c.key);
    t.FindNearest({c.key});
    if (*c.found) {
      EXPECT_EQ(t.FieldByName("摘要").AsString(), c.found);
      EXPECT_EQ(t.RecNo(), c.recNo);
    } else {
      EXPECT_TRUE(t.Eof());
    }
    t.Prior();
    EXPECT_EQ(t.FieldByName("摘要").AsString(), c.prior);
  }
  EXPECT_EQ(t.RecordCount(), 4);
}

// A detail linked on the leading key field: searches and steps within the master's rows,
// from keys inside and outside them, before and after the master moves.
TEST_F(CursorTest, DetailSearchesAndStepsWithinTheMastersRows) {
  Table m(*db_, "IoChkr");
  m.Open();
  ASSERT_TRUE(m.FindKey({"1"}));
  DataSource src(&m);
  Table t(*db_, "IoChkr");
  t.SetMasterSource(&src);
  t.SetMasterFields("CoNo");
  t.Open();
  auto cur = [&] {
    return t.FieldByName("憑單日期").AsString() + "/" + t.FieldByName("憑單日張").AsString() + "/" +
           t.FieldByName("憑單項號").AsString();
  };
  std::string back;
  // Puts each earlier row in front of the text, so the backward walk reads like the forward one.
  for (t.Last(); !t.Bof(); t.Prior()) back = cur() + (back.empty() ? "" : " ") + back;
  EXPECT_EQ(back, Walk(t));
  EXPECT_EQ(Walk(t), "1130105/1/1 1130105/1/2 1130105/2/1 1130202/1/1 1130202/1/2");
  t.FindNearest({"1", "A", "1130105", 2});
  EXPECT_EQ(cur(), "1130105/2/1");
  EXPECT_EQ(t.RecNo(), 3);
  t.Prior();
  EXPECT_EQ(cur(), "1130105/1/2");
  t.FindNearest({"1", "A", "1130203"});
  EXPECT_TRUE(t.Eof());
  t.Prior();
  EXPECT_EQ(cur(), "1130202/1/2");
  t.FindNearest({"0"});  // before the master's rows
  EXPECT_EQ(cur(), "1130105/1/1");
  EXPECT_EQ(t.RecNo(), 1);

  // Moving the master is enough to change the detail's rows; t is not reopened. Key "1" now sorts
  // before its single row, so the search lands there and Prior has nowhere to go.
  ASSERT_TRUE(m.FindKey({"2"}));
  EXPECT_EQ(Walk(t), "1130105/1/1");
  t.FindNearest({"1"});  // a key of another master's rows
  EXPECT_EQ(t.FieldByName("CoNo").AsString(), "2");
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecordCount(), 1);
}
