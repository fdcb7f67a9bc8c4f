// The checker on real tables: describe folders made from the built-in texts, check folders
// that differ from them.
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/BuiltinStru.h"
#include "foundation/DbChk.h"
#include "foundation/restruct.h"
#include "platform/db/Db.h"
#include "tests/fixtures/DataFolder.h"

using namespace stru;

namespace {

// Turns the checker's events into lines of text in the order they arrive, such as "after 2 Co.DB",
// so a test can look up one event or compare a whole run. The number is the TChkMessage value: the
// tests see 0 for a table that needs nothing, 1 for a missing one and 2 for one that differs.
struct Recorder {
  std::vector<std::string> events;
  // The handlers capture this, so the recorder must stay where it is while the checker runs.
  // OnError is left unassigned.
  void Attach(TDBCheck& c) {
    c.OnBeforeCheck = [this](TDBCheck&, TChkMessage m, const std::string& t) {
      events.push_back("before " + std::to_string(m) + " " + t);
    };
    c.OnAfterCheck = [this](TDBCheck&, TChkMessage m, const std::string& t) {
      events.push_back("after " + std::to_string(m) + " " + t);
    };
    // The bool reference is left alone, so whether the difference is corrected stays as the
    // checker set it.
    c.OnFoundDiff = [this](TDBCheck&, TChkMessage m, const std::string& t, bool&) {
      events.push_back("diff " + std::to_string(m) + " " + t);
    };
    c.OnAddField = [this](TDBCheck&, const std::string& t, const std::string& f) {
      events.push_back("add " + t + " " + f);
    };
    c.OnModifyField = [this](TDBCheck&, const std::string& t, const std::string& f) {
      events.push_back("modify " + t + " " + f);
    };
    c.OnCreateTable = [this](TDBCheck&, const std::string& t) { events.push_back("created " + t); };
    c.OnModifyTable = [this](TDBCheck&, const std::string& t) { events.push_back("restructured " + t); };
    c.OnComplete = [this](TDBCheck&) { events.push_back("complete"); };
  }
  // Compares whole lines and ignores their order, so "after 2 Dep" would not find "after 2
  // Dep.DB".
  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

// Reads the first block only and drops the result of ParseBlock, so it suits text already known to
// be well formed.
TableDesc Parse(const Lines& lines) {
  size_t pos = 0;
  TableDesc t;
  ParseBlock(lines, pos, t);
  return t;
}

// Each call returns a definition of its own, so a test can alter one and still compare the table
// with a fresh one afterwards.
db::TableDef BuiltinDef(Folder f, const std::string& name) { return ToTableDef(Parse(BuiltinBlock(f, name))); }

Lines AllNames(Folder f) {
  Lines names;
  for (const auto& n : BuiltinTableNames(f)) names.push_back(n);
  return names;
}

}  // namespace

TEST(DbCheck, FoldersFromBuiltinTextsDescribeBackIdentically) {
  DataFolder folder;
  TDBCheck chk(&folder.Session());
  chk.ReadPath = folder.DataDir;
  chk.DescribeTables();
  // ReadFiles is still empty here, which makes DescribeTables take every table of the folder.
  // Whole line lists are compared, so the order of the blocks counts as well as their content.
  EXPECT_EQ(chk.Descriptor, BuiltinStru(Folder::Data));
  chk.ReadPath = "dbm_pri_name";  // a database name works as well as a folder
  chk.DescribeTables();
  EXPECT_EQ(chk.Descriptor, BuiltinStru(Folder::Pri));

  // The list only selects. Names match whatever their case, the part after "=" is not used to find
  // the table, and Dep comes out before Phrase although it is listed second.
  chk.ReadFiles = {"Phrase.db", "Dep.DB=部門"};
  chk.ReadPath = folder.DataDir;
  chk.DescribeTables();
  Lines want = BuiltinBlock(Folder::Data, "Dep.DB");
  Lines phrase = BuiltinBlock(Folder::Data, "Phrase.DB");
  want.insert(want.end(), phrase.begin(), phrase.end());
  EXPECT_EQ(chk.Descriptor, want);
}

TEST(DbCheck, EveryBuiltinTableOpensWithItsKeysAndIndexes) {
  DataFolder folder;
  for (auto [kind, database] : {std::pair{Folder::Data, &folder.Data()}, std::pair{Folder::Pri, &folder.Pri()}}) {
    for (const auto& name : BuiltinTableNames(kind)) {
      db::Table t(*database, name);
      ASSERT_NO_THROW(t.Open()) << name;
      EXPECT_TRUE(t.IsEmpty());
      db::TableDef def = BuiltinDef(kind, name);
      EXPECT_EQ(t.FieldCount(), static_cast<int>(def.fields.size())) << name;
      std::vector<std::string> secondary;
      // IndexNames is expected to list the secondary indexes alone, in the order of the
      // definition, so the primary one is left out of the wanted list.
      for (const auto& ix : def.indexes)
        if (!ix.primary) secondary.push_back(ix.name);
      EXPECT_EQ(t.IndexNames(), secondary) << name;
      // Selecting each index by name shows that it can really be used, beyond merely being listed.
      for (const auto& ix : secondary) EXPECT_NO_THROW(t.SetIndexName(ix)) << name << " " << ix;
    }
  }
}

// Sets up three departures from the built-in tables, then lets a single run handle them all. A
// second run at the end shows that the first left nothing undone.
TEST(DbCheck, CheckCreatesMissingKeepsTrailingExtraAndAddsMissingField) {
  DataFolder folder;
  db::Database& data = folder.Data();
  // Missing table.
  data.DeleteTable("Budg");
  // Dep with an extra field after the described ones, and a row.
  db::TableDef dep = BuiltinDef(Folder::Data, "Dep.DB");
  // Appended at the end, the extra field moves none of the described ones, and that is why the
  // checker accepts the table as it is.
  dep.fields.push_back(db::ParseFieldType("Extra", "A10"));
  data.RestructureTable("Dep", dep);
  data.ExecDirect("INSERT INTO Dep (CoNo, DepNo, DepName, Extra) VALUES ('1', 'D1', '總務', 'x')");
  // Co without its field FullName, with a row.
  db::TableDef co = BuiltinDef(Folder::Data, "Co.DB");
  // Takes out the third field, so the fields after it move up by one and the checker has to put
  // FullName back in its place.
  co.fields.erase(co.fields.begin() + 2);
  data.RestructureTable("Co", co);
  data.ExecDirect("INSERT INTO Co (CoNo, Co, UniNo) VALUES ('1', '青松', '12345678')");

  TDBCheck chk(&folder.Session());
  Recorder rec;
  rec.Attach(chk);
  chk.CorrectPath = folder.DataDir;
  chk.Descriptor = BuiltinStru(Folder::Data);
  chk.ReadFiles = AllNames(Folder::Data);
  // Entry 13 has to be Dep's place in the built-in order; otherwise another table drops out of the
  // list and Dep is in it twice. The text after "=" is what the before and after events show in
  // place of the file name.
  chk.ReadFiles[13] = "Dep.DB=部門檔";
  // The result is false because a table was missing when the run began, even though the run
  // creates it. A table that merely differs does not make it false.
  EXPECT_FALSE(chk.CheckTables());

  EXPECT_TRUE(rec.Has("diff 1 Budg.DB"));
  EXPECT_TRUE(rec.Has("created Budg.DB"));
  EXPECT_TRUE(rec.Has("after 1 Budg.DB"));
  EXPECT_TRUE(rec.Has("before 0 部門檔"));
  EXPECT_TRUE(rec.Has("after 0 部門檔"));
  EXPECT_TRUE(rec.Has("add Co.DB FullName"));
  EXPECT_TRUE(rec.Has("diff 2 Co.DB"));
  EXPECT_TRUE(rec.Has("restructured Co.DB"));
  EXPECT_TRUE(rec.Has("after 2 Co.DB"));
  EXPECT_TRUE(rec.Has("after 0 Ac.DB"));
  EXPECT_EQ(rec.events.back(), "complete");
  int restructured = 0;
  // The comparison adds 1 for each event that begins with "restructured". A total of 1 means Co
  // alone was rebuilt: Budg was created instead, and Dep with its extra field was left alone.
  for (const auto& e : rec.events) restructured += e.rfind("restructured", 0) == 0;
  EXPECT_EQ(restructured, 1);

  EXPECT_TRUE(data.TableExists("Budg"));
  EXPECT_EQ(data.DescribeTable("Budg"), BuiltinDef(Folder::Data, "Budg.DB"));
  EXPECT_EQ(data.DescribeTable("Dep").fields.size(), 4u);  // the extra field stays
  EXPECT_EQ(data.DescribeTable("Co"), BuiltinDef(Folder::Data, "Co.DB"));
  // The row written before the run must survive the restructure with its values under the right
  // names. The added field had no value to take over, so it is null.
  db::Table t(data, "Co.DB");
  t.Open();
  EXPECT_EQ(t.FieldByName("CoNo").AsString(), "1");
  EXPECT_EQ(t.FieldByName("Co").AsString(), "青松");
  EXPECT_EQ(t.FieldByName("UniNo").AsString(), "12345678");
  EXPECT_TRUE(t.FieldByName("FullName").IsNull());

  // A second run finds nothing more to do.
  rec.events.clear();
  EXPECT_TRUE(chk.CheckTables());
  // A match at position 0 means the event starts with "diff". Dep still has its extra field and
  // must not be reported in this run either.
  for (const auto& e : rec.events) EXPECT_EQ(e.rfind("diff", 0), std::string::npos) << e;
}

// Gives five tables one departure each. The checker must accept the first and rebuild the other
// four to the built-in definition.
TEST(DbCheck, FieldAndIndexComparisons) {
  DataFolder folder;
  db::Database& data = folder.Data();
  // Ac with its secondary indexes made in another order: still equal.
  db::TableDef ac = BuiltinDef(Folder::Data, "Ac.DB");
  // Starts after the first index so that the primary one keeps its place; only the secondary ones
  // change order.
  std::reverse(ac.indexes.begin() + 1, ac.indexes.end());
  // The folder already holds this table, so the test relies on CreateTable putting the altered one
  // in its place. The same goes for the four below.
  data.CreateTable(ac);
  // Rmny: an extra field between two described ones (the later fields move): restructured, loses it.
  db::TableDef rmny = BuiltinDef(Folder::Data, "Rmny.DB");
  // Inserted at index 4, the field pushes everything from the old fifth field on back by one. This
  // is what sets it apart from a trailing extra field, which is kept.
  rmny.fields.insert(rmny.fields.begin() + 4, db::ParseFieldType("Between", "A5"));
  data.CreateTable(rmny);
  // Dep: the secondary index differs only in its second key field.
  db::TableDef dep = BuiltinDef(Folder::Data, "Dep.DB");
  dep.indexes[1].fields[1] = "DepNo";
  data.CreateTable(dep);
  // Tkt: a field of another size.
  db::TableDef tkt = BuiltinDef(Folder::Data, "Tkt.DB");
  tkt.fields[7].size = 20;
  data.CreateTable(tkt);
  // Phrase: an index the text does not name.
  db::TableDef phrase = BuiltinDef(Folder::Data, "Phrase.DB");
  phrase.indexes.push_back(db::IndexDef{"Extra_", {"內容"}, false, false, false, false});
  data.CreateTable(phrase);

  TDBCheck chk(&folder.Session());
  Recorder rec;
  rec.Attach(chk);
  chk.CorrectPath = "dbm_name";
  chk.Descriptor = BuiltinStru(Folder::Data);
  chk.ReadFiles = {"Ac.DB", "Rmny.DB", "Dep.DB", "Tkt.DB", "Phrase.DB"};
  // Every listed table exists, so the result is true although four of them had to be restructured.
  EXPECT_TRUE(chk.CheckTables());
  EXPECT_TRUE(rec.Has("after 0 Ac.DB"));
  EXPECT_TRUE(rec.Has("modify Rmny.DB 餘額"));
  EXPECT_TRUE(rec.Has("after 2 Rmny.DB"));
  EXPECT_TRUE(rec.Has("after 2 Dep.DB"));
  EXPECT_TRUE(rec.Has("modify Tkt.DB 受款人"));
  EXPECT_TRUE(rec.Has("after 2 Tkt.DB"));
  EXPECT_TRUE(rec.Has("after 2 Phrase.DB"));
  // Ac is not in this list: the checker left it alone, so its secondary indexes are still in the
  // reversed order.
  for (const char* t : {"Rmny.DB", "Dep.DB", "Tkt.DB", "Phrase.DB"})
    EXPECT_EQ(data.DescribeTable(t), BuiltinDef(Folder::Data, t)) << t;
}

// Takes one table through a series of descriptors, checking it and describing it back after each.
// Every step starts from the table the step before left, so their order matters.
TEST(DbCheck, ValidityChecksAreKeptWithTheTableSoASecondCheckChangesNothing) {
  DataFolder folder;
  db::Database& data = folder.Data();
  data.DeleteTable("Dep");
  // Dep as built in, with a required name that has a default and a picture, and a ranged code.
  TableDesc dep = Parse(BuiltinBlock(Folder::Data, "Dep.DB"));
  ValCheckDesc name;
  // Field numbers count from 1, so this check belongs to DepName and the one with number 2 to
  // DepNo.
  name.fieldNumber = 3;
  name.required = name.hasDefault = true;
  const std::string picture = "*{總務,會計}", dflt = "總務";
  // Picture and default are fixed-size byte arrays filled from the front with no length stored, so
  // a text copied in this way must fit the array.
  std::copy(picture.begin(), picture.end(), name.picture.begin());
  std::copy(dflt.begin(), dflt.end(), name.defaultValue.begin());
  // Sets the last byte of the 256, far behind the text, so a store that cut the value at the end
  // of its text would fail the comparison below.
  name.defaultValue[255] = 9;
  ValCheckDesc code;
  code.fieldNumber = 2;
  code.hasMin = code.hasMax = true;
  code.minValue[0] = 'A';
  code.maxValue[0] = 'Z';
  // The check for field 3 stands before the one for field 2, so describing back unchanged also
  // means that the order of the checks is kept.
  dep.valChecks = {name, code};
  Lines withChecks;
  WriteBlock(dep, withChecks);
  // withChecks is already written, so this changes only the second text. The two differ in a
  // single byte of the default, the smallest difference the check must notice.
  dep.valChecks[0].defaultValue[0] = 'X';
  Lines otherDefault;
  WriteBlock(dep, otherDefault);

  struct Step {
    const char* what;
    Lines descriptor;
    int after;  // what the check did to Dep
  };
  const std::vector<Step> steps = {
      {"missing, made with its checks", withChecks, cmMissing},
      {"checks equal", withChecks, cmNothing},
      {"a default differs", otherDefault, cmDiffers},
      {"checks equal again", otherDefault, cmNothing},
      {"checks no longer described", BuiltinBlock(Folder::Data, "Dep.DB"), cmDiffers},
      {"no checks on either side", BuiltinBlock(Folder::Data, "Dep.DB"), cmNothing},
  };
  TDBCheck chk(&folder.Session());
  Recorder rec;
  rec.Attach(chk);
  // Both paths name the same folder, so DescribeTables reads back the very table that CheckTables
  // has just worked on.
  chk.CorrectPath = chk.ReadPath = folder.DataDir;
  chk.ReadFiles = {"Dep.DB"};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    rec.events.clear();
    chk.Descriptor = step.descriptor;
    // Only the first step finds the table missing, so only there is false expected.
    EXPECT_EQ(chk.CheckTables(), step.after != cmMissing);
    EXPECT_TRUE(rec.Has("after " + std::to_string(step.after) + " Dep.DB"));
    // The table describes back as the text that made it, val lines and byte rows included.
    chk.DescribeTables();
    EXPECT_EQ(chk.Descriptor, step.descriptor);
    // The row goes in right after the table is made, so that both later restructures have data
    // they could lose.
    if (step.after == cmMissing) data.ExecDirect("INSERT INTO Dep (CoNo, DepNo, DepName) VALUES ('1', 'D1', '總務')");
  }
  db::Table t(data, "Dep");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);  // the restructures kept the row
  EXPECT_EQ(t.FieldByName("DepName").AsString(), "總務");
  EXPECT_EQ(data.TableNames().size(), BuiltinTableNames(Folder::Data).size());  // the checks' own table is not listed
}

// Describes fields that the storage keeps in another form. Once the table is made these must count
// as equal, or every later check would restructure it again.
TEST(DbCheck, DescribedFormsTheStorageHoldsOtherwiseCheckEqualOnceMade) {
  DataFolder folder;
  TableDesc odd = Parse({
      "object Table: Odd.DB",
      "  field(Code;Code;1;0;6;0)",
      "  field(Amount;Amount;8;0;1;2)",  // BCD with decimals: a float
      "  field(Rate;Rate;7;0;1;4)",      // decimals are not kept
      "  field(Money;Money;8;21;1;2)",   // BCD money
      "  field(Photo;Photo;3;26;10;0)",  // graphic blob with an in-table part
      "  field(Notes;Notes;3;24;50;0)",  // formatted memo
      "  field(Raw;Raw;9;0;8;0)",        // bytes
      "  index(;;1;1;1;0;0;1;0;0;0;;;0;;)",  // a primary key not marked unique
      "  index(ByAmt;ByAmtTag;1;2;0;0;0;0;0;0;0;ByAmtTag;fmt;0;;)",
      "end",
  });
  ValCheckDesc v;
  v.fieldNumber = 1;
  v.required = true;
  odd.valChecks = {v};
  Lines text;
  WriteBlock(odd, text);

  TDBCheck chk(&folder.Session());
  Recorder rec;
  rec.Attach(chk);
  chk.CorrectPath = chk.ReadPath = folder.DataDir;
  chk.ReadFiles = {"Odd.DB"};
  chk.Descriptor = text;
  // False only because the table did not exist yet; the check that follows returns true.
  EXPECT_FALSE(chk.CheckTables());
  EXPECT_TRUE(rec.Has("after 1 Odd.DB"));
  rec.events.clear();
  EXPECT_TRUE(chk.CheckTables());
  // Comparing the whole sequence rules out any diff, field or restructure event in between.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"before 0 Odd.DB", "after 0 Odd.DB", "complete"}));
  // The text it describes back checks equal too.
  chk.DescribeTables();
  EXPECT_EQ(chk.Descriptor[2], "  field(Amount;Amount;7;0;1;0)");
  EXPECT_EQ(chk.Descriptor[5], "  field(Photo;Photo;3;23;1;0)");
  EXPECT_EQ(chk.Descriptor[10], "  val(1;1;0;0;0)");
  rec.events.clear();
  // DescribeTables has replaced the descriptor, so this check runs with the storage's own forms
  // instead of the text that made the table.
  EXPECT_TRUE(chk.CheckTables());
  EXPECT_TRUE(rec.Has("after 0 Odd.DB"));
}

TEST(DbCheck, ListsCorrectFlagAndErrors) {
  DataFolder folder;
  folder.Data().DeleteTable("Doc");
  TDBCheck chk(&folder.Session());
  Recorder rec;
  rec.Attach(chk);
  chk.CorrectPath = folder.DataDir;
  chk.Descriptor = BuiltinStru(Folder::Data);
  // An empty list checks nothing.
  EXPECT_TRUE(chk.CheckTables());
  // An empty ReadFiles means no tables here, unlike in DescribeTables, where it means all of them.
  // The completion event still comes.
  EXPECT_EQ(rec.events, std::vector<std::string>{"complete"});
  // Correct set false leaves the table alone.
  chk.ReadFiles = {"doc.db"};
  // Replaces the recorder's handler, so differences are no longer recorded from here on. The
  // lower-case name in the list must still find the Doc.DB block.
  chk.OnFoundDiff = [](TDBCheck&, TChkMessage, const std::string&, bool& correct) { correct = false; };
  // Doc was missing and stays missing because the handler refused the correction, so the result is
  // false.
  EXPECT_FALSE(chk.CheckTables());
  EXPECT_FALSE(folder.Data().TableExists("Doc"));

  // A block that cannot be created: OnError when assigned, raised otherwise.
  chk.OnFoundDiff = nullptr;
  // Doc is still missing, so the checker has to create it from this block, and field type 99 makes
  // that fail.
  chk.Descriptor = {"object Table: Doc.DB", "  field(a;a;99;0;1;0)", "end"};
  std::vector<TDbError> errors;
  chk.OnError = [&](TDBCheck&, const TDbError& e) { errors.push_back(e); };
  EXPECT_FALSE(chk.CheckTables());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("Doc.DB"), std::string::npos);
  chk.OnError = nullptr;
  EXPECT_THROW(chk.CheckTables(), db::EDatabaseError);

  // A block without "end".
  chk.Descriptor = {"object Table: Doc.DB", "  field(a;a;1;0;1;0)"};
  // Running off the end of the text raises std::out_of_range, as ParseBlock does when called
  // directly.
  EXPECT_THROW(chk.CheckTables(), std::out_of_range);
  // Stray lines outside blocks are skipped.
  chk.Descriptor = BuiltinBlock(Folder::Data, "Doc.DB");
  chk.Descriptor.insert(chk.Descriptor.begin(), "stray line");
  // False since Doc was missing at the start, yet the block behind the stray line was found and
  // the table made, as the next line shows.
  EXPECT_FALSE(chk.CheckTables());
  EXPECT_TRUE(folder.Data().TableExists("Doc"));
}

TEST(DbCheck, TableOptionsAreNoOpsOnAnOpenTable) {
  DataFolder folder;
  db::Table t(folder.Data(), "Ac.DB");
  // On a closed table the call raises; the same call with the same size is accepted once the table
  // is open.
  EXPECT_THROW(SetTableBlockSize(t, 32768), db::EDatabaseError);
  t.Open();
  EXPECT_NO_THROW(SetTableLevel(t, 7));
  EXPECT_NO_THROW(SetTableBlockSize(t, 32768));
  EXPECT_NO_THROW(SetStrictIntegrity(t, true));
  EXPECT_TRUE(t.Active());
}

TEST(DbCheck, CreateEmptyFoldersMakesMissingFolders) {
  // Declared before the session, so the session is destroyed first and the folder is removed after
  // it.
  QTemporaryDir dir;
  std::string root = dir.path().toStdString();
  db::Session s("t");
  // Neither the two folders nor their parent "x" exists yet, so the whole path has to be made
  // before the tables are.
  CreateEmptyFolders(root + "/x/Data", root + "/x/Pri", &s);
  EXPECT_EQ(s.DatabaseFor(root + "/x/Data").TableNames().size(), 37u);
  EXPECT_EQ(s.DatabaseFor(root + "/x/Pri").TableNames().size(), 13u);
}

TEST(DbCheck, StorageHelpers) {
  DataFolder folder;
  db::Session& s = folder.Session();
  EXPECT_TRUE(IsBdeAlias("dbm_name", &s));
  EXPECT_FALSE(IsBdeAlias("nothing", &s));
  // The folder comes back with a trailing slash. A name that is no alias gives an empty string and
  // does not raise.
  EXPECT_EQ(AliasFolder("dbm_pri_name", &s), folder.PriDir + "/");
  EXPECT_EQ(AliasFolder("nothing", &s), "");
  // Takes a database name or a folder. The result is 0 when the table opens and a code such as
  // kNoSuchTable when it does not.
  EXPECT_EQ(TryOpenTable("dbm_name", "Ac.DB", &s), 0);
  EXPECT_EQ(TryOpenTable(folder.DataDir, "Nope.DB", &s), kNoSuchTable);
  // "AC.VAL" tests that the table name matches in any case, and "Acx.PX" that a longer name
  // starting with the same letters is spared. "Ac.DB" has the right name but is not a side file.
  for (const char* f : {"Ac.PX", "Ac.X02", "AC.VAL", "Ac.DB", "Ac.MB", "Acx.PX"})
    std::ofstream(folder.DataDir + "/" + f) << "x";
  EXPECT_TRUE(DeleteTableSideFiles(folder.DataDir, "Ac.DB"));
  for (const char* f : {"Ac.PX", "Ac.X02", "AC.VAL", "Ac.MB"})
    EXPECT_FALSE(std::ifstream(folder.DataDir + "/" + f).good()) << f;
  EXPECT_TRUE(std::ifstream(folder.DataDir + "/Ac.DB").good());
  EXPECT_TRUE(std::ifstream(folder.DataDir + "/Acx.PX").good());
  // Deleting the side files must not touch the table as the database sees it.
  EXPECT_TRUE(folder.Data().TableExists("Ac"));
}
