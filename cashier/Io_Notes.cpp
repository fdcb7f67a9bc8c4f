// The notes page 票據 (TktTs): the note register of the pair (Tkt_) and the links of its
// current note (TktRel_), the twelve criteria that select the listed notes, their order and
// find by number, and what works on the listed notes: the notes list and cheque prints, the
// workbook, the mail of files, the account check against the cashier lines, and OK on the
// voucher of a note whose amount was changed. The criteria, order keys, workbook and mail are
// shared with the ledger window's notes page (data/TktList); the rows' rules are the module's.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "data/TktList.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/JobGuard.h"
#include "foundation/MailAttach.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/cbn.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"

using namespace transui;

void TIoForm::BuildNotesPage() {
  QWidget* page = Page("TktTs");
  auto* lay = PageLayout(page);
  auto edit = [page](const char* name, int width) { return Edit(page, name, width); };

  // Criteria: the date and number ranges, then the single values.
  auto* crit = new QGridLayout;
  crit->setHorizontalSpacing(4);
  crit->setVerticalSpacing(2);
  lay->addLayout(crit);
  struct Pair {
    const char* label;
    TsEdit** from;
    const char* fromName;
    TsEdit** to;
    const char* toName;
    int width;
  };
  const Pair pairs[] = {{"到期日", &TktDayEd, "TktDayEd", &TktDay2Ed, "TktDay2Ed", 72},
                        {"開票日", &TktMadeDayEd, "TktMadeDayEd", &TktMadeDay2Ed, "TktMadeDay2Ed", 72},
                        {"兌現日", &TktChkDayEd, "TktChkDayEd", &TktChkDay2Ed, "TktChkDay2Ed", 72},
                        {"作廢日", &TktCancelDayEd, "TktCancelDayEd", &TktCancelDay2Ed, "TktCancelDay2Ed", 72},
                        {"票號", &TktNoEd, "TktNoEd", &TktNoEd2, "TktNoEd2", 100}};
  int col = 0;
  for (const Pair& p : pairs) {
    crit->addWidget(Label(page, p.label), 0, col++);
    *p.from = edit(p.fromName, p.width);
    *p.to = edit(p.toName, p.width);
    crit->addWidget(*p.from, 0, col++);
    crit->addWidget(*p.to, 0, col++);
  }
  Cbn2 = HelpButton(page, "Cbn2", "出納票據");
  crit->addWidget(Cbn2, 0, col++);
  crit->setColumnStretch(col, 1);
  struct Single {
    const char* label;
    TsEdit** ed;
    const char* name;
    int width;
  };
  const Single singles[] = {{"付款行帳號", &PayBankAccEd, "PayBankAccEd", 100}, {"勾選=", &TktPickEd, "TktPickEd", 30},
                            {"流量代號", &TktFlowNoEd, "TktFlowNoEd", 90},      {"受款人", &PayeeEd, "PayeeEd", 130},
                            {"會計科目", &TktAcnoEd, "TktAcnoEd", 90},          {"廠商編號", &Tkt_FirmNoEd, "Tkt_FirmNoEd", 90}};
  auto* row2 = new QHBoxLayout;
  lay->addLayout(row2);
  for (const Single& s : singles) {
    row2->addWidget(Label(page, s.label));
    *s.ed = edit(s.name, s.width);
    row2->addWidget(*s.ed);
  }
  row2->addStretch(1);
  TktFlowNoEd->setToolTip(QString::fromUtf8("指定流量代號\r\n\r\n才會印出流量名稱"));

  auto* row3 = new QHBoxLayout;
  lay->addLayout(row3);
  TktRg1 = new TsRadioGroup("", {"應收", "應付", "全部"}, page, 3);
  TktRg1->setObjectName("TktRg1");
  TktRg3 = new TsRadioGroup("", {"已兌", "未兌", "全部"}, page, 3);
  TktRg3->setObjectName("TktRg3");
  TktRg4 = new TsRadioGroup("", {"已廢", "有效", "全部"}, page, 3);
  TktRg4->setObjectName("TktRg4");
  TktRg1->SetItemIndex(2);
  TktRg3->SetItemIndex(2);
  TktRg4->SetItemIndex(1);
  for (TsRadioGroup* g : {TktRg1, TktRg3, TktRg4}) row3->addWidget(g);
  TktKeyBox = new QComboBox(page);
  TktKeyBox->setObjectName("TktKeyBox");
  for (const auto& [item, key] : TktOrderKeys())
    TktKeyBox->addItem(QString::fromStdString(item), QString::fromStdString(key));
  TktKeyBox->setCurrentIndex(0);
  row3->addWidget(TktKeyBox);
  row3->addWidget(Label(page, "尋找票號"));
  TktnoFindED = edit("TktnoFindED", 100);
  row3->addWidget(TktnoFindED);
  row3->addWidget(Label(page, "起始票號"));
  TktRepNoEd = edit("TktRepNoEd", 100);
  row3->addWidget(TktRepNoEd);
  row3->addStretch(1);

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

  // Bottom: the links of the current note, then the mail attachments.
  auto* bottom = new QHBoxLayout;
  lay->addLayout(bottom, 2);
  auto* rel = new QVBoxLayout;
  bottom->addLayout(rel, 3);
  auto* relTop = new QHBoxLayout;
  rel->addLayout(relTop);
  relTop->addWidget(Label(page, "票據處理紀錄"));
  TktRelDn = new TsDbNavigator(page);
  TktRelDn->setObjectName("TktRelDn");
  relTop->addWidget(TktRelDn);
  TktModifiedBn = Button(page, "TktModifiedBn", "修改票據金額後 請按 OK");
  relTop->addWidget(TktModifiedBn);
  relTop->addStretch(1);
  TktRelDg = Grid(page, "TktRelDg");
  rel->addWidget(TktRelDg, 1);
  auto* mail = new QVBoxLayout;
  bottom->addLayout(mail, 2);
  SakMail_AttachList = new QListWidget(page);
  SakMail_AttachList->setObjectName("SakMail_AttachList");
  mail->addWidget(SakMail_AttachList, 1);
  auto* mailBns = new QHBoxLayout;
  mail->addLayout(mailBns);
  SakMail_AttachBn = Button(page, "SakMail_AttachBn", "附加檔案");
  SakMail_ListDelBn = Button(page, "SakMail_ListDelBn", "刪除附加檔");
  mailBns->addWidget(SakMail_AttachBn);
  mailBns->addWidget(SakMail_ListDelBn);
  mailBns->addStretch(1);

  using NB = TsDbNavigator;
  auto onlyButtons = [](TsDbNavigator* nav, std::initializer_list<NB::Button> shown) {
    for (int b = 0; b < NB::kButtons; ++b)
      nav->ButtonAt(static_cast<NB::Button>(b))->setVisible(std::find(shown.begin(), shown.end(), b) != shown.end());
  };
  onlyButtons(TktDn, {NB::nbInsert, NB::nbDelete, NB::nbPost, NB::nbCancel});
  onlyButtons(TktRelDn, {NB::nbDelete, NB::nbPost, NB::nbCancel});
  TktDg->SetColumns(Columns({{FldIoTp, ""},         {FldIssueDate, ""},   {FldDueDate, ""},     {FldCashedDate, ""},
                             {FldTktNo, ""},        {FldMny, ""},         {FldTktTp, ""},       {FldNote, ""},
                             {FldTick, ""},         {FldPayee, ""},       {FldPayBankAccNo, ""}, {FldDepositBankAccNo, ""},
                             {FldOurAccName, ""},   {FldLedgerAcNo, ""},  {FldFirmNo, ""},      {FldFlowNo, ""},
                             {FldVoidDate, ""},     {FldPickupDate, ""},  {FldPickupBy, ""},    {FldDrawer, ""},
                             {FldRemark, ""}}));
  TktRelDg->SetColumns(Columns({{FldMnyTp, ""}, {FldMny, ""}, {FldIoDate, ""}, {FldIoDayNo, ""}, {FldIoItemNo, ""},
                                {FldTktNo, ""}}));
  if (Dm) {
    TktDg->SetDataSource(&Dm->TktDs);
    TktDn->SetDataSource(&Dm->TktDs);
    TktRelDg->SetDataSource(&Dm->TktRelDs);
    TktRelDn->SetDataSource(&Dm->TktRelDs);
  }

  for (TsRadioGroup* g : {TktRg1, TktRg3, TktRg4}) connect(g, &TsRadioGroup::Clicked, this, [this] { TktRg1Click(); });
  for (TsEdit* e : {TktDay2Ed, TktChkDay2Ed, TktNoEd2, TktMadeDay2Ed, TktCancelDay2Ed, TktFlowNoEd, TktAcnoEd, PayeeEd,
                    Tkt_FirmNoEd, PayBankAccEd, TktPickEd})
    connect(e, &QLineEdit::returnPressed, this, [this] { TktRg1Click(); });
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
  if (!Dm) return false;
  TsTable& reg = Dm->Tkt_;
  const TTktCriteriaControls controls{TktRg1,       TktRg3,        TktRg4,      TktDayEd,       TktDay2Ed,
                                      TktMadeDayEd, TktMadeDay2Ed, TktChkDayEd, TktChkDay2Ed,   TktCancelDayEd,
                                      TktCancelDay2Ed, PayBankAccEd, TktPickEd, TktNoEd,        TktNoEd2,
                                      TktFlowNoEd,  PayeeEd,       TktAcnoEd,   Tkt_FirmNoEd};
  // The dates first: at the first wrong one the list keeps its selection.
  if (!controls.CheckDates()) return false;
  try {
    reg.Close();
    reg.Open();
    reg.FilterParts = TktFilterParts(controls.Read(true));
    const int item = TktKeyBox->currentIndex() >= 0 ? TktKeyBox->currentIndex() : 0;
    reg.SetIndexFieldNames(TktOrderKeys()[item].second);
    TDm::RangeOnPair(reg);
    reg.ApplyFilterParts();
  } catch (const db::EAbort&) {
    return false;
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  const std::string text = reg.Filtered() ? reg.Filter() : std::string();
  MsgMo->appendPlainText(QString::fromStdString(text));
  setWindowTitle(QString::fromStdString(text + "    [" + CoName + "]" + "[" + CurCoNo + CurTp + "]"));
  return true;
}

void TIoForm::TktKeyBoxChange() {
  if (!Dm || TktKeyBox->currentIndex() < 0 || !Dm->Tkt_.Active()) return;
  try {
    Dm->Tkt_.SetIndexFieldNames(TktKeyBox->currentData().toString().toStdString());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::TktnoFindEDKeyDown() {
  if (!TktRg1Click()) return;
  TsTable& reg = Dm->Tkt_;
  {
    QSignalBlocker block(TktKeyBox);
    TktKeyBox->setCurrentIndex(0);
  }
  reg.SetIndexFieldNames(TktOrderKeys()[0].second);
  reg.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(EdText(TktnoFindED))});
  TktDg->setFocus();
  TktDg->SetSelectedIndex(TktDg->ColumnIndexOf(FldTktNo));
}

// ---------------------------------------------------------------------------------------
// Prints: each form lives for its print only
// ---------------------------------------------------------------------------------------

void TIoForm::TktPrnBnClick() {
  if (!TktRg1Click()) return;
  const bool created = !TktRepForm;
  if (created) TktRepForm = new TTktRepForm;
  {
    printing::UsingRepHost host(this);
    TktRepForm->PrintNotesList(EdText(TktFlowNoEd), TktKeyBox->currentText().toStdString(), TktRg1->CurrentText(),
                               TktRg3->CurrentText(), TktRg4->CurrentText(), EdText(TktMadeDayEd),
                               EdText(TktMadeDay2Ed), EdText(TktDayEd), EdText(TktDay2Ed), EdText(TktChkDayEd),
                               EdText(TktChkDay2Ed), "Io");
  }
  if (created) {
    delete TktRepForm;
    TktRepForm = nullptr;
  }
}

void TIoForm::TkRepBnClick() {
  // In this order, whatever else is wrong too.
  if (TktRg1->CurrentText() != "應付") return ui::Dialogs().Message("請選  應付");
  if (TktRg3->CurrentText() != "未兌") return ui::Dialogs().Message("請選  未兌");
  if (TktRg4->CurrentText() != "有效") return ui::Dialogs().Message("請選  有效");
  if (!TktRg1Click()) return;
  const bool created = !TkRepForm;
  if (created) TkRepForm = new TTkRepForm;
  {
    printing::UsingRepHost host(this);
    TkRepForm->PrintCheques(EdText(TkRep_UpSpaceEd), EdText(TkRep_LengthEd), EdText(TkRep_WidthEd),
                            EdText(TktRepNoEd));
  }
  if (created) {
    delete TkRepForm;
    TkRepForm = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Account check and OK after a changed amount
// ---------------------------------------------------------------------------------------

void TIoForm::Tkt_ChkAcnoBnClick() {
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
    q->db::Query::Prepare();
    return q;
  };
  try {
    auto links = prepared("select \"" + FldIoDate + "\", \"" + FldIoDayNo + "\", \"" + FldIoItemNo +
                          "\" from TktRel where CoNo = :c and Tp = :t and \"" + FldTktNo + "\" = :n");
    auto line = prepared("select \"" + FldAcNo + "\", \"" + FldNote + "\" from IoChkr where CoNo = :CoNo and Tp = :Tp and \"" +
                         FldIoDate + "\" = :IoDate and \"" + FldIoDayNo + "\" = :DayNo and \"" + FldIoItemNo +
                         "\" = :ItemNo");
    reg.DisableControls();
    struct Enable {
      TsTable& t;
      ~Enable() { t.EnableControls(); }
    } enable{reg};
    for (reg.First(); !reg.Eof(); reg.Next()) {
      const std::string no = reg.FieldByName(FldTktNo).AsString();
      const std::string acNo = reg.FieldByName(FldLedgerAcNo).AsString();
      links->ParamByName("c").SetValue(db::Value(CurCoNo));
      links->ParamByName("t").SetValue(db::Value(CurTp));
      links->ParamByName("n").SetValue(db::Value(no));
      links->Open();
      if (links->Eof()) {
        log(Format("票據號碼:%s 找不到 票據關連檔", no));
        errors = true;
      }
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
        const bool rules = RulesOn;
        RulesOn = false;
        try {
          reg.Edit();
          reg.FieldByName(FldNote).SetAsString(lineNote);
          reg.Post();
        } catch (...) {
          RulesOn = rules;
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
  if (errors) ui::Dialogs().Message("請檢查[維護][訊息]右邊視窗內的訊息，謝謝。");
}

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
  if (!IoTypeRgClick()) return;
  TsTable& io = Dm->Io_;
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
  ExportTktList(Dm->Tkt_, ExcelRg->CurrentText(), [&guard](const std::string& text) { guard.Progress(text); });
}

void TIoForm::Tkt_EmailBnClick() {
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
