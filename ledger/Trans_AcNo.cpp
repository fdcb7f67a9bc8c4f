// The chart-of-accounts page 會計科目 (AcNoTs) on AcDm's Ano_: find, the name filter, the
// roll-up into parents, the postable flags, code changes carried into the entries, the
// printed list, the text export, the offsets of an account, and the chart copy between
// pairs. Parents are the accounts whose code is a prefix of another's: in the chart's
// order an account's descendants follow it directly, so one backward walk sees every
// branch whole before its parent.
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

#include "data/EraseForm.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/JobGuard.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"
#include "printing/AnoRep.h"

using namespace transui;

namespace {

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
std::string Str(db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }

// Runs f each time the page is shown.
class ShowHook : public QObject {
 public:
  // The page is the parent and deletes the hook with itself, which is why the caller can create
  // one and keep no pointer.
  ShowHook(QWidget* page, std::function<void()> f) : QObject(page), f_(std::move(f)) { page->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) f_();
    return false;
  }

 private:
  std::function<void()> f_;
};

// The prefix must be strictly shorter: "11" is a parent of "1101", but not of "11" itself.
bool IsPrefixOf(const std::string& parent, const std::string& code) {
  return code.size() > parent.size() && code.compare(0, parent.size(), parent) == 0;
}

// Shows the job's error after the guard has let go of the window.
void ShowError(const std::exception& e) { ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error); }

}  // namespace

// Builds the controls first, then the grid columns, and connects the handlers last. Without AcDm
// the page still appears, but the grid and the navigator have no data source.
void TTransForm::BuildAcNoPage() {
  QWidget* page = Page("AcNoTs");
  auto* lay = PageLayout(page);
  lay->setSpacing(3);

  auto* top = new QHBoxLayout;
  lay->addLayout(top);
  auto* findLb = Label(page, "找科目");
  findLb->setObjectName("Ano_FindAnoTLb");
  top->addWidget(findLb);
  Ano_FindAnoEd = Edit(page, "Ano_FindAnoEd", 100);
  top->addWidget(Ano_FindAnoEd);
  auto* nameLb = Label(page, "科目名稱 關鍵字");
  nameLb->setObjectName("Ano_QryAcnameTLb");
  top->addWidget(nameLb);
  Ano_QryAcnameEd = Edit(page, "Ano_QryAcnameEd", 120);
  top->addWidget(Ano_QryAcnameEd);
  Ano_EditChk = new QCheckBox(QString::fromUtf8("可修改"), page);
  Ano_EditChk->setObjectName("Ano_EditChk");
  top->addWidget(Ano_EditChk);
  RcalcBn = NamedButton(page, "RcalcBn", "統 計");
  Ano_ChkCanInputBn = NamedButton(page, "Ano_ChkCanInputBn", "檢查可輸入");
  UpdateChkrBn = NamedButton(page, "UpdateChkrBn", "更改科目");
  AnoRepBn = NamedButton(page, "AnoRepBn", "列 印");
  Ano_Prn2TxtBn = NamedButton(page, "Ano_Prn2TxtBn", "存成文字檔");
  EraseShowBn = NamedButton(page, "EraseShowBn", "F3 看沖帳");
  top->addSpacing(12);
  top->addWidget(Label(page, "建議以[開帳傳票]取代[期初金額]"));
  top->addStretch(1);
  auto* tools = new QHBoxLayout;
  lay->addLayout(tools);
  // The buttons were created with the page as parent but had no place until now; this loop sets
  // them in a row of their own under the search boxes.
  for (QPushButton* b : {RcalcBn, Ano_ChkCanInputBn, UpdateChkrBn, AnoRepBn, Ano_Prn2TxtBn, EraseShowBn}) tools->addWidget(b);
  tools->addStretch(1);

  auto* second = new QHBoxLayout;
  lay->addLayout(second);
  AnoDn = new TsDbNavigator(page);
  AnoDn->setObjectName("AnoDn");
  for (auto b : {TsDbNavigator::nbFirst, TsDbNavigator::nbPrior, TsDbNavigator::nbNext, TsDbNavigator::nbLast,
                 TsDbNavigator::nbEdit, TsDbNavigator::nbRefresh})
    if (QPushButton* p = AnoDn->ButtonAt(b)) p->setVisible(false);
  second->addWidget(AnoDn);
  auto* copy = new QGroupBox(page);
  copy->setObjectName("AnoCopyGb");
  auto* cl = new QHBoxLayout(copy);
  cl->setContentsMargins(6, 2, 6, 2);
  // The edit pointers come in by reference, so one call fills two members of the form. The pair
  // before the button is the source and the pair after it the target.
  auto copyPair = [&](TsEdit*& co, const char* coName, TsEdit*& tp, const char* tpName) {
    cl->addWidget(Label(copy, "公司編號"));
    co = Edit(copy, coName, 44);
    cl->addWidget(co);
    cl->addWidget(Label(copy, "帳別"));
    tp = Edit(copy, tpName, 32);
    cl->addWidget(tp);
  };
  copyPair(CopyFromCoNoEd, "CopyFromCoNoEd", CopyFromTpEd, "CopyFromTpEd");
  CopyAcNoBn = NamedButton(copy, "CopyAcNoBn", "複製到");
  cl->addWidget(CopyAcNoBn);
  copyPair(CopyToCoNoEd, "CopyToCoNoEd", CopyToTpEd, "CopyToTpEd");
  second->addWidget(copy);
  auto* again = new QGroupBox(QString::fromUtf8("重新產生"), page);
  again->setObjectName("AnoReAdjuGb");
  auto* al = new QHBoxLayout(again);
  al->setContentsMargins(6, 2, 6, 2);
  ReAdjuBn = NamedButton(again, "ReAdjuBn", "資產負債表");
  ReAdju2Bn = NamedButton(again, "ReAdju2Bn", "損益表");
  al->addWidget(ReAdjuBn);
  al->addWidget(ReAdju2Bn);
  // The statements install their generators when the program starts, after this window.
  auto enableGenerators = [this] {
    ReAdjuBn->setEnabled(static_cast<bool>(ReAdjuBnClickHook));
    ReAdju2Bn->setEnabled(static_cast<bool>(ReAdju2BnClickHook));
  };
  // Run once now and again at each showing of the page, so buttons that start disabled become
  // usable once a hook has been installed.
  enableGenerators();
  new ShowHook(page, enableGenerators);
  second->addWidget(again);
  second->addStretch(1);

  AnoDg = Grid(page, "AnoDg");
  lay->addWidget(AnoDg, 1);
  std::vector<TsDbColumn> columns;
  // An empty title means that the field name itself serves as the heading.
  for (const auto& [field, title] : std::vector<std::pair<std::string, std::string>>{
           {FldAcNo, ""}, {FldAcName, ""}, {"Tp", "帳別"}, {FldNormalSide, ""}, {FldVirtReal, ""}, {FldCanInput, ""},
           {FldErase, ""}, {FldRmny, ""}, {FldYearBudg, ""}, {FldOpenMny, ""}, {FldRemark, ""}, {FldBudgUsed, ""},
           {FldBudgRmny, ""}, {FldNewAcNo, ""}, {FldCalcMny, ""}, {FldIoOpenMny, ""}, {"DepNo", "部門別"}}) {
    TsDbColumn c;
    c.FieldName = field;
    c.TitleCaption = title.empty() ? field : title;
    c.Width = field == FldAcName ? 180 : 72;
    columns.push_back(c);
  }
  AnoDg->SetColumns(columns);
  // The grid starts locked to match the unticked box; Ano_EditChkClick is what unlocks it.
  AnoDg->ReadOnly = true;
  if (AcDm) {
    AnoDg->SetDataSource(&AcDm->AnoDs);
    AnoDn->SetDataSource(&AcDm->AnoDs);
  }

  OnKeyPress(Ano_FindAnoEd, [this](int k) { Ano_FindAnoEdKeyDown(k); });
  OnKeyPress(Ano_QryAcnameEd, [this](int k) { Ano_QryAcnameEdKeyDown(k); });
  AnoDg->OnKeyDown = [this](TsDbGrid&, int& key, Qt::KeyboardModifiers) { AnoDgKeyDown(key); };
  connect(Ano_EditChk, &QCheckBox::clicked, this, [this] { Ano_EditChkClick(); });
  connect(RcalcBn, &QPushButton::clicked, this, [this] { RcalcBnClick(); });
  connect(Ano_ChkCanInputBn, &QPushButton::clicked, this, [this] { Ano_ChkCanInputBnClick(); });
  connect(UpdateChkrBn, &QPushButton::clicked, this, [this] { UpdateChkrBnClick(); });
  connect(AnoRepBn, &QPushButton::clicked, this, [this] { AnoRepBnClick(); });
  connect(Ano_Prn2TxtBn, &QPushButton::clicked, this, [this] { Ano_Prn2TxtBnClick(); });
  connect(EraseShowBn, &QPushButton::clicked, this, [this] { EraseShowBnClick(); });
  connect(CopyAcNoBn, &QPushButton::clicked, this, [this] { CopyAnoBnClick(); });
  // The hook is tested again at the click because calling an empty std::function throws.
  connect(ReAdjuBn, &QPushButton::clicked, this, [this] {
    if (ReAdjuBnClickHook) ReAdjuBnClickHook(*this);
  });
  connect(ReAdju2Bn, &QPushButton::clicked, this, [this] {
    if (ReAdju2BnClickHook) ReAdju2BnClickHook(*this);
  });
}

void TTransForm::Ano_FindAnoEdKeyDown(int key) {
  if (key != Qt::Key_Return || !AcDm) return;
  TsTable& ano = AcDm->Ano_;
  ano.OpenIfClosed();
  // The values go in the order company, account set, code. Since the nearest record is taken, the
  // beginning of a code is enough to get close.
  ano.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(Text(Ano_FindAnoEd))});
  AnoDg->setFocus();
}

void TTransForm::Ano_QryAcnameEdKeyDown(int key) {
  if (key != Qt::Key_Return || !AcDm) return;
  TsTable& ano = AcDm->Ano_;
  // The trimmed word only decides whether the filter is removed. The search itself uses the text
  // as typed, so a leading blank has to be in the name too.
  const std::string word = Text(Ano_QryAcnameEd);
  try {
    ano.Close();
    if (Trim(word).empty()) {
      ano.OnFilterRecord = nullptr;
      ano.SetFiltered(false);
    } else {
      // The handler takes its own copy of the word, since it is called for records long after this
      // method has returned.
      ano.OnFilterRecord = [word](db::DataSet& ds, bool& accept) {
        accept = ds.FieldByName(FldAcName).AsString().find(word) != std::string::npos;
      };
      ano.SetFiltered(true);
    }
    ano.Open();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TTransForm::AnoDgKeyDown(int& key) {
  if (key != Qt::Key_F3 || !AcDm || !EraseForm) return;
  // The key is cleared before the entry is looked at, so the grid does not act on F3 even when no
  // form opens.
  key = 0;
  // The voucher page's current entry, when it settles an item with an amount still open.
  TsTable& e = AcDm->AcChkr_;
  if (!e.Active() || e.IsEmpty()) return;
  const double left = e.FieldByName(FldMnyLeft).AsFloat();
  // The open amount goes along, so it must be above zero here; EraseShowBnClick has no entry to
  // settle and passes -1 in its place.
  if (Str(e, FldCe) == TxtOffset && left > 0) EraseForm->OpenErase(Str(e, FldAcNo), left);
}

void TTransForm::EraseShowBnClick() {
  if (!AcDm || !EraseForm) return;
  TsTable& ano = AcDm->Ano_;
  if (!ano.Active() || ano.IsEmpty()) return;
  const std::string acNo = Str(ano, FldAcNo);
  std::string answer;
  LookupCmd("科目表_以科目查沖帳" + acNo, "Trans", answer);
  if (LookupFound(answer)) EraseForm->OpenErase(acNo, -1);
}

void TTransForm::Ano_EditChkClick() {
  const bool edit = Ano_EditChk->isChecked();
  AnoDg->ReadOnly = !edit;
}

// ---------------------------------------------------------------------------------------
// 統 計 and 檢查可輸入
// ---------------------------------------------------------------------------------------

void TTransForm::RcalcBnClick() {
  // Walks the chart from the last account to the first and rebuilds each parent from its direct
  // children. With 1101 at 30 and 1102 at 20, account 11 becomes 50 and replaces them on the
  // stack, so account 1 later adds 50 once and not the children again.
  if (!AcDm) return;
  TsTable& ano = AcDm->Ano_;
  // Declared outside the guard's block, because the text must outlive the guard and be shown when
  // that has ended.
  std::string error;
  {
    TJobGuard guard(this, "統 計");
    if (!guard.Started()) return;
    RulesOn = false;
    MsgMo->clear();
    ano.OpenIfClosed();
    ano.DisableControls();
    // Tied to the guard, so the grid comes back to life when the job ends by an error as well.
    guard.OnExit([&ano] { ano.EnableControls(); });
    // Accounts walked but not yet taken into a parent, the last walked on top: a parent
    // takes the run of its descendants from the top.
    struct Sums {
      std::string code;
      double b, y, o;
    };
    std::vector<Sums> pending;
    const std::string fb = FldRmny, fy = FldYearBudg, fo = FldOpenMny;
    try {
      for (ano.Last(); !ano.IsEmpty();) {
        const std::string code = Str(ano, FldAcNo);
        const Sums own{code, ano.FieldByName(fb).AsFloat(), ano.FieldByName(fy).AsFloat(), ano.FieldByName(fo).AsFloat()};
        std::string line = code + "=" + FormatMoney(own.b, "%.0n");
        // A parent's sum starts from zero and not from its stored amount. Running the job twice
        // therefore gives the same figures instead of doubling them.
        Sums sum{code, 0, 0, 0};
        bool parent = false;
        // Stops at the first code that does not begin with this one. Whatever lies deeper belongs
        // to later branches, because descendants sit together on top of the stack.
        while (!pending.empty() && IsPrefixOf(code, pending.back().code)) {
          sum.b += pending.back().b, sum.y += pending.back().y, sum.o += pending.back().o;
          pending.pop_back();
          parent = true;
        }
        const Sums& now = parent ? sum : own;
        // The flag can only be lowered here: a parent or a code under four characters gets "0",
        // and other accounts keep what they have. A childless "110" becomes "0", while "1101" is
        // left alone.
        const std::string canInput = parent || codec::Big5Length(code) < 4 ? "0" : Str(ano, FldCanInput);
        if (parent) line += " 小計存檔=" + FormatMoney(sum.b, "%.0n");
        // Records that already agree are not posted, so a second run over an unchanged chart
        // writes nothing.
        if (now.b != own.b || now.y != own.y || now.o != own.o || canInput != Str(ano, FldCanInput)) {
          ano.Edit();
          ano.FieldByName(FldCanInput).SetAsString(canInput);
          ano.FieldByName(fb).SetAsFloat(now.b);
          ano.FieldByName(fy).SetAsFloat(now.y);
          ano.FieldByName(fo).SetAsFloat(now.o);
          ano.Post();
        }
        // Pushes the rolled-up figures for a parent, not those read from the record, so that the
        // level above sees the new sums.
        pending.push_back(now);
        AddMsg(line);
        guard.Progress(code);
        ano.Prior();
        if (ano.Bof()) break;
      }
    } catch (const db::EAbort&) {
    } catch (const std::exception& e) {
      // Drops the half-made edit of the current record. Accounts posted before it keep their new
      // values, as the walk runs in no transaction of its own.
      ano.Cancel();
      error = e.what();
    }
  }
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
}

void TTransForm::Ano_ChkCanInputBnClick() {
  // Sets the flag both ways, unlike RcalcBnClick, by looking at one neighbour. In the order 11,
  // 1101, 12, account 11 gets "0" because 1101 follows it, and 1101 gets "1" because 12 does not
  // extend it. There is no length rule here, so a childless "110" gets "1".
  if (!AcDm) return;
  TsTable& ano = AcDm->Ano_;
  std::string error;
  {
    TJobGuard guard(this, "檢查可輸入");
    if (!guard.Started()) return;
    ano.OpenIfClosed();
    ano.DisableControls();
    guard.OnExit([&ano] { ano.EnableControls(); });
    try {
      std::string next;  // the code after the current one in the chart's order
      bool last = true;
      for (ano.Last(); !ano.IsEmpty();) {
        const std::string code = Str(ano, FldAcNo);
        const std::string flag = !last && IsPrefixOf(code, next) ? "0" : "1";
        if (Str(ano, FldCanInput) != flag) {
          ano.Edit();
          ano.FieldByName(FldCanInput).SetAsString(flag);
          ano.Post();
        }
        // Remembered before stepping back, since this code is the neighbour that the record above
        // is compared with.
        next = code;
        last = false;
        guard.Progress(code);
        ano.Prior();
        if (ano.Bof()) break;
      }
    } catch (const db::EAbort&) {
    } catch (const std::exception& e) {
      ano.Cancel();
      error = e.what();
    }
  }
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
}

// ---------------------------------------------------------------------------------------
// 更改科目
// ---------------------------------------------------------------------------------------

void TTransForm::UpdateChkrBnClick() {
  // For each account with a new code, asks, moves the entries in both tables, then renames or
  // removes the account. AnoF_ is used for the lookup so that the walking cursor of Ano_ keeps its
  // place.
  if (!AcDm || TJobGuard::Busy()) return;
  TsTable& ano = AcDm->Ano_;
  TsTable& anoF = AcDm->AnoF_;
  TsQuery& q = AcDm->Q_;
  ano.OpenIfClosed();
  ano.DisableControls();
  try {
    anoF.Close();
    // FindKey below passes company, account set and code, so the index has to name these three
    // fields in that order.
    anoF.SetIndexFieldNames("Cono;Tp;" + FldAcNo);
    anoF.Open();
    const db::Value co(CurCoNo), tp(CurTp);
    for (ano.First(); !ano.Eof(); ano.Next()) {
      const std::string oldNo = Str(ano, FldAcNo), newNo = Trim(Str(ano, FldNewAcNo));
      // Compared as text: an empty new code and "0" are both taken as no change, as is a code
      // equal to the old one.
      if (!(newNo > "0") || newNo == oldNo) continue;
      if (!ui::Dialogs().Confirm("更改 所有傳票分錄、憑單分錄\r\n 之會計科目[" + oldNo + "] --> [" + newNo +
                                 "] \r\n" + " 請確定"))
        continue;
      db::Database& data = AcDm->Data();
      // One transaction for each account keeps its entries and its chart record in step. Changes
      // confirmed earlier are already committed when a later one fails.
      data.StartTransaction();
      try {
        const std::vector<db::Value> params{db::Value(newNo), co, tp, db::Value(oldNo)};
        for (const char* table : {"AcChkr", "IoChkr"}) {
          if (!q.RunSql(std::string("update ") + table + " set " + FldAcNo + " = :NewNo where CoNo = :Co and Tp = :Tp and " +
                            FldAcNo + " = :OldNo",
                        params))
            throw std::runtime_error(q.SqlError());
        }
        // When the new code exists, the two accounts are merged: the entries have moved, so the
        // old record goes and the existing one stays as it is. Otherwise the record takes the new
        // code, and its request is cleared so that it is not offered again.
        if (anoF.FindKey({co, tp, db::Value(newNo)})) {
          ano.Delete();
        } else {
          ano.Edit();
          ano.FieldByName(FldAcNo).SetAsString(newNo);
          ano.FieldByName(FldNewAcNo).SetAsString("");
          ano.Post();
        }
        data.Commit();
      } catch (...) {
        // The open edit is dropped first, then the entries are rolled back, and the error goes on
        // to the outer handler, which ends the walk.
        ano.Cancel();
        if (data.InTransaction()) data.Rollback();
        throw;
      }
      // Lets later lookups see this change. If 1101 has just become 1105 and 1102 also asks for
      // 1105, the second one now finds it and merges.
      anoF.Refresh();
      // A renamed record has moved in the index, so the walk goes back to the old place. With 1102
      // renamed to 1900, the nearest code is 1103, the step back gives 1101, and the loop's Next
      // continues at 1103.
      ano.FindNearest({co, tp, db::Value(oldNo)});
      ano.Prior();
      if (Str(ano, FldAcNo) >= oldNo) ano.Prior();  // FindNearest may have landed before every code
    }
    // The entries were changed by SQL behind these tables, so they must be read again to show the
    // new codes.
    if (Dm) Dm->IoChkr_.Refresh();
    AcDm->AcChkr_.Refresh();
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    ano.EnableControls();
    ShowError(e);
    return;
  }
  ano.EnableControls();
}

// ---------------------------------------------------------------------------------------
// Print and text export
// ---------------------------------------------------------------------------------------

void TTransForm::AnoRepBnClick() {
  if (!AcDm) return;
  TsTable& ano = AcDm->Ano_;
  ano.OpenIfClosed();
  ano.Refresh();
  // Cancelling the question prints nothing. The answer is trimmed and upper-cased, so " y " counts
  // as yes, and whatever is not Y gives the list without balances.
  const auto answer = ui::Dialogs().Input("是否列印餘額 ?", "(Y/N)  ", "N");
  if (!answer) return;
  const bool balance = QString::fromStdString(Trim(*answer)).toUpper() == "Y";
  AnoRep = std::make_shared<printing::TAnoRep>(ano, balance, RepTitle + "科目表  " + TodayPlainYm, RepFoot);
  const printing::UsingRepHost host(this);
  // The report walks Ano_ itself, so the grid is held meanwhile; afterwards the cursor returns to
  // the first account.
  ano.DisableControls();
  try {
    AnoRep->PrintOrPreview(this);
  } catch (const std::exception& e) {
    ano.EnableControls();
    ShowError(e);
    return;
  }
  ano.First();
  ano.EnableControls();
}

void TTransForm::Ano_Prn2TxtBnClick() {
  if (!AcDm) return;
  const auto name = ui::Dialogs().Input("會計科目存成文字檔", "請指定檔名  ", "Ano.txt");
  if (!name) return;
  TsTable& ano = AcDm->Ano_;
  ano.OpenIfClosed();
  // The first line holds the headings; each account follows as code, semicolon and name, in the
  // order in which Ano_ stands.
  std::vector<std::string> lines{"科目;科目名稱"};
  ano.DisableControls();
  for (ano.First(); !ano.Eof(); ano.Next()) lines.push_back(Str(ano, FldAcNo) + ";" + Str(ano, FldAcName));
  ano.First();
  ano.EnableControls();
  WriteTextLines(*name, lines);
}

// ---------------------------------------------------------------------------------------
// Chart copy 複製到
// ---------------------------------------------------------------------------------------

void TTransForm::CopyAnoBnClick() {
  if (!AcDm || TJobGuard::Busy()) return;
  const std::string fromCo = Trim(Text(CopyFromCoNoEd)), fromTp = Trim(Text(CopyFromTpEd));
  const std::string toCo = Trim(Text(CopyToCoNoEd)), toTp = Trim(Text(CopyToTpEd));
  // Q_ reads the source and Q2_ writes the target, so the loop over the source is not disturbed
  // when the target query is reopened for each account.
  TsQuery& src = AcDm->Q_;
  TsQuery& dst = AcDm->Q2_;
  // The questions come before anything is written.
  if (!src.OpenSql("select CoNo from Co where CoNo = :Co", {db::Value(toCo)})) {
    src.Close();
    ui::Dialogs().Message("公司編號[" + toCo + "] 不存在");
    return;
  }
  // Borrows the source query and closes it again, so it must not be called once the copy loop has
  // begun. A query that fails counts as 0.
  auto count = [&src](const std::string& co, const std::string& tp) {
    int n = 0;
    if (src.OpenSql("select count(*) from Ano where Cono = :Co and Tp = :Tp", {db::Value(co), db::Value(tp)}))
      n = static_cast<int>(src.Fields(0).AsInteger());
    src.Close();
    return n;
  };
  if (count(fromCo, fromTp) == 0) return;
  const int existing = count(toCo, toTp);
  // Copying a pair onto itself is not asked about; another target that already holds accounts
  // needs two confirmations.
  const bool itself = fromCo == toCo && fromTp == toTp;
  if (existing > 0 && !itself) {
    const std::string target = "[" + toCo + "][" + toTp + "]";
    if (!ui::Dialogs().Confirm(target + " 已有 " + std::to_string(existing) + " 個科目, 相同科目將被覆蓋, 請確認")) return;
    if (!ui::Dialogs().Confirm("再次確認: 覆蓋 " + target + " 相同科目的名稱、期初金額、餘額 ?")) return;
  }

  db::Database& data = AcDm->Data();
  std::string error;
  {
  TJobGuard guard(this, "複製到");
  if (!guard.Started()) return;
  try {
    if (!src.OpenSql("select * from Ano where Cono = :Co and Tp = :Tp order by Cono, Tp, " + FldAcNo,
                     {db::Value(fromCo), db::Value(fromTp)})) {
      // A false from OpenSql is treated as a failure only when there is an error text; otherwise
      // the loop below simply finds nothing to copy.
      if (!src.SqlError().empty()) throw std::runtime_error(src.SqlError());
    }
    dst.Close();
    dst.SetSQL("select * from Ano where Cono = :Co and Tp = :Tp and " + FldAcNo + " = :Acno order by Cono, Tp, " + FldAcNo);
    // Asks for a result that can be edited, as Append and Edit work on the query directly. Q2_ is
    // shared, so the setting is taken back at the end.
    dst.RequestLive = true;
    // The whole chart is one transaction: an error at the last account undoes the earlier ones as
    // well.
    data.StartTransaction();
    for (src.First(); src.Active() && !src.Eof(); src.Next()) {
      const std::string acNo = src.FieldByName(FldAcNo).AsString();
      dst.Close();
      dst.ParamByName("Co").SetAsString(toCo);
      dst.ParamByName("Tp").SetAsString(toTp);
      dst.ParamByName("Acno").SetAsString(acNo);
      dst.Open();
      guard.Progress(acNo + "    [" + CoName + "]");
      // An account that exists in the target is overwritten and a missing one is added. Accounts
      // found only in the target are not touched.
      if (dst.IsEmpty())
        dst.Append();
      else
        dst.Edit();
      for (int i = 0; i < src.FieldCount(); ++i) {
        db::Field& f = src.Fields(i);
        // Fields are matched by name, and one that the target lacks is skipped.
        if (db::Field* t = dst.FindField(f.FieldName())) t->SetValue(f.GetValue());
      }
      // Must follow the field loop, which has just copied the source's company and account set;
      // without these two lines the record would carry the source's key.
      dst.FieldByName("Cono").SetAsString(toCo);
      dst.FieldByName("Tp").SetAsString(toTp);
      dst.Post();
    }
    data.Commit();
  } catch (const std::exception& e) {
    if (dst.Active() && dst.State() != db::DataSetState::Browse) dst.Cancel();
    if (data.InTransaction()) data.Rollback();
    error = e.what();
  }
  src.Close();
  dst.Close();
  dst.RequestLive = false;
  AcDm->Ano_.Refresh();
  }
  if (!error.empty()) ui::Dialogs().Message(error, "", ui::MsgKind::Error);
}
