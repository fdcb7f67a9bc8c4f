/*
 * Hands out receipt numbers and records on the AcChkr entries which number and print date they
 * received. The last number is read and confirmed, and each pass of the report restarts from it,
 * so a preview and the following print show the same numbers. During a pass stamps are only
 * gathered in memory; the hook set by BindPrinterRun writes them in one transaction before output
 * starts. If printing then fails, the values remembered in the stamps are put back. The helpers at
 * the top define when a number or print date counts as present, and read settings and window
 * options.
 */
#include "printing/ReceiptRun.h"

#include <algorithm>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"
#include "printing/RepHost.h"

namespace printing {

namespace {

std::string Q(const std::string& name) { return "\"" + name + "\""; }

// A field the data set lacks reads as empty instead of failing, and Int below gives 0 likewise.
std::string Text(const db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}
int Int(const db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? static_cast<int>(f->AsInteger()) : 0;
}

// The entry key of AcChkr as a where clause, parameters :c :t :d :n :i.
std::string KeyWhere() {
  return " where CoNo = :c and Tp = :t and " + Q(FldAcDate) + " = :d and " + Q(FldAcDayNo) + " = :n and " +
         Q(FldAcItemNo) + " = :i";
}

// One statement run for many rows: translated once and kept prepared by the connection (a
// query's ExecSQL prepares its text anew each time, which costs more than the row's update).
// Parameters by position, each name used once.
class Repeated {
 public:
  Repeated(db::Database& data, const std::string& sql) : data_(data), sql_(data.Conn().TranslateSql(sql)) {}
  // Values go in the order the parameters appear in the text, so for the updates below the new
  // values come first and the five key parts of KeyWhere follow.
  void Exec(const std::vector<db::Value>& params) { data_.ExecDirect(sql_, params); }

 private:
  db::Database& data_;
  std::string sql_;
};

}  // namespace

// Blank means up to three blanks here: "" and "   " are not printed, "20240105" is.
bool ReceiptPrinted(const std::string& receiptPrnDate) { return receiptPrnDate > "   "; }
bool ReceiptNumbered(const std::string& receiptNo) { return !Trim(receiptNo).empty(); }
// Stricter than ReceiptNumbered: a lone "0" is a number there but not kept here. The annual update
// in WriteStamps repeats this rule in SQL, so the two must change together.
bool ReceiptNoKept(const std::string& receiptNo) { return receiptNo > "0"; }

// Prefix "AB" and serial 7 give "AB000007", eight characters.
std::string PrefixReceiptNo(const std::string& prefix, int serial) { return prefix + Format("%6.6d", serial); }
// Year 2024 and serial 15 give "2024000015". The ten characters are what LastPrefixReceiptNo uses
// to tell this series from the prefix one.
std::string YearReceiptNo(int year, int serial) { return Format("%4.4d%6.6d", year, serial); }

std::string ReceiptAmountText(const std::string& currency, const std::string& separator, double amount) {
  // An empty currency code selects the amount in Chinese words, without code or separator.
  return currency.empty() ? AmountInChineseWords(amount) : currency + separator + FormatMoney(amount, 0);
}

std::string ReceiptKey(const std::string& key, int layout) {
  // Layout 1 uses the bare key and higher layouts a suffix, so "Note" becomes "Note_2" for layout
  // 2.
  return layout > 1 ? key + "_" + std::to_string(layout) : key;
}

TReceiptSettings ReceiptDefaults() {
  TReceiptSettings d;
  d.FlowNameCaption = "茲收到";
  d.CMnyCaption = "金  額";
  d.NoteCaption = "性  質";
  d.DateCaption = "日  期";
  d.ManagerCaption = "經辦人";
  return d;
}

TReceiptSettings ReadReceiptSettings(int layout, const TReceiptSettings& defaults, const std::string& iniFile) {
  TMyRegistry store;
  store.OpenIni(Trim(iniFile).empty() ? IniFileName : iniFile);
  auto read = [&](const char* key, const std::string& def) {
    return store.ReadString("ReceiptRep", ReceiptKey(key, layout), def);
  };
  TReceiptSettings s;
  s.License = read("License", defaults.License);
  s.Foot = read("Foot", defaults.Foot);
  s.Note = read("Note", defaults.Note);
  s.ImgPath = read("ImgPath", defaults.ImgPath);
  s.SubTitle = read("SubTitle", defaults.SubTitle);
  s.Title = read("Title", defaults.Title);
  s.FlowNoCaption = read("FlowNo_Caption", defaults.FlowNoCaption);
  s.RePrintCaption = read("RePrint_Caption", defaults.RePrintCaption);
  s.FlowNameCaption = read("FlowNameLb_Lb", defaults.FlowNameCaption);
  s.CMnyCaption = read("CMnyLb_Lb", defaults.CMnyCaption);
  s.NoteCaption = read("NoteLb_Lb", defaults.NoteCaption);
  s.DateCaption = read("DateLb_Lb", defaults.DateCaption);
  s.ManagerCaption = read("ManagerLb_Lb", defaults.ManagerCaption);
  // For layout 1 the stored value is not read and the default passed in is not used either; the
  // field keeps the value a new TReceiptSettings has.
  if (layout > 1) s.MoneyTp = read("MoneyTp", defaults.MoneyTp);
  store.Close();
  return s;
}

namespace {
TRepHost* ReceiptHost() { return LedgerRepHost() ? LedgerRepHost() : CurrentRepHost(); }
}  // namespace

// Without a host window the box counts as off.
bool ReceiptChecked(const std::string& box) { return ReceiptHost() && ReceiptHost()->HostReceiptChecked(box); }
std::string ReceiptText(const std::string& edit) {
  return ReceiptHost() ? ReceiptHost()->HostReceiptText(edit) : std::string();
}
bool ReceiptUsbPrinter() { return ReceiptHost() && ReceiptHost()->HostUsbPrinter(); }

// Highest means highest in text order, so "AC000001" comes before "AB000900" whatever the serials.
// The result is empty when the company has no such number, which SetLastPrefixNumber turns into an
// empty prefix and serial 0.
std::string LastPrefixReceiptNo(db::Database& data, const std::string& coNo, const std::string& tp) {
  // The index CoNo;Tp;ReceiptNo walks down from the top; numbers of the year series above
  // the highest prefix number are passed over.
  db::Query q(data,
              "select ReceiptNo from AcChkr.DB where CoNo = :c and Tp = :t and ReceiptNo > '' and "
              "length(ReceiptNo) <> 10 "
              "order by CoNo desc, Tp desc, ReceiptNo desc limit 1");
  q.Params()[0].SetValue(db::Value(coNo));
  q.Params()[1].SetValue(db::Value(tp));
  q.Open();
  std::string last = q.IsEmpty() ? std::string() : q.Fields(0).AsString();
  q.Close();
  return last;
}

// ---- Print-run state ----

void TReceiptRun::BeginCommand(bool printDirect) {
  PrintDirect = printDirect;
  ReceiptRunCount = 0;
  stamps_.clear();
  // Forgetting what an earlier command wrote keeps a failed print of this one from undoing it.
  written_.clear();
  newNumbers_.clear();
  Conflict.clear();
  Error.clear();
}

void TReceiptRun::ReportStart() {
  ++ReceiptRunCount;
  // With a confirmed last serial of 41 the first new number is 42 in every pass. Stamps and new
  // numbers are emptied for the same reason: a second pass gathers them again.
  ReceiptSerial = ReceiptStartSerial;
  stamps_.clear();
  newNumbers_.clear();
}

void TReceiptRun::SetLastPrefixNumber(const std::string& number, int badSerial) {
  if (number.empty()) {
    ReceiptPrefix.clear();
    ReceiptSerial = 0;
    return;
  }
  ReceiptPrefix = number.substr(0, std::min<size_t>(2, number.size()));
  // "AB000123" gives prefix "AB" and serial 123. The length test matters because substr throws
  // when its start lies beyond the end, as with a single character.
  ReceiptSerial = StrToIntDef(number.size() > 2 ? number.substr(2, 6) : std::string(), badSerial);
}

void TReceiptRun::ReadLastPrefixNumber(db::Database& data, const std::string& coNo, const std::string& tp,
                                       int badSerial) {
  SetLastPrefixNumber(LastPrefixReceiptNo(data, coNo, tp), badSerial);
}

void TReceiptRun::ConfirmLastNumber(const std::string& answer) {
  // An unchanged answer keeps the serial as it was read, including a fallback. An edited one is
  // split anew, and without a readable serial it counts as 1, so the next number ends in 000002.
  if (answer != PrefixProposal()) {
    ReceiptPrefix = answer.substr(0, std::min<size_t>(2, answer.size()));
    ReceiptSerial = StrToIntDef(answer.size() > 2 ? answer.substr(2, 6) : std::string(), 1);
  }
  // Set in both cases, because ReportStart returns to this value; skipping the confirmation would
  // restart from an older serial.
  ReceiptStartSerial = ReceiptSerial;
}

bool TReceiptRun::AskLastNumber() {
  auto answer = ui::Dialogs().Input("上次收據號碼", "請確定 :", PrefixProposal());
  // Only a cancel ends here; an emptied input is an answer and goes through ConfirmLastNumber.
  if (!answer) return false;
  ConfirmLastNumber(*answer);
  return true;
}

std::string TReceiptRun::NextPrefixNumber() {
  // The serial holds the last number used, so it is raised first: after 123 comes 124. The number
  // also joins the set WriteStamps checks for duplicates.
  ++ReceiptSerial;
  std::string no = PrefixReceiptNo(ReceiptPrefix, ReceiptSerial);
  newNumbers_.insert(no);
  return no;
}

// Puts a number formed by the caller, such as one of the year series, under the same duplicate
// check.
void TReceiptRun::NoteNewNumber(const std::string& number) { newNumbers_.insert(number); }

// ---- Stamps ----

void TReceiptRun::Add(const db::DataSet& entry, const std::string& number, bool annual) {
  Stamp s;
  s.coNo = Text(entry, "CoNo");
  s.tp = Text(entry, "Tp");
  s.date = Text(entry, FldAcDate);
  s.dayNo = Int(entry, FldAcDayNo);
  s.itemNo = Int(entry, FldAcItemNo);
  s.annual = annual;
  s.number = number;
  s.oldNo = Text(entry, "ReceiptNo");
  s.oldPrnDate = Text(entry, "ReceiptPrnDate");
  s.oldTp = Text(entry, "ReceiptTp");
  // Foretells what the update will leave on the entry: an annual stamp takes the new number, an
  // individual one keeps a number already there. ClearStamps compares against this value, so it
  // must agree with the SQL in WriteStamps.
  s.newNo = annual || !ReceiptNumbered(s.oldNo) ? number : s.oldNo;
  stamps_.push_back(std::move(s));
}

void TReceiptRun::AddAnnualStamp(const db::DataSet& entry, const std::string& number) {
  // An entry that already carries a number is left out, so an annual certificate does not
  // overwrite it.
  if (ReceiptNoKept(Text(entry, "ReceiptNo"))) return;
  Add(entry, number, true);
}

void TReceiptRun::AddIndividualStamp(const db::DataSet& entry, const std::string& number) { Add(entry, number, false); }

void TReceiptRun::DropStampsFrom(size_t mark) {
  // The mark is the stamp count noted earlier. The test keeps resize from growing the list with
  // empty stamps when it is already shorter.
  if (mark < stamps_.size()) stamps_.resize(mark);
}

void TReceiptRun::NumberStampsFrom(size_t mark, const std::string& number) {
  for (size_t i = mark; i < stamps_.size(); ++i) {
    Stamp& s = stamps_[i];
    s.number = number;
    // The expected number depends on the number given, so it is worked out again by the same rule
    // as in Add.
    s.newNo = s.annual || !ReceiptNumbered(s.oldNo) ? number : s.oldNo;
  }
}

// All stamps are written or none. On failure the reason is in Conflict or Error, stamps_ is kept
// and written_ stays empty, so a later ClearStamps has nothing to undo.
bool TReceiptRun::WriteStamps(db::Database& data, const std::string& printDate) {
  Conflict.clear();
  Error.clear();
  written_.clear();
  if (stamps_.empty()) return true;
  const std::string date = Trim(printDate).empty() ? StartYmd : printDate;
  try {
    db::Database::WriteScope scope(data, "AcChkr");
    // Under the write lock: none of the run's new numbers may be on an entry yet. One walk
    // over the index range of the new numbers per company of the run.
    if (!newNumbers_.empty()) {
      std::set<std::pair<std::string, std::string>> pairs;
      for (const Stamp& s : stamps_) pairs.insert({s.coNo, s.tp});
      db::Query q(data,
                  "select ReceiptNo from AcChkr.DB where CoNo = :c and Tp = :t and ReceiptNo >= :lo and "
                  "ReceiptNo <= :hi");
      for (const auto& [co, tp] : pairs) {
        q.Params()[0].SetValue(db::Value(co));
        q.Params()[1].SetValue(db::Value(tp));
        // The set is ordered, so its first and last members bound the range.
        q.Params()[2].SetValue(db::Value(*newNumbers_.begin()));
        q.Params()[3].SetValue(db::Value(*newNumbers_.rbegin()));
        q.Open();
        for (; !q.Eof(); q.Next()) {
          const std::string no = q.Fields(0).AsString();
          // The range can also hold numbers that are not from this run, so only an exact match is
          // a conflict.
          if (newNumbers_.count(no)) {
            Conflict = no;
            break;
          }
        }
        q.Close();
        if (!Conflict.empty()) return false;  // the scope rolls back
      }
    }
    // The condition on ReceiptNo is tested again in the update, so an entry numbered since it was
    // gathered stays as it is.
    Repeated annual(data, "update AcChkr.DB set ReceiptNo = :no, ReceiptPrnDate = :pd, ReceiptTp = 'Y'" + KeyWhere() +
                               " and (ReceiptNo is null or ReceiptNo <= '0')");
    // A reprint renews only the print date, as an existing number is kept; ReceiptTp is not
    // touched.
    Repeated single(data,
                    "update AcChkr.DB set ReceiptNo = case when trim(coalesce(ReceiptNo, '')) = '' then :no else "
                     "ReceiptNo end, ReceiptPrnDate = :pd" +
                         KeyWhere());
    for (const Stamp& s : stamps_) {
      std::vector<db::Value> params{db::Value(s.number), db::Value(date), db::Value(s.coNo), db::Value(s.tp),
                                    db::Value(s.date),   db::Value(s.dayNo), db::Value(s.itemNo)};
      (s.annual ? annual : single).Exec(params);
    }
    scope.Commit();
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
  data.Touch();
  // Remembered only after the commit, so ClearStamps works from what is really stored. Emptying
  // stamps_ makes a second call write nothing.
  written_ = stamps_;
  stamps_.clear();
  return true;
}

void TReceiptRun::ClearStamps(db::Database& data) {
  if (written_.empty()) return;
  try {
    db::Database::WriteScope scope(data, "AcChkr");
    // Only what this run wrote goes back: an entry renumbered meanwhile is left alone.
    Repeated q(data, "update AcChkr.DB set ReceiptNo = :ono, ReceiptPrnDate = :opd, ReceiptTp = :otp" + KeyWhere() +
                          " and coalesce(ReceiptNo, '') = :nno");
    // An entry that was blank and received "AB000124" is made blank again only while it still
    // carries "AB000124".
    for (const Stamp& s : written_)
      q.Exec({db::Value(s.oldNo), db::Value(s.oldPrnDate), db::Value(s.oldTp), db::Value(s.coNo), db::Value(s.tp),
               db::Value(s.date), db::Value(s.dayNo), db::Value(s.itemNo), db::Value(s.newNo)});
    scope.Commit();
  } catch (const std::exception& e) {
    Error = e.what();
    // written_ is kept after an error, so the restoring can be tried again.
    return;
  }
  data.Touch();
  written_.clear();
}

std::string TReceiptRun::RefusalText() const {
  // A conflict comes before an error text; with neither the result is empty and the caller shows
  // no message.
  if (!Conflict.empty()) return "收據號碼 " + Conflict + " 已被其他工作站使用，本次未列印";
  return Error;
}

void TReceiptRun::BindPrinterRun(report::Report& rep, db::Database& data) {
  // Both hooks hold references to this object and the database, so these must outlive the report's
  // use of them. Returning false here stops the output before anything is printed.
  rep.beforeOutput = [this, &data](report::Report&) {
    if (!RealPrint() || WriteStamps(data)) return true;
    const std::string text = RefusalText();
    // The message waits until the database lock is released, so an open dialog does not hold up
    // others; the text is copied since it is shown later.
    if (!text.empty()) db::WhenUnlocked([text] { ui::Dialogs().Message(text); });
    return false;
  };
  // The stamps were committed before output began, so a failed print has to take them back in a
  // separate step.
  rep.printFailed = [this, &data](report::Report&) { ClearStamps(data); };
}

}  // namespace printing
