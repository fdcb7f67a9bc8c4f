// The voucher page on real tables, driven through its controls: the browse by date and type,
// a new voucher's refusals, and OK recomputing a receipt with notes and checking a transfer.
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include "foundation/RadioGroup.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/cashier/IoFixture.h"

namespace {

// Seeds vouchers straight into the tables and reads results back through separate table objects,
// so the checks see what was stored and not only what the page shows.
class IoVoucherTest : public IoTest {
 protected:
  // The seeds store dates with a leading blank, as in " 1090101", while the date box is given
  // "1090101" without one.
  void Header(const std::string& co, const std::string& date, int dayNo, const std::string& type) {
    AddRow("Io.DB", {{"CoNo", co}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", std::to_string(dayNo)}, {"出納別", type}});
  }
  // The line is tied to voucher 1 of 1090101 in pair 1/A, so a test must seed that header itself
  // and give each line its own item number.
  void Line(int item, const std::string& kind, const std::string& drCr, const std::string& amount) {
    AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"},
                         {"憑單項號", std::to_string(item)}, {"金額別", kind}, {"借貸", drCr}, {"金額", amount},
                         {"科目", "1101"}});
  }
  // Returns the field of the row that matches the key, so the key value has to single out one row.
  // A failed search is recorded but does not stop the test, and the value read afterwards then
  // means nothing.
  double Field(const std::string& table, const std::string& field, const std::string& key, const std::string& value) {
    db::Table t(base->dbm, table);
    t.Open();
    EXPECT_TRUE(t.Locate(key, {db::Value(value)})) << table << " " << value;
    return t.FieldByName(field).AsFloat();
  }
};

TEST_F(IoVoucherTest, BrowseByDateAndType) {
  Start();
  AddCashCompany("1", "青松");
  Header("1", " 1090101", 1, "收");
  Header("1", " 1090101", 2, "支");
  Header("1", " 1090102", 1, "收");
  // Same date, number and type under company 2: it must stay out of every count below, which are
  // all for company 1.
  Header("2", " 1090101", 1, "收");
  Show();
  // A blank date puts no limit on the day, so company 1 shows its three headers of both days.
  io->IoDateEd->setText("");
  ASSERT_TRUE(io->IoTypeRgClick());
  EXPECT_EQ(dm->Io_.RecordCount(), 3);
  io->IoDateEd->setText("1090101");
  io->IoTypeRg->Button(0)->click();
  EXPECT_EQ(dm->Io_.RecordCount(), 1);
  EXPECT_EQ(dm->Io_.FieldByName("憑單日張").AsInteger(), 1);
  // Button 3 takes every type: the 收 and the 支 voucher of 1090101 make two, where button 0 left
  // only the 收 one.
  io->IoTypeRg->Button(3)->click();
  EXPECT_EQ(dm->Io_.RecordCount(), 2);
  (*dlg).Clear();
  // Month 13, day 99 is no date. The browse is refused with one message, and the two rows found
  // before stay in view.
  io->IoDateEd->setText("1091399");
  EXPECT_FALSE(io->IoTypeRgClick());
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(dm->Io_.RecordCount(), 2);
}

TEST_F(IoVoucherTest, NewVoucherRefusals) {
  Start();
  AddCashCompany("1", "青松");
  Show();
  (*dlg).Clear();
  io->IoDateEd->setText("");
  io->NewIoBn->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"憑單日期 空白"});
  (*dlg).Clear();
  io->IoDateEd->setText("1090101");
  io->NewIoBn->click();
  // With a date given, the type is the next obstacle: no single type has been chosen, and a new
  // voucher needs one.
  EXPECT_EQ(Messages(), std::vector<std::string>{"[全] 不能新增"});
  // Neither refusal may leave a header behind.
  db::Table t(base->dbm, "Io.DB");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 0);
}

TEST_F(IoVoucherTest, OkRecomputesAReceiptWithNotes) {
  Start();
  AddCashCompany("1", "青松");
  Header("1", " 1090101", 1, "收");
  Line(1, "現收", "借", "1000");
  // The 票收 line and both its links start at 0, so the amounts expected later can only come from
  // the notes themselves: 300 + 500 = 800, and with 1000 in cash the total is 1800.
  Line(2, "票收", "借", "0");
  for (auto [no, amount] : {std::pair{"N300", "300"}, std::pair{"N500", "500"}}) {
    AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"憑單項號", "2"},
                         {"票據號碼", no}, {"金額別", "票收"}, {"金額", "0"}});
    AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {"金額", amount}});
  }
  Show();
  io->IoDateEd->setText("");
  io->IoTypeRgClick();
  io->IoChkrOkBn->click();
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Field("Io.DB", "現金", "CoNo", "1"), 1000);
  EXPECT_EQ(Field("Io.DB", "票據金額", "CoNo", "1"), 800);
  EXPECT_EQ(Field("Io.DB", "銀行代收金額", "CoNo", "1"), 0);
  EXPECT_EQ(Field("Io.DB", "總金額", "CoNo", "1"), 1800);
  EXPECT_EQ(Field("IoChkr.DB", "金額", "金額別", "票收"), 800);
  EXPECT_EQ(Field("TktRel.DB", "金額", "票據號碼", "N300"), 300);
  EXPECT_EQ(Field("TktRel.DB", "金額", "票據號碼", "N500"), 500);
  // The page's own header row must show the new total too, without another browse.
  EXPECT_EQ(dm->Io_.FieldByName("總金額").AsFloat(), 1800);
}

TEST_F(IoVoucherTest, OkOnAnUnbalancedTransfer) {
  Start();
  AddCashCompany("1", "青松");
  Header("1", " 1090101", 1, "轉");
  Line(1, "帳入", "借", "1000");
  Line(2, "帳出", "貸", "900");
  Show();
  io->IoDateEd->setText("");
  io->IoTypeRgClick();
  (*dlg).Clear();
  io->IoChkrOkBn->click();
  // Debit 1000 against credit 900; the box shows both sides with thousands separators.
  EXPECT_EQ(Messages(), std::vector<std::string>{"借方 1,000<> 貸方 900"});
}

}  // namespace

namespace {

class IoDeleteTest : public IoTest {
 protected:
  void Voucher() {
    Start();
    AddCashCompany("1", "青松");
    AddRow("Io.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"出納別", "收"}});
    for (const char* item : {"1", "2"})
      AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"憑單項號", item},
                           {"金額別", "現收"}, {"金額", "10"}});
  }
  // Counts the whole table with no filter, which works because the tests here seed a single
  // voucher.
  int Rows(const std::string& table) {
    db::Table t(base->dbm, table);
    t.Open();
    return t.RecordCount();
  }
};

TEST_F(IoDeleteTest, WholeVoucherGoesAfterTwoConfirmations) {
  Voucher();
  Show();
  (*dlg).No();
  // Refusing the first question leaves both lines. Below, yes then no still keeps the header, and
  // only two yeses remove header and lines.
  io->IoDelBn->click();
  EXPECT_EQ(Rows("IoChkr.DB"), 2);
  (*dlg).Yes().No();
  io->IoDelBn->click();
  EXPECT_EQ(Rows("Io.DB"), 1);
  (*dlg).Yes().Yes();
  io->IoDelBn->click();
  EXPECT_EQ(Rows("Io.DB"), 0);
  EXPECT_EQ(Rows("IoChkr.DB"), 0);
}

TEST_F(IoDeleteTest, ALineWithNoteLinksRefusesTheWholeVoucher) {
  Voucher();
  AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"憑單項號", "2"},
                       {"票據號碼", "N1"}, {"金額別", "票收"}});
  Show();
  (*dlg).Clear();
  (*dlg).Yes().Yes();
  // Both answers are yes, so what stops the deletion is the link and not a declined question.
  io->IoDelBn->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"[憑單分錄] 還有下層記錄 : [票據關連] 不可刪除"});
  EXPECT_EQ(Rows("Io.DB"), 1);
  EXPECT_EQ(Rows("IoChkr.DB"), 2);
  EXPECT_EQ(Rows("TktRel.DB"), 1);
}

}  // namespace

namespace {

// The pair typed, 確 定, a date, 收, 新增憑單: the header is stored on the new pair with the
// type and date, and the first line waits with the cash account the rules give.
TEST_F(IoVoucherTest, NewReceiptThroughThePage) {
  Start();
  AddCashCompany("1", "青松");
  AddCashCompany("2", "第二");
  Show();
  Switch("2", "A");
  io->IoDateEd->setText("1090101");
  io->IoTypeRg->Button(0)->click();
  (*dlg).Clear();
  io->NewIoBn->click();
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  ASSERT_EQ(dm->IoChkr_.State(), db::DataSetState::Insert);
  EXPECT_EQ(dm->IoChkr_.FieldByName("金額別").AsString(), "現收");
  EXPECT_EQ(dm->IoChkr_.FieldByName("科目").AsString(), "1101");
  // The waiting line is dropped before the window closes; the header was already stored on its
  // own, as the fresh table shows.
  dm->IoChkr_.Cancel();
  Close();
  db::Table t(base->dbm, "Io.DB");
  t.Open();
  ASSERT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldByName("CoNo").AsString(), "2");
  EXPECT_EQ(t.FieldByName("出納別").AsString(), "收");
  EXPECT_EQ(Trim(t.FieldByName("憑單日期").AsString()), "1090101");
  // The day had no voucher on this pair, so numbering starts at 1.
  EXPECT_EQ(t.FieldByName("憑單日張").AsInteger(), 1);
}

}  // namespace

namespace {

// A wheel step turned towards the user moves the line grid one row down.
TEST_F(IoVoucherTest, WheelStepMovesTheLineGridOneRow) {
  Start();
  AddCashCompany("1", "青松");
  Header("1", " 1090101", 1, "收");
  Line(1, "現收", "借", "10");
  Line(2, "現收", "借", "20");
  Line(3, "現收", "借", "30");
  Show();
  io->IoDateEd->setText("");
  io->IoTypeRgClick();
  // Starts on item 1 of three, so that item 2 at the end tells one step from no move (1) and from
  // a jump to the last row (3).
  dm->IoChkr_.First();
  io->IoChkrDg->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(io->IoChkrDg->hasFocus());
  const QPointF at(20, 30);
  // An angle delta of -120 is one notch of a common wheel, negative meaning towards the user. The
  // event goes to the viewport, which is where a Qt scroll area receives its wheel events.
  QWheelEvent wheel(at, io->IoChkrDg->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(io->IoChkrDg->viewport(), &wheel);
  EXPECT_EQ(dm->IoChkr_.FieldByName("憑單項號").AsInteger(), 2);
}

}  // namespace
