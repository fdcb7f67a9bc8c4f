// Cashier-side rules of the note views: IoRelTkt_ (links of the current cashier line),
// IoTkt_ (the note of the current link) and the register Tkt_.
//
// The checks that show a box run before the post's write lock (BeforeWrite); the check that
// a 兌, 廢 or 退 link names a stored note runs inside the write, so the note cannot go between
// the check and the write. A link delete asks about its note before its write likewise.
#include <algorithm>

#include "data/DmUnit.h"
#include "data/Lookup.h"
#include "data/TktRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"

// Hangs handlers on three note datasets so that rows are filled, checked or refused as the user
// works. InstallIoTktRules builds the rules object, ties the links to the cashier line and the
// note to its link through master fields, and registers the handlers. A link insert runs from the
// line check to key filling and numbering; its post passes the field checks, then the stored-note
// check, then moves the number box on. A note takes its defaults from line and link and is checked
// by the line's 金額別. Between events the object carries inserting_ and noteToDelete_, each set by
// one handler and used up by a later one.
TIoTktRules* IoTktRules = nullptr;

namespace {

// Owns the rules object; IoTktRules is a plain pointer to the same object.
std::unique_ptr<TIoTktRules> installedIo;

// A rule's message: at once, or after the write transaction that is open (never under the lock).
void Show(const std::string& text) { ShowWhenUnlocked(text); }
std::string Str(const db::DataSet& ds, const std::string& field) { return ds.FieldByName(field).AsString(); }
int Int(const db::DataSet& ds, const std::string& field) {
  return static_cast<int>(ds.FieldByName(field).AsInteger());
}
void Set(db::DataSet& ds, const std::string& field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }
// Active is tested first, so a closed dataset counts as having no row and IsEmpty is not asked of
// it.
bool HasRow(db::DataSet& ds) { return ds.Active() && !ds.IsEmpty(); }
// Double quotes turn a column name such as 票據號碼 into an SQL identifier.
std::string Q(const std::string& field) { return "\"" + field + "\""; }

std::string Answer(const std::string& command, const std::string& caller = "") {
  std::string r;
  LookupCmd(command, caller, r);
  return r;
}

// Keeps boxes_ from being null, so the handlers can use the boxes without a test while no view has
// set its own.
TTktBoxes& NoBoxes() {
  static TTktBoxes none;
  return none;
}

// Takes the values in the same field order as the index that InstallIoTktRules sets on IoRelTkt_;
// keep the two lists in step.
std::vector<db::Value> RelKey(const db::DataSet& ds) {
  std::vector<db::Value> key;
  for (const auto* f : {&FldCoNo, &FldTp, &FldIoDate, &FldIoDayNo, &FldIoItemNo, &FldTktNo, &FldMnyTp})
    key.push_back(ds.FieldByName(*f).GetValue());
  return key;
}

}  // namespace

TIoTktRules::TIoTktRules(TDm& dm) : dm_(dm), boxes_(&NoBoxes()) {}

// Clears the global only if it still points here, so a newer object's pointer survives the end of
// an older one.
TIoTktRules::~TIoTktRules() {
  if (IoTktRules == this) IoTktRules = nullptr;
}

void TIoTktRules::SetBoxes(TTktBoxes* boxes) { boxes_ = boxes ? boxes : &NoBoxes(); }

// Leaves the row uncancelled, unlike the refusals of a link. Callers go straight on to their next
// check, so they count on db::Abort not returning.
void TIoTktRules::Fail(db::DataSet&, const std::string& text) {
  Show(text);
  dm_.Windows().SetIoCaption(text);
  db::Abort();
}

TIoTktRules& InstallIoTktRules(TDm& dm) {
  installedIo = std::make_unique<TIoTktRules>(dm);
  TIoTktRules* r = installedIo.get();
  // Must follow the assignment to installedIo: on a second install that assignment destroys the
  // old object, whose destructor clears IoTktRules.
  IoTktRules = r;
  TDmTable& rel = dm.IoRelTkt_;
  TDmTable& tkt = dm.IoTkt_;
  // A table that is open or already has a master link keeps its own setup. The five master fields
  // are the leading fields of the index, so the links of one line stand together, ordered by note
  // number and then 金額別.
  if (!rel.Active() && rel.MasterFields().empty()) {
    rel.SetIndexFieldNames("CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo + ";" + FldTktNo + ";" +
                           FldMnyTp);
    rel.SetMasterFields("CoNo;Tp;" + FldIoDate + ";" + FldIoDayNo + ";" + FldIoItemNo);
  }
  // The link's note number selects the note, which lets the handlers read IoTkt_ as the note of
  // the current link.
  if (!tkt.Active() && tkt.MasterFields().empty()) {
    tkt.SetIndexFieldNames("CoNo;Tp;" + FldTktNo);
    tkt.SetMasterFields("CoNo;Tp;" + FldTktNo);
  }
  TDmTable& reg = dm.Tkt_;
  if (!reg.Active() && reg.IndexFieldNames().empty()) reg.SetIndexFieldNames("CoNo;Tp;" + FldTktNo);
  dm.AreaRules.IoRelTkt = [r](db::DataSet& ds) { r->IoRelTkt_Rules(ds); };
  dm.AreaRules.IoTkt = [r](db::DataSet& ds) { r->IoTkt_Rules(ds); };
  dm.AreaRules.Tkt = [r](db::DataSet& ds) { r->Tkt_Rules(ds); };
  // In place before the first open too.
  r->IoRelTkt_Rules(rel);
  r->IoTkt_Rules(tkt);
  r->Tkt_Rules(reg);
  return *r;
}

// ---------------------------------------------------------------------------------------
// IoRelTkt_
// ---------------------------------------------------------------------------------------

void TIoTktRules::IoRelTkt_Rules(db::DataSet& ds) {
  using DS = db::DataSet;
  if (db::Field* f = ds.FindField(FldTktNo))
    f->OnSetText = [this](db::Field& fld, const std::string& t) { IoRelTkt_TktNoSetText(fld, t); };
  TDm::SetMoneyDisplay(ds, {FldMny});
  ds.BeforeInsert = [this](DS& d) { IoRelTkt_BeforeInsert(d); };
  ds.OnNewRecord = [this](DS& d) { IoRelTkt_NewRecord(d); };
  ds.BeforeEdit = [this](DS& d) { IoRelTkt_BeforeEdit(d); };
  // Event and method names cross over here: BeforePost runs the stored-note check, while the
  // method called IoRelTkt_BeforePost hangs on BeforeWrite below and so runs earlier.
  ds.BeforePost = [this](DS& d) { IoRelTkt_NoteAtPost(d); };
  ds.AfterPost = [this](DS& d) { IoRelTkt_AfterPost(d); };
  ds.BeforeDeleteWrite = [this](DS& d) { IoRelTkt_BeforeDeleteWrite(d); };
  ds.BeforeDelete = [this](DS& d) { IoRelTkt_BeforeDelete(d); };
  ds.AfterCancel = [this](DS& d) { IoRelTkt_AfterCancel(d); };
  ds.BeforeWrite = [this](DS& d) { IoRelTkt_BeforePost(d); };
}

// A link takes its key from the cashier line, so without a line the insert is cancelled before any
// field is filled.
void TIoTktRules::IoRelTkt_BeforeInsert(db::DataSet& ds) {
  if (!HasRow(dm_.IoChkr_)) {
    Show("請先選擇或新增一筆憑單分錄");
    ds.Cancel();
    db::Abort();
  }
}

void TIoTktRules::IoRelTkt_NewRecord(db::DataSet& ds) {
  TDmTable& line = dm_.IoChkr_;
  if (!HasRow(line)) db::Abort();
  editKey_.clear();
  Set(ds, FldCoNo, Str(line, FldCoNo));
  Set(ds, FldTp, Str(line, FldTp));
  const std::string kind = Str(line, FldMnyTp);
  // The kind is tested before the rest of the key is filled, so a line that has nothing to do with
  // notes stops the new link here.
  if (!IsNoteKind(kind)) {
    const std::string msg = "金額別 : " + kind + "  不能新增票據";
    Show(msg);
    dm_.Windows().SetIoCaption(msg);
    db::Abort();
  }
  Set(ds, FldMnyTp, kind);
  // The cashier key of the current line (the master link's fields).
  Set(ds, FldIoDate, Str(line, FldIoDate));
  ds.FieldByName(FldIoDayNo).SetAsInteger(Int(line, FldIoDayNo));
  ds.FieldByName(FldIoItemNo).SetAsInteger(Int(line, FldIoItemNo));
  // On success the number is put together from TktSeqPrefix and TktSeqText; otherwise the field is
  // left for the user. IoRelTkt_AfterPost later reads the same TktSeqText.
  if (NumberNextTkt(boxes_->PrevNoHeadText(), boxes_->PrevNoText())) Set(ds, FldTktNo, TktSeqPrefix + TktSeqText);
}

void TIoTktRules::IoRelTkt_BeforeEdit(db::DataSet& ds) { editKey_ = RelKey(ds); }

void TIoTktRules::IoRelTkt_AfterCancel(db::DataSet&) { editKey_.clear(); }

void TIoTktRules::IoRelTkt_BeforePost(db::DataSet& ds) {
  // Noted now because IoRelTkt_AfterPost has to know whether the finished post was an insert. It
  // is set ahead of the refusals and at each post, so a value left by a refused post is
  // overwritten.
  inserting_ = ds.State() == db::DataSetState::Insert;
  auto refuse = [&ds](const std::string& text) {
    Show(text);
    ds.Cancel();
    db::Abort();
  };
  // String comparison works on unsigned bytes, so an empty text or one space fails the test while
  // letters, digits and Chinese text pass. The note number below is held against two spaces in the
  // same way.
  if (!(Str(ds, FldCoNo) > " ") || !(Str(ds, FldTp) > " ")) refuse("未指定公司編號或帳別");
  if (!(Str(ds, FldTktNo) > "  ")) refuse("票據號碼 不可空白");
  if (Str(ds, FldMnyTp) < "  ") refuse("請先指定 金額別");
}

void TIoTktRules::IoRelTkt_NoteAtPost(db::DataSet& ds) {
  // Only new links are checked. A kind that creates notes may name a number not yet stored, since
  // its note is entered after the link; a 兌付 link to that number has to find it in Tkt under the
  // same CoNo and Tp.
  if (ds.State() != db::DataSetState::Insert || CreatesNote(Str(ds, FldMnyTp))) return;
  TsQuery q(dm_.Data());
  if (q.OpenSql("select 1 from Tkt where CoNo = :a and Tp = :b and " + Q(FldTktNo) + " = :c",
                {Str(ds, FldCoNo), Str(ds, FldTp), Str(ds, FldTktNo)}))
    return;
  const std::string msg = "票據新增 : 金額別 須為 (票收) or (票付)    [" + CoName + "]";
  dm_.Windows().SetIoCaption(msg);
  TsTable::Refuse(msg);
}

void TIoTktRules::IoRelTkt_AfterPost(db::DataSet&) {
  editKey_.clear();
  if (!inserting_) return;
  inserting_ = false;
  // Only an insert moves the box on, and only when the box holds a number; an empty box stays
  // empty.
  if (boxes_->PrevNoText() > "  ") boxes_->SetPrevNoText(TktSeqText);
}

void TIoTktRules::IoRelTkt_BeforeDeleteWrite(db::DataSet& ds) {
  // Cleared first, so that an answer from an earlier delete cannot carry over. With RulesOn off
  // the question is not asked and the link goes alone.
  noteToDelete_.clear();
  if (RulesOn && AskDeleteNote(dm_.IoTkt_, Str(ds, FldTktNo))) noteToDelete_ = Str(ds, FldTktNo);
}

void TIoTktRules::IoRelTkt_BeforeDelete(db::DataSet&) {
  std::string tktNo;
  // The swap empties noteToDelete_ before the note is deleted, so a failure there leaves no number
  // behind for the next delete.
  tktNo.swap(noteToDelete_);
  if (!tktNo.empty()) DeleteAskedNote(dm_.IoTkt_, tktNo);
}

void TIoTktRules::IoRelTkt_TktNoSetText(db::Field& f, const std::string& text) {
  // Stored before the note is looked at, because IoTkt_ follows this field through its master
  // link. The comparison below then makes sure the note shown really has this number; an unknown
  // number is kept without further checks.
  f.SetAsString(text);
  db::DataSet& ds = f.GetDataSet();
  TDmTable& tkt = dm_.IoTkt_;
  tkt.OpenIfClosed();
  if (!HasRow(tkt) || Str(tkt, FldTktNo) != f.AsString()) return;
  ds.FieldByName(FldMny).SetAsFloat(tkt.FieldByName(FldMny).AsFloat());
  const std::string kind = HasRow(dm_.IoChkr_) ? Str(dm_.IoChkr_, FldMnyTp) : Str(ds, FldMnyTp);
  // The second character of the kind is the direction: 兌付 gives 付, which must equal the note's
  // 出納別. A mismatch cancels the whole link, including the amount just copied.
  if (NthChar(kind, 1) != Str(tkt, FldIoTp)) {
    Show("票據 " + Str(tkt, FldIoTp) + "   " + Str(tkt, FldTktNo) + " : " + "\n" + Str(tkt, FldIssueDate) + "   " +
         tkt.FieldByName(FldMny).DisplayText() + "\n" + "和分錄之出納別 不同收付 : 不可引用   ");
    ds.Cancel();
    db::Abort();
  }
}

// ---------------------------------------------------------------------------------------
// IoTkt_
// ---------------------------------------------------------------------------------------

void TIoTktRules::IoTkt_Rules(db::DataSet& ds) {
  using DS = db::DataSet;
  // Fields can be missing while the dataset has not been opened, so a handler is attached only to
  // a field that is found.
  auto text = [&ds](const std::string& field, std::function<void(db::Field&, const std::string&)> fn) {
    if (db::Field* f = ds.FindField(field)) f->OnSetText = std::move(fn);
  };
  for (const std::string* f : {&FldDueDate, &FldIssueDate, &FldCashedDate, &FldVoidDate, &FldPickupDate})
    text(*f, &NoteDateSetText);
  text(FldPayBankAccNo, [this](db::Field& f, const std::string& t) { IoTkt_PayAccNoSetText(f, t); });
  text(FldDepositBankAccNo, &NoteSavAccNoSetText);
  text(FldFirmNo, &NoteFirmNoSetText);
  TDm::SetMoneyDisplay(ds, {FldMny});
  ds.BeforeInsert = [this](DS& d) { IoTkt_BeforeInsert(d); };
  ds.OnNewRecord = [this](DS& d) { IoTkt_NewRecord(d); };
  ds.AfterPost = nullptr;
  ds.BeforeWrite = [this](DS& d) { IoTkt_BeforePost(d); };
}

void TIoTktRules::IoTkt_BeforeInsert(db::DataSet& ds) {
  // A link has one note, so an insert while its note is shown is dropped without a message.
  if (NoteShown(dm_.IoTkt_, dm_.IoRelTkt_)) {
    ds.Cancel();
    db::Abort();
  }
}

void TIoTktRules::IoTkt_NewRecord(db::DataSet& ds) {
  TDmTable& rel = dm_.IoRelTkt_;
  TDmTable& line = dm_.IoChkr_;
  // Both rows are needed: the line gives account, firm and text, the link gives amount, date and
  // number.
  if (!HasRow(rel) || !HasRow(line)) db::Abort();
  const std::string kind = Str(line, FldMnyTp);
  if (!CreatesNote(kind)) {
    const std::string msg = "票據新增 : 金額別 須為 (票收) or (票付)    [" + CoName + "]";
    Show(msg);
    dm_.Windows().SetIoCaption(msg);
    db::Abort();
  }
  // For 票付 this stores 付, the value that IoTkt_BeforePost compares with the line again.
  Set(ds, FldIoTp, NthChar(kind, 1));
  Set(ds, FldCoNo, Str(line, FldCoNo));
  Set(ds, FldTp, Str(line, FldTp));
  Set(ds, FldLedgerAcNo, Str(line, FldAcNo));
  Set(ds, FldNote, Str(line, FldNote));
  Set(ds, FldFirmNo, Str(line, FldFirmNo));
  Set(ds, FldPayee, Str(line, FldFirm));
  Set(ds, FldFlowNo, Str(line, FldFlowNo));
  Set(ds, FldTktTp, "支");
  ds.FieldByName(FldMny).SetAsFloat(rel.FieldByName(FldMny).AsFloat());
  Set(ds, FldIssueDate, Str(rel, FldIoDate));
  Set(ds, FldTktNo, Str(rel, FldTktNo));
}

void TIoTktRules::IoTkt_BeforePost(db::DataSet& ds) {
  TDmTable& line = dm_.IoChkr_;
  TDmTable& rel = dm_.IoRelTkt_;
  const bool hasLine = HasRow(line);
  // Rewritten at each post, so the note follows a change of the line's account. This and the
  // direction check hold even with RulesOn off; the rest needs it on.
  if (hasLine) Set(ds, FldLedgerAcNo, Str(line, FldAcNo));
  const std::string kind = hasLine ? Str(line, FldMnyTp) : std::string();
  const std::string dir = NthChar(kind, 1);
  if (dir != Str(ds, FldIoTp)) Fail(ds, "憑單分錄之出納別=" + dir + "  票據之出納別=" + Str(ds, FldIoTp));
  if (!RulesOn) return;
  if (!(Str(ds, FldNote) > "  ") && hasLine) Set(ds, FldNote, Str(line, FldNote));
  const std::string issue = Str(ds, FldIssueDate), due = Str(ds, FldDueDate);
  const std::string cashed = Str(ds, FldCashedDate), voided = Str(ds, FldVoidDate);
  // Dates are compared as text, which orders them only while they share one fixed-width form. An
  // empty date sorts before a filled one.
  auto blank = [](const std::string& s) { return !(s > " "); };
  // The bank account is normalised when found; an unknown one only informs.
  auto bank = [&](const std::string& field) {
    const std::string acc = Str(ds, field);
    // The second command carries no account number, so it relies on the lookup made just before
    // it.
    if (LookupFound(Answer("銀行帳戶_以帳號查帳戶名稱" + acc)))
      Set(ds, field, Answer("銀行帳戶_帳號"));
    else
      Show("銀行帳號 [" + acc + "] 查不到");
  };
  if (kind == "票付") {
    if (blank(issue)) Fail(ds, "開票日 不可空白");
    // A differing issue date is only noted in the caption; the post goes on.
    if (HasRow(rel) && issue != Str(rel, FldIoDate))
      dm_.Windows().SetIoCaption("開票日 <> 憑單日期    [" + CoName + "]");
    if (blank(due)) Fail(ds, "到期日 不可空白");
    if (due < issue) Fail(ds, " 到期日 < 開票日 ");
    bank(FldPayBankAccNo);
  } else if (kind == "票收") {
    if (blank(issue)) Fail(ds, "開票日 不可空白");
    // No separate test for a blank due date is needed: the issue date is filled by now, so an
    // empty due date is smaller and fails here.
    if (due < issue) Fail(ds, " 到期日 < 開票日 ");
    bank(FldDepositBankAccNo);
  } else if (kind == "兌付") {
    if (blank(cashed)) Fail(ds, "兌現日期  不可空白");
    if (cashed < due) Fail(ds, "兌現日期 < 到期日 ");
  } else if (kind == "兌收") {
    // Blank 兌現日期 is refused only when the note has a due date; with both empty the comparison is
    // false and the note passes.
    if (cashed < due) Fail(ds, " 兌現日期 < 到期日  ");
  } else if (kind == "廢付" || kind == "退付") {
    if (blank(voided)) Fail(ds, "作廢日期  不可空白  ");
    if (voided < issue) Fail(ds, "作廢日期 < 開票日  ");
  } else if (kind == "廢收" || kind == "退收") {
    if (voided < issue) Fail(ds, "作廢日期 < 開票日  ");
  }
}

void TIoTktRules::IoTkt_PayAccNoSetText(db::Field& f, const std::string& text) {
  db::DataSet& ds = f.GetDataSet();
  const std::string kind = HasRow(dm_.IoChkr_) ? Str(dm_.IoChkr_, FldMnyTp) : std::string();
  // Only an outgoing note looks the account up; otherwise the text is stored as typed.
  if (NthChar(kind, 1) != "付") {
    f.SetAsString(text);
    return;
  }
  const std::string name = Answer("銀行帳戶_以帳號查帳戶名稱" + text);
  if (!LookupFound(name)) {
    dm_.Windows().SetIoCaption("銀行帳號 " + text + " 查不到     [" + CoName + "]");
    // Returning without SetAsString keeps the account the field had before.
    return;
  }
  Set(ds, FldOurAccName, name);
  f.SetAsString(Answer("銀行帳戶_帳號"));
}

// ---------------------------------------------------------------------------------------
// Tkt_
// ---------------------------------------------------------------------------------------

void TIoTktRules::Tkt_Rules(db::DataSet& ds) {
  for (const std::string* name : {&FldIssueDate, &FldDueDate, &FldPickupDate, &FldCashedDate, &FldVoidDate})
    if (db::Field* f = ds.FindField(*name)) f->OnSetText = &NoteDateSetText;
  TDm::SetMoneyDisplay(ds, {FldMny});
  ds.OnNewRecord = [this](db::DataSet& d) { Tkt_NewRecord(d); };
}

void TIoTktRules::Tkt_NewRecord(db::DataSet& ds) {
  // The register has no cashier line to copy from, so the company and book come from the current
  // globals.
  Set(ds, FldCoNo, CurCoNo);
  Set(ds, FldTp, CurTp);
}
