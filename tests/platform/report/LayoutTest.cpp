// Layout runs: pages, bands, callbacks and controls, read from the page model.
#include "ReportTestUtil.h"

#include "platform/report/TextMeasure.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

using namespace report;
using report_test::Has;
using report_test::TextsOf;
using report_test::TopOf;

namespace {

// Runs small reports built in code and compares the resulting page model, and in places the
// measuring and formatting functions, with positions and texts worked out beforehand. Rows makes a
// numbered in-memory data set and DetailOver binds it to a detail band; the tests then add bands,
// set callbacks and call Run. Callbacks often write into vectors or counters, which shows the
// order of events as well as the outcome. Reports and controls hold plain pointers to the data
// set, so it must stay alive during the run.
MemoryDataSource Rows(int n, const std::string& group = "") {
  MemoryDataSource ds({"No", "Name", "Amt", "Grp"});
  for (int i = 1; i <= n; ++i)
    ds.Add({std::to_string(i), "row" + std::to_string(i), std::to_string(i * 10), group});
  return ds;
}

// A report over ds with a detail band of height h showing field No.
Band& DetailOver(Report& r, MemoryDataSource& ds, int h = 20) {
  r.dataSet = &ds;
  Band& d = r.AddBand(BandKind::Detail, "Body", h);
  auto& t = d.Add<DbText>("NoEd", 0, 0, 100, 0);
  t.dataSet = &ds;
  t.dataField = "No";
  return d;
}

}  // namespace

// A unit is 1/96 inch: 10 mm is 37.8 units and comes out as 38, 0.5 mm is 1.89 and becomes 2.
TEST(ReportUnits, MillimetresAndPaper) {
  struct Case {
    double mm;
    int units;
  } cases[] = {{210, 794}, {297, 1123}, {10, 38}, {25.4, 96}, {0.5, 2}, {0, 0}};
  for (auto c : cases) EXPECT_EQ(MmToUnits(c.mm), c.units) << c.mm;
  Report r;
  EXPECT_EQ(r.PageWidth(), 794);
  r.SetPaper({Paper::Kind::A5, true});
  EXPECT_EQ(r.PageWidth(), MmToUnits(210));
  EXPECT_EQ(r.PageHeight(), MmToUnits(148));
  // Custom paper takes the length before the width, so 88.9 is the height.
  r.SetPaper({Paper::Kind::Custom, false, 88.9, 215.9});
  EXPECT_EQ(r.PageWidth(), MmToUnits(215.9));
  EXPECT_EQ(r.PageHeight(), MmToUnits(88.9));
}

TEST(ReportRun, EmptyDatasetOrNoDataPrintsNoPage) {
  MemoryDataSource empty({"No"});
  Report r;
  int headerCalls = 0;
  r.AddBand(BandKind::PageHeader, "Head", 30).beforePrint = [&](Band&, bool&) { ++headerCalls; };
  r.AddBand(BandKind::Summary, "Sum", 30).Add<Label>("SumLb", 0, 0, 100, 0, "合計");
  DetailOver(r, empty);
  // With no rows the run ends without starting a page: the header's beforePrint isn't called, and
  // ExportPdf has nothing to write and answers false.
  EXPECT_TRUE(r.Run().pages.empty());
  EXPECT_EQ(headerCalls, 0);
  EXPECT_FALSE(r.ExportPdf(QDir::tempPath().toStdString() + "/quillon_empty_report.pdf"));

  Report n;
  int details = 0;
  n.needData = [](bool& more) { more = false; };
  n.AddBand(BandKind::Detail, "Body", 20).beforePrint = [&](Band&, bool&) { ++details; };
  n.AddBand(BandKind::Summary, "Sum", 30);
  EXPECT_TRUE(n.Run().pages.empty());
  EXPECT_EQ(details, 0);
}

TEST(ReportRun, PageOneStartsWhenTheFirstBandIsPlaced) {
  auto ds = Rows(2);
  Report r;
  std::vector<int> seen;
  r.beforePrint = [&](Report& rep, bool&) { seen.push_back(rep.PageNumber()); };
  Band& d = DetailOver(r, ds);
  d.beforePrint = [&](Band& b, bool&) { seen.push_back(b.Owner().PageNumber()); };
  d.afterPrint = [&](Band& b, bool) { seen.push_back(b.Owner().PageNumber()); };
  EXPECT_EQ(r.Run().pages.size(), 1u);
  // The report's beforePrint and the first row's beforePrint still see page 0. Placing that row
  // opens page 1, so its afterPrint and both callbacks of row 2 see 1.
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 1}));
}

TEST(ReportRun, BeforePrintMayCancelTheRun) {
  auto ds = Rows(3);
  Report r;
  DetailOver(r, ds);
  r.beforePrint = [](Report&, bool& go) { go = false; };
  EXPECT_TRUE(r.Run().pages.empty());
  // A cancelled run is counted too.
  EXPECT_EQ(r.RunCount(), 1);
}

TEST(ReportRun, PaperSetByTheBeforePrintIsThePaperOfTheRun) {
  auto ds = Rows(40);
  Report r;
  DetailOver(r, ds);
  // The page size must be read after this callback; taken earlier, the run would still use the old
  // paper.
  r.beforePrint = [](Report& rep, bool&) {
    Paper small;
    small.kind = Paper::Kind::Custom;
    small.lengthMm = 100;
    small.widthMm = 150;
    rep.SetPaper(small);
  };
  const PageModel& m = r.Run();
  EXPECT_EQ(m.paper.kind, Paper::Kind::Custom);
  EXPECT_EQ(m.pageHeight, MmToUnits(100));
  EXPECT_EQ(m.pageWidth, MmToUnits(150));
}

TEST(ReportRun, SuppressedBandLeavesNoGapAndAfterPrintIsTold) {
  auto ds = Rows(3);
  Report r;
  Band& d = DetailOver(r, ds, 25);
  std::vector<std::pair<std::string, bool>> after;
  // Clearing print skips row 2: no height is used, so row 3 follows row 1 by one band of 25, and
  // afterPrint still comes with false while the data set is on row 2.
  d.beforePrint = [&](Band&, bool& print) { print = ds.FieldText("No") != "2"; };
  d.afterPrint = [&](Band&, bool printed) { after.push_back({ds.FieldText("No"), printed}); };
  const Page& p = r.Run().pages.at(0);
  EXPECT_EQ(TopOf(p, "3") - TopOf(p, "1"), 25);
  EXPECT_EQ(TopOf(p, "1"), r.topMargin);
  EXPECT_FALSE(Has(TextsOf(p), "2"));
  EXPECT_EQ(after, (std::vector<std::pair<std::string, bool>>{{"1", true}, {"2", false}, {"3", true}}));
}

TEST(ReportRun, NewPageFromBeforePrintPutsTheBandFirstOnTheNextPage) {
  auto ds = Rows(4);
  Report r;
  std::vector<std::string> events;
  Band& head = r.AddBand(BandKind::PageHeader, "Head", 40);
  head.Add<SysData>("PageNo", 0, 0, 100, 0, SysData::Kind::PageNumber, "頁次:");
  head.beforePrint = [&](Band& b, bool&) { events.push_back("head" + std::to_string(b.Owner().PageNumber())); };
  Band& foot = r.AddBand(BandKind::PageFooter, "Foot", 30);
  foot.beforePrint = [&](Band& b, bool&) { events.push_back("foot" + std::to_string(b.Owner().PageNumber())); };
  Band& d = DetailOver(r, ds);
  d.beforePrint = [&](Band& b, bool&) {
    events.push_back("row" + ds.FieldText("No"));
    // Called before the band is placed, so the page is closed behind row 2 and row 3 lands under
    // the new header.
    if (ds.FieldText("No") == "3") b.Owner().NewPage();
  };
  const auto& m = r.Run();
  ASSERT_EQ(m.pages.size(), 2u);
  EXPECT_EQ(TopOf(m.pages[1], "3"), r.topMargin + 40);
  EXPECT_TRUE(Has(TextsOf(m.pages[1]), "頁次:2"));
  EXPECT_FALSE(Has(TextsOf(m.pages[0]), "3"));
  // row1 comes before head1 because the page opens only when the band is placed. The break asked
  // for in row3 brings foot1 and head2 ahead of row4, and foot2 comes when the data ends.
  EXPECT_EQ(events, (std::vector<std::string>{"row1", "head1", "row2", "row3", "foot1", "head2", "row4", "foot2"}));
}

TEST(ReportRun, FullPageBreaksBeforeTheBandThatDoesNotFit) {
  auto ds = Rows(60);
  Report r;
  r.AddBand(BandKind::PageHeader, "Head", 40);
  r.AddBand(BandKind::PageFooter, "Foot", 30);
  DetailOver(r, ds, 50);
  const auto& m = r.Run();
  // 70 is header plus footer. With 19 bands to a page, 60 rows would need (60 + 18) / 19 = 4
  // pages; adding perPage - 1 makes the integer division round up.
  const int perPage = (r.PageHeight() - r.topMargin - r.bottomMargin - 70) / 50;
  ASSERT_EQ(m.pages.size(), static_cast<size_t>((60 + perPage - 1) / perPage));
  EXPECT_TRUE(Has(TextsOf(m.pages[0]), std::to_string(perPage)));
  EXPECT_EQ(TopOf(m.pages[1], std::to_string(perPage + 1)), r.topMargin + 40);
}

TEST(ReportRun, PageHeaderAndFooterOnFirstAndLastPage) {
  struct Case {
    bool hFirst, hLast, fFirst, fLast;
  } cases[] = {{true, true, true, true}, {false, true, true, false}, {true, false, false, true}, {false, false, false, false}};
  for (auto c : cases) {
    auto ds = Rows(3);
    Report r;
    Band& h = r.AddBand(BandKind::PageHeader, "Head", 30);
    h.Add<Label>("HeadLb", 0, 0, 200, 0, "HEAD");
    h.printOnFirstPage = c.hFirst;
    h.printOnLastPage = c.hLast;
    Band& f = r.AddBand(BandKind::PageFooter, "Foot", 30);
    f.Add<Label>("FootLb", 0, 0, 200, 0, "FOOT");
    f.printOnFirstPage = c.fFirst;
    f.printOnLastPage = c.fLast;
    Band& d = DetailOver(r, ds);
    // One row per page: three rows give a first, a middle and a last page, and no blank page ahead
    // of the first row.
    d.forceNewPage = true;
    const auto& m = r.Run();
    ASSERT_EQ(m.pages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      // Page 0 depends on the first-page flag, page 2 on the last-page flag, and page 1 has both
      // bands whatever the flags say.
      bool wantH = (i > 0 || c.hFirst) && (i < 2 || c.hLast);
      bool wantF = (i > 0 || c.fFirst) && (i < 2 || c.fLast);
      EXPECT_EQ(Has(TextsOf(m.pages[i]), "HEAD"), wantH) << i;
      EXPECT_EQ(Has(TextsOf(m.pages[i]), "FOOT"), wantF) << i;
    }
    // The footer stands at the foot of the page.
    if (auto* t = m.pages[1].FindText("FOOT")) {
      EXPECT_EQ(t->box.y, r.PageHeight() - r.bottomMargin - 30);
    }
  }
}

// A group ends only when the next row shows another key, so the footer must be printed as of the
// row before it: Body:b is followed by GroupFoot:b, not GroupFoot:c.
TEST(ReportRun, GroupFooterSeesTheGroupsLastRowAndSums) {
  MemoryDataSource ds({"Acno", "Name", "Amt"});
  ds.Add({"1101", "a", "1000"}).Add({"1101", "b", "2500.4"}).Add({"4101", "c", "7"}).Add({"5101", "d", "1"}).Add(
      {"5101", "e", "2"});
  Report r;
  r.dataSet = &ds;
  Band& gh = r.AddBand(BandKind::GroupHeader, "Group", 20);
  gh.groupFields = "Acno";
  auto& key = gh.Add<DbText>("GroupKey", 0, 0, 100, 0);
  key.dataSet = &ds;
  key.dataField = "Acno";
  key.onPrint = [](TextControl&, std::string& t) { t = "G" + t; };
  r.AddBand(BandKind::Detail, "Body", 20);
  Band& gf = r.AddGroupFooter(gh, "GroupFoot", 20);
  auto& last = gf.Add<DbText>("LastName", 0, 0, 100, 0);
  last.dataSet = &ds;
  last.dataField = "Name";
  auto& sub = gf.Add<SumText>("GroupSum", 200, 0, 100, 0);
  sub.dataField = "Amt";
  Band& sum = r.AddBand(BandKind::Summary, "Sum", 20);
  auto& total = sum.Add<SumText>("Total", 200, 0, 100, 0);
  total.dataField = "Amt";
  total.mask = "#,##0.00";
  // SumText clears itself after printing unless told otherwise, which gives 3,500, 7 and 3 per
  // group; the total adds the five rows, 3510.4.
  total.resetAfterPrint = false;
  std::vector<std::string> order;
  for (auto& b : r.Bands()) {
    Band* bp = b.get();
    bp->afterPrint = [&order, bp, &ds](Band&, bool) { order.push_back(bp->name + ":" + ds.FieldText("Name")); };
  }
  auto t = TextsOf(r.Run().pages.at(0));
  EXPECT_EQ(t, (std::vector<std::string>{"G1101", "b", "3,500", "G4101", "c", "7", "G5101", "e", "3", "3,510.40"}));
  EXPECT_EQ(order, (std::vector<std::string>{"Group:a", "Body:a", "Body:b", "GroupFoot:b", "Group:c", "Body:c",
                                             "GroupFoot:c", "Group:d", "Body:d", "Body:e", "GroupFoot:e", "Sum:e"}));
  // A second run starts its sums again.
  EXPECT_EQ(TextsOf(r.Run().pages.at(0)).back(), "3,510.40");
}

TEST(ReportRun, NestedGroupsOnSeveralFieldsAndForcedNewPages) {
  MemoryDataSource ds({"A", "B", "Amt"});
  ds.Add({"x", "1", "1"}).Add({"x", "1", "2"}).Add({"x", "2", "3"}).Add({"y", "2", "4"});
  Report r;
  r.dataSet = &ds;
  Band& outer = r.AddBand(BandKind::GroupHeader, "Outer", 10);
  outer.groupFields = "A";
  outer.forceNewPage = true;
  Band& inner = r.AddBand(BandKind::GroupHeader, "Inner", 10);
  // The key is A and B together, and a blank after the separator is allowed. From row 3 to row 4 B
  // stays 2, so A is what changes the key.
  inner.groupFields = "A; B";
  r.AddBand(BandKind::Detail, "Body", 10);
  r.AddGroupFooter(outer, "OuterFoot", 10).Add<SumText>("OuterSum", 0, 0, 50, 0).dataField = "Amt";
  r.AddGroupFooter(inner, "InnerFoot", 10).Add<SumText>("InnerSum", 0, 0, 50, 0).dataField = "Amt";
  const auto& m = r.Run();
  ASSERT_EQ(m.pages.size(), 2u);  // no blank first page
  // Inner footers give 1 + 2 = 3 and 3, then the outer one 6: inner groups close before the outer
  // group, although the outer footer was added first.
  EXPECT_EQ(TextsOf(m.pages[0]), (std::vector<std::string>{"3", "3", "6"}));
  EXPECT_EQ(TextsOf(m.pages[1]), (std::vector<std::string>{"4", "4"}));
}

// The voucher pattern: a height-0 detail that forces a new page per voucher, a sub-detail
// fed by need-data, and a new page started from an after-print.
TEST(ReportRun, ZeroHeightDetailWithNeedDataSubDetail) {
  MemoryDataSource vouchers({"No", "Lines"});
  vouchers.Add({"V1", "5"}).Add({"V2", "0"}).Add({"V3", "1"});
  Report r;
  r.dataSet = &vouchers;
  Band& head = r.AddBand(BandKind::PageHeader, "Head", 30);
  auto& no = head.Add<DbText>("VoucherNo", 0, 0, 100, 0);
  no.dataSet = &vouchers;
  no.dataField = "No";
  // Zero height takes no room on paper, yet the band still runs its callbacks and forces the page,
  // so a voucher with no lines, V2, gets a page of its own.
  Band& body = r.AddBand(BandKind::Detail, "Body", 0);
  body.forceNewPage = true;
  int bodyBefore = 0;
  int line = 0, lines = 0;
  body.beforePrint = [&](Band&, bool&) {
    ++bodyBefore;
    line = 0;
    lines = std::stoi(vouchers.FieldText("Lines"));
  };
  Band& sub = r.AddSubDetail("Line", 20);
  auto& lb = sub.Add<Label>("LineLb", 0, 0, 100, 0);
  sub.needData = [&](bool& more) {
    // line counts up after the test, so during the band's callbacks it is the 1-based number of
    // the line being printed: V1-1 has line = 1.
    more = line < lines;
    ++line;
  };
  sub.beforePrint = [&](Band&, bool&) { lb.caption = vouchers.FieldText("No") + "-" + std::to_string(line); };
  sub.afterPrint = [&](Band& b, bool printed) {
    // line < lines keeps a voucher of exactly three lines from starting a page with no lines on
    // it. V1 has five, so it breaks after V1-3 and goes on with V1-4 under a new header.
    if (printed && line == 3 && line < lines) b.Owner().NewPage();  // three lines per page
  };
  const auto& m = r.Run();
  // The continuation page of V1 doesn't run the detail again; if it did, line would go back to 0
  // and the voucher would never end.
  EXPECT_EQ(bodyBefore, 3);
  ASSERT_EQ(m.pages.size(), 4u);
  EXPECT_EQ(TextsOf(m.pages[0]), (std::vector<std::string>{"V1", "V1-1", "V1-2", "V1-3"}));
  EXPECT_EQ(TextsOf(m.pages[1]), (std::vector<std::string>{"V1", "V1-4", "V1-5"}));
  EXPECT_EQ(TextsOf(m.pages[2]), (std::vector<std::string>{"V2"}));
  EXPECT_EQ(TextsOf(m.pages[3]), (std::vector<std::string>{"V3", "V3-1"}));
  EXPECT_EQ(TopOf(m.pages[1], "V1-4"), r.topMargin + 30);
}

TEST(ReportRun, SubDetailOverALinkedDataset) {
  MemoryDataSource master({"Id", "Name"});
  master.Add({"1", "甲"}).Add({"2", "乙"}).Add({"3", "丙"});
  MemoryDataSource detail({"MasterId", "Item"});
  detail.Add({"1", "a"}).Add({"3", "b"}).Add({"1", "c"});
  ASSERT_TRUE(detail.LinkToMaster(&master, "Id", "MasterId"));
  // A refused link leaves the earlier one in force, and the output below relies on it.
  EXPECT_FALSE(detail.LinkToMaster(&master, "Id", "NoSuchField"));
  Report r;
  r.dataSet = &master;
  auto& name = r.AddBand(BandKind::Detail, "Body", 20).Add<DbText>("NameEd", 0, 0, 100, 0);
  name.dataSet = &master;
  name.dataField = "Name";
  Band& sub = r.AddSubDetail("Sub", 15);
  sub.dataSet = &detail;
  auto& item = sub.Add<DbText>("ItemEd", 20, 0, 100, 0);
  item.dataSet = &detail;
  item.dataField = "Item";
  // Lines are picked by key, wherever they stand: a and c are the first and third rows. 乙 has none
  // and prints no sub-detail.
  EXPECT_EQ(TextsOf(r.Run().pages.at(0)), (std::vector<std::string>{"甲", "a", "c", "乙", "丙", "b"}));
}

TEST(ReportRun, ColumnsFillAcrossThenDown) {
  auto ds = Rows(7);
  Report r;
  r.columns = 3;
  r.columnSpace = 10;
  DetailOver(r, ds, 96);
  const Page& p = r.Run().pages.at(0);
  const double colW = (r.PageWidth() - r.leftMargin - r.rightMargin - 20) / 3.0;
  auto at = [&](const std::string& t) { return p.FindText(t)->box; };
  EXPECT_NEAR(at("1").x, r.leftMargin, 0.01);
  EXPECT_NEAR(at("2").x, r.leftMargin + colW + 10, 0.01);
  EXPECT_NEAR(at("3").x, r.leftMargin + 2 * (colW + 10), 0.01);
  EXPECT_EQ(at("3").y, at("1").y);
  EXPECT_NEAR(at("4").x, r.leftMargin, 0.01);
  // Row n stands in column (n - 1) % 3 and line (n - 1) / 3, so 4 begins the second line and 7 the
  // third, 2 * 96 = 192 lower.
  EXPECT_EQ(at("4").y, at("1").y + 96);
  EXPECT_EQ(at("7").y, at("1").y + 192);
}

TEST(ReportControls, PositionsAlignmentAndClipping) {
  // With neither a data set nor needData the detail band prints once, which makes it a plain
  // canvas for control tests.
  Report r;
  // The third and fourth values are the left and right margins: 20 mm is 76 units, 10 mm is 38,
  // leaving 680 for the band.
  r.SetMarginsMm(10, 10, 20, 10);
  Band& b = r.AddBand(BandKind::Detail, "Body", MmToUnits(10));
  b.Add<Label>("LeftLb", MmToUnits(20), MmToUnits(2), 100, 0, "LEFT");
  auto& right = b.Add<Label>("RightLb", 300, 0, 120, 0, "RIGHT");
  right.alignment = Align::Right;
  auto& centre = b.Add<Label>("CentreLb", 500, 0, 100, 0, "MID");
  centre.alignment = Align::Center;
  b.Add<Label>("BelowLb", 0, MmToUnits(12), 100, 0, "BELOW");  // outside the band
  EXPECT_EQ(r.BandWidth(), 794 - 76 - 38);
  // Starts 20 units before the band's right edge, so only the leading characters that fit there
  // remain.
  b.Add<Label>("CutLb", r.BandWidth() - 20, 0, 200, 0, "ABCDEFGHIJ");
  auto& hidden = b.Add<Label>("HiddenLb", 0, 0, 100, 0, "HIDDEN");
  hidden.visible = false;
  const Page& p = r.Run().pages.at(0);
  auto* l = p.FindText("LEFT");
  ASSERT_TRUE(l);
  EXPECT_NEAR(l->box.x, MmToUnits(20) + MmToUnits(20), 0.5);
  EXPECT_NEAR(l->box.y, MmToUnits(10) + MmToUnits(2), 0.5);
  EXPECT_NEAR(p.FindText("RIGHT")->box.Right(), r.leftMargin + 420, 0.01);
  auto* c = p.FindText("MID");
  EXPECT_NEAR(c->box.x + c->box.w / 2, r.leftMargin + 550, 0.01);
  // At 12 mm the label begins below the 10 mm band, so it isn't placed at all.
  EXPECT_FALSE(p.FindControl("BelowLb"));
  EXPECT_FALSE(p.FindControl("HiddenLb"));
  auto* cut = p.FindControl("CutLb");
  ASSERT_TRUE(cut);
  EXPECT_LT(cut->text.size(), std::string("ABCDEFGHIJ").size());
  EXPECT_EQ(cut->text, std::string("ABCDEFGHIJ").substr(0, cut->text.size()));
  EXPECT_LE(cut->box.x, r.PageWidth() - r.rightMargin);
}

TEST(ReportControls, RunTimeChangesFromBeforePrint) {
  auto ds = Rows(2);
  Report r;
  Band& d = DetailOver(r, ds, 20);
  auto& lb = d.Add<Label>("MoveLb", 10, 0, 200, 0, "x");
  d.beforePrint = [&](Band& b, bool&) {
    bool second = ds.FieldText("No") == "2";
    b.height = second ? 60 : 20;
    lb.left = second ? 300 : 10;
    lb.caption = second ? "SECOND" : "FIRST";
    lb.Font().bold = second;
    b.As<DbText>("NoEd")->visible = !second;
  };
  auto& m = r.Run();
  const Page& p = m.pages.at(0);
  EXPECT_NEAR(p.FindText("SECOND")->box.x, r.leftMargin + 300, 0.01);
  EXPECT_TRUE(p.FindText("SECOND")->font.bold);
  // The page items keep their own copy of the font, so making the control bold for row 2 doesn't
  // reach back to row 1.
  EXPECT_FALSE(p.FindText("FIRST")->font.bold);
  EXPECT_FALSE(Has(TextsOf(p), "2"));
  EXPECT_EQ(TopOf(p, "SECOND") - TopOf(p, "FIRST"), 20);
}

TEST(ReportControls, WrappedTextMatchesTheMeasuringRoutine) {
  Report r;
  r.font = FontSpec{"新細明體", 11};
  Band& b = r.AddBand(BandKind::Detail, "Body", 200);
  const std::string text = "台北市中正區重慶南路一段122號 Room 1203 of the Old Building";
  // The height of 0 doesn't limit the memo: its wrapped lines are all placed, one LineHeight
  // apart.
  auto& memo = b.Add<Memo>("AdrsMo", 24, 48, 209, 0);
  memo.wordWrap = true;
  memo.lines = {text};
  auto lines = WrapText(text, r.font, 209);
  const Page& p = r.Run().pages.at(0);
  std::vector<std::string> placed;
  for (auto* t : p.Texts()) placed.push_back(t->text);
  EXPECT_EQ(placed, lines);
  EXPECT_EQ(CountLines(text, r.font, 209), static_cast<int>(lines.size()));
  EXPECT_GE(lines.size(), 3u);
  for (auto* t : p.Texts()) EXPECT_LE(t->box.w, 209.01);
  EXPECT_NEAR(p.Texts()[1]->box.y - p.Texts()[0]->box.y, LineHeight(r.font), 1e-9);
}

TEST(ReportControls, PageNumberDateAndImage) {
  QTemporaryDir dir;
  const std::string png = dir.path().toStdString() + "/logo.png";
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(png)));
  Report r;
  r.printTime = QDateTime(QDate(2026, 12, 26), QTime(14, 5, 3));
  Band& b = r.AddBand(BandKind::Detail, "Body", 100);
  b.Add<SysData>("PageLb", 0, 0, 100, 0, SysData::Kind::PageNumber, "頁");
  b.Add<SysData>("TimeLb", 0, 20, 300, 0, SysData::Kind::DateTime, "列印時間:");
  b.Add<Image>("LogoImg", 0, 40, 40, 20).fileName = png;
  // A picture file that doesn't exist leaves no item on the page and doesn't stop the run.
  b.Add<Image>("NoImg", 50, 40, 40, 20).fileName = dir.path().toStdString() + "/missing.png";
  auto& line = b.Add<Shape>("DotLine", 0, 60, 300, 2, Shape::Kind::HorLine);
  line.style = LineStyle::Dot;
  b.frame.All(true);
  const Page& p = r.Run().pages.at(0);
  EXPECT_TRUE(p.FindText("頁1"));
  EXPECT_TRUE(p.FindText("列印時間:2026/12/26 14:05:03"));
  int images = 0, dotted = 0, lines = 0;
  for (auto& it : p.items) {
    if (auto* im = std::get_if<ImageItem>(&it)) {
      ++images;
      EXPECT_EQ(im->control, "LogoImg");
      EXPECT_EQ(im->box.w, 40);
    }
    if (auto* l = std::get_if<LineItem>(&it)) {
      ++lines;
      if (l->style == LineStyle::Dot) {
        ++dotted;
        // A horizontal line runs through the middle of its box: 60 + 2 / 2 = 61.
        EXPECT_EQ(l->y1, r.topMargin + 61);
      }
    }
  }
  EXPECT_EQ(images, 1);
  EXPECT_EQ(dotted, 1);
  EXPECT_EQ(lines, 5);  // the dotted line and four frame lines
}

// Halves round up on the decimal value: 2.005 is held in binary slightly below that, and must
// still give 2.01. A value that rounds to zero loses its minus sign, and a carry may add a
// separator, 999.999 giving 1,000.00.
TEST(ReportFormat, Masks) {
  struct Case {
    double v;
    const char* mask;
    const char* out;
  } cases[] = {{1234.5, ",0", "1,235"},     {-1234567, ",0", "-1,234,567"}, {0, ",0", "0"},
               {1234.5, "#,##0.00", "1,234.50"}, {2.005, "0.00", "2.01"},    {0.4, ",0", "0"},
               {-0.4, ",0", "0"},           {12.5, "", "12.5"},             {1.5, "0.##", "1.5"},
               {999.999, ",0.00", "1,000.00"}};
  for (auto c : cases) EXPECT_EQ(FormatMask(c.v, c.mask), c.out) << c.v << " " << c.mask;
}

TEST(ReportText, WrapRules) {
  FontSpec f{"細明體", 10};
  // Widths are built from measured text plus 0.5, so the cases don't depend on exact font metrics
  // and a rounding error can't push a fitting line over.
  const double cjk = TextWidth("中", f);
  struct Case {
    std::string text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"中文字元斷行", cjk * 4 + 0.5, {"中文字元", "斷行"}},
      {"hello world again", TextWidth("hello world", f) + 0.5, {"hello world", "again"}},
      {"one\ntwo", 1000, {"one", "two"}},
      {"", 100, {""}},
      {"abc中文", TextWidth("abc中", f) + 0.5, {"abc中", "文"}},
  };
  // Chinese text may break between characters, Western text at a blank, which is then dropped from
  // both lines.
  for (auto& c : cases) EXPECT_EQ(WrapText(c.text, f, c.width), c.lines) << c.text;
  // A word wider than the line is cut where it must be: each piece fits, none could take more.
  const std::string word = "supercalifragilistic";
  const double w = TextWidth("super", f) + 0.5;
  auto pieces = WrapText(word, f, w);
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    joined += pieces[i];
    EXPECT_LE(TextWidth(pieces[i], f), w);
    if (i + 1 < pieces.size()) {
      // The next piece's first letter would no longer have fitted, so no cut came too early.
      EXPECT_GT(TextWidth(pieces[i] + pieces[i + 1].substr(0, 1), f), w);
    }
  }
  EXPECT_EQ(joined, word);
  EXPECT_GE(pieces.size(), 3u);
  EXPECT_NEAR(TextWidth("中", FontSpec{"細明體", 20}), 2 * cjk, 0.5);
}

TEST(ReportRun, TitleColumnHeaderAndPrintIfEmpty) {
  auto ds = Rows(40);
  Report r;
  r.AddBand(BandKind::PageHeader, "Head", 30).Add<Label>("HeadLb", 0, 0, 100, 0, "HEAD");
  r.AddBand(BandKind::Title, "Title", 50).Add<Label>("TitleLb", 0, 0, 100, 0, "TITLE");
  r.AddBand(BandKind::ColumnHeader, "Cols", 20).Add<Label>("ColLb", 0, 0, 100, 0, "COLS");
  DetailOver(r, ds, 40);
  const auto& m = r.Run();
  ASSERT_GE(m.pages.size(), 2u);
  EXPECT_EQ(TextsOf(m.pages[0]).at(0), "HEAD");
  EXPECT_EQ(TopOf(m.pages[0], "TITLE"), r.topMargin + 30);
  // Bands stack in the order header 30, title 50, column header 20, which puts the first row at
  // 100.
  EXPECT_EQ(TopOf(m.pages[0], "COLS"), r.topMargin + 80);
  EXPECT_EQ(TopOf(m.pages[0], "1"), r.topMargin + 100);
  EXPECT_FALSE(m.pages[1].FindText("TITLE"));
  EXPECT_EQ(TopOf(m.pages[1], "COLS"), r.topMargin + 30);

  MemoryDataSource empty({"No"});
  Report e;
  e.dataSet = &empty;
  e.printIfEmpty = true;
  e.AddBand(BandKind::PageHeader, "Head", 30).Add<Label>("HeadLb", 0, 0, 100, 0, "HEAD");
  e.AddBand(BandKind::Detail, "Body", 20);
  e.AddBand(BandKind::Summary, "Sum", 20).Add<Label>("SumLb", 0, 0, 100, 0, "NONE");
  ASSERT_EQ(e.Run().pages.size(), 1u);
  EXPECT_EQ(TextsOf(e.Model().pages[0]), (std::vector<std::string>{"HEAD", "NONE"}));
}

TEST(ReportRun, NeedDataDetailWithAGroupKeyAndAnOversizedBand) {
  std::vector<std::pair<std::string, int>> data = {{"A", 1}, {"A", 2}, {"B", 3}};
  size_t at = 0;
  Report r;
  r.needData = [&](bool& more) { more = at++ < data.size(); };
  // Valid only after needData answered true: at is then one past the current row. After the last
  // call at is 4 and data[3] doesn't exist, so B's footer must not ask for the value again.
  auto cur = [&] { return data[at - 1]; };
  Band& g = r.AddBand(BandKind::GroupHeader, "G", 10);
  g.groupKey = [&] { return cur().first; };
  auto& gl = g.Add<Label>("GLb", 0, 0, 100, 0);
  g.beforePrint = [&](Band&, bool&) { gl.caption = "G" + cur().first; };
  Band& d = r.AddBand(BandKind::Detail, "Body", 10);
  auto& dl = d.Add<Label>("DLb", 0, 0, 100, 0);
  d.beforePrint = [&](Band& b, bool&) {
    dl.caption = std::to_string(cur().second);
    b.height = cur().second == 3 ? 5000 : 10;  // taller than a page: placed once, clipped
  };
  auto& sum = r.AddGroupFooter(g, "F", 10).Add<SumText>("FSum", 0, 0, 100, 0);
  // Taken for each detail row and added up: when A's footer prints, cur() is already row 3, yet
  // the sum is 1 + 2 = 3.
  sum.value = [&] { return static_cast<double>(cur().second); };
  const auto& m = r.Run();
  // The oversized band takes page 2 alone; B's footer goes to page 3.
  ASSERT_EQ(m.pages.size(), 3u);
  EXPECT_EQ(TextsOf(m.pages[0]), (std::vector<std::string>{"GA", "1", "2", "3", "GB"}));
  EXPECT_EQ(TextsOf(m.pages[1]), (std::vector<std::string>{"3"}));
  EXPECT_EQ(TextsOf(m.pages[2]), (std::vector<std::string>{"3"}));
  EXPECT_EQ(TopOf(m.pages[2], "3"), r.topMargin);
}

TEST(ReportControls, AutoSizeKeepsTheAnchoredEdge) {
  Report r;
  Band& b = r.AddBand(BandKind::Detail, "Body", 40);
  auto& right = b.Add<Label>("R", 100, 0, 300, 0, "amount");
  right.autoSize = true;
  right.alignment = Align::Right;
  right.transparent = false;
  right.background = 0xFFEEEEEEu;
  const Page& p = r.Run().pages.at(0);
  auto* t = p.FindText("amount");
  ASSERT_TRUE(t);
  // The width shrinks to the text while the right edge stays at 100 + 300 = 400.
  EXPECT_NEAR(t->box.Right(), r.leftMargin + 400, 0.01);
  EXPECT_NEAR(t->box.w, TextWidth("amount", r.font), 1e-9);
  // The fill comes first in the items so that the text lies over it, and it starts where the
  // shrunken text box starts.
  auto* bg = std::get_if<BoxItem>(&p.items.at(0));
  ASSERT_TRUE(bg);
  EXPECT_TRUE(bg->filled);
  EXPECT_NEAR(bg->box.x, t->box.x, 0.01);
}

TEST(ReportText, StoredFontNamesReachTheInstalledFonts) {
  struct Case {
    const char* stored;
    const char* family;
  } cases[] = {{"細明體", "AR PL UMing"}, {"新細明體", "AR PL UMing"}, {"標楷體", "AR PL UKai"}, {"Arial", "AR PL UMing"}};
  for (auto c : cases) {
    FontSpec f{c.stored, 12};
    QFont q = ToQFont(f);
    EXPECT_EQ(q.family().toStdString(), c.stored);  // the stored name stays as it is
    // QFontInfo tells which font is really used. Only the beginning of the name is compared, so a
    // longer installed name also passes; the AR PL fonts must be installed where the test runs.
    EXPECT_EQ(QFontInfo(q).family().toStdString().rfind(c.family, 0), 0u) << c.stored << " -> "
                                                                          << QFontInfo(q).family().toStdString();
  }
}
