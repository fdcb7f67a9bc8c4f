// The two print designs of the financial statements: the report form `aRep` (one column,
// printed over the template's lines) and the account form `caRep` (two columns side by side,
// printed over the work table AbrptTmp.DB that the statement engine fills). Positions stored
// in the templates are millimetres, placed at millimetres × 3.78 (report::MmToUnits); a
// line's geometry field above 0 overrides the template header's. The page has no side
// margins: template positions are measured from the paper's left edge.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

namespace db {
class DataSet;
}
class DbReportSource;

// A line's 格式 as the forms read it: each code found is removed from a working copy in the
// form's own order, and what remains is read as a rule-line request kind;top;left;width.
struct TLineFormat {
  bool nameBlank = false, nameUnderline = false, nameHidden = false;  // NB, NU, ND
  bool mnyBlank = false, mnyUnderline = false, mnyHidden = false;     // MB, MU, MD
  std::string rule;                  // "SL", "SLD", "LL", "LLD", or "" (no rule: texts shown)
  int top = -1, left = -1, width = -1;  // the rule's given parts; -1 where none was given
  bool Double() const { return rule == "SLD" || rule == "LLD"; }
  bool Long() const { return rule == "LL" || rule == "LLD"; }
};
// The report form looks for NB, NU, ND, MD, MB, MU; the account form for NU, ND, NB, MU, MD, MB.
enum class TFormatOrder { Report, Account };
TLineFormat ReadLineFormat(const std::string& format, TFormatOrder order);

// A date text as the titles write it: year "." month "." day, from characters 1–4, 5–6 and
// 7–8 (6–7 and 9–10 when the text carries a separator).
std::string StatementDate(const std::string& date);
// The report form's title: the report title, a blank, the period's first day, " ~ ", its last
// day, a blank and the statement's name; with yearEnd (the fiscal year's last day, given
// when the 12月 option applies) the report title, a blank, that day's year, " 年度" and the name.
std::string ReportFormTitle(const std::string& repTitle, const std::string& firstDay, const std::string& lastDay,
                            const std::string& name, const std::string& yearEnd = "");
// The account form's: the report title, two blanks, the date, two blanks, the name.
std::string AccountFormTitle(const std::string& repTitle, const std::string& date, const std::string& name);

// A footer of the account form, as the engine found it among the right column's lines.
struct TAccountFoot {
  bool set = false;
  std::string caption;
  double amount = 0;
  double itemLeft = 0, itemWidth = 0, mnyLeft = 0, mnyWidth = 0;  // millimetres
};
struct TAccountFeet {
  TAccountFoot left, right;
};

// What both forms print besides the lines; the ledger window fills it from its run.
struct TStatementPrint {
  std::string title, subtitle;
  std::string foot;          // the current company's report footer
  bool prnDate = true;       // 日期時間
  std::string printZero = "N";
  std::string kind;          // "資負", "損益" or "" (StatementKind)
  report::FontSpec font;     // the statement font; the title takes it at 16 points
  // 縮排 of the layout rows: 損益科目 for the report form's heading, 資產科目 and 資本與負債
  // for the account form's two headings (millimetres).
  double indentMm = 5, indent2Mm = 5;
  std::string paperName = "A4";
  bool usbPrinter = false;
  int outBin = 0;
  // 底距 in millimetres; below 0 when it is no number (the form's own default applies).
  double bottomMarginMm = -1;
  bool zhuHu = false;        // the organisation's name begins with 竹湖
  bool noPreview = false;    // 直接列印，不要預覽
};

// The report form. lines: the template's lines in line order (the page's RptAju_); header:
// the template's header row (RptTp_).
class TARepForm {
 public:
  TARepForm(db::DataSet& lines, const db::DataSet& header);
  ~TARepForm();
  void Fill(const TStatementPrint& o);
  // Fill, then print or preview by o.noPreview.
  void PrintReport(const TStatementPrint& o);
  report::Report& Rep() { return *rep_; }

  void aRepBeforePrint(bool& print);
  void aRep_HeadBeforePrint(bool& print);
  void aRep_BodyBeforePrint(bool& print);
  void aRep_FootBeforePrint(bool& print);
  void aRep_Foot2BeforePrint(bool& print);

 private:
  double Geom(const char* field) const;  // the line's value when above 0, else the header's
  db::DataSet& lines_;
  const db::DataSet& header_;
  std::unique_ptr<DbReportSource> source_;
  std::unique_ptr<report::Report> rep_;
  TStatementPrint o_;
};

// The account form over the work table (PriDm->abRptTmp_).
class TCARepForm {
 public:
  TCARepForm(db::DataSet& work, const db::DataSet& header, const TAccountFeet& feet);
  ~TCARepForm();
  void Fill(const TStatementPrint& o);
  void PrintReport(const TStatementPrint& o);
  report::Report& Rep() { return *rep_; }

  void caRepBeforePrint(bool& print);
  void cArep_HeadBeforePrint(bool& print);
  void caRep_BodyBeforePrint(bool& print);
  void cARep_FootBeforePrint(bool& print);
  void caRep_Foot2BeforePrint(bool& print);

 private:
  void Column(int column, report::Band& body);
  db::DataSet& work_;
  const db::DataSet& header_;
  TAccountFeet feet_;
  std::unique_ptr<DbReportSource> source_;
  std::unique_ptr<report::Report> rep_;
  TStatementPrint o_;
};
