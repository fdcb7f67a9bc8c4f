// The comparative income statement page offscreen on a real chart and month balances: the
// department columns, the rows of each account group, the summary lines and percentages,
// the total column, the refused period and the wide print.
#include <QCheckBox>

#include <cstdio>
#include <cstdlib>

#include "foundation/PriDmUnit.h"
#include "foundation/RadioGroup.h"
#include "printing/CbRep.h"
#include "tests/fixtures/LayoutCheck.h"
#include "foundation/sTable_Edits.h"
#include "tests/ledger/BooksFixture.h"

namespace {

class AbRptTest : public BooksTest {
 protected:
  void OpenStatement() {
    Open([&] {
      struct A {
        const char *acNo, *name, *dep;
        double month, year;
      };
      // Department 1: revenue, cost and expenses; 2: none; 3: revenue and expenses;
      // 4: expenses only. 1101 and 7101 are not on the statement; A01 is no code.
      const A accounts[] = {{"4101", "銷貨收入-一部", "1", 1000, 5000}, {"5101", "銷貨成本", "1", 400, 2000},
                            {"6101", "薪資", "1", 100, 600},           {"1101", "現金", "1", 9, 9},
                            {"7101", "雜項", "1", 9, 9},               {"4102", "銷貨收入-二部", "3", 500, 800},
                            {"6102", "租金", "3", 0.5, 50},            {"A01", "雜項", "3", 7, 7},
                            {"6103", "文具", "4", 20, 20}};
      for (const A& a : accounts) {
        Account("1", a.acNo, a.name, {{"DepNo", a.dep}});
        AddRow("Rmny.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, a.acNo}, {FldYm, " 11303"}, {FldMonRmny, std::to_string(a.month)},
                           {FldRmny, std::to_string(a.year)}, {FldAcName, a.name}});
      }
    });
    trans->Pgc->setCurrentWidget(trans->Page("SumTs"));
    trans->SumPgc->setCurrentWidget(trans->Page("ArepTs2"));
    QApplication::processEvents();
  }
  std::map<int, std::map<std::string, std::string>> Table() {
    std::map<int, std::map<std::string, std::string>> out;
    TsTable& t = pri->abRptTmp_;
    for (t.First(); !t.Eof(); t.Next()) {
      auto& row = out[static_cast<int>(t.FieldByName(FldSeqNo).AsInteger())];
      for (int i = 0; i < t.FieldCount(); ++i)
        if (!t.Fields(i).IsNull()) row[t.Fields(i).FieldName()] = Trim(t.Fields(i).AsString());
    }
    t.First();
    return out;
  }
  void Build(const std::string& ym, int kind) {
    trans->AbRpt_TpRg->SetItemIndex(kind);
    trans->AbRpt_YmEd->setText(QString::fromStdString(ym));
    Click(trans->AbRpt_DataBn);
  }
};

TEST_F(AbRptTest, DepartmentsSideBySide) {
  OpenStatement();
  Build("11303", 0);
  EXPECT_EQ(trans->AbRpt_YmEd->text().toStdString(), " 11303");
  // The code that is no code: its message, once.
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], "請檢查 會計科目 [ A01 ] [ 雜項 ] 首碼不可為空白或文字");
  auto t = Table();
  // Department 3 fills column 2, department 4 column 3; the rest only the captions.
  struct Cell {
    int row;
    std::string field, value;
  };
  const Cell cells[] = {
      {11, "科目1", "4101"},   {11, "科目2", "4102"},  {12, "科目1", "5101"},  {13, "科目1", "6101"},
      {13, "科目2", "6102"},   {13, "科目3", "6103"},  {11, "金額1", "1000"},  {13, "金額2", "0.5"},
      {1, "科目名稱1", "營業收入"}, {1, "科目名稱9", "營業收入"}, {8, "科目名稱4", "稅前盈餘"},
      {1, "金額1", "1000"},    {2, "金額1", "400"},    {3, "金額1", "600"},    {4, "金額1", "100"},
      {5, "金額1", "500"},     {2, "比率1", "40"},     {3, "比率1", "60"},     {5, "比率1", "50"},
      {8, "比率1", "50"},      {5, "金額2", "499.5"},  {4, "比率2", "0.1"},
      // No revenue: the percentages are 0.
      {5, "金額3", "-20"},     {5, "比率3", "0"},      {2, "比率3", "0"},
      // The total column: names cut at "-", rows summed, percentages of the total revenue.
      {11, "科目名稱10", "銷貨收入"}, {11, "金額10", "1500"}, {1, "金額10", "1500"}, {5, "金額10", "979.5"},
      {5, "比率10", "65.3"},   {2, "比率10", "26.67"},
  };
  for (const Cell& c : cells) EXPECT_EQ(t[c.row][c.field], c.value) << c.row << " " << c.field;
  EXPECT_FALSE(t[12].count("科目2"));
  EXPECT_FALSE(t[11].count("金額4"));
  EXPECT_FALSE(t[1].count("比率1"));
  EXPECT_EQ(t.size(), 9u + 3u);

  // 年度累計 takes 餘額 and runs the period line from January.
  Build("11303", 1);
  t = Table();
  EXPECT_EQ(t[11]["金額1"], "5000");
  EXPECT_EQ(t[1]["金額10"], "5800");
  // A refused period: its message, the table as it was.
  Build("11313", 0);
  EXPECT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Table()[11]["金額1"], "5000");
}

TEST_F(AbRptTest, WidePrint) {
  OpenStatement();
  Build("11303", 0);
  trans->noPreviewChk->setChecked(true);
  Click(trans->AbRpt_PrnBn);
  ASSERT_TRUE(trans->CbRep);
  const report::PageModel& m = trans->CbRep->Report().Model();
  ASSERT_EQ(m.pages.size(), 1u);
  const report::Page& p = m.pages[0];
  EXPECT_NE(p.FindText(" 113 年 03 月 比較損益表"), nullptr);
  // 0 prints blank (no text at all), 0.5 prints; no revenue leaves the percentages blank.
  std::vector<std::string> mny2, pcnt1, pcnt3;
  for (const report::TextItem* t : p.Texts()) {
    if (t->control == "cbRep_Mny2") mny2.push_back(t->text);
    if (t->control == "cbRep_Pcnt1") pcnt1.push_back(t->text);
    if (t->control == "cbRep_Pcnt3") pcnt3.push_back(t->text);
  }
  // Rows 1, 3, 4 (0.5), 5, 8, 11 and 13 (0.5); 營業成本 and the other-income rows are 0.
  EXPECT_EQ(mny2, (std::vector<std::string>{"500", "500", "1", "500", "500", "500", "1"}));
  EXPECT_EQ(pcnt1, (std::vector<std::string>{"40.00", "60.00", "10.00", "50.00", "50.00"}));
  EXPECT_TRUE(pcnt3.empty());
  // Every printed column lies on the page.
  const double widthUnits = 377.8 / 25.4 * 96;
  for (const report::TextItem* t : p.Texts()) EXPECT_LE(t->box.Right(), widthUnits) << t->control;
  const std::string pdf = start.Dir + "/cb.pdf";
  ASSERT_TRUE(trans->CbRep->Report().ExportPdf(pdf));
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + pdf + ".info'").c_str()), 0);
  const std::string info = ReadBig5(pdf + ".info");
  double w = 0, h = 0;
  const size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info;
  EXPECT_NEAR(w, 377.8 / 25.4 * 72, 1);
  EXPECT_NEAR(h, 279.4 / 25.4 * 72, 1);
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
  const std::string text = ReadBig5(pdf + ".txt");
  for (const char* s : {"營業收入", "稅前盈餘", "銷貨收入", "合計"}) EXPECT_NE(text.find(s), std::string::npos) << s;
}

TEST_F(AbRptTest, AnEditedRowPrintsInTheNextRun) {
  OpenStatement();
  Build("11303", 0);
  // 格式10 "NU" typed into row 11 and posted through the navigator.
  TsTable& t = pri->abRptTmp_;
  for (t.First(); !t.Eof() && t.FieldByName(FldSeqNo).AsInteger() != 11;) t.Next();
  TsDbGrid* g = trans->AbRptTmpDg;
  g->setFocus();
  g->SetSelectedIndex(g->ColumnIndexOf("格式10"));
  QTest::keyClicks(g, "N");
  QTest::keyClicks(QApplication::focusWidget(), "U");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  Click(trans->AbRptTmpDn->ButtonAt(TsDbNavigator::nbPost));
  trans->close();

  TransTest::TearDown();
  SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
  Start();
  MakeWindow();
  Show();
  trans->Pgc->setCurrentWidget(trans->Page("SumTs"));
  trans->SumPgc->setCurrentWidget(trans->Page("ArepTs2"));
  QApplication::processEvents();
  trans->AbRpt_YmEd->setText("11303");
  trans->noPreviewChk->setChecked(true);
  Click(trans->AbRpt_PrnBn);
  ASSERT_TRUE(trans->CbRep);
  std::map<std::string, bool> underlined;
  for (const report::TextItem* i : trans->CbRep->Report().Model().pages.at(0).Texts())
    if (i->control == "cBrep_AcName10") underlined[i->text] = i->font.underline;
  EXPECT_TRUE(underlined["銷貨收入"]);
  EXPECT_FALSE(underlined["營業收入"]);
  EXPECT_EQ(underlined.size(), 11u);  // every named row; row 9 has no name
}

TEST_F(AbRptTest, Layout) {
  OpenStatement();
  Build("11303", 0);
  const auto problems = CheckPageLayout(trans->Page("ArepTs2"), "Trans_ArepTs2_Comparative");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
