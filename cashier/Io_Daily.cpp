// The journal page 日記帳 (IoDayTs): the cashier lines of the pair in the module's journal
// table IoDaily_, narrowed by a record filter, sorted by one of two keys, editable when
// unlocked (the module's journal rules then keep each line inside a voucher header and its
// totals right), summed on screen, printed with the columns the user chooses and exported.
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/Io.h"
#include "foundation/cbn.h"
#include "cashier/IoDailyCriteria.h"
#include "data/DmUnit.h"
#include "data/Pickers.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"
#include "printing/IoDailyRep.h"
#include "printing/RepHost.h"

namespace {

// The two arrays run in parallel: entry i of kKeyItems is what the user reads, entry i of
// kKeyIndexes is the index it selects. Both indexes begin with Cono;Tp because RangeOnPair has to
// narrow the table to the pair whichever key is chosen. A new key needs an entry in both arrays
// and in the Keys list of IoChkrKeyBox.
const char* const kKeyItems[] = {"憑單日期;憑單日張;憑單項號", "科目;憑單日期;憑單日張;憑單項號"};
const char* const kKeyIndexes[] = {"Cono;Tp;憑單日期;憑單日張;憑單項號", "Cono;Tp;科目;憑單日期;憑單日張;憑單項號"};

// The parent widget owns the returned edit, as Qt does for children, so nothing here is deleted by
// hand. The same holds for the two helpers below.
TsEdit* NamedEdit(QWidget* parent, const char* name, int width) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setFixedWidth(width);
  return e;
}
QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}
QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

// Builds the page in three rows of controls with the navigator and grid beneath, and stores each
// control in its member for the handlers. The signals are connected last, after the controls have
// their starting values. The page can be built without Dm; it then has no data behind the grid,
// and the handlers that need Dm return at once.
void TIoForm::BuildIoDailyPage() {
  QWidget* page = Page("IoDayTs");
  auto* lay = new QVBoxLayout(page);
  lay->setSpacing(3);

  auto* row1 = new QHBoxLayout;
  lay->addLayout(row1);
  row1->addWidget(Caption(page, "憑單日期"));
  IoDaily_DateEd = NamedEdit(page, "IoDaily_DateEd", 84);
  row1->addWidget(IoDaily_DateEd);
  row1->addWidget(Caption(page, "~"));
  IoDaily_Date2Ed = NamedEdit(page, "IoDaily_Date2Ed", 84);
  row1->addWidget(IoDaily_Date2Ed);
  IoDailyRg = new TsRadioGroup("", {"收", "支", "轉", "全"}, page, 4);
  IoDailyRg->setObjectName("IoDailyRg");
  IoDailyRg->SetItemIndex(0);
  row1->addWidget(IoDailyRg);
  row1->addWidget(Caption(page, "金額別"));
  IoDaily_MnyTpBox = new QComboBox(page);
  IoDaily_MnyTpBox->setObjectName("IoDaily_MnyTpBox");
  // The criteria take the entry's text, not its position, so the wording here is what reaches the
  // filter. The blank first entry is the one shown at the start.
  for (const char* k : {"", "現收", "帳入", "票收", "兌收", "廢收", "退收", "------", "現付", "帳出", "票付", "兌付", "廢付",
                        "退付", ""})
    IoDaily_MnyTpBox->addItem(QString::fromUtf8(k));
  row1->addWidget(IoDaily_MnyTpBox);
  row1->addWidget(Caption(page, "科目"));
  IoDaily_AcNoEd = NamedEdit(page, "IoDaily_AcNoEd", 80);
  row1->addWidget(IoDaily_AcNoEd);
  row1->addWidget(Caption(page, "~"));
  IoDaily_AcNo2Ed = NamedEdit(page, "IoDaily_AcNo2Ed", 80);
  row1->addWidget(IoDaily_AcNo2Ed);
  row1->addWidget(Caption(page, "流量代號"));
  IoDaily_FlowNoEd = NamedEdit(page, "IoDaily_FlowNoEd", 80);
  row1->addWidget(IoDaily_FlowNoEd);
  row1->addWidget(Caption(page, "~"));
  IoDaily_FlowNo2Ed = NamedEdit(page, "IoDaily_FlowNo2Ed", 80);
  row1->addWidget(IoDaily_FlowNo2Ed);
  row1->addStretch(1);
  Cbn6 = HelpButton(page, "Cbn6", "出納日記帳");
  row1->addWidget(Cbn6);

  auto* row2 = new QHBoxLayout;
  lay->addLayout(row2);
  row2->addWidget(Caption(page, "廠商"));
  IoDaily_FirmEd = NamedEdit(page, "IoDaily_FirmEd", 120);
  row2->addWidget(IoDaily_FirmEd);
  row2->addWidget(Caption(page, "摘要"));
  IoDaily_NoteEd = NamedEdit(page, "IoDaily_NoteEd", 160);
  row2->addWidget(IoDaily_NoteEd);
  IoDaily_QryBn = NamedButton(page, "IoDaily_QryBn", "查 詢");
  IoDaily_unQryBn = NamedButton(page, "IoDaily_unQryBn", "還 原");
  row2->addWidget(IoDaily_QryBn);
  row2->addWidget(IoDaily_unQryBn);
  IoChkrKeyBox = new TsComboBox(page);
  IoChkrKeyBox->setObjectName("IoChkrKeyBox");
  for (const char* k : kKeyItems) IoChkrKeyBox->addItem(QString::fromUtf8(k));
  IoChkrKeyBox->Keys = {kKeyIndexes[0], kKeyIndexes[1]};
  IoChkrKeyBox->setPlaceholderText("請選擇鍵值");
  // Adding the first item to an empty combo box selects it, so the selection is taken back here.
  // The placeholder then shows, and the table keeps the index it already has until the user picks
  // a key.
  IoChkrKeyBox->setCurrentIndex(-1);
  row2->addWidget(IoChkrKeyBox);
  IoDailyEditChk = new QCheckBox("可修改", page);
  IoDailyEditChk->setObjectName("IoDailyEditChk");
  row2->addWidget(IoDailyEditChk);
  TestMnyBn = NamedButton(page, "TestMnyBn", "畫面金額試算");
  row2->addWidget(TestMnyBn);
  // The label pointer is passed by reference so that the helper fills the member itself, which
  // TestMnyBnClick later writes to.
  auto money = [&](QLabel*& lb, const char* name, const char* caption) {
    row2->addWidget(Caption(page, caption));
    lb = new QLabel("0", page);
    lb->setObjectName(name);
    lb->setMinimumWidth(90);
    lb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb->setFrameShape(QFrame::Panel);
    lb->setFrameShadow(QFrame::Sunken);
    row2->addWidget(lb);
  };
  money(AddMnyLb, "AddMnyLb", "增加");
  money(SubMnyLb, "SubMnyLb", "減少");
  money(SumMnyLb, "SumMnyLb", "合計");
  row2->addStretch(1);

  auto* row3 = new QHBoxLayout;
  lay->addLayout(row3);
  IoDailyRepBn = NamedButton(page, "IoDailyRepBn", "列 印");
  row3->addWidget(IoDailyRepBn);
  // Each entry holds the addresses of two members, so one loop can create the check box and its
  // width box together. The order of the entries is the order on screen, and IoDailyRepOptions
  // lists the same members in the same order.
  struct Opt {
    QCheckBox** chk;
    const char* chkName;
    const char* caption;
    TsEdit** width;
    const char* widthName;
    const char* def;
  };
  const Opt opts[] = {
      {&IoDailyRep_AcNoChk, "IoDailyRep_AcNoChk", "印出科目", &IoDailyRep_AcNo_WidthEd, "IoDailyRep_AcNo_WidthEd", "50"},
      {&IoDailyRep_AcNameChk, "IoDailyRep_AcNameChk", "印出科目名稱", &IoDailyRep_AcName_WidthEd,
       "IoDailyRep_AcName_WidthEd", "110"},
      {&IoDailyRep_NoteChk, "IoDailyRep_NoteChk", "印出摘要", &IoDailyRep_Note_WidthEd, "IoDailyRep_Note_WidthEd", "165"},
      {&IoDailyRep_MnyChk, "IoDailyRep_MnyChk", "印出金額", &IoDailyRep_Mny_WidthEd, "IoDailyRep_Mny_WidthEd", "71"},
      {&IoDailyRep_CustomerChk, "IoDailyRep_CustomerChk", "印出客戶", &IoDailyRep_Customer_WidthEd,
       "IoDailyRep_Customer_WidthEd", "43"},
      {&IoDailyRep_BankAccountChk, "IoDailyRep_BankAccountChk", "印出銀行帳號", &IoDailyRep_BankAccount_WidthEd,
       "IoDailyRep_BankAccount_WidthEd", "61"},
      {&IoDailyRep_RmnyChk, "IoDailyRep_RmnyChk", "印出餘額", &IoDailyRep_Rmny_WidthEd, "IoDailyRep_Rmny_WidthEd", "70"}};
  for (const Opt& o : opts) {
    *o.chk = new QCheckBox(QString::fromUtf8(o.caption), page);
    (*o.chk)->setObjectName(o.chkName);
    (*o.chk)->setChecked(true);
    *o.width = NamedEdit(page, o.widthName, 36);
    (*o.width)->setText(o.def);
    row3->addWidget(*o.chk);
    row3->addWidget(*o.width);
  }
  IoDaily_ExcelBn = NamedButton(page, "IoDaily_ExcelBn", "Excel");
  row3->addWidget(IoDaily_ExcelBn);
  row3->addStretch(1);

  IoDailyDn = new TsDbNavigator(page);
  IoDailyDn->setObjectName("IoDailyDn");
  for (int b = 0; b < TsDbNavigator::kButtons; ++b) {
    using N = TsDbNavigator;
    // Only insert, delete, post and cancel stay visible; moving between rows is left to the grid.
    IoDailyDn->ButtonAt(static_cast<N::Button>(b))
        ->setVisible(b == N::nbInsert || b == N::nbDelete || b == N::nbPost || b == N::nbCancel);
  }
  lay->addWidget(IoDailyDn);
  IoDailyDg = new TsDbGrid(page);
  IoDailyDg->setObjectName("IoDailyDg");
  lay->addWidget(IoDailyDg, 1);
  // A null title means the field name itself serves as the heading. Only fields whose name differs
  // from the wanted heading carry a second text, such as FlowNo shown as 流量代號.
  const std::pair<const char*, const char*> cols[] = {
      {"憑單日期", nullptr}, {"憑單日張", nullptr}, {"憑單項號", nullptr}, {"出納別", nullptr},
      {"金額別", nullptr},   {"增減", nullptr},     {"金額", nullptr},     {"科目", nullptr},
      {"科目名稱", nullptr}, {"摘要", nullptr},     {"借貸", nullptr},     {"餘額", nullptr},
      {"廠商", nullptr},     {"廠商編號", nullptr}, {"沖帳狀況", nullptr}, {"輸入日期", nullptr},
      {"輸入時間", nullptr}, {"輸入別", nullptr},   {"轉出納", nullptr},   {"FlowNo", "流量代號"},
      {"FlowName", "流量名稱"}, {"銀行帳號", nullptr}, {"使用者", nullptr}, {"備註", nullptr},
      {"傳票日期", nullptr}, {"傳票日張", nullptr}, {"傳票項號", nullptr}, {"Amt", "數量"},
      {"Price", "單價"},     {"Amt", "數量"},       {"CustomNo", "客戶編號"}, {"Custom", "客戶"}};
  std::vector<TsDbColumn> columns;
  for (auto [field, title] : cols) {
    TsDbColumn c;
    c.FieldName = field;
    c.TitleCaption = title ? title : field;
    const std::string f = field;
    c.Width = f == "摘要" || f == "科目名稱" ? 160 : f == "廠商" || f == "FlowName" || f == "Custom" ? 100 : 64;
    columns.push_back(c);
  }
  IoDailyDg->SetColumns(columns);
  // The grid starts locked with whole rows selected, which matches the unticked 可修改 box.
  // IoDailyEditChkClick changes both settings together.
  IoDailyDg->ReadOnly = true;
  IoDailyDg->setSelectionBehavior(QAbstractItemView::SelectRows);
  if (Dm) {
    IoDailyDn->SetDataSource(&Dm->IoDailyDs);
    IoDailyDg->SetDataSource(&Dm->IoDailyDs);
  }
  IoDailyDg->OnCellAttr = [](TsDbGrid& g, const TsDbColumn&, TsCellCanvas& c, const TsCellState& st) {
    IoDailyDgDrawColumnCell(g, c, st);
  };

  // Connecting only now matters: filling IoDaily_MnyTpBox moves its index from -1 to 0, and with
  // the signal already connected that would reopen the journal while the page is half built.
  connect(IoDailyRg, &TsRadioGroup::Clicked, this, [this](int) { IoDailyRgClick(); });
  connect(IoDaily_MnyTpBox, &QComboBox::currentIndexChanged, this, [this](int) { IoDaily_MnyTpBoxChange(); });
  connect(IoDaily_QryBn, &QPushButton::clicked, this, [this] { IoDaily_QryBnClick(IoDaily_QryBn); });
  connect(IoDaily_unQryBn, &QPushButton::clicked, this, [this] { IoDaily_QryBnClick(IoDaily_unQryBn); });
  connect(IoChkrKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { IoChkrKeyBoxChange(); });
  connect(IoDailyEditChk, &QCheckBox::clicked, this, [this] { IoDailyEditChkClick(); });
  connect(TestMnyBn, &QPushButton::clicked, this, [this] { TestMnyBnClick(); });
  connect(IoDailyRepBn, &QPushButton::clicked, this, [this] { IoDailyRepBnClick(); });
  connect(IoDaily_ExcelBn, &QPushButton::clicked, this, [this] { IoDaily_ExcelBnClick(); });
}

// Tints every line of the current voucher, not just the current line: a row matches on date and
// day number, and the item number is ignored. With the cursor on item 2 of a three-line voucher,
// all three rows are coloured. A day number that cannot be read counts as -1.
void TIoForm::IoDailyDgDrawColumnCell(TsDbGrid& g, TsCellCanvas& c, const TsCellState& st) {
  auto* model = qobject_cast<TsDbGridModel*>(g.model());
  if (!model) return;
  const bool current = model->RowValue(st.Row, FldIoDate) == CurIoDailyDate &&
                       StrToIntDef(model->RowValue(st.Row, FldIoDayNo), -1) == CurIoDailyDayNo;
  c.Brush = current ? QColor(240, 202, 166) : QColor(Qt::white);
  c.FontColor = Qt::black;
}

// Called for each record while the filter is on. Without criteria every record passes.
void TIoForm::IoDaily_Filter(db::DataSet& ds, bool& accept) {
  accept = !ioDailyCriteria_ || ioDailyCriteria_->Accept(ds);
}

// Copies the controls into a fresh object, so the filter works on a fixed snapshot. Text typed
// afterwards has no effect until the journal is reopened with the filter on.
void TIoForm::IoDaily_TakeCriteria() {
  auto c = std::make_shared<TIoDailyCriteria>();
  c->type = IoDailyRg->CurrentText();
  c->mnyTp = IoDaily_MnyTpBox->currentText().toStdString();
  c->note = Text(IoDaily_NoteEd);
  c->firm = Text(IoDaily_FirmEd);
  c->acNo1 = Text(IoDaily_AcNoEd), c->acNo2 = Text(IoDaily_AcNo2Ed);
  c->flow1 = Text(IoDaily_FlowNoEd), c->flow2 = Text(IoDaily_FlowNo2Ed);
  c->date1 = Text(IoDaily_DateEd), c->date2 = Text(IoDaily_Date2Ed);
  // If the case check box does not exist, the note search is case sensitive.
  c->noteCaseSensitive = !IoDaily_Note_CsChk || IoDaily_Note_CsChk->isChecked();
  ioDailyCriteria_ = std::move(c);
}

// Reopens the journal on the pair with the filter on (install) or off.
void TIoForm::IoDaily_Reopen(bool install) {
  TsTable& d = Dm->IoDaily_;
  db::DataSource& ds = Dm->IoDailyDs;
  try {
    // The filter is switched off and the table closed before the criteria are replaced, so no
    // record is tested against a half-changed filter.
    d.SetFiltered(false);
    d.Close();
    ds.SetDataSet(&d);
    IoDailyDg->SetDataSource(&ds);
    if (install) {
      IoDaily_TakeCriteria();
      d.OnFilterRecord = [this](db::DataSet& set, bool& accept) { IoDaily_Filter(set, accept); };
      // The handler and the flag are set while the table is still closed, so the filter already
      // applies when Open reads the first rows.
      d.SetFiltered(true);
    } else {
      d.OnFilterRecord = nullptr;
    }
    d.Open();
    // The range comes after Open, the same order Wire uses for the tables it ranges on the pair.
    TDm::RangeOnPair(d);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Takes all the criteria again, not only the type, so text waiting in the other boxes takes effect
// as well.
void TIoForm::IoDailyRgClick() {
  if (!Dm) return;
  IoDaily_Reopen(true);
}

void TIoForm::IoDaily_MnyTpBoxChange() { IoDailyRgClick(); }

// Serves both the query and the restore button. The dates are checked first, and a bad one stops
// the method before the journal is touched, so the rows on screen stay as they were.
void TIoForm::IoDaily_QryBnClick(QObject* sender) {
  if (!Dm) return;
  for (TsEdit* e : {IoDaily_DateEd, IoDaily_Date2Ed}) {
    std::string text = Text(e);
    // An empty box or a single blank is not greater than " " and is skipped, which leaves that end
    // of the date range unset. Longer text is checked and written back to the box.
    if (!(text > " ")) continue;
    if (!CheckDate(text, true)) return;
    e->setText(QString::fromStdString(text));
  }
  // Only the query button installs the filter. The restore button removes it but leaves the texts
  // in the boxes.
  IoDaily_Reopen(sender == IoDaily_QryBn);
}

void TIoForm::IoChkrKeyBoxChange() {
  if (!Dm || IoChkrKeyBox->currentIndex() < 0) return;
  TsTable& d = Dm->IoDaily_;
  try {
    d.SetIndexFieldNames(IoChkrKeyBox->CurrentKey());
    // The pair range is applied again for the newly chosen index. A closed table only takes the
    // index; IoDaily_Reopen sets the range when it opens.
    if (d.Active()) TDm::RangeOnPair(d);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Read-only state, edit triggers and selection mode change together: single cells while editing,
// whole rows while only reading.
void TIoForm::IoDailyEditChkClick() {
  if (Dm) {
    IoDailyDg->SetDataSource(&Dm->IoDailyDs);
    Dm->IoDailyDs.SetDataSet(&Dm->IoDaily_);
  }
  const bool edit = IoDailyEditChk->isChecked();
  IoDailyDg->ReadOnly = !edit;
  IoDailyDg->setEditTriggers(edit ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  IoDailyDg->setSelectionBehavior(edit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

// Adds up the rows the table currently yields, so the filter and the pair range decide what is
// counted.
void TIoForm::TestMnyBnClick() {
  if (!Dm) return;
  TsTable& d = Dm->IoDaily_;
  if (!d.Active()) return;
  TJobGuard guard(this, "畫面金額試算");
  if (!guard.Started()) return;
  RulesOn = false;
  db::DataSource& ds = Dm->IoDailyDs;
  ds.SetEnabled(false);
  // Registered before the walk starts, so the data source is enabled again on the early return
  // after an error too.
  guard.OnExit([&ds] { ds.SetEnabled(true); });
  double add = 0, sub = 0;
  long n = 0;
  try {
    d.Refresh();
    for (d.First(); !d.Eof(); d.Next()) {
      // Lines marked "----" are left out. Of the rest, "+" goes to the increase and any other sign
      // to the decrease: +500, -200 and a "----" line of 900 give 500, 200 and a total of 300.
      if (d.FieldByName(FldMnyTp).AsString() != "----") {
        const double mny = d.FieldByName(FldMny).AsFloat();
        (d.FieldByName(FldIncDec).AsString() == "+" ? add : sub) += mny;
      }
      if (++n % 1000 == 0) guard.Progress(std::to_string(n));
    }
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  // Reached only after a complete walk; after an error the labels keep their earlier sums.
  AddMnyLb->setText(QString::fromStdString(FormatMoney(add, "%.0n")));
  SubMnyLb->setText(QString::fromStdString(FormatMoney(sub, "%.0n")));
  SumMnyLb->setText(QString::fromStdString(FormatMoney(add - sub, "%.0n")));
}

printing::TIoDailyRepOptions TIoForm::IoDailyRepOptions() const {
  printing::TIoDailyRepOptions o;
  o.typeText = IoDailyRg->CurrentText();
  // The two arrays and the fields show and widths share one index, so their order must agree with
  // the report's optional columns. kIoDailyOptionalCount must not exceed the seven entries listed
  // here.
  const QCheckBox* chk[] = {IoDailyRep_AcNoChk, IoDailyRep_AcNameChk, IoDailyRep_NoteChk, IoDailyRep_MnyChk,
                            IoDailyRep_CustomerChk, IoDailyRep_BankAccountChk, IoDailyRep_RmnyChk};
  const TsEdit* width[] = {IoDailyRep_AcNo_WidthEd, IoDailyRep_AcName_WidthEd, IoDailyRep_Note_WidthEd,
                           IoDailyRep_Mny_WidthEd, IoDailyRep_Customer_WidthEd, IoDailyRep_BankAccount_WidthEd,
                           IoDailyRep_Rmny_WidthEd};
  for (int i = 0; i < printing::kIoDailyOptionalCount; ++i) {
    o.show[i] = chk[i]->isChecked();
    o.widths[i] = Text(width[i]);
  }
  return o;
}

void TIoForm::IoDailyRepBnClick() {
  if (!Dm) return;
  TsTable& d = Dm->IoDaily_;
  d.OpenIfClosed();
  printing::TIoDailyRep rep(d, IoDailyRepOptions());
  const printing::UsingRepHost host(this);
  d.DisableControls();
  try {
    rep.PrintOrPreview(this);
  } catch (const std::exception& e) {
    // The controls are enabled before the message appears, so the grid is live again behind it.
    // The normal path first returns to the top row and then enables them.
    d.EnableControls();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  d.First();
  d.EnableControls();
}

// Returns true only when the sheet has been written and closed. Cancelling the file dialog, a job
// that cannot start, or a sheet that fails to open or close gives false.
bool TIoForm::IoDaily_ExcelBnClick() {
  if (!Dm || !BaseDm) return false;
  // The date keeps its leading blank in the ROC style: the name is the one the user knows.
  const std::string name =
      QDir::currentPath().toStdString() + "/" + CoName + "_出納日記帳_" + TrimRight(TodayYmd) + ".xlsx";
  setWindowTitle(QString::fromStdString("產生 Excel : " + name));
  TExportSheet sheet(ExcelRg->CurrentText());
  TSaveFileBox& box = BaseDm->SaveFileBox;
  box.FileName = name;
  box.Filter = "Excel (*.xlsx)|*.xlsx";
  if (!box.Execute()) return false;
  // The dialog object belongs to BaseDm and is shared, so the chosen name is copied before the
  // long export.
  const std::string chosen = box.FileName;

  TJobGuard guard(this, "出納日記帳");
  if (!guard.Started()) return false;
  TsTable& d = Dm->IoDaily_;
  d.OpenIfClosed();
  if (!sheet.Open(chosen)) return false;
  // Column widths are set only when the sheet has an Excel file behind it. The letters A to R
  // match the eighteen headings, with wider columns for texts such as 摘要 in H.
  if (TExcelFile* x = sheet.Excel()) {
    const std::pair<const char*, double> widths[] = {{"A", 10}, {"B", 30}, {"C", 10}, {"D", 10}, {"E", 10}, {"F", 10},
                                                     {"G", 10}, {"H", 40}, {"I", 10}, {"J", 10}, {"K", 10}, {"L", 30},
                                                     {"M", 30}, {"N", 10}, {"O", 10}, {"P", 10}, {"Q", 10}, {"R", 10}};
    for (auto [col, w] : widths) x->SetColumnWidth(col, w);
  }
  sheet.Titles(RepTitle + "   出納日記帳   " + Text(IoDaily_DateEd) + "~" + Text(IoDaily_Date2Ed),
               "單位名稱 : " + CoName + "  產生日期 : " + TodayYmd + " ");
  // The headings and the values in sheet.Row below are matched by position alone, so a column must
  // be added, moved or removed in both, and in the width list.
  sheet.Headers({"科目", "科目名稱", "出納別", "金額別", "憑單日期", "憑單日張", "憑單項號", "摘要", "金額", "借貸", "增減",
                 "餘額", "備註", "傳票日期", "傳票日張", "傳票項號", "單價", "Amt"});
  db::DataSource& ds = Dm->IoDailyDs;
  ds.SetEnabled(false);
  // The table goes back to its first row before the source is enabled, so the grid wakes up at the
  // top instead of following the cursor from the end.
  guard.OnExit([&d, &ds] {
    d.First();
    ds.SetEnabled(true);
  });
  using V = TExportSheet::Value;
  auto str = [&d](const std::string& f) { return V{d.FieldByName(f).AsString()}; };
  // A null number becomes an empty cell, so it can be told apart from a real 0. The money helper
  // below does the same.
  auto whole = [&d](const std::string& f) {
    db::Field& fl = d.FieldByName(f);
    return V{fl.IsNull() ? std::string() : std::to_string(fl.AsInteger()), false};
  };
  auto money = [&d](const std::string& f) {
    db::Field& fl = d.FieldByName(f);
    return V{fl.IsNull() ? std::string() : FormatMoney(fl.AsFloat(), "%.0n"), false};
  };
  // Like the on-screen sum, the export follows the current filter, range and sort key, so the
  // sheet holds the same rows in the same order as the journal.
  for (d.First(); !d.Eof(); d.Next()) {
    sheet.Row({str(FldAcNo), str(FldAcName), str("出納別"), str(FldMnyTp), str(FldIoDate), whole(FldIoDayNo),
               whole(FldIoItemNo), str(FldNote), money(FldMny), str(FldDrCr), str(FldIncDec), money(FldRmny),
               str(FldRemark), str(FldAcDate), whole(FldAcDayNo), whole(FldAcItemNo), money("Price"), money("Amt")});
    guard.Progress(std::to_string(sheet.RowsWritten()));
  }
  if (!sheet.Close()) return false;
  ui::Dialogs().Message(chosen + " 完成");
  return true;
}
