// Journal entry rules on real tables: the first entry creating its voucher, defaults and
// item numbers, post checks, header totals, the live chart balance and the lock date.
#include "data/AcChkrFieldRules.h"
#include "data/EraseForm.h"
#include "tests/data/acrules/Fixture.h"
#include "tests/fixtures/OtherWorkstation.h"

namespace {

std::string Str(const db::DataSet& ds, const std::string& f) { return ds.FieldByName(f).AsString(); }
// Narrowed to int so that the result compares with plain int literals and can be handed on as a
// key part.
int Int(const db::DataSet& ds, const std::string& f) { return static_cast<int>(ds.FieldByName(f).AsInteger()); }

}  // namespace

// Starting an entry without a voucher runs through both tables: the voucher is built and posted
// first, because the entry copies its key from it. The month field is the date without its day, so
// " 1130105" gives " 11301".
TEST_F(RulesTest, FirstEntryCreatesItsVoucherAndTakesItsDefaults) {
  window.noteAuto = true;
  window.autoLeft = true;
  AcInputTp = "I";
  ASSERT_TRUE(dm->Ac_.IsEmpty());
  dm->AcChkr_.Insert();
  // The voucher was made from the date box and posted before the entry started.
  EXPECT_EQ(Scalar("select count(*) from Ac").AsInteger(), 1);
  EXPECT_EQ(Str(dm->Ac_, FldAcDate), kJan5);
  EXPECT_EQ(Int(dm->Ac_, FldAcDayNo), 1);
  const auto& e = dm->AcChkr_;
  EXPECT_EQ(Str(e, FldCoNo), "1");
  EXPECT_EQ(Str(e, FldTp), "A");
  EXPECT_EQ(Str(e, FldAcDate), kJan5);
  EXPECT_EQ(Int(e, FldAcDayNo), 1);
  EXPECT_EQ(Str(e, FldAcYm), " 11301");
  EXPECT_EQ(Int(e, FldAcMonNo), 1);
  EXPECT_EQ(Int(e, FldAcItemNo), 1);
  EXPECT_EQ(Str(e, "InputTp"), "I");
  EXPECT_EQ(Str(e, FldUser), "amy");
  EXPECT_EQ(Str(e, FldInputDate), TodayYmd);
  // One move to the first column is expected for the one entry started so far, with autoLeft
  // ticked.
  EXPECT_EQ(window.firstColumnMoves, 1);
  SetEntry("1101", "借", 100);
  dm->AcChkr_.Post();

  // The voucher's summary becomes the next entry's when 預設分錄摘要 is ticked.
  dm->Ac_.Edit();
  // Ac_ is left in edit state, so the select below can find this text only if starting the entry
  // has posted the voucher.
  dm->Ac_.FieldByName(FldNote).SetAsString("offering");
  dm->AcChkr_.Insert();  // posts the pending voucher first
  EXPECT_EQ(Scalar("select 摘要 from Ac").AsString(), "offering");
  EXPECT_EQ(Str(dm->AcChkr_, FldNote), "offering");
  EXPECT_EQ(Int(dm->AcChkr_, FldAcItemNo), 2);
  dm->AcChkr_.Cancel();
  EXPECT_TRUE(Messages().empty());
}

// The number is worked out twice, as a proposal when the entry starts and again when it is posted,
// since another user may store an entry in between.
TEST_F(RulesTest, ItemNumberIsTheHighestOfTheVoucherPlusOneAndIsTakenAgainAtPost) {
  NewVoucher();
  struct Case {
    const char* name;
    std::vector<int> items;  // stored entries of the voucher
    int expected;
  };
  // Gaps are not filled: 1, 2, 7 gives 8. Numbers beyond the ceiling do not count towards the
  // highest, so with 3, 20000 and 25000 stored the next number is 3 + 1 = 4.
  const Case cases[] = {{"none", {}, 1}, {"gaps", {1, 2, 7}, 8}, {"beyond the ceiling", {3, 20000, 25000}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data().ExecDirect("delete from AcChkr");
    // An entry of another voucher and of another company do not count.
    Data().ExecDirect("insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號) values ('1','A',?,2,50)", {kJan5});
    // Were these rows counted, the results would be 51 or 61 instead of the expected numbers.
    Data().ExecDirect("insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號) values ('2','A',?,1,60)", {kJan5});
    for (int i : c.items)
      Data().ExecDirect("insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號) values ('1','A',?,1,?)", {kJan5, i});
    // The rows were changed by SQL behind the cursor's back, so it is refreshed before the next
    // entry starts.
    dm->AcChkr_.Refresh();
    dm->AcChkr_.Insert();
    EXPECT_EQ(Int(dm->AcChkr_, FldAcItemNo), c.expected);
    dm->AcChkr_.Cancel();
  }
  // Another workstation took the proposed number meanwhile: the post takes the next one.
  dm->AcChkr_.Insert();
  // The rows of the last case are still stored, so the proposal is 4. The direct insert then takes
  // 4, and the post has to end on 5. The order matters: the rival row must arrive after Insert and
  // before Post.
  const int proposed = Int(dm->AcChkr_, FldAcItemNo);
  Data().ExecDirect("insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號) values ('1','A',?,1,?)", {kJan5, proposed});
  SetEntry("1101", "借", 10);
  dm->AcChkr_.Post();
  EXPECT_EQ(Int(dm->AcChkr_, FldAcItemNo), proposed + 1);
  EXPECT_EQ(Scalar("select 金額 from AcChkr where 傳票項號 = :i", {proposed + 1}).AsFloat(), 10);
}

// Each case starts from a valid entry and spoils one field, so exactly one message is due. A
// refusal raises EAbort and leaves the entry in insert state with its input intact. Count and
// totals stay at zero, which shows that the checks come before anything is stored or added to the
// header.
TEST_F(RulesTest, PostChecksRefuseWithTheirMessages) {
  NewVoucher();
  struct Case {
    const char* name;
    std::function<void(db::DataSet&)> change;
    std::string message;
  };
  // Two date checks are told apart: "11301" is too short and gets the message of the post check,
  // while " 1131305" has the full length but names month 13 and gets the one for a wrong date.
  const Case cases[] = {
      {"company", [](db::DataSet& e) { e.FieldByName(FldCoNo).SetAsString("2"); }, "公司別 [2] <> [1]"},
      {"account set", [](db::DataSet& e) { e.FieldByName(FldTp).SetAsString("B"); }, "帳別 [B] <> [A]"},
      {"blank account", [](db::DataSet& e) { e.FieldByName(FldAcNo).SetAsString("  "); }, "科目空白"},
      {"short date", [](db::DataSet& e) { e.FieldByName(FldAcDate).SetAsString("11301"); },
       "AcChkr_BeforePost: 傳票日期 錯誤:[11301]"},
      {"wrong date", [](db::DataSet& e) { e.FieldByName(FldAcDate).SetAsString(" 1131305"); }, "Wrong Date [ 1131305]"},
      {"day number", [](db::DataSet& e) { e.FieldByName(FldAcDayNo).SetAsInteger(-1); }, "傳票日張 [-1] 錯誤"},
      {"item number", [](db::DataSet& e) { e.FieldByName(FldAcItemNo).SetAsInteger(0); },
       "AcChkr_BeforePost: 傳票項號 [0] 錯誤"},
      {"blank side", [](db::DataSet& e) { e.FieldByName(FldDrCr).SetAsString(""); }, "AcChkr_BeforePost: 借貸 [] 錯誤"},
      {"unknown side", [](db::DataSet& e) { e.FieldByName(FldDrCr).SetAsString("X"); }, "AcChkr_BeforePost: 借貸 [X] 錯誤"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    dm->AcChkr_.Insert();
    SetEntry("1101", "借", 1000);
    c.change(dm->AcChkr_);
    EXPECT_THROW(dm->AcChkr_.Post(), db::EAbort);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(dm->AcChkr_.State(), db::DataSetState::Insert);
    dm->AcChkr_.Cancel();
    EXPECT_EQ(Scalar("select count(*) from AcChkr").AsInteger(), 0);
    EXPECT_EQ(Totals(), std::make_pair(0.0, 0.0));
  }
  // "D" is the debit side.
  PostEntry("1101", "D", 70);
  // The letter counts as 借 both in the header total and in the entry's own debit column.
  EXPECT_EQ(Totals(), std::make_pair(70.0, 0.0));
  EXPECT_EQ(Scalar("select 借方金額 from AcChkr").AsFloat(), 70);
}

TEST_F(RulesTest, HeaderTotalsFollowEveryPostAndDelete) {
  // The steps build on one another and must run in the listed order; debit and credit are the
  // voucher's totals once act has run.
  struct Step {
    const char* name;
    std::function<void(RulesTest&)> act;
    double debit, credit;
  };
  // In the first case the debit total goes 1000, 0, 0, 500, 800, and the credit total 0, 1000, 0,
  // 0, 0: the change of side moves the amount across, the delete takes it off, and the last edit
  // adds 800 - 500 = 300.
  struct Case {
    int decimals;
    double a, b, c;  // amounts: first entry, then one edited from b to c
  };
  const Case cases[] = {{0, 1000, 500, 800}, {2, 1000.25, 500.1, 800.45}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.decimals);
    RoundMnyd = k.decimals;
    SetMoneyFormat(k.decimals);
    // Both tables are emptied by SQL, so Ac_ is refreshed before the new voucher; otherwise its
    // cursor could still show the one just deleted.
    Data().ExecDirect("delete from Ac");
    Data().ExecDirect("delete from AcChkr");
    dm->Ac_.Refresh();
    NewVoucher();
    ClearMessages();  // the previous case left an unbalanced voucher
    // The expected total is built as b plus the rounded difference: with two decimals 800.45 -
    // 500.1 gives 300.35, and 500.1 + 300.35 is the new total.
    const double diff = RoundDecimals(k.c - k.b, k.decimals);
    const Step steps[] = {
        {"debit", [&](RulesTest& t) { t.PostEntry("1101", "借", k.a); }, k.a, 0},
        {"to credit", [](RulesTest& t) { t.EditEntry([](db::DataSet& e) { e.FieldByName(FldDrCr).SetAsString("貸"); }); },
         0, k.a},
        {"deleted", [](RulesTest& t) { t.dm->AcChkr_.Delete(); }, 0, 0},
        {"second", [&](RulesTest& t) { t.PostEntry("1101", "借", k.b); }, k.b, 0},
        {"edited", [&](RulesTest& t) { t.EditEntry([&](db::DataSet& e) { e.FieldByName(FldMny).SetAsFloat(k.c); }); },
         k.b + diff, 0},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.name);
      s.act(*this);
      const auto [debit, credit] = Totals();
      EXPECT_DOUBLE_EQ(debit, s.debit);
      EXPECT_DOUBLE_EQ(credit, s.credit);
      // The stored total must itself be rounded: rounding it once more may not change it, so no
      // binary remainder builds up over several posts.
      EXPECT_EQ(debit, RoundDecimals(debit, k.decimals));
      // The header on screen and the unbalanced-voucher memory show what was stored.
      EXPECT_DOUBLE_EQ(dm->Ac_.FieldByName(FldDebitMny).AsFloat(), s.debit);
      EXPECT_DOUBLE_EQ(dm->Ac_.FieldByName(FldCreditMny).AsFloat(), s.credit);
      EXPECT_DOUBLE_EQ(dm->LastAcDebit, s.debit);
    }
    // The entry carries its amount in the column of its side.
    EXPECT_DOUBLE_EQ(dm->AcChkr_.FieldByName(FldDebitMny).AsFloat(), k.c);
    EXPECT_EQ(dm->AcChkr_.FieldByName(FldCreditMny).AsFloat(), 0);
    // Any message left over is reported with its text, which says more than a failed check for an
    // empty list.
    for (const auto& m : Messages()) ADD_FAILURE() << m;
  }
}

// The header holds its own copy of the totals while it is being edited. If the entry's post
// changed only the stored row, posting the header afterwards would write the old tax of 50 back
// over the new 40.
TEST_F(RulesTest, TaxTotalAndAPendingHeaderEdit) {
  NewVoucher();
  PostEntry("6101", "借", 1000, 50);
  PostEntry("1101", "貸", 1050);
  EXPECT_EQ(Scalar("select Tax from Ac").AsFloat(), 50);
  // A header being edited while an entry posts keeps the new totals when it is posted.
  dm->Ac_.Edit();
  dm->Ac_.FieldByName(FldNote).SetAsString("rent");
  // The tax is on the first entry, while the cursor still stands on the second, just posted.
  dm->AcChkr_.First();
  EditEntry([](db::DataSet& e) { e.FieldByName("Tax").SetAsFloat(40); });
  dm->Ac_.Post();
  EXPECT_EQ(Scalar("select Tax from Ac").AsFloat(), 40);
  EXPECT_EQ(Totals(), std::make_pair(1000.0, 1050.0));
  EXPECT_EQ(Scalar("select 修改者 from Ac").AsString(), "amy");
}

// With RulesOn false no item number is proposed, a blank account and the side "?" are accepted,
// and the 5 does not reach the totals. The delete still corrects them: removing item 1 takes its
// 300 off and leaves 0.
TEST_F(RulesTest, RulesOffSkipPostRulesButNotTheDeleteCorrection) {
  NewVoucher();
  PostEntry("1101", "借", 300);
  RulesOn = false;
  dm->AcChkr_.Insert();
  EXPECT_EQ(Int(dm->AcChkr_, FldAcItemNo), 0);
  SetEntry("", "?", 5);
  // No number was proposed, so the test gives one itself; it differs from item 1, which is already
  // stored.
  dm->AcChkr_.FieldByName(FldAcItemNo).SetAsInteger(9);
  dm->AcChkr_.Post();  // no checks
  EXPECT_EQ(Totals(), std::make_pair(300.0, 0.0));
  // The cursor is on item 9 after the post; item 1 is the entry that the totals contain.
  ASSERT_TRUE(dm->AcChkr_.Locate(FldAcItemNo, {db::Value(1)}));
  dm->AcChkr_.Delete();
  EXPECT_EQ(Totals(), std::make_pair(0.0, 0.0));
  // RulesOn is a global, so it is put back for whatever runs next.
  RulesOn = true;
  EXPECT_TRUE(Messages().empty());
}

// An edit takes the old amount off the old account and puts the new one on the new account. 1101
// goes 100, 1100, 100. 1102 gets 1000 and then, once the entry is turned to 貸 against its side,
// -1000, a move of 2000. A credit on the credit account 2101 counts as plus.
TEST_F(RulesTest, LiveBalanceMovesBetweenAccounts) {
  window.liveBalance = true;
  AddAccount("1101", "借", 100);
  AddAccount("1102", "借");
  AddAccount("2101", "貸");
  NewVoucher();
  PostEntry("1101", "借", 1000);
  EXPECT_EQ(Balance("1101"), 1100);
  EditEntry([](db::DataSet& e) { e.FieldByName(FldAcNo).SetAsString("1102"); });
  EXPECT_EQ(Balance("1101"), 100);
  EXPECT_EQ(Balance("1102"), 1000);
  EditEntry([](db::DataSet& e) { e.FieldByName(FldDrCr).SetAsString("貸"); });  // against its side
  EXPECT_EQ(Balance("1102"), -1000);
  PostEntry("2101", "貸", 400);
  EXPECT_EQ(Balance("2101"), 400);
  // Deleting entries posted in this session takes them off again.
  dm->AcChkr_.Delete();
  EXPECT_EQ(Balance("2101"), 0);
  // The entry left is the credit of 1000 on 1102; deleting it brings that account from -1000 back
  // to 0.
  dm->AcChkr_.First();
  dm->AcChkr_.Delete();
  EXPECT_EQ(Balance("1102"), 0);
  // The chart cursor shows the stored balance.
  ASSERT_TRUE(dm->Ano_.FindKey({db::Value("1"), db::Value("A"), db::Value("1101")}));
  EXPECT_EQ(dm->Ano_.FieldByName(FldRmny).AsFloat(), 100);
  EXPECT_TRUE(window.memo.empty());
  EXPECT_TRUE(Messages().empty());
}

// A missing account must not stop the posting. It is noted in the window's memo and not in a
// dialog, and the voucher totals still count both entries: 50 + 5 = 55.
TEST_F(RulesTest, LiveBalanceWithAccountsMissingFromTheChart) {
  AddAccount("1101", "借");
  NewVoucher();
  PostEntry("9999", "借", 50);  // live balance off
  // Switched on only now, so that the entry on 9999 could be stored without a line in the memo.
  window.liveBalance = true;
  // The old account is missing: neither balance moves and one line is logged.
  EditEntry([](db::DataSet& e) { e.FieldByName(FldAcNo).SetAsString("1101"); });
  EXPECT_EQ(Balance("1101"), 0);
  EXPECT_EQ(window.memo, std::vector<std::string>{"AcChkr_AfterPost傳票分錄更新科目餘額 : 找不到 原科目 [9999]"});
  window.memo.clear();
  PostEntry("8888", "借", 5);
  EXPECT_EQ(window.memo, std::vector<std::string>{"AcChkr_AfterPost傳票分錄更新科目餘額 : 找不到 新科目 [8888]"});
  EXPECT_EQ(Totals(), std::make_pair(55.0, 0.0));
  EXPECT_TRUE(Messages().empty());
}

// The lock date is inclusive: with " 1130105" locked a voucher of that very day is refused, and
// with " 1130104" it is free again. Insert, Edit and Delete are each stopped with EAbort and the
// same message, before row or totals change.
TEST_F(RulesTest, LockDateGuardsEntries) {
  window.dayText = "1130105";
  NewVoucher();
  PostEntry("1101", "借", 10);
  // Set after the first entry is posted, so that there is one to try Edit and Delete on.
  LockAcYmd = " 1130105";
  const std::vector<std::string> lock{"已鎖住  1130105 以前的傳票"};
  EXPECT_THROW(dm->AcChkr_.Insert(), db::EAbort);
  EXPECT_EQ(Messages(), lock);
  ClearMessages();
  EXPECT_THROW(dm->AcChkr_.Edit(), db::EAbort);
  EXPECT_EQ(dm->AcChkr_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Messages(), lock);
  ClearMessages();
  EXPECT_THROW(dm->AcChkr_.Delete(), db::EAbort);
  EXPECT_EQ(Messages(), lock);
  EXPECT_EQ(Scalar("select count(*) from AcChkr").AsInteger(), 1);
  EXPECT_EQ(Totals(), std::make_pair(10.0, 0.0));
  ClearMessages();
  LockAcYmd = " 1130104";
  dm->AcChkr_.Delete();
  EXPECT_EQ(Totals(), std::make_pair(0.0, 0.0));
}

TEST_F(RulesTest, EntryRowChangeFeedsTheOffsetPanel) {
  NewVoucher();
  PostEntry("2101", "貸", 100);
  dm->AcChkr_.Edit();
  dm->AcChkr_.FieldByName(FldCe).SetAsString("立");
  dm->AcChkr_.Post();
  // One record belongs to item 1 and one to item 2; the panel must show the first alone, since the
  // cursor stands on item 1.
  Data().ExecDirect("insert into PaidRec (CoNo, Tp, AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno) "
                    "values ('1','A',?,1,1,' 1130110',1,1), ('1','A',?,1,2,' 1130110',1,2)",
                    {kJan5, kJan5});
  // The flag and the panel height are set before the event is sent, because the row change handler
  // looks at them when it runs.
  TransFormReady = true;
  window.paidRecHeight = 21;
  // The scroll event is sent by hand, which runs the row change handling without moving the cursor
  // off the entry.
  dm->AcChkrDs.Dispatch(db::DataEvent::DataSetScroll, nullptr);
  ASSERT_TRUE(dm->PaidRec_.Active());
  EXPECT_EQ(dm->PaidRec_.RecordCount(), 1);
  EXPECT_EQ(dm->PaidRec_.FieldByName("AcItemno").AsInteger(), 1);
  // Another role closes the panel's table; a low panel or another page leaves it alone.
  dm->AcChkr_.Edit();
  dm->AcChkr_.FieldByName(FldCe).SetAsString("");
  dm->AcChkr_.Post();
  dm->AcChkrDs.Dispatch(db::DataEvent::DataSetScroll, nullptr);
  EXPECT_FALSE(dm->PaidRec_.Active());
  // Switched back off, as the flag is a global that would outlast this test.
  TransFormReady = false;
}

// Both workstations propose item 2, because neither sees the other's unposted entry. The other
// posts first and keeps 2, so this one moves on to 3. Debit is 100 + 30 and credit 130, so this
// post has to build on the stored totals and not on those it read before the other's post.
TEST_F(RulesTest, EntriesOfOneVoucherFromTwoWorkstationsBothCount) {
  NewVoucher();
  PostEntry("1101", "借", 100);
  // A second workstation: its own session and connection on the same data folder.
  db::Session other("acrules_other");
  other.SetNetFileDir(folder.NetDir);
  db::Database& otherData = other.AddDatabase("dbm_other", folder.DataDir);
  // Declared before otherDm, which holds a pointer to it: locals are destroyed in reverse order,
  // so the module goes first, then the window, and the session last.
  RulesWindow otherWindow;
  TAcDm otherDm(&otherData);
  otherDm.SetWindow(&otherWindow);
  otherDm.Ac_.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張");
  otherDm.Ac_.Open();
  otherDm.AcChkr_.SetIndexFieldNames("CoNo;Tp;傳票日期;傳票日張;傳票項號");
  // Ties the entries to the voucher under the cursor. The link runs over the leading fields of the
  // index set just above, and the FindKey below chooses the voucher before any entry is started.
  otherDm.AcChkr_.SetMasterFields("CoNo;Tp;傳票日期;傳票日張");
  otherDm.AcChkr_.Open();
  ASSERT_TRUE(otherDm.Ac_.FindKey({db::Value("1"), db::Value("A"), db::Value(kJan5), db::Value(1)}));
  // This workstation starts its entry before the other posts one.
  dm->AcChkr_.Insert();
  SetEntry("1102", "借", 30);
  otherDm.AcChkr_.Insert();
  EXPECT_EQ(otherDm.AcChkr_.FieldByName(FldAcItemNo).AsInteger(), 2);
  otherDm.AcChkr_.FieldByName(FldAcNo).SetAsString("2101");
  otherDm.AcChkr_.FieldByName(FldDrCr).SetAsString("貸");
  otherDm.AcChkr_.FieldByName(FldMny).SetAsFloat(130);
  otherDm.AcChkr_.Post();
  dm->AcChkr_.Post();
  EXPECT_EQ(Int(dm->AcChkr_, FldAcItemNo), 3);
  EXPECT_EQ(Totals(), std::make_pair(130.0, 130.0));
  EXPECT_EQ(Scalar("select count(*) from AcChkr").AsInteger(), 3);
}

// An entry re-keyed (傳票項號 1 to 5) takes along, in its own post, every row that refers to
// it: its note link, invoice, offset records on either side and the cashier line taken into
// it; the delete guard and the open-amount sums then find them under the new key. A row
// that cannot follow keeps the entry on its old key.
TEST_F(RulesTest, AReKeyedEntryTakesTheRowsThatHoldItsKeyAlong) {
  InstallAcChkrFieldRules(*dm);
  NewVoucher();
  PostEntry("2101", "貸", 400);  // item 1
  PostEntry("2101", "貸", 100);  // item 2: its rows stay where they are
  const int dayNo = Int(dm->Ac_, FldAcDayNo);
  // Both items get one row in each of the five places, the offset records once as the settled item
  // (40) and once as the settling entry (10). Item 2's rows serve as a check: they would move too
  // if the key were matched on date and day number alone.
  for (int item : {1, 2}) {
    const std::string n = std::to_string(item);
    Data().ExecDirect("insert into TktRel (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 票據號碼, 金額別, 傳票日期, 傳票日張, "
                      "傳票項號) values ('1','A',' 1130101',1,?,?,'票收',?,?,?)",
                      {item, "T" + n, kJan5, dayNo, item});
    Data().ExecDirect("insert into Inv (CoNo, Tp, InvNo, AcDate, AcDayNo, AcItemNo) values ('1','A',?,?,?,?)",
                      {"AB" + n, kJan5, dayNo, item});
    Data().ExecDirect("insert into PaidRec (Cono, Tp, AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno, "
                      "PaidedMny) values ('1','A',?,?,?,' 1130110',2,?,40)",
                      {kJan5, dayNo, item, item});
    Data().ExecDirect("insert into PaidRec (Cono, Tp, AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno, "
                      "PaidedMny) values ('1','A',' 1121201',1,?,?,?,?,10)",
                      {item, kJan5, dayNo, item});
    Data().ExecDirect("insert into IoChkr (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 傳票日期, 傳票日張, 傳票項號) "
                      "values ('1','A',' 1130101',1,?,?,?,?)",
                      {item, kJan5, dayNo, item});
  }
  // Counts the rows holding an item's key, in a fixed order: note link, invoice, offset record as
  // item, offset record as settling entry, cashier line. all means one row in each place, none
  // means no row anywhere.
  auto holders = [&](int item) {
    const std::vector<db::Value> k{kJan5, dayNo, item};
    return std::vector<int64_t>{
        QueryCount(Data(), "select count(*) from TktRel where 傳票日期 = ? and 傳票日張 = ? and 傳票項號 = ?", k),
        QueryCount(Data(), "select count(*) from Inv where AcDate = ? and AcDayNo = ? and AcItemNo = ?", k),
        QueryCount(Data(), "select count(*) from PaidRec where AcDate = ? and AcDayno = ? and AcItemno = ?", k),
        QueryCount(Data(), "select count(*) from PaidRec where PaidDate = ? and PaidDayno = ? and PaidItemno = ?", k),
        QueryCount(Data(), "select count(*) from IoChkr where 傳票日期 = ? and 傳票日張 = ? and 傳票項號 = ?", k),
    };
  };
  const std::vector<int64_t> all(5, 1), none(5, 0);
  // The rows that refer to the entry are not touched here; they have to follow as part of the
  // Post.
  auto reKey = [&](int from, int to) {
    ASSERT_TRUE(dm->AcChkr_.Locate(FldAcItemNo, {db::Value(from)}));
    dm->AcChkr_.Edit();
    dm->AcChkr_.FieldByName(FldAcItemNo).SetAsInteger(to);
    dm->AcChkr_.Post();
  };

  reKey(1, 5);
  EXPECT_EQ(holders(5), all);
  EXPECT_EQ(holders(1), none);
  EXPECT_EQ(holders(2), all);
  // The sums are looked up under the new key: 40 settled on the entry and 10 settled by it.
  TOffsetBook book(Data());
  EXPECT_EQ(book.AppliedToItem({kJan5, dayNo, 5}), 40);
  EXPECT_EQ(book.AppliedBySettling({kJan5, dayNo, 5}), 10);
  ASSERT_TRUE(dm->AcChkr_.Locate(FldAcItemNo, {db::Value(5)}));
  // The refusal names both offset records, the one where the entry settles and the one where it is
  // settled, and both already show item 5.
  EXPECT_THROW(dm->AcChkr_.Delete(), db::EAbort);
  EXPECT_EQ(Messages(), std::vector<std::string>{"此分錄有沖帳紀錄, 請先刪除沖帳紀錄 : [ 1121201-1-1 /  1130105-1-5] "
                                                 "[ 1130105-1-5 /  1130110-2-1]"});
  ClearMessages();

  {
    // Another holder locks the invoice table, one of those the re-keying has to write. The block
    // ends the lock before the counts below are taken.
    TableLockHolder other(folder, {"Inv.DB"});
    // Without the lock in place the post would go through and the case would prove nothing.
    ASSERT_TRUE(other.Holding());
    EXPECT_THROW(reKey(5, 7), db::ELockError);
    EXPECT_EQ(dm->AcChkr_.State(), db::DataSetState::Edit);
    dm->AcChkr_.Cancel();
  }
  // One table that cannot be written is enough to hold everything back: the rows in the other four
  // places are still on 5, none is on 7, and the entry itself keeps its number.
  EXPECT_EQ(holders(5), all);
  EXPECT_EQ(holders(7), none);
  EXPECT_EQ(Scalar("select count(*) from AcChkr where 傳票項號 = 7").AsInteger(), 0);
  // Credits of 400 and 100: re-keying, whether it succeeds or fails, does not change what the
  // voucher adds up to.
  EXPECT_EQ(Totals(), std::make_pair(0.0, 500.0));
  EXPECT_TRUE(Messages().empty());
}
