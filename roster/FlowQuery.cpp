// The roster query page 查詢列印: the criteria on the roster row and on its entries, the
// ledger's local query that marks the hits in the roster itself, its restore, the read-only
// SQL run, and the cashier's generator of the roster statement (自訂查詢).
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/codec/Big5.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "roster/FlowPage.h"

namespace roster {

namespace {

// The object name is what a lookup by name in the window finds, so it is given here together with
// the width. Qt's parent owns the edit.
TsEdit* CritEdit(QWidget* parent, const char* name, int width = 90) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setFixedWidth(width);
  return e;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  return b;
}

// A missing edit reads as blank. The cashier never creates the account, amount and monthly edits,
// so the same reading code runs in both windows and those criteria simply stay off.
std::string T(const TsEdit* e) { return e ? Trim(e->text().toStdString()) : std::string(); }

// The whole text must be a number: "1200" gives 1200, while "12a" and "1,200" give 0 because
// strtod stops before the end. Blank gives 0 too, and the callers treat 0 as no bound.
double Number(const TsEdit* e) {
  const std::string t = T(e);
  if (t.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return end && *end == '\0' ? v : 0;
}

// Both sides are compared as Big5 bytes, so a range over codes with Chinese characters follows
// Big5 order and not the order of the UTF-8 bytes held in memory.
int CompareBig5(const std::string& a, const std::string& b) { return codec::Utf8ToBig5(a).compare(codec::Utf8ToBig5(b)); }

// A text as an SQL literal, its quotes doubled.
std::string Literal(const std::string& text) {
  // A'B becomes 'A''B'; an empty text becomes '', still a valid literal.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Indexed by the item of PrnFlowPrnRg, so the order here and the captions given to that group must
// change together.
const char* const kPrnOps[] = {"=", "<>", ">=", "<="};

// The base module's criteria lists (a scratch list while it is not there).
std::vector<std::string>& List(std::vector<std::string>* list) {
  // The scratch list is emptied on each request, so lines written while the base module is absent
  // do not pile up. It gives callers something to write to without a null test.
  static std::vector<std::string> scratch;
  if (list) return *list;
  scratch.clear();
  return scratch;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------

void TFlowPage::BuildQueryPage() {
  // FlowPgc2 must exist before this runs. The ledger gets one tab with the criteria on the left
  // and query buttons and memo on the right; the cashier gets the criteria tab plus a second tab
  // for the generated statement.
  const bool ledger = IsLedger();
  auto* page = new QWidget;
  page->setObjectName("FlowPgc2_QryTs");
  FlowPgc2->insertTab(1, page, QString::fromUtf8("查詢列印"));
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(4, 4, 4, 4);
  auto* g = new QGridLayout;
  outer->addLayout(g);
  int row = 0;
  // Creates a from-to line, stores both edits in the members passed by reference, and moves row
  // on, so the order of the calls is the order on the page. The slow mark goes on the criteria
  // that test the entries and not the roster row.
  auto pair = [&](const char* caption, TsEdit*& a, const char* aName, TsEdit*& b, const char* bName, bool slow = false) {
    a = CritEdit(page, aName);
    b = CritEdit(page, bName);
    g->addWidget(new QLabel(QString::fromUtf8(caption), page), row, 0);
    g->addWidget(a, row, 1);
    g->addWidget(new QLabel("~", page), row, 2);
    g->addWidget(b, row, 3);
    if (slow) g->addWidget(new QLabel(QString::fromUtf8("慢"), page), row, 4);
    ++row;
  };
  pair("流量代號起訖", PrnFlowNo1Ed, "PrnFlowNo1Ed", PrnFlowNo2Ed, "PrnFlowNo2Ed");
  pair("郵遞區號起訖", PrnFlowZcode1Ed, "PrnFlowZcode1Ed", PrnFlowZcode2Ed, "PrnFlowZcode2Ed");
  PrnFlowPrnRg = new TsRadioGroup("", {"=", "<>", ">=", "<="}, page, 4);
  PrnFlowPrnRg->setObjectName("PrnFlowPrnRg");
  // With the "z" set below, the ledger starts with 列印 <> "z" and so leaves out rows flagged z. The
  // cashier starts with "=" and a blank value, and a blank value switches the criterion off.
  PrnFlowPrnRg->SetItemIndex(ledger ? 1 : 0);
  PrnFlowPrnEd = CritEdit(page, "PrnFlowPrnEd", 40);
  PrnFlowPrnEd->setText(ledger ? "z" : "");
  g->addWidget(new QLabel(QString::fromUtf8("列印"), page), row, 0);
  g->addWidget(PrnFlowPrnRg, row, 1, 1, 3);
  g->addWidget(PrnFlowPrnEd, row, 4);
  ++row;
  PrnFlowTpEd = CritEdit(page, "PrnFlowTpEd", 60);
  PrnFlow_AdrsLenEd = CritEdit(page, "PrnFlow_AdrsLenEd", 40);
  PrnFlow_AdrsLenEd->setText(ledger ? "" : "3");
  g->addWidget(new QLabel(QString::fromUtf8("流量別 ="), page), row, 0);
  g->addWidget(PrnFlowTpEd, row, 1);
  g->addWidget(new QLabel(QString::fromUtf8("地址長度 >"), page), row, 2, 1, 1);
  g->addWidget(PrnFlow_AdrsLenEd, row, 3);
  ++row;
  Flow_PrnChkOnly = new QCheckBox(QString::fromUtf8("只印勾選的"), page);
  Flow_PrnChkOnly->setObjectName("Flow_PrnChkOnly");
  PrnFlowGroupsEd = CritEdit(page, "PrnFlowGroupsEd", 90);
  g->addWidget(Flow_PrnChkOnly, row, 0);
  // The ledger's check box allows a search on a blank group, which finds the rows without any
  // group. The cashier has only the edit, where blank means no criterion.
  if (ledger) {
    PrnFlowGroupsChk = new QCheckBox(QString::fromUtf8("指定群組"), page);
    PrnFlowGroupsChk->setObjectName("PrnFlowGroupsChk");
    g->addWidget(PrnFlowGroupsChk, row, 1);
  } else {
    g->addWidget(new QLabel(QString::fromUtf8("某一群組"), page), row, 1, Qt::AlignRight);
  }
  g->addWidget(PrnFlowGroupsEd, row, 3);
  ++row;
  pair("傳票日期起訖", PrnFlow_AcDate1Ed, "PrnFlow_AcDate1Ed", PrnFlow_AcDate2Ed, "PrnFlow_AcDate2Ed", true);
  if (ledger) {
    pair("會計科目起訖", PrnFlow_AcNo1Ed, "PrnFlow_AcNo1Ed", PrnFlow_AcNo2Ed, "PrnFlow_AcNo2Ed", true);
    pair("單筆金額起訖", PrnFlow_Mny1Ed, "PrnFlow_Mny1Ed", PrnFlow_Mny2Ed, "PrnFlow_Mny2Ed", true);
    pair("金額月計起訖", PrnFlow_MonMny1Ed, "PrnFlow_MonMny1Ed", PrnFlow_MonMny2Ed, "PrnFlow_MonMny2Ed", true);
  }
  g->setRowStretch(row, 1);

  auto* right = new QVBoxLayout;
  outer->addLayout(right, 1);
  Flow_QryMo = new QPlainTextEdit(page);
  Flow_QryMo->setObjectName("Flow_QryMo");
  if (ledger) {
    auto* buttons = new QHBoxLayout;
    right->addLayout(buttons);
    FlowQryLb = new QLabel(QString::fromUtf8("符合筆數"), page);
    FlowQryLb->setObjectName("FlowQryLb");
    Flow_QryBn = Button(page, "Flow_QryBn", "單機查詢");
    Flow_QryBn->setToolTip(QString::fromUtf8("慢，可多機同時作業"));
    Flow_UnQryBn = Button(page, "Flow_UnQryBn", "還原");
    Flow_RunSqlBn = Button(page, "Flow_RunSqlBn", " 執行SQL (惟讀)");
    FlowQry_MultiPcChk = new QCheckBox(QString::fromUtf8("多機，唯讀，慢(流量代號--查詢列印)"), page);
    FlowQry_MultiPcChk->setObjectName("FlowQry_MultiPcChk");
    // It is never shown to the user and serves as the mode flag: Flow_RunSqlBnClick sets it,
    // Flow_QryBnClick and Flow_UnQryBnClick clear it.
    FlowQry_MultiPcChk->setVisible(false);
    buttons->addWidget(Flow_QryBn);
    buttons->addWidget(Flow_UnQryBn);
    buttons->addWidget(FlowQryLb);
    buttons->addStretch(1);
    buttons->addWidget(Flow_RunSqlBn);
    right->addWidget(Flow_QryMo, 1);
    EmailMo = new QPlainTextEdit(page);
    EmailMo->setObjectName("EmailMo");
    EmailMo->setMaximumHeight(60);
    right->addWidget(EmailMo);
    BuildQueryOutputs(page, right, nullptr);
    // The query throws when its select on the entries fails, so the click goes through
    // ShowingErrors.
    connect(Flow_QryBn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { Flow_QryBnClick(); }); });
    connect(Flow_UnQryBn, &QPushButton::clicked, this, [this] { Flow_UnQryBnClick(); });
    connect(Flow_RunSqlBn, &QPushButton::clicked, this, [this] { Flow_RunSqlBnClick(); });
  } else {
    // 自訂查詢: the statement generated from the criteria, for the user to read and change.
    auto* self = new QWidget;
    self->setObjectName("FlowPgc2_SelfQryTs");
    FlowPgc2->insertTab(2, self, QString::fromUtf8("自訂查詢"));
    auto* sl = new QVBoxLayout(self);
    FlowSqlBn = Button(self, "FlowSqlBn", "檢視現有SQL");
    auto* top = new QHBoxLayout;
    top->addWidget(FlowSqlBn);
    top->addStretch(1);
    sl->addLayout(top);
    // The memo was created on the criteria page for both windows; the cashier's belongs on the
    // statement tab, so it changes its parent before it joins that layout.
    Flow_QryMo->setParent(self);
    sl->addWidget(Flow_QryMo, 1);
    BuildQueryOutputs(page, right, top);
    right->addStretch(1);
    connect(FlowSqlBn, &QPushButton::clicked, this, [this] { FlowSqlBnClick(); });
  }
}

// ---------------------------------------------------------------------------------------
// Criteria
// ---------------------------------------------------------------------------------------

bool TFlowPage::ReadFlowQueryCriteria() {
  // Fills two things side by side: the PrnFlow values that the filters read, and a readable line
  // for each criterion in use. A wrong date returns false halfway, with the earlier values already
  // replaced, so the caller must stop there as Flow_QryBnClick does.
  std::vector<std::string>& criteria = List(PrnFlowCriteria);
  criteria.clear();
  auto add = [&criteria](const std::string& line) { criteria.push_back(line); };
  PrnFlowNo1 = T(PrnFlowNo1Ed);
  PrnFlowNo2 = T(PrnFlowNo2Ed);
  if (!PrnFlowNo1.empty() || !PrnFlowNo2.empty()) add(FormatV("流量代號起訖： %s ~ %s", {PrnFlowNo1, PrnFlowNo2}));
  PrnFlowZcode1 = T(PrnFlowZcode1Ed);
  PrnFlowZcode2 = T(PrnFlowZcode2Ed);
  if (!PrnFlowZcode1.empty() || !PrnFlowZcode2.empty())
    add(FormatV("郵遞區號起訖： %s ~ %s", {PrnFlowZcode1, PrnFlowZcode2}));
  PrnFlowGroups = T(PrnFlowGroupsEd);
  // With the ledger's check box, its state alone decides, even when the text is blank; without it,
  // any text switches the criterion on.
  PrnFlowByGroups = PrnFlowGroupsChk ? PrnFlowGroupsChk->isChecked() : !PrnFlowGroups.empty();
  if (PrnFlowGroupsChk && PrnFlowByGroups) add(FormatV("[v]指定群組：%s", {PrnFlowGroups}));
  PrnFlowPrnValue = T(PrnFlowPrnEd);
  // No selected item gives an index below 0, which falls back to "=".
  const int op = PrnFlowPrnRg->ItemIndex();
  PrnFlowPrnOp = op >= 0 && op < 4 ? kPrnOps[op] : "=";
  if (!PrnFlowPrnValue.empty()) add(FormatV("列印別 %s %s ", {PrnFlowPrnOp, PrnFlowPrnValue}));
  PrnFlowTp = T(PrnFlowTpEd);
  if (!PrnFlowTp.empty()) add(FormatV("流量別： %s ", {PrnFlowTp}));
  PrnFlowAdrsLen = static_cast<int>(Number(PrnFlow_AdrsLenEd));
  if (PrnFlowAdrsLen > 0) add(FormatV("地址長度： %d ", {PrnFlowAdrsLen}));
  PrnFlowChkOnly = Flow_PrnChkOnly->isChecked();
  if (PrnFlowChkOnly) add("[v]只印勾選的");

  std::string d1 = T(PrnFlow_AcDate1Ed), d2 = T(PrnFlow_AcDate2Ed);
  // CheckDate works on the local text, and what it leaves there goes back into the edit, so the
  // user sees the same date that the filter uses. A blank date skips the check and leaves that
  // side open.
  for (auto [text, edit] : {std::pair{&d1, PrnFlow_AcDate1Ed}, std::pair{&d2, PrnFlow_AcDate2Ed}}) {
    if (text->empty()) continue;
    if (!CheckDate(*text, true)) return false;
    edit->setText(QString::fromStdString(*text));
  }
  PrnFlowAcDate1 = d1;
  PrnFlowAcDate2 = d2;
  PrnFlowByAcDate = !d1.empty() || !d2.empty();
  if (PrnFlowByAcDate) add(FormatV("傳票日期起訖： %s ~ %s", {d1, d2}));
  PrnFlowMny1 = Number(PrnFlow_Mny1Ed);
  PrnFlowMny2 = Number(PrnFlow_Mny2Ed);
  // Only a bound above 0 counts. A pair of 0 and 500 therefore means up to 500, with no lower
  // limit.
  PrnFlowByMny = PrnFlowMny1 > 0 || PrnFlowMny2 > 0;
  if (PrnFlowByMny) add(FormatV("傳票金額起訖： %f ~ %f", {PrnFlowMny1, PrnFlowMny2}));
  PrnFlowAcNo1 = T(PrnFlow_AcNo1Ed);
  PrnFlowAcNo2 = T(PrnFlow_AcNo2Ed);
  PrnFlowByAcNo = !PrnFlowAcNo1.empty() || !PrnFlowAcNo2.empty();
  if (PrnFlowByAcNo) add(FormatV("會計科目起訖： %s ~ %s", {PrnFlowAcNo1, PrnFlowAcNo2}));
  PrnFlowMonMny1 = Number(PrnFlow_MonMny1Ed);
  PrnFlowMonMny2 = Number(PrnFlow_MonMny2Ed);
  PrnFlowByMonMny = PrnFlowMonMny1 > 0 || PrnFlowMonMny2 > 0;
  if (PrnFlowByMonMny) add(FormatV("傳票金額月計起訖： %f ~ %f", {PrnFlowMonMny1, PrnFlowMonMny2}));

  // Both lists run in parallel: entry k of starts and of ends bound the same period. They are
  // emptied even without a monthly criterion, so periods of an earlier query cannot reach this
  // one.
  std::vector<std::string>& starts = List(PrnFlowMonStarts);
  std::vector<std::string>& ends = List(PrnFlowMonEnds);
  starts.clear();
  ends.clear();
  if (PrnFlowByMonMny && Dm) {
    // Blank bounds: the earliest and latest entry of the pair (none: no periods, no hit).
    std::string first = d1, last = d2;
    TsQuery& q = Dm->DmQ_;
    if (first.empty() && q.OpenSql(" select min(傳票日期) from AcChkr where CoNo = :CoNo and Tp = :Tp ",
                                   {db::Value(CurCoNo), db::Value(CurTp)}))
      first = q.Fields(0).AsString();
    if (last.empty() && q.OpenSql(" select max(傳票日期) from AcChkr where CoNo = :CoNo and Tp = :Tp ",
                                  {db::Value(CurCoNo), db::Value(CurTp)}))
      last = q.Fields(0).AsString();
    q.CloseIfOpen();
    // The month key is the first six characters of the date; a shorter date leaves it blank.
    std::string ym = first.size() >= 6 ? first.substr(0, 6) : "", from, to;
    if (!first.empty() && !last.empty() && MonthRange(ym, from, to, "")) {
      // The first period starts on the first date itself and not on the first of its month. For
      // 20240115 to 20240310 the starts are 20240115, 20240201, 20240301 and the ends 20240131,
      // 20240229, 20240331. The last end may lie past the last date; EntryPasses has already
      // dropped the entries beyond a typed bound.
      starts.push_back(first);
      ends.push_back(to);
      std::string next;
      // Stops once the latest end reaches the last date, or when no next month can be formed.
      while (ends.back() < last && NextMonthRange(ym, next, from, to, "")) {
        ym = next;
        starts.push_back(from);
        ends.push_back(to);
      }
    }
  }
  return true;
}

// Runs for each roster record while the filter is on and rejects at the first criterion that
// fails. It reads the PrnFlow values at the time of the call, so a changed value takes effect on
// the next read of the table, which is how the query switches from all candidates to the hits.
void TFlowPage::FlowQueryFilter(db::DataSet& ds, bool& accept) const {
  auto f = [&ds](const char* name) { return ds.FieldByName(name).AsString(); };
  accept = false;
  const std::string no = f("FlowNo");
  if (!PrnFlowNo1.empty() && CompareBig5(no, PrnFlowNo1) < 0) return;
  if (!PrnFlowNo2.empty() && CompareBig5(no, PrnFlowNo2) > 0) return;
  if (!PrnFlowTp.empty() && Trim(f("FlowTp")) != PrnFlowTp) return;
  const std::string z = f("Zcode");
  if (!PrnFlowZcode1.empty() && CompareBig5(z, PrnFlowZcode1) < 0) return;
  if (!PrnFlowZcode2.empty() && CompareBig5(z, PrnFlowZcode2) > 0) return;
  if (PrnFlowChkOnly && Trim(f("Chk")) != "T") return;
  if (!PrnFlowPrnValue.empty()) {
    const int c = CompareBig5(Trim(f("列印")), PrnFlowPrnValue);
    // The last branch stands for "<=", the only operator left. The comparison is by text, so flags
    // order as characters.
    const bool ok = PrnFlowPrnOp == "=" ? c == 0 : PrnFlowPrnOp == "<>" ? c != 0 : PrnFlowPrnOp == ">=" ? c >= 0 : c <= 0;
    if (!ok) return;
  }
  if (PrnFlowByGroups) {
    const std::string groups = f("Groups");
    // A blank group accepts only rows whose Groups is blank; otherwise the text may stand anywhere
    // in the field, so "A1" also matches "A12".
    if (PrnFlowGroups.empty() ? !Trim(groups).empty() : groups.find(PrnFlowGroups) == std::string::npos) return;
  }
  // Counted on the QString, so a common Chinese character counts as one and not as its three UTF-8
  // bytes.
  if (PrnFlowAdrsLen > 0 && QString::fromStdString(f("Adrs")).length() < PrnFlowAdrsLen) return;
  // Blank while the query is marking, "V" once the marks are written.
  if (!PrnFlowTagValue.empty() && Trim(f("Tag")) != PrnFlowTagValue) return;
  accept = true;
}

// The one test for an entry, used by the record filter of the entries grid and by the summing in
// Flow_QryBnClick, so the entries shown and the totals agree. Bounds are inclusive and a blank or
// 0 bound is open. Dates compare as plain text, which needs them all in the same year-first form.
bool TFlowPage::EntryPasses(const std::string& date, double amount, const std::string& acNo) const {
  if (PrnFlowByAcDate) {
    if (!PrnFlowAcDate1.empty() && date < PrnFlowAcDate1) return false;
    if (!PrnFlowAcDate2.empty() && date > PrnFlowAcDate2) return false;
  }
  if (PrnFlowByMny) {
    if (PrnFlowMny1 > 0 && amount < PrnFlowMny1) return false;
    if (PrnFlowMny2 > 0 && amount > PrnFlowMny2) return false;
  }
  if (PrnFlowByAcNo) {
    if (!PrnFlowAcNo1.empty() && CompareBig5(acNo, PrnFlowAcNo1) < 0) return false;
    if (!PrnFlowAcNo2.empty() && CompareBig5(acNo, PrnFlowAcNo2) > 0) return false;
  }
  return true;
}

void TFlowPage::FlowQueryEntryFilter(db::DataSet& ds, bool& accept) const {
  accept = EntryPasses(ds.FieldByName("傳票日期").AsString(), ds.FieldByName("金額").AsFloat(),
                       ds.FieldByName("科目").AsString());
}

// ---------------------------------------------------------------------------------------
// The local query, its restore, the SQL run
// ---------------------------------------------------------------------------------------

int TFlowPage::Flow_QryBnClick() {
  // Works in two passes: sum the pair's passing entries per code in memory, then walk the roster
  // rows that meet the row criteria and write Tag and amounts into them. At the end the table is
  // reopened on Tag "V", and both filters stay on until Flow_UnQryBnClick takes them off.
  if (!Dm || !IsLedger()) return -1;
  if (!ReadFlowQueryCriteria()) return -1;
  if (EmailMo) EmailMo->clear();
  // The local query takes over from an SQL run: the outputs then take its hits.
  if (FlowQry_MultiPcChk) FlowQry_MultiPcChk->setChecked(false);
  // The results of an earlier SQL run are closed and detached before the grids go back to the
  // tables.
  Dm->Qry1_.Close();
  Dm->Qry2_.Close();
  Dm->Ds1.SetDataSet(nullptr);
  Dm->Ds2.SetDataSet(nullptr);
  BindPlain();
  int hits = 0;
  {
    // The block ends the guard before the hit count is put into the window caption below.
    TJobGuard guard(window_, "單機查詢");
    if (!guard.Started()) return -1;
    TsTable& flow = Flow();
    TsTable& entries = Entries();
    flow.Close();
    FlowDg->SetDataSource(nullptr);
    FlowDn->SetDataSource(nullptr);
    // The roster's before-post rule is meant for edits by the user; it is put aside for the
    // marking posts and handed back by the exit job.
    auto rule = flow.BeforePost;
    flow.BeforePost = nullptr;
    // With the "V" of an earlier query still set, the filter would pass only the old hits and the
    // new query could not find any other row.
    PrnFlowTagValue.clear();
    flow.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { FlowQueryFilter(ds, accept); };
    flow.SetFiltered(true);
    entries.Close();
    entries.DisableControls();
    Dm->FlowAcChkrDs.SetEnabled(false);
    entries.OnFilterRecord = [this](db::DataSet& ds, bool& accept) { FlowQueryEntryFilter(ds, accept); };
    entries.SetFiltered(true);
    // Registered before the tables are opened, so an error from there on still gives the grid, the
    // navigator and the before-post rule back.
    guard.OnExit([this, rule, &flow, &entries] {
      flow.First();
      entries.EnableControls();
      FlowDg->SetDataSource(&Dm->FlowDs);
      FlowDn->SetDataSource(&Dm->FlowDs);
      flow.BeforePost = rule;
      Dm->FlowAcChkrDs.SetEnabled(true);
    });
    flow.SetIndexFieldNames("CoNo;Tp;FlowNo");
    flow.Open();
    TDm::RangeOnPair(flow);
    entries.Open();

    // The pair's passing entries, summed per code (and per period for the monthly test), in one
    // indexed read.
    struct Sums {
      double d = 0, c = 0;
      int count = 0;
      std::vector<double> period;
      std::vector<int> periodCount;
    };
    std::map<std::string, Sums> sums;
    // Without a rule from the window, 1 applies: credit less debit.
    const int calc = CalcRule ? CalcRule() : 1;
    const std::vector<std::string>& starts = List(PrnFlowMonStarts);
    const std::vector<std::string>& ends = List(PrnFlowMonEnds);
    const size_t periods = std::min(starts.size(), ends.size());
    {
      TsQuery& q = Dm->DmQ_;
      // Entries without a code belong to no roster row and are left out in the select.
      if (q.OpenSql(" select FlowNo, 傳票日期, 借貸, 金額, 科目 from AcChkr where CoNo = :CoNo and Tp = :Tp "
                    " and FlowNo <> '' ",
                    {db::Value(CurCoNo), db::Value(CurTp)})) {
        for (q.First(); !q.Eof(); q.Next()) {
          const std::string date = q.Fields(1).AsString();
          const double amount = q.Fields(3).AsFloat();
          if (!EntryPasses(date, amount, q.Fields(4).AsString())) continue;
          Sums& s = sums[q.Fields(0).AsString()];
          const bool debit = IsDebit(q.Fields(2).AsString());
          (debit ? s.d : s.c) += amount;
          ++s.count;
          if (periods) {
            if (s.period.empty()) {
              s.period.assign(periods, 0);
              s.periodCount.assign(periods, 0);
            }
            // Finds the last period starting on or before the date. With starts 20240115,
            // 20240201, 20240301 the date 20240215 stops at the third, so k is 1, and the end
            // 20240229 confirms it. An entry outside the periods is skipped here only for the
            // monthly sums; its amount is already in the totals above.
            const auto it = std::upper_bound(starts.begin(), starts.begin() + static_cast<long>(periods), date);
            if (it == starts.begin()) continue;
            const size_t k = static_cast<size_t>(it - starts.begin()) - 1;
            if (date > ends[k]) continue;
            // Rule 0 counts debits up and credits down, rule 1 the reverse, rule 2 adds both. A
            // debit of 300 under rule 1 gives -300.
            const double signedAmount = calc == 2 ? amount : ((debit == (calc == 0)) ? amount : -amount);
            s.period[k] += signedAmount;
            ++s.periodCount[k];
          }
        }
      }
      const std::string error = q.SqlError();
      q.CloseIfOpen();
      // Raised before the transaction starts, so a failed select leaves the old marks as they
      // were.
      if (!error.empty()) throw std::runtime_error(error);
    }

    // The marks go in one batch; what was written before an error stays.
    db::Database& data = *flow.GetDatabase();
    data.StartTransaction();
    guard.OnExit([&data] {
      if (data.InTransaction()) data.Commit();
    });
    // Only rows passing the row criteria are visited. Others keep an old Tag, but they stay hidden
    // afterwards because the reopened filter tests those criteria again as well as the Tag.
    for (flow.First(); !flow.Eof(); flow.Next()) {
      const std::string code = flow.FieldByName("FlowNo").AsString();
      const auto it = sums.find(code);
      // A code needs at least one passing entry, even when no entry criterion was given; a roster
      // row without entries is never a hit.
      bool hit = it != sums.end() && it->second.count > 0;
      // Each period must have an entry and a sum within the bounds. With a lower bound of 1000,
      // months of 1200 and 900 fail on the second. No periods at all means no hit.
      if (hit && PrnFlowByMonMny) {
        if (periods == 0) hit = false;
        for (size_t k = 0; hit && k < periods; ++k) {
          const double m = it->second.period[k];
          if (it->second.periodCount[k] == 0 || (PrnFlowMonMny1 > 0 && m < PrnFlowMonMny1) ||
              (PrnFlowMonMny2 > 0 && m > PrnFlowMonMny2))
            hit = false;
        }
      }
      // Rows that miss get zero amounts and a blank Tag, which wipes what an earlier query wrote
      // there.
      const double d = hit ? it->second.d : 0, c = hit ? it->second.c : 0;
      flow.Edit();
      flow.FieldByName("Tag").SetAsString(hit ? "V" : "");
      flow.FieldByName("Dmny").SetAsFloat(d);
      flow.FieldByName("Cmny").SetAsFloat(c);
      // The same three rules as for the periods, applied to the totals: debit 300 and credit 1000
      // give -700, 700 or 1300.
      flow.FieldByName("金額").SetAsFloat(calc == 0 ? d - c : calc == 1 ? c - d : c + d);
      flow.Post();
      if (hit) ++hits;
      guard.Progress(code + " " + std::to_string(hits));
    }
    data.Commit();
    // The grid shows the hits only.
    flow.Close();
    // Set while the table is closed, so the reopening reads through the filter with the new value;
    // the range on the pair has to be set again after it.
    PrnFlowTagValue = "V";
    flow.Open();
    TDm::RangeOnPair(flow);
  }
  const std::string count = FormatV("符合條件之筆數： %d", {hits});
  if (FlowQryLb) FlowQryLb->setText(QString::fromStdString(count));
  window_->setWindowTitle(QString::fromStdString(count));
  return hits;
}

// Undoes both the local query and an SQL run. Marks and amounts stay in the roster rows; only the
// filters that used them go.
void TFlowPage::Flow_UnQryBnClick() {
  if (!Dm) return;
  if (FlowQry_MultiPcChk) FlowQry_MultiPcChk->setChecked(false);
  // Switches off the entry tests in EntryPasses, so a later caller is not still bound by this
  // query.
  PrnFlowByAcDate = PrnFlowByMny = PrnFlowByAcNo = false;
  PrnFlowTagValue.clear();
  Flow_EditChk->setEnabled(true);
  TsTable& flow = Flow();
  TsTable& entries = Entries();
  // Both tables are closed before their filters are removed and opened again only after that, the
  // roster first.
  flow.Close();
  flow.SetFiltered(false);
  flow.OnFilterRecord = nullptr;
  entries.Close();
  entries.SetFiltered(false);
  entries.OnFilterRecord = nullptr;
  BindPlain();
  OpenOnPair();
  entries.Open();
  Dm->Qry1_.Close();
  Dm->Qry2_.Close();
  Dm->Ds1.SetDataSet(nullptr);
  Dm->Ds2.SetDataSet(nullptr);
  if (FlowQryLb) FlowQryLb->setText(QString::fromUtf8("符合筆數"));
  window_->setWindowTitle("");
}

// Shows the typed statement's rows in the roster grid in place of the table. A refused statement
// returns before any grid is switched over.
int TFlowPage::Flow_RunSqlBnClick() {
  if (!Dm) return -1;
  const std::string text = Flow_QryMo->toPlainText().toStdString();
  TsQuery& q1 = Dm->Qry1_;
  q1.Close();
  q1.UserSql = true;
  q1.SetSQL(text);
  // Only a statement that reads runs here, and on the read-only connection: the engine decides.
  try {
    static_cast<db::Query&>(q1).Prepare();
  } catch (const db::EDatabaseError&) {
    // Only the read-only refusal or a blank text ends here. Any other prepare error goes on to the
    // opening below, where a failure shows as an empty result with a count of 0.
    if (q1.LastError() == db::kOnlyReadsMessage || Trim(text).empty()) {
      ui::Dialogs().Message(" Select only :[" + text + "]");
      return -1;
    }
  }
  // Marks SQL mode until the local query or the restore clears it.
  if (FlowQry_MultiPcChk) FlowQry_MultiPcChk->setChecked(true);
  Dm->Qry2_.Close();
  Dm->Ds1.SetDataSet(&q1);
  Dm->Ds2.SetDataSet(&Dm->Qry2_);
  FlowDg->SetDataSource(&Dm->Ds1);
  FlowDn->SetDataSource(&Dm->Ds1);
  EntriesDg->SetDataSource(&Dm->Ds2);
  window_->setWindowTitle(QString::fromUtf8("唯讀查詢進行中，需要較長時間..."));
  int count = 0;
  try {
    q1.Open();
    window_->setWindowTitle(QString::fromUtf8("計算筆數..."));
    // The count walks the whole result, so the grid is kept from following each step and the
    // cursor then returns to the first row.
    q1.DisableControls();
    for (q1.First(); !q1.Eof(); q1.Next()) ++count;
    q1.First();
    q1.EnableControls();
  } catch (const std::exception&) {
    // An error can come before or after the controls were disabled, so they are enabled again only
    // when they are off.
    if (q1.ControlsDisabled()) q1.EnableControls();
    q1.Close();  // a failing select: an empty result
    count = 0;
  }
  const std::string shown = FormatV("符合條件之筆數： %d", {count});
  if (FlowQryLb) FlowQryLb->setText(QString::fromStdString(shown));
  window_->setWindowTitle(QString::fromStdString(shown));
  return count;
}

// Only writes the statement into the memo, replacing what stood there; nothing is run. A wrong
// date returns false and leaves the memo as it was.
bool TFlowPage::FlowSqlBnClick() {
  std::string d1 = T(PrnFlow_AcDate1Ed), d2 = T(PrnFlow_AcDate2Ed);
  for (auto [text, edit] : {std::pair{&d1, PrnFlow_AcDate1Ed}, std::pair{&d2, PrnFlow_AcDate2Ed}}) {
    if (text->empty()) continue;
    if (!CheckDate(*text, true)) return false;
    edit->setText(QString::fromStdString(*text));
  }
  PrnFlowAcDate1 = d1;
  PrnFlowAcDate2 = d2;
  // The entry dates are stored for the entry test; the statement itself reads Flow alone and
  // carries no date condition.
  PrnFlowByAcDate = !d1.empty() || !d2.empty();
  PrnFlowChkOnly = Flow_PrnChkOnly->isChecked();
  const int op = PrnFlowPrnRg->ItemIndex();
  PrnFlowPrnOp = op >= 0 && op < 4 ? kPrnOps[op] : "=";
  PrnFlowPrnValue = T(PrnFlowPrnEd);
  PrnFlowTp = T(PrnFlowTpEd);
  PrnFlowZcode1 = T(PrnFlowZcode1Ed);
  PrnFlowZcode2 = T(PrnFlowZcode2Ed);
  PrnFlowNo1 = T(PrnFlowNo1Ed);
  PrnFlowNo2 = T(PrnFlowNo2Ed);
  PrnFlowGroups = T(PrnFlowGroupsEd);
  PrnFlowAdrsLen = static_cast<int>(Number(PrnFlow_AdrsLenEd));

  // Values go in as literals with their quotes doubled: the text is for the user to read and run.
  std::string sql = "select * from Flow where CoNo = " + Literal(CurCoNo) + " and Tp = " + Literal(CurTp);
  // The base statement already has a where clause, so each condition can be joined with "and" in
  // any order.
  auto cond = [&sql](const std::string& c) { sql += " and " + c; };
  if (!PrnFlowTp.empty()) cond("FlowTp = " + Literal(PrnFlowTp));
  if (!PrnFlowNo1.empty()) cond("FlowNo >= " + Literal(PrnFlowNo1));
  if (!PrnFlowNo2.empty()) cond("FlowNo <= " + Literal(PrnFlowNo2));
  if (!PrnFlowZcode1.empty()) cond("Zcode >= " + Literal(PrnFlowZcode1));
  if (!PrnFlowZcode2.empty()) cond("Zcode <= " + Literal(PrnFlowZcode2));
  if (PrnFlowChkOnly) cond("Chk = 'T'");
  // The operator goes in without quotes; it can only be one of the four in kPrnOps.
  if (!PrnFlowPrnValue.empty()) cond("列印 " + PrnFlowPrnOp + " " + Literal(PrnFlowPrnValue));
  // Matches the text anywhere in Groups: A1 becomes like '%A1%'. A % or _ typed by the user acts
  // as a wildcard.
  if (!PrnFlowGroups.empty()) cond("Groups like " + Literal("%" + PrnFlowGroups + "%"));
  sql += " order by FlowNo";
  Flow_QryMo->setPlainText(QString::fromStdString(sql));
  return true;
}

}  // namespace roster
