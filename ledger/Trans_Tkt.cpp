// The notes page TktTs: the note register of the current pair (the cashier module's Tkt_
// and its links TktRel_), its filter and order, find by number, the notes list and cheque
// prints, the account check, the voucher recomputation after a corrected amount, the export
// and the e-mail of files. The rows' rules are the cashier module's.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "data/AcTktForm.h"
#include "data/TktList.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ControlsDisabled.h"
#include "foundation/MailAttach.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "ledger/TktPage.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/RepForm.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"

using namespace transui;

namespace {

// A null edit reads as an empty text, so TkRepBnClick can pass on the controls it looks up by name
// without testing them one by one.
std::string Text(const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); }

}  // namespace

void TTransForm::BuildNotesPage() {
  QWidget* page = Page("TktTs");
  auto* lay = PageLayout(page);

  tktpage::BuildCriteria(page, lay, TktCriteria, nullptr, TktKeyBox, -1, TktnoFindED, TktRepNoEd);
  TktFlowNoEd->setToolTip(QString::fromUtf8("指定流量代號\n\n才會印出流量名稱"));

  auto* row4 = new QHBoxLayout;
  lay->addLayout(row4);
  TktPrnBn = Button(page, "TktPrnBn", "印明細表");
  TkRepBn = Button(page, "TkRepBn", "套印支票");
  Tkt_ChkAcnoBn = Button(page, "Tkt_ChkAcnoBn", "檢查科目");
  TktRep_TktDayChk = new QCheckBox(QString::fromUtf8("明細表要印到期日"), page);
  TktRep_TktDayChk->setObjectName("TktRep_TktDayChk");
  TktRep_BankAccChk = new QCheckBox(QString::fromUtf8("明細表要印銀行帳戶"), page);
  TktRep_BankAccChk->setObjectName("TktRep_BankAccChk");
  for (QCheckBox* c : {TktRep_TktDayChk, TktRep_BankAccChk}) c->setChecked(true);
  Tkt_ExcelBn = Button(page, "Tkt_ExcelBn", "產生Excel");
  Tkt_EmailBn = Button(page, "Tkt_EmailBn", "Email");
  TktDn = new TsDbNavigator(page);
  TktDn->setObjectName("TktDn");
  for (QWidget* w : std::initializer_list<QWidget*>{TktPrnBn, TkRepBn, Tkt_ChkAcnoBn, TktRep_TktDayChk, TktRep_BankAccChk,
                                                    Tkt_ExcelBn, Tkt_EmailBn, TktDn})
    row4->addWidget(w);
  row4->addStretch(1);

  Ac_TktDg = Grid(page, "Ac_TktDg");
  lay->addWidget(Ac_TktDg, 3);

  tktpage::BuildBottom(page, lay,
                       {TktRelDn, TktModifiedBn, Ac_TktRelDg, Ac_SakMail_AttachList, SakMail_AttachBn, SakMail_ListDelBn},
                       "修改上面金額後 重算傳票", "Ac_TktRelDg", "Ac_SakMail_AttachList");
  Ac_TktRelDg->ShiftEnterAction = sDg_NextInsert;
  tktpage::ShowNavigatorButtons(TktDn, TktRelDn);

  // Takes the field names by pointer so that the list holds addresses and copies no strings. The
  // name serves twice, as the field to show and as the column's title.
  auto columns = [](std::initializer_list<std::pair<const std::string*, int>> list) {
    std::vector<TsDbColumn> out;
    for (const auto& [field, width] : list) {
      TsDbColumn c;
      c.FieldName = *field;
      c.TitleCaption = *field;
      c.Width = width;
      out.push_back(c);
    }
    return out;
  };
  Ac_TktDg->SetColumns(columns({{&FldIoTp, 50},       {&FldIssueDate, 65},   {&FldDueDate, 65},
                                {&FldCashedDate, 65}, {&FldTktNo, 65},       {&FldMny, 65},
                                {&FldTktTp, 65},      {&FldNote, 65},        {&FldTick, 65},
                                {&FldPayee, 65},      {&FldPayBankAccNo, 80}, {&FldDepositBankAccNo, 80},
                                {&FldOurAccName, 100}, {&FldLedgerAcNo, 65}, {&FldVoidDate, 65},
                                {&FldPickupDate, 65}, {&FldPickupBy, 65},    {&FldDrawer, 65},
                                {&FldRemark, 65}}));
  Ac_TktRelDg->SetColumns(columns(
      {{&FldMnyTp, 65}, {&FldMny, 80}, {&FldAcDate, 65}, {&FldAcDayNo, 65}, {&FldAcItemNo, 65}, {&FldTktNo, 65}}));
  // Without the module the page is still built, with unbound grids and navigators. The handlers
  // that read the register therefore test Dm themselves.
  if (Dm) {
    Ac_TktDg->SetDataSource(&Dm->TktDs);
    TktDn->SetDataSource(&Dm->TktDs);
    Ac_TktRelDg->SetDataSource(&Dm->TktRelDs);
    TktRelDn->SetDataSource(&Dm->TktRelDs);
  }

  // Handlers.
  tktpage::ConnectCriteria(this, TktCriteria, [this] { TktFilter(); });
  connect(TktnoFindED, &QLineEdit::returnPressed, this, [this] { TktnoFindEDKeyDown(); });
  // This signal also fires when the index is set by program, which is why TktConnectNoteWindow
  // blocks it while it moves the box.
  connect(TktKeyBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { TktKeyBoxChange(); });
  connect(TktPrnBn, &QPushButton::clicked, this, [this] { TktPrnBnClick(); });
  connect(TkRepBn, &QPushButton::clicked, this, [this] { TkRepBnClick(); });
  connect(Tkt_ChkAcnoBn, &QPushButton::clicked, this, [this] { Tkt_ChkAcnoBnClick(); });
  connect(TktModifiedBn, &QPushButton::clicked, this, [this] { TktModifiedBnClick(); });
  connect(Tkt_ExcelBn, &QPushButton::clicked, this, [this] { Tkt_ExcelBnClick(); });
  connect(Tkt_EmailBn, &QPushButton::clicked, this, [this] { Tkt_EmailBnClick(); });
  // The two attachment handlers get the list they work on as an argument; here it is this page's
  // own, the same one Tkt_EmailBnClick reads its paths from.
  connect(SakMail_AttachBn, &QPushButton::clicked, this, [this] { SakMail_AttachBnClick(Ac_SakMail_AttachList); });
  connect(SakMail_ListDelBn, &QPushButton::clicked, this, [this] { SakMail_ListDelBnClick(Ac_SakMail_AttachList); });
}

// Gives the note window a callback that sets this page's order box. The callback holds a plain
// this, so it may run only while this form lives.
void TTransForm::TktConnectNoteWindow() {
  if (!AcTktForm) return;
  AcTktForm->SetNotesKeyBox = [this](const std::string& item) {
    if (!TktKeyBox) return;
    // Moving the box must not run TktKeyBoxChange, which would reorder the register. A text the
    // box lacks gives index -1, which clears the choice; TktFilter then falls back on entry 1.
    QSignalBlocker block(TktKeyBox);
    TktKeyBox->setCurrentIndex(TktKeyBox->findText(QString::fromStdString(item)));
  };
}

// ---------------------------------------------------------------------------------------
// Filter, order, find
// ---------------------------------------------------------------------------------------

bool TTransForm::TktFilter() {
  // True means that the register stands open with the new order, range and filter, and callers go
  // on only then. A refused date returns false after the reopening but before the new filter,
  // order and range are set.
  if (!Dm) return false;
  TsTable& reg = Dm->Tkt_;
  try {
    // 1.
    reg.Close();
    reg.Open();
    // 2. The dates in their order; the first refused one stops the filter.
    if (!TktCriteria.CheckDates()) return false;
    // 3.
    reg.FilterParts = TktFilterParts(TktCriteria.Read(false));
    // 4.
    const int item = TktKeyBox->currentIndex() >= 0 ? TktKeyBox->currentIndex() : 1;
    // The order comes before the range, because the two values of the range are matched against
    // the leading fields of the index in use. With no choice in the box the index is -1, and entry
    // 1 of the keys is taken.
    reg.SetIndexFieldNames(TktOrderKeys()[item].second);
    // Low and high bound are the same pair, so the range holds the notes of the current company
    // and type and no others.
    reg.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
    reg.ApplyFilterParts();
  } catch (const db::EAbort&) {
    // An EAbort ends the filter without a message; other exceptions are shown first. Both give
    // false, so no find or print follows.
    return false;
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  // 5.
  const std::string text = reg.Filtered() ? reg.Filter() : std::string();
  AddMsg(text);
  // The title carries the filter in force and the pair. With no filter the text is empty and the
  // company and pair remain.
  setWindowTitle(QString::fromStdString(text + "    [" + CoName + "]" + "[" + CurCoNo + CurTp + "]"));
  return true;
}

// Changes the order alone: the criteria are not read again and the dates are not checked, unlike a
// run of TktFilter.
void TTransForm::TktKeyBoxChange() {
  if (Dm) tktpage::SetOrder(Dm->Tkt_, TktKeyBox);
}

void TTransForm::TktnoFindEDKeyDown() {
  // The filter runs first so that the search covers the rows the criteria on the screen let
  // through. If it fails, the search is dropped.
  if (!TktFilter()) return;
  tktpage::FindNo(Dm->Tkt_, TktKeyBox, Text(TktnoFindED), Ac_TktDg);
}

// ---------------------------------------------------------------------------------------
// Prints
// ---------------------------------------------------------------------------------------

void TTransForm::TktPrnBnClick() {
  // The list is printed right after a successful filter, so its rows follow the criteria as they
  // stand now, even if the user changed them since the last filter.
  if (TktFilter()) tktpage::PrintNotesList(this, TktCriteria, TktKeyBox, "");
}

void TTransForm::TkRepBnClick() {
  // 1, 2.
  if (!tktpage::ChequeChoiceOk(TktCriteria) || !TktFilter()) return;
  // 3.
  printing::WithForm(TkRepForm, [&](TTkRepForm& f) {
    // The host is a named local because it has to stay alive during PrintCheques; an unnamed
    // temporary would be gone before the print began.
    printing::UsingRepHost host(this);
    f.PrintCheques(Text(Ctl<QLineEdit>("TkRep_UpSpaceEd")), Text(Ctl<QLineEdit>("TkRep_LengthEd")),
                   Text(Ctl<QLineEdit>("TkRep_WidthEd")), Text(TktRepNoEd));
  });
}

// ---------------------------------------------------------------------------------------
// Account check and voucher recomputation
// ---------------------------------------------------------------------------------------

void TTransForm::Tkt_ChkAcnoBnClick() {
  if (!Dm) return;
  MsgMo->clear();
  TsTable& reg = Dm->Tkt_;
  // The check reads the register as it is now filtered and does not open it. On a closed register
  // it ends here, with the message box already emptied.
  if (!reg.Active()) return;
  db::Database& data = *reg.GetDatabase();
  auto prepared = [&data](const std::string& sql) {
    auto q = std::make_unique<TsQuery>(data);
    q->SetSql(sql);
    // The qualified call runs the base class's Prepare, even where TsQuery has one of its own.
    q->db::Query::Prepare();
    return q;
  };
  try {
    // Both statements are prepared once and run again for further notes with new parameter values.
    // Field names are joined into the text, while values go in as parameters.
    auto links = prepared("select \"" + FldAcDate + "\", \"" + FldAcDayNo + "\", \"" + FldAcItemNo +
                          "\" from TktRel where CoNo = :c and Tp = :t and \"" + FldTktNo + "\" = :n");
    auto entry = prepared("select \"" + FldAcNo + "\" from AcChkr where CoNo = :c and Tp = :t and \"" + FldAcDate +
                          "\" = :d and \"" + FldAcDayNo + "\" = :n and \"" + FldAcItemNo + "\" = :i");
    // Lives to the end of the try block, so the controls are held still during the walk and
    // released on an exception too.
    const TControlsDisabled still(reg);
    for (reg.First(); !reg.Eof(); reg.Next()) {
      const std::string no = reg.FieldByName(FldTktNo).AsString();
      const std::string acNo = reg.FieldByName(FldLedgerAcNo).AsString();
      links->ParamByName("c").SetValue(db::Value(CurCoNo));
      links->ParamByName("t").SetValue(db::Value(CurTp));
      links->ParamByName("n").SetValue(db::Value(no));
      links->Open();
      // A note without links gets this one message, since the loop below then has nothing to
      // visit. With links, each is looked up in AcChkr: a missing entry is reported, and so is a
      // different account, for example 1102 on the note against 1103 on the entry.
      if (links->Eof()) AddMsg(Format("票據號碼:%s 找不到分錄關連檔", no));
      for (; !links->Eof(); links->Next()) {
        const std::string date = links->Fields(0).AsString();
        const int dayNo = links->Fields(1).AsInteger(), itemNo = links->Fields(2).AsInteger();
        entry->ParamByName("c").SetValue(db::Value(CurCoNo));
        entry->ParamByName("t").SetValue(db::Value(CurTp));
        entry->ParamByName("d").SetValue(db::Value(date));
        entry->ParamByName("n").SetValue(db::Value(dayNo));
        entry->ParamByName("i").SetValue(db::Value(itemNo));
        entry->Open();
        if (entry->Eof())
          AddMsg(Format("票據號碼:%s 找不到上層分錄：%s-%d-%d", no, date, dayNo, itemNo));
        else if (const std::string entryAcNo = entry->Fields(0).AsString(); entryAcNo != acNo)
          AddMsg(Format("票據號碼:%s 的科目 %s <> 上層分錄的科目 %s", no, acNo, entryAcNo));
        // Closed before the next link sets new parameters, so that the next Open runs the
        // statement afresh; links is closed below for the same reason.
        entry->Close();
      }
      links->Close();
    }
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::TktModifiedBnClick() {
  if (!Dm || !AcDm) return;
  TsTable &reg = Dm->Tkt_, &rel = Dm->TktRel_;
  // 1.
  if (reg.Active() && !PostPending(reg)) return;
  if (!rel.Active() || rel.IsEmpty()) return;
  // Date and number come from the link row under the cursor, so a note with several links has the
  // voucher of the selected one recomputed.
  const std::string date = rel.FieldByName(FldAcDate).AsString();
  const int dayNo = rel.FieldByName(FldAcDayNo).AsInteger();
  // 2.
  TransDayEd->setText(QString::fromStdString(date));
  // Runs the voucher page's own day browse. The button as sender keeps the focus here, as only
  // TransDayEd hands it to the grid. The piece numbers on that page still bound the range, so a
  // voucher outside them is not found below.
  TransDayEdKeyDown(TktModifiedBn, Qt::Key_Return);
  // 3.
  TsTable& ac = AcDm->Ac_;
  // The search has to leave the cursor on the note's voucher, because AcChkrCalcBnClick takes no
  // argument and recomputes the current one.
  if (!ac.Active()) return;
  while (!ac.Eof() && ac.FieldByName(FldAcDayNo).AsInteger() != dayNo) ac.Next();
  // The search has failed when it stands at the end and the row it rests on has another number.
  // Leaving here keeps the wrong voucher from being recomputed.
  if (ac.Eof() && ac.FieldByName(FldAcDayNo).AsInteger() != dayNo) return;
  // 4.
  AcChkrCalcBnClick();
  // 5.
  rel.Refresh();
}

// ---------------------------------------------------------------------------------------
// Export and e-mail
// ---------------------------------------------------------------------------------------

void TTransForm::Tkt_ExcelBnClick() {
  if (!Dm) return;
  // CSV is the format when the choice of formats was not built. The callback lets the export write
  // its texts into the window title.
  ExportTktList(Dm->Tkt_, ExcelRg ? ExcelRg->CurrentText() : "CSV",
                [this](const std::string& text) { setWindowTitle(QString::fromStdString(text)); });
}

void TTransForm::Tkt_EmailBnClick() {
  // Works from the attachment list and the two addresses, not from the register, so it needs no
  // Dm. One callback sets the window title, the other adds lines to the message box.
  MailTktList(SrcEmail, TrgEmail, mailattach::Paths(*Ac_SakMail_AttachList), "[" + CurCoNo + CurTp + "] ",
              [this](const std::string& text) { setWindowTitle(QString::fromStdString(text)); },
              [this](const std::string& line) { AddMsg(line); });
}
