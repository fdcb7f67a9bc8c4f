// Journal entry rules (AcChkr_): lock date, new-entry defaults and item number, checks and
// the debit/credit split at post, the header totals and the live chart balance, the entry
// data-change handler; and the invoices of the current entry (AcInv_).
//
// An entry's write, the carrying of its changed key into the rows that hold it, the move of
// its voucher's totals and the move of the account balance are one transaction: the totals
// are read and written under the entry's write lock, so two workstations posting entries of
// one voucher both count, and a header (or a holder of the key) whose write fails takes the
// entry's write back with it. A chart row that cannot be written (another
// workstation holds the chart's lock) is left behind its own savepoint and the post goes on.
// Each of these costs a few indexed statements, whatever the tables hold.
#include <algorithm>
#include <cstdio>

#include "data/AcDmUnit.h"
#include "data/Inv.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

std::string LastInvTaxAdrsNo, LastInvDataYm, LastInvBuyerUniNo, LastInvSalerUniNo, LastInvTaxTp, LastInvSubTpNo;

namespace {

constexpr int kItemCeiling = 20000;  // item numbers are searched below it

std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
double Flt(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsFloat(); }
// A rule's message: at once, or after the write transaction that is open (never under the lock).
void Show(const std::string& text) { ShowWhenUnlocked(text); }
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// 借貸: "借" and "D" are the debit side, "貸" the credit side.
bool IsDebit(const std::string& side) { return side == TxtDebit || side == "D"; }
bool IsCredit(const std::string& side) { return side == TxtCredit; }
std::string SideOf(const std::string& side) { return IsDebit(side) ? TxtDebit : side; }

// The first row of a query on data (empty when none); values only as parameters.
std::vector<db::Value> FirstRow(db::Database& data, const std::string& sql, const std::vector<db::Value>& params) {
  db::Query q(data, sql);
  for (size_t i = 0; i < params.size() && i < q.Params().size(); ++i) q.Params()[i].SetValue(params[i]);
  q.Open();
  std::vector<db::Value> row;
  if (!q.IsEmpty())
    for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Fields(i).GetValue());
  q.Close();
  return row;
}

// A write to table, honouring another workstation's lock on it; joins the open transaction.
void Exec(db::Database& data, const std::string& table, const std::string& sql, const std::vector<db::Value>& params) {
  db::Database::WriteScope scope(data, table);
  db::Query q(data, sql);
  for (size_t i = 0; i < params.size() && i < q.Params().size(); ++i) q.Params()[i].SetValue(params[i]);
  q.ExecSQL();
  scope.Commit();
}

std::string VoucherWhere() {
  return " where CoNo = :c and Tp = :t and " + Quoted(FldAcDate) + " = :d and " + Quoted(FldAcDayNo) + " = :n";
}

std::vector<db::Value> VoucherKeyOf(const db::DataSet& ds) {
  return {ds.FieldByName(FldCoNo).GetValue(), ds.FieldByName(FldTp).GetValue(), ds.FieldByName(FldAcDate).GetValue(),
          ds.FieldByName(FldAcDayNo).GetValue()};
}

// Runs f behind a savepoint: when it throws (other than a silent abort), its writes are undone
// and false comes back; the enclosing write goes on.
template <typename Fn>
bool BehindSavepoint(db::Database& data, Fn f) {
  static int serial = 0;
  const std::string name = "qln_chkr_" + std::to_string(++serial);
  data.ExecDirect("SAVEPOINT " + name);
  try {
    f();
  } catch (const db::EAbort&) {
    data.ExecDirect("ROLLBACK TO " + name);
    data.ExecDirect("RELEASE " + name);
    throw;
  } catch (const std::exception&) {
    data.ExecDirect("ROLLBACK TO " + name);
    data.ExecDirect("RELEASE " + name);
    return false;
  }
  data.ExecDirect("RELEASE " + name);
  return true;
}

bool BlankDate(const std::string& date) { return Trim(date).empty(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Item numbers
// ---------------------------------------------------------------------------------------

int TAcDm::NextEntryItemNo(const std::string& date, int dayNo) {
  const auto row = FirstRow(data_,
                            "select max(" + Quoted(FldAcItemNo) + ") from AcChkr" + VoucherWhere() + " and " +
                                Quoted(FldAcItemNo) + " < :ceiling",
                            {db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo),
                             db::Value(kItemCeiling)});
  const int last = row.empty() || row[0].IsNull() ? 0 : static_cast<int>(row[0].AsInteger());
  return std::max(last + 1, 1);
}

// ---------------------------------------------------------------------------------------
// Entry rules
// ---------------------------------------------------------------------------------------

void TAcDm::RememberOldEntry(db::DataSet& ds) {
  OldEntryDrCr = Str(ds, FldDrCr);
  OldEntryAcNo = Str(ds, FldAcNo);
  OldEntryMny = Flt(ds, FldMny);
  // A side that is neither debit nor credit counts in neither column.
  OldEntryDebit = IsDebit(OldEntryDrCr) ? OldEntryMny : 0;
  OldEntryCredit = IsCredit(OldEntryDrCr) ? OldEntryMny : 0;
  OldEntryTax = Flt(ds, "Tax");
  oldEntryKey_ = VoucherKeyOf(ds);
  oldEntryKey_.push_back(ds.FieldByName(FldAcItemNo).GetValue());
}

void TAcDm::AcChkr_BeforeInsert(db::DataSet&) {
  const bool hasHeader = Ac_.Active() && !Ac_.IsEmpty();
  const std::string headerDate = hasHeader ? Str(Ac_, FldAcDate) : "";
  if (!BlankDate(headerDate) && AcDateLocked(headerDate)) {
    Show(LockMessage());
    db::Abort();
  }
  if (Ac_.Active() && (Ac_.State() == db::DataSetState::Edit || Ac_.State() == db::DataSetState::Insert))
    Ac_.Post();
  if (Ac_.Active() && (Ac_.IsEmpty() || BlankDate(Str(Ac_, FldAcDate)))) {
    // The first entry of an empty list creates its voucher from the date box.
    Ac_.Append();
    Ac_.Post();
  }
  OldEntryDrCr.clear();
  OldEntryAcNo.clear();
  OldEntryMny = OldEntryDebit = OldEntryCredit = OldEntryTax = 0;
  oldEntryKey_.clear();
}

void TAcDm::AcChkr_NewRecord(db::DataSet& ds) {
  if (!Ac_.Active() || Ac_.IsEmpty() || BlankDate(Str(Ac_, FldAcDate))) {
    Show("請先在 上方視窗內 新增傳票");
    return;
  }
  std::string date = Str(Ac_, FldAcDate), ym;
  if (!CheckDate(date, ym, true)) db::Abort();
  const int dayNo = Int(Ac_, FldAcDayNo);
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
  ds.FieldByName(FldAcDate).SetAsString(date);
  ds.FieldByName(FldAcDayNo).SetAsInteger(dayNo);
  ds.FieldByName(FldAcYm).SetAsString(Str(Ac_, FldAcYm));
  ds.FieldByName(FldAcMonNo).SetAsInteger(Int(Ac_, FldAcMonNo));
  if (window_->NoteAutoChecked()) ds.FieldByName(FldNote).SetAsString(Str(Ac_, FldNote));
  ds.FieldByName(FldIncDec).SetAsString(" ");
  RefreshToday();
  ds.FieldByName(FldInputDate).SetAsString(TodayYmd);
  ds.FieldByName(FldInputTime).SetAsString(NowTime);
  ds.FieldByName(FldUser).SetAsString(LoginId);
  ds.FieldByName("InputTp").SetAsString(Str(Ac_, "InputTp"));
  if (RulesOn) ds.FieldByName(FldAcItemNo).SetAsInteger(NextEntryItemNo(date, dayNo));
  if (window_->AutoLeftChecked()) window_->EntryGridToFirstColumn();
}

void TAcDm::AcChkr_BeforeEdit(db::DataSet& ds) {
  if (RulesOn && AcDateLocked(Str(ds, FldAcDate))) {
    Show(LockMessage());
    ds.Cancel();
    db::Abort();
  }
  RememberOldEntry(ds);
}

void TAcDm::AcChkr_BeforeDelete(db::DataSet& ds) {
  entryPost_ = {};
  if (AcDateLocked(Str(ds, FldAcDate))) AcDmRefuse(ds, LockMessage());
  RememberOldEntry(ds);
}

void TAcDm::AcChkr_BeforePost(db::DataSet& ds) {
  entryPost_ = {};
  entryPost_.rules = RulesOn;
  entryPost_.edit = ds.State() == db::DataSetState::Edit;
  if (!RulesOn) return;
  const std::string coNo = Str(ds, FldCoNo), tp = Str(ds, FldTp);
  if (coNo != CurCoNo) AcDmRefuse(ds, "公司別 [" + coNo + "] <> [" + CurCoNo + "]");
  if (tp != CurTp) AcDmRefuse(ds, "帳別 [" + tp + "] <> [" + CurTp + "]");
  if (Trim(Str(ds, FldAcNo)).empty()) AcDmRefuse(ds, "科目空白");
  {
    // A parent account takes no entries, however its code reached the entry (a pick from the
    // cashier copies it as it stands). An account the chart lacks, or one that does not say,
    // is left to the other checks.
    const std::string acNo = Str(ds, FldAcNo);
    const auto acct = FirstRow(data_,
                               "select " + Quoted(FldCanInput) + ", " + Quoted(FldAcName) +
                                   " from Ano where CoNo = :c and Tp = :t and " + Quoted(FldAcNo) + " = :a",
                               {db::Value(coNo), db::Value(tp), db::Value(acNo)});
    if (!acct.empty() && !Trim(acct[0].AsString()).empty() && acct[0].AsString() != "1")
      AcDmRefuse(ds, "[" + acNo + "][" + acct[1].AsString() + "]" + " 是母科目 不可輸入");
  }
  const std::string date = Str(ds, FldAcDate);
  if (Trim(date).size() < 6) AcDmRefuse(ds, "AcChkr_BeforePost: 傳票日期 錯誤:[" + date + "]");
  std::string normal = date, ym;
  if (!CheckDate(normal, ym, false)) AcDmRefuse(ds, "Wrong Date [" + date + "]");
  const int dayNo = Int(ds, FldAcDayNo);
  if (dayNo < 0) AcDmRefuse(ds, "傳票日張 [" + std::to_string(dayNo) + "] 錯誤");
  int itemNo = Int(ds, FldAcItemNo);
  if (itemNo <= 0) AcDmRefuse(ds, "AcChkr_BeforePost: 傳票項號 [" + std::to_string(itemNo) + "] 錯誤");
  const std::string side = Str(ds, FldDrCr);
  // An entry on neither side would land in no header total.
  if (!IsDebit(side) && !IsCredit(side)) AcDmRefuse(ds, "AcChkr_BeforePost: 借貸 [" + side + "] 錯誤");
  if (!entryPost_.edit) {
    // The number proposed when the entry was started may have been taken since by another
    // workstation: under the write lock, a taken number becomes the next free one.
    const auto taken = FirstRow(data_, "select 1 from AcChkr" + VoucherWhere() + " and " + Quoted(FldAcItemNo) + " = :i",
                                {db::Value(coNo), db::Value(tp), db::Value(date), db::Value(dayNo), db::Value(itemNo)});
    if (!taken.empty()) ds.FieldByName(FldAcItemNo).SetAsInteger(NextEntryItemNo(date, dayNo));
  } else {
    RefreshToday();
    ds.FieldByName(FldModDate).SetAsString(TodayYmd);
    ds.FieldByName(FldModTime).SetAsString(NowTime);
    ds.FieldByName(FldModUser).SetAsString(LoginId);
  }
  const double mny = Flt(ds, FldMny);
  ds.FieldByName(FldDebitMny).SetAsFloat(IsDebit(side) ? mny : 0);
  ds.FieldByName(FldCreditMny).SetAsFloat(IsDebit(side) ? 0 : mny);
  if (Ac_.Active() && !Ac_.IsEmpty()) ds.FieldByName("InputTp").SetAsString(Str(Ac_, "InputTp"));
}

void TAcDm::MoveHeaderTotals(const std::vector<db::Value>& key, double debit, double credit, double tax) {
  if (!MoveVoucherTotals(key, debit, credit, tax, &entryPost_.debit, &entryPost_.credit, &entryPost_.tax)) return;
  entryPost_.totalsMoved = true;
}

bool TAcDm::MoveVoucherTotals(const std::vector<db::Value>& key, double debit, double credit, double tax,
                              double* newDebit, double* newCredit, double* newTax) {
  const std::vector<db::Value> k(key.begin(), key.begin() + 4);
  const auto row = FirstRow(data_,
                            "select " + Quoted(FldDebitMny) + ", " + Quoted(FldCreditMny) + ", Tax from Ac" +
                                VoucherWhere(),
                            k);
  if (row.empty()) return false;  // an entry without its voucher
  const double d = RoundDecimals(row[0].AsFloat() + debit, RoundMnyd);
  const double c = RoundDecimals(row[1].AsFloat() + credit, RoundMnyd);
  const double x = RoundDecimals(row[2].AsFloat() + tax, RoundMnyd);
  if (newDebit) *newDebit = d;
  if (newCredit) *newCredit = c;
  if (newTax) *newTax = x;
  std::vector<db::Value> params{db::Value(d), db::Value(c), db::Value(x)};
  std::string stamps;
  if (RulesOn) {
    // The voucher counts as changed, as an edit of it would.
    RefreshToday();
    stamps = ", " + Quoted(FldModDate) + " = :md, " + Quoted(FldModTime) + " = :mt, " + Quoted(FldModUser) + " = :mu";
    params.insert(params.end(), {db::Value(TodayYmd), db::Value(NowTime), db::Value(LoginId)});
  }
  params.insert(params.end(), k.begin(), k.end());
  Exec(data_, "Ac",
       "update Ac set " + Quoted(FldDebitMny) + " = :a, " + Quoted(FldCreditMny) + " = :b, Tax = :x" + stamps +
           VoucherWhere(),
       params);
  return true;
}

bool TAcDm::MoveLiveBalance(const std::string& acNo, const std::string& side, double amount) {
  const std::string where = " where CoNo = :c and Tp = :t and " + Quoted(FldAcNo) + " = :a";
  const std::vector<db::Value> key{db::Value(CurCoNo), db::Value(CurTp), db::Value(acNo)};
  const auto row = FirstRow(data_, "select " + Quoted(FldNormalSide) + ", " + Quoted(FldRmny) + " from Ano" + where, key);
  if (row.empty()) return false;
  const double signedAmount = SideOf(side) == SideOf(row[0].AsString()) ? amount : -amount;
  std::vector<db::Value> params{db::Value(row[1].AsFloat() + signedAmount)};
  params.insert(params.end(), key.begin(), key.end());
  Exec(data_, "Ano", "update Ano set " + Quoted(FldRmny) + " = :r" + where, params);
  entryPost_.chartMoved = true;
  return true;
}

void TAcDm::AcChkr_Written(bool inserting) {
  const auto key = VoucherKeyOf(AcChkr_);
  // Whatever RulesOn says, as a voucher's: the rows that hold the entry's key follow it. A
  // key whose entry is still stored is not this entry's (old values left by another edit).
  if (!inserting && oldEntryKey_.size() == 5) {
    std::vector<db::Value> newKey = key;
    newKey.push_back(AcChkr_.FieldByName(FldAcItemNo).GetValue());
    if (newKey != oldEntryKey_ &&
        FirstRow(data_, "select 1 from AcChkr" + VoucherWhere() + " and " + Quoted(FldAcItemNo) + " = :i", oldEntryKey_)
            .empty())
      CarryKey(oldEntryKey_, newKey);
  }
  if (!entryPost_.rules) return;
  const std::string side = Str(AcChkr_, FldDrCr), acNo = Str(AcChkr_, FldAcNo);
  const double mny = Flt(AcChkr_, FldMny);
  double debit = IsDebit(side) ? mny : 0, credit = IsCredit(side) ? mny : 0, tax = Flt(AcChkr_, "Tax");
  if (entryPost_.edit) {
    const bool sameVoucher = oldEntryKey_.size() >= 4 && std::equal(key.begin(), key.end(), oldEntryKey_.begin());
    if (sameVoucher) {
      debit -= OldEntryDebit;
      credit -= OldEntryCredit;
      tax -= OldEntryTax;
    } else if (oldEntryKey_.size() >= 4) {
      MoveHeaderTotals(oldEntryKey_, -OldEntryDebit, -OldEntryCredit, -OldEntryTax);
    }
  }
  MoveHeaderTotals(key, debit, credit, tax);
  if (!window_->LiveBalanceChecked()) return;
  const std::string memo = "AcChkr_AfterPost傳票分錄更新科目餘額 : 找不到 ";
  if (entryPost_.edit && !Trim(OldEntryAcNo).empty()) {
    bool found = true;
    BehindSavepoint(data_, [&] { found = MoveLiveBalance(OldEntryAcNo, OldEntryDrCr, -OldEntryMny); });
    if (!found) {
      entryPost_.memo.push_back(memo + "原科目 [" + OldEntryAcNo + "]");
      return;
    }
  }
  if (Trim(acNo).empty()) return;
  bool found = true;
  BehindSavepoint(data_, [&] { found = MoveLiveBalance(acNo, side, mny); });
  if (!found) entryPost_.memo.push_back(memo + "新科目 [" + acNo + "]");
}

void TAcDm::AcChkr_Erased() {
  if (oldEntryKey_.size() < 5) return;
  MoveHeaderTotals(oldEntryKey_, -OldEntryDebit, -OldEntryCredit, -OldEntryTax);
  if (!window_->LiveBalanceChecked() || Trim(OldEntryAcNo).empty()) return;
  const bool written = BehindSavepoint(data_, [&] { MoveLiveBalance(OldEntryAcNo, OldEntryDrCr, -OldEntryMny); });
  if (!written)
    entryPost_.failure = "AcChkr_AfterDelete更新科目表 餘額 失敗 [" + OldEntryAcNo + "] : " +
                         oldEntryKey_[2].AsString() + "/" + oldEntryKey_[3].AsString() + "/" +
                         oldEntryKey_[4].AsString();
}

void TAcDm::ShowVoucherTotals(double debit, double credit, double tax) {
  if (!Ac_.Active() || Ac_.IsEmpty()) return;
  if (Ac_.State() == db::DataSetState::Browse) {
    Ac_.Refresh();
  } else if (Ac_.State() == db::DataSetState::Edit) {
    // A pending edit of the header would otherwise write its old totals back.
    Ac_.FieldByName(FldDebitMny).SetAsFloat(debit);
    Ac_.FieldByName(FldCreditMny).SetAsFloat(credit);
    Ac_.FieldByName("Tax").SetAsFloat(tax);
  }
}

// After the commit: the header and chart cursors show what the write left on disk.
void TAcDm::ShowHeaderTotals() {
  if (entryPost_.totalsMoved) {
    // What the header's own after-post remembers for the unbalanced-voucher warning.
    if (RulesOn) {
      LastAcDebit = entryPost_.debit;
      LastAcCredit = entryPost_.credit;
    }
    ShowVoucherTotals(entryPost_.debit, entryPost_.credit, entryPost_.tax);
  }
  if (entryPost_.chartMoved && Ano_.Active() && Ano_.State() == db::DataSetState::Browse) Ano_.Refresh();
  for (const auto& line : entryPost_.memo) window_->AddMsg(line);
  entryPost_.memo.clear();
}

void TAcDm::AcChkr_AfterPost(db::DataSet&) {
  oldEntryKey_.clear();  // the old values belong to the edit that ends here
  if (!entryPost_.rules) return;
  ShowHeaderTotals();
}

void TAcDm::AcChkr_AfterDelete(db::DataSet&) {
  oldEntryKey_.clear();
  ShowHeaderTotals();
  if (!entryPost_.failure.empty()) {
    std::string text;
    text.swap(entryPost_.failure);
    Show(text);
    window_->AddMsg(text);
  }
}

void TAcDm::AcChkrDsDataChange(db::DataSource&, db::Field*) {
  if (!TransFormReady || !window_->VoucherPageActive() || AcChkr_.State() != db::DataSetState::Browse) return;
  if (AcInv_.State() == db::DataSetState::Browse && InvFormShown && InvForm)
    InvForm->setWindowTitle(QString::fromStdString(TInvForm::LineCaption(AcChkr_)));
  if (window_->PaidRecPanelHeight() <= 20) return;
  PaidRec_.Close();
  const std::string ce = AcChkr_.IsEmpty() ? "" : Str(AcChkr_, FldCe);
  if (ce == TxtOpen)
    PaidRec_.SetIndexFieldNames("Cono;Tp;AcDate;AcDayno;AcItemno;PaidDate;PaidDayno;PaidItemno");
  else if (ce == TxtOffset)
    PaidRec_.SetIndexFieldNames("Cono;Tp;PaidDate;PaidDayno;PaidItemno;AcDate;AcDayno;AcItemno");
  else
    return;
  PaidRec_.Open();
  const std::vector<db::Value> key{db::Value(CurCoNo), db::Value(CurTp), AcChkr_.FieldByName(FldAcDate).GetValue(),
                                   AcChkr_.FieldByName(FldAcDayNo).GetValue(),
                                   AcChkr_.FieldByName(FldAcItemNo).GetValue()};
  PaidRec_.SetRange(key, key);
}

// ---------------------------------------------------------------------------------------
// Invoices of the current entry
// ---------------------------------------------------------------------------------------

void SplitInvNo(db::Field& invNo, const std::string& text) {
  db::DataSet& ds = invNo.GetDataSet();
  invNo.SetAsString(text);
  // Positions count characters, so a double-byte letter is never cut in two.
  std::vector<std::string> chars;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    chars.push_back(text.substr(i, n));
    i += n;
  }
  std::string head, body;
  for (size_t i = 0; i < chars.size() && i < 10; ++i) (i < 2 ? head : body) += chars[i];
  ds.FieldByName("InvNoHead").SetAsString(head);
  ds.FieldByName("InvNoBody").SetAsString(body);
}

void TAcDm::AcInv_AfterOpen(db::DataSet& ds) {
  MnyDisplay(ds, {"Mnyf"});
  if (db::Field* f = ds.FindField("InvDate"))
    f->OnSetText = [this](db::Field& fld, const std::string& t) { DateSetText(fld, t); };
  if (db::Field* f = ds.FindField("InvNo"))
    f->OnSetText = [this](db::Field& fld, const std::string& t) { AcInv_InvNoSetText(fld, t); };
  if (db::Field* f = ds.FindField("InvNoHead"))
    f->OnSetText = [this](db::Field& fld, const std::string& t) { AcInv_InvNoHeadSetText(fld, t); };
  if (db::Field* f = ds.FindField("InvNoBody"))
    f->OnSetText = [this](db::Field& fld, const std::string& t) { AcInv_InvNoBodySetText(fld, t); };
  AcInv_.OnNewRecord = [this](db::DataSet& d) { AcInv_NewRecord(d); };
  AcInv_.AfterPost = [this](db::DataSet& d) { AcInv_AfterPost(d); };
  AcInvDs.SetDataSet(&AcInv_);
}

void TAcDm::AcInv_InvNoSetText(db::Field& f, const std::string& text) { SplitInvNo(f, text); }

void TAcDm::AcInv_InvNoHeadSetText(db::Field& f, const std::string& text) {
  f.SetAsString(text);
  db::DataSet& ds = f.GetDataSet();
  ds.FieldByName("InvNo").SetAsString(f.AsString() + ds.FieldByName("InvNoBody").AsString());
}

void TAcDm::AcInv_InvNoBodySetText(db::Field& f, const std::string& text) {
  f.SetAsString(text);
  db::DataSet& ds = f.GetDataSet();
  ds.FieldByName("InvNo").SetAsString(ds.FieldByName("InvNoHead").AsString() + f.AsString());
}

namespace {
// The kind of account of the current entry: '4' income, '5'/'6' cost and expense.
char AccountClass(TsTable& entries) {
  if (!entries.Active() || entries.IsEmpty()) return '\0';
  const std::string code = entries.FieldByName(FldAcNo).AsString();
  return code.empty() ? '\0' : code[0];
}
}  // namespace

void TAcDm::AcInv_NewRecord(db::DataSet& ds) {
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
  if (AcChkr_.Active() && !AcChkr_.IsEmpty()) {
    ds.FieldByName("AcDate").SetAsString(Str(AcChkr_, FldAcDate));
    ds.FieldByName("AcDayNo").SetAsInteger(Int(AcChkr_, FldAcDayNo));
    ds.FieldByName("AcItemNo").SetAsInteger(Int(AcChkr_, FldAcItemNo));
  }
  const char kind = AccountClass(AcChkr_);
  if (kind != '4' && kind != '5' && kind != '6') return;
  ds.FieldByName("TaxAdrsNo").SetAsString(LastInvTaxAdrsNo);
  ds.FieldByName("DataYm").SetAsString(LastInvDataYm);
  if (kind == '4')
    ds.FieldByName("SalerUniNo").SetAsString(LastInvSalerUniNo);
  else
    ds.FieldByName("BuyerUniNo").SetAsString(LastInvBuyerUniNo);
  ds.FieldByName("TaxTp").SetAsString(LastInvTaxTp);
  ds.FieldByName("SubTpNo").SetAsString(LastInvSubTpNo);
}

void TAcDm::AcInv_AfterPost(db::DataSet& ds) {
  LastInvTaxAdrsNo.clear();
  LastInvDataYm.clear();
  LastInvBuyerUniNo.clear();
  LastInvSalerUniNo.clear();
  LastInvTaxTp.clear();
  LastInvSubTpNo.clear();
  const char kind = AccountClass(AcChkr_);
  if (kind != '4' && kind != '5' && kind != '6') return;
  LastInvTaxAdrsNo = Str(ds, "TaxAdrsNo");
  LastInvDataYm = Str(ds, "DataYm");
  if (kind == '4')
    LastInvSalerUniNo = Str(ds, "SalerUniNo");
  else
    LastInvBuyerUniNo = Str(ds, "BuyerUniNo");
  LastInvTaxTp = Str(ds, "TaxTp");
  LastInvSubTpNo = Str(ds, "SubTpNo");
}

bool AcIsDebitSide(const std::string& side) { return IsDebit(side); }
