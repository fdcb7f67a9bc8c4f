// What the receipt forms go through, on AcDm's lookup table AcChkrF_ (so that the ledger
// window's own grid keeps its row):
//   TReceiptFeed  the entries of an individual-receipt print: the chosen entry (AcDm's
//                 AcChkr_ when the print starts) and, printing continuously, the rest of
//                 its voucher. The report's need-data: Start() at every report start, then
//                 More() before each receipt band, the entry current in Table() while the
//                 band prints.
//   TDonorGifts   the gifts an annual certificate counts: one donor's entries of the year,
//                 in date order, by the rule of the layout.
//   TDonorTotals  the donors' certificate amounts of a run, written when its layout ends.
// Both cost what their range holds (the entry key and the FlowNo index), never a scan.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TsTable;
namespace db {
class DataSet;
class Database;
}  // namespace db

class TReceiptFeed {
 public:
  // Takes the current entry of AcDm's AcChkr_ as the chosen one; false when there is none.
  bool Choose();
  // single: only the chosen entry; else the voucher's entries from its first entry
  // (fromFirst) or from the chosen one, to its last.
  void Start(bool single, bool fromFirst);
  // Moves to the next entry to print (the first after Start); false when none is left.
  bool More();
  TsTable& Table() const;

  std::string Date() const { return date_; }
  int DayNo() const { return dayNo_; }
  int ItemNo() const { return itemNo_; }

 private:
  std::string date_;
  int dayNo_ = 0, itemNo_ = 0;
  bool started_ = false;
};

// How a certificate counts a donor's gifts of the year.
enum class TGiftRule {
  // Layouts A and narrow: a gift printed on an annual certificate makes the certificate a
  // reprint with that gift's number and counts; one printed on an individual receipt is left
  // out unless countIndividual; the others count.
  Annual,
  // Two-copy: every printed gift is left out.
  Unprinted,
  // Two-copy reprint mode: only gifts printed on an annual certificate count; the last of
  // them gives the number.
  Reprint,
};

struct TGiftSum {
  double total = 0;
  bool reprint = false;
  std::string number;  // the kept number of a reprint
};

class TDonorGifts {
 public:
  // year: as stored dates begin (AnnualReceiptYear). Orders AcChkrF_ by CoNo;Tp;FlowNo;傳票日期.
  void Start(const std::string& year);
  // Sums the donor's gifts on accounts acno1..acno2; counted (when set) sees every gift
  // that counted, current in the table.
  TGiftSum Sum(const std::string& flowNo, const std::string& acno1, const std::string& acno2, TGiftRule rule,
               bool countIndividual = false, const std::function<void(const db::DataSet&)>& counted = {});

 private:
  std::string year_;
};

// The donors' 金額 (the amount of their latest certificate), gathered while a run lays its
// certificates out and written in one transaction when the layout is done, so a run of
// thousands of donors costs one commit, not one a donor. Every run writes, previews too.
class TDonorTotals {
 public:
  void Clear() { totals_.clear(); }
  void Add(const std::string& flowNo, double total) { totals_.emplace_back(flowNo, total); }
  // Writes them for the current company and account set and clears the list.
  void Write(db::Database& data);

 private:
  std::vector<std::pair<std::string, double>> totals_;
};
