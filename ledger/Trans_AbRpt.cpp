// The comparative income statement page 比較損益表 (ArepTs2): up to nine departments of
// the chart side by side for one year-month in the work table AbrptTmp, with a total
// column; the table stays editable in the grid and prints on wide paper (CbRep).
#include <QHBoxLayout>
#include <QPushButton>

#include <array>
#include <map>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PriDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/CbRep.h"

using namespace transui;

namespace {

// The account groups of the statement in their order: revenue, cost, expenses, other
// income, other expenses.
constexpr char kGroups[] = {'4', '5', '6', '8', '9'};
// Gives an account's position in kGroups by its first digit: '6' gives 2, while '1' or '7' gives
// -1. The position also indexes longest, base, count and sums in AbRpt_DataBnClick, so kGroups and
// those arrays keep one order.
int GroupIndex(char digit) {
  for (int i = 0; i < 5; ++i)
    if (kGroups[i] == digit) return i;
  return -1;
}

// Slot 0 stays unused so that the index equals the field suffix. The has flags tell a stored 0
// from no amount: the save loop writes flagged values and leaves the other fields as Append made
// them.
struct Row {
  std::array<std::string, 11> acNo, name;  // by column 1 … 10
  std::array<double, 11> mny{}, pcnt{};
  std::array<bool, 11> hasMny{}, hasPcnt{};
};

// A zero base gives 0 instead of a division by zero, which happens for a column without revenue. A
// part of 250 in a whole of 1000 gives 25.
double Percent(double part, double whole) { return whole == 0 ? 0 : RoundDecimals(part * 100 / whole, 2); }

}  // namespace

void TTransForm::BuildAbRptPage() {
  QWidget* page = Page("ArepTs2");
  auto* lay = PageLayout(page);
  auto* top = new QHBoxLayout;
  lay->addLayout(top);
  AbRpt_TpRg = new TsRadioGroup("", {"月結額", "年度累計"}, page, 2);
  AbRpt_TpRg->setObjectName("AbRpt_TpRg");
  AbRpt_TpRg->SetItemIndex(0);
  top->addWidget(AbRpt_TpRg);
  top->addWidget(Label(page, "指定年月"));
  AbRpt_YmEd = Edit(page, "AbRpt_YmEd", 70);
  top->addWidget(AbRpt_YmEd);
  AbRpt_DataBn = NamedButton(page, "AbRpt_DataBn", "取得資料");
  AbRpt_PrnBn = NamedButton(page, "AbRpt_PrnBn", "列印");
  top->addWidget(AbRpt_DataBn);
  top->addWidget(AbRpt_PrnBn);
  AbRptTmpDn = new TsDbNavigator(page);
  AbRptTmpDn->setObjectName("AbRptTmpDn");
  for (auto b : {TsDbNavigator::nbFirst, TsDbNavigator::nbPrior, TsDbNavigator::nbNext, TsDbNavigator::nbLast,
                 TsDbNavigator::nbEdit, TsDbNavigator::nbRefresh})
    if (QPushButton* p = AbRptTmpDn->ButtonAt(b)) p->setVisible(false);
  top->addWidget(AbRptTmpDn);
  top->addStretch(1);
  AbRptTmpDg = Grid(page, "AbRptTmpDg");
  lay->addWidget(AbRptTmpDg, 1);
  std::vector<TsDbColumn> columns;
  auto add = [&](const std::string& field, int width) {
    TsDbColumn c;
    c.FieldName = c.TitleCaption = field;
    c.Width = width;
    columns.push_back(c);
  };
  // The field names are built from a column number here and again when AbRpt_DataBnClick saves, so
  // both places change together. Number 10 is the total column and is shown first, ahead of 1 to
  // 9.
  add(FldSeqNo, 40);
  add("科目名稱10", 120);
  add(FldMny + "10", 80);
  add("比率10", 50);
  for (int n = 1; n <= 9; ++n) {
    add("科目" + std::to_string(n), 50);
    add("科目名稱" + std::to_string(n), 110);
    add(FldMny + std::to_string(n), 80);
    add("比率" + std::to_string(n), 50);
  }
  add("格式10", 50);
  AbRptTmpDg->SetColumns(columns);
  if (PriDm) {
    AbRptTmpDg->SetDataSource(&PriDm->abRptTmpDs);
    AbRptTmpDn->SetDataSource(&PriDm->abRptTmpDs);
  }
  OnKeyPress(AbRpt_YmEd, [this](int k) { AbRpt_YmEdKeyDown(k); });
  connect(AbRpt_DataBn, &QPushButton::clicked, this, [this] { AbRpt_DataBnClick(); });
  connect(AbRpt_PrnBn, &QPushButton::clicked, this, [this] { AbRpt_PrnBnClick(); });
}

void TTransForm::AbRpt_YmEdKeyDown(int key) {
  if (key != Qt::Key_Return) return;
  std::string ym = AbRpt_YmEd->text().toStdString();
  if (CheckYearMonth(ym, true)) AbRpt_YmEd->setText(QString::fromStdString(ym));
}

// Shared by the data and print buttons, so both check the month alike. On false, ym may already
// hold the typed text, but label is untouched.
bool TTransForm::AbRptPeriod(std::string& ym, std::string& label) {
  ym = AbRpt_YmEd->text().toStdString();
  // The comparison is on text: an empty box or one or two blanks sort below three blanks and end
  // here, before CheckYearMonth is called.
  if (!(ym >= "   ") || !CheckYearMonth(ym, true)) return false;
  AbRpt_YmEd->setText(QString::fromStdString(ym));
  const std::string y = ym.substr(0, 4), m = ym.size() >= 6 ? ym.substr(4, 2) : std::string();
  label = AbRpt_TpRg->ItemIndex() == 1 ? y + " 年  01 月 至 " + m + " 月 " + " 年度累計 比較損益表"
                                       : y + " 年 " + m + " 月 " + "比較損益表";
  return true;
}

// Works in memory first: balances and accounts are read, row numbers laid out, and summary rows
// and totals computed. The work table is emptied and filled only after that.
void TTransForm::AbRpt_DataBnClick() {
  if (!AcDm || !PriDm) return;
  std::string ym, label;
  if (!AbRptPeriod(ym, label)) return;
  const bool yearToDate = AbRpt_TpRg->ItemIndex() == 1;

  // The month balances of the period, then the departments' accounts.
  std::map<std::string, double> balance;
  TsQuery q(AcDm->Data());
  if (q.OpenSql("select " + FldAcNo + ", " + (yearToDate ? FldRmny : FldMonRmny) +
                    " from Rmny where CoNo = :Cono and Tp = :Tp and " + FldYm + " = :Ym",
                {db::Value(CurCoNo), db::Value(CurTp), db::Value(ym)}))
    for (q.First(); !q.Eof(); q.Next()) balance[q.Fields(0).AsString()] = q.Fields(1).AsFloat();
  // The group is -2 until the first character has passed the digit test, -1 for a digit outside
  // kGroups, and 0 to 4 otherwise. Both negative values keep the account out of the rows.
  struct Account {
    std::string acNo, name;
    int group;
  };
  std::array<std::vector<Account>, 10> deps;  // by department 1 … 9
  // The list of single digits keeps the department index within 1 to 9 for deps. The order by
  // account number decides which account is the k-th of its group.
  if (q.OpenSql("select " + FldAcNo + ", " + FldAcName + ", DepNo from Ano where CoNo = :Cono and Tp = :Tp and DepNo in "
                    "('1','2','3','4','5','6','7','8','9') order by DepNo, " + FldAcNo,
                {db::Value(CurCoNo), db::Value(CurTp)}))
    for (q.First(); !q.Eof(); q.Next()) {
      const std::string acNo = q.Fields(0).AsString(), name = q.Fields(1).AsString();
      const int dep = q.Fields(2).AsString()[0] - '0';
      // Stored before the code is checked, so a department whose accounts are all rejected still
      // takes a column.
      deps[dep].push_back({acNo, name, -2});
      const char first = acNo.empty() ? ' ' : acNo[0];
      if (first < '0' || first > '9') {
        const std::string msg = "請檢查 會計科目 [ " + acNo + " ] [ " + name + " ] 首碼不可為空白或文字";
        AddMsg(msg);
        ui::Dialogs().Message(msg);
        continue;
      }
      deps[dep].back().group = GroupIndex(first);
    }
  q.Close();

  // Columns: departments with accounts, in number order. Each group's rows start after the
  // longest run of the groups before it, so the k-th account of a group shares its row.
  std::vector<int> cols;
  // If one department has three revenue accounts and another has five, longest[0] becomes 5. The
  // count starts again for each department.
  std::array<int, 5> longest{};
  for (int d = 1; d <= 9; ++d) {
    if (deps[d].empty()) continue;
    cols.push_back(d);
    std::array<int, 5> count{};
    for (const Account& a : deps[d])
      if (a.group >= 0) longest[a.group] = std::max(longest[a.group], ++count[a.group]);
  }
  std::array<int, 5> base{};
  // Rows 1 to 9 are the summary and 10 is left out, so details start at 11. With longest 5, 2 and
  // 4 the first groups start at 11, 16 and 18.
  for (int g = 0, next = 11; g < 5; ++g) base[g] = next, next += longest[g];

  std::map<int, Row> rows;
  for (int i = 1; i <= 9; ++i) rows[i];
  std::array<std::array<double, 5>, 11> sums{};  // by column, by group
  for (size_t c = 0; c < cols.size(); ++c) {
    // Columns are packed: when only departments 2 and 5 have accounts, they become columns 1 and
    // 2.
    const int col = static_cast<int>(c) + 1;
    std::array<int, 5> count{};
    for (const Account& a : deps[cols[c]]) {
      if (a.group < 0) continue;
      // The count advances before the balance is looked up. An account without a balance leaves
      // its cell blank but keeps its place, so the accounts below it do not move up.
      const int seq = base[a.group] + count[a.group]++;
      Row& r = rows[seq];
      auto it = balance.find(a.acNo);
      if (it == balance.end()) continue;
      sums[col][a.group] += it->second;
      r.mny[col] = it->second, r.hasMny[col] = true;
      r.acNo[col] = a.acNo;
      r.name[col] = a.name;
    }
  }
  static const char* const captions[] = {"營業收入", "營業成本", "營業毛利", "營業費用", "淨利", "營業外收入",
                                         "營業外支出", "稅前盈餘", ""};
  for (int col = 1; col <= 9; ++col) {
    // With R 1000, C 600, E 250, I 30 and X 10 the rows show gross 400, net 150 and pre-tax 170,
    // and their percentages of R are 40, 15 and 17.
    const double R = sums[col][0], C = sums[col][1], E = sums[col][2], I = sums[col][3], X = sums[col][4];
    const double amount[] = {R, C, R - C, E, R - C - E, I, X, R - C - E + I - X};
    const bool percent[] = {false, true, true, true, true, false, false, true};
    for (int i = 1; i <= 9; ++i) {
      Row& r = rows[i];
      r.name[col] = captions[i - 1];
      if (i == 9) continue;
      r.mny[col] = amount[i - 1], r.hasMny[col] = true;
      if (percent[i - 1]) r.pcnt[col] = Percent(amount[i - 1], R), r.hasPcnt[col] = true;
    }
  }
  double T = 0;
  // The map runs in row order, so row 1 sets T before rows 2 to 8 divide by it.
  for (auto& [seq, r] : rows) {
    double total = 0;
    for (int col = 1; col <= 9; ++col) total += r.mny[col];
    // The total column borrows its name from column 1, cut at the first hyphen. Where column 1 is
    // blank, the name stays blank too.
    const size_t dash = r.name[1].find('-');
    r.name[10] = dash == std::string::npos ? r.name[1] : r.name[1].substr(0, dash);
    r.mny[10] = total, r.hasMny[10] = true;
    if (seq == 1) T = total;
    if (seq >= 2 && seq <= 8) r.pcnt[10] = Percent(total, T), r.hasPcnt[10] = true;
  }

  TsTable& t = PriDm->abRptTmp_;
  // The grid is detached while rows are appended, so both the error path and the normal end must
  // switch the source on again.
  PriDm->abRptTmpDs.SetEnabled(false);
  try {
    t.Close();
    // The delete has no company condition: the table holds one statement at a time, and edits made
    // in the grid are lost when data is fetched again.
    PriDm->Q_.RunSql(" delete from AbrptTmp ");
    t.SetIndexFieldNames(FldSeqNo);
    t.Open();
    for (const auto& [seq, r] : rows) {
      t.Append();
      t.FieldByName(FldSeqNo).SetAsInteger(seq);
      for (int col = 1; col <= 10; ++col) {
        const std::string n = std::to_string(col);
        if (!r.acNo[col].empty()) t.FieldByName("科目" + n).SetAsString(r.acNo[col]);
        if (!r.name[col].empty()) t.FieldByName("科目名稱" + n).SetAsString(r.name[col]);
        if (r.hasMny[col]) t.FieldByName(FldMny + n).SetAsFloat(r.mny[col]);
        if (r.hasPcnt[col]) t.FieldByName("比率" + n).SetAsFloat(r.pcnt[col]);
      }
      t.Post();
    }
    t.First();
  } catch (const std::exception& e) {
    PriDm->abRptTmpDs.SetEnabled(true);
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  PriDm->abRptTmpDs.SetEnabled(true);
}

// Prints the table as it was last filled or edited, without computing it again; only the heading
// is taken from the controls.
void TTransForm::AbRpt_PrnBnClick() {
  if (!PriDm) return;
  printing::TCbRepOptions o;
  std::string ym;
  if (!AbRptPeriod(ym, o.period)) return;
  for (int n = 0; n < printing::TCbRep::kColumns; ++n)
    o.captions[n] = BaseDm ? BaseDm->Inif.ReadString("Init", "CbRep_Lb" + std::to_string(n + 1), "") : "";
  TsTable& t = PriDm->abRptTmp_;
  t.OpenIfClosed();
  t.First();
  CbRep = std::make_shared<printing::TCbRep>(t, o);
  const printing::UsingRepHost host(this);
  // The report moves the table's cursor, so the grid is held still meanwhile and released on both
  // ways out.
  t.DisableControls();
  try {
    CbRep->PrintOrPreview(this);
  } catch (const std::exception& e) {
    t.EnableControls();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  t.First();
  t.EnableControls();
}
