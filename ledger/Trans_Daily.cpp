// The journal page 日記帳 (DailyTs): AcDm's Daily_ ranged on the current pair, narrowed by
// a view range, sorted, filtered by a record filter, printed and exported. Every rule of an
// entry is the module's; the page only moves the cursor and reads rows.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include <fstream>
#include <map>

#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/MyRegistry.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"
#include "printing/DailyRep.h"

using namespace transui;

namespace {

// Returns the text untrimmed, so blanks typed in a filter field reach Daily_Filter, whose tests
// for an unset bound are made against blanks.
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void SetText(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }


// The shortest plain form of a number: 1500, 12.5.
std::string Plain(double v) { return QString::number(v, 'g', 15).toStdString(); }

// These texts fill the combo box and are compared with its current text in DailyKeyBoxChange, so
// position matters there: entry 0 is the order used with the view range, and a new entry needs a
// branch of its own.
const char* const kSortKeys[] = {"傳票日期;傳票日張;傳票項號", "科目;傳票日期;傳票日張;傳票項號",
                                 "傳票年月;傳票月張;傳票項號", "摘要"};

// The record filter's bounds, taken when 查詢 is pressed. A bound applies when its text is
// above one blank (the note above two); values compare as text.
struct DailyBounds {
  // The note is a fragment to look for; the other eight form lower and upper pairs, of which
  // either end may be left empty.
  std::string note, acno1, acno2, date1, date2, flow1, flow2, dep1, dep2;
};

// Accepts a row when it belongs to the current pair and passes every bound that is set. As values
// compare as text, an upper account bound of 1101 lets 1101 through but not 110101, because the
// longer text sorts after it.
bool Daily_Filter(db::DataSet& ds, const DailyBounds& b) {
  if (FieldStr(ds, "CoNo") != CurCoNo || FieldStr(ds, "Tp") != CurTp) return false;
  // The fragment may stand anywhere in the note, and upper and lower case count as different.
  if (b.note > "  " && FieldStr(ds, FldNote).find(b.note) == std::string::npos) return false;
  // An entry whose field is empty fails any lower bound that is set, but passes when just the
  // upper one is given, since empty text sorts first.
  auto low = [&](const std::string& bound, const std::string& field) { return !(bound > " ") || FieldStr(ds, field) >= bound; };
  auto high = [&](const std::string& bound, const std::string& field) { return !(bound > " ") || FieldStr(ds, field) <= bound; };
  return low(b.acno1, FldAcNo) && high(b.acno2, FldAcNo) && low(b.date1, FldAcDate) && high(b.date2, FldAcDate) &&
         low(b.flow1, FldFlowNo) && high(b.flow2, FldFlowNo) && low(b.dep1, FldDepNo) && high(b.dep2, FldDepNo);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------

void TTransForm::BuildDailyPage() {
  // Builds the controls and connects them. No data source is attached to the grid here;
  // DailyQryBnClick and DailyEditChkClick do that.
  QWidget* page = Page("DailyTs");
  auto* lay = PageLayout(page);
  lay->setSpacing(3);

  auto* view = new QHBoxLayout;
  lay->addLayout(view);
  // The order of the captions is the order of the cases in Daily_ViewRgClick: 0 no limit, 1 year,
  // 2 month, 3 day, 4 single voucher. Both have to change together.
  Daily_ViewRg = new TsRadioGroup("", {"不 限", "全 年", "某 月", "一 天", "單 張"}, page, 5);
  Daily_ViewRg->setObjectName("Daily_ViewRg");
  Daily_ViewRg->SetItemIndex(0);
  view->addWidget(Daily_ViewRg);
  Daily_YearSe = Spin(page, "Daily_YearSe", 80, 3000);
  Daily_MonthSe = Spin(page, "Daily_MonthSe", 1, 12);
  Daily_DaySe = Spin(page, "Daily_DaySe", 1, 31);
  for (QSpinBox* s : {Daily_YearSe, Daily_MonthSe, Daily_DaySe}) view->addWidget(s);
  view->addWidget(Label(page, "日張"));
  Daily_AcDaynoEd = Edit(page, "Daily_AcDaynoEd", 44);
  Daily_AcDaynoEd->setText("1");
  view->addWidget(Daily_AcDaynoEd);
  view->addSpacing(12);
  view->addWidget(Label(page, "索引排序方式"));
  DailyKeyBox = new QComboBox(page);
  DailyKeyBox->setObjectName("DailyKeyBox");
  for (const char* k : kSortKeys) DailyKeyBox->addItem(QString::fromUtf8(k));
  view->addWidget(DailyKeyBox);
  view->addStretch(1);

  auto* filter = new QHBoxLayout;
  lay->addLayout(filter);
  // Creates one filter field, or two joined by a tilde, and stores them through the references.
  // With bn null the second reference is not touched.
  auto pair = [&](const char* caption, TsEdit*& a, const char* an, TsEdit*& b, const char* bn, int width) {
    filter->addWidget(Label(page, caption));
    a = Edit(page, an, width);
    filter->addWidget(a);
    if (bn) {
      filter->addWidget(Label(page, "~"));
      b = Edit(page, bn, width);
      filter->addWidget(b);
    }
    filter->addSpacing(8);
  };
  // Fills the place of the second field for the note, which has no upper bound; it stays null.
  TsEdit* none = nullptr;
  pair("摘要", Daily_NoteEd, "Daily_NoteEd", none, nullptr, 120);
  pair("科目", Daily_AcnoEd, "Daily_AcnoEd", Daily_Acno2Ed, "Daily_Acno2Ed", 80);
  pair("日期", Daily_DateStartEd, "Daily_DateStartEd", Daily_DateEndEd, "Daily_DateEndEd", 84);
  pair("流量代號", Daily_FlowNo1Ed, "Daily_FlowNo1Ed", Daily_FlowNo2Ed, "Daily_FlowNo2Ed", 80);
  pair("部門", Daily_DepNo1Ed, "Daily_DepNo1Ed", Daily_DepNo2Ed, "Daily_DepNo2Ed", 60);
  // This button and the next share one handler, which tells them apart by the sender: the first
  // sets the filter, the second removes it.
  DailyQryBn = NamedButton(page, "DailyQryBn", "查詢");
  DailyQryBn2 = NamedButton(page, "DailyQryBn2", "還原");
  filter->addWidget(DailyQryBn);
  filter->addWidget(DailyQryBn2);
  filter->addStretch(1);

  auto* tools = new QHBoxLayout;
  lay->addLayout(tools);
  DailyFindAnoBn = NamedButton(page, "DailyFindAnoBn", "尋找母科目");
  DailyRepBn = NamedButton(page, "DailyRepBn", "列印");
  Daily_ExcelBn = NamedButton(page, "Daily_ExcelBn", "Excel");
  Daily_Prn2TextBn = NamedButton(page, "Daily_Prn2TextBn", "存成文字檔");
  DailyEditChk = new QCheckBox(QString::fromUtf8("可修改"), page);
  DailyEditChk->setObjectName("DailyEditChk");
  for (QWidget* w : std::initializer_list<QWidget*>{DailyFindAnoBn, DailyRepBn, Daily_ExcelBn, Daily_Prn2TextBn, DailyEditChk})
    tools->addWidget(w);
  tools->addStretch(1);

  DailyDg = Grid(page, "DailyDg");
  lay->addWidget(DailyDg, 1);
  // A column names its field either through a pointer to one of the shared field names or through
  // a literal, with the other left null. Without a title the field name serves as the caption.
  struct Col {
    const std::string* field;
    const char* literal;
    const char* title;
  };
  const Col cols[] = {{nullptr, "CoNo", nullptr},       {nullptr, "Tp", nullptr},
                      {&FldAcDate, nullptr, nullptr},   {&FldAcDayNo, nullptr, "日張"},
                      {&FldAcItemNo, nullptr, "項號"},  {&FldAcNo, nullptr, nullptr},
                      {&FldAcName, nullptr, nullptr},   {&FldNote, nullptr, nullptr},
                      {&FldDrCr, nullptr, nullptr},     {&FldMny, nullptr, nullptr},
                      {&FldDebitMny, nullptr, nullptr}, {&FldCreditMny, nullptr, nullptr},
                      {nullptr, "Tax", "稅額"},         {&FldRemark, nullptr, nullptr},
                      {&FldIncDec, nullptr, nullptr},   {&FldFlowNo, nullptr, "流量代號"},
                      {&FldFlowName, nullptr, "流量名稱"}, {&FldCe, nullptr, "立沖"},
                      {&FldMnyLeft, nullptr, "未沖金額"}, {&FldBankAccNo, nullptr, nullptr},
                      {nullptr, "沖帳狀況", nullptr},   {&FldMnyTp, nullptr, nullptr},
                      {&FldInputDate, nullptr, nullptr}, {&FldInputTime, nullptr, nullptr},
                      {&FldUser, nullptr, nullptr},     {&FldInputKind, nullptr, nullptr},
                      {&FldRmny, nullptr, nullptr},     {&FldIoDate, nullptr, nullptr},
                      {&FldIoDayNo, nullptr, nullptr},  {&FldIoItemNo, nullptr, nullptr},
                      {&FldAcYm, nullptr, nullptr},     {&FldAcMonNo, nullptr, nullptr},
                      {&FldModDate, nullptr, nullptr},  {&FldModTime, nullptr, nullptr},
                      {&FldModUser, nullptr, nullptr},  {&FldTick, nullptr, nullptr},
                      {nullptr, "出納別", nullptr},     {nullptr, "S1", nullptr},
                      {nullptr, "S2", nullptr},         {nullptr, "S3", nullptr},
                      {nullptr, "S4", nullptr},         {nullptr, "S5", nullptr},
                      {nullptr, "FirmNo", "廠商編號"}, {&FldDepNo, nullptr, "部門編號"}};
  std::vector<TsDbColumn> columns;
  for (const Col& c : cols) {
    TsDbColumn col;
    col.FieldName = c.field ? *c.field : c.literal;
    col.TitleCaption = c.title ? c.title : col.FieldName;
    col.Width = col.FieldName == FldNote || col.FieldName == FldAcName ? 160 : 70;
    columns.push_back(col);
  }
  DailyDg->SetColumns(columns);
  // Matches the unchecked state of DailyEditChk; DailyEditChkClick changes this setting and the
  // selection mode together.
  DailyDg->ReadOnly = true;
  DailyDg->setSelectionBehavior(QAbstractItemView::SelectRows);

  connect(Daily_ViewRg, &TsRadioGroup::Clicked, this, [this](int) { Daily_ViewRgClick(); });
  // A change in any of the three boxes applies the view again, including parts the chosen view
  // does not use, such as the day in a year view.
  for (QSpinBox* s : {Daily_YearSe, Daily_MonthSe, Daily_DaySe})
    connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this] { Daily_YearSeChange(); });
  connect(DailyKeyBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { DailyKeyBoxChange(); });
  OnKeyPress(Daily_DateStartEd, [this](int k) { Daily_DateEdKeyDown(Daily_DateStartEd, k); });
  OnKeyPress(Daily_DateEndEd, [this](int k) { Daily_DateEdKeyDown(Daily_DateEndEd, k); });
  connect(DailyQryBn, &QPushButton::clicked, this, [this] { DailyQryBnClick(DailyQryBn); });
  connect(DailyQryBn2, &QPushButton::clicked, this, [this] { DailyQryBnClick(DailyQryBn2); });
  connect(DailyFindAnoBn, &QPushButton::clicked, this, [this] { DailyFindAnoBnClick(); });
  connect(DailyEditChk, &QCheckBox::clicked, this, [this] { DailyEditChkClick(); });
  connect(DailyRepBn, &QPushButton::clicked, this, [this] { DailyRepBnClick(); });
  connect(Daily_ExcelBn, &QPushButton::clicked, this, [this] { Daily_ExcelBnClick(); });
  connect(Daily_Prn2TextBn, &QPushButton::clicked, this, [this] { Daily_Prn2TextBnClick(); });
  // The key is passed by reference so that DailyDgKeyDown can clear it after handling it.
  DailyDg->OnKeyDown = [this](TsDbGrid&, int& key, Qt::KeyboardModifiers) { DailyDgKeyDown(key); };
}

void TTransForm::Daily_YearSeChange() { Daily_ViewRgClick(); }

// Turns the chosen view into a range on date, day number and item number within the pair. It
// serves the radio group, the spin boxes and the return to the first sort order.
void TTransForm::Daily_ViewRgClick() {
  if (!AcDm) return;
  TsTable& d = AcDm->Daily_;
  // Gives eight characters, which the substr calls below rely on: 2024, 2 and 5 make 20240205. A
  // year of three digits is padded with a blank in front, so the month still begins at the fifth
  // character.
  const std::string date = Format("%4d", Daily_YearSe->value()) + Format("%2.2d", Daily_MonthSe->value()) +
                           Format("%2.2d", Daily_DaySe->value());
  {
    // Without the blocker, setting the first sort order would raise DailyKeyBoxChange, which calls
    // this method again for that order.
    const QSignalBlocker block(DailyKeyBox);
    DailyKeyBox->setCurrentIndex(0);
  }
  // An EAbort ends the attempt without a message; other exceptions are shown.
  try {
    // The range below gives its values in this field order, so the index must be in place before
    // SetRange.
    d.SetIndexFieldNames("Cono;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
    // Compared as text: an empty field, "0" and "05" all sort before "1" and are replaced by it.
    // Text such as "abc" passes this test and becomes 1 through the default of the next statement.
    if (Text(Daily_AcDaynoEd) < "1") SetText(Daily_AcDaynoEd, "1");
    const int dayNo = StrToIntDef(Text(Daily_AcDaynoEd), 1);
    const std::string ym = date.substr(0, 6);
    std::string lo, hi;
    // These day numbers take in a whole day; the single voucher view narrows both to its own
    // number.
    int n1 = 0, n2 = 30000;
    switch (Daily_ViewRg->ItemIndex()) {
      // The bounds are texts to compare with and need not be real dates: for 2024 they are
      // 20240000 and 20241231, which enclose every day of that year.
      case 1: lo = date.substr(0, 4) + "0000", hi = date.substr(0, 4) + "1231"; break;
      // Day 31 serves every month, since a shorter month simply has no entries above its last day.
      // February 2024 runs from 20240200 to 20240231.
      case 2: lo = ym + "00", hi = ym + "31"; break;
      case 3: lo = hi = date; break;
      case 4: lo = hi = date, n1 = n2 = dayNo; break;
      default:
        // No limit means the whole pair, so the method returns before the five-part range below.
        d.OpenIfClosed();
        AcDm->RangeOnPair(d);
        d.First();
        return;
    }
    d.OpenIfClosed();
    const db::Value co(CurCoNo), tp(CurTp);
    // The year and month views start at day number 0 of the lower date and end at 30000 of the
    // upper one. A single voucher has equal dates and equal day numbers, which leaves just the
    // item number open from 0 to 3000.
    d.SetRange({co, tp, db::Value(lo), db::Value(n1), db::Value(0)}, {co, tp, db::Value(hi), db::Value(n2), db::Value(3000)});
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Changes the order of the rows. The first order goes back to the view range; the others list the
// whole pair, because their index does not have the date directly after company and type.
void TTransForm::DailyKeyBoxChange() {
  if (!AcDm) return;
  const std::string key = DailyKeyBox->currentText().toStdString();
  if (key == kSortKeys[0]) {
    Daily_ViewRgClick();
    return;
  }
  TsTable& d = AcDm->Daily_;
  try {
    // The same three fields follow the account or the note, so entries that share one are listed
    // in voucher order.
    const std::string tail = FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo;
    if (key == kSortKeys[1])
      d.SetIndexFieldNames("Cono;Tp;" + FldAcNo + ";" + tail);
    else if (key == kSortKeys[2])
      d.SetIndexFieldNames("Cono;Tp;" + FldAcYm + ";" + FldAcMonNo + ";" + FldAcItemNo);
    else if (key == kSortKeys[3])
      d.SetIndexFieldNames("Cono;Tp;" + FldNote + ";" + tail);
    else
      d.SetIndexFieldNames("");
    d.OpenIfClosed();
    // The pair's two fields lead the index in the three orders handled above, so a range on the
    // pair fits them all. The index has to be set before it.
    AcDm->RangeOnPair(d);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Enter checks the date and shows it in the form CheckDate gives back. A refused text stays as
// typed, so the user can correct it.
void TTransForm::Daily_DateEdKeyDown(TsEdit* sender, int key) {
  if (key != Qt::Key_Return) return;
  std::string text = Text(sender);
  if (CheckDate(text, true)) SetText(sender, text);
}

// Serves both buttons. The dates are checked before anything is changed, so a refused one leaves
// the present listing and filter as they are.
void TTransForm::DailyQryBnClick(QObject* sender) {
  if (!AcDm) return;
  DailyBounds b;
  for (auto [edit, bound] : {std::pair{Daily_DateStartEd, &b.date1}, {Daily_DateEndEd, &b.date2}}) {
    std::string text = Text(edit);
    // A blank date is no error: its bound stays empty, and Daily_Filter then ignores it.
    if (Trim(text).empty()) continue;
    if (!CheckDate(text, true)) return;
    SetText(edit, text);
    *bound = text;
  }
  b.note = Text(Daily_NoteEd);
  b.acno1 = Text(Daily_AcnoEd), b.acno2 = Text(Daily_Acno2Ed);
  b.flow1 = Text(Daily_FlowNo1Ed), b.flow2 = Text(Daily_FlowNo2Ed);
  b.dep1 = Text(Daily_DepNo1Ed), b.dep2 = Text(Daily_DepNo2Ed);
  TsTable& d = AcDm->Daily_;
  db::DataSource& ds = AcDm->DailyDs;
  // Keeps the grid from following while the table is closed, given another filter and opened
  // again. Each way out after this point must enable the source again.
  ds.SetEnabled(false);
  try {
    d.Close();
    ds.SetDataSet(&d);
    DailyDg->SetDataSource(&ds);
    if (sender == DailyQryBn) {
      // The bounds are captured by value because the filter is called long after this method has
      // returned. Text typed into the fields later has no effect until 查詢 is pressed again.
      d.OnFilterRecord = [b](db::DataSet& set, bool& accept) { accept = Daily_Filter(set, b); };
      d.SetFiltered(true);
    } else {
      // 還原 drops the filter but leaves the texts in the fields, so 查詢 can apply them again.
      d.OnFilterRecord = nullptr;
      d.SetFiltered(false);
    }
    d.Open();
    // The range covers the whole pair, so a query searches all its periods and not just the one
    // chosen in Daily_ViewRg.
    AcDm->RangeOnPair(d);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ds.SetEnabled(true);
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  ds.SetEnabled(true);
}

// Opens the voucher of the current entry on the ChkrTs page, with the cursor on the same item.
// Other keys pass through unchanged, and so does Enter when the list is closed or empty.
void TTransForm::DailyDgKeyDown(int& key) {
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !AcDm) return;
  TsTable& d = AcDm->Daily_;
  if (!d.Active() || d.IsEmpty()) return;
  // The entry's three numbers are copied first, so the searches below do not depend on where the
  // journal's cursor stands after the page change.
  const std::string date = FieldStr(d, FldAcDate);
  const int64_t dayNo = d.FieldByName(FldAcDayNo).AsInteger();
  const int64_t itemNo = d.FieldByName(FldAcItemNo).AsInteger();
  // Clearing the key marks it as used, so the grid does not act on it as well.
  key = 0;
  Pgc->setCurrentWidget(Page("ChkrTs"));
  SetText(TransDayEd, date);
  // Calls the day field's own handler as if Enter had been pressed there, so the day is loaded the
  // same way as by hand. This has to come before the searches, which walk the rows of that day.
  TransDayEdKeyDown(TransDayEd, Qt::Key_Return);
  TsTable& ac = AcDm->Ac_;
  // The voucher is looked up by its day number first, then the entry by its item number. A number
  // that is not found leaves that table's cursor at the end.
  for (ac.First(); !ac.Eof() && ac.FieldByName(FldAcDayNo).AsInteger() != dayNo;) ac.Next();
  TsTable& e = AcDm->AcChkr_;
  for (e.First(); !e.Eof() && e.FieldByName(FldAcItemNo).AsInteger() != itemNo;) e.Next();
}

// Moves the journal's cursor forward from the current row to the first entry whose account has
// FldCanInput "0". As the current row is tested too, the search stays put while the cursor is on
// such an entry. If there is none the cursor ends at the last position.
void TTransForm::DailyFindAnoBnClick() {
  if (!AcDm) return;
  TsTable& d = AcDm->Daily_;
  TsTable& ano = AcDm->AnoF_;
  if (!d.Active()) return;
  // The grid stands still during the search; both ways out below enable it again.
  d.DisableControls();
  try {
    ano.OpenIfClosed();
    std::string previous;
    bool first = true;
    for (; !d.Eof(); d.Next()) {
      const std::string acNo = FieldStr(d, FldAcNo);
      // Neighbouring entries with the same account need one look-up, which saves most when the
      // list is sorted by account. The flag keeps a first row with an empty account from being
      // taken for a repeat of the initial empty text.
      if (!first && acNo == previous) continue;
      first = false;
      previous = acNo;
      if (ano.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(acNo)}) && FieldStr(ano, FldCanInput) == "0") break;
    }
  } catch (const std::exception& e) {
    d.EnableControls();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  d.EnableControls();
}

// Attaches the grid to Daily_ and switches between reading and editing. It does not open the
// table.
void TTransForm::DailyEditChkClick() {
  if (AcDm) {
    AcDm->DailyDs.SetDataSet(&AcDm->Daily_);
    DailyDg->SetDataSource(&AcDm->DailyDs);
  }
  const bool edit = DailyEditChk->isChecked();
  DailyDg->ReadOnly = !edit;
  // Editing works on a single cell, while reading selects the whole row.
  DailyDg->setSelectionBehavior(edit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

// ---------------------------------------------------------------------------------------
// Print
// ---------------------------------------------------------------------------------------

void TTransForm::DailyRepBnClick() {
  if (!AcDm) return;
  printing::TDailyRepOptions o;
  o.coNo = CurCoNo;
  o.tp = CurTp;
  o.font = ReportFontOf(DailyDg->GridFont());
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + "RepTp_Trans=[" + RepTp_Trans + "]"));
  // Variant C asks for the first page number and takes the note width from the settings; the other
  // variants start at page 1.
  o.variantC = RepTp_Trans == "C";
  if (!o.variantC) {
    RepStartPageNo = 1;
  } else {
    setWindowTitle(QString::fromStdString("RepTp_Trans=[" + RepTp_Trans + "][望海苑]"));
    const auto answer = ui::Dialogs().Input("日記帳 頁次", "頁次起始值 ", "0");
    // Cancelling ends the method before the report object is made or the table opened.
    if (!answer) return;
    // An answer that is no number starts the numbering at 0, the same as the value offered.
    RepStartPageNo = StrToIntDef(Trim(*answer), 0);
    // A missing entry and one that cannot be read as a number both lead to a width of 69.
    if (BaseDm) o.noteWidthMm = SafeStrToFloat(BaseDm->Inif.ReadString("DailyRep", "Note_Width_mm", "69"), 69);
    DailyRepNeedFoot = false;
  }
  o.startPageNo = RepStartPageNo;
  RepPageNo = RepStartPageNo;
  TsTable& d = AcDm->Daily_;
  d.OpenIfClosed();
  DailyRep = std::make_shared<printing::TDailyRep>(d, o);
  // The named object stays alive until the method returns and so covers the whole preview or
  // print; an unnamed one would end with this statement.
  const printing::UsingRepHost host(this);
  // Keeps the grid from following the cursor while the report runs. The error path enables the
  // controls itself, since no guard does it here.
  d.DisableControls();
  try {
    DailyRep->PrintOrPreview(this);
  } catch (const std::exception& e) {
    d.EnableControls();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  d.First();
  d.EnableControls();
}

// ---------------------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------------------

void TTransForm::GetFirmFullName(const std::string& firmNo, std::string& fullName) {
  // Cleared first, so a failed query or a missing module gives an empty name and not whatever the
  // caller had in the string.
  fullName.clear();
  if (!AcDm) return;
  TsQuery& q = AcDm->Q8_;
  if (q.OpenSql("select FullName from Firm where FirmNo = :FirmNo order by FirmNo", {db::Value(firmNo)}))
    fullName = q.FieldByName("FullName").AsString();
  q.Close();
}

// Writes the rows of the journal as it is now ranged and filtered to a workbook or a CSV file,
// depending on the format chosen in ExcelRg. Without that control nothing happens.
void TTransForm::Daily_ExcelBnClick() {
  if (!AcDm || !ExcelRg) return;
  TExportSheet sheet(ExcelRg->CurrentText());
  const std::string base = QDir::currentPath().toStdString() + "/" + CoName + "_會計日記帳_" + Trim(TodayYmd);
  const std::string xlsName = base + ".xlsx", csvName = base + ".csv";
  setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] " + "產生 Excel : " + xlsName));
  std::string fileName = csvName;
  // A CSV goes straight to the proposed name in the current directory. For a workbook the user
  // confirms or changes the name, and cancelling ends the export.
  if (!sheet.IsCsv()) {
    if (!BaseDm) return;
    BaseDm->SaveFileBox.FileName = xlsName;
    if (!BaseDm->SaveFileBox.Execute()) return;
    fileName = BaseDm->SaveFileBox.FileName;
  }
  // The period in the title is the text of the two filter fields, whether or not 查詢 was pressed
  // after they were filled in.
  const std::string title =
      RepTitle + "   會計日記帳   " + Text(Daily_DateStartEd) + "~" + Text(Daily_DateEndEd);
  const std::string second = "單位名稱 : " + CoName + "  產生日期 : " + TodayYmd + " ";
  // These 27 headings stand in the order of the 27 values written for a row below. A column added
  // or moved has to change in both places, and in the widths by letter.
  static const char* const headers[] = {"傳票日期", "傳票日張", "傳票項號", "科目",     "科目名稱", "摘要",     "借方金額",
                                        "貸方金額", "增減",     "餘額",     "備註",     "出納別",   "金額別",   "憑單日期",
                                        "憑單日張", "憑單項號", "S1",       "S2",       "S3",       "S4",       "S5",
                                        "廠商編號", "廠商全銜", "傳票月張", "流量代號", "流量名稱", "部門編號"};
  if (!sheet.Open(fileName)) return;
  // Widths are set when there is a workbook object; without one this part is skipped.
  if (TExcelFile* x = sheet.Excel()) {
    struct W {
      const char* from;
      const char* to;
      double width;
    };
    for (const W& w : {W{"A", "D", 10}, W{"E", "E", 30}, W{"F", "F", 40}, W{"G", "I", 10}, W{"J", "K", 30},
                       W{"L", "P", 10}, W{"Q", "U", 30}, W{"V", "Z", 32}})
      for (char c = w.from[0]; c <= w.to[0]; ++c) x->SetColumnWidth(std::string(1, c), w.width);
    // The loop above steps through single letters and ends at Z, so the 27th column is set on its
    // own.
    x->SetColumnWidth("AA", 32);
  }
  sheet.Titles(title, second);
  sheet.Headers(std::vector<std::string>(std::begin(headers), std::end(headers)));

  TsTable& d = AcDm->Daily_;
  d.OpenIfClosed();
  TJobGuard guard(this, "Excel");
  d.DisableControls();
  // Puts the cursor on the first row and the grid back on when the guard ends, including when
  // writing a row throws.
  guard.OnExit([&d] {
    d.First();
    d.EnableControls();
  });
  std::map<std::string, std::string> fullNames;  // vendor numbers repeat; one look-up each
  using V = TExportSheet::Value;
  for (d.First(); !d.Eof(); d.Next()) {
    const double mny = FieldNum(d, FldMny);
    const bool debit = AcIsDebitSide(FieldStr(d, FldDrCr));
    const std::string firmNo = FieldStr(d, "FirmNo");
    std::string fullName;
    if (!firmNo.empty()) {
      auto it = fullNames.find(firmNo);
      if (it == fullNames.end()) {
        GetFirmFullName(firmNo, fullName);
        // A vendor without a name is stored as well, so its empty result is not queried again.
        fullNames.emplace(firmNo, fullName);
      } else {
        fullName = it->second;
      }
    }
    const std::string amount = FormatMoney(mny, RoundMnyd);
    // The amount goes under debit or credit according to the entry's side, with "0" in the other:
    // a debit of 1500 fills the seventh column and puts 0 in the eighth. The extra false is given
    // for day, item and month numbers and amounts, and left out for the text columns.
    sheet.Row({V{FieldStr(d, FldAcDate)}, V{FieldInt(d, FldAcDayNo), false}, V{FieldInt(d, FldAcItemNo), false}, V{FieldStr(d, FldAcNo)},
               V{FieldStr(d, FldAcName)}, V{FieldStr(d, FldNote)}, V{debit ? amount : "0", false}, V{debit ? "0" : amount, false},
               V{FieldStr(d, FldIncDec)}, V{FormatMoney(FieldNum(d, FldRmny), RoundMnyd), false}, V{FieldStr(d, FldRemark)},
               V{FieldStr(d, "出納別")}, V{FieldStr(d, FldMnyTp)}, V{FieldStr(d, FldIoDate)}, V{FieldInt(d, FldIoDayNo), false},
               V{FieldInt(d, FldIoItemNo), false}, V{FieldStr(d, "S1")}, V{FieldStr(d, "S2")}, V{FieldStr(d, "S3")}, V{FieldStr(d, "S4")},
               V{FieldStr(d, "S5")}, V{firmNo}, V{fullName}, V{FieldInt(d, FldAcMonNo), false}, V{FieldStr(d, FldFlowNo)},
               V{FieldStr(d, FldFlowName)}, V{FieldStr(d, FldDepNo)}});
    guard.Progress(std::to_string(sheet.RowsWritten()));
  }
  // Close is part of writing the file, so the message of completion depends on its result.
  if (!sheet.Close()) return;
  ui::Dialogs().Message(fileName + " 完成");
}

// Writes the lines as Big5, replacing an existing file. On failure it tells the user itself how
// far it got, so a caller need not report again.
bool TTransForm::WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines) {
  // Binary mode keeps the line ends as written; in text mode Windows would turn the added line
  // feed into a second carriage return and line feed pair.
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  size_t written = 0;
  if (out) {
    for (const std::string& line : lines) {
      out << codec::Utf8ToBig5(line) << "\r\n";
      // Tested before counting, so the line that failed is not included.
      if (!out) break;
      ++written;
    }
    // Buffered data may reach the disk at closing, and a failure there sets the stream's error
    // state. The test below therefore comes after it.
    out.close();
  }
  if (out && written == lines.size()) return true;
  // With a heading and ten rows, a failure at the sixth line gives five written lines and reports
  // 4 rows. The test for zero keeps the unsigned value from wrapping when not even the heading was
  // written.
  const size_t dataLines = written > 0 ? written - 1 : 0;  // the heading line is not counted
  ui::Dialogs().Message("無法寫入檔案 " + fileName + " , 已寫入 " + std::to_string(dataLines) + " 筆", "",
                        ui::MsgKind::Error);
  return false;
}

// Collects the listed rows as lines joined by semicolons and writes them in one go at the end.
// Cancelling the name leaves the table alone.
void TTransForm::Daily_Prn2TextBnClick() {
  if (!AcDm) return;
  const auto name = ui::Dialogs().Input("存成文字檔", "請指定檔名 ", "日記帳.Txt");
  if (!name) return;
  TsTable& d = AcDm->Daily_;
  d.OpenIfClosed();
  // The heading is the first line, which WriteTextLines takes into account in its row count. Its
  // 13 names follow the order of the fields joined below; 收據號碼 is filled from FldRemark.
  std::vector<std::string> lines{"傳票日期;傳票日張;傳票項號;科目;科目名稱;摘要;收據號碼;借貸方;金額;立沖;未沖金額;傳票年月;傳票月張"};
  {
    // The inner block ends the guard before the file is written, so the grid is enabled and back
    // on the first row when an error message appears.
    TJobGuard guard(this, "存成文字檔");
    d.DisableControls();
    guard.OnExit([&d] {
      d.First();
      d.EnableControls();
    });
    for (d.First(); !d.Eof(); d.Next()) {
      // Amounts go through Plain, without the rounding setting the workbook export passes to
      // FormatMoney, so 12.5 is written as 12.5.
      lines.push_back(FieldStr(d, FldAcDate) + ";" + FieldInt(d, FldAcDayNo) + ";" + FieldInt(d, FldAcItemNo) + ";" + FieldStr(d, FldAcNo) +
                      ";" + FieldStr(d, FldAcName) + ";" + FieldStr(d, FldNote) + ";" + FieldStr(d, FldRemark) + ";" +
                      FieldStr(d, FldDrCr) + ";" + Plain(FieldNum(d, FldMny)) + ";" + FieldStr(d, FldCe) + ";" +
                      Plain(FieldNum(d, FldMnyLeft)) + ";" + FieldStr(d, FldAcYm) + ";" + FieldInt(d, FldAcMonNo));
      // One is taken off for the heading, so the progress shows the number of entries.
      guard.Progress(std::to_string(lines.size() - 1));
    }
  }
  WriteTextLines(*name, lines);
}
