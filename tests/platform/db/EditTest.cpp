/*
 * Exercises the edit cycle of a dataset: Insert, Append or Edit opens a buffer, setting a field
 * changes that buffer, and Post writes it or Cancel drops it. Handlers hooked into the dataset,
 * its fields and a DataSource log or count what runs, so the order of events and the effect of a
 * refusal can be compared. Further tests check what a field accepts and how text, numbers, dates,
 * memos and calculated values read back. A stored field can be set only while such a buffer is
 * open.
 */
#include "DbFixture.h"

using namespace db;

namespace {

class EditTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db_->CreateTable(dbtest::LinesDef());
    AddLine("1130105", 1, 1, "1101", "first", 10);
  }
  // Records every event of a dataset by name.
  void Trace(DataSet& t, std::vector<std::string>& log) {
    // Each handler keeps log by reference and its event name by value, so log must exist while
    // events can still run.
    auto on = [&log](const char* n) { return [&log, n](DataSet&) { log.push_back(n); }; };
    t.BeforeOpen = on("BeforeOpen");
    t.AfterOpen = on("AfterOpen");
    t.BeforeClose = on("BeforeClose");
    t.AfterClose = on("AfterClose");
    t.BeforeInsert = on("BeforeInsert");
    t.OnNewRecord = on("OnNewRecord");
    t.AfterInsert = on("AfterInsert");
    t.BeforeEdit = on("BeforeEdit");
    t.AfterEdit = on("AfterEdit");
    t.BeforeWrite = on("BeforeWrite");
    t.BeforePost = on("BeforePost");
    t.AfterPost = on("AfterPost");
    t.BeforeCancel = on("BeforeCancel");
    t.AfterCancel = on("AfterCancel");
    t.BeforeDeleteWrite = on("BeforeDeleteWrite");
    t.BeforeDelete = on("BeforeDelete");
    t.AfterDelete = on("AfterDelete");
    t.BeforeScroll = on("BeforeScroll");
    t.AfterScroll = on("AfterScroll");
  }
  static std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
  }
  static void Key(DataSet& t, const std::string& date, int day, int item) {
    t.FieldByName("CoNo").SetAsString("1");
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString(date);
    t.FieldByName("憑單日張").SetAsInteger(day);
    t.FieldByName("憑單項號").SetAsInteger(item);
  }
};

}  // namespace

TEST_F(EditTest, EventsRunInTheirOrder) {
  Table t(*db_, "IoChkr");
  std::vector<std::string> log;
  Trace(t, log);
  t.Open();
  // Open counts as a scroll because it makes the first row current, but no BeforeScroll comes with
  // it.
  EXPECT_EQ(Join(log), "BeforeOpen AfterOpen AfterScroll");
  log.clear();
  t.Insert();
  EXPECT_EQ(Join(log), "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll");
  log.clear();
  Key(t, "1130106", 1, 1);
  t.Post();
  EXPECT_EQ(Join(log), "BeforeWrite BeforePost AfterPost");
  log.clear();
  t.Edit();
  t.FieldByName("摘要").SetAsString("x");
  t.Cancel();
  EXPECT_EQ(Join(log), "BeforeEdit AfterEdit BeforeCancel AfterCancel");
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "");
  log.clear();
  // The new row 1130106 sorts last, so this Next finds no further row; the scroll events run all
  // the same.
  t.Next();
  EXPECT_EQ(Join(log), "BeforeScroll AfterScroll");
  log.clear();
  t.Delete();
  EXPECT_EQ(Join(log), "BeforeDeleteWrite BeforeDelete BeforeScroll AfterDelete AfterScroll");
  log.clear();
  t.Close();
  EXPECT_EQ(Join(log), "BeforeClose AfterClose");
}

TEST_F(EditTest, PostIsOnDiskBeforeAfterPost) {
  Table t(*db_, "IoChkr");
  t.Open();
  int seen = -1;
  t.AfterPost = [&](DataSet&) {
    // Another connection to the file sees the row already.
    auto c = Connection::OpenSqlite(db_->FilePath(), true);
    // The count is read while the handler runs. A separate SQLite connection does not see
    // uncommitted changes, so 2 means that the new row was committed before AfterPost; the initial
    // -1 would show that the handler did not run.
    auto st = c->Prepare("SELECT COUNT(*) FROM IoChkr");
    st->Step();
    seen = static_cast<int>(st->Column(0).AsInteger());
  };
  t.Insert();
  Key(t, "1130107", 1, 1);
  t.Post();
  EXPECT_EQ(seen, 2);
  int afterDelete = -1;
  t.AfterDelete = [&](DataSet&) {
    auto c = Connection::OpenSqlite(db_->FilePath(), true);
    auto st = c->Prepare("SELECT COUNT(*) FROM IoChkr");
    st->Step();
    afterDelete = static_cast<int>(st->Column(0).AsInteger());
  };
  t.Delete();
  EXPECT_EQ(afterDelete, 1);
}

TEST_F(EditTest, AbortAndErrorsLeaveTheDatasetAsItWas) {
  Table t(*db_, "IoChkr");
  t.Open();
  // A refused post stays in insert with its values.
  t.BeforePost = [](DataSet&) { Abort(); };
  t.Insert();
  Key(t, "1130108", 1, 1);
  EXPECT_THROW(t.Post(), EAbort);
  EXPECT_EQ(t.State(), DataSetState::Insert);
  EXPECT_EQ(t.FieldByName("憑單日期").AsString(), "1130108");
  // Any other exception reaches the caller the same way.
  t.BeforePost = [](DataSet&) { throw std::runtime_error("rule"); };
  EXPECT_THROW(t.Post(), std::runtime_error);
  EXPECT_EQ(t.State(), DataSetState::Insert);
  // The handler is removed at run time; the post goes through.
  t.BeforePost = nullptr;
  // The refused values are still in the buffer, so the same insert goes through without being set
  // again.
  t.Post();
  EXPECT_EQ(t.State(), DataSetState::Browse);
  EXPECT_EQ(t.RecordCount(), 2);
  // A key violation keeps the insert and stores nothing.
  t.Insert();
  // This is the key of the row just posted. The error must name the table, and the insert stays
  // open until Cancel, so the count remains the SetUp row plus 1130108.
  Key(t, "1130108", 1, 1);
  try {
    t.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("IoChkr"), std::string::npos);
  }
  EXPECT_EQ(t.State(), DataSetState::Insert);
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 2);
  // A refused edit and a refused delete change nothing.
  t.BeforeEdit = [](DataSet&) { Abort(); };
  EXPECT_THROW(t.Edit(), EAbort);
  EXPECT_EQ(t.State(), DataSetState::Browse);
  t.BeforeDelete = [](DataSet&) { Abort(); };
  EXPECT_THROW(t.Delete(), EAbort);
  EXPECT_EQ(t.RecordCount(), 2);
  // A new record refused in OnNewRecord leaves the cursor where it was.
  std::string before = t.FieldByName("憑單日期").AsString();
  t.OnNewRecord = [](DataSet&) { Abort(); };
  // OnNewRecord runs after BeforeScroll, with the insert already under way, so the abort has to
  // undo it: back to Browse and to the row that was current.
  EXPECT_THROW(t.Insert(), EAbort);
  EXPECT_EQ(t.State(), DataSetState::Browse);
  EXPECT_EQ(t.FieldByName("憑單日期").AsString(), before);
}

TEST_F(EditTest, TextFieldsFollowTheStoredRules) {
  Table t(*db_, "IoChkr");
  t.Open();
  t.Edit();
  Field& note = t.FieldByName("摘要");  // A20
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {
      {" 1090624", " 1090624"},                              // leading blanks kept
      {"abc   ", "abc"},                                     // trailing dropped
      {"一二三四五六七八九十", "一二三四五六七八九十"},      // exactly 20 bytes
      {"一二三四五六七八九十A", "一二三四五六七八九十"},     // cut
      {"123456789012345678一", "123456789012345678一"},
      {"1234567890123456789一", "1234567890123456789"},      // never half a character
  };
  // The size counts two bytes for a Chinese character, not the three of UTF-8, so ten of them fill
  // A20. With 18 digits one more such character makes 20 and fits; with 19 it makes 21, so the
  // whole character goes and 19 digits stay.
  for (const auto& c : cases) {
    note.SetAsString(c.in);
    EXPECT_EQ(note.AsString(), c.stored) << c.in;
  }
  note.SetAsString("   ");
  // Trailing blanks are dropped, so blanks alone leave nothing, and an empty text field reads as
  // null although the column holds ''.
  EXPECT_TRUE(note.IsNull());
  t.Post();
  EXPECT_TRUE(t.FieldByName("摘要").IsNull());
  // Blank text is stored as '' (never NULL).
  auto st = db_->Conn().Prepare("SELECT COUNT(*) FROM IoChkr WHERE 摘要 = ''");
  st->Step();
  EXPECT_EQ(st->Column(0).AsInteger(), 1);
  EXPECT_EQ(note.Size(), 20);
}

TEST_F(EditTest, NumberFieldsRefuseWhatIsNotANumber) {
  Table t(*db_, "IoChkr");
  t.Open();
  t.Edit();
  Field& amt = t.FieldByName("金額");
  Field& day = t.FieldByName("憑單日張");
  EXPECT_THROW(amt.SetAsString("abc"), EDatabaseError);
  EXPECT_DOUBLE_EQ(amt.AsFloat(), 10);  // nothing stored
  EXPECT_THROW(day.SetAsString("1.5"), EDatabaseError);
  // An S field holds -32768 to 32767, so 40000 is refused rather than wrapped.
  EXPECT_THROW(day.SetAsInteger(40000), EDatabaseError);
  amt.SetAsString("1,234.5");
  EXPECT_DOUBLE_EQ(amt.AsFloat(), 1234.5);
  // Empty text clears the number to null. Reading a null number gives 0, so IsNull is what tells
  // it from a stored 0.
  amt.SetAsString("");
  EXPECT_TRUE(amt.IsNull());
  EXPECT_EQ(amt.AsFloat(), 0);
  EXPECT_EQ(amt.AsInteger(), 0);
  t.Post();
  EXPECT_TRUE(t.FieldByName("金額").IsNull());
  EXPECT_THROW(t.FieldByName("金額").SetAsFloat(1), EDatabaseError);  // not in edit
  EXPECT_THROW(t.FieldByName("NoSuch"), EDatabaseError);
  EXPECT_EQ(&t.FieldByName("cono"), &t.Fields(0));
  EXPECT_EQ(t.FieldCount(), 8);
}

TEST_F(EditTest, FieldHandlersAndFormats) {
  Table t(*db_, "IoChkr");
  t.Open();
  Field& amt = t.FieldByName("金額");
  std::vector<std::string> log;
  // OnValidate already reads the new value from the field. An abort there puts the old value back
  // and stops before OnChange and the data event, so -1 leaves just "validate -1" in the log and 5
  // in the field.
  amt.OnValidate = [&](Field& f) {
    log.push_back("validate " + f.AsString());
    if (f.AsFloat() < 0) Abort();
  };
  amt.OnChange = [&](Field& f) { log.push_back("change " + f.AsString()); };
  DataSource ds(&t);
  ds.OnDataChange = [&](DataSource&, Field* f) { log.push_back(f ? "data " + f->FieldName() : "data row"); };
  ds.OnStateChange = [&](DataSource&) { log.push_back("state"); };
  t.Edit();
  amt.SetAsFloat(5);
  EXPECT_THROW(amt.SetAsFloat(-1), EAbort);
  EXPECT_DOUBLE_EQ(amt.AsFloat(), 5);
  EXPECT_EQ(log, (std::vector<std::string>{"state", "data row", "validate 5", "change 5", "data 金額",
                                           "validate -1"}));
  // OnSetText runs for text typed through a control, not for values set in code.
  std::string typed;
  // SetText leaves the storing to the handler. SetAsString does not call OnSetText again, so the
  // handler can use it without an endless loop.
  t.FieldByName("摘要").OnSetText = [&](Field& f, const std::string& text) {
    typed = text;
    f.SetAsString("[" + text + "]");
  };
  t.FieldByName("摘要").SetText("abc");
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "[abc]");
  t.FieldByName("摘要").SetAsString("code");
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "code");
  EXPECT_EQ(typed, "abc");
  // The handler has to go because the checks below store -1234.5, which it would refuse.
  amt.OnValidate = nullptr;
  amt.SetAsFloat(1234567.5);
  amt.DisplayFormat = ",0.00";
  // The comma asks for thousands separators and the zeros after the point fix the decimals. Format
  // "0" rounds to a whole number, so 1234567.5 shows as 1234568.
  EXPECT_EQ(amt.DisplayText(), "1,234,567.50");
  amt.DisplayFormat = "0";
  EXPECT_EQ(amt.DisplayText(), "1234568");
  amt.SetAsFloat(-1234.5);
  amt.DisplayFormat = ",0.0";
  EXPECT_EQ(amt.DisplayText(), "-1,234.5");
  amt.OnGetText = [](Field&, std::string& text, bool display) { text = display ? "shown" : "edited"; };
  EXPECT_EQ(amt.DisplayText(), "shown");
  EXPECT_EQ(amt.Text(), "edited");
  EXPECT_EQ(amt.Label(), "金額");
  amt.DisplayLabel = "Amount";
  EXPECT_EQ(amt.Label(), "Amount");
  amt.ReadOnly = true;
  EXPECT_THROW(amt.SetAsFloat(1), EDatabaseError);
  t.Cancel();
}

TEST_F(EditTest, ScrollingAwayPostsOrCancels) {
  Table t(*db_, "IoChkr");
  t.Open();
  t.Insert();  // nothing typed: dropped on scroll
  // Leaving the row settles the open buffer: an insert with no field set is dropped and the count
  // stays 1, while one with a key set is posted. Refresh posts a changed edit in the same way.
  t.First();
  EXPECT_EQ(t.RecordCount(), 1);
  t.Insert();
  Key(t, "1130109", 1, 1);
  t.First();  // typed: posted
  EXPECT_EQ(t.RecordCount(), 2);
  t.Edit();
  t.FieldByName("摘要").SetAsString("kept");
  t.Refresh();
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "kept");
  EXPECT_EQ(t.State(), DataSetState::Browse);
}

TEST_F(EditTest, EditOnAnEmptyTableInsertsAndDisabledControlsHearNothing) {
  db_->CreateTable(dbtest::LinesDef("Empty"));
  Table t(*db_, "Empty");
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.RecNo(), 0);
  // There is no row to edit, so Edit starts an insert; Delete has nothing to fall back on and
  // throws.
  t.Edit();
  EXPECT_EQ(t.State(), DataSetState::Insert);
  t.Cancel();
  EXPECT_THROW(t.Delete(), EDatabaseError);
  int changes = 0;
  DataSource ds(&t);
  ds.OnDataChange = [&](DataSource&, Field*) { ++changes; };
  t.DisableControls();
  t.Insert();
  Key(t, "1130101", 1, 1);
  t.Post();
  EXPECT_EQ(changes, 0);
  t.EnableControls();
  // The silenced insert and post come out as one data event when controls are switched on again.
  // SetEnabled works alike: First goes unheard while the source is off, and turning it on sends
  // one event, making 2.
  EXPECT_EQ(changes, 1);
  ds.SetEnabled(false);
  t.First();
  EXPECT_EQ(changes, 1);
  ds.SetEnabled(true);
  EXPECT_EQ(changes, 2);
}

TEST_F(EditTest, CalculatedFields) {
  Table t(*db_, "IoChkr");
  // The field is added before Open. OnCalcFields can set it with the table in Browse, where a
  // stored field refuses a value.
  t.AddCalcField("Twice", FieldType::Float);
  t.OnCalcFields = [](DataSet& ds) {
    ds.FieldByName("Twice").SetAsFloat(ds.FieldByName("金額").AsFloat() * 2);
  };
  t.Open();
  EXPECT_DOUBLE_EQ(t.FieldByName("Twice").AsFloat(), 20);
  EXPECT_TRUE(t.FieldByName("Twice").Calculated());
}

TEST_F(EditTest, AutoIncrementLogicalDateAndMemoFields) {
  TableDef d;
  d.name = "Misc";
  d.fields = {ParseFieldType("Id", "+"), ParseFieldType("Ok", "L"), ParseFieldType("Day", "D"),
              ParseFieldType("At", "@"), ParseFieldType("Note", "M10"), ParseFieldType("Raw", "B")};
  d.indexes = {{"", {"Id"}, true, true, false, false}};
  db_->CreateTable(d);
  Table t(*db_, "Misc");
  t.Open();
  // Id is not set here: the "+" field numbers the rows itself, so the second row gets 2.
  for (int i = 0; i < 2; ++i) {
    t.Append();
    t.FieldByName("Ok").SetAsBoolean(i == 1);
    t.FieldByName("Day").SetAsString("2024/2/29");
    t.FieldByName("At").SetAsDateTime(EncodeDate(2024, 3, 1) + EncodeTime(13, 5, 9));
    // This is longer than the 10 of M10 and ends in blanks; a memo keeps both, unlike an A field.
    t.FieldByName("Note").SetAsString("a memo longer than ten bytes  ");
    // The length 3 is needed because the first byte is zero and would end a plain C string at
    // once.
    t.FieldByName("Raw").SetValue(Value(Bytes{std::string("\0\1\2", 3)}));
    t.Post();
  }
  EXPECT_EQ(t.FieldByName("Id").AsInteger(), 2);
  EXPECT_TRUE(t.FieldByName("Ok").AsBoolean());
  EXPECT_EQ(t.FieldByName("Ok").AsString(), "True");
  EXPECT_EQ(t.FieldByName("Day").AsString(), "2024-02-29");
  EXPECT_EQ(t.FieldByName("At").AsString(), "2024-03-01 13:05:09");
  int y, m, dd;
  DecodeDate(t.FieldByName("Day").AsDateTime(), y, m, dd);
  EXPECT_EQ(y * 10000 + m * 100 + dd, 20240229);
  EXPECT_EQ(t.FieldByName("Note").AsString(), "a memo longer than ten bytes  ");
  EXPECT_EQ(t.FieldByName("Raw").GetValue(), Value(Bytes{std::string("\0\1\2", 3)}));
  t.Edit();
  EXPECT_THROW(t.FieldByName("Day").SetAsString("2024-13-01"), EDatabaseError);
  EXPECT_THROW(t.FieldByName("Ok").SetAsString("maybe"), EDatabaseError);
  t.Cancel();
  t.First();
  EXPECT_EQ(t.FieldByName("Id").AsInteger(), 1);
  EXPECT_FALSE(t.FieldByName("Ok").AsBoolean());
}
