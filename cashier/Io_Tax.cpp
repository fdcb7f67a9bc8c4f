// The tax page: the invoices of cashier lines (發票) and the business-tax rows (媒體申報):
// the entry panel with its Enter chain and 5 % tax, the views by filing or data month, the
// invoice finder, the media-filing file, the year-month repair of 設定, and the 統計 memo.
// A new row takes its values from the panel through the data module's new-row rule, which
// reads TaxEntry(); numbering and the filing form are the module's.
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "data/Pickers.h"
#include "data/TaxSums.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/cbn.h"
#include "foundation/JobGuard.h"
#include "foundation/PageTabs.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

namespace {

// The order of the file, the views and 403: format, volume, number within the filing month.
const char* const kFileOrder = "Cono;Tp;Ym;Fmt;VolNo;Sno";

// The first two characters of each entry are the format code that Tax_Calc, Tax_InvFmtBoxClick and
// the grid's pick list cut out; the rest is only display text. A new entry must therefore begin
// with its two digits.
const std::vector<std::string> kPurchaseFormats = {
    "21 進項三聯式、電子計算機統一發票",
    "22 進項二聯式收銀機統一發票、載有稅額之其他憑證。 同一筆交易取得多張連續收銀機統一發票者，應以最後一張為代表號，並以總金額登錄",
    "23 三聯式、電子計算機、三聯式收銀機統一發票及一般稅額計算之電子發票之進貨退出或折讓證明單，應逐筆登錄",
    "24 二聯式收銀機統一發票及載有稅額之其他憑證之進貨退出或折讓證明單，應逐筆登錄",
    "25 進項三聯式收銀機統一發票及一般稅額計算之電子發票，每張稅額伍佰元以下之進項三聯式收銀機統一發票及一般稅額計算之電子發票，可按月彙總登錄。   同一筆交易取得多張連續收銀機統一發票者，應以最後一張為代表號，並以總金額登錄",
    "26 彙總登錄每張稅額伍佰元以下之進項三聯式、電子計算機統一發票",
    "27 彙總登錄每張稅額伍佰元以下之進項二聯式收銀機統一發票、載有稅額之其他憑證",
    "28 進項海關代徵營業稅繳納證",
    "29 進項海關退還溢繳營業稅申報單",
};
const std::vector<std::string> kSalesFormats = {
    "31 銷項三聯式、電子計算機統一發票",
    "32 銷項二聯式、二聯式收銀機統一發票。同一筆交易開立多張連續收銀機統一發票者，應以最後一張為代表號，並以總金額登錄",
    "33 三聯式、電子計算機、三聯式收銀機統一發票及一般稅額計算之電子發票之銷貨退回或折讓證明單，應逐筆登錄",
    "34 二聯式、二聯式收銀機統一發票及銷項免用統一發票之銷貨退回或折讓證明單，應逐筆登錄",
    "35 銷項三聯式收銀機統一發票及一般稅額計算之電子發票。同一筆交易開立多張連續收銀機統一發票者，應以最後一張為代表號，並以總金額登錄",
    "36 銷項免用統一發票",
    "37 銷項憑證、特種稅額計算之電子發票",
    "38 銷貨退回或折讓證明單",
};
// As with the formats, each item leads with its code, here one digit, and TaxEntry() passes on the
// whole item text.
const std::vector<std::string> kPurchaseCodes = {
    "1 代表進項可扣抵之進貨及費用", "2 代表進項可扣抵之固定資產", "3 代表進項不可扣抵之進貨及費用",
    "4 代表進項不可扣抵之固定資產"};

// Strings are UTF-8 in std::string and UTF-16 in the widgets; Q and the two S overloads are the
// crossing points.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }
std::string S(const QComboBox* b) { return b->currentText().toStdString(); }
// Counts characters, not bytes: the first character of "1應稅" is "1", and cutting a Chinese text
// never splits a UTF-8 sequence.
std::string FirstChars(const std::string& s, int n) { return QString::fromStdString(s).left(n).toStdString(); }
// Length in characters, as the "8 碼" checks need; std::string::size() would count a Chinese
// character as three.
int Length(const std::string& s) { return static_cast<int>(QString::fromStdString(s).size()); }

// Refilling a connected box fires its currentIndexChanged: clear() reports no selection, then the
// first entry becomes current. Handlers of such boxes must cope with an empty current text in
// between.
void Fill(QComboBox* box, const std::vector<std::string>& items) {
  box->clear();
  for (const std::string& i : items) box->addItem(Q(i));
  box->setCurrentIndex(0);
}

void Msg(const std::string& text) { ui::Dialogs().Message(text); }

// OpenIfClosed leaves an open table alone, so the Close comes first; it makes the table open anew
// under the given index. Callers set their range afterwards, because its values are matched to the
// leading fields of that index.
void Reopen(TsTable& t, const std::string& index) {
  t.Close();
  t.SetIndexFieldNames(index);
  t.OpenIfClosed();
}

db::Value V(const std::string& s) { return db::Value(s); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Building the page
// ---------------------------------------------------------------------------------------

void TIoForm::BuildTaxPage() {
  // The pages and the entry panel must exist before the data sources are attached and
  // Tax_IoRgClick runs at the end, since that handler writes to the panel's fields, boxes and
  // labels.
  QWidget* taxTs = Page("TaxTs");
  TaxPgc = AddSubTabs(taxTs, "TaxPgc");
  AddTabPages(TaxPgc, {{"InvTs", "發票"}, {"TaxFileTs", "媒體申報"}});
  auto nav = [](TsDbNavigator* n) {
    using N = TsDbNavigator;
    // Leaves insert, delete, post and cancel visible and hides the other buttons; used for both
    // navigators of the page.
    for (int b = 0; b < N::kButtons; ++b)
      n->ButtonAt(static_cast<N::Button>(b))
          ->setVisible(b == N::nbInsert || b == N::nbDelete || b == N::nbPost || b == N::nbCancel);
  };

  // 發票
  {
    QWidget* page = Page("InvTs");
    auto* lay = new QGridLayout(page);
    InvDn = new TsDbNavigator(page);
    InvDn->setObjectName("InvDn");
    nav(InvDn);
    Cbn11 = HelpButton(page, "Cbn11", "出納發票");
    InvDg = new TsDbGrid(page);
    InvDg->setObjectName("InvDg");
    for (auto [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
             {"InvNo", "發票號碼"}, {"InvDate", "發票日期"}, {"Mnyf", "發票金額"}, {"IoDate", "憑單日期"},
             {"IoDayNo", "憑單日張"}, {"IoItemNo", "憑單項號"}, {"AcDate", "傳票日期"}, {"AcDayNo", "傳票日張"},
             {"AcItemNo", "傳票項號"}})
      InvDg->AddColumn(f, t, 80);
    // Index 2 is Mnyf, the third entry of the list above; the number must move with it when
    // columns are inserted before it.
    InvDg->Columns()[2].Alignment = TsAlignment::Right;
    // The alignment was changed directly on the column, after AddColumn, so the grid is told once
    // the columns are complete.
    InvDg->ColumnsChanged();
    lay->addWidget(InvDn, 0, 0);
    lay->addWidget(Cbn11, 0, 2);
    lay->addWidget(InvDg, 1, 0, 1, 3);
    lay->setColumnStretch(1, 1);
    lay->setRowStretch(1, 1);
  }

  // 媒體申報: the entry panel above its two inner pages
  QWidget* filePage = Page("TaxFileTs");
  auto* fileLay = new QVBoxLayout(filePage);
  auto* panel = new QWidget(filePage);
  panel->setObjectName("TaxEntryPn");
  BuildTaxEntryPanel(panel);
  fileLay->addWidget(panel);
  TaxFilePgc = new QTabWidget(filePage);
  TaxFilePgc->setObjectName("TaxFilePgc");
  fileLay->addWidget(TaxFilePgc, 1);
  AddTabPages(TaxFilePgc, {{"TaxPgc_DataTs", "資料"}, {"TaxPgc_MoTs", "統計"}});

  // 資料
  {
    QWidget* page = Page("TaxPgc_DataTs");
    auto* lay = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    auto edit = [page](const char* name, int width) {
      auto* e = new TsEdit(page);
      e->setObjectName(name);
      e->setFixedWidth(width);
      return e;
    };
    auto button = [page](const char* name, const char* caption) {
      auto* b = new QPushButton(caption, page);
      b->setObjectName(name);
      return b;
    };
    TaxView_TaxYmEd = edit("TaxView_TaxYmEd", 64);
    TaxView_YmBn = button("TaxView_YmBn", "查看");
    Tax2TextBn = button("Tax2TextBn", "申報檔");
    Tax_StartYmEd = edit("Tax_StartYmEd", 64);
    Tax_EndYmEd = edit("Tax_EndYmEd", 64);
    TaxView_DataYmBn = button("TaxView_DataYmBn", "檢視");
    Tax_UninoEd = edit("Tax_UninoEd", 80);
    Tax_InvFindEd = edit("Tax_InvFindEd", 100);
    Tax_InvFindBn = button("Tax_InvFindBn", "找發票");
    Tax_IndexBox = new TsComboBox(page);
    Tax_IndexBox->setObjectName("Tax_IndexBox");
    Tax_IndexBox->setPlaceholderText("請選擇鍵值");
    // Each caption is paired with the index key stored at the same position in Keys, so the two
    // must be added together. All seven keys start with CoNo and Tp, which keeps the rows of one
    // company and Tp together in every order.
    for (auto [item, key] : std::initializer_list<std::pair<const char*, const char*>>{
             {"發票字軌;發票號碼", "CoNo;Tp;InvNoHead;InvNoBody"},
             {"年月;序號", "Cono;Tp;Ym;Sno"},
             {"年月;序號;冊別", "Cono;Tp;Ym;Sno;VolNo"},
             {"年月;格式;冊別;序號", "Cono;Tp;Ym;Fmt;VolNo;Sno"},
             {"年月;冊別;扣抵代號;序號", "Cono;Tp;Ym;VolNo;SubTpNo;Sno"},
             {"格式;年月;冊別;序號", "Cono;Tp;Fmt;Ym;VolNo;Sno"},
             {"彙加註記;發票字軌;發票號碼", "CoNo;Tp;Rem;InvNoHead;InvNoBody"}}) {
      Tax_IndexBox->addItem(item);
      Tax_IndexBox->Keys.push_back(key);
    }
    // No order is chosen at the start, so the placeholder shows. The change signal is connected
    // further down, after the filling, so building the page does not reorder the table.
    Tax_IndexBox->setCurrentIndex(-1);
    row->addWidget(new QLabel("申報年月", page));
    row->addWidget(TaxView_TaxYmEd);
    row->addWidget(TaxView_YmBn);
    row->addWidget(Tax2TextBn);
    row->addSpacing(12);
    row->addWidget(new QLabel("資料年月", page));
    row->addWidget(Tax_StartYmEd);
    row->addWidget(new QLabel(" ~ ", page));
    row->addWidget(Tax_EndYmEd);
    row->addWidget(TaxView_DataYmBn);
    row->addSpacing(12);
    row->addWidget(new QLabel("統編", page));
    row->addWidget(Tax_UninoEd);
    row->addWidget(Tax_InvFindEd);
    row->addWidget(Tax_InvFindBn);
    row->addWidget(Tax_IndexBox);
    row->addStretch(1);
    lay->addLayout(row);
    TaxDn = new TsDbNavigator(page);
    TaxDn->setObjectName("TaxDn");
    nav(TaxDn);
    lay->addWidget(TaxDn, 0, Qt::AlignLeft);
    TaxDg = new TsDbGrid(page);
    TaxDg->setObjectName("TaxDg");
    for (auto [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Ym", "申報年月"}, {"Sno", "序號"}, {"VolNo", "冊別"}, {"Fmt", "格式"}, {"TaxAdrsNo", "稅籍編號"},
             {"FlowNo", "流水號"}, {"DataYm", "資料年月"}, {"BuyerUniNo", "買方統編"}, {"SalerUniNo", "售方統編"},
             {"InvNoHead", "發票字軌"}, {"InvNoBody", "發票號碼"}, {"Mny", "金額"}, {"TaxTp", "課稅別"},
             {"Tax", "營業稅額"}, {"SubTpNo", "扣抵代號"}, {"Rem", "彙加註記"}, {"Space", "空白"}, {"Sp", "特種稅率"},
             {"WineRem", "菸酒"}}) {
      TsDbColumn& c = TaxDg->AddColumn(f, t, 64);
      if (std::string(f) == "Mny" || std::string(f) == "Tax") c.Alignment = TsAlignment::Right;
    }
    TaxDg->ColumnsChanged();
    // 格式 is picked from the format codes of both directions.
    std::vector<std::string> codes;
    // A byte-wise substr is enough here because the codes are two ASCII digits. The result is 21
    // to 29 followed by 31 to 38.
    for (const auto* list : {&kPurchaseFormats, &kSalesFormats})
      for (const std::string& f : *list) codes.push_back(f.substr(0, 2));
    TaxDg->SetPickList("Fmt", std::move(codes));
    lay->addWidget(TaxDg, 1);
    connect(TaxView_YmBn, &QPushButton::clicked, this, [this] { TaxView_YmBnClick(); });
    connect(Tax2TextBn, &QPushButton::clicked, this, [this] { Tax2TextBnClick(); });
    connect(TaxView_DataYmBn, &QPushButton::clicked, this, [this] { TaxView_DataYmBnClick(); });
    connect(Tax_InvFindBn, &QPushButton::clicked, this, [this] { Tax_InvFindBnClick(); });
    connect(Tax_IndexBox, &QComboBox::currentIndexChanged, this, [this](int) { Tax_IndexBoxChange(); });
  }

  // 統計
  {
    QWidget* page = Page("TaxPgc_MoTs");
    auto* lay = new QGridLayout(page);
    Tax_CalcBn = new QPushButton("按月分冊計算", page);
    Tax_CalcBn->setObjectName("Tax_CalcBn");
    Tax_FmtCalcBn = new QPushButton("分格式計算", page);
    Tax_FmtCalcBn->setObjectName("Tax_FmtCalcBn");
    TaxMo = new QPlainTextEdit(page);
    TaxMo->setObjectName("TaxMo");
    TaxMo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines line their figures up by character.
    TaxMo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lay->addWidget(Tax_CalcBn, 0, 0);
    lay->addWidget(Tax_FmtCalcBn, 0, 1);
    lay->addWidget(TaxMo, 1, 0, 1, 3);
    lay->setColumnStretch(2, 1);
    lay->setRowStretch(1, 1);
    connect(Tax_CalcBn, &QPushButton::clicked, this, [this] { Tax_CalcBnClick(); });
    connect(Tax_FmtCalcBn, &QPushButton::clicked, this, [this] { Tax_FmtCalcBnClick(); });
  }

  // 稅務 年月4碼轉5碼 sits with the other repair buttons of 設定.
  {
    // BatchTs must already have its grid layout: without one the cast gives null and the button is
    // created but not placed. Row 10, column 2 has to stay free in that grid.
    QWidget* page = Page("BatchTs");
    TaxYmBn = new QPushButton("稅務 年月4碼轉5碼", page);
    TaxYmBn->setObjectName("TaxYmBn");
    if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) grid->addWidget(TaxYmBn, 10, 2, Qt::AlignLeft);
    connect(TaxYmBn, &QPushButton::clicked, this, [this] { TaxYmBnClick(); });
  }

  // Without a data module the page is still built, only unbound; the handlers that use the tables
  // return early in that case.
  if (Dm) {
    InvDn->SetDataSource(&Dm->InvDs);
    InvDg->SetDataSource(&Dm->InvDs);
    TaxDn->SetDataSource(&Dm->TaxDs);
    TaxDg->SetDataSource(&Dm->TaxDs);
  }
  // Starts on 進項 and runs the handler directly, which fills the format and deduction boxes, the
  // company's numbers and the Enter chain; until then those boxes are empty.
  Tax_IoRg->SetItemIndex(0);
  Tax_IoRgClick();
}

// Creates the fields first, then lays them out in four rows, then links and connects them. The
// signals come last, so filling 課稅別 and 彙加註記 here does not set off a calculation.
void TIoForm::BuildTaxEntryPanel(QWidget* panel) {
  auto* lay = new QVBoxLayout(panel);
  lay->setContentsMargins(0, 0, 0, 0);
  auto edit = [panel](const char* name, int width) {
    auto* e = new TsEdit(panel);
    e->setObjectName(name);
    e->setFixedWidth(width);
    return e;
  };
  auto label = [panel](const char* name, const char* caption) {
    auto* l = new QLabel(caption, panel);
    if (name) l->setObjectName(name);
    return l;
  };
  auto box = [panel](const char* name, int width) {
    auto* b = new QComboBox(panel);
    b->setObjectName(name);
    b->setFixedWidth(width);
    return b;
  };
  Tax_TaxAdrsNoEd = edit("Tax_TaxAdrsNoEd", 90);
  Tax_YmEd = edit("Tax_YmEd", 64);
  Tax_TaxYmEd = edit("Tax_TaxYmEd", 64);
  Tax_VolnoEd = edit("Tax_VolnoEd", 40);
  Tax_Buyer_UninoEd = edit("Tax_Buyer_UninoEd", 80);
  Tax_Saler_UninoEd = edit("Tax_Saler_UninoEd", 80);
  Tax_InvHeadEd = edit("Tax_InvHeadEd", 36);
  Tax_InvNoEd = edit("Tax_InvNoEd", 80);
  Tax_MnyEd = edit("Tax_MnyEd", 100);
  Tax_TaxTpEd = edit("Tax_TaxTpEd", 28);
  Tax_TaxEd = edit("Tax_TaxEd", 90);
  Tax_TaxTpBox = box("Tax_TaxTpBox", 90);
  // The order must match the codes 1, 2, 3, D in Tax_TaxTpEdKeyDown, which selects an item by its
  // position in that list.
  Fill(Tax_TaxTpBox, {"1應稅", "2零稅率", "3免稅", "D作廢"});
  Tax_InvFmtBox = box("Tax_InvFmtBox", 520);
  Tax_SubTpnoBox = box("Tax_SubTpnoBox", 240);
  Tax_RemBox = box("Tax_RemBox", 110);
  // Only a leading "A" is tested elsewhere, and it marks a summary row. The first item is two
  // blanks, so an ordinary row is the default.
  Fill(Tax_RemBox, {"  ", "A彙總資料", "", ""});
  Tax_IoRg = new TsRadioGroup("", {"進項", "銷項"}, panel, 2);
  Tax_IoRg->setObjectName("Tax_IoRg");
  Tax_MnyNoteLb = label("Tax_MnyNoteLb", "金額 不 含稅");
  Tax_MnyNoteLb->setMinimumWidth(90);
  // Each of these fields has two captions side by side, one for ordinary and one for summary rows.
  // Tax_IoRgClick enables the one that applies and greys the other.
  Tax_BuyerLb = label("Tax_BuyerLb", "買方統編");
  Tax_BuyerSumLb = label("Tax_BuyerSumLb", "銷項彙總_發票訖號");
  Tax_SalerLb = label("Tax_SalerLb", "售方統編");
  Tax_SalerSumLb = label("Tax_SalerSumLb", "進項彙總_憑證張數");
  Tax_InvNoLb = label("Tax_InvNoLb", "發票號碼");
  Tax_InvNoSumLb = label("Tax_InvNoSumLb", "彙總_發票起號");
  Tax403RepBn = new QPushButton("403 開發中", panel);
  Tax403RepBn->setObjectName("Tax403RepBn");

  auto* r1 = new QHBoxLayout;
  r1->addWidget(Tax_IoRg);
  r1->addWidget(label(nullptr, "稅籍編號"));
  r1->addWidget(Tax_TaxAdrsNoEd);
  r1->addWidget(label(nullptr, "資料年月"));
  r1->addWidget(Tax_YmEd);
  r1->addWidget(label(nullptr, "申報年月"));
  r1->addWidget(Tax_TaxYmEd);
  r1->addWidget(label(nullptr, "冊別"));
  r1->addWidget(Tax_VolnoEd);
  r1->addStretch(1);
  r1->addWidget(Tax403RepBn);
  auto* r2 = new QHBoxLayout;
  r2->addWidget(label(nullptr, "格式"));
  r2->addWidget(Tax_InvFmtBox);
  r2->addWidget(label(nullptr, "扣抵代號"));
  r2->addWidget(Tax_SubTpnoBox);
  r2->addStretch(1);
  auto* r3 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{Tax_BuyerLb, Tax_BuyerSumLb, Tax_Buyer_UninoEd, Tax_SalerLb,
                                                    Tax_SalerSumLb, Tax_Saler_UninoEd, label(nullptr, "發票字軌"),
                                                    Tax_InvHeadEd, Tax_InvNoLb, Tax_InvNoSumLb, Tax_InvNoEd})
    r3->addWidget(w);
  r3->addStretch(1);
  auto* r4 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{label(nullptr, "金額"), Tax_MnyEd, Tax_MnyNoteLb,
                                                    label(nullptr, "課稅別"), Tax_TaxTpEd, Tax_TaxTpBox,
                                                    label(nullptr, "稅額"), Tax_TaxEd, label(nullptr, "彙加註記"),
                                                    Tax_RemBox})
    r4->addWidget(w);
  r4->addStretch(1);
  for (QHBoxLayout* r : {r1, r2, r3, r4}) lay->addLayout(r);

  // Fixed links of the chain; the rest follows the direction (Tax_SetChain).
  Tax_VolnoEd->NextEdit = Tax_TaxAdrsNoEd;
  Tax_TaxAdrsNoEd->PrioEdit = Tax_VolnoEd;
  Tax_TaxAdrsNoEd->NextEdit = Tax_YmEd;
  Tax_YmEd->PrioEdit = Tax_TaxAdrsNoEd;

  // The key handlers hang on Enter only. Leaving a field by mouse or Tab runs neither the length
  // checks nor the tax calculation.
  connect(Tax_IoRg, &TsRadioGroup::Clicked, this, [this](int) { Tax_IoRgClick(); });
  connect(Tax_YmEd, &QLineEdit::returnPressed, this, [this] { Tax_YmEdKeyDown(); });
  connect(Tax_Buyer_UninoEd, &QLineEdit::returnPressed, this, [this] { Tax_Buyer_UninoEdKeyDown(); });
  connect(Tax_Saler_UninoEd, &QLineEdit::returnPressed, this, [this] { Tax_Saler_UninoEdKeyDown(); });
  connect(Tax_InvNoEd, &QLineEdit::returnPressed, this, [this] { Tax_InvNoEdKeyDown(); });
  connect(Tax_MnyEd, &QLineEdit::returnPressed, this, [this] { Tax_MnyEdKeyDown(); });
  connect(Tax_TaxTpEd, &QLineEdit::returnPressed, this, [this] { Tax_TaxTpEdKeyDown(); });
  connect(Tax_TaxEd, &QLineEdit::returnPressed, this, [this] { Tax_TaxEdKeyDown(); });
  connect(Tax_TaxTpBox, &QComboBox::currentIndexChanged, this, [this](int) { Tax_TaxTpBoxChange(); });
  connect(Tax_InvFmtBox, &QComboBox::currentIndexChanged, this, [this](int) { Tax_InvFmtBoxClick(); });
  connect(Tax403RepBn, &QPushButton::clicked, this, [this] { Tax403RepBnClick(); });
}

// ---------------------------------------------------------------------------------------
// The entry panel
// ---------------------------------------------------------------------------------------

void TIoForm::Tax_IoRgClick() {
  // Stay empty when there is no data module, the query fails or the company has no row; the fields
  // below are then cleared instead of keeping the numbers of another company.
  std::string adrsNo, uniNo;
  if (Dm) {
    TsQuery& q = Dm->DmQ_;
    if (q.OpenSql("select TaxAdrsNo, UniNo from Co where CoNo = :c", {V(CurCoNo)}) && !q.Eof()) {
      adrsNo = q.Fields(0).AsString();
      uniNo = q.Fields(1).AsString();
    }
    q.Close();
  }
  Tax_TaxAdrsNoEd->setText(Q(adrsNo));
  // Every click on the direction sets 資料年月 back to the current month, the first six characters of
  // TodayYmd, even if another month was typed.
  Tax_YmEd->setText(Q(TodayYmd.substr(0, 6)));
  // Back to the ordinary captions first, so the summary branches below only need to switch the
  // ones that differ for their direction.
  for (QLabel* l : {Tax_BuyerLb, Tax_SalerLb, Tax_InvNoLb}) l->setEnabled(true);
  for (QLabel* l : {Tax_BuyerSumLb, Tax_SalerSumLb, Tax_InvNoSumLb}) l->setEnabled(false);
  const bool summary = S(Tax_RemBox).starts_with("A");
  // Anything but index 1 counts as a purchase, also when no button is chosen; Tax_SetChain uses
  // the same test, so fields and chain agree.
  const bool purchase = Tax_IoRg->ItemIndex() != 1;
  if (purchase) {
    // The company is the buyer on a purchase and the seller on a sale; its own number is filled in
    // and the other party's is emptied for typing.
    Tax_Buyer_UninoEd->setText(Q(uniNo));
    Tax_Saler_UninoEd->clear();
    // Refilling the box also runs Tax_InvFmtBoxClick through its signal, which brings the 含稅 note
    // in line with the first format of the new direction.
    Fill(Tax_InvFmtBox, kPurchaseFormats);
    Fill(Tax_SubTpnoBox, kPurchaseCodes);
    if (summary) {
      Tax_SalerSumLb->setEnabled(true);
      Tax_InvNoSumLb->setEnabled(true);
      Tax_SalerLb->setEnabled(false);
      Tax_InvNoLb->setEnabled(false);
    }
  } else {
    Tax_Buyer_UninoEd->clear();
    Tax_Saler_UninoEd->setText(Q(uniNo));
    Fill(Tax_InvFmtBox, kSalesFormats);
    // Sales have a single entry, and it leads with a blank where the purchase entries lead with a
    // digit.
    Fill(Tax_SubTpnoBox, {" 銷項憑證"});
    if (summary) {
      Tax_BuyerSumLb->setEnabled(true);
      Tax_InvNoSumLb->setEnabled(true);
      Tax_BuyerLb->setEnabled(false);
      Tax_InvNoLb->setEnabled(false);
    }
  }
  Tax_SetChain();
}

// Orders the fields for Enter and for going back. For a purchase the path is 資料年月, 買方, 發票字軌, 發票號碼,
// 售方, 金額, 課稅別, 稅額; for a sale 買方 and 售方 change places.
void TIoForm::Tax_SetChain() {
  const bool purchase = Tax_IoRg->ItemIndex() != 1;
  TsEdit* own = purchase ? Tax_Buyer_UninoEd : Tax_Saler_UninoEd;
  TsEdit* other = purchase ? Tax_Saler_UninoEd : Tax_Buyer_UninoEd;
  const std::vector<TsEdit*> chain = {Tax_YmEd, own, Tax_InvHeadEd, Tax_InvNoEd, other, Tax_MnyEd, Tax_TaxTpEd, Tax_TaxEd};
  // The party fields are inside the chain in both directions, so both of their links are
  // overwritten and none survives from the other direction. The first field keeps its way back to
  // 稅籍編號, set once in BuildTaxEntryPanel.
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i + 1 < chain.size()) chain[i]->NextEdit = chain[i + 1];
    if (i > 0) chain[i]->PrioEdit = chain[i - 1];
  }
  // Enter in 稅額 saves the row and goes back to 發票字軌 itself.
  Tax_TaxEd->NextEdit = nullptr;
}

// The month as CheckYearMonth leaves it goes back into the field. The result of the check is not
// used here, so a refused month does not clear the field.
void TIoForm::Tax_YmEdKeyDown() {
  std::string ym = S(Tax_YmEd);
  CheckYearMonth(ym, true);
  Tax_YmEd->setText(Q(ym));
}

// A blank number passes without a message; otherwise eight characters are expected, so "1234567"
// is reported. The check only warns: the trimmed text stays in the field.
void TIoForm::Tax_Buyer_UninoEdKeyDown() {
  const std::string no = Trim(S(Tax_Buyer_UninoEd));
  Tax_Buyer_UninoEd->setText(Q(no));
  if (!no.empty() && Length(no) != 8) Msg("長度需為 8 ");
}

// Unlike the buyer's number, a blank one is reported too, unless the row is marked "A" in 彙加註記.
void TIoForm::Tax_Saler_UninoEdKeyDown() {
  const std::string no = Trim(S(Tax_Saler_UninoEd));
  Tax_Saler_UninoEd->setText(Q(no));
  // A purchase summary holds the number of vouchers here.
  if (!S(Tax_RemBox).starts_with("A") && Length(no) != 8) Msg("統編長度需為 8 碼");
}

// The trimmed number is written back before the check, so "12345678 " passes as eight characters
// and is stored without the blank.
void TIoForm::Tax_InvNoEdKeyDown() {
  const std::string no = Trim(S(Tax_InvNoEd));
  Tax_InvNoEd->setText(Q(no));
  if (Length(no) != 8) Msg("發票長度需為 8 碼");
}

// Computes 稅額 from 金額, 課稅別 and 格式. A blank 課稅別 counts as "1"; the other types, and formats whose
// amount already includes tax, give "0". An amount of 1999 at type 1 gives 99.95, shown as "100";
// an amount that is no number falls back to 0.
void TIoForm::Tax_Calc() {
  const std::string typed = S(Tax_TaxTpEd);
  const std::string type = typed.empty() ? "1" : FirstChars(typed, 1);
  const std::string fmt = FirstChars(S(Tax_InvFmtBox), 2);
  std::string tax = "0";
  if (type == "1" && !TDm::TaxInclusiveFormat(fmt))
    tax = Format("%.0f", RoundDecimals(SafeStrToFloat(S(Tax_MnyEd), 0) * 0.05, 0));
  Tax_TaxEd->setText(Q(tax));
}

void TIoForm::Tax_MnyEdKeyDown() { Tax_Calc(); }

// The tax is computed before the box is moved. A code that matches none of the four leaves the box
// on its earlier item, and TaxEntry() reads the box, not this field.
void TIoForm::Tax_TaxTpEdKeyDown() {
  Tax_Calc();
  const std::string type = FirstChars(S(Tax_TaxTpEd), 1);
  const std::vector<std::string> codes = {"1", "2", "3", "D"};
  for (int i = 0; i < static_cast<int>(codes.size()); ++i)
    if (type == codes[static_cast<size_t>(i)]) Tax_TaxTpBox->setCurrentIndex(i);
}

// The box and the field update each other, but the loop ends by itself: typing "2" selects item 1,
// which lands here, writes "2" back and selects item 1 again, and an unchanged index sends no
// signal.
void TIoForm::Tax_TaxTpBoxChange() {
  Tax_TaxTpEd->setText(Q(FirstChars(S(Tax_TaxTpBox), 1)));
  Tax_TaxTpEdKeyDown();
}

// Changes the note only; 稅額 is not recomputed until Enter in 金額 or 課稅別. It also runs while Fill
// empties the box, with an empty format.
void TIoForm::Tax_InvFmtBoxClick() {
  const bool inclusive = TDm::TaxInclusiveFormat(FirstChars(S(Tax_InvFmtBox), 2));
  Tax_MnyNoteLb->setText(inclusive ? "金額含稅" : "金額 不 含稅");
}

// Saves the panel as a new row and prepares the next entry. The new-row rule reads the panel
// during Append, so no field may be cleared before Post has succeeded; on failure the panel keeps
// its input for correction.
void TIoForm::Tax_TaxEdKeyDown() {
  if (!Dm) return;
  TsTable& t = Dm->Tax_;
  try {
    t.OpenIfClosed();
    t.Append();
    t.Post();
  } catch (const db::EAbort&) {
    // The failure may come from opening the table or from Append, when there is no pending row to
    // cancel. An EAbort ends quietly and has to be caught before std::exception, which would show
    // its text.
    if (t.State() != db::DataSetState::Browse) t.Cancel();
    return;
  } catch (const std::exception& e) {
    if (t.State() != db::DataSetState::Browse) t.Cancel();
    Msg(e.what());
    return;
  }
  // The posted number is in filing form: padded with "_" to its width.
  std::string posted = t.FieldByName("InvNoBody").AsString();
  while (!posted.empty() && posted.back() == '_') posted.pop_back();
  // Example: a posted "00000099" becomes 99 and the next number "00000100"; the format puts the
  // leading zeros back to eight digits.
  const int64_t no = StrToIntDef(posted, 0);
  const std::string next = Format("%8.8d", static_cast<long long>(no) + 1);
  Tax_MnyEd->clear();
  Tax_TaxEd->clear();
  // The posted row decides, not the panel. A summary keeps its number; otherwise a sale gets the
  // following number, as own invoices run on, and a purchase gets an empty field.
  if (!t.FieldByName("Rem").AsString().starts_with("A")) {
    if (Tax_IoRg->ItemIndex() == 1)
      Tax_InvNoEd->setText(Q(next));
    else
      Tax_InvNoEd->clear();
  }
  Tax_InvHeadEd->setFocus();
}

// A snapshot of the panel as text, without trimming or checking. The boxes hand over their whole
// item, for instance "1應稅" for TaxTp, so the reader has to cut out the code itself.
TTaxEntry TIoForm::TaxEntry() const {
  TTaxEntry e;
  e.TaxAdrsNo = S(Tax_TaxAdrsNoEd);
  e.BuyerUniNo = S(Tax_Buyer_UninoEd);
  e.TaxYm = S(Tax_TaxYmEd);
  e.DataYm = S(Tax_YmEd);
  e.InvFmt = S(Tax_InvFmtBox);
  e.TaxTp = S(Tax_TaxTpBox);
  e.SubTpNo = S(Tax_SubTpnoBox);
  e.Rem = S(Tax_RemBox);
  e.InvHead = S(Tax_InvHeadEd);
  e.InvNo = S(Tax_InvNoEd);
  e.VolNo = S(Tax_VolnoEd);
  e.SalerUniNo = S(Tax_Saler_UninoEd);
  e.Mny = S(Tax_MnyEd);
  e.Tax = S(Tax_TaxEd);
  return e;
}

// Setting the text does not count as Enter, so Tax_YmEdKeyDown does not run and both months appear
// exactly as given.
void TIoForm::SetTaxYmTexts(const std::string& taxYm, const std::string& dataYm) {
  Tax_TaxYmEd->setText(Q(taxYm));
  Tax_YmEd->setText(Q(dataYm));
}

// ---------------------------------------------------------------------------------------
// Views and the invoice finder
// ---------------------------------------------------------------------------------------

void TIoForm::TaxView_YmBnClick() {
  // Shows one filing month of the current company and Tp. Equal lower and upper bounds on the
  // first three fields of kFileOrder select exactly that month; a blank month falls back to
  // RangeOnPair.
  if (!Dm) return;
  std::string ym = S(TaxView_TaxYmEd);
  if (!CheckYearMonth(ym, true)) return;
  TaxView_TaxYmEd->setText(Q(ym));
  TsTable& t = Dm->Tax_;
  Reopen(t, kFileOrder);
  if (ym.empty())
    TDm::RangeOnPair(t);
  else
    t.SetRange({V(CurCoNo), V(CurTp), V(ym)}, {V(CurCoNo), V(CurTp), V(ym)});
}

// Both months are checked before either field is rewritten, so a refused one leaves the view and
// the fields as they were.
void TIoForm::TaxView_DataYmBnClick() {
  if (!Dm) return;
  std::string start = S(Tax_StartYmEd), end = S(Tax_EndYmEd);
  if (!CheckYearMonth(start, true) || !CheckYearMonth(end, true)) return;
  Tax_StartYmEd->setText(Q(start));
  Tax_EndYmEd->setText(Q(end));
  TsTable& t = Dm->Tax_;
  Reopen(t, kFileOrder);
  // With no end month the upper bound holds only company and Tp, so no month limits the view from
  // above and it runs from the start month onward.
  if (end.empty())
    t.SetRange({V(CurCoNo), V(CurTp), V(start)}, {V(CurCoNo), V(CurTp)});
  else
    t.SetRange({V(CurCoNo), V(CurTp), V(start)}, {V(CurCoNo), V(CurTp), V(end)});
}

// The month range of an earlier view does not carry over: after the change of order RangeOnPair
// sets the range afresh.
void TIoForm::Tax_IndexBoxChange() {
  if (!Dm || Tax_IndexBox->currentIndex() < 0) return;
  TsTable& t = Dm->Tax_;
  t.OpenIfClosed();
  t.SetIndexFieldNames(Tax_IndexBox->CurrentKey());
  TDm::RangeOnPair(t);
}

// The typed number is split by position: "AB12345678" gives the letters "AB" and the body
// "12345678", and anything after the tenth character is ignored. An invoice that is not in the
// table ends the search without a message.
void TIoForm::Tax_InvFindBnClick() {
  if (!Dm) return;
  const std::string typed = S(Tax_InvFindEd);
  const QString q = QString::fromStdString(typed);
  const std::string head = q.left(2).toStdString(), body = q.mid(2, 8).toStdString();
  TsQuery& f = Dm->DmQ8_;
  const bool found = f.OpenSql(
      "select Ym, Fmt, VolNo, Sno from Tax where CoNo = :c and Tp = :t and InvNoHead = :h and InvNoBody = :b",
      {V(CurCoNo), V(CurTp), V(head), V(body)});
  if (!found || f.Eof()) {
    f.Close();
    return;
  }
  // Taken from the first match while the query is still open, since its fields belong to the
  // current record. The lookup runs in its own query, so the grid's row does not move until
  // Locate.
  const std::vector<db::Value> key = {V(CurCoNo), V(CurTp), f.Fields(0).GetValue(), f.Fields(1).GetValue(),
                                      f.Fields(2).GetValue(), f.Fields(3).GetValue()};
  f.Close();
  // By the key fields, so that any order of the grid finds the row.
  TsTable& t = Dm->Tax_;
  t.OpenIfClosed();
  // Locate searches the present view, so this message means that the invoice exists but not among
  // the rows shown, for instance because another filing month is selected.
  if (!t.Locate("CoNo;Tp;Ym;Fmt;VolNo;Sno", key)) Msg("對不起, 找不到 [" + typed + "]");
}

// ---------------------------------------------------------------------------------------
// The media-filing file
// ---------------------------------------------------------------------------------------

namespace {

// Rebuilds every row of t's view with serials 1, 2, … and writes its record, the rewrites in
// one transaction and the file under a temporary name beside path; the file replaces path
// and the rows are committed only when every line is written. On failure nothing changes and
// the reason comes back ("" when a rule refused a row: its own message names the row).
std::optional<std::string> WriteTaxMediaFile(TDm& d, const std::string& path, TJobGuard& guard) {
  // The rows are collected as bookmarks before anything is edited. Sno is part of the order and
  // gets renumbered, so a row could move while being posted, and a plain walk with Next might then
  // skip it or meet it twice.
  TsTable& t = d.Tax_;
  std::vector<db::Bookmark> rows;
  for (t.First(); !t.Eof(); t.Next()) rows.push_back(t.GetBookmark());
  QSaveFile out(QString::fromStdString(path));
  // Opened before the transaction starts, so a path that cannot be written returns with nothing to
  // roll back.
  if (!out.open(QIODevice::WriteOnly)) return out.errorString().toStdString();
  db::Database& data = *t.GetDatabase();
  RulesOn = false;
  data.StartTransaction();
  try {
    long serial = 0;
    for (const db::Bookmark& b : rows) {
      t.GotoBookmark(b);
      t.Edit();
      d.BuildTaxMediaRecord(static_cast<int>(++serial));
      t.Post();
      // The line is built from the row after Post, so it carries the stored values. It is written
      // as Big5 with CR LF, and the length compared below is in Big5 bytes, not characters.
      const std::string line = codec::Utf8ToBig5(TDm::TaxMediaLine(t)) + "\r\n";
      if (out.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size()))
        throw std::runtime_error(out.errorString().toStdString());
      guard.Step(serial, static_cast<long>(rows.size()));
    }
    // The file takes its final name before the database commit, so a failing rename still leads to
    // the rollback. On every earlier throw QSaveFile drops its temporary file and an existing file
    // at path stays as it was.
    if (!out.commit()) throw std::runtime_error(out.errorString().toStdString());
    data.Commit();
  } catch (const db::EAbort&) {
    // A row still in edit is cancelled before the rollback, so the table does not keep a pending
    // change to a record that is being reset.
    if (t.State() != db::DataSetState::Browse) t.Cancel();
    data.Rollback();
    return std::string();
  } catch (const std::exception& e) {
    if (t.State() != db::DataSetState::Browse) t.Cancel();
    data.Rollback();
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace

// Writes the filing file for one month: checks the number and the month, narrows the table to that
// month, asks for the name, runs WriteTaxMediaFile, then shows the month again with its new
// serials.
void TIoForm::Tax2TextBnClick() {
  if (!Dm || TJobGuard::Busy()) return;
  const std::string uniNo = Trim(S(Tax_UninoEd));
  if (Length(uniNo) != 8) {
    Msg("統編長度需為 8 碼");
    return;
  }
  std::string ym = Trim(S(TaxView_TaxYmEd));
  // A blank month is refused here although the view accepts it, because the file covers exactly
  // one filing month.
  if (ym.empty() || !CheckYearMonth(ym, true)) return;
  TaxView_TaxYmEd->setText(Q(ym));
  TsTable& t = Dm->Tax_;
  Reopen(t, kFileOrder);
  t.SetRange({V(CurCoNo), V(CurTp), V(ym)}, {V(CurCoNo), V(CurTp), V(ym)});
  // Each way out after this line has to enable the controls again: the cancelled dialog and the
  // job that did not start do it themselves, the normal path through OnExit.
  t.DisableControls();
  const std::optional<std::string> file = ui::Dialogs().Input("產生文字檔", "檔名 ", uniNo + ".txt");
  if (!file) {
    t.EnableControls();
    return;
  }
  std::optional<std::string> failure;
  {
    TJobGuard guard(this, "申報檔");
    if (!guard.Started()) {
      t.EnableControls();
      return;
    }
    guard.OnExit([&t] { t.EnableControls(); });
    failure = WriteTaxMediaFile(*Dm, *file, guard);
  }
  t.Close();
  // Reads the month from TaxView_TaxYmEd, which holds the checked value, so the same month is
  // opened anew, after a failure as well.
  TaxView_YmBnClick();
  // No value means success. An empty reason means a rule stopped the run and has already spoken,
  // so only the file name and 未轉出 are shown.
  if (failure)
    Msg(*file + (failure->empty() ? "" : " : " + *failure) + " 未轉出");
  else
    Msg(*file + " 轉出完成");
}

// 資料年月 of every row of the view written again from its filing month, in five characters.
void TIoForm::TaxYmBnClick() {
  // Works on the rows the table currently shows, so an active month range limits the repair to
  // that month.
  if (!Dm || TJobGuard::Busy()) return;
  TsTable& t = Dm->Tax_;
  std::string error;
  {
    TJobGuard guard(this, "稅務 年月4碼轉5碼");
    RulesOn = false;
    // The table's own BeforePost is set aside so that these posts change 資料年月 and nothing else;
    // OnExit puts it back on success and on error alike.
    auto numbering = t.BeforePost;
    t.BeforePost = nullptr;
    t.DisableControls();
    // numbering is captured by value because it is declared after guard and is therefore destroyed
    // before it; a reference would be dangling when the exit action runs.
    guard.OnExit([&t, numbering] {
      t.BeforePost = numbering;
      t.EnableControls();
    });
    t.OpenIfClosed();
    db::Database& data = *t.GetDatabase();
    data.StartTransaction();
    try {
      long done = 0;
      // A plain walk is enough here, unlike in WriteTaxMediaFile: DataYm is in none of the orders
      // this page sets, so posting does not move the row.
      for (t.First(); !t.Eof(); t.Next()) {
        const std::optional<std::string> roc = TDm::TaxRocYm(t.FieldByName("Ym").AsString());
        // Rows whose filing month gives no result are left alone, and rows that are already right
        // are not posted, so a second run writes nothing.
        if (roc && t.FieldByName("DataYm").AsString() != *roc) {
          t.Edit();
          t.FieldByName("DataYm").SetAsString(*roc);
          t.Post();
        }
        guard.Progress(std::to_string(++done));
      }
      data.Commit();
    } catch (const std::exception& e) {
      if (t.State() != db::DataSetState::Browse) t.Cancel();
      data.Rollback();
      // An EAbort also undoes everything but stays silent; other errors are kept and shown after
      // the guard has ended.
      if (!dynamic_cast<const db::EAbort*>(&e)) error = e.what();
    }
    t.First();
  }
  if (!error.empty()) Msg(error);
}

// ---------------------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------------------

void TIoForm::Tax_CalcBnClick() {
  // Sums one month by volume and deduction code. The month comes from 資料年月 of the entry panel and
  // is compared with Ym. TaxF_ is used instead of the grid's table, so the view in 資料 stays as it
  // is.
  if (!Dm || TJobGuard::Busy()) return;
  const std::string month = S(Tax_YmEd);
  std::vector<std::string> lines;
  {
    TJobGuard guard(this, "按月分冊計算");
    TsTable& t = Dm->TaxF_;
    Reopen(t, "CoNo;Tp;Ym;VolNo;SubTpNo;Sno");
    t.SetRange({V(CurCoNo), V(CurTp), V(month)}, {V(CurCoNo), V(CurTp), V(month)});
    lines = TaxVolumeLines(month, TaxSumRows(t));
  }
  // Results are added below earlier ones, so several months can be compared in the memo.
  for (const std::string& l : lines) TaxMo->appendPlainText(Q(l));
}

// Both months are asked for before the job starts, so cancelling either prompt leaves the table
// untouched. The month after the start is offered as the end: starting in January, the proposal is
// February.
void TIoForm::Tax_FmtCalcBnClick() {
  if (!Dm || TJobGuard::Busy()) return;
  std::string start = S(Tax_YmEd);
  if (!PromptYearMonth("分格式計算", "起始年月", start)) return;
  std::string end = NextYearMonth(start);
  if (!PromptYearMonth("分格式計算", "截止年月", end)) return;
  std::vector<std::string> lines;
  {
    TJobGuard guard(this, "分格式計算");
    TsTable& t = Dm->Tax_;
    // Runs on the grid's own table, so 資料 afterwards shows the rows in format order and without a
    // month range.
    Reopen(t, "Cono;Tp;Fmt;Ym;Volno;Sno");
    TDm::RangeOnPair(t);
    // Ym comes after Fmt in this order, so one range could not limit the months across all
    // formats; the start and end go to TaxFormatLines instead.
    lines = TaxFormatLines(start, end, TaxSumRows(t));
  }
  for (const std::string& l : lines) TaxMo->appendPlainText(Q(l));
}
