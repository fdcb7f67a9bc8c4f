// Paper set-up: the paper list, the driver memory and the program-wide paper values.
#include "foundation/PaperSet.h"

#include "platform/codec/Big5.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using report::Paper;
using report::Report;

namespace {

// Checks how a paper name with a length and width becomes the page of a report, and when that also
// counts as an update of the driver. The applied paper, output bin, default paper name and current
// printer name are program-wide, so a call leaves its mark on the calls after it and their order
// matters. SetUp clears the applied paper and the bin, then moves the process into a temporary
// folder, where Log() looks for log.txt and turns its Big5 bytes into UTF-8.
class PaperSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The update counter outlives a test, so without this reset the exact counts expected below
    // would depend on which tests ran before.
    ResetAppliedPaper();
    OutBin = 0;
    old_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
  }
  // Runs before the members are destroyed, so the process has left the folder by the time dir_
  // removes it.
  void TearDown() override { QDir::setCurrent(old_); }
  std::string Log() const {
    QFile f(dir_.path() + "/log.txt");
    if (!f.open(QIODevice::ReadOnly)) return "";
    return codec::Big5ToUtf8(f.readAll().toStdString());
  }
  QTemporaryDir dir_;
  QString old_;
  Report r_;
};

}  // namespace

TEST_F(PaperSet, PagesOfTheList) {
  struct Case {
    const char* name;
    // Tenths of a millimetre, length first: User with 3778 and 2794 gives a page 279.4 wide and
    // 377.8 high. Zero or less keeps the listed side, so Qzvn_Receipt with 0 and 2159 stays 88.9
    // high. Half-A4 and Ticket keep their own size whatever is passed.
    int length, width;
    Paper::Kind kind;
    double pageW, pageH;  // mm after orientation
  } cases[] = {
      {"A4", 0, 0, Paper::Kind::A4, 210, 297},
      {"A4依列數", 0, 0, Paper::Kind::A4, 210, 297},
      {"A5", 0, 0, Paper::Kind::A5, 210, 148},
      {"Letter", 5, 5, Paper::Kind::Letter, 215.9, 279.4},
      {"B5", 0, 0, Paper::Kind::B5, 182, 257},
      {"Half-A4", 999, 999, Paper::Kind::Custom, 210, 148.5},
      {"中一刀", 0, 0, Paper::Kind::Custom, 215.9, 139.7},
      {"Ticket", 1, 2, Paper::Kind::Custom, 66.0, 103.6},
      {"Qzvn_Receipt", 0, 2159, Paper::Kind::Custom, 215.9, 88.9},
      {"Qzvn_Receipt", 1200, 0, Paper::Kind::Custom, 215.9, 120.0},
      {"Label_254_900", -1, 0, Paper::Kind::Custom, 90.0, 25.4},
      {"User", 3778, 2794, Paper::Kind::Custom, 279.4, 377.8},
  };
  for (auto& c : cases) {
    // A new report for each case, because SetPaperByName keeps the orientation it finds in the
    // report.
    Report r;
    SetPaperByName(r, c.name, c.length, c.width, true);
    EXPECT_EQ(r.GetPaper().kind, c.kind) << c.name;
    EXPECT_NEAR(r.GetPaper().PageWidthMm(), c.pageW, 1e-9) << c.name;
    EXPECT_NEAR(r.GetPaper().PageHeightMm(), c.pageH, 1e-9) << c.name;
  }
  EXPECT_EQ(LastAppliedPaper().updates, 0);  // skipDriver throughout
  EXPECT_EQ(Log(), "");
}

TEST_F(PaperSet, DriverIsUpdatedOnlyWhenThePaperChanges) {
  SetPaperByName(r_, "A4", 0, 0, false);
  SetPaperByName(r_, "A4", 0, UsbPrinter, 0);
  EXPECT_EQ(LastAppliedPaper().updates, 1);
  SetPaperByName(r_, "Half-A4", 0, 0, false);
  EXPECT_EQ(LastAppliedPaper().updates, 2);
  EXPECT_EQ(LastAppliedPaper().driverPaper, 256);
  // A custom paper is recorded with its size in tenths of a millimetre: 148.5 by 210 becomes 1485
  // and 2100.
  EXPECT_EQ(LastAppliedPaper().length, 1485);
  EXPECT_EQ(LastAppliedPaper().width, 2100);
  SetPaperByName(r_, "A4", 0, 0, false);
  // Going back to A4 counts again, since the comparison is with the paper applied last and not
  // with those before it.
  EXPECT_EQ(LastAppliedPaper().updates, 3);
  EXPECT_EQ(LastAppliedPaper().driverPaper, 9);
  // These three calls add one update between them, from 3 to 4: the second repeats the size and
  // the third gives none.
  SetPaperByName(r_, "Qzvn_Receipt", 1200, 2159, false);
  SetPaperByName(r_, "Qzvn_Receipt", 1200, 2159, false);
  SetPaperByName(r_, "Qzvn_Receipt", 0, 0, false);  // both 0: kept as applied
  EXPECT_EQ(LastAppliedPaper().updates, 4);
  // A changed length alone, 1200 to 1000, is enough for another update under the same name.
  SetPaperByName(r_, "Qzvn_Receipt", 1000, 2159, false);
  EXPECT_EQ(LastAppliedPaper().updates, 5);
  SetPaperByName(r_, "A5", 0, 0, false);
  EXPECT_EQ(LastAppliedPaper().orientation, 2);
  // With the USB-printer flag the driver is never touched.
  SetPaperByName(r_, "B4", 0, true, 0);
  SetPaperByName(r_, "Letter", 0, 0, true);
  EXPECT_EQ(LastAppliedPaper().updates, 6);
  EXPECT_EQ(LastAppliedPaper().name, "A5");
  // Skipping the driver still gives the report its new page.
  EXPECT_EQ(r_.GetPaper().kind, Paper::Kind::Letter);
}

TEST_F(PaperSet, OrientationBinAndDefaultPaper) {
  r_.SetPaper({Paper::Kind::A4, true});
  // The bin is a program-wide value that SetPaperByName copies into the report along with the
  // paper.
  OutBin = 2;
  SetPaperByName(r_, "B5", 0, 0, true);
  EXPECT_TRUE(r_.GetPaper().landscape);  // kept from the report
  EXPECT_EQ(r_.outputBin, 2);
  SetDefaultPaper("");
  EXPECT_EQ(PaperName, "Letter");
  SetDefaultPaper("A4中一刀");
  EXPECT_EQ(PaperName, "A4中一刀");
}

TEST_F(PaperSet, UnknownOrSizelessPaperFallsBackToA4WithOneLogLine) {
  SetPaperByName(r_, "NoSuchPaper", 0, 0, false);
  EXPECT_EQ(r_.GetPaper().kind, Paper::Kind::A4);
  // The fallback reaches the driver as well, with the same number that A4 gets by name.
  EXPECT_EQ(LastAppliedPaper().driverPaper, 9);
  std::string log = Log();
  EXPECT_NE(log.find("[NoSuchPaper]"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  // User is in the list but has no size of its own, so without a length and width it falls back
  // and logs a second line; the a4 call adds the third.
  SetPaperByName(r_, "User", 0, 0, true);
  EXPECT_EQ(r_.GetPaper().kind, Paper::Kind::A4);
  SetPaperByName(r_, "a4", 0, 0, true);  // names compare exactly
  log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
  EXPECT_TRUE(FindPaper("User"));
  EXPECT_FALSE(FindPaper("a4"));
}

TEST_F(PaperSet, PrintableWidthOfEachPaper) {
  // A5 lies landscape; a name not in the list counts as A4; a sizeless custom page is 0 wide.
  struct Case {
    const char* paper;
    double width;
  };
  for (const Case& c : {Case{"中一刀", 215.9}, Case{"Letter", 215.9}, Case{"A4中一刀", 210}, Case{"A4", 210},
                        Case{"A5", 210}, Case{"開發中", 210}, Case{"B5", 182}, Case{"User", 0}})
    EXPECT_DOUBLE_EQ(PaperWidthMm(c.paper), c.width) << c.paper;
  // The margins come off the paper width: 210 - 10 - 5.5 = 194.5.
  EXPECT_DOUBLE_EQ(PrintableWidthMm("A4", 10, 5.5), 194.5);
}

TEST_F(PaperSet, ReportsGoToTheChosenPrinter) {
  r_.printerName.clear();
  CurrentPrinterName.clear();
  SetPaperByName(r_, "A4", 0, 0, true);
  EXPECT_EQ(r_.printerName, "");
  CurrentPrinterName = "Office_Laser";
  SetPaperByName(r_, "A4", 0, 0, true);
  EXPECT_EQ(r_.printerName, "Office_Laser");
  // SetUp does not clear this global, so the name would otherwise reach the reports of later
  // tests.
  CurrentPrinterName.clear();
}
