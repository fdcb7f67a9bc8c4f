// The cashier window's life cycle and stored settings on a real start folder: the pair read
// at creation, the keys read at each showing and written at close, the paper chosen on 設定
// taking effect when the page is left, keys of pages not built yet kept as they were.
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "tests/cashier/IoFixture.h"
#include "tests/fixtures/LayoutCheck.h"


using IoShellTest = IoTest;

TEST_F(IoShellTest, NoCoSectionOpensOneAAndStoresThePair) {
  Start();
  AddCashCompany("1", "青松");
  Show();
  EXPECT_EQ(io->IoConoEd->text().toStdString(), "1");
  EXPECT_EQ(io->IoTpEd->text().toStdString(), "A");
  EXPECT_EQ(CurCoNo, "1");
  EXPECT_EQ(CurTp, "A");
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Ini("Co", "IoCono"), "1");
  EXPECT_EQ(Ini("Co", "IoTp"), "A");
  EXPECT_EQ(CashAcName, "現金");
  EXPECT_EQ(CashAccNo, "001");
  EXPECT_EQ(CashAcRemark, "櫃台");
  EXPECT_EQ(io->Pgc->currentWidget(), io->Page("IoTs"));
  EXPECT_FALSE(io->Pgc->isTabVisible(io->Pgc->indexOf(io->Page("RepAllTs"))));
  EXPECT_EQ(io->IoDateEd->text().toStdString(), TodayYmd);
}

TEST_F(IoShellTest, StoredKeysReadAndWrittenBack) {
  Start("Io_Paper_BottomMargine=0\nAutoIme=TRUE\n[IoDailyRep]\nMny_WidthEd=99\nMnyChk=FALSE\n[IoRep]\nTopMargin=5.5\n");
  AddCashCompany("1", "青松");
  Show();
  EXPECT_EQ(io->Io_Paper_BottomMarginEd->text().toStdString(), "10");
  EXPECT_EQ(io->IoRep_TopMarginEd->text().toStdString(), "5.5");
  EXPECT_EQ(io->IoRep_BottomMarginEd->text().toStdString(), "9.91");
  EXPECT_TRUE(io->IoRep_DateChk->isChecked());
  EXPECT_EQ(io->IoRepRg->ItemIndex(), 3);
  EXPECT_EQ(IoRepPaperName, "A4");
  io->IoRep_DateChk->setChecked(false);
  Close();
  EXPECT_EQ(Ini("Init", "Io_Paper_BottomMargine"), "10");
  EXPECT_EQ(Ini("IoRep", "PrnDateChk").substr(0, 1), "F");
  EXPECT_EQ(Ini("Init", "AutoIme"), "TRUE");
  EXPECT_EQ(Ini("IoDailyRep", "Mny_WidthEd"), "99");
  EXPECT_EQ(Ini("IoDailyRep", "MnyChk"), "FALSE");
  EXPECT_EQ(Ini("IoDailyRep", "Note_WidthEd"), "165");
  // The next window shows what was stored.
  Show();
  EXPECT_FALSE(io->IoRep_DateChk->isChecked());
}

TEST_F(IoShellTest, PaperChosenOnSettingsTakesEffectOnLeavingIt) {
  Start();
  AddCashCompany("1", "青松");
  Show();
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->ManPgc->setCurrentWidget(io->Page("BatchTs"));
  io->IoRepRg->Button(1)->click();
  io->Io_PaperRg->Button(0)->click();
  EXPECT_EQ(IoRepPaperName, "A4");  // still on the page
  io->Pgc->setCurrentWidget(io->Page("IoTs"));
  EXPECT_EQ(IoRepPaperIndex, 1);
  EXPECT_EQ(IoRepPaperName, "Letter");
  EXPECT_EQ(IoPaperName, "中一刀");
  // Leaving for another sub-page does the same.
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->IoRepRg->Button(4)->click();
  io->ManPgc->setCurrentWidget(io->Page("MsgTs"));
  EXPECT_EQ(IoRepPaperName, "A5");
  Close();
  EXPECT_EQ(Ini("IoRep", "IoRepRg_i"), "4");
  EXPECT_EQ(Ini("Init", "Io_PaperRg_i"), "0");
}

TEST_F(IoShellTest, ReWriteAndReReadButtons) {
  Start();
  AddCashCompany("1", "青松");
  Show();
  io->Tkt_SrcEmailEd->setText("a@b.tw");
  io->ReWriteInifBn->click();
  EXPECT_EQ(Ini("Init", "Tkt_SrcEmail"), "a@b.tw");
  io->Tkt_SrcEmailEd->setText("changed");
  io->ReReadInifBn->click();
  EXPECT_EQ(io->Tkt_SrcEmailEd->text().toStdString(), "a@b.tw");
}

// The voucher page's pair and the settings page fit and show their texts.
TEST_F(IoShellTest, LayoutOfThePages) {
  Start();
  AddCashCompany("1", "青松示範單位");
  Show();
  EXPECT_LE(io->width(), kLayoutMaxWidth);
  EXPECT_LE(io->height(), kLayoutMaxHeight);
  const auto voucher = CheckPageLayout(io->Page("IoTs"), "Io_IoTs");
  EXPECT_TRUE(voucher.empty()) << ::testing::PrintToString(voucher);
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->ManPgc->setCurrentWidget(io->Page("BatchTs"));
  QApplication::processEvents();
  const auto settings = CheckPageLayout(io->Page("BatchTs"), "Io_BatchTs");
  EXPECT_TRUE(settings.empty()) << ::testing::PrintToString(settings);
  io->ManPgc->setCurrentWidget(io->Page("MsgTs"));
  QApplication::processEvents();
  const auto msg = CheckPageLayout(io->Page("MsgTs"), "Io_MsgTs");
  EXPECT_TRUE(msg.empty()) << ::testing::PrintToString(msg);
}

// A line grid whose saved layout lacks Amt gets it appended, editable, logged once; the next
// showing finds it in the layout saved at close.
TEST_F(IoShellTest, MissingNewerColumnIsAppendedAndLoggedOnce) {
  Start();
  AddCashCompany("1", "青松");
  io = IoForm = new TIoForm;
  TsDbColumn c;
  c.FieldName = "CoNo";
  io->IoChkrDg->SetColumns({c});
  const std::string line = "出納增加顯示欄位 IoChkrDg AMT Amt";
  Show();
  EXPECT_EQ(LogLines(line), 1);
  const int at = io->IoChkrDg->ColumnIndexOf("Amt");
  ASSERT_GE(at, 0);
  EXPECT_EQ(io->IoChkrDg->Columns()[at].TitleCaption, "Amt");
  EXPECT_FALSE(io->IoChkrDg->Columns()[at].ReadOnly);
  EXPECT_EQ(LogLines("IoChkrDg PRICE"), 1);
  io->reject();
  Show();
  EXPECT_EQ(LogLines(line), 1);
  EXPECT_EQ(LogLines("IoDg "), 0);
}

// 訊息存成文字檔 proposes the day's name and writes the memo in Big5 with CR LF; Cancel writes
// nothing.
TEST_F(IoShellTest, MessageMemoSavedAsText) {
  SetUtilClock([] { return QDateTime(QDate(2020, 6, 30), QTime(9, 0)); });
  Start();
  AddCashCompany("1", "青松");
  Show();
  io->MsgMo->setPlainText("第一行\n第二行");
  (*dlg).CancelInput();
  io->MsgMo2TextBn->click();
  ASSERT_FALSE((*dlg).Log().empty());
  EXPECT_EQ((*dlg).Log().back().proposed, "Msg1090630.txt");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(start.Dir + "/Msg.txt")));
  (*dlg).Type("Msg.txt");
  io->MsgMo2TextBn->click();
  QFile f(QString::fromStdString(start.Dir + "/Msg.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), codec::Utf8ToBig5("第一行\r\n第二行\r\n"));
}

// 公司 shows the company rows with an editable cash account, 科目 the pair's chart, 說明 the
// help texts; each page fits.
TEST_F(IoShellTest, MaintenancePagesShowTheirTables) {
  Start();
  AddCashCompany("1", "青松");
  AddRow("Ano.DB", {{"CoNo", "2"}, {"Tp", "A"}, {"科目", "1101"}, {"科目名稱", "別家"}});
  AddRow("Doc.DB", {{"摘要", "出納憑單"}});
  Show();
  EXPECT_EQ(ac->Co_.RecordCount(), 1);
  const int cash = io->IoCoDg->ColumnIndexOf("CashAcno");
  ASSERT_GE(cash, 0);
  EXPECT_FALSE(io->IoCoDg->Columns()[cash].ReadOnly);
  EXPECT_EQ(dm->Ano_.RecordCount(), 1);
  EXPECT_TRUE(dm->Doc_.Active());
  EXPECT_EQ(dm->Doc_.RecordCount(), 1);
  EXPECT_EQ(LogLines("出納增加顯示欄位 IoCoDg CASHACNO"), 0);
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  for (const char* name : {"CoTs", "AnoTs", "DocTs", "QryTs"}) {
    io->ManPgc->setCurrentWidget(io->Page(name));
    QApplication::processEvents();
    const auto problems = CheckPageLayout(io->Page(name), std::string("Io_") + name);
    EXPECT_TRUE(problems.empty()) << name << ": " << ::testing::PrintToString(problems);
  }
}
