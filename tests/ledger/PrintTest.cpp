// The voucher page's 列印 offscreen on a real data folder: which vouchers print, when PrnYmd
// is stamped (finished printer runs of the A layouts only), the layouts B and C, and the page
// left as it was; printer runs go into PDF files.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "foundation/RepSettings.h"
#include "foundation/sTable_Grid.h"
#include "platform/report/PreviewDialog.h"
#include "printing/AcRepA.h"
#include "printing/AcRepB.h"
#include "printing/AcRepC.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/TransFixture.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace {

// Drives the voucher page's print buttons against real tables and compares three things after each
// run: the pages in the report's model, the print dates stored in Ac.DB, and the state the page is
// left in. Voucher() writes the rows, Print() sets the day and clicks, and Numbers() and Stamps()
// read the outcome back from the report and from the table. The report forms are globals shared
// with the page, so a test makes the form first and gives it the PDF printer before it prints. A
// run that opens a preview needs AnswerPreview() called before Print(), or nothing closes the
// dialog.
class PrintTest : public TransTest {
 protected:
  void SetUp() override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + "/out.pdf");
    // The clock is pinned before Start(), so today is 5 January 2020. Voucher dates count years
    // from 1911, which makes that day " 1090105" (2020 - 1911 = 109), the date most tests give
    // their vouchers.
    SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
    Start();
    AddCompany("1", "青松");
    MakeWindow();
    Show();
    // Made here rather than left to the print, because a form that already exists can be given the
    // PDF printer and is still there afterwards for the tests to read its Model().
    AcRepAForm = new TAcRepAForm;
    AcRepAForm->AcRep.SetPrinter(&printer);
    RepTp_Trans = "A";
  }
  void TearDown() override {
    // The forms were given the address of the fixture's printer. TearDown runs before the
    // fixture's members are destroyed, so the printer is still alive while they go. Deleting a
    // form that was not made is harmless, since its pointer is null.
    delete AcRepAForm;
    delete AcRepA_Pos_Form;
    delete AcRepBForm;
    delete AcRepCForm;
    RepTp_Trans = "A";
    TransTest::TearDown();
  }
  QCheckBox* Box(const char* name) { return trans->findChild<QCheckBox*>(name); }
  QLineEdit* Ed(const char* name) { return trans->findChild<QLineEdit*>(name); }
  // A voucher of two entries; unbalanced when credit differs from debit.
  void Voucher(const std::string& date, int dayNo, double debit = 100, double credit = 100) {
    // Dates are eight characters with a leading blank, so the first six are the year-month: "
    // 1090105" gives " 10901". The month number simply repeats the day number. Header totals and
    // entry amounts come from the same two parameters and therefore agree.
    AddRow("Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, std::to_string(dayNo)},
                     {FldAcYm, date.substr(0, 6)}, {FldAcMonNo, std::to_string(dayNo)},
                     {FldDebitMny, std::to_string(debit)}, {FldCreditMny, std::to_string(credit)}});
    // Counts the entries from 1: the debit on 1101 becomes item 1 and the credit on 4101 item 2.
    int item = 0;
    for (auto [no, side, mny] : {std::tuple{"1101", "借", debit}, {"4101", "貸", credit}})
      AddRow("AcChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, std::to_string(dayNo)},
                           {FldAcItemNo, std::to_string(++item)}, {FldAcNo, no}, {FldAcName, std::string("科目") + no},
                           {FldDrCr, side}, {FldMny, std::to_string(mny)}});
  }
  // The stored print dates as dayNo:PrnYmd (trimmed), in day order.
  std::vector<std::string> Stamps(const std::string& date = " 1090105") {
    // Reads through a table of its own, so the result is what is stored and does not depend on the
    // page's filter, index or current record. The index puts the rows in day-number order within a
    // date, which the expected lists rely on.
    db::Table t(base->dbm, "Ac.DB");
    t.SetIndexFieldNames("Cono;Tp;" + FldAcDate + ";" + FldAcDayNo);
    t.Open();
    // The date must match in full, leading blank included. A voucher never stamped yields its
    // number and a bare colon, as in "1:".
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName(FldAcDate).AsString() == date)
        out.push_back(t.FieldByName(FldAcDayNo).AsString() + ":" + Trim(t.FieldByName("PrnYmd").AsString()));
    return out;
  }
  // The voucher numbers of the last run's pages.
  static std::vector<std::string> Numbers(const report::PageModel& m) {
    // Each page contributes the text of its number label, the date followed by the day number in
    // three digits: voucher 1 of " 1090105" reads " 1090105001". A page without that label is
    // passed over.
    std::vector<std::string> out;
    for (const auto& p : m.pages)
      if (auto* t = p.FindControl("AcRep_PieceNoLb")) out.push_back(t->text);
    return out;
  }
  // The click runs the page's handler before it returns, so a direct print is finished when
  // Print() comes back. With a preview the click returns once the dialog is closed, which is the
  // job of an AnswerPreview() queued earlier.
  void Print(const std::string& day, QPushButton* button = nullptr) {
    trans->TransDayEd->setText(QString::fromStdString(day));
    QTest::mouseClick(button ? button : trans->AcRepBn, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Answers the next preview: prints from it first when asked, then closes it.
  void AnswerPreview(bool printFromIt) {
    // A zero timer fires as soon as an event loop runs, and the first to run after the click is
    // that of the open preview. Queued after Print() it would come too late.
    QTimer::singleShot(0, [printFromIt] {
      report::PreviewDialog* dlg = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<report::PreviewDialog*>(w); d && d->isVisible()) dlg = d;
      // A failed ASSERT leaves just this lambda, before the null pointer is used; the test itself
      // goes on and is reported as failed.
      ASSERT_TRUE(dlg);
      // Printing has to come before closing, as the run counts as printed from the preview while
      // the dialog is still up.
      if (printFromIt) dlg->findChild<QPushButton*>("PrintBn")->click();
      dlg->findChild<QPushButton*>("CloseBn")->click();
    });
  }
  // Trimmed like the dates in Stamps(), so the two can be compared directly.
  std::string Today() const { return Trim(TodayYmd); }

  // Declared before the printer and so destroyed after it: the printer is gone before the folder
  // holding its PDF is removed.
  QTemporaryDir dir;
  QPrinter printer{QPrinter::HighResolution};
};

}  // namespace

// Three runs over the same day: the first prints and stamps, the second finds both vouchers
// stamped and skips them, the third prints them again because the box is off.
TEST_F(PrintTest, DirectPrintStampsOnceAndWithoutRepeatsTheSecondPrintPrintsNothing) {
  Voucher(" 1090105", 1);
  Voucher(" 1090105", 2);
  // A voucher of the next day, which must stay out of the print and keep its blank stamp.
  Voucher(" 1090106", 1);
  Box("noPreviewChk")->setChecked(true);
  Box("AcRep_DupChk")->setChecked(true);
  Print("1090105");
  EXPECT_EQ(Numbers(AcRepAForm->AcRep.Model()), (std::vector<std::string>{" 1090105001", " 1090105002"}));
  EXPECT_TRUE(AcRepPrinted);
  // Counts runs, not vouchers or pages: two vouchers went out in this one run.
  EXPECT_EQ(AcRepPrintCount, 1);
  EXPECT_EQ(Stamps(), (std::vector<std::string>{"1:" + Today(), "2:" + Today()}));
  EXPECT_EQ(Stamps(" 1090106"), std::vector<std::string>{"1:"});
  // One page per voucher, checked in the finished file as well as in the model.
  const auto pdf = report_test::PdfPages((dir.path() + "/out.pdf").toStdString());
  EXPECT_EQ(pdf.size(), 2u);
  // Again: both are printed now, so nothing is.
  QFile::remove(dir.path() + "/out.pdf");
  Print("1090105");
  // The model held two pages after the first run, so an empty one shows that it is rebuilt for
  // each run.
  EXPECT_TRUE(AcRepAForm->AcRep.Model().pages.empty());
  EXPECT_FALSE(AcRepPrinted);
  // The file of the first run was removed above, so its absence means the printer was not started.
  EXPECT_FALSE(QFile::exists(dir.path() + "/out.pdf"));
  // Without 不重複列印 they print again, and their stamps stay.
  Box("AcRep_DupChk")->setChecked(false);
  Print("1090105");
  EXPECT_EQ(AcRepAForm->AcRep.Model().pages.size(), 2u);
  EXPECT_EQ(Stamps(), (std::vector<std::string>{"1:" + Today(), "2:" + Today()}));
  EXPECT_TRUE(Messages().empty());
}

// The same voucher is previewed twice. Closing the preview raises the run count but leaves the
// print date blank; printing from the preview sets AcRepPrinted and stamps the voucher.
TEST_F(PrintTest, APreviewStampsOnlyWhenPrintedFromIt) {
  Voucher(" 1090105", 1);
  AnswerPreview(false);
  Print("1090105");
  // The count goes up although nothing was printed, so it cannot serve as a sign of a finished
  // print; AcRepPrinted is that sign.
  EXPECT_EQ(AcRepPrintCount, 1);
  EXPECT_FALSE(AcRepPrinted);
  EXPECT_EQ(Stamps(), std::vector<std::string>{"1:"});
  AnswerPreview(true);
  Print("1090105");
  EXPECT_EQ(AcRepPrintCount, 2);
  EXPECT_TRUE(AcRepPrinted);
  EXPECT_EQ(Stamps(), std::vector<std::string>{"1:" + Today()});
  EXPECT_EQ(report_test::PdfPages((dir.path() + "/out.pdf").toStdString()).size(), 1u);
}

// The stamp depends on the outcome of the printer run, not on its start: the run is counted, yet
// AcRepPrinted stays false and the date blank.
TEST_F(PrintTest, AFailedDirectPrintStampsNothing) {
  Voucher(" 1090105", 1);
  // The folder does not exist, so the PDF cannot be opened for writing. The form holds this same
  // printer by address and sees the changed name.
  printer.setOutputFileName(dir.path() + "/no/such/folder/out.pdf");
  Box("noPreviewChk")->setChecked(true);
  Print("1090105");
  EXPECT_EQ(AcRepPrintCount, 1);
  EXPECT_FALSE(AcRepPrinted);
  EXPECT_EQ(Stamps(), std::vector<std::string>{"1:"});
}

TEST_F(PrintTest, UnbalancedVouchers) {
  // Debit 100 against credit 90 on the first voucher of the day stops the whole print, including
  // the balanced voucher 2.
  Voucher(" 1090105", 1, 100, 90);
  Voucher(" 1090105", 2);
  Box("noPreviewChk")->setChecked(true);
  // A value no run would leave behind, so finding it unchanged below proves that the print ended
  // before the run was counted.
  AcRepPrintCount = -1;
  Print("1090105");
  EXPECT_EQ(Messages(), std::vector<std::string>{" 尚未平衡 "});
  EXPECT_EQ(AcRepPrintCount, -1);  // no print was set up
  EXPECT_EQ(Stamps(), (std::vector<std::string>{"1:", "2:"}));
  // Unbalanced after the first: left out of the print and of the stamps.
  Voucher(" 1090107", 1);
  Voucher(" 1090107", 2, 50, 40);
  Voucher(" 1090107", 3);
  // Here the first voucher balances, so the print goes ahead and drops only number 2 (50 against
  // 40), without a message.
  Print("1090107");
  EXPECT_EQ(Numbers(AcRepAForm->AcRep.Model()), (std::vector<std::string>{" 1090107001", " 1090107003"}));
  EXPECT_EQ(Stamps(" 1090107"), (std::vector<std::string>{"1:" + Today(), "2:", "3:" + Today()}));
  // Messages() keeps everything shown since the start of the test; the single entry is the one
  // from the first print.
  EXPECT_EQ(Messages().size(), 1u);
}

// Each layout prints its page, yet neither touches the print date, the run count or AcRepPrinted.
// Those belong to the A layouts.
TEST_F(PrintTest, LayoutsBAndCNeverStamp) {
  Voucher(" 1090105", 1);
  Box("noPreviewChk")->setChecked(true);
  for (const char* tp : {"B", "C"}) {
    RepTp_Trans = tp;
    // Both globals are reset in every round, so the values checked after the print are those of
    // this layout.
    AcRepPrinted = false;
    AcRepPrintCount = 0;
    // The form must exist before Print() to get the PDF printer, and for the model to be readable
    // afterwards.
    if (*tp == 'B') {
      AcRepBForm = new TAcRepBForm;
      AcRepBForm->AcRep.SetPrinter(&printer);
    } else {
      AcRepCForm = new TAcRepCForm;
      AcRepCForm->AcRep.SetPrinter(&printer);
    }
    Print("1090105");
    report::Report& r = *tp == 'B' ? AcRepBForm->AcRep : AcRepCForm->AcRep;
    EXPECT_EQ(r.Model().pages.size(), 1u) << tp;
    EXPECT_FALSE(AcRepPrinted);
    EXPECT_EQ(AcRepPrintCount, 0);
    EXPECT_EQ(Stamps(), std::vector<std::string>{"1:"}) << tp;
  }
  // A form the print made is released afterwards.
  delete AcRepBForm;
  // A form made by the print itself has no PDF printer from the test, so this run goes to a
  // preview that is closed without printing.
  Box("noPreviewChk")->setChecked(false);
  RepTp_Trans = "B";
  AnswerPreview(false);
  Print("1090105");
  // A form that existed before the print is kept, as the rounds above show by reading its model;
  // one made for the run is deleted and its pointer reset to null.
  EXPECT_EQ(AcRepBForm, nullptr);
  EXPECT_EQ(Stamps(), std::vector<std::string>{"1:"});
}

// Printing works on the page's own datasets, so filter, index, master link and enabled state must
// all come back. The second print adds the clearing of the number window.
TEST_F(PrintTest, ThePageIsLeftAsItWasAndTheDayWindowClearedWhenAsked) {
  Voucher(" 1090105", 1);
  Voucher(" 1090105", 2);
  Voucher(" 1090105", 3);
  Box("noPreviewChk")->setChecked(true);
  // Limits the day to vouchers 2 to 3, so number 1 is neither printed nor stamped.
  trans->AcPieceNo1Ed->setText("2");
  trans->AcPieceNo2Ed->setText("3");
  TsTable &a = ac->Ac_, &c = ac->AcChkr_;
  // The entries' index and master link are noted before the print, for comparison with what the
  // print puts back.
  const std::string index = c.IndexFieldNames(), fields = c.MasterFields();
  db::DataSource* master = c.MasterSource();
  // Set to true beforehand so that the check below shows the flag being restored, not merely left
  // at a default.
  RulesOn = true;
  Print("1090105");
  EXPECT_EQ(Numbers(AcRepAForm->AcRep.Model()), (std::vector<std::string>{" 1090105002", " 1090105003"}));
  EXPECT_EQ(trans->AcPieceNo1Ed->text(), "2");
  // Two rows and no filter: the browse is still narrowed to 2 to 3 by the window, not by something
  // left over from the print.
  EXPECT_EQ(a.RecordCount(), 2);
  EXPECT_FALSE(a.Filtered());
  EXPECT_EQ(a.OnFilterRecord, nullptr);
  EXPECT_TRUE(RulesOn);
  EXPECT_TRUE(ac->AcDs.Enabled());
  EXPECT_TRUE(ac->AcChkrDs.Enabled());
  EXPECT_EQ(c.IndexFieldNames(), index);
  EXPECT_EQ(c.MasterSource(), master);
  EXPECT_EQ(c.MasterFields(), fields);
  // 起迄日張印後清空: the window is emptied and the day browse shows the whole day.
  Box("AcRep_PieceNoClearChk")->setChecked(true);
  Box("AcRep_DupChk")->setChecked(true);
  // Vouchers 2 and 3 were stamped by the first print, so with 不重複列印 on there is nothing left to
  // print. The window is cleared all the same.
  Print("1090105");
  EXPECT_TRUE(trans->AcPieceNo1Ed->text().isEmpty());
  EXPECT_TRUE(trans->AcPieceNo2Ed->text().isEmpty());
  EXPECT_EQ(a.RecordCount(), 3);
  // The browse now shows all three, but number 1 was outside the window when the print chose its
  // vouchers and stays unstamped.
  EXPECT_EQ(Stamps(), (std::vector<std::string>{"1:", "2:" + Today(), "3:" + Today()}));
}

TEST_F(PrintTest, AnErrorIsShownAfterTheRestore) {
  Voucher(" 1090105", 1);
  RepTp_Trans = "C";
  // The margin is read as a number, so "x" makes the print fail while it is being set up.
  Ed("AcRep_TopMarginEd")->setText("x");
  Box("noPreviewChk")->setChecked(true);
  RulesOn = true;
  Print("1090105");
  EXPECT_EQ(Messages(), std::vector<std::string>{"'x' is not a valid floating point value"});
  // No form was made beforehand in this test; the failed run must not leave one behind either.
  EXPECT_EQ(AcRepCForm, nullptr);
  EXPECT_TRUE(RulesOn);
  EXPECT_FALSE(ac->Ac_.Filtered());
  EXPECT_TRUE(ac->AcChkrDs.Enabled());
  EXPECT_EQ(ac->Ac_.RecordCount(), 1);
}

// The buttons are clicked directly, as Print() would fill the day field, which these two do not go
// by. Each run replaces the pages of the one before.
TEST_F(PrintTest, MonthAndRangeButtonsPrintTheirBrowse) {
  Voucher(" 1090105", 1);
  Voucher(" 1090120", 1);
  Voucher(" 1090203", 1);
  Box("noPreviewChk")->setChecked(true);
  // January holds the vouchers of the 5th and the 20th; the one of 3 February falls outside.
  trans->Trans_QryMonEd->setText("10901");
  QTest::mouseClick(trans->AcRepBn2, Qt::LeftButton);
  EXPECT_EQ(Numbers(AcRepAForm->AcRep.Model()), (std::vector<std::string>{" 1090105001", " 1090120001"}));
  // From 10 January to 28 February: the voucher of the 5th drops out and the one of 3 February
  // comes in.
  trans->Trans_QryDate1Ed->setText("1090110");
  trans->Trans_QryDate2Ed->setText("1090228");
  QTest::mouseClick(trans->AcRepBn3, Qt::LeftButton);
  EXPECT_EQ(Numbers(AcRepAForm->AcRep.Model()), (std::vector<std::string>{" 1090120001", " 1090203001"}));
}

TEST_F(PrintTest, QuantityBoxesChooseTheFormWithTheirColumns) {
  Voucher(" 1090105", 1);
  Box("noPreviewChk")->setChecked(true);
  // Ticking a quantity box is what moves the A layout from AcRepAForm to AcRepA_Pos_Form; the
  // edits give the left position and width of the column.
  Box("AcRep_Price_Chk")->setChecked(true);
  Ed("AcRep_Price_LeftEd")->setText("100");
  Ed("AcRep_Price_WidthEd")->setText("30");
  AcRepA_Pos_Form = new TAcRepA_Pos_Form;
  AcRepA_Pos_Form->AcRep.SetPrinter(&printer);
  Print("1090105");
  ASSERT_EQ(AcRepA_Pos_Form->AcRep.Model().pages.size(), 1u);
  EXPECT_NE(AcRepA_Pos_Form->AcRep.Model().pages[0].FindText("單價"), nullptr);
  // The plain form is untouched, while the voucher is stamped below: the form with columns counts
  // as an A layout too.
  EXPECT_TRUE(AcRepAForm->AcRep.Model().pages.empty());
  EXPECT_EQ(Stamps(), std::vector<std::string>{"1:" + Today()});
}

TEST_F(PrintTest, TheFontTabSetsBothFontsThroughTheFontBox) {
  auto saved = sTable_FontBox;
  std::vector<std::string> asked;
  FontSpec kai;
  StringToFont("標楷體,16,1000,clBlack", kai);
  sTable_FontBox = [&](const FontSpec& f) -> std::optional<FontSpec> {
    asked.push_back(FontToString(f));
    // The request is noted first, so the size is 1 during the first call and 2 during the second.
    return asked.size() == 1 ? std::optional<FontSpec>(kai) : std::nullopt;
  };
  // The outer tab comes first, then the inner one; events are processed so that the buttons are
  // laid out before the mouse clicks and the layout check.
  trans->Pgc->setCurrentWidget(trans->Page("ChkrTs"));
  trans->ChkrPgc->setCurrentWidget(trans->Page("ChkPgc_PrnFontTs"));
  QApplication::processEvents();
  QTest::mouseClick(trans->Font_AcRep_TitleBn, Qt::LeftButton);
  QTest::mouseClick(trans->Font_AcRepBn, Qt::LeftButton);
  sTable_FontBox = saved;
  // The box opens with the font currently set, 14 for the title and 11 for the body.
  EXPECT_EQ(asked, (std::vector<std::string>{"Arial,14,0000,clBlack", "Arial,11,0000,clBlack"}));
  EXPECT_EQ(FontToString(AcRepTitleFont), "標楷體,16,1000,clBlack");
  EXPECT_EQ(FontToString(AcRepFont), "Arial,11,0000,clBlack");  // cancelled: unchanged
  EXPECT_EQ(trans->findChild<QLabel*>("Font_AcRep_TitleLb")->text().toStdString(), "標楷體,16,1000,clBlack");
  const auto problems = CheckPageLayout(trans->Page("ChkPgc_PrnFontTs"), "ledger_voucher_print_fonts");
  EXPECT_TRUE(problems.empty()) << problems.front();
}
