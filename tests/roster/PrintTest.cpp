// The roster prints of both windows on real tables: lists, labels and the statistics
// page's reports, printed straight to PDF files that are read back with pdftotext.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "platform/report/Report.h"
#include "printing/FlowRep.h"
#include "printing/LabelA4RptU.h"
#include "printing/LabelRptU.h"
#include "printing/RepFlowMny.h"
#include "printing/RepHost.h"
#include "printing/RepU.h"
#include "tests/roster/RosterFixture.h"

namespace {

std::string PdfText(const std::string& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

class RosterPrintTest : public RosterTest {
 protected:
  void SetUp() override {
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer_->setOutputFormat(QPrinter::PdfFormat);
      pdfs_.push_back(out_.filePath(QString("print%1.pdf").arg(pdfs_.size() + 1)).toStdString());
      printer_->setOutputFileName(QString::fromStdString(pdfs_.back()));
      rep.SetPrinter(printer_.get());
      reports_.push_back(rep.name);
    };
  }
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    RosterTest::TearDown();
  }
  void Books() {
    Start();
    Flow("A001", "王大明", {{"Tel", "02-1111"}, {"Id", "Z1"}, {"Chk", "T"}, {"Zcode", "100"}, {"City", "台北市"}, {"Road", "中山路1號"}});
    Flow("A002", "李小華", {{"Tel", "02-2222"}, {"Id", "Z2"}, {"Zcode", "200"}, {"City", "基隆市"}, {"Road", "仁愛路2號"}});
    Flow("A003", "張三", {{"Tel", "02-3333"}, {"Id", "Z3"}, {"Zcode", "300"}, {"City", "新竹市"}, {"Road", "東門街3號"}});
  }
  // The ledger window prints straight away (its box decides for the shared forms).
  roster::TFlowPage& Ledger() {
    auto& p = ShowLedger();
    trans->noPreviewChk->setChecked(true);
    return p;
  }
  // The cashier window with the ledger window beside it, not shown, printing straight away.
  roster::TFlowPage& Cashier() {
    TransForm = trans = new TTransForm;
    trans->noPreviewChk->setChecked(true);
    auto& c = ShowCashier();
    io->Io_noPreviewChk->setChecked(true);
    return c;
  }
  // Clicks the button of that name in the cashier window when it is open, else the ledger's.
  void Click(const char* name) {
    QWidget* w = io ? static_cast<QWidget*>(io) : static_cast<QWidget*>(trans);
    auto* b = w->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  std::string Last() { return pdfs_.empty() ? std::string() : PdfText(pdfs_.back()); }
  size_t Prints() const { return pdfs_.size(); }
  std::string LastReport() const { return reports_.empty() ? std::string() : reports_.back(); }

  QTemporaryDir out_;
  std::unique_ptr<QPrinter> printer_;
  std::vector<std::string> pdfs_, reports_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(RosterPrintTest, LedgerListsAndLabels) {
  Books();
  auto& p = Ledger();
  // The key box on 身分證: the address layout; on 流量代號 the codes.
  p.FlowKeyBox->setCurrentIndex(4);
  Click("FlownoPrnBn");
  std::string text = Last();
  EXPECT_TRUE(Has(text, "流量名稱清單")) << text;
  EXPECT_TRUE(Has(text, "王大明 02-1111")) << text;
  EXPECT_TRUE(Has(text, "中山路1號")) << text;
  EXPECT_EQ(RepUForm, nullptr);
  p.FlowKeyBox->setCurrentIndex(0);
  Click("FlownoPrnBn");
  text = Last();
  EXPECT_TRUE(Has(text, "A001")) << text;
  EXPECT_FALSE(Has(text, "02-1111")) << text;

  // The query list and the labels: the roster outside SQL mode, Qry1_ in it.
  Click("Flow_QryRepBn");
  text = Last();
  for (const char* name : {"王大明", "李小華", "張三"}) EXPECT_TRUE(Has(text, name)) << text;
  trans->AdrsRpt_PaperRg->SetItemIndex(0);
  Click("FlowLabelRptBn");
  EXPECT_EQ(LastReport(), "LabelRep");
  EXPECT_TRUE(Has(Last(), "張三")) << Last();
  p.Flow_QryMo->setPlainText("select * from Flow where FlowNo = 'A002'");
  ASSERT_EQ(p.Flow_RunSqlBnClick(), 1);
  Click("Flow_QryRepBn");
  text = Last();
  EXPECT_TRUE(Has(text, "李小華 02-2222 A002")) << text;
  EXPECT_FALSE(Has(text, "王大明")) << text;
  trans->AdrsRpt_PaperRg->SetItemIndex(1);
  Click("FlowLabelRptBn");
  EXPECT_EQ(LastReport(), "LabelA4Rep");
  text = Last();
  EXPECT_TRUE(Has(text, "李小華")) << text;
  EXPECT_FALSE(Has(text, "張三")) << text;
  EXPECT_EQ(LabelA4RptForm, nullptr);

  // The company page's phrase list.
  AddRow("Phrase.DB", {{"代號", "1"}, {"內容", "主日奉獻"}});
  dm->Phrase_.Close();
  dm->Phrase_.Open();
  Click("PhrasePrnBn");
  EXPECT_TRUE(Has(Last(), "主日奉獻")) << Last();
}

TEST_F(RosterPrintTest, CashierPrintsTheMemoStatementsRows) {
  Books();
  auto& c = Cashier();
  // The list: the memo's own statement; without "select" the box "error".
  c.Flow_QryMo->setPlainText("select * from Flow where FlowNo = 'A003'");
  Click("Flow_QryRepBn");
  std::string text = Last();
  EXPECT_TRUE(Has(text, "張三 02-3333 A003")) << text;
  EXPECT_FALSE(Has(text, "王大明")) << text;
  EXPECT_FALSE(dm->DmQ_.Active());
  // The module's query takes the program's own writes again afterwards.
  Click("Flow_ClearChkBn");
  {
    db::Table t(base->dbm, "Flow.DB");
    t.Open();
    ASSERT_TRUE(t.Locate("FlowNo", {db::Value("A001")}));
    EXPECT_EQ(t.FieldByName("Chk").AsString(), "");
  }
  const size_t prints = Prints();
  c.Flow_QryMo->setPlainText("delete from Flow");
  Click("Flow_QryRepBn");
  EXPECT_EQ(Messages().back(), "error");
  EXPECT_EQ(Prints(), prints);

  // The labels: the statement generated from the criteria, or the memo's own with the box;
  // the paper is the ledger window's choice.
  trans->AdrsRpt_PaperRg->SetItemIndex(0);
  c.PrnFlowNo1Ed->setText("A002");
  c.PrnFlowNo2Ed->setText("A002");
  c.PrnFlow_AdrsLenEd->setText("");
  Click("FlowLabelRptBn");
  EXPECT_EQ(LastReport(), "LabelRep");
  text = Last();
  EXPECT_TRUE(Has(text, "李小華")) << text;
  EXPECT_FALSE(Has(text, "王大明")) << text;
  c.Flow_PrnSqlChk->setChecked(true);
  c.Flow_QryMo->setPlainText("select * from Flow where FlowNo = 'A001'");
  trans->AdrsRpt_PaperRg->SetItemIndex(1);
  Click("FlowLabelRptBn");
  EXPECT_EQ(LastReport(), "LabelA4Rep");
  text = Last();
  EXPECT_TRUE(Has(text, "王大明")) << text;
  EXPECT_FALSE(Has(text, "李小華")) << text;
  EXPECT_FALSE(dm->DmQ8_.Active());
  // The roster list of the data page (名單).
  Click("FlownoPrnBn");
  for (const char* name : {"王大明", "李小華", "張三"}) EXPECT_TRUE(Has(Last(), name)) << Last();
}

TEST_F(RosterPrintTest, StatisticsReports) {
  Books();
  Entry("A001", " 1090110", 1, "借", 500);
  AddRow("AcChkr.DB", {{"Cono", "1"}, {"Tp", "A"}, {"傳票日期", " 1090111"}, {"傳票日張", "2"}, {"傳票項號", "1"},
                       {"科目", "4101"}, {"借貸", "貸"}, {"金額", "700"}, {"FlowNo", "A002"}, {"FlowName", "李小華"}});
  auto& p = Ledger();
  p.FlowRep_Date1Ed->setText("1090101");
  p.FlowRep_Date2Ed->setText("1091231");
  Click("FlowAcChkrRepBn");
  EXPECT_EQ(LastReport(), "FlowRep");
  std::string text = Last();
  EXPECT_TRUE(Has(text, "A002")) << text;
  EXPECT_TRUE(Has(text, "[ 1090101 ~ 1091231 ]")) << text;
  EXPECT_FALSE(Has(text, "王大明")) << "blank account bounds: 4 to 5\n" << text;
  EXPECT_EQ(p.FlowRep_Date1Ed->text().toStdString(), " 1090101") << "written back normalised";
  EXPECT_EQ(FlowRepForm, nullptr);
  delete trans;
  trans = nullptr;
  TransForm = nullptr;

  // The cashier: its lines, the accounts 1 to 1z by default.
  IoEntry("A001", " 1090110", 1);
  AddRow("IoChkr.DB", {{"Cono", "1"}, {"Tp", "A"}, {"憑單日期", " 1090112"}, {"憑單日張", "2"}, {"憑單項號", "1"},
                       {"科目", "4101"}, {"借貸", "貸"}, {"金額", "30"}, {"FlowNo", "A003"}});
  auto& c = Cashier();
  c.FlowRep_Date1Ed->setText("1090101");
  c.FlowRep_Date2Ed->setText("1091231");
  Click("FlowAcChkrRepBn");
  text = Last();
  EXPECT_TRUE(Has(text, "A001")) << text;
  EXPECT_FALSE(Has(text, "A003")) << text;
  // The annual list of the year's cashier lines.
  c.RsReceipt_YearEd->setText("109");
  const size_t before = Prints();
  Click("RsDetail_PrnBn");
  ASSERT_EQ(Prints(), before + 1);
  EXPECT_EQ(LastReport(), "FlowMnyRep");
  text = Last();
  EXPECT_TRUE(Has(text, "年度流量明細表")) << text;
  EXPECT_TRUE(Has(text, "A001")) << text;
  EXPECT_EQ(RepFlowMnyForm, nullptr);
  // A wrong date: nothing printed.
  c.FlowRep_Date2Ed->setText("1091399");
  Click("FlowAcChkrRepBn");
  EXPECT_EQ(Prints(), before + 1);
}

}  // namespace
