// Journal entries from a block of spreadsheet rows pasted as text (one row a line, cells
// separated by TAB): each row becomes an entry of the current pair, the first row of each
// sheet voucher makes its header, numbered the way the ledger numbers. Written straight into
// the tables through the ledger module's search tables, without the entry rules: header
// totals and balance checks are the settings page's rebuild and check tools.
//
// Invariants of every stored entry:
//  1. 借貸 is "借" or "貸"; 金額 is the amount, 借方金額 or 貸方金額 (by the side) equal to it,
//     the other 0; 傳票年月 is the first 6 characters of 傳票日期.
//  2. 傳票日期 is the compact 8-character date built from the row's year, month and day; a row
//     whose date is not a date is skipped, never stored under a made-up month.
//  3. 傳票項號 is the smallest number from 1 free in its voucher.
//  4. A row joins a header only when the header came from an import of the same origin date
//     and day number (OrgAcDate, OrgAcDayNo) and the department agrees; any other header of
//     that day keeps its rows and the row gets a new header on the day's next free number.
// The whole run is one write transaction; what must be shown to the user is returned to be
// shown after it ended.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class TAcDm;

// 1-based column of each field in the block; 0 = not in the block.
struct TVoucherImportColumns {
  int year = 0, mon = 0, day = 0, date = 0, pieceNo = 0, dayNo = 0, itemNo = 0, acNo = 0, acName = 0, note = 0,
      dc = 0, mny = 0, dmny = 0, cmny = 0, flowNo = 0, flowName = 0, depNo = 0, groups = 0;
};

// A column field's text as a column number: a positive whole number, else 0 (blank).
int ImportColumnNumber(const std::string& text);

class TVoucherImport {
 public:
  using Log = std::function<void(const std::string&)>;
  TVoucherImport(TAcDm& ac, TVoucherImportColumns columns, Log log);

  // The fixed department (off: the department column).
  bool FixedDep = false;
  std::string FixedDepNo;
  // The conversion grid's rows, old code and new code.
  std::vector<std::pair<std::string, std::string>> AnoGrid;
  // Called with the line number and the line count.
  std::function<void(long, long)> Progress;

  // Imports the block. Returns the messages to show, in order (empty when all went well).
  std::vector<std::string> Run(const std::string& block);

  // The new code for code from the grid (first row whose trimmed old code equals it), or code.
  std::string ConvertAcno(const std::string& code) const;
  // The grid has a row with a non-blank old code (logged as "row=%d , sCell=%s").
  bool AcnoConvertNeeded();
  // Finds or creates the header of the row and returns its 傳票月張; dayNo becomes the header's.
  // Throws std::runtime_error when a new header cannot be stored.
  int GetAc_YmNoDayNo(const std::string& date, int& dayNo, const std::string& depNo, const std::string& summary,
                      double debit, double credit);

 private:
  std::vector<int>& TakenItems(const std::string& date, int dayNo);

  TAcDm& ac_;
  TVoucherImportColumns col_;
  Log log_;
  bool convert_ = false;
  // Headers this run met: (department, origin date, origin day) -> (day number, month number).
  std::map<std::tuple<std::string, std::string, int>, std::pair<int, int>> headers_;
  // Item numbers taken per voucher (date, day number), sorted.
  std::map<std::pair<std::string, int>, std::vector<int>> items_;
};
