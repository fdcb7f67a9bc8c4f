// The voucher page ChkrTs: the header strip, the header and entry grids, the day, month and
// range browses, new voucher, OK, delete, the input kind and the grids' keys. Every rule of
// the rows (numbers, lock date, checks, totals) is the ledger data module's; the page only
// moves its cursors and posts.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "data/AcChkrFieldRules.h"
#include "data/AcForm.h"
#include "data/AcTktForm.h"
#include "data/Lookup.h"
#include "foundation/Util_Fun.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PageTabs.h"
#include "foundation/SmallDlgs.h"
#include "foundation/sTable.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace {

// The key handler of an edit: its key presses with their key code.
void OnKey(QWidget* w, std::function<void(int)> handler) {
  new EventHook(w, [handler = std::move(handler)](QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    // The keypad's Enter is passed on as Return, so handlers that test Return alone, such as the
    // month browse, answer to both keys.
    handler(key == Qt::Key_Enter ? Qt::Key_Return : key);
    // True for F1 alone. Other keys give false after the handler has seen them, because the edit
    // itself must still receive them to be typed in.
    return key == Qt::Key_F1;
  });
}

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
bool Blank(const std::string& s) { return Trim(s).empty(); }
// Reads a whole trimmed number: "7" gives 7 and "0" gives 0, while an empty text or "7a" gives the
// fallback.
int IntOr(const std::string& s, int fallback) {
  bool ok = false;
  const int v = QString::fromStdString(Trim(s)).toInt(&ok);
  return ok ? v : fallback;
}
// True while the row holds changes not yet posted. The Active test comes first, so a closed table
// counts as not editing.
bool Editing(const db::DataSet& t) {
  return t.Active() && (t.State() == db::DataSetState::Edit || t.State() == db::DataSetState::Insert);
}
std::string Str(const db::DataSet& t, const std::string& f) { return t.FieldByName(f).AsString(); }

// RulesOn back on whatever way a handler leaves.
struct RulesOff {
  // The constructor does not switch the rules off; the caller sets RulesOn to false itself after
  // creating the object. The destructor sets true rather than the earlier value, so such sections
  // must not be nested.
  RulesOff() = default;
  ~RulesOff() { RulesOn = true; }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------------------

void TTransForm::BuildVoucherPages() {
  QWidget* chkr = Page("ChkrTs");
  // The strip comes first because it creates AcDn, AcDg and the edits and buttons that are bound
  // and connected further down.
  BuildVoucherStrip(chkr);

  QWidget* page = Page("AcChkrTs");
  auto* lay = PageLayout(page);
  auto* tools = new QHBoxLayout;
  lay->addLayout(tools);
  NewAcBn2 = Button(page, "NewAcBn2", "新增");
  AcChkrCalcBn = Button(page, "AcChkrCalcBn", "OK");
  RapidBn = Button(page, "RapidBn", "快速鍵");
  AcTktBn = Button(page, "AcTktBn", "票 據");
  AcChkrDn = new TsDbNavigator(page);
  AcChkrDn->setObjectName("AcChkrDn");
  for (QWidget* w : {static_cast<QWidget*>(NewAcBn2), static_cast<QWidget*>(AcChkrCalcBn), static_cast<QWidget*>(RapidBn), static_cast<QWidget*>(AcTktBn),
                     static_cast<QWidget*>(AcChkrDn)})
    tools->addWidget(w);
  auto* body = new QHBoxLayout;
  lay->addLayout(body, 1);
  auto* grids = new QVBoxLayout;
  body->addLayout(grids, 1);
  AcChkrDg = Grid(page, "AcChkrDg");
  grids->addWidget(AcChkrDg, 2);
  PaidRecPL = new QWidget(page);
  PaidRecPL->setObjectName("PaidRecPL");
  grids->addWidget(PaidRecPL);
  BuildOffsetPanel(tools);
  tools->addStretch(1);
  auto* ext = new QTabWidget(page);
  ExtPgc = ext;
  ExtPgc->setObjectName("ExtPgc");
  AddTabPages(ext, {{"ExtPgc_IoTs", "出納"}});
  body->addWidget(ExtPgc);
  // Both side panels start collapsed, as each showing leaves them.
  ExtPgc->setVisible(false);
  PaidRecPL->setVisible(false);
  using NB = TsDbNavigator;
  // Walks through the navigator's buttons and hides those not listed. The header navigator gets no
  // insert button: new vouchers come from NewAcBnClick or from F1 in the header grid.
  auto onlyButtons = [](TsDbNavigator* nav, std::initializer_list<NB::Button> shown) {
    for (int b = 0; b < NB::kButtons; ++b)
      nav->ButtonAt(static_cast<NB::Button>(b))->setVisible(std::find(shown.begin(), shown.end(), b) != shown.end());
  };
  onlyButtons(AcDn, {NB::nbFirst, NB::nbLast, NB::nbDelete, NB::nbPost, NB::nbCancel});
  onlyButtons(AcChkrDn, {NB::nbInsert, NB::nbDelete, NB::nbPost, NB::nbCancel});
  AcDg->ShiftEnterAction = sDg_NextInsert;
  AcChkrDg->ShiftEnterAction = sDg_None;
  if (AcDm) {
    AcDg->SetDataSource(&AcDm->AcDs);
    AcDn->SetDataSource(&AcDm->AcDs);
    AcChkrDg->SetDataSource(&AcDm->AcChkrDs);
    AcChkrDn->SetDataSource(&AcDm->AcChkrDs);
  }
  SetVoucherGridColumns();
  BuildIoPickPages();

  // Handlers.
  OnKey(TransDayEd, [this](int k) { TransDayEdKeyDown(TransDayEd, k); });
  // Only Return is passed on, as TransDayEdKeyDown would take F1 from here as a request for a new
  // voucher.
  OnKey(AcPieceNo2Ed, [this](int k) {
    if (k == Qt::Key_Return) TransDayEdKeyDown(AcPieceNo2Ed, k);
  });
  OnKey(Trans_QryMonEd, [this](int k) { Trans_QryMonEdKeyDown(k); });
  OnKey(Trans_QryDate1Ed, [this](int k) { Trans_QryDate1EdKeyDown(k); });
  OnKey(Trans_QryDate2Ed, [this](int k) { Trans_QryDate2EdKeyDown(k); });
  // The spin box goes along as the sender, so that the browse it starts does not write the date
  // back into the boxes being turned.
  for (QSpinBox* s : {AcYearSe, AcMonSe, AcDaySe})
    connect(s, &QSpinBox::valueChanged, this, [this, s](int) { AcYearSeChange(s); });
  connect(TransDayBn, &QPushButton::clicked, this, [this] { TransDayBnClick(); });
  connect(NewAcBn, &QPushButton::clicked, this, [this] { NewAcBnClick(NewAcBn); });
  connect(NewAcBn2, &QPushButton::clicked, this, [this] { NewAcBnClick(NewAcBn2); });
  connect(AcDelBn, &QPushButton::clicked, this, [this] { AcDelBnClick(); });
  connect(AcCopyBn, &QPushButton::clicked, this, [this] { AcCopyBnClick(); });
  connect(CopyAcBn, &QPushButton::clicked, this, [this] { CopyAcBnClick(); });
  connect(AcChkrCalcBn, &QPushButton::clicked, this, [this] { AcChkrCalcBnClick(); });
  connect(ExtPgcBn, &QPushButton::clicked, this, [this] { ExtPgcBnClick(); });
  connect(RapidBn, &QPushButton::clicked, this, [this] { RapidBnClick(); });
  connect(AcTktBn, &QPushButton::clicked, this, [this] { AcTktBnClick(); });
  // Uses clicked because it comes from the user; setting a button by program does not raise it and
  // so cannot change the kind of a voucher in edit.
  for (QRadioButton* r : Ac_InputTpItems)
    connect(r, &QRadioButton::clicked, this, [this] { Ac_InputTpRgClick(); });
  connect(AcAutoEraseChk, &QCheckBox::toggled, this, [](bool on) { AcAutoEraseOn = on; });
  AcDg->OnKeyDown = [this](TsDbGrid&, int& key, Qt::KeyboardModifiers shift) { AcDgKeyDown(key, shift); };
  AcChkrDg->OnKeyDown = [this](TsDbGrid&, int& key, Qt::KeyboardModifiers shift) { AcChkrDgKeyDown(key, shift); };
  // Colours a row from the model's values for the painted row, so the table's cursor is not moved.
  // An unbalanced voucher is red. A balanced one in the month of CurAcDate is cyan, or yellow when
  // selected. Other rows keep the grid's own colours.
  AcDg->OnCellAttr = [this](TsDbGrid& g, const TsDbColumn&, TsCellCanvas& c, const TsCellState& st) {
    auto* model = qobject_cast<TsDbGridModel*>(g.model());
    if (!model || !AcDm) return;
    const double debit = QString::fromStdString(model->RowValue(st.Row, FldDebitMny)).toDouble();
    const double credit = QString::fromStdString(model->RowValue(st.Row, FldCreditMny)).toDouble();
    const std::string date = model->RowValue(st.Row, FldAcDate);
    // The amounts arrive as text and an empty one reads as 0. The small tolerance keeps rounding
    // in the conversion from marking a balanced voucher red.
    if (std::fabs(debit - credit) > 1e-9) {
      c.FontColor = Qt::red;
      c.Brush = st.Selected ? QColor(240, 202, 166) : QColor(Qt::white);
    } else if (date.substr(0, 6) == AcDm->CurAcDate.substr(0, 6)) {
      c.FontColor = Qt::black;
      c.Brush = st.Selected ? QColor(Qt::yellow) : QColor(Qt::cyan);
    }
  };
  for (TsDbGrid* g : {AcDg, AcChkrDg})
    new EventHook(g, [this, g](QEvent* e) {
      if (e->type() == QEvent::FocusIn && g == AcDg) AcDgEnter();
      if (e->type() == QEvent::FocusOut && g == AcDg) AcDgExit();
      // Leaving the grid for another control of this window posts; a window opened over it
      // (the account picker of F3, a message) does not, the entry is still being typed.
      if (e->type() == QEvent::FocusOut && g == AcChkrDg && !AcChkrDg->isAncestorOf(QApplication::focusWidget())) {
        // Focus that moved into a child of the grid, such as a cell editor, was already excluded
        // by the ancestor test, so here it has really left the grid.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) AcChkrDgExit();
      }
      // False lets the grid handle the focus event itself as well; the hook only adds to it.
      return false;
    });
}

void TTransForm::BuildVoucherStrip(QWidget* chkr) {
  auto* chkrLay = PageLayout(chkr);
  TransStripGb = new QGroupBox(chkr);
  TransStripGb->setObjectName("TransStripGb");
  auto* strip = new QVBoxLayout(TransStripGb);
  strip->setContentsMargins(4, 2, 4, 2);
  strip->setSpacing(2);
  auto* row1 = new QHBoxLayout;
  auto* row2 = new QHBoxLayout;
  strip->addLayout(row1);
  strip->addLayout(row2);
  QWidget* p = TransStripGb;
  row1->addWidget(Label(p, "日期"));
  TransDayEd = Edit(p, "TransDayEd", 90);
  TransDayEd->setToolTip(QString::fromUtf8("輸入後請按 Enter"));
  row1->addWidget(TransDayEd);
  // The lowest year, 80, is also the value TransDayEdKeyDown falls back on when the year part of
  // the date is not a number.
  AcYearSe = Spin(p, "AcYearSe", 80, 3000);
  AcMonSe = Spin(p, "AcMonSe", 1, 12);
  AcDaySe = Spin(p, "AcDaySe", 1, 31);
  for (QSpinBox* s : {AcYearSe, AcMonSe, AcDaySe}) row1->addWidget(s);
  TransDayBn = Button(p, "TransDayBn", "指定日期");
  row1->addWidget(TransDayBn);
  auto* pieceLb = Label(p, "起迄日張");
  pieceLb->setObjectName("AcPieceNoTLb");
  row1->addWidget(pieceLb);
  AcPieceNo1Ed = Edit(p, "AcPieceNo1Ed", 50);
  AcPieceNo2Ed = Edit(p, "AcPieceNo2Ed", 50);
  row1->addWidget(AcPieceNo1Ed);
  row1->addWidget(AcPieceNo2Ed);
  NewAcBn = Button(p, "NewAcBn", "新增傳票");
  AcDelBn = Button(p, "AcDelBn", "刪整張");
  AcCopyBn = Button(p, "AcCopyBn", "複製目前這張");
  CopyAcBn = Button(p, "CopyAcBn", "選取其他傳票");
  AcRepBn = Button(p, "AcRepBn", "列印");
  for (QWidget* w : {NewAcBn, AcDelBn, AcCopyBn, CopyAcBn, AcRepBn}) row1->addWidget(w);
  row1->addStretch(1);

  row2->addWidget(Label(p, "整月"));
  Trans_QryMonEd = Edit(p, "Trans_QryMonEd", 70);
  Trans_QryMonEd->setToolTip(QString::fromUtf8("輸入後請按 Enter"));
  row2->addWidget(Trans_QryMonEd);
  AcRepBn2 = Button(p, "AcRepBn2", "列印");
  row2->addWidget(AcRepBn2);
  row2->addWidget(Label(p, "期間"));
  Trans_QryDate1Ed = Edit(p, "Trans_QryDate1Ed", 90);
  Trans_QryDate2Ed = Edit(p, "Trans_QryDate2Ed", 90);
  row2->addWidget(Trans_QryDate1Ed);
  row2->addWidget(Trans_QryDate2Ed);
  AcRepBn3 = Button(p, "AcRepBn3", "列印");
  row2->addWidget(AcRepBn3);
  Ac_InputTpRg = new QGroupBox(p);
  Ac_InputTpRg->setObjectName("Ac_InputTpRg");
  // Needed for the colours of Ac_InputTpRgClick: they are set as the window colour of the palette,
  // which is painted only when the background is filled.
  Ac_InputTpRg->setAutoFillBackground(true);
  auto* rg = new QHBoxLayout(Ac_InputTpRg);
  rg->setContentsMargins(4, 2, 4, 2);
  const char* kinds[] = {"現收", "現支", "轉帳"};
  // The order of the captions is a contract: Ac_InputTpRgClick turns the index into I, O and T by
  // position.
  for (int i = 0; i < 3; ++i) {
    Ac_InputTpItems[i] = new QRadioButton(QString::fromUtf8(kinds[i]), Ac_InputTpRg);
    rg->addWidget(Ac_InputTpItems[i]);
  }
  row2->addWidget(Ac_InputTpRg);
  ExtPgcBn = Button(p, "ExtPgcBn", "縮放出納窗");
  row2->addWidget(ExtPgcBn);
  AcAutoEraseChk = new QCheckBox(QString::fromUtf8("自動開啟沖帳視窗"), p);
  AcAutoEraseChk->setObjectName("AcAutoEraseChk");
  AcAutoEraseChk->setChecked(true);
  row2->addWidget(AcAutoEraseChk);
  row2->addStretch(1);

  auto* dgBox = new QWidget(chkr);
  auto* dl = new QVBoxLayout(dgBox);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->setSpacing(2);
  AcDn = new TsDbNavigator(dgBox);
  AcDn->setObjectName("AcDn");
  AcDg = Grid(dgBox, "AcDg");
  dl->addWidget(AcDn, 0, Qt::AlignLeft);
  dl->addWidget(AcDg, 1);
  // Strip and header grid are put in front of what the layout already holds, which thereby moves
  // to index 2. Its stretch of 2 against the grid's 1 gives it twice the share of the spare
  // height.
  chkrLay->insertWidget(0, TransStripGb);
  chkrLay->insertWidget(1, dgBox, 1);
  chkrLay->setStretch(2, 2);
}

void TTransForm::SetVoucherGridColumns() {
  AcDg->SetColumns(Columns({{FldAcDate, ""},
                         {FldAcDayNo, "日張"},
                         {FldDebitMny, ""},
                         {FldCreditMny, ""},
                         {FldNote, ""},
                         {FldAcMonNo, "月張"},
                         {"Tax", "稅額合計"},
                         {"InputTp", "輸入別"},
                         {"PrnYmd", "列印日期"},
                         {FldAcYm, ""},
                         {"DepNo", "部門編號"},
                         {"OrgCoNo", "原公司編號"}}));
  // The column order may be changed: NewAcBnClick and AcChkrDgCopyColumn look at the field name of
  // a column, not at its position.
  AcChkrDg->SetColumns(Columns({{FldAcItemNo, ""},   {FldIncDec, ""},       {FldAcNo, ""},
                             {FldDrCr, ""},       {FldAcName, ""},       {FldNote, ""},
                             {FldMny, ""},        {"Ce", "立沖"},         {"MnyLeft", "未沖金額"},
                             {"FlowNo", "流量代號"}, {"FlowName", "流量名稱"}, {"Tax", "營業稅額"},
                             {"DepNo", "部門編號"},  {"備註", ""},          {FldBankAccNo, ""},
                             {"餘額", ""},          {"ReceiptPrnDate", "收據列印日期"}, {"ReceiptNo", "收據編號"},
                             {FldAcDayNo, ""},    {"FlowNo2", "流量代號2"}, {"FlowName2", "流量名稱2"},
                             {"ReceiptTp", "年度收據"}, {"InputTp", "輸入別"}, {"S1", ""},
                             {"S2", ""},          {"S3", ""},            {"S4", ""},
                             {"S5", ""},          {"Groups", "群組"},     {FldAcYm, ""},
                             {FldAcMonNo, ""},    {"FirmNo", "廠商編號"},  {"OrgCoNo", "原公司編號"},
                             {"Amt", "數量"},      {"Price", "單價"},      {"DepName", "部門名稱"}}));
}

// ---------------------------------------------------------------------------------------
// Browsing
// ---------------------------------------------------------------------------------------

char TTransForm::AcIndexOrder() const {
  // Tells from the index in use how the third and fourth range values must be built: D for date
  // and day number, M for month and month number. The index needs exactly four fields, starting
  // with company and type. Callers have tested AcDm before.
  const auto keys = AcDm->Ac_.KeyFields();
  auto is = [&](const std::string& a, const std::string& b) {
    return keys.size() == 4 && db::SameName(keys[0], "Cono") && db::SameName(keys[1], "Tp") && db::SameName(keys[2], a) &&
           db::SameName(keys[3], b);
  };
  if (is(FldAcDate, FldAcDayNo)) return 'D';
  if (is(FldAcYm, FldAcMonNo)) return 'M';
  // Neither order fits. The day and period browses then set no range, and the month browse shows a
  // message.
  return 0;
}

// Without a sender the browse leaves the focus where it is but still brings the spin boxes in line
// with the date.
void TTransForm::TransDayEdKeyDown(int key) { TransDayEdKeyDown(nullptr, key); }

void TTransForm::TransDayEdKeyDown(QObject* sender, int key) {
  // F1 opens a new voucher and the next line then ends the method. The browse that NewAcBnClick
  // needs is a second call made from there, with Return.
  if (key == Qt::Key_F1) NewAcBnClick(sender);
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  if (!AcDm) return;
  // Piece numbers left blank mean the open range 0 to 20000; with 5 and 8 typed, vouchers 5 to 8
  // are shown.
  const int lo = IntOr(Text(AcPieceNo1Ed), 0), hi = IntOr(Text(AcPieceNo2Ed), 20000);
  TsTable& ac = AcDm->Ac_;
  // A bad date leaves the range as it was: it is checked before the table is reopened.
  std::string text = Text(TransDayEd), ym;
  const bool blank = Blank(text);
  // The checked text is written back into the edit below, and ym receives its month for the case
  // that the table is in month order.
  if (!blank && !CheckDate(text, ym, true)) return;
  ac.Close();
  ac.SetFiltered(false);
  ac.Open();
  if (blank) {
    // A blank date shows the vouchers of the whole pair; the piece numbers are not used then.
    AcDm->RangeOnPair(ac);
  } else {
    TransDayEd->setText(QString::fromStdString(text));
    TransDay = text;
    const db::Value co(CurCoNo), tp(CurTp);
    // The values must follow the index. For 20240305 with blank piece numbers, day order gives
    // 20240305/0 to 20240305/20000. Month order gives 202403/0 to 202403/20000, so the whole month
    // is shown and the piece numbers bound the month number.
    switch (AcIndexOrder()) {
      case 'M': ac.SetRange({co, tp, db::Value(ym), db::Value(lo)}, {co, tp, db::Value(ym), db::Value(hi)}); break;
      case 'D': ac.SetRange({co, tp, db::Value(text), db::Value(lo)}, {co, tp, db::Value(text), db::Value(hi)}); break;
      default: break;
    }
  }
  if (sender == TransDayEd) AcDg->setFocus();
  if (sender != AcYearSe && sender != AcMonSe && sender != AcDaySe) {
    // With their signals live, the first setValue would start AcYearSeChange with a half-set date
    // and browse again. When a spin box is itself the sender, the boxes already hold the date and
    // this is skipped.
    QSignalBlocker b1(AcYearSe), b2(AcMonSe), b3(AcDaySe);
    const std::string t = Text(TransDayEd);
    // Year and month are enough: 20240305 sets 2024, 3 and 5, while 202403 has no day part and
    // sets day 1. Shorter texts leave the boxes alone.
    if (t.size() > 5) {
      AcYearSe->setValue(IntOr(t.substr(0, 4), 80));
      AcMonSe->setValue(IntOr(t.substr(4, 2), 1));
      AcDaySe->setValue(IntOr(t.size() > 6 ? t.substr(6, 2) : "", 1));
    }
  }
}

void TTransForm::AcYearSeChange(QObject* sender) {
  std::string text = Format("%4d", AcYearSe->value()) + Format("%2.2d", AcMonSe->value()) +
                     Format("%2.2d", AcDaySe->value());
  // The boxes move independently, so they can form a day the month lacks, such as 31 in February.
  // A refused date leaves the edit and the shown range as they were.
  if (!CheckDate(text, false)) return;
  if (text != Text(TransDayEd)) TransDayEd->setText(QString::fromStdString(text));
  TransDayEdKeyDown(sender, Qt::Key_Return);
}

void TTransForm::TransDayBnClick() {
  std::string start = Trim(Text(TransDayEd));
  // The calendar opens on the typed date if it is valid, otherwise on today.
  if (Blank(start) || !CheckDate(start, false)) start = TodayYmd;
  std::string picked;
  // With no calendar, a cancel or an empty pick, neither the edit nor the range changes.
  if (!CalendarForm || !CalendarForm->PickDate(start, picked) || picked.empty()) return;
  TransDayEd->setText(QString::fromStdString(picked));
  TransDayEdKeyDown(TransDayBn, Qt::Key_Return);
}

void TTransForm::Trans_QryMonEdKeyDown(int key) {
  if (key != Qt::Key_Return || !AcDm) return;
  TsTable& ac = AcDm->Ac_;
  ac.SetFiltered(false);
  ac.OpenIfClosed();
  std::string ym = Text(Trans_QryMonEd);
  if (Blank(ym)) {
    AcDm->RangeOnPair(ac);
  } else {
    // A refused month ends here, before the range and the focus change. The filter has already
    // been taken off and the table opened.
    if (!CheckYearMonth(ym, true)) return;
    Trans_QryMonEd->setText(QString::fromStdString(ym));
    const db::Value co(CurCoNo), tp(CurTp);
    switch (AcIndexOrder()) {
      case 'M': ac.SetRange({co, tp, db::Value(ym), db::Value(0)}, {co, tp, db::Value(ym), db::Value(20000)}); break;
      case 'D':
        // The bounds are texts that need not be real days: 202402 gives 20240201 to 20240231,
        // which still encloses the whole of February.
        ac.SetRange({co, tp, db::Value(ym + "01"), db::Value(0)}, {co, tp, db::Value(ym + "31"), db::Value(20000)});
        break;
      default: ui::Dialogs().Message("傳票索引 = [" + ac.IndexFieldNames() + "] 無法處理"); break;
    }
  }
  AcDg->setFocus();
}

void TTransForm::Trans_QryDate1EdKeyDown(int key) {
  if (key != Qt::Key_Return) return;
  std::string d1 = Text(Trans_QryDate1Ed);
  // The first date is only checked and tidied; the browse starts from Return in the second edit.
  if (CheckDate(d1, true)) Trans_QryDate1Ed->setText(QString::fromStdString(d1));
}

void TTransForm::Trans_QryDate2EdKeyDown(int key) {
  if (key != Qt::Key_Return || !AcDm) return;
  std::string d1 = Text(Trans_QryDate1Ed), d2 = Text(Trans_QryDate2Ed), ym1, ym2;
  // Both dates must pass before an edit or the table is touched, so one bad date leaves the page
  // unchanged.
  if (!CheckDate(d1, ym1, true) || !CheckDate(d2, ym2, true)) return;
  Trans_QryDate1Ed->setText(QString::fromStdString(d1));
  Trans_QryDate2Ed->setText(QString::fromStdString(d2));
  TsTable& ac = AcDm->Ac_;
  ac.OpenIfClosed();
  const db::Value co(CurCoNo), tp(CurTp);
  switch (AcIndexOrder()) {
    // The number is left out of the bounds, so the vouchers of the first and last day are included
    // whatever their number.
    case 'D': ac.SetRange({co, tp, db::Value(d1)}, {co, tp, db::Value(d2)}); break;
    // In month order the period widens to whole months: 20240320 to 20240402 becomes 202403 to
    // 202404, so March and April are shown in full.
    case 'M': ac.SetRange({co, tp, db::Value(ym1)}, {co, tp, db::Value(ym2)}); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// New voucher, OK, delete, copies
// ---------------------------------------------------------------------------------------

bool TTransForm::PostPending(db::DataSet& t) {
  // True means nothing is left pending, also when there was nothing to post. False means the post
  // failed and the pending changes were thrown away; callers then stop what they were about to do.
  if (!Editing(t)) return true;
  try {
    t.Post();
    return true;
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    // Cancelled before the message, so the row is no longer in edit while the message is up. An
    // EAbort takes the other way out below, with the same cancel but no text.
    t.Cancel();
    ShowWhenUnlocked(e.what());
    return false;
  }
  t.Cancel();
  return false;
}

void TTransForm::NewAcBnClick(QObject* sender) {
  if (!AcDm) return;
  TsTable &ac = AcDm->Ac_, &chkr = AcDm->AcChkr_;
  const std::string day = Text(TransDayEd);
  if (Blank(day)) {
    ui::Dialogs().Message("傳票日期 空白");
    return;
  }
  if (!CheckDateRange(day)) return;
  // The browse below reopens the header table, so an entry still being typed has to be stored or
  // dropped by the user first.
  if (Editing(chkr)) {
    ui::Dialogs().Message("傳票分錄 尚未存檔");
    return;
  }
  // A current voucher without entries blocks a further one, so that empty vouchers do not pile up.
  // A closed or empty header table passes.
  if (ac.Active() && !ac.IsEmpty() && !ac.Eof() && chkr.Active() && chkr.IsEmpty()) {
    ui::Dialogs().Message("尚無分錄");
    return;
  }
  // Sets TransDay and moves the range to the day in the edit before the voucher is appended. No
  // sender is given, so the focus does not jump to the header grid.
  TransDayEdKeyDown(Qt::Key_Return);
  ChkrPgc->setCurrentWidget(Page("AcChkrTs"));
  try {
    ac.Close();
    ac.Open();
    ac.Append();
    // Only F1 in the entry grid asks for the header's note. Cancelling the question skips the note
    // but still creates the voucher.
    if (sender == AcChkrDg) {
      const auto note = ui::Dialogs().Input("上視窗 摘要 ", "上視窗 摘要    ", "");
      if (note) ac.FieldByName(FldNote).SetAsString(*note);
    }
    // The header has to be stored before the first entry is appended at the end of this method. If
    // the post fails, the new header is cancelled and no entry is started.
    ac.Post();
  } catch (const db::EAbort&) {
    if (Editing(ac)) ac.Cancel();
    return;
  } catch (const std::exception& e) {
    if (Editing(ac)) ac.Cancel();
    ui::Dialogs().Message(e.what());
    return;
  }
  AcChkrDg->setFocus();
  // Puts the cursor on the account column, found by its field name, so typing starts there;
  // without such a column the selection stays.
  for (int i = 0; i < static_cast<int>(AcChkrDg->Columns().size()); ++i)
    if (AcChkrDg->Columns()[i].FieldName == FldAcNo) AcChkrDg->SetSelectedIndex(i);
  chkr.OpenIfClosed();
  chkr.Append();
}

void TTransForm::AcChkrCalcBnClick() {
  // Recomputes the current voucher from the bottom up: notes give the links their amounts, links
  // the entry, entries the header. A cash voucher that is short on its cash side then gets a
  // balancing entry.
  if (!AcDm) return;
  TAcDm& a = *AcDm;
  TsTable &ac = a.Ac_, &chkr = a.AcChkr_;
  ac.OpenIfClosed();
  if (!ac.Active() || ac.IsEmpty()) return;
  // The kind is the voucher's own, whatever the radio group shows.
  const std::string inputTp = Str(ac, "InputTp");
  const char kind = inputTp == "I" ? 'I' : inputTp == "O" ? 'O' : 'T';
  std::string cashAcNo;
  // The cash account is looked up before a row is changed, so a cash voucher without one stops
  // here with its amounts untouched.
  if (kind != 'T') {
    a.Co_.OpenIfClosed();
    if (a.Co_.Locate("CoNo", {db::Value(CurCoNo)})) cashAcNo = Trim(Str(a.Co_, "CashAcno"));
    if (cashAcNo.empty()) {
      ui::Dialogs().Message("請先在 [維護] [片語/公司]頁 右邊視窗內，指定 [現金科目]，並存檔。謝謝！ ");
      return;
    }
  }
  chkr.OpenIfClosed();
  a.AcTkt_.OpenIfClosed();
  a.AcRelTkt_.OpenIfClosed();
  // Posted from the detail to the header, because the loop below moves these cursors and reads
  // stored amounts. The first failure ends the recomputation.
  for (db::DataSet* t : {static_cast<db::DataSet*>(&a.AcTkt_), static_cast<db::DataSet*>(&a.AcRelTkt_),
                         static_cast<db::DataSet*>(&chkr), static_cast<db::DataSet*>(&ac)})
    if (!PostPending(*t)) return;

  double debit = 0, credit = 0, tax = 0;
  try {
    // Its scope is this try block. The rules are therefore back on both in the handlers and for
    // the balancing entry further down, which is posted under them.
    RulesOff restore;
    chkr.First();
    if (!chkr.Eof()) RulesOn = false;
    while (!chkr.Eof()) {
      // Rereads the links of the entry the cursor has just reached, before they are summed.
      a.AcRelTkt_.Refresh();
      double links = 0;
      a.AcRelTkt_.First();
      while (!a.AcRelTkt_.Eof()) {
        a.AcTkt_.OpenIfClosed();
        // A link whose note is not there counts as 0, and that 0 is also written into the link.
        const double mny = a.AcTkt_.IsEmpty() ? 0 : a.AcTkt_.FieldByName(FldMny).AsFloat();
        a.AcRelTkt_.Edit();
        a.AcRelTkt_.FieldByName(FldMny).SetAsFloat(mny);
        a.AcRelTkt_.Post();
        links += mny;
        a.AcRelTkt_.Next();
      }
      // Notes decide the amount of their entry: two of 300 and 200 make it 500, whatever was
      // typed. An entry without links, or with links summing to 0, keeps its own amount.
      if (links > 0) {
        chkr.Edit();
        chkr.FieldByName(FldMny).SetAsFloat(links);
        chkr.Post();
      }
      const double mny = chkr.FieldByName(FldMny).AsFloat();
      // Everything not on the debit side is added to the credit, so no amount is left out of the
      // totals.
      if (AcIsDebitSide(Str(chkr, FldDrCr)))
        debit += mny;
      else
        credit += mny;
      tax += chkr.FieldByName("Tax").AsFloat();
      chkr.Next();
    }
    // Sums of binary fractions drift: 0.1 + 0.2 is not exactly 0.3. Rounding both sides alike is
    // what makes the plain equality test below usable.
    debit = RoundDecimals(debit, RoundMnyd);
    credit = RoundDecimals(credit, RoundMnyd);
    tax = RoundDecimals(tax, RoundMnyd);
    ac.Edit();
    ac.FieldByName(FldDebitMny).SetAsFloat(debit);
    ac.FieldByName(FldCreditMny).SetAsFloat(credit);
    ac.FieldByName("Tax").SetAsFloat(tax);
    ac.Post();
  } catch (const db::EAbort&) {
    // Drops the edit that was open when the step failed. Rows posted earlier in the loop are not
    // taken back here.
    for (db::DataSet* t : {static_cast<db::DataSet*>(&a.AcRelTkt_), static_cast<db::DataSet*>(&chkr),
                           static_cast<db::DataSet*>(&ac)})
      if (Editing(*t)) t->Cancel();
    return;
  } catch (const std::exception& e) {
    for (db::DataSet* t : {static_cast<db::DataSet*>(&a.AcRelTkt_), static_cast<db::DataSet*>(&chkr),
                           static_cast<db::DataSet*>(&ac)})
      if (Editing(*t)) t->Cancel();
    ui::Dialogs().Message(e.what());
    return;
  }

  if (debit == credit) {
    setWindowTitle(QString::fromStdString("[" + CurCoNo + CurTp + "] OK    [" + CoName + "]"));
    return;
  }
  // Cash balancing fills only the short side of a cash voucher.
  const bool cashIn = kind == 'I' && debit < credit, cashOut = kind == 'O' && credit < debit;
  // With kind I, debit 0 and credit 500 the debit side is short and gets a cash entry of 500. With
  // kind I, debit 500 and credit 300 cash cannot close the gap, so the user gets the difference to
  // settle, as for a transfer voucher.
  if (!cashIn && !cashOut) {
    setWindowTitle(QString::fromStdString("借方金額 <> 貸方金額    [" + CoName + "]"));
    ui::Dialogs().Message("借貸未平\r" + Format("%f - %f = %f", debit, credit, debit - credit));
    return;
  }
  std::string name;
  LookupCmd("科目表_以科目查名稱" + cashAcNo, "Trans", name);
  try {
    chkr.Append();
    chkr.FieldByName(FldAcNo).SetAsString(cashAcNo);
    chkr.FieldByName(FldAcName).SetAsString(name);
    // The amount is positive in both directions; the side set on the next line tells receipt from
    // payment.
    chkr.FieldByName(FldMny).SetAsFloat(std::fabs(debit - credit));
    chkr.FieldByName(FldDrCr).SetAsString(cashIn ? TxtDebit : TxtCredit);
    chkr.FieldByName(FldNote).SetAsString(cashIn ? "現金收入" : "現金支出");
    chkr.Post();
    ac.Edit();
    // The short side now equals the other one, so that total is copied and the entries need not be
    // summed again: debit 0 and credit 500 become 500 and 500.
    if (cashIn)
      ac.FieldByName(FldDebitMny).SetAsFloat(credit);
    else
      ac.FieldByName(FldCreditMny).SetAsFloat(debit);
    ac.Post();
  } catch (const db::EAbort&) {
    if (Editing(chkr)) chkr.Cancel();
    if (Editing(ac)) ac.Cancel();
  } catch (const std::exception& e) {
    if (Editing(chkr)) chkr.Cancel();
    if (Editing(ac)) ac.Cancel();
    ui::Dialogs().Message(e.what());
  }
}

void TTransForm::AcDelBnClick() {
  if (!AcDm) return;
  TsTable &ac = AcDm->Ac_, &chkr = AcDm->AcChkr_;
  if (!ac.Active() || ac.IsEmpty()) return;
  if (!ui::Dialogs().Confirm("\r\n刪除整張傳票，請確定")) return;
  if (!ui::Dialogs().Confirm("\r\n刪除整張傳票，請最後確定")) return;
  db::Database& data = AcDm->Data();
  // Entries and header go in one transaction, so a failure part way leaves the voucher whole.
  data.StartTransaction();
  try {
    // The entries are deleted until the table is empty, and only then the header they belong to.
    chkr.First();
    while (!chkr.IsEmpty()) chkr.Delete();
    ac.Delete();
    data.Commit();
  } catch (const std::exception& e) {
    // Open edits are cancelled before the rollback. The refreshes after it bring back the rows
    // that the tables had already dropped, header first and then its entries.
    if (Editing(chkr)) chkr.Cancel();
    if (Editing(ac)) ac.Cancel();
    data.Rollback();
    ac.Refresh();
    chkr.Refresh();
    // An EAbort needs the same clean-up but shows no text, so one handler serves both and tests
    // the type here.
    if (!dynamic_cast<const db::EAbort*>(&e)) ShowWhenUnlocked(e.what());
  }
}

void TTransForm::AcCopyBnClick() {
  if (!AcDm || !AcForm) return;
  TsTable& ac = AcDm->Ac_;
  // The source is the voucher under the cursor and the new date is the one in the strip. With the
  // table closed the source fields start empty.
  AcForm->AcDateEd->setText(QString::fromStdString(ac.Active() ? Str(ac, FldAcDate) : ""));
  AcForm->NewAcDateEd->setText(TransDayEd->text());
  AcForm->AcDaynoEd->setText(QString::fromStdString(ac.Active() ? Str(ac, FldAcDayNo) : ""));
  AcForm->exec();
}

void TTransForm::CopyAcBnClick() {
  if (!AcDm || !AcForm) return;
  // Here the source is not the current voucher: the form opens with the strip's date on both sides
  // and number 1, for the user to change.
  AcForm->AcDateEd->setText(TransDayEd->text());
  AcForm->NewAcDateEd->setText(TransDayEd->text());
  AcForm->AcDaynoEd->setText("1");
  AcForm->exec();
}

void TTransForm::Ac_InputTpRgClick() {
  const int i = InputTpIndex();
  static const char* kinds[] = {"I", "O", "T"};
  if (i < 0) return;
  // Set even when no voucher is in edit. The recolouring and this value follow the click; the rows
  // below change only under further conditions.
  AcInputTp = kinds[i];
  QPalette pal = Ac_InputTpRg->palette();
  // Green for receipts, red for payments, and the form's ordinary button colour for transfers.
  const QColor colors[] = {QColor(186, 254, 206), QColor(255, 206, 206), palette().color(QPalette::Button)};
  pal.setColor(QPalette::Window, colors[i]);
  Ac_InputTpRg->setPalette(pal);
  if (!AcDm) return;
  TsTable &ac = AcDm->Ac_, &chkr = AcDm->AcChkr_;
  // The voucher is changed only while its header is in edit and has another kind. A click while
  // merely browsing leaves stored rows alone.
  if (!Editing(ac) || Str(ac, "InputTp") == AcInputTp) return;
  ac.FieldByName("InputTp").SetAsString(AcInputTp);
  // A pending entry is settled before the walk moves the cursor. The header keeps its new kind in
  // edit and is not posted here.
  if (!PostPending(chkr)) return;
  try {
    chkr.First();
    while (!chkr.Eof()) {
      // Entries that already have the kind are passed over, which spares them a needless post.
      if (Str(chkr, "InputTp") != AcInputTp) {
        chkr.Edit();
        chkr.FieldByName("InputTp").SetAsString(AcInputTp);
        chkr.Post();
      }
      chkr.Next();
    }
    chkr.First();
  } catch (const db::EAbort&) {
    if (Editing(chkr)) chkr.Cancel();
  } catch (const std::exception& e) {
    if (Editing(chkr)) chkr.Cancel();
    ui::Dialogs().Message(e.what());
  }
}

void TTransForm::ExtPgcBnClick() {
  // A panel that is visible but narrower than 100 counts as collapsed, so the button opens it
  // instead of hiding it.
  if (!ExtPgc->isVisible() || ExtPgc->width() < 100) {
    ExtPgc->setFixedWidth(500);
    ExtPgc->setVisible(true);
  } else {
    ExtPgc->setVisible(false);
  }
}

void TTransForm::RapidBnClick() {
  // A fixed text: a change to the keys in AcDgKeyDown or AcChkrDgKeyDown has to be made here as
  // well.
  static const char* lines[] = {"[下視窗]內：", "F4     ： 複製上一筆的目前欄位", "Ctrl-F4： 複製指定筆的目前欄位",
                                "--------------------------------", "F1     ： 新增傳票",
                                "Ctrl-F1： 指定日期，新增傳票", "--------------------------------", "F2  ： 編輯",
                                "F3  ： 查科目", "F5  ： 存檔", "F6  ： [OK]",
                                "科目： 6+        按Enter 查6開頭的科目", "摘要： 數字 開頭 按Enter 查片語",
                                "摘要： +    開頭 按Enter 查流量代號", "摘要： -    開頭 按Enter 查科目名稱",
                                "--------------------------------", "末筆， 按向下鍵： 新增分錄", "F7  ： 跳至[上視窗]",
                                "--------------------------------", "[上視窗]內：", "F7  ： 存檔，跳至[下視窗]，新增",
                                "--------------------------------", "[任一視窗]內：", "Ctrl-F6     ： 更改該視窗列高",
                                "Ctrl-F7     ： 更改該欄位標籤", "Ctrl-F8     ： 更改該欄位字型",
                                "Ctrl-F9     ： 更改該欄位底色", "Ctrl-F11    ： 更改該視窗字型",
                                "Ctrl-F12    ： 更改該視窗底色"};
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r";
  AddMsg(text);
  ui::Dialogs().Message(text);
}

void TTransForm::AcTktBnClick() {
  if (!AcDm || !AcTktForm) return;
  // The note window opens over a stored entry; if the post fails, it is not shown.
  if (!PostPending(AcDm->AcChkr_)) return;
  AcTktForm->CallerTag = "Trans";
  AcTktForm->show();
}

// ---------------------------------------------------------------------------------------
// The grids' keys
// ---------------------------------------------------------------------------------------

void TTransForm::AcDgEnter() {
  // CurAcDate decides which month the header grid colours, so entering the grid moves the
  // highlight to the month of the current voucher.
  if (AcDm && AcDm->Ac_.Active() && !AcDm->Ac_.IsEmpty()) AcDm->CurAcDate = Str(AcDm->Ac_, FldAcDate);
  ActiveGridName = "AcDg";
}

void TTransForm::AcDgExit() { ActiveGridName.clear(); }

// The key comes by reference: setting it to 0 at the end marks it as used, while the default case
// returns with it intact for the grid. A cancelled question also ends in the 0.
void TTransForm::AcDgKeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (!AcDm) return;
  TsTable &ac = AcDm->Ac_, &chkr = AcDm->AcChkr_;
  const bool ctrl = shift & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_F1:
      if (ctrl) {
        auto date = ui::Dialogs().Input("新增傳票    ", "指定日期   ", "");
        std::string ym;
        if (!date || !CheckDate(*date, ym, true)) break;
        TransDayEd->setText(QString::fromStdString(*date));
        Trans_QryMonEd->setText(QString::fromStdString(ym));
        // Shows the month of the chosen date before the new header is appended. Unlike F1 in the
        // entry grid, this key adds the header only and does not run NewAcBnClick.
        Trans_QryMonEdKeyDown(Qt::Key_Return);
      }
      ac.OpenIfClosed();
      ac.Append();
      break;
    case Qt::Key_F5: PostPending(ac); break;
    case Qt::Key_F6: AcChkrCalcBnClick(); break;
    case Qt::Key_F7:
      // The header must be stored before an entry is added under it. An entry already in edit is
      // kept and only receives the focus.
      if (!PostPending(ac)) break;
      AcChkrDg->setFocus();
      if (chkr.Active() && !Editing(chkr)) chkr.Append();
      break;
    default: return;
  }
  key = 0;
}

void TTransForm::AcChkrDgKeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (!AcDm) return;
  TsTable& chkr = AcDm->AcChkr_;
  const bool ctrl = shift & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_F1:
      if (ctrl) {
        auto date = ui::Dialogs().Input("新增傳票    ", "指定日期   ", "");
        if (!date || !CheckDate(*date, true)) break;
        // NewAcBnClick reads its date from this edit, so the answer has to be put there first.
        TransDayEd->setText(QString::fromStdString(*date));
      }
      // The grid as sender is what makes NewAcBnClick ask for the header's note.
      NewAcBnClick(AcChkrDg);
      break;
    case Qt::Key_F3: AcChkrDgLookup(); break;
    // Ctrl asks for the number of the entry to copy from; without it the preceding entry is used.
    case Qt::Key_F4: AcChkrDgCopyColumn(ctrl); break;
    case Qt::Key_F5: PostPending(chkr); break;
    case Qt::Key_F6: AcChkrCalcBnClick(); break;
    case Qt::Key_F7: AcDg->setFocus(); break;
    default: return;
  }
  key = 0;
}

void TTransForm::AcChkrDgExit() {
  if (!AcDm) return;
  AcDm->Ac_.OpenIfClosed();
  AcDm->AcChkr_.OpenIfClosed();
  // A new entry nobody typed into is dropped, as the grid's Up drops it.
  if (AcDm->AcChkr_.State() == db::DataSetState::Insert && !AcDm->AcChkr_.Modified()) AcDm->AcChkr_.Cancel();
  // The header is posted only after the entry succeeded. If the entry is refused, the header stays
  // in edit.
  if (PostPending(AcDm->AcChkr_)) PostPending(AcDm->Ac_);
}

void TTransForm::AcChkrDgLookup() {
  if (!AcDm) return;
  TsTable& chkr = AcDm->AcChkr_;
  if (!chkr.Active()) return;
  std::string name;
  // Opens the account choice with the number typed so far. When nothing is found the entry is left
  // as it was.
  LookupCmd("科目表_[開窗]以科目查名稱" + Str(chkr, FldAcNo), "Trans", name);
  if (!LookupFound(name)) return;
  // These lookups name a field but no account, so they rely on the one just picked. They have to
  // follow that choice directly, before another lookup takes its place.
  auto ask = [](const std::string& field) {
    std::string v;
    LookupCmd("科目表_" + field, "Trans", v);
    return v;
  };
  const std::string side = ask("正項方"), code = ask(FldAcNo), remark = ask("備註"), canInput = ask(FldCanInput);
  if (!Editing(chkr)) chkr.Edit();
  chkr.FieldByName(FldAcName).SetAsString(name);
  chkr.FieldByName(FldAcNo).SetAsString(code);
  // Such an account ends the filling here: name and number are in the row, still unposted, but
  // side, sign and bank account are not set.
  if (canInput != "1") {
    ui::Dialogs().Message(code + " 是母科目 不可輸入");
    return;
  }
  const std::string drCr = Str(chkr, FldDrCr);
  if (LookupFound(drCr)) {
    // A side already given is kept and the sign follows from it: an entry on the credit side of an
    // account whose normal side is debit gets a minus. Without a side the account's own is taken,
    // with a plus.
    chkr.FieldByName(FldIncDec).SetAsString(drCr != side ? "-" : "+");
  } else {
    chkr.FieldByName(FldDrCr).SetAsString(side);
    chkr.FieldByName(FldIncDec).SetAsString("+");
  }
  // The account's remark carries its bank account number after the word.
  const std::string word = "銀帳";
  if (const size_t at = remark.find(word); at != std::string::npos) {
    std::string rest = remark;
    // Only the word is removed; text on both sides of it stays, so "A銀帳123" gives "A123".
    rest.erase(at, word.size());
    chkr.FieldByName(FldBankAccNo).SetAsString(rest);
  }
}

void TTransForm::AcChkrDgCopyColumn(bool chosen) {
  if (!AcDm) return;
  TAcDm& a = *AcDm;
  TsTable &ac = a.Ac_, &chkr = a.AcChkr_;
  if (!chkr.Active() || !ac.Active() || ac.IsEmpty()) return;
  const int col = AcChkrDg->SelectedIndex();
  // No selected column, or one outside the list, would make the index below invalid.
  if (col < 0 || col >= static_cast<int>(AcChkrDg->Columns().size())) return;
  const std::string field = AcChkrDg->Columns()[col].FieldName;
  // Opens an edit only when there is none, so a new row being typed stays in insert and its other
  // fields are kept.
  auto put = [&](const std::string& f, const std::string& v) {
    if (!Editing(chkr)) chkr.Edit();
    chkr.FieldByName(f).SetAsString(v);
  };
  // By default the source is an entry with a lower number in the same voucher; the question below
  // turns this into an exact number.
  int itemNo = chkr.FieldByName(FldAcItemNo).AsInteger();
  std::string cmp = "<";
  if (chosen) {
    const auto answer = ui::Dialogs().Input("指定複製 ", "第幾筆   ", "0");
    if (!answer) return;
    // Two defaults that differ tell a number from a text that is none.
    const int n = StrToIntDef(*answer, 0);
    // "abc" gives 0 and then 1, so it is refused, while "0" gives 0 both times and is accepted.
    if (n != StrToIntDef(*answer, 1)) {
      ui::Dialogs().Message("'" + *answer + "' is not a valid integer value");
      return;
    }
    // Zero, which the question offers as its default, copies the header's note into the entry's
    // note, whichever column is selected.
    if (n <= 0) {
      put(FldNote, Str(ac, FldNote));
      return;
    }
    itemNo = n;
    cmp = "=";
  }
  TsQuery& q = a.Q9_;
  // The comparison sign and field names are joined into the text; the values are bound as
  // parameters. The ascending order matters for the choice of row below.
  const std::string sql = "select * from AcChkr where CoNo = :c and Tp = :t and " + FldAcDate + " = :d and " + FldAcDayNo +
                          " = :n and " + FldAcItemNo + " " + cmp + " :i order by CoNo, Tp, " + FldAcDate + ", " +
                          FldAcDayNo + ", " + FldAcItemNo;
  const bool found = q.OpenSql(sql, {db::Value(CurCoNo), db::Value(CurTp), chkr.FieldByName(FldAcDate).GetValue(),
                                     chkr.FieldByName(FldAcDayNo).GetValue(), db::Value(itemNo)});
  if (!found) {
    q.Close();
    // The first entry has none before it: its note is then taken from the header, while other
    // columns stay as they are.
    if (db::SameName(field, FldNote)) put(FldNote, Str(ac, FldNote));
    return;
  }
  // The last row is the nearest one below: on entry 4 with 1, 2 and 3 stored it is 3, and when 3
  // was deleted it is 2.
  q.Last();
  // The value is copied out before the query closes, since the query is shared in the module and
  // the row is gone after that.
  const std::string value = q.FieldByName(field).AsString();
  q.Close();
  put(field, value);
}
