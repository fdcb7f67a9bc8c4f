// 工具 › 比對複製: the journal entries of the current pair in the data folder (left) beside
// those of a backup folder's database (right). Both lists walk in step to the first
// difference; the entries of a right range that the left lacks are copied over, marked with
// where they came from, and their voucher headers rebuilt. The backup's database is opened
// only when its folder holds one (a new empty one is never made there) and nothing is ever
// written to it.
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <filesystem>

#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace {

// Both grids share this colour for the entries a compare has marked, so a marked row looks the
// same left and right.
const QColor kMarkColor(152, 120, 204);

// Joins the three numbers that identify an entry within one pair, such as 20240105-3-2 for day
// number 3, item 2. Company and type are left out because both tables are ranged on the current
// pair. Marks, clicks and painting compare these texts, so all of them must build the key here.
std::string Key(const std::string& date, const std::string& dayNo, const std::string& itemNo) {
  return date + "-" + dayNo + "-" + itemNo;
}

// Builds the key from the table's current row. CmpCellAttr builds its key from the grid model's
// texts, and a mark shows when the two texts are equal.
std::string RowKey(db::DataSet& t) {
  return Key(t.FieldByName(FldAcDate).AsString(), t.FieldByName(FldAcDayNo).AsString(),
             t.FieldByName(FldAcItemNo).AsString());
}

// The field is found by its object name, so a wrong name raises no error: it gives the same empty
// text as a field left blank.
std::string EdText(QWidget* w, const std::string& name) {
  auto* e = w->findChild<QLineEdit*>(QString::fromStdString(name));
  return e ? Trim(e->text().toStdString()) : std::string();
}

// Does nothing when no line edit has that name, so the name must match the one given in
// BuildComparePage.
void SetEd(QWidget* w, const std::string& name, const std::string& text) {
  if (auto* e = w->findChild<QLineEdit*>(QString::fromStdString(name))) e->setText(QString::fromStdString(text));
}

// The order of these fields is the order in which SetRange takes its values: company, type, date,
// day number, item number. OpenOnPair fills the first two and CmpApplyRange all five, so a change
// here has to be made there too.
std::string IndexNames() { return "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo; }

// Closing first lets the index be set on a closed table and makes the rows be read again. Giving
// just the first two index fields as both bounds selects the whole pair, sorted by date, day and
// item. The compare relies on that shared order when it steps both sides together. Exceptions go
// to the caller.
void OpenOnPair(TsTable& t) {
  t.Close();
  t.SetIndexFieldNames(IndexNames());
  t.Open();
  t.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
  t.First();
}

// The cell look of the compare grids: marked rows bold 12 pt in the mark colour, the row
// last clicked on the given background.
void CmpCellAttr(TsDbGrid& grid, TsCellCanvas& canvas, const TsCellState& state, const std::vector<std::string>& marks,
                 const std::string& clicked, const QColor& clickedColor) {
  // Runs for a painted cell and reads the three key fields from the grid's model rather than from
  // the table, so painting does not move the table's cursor.
  const TsDbGridModel& m = grid.Model();
  const std::string key =
      Key(m.RowValue(state.Row, FldAcDate), m.RowValue(state.Row, FldAcDayNo), m.RowValue(state.Row, FldAcItemNo));
  const bool marked = std::find(marks.begin(), marks.end(), key) != marks.end();
  canvas.Font.setBold(marked);
  canvas.Font.setPointSize(marked ? 12 : 11);
  canvas.FontColor = marked ? kMarkColor : QColor(Qt::black);
  // Background and font are set independently, so a row that is both marked and clicked shows the
  // mark's font on the clicked colour.
  canvas.Brush = key == clicked ? clickedColor : grid.palette().color(QPalette::Base);
}

}  // namespace

// Lays out the two sides and connects their buttons. Widgets without a member of their own are
// reached later through findChild, by a name made of the side's prefix and a part, such as
// CmpBackup_ and AcDate1Ed. A name changed here must also change in the handlers, or they will
// quietly find nothing.
void TTransForm::BuildComparePage() {
  QWidget* page = ToolsSubPage(Page("ToolsTs"), "CmpTs", "比對複製");
  auto* lay = new QHBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);
  const std::vector<std::pair<std::string, std::string>> fields = {
      {FldAcDate, ""}, {FldAcDayNo, "日張"}, {FldAcItemNo, "項號"}, {FldIncDec, ""}, {FldAcNo, ""}, {FldDrCr, ""},
      {FldAcName, ""}, {FldNote, ""}, {FldMny, ""}, {"沖帳狀況", ""}, {FldFlowNo, ""}, {FldFlowName, ""},
      {"FlowNo2", ""}, {"FlowName2", ""}, {"Tax", ""}, {"備註", ""}, {"銀行帳號", ""}, {"餘額", ""},
      {"ReceiptNo", ""}, {"ReceiptTp", ""}, {"ReceiptPrnDate", ""}, {"InputTp", ""}, {"S1", ""}, {"S2", ""},
      {"S3", ""}, {"S4", ""}, {"S5", ""}, {"Groups", ""}, {FldAcYm, ""}, {FldAcMonNo, ""}, {"FirmNo", ""},
      {FldDepNo, ""}};
  // An empty title falls back to the field name. The backup side gets seven more columns after the
  // shared ones: its own pair and the origin fields, which the left grid leaves out.
  auto columns = [&](bool backup) {
    std::vector<TsDbColumn> out;
    auto add = [&](const std::string& f, const std::string& t) {
      TsDbColumn c;
      c.FieldName = f;
      c.TitleCaption = t.empty() ? f : t;
      // A field counts as a date when its name contains 日期 or ends in Date, so ReceiptPrnDate and
      // OrgAcDate get 80 while ReceiptNo keeps the default width.
      if (f.find("日期") != std::string::npos || f.ends_with("Date")) c.Width = 80;
      FitTitle(c);
      out.push_back(c);
    };
    for (const auto& [f, t] : fields) add(f, t);
    if (backup)
      for (const char* f : {"CoNo", "Tp", "OrgCoNo", "OrgTp", "OrgAcDate", "OrgAcDayNo", "OrgAcItemNo"}) add(f, "");
    return out;
  };
  // Makes the frame both sides have in common and puts the range fields in grid row 1. The caller
  // gets the box and its grid back and fills row 0 and the rows from 2 on.
  auto side = [&](const char* prefix, const char* caption) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), page);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(4, 4, 4, 4);
    auto* range = new QHBoxLayout;
    const std::string p = prefix;
    // The empty part in the middle is no field; it stands for the tilde between the lower and the
    // upper bound.
    for (const char* part : {"AcDate1Ed", "AcDayNo1Ed", "AcItemNo1Ed", "", "AcDate2Ed", "AcDayNo2Ed", "AcItemNo2Ed"}) {
      if (!*part) {
        range->addWidget(Label(box, " ~ "));
        continue;
      }
      const std::string name = p + part;
      auto* e = new QLineEdit(box);
      e->setObjectName(QString::fromStdString(name));
      e->setFixedWidth(name.find("Date") != std::string::npos ? 80 : 44);
      range->addWidget(e);
    }
    range->addStretch(1);
    g->addLayout(range, 1, 0, 1, 2);
    lay->addWidget(box, 1);
    return std::pair{box, g};
  };

  // Left: the data folder.
  auto [left, lg] = side("CmpLocal_", "現有");
  auto* localPath = new QLabel(left);
  localPath->setObjectName("CmpLocal_PathLb");
  lg->addWidget(localPath, 0, 0, 1, 2);
  auto* lbuttons = new QHBoxLayout;
  auto* lrange = NamedButton(left, "CmpLocal_RangeBn", "查看");
  auto* lopen = NamedButton(left, "CmpLocal_OpenBn", "開啟");
  auto* lclose = NamedButton(left, "CmpLocal_CloseBn", "關閉");
  for (QWidget* b : {lrange, lopen, lclose}) lbuttons->addWidget(b);
  auto* nav = new TsDbNavigator(left);
  nav->setObjectName("CmpLocal_AcChkrDn");
  // The grid below is read-only, so the navigator's insert, edit and post buttons are hidden to
  // match.
  for (auto b : {TsDbNavigator::nbInsert, TsDbNavigator::nbEdit, TsDbNavigator::nbPost}) nav->ButtonAt(b)->hide();
  lbuttons->addStretch(1);
  lg->addLayout(lbuttons, 2, 0, 1, 2);
  lg->addWidget(nav, 3, 0, 1, 2, Qt::AlignLeft);
  CmpLocal_AcChkrDg = Grid(left, "CmpLocal_AcChkrDg");
  CmpLocal_AcChkrDg->ReadOnly = true;
  CmpLocal_AcChkrDg->SetColumns(columns(false));
  // Spans rows 4 and 5, so the left grid is as tall as the right grid and the memo under it
  // together.
  lg->addWidget(CmpLocal_AcChkrDg, 4, 0, 2, 2);
  lg->setRowStretch(4, 1);

  // Right: the backup.
  auto [right, rg] = side("CmpBackup_", "備份");
  auto* backupPath = new QLabel(QString::fromUtf8("備份檔路徑"), right);
  backupPath->setObjectName("CmpBackup_PathLb");
  rg->addWidget(backupPath, 0, 0, 1, 2);
  auto* rbuttons = new QHBoxLayout;
  auto* rpath = NamedButton(right, "CmpBackup_PathBn", "選擇");
  auto* ropen = NamedButton(right, "CmpBackup_OpenBn", "開啟");
  auto* rclose = NamedButton(right, "CmpBackup_CloseBn", "關閉");
  auto* rrange = NamedButton(right, "CmpBackup_RangeBn", "查看");
  auto* compare = NamedButton(right, "Cmp_AcChkrBn", "左右比對");
  auto* copy = NamedButton(right, "CmpBackup_CopyToLocalBn", "<< 範圍匯入");
  for (QWidget* b : {rpath, ropen, rclose, rrange}) rbuttons->addWidget(b);
  rbuttons->addStretch(1);
  rg->addLayout(rbuttons, 2, 0, 1, 2);
  auto* dep = new QHBoxLayout;
  dep->addWidget(compare);
  dep->addWidget(copy);
  auto* depChk = new QCheckBox(QString::fromUtf8("匯入後之部門編號"), right);
  depChk->setObjectName("CmpBackup_DepNoChk");
  auto* depEd = new QLineEdit(right);
  depEd->setObjectName("CmpBackup_DepNoEd");
  depEd->setFixedWidth(100);
  dep->addWidget(depChk);
  dep->addWidget(depEd);
  dep->addStretch(1);
  rg->addLayout(dep, 3, 0, 1, 2);
  CmpBackup_AcChkrDg = Grid(right, "CmpBackup_AcChkrDg");
  CmpBackup_AcChkrDg->ReadOnly = true;
  CmpBackup_AcChkrDg->SetColumns(columns(true));
  rg->addWidget(CmpBackup_AcChkrDg, 4, 0, 1, 2);
  CmpMo = new QPlainTextEdit(right);
  CmpMo->setObjectName("CmpMo");
  rg->addWidget(CmpMo, 5, 0, 1, 2);
  rg->setRowStretch(4, 3);
  rg->setRowStretch(5, 1);

  for (QLabel* l : {localPath, backupPath}) {
    // A label normally asks for the width of its text. Ignoring that hint keeps a long path from
    // pushing its side wider than the other.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(0);
  }
  for (TsDbGrid* g : {CmpLocal_AcChkrDg, CmpBackup_AcChkrDg}) g->setMinimumWidth(120);
  // Without the data module the page is still built, just without data; the button handlers test
  // BaseDm again before using it.
  if (BaseDm) {
    CmpLocal_AcChkrDg->SetDataSource(&BaseDm->CmpLocalDs);
    nav->SetDataSource(&BaseDm->CmpLocalDs);
    CmpBackup_AcChkrDg->SetDataSource(&BaseDm->CmpBackupDs);
  }
  // The lambdas read the key lists and clicked keys at painting time, so a handler that changes
  // them has to repaint the viewport and need not set the attribute again.
  CmpLocal_AcChkrDg->OnCellAttr = [this](TsDbGrid& g, const TsDbColumn&, TsCellCanvas& c, const TsCellState& s) {
    CmpCellAttr(g, c, s, CmpLocalKeys, CmpLocalClicked, QColor(Qt::cyan));
  };
  CmpBackup_AcChkrDg->OnCellAttr = [this](TsDbGrid& g, const TsDbColumn&, TsCellCanvas& c, const TsCellState& s) {
    CmpCellAttr(g, c, s, CmpBackupKeys, CmpBackupClicked, QColor(Qt::yellow));
  };
  connect(CmpLocal_AcChkrDg, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& i) { CmpLocal_AcChkrDgCellClick(i.row()); });
  connect(CmpBackup_AcChkrDg, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& i) { CmpBackup_AcChkrDgCellClick(i.row()); });
  connect(lopen, &QPushButton::clicked, this, [this] { CmpLocal_OpenBnClick(); });
  connect(lclose, &QPushButton::clicked, this, [this] { CmpLocal_CloseBnClick(); });
  connect(lrange, &QPushButton::clicked, this, [this] { CmpLocal_RangeBnClick(); });
  connect(rpath, &QPushButton::clicked, this, [this] { CmpBackup_PathBnClick(); });
  connect(ropen, &QPushButton::clicked, this, [this] { CmpBackup_OpenBnClick(); });
  connect(rclose, &QPushButton::clicked, this, [this] { CmpBackup_CloseBnClick(); });
  connect(rrange, &QPushButton::clicked, this, [this] { CmpBackup_RangeBnClick(); });
  connect(compare, &QPushButton::clicked, this, [this] { Cmp_AcChkrBnClick(); });
  connect(copy, &QPushButton::clicked, this, [this] { CmpBackup_CopyToLocalBnClick(); });
}

// Reopens the left table on the whole pair, which drops any narrower range and the old marks. A
// failure is shown here and not returned, so callers test Active() afterwards.
void TTransForm::CmpLocal_OpenBnClick() {
  if (!BaseDm) return;
  auto* path = findChild<QLabel*>("CmpLocal_PathLb");
  CmpMo->appendPlainText(QString::fromUtf8("現有：") + (path ? path->text() : QString()));
  CmpLocalKeys.clear();
  try {
    OpenOnPair(BaseDm->CmpLocal_);
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::CmpBackup_PathBnClick() {
  auto* path = findChild<QLabel*>("CmpBackup_PathLb");
  // Until a file has been chosen the label holds its caption, which is a relative name, so the
  // dialog then starts in the current directory. Later it starts in the folder of the last choice.
  const std::string start = path ? QFileInfo(path->text()).absolutePath().toStdString() : std::string();
  const auto file = ui::Dialogs().OpenFile("備份檔", start, std::string("Quillon (") + db::Database::kFileName + ")");
  // Cancelling leaves the label and an already open backup as they were.
  if (!file) return;
  // The label is set before the opening is tried, so after a failure 開啟 tries the same file again
  // without asking.
  if (path) path->setText(QString::fromStdString(*file));
  CmpOpenBackup(*file);
}

void TTransForm::CmpBackup_OpenBnClick() {
  auto* path = findChild<QLabel*>("CmpBackup_PathLb");
  const std::string file = path ? path->text().toStdString() : std::string();
  // The label names the backup's database file once one was chosen.
  if (std::filesystem::path(file).filename() != db::Database::kFileName) {
    // The starting caption does not end in the database's file name, so the first press of 開啟
    // leads to the file dialog, which opens the backup itself once a file is chosen.
    CmpBackup_PathBnClick();
    return;
  }
  CmpOpenBackup(file);
}

// Points a session at the folder that holds the given file and activates it. True means the
// session is active on that folder; on false the reason has been written to the memo, if there is
// one, and shown to the user. Empty netDir or priDir stand for the database folder itself.
bool TTransForm::ConnectFolderDb(db::Session& session, db::Database& database, const std::string& file,
                                 QPlainTextEdit* memo, const std::string& netDir, const std::string& priDir) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  std::error_code ec;
  std::string error;
  // Tested before the session is touched, so a folder without a database leaves the present
  // connection alone. With the error_code form a path that cannot be read counts as missing and
  // does not throw.
  if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / db::Database::kFileName, ec)) {
    error = FormatV("無法連接 [%s] : 找不到資料庫 %s", {folder, std::string(db::Database::kFileName)});
  } else {
    try {
      // A session already active on the same folder is kept. Otherwise it is switched off first,
      // so that the directories and the database alias change while it is inactive and take effect
      // when it is activated again.
      if (!session.Active() || database.Directory() != folder) {
        session.SetActive(false);
        session.SetNetFileDir(netDir.empty() ? folder : netDir);
        session.SetPrivateDir(priDir.empty() ? folder : priDir);
        session.AddDatabase(database.DatabaseName(), folder);
        session.SetActive(true);
      }
      return true;
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (memo) memo->appendPlainText(QString::fromStdString(error));
  ui::Dialogs().Message(error, "", ui::MsgKind::Error);
  return false;
}

// Returns true once the backup's table is open on the current pair. Errors of the connection are
// reported by ConnectFolderDb, those of the table here.
bool TTransForm::CmpOpenBackup(const std::string& file) {
  if (!BaseDm) return false;
  TBaseDm& b = *BaseDm;
  CmpMo->appendPlainText(QString::fromStdString("右邊：" + file));
  CmpMo->appendPlainText(
      QString::fromStdString("right side dir = " + std::filesystem::path(file).parent_path().string()));
  // The table is closed before the session may be moved to another folder, so it is not left open
  // on the old one.
  b.CmpBackup_.Close();
  if (!ConnectFolderDb(b.sn_backup, b.dbm_backup, file, CmpMo)) return false;
  try {
    CmpBackupKeys.clear();
    // Must be set before OpenOnPair opens the table, as the access mode is chosen at opening.
    b.CmpBackup_.ReadOnly = true;
    OpenOnPair(b.CmpBackup_);
    return true;
  } catch (const std::exception& e) {
    CmpMo->appendPlainText(QString::fromStdString(e.what()));
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
}

// The side's range fields: lower date blank when shorter than 3, day and item 1 when not
// positive; upper date "z" when shorter than 3, day and item 9999 when not positive.
bool TTransForm::CmpApplyRange(bool backup) {
  // With all fields blank the bounds become an empty date, 1, 1 and "z", 9999, 9999. As text "z"
  // sorts after any digit, so the upper bound lies beyond every numeric date. On false a date was
  // refused and the range set before is still in force.
  TsTable& t = backup ? BaseDm->CmpBackup_ : BaseDm->CmpLocal_;
  const std::string p = backup ? "CmpBackup_" : "CmpLocal_";
  auto number = [&](const char* part, int none) {
    // Text that is no number becomes 0 and so falls back like a blank: "abc" gives 1 as a lower
    // day number and 9999 as an upper one.
    const int v = StrToIntDef(EdText(this, p + part), 0);
    return v > 0 ? v : none;
  };
  std::string lower = EdText(this, p + "AcDate1Ed"), upper = EdText(this, p + "AcDate2Ed");
  if (lower.size() < 3) lower.clear();
  if (upper.size() < 3) upper = "z";
  if (!lower.empty()) {
    if (!CheckDate(lower, true)) return false;
    // CheckDate receives the text by reference, so the checked form is put back for the user to
    // see the bound in use.
    SetEd(this, p + "AcDate1Ed", lower);
  }
  if (upper != "z") {
    if (!CheckDate(upper, true)) return false;
    SetEd(this, p + "AcDate2Ed", upper);
  }
  if (!t.Active()) OpenOnPair(t);
  t.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(lower), db::Value(number("AcDayNo1Ed", 1)),
              db::Value(number("AcItemNo1Ed", 1))},
             {db::Value(CurCoNo), db::Value(CurTp), db::Value(upper), db::Value(number("AcDayNo2Ed", 9999)),
              db::Value(number("AcItemNo2Ed", 9999))});
  t.First();
  return true;
}

void TTransForm::CmpLocal_RangeBnClick() {
  if (!BaseDm) return;
  if (!BaseDm->CmpLocal_.Active()) CmpLocal_OpenBnClick();
  // Tested again because the opening may have failed.
  if (BaseDm->CmpLocal_.Active()) CmpApplyRange(false);
}

void TTransForm::CmpBackup_RangeBnClick() {
  if (!BaseDm) return;
  if (!BaseDm->CmpBackup_.Active()) CmpBackup_OpenBnClick();
  // The opening may have failed or been cancelled in the file dialog; then there is no table to
  // range.
  if (BaseDm->CmpBackup_.Active()) CmpApplyRange(true);
}

// Needs both tables open. The walk begins where the two cursors stand, which is the first row
// after an opening or a new range, and a difference leaves them on the rows that differ.
void TTransForm::Cmp_AcChkrBnClick() {
  if (!BaseDm || !BaseDm->CmpLocal_.Active() || !BaseDm->CmpBackup_.Active()) return;
  TsTable &l = BaseDm->CmpLocal_, &r = BaseDm->CmpBackup_;
  auto add = [this](const std::string& s) { CmpMo->appendPlainText(QString::fromStdString(s)); };
  if (l.FieldCount() != r.FieldCount()) add(Format("左邊欄位數 [%d] <> 右邊欄位數 [%d]", l.FieldCount(), r.FieldCount()));
  // Differences in structure are written to the memo and do not stop the compare. This loop names
  // the fields the right side lacks; an extra field on the right shows through the count alone.
  for (int i = 0; i < l.FieldCount(); ++i)
    if (!r.FindField(l.Fields(i).FieldName())) add(Format("左邊欄位[%s] 在右邊找不到", l.Fields(i).FieldName()));
  // The order decides which field is reported, as the first difference ends the test. If the left
  // holds 20240105-3-2 where the right holds 20240105-3-3, FldAcItemNo is named although account
  // and amount may differ too. Values are compared as text.
  const std::vector<std::string> fields = {FldAcDate, FldAcDayNo, FldAcItemNo, FldAcNo, FldDrCr, FldMny, FldNote};
  // The grids follow only once the walk has ended.
  BaseDm->CmpLocalDs.SetEnabled(false);
  BaseDm->CmpBackupDs.SetEnabled(false);
  while (!l.Eof() && !r.Eof()) {
    std::string differs;
    for (const std::string& f : fields)
      if (l.FieldByName(f).AsString() != r.FieldByName(f).AsString()) {
        differs = f;
        break;
      }
    if (!differs.empty()) {
      add(Format("%s : %s 不同", RowKey(l) + "\n" + RowKey(r) + "\n", differs));
      // Each side remembers its own key, since the two rows may be different entries.
      CmpLocalKeys.push_back(RowKey(l));
      CmpBackupKeys.push_back(RowKey(r));
      break;
    }
    l.Next();
    r.Next();
  }
  BaseDm->CmpLocalDs.SetEnabled(true);
  BaseDm->CmpBackupDs.SetEnabled(true);
  // A new mark changes no data, so the grids have to be told to paint again.
  CmpLocal_AcChkrDg->viewport()->update();
  CmpBackup_AcChkrDg->viewport()->update();
}

// Keeps the entry's key and not its row number, so the highlight stays with the entry when another
// range moves it to a different row.
void TTransForm::CmpLocal_AcChkrDgCellClick(int row) {
  const TsDbGridModel& m = CmpLocal_AcChkrDg->Model();
  CmpLocalClicked = Key(m.RowValue(row, FldAcDate), m.RowValue(row, FldAcDayNo), m.RowValue(row, FldAcItemNo));
  CmpLocal_AcChkrDg->viewport()->update();
}

void TTransForm::CmpBackup_AcChkrDgCellClick(int row) {
  const TsDbGridModel& m = CmpBackup_AcChkrDg->Model();
  CmpBackupClicked = Key(m.RowValue(row, FldAcDate), m.RowValue(row, FldAcDayNo), m.RowValue(row, FldAcItemNo));
  CmpBackup_AcChkrDg->viewport()->update();
}

// Copies the rows in the backup's range that the left lacks. All questions and openings come
// before the job guard starts, so a cancelled dialog or a refused date ends the run with nothing
// written.
void TTransForm::CmpBackup_CopyToLocalBnClick() {
  if (!BaseDm || TJobGuard::Busy()) return;
  auto* depChk = findChild<QCheckBox*>("CmpBackup_DepNoChk");
  const bool withDep = depChk && depChk->isChecked();
  const std::string depNo = EdText(this, "CmpBackup_DepNoEd");
  if (withDep && depNo.empty()) {
    ui::Dialogs().Message("請指定 匯入後之 部門編號");
    return;
  }
  const std::string ask = "<-- 右邊範圍 複製到 左邊 ";
  // The same question is put twice on purpose of the condition: both answers must be yes, and a
  // first no skips the second.
  if (!ui::Dialogs().Confirm(ask) || !ui::Dialogs().Confirm(ask)) return;
  RefreshToday();
  TsTable &l = BaseDm->CmpLocal_, &r = BaseDm->CmpBackup_;
  if (!r.Active()) CmpBackup_OpenBnClick();
  // The range fields are applied again here, so what gets copied follows their present text even
  // when 查看 was not pressed after a change.
  if (!r.Active() || !CmpApplyRange(true)) return;
  if (!l.Active()) CmpLocal_OpenBnClick();
  if (!l.Active()) return;
  auto add = [this](const std::string& s) { CmpMo->appendPlainText(QString::fromStdString(s)); };
  // Asks the database and not the left table, whose range may hide an entry that is already there.
  // It searches the current pair, not the pair of the backup row, because the copy is stored under
  // the current one.
  const std::string find = "select count(*) from AcChkr where CoNo = :Co and Tp = :Tp and " + FldAcDate +
                           " = :D and " + FldAcDayNo + " = :N and " + FldAcItemNo + " = :I";
  int copied = 0;
  std::string error;
  {
    TJobGuard guard(this, "範圍匯入");
    if (!guard.Started()) return;
    BaseDm->CmpLocalDs.SetEnabled(false);
    BaseDm->CmpBackupDs.SetEnabled(false);
    // Registered as soon as the sources are disabled, so both grids come back on whichever way the
    // block is left.
    guard.OnExit([] {
      BaseDm->CmpLocalDs.SetEnabled(true);
      BaseDm->CmpBackupDs.SetEnabled(true);
    });
    db::Database& data = BaseDm->dbm;
    // One transaction for the run; a row that cannot be stored is skipped on its own.
    data.StartTransaction();
    try {
      for (r.First(); !r.Eof(); r.Next()) {
        const std::string date = r.FieldByName(FldAcDate).AsString(), dayNo = r.FieldByName(FldAcDayNo).AsString(),
                          itemNo = r.FieldByName(FldAcItemNo).AsString();
        add("---Checking AcChkr of Left side : " + find);
        TsQuery& q = BaseDm->CmpLocalQ_;
        const bool found = q.OpenSql(find, {db::Value(CurCoNo), db::Value(CurTp), db::Value(date),
                                            r.FieldByName(FldAcDayNo).GetValue(), r.FieldByName(FldAcItemNo).GetValue()}) &&
                           q.Fields(0).AsInteger() > 0;
        // The query object is used again for the next row, so it is closed whether or not the
        // entry was found.
        q.Close();
        if (found) {
          add(Format("---found in Left side, pass by. [%s][%s][%s].", date, dayNo, itemNo));
          continue;
        }
        add(Format("---not found in Left side,[%s][%s][%s], copy to Left.", date, dayNo, itemNo));
        add("Appening, AcChkr_, Left side");
        try {
          // Fields are matched by name, so the two tables may differ in structure: a backup field
          // unknown to the left is passed over, and a left field the backup lacks is not set by
          // the loop.
          l.Append();
          for (int i = 0; i < r.FieldCount(); ++i)
            if (db::Field* f = l.FindField(r.Fields(i).FieldName())) f->SetValue(r.Fields(i).GetValue());
          // Has to follow the loop, which has just filled these two fields with the backup row's
          // own values.
          l.FieldByName("CoNo").SetAsString(CurCoNo);
          l.FieldByName("Tp").SetAsString(CurTp);
          // Date, day number and item number in the backup are kept as the origin, so a copied
          // entry can be traced to its source row. This too must follow the loop, which may have
          // copied older origin values.
          l.FieldByName("OrgAcDate").SetAsString(date);
          l.FieldByName("OrgAcDayNo").SetValue(r.FieldByName(FldAcDayNo).GetValue());
          l.FieldByName("OrgAcItemNo").SetValue(r.FieldByName(FldAcItemNo).GetValue());
          if (withDep) l.FieldByName(FldDepNo).SetAsString(depNo);
          l.Post();
          ++copied;
        } catch (const std::exception& e) {
          // A failed Post can leave the table in the middle of the append. Cancelling returns it
          // to Browse, so the next row can be appended.
          if (l.State() != db::DataSetState::Browse) l.Cancel();
          add(std::string("failed to Append, ") + e.what());
        }
        // The number of rows to copy is not known beforehand, so the total is given as one more
        // than the count so far. Rows that were found skip this step.
        guard.Step(copied, copied + 1);
      }
      data.Commit();
    } catch (const std::exception& e) {
      if (l.State() != db::DataSetState::Browse) l.Cancel();
      if (data.InTransaction()) data.Commit();  // what was copied stays, as a row at a time would
      // Kept for later, so the message appears after the guard has ended and the grids are enabled
      // again.
      error = e.what();
    }
  }
  add(Format("共複製 %d 筆分錄", copied));
  add("檢查是否需要產生傳票");
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
  // Runs after an error as well, since the rows committed before it need their vouchers too. The
  // copy button is passed as the sender, so the handler can tell where the call came from.
  CreateAcBnClick(findChild<QPushButton*>("CmpBackup_CopyToLocalBn"));
}

// The memo collects the messages of both sides and is written to the log here, at the closing of
// the left side.
void TTransForm::CmpLocal_CloseBnClick() {
  WriteLog(CmpMo->toPlainText().toStdString());
  if (BaseDm) BaseDm->CmpLocal_.Close();
  CmpLocalKeys.clear();
}

void TTransForm::CmpBackup_CloseBnClick() {
  // Closes the table but leaves its session active, so opening the same folder again goes through
  // ConnectFolderDb without a new connection.
  if (BaseDm) BaseDm->CmpBackup_.Close();
  CmpBackupKeys.clear();
}
