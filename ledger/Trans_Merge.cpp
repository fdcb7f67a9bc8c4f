// 工具 › 合併: the entries of a date range of a branch (a folder of its own whose database is
// chosen) are copied into the current pair, each branch voucher becoming a local voucher
// numbered after the local ones of its date and month, every copy carrying its origin
// (OrgCoNo, OrgTp, OrgAcDate, OrgAcDayNo, OrgAcItemNo). A merge first deletes the earlier
// copies of that origin and range in the current pair, so merging again replaces them; the
// delete and the copies are one transaction, so a merge that fails leaves the earlier copy.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <filesystem>
#include <map>

#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace {

// The text comes back trimmed. A missing field and a blank one both give an empty string, so
// callers cannot tell them apart.
std::string EdText(QWidget* w, const char* name) {
  auto* e = w->findChild<QLineEdit*>(name);
  return e ? Trim(e->text().toStdString()) : std::string();
}

// The merge's date range from two fields: a blank lower date means no lower bound, an upper
// one shorter than 3 characters "z"; others checked and written back normalised.
bool MergeRange(QWidget* w, const char* lowerName, const char* upperName, std::string& lower, std::string& upper) {
  lower = EdText(w, lowerName);
  upper = EdText(w, upperName);
  if (!lower.empty() && !CheckDate(lower, true)) return false;
  // "z" sorts after digits, so as the upper end of a text range it leaves the dates open above. It
  // is also written back to the field, and a second pass reads that one character as shorter than
  // 3 and yields "z" again.
  if (upper.size() < 3)
    upper = "z";
  else if (!CheckDate(upper, true))
    return false;
  // The fields change only once both ends have passed, so a rejected date leaves the user's typing
  // as it was. Both names must belong to existing fields, because the lookups are used unchecked
  // here.
  w->findChild<QLineEdit*>(lowerName)->setText(QString::fromStdString(lower));
  w->findChild<QLineEdit*>(upperName)->setText(QString::fromStdString(upper));
  return true;
}

// The column order is a contract with the SetRange calls: they give company, Tp and then date by
// position. The first two are held equal at both ends, which lets the third act as a real from-to
// range.
std::string EntryIndex() { return "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo; }

// RunSql and OpenSql report failure by their return value. Throwing this turns such a failure into
// the same path as a failed Post, ending in the one catch of MergeBranchRange that rolls back.
struct MergeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

// The left half shows entries of the current pair and the right half those of the branch. The
// click handlers find most of these widgets again with findChild, so the object names set here
// must stay equal to the names used there.
void TTransForm::BuildMergePage() {
  QWidget* page = ToolsSubPage(Page("ToolsTs"), "CombTs", "合併");
  auto* lay = new QHBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);
  auto dateRow = [](QWidget* box, QGridLayout* g, int row, const char* e1, const char* e2) {
    auto* h = new QHBoxLayout;
    h->addWidget(Label(box, "起訖日期"));
    for (const char* n : {e1, e2}) {
      auto* e = new QLineEdit(box);
      e->setObjectName(n);
      e->setFixedWidth(90);
      h->addWidget(e);
    }
    h->addStretch(1);
    g->addLayout(h, row, 0);
  };
  // Both grids take the same columns, so a copied entry can be compared with its source side by
  // side. The origin columns come last.
  auto columns = [] {
    std::vector<TsDbColumn> out;
    for (const std::string& f : {FldAcDate, FldAcDayNo, FldAcItemNo, FldAcNo, FldDrCr, FldMny, FldNote, FldDepNo,
                                 std::string("OrgCoNo"), std::string("OrgTp"), std::string("OrgAcDate"),
                                 std::string("OrgAcDayNo"), std::string("OrgAcItemNo")}) {
      TsDbColumn c;
      c.FieldName = c.TitleCaption = f;
      // Date columns are recognised by name alone: one containing 日期 or ending in "Date", such as
      // OrgAcDate, gets width 80, while OrgAcDayNo keeps the default.
      if (f.find("日期") != std::string::npos || f.ends_with("Date")) c.Width = 80;
      FitTitle(c);
      out.push_back(c);
    }
    return out;
  };

  // Left: the data folder.
  auto* left = new QGroupBox(QString::fromUtf8("合併帳"), page);
  auto* lg = new QGridLayout(left);
  auto* sumPath = new QLabel(left);
  sumPath->setObjectName("CombSum_PathLb");
  lg->addWidget(sumPath, 0, 0);
  dateRow(left, lg, 1, "CombSum_AcDate1Ed", "CombSum_AcDate2Ed");
  auto* lb = new QHBoxLayout;
  auto* sOpen = NamedButton(left, "CombSum_OpenBn", "開啟");
  auto* sClose = NamedButton(left, "CombSum_CloseBn", "關閉");
  auto* sRange = NamedButton(left, "CombSum_RangeBn", "查看");
  auto* sCount = new QLabel("0", left);
  sCount->setObjectName("CombSum_CountLb");
  for (QWidget* w : {static_cast<QWidget*>(sOpen), static_cast<QWidget*>(sClose), static_cast<QWidget*>(sRange),
                     static_cast<QWidget*>(sCount)})
    lb->addWidget(w);
  lb->addStretch(1);
  lg->addLayout(lb, 2, 0);
  auto* sumDg = Grid(left, "CombSum_AcChkrDg");
  sumDg->ReadOnly = true;
  sumDg->SetColumns(columns());
  sumDg->setMinimumWidth(120);
  lg->addWidget(sumDg, 3, 0);
  lg->setRowStretch(3, 1);
  lay->addWidget(left, 1);

  // Right: the branch.
  auto* right = new QGroupBox(QString::fromUtf8("分公司"), page);
  auto* rg = new QGridLayout(right);
  auto* brPath = new QLabel(QString::fromUtf8("分公司路徑"), right);
  brPath->setObjectName("CombBranch_PathLb");
  rg->addWidget(brPath, 0, 0);
  auto* co = new QHBoxLayout;
  co->addWidget(Label(right, "公司編號"));
  auto* coEd = new QLineEdit("1", right);
  coEd->setObjectName("CombBranch_CoNoEd");
  coEd->setFixedWidth(50);
  co->addWidget(coEd);
  co->addWidget(Label(right, "帳別"));
  auto* tpEd = new QLineEdit("A", right);
  tpEd->setObjectName("CombBranch_TpEd");
  tpEd->setFixedWidth(50);
  co->addWidget(tpEd);
  auto* msgChk = new QCheckBox(QString::fromUtf8("顯示訊息"), right);
  msgChk->setObjectName("CombBranch_MsgChk");
  co->addWidget(msgChk);
  co->addStretch(1);
  rg->addLayout(co, 1, 0);
  dateRow(right, rg, 2, "CombBranch_AcDate1Ed", "CombBranch_AcDate2Ed");
  auto* rb = new QHBoxLayout;
  auto* bPath = NamedButton(right, "CombBranch_PathBn", "選擇");
  auto* bOpen = NamedButton(right, "CombBranch_OpenBn", "開啟");
  auto* bClose = NamedButton(right, "CombBranch_CloseBn", "關閉");
  auto* bRange = NamedButton(right, "CombBranch_RangeBn", "查看");
  auto* bCopy = NamedButton(right, "CombBranch_CopyToSumBn", "<< 範圍匯入");
  auto* bCount = new QLabel("0", right);
  bCount->setObjectName("CombBranch_CountLb");
  for (QWidget* w : std::initializer_list<QWidget*>{bPath, bOpen, bClose, bRange, bCopy, bCount}) rb->addWidget(w);
  rb->addStretch(1);
  rg->addLayout(rb, 3, 0);
  auto* brDg = Grid(right, "CombBranch_AcChkrDg");
  brDg->ReadOnly = true;
  brDg->SetColumns(columns());
  brDg->setMinimumWidth(120);
  rg->addWidget(brDg, 4, 0);
  CombMo = new QPlainTextEdit(right);
  CombMo->setObjectName("CombMo");
  rg->addWidget(CombMo, 5, 0);
  rg->setRowStretch(4, 3);
  rg->setRowStretch(5, 1);
  lay->addWidget(right, 1);
  // With an ignored horizontal size hint, a long path cannot widen its half of the page.
  for (QLabel* l : {sumPath, brPath}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  // The page can be built before BaseDm exists. The grids then have no source, and the handlers
  // that need data return early.
  if (BaseDm) {
    sumDg->SetDataSource(&BaseDm->CombSumDs);
    brDg->SetDataSource(&BaseDm->CombBranchDs);
  }
  connect(sOpen, &QPushButton::clicked, this, [this] { CombSum_OpenBnClick(); });
  connect(sClose, &QPushButton::clicked, this, [this] { CombSum_CloseBnClick(); });
  connect(sRange, &QPushButton::clicked, this, [this] { CombSum_RangeBnClick(); });
  connect(bPath, &QPushButton::clicked, this, [this] { CombBranch_PathBnClick(); });
  connect(bOpen, &QPushButton::clicked, this, [this] { CombBranch_OpenBnClick(); });
  connect(bClose, &QPushButton::clicked, this, [this] { CombBranch_CloseBnClick(); });
  // View and import share one handler and differ only in the button passed along. An import
  // therefore applies the range shown on screen before it copies anything.
  connect(bRange, &QPushButton::clicked, this, [this, bRange] { CombBranch_RangeBnClick(bRange); });
  connect(bCopy, &QPushButton::clicked, this, [this, bCopy] { CombBranch_RangeBnClick(bCopy); });
}

void TTransForm::CombSum_OpenBnClick() {
  if (!BaseDm) return;
  CombMo->appendPlainText(QString::fromUtf8("合併帳路徑：") + findChild<QLabel*>("CombSum_PathLb")->text());
  TsTable& t = BaseDm->CombSum_;
  try {
    t.Close();
    t.SetIndexFieldNames(EntryIndex());
    t.Open();
    // Equal values at both ends, with no date given, select all dates of the current pair.
    t.SetRange({db::Value(CurCoNo), db::Value(CurTp)}, {db::Value(CurCoNo), db::Value(CurTp)});
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::CombSum_RangeBnClick() {
  if (!BaseDm) return;
  std::string lower, upper;
  if (!MergeRange(this, "CombSum_AcDate1Ed", "CombSum_AcDate2Ed", lower, upper)) return;
  TsTable& t = BaseDm->CombSum_;
  // CombSum_OpenBnClick shows its own error and does not throw, so whether it worked can only be
  // seen by testing Active again.
  if (!t.Active()) CombSum_OpenBnClick();
  if (!t.Active()) return;
  t.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(lower)}, {db::Value(CurCoNo), db::Value(CurTp), db::Value(upper)});
  findChild<QLabel*>("CombSum_CountLb")->setText(QString::number(t.RecordCount()));
}

void TTransForm::CombSum_CloseBnClick() {
  // The memo goes to the log before the table closes; a later branch range starts by clearing it.
  WriteLog(CombMo->toPlainText().toStdString());
  if (BaseDm) BaseDm->CombSum_.Close();
}

void TTransForm::CombBranch_PathBnClick() {
  auto* path = findChild<QLabel*>("CombBranch_PathLb");
  // The dialog starts in the folder of the path now shown. A cancelled dialog leaves the label,
  // and so the chosen branch, unchanged.
  const auto file = ui::Dialogs().OpenFile("分公司路徑", QFileInfo(path->text()).absolutePath().toStdString(),
                                           std::string("Quillon (") + db::Database::kFileName + ")");
  if (file) path->setText(QString::fromStdString(*file));
}

void TTransForm::CombBranch_OpenBnClick() {
  if (!BaseDm) return;
  const std::string file = findChild<QLabel*>("CombBranch_PathLb")->text().toStdString();
  CombMo->appendPlainText(QString::fromStdString("合併 分公司：" + file));
  CombMo->appendPlainText(
      QString::fromStdString("sn_comb.NetFileDir = " + std::filesystem::path(file).parent_path().string()));
  TsTable& t = BaseDm->CombBranch_;
  // The table is closed before its connection is pointed at another file. If connecting fails, the
  // method leaves with the table closed, which CombBranch_RangeBnClick detects through Active.
  t.Close();
  if (!ConnectFolderDb(BaseDm->sn_comb, BaseDm->dbm_comb, file, CombMo)) return;
  try {
    // The branch is only a source: a merge reads its entries and writes to the current pair.
    t.ReadOnly = true;
    t.SetIndexFieldNames(EntryIndex());
    t.Open();
  } catch (const std::exception& e) {
    CombMo->appendPlainText(QString::fromStdString(e.what()));
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TTransForm::CombBranch_CloseBnClick() {
  // Only the table is closed here; the sn_comb connection is left as it is, unlike at the end of
  // CoBranch_CombBnClick.
  if (BaseDm) BaseDm->CombBranch_.Close();
}

// This applies the date range to the branch table and shows the count. For the import button it
// then goes on to the copy, which relies on that range still being set.
void TTransForm::CombBranch_RangeBnClick(QObject* sender) {
  if (!BaseDm) return;
  CombMo->clear();
  std::string lower, upper;
  if (!MergeRange(this, "CombBranch_AcDate1Ed", "CombBranch_AcDate2Ed", lower, upper)) return;
  TsTable& t = BaseDm->CombBranch_;
  // A table that is already open is kept, and only the range changes. The path label is read in
  // CombBranch_OpenBnClick alone.
  if (!t.Active()) CombBranch_OpenBnClick();
  if (!t.Active()) return;
  const std::string co = EdText(this, "CombBranch_CoNoEd"), tp = EdText(this, "CombBranch_TpEd");
  t.SetRange({db::Value(co), db::Value(tp), db::Value(lower)}, {db::Value(co), db::Value(tp), db::Value(upper)});
  findChild<QLabel*>("CombBranch_CountLb")->setText(QString::number(t.RecordCount()));
  if (sender && sender->objectName() == "CombBranch_CopyToSumBn") ImportBranchRange();
}

// CombBranch_RangeBnClick must have run first: it opens the table, sets the range and writes the
// normalised dates back to the fields read here.
void TTransForm::ImportBranchRange() {
  // The fields as the range wrote them back (a date keeps its leading blank).
  auto raw = [this](const char* name) { return findChild<QLineEdit*>(name)->text().toStdString(); };
  const std::string lower = raw("CombBranch_AcDate1Ed"), upper = raw("CombBranch_AcDate2Ed");
  const std::string ask = Format("<-- 匯入到左邊 %s ~ %s ", lower, upper);
  // The same question must be accepted twice, since the import deletes earlier copies. One refusal
  // ends it before anything is touched.
  if (!ui::Dialogs().Confirm(ask) || !ui::Dialogs().Confirm(ask)) return;
  const bool showMsg = findChild<QCheckBox*>("CombBranch_MsgChk")->isChecked();
  auto log = [this](const std::string& s) { CombMo->appendPlainText(QString::fromStdString(s)); };
  if (showMsg) {
    log(ask);
    WriteLog(ask);
  }
  std::string error;
  {
    TJobGuard guard(this, "合併");
    if (!guard.Started()) return;
    // The branch grid is detached while the merge moves through its table, so it does not follow
    // each row. The exit action attaches it again.
    BaseDm->CombBranchDs.SetEnabled(false);
    guard.OnExit([] { BaseDm->CombBranchDs.SetEnabled(true); });
    MergeBranchRange(BaseDm->CombBranch_, EdText(this, "CombBranch_CoNoEd"), EdText(this, "CombBranch_TpEd"), lower,
                     upper, showMsg, log);
  }
  // This stands outside the guard's block, so the refresh comes after the guard has ended and its
  // exit action has run.
  if (BaseDm->CombSum_.Active()) BaseDm->CombSum_.Refresh();
}

// The caller must already have limited branch to brCo, brTp and lower to upper. The loop copies
// whatever the table yields, while the parameters steer the delete and the origin stamp, so a
// mismatch would delete one set and copy another. An empty range still deletes the earlier copies
// and succeeds. On failure the error is logged, the transaction is rolled back and false is
// returned.
bool TTransForm::MergeBranchRange(TsTable& branch, const std::string& brCo, const std::string& brTp,
                                  const std::string& lower, const std::string& upper, bool showMsg,
                                  const std::function<void(const std::string&)>& log,
                                  const std::function<void(long left)>& countDown) {
  TBaseDm& b = *BaseDm;
  db::Database& data = b.dbm;
  TsQuery& q = b.CombSumQ_;
  TsTable& sum = b.CombSum_;
  auto say = [&](const std::string& s) {
    if (showMsg) log(s);
  };
  // The current pair is part of the condition, so copies of the same branch held under another
  // pair stay. Entries without an origin do not match either.
  const std::string origin =
      " where CoNo = :Co and Tp = :Tp and OrgCoNo = :OC and OrgTp = :OT and OrgAcDate >= :D1 and OrgAcDate <= :D2";
  const std::vector<db::Value> originParams = {db::Value(CurCoNo), db::Value(CurTp), db::Value(brCo),
                                               db::Value(brTp),    db::Value(lower),  db::Value(upper)};
  // Highest day number of a date and month number of a year-month in the pair, read once
  // each and counted on in memory.
  std::map<std::string, int64_t> dayNos, monNos;
  // The result is a reference into the cache, so the caller's ++ both takes the next number and
  // remembers it. With 7 as the highest, the first new voucher gets 8, and the next one of that
  // date gets 9 without another query. Both caches are first filled after the delete, so numbers
  // of removed copies do not count.
  auto highest = [&](std::map<std::string, int64_t>& cache, const std::string& field, const std::string& where,
                     const std::string& value) -> int64_t& {
    auto it = cache.find(value);
    if (it != cache.end()) return it->second;
    int64_t n = 0;
    if (q.OpenSql("select max(" + field + ") from Ac where CoNo = :Co and Tp = :Tp and " + where + " = :V",
                  {db::Value(CurCoNo), db::Value(CurTp), db::Value(value)}))
      n = q.Fields(0).AsInteger();
    else if (!q.SqlError().empty())
      throw MergeError(q.SqlError());
    q.Close();
    return cache[value] = n;
  };
  // Local voucher of each branch voucher copied in this run: day number, month number.
  std::map<std::pair<std::string, int64_t>, std::pair<int64_t, int64_t>> made;
  // This is only the figure for the countdown; the loop itself ends on Eof.
  long left = branch.Active() ? branch.RecordCount() : 0;
  bool ok = true;
  // The local grid reads its rows again once, after the run, not after every copy.
  b.CombSumDs.SetEnabled(false);
  data.StartTransaction();
  try {
    // Vouchers (Ac) and their entries (AcChkr) both carry the origin fields, so one condition
    // clears both. Leaving either out would keep old rows beside the new copies.
    for (const char* t : {"Ac", "AcChkr"}) {
      const std::string sql = std::string("delete from ") + t + origin;
      if (showMsg) WriteLog(sql);
      say(sql);
      if (!q.RunSql(sql, originParams)) throw MergeError(q.SqlError());
    }
    if (!sum.Active()) {
      sum.SetIndexFieldNames(EntryIndex());
      sum.Open();
    }
    // The delete went through SQL and not through this table, so its rows are read again before
    // anything is appended.
    sum.Refresh();
    RefreshToday();
    for (branch.First(); !branch.Eof(); branch.Next()) {
      const std::string date = branch.FieldByName(FldAcDate).AsString();
      const int64_t dayNo = branch.FieldByName(FldAcDayNo).AsInteger();
      const int64_t itemNo = branch.FieldByName(FldAcItemNo).AsInteger();
      // CheckDate gets a copy, so date keeps the exact text stored in the branch; it serves as
      // key, as voucher date and as OrgAcDate. If the check fails, the year-month is the first 6
      // characters: "12345678" gives "123456", and a shorter text is taken whole.
      std::string checked = date, ym;
      if (!CheckDate(checked, ym, false)) ym = date.substr(0, std::min<size_t>(6, date.size()));
      int64_t localDay = 0, monNo = 0;
      // The first entry of a branch voucher creates the local voucher and later ones find it here.
      // If branch voucher 3 of a date became local 8, its second entry is also filed under 8.
      // Looking up by key means the entries need not be adjacent.
      auto found = made.find({date, dayNo});
      if (found != made.end()) {
        std::tie(localDay, monNo) = found->second;
        say(Format("(2) found Ac : [%s][%s][%s][%d]  with Org:[%s][%s][%s][%d]", CurCoNo, CurTp, date, localDay, brCo,
                   brTp, date, dayNo));
      } else {
        say(Format("(1) Need-NewAc : not found : [%s][%s] with Org:[%s][%s][%s][%d]", CurCoNo, CurTp, brCo, brTp, date,
                   dayNo));
        // Two separate sequences advance for each new voucher: one within the date, one within the
        // year-month. They are taken only in this branch, so a voucher with five entries uses one
        // number of each.
        localDay = ++highest(dayNos, FldAcDayNo, FldAcDate, date);
        monNo = ++highest(monNos, FldAcMonNo, FldAcYm, ym);
        const std::string line = Format("[%s][%s][%s][%d] YmNo[%d]  Org:[%s][%s][%s][%d]", CurCoNo, CurTp, date, localDay,
                                        monNo, brCo, brTp, date, dayNo);
        say("(3) create New Ac : " + line);
        // The voucher takes its DepNo and note from the first of its entries met in index order.
        // There is no OrgAcItemNo, as that belongs to single entries. The values follow the column
        // list by position, so a column added to one must be added to the others at the same
        // place.
        if (!q.RunSql("insert into Ac (CoNo, Tp, DepNo, " + FldAcDate + ", " + FldAcDayNo + ", " + FldAcYm + ", " +
                          FldAcMonNo + ", " + FldInputDate + ", " + FldInputTime + ", " + FldNote +
                          ", OrgCoNo, OrgTp, OrgAcDate, OrgAcDayNo) values (:Co, :Tp, :Dep, :D, :N, :Ym, :M, :ID, :IT, "
                          ":Note, :OC, :OT, :OD, :ON)",
                      {db::Value(CurCoNo), db::Value(CurTp), branch.FieldByName(FldDepNo).GetValue(), db::Value(date),
                       db::Value(localDay), db::Value(ym), db::Value(monNo), db::Value(TodayYmd), db::Value(NowHms),
                       branch.FieldByName(FldNote).GetValue(), db::Value(brCo), db::Value(brTp), db::Value(date),
                       db::Value(dayNo)}))
          throw MergeError("(4) Err : create New Ac : " + line + "\n" + q.SqlError());
        // The pair is remembered only after the insert succeeded, so later entries never refer to
        // a voucher that was not written.
        made[{date, dayNo}] = {localDay, monNo};
      }
      const std::string line = Format("[%s][%s][%s][%d][%d] YmNo:[%d]  Org:[%s][%s][%s][%d][%d]", CurCoNo, CurTp, date,
                                      localDay, itemNo, monNo, brCo, brTp, date, dayNo, itemNo);
      say("(5) create New AcChkr : " + line);
      try {
        sum.Append();
        // Fields are matched by name, so a branch column unknown to the local table is skipped.
        // Date and item number arrive through this loop and are kept.
        for (int i = 0; i < branch.FieldCount(); ++i)
          if (db::Field* f = sum.FindField(branch.Fields(i).FieldName())) f->SetValue(branch.Fields(i).GetValue());
        // These assignments must follow the field loop, which has just copied the branch's own
        // company, Tp and numbers. Without them the entry would be filed under the branch's keys
        // instead of under its new local voucher.
        sum.FieldByName("CoNo").SetAsString(CurCoNo);
        sum.FieldByName("Tp").SetAsString(CurTp);
        sum.FieldByName(FldAcDayNo).SetAsInteger(localDay);
        sum.FieldByName(FldAcMonNo).SetAsInteger(monNo);
        sum.FieldByName("OrgCoNo").SetAsString(brCo);
        sum.FieldByName("OrgTp").SetAsString(brTp);
        sum.FieldByName("OrgAcDate").SetAsString(date);
        sum.FieldByName("OrgAcDayNo").SetAsInteger(dayNo);
        sum.FieldByName("OrgAcItemNo").SetAsInteger(itemNo);
        sum.Post();
      } catch (const std::exception& e) {
        // A failed Post can leave the table in the middle of an insert. Cancelling returns it to
        // browsing before the error moves on with both the local and the origin keys in its text.
        if (sum.State() != db::DataSetState::Browse) sum.Cancel();
        throw MergeError(Format("(6) Err : create new AcChkr : [%s][%s][%s][%d][%d] YmNo[%d] Org[%s][%s][%s][%d][%d]",
                                CurCoNo, CurTp, date, localDay, itemNo, monNo, brCo, brTp, date, dayNo, itemNo) +
                         "\n" + e.what());
      }
      --left;
      // The figure is passed on at multiples of ten: 23 entries report 20, 10 and 0. processEvents
      // lets the label repaint, but it also delivers clicks while the transaction is open, which
      // is why CoBranch_CombBnClick tests Busy first.
      if (countDown && left % 10 == 0) {
        countDown(left);
        QApplication::processEvents();
      }
    }
    // One commit covers the deletes and all copies, so no state with only part of the range is
    // ever stored.
    data.Commit();
  } catch (const std::exception& e) {
    if (sum.State() != db::DataSetState::Browse) sum.Cancel();
    // The error may have come from a point where the transaction had already ended, hence the test
    // before rolling back.
    if (data.InTransaction()) data.Rollback();
    // This uses log and not say, so an error appears even when messages are switched off.
    log(e.what());
    ok = false;
  }
  // The catch above swallows standard exceptions, so success and failure both arrive here and the
  // grid is attached again.
  b.CombSumDs.SetEnabled(true);
  // After a failure this shows how many entries had not been copied; after a full run it shows 0.
  if (countDown) countDown(left);
  return ok;
}

// ---------------------------------------------------------------------------------------
// 分公司: every branch of the current company, each from its own folder
// ---------------------------------------------------------------------------------------

void TTransForm::BuildBranchMerge() {
  QWidget* box = CoBranchDg ? CoBranchDg->parentWidget() : nullptr;
  auto* boxLay = box ? qobject_cast<QVBoxLayout*>(box->layout()) : nullptr;
  if (!boxLay) return;
  auto* row = new QHBoxLayout;
  auto* pathBn = NamedButton(box, "CoBranch_DataPathBn", "選擇路徑");
  row->addWidget(pathBn);
  row->addWidget(Label(box, "起訖日期"));
  for (const char* n : {"CoBranch_CombDate1Ed", "CoBranch_CombDate2Ed"}) {
    auto* e = new QLineEdit(box);
    e->setObjectName(n);
    e->setFixedWidth(90);
    row->addWidget(e);
  }
  auto* combBn = NamedButton(box, "CoBranch_CombBn", "傳票合併");
  auto* msgChk = new QCheckBox(QString::fromUtf8("顯示訊息"), box);
  msgChk->setObjectName("CoBranch_MsgChk");
  auto* count = new QLabel("0", box);
  count->setObjectName("CoBranch_CountLb");
  count->setMinimumWidth(60);
  row->addWidget(combBn);
  row->addWidget(msgChk);
  row->addWidget(count);
  CoMsgMo = new QPlainTextEdit(box);
  CoMsgMo->setObjectName("CoMsgMo");
  CoMsgMo->setMinimumHeight(24);
  row->addWidget(CoMsgMo, 1);
  boxLay->addLayout(row);
  connect(pathBn, &QPushButton::clicked, this, [this] { CoBranch_DataPathBnClick(); });
  connect(combBn, &QPushButton::clicked, this, [this] { CoBranch_CombBnClick(); });
}

// The chosen folder is stored in the current CoBranch row, so an open table standing on a row is
// required. It is the root folder: OpenCoBranch looks for Data, Net and Pri beneath it.
void TTransForm::CoBranch_DataPathBnClick() {
  if (!AcDm || !AcDm->CoBranch_.Active() || AcDm->CoBranch_.Eof()) return;
  TsTable& t = AcDm->CoBranch_;
  const auto folder = ui::Dialogs().ChooseFolder("分公司資料匣路徑", Trim(t.FieldByName("CoPath").AsString()));
  if (!folder) return;
  t.Edit();
  t.FieldByName("CoPath").SetAsString(*folder);
  t.Post();
}

// This points the shared comb connection at one branch's folder and limits its table to the range,
// ready for ImportCoBranchRange. False means the branch could not be opened, and the caller then
// stops.
bool TTransForm::OpenCoBranch(const std::string& branchCoNo, const std::string& fullName, const std::string& coPath,
                              const std::string& lower, const std::string& upper) {
  TBaseDm& b = *BaseDm;
  CoMsgMo->appendPlainText(QString::fromStdString("合併 分公司：" + fullName));
  b.CombBranch_.Close();
  // Table and connection still belong to the previous branch of the loop, so both are shut before
  // the next folder is connected.
  b.sn_comb.SetActive(false);
  namespace fs = std::filesystem;
  const fs::path root(coPath);
  if (!ConnectFolderDb(b.sn_comb, b.dbm_comb, (root / "Data" / db::Database::kFileName).string(), CoMsgMo,
                       (root / "Net").string(), (root / "Pri").string()))
    return false;
  try {
    b.CombBranch_.ReadOnly = true;
    b.CombBranch_.SetIndexFieldNames(EntryIndex());
    b.CombBranch_.Open();
    // The branch is read under the current Tp, whereas the merge page lets the user type one.
    // ImportCoBranchRange passes the same CurTp as origin, and the two must stay equal.
    b.CombBranch_.SetRange({db::Value(branchCoNo), db::Value(CurTp), db::Value(lower)},
                           {db::Value(branchCoNo), db::Value(CurTp), db::Value(upper)});
  } catch (const std::exception& e) {
    CoMsgMo->appendPlainText(QString::fromStdString(e.what()));
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return false;
  }
  const int64_t n = b.CombBranch_.RecordCount();
  findChild<QLabel*>("CoBranch_CountLb")->setText(QString::number(n));
  CoMsgMo->appendPlainText(QString::fromStdString(Format("BranchCoNo=%s  record-amt=%d", branchCoNo, n)));
  return true;
}

// OpenCoBranch must have succeeded for the same branch and dates. Passing a countdown also turns
// on the event processing within the merge.
bool TTransForm::ImportCoBranchRange(const std::string& branchCoNo, const std::string& lower, const std::string& upper) {
  const bool showMsg = findChild<QCheckBox*>("CoBranch_MsgChk")->isChecked();
  auto* count = findChild<QLabel*>("CoBranch_CountLb");
  return MergeBranchRange(
      BaseDm->CombBranch_, branchCoNo, CurTp, lower, upper, showMsg,
      [this](const std::string& s) { CoMsgMo->appendPlainText(QString::fromStdString(s)); },
      [count](long left) { count->setText(QString::number(left)); });
}

void TTransForm::CoBranch_CombBnClick() {
  if (!BaseDm || TJobGuard::Busy()) return;
  // Merging all branches is allowed only while the current company is "S"; any other company gets
  // the message and nothing changes.
  if (CurCoNo != "S") {
    ui::Dialogs().Message("為防[誤動作]，公司編號=S者，才能使用[合併]。");
    return;
  }
  CoMsgMo->clear();
  std::string lower, upper;
  if (!MergeRange(this, "CoBranch_CombDate1Ed", "CoBranch_CombDate2Ed", lower, upper)) return;
  const std::string ask = Format("合併 %s ~ %s ", lower, upper);
  if (!ui::Dialogs().Confirm(ask)) return;
  if (findChild<QCheckBox*>("CoBranch_MsgChk")->isChecked()) CoMsgMo->appendPlainText(QString::fromStdString(ask));
  struct Branch {
    std::string no, name, path;
  };
  // The list is read completely into memory first, because MergeBranchRange uses the same
  // CombSumQ_ for its own statements and would destroy a result still being walked.
  std::vector<Branch> branches;
  TsQuery& q = BaseDm->CombSumQ_;
  if (q.OpenSql("select BranchCoNo, FullName, CoPath from CoBranch where CoNo = :Co order by BranchCoNo",
                {db::Value(CurCoNo)}))
    for (q.First(); !q.Eof(); q.Next())
      branches.push_back({Trim(q.Fields(0).AsString()), Trim(q.Fields(1).AsString()), Trim(q.Fields(2).AsString())});
  q.Close();
  TBaseDm& b = *BaseDm;
  {
    TJobGuard guard(this, "傳票合併");
    if (!guard.Started()) return;
    // The exit action closes the last branch and its connection and attaches the grid again, also
    // when the loop breaks off early.
    guard.OnExit([] {
      BaseDm->CombBranch_.Close();
      BaseDm->sn_comb.SetActive(false);
      BaseDm->CombBranchDs.SetEnabled(true);
    });
    b.CombBranchDs.SetEnabled(false);
    b.sn_comb.SetActive(false);
    // Each branch is its own transaction, and the first failure ends the loop. If the second of
    // three fails, the first stays merged, the second keeps its earlier copies and the third is
    // not touched.
    for (const Branch& br : branches)
      if (!OpenCoBranch(br.no, br.name, br.path, lower, upper) || !ImportCoBranchRange(br.no, lower, upper)) break;
  }
  // The merge inserts vouchers by SQL, so an open Ac_ table must be read again to show them.
  if (AcDm && AcDm->Ac_.Active()) AcDm->Ac_.Refresh();
}
