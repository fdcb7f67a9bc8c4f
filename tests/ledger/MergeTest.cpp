// 工具 › 合併 offscreen on real folders: a branch folder's database beside the data folder;
// the numbering of the new local voucher after the local ones, the origin on every copy, a
// second merge replacing the first, copies held by another company left alone, a failing
// entry leaving the earlier copy, and the messages only when asked for.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/BooksFixture.h"

namespace fs = std::filesystem;

namespace {

class MergeTest : public BooksTest {
 protected:
  // Local vouchers 1 to 4 of 1090105 (month numbers 1 to 4) in company 1; the branch (its
  // company 7) has a voucher of three entries that day and one on 1090301.
  void OpenBoth() {
    // The branch path is assigned inside this callback, so it can be used only after Open has
    // returned.
    Open([&] {
      branch = fs::path(start.folders.Root) / "Branch";
      fs::create_directories(branch);
      // Copied before the local vouchers are added, so the branch gets the tables without vouchers
      // 1 to 4.
      db::Database::BackupFolderTo(start.folders.DataDir, (branch / db::Database::kFileName).string());
      // Day and month numbers 1 to 4 are taken, which makes 5 the next free one in both series.
      for (int n = 1; n <= 4; ++n) Header("1", " 1090105", n);
      // Copies another company holds of the same origin.
      Entry("2", " 1090105", 1, 1, "5101", "借", 5, {{"OrgCoNo", "7"}, {"OrgTp", "A"}, {"OrgAcDate", " 1090105"}});
    });
    db::Session s("branch");
    db::Database& d = s.AddDatabase("b", branch.string());
    // Writes straight into the branch database. Only entries are added and no Ac header, so the
    // header of a merged voucher has to be built from its entries: the note 分會 and DepNo B1 come
    // from here.
    auto entry = [&](const char* date, int day, int item, const char* acNo, const char* side, int mny) {
      d.ExecDirect("insert into \"AcChkr\" (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"科目\", \"借貸\", \"金額\", "
                   "\"摘要\", DepNo) values ('7', 'A', ?, ?, ?, ?, ?, ?, '分會', 'B1')",
                   {db::Value(date), db::Value(int64_t(day)), db::Value(int64_t(item)), db::Value(acNo), db::Value(side),
                    db::Value(int64_t(mny))});
    };
    // Voucher 3 of the day balances, 60 + 40 against 100. Its number differs from the 5 it will
    // get locally, which keeps origin and copy apart.
    entry(" 1090105", 3, 1, "5101", "借", 60);
    entry(" 1090105", 3, 2, "5101", "借", 40);
    entry(" 1090105", 3, 3, "1101", "貸", 100);
    // A month without local vouchers, where numbering starts again at 1.
    entry(" 1090301", 1, 1, "5101", "借", 9);
    ShowPage("ToolsTs");
    // Path and company number must be in place before the open button is clicked.
    trans->findChild<QLabel*>("CombBranch_PathLb")->setText(QString::fromStdString((branch / db::Database::kFileName).string()));
    trans->findChild<QLineEdit*>("CombBranch_CoNoEd")->setText("7");
    Click(Bn("CombBranch_OpenBn"));
  }
  QPushButton* Bn(const char* name) { return trans->findChild<QPushButton*>(name); }
  QLineEdit* Ed(const char* name) { return trans->findChild<QLineEdit*>(name); }
  std::string Memo() { return trans->CombMo->toPlainText().toStdString(); }
  // Runs one merge through the page. The answers are queued before the click because the questions
  // come up during it. With messages off the memo is expected to stay empty.
  void Merge(const std::string& from, const std::string& to, bool messages = true) {
    trans->findChild<QCheckBox*>("CombBranch_MsgChk")->setChecked(messages);
    Ed("CombBranch_AcDate1Ed")->setText(QString::fromStdString(from));
    Ed("CombBranch_AcDate2Ed")->setText(QString::fromStdString(to));
    (*dlg).Yes().Yes();
    Click(Bn("CombBranch_CopyToSumBn"));
  }
  // All keys of the copies, local and origin, in a fixed order, so that two merges can be compared
  // as whole lists. The copy held by company 2 is left out.
  std::vector<std::string> Copies() {
    return Rows("select CoNo, 傳票日期, 傳票日張, 傳票項號, 傳票月張, 金額, DepNo, OrgCoNo, OrgTp, OrgAcDate, OrgAcDayNo, "
                "OrgAcItemNo from AcChkr where CoNo = '1' order by 傳票日期, 傳票日張, 傳票項號");
  }
  // The condition on OrgCoNo leaves out the four local headers, which have no origin.
  std::vector<std::string> Headers() {
    return Rows("select 傳票日期, 傳票日張, 傳票年月, 傳票月張, 摘要, DepNo, OrgCoNo, OrgTp, OrgAcDate, OrgAcDayNo from Ac "
                "where CoNo = '1' and OrgCoNo = '7' order by 傳票日期, 傳票日張");
  }
  // The search moves on by one character after a hit, so overlapping hits count: "aa" in "aaa" is
  // found at 0 and at 1, which gives 2.
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  fs::path branch;
};

}  // namespace

TEST_F(MergeTest, ABranchVoucherBecomesTheNextLocalVoucherAndMergingAgainReplacesIt) {
  OpenBoth();
  Merge("1090105", "1090105");
  // Branch voucher 3 becomes local voucher 5, also 5 in the month. The item numbers stay, and the
  // last five columns hold the origin.
  const std::vector<std::string> copies = {"1|1090105|5|1|5|60|B1|7|A|1090105|3|1",
                                           "1|1090105|5|2|5|40|B1|7|A|1090105|3|2",
                                           "1|1090105|5|3|5|100|B1|7|A|1090105|3|3"};
  EXPECT_EQ(Copies(), copies);
  EXPECT_EQ(Headers(), std::vector<std::string>{"1090105|5|10901|5|分會|B1|7|A|1090105|3"});
  const std::string memo = Memo();
  // The first entry finds no local voucher of its origin and has one created; the other two then
  // find it. That gives one (1), one (3), two (2) and three (5).
  EXPECT_EQ(Count(memo, "(1) Need-NewAc : not found : [1][A] with Org:[7][A][ 1090105][3]"), 1u) << memo;
  EXPECT_EQ(Count(memo, "(3) create New Ac : [1][A][ 1090105][5] YmNo[5]  Org:[7][A][ 1090105][3]"), 1u);
  EXPECT_EQ(Count(memo, "(2) found Ac : [1][A][ 1090105][5]  with Org:[7][A][ 1090105][3]"), 2u);
  EXPECT_EQ(Count(memo, "(5) create New AcChkr : "), 3u);
  // Counts entries, not vouchers.
  EXPECT_EQ(trans->findChild<QLabel*>("CombBranch_CountLb")->text(), "3");

  // The dates now have the leading blank, and must select the same entries as without it. Number 5
  // comes up again, so the earlier copy does not count when the next number is chosen; otherwise
  // this would be 6.
  Merge(" 1090105", " 1090105");
  EXPECT_EQ(Copies(), copies) << "the earlier copy replaced, not doubled";
  EXPECT_EQ(Headers().size(), 1u);
  // The copy another company holds of the same origin stays.
  EXPECT_EQ(Rows("select count(*) from AcChkr where CoNo = '2' and OrgCoNo = '7'"), std::vector<std::string>{"1"});
}

TEST_F(MergeTest, BlankUpperDateMergesToTheEndAndNoMessagesWhenNotAsked) {
  OpenBoth();
  Merge("1090105", "", false);
  // A blank upper limit becomes z, which sorts after every date made of digits.
  EXPECT_EQ(Ed("CombBranch_AcDate2Ed")->text(), "z");
  // Three entries of 1090105 and the one of 1090301.
  EXPECT_EQ(Copies().size(), 4u);
  // The second voucher is the first of its day and month, so it gets 1 in both, independent of the
  // 5 in January.
  EXPECT_EQ(Rows("select 傳票日期, 傳票日張, 傳票月張 from Ac where CoNo = '1' and OrgCoNo = '7' order by 傳票日期"),
            (std::vector<std::string>{"1090105|5|5", "1090301|1|1"}));
  EXPECT_EQ(Memo(), "");
  // The count is shown even when messages are off.
  EXPECT_EQ(trans->findChild<QLabel*>("CombBranch_CountLb")->text(), "4");
}

TEST_F(MergeTest, AFailingEntryLeavesTheEarlierCopy) {
  OpenBoth();
  Merge("1090105", "1090105");
  // Taken before the trigger exists, as the state the failed merge must come back to.
  const auto copies = Copies();
  const auto headers = Headers();
  ASSERT_EQ(copies.size(), 3u);
  // Refuses item 2 only, so item 1 of the new copy gets through and the merge fails halfway.
  base->dbm.ExecDirect(
      "create trigger NoSecond before insert on \"AcChkr\" when NEW.\"傳票項號\" = 2 begin select raise(abort, 'refused'); end");
  Merge("1090105", "1090105");
  // The message gives the local key the entry would have had, 5 and item 2, together with its
  // origin.
  EXPECT_NE(Memo().find("(6) Err : create new AcChkr : [1][A][ 1090105][5][2] YmNo[5] Org[7][A][ 1090105][3][2]"),
            std::string::npos)
      << Memo();
  // Equal to the first copy in full: nothing of the old rows lost, and the new item 1 not left
  // behind.
  EXPECT_EQ(Copies(), copies);
  EXPECT_EQ(Headers(), headers);
}

TEST_F(MergeTest, Layout) {
  OpenBoth();
  QWidget* page = trans->Page("CombTs");
  ASSERT_NE(page, nullptr);
  // The page lies three tab controls deep, and each level has to be brought to the front for it to
  // be visible and laid out.
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setCurrentWidget(trans->Page("ToolsTs"));
  trans->findChild<QTabWidget*>("ToolsPgc")->setCurrentWidget(page);
  Click(Bn("CombSum_OpenBn"));
  QApplication::processEvents();
  const auto problems = CheckPageLayout(page, "Trans_ToolsTs_Merge");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

namespace {

// Company S with two branches, each a folder of this program's layout (Net, Data, Pri).
class BranchMergeTest : public MergeTest {
 protected:
  void OpenAs(const std::string& coNo) {
    // 2020 is year 109 of the calendar used in the date keys, so the clock stands on 1090105, the
    // day of the entries.
    SetUtilClock([] { return QDateTime(QDate(2020, 1, 5), QTime(9, 0)); });
    Start("", coNo);
    AddCompany(coNo, "總會");
    for (const auto& [no, name] : {std::pair{"7", "分會一"}, std::pair{"8", "分會二"}}) {
      const fs::path root = fs::path(start.folders.Root) / ("Branch" + std::string(no));
      for (const char* sub : {"Net", "Data", "Pri"}) fs::create_directories(root / sub);
      // The database goes into the Data folder, while the branch record below names only the root.
      // The merge has to find its way from one to the other.
      db::Database::BackupFolderTo(start.folders.DataDir, (root / "Data" / db::Database::kFileName).string());
      db::Session s("branch");
      db::Database& d = s.AddDatabase("b", (root / "Data").string());
      // Three entries for branch 7 and two for branch 8, so the counts tell them apart. Both use
      // voucher number 1 of the same day.
      for (int item = 1; item <= (no[0] == '7' ? 3 : 2); ++item)
        d.ExecDirect("insert into \"AcChkr\" (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"金額\") values "
                     "(?, 'A', ' 1090105', 1, ?, 10)",
                     {db::Value(no), db::Value(int64_t(item))});
      AddRow("CoBranch.DB", {{"CoNo", coNo}, {"BranchCoNo", no}, {"FullName", name}, {"CoPath", root.string()}});
    }
    MakeWindow();
    Show();
    // Only the lower date is given; the upper one stays blank.
    trans->findChild<QLineEdit*>("CoBranch_CombDate1Ed")->setText("1090101");
    trans->findChild<QCheckBox*>("CoBranch_MsgChk")->setChecked(true);
  }
  std::string CoMemo() { return trans->CoMsgMo->toPlainText().toStdString(); }
};

}  // namespace

TEST_F(BranchMergeTest, EveryBranchOfCompanySIsMerged) {
  OpenAs("S");
  (*dlg).Yes();
  Click(Bn("CoBranch_CombBn"));
  // The question shows the range really used, with z for the blank upper date.
  EXPECT_EQ((*dlg).Log().at(0).text, "合併  1090101 ~ z ");
  EXPECT_EQ(Rows("select OrgCoNo, count(*) from AcChkr where CoNo = 'S' group by OrgCoNo order by OrgCoNo"),
            (std::vector<std::string>{"7|3", "8|2"}));
  // Both branch vouchers were number 1 of the day. Merged one after the other, they become local
  // numbers 1 and 2.
  EXPECT_EQ(Rows("select 傳票日張, OrgCoNo from Ac where CoNo = 'S' order by 傳票日張"),
            (std::vector<std::string>{"1|7", "2|8"}));
  const std::string memo = CoMemo();
  for (const char* line : {"合併 分公司：分會一", "BranchCoNo=7  record-amt=3", "合併 分公司：分會二",
                           "BranchCoNo=8  record-amt=2", "(3) create New Ac : [S][A][ 1090105][2] YmNo[2]"})
    EXPECT_NE(memo.find(line), std::string::npos) << line << "\n" << memo;
  // This label ends at 0 after five entries, unlike that of the single-branch merge, which keeps
  // the number merged.
  EXPECT_EQ(trans->findChild<QLabel*>("CoBranch_CountLb")->text(), "0");
  // The session for the branch databases must not stay open after the merge.
  EXPECT_FALSE(base->sn_comb.Active());
}

TEST_F(BranchMergeTest, RefusedOutsideCompanyS) {
  // The same two branches with entries ready to merge, so only the company number can be the cause
  // of the refusal.
  OpenAs("1");
  Click(Bn("CoBranch_CombBn"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"為防[誤動作]，公司編號=S者，才能使用[合併]。"});
  // No answer was queued: the refusal comes as a message, and no entry is written.
  EXPECT_EQ(Rows("select count(*) from AcChkr"), std::vector<std::string>{"0"});
  EXPECT_EQ(CoMemo(), "");
}
