// The notes page TktTs: the note register of the current pair (the cashier module's Tkt_
// and its links TktRel_), its filter and order, find by number, the notes list and cheque
// prints, the account check, the voucher recomputation after a corrected amount, the export
// and the e-mail of files. The rows' rules are the cashier module's.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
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
#include "foundation/MailAttach.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/TkRep.h"
#include "printing/TktRep.h"

using namespace transui;

namespace {

std::string Text(const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); }

}  // namespace

void TTransForm::BuildNotesPage() {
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
  struct Single {
    const char* label;
    TsEdit** ed;
    const char* name;
    int width;
  };
  const Single singles[] = {{"付款行帳號", &PayBankAccEd, "PayBankAccEd", 100}, {"勾選=", &TktPickEd, "TktPickEd", 30},
                            {"流量代號", &TktFlowNoEd, "TktFlowNoEd", 90},      {"受款人", &PayeeEd, "PayeeEd", 130},
                            {"會計科目", &TktAcnoEd, "TktAcnoEd", 90},          {"廠商編號", &Tkt_FirmNoEd, "Tkt_FirmNoEd", 90}};
  crit->setColumnStretch(col, 1);
  auto* row2 = new QHBoxLayout;
  lay->addLayout(row2);
  for (const Single& s : singles) {
    row2->addWidget(Label(page, s.label));
    *s.ed = edit(s.name, s.width);
    row2->addWidget(*s.ed);
  }
  row2->addStretch(1);
  TktFlowNoEd->setToolTip(QString::fromUtf8("指定流量代號\n\n才會印出流量名稱"));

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
  for (const auto& [item, key] : TktOrderKeys()) TktKeyBox->addItem(QString::fromStdString(item), QString::fromStdString(key));
  TktKeyBox->setCurrentIndex(-1);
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
  TktModifiedBn = Button(page, "TktModifiedBn", "修改上面金額後 重算傳票");
  relTop->addWidget(TktModifiedBn);
  relTop->addStretch(1);
  Ac_TktRelDg = Grid(page, "Ac_TktRelDg");
  Ac_TktRelDg->ShiftEnterAction = sDg_NextInsert;
  rel->addWidget(Ac_TktRelDg, 1);
  auto* mail = new QVBoxLayout;
  bottom->addLayout(mail, 2);
  Ac_SakMail_AttachList = new QListWidget(page);
  Ac_SakMail_AttachList->setObjectName("Ac_SakMail_AttachList");
  mail->addWidget(Ac_SakMail_AttachList, 1);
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
  if (Dm) {
    Ac_TktDg->SetDataSource(&Dm->TktDs);
    TktDn->SetDataSource(&Dm->TktDs);
    Ac_TktRelDg->SetDataSource(&Dm->TktRelDs);
    TktRelDn->SetDataSource(&Dm->TktRelDs);
  }

  // Handlers.
  for (TsRadioGroup* g : {TktRg1, TktRg3, TktRg4}) connect(g, &TsRadioGroup::Clicked, this, [this] { TktFilter(); });
  for (TsEdit* e : {TktDay2Ed, TktMadeDay2Ed, TktChkDay2Ed, TktCancelDay2Ed, TktNoEd2, PayBankAccEd, TktPickEd,
                    TktFlowNoEd, PayeeEd, TktAcnoEd, Tkt_FirmNoEd})
    connect(e, &QLineEdit::returnPressed, this, [this] { TktFilter(); });
  connect(TktnoFindED, &QLineEdit::returnPressed, this, [this] { TktnoFindEDKeyDown(); });
  connect(TktKeyBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { TktKeyBoxChange(); });
  connect(TktPrnBn, &QPushButton::clicked, this, [this] { TktPrnBnClick(); });
  connect(TkRepBn, &QPushButton::clicked, this, [this] { TkRepBnClick(); });
  connect(Tkt_ChkAcnoBn, &QPushButton::clicked, this, [this] { Tkt_ChkAcnoBnClick(); });
  connect(TktModifiedBn, &QPushButton::clicked, this, [this] { TktModifiedBnClick(); });
  connect(Tkt_ExcelBn, &QPushButton::clicked, this, [this] { Tkt_ExcelBnClick(); });
  connect(Tkt_EmailBn, &QPushButton::clicked, this, [this] { Tkt_EmailBnClick(); });
  connect(SakMail_AttachBn, &QPushButton::clicked, this, [this] { SakMail_AttachBnClick(Ac_SakMail_AttachList); });
  connect(SakMail_ListDelBn, &QPushButton::clicked, this, [this] { SakMail_ListDelBnClick(Ac_SakMail_AttachList); });
}

void TTransForm::TktConnectNoteWindow() {
  if (!AcTktForm) return;
  AcTktForm->SetNotesKeyBox = [this](const std::string& item) {
    if (!TktKeyBox) return;
    QSignalBlocker block(TktKeyBox);
    TktKeyBox->setCurrentIndex(TktKeyBox->findText(QString::fromStdString(item)));
  };
}

// ---------------------------------------------------------------------------------------
// Filter, order, find
// ---------------------------------------------------------------------------------------

bool TTransForm::TktFilter() {
  if (!Dm) return false;
  TsTable& reg = Dm->Tkt_;
  try {
    // 1.
    reg.Close();
    reg.Open();
    // 2. The dates in their order; the first refused one stops the filter.
    const TTktCriteriaControls controls{TktRg1,       TktRg3,        TktRg4,      TktDayEd,       TktDay2Ed,
                                        TktMadeDayEd, TktMadeDay2Ed, TktChkDayEd, TktChkDay2Ed,   TktCancelDayEd,
                                        TktCancelDay2Ed, PayBankAccEd, TktPickEd, TktNoEd,        TktNoEd2,
                                        TktFlowNoEd,  PayeeEd,       TktAcnoEd,   Tkt_FirmNoEd};
    if (!controls.CheckDates()) return false;
    // 3.
    reg.FilterParts = TktFilterParts(controls.Read(false));
    // 4.
    const int item = TktKeyBox->currentIndex() >= 0 ? TktKeyBox->currentIndex() : 1;
    reg.SetIndexFieldNames(TktOrderKeys()[item].second);
    reg.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
    reg.ApplyFilterParts();
  } catch (const db::EAbort&) {
    return false;
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  // 5.
  const std::string text = reg.Filtered() ? reg.Filter() : std::string();
  AddMsg(text);
  setWindowTitle(QString::fromStdString(text + "    [" + CoName + "]" + "[" + CurCoNo + CurTp + "]"));
  return true;
}

void TTransForm::TktKeyBoxChange() {
  if (!Dm || TktKeyBox->currentIndex() < 0) return;
  try {
    Dm->Tkt_.SetIndexFieldNames(TktKeyBox->currentData().toString().toStdString());
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::TktnoFindEDKeyDown() {
  if (!TktFilter()) return;
  TsTable& reg = Dm->Tkt_;
  {
    QSignalBlocker block(TktKeyBox);
    TktKeyBox->setCurrentIndex(0);
  }
  reg.SetIndexFieldNames(TktOrderKeys()[0].second);
  reg.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(Text(TktnoFindED))});
  Ac_TktDg->setFocus();
  Ac_TktDg->SetSelectedIndex(Ac_TktDg->ColumnIndexOf(FldTktNo));
}

// ---------------------------------------------------------------------------------------
// Prints
// ---------------------------------------------------------------------------------------

void TTransForm::TktPrnBnClick() {
  if (!TktFilter()) return;
  const bool created = !TktRepForm;
  if (created) TktRepForm = new TTktRepForm;
  printing::UsingRepHost host(this);
  TktRepForm->PrintNotesList(Text(TktFlowNoEd), TktKeyBox->currentText().toStdString(), TktRg1->CurrentText(),
                             TktRg3->CurrentText(), TktRg4->CurrentText(), Text(TktMadeDayEd), Text(TktMadeDay2Ed),
                             Text(TktDayEd), Text(TktDay2Ed), Text(TktChkDayEd), Text(TktChkDay2Ed), "");
  if (created) {
    delete TktRepForm;
    TktRepForm = nullptr;
  }
}

void TTransForm::TkRepBnClick() {
  // 1. In this order, whatever else is wrong too.
  if (TktRg1->CurrentText() != "應付") return ui::Dialogs().Message("請選  應付");
  if (TktRg3->CurrentText() != "未兌") return ui::Dialogs().Message("請選  未兌");
  if (TktRg4->CurrentText() != "有效") return ui::Dialogs().Message("請選  有效");
  // 2.
  if (!TktFilter()) return;
  // 3.
  const bool created = !TkRepForm;
  if (created) TkRepForm = new TTkRepForm;
  printing::UsingRepHost host(this);
  TkRepForm->PrintCheques(Text(Ctl<QLineEdit>("TkRep_UpSpaceEd")), Text(Ctl<QLineEdit>("TkRep_LengthEd")),
                          Text(Ctl<QLineEdit>("TkRep_WidthEd")), Text(TktRepNoEd));
  if (created) {
    delete TkRepForm;
    TkRepForm = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Account check and voucher recomputation
// ---------------------------------------------------------------------------------------

void TTransForm::Tkt_ChkAcnoBnClick() {
  if (!Dm) return;
  MsgMo->clear();
  TsTable& reg = Dm->Tkt_;
  if (!reg.Active()) return;
  db::Database& data = *reg.GetDatabase();
  auto prepared = [&data](const std::string& sql) {
    auto q = std::make_unique<TsQuery>(data);
    q->SetSql(sql);
    q->db::Query::Prepare();
    return q;
  };
  try {
    auto links = prepared("select \"" + FldAcDate + "\", \"" + FldAcDayNo + "\", \"" + FldAcItemNo +
                          "\" from TktRel where CoNo = :c and Tp = :t and \"" + FldTktNo + "\" = :n");
    auto entry = prepared("select \"" + FldAcNo + "\" from AcChkr where CoNo = :c and Tp = :t and \"" + FldAcDate +
                          "\" = :d and \"" + FldAcDayNo + "\" = :n and \"" + FldAcItemNo + "\" = :i");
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
  const std::string date = rel.FieldByName(FldAcDate).AsString();
  const int dayNo = rel.FieldByName(FldAcDayNo).AsInteger();
  // 2.
  TransDayEd->setText(QString::fromStdString(date));
  TransDayEdKeyDown(TktModifiedBn, Qt::Key_Return);
  // 3.
  TsTable& ac = AcDm->Ac_;
  if (!ac.Active()) return;
  while (!ac.Eof() && ac.FieldByName(FldAcDayNo).AsInteger() != dayNo) ac.Next();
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
  ExportTktList(Dm->Tkt_, ExcelRg ? ExcelRg->CurrentText() : "CSV",
                [this](const std::string& text) { setWindowTitle(QString::fromStdString(text)); });
}

void TTransForm::Tkt_EmailBnClick() {
  MailTktList(SrcEmail, TrgEmail, mailattach::Paths(*Ac_SakMail_AttachList), "[" + CurCoNo + CurTp + "] ",
              [this](const std::string& text) { setWindowTitle(QString::fromStdString(text)); },
              [this](const std::string& line) { AddMsg(line); });
}
