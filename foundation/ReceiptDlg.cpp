/*
 * Proposes and checks the ten-digit receipt number and collects the other choices made before
 * receipts are printed. BeginQry_ReceiptNo resets the fields, showing the dialog runs the first
 * proposal, and FinishQry_ReceiptNo hands out the answers of a confirmed dialog, so the calls must
 * come in that order. Field events lead to YearEdExit, which takes the year from its edit, has
 * NextYearReceiptNo look up the highest stored serial and writes the following number into the
 * number edit. The number is not reserved in the database, and a later proposal replaces it.
 */
#include "foundation/ReceiptDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

std::string ReceiptYear;
TReceiptDlgForm* ReceiptDlgForm = nullptr;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }
void Say(const std::string& text) { ui::Dialogs().Message(text, "", ui::MsgKind::Warning); }

// NoteRg items.
constexpr int kNoteEntry = 0;
constexpr int kNoteAccount = 1;
constexpr int kNoteIni = 2;
}  // namespace

bool NextYearReceiptNo(db::Database& data, const std::string& coNo, const std::string& tp, int year,
                       std::string& next) {
  // The bounds are compared as text, so both carry a four-digit year and a six-digit serial. The
  // length test is still needed: the 8-character "20240005" sorts between "2024000001" and
  // "2024999999".
  const std::string year4 = Format("%4.4d", year);
  TsQuery q(data);
  // Ordered down the index CoNo;Tp;ReceiptNo: the first row is the highest.
  const bool found = q.OpenSql(
      "select ReceiptNo from AcChkr.DB where CoNo = :co and Tp = :tp and ReceiptNo >= :lo and ReceiptNo <= :hi "
      "and length(ReceiptNo) = 10 order by CoNo desc, Tp desc, ReceiptNo desc limit 1",
      {db::Value(coNo), db::Value(tp), db::Value(year4 + "000001"), db::Value(year4 + "999999")});
  // No row and no SQL error means the year has no number yet, so the serial counts on from 0.
  // After an error the call fails instead of starting again at 1.
  if (!found && !q.SqlError().empty()) return false;
  int serial = 0;
  if (found) {
    // The last six characters are the serial: "2024000123" gives 123, and next becomes
    // "2024000124". A negative or fractional result returns false before next is written.
    const double s = SafeStrToFloat(q.FieldByName("ReceiptNo").AsString().substr(4, 6), -1);
    if (s < 0 || s != static_cast<int>(s)) return false;
    serial = static_cast<int>(s);
  }
  next = Format("%4.4d%6.6d", year, serial + 1);
  return true;
}

// ---------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const std::vector<std::string>& items,
                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(name);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new QGroupBox(caption, this);
  outer->addWidget(box);
  auto* lay = new QHBoxLayout(box);
  group_ = new QButtonGroup(this);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(Q(items[i]), box);
    b->setObjectName(name + "_" + QString::number(i));
    group_->addButton(b, static_cast<int>(i));
    lay->addWidget(b);
  }
  // idClicked follows a click, including one made by click(), but not setChecked. SetItemIndex
  // therefore stays silent while ClickItem reaches OnClick, which may be unset.
  connect(group_, &QButtonGroup::idClicked, this, [this](int) {
    if (OnClick) OnClick();
  });
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int i) {
  // An index without a button, such as -1, leaves the present choice as it is.
  if (QAbstractButton* b = group_->button(i)) b->setChecked(true);
}

void TRadioGroup::ClickItem(int i) {
  if (QAbstractButton* b = group_->button(i)) b->click();
}

// ---------------------------------------------------------------------------------------
// TReceiptDlgForm

TReceiptDlgForm::TReceiptDlgForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ReceiptDlgForm");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto addEdit = [&](int row, const char* label, const char* name) {
    auto* lb = new QLabel(label, this);
    grid->addWidget(lb, row, 0);
    auto* ed = new QLineEdit(this);
    ed->setObjectName(name);
    grid->addWidget(ed, row, 1);
    // The filter brings this edit's key and focus events to eventFilter, where the proposals
    // start.
    ed->installEventFilter(this);
    return ed;
  };
  yearEd_ = addEdit(0, "年度", "YearEd");
  yearLb_ = new QLabel(this);
  yearLb_->setObjectName("YearLb");
  grid->addWidget(yearLb_, 0, 2);
  noEd_ = addEdit(1, "收據編號", "NoEd");
  offerDateEd_ = addEdit(2, "奉獻日期", "OfferDateEd");
  lay->addLayout(grid);

  newNoChk_ = new QCheckBox("自動產生編號:年度(4碼)+流水號(6碼)", this);
  newNoChk_->setObjectName("RsReceipt_NewNoChk");
  yearNo4Chk_ = new QCheckBox("年度碼:民國轉西元", this);
  yearNo4Chk_->setObjectName("RsReceipt_YearNo4Chk");
  lay->addWidget(newNoChk_);
  lay->addWidget(yearNo4Chk_);

  lbTpRg_ = new TRadioGroup("ReceiptLbTpRg", "", {"格式 1", "格式 2", "格式 3"}, this);
  prnTpRg_ = new TRadioGroup("ReceiptPrnTpRg", "", {"單筆", "連續"}, this);
  noteRg_ = new TRadioGroup("NoteRg", "奉獻性質 採用 : ", {"摘要內容", "科目名稱", "Quillon.ini", "指定"}, this);
  lay->addWidget(lbTpRg_);
  lay->addWidget(prnTpRg_);
  lay->addWidget(noteRg_);
  noteEd_ = new QLineEdit(this);
  noteEd_->setObjectName("NoteEd");
  noteEd_->installEventFilter(this);
  lay->addWidget(noteEd_);

  msgLb_ = new QLabel(this);
  msgLb_->setObjectName("MsgLb");
  lay->addWidget(msgLb_);
  auto* bl = new QHBoxLayout;
  chkBn_ = new QPushButton("檢查", this);
  chkBn_->setObjectName("ReceiptNoChkBn");
  okBn_ = new QPushButton("確定", this);
  okBn_->setObjectName("OkBn");
  cancelBn_ = new QPushButton("放棄", this);
  cancelBn_->setObjectName("CancelBn");
  for (QPushButton* b : {chkBn_, okBn_, cancelBn_}) {
    // With auto-default off, Enter in an edit starts a proposal without also pressing one of these
    // buttons.
    b->setAutoDefault(false);
    bl->addWidget(b);
  }
  lay->addLayout(bl);

  connect(chkBn_, &QPushButton::clicked, this, &TReceiptDlgForm::ReceiptNoChkBnClick);
  connect(okBn_, &QPushButton::clicked, this, &TReceiptDlgForm::OkBnClick);
  connect(cancelBn_, &QPushButton::clicked, this, &TReceiptDlgForm::CancelBnClick);
  // The clicked signal ignores setChecked, so BeginQry_ReceiptNo can preset both boxes without
  // starting a proposal.
  connect(newNoChk_, &QCheckBox::clicked, this, &TReceiptDlgForm::RsReceipt_NewNoChkClick);
  connect(yearNo4Chk_, &QCheckBox::clicked, this, &TReceiptDlgForm::RsReceipt_YearNo4ChkClick);
  noteRg_->OnClick = [this] { NoteRgClick(); };
  lbTpRg_->OnClick = [this] { ReceiptLbTpRgClick(); };

  msgLb_->clear();  // FormCreate
}

// A missing, closed or empty entry and an unknown field all give "", so callers treat them like a
// blank field.
std::string TReceiptDlgForm::EntryText(const std::string& field) const {
  if (!Entry || !Entry->Active() || Entry->IsEmpty()) return "";
  db::Field* f = Entry->FindField(field);
  return f ? f->AsString() : "";
}

void TReceiptDlgForm::BeginQry_ReceiptNo(const std::string& Note, const std::string& Year,
                                         const std::string& ReceiptNo) {
  confirmed_ = false;
  // The dialog can be used repeatedly, so an earlier acceptance must not count for this round.
  setResult(QDialog::Rejected);
  msgLb_->clear();
  yearEd_->setText(Q(Year));
  yearLb_->clear();
  noEd_->setText(Trim(ReceiptNo).empty() ? QString() : Q(ReceiptNo));
  std::string offerDate;
  if (Voucher && Voucher->Active() && !Voucher->IsEmpty())
    if (db::Field* f = Voucher->FindField(FldAcDate.empty() ? "傳票日期" : FldAcDate)) offerDate = f->AsString();
  offerDateEd_->setText(Q(offerDate));
  newNoChk_->setChecked(true);
  yearNo4Chk_->setChecked(false);
  lbTpRg_->SetItemIndex(0);
  prnTpRg_->SetItemIndex(0);
  // SetItemIndex raises no OnClick, so nothing read from the entry or the ini file replaces the
  // text passed in Note.
  noteRg_->SetItemIndex(kNoteIni);
  noteEd_->setText(Q(Note));
}

bool TReceiptDlgForm::FinishQry_ReceiptNo(std::string& Layout, std::string& PrintMode, std::string& OfferDate,
                                          std::string& Note, std::string& ReceiptNo) const {
  // A refusal leaves the arguments and ReceiptYear as they were.
  if (!confirmed_ || result() != QDialog::Accepted) return false;
  // Item 2 gives "3". With no choice the index is -1, which max lifts to 0, giving "1".
  Layout = std::to_string(std::max(0, lbTpRg_->ItemIndex()) + 1);
  PrintMode = prnTpRg_->ItemIndex() == 1 ? "2" : "1";
  OfferDate = S(offerDateEd_);
  switch (noteRg_->ItemIndex()) {
    case kNoteEntry: Note = "1"; break;
    case kNoteAccount: Note = "2"; break;
    default: Note = S(noteEd_);
  }
  ReceiptNo = S(noEd_);
  // The year is taken from the label that YearEdExit fills after any conversion, not from the text
  // typed into the year edit.
  ReceiptYear = yearLb_->text().toStdString();
  return true;
}

bool TReceiptDlgForm::Qry_ReceiptNo(std::string& Layout, std::string& PrintMode, std::string& OfferDate,
                                    std::string& Note, std::string& Year, std::string& ReceiptNo) {
  // Note is copied into its edit here, before FinishQry_ReceiptNo writes the answer to the same
  // variable.
  BeginQry_ReceiptNo(Note, Year, ReceiptNo);
  exec();
  return FinishQry_ReceiptNo(Layout, PrintMode, OfferDate, Note, ReceiptNo);
}

// The first proposal works from the fields as BeginQry_ReceiptNo filled them, so that call has to
// precede showing.
void TReceiptDlgForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Enter in the year, date or note edit, or leaving it, renews the proposal; the visibility test
// skips focus losses once the dialog is hidden. The number edit reacts only to being entered, so
// leaving it does not overwrite a typed number. Events go on to the base class, so the edits still
// handle them.
bool TReceiptDlgForm::eventFilter(QObject* object, QEvent* event) {
  const bool proposing = object == yearEd_ || object == offerDateEd_ || object == noteEd_;
  if (proposing && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) YearEdExit();  // YearEdKeyDown
  } else if (proposing && event->type() == QEvent::FocusOut && isVisible()) {
    YearEdExit();
  } else if (object == noEd_ && event->type() == QEvent::FocusIn) {
    NoEdEnter();
  }
  return QDialog::eventFilter(object, event);
}

void TReceiptDlgForm::FormShow() { YearEdExit(); }
void TReceiptDlgForm::ReceiptNoChkBnClick() { YearEdExit(); }
void TReceiptDlgForm::RsReceipt_YearNo4ChkClick() { YearEdExit(); }

void TReceiptDlgForm::NoEdEnter() {
  // A number already there, typed or proposed, survives entering the field.
  if (Trim(S(noEd_)).empty()) YearEdExit();
}

void TReceiptDlgForm::RsReceipt_NewNoChkClick() {
  if (!Trim(S(yearEd_)).empty()) YearEdExit();
}

// Works only while automatic numbering is on and the entry has no stored number. Every early
// return leaves the number edit unchanged, so a rejected year keeps the previous number on show.
void TReceiptDlgForm::YearEdExit() {
  if (!newNoChk_->isChecked()) return;
  const std::string stored = EntryText("ReceiptNo");
  if (!Trim(stored).empty()) {
    msgLb_->setText(Q("(已有收據編號:" + stored + "，不重新產生。)"));
    return;
  }
  std::string year = S(yearEd_);
  if (!CheckYear(year, true)) return;
  double y = SafeStrToFloat(year, -1);
  if (y < 0) {
    Say("年度只能用數字");
    return;
  }
  int yearNo = static_cast<int>(y);
  // The option turns a Minguo year into a Gregorian one: 113 becomes 2024, and the number then
  // starts with 2024.
  if (yearNo4Chk_->isChecked()) yearNo += 1911;
  const std::string year4 = Format("%4.4d", yearNo);
  // Set before the lookup, so the label shows the year even if no number can be formed.
  yearLb_->setText(Q(year4));

  std::string next;
  if (Data && !NextYearReceiptNo(*Data, CoNo, Tp, yearNo, next)) {
    Say("無法自動產生 新的收據編號");
    return;
  }
  // Without a database there is no serial to continue from, so the year's first number is
  // proposed, "2024000001" for 2024.
  noEd_->setText(Q(Data ? next : Format("%4.4d%6.6d", yearNo, 1)));
}

void TReceiptDlgForm::NoteRgClick() {
  // Only the first two choices load text from the entry; the others keep what the edit holds.
  switch (noteRg_->ItemIndex()) {
    case kNoteEntry: noteEd_->setText(Q(EntryText(FldNote.empty() ? "摘要" : FldNote))); break;
    case kNoteAccount: noteEd_->setText(Q(EntryText(FldAcName.empty() ? "科目名稱" : FldAcName))); break;
    default: break;
  }
}

void TReceiptDlgForm::ReceiptLbTpRgClick() {
  // Each layout has its own text in the ini file, item 1 reading Note_2 for example. With another
  // note choice selected, changing the layout must not replace the text in the edit.
  if (noteRg_->ItemIndex() != kNoteIni) return;
  static const char* const keys[] = {"Note", "Note_2", "Note_3"};
  const int layout = std::clamp(lbTpRg_->ItemIndex(), 0, 2);
  TMyRegistry store;
  store.OpenIni(Trim(IniFile).empty() ? IniFileName : IniFile);
  noteEd_->setText(Q(store.ReadString("ReceiptRep", keys[layout], "")));
  store.Close();
}

void TReceiptDlgForm::OkBnClick() {
  const std::string no = S(noEd_);
  // NextYearReceiptNo reads only ten-character numbers and takes the last six as the serial, so
  // any other form would drop out of the numbering. The first four digits are not compared with
  // the year edit.
  if (codec::Big5Length(no) != 10) {
    Say("收據編號須為10碼");
    return;
  }
  // Digits only: a sign, a point or blanks would read as a number but break the numbering.
  if (SafeStrToFloat(no, -1) < 0 ||
      !std::all_of(no.begin(), no.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
    Say("收據號碼只能用數字");
    return;
  }
  // FinishQry_ReceiptNo requires both this flag and the accepted result.
  confirmed_ = true;
  accept();
}

void TReceiptDlgForm::CancelBnClick() {
  confirmed_ = false;
  reject();
}
