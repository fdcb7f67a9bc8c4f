// The notes page 票據 (TktTs): the note register of the pair (Tkt_) and the links of its
// current note (TktRel_), the twelve criteria that select the listed notes, their order and
// find by number, and what works on the listed notes: the notes list and cheque prints, the
// workbook, the mail of files, the account check against the cashier lines, and OK on the
// voucher of a note whose amount was changed. The criteria, order keys, workbook and mail are
// shared with the ledger window's notes page (data/TktList); the rows' rules are the module's.
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "data/TktList.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ControlsDisabled.h"
#include "foundation/JobGuard.h"
#include "foundation/MailAttach.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/cbn.h"
#include "ledger/TktPage.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/RepForm.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"

using namespace transui;

// Builds the notes page and answers its buttons, all working on one shared note register. Choosing
// criteria reopens, filters and orders that register; find and the two prints repeat this first
// and go on only if it succeeded. The account check and the workbook take the register as it
// stands. OK follows the current note's link to its voucher and confirms it through the voucher
// page. Filter texts, check results and mail lines go to the message memo.
void TIoForm::BuildNotesPage() {
  QWidget* page = Page("TktTs");
  auto* lay = PageLayout(page);

  tktpage::BuildCriteria(
      page, lay, TktCriteria, [&] { return Cbn2 = HelpButton(page, "Cbn2", "出納票據"); }, TktKeyBox, 0, TktnoFindED,
      TktRepNoEd);
  TktFlowNoEd->setToolTip(QString::fromUtf8("指定流量代號\r\n\r\n才會印出流量名稱"));

  auto* row4 = new QHBoxLayout;
  lay->addLayout(row4);
  TktPrnBn = Button(page, "TktPrnBn", "印明細表");
  TkRepBn = Button(page, "TkRepBn", "套印支票");
  Tkt_ChkAcnoBn = Button(page, "Tkt_ChkAcnoBn", "檢查科目");
  Tkt_ExcelBn = Button(page, "Tkt_ExcelBn", "產生Excel");
  Tkt_EmailBn = Button(page, "Tkt_EmailBn", "Email");
  TktDn = new TsDbNavigator(page);
  TktDn->setObjectName("TktDn");
  for (QWidget* w : std::initializer_list<QWidget*>{TktPrnBn, TkRepBn, Tkt_ChkAcnoBn, Tkt_ExcelBn, Tkt_EmailBn, TktDn})
    row4->addWidget(w);
  row4->addStretch(1);

  TktDg = Grid(page, "TktDg");
  lay->addWidget(TktDg, 3);

  tktpage::BuildBottom(page, lay, {TktRelDn, TktModifiedBn, TktRelDg, SakMail_AttachList, SakMail_AttachBn, SakMail_ListDelBn},
                       "修改票據金額後 請按 OK", "TktRelDg", "SakMail_AttachList");
  tktpage::ShowNavigatorButtons(TktDn, TktRelDn);
  TktDg->SetColumns(Columns({{FldIoTp, ""},         {FldIssueDate, ""},   {FldDueDate, ""},     {FldCashedDate, ""},
                             {FldTktNo, ""},        {FldMny, ""},         {FldTktTp, ""},       {FldNote, ""},
                             {FldTick, ""},         {FldPayee, ""},       {FldPayBankAccNo, ""}, {FldDepositBankAccNo, ""},
                             {FldOurAccName, ""},   {FldLedgerAcNo, ""},  {FldFirmNo, ""},      {FldFlowNo, ""},
                             {FldVoidDate, ""},     {FldPickupDate, ""},  {FldPickupBy, ""},    {FldDrawer, ""},
                             {FldRemark, ""}}));
  TktRelDg->SetColumns(Columns({{FldMnyTp, ""}, {FldMny, ""}, {FldIoDate, ""}, {FldIoDayNo, ""}, {FldIoItemNo, ""},
                                {FldTktNo, ""}}));
  // Without the data module the page is still built, with its grids and navigators unbound; the
  // handlers that use the tables test Dm again for that reason.
  if (Dm) {
    TktDg->SetDataSource(&Dm->TktDs);
    TktDn->SetDataSource(&Dm->TktDs);
    TktRelDg->SetDataSource(&Dm->TktRelDs);
    TktRelDn->SetDataSource(&Dm->TktRelDs);
  }

  tktpage::ConnectCriteria(this, TktCriteria, [this] { TktRg1Click(); });
  connect(TktnoFindED, &QLineEdit::returnPressed, this, [this] { TktnoFindEDKeyDown(); });
  connect(TktKeyBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { TktKeyBoxChange(); });
  connect(TktPrnBn, &QPushButton::clicked, this, [this] { TktPrnBnClick(); });
  connect(TkRepBn, &QPushButton::clicked, this, [this] { TkRepBnClick(); });
  connect(Tkt_ChkAcnoBn, &QPushButton::clicked, this, [this] { Tkt_ChkAcnoBnClick(); });
  connect(TktModifiedBn, &QPushButton::clicked, this, [this] { TktModifiedBnClick(); });
  connect(Tkt_ExcelBn, &QPushButton::clicked, this, [this] { Tkt_ExcelBnClick(); });
  connect(Tkt_EmailBn, &QPushButton::clicked, this, [this] { Tkt_EmailBnClick(); });
  connect(SakMail_AttachBn, &QPushButton::clicked, this, [this] { SakMail_AttachBnClick(); });
  connect(SakMail_ListDelBn, &QPushButton::clicked, this, [this] { SakMail_ListDelBnClick(); });
}

// ---------------------------------------------------------------------------------------
// Filter, order, find
// ---------------------------------------------------------------------------------------

bool TIoForm::TktRg1Click() {
  // True means the register is open, filtered and ordered. Callers must not print or search on
  // false, since the register may then hold the old selection or be only partly set up.
  if (!Dm) return false;
  TsTable& reg = Dm->Tkt_;
  // The dates first: at the first wrong one the list keeps its selection.
  if (!TktCriteria.CheckDates()) return false;
  try {
    // Closing and opening again reads the rows afresh. The order is chosen before the range on the
    // pair is set, and the filter parts take effect last, once order and range stand.
    reg.Close();
    reg.Open();
    reg.FilterParts = TktFilterParts(TktCriteria.Read(true));
    // A box without a selection reports -1, which would index before the list; the first order is
    // used then.
    const int item = TktKeyBox->currentIndex() >= 0 ? TktKeyBox->currentIndex() : 0;
    // The box's position picks the entry, so the box and TktOrderKeys must list the orders in the
    // same sequence.
    reg.SetIndexFieldNames(TktOrderKeys()[item].second);
    TDm::RangeOnPair(reg);
    reg.ApplyFilterParts();
  } catch (const db::EAbort&) {
    // EAbort is the silent stop, so it ends the selection without a box; other failures show their
    // text.
    return false;
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  // With no filter on, the text is empty: the memo gets a blank line and the title shows just the
  // company and the pair.
  const std::string text = reg.Filtered() ? reg.Filter() : std::string();
  MsgMo->appendPlainText(QString::fromStdString(text));
  setWindowTitle(QString::fromStdString(text + "    [" + CoName + "]" + "[" + CurCoNo + CurTp + "]"));
  return true;
}

void TIoForm::TktKeyBoxChange() {
  // An open register is reordered at once without selecting again. A closed one needs nothing
  // here, because TktRg1Click reads the box itself when it opens the register.
  if (Dm && Dm->Tkt_.Active()) tktpage::SetOrder(Dm->Tkt_, TktKeyBox);
}

void TIoForm::TktnoFindEDKeyDown() {
  // The selection is renewed first, so the number is looked for in the rows that the present
  // criteria leave.
  if (!TktRg1Click()) return;
  tktpage::FindNo(Dm->Tkt_, TktKeyBox, EdText(TktnoFindED), TktDg);
}

// ---------------------------------------------------------------------------------------
// Prints: each form lives for its print only
// ---------------------------------------------------------------------------------------

void TIoForm::TktPrnBnClick() {
  // Selecting again makes the print match the criteria on screen; a wrong date or a failed open
  // prints nothing.
  if (TktRg1Click()) tktpage::PrintNotesList(this, TktCriteria, TktKeyBox, "Io");
}

void TIoForm::TkRepBnClick() {
  // The cheque choice is tested first, so a refused choice leaves the current selection as it was.
  if (!tktpage::ChequeChoiceOk(TktCriteria) || !TktRg1Click()) return;
  printing::WithForm(TkRepForm, [&](TTkRepForm& f) {
    // The host object lives to the end of the lambda, so this window stays the form's host for the
    // whole PrintCheques call.
    printing::UsingRepHost host(this);
    f.PrintCheques(EdText(TkRep_UpSpaceEd), EdText(TkRep_LengthEd), EdText(TkRep_WidthEd),
                   EdText(TktRepNoEd));
  });
}

// ---------------------------------------------------------------------------------------
// Account check and OK after a changed amount
// ---------------------------------------------------------------------------------------

void TIoForm::Tkt_ChkAcnoBnClick() {
  // For each listed note this looks up its links, and for each link the cashier line it points to,
  // then compares the accounts. Findings go to the memo and one box at the end points there. The
  // criteria are not applied again; a closed register leaves just an emptied memo.
  if (!Dm) return;
  MsgMo->clear();
  TsTable& reg = Dm->Tkt_;
  if (!reg.Active()) return;
  auto log = [this](const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); };
  bool errors = false;
  db::Database& data = *reg.GetDatabase();
  auto prepared = [&data](const std::string& sql) {
    auto q = std::make_unique<TsQuery>(data);
    q->SetSql(sql);
    // The qualified name calls the Prepare of db::Query itself. Each statement is prepared once
    // and then reopened with new parameter values, so it has to be closed after each use.
    q->db::Query::Prepare();
    return q;
  };
  try {
    auto links = prepared("select \"" + FldIoDate + "\", \"" + FldIoDayNo + "\", \"" + FldIoItemNo +
                          "\" from TktRel where CoNo = :c and Tp = :t and \"" + FldTktNo + "\" = :n");
    auto line = prepared("select \"" + FldAcNo + "\", \"" + FldNote + "\" from IoChkr where CoNo = :CoNo and Tp = :Tp and \"" +
                         FldIoDate + "\" = :IoDate and \"" + FldIoDayNo + "\" = :DayNo and \"" + FldIoItemNo +
                         "\" = :ItemNo");
    // Keeps the bound controls from following the walk through the register. Being a scoped
    // object, it also ends when an exception leaves the block.
    const TControlsDisabled still(reg);
    for (reg.First(); !reg.Eof(); reg.Next()) {
      const std::string no = reg.FieldByName(FldTktNo).AsString();
      const std::string acNo = reg.FieldByName(FldLedgerAcNo).AsString();
      links->ParamByName("c").SetValue(db::Value(CurCoNo));
      links->ParamByName("t").SetValue(db::Value(CurTp));
      links->ParamByName("n").SetValue(db::Value(no));
      links->Open();
      // A note without links is reported and skips the loop below, so lineNote stays empty and its
      // description is left alone.
      if (links->Eof()) {
        log(Format("票據號碼:%s 找不到 票據關連檔", no));
        errors = true;
      }
      // Holds the first non-blank description among the linked lines: with a blank one followed by
      // "Rent", it ends up as "Rent".
      std::string lineNote;
      for (; !links->Eof(); links->Next()) {
        const std::string date = links->Fields(0).AsString();
        const int dayNo = links->Fields(1).AsInteger(), itemNo = links->Fields(2).AsInteger();
        line->ParamByName("CoNo").SetValue(db::Value(CurCoNo));
        line->ParamByName("Tp").SetValue(db::Value(CurTp));
        line->ParamByName("IoDate").SetValue(db::Value(date));
        line->ParamByName("DayNo").SetValue(db::Value(dayNo));
        line->ParamByName("ItemNo").SetValue(db::Value(itemNo));
        line->Open();
        if (line->Eof()) {
          log(Format("票據號碼:%s 找不到上層分錄：%s-%d-%d", no, date, dayNo, itemNo));
          errors = true;
        } else {
          // The texts are compared exactly. A note on 2121 whose line is on 1101 is reported, and
          // the remaining links are still checked.
          if (const std::string lineAcNo = line->Fields(0).AsString(); lineAcNo != acNo) {
            log(Format("票據號碼:%s 的科目 %s <> 上層分錄的科目 %s", no, acNo, lineAcNo));
            errors = true;
          }
          if (lineNote.empty()) lineNote = Trim(line->Fields(1).AsString());
        }
        line->Close();
      }
      links->Close();
      // A note without a description takes its line's.
      if (reg.FieldByName(FldNote).AsString() <= "  " && lineNote > "  ") {
        // The rules are off for this one write and return to their earlier value, not simply to
        // true, on both the normal and the failing path. The test above goes by string order, so
        // "", one blank and two blanks count as no description.
        const bool rules = RulesOn;
        RulesOn = false;
        try {
          reg.Edit();
          reg.FieldByName(FldNote).SetAsString(lineNote);
          reg.Post();
        } catch (...) {
          RulesOn = rules;
          // A failed Post can leave the row in editing, so it is cancelled before the exception
          // goes on. The outer handler then ends the whole check, not just this note.
          if (reg.State() != db::DataSetState::Browse) reg.Cancel();
          throw;
        }
        RulesOn = rules;
      }
    }
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // Stands after the handlers, so errors logged before a failure are still announced.
  if (errors) ui::Dialogs().Message("請檢查[維護][訊息]右邊視窗內的訊息，謝謝。");
}

// Carries a changed amount to the voucher: posts the pending edit, takes the date and day number
// from the current link, brings up that voucher and presses its OK. A step that fails ends it, so
// OK is not pressed with the voucher unfound.
void TIoForm::TktModifiedBnClick() {
  if (!Dm) return;
  TsTable &reg = Dm->Tkt_, &rel = Dm->TktRel_;
  if (reg.Active()) {
    try {
      reg.PostIfEditing();
    } catch (const db::EAbort&) {
      return;
    } catch (const std::exception& e) {
      ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
      return;
    }
  }
  if (!rel.Active() || rel.IsEmpty()) return;
  const std::string date = rel.FieldByName(FldIoDate).AsString();
  const int dayNo = rel.FieldByName(FldIoDayNo).AsInteger();
  IoDateEd->setText(QString::fromStdString(date));
  IoTypeRg->SetItemIndex(3);
  // The date edit and the type are input to IoTypeRgClick, so both are set before it; a false
  // result stops before the search.
  if (!IoTypeRgClick()) return;
  TsTable& io = Dm->Io_;
  // The search is by day number alone, so it relies on Io_ holding the vouchers of the link's date
  // at this point.
  if (!io.Locate({FldIoDayNo}, {db::Value(dayNo)})) return;
  IoChkrOkBnClick();
  rel.Refresh();
}

// ---------------------------------------------------------------------------------------
// Workbook and mail, under the job guard
// ---------------------------------------------------------------------------------------

void TIoForm::Tkt_ExcelBnClick() {
  if (!Dm) return;
  TJobGuard guard(this, "票據");
  if (!guard.Started()) return;
  // Exports the register as last selected, without applying the criteria again.
  ExportTktList(Dm->Tkt_, ExcelRg->CurrentText(), [&guard](const std::string& text) { guard.Progress(text); });
}

void TIoForm::Tkt_EmailBnClick() {
  // Declared outside the block so that it outlives the guard. Each progress text overwrites it,
  // which leaves the last one for the title; if none came, the title stays as the guard restored
  // it.
  std::string caption;
  {
    TJobGuard guard(this, "票據");
    if (!guard.Started()) return;
    MailTktList(EdText(Tkt_SrcEmailEd), EdText(Tkt_TrgEmailEd), mailattach::Paths(*SakMail_AttachList),
                "[" + CurCoNo + CurTp + "] ",
                [&](const std::string& text) {
                  caption = text;
                  guard.Progress(text);
                },
                [this](const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); });
  }
  // The outcome stays in the caption after the guard gave the old one back.
  if (!caption.empty()) setWindowTitle(QString::fromStdString(caption));
}

void TIoForm::SakMail_AttachBnClick() { mailattach::AddFile(*SakMail_AttachList); }
void TIoForm::SakMail_ListDelBnClick() { mailattach::DeleteSelected(*SakMail_AttachList); }
