// Note and note-link rules of both data modules on real tables.
#include "tests/data/notes/NotesFixture.h"

namespace {
// Drives the rules through dataset calls and checks what they leave behind: the dataset state, the
// exact messages and the rows counted by SQL. Messages pile up until ClearMessages, so a test with
// several phases clears them in between. SetText stands for typed input and runs the field's
// handler, while SetAsString sets the value directly. The dates are in stored form, a leading
// blank before the three-digit year, so comparing them as text orders them by day and a blank date
// comes before them.
const std::string kJan15 = " 1130115", kJan31 = " 1130131", kFeb1 = " 1130201";
using Strings = std::vector<std::string>;
}  // namespace

TEST(TktNumbering, NextNumberKeepsTheWidth) {
  struct Case {
    const char* previous;
    bool numbered;
    const char* next;
  };
  // The width is a minimum: "009" gives "010", but "99" grows to "100". Text that is not a number
  // starts again at 1 in its own width, so "A12" gives "001". A blank returns false and stays as
  // it was.
  const Case cases[] = {{"009", true, "010"}, {"99", true, "100"}, {"A12", true, "001"}, {"0099", true, "0100"},
                        {"", false, ""},      {"  ", false, "  "}, {"7", true, "8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous);
    EXPECT_EQ(NumberNextTkt("AB", c.previous), c.numbered);
    // The result comes back in two globals; the prefix is set even when no number is made.
    EXPECT_EQ(TktSeqPrefix, "AB");
    EXPECT_EQ(TktSeqText, c.next);
  }
}

TEST_F(NotesTest, NewLinksAreNumberedFromTheWindowBoxes) {
  AddEntry(kJan15, 1, 1);
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  acBoxes.head = "CH";
  acBoxes.prev = "0099";
  ac->AcRelTkt_.Insert();
  // The head box is put before the counted number: "CH" and "0099" give "CH0100".
  EXPECT_EQ(ac->AcRelTkt_.FieldByName("票據號碼").AsString(), "CH0100");
  EXPECT_EQ(acBoxes.prev, "0100");  // the ledger side updates the box at once
  EXPECT_EQ(acBoxes.choices, Strings{"票收"});
  EXPECT_EQ(ac->AcRelTkt_.FieldByName("傳票日期").AsString(), kJan15);
  ac->AcRelTkt_.Cancel();
  // Without a previous number the insert still goes through, and the number is left for the user
  // to type.
  acBoxes.prev = "";
  ac->AcRelTkt_.Insert();
  EXPECT_EQ(ac->AcRelTkt_.FieldByName("票據號碼").AsString(), "");
  ac->AcRelTkt_.Cancel();

  // The cashier side updates its box only after the post.
  AddLine(kJan15, 1, 1, "票收");
  OpenCashier();
  ASSERT_TRUE(GoLine(kJan15, 1, 1));
  ioBoxes.prev = "009";
  dm->IoRelTkt_.Insert();
  EXPECT_EQ(dm->IoRelTkt_.FieldByName("票據號碼").AsString(), "010");
  EXPECT_EQ(dm->IoRelTkt_.FieldByName("金額別").AsString(), "票收");
  // Until the post the box keeps the old number, so a cancelled cashier link uses none up.
  EXPECT_EQ(ioBoxes.prev, "009");
  dm->IoRelTkt_.Post();
  EXPECT_EQ(ioBoxes.prev, "010");
  EXPECT_EQ(Count("select count(*) from TktRel where 票據號碼 = '010' and 憑單日期 = ? and 憑單項號 = 1", {kJan15}), 1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NotesTest, LedgerLinkThenNoteTakesTheEntryValues) {
  AddEntry(kJan15, 1, 1);
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  auto& rel = ac->AcRelTkt_;
  rel.Insert();
  // The kind decides the direction of the note made later: 票收 gives a note with 出納別 收.
  rel.FieldByName("金額別").SetAsString("票收");
  rel.FieldByName("票據號碼").SetText("R100");
  rel.FieldByName("金額").SetAsFloat(1000);
  rel.Post();
  auto& tkt = ac->AcTkt_;
  EXPECT_TRUE(tkt.IsEmpty());
  tkt.Insert();
  tkt.FieldByName("到期日").SetText("113.3.1");
  tkt.Post();
  // Amount and number come from the link; issue date, account, text, firm and flow number come
  // from the journal entry. The typed "113.3.1" is stored as " 1130301".
  EXPECT_EQ(Count("select count(*) from Tkt where CoNo = '1' and 票據號碼 = 'R100' and 出納別 = '收' and 金額 = 1000 "
                  "and 開票日 = ? and 到期日 = ' 1130301' and 會計科目 = '1141' and 摘要 = 'entry note' and 廠商編號 = "
                  "'F01' and FlowNo = 'W01' and 票據別 = '支'",
                  {kJan15}),
            1);
  // A link carries one note: a second one is not started.
  EXPECT_THROW(tkt.Insert(), db::EAbort);
  EXPECT_EQ(tkt.State(), db::DataSetState::Browse);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NotesTest, NoteNumberOfAnyCompanyAndSecondLinkOfAKindAreRefused) {
  AddEntry(kJan15, 1, 1);
  AddEntry(kJan15, 2, 1);
  AddNote("N1", "收", 50, kJan15, "", "2");  // company 2 holds N1
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  auto& rel = ac->AcRelTkt_;
  rel.Insert();
  rel.FieldByName("金額別").SetAsString("票收");
  rel.FieldByName("票據號碼").SetText("N1");
  // The link itself is accepted although company 2 holds the number; the clash shows when the note
  // is posted.
  rel.Post();
  ac->AcTkt_.Insert();
  // This refusal is a database error, not an EAbort, and it adds no message of its own.
  EXPECT_THROW(ac->AcTkt_.Post(), db::EDatabaseError);
  ac->AcTkt_.Cancel();
  EXPECT_EQ(Count("select count(*) from Tkt where 票據號碼 = 'N1'"), 1);

  AddNote("N2", "收", 70, kJan15);
  // N2 already has its 票收 link on voucher 1. The same number and kind on voucher 2 must fail, even
  // though the entry is a different one.
  AddLink("N2", "票收", "", 0, 0, kJan15, 1, 1, 70);
  ASSERT_TRUE(GoEntry(kJan15, 2, 1));
  rel.Insert();
  rel.FieldByName("金額別").SetAsString("票收");
  rel.FieldByName("票據號碼").SetText("N2");
  EXPECT_EQ(rel.FieldByName("金額").AsFloat(), 70);  // the note's amount
  EXPECT_THROW(rel.Post(), db::EDatabaseError);
  rel.Cancel();
  EXPECT_EQ(Count("select count(*) from TktRel where 票據號碼 = 'N2' and 金額別 = '票收'"), 1);
  EXPECT_EQ(Messages(), Strings{" 到期日 < 開票日 "});  // N1's blank due date only informs
}

TEST_F(NotesTest, LinkOfCashingKindToAMissingNoteIsNotStored) {
  // A credit on notes receivable takes a note off the books, so the choices are the cashing,
  // voiding and returning kinds instead of 票收.
  AddEntry(kJan15, 1, 1, "應收票據", "貸");
  AddLine(kJan15, 1, 1, "兌收", "轉");
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  auto& rel = ac->AcRelTkt_;
  rel.Insert();
  EXPECT_EQ(acBoxes.choices, (Strings{"兌收", "廢收", "退收"}));
  rel.FieldByName("金額別").SetAsString("兌收");
  rel.FieldByName("票據號碼").SetText("NONE");
  // A 兌收 link needs a stored note to refer to; only 票收 and 票付 may name a number that does not
  // exist yet.
  EXPECT_THROW(rel.Post(), db::EAbort);
  EXPECT_EQ(Messages(), Strings{"票據新增 : 金額別 須為 (票收) or (票付) "});
  // The ledger side adds the organisation's name to the caption only; the cashier side below has
  // it in the message too.
  EXPECT_EQ(transCaption, "票據新增 : 金額別 須為 (票收) or (票付) [Org]");
  rel.Cancel();

  OpenCashier();
  ASSERT_TRUE(GoLine(kJan15, 1, 1));
  ClearMessages();
  dm->IoRelTkt_.Insert();
  // The kind is not set here because the cashier side takes it from the line, 兌收.
  dm->IoRelTkt_.FieldByName("票據號碼").SetText("NONE");
  EXPECT_THROW(dm->IoRelTkt_.Post(), db::EAbort);
  EXPECT_EQ(Messages(), Strings{"票據新增 : 金額別 須為 (票收) or (票付)    [Org]"});
  dm->IoRelTkt_.Cancel();
  EXPECT_EQ(Count("select count(*) from TktRel"), 0);

  // With the note stored the same link is taken.
  AddNote("NONE", "收", 10, " 1130101", " 1130110");
  dm->IoRelTkt_.Insert();
  dm->IoRelTkt_.FieldByName("票據號碼").SetText("NONE");
  dm->IoRelTkt_.Post();
  // The amount 10 was never entered on the link; it was copied from the note when the number was
  // typed.
  EXPECT_EQ(Count("select count(*) from TktRel where 票據號碼 = 'NONE' and 金額 = 10"), 1);
}

TEST_F(NotesTest, CashierNoteChecksDependOnTheMoneyKind) {
  // 兌收: a due date without a cashing date is refused; both blank pass.
  AddNote("T1", "收", 1000, " 1130110", " 1130301");
  AddLine(" 1130305", 1, 1, "兌收", "轉");
  AddLink("T1", "兌收", " 1130305", 1, 1);
  // 票收 line for a new note; 現收 line that takes no note.
  AddLine(kJan15, 1, 1, "票收");
  AddLine(kJan15, 1, 2, "現收");
  OpenCashier();
  ASSERT_TRUE(GoLine(" 1130305", 1, 1));
  auto& tkt = dm->IoTkt_;
  ASSERT_FALSE(tkt.IsEmpty());
  tkt.Edit();
  // The cashing date is blank and so sorts before the due date 1130301.
  EXPECT_THROW(tkt.Post(), db::EAbort);
  EXPECT_EQ(Messages(), Strings{" 兌現日期 < 到期日  "});
  EXPECT_EQ(ioWindows.caption, " 兌現日期 < 到期日  ");
  // The refused note stays in Edit, so the due date can be corrected and the same edit posted
  // again.
  EXPECT_EQ(tkt.State(), db::DataSetState::Edit);
  // With both dates blank neither is earlier, and the post passes although the due date is now
  // before the issue date; that comparison does not stop a 兌收 note.
  tkt.FieldByName("到期日").SetText("");
  tkt.Post();
  EXPECT_EQ(Count("select count(*) from Tkt where 票據號碼 = 'T1' and 到期日 = ''"), 1);

  // 票收 without a due date.
  ClearMessages();
  ASSERT_TRUE(GoLine(kJan15, 1, 1));
  auto& rel = dm->IoRelTkt_;
  rel.Insert();
  rel.FieldByName("票據號碼").SetText("R1");
  rel.FieldByName("金額").SetAsFloat(500);
  rel.Post();
  tkt.Insert();
  // Direction, payee, firm code and issue date come from the cashier line, the amount from the
  // link.
  EXPECT_EQ(tkt.FieldByName("出納別").AsString(), "收");
  EXPECT_EQ(tkt.FieldByName("受款人").AsString(), "Customer");
  EXPECT_EQ(tkt.FieldByName("廠商編號").AsString(), "C01");
  EXPECT_EQ(tkt.FieldByName("開票日").AsString(), kJan15);
  EXPECT_EQ(tkt.FieldByName("金額").AsFloat(), 500);
  // On the cashier side a blank due date stops a 票收 note; on the ledger side the same message only
  // informs.
  EXPECT_THROW(tkt.Post(), db::EAbort);
  EXPECT_EQ(Messages(), Strings{" 到期日 < 開票日 "});
  tkt.FieldByName("到期日").SetText("113.2.15");
  tkt.FieldByName("存入行帳號").SetText("777");
  ClearMessages();
  tkt.Post();  // the unknown deposit account only informs
  EXPECT_EQ(Messages(), Strings{"銀行帳號 [777] 查不到"});
  EXPECT_EQ(Count("select count(*) from Tkt where 票據號碼 = 'R1' and 摘要 = 'line note' and 會計科目 = '1141' and "
                  "FlowNo = 'W02'"),
            1);

  // 現收 takes no note link.
  ClearMessages();
  ASSERT_TRUE(GoLine(kJan15, 1, 2));
  // The line's kind is checked when the insert starts, so no half-made link is left to cancel.
  EXPECT_THROW(rel.Insert(), db::EAbort);
  EXPECT_EQ(Messages(), Strings{"金額別 : 現收  不能新增票據"});
  EXPECT_EQ(ioWindows.caption, "金額別 : 現收  不能新增票據");
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from TktRel where 憑單項號 = 2"), 0);
}

TEST_F(NotesTest, LedgerLinksAndNotesOnOrBeforeTheLockDateAreRefused) {
  AddEntry(kJan31, 1, 1);
  AddEntry(kFeb1, 1, 1);
  AddNote("L1", "收", 10, kJan31, kFeb1);
  AddLink("L1", "票收", "", 0, 0, kJan31, 1, 1, 10);
  // The lock includes its own day: entries of 1130131 are closed, those of 1130201 are open.
  LockAcYmd = kJan31;
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan31, 1, 1));
  auto& rel = ac->AcRelTkt_;
  ASSERT_FALSE(rel.IsEmpty());
  EXPECT_THROW(rel.Edit(), db::EAbort);
  EXPECT_THROW(rel.Delete(), db::EAbort);
  EXPECT_THROW(ac->AcTkt_.Edit(), db::EAbort);
  EXPECT_THROW(rel.Insert(), db::EAbort);
  // One message for each refused call, in the order link edit, link delete, note edit, link
  // insert. The wordings differ, so the list also shows which check answered.
  EXPECT_EQ(Messages(), (Strings{"已鎖住  1130131 以前的傳票", "已鎖住 [ 1130131] 以前的傳票",
                                 "已鎖住  1130131 以前的傳票", " 1130131: 已鎖住  1130131 以前的傳票"}));
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from TktRel"), 1);

  ClearMessages();
  ASSERT_TRUE(GoEntry(kFeb1, 1, 1));
  rel.Insert();  // the day after the lock date is open
  rel.Cancel();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NotesTest, DeletingALinkOffersToDeleteItsOpenNote) {
  struct Case {
    const char* name;
    // Answers in the order the questions come. The note goes only after two yeses; a no to the
    // first question ends the asking, so that case holds a single answer.
    std::vector<int> answers;  // 1 yes, 0 no
    std::string cashed;
    bool rulesOn;
    int notesLeft;
  };
  const Case cases[] = {
      {"two yes", {1, 1}, "", true, 0},
      {"second no", {1, 0}, "", true, 1},
      {"first no", {0}, "", true, 1},
      {"cashed note: no question", {}, " 1130120", true, 1},
      {"rules off: no question", {}, "", false, 1},
  };
  AddEntry(kJan15, 1, 1);
  OpenLedger();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data().ExecDirect("delete from Tkt");
    Data().ExecDirect("delete from TktRel");
    AddNote("D1", "收", 10, kJan15, kFeb1, "1", c.cashed);
    AddLink("D1", "票收", "", 0, 0, kJan15, 1, 1, 10);
    // The rows were changed by SQL behind the open dataset, which has to read them again before
    // the entry is picked.
    ac->AcRelTkt_.Refresh();
    ASSERT_TRUE(GoEntry(kJan15, 1, 1));
    ASSERT_FALSE(ac->AcRelTkt_.IsEmpty());
    // The answers must be queued before Delete, which asks while it runs.
    for (int a : c.answers) a ? (*dialogs).Yes() : (*dialogs).No();
    RulesOn = c.rulesOn;
    ac->AcRelTkt_.Delete();
    // RulesOn is shared state, so it is set back before the next case.
    RulesOn = true;
    // The link goes whatever the answers are; they decide about the note alone.
    EXPECT_EQ(Count("select count(*) from TktRel"), 0);
    EXPECT_EQ(Count("select count(*) from Tkt"), c.notesLeft);
  }
}

// The questions come with nothing locked, on both sides; the note is read again under the
// lock, so one cashed by another workstation while the question was up stays.
TEST_F(NotesTest, TheNoteQuestionsComeBeforeTheLinkDeletesWrite) {
  struct Case {
    const char* name;
    bool ledger;
    bool cashedMeanwhile;
    int notesLeft;
  };
  const Case cases[] = {
      {"ledger", true, false, 0},
      {"ledger, cashed meanwhile", true, true, 1},
      {"cashier", false, false, 0},
      {"cashier, cashed meanwhile", false, true, 1},
  };
  AddEntry(kJan15, 1, 1);
  AddLine(kJan15, 1, 1, "票收");
  OpenLedger();
  OpenCashier();
  // A second session on the same folder writes through its own connection, as another workstation
  // would.
  db::Session other("other workstation");
  db::Database& otherData = other.DatabaseFor(folder.DataDir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data().ExecDirect("delete from Tkt");
    Data().ExecDirect("delete from TktRel");
    AddNote("D1", "收", 10, kJan15, kFeb1);
    if (c.ledger)
      AddLink("D1", "票收", "", 0, 0, kJan15, 1, 1, 10);
    else
      AddLink("D1", "票收", kJan15, 1, 1, "", 0, 0, 10);
    // The cast gives both branches the common table type, so one body serves both sides.
    TsTable& rel = c.ledger ? static_cast<TsTable&>(ac->AcRelTkt_) : dm->IoRelTkt_;
    rel.Refresh();
    ASSERT_TRUE(c.ledger ? GoEntry(kJan15, 1, 1) : GoLine(kJan15, 1, 1));
    ASSERT_FALSE(rel.IsEmpty());
    std::vector<std::string> asked;
    (*dialogs).WhileShown = [&](const ui::ScriptedDialogs::Shown& s) {
      // Sampled while the question is up. A held write lock would add " (locked)" to the text and
      // fail the comparison below.
      const bool locked = db::WriteTransactionOpen();
      asked.push_back(s.text + (locked ? " (locked)" : ""));
      // (Under the lock the other workstation would only wait.)
      if (c.cashedMeanwhile && asked.size() == 2 && !locked)
        otherData.ExecDirect("update Tkt set 兌現日期 = ' 1130125'");
    };
    (*dialogs).Yes().Yes();
    rel.Delete();
    (*dialogs).WhileShown = nullptr;
    EXPECT_EQ(asked, (Strings{"要刪除票據嗎：D1 請確定", "要刪除票據了：D1 最後確定"}));
    EXPECT_EQ(Count("select count(*) from TktRel"), 0);
    EXPECT_EQ(Count("select count(*) from Tkt"), c.notesLeft);
  }
}

TEST_F(NotesTest, ANoteOfTheOtherDirectionCannotBeLinked) {
  AddEntry(kJan15, 1, 1);
  AddNote("P9", "付", 40, " 1130105");
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  auto& rel = ac->AcRelTkt_;
  rel.Insert();
  // The kind has to be there first, because the typed number is checked against its direction.
  rel.FieldByName("金額別").SetAsString("票收");
  EXPECT_THROW(rel.FieldByName("票據號碼").SetText("P9"), db::EAbort);
  EXPECT_EQ(Messages(),
            Strings{"票據 付   P9 : \n 1130105   40\n和票據關連之金額別 不同收付 : 不可引用   "});
  // The refusal also gives up the insert, so nothing is left pending.
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from TktRel"), 0);
}

TEST_F(NotesTest, LedgerIssuedNoteNeedsAKnownPayingAccount) {
  AddEntry(kJan15, 1, 1, "應付票據", "貸");
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  auto& rel = ac->AcRelTkt_;
  rel.Insert();
  // A credit on notes payable offers just the issuing kind.
  EXPECT_EQ(acBoxes.choices, Strings{"票付"});
  rel.FieldByName("金額別").SetAsString("票付");
  rel.FieldByName("票據號碼").SetText("P1");
  rel.FieldByName("金額").SetAsFloat(300);
  rel.Post();
  auto& tkt = ac->AcTkt_;
  tkt.Insert();
  EXPECT_EQ(tkt.FieldByName("出納別").AsString(), "付");
  tkt.FieldByName("開票日").SetText("113.1.20");
  tkt.FieldByName("到期日").SetText("113.2.20");
  // An account that is not in BankAc is reported in the caption and the field is emptied again, so
  // the post below finds no paying account.
  tkt.FieldByName("付款行帳號").SetText("999");
  EXPECT_EQ(acBoxes.caption, "銀行帳號 999 查不到");
  EXPECT_EQ(tkt.FieldByName("付款行帳號").AsString(), "");
  EXPECT_THROW(tkt.Post(), db::EAbort);
  // The first message only informs, since the issue date 1130120 differs from the entry's 1130115.
  // The second one stops the post.
  EXPECT_EQ(Messages(), (Strings{"開票日 <> 傳票日期 ", "銀行帳號 ?"}));

  Data().ExecDirect("insert into BankAc (CoNo, Tp, 帳號, 帳戶名稱) values ('1','A','123','Main account')");
  ClearMessages();
  tkt.FieldByName("付款行帳號").SetText("123");
  // A known account also fills in our account name.
  EXPECT_EQ(tkt.FieldByName("我方帳戶名稱").AsString(), "Main account");
  tkt.Post();  // the differing issue date only informs
  EXPECT_EQ(Messages(), Strings{"開票日 <> 傳票日期 "});
  EXPECT_EQ(Count("select count(*) from Tkt where 票據號碼 = 'P1' and 付款行帳號 = '123' and 開票日 = ' 1130120'"), 1);
}

TEST_F(NotesTest, SavingAnEditedLinkDoesNotFindItself) {
  AddEntry(kJan15, 1, 1, "應收票據", "貸");
  AddNote("E1", "收", 20, " 1130101", " 1130110");
  AddLink("E1", "兌收", "", 0, 0, kJan15, 1, 1, 20);
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  auto& rel = ac->AcRelTkt_;
  rel.Edit();
  rel.FieldByName("金額").SetAsFloat(25);
  // Posting looks for a link with the same number and kind. The edit key tells it which row is
  // being edited; without it E1 with 兌收 would be found as its own duplicate.
  PostRelTktAdopting(rel, TTktSide::Ledger, kJan15, 1, 1, acRules->EditKey());
  EXPECT_EQ(rel.State(), db::DataSetState::Browse);
  EXPECT_EQ(Count("select count(*) from TktRel where 票據號碼 = 'E1' and 金額 = 25"), 1);
  EXPECT_TRUE(Messages().empty());
}

// A link needs both a number and a kind before it can be stored. On the ledger side a missing one
// also cancels the insert, so each case starts again from Browse.
TEST_F(NotesTest, IncompleteLinksAreRefusedOnBothSides) {
  struct Case {
    const char* name;
    std::string tktNo, mnyTp;
    const char* message;
  };
  const Case cases[] = {
      {"no number", "", "票收", "票據號碼 不可空白"},
      {"no kind", "Z1", "", "請先指定 金額別"},
  };
  AddEntry(kJan15, 1, 1);
  OpenLedger();
  ASSERT_TRUE(GoEntry(kJan15, 1, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    auto& rel = ac->AcRelTkt_;
    rel.Insert();
    rel.FieldByName("票據號碼").SetText(c.tktNo);
    rel.FieldByName("金額別").SetAsString(c.mnyTp);
    EXPECT_THROW(rel.Post(), db::EAbort);
    EXPECT_EQ(Messages(), Strings{c.message});
    EXPECT_EQ(rel.State(), db::DataSetState::Browse);  // cancelled
  }
  // The cashier side checks whatever RulesOn says.
  AddLine(kJan15, 1, 1, "票收");
  OpenCashier();
  ASSERT_TRUE(GoLine(kJan15, 1, 1));
  RulesOn = false;
  ClearMessages();
  // The previous-number box is blank here, so the new link gets no number, while its kind comes
  // from the line.
  dm->IoRelTkt_.Insert();
  EXPECT_THROW(dm->IoRelTkt_.Post(), db::EAbort);
  RulesOn = true;
  EXPECT_EQ(Messages(), Strings{"票據號碼 不可空白"});
  EXPECT_EQ(Count("select count(*) from TktRel"), 0);
}

// Switching the rules off skips the date checks and the refilling of blank texts, but the note
// still gets account 1141 and direction 付 from its line. The second half turns the rules on again
// and edits the same note.
TEST_F(NotesTest, CashierNoteWithRulesOffKeepsOnlyTheAccountAndDirection) {
  AddLine(kJan15, 1, 1, "票付", "支");
  AddLink("Q1", "票付", kJan15, 1, 1);
  OpenCashier();
  ASSERT_TRUE(GoLine(kJan15, 1, 1));
  auto& tkt = dm->IoTkt_;
  RulesOn = false;
  tkt.Insert();
  tkt.FieldByName("摘要").SetAsString("");
  tkt.Post();  // no date is asked for
  RulesOn = true;
  EXPECT_EQ(Count("select count(*) from Tkt where 票據號碼 = 'Q1' and 會計科目 = '1141' and 出納別 = '付' and 到期日 = "
                  "'' and 摘要 = ''"),
            1);
  tkt.Edit();
  tkt.FieldByName("出納別").SetAsString("收");
  // The note's direction must match the line's: 收 on a 付 line is refused.
  EXPECT_THROW(tkt.Post(), db::EAbort);
  tkt.Cancel();
  // An issued note with dates and an unknown paying account is stored after the box.
  tkt.Edit();
  tkt.FieldByName("到期日").SetText("113.2.1");
  tkt.FieldByName("付款行帳號").SetText("555");
  tkt.Post();
  // The brackets are empty because the unknown 555 was cleared when typed; the caption checked
  // next still names it. Unlike the ledger side, the cashier side stores the note all the same.
  EXPECT_EQ(Messages(), (Strings{"憑單分錄之出納別=付  票據之出納別=收", "銀行帳號 [] 查不到"}));
  EXPECT_EQ(ioWindows.caption, "銀行帳號 555 查不到     [Org]");
  // The text cleared earlier is back: with the rules on, a blank 摘要 is filled from the line.
  EXPECT_EQ(Count("select count(*) from Tkt where 票據號碼 = 'Q1' and 到期日 = ' 1130201' and 摘要 = 'line note'"), 1);
}
