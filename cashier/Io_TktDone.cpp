// Automatic cashing of payable notes (產生所有應付兌現分錄 on the voucher page) and its undo
// (還原 on 設定), and the buttons of 設定 that start them and the repair tools.
//
// The cashing, in this order:
//   1. the long-job guard, then the write locks on Tkt.DB and BankAc.DB (in that order);
//   2. every question and check: the working date V, the due range 起 .. 迄 (asked again
//      while 迄 < 起), V not before 迄; the notes page's criteria are set and applied;
//   3. one transaction, RulesOn off: the undo of V's earlier cashing voucher; the listed
//      notes' sums per paying account and per ledger account (a note that lacks either
//      bank-account row gets a MsgMo line and stays out, so the voucher balances), written
//      into the bank rows; the voucher with its 兌付 lines (linked to their notes, which get
//      兌現日期) and 帳出 lines;
//   4. after the commit, RulesOn on: OK on the new voucher (its header totals), then the boxes.
// A cancelled dialog, a refused lock or a failure before the commit changes nothing. Locks,
// RulesOn, AllowDeleteMaster of IoRelTkt_ and the note window's data sources come back on
// every way out.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <map>

#include "cashier/Io.h"
#include "cashier/IoPost.h"
#include "data/DmUnit.h"
#include "data/IoTktForm.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ControlsDisabled.h"
#include "foundation/JobGuard.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"

using namespace transui;

namespace {

const char* const kAutoNote = "自動兌現:到期應付票";
const char* const kOldAutoNote = "自動兌現:已到期之應付票據";
const std::vector<TLockedTable> kTktLocks = {{"Tkt.DB", "票據檔 他人使用中, 請稍後再試, 謝謝"},
                                             {"BankAc.DB", "銀帳檔 他人使用中, 請稍後再試, 謝謝"}};

// A listed note as the cashing uses it.
struct TDueNote {
  std::string no, acNo, payAcc, due;
  double mny = 0;
};

// Plain decimal text without grouping, as the lines of MsgMo show amounts.
std::string PlainAmount(double v) { return QString::number(v, 'g', 15).toStdString(); }

// The note window's two data sources off while a job walks its tables.
void NoteWindowSources(bool on) {
  if (!IoTktForm) return;
  IoTktForm->RelDs.SetEnabled(on);
  IoTktForm->TktDs.SetEnabled(on);
}

}  // namespace

void TIoForm::BuildNotesTools() {
  // The voucher page: the cashing at the right of the voucher buttons.
  QWidget* io = Page("IoTs");
  TktDoneBn = Button(io, "TktDoneBn", "產生所有應付兌現分錄");
  TktDoneBn->setToolTip(QString::fromUtf8("請先檢視\r\n\r\n票據之瀏覽條件"));
  if (auto* grid = qobject_cast<QGridLayout*>(io->layout())) grid->addWidget(TktDoneBn, 1, 7, Qt::AlignLeft);
  connect(TktDoneBn, &QPushButton::clicked, this, [this] { TktDoneBnClick(); });

  // 設定: the cheque print's edits, the undo and the repair tools in one box.
  QWidget* page = Page("BatchTs");
  auto* box = new QGroupBox(QString::fromUtf8("票據"), page);
  box->setObjectName("TktToolsBox");
  auto* g = new QGridLayout(box);
  struct E {
    TsEdit** ed;
    const char *name, *label, *def;
  };
  int row = 0;
  for (const E& e : {E{&TkRep_UpSpaceEd, "TkRep_UpSpaceEd", "支票上邊", "6"},
                     E{&TkRep_LengthEd, "TkRep_LengthEd", "支票長(mm)", "171"},
                     E{&TkRep_WidthEd, "TkRep_WidthEd", "支票寬(mm)", "220"}}) {
    *e.ed = Edit(box, e.name, 50);
    (*e.ed)->setText(QString::fromUtf8(e.def));
    g->addWidget(Label(box, e.label), row, 0);
    g->addWidget(*e.ed, row++, 1, Qt::AlignLeft);
  }
  unAutoGenBn = Button(box, "unAutoGenBn", "依憑單日期 還原自動產生之兌付分錄及票據");
  ReCalcIoBn = Button(box, "ReCalcIoBn", "重新計算所有憑單(1)");
  ReCalcIoBn2 = Button(box, "ReCalcIoBn2", "重新計算所有憑單(2)");
  Button1 = Button(box, "Button1", "抄 憑單日期 --> 票據日期");
  Button2 = Button(box, "Button2", "補填 票據關連檔 之 金額別");
  TktBanAccBn = Button(box, "TktBanAccBn", "補填票據帳號");
  for (QPushButton* b : {unAutoGenBn, ReCalcIoBn, ReCalcIoBn2, Button1, Button2, TktBanAccBn})
    g->addWidget(b, row++, 0, 1, 2);
  g->setRowStretch(row, 1);
  if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) grid->addWidget(box, 3, 3, 9, 1, Qt::AlignLeft | Qt::AlignTop);
  connect(unAutoGenBn, &QPushButton::clicked, this, [this] { unAutoGenBnClick(); });
  connect(ReCalcIoBn, &QPushButton::clicked, this, [this] { ReCalcIoBnClick(); });
  connect(ReCalcIoBn2, &QPushButton::clicked, this, [this] { ReCalcIoBn2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(TktBanAccBn, &QPushButton::clicked, this, [this] { TktBanAccBnClick(); });
}

// ---------------------------------------------------------------------------------------
// The undo: the first automatic cashing voucher of the working date
// ---------------------------------------------------------------------------------------

namespace {

// Runs inside the caller's transaction with RulesOn off, on the voucher page's browse of the
// transfer vouchers of the date. False when the date has no such voucher.
bool RemoveAutoCashing(TDm& d) {
  TsTable &io = d.Io_, &lines = d.IoChkr_, &links = d.IoRelTkt_, &note = d.IoTkt_;
  for (io.First(); !io.Eof(); io.Next()) {
    const std::string text = io.FieldByName(FldNote).AsString();
    if (text.find(kOldAutoNote) != std::string::npos || text.find(kAutoNote) != std::string::npos) break;
  }
  if (io.Eof()) return false;
  const bool allow = links.AllowDeleteMaster;
  links.AllowDeleteMaster = true;
  try {
    lines.First();
    while (!lines.IsEmpty()) {
      links.First();
      while (!links.IsEmpty()) {
        if (note.Active() && !note.IsEmpty()) {
          note.Edit();
          note.FieldByName(FldCashedDate).SetAsString("");
          note.Post();
        }
        links.Delete();
      }
      lines.Delete();
    }
    io.Delete();
  } catch (...) {
    links.AllowDeleteMaster = allow;
    throw;
  }
  links.AllowDeleteMaster = allow;
  return true;
}

// The notes' tables locked for one run; null (its message shown) when one is held elsewhere.
std::unique_ptr<TTableLocks> LockNotesTables(db::Database& data) {
  try {
    return std::make_unique<TTableLocks>(data, kTktLocks);
  } catch (const EIoPostLocked& e) {
    ui::Dialogs().Message(e.what());
    return nullptr;
  }
}

}  // namespace

void TIoForm::unAutoGenBnClick() {
  if (!Dm) return;
  TDm& d = *Dm;
  TJobGuard guard(this, "還原自動兌現");
  if (!guard.Started()) return;
  db::Database& data = d.Data();
  std::unique_ptr<TTableLocks> locks = LockNotesTables(data);
  if (!locks) return;
  RulesOn = false;
  guard.Progress("先尋找並清除原自動產生之分錄....    [" + CoName + "]" + "[" + CurCoNo + CurTp + "]");
  NoteWindowSources(false);
  guard.OnExit([] { NoteWindowSources(true); });
  std::string date = EdText(IoDateEd);
  if (!CheckDate(date, true)) return;
  IoDateEd->setText(QString::fromStdString(date));
  IoTypeRg->SetItemIndex(2);
  if (!IoTypeRgClick()) return;
  data.StartTransaction();
  try {
    RemoveAutoCashing(d);
    data.Commit();
  } catch (const std::exception& e) {
    for (TsTable* t : std::initializer_list<TsTable*>{&d.IoTkt_, &d.IoRelTkt_, &d.IoChkr_, &d.Io_})
      if (t->Active() && t->State() != db::DataSetState::Browse) t->Cancel();
    data.Rollback();
    d.Io_.Refresh();
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  d.Tkt_.SetFiltered(false);
  d.Tkt_.Refresh();
}

// ---------------------------------------------------------------------------------------
// The cashing
// ---------------------------------------------------------------------------------------

void TIoForm::TktDoneBnClick() {
  if (!Dm) return;
  TDm& d = *Dm;
  TJobGuard guard(this, "自動兌現");
  if (!guard.Started()) return;
  db::Database& data = d.Data();
  std::unique_ptr<TTableLocks> locks = LockNotesTables(data);
  if (!locks) return;

  // Questions and checks; nothing is written before they all pass.
  std::string voucherDate = EdText(IoDateEd);
  if (!CheckDate(voucherDate, true)) return;
  IoDateEd->setText(QString::fromStdString(voucherDate));
  std::string from = voucherDate, to = voucherDate;
  for (;;) {
    auto a = ui::Dialogs().Input("到期日範圍", "  起 ", from);
    if (!a) return;
    from = *a;
    if (!CheckDate(from, true)) return;
    auto b = ui::Dialogs().Input("到期日範圍", "  迄 ", to);
    if (!b) return;
    to = *b;
    if (!CheckDate(to, true)) return;
    if (to >= from) break;
    ui::Dialogs().Message("起日 > 迄日 , 請重新輸入");
  }
  if (voucherDate < to) {
    ui::Dialogs().Message("將要產生之 自動兌現憑單 憑單日期 " + voucherDate + " < 到期日 " + to + " , 不能自動兌現");
    return;
  }
  RulesOn = false;
  guard.Progress("尋找並自動產生分錄....    [" + CoName + "]" + "[" + CurCoNo + CurTp + "]");
  MsgMo->clear();
  auto log = [this](const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); };
  NoteWindowSources(false);
  guard.OnExit([] { NoteWindowSources(true); });

  // The bank accounts by number and by ledger account.
  TsTable &bank = d.BankAcc_, &bank2 = d.BankAcc2_, &reg = d.Tkt_;
  auto reopen = [](TsTable& t, const std::string& index) {
    t.Close();
    t.SetFiltered(false);
    t.Open();
    t.SetIndexFieldNames(index);
    TDm::RangeOnPair(t);
  };
  reopen(bank, "Cono;Tp;" + FldAccNo);
  reopen(bank2, "CoNo;Tp;" + FldAcNo);
  if (BankAccKeyBox) {
    QSignalBlocker shown(BankAccKeyBox);  // shows the order only: the cursors above keep theirs
    BankAccKeyBox->setCurrentIndex(0);
  }

  // The notes: the page's criteria with the due range, payable, uncashed, valid.
  TktDayEd->setText(QString::fromStdString(from));
  TktDay2Ed->setText(QString::fromStdString(to));
  for (TsEdit* e : {TktMadeDayEd, TktMadeDay2Ed, PayBankAccEd, TktnoFindED, TktNoEd, TktNoEd2, TktFlowNoEd, PayeeEd,
                    TktChkDayEd, TktChkDay2Ed})
    e->clear();
  TktRg1->SetItemIndex(1);
  TktRg3->SetItemIndex(1);
  TktRg4->SetItemIndex(1);
  TktKeyBox->setCurrentIndex(2);  // 到期日;票據號碼
  if (!TktRg1Click()) return;

  // The sums, in memory: a note that lacks either bank-account row is left out. Read after
  // the undo, so the notes it un-cashed are listed again.
  std::vector<TDueNote> notes;
  std::map<std::string, double> byAcc, byAcNo;
  bool errors = false;
  auto collect = [&] {
    const TControlsDisabled still(reg);
    for (reg.First(); !reg.Eof(); reg.Next()) {
      TDueNote n{reg.FieldByName(FldTktNo).AsString(), reg.FieldByName(FldLedgerAcNo).AsString(),
                 reg.FieldByName(FldPayBankAccNo).AsString(), reg.FieldByName(FldDueDate).AsString(),
                 reg.FieldByName(FldMny).AsFloat()};
      if (n.acNo <= "  ") n.acNo = DefaultTktAcNo;
      const std::string tail = " 票號 : " + n.no + " 金額: " + PlainAmount(n.mny) + " 開票日: " +
                               reg.FieldByName(FldIssueDate).AsString() + " 到期日: " + n.due;
      bool ok = true;
      if (!bank.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(n.payAcc)})) {
        log("[銀行帳號檔]內  找不到 付款行帳號: [" + n.payAcc + "]" + tail);
        ok = false;
      }
      if (!bank2.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(n.acNo)})) {
        log("[銀行帳號檔]內  找不到 會計科目: [" + n.acNo + "]" + tail);
        ok = false;
      }
      if (!ok) {
        errors = true;
        continue;
      }
      byAcc[n.payAcc] += n.mny;
      byAcNo[n.acNo] += n.mny;
      notes.push_back(std::move(n));
    }
    // Every account a line will name must be in the chart: its look-up then asks nothing.
    for (const auto* sums : {&byAcNo, &byAcc}) {
      for (const auto& [key, sum] : *sums) {
        TsTable& t = sums == &byAcNo ? bank2 : bank;
        t.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(key)});
        const std::string acNo = t.FieldByName(FldAcNo).AsString();
        std::string name;
        LookupCmd("科目表_[不開窗]以科目查名稱" + acNo, "Io", name);
        if (!LookupFound(name)) throw std::runtime_error("科目[" + acNo + "] 查不到");
      }
    }
  };

  // The write: the undo of the earlier voucher, the sums, the new voucher.
  IoTypeRg->SetItemIndex(2);
  if (!IoTypeRgClick()) return;
  TsTable &io = d.Io_, &lines = d.IoChkr_, &links = d.IoRelTkt_;
  bool made = false;
  std::string failure;
  data.StartTransaction();
  try {
    RemoveAutoCashing(d);
    reg.Refresh();
    collect();
    for (bank.First(); !bank.Eof(); bank.Next()) {
      const std::string acc = bank.FieldByName(FldAccNo).AsString();
      const std::string acNo = bank.FieldByName(FldAcNo).AsString();
      const double sum = byAcc.count(acc) ? byAcc[acc] : 0;
      // 計算金額2 belongs to the row that the ledger account finds first.
      double sum2 = 0;
      if (byAcNo.count(acNo) && bank2.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(acNo)}) &&
          bank2.FieldByName(FldAccNo).AsString() == acc)
        sum2 = byAcNo[acNo];
      if (bank.FieldByName(FldCalcMny).AsFloat() == sum && bank.FieldByName(FldCalcMny2).AsFloat() == sum2 &&
          !bank.FieldByName(FldCalcMny).IsNull() && !bank.FieldByName(FldCalcMny2).IsNull())
        continue;
      bank.Edit();
      bank.FieldByName(FldCalcMny).SetAsFloat(sum);
      bank.FieldByName(FldCalcMny2).SetAsFloat(sum2);
      bank.Post();
    }
    bank2.Refresh();
    if (!notes.empty()) {
      io.Append();
      io.FieldByName(FldCoNo).SetAsString(CurCoNo);
      io.FieldByName(FldTp).SetAsString(CurTp);
      io.FieldByName(FldNote).SetAsString(kAutoNote);
      io.Post();
      TsTable cash(data, "Tkt.DB");
      cash.SetIndexFieldNames("CoNo;Tp;" + FldTktNo);
      cash.Open();
      auto addLine = [&](const char* kind, double mny, const std::string& acNo, const std::string& text) {
        lines.Append();
        lines.FieldByName(FldCoNo).SetAsString(CurCoNo);
        lines.FieldByName(FldTp).SetAsString(CurTp);
        if (!text.empty()) lines.FieldByName(FldNote).SetAsString(text);
        d.IoChkr_MnyTpSetText(lines.FieldByName(FldMnyTp), kind);
        lines.FieldByName(FldMny).SetAsFloat(mny);
        d.IoChkr_AcnoSetText(lines.FieldByName(FldAcNo), acNo);
        lines.Post();
      };
      for (bank2.First(); !bank2.Eof(); bank2.Next()) {
        const double sum2 = bank2.FieldByName(FldCalcMny2).AsFloat();
        if (sum2 <= 0) continue;
        const std::string acNo = bank2.FieldByName(FldAcNo).AsString();
        addLine("兌付", sum2, acNo, "自兌應付:" + bank2.FieldByName(FldAccName).AsString());
        for (const TDueNote& n : notes) {
          if (n.acNo != acNo) continue;
          links.Append();
          links.FieldByName(FldCoNo).SetAsString(CurCoNo);
          links.FieldByName(FldTp).SetAsString(CurTp);
          links.FieldByName(FldTktNo).SetAsString(n.no);
          links.FieldByName(FldMny).SetAsFloat(n.mny);
          links.Post();
          if (!cash.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(n.no)})) continue;
          cash.Edit();
          if (cash.FieldByName(FldLedgerAcNo).AsString() <= "  ") cash.FieldByName(FldLedgerAcNo).SetAsString(n.acNo);
          cash.FieldByName(FldCashedDate).SetAsString(n.due > " " ? n.due : voucherDate);
          cash.Post();
        }
      }
      for (bank.First(); !bank.Eof(); bank.Next()) {
        const double sum = bank.FieldByName(FldCalcMny).AsFloat();
        if (sum > 0) addLine("帳出", sum, bank.FieldByName(FldAcNo).AsString(), "");
      }
      made = true;
    }
    data.Commit();
  } catch (const std::exception& e) {
    for (TsTable* t : std::initializer_list<TsTable*>{&d.IoTkt_, &links, &lines, &io, &bank, &bank2, &reg})
      if (t->Active() && t->State() != db::DataSetState::Browse) t->Cancel();
    data.Rollback();
    made = false;
    if (!dynamic_cast<const db::EAbort*>(&e)) failure = e.what();
  }
  for (TsTable* t : std::initializer_list<TsTable*>{&io, &bank, &bank2, &d.IoTkt_}) t->Refresh();
  reg.SetFiltered(false);
  reg.Refresh();
  locks.reset();
  RulesOn = true;
  if (!failure.empty()) {
    ui::Dialogs().Message(failure, "", ui::MsgKind::Error);
    return;
  }
  if (notes.empty()) {
    ui::Dialogs().Message("無 已到期 而未兌現 之 應付票據");
  } else if (made) {
    // The new voucher is the last of the date; OK writes its header's totals.
    io.Last();
    IoChkrOkBnClick();
    IoChkrDg->setFocus();
  }
  if (errors) ui::Dialogs().Message("有錯誤發生  請查看 維護--訊息");
}

// ---------------------------------------------------------------------------------------
// The repair tools of 設定: each walks the voucher page's browse with the date cleared (or
// the listed notes) and writes its findings into MsgMo; the rules stay on.
// ---------------------------------------------------------------------------------------

namespace {

std::string Amount(double v) { return FormatMoney(v, "%.0n"); }
std::string FirstLetter(const std::string& s) { return QString::fromStdString(s).left(1).toStdString(); }
double Rounded(double v) { return RoundDecimals(v, RoundMnyd); }

}  // namespace

// The vouchers of the pair of one type (收, 支, 轉, 全 as the item index), the date cleared.
static bool BrowseEveryVoucher(TIoForm& w, int type) {
  w.IoDateEd->clear();
  w.IoTypeRg->SetItemIndex(type);
  if (!w.IoTypeRgClick()) return false;
  Dm->Io_.Refresh();
  return true;
}

void TIoForm::ReCalcIoBnClick() {
  if (!Dm) return;
  TDm& d = *Dm;
  TJobGuard guard(this, "重新計算所有憑單(1)");
  if (!guard.Started()) return;
  NoteWindowSources(false);
  guard.OnExit([] { NoteWindowSources(true); });
  MsgMo->clear();
  auto log = [this](const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); };
  if (!BrowseEveryVoucher(*this, 3)) return;
  TsTable &io = d.Io_, &lines = d.IoChkr_, &links = d.IoRelTkt_, &note = d.IoTkt_;
  try {
    for (io.First(); !io.Eof(); io.Next()) {
      const std::string date = io.FieldByName(FldIoDate).AsString();
      const std::string voucher = date + "-" + io.FieldByName(FldIoDayNo).AsString() + "-";
      guard.Progress(voucher);
      double cash = 0, bankSum = 0, notes = 0, debit = 0, credit = 0;
      lines.Refresh();
      for (lines.First(); !lines.Eof(); lines.Next()) {
        const std::string kind = Trim(lines.FieldByName(FldMnyTp).AsString());
        if (kind == "----") continue;
        double a = lines.FieldByName(FldMny).AsFloat();
        const std::string first = FirstLetter(kind);
        if (first == "現") {
          cash += a;
        } else if (first == "帳") {
          bankSum += a;
        } else if (first == "票" || first == "兌" || first == "退" || first == "廢") {
          const std::string line = voucher + lines.FieldByName(FldIoItemNo).AsString() + "-";
          double rebuilt = 0;
          for (links.First(); !links.Eof(); links.Next()) {
            const std::string key = line + links.FieldByName(FldTktNo).AsString();
            if (!note.Active() || note.IsEmpty()) {
              log(key + " 無關連票據, 請自行刪除**********");
              continue;
            }
            const double mny = note.FieldByName(FldMny).AsFloat();
            if (const double old = links.FieldByName(FldMny).AsFloat(); Rounded(old) != Rounded(mny)) {
              log(key + " 金額 " + Amount(old) + " 改正為 " + Amount(mny));
              links.Edit();
              links.FieldByName(FldMny).SetAsFloat(mny);
              links.Post();
            }
            rebuilt += mny;
          }
          if (Rounded(a) != Rounded(rebuilt)) {
            log(line + " 金額 " + Amount(a) + " 改正為 " + Amount(rebuilt));
            lines.Edit();
            lines.FieldByName(FldMny).SetAsFloat(rebuilt);
            lines.Post();
          }
          a = rebuilt;
          notes += rebuilt;
        }
        if (Trim(lines.FieldByName(FldDrCr).AsString()) == "借")
          debit += a;
        else
          credit += a;
      }
      double total = Rounded(cash + notes + bankSum);
      if (Trim(io.FieldByName(FldIoTp).AsString()) == "轉") {
        if (Rounded(debit) != Rounded(credit)) {
          log("***********" + voucher + "借方 " + Amount(debit) + "<> 貸方 " + Amount(credit) + " 請檢查 ************");
          continue;
        }
        total = Rounded(debit);
      }
      // A corrected line has already shown its voucher's new totals in the header (ShowIoTotals).
      auto same = [&io](const std::string& f, double v) { return Rounded(io.FieldByName(f).AsFloat()) == Rounded(v); };
      if (same(FldCash, cash) && same(FldTktMny, notes) && same(FldBankCollectMny, bankSum) && same(FldTotalMny, total))
        continue;
      log(voucher + " 總金額 " + Amount(io.FieldByName(FldTotalMny).AsFloat()) + " 改正為 " + Amount(total));
      io.Edit();
      io.FieldByName(FldCash).SetAsFloat(Rounded(cash));
      io.FieldByName(FldTktMny).SetAsFloat(Rounded(notes));
      io.FieldByName(FldBankCollectMny).SetAsFloat(Rounded(bankSum));
      io.FieldByName(FldTotalMny).SetAsFloat(total);
      io.Post();
    }
  } catch (const std::exception& e) {
    for (TsTable* t : std::initializer_list<TsTable*>{&links, &lines, &io})
      if (t->Active() && t->State() != db::DataSetState::Browse) t->Cancel();
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::ReCalcIoBn2Click() {
  if (!Dm) return;
  TJobGuard guard(this, "重新計算所有憑單(2)");
  if (!guard.Started()) return;
  NoteWindowSources(false);
  guard.OnExit([] { NoteWindowSources(true); });
  if (!BrowseEveryVoucher(*this, 3)) return;
  TsTable& io = Dm->Io_;
  for (io.First(); !io.Eof(); io.Next()) {
    guard.Progress(io.FieldByName(FldIoDate).AsString() + "-" + io.FieldByName(FldIoDayNo).AsString());
    IoChkrOkBnClick();
  }
}

void TIoForm::Button1Click() {
  if (!Dm) return;
  TDm& d = *Dm;
  TJobGuard guard(this, "抄 憑單日期");
  if (!guard.Started()) return;
  if (!BrowseEveryVoucher(*this, 1)) return;
  TsTable &io = d.Io_, &lines = d.IoChkr_, &links = d.IoRelTkt_, &note = d.IoTkt_;
  try {
    for (io.First(); !io.Eof(); io.Next()) {
      guard.Progress(io.FieldByName(FldIoDate).AsString());
      for (lines.First(); !lines.Eof(); lines.Next()) {
        if (Trim(lines.FieldByName(FldMnyTp).AsString()) != "票付") continue;
        for (links.First(); !links.Eof(); links.Next()) {
          if (!note.Active() || note.IsEmpty()) continue;
          note.Edit();
          note.FieldByName(FldIssueDate).SetAsString(links.FieldByName(FldIoDate).AsString());
          note.Post();
        }
      }
    }
  } catch (const std::exception& e) {
    if (note.Active() && note.State() != db::DataSetState::Browse) note.Cancel();
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::Button2Click() {
  if (!Dm) return;
  TDm& d = *Dm;
  TJobGuard guard(this, "補填 金額別");
  if (!guard.Started()) return;
  if (!BrowseEveryVoucher(*this, 3)) return;
  TsTable &io = d.Io_, &lines = d.IoChkr_, &links = d.IoRelTkt_;
  try {
    for (io.First(); !io.Eof(); io.Next()) {
      guard.Progress(io.FieldByName(FldIoDate).AsString());
      for (lines.First(); !lines.Eof(); lines.Next()) {
        const std::string kind = lines.FieldByName(FldMnyTp).AsString();
        for (links.First(); !links.Eof(); links.Next()) {
          if (links.FieldByName(FldMnyTp).AsString() == kind) continue;
          links.Edit();
          links.FieldByName(FldMnyTp).SetAsString(kind);
          links.Post();
        }
      }
    }
  } catch (const std::exception& e) {
    if (links.Active() && links.State() != db::DataSetState::Browse) links.Cancel();
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

void TIoForm::TktBanAccBnClick() {
  if (!Dm) return;
  TsTable& reg = Dm->Tkt_;
  if (!reg.Active()) return;
  TJobGuard guard(this, "補填票據帳號");
  if (!guard.Started()) return;
  reg.DisableControls();
  guard.OnExit([&reg] { reg.EnableControls(); });
  try {
    for (reg.First(); !reg.Eof(); reg.Next()) {
      const bool received = Trim(reg.FieldByName(FldIoTp).AsString()) == "收";
      const std::string acc = reg.FieldByName(received ? FldDepositBankAccNo : FldPayBankAccNo).AsString();
      guard.Progress(reg.FieldByName(FldTktNo).AsString());
      std::string name;
      LookupCmd("銀行帳戶_以帳號查帳戶名稱[不開窗]" + acc, "Io", name);
      if (!LookupFound(name) || reg.FieldByName(FldOurAccName).AsString() == name) continue;
      reg.Edit();
      reg.FieldByName(FldOurAccName).SetAsString(name);
      reg.Post();
    }
    reg.First();
  } catch (const std::exception& e) {
    if (reg.State() != db::DataSetState::Browse) reg.Cancel();
    if (!dynamic_cast<const db::EAbort*>(&e)) ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}
