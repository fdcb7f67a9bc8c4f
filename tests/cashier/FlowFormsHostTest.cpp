// The counterparty reports printed while the cashier window is open: their statements reach
// the cashier window's message memo, whichever window is the current host.
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>

#include "printing/FlowRep.h"
#include "printing/RepFlowMny.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"
#include "tests/cashier/IoFixture.h"

namespace {

// A window as the forms see it: the ledger window's 直接列印 box, a memo of its own.
struct OtherWindow : printing::TRepHost {
  std::vector<std::string> msgs;
  bool HostNoPreview() const override { return true; }
  std::string HostRepTitle() const override { return ""; }
  std::string HostRepFoot() const override { return ""; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string& line) override { msgs.push_back(line); }
  void HostCaption(const std::string&) override {}
  bool HostPrnDate() const override { return false; }
};

class IoFlowFormsTest : public IoTest {
 protected:
  void SetUp() override {
    Start();
    AddCashCompany("1", "青松");
    printing::InstallLedgerRepHost(&ledger);
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(dir.filePath("out.pdf"));
      rep.SetPrinter(&printer);
      ++prints;
    };
  }
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    printing::InstallLedgerRepHost(nullptr);
    IoTest::TearDown();
  }
  std::string Memo() const { return io->MsgMo->toPlainText().toStdString(); }
  QTemporaryDir dir;
  QPrinter printer{QPrinter::HighResolution};
  int prints = 0;
  OtherWindow ledger;
};

TEST_F(IoFlowFormsTest, CashierStatementsGoToTheCashierMemo) {
  Show();
  ASSERT_EQ(printing::CashierRepHost(), io);
  AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1130105"}, {"憑單日張", "1"}, {"憑單項號", "1"},
                       {"科目", "11"}, {"FlowNo", "F1"}, {"FlowName", "甲"}, {"金額", "50"}, {"借貸", "借"}});
  io->MsgMo->clear();
  printing::WithForm(RepFlowMnyForm, [](TRepFlowMnyForm& f) {
    f.PrintFlowAmounts("Io", " 113", "1", "1z", "0", "z", "10", "年度流量明細表", false);
  });
  EXPECT_EQ(prints, 1);
  EXPECT_NE(Memo().find("from IoChkr"), std::string::npos) << Memo();
  // Another window current (a form printed from elsewhere): still the cashier memo.
  OtherWindow other;
  io->MsgMo->clear();
  {
    printing::UsingRepHost use(&other);
    printing::WithForm(FlowRepForm, [](TFlowRepForm& f) { f.PrintFlowDetail("Io", "0", "z", "", "", "1", "1z", "聖", 0); });
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{"無資料可印"}));
  EXPECT_NE(Memo().find("Groups like '%聖%'"), std::string::npos) << Memo();
  EXPECT_TRUE(other.msgs.empty());
  EXPECT_TRUE(ledger.msgs.empty());
  EXPECT_EQ(prints, 1);
  Close();
  EXPECT_EQ(printing::CashierRepHost(), nullptr);
}

}  // namespace
