// The settings page 設定: money decimals, the date-range guard, the fiscal-year options and
// leaving the page, papers, paper bin, the column calculator, the window font, the printer
// report; and the page's fit at 1280 × 800 with its screenshot.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/settings/TransFormFixture.h"

namespace {

struct BatchPageTest : TransFormTest {
  void SetUp() override {
    TransFormTest::SetUp();
    Open();
    // Shown, so that clicks land on laid-out controls.
    form->resize(1280, 800);
    form->Pgc->setCurrentWidget(form->Page("WkTs"));
    form->WkPgc->setCurrentWidget(form->Page("BatchTs"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void Enter(const char* edit) { QTest::keyClick(Get<QLineEdit>(edit), Qt::Key_Return); }
  void Leave() { form->WkPgc->setCurrentWidget(form->Page("PwdTs")); }
  // A check or radio box takes clicks on its mark and caption only: click near its left end.
  static void ClickAt(QWidget* w) {
    const bool box = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, box ? QPoint(6, w->height() / 2) : w->rect().center());
  }
  void Click(const char* name) { ClickAt(Get<QWidget>(name)); }
  void ClickItem(const char* group, int index) { ClickAt(Get<TsRadioGroup>(group)->Button(index)); }
  // The memos of the message page (made here when that page is not filled yet).
  QPlainTextEdit* Memo(const char* name) {
    if (auto* m = form->findChild<QPlainTextEdit*>(name)) return m;
    auto* m = new QPlainTextEdit(form->Page("MatnPgc_MsgTs"));
    m->setObjectName(name);
    return m;
  }
};

TEST_F(BatchPageTest, MoneyDecimalsAtEveryKey) {
  struct Case {
    const char* typed;
    int roundMnyd;
    const char* fmt;
    const char* mask;
  };
  const Case cases[] = {{"2", 2, "%.2n", ",0.00"}, {"9", 9, "%.0n", ",0"}, {"-1", 0, "%.0n", ",0"},
                        {"6", 6, "%.6n", ",0.000000"}, {"x", 0, "%.0n", ",0"}, {"0", 0, "%.0n", ",0"}};
  for (const Case& c : cases) {
    QLineEdit* ed = Get<QLineEdit>("RoundMnydEd");
    ed->clear();
    QTest::keyClicks(ed, c.typed);
    Enter("RoundMnydEd");
    EXPECT_EQ(RoundMnyd, c.roundMnyd) << c.typed;
    EXPECT_EQ(MnyFmt, c.fmt) << c.typed;
    EXPECT_EQ(MnyMask, c.mask) << c.typed;
    EXPECT_EQ(Read("Init", "RoundMnyd"), std::to_string(c.roundMnyd)) << c.typed;
  }
  // The key handler reads the text before the key: "3" typed alone has not yet taken effect.
  QLineEdit* ed = Get<QLineEdit>("RoundMnydEd");
  ed->clear();
  QTest::keyClicks(ed, "3");
  EXPECT_EQ(RoundMnyd, 0);
  // Leaving the page applies it as Enter would.
  Leave();
  EXPECT_EQ(RoundMnyd, 3);
  EXPECT_EQ(MnyFmt, "%.3n");
}

TEST_F(BatchPageTest, DateRangeGuard) {
  SetText("ChkDateRange1Ed", "1090101");
  SetText("ChkDateRange2Ed", "1091231");
  Click("DateRangeChk");
  ASSERT_TRUE(DateRangeOn);
  EXPECT_EQ(Text("ChkDateRange1Ed"), " 1090101");
  EXPECT_EQ(Text("ChkDateRange2Ed"), " 1091231");
  struct Case {
    const char* date;
    bool ok;
    const char* message;
  };
  const Case cases[] = {{"1081231", false, "日期範圍防誤檢查 :  1081231 <  1090101"},
                        {"1091231", true, ""},
                        {"1090101", true, ""},
                        {" 1090615", true, ""},
                        {"1100101", false, "日期範圍防誤檢查 :  1100101 >  1091231"}};
  for (const Case& c : cases) {
    ClearMessages();
    EXPECT_EQ(form->CheckDateRange(c.date), c.ok) << c.date;
    const auto shown = Messages();
    if (c.ok)
      EXPECT_TRUE(shown.empty()) << c.date;
    else
      EXPECT_EQ(shown, std::vector<std::string>{c.message}) << c.date;
  }
  // Clearing the box switches the guard off at once; the bounds stay and are stored.
  Click("DateRangeChk");
  EXPECT_FALSE(DateRangeOn);
  EXPECT_TRUE(form->CheckDateRange("1081231"));
  EXPECT_EQ(Text("ChkDateRange1Ed"), " 1090101");
  Close();
  EXPECT_EQ(Read("Init", "ChkDateRange1Ed"), " 1090101");
  EXPECT_EQ(Read("Init", "DateRangeChk"), "FALSE");
}

TEST_F(BatchPageTest, DateRangeBoundsByEnter) {
  Click("DateRangeChk");  // defaults "  880101" to " 1021231"
  ASSERT_TRUE(DateRangeOn);
  SetText("ChkDateRange1Ed", "1090101");
  Enter("ChkDateRange1Ed");
  EXPECT_TRUE(DateRangeOn);
  EXPECT_EQ(DateRangeFrom, " 1090101");
  // An invalid bound: the date message, the guard off, the old bound kept.
  SetText("ChkDateRange2Ed", "1091399");
  Enter("ChkDateRange2Ed");
  EXPECT_FALSE(DateRangeOn);
  EXPECT_EQ(DateRangeTo, " 1021231");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Wrong Date [1091399]"});
  // Other keys do nothing.
  ClearMessages();
  QTest::keyClick(Get<QLineEdit>("ChkDateRange2Ed"), Qt::Key_A);
  EXPECT_TRUE(Messages().empty());
  SetText("ChkDateRange2Ed", "1091231");
  Enter("ChkDateRange2Ed");
  EXPECT_TRUE(DateRangeOn);
  EXPECT_EQ(DateRangeTo, " 1091231");
  // With the box clear, Enter takes the bound but leaves the guard off.
  Click("DateRangeChk");
  Enter("ChkDateRange1Ed");
  EXPECT_FALSE(DateRangeOn);
}

TEST_F(BatchPageTest, YearOptionsExcludeEachOther) {
  QCheckBox* cal = Get<QCheckBox>("Ac_YearTransChk");
  QCheckBox* aug = Get<QCheckBox>("Ac_YearTrans87Chk");
  QCheckBox* cus = Get<QCheckBox>("Ac_YearTransCustomChk");
  Click("Ac_YearTransChk");  // clearing the calendar year frees the other two
  EXPECT_FALSE(cal->isChecked());
  EXPECT_TRUE(aug->isEnabled() && cus->isEnabled());
  Click("Ac_YearTrans87Chk");
  EXPECT_TRUE(aug->isChecked());
  EXPECT_FALSE(cal->isEnabled() || cus->isEnabled());
  EXPECT_FALSE(cal->isChecked() || cus->isChecked());
  Click("Ac_YearTrans87Chk");
  EXPECT_TRUE(cal->isEnabled() && cus->isEnabled());
  std::string first, last;
  ASSERT_TRUE(form->Get_AcYear_FirstLastDay(" 1090315", first, last));
  EXPECT_EQ(first, "");  // no option ticked
}

TEST_F(BatchPageTest, CustomStartMonthWhenLeaving) {
  struct Case {
    const char* typed;
    bool on;
    const char* edit;
    const char* endLabel;
    const char* message;
  };
  const Case cases[] = {{"1", true, "01", "12", ""},
                        {"8", true, "08", "07", ""},
                        {" 12", true, "12", "11", ""},
                        {"13", false, "13", "", "自訂年度起始月份錯誤:[13]"},
                        {"", false, "", "", "自訂年度起始月份錯誤:[]"}};
  for (const Case& c : cases) {
    form->WkPgc->setCurrentWidget(form->Page("BatchTs"));
    if (Ticked("Ac_YearTransChk")) Click("Ac_YearTransChk");
    if (!Ticked("Ac_YearTransCustomChk")) Click("Ac_YearTransCustomChk");
    SetText("Ac_YearTransCustom_BeginMonEd", c.typed);
    ClearMessages();
    Leave();
    EXPECT_EQ(Ticked("Ac_YearTransCustomChk"), c.on) << c.typed;
    EXPECT_EQ(Text("Ac_YearTransCustom_BeginMonEd"), c.edit) << c.typed;
    EXPECT_EQ(Text("Ac_YearTransCustom_EndMonLb"), c.endLabel) << c.typed;
    if (c.on) {
      EXPECT_EQ(CustomYearStartMon, c.edit) << c.typed;
      EXPECT_EQ(CustomYearEndMon, c.endLabel) << c.typed;
      EXPECT_TRUE(Messages().empty()) << c.typed;
      EXPECT_FALSE(Get<QCheckBox>("Ac_YearTransChk")->isEnabled()) << c.typed;
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.typed;
      EXPECT_TRUE(Get<QCheckBox>("Ac_YearTransChk")->isEnabled()) << c.typed;
    }
  }
  // The window's month tests follow the page.
  form->WkPgc->setCurrentWidget(form->Page("BatchTs"));
  Click("Ac_YearTransCustomChk");
  SetText("Ac_YearTransCustom_BeginMonEd", "4");
  Leave();
  EXPECT_TRUE(form->IsAcYearFirstMonth(" 10904"));
  EXPECT_TRUE(form->IsAcYearLastMonth(" 11003"));
  EXPECT_FALSE(form->IsAcYearFirstMonth(" 11001"));
  std::string first, last;
  ASSERT_TRUE(form->Get_AcYear_FirstLastDay(" 1090315", first, last));
  EXPECT_EQ(first, " 1080401");
  EXPECT_EQ(last, " 1090331");
}

TEST_F(BatchPageTest, ReceiptPapersWithTwoParts) {
  // Without 兩聯 every paper stays as chosen.
  ClickItem("Receipt_PaperRg", 4);
  EXPECT_EQ(ReceiptPaperName, "A5");
  EXPECT_EQ(ReceiptPaperIdx, 4);
  // Ticking 兩聯 moves the current paper at once; clearing it changes nothing.
  Click("ReceiptA2Chk");
  EXPECT_EQ(ReceiptPaperName, "A4");
  EXPECT_EQ(Get<TsRadioGroup>("Receipt_PaperRg")->ItemIndex(), 3);
  struct Case {
    int clicked;
    const char* paper;
    int index;
  };
  for (const Case& c : {Case{0, "Letter", 1}, Case{2, "A4", 3}, Case{4, "A4", 3}, Case{1, "Letter", 1}}) {
    ClickItem("Receipt_PaperRg", c.clicked);
    EXPECT_EQ(ReceiptPaperName, c.paper) << c.clicked;
    EXPECT_EQ(ReceiptPaperIdx, c.index) << c.clicked;
    EXPECT_EQ(Get<TsRadioGroup>("Receipt_PaperRg")->ItemIndex(), c.index) << c.clicked;
  }
  Click("ReceiptA2Chk");
  EXPECT_EQ(ReceiptPaperName, "Letter");
  // 郵寄標籤 re-applies the receipt rule only.
  Click("ReceiptA2Chk");
  Get<TsRadioGroup>("Receipt_PaperRg")->SetItemIndex(0);
  ClickItem("AdrsRpt_PaperRg", 0);
  EXPECT_EQ(ReceiptPaperName, "Letter");
  EXPECT_EQ(Get<TsRadioGroup>("AdrsRpt_PaperRg")->ItemIndex(), 0);
  // The voucher and general papers take the chosen item's text.
  ClickItem("AcRep_PaperRg", 4);
  EXPECT_EQ(AcRepPaperName, "A5");
  ClickItem("PaperRg", 3);
  EXPECT_EQ(PaperName, "A4");
}

TEST_F(BatchPageTest, PaperBin) {
  struct Case {
    int item;
    const char* edit;
    int bin;
  };
  for (const Case& c : {Case{0, "", 0}, Case{1, "", 7}, Case{2, "", 4}, Case{3, "3", 3}, Case{3, "a", 7},
                        Case{3, "", 7}}) {
    SetText("OutBinEd", c.edit);
    ClickItem("AcRep_OutBinRg", c.item);
    EXPECT_EQ(OutBin, c.bin) << c.item << c.edit;
  }
  // Leaving the page applies the edit's current number.
  SetText("OutBinEd", "11");
  Leave();
  EXPECT_EQ(OutBin, 11);
}

TEST_F(BatchPageTest, ColumnCalculator) {
  Click("AcRep_Left_CalcBn");
  EXPECT_EQ(Text("AcRep_No_LeftEd"), "44.8");
  EXPECT_EQ(Text("AcRep_Note_LeftEd"), "60.2");
  EXPECT_EQ(Text("AcRep_Dmny_LeftEd"), "134.4");
  EXPECT_EQ(Text("AcRep_Cmny_LeftEd"), "159.5");
  EXPECT_TRUE(Messages().empty());
  // 中一刀 is 215.9 mm wide; less 10 + 10 margins the band is 195.9.
  EXPECT_DOUBLE_EQ(form->AcRepBandWidth(), 195.9);

  // Unit price and quantity columns follow the memo when ticked.
  Click("AcRep_Price_Chk");
  Click("AcRep_Amt_Chk");
  SetText("AcRep_Price_WidthEd", "10");
  SetText("AcRep_Amt_WidthEd", "8");
  Click("AcRep_Left_CalcBn");
  EXPECT_EQ(Text("AcRep_Price_LeftEd"), "134.4");
  EXPECT_EQ(Text("AcRep_Amt_LeftEd"), "144.5");
  EXPECT_EQ(Text("AcRep_Dmny_LeftEd"), "152.6");
  EXPECT_EQ(Text("AcRep_Cmny_LeftEd"), "177.7");
  // Past the band: the message, and the values stay as computed.
  EXPECT_EQ(Messages(), std::vector<std::string>{"欄位末端[202.70] 超出 報表可列印寬度[195.90]"});

  // A5 lies landscape: 210 wide.
  ClearMessages();
  ClickItem("AcRep_PaperRg", 4);
  SetText("AcRep_LeftMarginEd", "x");  // not a number counts as 0
  EXPECT_DOUBLE_EQ(form->AcRepBandWidth(), 200);
  Click("AcRep_Amt_Chk");
  Click("AcRep_Left_CalcBn");
  EXPECT_EQ(Text("AcRep_Cmny_LeftEd"), "169.6");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(BatchPageTest, WindowFont) {
  QPlainTextEdit* msg = Memo("MsgMo");
  QFont f = form->font();
  f.setPointSize(15);
  f.setBold(true);
  (**dialogs).PickFont(f.toString().toStdString());
  Click("AppFontBn");
  EXPECT_EQ(form->font().pointSize(), 15);
  EXPECT_EQ(Get<QLineEdit>("RoundMnydEd")->font().pointSize(), 15);  // the controls follow
  const std::string line = msg->toPlainText().toStdString();
  EXPECT_EQ(line.rfind("TransForm.Font : ", 0), 0u) << line;
  EXPECT_NE(line.find(",15,1000,"), std::string::npos) << line;
  // Cancel keeps the font.
  (**dialogs).PickFont(std::nullopt);
  Click("AppFontBn");
  EXPECT_EQ(form->font().pointSize(), 15);
  Close();
  EXPECT_NE(Read("TransForm", "Font").find(",15,1000,"), std::string::npos);
}

TEST_F(BatchPageTest, PrinterReport) {
  QPlainTextEdit* calc = Memo("CalcMo");
  QPlainTextEdit* msg = Memo("MsgMo");
  calc->setPlainText("old");
  msg->setPlainText("old");
  (**dialogs).PickPrinter(std::nullopt);
  Click("AcRep_OutbinBn");
  EXPECT_TRUE(calc->toPlainText().isEmpty());
  EXPECT_TRUE(msg->toPlainText().isEmpty());

  (**dialogs).PickPrinter("");
  Click("AcRep_OutbinBn");
  const QStringList lines = calc->toPlainText().split('\n');
  const std::vector<std::string> heads = {
      "Papersize = ", "Paper tray = ", "Orientation = ", "",  // the device name
      "dmDeviceName: ", "dmSpecVersion: ", "dmDriverVersion: ", "dmSize: ", "dmDriverExtra: ", "dmFields: ",
      "dmOrientation: ", "dmPaperSize: ", "dmPaperLength: ", "dmPaperWidth: ", "dmScale: ", "dmCopies: ",
      "dmDefaultSource: ", "dmPrintQuality: ", "dmColor: ", "dmDuplex: ", "dmYResolution: ", "dmTTOption: ",
      "dmCollate: ", "dmFormName: ", "dmLogPixels: ", std::string(52, '-'), "Name: ", "Environment: ",
      "DriverPath: ", "DataFile: ", "ConfigFile: ", "Port=", std::string(52, '-'), "Landscape = ",
      "Rotation for Landscape = ", "Duplex = ", std::string(52, '-')};
  ASSERT_GE(lines.size(), static_cast<qsizetype>(heads.size()));
  for (size_t i = 0; i < heads.size(); ++i)
    EXPECT_EQ(lines[static_cast<qsizetype>(i)].toStdString().rfind(heads[i], 0), 0u) << i << " " << heads[i];
  const QStringList m = msg->toPlainText().split('\n');
  ASSERT_GE(m.size(), 5);
  EXPECT_EQ(m[0].toStdString(), std::string(52, '-'));
  EXPECT_EQ(m[1].toStdString(), "紙匣編號：");
  EXPECT_TRUE(m.contains("Resolutions"));
  EXPECT_EQ(m.last().toStdString(), std::string(52, '-'));
}

TEST_F(BatchPageTest, PrintersBox) {
  QComboBox* box = Get<QComboBox>("PrintersBox");
  if (box->count() == 0) {
    EXPECT_EQ(box->placeholderText().toStdString(), "未安裝印表機");
    EXPECT_EQ(box->currentIndex(), -1);
  } else {
    EXPECT_EQ(CurrentPrinterName, box->currentText().toStdString());
  }
  Click("UsbPrinterChk");
  EXPECT_TRUE(UsbPrinter);
  Click("UsbPrinterChk");
  EXPECT_FALSE(UsbPrinter);
}

TEST_F(BatchPageTest, RepairButtonsAndControlsExist) {
  for (auto [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Ac_OkChkBn", "傳票借貸平衡檢查"},
           {"Fill_TransYmBn", "傳票分錄:補填傳票年月欄位"},
           {"AcChkr_AcYmBn", "傳票分錄:將[傳票年月]與[傳票]同步"},
           {"AcRep_Left_CalcBn", "重算"},
           {"AppFontBn", "非視窗字型設定"},
           {"AcRep_OutbinBn", "印表機訊息"}})
    EXPECT_EQ(Get<QPushButton>(name)->text().toStdString(), caption) << name;
  EXPECT_FALSE(Get<QCheckBox>("AutoImeChk")->isVisibleTo(form.get()));
  EXPECT_FALSE(Get<QCheckBox>("AutoImeChk")->isEnabled());
  // Controls holding keys on pages filled later sit on their own pages.
  struct On {
    const char* control;
    const char* page;
  };
  for (const On& o : std::initializer_list<On>{{"AcRep_DupChk", "AcChkrTs"},
                                               {"AcRep_WrapChk", "AcChkrTs"},
                                               {"DailyRep_RepDateChk", "DailyTs"},
                                               {"AcCalc_DayChk", "RptAjuTs"},
                                               {"RsDetail_TitleEd", "ReportTs"},
                                               {"Flow_CalcRg", "FlowTs"},
                                               {"Flow_New_FlowTpEd", "FlowTs"},
                                               {"Flow_GenNo_Chk", "FlowTs"},
                                               {"Flow_FlowNo_LenEd", "FlowTs"}}) {
    QWidget* w = Get<QWidget>(o.control);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(form->Page(o.page)->isAncestorOf(w)) << o.control;
  }
}

// Makes the page the shown one of its page control and of every page control above it.
void ShowPage(QWidget* page) {
  for (QWidget* w = page; w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
      if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
  QApplication::processEvents();
}

// The shared layout check of the page (its screenshot goes to the build folder); returns the
// number of controls the page shows, so a test also sees that they are there.
int CheckPageFits(TTransForm& form, const char* pageName) {
  QWidget* page = form.Page(pageName);
  ShowPage(page);
  const auto problems = CheckPageLayout(page, std::string("ledger_settings_") + pageName);
  EXPECT_TRUE(problems.empty()) << pageName << ": " << ::testing::PrintToString(problems);
  int shown = 0;
  for (QWidget* w : page->findChildren<QWidget*>())
    if (w->isVisibleTo(page)) ++shown;
  return shown;
}

TEST_F(BatchPageTest, PageFitsAt1280x800) { EXPECT_GT(CheckPageFits(*form, "BatchTs"), 150); }

// The boxes this unit puts on pages that other units fill.
TEST_F(BatchPageTest, StoredControlsOnOtherPagesFit) {
  for (const char* page : {"AcChkrTs", "DailyTs", "RptAjuTs", "ReportTs", "FlowTs"})
    EXPECT_GE(CheckPageFits(*form, page), 2) << page;
}

}  // namespace
