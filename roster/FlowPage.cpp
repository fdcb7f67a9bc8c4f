/*
 * Builds and runs the roster page that the ledger and the cashier window share, with IsLedger()
 * choosing widgets, columns and search behaviour. The constructor lays out the widgets, binds them
 * to the data module Dm and connects the signals last. Searches set the index by the key box, open
 * the table, limit it to the current company and account set, and then either look up a key or
 * filter rows; the row filter reads the search widgets live. Gap search, duplicate list, tick
 * clearing and totals share the query Dm->DmQ_, so each closes it when done. The totals job
 * detaches the grid while it writes and relies on its guard to put everything back.
 */
#include "roster/FlowPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/PageTabs.h"
#include "foundation/RadioGroup.h"
#include "foundation/ReturnKey.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

namespace roster {

namespace {

// One grid column as the tables in the constructor write it; the pointers there refer to string
// literals, so the lists can be copied freely.
struct Col {
  const char* field;
  const char* title;
  int width;
};

void SetColumns(TsDbGrid* grid, const std::vector<Col>& cols) {
  std::vector<TsDbColumn> columns;
  for (const Col& c : cols) {
    TsDbColumn col;
    col.FieldName = c.field;
    col.TitleCaption = c.title;
    col.Width = c.width;
    columns.push_back(col);
  }
  grid->SetColumns(std::move(columns));
}

// The caption is decoded as UTF-8 because the literals hold Chinese text. The parent owns the
// button, so nobody deletes it by hand.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

TsEdit* Edit(QWidget* parent, const char* name, int width) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setFixedWidth(width);
  return e;
}


// Texts compare in the code page's byte order.
int CompareBig5(const std::string& a, const std::string& b) { return codec::Utf8ToBig5(a).compare(codec::Utf8ToBig5(b)); }

// The number of a code: its text from the first digit on, 0 when there is none or it is no number.
long long CodeNumber(const std::string& code) {
  // The letters in front take no part in the result: "AB0017 " skips two characters, trims the
  // tail to "0017" and gives 17.
  size_t i = 0;
  while (i < code.size() && !(code[i] >= '0' && code[i] <= '9')) ++i;
  if (i == code.size()) return 0;
  const std::string tail = Trim(code.substr(i));
  long long n = 0;
  for (char c : tail) {
    // A character other than a digit after the number makes the whole code count as 0, so "A12B"
    // gives 0 and not 12.
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    // The limit is tested after every digit, so n is at most 10^12 before the next multiplication
    // and cannot overflow.
    if (n > 1'000'000'000'000LL) return 0;
  }
  return n;
}

}  // namespace

// The debit mark of the books ("借", or "D" in imported entries).
bool TFlowPage::IsDebit(const std::string& drCr) {
  // The comparison is exact after trimming. The totals add an entry with any other mark, an empty
  // one included, to the credit side.
  const std::string t = Trim(drCr);
  return t == "借" || t == "D";
}

// The numbers follow the order of the choices in Flow_CalcRg. With d = 500 and c = 200, rule 0
// gives 300, rule 1 gives -300 and every other value gives 700.
double TFlowPage::ByRule(int rule, double d, double c) {
  switch (rule) {
    case 0: return d - c;
    case 1: return c - d;
    default: return c + d;
  }
}

// Items of the key box: sort key, and the field the roster filter compares in the ledger
// and the cashier window (the ledger's address compares City followed by Road).
struct KeyItemDef {
  const char* caption;
  // Starts with CoNo and Tp because the search keys start with these two values; what the user
  // types fills the fields after them.
  const char* sortKey;
  const char* ledgerField;
  const char* cashierField;
};
// The position in this table is also the index in FlowKeyBox, which is filled from it in order.
// Code that selects item 0 or 1 counts on code and name standing first, so a new row belongs where
// it shifts neither these nor kGroupItem.
static const KeyItemDef kKeyItems[] = {
    {"流量代號", "CoNo;Tp;FlowNo", "FlowNo", "FlowNo"}, {"流量名稱", "CoNo;Tp;FlowName", "FlowName", "FlowName"},
    {"地址", "CoNo;Tp;City;Road", "City+Road", "Adrs"},   {"電話", "CoNo;Tp;Tel", "Tel", "Tel"},
    {"身分證", "CoNo;Tp;Id", "Id", "Id"},                 {"群組", "CoNo;Tp;FlowNo", "Groups", "Groups"}};
// Position of the 群組 row above. Its sort key is that of the code, so a key lookup would search
// codes instead of groups; Flow_FindBnClick uses this index to choose the filter instead.
constexpr int kGroupItem = 5;

// An index outside the table, such as the -1 of a combo box without a selection, falls back to the
// code order.
std::string TFlowPage::SortKeyOf(int item) {
  if (item < 0 || item >= static_cast<int>(std::size(kKeyItems))) item = 0;
  return kKeyItems[item].sortKey;
}

// Writes each UTF-16 unit as four lowercase hex digits, so "A中" becomes "00414e2d". A character
// outside the basic plane is two units and takes eight digits. Four digits and the closing zero
// fit in the buffer.
std::string TFlowPage::Utf16Hex(const QString& text) {
  std::string out;
  char buf[8];
  for (QChar unit : text) {
    std::snprintf(buf, sizeof buf, "%.4x", static_cast<unsigned>(unit.unicode()));
    out += buf;
  }
  return out;
}

// The window becomes the QObject parent, so the page lives no longer than the window whose widgets
// it handles. flowTs only receives the layout.
TFlowPage::TFlowPage(QWidget* window, QWidget* flowTs, Kind kind) : QObject(window), window_(window), kind_(kind) {
  const bool ledger = IsLedger();
  auto* outer = new QVBoxLayout(flowTs);
  outer->setContentsMargins(2, 2, 2, 2);
  FlowPgc = new QTabWidget(flowTs);
  FlowPgc->setObjectName("FlowPgc");
  outer->addWidget(FlowPgc);
  auto* data = new QWidget;
  data->setObjectName("FlowPgc_DataTs");
  FlowPgc->addTab(data, QString::fromUtf8("基本資料"));
  auto* lay = new QVBoxLayout(data);
  lay->setContentsMargins(2, 2, 2, 2);

  // The tools row.
  auto* tools = new QHBoxLayout;
  lay->addLayout(tools);
  FlowKeyBox = new TsComboBox(data);
  FlowKeyBox->setObjectName("FlowKeyBox");
  for (const auto& k : kKeyItems) {
    FlowKeyBox->addItem(QString::fromUtf8(k.caption));
    // Keys runs parallel to the items: one sort key is pushed for each caption, in the same order.
    FlowKeyBox->Keys.push_back(k.sortKey);
  }
  Flow_FindTpBox = new QComboBox(data);
  Flow_FindTpBox->setObjectName("Flow_FindTpBox");
  // The search code goes by index: 0 is equal, 1 is equal or later in order, 2 is text found
  // anywhere in the field.
  Flow_FindTpBox->addItems({QString::fromUtf8("相等"), QString::fromUtf8("趨近"), QString::fromUtf8("關鍵字")});
  Flow_FindEd = Edit(data, "Flow_FindEd", 150);
  Flow_FindBn = Button(data, "Flow_FindBn", ledger ? "尋 找" : "查 詢");
  Flow_UnFindBn = Button(data, "Flow_UnFindBn", "還 原");
  Flow_EditChk = new QCheckBox(QString::fromUtf8("可修改"), data);
  Flow_EditChk->setObjectName("Flow_EditChk");
  // The ledger starts editable and the cashier window read-only. The tick alone changes nothing in
  // the grid; the call to Flow_EditChkClick further down applies it.
  Flow_EditChk->setChecked(ledger);
  Flow_FindSpaceBn = Button(data, "Flow_FindSpaceBn", "找空號");
  Flow_FindDupBn = Button(data, "Flow_FindDupBn", "尋找同名");
  Flow_ClearChkBn = Button(data, "Flow_ClearChkBn", "清除勾選");
  tools->addWidget(new QLabel(QString::fromUtf8("排序"), data));
  tools->addWidget(FlowKeyBox);
  tools->addWidget(Flow_FindTpBox);
  tools->addWidget(Flow_FindEd);
  tools->addWidget(Flow_FindBn);
  tools->addWidget(Flow_UnFindBn);
  tools->addWidget(Flow_EditChk);
  tools->addWidget(Flow_FindSpaceBn);
  tools->addWidget(Flow_FindDupBn);
  if (ledger) {
    Flow_DupListBn = Button(data, "Flow_DupListBn", "同名清單");
    tools->addWidget(Flow_DupListBn);
  }
  tools->addWidget(Flow_ClearChkBn);
  tools->addStretch(1);

  // Navigator, and in the ledger window the totals with their dates.
  auto* nav = new QHBoxLayout;
  lay->addLayout(nav);
  FlowDn = new TsDbNavigator(data);
  FlowDn->setObjectName("FlowDn");
  FlowDn->SetCaptions({"首筆", "上筆", "下筆", "末筆", "新增", "刪除", "修改", "存檔", "取消", "更新"});
  using N = TsDbNavigator;
  // Buttons are hidden rather than removed, so the captions above still match by position; 上筆, 下筆
  // and 修改 are the ones that stay out of sight.
  for (int b = 0; b < N::kButtons; ++b) {
    const bool shown = b == N::nbFirst || b == N::nbLast || b == N::nbInsert || b == N::nbDelete ||
                       b == N::nbPost || b == N::nbCancel || b == N::nbRefresh;
    FlowDn->ButtonAt(static_cast<N::Button>(b))->setVisible(shown);
  }
  nav->addWidget(FlowDn);
  // Both windows need the two date boxes but in different places: the ledger puts them in this
  // row, the cashier window in the row above its entries, where the layout moves them to that page
  // as their new parent.
  Flow_CalcDay1Ed = Edit(data, "Flow_CalcDay1Ed", 90);
  Flow_CalcDay2Ed = Edit(data, "Flow_CalcDay2Ed", 90);
  if (ledger) {
    Flow_CalcBn = Button(data, "Flow_CalcBn", "統計金額");
    nav->addSpacing(16);
    nav->addWidget(new QLabel(QString::fromUtf8("起訖日期"), data));
    nav->addWidget(Flow_CalcDay1Ed);
    nav->addWidget(new QLabel("~", data));
    nav->addWidget(Flow_CalcDay2Ed);
    nav->addWidget(Flow_CalcBn);
  }
  nav->addStretch(1);
  BuildDataOutputs(nav);

  FlowDg = new TsDbGrid(data);
  FlowDg->setObjectName(ledger ? "FlowDg" : "IoFlowDg");
  std::vector<Col> cols{{"FlowNo", "流量代號", 80}, {"FlowName", "流量名稱", 140}, {"Groups", "群組", 60},
                        {"Id", "身分證", 90},       {"列印", "列印", 40},          {"金額", "金額", 80},
                        {"科目", "科目", 60},       {"CoNo", "公司別", 50},        {"Tp", "帳別", 40},
                        {"FlowTp", "流量別", 50},   {"Zcode", "郵遞區號", 64},     {"City", "縣市", 60},
                        {"Road", "街路地址", 140},  {"Tel", "電話", 90},           {"Amt", "數量", 50},
                        {"Chk", "勾選", 40},        {"Email", "Email", 140},      {"Adrs", "地址", 200},
                        {"Dmny", "借方金額", 80},   {"Cmny", "貸方金額", 80}};
  // The rotation starts at index 2, so FlowNo and FlowName stay in front, Id and all later columns
  // move up one place and Groups lands behind Cmny. It depends on Groups being the third entry of
  // the list.
  if (!ledger) std::rotate(cols.begin() + 2, cols.begin() + 3, cols.end());  // 群組 last
  SetColumns(FlowDg, cols);
  lay->addWidget(FlowDg, 3);

  // The sub-pages under the grid.
  FlowPgc2 = new QTabWidget(data);
  FlowPgc2->setObjectName("FlowPgc2");
  lay->addWidget(FlowPgc2, 2);
  auto* entries = new QWidget;
  entries->setObjectName(ledger ? "FlowPgc2_AcTs" : "FlowPgc2_IoTs");
  FlowPgc2->addTab(entries, QString::fromUtf8(ledger ? "傳票分錄" : "憑單分錄"));
  auto* el = new QVBoxLayout(entries);
  el->setContentsMargins(2, 2, 2, 2);
  EntriesDg = new TsDbGrid(entries);
  EntriesDg->setObjectName(ledger ? "FlowAcChkrDg" : "FlowIoChkrDg");
  // The entries are only looked at here; Flow_EditChk switches the roster grid and leaves this one
  // alone.
  EntriesDg->ReadOnly = true;
  if (ledger) {
    SetColumns(EntriesDg, {{"傳票日期", "傳票日期", 80}, {"傳票日張", "傳票日張", 60}, {"傳票項號", "傳票項號", 60},
                           {"科目", "科目", 60},         {"科目名稱", "科目名稱", 100}, {"摘要", "摘要", 160},
                           {"金額", "金額", 80},         {"借貸", "借貸", 40},         {"增減", "增減", 40},
                           {"Ce", "立沖", 40},           {"Tax", "營業稅額", 70},      {"備註", "備註", 100},
                           {"銀行帳號", "銀行帳號", 80}, {"沖帳狀況", "沖帳狀況", 60}, {"餘額", "餘額", 80},
                           {"ReceiptPrnDate", "收據列印日期", 90}, {"ReceiptNo", "收據編號", 70},
                           {"FlowNo", "FlowNo", 70},     {"FlowName", "FlowName", 100}, {"ReceiptTp", "年度收據", 60},
                           {"FlowNo2", "流量代號2", 70},  {"FlowName2", "流量名稱2", 100}});
  } else {
    auto* row = new QHBoxLayout;
    el->addLayout(row);
    Flow_CalcFindBn = Button(entries, "Flow_CalcFindBn", "統 計");
    // The order of the three choices must match the cases of ByRule, since the index is passed on
    // as the rule number.
    Flow_CalcRg = new TsRadioGroup("計算", {"借-貸", "貸-借", "借+貸"}, entries, 3);
    Flow_CalcRg->setObjectName("Flow_CalcRg");
    Flow_CalcRg->SetItemIndex(0);
    row->addWidget(new QLabel(QString::fromUtf8("憑單起迄日期"), entries));
    row->addWidget(Flow_CalcDay1Ed);
    row->addWidget(new QLabel("~", entries));
    row->addWidget(Flow_CalcDay2Ed);
    row->addWidget(Flow_CalcFindBn);
    row->addWidget(Flow_CalcRg);
    Flow_PrnZLb = new QLabel(QString::fromUtf8("[列印欄] = z : 已有相同地址,印標籤時略過."), entries);
    Flow_PrnZLb->setObjectName("Flow_PrnZLb");
    row->addWidget(Flow_PrnZLb);
    row->addStretch(1);
    // New rows: kind, code prefix, running number.
    Flow_New_FlowTpEd = Edit(data, "Flow_New_FlowTpEd", 50);
    Flow_New_FlowNoHeadEd = Edit(data, "Flow_New_FlowNoHeadEd", 50);
    Flow_FlowNo_LenEd = Edit(data, "Flow_FlowNo_LenEd", 36);
    Flow_GenNo_Chk = new QCheckBox(QString::fromUtf8("自動編號"), data);
    Flow_GenNo_Chk->setObjectName("Flow_GenNo_Chk");
    nav->addSpacing(16);
    nav->addWidget(new QLabel(QString::fromUtf8("新增時流量別="), data));
    nav->addWidget(Flow_New_FlowTpEd);
    nav->addWidget(new QLabel(QString::fromUtf8("流量代號首碼="), data));
    nav->addWidget(Flow_New_FlowNoHeadEd);
    nav->addWidget(new QLabel(QString::fromUtf8("長度="), data));
    nav->addWidget(Flow_FlowNo_LenEd);
    nav->addWidget(Flow_GenNo_Chk);
    SetColumns(EntriesDg, {{"憑單日期", "憑單日期", 80}, {"憑單日張", "憑單日張", 60}, {"憑單項號", "憑單項號", 60},
                           {"科目", "科目", 60},         {"科目名稱", "科目名稱", 100}, {"摘要", "摘要", 160},
                           {"金額", "金額", 80},         {"FlowNo", "FlowNo", 70},     {"FlowName", "FlowName", 100},
                           {"借貸", "借貸", 40},         {"增減", "增減", 40},         {"備註", "備註", 100},
                           {"銀行帳號", "銀行帳號", 80}, {"餘額", "餘額", 80}});
    // Reads the radio group at the time of the call, so a later choice counts. No selection (-1)
    // becomes rule 0.
    CalcRule = [this] { return Flow_CalcRg->ItemIndex() < 0 ? 0 : Flow_CalcRg->ItemIndex(); };
  }
  el->addWidget(EntriesDg, 1);

  auto* utf = new QWidget;
  utf->setObjectName("FlowPgc2_UtfTs");
  FlowPgc2->addTab(utf, QString::fromUtf8("罕見名稱"));
  auto* ul = new QHBoxLayout(utf);
  // What is typed here is stored as hex text by Flow_Utf8BnClick, not as the characters
  // themselves.
  Flow_Utf8Ed = Edit(utf, "Flow_Utf8Ed", 300);
  Flow_Utf8Bn = Button(utf, "Flow_Utf8Bn", "更改");
  ul->addWidget(new QLabel(QString::fromUtf8("罕見名稱"), utf));
  ul->addWidget(Flow_Utf8Ed);
  ul->addWidget(Flow_Utf8Bn);
  ul->addStretch(1);

  BuildRenamePages();
  BuildQueryPage();
  BuildStatsPage();
  // Set for the ledger only. Flow_FindBnClick tests it before calling, so the page also works
  // without it.
  if (ledger) LeaveQueryMode = [this] { Flow_UnQryBnClick(); };

  // The page can be built without a data module; it then shows empty grids, and the handlers that
  // need data return early.
  if (Dm) {
    FlowDg->SetDataSource(&Dm->FlowDs);
    FlowDn->SetDataSource(&Dm->FlowDs);
    EntriesDg->SetDataSource(ledger ? &Dm->FlowAcChkrDs : &Dm->FlowIoChkrDs);
  }
  // Called by hand because setChecked does not emit clicked, so the starting state would otherwise
  // never reach the grid.
  Flow_EditChkClick();

  // Connected only now because filling a combo box already changes its current index, which would
  // start a sort or a search on a half-built page.
  connect(FlowKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { FlowKeyBoxChange(); });
  // In the ledger a new match type only sorts again and the search waits for the button or Return;
  // in the cashier window it searches at once.
  connect(Flow_FindTpBox, &QComboBox::currentIndexChanged, this, [this](int) {
    if (IsLedger())
      FlowKeyBoxChange();
    else
      Flow_FindTpBoxChange();
  });
  OnReturn(Flow_FindEd, [this] { Flow_FindEdKeyDown(); });
  connect(Flow_FindBn, &QPushButton::clicked, this, [this] { Flow_FindBnClick(Flow_FindBn); });
  connect(Flow_UnFindBn, &QPushButton::clicked, this, [this] { Flow_FindBnClick(Flow_UnFindBn); });
  if (Flow_CalcFindBn)
    connect(Flow_CalcFindBn, &QPushButton::clicked, this, [this] { Flow_FindBnClick(Flow_CalcFindBn); });
  connect(Flow_EditChk, &QCheckBox::clicked, this, [this] { Flow_EditChkClick(); });
  // The search returns its message instead of showing it; empty text means nothing was found and
  // no dialog appears.
  connect(Flow_FindSpaceBn, &QPushButton::clicked, this, [this] {
    if (auto m = Flow_FindSpaceBnClick(); !m.empty()) ui::Dialogs().Message(m);
  });
  connect(Flow_FindDupBn, &QPushButton::clicked, this, [this] {
    if (auto m = Flow_FindDupBnClick(); !m.empty()) ui::Dialogs().Message(m);
  });
  if (Flow_DupListBn) connect(Flow_DupListBn, &QPushButton::clicked, this, [this] { Flow_DupListBnClick(); });
  connect(Flow_ClearChkBn, &QPushButton::clicked, this, [this] { Flow_ClearChkBnClick(); });
  // Wrapped because the totals throw when their query fails, and an exception must not leave a Qt
  // slot.
  if (Flow_CalcBn) connect(Flow_CalcBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { Flow_CalcBnClick(); }); });
  connect(Flow_Utf8Bn, &QPushButton::clicked, this, [this] { Flow_Utf8BnClick(); });
}

// A long job's error is shown once the job is over: its writes are committed and the
// window given back by then.
void TFlowPage::ShowingErrors(const std::function<void()>& job) {
  try {
    // An EAbort ends the job without a message. Its handler stands first so that the general one
    // below does not show it.
    job();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Flow and Entries use Dm without a test, so a caller has to make sure it is set.
TsTable& TFlowPage::Flow() const { return Dm->Flow_; }
TsTable& TFlowPage::Entries() const { return IsLedger() ? Dm->FlowAcChkr_ : Dm->FlowIoChkr_; }

int TFlowPage::KeyItem() const { return FlowKeyBox->currentIndex() < 0 ? 0 : FlowKeyBox->currentIndex(); }

// ---------------------------------------------------------------------------------------
// Sort and search
// ---------------------------------------------------------------------------------------

void TFlowPage::FlowKeyBoxChange() {
  if (!Dm) return;
  TsTable& flow = Flow();
  if (!flow.Active()) {
    // A closed table only takes the new order for its next opening; it is not opened here.
    flow.SetIndexFieldNames(SortKeyOf(KeyItem()));
    return;
  }
  // The current row stays current in the new order.
  const std::string code = flow.IsEmpty() ? std::string() : flow.FieldByName("FlowNo").AsString();
  // The order of steps matters: first the index, then the range for the pair, and last the lookup,
  // so that the row is searched for in the new order and inside the range.
  flow.SetIndexFieldNames(SortKeyOf(KeyItem()));
  TDm::RangeOnPair(flow);
  if (!code.empty()) flow.Locate("FlowNo", {db::Value(code)});
}

// Opens the roster on the pair in the key box's order.
void TFlowPage::OpenOnPair() {
  // Leaves an open table open and only sorts and limits it again. A caller that changed the filter
  // closes the table first, so that the rows are read afresh.
  TsTable& flow = Flow();
  flow.SetIndexFieldNames(SortKeyOf(KeyItem()));
  if (!flow.Active()) flow.Open();
  TDm::RangeOnPair(flow);
}

// The sender only matters when it is Flow_UnFindBn; any other widget means a search.
void TFlowPage::Flow_FindEdKeyDown() { Flow_FindBnClick(Flow_FindEd); }

void TFlowPage::Flow_FindTpBoxChange() { Flow_FindBnClick(Flow_FindTpBox); }

// Leads both sources back to the plain tables and both grids back to the sources, whatever was
// shown before. The entries source is enabled again too, in case it was switched off.
void TFlowPage::BindPlain() {
  Dm->FlowDs.SetDataSet(&Flow());
  FlowDg->SetDataSource(&Dm->FlowDs);
  FlowDn->SetDataSource(&Dm->FlowDs);
  db::DataSource& entries = IsLedger() ? Dm->FlowAcChkrDs : Dm->FlowIoChkrDs;
  entries.SetDataSet(&Entries());
  entries.SetEnabled(true);
  EntriesDg->SetDataSource(&entries);
}

// Both windows start from a clean roster, but search differently. The ledger prefers a key lookup
// and filters only where the index is no help; the cashier window always filters, and limits the
// entries by date as well.
void TFlowPage::Flow_FindBnClick(QObject* sender) {
  if (!Dm) return;
  TsTable& flow = Flow();
  const bool restore = sender == Flow_UnFindBn;
  if (IsLedger()) {
    // Runs before the lines below, so that showing, enabling and binding the grid have the last
    // word over whatever leaving that mode does.
    if (LeaveQueryMode) LeaveQueryMode();
    Flow_EditChk->setEnabled(true);
    FlowDg->setEnabled(true);
    FlowDg->show();
    FlowDn->setEnabled(true);
    FlowDn->show();
    BindPlain();
    flow.Close();
    flow.SetFiltered(false);
    flow.OnFilterRecord = nullptr;
    OpenOnPair();
    // Restoring ends here with all rows of the pair; the search text stays in its box.
    if (restore) return;
    const std::string text = Trim(Flow_FindEd->text().toStdString());
    if (text.empty()) return;
    std::vector<std::string> parts;
    const int count = SplitText(text, ";", parts, 1);
    // The key follows the fields of the index. With 地址 selected, "台北市;中山路" gives company, account
    // set, 台北市 and 中山路 for CoNo;Tp;City;Road; without a semicolon the key stops after the third
    // value.
    std::vector<db::Value> key{db::Value(CurCoNo), db::Value(CurTp), db::Value(count > 0 ? parts[0] : text)};
    if (count > 1) key.emplace_back(parts[1]);
    const int type = Flow_FindTpBox->currentIndex();
    // Neither case can use the index: groups are not in it, and a keyword may stand anywhere in
    // the field. For groups the filter still follows the chosen match type.
    if (KeyItem() == kGroupItem || type == 2) {
      flow.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { Flow_Filter(ds, accept); };
      flow.SetFiltered(true);
      flow.Close();
      OpenOnPair();
      flow.First();
    } else if (type == 0) {
      if (!flow.FindKey(key)) flow.Close();  // no hit: the grid stays empty until the next search
    } else {
      // Only the cursor moves; the other rows of the pair stay in the grid.
      flow.FindNearest(key);
    }
    return;
  }

  // The cashier window.
  OpenOnPair();
  TsTable& entries = Entries();
  flow.Close();
  BindPlain();
  // Here the entries carry a filter as well, so both have to go before the roster is opened again.
  if (restore) {
    flow.SetFiltered(false);
    flow.OnFilterRecord = nullptr;
    entries.SetFiltered(false);
    entries.OnFilterRecord = nullptr;
    OpenOnPair();
    return;
  }
  // The entries' dates, checked once (a wrong one lets every line pass).
  std::string d1 = Trim(Flow_CalcDay1Ed->text().toStdString()), d2 = Trim(Flow_CalcDay2Ed->text().toStdString());
  bool datesOk = true;
  for (auto [text, edit] : {std::pair{&d1, Flow_CalcDay1Ed}, std::pair{&d2, Flow_CalcDay2Ed}}) {
    // An empty box is no error and leaves that end of the period open.
    if (text->empty()) continue;
    if (CheckDate(*text, true))
      edit->setText(QString::fromStdString(*text));
    else
      datesOk = false;
  }
  // Kept in members because the entries filter runs for every row and should not check the boxes
  // each time. One wrong date clears both ends: with a good first date and a bad second one,
  // neither limits the entries.
  entryDate1_ = datesOk ? d1 : "";
  entryDate2_ = datesOk ? d2 : "";
  flow.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { Flow_Filter(ds, accept); };
  flow.SetFiltered(true);
  // Both filters are in place before the roster opens, so the entries shown with its first row are
  // already limited.
  entries.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { FlowIoChkr_Filter(ds, accept); };
  entries.SetFiltered(true);
  OpenOnPair();
  flow.First();
}

std::string TFlowPage::FilterField(db::DataSet& ds) const {
  const KeyItemDef& k = kKeyItems[KeyItem()];
  const std::string field = IsLedger() ? k.ledgerField : k.cashierField;
  // "City+Road" is no field but a mark for two. They are joined without a separator, so the filter
  // sees 台北市 and 中山路 as 台北市中山路, and a semicolon in the search text would be compared as an
  // ordinary character.
  if (field == "City+Road") return ds.FieldByName("City").AsString() + ds.FieldByName("Road").AsString();
  return ds.FieldByName(field).AsString();
}

void TFlowPage::Flow_Filter(db::DataSet& ds, bool& accept) const {
  // The box is read again for every row, so text changed while the filter is on already affects
  // the rows read next.
  const std::string text = Trim(Flow_FindEd->text().toStdString());
  if (text.empty()) {
    accept = true;
    return;
  }
  const std::string value = FilterField(ds);
  switch (Flow_FindTpBox->currentIndex()) {
    case 0: accept = CompareBig5(value, text) == 0; break;
    // Everything from the text on passes: searching for "B01" drops "A99" and keeps "B01", "B02"
    // and "C01".
    case 1: accept = CompareBig5(value, text) >= 0; break;
    // Searches the UTF-8 bytes directly, case included. In UTF-8 a match cannot begin in the
    // middle of a character, whereas in Big5 a second byte may look like a letter.
    default: accept = value.find(text) != std::string::npos; break;
  }
}

void TFlowPage::FlowIoChkr_Filter(db::DataSet& ds, bool& accept) const {
  const std::string date = ds.FieldByName("憑單日期").AsString();
  // Both ends belong to the period. The dates are compared as text, which follows the calendar
  // only while the boxes and the table write them in the same fixed-width form.
  accept = (entryDate1_.empty() || date >= entryDate1_) && (entryDate2_.empty() || date <= entryDate2_);
}

// ---------------------------------------------------------------------------------------
// Edit switch, gaps, duplicates, ticks, rare names
// ---------------------------------------------------------------------------------------

void TFlowPage::Flow_EditChkClick() {
  if (Dm) {
    Dm->FlowDs.SetDataSet(&Flow());
    FlowDg->SetDataSource(&Dm->FlowDs);
  }
  const bool on = Flow_EditChk->isChecked();
  FlowDg->ReadOnly = !on;
  // Each column has its own flag besides the grid's, and the loop overwrites them all, so a column
  // set apart earlier loses its setting.
  for (auto& c : FlowDg->Columns()) c.ReadOnly = !on;
  FlowDg->ColumnsChanged();
  // The third lock sits in the Qt view itself: without triggers neither a click nor a key opens an
  // editor.
  FlowDg->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

std::string TFlowPage::Flow_FindSpaceBnClick() {
  if (!Dm || !Flow().Active() || Flow().IsEmpty()) return {};
  {
    // With the signals blocked the box shows the code order but FlowKeyBoxChange does not run, so
    // the table is not sorted again.
    const QSignalBlocker block(FlowKeyBox);
    FlowKeyBox->setCurrentIndex(0);
  }
  // In code order from the current row's code, whatever the grid's sort.
  const std::string from = Flow().FieldByName("FlowNo").AsString();
  TsQuery& q = Dm->DmQ_;
  std::string found, gapCode;
  // -1 stands for no code read yet, so the first row is never reported as a gap.
  long long prev = -1;
  if (q.OpenSql(" select FlowNo from Flow where CoNo = :CoNo and Tp = :Tp and FlowNo >= :FlowNo order by FlowNo ",
                {db::Value(CurCoNo), db::Value(CurTp), db::Value(from)})) {
    for (q.First(); !q.Eof(); q.Next()) {
      const std::string code = q.Fields(0).AsString();
      window_->setWindowTitle(QString::fromStdString(code));
      const long long n = CodeNumber(code);
      // For A001, A002, A005 the test 2 + 1 < 5 reports "2 -- 5", the neighbours of the gap and
      // not the free numbers. Equal or falling numbers, as where a new prefix starts, are no gap.
      // A code without a number counts as 0.
      if (prev >= 0 && prev + 1 < n) {
        found = FormatV("找到空號: %d -- %d", {prev, n});
        gapCode = code;
        break;
      }
      prev = n;
    }
  }
  q.CloseIfOpen();
  // Moves the roster to the row behind the gap, A005 in that example, once the query is closed.
  if (!gapCode.empty()) Flow().Locate("FlowNo", {db::Value(gapCode)});
  return found;
}

std::string TFlowPage::Flow_FindDupBnClick() {
  if (!Dm) return {};
  FlowKeyBox->setCurrentIndex(1);
  // Selecting an item that is already current sends no signal, so the sort is also requested
  // directly. It keeps the current row, which is where the search goes on.
  FlowKeyBoxChange();
  TsTable& flow = Flow();
  if (!flow.Active()) flow.Open();
  if (flow.IsEmpty()) return {};
  // Keeps the grid from following every step of the loop.
  Dm->FlowDs.SetEnabled(false);
  std::string name = flow.FieldByName("FlowName").AsString(), found;
  // Comparing neighbours is enough because equal names stand together in name order. A hit leaves
  // the cursor on the second of the two rows, so the next click continues from there; rows before
  // the starting point are not looked at.
  for (flow.Next(); !flow.Eof(); flow.Next()) {
    const std::string n = flow.FieldByName("FlowName").AsString();
    if (n == name) {
      found = "找到重複的流量名稱：" + n;
      break;
    }
    name = n;
  }
  Dm->FlowDs.SetEnabled(true);
  return found;
}

void TFlowPage::Flow_DupListBnClick() {
  if (!Dm) return;
  // The memo is optional; without it the duplicates are still counted and only the list is left
  // out.
  QPlainTextEdit* memo = MessageMemo ? MessageMemo() : nullptr;
  if (memo) memo->clear();
  TsQuery& q = Dm->DmQ_;
  struct Row {
    std::string co, tp, no, name;
  };
  std::vector<Row> run;
  int count = 0;
  auto flush = [&] {
    // A run of one is a unique name and is dropped. Otherwise all its rows count, not just the
    // extra ones: 甲, 甲, 乙, 丙, 丙, 丙 gives 2 + 3 = 5.
    if (run.size() >= 2) {
      for (const Row& r : run) {
        if (memo) memo->appendPlainText(QString::fromStdString(FormatV("[%s] [%s]", {r.no, r.name})));
        ++count;
      }
    }
    run.clear();
  };
  // Every company's and account set's rows in name order; a run of equal names ends where
  // the pair changes.
  if (q.OpenSql(" select CoNo, Tp, FlowNo, FlowName from Flow order by CoNo, Tp, FlowName ")) {
    for (q.First(); !q.Eof(); q.Next()) {
      Row r{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString()};
      // The finished run is flushed before the new row is added, so a run never mixes names,
      // companies or account sets.
      if (!run.empty() && (run.back().co != r.co || run.back().tp != r.tp || run.back().name != r.name)) flush();
      run.push_back(std::move(r));
    }
    // The last run has no following row to end it, so it is flushed here.
    flush();
  }
  q.CloseIfOpen();
  if (count > 0) {
    if (memo) memo->appendPlainText(QString::fromStdString(FormatV("共有 %d 筆重複", {count})));
    ui::Dialogs().Message(FormatV("共有 %d 筆重複，請看[維護][訊息]頁", {count}));
  } else {
    ui::Dialogs().Message("沒有重複的流量名稱");
  }
}

void TFlowPage::Flow_ClearChkBnClick() {
  if (!Dm) return;
  TsQuery& q = Dm->DmQ_;
  // The statement has no condition: it clears the ticks of every company and account set, not only
  // those on show.
  const bool ok = q.RunSql(" update Flow set Chk = '' ");
  const std::string error = q.SqlError();
  q.CloseIfOpen();
  if (!ok) {
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
    return;
  }
  // The update went past the open table, so its rows have to be read again before the grid shows
  // the cleared ticks.
  if (Flow().Active()) Flow().Refresh();
}

void TFlowPage::Flow_Utf8BnClick() {
  if (!Dm || !Flow().Active() || Flow().IsEmpty()) return;
  TsTable& flow = Flow();
  try {
    flow.Edit();
    // Only the hex field is written; FlowName keeps its text. An empty box stores an empty value.
    flow.FieldByName("FlowNameUtf8").SetAsString(Utf16Hex(Flow_Utf8Ed->text()));
    flow.Post();
  } catch (const db::EAbort&) {
    // A failed post can leave the table in edit state, so the change is dropped before going on.
    // An abort stays silent, other errors are shown.
    if (flow.State() != db::DataSetState::Browse) flow.Cancel();
  } catch (const std::exception& e) {
    if (flow.State() != db::DataSetState::Browse) flow.Cancel();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// ---------------------------------------------------------------------------------------
// Totals per code (ledger)
// ---------------------------------------------------------------------------------------

void TFlowPage::RestoreAfterLoop(std::function<void(db::DataSet&)> beforePost) {
  // Counterpart of the detaching in Flow_CalcBnClick. The BeforePost handler comes in as an
  // argument because the table's own one was emptied for the loop.
  FlowDg->SetDataSource(&Dm->FlowDs);
  FlowDn->SetDataSource(&Dm->FlowDs);
  Flow().BeforePost = std::move(beforePost);
  (IsLedger() ? Dm->FlowAcChkrDs : Dm->FlowIoChkrDs).SetEnabled(true);
}

// Returns true once all rows are written, and false without a data module, on a wrong date or when
// the guard does not start. A failed query throws instead, which ShowingErrors turns into a
// message for the button.
bool TFlowPage::Flow_CalcBnClick() {
  if (!Dm) return false;
  {
    // No signal is needed here because OpenOnPair below reads the box and sorts by code itself.
    const QSignalBlocker block(FlowKeyBox);
    FlowKeyBox->setCurrentIndex(0);
  }
  std::string d1 = Trim(Flow_CalcDay1Ed->text().toStdString()), d2 = Trim(Flow_CalcDay2Ed->text().toStdString());
  for (auto [text, edit] : {std::pair{&d1, Flow_CalcDay1Ed}, std::pair{&d2, Flow_CalcDay2Ed}}) {
    if (text->empty()) continue;
    // Unlike the search, a wrong date stops the job. Nothing has been detached yet, so there is
    // nothing to put back.
    if (!CheckDate(*text, true)) return false;
    edit->setText(QString::fromStdString(*text));
  }
  TJobGuard guard(window_, "統計金額");
  if (!guard.Started()) return false;
  TsTable& flow = Flow();
  flow.Close();
  // With a filter left on, the loop would miss the hidden rows and they would keep old totals.
  flow.SetFiltered(false);
  flow.OnFilterRecord = nullptr;
  OpenOnPair();
  // The loop walks through the whole table and lets events in between; detached, the grid and
  // navigator neither follow each row nor move the cursor.
  FlowDg->SetDataSource(nullptr);
  FlowDn->SetDataSource(nullptr);
  auto rule = flow.BeforePost;
  // The handler is taken off so that it does not run for every row the loop posts.
  flow.BeforePost = nullptr;
  Dm->FlowAcChkrDs.SetEnabled(false);
  // The handler is captured by value: the local rule is destroyed before the guard, which was
  // declared earlier, so a reference would be dead if the guard runs this on its own way out.
  guard.OnExit([this, rule] {
    RestoreAfterLoop(rule);
    Flow().First();
  });

  // The sums of every code's entries in the date window, in one pass over the pair's entries.
  std::map<std::string, std::pair<double, double>> sums;
  {
    std::string sql =
        " select FlowNo, 借貸, sum(金額) from AcChkr where Cono = :CoNo and Tp = :Tp and FlowNo <> '' ";
    std::vector<db::Value> params{db::Value(CurCoNo), db::Value(CurTp)};
    if (!d1.empty()) {
      // Each condition and its value are added together, so the parameters stay in the order of
      // their names in the text. An empty date adds neither.
      sql += " and 傳票日期 >= :D1 ";
      params.emplace_back(d1);
    }
    if (!d2.empty()) {
      sql += " and 傳票日期 <= :D2 ";
      params.emplace_back(d2);
    }
    sql += " group by FlowNo, 借貸 ";
    TsQuery& q = Dm->DmQ_;
    if (q.OpenSql(sql, params))
      for (q.First(); !q.Eof(); q.Next()) {
        // A new code starts at 0 and 0. Adding is needed because one side can arrive in several
        // groups: 借 500, D 100 and 貸 200 give 600 and 200.
        auto& s = sums[q.Fields(0).AsString()];
        (IsDebit(q.Fields(1).AsString()) ? s.first : s.second) += q.Fields(2).AsFloat();
      }
    const std::string error = q.SqlError();
    q.CloseIfOpen();
    // Thrown before the first row is written, so the old totals stay as they were when the sums
    // cannot be read.
    if (!error.empty()) throw std::runtime_error(error);
  }
  // Without a CalcRule the amount is credit minus debit.
  const int calc = CalcRule ? CalcRule() : 1;
  // The rows go in one batch; what was written before an error stays (committed on the way out).
  db::Database& data = *flow.GetDatabase();
  data.StartTransaction();
  // Runs on success and on an error alike; the test avoids a commit when no transaction is open
  // any more.
  guard.OnExit([&data] {
    if (data.InTransaction()) data.Commit();
  });
  int n = 0;
  // The loop writes only fields outside the index, so no row changes its place under the cursor
  // and Next reaches each one once.
  for (flow.First(); !flow.Eof(); flow.Next()) {
    const std::string code = flow.FieldByName("FlowNo").AsString();
    guard.Progress(code);
    // Lets the window repaint every 20 rows without paying for it on each.
    if (++n % 20 == 0) QApplication::processEvents();
    const auto it = sums.find(code);
    // A code without entries in the period gets zeros, which clears totals from an earlier run.
    const double d = it == sums.end() ? 0 : it->second.first, c = it == sums.end() ? 0 : it->second.second;
    flow.Edit();
    flow.FieldByName("Dmny").SetAsFloat(d);
    flow.FieldByName("Cmny").SetAsFloat(c);
    // With sums of 600 and 200, rule 1 stores -400 here, while both sums stay readable in Dmny and
    // Cmny.
    flow.FieldByName("金額").SetAsFloat(ByRule(calc, d, c));
    flow.Post();
  }
  return true;
}

}  // namespace roster
