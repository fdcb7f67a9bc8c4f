// The two voucher copy dialogs on real tables: finds, whole-voucher and one-entry copies
// between companies and dates.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "data/AcDmUnit.h"
#include "data/AcForm.h"
#include "data/DmUnit.h"
#include "data/IoCopyForm.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/DataModules.h"

namespace {

using Strings = std::vector<std::string>;

// Supplies the date box of the ledger window. An empty day makes a copy fall back to StartYmd.
struct LedgerWindow : TAcDmWindow {
  std::string day;
  std::string TransDayEdText() override { return day; }
};
// The same for the cashier window, whose date box is the fallback for cashier copies.
struct CashierWindows : TDmWindows {
  std::string date;
  std::string IoDateEdText() const override { return date; }
};

// Base of the copy tests. Source vouchers are seeded under company 2 and copies are expected under
// the pair ("1", "A"), so counting by company separates the copy from its source.
struct CopyTest : DataModulesTest {
  LedgerWindow ledger;
  CashierWindows cashier;
  // StartYmd is a global the tests overwrite; its former value is kept here and restored in
  // TearDown.
  std::string keptStart;

  void SetUp() override {
    LoginId = "amy";
    keptStart = StartYmd;
    // A date no seeded row uses, so a copy that lands on it can have come only from the start-up
    // fallback. It is set before the base class's SetUp runs.
    StartYmd = " 1130420";
    DataModulesTest::SetUp();
    ac->SetWindow(&ledger);
    dm->SetWindows(&cashier);
  }
  void TearDown() override {
    DataModulesTest::TearDown();
    StartYmd = keptStart;
    // Tests set the lock date in their own bodies; clearing it here keeps later tests from being
    // refused.
    LockAcYmd.clear();
    LoginId.clear();
  }

  void AddVoucher(const std::string& co, const std::string& date, int dayNo, int monNo, double debit = 0,
                  double credit = 0) {
    // The check mark, print date and user bob are there to be replaced: a copy must not carry them
    // over. The month is cut from the date, so " 1130105" gives " 11301".
    Data().ExecDirect("insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 傳票年月, 傳票月張, 借方金額, 貸方金額, 勾選, "
                      "PrnYmd, 使用者) values (?,'A',?,?,?,?,?,?,'V',' 1130110','bob')",
                      {co, date, dayNo, date.substr(0, 6), monNo, debit, credit});
  }
  void AddEntry(const std::string& co, const std::string& date, int dayNo, int itemNo, double mny,
                const std::string& drCr, int monNo = 1) {
    // Seeds a used entry: nothing left of the amount, a receipt number and a link to a cashier
    // voucher, all of which a copy must reset. A side of 借 puts the amount in 借方金額 and 0 in 貸方金額;
    // another side does the reverse.
    Data().ExecDirect(
        "insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, 傳票年月, 傳票月張, 科目, 金額, 借貸, 借方金額, "
        "貸方金額, MnyLeft, Ce, ReceiptNo, ReceiptPrnDate, 憑單日期, 憑單日張, 憑單項號, 勾選) values "
        "(?,'A',?,?,?,?,?,'1101',?,?,?,?,0,'立','R9',' 1130111',' 1130105',3,4,'V')",
        {co, date, dayNo, itemNo, date.substr(0, 6), monNo, mny, drCr, drCr == "借" ? mny : 0.0,
         drCr == "借" ? 0.0 : mny});
  }
  void OpenLedger() { OpenLedgerVouchers(*ac); }
  // Fills the boxes and calls the button's handler directly. The day number is passed as text so
  // that a test can also enter something that is not a number.
  void Find(TAcForm& form, const std::string& co, const std::string& date, const std::string& dayNo) {
    form.ConoEd->setText(QString::fromStdString(co));
    form.TpEd->setText("A");
    form.AcDateEd->setText(QString::fromStdString(date));
    form.AcDaynoEd->setText(QString::fromStdString(dayNo));
    form.FindBnClick();
  }

  void AddIo(const std::string& co, const std::string& date, int dayNo, const std::string& ioTp, double cash) {
    // One amount fills both the cash and the total column. The journal link and check mark must be
    // cleared in a copy, while the summary 'src' must survive.
    Data().ExecDirect("insert into Io (CoNo, Tp, 憑單日期, 憑單日張, 出納別, 現金, 總金額, AcDate, AcDayno, 勾選, 摘要) "
                      "values (?,'A',?,?,?,?,?,' 1130301',2,'V','src')",
                      {co, date, dayNo, ioTp, cash, cash});
  }
  void AddIoLine(const std::string& co, const std::string& date, int dayNo, int itemNo, const std::string& ioTp,
                 double mny) {
    // Adds the line alone and leaves the header's totals as they are, so the caller must seed a
    // header amount that matches its lines.
    Data().ExecDirect("insert into IoChkr (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 出納別, 金額別, 科目, 金額, 借貸, "
                      "傳票日期, 傳票日張, 傳票項號, 勾選) values (?,'A',?,?,?,?,'現收','1101',?,'借',' 1130301',2,1,'V')",
                      {co, date, dayNo, itemNo, ioTp, mny});
  }
};

// Stored dates with their leading space; text typed into the dialogs may lack it or use dots.
const std::string kJan5 = " 1130105", kMar1 = " 1130301", kApr1 = " 1130401";

}  // namespace

// Copies a voucher with two entries onto a date where company 1 already has one, then checks the
// new header, the new entries, the marks on the source and the ledger's position.
TEST_F(CopyTest, WholeJournalVoucherGoesToTheCurrentPairWithFreshNumbers) {
  AddVoucher("2", kJan5, 1, 1, 300, 300);
  AddEntry("2", kJan5, 1, 1, 300, "借");
  AddEntry("2", kJan5, 1, 2, 300, "貸");
  AddVoucher("1", kMar1, 1, 1);  // company 1 has the first number of the date and month
  OpenLedger();
  TAcForm form(*ac);
  Find(form, "2", "113.1.5", "1");
  ASSERT_TRUE(form.Ac_.Active());
  // The dialog rewrites the typed 113.1.5 in stored form, padding month and day.
  EXPECT_EQ(form.AcDateEd->text().toStdString(), kJan5);
  EXPECT_EQ(form.Ac_.FieldByName("CoNo").AsString(), "2");
  form.NewAcDateEd->setText("113.3.1");
  form.CopyAcBnClick();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form.NewAcDateEd->text().toStdString(), kMar1);
  // Company 1 held number 1 for both the day and the month, so the copy takes 2 for each. The
  // amount is kept, while the mark and print date are emptied and the user and input date are
  // those of the copying.
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 傳票日期 = ? and 傳票日張 = 2 and 傳票年月 = ' 11303' "
                  "and 傳票月張 = 2 and 借方金額 = 300 and 勾選 = '' and PrnYmd = '' and 使用者 = 'amy' and 輸入日期 = ?",
                  {kMar1, TodayYmd}),
            1);
  // The source entries had 0 left; in the copy the remaining amount is the full amount again, and
  // the links to receipt and cashier voucher are gone.
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '1' and 傳票日期 = ? and 傳票日張 = 2 and 傳票月張 = 2 and "
                  "ReceiptNo = '' and ReceiptPrnDate = '' and 憑單日期 = '' and ifnull(憑單日張, 0) = 0 and 勾選 = '' and "
                  "MnyLeft = 金額 and Ce = '立' and 使用者 = 'amy'",
                  {kMar1}),
            2);
  // Item numbers are kept. The total is exactly 2 because the voucher seeded for company 1 has no
  // entries.
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '1' and 傳票項號 in (1, 2)"), 2);
  // The source's V becomes Z on the header and on both entries, which marks it as copied.
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '2' and 勾選 = 'Z'"), 1);
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '2' and 勾選 = 'Z'"), 2);
  // The ledger window now shows the copy's date.
  EXPECT_EQ(ac->Ac_.FieldByName("傳票日期").AsString(), kMar1);
}

// Checks which date a copy takes: the same-day box wins over a typed date, an empty box falls back
// to the window's date, and an empty window to StartYmd.
TEST_F(CopyTest, JournalCopyDates) {
  struct Case {
    const char* name;
    bool sameDay;
    std::string newDate, windowDay;
    std::string expected;
    int dayNo;
  };
  // Case one types 113.3.1 but has the box checked, so the copy lands on January 5 as number 2.
  // The other two dates hold no voucher of company 1 yet, so numbering starts at 1.
  const Case cases[] = {
      {"same day", true, "113.3.1", "", kJan5, 2},  // company 1 holds day 1 of Jan 5
      {"window's date", false, "", "113.4.1", kApr1, 1},
      {"start-up date", false, "", "", " 1130420", 1},
  };
  AddVoucher("2", kJan5, 1, 1);
  AddEntry("2", kJan5, 1, 1, 10, "借");
  AddVoucher("1", kJan5, 1, 1);
  OpenLedger();
  TAcForm form(*ac);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Finds the source again each round, so a case does not depend on where the previous copy left
    // the dialog.
    Find(form, "2", "1130105", "1");
    form.SameDayChk->setChecked(c.sameDay);
    form.NewAcDateEd->setText(QString::fromStdString(c.newDate));
    ledger.day = c.windowDay;
    form.CopyAcBnClick();
    EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 傳票日期 = ? and 傳票日張 = ?", {c.expected, c.dayNo}),
              1);
    EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '1' and 傳票日期 = ? and 傳票日張 = ?",
                    {c.expected, c.dayNo}),
              1);
  }
  EXPECT_TRUE(Messages().empty());
}

// Three refusals in a row on one dialog: a locked date, an impossible date and a day number that
// is not a number.
TEST_F(CopyTest, JournalCopyRefusesALockedOrWrongDate) {
  AddVoucher("2", kJan5, 1, 1);
  AddEntry("2", kJan5, 1, 1, 10, "借");
  OpenLedger();
  TAcForm form(*ac);
  Find(form, "2", "1130105", "1");
  // The lock includes its own day: the new date typed next is exactly the lock date and is
  // refused.
  LockAcYmd = " 1130331";
  form.NewAcDateEd->setText("113.3.31");
  form.CopyAcBnClick();
  form.NewAcDateEd->setText("113.13.1");
  form.CopyAcBnClick();
  form.AcDaynoEd->setText("x");
  form.FindBnClick();
  // The message shows two spaces because the lock date brings its own leading space.
  EXPECT_EQ(Messages(),
            (Strings{"已鎖住  1130331 以前的傳票", "Wrong Date [113.13.1]", "'x' is not a valid integer value"}));
  // The source is still the one voucher there is, and a refused copy must not mark it as copied
  // either.
  EXPECT_EQ(Count("select count(*) from Ac"), 1);
  EXPECT_EQ(Count("select count(*) from Ac where 勾選 = 'Z'"), 0);
}

// First tries with no current voucher, then copies one entry into an existing one and checks the
// numbers it takes from that voucher.
TEST_F(CopyTest, OneJournalEntryJoinsTheCurrentVoucher) {
  AddVoucher("2", kMar1, 1, 1);
  AddEntry("2", kMar1, 1, 1, 100, "借");
  OpenLedger();
  TAcForm form(*ac);
  Find(form, "2", "1130301", "1");
  form.CopyAcChkrBnClick();  // the ledger window shows no voucher
  EXPECT_EQ(Messages(), Strings{"請先建立傳票 or 選取既有傳票"});

  // The month number 3 differs from the day number 1, so the copied entry shows which header field
  // each of its numbers came from.
  Data().ExecDirect("insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 傳票年月, 傳票月張, 借方金額, 貸方金額) values "
                    "('1','A',?,1,' 11304',3,50,50)",
                    {kApr1});
  AddEntry("1", kApr1, 1, 1, 50, "借", 3);
  // The header was inserted by SQL behind the open table, so the table must reread before the key
  // can be found.
  ac->Ac_.Refresh();
  ASSERT_TRUE(ac->Ac_.FindKey({"1", "A", kApr1, 1}));
  form.CopyAcChkrBnClick();
  // The entry is item 2 after the existing item 1, and takes its month and month number from the
  // target, not from the source's March date.
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '1' and 傳票日期 = ? and 傳票日張 = 1 and 傳票項號 = 2 and "
                  "傳票年月 = ' 11304' and 傳票月張 = 3 and 金額 = 100 and MnyLeft = 100 and ReceiptNo = '' and 勾選 = ''",
                  {kApr1}),
            1);
  // 借方金額 rises by the copied amount, 50 + 100 = 150; 貸方金額 stays at 50.
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 借方金額 = 150 and 貸方金額 = 50"), 1);
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '2' and 勾選 = 'Z'"), 1);
  // The ledger's own table shows the new total without a refresh by the test.
  EXPECT_EQ(ac->Ac_.FieldByName("借方金額").AsFloat(), 150);
}

// When the key does not exist, the search returns false and stands on the next voucher in key
// order.
TEST_F(CopyTest, FindingAMissingVoucherStopsAtTheNextOne) {
  AddVoucher("2", kJan5, 1, 1);
  AddVoucher("2", kMar1, 4, 2);
  AddEntry("2", kMar1, 4, 1, 10, "借");
  AddEntry("2", kMar1, 4, 2, 20, "貸");
  TAcForm form(*ac);
  EXPECT_FALSE(form.FindAcLine("2", "A", " 1130201", 1, 2));
  EXPECT_EQ(form.Ac_.FieldByName("傳票日期").AsString(), kMar1);
  // Item 2 was asked for, but after a miss the entries stand on the first item of the voucher
  // found.
  EXPECT_EQ(form.AcChkr_.FieldByName("傳票項號").AsInteger(), 1);
  EXPECT_TRUE(form.FindAcLine("2", "A", kMar1, 4, 2));
  EXPECT_EQ(form.AcChkr_.FieldByName("傳票項號").AsInteger(), 2);
}

// Copies the same cashier voucher four times, once for each way of choosing the date.
TEST_F(CopyTest, WholeCashierVoucherGoesToTheCurrentPair) {
  // 60 is the sum of the three lines, 10 + 20 + 30, so header and lines agree.
  AddIo("2", kJan5, 1, "收", 60);
  AddIoLine("2", kJan5, 1, 1, "收", 10);
  AddIoLine("2", kJan5, 1, 2, "收", 20);
  AddIoLine("2", kJan5, 1, 3, "收", 30);
  // Takes number 1 of January 5 in company 1, so the same-day copy must become number 2.
  AddIo("1", kJan5, 1, "收", 5);
  TIoCopyForm form(*dm);
  form.ConoEd->setText("2");
  form.TpEd->setText("A");
  form.IoDateEd->setText("113.1.5");
  form.FindBnClick();
  ASSERT_EQ(form.Io_.FieldByName("CoNo").AsString(), "2");

  struct Case {
    const char* name;
    bool sameDay;
    std::string newDate, windowDate, expected;
    int dayNo;
  };
  const Case cases[] = {
      {"new date", false, "113.3.1", "", kMar1, 1},
      {"same day", true, "", "", kJan5, 2},
      {"window's date", false, "", "113.4.1", kApr1, 1},
      {"start-up date", false, "", "", " 1130420", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes back to the source before each copy, so every round starts from the same voucher.
    form.FindIoLine("2", "A", kJan5, 1, 1);
    form.SameDayChk->setChecked(c.sameDay);
    form.NewIoDateEd->setText(QString::fromStdString(c.newDate));
    cashier.date = c.windowDate;
    form.CopyIoBnClick();
    // After the copy the box shows the date that was used, even when it came from the check box,
    // the window or StartYmd.
    EXPECT_EQ(form.NewIoDateEd->text().toStdString(), c.expected);
    EXPECT_EQ(Count("select count(*) from Io where CoNo = '1' and 憑單日期 = ? and 憑單日張 = ? and 總金額 = 60 and "
                    "現金 = 60 and AcDate = '' and 勾選 = '' and 摘要 = 'src' and 使用者 = 'amy'",
                    {c.expected, c.dayNo}),
              1);
    // The lines keep items 1 to 3 and lose their journal link, so they can be counted by date and
    // number.
    EXPECT_EQ(Count("select count(*) from IoChkr where CoNo = '1' and 憑單日期 = ? and 憑單日張 = ? and 憑單項號 in "
                    "(1, 2, 3) and 傳票日期 = '' and ifnull(傳票日張, 0) = 0 and 勾選 = ''",
                    {c.expected, c.dayNo}),
              3);
  }
  // Four copies still leave one marked header and three marked lines, as the source is marked in
  // place.
  EXPECT_EQ(Count("select count(*) from Io where CoNo = '2' and 勾選 = 'Z'"), 1);
  EXPECT_EQ(Count("select count(*) from IoChkr where CoNo = '2' and 勾選 = 'Z'"), 3);
  EXPECT_TRUE(Messages().empty());
}

// Covers a copy without a target, a copy that raises the target's totals, a refusal for a
// different kind of voucher, and the numbering helpers.
TEST_F(CopyTest, OneCashierLineJoinsTheCurrentVoucherAndItsTotals) {
  AddIo("2", kJan5, 1, "收", 40);
  AddIoLine("2", kJan5, 1, 1, "收", 40);
  AddIo("2", kJan5, 2, "支", 0);
  AddIoLine("2", kJan5, 2, 1, "支", 7);
  TIoCopyForm form(*dm);
  form.FindIoLine("2", "A", kJan5, 1, 1);
  dm->Io_.SetIndexFieldNames("CoNo;Tp;憑單日期;憑單日張");
  dm->Io_.Open();
  // Limits the cashier table to the current pair. Company 1 has no voucher yet, so there is no
  // current one, although company 2 has rows.
  TDm::RangeOnPair(dm->Io_);
  form.CopyIoChkrBnClick();
  EXPECT_EQ(Messages(), Strings{"請先建立憑單 or 選取既有憑單"});

  AddIo("1", kMar1, 1, "收", 100);
  AddIoLine("1", kMar1, 1, 1, "收", 100);
  // The new voucher came in by SQL, so the open table has to reread before FindKey can make it
  // current.
  dm->Io_.Refresh();
  ASSERT_TRUE(dm->Io_.FindKey({"1", "A", kMar1, 1}));
  form.CopyIoChkrBnClick();
  EXPECT_EQ(Count("select count(*) from IoChkr where CoNo = '1' and 憑單日期 = ? and 憑單日張 = 1 and 憑單項號 = 2 and "
                  "金額 = 40 and 傳票日期 = '' and 勾選 = ''",
                  {kMar1}),
            1);
  // Both cash and total rise by the copied line: 100 + 40 = 140.
  EXPECT_EQ(Count("select count(*) from Io where CoNo = '1' and 現金 = 140 and 總金額 = 140"), 1);
  EXPECT_EQ(Count("select count(*) from IoChkr where CoNo = '2' and 憑單日張 = 1 and 勾選 = 'Z'"), 1);

  form.FindIoLine("2", "A", kJan5, 2, 1);  // a line of a 支 voucher
  form.CopyIoChkrBnClick();
  // Messages collect over the whole test, so the first refusal is still in the list.
  EXPECT_EQ(Messages(), (Strings{"請先建立憑單 or 選取既有憑單", "出納別(收支轉全)不同，不能抄這一筆。"}));
  // Two lines are the seeded one and the first copy; the refused line added nothing.
  EXPECT_EQ(Count("select count(*) from IoChkr where CoNo = '1'"), 2);

  int day = 0, item = 0;
  // March 1 holds one voucher with two lines, so the next voucher is 2 and the next item 3. April
  // 1 is empty, so both start at 1.
  NextIoDayNo(*dm, kMar1, day);
  NextIoItemNo(*dm, kMar1, 1, item);
  EXPECT_EQ(day, 2);
  EXPECT_EQ(item, 3);
  NextIoDayNo(*dm, kApr1, day);
  NextIoItemNo(*dm, kApr1, 1, item);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(item, 1);
}

// Follows the dialog from showing to closing: it starts on the current pair, finds on Enter,
// remembers what was found and closes its tables.
TEST_F(CopyTest, JournalDialogShowsTheCurrentPairAndRestoresItsButtonsOnClose) {
  AddVoucher("1", kMar1, 1, 1);
  AddVoucher("2", kMar1, 1, 1);
  TAcForm form(*ac);
  // Disabled by hand so that the checks after closing can see them enabled again.
  form.CopyAcBn->setEnabled(false);
  form.SameDayChk->setEnabled(false);
  form.AcDateEd->setText("113.3.1");
  form.AcDaynoEd->setText("1");
  // Showing fills in the pair and finds at once, so the date and number are set beforehand.
  form.show();
  EXPECT_EQ(form.ConoEd->text().toStdString(), "1");
  EXPECT_EQ(form.Ac_.FieldByName("CoNo").AsString(), "1");
  EXPECT_EQ(form.Ac_.RecordCount(), 1);  // only the typed company
  // The click lifts the limit to one company, and the vouchers of both companies appear.
  form.ShowOneCoChk->click();
  EXPECT_EQ(form.Ac_.RecordCount(), 2);
  // Enter in the date box finds.
  form.ConoEd->setText("2");
  form.AcDateEd->setText("1130301");
  QTest::keyClick(form.AcDateEd, Qt::Key_Return);
  EXPECT_EQ(form.Ac_.FieldByName("CoNo").AsString(), "2");
  // The dialog keeps the last company and date found, the date in stored form.
  EXPECT_EQ(form.LastCoNo, "2");
  EXPECT_EQ(form.LastDate, kMar1);
  form.close();
  EXPECT_FALSE(form.Ac_.Active());
  EXPECT_TRUE(form.CopyAcBn->isEnabled());
  EXPECT_TRUE(form.SameDayChk->isEnabled());
  EXPECT_TRUE(form.StayOnTopChk->isChecked());
  EXPECT_TRUE(Messages().empty());
}

// The cashier counterpart: showing the dialog finds on the current pair, and Enter in the date box
// finds again with the typed company.
TEST_F(CopyTest, CashierDialogShowsTheCurrentPairAndFindsOnEnter) {
  AddIo("1", kMar1, 1, "收", 5);
  AddIo("2", kMar1, 1, "收", 6);
  AddIoLine("2", kMar1, 1, 1, "收", 6);
  TIoCopyForm form(*dm);
  EXPECT_EQ(form.windowTitle().toStdString(), "IoCopyForm");
  form.IoDateEd->setText("113.3.1");
  form.show();
  EXPECT_EQ(form.ConoEd->text().toStdString(), "1");
  EXPECT_EQ(form.Io_.FieldByName("CoNo").AsString(), "1");
  EXPECT_EQ(form.IoDateEd->text().toStdString(), kMar1);
  form.ConoEd->setText("2");
  QTest::keyClick(form.IoDateEd, Qt::Key_Return);
  EXPECT_EQ(form.Io_.FieldByName("CoNo").AsString(), "2");
  // 6 is the amount of company 2's line, so the lines have followed the header to the other
  // company.
  EXPECT_EQ(form.IoChkr_.FieldByName("金額").AsFloat(), 6);
  // A day is checked against its month: 113 is the leap year 2024, yet February still ends on the
  // 29th.
  form.IoDateEd->setText("113.2.30");
  form.FindBnClick();
  EXPECT_EQ(Messages(), Strings{"Wrong Date [113.2.30]"});
  form.close();
  EXPECT_FALSE(form.Io_.Active());
}

// Another workstation (a second process on the same folder) has begun a write that posts a
// voucher on the copy's date, and commits it only after the copy has started: the copy waits
// for that write and numbers after it.
void WhileAnotherProcessWrites(const std::string& dataDir, const std::string& sql, const std::function<void()>& copy) {
  int ready[2];
  // These assertions return from the function at once, so it has to return void.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Each process closes the pipe end it does not use.
    close(ready[0]);
    int rc = 1;
    try {
      // The child opens a session of its own after the fork instead of using the one inherited
      // from the parent.
      db::Session other("other_workstation");
      db::Database& data = other.AddDatabase("other_data", dataDir);
      data.StartTransaction();
      data.ExecDirect(sql);
      const char ok = 1;
      // The byte goes out after the insert has run but before the commit, so the parent starts its
      // copy while this write is still open.
      if (write(ready[1], &ok, 1) == 1) {
        // Holds the transaction open for 0.4 seconds so that the copy meets it.
        usleep(400 * 1000);
        data.Commit();
        rc = 0;
      }
    } catch (...) {
    }
    // Leaves without running destructors or exit handlers, which would otherwise act in the child
    // on objects copied from the parent. An exception keeps rc at 1, and the parent sees that as a
    // failure.
    _exit(rc);
  }
  // With the parent's write end closed, the read below ends with 0 bytes if the child dies early,
  // instead of waiting forever.
  close(ready[1]);
  char ok = 0;
  const bool started = read(ready[0], &ok, 1) == 1;
  close(ready[0]);
  if (started) copy();
  int status = 0;
  // The child is collected before the assertions, so a failed one does not leave it behind. The
  // exit code has a meaning only after a normal exit, hence the order of the checks.
  waitpid(child, &status, 0);
  ASSERT_TRUE(started);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs a whole-voucher copy in each dialog against a competing write on the same date. A number
// picked before the wait would be 1, the same as the other process takes.
TEST_F(CopyTest, CopiesTakeTheirNumbersUnderTheWriteLock) {
  AddVoucher("2", kJan5, 1, 1, 300, 300);
  AddEntry("2", kJan5, 1, 1, 300, "借");
  AddIo("2", kJan5, 1, "收", 10);
  AddIoLine("2", kJan5, 1, 1, "收", 10);
  OpenLedger();
  TAcForm acForm(*ac);
  TIoCopyForm ioForm(*dm);
  // Both dialogs are prepared before the other process starts, so that just the copy itself
  // overlaps with its write.
  Find(acForm, "2", "113.1.5", "1");
  acForm.NewAcDateEd->setText("113.3.1");
  ioForm.ConoEd->setText("2");
  ioForm.TpEd->setText("A");
  ioForm.IoDateEd->setText("113.1.5");
  ioForm.FindBnClick();
  ioForm.NewIoDateEd->setText("113.3.1");

  WhileAnotherProcessWrites(folder.DataDir,
                            "insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 傳票年月, 傳票月張) values "
                            "('1','A',' 1130301',1,' 11303',1)",
                            [&] { acForm.CopyAcBnClick(); });
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 傳票日期 = ?", {kMar1}), 2);
  // The other voucher holds number 1 for day and month; the amount of 300 identifies the copy as
  // number 2.
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 傳票日期 = ? and 傳票日張 = 2 and 傳票月張 = 2 and "
                  "借方金額 = 300",
                  {kMar1}),
            1);
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '1' and 傳票日期 = ? and 傳票日張 = 2", {kMar1}), 1);

  // The same race for the cashier tables. The first child has ended by now, so the two writes do
  // not overlap.
  WhileAnotherProcessWrites(folder.DataDir,
                            "insert into Io (CoNo, Tp, 憑單日期, 憑單日張, 出納別) values ('1','A',' 1130301',1,'收')",
                            [&] { ioForm.CopyIoBnClick(); });
  EXPECT_EQ(Count("select count(*) from Io where CoNo = '1' and 憑單日期 = ?", {kMar1}), 2);
  // The competing row has no total, so 10 picks out the copy, and it must be number 2.
  EXPECT_EQ(Count("select count(*) from Io where CoNo = '1' and 憑單日期 = ? and 憑單日張 = 2 and 總金額 = 10", {kMar1}),
            1);
  EXPECT_EQ(Count("select count(*) from IoChkr where CoNo = '1' and 憑單日期 = ? and 憑單日張 = 2", {kMar1}), 1);
  EXPECT_TRUE(Messages().empty());
}

// Refused copies must leave both sides untouched: no new rows or totals at the target and no Z on
// the source.
TEST_F(CopyTest, CopiesRefuseAWrongDateAndAnEntryOntoALockedVoucher) {
  AddIo("2", kJan5, 1, "收", 10);
  AddIoLine("2", kJan5, 1, 1, "收", 10);
  TIoCopyForm ioForm(*dm);
  ioForm.FindIoLine("2", "A", kJan5, 1, 1);
  ioForm.NewIoDateEd->setText("113.13.1");
  ioForm.CopyIoBnClick();
  EXPECT_EQ(Messages(), Strings{"Wrong Date [113.13.1]"});
  EXPECT_EQ(Count("select count(*) from Io"), 1);
  EXPECT_EQ(Count("select count(*) from IoChkr where 勾選 = 'Z'"), 0);

  // Empties the list so that the second half can compare its single message exactly.
  ClearMessages();
  AddVoucher("2", kJan5, 1, 1);
  AddEntry("2", kJan5, 1, 1, 10, "借");
  // The target's 5 and 5 serve as a witness: they must be unchanged after the refusal.
  AddVoucher("1", kMar1, 1, 1, 5, 5);
  OpenLedger();
  ASSERT_TRUE(ac->Ac_.FindKey({"1", "A", kMar1, 1}));
  TAcForm acForm(*ac);
  Find(acForm, "2", "1130105", "1");
  LockAcYmd = kMar1;  // locked on the target voucher's own date
  acForm.CopyAcChkrBnClick();
  EXPECT_EQ(Messages(), Strings{"已鎖住  1130301 以前的傳票"});
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '1'"), 0);
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 借方金額 = 5"), 1);
  EXPECT_EQ(Count("select count(*) from AcChkr where 勾選 = 'Z'"), 0);
}

// The copied entry keeps its Tax, so the target's Tax rises by it as its 借方金額 does by the
// amount; a target header being edited takes the new totals into its pending edit.
TEST_F(CopyTest, AOneEntryCopyRaisesTheTargetsTaxByTheEntrysTax) {
  AddVoucher("2", kMar1, 1, 1);
  AddEntry("2", kMar1, 1, 1, 100, "借");
  // Sets every entry there is, which at this point is just the source; the target's entry is added
  // later and gets its own tax.
  Data().ExecDirect("update AcChkr set Tax = 7");
  Data().ExecDirect("insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 傳票年月, 傳票月張, 借方金額, 貸方金額, Tax) values "
                    "('1','A',?,1,' 11304',3,50,50,3)",
                    {kApr1});
  AddEntry("1", kApr1, 1, 1, 50, "借", 3);
  Data().ExecDirect("update AcChkr set Tax = 3 where CoNo = '1'");
  OpenLedger();
  ASSERT_TRUE(ac->Ac_.FindKey({"1", "A", kApr1, 1}));
  TAcForm form(*ac);
  Find(form, "2", "1130301", "1");

  form.CopyAcChkrBnClick();
  EXPECT_EQ(Count("select count(*) from AcChkr where CoNo = '1' and 傳票項號 = 2 and Tax = 7"), 1);
  // Amount and tax rise together: 50 + 100 = 150 and 3 + 7 = 10.
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 借方金額 = 150 and 貸方金額 = 50 and Tax = 10"), 1);
  EXPECT_EQ(ac->Ac_.FieldByName("Tax").AsFloat(), 10);

  // Leaves the header in edit state with an unsaved summary, which the next copy must neither lose
  // nor post.
  ac->Ac_.Edit();
  ac->Ac_.FieldByName("摘要").SetAsString("pending");
  form.CopyAcChkrBnClick();
  // The second copy adds 7 again, 10 + 7 = 17, and the value shows in the pending edit.
  EXPECT_EQ(ac->Ac_.FieldByName("Tax").AsFloat(), 17);
  ac->Ac_.Post();
  // One post stores the summary together with the new totals: 借方金額 is 150 + 100 = 250.
  EXPECT_EQ(Count("select count(*) from Ac where CoNo = '1' and 借方金額 = 250 and Tax = 17 and 摘要 = 'pending'"), 1);
  // The entries add up to the header's tax: 3 + 7 + 7 = 17.
  EXPECT_EQ(Count("select sum(Tax) from AcChkr where CoNo = '1'"), 17);
  EXPECT_TRUE(Messages().empty());
}
