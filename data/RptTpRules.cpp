// Statement-template table rules.
#include "data/RptTpRules.h"

#include "data/AcDmUnit.h"
#include "data/Lookup.h"
#include "foundation/BaseDmUnit.h"

TRptPeriodControls* RptPeriodControls = nullptr;

namespace {

// The words are matched anywhere in the name, by plain substring search.
bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

void TakePair(db::DataSet& ds) {
  ds.FieldByName(FldCoNo).SetAsString(CurCoNo);
  ds.FieldByName(FldTp).SetAsString(CurTp);
}

void InstallLineRules(db::DataSet& ds) {
  if (db::Field* f = ds.FindField(FldAcNo)) f->OnSetText = RptAju_AcnoSetText;
}

}  // namespace

// The balance-sheet test runs first and needs both words, so a name with 資產 alone falls through to
// the later branches. 年月 wins over other ticks and is also the fallback: with just 起訖日期 ticked, a
// 資產負債表 template clears that tick, finds neither 年月 nor 年月日 set, and ticks 年月.
void ApplyRptPeriodChoices(const std::string& name, TRptPeriodChoices& c) {
  bool& ym = c.Checked[rpYm];
  bool& ymd = c.Checked[rpYmd];
  bool& dates = c.Checked[rpDates];
  if (Has(name, "資產") && Has(name, "負債")) {
    c.Enabled[rpYm] = c.Enabled[rpYmd] = true;
    c.Enabled[rpDates] = false;
    dates = false;
    if (ym) ymd = false;
    if (!ym && !ymd) ym = true;
  } else if (Has(name, "損益") || Has(name, "盈虧") || Has(name, "餘絀")) {
    c.Enabled[rpYm] = c.Enabled[rpDates] = true;
    c.Enabled[rpYmd] = false;
    ymd = false;
    if (ym) dates = false;
    if (!ym && !dates) ym = true;
  } else {
    c.Enabled[rpYm] = c.Enabled[rpYmd] = c.Enabled[rpDates] = true;
    // With everything on offer, several ticks are settled in the order 年月, 起訖日期, 年月日.
    if (ym) {
      ymd = dates = false;
    } else if (dates) {
      ymd = false;
    } else if (!ymd) {
      ym = true;
    }
  }
}

void RptTp_NewRecord(db::DataSet& ds) { TakePair(ds); }
void RptAju_NewRecord(db::DataSet& ds) { TakePair(ds); }

void RptAju_AcnoSetText(db::Field& f, const std::string& text) {
  std::string name;
  LookupCmd("科目表_以科目查名稱" + text, "Trans", name);
  std::string code = text;
  if (LookupFound(name)) {
    std::string picked;
    // This reads the code from the row the first look-up stands on, so nothing may move the
    // account table between the two commands.
    LookupCmd("科目表_" + FldAcNo, "Trans", picked);
    code = picked;
    f.GetDataSet().FieldByName(FldAcName).SetAsString(name);
  }
  f.SetAsString(code);
}

void RptTpDsDataChange(TAcDm& dm) {
  if (!TransFormReady || !RptPeriodControls || !RptPeriodControls->BasicPageShown()) return;
  if (dm.RptTp_.State() != db::DataSetState::Browse) return;
  db::Field* nameField = dm.RptTp_.FindField("報表名稱");
  // A missing column or an empty table gives an empty name, which matches no word and so offers
  // all three periods.
  const std::string name = nameField && !dm.RptTp_.IsEmpty() ? nameField->AsString() : std::string();
  TRptPeriodChoices c = RptPeriodControls->Choices();
  ApplyRptPeriodChoices(name, c);
  RptPeriodControls->SetChoices(c);
}

void InstallRptTpRules(TAcDm& dm) {
  dm.RptTp_.OnNewRecord = RptTp_NewRecord;
  dm.RptAju_.OnNewRecord = RptAju_NewRecord;
  // The handler already there is captured and run first; assigning without it would drop the
  // module's own after-open work.
  auto moduleAfterOpen = dm.RptAju_.AfterOpen;
  dm.RptAju_.AfterOpen = [moduleAfterOpen](db::DataSet& ds) {
    if (moduleAfterOpen) moduleAfterOpen(ds);
    InstallLineRules(ds);
  };
  // A table that is already open gets no after-open call now, so its line rule is set at once.
  if (dm.RptAju_.Active()) InstallLineRules(dm.RptAju_);
  dm.RptTpDs.OnDataChange = [&dm](db::DataSource&, db::Field*) { RptTpDsDataChange(dm); };
}
