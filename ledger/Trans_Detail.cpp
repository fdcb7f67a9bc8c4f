// The ledger page 分類帳 (DetailTs): AcDm's Detail_ over an account, date and counterparty
// range of the current pair, the voucher of the current entry in the copy dialog, the list
// export and the general and subsidiary ledger prints.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <map>

#include "data/AcDmUnit.h"
#include "data/AcForm.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/DetailRep.h"

using namespace transui;

namespace {

// toStdString and fromStdString both use UTF-8, so Chinese text survives the trip between the
// edits and the std::string values used in the SQL and the reports.
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void SetText(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }


// An empty string gives false, so a true result means at least one digit and nothing else, signs
// and spaces included.
bool AllDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

// The object name matters as much as the caption: other methods find these boxes by name at run
// time, so renaming one here silently switches its option off there.
QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

}  // namespace

void TTransForm::BuildDetailPage() {
  QWidget* page = Page("DetailTs");
  auto* lay = PageLayout(page);
  lay->setSpacing(3);

  auto* range = new QHBoxLayout;
  lay->addLayout(range);
  // The edits come in as pointer references, so each call fills two form members as well as laying
  // out one "from ~ to" pair. Handlers wired at the end of this method need those members already
  // set.
  auto pair = [&](const char* caption, TsEdit*& a, const char* an, TsEdit*& b, const char* bn, int width) {
    range->addWidget(Label(page, caption));
    a = Edit(page, an, width);
    range->addWidget(a);
    range->addWidget(Label(page, "~"));
    b = Edit(page, bn, width);
    range->addWidget(b);
    range->addSpacing(10);
  };
  pair("起迄科目", DetailAnoEd, "DetailAnoEd", DetailAno2Ed, "DetailAno2Ed", 80);
  // Starting bounds for the account range, from "1" to "z". They are ordinary text, so the user
  // can narrow them, or empty them to drop the bound.
  DetailAnoEd->setText("1");
  DetailAno2Ed->setText("z");
  pair("起迄日期", DetailDay1Ed, "DetailDay1Ed", DetailDay2Ed, "DetailDay2Ed", 84);
  pair("起迄流量代號", DetailFlowno1Ed, "DetailFlowno1Ed", DetailFlowno2Ed, "DetailFlowno2Ed", 80);
  DetailCalcBn = NamedButton(page, "DetailCalcBn", "查 看");
  range->addWidget(DetailCalcBn);
  range->addStretch(1);

  auto* tools = new QHBoxLayout;
  lay->addLayout(tools);
  DetailRep_SortRg = new TsRadioGroup("排序", {"日期", "摘要"}, page, 2);
  DetailRep_SortRg->setObjectName("DetailRep_SortRg");
  DetailRep_SortRg->SetItemIndex(0);
  tools->addWidget(DetailRep_SortRg);
  DetailRep_ByMonChk = NamedCheck(page, "DetailRep_ByMonChk", "分月", true);
  DetailRep_AnoNewPageCheck = NamedCheck(page, "DetailRep_AnoNewPageCheck", "不同科目要分頁", false);
  tools->addWidget(DetailRep_ByMonChk);
  tools->addWidget(DetailRep_AnoNewPageCheck);
  DetailAcBn = NamedButton(page, "DetailAcBn", "看傳票");
  DetailExcelBn = NamedButton(page, "DetailExcelBn", "Excel");
  DetailRepBn = NamedButton(page, "DetailRepBn", "列印 總分類帳");
  DetailRepBn_Sub = NamedButton(page, "DetailRepBn_Sub", "列印 明細分類帳");
  DetailRep_TitleFontBn = NamedButton(page, "DetailRep_TitleFontBn", "分類帳抬頭字型");
  DetailRep_FontBn = NamedButton(page, "DetailRep_FontBn", "分類帳字型");
  for (QPushButton* b : {DetailAcBn, DetailExcelBn, DetailRepBn, DetailRepBn_Sub, DetailRep_TitleFontBn, DetailRep_FontBn})
    tools->addWidget(b);
  tools->addStretch(1);

  DetailDn = new TsDbNavigator(page);
  DetailDn->setObjectName("DetailDn");
  // Browsing only: the insert, delete, edit, post and cancel buttons are hidden to match the
  // read-only grid below, leaving the movement buttons.
  for (auto b : {TsDbNavigator::nbInsert, TsDbNavigator::nbDelete, TsDbNavigator::nbEdit, TsDbNavigator::nbPost,
                 TsDbNavigator::nbCancel})
    if (QPushButton* p = DetailDn->ButtonAt(b)) p->setVisible(false);
  auto* nav = new QHBoxLayout;
  lay->addLayout(nav);
  nav->addWidget(DetailDn);
  nav->addStretch(1);

  DetailDg = Grid(page, "DetailDg");
  lay->addWidget(DetailDg, 1);
  // Each column gets its field name either through a pointer to a shared field-name string or from
  // a literal. One of the two must be set, because a null field makes the loop below read the
  // literal.
  struct Col {
    const std::string* field;
    const char* literal;
    const char* title;
  };
  const Col cols[] = {{&FldAcNo, nullptr, nullptr},     {&FldAcDate, nullptr, nullptr},      {&FldAcDayNo, nullptr, "日張"},
                      {&FldAcItemNo, nullptr, "項號"},  {&FldNote, nullptr, nullptr},        {&FldMny, nullptr, nullptr},
                      {&FldDrCr, nullptr, nullptr},     {&FldIncDec, nullptr, nullptr},      {&FldRmny, nullptr, nullptr},
                      {&FldAcName, nullptr, nullptr},   {&FldRemark, nullptr, nullptr},      {nullptr, "S1", nullptr},
                      {nullptr, "S2", nullptr},         {nullptr, "S3", nullptr},            {nullptr, "S4", nullptr},
                      {nullptr, "S5", nullptr},         {&FldFlowNo, nullptr, "流量代號"},  {&FldFlowName, nullptr, "流量名稱"},
                      {&FldDepNo, nullptr, "部門編號"}};
  std::vector<TsDbColumn> columns;
  for (const Col& c : cols) {
    TsDbColumn col;
    col.FieldName = c.field ? *c.field : c.literal;
    // A column without its own title shows its field name. For example, S1 is headed "S1", while
    // FldFlowNo is headed 流量代號.
    col.TitleCaption = c.title ? c.title : col.FieldName;
    col.Width = col.FieldName == FldNote || col.FieldName == FldAcName ? 160 : 70;
    columns.push_back(col);
  }
  DetailDg->SetColumns(columns);
  DetailDg->ReadOnly = true;
  DetailDg->setSelectionBehavior(QAbstractItemView::SelectRows);
  if (AcDm) DetailDn->SetDataSource(&AcDm->DetailDs);

  // The export's masking options on 松原設定.
  if (QWidget* wk = Page("TolvPgc_WkTs")) {
    // These controls live on another page but serve this page's export. DetailExcelBnClick and
    // DetailMaskedNote look them up by the object names given here and fall back to no masking, or
    // to default lengths, if they are absent.
    auto* box = new QGroupBox(QString::fromUtf8("分類帳轉 Excel"), wk);
    box->setObjectName("DetailRep_NoteCutGb");
    auto* bl = new QHBoxLayout(box);
    bl->addWidget(NamedCheck(box, "DetailRep_NoteCutChk", "分類帳轉excel時，摘要內身分證只留首碼+末碼", false));
    bl->addWidget(Label(box, "身分證留"));
    bl->addWidget(Edit(box, "DetailRep_NoteCut_IdTailLenEd", 40));
    bl->addWidget(Label(box, "碼  統編留"));
    bl->addWidget(Edit(box, "DetailRep_NoteCut_CoNoTailLenEd", 40));
    bl->addWidget(Label(box, "碼"));
    bl->addStretch(1);
    // The starting lengths 4 and 5 repeat the fallbacks in DetailMaskedNote; change both places
    // together, or a cleared edit will mask differently from a fresh one.
    box->findChild<QLineEdit*>("DetailRep_NoteCut_IdTailLenEd")->setText("4");
    box->findChild<QLineEdit*>("DetailRep_NoteCut_CoNoTailLenEd")->setText("5");
    PageLayout(wk)->addWidget(box);
    PageLayout(wk)->addStretch(1);
  }

  // The edit is captured by value because the loop variable is gone by the time a key is pressed.
  // One handler serves both ends of the range and needs to know which edit to rewrite.
  for (TsEdit* e : {DetailAnoEd, DetailAno2Ed}) OnKeyPress(e, [this, e](int k) { DetailAnoEdKeyDown(e, k); });
  for (TsEdit* e : {DetailDay1Ed, DetailDay2Ed}) OnKeyPress(e, [this, e](int k) { DetailDayEdKeyDown(e, k); });
  connect(DetailCalcBn, &QPushButton::clicked, this, [this] { DetailCalcBnClick(); });
  connect(DetailAcBn, &QPushButton::clicked, this, [this] { DetailAcBnClick(); });
  connect(DetailExcelBn, &QPushButton::clicked, this, [this] { DetailExcelBnClick(); });
  // Both print buttons share one handler, which tells the general ledger from the subsidiary one
  // by the button passed in.
  connect(DetailRepBn, &QPushButton::clicked, this, [this] { DetailRepBnClick(DetailRepBn); });
  connect(DetailRepBn_Sub, &QPushButton::clicked, this, [this] { DetailRepBnClick(DetailRepBn_Sub); });
  connect(DetailRep_TitleFontBn, &QPushButton::clicked, this, [this] { DetailRep_TitleFontBnClick(); });
  connect(DetailRep_FontBn, &QPushButton::clicked, this, [this] { DetailRep_FontBnClick(); });
}

// Return looks up the typed text. The name from the first lookup only shows whether there was a
// hit; the second call carries no search text and so relies on the first having just run. Its
// account number then replaces what was typed, and a miss leaves the edit alone.
void TTransForm::DetailAnoEdKeyDown(TsEdit* sender, int key) {
  if (key != Qt::Key_Return) return;
  std::string name;
  LookupCmd("科目表_以科目查名稱" + Text(sender), "", name);
  if (!LookupFound(name)) return;
  std::string acNo;
  LookupCmd("科目表_科目", "", acNo);
  SetText(sender, acNo);
}

// CheckDate works on a local copy, which goes back into the edit only when accepted, so a rejected
// date stays visible for correction.
void TTransForm::DetailDayEdKeyDown(TsEdit* sender, int key) {
  if (key != Qt::Key_Return) return;
  std::string text = Text(sender);
  if (CheckDate(text, true)) SetText(sender, text);
}

// Rebuilds and opens Detail_, which the grid, the prints and the export all read. False means
// there is no data module or a date was rejected. True means the bounds were accepted; a failure
// to open is reported here and does not change the result.
bool TTransForm::DetailCalcBnClick(bool subsidiary) {
  if (!AcDm) return false;
  for (TsEdit* e : {DetailDay1Ed, DetailDay2Ed}) {
    std::string text = Text(e);
    if (Trim(text).empty()) continue;
    if (!CheckDate(text, true)) return false;
    // The accepted form is written back because the bounds below, the print options and the export
    // title read the edits again.
    SetText(e, text);
  }
  std::string sql = "select * from AcChkr where Cono = :Cono and Tp = :Tp";
  std::vector<std::pair<std::string, std::string>> params{{"Cono", CurCoNo}, {"Tp", CurTp}};
  struct Bound {
    TsEdit* edit;
    const std::string* field;
    const char* op;
  };
  // Both ends of each range are inclusive. Field names are joined into the SQL text, while what
  // the user typed travels as parameters.
  const Bound bounds[] = {{DetailAnoEd, &FldAcNo, ">="},       {DetailAno2Ed, &FldAcNo, "<="},
                          {DetailDay1Ed, &FldAcDate, ">="},    {DetailDay2Ed, &FldAcDate, "<="},
                          {DetailFlowno1Ed, &FldFlowNo, ">="}, {DetailFlowno2Ed, &FldFlowNo, "<="}};
  int n = 0;
  for (const Bound& b : bounds) {
    const std::string v = Text(b.edit);
    // An empty edit, or one holding a single space, adds no condition, so that end of the range
    // stays open.
    if (!(v > " ")) continue;
    // The counter moves only for bounds in use, keeping SQL and parameter names in step. With the
    // default accounts and only an end date, P1 is "1", P2 is "z" and P3 is the date.
    const std::string p = "P" + std::to_string(++n);
    sql += " and " + *b.field + " " + b.op + " :" + p;
    params.emplace_back(p, v);
  }
  const std::string tail = FldAcDate + "," + FldAcDayNo + "," + FldAcItemNo;
  // Account comes first, so its entries stay together. The subsidiary ledger then needs each
  // counterparty's entries adjacent, and sorting by note goes inside that. Date, day number and
  // item number settle the order of what is left.
  sql += " order by " + FldAcNo + "," + (subsidiary ? FldFlowNo + "," : std::string()) +
         (DetailRep_SortRg->ItemIndex() == 1 ? FldNote + "," : std::string()) + tail;
  TsQuery& q = AcDm->Detail_;
  try {
    // The previous result is closed before its SQL is replaced. An EAbort ends the attempt without
    // a message; other standard exceptions are shown to the user.
    q.Close();
    q.SetSql(sql);
    for (const auto& [name, value] : params) q.ParamByName(name).SetAsString(value);
    q.Open();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  return true;
}

void TTransForm::DetailAcBnClick() {
  if (!AcDm) return;
  TsQuery& q = AcDm->Detail_;
  if (!q.Active() || q.IsEmpty()) return;
  // The dialog is created on first use and kept, so the settings changed below would carry over to
  // its next use unless put back.
  if (!AcForm) AcForm = new TAcForm(*AcDm);
  const std::string date = FieldStr(q, FldAcDate);
  const int dayNo = static_cast<int>(q.FieldByName(FldAcDayNo).AsInteger());
  const int itemNo = static_cast<int>(q.FieldByName(FldAcItemNo).AsInteger());
  // These two edits are found by name and skipped if missing; FindAcLine gets the pair directly
  // and does not depend on them.
  if (auto* e = AcForm->findChild<QLineEdit*>("ConoEd")) SetText(e, CurCoNo);
  if (auto* e = AcForm->findChild<QLineEdit*>("TpEd")) SetText(e, CurTp);
  SetText(AcForm->AcDateEd, date);
  SetText(AcForm->AcDaynoEd, std::to_string(dayNo));
  AcForm->FindAcLine(CurCoNo, CurTp, date, dayNo, itemNo);
  const auto enable = [](bool on) {
    AcForm->CopyAcBn->setEnabled(on);
    AcForm->CopyAcChkrBn->setEnabled(on);
    if (AcForm->SameDayChk) AcForm->SameDayChk->setEnabled(on);
    if (AcForm->StayOnTopChk) AcForm->StayOnTopChk->setChecked(on);
  };
  // Copying is disabled while the dialog serves only to view a voucher. exec blocks until it
  // closes, and the second call then enables the copy controls and ticks StayOnTopChk again.
  enable(false);
  AcForm->exec();
  enable(true);
}

void TTransForm::DetailPageShow() {
  // The box is the settings page's, made after this page.
  if (auto* force = Ctl<QCheckBox>("DetailRep_ForceNewPageCheck"))
    connect(force, &QCheckBox::toggled, this, &TTransForm::DetailRep_ForceNewPageCheckClick, Qt::UniqueConnection);
  DetailRep_ForceNewPageCheckClick();
}

// The global setting overrides the page's own box: when on, the box is ticked and locked; when
// off, it is unticked and unlocked. As DetailPageShow calls this too, a tick made by hand is lost
// the next time the page is shown with the setting off.
void TTransForm::DetailRep_ForceNewPageCheckClick() {
  auto* force = Ctl<QCheckBox>("DetailRep_ForceNewPageCheck");
  if (!force || !DetailRep_AnoNewPageCheck) return;
  DetailRep_AnoNewPageCheck->setChecked(force->isChecked());
  DetailRep_AnoNewPageCheck->setEnabled(!force->isChecked());
}

void TTransForm::DetailRep_TitleFontBnClick() {
  if (!sTable_FontBox) return;
  // An empty answer from the font box keeps the current font. The new one takes effect at the next
  // print, when DetailRepBnClick converts it.
  if (auto chosen = sTable_FontBox(DetailRepTitleFont)) DetailRepTitleFont = *chosen;
}

void TTransForm::DetailRep_FontBnClick() {
  if (!sTable_FontBox) return;
  if (auto chosen = sTable_FontBox(DetailRepFont)) DetailRepFont = *chosen;
}

// ---------------------------------------------------------------------------------------
// Print
// ---------------------------------------------------------------------------------------

void TTransForm::DetailRepBnClick(QObject* sender) {
  if (!AcDm) return;
  const bool subsidiary = sender == DetailRepBn_Sub;
  RepStartPageNo = 1;
  // The query is run again even if the grid already shows the range, because the subsidiary print
  // needs its rows ordered by counterparty within each account.
  if (!DetailCalcBnClick(subsidiary)) return;
  printing::TDetailRepOptions o;
  o.coNo = CurCoNo;
  o.tp = CurTp;
  o.subsidiary = subsidiary;
  o.byMonth = DetailRep_ByMonChk->isChecked();
  auto* force = Ctl<QCheckBox>("DetailRep_ForceNewPageCheck");
  o.forceNewPage = force && force->isChecked();
  o.accountNewPage = DetailRep_AnoNewPageCheck->isChecked();
  o.sortByNote = DetailRep_SortRg->ItemIndex() == 1;
  o.font = ReportFontOf(DetailRepFont);
  o.titleFont = ReportFontOf(DetailRepTitleFont);
  o.day1 = Text(DetailDay1Ed);
  o.day2 = Text(DetailDay2Ed);
  o.variantC = RepTp_Trans == "C";
  if (o.variantC) {
    // Variant C asks for the first page number. Cancelling stops the print, though the query has
    // already been rerun; text that is not a number counts as 0.
    const auto answer = ui::Dialogs().Input("總分類帳 頁次", "頁次起始值   ", "0");
    if (!answer) return;
    RepStartPageNo = StrToIntDef(Trim(*answer), 0);
    // The width is 69 both when the setting is absent and when its text cannot be read as a
    // number.
    if (BaseDm) o.noteWidthMm = SafeStrToFloat(BaseDm->Inif.ReadString("DailyRep", "Note_Width_mm", "69"), 69);
  }
  o.startPageNo = RepStartPageNo;
  RepPageNo = RepStartPageNo;

  if (subsidiary) {
    // A counterparty's opening on an account: its entries before the range start, from
    // the fiscal year's first day for the nominal groups (as the trial balance opens them).
    const std::string day1 = Text(DetailDay1Ed);
    std::string yearFirst;
    if (day1 > " ") {
      std::string last;
      // If the fiscal year cannot be found, yearFirst is emptied, and the opening below then has
      // no lower date limit for any account.
      if (!Get_AcYear_FirstLastDay(day1, yearFirst, last)) yearFirst.clear();
    }
    // The cache is shared through a pointer because debitNormal is copied into the opening
    // function as well; all copies must see the same answers. It lasts for one print, so a later
    // print reads the accounts afresh.
    auto normal = std::make_shared<std::map<std::string, bool>>();
    o.debitNormal = [normal](const std::string& acNo) {
      auto it = normal->find(acNo);
      if (it != normal->end()) return it->second;
      TsQuery q(AcDm->Data());
      // An account whose lookup brings nothing counts as debit-normal, and that answer is cached
      // too.
      bool debit = true;
      if (q.OpenSql("select 正項方 from Ano where Cono = :Cono and Tp = :Tp and " + FldAcNo + " = :AcNo",
                    {db::Value(CurCoNo), db::Value(CurTp), db::Value(acNo)}))
        debit = AcIsDebitSide(q.Fields(0).AsString());
      (*normal)[acNo] = debit;
      return debit;
    };
    // Everything local is captured by value, since the report calls this after the enclosing block
    // has ended. Without a start date nothing lies before the range, so the opening is zero.
    o.opening = [day1, yearFirst, debitNormal = o.debitNormal](const std::string& acNo, const std::string& flowNo) {
      if (!(day1 > " ")) return 0.0;
      std::string sql = "select " + FldDrCr + ", sum(" + FldMny + ") from AcChkr where Cono = :Cono and Tp = :Tp and " +
                        FldAcNo + " = :AcNo and FlowNo = :FlowNo and " + FldAcDate + " < :Day1";
      // The values carry no names and so must follow the order of the placeholders in the SQL.
      // YearFirst is appended last in both.
      std::vector<db::Value> params{db::Value(CurCoNo), db::Value(CurTp), db::Value(acNo), db::Value(flowNo),
                                    db::Value(day1)};
      // Text comparison on the first character: 5101 is summed from yearFirst up to, but not
      // including, day1, while 1101 takes all earlier entries. A code starting with a letter also
      // sorts above "3" and is limited to the year.
      if (acNo.substr(0, 1) > "3" && yearFirst > " ") {
        sql += " and " + FldAcDate + " >= :YearFirst";
        params.emplace_back(yearFirst);
      }
      sql += " group by " + FldDrCr;
      TsQuery q(AcDm->Data());
      double debit = 0, credit = 0;
      if (q.OpenSql(sql, params))
        for (q.First(); !q.Eof(); q.Next()) (AcIsDebitSide(q.Fields(0).AsString()) ? debit : credit) += q.Fields(1).AsFloat();
      // The opening is positive on the account's normal side. Debits of 500 and credits of 200
      // give 300 for a debit-normal account and -300 for a credit-normal one.
      return debitNormal(acNo) ? debit - credit : credit - debit;
    };
  }

  TsQuery& q = AcDm->Detail_;
  // DetailCalcBnClick can return true with the query still closed, so it is opened here if needed
  // before the report reads it.
  q.OpenIfClosed();
  DetailRep = std::make_shared<printing::TDetailRep>(q, o);
  const printing::UsingRepHost host(this);
  // The grid must not follow the cursor while the report walks the rows. Both the error path and
  // the normal path below enable the controls again; each disable needs its matching enable.
  q.DisableControls();
  try {
    DetailRep->PrintOrPreview(this);
  } catch (const std::exception& e) {
    q.EnableControls();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  q.First();
  q.EnableControls();
}

// ---------------------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------------------

std::string TTransForm::DetailMaskedNote(const std::string& note, bool logLines) {
  // Read again for each note, so the current edit text counts. A missing edit or text that is not
  // a number gives the fallback.
  auto tailLen = [this](const char* edit, int fallback) {
    auto* e = Ctl<QLineEdit>(edit);
    return e ? StrToIntDef(Trim(e->text().toStdString()), fallback) : fallback;
  };
  std::string s = note;
  // The original length stays the reference even after an erase. Offsets are in bytes counted back
  // from the closing bracket, so Chinese text ahead of the number does not disturb them.
  const size_t L = s.size();
  // Identity number: "(" letter and nine digits ")" at the end; the letter and the last k
  // digits stay.
  if (L >= 12 && s[L - 1] == ')' && s[L - 12] == '(' && s[L - 11] >= 'A' && s[L - 11] <= 'Z') {
    const std::string digits = s.substr(L - 10, 9);
    // Clamping to 0..9 keeps the erase count 9 - k from going negative: 9 keeps the whole number,
    // and 0 keeps only the letter.
    const int k = std::clamp(tailLen("DetailRep_NoteCut_IdTailLenEd", 4), 0, 9);
    const bool cut = AllDigits(digits) && StrToIntDef(digits, 0) > 0;
    // With k = 4, "(A123456789)" loses five digits starting at L - 10 and becomes "(A6789)". Nine
    // zeros, or a non-digit among the nine, leave the note as it was.
    if (cut) s.erase(L - 10, static_cast<size_t>(9 - k));
    if (logLines) AddMsg(Format("ID : s2=[%s]  t=[%s]", s, cut ? s.substr(L - 11, static_cast<size_t>(k) + 1) : ""));
    return s;
  }
  // Company number: "(" and eight digits ")" at the end; the last m digits stay.
  if (L >= 10 && s[L - 1] == ')' && s[L - 10] == '(' && s[L - 9] >= '0' && s[L - 9] <= '9') {
    const std::string digits = s.substr(L - 9, 8);
    const int m = std::clamp(tailLen("DetailRep_NoteCut_CoNoTailLenEd", 5), 0, 8);
    const bool cut = AllDigits(digits) && StrToIntDef(digits, 0) > 0;
    // With m = 5, "(12345678)" loses its first three digits and becomes "(45678)". As above, eight
    // zeros are not cut.
    if (cut) s.erase(L - 9, static_cast<size_t>(8 - m));
    if (logLines) AddMsg(Format("CoNo : s2=[%s]  t=[%s]", s, cut ? s.substr(L - 9, static_cast<size_t>(m)) : ""));
  }
  return s;
}

void TTransForm::DetailExcelBnClick() {
  if (!AcDm || !ExcelRg) return;
  // Exports the range now in the edits rather than whatever the grid last showed; a rejected date
  // stops here, before a file is chosen.
  if (!DetailCalcBnClick()) return;
  TExportSheet sheet(ExcelRg->CurrentText());
  const std::string base = QDir::currentPath().toStdString() + "/" + CoName + "_分類帳_" + Trim(TodayYmd);
  const std::string xlsName = base + ".xlsx", csvName = base + ".csv";
  setWindowTitle(QString::fromStdString("產生 Excel : " + xlsName));
  // CSV goes straight to the current directory under the built name. A workbook lets the user pick
  // the name, and cancelling ends the export.
  std::string fileName = csvName;
  if (!sheet.IsCsv()) {
    if (!BaseDm) return;
    BaseDm->SaveFileBox.FileName = xlsName;
    if (!BaseDm->SaveFileBox.Execute()) return;
    fileName = BaseDm->SaveFileBox.FileName;
  }
  auto* cutBox = Ctl<QCheckBox>("DetailRep_NoteCutChk");
  bool mask = cutBox && cutBox->isChecked();
  // For version "2007" the masking tick counts only if CoName contains the text tested here. Other
  // formats follow the tick alone.
  if (sheet.Version() == "2007" && CoName.find("松原教會") == std::string::npos) mask = false;
  if (!sheet.Open(fileName)) return;
  if (TExcelFile* x = sheet.Excel()) {
    x->SetOrientation(1);
    x->SetMargins(0, 0, 2, 0, 0, 0);
    struct W {
      char from, to;
      double width;
    };
    // Both ends of each letter range are included. A to T makes twenty columns, matching the
    // headers and the row values below; E is the wide note column. Adding or moving a column means
    // changing all three places.
    for (const W& w : {W{'A', 'D', 10}, W{'E', 'E', 40}, W{'F', 'I', 10}, W{'J', 'J', 20}, W{'K', 'K', 10}, W{'L', 'T', 30}})
      for (char c = w.from; c <= w.to; ++c) x->SetColumnWidth(std::string(1, c), w.width);
  }
  sheet.Titles(RepTitle + "   分類帳   " + Text(DetailDay1Ed) + "~" + Text(DetailDay2Ed),
               "單位名稱 : " + CoName + (sheet.IsCsv() ? "  產生日期 : " : "產生日期 : ") + TodayYmd + " ");
  sheet.Headers({"科目", "傳票日期", "日張", "項號", "摘要", "金額", "借貸", "增減", "餘額", "科目名稱", "備註", "S1", "S2",
                 "S3", "S4", "S5", "流量代號", "流量名稱", "廠商編號", "傳票月張"});

  TsQuery& q = AcDm->Detail_;
  TJobGuard guard(this, "Excel");
  q.DisableControls();
  // The restore is registered on the guard rather than placed after the loop, so it also covers
  // the early return when Close fails. It puts the cursor on the first row before the grid is
  // switched on again.
  guard.OnExit([&q] {
    q.First();
    q.EnableControls();
  });
  using V = TExportSheet::Value;
  for (q.First(); !q.Eof(); q.Next()) {
    // Masking changes only the exported text; the field in the query is untouched. Only the CSV
    // export logs each masked note.
    const std::string note = mask ? DetailMaskedNote(FieldStr(q, FldNote), sheet.IsCsv()) : FieldStr(q, FldNote);
    sheet.Row({V{FieldStr(q, FldAcNo)}, V{FieldStr(q, FldAcDate)}, V{FieldInt(q, FldAcDayNo), false}, V{FieldInt(q, FldAcItemNo), false},
               V{note}, V{FormatMoney(FieldNum(q, FldMny), RoundMnyd), false}, V{FieldStr(q, FldDrCr)}, V{FieldStr(q, FldIncDec)},
               V{FormatMoney(FieldNum(q, FldRmny), RoundMnyd), false}, V{FieldStr(q, FldAcName)}, V{FieldStr(q, FldRemark)},
               V{FieldStr(q, "S1")}, V{FieldStr(q, "S2")}, V{FieldStr(q, "S3")}, V{FieldStr(q, "S4")}, V{FieldStr(q, "S5")},
               V{FieldStr(q, FldFlowNo)}, V{FieldStr(q, FldFlowName)}, V{FieldStr(q, "FirmNo")}, V{FieldInt(q, FldAcMonNo)}});
    guard.Progress(std::to_string(sheet.RowsWritten()));
  }
  // The completion message waits for Close to succeed, so a file that could not be finished is not
  // announced as done.
  if (!sheet.Close()) return;
  ui::Dialogs().Message(fileName + " 完成");
}
