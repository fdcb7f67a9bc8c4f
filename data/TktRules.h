// Notes (Tkt.DB) and note links (TktRel.DB): the numbering of new note numbers and the
// rules of the views the two data modules keep on them.
//
// A note number is unique over the whole register (index TktNo_Only, all companies); a note
// has at most one link of each money kind within its company and account set (票號_金額別);
// only links of kind 票收 and 票付 create a note, links of kind 兌, 廢 and 退 must name a note
// that exists, and such a link is refused before it is stored when the note is missing.
//
// Ledger side (TAcTktRules): AcRelTkt_ (links of the current journal entry of AcChkr_) and
// AcTkt_ (the note of the current link), with the lock date checked on every insert, edit and
// delete. Cashier side (TIoTktRules, TktRules_Io.cpp): IoRelTkt_ (links of the current
// cashier line), IoTkt_ and the register Tkt_. Each installer hangs the rules on the module's
// tables (event handlers, and the field rules again at every open) and sets the views' order
// and master fields; the rules objects live until the next install or the end of the run.
// Checks and questions run before a post's or delete's write lock (BeforeWrite,
// BeforeDeleteWrite); what must see the stored rows runs inside it.
//
// The note windows reach the rules through TTktBoxes (their numbering boxes, the money-kind
// choices of the link grid, their caption). Saving a link through PostRelTktAdopting lets one
// stored link serve both the cashier line and the journal entry.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/sTable.h"
#include "platform/db/Db.h"

class TAcDm;
class TDm;

// ---------------------------------------------------------------------------------------
// Shared numbering state of new note numbers (also read by the cheque print); set by the
// new-link rules of both sides from their note window's boxes.
// ---------------------------------------------------------------------------------------

extern std::string TktSeqPrefix;  // the prefix typed (字軌)
extern std::string TktSeqText;    // the previous number as typed, then the new number's digits
extern int TktSeqNo;              // its value
extern int TktSeqWidth;           // its length in characters

// The numbering step: TktSeqPrefix := prefix, TktSeqText := previous. A previous number that
// is blank (not above two blanks) numbers nothing: false. Otherwise TktSeqWidth := its length,
// TktSeqNo := its value as a whole number (0 when it is none) + 1, and TktSeqText := TktSeqNo
// zero-filled to TktSeqWidth digits ("009" → "010", "99" → "100", "A12" → "001"); true.
bool NumberNextTkt(const std::string& prefix, const std::string& previous);

// ---------------------------------------------------------------------------------------
// What the rules ask of a note window
// ---------------------------------------------------------------------------------------

class TTktBoxes {
 public:
  virtual ~TTktBoxes() = default;
  virtual std::string PrevNoHeadText() const { return {}; }  // 字軌 box
  virtual std::string PrevNoText() const { return {}; }      // 前一張票號 box
  virtual void SetPrevNoText(const std::string&) {}
  // The choices of the 金額別 column of the link grid.
  virtual void SetMnyTpChoices(const std::vector<std::string>&) {}
  virtual void SetCaption(const std::string&) {}  // the note window's caption
};

// ---------------------------------------------------------------------------------------
// Helpers shared by both sides and the windows
// ---------------------------------------------------------------------------------------

// The i-th character (0-based) of a UTF-8 text; "" past the end.
std::string NthChar(const std::string& text, size_t i);
// 票收 or 票付: a kind that creates a note.
bool CreatesNote(const std::string& mnyTp);
// The money kinds a link may have (票付, 兌付, 廢付, 退付, 票收, 兌收, 廢收, 退收), in that order.
const std::vector<std::string>& NoteKinds();
bool IsNoteKind(const std::string& mnyTp);

// A stored link, as read by the adoption search.
struct TTktLink {
  std::string coNo, tp, ioDate;
  int ioDayNo = 0, ioItemNo = 0;
  std::string tktNo, mnyTp, acDate;
  int acDayNo = 0, acItemNo = 0;
  double mny = 0;
};

// The stored link of the current pair with the note number and kind (values passed as
// parameters), other than the row whose primary key (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號,
// 票據號碼, 金額別) is skip (the link being edited); nullopt when there is none.
std::optional<TTktLink> FindStoredLink(db::Database& data, const std::string& tktNo, const std::string& mnyTp,
                                       const std::vector<db::Value>& skip = {});

// Field entry on a note, the same on both sides:
// - a date, with messages and no date-range guard; a text that is not a date is stored as typed;
// - 廠商編號/客戶編號 by the note's 出納別 (收: customer, 付: vendor): a known number takes its
//   stored form and the payee its full name; any other text is stored as typed;
// - the deposit account of a note of 出納別 收: a known account takes its stored form and the
//   account name; any other text is stored as typed.
void NoteDateSetText(db::Field& f, const std::string& text);
void NoteFirmNoSetText(db::Field& f, const std::string& text);
void NoteSavAccNoSetText(db::Field& f, const std::string& text);
// The note view tkt shows, browsing, the note of the current link of rel.
bool NoteShown(TsTable& tkt, TsTable& rel);
// A link numbered tktNo is being deleted: its note (the current row of tkt when it is that
// note and neither cashed nor voided) goes too when the user confirms twice. The questions
// come before the delete's write (AskDeleteNote, true for two yes); inside it,
// DeleteAskedNote deletes the note when it is still there and still neither cashed nor
// voided, as read under the write lock.
bool AskDeleteNote(TsTable& tkt, const std::string& tktNo);
void DeleteAskedNote(TsTable& tkt, const std::string& tktNo);

// Which voucher key a note window puts into a link.
enum class TTktSide { Ledger, Cashier };

// Saves the pending link of rel (a view in insert or edit) the way the note windows do:
// - no stored link of the same note and kind: rel is posted, with all its rules;
// - one that already carries this side's key: "票號=… 已被建檔：…" is shown and the pending
//   link cancelled;
// - one without it: the pending link is cancelled, rel closed, the stored link edited
//   directly (no link rules) to take (date, dayNo, itemNo) as this side's key and posted,
//   and rel re-opened on it.
// editKey: the primary key of the row being edited (empty when inserting). Nothing happens
// when rel is browsing.
void PostRelTktAdopting(TsTable& rel, TTktSide side, const std::string& date, int dayNo, int itemNo,
                        const std::vector<db::Value>& editKey);

// ---------------------------------------------------------------------------------------
// Ledger side
// ---------------------------------------------------------------------------------------

class TAcTktRules {
 public:
  explicit TAcTktRules(TAcDm& dm);
  ~TAcTktRules();
  TAcTktRules(const TAcTktRules&) = delete;
  TAcTktRules& operator=(const TAcTktRules&) = delete;

  // The ledger note window's side; null puts the do-nothing default back. Not owned.
  void SetBoxes(TTktBoxes* boxes);
  TTktBoxes& Boxes() const { return *boxes_; }
  // The ledger window's caption, the status line of these rules (unset: nothing shown).
  std::function<void(const std::string&)> SetTransCaption;

  // The primary key of the link at the start of its edit (empty outside an edit).
  const std::vector<db::Value>& EditKey() const { return editKey_; }

  // AcRelTkt_
  void AcRelTkt_AfterOpen(db::DataSet& ds);
  void AcRelTkt_BeforeInsert(db::DataSet& ds);
  void AcRelTkt_NewRecord(db::DataSet& ds);
  void AcRelTkt_BeforeEdit(db::DataSet& ds);
  // Before the write lock: the checks of a link post.
  void AcRelTkt_BeforePost(db::DataSet& ds);
  // Inside the write: a 兌, 廢 or 退 link needs its note.
  void AcRelTkt_NoteAtPost(db::DataSet& ds);
  void AcRelTkt_AfterPost(db::DataSet& ds);
  // Before the delete's write: the lock date and the note question; inside it, the note.
  void AcRelTkt_BeforeDeleteWrite(db::DataSet& ds);
  void AcRelTkt_BeforeDelete(db::DataSet& ds);
  void AcRelTkt_AfterCancel(db::DataSet& ds);
  void AcRelTkt_TktNoSetText(db::Field& f, const std::string& text);
  // AcTkt_
  void AcTkt_AfterOpen(db::DataSet& ds);
  void AcTkt_BeforeInsert(db::DataSet& ds);
  void AcTkt_NewRecord(db::DataSet& ds);
  void AcTkt_BeforeEditOrDelete(db::DataSet& ds);
  // Before the write lock: the checks and warnings of a note post.
  void AcTkt_BeforePost(db::DataSet& ds);
  void AcTkt_PayAccNoSetText(db::Field& f, const std::string& text);

 private:
  void Caption(const std::string& text);
  // The link's journal date is locked: message, optionally cancel, abort.
  void LockCheck(db::DataSet& ds, const std::string& date, const std::string& message, bool cancel);
  TAcDm& dm_;
  TTktBoxes* boxes_;
  std::vector<db::Value> editKey_;
  bool inserting_ = false;
  std::string noteToDelete_;  // confirmed before a link delete's write, deleted inside it
};

// Hangs the ledger-side rules on AcRelTkt_ and AcTkt_ (their after-open handlers install the
// field rules on every open) and sets their order and master fields. Replaces an earlier
// install; the returned object is AcTktRules until the next install.
TAcTktRules& InstallAcTktRules(TAcDm& dm);
extern TAcTktRules* AcTktRules;

// ---------------------------------------------------------------------------------------
// Cashier side (TktRules_Io.cpp)
// ---------------------------------------------------------------------------------------

class TIoTktRules {
 public:
  explicit TIoTktRules(TDm& dm);
  ~TIoTktRules();
  TIoTktRules(const TIoTktRules&) = delete;
  TIoTktRules& operator=(const TIoTktRules&) = delete;

  void SetBoxes(TTktBoxes* boxes);
  TTktBoxes& Boxes() const { return *boxes_; }
  const std::vector<db::Value>& EditKey() const { return editKey_; }

  // IoRelTkt_
  void IoRelTkt_Rules(db::DataSet& ds);  // run by the table's after-open
  void IoRelTkt_BeforeInsert(db::DataSet& ds);
  void IoRelTkt_NewRecord(db::DataSet& ds);
  void IoRelTkt_BeforeEdit(db::DataSet& ds);
  // Before the write lock: the checks of a link post.
  void IoRelTkt_BeforePost(db::DataSet& ds);
  // Inside the write: a 兌, 廢 or 退 link needs its note.
  void IoRelTkt_NoteAtPost(db::DataSet& ds);
  void IoRelTkt_AfterPost(db::DataSet& ds);
  // Before the delete's write: the note question; inside it, the note.
  void IoRelTkt_BeforeDeleteWrite(db::DataSet& ds);
  void IoRelTkt_BeforeDelete(db::DataSet& ds);
  void IoRelTkt_AfterCancel(db::DataSet& ds);
  void IoRelTkt_TktNoSetText(db::Field& f, const std::string& text);
  // IoTkt_
  void IoTkt_Rules(db::DataSet& ds);
  void IoTkt_BeforeInsert(db::DataSet& ds);
  void IoTkt_NewRecord(db::DataSet& ds);
  void IoTkt_BeforePost(db::DataSet& ds);
  void IoTkt_PayAccNoSetText(db::Field& f, const std::string& text);
  // Tkt_
  void Tkt_Rules(db::DataSet& ds);
  void Tkt_NewRecord(db::DataSet& ds);

 private:
  [[noreturn]] void Fail(db::DataSet& ds, const std::string& text);
  TDm& dm_;
  TTktBoxes* boxes_;
  std::vector<db::Value> editKey_;
  bool inserting_ = false;
  std::string noteToDelete_;  // confirmed before a link delete's write, deleted inside it
};

// Sets TDm::AreaRules.IoRelTkt, .IoTkt and .Tkt, binds the rules that must be in place
// before the first open, and sets the views' order and master fields (when not set yet).
TIoTktRules& InstallIoTktRules(TDm& dm);
extern TIoTktRules* IoTktRules;
