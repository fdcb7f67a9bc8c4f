// The code paste-in of both windows' message pages on real tables: the codes built from the
// lead, the length and the pasted numbers, the ledger's name-only lines, the lines reported
// and skipped, and an insert that another workstation's lock refuses.
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/sTable.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/OtherWorkstation.h"
#include "tests/roster/RosterFixture.h"

namespace {

class PasteTest : public RosterTest {
 protected:
  void StartChurch() {
    // Both windows are set to company 1, type A, so they work on the same roster and one set of
    // expectations serves both. The company name is the one that brings up the cashier's paste
    // buttons.
    StartModules("[Init]\n" + start.FolderLines() + "UpdatedVer=" + TTransForm::kFileVersion +
                     "\nCoName=松原教會\n[Co]\nAcCono=1\nAcTp=A\nIoCono=1\nIoTp=A\n",
                 MakeWorkWindows());
    AddCompany("1", "松原教會", {{"CashAcno", "1101"}});
    AddRow("Ano.DB", {{"CoNo", "1"}, {"Tp", "A"}, {"科目", "1101"}, {"科目名稱", "現金"}});
  }
  // The roster of the pair as "code name".
  std::vector<std::string> Roster(const std::string& co = "1") {
    TsQuery q(base->dbm);
    std::vector<std::string> out;
    if (q.OpenSql("select FlowNo, FlowName, FlowTp, 列印 from Flow where CoNo = :c order by FlowNo", {db::Value(co)}))
      for (q.First(); !q.Eof(); q.Next()) {
        // Rows made by a paste must carry A in both FlowTp and 列印, hence "AA". The other company's
        // rows are not held to this.
        if (co == "1") {
          EXPECT_EQ(q.Fields(2).AsString() + q.Fields(3).AsString(), "AA");
        }
        out.push_back(q.Fields(0).AsString() + " " + q.Fields(1).AsString());
      }
    q.CloseIfOpen();
    return out;
  }
  std::vector<std::string> Lines(QPlainTextEdit* memo) {
    std::vector<std::string> out;
    // Splitting an empty text would give one empty line, so an empty memo is returned as no lines.
    if (memo->toPlainText().isEmpty()) return out;
    for (const QString& l : memo->toPlainText().split('\n')) out.push_back(l.toStdString());
    return out;
  }
  // Pastes block and answers the two questions.
  void Paste(QWidget* w, QPlainTextEdit* calcMo, const std::string& block, const std::string& lead,
             const std::string& len) {
    // The handler runs inside click(), so both answers are queued first, in the order asked: the
    // lead, then the length.
    calcMo->setPlainText(QString::fromStdString(block));
    (*dlg).Type(lead).Type(len);
    w->findChild<QPushButton*>("FlowNo_InBn")->click();
  }
};

TEST_F(PasteTest, CodesFromPastedLines) {
  StartChurch();
  // A row of another company, which must come through all the cases untouched; it is checked at
  // the end.
  Flow("B0001", "別人", {}, "2");
  // roster is sorted by code, memo follows the order of the pasted lines.
  struct Case {
    const char* name;
    bool ledger;
    const char* lead;
    const char* len;
    const char* block;
    std::vector<std::string> roster;
    std::vector<std::string> memo;
    bool again = true;  // the same block again creates nothing
  };
  // The length pads the number alone and leaves the lead out: A, 4 and 12 give A0012. In the
  // ledger a name alone takes the count of rows created so far plus one, so after two rows 丙
  // becomes A0003. The cashier reports such a line as a wrong number. Reported lines do not count,
  // so after -3 the next row is still 1.
  const Case cases[] = {
      {"two numbered lines", true, "A", "4", "12 甲\n7 乙", {"A0007 乙", "A0012 甲"}, {"1 [A0012][甲]", "2 [A0007][乙]"}},
      {"a name alone after two created rows", true, "A", "4", "12 甲\n7\t乙\n丙\n",
       {"A0003 丙", "A0007 乙", "A0012 甲"}, {"1 [A0012][甲]", "2 [A0007][乙]", "3 [A0003][丙]"}, false},
      {"names alone", true, "A", "4", "丙\n丁", {"A0001 丙", "A0002 丁"}, {"1 [A0001][丙]", "2 [A0002][丁]"}},
      {"a name with a blank keeps its first word", true, "A", "4", "5  王 大明", {"A0005 王"}, {"1 [A0005][王]"}},
      {"a longer number keeps its digits", true, " A ", "4", "12345 甲", {"A12345 甲"}, {"1 [A12345][甲]"}},
      {"a length that is no number is 4", true, "", "x", "7 乙", {"0007 乙"}, {"1 [0007][乙]"}},
      {"no lead, length 2", true, "", "2", "\t3\t丁\t多餘", {"03 丁"}, {"1 [03][丁]"}},
      {"a negative number", true, "A", "4", "-3 甲\n\n4 乙", {"A0004 乙"}, {"編號錯誤：-3", "1 [A0004][乙]"}},
      {"cashier: a number without a name", false, "A", "4", "7\n8 戊", {"A0008 戊"}, {"流量名稱空白：A0007", "1 [A0008][戊]"}},
      {"cashier: a name alone", false, "A", "4", "丙", {}, {"編號錯誤：丙"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty roster for company 1, while the windows are opened once and
    // used again.
    base->dbm.ExecDirect("delete from Flow where CoNo = '1'");
    QWidget* w;
    QPlainTextEdit *calcMo, *msgMo;
    if (c.ledger) {
      if (!trans) ShowLedger();
      w = trans;
      calcMo = trans->CalcMo;
      msgMo = trans->MsgMo;
    } else {
      if (!io) ShowCashier();
      w = io;
      calcMo = io->CalcMo;
      msgMo = io->MsgMo;
    }
    // This text must be gone afterwards: a paste replaces the memo and does not add to it.
    msgMo->setPlainText("old");

    Paste(w, calcMo, c.block, c.lead, c.len);
    EXPECT_EQ(Roster(), c.roster);
    EXPECT_EQ(Lines(msgMo), c.memo);
    // The roster page shows the rows made.
    std::vector<std::string> codes;
    for (const std::string& r : c.roster) codes.push_back(r.substr(0, r.find(' ')));
    EXPECT_EQ(Codes(), codes);
    // Left out for the case of a name after two created rows: the second time those two are
    // skipped, the count stays 0, and 丙 would be created as A0001.
    if (!c.again) continue;
    // The same block again creates nothing and names each line it skips.
    Paste(w, calcMo, c.block, c.lead, c.len);
    EXPECT_EQ(Roster(), c.roster);
    for (const std::string& line : Lines(msgMo))
      EXPECT_TRUE(line.rfind("流量代號已存在，略過：", 0) == 0 || line.rfind("編號錯誤：", 0) == 0 ||
                  line.rfind("流量名稱空白：", 0) == 0)
          << line;
    // Each line that gave a memo line the first time gives exactly one again, now as a report.
    EXPECT_EQ(Lines(msgMo).size(), c.memo.size());
  }
  EXPECT_EQ(Roster("2"), (std::vector<std::string>{"B0001 別人"}));
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(PasteTest, SkippedLinesAreNamedAndCancelStops) {
  StartChurch();
  ShowLedger();
  Paste(trans, trans->CalcMo, "12 甲\n7 乙", "A", "4");
  Paste(trans, trans->CalcMo, "12 甲\n7 乙\n9 丙", "A", "4");
  // The two skipped lines are not counted, so 丙 is number 1 although it is the third line.
  EXPECT_EQ(Lines(trans->MsgMo),
            (std::vector<std::string>{"流量代號已存在，略過：A0012 甲", "流量代號已存在，略過：A0007 乙", "1 [A0009][丙]"}));
  // A cancelled question: nothing asked further, nothing written, the memo kept.
  for (int cancelAt : {0, 1}) {
    trans->CalcMo->setPlainText("20 丁");
    if (cancelAt == 0)
      (*dlg).CancelInput();
    else
      (*dlg).Type("A").CancelInput();
    trans->FlowNo_InBn->click();
    // Still A0007, A0009 and A0012 from the pastes above, and the memo still holds the three lines
    // of the second paste.
    EXPECT_EQ(Roster().size(), 3u);
    EXPECT_EQ(Lines(trans->MsgMo).size(), 3u);
  }
  const auto& log = (*dlg).Log();
  // The first two entries belong to the first paste of this test. The proposed length 4 is also
  // what an answer that is no number falls back to.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].caption, "請指定前導碼");
  EXPECT_EQ(log[0].text, "請指定前導碼  ");
  EXPECT_EQ(log[1].caption, "請指定主碼長度");
  EXPECT_EQ(log[1].proposed, "4");
}

TEST_F(PasteTest, AFailedInsertIsReportedAndNotCounted) {
  StartChurch();
  ShowLedger();
  {
    // The lock is held for this block alone, so the roster can be read normally afterwards.
    TableLockHolder other(start.folders, {"Flow.DB"});
    ASSERT_TRUE(other.Holding());
    Paste(trans, trans->CalcMo, "12 甲\n丙", "A", "4");
  }
  const auto lines = Lines(trans->MsgMo);
  ASSERT_EQ(lines.size(), 2u);
  // Only the beginning is compared, because the database's own error text follows; that text must
  // name the holder of the lock.
  EXPECT_EQ(lines[0].rfind("無法新增流量代號：A0012 甲 : ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(TableLockHolder::kHolderName), std::string::npos) << lines[0];
  // Nothing was counted: the name alone takes number 1.
  EXPECT_EQ(lines[1].rfind("無法新增流量代號：A0001 丙 : ", 0), 0u) << lines[1];
  EXPECT_TRUE(Roster().empty());
}

// The cashier's two buttons belong to 松原教會 alone.
TEST_F(PasteTest, CashierButtonsOnlyForTheChurch) {
  Start();
  for (const auto& [name, shown] : {std::pair{"松原教會", true}, std::pair{"青松", false}}) {
    // Set before the window is built, with a new window for each name, so each one starts out with
    // the name under test.
    CoName = name;
    TIoForm w;
    for (QPushButton* b : {w.FlowNo_InBn, w.In4Bn}) {
      // The window is not shown, so isVisible() would be false for both names; isHidden() tells
      // whether the button itself was hidden.
      EXPECT_EQ(!b->isHidden(), shown) << name;
      EXPECT_EQ(b->isEnabled(), shown) << name;
    }
  }
}

TEST_F(PasteTest, MessagePagesLayout) {
  StartChurch();
  ShowLedger();
  trans->WkPgc->setCurrentWidget(trans->Page("MatnPgc_MsgTs"));
  EXPECT_EQ(CheckPageLayout(trans->Page("MatnPgc_MsgTs"), "Trans_MatnPgc_MsgTs_FlowNoIn"), std::vector<std::string>{});
  ShowCashier();
  ASSERT_TRUE(!io->FlowNo_InBn->isHidden() && !io->In4Bn->isHidden()) << "松原教會";
  // The message page sits inside a second page control, so the outer page is brought up first and
  // then the inner one.
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->ManPgc->setCurrentWidget(io->Page("MsgTs"));
  EXPECT_EQ(CheckPageLayout(io->Page("MsgTs"), "Io_MsgTs_Paste"), std::vector<std::string>{});
}

}  // namespace
