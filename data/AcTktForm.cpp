// The note windows' shared part and the ledger note window.
#include "data/AcTktForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "data/TktRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"

// Edits the notes attached to voucher entries in a non-modal window. RelDs shows the links between
// entry and note, TktDs the note itself. TTktForm builds the controls and holds the insert and
// post steps; a derived class hands over its tables through Bind and passes its voucher tables to
// those steps, as TAcTktForm does for the ledger. Pending rows are saved before a new link or note
// is begun, and the button actions run inside Guard, which turns exceptions into messages.
TAcTktForm* AcTktForm = nullptr;

namespace {

void Show(const std::string& text) { ui::Dialogs().Message(text); }
std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }
bool Editing(const db::DataSet& ds) {
  return ds.State() == db::DataSetState::Insert || ds.State() == db::DataSetState::Edit;
}
// Does nothing on a closed table or a row that is only being browsed, so the insert steps can call
// it without checking first.
void PostIfEditing(db::DataSet& ds) {
  if (ds.Active() && Editing(ds)) ds.Post();
}
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The shared part
// ---------------------------------------------------------------------------------------

TTktForm::TTktForm(const std::string& side, const std::string& caption, QWidget* parent)
    : QDialog(parent), section_(side + "TktForm") {
  // section_ is both the object name and the settings section of the grid layout: side Ac gives
  // AcTktForm, so each side keeps a layout of its own.
  setObjectName(Q(section_));
  setWindowTitle(Q(caption));
  setModal(false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto button = [this](const std::string& name, const char* caption, const char* color) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(Q(name));
    if (color) b->setStyleSheet(QString("color: %1;").arg(color));
    return b;
  };
  auto dbEdit = [this](const char* name, const std::string& field, bool readOnly = false) {
    auto* e = new TsDbEdit(this);
    e->setObjectName(name);
    e->SetDataSource(&TktDs);
    e->SetDataField(field);
    if (readOnly) {
      e->setReadOnly(true);
      e->ReadOnlyField = true;
    }
    return e;
  };
  RelTkt_InsBn = button(side + "RelTkt_InsBn", "新增", "green");
  RelTkt_PostBn = button(side + "RelTkt_PostBn", "存檔", "grey");
  DayTktMnyBn = button("DayTktMnyBn", "日開票額", nullptr);
  Tkt_InsBn = button(side + "Tkt_InsBn", "新增", "green");
  RelTktDn = new TsDbNavigator(this);
  RelTktDn->setObjectName(Q(side + "RelTktDn"));
  RelTktDn->SetDataSource(&RelDs);
  TktDn = new TsDbNavigator(this);
  TktDn->setObjectName(Q(side + "TktDn"));
  TktDn->SetDataSource(&TktDs);
  // Each navigator keeps only the buttons that suit its table. Links have no post button, because
  // saving one goes through RelTkt_PostBnClick and its adopting step; the refresh button stays for
  // notes on the Ac side alone.
  for (int b = 0; b < TsDbNavigator::kButtons; ++b) {
    using N = TsDbNavigator;
    const bool rel = b == N::nbDelete || b == N::nbEdit || b == N::nbCancel;
    const bool tkt = b == N::nbDelete || b == N::nbPost || b == N::nbCancel || (side == "Ac" && b == N::nbRefresh);
    if (!rel) RelTktDn->ButtonAt(static_cast<N::Button>(b))->hide();
    if (!tkt) TktDn->ButtonAt(static_cast<N::Button>(b))->hide();
  }
  RelTktDg = new TsDbGrid(this);
  RelTktDg->setObjectName(Q(side + "RelTktDg"));
  RelTktDg->SetDataSource(&RelDs);
  RelTktDg->AddColumn(FldMnyTp, "", 60);
  RelTktDg->SetPickList(FldMnyTp, NoteKinds());
  RelTktDg->AddColumn(FldTktNo, "", 98);
  RelTktDg->AddColumn(FldMny, "", 91).Alignment = TsAlignment::Right;
  // Shift+Enter goes on from the link to its note. key is passed by reference, and setting it to 0
  // marks the stroke as used up.
  RelTktDg->OnKeyDown = [this](TsDbGrid&, int& key, Qt::KeyboardModifiers mods) {
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ShiftModifier)) {
      key = 0;
      RelTktDgShiftEnter();
    }
  };
  const QString hint = QString::fromUtf8("保持空白\n\n表示不用自動累加");
  TktPrevNo_HeadEd = new QLineEdit(this);
  TktPrevNo_HeadEd->setObjectName(Q(side + "TktPrevNo_HeadEd"));
  TktPrevNo_HeadEd->setToolTip(hint);
  TktPrevNoEd = new QLineEdit(this);
  TktPrevNoEd->setObjectName(Q(side + "TktPrevNoEd"));
  TktPrevNoEd->setToolTip(hint);
  RelTkt_DelChk = new QCheckBox(QString::fromUtf8("只刪除出納會計與票據之關連"), this);
  RelTkt_DelChk->setObjectName(Q(side + "RelTkt_DelChk"));
  StayOnTopChk = new QCheckBox(QString::fromUtf8("留在上層"), this);
  StayOnTopChk->setObjectName("StayOnTopChk");
  StayOnTopChk->setChecked(true);
  TktNoEd = dbEdit("TktNoEd", FldTktNo, true);
  // The two combo boxes are plain Qt boxes, not bound to a field: ShowCombos copies the note's
  // values into them and ComboChosen writes the user's choice back.
  IoTpCb = new QComboBox(this);
  IoTpCb->setObjectName("IoTpCb");
  IoTpCb->addItems({QString::fromUtf8("收"), QString::fromUtf8("付")});
  TktTpCb = new QComboBox(this);
  TktTpCb->setObjectName("TktTpCb");
  TktTpCb->addItems({QString::fromUtf8("支"), QString::fromUtf8("本"), QString::fromUtf8("保"), QString::fromUtf8("信")});
  MnyDe = dbEdit("MnyDe", FldMny);
  PayAccnoDe = dbEdit("PayAccnoDe", FldPayBankAccNo);
  SavAccnoDe = dbEdit("SavAccnoDe", FldDepositBankAccNo);
  FirmNoDe = dbEdit("FirmNoDe", FldFirmNo);
  FirmDe = dbEdit("FirmDe", FldPayee);
  AcNoDe = dbEdit("AcNoDe", FldLedgerAcNo, true);
  NoteEd = dbEdit("NoteEd", FldNote);
  CreateDayDe = dbEdit("CreateDayDe", FldIssueDate);
  UpDayDe = dbEdit("UpDayDe", FldDueDate);
  PaidDayDe = dbEdit("PaidDayDe", FldCashedDate);
  TakenDayDe = dbEdit("TakenDayDe", FldPickupDate);
  TakerDe = dbEdit("TakerDe", FldPickupBy);
  WasteDayDe = dbEdit("WasteDayDe", FldVoidDate);
  WasteDayDe->installEventFilter(this);
  FirmNoTLb = new QLabel(this);
  FirmNoTLb->setObjectName("FirmNoTLb");
  FirmTLb = new QLabel(this);
  FirmTLb->setObjectName("FirmTLb");
  HintLb = new QLabel(QString::fromUtf8("先新增 關連 再新增 票據"), this);
  HintLb->setObjectName("HintLb");

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(HintLb);
  auto* linkRow = new QGridLayout;
  auto label = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
  linkRow->addWidget(RelTkt_InsBn, 0, 0);
  linkRow->addWidget(RelTkt_PostBn, 0, 1);
  linkRow->addWidget(RelTktDn, 0, 2, 1, 3);
  linkRow->addWidget(label("字軌"), 1, 0);
  linkRow->addWidget(TktPrevNo_HeadEd, 1, 1);
  linkRow->addWidget(label("前一張票號"), 1, 2);
  linkRow->addWidget(TktPrevNoEd, 1, 3);
  linkRow->addWidget(DayTktMnyBn, 1, 4);
  linkRow->addWidget(RelTkt_DelChk, 2, 0, 1, 3);
  linkRow->addWidget(StayOnTopChk, 2, 3, 1, 2);
  lay->addLayout(linkRow);
  lay->addWidget(RelTktDg, 1);
  auto* noteRow = new QGridLayout;
  noteRow->addWidget(Tkt_InsBn, 0, 0);
  noteRow->addWidget(TktDn, 0, 1, 1, 3);
  int r = 1;
  auto pair = [&](QWidget* caption, QWidget* w) {
    noteRow->addWidget(caption, r, 0);
    noteRow->addWidget(w, r, 1, 1, 3);
    ++r;
  };
  pair(label("票據號碼"), TktNoEd);
  pair(label("出納別"), IoTpCb);
  pair(label("票據別"), TktTpCb);
  pair(label("金額"), MnyDe);
  pair(label("付款行帳號"), PayAccnoDe);
  pair(label("存入行帳號"), SavAccnoDe);
  pair(FirmNoTLb, FirmNoDe);
  pair(FirmTLb, FirmDe);
  pair(label("會計科目"), AcNoDe);
  pair(label("摘要"), NoteEd);
  pair(label("開票日"), CreateDayDe);
  pair(label("到期日"), UpDayDe);
  pair(label("兌現日期"), PaidDayDe);
  pair(label("領票日期"), TakenDayDe);
  pair(label("領票人"), TakerDe);
  pair(label("作廢日期"), WasteDayDe);
  lay->addLayout(noteRow);

  RelDs.OnDataChange = [this](db::DataSource&, db::Field*) { RelDsDataChange(); };
  RelDs.OnStateChange = [this](db::DataSource&) { RelDsDataChange(); };
  TktDs.OnDataChange = [this](db::DataSource&, db::Field*) { ShowCombos(); };
  connect(RelTkt_InsBn, &QPushButton::clicked, this, [this] { Guard([this] { RelTkt_InsBnClick(); }); });
  connect(RelTkt_PostBn, &QPushButton::clicked, this, [this] { Guard([this] { RelTkt_PostBnClick(); }); });
  connect(Tkt_InsBn, &QPushButton::clicked, this, [this] { Guard([this] { Tkt_InsBnClick(); }); });
  connect(DayTktMnyBn, &QPushButton::clicked, this, [this] { Guard([this] { DayTktMnyBnClick(); }); });
  connect(StayOnTopChk, &QCheckBox::clicked, this, [this] { StayOnTopChkClick(); });
  // activated is emitted for a choice by the user, not for setCurrentText, so filling the boxes
  // from ShowCombos does not write back into the note.
  connect(IoTpCb, &QComboBox::activated, this, [this] { Guard([this] { ComboChosen(IoTpCb, FldIoTp); }); });
  connect(TktTpCb, &QComboBox::activated, this, [this] { Guard([this] { ComboChosen(TktTpCb, FldTktTp); }); });
  if (BaseDm) RestoreGridLayouts(BaseDm->Inif, this, section_);
}

TTktForm::~TTktForm() {
  if (BaseDm) SaveGridLayouts(BaseDm->Inif, this, section_);
  // The handlers capture this. They are detached before the controls go, so that a change event
  // raised during teardown cannot reach labels and boxes being destroyed.
  RelDs.OnDataChange = nullptr;
  RelDs.OnStateChange = nullptr;
  TktDs.OnDataChange = nullptr;
  // The controls go before the data sources they show.
  for (QWidget* w : std::initializer_list<QWidget*>{RelTktDg, RelTktDn, TktDn, TktNoEd, MnyDe, PayAccnoDe, SavAccnoDe,
                                                    FirmNoDe, FirmDe, AcNoDe, NoteEd, CreateDayDe, UpDayDe, PaidDayDe,
                                                    TakenDayDe, TakerDe, WasteDayDe})
    delete w;
}

// The pointers are set before the data sources, since attaching a table can raise the change
// events whose handlers use rel_ and tkt_. The tables are not owned and must stay alive while the
// window uses them.
void TTktForm::Bind(TsTable& rel, TsTable& tkt) {
  rel_ = &rel;
  tkt_ = &tkt;
  RelDs.SetDataSet(&rel);
  TktDs.SetDataSet(&tkt);
}

// Keeps an exception of a button or key action from travelling into Qt's event loop. EAbort is
// caught first and stays silent, while other standard exceptions show their text. The action ends
// at the throw, so its later steps do not run.
void TTktForm::Guard(const std::function<void()>& f) {
  try {
    f();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    Show(e.what());
  }
}

std::string TTktForm::PrevNoHeadText() const { return TktPrevNo_HeadEd->text().toStdString(); }
std::string TTktForm::PrevNoText() const { return TktPrevNoEd->text().toStdString(); }
void TTktForm::SetPrevNoText(const std::string& text) { TktPrevNoEd->setText(Q(text)); }
void TTktForm::SetCaption(const std::string& text) { setWindowTitle(Q(text)); }

void TTktForm::SetMnyTpChoices(const std::vector<std::string>& choices) {
  MnyTpChoices = choices;
  // An empty list falls back to NoteKinds, so the grid keeps a pick list, and the tooltip is then
  // empty. Two choices A and B give the tooltip "A B".
  RelTktDg->SetPickList(FldMnyTp, choices.empty() ? NoteKinds() : choices);
  std::string tip;
  for (const auto& c : choices) tip += (tip.empty() ? "" : " ") + c;
  RelTktDg->setToolTip(Q(tip));
}

void TTktForm::RelDsDataChange() {
  // Events are ignored while the window is hidden or no table is bound. ShowLink calls this method
  // again on showing, which makes up for those missed.
  if (!isVisible() || !rel_) return;
  RelTkt_PostBn->setStyleSheet(Editing(*rel_) ? "color: red;" : "color: grey;");
  // The direction is the first character of the note kind. A row being inserted counts even if the
  // table is still empty; with no row the text is empty and the captions become question marks.
  const std::string dir = HasRow(*rel_) || Editing(*rel_) ? NthChar(Str(*rel_, FldMnyTp), 1) : std::string();
  if (dir == "收") {
    FirmNoTLb->setText(QString::fromUtf8("客戶編號"));
    FirmTLb->setText(QString::fromUtf8("客戶"));
    FirmNoTLb->setStyleSheet("color: blue;");
    FirmTLb->setStyleSheet("color: blue;");
  } else if (dir == "付") {
    FirmNoTLb->setText(QString::fromUtf8("廠商編號"));
    FirmTLb->setText(QString::fromUtf8("受款人"));
    FirmNoTLb->setStyleSheet("color: red;");
    FirmTLb->setStyleSheet("color: red;");
  } else {
    FirmNoTLb->setText("?");
    FirmTLb->setText("?");
  }
}

void TTktForm::ShowCombos() {
  if (!tkt_ || !tkt_->Active()) return;
  const bool row = !tkt_->IsEmpty() || Editing(*tkt_);
  IoTpCb->setCurrentText(row ? Q(Str(*tkt_, FldIoTp)) : QString());
  TktTpCb->setCurrentText(row ? Q(Str(*tkt_, FldTktTp)) : QString());
}

void TTktForm::ComboChosen(QComboBox* box, const std::string& field) {
  if (!tkt_ || !tkt_->Active()) return;
  // A choice made while browsing puts the note into edit first. With no note there is nothing to
  // change, unless a new one is being inserted, and then the choice goes straight into it.
  if (!Editing(*tkt_)) {
    if (tkt_->IsEmpty()) return;
    tkt_->Edit();
  }
  tkt_->FieldByName(field).SetText(box->currentText().toStdString());
}

void TTktForm::StayOnTopChkClick() {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, StayOnTopChk->isChecked());
  if (visible && !isVisible()) show();
}

void TTktForm::PostTktIfEditing() {
  if (tkt_) PostIfEditing(*tkt_);
}

void TTktForm::RelTktDgShiftEnter() {
  Guard([this] {
    // The pending link is saved first, the way its 存檔 button saves it.
    if (Editing(*rel_)) RelTkt_PostBnClick();
    // A link still in edit here was not saved, so no note is begun for it; the same goes when
    // there is no link row.
    if (Editing(*rel_) || !HasRow(*rel_)) return;
    tkt_->OpenIfClosed();
    tkt_->Insert();
    IoTpCb->setFocus();
  });
}

// Saves the entry, its voucher and the open note first, so that the link is added under stored
// rows. With no entry to hang it on, a pending link is cancelled. The new link stays unsaved until
// a later step posts it.
void TTktForm::InsertLink(TsTable& line, TsTable& voucher) {
  PostIfEditing(line);
  PostIfEditing(voucher);
  PostIfEditing(*tkt_);
  if (!HasRow(line)) {
    Show("請先選擇或新增一筆憑單分錄");
    if (rel_->Active()) rel_->Cancel();
    return;
  }
  rel_->OpenIfClosed();
  rel_->Append();
}

void TTktForm::PostLink(TsTable& line, TTktSide side, const std::string& dateField, const std::string& dayField,
                        const std::string& itemField, const std::vector<db::Value>& editKey) {
  if (!HasRow(line)) {
    PostIfEditing(*rel_);
    return;
  }
  // The link is posted with the key of its voucher entry: date, day number and item number, read
  // through the field names each side supplies. Without an entry, the branch above posts a pending
  // link as it is.
  PostRelTktAdopting(*rel_, side, Str(line, dateField), Int(line, dayField), Int(line, itemField), editKey);
}

void TTktForm::InsertNote(TsTable& line, TsTable& voucher) {
  // The link is stored before the note is added under it, then the entry and voucher edits are
  // saved too. An exception from one of these posts leaves the method before a note is begun.
  PostIfEditing(*rel_);
  PostIfEditing(line);
  PostIfEditing(voucher);
  if (!HasRow(*rel_)) {
    Show("請先選擇或新增票據關連");
    if (tkt_->Active()) tkt_->Cancel();
    return;
  }
  tkt_->OpenIfClosed();
  if (!tkt_->IsEmpty()) return;  // the link has its note
  tkt_->Append();
}

void TTktForm::ShowLink() {
  TktPrevNoEd->setFocus();
  if (!HasRow(*rel_)) {
    FirmNoTLb->clear();
    FirmTLb->clear();
  }
  RelDsDataChange();
}

void TTktForm::showEvent(QShowEvent* event) { QDialog::showEvent(event); }

void TTktForm::closeEvent(QCloseEvent* event) {
  // Closing saves the pending note. If that fails, Guard shows the message and the window closes
  // all the same.
  Guard([this] { PostTktIfEditing(); });
  QDialog::closeEvent(event);
}

bool TTktForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WasteDayDe && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The edit still has the focus when Enter is pressed, so its text is moved into the field
      // before the note is posted. Returning true keeps the key from QDialog, which would
      // otherwise take Enter for its default button.
      WasteDayDe->UpdateRecord();
      Guard([this] { PostTktIfEditing(); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The ledger note window
// ---------------------------------------------------------------------------------------

TAcTktForm::TAcTktForm(TAcDm& acDm, TDm& dm, TAcTktRules* rules, QWidget* parent)
    : TTktForm("Ac", "會計票據", parent), acDm_(acDm), dm_(dm), rules_(rules ? rules : AcTktRules) {
  RelTkt_DelChk->hide();  // the ledger link view is never a guarded master
  Bind(acDm.AcRelTkt_, acDm.AcTkt_);
  // An explicit rules argument wins over the global AcTktRules. Both may be null, so each use of
  // rules_ tests it first.
  if (rules_) rules_->SetBoxes(this);
}

TAcTktForm::~TAcTktForm() {
  if (rules_ && AcTktRules == rules_) rules_->SetBoxes(nullptr);
  if (AcTktForm == this) AcTktForm = nullptr;
}

void TAcTktForm::showEvent(QShowEvent* event) {
  TTktForm::showEvent(event);
  // Runs at each showing, after the base class has handled the event, so focus and captions suit
  // the current link.
  FormShow();
}

void TAcTktForm::FormShow() { ShowLink(); }

void TAcTktForm::RelTkt_InsBnClick() { InsertLink(acDm_.AcChkr_, acDm_.Ac_); }

void TAcTktForm::RelTkt_PostBnClick() {
  PostLink(acDm_.AcChkr_, TTktSide::Ledger, FldAcDate, FldAcDayNo, FldAcItemNo,
           rules_ ? rules_->EditKey() : std::vector<db::Value>{});
}

void TAcTktForm::Tkt_InsBnClick() { InsertNote(acDm_.AcChkr_, acDm_.Ac_); }

void TAcTktForm::DayTktMnyBnClick() {
  TsTable& entry = acDm_.AcChkr_;
  std::string date = HasRow(entry) ? Str(entry, FldAcDate) : std::string();
  if (!CheckDate(date, true)) return;
  TsTable& reg = dm_.Tkt_;
  reg.OpenIfClosed();
  // An earlier range or filter would hide notes from the sum, so both are dropped. The index is
  // set before SetRange because the three range values are matched with its leading fields: CoNo,
  // Tp and issue date.
  reg.CancelRange();
  reg.SetFiltered(false);
  reg.SetIndexFieldNames("CoNo;Tp;" + FldIssueDate + ";" + FldTktNo);
  reg.SetRange({CurCoNo, CurTp, date}, {CurCoNo, CurTp, date});
  if (SetNotesKeyBox) SetNotesKeyBox(FldIssueDate + ";" + FldTktNo);
  double total = 0;
  // Only notes marked 付 are summed: 1000 付, 500 收 and 250 付 give 1250.
  for (reg.First(); !reg.Eof(); reg.Next())
    if (Str(reg, FldIoTp) == "付") total += reg.FieldByName(FldMny).AsFloat();
  setWindowTitle(Q(date + "當日開票金額: " + FormatMoney(total, "%.0n")));
  reg.CancelRange();
}
