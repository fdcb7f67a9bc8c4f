// The ledger window's stored settings: defaults of a first run, the keys written at close,
// keys the window only reads, the steps after loading, fonts and the round trip of every key.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTabWidget>

#include <set>

#include "tests/ledger/settings/TransFormFixture.h"

namespace {

// Runs the ledger window against its settings file: a test stores keys with Write, builds the
// window with Open, compares controls and global variables, and after Close looks at the file with
// Read or opens the window again. Loading fills both the controls and global print values such as
// OutBin and ReceiptTp. Those globals outlive the window, so several tests put them back by hand
// at their end, and a new test that changes one should do the same.
TEST_F(TransFormTest, FirstRunShowsTheDefaults) {
  Open();
  struct Ed {
    const char* name;
    const char* text;
  };
  // Edits are compared as text, so the number format counts as well: "10" and "10.0" would differ.
  // With no stored keys, each value here is what loading or the page design supplies.
  for (const Ed& e : std::initializer_list<Ed>{{"AcRep_TopMarginEd", "9.91"},    {"AcRep_BottomMarginEd", "9.91"},
                                               {"AcRep_LeftMarginEd", "10"},     {"AcRep_RightMarginEd", "10"},
                                               {"AcRep_Name_LeftEd", "2.1"},     {"AcRep_Name_WidthEd", "42.6"},
                                               {"AcRep_No_LeftEd", "45.8"},      {"AcRep_No_WidthEd", "15.3"},
                                               {"AcRep_Note_LeftEd", "62.2"},    {"AcRep_Note_WidthEd", "74.1"},
                                               {"AcRep_Price_LeftEd", "0"},      {"AcRep_Amt_WidthEd", "0"},
                                               {"AcRep_SpaceEd", "0.1"},         {"AcRep_Dmny_LeftEd", "137.3"},
                                               {"AcRep_Cmny_LeftEd", "162.5"},   {"AcRep_Cmny_WidthEd", "25"},
                                               {"AcRep_LinesPerPageEd", "9"},    {"Acrep_LineHeightEd", "6.4"},
                                               {"DetailRep_LeftMarginEd", "5.08"}, {"DailyRep_LeftMarginEd", "5.08"},
                                               {"ChkDateRange1Ed", "  880101"},  {"ChkDateRange2Ed", " 1021231"},
                                               {"Paper_BottomMarginEd", "10"},   {"ReceiptB_HighEd", "889"},
                                               {"Flow_New_FlowTpEd", ""},        {"Flow_FlowNo_LenEd", ""},
                                               {"RsDetail_TitleEd", "年度流量明細表"},
                                               {"Ac_YearTransCustom_BeginMonEd", ""},
                                               {"AcYearsEd", "102,101,100,99,98,97"},
                                               {"RepAL_AcNoLeftEd", "6"},        {"RepAL_MnyLeftEd", "67"},
                                               {"RepAR_AcNoLeftEd", "108"},      {"RepAR_MnyLeftEd", "169"},
                                               {"RepB_MnyLeftEd", "83"},         {"RepB_MnyWIdthEd", "38"},
                                               {"RepB_RMnyLeftEd", "138"},       {"RepB_OffsetEd", "5"},
                                               {"TkRep_UpSpaceEd", "6"},         {"TkRep_LengthEd", "171"},
                                               {"TkRep_WidthEd", "220"}})
    EXPECT_EQ(Text(e.name), e.text) << e.name;
  struct Box {
    const char* name;
    bool ticked;
  };
  // Defaults go both ways, so a box missing from the file must get its own default and not simply
  // end up clear.
  for (const Box& b : std::initializer_list<Box>{{"AcRep_Price_Chk", false},       {"AcRep_DupChk", false},
                                                 {"AcRep_WrapChk", false},         {"AcRep_FrameChk", false},
                                                 {"DetailRep_PrnDateCheck", true}, {"DetailRep_ForceNewPageCheck", true},
                                                 {"DailyRep_RepDateChk", true},    {"DateRangeChk", false},
                                                 {"AcRmnyChk", false},             {"UsbPrinterChk", false},
                                                 {"ReceiptA2Chk", false},          {"Rep_PrnDateChk", true},
                                                 {"Ac_YearTransChk", true},        {"Ac_YearTrans87Chk", false},
                                                 {"Ac_YearTransCustomChk", false}, {"AcCalc_DayChk", true},
                                                 {"Flow_GenNo_Chk", false},        {"ARep_Title12Chk", true},
                                                 {"noPreviewChk", false}})
    EXPECT_EQ(Ticked(b.name), b.ticked) << b.name;
  struct Rg {
    const char* name;
    int index;
  };
  // Indexes start at 0. They have to agree with the paper names checked below: AcRep_PaperRg 0
  // goes with "中一刀", PaperRg 1 with "Letter".
  for (const Rg& r : std::initializer_list<Rg>{{"AcRep_PaperRg", 0}, {"PaperRg", 1}, {"Receipt_PaperRg", 1},
                                               {"AdrsRpt_PaperRg", 1}, {"AcRep_OutBinRg", 0}, {"ExcelRg", 1},
                                               {"Flow_CalcRg", 1}})
    EXPECT_EQ(Get<TsRadioGroup>(r.name)->ItemIndex(), r.index) << r.name;
  // The fiscal-year rule: the calendar year is on, the other two off and disabled.
  EXPECT_TRUE(Get<QCheckBox>("Ac_YearTransChk")->isEnabled());
  EXPECT_FALSE(Get<QCheckBox>("Ac_YearTrans87Chk")->isEnabled());
  EXPECT_FALSE(Get<QCheckBox>("Ac_YearTransCustomChk")->isEnabled());

  // The globals are checked apart from the controls because an edit can show the right text while
  // the variable behind it was not set by the loading steps.
  EXPECT_EQ(AcRepLinesPerPage, 9);
  EXPECT_EQ(AcRepPaperName, "中一刀");
  EXPECT_EQ(PaperName, "Letter");
  EXPECT_EQ(ReceiptPaperName, "Letter");
  EXPECT_EQ(ReceiptPaperIdx, 1);
  EXPECT_EQ(ReceiptTp, "1");
  EXPECT_EQ(RepTp_Trans, "A");
  EXPECT_EQ(FlowNoLabelLeft, 10);
  EXPECT_EQ(AcNoLength, 4);
  EXPECT_DOUBLE_EQ(PieceNoTLbTop, 14.8);
  EXPECT_DOUBLE_EQ(PieceNoLbWidth, 31.8);
  EXPECT_TRUE(DetailRepNeedFoot && DailyRepNeedFoot && RmnyRepNeedFoot);
  EXPECT_EQ(OutBin, 0);
  EXPECT_FALSE(DateRangeOn);
  // A first run with no keys must load without any message to the user.
  EXPECT_TRUE(Messages().empty());
}

// Compares the file with the table in both directions: each listed key must have been written, and
// a key found in a listed section but not in the table fails too. Whoever adds or drops a stored
// setting has to change the table along with it.
TEST_F(TransFormTest, FirstCloseWritesEveryWrittenKeyAndNoReadOnlyOne) {
  Open();
  Close();
  // These are the key names in the file, which often differ from the control names:
  // DetailRep_ForceNewPageCheck is stored as "ForceNewPage". Spellings such as
  // "Paper_BottomMargine" must stay as they are, since a renamed key would no longer find the
  // value in settings files already written.
  const std::map<std::string, std::vector<std::string>> written = {
      {"TransForm", {"Font"}},
      {"AcRep",
       {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin", "Name_Left", "Name_Width", "No_Left", "No_Width",
        "Note_Left", "Note_Width", "Price_Left", "Price_Width", "Price_Chk", "Amt_Left", "Amt_Width", "Amt_Chk",
        "Space", "Dmny_Left", "Dmny_Width", "Cmny_Left", "Cmny_Width", "LinesPerPage", "LineHeight",
        "AcRep_PaperRg_i", "AcRep_InputTpChk", "AcRep_FrameChk", "AcRep_FlowNoChk", "AcRep_FlowNameChk",
        "AcRep_DupChk", "AcRep_WrapChk", "AcRep_PieceNo_RightChk", "AcRep_AcYmNoChk", "AcRep_OutBinRg",
        "Font_Title", "Font"}},
      {"DetailRep", {"DetailRep_PrnDateCheck", "ForceNewPage", "LeftMargin", "Font_Title", "Font"}},
      {"DailyRep", {"DailyRep_RepDateChk", "LeftMargin"}},
      {"Init",
       {"DateRangeChk", "ChkDateRange1Ed", "ChkDateRange2Ed", "AcRmnyChk", "AcRep_IndentChk",
        "AcRep_PieceNoClearChk", "AcFlow_CalcRg", "AdrsRpt_PaperRg", "UsbPrinter", "AutoIme", "PaperRg_i",
        "Paper_BottomMargine", "Receipt_PaperRg_i", "ReceiptA2Chk", "ReceiptNoChk", "ReceiptB_High",
        "Flow_New_FlowTp", "Flow_GenNo_Chk", "Flow_FlowNo_Len", "RsDetail_Title", "ExcelRg", "Rep_PrnDateChk",
        "Ac_YearTransChk", "Ac_YearTrans87Chk", "Ac_YearTransCustomChk", "Ac_YearTransCustom_BeginMon",
        "CalendarYear", "AcCalc_DayChk", "AcNo_Length", "CoName", "CoFullName", "RepTitle", "RepFoot"}},
      {"ARep",
       {"RepAL_AcNoLeft", "RepAL_AcNoWidth", "RepAL_MnyLeft", "RepAL_MnyWidth", "RepAL_RMnyLeft",
        "RepAL_RMnyWidth", "RepAL_Offset", "RepAR_AcNoLeft", "RepAR_AcNoWidth", "RepAR_MnyLeft", "RepAR_MnyWidth",
        "RepAR_RMnyLeft", "RepAR_RMnyWidth", "RepAR_Offset", "RepB_AcNoLeft", "RepB_AcNoWidth", "RepB_MnyLeft",
        "RepB_MnyWidth", "RepB_RMnyLeft", "RepB_RMnyWidth", "RepB_Offset"}},
  };
  TMyRegistry ini(IniFileName);
  ini.Open();
  for (const auto& [section, keys] : written) {
    const std::vector<std::string> inFile = ini.SectionKeys(section);
    // The set serves the lookup of expected keys; the vector is walked again below to find
    // unexpected ones.
    const std::set<std::string> have(inFile.begin(), inFile.end());
    for (const std::string& k : keys) EXPECT_TRUE(have.count(k)) << section << "/" << k;
    for (const std::string& k : inFile)
      EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << "unexpected " << section << "/" << k;
  }
  // The loop above visits only the sections in the table, so a section that must not appear needs
  // its own check.
  EXPECT_FALSE(ini.SectionExists("RmnyRep"));
  // The samples fix the stored form of the values: numbers as the edit shows them, ticks as
  // "TRUE", a radio group as its index, and a font as name, size, four flag digits and colour.
  EXPECT_EQ(ini.ReadString("AcRep", "Name_Width", ""), "42.6");
  EXPECT_EQ(ini.ReadString("Init", "Paper_BottomMargine", ""), "10");
  EXPECT_EQ(ini.ReadString("Init", "Ac_YearTransChk", ""), "TRUE");
  EXPECT_EQ(ini.ReadString("Init", "PaperRg_i", ""), "1");
  EXPECT_EQ(ini.ReadString("AcRep", "Font", ""), "Arial,11,0000,clBlack");
  EXPECT_EQ(ini.ReadString("DetailRep", "Font_Title", ""), "新細明體,16,0000,clBlack");
  ini.Close();
}

// Some keys are meant to be set in the file only. The window must load them, yet never write its
// own idea of them back.
TEST_F(TransFormTest, KeysTheWindowOnlyReadsSurviveCloses) {
  Write("Init", "ReceiptTp", "qzvn");
  Write("Init", "RepTp_Trans", "B");
  Write("Init", "FlowNo_Label_Left", "25");
  Write("AcRep", "PieceNoLb_Left", "30.5");
  Write("AcRep", "AcRep_PieceNo_Coordinate", "true");
  Write("DailyRep", "NeedFoot", "FALSE");
  // Three rounds are run because a key dropped or altered by one close would show up at the next
  // open.
  for (int run = 0; run < 3; ++run) {
    Open();
    EXPECT_EQ(ReceiptTp, "qzvn");
    EXPECT_EQ(RepTp_Trans, "B");
    EXPECT_EQ(FlowNoLabelLeft, 25);
    EXPECT_DOUBLE_EQ(PieceNoLbLeft, 30.5);
    EXPECT_TRUE(AcRepPieceNoCoordinate);
    EXPECT_FALSE(DailyRepNeedFoot);
    // Closing must not pick up the variables' current values; the file still has to hold "qzvn"
    // and "B" afterwards.
    ReceiptTp = RepTp_Trans = "changed in the run";
    Close();
    EXPECT_EQ(Read("Init", "ReceiptTp"), "qzvn");
    EXPECT_EQ(Read("Init", "RepTp_Trans"), "B");
  }
  // These variables outlive the test, so they return to their usual values;
  // FirstRunShowsTheDefaults, for one, expects FlowNoLabelLeft 10 and RepTp_Trans "A".
  DailyRepNeedFoot = true;
  AcRepPieceNoCoordinate = false;
  PieceNoLbLeft = 25.1;
  FlowNoLabelLeft = 10;
  ReceiptTp = "1";
  RepTp_Trans = "A";
}

// Loading turns the stored month into two digits and works out the end month as the one before it:
// "8" gives "08" and "07", " 1" gives "01" and "12". A month that is no number from 1 to 12
// switches the option off and leaves the edit empty.
TEST_F(TransFormTest, CustomStartMonthAfterLoading) {
  struct Case {
    const char* stored;
    bool customOn;
    const char* edit;
    const char* endLabel;
    const char* startMon;
    const char* endMon;
  };
  const Case cases[] = {{"13", false, "", "", "", ""}, {"x", false, "", "", "", ""},
                        {"8", true, "08", "07", "08", "07"}, {" 1", true, "01", "12", "01", "12"}};
  for (const Case& c : cases) {
    // Cleared for each case, as values left by an earlier case or test would otherwise hide
    // whether this load set them.
    CustomYearStartMon.clear();
    CustomYearEndMon.clear();
    // The calendar option is on by default and takes precedence over the custom one, so it has to
    // be stored as off for the custom month to be looked at.
    Write("Init", "Ac_YearTransChk", "FALSE");
    Write("Init", "Ac_YearTransCustomChk", "TRUE");
    Write("Init", "Ac_YearTransCustom_BeginMon", c.stored);
    Open();
    EXPECT_EQ(Ticked("Ac_YearTransCustomChk"), c.customOn) << c.stored;
    EXPECT_EQ(Text("Ac_YearTransCustom_BeginMonEd"), c.edit) << c.stored;
    EXPECT_EQ(Text("Ac_YearTransCustom_EndMonLb"), c.endLabel) << c.stored;
    EXPECT_EQ(CustomYearStartMon, c.startMon) << c.stored;
    EXPECT_EQ(CustomYearEndMon, c.endMon) << c.stored;
    // Off: the other two options are free; on: they are cleared and disabled.
    EXPECT_EQ(Get<QCheckBox>("Ac_YearTransChk")->isEnabled(), !c.customOn) << c.stored;
    EXPECT_EQ(Get<QCheckBox>("Ac_YearTrans87Chk")->isEnabled(), !c.customOn) << c.stored;
    EXPECT_TRUE(Get<QCheckBox>("Ac_YearTransCustomChk")->isEnabled()) << c.stored;
  }
  // The month is read only while the option is on.
  Write("Init", "Ac_YearTransCustomChk", "FALSE");
  // 5 is a valid month, so the empty edit can only come from the option being off.
  Write("Init", "Ac_YearTransCustom_BeginMon", "5");
  Open();
  EXPECT_EQ(Text("Ac_YearTransCustom_BeginMonEd"), "");
}

// When the file holds several ticked options, loading keeps the first in the order calendar, 8/1,
// custom, clears the later ones and disables the boxes that are not chosen.
TEST_F(TransFormTest, FirstTickedYearOptionWinsAtLoad) {
  Write("Init", "Ac_YearTransChk", "FALSE");
  Write("Init", "Ac_YearTrans87Chk", "TRUE");
  Write("Init", "Ac_YearTransCustomChk", "TRUE");
  // The month is valid on purpose: the custom option then loses by its place in the order and not
  // through a bad month.
  Write("Init", "Ac_YearTransCustom_BeginMon", "4");
  Open();
  EXPECT_TRUE(Ticked("Ac_YearTrans87Chk"));
  EXPECT_FALSE(Ticked("Ac_YearTransCustomChk"));
  EXPECT_FALSE(Get<QCheckBox>("Ac_YearTransCustomChk")->isEnabled());
  EXPECT_FALSE(Get<QCheckBox>("Ac_YearTransChk")->isEnabled());

  // Having no option at all is a legal state. Loading must not fall back to the calendar year,
  // which is the default only when its key is absent, and all three boxes stay free to be ticked.
  Write("Init", "Ac_YearTrans87Chk", "FALSE");
  Write("Init", "Ac_YearTransCustomChk", "FALSE");
  Open();
  for (const char* b : {"Ac_YearTransChk", "Ac_YearTrans87Chk", "Ac_YearTransCustomChk"}) {
    EXPECT_FALSE(Ticked(b)) << b;
    EXPECT_TRUE(Get<QCheckBox>(b)->isEnabled()) << b;
  }
}

// A stored 0 is not taken as a margin but replaced by the default 10, while another number such as
// 12 is shown unchanged.
TEST_F(TransFormTest, BottomMarginZeroReadsAsTen) {
  for (auto [stored, shown] : std::initializer_list<std::pair<const char*, const char*>>{{"0", "10"}, {"12", "12"}}) {
    Write("Init", "Paper_BottomMargine", stored);
    Open();
    EXPECT_EQ(Text("Paper_BottomMarginEd"), shown) << stored;
  }
}

// One file mixes good and bad values, to show that each loading step works on its own and that a
// bad value affects only its own setting.
TEST_F(TransFormTest, StepsAfterLoadingApplyBinGuardAndPrintValues) {
  // Item 2 of the bin group stands for bin number 4, so OutBin must hold the translated number and
  // not the index.
  Write("AcRep", "AcRep_OutBinRg", "2");
  // The edit keeps the bad text for the user to see, while the variable used for printing stays at
  // the usable default 9.
  Write("AcRep", "LinesPerPage", "x");
  Write("AcRep", "AcRep_PaperRg_i", "3");
  Write("Init", "Receipt_PaperRg_i", "4");
  // An index that is no number falls back to the default item 1, which is "Letter".
  Write("Init", "PaperRg_i", "not a number");
  Write("Init", "UsbPrinter", "TRUE");
  Write("Init", "DateRangeChk", "TRUE");
  // The bounds are stored without the leading blank; with the guard on, loading checks them and
  // pads them to eight characters, "1090101" to " 1090101", in the variable and in the edit alike.
  Write("Init", "ChkDateRange1Ed", "1090101");
  Write("Init", "ChkDateRange2Ed", "1091231");
  Open();
  EXPECT_EQ(OutBin, 4);
  EXPECT_EQ(Text("AcRep_LinesPerPageEd"), "x");
  EXPECT_EQ(AcRepLinesPerPage, 9);
  EXPECT_EQ(AcRepPaperName, "A4");
  EXPECT_EQ(ReceiptPaperIdx, 4);
  EXPECT_EQ(ReceiptPaperName, "A5");
  EXPECT_EQ(PaperName, "Letter");
  EXPECT_TRUE(UsbPrinter);
  EXPECT_TRUE(DateRangeOn);
  EXPECT_EQ(DateRangeFrom, " 1090101");
  EXPECT_EQ(DateRangeTo, " 1091231");
  EXPECT_EQ(Text("ChkDateRange1Ed"), " 1090101");
  // A global flag that would otherwise stay on for the tests that follow.
  UsbPrinter = false;
}

TEST_F(TransFormTest, DonationImportBoxesStartCleared) {
  Open();
  // The import page is filled by its own unit; its two boxes are cleared at every load.
  auto* a = new QCheckBox(form->Page("TolvTs"));
  a->setObjectName("DetailRep_NoteCutChk");
  a->setChecked(true);
  auto* b = new QCheckBox(form->Page("TolvTs"));
  b->setObjectName("AcChkr_FlowNameToNoteChk");
  b->setChecked(true);
  // Loading is run a second time on the same window, so it meets boxes that are already ticked and
  // has to clear them although nothing is stored for them.
  form->LoadWindowSettings();
  EXPECT_FALSE(a->isChecked());
  EXPECT_FALSE(b->isChecked());
}

// Each of the five fonts has a different size, so a value loaded from or saved to the wrong
// section or key cannot pass unnoticed.
TEST_F(TransFormTest, FontsRoundTrip) {
  Write("TransForm", "Font", "細明體,12,1000,clBlack");
  Write("AcRep", "Font", "標楷體,13,0100,clRed");
  Write("AcRep", "Font_Title", "Arial,18,1000,clBlack");
  Write("DetailRep", "Font", "新細明體,10,0010,clBlue");
  Write("DetailRep", "Font_Title", "細明體,20,0001,clBlack");
  Open();
  EXPECT_EQ(FontToString(AcRepFont), "標楷體,13,0100,clRed");
  EXPECT_EQ(FontToString(DetailRepTitleFont), "細明體,20,0001,clBlack");
  // The window's own font is applied to the form itself: "12,1000" becomes 12 points and bold. The
  // report fonts go into FontSpec variables instead.
  EXPECT_EQ(form->font().pointSize(), 12);
  EXPECT_TRUE(form->font().bold());
  Close();
  EXPECT_EQ(Read("TransForm", "Font"), "細明體,12,1000,clBlack");
  EXPECT_EQ(Read("AcRep", "Font"), "標楷體,13,0100,clRed");
  EXPECT_EQ(Read("AcRep", "Font_Title"), "Arial,18,1000,clBlack");
  EXPECT_EQ(Read("DetailRep", "Font"), "新細明體,10,0010,clBlue");
  EXPECT_EQ(Read("DetailRep", "Font_Title"), "細明體,20,0001,clBlack");
  // The report fonts are globals and must be put back; the window font belongs to the form and
  // needs no reset.
  AcRepFont = FontSpec{.name = "Arial", .size = 11};
  AcRepTitleFont = FontSpec{.name = "Arial", .size = 14};
  DetailRepFont = FontSpec{.name = "新細明體", .size = 9};
  DetailRepTitleFont = FontSpec{.name = "新細明體", .size = 16};
}

// Changes each stored control it can find, closes the window, opens a new one and expects every
// change to be back. Controls are found by type, so one added to a page later is tested without
// touching this code.
TEST_F(TransFormTest, EveryStoredControlRoundTrips) {
  // Controls that are not stored, or whose value the loading steps rework (tested above).
  const std::set<std::string> notStored = {
      "noPreviewChk",    "ARep_Title12Chk",  "TkRep_UpSpaceEd",  "TkRep_LengthEd",        "TkRep_WidthEd",
      "OutBinEd",        "RoundMnydEd",      "AcConoEd",              "AcTpEd",
      "Ac_YearTransChk", "Ac_YearTrans87Chk", "Ac_YearTransCustomChk", "Ac_YearTransCustom_BeginMonEd",
      "DateRangeChk",    "ChkDateRange1Ed",  "ChkDateRange2Ed",
      // The shell's edits that each showing fills.
      "TransDayEd", "Budg_Day1Ed", "Budg_Day2Ed", "RsReceipt_YearEd", "RsReceipt_YearNoteEd",
      // The voucher page's browse boxes and its offset-window switch.
      "AcPieceNo1Ed", "AcPieceNo2Ed", "Trans_QryMonEd", "Trans_QryDate1Ed", "Trans_QryDate2Ed", "AcAutoEraseChk",
      // The roster page's search, dates, edit switch and rare-name edit.
      "Flow_FindEd", "Flow_New_FlowNoHeadEd", "Flow_CalcDay1Ed", "Flow_CalcDay2Ed", "Flow_EditChk", "Flow_Utf8Ed",
      // The roster query page's criteria.
      "PrnFlowNo1Ed", "PrnFlowNo2Ed", "PrnFlowZcode1Ed", "PrnFlowZcode2Ed", "PrnFlowPrnEd", "PrnFlowTpEd",
      "PrnFlow_AdrsLenEd", "PrnFlowGroupsEd", "PrnFlow_AcDate1Ed", "PrnFlow_AcDate2Ed", "PrnFlow_AcNo1Ed",
      "PrnFlow_AcNo2Ed", "PrnFlow_Mny1Ed", "PrnFlow_Mny2Ed", "PrnFlow_MonMny1Ed", "PrnFlow_MonMny2Ed",
      "Flow_PrnChkOnly", "PrnFlowGroupsChk", "FlowQry_MultiPcChk", "PrnFlowPrnRg",
      // The cashier pick's date switch and the offsets panel's boxes.
      "IoPickDateChk", "PaidRec_EditChk", "AcInv_EditChk", "EraseRep_AllAcNoChk",
      // The journal page's view, filter and edit controls, the chart page's and its copy's.
      "Daily_ViewRg", "Daily_AcDaynoEd", "Daily_NoteEd", "Daily_AcnoEd", "Daily_Acno2Ed", "Daily_DateStartEd",
      "Daily_DateEndEd", "Daily_FlowNo1Ed", "Daily_FlowNo2Ed", "Daily_DepNo1Ed", "Daily_DepNo2Ed", "DailyEditChk",
      "Ano_FindAnoEd", "Ano_QryAcnameEd", "Ano_EditChk", "CopyFromCoNoEd", "CopyFromTpEd", "CopyToCoNoEd", "CopyToTpEd",
      // The notes page's criteria, list boxes and selections.
      "TktDayEd", "TktDay2Ed", "TktMadeDayEd", "TktMadeDay2Ed", "TktChkDayEd", "TktChkDay2Ed", "TktCancelDayEd",
      "TktCancelDay2Ed", "TktNoEd", "TktNoEd2", "PayBankAccEd", "TktPickEd", "TktFlowNoEd", "PayeeEd", "TktAcnoEd",
      "Tkt_FirmNoEd", "TktnoFindED", "TktRepNoEd", "TktRep_TktDayChk", "TktRep_BankAccChk", "TktRg1", "TktRg3", "TktRg4",
      // The closing, trial-balance, balance and budget pages' edits, boxes and choices.
      "AnoRcalcYmEd", "AcCalc_ToDayEd", "AcCalc_ToDayNoEd", "AcCalc_YmStopChk", "aRep_YmChk", "aRep_YmEd", "aRep_YmdChk",
      "aRep_YmdEd", "aRep_DateChk", "aRep_Day1Ed", "aRep_Day2Ed", "Test_Day1Ed", "Test_Day2Ed", "Test_Ano1Ed", "Test_Ano2Ed",
      "Test_FlowNo1Ed", "Test_FlowNo2Ed", "Test_DepNo1Ed", "Test_DepNo2Ed", "TestAnoLengthEd", "RmnyAno1Ed", "RmnyAno2Ed",
      "RmnyCodeLenEd", "RmnyFind_YmEd", "RmnyFind_AnoEd", "RmnyRep_NoZeroCheck", "RmnyRep_ForceNewPageChk", "RmnyRg",
      "RmnyCodeLenTpRg", "Budg_Ano1Ed", "Budg_Ano2Ed", "BudgRep_NonZeroChk",
      // The ledger page's ranges and print choices, its export masking; the comparative statement's period.
      "DetailAnoEd", "DetailAno2Ed", "DetailDay1Ed", "DetailDay2Ed", "DetailFlowno1Ed", "DetailFlowno2Ed",
      "DetailRep_SortRg", "DetailRep_ByMonChk", "DetailRep_AnoNewPageCheck", "DetailRep_NoteCutChk",
      "DetailRep_NoteCut_IdTailLenEd", "DetailRep_NoteCut_CoNoTailLenEd", "AbRpt_TpRg", "AbRpt_YmEd",
      // The annual receipts page's number, ranges, choices and texts.
      "RsReceipt_NewNoEd", "RsReceipt_Acno1Ed", "RsReceipt_Acno2Ed", "RsReceipt_FlowNo1Ed", "RsReceipt_FlowNo2Ed",
      "RsReceipt_NoteEd", "RsReceipt_GroupsEd", "RsReceipt_NewNoChk", "RsReceipt_YearNo4Chk", "RsReceipt_Chk",
      "RsReceipt_RePrnChk", "RsReceipt_IdChk", "RsReceipt_FlowNoChk", "RsReceipt_NoteChk", "RsReceipt_GroupsChk",
      "RsReceipt_TpRg", "RsDetail_NewPageChk",
      // The compare and merge tools' ranges, fields and boxes, and the branch merge's.
      "CmpLocal_AcDate1Ed", "CmpLocal_AcDayNo1Ed", "CmpLocal_AcItemNo1Ed", "CmpLocal_AcDate2Ed", "CmpLocal_AcDayNo2Ed",
      "CmpLocal_AcItemNo2Ed", "CmpBackup_AcDate1Ed", "CmpBackup_AcDayNo1Ed", "CmpBackup_AcItemNo1Ed",
      "CmpBackup_AcDate2Ed", "CmpBackup_AcDayNo2Ed", "CmpBackup_AcItemNo2Ed", "CmpBackup_DepNoChk", "CmpBackup_DepNoEd",
      "CombSum_AcDate1Ed", "CombSum_AcDate2Ed", "CombBranch_CoNoEd", "CombBranch_TpEd", "CombBranch_AcDate1Ed",
      "CombBranch_AcDate2Ed", "CombBranch_MsgChk", "CoBranch_CombDate1Ed", "CoBranch_CombDate2Ed", "CoBranch_MsgChk"};
  Open();
  // The data-exchange tools keep nothing between runs.
  const QWidget* exchange = form->findChild<QWidget*>("ExchangeBox");
  ASSERT_NE(exchange, nullptr);
  int n = 0;
  std::map<std::string, std::string> expected;
  for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
    const std::string name = e->objectName().toStdString();
    // Combo boxes and spin boxes contain a line edit of their own, which is part of that control
    // and not a setting by itself.
    if (name.empty() || notStored.count(name) || qobject_cast<QComboBox*>(e->parent()) ||
        qobject_cast<QAbstractSpinBox*>(e->parent()) || exchange->isAncestorOf(e))
      continue;
    // Each edit gets its own text, "v1", "v2" and so on, so two controls sharing one key would be
    // caught: the later write would show in both.
    e->setText(QString::fromStdString("v" + std::to_string(++n)));
    // The text is read back from the edit, so an edit that shortens its input, for example by a
    // maximum length, is compared with what it really held.
    expected[name] = e->text().toStdString();
  }
  for (QCheckBox* b : form->findChildren<QCheckBox*>()) {
    const std::string name = b->objectName().toStdString();
    if (name.empty() || notStored.count(name) || exchange->isAncestorOf(b)) continue;
    // Turning each box over from its loaded state makes sure that a default cannot pass for a
    // stored value.
    b->setChecked(!b->isChecked());
    expected[name] = b->isChecked() ? "ticked" : "clear";
  }
  for (TsRadioGroup* r : form->findChildren<TsRadioGroup*>()) {
    const std::string name = r->objectName().toStdString();
    if (notStored.count(name)) continue;
    // Moves on one item and wraps at the end: with two items, index 1 becomes 0. The group needs
    // at least two items for the choice to change, and an empty one would divide by zero.
    r->SetItemIndex((r->ItemIndex() + 1) % r->Count());
    expected[name] = std::to_string(r->ItemIndex());
  }
  // Without a lower limit the test would pass even if the searches found nothing; it is a floor,
  // so further stored controls do not break it.
  ASSERT_GE(expected.size(), 80u);  // the stored controls of all pages
  Close();
  Open();
  for (const auto& [name, value] : expected) {
    // The window was built anew, so the controls are looked up again by name and the pointers of
    // the first window are not used.
    QWidget* w = form->findChild<QWidget*>(QString::fromStdString(name));
    ASSERT_NE(w, nullptr) << name;
    std::string now;
    if (auto* e = qobject_cast<QLineEdit*>(w)) now = e->text().toStdString();
    if (auto* b = qobject_cast<QCheckBox*>(w)) now = b->isChecked() ? "ticked" : "clear";
    if (auto* r = qobject_cast<TsRadioGroup*>(w)) now = std::to_string(r->ItemIndex());
    EXPECT_EQ(now, value) << name;
  }
  // Turning over UsbPrinterChk has switched this global on as well.
  UsbPrinter = false;
}

// Values that are not stored live only as long as the window: after reopening, the box is clear
// and the length is 171 again.
TEST_F(TransFormTest, UnstoredControlsKeepTheirDesignValues) {
  Open();
  Get<QCheckBox>("noPreviewChk")->setChecked(true);
  SetText("TkRep_LengthEd", "100");
  Close();
  Open();
  EXPECT_FALSE(Ticked("noPreviewChk"));
  EXPECT_EQ(Text("TkRep_LengthEd"), "171");
  // The file is checked too, because a key written but never read would go unnoticed in the
  // controls.
  EXPECT_EQ(Read("Init", "noPreviewChk"), "<none>");
}

TEST_F(TransFormTest, CalendarYearIsWrittenTrimmedAndCompanyTextsFromTheCompany) {
  Open();
  // Only the outer blanks go; the list inside is written as typed.
  SetText("AcYearsEd", "  110,109  ");
  const std::string saved = RepFoot;
  // The footer is set in the global and not through a control, which shows where closing takes the
  // stored text from.
  RepFoot = "製表 王小明";
  Close();
  EXPECT_EQ(Read("Init", "CalendarYear"), "110,109");
  EXPECT_EQ(Read("Init", "RepFoot"), "製表 王小明");
  RepFoot = saved;
}

}  // namespace
