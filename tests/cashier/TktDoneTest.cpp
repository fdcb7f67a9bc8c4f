// The automatic cashing of due payable notes and its undo on real tables, with another
// process holding a lock where the refusal matters.
#include <QPushButton>

#include "foundation/CompanyLoad.h"
#include "tests/cashier/NotesFixture.h"
#include "tests/fixtures/OtherWorkstation.h"

namespace {

using Strings = std::vector<std::string>;

// Each test fills the tables through the fixture, runs the cashing or its undo from the real
// buttons, and compares whole rows as text. Columns are joined by "|", so an empty field shows as
// nothing between two bars: "C03||2121" is a note with no cashed date.
class TktDoneTest : public IoNotesTest {
 protected:
  // Two payable notes drawn on A, due in June, on 2121.
  void TwoNotes() {
    // Stored dates carry a leading blank, while dates typed into the dialogs and the date field do
    // not.
    AddNote({.no = "C01", .due = " 1130610", .mny = 1000});
    AddNote({.no = "C02", .due = " 1130620", .mny = 2000});
  }
  // The cashing on voucher date date with the range answered.
  void Cash(const std::string& date, const std::string& from, const std::string& to) {
    io->Pgc->setCurrentWidget(io->Page("IoTs"));
    io->IoDateEd->setText(QString::fromStdString(date));
    (*dlg).Type(from).Type(to);
    // The two answers must be queued before the click, because the questions are asked while the
    // click is being handled.
    io->TktDoneBn->click();
    QApplication::processEvents();
  }
  // The ordering in these queries keeps the expected rows independent of the physical order in the
  // tables.
  Strings Vouchers() { return Rows("select 憑單日期, 憑單日張, 出納別, 摘要, 總金額, Dmny, Cmny from Io order by 憑單日期, 憑單日張"); }
  Strings Lines() { return Rows("select 憑單日張, 憑單項號, 金額別, 金額, 科目, 借貸, 摘要 from IoChkr order by 憑單日張, 憑單項號"); }
  Strings Links() { return Rows("select 憑單日張, 憑單項號, 票據號碼, 金額別, 金額 from TktRel order by 票據號碼, 金額別"); }
  Strings Cashed() { return Rows("select 票據號碼, 兌現日期, 會計科目 from Tkt order by 票據號碼"); }
};

TEST_F(TktDoneTest, OneVoucherCashesTheDueNotes) {
  Open();
  TwoNotes();
  AddNote({.no = "C03", .due = " 1130701", .mny = 500});   // due after the range
  AddNote({.no = "C04", .ioTp = "收", .due = " 1130610"});  // received
  Cash("1130630", "1130601", "1130630");
  EXPECT_EQ((*dlg).Log()[0].caption, "到期日範圍");
  EXPECT_EQ((*dlg).Log()[0].text, "  起 ");
  // The proposal equals the voucher date, already in its stored form with the leading blank.
  EXPECT_EQ((*dlg).Log()[0].proposed, " 1130630");
  EXPECT_EQ((*dlg).Log()[1].text, "  迄 ");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Vouchers(), (Strings{" 1130630|1|轉|自動兌現:到期應付票|3000|3000|3000"}));
  // Both notes share one debit line, 1000 + 2000 = 3000, balanced by a single credit line of the
  // same amount.
  EXPECT_EQ(Lines(), (Strings{"1|1|兌付|3000|2121|借|自兌應付:應付票據", "1|2|帳出|3000|1113|貸|自動兌現:到期應付票"}));
  EXPECT_EQ(Links(), (Strings{"1|1|C01|兌付|1000", "1|1|C02|兌付|2000"}));
  // A note is stamped with its own due date, not with the voucher date. C03 and C04 stay blank.
  EXPECT_EQ(Cashed(), (Strings{"C01| 1130610|2121", "C02| 1130620|2121", "C03||2121", "C04||2121"}));
  EXPECT_EQ(Rows("select 帳號, 計算金額, 計算金額2 from BankAc order by 帳號"), (Strings{"A|3000|0", "P|0|3000"}));
  // The run switches state shared with the rest of the program, so the rules, the note filter and
  // the delete permission must all be back at rest afterwards.
  EXPECT_TRUE(RulesOn);
  EXPECT_FALSE(dm->Tkt_.Filtered());
  EXPECT_EQ(dm->IoRelTkt_.AllowDeleteMaster, false);
  // The lock is gone: another workstation takes it at once.
  TableLockHolder other(start.folders, {"Tkt.DB", "BankAc.DB"});
  EXPECT_TRUE(other.Holding());
}

TEST_F(TktDoneTest, RunTwiceOnOneDateLeavesOneVoucher) {
  Open();
  TwoNotes();
  Cash("1130630", "1130601", "1130630");
  AddNote({.no = "C05", .due = " 1130625", .mny = 50});
  // The second run replaces the first voucher instead of adding number 2: C01 and C02 are cashed
  // again together with C05, giving 1000 + 2000 + 50 = 3050.
  Cash("1130630", "1130601", "1130630");
  EXPECT_EQ(Vouchers(), (Strings{" 1130630|1|轉|自動兌現:到期應付票|3050|3050|3050"}));
  EXPECT_EQ(Links(), (Strings{"1|1|C01|兌付|1000", "1|1|C02|兌付|2000", "1|1|C05|兌付|50"}));
  EXPECT_EQ(Cashed(), (Strings{"C01| 1130610|2121", "C02| 1130620|2121", "C05| 1130625|2121"}));
}

TEST_F(TktDoneTest, DefaultsForABlankAccountAndABlankDueDate) {
  Open();
  AddNote({.no = "D01", .due = " 1130610", .mny = 100, .acNo = ""});
  AddNote({.no = "D02", .due = "", .mny = 200});
  // An empty start leaves the range open below, which lets the blank due date of D02 in. D02 is
  // then stamped 1130630, and D01 gets account 2121.
  Cash("1130630", "", "1130630");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Cashed(), (Strings{"D01| 1130610|2121", "D02| 1130630|2121"}));
  EXPECT_EQ(Lines(), (Strings{"1|1|兌付|300|2121|借|自兌應付:應付票據", "1|2|帳出|300|1113|貸|自動兌現:到期應付票"}));
}

TEST_F(TktDoneTest, ANoteWithoutItsBankAccountStaysOut) {
  Open();
  TwoNotes();
  // E01 names an unknown paying account and E02 an unknown ledger account. Each is left out with
  // its own memo line, while the good notes are still cashed, so the total stays 3000.
  AddNote({.no = "E01", .due = " 1130615", .mny = 70, .payAcc = "Z"});
  AddNote({.no = "E02", .due = " 1130616", .mny = 80, .acNo = "2999"});
  Cash("1130630", "1130601", "1130630");
  EXPECT_EQ(Messages(), (Strings{"有錯誤發生  請查看 維護--訊息"}));
  const Strings memo = MemoLines();
  ASSERT_EQ(memo.size(), 3u) << ::testing::PrintToString(memo);  // the filter, then the two notes
  EXPECT_EQ(memo[1], "[銀行帳號檔]內  找不到 付款行帳號: [Z] 票號 : E01 金額: 70 開票日:  1130501 到期日:  1130615");
  EXPECT_EQ(memo[2], "[銀行帳號檔]內  找不到 會計科目: [2999] 票號 : E02 金額: 80 開票日:  1130501 到期日:  1130616");
  EXPECT_EQ(Vouchers(), (Strings{" 1130630|1|轉|自動兌現:到期應付票|3000|3000|3000"}));
  EXPECT_EQ(Cashed(), (Strings{"C01| 1130610|2121", "C02| 1130620|2121", "E01||2121", "E02||2999"}));
}

TEST_F(TktDoneTest, QuestionsComeBeforeAnyChange) {
  Open();
  TwoNotes();
  Cash("1130630", "1130601", "1130630");
  // The snapshot is taken with a voucher already present, so a run that removed the old voucher
  // before its questions were settled would show up here.
  const Strings vouchers = Vouchers(), links = Links(), cashed = Cashed();
  // C09 falls inside the range, so any case that went on to cash would add it to the cashed notes.
  AddNote({.no = "C09", .due = " 1130611", .mny = 9});
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> answers;
    Strings messages;
  } cases[] = {
      {"cancel 起", {std::nullopt}, {}},
      {"cancel 迄", {"1130601", std::nullopt}, {}},
      {"a wrong date", {"1131345"}, {"Wrong Date [1131345]"}},
      {"迄 before 起, asked again, then cancelled", {"1130610", "1130601", "1130610", std::nullopt}, {"起日 > 迄日 , 請重新輸入"}},
      {"the voucher date before 迄",
       {"1130601", "1130701"},
       {"將要產生之 自動兌現憑單 憑單日期  1130630 < 到期日  1130701 , 不能自動兌現"}},
  };
  for (const Case& c : cases) {
    (*dlg).Clear();
    // An empty optional stands for cancelling the question, which Cash cannot express, so the
    // steps are written out here.
    for (const auto& a : c.answers) (*dlg).Type(a);
    io->IoDateEd->setText("1130630");
    io->TktDoneBn->click();
    EXPECT_EQ(Messages(), c.messages) << c.what;
    EXPECT_EQ(Vouchers(), vouchers) << c.what;
    EXPECT_EQ(Links(), links) << c.what;
    EXPECT_EQ(Rows("select 票據號碼, 兌現日期 from Tkt where 兌現日期 <> ''"), (Strings{"C01| 1130610", "C02| 1130620"}))
        << c.what;
    EXPECT_TRUE(RulesOn) << c.what;
  }
  // The re-ask proposes the last answers.
  (*dlg).Clear();
  (*dlg).Type("1130610").Type("1130601").CancelInput();
  io->TktDoneBn->click();
  // The four entries are the two questions, the message about the reversed range, and the first
  // question asked again.
  ASSERT_EQ((*dlg).Log().size(), 4u);
  EXPECT_EQ((*dlg).Log()[3].proposed, " 1130610");
  (void)cashed;
}

TEST_F(TktDoneTest, ALockHeldElsewhereChangesNothing) {
  Open();
  TwoNotes();
  struct Case {
    const char* table;
    const char* message;
  } cases[] = {{"Tkt.DB", "票據檔 他人使用中, 請稍後再試, 謝謝"}, {"BankAc.DB", "銀帳檔 他人使用中, 請稍後再試, 謝謝"}};
  for (const Case& c : cases) {
    // The holder lives for one pass only, so the second case meets a free notes table and is
    // refused at the bank accounts.
    TableLockHolder other(start.folders, {c.table});
    ASSERT_TRUE(other.Holding());
    (*dlg).Clear();
    io->IoDateEd->setText("1130630");
    io->TktDoneBn->click();
    EXPECT_EQ(Messages(), (Strings{c.message})) << c.table;
    // The undo needs the same two tables and is refused with the same message, which is why it
    // appears twice.
    io->unAutoGenBn->click();
    EXPECT_EQ(Messages(), (Strings{c.message, c.message})) << c.table;
    EXPECT_TRUE(Vouchers().empty());
    EXPECT_TRUE(RulesOn);
  }
  // The notes lock taken before the refusal of the second was given back.
  TableLockHolder other(start.folders, {"Tkt.DB"});
  EXPECT_TRUE(other.Holding());
}

TEST_F(TktDoneTest, UndoRemovesTheFirstOfTwoVouchers) {
  Open();
  TwoNotes();
  // The range ends before C02 falls due on 1130620, leaving that note for the second voucher.
  Cash("1130630", "1130601", "1130615");  // C01
  // A second automatic voucher of the date, as an older run left it, cashing C02.
  AddHeader(" 1130630", 2, "轉", {{FldNote, "自動兌現:已到期之應付票據"}});
  AddLine(" 1130630", 2, 1, "兌付", 2000, "2121", "借");
  AddLink("C02", " 1130630", 2, 1, 2000, "兌付");
  {
    // The note is stamped by hand to match the hand-made voucher, and the inner scope ends the
    // table object before the undo runs.
    db::Table t(base->dbm, "Tkt.DB");
    t.Open();
    ASSERT_TRUE(t.Locate("票據號碼", {db::Value("C02")}));
    t.Edit();
    t.FieldByName(FldCashedDate).SetAsString(" 1130620");
    t.Post();
  }
  (*dlg).Clear();
  io->IoDateEd->setText("1130630");
  io->unAutoGenBn->click();
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  // One click undoes one voucher, lowest number first. Number 2 keeps its number, and its totals
  // are blank because its header was added without them.
  EXPECT_EQ(Vouchers(), (Strings{" 1130630|2|轉|自動兌現:已到期之應付票據|||"}));
  EXPECT_EQ(Links(), (Strings{"2|1|C02|兌付|2000"}));
  EXPECT_EQ(Cashed(), (Strings{"C01||2121", "C02| 1130620|2121"}));
  // The second click must recognise the older summary text too, and clears the cashed date of C02.
  io->unAutoGenBn->click();
  EXPECT_TRUE(Vouchers().empty());
  EXPECT_TRUE(Links().empty());
  EXPECT_EQ(Cashed(), (Strings{"C01||2121", "C02||2121"}));
  EXPECT_TRUE(RulesOn);
  EXPECT_EQ(dm->IoRelTkt_.AllowDeleteMaster, false);
}

TEST_F(TktDoneTest, NoDueNoteMakesNoVoucher) {
  Open();
  AddNote({.no = "F01", .due = " 1130710", .mny = 10});
  Cash("1130630", "1130601", "1130630");
  // The only note is due on 1130710, after the range, so the run ends with a message and leaves no
  // empty voucher header.
  EXPECT_EQ(Messages(), (Strings{"無 已到期 而未兌現 之 應付票據"}));
  EXPECT_TRUE(Vouchers().empty());
}

TEST_F(TktDoneTest, ASecondClickWhileTheCashingRunsStartsNothing) {
  Open();
  TwoNotes();
  // The counter limits the nested click to the first showing, so a failing guard could not recurse
  // without end. The callback holds it by reference and is detached before the test returns.
  int clicks = 0;
  (*dlg).WhileShown = [&](const ui::ScriptedDialogs::Shown& s) {
    if (s.text == "  起 " && clicks++ == 0) io->TktDoneBn->click();
  };
  Cash("1130630", "1130601", "1130630");
  (*dlg).WhileShown = nullptr;
  // A nested run would have asked its own questions and made the log longer than two.
  EXPECT_EQ((*dlg).Log().size(), 2u);
  EXPECT_EQ(Vouchers().size(), 1u);
}

}  // namespace
