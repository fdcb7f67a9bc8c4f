// The voucher print forms on a real data folder: the ledger module's Ac_ and AcChkr_ wired as
// the print command leaves them, a small printing window of the test's own, and printer runs
// into a PDF file that the tests read back.
#pragma once

#include <QPrinter>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

#include "printing/RepHost.h"
#include "tests/fixtures/WorkModules.h"
#include "tests/platform/report/ReportTestUtil.h"

// The printing window's values as a test sets them.
class FakeRepHost : public printing::TRepHost {
 public:
  std::map<std::string, std::string> texts;
  std::map<std::string, bool> boxes;
  bool noPreview = true;
  std::string title = "青松教會", foot = "核准    覆核    製單", paper = "A4";
  double bandWidthMm = 190;
  std::vector<std::string> msgs;

  bool HostNoPreview() const override { return noPreview; }
  std::string HostRepTitle() const override { return title; }
  std::string HostRepFoot() const override { return foot; }
  std::string HostPaperName() const override { return paper; }
  void HostMsg(const std::string& line) override { msgs.push_back(line); }
  void HostCaption(const std::string&) override {}
  bool HostPrnDate() const override { return true; }
  std::string HostAcRepText(const std::string& edit) const override {
    auto it = texts.find(edit);
    return it == texts.end() ? "" : it->second;
  }
  bool HostAcRepChecked(const std::string& box) const override {
    auto it = boxes.find(box);
    return it != boxes.end() && it->second;
  }
  FontSpec HostAcRepFont() const override {
    FontSpec f;
    f.name = "細明體";
    f.size = 11;
    return f;
  }
  FontSpec HostAcRepTitleFont() const override {
    FontSpec f;
    f.name = "細明體";
    f.size = 14;
    return f;
  }
  std::string HostAcRepPaperName() const override { return paper; }
  bool HostUsbPrinter() const override { return true; }
  int HostOutBin() const override { return 0; }
  double HostAcRepBandWidthMm() const override { return bandWidthMm; }
};

// One entry of a test voucher.
struct Entry {
  std::string acNo, side;
  double mny;
  std::string name = "", note = "", remark = "";
  double price = 0, amt = 0;
};

class VoucherPrintTest : public WorkModulesTest {
 protected:
  void SetUp() override {
    StartModules("[Init]\n" + start.FolderLines() + "[Co]\nAcCono=1\nAcTp=A\n");
    AddCompany("1", "青松");
    old_ = printing::InstallRepHost(&host);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Pdf()));
  }
  void TearDown() override {
    printing::InstallRepHost(old_);
    WorkModulesTest::TearDown();
  }
  std::string Pdf() const { return dir.path().toStdString() + "/out.pdf"; }

  // A voucher with its entries (item numbers from 1); debit and credit totals from them.
  void Voucher(const std::string& date, int dayNo, const std::vector<Entry>& entries, const std::string& inputTp = "",
               int monNo = 0) {
    double d = 0, c = 0;
    int item = 0;
    for (const Entry& e : entries) {
      (e.side == "貸" ? c : d) += e.mny;
      AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, std::to_string(dayNo)},
                           {FldAcItemNo, std::to_string(++item)}, {FldAcNo, e.acNo},
                           {FldAcName, e.name.empty() ? "科目" + e.acNo : e.name}, {FldDrCr, e.side},
                           {FldMny, std::to_string(e.mny)}, {FldNote, e.note}, {FldRemark, e.remark},
                           {"Price", std::to_string(e.price)}, {"Amt", std::to_string(e.amt)}});
    }
    AddRow("Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, std::to_string(dayNo)},
                     {FldAcYm, date.substr(0, date.size() - 2)}, {FldAcMonNo, std::to_string(monNo ? monNo : dayNo)},
                     {FldDebitMny, std::to_string(d)}, {FldCreditMny, std::to_string(c)}, {"InputTp", inputTp}});
  }
  // n entries alternating debit 100·i / credit, balanced in pairs.
  static std::vector<Entry> Entries(int n) {
    std::vector<Entry> out;
    for (int i = 1; i <= n; ++i) out.push_back({i % 2 ? "1101" : "4101", i % 2 ? "借" : "貸", 100.0 * i});
    return out;
  }
  // Ac_ and AcChkr_ as the print command leaves them: the vouchers in day order, the
  // entries linked to the current voucher.
  void Wire() {
    const std::string key = "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo;
    ac->Ac_.Close();
    ac->Ac_.SetIndexFieldNames(key);
    ac->Ac_.Open();
    ac->AcChkr_.Close();
    ac->AcChkr_.SetIndexFieldNames(key + ";" + FldAcItemNo);
    ac->AcChkr_.SetMasterSource(&ac->AcDs);
    ac->AcChkr_.SetMasterFields(key);
    ac->AcChkr_.Open();
  }

  // Texts the control placed on the page, in order.
  static std::vector<std::string> Of(const report::Page& p, const std::string& control) {
    std::vector<std::string> out;
    for (auto* t : p.Texts())
      if (t->control == control) out.push_back(t->text);
    return out;
  }
  static std::vector<const report::TextItem*> ItemsOf(const report::Page& p, const std::string& control) {
    std::vector<const report::TextItem*> out;
    for (auto* t : p.Texts())
      if (t->control == control) out.push_back(t);
    return out;
  }
  // The PDF's pages with their blanks taken out (pdftotext pads between glyph runs).
  std::vector<std::string> PdfPagesNoBlanks() {
    std::vector<std::string> out;
    for (std::string p : report_test::PdfPages(Pdf())) {
      std::string s;
      for (char ch : p)
        if (ch != ' ' && ch != '\n') s += ch;
      out.push_back(s);
    }
    return out;
  }

  FakeRepHost host;
  QTemporaryDir dir;
  QPrinter printer{QPrinter::HighResolution};

 private:
  printing::TRepHost* old_ = nullptr;
};
