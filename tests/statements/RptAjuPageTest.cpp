// The template page 基本月報表 offscreen, driven by its controls' names.
#include <QCheckBox>
#include <QLineEdit>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

#include "foundation/sTable_Grid.h"
#include "foundation/sTable_Memo.h"
#include "foundation/RepSettings.h"
#include "statements/RptTemplates.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/TypeText.h"
#include "tests/statements/RptAjuFixture.h"

namespace {

// Works the template page as a user would, with clicks, typed text and answered dialogs, and
// compares the grids with the stored rows. A dialog holds up the click that opens it, so its
// answer is scripted or queued on a timer before that click. Moving the header table's cursor
// changes which lines the second grid shows, and events are processed before the grid is read. The
// lookup by object name records a failure and returns null instead of stopping the test.
template <class T>
T* Named(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

TEST_F(RptAjuTest, PageFitsWithEveryControlNamed) {
  Open({{"1", "資產", "1", "0", ""}, {"1101", "現金", "1", "1", ""}});
  QWidget* page = trans->Page("RptAjuTs");
  // The returned pointers are dropped on purpose: the expectation inside the lookup is the check,
  // and a missing control fails under its own name while the loop goes on.
  for (const char* name : {"ARepBn", "ArepExcelBn", "ARep2TextBn", "RptTp_FontBn", "cAcopyBn"})
    Named<QPushButton>(page, name);
  for (const char* name : {"RptTp_EditChk", "RptCopyChk", "aRep_FlowNoChk", "aRep_DepNoChk", "aRep_Prn0Chk",
                           "aRep_YmChk", "aRep_YmdChk", "aRep_DateChk"})
    Named<QCheckBox>(page, name);
  for (const char* name : {"cAcopyEd1", "cAcopyEd2", "aRep_FlowNo1Ed", "aRep_FlowNo2Ed", "aRep_DepNo1Ed",
                           "aRep_DepNo2Ed", "aRep_YmEd", "aRep_YmdEd", "aRep_Day1Ed", "aRep_Day2Ed"})
    Named<QLineEdit>(page, name);
  Named<TsDbGrid>(page, "RptTpDg");
  Named<TsDbGrid>(page, "RptAjuDg");
  Named<TsDbMemo>(page, "RptAju_CalcMo");
  EXPECT_EQ(trans->ARepBn->text().toStdString(), "列 印");
  EXPECT_EQ(trans->cAcopyBn->text().toStdString(), "報表複製 >>");
  EXPECT_EQ(trans->ARep2TextBn->toolTip().toStdString(), "請於列印後使用");
  EXPECT_TRUE(trans->RptCopyChk->isChecked());
  EXPECT_EQ(CheckPageLayout(page, "statements_RptAjuTs"), std::vector<std::string>{});
}

}  // namespace

namespace {

class RptAjuPageTest : public RptAjuTest {
 protected:
  void TearDown() override {
    // The font test puts a lambda in this global that refers to its local variables, so it has to
    // go once the test body has ended.
    sTable_FontBox = nullptr;
    RptAjuTest::TearDown();
  }
  // A parent, a child of each balance-sheet side and two nominal accounts, so that both generators
  // have lines to write. 3201 is also the company's ThisIoAcno, the code on the income statement's
  // footer.
  void OpenBooks() {
    Open({{"1", "資產", "1", "0", ""},
          {"1101", "現金", "1", "1", ""},
          {"2101", "應付", "1", "1", ""},
          {"3201", "本期餘絀", "1", "1", ""},
          {"4101", "奉獻", "0", "1", ""},
          {"6101", "水電", "0", "1", ""}});
  }
  // Answers the next statement-generation dialog: fill changes its edits, then 確定 (or 放棄).
  void AnswerReAdju(std::function<void(TMsgForm&)> fill, bool ok = true) {
    // The lambda runs after this function has returned, when the click has brought the dialog up,
    // so fill and ok are captured by value.
    QTimer::singleShot(0, [fill, ok] {
      ASSERT_TRUE(MsgForm->isVisible());
      if (fill) fill(*MsgForm);
      QTest::mouseClick(ok ? MsgForm->OkBn() : MsgForm->CancelBn(), Qt::LeftButton);
    });
  }
  std::string Letter() { return ac->RptTp_.FieldByName("報表別").AsString(); }
  int GridRows(TsDbGrid* g) { return g->Model().rowCount(); }
  std::string Confirmed() {
    // The log is read from its end to get the latest confirmation; an empty text means that none
    // was asked.
    for (auto it = (*dlg).Log().rbegin(); it != (*dlg).Log().rend(); ++it)
      if (it->kind == ui::ScriptedDialogs::Kind::Confirm) return it->text;
    return "";
  }
};

TEST_F(RptAjuPageTest, GeneratorsAskConfirmAndFillThePage) {
  OpenBooks();
  // The settings page's rows: a value that is no whole number takes its fallback (11).
  trans->findChild<QLineEdit*>("RepAL_AcNoLeftEd")->setText("x");
  trans->findChild<QLineEdit*>("RepAL_OffsetEd")->setText("2");
  ASSERT_TRUE(trans->ReAdjuBn->isEnabled());

  // Given up in the dialog: nothing asked, nothing written.
  AnswerReAdju(nullptr, false);
  trans->ReAdjuBn->click();
  EXPECT_EQ(Confirmed(), "");
  // A "no" to the confirmation.
  (*dlg).No();
  AnswerReAdju(nullptr);
  trans->ReAdjuBn->click();
  EXPECT_EQ(Confirmed(), "[A][資產負債表] 重新產生 最後確定");
  // Refusing the confirmation must leave the tables untouched, even though the dialog before it
  // was accepted.
  EXPECT_EQ(Rows("select count(*) from RptTp").front(), "0");

  (*dlg).Yes();
  AnswerReAdju([](TMsgForm& f) {
    EXPECT_EQ(f.Ed(2)->text().toStdString(), "4");  // AcNo_Length
    EXPECT_EQ(f.Ed(3)->text().toStdString(), "2");
    f.Ed(2)->setText("6");
  });
  trans->ReAdjuBn->click();
  // The length typed in the dialog is kept in a global and is still 6 for the income statement
  // below.
  EXPECT_EQ(AcNoLength, 6);
  // A code shorter than six characters moves left by the offset for each character it lacks. With
  // offset 2, code 1 goes from 11 to 11 - 5 * 2 = 1, and 1101 to 11 - 2 * 2 = 7. The right-hand
  // column does not follow the edit changed above: 2101 moves by 5 a character, from 108 to 98.
  EXPECT_EQ(Lines("A", true),
            (std::vector<std::string>{"00100|1|資產|MUNU|1|57|", "00102|1101|現金||7|63|", "00106|||換行|||",
                                      "00108|2101|應付||98|159|", "00110|3201|本期餘絀||98|159|",
                                      "00114|1|資產總計|左表尾|||", "00116||負債及資本總計|右表尾|||"}));

  (*dlg).Yes();
  AnswerReAdju([](TMsgForm& f) { f.Ed(3)->setText("x"); });  // a step that is no number: 2
  trans->ReAdju2Bn->click();
  EXPECT_EQ(Confirmed(), "[損益表][B] 重新產生 最後確定");
  // Numbers 00100 and 00102 show the fallback step of 2. One number, 00104, is passed over before
  // the footer.
  EXPECT_EQ(Lines("B"), (std::vector<std::string>{"00100|4101|奉獻|", "00102|6101|水電|", "00106|3201|本期損益|左表尾"}));
  // Put back because the global would otherwise carry the 6 into later tests.
  AcNoLength = 4;

  // The page shows both templates, each with its own lines and period choices.
  EXPECT_EQ(GridRows(trans->RptTpDg), 2);
  // Stepping through the headers switches the line grid from A's 7 lines to B's 3 and swaps which
  // period boxes can be used: the day box for the balance sheet, the date range for the income
  // statement.
  ac->RptTp_.First();
  QApplication::processEvents();
  EXPECT_EQ(Letter(), "A");
  EXPECT_EQ(GridRows(trans->RptAjuDg), 7);
  EXPECT_TRUE(trans->aRep_YmdChk->isEnabled());
  EXPECT_FALSE(trans->aRep_DateChk->isEnabled());
  ac->RptTp_.Next();
  QApplication::processEvents();
  EXPECT_EQ(GridRows(trans->RptAjuDg), 3);
  EXPECT_FALSE(trans->aRep_YmdChk->isEnabled());
  EXPECT_TRUE(trans->aRep_DateChk->isEnabled());
  EXPECT_TRUE(trans->aRep_YmChk->isChecked());

  // The next run of the window finds both templates in the data folder.
  trans->close();
  // The first window has to be gone before a second is made on the same modules; what the new one
  // shows can then come only from stored rows.
  delete trans;
  trans = nullptr;
  MakeWindow();
  Show();
  trans->AcCoBnClick();
  ShowTemplates();
  EXPECT_EQ(GridRows(trans->RptTpDg), 2);
  EXPECT_EQ(GridRows(trans->RptAjuDg), 7);
}

TEST_F(RptAjuPageTest, EditSwitchMemoAndWiringAfterTheTablesWereClosed) {
  OpenBooks();
  statements::TRptGenRequest req;
  req.CoNo = "1";
  req.Tp = "A";
  req.RepTp = "A";
  req.RepName = "資產負債表";
  statements::GenerateBalanceSheet(base->dbm, req);
  // The statement run closes the tables when it needs them wired afresh; the page change opens them.
  ac->RptAju_.Close();
  ac->RptTp_.Close();
  // Going to another page first makes the return a real page change, which is what reopens the
  // tables.
  trans->SumPgc->setCurrentWidget(trans->Page("ReportTs"));
  ShowTemplates();
  ASSERT_TRUE(ac->RptTp_.Active());
  ASSERT_TRUE(ac->RptAju_.Active());
  // Without this link the grid would not be limited to the current template's lines.
  EXPECT_EQ(ac->RptAju_.MasterSource(), &ac->RptTpDs);
  EXPECT_EQ(GridRows(trans->RptAjuDg), 7);

  // Read-only until 可修改 is ticked; the window's showing applies the box as it stands.
  const QModelIndex cell = trans->RptTpDg->Model().index(0, 1);
  EXPECT_FALSE(trans->RptTpDg->Model().flags(cell) & Qt::ItemIsEditable);
  Click(trans->RptTp_EditChk);
  EXPECT_TRUE(trans->RptTpDg->Model().flags(cell) & Qt::ItemIsEditable);
  // While editing is allowed, moving to a cell also starts editing it; unticking has to take back
  // both the cell flags and this trigger.
  EXPECT_TRUE(trans->RptAjuDg->editTriggers() & QAbstractItemView::CurrentChanged);
  Click(trans->RptTp_EditChk);
  EXPECT_FALSE(trans->RptAjuDg->Model().flags(trans->RptAjuDg->Model().index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_FALSE(trans->RptAjuDg->editTriggers() & QAbstractItemView::CurrentChanged);
  trans->hide();
  // Ticked while the window is hidden and without a click, so the grids can pick up the state only
  // when the window is shown again.
  trans->RptTp_EditChk->setChecked(true);
  Show();
  EXPECT_FALSE(trans->RptTpDg->ReadOnly);
  EXPECT_FALSE(trans->RptAjuDg->ReadOnly);

  // The memo shows the current line's formula line by line and stores what is typed.
  ShowTemplates();
  ASSERT_TRUE(ac->RptAju_.Locate("項號", {db::Value("00116")}));
  QApplication::processEvents();
  // The right-hand total of a statement without a department is the sum of codes 2 and 3. The memo
  // shows the two statements on separate lines.
  EXPECT_EQ(trans->RptAju_CalcMo->toPlainText().toStdString(),
            "recAself.金額=(recRmny2.月結額+recRmny3.月結額);\nrecAself.餘額=(recRmny2.餘額+recRmny3.餘額);");
  trans->RptAju_CalcMo->setFocus();
  trans->RptAju_CalcMo->selectAll();
  QTest::keyClicks(trans->RptAju_CalcMo, "x=1;");
  QTest::keyClick(trans->RptAju_CalcMo, Qt::Key_Return);
  Type(trans->RptAju_CalcMo, QString::fromUtf8("recAself.金額=x;"));
  Click(trans->RptAjuDn->ButtonAt(TsDbNavigator::nbPost));
  // The line break typed in the memo is stored as a carriage return and line feed, and the text
  // replaces the old formula completely once the post button is clicked.
  EXPECT_EQ(Formula("A", "00116"), "x=1;\r\nrecAself.金額=x;");

  // The page's header is the lines' master: a new letter is carried into them, and a header
  // that still has lines is not deleted.
  ac->RptTp_.Edit();
  ac->RptTp_.FieldByName("報表別").SetAsString("D");
  ac->RptTp_.Post();
  // All seven lines must follow the header to D, with none left under A.
  EXPECT_EQ(Lines("D").size(), 7u);
  EXPECT_EQ(Rows("select count(*) from RptAju where 報表別 = 'A'").front(), "0");
  EXPECT_ANY_THROW(ac->RptTp_.Delete());
  EXPECT_EQ(Rows("select count(*) from RptTp").front(), "1");
}

TEST_F(RptAjuPageTest, FontCopyAndTextSave) {
  OpenBooks();
  AddRow("RptTp.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "A"}, {"報表名稱", "資產負債表"}});
  AddRow("RptTp.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "B"}, {"報表名稱", "損益表"}, {"Font", "Arial,9,0000,clRed"}});
  AddRow("RptAju.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "A"}, {"項號", "00100"}, {FldAcNo, "1101"}, {FldAcName, "現金"},
                       {"計算式", "recA00100.金額=recAself.餘額;"}});
  AddRow("RptAju.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"報表別", "A"}, {"項號", "00110"}, {FldAcName, "合計"}});
  // The rows were added behind the open table, which has to read them again before it can move
  // among them.
  ac->RptTp_.Refresh();
  ac->RptTp_.First();
  QApplication::processEvents();

  // Cancelled: the proposed font by letter is stored; confirmed: the chosen one.
  std::vector<std::string> offered;
  std::optional<FontSpec> answer;
  // Stands in for the font dialog: an empty answer means cancelled. It also checks that the rules
  // are off while the dialog is open, and the test checks that they are on again afterwards.
  sTable_FontBox = [&](const FontSpec& f) {
    offered.push_back(FontToString(f));
    EXPECT_FALSE(RulesOn);
    return answer;
  };
  Click(trans->RptTp_FontBn);
  EXPECT_TRUE(RulesOn);
  ac->RptTp_.Next();
  Click(trans->RptTp_FontBn);
  answer = FontSpec{.name = "標楷體", .size = 14};
  Click(trans->RptTp_FontBn);
  // A has no font, so the proposal is offered, and it is stored although the dialog was cancelled.
  // B is offered Arial twice, since cancelling the first time left its own font in place.
  EXPECT_EQ(offered, (std::vector<std::string>{"標楷體,11,0000,clBlack", "Arial,9,0000,clRed", "Arial,9,0000,clRed"}));
  EXPECT_EQ(Rows("select 報表別, Font from RptTp order by 報表別"),
            (std::vector<std::string>{"A|標楷體,11,0000,clBlack", "B|標楷體,14,0000,clBlack"}));

  // 報表複製 >> from A to C, renumbered.
  trans->cAcopyEd1->setText("A");
  trans->cAcopyEd2->setText("C");
  // The box starts ticked, which keeps line numbers; unticked, the copy counts from 00100 in steps
  // of 2, so 00110 becomes 00102.
  Click(trans->RptCopyChk);
  Click(trans->cAcopyBn);
  EXPECT_EQ(Lines("C"), (std::vector<std::string>{"00100|1101|現金|", "00102||合計|"}));
  EXPECT_EQ(Formula("C", "00100"), "recC00100.金額=recCself.餘額;");
  EXPECT_EQ(GridRows(trans->RptTpDg), 3);

  // 存成文字檔: the chosen fields of the current template's lines.
  ac->RptTp_.First();
  const std::string path = start.Dir + "/lines.txt";
  (*dlg).Type(path);
  // Queued before the click because the field chooser is modal; accepting it lets the click
  // return.
  QTimer::singleShot(0, [] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    auto* list = w->findChild<QListWidget*>("FieldList");
    ASSERT_NE(list, nullptr);
    for (int row : {2 + 3, 2 + 5}) list->item(row)->setCheckState(Qt::Checked);  // 項號, 科目名稱
    static_cast<QDialog*>(w)->accept();
  });
  Click(trans->ARep2TextBn);
  EXPECT_EQ((*dlg).Log().back().proposed, "RptAju_.txt");
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Read without text translation, so the line ends are compared exactly: fields are parted by
  // tabs, with a heading row of field names first.
  EXPECT_EQ(f.readAll().toStdString(), "項號\t科目名稱\r\n00100\t現金\r\n00110\t合計\r\n");
}

}  // namespace
