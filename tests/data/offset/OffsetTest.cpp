// The offset window, the offset-record rule, the offset-records window and both reports, on
// real tables and real windows.
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/AcChkrFieldRules.h"
#include "data/PaidForm.h"
#include "foundation/sTable_Edits.h"
#include "tests/data/offset/OffsetFixture.h"
#include "tests/fixtures/OtherWorkstation.h"

namespace {

// Runs the offset window against stored entries and checks the records and open amounts it leaves
// behind. SetUp adds one credit-side account and three vouchers, and the tests add an open item
// (立) on the credit side and settling entries (沖) on the debit side. Run makes the settling entry
// current, opens the window with a script in place of the modal loop, and closes it; Apply is the
// usual step inside that script. Closing with an amount left asks a question, so tests that leave
// one queue a Yes first. The later fixture for the records window starts from two finished
// applications made the same way.
struct EraseTest : OffsetTest {
  TEntryKey item, pay;
  std::unique_ptr<TEraseForm> form;

  void SetUp() override {
    OffsetTest::SetUp();
    AddAccount("2101", "應付帳款", "貸");
    AddVoucher(" 1130105", 1);
    AddVoucher(" 1130110", 2);
    AddVoucher(" 1130111", 3);
    form = std::make_unique<TEraseForm>(*dm);
  }
  void TearDown() override {
    // The form was built on *dm, so it has to go before the base class destroys the module.
    form.reset();
    OffsetTest::TearDown();
  }
  // Selects the open item in the list, types the amount and presses 3.沖帳.
  static void Apply(TEraseForm& f, const TEntryKey& k, double amount) {
    // A failed search returns from this helper before the click, so the amount is never applied to
    // whichever item happens to be current.
    ASSERT_TRUE(f.Erase_.Locate("傳票日期;傳票日張;傳票項號", {db::Value(k.date), db::Value(k.dayNo), db::Value(k.itemNo)}))
        << k.Text();
    f.MnyWaitEd->setText(QString::number(amount));
    f.EraseBn->click();
  }
  // Opens the window for the settling entry and runs script inside it, then closes it.
  void Run(const TEntryKey& settling, double amount, const std::function<void(TEraseForm&)>& script) {
    // The window takes its settling entry from the module's current row, so the position is set
    // before OpenErase; only the account and the amount are passed.
    OpenOn(settling);
    // Stands in for the modal loop. It refers to this call's script, so it is valid only until Run
    // returns, and the next use of the window sets its own.
    form->RunModal = [&](TEraseForm& f) {
      script(f);
      f.reject();
    };
    form->OpenErase("2101", amount);
  }
};

}  // namespace

TEST_F(EraseTest, OpeningShowsTheAccountsOpenItemsOnTheNormalSide) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500, "進貨");
  // This entry has nothing left and the next belongs to another account. With the debit-side
  // payment also left out, one row remains in the list.
  AddEntry(" 1130105", 1, 2, "2101", "貸", "立", 300, "已沖完", 0);
  AddEntry(" 1130105", 1, 3, "1101", "貸", "立", 300, "他科目");
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 200, "付款");
  (*dialogs).Yes();
  Run(pay, 200, [&](TEraseForm& f) {
    EXPECT_EQ(f.windowTitle().toStdString(), "2101 / 貸 / 200");
    EXPECT_EQ(f.TitleLb->text().toStdString(), "沖方來自：[ 1130110] [2] [1] [付款] 金額[200] 未沖金額[200] ");
    EXPECT_EQ(f.Erase_.RecordCount(), 1);
    EXPECT_EQ(f.Erase_.FieldByName("摘要").AsString(), "進貨");
    EXPECT_EQ(f.EraseDg->Columns()[6].TitleCaption, "立方未沖金額");
  });
  EXPECT_EQ((*dialogs).LastText(), "沖方金額還有 200.00 確定要離開 ?");
}

TEST_F(EraseTest, ApplyingMoreThanTheSettlingEntryHasLeftChangesNothing) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 200);
  (*dialogs).Yes();
  // The item has 500 open, so only the settling side is short: 300 is asked of an entry with 200.
  // The request is refused whole, not cut down to 200.
  Run(pay, 200, [&](TEraseForm& f) { Apply(f, item, 300); });
  EXPECT_EQ(Messages(), std::vector<std::string>{"沖方金額不足"});
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(Left(item), 500);
  EXPECT_EQ(Left(pay), 200);
}

TEST_F(EraseTest, AnApplicationIsCappedAtTheOpenItemAndLeavesTheRestOnTheSettlingEntry) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500, "進貨");
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 800, "付款");
  (*dialogs).Yes();
  Run(pay, 800, [&](TEraseForm& f) {
    // 700 is within the settling entry's 800 but above the item's 500, so 500 is applied. The item
    // ends at 0 and the entry keeps 800 - 500 = 300.
    Apply(f, item, 700);
    EXPECT_EQ(f.TitleLb->text().toStdString(), "沖方：[ 1130110][2][1][付款] 金額[800] 未沖金額[300]");
    EXPECT_EQ(dm->AcChkr_.FieldByName("MnyLeft").AsFloat(), 300);  // the voucher page sees it at once
    EXPECT_EQ(f.Paid_.RecordCount(), 1);
    EXPECT_EQ(f.Erase_.RecordCount(), 0);  // nothing open is left on the account
  });
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay.Text(), 500, 0, 300}}));
  EXPECT_EQ(Left(item), 0);
  EXPECT_EQ(Left(pay), 300);
  EXPECT_EQ((*dialogs).LastText(), "沖方金額還有 300.00 確定要離開 ?");
  TsQuery q(Data());
  // The record carries its own copy of both entries' amounts and summaries, taken when it was
  // written. AcMny and PaidMny are the full amounts, not the applied 500.
  ASSERT_TRUE(q.OpenSql("select AcMny, AcNote, PaidMny, PaidNote, Acno from PaidRec"));
  EXPECT_EQ(q.Fields(0).AsFloat(), 500);
  EXPECT_EQ(q.Fields(1).AsString(), "進貨");
  EXPECT_EQ(q.Fields(2).AsFloat(), 800);
  EXPECT_EQ(q.Fields(3).AsString(), "付款");
  EXPECT_EQ(q.Fields(4).AsString(), "");
}

TEST_F(EraseTest, ApplyingAgainToTheSamePairReplacesTheRecord) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 800);
  (*dialogs).Yes();
  Run(pay, 800, [&](TEraseForm& f) {
    Apply(f, item, 200);
    // The second amount replaces the first and is not added to it: the item keeps 500 - 350 = 150
    // and the entry 800 - 350 = 450.
    Apply(f, item, 350);
  });
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay.Text(), 350, 150, 450}}));
  EXPECT_EQ(Left(item), 150);
  EXPECT_EQ(Left(pay), 450);
}

TEST_F(EraseTest, TwoSettlingEntriesLeaveTheItemWhatTheirRecordsDoNotTake) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 400);
  const TEntryKey pay1 = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 100);
  const TEntryKey pay2 = AddEntry(" 1130111", 3, 1, "2101", "借", "沖", 150);
  // Applied in the opposite order of the settling keys: the balances still run in key order.
  Run(pay2, 150, [&](TEraseForm& f) { Apply(f, item, 150); });
  Run(pay1, 100, [&](TEraseForm& f) { Apply(f, item, 100); });
  EXPECT_EQ(Left(item), 150);
  // Each record's item balance follows from the records before it in key order: 400 - 100 = 300
  // for pay1, then 300 - 150 = 150 for pay2, although pay2 was applied first.
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay1.Text(), 100, 300, 0}, {item.Text(), pay2.Text(), 150, 150, 0}}));
  EXPECT_EQ(Left(pay1), 0);
  EXPECT_EQ(Left(pay2), 0);
}

TEST_F(EraseTest, AnItemPartlySettledTakesNoMoreThanItHasOpen) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  const TEntryKey pay1 = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 300);
  const TEntryKey pay2 = AddEntry(" 1130111", 3, 1, "2101", "借", "沖", 400);
  // This uses up all 300 of pay1, so closing asks nothing and the Yes is queued only for the
  // second window.
  Run(pay1, 300, [&](TEraseForm& f) { Apply(f, item, 300); });
  (*dialogs).Yes();
  // The item has 500 - 300 = 200 open, so the 400 asked for is cut to 200 and pay2 keeps the other
  // 200.
  Run(pay2, 400, [&](TEraseForm& f) { Apply(f, item, 400); });
  EXPECT_EQ(Left(item), 0);
  EXPECT_EQ(Left(pay2), 200);
  EXPECT_EQ(Records()[1], (Rec{item.Text(), pay2.Text(), 200, 0, 200}));
}

TEST_F(EraseTest, TickingAnItemInTheListAppliesTheBoxAmount) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 120);
  Run(pay, 120, [&](TEraseForm& f) {
    f.Erase_.Edit();
    // Goes through the field's text entry, which turns the lower-case v into V. Posting the ticked
    // row then applies the 120 that opening the window put in the amount box, without the button.
    f.Erase_.FieldByName("勾選").SetText("v");
    EXPECT_EQ(f.Erase_.FieldByName("勾選").AsString(), "V");
    f.Erase_.Post();
  });
  EXPECT_EQ(Left(item), 380);
  EXPECT_EQ(Left(pay), 0);
}

TEST_F(EraseTest, ClosingWithAnAmountLeftAsksAndNoKeepsTheWindowOpen) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 550);
  OpenOn(pay);
  // The script is set directly because Run would close the window itself and so ask a third time.
  // Here both questions come from the CloseQuery calls, as the log count confirms.
  form->RunModal = [&](TEraseForm& f) {
    // The item takes 500 of the 550, which leaves the 50 named in the question.
    Apply(f, item, 550);
    (*dialogs).No();
    EXPECT_FALSE(f.CloseQuery());
    (*dialogs).Yes();
    EXPECT_TRUE(f.CloseQuery());
    // An accepted close also takes the filter off the list; by then the window is done with it.
    EXPECT_FALSE(f.Erase_.Filtered());
  };
  form->OpenErase("2101", 550);
  const auto& log = (*dialogs).Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "沖方金額還有 50.00 確定要離開 ?");
}

TEST_F(EraseTest, OpenedForLookingItAsksNothingAndAppliesNothing) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 550);
  // -1 opens the window without an amount to apply. Even 10 is then refused, although the entry
  // has 550 left, and closing needs no queued answer.
  Run(pay, -1, [&](TEraseForm& f) {
    EXPECT_TRUE(f.MnyWaitEd->text().isEmpty());
    Apply(f, item, 10);
  });
  EXPECT_EQ(Messages(), std::vector<std::string>{"沖方金額不足"});
  // The typed amount stays in MnyWait after the refusal.
  EXPECT_EQ(form->MnyWait, 10);
  EXPECT_TRUE(Records().empty());
}

// A records table that cannot be read is an error, never "nothing applied yet".
TEST_F(EraseTest, RecordsThatCannotBeReadOrWrittenAreAnErrorNotNothingApplied) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 800);
  TOffsetBook book(Data());
  // Takes away only the records table. EntryAmount still succeeds because the entries are intact,
  // while each call that needs PaidRec has to throw.
  Data().ExecDirect("alter table PaidRec rename to PaidRecAway");
  double amount = 0;
  EXPECT_TRUE(book.EntryAmount(item, amount));
  EXPECT_THROW(book.AppliedToItem(item), std::exception);
  EXPECT_THROW(book.AppliedBySettling(pay), std::exception);
  EXPECT_THROW(book.RecordAmount(item, pay), std::exception);
  EXPECT_THROW(book.RecomputeItem(item), std::exception);
  EXPECT_THROW(book.RecordsNaming(item), std::exception);
  Data().ExecDirect("alter table PaidRecAway rename to PaidRec");
  // With the table back and empty, nothing applied is a true answer: 0 applied, and the item's
  // full 500 open.
  EXPECT_EQ(book.AppliedToItem(item), 0);
  EXPECT_EQ(book.RecomputeItem(item), 500);
}

TEST_F(EraseTest, AnUnknownAccountListsNothing) {
  // This entry is open and on the credit side, but 9999 has no row in the account table, so the
  // list stays empty.
  AddEntry(" 1130105", 1, 1, "9999", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 100);
  OpenOn(pay);
  form->RunModal = [&](TEraseForm& f) { EXPECT_TRUE(f.Erase_.IsEmpty()); };
  form->OpenErase("9999", 100);
}

// ---------------------------------------------------------------------------------------
// Offset-records window
// ---------------------------------------------------------------------------------------

namespace {

// Starts from one item of 400 settled by two entries, 100 and then 150. The item has 150 open,
// both settling entries have 0, and the item balances in the records are 300 and 150. The erase
// window stays available for building its report.
struct PaidTest : EraseTest {
  std::unique_ptr<TPaidForm> paid;
  TEntryKey pay2;
  void SetUp() override {
    EraseTest::SetUp();
    item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 400, "進貨");
    pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 100, "付一");
    pay2 = AddEntry(" 1130111", 3, 1, "2101", "借", "沖", 150, "付二");
    Run(pay, 100, [&](TEraseForm& f) { Apply(f, item, 100); });
    Run(pay2, 150, [&](TEraseForm& f) { Apply(f, item, 150); });
    // Built once the records exist, so its tests begin with both applications already stored.
    paid = std::make_unique<TPaidForm>(*dm);
  }
  void TearDown() override {
    paid.reset();
    EraseTest::TearDown();
  }
  void RangeOnItem() {
    paid->Paid_.OpenIfClosed();
    // The range values match the first five fields of this index, so the index is set first. The
    // settling key then orders the rows, which puts pay's record first.
    paid->Paid_.SetIndexFieldNames("Cono;Tp;AcDate;AcDayno;AcItemno;PaidDate;PaidDayno;PaidItemno");
    paid->Paid_.SetRange({db::Value("1"), db::Value("A"), db::Value(item.date), db::Value(1), db::Value(1)},
                         {db::Value("1"), db::Value("A"), db::Value(item.date), db::Value(1), db::Value(1)});
  }
};

}  // namespace

TEST_F(PaidTest, DeletingARecordRestoresBothSides) {
  RangeOnItem();
  ASSERT_EQ(paid->Paid_.RecordCount(), 2);
  EXPECT_TRUE(paid->PaidDg->ReadOnly);
  (*dialogs).Yes();
  paid->PaidDn->BtnClick(TsDbNavigator::nbDelete);  // the first: pay's record
  // The item gets the deleted 100 back, 150 + 100 = 250, and pay returns to 100. The remaining
  // record's item balance is worked out again as 400 - 150 = 250.
  EXPECT_EQ(Left(item), 250);
  EXPECT_EQ(Left(pay), 100);
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay2.Text(), 150, 250, 0}}));
}

TEST_F(PaidTest, AHandEditKeepsTheRuleAndCannotApplyMoreThanIsOpen) {
  RangeOnItem();
  // The grid starts read-only; this box is what opens it to hand edits.
  paid->Paid_EditChk->setChecked(true);
  EXPECT_FALSE(paid->PaidDg->ReadOnly);
  paid->Paid_.Edit();
  paid->Paid_.FieldByName("PaidedMny").SetAsFloat(60);
  paid->Paid_.Post();
  // With 60 in place of 100, the item has 400 - 60 - 150 = 190 open and pay has 100 - 60 = 40.
  EXPECT_EQ(Left(item), 190);
  EXPECT_EQ(Left(pay), 40);
  paid->Paid_.Edit();
  // The limit counts the record's own 60 as available again: pay's 40 + 60 = 100, so 101 is one
  // too many. The item would allow 190 + 60 = 250, so the smaller side decides.
  paid->Paid_.FieldByName("PaidedMny").SetAsFloat(101);
  EXPECT_THROW(paid->Paid_.Post(), db::EAbort);
  paid->Paid_.Cancel();
  EXPECT_EQ(Messages(), std::vector<std::string>{"沖帳金額 [101] 大於 未沖金額 [100]"});
  EXPECT_EQ(Left(pay), 40);
  // Nor less than nothing.
  (*dialogs).Clear();
  paid->Paid_.Edit();
  paid->Paid_.FieldByName("PaidedMny").SetAsFloat(-50);
  EXPECT_THROW(paid->Paid_.Post(), db::EAbort);
  paid->Paid_.Cancel();
  EXPECT_EQ(Messages(), std::vector<std::string>{"沖帳金額 [-50] 不可為負數"});
  EXPECT_EQ(Left(item), 190);
  EXPECT_EQ(Left(pay), 40);
}

TEST_F(PaidTest, LookupPositionsOpensTheWindowAndAnswersFields) {
  int shown = 0;
  paid->RunModal = [&](TPaidForm&) { ++shown; };
  std::string r = "x";
  // A positioning command clears r and opens the window; the date matches although it is given
  // without the stored leading space.
  paid->Lookup("以沖方傳票日期查 1130111", r);
  EXPECT_EQ(r, "");
  EXPECT_EQ(shown, 1);
  paid->Lookup("PaidNote", r);
  EXPECT_EQ(r, "付二");
  // With the no-window mark the position still moves but the window stays shut. The first record
  // for this item date is pay's, hence day number 2 below.
  paid->Lookup("[不開窗]以傳票日期查 1130105", r);
  EXPECT_EQ(shown, 1);
  paid->Lookup("PaidDayno", r);
  EXPECT_EQ(r, "2");
  paid->Lookup("NoSuchField", r);
  EXPECT_EQ(r, "");
}

// ---------------------------------------------------------------------------------------
// Entries that records name
// ---------------------------------------------------------------------------------------

TEST_F(PaidTest, DeletingAnEntryThatRecordsNameIsRefusedNamingThem) {
  // The rules have to be installed on the module before the entry is deleted, since the refusal
  // tested here comes from them.
  InstallAcChkrFieldRules(*dm);
  OpenOn(item);
  EXPECT_THROW(dm->AcChkr_.Delete(), db::EAbort);
  EXPECT_EQ(Messages(), std::vector<std::string>{"此分錄有沖帳紀錄, 請先刪除沖帳紀錄 : [ 1130105-1-1 /  1130110-2-1] "
                                                 "[ 1130105-1-1 /  1130111-3-1]"});
  EXPECT_EQ(Left(item), 150);
}

// ---------------------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------------------

namespace {
// Exports the report and returns its text through the pdftotext program, which has to be on the
// path. The -layout option keeps the page's arrangement, and the final "-" sends the text to
// standard output instead of a file.
std::string PdfText(report::Report& rep, const std::string& path) {
  EXPECT_TRUE(rep.ExportPdf(path));
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  EXPECT_TRUE(p.waitForFinished(20000));
  return p.readAllStandardOutput().toStdString();
}
}  // namespace

TEST_F(PaidTest, TheUnsettledAmountReportListsOpenItems) {
  AddAccount("2102", "其他應付", "貸");
  AddEntry(" 1130105", 1, 2, "2102", "貸", "立", 1234, "其他款");
  QTemporaryDir dir;
  // With false only the named account is reported: the item's 400 and its open 150 appear, and the
  // 2102 entry does not. The same call with true brings that one in.
  const std::string one = PdfText(form->BuildEraseRep("2101", false), dir.filePath("one.pdf").toStdString());
  for (const char* want : {"未 沖 金 額 報 表", "傳票日期", "日張", "項號", "摘要", "金額", "未沖金額", "借貸", "科目",
                           "進貨", "400", "150", "貸.立", "頁:1"})
    EXPECT_NE(one.find(want), std::string::npos) << want << "\n" << one;
  EXPECT_EQ(one.find("其他款"), std::string::npos);
  const std::string all = PdfText(form->BuildEraseRep("2101", true), dir.filePath("all.pdf").toStdString());
  EXPECT_NE(all.find("其他款"), std::string::npos);
  // Amounts are printed with a thousands separator, so 1234 has to be looked for in this form.
  EXPECT_NE(all.find("1,234"), std::string::npos);
  EXPECT_EQ(all.find("付一"), std::string::npos);  // settling entries are not open items
}

TEST_F(PaidTest, TheOffsetRecordListReadsTheSummariesAtPrintTime) {
  // The record still holds the old summary 付一, so finding the changed text shows that the report
  // reads the entries and not the stored copy.
  Data().ExecDirect("update AcChkr set 摘要 = '改過的付一' where 傳票日期 = ' 1130110'");
  // Direct SQL gets past the rule that refuses to delete a settled entry. The record keeps the
  // item's key, so 1130105-1-1 is still printed, but without a summary.
  Data().ExecDirect("delete from AcChkr where 傳票日期 = ' 1130105'");
  RangeOnItem();
  QTemporaryDir dir;
  const std::string text = PdfText(paid->BuildPaidRep(), dir.filePath("paid.pdf").toStdString());
  for (const char* want : {"沖 帳 記 錄 表", "立帳傳票", "原始金額", "沖帳金額", "沖餘金額", "沖帳傳票", "沖方餘額",
                           "1130105-1-1", "1130110-2-1", "改過的付一", "300", "頁:1"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("進貨"), std::string::npos);  // its open item is gone
}

TEST_F(PaidTest, ChangingTheAmountOfAnItemCarriesIntoItsRecords) {
  InstallAcChkrFieldRules(*dm);
  OpenOn(item);
  dm->AcChkr_.Edit();
  dm->AcChkr_.FieldByName("金額").SetText("600");
  // The open amount follows as soon as the field is set, before posting: 600 - (100 + 150) = 350.
  EXPECT_EQ(dm->AcChkr_.FieldByName("MnyLeft").AsFloat(), 350);
  dm->AcChkr_.Post();
  EXPECT_EQ(Left(item), 350);
  // Posting carries the new amount through the records in key order: 600 - 100 = 500, then 500 -
  // 150 = 350.
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay.Text(), 100, 500, 0}, {item.Text(), pay2.Text(), 150, 350, 0}}));
  dm->AcChkr_.Edit();
  // 249 is one below the 250 already applied, the least this item can be. The refusal comes on
  // entering the value, as a message and not an exception.
  dm->AcChkr_.FieldByName("金額").SetText("249");
  EXPECT_EQ(Messages(), std::vector<std::string>{"金額 [249] 小於 已沖帳金額 [250], 請先修改沖帳紀錄"});
  dm->AcChkr_.Cancel();
}

TEST_F(EraseTest, TheListRefusesInsertAndDeleteAndTheRecordGridsFollowTheSelection) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  const TEntryKey item2 = AddEntry(" 1130105", 1, 2, "2101", "貸", "立", 70);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 800);
  (*dialogs).Yes();
  Run(pay, 800, [&](TEraseForm& f) {
    EXPECT_THROW(f.Erase_.Delete(), db::EAbort);
    EXPECT_THROW(f.Erase_.Append(), db::EAbort);
    EXPECT_EQ(f.Erase_.RecordCount(), 2);
    Apply(f, item, 200);
    ASSERT_TRUE(f.Erase_.Locate("傳票項號", {db::Value(1)}));
    // BePaid_ follows the selected item, so it has one row on item 1 and none on item 2. Paid_
    // belongs to the settling entry and keeps its row whichever item is selected.
    EXPECT_EQ(f.BePaid_.RecordCount(), 1);
    ASSERT_TRUE(f.Erase_.Locate("傳票項號", {db::Value(2)}));
    EXPECT_EQ(f.BePaid_.RecordCount(), 0);
    EXPECT_EQ(f.Paid_.RecordCount(), 1);
  });
  EXPECT_EQ(Left(item2), 70);
}

TEST_F(EraseTest, ShowingTheWindowRestoresMissingRecordColumnsAsEditable) {
  // A reference to the grid's live columns, so the erase and the read-only mark take effect on the
  // form itself; ColumnsChanged then tells the grid.
  auto& cols = form->PaidDg->Columns();
  cols.erase(cols.begin() + form->PaidDg->ColumnIndexOf("AcFlowNo"));
  cols[static_cast<size_t>(form->PaidDg->ColumnIndexOf("PaidFirmNo"))].ReadOnly = true;
  form->PaidDg->ColumnsChanged();
  // Showing is what repairs the layout: the erased column comes back with its caption, and the one
  // marked read-only becomes editable again.
  form->show();
  const int at = form->PaidDg->ColumnIndexOf("AcFlowNo");
  ASSERT_GE(at, 0);
  EXPECT_EQ(form->PaidDg->Columns()[static_cast<size_t>(at)].TitleCaption, "立方流量代號");
  EXPECT_FALSE(form->PaidDg->Columns()[static_cast<size_t>(at)].ReadOnly);
  EXPECT_FALSE(form->PaidDg->Columns()[static_cast<size_t>(form->PaidDg->ColumnIndexOf("PaidFirmNo"))].ReadOnly);
  form->hide();
}

TEST_F(PaidTest, ThePrintDateShowsOnlyWhenAskedFor) {
  QTemporaryDir dir;
  for (bool on : {true, false}) {
    RepPrnDate = on;
    report::Report& rep = form->BuildEraseRep("2101", false);
    // A fixed print time gives a known text, 10:11, to search for. The flag is set before the
    // report is built, and the text must be present exactly when it is on.
    rep.printTime = QDateTime(QDate(2024, 3, 9), QTime(10, 11, 12));
    const std::string text = PdfText(rep, dir.filePath("d.pdf").toStdString());
    EXPECT_EQ(text.find("10:11") != std::string::npos, on) << text;
  }
}

TEST_F(EraseTest, ASettlingEntryBeingEditedIsStoredBeforeTheWindowOpens) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 90, "舊");
  OpenOn(pay);
  dm->AcChkr_.Edit();
  dm->AcChkr_.FieldByName("摘要").SetAsString("新");
  form->RunModal = [&](TEraseForm& f) {
    // OpenErase has already posted the pending edit by the time the script runs. Otherwise the
    // record would copy the old summary 舊 instead of 新.
    EXPECT_EQ(dm->AcChkr_.State(), db::DataSetState::Browse);
    Apply(f, item, 90);
  };
  form->OpenErase("2101", 90);
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay.Text(), 90, 410, 0}}));
  TsQuery q(Data());
  ASSERT_TRUE(q.OpenSql("select PaidNote from PaidRec"));
  EXPECT_EQ(q.Fields(0).AsString(), "新");
}

// ---------------------------------------------------------------------------------------
// Each change is one transaction with what it belongs to
// ---------------------------------------------------------------------------------------

// Another workstation holds PaidRec.DB: the item's tick cannot stand without its record, so
// neither is written; once the lock is gone the same application goes through.
TEST_F(EraseTest, AnApplicationWhoseRecordCannotBeWrittenLeavesTheItemUnticked) {
  item = AddEntry(" 1130105", 1, 1, "2101", "貸", "立", 500);
  pay = AddEntry(" 1130110", 2, 1, "2101", "借", "沖", 200);
  // Reads the stored tick through a separate query, so it cannot be misled by a value still held
  // in the window's dataset.
  auto tick = [&] {
    TsQuery q(Data());
    EXPECT_TRUE(q.OpenSql("select 勾選 from AcChkr where 傳票日期 = ' 1130105'")) << q.SqlError();
    return q.Fields(0).AsString();
  };
  {
    // The lock lasts until the end of this block, so the second attempt below runs without it.
    TableLockHolder other(folder, {"PaidRec.DB"});
    ASSERT_TRUE(other.Holding());
    (*dialogs).Yes();
    Run(pay, 200, [&](TEraseForm& f) {
      Apply(f, item, 150);
      // The failed application must not leave the list in edit state, or the window could not go
      // on to close normally.
      EXPECT_EQ(f.Erase_.State(), db::DataSetState::Browse);
    });
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{"Table PaidRec is locked by " + std::string(TableLockHolder::kHolderName)});
  // The question still names the full 200, so the failed 150 was not taken off the window's own
  // figure either.
  EXPECT_EQ((*dialogs).LastText(), "沖方金額還有 200.00 確定要離開 ?");
  EXPECT_EQ(tick(), "");
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(Left(item), 500);
  EXPECT_EQ(Left(pay), 200);

  (*dialogs).Clear();
  (*dialogs).Yes();
  Run(pay, 200, [&](TEraseForm& f) { Apply(f, item, 150); });
  EXPECT_EQ(tick(), "V");
  // The retry takes 150 from both sides: 500 - 150 = 350 for the item and 200 - 150 = 50 for the
  // settling entry.
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay.Text(), 150, 350, 50}}));
}

// A hand change or delete of a record whose open amounts cannot be written (the entries'
// table refuses the write) is not stored either.
TEST_F(PaidTest, ARecordChangeWhoseOpenAmountsCannotBeWrittenIsNotStored) {
  RangeOnItem();
  // The trigger blocks only updates of MnyLeft, so the record itself could be written. The failure
  // comes from the step that has to go with it, which shows that the two stand or fall together.
  Data().ExecDirect("create trigger NoMnyLeft before update of MnyLeft on AcChkr begin "
                    "select raise(abort, 'MnyLeft refused'); end");
  paid->Paid_.Edit();
  paid->Paid_.FieldByName("PaidedMny").SetAsFloat(60);
  EXPECT_THROW(paid->Paid_.Post(), db::EDatabaseError);
  // The row stays in edit state with the user's value, so Cancel is needed before the delete can
  // be tried.
  EXPECT_EQ(paid->Paid_.State(), db::DataSetState::Edit);
  paid->Paid_.Cancel();
  EXPECT_THROW(paid->Paid_.Delete(), db::EDatabaseError);
  Data().ExecDirect("drop trigger NoMnyLeft");
  const std::vector<Rec> before{{item.Text(), pay.Text(), 100, 300, 0}, {item.Text(), pay2.Text(), 150, 150, 0}};
  EXPECT_EQ(Records(), before);
  EXPECT_EQ(Left(item), 150);
  EXPECT_EQ(Left(pay), 0);
  EXPECT_TRUE(Messages().empty());
}

// An open item's new amount cannot stand without its records following it: with PaidRec.DB
// held by another workstation the amount is not stored.
TEST_F(PaidTest, AnAmountChangeWhoseRecordsCannotFollowIsNotStored) {
  InstallAcChkrFieldRules(*dm);
  OpenOn(item);
  {
    TableLockHolder other(folder, {"PaidRec.DB"});
    ASSERT_TRUE(other.Holding());
    dm->AcChkr_.Edit();
    // Setting the field is accepted because 600 covers the 250 applied. It is the post that needs
    // the locked table, so the error comes there.
    dm->AcChkr_.FieldByName("金額").SetText("600");
    EXPECT_THROW(dm->AcChkr_.Post(), db::ELockError);
    dm->AcChkr_.Cancel();
  }
  // Both the amount and the open amount must be the old ones: a stored 600 beside records worked
  // out from 400 would no longer agree.
  EXPECT_EQ(Num("select 金額 from AcChkr", item, "傳票日期", "傳票日張", "傳票項號"), 400);
  EXPECT_EQ(Left(item), 150);
  EXPECT_EQ(Records(), (std::vector<Rec>{{item.Text(), pay.Text(), 100, 300, 0}, {item.Text(), pay2.Text(), 150, 150, 0}}));
  EXPECT_TRUE(Messages().empty());
}
