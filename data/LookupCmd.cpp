// The lookup-command interpreter: dispatch by prefix, modifiers, question words, exact key,
// nearest key and pick, the field-name form.
#include "data/LookupCmd.h"

#include <charconv>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

namespace {

// Answers text commands by cutting known words out of them step by step: Run picks the table from
// the prefix, the look-up for that table takes modifiers and then the question, and what remains
// is the key, or a field name when no question matched. Ask searches for a key and PickNow goes
// straight to the picker. Searches change index, range and current row of the modules' shared
// tables; Dt_ and FlowQry_ are the interpreter's own. InstallLookupCmd connects Run to
// LookupCmdHook.
bool Take(const char* word, std::string& cmd) { return ExtractKeyword(word, cmd, false) >= 1; }

// The key as typed; trailing blanks never reach a stored text, so they are dropped.
db::Value TextKey(const std::string& rest) { return db::Value(TrimRight(rest)); }

// A whole number, 0 when the text is not one.
int64_t IntOrZero(const std::string& text) {
  std::string t = Trim(text);
  // std::from_chars takes no leading plus, so "+12" needs this to give 12.
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The number must fill the whole text: "12a" gives 0, as does one too large for int64_t.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return 0;
  return v;
}

}  // namespace

// windows_ starts at none_, so calls through it need no null check. Dt_ and FlowQry_ are set up
// here but not opened; the look-ups do that when needed.
TLookupCmd::TLookupCmd(TAcDm& acDm, TDm& dm) : acDm_(acDm), dm_(dm), windows_(&none_) {
  Dt_.Name = "Dt_";
  Dt_.SetDatabase(&dm.Data());
  Dt_.SetTableName("Dep.DB");
  Dt_.chName = "Dep";
  Dt_.SetIndexFieldNames("Cono;DepNo");
  FlowQry_.Name = "FlowQry_";
  FlowQry_.SetDatabase(&dm.Data());
  FlowQry_.SetTableName("Flow.db");
  FlowQry_.chName = "流量代號";
  FlowQry_.SaveNow = false;
  FlowQry_.SetIndexFieldNames("Cono;Tp;FlowNo");
}

namespace {
TLookupCmd* installed = nullptr;
}

// The hook holds a bare pointer, so it is removed before the object goes, but not when another
// interpreter has been installed since.
TLookupCmd::~TLookupCmd() {
  if (installed == this) InstallLookupCmd(nullptr);
}

void TLookupCmd::SetWindows(TPickerWindows* windows) { windows_ = windows ? windows : &none_; }

TsTable& TLookupCmd::AcnoTable() const { return acDm_.Ano_; }
TsTable& TLookupCmd::BankAccTable() const { return dm_.BankAcc_; }
TsTable& TLookupCmd::FirmTable() const { return dm_.Firm_; }
TsTable& TLookupCmd::CustTable() const { return dm_.Cust_; }
TsTable& TLookupCmd::PhraseTable() const { return dm_.Phrase_; }
TsTable& TLookupCmd::DocTable() const { return dm_.Doc_; }

// ---------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------

void TLookupCmd::Run(const std::string& command, const std::string& callerWindow, std::string& result) {
  std::string cmd = command;
  if (Take("科目表_", cmd)) {
    windows_->CloseIfActive(TPickerKind::Acno);
    AcnoLookup(cmd, callerWindow, result);
  } else if (Take("部門_", cmd)) {
    windows_->CloseIfActive(TPickerKind::Dep);
    DepLookup(cmd, callerWindow, result);
  } else if (Take("流量_", cmd)) {
    FlowLookup(cmd, result);
  } else if (Take("銀行帳戶_", cmd)) {
    BankAccLookup(cmd, result);
  } else if (Take("廠商_", cmd)) {
    FirmLookup(cmd, result);
  } else if (Take("客戶_", cmd) || Take("Cust_", cmd)) {
    CustLookup(cmd, result);
  } else if (Take("片語_", cmd)) {
    PhraseLookup(cmd, result);
  } else if (Take("沖帳記錄_", cmd)) {
    // With no PaidRecLookup set, the command leaves result as it was, as an unknown prefix does
    // after its message.
    if (PaidRecLookup) PaidRecLookup(cmd, result);
  } else {
    ui::Dialogs().Message("function cmd(" + command + ") Error");
  }
}

void InstallLookupCmd(TLookupCmd* interpreter) {
  installed = interpreter;
  if (!interpreter) {
    LookupCmdHook = nullptr;
    return;
  }
  LookupCmdHook = [interpreter](const std::string& command, const std::string& callerWindow, std::string& result) {
    interpreter->Run(command, callerWindow, result);
  };
}

// ---------------------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------------------

std::string TLookupCmd::FieldText(db::DataSet& t, const std::string& fieldName) {
  // Each failure gives an empty text, which LookupFound counts as not found. It also answers the
  // field-name form: "科目表_沖帳" leaves "沖帳", read from the current row.
  if (!t.Active()) return "";
  db::Field* f = t.FindField(Trim(fieldName));
  if (!f) return "";
  try {
    if (t.IsEmpty()) return "";
    return f->AsString();
  } catch (const std::exception&) {
    return "";
  }
}

void TLookupCmd::ClearFilter(db::DataSet& t) {
  if (!t.OnFilterRecord && t.Filter().empty() && !t.Filtered()) return;
  db::Bookmark mark;
  // The current row is kept by bookmark across the refresh; past the end there is no row to return
  // to.
  const bool hadRow = t.Active() && !t.IsEmpty() && !t.Eof();
  if (hadRow) mark = t.GetBookmark();
  t.OnFilterRecord = nullptr;
  t.SetFilter("");
  t.SetFiltered(false);
  if (!t.Active()) return;
  t.Refresh();
  if (hadRow && t.BookmarkValid(mark)) t.GotoBookmark(mark);
}

void TLookupCmd::SetIndexOn(db::Table& t, const std::string& index, const std::vector<db::Value>& range) {
  // A new order drops the range, so the range follows every index change.
  t.SetIndexFieldNames(index);
  // Equal bounds keep the rows whose leading index fields match; the firm, customer and phrase
  // tables pass no range and are searched whole.
  if (!range.empty()) t.SetRange(range, range);
}

void TLookupCmd::Ask(db::Table& t, TPickerKind kind, const std::string& index, const std::vector<db::Value>& range,
                     const std::vector<db::Value>& key, const std::string& answerField, bool openWhenFound,
                     bool neverOpen, bool noWindow, std::string& result) {
  SetIndexOn(t, index, range);
  if (t.FindKey(key)) {
    // On an exact hit the picker opens with that row current, and the row chosen there is the
    // answer; cancelling gives an empty text although the key exists.
    if (openWhenFound)
      result = windows_->PickModal(kind) ? FieldText(t, answerField) : "";
    else
      result = FieldText(t, answerField);
    return;
  }
  if (noWindow || neverOpen) {
    result.clear();
    return;
  }
  // Starts the picker near what was typed: with keys 1101, 1103 and 1105, asking for 1102 starts
  // at 1103 and 1200 at 1105.
  t.FindNearest(key);
  // Beyond the last key the nearest row is the last one.
  if (t.Eof() && !t.IsEmpty()) t.Last();
  result = windows_->PickModal(kind) ? FieldText(t, answerField) : "";
}

void TLookupCmd::PickNow(db::Table& t, TPickerKind kind, const std::string& answerField, std::string& result) {
  if (!windows_->PickModal(kind)) {
    result.clear();
    return;
  }
  // Without an answer field the reply just says that a row was chosen; the caller can then ask for
  // its fields by name, since the table stays on that row.
  result = answerField.empty() ? std::string("有選") : FieldText(t, answerField);
}

// ---------------------------------------------------------------------------------------
// The pickers' commands
// ---------------------------------------------------------------------------------------

void TLookupCmd::AcnoLookup(std::string cmd, const std::string& callerWindow, std::string& result) {
  const bool noWindow = Take("[不開窗]", cmd);
  const bool openWindow = Take("[開窗]", cmd);
  TsTable& t = AcnoTable();
  // This table is not opened here, unlike those of the other look-ups.
  if (!t.Active()) {
    ui::Dialogs().Message("科目表未開啟，無法查詢。");
    result.clear();
    return;
  }
  const std::vector<db::Value> pair{db::Value(CurCoNo), db::Value(CurTp)};
  // Called after the question word is taken, so cmd is down to the key by then: "[不開窗]以科目查名稱1101"
  // ends as "1101", searched under the open pair.
  auto key = [&] { return std::vector<db::Value>{pair[0], pair[1], TextKey(cmd)}; };
  if (Take("以科目查名稱", cmd)) {
    Ask(t, TPickerKind::Acno, "Cono;Tp;科目", pair, key(), "科目名稱", openWindow, false, noWindow, result);
  } else if (Take("以科目查沖帳", cmd)) {
    // This question is answered from an exact match alone; a miss gives an empty text without a
    // window.
    Ask(t, TPickerKind::Acno, "Cono;Tp;科目", pair, key(), "沖帳", false, true, noWindow, result);
  } else {
    result = FieldText(t, cmd);
  }
  windows_->ShowCaller(callerWindow);
}

void TLookupCmd::DepLookup(std::string cmd, const std::string& callerWindow, std::string& result) {
  const bool noWindow = Take("[不開窗]", cmd);
  const bool openWindow = Take("[開窗]", cmd);
  try {
    // A failed open is swallowed because the Active check below reports it and ends the look-up.
    Dt_.OpenIfClosed();
  } catch (const std::exception&) {
  }
  if (!Dt_.Active()) {
    ui::Dialogs().Message("部門表未開啟，無法查詢。");
    result.clear();
    return;
  }
  const std::vector<db::Value> company{db::Value(CurCoNo)};
  auto key = [&] { return std::vector<db::Value>{company[0], TextKey(cmd)}; };
  const bool byNo = Take("以編號查部門", cmd);
  const bool byName = !byNo && Take("以部門查編號", cmd);
  if (byNo || byName) {
    // The picker's partial-name filter ends with the next look-up.
    ClearFilter(Dt_);
    if (byNo)
      Ask(Dt_, TPickerKind::Dep, "Cono;DepNo", company, key(), "DepName", openWindow, false, noWindow, result);
    else
      Ask(Dt_, TPickerKind::Dep, "Cono;DepName", company, key(), "DepNo", false, true, noWindow, result);
  } else {
    // Read before the filter goes, since ClearFilter refreshes the table and can move the row.
    result = FieldText(Dt_, cmd);
    ClearFilter(Dt_);
  }
  windows_->ShowCaller(callerWindow);
}

void TLookupCmd::FlowLookup(std::string cmd, std::string& result) {
  const bool noWindow = Take("[不開窗]", cmd);
  const std::vector<db::Value> pair{db::Value(CurCoNo), db::Value(CurTp)};
  auto key = [&] { return std::vector<db::Value>{pair[0], pair[1], TextKey(cmd)}; };
  if (Take("直接開窗", cmd)) {
    FlowQry_.OpenIfClosed();
    // The order in use is kept, but the pair is bound again because the company may have been
    // switched since the last look-up.
    SetIndexOn(FlowQry_, FlowQry_.IndexFieldNames(), pair);
    PickNow(FlowQry_, TPickerKind::Flow, "", result);
  } else if (Take("以代號查名稱", cmd)) {
    FlowQry_.OpenIfClosed();
    Ask(FlowQry_, TPickerKind::Flow, "Cono;Tp;FlowNo", pair, key(), "FlowName", false, false, noWindow, result);
  } else if (Take("以名稱查代號", cmd)) {
    FlowQry_.OpenIfClosed();
    Ask(FlowQry_, TPickerKind::Flow, "Cono;Tp;FlowName", pair, key(), "FlowNo", false, false, noWindow, result);
  } else {
    result = FieldText(FlowQry_, cmd);
  }
}

void TLookupCmd::BankAccLookup(std::string cmd, std::string& result) {
  const bool noWindow = Take("[不開窗]", cmd);
  TsTable& t = BankAccTable();
  const std::vector<db::Value> pair{db::Value(CurCoNo), db::Value(CurTp)};
  auto key = [&] { return std::vector<db::Value>{pair[0], pair[1], TextKey(cmd)}; };
  if (Take("直接開窗", cmd)) {
    t.OpenIfClosed();
    SetIndexOn(t, t.IndexFieldNames().empty() ? "Cono;Tp;帳號" : t.IndexFieldNames(), pair);
    PickNow(t, TPickerKind::BankAcc, "", result);
  } else if (Take("以帳戶名稱查帳號", cmd)) {
    t.OpenIfClosed();
    Ask(t, TPickerKind::BankAcc, "Cono;Tp;帳戶名稱", pair, key(), "帳號", false, false, noWindow, result);
  } else if (Take("以帳號查帳戶名稱", cmd)) {
    t.OpenIfClosed();
    Ask(t, TPickerKind::BankAcc, "Cono;Tp;帳號", pair, key(), "帳戶名稱", false, false, noWindow, result);
  } else {
    result = FieldText(t, cmd);
  }
}

void TLookupCmd::FirmLookup(std::string cmd, std::string& result) {
  const bool noWindow = Take("[不開窗]", cmd);
  TsTable& t = FirmTable();
  if (Take("直接開窗", cmd)) {
    t.OpenIfClosed();
    PickNow(t, TPickerKind::Firm, "FirmNo", result);
  } else if (Take("以廠商查廠商編號", cmd)) {
    t.OpenIfClosed();
    Ask(t, TPickerKind::Firm, "Firm", {}, {TextKey(cmd)}, "FirmNo", false, false, noWindow, result);
  } else if (Take("以廠商編號查廠商", cmd)) {
    t.OpenIfClosed();
    Ask(t, TPickerKind::Firm, "FirmNo", {}, {TextKey(cmd)}, "Firm", false, false, noWindow, result);
  } else {
    result = FieldText(t, cmd);
  }
}

void TLookupCmd::CustLookup(std::string cmd, std::string& result) {
  const bool noWindow = Take("[不開窗]", cmd);
  TsTable& t = CustTable();
  if (Take("直接開窗", cmd)) {
    t.OpenIfClosed();
    PickNow(t, TPickerKind::Cust, "CustNo", result);
  } else if (Take("以客戶查客戶編號", cmd)) {
    t.OpenIfClosed();
    Ask(t, TPickerKind::Cust, "Cust", {}, {TextKey(cmd)}, "CustNo", false, false, noWindow, result);
  } else if (Take("以客戶編號查客戶", cmd) || Take("CustNoToCust", cmd)) {
    t.OpenIfClosed();
    Ask(t, TPickerKind::Cust, "CustNo", {}, {TextKey(cmd)}, "Cust", false, false, noWindow, result);
  } else {
    result = FieldText(t, cmd);
  }
}

void TLookupCmd::PhraseLookup(std::string cmd, std::string& result) {
  // Has to be taken first: "[不開窗]" also contains "開窗", and the next Take would otherwise open the
  // picker.
  const bool noWindow = Take("[不開窗]", cmd);
  // "開窗" also matches the inside of "[開窗]".
  const bool openWindow = Take("開窗", cmd);
  TsTable& t = PhraseTable();
  if (openWindow) {
    t.OpenIfClosed();
    PickNow(t, TPickerKind::Phrase, "內容", result);
  } else if (Take("以代號查內容", cmd)) {
    t.OpenIfClosed();
    // A filter left by the picker would hide rows from the search.
    ClearFilter(t);
    // 代號 is searched as a number, so a key that is not a whole number is looked up as 0.
    Ask(t, TPickerKind::Phrase, "代號", {}, {db::Value(IntOrZero(cmd))}, "內容", false, false, noWindow, result);
  } else if (Take("查內容", cmd)) {
    t.OpenIfClosed();
    ClearFilter(t);
    // Key and answer are the same field: an exact phrase returns itself, a partial one opens the
    // picker at the nearest phrase, unless [不開窗] was given.
    Ask(t, TPickerKind::Phrase, "內容", {}, {TextKey(cmd)}, "內容", false, false, noWindow, result);
  } else {
    result = FieldText(t, cmd);
  }
  // Done last, so that the answer is read from the picked row first and the shared table is left
  // unfiltered.
  ClearFilter(t);
}
