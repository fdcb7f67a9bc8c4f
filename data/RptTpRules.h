// Table rules of the statement templates (RptTp_) and their lines (RptAju_) of the ledger data
// module: the current pair on new rows, the account look-up of a line's 科目, and the period
// choices that the current template allows on the ledger window's basic statement page.
//
// InstallRptTpRules puts them on the module's tables (the line's set-text rule on every open
// of RptAju_, after the module's own after-open handler).
#pragma once

#include <string>

#include "platform/db/Db.h"

class TAcDm;

// The three period choices of the basic statement page: 年月 (aRep_YmChk with aRep_YmEd),
// 年月日 (aRep_YmdChk with aRep_YmdEd), 起訖日期 (aRep_DateChk with aRep_Day1Ed, aRep_Day2Ed).
enum TRptPeriod { rpYm = 0, rpYmd = 1, rpDates = 2 };

struct TRptPeriodChoices {
  bool Enabled[3] = {true, true, true};
  bool Checked[3] = {false, false, false};
};

// The choices a template name allows: a balance sheet (資產 and 負債) offers 年月 and 年月日,
// an income statement (損益, 盈虧 or 餘絀) 年月 and 起訖日期, any other all three; a choice
// not offered is unticked, and exactly one offered choice stays ticked (年月 when it was, or
// when none was).
void ApplyRptPeriodChoices(const std::string& reportName, TRptPeriodChoices& choices);

// What the rule needs of the ledger window's basic statement page.
class TRptPeriodControls {
 public:
  virtual ~TRptPeriodControls() = default;
  // The page 結帳報表 (SumTs) is the current page and its sub-page 基本月報表 (RptAjuTs) too.
  virtual bool BasicPageShown() const = 0;
  virtual TRptPeriodChoices Choices() const = 0;
  // Sets each box's tick and enables or disables it with its edits.
  virtual void SetChoices(const TRptPeriodChoices& choices) = 0;
};

// The ledger window's page; set by the ledger window when it is created (null until then).
extern TRptPeriodControls* RptPeriodControls;

void RptTp_NewRecord(db::DataSet& ds);
void RptAju_NewRecord(db::DataSet& ds);
// 科目 of a line: "科目表_以科目查名稱" + the typed code; when found, the code is the account
// the look-up stands on (picked or found) and 科目名稱 its name; otherwise the code as typed.
void RptAju_AcnoSetText(db::Field& f, const std::string& text);
// The data-change rule of RptTpDs (also run by the statement page when it links the tables):
// acts only when the ledger window is ready, the page is shown and RptTp_ is browsing.
void RptTpDsDataChange(TAcDm& dm);

// Installs the rules above on dm's RptTp_, RptAju_ and RptTpDs.
void InstallRptTpRules(TAcDm& dm);
