// Note numbering, the shared link helpers and the ledger-side rules of AcRelTkt_ and AcTkt_.
#include "data/TktRules.h"

#include <algorithm>
#include <cctype>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

// NumberNextTkt writes these four together, but a blank previous number changes the two texts
// only, so TktSeqNo and TktSeqWidth then still hold the values of an earlier numbering.
std::string TktSeqPrefix;
std::string TktSeqText;
int TktSeqNo = 0;
int TktSeqWidth = 0;

TAcTktRules* AcTktRules = nullptr;

namespace {

// Owns the installed rules; AcTktRules is only a plain pointer to the same object.
std::unique_ptr<TAcTktRules> installedAc;

// A rule's message: at once, or after the write transaction that is open (never under the lock).
void Show(const std::string& text) { ShowWhenUnlocked(text); }
std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
void Set(db::DataSet& ds, const std::string& field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }

// Sends one lookup command, its search argument appended directly to the command name, and returns
// the answer text; it stays empty when the lookup writes nothing.
std::string Answer(const std::string& command, const std::string& caller = "") {
  std::string r;
  LookupCmd(command, caller, r);
  return r;
}

// Active is tested first, so a closed data set is never asked whether it is empty.
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }

// Quotes a field name as an SQL identifier. It is meant for the Fld constants; values go into the
// queries as parameters.
std::string Q(const std::string& field) { return "\"" + field + "\""; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Numbering and helpers
// ---------------------------------------------------------------------------------------

bool NumberNextTkt(const std::string& prefix, const std::string& previous) {
  TktSeqPrefix = prefix;
  TktSeqText = previous;
  // A plain text comparison: an empty text, one blank and two blanks all stop here, after the
  // prefix and the previous text have already been taken over.
  if (!(TktSeqText > "  ")) return false;
  TktSeqWidth = static_cast<int>(TktSeqText.size());
  // At most nine digits are converted, so neither std::stoi nor the + 1 can overflow an int
  // (999999999 becomes 1000000000). A longer text counts as no number.
  const bool digits = !TktSeqText.empty() && TktSeqText.size() <= 9 &&
                      std::all_of(TktSeqText.begin(), TktSeqText.end(), [](unsigned char c) { return std::isdigit(c); });
  TktSeqNo = (digits ? std::stoi(TktSeqText) : 0) + 1;
  std::string n = std::to_string(TktSeqNo);
  if (static_cast<int>(n.size()) < TktSeqWidth) n.insert(0, static_cast<size_t>(TktSeqWidth) - n.size(), '0');
  TktSeqText = n;
  return true;
}

std::string NthChar(const std::string& text, size_t i) {
  size_t pos = 0;
  for (size_t k = 0; pos < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    // The lead byte tells the length of the character. A byte that is no valid lead counts as one,
    // so the loop moves on even in malformed text. In "票收" both characters take three bytes, so i
    // = 1 skips bytes 0 to 2 and returns "收".
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // The length is cut to what is left, for a text that ends in the middle of a character.
    if (k == i) return text.substr(pos, std::min(n, text.size() - pos));
    pos += n;
  }
  return {};
}

bool CreatesNote(const std::string& mnyTp) { return mnyTp == "票收" || mnyTp == "票付"; }

const std::vector<std::string>& NoteKinds() {
  static const std::vector<std::string> kinds{"票付", "兌付", "廢付", "退付", "票收", "兌收", "廢收", "退收"};
  return kinds;
}

bool IsNoteKind(const std::string& mnyTp) {
  return std::find(NoteKinds().begin(), NoteKinds().end(), mnyTp) != NoteKinds().end();
}

namespace {

// The order is relied on elsewhere: SameKey knows the two numbers by their position, and
// PostRelTktAdopting builds its index from this list and passes FindKey the values in the same
// order. Change all three together.
std::vector<std::string> RelKeyFields() {
  return {FldCoNo, FldTp, FldIoDate, FldIoDayNo, FldIoItemNo, FldTktNo, FldMnyTp};
}

std::vector<db::Value> KeyOf(const db::DataSet& ds) {
  std::vector<db::Value> key;
  for (const auto& f : RelKeyFields()) key.push_back(ds.FieldByName(f).GetValue());
  return key;
}

// Key values compared as the table stores them (texts trimmed, numbers by value).
bool SameKey(const std::vector<db::Value>& a, const std::vector<db::Value>& b) {
  // Keys of different length never match, so an empty key equals no row.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Positions 3 and 4 are the day number and the item number in RelKeyFields.
    const bool number = i == 3 || i == 4;
    if (number ? a[i].AsInteger() != b[i].AsInteger() : TrimRight(a[i].AsString()) != TrimRight(b[i].AsString()))
      return false;
  }
  return true;
}

}  // namespace

std::optional<TTktLink> FindStoredLink(db::Database& data, const std::string& tktNo, const std::string& mnyTp,
                                       const std::vector<db::Value>& skip) {
  TsQuery q(data);
  if (!q.OpenSql("select * from TktRel where CoNo = :a and Tp = :b and " + Q(FldTktNo) + " = :c and " + Q(FldMnyTp) +
                     " = :d order by CoNo, Tp, " + Q(FldTktNo) + ", " + Q(FldMnyTp),
                 {CurCoNo, CurTp, tktNo, mnyTp})) {
    // OpenSql answers false both for no rows and for a failed query. The failure has to be thrown,
    // because the caller would take nullopt to mean that no such link is stored and post a second
    // one.
    if (!q.SqlError().empty()) throw db::EDatabaseError(q.SqlError());
    return std::nullopt;
  }
  for (q.First(); !q.Eof(); q.Next()) {
    // Without this, saving an edited link under its old number and kind would find the link itself
    // and report it as already stored.
    if (!skip.empty() && SameKey(KeyOf(q), skip)) continue;
    TTktLink l;
    l.coNo = Str(q, FldCoNo);
    l.tp = Str(q, FldTp);
    l.ioDate = Str(q, FldIoDate);
    l.ioDayNo = Int(q, FldIoDayNo);
    l.ioItemNo = Int(q, FldIoItemNo);
    l.tktNo = Str(q, FldTktNo);
    l.mnyTp = Str(q, FldMnyTp);
    l.acDate = Str(q, FldAcDate);
    l.acDayNo = Int(q, FldAcDayNo);
    l.acItemNo = Int(q, FldAcItemNo);
    l.mny = q.FieldByName(FldMny).AsFloat();
    return l;
  }
  return std::nullopt;
}

void PostRelTktAdopting(TsTable& rel, TTktSide side, const std::string& date, int dayNo, int itemNo,
                        const std::vector<db::Value>& editKey) {
  if (rel.State() != db::DataSetState::Insert && rel.State() != db::DataSetState::Edit) return;
  // Read now, because the Cancel calls below discard the pending values, while the message and the
  // final Locate still need them.
  const std::string tktNo = Str(rel, FldTktNo), mnyTp = Str(rel, FldMnyTp);
  const bool editing = rel.State() == db::DataSetState::Edit;
  // The edit key counts only in edit state, so a key passed along during an insert cannot hide a
  // stored link.
  const auto found = FindStoredLink(*rel.GetDatabase(), tktNo, mnyTp, editing ? editKey : std::vector<db::Value>{});
  if (!found) {
    rel.Post();
    return;
  }
  const bool ledger = side == TTktSide::Ledger;
  // This side's key counts as present only when the date is filled and both numbers are above
  // zero. For example, a link saved by the cashier with a blank acDate is not keyed for the
  // ledger, which may then adopt it.
  const bool keyed = ledger ? (!Trim(found->acDate).empty() && found->acDayNo > 0 && found->acItemNo > 0)
                            : (!Trim(found->ioDate).empty() && found->ioDayNo > 0 && found->ioItemNo > 0);
  if (keyed) {
    Show("票號=" + tktNo + " 金額別=" + mnyTp + "\n" + "已被建檔：" + "\n" + "傳票日期[" + found->acDate + "] 傳票日張[" +
         std::to_string(found->acDayNo) + "]傳票項號[" + std::to_string(found->acItemNo) + "]" + "\n" + "憑單日期[" +
         found->ioDate + "] 憑單日張[" + std::to_string(found->ioDayNo) + "]憑單項號[" +
         std::to_string(found->ioItemNo) + "]");
    rel.Cancel();
    return;
  }
  // The pending row is dropped with everything typed in it, including its amount; the stored link
  // keeps its own. What is needed from here on was copied into found.
  rel.Cancel();
  rel.Close();
  {
    // Directly, without the link rules: the stored link takes this side's key.
    TsTable t(*rel.GetDatabase(), "TktRel.db");
    // The index must be the full primary key, in order, for the seven values given to FindKey.
    std::string index;
    for (const auto& f : RelKeyFields()) index += (index.empty() ? "" : ";") + f;
    t.SetIndexFieldNames(index);
    t.Open();
    // When the link has gone since the search, nothing is written, but the view is still opened
    // again below.
    if (t.FindKey({found->coNo, found->tp, found->ioDate, found->ioDayNo, found->ioItemNo, found->tktNo,
                   found->mnyTp})) {
      t.Edit();
      // Only this side's date and two numbers change, so the other side's key stays and one row
      // serves both vouchers. For the cashier side these three fields are part of the primary key,
      // so the row gets a new key.
      Set(t, ledger ? FldAcDate : FldIoDate, date);
      t.FieldByName(ledger ? FldAcDayNo : FldIoDayNo).SetAsInteger(dayNo);
      t.FieldByName(ledger ? FldAcItemNo : FldIoItemNo).SetAsInteger(itemNo);
      t.Post();
    }
  }
  rel.Open();
  // Puts the view back on the adopted link, since opening it again loses the position.
  rel.Locate(FldTktNo + ";" + FldMnyTp, {tktNo, mnyTp});
}

void NoteDateSetText(db::Field& f, const std::string& text) {
  std::string t = text;
  CheckDate(t, true);
  f.SetAsString(t);
}

void NoteFirmNoSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  const std::string dir = Str(ds, FldIoTp);
  const bool in = dir == "收";
  if (in || dir == "付") {
    const std::string prefix = in ? "客戶_" : "廠商_";
    // The search comes first: the two answers below name no number and so refer to the record it
    // found. An 出納別 other than 收 or 付 does no lookup at all.
    if (LookupFound(Answer(prefix + (in ? "以客戶編號查客戶" : "以廠商編號查廠商") + text))) {
      Set(ds, FldPayee, Answer(prefix + "FullName"));
      f.SetAsString(Answer(prefix + (in ? "CustNo" : "FirmNo")));
      return;
    }
  }
  f.SetAsString(text);
}

void NoteSavAccNoSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  // Only for 收. Notes of 付 take FldOurAccName from the paying account (AcTkt_PayAccNoSetText on
  // the ledger side), and a lookup here would overwrite that name.
  if (Str(ds, FldIoTp) == "收") {
    const std::string name = Answer("銀行帳戶_以帳號查帳戶名稱" + text);
    if (LookupFound(name)) {
      Set(ds, FldOurAccName, name);
      f.SetAsString(Answer("銀行帳戶_帳號"));
      return;
    }
  }
  f.SetAsString(text);
}

// The browse state is required, so a note still being inserted or edited does not count as shown.
bool NoteShown(TsTable& tkt, TsTable& rel) {
  return HasRow(tkt) && HasRow(rel) && Str(tkt, FldTktNo) == Str(rel, FldTktNo) &&
         tkt.State() == db::DataSetState::Browse;
}

namespace {
// tkt shows the note tktNo, neither cashed nor voided.
bool NoteDeletable(TsTable& tkt, const std::string& tktNo) {
  tkt.OpenIfClosed();
  if (!HasRow(tkt) || Str(tkt, FldTktNo) != tktNo) return false;
  // The dates are compared as text: one counts as filled only when it sorts above this value,
  // which an empty or all-blank field does not.
  return !(Str(tkt, FldCashedDate) > "  010101" || Str(tkt, FldVoidDate) > "  010101");
}
}  // namespace

bool AskDeleteNote(TsTable& tkt, const std::string& tktNo) {
  // No question is asked for a note that could not be deleted anyway, and the second one appears
  // only after a yes to the first.
  if (!NoteDeletable(tkt, tktNo)) return false;
  return ui::Dialogs().Confirm("要刪除票據嗎：" + tktNo + " 請確定") &&
         ui::Dialogs().Confirm("要刪除票據了：" + tktNo + " 最後確定");
}

void DeleteAskedNote(TsTable& tkt, const std::string& tktNo) {
  if (tkt.Active()) tkt.Refresh();  // another workstation may have cashed it since the question
  // The whole test runs again on the refreshed row. If the view now stands on another note, or
  // this one was cashed or voided, the note stays and the link's delete goes on without it.
  if (NoteDeletable(tkt, tktNo)) tkt.Delete();
}

// ---------------------------------------------------------------------------------------
// Ledger side
// ---------------------------------------------------------------------------------------

namespace {
TTktBoxes& NoBoxes() {
  // One shared object with the empty methods of the base class, so boxes_ is never null and the
  // rules call it without a test.
  static TTktBoxes none;
  return none;
}
}  // namespace

TAcTktRules::TAcTktRules(TAcDm& dm) : dm_(dm), boxes_(&NoBoxes()) {}

TAcTktRules::~TAcTktRules() {
  // Clears the global pointer only while it still points here, so destroying an object that is not
  // the installed one leaves the current rules in place.
  if (AcTktRules == this) AcTktRules = nullptr;
}

void TAcTktRules::SetBoxes(TTktBoxes* boxes) { boxes_ = boxes ? boxes : &NoBoxes(); }

void TAcTktRules::Caption(const std::string& text) {
  if (SetTransCaption) SetTransCaption(text);
}

void TAcTktRules::LockCheck(db::DataSet& ds, const std::string& date, const std::string& message, bool cancel) {
  if (!TAcDm::AcDateLocked(date)) return;
  if (cancel) ds.Cancel();
  TsTable::Refuse(message);
}

TAcTktRules& InstallAcTktRules(TAcDm& dm) {
  // The new object is built before the old one is destroyed, and the old destructor clears
  // AcTktRules, so the pointer is set after this line. Handlers of an earlier install still hold
  // the old object until they are replaced below, so nothing should touch the tables in between.
  installedAc = std::make_unique<TAcTktRules>(dm);
  TAcTktRules* r = installedAc.get();
  AcTktRules = r;
  using DS = db::DataSet;
  TsTable& rel = dm.AcRelTkt_;
  TsTable& tkt = dm.AcTkt_;
  // Order and master link are set only on a closed table; one that is already open keeps those it
  // has. The first five index fields match the master fields, so the view holds the links of the
  // current journal entry, sorted by note number and kind.
  if (!rel.Active()) {
    rel.SetIndexFieldNames("CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo + ";" + FldTktNo + ";" +
                           FldMnyTp);
    rel.SetMasterFields("CoNo;Tp;" + FldAcDate + ";" + FldAcDayNo + ";" + FldAcItemNo);
  }
  if (!tkt.Active()) {
    // The index equals the master fields, so the view narrows to the note of the current link.
    tkt.SetIndexFieldNames("CoNo;Tp;" + FldTktNo);
    tkt.SetMasterFields("CoNo;Tp;" + FldTktNo);
  }
  rel.AfterOpen = [r](DS& ds) { r->AcRelTkt_AfterOpen(ds); };
  rel.BeforeInsert = [r](DS& ds) { r->AcRelTkt_BeforeInsert(ds); };
  rel.OnNewRecord = [r](DS& ds) { r->AcRelTkt_NewRecord(ds); };
  rel.BeforeEdit = [r](DS& ds) { r->AcRelTkt_BeforeEdit(ds); };
  rel.BeforeWrite = [r](DS& ds) { r->AcRelTkt_BeforePost(ds); };
  rel.BeforePost = [r](DS& ds) { r->AcRelTkt_NoteAtPost(ds); };
  rel.AfterPost = [r](DS& ds) { r->AcRelTkt_AfterPost(ds); };
  rel.BeforeDeleteWrite = [r](DS& ds) { r->AcRelTkt_BeforeDeleteWrite(ds); };
  rel.BeforeDelete = [r](DS& ds) { r->AcRelTkt_BeforeDelete(ds); };
  rel.AfterCancel = [r](DS& ds) { r->AcRelTkt_AfterCancel(ds); };
  dm.AcRelTktDs.OnDataChange = [](db::DataSource&, db::Field*) {};
  tkt.AfterOpen = [r](DS& ds) { r->AcTkt_AfterOpen(ds); };
  tkt.BeforeInsert = [r](DS& ds) { r->AcTkt_BeforeInsert(ds); };
  tkt.OnNewRecord = [r](DS& ds) { r->AcTkt_NewRecord(ds); };
  tkt.BeforeEdit = [r](DS& ds) { r->AcTkt_BeforeEditOrDelete(ds); };
  tkt.BeforeDeleteWrite = [r](DS& ds) { r->AcTkt_BeforeEditOrDelete(ds); };
  tkt.BeforeWrite = [r](DS& ds) { r->AcTkt_BeforePost(ds); };
  // A table that was open before the install has missed its after-open event, so the field rules
  // are put on by hand here.
  if (rel.Active()) r->AcRelTkt_AfterOpen(rel);
  if (tkt.Active()) r->AcTkt_AfterOpen(tkt);
  return *r;
}

// The handler captures this, so it may only be called while the rules object lives.
#define AC_TKT_TEXT(method) [this](db::Field& f, const std::string& t) { method(f, t); }

void TAcTktRules::AcRelTkt_AfterOpen(db::DataSet& ds) {
  if (db::Field* f = ds.FindField(FldTktNo)) f->OnSetText = AC_TKT_TEXT(AcRelTkt_TktNoSetText);
  dm_.MnyDisplay(ds, {FldMny});
  // The same handlers the installer sets, put back at every open in case they were replaced
  // meanwhile.
  ds.BeforeWrite = [this](db::DataSet& d) { AcRelTkt_BeforePost(d); };
  ds.BeforePost = [this](db::DataSet& d) { AcRelTkt_NoteAtPost(d); };
  ds.OnNewRecord = [this](db::DataSet& d) { AcRelTkt_NewRecord(d); };
  dm_.AcRelTktDs.SetDataSet(&dm_.AcRelTkt_);
}

void TAcTktRules::AcRelTkt_BeforeInsert(db::DataSet& ds) {
  TsTable& e = dm_.AcChkr_;
  if (!HasRow(e)) {
    Show("請先選擇或新增一筆傳票分錄");
    ds.Cancel();
    db::Abort();
  }
  const std::string date = Str(e, FldAcDate);
  if (TAcDm::AcDateLocked(date)) {
    Show(date + ": 已鎖住 " + LockAcYmd + " 以前的傳票");
    ds.Cancel();
    db::Abort();
  }
}

void TAcTktRules::AcRelTkt_NewRecord(db::DataSet& ds) {
  TsTable& e = dm_.AcChkr_;
  if (!HasRow(e)) db::Abort();
  // A new link has no stored row to leave out of the duplicate search, so a key left from an
  // earlier edit must go.
  editKey_.clear();
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
  const std::string name = Str(e, FldAcName), side = Str(e, FldDrCr);
  // The entry's account name and side decide which kinds are offered. On an 應收票 account a debit
  // offers only 票收 and any other side offers 兌收, 廢收 and 退收; a name with neither 應收票 nor 應付票 offers
  // all eight.
  const bool debit = side == "借" || side == "D";
  std::vector<std::string> choices;
  if (name.find("應收票") != std::string::npos)
    choices = debit ? std::vector<std::string>{"票收"} : std::vector<std::string>{"兌收", "廢收", "退收"};
  else if (name.find("應付票") != std::string::npos)
    choices = side == "貸" ? std::vector<std::string>{"票付"} : std::vector<std::string>{"兌付", "廢付", "退付"};
  else
    choices = {"票收", "兌收", "廢收", "退收", "票付", "兌付", "廢付", "退付"};
  boxes_->SetMnyTpChoices(choices);
  // The journal key of the current entry (the master link's fields).
  Set(ds, FldAcDate, Str(e, FldAcDate));
  ds.FieldByName(FldAcDayNo).SetAsInteger(Int(e, FldAcDayNo));
  ds.FieldByName(FldAcItemNo).SetAsInteger(Int(e, FldAcItemNo));
  // With "009" in the box the link gets the prefix + "010", and the box then shows "010", so the
  // next new link gets "011". The box moves on when the record is started, not when it is posted.
  // Without a note window both texts are empty and no number is given.
  if (NumberNextTkt(boxes_->PrevNoHeadText(), boxes_->PrevNoText())) {
    boxes_->SetPrevNoText(TktSeqText);
    Set(ds, FldTktNo, TktSeqPrefix + TktSeqText);
  }
}

void TAcTktRules::AcRelTkt_BeforeEdit(db::DataSet& ds) {
  if (TAcDm::AcDateLocked(Str(ds, FldAcDate))) {
    Show(TAcDm::LockMessage());
    db::Abort();
  }
  // Taken before the first change, since the key fields themselves can be edited;
  // PostRelTktAdopting needs the key as it is stored.
  editKey_ = KeyOf(ds);
}

void TAcTktRules::AcRelTkt_AfterCancel(db::DataSet&) { editKey_.clear(); }

void TAcTktRules::AcRelTkt_BeforePost(db::DataSet& ds) {
  // Remembered for AcRelTkt_NoteAtPost, which runs later in the same post. It is set even when
  // RulesOn is off, so the check for a missing note does not depend on that switch.
  inserting_ = ds.State() == db::DataSetState::Insert;
  if (RulesOn) {
    if (!(Str(ds, FldCoNo) > " ") || !(Str(ds, FldTp) > " ")) {
      ds.Cancel();
      TsTable::Refuse("未指定公司編號或帳別");
    }
    if (!(Str(ds, FldTktNo) > "  ")) {
      ds.Cancel();
      TsTable::Refuse("票據號碼 不可空白");
    }
    if (Str(ds, FldMnyTp) < "  ") {
      ds.Cancel();
      TsTable::Refuse("請先指定 金額別");
    }
  }
}

// A new link of kind 兌, 廢 or 退 refers to a note that must exist; refused under the write
// lock before the link is stored, so no link is left without its note.
void TAcTktRules::AcRelTkt_NoteAtPost(db::DataSet& ds) {
  if (inserting_ && !CreatesNote(Str(ds, FldMnyTp))) {
    TsQuery q(*dm_.AcRelTkt_.GetDatabase());
    // OpenSql is true only when a row came back, so a failed query refuses the link as well.
    const bool exists = q.OpenSql("select 1 from Tkt where CoNo = :a and Tp = :b and " + Q(FldTktNo) + " = :c",
                                  {Str(ds, FldCoNo), Str(ds, FldTp), Str(ds, FldTktNo)});
    if (!exists) {
      const std::string msg = "票據新增 : 金額別 須為 (票收) or (票付) ";
      Caption(msg + "[" + CoName + "]");
      TsTable::Refuse(msg);
    }
  }
}

void TAcTktRules::AcRelTkt_AfterPost(db::DataSet&) {
  editKey_.clear();
  inserting_ = false;
}

void TAcTktRules::AcRelTkt_BeforeDeleteWrite(db::DataSet& ds) {
  // Forgets a note confirmed for an earlier delete that never reached its write.
  noteToDelete_.clear();
  LockCheck(ds, Str(ds, FldAcDate), "已鎖住 [" + LockAcYmd + "] 以前的傳票", true);
  // Asked after the lock check, so a locked link raises no question. With RulesOn off nothing is
  // asked and the note stays.
  if (RulesOn && AskDeleteNote(dm_.AcTkt_, Str(ds, FldTktNo))) noteToDelete_ = Str(ds, FldTktNo);
}

void TAcTktRules::AcRelTkt_BeforeDelete(db::DataSet&) {
  std::string tktNo;
  // The member is emptied before the note is deleted, so a delete that fails cannot leave the
  // number behind for the next link.
  tktNo.swap(noteToDelete_);
  if (!tktNo.empty()) DeleteAskedNote(dm_.AcTkt_, tktNo);
}

void TAcTktRules::AcRelTkt_TktNoSetText(db::Field& f, const std::string& text) {
  // The number is stored first, because the AcTkt_ view is linked to this field and the comparison
  // below uses its stored form.
  f.SetAsString(text);
  db::DataSet& ds = f.GetDataSet();
  TsTable& tkt = dm_.AcTkt_;
  tkt.OpenIfClosed();
  // An unknown number passes here: for 票收 and 票付 the note may still be created, and for the other
  // kinds AcRelTkt_NoteAtPost checks it.
  if (!HasRow(tkt) || Str(tkt, FldTktNo) != f.AsString()) return;
  ds.FieldByName(FldMny).SetAsFloat(tkt.FieldByName(FldMny).AsFloat());
  // The second character of the kind is the direction, 收 for "兌收". An empty kind gives "" and does
  // not match a note of 收 or 付, so the kind has to be chosen before the number of an existing note
  // is typed.
  if (NthChar(Str(ds, FldMnyTp), 1) != Str(tkt, FldIoTp)) {
    Show("票據 " + Str(tkt, FldIoTp) + "   " + Str(tkt, FldTktNo) + " : " + "\n" + Str(tkt, FldIssueDate) + "   " +
         tkt.FieldByName(FldMny).DisplayText() + "\n" + "和票據關連之金額別 不同收付 : 不可引用   ");
    ds.Cancel();
    db::Abort();
  }
}

void TAcTktRules::AcTkt_AfterOpen(db::DataSet& ds) {
  auto text = [&ds](const std::string& field, std::function<void(db::Field&, const std::string&)> fn) {
    if (db::Field* f = ds.FindField(field)) f->OnSetText = std::move(fn);
  };
  text(FldDueDate, &NoteDateSetText);
  text(FldIssueDate, &NoteDateSetText);
  for (const std::string* f : {&FldCashedDate, &FldVoidDate, &FldPickupDate})
    text(*f, [this](db::Field& fld, const std::string& t) { dm_.DateSetText(fld, t); });
  text(FldPayBankAccNo, AC_TKT_TEXT(AcTkt_PayAccNoSetText));
  text(FldDepositBankAccNo, &NoteSavAccNoSetText);
  text(FldFirmNo, &NoteFirmNoSetText);
  dm_.MnyDisplay(ds, {FldMny});
  dm_.AcTktDs.SetDataSet(&dm_.AcTkt_);
}

void TAcTktRules::AcTkt_BeforeInsert(db::DataSet& ds) {
  TsTable& rel = dm_.AcRelTkt_;
  LockCheck(ds, HasRow(rel) ? Str(rel, FldAcDate) : std::string(), TAcDm::LockMessage(), true);
  // The link already has its note on show, so a second one is dropped without a message.
  if (NoteShown(dm_.AcTkt_, rel)) {
    ds.Cancel();
    db::Abort();
  }
}

void TAcTktRules::AcTkt_NewRecord(db::DataSet& ds) {
  TsTable& rel = dm_.AcRelTkt_;
  TsTable& e = dm_.AcChkr_;
  if (!HasRow(rel)) db::Abort();
  const std::string kind = Str(rel, FldMnyTp);
  // Tested before any field is filled: the other kinds refer to an existing note and must not
  // start a new one.
  if (!CreatesNote(kind)) {
    const std::string msg = "票據新增 : 金額別 須為 (票收) or (票付)";
    Show(msg);
    Caption(msg);
    db::Abort();
  }
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
  Set(ds, FldIoTp, NthChar(kind, 1));
  // These four come from the journal entry and stay unset without one; number, amount and issue
  // date come from the link.
  if (HasRow(e)) {
    Set(ds, FldLedgerAcNo, Str(e, FldAcNo));
    Set(ds, FldNote, Str(e, FldNote));
    Set(ds, FldFirmNo, Str(e, "FirmNo"));
    Set(ds, FldFlowNo, Str(e, FldFlowNo));
  }
  Set(ds, FldTktTp, "支");
  ds.FieldByName(FldMny).SetAsFloat(rel.FieldByName(FldMny).AsFloat());
  // The issue date starts as the voucher date, so the 票付 warning in AcTkt_BeforePost appears only
  // after one of the two was changed.
  Set(ds, FldIssueDate, Str(rel, FldAcDate));
  Set(ds, FldTktNo, Str(rel, FldTktNo));
}

void TAcTktRules::AcTkt_BeforeEditOrDelete(db::DataSet& ds) {
  TsTable& rel = dm_.AcRelTkt_;
  // Without a link there is no journal date to test, so the edit or delete goes ahead.
  if (!HasRow(rel)) return;
  LockCheck(ds, Str(rel, FldAcDate), TAcDm::LockMessage(), true);
}

void TAcTktRules::AcTkt_BeforePost(db::DataSet& ds) {
  TsTable& rel = dm_.AcRelTkt_;
  TsTable& e = dm_.AcChkr_;
  // Taken from the journal entry again at every post, so a different account typed into the note
  // is replaced.
  if (HasRow(e)) Set(ds, FldLedgerAcNo, Str(e, FldAcNo));
  const std::string kind = HasRow(rel) ? Str(rel, FldMnyTp) : std::string();
  // The direction of link and note must agree even when RulesOn is off; only the checks further
  // down depend on that switch. Without a link the kind is empty, so a note of 收 or 付 is refused.
  if (NthChar(kind, 1) != Str(ds, FldIoTp)) {
    const std::string msg = "票據關連之金額別=" + kind + "  票據之出納別=" + Str(ds, FldIoTp);
    Caption(msg);
    ds.Cancel();
    TsTable::Refuse(msg);
  }
  if (!RulesOn) return;
  const std::string issue = Trim(Str(ds, FldIssueDate)), due = Trim(Str(ds, FldDueDate));
  const std::string cashed = Trim(Str(ds, FldCashedDate)), voided = Trim(Str(ds, FldVoidDate));
  // Dates compare as stored (same style, same alignment).
  const std::string issueS = Str(ds, FldIssueDate), dueS = Str(ds, FldDueDate);
  const std::string cashedS = Str(ds, FldCashedDate), voidS = Str(ds, FldVoidDate);
  // stop ends the post but leaves the note in edit, so the field can be corrected. The Show calls
  // below only warn, and the post goes on.
  auto stop = [](const std::string& m) { TsTable::Refuse(m); };
  const std::string first = NthChar(kind, 0);
  if (kind == "票付") {
    if (issue.empty()) stop("開票日 ? ");
    if (issueS != Str(rel, FldAcDate)) Show("開票日 <> 傳票日期 ");
    if (due.empty()) stop("到期日 ? ");
    if (dueS < issueS) Show(" 到期日 < 開票日 ");
    const std::string acc = Str(ds, FldPayBankAccNo);
    if (Trim(acc).empty()) stop("銀行帳號 ?");
    if (!LookupFound(Answer("銀行帳戶_以帳號查帳戶名稱" + acc))) stop("銀行帳號 " + acc + " 查不到");
  } else if (kind == "票收") {
    if (issue.empty()) stop("開票日 ?");
    // The due date is not required for 票收: an empty one sorts before the issue date and only
    // brings up this warning.
    if (dueS < issueS) Show(" 到期日 < 開票日 ");
  } else if (first == "兌") {
    if (cashed.empty()) stop("兌現日期 ? ");
    // Cashing before the due date is allowed with a warning; only a missing cashed date stops the
    // post.
    if (cashedS < dueS) Show("兌現日期 < 到期日");
  } else if (first == "廢" || first == "退") {
    if (voided.empty()) stop("作廢日期 ? ");
    if (voidS < issueS) Show("作廢日期 < 開票日");
  }
}

void TAcTktRules::AcTkt_PayAccNoSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  // A note that is not 付 keeps the account as typed, without a lookup, and its account name is
  // left alone.
  if (Str(ds, FldIoTp) != "付") {
    f.SetAsString(text);
    return;
  }
  const std::string name = Answer("銀行帳戶_以帳號查帳戶名稱" + text);
  // An unknown account is not stored: the field keeps its earlier value and only the window's
  // caption tells why. NoteSavAccNoSetText differs here, as it stores the text as typed.
  if (!LookupFound(name)) {
    boxes_->SetCaption("銀行帳號 " + text + " 查不到");
    return;
  }
  Set(ds, FldOurAccName, name);
  // Refers to the account found by the search above, so no other lookup of this kind may come
  // between them.
  f.SetAsString(Answer("銀行帳戶_帳號"));
}
