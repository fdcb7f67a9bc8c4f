// The ledger window shell offscreen: showing before and after login, dates, hidden and
// organisation pages, captions, grid repair, the wheel, the message page, closing, layout.
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <set>

#include "foundation/JobGuard.h"
#include "foundation/PageTabs.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/TransFixture.h"

namespace {

// Checks what the main window does by itself, from its making and first showing to its closing,
// with dates, page visibility, captions, grid repair and layout on the way. Tests write settings
// with Start(), add companies, then call MakeWindow() and Show(); the order matters, because some
// choices are fixed when the window is made and others when it is shown. The two helpers look a
// page up by object name, TabShown() reporting false for a page that no tab widget holds. Tables
// of cases vary the date style, organisation, language tag and wheel direction. Globals and hooks
// changed by a test are put back before it ends.
bool TabShown(QWidget* window, const char* name) {
  QWidget* page = FindTabPage(window, name);
  for (QTabWidget* pgc : window->findChildren<QTabWidget*>())
    if (pgc->indexOf(page) >= 0) return pgc->isTabVisible(pgc->indexOf(page));
  return false;
}

// A page not held by this tab widget has index -1, for which Qt returns an empty text, so a wrong
// name fails the comparison and does not crash.
QString TabText(QTabWidget* pgc, const char* name) { return pgc->tabText(pgc->indexOf(FindTabPage(pgc->window(), name))); }

// Login is withdrawn after the window is made and before it is shown, so the checks cover the show
// step alone: title, tables, day field and current company stay as they were, and no dialog
// appears.
TEST_F(TransTest, ShowingBeforeLoginChangesNothing) {
  Start();
  AddCompany("1", "青松");
  MakeWindow();
  LoggedIn = false;
  trans->setWindowTitle("before");
  Show();
  EXPECT_EQ(trans->windowTitle().toStdString(), "before");
  EXPECT_FALSE(ac->Co_.Active());
  EXPECT_FALSE(ac->Ac_.Active());
  EXPECT_FALSE(ac->AcChkr_.Active());
  EXPECT_TRUE(trans->TransDayEd->text().isEmpty());
  EXPECT_EQ(CurCoNo, "1");
  EXPECT_TRUE(dlg->Log().empty());
}

// One date style with the texts expected for the fixed day 24 June 2020.
struct DateCase {
  const char* ymdType;
  int year;
  const char* receiptYear;
  const char* receiptNote;
  const char* today;
};

class TransDates : public TransTest, public ::testing::WithParamInterface<DateCase> {};

// Every page with its own year, month or day boxes must start from the same clock.
TEST_P(TransDates, SpinsAndReceiptYearTakeToday) {
  const DateCase& c = GetParam();
  // Set before Start() and MakeWindow(), so that whatever reads the date on the way gets this day.
  SetUtilClock([] { return QDateTime(QDate(2020, 6, 24), QTime(9, 0)); });
  Start(std::string("YmdType=") + c.ymdType + "\n");
  AddCompany("1", "青松");
  MakeWindow();
  Show();
  for (QSpinBox* y : {trans->AcYearSe, trans->Daily_YearSe, trans->Rmny_YearSe, trans->IoYearSe})
    EXPECT_EQ(y->value(), c.year) << y->objectName().toStdString();
  for (QSpinBox* m : {trans->AcMonSe, trans->Daily_MonthSe, trans->Rmny_MonSe, trans->IoMonSe}) EXPECT_EQ(m->value(), 6);
  for (QSpinBox* d : {trans->AcDaySe, trans->Daily_DaySe, trans->IoDaySe}) EXPECT_EQ(d->value(), 24);
  EXPECT_EQ(trans->RsReceipt_YearEd->text().toStdString(), c.receiptYear);
  EXPECT_EQ(trans->RsReceipt_YearNoteEd->text().toStdString(), c.receiptNote);
  EXPECT_EQ(trans->TransDayEd->text().toStdString(), c.today);
  // The title on first showing is the company name followed by 帳務; the form with the company
  // number appears on a page change.
  EXPECT_EQ(trans->windowTitle().toStdString(), "青松帳務");
  EXPECT_EQ(trans->Pgc->currentWidget(), trans->Page("ChkrTs"));
  EXPECT_EQ(trans->WkPgc->currentWidget(), trans->Page("BatchTs"));
}

// Style C counts years from 1911: 2020 - 1911 = 109, padded with a blank to the four places a full
// year takes, hence " 109" and " 1090624". Style U uses the full year and needs no blank.
INSTANTIATE_TEST_SUITE_P(Styles, TransDates,
                         ::testing::Values(DateCase{"C", 109, " 109", "1090101 - 1091231", " 1090624"},
                                           DateCase{"U", 2020, "2020", "20200101 - 20201231", "20200624"}),
                         [](const auto& info) { return std::string(info.param.ymdType); });

// An organisation name with the optional pages expected for it.
struct PagesCase {
  const char* coName;
  const char* dataDirPart;  // appended to nothing: the folder names decide
  bool arep, tolv;
};

class TransPages : public TransTest, public ::testing::WithParamInterface<PagesCase> {};

// Visibility is decided in two steps, so it is checked twice: after the window is made and again
// after it is shown.
TEST_P(TransPages, HiddenAndOrganisationPages) {
  const PagesCase& c = GetParam();
  // The name goes into the settings as well as the company table, so both sources agree whichever
  // is read.
  Start(std::string("CoName=") + c.coName + "\n");
  AddCompany("1", c.coName);
  MakeWindow();
  for (const char* hidden : {"FlowPgc2_TxtInTs", "ArepTs2", "SpareMnyTs", "Hide1Ts", "FlowPgc2_UtfTs"})
    EXPECT_FALSE(TabShown(trans, hidden)) << hidden;
  EXPECT_EQ(TabShown(trans, "TolvTs"), c.tolv);
  // Asks whether the button would show if its page did, since the page itself is not on screen.
  EXPECT_FALSE(trans->Tolv_9901_9904_InBn->isVisibleTo(trans->Page("TolvPgc_ImportTs")));
  EXPECT_EQ(TabShown(trans, "BudgTs"), BudgExists);
  EXPECT_TRUE(TabShown(trans, "Rpt1Ts"));
  Show();
  // Visible just before and hidden by the showing, so moving this check above Show() would fail.
  EXPECT_FALSE(TabShown(trans, "Rpt1Ts"));
  EXPECT_FALSE(TabShown(trans, "Rpt2Ts"));
  // Hidden for everyone when the window is made; the showing brings it back for the organisations
  // concerned.
  EXPECT_EQ(TabShown(trans, "ArepTs2"), c.arep);
  EXPECT_FALSE(TabShown(trans, "SpareMnyTs"));
}

// The last name also contains 教會 yet expects no ArepTs2 page, so that ending alone does not
// decide. Test names use the index, because GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Organisations, TransPages,
                         ::testing::Values(PagesCase{"青松", "", false, false}, PagesCase{"柏崗教會", "", true, false},
                                           PagesCase{"梧岸協會", "", true, false},
                                           PagesCase{"台北松原教會", "", false, true}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A language tag with the captions expected on three of the main tabs.
struct CaptionCase {
  const char* tag;
  const char* chkr;
  const char* wk;
  const char* detail;
};

class TransCaptions : public TransTest, public ::testing::WithParamInterface<CaptionCase> {};

// Captions are set when the window is made, so the test has no need to show it.
TEST_P(TransCaptions, BilingualOnlyUnderTwEng1) {
  const CaptionCase& c = GetParam();
  Start(std::string("UiLangTag=") + c.tag + "\n");
  MakeWindow();
  EXPECT_EQ(TabText(trans->Pgc, "ChkrTs").toStdString(), c.chkr);
  EXPECT_EQ(TabText(trans->Pgc, "WkTs").toStdString(), c.wk);
  EXPECT_EQ(TabText(trans->Pgc, "DetailTs").toStdString(), c.detail);
  EXPECT_EQ(TabText(trans->Pgc, "TktTs").toStdString(), "票據");  // no bilingual caption
  EXPECT_TRUE(TransFormReady);
}

// The tag is compared exactly: "twEng1" differs in one letter's case and gives the plain captions,
// as an empty tag does.
INSTANTIATE_TEST_SUITE_P(Tags, TransCaptions,
                         ::testing::Values(CaptionCase{"TwEng1", "Entry\n傳票", "Setting\n維護", "Ledger\n分類帳"},
                                           CaptionCase{"", "傳票", "維護", "分類帳"},
                                           CaptionCase{"twEng1", "傳票", "維護", "分類帳"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(TransTest, PageChangeCaptionNamesThePair) {
  // Opens company 1 with the second key part "B"; the two together make the "[1B]" in the title.
  Start("", "1", "B");
  AddCompany("1", "青松教會");
  MakeWindow();
  Show();
  trans->Pgc->setCurrentWidget(trans->Page("DailyTs"));
  EXPECT_EQ(trans->windowTitle().toStdString(), "[1B] 青松教會");
  // The table behind the day book is open once its page has been chosen.
  EXPECT_TRUE(ac->Daily_.Active());
  trans->Pgc->setCurrentWidget(trans->Page("ChkrTs"));
  // Returning to the voucher page must leave the headers in date and day-number order.
  EXPECT_EQ(ac->Ac_.IndexFieldNames(), "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo);
}

// A grid whose saved layout predates a column gets it back, one log line per showing.
TEST_F(TransTest, GridRepairAppendsMissingColumnsAndLogsThem) {
  Start();
  AddCompany("1", "青松");
  MakeWindow();
  const std::string line = "TransForm.FormShow: 會計更新顯示欄位 AcDg PrnYmd 列印日期";
  // Cuts the grid down to a single column, as an old saved layout might hold, so that PrnYmd and
  // InputTp are both missing.
  auto lackPrnYmd = [&] {
    TsDbColumn c;
    c.FieldName = "Cono";
    trans->AcDg->SetColumns({c});
  };
  // The columns are cut again before each showing, so the number of log lines equals the number of
  // showings so far.
  for (int showing = 1; showing <= 2; ++showing) {
    lackPrnYmd();
    Show();
    EXPECT_EQ(LogLines(line), showing);
    const int at = trans->AcDg->ColumnIndexOf("PrnYmd");
    ASSERT_GE(at, 0);
    EXPECT_EQ(trans->AcDg->Columns()[at].TitleCaption, "列印日期");
    EXPECT_FALSE(trans->AcDg->Columns()[at].ReadOnly);
    // Hidden so that the next Show() is a real showing and runs the repair again.
    trans->hide();
  }
  // Columns that are present only become editable, silently.
  EXPECT_EQ(LogLines("AcDg InputTp"), 2);
  // These columns were not removed, so they are found without a log line being written for them.
  for (const char* s : {"S1", "S2", "S3", "S4", "S5"}) {
    EXPECT_GE(trans->AcChkrDg->ColumnIndexOf(s), 0) << s;
    EXPECT_GE(trans->DetailDg->ColumnIndexOf(s), 0) << s;
  }
  EXPECT_EQ(LogLines(" S1"), 0);
  EXPECT_EQ(LogLines("試算表 Pcnt"), 0);  // only for 松原教會
}

// A wheel step with the row it starts from and the row it must reach, both counted from 1.
struct WheelCase {
  int delta;
  int from, to;
};

class TransWheel : public TransTest, public ::testing::WithParamInterface<WheelCase> {};

// The wheel must move the current record by one, whatever the scroll position.
TEST_P(TransWheel, WheelMovesTheGridOneRow) {
  const WheelCase& c = GetParam();
  Start();
  // Company numbers equal row numbers, so the number of the current record tells the row directly.
  for (const char* no : {"1", "2", "3"}) AddCompany(no, std::string("公司") + no);
  MakeWindow();
  Show();
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setCurrentWidget(trans->Page("CoTs"));
  QApplication::processEvents();
  ac->Co_.First();
  // First() is already row 1, so one step fewer than c.from is needed: for row 2, a single Next().
  for (int i = 1; i < c.from; ++i) ac->Co_.Next();
  trans->CoDg->setFocus();
  QApplication::processEvents();
  // Stops here if the focus was not obtained, so a focus problem is not mistaken for a wheel
  // problem.
  ASSERT_TRUE(trans->CoDg->hasFocus());
  const QPointF at(20, 30);
  // The empty point is the pixel distance, the next one the angle. Qt counts 120 per notch,
  // negative when the wheel is turned towards the user.
  QWheelEvent wheel(at, trans->CoDg->viewport()->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Sent to the viewport, where Qt delivers wheel events of a scroll area, and not to the grid
  // itself.
  QApplication::sendEvent(trans->CoDg->viewport(), &wheel);
  EXPECT_EQ(ac->Co_.FieldByName("CoNo").AsString(), std::to_string(c.to));
}

// Down from the first row, up from the second, and down from the second to the last.
INSTANTIATE_TEST_SUITE_P(Directions, TransWheel,
                         ::testing::Values(WheelCase{-120, 1, 2}, WheelCase{120, 2, 1}, WheelCase{-120, 2, 3}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(TransTest, MessagesSavedInBig5AndCleared) {
  Start("RepTitle=青松報表\n");
  AddCompany("1", "青松", {{"RepTitle", "青松報表"}});
  MakeWindow();
  Show();
  trans->MsgMo->setPlainText(QString::fromUtf8("第一行 abc\n裡面"));
  trans->CalcMo->setPlainText("x");
  const std::string path = start.Dir + "/訊息.txt";
  // Queues the answer for the save dialog, so it has to precede the click.
  dlg->PickSave(path);
  trans->MsgMoTxtBn->click();
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string bytes = f.readAll().toStdString();
  // The file starts with a title, the company and today's date. Line ends become CR LF, and one is
  // added after the last line, which had none in the memo.
  const std::string expected = "青松報表  流量名稱  同名清單  \r\n單位名稱 : 青松  產生日期 : " + TodayYmd +
                               " \r\n\r\n第一行 abc\r\n裡面\r\n";
  EXPECT_EQ(bytes, codec::Utf8ToBig5(expected));
  // Guards the comparison above: the Chinese text must differ between the two encodings, or a file
  // saved without conversion would pass as well.
  EXPECT_NE(bytes, expected);  // Big5, not UTF-8
  EXPECT_EQ(dlg->LastText(), path + " 產生完成");
  // Cancelling the save writes nothing.
  dlg->PickSave(std::nullopt);
  const size_t shown = dlg->Log().size();
  trans->MsgMoTxtBn->click();
  // One entry more is the save dialog itself; a second would be the message that the file was
  // made.
  EXPECT_EQ(dlg->Log().size(), shown + 1);
  // The button empties the calculation memo together with the message memo.
  trans->MsgMoClearBn->click();
  EXPECT_TRUE(trans->MsgMo->toPlainText().isEmpty());
  EXPECT_TRUE(trans->CalcMo->toPlainText().isEmpty());
}

// Whether the button is enabled is settled when the window is made, so the hook is set between two
// windows.
TEST_F(TransTest, SqlConsoleButtonWaitsForTheConsole) {
  Start();
  MakeWindow();
  EXPECT_FALSE(trans->QryFormBn->isEnabled());
  // The first window goes before MakeWindow() puts a new one in its place.
  delete trans;
  int opened = 0;
  TTransForm::QryFormHook = [&](TTransForm&) { ++opened; };
  MakeWindow();
  EXPECT_TRUE(trans->QryFormBn->isEnabled());
  trans->QryFormBn->click();
  trans->QryFormBn->click();
  EXPECT_EQ(opened, 2);
  // The hook is static and captures a local by reference, so it must not outlive this test.
  TTransForm::QryFormHook = nullptr;
}

TEST_F(TransTest, HelpButtonsNameTheirTopics) {
  Start();
  MakeWindow();
  // In the order of HelpButtons. Cbn1 has no topic, so its hint is expected to be empty.
  const std::vector<std::pair<std::string, std::string>> want{
      {"Cbn6", "傳票"},  {"Daily_HelpBn", "日記帳"}, {"Cbn8", "試算表"},     {"Detail_HelpBn", "明細帳"}, {"Cbn19", "片語"},
      {"Cbn1", ""},      {"Cbn14", "密碼"},          {"Cbn15", "傳票列印"}, {"Cbn16", "複製科目"}};
  // Ends the test on a different size, as the loop indexes both lists together.
  ASSERT_EQ(trans->HelpButtons.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(trans->HelpButtons[i]->objectName().toStdString(), want[i].first);
    EXPECT_EQ(trans->HelpButtons[i]->toolTip().toStdString(), want[i].second);
    EXPECT_EQ(trans->HelpButtons[i]->text(), "?");
  }
}

// A pending header whose post is refused keeps the window open on it.
TEST_F(TransTest, RefusedPostOnCloseKeepsTheWindowOpen) {
  Start();
  AddCompany("1", "青松");
  MakeWindow();
  Show();
  ASSERT_TRUE(ac->Ac_.Active());
  // Keeps the real rules, to be put back once the refusal has been seen.
  auto rules = ac->Ac_.BeforePost;
  ac->Ac_.BeforePost = [](db::DataSet&) { throw std::runtime_error("傳票日期 空白"); };
  // Leaves a new header pending, which closing the window tries to post.
  ac->Ac_.Append();
  dlg->OkMessage();
  trans->close();
  EXPECT_TRUE(trans->isVisible());
  // The record is still being entered, so nothing the user typed is lost with the refused close.
  EXPECT_EQ(ac->Ac_.State(), db::DataSetState::Insert);
  EXPECT_EQ(dlg->LastText(), "傳票日期 空白");
  // Dropped before the second close; with no record pending there is nothing to post and the
  // window can go.
  ac->Ac_.Cancel();
  ac->Ac_.BeforePost = rules;
  trans->close();
  EXPECT_FALSE(trans->isVisible());
}

// Every main page and the maintenance pages 公司, 設定, 密碼 and 訊息 fit and show their texts.
TEST_F(TransTest, LayoutOfThePages) {
  Start();
  AddCompany("1", "青松示範單位");
  AddCompany("2", "第二公司");
  MakeWindow();
  Show();
  EXPECT_LE(trans->width(), kLayoutMaxWidth);
  EXPECT_LE(trans->height(), kLayoutMaxHeight);
  for (const char* name : {"ChkrTs", "TktTs", "DailyTs", "CalcTs", "SumTs", "RmnyTs", "DetailTs", "AcNoTs", "WkTs"}) {
    // A page is measured after it has been brought to the front and events have run, since a page
    // not yet shown may not have its final geometry.
    trans->Pgc->setCurrentWidget(trans->Page(name));
    QApplication::processEvents();
    const auto problems = CheckPageLayout(trans->Page(name), std::string("Trans_") + name);
    EXPECT_TRUE(problems.empty()) << name << ": " << ::testing::PrintToString(problems);
  }
  // The maintenance pages sit inside this one, so it has to be in front before they can be shown.
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  for (const char* name : {"CoTs", "BatchTs", "PwdTs", "MatnPgc_MsgTs"}) {
    trans->WkPgc->setCurrentWidget(trans->Page(name));
    QApplication::processEvents();
    const auto problems = CheckPageLayout(trans->Page(name), std::string("Trans_") + name);
    EXPECT_TRUE(problems.empty()) << name << ": " << ::testing::PrintToString(problems);
  }
  // The bilingual tabs fit too.
  trans->hide();
  delete trans;
  trans = nullptr;
  // Set before MakeWindow(), which is when the captions are chosen; the window made earlier would
  // keep its plain tabs.
  UiLangTag = "TwEng1";
  MakeWindow();
  Show();
  const auto problems = CheckPageLayout(trans->Page("ChkrTs"), "Trans_ChkrTs_TwEng1");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  // The bilingual captions take two lines, so the tab must be tall enough for both.
  EXPECT_GE(trans->Pgc->tabBar()->tabRect(0).height(), 50);
  // No title of the entry grid is cut.
  const auto& cols = trans->AcChkrDg->Columns();
  // Each title is measured in its own column's font, because fonts may differ from column to
  // column.
  for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
    const QString title = QString::fromStdString(cols[static_cast<size_t>(i)].TitleCaption);
    EXPECT_GE(trans->AcChkrDg->columnWidth(i), QFontMetrics(cols[static_cast<size_t>(i)].TitleFont.ToQFont()).horizontalAdvance(title))
        << title.toStdString();
  }
  const auto whole = CheckPageLayout(trans, "Trans_TwEng1");
  EXPECT_TRUE(whole.empty()) << ::testing::PrintToString(whole);
  // The tag is a global and would turn later windows bilingual.
  UiLangTag.clear();
}

}  // namespace

namespace {

TEST_F(TransTest, MailAttachmentsAddedAndRemoved) {
  Start();
  MakeWindow();
  QListWidget* list = trans->Ac_SakMail_AttachList;
  // Each pick answers one file dialog, so it is queued just before the click that opens it.
  dlg->PickOpen(std::string("/tmp/報表.xlsx"));
  trans->SakMail_AttachBn->click();
  dlg->PickOpen(std::nullopt);  // cancelled: nothing added
  trans->SakMail_AttachBn->click();
  ASSERT_EQ(list->count(), 1);
  // The list keeps the path with a line end attached, so whoever reads an entry gets those two
  // characters too.
  EXPECT_EQ(list->item(0)->text().toStdString(), "/tmp/報表.xlsx\r\n");
  // Without a selected row the delete button must do nothing, and in particular not take the only
  // entry.
  trans->SakMail_ListDelBn->click();  // nothing selected
  EXPECT_EQ(list->count(), 1);
  list->setCurrentRow(0);
  trans->SakMail_ListDelBn->click();
  EXPECT_EQ(list->count(), 0);
}

// While a long job runs the window changes no page, switches no company and stays open.
TEST_F(TransTest, NoPageChangeSwitchOrCloseDuringAJob) {
  Start();
  AddCompany("1", "一");
  AddCompany("2", "二");
  MakeWindow();
  Show();
  {
    // The job lasts as long as this object: the closing brace ends it, and the same actions are
    // then expected to work.
    TJobGuard job(trans, "結帳");
    ASSERT_TRUE(job.Started());
    // Choosing another page is undone while the job runs, so the voucher page is still the current
    // one.
    trans->Pgc->setCurrentWidget(trans->Page("DailyTs"));
    EXPECT_EQ(trans->Pgc->currentWidget(), trans->Page("ChkrTs"));
    // The number stays in the field after the refused switch, which is why the call after the job
    // reaches company 2 without typing it again.
    trans->AcConoEd->setText("2");
    trans->AcCoBnClick();
    EXPECT_EQ(CurCoNo, "1");
    trans->close();
    EXPECT_TRUE(trans->isVisible());
  }
  trans->Pgc->setCurrentWidget(trans->Page("DailyTs"));
  EXPECT_EQ(trans->Pgc->currentWidget(), trans->Page("DailyTs"));
  // The same call as during the job; only the guard's absence makes the difference.
  trans->AcCoBnClick();
  EXPECT_EQ(CurCoNo, "2");
}

}  // namespace
