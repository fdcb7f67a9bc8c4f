// The ledger page 年度收據 (ReportTs under SumPgc) and the voucher page's 印收據: the first
// receipt number of the year, the annual certificates in the layout the settings choose, the
// certificate and gift lists as workbook or CSV, and the per-donor amounts.
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/PaperSet.h"
#include "foundation/RadioGroup.h"
#include "foundation/ReceiptDlg.h"
#include "foundation/RepSettings.h"
#include "foundation/ReturnKey.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/codec/Big5.h"
#include "platform/sheet/Sheet.h"
#include "platform/ui/Dialogs.h"
#include "printing/ReceiptRepA.h"
#include "printing/ReceiptRepA2.h"
#include "printing/ReceiptRepB.h"
#include "printing/RepFlowMny.h"
#include "printing/RepForm.h"

using namespace transui;

namespace {

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void SetText(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }
void Say(const std::string& text) { ui::Dialogs().Message(text); }

QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption, bool checked = false) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

// An empty string fails, so callers need no separate empty test. Full-width digits fail too, since
// their UTF-8 bytes lie outside '0' to '9'.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The current index of a table and, on the way out, that index back without a range.
class IndexRestore {
 public:
  // The index name is read here, so the object must be created before the work that switches the
  // index; created later, it would remember the wrong one.
  explicit IndexRestore(TsTable& t) : t_(t), index_(t.IndexFieldNames()) {}
  // The range is dropped even when the index did not change. Errors are swallowed because an
  // exception leaving a destructor ends the program, and this one may run while another exception
  // is already on its way up.
  ~IndexRestore() {
    try {
      t_.CancelRange();
      if (t_.IndexFieldNames() != index_) t_.SetIndexFieldNames(index_);
    } catch (...) {
    }
  }
  // A copy would put the same table back twice, the second time possibly after someone else had
  // set a new index.
  IndexRestore(const IndexRestore&) = delete;
  IndexRestore& operator=(const IndexRestore&) = delete;

 private:
  TsTable& t_;
  std::string index_;
};

}  // namespace

// The page already exists with its year row and closing stretch. The rows are inserted between
// those two, and the signals are connected last, once the controls they use have been made.
void TTransForm::BuildReceiptPage() {
  QWidget* page = Page("ReportTs");
  auto* lay = PageLayout(page);
  lay->setSpacing(4);
  // The year row made with the page: 收據年度 [year] [date caption]; the shown year after it.
  if (auto* yearRow = qobject_cast<QHBoxLayout*>(lay->itemAt(0)->layout())) {
    RsReceipt_YearLb = new QLabel(page);
    RsReceipt_YearLb->setObjectName("RsReceipt_YearLb");
    RsReceipt_YearLb->setMinimumWidth(40);
    // Position 2 is behind the row's first two items. The caption inserted next at 3 lands
    // directly after this label, so swapping the two calls would change what is seen.
    yearRow->insertWidget(2, RsReceipt_YearLb);
    yearRow->insertWidget(3, Label(page, "收據日期欄"));
  }
  // Taken once, before rows are added. With 3 items in the layout it is 2, so the new rows go to
  // 2, 3, 4 and so on while the stretch is pushed along and stays last.
  const int at = lay->count() - 1;  // before the page's closing stretch
  int rowNo = 0;
  // Captures by reference, so each call advances rowNo and the rows appear in the order they are
  // requested below.
  auto row = [&] {
    auto* r = new QHBoxLayout;
    lay->insertLayout(at + rowNo++, r);
    return r;
  };
  auto* numbers = row();
  // Ticked from the start, so leaving the year edit proposes a number without any further choice
  // by the user.
  RsReceipt_NewNoChk = NamedCheck(page, "RsReceipt_NewNoChk", "自動產生編號:年度(4碼)+流水號(6碼)", true);
  RsReceipt_NewNoEd = Edit(page, "RsReceipt_NewNoEd", 100);
  RsReceipt_YearNo4Chk = NamedCheck(page, "RsReceipt_YearNo4Chk", "年度碼:民國轉西元");
  ReceiptNoChkBn = Button(page, "ReceiptNoChkBn", "檢查");
  for (QWidget* w : std::initializer_list<QWidget*>{RsReceipt_NewNoChk, RsReceipt_NewNoEd, RsReceipt_YearNo4Chk,
                                                    ReceiptNoChkBn})
    numbers->addWidget(w);
  numbers->addStretch(1);

  auto* ranges = row();
  // The edits are passed as references to pointers, so the form's own members receive the new
  // controls; the handlers further down read them through those members.
  auto pair = [&](const char* caption, TsEdit*& a, const char* an, TsEdit*& b, const char* bn, const char* da,
                  const char* db) {
    ranges->addWidget(Label(page, caption));
    a = Edit(page, an, 80);
    b = Edit(page, bn, 80);
    a->setText(QString::fromUtf8(da));
    b->setText(QString::fromUtf8(db));
    ranges->addWidget(a);
    ranges->addWidget(Label(page, "~"));
    ranges->addWidget(b);
    ranges->addSpacing(12);
  };
  // The bounds are text, not numbers. In character order "4101" comes after "4" and before "4z",
  // because '1' sorts below 'z', so the default pair spans the codes that begin with 4.
  pair("會計科目起迄", RsReceipt_Acno1Ed, "RsReceipt_Acno1Ed", RsReceipt_Acno2Ed, "RsReceipt_Acno2Ed", "4", "4z");
  pair("流量代號起迄", RsReceipt_FlowNo1Ed, "RsReceipt_FlowNo1Ed", RsReceipt_FlowNo2Ed, "RsReceipt_FlowNo2Ed", "0",
       "z");
  ranges->addStretch(1);

  auto* layout = row();
  RsReceipt_TpRg = new TsRadioGroup("", {"格式 1", "格式 2", "格式 3"}, page, 3);
  RsReceipt_TpRg->setObjectName("RsReceipt_TpRg");
  // Gives the group a choice at once; the annual print also turns a missing choice into index 0.
  RsReceipt_TpRg->SetItemIndex(0);
  layout->addWidget(RsReceipt_TpRg);
  layout->addStretch(1);

  auto* boxes = row();
  RsReceipt_Chk = NamedCheck(page, "RsReceipt_Chk", "排除 已印過個別收據 之金額", true);
  RsReceipt_RePrnChk = NamedCheck(page, "RsReceipt_RePrnChk", "補印年度收據(已印過年度收據之分錄)");
  RsReceipt_IdChk = NamedCheck(page, "RsReceipt_IdChk", "印出 身分證字號");
  RsReceipt_FlowNoChk = NamedCheck(page, "RsReceipt_FlowNoChk", "印出 流量編號");
  boxes->addWidget(RsReceipt_Chk);
  boxes->addWidget(RsReceipt_RePrnChk);
  boxes->addStretch(1);
  auto* toggles = row();
  toggles->addWidget(RsReceipt_IdChk);
  toggles->addWidget(RsReceipt_FlowNoChk);
  toggles->addStretch(1);

  auto* texts = row();
  RsReceipt_NoteChk = NamedCheck(page, "RsReceipt_NoteChk", "指定收據說明(項目,名稱)文字");
  RsReceipt_NoteEd = Edit(page, "RsReceipt_NoteEd", 260);
  RsReceipt_GroupsChk = NamedCheck(page, "RsReceipt_GroupsChk", "指定群組");
  RsReceipt_GroupsEd = Edit(page, "RsReceipt_GroupsEd", 160);
  for (QWidget* w : std::initializer_list<QWidget*>{RsReceipt_NoteChk, RsReceipt_NoteEd, RsReceipt_GroupsChk,
                                                    RsReceipt_GroupsEd})
    texts->addWidget(w);
  texts->addStretch(1);

  auto* prints = row();
  RsReceiptBn = Button(page, "RsReceiptBn", "年度 流量 收據 ");
  RsReceipt_ExcelBn = Button(page, "RsReceipt_ExcelBn", "名單 Excel");
  RsReceipt_DetailExcelBn = Button(page, "RsReceipt_DetailExcelBn", "清單 Excel");
  for (QWidget* w : std::initializer_list<QWidget*>{RsReceiptBn, RsReceipt_ExcelBn, RsReceipt_DetailExcelBn})
    prints->addWidget(w);
  prints->addStretch(1);

  auto* amounts = row();
  RsDetail_NewPageChk = NamedCheck(page, "RsDetail_NewPageChk", "依不同流量代號 自動分頁");
  RsDetail_PrnBn = Button(page, "RsDetail_PrnBn", "年度 流量 明細表 ");
  // Its title RsDetail_TitleEd is a stored setting: the settings unit puts it on this page.
  for (QWidget* w : std::initializer_list<QWidget*>{RsDetail_NewPageChk, RsDetail_PrnBn}) amounts->addWidget(w);
  amounts->addStretch(1);

  auto* note = row();
  auto* noteLb = Label(page, "註：流量代號[列印]欄=N:不印");
  noteLb->setObjectName("RsReceipt_NoteLb");
  note->addWidget(noteLb);
  note->addStretch(1);

  // The voucher page's 印收據, after the voucher's 列印.
  if (AcRepBn && AcRepBn->parentWidget()) {
    QWidget* strip = AcRepBn->parentWidget();
    ReceiptPrnBn = Button(strip, "ReceiptPrnBn", "印收據");
    // The button may sit in a nested layout, so the layouts under the strip are searched for the
    // one that holds it. The loop stops at the first hit, which keeps the new button from being
    // inserted a second time.
    for (QHBoxLayout* l : strip->findChildren<QHBoxLayout*>())
      if (int i = l->indexOf(AcRepBn); i >= 0) {
        l->insertWidget(i + 1, ReceiptPrnBn);
        break;
      }
    connect(ReceiptPrnBn, &QPushButton::clicked, this, [this] { ReceiptPrnBnClick(); });
  }

  new EventHook(RsReceipt_YearEd, [this](QEvent* e) {
    if (e->type() == QEvent::FocusOut) RsReceipt_YearEdExit();
    return false;
  });
  OnKeyPress(RsReceipt_YearEd, [this](int key) { RsReceipt_YearEdKeyDown(key); });
  // Qt emits clicked for a user's click but not for setChecked, so code that sets these boxes does
  // not start a number proposal.
  connect(RsReceipt_NewNoChk, &QCheckBox::clicked, this, [this] { RsReceipt_NewNoChkClick(); });
  connect(RsReceipt_YearNo4Chk, &QCheckBox::clicked, this, [this] { RsReceipt_YearNo4ChkClick(); });
  connect(ReceiptNoChkBn, &QPushButton::clicked, this, [this] { ReceiptNoChkBnClick(); });
  connect(RsReceiptBn, &QPushButton::clicked, this, [this] { RsReceiptBnClick(); });
  connect(RsReceipt_ExcelBn, &QPushButton::clicked, this, [this] { RsReceipt_ExcelBnClick(); });
  connect(RsReceipt_DetailExcelBn, &QPushButton::clicked, this, [this] { RsReceipt_DetailExcelBnClick(); });
  connect(RsDetail_PrnBn, &QPushButton::clicked, this, [this] { RsDetail_PrnBnClick(); });
}

// ---------------------------------------------------------------------------------------
// The number proposal
// ---------------------------------------------------------------------------------------

void TTransForm::RsReceipt_YearEdExit() {
  // With the box off nothing below runs, so a number typed by hand survives leaving the year edit
  // and also the call at the start of the annual print. The shown year and the period text then
  // keep their former values as well.
  if (!RsReceipt_NewNoChk->isChecked()) return;
  std::string year = Text(RsReceipt_YearEd);
  if (!CheckYear(year, true)) return;
  // The fallback -1 makes text that is no number fail the next test in the same way as a negative
  // year.
  const double value = SafeStrToFloat(year, -1);
  if (value < 0) {
    Say("年度只能用數字");
    return;
  }
  int y = static_cast<int>(value);
  // Republic of China years start in 1912, so year 113 becomes 113 + 1911 = 2024. With the box off
  // the year is taken as it was typed.
  if (RsReceipt_YearNo4Chk->isChecked()) y += 1911;
  // Pads to four digits, so a year 113 that was not shifted gives "0113".
  const std::string y4 = Format("%4.4d", y);
  RsReceipt_YearLb->setText(QString::fromStdString(y4));
  // For 2024 this gives "20240101 ~ 20241231". The annual print later reads this edit for the
  // two-copy layout, so a user's change to it counts until the next proposal overwrites it.
  SetText(RsReceipt_YearNoteEd, y4 + "0101 ~ " + y4 + "1231");
  if (!AcDm) return;
  std::string next;
  // The search is given the shifted year y, for the current company and type. If it fails, the
  // number edit keeps its former text.
  if (!NextYearReceiptNo(AcDm->Data(), CurCoNo, CurTp, y, next)) {
    Say("無法自動產生 新的收據編號");
    return;
  }
  SetText(RsReceipt_NewNoEd, next);
}

void TTransForm::RsReceipt_YearEdKeyDown(int key) {
  if (key == Qt::Key_Return) RsReceipt_YearEdExit();
}
// Ticking the box asks for a proposal at once; unticking it leaves the number in the edit as it
// stands.
void TTransForm::RsReceipt_NewNoChkClick() {
  if (RsReceipt_NewNoChk->isChecked()) RsReceipt_YearEdExit();
}
// The era choice moves the year by 1911, so the shown year, the period text and the number all
// have to be worked out again.
void TTransForm::RsReceipt_YearNo4ChkClick() { RsReceipt_YearEdExit(); }
// Takes the same path as leaving the year edit, so it too does nothing while the automatic number
// box is off.
void TTransForm::ReceiptNoChkBnClick() { RsReceipt_YearEdExit(); }

// ---------------------------------------------------------------------------------------
// Prints
// ---------------------------------------------------------------------------------------

TTransForm::TReceiptLayout TTransForm::ReceiptLayoutFor(bool annual) const {
  // The order of the tests matters: this setting wins for annual and individual receipts alike.
  // After it, an individual receipt gets TwoCopy, and an annual one gets A unless ReceiptA2Chk
  // exists and is ticked.
  if (ReceiptTp == "qzvn") return TReceiptLayout::Narrow;
  if (!annual || (ReceiptA2Chk && ReceiptA2Chk->isChecked())) return TReceiptLayout::TwoCopy;
  return TReceiptLayout::A;
}

void TTransForm::RsReceiptBnClick() {
  // 1. - 2.
  RsReceipt_YearEdExit();
  // Read after the year handler has run, because that call may just have replaced the number in
  // the edit.
  const std::string firstNo = Text(RsReceipt_NewNoEd);
  // Ten is the four-digit year plus the six-digit serial that the checkbox caption names, for
  // example 2024 and 000001 as 2024000001.
  if (codec::Big5Length(firstNo) != 10) {
    Say("收據編號須為10碼");
    return;
  }
  // The number test alone is not enough: "2024.00001" is ten characters long and reads as a
  // number, yet AllDigits refuses it because of the point.
  if (SafeStrToFloat(firstNo, -1) < 0 || !AllDigits(firstNo)) {
    Say("收據號碼只能用數字");
    return;
  }
  if (!AcDm || !Dm) return;
  // A year's certificates take seconds: the caption counts the pages laid out.
  TJobGuard guard(this, "年度收據");
  // Leaves before the page hook is set or a table is touched, so there is nothing to undo.
  if (!guard.Started()) return;
  // The hook is static and holds a reference to this local guard, so it must not outlive the
  // function.
  report::Report::PageStarted = [&guard](int pages) { guard.Progress("第 " + std::to_string(pages) + " 頁"); };
  // Clears the hook when the guard ends; left in place, the next report would call through a
  // reference to a guard that no longer exists.
  guard.OnExit([] { report::Report::PageStarted = nullptr; });
  // 3. The print re-indexes and ranges both tables; they come back on every way out (6.).
  IndexRestore gifts(AcDm->AcChkrF_), donors(Dm->FlowF_);
  // 4.
  const std::string noteText = RsReceipt_NoteChk->isChecked() ? Trim(Text(RsReceipt_NoteEd)) : std::string();
  // Read whether or not the group box is ticked. The two-copy form gets the box's state as a
  // separate argument, while layout A gets just the text.
  const std::string groupsText = Trim(Text(RsReceipt_GroupsEd));
  const std::string acno1 = Text(RsReceipt_Acno1Ed), acno2 = Text(RsReceipt_Acno2Ed);
  const std::string flow1 = Text(RsReceipt_FlowNo1Ed), flow2 = Text(RsReceipt_FlowNo2Ed);
  const std::string year = Text(RsReceipt_YearEd);
  // A group without a choice reports a negative index, which is raised to 0, the first format.
  const int layoutIndex = std::max(0, RsReceipt_TpRg->ItemIndex());
  printing::UsingRepHost host(this);
  // 5.
  try {
    // The three forms take different arguments. The first number, the shown year, the period text
    // and the checkboxes go to the two-copy form alone; the narrow form gets the note text and
    // layout A the group text. The ten-digit check above applies to all three.
    switch (ReceiptLayoutFor(true)) {
      case TReceiptLayout::Narrow:
        printing::WithForm(ReceiptRepBForm, [&](TReceiptRepBForm& f) {
          f.PrintAnnualReceipts(acno1, acno2, flow1, flow2, year, noteText, layoutIndex);
        });
        break;
      case TReceiptLayout::TwoCopy:
        printing::WithForm(ReceiptRepA2Form, [&](TReceiptRepA2Form& f) {
          f.PrintAnnualReceipts(acno1, acno2, flow1, flow2, year, RsReceipt_YearLb->text().toStdString(), firstNo,
                                noteText, Text(RsReceipt_YearNoteEd), groupsText, RsReceipt_GroupsChk->isChecked(),
                                layoutIndex, RsReceipt_Chk->isChecked(), RsReceipt_IdChk->isChecked(),
                                RsReceipt_FlowNoChk->isChecked(), RsReceipt_RePrnChk->isChecked(),
                                noPreviewChk && noPreviewChk->isChecked());
        });
        break;
      case TReceiptLayout::A:
        printing::WithForm(ReceiptRepAForm, [&](printing::TReceiptRepAForm& f) {
          f.PrintAnnualReceipts(acno1, acno2, flow1, flow2, year, groupsText, layoutIndex);
        });
        break;
    }
  } catch (const std::exception& e) {
    // EAbort is a quiet stop and shows nothing. The cast on a pointer yields null for other
    // exceptions, and their text is shown.
    if (!dynamic_cast<const db::EAbort*>(&e)) ShowWhenUnlocked(e.what());
  }
}

void TTransForm::ReceiptPrnBnClick() {
  // The print works from the current voucher row, so an open table with at least one row is
  // required before the date is read.
  if (!AcDm || !AcDm->AcChkr_.Active() || AcDm->AcChkr_.IsEmpty()) return;
  // 1. - 2.
  ReceiptYear = AcDm->AcChkr_.FieldByName(FldAcDate).AsString().substr(0, 4);
  // PrintReceipt takes no arguments, so the year, cut from the voucher date (20240315 gives 2024),
  // and the paper choice are stored in the form's members beforehand. Without the paper group, the
  // former paper stays.
  if (Receipt_PaperRg) {
    ReceiptPaperIdx = Receipt_PaperRg->ItemIndex();
    ReceiptPaperName = Receipt_PaperRg->CurrentText();
  }
  printing::UsingRepHost host(this);
  // 3. Individual receipts have no layout A.
  try {
    // Asked with false, the choice can return just Narrow or TwoCopy, so the else branch needs no
    // further test.
    if (ReceiptLayoutFor(false) == TReceiptLayout::Narrow)
      printing::WithForm(ReceiptRepBForm, [](TReceiptRepBForm& f) { f.PrintReceipt(); });
    else
      printing::WithForm(ReceiptRepA2Form, [](TReceiptRepA2Form& f) { f.PrintReceipt(); });
  } catch (const std::exception& e) {
    if (!dynamic_cast<const db::EAbort*>(&e)) ShowWhenUnlocked(e.what());
  }
}

void TTransForm::RsDetail_PrnBnClick() {
  std::string year = Text(RsReceipt_YearEd);
  if (!CheckYear(year, true)) return;
  // The year as CheckYear leaves it goes back into the edit, so the page shows the same year that
  // the print is given.
  SetText(RsReceipt_YearEd, year);
  // Both edits are looked up by object name and may be absent; the print then gets empty text for
  // the margin or the title.
  auto* bottom = Ctl<QLineEdit>("Paper_BottomMarginEd");
  auto* title = Ctl<QLineEdit>("RsDetail_TitleEd");
  printing::UsingRepHost host(this);
  try {
    printing::WithForm(RepFlowMnyForm, [&](TRepFlowMnyForm& f) {
      f.PrintFlowAmounts("Ac", year, Text(RsReceipt_Acno1Ed), Text(RsReceipt_Acno2Ed), Text(RsReceipt_FlowNo1Ed),
                         Text(RsReceipt_FlowNo2Ed), bottom ? Text(bottom) : std::string(),
                         title ? Text(title) : std::string(), RsDetail_NewPageChk->isChecked());
    });
  } catch (const std::exception& e) {
    if (!dynamic_cast<const db::EAbort*>(&e)) ShowWhenUnlocked(e.what());
  }
}

// ---------------------------------------------------------------------------------------
// The certificate list and the gift list
// ---------------------------------------------------------------------------------------

std::string TTransForm::ReceiptListCell(int column) {
  if (!AcDm) return {};
  // Reads whatever row the shared query stands on, so the list's statement must have been opened
  // and positioned by the caller.
  TsQuery& q = AcDm->Q_;
  // Column numbers start at 1 and follow the order of the headers set in ReceiptListExport; a
  // change in one place needs the same change in the other.
  switch (column) {
    case 1: return q.FieldByName("ReceiptNo").AsString();
    case 2: return q.FieldByName("FlowNo").AsString();
    case 3: return q.FieldByName("FlowName").AsString();
    // "Mny" is the alias of the sum in the list's statement. The gift list has no sum and reads
    // the table's own amount field.
    case 4: return FormatMoney(q.FieldByName("Mny").AsFloat(), RoundMnyd);
    case 5: return q.FieldByName("ReceiptPrnDate").AsString();
    default: return {};
  }
}

std::string TTransForm::ReceiptDetailCell(int column) {
  if (!AcDm) return {};
  TsQuery& q = AcDm->Q_;
  switch (column) {
    case 1: return q.FieldByName("ReceiptNo").AsString();
    case 2: return q.FieldByName("FlowNo").AsString();
    case 3: return q.FieldByName("FlowName").AsString();
    case 4: return FormatMoney(q.FieldByName(FldMny).AsFloat(), RoundMnyd);
    case 5: return q.FieldByName("ReceiptPrnDate").AsString();
    // Columns 6 to 8 match the three headers that the export appends for the gift list.
    case 6: return q.FieldByName(FldAcDate).AsString();
    case 7: return q.FieldByName(FldAcDayNo).AsString();
    case 8: return q.FieldByName(FldAcItemNo).AsString();
    default: return {};
  }
}

void TTransForm::RsReceipt_ExcelBnClick() { ReceiptListExport(false); }
void TTransForm::RsReceipt_DetailExcelBnClick() { ReceiptListExport(true); }

void TTransForm::ReceiptListExport(bool gifts) {
  if (!AcDm) return;
  // 1.
  std::string year = Text(RsReceipt_YearEd);
  if (!CheckYear(year, true)) return;
  // The year is shown here and used in the date bounds as CheckYear leaves it; the 1911 shift of
  // the number proposal is not applied.
  RsReceipt_YearLb->setText(QString::fromStdString(year));
  // 2.
  auto q = [](const std::string& f) { return "\"" + f + "\""; };
  // The dates are eight-digit text, so comparing them as text also puts them in calendar order.
  // ReceiptNo > ' ' drops entries whose number is blank or null. The values are bound as
  // parameters and do not become part of the statement text.
  const std::string where = " from AcChkr.DB where CoNo = :c and Tp = :t and " + q(FldAcDate) + " >= :d1 and " +
                            q(FldAcDate) + " <= :d2 and ReceiptNo > ' ' and ReceiptTp = 'Y'";
  // The gift list has one row per entry, the certificate list one per receipt number. Two entries
  // of 300 and 200 under 2024000001 give two rows in the first and a single row of 500 in the
  // second. The max calls are there because a grouped query needs one value for each column
  // outside the group.
  const std::string sql =
      gifts ? "select ReceiptNo, FlowNo, FlowName, " + q(FldMny) + ", ReceiptPrnDate, " + q(FldAcDate) + ", " +
                  q(FldAcDayNo) + ", " + q(FldAcItemNo) + where + " order by ReceiptNo, " + q(FldAcDate) + ", " +
                  q(FldAcDayNo) + ", " + q(FldAcItemNo)
            : "select ReceiptNo, sum(" + q(FldMny) + ") as Mny, max(FlowNo) as FlowNo, max(FlowName) as FlowName, "
                                                      "max(ReceiptPrnDate) as ReceiptPrnDate" +
                  where + " group by ReceiptNo order by ReceiptNo";
  TsQuery& query = AcDm->Q_;
  // False covers both a failed statement and an empty result; the error text tells them apart for
  // the message below.
  const bool rows = query.OpenSql(sql, {db::Value(CurCoNo), db::Value(CurTp), db::Value(year + "0101"),
                                        db::Value(year + "1231")});
  AddMsg(sql);
  if (!rows) {
    Say(query.SqlError().empty() ? "沒有資料" : query.SqlError());
    return;
  }
  // 3. - 5.
  const std::string kind = gifts ? "年度 流量收據 明細清單" : "年度 流量收據 名單";
  TListExport job;
  job.itemText = ExcelRg ? ExcelRg->CurrentText() : "CSV";
  job.baseName = QDir::currentPath().toStdString() + "/" + CoFullName + " " + Trim(year) + kind + " (" +
                 Trim(TodayYmd) + ")";
  job.csvDialog = false;
  job.title = RepTitle + " " + year + kind;
  job.second = "單位名稱 : " + CoFullName + "  產生日期 : " + Trim(TodayYmd) + " ";
  job.headers = {"收據編號", "流量代號", "流量名稱", "金額", "收據列印日期"};
  if (gifts) job.headers.insert(job.headers.end(), {"傳票日期", "傳票日張", "傳票項號"});
  const int columns = static_cast<int>(job.headers.size());
  // One entry per header: A to E for the certificate list, A to H for the gift list.
  for (int c = 1; c <= columns; ++c) job.widths.push_back({sheet::ColumnLetters(c), 20});
  // The title, the second line and the header row come first, which leaves row 4 for the data.
  job.firstDataRow = 4;
  const std::string caption = "[" + CurCoNo + CurTp + "] 產生 Excel : " + job.baseName;
  setWindowTitle(QString::fromStdString(caption));
  // The count is added to the stored caption rather than to the current window title, so the
  // numbers do not pile up. The caption is captured by value, which keeps the callback independent
  // of this function's locals.
  job.onRow = [this, caption](int n) { setWindowTitle(QString::fromStdString(caption + "  " + std::to_string(n))); };
  RunListExport(job, [&](TExportSheet& sheet) {
    // query is the same shared Q_ that the cell readers use. Nothing inside the loop may reopen
    // it, or the remaining rows would be lost.
    for (query.First(); !query.Eof(); query.Next()) {
      std::vector<TExportSheet::Value> values;
      for (int c = 1; c <= columns; ++c) {
        const std::string text = gifts ? ReceiptDetailCell(c) : ReceiptListCell(c);
        const bool amount = c == 4;
        // Column 4 holds the amount in both lists and is the one column whose two flags are false.
        values.push_back({text, !amount, !amount});
      }
      sheet.Row(values);
    }
  });
}
