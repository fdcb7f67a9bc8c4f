// A report over real tables of the storage layer, through the shared adapter of the report's
// data-source interface, rendered to PDF and read back.
#include "ReportTestUtil.h"

#include "foundation/ReportData.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace report;
using report_test::TextsOf;

namespace {

using DbSource = DbReportSource;

// Builds two linked tables in a temporary folder and checks that reports read them correctly
// through DbReportSource. SetUp fills Io with one row per voucher and IoChkr with three lines for
// each, and keeps the expected sums in dayTotals_ and total_. The tests open their own db::Table
// objects on this data, wrap them in adapters and compare page model, PDF text or field values
// with the figures known from SetUp. An adapter works on the table it wraps, so the table must
// outlive it.
class DbReport : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<db::Session>("report");
    session_->SetNetFileDir(dir_.path().toStdString());
    db_ = &session_->AddDatabase("data", dir_.path().toStdString());
    db::TableDef h;
    h.name = "Io";
    h.fields = {db::ParseFieldType("CoNo", "A3"), db::ParseFieldType("Tp", "A2"),
                db::ParseFieldType("憑單日期", "A8"), db::ParseFieldType("憑單日張", "S"),
                db::ParseFieldType("總金額", "$")};
    h.indexes = {{"", {"CoNo", "Tp", "憑單日期", "憑單日張"}, true, true, false, false}};
    db_->CreateTable(h);
    db::TableDef l;
    l.name = "IoChkr";
    l.fields = {db::ParseFieldType("CoNo", "A3"),     db::ParseFieldType("Tp", "A2"),
                db::ParseFieldType("憑單日期", "A8"), db::ParseFieldType("憑單日張", "S"),
                db::ParseFieldType("憑單項號", "S"),  db::ParseFieldType("摘要", "A40"),
                db::ParseFieldType("金額", "$")};
    // The first four key fields are the whole key of Io, so the lines of one voucher lie together
    // in this index and the link can select them.
    l.indexes = {{"", {"CoNo", "Tp", "憑單日期", "憑單日張", "憑單項號"}, true, true, false, false}};
    db_->CreateTable(l);
    db::Table ht(*db_, "Io.DB"), lt(*db_, "IoChkr.DB");
    ht.Open();
    lt.Open();
    for (int d = 1; d <= 3; ++d)
      for (int v = 1; v <= 8; ++v) {
        const std::string date = "115010" + std::to_string(d);
        long sum = 0;
        for (int i = 1; i <= 3; ++i) {
          long amt = 1000L * d + 100L * v + i;
          sum += amt;
          lt.Append();
          lt.FieldByName("CoNo").SetAsString("1");
          lt.FieldByName("Tp").SetAsString("A");
          lt.FieldByName("憑單日期").SetAsString(date);
          lt.FieldByName("憑單日張").SetAsInteger(v);
          lt.FieldByName("憑單項號").SetAsInteger(i);
          lt.FieldByName("摘要").SetAsString("奉獻 " + std::to_string(v) + "-" + std::to_string(i));
          lt.FieldByName("金額").SetAsFloat(static_cast<double>(amt));
          lt.Post();
        }
        ht.Append();
        ht.FieldByName("CoNo").SetAsString("1");
        ht.FieldByName("Tp").SetAsString("A");
        ht.FieldByName("憑單日期").SetAsString(date);
        ht.FieldByName("憑單日張").SetAsInteger(v);
        ht.FieldByName("總金額").SetAsFloat(static_cast<double>(sum));
        ht.Post();
        dayTotals_[date] += sum;
        total_ += sum;
      }
  }
  void TearDown() override { session_.reset(); }

  QTemporaryDir dir_;
  std::unique_ptr<db::Session> session_;
  db::Database* db_ = nullptr;
  std::map<std::string, long> dayTotals_;
  long total_ = 0;
};

}  // namespace

TEST_F(DbReport, VouchersWithLinkedLinesAndNeedDataRenderToPdf) {
  db::Table heads(*db_, "Io.DB"), lines(*db_, "IoChkr.DB");
  heads.Open();
  lines.Open();
  heads.FieldByName("總金額").DisplayFormat = ",0";
  DbSource hs(heads), ls(lines);
  ASSERT_TRUE(ls.LinkToMaster(&hs, "CoNo;Tp;憑單日期;憑單日張", "CoNo;Tp;憑單日期;憑單日張"));
  // DbText controls show the field's own display text, so the mask set here is what turns 1101
  // into 1,101 on paper.
  lines.FieldByName("金額").DisplayFormat = ",0";

  Report r("憑單明細");
  r.dataSet = &hs;
  Band& head = r.AddBand(BandKind::PageHeader, "Head", 40);
  head.Add<Label>("TitleLb", 0, 0, 718, 0, "憑單明細表").alignment = Align::Center;
  head.Add<SysData>("PageNo", 600, 20, 118, 0, SysData::Kind::PageNumber, "頁次:");
  r.AddBand(BandKind::PageFooter, "Foot", 30).Add<Label>("FootLb", 0, 8, 300, 0, "製表: 出納");
  Band& day = r.AddBand(BandKind::GroupHeader, "Day", 30);
  day.groupFields = "憑單日期";
  auto& dayEd = day.Add<DbText>("DayEd", 0, 8, 200, 0);
  dayEd.dataSet = &hs;
  dayEd.dataField = "憑單日期";
  dayEd.onPrint = [](TextControl&, std::string& t) { t = "日期 " + t; };
  Band& body = r.AddBand(BandKind::Detail, "Body", 20);
  auto& no = body.Add<DbText>("NoEd", 0, 2, 200, 0);
  no.dataSet = &hs;
  no.dataField = "憑單日張";
  // hs stands on the voucher being printed, so the callback can add a second field: number 2 on
  // the first day becomes 憑單 1150101-2.
  no.onPrint = [&](TextControl&, std::string& t) { t = "憑單 " + hs.FieldText("憑單日期") + "-" + t; };
  auto& amt = body.Add<DbText>("TotalEd", 400, 2, 120, 0);
  amt.dataSet = &hs;
  amt.dataField = "總金額";
  amt.alignment = Align::Right;
  Band& line = r.AddSubDetail("Line", 16);
  line.dataSet = &ls;
  auto& note = line.Add<DbText>("NoteEd", 40, 0, 300, 0);
  note.dataSet = &ls;
  note.dataField = "摘要";
  auto& lineAmt = line.Add<DbText>("AmtEd", 400, 0, 120, 0);
  lineAmt.dataSet = &ls;
  lineAmt.dataField = "金額";
  lineAmt.alignment = Align::Right;
  Band& sign = r.AddSubDetail("Sign", 16);
  int signs = 0;
  // True on the first call and false on the second, which gives one signature band; the detail's
  // beforePrint sets the count back to 0, without which only the first voucher would get one.
  sign.needData = [&](bool& more) { more = signs++ == 0; };
  sign.Add<Label>("SignLb", 40, 0, 300, 0, "經手人簽章");
  body.beforePrint = [&](Band&, bool&) { signs = 0; };
  Band& dayFoot = r.AddGroupFooter(day, "DayFoot", 24);
  dayFoot.Add<Label>("SubLb", 300, 4, 90, 0, "小計:");
  auto& daySum = dayFoot.Add<SumText>("DaySum", 400, 4, 120, 0);
  daySum.dataField = "總金額";
  daySum.alignment = Align::Right;
  auto& lastDay = dayFoot.Add<DbText>("LastDay", 0, 4, 200, 0);
  lastDay.dataSet = &hs;
  lastDay.dataField = "憑單日張";
  Band& sum = r.AddBand(BandKind::Summary, "Sum", 30);
  sum.Add<Label>("TotalLb", 300, 6, 90, 0, "合計:");
  auto& total = sum.Add<SumText>("Total", 400, 6, 120, 0);
  total.dataField = "總金額";
  total.resetAfterPrint = false;
  total.alignment = Align::Right;

  const std::string pdf = dir_.path().toStdString() + "/vouchers.pdf";
  ASSERT_TRUE(r.ExportPdf(pdf));
  const PageModel& m = r.Model();
  // One day takes 30 + 8 * (20 + 3 * 16 + 16) + 24 = 726 units, so three days and the summary of
  // 30 come to 2208 units, spread over three pages between head and foot.
  ASSERT_EQ(m.pages.size(), 3u);
  auto pages = report_test::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 3u);

  auto pageOf = [&](const std::string& t) {
    for (size_t i = 0; i < m.pages.size(); ++i)
      if (m.pages[i].FindText(t)) return static_cast<int>(i);
    return -1;
  };
  auto inPdf = [&](int page, const std::string& t) {
    return page >= 0 && pages[static_cast<size_t>(page)].find(t) != std::string::npos;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(inPdf(i, "憑單明細表")) << i;
    EXPECT_TRUE(inPdf(i, "頁次:" + std::to_string(i + 1))) << i;
    EXPECT_TRUE(inPdf(i, "製表: 出納")) << i;
  }
  EXPECT_EQ(pageOf("日期 1150101"), 0);
  EXPECT_TRUE(inPdf(0, "憑單 1150101-1"));
  EXPECT_TRUE(inPdf(0, "奉獻 1-1"));
  EXPECT_TRUE(inPdf(0, "1,101"));  // the line amount's display text
  // Linked lines: each voucher shows exactly its own three lines, then its signature line.
  const auto t0 = TextsOf(m.pages[0]);
  auto at = std::find(t0.begin(), t0.end(), "憑單 1150101-2");
  ASSERT_NE(at, t0.end());
  // Nine texts make one voucher: its number and total, three pairs of note and amount, and the
  // signature.
  std::vector<std::string> block(at, at + 9);
  EXPECT_EQ(block, (std::vector<std::string>{"憑單 1150101-2", FormatMask(3 * 1200 + 6, ",0"), "奉獻 2-1", "1,201",
                                             "奉獻 2-2", "1,202", "奉獻 2-3", "1,203", "經手人簽章"}));
  // Day subtotals on the page where the model put them, each after the day's last voucher.
  for (auto& [date, s] : dayTotals_) {
    const std::string text = FormatMask(static_cast<double>(s), ",0");
    int page = pageOf(text);
    EXPECT_TRUE(inPdf(page, text)) << date;
  }
  int footers = 0;
  for (auto& p : m.pages)
    for (auto* t : p.Texts())
      if (t->control == "LastDay") {
        ++footers;
        // The footer prints after the change of day was noticed, yet must show the day's last
        // voucher, number 8, and not the first of the next day.
        EXPECT_EQ(t->text, "8");
      }
  EXPECT_EQ(footers, 3);
  EXPECT_TRUE(inPdf(2, "合計:"));
  EXPECT_TRUE(inPdf(2, FormatMask(static_cast<double>(total_), ",0")));
  EXPECT_EQ(pageOf(FormatMask(static_cast<double>(total_), ",0")), 2);
}

TEST_F(DbReport, EmptyRangeOfARealTablePrintsNoPage) {
  db::Table heads(*db_, "Io.DB");
  heads.Open();
  // The rows all have CoNo 1, so a range on 9 over the first key field alone is empty while the
  // table itself is not.
  heads.SetRange({db::Value(std::string("9"))}, {db::Value(std::string("9"))});
  DbSource hs(heads);
  Report r;
  r.dataSet = &hs;
  r.AddBand(BandKind::PageHeader, "Head", 40);
  r.AddBand(BandKind::Detail, "Body", 20);
  EXPECT_TRUE(r.Run().pages.empty());
}

TEST_F(DbReport, AdapterKeepsAnExistingLinkAndPutsBackThePreviousOne) {
  // heads and other are separate cursors on the same table, so moving one leaves the other where
  // it is.
  db::Table heads(*db_, "Io.DB"), lines(*db_, "IoChkr.DB"), other(*db_, "Io.DB");
  heads.Open();
  other.Open();
  db::DataSource otherDs(&other);
  lines.SetMasterSource(&otherDs);
  lines.SetMasterFields("CoNo;Tp;憑單日期;憑單日張");
  lines.Open();
  {
    // The inner block ends the adapters' life while the tables go on; it is the end of ls that
    // puts the earlier link back.
    DbSource hs(heads), ls(lines);
    EXPECT_FALSE(ls.LinkToMaster(&hs, "CoNo;Tp", "CoNo;憑單日期"));  // different fields
    EXPECT_FALSE(hs.LinkToMaster(&hs, "CoNo", "CoNo"));               // itself
    ASSERT_TRUE(ls.LinkToMaster(&hs, "CoNo;Tp;憑單日期;憑單日張", "CoNo;Tp;憑單日期;憑單日張"));
    EXPECT_NE(lines.MasterSource(), &otherDs);
    heads.Last();
    // Moves to the first line of the voucher heads now stands on, day 3 voucher 8, whose amount is
    // 3000 + 800 + 1.
    ls.First();
    EXPECT_EQ(ls.FieldText("憑單日期"), "1150103");
    EXPECT_EQ(ls.FieldText("憑單日張"), "8");
    EXPECT_DOUBLE_EQ(ls.FieldValue("金額"), 3801.0);
  }
  EXPECT_EQ(lines.MasterSource(), &otherDs);  // the link the table had before the report
  other.First();
  lines.First();
  EXPECT_EQ(lines.FieldByName("憑單日期").AsString(), "1150101");
  EXPECT_EQ(lines.FieldByName("憑單日張").AsInteger(), 1);

  // A table already linked to the report's master keeps that link.
  DbSource os(other), ls(lines);
  // otherDs reads the same table that os wraps, so the link asked for is there already and nothing
  // is replaced.
  EXPECT_TRUE(ls.LinkToMaster(&os, "CoNo;Tp;憑單日期;憑單日張", "CoNo;Tp;憑單日期;憑單日張"));
  EXPECT_EQ(lines.MasterSource(), &otherDs);
}

TEST_F(DbReport, AdapterOverAClosedOrEmptyDatasetGivesBlanks) {
  db::Table heads(*db_, "Io.DB");
  // Wrapped while still closed: the adapter has to follow the table's state, since heads is opened
  // and narrowed later.
  DbSource hs(heads);
  EXPECT_TRUE(hs.Eof());
  hs.First();
  EXPECT_TRUE(hs.Eof());
  heads.Open();
  heads.SetRange({db::Value(std::string("9"))}, {db::Value(std::string("9"))});
  hs.First();
  EXPECT_TRUE(hs.Eof());
  // A missing row reads as blank or zero, but an unknown field name still throws, so a misspelt
  // name isn't taken for an empty value.
  EXPECT_EQ(hs.FieldText("總金額"), "");
  EXPECT_DOUBLE_EQ(hs.FieldValue("總金額"), 0.0);
  EXPECT_THROW(hs.FieldText("NoSuchField"), db::EDatabaseError);
}
