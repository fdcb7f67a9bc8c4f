// Journal entry field rules.
#include "data/AcChkrFieldRules.h"

#include <QTimer>

#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

// When on, a side entry that ends as an offsetting entry with an open amount leads to the offset
// window; see AcChkr_DcSetText.
bool AcAutoEraseOn = true;
// When on, FlowName may overwrite the entry's note, subject to its further test of CoName.
bool FlowNameToNoteOn = false;

namespace {

std::string Num(double v) { return report::FormatMask(v, ""); }

// Commands that name only a column carry no code: they read from the record that the lookup before
// them found. Such calls must therefore follow their lookup directly, with no other lookup on the
// same table between.
std::string Ask(const std::string& command, const std::string& caller = "") {
  std::string r;
  LookupCmd(command, caller, r);
  return r;
}

// A missing field reads as empty text and Set skips it, so the rules also work on data sets that
// lack some of these columns.
std::string Str(const db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}

// Stores without running the target's OnSetText. The rules store into their own field the same
// way, which would otherwise call them again without end.
void Set(db::DataSet& ds, const std::string& field, const std::string& value) {
  if (db::Field* f = ds.FindField(field)) f->SetAsString(value);
}

bool IsOpenRole(const std::string& ce) { return ce == TxtOpen || ce == TxtOffset; }

// Strips blanks only; tabs and line ends stay.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The delete guard and the records' recomputation run after the module's own handlers.
struct DeleteGuard {
  std::function<void(db::DataSet&)> prev;
  TAcChkrFieldRules* rules;
  void operator()(db::DataSet& ds) const {
    // The earlier handler may refuse by throwing, and then this guard is not reached.
    if (prev) prev(ds);
    rules->AcChkr_DeleteGuard(ds);
  }
};

// Inside the entry's write, after the module's own (which carries a changed key into the
// records first).
struct WrittenHook {
  std::function<void(bool)> prev;
  TAcChkrFieldRules* rules;
  void operator()(bool inserting) const {
    if (prev) prev(inserting);
    rules->AcChkr_RecordsWritten();
  }
};

// Wraps the handler already in the event. If the event holds this hook already, only its rules
// pointer is renewed: hanging on twice gives one guard instead of a guard inside a guard, and the
// pointer leads to the current rules object.
template <typename Hook, typename Event>
void Chain(Event& event, TAcChkrFieldRules* rules) {
  if (auto* h = event.template target<Hook>())
    h->rules = rules;
  else
    event = Hook{event, rules};
}

// Owns the rules objects, one per data module, keyed by the module's address. They live until
// program end or until replaced.
std::map<TAcDm*, std::unique_ptr<TAcChkrFieldRules>>& Installed() {
  static std::map<TAcDm*, std::unique_ptr<TAcChkrFieldRules>> rules;
  return rules;
}

}  // namespace

TAcChkrFieldRules::TAcChkrFieldRules(TAcDm& dm) : dm_(dm), book_(dm.Data()) {}
TAcChkrFieldRules::~TAcChkrFieldRules() = default;

// A second call for the same module destroys the earlier rules object, so a reference returned
// before must not be used afterwards.
TAcChkrFieldRules& InstallAcChkrFieldRules(TAcDm& dm) {
  auto& slot = Installed()[&dm];
  slot = std::make_unique<TAcChkrFieldRules>(dm);
  slot->Install();
  return *slot;
}

void TAcChkrFieldRules::Install() {
  TsTable& t = dm_.AcChkr_;
  dm_.AcChkrFieldRules = [this](db::DataSet& ds) { HangOn(ds); };
  // A table that is open already gets its rules now instead of at a later call.
  if (t.Active()) HangOn(t);
}

// The lambda captures this, so the macro works only inside member functions, and the handlers are
// valid only as long as the rules object.
#define RULE(method) [this](db::Field& f, const std::string& t) { method(f, t); }

// Fields the data set lacks are skipped. The delete and write hooks go only on the module's own
// entry table, while the field rules go on whatever data set is passed.
void TAcChkrFieldRules::HangOn(db::DataSet& ds) {
  auto on = [&ds](const std::string& field, std::function<void(db::Field&, const std::string&)> fn) {
    if (db::Field* f = ds.FindField(field)) f->OnSetText = std::move(fn);
  };
  on(FldAcNo, RULE(AcChkr_AcnoSetText));
  on(FldDrCr, RULE(AcChkr_DcSetText));
  on(FldIncDec, RULE(AcChkr_AddSubSetText));
  on(FldMny, RULE(AcChkr_MnySetText));
  on(FldAmt, RULE(AcChkr_AmtSetText));
  on("Price", RULE(AcChkr_PriceSetText));
  on(FldNote, RULE(AcChkr_NoteSetText));
  on(FldDepNo, RULE(AcChkr_DepNoSetText));
  on(FldFlowNo, RULE(AcChkr_FlowNoSetText));
  on(FldFlowName, RULE(AcChkr_FlowNameSetText));
  on("FlowNo2", RULE(AcChkr_FlowNo2SetText));
  on("FlowName2", RULE(AcChkr_FlowName2SetText));
  on(FldFirmNo, RULE(AcChkr_FirmNoSetText));
  // After the module's own after-open has assigned its handlers.
  if (&ds == &dm_.AcChkr_) {
    // Before the delete's lock (its box with nothing locked) and again under it.
    Chain<DeleteGuard>(dm_.AcChkr_.BeforeDeleteWrite, this);
    Chain<DeleteGuard>(dm_.AcChkr_.BeforeDelete, this);
    Chain<WrittenHook>(dm_.AcChkr_.OnWritten, this);
  }
}

// ---------------------------------------------------------------------------------------
// Open amount
// ---------------------------------------------------------------------------------------

double TAcChkrFieldRules::Applied(db::DataSet& ds) {
  if (ds.State() == db::DataSetState::Insert) return 0;  // no record names an entry not yet stored
  const TEntryKey key = EntryKeyOf(ds);
  // An entry can be the item that others settle or the one that settles, so both sums count.
  return book_.AppliedToItem(key) + book_.AppliedBySettling(key);
}

// Open amount is the entry's amount less what is applied: 1000 with 300 applied leaves 700. Call
// it after the role or the amount has been stored, since it reads both from the row. Entries
// without an open role keep their value.
void TAcChkrFieldRules::KeepOpenAmount(db::DataSet& ds) {
  if (!IsOpenRole(Str(ds, FldCe))) return;
  ds.FieldByName(FldMnyLeft).SetAsFloat(ds.FieldByName(FldMny).AsFloat() - Applied(ds));
}

void TAcChkrFieldRules::AcChkr_RecordsWritten() {
  db::DataSet& ds = dm_.AcChkr_;
  if (!IsOpenRole(Str(ds, FldCe))) return;
  const TEntryKey key = EntryKeyOf(ds);
  // With no offset records there is nothing to recompute.
  if (book_.RecordsNaming(key).empty()) return;
  // The records' amounts and running balances follow a changed amount.
  if (Str(ds, FldCe) == TxtOpen)
    book_.RecomputeItem(key);
  else
    book_.RecomputeSettling(key);
}

// Names the blocking offset records in the refusal, separated by blanks, so the user knows which
// to remove first.
void TAcChkrFieldRules::AcChkr_DeleteGuard(db::DataSet& ds) {
  if (ds.IsEmpty()) return;
  const std::vector<std::string> recs = book_.RecordsNaming(EntryKeyOf(ds));
  if (recs.empty()) return;
  std::string list;
  for (const std::string& r : recs) list += (list.empty() ? "" : " ") + r;
  AcDmRefuse(ds, "此分錄有沖帳紀錄, 請先刪除沖帳紀錄 : " + list);
}

// ---------------------------------------------------------------------------------------
// Account, side, sign
// ---------------------------------------------------------------------------------------

void TAcChkrFieldRules::AcChkr_AcnoSetText(db::Field& f, const std::string& text) {
  const std::string name = Ask("科目表_以科目查名稱" + text, "Trans");
  if (!LookupFound(name)) return;
  db::DataSet& ds = f.GetDataSet();
  TsTable& ano = dm_.Ano_;
  // The lookup returns only the name; code and properties come from the current row of Ano_, so
  // the lookup must run first. Without a row the properties are empty, the test for an input
  // account fails and the entry is refused.
  const bool onRow = ano.Active() && !ano.IsEmpty();
  auto acct = [&](const std::string& field) { return onRow ? Str(ano, field) : std::string(); };
  const std::string code = onRow ? acct(FldAcNo) : text;
  // A parent account is refused; the entry keeps its code and the name that goes with it.
  if (acct(FldCanInput) != "1") {
    ui::Dialogs().Message("[" + code + "][" + name + "]" + " 是母科目 不可輸入");
    return;
  }
  Set(ds, FldAcName, name);
  f.SetAsString(code);

  const std::string dep = acct(FldDepNo);
  // Fills the department only where the entry has none. Number and name are stored together, and
  // only if the query succeeds.
  if (!Trim(dep).empty() && Trim(Str(ds, FldDepNo)).empty()) {
    TsQuery q(dm_.Data());
    if (q.OpenSql("select DepName from Dep where CoNo = :co and DepNo = :dep", {db::Value(CurCoNo), db::Value(dep)})) {
      Set(ds, FldDepNo, dep);
      Set(ds, FldDepName, q.Fields(0).AsString());
    }
  }

  const std::string normal = acct(FldNormalSide);
  const bool openItem = acct(FldErase) == "V";
  const std::string side = Trim(Str(ds, FldDrCr));
  bool toNormal = true;
  // Asks only when a stored entry already has a side other than the account's normal one. A new
  // entry or a blank side takes the normal side without a question.
  if (!side.empty() && ds.State() != db::DataSetState::Insert && side != normal)
    toNormal = ui::Dialogs().Confirm("借貸要不要改為 科目之正項方？");
  if (toNormal) {
    Set(ds, FldDrCr, normal);
    Set(ds, FldIncDec, "+");
    if (openItem) Set(ds, FldCe, TxtOpen);
  } else {
    // Declined: the side stays opposite to the normal one, so the sign is minus and an open-item
    // account makes this an offsetting entry.
    Set(ds, FldIncDec, "-");
    if (openItem) Set(ds, FldCe, TxtOffset);
  }
  // Must come after the role is set above, because the role decides whether there is an open
  // amount.
  KeepOpenAmount(ds);

  std::string remark = acct(FldRemark);
  // The remark without the marker becomes the bank account number: "銀帳123" gives "123".
  if (remark.find("銀帳") != std::string::npos) {
    ReplaceFirst(remark, "銀帳", "");
    Set(ds, FldBankAccNo, remark);
  }
}

void TAcChkrFieldRules::AcChkr_DcSetText(db::Field& f, const std::string& text) {
  std::string t = text;
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // "1" or "d" means debit, "2" or "c" credit. Other text brings up the question, and an answer
  // other than 1 or 2 leaves the field as it was.
  if (t == "1" || t == "D") t = TxtDebit;
  if (t == "2" || t == "C") t = TxtCredit;
  if (t != TxtDebit && t != TxtCredit) {
    const auto answer = ui::Dialogs().Input("借貸方選擇", "1:借  or  2:貸 ?     : ", "1");
    if (!answer) return;  // cancelled: nothing stored
    if (*answer == "1")
      t = TxtDebit;
    else if (*answer == "2")
      t = TxtCredit;
    else
      return;
  }
  f.SetAsString(t);
  db::DataSet& ds = f.GetDataSet();
  const std::string code = Str(ds, FldAcNo);
  // The two calls after it read the account found here. If none is found, the side stays stored,
  // but the sign is blanked and the role is not touched.
  if (LookupFound(Ask("科目表_[不開窗]以科目查名稱" + code))) {
    const std::string normal = Ask("科目表_正項方");
    const bool openItem = Ask("科目表_沖帳") == "V";
    if (t != normal) {
      Set(ds, FldIncDec, "-");
      if (openItem) Set(ds, FldCe, TxtOffset);
    } else {
      Set(ds, FldIncDec, "+");
      if (openItem) Set(ds, FldCe, TxtOpen);
    }
  } else {
    ui::Dialogs().Message("科目[" + code + "] 查不到");
    Set(ds, FldIncDec, " ");
  }
  KeepOpenAmount(ds);
  // The open amount tested here was just recomputed. The window opens through a zero timer, after
  // the current event is done, so the field finishes its change first. With guard_ as context, Qt
  // drops the call if guard_ is gone by then.
  if (AcAutoEraseOn && Str(ds, FldCe) == TxtOffset && ds.FieldByName(FldMnyLeft).AsFloat() > 0 && EraseForm &&
      &ds == &dm_.AcChkr_)
    QTimer::singleShot(0, &guard_, [this] { OpenEraseForEntry(); });
}

// Runs later than the input that asked for it, so it tests the window, the table, the role and the
// amount again.
void TAcChkrFieldRules::OpenEraseForEntry() {
  TsTable& e = dm_.AcChkr_;
  if (!EraseForm || !e.Active()) return;
  if (e.State() == db::DataSetState::Edit || e.State() == db::DataSetState::Insert) {
    try {
      e.Post();  // the window would post it too; posted here so that a refusal opens nothing
    } catch (const db::EAbort&) {
      return;
    } catch (const std::exception& ex) {
      ui::Dialogs().Message(ex.what());
      return;
    }
  }
  // Checked after the post, which may have changed the row.
  if (e.IsEmpty() || Str(e, FldCe) != TxtOffset) return;
  const double left = e.FieldByName(FldMnyLeft).AsFloat();
  if (left <= 0) return;
  EraseForm->OpenErase(Str(e, FldAcNo), left);
}

void TAcChkrFieldRules::AcChkr_AddSubSetText(db::Field& f, const std::string& text) {
  // Text other than "+" counts as minus.
  const std::string sign = text == "+" ? "+" : "-";
  f.SetAsString(sign);
  db::DataSet& ds = f.GetDataSet();
  // For an unknown account only the sign is stored; side, role and open amount stay as they were.
  if (!LookupFound(Ask("科目表_[不開窗]以科目查名稱" + Str(ds, FldAcNo)))) return;
  const std::string normal = Ask("科目表_正項方");
  const bool openItem = Ask("科目表_沖帳") == "V";
  if (sign == "-") {
    // Minus means the side opposite the normal one: a debit account gets credit. This is the
    // reverse of AcChkr_DcSetText, which derives the sign from the side.
    Set(ds, FldDrCr, normal != TxtDebit ? TxtDebit : TxtCredit);
    if (openItem) Set(ds, FldCe, TxtOffset);
  } else {
    Set(ds, FldDrCr, normal);
    if (openItem) Set(ds, FldCe, TxtOpen);
  }
  KeepOpenAmount(ds);
}

// ---------------------------------------------------------------------------------------
// Amounts
// ---------------------------------------------------------------------------------------

void TAcChkrFieldRules::AcChkr_MnySetText(db::Field& f, const std::string& text) {
  std::string t = text;
  ReplaceAll(t, ",", "");
  // "1,234" becomes 1234 and blank text 0. NaN is the default because no typed amount equals it,
  // whereas 0 would hide a bad text.
  const double v = Trim(t).empty() ? 0 : SafeStrToFloat(t, std::nan(""));
  if (std::isnan(v)) {
    f.SetAsString(text);  // the field's own refusal of a text that is no number
    return;
  }
  db::DataSet& ds = f.GetDataSet();
  const bool openRole = IsOpenRole(Str(ds, FldCe));
  if (openRole) {
    const double applied = Applied(ds);
    // With 300 applied, 200 is refused and nothing is stored; 300 passes and leaves 0 open.
    if (v < applied) {
      ui::Dialogs().Message("金額 [" + Num(v) + "] 小於 已沖帳金額 [" + Num(applied) + "], 請先修改沖帳紀錄");
      return;
    }
  }
  f.SetAsFloat(v);
  KeepOpenAmount(ds);
  // Estimate reads the amount from the row, so it runs after the store above.
  if (dm_.Window().LiveBalanceChecked() && !Trim(Str(ds, FldAcNo)).empty()) Estimate(ds);
}

// Estimates the account's balance with this entry in it. The stored version is already in the
// balance, so only the difference counts. Balance 1000 on a debit account, stored debit 200, now
// debit 250: the difference is 50 and the result 1050. Now credit 250 instead: c is -200, the
// difference 450 and the result 550.
void TAcChkrFieldRules::Estimate(db::DataSet& ds) {
  const std::string code = Str(ds, FldAcNo);
  const std::string side = Str(ds, FldDrCr);
  double c = 0;
  if (ds.State() == db::DataSetState::Edit) {
    // The entry as stored, which is what its edit began with.
    const TEntryKey key = EntryKeyOf(ds);
    TsQuery q(dm_.Data());
    if (q.OpenSql("select " + FldAcNo + ", " + FldMny + ", " + FldDrCr + " from AcChkr where CoNo = :co and Tp = :tp and " +
                      FldAcDate + " = :d and " + FldAcDayNo + " = :n and " + FldAcItemNo + " = :i",
                  {db::Value(CurCoNo), db::Value(CurTp), db::Value(key.date), db::Value(key.dayNo),
                   db::Value(key.itemNo)}) &&
        q.Fields(0).AsString() == code) {
      const double old = q.Fields(1).AsFloat();
      c = q.Fields(2).AsString() == side ? old : -old;
    }
  }
  TsQuery a(dm_.Data());
  // If the account is not found, a line goes to the window's messages and the shown balance stays
  // unchanged.
  if (!a.OpenSql("select " + FldRmny + ", " + FldNormalSide + " from Ano where CoNo = :co and Tp = :tp and " + FldAcNo +
                     " = :a",
                 {db::Value(CurCoNo), db::Value(CurTp), db::Value(code)})) {
    dm_.Window().AddMsg("AcChkr_MnySetText傳票分錄概算餘額 : 找不到科目 [" + code + "]");
    return;
  }
  const double diff = ds.FieldByName(FldMny).AsFloat() - c;
  ds.FieldByName(FldRmny).SetAsFloat(a.Fields(0).AsFloat() + (side == a.Fields(1).AsString() ? diff : -diff));
}

void TAcChkrFieldRules::AcChkr_AmtSetText(db::Field& f, const std::string& text) {
  f.SetAsString(text);
  db::DataSet& ds = f.GetDataSet();
  const double product = SafeStrToFloat(text, 0) * SafeStrToFloat(Str(ds, "Price"), 0);
  // The product goes through the amount's own rule, so the applied-amount check, the open amount
  // and the estimate follow: 3 at a price of 12.5 gives 37.5. A factor that is no number counts as
  // 0.
  if (db::Field* m = ds.FindField(FldMny)) AcChkr_MnySetText(*m, Num(product));
}

void TAcChkrFieldRules::AcChkr_PriceSetText(db::Field& f, const std::string& text) {
  f.SetAsString(text);
  db::DataSet& ds = f.GetDataSet();
  // Uses the text just typed for the price and the stored quantity, the mirror of
  // AcChkr_AmtSetText.
  const double product = SafeStrToFloat(text, 0) * SafeStrToFloat(Str(ds, FldAmt), 0);
  if (db::Field* m = ds.FindField(FldMny)) AcChkr_MnySetText(*m, Num(product));
}

// ---------------------------------------------------------------------------------------
// Summary, department, counterparty, vendor
// ---------------------------------------------------------------------------------------

void TAcChkrFieldRules::AcChkr_NoteSetText(db::Field& f, const std::string& text) {
  // A leading plus looks up a flow code and a leading minus an account: "+12" asks for flow 12, a
  // bare "+" for "0". If nothing is found, the text is kept as typed, sign included.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    std::string code = text.substr(1);
    if (code.empty()) code = "0";
    const std::string r =
        text[0] == '+' ? Ask("流量_以代號查名稱" + code) : Ask("科目表_以科目查名稱" + code);
    f.SetAsString(LookupFound(r) ? r : text);
    return;
  }
  // Empty text has no character that is not a digit, so it also takes the phrase lookup below.
  bool digits = true;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    const std::string r = Ask("片語_以代號查內容" + text);
    f.SetAsString(LookupFound(r) ? r : text);
    return;
  }
  f.SetAsString(text);
}

void TAcChkrFieldRules::AcChkr_DepNoSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  // Blank text clears number and name together. An unknown department leaves both as they were.
  if (Trim(text).empty()) {
    f.Clear();
    if (db::Field* n = ds.FindField(FldDepName)) n->Clear();
    return;
  }
  const std::string name = Ask("部門_以編號查部門" + text, "Trans");
  if (!LookupFound(name)) return;
  // Stores the number from the record found, not the text typed.
  f.SetAsString(Ask("部門_" + FldDepNo, "Trans"));
  Set(ds, FldDepName, name);
}

void TAcChkrFieldRules::FlowNo(db::Field& f, const std::string& text, const std::string& nameField, bool groups) {
  std::string code = text;
  db::DataSet& ds = f.GetDataSet();
  // Compared as strings, so empty text or up to four blanks is stored without a lookup.
  if (code > "    ") {
    const std::string name = Ask("流量_以代號查名稱" + code);
    if (LookupFound(name)) {
      // Replaces the typed code by the one on the record. For an unknown code the text is stored
      // as typed and the name field is left alone.
      code = Ask("流量_FlowNo");
      Set(ds, nameField, name);
      if (groups) Set(ds, FldGroups, Ask("流量_Groups"));
    }
  }
  f.SetAsString(code);
}

void TAcChkrFieldRules::FlowName(db::Field& f, const std::string& text, const std::string& noField,
                                 bool groupsAndNote) {
  std::string name = text;
  db::DataSet& ds = f.GetDataSet();
  if (name > "    ") {
    std::string id;
    const std::string code = Ask("流量_以名稱查代號" + name);
    if (LookupFound(code)) {
      // The typed name gives way to the one on the record, and the code goes into the paired
      // field, so number and name agree whichever was typed.
      name = Ask("流量_FlowName");
      id = Ask("流量_Id");
      Set(ds, noField, code);
      if (groupsAndNote) Set(ds, FldGroups, Ask("流量_Groups"));
    }
    if (groupsAndNote && CoName.find("松原教會") != std::string::npos && FlowNameToNoteOn)
      Set(ds, FldNote, Str(ds, FldAcName) + "(" + Trim(id) + ")");
  }
  f.SetAsString(name);
}

void TAcChkrFieldRules::AcChkr_FlowNoSetText(db::Field& f, const std::string& t) { FlowNo(f, t, FldFlowName, true); }
void TAcChkrFieldRules::AcChkr_FlowNameSetText(db::Field& f, const std::string& t) { FlowName(f, t, FldFlowNo, true); }
// The second pair passes false, so it leaves the groups and the note to the first.
void TAcChkrFieldRules::AcChkr_FlowNo2SetText(db::Field& f, const std::string& t) { FlowNo(f, t, "FlowName2", false); }
void TAcChkrFieldRules::AcChkr_FlowName2SetText(db::Field& f, const std::string& t) { FlowName(f, t, "FlowNo2", false); }

void TAcChkrFieldRules::AcChkr_FirmNoSetText(db::Field& f, const std::string& text) {
  // A known vendor is stored under the number on its record; unknown text is kept as typed and not
  // refused.
  const std::string r = Ask("廠商_以廠商編號查廠商" + text);
  f.SetAsString(LookupFound(r) ? Ask("廠商_FirmNo") : text);
}
