// Cashier voucher headers (Io_) and lines (IoChkr_): defaults of new rows, day and item
// numbers, the checks of a post, the money-kind table with its window captions, the entry
// rules of the fields, and the note lines and header totals that follow every line post.
//
// Checks that may show a box or open a picker run before the post's write transaction (the
// tables' BeforeWrite); the numbers are confirmed inside it, so a number another workstation
// took meanwhile moves on instead of clashing. The note lines and header totals are written
// inside the line's own transaction (OnWritten, OnErased), so a header that cannot be
// written (another workstation holds Io.DB) takes the line's write back with it; the window
// is shown them after the commit. Numbering and totals cost one index search and a walk of
// the one voucher's lines, whatever the books hold.
#include <algorithm>

#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kNumberCeiling = 20000;  // day and item numbers are searched below it

std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
void Set(db::DataSet& ds, const std::string& field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }
// A rule's message: at once, or after the write transaction that is open (never under the lock).
void Show(const std::string& text) { ShowWhenUnlocked(text); }

// The length comes from the UTF-8 lead byte: "現收" starts with a byte of the form 1110xxxx, so
// three bytes, "現", are returned. A byte that can't lead a character counts as one, and a text cut
// short gives what is left of it.
std::string FirstChar(const std::string& s) {
  if (s.empty()) return {};
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return s.substr(0, std::min(n, s.size()));
}

// Everything else, a blank side included, is not debit, so WriteIoTotals adds such a line to the
// credit total.
bool IsDebit(const std::string& drCr) { return drCr == "借" || drCr == "D"; }
// The side opposite an account's normal side: 貸 for 借, else 借.
std::string OtherSide(const std::string& side) { return side == "借" ? "貸" : "借"; }

// Callers first ask with a code or name, test the answer with LookupFound, then ask for more
// columns of the same entry with commands that carry no code. That order matters, because the
// later commands refer to the lookup just made. The result stays empty when the command sets
// nothing.
std::string Answer(const std::string& command, const std::string& caller = "") {
  std::string r;
  LookupCmd(command, caller, r);
  return r;
}

// 銀行帳號 of an account: its 帳號 when given, else its 備註 without the first "銀帳" when the
// remark has one; nullopt when neither (the line keeps what it has).
std::optional<std::string> BankAccountOf(const std::string& accNo, const std::string& remark) {
  // Trimming is for the test; the number is returned as stored. Without one, a remark "銀帳123"
  // gives "123", and a remark of just "銀帳" gives an empty text, which is still a value and
  // overwrites the line's number.
  if (!Trim(accNo).empty()) return accNo;
  std::string r = remark;
  if (ReplaceFirst(r, "銀帳", "") > 0) return r;
  return std::nullopt;
}

// The first column of the first row, null when there is none; a failing statement raises.
db::Value Scalar(db::Database& data, const std::string& sql, const std::vector<db::Value>& params) {
  TsQuery q(data);
  // OpenSql also answers false when no row came back, so the error text separates a failure from
  // an empty result. A max() over no rows gives one row holding null, so callers test IsNull in
  // both cases.
  if (!q.OpenSql(sql, params)) {
    if (!q.SqlError().empty()) throw db::EDatabaseError(q.SqlError());
    return {};
  }
  return q.Fields(0).GetValue();
}

// One money-kind rule: the kind, the voucher type it is allowed with (null: any), the 增減 it
// sets and the window caption it shows.
struct MnyTpRule {
  const char* kind;
  const char* ioTp;
  const char* incDec;
  const char* caption;
};

// Kind and voucher type together pick one row, so a kind may appear twice with different captions.
// A pair that is missing, such as 票收 on a 轉 voucher, is not accepted by IoChkr_MnyTpSetText.
const MnyTpRule kMnyTpRules[] = {
    {"現收", "收", "+", "現收 + 庫存現金"},
    {"現收", "轉", "+", "現收 + 庫存現金  |  帳出  - 轉出行帳號科目"},
    {"帳入", "收", "+", "帳入 + 匯入行帳號科目"},
    {"帳入", "轉", "+", "帳入 + 轉/匯入行帳號科目  |  帳出  - 轉/匯出行帳號科目"},
    {"票收", "收", "+", "票收   + 應收票據"},
    {"兌收", "轉", "-", " 兌收  - 應收票據  |  帳入  + 存入行帳號科目"},
    {"廢收", "支", "-", "廢收   - 應收票據"},
    {"退收", "轉", "+", "退收 + 應收票據  |  帳出  - 存入行帳號科目"},
    {"現付", "支", "-", "現付 - 庫存現金"},
    {"現付", "轉", "-", "現付 - 庫存現金  |  帳入  + 轉入行帳號科目"},
    {"帳出", "支", "-", "帳出  - 匯出行帳號科目"},
    {"帳出", "轉", "-", "帳出  - 轉/匯出行帳號科目 | 帳入  + 轉/匯入行帳號科目 "},
    {"票付", "支", "+", "票付   + 應付票據"},
    {"兌付", "轉", "-", "兌付 - 應付票據  |  帳出  - 付款行帳號科目"},
    {"廢付", "收", "-", "廢付  - 應付票據"},
    {"退付", "轉", "+", "退付 + 應付票據  |  帳入  + 付款行帳號科目"},
    {"----", nullptr, " ", "會計分錄"},
};

std::string WithCoName(const std::string& text) { return text + "    [" + CoName + "]"; }

// Points a work cursor at a table and an order, unfiltered, open.
void Point(TsTable& t, const std::string& file, const std::string& index) {
  // File names are compared without regard to case, so the same table spelt "Io.db" or "Io.DB" is
  // not closed and reopened.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  if (lower(t.TableName()) != lower(file)) {
    t.Close();
    t.SetTableName(file);
  }
  // A master link left by an earlier user would limit the rows to that master's key. Ranges are
  // not touched here, so callers set their own before reading.
  if (t.MasterSource()) {
    t.Close();
    t.SetMasterSource(nullptr);
  }
  if (t.IndexFieldNames() != index) t.SetIndexFieldNames(index);
  if (!t.Active()) t.Open();
  if (t.Filtered()) t.SetFiltered(false);
}

std::string IoIndex() { return "Cono;Tp;" + FldIoDate + ";" + FldIoDayNo; }
// The first five fields are the full key of a line. WriteIoTotals puts the note fields behind them
// for TktRel.db, which lets it range on all note links of one line.
std::string IoChkrIndex() { return "CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo; }

// On IoF_ (ordered by the voucher key): the highest day number of date below the ceiling
// plus one; 1 when the date has none.
int NextDayNo(TsTable& iof, const std::string& date) {
  // The search aims past the date's usual numbers. With numbers 1 to 7 on the date it lands on the
  // next key in the table or at the end, and the step back below reaches 7, giving 8.
  iof.FindNearest({db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(kNumberCeiling)});
  // The neighbouring row may belong to another date, book type or company, so all three are
  // compared before its number is used.
  auto onDate = [&] {
    return !iof.IsEmpty() && Str(iof, FldCoNo) == CurCoNo && Str(iof, FldTp) == CurTp && Str(iof, FldIoDate) == date;
  };
  if (iof.Eof() || !onDate()) iof.Prior();
  int n = onDate() ? Int(iof, FldIoDayNo) + 1 : 1;
  // A stored number below zero must not lead to a new number below 1.
  return std::max(n, 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Installing the rules
// ---------------------------------------------------------------------------------------

void TDm::CreateIoRules() {
  // Turns a member function into a handler bound to this module, so that one set of rules can be
  // hung on whichever dataset is passed in.
  auto on = [this](void (TDm::*h)(db::DataSet&)) { return [this, h](db::DataSet& ds) { (this->*h)(ds); }; };
  auto text = [this](db::DataSet& ds, const std::string& field, void (TDm::*h)(db::Field&, const std::string&)) {
    // A field the opened table does not have is skipped, so the rest of the rules still get
    // installed.
    if (db::Field* f = ds.FindField(field))
      f->OnSetText = [this, h](db::Field& fld, const std::string& t) { (this->*h)(fld, t); };
  };
  // OnWritten passes no dataset, so the table is captured by reference. It is a member of the
  // module and lives as long as the handler.
  auto written = [this](TDmTable& t) { return [this, &t](bool) { IoChkr_Written(t); }; };
  // Bound once: batch jobs may detach them for good.
  Io_.BeforeEdit = on(&TDm::Io_BeforeEdit);
  // The three delete handlers depend on each other: the first keeps the voucher key while the row
  // still exists, the second rewrites the totals inside the delete's write, and the third shows
  // them after the commit.
  IoChkr_.BeforeDelete = on(&TDm::IoChkr_BeforeDelete);
  IoChkr_.OnErased = [this] { IoChkr_Erased(); };
  IoChkr_.AfterDelete = on(&TDm::IoChkr_AfterDelete);

  // Field handlers are installed here, on the opened dataset, because they hang on its field
  // objects; the table-level handlers are simply set again.
  AreaRules.Io = [this, on, text](db::DataSet& ds) {
    text(ds, FldIoDate, &TDm::Io_IoDateSetText);
    text(ds, FldFirmNo, &TDm::Io_FirmNoSetText);
    ds.BeforeInsert = on(&TDm::Io_BeforeInsert);
    ds.OnNewRecord = on(&TDm::Io_NewRecord);
    // The names cross over: the table's BeforePost, which runs under the write lock, gets the
    // numbering, while the method called Io_BeforePost goes to BeforeWrite because it may show a
    // box. Swapping them would hold the lock while a user reads a message. The lines below follow
    // the same pattern.
    ds.BeforePost = on(&TDm::Io_NumberAtPost);
    if (auto* t = dynamic_cast<TDmTable*>(&ds)) t->BeforeWrite = on(&TDm::Io_BeforePost);
  };
  AreaRules.IoChkr = [this, on, text, written](db::DataSet& ds) {
    text(ds, FldMnyTp, &TDm::IoChkr_MnyTpSetText);
    text(ds, FldAcNo, &TDm::IoChkr_AcnoSetText);
    text(ds, "AcNoV", &TDm::IoChkr_AcNoVSetText);
    text(ds, FldFirmNo, &TDm::IoChkr_FirmNoSetText);
    text(ds, "CustomNo", &TDm::IoChkr_CustomNoSetText);
    text(ds, FldFlowNo, &TDm::IoChkr_FlowNoSetText);
    text(ds, FldFlowName, &TDm::IoChkr_FlowNameSetText);
    text(ds, FldNote, &TDm::IoChkr_NoteSetText);
    text(ds, FldDrCr, &TDm::IoChkr_DrCrSetText);
    text(ds, FldIncDec, &TDm::IoChkr_IncDecSetText);
    text(ds, FldAmt, &TDm::IoChkr_AmtSetText);
    text(ds, "Price", &TDm::IoChkr_PriceSetText);
    text(ds, FldMny, &TDm::IoChkr_MnySetText);
    ds.OnNewRecord = on(&TDm::IoChkr_NewRecord);
    ds.BeforePost = on(&TDm::IoChkr_NumberAtPost);
    ds.AfterPost = on(&TDm::IoChkr_AfterPost);
    if (auto* t = dynamic_cast<TDmTable*>(&ds)) {
      t->OnWritten = written(*t);
      t->BeforeWrite = on(&TDm::IoChkr_BeforePost);
    }
  };
  // In place before the first open too.
  Io_.BeforeInsert = on(&TDm::Io_BeforeInsert);
  Io_.OnNewRecord = on(&TDm::Io_NewRecord);
  Io_.BeforePost = on(&TDm::Io_NumberAtPost);
  Io_.BeforeWrite = on(&TDm::Io_BeforePost);
  IoChkr_.OnNewRecord = on(&TDm::IoChkr_NewRecord);
  IoChkr_.BeforePost = on(&TDm::IoChkr_NumberAtPost);
  IoChkr_.AfterPost = on(&TDm::IoChkr_AfterPost);
  IoChkr_.OnWritten = written(IoChkr_);
  IoChkr_.BeforeWrite = on(&TDm::IoChkr_BeforePost);
}

// ---------------------------------------------------------------------------------------
// Headers
// ---------------------------------------------------------------------------------------

void TDm::Io_BeforeInsert(db::DataSet&) {
  // The chosen item becomes the type of the new header, and 全 stands for all types, so the insert
  // is stopped before a row exists.
  if (Windows().IoTypeText() == "全") {
    Show("[全] 不能新增");
    db::Abort();
  }
}

void TDm::Io_NewRecord(db::DataSet& ds) {
  Set(ds, FldIoTp, Windows().IoTypeText());
  std::string date = Windows().IoDateEdText();
  // CheckDate takes the text by reference and may rewrite it, so the header stores the checked
  // form and the number is searched under that same form.
  if (!CheckDate(date, true)) db::Abort();
  Set(ds, FldIoDate, date);
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
  // The kept key belongs to an earlier edit and says nothing about the new voucher.
  EditIoDate.clear();
  EditIoDayNo = 0;
  int dayNo = 0;
  // This number is a proposal, shown while the header is being typed. Nothing reserves it;
  // Io_NumberAtPost confirms it under the lock.
  GetIoDayNo(date, false, dayNo);
  ds.FieldByName(FldIoDayNo).SetAsInteger(dayNo);
}

void TDm::Io_BeforeEdit(db::DataSet& ds) {
  // GetIoDayNo needs the old key to recognise a voucher's own row; otherwise an unchanged header
  // would find itself in the table and be given a new number.
  EditIoDate = Str(ds, FldIoDate);
  EditIoDayNo = Int(ds, FldIoDayNo);
}

void TDm::Io_BeforePost(db::DataSet& ds) {
  std::string date = Str(ds, FldIoDate);
  // The length is tested first, so a blank or partly typed date gets this message without reaching
  // CheckDate.
  if (Trim(date).size() < 6) {
    Show("憑單日期 錯誤");
    db::Abort();
  }
  if (!CheckDate(date, true)) db::Abort();
  if (date != Str(ds, FldIoDate)) Set(ds, FldIoDate, date);
  // Only changes to an existing voucher get the modification stamp; a new one passes without it.
  if (ds.State() == db::DataSetState::Edit) {
    RefreshToday();
    Set(ds, FldModDate, TodayYmd);
    Set(ds, FldModTime, NowTime);
    Set(ds, FldModUser, LoginId);
  }
}

void TDm::Io_NumberAtPost(db::DataSet& ds) {
  const std::string date = Str(ds, FldIoDate);
  const int was = Int(ds, FldIoDayNo);
  int dayNo = was;
  // An edited voucher that keeps its key keeps its number. Moved to another date, it keeps its
  // number if that is free there, and otherwise goes behind the last one of that date.
  if (ds.State() == db::DataSetState::Edit) {
    GetIoDayNo(date, true, dayNo);
  } else if (RulesOn) {
    // A new voucher: the number it was given when inserted, unless another workstation has
    // posted that key since.
    const std::string keptDate = EditIoDate;
    const int keptNo = EditIoDayNo;
    // With the kept key in place, a new voucher whose date and number equal the last edited key
    // would be taken for that voucher itself and skip the search for a clash. The key is emptied
    // for this one call and then put back.
    EditIoDate.clear();
    EditIoDayNo = 0;
    GetIoDayNo(date, true, dayNo);
    EditIoDate = keptDate;
    EditIoDayNo = keptNo;
  }
  if (dayNo != was) ds.FieldByName(FldIoDayNo).SetAsInteger(dayNo);
  // The write is already open here, so the refusal goes through Refuse, which holds the message
  // back until the rollback.
  if (dayNo <= 0) Io_.Refuse("憑單日張 [" + std::to_string(dayNo) + "] 錯誤");
}

void TDm::GetIoDayNo(const std::string& date, bool keyCheck, int& dayNo) {
  // A range left on this shared cursor would hide vouchers from the search and make a taken number
  // look free.
  IoF_.CancelRange();
  if (IoF_.IndexFieldNames() != IoIndex()) IoF_.SetIndexFieldNames(IoIndex());
  if (!IoF_.Active()) IoF_.Open();
  if (keyCheck) {
    // Two cases keep the number: the key is the voucher's own, or no row holds it. With 1, 2 and 5
    // on the date, an arriving voucher numbered 3 stays 3, while one numbered 2 falls through and
    // becomes 6.
    if (date == EditIoDate && dayNo == EditIoDayNo) return;
    if (!IoF_.FindKey({db::Value(CurCoNo), db::Value(CurTp), db::Value(date), db::Value(dayNo)})) return;
  }
  dayNo = NextDayNo(IoF_, date);
}

void TDm::Io_IoDateSetText(db::Field& f, const std::string& text) {
  std::string date = text;
  CheckDate(date, true);  // a wrong date is stored as typed; the post refuses it
  f.SetAsString(date);
}

void TDm::Io_FirmNoSetText(db::Field& f, const std::string& text) {
  // On success the code is read back from the lookup instead of being taken from the typed text,
  // since the entry found may carry another code. When nothing is found, the typed code is stored
  // and the firm name stays as it was. Lines use this rule too, through the field's own dataset.
  const std::string name = Answer("廠商_以廠商編號查廠商" + text);
  if (!LookupFound(name)) {
    f.SetAsString(text);
    return;
  }
  Set(f.GetDataSet(), FldFirm, name);
  f.SetAsString(Answer("廠商_FirmNo"));
}

// ---------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------

void TDm::IoChkr_NewRecord(db::DataSet& ds) {
  std::string date = Str(Io_, FldIoDate);
  if (!CheckDate(date, true)) db::Abort();
  // The line takes the header's date exactly as stored, not the copy CheckDate may have rewritten,
  // because the totals find a voucher's lines by equal key values.
  const std::string header = Str(Io_, FldIoDate);
  const int dayNo = Int(Io_, FldIoDayNo);
  const std::string ioTp = Str(Io_, FldIoTp);
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
  Set(ds, FldIoDate, header);
  ds.FieldByName(FldIoDayNo).SetAsInteger(dayNo);
  Set(ds, FldFirmNo, Str(Io_, FldFirmNo));
  Set(ds, FldNote, Str(Io_, FldNote));
  Set(ds, FldFirm, Str(Io_, FldFirm));
  Set(ds, FldIoTp, ioTp);
  // Cash is the default for receipts and payments. A 轉 line starts without account, kind or side,
  // since either side of a transfer may come first.
  if (ioTp == "收" || ioTp == "支") {
    Set(ds, FldAcNo, CashAcNo);
    Set(ds, FldAcName, CashAcName);
    const bool in = ioTp == "收";
    Set(ds, FldMnyTp, in ? "現收" : "現付");
    Set(ds, FldIncDec, in ? "+" : "-");
    Set(ds, FldDrCr, in ? "借" : "貸");
    if (auto acc = BankAccountOf(CashAccNo, CashAcRemark)) Set(ds, FldBankAccNo, *acc);
  }
  const db::Value top =
      Scalar(data_,
             "select max(\"" + FldIoItemNo + "\") from IoChkr where CoNo = :a and Tp = :b and \"" + FldIoDate +
                 "\" = :c and \"" + FldIoDayNo + "\" = :d and \"" + FldIoItemNo + "\" < :e",
             {CurCoNo, CurTp, header, dayNo, kNumberCeiling});
  ds.FieldByName(FldIoItemNo).SetAsInteger(std::max<int64_t>(top.IsNull() ? 1 : top.AsInteger() + 1, 1));
  if (Windows().IoTsActive()) Windows().FocusIoChkrDg();
  RefreshToday();
  Set(ds, FldInputDate, TodayYmd);
  Set(ds, FldInputTime, NowTime);
  Set(ds, FldUser, LoginId);
}

void TDm::IoChkr_BeforePost(db::DataSet& ds) {
  if (!RulesOn) return;
  // This is just a warning and the post goes on; every later check that fails aborts it. Empty
  // text and one or two blanks count as blank.
  if (!(Str(ds, FldNote) > "  ")) Show("摘要空白");
  const std::string co = Str(ds, FldCoNo), tp = Str(ds, FldTp);
  // Numbering and totals search under the current pair, so a line of another company or book type
  // would be numbered and totalled in the wrong voucher.
  if (co != CurCoNo) {
    Show("公司別 [" + co + "] <> [" + CurCoNo + "]");
    db::Abort();
  }
  if (tp != CurTp) {
    Show("帳別 [" + tp + "] <> [" + CurTp + "]");
    db::Abort();
  }
  std::string date = Str(ds, FldIoDate);
  if (Trim(date).size() < 6 || !CheckDate(date, false)) {
    Show("憑單日期 錯誤");
    db::Abort();
  }
  if (int n = Int(ds, FldIoDayNo); n <= 0) {
    Show("憑單日張 [" + std::to_string(n) + "] 錯誤");
    db::Abort();
  }
  if (int n = Int(ds, FldIoItemNo); n <= 0) {
    Show("憑單項號 [" + std::to_string(n) + "] 錯誤");
    db::Abort();
  }
  static const char* const kKinds[] = {"現", "票", "帳", "兌", "退", "廢"};
  // Only the first character is tested, so an empty kind fails as well. This refusal speaks
  // through the window caption, not a box, and the caption is set back to normal once the kind
  // passes.
  const std::string first = FirstChar(Str(ds, FldMnyTp));
  if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return first == k; })) {
    Windows().SetIoCaption("金額別 錯誤, 請檢查, 謝謝     [" + CoName + "]");
    db::Abort();
  }
  Windows().SetIoCaption(CoFullName + " 出納 IoForm     [" + CoName + "]");

  const std::string acNo = Str(ds, FldAcNo);
  const std::string name = Answer("科目表_以科目查名稱" + acNo);
  if (!LookupFound(name)) {
    Show("會計科目 錯誤");
    db::Abort();
  }
  // A code the chart lacks was answered by a pick in the account picker: the line takes the
  // picked account.
  const std::string picked = Answer("科目表_" + FldAcNo);
  if (LookupFound(picked) && Trim(picked) != Trim(acNo)) {
    Set(ds, FldAcNo, picked);
    Set(ds, FldAcName, name);
  }
  // Whatever the lookup answered, the account the line now holds must exist in the chart of the
  // current pair, so the table itself is asked.
  if (Scalar(data_, "select 1 from Ano where CoNo = :a and Tp = :b and \"" + FldAcNo + "\" = :c",
             {CurCoNo, CurTp, Str(ds, FldAcNo)})
          .IsNull()) {
    Show("會計科目 錯誤");
    db::Abort();
  }
  if (ds.State() == db::DataSetState::Edit) {
    RefreshToday();
    Set(ds, FldModDate, TodayYmd);
    Set(ds, FldModTime, NowTime);
    Set(ds, FldModUser, LoginId);
  }
}

void TDm::IoChkr_NumberAtPost(db::DataSet& ds) {
  // An edited line would find its own row under its number, so the check is for new lines alone.
  if (!RulesOn || ds.State() != db::DataSetState::Insert) return;
  const std::string date = Str(ds, FldIoDate);
  const int dayNo = Int(ds, FldIoDayNo), itemNo = Int(ds, FldIoItemNo);
  const std::string where = " from IoChkr where CoNo = :a and Tp = :b and \"" + FldIoDate + "\" = :c and \"" +
                            FldIoDayNo + "\" = :d and \"" + FldIoItemNo + "\"";
  // The write lock is held, so no other workstation can take the number between this test and the
  // commit. If item 4 is taken and 6 is the highest, the line becomes 7.
  if (Scalar(data_, "select 1" + where + " = :e", {CurCoNo, CurTp, date, dayNo, itemNo}).IsNull()) return;
  // Another workstation posted a line with this number since the insert.
  const db::Value top =
      Scalar(data_, "select max(\"" + FldIoItemNo + "\")" + where + " < :e", {CurCoNo, CurTp, date, dayNo, kNumberCeiling});
  ds.FieldByName(FldIoItemNo).SetAsInteger(std::max<int64_t>(top.IsNull() ? 1 : top.AsInteger() + 1, 1));
}

void TDm::IoChkr_Written(db::DataSet& ds) {
  if (!RulesOn) return;
  WriteIoTotals(Str(ds, FldIoDate), Int(ds, FldIoDayNo));
}

void TDm::IoChkr_AfterPost(db::DataSet&) {
  if (!RulesOn) return;
  ShowIoTotals();
}

void TDm::IoChkr_BeforeDelete(db::DataSet& ds) {
  // On an empty table there is no key to keep, and the two later handlers then do nothing. Once
  // the row is erased its fields can no longer be read from the cursor, hence the copies.
  deletedLine_ = ds.Active() && !ds.IsEmpty();
  if (!deletedLine_) return;
  deletedIoDate_ = Str(ds, FldIoDate);
  deletedIoDayNo_ = Int(ds, FldIoDayNo);
}

void TDm::IoChkr_Erased() {
  if (deletedLine_ && RulesOn) WriteIoTotals(deletedIoDate_, deletedIoDayNo_);
}

void TDm::IoChkr_AfterDelete(db::DataSet&) {
  if (!deletedLine_) return;
  // The mark is cleared even when the rules are off, so it can't carry over to a later delete.
  deletedLine_ = false;
  if (RulesOn) ShowIoTotals();
}

void TDm::WriteIoTotals(const std::string& date, int dayNo) {
  const std::vector<db::Value> voucher{CurCoNo, CurTp, date, dayNo};
  // Joins the write it is called in; alone, it is a write of its own.
  db::Database::WriteScope scope(data_, "Io");
  Point(DmT1_, "Io.db", IoIndex());
  DmT1_.SetRange(voucher, voucher);
  Point(DmT2_, "IoChkr.db", IoChkrIndex());
  DmT2_.SetRange(voucher, voucher);
  Point(DmT3_, "TktRel.db", IoChkrIndex() + ";" + FldTktNo + ";" + FldMnyTp);
  Point(DmT4_, "Tkt.db", "CoNo;Tp;" + FldTktNo);

  auto round = [](double v) { return RoundDecimals(v, RoundMnyd); };
  // A row goes into edit only when a value really changes, so unchanged rows are neither written
  // nor counted as changed. The null test makes an empty field receive a written zero.
  auto setMoney = [](db::DataSet& t, const std::string& field, double v) {
    if (t.FieldByName(field).AsFloat() != v || t.FieldByName(field).IsNull()) {
      if (t.State() == db::DataSetState::Browse) t.Edit();
      t.FieldByName(field).SetAsFloat(v);
    }
  };
  auto postIfEditing = [](db::DataSet& t) {
    if (t.State() != db::DataSetState::Browse) t.Post();
  };

  TIoTotals& out = ioTotals_;
  // Cleared first, so a failure leaves nothing for ShowIoTotals to display.
  out = {};
  out.date = date;
  out.dayNo = dayNo;
  try {
    for (DmT2_.First(); !DmT2_.Eof(); DmT2_.Next()) {
      const std::string kind = Str(DmT2_, FldMnyTp);
      if (kind == "----") continue;
      double a = DmT2_.FieldByName(FldMny).AsFloat();
      const std::string first = FirstChar(kind);
      if (first == "現") {
        out.cash += a;
      } else if (first == "帳") {
        out.bank += a;
      } else if (first == "票" || first == "兌" || first == "退" || first == "廢") {
        // The typed amount of a note line is dropped and rebuilt from its notes. Two linked notes
        // of 1000 and 500 write 1000 and 500 to their link rows and 1500 to the line; without
        // links the line becomes 0.
        a = 0;
        const std::vector<db::Value> line{CurCoNo, CurTp, date, dayNo, Int(DmT2_, FldIoItemNo)};
        DmT3_.SetRange(line, line);
        for (DmT3_.First(); !DmT3_.Eof(); DmT3_.Next()) {
          const std::vector<db::Value> note{CurCoNo, CurTp, Str(DmT3_, FldTktNo)};
          DmT4_.SetRange(note, note);
          double sum = 0;
          for (DmT4_.First(); !DmT4_.Eof(); DmT4_.Next()) sum += DmT4_.FieldByName(FldMny).AsFloat();
          sum = round(sum);
          setMoney(DmT3_, FldMny, sum);
          postIfEditing(DmT3_);
          a += sum;
        }
        a = round(a);
        setMoney(DmT2_, FldMny, a);
        // The line rules hang on IoChkr_, not on this work cursor, so posting here does not start
        // another round of totals.
        if (DmT2_.State() != db::DataSetState::Browse) {
          DmT2_.Post();
          out.linesChanged = true;
        }
        out.notes += a;
      }
      // This covers every kind but "----". A kind whose first character matches none of the groups
      // above still counts here, though in none of the three kind totals.
      if (IsDebit(Str(DmT2_, FldDrCr)))
        out.debit += a;
      else
        out.credit += a;
    }
    out.cash = round(out.cash), out.bank = round(out.bank), out.notes = round(out.notes);
    out.debit = round(out.debit), out.credit = round(out.credit);
    DmT1_.First();
    // Lines may stand without a header row; note amounts are still written, but there is nowhere
    // to put the totals.
    if (!DmT1_.IsEmpty()) {
      const bool transfer = Str(DmT1_, FldIoTp) == "轉";
      setMoney(DmT1_, FldCash, out.cash);
      setMoney(DmT1_, FldTktMny, out.notes);
      setMoney(DmT1_, FldBankCollectMny, out.bank);
      // Both sides of a transfer are lines of the same voucher, so adding the kinds would count
      // the money twice: 現付 500 against 帳入 500 is a total of 500, not 1000. On other vouchers 現收
      // 300 and notes of 1500 make 1800, and the two side fields are left alone.
      if (transfer) {
        setMoney(DmT1_, FldTotalMny, out.debit);
        setMoney(DmT1_, FldDmny, out.debit);
        setMoney(DmT1_, FldCmny, out.credit);
      } else {
        setMoney(DmT1_, FldTotalMny, round(out.bank + out.notes + out.cash));
      }
      postIfEditing(DmT1_);
    }
    scope.Commit();
  } catch (...) {
    // The cursors are shared, so none may stay in edit with a half-made row. Rethrowing makes the
    // surrounding post or delete fail with its totals. DmT4_ is only read.
    for (TsTable* t : {&DmT1_, &DmT2_, &DmT3_}) t->Cancel();
    out = {};
    throw;
  }
  out.written = true;
}

void TDm::ShowIoTotals() {
  if (!ioTotals_.written) return;
  // Copied and cleared before any refresh, so one write's totals are shown once even if a refresh
  // leads back here.
  const TIoTotals t = ioTotals_;
  ioTotals_ = {};
  auto round = [](double v) { return RoundDecimals(v, RoundMnyd); };
  // A header being edited or inserted carries them in its buffer, so that its own post
  // writes them too.
  if (Io_.Active()) {
    // Refreshing during an edit would cost the user's entries, so it is done in browse state
    // alone. An open edit takes the figures only if it holds the same voucher; the assignments
    // must follow the same rule for transfers as WriteIoTotals.
    if (Io_.State() == db::DataSetState::Browse) {
      if (!Io_.IsEmpty()) Io_.Refresh();
    } else if (Str(Io_, FldCoNo) == CurCoNo && Str(Io_, FldTp) == CurTp && Str(Io_, FldIoDate) == t.date &&
               Int(Io_, FldIoDayNo) == t.dayNo) {
      Io_.FieldByName(FldCash).SetAsFloat(t.cash);
      Io_.FieldByName(FldTktMny).SetAsFloat(t.notes);
      Io_.FieldByName(FldBankCollectMny).SetAsFloat(t.bank);
      if (Str(Io_, FldIoTp) == "轉") {
        Io_.FieldByName(FldTotalMny).SetAsFloat(t.debit);
        Io_.FieldByName(FldDmny).SetAsFloat(t.debit);
        Io_.FieldByName(FldCmny).SetAsFloat(t.credit);
      } else {
        Io_.FieldByName(FldTotalMny).SetAsFloat(round(t.bank + t.notes + t.cash));
      }
    }
  }
  // A line still being typed is left undisturbed; the refresh is needed just when note lines got
  // new amounts.
  if (t.linesChanged && IoChkr_.Active() && IoChkr_.State() == db::DataSetState::Browse) IoChkr_.Refresh();
}

// ---------------------------------------------------------------------------------------
// Set-text rules of a line
// ---------------------------------------------------------------------------------------

void TDm::IoChkr_MnyTpSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  // The typed text shows in the caption even when no rule fits. In that case the field is not set
  // and keeps its former kind.
  Windows().SetIoCaption(WithCoName(text));
  const std::string ioTp = Str(ds, FldIoTp);
  for (const MnyTpRule& r : kMnyTpRules) {
    if (text != r.kind || (r.ioTp && ioTp != r.ioTp)) continue;
    f.SetAsString(text);
    // Stored directly, so IoChkr_IncDecSetText does not run and 借貸 stays as it is until the
    // account is entered, which reads this sign.
    Set(ds, FldIncDec, r.incDec);
    Windows().SetIoCaption(WithCoName(r.caption));
    return;
  }
}

void TDm::IoChkr_AcnoSetText(db::Field& f, const std::string& text) {
  const std::string name = Answer("科目表_以科目查名稱" + text, "Io");
  // Unlike the firm and customer rules, an unknown account is not stored: the field keeps its
  // earlier value.
  if (!LookupFound(name)) return;
  const std::string side = Answer("科目表_" + FldNormalSide);
  const std::string code = Answer("科目表_" + FldAcNo);
  const std::string remark = Answer("科目表_" + FldRemark);
  const std::string accNo = Answer("科目表_" + FldAccNo);
  db::DataSet& ds = f.GetDataSet();
  Set(ds, FldAcName, name);
  f.SetAsString(LookupFound(code) ? code : text);
  // With a normal side of 借, "+" gives 借 and "-" gives 貸. A blank sign is treated like "-", so the
  // kind should be chosen before the account.
  Set(ds, FldDrCr, Str(ds, FldIncDec) == "+" ? side : OtherSide(side));
  if (auto acc = BankAccountOf(accNo, remark)) Set(ds, FldBankAccNo, *acc);
}

void TDm::IoChkr_AcNoVSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  f.SetAsString(text);
  // A blank entry clears code and name to null together, so no name remains without its code. An
  // unknown code, by contrast, stays as typed with the old name beside it.
  if (Trim(text).empty()) {
    f.Clear();
    ds.FieldByName("AcNameV").Clear();
    return;
  }
  const std::string name = Answer("科目表_以科目查名稱" + text);
  if (!LookupFound(name)) return;
  Set(ds, "AcNameV", name);
  f.SetAsString(Answer("科目表_" + FldAcNo));
}

void TDm::IoChkr_FirmNoSetText(db::Field& f, const std::string& text) { Io_FirmNoSetText(f, text); }

void TDm::IoChkr_CustomNoSetText(db::Field& f, const std::string& text) {
  const std::string name = Answer("Cust_CustNoToCust" + text);
  if (!LookupFound(name)) {
    f.SetAsString(text);
    return;
  }
  Set(f.GetDataSet(), "Custom", name);
  f.SetAsString(Answer("客戶_CustNo"));
}

void TDm::IoChkr_FlowNoSetText(db::Field& f, const std::string& text) {
  const std::string name = Answer("流量_以代號查名稱" + text);
  if (!LookupFound(name)) {
    f.SetAsString(text);
    return;
  }
  Set(f.GetDataSet(), FldFlowName, name);
  f.SetAsString(Answer("流量_" + FldFlowNo));
}

// Mirror of IoChkr_FlowNoSetText: either field finds the other, and both end up with the values of
// the entry found. An unknown name is stored without touching the code.
void TDm::IoChkr_FlowNameSetText(db::Field& f, const std::string& text) {
  const std::string code = Answer("流量_以名稱查代號" + text);
  if (!LookupFound(code)) {
    f.SetAsString(text);
    return;
  }
  Set(f.GetDataSet(), FldFlowNo, code);
  f.SetAsString(Answer("流量_" + FldFlowName));
}

void TDm::IoChkr_NoteSetText(db::Field& f, const std::string& text) {
  std::string r;
  if (text == "+" || text == "-" || text == "?") {
    r = Answer("片語_[開窗]");
  } else if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    r = Answer("片語_以代號查內容" + (text.empty() ? std::string("0") : text));  // empty: phrase 0
  } else {
    f.SetAsString(text);
    return;
  }
  f.SetAsString(LookupFound(r) ? r : text);
}

void TDm::IoChkr_DrCrSetText(db::Field& f, const std::string& text) {
  if (text == "1" || text == "D" || text == "d")
    f.SetAsString("借");
  else if (text == "2" || text == "C" || text == "c")
    f.SetAsString("貸");
  else
    f.SetAsString(text);
}

void TDm::IoChkr_IncDecSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  // Any other sign is stored as one blank, and 借貸 keeps its value.
  if (text != "+" && text != "-") {
    f.SetAsString(" ");
    return;
  }
  // The chart is read directly, so no picker can open. For an account whose normal side is 貸, "-"
  // sets 借.
  const db::Value side =
      Scalar(data_, "select \"" + FldNormalSide + "\" from Ano where CoNo = :a and Tp = :b and \"" + FldAcNo + "\" = :c",
             {CurCoNo, CurTp, Str(ds, FldAcNo)});
  // An account the chart lacks leaves 借貸 as it is.
  if (!side.IsNull()) Set(ds, FldDrCr, text == "+" ? side.AsString() : OtherSide(side.AsString()));
  f.SetAsString(text);
}

void TDm::IoChkr_AmtSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  // Text that is no number counts as 0, which makes the money 0 too. The product uses the amount
  // as the field holds it: 3 at a price of 12.5 is 37.5 before rounding to the money decimals.
  f.SetAsFloat(SafeStrToFloat(text, 0));
  ds.FieldByName(FldMny).SetAsFloat(RoundDecimals(f.AsFloat() * ds.FieldByName("Price").AsFloat(), RoundMnyd));
}

void TDm::IoChkr_PriceSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  f.SetAsFloat(SafeStrToFloat(text, 0));
  ds.FieldByName(FldMny).SetAsFloat(RoundDecimals(f.AsFloat() * ds.FieldByName(FldAmt).AsFloat(), RoundMnyd));
}

// Money typed here leaves amount and price unchanged, and the next entry in either of those
// replaces it with their product. On note lines WriteIoTotals replaces it with the sum of the
// notes.
void TDm::IoChkr_MnySetText(db::Field& f, const std::string& text) { f.SetAsString(text); }
