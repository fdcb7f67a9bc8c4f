/*
 * Runs table structures through the database layer and checks what comes back: type letters become
 * field definitions, definitions become tables, and DescribeTable must return an equal definition.
 * The fixture tests share db_, session_ and dir_, and mostly start from the LinesDef structure
 * with rows put in by AddLine. Changes go in through CreateTable, RestructureTable or DeleteTable,
 * then are read back through DescribeTable or an opened Table. Refused changes are followed by a
 * second look, since an exception alone does not prove that the stored table stayed intact.
 */
#include "DbFixture.h"

using namespace db;
using dbtest::DbTest;

TEST(FieldTypeLetters, ParseAndWriteBack) {
  struct Case {
    const char* letters;
    FieldType type;
    int size;
  } cases[] = {
      {"A20", FieldType::String, 20}, {"N", FieldType::Float, 0},     {"$", FieldType::Currency, 0},
      {"S", FieldType::SmallInt, 0},  {"I", FieldType::Integer, 0},   {"D", FieldType::Date, 0},
      {"T", FieldType::Time, 0},      {"@", FieldType::DateTime, 0},  {"L", FieldType::Boolean, 0},
      {"M240", FieldType::Memo, 240}, {"B", FieldType::Blob, 0},      {"+", FieldType::AutoInc, 0},
  };
  for (const auto& c : cases) {
    FieldDef f = ParseFieldType("x", c.letters);
    EXPECT_EQ(f.type, c.type) << c.letters;
    EXPECT_EQ(f.size, c.size) << c.letters;
    // Writing back must give the same letters, so a type without a size may not gain one: "N"
    // stays "N", not "N0".
    EXPECT_EQ(FieldTypeLetters(f), c.letters);
  }
  // Refused here are a missing, zero or too large size on A, a size on N, which takes none, an
  // unknown letter, and digit runs too long for a 32-bit int.
  for (const char* bad : {"", "A", "A0", "A300", "Q", "N5", "Ax", "A99999999999", "M99999999999", "N 12 345 678 901"})
    EXPECT_THROW(ParseFieldType("x", bad), EDatabaseError) << bad;
}

// Folder, quotes and the extension in any of these spellings go, but the name keeps its own upper
// and lower case.
TEST(TableNames, BaseName) {
  EXPECT_EQ(BaseTableName("AcChkr.DB"), "AcChkr");
  EXPECT_EQ(BaseTableName("pwd.db"), "pwd");
  EXPECT_EQ(BaseTableName("\"Ac.Db\""), "Ac");
  EXPECT_EQ(BaseTableName("Co"), "Co");
  EXPECT_EQ(BaseTableName("/data/Firm.DB"), "Firm");
}

TEST_F(DbTest, CreateThenDescribeGivesTheSameStructure) {
  TableDef d;
  d.name = "全部";
  const char* types[] = {"A3", "N", "$", "S", "I", "D", "T", "@", "L", "M240", "B", "+"};
  int i = 0;
  // Names count up from 欄0 in the order of the types, so the indexes below use 欄0 (A3), 欄2 ($), 欄3
  // (S) and 欄7 (@).
  for (const char* t : types) d.fields.push_back(ParseFieldType("欄" + std::to_string(i++), t));
  d.indexes = {
      {"", {"欄0", "欄3"}, true, true, false, false},
      {"ByMoney", {"欄2", "欄0"}, false, false, true, false},
      {"名稱", {"欄0"}, false, true, false, true},
      {"Stamp", {"欄7"}, false, false, false, false},
  };
  db_->CreateTable(d);
  EXPECT_TRUE(db_->TableExists("全部.DB"));
  EXPECT_EQ(db_->DescribeTable("全部"), d);

  // A table without a primary key keeps its secondary indexes in order.
  TableDef n = dbtest::LinesDef("NoKey");
  n.indexes.erase(n.indexes.begin());
  db_->CreateTable(n);
  EXPECT_EQ(db_->DescribeTable("nokey.db"), n);
}

TEST_F(DbTest, CreateRefusesBadStructures) {
  TableDef d = dbtest::LinesDef("Bad");
  d.indexes.push_back({"X", {"Missing"}, false, false, false, false});
  EXPECT_THROW(db_->CreateTable(d), EDatabaseError);
  EXPECT_FALSE(db_->TableExists("Bad"));
  TableDef twice = dbtest::LinesDef("Twice");
  // Differs from the existing CoNo only in case, which is enough to count as a duplicate field.
  twice.fields.push_back(ParseFieldType("cono", "A3"));
  EXPECT_THROW(db_->CreateTable(twice), EDatabaseError);
}

TEST_F(DbTest, RestructureKeepsTheFieldsThatStay) {
  db_->CreateTable(dbtest::LinesDef());
  AddLine("1130105", 1, 1, "1101", "現金 收入", 100);
  AddLine("1130105", 1, 2, "4101", "這是一段很長的摘要文字", 200);

  TableDef nd = dbtest::LinesDef();
  // The order of these edits matters: positions 7 and 6 are those of the old layout, and the
  // insert at 5 comes last because it moves 摘要 from 6 to 7. Its text must still arrive, so values
  // follow the field name and not the position.
  nd.fields.erase(nd.fields.begin() + 7);                      // 金額 goes
  nd.fields[6] = ParseFieldType("摘要", "A6");                  // shorter: cut by Big5 bytes
  nd.fields.insert(nd.fields.begin() + 5, ParseFieldType("新欄", "N"));
  nd.indexes.pop_back();
  db_->RestructureTable("IoChkr.DB", nd);

  TableDef got = db_->DescribeTable("IoChkr");
  EXPECT_EQ(got, nd);
  Table t(*db_, "IoChkr");
  t.Open();
  ASSERT_EQ(t.RecordCount(), 2);
  // In Big5, 現金 takes four bytes and the blank a fifth, so a cut at six would split 收; that half
  // character is dropped whole.
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "現金");  // "現金 " trailing blank dropped
  EXPECT_TRUE(t.FieldByName("新欄").IsNull());
  EXPECT_EQ(t.FindField("金額"), nullptr);
  t.Next();
  // Six bytes hold exactly three two-byte characters.
  EXPECT_EQ(t.FieldByName("摘要").AsString(), "這是一");
  EXPECT_EQ(t.FieldByName("科目").AsString(), "4101");
}

TEST_F(DbTest, RestructureFailureLeavesTheTableAsItWas) {
  db_->CreateTable(dbtest::LinesDef());
  AddLine("1130105", 1, 1, "1101");
  AddLine("1130105", 1, 2, "1101");
  TableDef nd = dbtest::LinesDef();
  nd.indexes[1].unique = true;  // two rows share CoNo;Tp;科目
  EXPECT_THROW(db_->RestructureTable("IoChkr", nd), EDatabaseError);
  // The failure shows up only once the existing rows meet the unique index, so both structure and
  // rows must survive it.
  EXPECT_EQ(db_->DescribeTable("IoChkr"), dbtest::LinesDef());
  Table t(*db_, "IoChkr");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(DbTest, ValidityChecksStayWithTheirTable) {
  // Bytes as the structure texts carry them: zeros and bytes above 127 included.
  const std::string picture("#{0,1}\0\xff", 8), low("\x01\0\0", 3);
  TableDef d = dbtest::LinesDef();
  d.valChecks = {{"摘要", true, false, false, true, picture, "", "", "現金"},
                 {"cono", false, true, true, false, "", low, "9", ""},
                 {"金額", false, true, false, false, "", "0", "", ""}};
  db_->CreateTable(d);
  d.valChecks[1].field = "CoNo";  // kept under the field's own name
  EXPECT_EQ(db_->DescribeTable("IoChkr"), d);
  // Stored checks must not show up as a table name of their own.
  EXPECT_EQ(db_->TableNames(), std::vector<std::string>{"IoChkr"});
  // Another table of the file keeps its own checks.
  TableDef other = dbtest::LinesDef("Other");
  other.valChecks = {{"金額", true, false, false, false, "", "", "", ""}};
  db_->CreateTable(other);

  // A restructure keeps exactly the checks it is given; a check on a field that goes is refused.
  TableDef nd = d;
  nd.valChecks.erase(nd.valChecks.begin());
  // With the 摘要 check erased, position 0 is now the CoNo check, whose maximum goes from 9 to 8.
  nd.valChecks[0].maxValue = "8";
  db_->RestructureTable("IoChkr.DB", nd);
  EXPECT_EQ(db_->DescribeTable("IoChkr"), nd);
  TableDef gone = nd;
  // Only the field goes; its check stays in the list and now points at nothing.
  gone.fields.pop_back();  // 金額
  EXPECT_THROW(db_->RestructureTable("IoChkr", gone), EDatabaseError);
  EXPECT_EQ(db_->DescribeTable("IoChkr"), nd);
  TableDef twice = nd;
  // A second check on CoNo, identical to the first, is still refused.
  twice.valChecks.push_back(nd.valChecks[0]);
  EXPECT_THROW(db_->RestructureTable("IoChkr", twice), EDatabaseError);

  // Deleting or replacing the table takes its checks along; the other table's stay.
  db_->DeleteTable("IoChkr");
  db_->CreateTable(dbtest::LinesDef());
  EXPECT_EQ(db_->DescribeTable("IoChkr"), dbtest::LinesDef());
  db_->CreateTable(d);
  // Creating over an existing name replaces the table, so the checks just stored with d must
  // vanish.
  db_->CreateTable(dbtest::LinesDef());
  EXPECT_EQ(db_->DescribeTable("IoChkr"), dbtest::LinesDef());
  EXPECT_EQ(db_->DescribeTable("Other"), other);
  EXPECT_EQ(db_->TableNames(), (std::vector<std::string>{"IoChkr", "Other"}));
}

TEST_F(DbTest, EmptyDeleteExists) {
  db_->CreateTable(dbtest::LinesDef());
  AddLine("1130105", 1, 1, "1101");
  Table t(*db_, "ioCHKR.db");
  EXPECT_TRUE(t.Exists());
  t.EmptyTable();
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  t.Close();
  t.DeleteTable();
  EXPECT_FALSE(t.Exists());
  // The failed open must also leave the table inactive, not half open.
  EXPECT_THROW(t.Open(), EDatabaseError);
  EXPECT_FALSE(t.Active());
  EXPECT_THROW(db_->EmptyTable("IoChkr"), EDatabaseError);
}

TEST_F(DbTest, AllTablesOfAFolderLiveInOneFile) {
  db_->CreateTable(dbtest::LinesDef("A1"));
  db_->CreateTable(dbtest::LinesDef("B2"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + Database::kFileName));
  EXPECT_EQ(db_->TableNames(), (std::vector<std::string>{"A1", "B2"}));
  int files = 0;
  // The lock file may lie beside the data and is not counted, so the total of 1 means both tables
  // share a single file.
  for (auto& e : std::filesystem::directory_iterator(dir_))
    if (e.path().filename() != "quillon.lck") ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(DbTest, SessionsSwitchOffAndOn) {
  db_->CreateTable(dbtest::LinesDef());
  Table t(*db_, "IoChkr");
  t.Open();
  // Switching the session off closes its open tables, and they cannot be opened until it is on
  // again.
  session_->SetActive(false);
  EXPECT_FALSE(t.Active());
  EXPECT_THROW(t.Open(), EDatabaseError);
  session_->SetActive(true);
  t.Open();
  EXPECT_TRUE(t.Active());

  // A second session on a private folder at the same time.
  std::string pri = dbtest::MakeTempDir();
  {
    // The inner block ends the session, and with it the use of its database, before the folder is
    // removed below.
    Session s2("pri");
    s2.SetPrivateDir(pri);
    Database& p = s2.AddDatabase("pri", pri);
    p.CreateTable(dbtest::LinesDef("Work"));
    EXPECT_TRUE(p.TableExists("Work"));
    EXPECT_FALSE(db_->TableExists("Work"));
    // Looking up by folder path must give the very object added above, not a second one on the
    // same folder.
    EXPECT_EQ(&s2.DatabaseFor(pri), &p);
  }
  std::filesystem::remove_all(pri);
}
