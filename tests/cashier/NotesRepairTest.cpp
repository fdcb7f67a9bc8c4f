// The repair tools of the cashier's 設定 on real tables, with the rules on.
#include <QPushButton>

#include "tests/cashier/NotesFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Runs the repair tools on rows written straight to the tables, which can disagree in ways that
// normal entry would have to avoid.
class NotesRepairTest : public IoNotesTest {
 protected:
  // The log is emptied first, so that Messages afterwards holds what this click said and nothing
  // older.
  void Click(QPushButton* b) {
    (*dlg).Clear();
    b->click();
    QApplication::processEvents();
  }
};

TEST_F(NotesRepairTest, RecomputeOneRebuildsNoteLinesAndTotals) {
  Open();
  // A payment whose note line holds 700 while its notes hold 300 and 500.
  AddHeader(" 1130601", 1, "支", {{FldTotalMny, "700"}, {FldTktMny, "700"}, {FldCash, "0"}, {FldBankCollectMny, "0"}});
  // The notes linked below add up to 300 + 500 = 800, so this line and the voucher's two totals
  // are 100 short.
  AddLine(" 1130601", 1, 1, "票付", 700, "2121", "貸");
  AddNote({.no = "R01", .due = " 1130610", .mny = 300});
  AddNote({.no = "R02", .due = " 1130610", .mny = 500});
  AddLink("R01", " 1130601", 1, 1, 300);
  AddLink("R02", " 1130601", 1, 1, 500);
  // A payment whose link names a deleted note; the line's amount no longer counts it.
  AddHeader(" 1130602", 1, "支", {{FldTotalMny, "90"}, {FldTktMny, "90"}, {FldCash, "0"}, {FldBankCollectMny, "0"}});
  AddLine(" 1130602", 1, 1, "票付", 90, "2121", "貸");
  // No note X99 exists. The link is reported and left to the user, while the line, with no note to
  // count, drops from 90 to 0.
  AddLink("X99", " 1130602", 1, 1, 90);
  // A receipt already right, and an unbalanced transfer.
  AddHeader(" 1130603", 1, "收", {{FldTotalMny, "100"}, {FldTktMny, "0"}, {FldCash, "100"}, {FldBankCollectMny, "0"}});
  AddLine(" 1130603", 1, 1, "現收", 100, "1101", "借");
  // Debit 100 and credit 55 differ, yet the receipt must not be reported; the only balance message
  // expected comes from the transfer below.
  AddLine(" 1130603", 1, 2, "----", 55, "5101", "貸");
  AddHeader(" 1130604", 1, "轉", {{FldTotalMny, "10"}});
  AddLine(" 1130604", 1, 1, "現付", 10, "1101", "貸");
  // Debit 12 against credit 10: the transfer is reported, but its total stays as it is.
  AddLine(" 1130604", 1, 2, "帳入", 12, "1113", "借");
  // Old text that the run has to clear before it writes its own lines.
  io->MsgMo->setPlainText("earlier");
  Click(io->ReCalcIoBn);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  const Strings memo = MemoLines();
  // Counted rather than searched for, since the line has two notes and must still be reported
  // once.
  EXPECT_EQ(std::count(memo.begin(), memo.end(), " 1130601-1-1- 金額 700 改正為 800"), 1) << ::testing::PrintToString(memo);
  EXPECT_NE(std::find(memo.begin(), memo.end(), " 1130602-1-1-X99 無關連票據, 請自行刪除**********"), memo.end());
  EXPECT_NE(std::find(memo.begin(), memo.end(), " 1130602-1-1- 金額 90 改正為 0"), memo.end());
  EXPECT_NE(std::find(memo.begin(), memo.end(), "*********** 1130604-1-借方 12<> 貸方 10 請檢查 ************"), memo.end());
  for (const std::string& l : memo) {
    EXPECT_EQ(l.find("1130603"), std::string::npos) << l;
    EXPECT_EQ(l.find("earlier"), std::string::npos) << l;
  }
  EXPECT_EQ(Rows("select 金額 from IoChkr where 憑單日期 = ' 1130601'"), (Strings{"800"}));
  // Both totals follow the corrected line, from 700 to 800.
  EXPECT_EQ(Rows("select 總金額, 票據金額 from Io where 憑單日期 = ' 1130601'"), (Strings{"800|800"}));
  EXPECT_EQ(Rows("select 總金額 from Io where 憑單日期 = ' 1130604'"), (Strings{"10"}));  // left alone
  // A second run finds nothing more to write on the first voucher.
  Click(io->ReCalcIoBn);
  // Only the first voucher is checked, as the others are not all repaired by the first run.
  for (const std::string& l : MemoLines()) EXPECT_EQ(l.find("1130601"), std::string::npos) << l;
  EXPECT_TRUE(RulesOn);
}

// In binary floating point 0.1 + 0.2 is slightly more than 0.3. The comparison has to round to two
// decimals, or a correct voucher would be reported.
TEST_F(NotesRepairTest, RecomputeOneIgnoresFloatingNoise) {
  Open();
  AddHeader(" 1130601", 1, "收", {{FldTotalMny, "0.3"}, {FldCash, "0.3"}, {FldTktMny, "0"}, {FldBankCollectMny, "0"}});
  AddLine(" 1130601", 1, 1, "現收", 0.1, "1101", "借");
  AddLine(" 1130601", 1, 2, "現收", 0.2, "1101", "借");
  RoundMnyd = 2;
  Click(io->ReCalcIoBn);
  EXPECT_TRUE(MemoLines().empty()) << ::testing::PrintToString(MemoLines());
}

TEST_F(NotesRepairTest, RecomputeTwoRunsOkOnEveryVoucher) {
  Open();
  // The totals 1 and 2 are wrong on purpose. They must become 40 and 60, the sums of the lines,
  // and the cash must be filled in with them.
  AddHeader(" 1130601", 1, "支", {{FldTotalMny, "1"}});
  AddLine(" 1130601", 1, 1, "現付", 40, "1101", "貸");
  AddHeader(" 1130602", 1, "收", {{FldTotalMny, "2"}});
  AddLine(" 1130602", 1, 1, "現收", 60, "1101", "借");
  Click(io->ReCalcIoBn2);
  EXPECT_EQ(Rows("select 總金額, 現金 from Io order by 憑單日期"), (Strings{"40|40", "60|60"}));
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// A payable note takes the date of the voucher that its link leads to as its issue date. Only
// links of the 票付 kind under such a line count.
TEST_F(NotesRepairTest, CopyVoucherDatesIntoPayableNotes) {
  Open();
  AddHeader(" 1130603", 1, "支");
  AddLine(" 1130603", 1, 1, "票付", 100, "2121", "貸");
  AddLine(" 1130603", 1, 2, "現付", 100, "1101", "貸");
  AddNote({.no = "P01", .due = " 1130630", .issued = " 1130501"});
  AddNote({.no = "P02", .due = " 1130630", .issued = " 1130501"});
  AddLink("P01", " 1130603", 1, 1, 100);
  // A link without a note is passed over without a message.
  AddLink("MISSING", " 1130603", 1, 1, 100);
  AddLink("P02", " 1130603", 1, 2, 100, "票收");  // under a line of another kind
  Click(io->Button1);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  // P01 moves from 1130501 to 1130603, and P02 keeps its date.
  EXPECT_EQ(Rows("select 票據號碼, 開票日 from Tkt order by 票據號碼"), (Strings{"P01| 1130603", "P02| 1130501"}));
}

TEST_F(NotesRepairTest, FillTheLinksMoneyKind) {
  Open();
  AddHeader(" 1130603", 1, "轉");
  AddLine(" 1130603", 1, 1, "兌付", 100, "2121", "借");
  AddNote({.no = "K01", .due = " 1130603", .cashed = " 1130603"});
  // The link says 票付 while its line says 兌付; the line decides.
  AddLink("K01", " 1130603", 1, 1, 100, "票付");
  Click(io->Button2);
  EXPECT_EQ(Rows("select 金額別 from TktRel"), (Strings{"兌付"}));
}

// The name comes from the deposit account for a received note and from the paying account for a
// payable one.
TEST_F(NotesRepairTest, FillTheNotesAccountNames) {
  Open();
  // Both accounts are filled in, so the result shows which one was used: A gives 台銀活存, while P
  // would give 應付票據.
  AddNote({.no = "N01", .ioTp = "收", .payAcc = "P", .depositAcc = "A"});
  AddNote({.no = "N02", .payAcc = "P"});
  // Account Z has no name to offer, so the old name must stay and not be blanked.
  AddNote({.no = "N03", .payAcc = "Z", .ourAcc = "舊名"});
  AddNote({.no = "N04", .payAcc = "P", .ourAcc = "不在清單"}, "2");
  // Lists the notes of the current company before the button is clicked; N04 belongs to another
  // and is left untouched.
  Enter(io->PayeeEd, "");
  Click(io->TktBanAccBn);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Rows("select 票據號碼, 我方帳戶名稱 from Tkt order by 票據號碼"),
            (Strings{"N01|台銀活存", "N02|應付票據", "N03|舊名", "N04|不在清單"}));
}

}  // namespace
