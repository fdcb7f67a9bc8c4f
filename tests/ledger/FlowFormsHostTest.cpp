// The list, label and counterparty forms printed while the ledger window is open: what they
// read of it (直接列印, the paper choice, the roster query's SQL mode, the caption, the
// message memo) comes through the window itself.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>

#include "foundation/RadioGroup.h"
#include "printing/FlowRep.h"
#include "printing/LabelRptU.h"
#include "printing/RepForm.h"
#include "printing/RepHost.h"
#include "printing/RepU.h"
#include "tests/ledger/TransFixture.h"

namespace {

class FlowFormsHostTest : public TransTest {
 protected:
  void SetUp() override {
    Start();
    AddCompany("1", "青松");
    for (const char* no : {"F1", "F2"})
      AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", no}, {"FlowName", std::string("名") + no}});
    MakeWindow();
    Show();
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(dir.filePath("out.pdf"));
      rep.SetPrinter(&printer);
      ++prints;
    };
    trans->findChild<QCheckBox*>("noPreviewChk")->setChecked(true);
  }
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    TransTest::TearDown();
  }
  QTemporaryDir dir;
  QPrinter printer{QPrinter::HighResolution};
  int prints = 0;
};

TEST_F(FlowFormsHostTest, LabelsAndListsReadTheLedgerWindow) {
  ASSERT_EQ(printing::LedgerRepHost(), trans);
  Dm->Flow_.OpenIfClosed();
  for (int item : {1, 3}) {
    trans->PaperRg->SetItemIndex(item);
    report::Paper::Kind kind{};
    printing::WithForm(LabelRptForm, [&](TLabelRptForm& f) {
      f.PrintLabels("Flow_");
      kind = f.LabelRep.Model().paper.kind;
    });
    EXPECT_EQ(kind, item == 1 ? report::Paper::Kind::Letter : report::Paper::Kind::A4);
    // The caption shows the code of the last band's left label.
    EXPECT_EQ(trans->windowTitle().toStdString(), "F1");
  }
  // The roster query page in SQL mode: the query list prints the query result.
  ASSERT_TRUE(Dm->Qry1_.OpenSql("select * from Flow where FlowNo = 'F2'"));
  auto* sqlMode = trans->findChild<QCheckBox*>("FlowQry_MultiPcChk");
  ASSERT_NE(sqlMode, nullptr);
  for (bool on : {false, true}) {
    sqlMode->setChecked(on);
    size_t lines = 0;
    printing::WithForm(RepUForm, [&](TRepUForm& f) {
      f.PrintList("Flow_QryRepBn");
      for (const auto& p : f.Rep.Model().pages)
        for (auto* t : p.Texts()) lines += t->control == "Lb1";
    });
    EXPECT_EQ(lines, on ? 1u : 2u);
  }
  EXPECT_EQ(prints, 4);
  Dm->Qry1_.Close();
}

TEST_F(FlowFormsHostTest, NoJournalLinesLeaveTheStatementInTheLedgerMemo) {
  trans->MsgMo->clear();
  printing::WithForm(FlowRepForm, [](TFlowRepForm& f) { f.PrintFlowDetail("Trans", "0", "z", "", "", "", "", "", 0); });
  EXPECT_EQ(Messages(), (std::vector<std::string>{"無資料可印"}));
  const std::string memo = trans->MsgMo->toPlainText().toStdString();
  EXPECT_NE(memo.find("from AcChkr"), std::string::npos) << memo;
  EXPECT_NE(memo.find("科目 <= '5'"), std::string::npos) << memo;
  EXPECT_EQ(prints, 0);
  EXPECT_EQ(FlowRepForm, nullptr);
}

}  // namespace
