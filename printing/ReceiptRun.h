// What the three donation-receipt forms share, without a widget or a report: the receipt
// fields of an entry, the two number forms and their proposals, the print-run state with
// the real-print rule, the settings section ReceiptRep, and the stamps.
//
// Number forms:
//   prefix + serial  two characters and "%6.6d", 8 characters (layout A, the narrow layout)
//   year + serial    "%4.4d%6.6d", 10 characters (the two-copy layout, the page's proposal)
// The two series are kept apart: the last prefix number is the highest number that is not of
// the year form's 10 characters (8, or 6 with the empty prefix of a first run), the year
// proposal reads numbers of exactly 10.
//
// A print command and its report runs:
//   BeginCommand(direct)  run count 0, nothing gathered
//   ReportStart()         at every report start: run count + 1, serial back to the confirmed
//                         start serial, the gathered stamps of an earlier run dropped
//   RealPrint()           direct, or the second and later run (printed from the preview)
//   NextPrefixNumber()    each certificate that needs a new number
//   AddStamp(...)         after a printed receipt of a real print: gathered, not written
//   WriteStamps()         before the pages go to the printer: one write transaction that
//                         first checks that none of the run's new numbers is on an entry
//                         (another workstation got there first); then nothing is written
//   ClearStamps()         the printer run failed: the stamped entries get their old values
//                         back, in one transaction
// Invariants: stamps are written only for a real print, at most once per run; every new
// number of the run is either on no entry when WriteStamps begins, or the run stamps and
// prints nothing.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace db {
class Database;
class DataSet;
}  // namespace db

namespace report {
class Report;
}

namespace printing {

// ---- Receipt fields of an entry (AcChkr) ----
// Printed: ReceiptPrnDate compares greater than three blanks.
bool ReceiptPrinted(const std::string& receiptPrnDate);
// Has a number: the trimmed ReceiptNo is not empty.
bool ReceiptNumbered(const std::string& receiptNo);
// What the annual stamp leaves alone: ReceiptNo compares greater than "0".
bool ReceiptNoKept(const std::string& receiptNo);

// ---- Number forms ----
std::string PrefixReceiptNo(const std::string& prefix, int serial);
std::string YearReceiptNo(int year, int serial);
// A receipt's amount: the currency, the separator (" ", or ":" on a two-copy individual
// receipt) and the amount as "%.0n" when a currency is set, else in capital words.
std::string ReceiptAmountText(const std::string& currency, const std::string& separator, double amount);

// ---- Settings section ReceiptRep ----
struct TReceiptSettings {
  std::string License, Foot, Note, ImgPath, SubTitle, Title;
  std::string FlowNoCaption;   // FlowNo_Caption; "不印" prints no code
  std::string RePrintCaption;  // RePrint_Caption; "不印" prints no mark
  std::string FlowNameCaption, CMnyCaption, NoteCaption, DateCaption;  // the row captions (…Lb_Lb)
  std::string ManagerCaption;  // ManagerLb_Lb
  std::string MoneyTp;         // currency; empty: the amount in words
};
// The key of settings layout n: "Key" for 1, "Key_n" above.
std::string ReceiptKey(const std::string& key, int layout);
// The defaults of layout 1: the row captions "茲收到", "金  額", "性  質", "日  期" and
// "經辦人"; every other text empty.
TReceiptSettings ReceiptDefaults();
// Reads the section for layout n from the main settings file (blank: IniFileName), each key
// falling back to the matching field of defaults. The currency is read only for n > 1.
TReceiptSettings ReadReceiptSettings(int layout, const TReceiptSettings& defaults, const std::string& iniFile = "");

// ---- The printing window's receipt values (the ledger window's, else the current host) ----
bool ReceiptChecked(const std::string& box);
std::string ReceiptText(const std::string& edit);
bool ReceiptUsbPrinter();

// ---- Number look-ups on the entries of a company and account set ----
// The highest ReceiptNo that is not of 10 characters; "" when none.
std::string LastPrefixReceiptNo(db::Database& data, const std::string& coNo, const std::string& tp);

// ---- Print-run state ----
class TReceiptRun {
 public:
  std::string ReceiptPrefix;
  int ReceiptSerial = 0;       // the serial of the last number given out
  int ReceiptStartSerial = 0;  // the serial confirmed before the print
  int ReceiptRunCount = 0;     // report runs since the print command started
  double CertificateTotal = 0;
  std::string AnnualReceiptYear;  // the year of an annual print as dates begin
  bool PrintDirect = false;

  void BeginCommand(bool printDirect);
  void ReportStart();
  bool RealPrint() const { return PrintDirect || ReceiptRunCount >= 2; }

  // The last prefix number: prefix := its first two characters, serial := characters 3–8
  // (badSerial when they are no integer). Empty: prefix "", serial 0.
  void SetLastPrefixNumber(const std::string& number, int badSerial);
  // Reads it from the entries; badSerial as above.
  void ReadLastPrefixNumber(db::Database& data, const std::string& coNo, const std::string& tp, int badSerial = 0);
  // The proposal shown for confirmation: the last number given out.
  std::string PrefixProposal() const { return PrefixReceiptNo(ReceiptPrefix, ReceiptSerial); }
  // The user's answer: when it differs from the proposal, prefix and serial are taken from
  // it (serial 1 when not an integer). Then the start serial is the serial.
  void ConfirmLastNumber(const std::string& answer);
  // The input box "上次收據號碼" / "請確定 :" with the proposal; false on cancel.
  bool AskLastNumber();
  // Serial + 1, kept, as the prefix number; noted as a new number of the run.
  std::string NextPrefixNumber();
  // A number of the year series handed out by the form (noted as new).
  void NoteNewNumber(const std::string& number);
  const std::set<std::string>& NewNumbers() const { return newNumbers_; }

  // ---- Stamps, gathered from the entry row (AcChkr fields) as it stands ----
  // Annual: an entry whose number is not kept gets the certificate's number, the print date
  // and ReceiptTp "Y"; an entry with a kept number is not gathered.
  void AddAnnualStamp(const db::DataSet& entry, const std::string& number);
  // Individual: the number when the entry has none, and the print date.
  void AddIndividualStamp(const db::DataSet& entry, const std::string& number);
  size_t PendingStamps() const { return stamps_.size(); }
  // A certificate's gifts gathered while they are summed, in one walk: the stamps gathered
  // since mark (PendingStamps() before the walk) are dropped when the certificate does not
  // print after all, or given its number once the walk has told which number it is.
  void DropStampsFrom(size_t mark);
  void NumberStampsFrom(size_t mark, const std::string& number);

  // Writes the gathered stamps with print date printDate (blank: StartYmd) in one write
  // transaction on AcChkr. False, with nothing written, when one of the run's new numbers is
  // on an entry already (conflict := that number) or the write failed (error := its text).
  // No dialog: the caller shows Conflict/Error after it returns.
  bool WriteStamps(db::Database& data, const std::string& printDate = "");
  // Puts the old values of the written stamps back, in one transaction.
  void ClearStamps(db::Database& data);
  std::string Conflict, Error;
  // The message for a refused WriteStamps.
  std::string RefusalText() const;

  // The report's printer run: writes the stamps after its layout and before its pages go
  // to the printer (a refusal prints nothing and shows RefusalText), and clears them again
  // when the printer fails. data must outlive the report's runs.
  void BindPrinterRun(report::Report& rep, db::Database& data);

 private:
  struct Stamp {
    std::string coNo, tp, date;
    int dayNo = 0, itemNo = 0;
    bool annual = false;
    std::string number;                      // written
    std::string oldNo, oldPrnDate, oldTp;    // before
    std::string newNo;                       // what the entry holds afterwards
  };
  void Add(const db::DataSet& entry, const std::string& number, bool annual);
  std::vector<Stamp> stamps_;
  std::vector<Stamp> written_;
  std::set<std::string> newNumbers_;
};

}  // namespace printing
