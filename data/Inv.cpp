// The invoice window and its invoice table rules.
#include "data/Inv.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "data/AcDmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

// Edits the invoice rows of the open company pair (CurCoNo, CurTp) in a non-modal window. Grid,
// navigator, edits and choice boxes all work on one dataset, Inv_, through InvDs, so they share
// its current row and edit state. FormCreate hooks Inv_AfterOpen before the table is opened; that
// method attaches the field rules, the new-record defaults and the range. Text typed or chosen
// passes through those rules on its way into the fields. SourceLine, when set, supplies the window
// title and the date and amount of a new invoice. Closing posts a pending edit first and is
// refused when that does not succeed.
bool InvFormShown = false;
// The constructor does not set this pointer; the destructor clears it when it points to the window
// being destroyed.
TInvForm* InvForm = nullptr;

// The leading two characters of an item are the stored code and the rest is for reading:
// Inv_FmtSetText cuts the text down to the code and ShowField finds the item by it. A changed item
// must keep its code in front. The empty item parts the 2x codes from the 3x codes; choosing it
// stores an empty code, which ShowField shows as no selection.
const std::vector<std::string>& InvFmtItems() {
  static const std::vector<std::string> items{
      "21 進項 三聯式 , 電子計算機統一發票",
      "22 進項 載有稅額之 其他憑證( 含二聯式收銀機發票)",
      "23 三聯式 進貨退出 或 折讓證明單",
      "24 二聯式 進貨退出 或 折讓證明單( 含載有稅額之其他憑證)",
      "25 進項 三聯式 , 收銀機統一發票",
      "",
      "31 銷項 三聯式 , 電子計算機統一發票明細表",
      "32 銷項 二聯式 , 二聯式收銀機統一發票明細表",
      "33 三聯式 銷貨退出 或 折讓證明單",
      "34 二聯式 銷貨退出 或 折讓證明單",
      "35 銷項 三聯式 收銀機統一發票明細表",
  };
  return items;
}

// Codes are one character here. Inv_MnyfSetText tests for "1", so that code decides whether tax is
// calculated.
const std::vector<std::string>& InvTaxTpItems() {
  static const std::vector<std::string> items{"1  應稅", "2  零稅率", "3  免稅", "D  作廢及空白"};
  return items;
}

const std::vector<std::string>& InvSubTpNoItems() {
  static const std::vector<std::string> items{"1 一般進貨及費用之扣抵", "2  固定資產之扣抵"};
  return items;
}

namespace {

// The first n characters of a UTF-8 text.
std::string LeadingChars(const std::string& text, size_t n) {
  // Steps by the length each lead byte announces, so a multi-byte character is never cut in half:
  // a lead byte of E9 gives 1110 in its top four bits and counts three bytes. A byte that is no
  // valid lead counts as one, and the final min covers a sequence cut off at the end of the text.
  size_t i = 0;
  for (size_t k = 0; k < n && i < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  }
  return text.substr(0, std::min(i, text.size()));
}

// A number as plain decimal text: 1000, 12.5.
std::string Plain(double v) {
  char buf[64];
  // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as 0.3. Values of
  // 1e15 and above come out in exponent form.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// A field the dataset lacks gives empty text, so a caption can be built from tables with differing
// columns.
std::string FieldText(const db::DataSet& ds, const std::string& name, bool number) {
  db::Field* f = ds.FindField(name);
  if (!f) return "";
  return number ? Plain(f->AsFloat()) : f->AsString();
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Runs f and tells whether it finished. An EAbort ends the action silently, while other standard
// exceptions are shown to the user; both give false, so callers can stop without handling errors
// themselves.
template <class F>
bool Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Choice box
// ---------------------------------------------------------------------------------------

TInvChoiceBox::TInvChoiceBox(const std::vector<std::string>& items, QWidget* parent) : QComboBox(parent) {
  for (const auto& i : items) addItem(QString::fromStdString(i));
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so moving to
  // another row does not write to the field.
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { Choose(i); });
}

// Unlinks while the combo box part still exists, because SetDataSource ends in ShowField, which
// uses it.
TInvChoiceBox::~TInvChoiceBox() { SetDataSource(nullptr, ""); }

void TInvChoiceBox::SetDataSource(db::DataSource* ds, const std::string& field) {
  // Stored before linking, so a notification raised during the link already finds the new field
  // name.
  field_ = field;
  db::DataLink::SetDataSource(ds);
  ShowField();
}

void TInvChoiceBox::Choose(int i) {
  db::DataSet* ds = GetDataSet();
  if (showing_ || !ds || !ds->Active() || i < 0 || i >= count()) return;
  Guarded([&] {
    // A choice made while browsing starts the edit itself. The whole item text is then handed
    // over, and the field's OnSetText rule reduces it to the code.
    if (ds->State() == db::DataSetState::Browse) ds->Edit();
    ds->FieldByName(field_).SetText(itemText(i).toStdString());
  });
  // Reads the field back, so after a failed edit the box returns to the stored value instead of
  // keeping the refused choice.
  ShowField();
}

// A change of another field is skipped, but a FieldChange without a field refreshes the box.
// UpdateData needs no work since Choose writes at once and leaves nothing pending.
void TInvChoiceBox::Notify(db::DataEvent event, db::Field* field) {
  if (event == db::DataEvent::FieldChange && field && field->FieldName() != field_) return;
  if (event == db::DataEvent::UpdateData || event == db::DataEvent::LayoutChange) return;
  ShowField();
}

// Selects the first item that begins with the field's code: "D" selects the fourth tax item. An
// empty or unknown code, or a closed dataset, clears the selection. The showing_ flag makes Choose
// return at once while the index is being set.
void TInvChoiceBox::ShowField() {
  showing_ = true;
  int index = -1;
  db::DataSet* ds = GetDataSet();
  if (ds && ds->Active()) {
    if (db::Field* f = ds->FindField(field_)) {
      const std::string code = f->AsString();
      for (int i = 0; i < count() && !code.empty(); ++i)
        if (itemText(i).toStdString().rfind(code, 0) == 0) {
          index = i;
          break;
        }
    }
  }
  setCurrentIndex(index);
  showing_ = false;
}

// ---------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------

TInvForm::TInvForm(db::Database* data, QWidget* parent)
    : QDialog(parent), data_(data ? *data : BaseDm->dbm) {
  // When no database is passed in, BaseDm is dereferenced in the initializer above, so it must
  // exist before this window is created.
  setObjectName("InvForm");
  setModal(false);
  Inv_.Name = "Inv_";
  Inv_.SetDatabase(&data_);
  Inv_.SetTableName("Inv.db");
  Inv_.chName = "發票";
  InvDs.Name = "InvDs";
  InvDs.SetDataSet(&Inv_);

  auto* top = new QVBoxLayout(this);
  InvDg = new TsDbGrid(this);
  InvDg->setObjectName("InvDg");
  InvDg->SetDataSource(&InvDs);
  InvDg->AddColumn("InvNo", "發票號碼", 96);
  InvDg->AddColumn("InvDate", "發票日期", 80);
  InvDg->AddColumn("Mnyf", "銷售金額", 96);
  InvDn = new TsDbNavigator(this);
  InvDn->setObjectName("InvDn");
  InvDn->SetDataSource(&InvDs);
  StayOnTopChk = new QCheckBox(QString::fromUtf8("留在上層"), this);
  StayOnTopChk->setObjectName("StayOnTopChk");
  StayOnTopChk->setChecked(true);
  connect(StayOnTopChk, &QCheckBox::clicked, this, [this] { StayOnTopChkClick(); });
  auto* bar = new QHBoxLayout;
  bar->addWidget(InvDn);
  bar->addWidget(StayOnTopChk);
  bar->addStretch(1);
  top->addLayout(bar);

  auto* body = new QHBoxLayout;
  body->addWidget(InvDg, 1);
  auto* form = new QFormLayout;
  auto edit = [&](TsDbEdit*& e, const char* name, const char* field, const char* caption) {
    e = new TsDbEdit(this);
    e->setObjectName(name);
    e->SetDataSource(&InvDs);
    e->SetDataField(field);
    form->addRow(QString::fromUtf8(caption), e);
  };
  auto choice = [&](TInvChoiceBox*& b, const char* name, const char* field, const char* caption,
                    const std::vector<std::string>& items) {
    b = new TInvChoiceBox(items, this);
    b->setObjectName(name);
    b->SetDataSource(&InvDs, field);
    form->addRow(QString::fromUtf8(caption), b);
  };
  choice(Inv_FmtCb, "Inv_FmtCb", "Fmt", "格式", InvFmtItems());
  choice(Inv_TaxTpCb, "Inv_TaxTpCb", "TaxTp", "課稅別", InvTaxTpItems());
  choice(Inv_SubTpNoCb, "Inv_SubTpNoCb", "SubTpNo", "扣抵代號", InvSubTpNoItems());
  edit(Inv_InvDateDe, "Inv_InvDateDe", "InvDate", "發票日期");
  edit(Inv_TaxAdrsNoDe, "Inv_TaxAdrsNoDe", "TaxAdrsNo", "申報營業人稅籍編號");
  edit(Inv_FlowNoiDe, "Inv_FlowNoiDe", "FlowNoi", "流水號");
  edit(Inv_DataYmDe, "Inv_DataYmDe", "DataYm", "資料所屬年月");
  edit(Inv_BuyerUniNoDe, "Inv_BuyerUniNoDe", "BuyerUniNo", "買受人統一編號");
  edit(Inv_SalerUniNoDe, "Inv_SalerUniNoDe", "SalerUniNo", "銷售人統一編號");
  edit(Inv_InvNoHeadDe, "Inv_InvNoHeadDe", "InvNoHead", "發票字軌");
  edit(Inv_InvNoBodyDe, "Inv_InvNoBodyDe", "InvNoBody", "發票號碼");
  edit(Inv_MnyfDe, "Inv_MnyfDe", "Mnyf", "銷售金額");
  edit(Inv_TaxfDe, "Inv_TaxfDe", "Taxf", "營業稅額");
  edit(Inv_RemDe, "Inv_RemDe", "Rem", "彙加註記");
  edit(Inv_WineRemDe, "Inv_WineRemDe", "WineRem", "洋煙酒註記");
  // Enter moves through the edits in this order; in the last one it posts.
  TsDbEdit* order[] = {Inv_TaxAdrsNoDe, Inv_FlowNoiDe,   Inv_DataYmDe, Inv_BuyerUniNoDe,
                       Inv_SalerUniNoDe, Inv_InvNoHeadDe, Inv_InvNoBodyDe, Inv_MnyfDe,
                       Inv_TaxfDe,       Inv_RemDe,       Inv_WineRemDe};
  // Eleven edits give ten links in each direction. The last edit gets no NextEdit, which is why
  // its Enter key is caught by the event filter below.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    order[i]->NextEdit = order[i + 1];
    order[i + 1]->PrioEdit = order[i];
  }
  Inv_WineRemDe->installEventFilter(this);
  body->addLayout(form);
  top->addLayout(body, 1);
  resize(720, 420);
  // Runs last because it reads StayOnTopChk and may open the table, which notifies the controls
  // linked above.
  FormCreate();
}

TInvForm::~TInvForm() {
  // Another window may already have taken the global pointer, so only an own entry is cleared.
  if (InvForm == this) InvForm = nullptr;
  InvFormShown = false;
}

void TInvForm::FormCreate() {
  Inv_.Close();
  // The range set later gives values for Cono and Tp only, which works because they lead this
  // index.
  Inv_.SetIndexFieldNames("Cono;Tp;InvNo");
  // Must be assigned before Open, or the first opening would miss the field rules and the range.
  Inv_.AfterOpen = [this](db::DataSet& ds) { Inv_AfterOpen(ds); };
  StayOnTopChkClick();
  // At start-up the data folder may not hold the table yet; the caller opens it before use.
  if (!data_.Connected() || !data_.TableExists("Inv.db")) return;
  try {
    // A failed open is swallowed so that the window can still be created; Inv_ then stays closed,
    // and the methods that use it test Active first.
    Inv_.Open();
  } catch (const std::exception&) {
  }
}

// Day number 3, item 2, note A, amount 1000 and tax 50 give "3 2 A  1000  50" after the date.
std::string TInvForm::LineCaption(const db::DataSet& line) {
  if (!line.Active()) return "";
  return FieldText(line, FldAcDate, false) + " " + FieldText(line, FldAcDayNo, true) + " " +
         FieldText(line, FldAcItemNo, true) + " " + FieldText(line, FldNote, false) + "  " +
         FieldText(line, FldMny, true) + "  " + FieldText(line, "Tax", true);
}

void TInvForm::FormShow() {
  // The list follows the pair open now (the window was created before any company was open).
  if (Inv_.Active())
    Inv_.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
  setWindowTitle(QString::fromStdString(SourceLine ? LineCaption(*SourceLine) : ""));
  InvFormShown = true;
}

// Each edit first hands its typed text to the dataset, since the focused one may still hold text
// the row lacks. A refused value or a failed Post returns false and leaves the row in edit state.
bool TInvForm::FormClose() {
  if (Inv_.Active() && (Inv_.State() == db::DataSetState::Edit || Inv_.State() == db::DataSetState::Insert)) {
    for (auto* e : findChildren<TsDbEdit*>())
      if (!e->UpdateRecord()) return false;
    if (!Guarded([&] { Inv_.Post(); })) return false;
  }
  InvFormShown = false;
  return true;
}

void TInvForm::StayOnTopChkClick() {
  const bool on = StayOnTopChk->isChecked();
  // Changing a window flag makes Qt hide the window, so nothing is done when the flag already
  // fits. Otherwise a visible window is shown again, which passes through hideEvent and showEvent
  // and so runs FormShow once more.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (shown) show();
}

void TInvForm::Inv_WineRemDeKeyDown() {
  if (!Inv_.Active() || (Inv_.State() != db::DataSetState::Edit && Inv_.State() != db::DataSetState::Insert)) return;
  // The cursor is still in this edit when Enter arrives, so its text must reach the field before
  // the Post.
  if (!Inv_WineRemDe->UpdateRecord()) return;
  Guarded([&] { Inv_.Post(); });
}

void TInvForm::MnyGetText(db::Field& f, std::string& text, bool displayText) {
  TAcDm::MnyGetText(f, text, displayText);
}

void TInvForm::Inv_AfterOpen(db::DataSet& ds) {
  for (const char* name : {"Mnyf", "Tax"})
    if (db::Field* f = ds.FindField(name))
      f->OnGetText = &TAcDm::MnyGetText;
  auto setText = [&](const char* name, void (TInvForm::*rule)(db::Field&, const std::string&)) {
    // The hook outlives this call, so it captures the window and the rule by value; the lambda
    // around it may use references because it is used only here.
    if (db::Field* f = ds.FindField(name))
      f->OnSetText = [this, rule](db::Field& fld, const std::string& t) { (this->*rule)(fld, t); };
  };
  setText("Fmt", &TInvForm::Inv_FmtSetText);
  setText("TaxTp", &TInvForm::Inv_TaxTpSetText);
  setText("SubTpNo", &TInvForm::Inv_SubTpNoSetText);
  setText("InvNo", &TInvForm::Inv_InvNoSetText);
  setText("Mnyf", &TInvForm::Inv_MnyfSetText);
  Inv_.OnNewRecord = [this](db::DataSet& d) { Inv_NewRecord(d); };
  Inv_.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
}

void TInvForm::Inv_NewRecord(db::DataSet& ds) {
  // The pair is filled in first, as the new row must carry it to fall inside the range shown.
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
  // The open company's numbers, whatever row the company table's cursor stands on.
  db::Query co(data_, "select TaxAdrsNo, UniNo from Co where CoNo = :c");
  co.Params()[0].SetValue(db::Value(CurCoNo));
  co.Open();
  if (!co.IsEmpty()) {
    ds.FieldByName("TaxAdrsNo").SetAsString(co.FieldByName("TaxAdrsNo").AsString());
    ds.FieldByName("BuyerUniNo").SetAsString(co.FieldByName("UniNo").AsString());
  }
  co.Close();
  // Without a source line the new row keeps just the pair and the company's numbers.
  if (!SourceLine || !SourceLine->Active() || SourceLine->IsEmpty()) return;
  if (db::Field* f = SourceLine->FindField(FldIoDate)) {
    std::string date = f->AsString(), ym;
    // Date and year-month are filled together or not at all: a blank or rejected source date
    // leaves both untouched.
    if (!Trim(date).empty() && CheckDate(date, ym, false)) {
      ds.FieldByName("InvDate").SetAsString(date);
      ds.FieldByName("DataYm").SetAsString(ym);
    }
  }
  if (db::Field* f = SourceLine->FindField(FldMny)) ds.FieldByName("Mnyf").SetAsFloat(f->AsFloat());
}

void TInvForm::Inv_FmtSetText(db::Field& f, const std::string& text) { f.SetAsString(LeadingChars(text, 2)); }
void TInvForm::Inv_TaxTpSetText(db::Field& f, const std::string& text) { f.SetAsString(LeadingChars(text, 1)); }
void TInvForm::Inv_SubTpNoSetText(db::Field& f, const std::string& text) { f.SetAsString(LeadingChars(text, 1)); }
void TInvForm::Inv_InvNoSetText(db::Field& f, const std::string& text) { SplitInvNo(f, text); }

// Grouping commas are removed before storing. With TaxTp "1" the tax is 5 percent rounded to a
// whole number: "12,345" stores 12345, and 617.25 becomes 617 in Taxf. Under another code Taxf
// keeps its value.
void TInvForm::Inv_MnyfSetText(db::Field& f, const std::string& text) {
  std::string plain;
  for (char c : text)
    if (c != ',') plain += c;
  f.SetAsString(plain);
  db::DataSet& ds = f.GetDataSet();
  if (ds.FieldByName("TaxTp").AsString() == "1") ds.FieldByName("Taxf").SetAsFloat(RoundDecimals(f.AsFloat() * 0.05, 0));
}

void TInvForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TInvForm::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    // Ignoring the event keeps the window open with the unposted row, so the user can correct it.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Clears the flag also when the window is hidden without a close event.
void TInvForm::hideEvent(QHideEvent* event) {
  InvFormShown = false;
  QDialog::hideEvent(event);
}

bool TInvForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Inv_WineRemDe && event->type() == QEvent::KeyPress &&
      IsEnter(static_cast<QKeyEvent*>(event)->key())) {
    Inv_WineRemDeKeyDown();
    // Consumes the key, so QDialog does not also treat Enter as a press of its default button.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
