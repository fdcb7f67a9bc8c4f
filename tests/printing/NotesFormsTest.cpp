// The notes list and cheque forms on the cashier module's register of a real data folder,
// printed through a small host: the page models are read, and the PDFs read back.
#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "foundation/CompanyLoad.h"
#include "foundation/Util_Fun.h"
#include "platform/report/PreviewDialog.h"
#include "printing/RepHost.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"
#include "tests/fixtures/WorkModules.h"

namespace {

// Prints the notes list and the cheques from the shared register dm->Tkt_ and reads the page
// models and the PDF back. Note adds rows, Register sets the order and range the forms will walk
// through, and List or PrintCheques then prints what the register holds. Each print runs with this
// host installed for a limited scope. The tests share one printer setup with a single output file,
// so the PDF on disk is that of the latest print.
class Host : public printing::TRepHost {
 public:
  bool noPreview = true, dueDate = true, bankAcc = true, prnDate = false;
  std::vector<std::string> msgs;
  bool HostNoPreview() const override { return noPreview; }
  std::string HostRepTitle() const override { return "青松教會"; }
  std::string HostRepFoot() const override { return RepFoot; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string& line) override { msgs.push_back(line); }
  void HostCaption(const std::string&) override {}
  bool HostTktRepDueDate() const override { return dueDate; }
  bool HostTktRepBankAcc() const override { return bankAcc; }
  bool HostPrnDate() const override { return prnDate; }
};

// Gives an empty text when pdftotext cannot be started or writes nothing, which makes the searches
// in the caller fail.
std::string PdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

class NotesFormsTest : public WorkModulesTest {
 protected:
  void SetUp() override {
    StartModules("[Init]\n" + start.FolderLines());
    CurCoNo = "1";
    CurTp = "A";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("out.pdf"));
  }
  void TearDown() override {
    // The register is closed while dm can still be used, before the base TearDown.
    dm->Tkt_.Close();
    WorkModulesTest::TearDown();
  }
  void Note(const std::string& no, const std::string& payee, double mny, const std::string& due = " 1130605",
            const std::string& ourAcc = "", const std::string& flowNo = "") {
    // Every note made here is of type 付 and issued on 1130601. Tests that need a row with other
    // fields, or with fewer, call AddRow themselves.
    AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldTktNo, no}, {FldIoTp, "付"}, {FldPayee, payee},
                      {FldMny, std::to_string(mny)}, {FldDueDate, due}, {FldIssueDate, " 1130601"},
                      {FldOurAccName, ourAcc}, {FldFlowNo, flowNo}});
  }
  // The register as a notes page leaves it: the pair, in this order.
  TsTable& Register(const std::string& order = "Cono;Tp;票據號碼") {
    TsTable& t = dm->Tkt_;
    // Closed first because the order changes; the range goes on after opening and limits the table
    // to company 1 and Tp A.
    t.Close();
    t.SetIndexFieldNames(order);
    t.Open();
    t.SetRange({db::Value("1"), db::Value("A")}, {db::Value("1"), db::Value("A")});
    TsTable& rel = dm->TktRel_;
    // The link table is tied to the register by company, Tp and note number. It is set up once,
    // and later calls find it open and leave it alone.
    if (!rel.Active()) {
      rel.SetIndexFieldNames("Cono;Tp;" + FldTktNo + ";" + FldMnyTp);
      rel.SetMasterFields("Cono;Tp;" + FldTktNo);
      rel.Open();
    }
    return t;
  }
  // The texts of every page placed by a control.
  static std::vector<std::string> Placed(const report::PageModel& m, const std::string& control) {
    std::vector<std::string> out;
    for (const auto& p : m.pages)
      for (auto* t : p.Texts())
        if (t->control == control) out.push_back(t->text);
    return out;
  }
  // Null means the control placed nothing on any page, which is how the tests recognise a hidden
  // column.
  const report::TextItem* First(const report::PageModel& m, const std::string& control) {
    for (const auto& p : m.pages)
      if (auto* t = p.FindControl(control)) return t;
    return nullptr;
  }
  // The order of the register and sortKey are separate: Register decides the order of the rows,
  // while sortKey only tells the form which order that is.
  void List(TTktRepForm& f, const std::string& sortKey = "票據號碼", const std::string& flowNo = "",
            const std::string& tag = "") {
    f.TktRep.SetPrinter(&printer);
    // The host is installed for this one print and taken out again when List returns; the model
    // stays readable in the form.
    printing::UsingRepHost use(&host);
    f.PrintNotesList(flowNo, sortKey, "應付", "未兌", "全部", " 1130101", " 1131231", "", "", "", "", tag);
  }

  Host host;
  QTemporaryDir out;
  // Declared after the folder, so the printer is destroyed before the folder that holds its file.
  QPrinter printer{QPrinter::HighResolution};
};

TEST_F(NotesFormsTest, ListColumnsCloseUpByTheTwoBoxes) {
  Note("0001", "甲", 100, " 1130605", "銀存-台銀");
  AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldTktNo, "0002"}, {FldNote, "房租"}, {FldDueDate, " 1130605"}});
  Register();
  // Hiding the due date moves the later columns 53 to the left, hiding the bank account 137, and
  // hiding both 190: 275 becomes 222, 138 or 85. The note column grows by the same amount, so its
  // right edge stays put: 728 + 197, 675 + 250, 591 + 334 and 538 + 387 are all 925.
  struct Case {
    bool due, bank;
    int tktNo, note, noteWidth;
    bool dueShown, bankShown;
  } cases[] = {{true, true, 275, 728, 197, true, true},
               {false, false, 85, 538, 387, false, false},
               {false, true, 222, 675, 250, false, true},
               {true, false, 138, 591, 334, true, false}};
  for (const Case& c : cases) {
    TTktRepForm f;
    host.dueDate = c.due;
    host.bankAcc = c.bank;
    List(f);
    const report::PageModel& m = f.TktRep.Model();
    ASSERT_EQ(m.pages.size(), 1u);
    // The expected positions count from the report's left margin, so it is added to each of them.
    const int left = f.TktRep.leftMargin;
    const auto* no = First(m, "TktRep_TktNo");
    ASSERT_TRUE(no);
    EXPECT_DOUBLE_EQ(no->box.x, left + c.tktNo) << c.due << c.bank;
    EXPECT_DOUBLE_EQ(First(m, "TktRep_TktNoTitle")->box.x, left + c.tktNo);
    const auto* note = First(m, "TktRep_Note");
    ASSERT_TRUE(note);
    EXPECT_DOUBLE_EQ(note->box.x, left + c.note);
    // The width is read from the control in the report, since it is the column that has to grow,
    // whatever the length of the text in it.
    EXPECT_EQ(f.TktRep.Find<report::DbText>("TktRep_Note")->width, c.noteWidth);
    EXPECT_EQ(First(m, "TktRep_TktDay") != nullptr, c.dueShown);
    EXPECT_EQ(First(m, "TktRep_TktDayTitle") != nullptr, c.dueShown);
    EXPECT_EQ(First(m, "TktRep_BankAccLbTitle") != nullptr, c.bankShown);
  }
}

TEST_F(NotesFormsTest, ListTitleRangesSubtotalsAndTotal) {
  RepFoot = "製表：會計";
  SetMoneyFormat(0);
  Note("0001", "甲", 100, " 1130605", "銀存-A銀存-B");
  Note("0002", "乙", 250);
  // The fraction shows the rounding: with no decimals the subtotal of 甲, 100 + 1000.4, prints as
  // 1,100 and the total 1350.4 as 1,350.
  Note("0003", "甲", 1000.4);
  Register("Cono;Tp;受款人;票據號碼");
  TTktRepForm f;
  List(f, "受款人;票據號碼");
  const report::PageModel& m = f.TktRep.Model();
  // The argument 全部 appears in the title as 有效及作廢.
  EXPECT_EQ(Placed(m, "TktRep_TitleLb"),
            (std::vector<std::string>{"青松教會票據明細表  (應付)  (未兌)  (有效及作廢) "}));
  EXPECT_EQ(Placed(m, "TktRep_TktMadeDayLb"), (std::vector<std::string>{"開票日:  1130101 ...  1131231"}));
  // Both due-date bounds are empty, and the heading still prints the dots between them.
  EXPECT_EQ(Placed(m, "TktRep_TktDayLb"), (std::vector<std::string>{"到期日:  ... "}));
  EXPECT_EQ(Placed(m, "TktRep_SnoLb"), (std::vector<std::string>{"1", "2", "3"}));
  // Payees in order 乙 then 甲 (Big5), a subtotal after each.
  EXPECT_EQ(Placed(m, "TktRep_GroupSumTitle"), (std::vector<std::string>{"小計:", "小計:"}));
  EXPECT_EQ(Placed(m, "TktRep_GroupSumMny"), (std::vector<std::string>{"250", "1,100"}));
  EXPECT_EQ(Placed(m, "TktRep_SumLb"), (std::vector<std::string>{"1,350"}));
  // Only the first "銀存-" goes.
  EXPECT_EQ(Placed(m, "TktRep_BankAccLb"), (std::vector<std::string>{"A銀存-B"}));
  EXPECT_EQ(Placed(m, "TktRep_FootLb"), (std::vector<std::string>{"製表：會計"}));
  EXPECT_TRUE(Placed(m, "TktRep_RepTime").empty());
  EXPECT_TRUE(Placed(m, "TktRep_FlowNameLb").empty());
  // Another order prints no subtotals.
  TTktRepForm g;
  // The register keeps its payee order here, so it is the sort key passed in, and not the order of
  // the rows, that turns the subtotals off.
  List(g, "到期日;票據號碼");
  EXPECT_TRUE(Placed(g.TktRep.Model(), "TktRep_GroupSumTitle").empty());
  EXPECT_EQ(Placed(g.TktRep.Model(), "TktRep_SumLb"), (std::vector<std::string>{"1,350"}));
}

TEST_F(NotesFormsTest, ListCounterpartyAndFooterByWindow) {
  RepFoot = "帳務頁尾";
  CoRepFoot = "出納頁尾";
  AddRow("Flow.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"FlowNo", "F1"}, {"FlowName", "甲公司"}});
  Note("0001", "甲", 100, " 1130605", "", "F1");
  Register();
  // The counterparty argument only decides whether a name is shown: F9 matches no note, yet the
  // name of the note's own F1 is printed, and a code of blanks shows none. The tag "Io" switches
  // the footer from RepFoot to CoRepFoot.
  struct Case {
    std::string flowNo, tag, flowName, footer;
  } cases[] = {{"F1", "", "[甲公司]", "帳務頁尾"}, {"F9", "Io", "[甲公司]", "出納頁尾"}, {"   ", "", "", "帳務頁尾"}};
  for (const Case& c : cases) {
    TTktRepForm f;
    List(f, "票據號碼", c.flowNo, c.tag);
    const auto name = Placed(f.TktRep.Model(), "TktRep_FlowNameLb");
    EXPECT_EQ(name.empty() ? "" : name[0], c.flowName) << c.flowNo;
    EXPECT_EQ(Placed(f.TktRep.Model(), "TktRep_SumFootLb"), (std::vector<std::string>{c.footer}));
  }
  // A note whose counterparty has no roster row shows "[]".
  AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldTktNo, "0000"}, {FldFlowNo, "F7"}, {FldMny, "5"}});
  Register();
  TTktRepForm f;
  // The print time appears only with this flag; the list test above has it off and finds none.
  host.prnDate = true;
  List(f, "票據號碼", "F7");
  EXPECT_EQ(Placed(f.TktRep.Model(), "TktRep_FlowNameLb"), (std::vector<std::string>{"[]"}));
  EXPECT_EQ(Placed(f.TktRep.Model(), "TktRep_RepTime").size(), 1u);
  // What was printed: the footer and the bracket on paper.
  const std::string pdf = PdfText(out.filePath("out.pdf"));
  EXPECT_NE(pdf.find("帳務頁尾"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("[]"), std::string::npos) << pdf;
}

TEST_F(NotesFormsTest, AnEmptySelectionPrintsNoPage) {
  // The register is open but has no rows, so neither form has a first note to start from.
  Register();
  TTktRepForm f;
  List(f);
  EXPECT_TRUE(f.TktRep.Model().pages.empty());
  TTkRepForm c;
  c.TkRep.SetPrinter(&printer);
  printing::UsingRepHost use(&host);
  c.PrintCheques("6", "171", "220", "0001");
  EXPECT_TRUE(c.TkRep.Model().pages.empty());
}

TEST_F(NotesFormsTest, ChequesNumberedFromTheStartInEveryRun) {
  Note("0098", "甲", 12345, " 1130605");
  Note("0099", "乙", 200, " 1130706");
  // An eight-digit Western date next to the two ROC dates, so that both forms go through the same
  // three boxes.
  Note("0100", "丙", 300, "20240807");
  // Only 0098 gets a cashier link, so the other two cheques show what happens without one.
  AddRow("TktRel.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldTktNo, "0098"}, {FldMnyTp, "票付"}, {FldIoDate, " 1130601"},
                       {FldIoDayNo, "3"}, {FldIoItemNo, "2"}});
  Register();
  TTkRepForm f;
  f.TkRep.SetPrinter(&printer);
  host.noPreview = false;
  std::vector<std::vector<std::string>> runs;
  bool driven = false;
  // PrintCheques does not return while the preview is open, so the clicks are queued before it is
  // called.
  QTimer::singleShot(0, [&] {
    report::PreviewDialog* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<report::PreviewDialog*>(w); d && d->isVisible()) dlg = d;
    ASSERT_TRUE(dlg);
    runs.push_back(Placed(f.TkRep.Model(), "TkRep_TktNoLb"));
    dlg->findChild<QPushButton*>("PrintBn")->click();
    // Printing from the preview runs the report again. The numbers must begin at 0098 once more
    // instead of going on after 0100.
    runs.push_back(Placed(f.TkRep.Model(), "TkRep_TktNoLb"));
    dlg->findChild<QPushButton*>("CloseBn")->click();
    // A failed assertion above leaves only this callback, so the flag tells the test whether the
    // clicks were really carried out.
    driven = true;
  });
  {
    // The host stays installed until the preview is closed, since the print from it happens inside
    // this call.
    printing::UsingRepHost use(&host);
    f.PrintCheques("6", "171", "220", "0098");
  }
  ASSERT_TRUE(driven);
  const std::vector<std::string> numbers{"0098", "0099", "0100"};
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], numbers);
  EXPECT_EQ(runs[1], numbers);
  const report::PageModel& m = f.TkRep.Model();
  // One cheque to a page, on a custom paper whose length and width are the second and third
  // arguments.
  ASSERT_EQ(m.pages.size(), 3u);
  EXPECT_EQ(m.paper.kind, report::Paper::Kind::Custom);
  EXPECT_DOUBLE_EQ(m.paper.lengthMm, 171);
  EXPECT_DOUBLE_EQ(m.paper.widthMm, 220);
  // The due date in its three boxes: a ROC year keeps its blank.
  EXPECT_EQ(Placed(m, "TkRep_YearLb"), (std::vector<std::string>{" 113", " 113", "2024"}));
  EXPECT_EQ(Placed(m, "TkRep_MonLb"), (std::vector<std::string>{"06", "07", "08"}));
  EXPECT_EQ(Placed(m, "TkRep_DayLb"), (std::vector<std::string>{"05", "06", "07"}));
  // The first link's cashier key on the stub and the cheque; none without a link.
  EXPECT_EQ(Placed(m, "TkRep_IoNoLb"), (std::vector<std::string>{" 1130601-3-2"}));
  EXPECT_EQ(Placed(m, "TkRep_IoNoLb2"), (std::vector<std::string>{" 1130601-3-2"}));
  EXPECT_FALSE(m.pages[1].FindControl("TkRep_IoNoLb"));
  // The printed run, read back: numbers and the amount in words.
  const std::string pdf = PdfText(out.filePath("out.pdf"));
  for (const auto& n : numbers) EXPECT_NE(pdf.find(n), std::string::npos) << n;
  EXPECT_NE(pdf.find(AmountInChineseWords(12345)), std::string::npos) << pdf;
  EXPECT_EQ(AmountInChineseWords(12345), "壹萬貳仟參佰肆拾伍元整");
}

TEST_F(NotesFormsTest, ChequeStartChecks) {
  Note("0098", "甲", 100);
  Register();
  // The start is compared with the first note as text, so 98 does not match 0098. A start that is
  // empty or not a number gets its own message, which comes before that comparison.
  struct Case {
    std::string start, message;
  } cases[] = {{"98", "起始票號 <> 第一筆票號"}, {"0097", "起始票號 <> 第一筆票號"}, {"A98", "起始票號需為數字"},
               {"", "起始票號需為數字"}};
  for (const Case& c : cases) {
    dlg->Clear();
    TTkRepForm f;
    f.TkRep.SetPrinter(&printer);
    printing::UsingRepHost use(&host);
    f.PrintCheques("6", "171", "220", c.start);
    EXPECT_EQ((*dlg).Messages(), (std::vector<std::string>{c.message})) << c.start;
    // A refused start must stop before the report runs, not merely print nothing.
    EXPECT_EQ(f.TkRep.RunCount(), 0) << c.start;
  }
  // A start number of six digits keeps six digits.
  AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldTktNo, "000009"}, {FldMny, "1"}});
  AddRow("Tkt.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldTktNo, "000010"}, {FldMny, "1"}});
  Register();
  // Note 0098 is still in the register and sorts after 000010. The range on the note number keeps
  // it from becoming a third cheque.
  dm->Tkt_.SetRange({db::Value("1"), db::Value("A"), db::Value("000009")}, {db::Value("1"), db::Value("A"), db::Value("000010")});
  TTkRepForm f;
  f.TkRep.SetPrinter(&printer);
  printing::UsingRepHost use(&host);
  f.PrintCheques("6", "171", "220", "000009");
  EXPECT_EQ(Placed(f.TkRep.Model(), "TkRep_TktNoLb"), (std::vector<std::string>{"000009", "000010"}));
}

}  // namespace
