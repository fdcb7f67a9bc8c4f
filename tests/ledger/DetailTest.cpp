// The ledger page offscreen on real tables: the ledger query and its bounds, the general and
// subsidiary ledger prints (balances brought forward, groups, pages, layout C), the export
// with the memo masking, the voucher dialog and the page layout.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "data/AcForm.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "foundation/sTable_Grid.h"
#include "printing/DetailRep.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/ledger/BooksFixture.h"

namespace {

// Long enough to need three lines in the memo column, one more than the ledger prints.
const std::string kLongNote = "支付文具用品費用及辦公室雜項支出共計三十元整另附收據影本一張以備查核之用謹此說明並請各位同工查照辦理不得延誤";

class DetailTest : public BooksTest {
 protected:
  // Both globals outlive a test. The dialog is deleted before the base class tears down, and its
  // pointer is cleared so that the next test does not reach a deleted form.
  void TearDown() override {
    RepTp_Trans = "A";
    if (AcForm) {
      delete AcForm;
      AcForm = nullptr;
    }
    BooksTest::TearDown();
  }
  void OpenLedger() {
    Open([&] {
      // 正項方 is the account's normal side; 2101 is the credit account among the three.
      Account("1", "1101", "現金", {{"正項方", "借"}});
      Account("1", "2101", "應付帳款", {{"正項方", "貸"}});
      Account("1", "5101", "文具", {{"正項方", "借"}});
      Header("1", " 1130105", 1);
      // The fixture stores the sign and running balance itself, so the balances the prints expect
      // follow from these values: 1100 after +100 means 1,000 was brought forward.
      Entry("1", " 1130105", 1, 1, "1101", "借", 100, {{FldIncDec, "+"}, {FldRmny, "1100"}, {FldNote, "甲"}});
      Entry("1", " 1130110", 1, 1, "1101", "貸", 30, {{FldIncDec, "-"}, {FldRmny, "1070"}, {FldNote, "乙"}});
      Entry("1", " 1130205", 1, 1, "1101", "D", 50, {{FldIncDec, "+"}, {FldRmny, "1120"}, {FldNote, kLongNote}});
      // A debit marked "-" on a debit account: the brought-forward balance must follow the stored
      // sign, 900 + 100 = 1,000, and not the side.
      Entry("1", " 1130105", 1, 2, "5101", "借", 100, {{FldIncDec, "-"}, {FldRmny, "900"}});
      Entry("1", " 1130605", 7, 1, "5101", "借", 5, {{FldIncDec, "+"}, {FldRmny, "905"}});
      // Two counterparties on 2101, interleaved by date.
      Entry("1", " 1121201", 1, 1, "2101", "貸", 500, {{FldFlowNo, "F1"}, {FldFlowName, "甲商"}, {FldAcName, "應付帳款"}});
      Entry("1", " 1121201", 1, 2, "2101", "貸", 200, {{FldFlowNo, "F2"}, {FldFlowName, "乙商"}, {FldAcName, "應付帳款"}});
      // The stored balances run over the whole account: 500 + 200 + 100 = 800, then 810, then 770.
      // They mix both counterparties, so the subsidiary ledger cannot take them over.
      Entry("1", " 1130301", 2, 1, "2101", "貸", 100, {{FldFlowNo, "F1"}, {FldFlowName, "甲商"}, {FldAcName, "應付帳款"}, {FldRmny, "800"}});
      Entry("1", " 1130302", 1, 1, "2101", "貸", 10, {{FldFlowNo, "F2"}, {FldFlowName, "乙商"}, {FldAcName, "應付帳款"}, {FldRmny, "810"}});
      Entry("1", " 1130303", 1, 1, "2101", "借", 40, {{FldFlowNo, "F1"}, {FldFlowName, "甲商"}, {FldAcName, "應付帳款"}, {FldRmny, "770"}});
      Entry("2", " 1130105", 1, 1, "1101", "借", 999);
    });
    ShowPage("DetailTs");
    // Unticked so that groups share a page unless a test asks for breaks.
    ForceNewPage()->setChecked(false);
  }
  // Dates left out are written as empty text, which clears the bounds of an earlier call.
  void SetRange(const std::string& a1, const std::string& a2, const std::string& d1 = "", const std::string& d2 = "") {
    trans->DetailAnoEd->setText(QString::fromStdString(a1));
    trans->DetailAno2Ed->setText(QString::fromStdString(a2));
    trans->DetailDay1Ed->setText(QString::fromStdString(d1));
    trans->DetailDay2Ed->setText(QString::fromStdString(d2));
  }
  // The returned model belongs to the report in trans->DetailRep, so a test should finish reading
  // it before it prints again.
  const report::PageModel& Print(QAbstractButton* button) {
    trans->noPreviewChk->setChecked(true);
    Click(button);
    EXPECT_TRUE(trans->DetailRep);
    return trans->DetailRep->Report().Model();
  }
  // The texts of one control over all pages, in print order.
  static std::vector<std::string> TextsOf(const report::PageModel& m, const std::string& control) {
    std::vector<std::string> out;
    for (const report::Page& p : m.pages)
      for (const report::TextItem* t : p.Texts())
        if (t->control == control) out.push_back(t->text);
    return out;
  }
  // One line per entry in the order of the query, as account|date|voucher|item.
  std::vector<std::string> Ledger() { return Shown(ac->Detail_, {FldAcNo, FldAcDate, FldAcDayNo, FldAcItemNo}); }
  QCheckBox* ForceNewPage() { return trans->findChild<QCheckBox*>("DetailRep_ForceNewPageCheck"); }
  std::string CsvName() { return start.Dir + "/青松_分類帳_" + Trim(TodayYmd) + ".csv"; }
};

TEST_F(DetailTest, LedgerQueryBounds) {
  OpenLedger();
  // a1 and a2 bound the account, d1 and d2 the date, f1 and f2 the counterparty; sort is the index
  // in the sort group, 0 by date and 1 by memo.
  struct Case {
    std::string a1, a2, d1, d2, f1, f2;
    int sort;
    std::vector<std::string> rows;
  };
  // Both ends are included: 1130205 stays when it is the upper date. Accounts compare as text, so
  // "2" to "3" takes in 2101 and "5" to "z" takes in 5101.
  const Case cases[] = {
      {"1101", "1101", "", "", "", "", 0, {"1101|1130105|1|1", "1101|1130110|1|1", "1101|1130205|1|1"}},
      {"1101", "1101", "1130106", "1130205", "", "", 0, {"1101|1130110|1|1", "1101|1130205|1|1"}},
      // By memo within the account (code order: 乙, 支, 甲).
      {"1101", "1101", "", "", "", "", 1, {"1101|1130110|1|1", "1101|1130205|1|1", "1101|1130105|1|1"}},
      {"2", "3", "", "", "F2", "F2", 0, {"2101|1121201|1|2", "2101|1130302|1|1"}},
      {"5", "z", "", "1130331", "", "", 0, {"5101|1130105|1|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a1 + c.d1 + c.f1 + std::to_string(c.sort));
    SetRange(c.a1, c.a2, c.d1, c.d2);
    trans->DetailFlowno1Ed->setText(QString::fromStdString(c.f1));
    trans->DetailFlowno2Ed->setText(QString::fromStdString(c.f2));
    trans->DetailRep_SortRg->SetItemIndex(c.sort);
    Click(trans->DetailCalcBn);
    EXPECT_EQ(Ledger(), c.rows);
  }
  // A wrong date: its message, the query as it was, nothing printed or written.
  trans->ExcelRg->SetItemIndex(4);
  // The rows of the last case are still shown and serve as the state a refused date must not
  // disturb.
  const auto before = Ledger();
  trans->DetailDay1Ed->setText("1131340");
  // Query, print and export each have to check the date for themselves, so the same bad value is
  // tried on all three.
  for (QPushButton* b : {trans->DetailCalcBn, trans->DetailRepBn, trans->DetailExcelBn}) {
    Click(b);
    ASSERT_FALSE(Messages().empty());
    // Only the beginning of the message is compared: rfind from position 0 matches nothing but a
    // prefix.
    EXPECT_EQ(Messages().back().rfind("Wrong Date [", 0), 0u) << Messages().back();
  }
  EXPECT_EQ(Ledger(), before);
  // No earlier step of this test has printed or exported, so a report or a file here would come
  // from a refused click.
  EXPECT_FALSE(trans->DetailRep);
  EXPECT_FALSE(std::filesystem::exists(CsvName()));
}

TEST_F(DetailTest, GeneralLedgerBalancesBroughtForward) {
  OpenLedger();
  SetRange("1101", "5101");
  // 分月: each account prints a group a month, a later one from the balance the month
  // before left (2101's first entries carry no running balance: 0).
  const report::PageModel& m = Print(trans->DetailRepBn);
  // Each of the three accounts has entries in two months, which makes six groups.
  EXPECT_EQ(TextsOf(m, "DetailRep_Acno2"), (std::vector<std::string>{"1101", "1101", "2101", "2101", "5101", "5101"}));
  // The first value of 1101 is 1,100 - 100 = 1,000; its February group starts from the 1,070 that
  // January ended with. In the same way 5101 goes from 1,000 to 900.
  EXPECT_EQ(TextsOf(m, "DetailRep_hRmnyLb"), (std::vector<std::string>{"1,000", "1,070", "500", "0", "1,000", "900"}));
  // The 50 of February was entered with side "D" and has to count as a debit like 借.
  EXPECT_EQ(TextsOf(m, "DetailRep_cDmnyLb"), (std::vector<std::string>{"100", "50", "0", "40", "100", "5"}));
  // December of 2101 adds 500 and 200 to 700, March adds 100 and 10 to 110.
  EXPECT_EQ(TextsOf(m, "DetailRep_cCmnyLb"), (std::vector<std::string>{"30", "0", "700", "110", "0", "0"}));
  // The closing balance is the stored balance of the group's last entry, e.g. 1,120 for February
  // of 1101 and 770 for March of 2101.
  EXPECT_EQ(TextsOf(m, "DetailRep_cRmnyLb"), (std::vector<std::string>{"1,070", "1,120", "0", "770", "900", "905"}));
  EXPECT_EQ(TextsOf(m, "DetailRep_NoLb").front(), " 1130105-1-1");
  // The three-line memo: its first two lines on a 40-high band.
  const auto second = TextsOf(m, "DetailRep_NoteLb2");
  // Among all the entries just one memo reaches a second line.
  ASSERT_EQ(second.size(), 1u);
  const auto first = TextsOf(m, "DetailRep_NoteLb");
  // Index 2 is the third entry printed, 1130205, which carries the long memo.
  const std::string& longFirst = first[2];
  // The two printed lines together must be the start of the memo, and the next check makes sure
  // that something was left out after them.
  EXPECT_EQ(kLongNote.rfind(longFirst + second[0], 0), 0u);
  EXPECT_LT((longFirst + second[0]).size(), kLongNote.size());
  std::vector<const report::TextItem*> nos;
  for (const report::TextItem* t : m.pages.at(0).Texts())
    if (t->control == "DetailRep_NoLb") nos.push_back(t);
  // nos[3], the first entry of 2101, is read below and must be on the first page along with the
  // three of 1101.
  ASSERT_GE(nos.size(), 4u);
  // 1130205 is a group's only entry: its band, then the footer (24) and the next header (24).
  EXPECT_NEAR(nos[3]->box.y - nos[2]->box.y, 40 + 24 + 24, 0.5);

  const std::string pdf = start.Dir + "/gl.pdf";
  ASSERT_TRUE(trans->DetailRep->Report().ExportPdf(pdf));
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
  const std::string text = ReadBig5(pdf + ".txt");
  for (const char* s : {"總分類帳", "前期餘額 :", "本期 :", "第1頁"}) EXPECT_NE(text.find(s), std::string::npos) << s;

  // By memo, without months: no balance column, no closing balance; the brought-forward
  // balance still from the earliest entry.
  trans->DetailRep_ByMonChk->setChecked(false);
  trans->DetailRep_SortRg->SetItemIndex(1);
  // Without months there is one group per account, hence three values instead of six.
  const report::PageModel& s = Print(trans->DetailRepBn);
  // By memo, 1101 starts with the 1130110 entry, before which the balance was 1,070 + 30 = 1,100.
  // The expected 1,000 shows that the date order still decides.
  EXPECT_EQ(TextsOf(s, "DetailRep_hRmnyLb"), (std::vector<std::string>{"1,000", "500", "1,000"}));
  for (const std::string& t : TextsOf(s, "DetailRep_bRmnyLb")) EXPECT_EQ(t, "");
  for (const std::string& t : TextsOf(s, "DetailRep_cRmnyLb")) EXPECT_EQ(t, "");
  // The totals now cover the whole account: 100 + 50 for 1101 and 100 + 5 for 5101.
  EXPECT_EQ(TextsOf(s, "DetailRep_cDmnyLb"), (std::vector<std::string>{"150", "40", "105"}));
}

TEST_F(DetailTest, LayoutCAndPageBreaks) {
  OpenLedger();
  SetRange("5101", "5101");
  RepTp_Trans = "C";
  (*dlg).Type("3");
  const report::PageModel& m = Print(trans->DetailRepBn);
  // In this layout voucher 7 of 1130605 reads as the date followed by 0605 and 007.
  EXPECT_EQ(TextsOf(m, "DetailRep_NoLb").back(), " 1130605  0605007");
  EXPECT_TRUE(TextsOf(m, "DetailRep_PageNoLb").empty());
  // The typed number is kept as the first page number, although this layout prints no page number
  // label.
  EXPECT_EQ(trans->RepStartPageNo, 3);
  (*dlg).CancelInput();
  // Cancelling the page number question must keep the report of the print before, so the same
  // object is expected.
  const auto before = trans->DetailRep;
  Click(trans->DetailRepBn);
  EXPECT_EQ(trans->DetailRep, before);
  RepTp_Trans = "A";

  // 自動分頁 ticks and locks 不同科目要分頁; every group on its own page.
  ASSERT_TRUE(ForceNewPage());
  ForceNewPage()->setChecked(true);
  EXPECT_TRUE(trans->DetailRep_AnoNewPageCheck->isChecked());
  EXPECT_FALSE(trans->DetailRep_AnoNewPageCheck->isEnabled());
  SetRange("1101", "5101");
  // Three accounts with two months each give six groups and so six pages.
  EXPECT_EQ(Print(trans->DetailRepBn).pages.size(), 6u);
  // Unticking has to undo both effects, the tick and the lock on the account box.
  ForceNewPage()->setChecked(false);
  EXPECT_FALSE(trans->DetailRep_AnoNewPageCheck->isChecked());
  EXPECT_TRUE(trans->DetailRep_AnoNewPageCheck->isEnabled());
  // 不同科目要分頁 alone: a page per account, the months of an account together.
  trans->DetailRep_AnoNewPageCheck->setChecked(true);
  const report::PageModel& a = Print(trans->DetailRepBn);
  // The two month groups of an account stay together, so six groups fill three pages.
  ASSERT_EQ(a.pages.size(), 3u);
  // The account in the page header, only while accounts break pages.
  const std::vector<std::string> heads{"1101", "2101", "5101"};
  EXPECT_EQ(TextsOf(a, "DetailRep_AcNoEd"), heads);
  trans->DetailRep_AnoNewPageCheck->setChecked(false);
  EXPECT_TRUE(TextsOf(Print(trans->DetailRepBn), "DetailRep_AcNoEd").empty());
}

TEST_F(DetailTest, SubsidiaryLedgerRunsEachCounterpartysBalance) {
  OpenLedger();
  // The December entries fall before this range, so they may show only through the balances
  // brought forward.
  SetRange("2101", "2101", "1130301", "1130331");
  trans->DetailRep_ByMonChk->setChecked(false);
  const report::PageModel& m = Print(trans->DetailRepBn_Sub);
  // The entries interleave by date (F1, F2, F1) but print as one group for each counterparty.
  EXPECT_EQ(TextsOf(m, "DetailRep_AcNameLb2"),
            (std::vector<std::string>{"應付帳款 (流量：F1-甲商)", "應付帳款 (流量：F2-乙商)"}));
  EXPECT_EQ(TextsOf(m, "DetailRep_hRmnyLb"), (std::vector<std::string>{"500", "200"}));
  // Each counterparty runs from its own opening: F1 goes 500 + 100 = 600 and 600 - 40 = 560, F2
  // goes 200 + 10 = 210. The stored 800, 810 and 770 do not appear.
  EXPECT_EQ(TextsOf(m, "DetailRep_bRmnyLb"), (std::vector<std::string>{"600", "560", "210"}));
  EXPECT_EQ(TextsOf(m, "DetailRep_cRmnyLb"), (std::vector<std::string>{"560", "210"}));
  ASSERT_EQ(m.pages.size(), 1u);
  const std::string pdf = start.Dir + "/sl.pdf";
  ASSERT_TRUE(trans->DetailRep->Report().ExportPdf(pdf));
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
  const std::string text = ReadBig5(pdf + ".txt");
  for (const char* s : {"明細分類帳", " (流量：F1-甲商)"}) EXPECT_NE(text.find(s), std::string::npos) << s;
  // 不同科目要分頁: the counterparty changing starts a page.
  trans->DetailRep_AnoNewPageCheck->setChecked(true);
  const report::PageModel& p = Print(trans->DetailRepBn_Sub);
  ASSERT_EQ(p.pages.size(), 2u);
  // The account is 2101 on both pages; the change from F1 to F2 alone caused the break.
  EXPECT_NE(p.pages[1].FindText("應付帳款 (流量：F2-乙商)"), nullptr);
}

TEST_F(DetailTest, ExportWithMaskedMemos) {
  Open([&] {
    // The three memos cover the masking cases: a letter with nine digits, eight digits, and a
    // lookalike that ends in a letter.
    Entry("1", " 1130105", 1, 1, "1101", "借", 1500, {{FldNote, "繳費(E123456789)"}, {FldAcName, "現金"}, {"FirmNo", "V1"}, {FldAcMonNo, "3"}});
    Entry("1", " 1130105", 1, 2, "1101", "借", 2, {{FldNote, "貨款(12345678)"}});
    Entry("1", " 1130105", 1, 3, "1101", "借", 3, {{FldNote, "其他(1234567A)"}});
  });
  ShowPage("DetailTs");
  SetRange("1101", "1101");
  trans->ExcelRg->SetItemIndex(4);
  auto* cut = trans->findChild<QCheckBox*>("DetailRep_NoteCutChk");
  ASSERT_TRUE(cut);
  cut->setChecked(true);
  Click(trans->DetailExcelBn);
  EXPECT_EQ(Messages().back(), CsvName() + " 完成");
  const std::vector<std::string> lines = Lines(ReadBig5(CsvName()));
  // Four heading lines and three entries.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], RepTitle + "   分類帳   ~");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "科目,傳票日期,日張,項號,摘要,金額,借貸,增減,餘額,科目名稱,備註,S1,S2,S3,S4,S5,流量代號,流量名稱,廠商編號,傳票月張");
  const auto rows = sheettest::ParseCsv(lines[4] + "\n" + lines[5] + "\n" + lines[6] + "\n", ',');
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0].size(), 20u);
  // A letter with nine digits keeps the letter and its last four digits: E123456789 becomes E6789.
  EXPECT_EQ(rows[0][4], "T:繳費(E6789)");
  // An eight-digit number keeps its last five: 12345678 becomes 45678.
  EXPECT_EQ(rows[1][4], "T:貨款(45678)");
  // Seven digits and a letter fit neither pattern, so this memo stays whole.
  EXPECT_EQ(rows[2][4], "T:其他(1234567A)");
  EXPECT_EQ(rows[0][18], "T:V1");
  EXPECT_EQ(rows[0][19], "T:3");
  // Each masking is also logged in the message box, under ID or CoNo depending on the pattern,
  // with the text as it reads after the cut.
  const std::string memo = trans->MsgMo->toPlainText().toStdString();
  EXPECT_NE(memo.find("ID : s2=[繳費(E6789)]"), std::string::npos) << memo;
  EXPECT_NE(memo.find("CoNo : s2=[貨款(45678)]"), std::string::npos) << memo;
  for (const char* cutOut : {"12345", "123"}) EXPECT_EQ(memo.find(std::string("[") + cutOut), std::string::npos) << memo;
  // Unmasked, the workbook keeps the memo, codes as text and amounts as numbers.
  cut->setChecked(false);
  trans->ExcelRg->SetItemIndex(3);
  const std::string chosen = start.Dir + "/ledger.xlsx";
  (*dlg).PickSave(chosen);
  Click(trans->DetailExcelBn);
  EXPECT_EQ(Messages().back(), chosen + " 完成");
  const std::filesystem::path out = start.Dir + "/csv";
  std::filesystem::create_directories(out);
  const auto cells = sheettest::ParseCsv(sheettest::ToCsv(chosen, out));
  using sheettest::CellAt;
  EXPECT_EQ(CellAt(cells, 0, 2), "T:" + RepTitle + "   分類帳   ~");
  EXPECT_EQ(CellAt(cells, 1, 0).rfind("T:單位名稱 : 青松", 0), 0u);
  EXPECT_EQ(CellAt(cells, 2, 0), "T:科目");
  EXPECT_EQ(CellAt(cells, 2, 19), "T:傳票月張");
  EXPECT_EQ(CellAt(cells, 4, 0), "T:1101");
  EXPECT_EQ(CellAt(cells, 4, 1), "T: 1130105");
  // The full number returns once the box is unticked, so the masking changed the exported text and
  // not the stored memo.
  EXPECT_EQ(CellAt(cells, 4, 4), "T:繳費(E123456789)");
  EXPECT_EQ(CellAt(cells, 4, 5), "1,500");
  // A cancelled save dialog writes nothing.
  std::filesystem::remove(chosen);
  (*dlg).PickSave(std::nullopt);
  Click(trans->DetailExcelBn);
  EXPECT_FALSE(std::filesystem::exists(chosen));
}

TEST_F(DetailTest, VoucherDialogOnTheEntry) {
  OpenLedger();
  SetRange("5101", "5101");
  Click(trans->DetailCalcBn);
  // The last entry of 5101 is voucher 7 of 1130605, which the dialog must open on.
  ac->Detail_.Last();
  bool seen = false;
  // The dialog blocks the click below in its own event loop, so the checks are queued beforehand
  // and run while it is open. reject() then closes it; without that the click would not return.
  QTimer::singleShot(0, [&] {
    // A failed ASSERT in here leaves just the lambda; seen tells the test whether the checks got
    // past this point.
    ASSERT_TRUE(AcForm);
    seen = true;
    // Opened from the ledger, the dialog has its copy functions switched off.
    EXPECT_FALSE(AcForm->CopyAcBn->isEnabled());
    EXPECT_FALSE(AcForm->CopyAcChkrBn->isEnabled());
    EXPECT_FALSE(AcForm->SameDayChk->isEnabled());
    EXPECT_FALSE(AcForm->StayOnTopChk->isChecked());
    EXPECT_EQ(AcForm->AcDateEd->text().toStdString(), " 1130605");
    EXPECT_EQ(AcForm->AcDaynoEd->text().toStdString(), "7");
    AcForm->reject();
  });
  Click(trans->DetailAcBn);
  EXPECT_TRUE(seen);
  // The form object survives closing, so the switched-off controls must have been enabled again
  // for its next use.
  EXPECT_TRUE(AcForm->CopyAcBn->isEnabled());
  EXPECT_TRUE(AcForm->CopyAcChkrBn->isEnabled());
  EXPECT_TRUE(AcForm->SameDayChk->isEnabled());
  EXPECT_TRUE(AcForm->StayOnTopChk->isChecked());
}

TEST_F(DetailTest, FontButtonsReachThePrint) {
  OpenLedger();
  const auto savedBox = sTable_FontBox;
  const FontSpec savedTitle = DetailRepTitleFont, savedBody = DetailRepFont;
  std::vector<std::string> asked;
  FontSpec kai;
  StringToFont("標楷體,18,1000,clBlack", kai);
  // Stands in for the font dialog: it records the font it was offered, answers the first call with
  // the new font and the second with nothing, as if cancelled.
  sTable_FontBox = [&](const FontSpec& f) -> std::optional<FontSpec> {
    asked.push_back(FontToString(f));
    return asked.size() == 1 ? std::optional<FontSpec>(kai) : std::nullopt;
  };
  Click(trans->DetailRep_TitleFontBn);
  Click(trans->DetailRep_FontBn);
  // Put back right after the two clicks, because the stub refers to local variables that are gone
  // once the test returns.
  sTable_FontBox = savedBox;
  // Each button must offer its own current font, the title's first and then the body's.
  EXPECT_EQ(asked, (std::vector<std::string>{FontToString(savedTitle), FontToString(savedBody)}));
  SetRange("5101", "5101");
  const report::PageModel& m = Print(trans->DetailRepBn);
  const report::TextItem* title = m.pages.at(0).FindControl("DetailRep_TitleLb");
  const report::TextItem* no = m.pages.at(0).FindControl("DetailRep_NoLb");
  // The print has already used the fonts, and the ASSERT below may leave the test early, so the
  // globals are restored before it.
  DetailRepTitleFont = savedTitle;
  DetailRepFont = savedBody;
  ASSERT_TRUE(title && no);
  EXPECT_EQ(title->font.name, "標楷體");
  EXPECT_EQ(title->font.size, 18);
  EXPECT_EQ(no->font.name, savedBody.name);  // cancelled: unchanged
}

TEST_F(DetailTest, Layout) {
  OpenLedger();
  SetRange("1", "z");
  // The grid is filled from the full account range so that the layout is measured with rows in it.
  Click(trans->DetailCalcBn);
  const auto problems = CheckPageLayout(trans->Page("DetailTs"), "Trans_DetailTs_Ledger");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  // The masking options on 松原設定 (its tab shows for the 松原教會 organisations).
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setTabVisible(trans->WkPgc->indexOf(trans->Page("TolvTs")), true);
  // The page sits inside nested tab widgets; each level has to be current and the events processed
  // before its geometry can be measured.
  trans->WkPgc->setCurrentWidget(trans->Page("TolvTs"));
  trans->TolvPgc->setCurrentWidget(trans->Page("TolvPgc_WkTs"));
  QApplication::processEvents();
  const auto wk = CheckPageLayout(trans->Page("TolvPgc_WkTs"), "Trans_TolvPgc_WkTs_Masking");
  EXPECT_TRUE(wk.empty()) << ::testing::PrintToString(wk);
}

}  // namespace
