// The data-exchange tools of the maintenance page 工具, in their own group box: the voucher
// import from a pasted block (傳票轉入) and the whole-table CSV export (轉出).
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/PageTabs.h"
#include "ledger/TableCsv.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "ledger/VoucherImport.h"
#include "platform/ui/Dialogs.h"

// Builds the exchange tabs and runs two jobs from them: writing the ticked tables to CSV files,
// and feeding a pasted voucher block to TVoucherImport. BuildExchangePages has to run before the
// click handlers, because it creates the widgets they read. Both jobs take a TJobGuard first and
// return when it did not start. The export borrows the shared query AcDm->Q_ and puts its settings
// back, while the import gathers its log and messages in local lists and shows them after the run.
void TTransForm::BuildExchangePages() {
  // One sub-page of 工具 (beside the compare and merge tools) holds the exchange tools.
  QWidget* tools = transui::ToolsSubPage(Page("ToolsTs"), "ExchangeTs", "轉入轉出");
  auto* lay = new QVBoxLayout(tools);
  lay->setContentsMargins(2, 2, 2, 2);
  auto* box = new QGroupBox(tools);
  box->setObjectName("ExchangeBox");
  auto* boxLay = new QVBoxLayout(box);
  boxLay->setContentsMargins(2, 2, 2, 2);
  ExchangePgc = new QTabWidget(box);
  ExchangePgc->setObjectName("ExchangePgc");
  boxLay->addWidget(ExchangePgc);
  lay->addWidget(box, 1);
  // The tabs are added before the builders run, because each builder is handed its page by the
  // name given here.
  AddTabPages(ExchangePgc, {{"ExcelToAcTs", "傳票轉入"}, {"CsvTs", "轉出"}});
  BuildExcelToAcPage(Page("ExcelToAcTs"));
  BuildCsvPage(Page("CsvTs"));
  // Adds its own tabs to ExchangePgc, so it can only be called once that widget exists.
  BuildImportPages();
}

void TTransForm::BuildCsvPage(QWidget* page) {
  auto* lay = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  // Takes the pointer by reference so that the member itself is set; CsvBnClick later reads the
  // boxes through those members.
  auto check = [&](QCheckBox*& c, const char* name, const char* text) {
    c = new QCheckBox(QString::fromUtf8(text), page);
    c->setObjectName(name);
    left->addWidget(c);
  };
  check(Ac_CsvChk, "Ac_CsvChk", "傳票");
  check(AcChkr_CsvChk, "AcChkr_CsvChk", "傳票分錄");
  check(Ano_CsvChk, "Ano_CsvChk", "會計科目");
  check(BankAc_CsvChk, "BankAc_CsvChk", "銀行帳號");
  check(Budg_CsvChk, "Budg_CsvChk", "預算表");
  check(BudgYear_CsvChk, "BudgYear_CsvChk", "預算年度");
  check(Tkt_CsvChk, "Tkt_CsvChk", "票據");
  CsvBn = new QPushButton("轉出為CSV檔", page);
  CsvBn->setObjectName("CsvBn");
  left->addWidget(CsvBn);
  auto* note = new QLabel("本頁功能尚未完成", page);
  note->setObjectName("CsvNoteLb");
  left->addWidget(note);
  left->addStretch(1);
  lay->addLayout(left);
  CsvMo = new QPlainTextEdit(page);
  CsvMo->setObjectName("CsvMo");
  lay->addWidget(CsvMo, 1);
  connect(CsvBn, &QPushButton::clicked, this, [this] { CsvBnClick(); });
}

void TTransForm::CsvBnClick() {
  TJobGuard guard(this, "轉出");
  if (!guard.Started()) return;
  CsvMo->clear();
  // mkpath creates missing parent directories and also succeeds when the directory is already
  // there, so a repeated export passes here.
  QDir().mkpath(QString::fromStdString(StartDir + "/csv"));
  // Each box is paired with the name that serves as both SQL table and file name: Ac_CsvChk leads
  // to a select from Ac and to StartDir/csv/Ac.csv. ExportTableCsv puts the name into the
  // statement as it stands, so entries here must be real table names.
  const std::pair<QCheckBox*, const char*> tables[] = {
      {Ac_CsvChk, "Ac"},     {AcChkr_CsvChk, "AcChkr"},     {Ano_CsvChk, "Ano"}, {BankAc_CsvChk, "BankAc"},
      {Budg_CsvChk, "Budg"}, {BudgYear_CsvChk, "BudgYear"}, {Tkt_CsvChk, "Tkt"}};
  // One try surrounds the whole loop: the first table that fails ends the export, the ticked
  // tables after it are not tried, and files already written stay.
  try {
    for (const auto& [chk, name] : tables)
      if (chk->isChecked()) ExportTableCsv(name);
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Path, statement and header line go to the memo as each becomes known, so after a failure the
// memo shows which table was in hand and how far it got.
void TTransForm::ExportTableCsv(const std::string& name) {
  const std::string file = StartDir + "/csv/" + name + ".csv";
  CsvMo->appendPlainText(QString::fromStdString(file));
  const std::string sql = " select * from  " + name + " ";
  CsvMo->appendPlainText(QString::fromStdString(sql));
  TsQuery& q = AcDm->Q_;
  q.Close();
  // The destructor also runs when Open or the writing throws, so other users of the shared query
  // get it back closed, with its earlier RequestLive and its controls enabled. It closes first
  // because the flag is meant to change on a closed query.
  struct Restore {
    TsQuery& q;
    bool live;
    ~Restore() {
      q.Close();
      q.RequestLive = live;
      q.EnableControls();
    }
  } restore{q, q.RequestLive};
  // Must come after restore is built, which has just saved the old value; the other way round,
  // false would be saved and put back.
  q.RequestLive = false;
  q.SetSQL(sql);
  q.DisableControls();
  q.Open();
  CsvMo->appendPlainText(QString::fromStdString(TableCsvHeader(q)));
  WriteTableCsv(q, file, [&](int n) {
    // Refreshes the title only at n = 1, 257, 513 and so on, which keeps window updates from
    // slowing a long export.
    if (n % 256 == 1) setWindowTitle(QString::fromStdString(file + " : " + std::to_string(n)));
  });
}

// ---------------------------------------------------------------------------------------
// 傳票轉入
// ---------------------------------------------------------------------------------------

namespace {

// One row describes one column-number field: its object name, its caption and, as a pointer to
// member, the place in TVoucherImportColumns that receives its number. Building the page and
// reading it back both loop over these rows.
struct ColumnField {
  const char* name;
  const char* caption;
  int TVoucherImportColumns::*member;
};
// The order is significant. Position i here is position i in ExcelToAc_CnoEds, and
// BuildExcelToAcPage picks the department field by index 16. A row inserted before that one shifts
// the index, which must then be changed too.
const ColumnField kColumnFields[] = {
    {"ExcelToAc_Year_CnoEd", "年", &TVoucherImportColumns::year},
    {"ExcelToAc_Mon_CnoEd", "月", &TVoucherImportColumns::mon},
    {"ExcelToAc_Day_CnoEd", "日", &TVoucherImportColumns::day},
    {"ExcelToAc_Date_CnoEd", "日期", &TVoucherImportColumns::date},
    {"ExcelToAc_PieceNo_CnoEd", "傳票號碼", &TVoucherImportColumns::pieceNo},
    {"ExcelToAc_DayNo_CnoEd", "傳票日張", &TVoucherImportColumns::dayNo},
    {"ExcelToAc_ItemNo_CnoEd", "傳票項號", &TVoucherImportColumns::itemNo},
    {"ExcelToAc_AcNo_CnoEd", "科目代號", &TVoucherImportColumns::acNo},
    {"ExcelToAc_AcName_CnoEd", "科目名稱", &TVoucherImportColumns::acName},
    {"ExcelToAc_Note_CnoEd", "摘要", &TVoucherImportColumns::note},
    {"ExcelToAc_DC_CnoEd", "借貸方", &TVoucherImportColumns::dc},
    {"ExcelToAc_Mny_CnoEd", "金額", &TVoucherImportColumns::mny},
    {"ExcelToAc_Dmny_CnoEd", "借方金額", &TVoucherImportColumns::dmny},
    {"ExcelToAc_Cmny_CnoEd", "貸方金額", &TVoucherImportColumns::cmny},
    {"ExcelToAc_FlowNo_CnoEd", "流量代號", &TVoucherImportColumns::flowNo},
    {"ExcelToAc_FlowName_CnoEd", "流量名稱", &TVoucherImportColumns::flowName},
    {"ExcelToAc_DepNo_CnoEd", "部門", &TVoucherImportColumns::depNo},
    {"ExcelToAc_Groups_CnoEd", "群組", &TVoucherImportColumns::groups},
};
// Serves as the first row count of the account grid, the starting text of its row field and the
// fallback for an unusable entry.
constexpr int kAnoGridRows = 30;

}  // namespace

// Lays out three columns: settings, account grid, and the paste and message memos. It must run
// only once per form, since it appends to ExcelToAc_CnoEds; a second run would leave the handlers
// reading the first set of fields.
void TTransForm::BuildExcelToAcPage(QWidget* page) {
  auto* lay = new QHBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);

  auto* left = new QVBoxLayout;
  for (const char* text : {"在Excel上， 除欄名列以外，", "複製資料，貼入右方視窗。", "按[轉入]。"}) {
    auto* l = new QLabel(QString::fromUtf8(text), page);
    left->addWidget(l);
  }
  auto* note = new QLabel("欄位順序從 1 開始。 空白：無。", page);
  note->setObjectName("ExcelToAc_NoteLb");
  left->addWidget(note);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  int i = 0;
  for (const ColumnField& f : kColumnFields) {
    auto* l = new QLabel(QString::fromUtf8(f.caption), page);
    auto* e = new QLineEdit(page);
    e->setObjectName(f.name);
    e->setFixedWidth(40);
    // Fills downwards, nine fields to a column pair. For i = 10 the row is 1 and c is 2, so the
    // label lands in grid column 2 and its field in column 3.
    const int row = i % 9, c = (i / 9) * 2;
    grid->addWidget(l, row, c);
    grid->addWidget(e, row, c + 1);
    ExcelToAc_CnoEds.push_back(e);
    ++i;
  }
  // Index 16 is the depNo row of kColumnFields, counted from 0. It is kept apart so that
  // ExcelToAc_DepNoChkClick can switch it on and off.
  ExcelToAc_DepNo_CnoEd = ExcelToAc_CnoEds[16];
  left->addLayout(grid);
  auto* depRow = new QHBoxLayout;
  ExcelToAc_DepNoChk = new QCheckBox("固定部門編號", page);
  ExcelToAc_DepNoChk->setObjectName("ExcelToAc_DepNoChk");
  ExcelToAc_DepNoEd = new QLineEdit(page);
  ExcelToAc_DepNoEd->setObjectName("ExcelToAc_DepNoEd");
  ExcelToAc_DepNoEd->setFixedWidth(80);
  depRow->addWidget(ExcelToAc_DepNoChk);
  depRow->addWidget(ExcelToAc_DepNoEd);
  depRow->addStretch(1);
  left->addLayout(depRow);
  auto* bnRow = new QHBoxLayout;
  ExcelToAcBn = new QPushButton("轉入", page);
  ExcelToAcBn->setObjectName("ExcelToAcBn");
  ExcelToAc_ClearBn = new QPushButton("清空", page);
  ExcelToAc_ClearBn->setObjectName("ExcelToAc_ClearBn");
  bnRow->addWidget(ExcelToAcBn);
  bnRow->addWidget(ExcelToAc_ClearBn);
  bnRow->addStretch(1);
  left->addLayout(bnRow);
  for (const char* text : {"轉入前，請先[備份]，以防萬一。", "轉入後，請到【維護】【設定】頁，按",
                           "[由傳票分錄  反向建立 傳票主檔]、", "[傳票借貸平衡檢查]。"}) {
    auto* l = new QLabel(QString::fromUtf8(text), page);
    left->addWidget(l);
  }
  left->addStretch(1);
  lay->addLayout(left);

  auto* mid = new QVBoxLayout;
  auto* gdLb = new QLabel("新舊科目對照表", page);
  gdLb->setObjectName("ExcelToAc_AnoGdLb");
  mid->addWidget(gdLb);
  ExcelToAc_AnoGd = new QTableWidget(kAnoGridRows, 2, page);
  ExcelToAc_AnoGd->setObjectName("ExcelToAc_AnoGd");
  ExcelToAc_AnoGd->setHorizontalHeaderLabels({"原科目", "新科目"});
  ExcelToAc_AnoGd->horizontalHeader()->setDefaultSectionSize(80);
  ExcelToAc_AnoGd->verticalHeader()->setDefaultSectionSize(20);
  ExcelToAc_AnoGd->setFixedWidth(210);
  mid->addWidget(ExcelToAc_AnoGd, 1);
  auto* rowAmt = new QHBoxLayout;
  ExcelToAc_AnoGd_RowAmtEd = new QLineEdit(QString::number(kAnoGridRows), page);
  ExcelToAc_AnoGd_RowAmtEd->setObjectName("ExcelToAc_AnoGd_RowAmtEd");
  ExcelToAc_AnoGd_RowAmtEd->setFixedWidth(50);
  ExcelToAc_AnoGd_NewRowBn = new QPushButton("OK", page);
  ExcelToAc_AnoGd_NewRowBn->setObjectName("ExcelToAc_AnoGd_NewRowBn");
  rowAmt->addWidget(ExcelToAc_AnoGd_RowAmtEd);
  rowAmt->addWidget(ExcelToAc_AnoGd_NewRowBn);
  rowAmt->addStretch(1);
  mid->addLayout(rowAmt);
  lay->addLayout(mid);

  auto* right = new QVBoxLayout;
  AcChkrImMo = new QPlainTextEdit(page);
  AcChkrImMo->setObjectName("AcChkrImMo");
  AcChkrImMo->setLineWrapMode(QPlainTextEdit::NoWrap);
  right->addWidget(AcChkrImMo, 1);
  AcChkrIm_MsgMo = new QPlainTextEdit(page);
  AcChkrIm_MsgMo->setObjectName("AcChkrIm_MsgMo");
  AcChkrIm_MsgMo->setLineWrapMode(QPlainTextEdit::NoWrap);
  right->addWidget(AcChkrIm_MsgMo, 1);
  lay->addLayout(right, 1);

  connect(ExcelToAcBn, &QPushButton::clicked, this, [this] { ExcelToAcBnClick(); });
  connect(ExcelToAc_ClearBn, &QPushButton::clicked, this, [this] { ExcelToAc_ClearBnClick(); });
  // clicked fires for the user's action but not for setChecked, so code that ticks the box must
  // call the handler itself.
  connect(ExcelToAc_DepNoChk, &QCheckBox::clicked, this, [this] { ExcelToAc_DepNoChkClick(); });
  connect(ExcelToAc_AnoGd_NewRowBn, &QPushButton::clicked, this, [this] { ExcelToAc_AnoGd_NewRowBnClick(); });
}

// Empties the pasted block and the messages only; column numbers, fixed department and the account
// grid stay for the next block.
void TTransForm::ExcelToAc_ClearBnClick() {
  AcChkrImMo->clear();
  AcChkrIm_MsgMo->clear();
}

// Disabling keeps the typed number, and ExcelToAcBnClick still reads it; the import learns of the
// fixed department through FixedDep.
void TTransForm::ExcelToAc_DepNoChkClick() { ExcelToAc_DepNo_CnoEd->setEnabled(!ExcelToAc_DepNoChk->isChecked()); }

void TTransForm::ExcelToAc_AnoGd_NewRowBnClick() {
  bool ok = false;
  int n = ExcelToAc_AnoGd_RowAmtEd->text().trimmed().toInt(&ok);
  // An entry of 50 gives 50 rows, while blank, "abc" or 0 gives 30. Shrinking the grid discards
  // the account pairs in the rows cut off.
  if (!ok || n < 1) n = kAnoGridRows;
  ExcelToAc_AnoGd->setRowCount(n);
}

void TTransForm::ExcelToAcBnClick() {
  if (!AcDm) return;
  TJobGuard guard(this, "傳票轉入");
  if (!guard.Started()) return;
  TVoucherImportColumns cols;
  // Pairs field i with row i of the table, so ExcelToAc_CnoEds must hold at least as many fields,
  // in the same order.
  for (size_t i = 0; i < std::size(kColumnFields); ++i)
    cols.*(kColumnFields[i].member) = ImportColumnNumber(ExcelToAc_CnoEds[i]->text().toStdString());
  AcChkrIm_MsgMo->clear();
  std::vector<std::string> log;
  // The callback keeps a reference to log, which is why log is declared first and outlives imp.
  TVoucherImport imp(*AcDm, cols, [&log](const std::string& line) { log.push_back(line); });
  imp.FixedDep = ExcelToAc_DepNoChk->isChecked();
  imp.FixedDepNo = Trim(ExcelToAc_DepNoEd->text().toStdString());
  for (int r = 0; r < ExcelToAc_AnoGd->rowCount(); ++r) {
    auto cell = [&](int c) {
      auto* item = ExcelToAc_AnoGd->item(r, c);
      // A cell that was never filled has no item and item() returns null, so it is read as empty
      // text. Blank rows are therefore passed on as pairs of empty strings.
      return item ? item->text().toStdString() : std::string();
    };
    imp.AnoGrid.emplace_back(cell(0), cell(1));
  }
  imp.Progress = [&guard](long done, long total) { guard.Step(done, total); };
  std::vector<std::string> shown;
  try {
    shown = imp.Run(AcChkrImMo->toPlainText().toStdString());
  } catch (const std::exception& e) {
    // When Run throws, its result was never assigned, so shown holds just the exception text. The
    // lines logged up to that point are still written to the memo below.
    shown.push_back(e.what());
  }
  // The memo takes the log in one go: appending line by line would cost more than the import.
  QString text;
  for (const auto& l : log) text += QString::fromStdString(l) + '\n';
  AcChkrIm_MsgMo->setPlainText(text);
  // The write has ended: now the messages may be shown.
  for (const auto& m : shown) ui::Dialogs().Message(m, "", ui::MsgKind::Warning);
}
