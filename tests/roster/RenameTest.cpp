// The roster's renames (更改, ledger) and the name differences (尋找相異, both windows) on real
// tables, driven through the pages' controls: what each answer to the questions leaves in
// the roster, the journal entries, the cashier lines and the notes of the pair and of the
// other pairs, and the lines of the difference list.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "foundation/sTable.h"
#include "foundation/sTable_Edits.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/roster/RosterFixture.h"

namespace {

// Drives the rename and difference pages through their buttons and compares the tables before and
// after. Books() gives two companies identical codes, so a change that leaks out of the current
// company shows up at once. A test queues its answers in dlg before it clicks, since the questions
// come up during the click. Rows() and Snapshot() then read the stored rows by SQL, independent of
// the datasets behind the page.
class RenameTest : public RosterTest {
 protected:
  // The rows of a statement, each as its columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    // A statement that fails to open gives an empty list, the same as one without rows. A blank
    // column still keeps its separator: code A009 with no second code reads "A009|".
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    if (q.OpenSql(sql))
      for (q.First(); !q.Eof(); q.Next()) {
        std::string r;
        for (int i = 0; i < q.FieldCount(); ++i) r += (i ? "|" : "") + q.Fields(i).AsString();
        out.push_back(r);
      }
    q.CloseIfOpen();
    return out;
  }
  // Everything a rename may touch, in a fixed order.
  std::vector<std::string> Snapshot() {
    // The order by clauses make two snapshots comparable with ==, whatever order the rows are
    // stored in.
    std::vector<std::string> all;
    for (const char* sql :
         {"select CoNo, Tp, FlowNo, FlowName from Flow order by CoNo, Tp, FlowNo",
          "select CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, FlowNo, FlowNo2, FlowName from AcChkr order by CoNo, Tp, "
          "傳票日期, 傳票日張, 傳票項號",
          "select CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, FlowNo, FlowNo2, FlowName from IoChkr order by CoNo, Tp, "
          "憑單日期, 憑單日張, 憑單項號",
          "select CoNo, Tp, 票據號碼, FlowNo from Tkt order by CoNo, Tp, 票據號碼"})
      for (auto& r : Rows(sql)) all.push_back(r);
    return all;
  }
  // Account, side and amount are fixed because the renames are checked on codes and names alone.
  // no2 is the second code, FlowNo2, blank unless given.
  void AcEntry(const std::string& co, const std::string& no, const std::string& name, const std::string& date, int dayNo,
               int item = 1, const std::string& no2 = "") {
    AddRow("AcChkr.DB", {{"Cono", co}, {"Tp", "A"}, {"傳票日期", date}, {"傳票日張", std::to_string(dayNo)},
                         {"傳票項號", std::to_string(item)}, {"科目", "1101"}, {"借貸", "借"}, {"金額", "10"},
                         {"FlowNo", no}, {"FlowName", name}, {"FlowNo2", no2}});
  }
  // The item number is always 1, so dayNo has to tell apart the lines of one date.
  void IoLine(const std::string& co, const std::string& no, const std::string& name, const std::string& date, int dayNo,
              const std::string& no2 = "") {
    AddRow("IoChkr.DB", {{"CoNo", co}, {"Tp", "A"}, {"憑單日期", date}, {"憑單日張", std::to_string(dayNo)},
                         {"憑單項號", "1"}, {"科目", "1101"}, {"借貸", "借"}, {"金額", "10"}, {"FlowNo", no},
                         {"FlowName", name}, {"FlowNo2", no2}});
  }
  void Note(const std::string& co, const std::string& no, const std::string& flowNo) {
    AddRow("Tkt.DB", {{"CoNo", co}, {"Tp", "A"}, {"票據號碼", no}, {"FlowNo", flowNo}});
  }
  // A001 and A002 in both pairs' rosters, A001 used everywhere in both.
  void Books() {
    Start();
    AddCompany("2", "別家");
    for (const char* co : {"1", "2"}) {
      Flow("A001", "王大明", {}, co);
      Flow("A002", "李小華", {}, co);
      // The three items cover the ways an entry can hold A001: as both codes, as the first alone,
      // and as the second alone beside A002.
      AcEntry(co, "A001", "王大明", " 1090105", 1, 1, "A001");
      AcEntry(co, "A001", "王大明", " 1090105", 1, 2);
      AcEntry(co, "A002", "李小華", " 1090105", 1, 3, "A001");
      IoLine(co, "A001", "王大明", " 1090105", 1, "A001");
      // The note number carries the company, T1 or T2, while both notes point to A001.
      Note(co, std::string("T") + co, "A001");
    }
  }
  roster::TFlowPage& ShowChange(const std::string& code) {
    auto& p = ShowLedger();
    p.FlowPgc2->setCurrentWidget(trans->findChild<QWidget*>("FlowPgc2_ChangeTs"));
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. The events processed afterwards let the page follow the located row.
    EXPECT_TRUE(dm->Flow_.Locate("FlowNo", {db::Value(code)}));
    QApplication::processEvents();
    return p;
  }
  QPushButton* Bn(QWidget* w, const char* name) {
    // Looks the button up by objectName below the given window; a missing one is reported under
    // its name.
    auto* b = w->findChild<QPushButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  static const std::string kCodeQuestion;
};

// Holds the question for A001 to A009, the rename both code tests type. The dialog text breaks its
// line with \r, whereas the memo gives the same break back as \n.
const std::string RenameTest::kCodeQuestion = "連動修改傳票分錄 之 流量代號 \r[A001] --> [A009]";

// Each case leaves the data untouched, so one snapshot taken before the loop serves them all.
TEST_F(RenameTest, CodeRenameAsksTwiceAndChangesNothingUnlessBothAreYes) {
  Books();
  auto& p = ShowChange("A001");
  EXPECT_EQ(p.Flow_FlowNoDbLb->text().toStdString(), "A001");
  EXPECT_EQ(p.Flow_FlowNameDbLb->text().toStdString(), "王大明");
  const auto before = Snapshot();
  struct Case {
    const char* name;
    const char* typed;
    std::vector<int> answers;  // 1 yes, 0 no
    std::vector<std::string> texts;  // the dialogs shown
  };
  // The taken code is refused with a message before any question is asked, so this case queues no
  // answers.
  const std::string taken = "流量代號 [A002] 已存在，不能更改";
  const Case cases[] = {
      {"blank", "  ", {}, {}},
      {"the same code", " A001 ", {}, {}},
      {"no to the first question", "A009", {0}, {kCodeQuestion}},
      {"no to the last question", "A009", {1, 0}, {kCodeQuestion, kCodeQuestion + " 最後確定"}},
      {"a code the roster holds", "A002", {}, {taken}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (*dlg).Clear();
    // Answers are queued in the order the questions come: {1, 0} agrees to the first and declines
    // the last.
    for (int a : c.answers) a ? (*dlg).Yes() : (*dlg).No();
    // The typed text is compared without its outer blanks: " A001 " counts as the same code and "
    // " as nothing, and neither opens a dialog.
    p.Flow_NewFlowNoEd->setText(QString::fromUtf8(c.typed));
    Bn(trans, "Flow_UpdateFlowNoBn")->click();
    std::vector<std::string> shown;
    for (const auto& s : (*dlg).Log()) shown.push_back(s.text);
    // The full list of dialogs is compared, so an extra question fails as much as a missing one.
    EXPECT_EQ(shown, c.texts);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(p.Flow_ChangeMo->toPlainText().isEmpty());
    EXPECT_EQ(LogLines("連動修改傳票分錄"), 0);
  }
}

TEST_F(RenameTest, ConfirmedCodeRenameCarriesTheCodeIntoThePairsRowsOnly) {
  Books();
  auto& p = ShowChange("A001");
  p.Flow_NewFlowNoEd->setText("A009");
  // Taken before the click, so the callback below can compare the tables while a question is still
  // open.
  const auto before = Snapshot();
  (*dlg).Yes().Yes();
  // While the last question is up nothing is written yet.
  (*dlg).WhileShown = [&](const ui::ScriptedDialogs::Shown&) {
    // Runs while a dialog is on screen. Both the data and the log line have to wait for the last
    // yes.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(LogLines("連動修改傳票分錄"), 0);
  };
  Bn(trans, "Flow_UpdateFlowNoBn")->click();
  (*dlg).WhileShown = nullptr;
  EXPECT_EQ(p.Flow_ChangeMo->toPlainText().toStdString(), "連動修改傳票分錄 之 流量代號 \n[A001] --> [A009]");
  EXPECT_EQ(LogLines("連動修改傳票分錄 之 流量代號"), 1);
  EXPECT_EQ(Rows("select FlowNo from Flow where CoNo = '1' order by FlowNo"), (std::vector<std::string>{"A002", "A009"}));
  // Ordered by item number, so the rows line up with the three entries of Books(): both codes,
  // first only, second only. Either column changes wherever it held A001, and the blank second
  // code stays blank.
  EXPECT_EQ(Rows("select FlowNo, FlowNo2 from AcChkr where CoNo = '1' order by 傳票項號"),
            (std::vector<std::string>{"A009|A009", "A009|", "A002|A009"}));
  EXPECT_EQ(Rows("select FlowNo, FlowNo2 from IoChkr where CoNo = '1'"), (std::vector<std::string>{"A009|A009"}));
  EXPECT_EQ(Rows("select FlowNo from Tkt where CoNo = '1'"), (std::vector<std::string>{"A009"}));
  // The other company keeps the old code everywhere.
  EXPECT_EQ(Rows("select FlowNo from Flow where CoNo = '2' order by FlowNo"), (std::vector<std::string>{"A001", "A002"}));
  // The same three rows as Books() wrote them.
  EXPECT_EQ(Rows("select FlowNo, FlowNo2 from AcChkr where CoNo = '2' order by 傳票項號"),
            (std::vector<std::string>{"A001|A001", "A001|", "A002|A001"}));
  EXPECT_EQ(Rows("select FlowNo from IoChkr where CoNo = '2'"), (std::vector<std::string>{"A001"}));
  EXPECT_EQ(Rows("select FlowNo from Tkt where CoNo = '2'"), (std::vector<std::string>{"A001"}));
  // The page shows the renamed row.
  EXPECT_EQ(p.Flow_FlowNoDbLb->text().toStdString(), "A009");
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// The roster keeps the whole new name while entries and cashier lines get its first 20 characters.
// The difference list has to allow for that cut, or each long name would be reported right after
// its rename.
TEST_F(RenameTest, NameRenameCutsTheNameForTheEntriesAndTheListFindsThemEqual) {
  Books();
  auto& p = ShowChange("A001");
  std::string longName;
  for (int i = 0; i < 30; ++i) longName += "松";
  // The character takes three bytes in UTF-8, so 20 characters are 60 of the 90 bytes. Cutting at
  // another byte count could split a character.
  const std::string first20 = longName.substr(0, 20 * 3);
  // No to the first question writes nothing.
  const auto before = Snapshot();
  p.Flow_NewFlowNameEd->setText(QString::fromStdString(longName));
  (*dlg).No();
  Bn(trans, "Flow_UpdateFlowNameBn")->click();
  EXPECT_EQ(Snapshot(), before);

  (*dlg).Yes().Yes();
  Bn(trans, "Flow_UpdateFlowNameBn")->click();
  // The question shows the uncut name of 30 characters.
  EXPECT_EQ((*dlg).Log().back().text, "連動修改傳票分錄 之 流量名稱 \r[王大明] --> [" + longName + "] 最後確定");
  EXPECT_EQ(LogLines("連動修改傳票分錄 之 流量名稱"), 1);
  EXPECT_EQ(Rows("select FlowName from Flow where CoNo = '1' and FlowNo = 'A001'"), (std::vector<std::string>{longName}));
  // Entries and lines whose code is A001 (not those that only have it as the second code).
  EXPECT_EQ(Rows("select FlowName from AcChkr where CoNo = '1' order by 傳票項號"),
            (std::vector<std::string>{first20, first20, "李小華"}));
  EXPECT_EQ(Rows("select FlowName from IoChkr where CoNo = '1'"), (std::vector<std::string>{first20}));
  EXPECT_EQ(Rows("select FlowName from AcChkr where CoNo = '2' and FlowNo = 'A001'"),
            (std::vector<std::string>{"王大明", "王大明"}));
  EXPECT_EQ(p.Flow_FlowNameDbLb->text().toStdString(), longName);

  p.FlowPgc2->setCurrentWidget(trans->findChild<QWidget*>("FlowPgc2_DiffTs"));
  Bn(trans, "Flow_DiffBn")->click();
  // The roster holds 30 characters and the entries 20, yet no difference may be listed.
  EXPECT_TRUE(p.Flow_DiffMo->toPlainText().isEmpty()) << p.Flow_DiffMo->toPlainText().toStdString();
}

// The difference list of both windows over one set of entries.
TEST_F(RenameTest, DifferenceListOfBothWindows) {
  Start();
  AddCompany("2", "別家");
  Flow("A001", "王大明");
  Flow("A002", "李小華");
  // Writes the same six rows twice, first as journal entries and then as cashier lines, so one
  // table of expectations serves both windows.
  for (bool ledger : {true, false}) {
    auto add = [&](const std::string& co, const std::string& no, const std::string& name, const std::string& date,
                   int dayNo) {
      if (ledger)
        AcEntry(co, no, name, date, dayNo);
      else
        IoLine(co, no, name, date, dayNo);
    };
    add("1", "A001", "王大明", " 1090105", 1);  // same name
    add("1", "A001", "王小明", " 1090210", 2);  // differs
    add("1", "A009", "某人", " 1090210", 3);    // no roster row
    add("1", "", "散戶", " 1090215", 4);        // blank code
    add("2", "A001", "錯名", " 1090210", 1);    // another company
    add("1", "A002", "李大華", " 1090320", 5);  // differs
  }
  // The digit is the row's place among the six above: e2 is the second, e4 the fourth and e6 the
  // sixth.
  const std::string e2 = "A001-王小明 <<>> 流量表: A001-王大明", e6 = "A002-李大華 <<>> 流量表: A002-李小華",
                    e4 = "-散戶 <<>> 流量表: -無名";
  struct Case {
    const char* name;
    const char* d1;
    const char* d2;
    bool blankRow;  // a roster row with a blank code
    std::vector<std::pair<std::string, std::string>> lines;  // (text, "date-day-item")
  };
  // The list runs by code and not by date: e4 of 1090215 comes before e2 of 1090210 because its
  // code is blank. The A009 row has no roster row to differ from, and company 2's wrong name
  // belongs to another company, so neither is expected.
  const Case cases[] = {
      {"both dates blank", "", "", false, {{e2, " 1090210-2-1"}, {e6, " 1090320-5-1"}}},
      {"a date window", "1090201", "1090229", false, {{e2, " 1090210-2-1"}}},
      {"the first date only", "1090301", "", false, {{e6, " 1090320-5-1"}}},
      {"a blank-code roster row", "", "", true, {{e4, " 1090215-4-1"}, {e2, " 1090210-2-1"}, {e6, " 1090320-5-1"}}},
  };
  for (bool ledger : {true, false}) {
    SCOPED_TRACE(ledger ? "ledger" : "cashier");
    auto& p = ledger ? ShowLedger() : ShowCashier();
    QWidget* w = ledger ? static_cast<QWidget*>(trans) : static_cast<QWidget*>(io);
    p.FlowPgc2->setCurrentWidget(w->findChild<QWidget*>("FlowPgc2_DiffTs"));
    const std::string kind = ledger ? "傳票" : "憑單";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Only with this row does the entry with the blank code have a name to be compared with.
      if (c.blankRow) Flow("", "無名");
      p.Flow_DiffDay1Ed->setText(c.d1);
      p.Flow_DiffDay2Ed->setText(c.d2);
      Bn(w, ledger ? "Flow_DiffBn" : "Flow_DiffFindBn")->click();
      QStringList expected;
      for (const auto& [text, key] : c.lines)
        expected << QString::fromStdString(kind + ": " + text + " (" + kind + " " + key + ")");
      EXPECT_EQ(p.Flow_DiffMo->toPlainText(), expected.join('\n'));
      // Tests the first character, so cases with a blank first date skip this check. A typed
      // 1090201 comes back as " 1090201".
      if (*c.d1) {
        EXPECT_EQ(p.Flow_DiffDay1Ed->text().toStdString(), std::string(" ") + c.d1) << "written back";
      }
      // Takes the extra row out again, or the second window would start with it and list e4 in its
      // first case.
      if (c.blankRow) base->dbm.ExecDirect("delete from Flow where FlowNo = ''");
    }
    // A wrong date: its message and no list.
    p.Flow_DiffDay1Ed->setText("1091399");
    Bn(w, ledger ? "Flow_DiffBn" : "Flow_DiffFindBn")->click();
    EXPECT_TRUE(p.Flow_DiffMo->toPlainText().isEmpty());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "Wrong Date [1091399]");
    (*dlg).Clear();
    // The ledger is removed before the cashier window is made; the cashier's is left to TearDown.
    if (ledger) {
      trans->hide();
      delete trans;
      trans = nullptr;
      TransForm = nullptr;
    }
  }
}

TEST_F(RenameTest, PagesLayout) {
  Books();
  auto& p = ShowChange("A001");
  // Each pair is a tab's objectName and the name its layout check goes by.
  for (auto [name, shot] : {std::pair{"FlowPgc2_ChangeTs", "Trans_FlowPgc2_ChangeTs"},
                            std::pair{"FlowPgc2_DiffTs", "Trans_FlowPgc2_DiffTs"}}) {
    p.FlowPgc2->setCurrentWidget(trans->findChild<QWidget*>(name));
    EXPECT_EQ(CheckPageLayout(trans->Page("FlowTs"), shot), std::vector<std::string>{}) << name;
  }
  auto& c = ShowCashier();
  c.FlowPgc2->setCurrentWidget(io->findChild<QWidget*>("FlowPgc2_DiffTs"));
  // findChild gives null for a name the window doesn't have, so the cashier must not even create
  // the rename tab.
  EXPECT_EQ(io->findChild<QWidget*>("FlowPgc2_ChangeTs"), nullptr) << "the rename is the ledger's";
  EXPECT_EQ(CheckPageLayout(io->Page("FlowTs"), "Io_FlowPgc2_DiffTs"), std::vector<std::string>{});
}

}  // namespace
