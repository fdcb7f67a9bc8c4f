// The template generators, the copy and the proposed font on a real data folder.
#include <sqlite3.h>

#include <map>

#include "statements/RptTemplates.h"
#include "tests/statements/RptAjuFixture.h"

namespace {

using statements::TRptGenRequest;

// Calls the generators, the copy and their helpers directly, without making a window. A test fills
// the chart or template tables, passes a request naming company, letter and layout, and reads the
// stored lines back as joined text. SetUp only starts the modules, which is enough for the
// database the functions work on. Raw SQL goes through a second connection to the same data file,
// so what it sets up also holds for the functions under test.
class RptTemplatesTest : public RptAjuTest {
 protected:
  void SetUp() override {
    RptAjuTest::SetUp();
    Start();
  }
  // The layout texts are, in order, the left and width of item, 金額 column and 餘額 column, then the
  // offset per missing code character. Only the income statement gets ThisIoAcno, for its footer,
  // and its right-hand column stays unset.
  TRptGenRequest Request(const std::string& letter, const std::string& dep = "", int length = 4) {
    TRptGenRequest r;
    r.CoNo = "1";
    r.Tp = "A";
    r.RepTp = letter;
    r.RepName = letter == "A" ? "資產負債表" : "損益表";
    r.AcNoLength = length;
    r.ItemStep = 2;
    r.DepNo = dep;
    if (letter == "A") {
      r.Left = statements::LayoutRowFromTexts({"6", "60", "67", "30", "0", "0", "5"}, statements::kAssetRowFallback);
      r.Right =
          statements::LayoutRowFromTexts({"108", "60", "169", "30", "0", "0", "5"}, statements::kLiabilityRowFallback);
    } else {
      r.Left = statements::LayoutRowFromTexts({"16", "56", "83", "38", "138", "38", "5"}, statements::kIncomeRowFallback);
      r.ThisIoAcno = "3201";
    }
    return r;
  }
  // A statement straight on the data file, as another program would run it.
  void Sql(const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(base->dbm.FilePath().c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    // The message is printed before it is freed; when the statement succeeds err stays null, and
    // freeing null does nothing.
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
  }
};

// The generator parts the two statements with a bare carriage return, unlike text typed into the
// memo, which is stored with a line feed as well.
const std::string kBsRight = "recAself.金額=(recRmny2.月結額+recRmny3.月結額);\rrecAself.餘額=(recRmny2.餘額+recRmny3.餘額);";

struct GenCase {
  const char* name;
  std::vector<RptAjuTest::Acc> chart;
  std::string letter, dep;
  int length;
  std::vector<std::string> lines;  // 項號|科目|科目名稱|格式|ItemLeft|MnyLeft|RmnyLeft
  // Holds just the formulas worth checking, by line number; lines left out of the map are not
  // compared.
  std::map<std::string, std::string> formulas;
};

// Line numbers rise by the step, with one number passed over before the break and before the
// footers. Positions shift left by the offset for each character a code is short of six, whatever
// the length limit: with offset 5, code 1 gives 6 - 25 = -19 and 1101 gives 6 - 10 = -4, while a
// six-character code leaves them blank so that the header's apply. A department's footers are
// summed from the lines and carry no account code.
TEST_F(RptTemplatesTest, GeneratorsBuildTheLinesFromTheChart) {
  const std::vector<GenCase> cases = {
      {"three assets and a liability at step 2",
       {{"1", "資產", "1", "0", ""}, {"1101", "現金", "1", "1", ""}, {"110201", "活存", "1", "1", ""},
        {"2101", "應付", "1", "1", ""}, {"4101", "收入", "0", "1", ""}},
       "A", "", 6,
       {"00100|1|資產|MUNU|-19|42|", "00102|1101|現金||-4|57|", "00104|110201|活存||||", "00108|||換行|||",
        "00110|2101|應付||98|159|", "00114|1|資產總計|左表尾|||", "00116||負債及資本總計|右表尾|||"},
       {{"00114", ""}, {"00116", kBsRight}}},
      {"a code over the limit is skipped and the section goes on",
       {{"1101", "現金", "1", "1", ""}, {"110101", "零用金", "1", "1", ""}, {"1102", "銀行", "1", "1", ""},
        {"3101", "基金", "1", "1", ""}, {"3201", "餘絀", "1", "1", ""}, {"5101", "成本", "1", "1", ""}},
       "A", "", 4,
       {"00100|1101|現金||-4|57|", "00102|1102|銀行||-4|57|", "00106|||換行|||", "00108|3101|基金||98|159|",
        "00110|3201|餘絀||98|159|", "00114|1|資產總計|左表尾|||", "00116||負債及資本總計|右表尾|||"},
       {}},
      {"a department's accounts only, footers summed",
       {{"1101", "現金", "1", "1", "1"}, {"1102", "銀行", "1", "1", "2"}, {"1103", "存出", "1", "1", ""},
        {"2101", "應付", "1", "1", "1"}},
       "A", "1", 4,
       {"00100|1101|現金||-4|57|", "00104|||換行|||", "00106|2101|應付||98|159|", "00110||資產總計|左表尾|||",
        "00112||負債及資本總計|右表尾|||"},
       {{"00110", "SumLeft"}, {"00112", "SumRight"}}},
      {"an empty chart still has the break and footers",
       {}, "A", "", 4,
       {"00102|||換行|||", "00106|1|資產總計|左表尾|||", "00108||負債及資本總計|右表尾|||"},
       {}},
      {"the income statement takes the nominal accounts",
       {{"1101", "現金", "1", "1", ""}, {"4", "收入", "0", "0", ""}, {"4101", "奉獻", "0", "1", ""},
        {"610101", "水電", "0", "1", ""}},
       "B", "", 6,
       {"00100|4|收入|MUNU|-9|58|113", "00102|4101|奉獻||6|73|128", "00104|610101|水電||||",
        "00108|3201|本期損益|左表尾|||"},
       {{"00108", ""}}},
      {"the income statement of a department",
       {{"4101", "奉獻", "0", "1", "1"}, {"4102", "利息", "0", "1", "2"}},
       "B", "1", 4,
       {"00100|4101|奉獻||6|73|128", "00104||本期損益|左表尾|||"},
       {{"00104", "SumLeft"}}},
  };
  for (const GenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the chart is emptied between cases. The template lines stay, because each generation
    // must itself remove the earlier lines of its letter.
    base->dbm.ExecDirect("delete from Ano");
    AddAccounts(c.chart);
    auto req = Request(c.letter, c.dep, c.length);
    const auto r = c.letter == "A" ? statements::GenerateBalanceSheet(base->dbm, req)
                                   : statements::GenerateIncomeStatement(base->dbm, req);
    EXPECT_EQ(Lines(c.letter, true), c.lines);
    // The header row counts as written too, hence one more than the lines.
    EXPECT_EQ(r.Written, static_cast<int>(c.lines.size()) + 1);
    EXPECT_EQ(r.Refused, 0);
    for (const auto& [item, formula] : c.formulas) EXPECT_EQ(Formula(c.letter, item), formula) << item;
  }
  // The headers as the two generators write them.
  EXPECT_EQ(Rows("select 報表別, 報表名稱, 格式, ItemLeft, ItemWidth, MnyLeft, MnyWidth, RmnyLeft, RmnyWidth, ItemLeft2, "
                 "ItemWIdth2, MnyLeft2, MnyWidth2, RmnyLeft2, RmnyWidth2, Font from RptTp order by 報表別"),
            (std::vector<std::string>{"A|資產負債表|帳戶式 餘額|6|60|67|30|0|0|108|60|169|30|0|0|",
                                      "B|損益表|報告式 月結額|16|56|83|38|138|38|||||||"}));
}

TEST_F(RptTemplatesTest, AGenerationReplacesTheLetterOnlyAndGoesOnPastARefusedRow) {
  AddAccounts({{"1101", "現金", "1", "1", ""}, {"1102", "銀行", "1", "1", ""}, {"1103", "存出", "1", "1", ""}});
  // Another letter and another company keep their lines.
  AddRow("RptAju.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "C"}, {"項號", "00100"}, {FldAcName, "別的"}});
  AddRow("RptAju.DB", {{"CoNo", "2"}, {"Tp", "A"}, {"報表別", "A"}, {"項號", "00100"}, {FldAcName, "別家"}});
  AddRow("RptAju.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "A"}, {"項號", "00999"}, {FldAcName, "舊的"}});
  // Makes the database refuse one particular account, so that an insert fails in the middle of the
  // run.
  Sql("CREATE TRIGGER refuse BEFORE INSERT ON RptAju WHEN NEW.\"科目\" = '1102' BEGIN SELECT RAISE(ABORT, 'no'); END");
  const auto r = statements::GenerateBalanceSheet(base->dbm, Request("A"));
  EXPECT_EQ(r.Refused, 1);
  EXPECT_EQ(Lines("A"), (std::vector<std::string>{"00100|1101|現金|", "00104|1103|存出|", "00108|||換行",
                                                  "00112|1|資產總計|左表尾", "00114||負債及資本總計|右表尾"}));
  EXPECT_EQ(Lines("C"), (std::vector<std::string>{"00100||別的|"}));
  EXPECT_EQ(Lines("A", false, "2"), (std::vector<std::string>{"00100||別家|"}));
}

TEST(RptLayoutRow, ATextThatIsNoWholeNumberTakesTheFallback) {
  // The empty text, 6.5 and x are replaced, each by the fallback of its own position: 60, 70 and
  // 30. A negative number is accepted, and blanks around 40 do not matter.
  const auto r = statements::LayoutRowFromTexts({"6", "", "6.5", "x", "-3", " 40 ", "5"}, statements::kAssetRowFallback);
  EXPECT_EQ(r.ItemLeft, 6);
  EXPECT_EQ(r.ItemWidth, 60);
  EXPECT_EQ(r.MnyLeft, 70);
  EXPECT_EQ(r.MnyWidth, 30);
  EXPECT_EQ(r.RmnyLeft, -3);
  EXPECT_EQ(r.RmnyWidth, 40);
  EXPECT_EQ(r.Offset, 5);
}

// A reference counts as a line only when the letter is followed by a line number or self. That
// keeps recAno1101, which reads the account table, as well as recAbc and a bare recA at the end of
// the text.
TEST(RptLineRefs, OnlyReferencesToLinesOfTheSourceLetterChange) {
  struct C {
    const char *in, *out;
  } cases[] = {
      {"recA00100.餘額=1;", "recC00100.餘額=1;"},
      {"recAself.金額=recA00102+recAno1101.期初金額;", "recCself.金額=recC00102+recAno1101.期初金額;"},
      {"x=sum(recA00100..recA00200);", "x=sum(recC00100..recC00200);"},
      {"recB00100+recAbc+recA", "recB00100+recAbc+recA"},
  };
  for (const C& c : cases) EXPECT_EQ(statements::RewriteLineRefs(c.in, "A", "C"), c.out) << c.in;
  // Copying R or T keeps the month balances and the trial balance.
  EXPECT_EQ(statements::RewriteLineRefs("recRmny1101.月結額+recR00100", "R", "S"), "recRmny1101.月結額+recS00100");
  EXPECT_EQ(statements::RewriteLineRefs("recTest4.本期餘額+recTself", "T", "U"), "recTest4.本期餘額+recUself");
}

TEST_F(RptTemplatesTest, CopyRenumbersAndRewritesTheFormulas) {
  AddRow("RptTp.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "A"}, {"報表名稱", "資產負債表"}, {"格式", "帳戶式 餘額"},
                      {"ItemLeft", "6.4"}, {"MnyWidth2", "29.5"}, {"Font", "標楷體,12,0000,clBlack"}});
  AddRow("RptAju.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "A"}, {"項號", "00100"}, {FldAcNo, "1101"},
                       {FldAcName, "現金"}, {"格式", "MU"}, {"金額", "5"}, {"餘額", "7"}, {"預算金額", "9"}, {"Tmp", "注"},
                       {"ItemLeft", "3"}});
  AddRow("RptAju.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "A"}, {"項號", "00150"}, {FldAcName, "合計"},
                       {"計算式", "recAself.金額=recA00100+recAno1101.期初金額;"}});
  // The last argument keeps the line numbers when true; false renumbers from 00100 in steps of 2.
  // The result is the number of lines copied, without the header.
  const auto copy = [&](const std::string& from, const std::string& to, bool keep) {
    return statements::CopyTemplate(base->dbm, {"1", "A", from, to, keep});
  };
  EXPECT_EQ(copy("A", "C", false), 2);
  // The copy carries 金額 over but leaves 餘額 and 預算金額 empty, and 00150 becomes 00102.
  EXPECT_EQ(Rows("select 項號, 科目, 科目名稱, 格式, 金額, 餘額, 預算金額, Tmp, ItemLeft, 計算式 from RptAju where 報表別 = 'C' "
                 "order by 項號"),
            (std::vector<std::string>{"00100|1101|現金|MU|5|||注|3|",
                                      "00102||合計|||||||recCself.金額=recC00100+recAno1101.期初金額;"}));
  // Header positions are rounded to whole numbers, 6.4 to 6 and 29.5 to 30, and a blank one stays
  // blank.
  EXPECT_EQ(Rows("select 報表名稱, 格式, ItemLeft, MnyWidth2, ItemWidth, Font from RptTp where 報表別 = 'C'"),
            (std::vector<std::string>{"資產負債表|帳戶式 餘額|6|30||"}));
  // 項號不變 onto an existing header: the header stays, a line number already there is refused.
  EXPECT_EQ(copy("A", "C", true), 1);
  EXPECT_EQ(Lines("C"), (std::vector<std::string>{"00100|1101|現金|MU", "00102||合計|", "00150||合計|"}));
  // Same letters, a blank or a missing source: nothing.
  EXPECT_EQ(copy("A", "A", false), 0);
  EXPECT_EQ(copy("Z", "D", false), 0);
  EXPECT_EQ(copy("", "D", false), 0);
  EXPECT_EQ(Rows("select count(*) from RptAju where 報表別 = 'D'").front(), "0");
  // Just A and C: the copies that found no source lines did not create a header for D either.
  EXPECT_EQ(Rows("select count(*) from RptTp").front(), "2");
}

// The letter is compared with case: a small a gets the same font as B.
TEST(RptTemplateFont, ProposedByLetter) {
  EXPECT_EQ(statements::ProposedTemplateFont("A"), "標楷體,11,0000,clBlack");
  EXPECT_EQ(statements::ProposedTemplateFont("B"), "新細明體,11,0000,clBlack");
  EXPECT_EQ(statements::ProposedTemplateFont("a"), "新細明體,11,0000,clBlack");
}

}  // namespace
