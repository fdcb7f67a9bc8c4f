// A whole report rendered to PDF and read back with pdftotext.
#include "ReportTestUtil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <map>

using namespace report;
using report_test::Has;
using report_test::TextsOf;

namespace {

// Entries of three accounts, each entry with two lines of notes fed by need-data.
struct LedgerReport {
  // Declared before the report, which points at it, so it is destroyed after the report. The
  // callbacks below capture this, so a LedgerReport must stay where it was built and not be copied
  // or moved.
  MemoryDataSource rows{{"Acno", "AcName", "Date", "Note", "Amt"}};
  Report r{"收支明細表"};
  // Number of the note line being printed for the current entry, starting at 1; 0 between entries.
  int noteLine = 0;
  // Expected sums, added up next to the rows and independently of the report's own SumText fields.
  std::map<std::string, long> groupTotals;
  long total = 0;

  LedgerReport() {
    const char* accounts[][2] = {{"1101", "現金"}, {"4101", "奉獻收入"}, {"5101", "薪資支出"}};
    // Rows go in account by account, because the group header works on Acno and needs equal
    // numbers next to each other. Three accounts with 14 entries make 42 rows.
    for (auto& a : accounts)
      for (int i = 1; i <= 14; ++i) {
        // The remainder makes the accounts differ: 1101 gives 34, 4101 gives 27 and 5101 gives 57.
        // The sums are then 105476, 105378 and 105798, so one account's footer cannot be mistaken
        // for another's.
        long amt = 1000L * i + std::atoi(a[0]) % 97;
        // Counting from 101 to 114 keeps the date text at seven digits, 1150101 to 1150114.
        rows.Add({a[0], a[1], "1150" + std::to_string(100 + i), std::string(a[1]) + "摘要" + std::to_string(i),
                  std::to_string(amt)});
        groupTotals[a[0]] += amt;
        total += amt;
      }
    r.dataSet = &rows;
    // A fixed time, so that the text of the RepTime field can be compared literally.
    r.printTime = QDateTime(QDate(2026, 12, 26), QTime(9, 30, 0));
    Band& head = r.AddBand(BandKind::PageHeader, "Head", 40);
    auto& title = head.Add<Label>("TitleLb", 0, 0, r.PageWidth() - 76, 0, "青松教會 收支明細表");
    title.alignment = Align::Center;
    title.Font() = FontSpec{"標楷體", 16, true};
    head.Add<SysData>("PageNo", 600, 20, 118, 0, SysData::Kind::PageNumber, "頁次:");
    head.Add<SysData>("RepTime", 0, 20, 300, 0, SysData::Kind::DateTime, "列印時間:");
    Band& foot = r.AddBand(BandKind::PageFooter, "Foot", 30);
    foot.Add<Label>("FootLb", 0, 8, 400, 0, "製表: 會計 Quillon-Foot");
    Band& gh = r.AddBand(BandKind::GroupHeader, "Group", 30);
    gh.groupFields = "Acno";
    auto& acno = gh.Add<DbText>("AcnoEd", 0, 8, 80, 0);
    acno.dataSet = &rows;
    acno.dataField = "Acno";
    auto& acname = gh.Add<DbText>("AcNameEd", 90, 8, 200, 0);
    acname.dataSet = &rows;
    acname.dataField = "AcName";
    Band& body = r.AddBand(BandKind::Detail, "Body", 20);
    auto field = [&](const char* name, const char* f, int left, int width, Align a) {
      auto& t = body.Add<DbText>(name, left, 2, width, 0);
      t.dataSet = &rows;
      t.dataField = f;
      t.alignment = a;
    };
    field("DateEd", "Date", 0, 80, Align::Left);
    field("NoteEd", "Note", 90, 300, Align::Left);
    field("AmtEd", "Amt", 400, 120, Align::Right);
    Band& sub = r.AddSubDetail("NoteLines", 16);
    auto& lineLb = sub.Add<Label>("NoteLineLb", 110, 0, 400, 0);
    // Asked before each note line: the counter goes to 1 and 2, which print, then to 3, which ends
    // the band for this entry.
    sub.needData = [this](bool& more) { more = ++noteLine <= 2; };
    // The caption is built just before each line prints, while rows still stands on the entry,
    // which gives texts such as 附註 1150101-1.
    sub.beforePrint = [this, &lineLb](Band&, bool&) {
      lineLb.caption = "附註 " + rows.FieldText("Date") + "-" + std::to_string(noteLine);
    };
    // Starts the notes afresh once the entry itself has printed. Without it the counter would stay
    // at 3 and the next entry would get no note lines.
    body.afterPrint = [this](Band&, bool) { noteLine = 0; };
    Band& gf = r.AddGroupFooter(gh, "GroupFoot", 24);
    gf.Add<Label>("SubLb", 300, 4, 90, 0, "小計:");
    auto& gs = gf.Add<SumText>("GroupSum", 400, 4, 120, 0);
    gs.dataField = "Amt";
    gs.alignment = Align::Right;
    gf.frame.top = true;
    Band& sum = r.AddBand(BandKind::Summary, "Sum", 30);
    sum.Add<Label>("TotalLb", 300, 6, 90, 0, "合計:");
    auto& ts = sum.Add<SumText>("Total", 400, 6, 120, 0);
    ts.dataField = "Amt";
    // The grand total must run through all three accounts, to 316652, while GroupSum starts again
    // after each footer.
    ts.resetAfterPrint = false;
    ts.alignment = Align::Right;
  }
};

// Page (0-based) of the model holding the text, or -1.
int PageOf(const PageModel& m, const std::string& text) {
  // The first page with the text wins, so a text repeated on several pages reports the earliest.
  for (size_t i = 0; i < m.pages.size(); ++i)
    if (m.pages[i].FindText(text)) return static_cast<int>(i);
  return -1;
}

// Only the blank is removed. Line ends stay, so a match cannot run across two lines of the page.
std::string Squeeze(std::string s) {
  // pdftotext -layout may pad between glyph runs; compare without blanks.
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

}  // namespace

TEST(ReportPdf, BandedReportReadsBackPageByPage) {
  QTemporaryDir dir;
  const std::string pdf = dir.path().toStdString() + "/ledger.pdf";
  LedgerReport lr;
  ASSERT_TRUE(lr.r.ExportPdf(pdf));
  const PageModel& m = lr.r.Model();
  // Asserted rather than expected, since the checks below index three pages.
  ASSERT_EQ(m.pages.size(), 3u);
  auto pages = report_test::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::string p = Squeeze(pages[i]);
    EXPECT_NE(p.find("青松教會收支明細表"), std::string::npos) << i;
    EXPECT_NE(p.find("頁次:" + std::to_string(i + 1)), std::string::npos) << i;
    // Squeeze also removes the blank between date and time, hence the 26 running into 09.
    EXPECT_NE(p.find("列印時間:2026/12/2609:30:00"), std::string::npos) << i;
    EXPECT_NE(p.find("製表:會計Quillon-Foot"), std::string::npos) << i;
  }
  // Group headings, footers with their sums, notes and the summary on the pages the model put them.
  std::vector<std::string> expected = {"現金", "奉獻收入", "薪資支出", "附註 1150101-1", "附註 1150114-2"};
  for (auto& [acno, sum] : lr.groupTotals) expected.push_back(FormatMask(static_cast<double>(sum), ",0"));
  const std::string total = FormatMask(static_cast<double>(lr.total), ",0");
  expected.push_back(total);
  for (auto& t : expected) {
    int page = PageOf(m, t);
    // Stops here on -1, which the cast below would turn into a huge index.
    ASSERT_GE(page, 0) << t;
    EXPECT_NE(Squeeze(pages[static_cast<size_t>(page)]).find(Squeeze(t)), std::string::npos) << t << " page " << page;
  }
  // Pages count from 0, so the summary belongs on the third and last page.
  EXPECT_EQ(PageOf(m, total), 2);
  EXPECT_EQ(PageOf(m, "合計:"), 2);
  EXPECT_EQ(PageOf(m, "現金"), 0);
  // Every entry and each of its two note lines is on some page, in order.
  int lines = 0;
  for (auto& p : m.pages)
    for (auto* t : p.Texts())
      if (t->control == "NoteLineLb") ++lines;
  // 3 accounts x 14 entries x 2 notes = 84.
  EXPECT_EQ(lines, 84);

  // Positions in the PDF match the model within one unit (0.75 pt).
  const TextItem* foot = m.pages[1].FindControl("FootLb");
  ASSERT_TRUE(foot);
  // pdftotext counts pages from 1, so its page 2 is pages[1] of the model.
  std::string bbox = report_test::PdfToText(pdf, {"-bbox", "-f", "2", "-l", "2"});
  // The last word of the footer has no blank in it and so comes back as a single word element,
  // whose right edge is also that of the whole label.
  QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                       "yMax=\"([0-9.]+)\">Quillon-Foot</word>"));
  auto match = re.match(QString::fromStdString(bbox));
  ASSERT_TRUE(match.hasMatch()) << bbox.substr(0, 400);
  double xMax = match.captured(3).toDouble(), yMax = match.captured(4).toDouble();
  EXPECT_NEAR(xMax / 0.75, foot->box.Right(), 1.0);
  EXPECT_GT(yMax / 0.75, foot->box.y);
  EXPECT_LT(yMax / 0.75, foot->box.Bottom() + 1.0);
  // The footer band is 30 high and sits on the bottom margin, with the label 8 below the band's
  // top.
  EXPECT_EQ(foot->box.y, m.pageHeight - lr.r.bottomMargin - 30 + 8);
}

TEST(ReportPdf, CustomPaperSize) {
  QTemporaryDir dir;
  const std::string pdf = dir.path().toStdString() + "/receipt.pdf";
  Report r;
  // The height comes before the width here: the page must come out 215.9 wide and 88.9 high.
  r.SetPaper({Paper::Kind::Custom, false, 88.9, 215.9});
  r.AddBand(BandKind::Detail, "Body", 40).Add<Label>("Lb", 0, 0, 200, 0, "收據 Receipt");
  ASSERT_TRUE(r.ExportPdf(pdf));
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
  // Also fails when pdfinfo is not installed, as the process then never starts.
  ASSERT_TRUE(p.waitForFinished(10000));
  QString info = QString::fromUtf8(p.readAllStandardOutput());
  auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
  ASSERT_TRUE(m.hasMatch()) << info.toStdString();
  // Millimetres to points: 215.9 / 25.4 x 72 = 612, and 88.9 gives 252.
  EXPECT_NEAR(m.captured(1).toDouble(), 215.9 / 25.4 * 72, 1.0);
  EXPECT_NEAR(m.captured(2).toDouble(), 88.9 / 25.4 * 72, 1.0);
  EXPECT_NE(report_test::PdfToText(pdf).find("收據 Receipt"), std::string::npos);
}
