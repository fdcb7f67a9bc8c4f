// The preview dialog driven offscreen: page through, zoom, print from the preview.
#include "ReportTestUtil.h"

#include "platform/report/PreviewDialog.h"
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

using namespace report;

namespace {

// Runs a small report through the preview dialog and through a printer that writes PDF, and counts
// which runs and callbacks took place. Preview() returns only after its dialog is closed, so a
// test queues a zero timer first; the timer fires inside the dialog's event loop, finds the
// visible dialog among the top-level widgets and clicks its buttons by object name. Such a script
// has to end with CloseBn. CountingReport keeps the tallies that are compared once Preview() is
// back.
PreviewDialog* OpenPreview() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<PreviewDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// click() runs the button's handlers before it returns, so the effect can be checked on the next
// line. A missing button ends only this helper, not the calling script.
void Click(QWidget* dlg, const char* name) {
  auto* b = dlg->findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_TRUE(b) << name;
  b->click();
}

struct CountingReport {
  MemoryDataSource ds{{"No"}};
  Report r{"Counting"};
  // One entry for each run, in order, added as the run begins; a run that fails later is therefore
  // listed too.
  std::vector<RunKind> runs;
  int afterPrint = 0, afterPreview = 0;
  CountingReport() {
    // Thirty rows in a band 100 high need more than one page, which the paging checks rely on.
    for (int i = 1; i <= 30; ++i) ds.Add({"第" + std::to_string(i) + "筆"});
    r.dataSet = &ds;
    r.beforePrint = [this](Report& rep, bool&) { runs.push_back(rep.CurrentRun()); };
    r.afterPrint = [this](Report&) { ++afterPrint; };
    r.afterPreview = [this](Report&) { ++afterPreview; };
    auto& t = r.AddBand(BandKind::Detail, "Body", 100).Add<DbText>("NoEd", 0, 0, 200, 0);
    t.dataSet = &ds;
    t.dataField = "No";
  }
};

}  // namespace

TEST(ReportPreview, PrintFromThePreviewIsASecondRunForThePrinter) {
  QTemporaryDir dir;
  const QString out = dir.path() + "/printed.pdf";
  // Declared before the report, which keeps a pointer to it.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(out);
  CountingReport cr;
  cr.r.SetPrinter(&printer);
  // A failed ASSERT inside the lambda only leaves the lambda; this flag proves that the script
  // reached its end.
  bool driven = false;
  QTimer::singleShot(0, [&] {
    PreviewDialog* dlg = OpenPreview();
    ASSERT_TRUE(dlg);
    auto* pageLb = dlg->findChild<QLabel*>(QStringLiteral("PageLb"));
    ASSERT_TRUE(pageLb);
    const int pages = dlg->PageCount();
    EXPECT_GT(pages, 1);
    // The label counts pages from 1, PageIndex() from 0.
    EXPECT_EQ(pageLb->text(), QStringLiteral("1 / %1").arg(pages));
    Click(dlg, "NextPageBn");
    EXPECT_EQ(dlg->PageIndex(), 1);
    Click(dlg, "LastPageBn");
    EXPECT_EQ(pageLb->text(), QStringLiteral("%1 / %1").arg(pages));
    Click(dlg, "NextPageBn");  // stays on the last page
    EXPECT_EQ(dlg->PageIndex(), pages - 1);
    Click(dlg, "FirstPageBn");
    EXPECT_EQ(dlg->PageIndex(), 0);
    Click(dlg, "ZoomInBn");
    EXPECT_DOUBLE_EQ(dlg->Zoom(), 1.25);
    auto* view = dlg->findChild<QLabel*>(QStringLiteral("PageView"));
    ASSERT_TRUE(view);
    // The page is 794 pixels wide at zoom 1; at 1.25 that is 992.5, which lround takes up to 993.
    EXPECT_EQ(view->pixmap().width(), static_cast<int>(std::lround(794 * 1.25)));
    // The page is painted: some pixels of the first text are dark.
    QImage shown = view->pixmap().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height() / 4; ++y)
      for (int x = 0; x < shown.width() / 2; ++x) dark += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
    // Two steps of 0.25 down, from 1.25 through 1 to 0.75.
    Click(dlg, "ZoomOutBn");
    Click(dlg, "ZoomOutBn");
    EXPECT_DOUBLE_EQ(dlg->Zoom(), 0.75);
    // Laying out the preview does not count as printing; afterPrint comes only with the run that
    // PrintBn starts.
    EXPECT_EQ(cr.afterPrint, 0);
    Click(dlg, "PrintBn");
    EXPECT_EQ(cr.afterPrint, 1);
    Click(dlg, "CloseBn");
    driven = true;
  });
  cr.r.Preview();
  EXPECT_TRUE(driven);
  EXPECT_EQ(cr.runs, (std::vector<RunKind>{RunKind::Preview, RunKind::Printer}));
  EXPECT_EQ(cr.afterPrint, 1);
  EXPECT_EQ(cr.afterPreview, 1);
  ASSERT_TRUE(QFileInfo(out).size() > 0);
  auto pages = report_test::PdfPages(out.toStdString());
  ASSERT_EQ(pages.size(), cr.r.Model().pages.size());
  // The closing 筆 keeps this from matching 第10筆 or 第11筆.
  EXPECT_NE(pages[0].find("第1筆"), std::string::npos);
  EXPECT_NE(pages.back().find("第30筆"), std::string::npos);
}

TEST(ReportPreview, ClosingWithoutPrintingIsOneRunAndNoAfterPrint) {
  CountingReport cr;
  QTimer::singleShot(0, [&] {
    PreviewDialog* dlg = OpenPreview();
    ASSERT_TRUE(dlg);
    Click(dlg, "CloseBn");
  });
  cr.r.Preview();
  EXPECT_EQ(cr.runs, (std::vector<RunKind>{RunKind::Preview}));
  EXPECT_EQ(cr.afterPrint, 0);
  EXPECT_EQ(cr.afterPreview, 1);
}

TEST(ReportPreview, EmptyReportShowsNoPreviewAndPrintsNothing) {
  CountingReport cr;
  // Assigned into the same object, so the pointers held by the report and its text field stay
  // valid and now see no rows.
  cr.ds = MemoryDataSource({"No"});
  cr.r.Preview();  // no dialog: nothing would close it
  // afterPreview is called even though no dialog was shown, so code that cleans up there can count
  // on it.
  EXPECT_EQ(cr.afterPreview, 1);
  EXPECT_FALSE(cr.r.Print());
  EXPECT_EQ(cr.afterPrint, 0);
}

TEST(ReportPreview, DirectPrintThroughTheChosenPrinter) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.path() + "/direct.pdf");
  CountingReport cr;
  cr.r.SetPrinter(&printer);
  ui::ScriptedDialogsGuard dialogs;
  // No value means that the user cancelled: the call returns false before any run begins, so
  // beforePrint is not reached.
  dialogs->PickPrinter(std::nullopt);
  EXPECT_FALSE(cr.r.ChoosePrinterAndPrint());
  EXPECT_TRUE(cr.runs.empty());
  // A value that is present counts as a choice, even with an empty name.
  dialogs->PickPrinter(std::string());
  EXPECT_TRUE(cr.r.ChoosePrinterAndPrint());
  EXPECT_EQ(cr.runs, (std::vector<RunKind>{RunKind::Printer}));
  EXPECT_EQ(cr.afterPrint, 1);
  EXPECT_GT(QFileInfo(dir.path() + "/direct.pdf").size(), 0);
}

TEST(ReportPreview, AnErrorOfThePrintingRunIsShownAndThePreviewStays) {
  CountingReport cr;
  // Replaces the recorder set by CountingReport, so it has to note the run itself. Only the
  // printer run throws; the preview must still come up first.
  cr.r.beforePrint = [&](Report& rep, bool&) {
    cr.runs.push_back(rep.CurrentRun());
    if (rep.CurrentRun() == RunKind::Printer) throw std::runtime_error("印表機錯誤");
  };
  ui::ScriptedDialogsGuard dialogs;
  bool stillOpen = false;
  QTimer::singleShot(0, [&] {
    PreviewDialog* dlg = OpenPreview();
    ASSERT_TRUE(dlg);
    const int pages = dlg->PageCount();
    Click(dlg, "PrintBn");
    stillOpen = dlg->isVisible();
    // The failed run must not take away the pages on show.
    EXPECT_EQ(dlg->PageCount(), pages);
    Click(dlg, "CloseBn");
  });
  cr.r.Preview();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dialogs->Messages(), (std::vector<std::string>{"印表機錯誤"}));
  EXPECT_EQ(cr.runs, (std::vector<RunKind>{RunKind::Preview, RunKind::Printer}));
  EXPECT_EQ(cr.afterPrint, 0);
  // The running state has to be cleared on the error path too, not just after a run that succeeds.
  EXPECT_FALSE(cr.r.Running());
}

TEST(ReportPreview, SavePdfWritesThePagesShownWithoutANewRun) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/saved.pdf";
  CountingReport cr;
  ui::ScriptedDialogsGuard dialogs;
  // The answers are used up in order, one for each click on SavePdfBn below.
  dialogs->PickSave(path).PickSave(std::nullopt).PickSave(dir.path().toStdString() + "/no/such/dir/x.pdf");
  QTimer::singleShot(0, [&] {
    PreviewDialog* dlg = OpenPreview();
    ASSERT_TRUE(dlg);
    Click(dlg, "SavePdfBn");
    Click(dlg, "SavePdfBn");  // cancelled
    Click(dlg, "SavePdfBn");  // cannot be written
    Click(dlg, "CloseBn");
  });
  cr.r.Preview();
  EXPECT_EQ(cr.runs, (std::vector<RunKind>{RunKind::Preview}));
  EXPECT_EQ(cr.afterPrint, 0);
  auto pages = report_test::PdfPages(path);
  EXPECT_EQ(pages.size(), cr.r.Model().pages.size());
  ASSERT_FALSE(pages.empty());
  EXPECT_NE(pages[0].find("第1筆"), std::string::npos);
  // Only the path that cannot be written brings up a message; cancelling is silent.
  ASSERT_EQ(dialogs->Messages().size(), 1u);
  EXPECT_EQ(dialogs->Messages()[0].rfind("無法寫入 ", 0), 0u);
  // The proposed file name is the report's title with .pdf added.
  EXPECT_EQ(dialogs->Log().at(0).proposed, "Counting.pdf");
}

TEST(ReportPreview, BeforeOutputMayStopAPrinterRunAndAFailedDeviceIsTold) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  CountingReport cr;
  cr.r.SetPrinter(&printer);
  int asked = 0, failed = 0;
  // Captured by reference, so setting it later changes the answer of the callback already
  // installed.
  bool allow = false;
  cr.r.beforeOutput = [&](Report& r) {
    ++asked;
    EXPECT_FALSE(r.Model().pages.empty());  // laid out already
    return allow;
  };
  cr.r.printFailed = [&](Report&) { ++failed; };
  printer.setOutputFileName(dir.path() + "/stopped.pdf");
  // A refusal makes Print() return false before the device is opened, so no file appears. It is no
  // device failure either: failed is still only 1 after the next attempt.
  EXPECT_FALSE(cr.r.Print());
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/stopped.pdf"));
  EXPECT_EQ(cr.afterPrint, 0);
  allow = true;
  // The folder does not exist, so the printer cannot open its output although beforeOutput agreed.
  printer.setOutputFileName(dir.path() + "/no/such/folder/x.pdf");
  EXPECT_FALSE(cr.r.Print());
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(cr.afterPrint, 0);
  printer.setOutputFileName(dir.path() + "/printed.pdf");
  EXPECT_TRUE(cr.r.Print());
  // Asked once for each Print(): refused, failed and printed.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(cr.afterPrint, 1);
  EXPECT_TRUE(cr.r.ExportPdf((dir.path() + "/export.pdf").toStdString()));  // not a printer run
  EXPECT_EQ(asked, 3);
}
