// The two mailing-label forms on the roster and the roster query of a real data folder.
#include "foundation/RepSettings.h"
#include "platform/report/TextMeasure.h"
#include "printing/LabelA4RptU.h"
#include "printing/LabelRptU.h"
#include "tests/printing/FlowFormsFixture.h"

namespace {

using namespace flowforms;

// Prints roster rows as mailing labels, two or three across, and reads the texts back by the name
// of the control that placed them. Flow adds rows, Roster opens the shared roster table on them,
// and Two or Three print it and return a copy of the model. Rows added later need another Roster
// call before printing. The labels also depend on the globals PrnFlowNo2 and FlowNoLabelLeft,
// which TearDown sets back for the next test.
class LabelFormsTest : public FlowFormsTest {
 protected:
  void SetUp() override {
    FlowFormsTest::SetUp();
    // HostPaperName still answers A4, so a Letter model shows that the label forms take their
    // paper from HostPaperRgText.
    ledger.paperRg = "Letter";
  }
  void TearDown() override {
    // The bound is a global and outlives the test; left set, it would cut short the labels of a
    // later one.
    PrnFlowNo2.clear();
    FlowNoLabelLeft = 10;
    dm->Flow_.Close();
    dm->Qry1_.Close();
    FlowFormsTest::TearDown();
  }
  void Flow(const std::string& no, int amt = 0, const std::string& prn = "", const std::string& road = "中山路1號") {
    AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", no}, {"FlowName", "名" + no}, {"Zcode", "100"},
                       {"City", "台北市"}, {"Road", road}, {"Amt", std::to_string(amt)}, {"列印", prn}});
  }
  TsTable& Roster() {
    TsTable& t = dm->Flow_;
    // The table is closed before its order is changed and opened again before the range is set.
    // Equal lower and upper values limit it to company 1 and Tp A, in FlowNo order.
    t.Close();
    t.SetIndexFieldNames("Cono;Tp;FlowNo");
    t.Open();
    t.SetRange({db::Value("1"), db::Value("A")}, {db::Value("1"), db::Value("A")});
    return t;
  }
  report::PageModel Two(const std::string& source = "Flow_") {
    report::PageModel m;
    printing::WithForm(LabelRptForm, [&](TLabelRptForm& f) {
      f.PrintLabels(source);
      // Copied while the form still exists; after WithForm its pointer is null.
      m = f.LabelRep.Model();
    });
    EXPECT_EQ(LabelRptForm, nullptr);
    return m;
  }
  report::PageModel Three(const std::string& source = "Flow_") {
    report::PageModel m;
    printing::WithForm(LabelA4RptForm, [&](TLabelA4RptForm& f) {
      f.PrintLabels(source);
      m = f.LabelA4Rep.Model();
    });
    EXPECT_EQ(LabelA4RptForm, nullptr);
    return m;
  }
  // Drops the texts a control placed empty, such as an unused right label or an amount of 0. The
  // result lists filled labels only, so its indexes need not match the bands.
  static std::vector<std::string> Filled(const report::PageModel& m, const std::string& control) {
    std::vector<std::string> out;
    for (const std::string& t : Placed(m, control))
      if (!t.empty()) out.push_back(t);
    return out;
  }
};

TEST_F(LabelFormsTest, TwoAcrossPairsTheRowsAndTheLastRightLabelStaysEmpty) {
  for (const char* no : {"A1", "A2", "A3", "A4", "A5"}) Flow(no);
  TsTable& t = Roster();
  // Moves the roster to A3 before printing. The labels must still begin at A1, and the table must
  // be back on A3 afterwards.
  t.Next();
  t.Next();
  const report::PageModel m = Two();
  ASSERT_EQ(m.pages.size(), 1u);
  EXPECT_EQ(m.paper.kind, report::Paper::Kind::Letter);
  EXPECT_EQ(prepared.back()->bottomMargin, 0);
  // Five rows make three bands: A1 with A2, A3 with A4, and A5 alone.
  EXPECT_EQ(Filled(m, "NameLb"), (std::vector<std::string>{"名A1", "名A3", "名A5"}));
  EXPECT_EQ(Filled(m, "NameLb2"), (std::vector<std::string>{"名A2", "名A4"}));
  EXPECT_EQ(Filled(m, "ZcodeLb"), (std::vector<std::string>{"100  台北市", "100  台北市", "100  台北市"}));
  EXPECT_EQ(Filled(m, "AdrsLb2"), (std::vector<std::string>{"中山路1號", "中山路1號"}));
  // Three bands of 25.4 mm, one under the other; the right label beside the left one.
  const auto left = Items(m, "NameLb"), right = Items(m, "NameLb2");
  EXPECT_DOUBLE_EQ(left[1]->box.y - left[0]->box.y, report::MmToUnits(25.4));
  EXPECT_DOUBLE_EQ(right[0]->box.y, left[0]->box.y);
  // The caption follows the labels; the roster row stays where the grid had it.
  EXPECT_EQ(ledger.captions, (std::vector<std::string>{"A1", "A3", "A5"}));
  EXPECT_EQ(t.FieldByName("FlowNo").AsString(), "A3");
  const std::string pdf = LastPdf();
  EXPECT_NE(pdf.find("名A5"), std::string::npos) << pdf;
}

TEST_F(LabelFormsTest, TheUpperCodeBoundEndsOnlyTheTwoAcrossLabels) {
  for (const char* no : {"A1", "A2", "B", "B1", "C"}) Flow(no);
  Roster();
  // The bound is inclusive and compares codes as text: B itself prints, but B1 sorts after it and
  // ends the labels.
  PrnFlowNo2 = "B";
  const report::PageModel two = Two();
  EXPECT_EQ(Filled(two, "NameLb"), (std::vector<std::string>{"名A1", "名B"}));
  EXPECT_EQ(Filled(two, "NameLb2"), (std::vector<std::string>{"名A2"}));
  EXPECT_EQ(Filled(Three(), "NameLb"), (std::vector<std::string>{"名A1", "名A2", "名B", "名B1", "名C"}));
  // The bound between the two of a pair leaves the right label empty.
  PrnFlowNo2 = "A1";
  const report::PageModel one = Two();
  EXPECT_EQ(Filled(one, "NameLb"), (std::vector<std::string>{"名A1"}));
  EXPECT_TRUE(Filled(one, "NameLb2").empty());
  // One blank is no bound.
  PrnFlowNo2 = " ";
  // With no bound the five rows fill three left labels again.
  EXPECT_EQ(Filled(Two(), "NameLb").size(), 3u);
}

TEST_F(LabelFormsTest, AmountsAndRowsThatPrintNoLabel) {
  Flow("A1", 0);
  Flow("A2", 12);
  // A 列印 of "z" keeps a row from getting a label. The next row moves up into its place, so A4
  // becomes a left label and no gap is left.
  Flow("A3", 5, "z");
  Flow("A4", 7);
  Flow("A5", 9, "z");
  Roster();
  const report::PageModel two = Two();
  EXPECT_EQ(Filled(two, "NameLb"), (std::vector<std::string>{"名A1", "名A4"}));
  EXPECT_EQ(Filled(two, "NameLb2"), (std::vector<std::string>{"名A2"}));
  // A1 has the amount 0 and shows none, so the 7 of A4 is the only filled left amount.
  EXPECT_TRUE(Filled(two, "AmtLb").size() == 1u && Filled(two, "AmtLb")[0] == "7");
  EXPECT_EQ(Filled(two, "AmtLb2"), (std::vector<std::string>{"12"}));
  const report::PageModel three = Three();
  EXPECT_EQ(Filled(three, "NameLb"), (std::vector<std::string>{"名A1", "名A2", "名A4"}));
  // The three-across form puts its amounts in brackets, and again leaves out the 0.
  EXPECT_EQ(Filled(three, "AmtLb"), (std::vector<std::string>{"[12]", "[7]"}));
  // The first row itself may print no label.
  AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", "A0"}, {"FlowName", "名A0"}, {"列印", "z"}});
  Roster();
  EXPECT_EQ(Filled(Three(), "NameLb").front(), "名A1");
  EXPECT_EQ(Filled(Two(), "NameLb").front(), "名A1");
}

TEST_F(LabelFormsTest, TheLabelLeftSettingMovesEveryTwoAcrossColumn) {
  // Both amounts differ from 0 so that the two amount controls have a text to measure.
  Flow("A1", 3);
  Flow("A2", 4);
  Roster();
  const char* controls[] = {"ZcodeLb", "AdrsLb", "NameLb", "AmtLb", "ZcodeLb2", "AdrsLb2", "NameLb2", "AmtLb2"};
  // Offsets in millimetres from the left setting. The right label starts 104.7 after the left one
  // and its amount another 58.7 on, at 163.4; with a setting of 15 that amount stands at 178.4.
  const double offsets[] = {0, 0, 0, 58.7, 104.7, 104.7, 104.7, 163.4};
  for (int left : {10, 15}) {
    FlowNoLabelLeft = left;
    const report::PageModel m = Two();
    for (size_t i = 0; i < std::size(controls); ++i) {
      const auto items = Items(m, controls[i]);
      ASSERT_FALSE(items.empty()) << controls[i];
      EXPECT_DOUBLE_EQ(items[0]->box.x, report::MmToUnits(left + offsets[i])) << controls[i] << " " << left;
    }
  }
}

TEST_F(LabelFormsTest, ThreeAcrossColumnsAndTheWrappedAddress) {
  // Long enough to need more than one line at the memo's width.
  const std::string road = "中正路一段一百二十三巷四十五弄六十七號八樓之九";
  Flow("A1", 0, "", road);
  Flow("A2");
  Flow("A3");
  Flow("A4");
  TsTable& t = Roster();
  // The roster stands on its last row here, so the first label shows that printing starts from the
  // top, and the last check that the row is restored.
  t.Last();
  ledger.paperRg = "A4";
  const report::PageModel m = Three();
  ASSERT_EQ(m.pages.size(), 1u);
  EXPECT_EQ(m.paper.kind, report::Paper::Kind::A4);
  EXPECT_EQ(prepared.back()->bottomMargin, 0);
  const auto names = Items(m, "NameLb");
  ASSERT_EQ(names.size(), 4u);
  // Across, then down.
  EXPECT_DOUBLE_EQ(names[1]->box.y, names[0]->box.y);
  EXPECT_DOUBLE_EQ(names[2]->box.y, names[0]->box.y);
  EXPECT_GT(names[1]->box.x, names[0]->box.x);
  EXPECT_GT(names[2]->box.x, names[1]->box.x);
  // The fourth label starts a new row, under the first and one label height of 25.4 mm lower.
  EXPECT_DOUBLE_EQ(names[3]->box.x, names[0]->box.x);
  EXPECT_DOUBLE_EQ(names[3]->box.y - names[0]->box.y, report::MmToUnits(25.4));
  // The address in the lines the text measure gives at the memo's width.
  const report::FontSpec font{"新細明體", 11};
  // The city is part of the address text here, which is why ZcodeLb holds only "100", while the
  // two-across form prints the city beside the code.
  const std::vector<std::string> lines = report::WrapText("台北市 " + road, font, 209);
  ASSERT_GE(lines.size(), 2u);
  const auto adrs = Items(m, "AdrsMo");
  ASSERT_GE(adrs.size(), 2u);
  EXPECT_EQ(adrs[0]->text, lines[0]);
  EXPECT_EQ(adrs[1]->text, lines[1]);
  EXPECT_DOUBLE_EQ(adrs[0]->box.x, names[0]->box.x);
  EXPECT_EQ(Placed(m, "ZcodeLb")[0], "100");
  EXPECT_EQ(ledger.captions, (std::vector<std::string>{"A1", "A2", "A3", "A4"}));
  EXPECT_EQ(t.FieldByName("FlowNo").AsString(), "A4");
}

TEST_F(LabelFormsTest, TheQueryResultIsTheSourceOnlyByItsName) {
  Flow("A1");
  Flow("A2");
  Roster();
  // The query holds A2 alone, so a label for A1 would show that the roster was printed instead.
  ASSERT_TRUE(dm->Qry1_.OpenSql("select * from Flow where FlowNo = 'A2'"));
  EXPECT_EQ(Filled(Two("Qry1_"), "NameLb"), (std::vector<std::string>{"名A2"}));
  EXPECT_EQ(Filled(Three("Qry1_"), "NameLb"), (std::vector<std::string>{"名A2"}));
  // The cashier window passes its memo's statement: the roster.
  EXPECT_EQ(Filled(Three("select * from Flow"), "NameLb").size(), 2u);
  // A closed roster is opened.
  dm->Flow_.Close();
  // A1 is the only left label because A2 stands to the right of it.
  EXPECT_EQ(Filled(Two(), "NameLb"), (std::vector<std::string>{"名A1"}));
}

TEST_F(LabelFormsTest, PreviewsAndAPrintFromThemRunTheLabelsAgain) {
  for (const char* no : {"A1", "A2", "A3"}) Flow(no);
  Roster();
  ledger.noPreview = false;
  std::vector<std::string> shown;
  printing::WithForm(LabelRptForm, [&](TLabelRptForm& f) {
    // Queued before PrintLabels, which does not return until the preview is closed. The callback
    // reads the model before the print button starts the second run.
    AnswerPreview("LabelRpt_preview", true, [&] { shown = Filled(f.LabelRep.Model(), "NameLb"); });
    f.PrintLabels("Flow_");
    EXPECT_EQ(Filled(f.LabelRep.Model(), "NameLb"), (std::vector<std::string>{"名A1", "名A3"}));
    // One run for the preview and one for the print from it. Both have to start at the first row,
    // or the second would come out short.
    EXPECT_EQ(f.LabelRep.RunCount(), 2);
  });
  EXPECT_TRUE(previewed);
  EXPECT_EQ(shown, (std::vector<std::string>{"名A1", "名A3"}));
  printing::WithForm(LabelA4RptForm, [&](TLabelA4RptForm& f) {
    AnswerPreview("LabelA4Rpt_preview", true, [&] { shown = Filled(f.LabelA4Rep.Model(), "NameLb"); });
    f.PrintLabels("Flow_");
    EXPECT_EQ(Filled(f.LabelA4Rep.Model(), "NameLb").size(), 3u);
  });
  EXPECT_TRUE(previewed);
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_NE(LastPdf().find("名A3"), std::string::npos);
  EXPECT_EQ(LabelRptForm, nullptr);
  EXPECT_EQ(LabelA4RptForm, nullptr);
}

}  // namespace
