// The statement engine without widgets: the amounts of a template's lines from the month
// balances or the trial balance, the section sums of the footer lines, the formulas run
// through the interpreter with the three callbacks below, and the work table of the
// account form. The template page's 列 印 (ARepBnClick) checks the period, takes the lock
// on RptAju.DB and calls these; the benchmark calls them alone.
//
// The tables come from the ledger and work-table modules: the lines walked are the dataset
// the caller gives (the page's RptAju_, ranged on the template); other lines are found
// through AcDm->RptAjuF_ (index Cono;Tp;報表別;項號), month balances through AcDm->Rmny_
// (Cono;Tp;年月;科目), trial-balance rows through PriDm->Test_ (Cono;Tp;科目) and the chart
// through AcDm->AnoF_ (Cono;Tp;科目); PrepareReportTables sets those orders.
// Cost: one keyed read per operand and per line, one write per line.
#pragma once

#include <functional>
#include <string>

#include "printing/StatementRep.h"

namespace db {
class DataSet;
}

// The statement kind a template's name gives: "資負" (資產 and 負債), "損益" (損益, 盈虧 or
// 餘絀), or "".
std::string StatementKind(const std::string& reportName);

// What the callbacks read while a statement is computed; set by the run before they are
// installed.
struct TReportRun {
  std::string coNo, tp;        // the current pair
  std::string letter;          // 報表別 of the template computed
  std::string source = "Rmny"; // "Rmny" (month balances) or "Test" (trial balance)
  std::string repYm;           // the report year-month of the month balances
  db::DataSet* lines = nullptr;  // the template's lines; its current row is "self"
  std::function<void(const std::string&)> msg;  // the message memo
};
extern TReportRun ReportRun;

// The interpreter's operand callback: recRmny1101.月結額, recTest4.本期餘額,
// recAno1101.期初金額, recA00100.餘額, rec00100 (金額 of the same template). source is
// the amount source word; under "Test" a Rmny operand reads the trial balance (月結額 as
// 金額, 餘額 as 本期餘額). value is 0 for a name without "rec" or a missing row.
void ResolveReportOperand(const std::string& name, double& value, const std::string& source);
// sum(recA00100..recA00200): the lines of one letter from the first (which must exist)
// through the second, in line order. 1 with the sum, 0 (sum 0) when the letters differ or
// the first line is missing. Differing fields are logged and the first one is used.
int SumReportItemRange(const std::string& fromName, const std::string& toName, double& sum);
// The store callback: rec + letter + line number (or "self") + optional ".field" (default
// 金額) gets value and is posted; nothing when the line or the field does not exist.
void StoreReportOperand(const std::string& name, double& value);

// The four sums of the amount pass (left 金額, left 餘額, right 金額, right 餘額).
struct TReportSums {
  double leftMny = 0, leftRmny = 0, rightMny = 0, rightRmny = 0;
};

// Orders the modules' tables as the callbacks read them and opens them.
void PrepareReportTables();

// The amount pass over ReportRun.lines in line order: a 換行 line ends the left section and
// is left as it is; every other line gets its account's 金額 and 餘額 (0 without a row),
// counted into its section's sums unless a line of the same section holds a longer code
// beginning with its code (so parents and children do not count twice); a 左表尾 / 右表尾
// line without account whose formula is SumLeft / SumRight gets its section's sums.
TReportSums FillReportAmounts();

// The formula pass: the callbacks installed with the source word, then each line without
// account whose formula is neither SumLeft nor SumRight run through the interpreter; its
// output and "ItemNo[n]  v=[value]" go to ReportRun.msg.
void RunReportFormulas();

// The account form's work table (PriDm->abRptTmp_) from ReportRun.lines: the left column
// up to the first 換行 line, then the right column beside it; printZero "Y" takes lines
// whose 餘額 is 0 too. The footers found on the way are returned.
// header: the template's header row (RptTp_), for the footers' missing geometry.
TAccountFeet FillAbrptTmp(const db::DataSet& header, const std::string& printZero);
