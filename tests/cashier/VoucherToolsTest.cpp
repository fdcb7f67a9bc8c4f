// The voucher page's tools on real tables with the program's small windows made: the line
// grid's F4 copies, the header colours and focus mark, the money-kind pick lists, the
// descriptions carried into lines and notes, the notes, invoice, copy and date windows, the
// help buttons, and a transfer balanced at two decimals.
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "data/Inv.h"
#include "data/IoCopyForm.h"
#include "data/IoTktForm.h"
#include "data/LookupCmd.h"
#include "data/Pickers.h"
#include "data/TktRules.h"
#include "foundation/RadioGroup.h"
#include "foundation/SmallDlgs.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/cashier/IoFixture.h"

namespace {

using Strings = std::vector<std::string>;

class IoToolsTest : public IoTest {
 protected:
  void TearDown() override {
    Close();
    for (QWidget* w : std::initializer_list<QWidget*>{IoTktForm, InvForm, IoCopyForm, CalendarForm}) delete w;
    IoTktForm = nullptr;
    InvForm = nullptr;
    IoCopyForm = nullptr;
    CalendarForm = nullptr;
    pickers.reset();
    InstallLookupCmd(nullptr);
    lookups.reset();
    IoTest::TearDown();
  }
  // Company 1 with its cash account, the look-ups, pickers and the cashier's small windows.
  void Open(const std::string& iniLines = "") {
    SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
    Start(iniLines);
    InstallIoTktRules(*dm);
    lookups = std::make_unique<TLookupCmd>(*ac, *dm);
    InstallLookupCmd(lookups.get());
    pickers = std::make_unique<TPickers>(*lookups, TPickers::LeadingOnly{});
    lookups->SetWindows(pickers.get());
    IoTktForm = new TIoTktForm(*dm);
    InvForm = new TInvForm;
    IoCopyForm = new TIoCopyForm(*dm);
    CalendarForm = new TCalendarForm;
    AddCashCompany("1", "青松");
    AddRow("BankAc.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"帳號", "B01"}, {"帳戶名稱", "活存"}});
  }
  void Header(const std::string& date, int dayNo, const std::string& type, std::map<std::string, std::string> more = {}) {
    more.insert({{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", std::to_string(dayNo)}, {"出納別", type}});
    AddRow("Io.DB", more);
  }
  void Line(int item, const std::string& kind, const std::string& note, const std::string& amount = "10") {
    AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"}, {"出納別", "收"},
                         {"憑單項號", std::to_string(item)}, {"金額別", kind}, {"借貸", "借"}, {"金額", amount},
                         {"科目", "1101"}, {"摘要", note}});
  }
  void Note(const std::string& no, const std::string& note, double amount = 100) {
    AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"票據號碼", no}, {"出納別", "付"}, {"金額", std::to_string(amount)},
                      {"開票日", " 1090101"}, {"到期日", " 1090201"}, {"付款行帳號", "B01"},
                      {"摘要", note}});
  }
  void Link(int item, const std::string& no, const std::string& kind = "票付") {
    AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"},
                         {"憑單項號", std::to_string(item)}, {"票據號碼", no}, {"金額別", kind}});
  }
  std::string Stored(const std::string& table, const std::string& field, const std::string& key, const db::Value& v) {
    db::Table t(base->dbm, table);
    t.Open();
    EXPECT_TRUE(t.Locate(key, {v})) << table << " " << key;
    return t.FieldByName(field).AsString();
  }
  // Shows the window on every voucher of the pair.
  void ShowAll() {
    Show();
    io->IoDateEd->setText("");
    io->IoTypeRgClick();
  }
  bool GoLine(int item) { return dm->IoChkr_.Locate("憑單項號", {db::Value(item)}); }

  std::unique_ptr<TLookupCmd> lookups;
  std::unique_ptr<TPickers> pickers;
};

// F4 copies the selected field from the line before; on the first line there is none. Ctrl+F4
// asks for the line's number; cancelling asks nothing more.
TEST_F(IoToolsTest, F4CopiesFromThePreviousOrTheNamedLine) {
  Open();
  Header(" 1090101", 1, "收");
  Line(1, "現收", "第一");
  Line(2, "現收", "第二");
  Line(3, "現收", "第三");
  ShowAll();
  TsTable& l = dm->IoChkr_;
  io->IoChkrDg->SetSelectedIndex(io->IoChkrDg->ColumnIndexOf("摘要"));
  ASSERT_TRUE(GoLine(1));
  io->IoChkrDg->SendKey(Qt::Key_F4);
  EXPECT_EQ(l.State(), db::DataSetState::Browse);
  EXPECT_EQ(l.FieldByName("摘要").AsString(), "第一");
  ASSERT_TRUE(GoLine(3));
  io->IoChkrDg->SendKey(Qt::Key_F4);
  EXPECT_EQ(l.FieldByName("摘要").AsString(), "第二");
  l.Cancel();
  (*dlg).Type("1");
  io->IoChkrDg->SendKey(Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(l.FieldByName("摘要").AsString(), "第一");
  EXPECT_EQ((*dlg).Log().back().caption, "指定複製 ");
  EXPECT_EQ((*dlg).Log().back().proposed, "1");
  l.Cancel();
  (*dlg).CancelInput();
  io->IoChkrDg->SendKey(Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(l.State(), db::DataSetState::Browse);
  EXPECT_EQ(l.FieldByName("摘要").AsString(), "第三");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// An unbalanced transfer is red on white (on the selection colour when selected); a header of
// the current header's month is aqua (yellow when selected); others keep the grid's colours.
// The month follows the cursor while the header grid has the focus.
TEST_F(IoToolsTest, HeaderColoursAndTheFocusMark) {
  Open();
  Header(" 1090101", 1, "轉", {{"Dmny", "1000"}, {"Cmny", "900"}});
  Header(" 1090115", 1, "收");
  Header(" 1090301", 1, "收");
  ShowAll();
  TsTable& h = dm->Io_;
  h.First();
  io->IoDg->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(io->IoFocusedGrid, "IoDg");
  EXPECT_EQ(dm->Windows().IoLastGrid(), "IoDg");
  EXPECT_EQ(Trim(CurIoDate), "1090101");
  struct Case {
    int row;
    bool selected;
    QColor font, brush;
  };
  const QColor untouched(1, 2, 3);
  for (const Case& c : {Case{0, false, Qt::red, Qt::white}, Case{0, true, Qt::red, QColor(240, 202, 166)},
                        Case{1, false, Qt::black, Qt::cyan}, Case{1, true, Qt::black, Qt::yellow},
                        Case{2, false, Qt::black, untouched}}) {
    TsCellCanvas canvas{QFont(), untouched, untouched};
    TsCellState st;
    st.Row = c.row;
    st.Selected = c.selected;
    io->IoDgCellAttr(canvas, st);
    EXPECT_EQ(canvas.FontColor, c.font) << c.row << c.selected;
    EXPECT_EQ(canvas.Brush, c.brush) << c.row << c.selected;
  }
  h.Last();
  EXPECT_EQ(Trim(CurIoDate), "1090301");
  io->IoChkrDg->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(io->IoFocusedGrid, "");
  EXPECT_EQ(dm->Windows().IoLastGrid(), "");
}

// The type chosen gives the line grid's 金額別 its list; the cell editor offers it, and a kind
// chosen there goes through the line's money-kind rule.
TEST_F(IoToolsTest, MoneyKindPickListFollowsTheType) {
  Open();
  Header(" 1090101", 1, "收");
  Line(1, "現收", "第一");
  ShowAll();
  const std::vector<std::pair<int, Strings>> cases{
      {0, {"現收", "票收", "帳入", "廢付", "----"}},
      {1, {"現付", "票付", "帳出", "廢收", "----"}},
      {2, {"現收", "兌收", "帳入", "退付", "----", "現付", "兌付", "帳出", "退收"}},
      {3, {"現收", "兌收", "帳入", "退付", "票收", "廢付", "----", "現付", "兌付", "帳出", "退收", "票付", "廢收"}}};
  for (const auto& [button, list] : cases) {
    io->IoTypeRg->Button(button)->click();
    const Strings* shown = io->IoChkrDg->PickList("金額別");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, list) << button;
  }
  io->IoTypeRg->Button(0)->click();
  io->IoDateEd->setText("");
  io->IoTypeRgClick();
  ASSERT_TRUE(GoLine(1));
  TsDbGrid* g = io->IoChkrDg;
  g->setFocus();
  g->setCurrentIndex(g->model()->index(0, g->ColumnIndexOf("金額別")));
  g->edit(g->currentIndex());
  auto* box = qobject_cast<QComboBox*>(g->CellEditor());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 5);
  EXPECT_EQ(box->itemText(2).toStdString(), "帳入");
  box->setCurrentIndex(2);
  QTest::keyClick(box, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(dm->IoChkr_.FieldByName("金額別").AsString(), "帳入");
  // A kind of the other side is not stored by the rule.
  dm->IoChkr_.FieldByName("金額別").SetText("票付");
  EXPECT_EQ(dm->IoChkr_.FieldByName("金額別").AsString(), "帳入");
  dm->IoChkr_.Cancel();
  // The notes window's link grid lists the note kinds.
  const Strings* links = IoTktForm->RelTktDg->PickList("金額別");
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(*links, NoteKinds());
}

// 更新下層摘要: the header's description goes into every line and into the note each link
// shows; a link naming a missing note is passed over.
TEST_F(IoToolsTest, HeaderDescriptionCarriedIntoLinesAndNotes) {
  Open();
  Header(" 1090101", 1, "支", {{"摘要", "房租"}});
  Line(1, "現付", "舊一");
  Line(2, "票付", "舊二", "100");
  Note("N1", "舊票");
  Note("N3", "別張");
  Link(2, "N1");
  Link(2, "N9");
  ShowAll();
  io->UpdateIoNoteBn->click();
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  for (int item : {1, 2}) EXPECT_EQ(Stored("IoChkr.DB", "摘要", "憑單項號", db::Value(item)), "房租");
  EXPECT_EQ(Stored("Tkt.DB", "摘要", "票據號碼", db::Value("N1")), "房租");
  EXPECT_EQ(Stored("Tkt.DB", "摘要", "票據號碼", db::Value("N3")), "別張");
}

// 覆寫下層應付票之摘要 only on 票付 lines, after a confirmation; it rewrites exactly the notes
// the line's links name.
TEST_F(IoToolsTest, PayableLineDescriptionIntoItsNotes) {
  Open();
  Header(" 1090101", 1, "支");
  Line(1, "現付", "現金");
  Line(2, "票付", "新摘要", "200");
  Note("N1", "舊一");
  Note("N2", "舊二");
  Note("N3", "別張");
  Link(2, "N1");
  Link(2, "N2");
  ShowAll();
  ASSERT_TRUE(GoLine(1));
  io->IoChkr_Note2TktBn->click();
  EXPECT_EQ(Messages(), Strings{"只對[票付]有效"});
  ASSERT_TRUE(GoLine(2));
  (*dlg).No();
  io->IoChkr_Note2TktBn->click();
  EXPECT_EQ((*dlg).LastText(), "將本分錄下層的應付票據之摘要\r改為：\r新摘要");
  EXPECT_EQ(Stored("Tkt.DB", "摘要", "票據號碼", db::Value("N1")), "舊一");
  (*dlg).Yes();
  io->IoChkr_Note2TktBn->click();
  EXPECT_EQ(Stored("Tkt.DB", "摘要", "票據號碼", db::Value("N1")), "新摘要");
  EXPECT_EQ(Stored("Tkt.DB", "摘要", "票據號碼", db::Value("N2")), "新摘要");
  EXPECT_EQ(Stored("Tkt.DB", "摘要", "票據號碼", db::Value("N3")), "別張");
  EXPECT_EQ(dm->IoTkt_.FieldByName("摘要").AsString(), "新摘要");
}

// 票據(F3) posts the line being typed and shows the notes window on it; 發票 gives the invoice
// window the cashier lines; the copy buttons fill the copy window's two dates; the date button
// browses the picked day. Closing the window closes the notes window and the account picker.
TEST_F(IoToolsTest, NotesInvoiceCopyAndDateWindows) {
  Open();
  Header(" 1090101", 1, "收", {{"摘要", "捐款"}});
  Line(1, "現收", "捐款");
  Header(" 1090102", 1, "收");
  ShowAll();
  ASSERT_TRUE(GoLine(1));
  dm->IoChkr_.Edit();
  dm->IoChkr_.FieldByName("金額").SetAsFloat(70);
  io->IoChkrDg->SendKey(Qt::Key_F3);
  EXPECT_EQ(dm->IoChkr_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Stored("IoChkr.DB", "金額", "憑單項號", db::Value(1)), "70");
  EXPECT_TRUE(IoTktForm->isVisible());

  io->InvBn->click();
  EXPECT_EQ(InvForm->SourceLine, &dm->IoChkr_);
  EXPECT_TRUE(InvForm->Inv_.Active());
  EXPECT_TRUE(InvForm->isVisible());
  InvForm->hide();

  io->IoDateEd->setText(" 1090105");
  dm->Io_.First();
  std::pair<std::string, std::string> dates;
  auto readDates = [&] {
    QTimer::singleShot(0, IoCopyForm, [&] {
      dates = {IoCopyForm->IoDateEd->text().toStdString(), IoCopyForm->NewIoDateEd->text().toStdString()};
      IoCopyForm->reject();
    });
  };
  readDates();
  io->IoCopyBn->click();
  EXPECT_EQ(dates, std::make_pair(std::string(" 1090101"), std::string(" 1090105")));
  readDates();
  io->CopyIoBn->click();
  EXPECT_EQ(dates, std::make_pair(std::string(" 1090105"), std::string(" 1090105")));

  QTimer::singleShot(0, CalendarForm, [] {
    CalendarForm->Cal()->setSelectedDate(QDate(2020, 1, 2));
    emit CalendarForm->Cal()->activated(QDate(2020, 1, 2));
  });
  io->IoDayBn->click();
  EXPECT_EQ(io->IoDateEd->text().toStdString(), " 1090102");
  EXPECT_EQ(dm->Io_.RecordCount(), 1);
  EXPECT_EQ(Trim(dm->Io_.FieldByName("憑單日期").AsString()), "1090102");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  AcnoForm->KeepOpenChk->setChecked(true);
  AcnoForm->show();
  io->reject();
  EXPECT_FALSE(IoTktForm->isVisible());
  EXPECT_FALSE(AcnoForm->isVisible());
  EXPECT_FALSE(AcnoForm->KeepOpenChk->isChecked());
}

// 存檔 of the lines navigator posts the line and then the header's pending change.
TEST_F(IoToolsTest, LineNavigatorSavePostsTheHeaderToo) {
  Open();
  Header(" 1090101", 1, "收");
  Line(1, "現收", "第一");
  ShowAll();
  dm->Io_.Edit();
  dm->Io_.FieldByName("摘要").SetAsString("新表頭");
  ASSERT_TRUE(GoLine(1));
  dm->IoChkr_.Edit();
  dm->IoChkr_.FieldByName("摘要").SetAsString("新分錄");
  io->IoChkrDn->ButtonAt(TsDbNavigator::nbPost)->click();
  EXPECT_EQ(dm->IoChkr_.State(), db::DataSetState::Browse);
  EXPECT_EQ(dm->Io_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Stored("IoChkr.DB", "摘要", "憑單項號", db::Value(1)), "新分錄");
  EXPECT_EQ(Stored("Io.DB", "摘要", "出納別", db::Value("收")), "新表頭");
}

// Each help button shows the help text whose key is its hint.
TEST_F(IoToolsTest, HelpButtonsShowTheirPagesText) {
  Open();
  for (const char* key : {"出納憑單", "出納批次", "出納SQL", "出納公司", "出納廠商", "出納發票", "出納餘額表", "出納銀行帳號", "出納日記帳", "出納票據"})
    AddRow("Doc.DB", {{"摘要", key}, {"序號", "1"}});
  ShowAll();
  const std::vector<std::pair<std::string, std::string>> buttons{
      {"Cbn3", "出納憑單"}, {"Cbn8", "出納批次"}, {"Cbn10", "出納SQL"},
      {"Cbn14", "出納公司"}, {"Cbn4", "出納廠商"},  {"Cbn11", "出納發票"}, {"Cbn7", "出納餘額表"},
      {"Cbn13", "出納銀行帳號"}, {"Cbn6", "出納日記帳"}, {"Cbn2", "出納票據"}};
  ASSERT_EQ(io->HelpButtons.size(), buttons.size());
  for (const auto& [name, key] : buttons) {
    auto* b = io->findChild<QAbstractButton*>(QString::fromStdString(name));
    ASSERT_NE(b, nullptr) << name;
    DocForm->hide();
    b->click();
    EXPECT_TRUE(DocForm->isVisible()) << name;
    EXPECT_EQ(lookups->DocTable().FieldByName("摘要").AsString(), key) << name;
  }
}

// A transfer of 0.10 and 0.20 against 0.30 balances at two decimals: no box, the caption says so.
TEST_F(IoToolsTest, TransferBalancedAtTwoDecimals) {
  Open();
  const int decimals = RoundMnyd;
  const std::string format = MnyFmt;
  RoundMnyd = 2;
  MnyFmt = "%.2n";
  Header(" 1090101", 1, "轉");
  for (auto [item, side, amount] : {std::tuple{1, "借", "0.1"}, {2, "借", "0.2"}, {3, "貸", "0.3"}})
    AddRow("IoChkr.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"憑單日期", " 1090101"}, {"憑單日張", "1"},
                         {"憑單項號", std::to_string(item)}, {"金額別", item < 3 ? "帳入" : "帳出"}, {"借貸", side},
                         {"金額", amount}, {"科目", "1101"}});
  ShowAll();
  io->IoChkrOkBn->click();
  RoundMnyd = decimals;
  MnyFmt = format;
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(io->windowTitle().toStdString(), "出納 IoForm    [" + CoName + "][1A]");
}

// The organisation's own controls: the roster look-up page only for 松原教會; the bank
// account kinds only on the bank grid.
TEST_F(IoToolsTest, OrganisationSwitchAndBankKinds) {
  Open();
  for (const auto& [name, shown] : {std::pair{"松原教會", true}, std::pair{"青松", false}}) {
    CoName = name;
    auto* w = new TIoForm;
    const int tab = w->Pgc->indexOf(w->Page("QryFlowTs"));
    EXPECT_EQ(w->Pgc->isTabVisible(tab), shown) << name;
    EXPECT_EQ(w->Pgc->isTabEnabled(tab), shown) << name;
    auto* bank = new TsDbGrid(w);
    bank->setObjectName("BankAccDg");
    auto* other = new TsDbGrid(w);
    other->setObjectName("IoChkrDg2");
    w->SetBankAccTypePickList("IoChkrDg2");
    EXPECT_EQ(bank->PickList("帳戶性質"), nullptr);
    w->SetBankAccTypePickList("BankAccDg");
    ASSERT_NE(bank->PickList("帳戶性質"), nullptr);
    EXPECT_EQ(*bank->PickList("帳戶性質"), (Strings{"現", "活", "支", "定", "劃", "信"}));
    EXPECT_EQ(other->PickList("帳戶性質"), nullptr);
    delete w;
  }
}

}  // namespace
