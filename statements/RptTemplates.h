// Statement templates without widgets: the balance-sheet and income-statement generators
// that rebuild a letter's header (RptTp) and lines (RptAju) from the chart of accounts, the
// copy of a template to another letter, and a template's proposed font.
//
// Every header and line is its own post: a row the storage refuses is left out and the
// rest is still written. Cost: one ordered read of the pair's chart (or of the source
// letter's lines) and one insert per written row.
#pragma once

#include <array>
#include <string>

namespace db {
class Database;
}

namespace statements {

// One row of the settings box 結帳報表, millimetres: 科目左, 科目寬, 金額左, 金額寬, 餘額左,
// 餘額寬 and 縮排 (the indent step).
struct TRptLayoutRow {
  double ItemLeft = 0, ItemWidth = 0, MnyLeft = 0, MnyWidth = 0, RmnyLeft = 0, RmnyWidth = 0, Offset = 0;
};

// What a row's edit holds when it is no whole number.
inline constexpr std::array<double, 7> kAssetRowFallback{11, 60, 70, 30, 1, 1, 1};
inline constexpr std::array<double, 7> kLiabilityRowFallback{110, 60, 170, 30, 1, 1, 1};
inline constexpr std::array<double, 7> kIncomeRowFallback{16, 60, 83, 38, 138, 38, 1};

// The row from its seven edit texts; a text that is no whole number takes its fallback.
TRptLayoutRow LayoutRowFromTexts(const std::array<std::string, 7>& texts, const std::array<double, 7>& fallback);

struct TRptGenRequest {
  std::string CoNo, Tp;
  std::string RepTp, RepName;  // the letter and the statement's name
  int AcNoLength = 4;          // longer codes make no line
  int ItemStep = 2;
  std::string DepNo;           // blank: every account; else only the department's accounts
  TRptLayoutRow Left;          // balance sheet: 資產科目; income statement: 損益科目
  TRptLayoutRow Right;         // balance sheet: 資本與負債
  std::string ThisIoAcno;      // the income statement's footer account without a department
};

struct TRptGenResult {
  int Written = 0;  // header and lines posted
  int Refused = 0;  // rows the storage refused
};

// Both delete the letter's lines and header of the pair first.
TRptGenResult GenerateBalanceSheet(db::Database& db, const TRptGenRequest& req);
TRptGenResult GenerateIncomeStatement(db::Database& db, const TRptGenRequest& req);

struct TRptCopyRequest {
  std::string CoNo, Tp;
  std::string From, To;  // letters
  bool KeepItemNo = true;  // 項號不變; else 00100, 00102, … in the source's order
};

// Copies the source letter's lines (and its header when the target has none); nothing when
// the letters are equal or blank or the source has no header. The number of lines written.
int CopyTemplate(db::Database& db, const TRptCopyRequest& req);

// A formula with its references to lines of letter from ("rec" + from followed by a digit or
// by "self") turned to letter to; every other name stays.
std::string RewriteLineRefs(const std::string& formula, const std::string& from, const std::string& to);

// The font proposed for a template without one: 標楷體 for the balance sheet's letter A,
// 新細明體 for any other.
std::string ProposedTemplateFont(const std::string& letter);

}  // namespace statements
