// The cashier window with every form printing to the next PDF file of the test; the page
// model of each run is kept too. Vouchers and lines are written straight into the folder.
#pragma once

#include <QPrinter>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/report/Report.h"
#include "printing/RepHost.h"
#include "tests/cashier/IoFixture.h"

// Collects the output of report runs so that print tests can look at the PDF files and the page
// models. SetUp installs a hook that receives a report, gives it a fresh PDF printer and runs it;
// TearDown removes the hook. The two lists grow together, so the same index in both means the same
// run. Header and Line write a voucher and its lines, tied by equal date and sheet number under
// company 1, pair A.
struct IoLine {
  std::string date;
  int dayNo, item;
  std::string type, kind, drCr, incDec, amount, acNo, note, firm = "", flow = "";
};

class IoPrintTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      // The number is taken before the push: with no file yet, 0 + 1 gives print1.pdf.
      pdfs.push_back(Dir() / ("print" + std::to_string(pdfs.size() + 1) + ".pdf"));
      printer->setOutputFileName(QString::fromStdString(pdfs.back().string()));
      // The report gets a bare pointer, so the fixture keeps the printer alive; the next report
      // replaces it.
      rep.SetPrinter(printer.get());
      models.push_back(rep.Run(report::RunKind::Pdf));
    };
  }
  void TearDown() override {
    // The hook is global and holds this fixture's address, so it must not outlive the test.
    printing::ReportPrepareHook = nullptr;
    IoTest::TearDown();
  }
  std::filesystem::path Dir() const { return std::filesystem::path(start.Dir); }
  void Header(const std::string& date, int dayNo, const std::string& type, const std::string& cash = "0") {
    AddRow("Io.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", std::to_string(dayNo)},
                     {"出納別", type}, {"現金", cash}, {"總金額", cash}});
  }
  void Line(const IoLine& l) {
    AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", l.date}, {"憑單日張", std::to_string(l.dayNo)},
                         {"憑單項號", std::to_string(l.item)}, {"出納別", l.type}, {"金額別", l.kind}, {"借貸", l.drCr},
                         {"增減", l.incDec}, {"金額", l.amount}, {"科目", l.acNo}, {"摘要", l.note}, {"廠商", l.firm},
                         {"FlowNo", l.flow}});
  }

  std::unique_ptr<QPrinter> printer;
  std::vector<std::filesystem::path> pdfs;
  std::vector<report::PageModel> models;
};
