// The voucher page offscreen on a real data folder: the day, month and range browses and the
// date spins, new voucher and its guards, OK with its cash balancing, the whole-voucher
// delete, the grids' keys; what was saved is read back from the tables.
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "data/Pickers.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/VoucherFixture.h"

namespace {

TEST_F(VoucherTest, DayMonthAndRangeBrowses) {
  Open();
  Voucher("1", " 1090105", 1);
  Voucher("1", " 1090105", 2);
  Voucher("1", " 1090120", 1);
  Voucher("1", " 1090301", 1);
  Voucher("2", " 1090105", 1);
  // Today's vouchers.
  Type(trans->TransDayEd, "1090105");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090105/1", "1090105/2"}));
  EXPECT_EQ(TransDay, " 1090105");
  EXPECT_EQ(trans->AcDaySe->value(), 5);
  // A day-number window; blank means 0 to 20000.
  trans->AcPieceNo1Ed->setText("2");
  Type(trans->TransDayEd, "1090105");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090105/2"}));
  trans->AcPieceNo1Ed->setText("1");
  trans->AcPieceNo2Ed->setText("1");
  Type(trans->AcPieceNo2Ed, "1");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090105/1"}));
  trans->AcPieceNo1Ed->clear();
  trans->AcPieceNo2Ed->clear();
  // Blank: every voucher of the pair.
  Type(trans->TransDayEd, "");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090105/1", "1090105/2", "1090120/1", "1090301/1"}));
  // The spins: a valid date browses it, an impossible one does nothing and says nothing.
  trans->AcMonSe->setValue(3);
  trans->AcDaySe->setValue(1);
  EXPECT_EQ(trans->TransDayEd->text().toStdString(), " 1090301");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090301/1"}));
  trans->AcMonSe->setValue(2);
  trans->AcDaySe->setValue(30);
  EXPECT_EQ(trans->TransDayEd->text().toStdString(), " 1090201");
  EXPECT_TRUE(Shown().empty());
  // The month in day order, from year-month + "01" to + "31".
  Type(trans->Trans_QryMonEd, "10901");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090105/1", "1090105/2", "1090120/1"}));
  EXPECT_EQ(trans->focusWidget(), trans->AcDg);
  // A range, both dates written back.
  trans->Trans_QryDate1Ed->setText("1090106");
  Type(trans->Trans_QryDate2Ed, "1090301");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090120/1", "1090301/1"}));
  EXPECT_EQ(trans->Trans_QryDate1Ed->text().toStdString(), " 1090106");
  // A bad date: its message, the range stays.
  Type(trans->TransDayEd, "1091340");
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090120/1", "1090301/1"}));
  // Under another index the month browse cannot range.
  ac->Ac_.SetIndexFieldNames("CoNo;Tp;" + FldAcYm);
  Type(trans->Trans_QryMonEd, "10901");
  EXPECT_EQ(Messages().back(), "傳票索引 = [CoNo;Tp;" + FldAcYm + "] 無法處理");
}

TEST_F(VoucherTest, MonthBrowseInMonthOrder) {
  Open();
  Voucher("1", " 1090105", 1, " 10901");
  Voucher("1", " 1090201", 1, " 10902");
  ac->Ac_.Close();
  ac->Ac_.SetIndexFieldNames("Cono;Tp;" + FldAcYm + ";" + FldAcMonNo);
  ac->Ac_.Open();
  Type(trans->Trans_QryMonEd, "10902");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090201/1"}));
  Type(trans->TransDayEd, "1090105");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090105/1"}));
}

TEST_F(VoucherTest, NewVoucherGuards) {
  Open();
  trans->TransDayEd->clear();
  Click(trans->NewAcBn);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"傳票日期 空白"}));
  EXPECT_TRUE(Rows("select 傳票日期 from Ac").empty());
  // The date guard refuses a date outside its bounds.
  trans->DateRangeChk->click();
  trans->ChkDateRange1Ed->setText(" 1090101");
  QTest::keyClick(trans->ChkDateRange1Ed, Qt::Key_Return);
  trans->ChkDateRange2Ed->setText(" 1091231");
  QTest::keyClick(trans->ChkDateRange2Ed, Qt::Key_Return);
  trans->TransDayEd->setText(" 1100105");
  Click(trans->NewAcBn);
  EXPECT_EQ(Messages().back(), "日期範圍防誤檢查 :  1100105 >  1091231");
  EXPECT_TRUE(Rows("select 傳票日期 from Ac").empty());
  trans->DateRangeChk->click();
  // A voucher with its new entry pending, then without entries.
  Type(trans->TransDayEd, "1090105");
  Click(trans->NewAcBn);
  EXPECT_EQ(Rows("select 傳票日期, 傳票日張, InputTp from Ac"), (std::vector<std::string>{"1090105|1|T"}));
  EXPECT_EQ(ac->AcChkr_.State(), db::DataSetState::Insert);
  EXPECT_EQ(trans->focusWidget(), trans->AcChkrDg);
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F1);
  EXPECT_EQ(Messages().back(), "傳票分錄 尚未存檔");
  // Leaving the grid drops the untouched new entry.
  Click(trans->NewAcBn2);
  EXPECT_EQ(Messages().back(), "尚無分錄");
  EXPECT_EQ(Rows("select count(*) from Ac"), (std::vector<std::string>{"1"}));
}

TEST_F(VoucherTest, F1InTheEntryGridAsksForTheHeaderNote) {
  Open();
  NewVoucher(2, {{"5101", "借", 100}, {"1101", "貸", 100}});
  dlg->Type("房租");
  trans->AcChkrDg->setFocus();
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F1);
  QApplication::processEvents();
  ASSERT_FALSE(dlg->Log().empty());
  EXPECT_EQ(dlg->Log().back().caption, "上視窗 摘要 ");
  EXPECT_EQ(dlg->Log().back().text, "上視窗 摘要    ");
  EXPECT_EQ(Rows("select 傳票日張, 摘要 from Ac order by 傳票日張"), (std::vector<std::string>{"1|", "2|房租"}));
}

struct OkCase {
  const char* name;
  int radio;           // the kind chosen when the voucher is made
  int radioAtOk;       // the radio group's item when OK is pressed
  std::vector<std::tuple<std::string, std::string, double>> entries;
  std::string message;  // "" none
  std::vector<std::string> entriesAfter;  // 科目|借貸|金額|摘要 by item number
  std::string totals;                      // 借方|貸方 of the header
};

class VoucherOk : public VoucherTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(VoucherOk, TotalsAndCashBalancing) {
  const OkCase& c = GetParam();
  Open();
  NewVoucher(c.radio, c.entries);
  if (c.radioAtOk != c.radio) Click(trans->Ac_InputTpItems[c.radioAtOk]);
  dlg->Clear();
  Click(trans->AcChkrCalcBn);
  EXPECT_EQ(Messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  if (c.message.empty() && c.entries.size() == c.entriesAfter.size()) {
    EXPECT_EQ(trans->windowTitle().toStdString(), "[1A] OK    [青松]");
  }
  EXPECT_EQ(Rows("select 科目, 借貸, 金額, 摘要 from AcChkr order by 傳票項號"), c.entriesAfter);
  EXPECT_EQ(Rows("select 借方金額, 貸方金額 from Ac"), (std::vector<std::string>{c.totals}));
}

const std::string kUnbalanced = "借貸未平\r100.00 - 90.00 = 10.00";

INSTANTIATE_TEST_SUITE_P(
    Cases, VoucherOk,
    ::testing::Values(
        OkCase{"Balanced", 2, 2, {{"5101", "借", 100}, {"1101", "貸", 100}}, "", {"5101|借|100|", "1101|貸|100|"}, "100|100"},
        OkCase{"CashIn", 0, 0, {{"4101", "貸", 300}, {"4101", "貸", 200}}, "",
               {"4101|貸|300|", "4101|貸|200|", "1101|借|500|現金收入"}, "500|500"},
        OkCase{"CashOut", 1, 1, {{"5101", "借", 300}, {"5101", "借", 200}}, "",
               {"5101|借|300|", "5101|借|200|", "1101|貸|500|現金支出"}, "500|500"},
        OkCase{"Unbalanced", 2, 2, {{"5101", "借", 100}, {"1101", "貸", 90}}, kUnbalanced, {"5101|借|100|", "1101|貸|90|"},
               "100|90"},
        OkCase{"DebitAsD", 2, 2, {{"5101", "D", 100}, {"1101", "貸", 100}}, "", {"5101|D|100|", "1101|貸|100|"}, "100|100"},
        OkCase{"TransferWithRadioOnCash", 2, 0, {{"5101", "借", 100}, {"4101", "貸", 90}}, kUnbalanced,
               {"5101|借|100|", "4101|貸|90|"}, "100|90"},
        OkCase{"CashInWithDebitsAhead", 0, 0, {{"5101", "借", 100}, {"4101", "貸", 90}}, kUnbalanced,
               {"5101|借|100|", "4101|貸|90|"}, "100|90"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoucherTest, CashVoucherWithoutCashAccount) {
  Open("");
  NewVoucher(0, {{"4101", "貸", 300}});
  dlg->Clear();
  Click(trans->AcChkrCalcBn);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"請先在 [維護] [片語/公司]頁 右邊視窗內，指定 [現金科目]，並存檔。謝謝！ "}));
  EXPECT_EQ(Rows("select count(*) from AcChkr"), (std::vector<std::string>{"1"}));
}

TEST_F(VoucherTest, DeleteWholeVoucher) {
  Open();
  NewVoucher(2, {{"5101", "借", 100}, {"1101", "貸", 100}});
  // Two confirmations; a no at the last keeps everything.
  dlg->Yes().No();
  Click(trans->AcDelBn);
  EXPECT_EQ(Rows("select count(*) from AcChkr"), (std::vector<std::string>{"2"}));
  std::vector<std::string> asked;
  for (const auto& s : dlg->Log()) asked.push_back(s.text);
  EXPECT_EQ(asked, (std::vector<std::string>{"\r\n刪除整張傳票，請確定", "\r\n刪除整張傳票，請最後確定"}));
  // An entry with an offset record: nothing goes.
  AddRow("PaidRec.db", {{"Cono", "1"}, {"Tp", "A"}, {"AcDate", " 1090105"}, {"AcDayNo", "1"}, {"AcItemNo", "2"},
                        {"PaidDate", " 1090201"}, {"PaidDayNo", "1"}, {"PaidItemNo", "1"}});
  dlg->Clear();
  dlg->Yes().Yes();
  Click(trans->AcDelBn);
  EXPECT_EQ(Rows("select count(*) from AcChkr"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Rows("select count(*) from Ac"), (std::vector<std::string>{"1"}));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("此分錄有沖帳紀錄", 0), 0u) << Messages()[0];
  // Without it the voucher goes whole.
  base->dbm.ExecDirect("delete from PaidRec");
  ac->AcChkr_.Refresh();
  dlg->Clear();
  dlg->Yes().Yes();
  Click(trans->AcDelBn);
  EXPECT_EQ(Rows("select count(*) from AcChkr"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Rows("select count(*) from Ac"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(VoucherTest, GridKeys) {
  Open();
  NewVoucher(2, {{"5101", "借", 100}, {"1101", "貸", 90}});
  // F7 in the header grid posts and goes to the entry grid with a new entry.
  trans->AcDg->setFocus();
  QTest::keyClick(trans->AcDg, Qt::Key_F7);
  EXPECT_EQ(ac->AcChkr_.State(), db::DataSetState::Insert);
  EXPECT_EQ(trans->ActiveGridName, "");
  ac->AcChkr_.Cancel();
  // F7 in the entry grid back; the header grid names itself.
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F7);
  EXPECT_EQ(trans->ActiveGridName, "AcDg");
  // F6 is OK.
  QTest::keyClick(trans->AcDg, Qt::Key_F6);
  EXPECT_EQ(Messages().back(), kUnbalanced);
}

TEST_F(VoucherTest, InputKindColoursAndSidePanel) {
  Open();
  Click(trans->Ac_InputTpItems[0]);
  EXPECT_EQ(AcInputTp, "I");
  EXPECT_EQ(trans->Ac_InputTpRg->palette().color(QPalette::Window), QColor(186, 254, 206));
  Click(trans->Ac_InputTpItems[1]);
  EXPECT_EQ(AcInputTp, "O");
  EXPECT_EQ(trans->Ac_InputTpRg->palette().color(QPalette::Window), QColor(255, 206, 206));
  Click(trans->ExtPgcBn);
  EXPECT_TRUE(trans->ExtPgc->isVisible());
  EXPECT_EQ(trans->ExtPgc->width(), 500);
  const auto problems = CheckPageLayout(trans->Page("ChkrTs"), "Trans_ChkrTs_SidePanel");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  Click(trans->ExtPgcBn);
  EXPECT_FALSE(trans->ExtPgc->isVisible());
  trans->AcAutoEraseChk->setChecked(false);
  EXPECT_FALSE(AcAutoEraseOn);
  trans->AcAutoEraseChk->setChecked(true);
}

}  // namespace

namespace {

// F4 and Ctrl+F4 copy the selected column from an earlier entry; the header grid's colours.
TEST_F(VoucherTest, CopyColumnKeysAndRowColours) {
  Open();
  NewVoucher(2, {{"5101", "借", 100}, {"1101", "貸", 100}});
  ac->Ac_.Edit();
  ac->Ac_.FieldByName(FldNote).SetAsString("房租");
  ac->Ac_.Post();
  auto column = [&](const std::string& field) {
    for (int i = 0; i < static_cast<int>(trans->AcChkrDg->Columns().size()); ++i)
      if (trans->AcChkrDg->Columns()[i].FieldName == field) trans->AcChkrDg->SetSelectedIndex(i);
  };
  TsTable& c = ac->AcChkr_;
  trans->AcChkrDg->setFocus();
  // The first entry: 摘要 takes the header's, another column nothing.
  c.First();
  column(FldAcName);
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F4);
  EXPECT_NE(c.State(), db::DataSetState::Edit);
  column(FldNote);
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F4);
  EXPECT_EQ(c.FieldByName(FldNote).AsString(), "房租");
  c.Cancel();
  // The second entry takes the first one's 科目.
  c.Last();
  column(FldAcNo);
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F4);
  EXPECT_EQ(c.FieldByName(FldAcNo).AsString(), "5101");
  c.Cancel();
  // Ctrl+F4: 0 gives the header's 摘要 whatever the column; 2 that entry's value.
  dlg->Type("0").Type("2").Type("x");
  column(FldMny);
  c.First();
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(c.FieldByName(FldNote).AsString(), "房租");
  EXPECT_EQ(c.FieldByName(FldMny).AsFloat(), 100);
  c.Cancel();
  column(FldDrCr);
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(c.FieldByName(FldDrCr).AsString(), "貸");
  c.Cancel();
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(Messages().back(), "'x' is not a valid integer value");
  EXPECT_EQ(c.FieldByName(FldDrCr).AsString(), "借");

  // Colours: an unbalanced voucher of another month red on white, a balanced one of the
  // current month aqua.
  Voucher("1", " 1081201", 1);
  AddRow("Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, " 1081202"}, {FldAcDayNo, "1"}, {FldDebitMny, "5"}});
  Type(trans->TransDayEd, "");
  trans->AcDg->setFocus();
  ac->Ac_.Last();
  trans->AcDgEnter();
  auto* model = qobject_cast<TsDbGridModel*>(trans->AcDg->model());
  ASSERT_NE(model, nullptr);
  auto paint = [&](int row) {
    TsCellCanvas canvas;
    TsCellState st;
    st.Row = row;
    trans->AcDg->OnCellAttr(*trans->AcDg, trans->AcDg->Columns()[0], canvas, st);
    return std::pair{canvas.FontColor, canvas.Brush};
  };
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(paint(1), (std::pair{QColor(Qt::red), QColor(Qt::white)}));
  EXPECT_EQ(paint(2), (std::pair{QColor(Qt::black), QColor(Qt::cyan)}));
}

}  // namespace

namespace {

// OK takes each entry's amount from its notes when they add up to more than 0.
TEST_F(VoucherTest, OkTakesAmountsFromTheNotes) {
  Open();
  NewVoucher(2, {{"1101", "借", 1}, {"4101", "貸", 500}, {"1101", "借", 7}, {"5101", "貸", 7}});
  auto link = [&](int item, const std::string& no, const std::string& noteMny) {
    AddRow("TktRel.db", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {"金額別", "收"}, {FldAcDate, " 1090105"},
                         {FldAcDayNo, "1"}, {FldAcItemNo, std::to_string(item)}, {FldMny, "0"}});
    AddRow("Tkt.db", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {FldMny, noteMny}});
  };
  link(1, "T1", "300");
  link(1, "T2", "200");
  link(3, "T3", "0");
  ac->AcChkr_.First();
  dlg->Clear();
  Click(trans->AcChkrCalcBn);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_EQ(Rows("select 傳票項號, 金額 from AcChkr order by 傳票項號"),
            (std::vector<std::string>{"1|500", "2|500", "3|7", "4|7"}));
  EXPECT_EQ(Rows("select 票據號碼, 金額 from TktRel order by 票據號碼"), (std::vector<std::string>{"T1|300", "T2|200", "T3|0"}));
  EXPECT_EQ(Rows("select 借方金額, 貸方金額 from Ac"), (std::vector<std::string>{"507|507"}));
  EXPECT_TRUE(RulesOn);
}

}  // namespace

namespace {

// As a user: a date and Enter, 新增傳票, two entries typed into the entry grid's cells, OK;
// a new window on the folder shows the voucher with its entries and totals.
TEST_F(VoucherTest, TypedVoucherIsThereForTheNextRun) {
  Open();
  Type(trans->TransDayEd, "1090105");
  Click(trans->NewAcBn);
  TsDbGrid* g = trans->AcChkrDg;
  auto cell = [&](const std::string& field, const std::string& text) {
    for (int i = 0; i < static_cast<int>(g->Columns().size()); ++i)
      if (g->Columns()[i].FieldName == field) g->SetSelectedIndex(i);
    const QString t = QString::fromStdString(text);
    QTest::keyClicks(g, t.left(1));
    QTest::keyClicks(QApplication::focusWidget(), t.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
  };
  for (const auto& [acNo, side, note] : {std::tuple{"5101", "1", "rent"}, {"1101", "2", "rent paid"}}) {
    if (ac->AcChkr_.State() != db::DataSetState::Insert) {
      g->setFocus();
      QTest::keyClick(g, Qt::Key_Down);
    }
    cell(FldAcNo, acNo);
    cell(FldDrCr, side);
    cell(FldMny, "1000");
    cell(FldNote, note);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F5);
  }
  Click(trans->AcChkrCalcBn);
  EXPECT_EQ(trans->windowTitle().toStdString(), "[1A] OK    [青松]");
  trans->close();
  delete trans;
  trans = nullptr;
  MakeWindow();
  Show();
  Type(trans->TransDayEd, "1090105");
  ASSERT_EQ(ac->Ac_.RecordCount(), 1);
  EXPECT_EQ(ac->Ac_.FieldByName(FldDebitMny).AsFloat(), 1000);
  EXPECT_EQ(ac->Ac_.FieldByName(FldCreditMny).AsFloat(), 1000);
  EXPECT_EQ(Rows("select 科目, 借貸, 金額, 摘要 from AcChkr order by 傳票項號"),
            (std::vector<std::string>{"5101|借|1000|rent", "1101|貸|1000|rent paid"}));
}

}  // namespace

namespace {

// Ctrl+F1 asks for a date: in the header grid it browses that month and appends a header
// row, in the entry grid it starts a new voucher on it; a cancelled question does nothing.
TEST_F(VoucherTest, CtrlF1AsksForTheDate) {
  Open();
  NewVoucher(2, {{"5101", "借", 100}, {"1101", "貸", 100}});
  dlg->Type("1090210").CancelInput();  // the date, then no header 摘要
  trans->AcChkrDg->setFocus();
  QTest::keyClick(trans->AcChkrDg, Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(dlg->Log()[0].caption, "新增傳票    ");
  EXPECT_EQ(dlg->Log()[0].text, "指定日期   ");
  EXPECT_EQ(Rows("select 傳票日期, 傳票日張 from Ac order by 傳票日期"),
            (std::vector<std::string>{"1090105|1", "1090210|1"}));
  ac->AcChkr_.Cancel();
  trans->AcDg->setFocus();
  dlg->CancelInput();
  QTest::keyClick(trans->AcDg, Qt::Key_F1, Qt::ControlModifier);
  EXPECT_NE(ac->Ac_.State(), db::DataSetState::Insert);
  dlg->Type("1090120");
  QTest::keyClick(trans->AcDg, Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(trans->Trans_QryMonEd->text().toStdString(), " 10901");
  EXPECT_EQ(ac->Ac_.State(), db::DataSetState::Insert);
  ac->Ac_.Cancel();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1090105/1"}));
}

// 快速鍵: the key help into the message memo and a box.
TEST_F(VoucherTest, KeyHelp) {
  Open();
  Click(trans->RapidBn);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("[下視窗]內：\rF4     ： 複製上一筆的目前欄位\r", 0), 0u);
  EXPECT_EQ(Messages()[0].substr(Messages()[0].size() - std::string("Ctrl-F12    ： 更改該視窗底色\r").size()),
            "Ctrl-F12    ： 更改該視窗底色\r");
  EXPECT_NE(trans->MsgMo->toPlainText().indexOf(QString::fromUtf8("F7  ： 存檔，跳至[下視窗]，新增")), -1);
}

}  // namespace

namespace {

// A function key pressed in an open cell editor reaches the grid's handler, after the typed
// text has gone into the field.
TEST_F(VoucherTest, FunctionKeyInACellEditor) {
  Open();
  NewVoucher(2, {{"5101", "借", 100}});
  TsDbGrid* g = trans->AcChkrDg;
  g->setFocus();
  ac->AcChkr_.Append();
  for (const auto& [field, text] : {std::pair{FldAcNo, "1101"}, {FldDrCr, "2"}, {FldMny, "250"}}) {
    for (int i = 0; i < static_cast<int>(g->Columns().size()); ++i)
      if (g->Columns()[i].FieldName == field) g->SetSelectedIndex(i);
    QTest::keyClicks(g, QString::fromUtf8(text).left(1));
    QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(text).mid(1));
    if (field != FldMny) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  ASSERT_NE(QApplication::focusWidget(), g);  // the editor of 金額 is open
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  EXPECT_EQ(ac->AcChkr_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Rows("select 科目, 借貸, 金額 from AcChkr order by 傳票項號"),
            (std::vector<std::string>{"5101|借|100", "1101|貸|250"}));
}

}  // namespace

namespace {

// Under the lock date a new voucher is refused with the rule's message and the voucher that
// is there is not deleted; no row is left pending.
TEST_F(VoucherTest, LockDateRefusesNewAndDelete) {
  Open();
  NewVoucher(2, {{"5101", "借", 100}, {"1101", "貸", 100}});
  LockAcYmd = " 1090131";
  dlg->Clear();
  Click(trans->NewAcBn);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], TAcDm::LockMessage());
  EXPECT_EQ(ac->Ac_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Rows("select count(*) from Ac"), (std::vector<std::string>{"1"}));
  dlg->Clear();
  dlg->Yes().Yes();
  Click(trans->AcDelBn);
  EXPECT_EQ(Messages(), (std::vector<std::string>{TAcDm::LockMessage()}));
  EXPECT_EQ(Rows("select count(*) from AcChkr"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Rows("select count(*) from Ac"), (std::vector<std::string>{"1"}));
  LockAcYmd.clear();
}

}  // namespace

namespace {

// F3 in the entry grid opens the account picker on the entry's 科目; the picked account
// fills the entry by its normal side, its remark's bank account, or the parent refusal.
TEST_F(VoucherTest, F3TakesTheAccountPickedInThePicker) {
  Open();
  AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, "41"}, {FldAcName, "收入"}, {"正項方", "貸"}, {"可輸入", "0"}});
  AddRow("Ano.db", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcNo, "1102"}, {FldAcName, "銀行存款"}, {"正項方", "借"},
                    {"可輸入", "1"}, {"備註", "銀帳123"}});
  TPickers pickers(*lookups, TPickers::LeadingOnly{});
  lookups->SetWindows(&pickers);
  NewVoucher(2, {{"5101", "借", 100}});
  struct Case {
    const char* acNo;    // typed before F3: the picker opens on it
    const char* drCr;    // 借貸 before F3
    bool pick;           // Enter in the picker, else it is closed
    std::string after;   // 科目|科目名稱|借貸|增減|銀行帳號 after F3
    std::string message;
  };
  const Case cases[] = {
      {"4101", "", true, "4101|科目4101|貸|+|", ""},
      {"4101", "借", true, "4101|科目4101|借|-|", ""},
      {"1102", "", true, "1102|銀行存款|借|+|123", ""},
      {"41", "借", true, "41|收入|借||", "41 是母科目 不可輸入"},
      {"4101", "", false, "4101||||", ""},
  };
  TsTable& c = ac->AcChkr_;
  for (const Case& k : cases) {
    dlg->Clear();
    c.Append();
    c.FieldByName(FldAcNo).SetAsString(k.acNo);
    c.FieldByName(FldDrCr).SetAsString(k.drCr);
    std::string openedOn;
    QTimer::singleShot(0, [&] {
      TAcnoForm& f = pickers.Acno();
      openedOn = f.Dg->DataSet()->FieldByName(FldAcNo).AsString();
      if (k.pick)
        QTest::keyClick(f.Dg, Qt::Key_Return);
      else
        f.reject();
    });
    trans->AcChkrDg->setFocus();
    QTest::keyClick(trans->AcChkrDg, Qt::Key_F3);
    EXPECT_EQ(openedOn, k.acNo);
    std::string after;
    for (const std::string& f : {FldAcNo, FldAcName, FldDrCr, FldIncDec, FldBankAccNo})
      after += (after.empty() ? "" : "|") + Trim(c.FieldByName(f).AsString());
    EXPECT_EQ(after, k.after) << k.acNo << "/" << k.drCr;
    EXPECT_EQ(Messages(), k.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.message});
    c.Cancel();
  }
  lookups->SetWindows(nullptr);
}

}  // namespace
