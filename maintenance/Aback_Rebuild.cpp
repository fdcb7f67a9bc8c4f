// The structure save, the rebuild and creation of tables from the structure texts, and the
// downloads of the backup window. The data and work folders are rebuilt by one routine, told
// which side's controls, folder and text to use. Nothing here deletes a file: a table's
// "index files" are its indexes, rebuilt from its rows; texts are replaced whole.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <fstream>

#include "foundation/BaseDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "foundation/DbChk.h"
#include "foundation/Util_Fun.h"
#include "maintenance/Aback.h"
#include "platform/net/Http.h"
#include "platform/ui/Dialogs.h"

namespace fs = std::filesystem;

namespace {

// Returns the widget with its own type, so that it can be made, named and stored in one
// expression.
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Read in binary, so line ends arrive as stored. A file that cannot be opened gives an empty text,
// not an error.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Writes under a temporary name and renames, so a failure leaves the old text.
bool ReplaceText(const std::string& path, const std::string& text) {
  // Placed beside the target, so the rename stays within one folder.
  const std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << text;
    // Output is buffered, so a full disk may show only at the flush. The file is closed before it
    // is removed because Windows does not delete an open file.
    if (!f.flush()) {
      f.close();
      fs::remove(tmp);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

// The table a structure-text line names ("object Table: Ac.DB" -> "Ac.DB"), "" for others.
std::string NamedTable(const std::string& line) {
  // Both words are needed. In "object Table: Ac.DB" the six characters at 7 go first, then the six
  // of "object", which is searched for again because the first erase can shift it. That leaves "
  // Ac.DB", which is trimmed.
  const size_t o = line.find("object"), t = line.find("Table:");
  if (o == std::string::npos || t == std::string::npos) return "";
  std::string rest = line;
  rest.erase(t, 6);
  rest.erase(rest.find("object"), 6);
  return Trim(rest);
}

// Why a downloaded text is not a data structure text ("" when it is one): every block must
// read whole and name one of the data tables.
std::string WhyNotDataStru(const std::string& text) {
  // Walks the text block by block and stops at the first table that is not a data table. An
  // exception from the parser means a block that does not read whole.
  const stru::Lines lines = stru::SplitLines(text);
  const auto known = stru::BuiltinTableNames(stru::Folder::Data);
  int blocks = 0;
  try {
    for (size_t pos = 0;;) {
      stru::TableDesc t;
      if (stru::ParseBlock(lines, pos, t) == stru::kEndOfText) break;
      bool ours = false;
      for (const auto& k : known) ours = ours || stru::SameName(k, t.tableName);
      if (!ours) return "[" + t.tableName + "] 不是資料檔";
      ++blocks;
      // ParseBlock moves pos itself; this step goes on from there to the next block.
      ++pos;
    }
  } catch (const std::exception&) {
    return "內容不完整";
  }
  // A text without a single block is refused as well, so an empty download cannot replace the
  // definitions.
  return blocks == 0 ? "沒有資料表" : "";
}

}  // namespace

// What the rebuild of one side works with.
struct TAbackForm::Side {
  std::string folder;
  std::string struFile;
  const char* header;
  QListWidget* box;
  QLineEdit* edit;
  QCheckBox* delIndex;
  QCheckBox* all;
  // Rebuild compares the sender with this button to tell creation from a rebuild.
  QPushButton* newBn;
  bool newBuildsAll;  // the work side builds every listed table, present or not
  // While all tables are rebuilt, the window title shows the current one.
  bool captionShowsFile;
};

// Made anew at each call, so it picks up the folder and text path as PgcChange last set them. The
// values must follow the order of the members of Side.
TAbackForm::Side TAbackForm::DataSide() {
  return {DataDir, DataStruFile, "--- 主機檔案重整  ---", DataFileBox, DataFileEd, Data_Del_IndexChk, Data_AllChk,
          New_DataFileBn, false, false};
}

// Here newBuildsAll is true: creation also runs over work tables that are already there.
TAbackForm::Side TAbackForm::WorkSide() {
  return {PriDir, PriStruFile, "--- 本地檔案重整  ---", PriFileBox, PriFileEd, Pri_Del_IndexChk, Pri_AllChk,
          New_PriFileBn, true, true};
}

void TAbackForm::BuildRebuildPages() {
  QWidget* rp = Page("ReBuildTs");
  auto* g = new QGridLayout(rp);
  // Builds one side in the two columns from col. The widget pointers come by reference, so the
  // form's own members are filled in.
  auto side = [&](int col, const char* label, QListWidget*& box, QLineEdit*& ed, QCheckBox*& del, QCheckBox*& all,
                  const char* names[4]) {
    g->addWidget(new QLabel(Q(label), rp), 0, col, 1, 2);
    box = Named(new QListWidget(rp), names[0]);
    g->addWidget(box, 1, col, 1, 2);
    // The starting value is a pattern, not a table: Rebuild refuses a name containing "*." and
    // asks for one file.
    ed = Named(new QLineEdit(QStringLiteral("*.db;*.dbf"), rp), names[1]);
    g->addWidget(ed, 2, col, 1, 2);
    del = Named(new QCheckBox(Q("先 刪除索引檔"), rp), names[2]);
    all = Named(new QCheckBox(Q("全部"), rp), names[3]);
    g->addWidget(del, 3, col);
    g->addWidget(all, 3, col + 1);
  };
  const char* dataNames[4] = {"DataFileBox", "DataFileEd", "Data_Del_IndexChk", "Data_AllChk"};
  const char* priNames[4] = {"PriFileBox", "PriFileEd", "Pri_Del_IndexChk", "Pri_AllChk"};
  side(0, "主機檔案重整,  請務必先關閉其他連線到這個資料庫的程式.", DataFileBox, DataFileEd, Data_Del_IndexChk,
       Data_AllChk, dataNames);
  side(2, "本地檔案重整,  在本電腦上執行.", PriFileBox, PriFileEd, Pri_Del_IndexChk, Pri_AllChk, priNames);
  ReIndexBn = Named(new QPushButton(Q("主 機 檔 案 重 整"), rp), "ReIndexBn");
  Get_EmptyRmny_Bn = Named(new QPushButton(Q("下載空白餘額檔 Rmny.db"), rp), "Get_EmptyRmny_Bn");
  GetNew_DataStru_Bn = Named(new QPushButton(Q("下載最新版資料訂定義檔"), rp), "GetNew_DataStru_Bn");
  PriReIndexBn = Named(new QPushButton(Q("工 作 檔 重 整"), rp), "PriReIndexBn");
  g->addWidget(ReIndexBn, 4, 0, 1, 2);
  g->addWidget(Get_EmptyRmny_Bn, 5, 0, 1, 2);
  g->addWidget(GetNew_DataStru_Bn, 6, 0, 1, 2);
  g->addWidget(PriReIndexBn, 4, 2, 1, 2);
  MsgMo = Named(new QPlainTextEdit(rp), "MsgMo");
  g->addWidget(MsgMo, 7, 0, 1, 4);
  g->setRowStretch(1, 2);
  g->setRowStretch(7, 1);

  QWidget* np = Page("NewTs");
  auto* n = new QGridLayout(np);
  New_DataFileBn = Named(new QPushButton(Q("主 機 檔 案  新  建"), np), "New_DataFileBn");
  New_PriFileBn = Named(new QPushButton(Q("本 PC 工作檔 新 建"), np), "New_PriFileBn");
  NewFileList = Named(new QListWidget(np), "NewFileList");
  n->addWidget(New_DataFileBn, 0, 0);
  n->addWidget(New_PriFileBn, 1, 0);
  n->addWidget(NewFileList, 0, 1, 3, 1);
  n->setRowStretch(2, 1);
  n->setColumnStretch(1, 1);

  // Each pair of buttons shares one handler and passes itself as sender, which decides between
  // rebuilding and creating.
  connect(ReIndexBn, &QPushButton::clicked, this, [this] { ReIndexBnClick(ReIndexBn); });
  connect(New_DataFileBn, &QPushButton::clicked, this, [this] { ReIndexBnClick(New_DataFileBn); });
  connect(PriReIndexBn, &QPushButton::clicked, this, [this] { PriReIndexBnClick(PriReIndexBn); });
  connect(New_PriFileBn, &QPushButton::clicked, this, [this] { PriReIndexBnClick(New_PriFileBn); });
  connect(Get_EmptyRmny_Bn, &QPushButton::clicked, this, &TAbackForm::Get_EmptyRmny_BnClick);
  connect(GetNew_DataStru_Bn, &QPushButton::clicked, this, &TAbackForm::GetNew_DataStru_BnClick);
  // The folders and lists are refreshed each time the rebuild page comes up. The page for new
  // tables does not do this and uses the folders set last.
  connect(Pgc, &QTabWidget::currentChanged, this, [this] {
    if (Pgc->currentWidget() == Page("ReBuildTs")) PgcChange();
  });
  for (QListWidget* box : {DataFileBox, PriFileBox}) {
    QLineEdit* ed = box == DataFileBox ? DataFileEd : PriFileEd;
    connect(box, &QListWidget::currentTextChanged, ed, [ed](const QString& t) {
      // An empty text can come from clearing the list, and must not wipe the name in the field.
      if (!t.isEmpty()) ed->setText(t);
    });
  }
}

// The folder's tables by stored name.
void TAbackForm::ListTables(QListWidget* box, const std::string& folder) {
  box->clear();
  // A folder that is unset or has no database file just shows an empty list.
  if (folder.empty() || !fs::exists(db::Database::FileIn(folder))) return;
  // The session is put back as it was found, since the caller may be using it. The catch below
  // makes sure this also happens after an error.
  const bool was = sn2.Active();
  sn2.SetActive(true);
  try {
    for (const std::string& t : sn2.DatabaseFor(folder).TableNames()) box->addItem(QString::fromStdString(t + ".DB"));
  } catch (const std::exception& e) {
    MsgMo->appendPlainText(QString::fromStdString(e.what()));
  }
  sn2.SetActive(was);
}

// Takes both folders from the fields of the backup page and makes them the current DataDir and
// PriDir. This reaches beyond the page: the structure check and the balance tables use the same
// variables.
void TAbackForm::PgcChange() {
  const std::string data = Trim(FromEd->text().toStdString());
  DataStruFile = data + "/DataStru.txt";
  DataDir = data;
  ListTables(DataFileBox, data);
  MsgMo->appendPlainText(QString::fromStdString("[" + data + "][" + DataStruFile + "]"));
  const std::string pri = Trim(AndEd->text().toStdString());
  PriStruFile = pri + "/PriStru.txt";
  PriDir = pri;
  ListTables(PriFileBox, pri);
  MsgMo->appendPlainText(QString::fromStdString("[" + pri + "][" + PriStruFile + "]"));
}

// ---------------------------------------------------------------- structure save

bool TAbackForm::SaveStructure(const std::string& folder, const std::string& path, const char* failure) {
  AddUpdateMsg(path);
  try {
    TDBCheck chk(&sn2);
    chk.ReadPath = folder;
    // No table names are given because the text is to cover the whole folder; DescribeTables
    // leaves its result in Descriptor.
    chk.Descriptor.clear();
    chk.ReadFiles.clear();
    chk.DescribeTables();
    const std::string text = stru::JoinLines(chk.Descriptor);
    if (!ReplaceText(path, text)) throw std::runtime_error("Cannot write " + path);
    AddUpdateMsg(text);
    return true;
  } catch (const std::exception& e) {
    ui::Dialogs().Message(std::string(failure) + "[" + e.what() + "]");
    return false;
  }
}

// The sessions of the main module are closed before the folders are read. Without BaseDm there are
// none to close, and the save still runs.
void TAbackForm::SaveDataStruBnClick() {
  if (BaseDm) {
    BaseDm->sn.SetActive(false);
    BaseDm->sn_comb.SetActive(false);
    BaseDm->sn_backup.SetActive(false);
  }
  sn2.SetActive(false);
  SaveDataStructure();
}

void TAbackForm::SaveDataStructure() {
  const std::string data = Trim(FromEd->text().toStdString());
  if (data.empty()) return;
  sn2.SetActive(true);
  // The result is not used: a failure has already been shown, and the work folder is still saved
  // after it.
  SaveStructure(data, data + "/DataStru.txt", "讀取Data資料結構失敗");
  const std::string pri = Trim(AndEd->text().toStdString());
  if (!pri.empty()) {
    AddUpdateMsg("----------------------");
    SaveStructure(pri, pri + "/PriStru.txt", "讀取Pri資料結構失敗");
    AddUpdateMsg("資料結構保存 工作結束");
  }
  SessionsOff();
}

// ---------------------------------------------------------------- rebuild

void TAbackForm::ReIndexBnClick(QObject* sender) { Rebuild(DataSide(), sender); }
void TAbackForm::PriReIndexBnClick(QObject* sender) { Rebuild(WorkSide(), sender); }
// Goes straight to RebuildTable, without the session switching, busy flag and message of Rebuild.
// The caller needs sn2 ready and receives any exception.
void TAbackForm::RebuildDataTable(const std::string& name) { RebuildTable(DataSide(), name); }
void TAbackForm::RebuildWorkTable(const std::string& name) { RebuildTable(WorkSide(), name); }

// Table level, block size and strict integrity have no counterpart here.
void TAbackForm::SetDataTableOptions(const std::string&) {}

// Works in one of three ways: the creation button walks the structure text, the ticked box for all
// walks the list, and otherwise the one table in the field is rebuilt. Each way ends in
// RebuildTable for one table at a time.
void TAbackForm::Rebuild(const Side& side, QObject* sender) {
  SessionsOff();
  MsgMo->clear();
  MsgMo->appendPlainText(Q(side.header));
  MsgMo->appendPlainText(QString::fromStdString("[" + side.folder + "][" + side.struFile + "]"));
  // The list box tells the two sides apart.
  const bool data = side.box == DataFileBox;
  sn2.SetActive(true);
  if (data) sn2.AddDatabase("dbm_src", side.folder);
  busy_ = true;
  std::string error;
  try {
    if (sender == side.newBn) {
      NewFileList->clear();
      db::Database& d = sn2.DatabaseFor(side.folder);
      for (const std::string& line : stru::SplitLines(ReadText(side.struFile))) {
        const std::string name = NamedTable(line);
        // Lines that name no table are passed over. If the text names Ac.DB and it exists, the
        // data side skips it, while the work side would still run it through RebuildTable.
        if (name.empty() || (!side.newBuildsAll && d.TableExists(name))) continue;
        NewFileList->addItem(QString::fromStdString(name));
        RebuildTable(side, name);
        if (data) SetDataTableOptions(name);
      }
    } else if (side.all->isChecked()) {
      for (int i = 0; i < side.box->count(); ++i) {
        side.box->setCurrentRow(i);
        const std::string name = side.box->item(i)->text().toStdString();
        side.edit->setText(QString::fromStdString(name));
        if (side.captionShowsFile) setWindowTitle(QString::fromStdString(name));
        RebuildTable(side, name);
        if (data) SetDataTableOptions(name);
        // Lets the window repaint between tables; busy_ is set meanwhile, so an attempt to close
        // does not simply end the window in mid-run.
        QApplication::processEvents();
      }
      setWindowTitle("資料備份 : 請先關閉所有機台程式,回到桌面或關機.");
    } else {
      const std::string name = Trim(side.edit->text().toStdString());
      // Catches the starting value "*.db;*.dbf", which stays in the field until a table is chosen
      // or typed.
      if (name.find("*.") != std::string::npos) {
        error = "請選擇一個檔案";
      } else {
        RebuildTable(side, name);
        if (data) SetDataTableOptions(name);
      }
    }
  } catch (const std::exception& e) {
    // The first exception ends the whole run: later tables are not reached, while those already
    // finished stay rebuilt.
    error = e.what();
  }
  busy_ = false;
  SessionsOff();
  if (!error.empty()) ui::Dialogs().Message(error);  // after every write has ended
}

void TAbackForm::RebuildTable(const Side& side, const std::string& name) {
  db::Database& d = sn2.DatabaseFor(side.folder);
  // A failure here is only noted in the log, and the table is still brought to its structure
  // below.
  if (side.delIndex->isChecked()) {
    try {
      if (d.TableExists(name)) d.RebuildIndexes(name);
      MsgMo->appendPlainText(QString::fromStdString(name + " 刪除"));
    } catch (const std::exception&) {
      MsgMo->appendPlainText(QString::fromStdString(name + " 無法刪除 !"));
    }
  }
  TDBCheck chk(&sn2);
  chk.CorrectPath = side.folder;
  // The text is read from disk for each table, so a newly saved or downloaded one is used at once.
  // It holds all tables; ReadFiles picks the one to work on.
  chk.Descriptor = stru::SplitLines(ReadText(side.struFile));
  chk.ReadFiles = {name};
  chk.CheckTables();
  UpdateMsgMo->setPlainText(QString::fromStdString(stru::JoinLines(chk.Descriptor)));
  MsgMo->appendPlainText(QString::fromStdString(name + "---重整完成---"));
}

// ---------------------------------------------------------------- downloads

// The balance tables come from the built-in structures, not from the server: both are made
// anew, empty, in one transaction.
void TAbackForm::Get_EmptyRmny_BnClick() {
  // The sessions are closed before the question, so none stays open while the user decides.
  SessionsOff();
  if (!ui::Dialogs().Confirm("下載 空白餘額檔，覆蓋損壞的 Rmny.db, DepRmny.db")) return;
  std::string error;
  sn2.SetActive(true);
  try {
    db::Database& d = sn2.DatabaseFor(DataDir);
    std::vector<db::TableDef> defs;
    // Both structures are parsed before the transaction starts, so a fault in either leaves the
    // tables alone.
    for (const char* t : {"Rmny.DB", "DepRmny.DB"}) {
      stru::Lines block = stru::BuiltinBlock(stru::Folder::Data, t);
      size_t pos = 0;
      stru::TableDesc desc;
      stru::ParseBlock(block, pos, desc);
      defs.push_back(stru::ToTableDef(desc));
    }
    d.StartTransaction();
    try {
      for (const auto& def : defs) d.CreateTable(def);
      d.Commit();
    } catch (...) {
      // Undoes both tables, then passes the error to the outer handler, which keeps its text until
      // the sessions are closed.
      d.Rollback();
      throw;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  SessionsOff();
  if (!error.empty()) {
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
    return;
  }
  ui::Dialogs().Message(
      "Rmny.DB , DepRmny.DB : 下載完成\n請至[會計][結帳報表][基本月報表]頁\n讓[結帳起始年月]保持空白\n按[結帳]");
}

void TAbackForm::GetNew_DataStru_BnClick() {
  if (DownloadServer.empty()) {
    ui::Dialogs().Message("未設定下載伺服器 : Aback.ini [Init] DownloadServer");
    return;
  }
  if (!ui::Dialogs().Confirm("下載最新版的 資料定義檔")) return;
  // The download goes to a name of its own, so the current text stays in use until the new one has
  // been checked.
  const std::string tmp = DataStruFile + ".download";
  std::string server = DownloadServer;
  while (!server.empty() && server.back() == '/') server.pop_back();
  const net::HttpResult r = net::HttpGetFile(server + "/pub/quillon/DataStru.txt", tmp, [this](int64_t done, int64_t total) {
    // The total may be unknown, and dividing by 0 must be avoided. The product is taken in 64
    // bits, so large files do not overflow: 512 of 2048 bytes gives 25.
    if (total > 0) ProgressBar1->setValue(std::max<int>(2, static_cast<int>(100 * done / total)));
    QApplication::processEvents();
    return true;
  });
  if (!r.ok) {
    ui::Dialogs().Message("下載失敗 : " + r.error);
    return;
  }
  // A completed transfer proves nothing about the content, so the text must pass this check before
  // it may replace the old one.
  const std::string why = WhyNotDataStru(ReadText(tmp));
  // With an error code the file calls do not throw, so a failed removal cannot keep the message
  // from being shown.
  std::error_code ec;
  if (!why.empty()) {
    fs::remove(tmp, ec);
    ui::Dialogs().Message("下載的資料定義檔不正確, 未更新 : " + why);
    return;
  }
  // The path stays the same, so the next rebuild reads the new text without a restart.
  fs::rename(tmp, DataStruFile, ec);
  if (ec) {
    fs::remove(tmp, ec);
    ui::Dialogs().Message("無法更新 " + DataStruFile);
    return;
  }
  ui::Dialogs().Message("下載完成");
}
