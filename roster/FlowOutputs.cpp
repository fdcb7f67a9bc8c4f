// What the roster pages make of their selection: the printed lists and labels, the text
// save, the CSV list of the query page and the roster workbook of the data page.
//
// The selection: in the ledger window the rows its grid shows (the roster as searched or as
// the local query marked it, or in SQL mode the read-only result Qry1_); in the cashier
// window the rows of the statement in the 自訂查詢 memo, opened read-only.
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ControlsDisabled.h"
#include "foundation/ExportSheet.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "printing/LabelA4RptU.h"
#include "printing/LabelRptU.h"
#include "printing/RepForm.h"
#include "printing/RepU.h"
#include "roster/FlowPage.h"

namespace roster {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

std::string Str(db::DataSet& ds, const char* name) {
  db::Field* f = ds.FindField(name);
  return f ? f->AsString() : std::string();
}

std::string Money(db::DataSet& ds, const char* name) {
  db::Field* f = ds.FindField(name);
  return f && !f->IsNull() ? FormatMoney(f->AsFloat(), RoundMnyd) : std::string();
}

std::string Whole(db::DataSet& ds, const char* name) {
  db::Field* f = ds.FindField(name);
  return f && !f->IsNull() ? std::to_string(f->AsInteger()) : std::string();
}

const std::vector<std::string> kRosterHeaders{"流量代號", "流量名稱", "身分證", "列印",  "金額",     "科目",     "公司編號",
                                              "帳別",     "流量別",   "郵遞區號", "縣市", "街路",     "電話",     "Amt",
                                              "勾選",     "Email",    "Adrs",     "UTF8", "借方金額", "貸方金額", "群組"};

// One roster row of the list exports, columns A to U: amount is the 金額 cell's text; a CSV
// writes the telephone as a text formula so that a spreadsheet keeps its leading zeros.
std::vector<TExportSheet::Value> RosterRow(db::DataSet& ds, const std::string& amount, bool telFormula) {
  auto t = [&ds](const char* name) { return TExportSheet::Value{Str(ds, name)}; };
  const std::string tel = Str(ds, "Tel");
  return {t("FlowNo"),
          t("FlowName"),
          t("Id"),
          t("列印"),
          {amount, false},
          t("科目"),
          t("CoNo"),
          t("Tp"),
          t("FlowTp"),
          t("Zcode"),
          t("City"),
          t("Road"),
          {telFormula ? "=\"" + tel + "\"" : tel},
          {Whole(ds, "Amt")},
          t("Chk"),
          t("Email"),
          t("Adrs"),
          t("FlowNameUtf8"),
          {Money(ds, "Dmny"), false},
          {Money(ds, "Cmny"), false},
          t("Groups")};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The buttons
// ---------------------------------------------------------------------------------------

void TFlowPage::BuildDataOutputs(QLayout* row) {
  auto* parent = row->parentWidget() ? row->parentWidget() : FlowPgc->widget(0);
  FlownoPrnBn = Button(parent, "FlownoPrnBn", IsLedger() ? "清單列印" : "名單");
  FlowNo_ExcelBn = Button(parent, "FlowNo_ExcelBn", IsLedger() ? "清單Excel" : "Excel");
  auto* box = static_cast<QBoxLayout*>(row);
  box->insertWidget(box->count() - 1, FlownoPrnBn);
  box->insertWidget(box->count() - 1, FlowNo_ExcelBn);
  connect(FlownoPrnBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { FlownoPrnBnClick(); }); });
  connect(FlowNo_ExcelBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { FlowNo_ExcelBnClick(); }); });
  if (IsLedger()) {
    LedgerPage = this;
    connect(this, &QObject::destroyed, [page = this] {
      if (LedgerPage == page) LedgerPage = nullptr;
    });
  }
}

void TFlowPage::BuildQueryOutputs(QWidget* page, QLayout* column, QLayout* selfTop) {
  auto* right = static_cast<QBoxLayout*>(column);
  const bool ledger = IsLedger();
  auto* outs = new QHBoxLayout;
  Flow_QryRepBn = Button(selfTop ? selfTop->parentWidget() : page, "Flow_QryRepBn", ledger ? "清單列印" : "自訂SQL 清單列印");
  FlowLabelRptBn = Button(page, "FlowLabelRptBn", ledger ? "郵寄標籤" : "郵寄標籤列印");
  AdrsToTextBn = Button(page, "AdrsToTextBn", ledger ? "清單 TXT" : "存成文字檔");
  EmailBn = Button(page, "EmailBn", ledger ? "Email" : "Email 給 標籤列印  的對象");
  if (ledger) {
    Flow_QryCsvBn = Button(page, "Flow_QryCsvBn", "清單 CSV");
    for (QPushButton* b : {Flow_QryRepBn, FlowLabelRptBn, AdrsToTextBn, Flow_QryCsvBn, EmailBn}) outs->addWidget(b);
    outs->addStretch(1);
    right->insertLayout(1, outs);
  } else {
    static_cast<QBoxLayout*>(selfTop)->insertWidget(1, Flow_QryRepBn);
    Flow_PrnSqlChk = new QCheckBox(QString::fromUtf8("標籤列印時 採用自訂SQL"), page);
    Flow_PrnSqlChk->setObjectName("Flow_PrnSqlChk");
    FLow_ChkMailBn = Button(page, "FLow_ChkMailBn", "檢查email格式");
    auto* first = new QHBoxLayout;
    first->addWidget(FlowLabelRptBn);
    first->addWidget(AdrsToTextBn);
    first->addWidget(Flow_PrnSqlChk);
    first->addStretch(1);
    right->addLayout(first);
    outs->addWidget(EmailBn);
    outs->addWidget(FLow_ChkMailBn);
    outs->addStretch(1);
    right->addLayout(outs);
    EmailMo = new QPlainTextEdit(page);
    EmailMo->setObjectName("EmailMo");
    EmailMo->setMaximumHeight(60);
    right->addWidget(new QLabel(QString::fromUtf8("Email 的內容"), page));
    right->addWidget(EmailMo);
  }
  // The attachments: the ledger's own list; the cashier's buttons serve its notes page's list.
  auto* mail = new QHBoxLayout;
  SakMail_AttachBn = Button(page, "SakMail_AttachBn", "附加檔案");
  SakMail_ListDelBn = Button(page, "SakMail_ListDelBn", "刪除附加檔");
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(SakMail_AttachBn);
  buttons->addWidget(SakMail_ListDelBn);
  buttons->addStretch(1);
  if (ledger) {
    SakMail_AttachList = new QListWidget(page);
    SakMail_AttachList->setObjectName("SakMail_AttachList");
    SakMail_AttachList->setMaximumHeight(60);
    mail->addWidget(SakMail_AttachList, 1);
    mail->addLayout(buttons);
  } else {
    auto* row = new QHBoxLayout;
    row->addWidget(SakMail_AttachBn);
    row->addWidget(SakMail_ListDelBn);
    row->addStretch(1);
    mail->addLayout(row, 1);
  }
  right->addLayout(mail);

  connect(Flow_QryRepBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { Flow_QryRepBnClick(); }); });
  connect(FlowLabelRptBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { FlowLabelRptBnClick(); }); });
  connect(AdrsToTextBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { AdrsToTextBnClick(); }); });
  if (Flow_QryCsvBn)
    connect(Flow_QryCsvBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { Flow_QryCsvBnClick(); }); });
  connect(EmailBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { EmailBnClick(); }); });
  if (FLow_ChkMailBn) connect(FLow_ChkMailBn, &QPushButton::clicked, this, [this] { FLow_ChkMailBnClick(); });
  connect(SakMail_AttachBn, &QPushButton::clicked, this, [this] { SakMail_AttachBnClick(); });
  connect(SakMail_ListDelBn, &QPushButton::clicked, this, [this] { SakMail_ListDelBnClick(); });
}

// ---------------------------------------------------------------------------------------
// The selection
// ---------------------------------------------------------------------------------------

template <class T>
T* TFlowPage::WindowControl(const char* name) const {
  return window_ ? window_->findChild<T*>(name) : nullptr;
}
template QListWidget* TFlowPage::WindowControl<QListWidget>(const char*) const;
template TsEdit* TFlowPage::WindowControl<TsEdit>(const char*) const;
template TsRadioGroup* TFlowPage::WindowControl<TsRadioGroup>(const char*) const;

bool TFlowPage::InSqlMode() const { return IsLedger() && FlowQry_MultiPcChk && FlowQry_MultiPcChk->isChecked(); }

bool TFlowPage::InLocalQueryMode() const { return IsLedger() && !InSqlMode() && !PrnFlowTagValue.empty(); }

// The ledger's rows as its grid shows them: the SQL result (opened again on its own statement
// when it was closed) or the roster; null when the SQL result cannot be opened.
db::DataSet* TFlowPage::ShownRows() {
  if (InSqlMode()) {
    TsQuery& q1 = Dm->Qry1_;
    if (!q1.Active()) {
      try {
        q1.Open();
      } catch (const std::exception&) {
        q1.Close();
        return nullptr;
      }
    }
    return &q1;
  }
  OpenOnPair();
  return &Flow();
}

// The cashier's selection: the memo's statement opened as a read-only select in q. False,
// with nothing open, when the memo holds no select ("error" shown when sayError) or the
// statement fails (its error shown).
bool TFlowPage::OpenMemoRows(TsQuery& q, bool sayError) {
  const std::string text = Flow_QryMo->toPlainText().toStdString();
  q.Close();
  if (QString::fromStdString(text).toLower().indexOf("select") < 0) {
    if (sayError) ui::Dialogs().Message("error");
    return false;
  }
  // The query serves the program's own statements too: only this open takes the user's rules.
  q.UserSql = true;
  q.SetSQL(text);
  try {
    q.Open();
  } catch (const db::EDatabaseError& e) {
    q.UserSql = false;
    q.Close();
    if (q.LastError() != db::kOnlyReadsMessage) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  q.UserSql = false;
  return true;
}

// In SQL mode the amount of the current result row from its entries (Qry2_, opened for that
// row by the data module under the query's criteria) by the amount rule.
double TFlowPage::SqlRowAmount() {
  Dm->Ds1DataChange(Dm->Ds1, nullptr);
  TsQuery& q2 = Dm->Qry2_;
  double d = 0, c = 0;
  if (q2.Active()) {
    for (q2.First(); !q2.Eof(); q2.Next())
      (IsDebit(q2.FieldByName("借貸").AsString()) ? d : c) += q2.FieldByName("金額").AsFloat();
  }
  return ByRule(CalcRule ? CalcRule() : 1, d, c);
}

// ---------------------------------------------------------------------------------------
// Text file
// ---------------------------------------------------------------------------------------

void TFlowPage::AdrsToTextBnClick() {
  if (!Dm) return;
  if (IsLedger()) {
    db::DataSet* rows = ShownRows();
    if (rows == &Dm->Qry1_)
      Dm->Qry1_.SaveAsText();
    else if (rows)
      Flow().SaveAsText();
    return;
  }
  if (!Flow_PrnSqlChk->isChecked() && !FlowSqlBnClick()) return;
  TsQuery& q = Dm->DmQ8_;
  if (!OpenMemoRows(q, false)) return;
  q.SaveAsText();
  q.Close();
}

// ---------------------------------------------------------------------------------------
// CSV list (ledger)
// ---------------------------------------------------------------------------------------

std::string TFlowPage::Flow_QryCsvBnClick() {
  if (!Dm || !IsLedger()) return {};
  const std::string name = QDir::currentPath().toStdString() + "/" + OrgName + "_流量代號_" + Trim(TodayYmd) + ".csv";
  window_->setWindowTitle(QString::fromStdString("產生 CSV : " + name));
  const bool sql = InSqlMode();
  db::DataSet* rows = ShownRows();
  TExportSheet sheet("CSV");
  if (!rows || !sheet.Open(name)) return {};
  sheet.Titles(RepTitle + "   流量代號   ", ExportSecondLine());
  if (PrnFlowCriteria)
    for (const std::string& line : *PrnFlowCriteria) sheet.TextLine(line);
  sheet.Headers(kRosterHeaders);
  rows->DisableControls();
  if (sql) Dm->Ds2.SetEnabled(false);
  std::string error;
  try {
    int n = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      if (Trim(Str(*rows, "FlowName")).empty()) continue;
      const std::string amount = sql ? FormatMoney(SqlRowAmount(), RoundMnyd) : Money(*rows, "金額");
      sheet.Row(RosterRow(*rows, amount, true));
      window_->setWindowTitle(QString::number(++n));
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  rows->First();
  rows->EnableControls();
  if (sql) {
    Dm->Ds2.SetEnabled(true);
    FlowDg->SetDataSource(&Dm->Ds1);
    Dm->Ds1DataChange(Dm->Ds1, nullptr);
  }
  const bool written = sheet.Close();
  if (!error.empty()) {
    ui::Dialogs().Message(error, "", ui::MsgKind::Error);
    return {};
  }
  if (!written) return {};
  ui::Dialogs().Message(name + " 完成");
  return name;
}

// ---------------------------------------------------------------------------------------
// Roster workbook
// ---------------------------------------------------------------------------------------

void TFlowPage::FlowNo_ExcelBnClick() {
  if (!Dm) return;
  const bool ledger = IsLedger();
  const bool skipBlank = ledger && ui::Dialogs().Confirm("略過空白 流量代號 ");
  auto* excelRg = WindowControl<TsRadioGroup>("ExcelRg");
  TListExport job;
  job.itemText = excelRg ? excelRg->CurrentText() : "2000";
  job.baseName = QDir::currentPath().toStdString() + "/" + OrgName + "_流量代號_" + Trim(TodayYmd);
  job.csvDialog = false;
  const std::string kind = TExportSheet::KindText(job.itemText);
  job.title = RepTitle + "   流量代號   " + (kind == "2007" || kind == "CSV" ? "~" : "");
  job.headers = kRosterHeaders;
  for (int c = 0; c < 21; ++c) job.widths.emplace_back(std::string(1, static_cast<char>('A' + c)), 10);
  job.firstDataRow = 4;
  job.onRow = [this](int n) { window_->setWindowTitle(QString::number(n)); };
  window_->setWindowTitle(QString::fromStdString("產生 Excel : " + job.baseName + ".xls"));

  // The rows the grid shows, in its order and filter.
  db::DataSource* src = FlowDg->DataSource();
  db::DataSet* rows = src ? src->GetDataSet() : nullptr;
  if (!rows) return;
  if (!rows->Active()) {
    if (rows == &Flow())
      OpenOnPair();
    else
      return;
  }
  const TControlsDisabled still(*rows, true);
  RunListExport(job, [&](TExportSheet& sheet) {
    for (rows->First(); !rows->Eof(); rows->Next()) {
      if (skipBlank && Trim(Str(*rows, "FlowName")).empty()) continue;
      sheet.Row(RosterRow(*rows, Money(*rows, "金額"), sheet.IsCsv()));
    }
  });
}

}  // namespace roster

namespace roster {

// ---------------------------------------------------------------------------------------
// Lists and labels
// ---------------------------------------------------------------------------------------

void TFlowPage::FlownoPrnBnClick() {
  if (!Dm) return;
  // 地址, 電話, 身分證, 群組: names with telephone and address; else codes and names.
  const std::string kind = KeyItem() > 1 ? "FlowNoPrnBn_Adrs" : "FlowNoPrnBn_FlowNo";
  if (!Flow().Active()) OpenOnPair();
  printing::WithForm(RepUForm, [&](TRepUForm& f) { f.PrintList(kind); });
}

void TFlowPage::Flow_QryRepBnClick() {
  if (!Dm) return;
  if (IsLedger()) {
    if (!ShownRows()) return;
    printing::WithForm(RepUForm, [](TRepUForm& f) { f.PrintList("Flow_QryRepBn"); });
    return;
  }
  TsQuery& q = Dm->DmQ_;
  if (!OpenMemoRows(q, true)) return;
  struct Close {
    TsQuery& q;
    ~Close() { q.Close(); }
  } close{q};
  printing::WithForm(RepUForm, [&q](TRepUForm& f) { f.PrintList("Flow_QryRepBn", &q); });
}

void TFlowPage::FlowLabelRptBnClick() {
  if (!Dm) return;
  // The ledger window's paper choice, whichever window prints (its setting when it is not there).
  const TsRadioGroup* paperRg = LedgerPage ? LedgerPage->WindowControl<TsRadioGroup>("AdrsRpt_PaperRg") : nullptr;
  const int paper = paperRg ? paperRg->ItemIndex() : BaseDm ? BaseDm->Inif.ReadInteger("Init", "AdrsRpt_PaperRg", 1) : 1;
  auto print = [paper](const std::string& source, db::DataSet* rows) {
    if (paper == 0)
      printing::WithForm(LabelRptForm, [&](TLabelRptForm& f) { f.PrintLabels(source, rows); });
    else
      printing::WithForm(LabelA4RptForm, [&](TLabelA4RptForm& f) { f.PrintLabels(source, rows); });
  };
  if (IsLedger()) {
    db::DataSet* rows = ShownRows();
    if (!rows) return;
    print(rows == &Dm->Qry1_ ? "Qry1_" : "Flow_", nullptr);
    return;
  }
  if (!Flow_PrnSqlChk->isChecked() && !FlowSqlBnClick()) return;
  TsQuery& q = Dm->DmQ8_;
  if (!OpenMemoRows(q, false)) return;
  struct Close {
    TsQuery& q;
    ~Close() { q.Close(); }
  } close{q};
  print(Flow_QryMo->toPlainText().toStdString(), &q);
}

}  // namespace roster
