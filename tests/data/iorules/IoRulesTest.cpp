// Cashier voucher and line rules on real tables: money kinds, numbering, checks, the totals
// that follow every line post, and the entry rules of the fields.
#include <functional>

#include "tests/data/iorules/IoFixture.h"
#include "tests/fixtures/OtherWorkstation.h"

namespace {

using IoRules = IoFixture;

// ---------------------------------------------------------------------------------------
// Money kinds
// ---------------------------------------------------------------------------------------

TEST_F(IoRules, EachMoneyKindIsTakenOnlyWithItsVoucherTypes) {
  // One accepted pairing of kind and voucher type, with the sign it stores and the caption it
  // shows. A pairing not in the list below is expected to be refused.
  struct Allowed {
    std::string kind, type, incDec, caption;
  };
  const std::vector<Allowed> allowed = {
      {"現收", "收", "+", "現收 + 庫存現金"},
      {"現收", "轉", "+", "現收 + 庫存現金  |  帳出  - 轉出行帳號科目"},
      {"帳入", "收", "+", "帳入 + 匯入行帳號科目"},
      {"帳入", "轉", "+", "帳入 + 轉/匯入行帳號科目  |  帳出  - 轉/匯出行帳號科目"},
      {"票收", "收", "+", "票收   + 應收票據"},
      {"兌收", "轉", "-", " 兌收  - 應收票據  |  帳入  + 存入行帳號科目"},
      {"廢收", "支", "-", "廢收   - 應收票據"},
      {"退收", "轉", "+", "退收 + 應收票據  |  帳出  - 存入行帳號科目"},
      {"現付", "支", "-", "現付 - 庫存現金"},
      {"現付", "轉", "-", "現付 - 庫存現金  |  帳入  + 轉入行帳號科目"},
      {"帳出", "支", "-", "帳出  - 匯出行帳號科目"},
      {"帳出", "轉", "-", "帳出  - 轉/匯出行帳號科目 | 帳入  + 轉/匯入行帳號科目 "},
      {"票付", "支", "+", "票付   + 應付票據"},
      {"兌付", "轉", "-", "兌付 - 應付票據  |  帳出  - 付款行帳號科目"},
      {"廢付", "收", "-", "廢付  - 應付票據"},
      {"退付", "轉", "+", "退付 + 應付票據  |  帳入  + 付款行帳號科目"},
      {"----", "收", "", "會計分錄"},
      {"----", "支", "", "會計分錄"},
      {"----", "轉", "", "會計分錄"},
  };
  // The last two entries, 現金 and blank, appear in no accepted pairing. 15 kinds on 3 types make 45
  // combinations, of which 19 are accepted and 26 refused.
  const std::vector<std::string> kinds = {"現收", "現付", "帳入", "帳出", "票收", "票付", "兌收", "兌付", "退收",
                                          "退付", "廢收", "廢付", "----", "現金", ""};
  OpenVoucherTables();
  for (const std::string type : {"收", "支", "轉"}) {
    NewVoucher(type, " 1150105");
    for (const std::string& kind : kinds) {
      SCOPED_TRACE(type + " / " + kind);
      dm->IoChkr_.Append();
      db::Field& f = dm->IoChkr_.FieldByName(FldMnyTp);
      // Markers stored past the entry rule. If the kind is refused they must still be there, which
      // shows that the rule touched neither the kind nor the sign.
      f.SetAsString("XX");
      dm->IoChkr_.FieldByName(FldIncDec).SetAsString("?");
      // Drops what the append may have shown, so front() below is the first caption of this entry.
      win.captions.clear();
      f.SetText(kind);
      auto it = std::find_if(allowed.begin(), allowed.end(),
                             [&](const Allowed& a) { return a.kind == kind && a.type == type; });
      ASSERT_FALSE(win.captions.empty());
      // The typed kind is shown before it is checked, so this first caption appears for refused
      // kinds too.
      EXPECT_EQ(win.captions.front(), kind + "    [測試會]");
      if (it != allowed.end()) {
        EXPECT_EQ(f.AsString(), kind);
        EXPECT_EQ(dm->IoChkr_.FieldByName(FldIncDec).AsString(), it->incDec);
        // An accepted kind replaces the first caption with one that names the accounts it moves.
        EXPECT_EQ(win.Caption(), it->caption + "    [測試會]");
      } else {
        EXPECT_EQ(f.AsString(), "XX");
        EXPECT_EQ(dm->IoChkr_.FieldByName(FldIncDec).AsString(), "?");
        // A refused kind stops after the first caption.
        EXPECT_EQ(win.captions.size(), 1u);
      }
      // The line is dropped unposted, so the post checks and the totals play no part here.
      dm->IoChkr_.Cancel();
    }
  }
}

TEST_F(IoRules, ALineWithoutACashKindIsRefusedByTheCaptionAndASeparatorIsStoredOnlyWithTheRulesOff) {
  OpenVoucherTables();
  const int no = NewVoucher("收", " 1150105");
  AddLine("現收", "1101", 100);
  dm->IoChkr_.Append();
  // The entry rule takes this kind on a 收 voucher; it is the post that refuses it.
  dm->IoChkr_.FieldByName(FldMnyTp).SetText("----");
  dm->IoChkr_.FieldByName(FldNote).SetAsString("separator");
  dm->IoChkr_.FieldByName(FldMny).SetAsFloat(999);
  // The refusal leaves the line pending in insert and speaks through the caption, with no dialog.
  // The same line can therefore be posted again below.
  EXPECT_THROW(dm->IoChkr_.Post(), db::EAbort);
  EXPECT_EQ(win.Caption(), "金額別 錯誤, 請檢查, 謝謝     [測試會]");
  EXPECT_EQ(dm->IoChkr_.State(), db::DataSetState::Insert);
  EXPECT_TRUE((*dialogs).Messages().empty());

  // The switch is off for this single post and back on before the next line, whose post has to run
  // the totals.
  RulesOn = false;
  dm->IoChkr_.Post();
  RulesOn = true;
  AddLine("現收", "1101", 50);  // the totals walk every line and skip the separator
  EXPECT_EQ(One("select count(*) from IoChkr where \"金額別\" = '----'").AsInteger(), 1);
  // 100 + 50 = 150; the 999 of the separator line is in neither total.
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 150);
  EXPECT_EQ(HeaderMoney("現金", " 1150105", no), 150);
  // A post that goes through puts the window's ordinary title back over the refusal.
  EXPECT_EQ(win.Caption(), "測試教會 出納 IoForm     [測試會]");
}

// ---------------------------------------------------------------------------------------
// Headers: numbers, checks, stamps
// ---------------------------------------------------------------------------------------

TEST_F(IoRules, AVoucherTakesTheHighestNumberOfItsDatePlusOne) {
  OpenVoucherTables();
  EXPECT_EQ(NewVoucher("收", " 1150105"), 1);
  // Gaps below the highest number stay free.
  Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values ('1', 'A', ' 1150105', 7)");
  // Rows of another date and, below, of another company. Their 30 and 40 must not raise the next
  // number on 1150105.
  Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values ('1', 'A', ' 1150106', 30)");
  Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values ('2', 'A', ' 1150105', 40)");
  // The highest number of this date in company 1 is 7, so 8 follows, although 2 to 6 are unused.
  EXPECT_EQ(NewVoucher("支", " 1150105"), 8);
  // A date with no voucher starts at 1.
  EXPECT_EQ(NewVoucher("轉", " 1150104"), 1);
  EXPECT_EQ(dm->Io_.FieldByName(FldIoTp).AsString(), "轉");
  EXPECT_EQ(dm->Io_.FieldByName(FldCoNo).AsString(), "1");
  // The date edit is normalised; a wrong one stops the insert after its message.
  EXPECT_EQ(NewVoucher("收", "115.1.6"), 31);
  EXPECT_EQ(dm->Io_.FieldByName(FldIoDate).AsString(), " 1150106");
  win.date = "115.13.1";
  // Month 13 fails inside Append, so no insert begins and the table stays in Browse.
  EXPECT_THROW(dm->Io_.Append(), db::EAbort);
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"Wrong Date [115.13.1]"});
  EXPECT_EQ(dm->Io_.State(), db::DataSetState::Browse);
  // The window's type 全 takes no new voucher.
  win.type = "全";
  win.date = " 1150105";
  EXPECT_THROW(dm->Io_.Append(), db::EAbort);
  // Only the last message is compared, since the one about the wrong date is still in the list.
  EXPECT_EQ(dialogs->Messages().back(), "[全] 不能新增");
}

TEST_F(IoRules, ANumberPostedElsewhereSinceTheInsertMovesOn) {
  OpenVoucherTables();
  win.type = "收";
  win.date = " 1150105";
  dm->Io_.Append();
  EXPECT_EQ(dm->Io_.FieldByName(FldIoDayNo).AsInteger(), 1);
  // Number 1 was given to the pending header at Append. This row takes it in the table before the
  // header is posted, as a second workstation would.
  Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values ('1', 'A', ' 1150105', 1)");
  dm->Io_.Post();
  // The number is checked again at post: with 1 taken, the header moves to 2 and both rows remain.
  EXPECT_EQ(dm->Io_.FieldByName(FldIoDayNo).AsInteger(), 2);
  EXPECT_EQ(One("select count(*) from Io").AsInteger(), 2);
}

TEST_F(IoRules, AnEditedVoucherMovesOnlyOntoAFreeNumber) {
  OpenVoucherTables();
  // Numbers 1 and 2 of 1150201 are taken before the edits begin.
  for (int n : {1, 2}) Exec("insert into Io (CoNo, Tp, \"憑單日期\", \"憑單日張\") values ('1', 'A', ' 1150201', :n)", {n});
  const int no = NewVoucher("收", " 1150105");
  ASSERT_EQ(no, 1);
  struct Case {
    const char* name;
    std::string date;
    int dayNo, want;
  };
  // The cases run in order on one header, each starting from the key the last one left. Number 1
  // is taken, so the header goes to 2 + 1 = 3. Staying on 3 is no clash, because that is its own
  // key. 9 is free and kept, and on the empty date 1150301 it stays 9 instead of restarting at 1.
  const std::vector<Case> cases = {
      {"onto a taken key: next of that date", " 1150201", 1, 3},
      {"back onto the key of the edit's start", " 1150201", 3, 3},
      {"onto a free key", " 1150201", 9, 9},
      {"onto a new date, number free there", " 1150301", 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dm->Io_.Edit();
    dm->Io_.FieldByName(FldIoDate).SetText(c.date);
    dm->Io_.FieldByName(FldIoDayNo).SetAsInteger(c.dayNo);
    dm->Io_.Post();
    EXPECT_EQ(dm->Io_.FieldByName(FldIoDayNo).AsInteger(), c.want);
  }
  // The edit is stamped.
  EXPECT_EQ(dm->Io_.FieldByName(FldModUser).AsString(), "tester");
  EXPECT_EQ(dm->Io_.FieldByName(FldModDate).AsString(), TodayYmd);
}

TEST_F(IoRules, AHeaderPostIsCheckedAndANewOneGetsNoStamp) {
  OpenVoucherTables();
  NewVoucher("收", " 1150105");
  // Both stamps are still blank after the first post; a later edit is what fills the modifying
  // user.
  EXPECT_EQ(dm->Io_.FieldByName(FldModUser).AsString(), "");
  EXPECT_EQ(dm->Io_.FieldByName(FldInputDate).AsString(), "");
  struct Case {
    const char* name;
    std::string date;
    int dayNo;
    std::vector<std::string> messages;
  };
  RulesOn = false;  // the header's checks run whatever the switch
  // The first date is too short; the second has month 13 and gets the other message. Zero and
  // negative numbers are both refused.
  const std::vector<Case> cases = {
      {"short date", " 115", 1, {"憑單日期 錯誤"}},
      {"not a date", "1151301", 1, {"Wrong Date [1151301]"}},
      {"number 0", " 1150107", 0, {"憑單日張 [0] 錯誤"}},
      {"negative number", " 1150107", -3, {"憑單日張 [-3] 錯誤"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->Clear();
    dm->Io_.Edit();
    // Stored directly, so that it is the check at post that meets the bad value.
    dm->Io_.FieldByName(FldIoDate).SetAsString(c.date);
    dm->Io_.FieldByName(FldIoDayNo).SetAsInteger(c.dayNo);
    EXPECT_THROW(dm->Io_.Post(), db::EAbort);
    EXPECT_EQ(dialogs->Messages(), c.messages);
    // A refused post leaves the edit open. Cancelling restores the posted row, so each case starts
    // from the same valid header.
    dm->Io_.Cancel();
  }
  // After four refused posts the stored date is still the one first posted.
  EXPECT_EQ(One("select \"憑單日期\" from Io").AsString(), " 1150105");
}

TEST_F(IoRules, TheVendorNumberOfAHeaderBringsTheVendorName) {
  vendors["V01"] = "大同文具";
  OpenVoucherTables();
  NewVoucher("收", " 1150105");
  dm->Io_.Edit();
  dm->Io_.FieldByName(FldFirmNo).SetText("V01");
  EXPECT_EQ(dm->Io_.FieldByName(FldFirm).AsString(), "大同文具");
  EXPECT_EQ(dm->Io_.FieldByName(FldFirmNo).AsString(), "V01");
  // V99 is not among the vendors. The number is stored as typed and the name found for V01 stays.
  dm->Io_.FieldByName(FldFirmNo).SetText("V99");
  EXPECT_EQ(dm->Io_.FieldByName(FldFirmNo).AsString(), "V99");
  EXPECT_EQ(dm->Io_.FieldByName(FldFirm).AsString(), "大同文具");
  dm->Io_.Cancel();
}

// ---------------------------------------------------------------------------------------
// Lines: defaults and checks
// ---------------------------------------------------------------------------------------

TEST_F(IoRules, ANewLineTakesItsHeaderAndTheCashDefaults) {
  // SetUp leaves CashAccNo blank, so the line's bank account comes from this remark with 銀帳 taken
  // out: 主帳戶銀帳12-34 gives 主帳戶12-34.
  CashAcRemark = "主帳戶銀帳12-34";
  OpenVoucherTables();
  const int no = NewVoucher("支", " 1150105");
  // Note and firm are put on the header before the line is appended, because the new line copies
  // them at that moment.
  dm->Io_.Edit();
  dm->Io_.FieldByName(FldNote).SetAsString("文具費");
  dm->Io_.FieldByName(FldFirm).SetAsString("大同");
  dm->Io_.Post();
  dm->IoChkr_.Append();
  auto s = [&](const std::string& f) { return dm->IoChkr_.FieldByName(f).AsString(); };
  EXPECT_EQ(s(FldIoDate), " 1150105");
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldIoDayNo).AsInteger(), no);
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldIoItemNo).AsInteger(), 1);
  EXPECT_EQ(s(FldNote), "文具費");
  EXPECT_EQ(s(FldFirm), "大同");
  EXPECT_EQ(s(FldIoTp), "支");
  EXPECT_EQ(s(FldAcNo), "1101");
  EXPECT_EQ(s(FldAcName), "庫存現金");
  // A 支 voucher pays cash out, which gives kind 現付 and sign "-". 1101 is a debit account, so the
  // decrease goes on the credit side.
  EXPECT_EQ(s(FldMnyTp), "現付");
  EXPECT_EQ(s(FldIncDec), "-");
  EXPECT_EQ(s(FldDrCr), "貸");
  EXPECT_EQ(s(FldBankAccNo), "主帳戶12-34");
  EXPECT_EQ(s(FldUser), "tester");
  EXPECT_EQ(s(FldInputDate), TodayYmd);
  // Appending the line moved the focus to the line grid once.
  EXPECT_EQ(win.focused, 1);
  dm->IoChkr_.FieldByName(FldMny).SetAsFloat(10);
  dm->IoChkr_.Post();
  // Item numbers follow the highest of the voucher, gaps left free.
  Exec("insert into IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\") values ('1', 'A', ' 1150105', :n, 5)", {no});
  Exec("insert into IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\") values ('1', 'A', ' 1150105', :n, 1)",
       {no + 1});
  dm->IoChkr_.Append();
  // The voucher now holds items 1 and 5, so the next is 5 + 1 = 6, and 2 to 4 stay unused.
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldIoItemNo).AsInteger(), 6);
  dm->IoChkr_.Cancel();

  // A transfer voucher's line gets no cash defaults; a 收 line the receipt side.
  CashAccNo = "9988";
  NewVoucher("轉", " 1150105");
  dm->IoChkr_.Append();
  EXPECT_EQ(s(FldAcNo), "");
  EXPECT_EQ(s(FldMnyTp), "");
  dm->IoChkr_.Cancel();
  NewVoucher("收", " 1150105");
  dm->IoChkr_.Append();
  EXPECT_EQ(s(FldMnyTp), "現收");
  // The receipt side of the same rule: a debit account that increases is debited.
  EXPECT_EQ(s(FldDrCr), "借");
  EXPECT_EQ(s(FldIncDec), "+");
  EXPECT_EQ(s(FldBankAccNo), "9988");
  dm->IoChkr_.Cancel();
}

TEST_F(IoRules, ALinePostIsCheckedInOrder) {
  OpenVoucherTables();
  NewVoucher("收", " 1150105");
  // A case alters an otherwise valid new line, and messages holds the dialogs expected from that
  // one post, in order.
  struct Case {
    const char* name;
    std::function<void(db::DataSet&)> change;
    std::vector<std::string> messages;
  };
  // All but the last case break a single field. The last breaks two: the blank note is reported
  // first without stopping the post, and the wrong company then stops it.
  const std::vector<Case> cases = {
      {"company", [](db::DataSet& d) { d.FieldByName(FldCoNo).SetAsString("2"); }, {"公司別 [2] <> [1]"}},
      {"account set", [](db::DataSet& d) { d.FieldByName(FldTp).SetAsString("B"); }, {"帳別 [B] <> [A]"}},
      {"short date", [](db::DataSet& d) { d.FieldByName(FldIoDate).SetAsString("1150"); }, {"憑單日期 錯誤"}},
      {"not a date", [](db::DataSet& d) { d.FieldByName(FldIoDate).SetAsString(" 1150230"); }, {"憑單日期 錯誤"}},
      {"day number", [](db::DataSet& d) { d.FieldByName(FldIoDayNo).SetAsInteger(0); }, {"憑單日張 [0] 錯誤"}},
      {"item number", [](db::DataSet& d) { d.FieldByName(FldIoItemNo).SetAsInteger(-1); }, {"憑單項號 [-1] 錯誤"}},
      {"blank note, then company",
       [](db::DataSet& d) {
         d.FieldByName(FldNote).SetAsString("");
         d.FieldByName(FldCoNo).SetAsString("3");
       },
       {"摘要空白", "公司別 [3] <> [1]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->Clear();
    dm->IoChkr_.Append();
    // The header has no note to copy, so one is set here; otherwise the blank-note warning would
    // join the messages of each case.
    dm->IoChkr_.FieldByName(FldNote).SetAsString("x");
    c.change(dm->IoChkr_);
    EXPECT_THROW(dm->IoChkr_.Post(), db::EAbort);
    EXPECT_EQ(dialogs->Messages(), c.messages);
    // The refused line is still pending and has to be dropped before the next append.
    dm->IoChkr_.Cancel();
  }
  EXPECT_EQ(One("select count(*) from IoChkr").AsInteger(), 0);

  // A blank note only warns.
  dialogs->Clear();
  dm->IoChkr_.Append();
  dm->IoChkr_.FieldByName(FldMny).SetAsFloat(5);
  dm->IoChkr_.Post();
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"摘要空白"});
  // With the rules off nothing is checked.
  RulesOn = false;
  dialogs->Clear();
  dm->IoChkr_.Append();
  // 9999 is not in the chart and no pick is queued, so a lookup here would fail the test by
  // opening the picker. The note is blank too and brings no warning.
  dm->IoChkr_.FieldByName(FldAcNo).SetAsString("9999");
  dm->IoChkr_.Post();
  EXPECT_TRUE((*dialogs).Messages().empty());
  // The line that only warned and the line posted without rules are both stored.
  EXPECT_EQ(One("select count(*) from IoChkr").AsInteger(), 2);
}

TEST_F(IoRules, AnAccountTheChartLacksIsReplacedByThePickOrRefused) {
  OpenVoucherTables();
  NewVoucher("收", " 1150105");
  // The account is stored past its entry rule, so the chart lookup happens at the post. The name
  // is a marker that shows whether the post rewrote it.
  auto post = [&](const std::string& acNo) {
    dm->IoChkr_.Append();
    dm->IoChkr_.FieldByName(FldNote).SetAsString("x");
    dm->IoChkr_.FieldByName(FldAcNo).SetAsString(acNo);
    dm->IoChkr_.FieldByName(FldAcName).SetAsString("typed name");
    dm->IoChkr_.Post();
  };
  // Cancelled picker.
  acPicks.push_back(std::nullopt);
  EXPECT_THROW(post("9999"), db::EAbort);
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"會計科目 錯誤"});
  EXPECT_EQ(acPickerOpened, 1);
  dm->IoChkr_.Cancel();
  // A pick: the line takes the picked account.
  acPicks.push_back("4101");
  // 41 is not in the chart, so the picker opens and its 4101 replaces the code and the name before
  // the line is written.
  post("41");
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldAcNo).AsString(), "4101");
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldAcName).AsString(), "奉獻收入");
  EXPECT_EQ(One("select \"科目\" from IoChkr").AsString(), "4101");
  // A code found directly keeps the line's own name.
  post("1102");
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldAcName).AsString(), "typed name");
  // Whatever the interpreter answers, a code the chart lacks is never stored.
  dialogs->Clear();
  // The interpreter now answers 8888 with a name and opens no picker. The post still refuses it,
  // so a non-empty answer alone does not get a code stored.
  chartFoundAnyway = "8888";
  EXPECT_THROW(post("8888"), db::EAbort);
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"會計科目 錯誤"});
  dm->IoChkr_.Cancel();
  // The lines on 4101 and 1102 are stored; both refused codes left nothing behind.
  EXPECT_EQ(One("select count(*) from IoChkr").AsInteger(), 2);
}

TEST_F(IoRules, ALineNumberPostedElsewhereSinceTheInsertMovesOn) {
  OpenVoucherTables();
  const int no = NewVoucher("收", " 1150105");
  dm->IoChkr_.Append();
  dm->IoChkr_.FieldByName(FldNote).SetAsString("x");
  // The pending line got item 1 at Append. This row takes item 1 in the table first, so the post
  // has to move the line to item 2.
  Exec("insert into IoChkr (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"金額別\") values "
       "('1', 'A', ' 1150105', :n, 1, '現收')",
       {no});
  dm->IoChkr_.Post();
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldIoItemNo).AsInteger(), 2);
}

// ---------------------------------------------------------------------------------------
// Totals after every line post
// ---------------------------------------------------------------------------------------

TEST_F(IoRules, NoteLinesTakeTheSumOfTheirNotesAndTheHeaderTheTotalsByKind) {
  OpenVoucherTables();
  const int no = NewVoucher("收", " 1150105");
  AddLine("現收", "1101", 100);
  AddLine("帳入", "1102", 250);
  // A note line with two notes (5 000 and 7 000) typed as 1.
  Exec("insert into Tkt (CoNo, Tp, \"票據號碼\", \"金額\") values ('1', 'A', 'N1', 5000), ('1', 'A', 'N2', 7000), "
       "('2', 'A', 'N3', 1)");
  // The note links are written before their line exists. Two lines are already posted, so the next
  // one gets item 3, the number used here. The link amounts start at 0.
  for (const char* tkt : {"N1", "N2"})
    Exec("insert into TktRel (CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\", \"票據號碼\", \"金額別\", \"金額\") "
         "values ('1', 'A', ' 1150105', :n, 3, :t, '票收', 0)",
         {no, tkt});
  AddLine("票收", "1141", 1);
  // The typed 1 gives way to 5000 + 7000 = 12000, both in the open line and in the stored row.
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldMny).AsFloat(), 12000);
  EXPECT_EQ(One("select \"金額\" from IoChkr where \"憑單項號\" = 3").AsFloat(), 12000);
  // The post also filled the links, which started at 0, with the amounts of their notes.
  EXPECT_EQ(One("select sum(\"金額\") from TktRel").AsFloat(), 12000);
  EXPECT_EQ(One("select \"金額\" from TktRel where \"票據號碼\" = 'N2'").AsFloat(), 7000);
  EXPECT_EQ(HeaderMoney("現金", " 1150105", no), 100);
  EXPECT_EQ(HeaderMoney("銀行代收金額", " 1150105", no), 250);
  EXPECT_EQ(HeaderMoney("票據金額", " 1150105", no), 12000);
  // 100 cash + 250 bank + 12000 notes = 12350.
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 12350);
  // The window's header shows them.
  EXPECT_EQ(dm->Io_.FieldByName(FldTotalMny).AsFloat(), 12350);

  // A note changed elsewhere counts at the next post of any line of the voucher.
  Exec("update Tkt set \"金額\" = 6000 where \"票據號碼\" = 'N1'");
  dm->IoChkr_.First();
  dm->IoChkr_.Edit();
  // The cash line is the one edited, not the note line, yet the note line must pick up the changed
  // note as well.
  dm->IoChkr_.FieldByName(FldMny).SetAsFloat(120);
  dm->IoChkr_.Post();
  EXPECT_EQ(HeaderMoney("票據金額", " 1150105", no), 13000);
  // The notes now give 6000 + 7000 = 13000, and 120 + 250 + 13000 = 13370.
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 13370);

  // A deleted line leaves the totals.
  dm->IoChkr_.First();
  dm->IoChkr_.Next();
  // The second line is the bank line of 250: its own total falls to 0 and the whole to 13370 - 250
  // = 13120.
  dm->IoChkr_.Delete();
  EXPECT_EQ(HeaderMoney("銀行代收金額", " 1150105", no), 0);
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 13120);
}

// Another workstation holds Io.DB: a line's post, edit or delete cannot write its header's
// totals, so the line is not written either, and the header keeps the totals of its lines.
TEST_F(IoRules, ALineWhoseHeaderCannotBeWrittenIsNotWrittenEither) {
  OpenVoucherTables();
  const int no = NewVoucher("收", " 1150105");
  AddLine("現收", "1101", 100);
  auto linesSum = [&] {
    return One("select sum(\"金額\") from IoChkr where \"憑單日期\" = ' 1150105' and \"憑單日張\" = :n", {no}).AsFloat();
  };
  // With cash lines only, the header's total, its cash total and the sum of the stored lines must
  // all agree. A line written without its header, or the reverse, would break that.
  auto expectWhole = [&](double total, int lines) {
    EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), total);
    EXPECT_EQ(HeaderMoney("現金", " 1150105", no), total);
    EXPECT_EQ(linesSum(), total);
    EXPECT_EQ(One("select count(*) from IoChkr").AsInteger(), lines);
  };
  // The write must fail with a lock error that names Io, the header table. Getting through is
  // reported, and an exception of another type is not caught here, so it fails the test.
  auto expectLocked = [&](const std::function<void()>& write) {
    try {
      write();
      ADD_FAILURE() << "written past the other workstation's lock";
    } catch (const db::ELockError& e) {
      EXPECT_EQ(e.Table(), "Io");
    }
  };
  {
    TableLockHolder other(folder, {"Io.DB"});
    ASSERT_TRUE(other.Holding());
    expectLocked([&] { AddLine("現收", "1101", 50); });
    // The failed post keeps the line in insert with its values, so it could be tried again; the
    // test drops it instead.
    EXPECT_EQ(dm->IoChkr_.State(), db::DataSetState::Insert);
    expectWhole(100, 1);
    dm->IoChkr_.Cancel();

    dm->IoChkr_.First();
    dm->IoChkr_.Edit();
    dm->IoChkr_.FieldByName(FldMny).SetAsFloat(150);
    expectLocked([&] { dm->IoChkr_.Post(); });
    // A failed edit likewise stays open, while the stored line still has 100.
    EXPECT_EQ(dm->IoChkr_.State(), db::DataSetState::Edit);
    expectWhole(100, 1);
    dm->IoChkr_.Cancel();

    expectLocked([&] { dm->IoChkr_.Delete(); });
    expectWhole(100, 1);
    // The header shown in the window must not run ahead of the table either.
    EXPECT_EQ(dm->Io_.FieldByName(FldTotalMny).AsFloat(), 100);
  }
  // The lock gone, the same writes go through with their totals.
  AddLine("現收", "1101", 50);
  expectWhole(150, 2);
  EXPECT_EQ(dm->Io_.FieldByName(FldTotalMny).AsFloat(), 150);
  dm->IoChkr_.First();
  // Deletes the 100 line and leaves the 50 posted after the lock.
  dm->IoChkr_.Delete();
  expectWhole(50, 1);
  // The lock reached the caller as an exception, with no dialog at any point.
  EXPECT_TRUE((*dialogs).Messages().empty());
}

// Inside a batch's transaction a line that cannot write its totals leaves the batch's own
// work standing, and the batch commits without it.
TEST_F(IoRules, InsideABatchALineThatCannotWriteItsTotalsLeavesTheBatchsWork) {
  OpenVoucherTables();
  const int no = NewVoucher("收", " 1150105");
  AddLine("現收", "1101", 100);
  TableLockHolder other(folder, {"Io.DB"});
  ASSERT_TRUE(other.Holding());
  // The batch opens its transaction before the line is tried, so the line's failure happens inside
  // it and must undo no more than the line.
  folder.Data().StartTransaction();
  Exec("insert into Phrase (\"代號\", \"內容\") values (1, 'batch')");
  EXPECT_THROW(AddLine("現收", "1101", 50), db::ELockError);
  // The failed line is still pending in insert; it is dropped before the batch commits.
  dm->IoChkr_.Cancel();
  folder.Data().Commit();
  // The phrase row, the batch's own work, is stored, while lines and total stay as they were
  // before the batch.
  EXPECT_EQ(One("select count(*) from Phrase").AsInteger(), 1);
  EXPECT_EQ(One("select count(*) from IoChkr").AsInteger(), 1);
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 100);
}

TEST_F(IoRules, ATransferVoucherGetsItsDebitAndCreditSums) {
  OpenVoucherTables();
  const int no = NewVoucher("轉", " 1150105");
  // The sides are given explicitly, because the debit and credit sums are taken by side.
  AddLine("帳入", "1102", 200, "借");
  AddLine("現收", "1101", 300, "借");
  AddLine("帳出", "1103", 300, "貸");
  // Debits are 200 + 300 = 500 and credits 300. The total is 500 and not the 800 that all three
  // lines add up to.
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 500);
  EXPECT_EQ(HeaderMoney("Dmny", " 1150105", no), 500);
  EXPECT_EQ(HeaderMoney("Cmny", " 1150105", no), 300);
  EXPECT_EQ(HeaderMoney("現金", " 1150105", no), 300);
  // Money into and out of bank accounts adds up here: 帳入 200 + 帳出 300 = 500.
  EXPECT_EQ(HeaderMoney("銀行代收金額", " 1150105", no), 500);
}

TEST_F(IoRules, AHeaderNotYetPostedCarriesTheTotalsOfItsLines) {
  OpenVoucherTables();
  // The window posts lines before their header: a new header still in insert.
  win.type = "收";
  win.date = " 1150105";
  dm->Io_.Append();
  // Read from the pending header, which already has its number though it is not in the table yet.
  const int no = static_cast<int>(dm->Io_.FieldByName(FldIoDayNo).AsInteger());
  AddLine("現收", "1101", 70);
  AddLine("帳入", "1102", 30);
  EXPECT_EQ(dm->Io_.State(), db::DataSetState::Insert);
  // There is no stored header to update, so the totals go into the pending one, and its own post
  // writes them.
  EXPECT_EQ(dm->Io_.FieldByName(FldTotalMny).AsFloat(), 100);
  dm->Io_.Post();
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 100);
  EXPECT_EQ(HeaderMoney("銀行代收金額", " 1150105", no), 30);
  // A header being edited.
  dm->Io_.Edit();
  dm->Io_.FieldByName(FldNote).SetAsString("edited");
  AddLine("現收", "1101", 5);
  // The header is still being edited, yet the stored row already shows 100 + 5 = 105.
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 105);
  dm->Io_.Post();
  // Posting the header afterwards must not put back the totals it had when the edit began.
  EXPECT_EQ(HeaderMoney("總金額", " 1150105", no), 105);
  // Cash is 70 + 5 = 75; the other 30 is the bank line.
  EXPECT_EQ(HeaderMoney("現金", " 1150105", no), 75);
}

TEST_F(IoRules, HeaderTotalsAreRoundedToTheMoneyDecimalsOnEveryPath) {
  struct Case {
    int decimals;
    std::vector<double> amounts;
    double afterPosts, afterDelete;  // 總金額 after the posts, and after the first line is deleted
  };
  // The sum is rounded, not the single amounts. In the third case 3000.008 gives 3000.01, where
  // amounts rounded one by one would give 3000; without the first line, 2000.004 gives 2000. In
  // the second, 1.306 gives 1.31 and then 1.206 gives 1.21. In the first, the 0.5 left after the
  // delete rounds up to 1.
  const std::vector<Case> cases = {
      {0, {0.1, 0.2, 0.3}, 1, 1},  // 0.1 + 0.2 + 0.3 are 0 each, 0.6 sums to 1
      {2, {0.1, 0.2, 1.006}, 1.31, 1.21},
      {2, {1000.004, 2000.003, 0.001}, 3000.01, 2000},
  };
  OpenVoucherTables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    RoundMnyd = c.decimals;
    // The date is the same for each case, so the voucher number is what keeps their totals apart.
    const int no = NewVoucher("收", " 1150105");
    for (double a : c.amounts) AddLine("現收", "1101", a);
    // Values such as 1.31 have no exact binary form, so the comparison allows for the last bits.
    EXPECT_DOUBLE_EQ(HeaderMoney("總金額", " 1150105", no), c.afterPosts);
    EXPECT_DOUBLE_EQ(HeaderMoney("現金", " 1150105", no), c.afterPosts);
    dm->IoChkr_.First();
    // A delete works out the totals on another path than a post, and it has to round in the same
    // way.
    dm->IoChkr_.Delete();
    EXPECT_DOUBLE_EQ(HeaderMoney("總金額", " 1150105", no), c.afterDelete);
  }
}

TEST_F(IoRules, TheRulesComeBackWithEveryOpen) {
  OpenVoucherTables();
  // Handlers of both tables and of one field are taken away, so what is found after the reopening
  // was bound by it.
  dm->IoChkr_.BeforePost = nullptr;
  dm->IoChkr_.BeforeWrite = nullptr;
  dm->IoChkr_.OnWritten = nullptr;
  dm->IoChkr_.FieldByName(FldMnyTp).OnSetText = nullptr;
  dm->Io_.OnNewRecord = nullptr;
  OpenVoucherTables();
  EXPECT_TRUE(dm->IoChkr_.BeforePost != nullptr);
  EXPECT_TRUE(dm->IoChkr_.BeforeWrite != nullptr);
  EXPECT_TRUE(dm->IoChkr_.OnWritten != nullptr);
  EXPECT_TRUE(dm->IoChkr_.FieldByName(FldMnyTp).OnSetText != nullptr);
  EXPECT_TRUE(dm->Io_.OnNewRecord != nullptr);
  // Bound once, not on open.
  dm->Io_.BeforeEdit = nullptr;
  OpenVoucherTables();
  EXPECT_TRUE(dm->Io_.BeforeEdit == nullptr);
}

// ---------------------------------------------------------------------------------------
// Entry rules of a line's fields
// ---------------------------------------------------------------------------------------

TEST_F(IoRules, TheAccountOfALineSetsItsNameSideAndBankAccount) {
  OpenVoucherTables();
  // A transfer voucher, so the new line starts without the cash account and its defaults.
  NewVoucher("轉", " 1150105");
  dm->IoChkr_.Append();
  auto s = [&](const std::string& f) { return dm->IoChkr_.FieldByName(f).AsString(); };
  struct Case {
    std::string incDec, code;
    std::optional<std::string> pick;
    std::string acNo, name, drCr, bank;
  };
  // One line serves all cases, so values carry over: the 777 taken from the remark of 1103 stays
  // through the accounts that have no number. With "+" the side is the account's normal one; with
  // any other sign used here it is the opposite.
  const std::vector<Case> cases = {
      {"+", "1102", std::nullopt, "1102", "銀行存款", "借", "0123456"},
      {"-", "1102", std::nullopt, "1102", "銀行存款", "貸", "0123456"},
      {"+", "1103", std::nullopt, "1103", "郵局存款", "借", "777"},
      {"+", "2101", std::nullopt, "2101", "應付票據", "貸", "777"},   // no account number: bank kept
      {" ", "4101", std::nullopt, "4101", "奉獻收入", "借", "777"},  // not "+": the other side
      {"+", "61", std::string("6101"), "6101", "文具", "借", "777"},  // the pick's code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Stored past the sign's own entry rule, which would set the side as well; here the side has
    // to come from the account.
    dm->IoChkr_.FieldByName(FldIncDec).SetAsString(c.incDec);
    // Queued only for 61, the one code here that the chart lacks.
    if (c.pick) acPicks.push_back(*c.pick);
    dm->IoChkr_.FieldByName(FldAcNo).SetText(c.code);
    EXPECT_EQ(s(FldAcNo), c.acNo);
    EXPECT_EQ(s(FldAcName), c.name);
    EXPECT_EQ(s(FldDrCr), c.drCr);
    EXPECT_EQ(s(FldBankAccNo), c.bank);
  }
  // A cancelled pick stores nothing.
  acPicks.push_back(std::nullopt);
  dm->IoChkr_.FieldByName(FldAcNo).SetText("77");
  // The account of the last case, 6101, is still on the line.
  EXPECT_EQ(s(FldAcNo), "6101");

  // The second account.
  dm->IoChkr_.FieldByName("AcNoV").SetText("4101");
  EXPECT_EQ(s("AcNameV"), "奉獻收入");
  // Blanks clear the second account and its name. No pick is queued, so opening the picker here
  // would fail the test.
  dm->IoChkr_.FieldByName("AcNoV").SetText("  ");
  EXPECT_EQ(s("AcNoV"), "");
  EXPECT_EQ(s("AcNameV"), "");
  dm->IoChkr_.Cancel();
}

TEST_F(IoRules, SideSignAmountAndNoteEntries) {
  phrases = {{"0", "零號片語"}, {"12", "主日奉獻"}};
  flows = {{"F001", "王小明"}};
  customers = {{"C1", "客戶甲"}};
  OpenVoucherTables();
  NewVoucher("收", " 1150105");
  dm->IoChkr_.Append();
  auto s = [&](const std::string& f) { return dm->IoChkr_.FieldByName(f).AsString(); };
  auto type = [&](const std::string& f, const std::string& t) { dm->IoChkr_.FieldByName(f).SetText(t); };

  // A digit or a letter in either case stands for a side; other text is stored as typed.
  const std::vector<std::pair<std::string, std::string>> sides = {
      {"1", "借"}, {"D", "借"}, {"d", "借"}, {"2", "貸"}, {"C", "貸"}, {"c", "貸"}, {"x", "x"}};
  for (const auto& [typed, stored] : sides) {
    type(FldDrCr, typed);
    EXPECT_EQ(s(FldDrCr), stored) << typed;
  }
  // The sign sets the side from the account's normal side (4101 is a credit account).
  dm->IoChkr_.FieldByName(FldAcNo).SetAsString("4101");
  type(FldIncDec, "+");
  EXPECT_EQ(s(FldDrCr), "貸");
  type(FldIncDec, "-");
  EXPECT_EQ(s(FldIncDec), "-");
  EXPECT_EQ(s(FldDrCr), "借");
  // An unknown sign is stored as blank and leaves the side the "-" had set.
  type(FldIncDec, "*");
  EXPECT_EQ(s(FldIncDec), "");
  EXPECT_EQ(s(FldDrCr), "借");

  type(FldAmt, "3");
  type("Price", "12.5");
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldMny).AsFloat(), 38);  // 37.5 at 0 decimals
  // Text that is no number counts as 0, so the product with the price 12.5 is 0.
  type(FldAmt, "abc");
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldMny).AsFloat(), 0);
  // An amount typed directly replaces the product of quantity and price.
  type(FldMny, "1234");
  EXPECT_EQ(dm->IoChkr_.FieldByName(FldMny).AsFloat(), 1234);

  struct NoteCase {
    std::string typed;
    std::optional<std::string> pick;
    std::string want;
  };
  // A known code becomes its phrase, and a blank entry is looked up as code 0. Plain text stays as
  // typed. "+" takes the picked phrase, while "?" and the unknown 99 remain as typed when there is
  // no pick.
  const std::vector<NoteCase> notes = {
      {"12", std::nullopt, "主日奉獻"},   {"", std::nullopt, "零號片語"}, {"奉獻", std::nullopt, "奉獻"},
      {"+", std::string("選的片語"), "選的片語"}, {"?", std::nullopt, "?"}, {"99", std::nullopt, "99"},
  };
  for (const NoteCase& n : notes) {
    // Set anew for each case, so that a pick from an earlier one cannot answer a later entry.
    phrasePick = n.pick;
    type(FldNote, n.typed);
    EXPECT_EQ(s(FldNote), n.want) << n.typed;
  }
  phrases.erase("0");
  type(FldNote, "");  // no phrase 0, picker closed without a pick
  EXPECT_EQ(s(FldNote), "");

  type(FldFlowNo, "F001");
  EXPECT_EQ(s(FldFlowName), "王小明");
  // The lookup the other way: the name typed here finds its number among the flows.
  type(FldFlowName, "王小明");
  EXPECT_EQ(s(FldFlowNo), "F001");
  // A number without a flow is kept as typed, like the unknown vendor number of a header.
  type(FldFlowNo, "F404");
  EXPECT_EQ(s(FldFlowNo), "F404");
  type("CustomNo", "C1");
  EXPECT_EQ(s("Custom"), "客戶甲");
  EXPECT_EQ(s("CustomNo"), "C1");
  // C2 has no customer, and the number is again stored as typed.
  type("CustomNo", "C2");
  EXPECT_EQ(s("CustomNo"), "C2");
  dm->IoChkr_.Cancel();
}

}  // namespace
