// 報表, the list form of the phrases and the roster, on a real data folder.
#include "printing/RepU.h"

#include "tests/printing/FlowFormsFixture.h"

namespace {

using namespace flowforms;

// Tests fill Flow.DB or Phrase.DB, put the shared tables of dm in the state a page would leave
// them in, and print one kind of list through List.
class RepUTest : public FlowFormsTest {
 protected:
  void SetUp() override {
    FlowFormsTest::SetUp();
    // The two names differ on purpose, so the paper of the model tells which setting a list took:
    // the phrases come out on Letter, the roster on A4.
    PaperName = "Letter";
    IoPaperName = "A4";
  }
  void TearDown() override {
    // The tests open these shared tables themselves, so they are closed here, before the base
    // class takes down the rest.
    dm->Flow_.Close();
    dm->Phrase_.Close();
    dm->Qry1_.Close();
    FlowFormsTest::TearDown();
  }
  // Rows that differ only in code, name and telephone can leave the address to the defaults; a
  // test of the address columns passes its own.
  void Flow(const std::string& no, const std::string& name, const std::string& tel, const std::string& city = "台北市",
            const std::string& road = "中山路1號", const std::string& zcode = "100") {
    AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", no}, {"FlowName", name}, {"Tel", tel}, {"City", city},
                       {"Road", road}, {"Zcode", zcode}});
  }
  // The roster as the roster page leaves it: the pair, in code order.
  TsTable& Roster() {
    // The order matters: the index is chosen while the table is closed, and the range is set once
    // it is open. Two values against a three-field index bound company and type only, so every
    // FlowNo of the pair stays in. The caller gets the shared table itself, so moving its cursor
    // moves the one the list reads.
    TsTable& t = dm->Flow_;
    t.Close();
    t.SetIndexFieldNames("Cono;Tp;FlowNo");
    t.Open();
    t.SetRange({db::Value("1"), db::Value("A")}, {db::Value("1"), db::Value("A")});
    return t;
  }
  report::PageModel List(const std::string& kind) {
    // The model is copied before the form goes, and each call also checks that the form pointer is
    // null again afterwards.
    report::PageModel m;
    printing::WithForm(RepUForm, [&](TRepUForm& f) {
      f.PrintList(kind);
      m = f.Rep.Model();
    });
    EXPECT_EQ(RepUForm, nullptr);
    return m;
  }
};

// Two ways to get no pages, told apart by the prepared list: an unknown kind never reaches the
// printer setup, an empty table does.
TEST_F(RepUTest, AKindOutsideTheTableAndAnEmptyTablePrintNothing) {
  Flow("F1", "王大明", "02-1234");
  Roster();
  // The kind has to match as a whole; sharing the FlowNoPrnBn_ prefix with two valid kinds is not
  // enough.
  EXPECT_TRUE(List("FlowNoPrnBn_Tel").pages.empty());
  EXPECT_TRUE(prepared.empty());
  EXPECT_TRUE(List("").pages.empty());
  EXPECT_TRUE(prepared.empty());
  // No phrases: the report runs and places no page.
  dm->Phrase_.OpenIfClosed();
  EXPECT_TRUE(List("片語").pages.empty());
  EXPECT_EQ(prepared.size(), 1u);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RepUTest, PhrasesListCodeAndContentOnTheLedgerPaper) {
  AddRow("Phrase.DB", {{"代號", "1"}, {"內容", "主日奉獻"}});
  AddRow("Phrase.DB", {{"代號", "2"}, {"內容", "感恩奉獻"}});
  dm->Phrase_.OpenIfClosed();
  const report::PageModel m = List("片語");
  ASSERT_EQ(m.pages.size(), 1u);
  // The ledger paper, set through PaperName.
  EXPECT_EQ(m.paper.kind, report::Paper::Kind::Letter);
  EXPECT_EQ(Placed(m, "Rep_TitleLb"), (std::vector<std::string>{"青松教會 片    語"}));
  EXPECT_EQ(Placed(m, "FtLb1"), (std::vector<std::string>{"代號"}));
  EXPECT_EQ(Placed(m, "FtLb2"), (std::vector<std::string>{"內容"}));
  EXPECT_EQ(Placed(m, "Fd1"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Placed(m, "Fd2"), (std::vector<std::string>{"主日奉獻", "感恩奉獻"}));
  // Labels that other kinds use stay empty here.
  EXPECT_TRUE(Placed(m, "Lb1").empty());
  EXPECT_TRUE(Placed(m, "FootLb1").empty());
  // Positions in the model count from the paper's edge, so the left margin is added to each
  // expected offset.
  const int left = prepared.back()->leftMargin;
  EXPECT_DOUBLE_EQ(Items(m, "FtLb2")[0]->box.x, left + 171);
  EXPECT_DOUBLE_EQ(Items(m, "Fd1")[0]->box.x, left + 19);
  // The content stands at 173, two units right of its heading at 171.
  EXPECT_DOUBLE_EQ(Items(m, "Fd2")[0]->box.x, left + 173);
  const std::string pdf = LastPdf();
  EXPECT_NE(pdf.find("感恩奉獻"), std::string::npos) << pdf;
}

TEST_F(RepUTest, RosterCodesAndAddressesAndTheGridKeepsItsRow) {
  Flow("F1", "王大明", "02-1234");
  Flow("F2", "李小華", "", "新竹市", "光復路2號", "300");
  Flow("F3", "陳一", "03-5555");
  TsTable& t = Roster();
  // The cursor is put on F2, neither the first nor the last row. The list still has to start at
  // F1, and the cursor has to be back on F2 afterwards.
  t.Next();
  const report::PageModel codes = List("FlowNoPrnBn_FlowNo");
  EXPECT_EQ(codes.paper.kind, report::Paper::Kind::A4);
  EXPECT_EQ(Placed(codes, "Rep_TitleLb"), (std::vector<std::string>{"青松教會 流  量  代  號"}));
  EXPECT_EQ(Placed(codes, "FtLb1"), (std::vector<std::string>{"流量代號"}));
  EXPECT_EQ(Placed(codes, "Fd1"), (std::vector<std::string>{"F1", "F2", "F3"}));
  EXPECT_EQ(Placed(codes, "Fd2"), (std::vector<std::string>{"王大明", "李小華", "陳一"}));
  EXPECT_EQ(t.FieldByName("FlowNo").AsString(), "F2");

  // A second list from the same table, on a form of its own.
  const report::PageModel adrs = List("FlowNoPrnBn_Adrs");
  EXPECT_EQ(Placed(adrs, "Rep_TitleLb"), (std::vector<std::string>{"青松教會 流量名稱清單"}));
  EXPECT_EQ(Placed(adrs, "FtLb2"), (std::vector<std::string>{"電話"}));
  // The name, a blank and the telephone in one label; the name alone without one.
  EXPECT_EQ(Placed(adrs, "Lb1"), (std::vector<std::string>{"王大明 02-1234", "李小華 ", "陳一 03-5555"}));
  EXPECT_EQ(Placed(adrs, "Fd3"), (std::vector<std::string>{"100", "300", "100"}));
  // Index 1 is F2, the one row with its own address, so a value taken from a neighbouring row
  // would show.
  EXPECT_EQ(Placed(adrs, "Fd4")[1], "新竹市");
  EXPECT_EQ(Placed(adrs, "Fd5")[1], "光復路2號");
  // The codes of the previous kind are gone.
  EXPECT_TRUE(Placed(adrs, "Fd1").empty());
  const int left = prepared.back()->leftMargin;
  for (auto [control, x] : std::initializer_list<std::pair<const char*, int>>{
           {"Lb1", 10}, {"Fd3", 400}, {"Fd4", 450}, {"Fd5", 550}, {"FtLb2", 300}, {"FtLb5", 550}})
    EXPECT_DOUBLE_EQ(Items(adrs, control)[0]->box.x, left + x) << control;
  // Checked again, because this list too walked through the whole roster.
  EXPECT_EQ(t.FieldByName("FlowNo").AsString(), "F2");
  const std::string pdf = LastPdf();
  EXPECT_NE(pdf.find("王大明 02-1234"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("光復路2號"), std::string::npos) << pdf;
}

TEST_F(RepUTest, QueryListTakesTheQueryResultOnlyInSqlMode) {
  Flow("F1", "王大明", "02-1234");
  Flow("F2", "李小華", "03-1");
  Flow("F3", "陳一", "04-2");
  // The roster as ranged to F2 .. F3; the query result holds F1 only.
  TsTable& t = Roster();
  // The third value narrows the roster to F2 and F3, so F1 can reach the page only through the
  // query and the two sources cannot be confused.
  t.SetRange({db::Value("1"), db::Value("A"), db::Value("F2")}, {db::Value("1"), db::Value("A"), db::Value("F3")});
  ASSERT_TRUE(dm->Qry1_.OpenSql("select * from Flow where FlowNo = 'F1'"));
  ledger.multiPc = false;
  // The label joins name, telephone and code with single blanks: "李小華 03-1 F2".
  EXPECT_EQ(Placed(List("Flow_QryRepBn"), "Lb1"), (std::vector<std::string>{"李小華 03-1 F2", "陳一 04-2 F3"}));
  // The same kind again with the switch on: now the query result is listed and the range on the
  // roster plays no part.
  ledger.multiPc = true;
  const report::PageModel m = List("Flow_QryRepBn");
  EXPECT_EQ(Placed(m, "Lb1"), (std::vector<std::string>{"王大明 02-1234 F1"}));
  EXPECT_EQ(Placed(m, "Fd5"), (std::vector<std::string>{"中山路1號"}));
  // A query of its own columns prints what it has.
  ASSERT_TRUE(dm->Qry1_.OpenSql("select FlowNo, FlowName from Flow where FlowNo = 'F3'"));
  // The query has no Tel column, which counts as an empty text: the blanks on both sides of it
  // remain, giving "陳一", two blanks and "F3".
  EXPECT_EQ(Placed(List("Flow_QryRepBn"), "Lb1"), (std::vector<std::string>{"陳一  F3"}));
  // Unticked, a closed roster is opened.
  ledger.multiPc = false;
  dm->Flow_.Close();
  // All three rows, not two: the F2 to F3 range ended when the table was closed.
  EXPECT_EQ(Placed(List("Flow_QryRepBn"), "Lb1").size(), 3u);
}

TEST_F(RepUTest, PreviewShowsTheListAndPrintsFromIt) {
  Flow("F1", "王大明", "02-1234");
  Roster();
  ledger.noPreview = false;
  size_t shown = 0;
  printing::WithForm(RepUForm, [&](TRepUForm& f) {
    // Has to be set up before PrintList, which opens the preview. The label count is taken while
    // the preview is showing, and the PDF is read after the print that follows.
    AnswerPreview("RepU_preview", true, [&] { shown = Placed(f.Rep.Model(), "Lb1").size(); });
    f.PrintList("FlowNoPrnBn_Adrs");
  });
  EXPECT_TRUE(previewed);
  EXPECT_EQ(shown, 1u);
  EXPECT_NE(LastPdf().find("王大明"), std::string::npos);
  EXPECT_EQ(RepUForm, nullptr);
}

}  // namespace
