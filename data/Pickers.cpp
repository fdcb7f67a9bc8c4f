// The picker windows and the help-text window.
#include "data/Pickers.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

// Lets the user choose a row of the table a look-up stands on and tells the interpreter whether a
// choice was made. TPickers owns the windows and finds the one for a TPickerKind; its PickModal
// runs the dialog and returns the grid's Picked flag, while the chosen row is simply the table's
// current row. Searches, filters and index changes made in a window act directly on the
// interpreter's tables, not on copies. The windows' Lookup methods just pass the command on to the
// interpreter. The help-text window stands apart: it is not modal and writes an edited memo back
// to its table.
TAcnoForm* AcnoForm = nullptr;
TDepNoForm* DepNoForm = nullptr;
TFlowForm* FlowForm = nullptr;
TBankAccForm* BankAccForm = nullptr;
TFirmForm* FirmForm = nullptr;
TCustForm* CustForm = nullptr;
TPhraseForm* PhraseForm = nullptr;
TDocForm* DocForm = nullptr;

namespace {

// Insert counts as well as Edit: in both states the current row holds values that are not posted
// yet.
bool Editing(const db::DataSet& ds) {
  return ds.State() == db::DataSetState::Edit || ds.State() == db::DataSetState::Insert;
}

// Qt reports the main key as Key_Return and the keypad key as Key_Enter.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Runs f; an error becomes a message box (a silent abort shows nothing).
template <class F>
void Guarded(F&& f) {
  // Qt does not support exceptions that leave a slot or an event handler, so the handlers here
  // wrap their table work in this. Code after a Guarded call still runs when f has failed.
  try {
    f();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Gives the text as UTF-8, the encoding the literals and comparisons in these windows use.
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// Keeps only the rows whose field contains text (a predicate on the row, never filter text);
// an empty text shows all rows again.
void ContainsFilter(db::DataSet& t, const std::string& field, const std::string& text) {
  // Clears the callback too, so no old search text stays behind on the shared table.
  if (text.empty()) {
    TLookupCmd::ClearFilter(t);
    return;
  }
  // Field and text are captured by value because the table keeps the callback long after this
  // function returns. The match is a plain, case-sensitive search anywhere in the value: "貨款"
  // accepts "支付貨款". A field the table does not have rejects every row.
  t.OnFilterRecord = [field, text](db::DataSet& ds, bool& accept) {
    db::Field* f = ds.FindField(field);
    accept = f && f->AsString().find(text) != std::string::npos;
  };
  t.SetFiltered(true);
  // Rereads the rows, so that a changed search text also takes effect when the table was filtered
  // before.
  t.Refresh();
}

QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

QCheckBox* Check(const char* name, const char* caption, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  return c;
}

template <class E>
E* NamedEdit(const char* name, QWidget* parent) {
  auto* e = new E(parent);
  e->setObjectName(name);
  return e;
}

TsComboBox* KeyBox(const char* name, const std::vector<const char*>& items, QWidget* parent) {
  auto* b = new TsComboBox(parent);
  b->setObjectName(name);
  // The items go in before the caller connects its change handler, so filling the box does not
  // trigger an index change. Handlers go by position, which makes the order of items significant.
  for (const char* i : items) b->addItem(QString::fromUtf8(i));
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TPickerForm
// ---------------------------------------------------------------------------------------

TPickerForm::TPickerForm(TLookupCmd& lookups, db::DataSet& table, QWidget* parent)
    : QDialog(parent), lk_(lookups), table_(table) {
  Ds.SetDataSet(&table);
  Dg = new TsDbGrid(this);
  Dg->setObjectName("Dg");
  Dg->SetDataSource(&Ds);
  Navigator = new TsDbNavigator(this);
  Navigator->setObjectName("Navigator");
  Navigator->SetDataSource(&Ds);
  // Enter in a search edit belongs to the edit, never to a navigator button.
  for (int b = 0; b < TsDbNavigator::kButtons; ++b)
    Navigator->ButtonAt(static_cast<TsDbNavigator::Button>(b))->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Dg, 1);
  layout->addWidget(Navigator);
  // Plain Enter picks the current row. The key is swallowed only when the pick went through;
  // during an edit PickAndClose refuses and Enter goes on to the grid. Shift+Enter is left to the
  // grid's ShiftEnterAction.
  Dg->OnKeyDown = [this](TsDbGrid&, int& key, Qt::KeyboardModifiers mods) {
    if (IsEnter(key) && !(mods & Qt::ShiftModifier) && PickAndClose()) key = 0;
  };
  resize(560, 420);
}

TPickerForm::~TPickerForm() {
  // Child widgets are deleted by the QWidget destructor, after the members of this class are gone.
  // Detaching the grid and the navigator here keeps them from reaching a data source that no
  // longer exists.
  Dg->SetDataSource(nullptr);
  Navigator->SetDataSource(nullptr);
}

bool TPickerForm::PickAndClose() {
  // A row still being edited or inserted cannot be picked; the window stays open and the caller
  // learns that from the false.
  if (Editing(table_)) return false;
  Dg->Picked = true;
  accept();
  return true;
}

bool TPickerForm::PickModal() {
  // Reset before each run, so a pick from an earlier opening does not count again. Closing the
  // window without choosing leaves it false, and the flag, not the result of exec(), is the
  // answer.
  Dg->Picked = false;
  exec();
  return Dg->Picked;
}

void TPickerForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs on each show, not just the first, so the subclasses set focus and grid state afresh
  // whenever the window comes up.
  Guarded([this] { FormActivate(); });
}

void TPickerForm::BindDoubleClick() {
  // The result is ignored: a double click during an edit simply does nothing.
  Dg->OnDblClick = [this](TsDbGrid&) { PickAndClose(); };
}

void TPickerForm::SetStayOnTop(bool on) {
  // Changing a window flag makes Qt hide the window, so an unchanged state returns early and a
  // visible window is shown again afterwards.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (shown) show();
}

void TPickerForm::InsertTopRow(std::initializer_list<QWidget*> widgets, bool stretch) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : widgets) row->addWidget(w);
  if (stretch) row->addStretch(1);
  // Rows go in at position 0, so the row added last ends up on top. In the account window the
  // search row is added first and the check boxes then land above it. The cast relies on the
  // QVBoxLayout made in the constructor.
  static_cast<QVBoxLayout*>(layout())->insertLayout(0, row);
}

void TPickerForm::ShowFresh(TsTable& t) {
  // The table is opened if necessary and then reread, so the window shows current rows rather than
  // those of its last opening.
  t.OpenIfClosed();
  t.Refresh();
  Dg->setFocus();
  Dg->SendKey(Qt::Key_Right);
}

// ---------------------------------------------------------------------------------------
// Accounts and departments
// ---------------------------------------------------------------------------------------

void TKeepOpenPicker::AddChecks(const char* editableName) {
  // The object name of this box differs between the windows, hence the parameter; the other two
  // names are shared. KeepOpenChk gets no handler because PickModal reads it when a pick ends.
  EditableChk = Check(editableName, "可修改", this);
  StayOnTopChk = Check("StayOnTopChk", "留在上層", this);
  KeepOpenChk = Check("KeepOpenChk", "保持開啟", this);
  QObject::connect(EditableChk, &QCheckBox::toggled, this, [this](bool on) { Dg->ReadOnly = !on; });
  QObject::connect(StayOnTopChk, &QCheckBox::toggled, this, [this](bool on) { SetStayOnTop(on); });
  InsertTopRow({EditableChk, StayOnTopChk, KeepOpenChk}, true);
}

bool TKeepOpenPicker::PickModal() {
  // The window may still be open from an earlier pick with 保持開啟 ticked. Modality takes effect only
  // when a window is shown, so it is hidden first and exec() brings it up modally.
  if (isVisible()) hide();
  const bool picked = TPickerForm::PickModal();
  // Shown again without blocking, so the look-up goes on with its answer while the list stays on
  // the screen. This happens whether or not a row was picked.
  if (KeepOpenChk->isChecked()) show();
  return picked;
}

void TKeepOpenPicker::FormActivate() {
  // The two keys cancel out, so the grid ends on the column it started from unless it stood at the
  // edge.
  Dg->SendKey(Qt::Key_Right);
  Dg->SendKey(Qt::Key_Left);
  // Takes the state from the box on each show, since toggled is not emitted for a box that was
  // never touched.
  Dg->ReadOnly = !EditableChk->isChecked();
  Dg->setFocus();
}

TAcnoForm::TAcnoForm(TLookupCmd& lookups, QWidget* parent) : TKeepOpenPicker(lookups, lookups.AcnoTable(), parent) {
  setObjectName("AcnoForm");
  setWindowTitle(QString::fromUtf8("科目表"));
  // The field names of the chart serve as captions too. The name is compared as std::string
  // because comparing two char pointers would compare addresses, not text.
  for (const char* f : {"科目", "科目名稱", "虛實", "正項方", "可輸入", "餘額", "出納別", "期初金額", "年度預算",
                        "預算已用", "預算餘額"})
    Dg->AddColumn(f, f, std::string(f) == "科目名稱" ? 160 : 64);
  AcNoEd = NamedEdit<TsEdit>("AcNoEd", this);
  AcNameQed = NamedEdit<TsQryEdit>("AcNameQed", this);
  // This edit is given its table, field and mode and does the query itself, so no handler is
  // connected for it, unlike for AcNoEd.
  AcNameQed->DataSet = &lookups.AcnoTable();
  AcNameQed->QryFieldName = "科目名稱";
  AcNameQed->QryMode = QryEd_Qry;
  InsertTopRow({Label("找科目", this), AcNoEd, Label("部份查詢科目名稱", this), AcNameQed});
  AddChecks("AnoEditableChk");
  BindDoubleClick();
  QObject::connect(AcNoEd, &QLineEdit::returnPressed, this, [this] { AcNoEdEnter(); });
}

void TAcnoForm::Lookup(const std::string& cmd, const std::string& callerWindow, std::string& result) {
  lk_.AcnoLookup(cmd, callerWindow, result);
}

void TAcnoForm::AcNoEdEnter() {
  Guarded([this] {
    TsTable& t = lk_.AcnoTable();
    // A closed account table is left closed and the search does nothing; the department search
    // opens its table instead.
    if (!t.Active()) return;
    // Key values are matched to the index fields by position, so the account index has to be in
    // force before FindKey, whatever index the last command left. The range keeps the grid on the
    // current pair.
    TLookupCmd::SetIndexOn(t, "Cono;Tp;科目", {db::Value(CurCoNo), db::Value(CurTp)});
    t.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(TrimRight(Text(AcNoEd)))});
    // Moves on to the grid, so a further Enter picks the row instead of searching again.
    Dg->setFocus();
  });
}

TDepNoForm::TDepNoForm(TLookupCmd& lookups, QWidget* parent) : TKeepOpenPicker(lookups, lookups.DepTable(), parent) {
  setObjectName("DepNoForm");
  setWindowTitle(QString::fromUtf8("部門表"));
  Dg->AddColumn("DepNo", "部門編號", 90);
  Dg->AddColumn("DepName", "部門名稱", 200);
  DepNoEd = NamedEdit<TsEdit>("DepNoEd", this);
  DepNameQed = NamedEdit<TsEdit>("DepNameQed", this);
  InsertTopRow({Label("找部門編號", this), DepNoEd, Label("部份查詢部門名稱", this), DepNameQed});
  AddChecks("DepNoEditableChk");
  BindDoubleClick();
  QObject::connect(DepNoEd, &QLineEdit::returnPressed, this, [this] { DepNoEdEnter(); });
  // Filters when Enter is pressed, not with each character typed; the phrase window filters while
  // typing.
  QObject::connect(DepNameQed, &QLineEdit::returnPressed, this, [this] { DepNameQedEnter(); });
}

void TDepNoForm::Lookup(const std::string& cmd, const std::string& callerWindow, std::string& result) {
  lk_.DepLookup(cmd, callerWindow, result);
}

void TDepNoForm::DepNoEdEnter() {
  Guarded([this] {
    TsTable& t = lk_.DepTable();
    t.OpenIfClosed();
    // Departments are kept per company without a pair, so range and key hold one value less than
    // those of the accounts.
    TLookupCmd::SetIndexOn(t, "Cono;DepNo", {db::Value(CurCoNo)});
    t.FindKey({db::Value(CurCoNo), db::Value(TrimRight(Text(DepNoEd)))});
    Dg->setFocus();
  });
}

void TDepNoForm::DepNameQedEnter() {
  Guarded([this] {
    TsTable& t = lk_.DepTable();
    t.OpenIfClosed();
    // Blanks at both ends are dropped first, so an edit holding only spaces counts as empty and
    // brings all departments back.
    ContainsFilter(t, "DepName", Trim(Text(DepNameQed)));
  });
}

// ---------------------------------------------------------------------------------------
// Counterparties and bank accounts
// ---------------------------------------------------------------------------------------

TFlowForm::TFlowForm(TLookupCmd& lookups, QWidget* parent) : TPickerForm(lookups, lookups.FlowTable(), parent) {
  setObjectName("FlowForm");
  setWindowTitle(QString::fromUtf8("流量代號 FlowForm 連點選擇"));
  Dg->AddColumn("FlowNo", "流量代號", 90);
  Dg->AddColumn("FlowName", "流量名稱", 220);
  // Plain Enter is already handled by the base class; this adds Shift+Enter as a second way to
  // pick.
  Dg->ShiftEnterAction = sDg_PickClose;
  FlowFindEd = NamedEdit<TsEdit>("FlowFindEd", this);
  FlowKeyBox = KeyBox("FlowKeyBox", {"流量代號", "流量名稱"}, this);
  CanEditChk = Check("CanEditChk", "可修改", this);
  InsertTopRow({FlowFindEd, FlowKeyBox, CanEditChk});
  QObject::connect(FlowFindEd, &QLineEdit::returnPressed, this, [this] { FlowFindEdEnter(); });
  QObject::connect(FlowKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { FlowKeyBoxChange(); });
  QObject::connect(CanEditChk, &QCheckBox::toggled, this, [this](bool on) { Dg->ReadOnly = !on; });
  // Set once here and not on each show, so a tick in 可修改 still holds the next time the window
  // opens.
  Dg->ReadOnly = true;
}

void TFlowForm::Lookup(const std::string& cmd, std::string& result) { lk_.FlowLookup(cmd, result); }

// Rereads the table but leaves index, key box and search text as they were.
void TFlowForm::FormActivate() { ShowFresh(lk_.FlowTable()); }

void TFlowForm::FlowFindEdEnter() {
  Guarded([this] {
    TsTable& t = lk_.FlowTable();
    t.OpenIfClosed();
    // The index starts with company and pair, so both come before the typed text. That text is
    // matched against code or name, depending on the index in force, and the nearest row is taken
    // when there is no exact one. The focus stays in the edit for a further search.
    t.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(Text(FlowFindEd))});
  });
}

void TFlowForm::FlowKeyBoxChange() {
  Guarded([this] {
    TsTable& t = lk_.FlowTable();
    t.OpenIfClosed();
    // Position 1 is the name and anything else the code, following the order in which the box was
    // filled. The range is set along with the index because an index change drops it.
    TLookupCmd::SetIndexOn(t, FlowKeyBox->currentIndex() == 1 ? "CoNo;Tp;FlowName" : "CoNo;Tp;FlowNo",
                           {db::Value(CurCoNo), db::Value(CurTp)});
    // Called after the index is in force. It is optional, and it is skipped when setting the index
    // failed, since it sits inside the same Guarded call.
    if (OnFlowKeyChanged) OnFlowKeyChanged(FlowKeyBox->currentText().toStdString());
  });
}

TBankAccForm::TBankAccForm(TLookupCmd& lookups, QWidget* parent)
    : TPickerForm(lookups, lookups.BankAccTable(), parent) {
  setObjectName("BankAccForm");
  setWindowTitle(QString::fromUtf8("銀行帳戶 BankAccForm  連點選擇"));
  Dg->ShiftEnterAction = sDg_PickClose;
  FindEd = NamedEdit<TsQryEdit>("FindEd", this);
  FindEd->DataSet = &lookups.BankAccTable();
  FindEd->QryFieldName = "帳號";
  BankaccKeyBox = KeyBox("BankaccKeyBox", {"帳號", "帳戶名稱"}, this);
  InsertTopRow({FindEd, BankaccKeyBox});
  QObject::connect(BankaccKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { BankaccKeyBoxChange(); });
}

void TBankAccForm::Lookup(const std::string& cmd, std::string& result) { lk_.BankAccLookup(cmd, result); }

// As with the counterparties, the table is reread on each show so the list is up to date.
void TBankAccForm::FormActivate() { ShowFresh(lk_.BankAccTable()); }

void TBankAccForm::BankaccKeyBoxChange() {
  Guarded([this] {
    TsTable& t = lk_.BankAccTable();
    t.OpenIfClosed();
    // Both indexes start with company and pair, so the same two range values fit either order.
    TLookupCmd::SetIndexOn(t, BankaccKeyBox->currentIndex() == 1 ? "Cono;Tp;帳戶名稱" : "Cono;Tp;帳號",
                           {db::Value(CurCoNo), db::Value(CurTp)});
  });
}

// ---------------------------------------------------------------------------------------
// Vendors and customers
// ---------------------------------------------------------------------------------------

TRollForm::TRollForm(TLookupCmd& lookups, TsTable& table, std::string nameField, std::string noField,
                     const char* keyBoxName, QWidget* parent)
    : TPickerForm(lookups, table, parent), roll_(table), nameField_(std::move(nameField)), noField_(std::move(noField)) {
  // The window is not visible yet, so this only sets the flag and shows nothing.
  SetStayOnTop(true);
  FindEd = NamedEdit<TsEdit>("FindEd", this);
  // The member KeyBox hides the helper function of the same name, hence the leading "::". The box
  // starts empty because its captions differ between vendors and customers; AddRollColumns fills
  // it.
  KeyBox = ::KeyBox(keyBoxName, {}, this);
  InsertTopRow({FindEd, KeyBox});
  BindDoubleClick();
  QObject::connect(FindEd, &QLineEdit::returnPressed, this, [this] { FindEdEnter(); });
  QObject::connect(KeyBox, &QComboBox::currentIndexChanged, this, [this](int) { KeyBoxChange(); });
}

void TRollForm::FormActivate() {
  // As in the account window, the pair of keys leaves the grid on the column it started from, away
  // from the edges.
  Dg->SendKey(Qt::Key_Right);
  Dg->SendKey(Qt::Key_Left);
  Dg->ReadOnly = true;
  Dg->setFocus();
  // Always opens in number order, whatever the key box showed when it was closed.
  const QSignalBlocker quiet(KeyBox);
  KeyBox->setCurrentIndex(1);
  roll_.OpenIfClosed();
  // No range follows: these indexes are a single field without company or pair.
  roll_.SetIndexFieldNames(noField_);
}

void TRollForm::FindEdEnter() {
  Guarded([this] {
    roll_.OpenIfClosed();
    // The single value is matched against number or name, whichever order the key box has put in
    // force. The nearest row is taken, so the beginning of a number is enough to get close.
    roll_.FindNearest({db::Value(Text(FindEd))});
    Dg->setFocus();
  });
}

void TRollForm::KeyBoxChange() {
  // Position 0 is the name and 1 the number, the order in which AddRollColumns adds them.
  Guarded([this] { roll_.SetIndexFieldNames(KeyBox->currentIndex() == 0 ? nameField_ : noField_); });
}

void TRollForm::AddRollColumns(const std::string& noCaption, const std::string& nameCaption, const char* taxField) {
  // Name first, number second; KeyBoxChange and FormActivate depend on these positions. The
  // subclasses call this from their constructors, when the base class has already created box and
  // grid.
  KeyBox->addItem(QString::fromStdString(nameCaption));
  KeyBox->addItem(QString::fromStdString(noCaption));
  Dg->AddColumn(noField_, noCaption, 80);
  Dg->AddColumn(nameField_, nameCaption, 80);
  // The caption is put together from the name caption: "廠商" gives "廠商全銜" and "客戶" gives "客戶全銜".
  Dg->AddColumn("FullName", nameCaption + "全銜", 80);
  // These fields have the same names in both tables, apart from the tax kind, which is why that
  // one comes in as a parameter.
  for (auto [f, t] : std::vector<std::pair<const char*, const char*>>{{"TktDays", "票期"},
                                                                       {taxField, "稅別"},
                                                                       {"Tel", "電話"},
                                                                       {"Fax", "傳真"},
                                                                       {"Adrs", "地址"},
                                                                       {"Zcode", "郵遞區號"},
                                                                       {"Rem", "備註"},
                                                                       {"Discount", "折扣"}})
    Dg->AddColumn(f, t, 80);
}

TFirmForm::TFirmForm(TLookupCmd& lookups, QWidget* parent)
    : TRollForm(lookups, lookups.FirmTable(), "Firm", "FirmNo", "FirmKeyBox", parent) {
  setObjectName("FirmForm");
  AddRollColumns("廠商編號", "廠商", "TaxTp");
}

void TFirmForm::Lookup(const std::string& cmd, std::string& result) { lk_.FirmLookup(cmd, result); }

TCustForm::TCustForm(TLookupCmd& lookups, QWidget* parent)
    : TRollForm(lookups, lookups.CustTable(), "Cust", "CustNo", "CustKeyBox", parent) {
  setObjectName("CustForm");
  // The customers' tax kind is stored as TxtType.
  AddRollColumns("客戶編號", "客戶", "TxtType");
}

void TCustForm::Lookup(const std::string& cmd, std::string& result) { lk_.CustLookup(cmd, result); }

// ---------------------------------------------------------------------------------------
// Phrases
// ---------------------------------------------------------------------------------------

TPhraseForm::TPhraseForm(TLookupCmd& lookups, QWidget* parent) : TPickerForm(lookups, lookups.PhraseTable(), parent) {
  setObjectName("PhraseForm");
  setWindowTitle(QString::fromUtf8("摘要"));
  // Set before the first show, so the window does not need to be shown again.
  SetStayOnTop(true);
  Dg->AddColumn("代號", "代號", 60);
  Dg->AddColumn("內容", "內容", 280);
  Dg->ShiftEnterAction = sDg_PickClose;
  QryNoteEd = NamedEdit<TsEdit>("QryNoteEd", this);
  QryNoteEd->NextEdit = Dg;
  InsertTopRow({Label("內容部份查詢", this), QryNoteEd});
  // Reacts to each change of the text, so the list narrows while the user types and widens again
  // as characters are deleted.
  QObject::connect(QryNoteEd, &QLineEdit::textChanged, this, [this](const QString&) { QryNoteEdChange(); });
  // Keeps the base class's handler before replacing it, so that Enter still picks. The copy is
  // captured by value; calling Dg->OnKeyDown from inside the new handler would call itself.
  auto pick = Dg->OnKeyDown;
  Dg->OnKeyDown = [this, pick](TsDbGrid& g, int& key, Qt::KeyboardModifiers mods) {
    // Ctrl+Up goes from the grid back to the search edit. The key is cleared so the grid does not
    // move its row as well.
    if (key == Qt::Key_Up && (mods & Qt::ControlModifier)) {
      QryNoteEd->setFocus();
      key = 0;
      return;
    }
    pick(g, key, mods);
  };
  // Listed in the order of the navigator's buttons and read by button number, so the list needs at
  // least kButtons entries.
  const std::vector<const char*> hints = {"到首筆", "上一筆", "下一筆", "到末筆", "新增",
                                          "刪除",   "修改",   "確定",   "放棄",   "重新讀入"};
  for (int b = 0; b < TsDbNavigator::kButtons; ++b) {
    QPushButton* button = Navigator->ButtonAt(static_cast<TsDbNavigator::Button>(b));
    button->setToolTip(QString::fromUtf8(hints[static_cast<size_t>(b)]));
    // The previous, next and refresh buttons are hidden, though they get their hints like the
    // rest.
    const bool visible = b != TsDbNavigator::nbPrior && b != TsDbNavigator::nbNext && b != TsDbNavigator::nbRefresh;
    button->setVisible(visible);
  }
}

void TPhraseForm::Lookup(const std::string& cmd, std::string& result) { lk_.PhraseLookup(cmd, result); }

// The grid gets the focus, so Enter picks the current phrase straight away and Ctrl+Up leads to
// the search.
void TPhraseForm::FormActivate() { Dg->setFocus(); }

void TPhraseForm::QryNoteEdChange() {
  Guarded([this] {
    TsTable& t = lk_.PhraseTable();
    t.OpenIfClosed();
    // Blanks at both ends are ignored, and an emptied edit shows all phrases again.
    ContainsFilter(t, "內容", Trim(Text(QryNoteEd)));
  });
}

// ---------------------------------------------------------------------------------------
// Help texts
// ---------------------------------------------------------------------------------------

// Shows 說明 of the current entry in the memo, and writes an edited memo back when the memo
// loses the focus.
class TDocForm::MemoLink : public db::DataLink, public QObject {
 public:
  // The filter lets this object see the memo's focus events without a memo class of its own.
  MemoLink(QPlainTextEdit& memo, db::DataSource& ds) : memo_(memo) {
    SetDataSource(&ds);
    memo.installEventFilter(this);
  }
  ~MemoLink() override { SetDataSource(nullptr); }
  void Notify(db::DataEvent event, db::Field* field) override {
    // While Write runs, its own changes to the field and its post come back as notifications, and
    // reloading the memo then would disturb the text being written. A mere change of state is
    // skipped too, so the start of an edit does not replace what the user has typed.
    if (writing_ || event == db::DataEvent::UpdateData || event == db::DataEvent::StateChange) return;
    // A null field means the change is not tied to one field, so the memo is reloaded; a change to
    // some other field does not concern it.
    if (field && field->FieldName() != "說明") return;
    db::DataSet* ds = GetDataSet();
    memo_.setPlainText(QString::fromStdString(ds ? TLookupCmd::FieldText(*ds, "說明") : std::string()));
    // Text loaded from the table is not a change by the user, so leaving the memo untouched writes
    // nothing.
    memo_.document()->setModified(false);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::FocusOut && object == &memo_ && memo_.document()->isModified()) Write();
    // Returning false passes the event on, so the memo still handles its own loss of focus.
    return false;
  }

 private:
  void Write() {
    db::DataSet* ds = GetDataSet();
    // Without an open table and a current row there is nothing to write the text to.
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    writing_ = true;
    Guarded([&] {
      // When the table is only browsing, this starts the edit and posts it at once. When an edit
      // or insert is already under way, the text just goes into the field and is posted together
      // with the rest of that change.
      const bool browsing = ds->State() == db::DataSetState::Browse;
      if (browsing) ds->Edit();
      ds->FieldByName("說明").SetAsString(memo_.toPlainText().toStdString());
      if (browsing) ds->Post();
    });
    // Reached even after an error, because Guarded catches it; otherwise the memo would stop
    // following the table.
    writing_ = false;
    memo_.document()->setModified(false);
  }
  QPlainTextEdit& memo_;
  bool writing_ = false;
};

TDocForm::TDocForm(TLookupCmd& lookups, QWidget* parent) : QDialog(parent), lk_(lookups) {
  setObjectName("DocForm");
  setWindowTitle("DocForm");
  Ds.SetDataSet(&lookups.DocTable());
  Dg = new TsDbGrid(this);
  Dg->setObjectName("Dg");
  Dg->AddColumn("摘要", "摘要", 200);
  Dg->AddColumn("序號", "序號", 40);
  Dg->SetDataSource(&Ds);
  DocMo = new QPlainTextEdit(this);
  DocMo->setObjectName("DocMo");
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Dg, 1);
  layout->addWidget(DocMo, 1);
  // Created after the memo and the data source, since it holds on to both.
  memoLink_ = std::make_unique<MemoLink>(*DocMo, Ds);
  resize(640, 400);
}

TDocForm::~TDocForm() {
  // The link goes first, while the memo and the data source it uses still exist; after that the
  // grid is detached for the same reason.
  memoLink_.reset();
  Dg->SetDataSource(nullptr);
}

void TDocForm::ShowDoc(const std::string& summary) {
  Guarded([&] {
    TsTable& t = lk_.DocTable();
    t.OpenIfClosed();
    t.SetIndexFieldNames("摘要;序號");
    // The key gives only the first index field, so the search aims at the first entry with that
    // summary, or the next one after it.
    t.FindNearest({db::Value(summary)});
    // A summary that sorts after all entries leaves the table at its end. With entries A and B,
    // asking for C ends there and shows B instead of an empty memo.
    if (t.Eof() && !t.IsEmpty()) t.Last();
  });
  // Shown without blocking, so the caller goes on working while the text stays open. It also
  // appears when the search failed.
  show();
  raise();
}

// ---------------------------------------------------------------------------------------
// TPickers
// ---------------------------------------------------------------------------------------

TPickers::TPickers(TLookupCmd& lookups, QWidget* parent) : TPickers(lookups, LeadingOnly{}, parent) {
  // The delegated constructor has already made the other five windows. With LeadingOnly these
  // three are left out, and each needs its Create call before Form may be asked for its kind.
  CreateFirm();
  CreateCust();
  CreateDepNo();
}

TPickers::TPickers(TLookupCmd& lookups, LeadingOnly, QWidget* parent) : lk_(lookups), parent_(parent) {
  // The windows have a Qt parent but are owned by the unique_ptr members, so this object must be
  // destroyed before that parent; otherwise they would be deleted twice.
  phrase_ = std::make_unique<TPhraseForm>(lookups, parent);
  PhraseForm = phrase_.get();
  acno_ = std::make_unique<TAcnoForm>(lookups, parent);
  AcnoForm = acno_.get();
  bankAcc_ = std::make_unique<TBankAccForm>(lookups, parent);
  BankAccForm = bankAcc_.get();
  flow_ = std::make_unique<TFlowForm>(lookups, parent);
  FlowForm = flow_.get();
  doc_ = std::make_unique<TDocForm>(lookups, parent);
  DocForm = doc_.get();
}

void TPickers::CreateFirm() {
  firm_ = std::make_unique<TFirmForm>(lk_, parent_);
  // The global pointer is set again on each call, as a second call replaces the window and the old
  // address becomes invalid.
  FirmForm = firm_.get();
}

void TPickers::CreateCust() {
  cust_ = std::make_unique<TCustForm>(lk_, parent_);
  CustForm = cust_.get();
}

void TPickers::CreateDepNo() {
  dep_ = std::make_unique<TDepNoForm>(lk_, parent_);
  DepNoForm = dep_.get();
}

TPickers::~TPickers() {
  // The interpreter holds a plain pointer to the installed windows, so it is put back to none
  // before this object goes. If another set has been installed meanwhile, that one stays.
  if (&lk_.Windows() == this) lk_.SetWindows(nullptr);
  // Each global pointer is cleared only when it names a window of this set, so a newer set keeps
  // its own. The comparisons are valid because the members are destroyed after this body.
  if (AcnoForm == acno_.get()) AcnoForm = nullptr;
  if (FlowForm == flow_.get()) FlowForm = nullptr;
  if (BankAccForm == bankAcc_.get()) BankAccForm = nullptr;
  if (FirmForm == firm_.get()) FirmForm = nullptr;
  if (CustForm == cust_.get()) CustForm = nullptr;
  if (PhraseForm == phrase_.get()) PhraseForm = nullptr;
  if (DocForm == doc_.get()) DocForm = nullptr;
  if (DepNoForm == dep_.get()) DepNoForm = nullptr;
}

// Dereferences the window without a check, so the window of that kind must already have been
// created.
TPickerForm& TPickers::Form(TPickerKind kind) {
  switch (kind) {
    case TPickerKind::Acno: return *acno_;
    case TPickerKind::Dep: return *dep_;
    case TPickerKind::Flow: return *flow_;
    case TPickerKind::BankAcc: return *bankAcc_;
    case TPickerKind::Firm: return *firm_;
    case TPickerKind::Cust: return *cust_;
    case TPickerKind::Phrase: return *phrase_;
  }
  // Reached only for a value outside the enumeration; it gives the function a return on every
  // path.
  return *acno_;
}

void TPickers::CloseIfActive(TPickerKind kind) {
  TPickerForm& f = Form(kind);
  // A window that is visible but not active stays open, such as an account list kept open beside
  // the work window.
  if (f.isVisible() && f.isActiveWindow()) f.close();
}

// The call is virtual, so the account and department windows run their keep-open version.
bool TPickers::PickModal(TPickerKind kind) { return Form(kind).PickModal(); }

void TPickers::ShowCaller(const std::string& callerWindow) {
  // Names other than "Io" and "Trans" are ignored, and without an installed ShowWorkWindow nothing
  // happens at all.
  if (ShowWorkWindow && (callerWindow == "Io" || callerWindow == "Trans")) ShowWorkWindow(callerWindow);
}
