// Journal voucher headers (Ac_): lock date, new-voucher defaults, checks at post, day and
// month numbering, and carrying a changed voucher or entry key into every row that holds it.
//
// Numbering at post runs inside the post's write transaction (BEGIN IMMEDIATE), so the
// "highest + 1" it reads cannot be taken by another workstation before the row is written.
// Each number costs one nearest-key search on an index, whatever the table holds.
#include <algorithm>

#include "data/AcDmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kNumberCeiling = 20000;  // day, month and item numbers are searched below it

std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}

// A rule's message: at once, or after the write transaction that is open (never under the lock).
void Show(const std::string& text) { ShowWhenUnlocked(text); }

}  // namespace

namespace {

std::string DayIndex() { return "CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo; }
std::string MonthIndex() { return "CoNo;Tp;" + FldAcYm + ";" + FldAcMonNo; }

// The date in the current style when it is one, else as it is.
std::string Normalised(const std::string& date) {
  std::string d = date, ym;
  return CheckDate(d, ym, false) ? d : date;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lock date
// ---------------------------------------------------------------------------------------

bool TAcDm::AcDateLocked(const std::string& date) {
  if (Trim(LockAcYmd).empty()) return false;
  // Both in one style, so that a lock date kept without its leading blank still compares.
  return Normalised(date) <= Normalised(LockAcYmd);
}

std::string TAcDm::LockMessage() { return "已鎖住 " + LockAcYmd + " 以前的傳票"; }

// ---------------------------------------------------------------------------------------
// Numbering
// ---------------------------------------------------------------------------------------

// On AcF_'s current index (CoNo, Tp, period, number): the highest number of the period below
// the ceiling, plus one; 1 when the period has none.
int TAcDm::NextNumberAt(const std::string& period) {
  AcF_.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(period), db::Value(kNumberCeiling)});
  const auto keys = AcF_.KeyFields();
  auto onPeriod = [&] {
    return !AcF_.IsEmpty() && Str(AcF_, keys[0]) == CurCoNo && Str(AcF_, keys[1]) == CurTp &&
           Str(AcF_, keys[2]) == period;
  };
  if (AcF_.Eof() || !onPeriod()) AcF_.Prior();
  int n = onPeriod() ? Int(AcF_, keys[3]) + 1 : 1;
  return std::max(n, 1);
}

// The searches below name the whole key and check the pair of the row they land on, so the
// pair range that opening puts on AcF_ is dropped: a search then costs one index seek instead
// of a walk through the pair's rows (changing the index drops the range anyway).
void TAcDm::OpenAcFByDay() {
  AcF_.Close();
  AcF_.SetIndexFieldNames(DayIndex());
  AcF_.Open();
  AcF_.CancelRange();
}

bool TAcDm::KeyTaken(const std::string& period, int no) {
  return AcF_.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(period), db::Value(no)});
}

void TAcDm::GetAcNumbers(const std::string& yearMonth, const std::string& date, bool editing, int& monthNo,
                         int& dayNo) {
  OpenAcFByDay();
  if (!editing)
    dayNo = NextNumberAt(date);
  else if ((date != EditAcDate || dayNo != EditAcDayNo) && KeyTaken(date, dayNo))
    dayNo = NextNumberAt(date);
  AcF_.SetIndexFieldNames(MonthIndex());
  if (!editing)
    monthNo = NextNumberAt(yearMonth);
  else if ((yearMonth != EditAcYm || monthNo != EditAcMonNo) && KeyTaken(yearMonth, monthNo))
    monthNo = NextNumberAt(yearMonth);
  AcF_.SetIndexFieldNames(DayIndex());
}

void TAcDm::NumbersAtPost(const std::string& yearMonth, const std::string& date, int& monthNo, int& dayNo) {
  OpenAcFByDay();
  if (KeyTaken(date, dayNo)) dayNo = NextNumberAt(date);
  AcF_.SetIndexFieldNames(MonthIndex());
  if (KeyTaken(yearMonth, monthNo)) monthNo = NextNumberAt(yearMonth);
  AcF_.SetIndexFieldNames(DayIndex());
}

void TAcDm::NextAcNumbers(const std::string& date, int& dayNo, std::string& yearMonth, int& monthNo) {
  std::string copy = date;
  yearMonth.clear();
  CheckDate(copy, yearMonth, false);
  auto last = [this](const std::string& index, const std::string& period, const std::string& field) {
    AcF_.Close();
    AcF_.SetIndexFieldNames(index);
    AcF_.Open();
    AcF_.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(period)},
                  {db::Value(CurCoNo), db::Value(CurTp), db::Value(period)});
    int n = 1;
    if (!AcF_.IsEmpty()) {
      AcF_.Last();
      n = Int(AcF_, field) + 1;
    }
    return std::max(n, 1);
  };
  monthNo = last(MonthIndex(), yearMonth, FldAcMonNo);
  dayNo = last(DayIndex(), date, FldAcDayNo);
}

void TAcDm::NextAcItemNo(const std::string& date, int dayNo, int& itemNo) {
  AcChkrF_.Close();
  AcChkrF_.SetIndexFieldNames(DayIndex() + ";" + FldAcItemNo);
  AcChkrF_.Open();
  const std::vector<db::Value> key{db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo)};
  AcChkrF_.SetRange(key, key);
  itemNo = 1;
  if (!AcChkrF_.IsEmpty()) {
    AcChkrF_.Last();
    itemNo = Int(AcChkrF_, FldAcItemNo) + 1;
  }
  itemNo = std::max(itemNo, 1);
}

// ---------------------------------------------------------------------------------------
// Header rules
// ---------------------------------------------------------------------------------------

void TAcDm::Ac_BeforeOpen(db::DataSet&) {}

void TAcDm::Ac_AfterOpen(db::DataSet& ds) {
  if (db::Field* f = ds.FindField(FldAcDate))
    f->OnSetText = [this](db::Field& fld, const std::string& t) { DateSetText(fld, t); };
  if (db::Field* f = ds.FindField(FldAcYm))
    f->OnSetText = [this](db::Field& fld, const std::string& t) { YmSetText(fld, t); };
  MnyDisplay(ds, {FldDebitMny, FldCreditMny});
  Ac_.AfterPost = [this](db::DataSet& d) { Ac_AfterPost(d); };
  Ac_.BeforeInsert = [this](db::DataSet& d) { Ac_BeforeInsert(d); };
  Ac_.BeforePost = [this](db::DataSet& d) { Ac_BeforePost(d); };
  Ac_.OnNewRecord = [this](db::DataSet& d) { Ac_NewRecord(d); };
  RangeOnPair(Ac_);
  AcDs.SetDataSet(&Ac_);
}

void TAcDm::Ac_BeforeInsert(db::DataSet& ds) {
  if (AcDateLocked(TransDay)) {
    Show(LockMessage());
    ds.Cancel();
    db::Abort();
  }
  if (RoundDecimals(LastAcDebit, RoundMnyd) != RoundDecimals(LastAcCredit, RoundMnyd))
    Show("前一張傳票 借貸未平, 請檢查");
}

void TAcDm::Ac_NewRecord(db::DataSet& ds) {
  std::string date = window_->TransDayEdText(), ym;
  if (!CheckDate(date, ym, true)) db::Abort();
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
  ds.FieldByName(FldAcDate).SetAsString(date);
  int monthNo = 1, dayNo = 1;
  GetAcNumbers(ym, date, false, monthNo, dayNo);
  ds.FieldByName(FldAcDayNo).SetAsInteger(dayNo);
  ds.FieldByName(FldAcMonNo).SetAsInteger(monthNo);
  RefreshToday();
  ds.FieldByName(FldInputDate).SetAsString(TodayYmd);
  ds.FieldByName(FldInputTime).SetAsString(NowTime);
  ds.FieldByName(FldUser).SetAsString(LoginId);
  ds.FieldByName("InputTp").SetAsString(AcInputTp);
  LastAcDebit = LastAcCredit = 0;
}

void TAcDm::Ac_BeforeEdit(db::DataSet& ds) {
  // Noted whatever RulesOn says: a key change is carried into the holders at post.
  keyAtEdit_ = {ds.FieldByName(FldCoNo).GetValue(), ds.FieldByName(FldTp).GetValue(),
                ds.FieldByName(FldAcDate).GetValue(), ds.FieldByName(FldAcDayNo).GetValue()};
  if (!RulesOn) return;
  if (AcDateLocked(Str(ds, FldAcDate))) {
    Show(LockMessage());
    ds.Cancel();
    db::Abort();
  }
  EditAcDate = Str(ds, FldAcDate);
  EditAcDayNo = Int(ds, FldAcDayNo);
  EditAcYm = Str(ds, FldAcYm);
  EditAcMonNo = Int(ds, FldAcMonNo);
}

void TAcDm::Ac_BeforePost(db::DataSet& ds) {
  const bool inserting = ds.State() == db::DataSetState::Insert;
  postWasEdit_ = !inserting;
  ymChanged_ = false;
  if (RulesOn) {
    const std::string coNo = Str(ds, FldCoNo), tp = Str(ds, FldTp);
    if (coNo != CurCoNo) AcDmRefuse(ds, "公司別 [" + coNo + "] <> [" + CurCoNo + "]");
    if (tp != CurTp) AcDmRefuse(ds, "帳別 [" + tp + "] <> [" + CurTp + "]");
    const std::string date = Str(ds, FldAcDate);
    if (Trim(date).size() < 6) AcDmRefuse(ds, "Ac_BeforePost : 傳票日期 錯誤:[" + date + "]");
    std::string normal = date, ym;
    if (!CheckDate(normal, ym, false)) AcDmRefuse(ds, "Wrong Date [" + date + "]");
    // The date as stored, not the one the date box held when the voucher was started: a new
    // or moved voucher may not land in the locked period.
    if (AcDateLocked(normal)) AcDmRefuse(ds, LockMessage());
    ds.FieldByName(FldAcYm).SetAsString(ym);
    int dayNo = Int(ds, FldAcDayNo), monthNo = Int(ds, FldAcMonNo);
    if (!inserting) {
      RefreshToday();
      ds.FieldByName(FldModDate).SetAsString(TodayYmd);
      ds.FieldByName(FldModTime).SetAsString(NowTime);
      ds.FieldByName(FldModUser).SetAsString(LoginId);
      GetAcNumbers(Str(ds, FldAcYm), date, true, monthNo, dayNo);
    } else {
      // The numbers proposed when the voucher was started may have been taken since by
      // another workstation: under the write lock, a taken number becomes the next free one.
      NumbersAtPost(Str(ds, FldAcYm), date, monthNo, dayNo);
    }
    if (dayNo != Int(ds, FldAcDayNo)) ds.FieldByName(FldAcDayNo).SetAsInteger(dayNo);
    if (monthNo != Int(ds, FldAcMonNo)) ds.FieldByName(FldAcMonNo).SetAsInteger(monthNo);
    if (Int(ds, FldAcDayNo) < 0)
      AcDmRefuse(ds, "Ac_BeforePost : 傳票日張 [" + std::to_string(Int(ds, FldAcDayNo)) + "] 錯誤");
    ymChanged_ = !inserting && (Str(ds, FldAcYm) != EditAcYm || Int(ds, FldAcMonNo) != EditAcMonNo);
  } else if (inserting && AcDateLocked(Str(ds, FldAcDate))) {
    AcDmRefuse(ds, LockMessage());
  }
  newKey_ = {ds.FieldByName(FldCoNo).GetValue(), ds.FieldByName(FldTp).GetValue(),
             ds.FieldByName(FldAcDate).GetValue(), ds.FieldByName(FldAcDayNo).GetValue()};
}

void TAcDm::Ac_Written(bool inserting) {
  if (inserting || keyAtEdit_.size() != 4 || newKey_.size() != 4) return;
  if (newKey_ != keyAtEdit_) CarryKey(keyAtEdit_, newKey_);
  if (ymChanged_) CopyYmIntoEntries(newKey_, Ac_.FieldByName(FldAcYm).AsString(), Int(Ac_, FldAcMonNo));
}

void TAcDm::Ac_AfterPost(db::DataSet& ds) {
  keyAtEdit_.clear();
  if (!RulesOn || !postWasEdit_) return;
  LastAcDebit = ds.FieldByName(FldDebitMny).AsFloat();
  LastAcCredit = ds.FieldByName(FldCreditMny).AsFloat();
  if (ymChanged_ && AcChkr_.Active()) {
    // The entries took the new year-month and month number in the post's transaction; the
    // entry cursor shows them from its first row.
    AcChkrDs.SetEnabled(false);
    AcChkr_.Refresh();
    AcChkr_.First();
    AcChkrDs.SetEnabled(true);
  }
}

void TAcDm::Ac_BeforeDelete(db::DataSet& ds) {
  if (AcDateLocked(Str(ds, FldAcDate))) AcDmRefuse(ds, LockMessage());
}

void TAcDm::Ac_AfterDelete(db::DataSet& ds) {
  if (!RulesOn) return;
  if (ds.Eof() || ds.IsEmpty()) {
    LastAcDebit = LastAcCredit = 0;
  } else {
    LastAcDebit = ds.FieldByName(FldDebitMny).AsFloat();
    LastAcCredit = ds.FieldByName(FldCreditMny).AsFloat();
  }
}

void TAcDm::Ac_PostError(db::DataSet&, const std::exception&) {}

void TAcDm::AcDsDataChange(db::DataSource&, db::Field*) {
  if (!TransFormReady || Ac_.State() != db::DataSetState::Browse || !window_->HeaderGridFocused()) return;
  CurAcDate = Str(Ac_, FldAcDate);
  window_->RepaintHeaderGrid();
  const std::string kind = Str(Ac_, "InputTp");
  const int index = kind == "I" ? 0 : kind == "O" ? 1 : 2;
  if (window_->InputTpIndex() != index) window_->SetInputTpIndex(index);
}

void TAcDm::DailyDsDataChange(db::DataSource&, db::Field*) {
  if (TransFormReady) window_->RepaintJournalGrid();
}

// ---------------------------------------------------------------------------------------
// Carrying a voucher key
// ---------------------------------------------------------------------------------------

namespace {

// A row that refers to a journal voucher or entry by its date, day number and (for an entry)
// item number; itemField is empty for a holder that refers to whole vouchers only.
struct Holder {
  const char* table;
  std::string dateField, dayField, itemField;
};

void RunUpdate(db::Database& data, const std::string& table, const std::string& sql,
               const std::vector<db::Value>& params) {
  db::Database::WriteScope scope(data, table);  // honours another workstation's table lock
  db::Query q(data, sql);
  for (size_t i = 0; i < params.size() && i < q.Params().size(); ++i) q.Params()[i].SetValue(params[i]);
  q.ExecSQL();
  scope.Commit();
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

void TAcDm::CarryKey(const std::vector<db::Value>& oldKey, const std::vector<db::Value>& newKey) {
  const bool entry = oldKey.size() == 5 && newKey.size() == 5;
  const bool samePair = oldKey[0] == newKey[0] && oldKey[1] == newKey[1];
  // The entries belong to the voucher and follow its whole key.
  if (!entry)
    RunUpdate(data_, "AcChkr",
              "update AcChkr set CoNo = :nc, Tp = :nt, " + Quoted(FldAcDate) + " = :nd, " + Quoted(FldAcDayNo) +
                  " = :nn where CoNo = :oc and Tp = :ot and " + Quoted(FldAcDate) + " = :od and " +
                  Quoted(FldAcDayNo) + " = :odn",
              {newKey[0], newKey[1], newKey[2], newKey[3], oldKey[0], oldKey[1], oldKey[2], oldKey[3]});
  // The other holders are keyed by their own company pair and only refer to the voucher or
  // entry; one moved to another pair (rules off) leaves them to the job that moves it.
  if (!samePair) return;
  const Holder holders[] = {
      {"TktRel", FldAcDate, FldAcDayNo, FldAcItemNo},    {"Inv", "AcDate", "AcDayNo", "AcItemNo"},
      {"PaidRec", "AcDate", "AcDayno", "AcItemno"},      {"PaidRec", "PaidDate", "PaidDayno", "PaidItemno"},
      {"Io", "AcDate", "AcDayno", ""},                   {"IoChkr", FldAcDate, FldAcDayNo, FldAcItemNo},
  };
  for (const auto& h : holders) {
    if (entry && h.itemField.empty()) continue;
    std::string set = Quoted(h.dateField) + " = :nd, " + Quoted(h.dayField) + " = :nn";
    std::string where = " where CoNo = :oc and Tp = :ot and " + Quoted(h.dateField) + " = :od and " +
                        Quoted(h.dayField) + " = :odn";
    std::vector<db::Value> params{newKey[2], newKey[3]};
    if (entry) {
      set += ", " + Quoted(h.itemField) + " = :ni";
      where += " and " + Quoted(h.itemField) + " = :oi";
      params.push_back(newKey[4]);
    }
    params.insert(params.end(), oldKey.begin(), oldKey.end());
    RunUpdate(data_, h.table, std::string("update ") + h.table + " set " + set + where, params);
  }
}

void TAcDm::CopyYmIntoEntries(const std::vector<db::Value>& key, const std::string& ym, int monNo) {
  RunUpdate(data_, "AcChkr",
            "update AcChkr set " + Quoted(FldAcYm) + " = :ym, " + Quoted(FldAcMonNo) +
                " = :mn where CoNo = :c and Tp = :t and " + Quoted(FldAcDate) + " = :d and " +
                Quoted(FldAcDayNo) + " = :n",
            {db::Value(ym), db::Value(monNo), key[0], key[1], key[2], key[3]});
}
