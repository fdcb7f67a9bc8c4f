// 工具 › 比對複製 offscreen on real folders: the data folder beside a snapshot of it, the walk
// to the first difference with its marks drawn in the grids, the range fields, the copy of
// what the left lacks (origin, department, headers rebuilt) and a backup left byte for byte
// as it was; a folder without a database refused.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/BooksFixture.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class CompareTest : public BooksTest {
 protected:
  // Vouchers of company 1 on two dates; the backup is a snapshot taken after them.
  void OpenBoth(const std::function<void()>& beforeSnapshot = {}) {
    Open([&] {
      Entry("1", " 1090105", 1, 1, "5101", "借", 100, {{FldNote, "文具"}});
      Entry("1", " 1090105", 1, 2, "1101", "貸", 100);
      Entry("1", " 1090107", 1, 1, "5101", "借", 30);
      Entry("1", " 1090107", 1, 2, "1101", "貸", 30);
      Entry("1", " 1090107", 12, 1, "5101", "借", 7);
      Entry("2", " 1090105", 1, 1, "5101", "借", 999);
      if (beforeSnapshot) beforeSnapshot();
      backup = fs::path(start.folders.Root) / "Backup";
      fs::create_directories(backup);
      db::Database::BackupFolderTo(start.folders.DataDir, (backup / db::Database::kFileName).string());
    });
    ShowPage("ToolsTs");
  }
  QPushButton* Bn(const char* name) { return trans->findChild<QPushButton*>(name); }
  QLineEdit* Ed(const char* name) { return trans->findChild<QLineEdit*>(name); }
  std::string Memo() { return trans->CmpMo->toPlainText().toStdString(); }
  void OpenSides() {
    Click(Bn("CmpLocal_OpenBn"));
    (*dlg).PickOpen((backup / db::Database::kFileName).string());
    Click(Bn("CmpBackup_PathBn"));
  }
  // The look of the current row's first cell in a grid, as its cell handler draws it.
  TsCellCanvas CurrentLook(TsDbGrid* g) {
    TsCellCanvas c;
    c.Font = g->font();
    TsCellState s;
    s.Row = g->Model().CurrentRow();
    g->OnCellAttr(*g, g->Columns().front(), c, s);
    return c;
  }
  static std::string Key(db::DataSet& t) {
    return t.FieldByName(FldAcDate).AsString() + "-" + t.FieldByName(FldAcDayNo).AsString() + "-" +
           t.FieldByName(FldAcItemNo).AsString();
  }
  void ChangeBackup(const std::string& sql) {
    db::Session s("edit");
    s.AddDatabase("b", backup.string()).ExecDirect(sql);
  }
  fs::path backup;
};

}  // namespace

TEST_F(CompareTest, IdenticalSidesWalkToTheEndAndADifferenceIsMarked) {
  OpenBoth();
  OpenSides();
  EXPECT_EQ(trans->findChild<QLabel*>("CmpBackup_PathLb")->text().toStdString(),
            (backup / db::Database::kFileName).string());
  Click(Bn("Cmp_AcChkrBn"));
  EXPECT_EQ(Memo().find("不同"), std::string::npos) << Memo();
  EXPECT_EQ(Key(base->CmpLocal_), " 1090107-12-1");
  EXPECT_EQ(Key(base->CmpBackup_), " 1090107-12-1");
  EXPECT_TRUE(trans->CmpLocalKeys.empty());

  // Only the amount of the third entry differs.
  trans->CmpBackup_CloseBnClick();
  ChangeBackup("update \"AcChkr\" set \"金額\" = 31 where \"傳票日期\" = ' 1090107' and \"傳票項號\" = 1 and \"傳票日張\" = 1");
  Click(Bn("CmpBackup_OpenBn"));
  base->CmpLocal_.First();
  Click(Bn("Cmp_AcChkrBn"));
  const std::string line = " 1090107-1-1\n 1090107-1-1\n : 金額 不同";
  EXPECT_NE(Memo().find(line), std::string::npos) << Memo();
  EXPECT_EQ(Key(base->CmpLocal_), " 1090107-1-1");
  EXPECT_EQ(Key(base->CmpBackup_), " 1090107-1-1");
  for (TsDbGrid* g : {trans->CmpLocal_AcChkrDg, trans->CmpBackup_AcChkrDg}) {
    const TsCellCanvas c = CurrentLook(g);
    EXPECT_TRUE(c.Font.bold());
    EXPECT_EQ(c.Font.pointSize(), 12);
    EXPECT_EQ(c.FontColor, QColor(152, 120, 204));
  }
  Click(Bn("Cmp_AcChkrBn"));
  const std::string memo = Memo();
  EXPECT_NE(memo.find(line, memo.find(line) + 1), std::string::npos) << "pressed again: the same difference";
  // A clicked row gets its side's background; an unmarked row is drawn plain.
  trans->CmpBackup_AcChkrDgCellClick(trans->CmpBackup_AcChkrDg->Model().CurrentRow());
  EXPECT_EQ(CurrentLook(trans->CmpBackup_AcChkrDg).Brush, QColor(Qt::yellow));
  base->CmpLocal_.First();
  QApplication::processEvents();
  const TsCellCanvas plain = CurrentLook(trans->CmpLocal_AcChkrDg);
  EXPECT_FALSE(plain.Font.bold());
  EXPECT_EQ(plain.Font.pointSize(), 11);
}

TEST_F(CompareTest, RangeFieldsAndCopyOfWhatTheLeftLacks) {
  OpenBoth();
  // The left loses the second date's entries after the snapshot.
  base->dbm.ExecDirect("delete from \"AcChkr\" where \"傳票日期\" = ' 1090107'");
  const std::string before = Bytes(backup / db::Database::kFileName);
  OpenSides();
  // A blank upper day number means 9999.
  Ed("CmpBackup_AcDate1Ed")->setText("1090107");
  Ed("CmpBackup_AcDate2Ed")->setText("1090107");
  Click(Bn("CmpBackup_RangeBn"));
  EXPECT_EQ(Shown(base->CmpBackup_, {FldAcDayNo, FldAcItemNo}), (std::vector<std::string>{"1|1", "1|2", "12|1"}));
  EXPECT_EQ(Ed("CmpBackup_AcDate1Ed")->text().toStdString(), " 1090107");
  Ed("CmpBackup_AcDayNo2Ed")->setText("11");
  Click(Bn("CmpBackup_RangeBn"));
  EXPECT_EQ(Shown(base->CmpBackup_, {FldAcDayNo}).size(), 2u);
  Ed("CmpBackup_AcDayNo2Ed")->clear();

  // The department box ticked and empty.
  auto* depChk = trans->findChild<QCheckBox*>("CmpBackup_DepNoChk");
  depChk->setChecked(true);
  Click(Bn("CmpBackup_CopyToLocalBn"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"請指定 匯入後之 部門編號"});
  // No at the second question: nothing.
  (*dlg).Yes().No();
  Ed("CmpBackup_DepNoEd")->setText("D1");
  Click(Bn("CmpBackup_CopyToLocalBn"));
  EXPECT_TRUE(Rows("select * from AcChkr where 傳票日期 = ' 1090107'").empty());

  (*dlg).Yes().Yes();
  Click(Bn("CmpBackup_CopyToLocalBn"));
  EXPECT_EQ(Rows("select CoNo, Tp, 傳票日張, 傳票項號, 金額, OrgAcDate, OrgAcDayNo, OrgAcItemNo, DepNo from AcChkr "
                 "where 傳票日期 = ' 1090107' order by 傳票日張, 傳票項號"),
            (std::vector<std::string>{"1|A|1|1|30|1090107|1|1|D1", "1|A|1|2|30|1090107|1|2|D1",
                                      "1|A|12|1|7|1090107|12|1|D1"}));
  EXPECT_NE(Memo().find("共複製 3 筆分錄\n檢查是否需要產生傳票"), std::string::npos) << Memo();
  EXPECT_EQ(Rows("select 傳票日張 from Ac where CoNo = '1' and 傳票日期 = ' 1090107' order by 傳票日張"),
            (std::vector<std::string>{"1", "12"}));

  // Everything there now: nothing more.
  trans->CmpMo->clear();
  (*dlg).Yes().Yes();
  Click(Bn("CmpBackup_CopyToLocalBn"));
  EXPECT_NE(Memo().find("共複製 0 筆分錄"), std::string::npos);
  EXPECT_NE(Memo().find("---found in Left side, pass by. [ 1090107][12][1]."), std::string::npos);
  EXPECT_EQ(Rows("select count(*) from AcChkr where 傳票日期 = ' 1090107'"), std::vector<std::string>{"3"});

  trans->CmpBackup_CloseBnClick();
  trans->CmpLocal_CloseBnClick();
  base->sn_backup.SetActive(false);
  EXPECT_EQ(Bytes(backup / db::Database::kFileName), before) << "the backup is never written";
}

TEST_F(CompareTest, AFolderWithoutADatabaseIsRefused) {
  OpenBoth();
  const fs::path empty = fs::path(start.folders.Root) / "Empty";
  fs::create_directories(empty);
  (*dlg).PickOpen((empty / db::Database::kFileName).string());
  Click(Bn("CmpBackup_PathBn"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(empty.string()), std::string::npos);
  EXPECT_FALSE(base->CmpBackup_.Active());
  EXPECT_FALSE(fs::exists(empty / db::Database::kFileName));
}

TEST_F(CompareTest, Layout) {
  OpenBoth();
  OpenSides();
  QWidget* page = trans->Page("CmpTs");
  ASSERT_NE(page, nullptr);
  trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
  trans->WkPgc->setCurrentWidget(trans->Page("ToolsTs"));
  trans->findChild<QTabWidget*>("ToolsPgc")->setCurrentWidget(page);
  QApplication::processEvents();
  const auto problems = CheckPageLayout(page, "Trans_ToolsTs_Compare");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}
