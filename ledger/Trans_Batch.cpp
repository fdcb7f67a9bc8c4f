// The settings page 設定 (BatchTs) of the ledger window's maintenance page: money decimals,
// the date-range guard, the fiscal-year options, the voucher print layout with its column
// calculator, papers, paper bin, printer and fonts; and what leaving a maintenance sub-page
// does. The values live in the controls and in the program-wide values the prints read;
// Trans_Settings.cpp stores them.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/PaperSet.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "ledger/Trans.h"
#include "platform/ui/Dialogs.h"

namespace {

// Runs a handler at every key that goes down in a widget, before the widget sees the key
// (so the handler reads the text as it was).
class KeyDownHook : public QObject {
 public:
  // The target owns the hook, so callers create it and keep no pointer.
  KeyDownHook(QWidget* target, std::function<void(int)> handler) : QObject(target), handler_(std::move(handler)) {
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) handler_(static_cast<QKeyEvent*>(e)->key());
    // Returning false lets the key go on to the widget, so the hook only watches and does not
    // block typing.
    return false;
  }

 private:
  std::function<void(int)> handler_;
};

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The object name is more than a label: EdNumber and CalcAcRepColumns find boxes by it, so a
// rename has to be made there too. A width of 0 or less leaves the size to the layout.
TsEdit* Edit(QWidget* parent, const char* name, const char* text, int width = 44) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setText(QString::fromUtf8(text));
  if (width > 0) e->setFixedWidth(width);
  return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, bool checked = false) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

QLabel* Label(QWidget* parent, const char* text, const char* name = nullptr) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (name) l->setObjectName(name);
  return l;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

// Made without a parent: the box gets one when the layout it is added to belongs to a page.
QGroupBox* Box(const char* caption, const char* name = nullptr) {
  auto* g = new QGroupBox(QString::fromUtf8(caption));
  if (name) g->setObjectName(name);
  return g;
}

TsRadioGroup* Radio(const char* name, const char* caption, std::vector<std::string> items, int columns = 1) {
  auto* r = new TsRadioGroup(caption, items, nullptr, columns);
  r->setObjectName(name);
  return r;
}

// A row of widgets, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* h = new QHBoxLayout;
  h->setSpacing(4);
  for (QWidget* w : widgets) h->addWidget(w);
  h->addStretch(1);
  return h;
}

QVBoxLayout* Column(QGroupBox* box) {
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(6, 2, 6, 4);
  v->setSpacing(2);
  return v;
}

// A box put on a page that its own unit fills: into the page's layout, made when the page
// has none yet, so that boxes added later stack beside it.
void AddToPage(QWidget* page, QGroupBox* box) {
  QLayout* lay = page->layout();
  if (!lay) {
    lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
  }
  // A box layout takes the new box at its end, and a grid takes it in a fresh row below the
  // others. Another kind of layout gets it without alignment.
  if (auto* v = qobject_cast<QBoxLayout*>(lay))
    v->addWidget(box, 0, Qt::AlignLeft | Qt::AlignTop);
  else if (auto* g = qobject_cast<QGridLayout*>(lay))
    g->addWidget(box, g->rowCount(), 0, Qt::AlignLeft | Qt::AlignTop);
  else
    lay->addWidget(box);
}

const char* const kSep = "----------------------------------------------------";  // 52

}  // namespace

// ---------------------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------------------

void TTransForm::BuildBatchPage() {
  // Fills the page column by column and places the columns in one grid at the end. Two things must
  // exist beforehand: the company box AcCoGb, and the button AcRep_OutbinBn of the message page,
  // which is connected here.
  QWidget* page = Page("BatchTs");
  // The company switch's box (公司, 帳別, 確定, made by the shell) sits at the top left.
  QWidget* coBox = AcCoGb;
  auto* grid = new QGridLayout;
  // A widget holds one layout only, so the grid is nested in a layout that the page already has.
  // The company box is taken out of that layout first because column 1 places it anew.
  if (QLayout* existing = page->layout()) {
    existing->removeWidget(coBox);
    if (auto* box = qobject_cast<QBoxLayout*>(existing))
      box->addLayout(grid, 1);
    else if (auto* g = qobject_cast<QGridLayout*>(existing))
      g->addLayout(grid, g->rowCount(), 0, 1, -1);
  } else {
    page->setLayout(grid);
  }
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);

  // Column 1: company and account set, decimals, guard, year.
  auto* col1 = new QVBoxLayout;
  col1->setSpacing(4);
  col1->addWidget(coBox);

  {
    auto* g = Box("金額");
    auto* v = Column(g);
    RoundMnydEd = Edit(g, "RoundMnydEd", "", 30);
    // Shows the value in force at this moment instead of a fixed default.
    RoundMnydEd->setText(QString::number(RoundMnyd));
    v->addLayout(Row({Label(g, "金額小數位數"), RoundMnydEd, Label(g, "(0..6)")}));
    new KeyDownHook(RoundMnydEd, [this](int key) { RoundMnydEdKeyDown(key); });
    col1->addWidget(g);
  }
  {
    auto* g = Box("日期");
    auto* v = Column(g);
    DateRangeChk = Check(g, "DateRangeChk", "日期範圍防誤");
    ChkDateRange1Ed = Edit(g, "ChkDateRange1Ed", "", 76);
    ChkDateRange2Ed = Edit(g, "ChkDateRange2Ed", "", 76);
    v->addWidget(DateRangeChk);
    v->addLayout(Row({ChkDateRange1Ed, Label(g, "~"), ChkDateRange2Ed}));
    // In Qt, clicked comes from the user and not from setChecked. Code that ticks this box must
    // therefore run the handler itself, as WkPgcLeave does.
    connect(DateRangeChk, &QCheckBox::clicked, this, [this] { DateRangeChkClick(); });
    new KeyDownHook(ChkDateRange1Ed, [this](int key) { ChkDateRange1EdKeyDown(key); });
    new KeyDownHook(ChkDateRange2Ed, [this](int key) { ChkDateRange2EdKeyDown(key); });
    col1->addWidget(g);
  }
  {
    auto* g = Box("會計年度");
    auto* v = Column(g);
    Ac_YearTransChk = Check(g, "Ac_YearTransChk", "曆年制且跨年度自動結轉", true);
    Ac_YearTrans87Chk = Check(g, "Ac_YearTrans87Chk", "8.1~7.31且跨年度自動結轉");
    Ac_YearTransCustomChk = Check(g, "Ac_YearTransCustomChk", "自訂年度起始月份");
    Ac_YearTransCustom_BeginMonEd = Edit(g, "Ac_YearTransCustom_BeginMonEd", "", 30);
    Ac_YearTransCustom_EndMonLb = Label(g, "", "Ac_YearTransCustom_EndMonLb");
    Ac_YearTransCustom_EndMonLb->setMinimumWidth(20);
    v->addWidget(Ac_YearTransChk);
    v->addWidget(Ac_YearTrans87Chk);
    v->addLayout(Row({Ac_YearTransCustomChk, Ac_YearTransCustom_BeginMonEd, Label(g, "迄月"),
                      Ac_YearTransCustom_EndMonLb}));
    v->addLayout(Row({Label(g, "傳票年度"), Edit(g, "AcYearsEd", "102,101,100,99,98,97", 150)}));
    connect(Ac_YearTransChk, &QCheckBox::clicked, this, [this] { Ac_YearTransChkClick(); });
    connect(Ac_YearTrans87Chk, &QCheckBox::clicked, this, [this] { Ac_YearTrans87ChkClick(); });
    connect(Ac_YearTransCustomChk, &QCheckBox::clicked, this, [this] { Ac_YearTransCustomChkClick(); });
    col1->addWidget(g);
  }
  {
    auto* g = Box("傳票");
    auto* v = Column(g);
    v->addWidget(Check(g, "AcRmnyChk", "傳票輸入時，概算餘額"));
    v->addWidget(Check(g, "AcRep_IndentChk", "貸方科目縮排"));
    v->addWidget(Check(g, "AcRep_PieceNoClearChk", "起迄日張印後清空"));
    // Disabled and hidden, but still created under its name, so a lookup by that name finds a
    // check box.
    auto* ime = Check(g, "AutoImeChk", "自動中英切換");
    ime->setEnabled(false);
    ime->hide();
    col1->addWidget(g);
  }
  col1->addStretch(1);

  // Column 2: the voucher print layout.
  auto* col2 = new QVBoxLayout;
  {
    auto* g = Box("傳票列印格式(mm)", "AcRepBox");
    auto* v = Column(g);
    v->addLayout(Row({Label(g, "上"), Edit(g, "AcRep_TopMarginEd", "9.91"), Label(g, "下"),
                      Edit(g, "AcRep_BottomMarginEd", "9.91")}));
    v->addLayout(Row({Label(g, "左"), Edit(g, "AcRep_LeftMarginEd", "10"), Label(g, "右"),
                      Edit(g, "AcRep_RightMarginEd", "10")}));
    auto* cols = new QGridLayout;
    cols->setHorizontalSpacing(4);
    cols->setVerticalSpacing(2);
    cols->addWidget(Label(g, "左距"), 0, 1);
    cols->addWidget(Label(g, "寬度"), 0, 2);
    // One entry is one line of the layout table. Where check is null the column is always printed
    // and gets a plain label; otherwise a tick box takes the label's place.
    struct Col {
      const char* caption;
      const char* check;  // a column printed only when ticked
      const char* left;
      const char* width;
      const char* leftDef;
      const char* widthDef;
    };
    const Col rows[] = {{"科目名稱", nullptr, "AcRep_Name_LeftEd", "AcRep_Name_WidthEd", "2.1", "42.6"},
                        {"科目", nullptr, "AcRep_No_LeftEd", "AcRep_No_WidthEd", "45.8", "15.3"},
                        {"摘要", nullptr, "AcRep_Note_LeftEd", "AcRep_Note_WidthEd", "62.2", "74.1"},
                        {"單價", "AcRep_Price_Chk", "AcRep_Price_LeftEd", "AcRep_Price_WidthEd", "0", "0"},
                        {"數量", "AcRep_Amt_Chk", "AcRep_Amt_LeftEd", "AcRep_Amt_WidthEd", "0", "0"},
                        {"借方", nullptr, "AcRep_Dmny_LeftEd", "AcRep_Dmny_WidthEd", "137.3", "25"},
                        {"貸方", nullptr, "AcRep_Cmny_LeftEd", "AcRep_Cmny_WidthEd", "162.5", "25"}};
    int r = 1;
    for (const Col& c : rows) {
      if (c.check)
        cols->addWidget(Check(g, c.check, c.caption), r, 0);
      else
        cols->addWidget(Label(g, c.caption), r, 0);
      cols->addWidget(Edit(g, c.left, c.leftDef), r, 1);
      cols->addWidget(Edit(g, c.width, c.widthDef), r, 2);
      // Row 0 holds the headings, so the entries start at 1, and after the loop r is the next free
      // row, used for the gap and the button.
      ++r;
    }
    cols->addWidget(Label(g, "間隔"), r, 0);
    cols->addWidget(Edit(g, "AcRep_SpaceEd", "0.1"), r, 1);
    auto* calc = Button(g, "AcRep_Left_CalcBn", "重算");
    cols->addWidget(calc, r, 2);
    cols->setColumnStretch(3, 1);
    v->addLayout(cols);
    v->addLayout(Row({Label(g, "行數"), Edit(g, "AcRep_LinesPerPageEd", "9", 30), Label(g, "行高"),
                      Edit(g, "Acrep_LineHeightEd", "6.4")}));
    for (auto [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"AcRep_InputTpChk", "印出輸入別"},
             {"AcRep_FrameChk", "印出框線"},
             {"AcRep_FlowNoChk", "印出流量代號"},
             {"AcRep_FlowNameChk", "印出流量名稱"},
             {"AcRep_PieceNo_RightChk", "傳票號碼靠右"},
             {"AcRep_AcYmNoChk", "印出傳票月張"}})
      v->addWidget(Check(g, name, caption));
    connect(calc, &QPushButton::clicked, this, [this] { AcRep_Left_CalcBnClick(); });
    col2->addWidget(g);
  }
  col2->addStretch(1);

  // Column 3: papers and the paper bin.
  auto* col3 = new QVBoxLayout;
  col3->setSpacing(4);
  // The captions are also data: AcRep_PaperRgClick stores the chosen text as the paper name, and
  // Receipt_PaperRgClick compares such texts. Changing a caption changes the value that is passed
  // on.
  AcRep_PaperRg = Radio("AcRep_PaperRg", "傳票列印", {"中一刀", "Letter", "A4中一刀", "A4", "A5", "開發中"}, 2);
  AcRep_PaperRg->SetItemIndex(0);
  PaperRg = Radio("PaperRg", "一般報表", {"中一刀", "Letter", "A4中一刀", "A4"}, 2);
  PaperRg->SetItemIndex(1);
  Receipt_PaperRg = Radio("Receipt_PaperRg", "收據列印", {"中一刀", "Letter", "A4中一刀", "A4", "A5"}, 2);
  Receipt_PaperRg->SetItemIndex(1);
  AdrsRpt_PaperRg = Radio("AdrsRpt_PaperRg", "郵寄標籤", {"Letter (2x11)", "A4 (3x10)"});
  AdrsRpt_PaperRg->SetItemIndex(1);
  connect(AcRep_PaperRg, &TsRadioGroup::Clicked, this, [this] { AcRep_PaperRgClick(); });
  connect(PaperRg, &TsRadioGroup::Clicked, this, [this] { PaperRgClick(); });
  connect(Receipt_PaperRg, &TsRadioGroup::Clicked, this, [this] { Receipt_PaperRgClick(); });
  connect(AdrsRpt_PaperRg, &TsRadioGroup::Clicked, this, [this] { Receipt_PaperRgClick(); });
  col3->addWidget(AcRep_PaperRg);
  col3->addWidget(PaperRg);
  {
    auto* g = Box("收據");
    auto* v = Column(g);
    v->addWidget(Receipt_PaperRg);
    ReceiptA2Chk = Check(g, "ReceiptA2Chk", "兩聯");
    v->addLayout(Row({ReceiptA2Chk, Check(g, "ReceiptNoChk", "收據號碼")}));
    v->addLayout(Row({Label(g, "收據B高度"), Edit(g, "ReceiptB_HighEd", "889")}));
    connect(ReceiptA2Chk, &QCheckBox::clicked, this, [this] { ReceiptA2ChkClick(); });
    col3->addWidget(g);
  }
  col3->addWidget(AdrsRpt_PaperRg);
  {
    // AcRep_OutBinRgClick decides by position and does not read the digits in the captions, so the
    // order of these four items must stay in step with its cases.
    AcRep_OutBinRg = Radio("AcRep_OutBinRg", "紙匣選擇", {"1 第一個 ", "7 自動選擇", "4 手動送紙", "  設定值"}, 2);
    AcRep_OutBinRg->SetItemIndex(0);
    OutBinEd = Edit(AcRep_OutBinRg, "OutBinEd", "7", 30);
    // The cast relies on the radio group arranging its items in a QGridLayout. The number box goes
    // into row 2 and the hint below it in row 3.
    static_cast<QGridLayout*>(AcRep_OutBinRg->layout())->addWidget(OutBinEd, 2, 1);
    static_cast<QGridLayout*>(AcRep_OutBinRg->layout())
        ->addWidget(Label(AcRep_OutBinRg, "可用紙匣：「訊息」「印表機訊息」。"), 3, 0, 1, 2);
    connect(AcRep_OutBinRg, &TsRadioGroup::Clicked, this, [this] { AcRep_OutBinRgClick(); });
    col3->addWidget(AcRep_OutBinRg);
  }
  col3->addStretch(1);

  // Column 4: printer, fonts, report options, cheques, export kind.
  auto* col4 = new QVBoxLayout;
  col4->setSpacing(4);
  auto* col5 = new QVBoxLayout;
  col5->setSpacing(4);
  {
    auto* g = Box("印表機");
    auto* v = Column(g);
    PrintersBox = new QComboBox(g);
    PrintersBox->setObjectName("PrintersBox");
    PrintersBox->setMinimumWidth(200);
    v->addWidget(PrintersBox);
    UsbPrinterChk = Check(g, "UsbPrinterChk", "USB或網路型印表機");
    v->addWidget(UsbPrinterChk);
    auto* font = Button(g, "AppFontBn", "非視窗字型設定");
    v->addWidget(font, 0, Qt::AlignLeft);
    // The first signal comes when the user picks an entry, even the same one again; the second
    // comes with a change of index, also one made by code. Both end in PrintersBoxChange.
    connect(PrintersBox, qOverload<int>(&QComboBox::activated), this, [this] { PrintersBoxClick(); });
    connect(PrintersBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { PrintersBoxChange(); });
    connect(UsbPrinterChk, &QCheckBox::clicked, this, [this] { UsbPrinterChkClick(); });
    // 印表機訊息 sits on the message page.
    connect(AcRep_OutbinBn, &QPushButton::clicked, this, [this] { AcRep_OutbinBnClick(); });
    connect(font, &QPushButton::clicked, this, [this] { AppFontBnClick(); });
    col4->addWidget(g);
  }
  {
    auto* g = Box("報表");
    auto* v = Column(g);
    noPreviewChk = Check(g, "noPreviewChk", "直接列印，不要預覽");
    v->addWidget(noPreviewChk);
    v->addLayout(Row({Check(g, "Rep_PrnDateChk", "日期時間", true), Label(g, "底距(mm)"),
                      Edit(g, "Paper_BottomMarginEd", "10", 36)}));
    v->addLayout(Row({Check(g, "DetailRep_PrnDateCheck", "列印時間", true),
                      Check(g, "DetailRep_ForceNewPageCheck", "自動分頁", true)}));
    v->addLayout(Row({Label(g, "明細帳左距"), Edit(g, "DetailRep_LeftMarginEd", "5.08"), Label(g, "日記帳左距"),
                      Edit(g, "DailyRep_LeftMarginEd", "5.08")}));
    col4->addWidget(g);
  }
  {
    auto* g = Box("支票(mm)");
    auto* v = Column(g);
    v->addLayout(Row({Label(g, "上距"), Edit(g, "TkRep_UpSpaceEd", "6", 36), Label(g, "長"),
                      Edit(g, "TkRep_LengthEd", "171", 36), Label(g, "寬"), Edit(g, "TkRep_WidthEd", "220", 36)}));
    col4->addWidget(g);
  }
  ExcelRg = Radio("ExcelRg", "Excel", {"2000", "2002", "2003", "2007~", "CSV"}, 3);
  ExcelRg->SetItemIndex(1);
  col4->addWidget(ExcelRg);
  {
    auto* g = Box("傳票檢查與修復", "AcRepairBox");
    auto* v = Column(g);
    auto* ok = Button(g, "Ac_OkChkBn", "傳票借貸平衡檢查");
    auto* fill = Button(g, "Fill_TransYmBn", "傳票分錄:補填傳票年月欄位");
    auto* sync = Button(g, "AcChkr_AcYmBn", "傳票分錄:將[傳票年月]與[傳票]同步");
    v->addWidget(ok);
    v->addWidget(fill);
    v->addWidget(sync);
    // Called after the box has its layout and its first three buttons, so the further buttons are
    // added to a box that is already set up.
    BuildRepairButtons(g);
    connect(ok, &QPushButton::clicked, this, [this] { Ac_OkChkBnClick(); });
    connect(fill, &QPushButton::clicked, this, [this] { Fill_TransYmBnClick(); });
    connect(sync, &QPushButton::clicked, this, [this] { AcChkr_AcYmBnClick(); });
    // A column of its own at the right: the tools keep growing.
    col5->addWidget(g);
  }
  col4->addStretch(1);
  col5->addStretch(1);

  // Bottom: column positions of the statements' prints.
  auto* arep = Box("結帳報表", "ARepBox");
  {
    auto* cols = new QGridLayout(arep);
    cols->setContentsMargins(6, 2, 6, 4);
    cols->setHorizontalSpacing(4);
    cols->setVerticalSpacing(2);
    const char* heads[7] = {"科目左", "科目寬", "金額左", "金額寬", "餘額左", "餘額寬", "縮排"};
    for (int i = 0; i < 7; ++i) cols->addWidget(Label(arep, heads[i]), 0, i + 1);
    struct Side {
      const char* caption;
      const char* prefix;
      const char* defs[7];
    };
    // A box's object name is put together from prefix, part and "Ed": the first one is
    // RepAL_AcNoLeftEd. The order here must match the headings and the defs of each side.
    const char* parts[7] = {"AcNoLeft", "AcNoWidth", "MnyLeft", "MnyWidth", "RMnyLeft", "RMnyWidth", "Offset"};
    int r = 1;
    for (const Side& s : {Side{"資產科目", "RepAL_", {"6", "60", "67", "30", "0", "0", "5"}},
                          Side{"資本與負債", "RepAR_", {"108", "60", "169", "30", "0", "0", "5"}},
                          Side{"損益科目", "RepB_", {"16", "56", "83", "38", "138", "38", "5"}}}) {
      cols->addWidget(Label(arep, s.caption), r, 0);
      for (int i = 0; i < 7; ++i) {
        std::string name = std::string(s.prefix) + parts[i] + "Ed";
        if (name == "RepB_MnyWidthEd") name = "RepB_MnyWIdthEd";
        cols->addWidget(Edit(arep, name.c_str(), s.defs[i], 40), r, i + 1);
      }
      ++r;
    }
    cols->addWidget(Check(arep, "ARep_Title12Chk", "12月份損益表抬頭只顯示年度", true), r, 0, 1, 8);
    cols->setColumnStretch(8, 1);
  }

  grid->addLayout(col1, 0, 0);
  grid->addLayout(col2, 0, 1);
  grid->addLayout(col3, 0, 2);
  grid->addLayout(col4, 0, 3);
  grid->addLayout(col5, 0, 4);
  grid->addWidget(arep, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
  // Column 5 and row 2 hold nothing; they take up the spare room so that the boxes stay together
  // at the top left.
  grid->setColumnStretch(5, 1);
  grid->setRowStretch(2, 1);

  BuildStoredControlsOnPages();

  // Setting the initial choices is not relied on to store them: these calls put the two paper
  // names in place, so that AcRepBandWidth has a paper before the first click.
  AcRep_PaperRgClick();
  PaperRgClick();
}

// Controls on other pages that hold stored keys; those pages are filled by their own units.
void TTransForm::BuildStoredControlsOnPages() {
  // Each box is built only when its page is found. AddToPage works whether or not that page has
  // been given a layout by then.
  if (QWidget* p = Page("AcChkrTs")) {
    auto* g = Box("傳票列印", "AcRepPrnBox");
    auto* h = new QHBoxLayout(g);
    h->addWidget(Check(g, "AcRep_DupChk", "不重複列印"));
    h->addWidget(Check(g, "AcRep_WrapChk", "摺行列印"));
    AddToPage(p, g);
  }
  if (QWidget* p = Page("DailyTs")) {
    auto* g = Box("日記帳列印", "DailyRepPrnBox");
    auto* h = new QHBoxLayout(g);
    h->addWidget(Check(g, "DailyRep_RepDateChk", "列印時間", true));
    AddToPage(p, g);
  }
  if (QWidget* p = Page("RptAjuTs")) {
    auto* g = Box("結帳", "AcCalcBox");
    auto* h = new QHBoxLayout(g);
    h->addWidget(Check(g, "AcCalc_DayChk", "結至某特定日期止", true));
    AddToPage(p, g);
  }
  if (QWidget* p = Page("ReportTs")) {
    auto* g = Box("年度流量明細表", "RsDetailBox");
    auto* h = new QHBoxLayout(g);
    h->addWidget(Label(g, "標題"));
    h->addWidget(Edit(g, "RsDetail_TitleEd", "年度流量明細表", 160));
    AddToPage(p, g);
  }
  if (QWidget* p = Page("FlowTs")) {
    auto* g = Box("流量代號設定", "FlowSetBox");
    auto* h = new QHBoxLayout(g);
    // Position 1, credit minus debit, is the starting choice.
    auto* calc = Radio("Flow_CalcRg", "計算", {"借-貸", "貸-借", "加總"}, 3);
    calc->SetItemIndex(1);
    h->addWidget(calc);
    h->addWidget(Label(g, "新增時流量別="));
    h->addWidget(Edit(g, "Flow_New_FlowTpEd", "", 40));
    h->addWidget(Label(g, "流量代號首碼="));
    h->addWidget(Edit(g, "Flow_New_FlowNoHeadEd", "", 40));
    h->addWidget(Label(g, "長度="));
    h->addWidget(Edit(g, "Flow_FlowNo_LenEd", "", 30));
    h->addWidget(Check(g, "Flow_GenNo_Chk", "自動編號"));
    AddToPage(p, g);
  }
}

// ---------------------------------------------------------------------------------------
// Money decimals
// ---------------------------------------------------------------------------------------

void TTransForm::RoundMnydEdKeyDown(int) {
  // The key is ignored and the text is read at each key. Since the hook runs before the box takes
  // the key, typing 2 into an empty box still reads empty, which counts as 0. The 2 is picked up
  // at the next key or when WkPgcLeave calls this method.
  RoundMnyd = StrToIntDef(RoundMnydEd->text().toStdString(), 0);
  // Negative decimals would round every total to tens.
  if (RoundMnyd < 0) RoundMnyd = 0;
  WriteRoundMnyd();
  SetMoneyFormat(RoundMnyd);
}

void TTransForm::WriteRoundMnyd() {
  // Written at once under Init, so the number of decimals does not wait for the other settings to
  // be stored.
  TMyRegistry ini(IniFileName);
  ini.Open();
  ini.WriteInteger("Init", "RoundMnyd", RoundMnyd);
  ini.Close();
}

// ---------------------------------------------------------------------------------------
// Date-range guard
// ---------------------------------------------------------------------------------------

void TTransForm::DateRangeChkClick() {
  // The guard is off while the dates are checked, so a bad date leaves it off. The two limits are
  // taken over together only after both have passed.
  DateRangeOn = false;
  if (!DateRangeChk->isChecked()) return;
  std::string from = ChkDateRange1Ed->text().toStdString();
  if (!CheckDate(from, true)) return;
  ChkDateRange1Ed->setText(Q(from));
  std::string to = ChkDateRange2Ed->text().toStdString();
  if (!CheckDate(to, true)) return;
  ChkDateRange2Ed->setText(Q(to));
  DateRangeFrom = from;
  DateRangeTo = to;
  DateRangeOn = true;
}

void TTransForm::ChkDateRange1EdKeyDown(int key) {
  if (!IsEnter(key)) return;
  // Enter stores this limit alone; the other one keeps its last accepted value. A date that fails
  // the check leaves the guard off and DateRangeFrom as it was.
  DateRangeOn = false;
  std::string t = ChkDateRange1Ed->text().toStdString();
  if (!CheckDate(t, true)) return;
  ChkDateRange1Ed->setText(Q(t));
  DateRangeFrom = t;
  if (DateRangeChk->isChecked()) DateRangeOn = true;
}

void TTransForm::ChkDateRange2EdKeyDown(int key) {
  if (!IsEnter(key)) return;
  DateRangeOn = false;
  std::string t = ChkDateRange2Ed->text().toStdString();
  if (!CheckDate(t, true)) return;
  ChkDateRange2Ed->setText(Q(t));
  DateRangeTo = t;
  // Turned on again only when the box is ticked, so dates can be prepared while the guard is not
  // in use.
  if (DateRangeChk->isChecked()) DateRangeOn = true;
}

// Takes the date by value, so the caller's text does not change when CheckDate adjusts the copy.
// Without the guard each date passes.
bool TTransForm::CheckDateRange(std::string date) {
  CheckDate(date, true);
  if (!DateRangeOn) return true;
  // The limits are compared as text and both belong to the range: a date equal to DateRangeFrom or
  // DateRangeTo passes.
  if (date < DateRangeFrom) {
    ui::Dialogs().Message("日期範圍防誤檢查 : " + date + " < " + DateRangeFrom);
    return false;
  }
  if (date <= DateRangeTo) return true;
  ui::Dialogs().Message("日期範圍防誤檢查 : " + date + " > " + DateRangeTo);
  return false;
}

// ---------------------------------------------------------------------------------------
// Fiscal year
// ---------------------------------------------------------------------------------------

void TTransForm::YearOptionClicked(QCheckBox* box) {
  // Keeps at most one option ticked: ticking one clears and greys the other two, and unticking it
  // makes them available again. Clearing by setChecked does not raise clicked, so the handlers do
  // not call each other.
  for (QCheckBox* other : {Ac_YearTransChk, Ac_YearTrans87Chk, Ac_YearTransCustomChk}) {
    if (other == box) continue;
    if (box->isChecked()) other->setChecked(false);
    other->setEnabled(!box->isChecked());
  }
}

void TTransForm::Ac_YearTransChkClick() { YearOptionClicked(Ac_YearTransChk); }
void TTransForm::Ac_YearTrans87ChkClick() { YearOptionClicked(Ac_YearTrans87Chk); }
void TTransForm::Ac_YearTransCustomChkClick() { YearOptionClicked(Ac_YearTransCustomChk); }

// Brings the three boxes into a valid state when they were set by code and no click handler ran.
// If several are ticked, the first in this order wins and the others are cleared.
void TTransForm::ApplyYearOptionRule() {
  for (QCheckBox* box : {Ac_YearTransChk, Ac_YearTrans87Chk, Ac_YearTransCustomChk})
    if (box->isChecked()) {
      // The winner may itself be greyed from an earlier state. YearOptionClicked changes only the
      // other two, so this one is enabled here.
      box->setEnabled(true);
      YearOptionClicked(box);
      return;
    }
  for (QCheckBox* box : {Ac_YearTransChk, Ac_YearTrans87Chk, Ac_YearTransCustomChk}) box->setEnabled(true);
}

// A start month of 0 means that the text was not usable; false is returned and both stored months
// stay as they were.
bool TTransForm::ApplyCustomStartMonth() {
  const int start = CustomStartMonth(Ac_YearTransCustom_BeginMonEd->text().toStdString());
  if (start == 0) return false;
  // Stored with two digits, so a typed 4 becomes "04" in the variable and in the box.
  CustomYearStartMon = Format("%2.2d", start);
  CustomYearEndMon = MonthBefore(start);
  Ac_YearTransCustom_BeginMonEd->setText(Q(CustomYearStartMon));
  Ac_YearTransCustom_EndMonLb->setText(Q(CustomYearEndMon));
  return true;
}

TFiscalYearChoice TTransForm::FiscalYearChoice() const {
  TFiscalYearChoice c;
  c.calendar = Ac_YearTransChk->isChecked();
  c.augustToJuly = Ac_YearTrans87Chk->isChecked();
  c.custom = Ac_YearTransCustomChk->isChecked();
  // The text is what the box shows now, while the two months below are the last ones accepted by
  // ApplyCustomStartMonth. They can differ while the user is still typing.
  c.customBeginText = Ac_YearTransCustom_BeginMonEd->text().toStdString();
  c.customStartMon = CustomYearStartMon;
  c.customEndMon = CustomYearEndMon;
  return c;
}

bool TTransForm::Get_AcYear_FirstLastDay(const std::string& ymd, std::string& firstDay, std::string& lastDay) const {
  // The leading colons pick the free function; without them the name would mean this method.
  return ::Get_AcYear_FirstLastDay(FiscalYearChoice(), ymd, firstDay, lastDay);
}

bool TTransForm::IsAcYearFirstMonth(const std::string& ym) const {
  // The length is tested before substr, which throws when its start lies beyond the end. "202404"
  // passes "04" on, and a shorter text is simply not a first month.
  return ym.size() >= 6 && ::IsAcYearFirstMonth(FiscalYearChoice(), ym.substr(4, 2));
}

bool TTransForm::IsAcYearLastMonth(const std::string& ym) const {
  return ym.size() >= 6 && ::IsAcYearLastMonth(FiscalYearChoice(), ym.substr(4, 2));
}

// ---------------------------------------------------------------------------------------
// Papers, bin, printer
// ---------------------------------------------------------------------------------------

void TTransForm::AcRep_PaperRgClick() { AcRepPaperName = AcRep_PaperRg->CurrentText(); }

void TTransForm::PaperRgClick() { PaperName = PaperRg->CurrentText(); }

void TTransForm::Receipt_PaperRgClick() {
  if (ReceiptA2Chk->isChecked()) {
    // Two-part receipts need a full sheet.
    const std::string paper = Receipt_PaperRg->CurrentText();
    // Half sheets are raised to the full sheet of the same family: A4中一刀 and A5 become A4. Letter
    // and A4 give an empty text, which means no change.
    const std::string full = paper == "中一刀" ? "Letter" : (paper == "A4中一刀" || paper == "A5") ? "A4" : "";
    // The full sheet is found by its caption, so the search does not depend on its position in the
    // group.
    for (int i = 0; !full.empty() && i < Receipt_PaperRg->Count(); ++i)
      if (Receipt_PaperRg->ItemText(i) == full) Receipt_PaperRg->SetItemIndex(i);
  }
  // Read after the possible switch, so the stored index and name describe the paper that is really
  // selected.
  ReceiptPaperIdx = Receipt_PaperRg->ItemIndex();
  ReceiptPaperName = Receipt_PaperRg->CurrentText();
}

void TTransForm::ReceiptA2ChkClick() {
  // Ticking may change the paper; unticking leaves the full sheet selected.
  if (ReceiptA2Chk->isChecked()) Receipt_PaperRgClick();
}

void TTransForm::AcRep_OutBinRgClick() {
  switch (AcRep_OutBinRg->ItemIndex()) {
    case 0: OutBin = 0; break;
    case 1: OutBin = 7; break;
    case 2: OutBin = 4; break;
    case 3: {
      // A text that is no number, or one outside 0 to 255, falls back to 7. The range is tested
      // before the cast because 300 would otherwise wrap to 44 in an unsigned char.
      const int v = StrToIntDef(OutBinEd->text().toStdString(), 7);
      OutBin = static_cast<unsigned char>(v >= 0 && v <= 255 ? v : 7);
      break;
    }
    default: break;
  }
}

void TTransForm::FillPrintersBox() {
  const QStringList names = QPrinterInfo::availablePrinterNames();
  // Clearing and filling would raise index changes and so overwrite CurrentPrinterName with a
  // passing value. With signals blocked, the name has to be set by hand at the end.
  const QSignalBlocker block(PrintersBox);
  PrintersBox->clear();
  PrintersBox->addItems(names);
  PrintersBox->setPlaceholderText(QString::fromUtf8("未安裝印表機"));
  // Without printers nothing is selected, the placeholder shows, and CurrentPrinterName keeps its
  // former value.
  if (names.isEmpty()) {
    PrintersBox->setCurrentIndex(-1);
    return;
  }
  int current = names.indexOf(QPrinterInfo::defaultPrinterName());
  // The default printer may be missing from the list or not set at all; the first printer is taken
  // then.
  if (current < 0) current = 0;
  PrintersBox->setCurrentIndex(current);
  CurrentPrinterName = names[current].toStdString();
}

void TTransForm::PrintersBoxChange() {
  const int i = PrintersBox->currentIndex();
  // An index of -1 means no selection and must not reach itemText, whose empty answer would erase
  // the stored name.
  if (i >= 0) CurrentPrinterName = PrintersBox->itemText(i).toStdString();
}

void TTransForm::PrintersBoxClick() { PrintersBoxChange(); }

void TTransForm::UsbPrinterChkClick() { UsbPrinter = UsbPrinterChk->isChecked(); }

// ---------------------------------------------------------------------------------------
// Voucher print columns
// ---------------------------------------------------------------------------------------

double TTransForm::EdNumber(const char* name) const {
  // A missing box counts as 0, and 0 is also the fallback for text that cannot be read, so the
  // calculation always has a number.
  auto* ed = Ctl<QLineEdit>(name);
  return ed ? SafeStrToFloat(Trim(ed->text().toStdString()), 0) : 0;
}

double TTransForm::AcRepBandWidth() const {
  // Depends on AcRepPaperName, so the result follows the paper chosen for vouchers and not the one
  // for general reports.
  return PrintableWidthMm(AcRepPaperName, EdNumber("AcRep_LeftMarginEd"), EdNumber("AcRep_RightMarginEd"));
}

void TTransForm::AcRep_Left_CalcBnClick() { CalcAcRepColumns(); }

// Keeps the first column and the widths, and places the rest from left to right. With the
// defaults, the first column starts at 2.1 with width 42.6 and the gap is 0.1. The next columns
// then start at 44.8, 60.2, 134.4 and 159.5, and the last one ends at 184.5.
void TTransForm::CalcAcRepColumns() {
  const double gap = EdNumber("AcRep_SpaceEd");
  auto set = [this](const char* name, double v) {
    if (auto* ed = Ctl<QLineEdit>(name)) ed->setText(Q(Format("%g", v)));
  };
  // Each column starts one gap after the end of the one before it.
  double left = EdNumber("AcRep_Name_LeftEd"), width = EdNumber("AcRep_Name_WidthEd");
  auto next = [&](const char* leftEd, const char* widthEd) {
    // Uses the width of the previous column, so it must come before width is replaced by that of
    // the column being placed.
    left = left + width + gap;
    width = EdNumber(widthEd);
    set(leftEd, left);
  };
  next("AcRep_No_LeftEd", "AcRep_No_WidthEd");
  next("AcRep_Note_LeftEd", "AcRep_Note_WidthEd");
  // An unticked column takes no room and its left box keeps its old value; the column after it
  // closes up.
  if (Ctl<QCheckBox>("AcRep_Price_Chk")->isChecked()) next("AcRep_Price_LeftEd", "AcRep_Price_WidthEd");
  if (Ctl<QCheckBox>("AcRep_Amt_Chk")->isChecked()) next("AcRep_Amt_LeftEd", "AcRep_Amt_WidthEd");
  next("AcRep_Dmny_LeftEd", "AcRep_Dmny_WidthEd");
  next("AcRep_Cmny_LeftEd", "AcRep_Cmny_WidthEd");
  // This only warns: the new positions are already in the boxes, and the user can narrow a column
  // and calculate again.
  const double end = left + width, band = AcRepBandWidth();
  if (end > band) ui::Dialogs().Message(Format("欄位末端[%n] 超出 報表可列印寬度[%n]", end, band));
}

// ---------------------------------------------------------------------------------------
// Window font and printer report
// ---------------------------------------------------------------------------------------

void TTransForm::AppFontBnClick() {
  // The dialog opens with the window's present font. Cancelling leaves it unchanged, and nothing
  // is logged.
  auto chosen = ui::Dialogs().ChooseFont("非視窗字型設定", font().toString().toStdString());
  if (!chosen) return;
  QFont f;
  f.fromString(Q(*chosen));
  setFont(f);
  if (auto* memo = Ctl<QPlainTextEdit>("MsgMo"))
    memo->appendPlainText(Q("TransForm.Font : " + FontToString(FontSpec::FromQFont(f))));
}

// Reports one printer into two memos: its settings and paper sizes go to CalcMo, its paper source
// and resolutions to MsgMo. The memos are cleared before the dialog, so cancelling leaves them
// empty.
void TTransForm::AcRep_OutbinBnClick() {
  auto* calc = Ctl<QPlainTextEdit>("CalcMo");
  auto* msg = Ctl<QPlainTextEdit>("MsgMo");
  if (calc) calc->clear();
  if (msg) msg->clear();
  auto chosen = ui::Dialogs().ChoosePrinter("印表機訊息");
  if (!chosen) return;
  // An empty answer stands for the system's default printer, while no answer at all has already
  // returned above.
  const QPrinterInfo info =
      chosen->empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(Q(*chosen));
  QPrinter printer(info);
  // The two writers do nothing when their memo is missing, so the long list below needs no tests
  // of its own.
  auto toCalc = [calc](const std::string& line) {
    if (calc) calc->appendPlainText(Q(line));
  };
  auto toMsg = [msg](const std::string& line) {
    if (msg) msg->appendPlainText(Q(line));
  };
  // The device-mode members that Qt and CUPS report; the others are 0 or empty.
  const QPageSize size = info.isNull() ? QPageSize() : info.defaultPageSize();
  // Without a valid page size the paper number is 0 and the measures come out as 0 too, as an
  // invalid QSizeF of -1 is cut to 0 after rounding.
  const int paper = size.isValid() ? size.windowsId() : 0;
  const QSizeF mm = size.isValid() ? size.size(QPageSize::Millimeter) : QSizeF();
  // Qt's numbering starts at 0, so its automatic source, 6, is reported as 7 and its manual
  // source, 3, as 4.
  const int source = static_cast<int>(printer.paperSource()) + 1;  // bins count from 1
  const int orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
  const std::string name = info.printerName().toStdString();
  const int dpi = printer.resolution();
  const int color = info.isNull() ? 0 : (info.defaultColorMode() == QPrinter::Color ? 2 : 1);
  // 0 means unknown and is also used for a mode left to the printer; 1 is single-sided, 2 turns on
  // the long edge and 3 on the short edge.
  int duplex = 0;
  if (!info.isNull()) switch (info.defaultDuplexMode()) {
      case QPrinter::DuplexNone: duplex = 1; break;
      case QPrinter::DuplexLongSide: duplex = 2; break;
      case QPrinter::DuplexShortSide: duplex = 3; break;
      default: duplex = 0; break;
    }
  toCalc(Format("Papersize = %d", paper));
  toCalc(Format("Paper tray = %d", source));
  toCalc(Format("Orientation = %d", orientation));
  toCalc(name);
  toCalc(Format("dmDeviceName: %s", name));
  toCalc(Format("dmSpecVersion: %d", 0));
  toCalc(Format("dmDriverVersion: %d", 0));
  toCalc(Format("dmSize: %d", 0));
  toCalc(Format("dmDriverExtra: %d", 0));
  toCalc(Format("dmFields: %d", 0));
  toCalc(Format("dmOrientation: %d", orientation));
  toCalc(Format("dmPaperSize: %d", paper));
  // Lengths are given in tenths of a millimetre and rounded by adding a half before the cast: A4
  // gives 2970 here and 2100 for the width.
  toCalc(Format("dmPaperLength: %d", static_cast<int>(mm.height() * 10 + 0.5)));
  toCalc(Format("dmPaperWidth: %d", static_cast<int>(mm.width() * 10 + 0.5)));
  toCalc(Format("dmScale: %d", 0));
  toCalc(Format("dmCopies: %d", printer.copyCount()));
  toCalc(Format("dmDefaultSource: %d", source));
  toCalc(Format("dmPrintQuality: %d", dpi));
  toCalc(Format("dmColor: %d", color));
  toCalc(Format("dmDuplex: %d", duplex));
  toCalc(Format("dmYResolution: %d", dpi));
  toCalc(Format("dmTTOption: %d", 0));
  toCalc(Format("dmCollate: %d", printer.collateCopies() ? 1 : 0));
  toCalc(Format("dmFormName: %s", size.isValid() ? size.name().toStdString() : std::string()));
  toCalc(Format("dmLogPixels: %d", 0));
  toCalc(kSep);

  toCalc(Format("Name: %s", info.makeAndModel().toStdString()));
  toCalc(Format("Environment: %s", ""));
  toCalc(Format("DriverPath: %s", ""));
  toCalc(Format("DataFile: %s", ""));
  toCalc(Format("ConfigFile: %s", ""));
  toCalc("Port=" + info.location().toStdString());
  toCalc(kSep);

  // Qt turns any page to landscape itself, so every printer has the 90-degree rotation.
  const int rotation = info.isNull() ? 0 : 90;
  // A single supported mode offers no choice, so two-sided printing is reported only when there
  // are at least two.
  const bool twoSided = !info.isNull() && info.supportedDuplexModes().size() > 1;
  toCalc(std::string("Landscape = ") + (rotation > 0 ? "Yes" : "No"));
  toCalc("Rotation for Landscape = " + std::to_string(rotation));
  toCalc(std::string("Duplex = ") + (twoSided ? "Yes" : "No"));
  toCalc(kSep);

  toMsg(kSep);
  toMsg("紙匣編號：");
  // The names follow the order of Qt's paper sources, so source 7 reads entry 6, "Auto". The range
  // test below keeps a source without a name here, such as a printer's own tray number, from
  // reading past the end.
  static const char* const kBins[] = {"Upper",         "Lower",       "Middle",      "Manual",
                                      "Envelope",      "EnvManual",   "Auto",        "Tractor",
                                      "SmallFormat",   "LargeFormat", "LargeCapacity", "Cassette",
                                      "FormSource"};
  // Qt reports only the bin the printer feeds from.
  if (!info.isNull() && source >= 1 && source <= static_cast<int>(std::size(kBins)))
    toMsg(PadRight(kBins[source - 1], ' ', 24) + Format("  = %d", source));
  // Sizes without a name are left out. The names are padded so that the numbers line up in a
  // fixed-width font.
  for (const QPageSize& p : info.supportedPageSizes())
    if (!p.name().trimmed().isEmpty()) toCalc(PadRight(p.name().toStdString(), ' ', 64) + Format("  = %d", p.windowsId()));
  toMsg("");
  toMsg("Resolutions");
  // Qt gives one figure for each resolution, so it is printed for both directions.
  for (int r : info.supportedResolutions()) toMsg(Format(" %d x %d", r, r));
  toMsg(kSep);
}

// ---------------------------------------------------------------------------------------
// Leaving a maintenance sub-page
// ---------------------------------------------------------------------------------------

void TTransForm::WkPgcLeave(QWidget* leaving) {
  // The caller may name the page being left; without one, the current page of the tab widget is
  // taken.
  if (!leaving) leaving = WkPgc->currentWidget();
  if (!leaving) return;
  // Pages are told apart by object name, so moving a tab does not matter, but renaming a page
  // would silently skip its work.
  const QString page = leaving->objectName();
  if (page == "CoTs") {
    LoadCompany();
  } else if (page == "BatchTs") {
    LoadCompany();
    // Takes over digits typed without a further key. The key passed is of no account, since the
    // handler does not look at it.
    RoundMnydEdKeyDown(Qt::Key_Return);
    // Reads both dates again, so limits changed without Enter come into force when the page is
    // left.
    DateRangeChkClick();
    // A custom year needs a usable start month. Otherwise the option is withdrawn, and its click
    // handler is called by hand because setChecked does not raise clicked and the other two
    // options would stay grey.
    if (Ac_YearTransCustomChk->isChecked() && !ApplyCustomStartMonth()) {
      const std::string typed = Ac_YearTransCustom_BeginMonEd->text().toStdString();
      Ac_YearTransCustomChk->setChecked(false);
      Ac_YearTransCustomChkClick();
      Ac_YearTransCustom_EndMonLb->clear();
      ui::Dialogs().Message("自訂年度起始月份錯誤:[" + typed + "]");
    }
    // The number box for the bin has no handler of its own, so a value typed after the choice was
    // clicked is picked up here.
    AcRep_OutBinRgClick();
  } else if (page == "FlowTs") {
    // A flow record still being edited or inserted is saved on leaving; in other states there is
    // nothing to post.
    if (Dm && (Dm->Flow_.State() == db::DataSetState::Edit || Dm->Flow_.State() == db::DataSetState::Insert))
      Dm->Flow_.Post();
  }
}
