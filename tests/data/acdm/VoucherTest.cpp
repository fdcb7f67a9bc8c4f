// Journal voucher headers on real tables: numbering, lock date, checks at post, the
// unbalanced-voucher warning and the carrying of a changed key into every holder.
#include <tuple>

#include "foundation/Qln.h"
#include "tests/data/acdm/AcDmFixture.h"

namespace {

// Dates are held as text of eight places: a blank, the three-digit year, month and day. The blank
// is part of the stored key, so a query without it would find nothing.
const std::string kJan4 = " 1130104", kJan5 = " 1130105", kJan6 = " 1130106", kJan7 = " 1130107";
const std::string kFeb3 = " 1130203", kFeb10 = " 1130210";

struct Row {
  std::string date;
  int dayNo, monNo;
  std::string coNo = "1";
};

}  // namespace

// The day number is one above the highest of the same date, and the month number one above the
// highest of the same month, both within the current company.
TEST_F(AcDmTest, NewVoucherTakesTheNextDayAndMonthNumbers) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int day, month;
  };
  // In the gaps case January 5 holds 1, 2 and 5, so the new day number is 6 and the holes stay
  // empty. The highest month number, 9, sits on January 6, so the new one is 10. In the next case
  // January 4 carries month number 3, giving 4, while the February and December rows do not count.
  const Case cases[] = {
      {"empty date and month", {}, 1, 1},
      {"after 7", {{kJan5, 7, 7}}, 8, 8},
      {"gaps", {{kJan5, 1, 1}, {kJan5, 2, 2}, {kJan5, 5, 3}, {kJan6, 1, 9}}, 6, 10},
      {"other dates and months", {{kJan4, 3, 3}, {" 1130201", 12, 12}, {" 1121205", 4, 4}}, 1, 4},
      {"other company", {{kJan5, 9, 9, "2"}}, 1, 1},
  };
  OpenVouchers();
  window.dayText = "1130105";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data().ExecDirect("delete from Ac");
    for (const auto& r : c.rows) AddVoucher(r.date, r.dayNo, r.monNo, r.coNo);
    // The rows were replaced by direct SQL, so the open table has to be read again before the
    // insert.
    dm->Ac_.Refresh();
    dm->Ac_.Insert();
    EXPECT_EQ(Str("CoNo"), "1");
    EXPECT_EQ(Str("Tp"), "A");
    EXPECT_EQ(Str(FldAcDate), kJan5);
    EXPECT_EQ(Int(FldAcDayNo), c.day);
    EXPECT_EQ(Int(FldAcMonNo), c.month);
    dm->Ac_.Post();
    // The proposed numbers must be the stored ones when nobody else has posted in between. The
    // year and month is not set by the test; it follows from the date.
    EXPECT_EQ(Count("select count(*) from Ac where 傳票日期 = ? and 傳票日張 = ? and 傳票月張 = ? and 傳票年月 = ?",
                    {kJan5, c.day, c.month, " 11301"}),
              1);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AcDmTest, NewVoucherStampsItsDefaults) {
  OpenVouchers();
  window.dayText = "113.1.5";
  AcInputTp = "I";
  LoginId = "amy";
  // The totals are equal, so the insert gives no unbalanced warning, and not zero, so that the
  // reset can be seen.
  dm->LastAcDebit = 5;
  dm->LastAcCredit = 5;
  dm->Ac_.Insert();
  EXPECT_EQ(Str(FldAcDate), kJan5);
  EXPECT_EQ(Str("InputTp"), "I");
  EXPECT_EQ(Str(FldUser), "amy");
  EXPECT_EQ(Str(FldInputDate), TodayYmd);
  EXPECT_EQ(Str(FldInputTime), NowTime);
  EXPECT_EQ(dm->LastAcDebit, 0);
  dm->Ac_.Cancel();

  // Month 13 makes the start date invalid. The insert itself is refused and the table is back in
  // browse state, with no half-filled voucher to cancel.
  window.dayText = "113.13.5";
  EXPECT_THROW(dm->Ac_.Insert(), db::EAbort);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Wrong Date [113.13.5]"});
  EXPECT_EQ(dm->Ac_.State(), db::DataSetState::Browse);
  LoginId.clear();
}

TEST_F(AcDmTest, EditedVoucherKeepsOrTakesNumbersAndCarriesThemIntoItsEntries) {
  // Voucher A (Jan 5, 1, month no 1) is edited; B, C and D hold the numbers around it.
  struct Case {
    const char* name;
    std::string newDate;  // "" keeps the date
    int newDayNo;         // 0 keeps the number
    std::string dateKey;  // where A ends
    int day, month;
    std::string ym;
  };
  // Numbers are kept unless they clash at the target. On January 6 number 1 is taken, so A becomes
  // 2, but its month number stays 1 because the month is the same. On February 3 both are taken
  // and become 2 and 2. On February 10 day number 1 is free and kept, while month number 1 is used
  // by February 3 and becomes 2.
  const Case cases[] = {
      {"untouched", "", 0, kJan5, 1, 1, " 11301"},
      {"to a free date", "1130107", 0, kJan7, 1, 1, " 11301"},
      {"to a date where its number is taken", "1130106", 0, kJan6, 2, 1, " 11301"},
      {"into a month where both are taken", "1130203", 0, kFeb3, 2, 2, " 11302"},
      {"into a month on a free date", "1130210", 0, kFeb10, 1, 2, " 11302"},
      {"onto a taken number", "", 2, kJan5, 10, 1, " 11301"},  // 9 came meanwhile
      {"onto a free number", "", 5, kJan5, 5, 1, " 11301"},
  };
  OpenVouchers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same rows, since the one before moved voucher A and its entries.
    Data().ExecDirect("delete from Ac");
    Data().ExecDirect("delete from AcChkr");
    AddVoucher(kJan5, 1, 1);
    AddVoucher(kJan5, 2, 2);
    AddVoucher(kJan6, 1, 3);
    AddVoucher(kFeb3, 1, 1);
    AddEntry(kJan5, 1, 1, 1);
    AddEntry(kJan5, 1, 2, 1);
    // This entry belongs to the voucher of January 6 and must keep its key in every case, even
    // when A moves to that same date.
    AddEntry(kJan6, 1, 1, 3);
    dm->Ac_.Refresh();
    ASSERT_TRUE(FindVoucher(kJan5, 1));
    // The edit starts before the rival voucher 9 is added. A new number must therefore come from
    // the table as it is at post: moving onto the taken 2 gives 10, not 3.
    dm->Ac_.Edit();
    // Added meanwhile by another workstation: it changes nothing of an edit that keeps its key.
    AddVoucher(kJan5, 9, 9);
    dm->Ac_.FieldByName(FldNote).SetAsString("edited");
    // The date goes in before the day number and through the typed route, so its conversion runs
    // as it would for a user.
    if (!c.newDate.empty()) dm->Ac_.FieldByName(FldAcDate).SetText(c.newDate);
    if (c.newDayNo) dm->Ac_.FieldByName(FldAcDayNo).SetAsInteger(c.newDayNo);
    dm->Ac_.Post();
    EXPECT_EQ(Count("select count(*) from Ac where 摘要 = 'edited' and 傳票日期 = ? and 傳票日張 = ? and 傳票年月 = ? "
                    "and 傳票月張 = ?",
                    {c.dateKey, c.day, c.ym, c.month}),
              1);
    // Both entries of A must carry the new date, day number, year and month, and month number. The
    // header alone would pass the check above.
    EXPECT_EQ(Count("select count(*) from AcChkr where 傳票日期 = ? and 傳票日張 = ? and 傳票年月 = ? and 傳票月張 = ?",
                    {c.dateKey, c.day, c.ym, c.month}),
              2);
    EXPECT_EQ(Count("select count(*) from AcChkr"), 3);
    EXPECT_EQ(Count("select count(*) from AcChkr where 傳票日期 = ? and 傳票日張 = 1 and 傳票月張 = 3", {kJan6}), 1);
    // The open detail table must show the two entries under the new key, so it has followed the
    // header after the post.
    EXPECT_EQ(dm->AcChkr_.RecordCount(), 2);
  }
  EXPECT_TRUE(Messages().empty());
}

// A voucher finds its own stored row under the key it returns to. Taking that row for a clash
// would renumber it from 2 to 3.
TEST_F(AcDmTest, EditBackOntoItsOwnKeyKeepsItsNumbers) {
  AddVoucher(kJan5, 1, 1);
  AddVoucher(kJan5, 2, 2);
  AddVoucher(kJan6, 1, 3);
  OpenVouchers();
  ASSERT_TRUE(FindVoucher(kJan5, 2));
  dm->Ac_.Edit();
  dm->Ac_.FieldByName(FldAcDate).SetText("1130106");
  dm->Ac_.FieldByName(FldAcDate).SetText("1130105");
  dm->Ac_.Post();
  EXPECT_EQ(Count("select count(*) from Ac where 傳票日期 = ? and 傳票日張 = 2 and 傳票月張 = 2", {kJan5}), 1);
  EXPECT_EQ(Count("select count(*) from Ac"), 3);
}

// The lock date is inclusive: January 31 itself is refused and February 1 is the first open day. A
// move is judged by its new date, as the voucher starts from February 15, which is open.
TEST_F(AcDmTest, LockDateRefusesVouchersOnAndBeforeItAndAllowsTheNextDay) {
  const std::string before = " 1130130", on = " 1130131", next = " 1130201";
  LockAcYmd = on;
  const std::string lockMsg = "已鎖住  1130131 以前的傳票";
  enum Op { Insert, Edit, Delete, Move, TypedInto };
  struct Case {
    Op op;
    std::string date;
    bool refused;
  };
  const Case cases[] = {
      {Insert, before, true}, {Insert, on, true},   {Insert, next, false}, {Edit, before, true},
      {Edit, on, true},       {Edit, next, false},  {Delete, before, true}, {Delete, on, true},
      {Delete, next, false},  {Move, before, true}, {Move, on, true},      {Move, next, false},
      {TypedInto, on, true},  {TypedInto, next, false},
  };
  OpenVouchers();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + c.date);
    Data().ExecDirect("delete from Ac");
    // Every case starts with four vouchers: one on each of the three dates under test and one on
    // February 15 as the source of the moves.
    for (const auto& d : {before, on, next}) AddVoucher(d, 1, 1);
    AddVoucher(" 1130215", 1, 2);
    dm->Ac_.Refresh();
    ClearMessages();
    bool refused = false;
    // Just EAbort counts as a refusal. Another exception type, such as a database error, leaves
    // the test as a failure instead of passing for a lock.
    try {
      switch (c.op) {
        case Insert:
          // Both the ledger's day and the text in the window are set, so that the insert starts on
          // the date under test.
          TransDay = c.date;
          window.dayText = c.date;
          dm->Ac_.Insert();
          dm->Ac_.Post();
          break;
        case Edit:
          ASSERT_TRUE(FindVoucher(c.date, 1));
          dm->Ac_.Edit();
          dm->Ac_.Post();
          break;
        case Delete:
          ASSERT_TRUE(FindVoucher(c.date, 1));
          dm->Ac_.Delete();
          break;
        case Move:
          ASSERT_TRUE(FindVoucher(" 1130215", 1));
          dm->Ac_.Edit();
          dm->Ac_.FieldByName(FldAcDate).SetText(c.date);
          dm->Ac_.Post();
          break;
        case TypedInto:  // started on an open date, then dated into the lock before the post
          TransDay = " 1130215";
          window.dayText = " 1130215";
          dm->Ac_.Insert();
          dm->Ac_.FieldByName(FldAcDate).SetText(c.date);
          dm->Ac_.Post();
          break;
      }
    } catch (const db::EAbort&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(Messages(), c.refused ? std::vector<std::string>{lockMsg} : std::vector<std::string>{});
    // Insert, Edit and Delete are refused before the table leaves browse state. Move and TypedInto
    // fail only at the post, which leaves the table in edit or insert state.
    if (refused && (c.op == Insert || c.op == Edit || c.op == Delete)) {
      EXPECT_EQ(dm->Ac_.State(), db::DataSetState::Browse);
    }
    // Covers the refused Move and TypedInto cases, whose pending change must go before the next
    // case refreshes the table.
    if (dm->Ac_.State() != db::DataSetState::Browse) dm->Ac_.Cancel();
    // From four seeded vouchers, an accepted insert makes five and an accepted delete three. Moves
    // and edits keep four, as does a refusal of any kind.
    EXPECT_EQ(Count("select count(*) from Ac"), c.op == Insert || c.op == TypedInto ? (c.refused ? 4 : 5)
                                                : c.op == Delete                    ? (c.refused ? 4 : 3)
                                                                                    : 4);
    // The total cannot tell an accepted move from a refused one, so the source date is counted:
    // one voucher left there means that nothing moved.
    if (c.op == Move) {
      EXPECT_EQ(Count("select count(*) from Ac where 傳票日期 = ' 1130215'"), c.refused ? 1 : 0);
    }
  }
}

// Switching the rules off opens up editing inside the locked period, but not adding or deleting
// vouchers there.
TEST_F(AcDmTest, LockDateStillGuardsInsertsAndDeletesWithTheRulesOff) {
  LockAcYmd = " 1130131";
  AddVoucher(" 1130120", 1, 1);
  OpenVouchers();
  RulesOn = false;
  TransDay = " 1130120";
  window.dayText = " 1130120";
  EXPECT_THROW(dm->Ac_.Insert(), db::EAbort);
  // The insert starts on February 1, an open day, so that the lock check at post is reached. The
  // date is then set back to January 15.
  TransDay = " 1130201";
  window.dayText = " 1130201";
  dm->Ac_.Insert();
  dm->Ac_.FieldByName(FldAcDate).SetAsString(" 1130115");
  EXPECT_THROW(dm->Ac_.Post(), db::EAbort);
  dm->Ac_.Cancel();
  ASSERT_TRUE(FindVoucher(" 1130120", 1));
  EXPECT_THROW(dm->Ac_.Delete(), db::EAbort);
  // Editing is a rule the switch turns off.
  dm->Ac_.Edit();
  dm->Ac_.FieldByName(FldNote).SetAsString("repaired");
  dm->Ac_.Post();
  RulesOn = true;
  // The three messages belong to the refused insert, post and delete; the repaired voucher adds
  // none.
  EXPECT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Count("select count(*) from Ac where 摘要 = 'repaired'"), 1);
}

TEST_F(AcDmTest, PostChecksCompanyAndAccountSetBeforeTheDate) {
  struct Case {
    const char* coNo;
    const char* tp;
    const char* date;
    std::string message;
  };
  // The first two rows also carry the bad date x, yet the message names the company or the account
  // set, which shows that those are checked first. The text 11 gets the message of the post check,
  // while 1131399 has the full length and fails as a date.
  const Case cases[] = {
      {"2", "A", "x", "公司別 [2] <> [1]"},
      {"1", "B", "x", "帳別 [B] <> [A]"},
      {"1", "A", "11", "Ac_BeforePost : 傳票日期 錯誤:[11]"},
      {"1", "A", "1131399", "Wrong Date [1131399]"},
  };
  OpenVouchers();
  window.dayText = "1130105";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ClearMessages();
    dm->Ac_.Insert();
    dm->Ac_.FieldByName("CoNo").SetAsString(c.coNo);
    dm->Ac_.FieldByName("Tp").SetAsString(c.tp);
    dm->Ac_.FieldByName(FldAcDate).SetAsString(c.date);
    EXPECT_THROW(dm->Ac_.Post(), db::EAbort);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(dm->Ac_.State(), db::DataSetState::Insert);  // left for the user to correct
    dm->Ac_.Cancel();
  }
  dm->Ac_.Insert();
  dm->Ac_.FieldByName(FldAcDayNo).SetAsInteger(-1);
  // Messages are cleared after the insert, so the one expected below can come only from the post.
  ClearMessages();
  EXPECT_THROW(dm->Ac_.Post(), db::EAbort);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ac_BeforePost : 傳票日張 [-1] 錯誤"});
  dm->Ac_.Cancel();
  EXPECT_EQ(Count("select count(*) from Ac"), 0);
}

// The warning is about the totals of the last posted voucher, remembered in LastAcDebit and
// LastAcCredit, and is given at the next insert.
TEST_F(AcDmTest, WarnsOnceAboutAnUnbalancedPreviousVoucher) {
  AddVoucher(kJan5, 1, 1, "1", "A", 100, 90);
  AddVoucher(kJan5, 2, 2, "1", "A", 50, 50);
  OpenVouchers();
  window.dayText = "1130105";
  // Posting any change is enough to make a voucher the previous one. The note is touched so that
  // there is something to post.
  auto editAndPost = [&](int dayNo) {
    ASSERT_TRUE(FindVoucher(kJan5, dayNo));
    dm->Ac_.Edit();
    dm->Ac_.FieldByName(FldNote).SetAsString("x");
    dm->Ac_.Post();
  };
  editAndPost(1);
  // Voucher 1 has 100 against 90, so the insert warns. It still goes through and proposes 3, the
  // next number after 1 and 2.
  dm->Ac_.Insert();
  EXPECT_EQ(Messages(), std::vector<std::string>{"前一張傳票 借貸未平, 請檢查"});
  EXPECT_EQ(dm->Ac_.State(), db::DataSetState::Insert);
  EXPECT_EQ(Int(FldAcDayNo), 3);
  dm->Ac_.Cancel();
  // The first insert has used up the remembered totals, so a second one stays silent although
  // voucher 1 is still unbalanced.
  dm->Ac_.Insert();
  EXPECT_EQ(Messages().size(), 1u);
  dm->Ac_.Cancel();
  // Voucher 2 balances at 50 and 50, so the message count stays at one.
  editAndPost(2);
  dm->Ac_.Insert();
  dm->Ac_.Cancel();
  EXPECT_EQ(Messages().size(), 1u);
  // After a delete, the totals are those of the header that became current.
  ASSERT_TRUE(FindVoucher(kJan5, 1));
  dm->Ac_.Delete();
  EXPECT_EQ(dm->LastAcDebit, 50);
  // This removes the last header. With none left to become current, both totals fall back to zero.
  dm->Ac_.Delete();
  EXPECT_EQ(dm->LastAcDebit, 0);
  EXPECT_EQ(dm->LastAcCredit, 0);
}

TEST_F(AcDmTest, ChangedVoucherKeyIsCarriedIntoEveryHolder) {
  // Voucher (Jan 5, 1) and a control voucher (Jan 5, 2) whose rows must not move.
  auto seed = [&] {
    // The seed runs three times in this test, so it first empties every table it fills.
    for (const char* t : {"Ac", "AcChkr", "TktRel", "Inv", "PaidRec", "Io", "IoChkr"})
      Data().ExecDirect(std::string("delete from ") + t);
    AddVoucher(kJan5, 1, 1);
    AddVoucher(kJan5, 2, 2);
    AddVoucher(kJan6, 1, 3);
    // Day 1 is the voucher that moves and day 2 the control. Both get the same set of rows, so an
    // update that forgot the day number would move the control too.
    for (int day : {1, 2}) {
      AddEntry(kJan5, day, 1);
      AddEntry(kJan5, day, 2);
      Data().ExecDirect("insert into TktRel (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 票據號碼, 金額別, 傳票日期, 傳票日張, "
                        "傳票項號) values ('1','A',' 1130101',?,1,?,'票收',?,?,1)",
                        {day, "T" + std::to_string(day), kJan5, day});
      Data().ExecDirect("insert into Inv (CoNo, Tp, InvNo, AcDate, AcDayNo, AcItemNo) values ('1','A',?,?,?,1)",
                        {"AB" + std::to_string(day), kJan5, day});
      // PaidRec can name a voucher in two places. This row points at it by AcDate and AcDayno, the
      // next one by PaidDate and PaidDayno, each with a fixed other key, so both carries are
      // checked apart.
      Data().ExecDirect("insert into PaidRec (Cono, Tp, AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno) "
                        "values ('1','A',?,?,1,' 1130110',1,1)",
                        {kJan5, day});
      Data().ExecDirect("insert into PaidRec (Cono, Tp, AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno) "
                        "values ('1','A',' 1121201',1,1,?,?,2)",
                        {kJan5, day});
      Data().ExecDirect("insert into Io (CoNo, Tp, 憑單日期, 憑單日張, AcDate, AcDayno) values ('1','A',' 1130101',?,?,?)",
                        {day, kJan5, day});
      Data().ExecDirect("insert into IoChkr (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 傳票日期, 傳票日張, 傳票項號) "
                        "values ('1','A',' 1130101',?,1,?,?,1)",
                        {day, kJan5, day});
    }
  };
  // Rows of each holder that point at (date, dayNo).
  auto holders = [&](const std::string& date, int dayNo) {
    // The same date and day number are bound to all seven counts, though the columns have
    // different names from table to table.
    const std::vector<db::Value> k{date, dayNo};
    return std::vector<int64_t>{
        Count("select count(*) from AcChkr where 傳票日期 = ? and 傳票日張 = ?", k),
        Count("select count(*) from TktRel where 傳票日期 = ? and 傳票日張 = ?", k),
        Count("select count(*) from Inv where AcDate = ? and AcDayNo = ?", k),
        Count("select count(*) from PaidRec where AcDate = ? and AcDayno = ?", k),
        Count("select count(*) from PaidRec where PaidDate = ? and PaidDayno = ?", k),
        Count("select count(*) from Io where AcDate = ? and AcDayno = ?", k),
        Count("select count(*) from IoChkr where 傳票日期 = ? and 傳票日張 = ?", k),
    };
  };
  // Two entries and one row in each other place, in the order of the list above. A single
  // comparison thus shows which holder was missed.
  const std::vector<int64_t> full{2, 1, 1, 1, 1, 1, 1}, none(7, 0);

  seed();
  OpenVouchers();
  ASSERT_TRUE(FindVoucher(kJan5, 1));
  dm->Ac_.Edit();
  dm->Ac_.FieldByName(FldAcDate).SetText("1130106");  // day 1 is taken there: becomes 2
  dm->Ac_.Post();
  EXPECT_EQ(holders(kJan6, 2), full);
  EXPECT_EQ(holders(kJan5, 1), none);
  // The control voucher shares the old date, so this fails if the carry went by date alone.
  EXPECT_EQ(holders(kJan5, 2), full);

  // A holder that cannot take the new key fails the post as a whole: nothing moves.
  seed();
  // Day number 2 is still free among the headers of January 6, so the post picks it. The carried
  // entry 1 then meets this row under the same key.
  AddEntry(kJan6, 2, 1);  // an orphan entry already under the new key
  dm->Ac_.Refresh();
  ASSERT_TRUE(FindVoucher(kJan5, 1));
  dm->Ac_.Edit();
  dm->Ac_.FieldByName(FldAcDate).SetText("1130106");
  EXPECT_THROW(dm->Ac_.Post(), db::EDatabaseError);
  EXPECT_EQ(dm->Ac_.State(), db::DataSetState::Edit);
  // The failed post leaves the edit open, so it is cancelled before the stored rows are compared.
  dm->Ac_.Cancel();
  EXPECT_EQ(holders(kJan5, 1), full);
  // The header must be back under its old key as well as the holders, so its own update and theirs
  // have to share one transaction.
  EXPECT_EQ(Count("select count(*) from Ac where 傳票日期 = ? and 傳票日張 = 1", {kJan5}), 1);
  EXPECT_EQ(Count("select count(*) from Ac where 傳票日期 = ? and 傳票日張 = 2", {kJan6}), 0);

  // With the headers made the entries' master (as the company switch does), the entries move
  // by the key cascade and the other holders all the same.
  seed();
  // The company switch is imitated by hand: the flag and the detail link are set together, and
  // both are undone at the end of the test.
  dm->Ac_.isMaster = true;
  dm->Ac_.Details[0] = &dm->AcChkr_;
  dm->Ac_.Refresh();
  ASSERT_TRUE(FindVoucher(kJan5, 1));
  dm->Ac_.Edit();
  dm->Ac_.FieldByName(FldAcDate).SetText("1130203");
  dm->Ac_.Post();
  // February has no vouchers in this seed, so the header keeps day number 1 and month number 1.
  EXPECT_EQ(holders(kFeb3, 1), full);
  EXPECT_EQ(holders(kJan5, 1), none);
  // Besides the key, the year and month and the month number must reach the entries, which a
  // cascade of the key fields alone would leave behind.
  EXPECT_EQ(Count("select count(*) from AcChkr where 傳票年月 = ' 11302' and 傳票月張 = 1"), 2);
  dm->Ac_.isMaster = false;
  dm->Ac_.Details[0] = nullptr;
}

TEST_F(AcDmTest, NextNumbersForTheCopyDialog) {
  // Day numbers 1 and 3 on January 5 make the next one 4. The month number counts January 6 as
  // well, where 7 is the highest, so it becomes 8. The row of company 2 is ignored.
  AddVoucher(kJan5, 1, 4);
  AddVoucher(kJan5, 3, 6);
  AddVoucher(kJan6, 1, 7);
  AddVoucher(kJan5, 1, 1, "2");
  AddEntry(kJan5, 3, 1);
  AddEntry(kJan5, 3, 4);
  int day = 0, mon = 0, item = 0;
  std::string ym;
  dm->NextAcNumbers(kJan5, day, ym, mon);
  EXPECT_EQ(day, 4);
  EXPECT_EQ(mon, 8);
  EXPECT_EQ(ym, " 11301");
  EXPECT_TRUE(dm->AcF_.Active());
  // The call leaves AcF_ open and narrowed to the vouchers of January 5 in company 1, which are
  // two.
  EXPECT_EQ(dm->AcF_.RecordCount(), 2);
  // A month without vouchers starts both numbers at 1, and the year and month is returned even so.
  dm->NextAcNumbers(" 1130301", day, ym, mon);
  EXPECT_EQ(std::make_tuple(day, mon, ym), std::make_tuple(1, 1, std::string(" 11303")));
  // Item numbers follow the same rule: entries 1 and 4 give 5, and a voucher without entries gives
  // 1.
  dm->NextAcItemNo(kJan5, 3, item);
  EXPECT_EQ(item, 5);
  dm->NextAcItemNo(kJan5, 1, item);
  EXPECT_EQ(item, 1);
}

TEST_F(AcDmTest, HeaderRowChangeUpdatesTheLedgerWindow) {
  AddVoucher(kJan5, 1, 1);
  // The update runs before the second voucher is added, so just January 5 gets the input kind O.
  // The two rows then select different index values, 1 and 2.
  Data().ExecDirect("update Ac set InputTp = 'O'");
  AddVoucher(kJan6, 1, 2);
  OpenVouchers();
  EXPECT_EQ(window.repaints, 0);  // the window is not ready yet
  // Two conditions must hold before a row change reaches the window: the form is ready and the
  // header grid has the focus. They are switched on one at a time to show that the first is not
  // enough.
  TransFormReady = true;
  dm->Ac_.First();
  EXPECT_EQ(window.repaints, 0);  // the header grid has not the focus
  window.headerFocused = true;
  dm->Ac_.First();
  EXPECT_EQ(dm->CurAcDate, kJan5);
  EXPECT_EQ(window.index, 1);
  EXPECT_EQ(window.handlerRuns, 1);
  EXPECT_GT(window.repaints, 0);
  const int runs = window.handlerRuns;
  dm->Ac_.First();
  EXPECT_EQ(window.handlerRuns, runs);  // same kind: the handler does not run again
  dm->Ac_.Next();
  EXPECT_EQ(dm->CurAcDate, kJan6);
  EXPECT_EQ(window.index, 2);
  dm->Ac_.Edit();
  dm->Ac_.FieldByName(FldAcDate).SetText("1130107");
  EXPECT_EQ(dm->CurAcDate, kJan6);  // not while editing
  dm->Ac_.Cancel();

  // The handler is attached by hand, so that moving through the journal table reaches the window's
  // repaint.
  dm->DailyDs.OnDataChange = [this](db::DataSource& s, db::Field* f) { dm->DailyDsDataChange(s, f); };
  dm->Daily_.SetIndexFieldNames("CoNo;Tp;傳票日期");
  AddEntry(kJan5, 1, 1);
  AddEntry(kJan6, 1, 1);
  dm->Daily_.Open();
  // The count is taken after opening, so that repaints caused by the opening itself do not hide a
  // missing one on Next.
  const int before = window.journalRepaints;
  dm->Daily_.Next();
  EXPECT_GT(window.journalRepaints, before);
}
