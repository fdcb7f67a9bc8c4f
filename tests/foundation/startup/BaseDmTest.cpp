// The base data module on real settings files and real data folders.
#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/PaperSet.h"
#include "foundation/Util_Fun.h"
#include "tests/fixtures/TestDialogs.h"
#include "tests/fixtures/StartFolder.h"

namespace {

using Kind = ui::ScriptedDialogs::Kind;

// Reads through a TMyRegistry of its own, so a test can look at the file while the module under
// test still holds it open. The default "<missing>" tells an absent key from one that is present
// but empty.
std::string ReadInit(const std::string& ini, const std::string& key) {
  TMyRegistry r(ini);
  r.Open();
  std::string v = r.ReadString("Init", key, "<missing>");
  r.Close();
  return v;
}

TEST(BaseDm, StartUpValuesFromTheSettingsFile) {
  StartFolder start;
  // Four characters in CoName let the test tell the full name from its two-character prefix. The
  // one CoName line is expected in both CoName and OrgName.
  start.WriteInit("UpdatedVer=1.2.3.4\nCoName=青松教會\nCoFullName=青松長老教會\nRepTitle=青松報表\n");
  TestDialogs dlg;
  {
    // The inner block ends the module's life before the test does, so the checks after it can see
    // what the destructor leaves in the globals.
    TBaseDm dm;
    EXPECT_EQ(StartDir, QDir::currentPath().toStdString());
    EXPECT_EQ(IniFileName, StartDir + "/Quillon.ini");
    EXPECT_EQ(IoPaperName, "A4");
    EXPECT_EQ(PaperName, "Default_Paper");
    EXPECT_EQ(UpdatedVer, "1.2.3.4");
    EXPECT_EQ(CoName, "青松教會");
    EXPECT_EQ(OrgName, "青松教會");
    EXPECT_EQ(CoFullName, "青松長老教會");
    EXPECT_EQ(RepTitle, "青松報表");
    EXPECT_EQ(CoNamePrefix, "青松");
    // Neither the receipt font nor YmdType is in the settings written above, so these two lines
    // pin the defaults.
    EXPECT_EQ(ReceiptFont, "細明體,9,0000,clBlack");
    EXPECT_EQ(YmdType, "C");
    // The clock is not fixed in this test, so the start date is compared with today's global text
    // and not with a literal.
    EXPECT_EQ(StartYmd, TodayYmd);
    EXPECT_EQ(StartYm, TodayYm);
    EXPECT_EQ(NetDir, start.folders.NetDir);
    EXPECT_EQ(dm.sn.NetFileDir(), start.folders.NetDir);
    EXPECT_EQ(dm.sn.PrivateDir(), start.folders.PriDir);
    EXPECT_TRUE(dm.sn.Active());
    EXPECT_TRUE(dm.dbm.Connected());
    EXPECT_TRUE(dm.dbm_pri.Connected());
    EXPECT_EQ(dm.dbm.Directory(), start.folders.DataDir);
    EXPECT_EQ(dm.dbm_pri.Directory(), start.folders.PriDir);
    EXPECT_EQ(dm.dbm.DatabaseName(), "dbm_name");
    EXPECT_EQ(dm.dbm_pri.DatabaseName(), "dbm_pri_name");
    EXPECT_EQ(dm.sn_backup.SessionName(), "sn_backup_name");
    EXPECT_EQ(dm.sn_comb.SessionName(), "sn_comb_name");
    // The general-purpose table works on the opened data folder.
    dm.BaseDmDt_.SetTableName("Pwd.db");
    dm.BaseDmDt_.Open();
    EXPECT_TRUE(dm.BaseDmDt_.Active());
    EXPECT_TRUE(dm.CmpLocal_.SaveNow);
    EXPECT_FALSE(dm.BaseDmQ_.SaveNow);
    EXPECT_EQ(dm.CombSum_.chName, "傳票分錄");
    // ASSERT_NE leaves the test on a null list, which keeps the dereference after it from running.
    for (auto* list : {AcRepWorkList, PrnFlowMonStarts, PrnFlowMonEnds, PrnFlowCriteria}) {
      ASSERT_NE(list, nullptr);
      EXPECT_TRUE(list->empty());
    }
  }
  // The lists go with the module.
  EXPECT_EQ(AcRepWorkList, nullptr);
  EXPECT_EQ(PrnFlowCriteria, nullptr);
  EXPECT_TRUE(dlg->Log().empty());
}

TEST(BaseDm, FieldNamesAreAssignedInTheirOrder) {
  StartFolder start;
  start.WriteInit();
  TestDialogs dlg;
  // The field names are globals and may still hold values from a module built by an earlier test
  // in the same process. Clearing one first proves that this constructor assigns it.
  FldAcDate.clear();
  TBaseDm dm;
  EXPECT_EQ(FldAcDate, "傳票日期");
  EXPECT_EQ(FldFlowTp, "FlowTp");
  EXPECT_EQ(FldPassword, "密碼");
  EXPECT_EQ(FldMnyLeft, "MnyLeft");
  EXPECT_EQ(TxtCashOut, "現支");
  EXPECT_EQ(TxtCashExpense, "現金支出");
  auto table = FieldNameTable();
  // Must be an ASSERT, because the lines below index up to 161. The 162 entries are three blocks
  // of 54, starting at 0, 54 and 108.
  ASSERT_EQ(table.size(), 162u);
  // Read down each column pair: the first column ends with FldFlowTp, the second starts with FldFmt.
  EXPECT_EQ(table[0].first, "FldAcDate");
  EXPECT_EQ(table[53].first, "FldFlowTp");
  EXPECT_EQ(table[54].first, "FldFmt");
  EXPECT_EQ(table[108].first, "FldTotalMny");
  EXPECT_EQ(table[161].first, "TxtCashExpense");
  // A set drops duplicates, so a final size of 162 shows that no name is listed twice.
  std::set<std::string> names;
  for (const auto& [name, text] : table) {
    names.insert(name);
    EXPECT_FALSE(text.empty()) << name;
  }
  EXPECT_EQ(names.size(), 162u);
}

TEST(BaseDm, SettingsWithoutInitAskTheThreeFoldersInOrder) {
  StartFolder start;
  // Uses WriteIni, since WriteInit would add [Init] with all three folders and nothing would be
  // asked. The [Co] entry is there to show later that foreign sections survive the writing.
  start.WriteIni("[Co]\nAcCono=1\n");
  TestDialogs dlg;
  // The constructor asks the questions, so the answers must be queued before it runs, in the order
  // Net, Pri, Data. Another order would put folders under the wrong keys.
  dlg->Type(start.folders.NetDir).Type(start.folders.PriDir).Type(start.folders.DataDir);
  {
    TBaseDm dm;
    const auto& log = dlg->Log();
    ASSERT_EQ(log.size(), 3u);
    const std::string home = QDir::homePath().toStdString();
    const char* keys[] = {"NetDir", "PriDir", "DataDir"};
    const char* last[] = {"Net", "Pri", "Data"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(log[i].kind, Kind::Input);
      EXPECT_EQ(log[i].caption, std::string("Quillon.ini 內找不到 ") + keys[i] + " 的設定");
      EXPECT_EQ(log[i].text, std::string("請重新指定") + keys[i] + "=");
      EXPECT_EQ(log[i].proposed, home + "/Quillon/" + last[i]);
    }
    // The databases open on the answers.
    EXPECT_EQ(dm.sn.NetFileDir(), start.folders.NetDir);
    EXPECT_TRUE(dm.dbm.Connected());
    EXPECT_EQ(dm.dbm.Directory(), start.folders.DataDir);
    EXPECT_TRUE(dm.dbm_pri.Connected());
    EXPECT_EQ(dm.dbm_pri.Directory(), start.folders.PriDir);
    // The module's own settings object is still open here, so the reads below show that the
    // answers reach the file without waiting for it to close.
    EXPECT_TRUE(dm.Inif.IsOpen());
    // The answers are in the file at once, under [Init]; other sections stay.
    EXPECT_EQ(ReadInit(start.IniPath(), "NetDir"), start.folders.NetDir);
    EXPECT_EQ(ReadInit(start.IniPath(), "PriDir"), start.folders.PriDir);
    EXPECT_EQ(ReadInit(start.IniPath(), "DataDir"), start.folders.DataDir);
  }
  // Read only after the module is destroyed, so a loss of [Co] while the settings object goes away
  // would show too.
  TMyRegistry r(start.IniPath());
  r.Open();
  EXPECT_EQ(r.ReadString("Co", "AcCono", ""), "1");
  r.Close();
}

TEST(BaseDm, ABlankFolderAnswerIsAskedAgainAndCancelTakesTheProposal) {
  StartFolder start;
  // Only NetDir is left out, so both log entries belong to the same question: the blank answer
  // first, the cancelled one second.
  start.WriteIni("[Init]\nPriDir=" + start.folders.PriDir + "\nDataDir=" + start.folders.DataDir + "\n");
  TestDialogs dlg;
  dlg->Type("   ").CancelInput();
  TBaseDm dm;
  ASSERT_EQ(dlg->Log().size(), 2u);
  EXPECT_EQ(dlg->Log()[1].caption, "Quillon.ini 內找不到 NetDir 的設定");
  EXPECT_EQ(NetDir, TBaseDm::ProposedFolder("NetDir"));
  // The proposal taken on Cancel is stored like a typed answer, while the PriDir that was already
  // there stays as it was.
  EXPECT_EQ(ReadInit(start.IniPath(), "NetDir"), TBaseDm::ProposedFolder("NetDir"));
  EXPECT_EQ(ReadInit(start.IniPath(), "PriDir"), start.folders.PriDir);
}

// One row holds extra [Init] lines and the globals expected from them. A decimal count the format
// cannot use still stays in roundMnyd: 6 gives "%.6n", but 7 and -1 give "%.0n" with RoundMnyd
// left at 7 and -1.
struct StyleCase {
  const char* iniLines;
  const char* ymdType;
  const char* mnyFmt;
  const char* mnyMask;
  int roundMnyd;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// StyleCase. Failures then show the settings lines that caused them.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << "\"" << c.iniLines << "\""; }

class BaseDmStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(BaseDmStyles, DateStyleAndMoneyFormat) {
  const StyleCase& c = GetParam();
  StartFolder start;
  start.WriteInit(c.iniLines);
  TestDialogs dlg;
  TBaseDm dm;
  // An absent YmdType or an exact "C" gives "C". The other rows, lower-case "c" included, end as
  // "U".
  EXPECT_EQ(YmdType, c.ymdType);
  EXPECT_EQ(YmdStyle, std::string(c.ymdType));
  EXPECT_EQ(RoundMnyd, c.roundMnyd);
  EXPECT_EQ(MnyFmt, c.mnyFmt);
  EXPECT_EQ(MnyMask, c.mnyMask);
}

// Cases are named by index because the settings lines hold characters that a test name may not
// contain.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseDmStyles,
    ::testing::Values(StyleCase{"", "C", "%.0n", ",0", 0}, StyleCase{"YmdType=C\nRoundMnyd=6\n", "C", "%.6n", ",0.000000", 6},
                      StyleCase{"YmdType=c\nRoundMnyd=7\n", "U", "%.0n", ",0", 7},
                      StyleCase{"YmdType=U.\nRoundMnyd=-1\n", "U", "%.0n", ",0", -1},
                      StyleCase{"YmdType=X\nRoundMnyd=2\n", "U", "%.2n", ",0.00", 2},
                      StyleCase{"YmdType=U\nRoundMnyd=1\n", "U", "%.1n", ",0.0", 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The limit is four Big5 bytes, and a two-byte character is not split. "AB松C" gives "AB松" (1+1+2),
// while "A松松" stops at "A松" (3 bytes) because the next character would need bytes 4 and 5.
TEST(BaseDm, CoNamePrefixIsTheFirstTwoBig5Characters) {
  struct Case {
    const char* coName;
    const char* prefix;
  };
  for (const Case& c : {Case{"松", "松"}, Case{"", ""}, Case{"青松教會", "青松"}, Case{"AB松C", "AB松"}, Case{"A松松", "A松"},
                        Case{"A松B", "A松B"}, Case{"ABCDE", "ABCD"}}) {
    // The prefix is worked out at start-up, so each case needs its own settings file and module.
    // The folder is declared first and so outlives the module.
    StartFolder start;
    start.WriteInit(std::string("CoName=") + c.coName + "\n");
    TestDialogs dlg;
    TBaseDm dm;
    EXPECT_EQ(CoNamePrefix, c.prefix) << c.coName;
  }
}

TEST(BaseDm, PrinterCheckMessages) {
  StartFolder start;
  start.WriteInit();
  const std::string noPrinter = "請您到[控制台][印表機]選擇[預設印表機]\n再重新執行青松帳務\n謝謝";
  {
    // Must come after StartFolder, whose constructor installs a probe that returns 0. Its
    // destructor puts the earlier probe back when the test ends.
    TBaseDm::CurrentPrinterIndex = [] { return -1; };
    TestDialogs dlg;
    TBaseDm dm;
    EXPECT_EQ(dlg->Messages(), std::vector<std::string>{noPrinter});
    EXPECT_TRUE(dm.dbm.Connected());  // start-up goes on
  }
  {
    // A throwing probe is caught and its text shown, then handled like -1, so two messages come in
    // this order.
    TBaseDm::CurrentPrinterIndex = []() -> int { throw std::runtime_error("spooler down"); };
    TestDialogs dlg;
    TBaseDm dm;
    EXPECT_EQ(dlg->Messages(), (std::vector<std::string>{"印表機資訊錯誤：spooler down", noPrinter}));
  }
}

TEST(BaseDm, AMissingDataFolderIsShownAndStartUpGoesOn) {
  StartFolder start;
  start.WriteIni("[Init]\nNetDir=" + start.folders.NetDir + "\nPriDir=" + start.folders.PriDir +
                 "\nDataDir=" + start.Dir + "/NoSuchData\n");
  TestDialogs dlg;
  TBaseDm dm;
  ASSERT_EQ(dlg->Messages().size(), 1u);
  EXPECT_NE(dlg->Messages()[0].find("NoSuchData"), std::string::npos);
  // The two databases open independently: the failure of the data folder does not keep the private
  // one from connecting.
  EXPECT_FALSE(dm.dbm.Connected());
  EXPECT_TRUE(dm.dbm_pri.Connected());
}

TEST(BaseDm, AMissingPrivateFolderIsReportedAndTheListsExist) {
  StartFolder start;
  start.WriteIni("[Init]\nNetDir=" + start.folders.NetDir + "\nPriDir=" + start.Dir + "/NoSuchPri\nDataDir=" +
                 start.folders.DataDir + "\n");
  TestDialogs dlg;
  TBaseDm dm;
  ASSERT_EQ(dlg->Messages().size(), 1u);
  EXPECT_NE(dlg->Messages()[0].find("NoSuchPri"), std::string::npos);
  EXPECT_TRUE(dm.dbm.Connected());
  EXPECT_FALSE(dm.dbm_pri.Connected());
  // The lists are created even though the private database did not open. The push_back shows that
  // the list can be used, not just that the pointer is set.
  ASSERT_NE(AcRepWorkList, nullptr);
  AcRepWorkList->push_back("x");
  ASSERT_NE(PrnFlowCriteria, nullptr);
}

TEST(BaseDm, OpenDatabasesOnAnActiveSessionChangesNoFolder) {
  StartFolder start;
  start.WriteInit();
  TestDialogs dlg;
  TBaseDm dm;
  // Both globals now name a folder that was never created. If OpenDatabases read them again on the
  // active session, the directories below would change.
  DataDir = start.Dir + "/Elsewhere";
  PriDir = start.Dir + "/Elsewhere";
  dm.OpenDatabases();
  EXPECT_EQ(dm.dbm.Directory(), start.folders.DataDir);
  EXPECT_EQ(dm.dbm_pri.Directory(), start.folders.PriDir);
  EXPECT_TRUE(dm.dbm.Connected());
  // Switched off and on again (as around a work window) it keeps its folders too.
  dm.sn.SetActive(false);
  dm.sn.SetActive(true);
  dm.OpenDatabases();
  EXPECT_EQ(dm.dbm.Directory(), start.folders.DataDir);
  // Opening a real table shows that the reconnected database works and does not merely report its
  // old directory.
  dm.BaseDmDt_.SetTableName("Co.DB");
  dm.BaseDmDt_.Open();
  EXPECT_TRUE(dm.BaseDmDt_.Active());
}

TEST(BaseDm, FileBoxesGoThroughTheDialogService) {
  StartFolder start;
  start.WriteInit();
  TestDialogs dlg;
  TBaseDm dm;
  // One answer is queued for each box in the order they run. The std::nullopt stands for Cancel,
  // on which Execute returns false and leaves FileName alone.
  dlg->PickOpen(std::string("/tmp/a.txt")).PickSave(std::nullopt).PickFolder(std::string("/tmp/b"));
  dm.OpenFileBox.Title = "轉入";
  EXPECT_TRUE(dm.OpenFileBox.Execute());
  EXPECT_EQ(dm.OpenFileBox.FileName, "/tmp/a.txt");
  dm.SaveFileBox.FileName = "x.csv";
  EXPECT_FALSE(dm.SaveFileBox.Execute());
  EXPECT_EQ(dm.SaveFileBox.FileName, "x.csv");
  EXPECT_TRUE(dm.OpenDirBox.Execute());
  EXPECT_EQ(dm.OpenDirBox.Directory, "/tmp/b");
  // Title reaches the dialog as its caption, and the FileName set beforehand is offered as the
  // proposal.
  EXPECT_EQ(dlg->Log()[0].caption, "轉入");
  EXPECT_EQ(dlg->Log()[1].proposed, "x.csv");
}

}  // namespace
