// End to end through the real window offscreen: receipt and payment vouchers for January and
// March entered on the voucher page, 過帳 with 起始年月 blank, the data folder opened again by
// a new set of modules and window, the 餘額 page and the bank balances, the statement printed
// to PDF and exported, and the payable notes of March counted and printed.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "data/LookupCmd.h"
#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "platform/report/PreviewDialog.h"
#include "tests/cashier/IoFixture.h"

namespace {

class IoPostEndToEnd : public IoTest {
 protected:
  void TearDown() override {
    InstallLookupCmd(nullptr);
    lookups.reset();
    IoTest::TearDown();
  }
  // The modules with the program's look-up interpreter, and the window.
  void Run() {
    Start();
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
  }
  std::unique_ptr<TLookupCmd> lookups;
  void Voucher(const char* date, int type, const char* amount) {
    io->IoDateEd->setText(date);
    io->IoTypeRg->Button(type)->click();
    io->NewIoBn->click();
    ASSERT_EQ(db::DataSetState::Insert, dm->IoChkr_.State());
    dm->IoChkr_.FieldByName("金額").SetText(amount);
    dm->IoChkr_.FieldByName("摘要").SetText("奉獻");
    io->IoChkrOkBn->click();
  }
  // A new run of the program on the same start folder: fresh modules and window.
  void Restart() {
    Close();
    InstallLookupCmd(nullptr);
    lookups.reset();
    WorkModulesTest::TearDown();
    Run();
    Show();
  }
  static void SaveNextPreview(const std::string& path) {
    QTimer::singleShot(0, [path] {
      auto* p = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
      if (!p) return SaveNextPreview(path);
      p->SavePdf(path);
      p->reject();
    });
  }
  static std::string PdfText(const std::string& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
  }
};

TEST_F(IoPostEndToEnd, VouchersPostingStatementAndNotes) {
  Run();
  AddCashCompany("1", "青松", "A", {{"IoInitDate", " 1081231"}});
  AddRow("BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", "B1"}, {"帳戶名稱", "庫存現金"}, {"科目", "1101"}, {"帳戶性質", "現"}});
  AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", "C1"}, {"出納別", "付"}, {"到期日", " 1090315"},
                    {"付款行帳號", "B1"}, {"金額", "25"}});
  Show();
  // The account look-up reads the ledger module's chart, which the ledger window opens.
  ac->Ano_.SetIndexFieldNames("Cono;Tp;" + FldAcNo);
  ac->Ano_.Open();
  Voucher("1090105", 0, "1000");  // 收
  Voucher("1090310", 1, "300");   // 支
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  io->IoCalcYmEd->setText("");
  io->IoCalcBn->click();
  EXPECT_EQ(" 10901", io->IoCalcYmEd->text().toStdString());

  Restart();
  io->Pgc->setCurrentWidget(io->Page("RmnyTs"));
  QApplication::processEvents();
  TsTable& rmny = dm->IoRmny_;
  std::vector<std::string> months;
  for (rmny.First(); !rmny.Eof(); rmny.Next())
    months.push_back(rmny.FieldByName("年月").AsString() + "=" + FormatMoney(rmny.FieldByName("出納餘額").AsFloat(), "%.0n"));
  EXPECT_EQ((std::vector<std::string>{" 10901=1,000", " 10902=1,000", " 10903=700"}), months);

  io->Pgc->setCurrentWidget(io->Page("BankTs"));
  QApplication::processEvents();
  dm->BankAcc_.First();
  EXPECT_EQ(700, dm->BankAcc_.FieldByName("餘額").AsFloat());
  io->BankLastDayEd->setText("1090131");
  io->BankThisDayEd->setText("1090331");
  const std::string pdf = start.Dir + "/statement.pdf";
  SaveNextPreview(pdf);
  (*dlg).Type("3");
  ASSERT_TRUE(io->BankRepBnClick());
  const std::string text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("庫存現金")) << text;
  for (const char* figure : {"1,000", "300", "700", "700.00"}) EXPECT_NE(std::string::npos, text.find(figure)) << figure;

  const std::string xlsx = start.Dir + "/statement.xlsx";
  (*dlg).Clear();
  (*dlg).Type("3").PickSave(xlsx);
  io->BankExcelBn->click();
  EXPECT_EQ(std::vector<std::string>{xlsx + " 完成"}, Messages());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(xlsx)));

  io->TktMonEd->setText("10903");
  io->TktMonBn->click();
  EXPECT_EQ(25, dm->BankAcc_.FieldByName("應付票月計").AsFloat());
  const std::string notes = start.Dir + "/notes.pdf";
  SaveNextPreview(notes);
  io->TktMonRepBn->click();
  const std::string notesText = PdfText(notes);
  EXPECT_NE(std::string::npos, notesText.find("應付票據月統計表")) << notesText;
  EXPECT_NE(std::string::npos, notesText.find("1090315")) << notesText;
}

}  // namespace
