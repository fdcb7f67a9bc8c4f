// The list, label and counterparty report forms on a real data folder: a ledger and a
// cashier host stand in for the two windows, every print goes to the next PDF file of the
// test, and the page models and the PDFs are read back.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/Util_Fun.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Report.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/WorkModules.h"

namespace flowforms {

// One window as the forms see it.
class Host : public printing::TRepHost {
 public:
  bool noPreview = true, prnDate = false, multiPc = false, ac2Text = false;
  std::string paperRg = "A4";
  std::vector<std::string> msgs, captions;
  bool HostNoPreview() const override { return noPreview; }
  std::string HostRepTitle() const override { return "青松教會"; }
  std::string HostRepFoot() const override { return "頁尾"; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string& line) override { msgs.push_back(line); }
  void HostCaption(const std::string& text) override { captions.push_back(text); }
  bool HostPrnDate() const override { return prnDate; }
  std::string HostPaperRgText() const override { return paperRg; }
  bool HostFlowQryMultiPc() const override { return multiPc; }
  bool HostFlowAc2Text() const override { return ac2Text; }
};

inline std::string PdfText(const std::string& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// The texts a control placed, page after page.
inline std::vector<std::string> Placed(const report::PageModel& m, const std::string& control) {
  std::vector<std::string> out;
  for (const auto& p : m.pages)
    for (auto* t : p.Texts())
      if (t->control == control) out.push_back(t->text);
  return out;
}
inline std::vector<std::string> PagePlaced(const report::Page& p, const std::string& control) {
  std::vector<std::string> out;
  for (auto* t : p.Texts())
    if (t->control == control) out.push_back(t->text);
  return out;
}
inline std::vector<const report::TextItem*> Items(const report::PageModel& m, const std::string& control) {
  std::vector<const report::TextItem*> out;
  for (const auto& p : m.pages)
    for (auto* t : p.Texts())
      if (t->control == control) out.push_back(t);
  return out;
}

class FlowFormsTest : public WorkModulesTest {
 protected:
  void SetUp() override {
    StartModules("[Init]\n" + start.FolderLines());
    CurCoNo = "1";
    CurTp = "A";
    SetMoneyFormat(0);
    // The ledger window prints, unless a test makes the cashier window the current one.
    printing::InstallRepHost(&ledger);
    printing::InstallLedgerRepHost(&ledger);
    printing::InstallCashierRepHost(&cashier);
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      pdfs.push_back(out.filePath(QString("print%1.pdf").arg(pdfs.size() + 1)).toStdString());
      printer->setOutputFileName(QString::fromStdString(pdfs.back()));
      rep.SetPrinter(printer.get());
      prepared.push_back(&rep);
    };
  }
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    printing::InstallRepHost(nullptr);
    printing::InstallLedgerRepHost(nullptr);
    printing::InstallCashierRepHost(nullptr);
    WorkModulesTest::TearDown();
  }
  std::string LastPdf() { return pdfs.empty() ? std::string() : PdfText(pdfs.back()); }

  // Answers the next preview: the screenshot, a print from it when asked, then Close.
  // seen is called with the model shown before the print.
  void AnswerPreview(const std::string& shot, bool printFromIt, std::function<void()> seen = {}) {
    previewed = false;
    QTimer::singleShot(0, [this, shot, printFromIt, seen] {
      report::PreviewDialog* d = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::PreviewDialog*>(w); p && p->isVisible()) d = p;
      ASSERT_TRUE(d);
      const QString path = QString::fromStdString(ScreenshotPath(shot));
      QDir().mkpath(QFileInfo(path).path());
      EXPECT_TRUE(d->grab().save(path));
      if (seen) seen();
      if (printFromIt) d->findChild<QPushButton*>("PrintBn")->click();
      d->findChild<QPushButton*>("CloseBn")->click();
      previewed = true;
    });
  }

  Host ledger, cashier;
  QTemporaryDir out;
  std::unique_ptr<QPrinter> printer;
  std::vector<std::string> pdfs;
  std::vector<report::Report*> prepared;
  bool previewed = false;
};

}  // namespace flowforms
