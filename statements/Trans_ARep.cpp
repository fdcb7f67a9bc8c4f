// The statement run of 基本月報表: 列 印 (ARepBnClick) takes the period from the page's
// choices, holds the write lock on RptAju.DB while statements/ReportEngine fills the
// template's lines, and prints the report form or the account form; Excel (ArepExcelBnClick)
// writes the last computed lines. Every way out of 列 印 gives back the lock, the line grid
// and its navigator, and RulesOn (the job guard keeps RulesOn).
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include "data/RptTpRules.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/PaperSet.h"
#include "foundation/PriDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "foundation/sTable_Grid.h"
#include "foundation/sTable_Memo.h"
#include "ledger/Trans.h"
#include "ledger/Trans_Widgets.h"
#include "platform/ui/Dialogs.h"
#include "printing/StatementRep.h"
#include "statements/ReportEngine.h"
#include "statements/RptTemplates.h"

using namespace transui;

namespace {

constexpr const char* kLockTable = "RptAju.DB";

void SetText(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }
// A missing box counts as unticked, so a findChild result can be passed directly.
bool Ticked(const QCheckBox* c) { return c && c->isChecked(); }

// The name of a code of a master table of the current company (and account set), looked
// up with the codes as parameters; "" when there is none.
std::string MasterName(const std::string& sql, const std::vector<db::Value>& params) {
  TsQuery q(BaseDm->dbm);
  // A failed open and an empty result look the same to the caller, which then shows the code range
  // instead of a name.
  if (!q.OpenSql(sql, params) || q.Eof()) return {};
  return q.Fields(0).AsString();
}

}  // namespace

void TTransForm::ConnectStatementRun() {
  // The two buttons may be missing; the check boxes below are used untested and must exist by now.
  if (ARepBn) connect(ARepBn, &QPushButton::clicked, this, [this] { ARepBnClick(); });
  if (ArepExcelBn) connect(ArepExcelBn, &QPushButton::clicked, this, [this] { ArepExcelBnClick(); });
  // The signal is clicked, not toggled: setChecked does not emit clicked, so the handlers can
  // switch each other's boxes without calling back.
  connect(aRep_YmChk, &QCheckBox::clicked, this, [this] { aRep_YmChkClick(); });
  connect(aRep_YmdChk, &QCheckBox::clicked, this, [this] { aRep_YmdChkClick(); });
  connect(aRep_DateChk, &QCheckBox::clicked, this, [this] { aRep_DateChkClick(); });
}

// ---------------------------------------------------------------------------------------
// Period choices: each pair of a statement kind stays exclusive
// ---------------------------------------------------------------------------------------

namespace {

// Gives the kind of the template under the cursor, or "" when the table is missing, closed or
// empty; the click handlers then leave the other boxes alone.
std::string CurrentKind() {
  return AcDm && AcDm->RptTp_.Active() && !AcDm->RptTp_.IsEmpty() ? StatementKind(AcDm->RptTp_.FieldByName("報表名稱").AsString())
                                                                   : "";
}

}  // namespace

// The month box is paired with the as-of date for 資負 and with the date range for 損益. The partner
// takes the opposite state, so unticking the month ticks the other box and one choice of the pair
// remains.
void TTransForm::aRep_YmChkClick() {
  const std::string kind = CurrentKind();
  if (kind == "資負") aRep_YmdChk->setChecked(!aRep_YmChk->isChecked());
  if (kind == "損益") aRep_DateChk->setChecked(!aRep_YmChk->isChecked());
}

void TTransForm::aRep_YmdChkClick() {
  if (CurrentKind() == "資負") aRep_YmChk->setChecked(!aRep_YmdChk->isChecked());
}

void TTransForm::aRep_DateChkClick() {
  if (CurrentKind() == "損益") aRep_YmChk->setChecked(!aRep_DateChk->isChecked());
}

// ---------------------------------------------------------------------------------------
// 列 印
// ---------------------------------------------------------------------------------------

void TTransForm::ARepBnClick() {
  // These early returns come before anything is detached or locked, so they have nothing to give
  // back.
  if (TJobGuard::Busy() || !AcDm || !PriDm || !BaseDm || !RptAjuDg) return;
  TsTable& tp = AcDm->RptTp_;
  try {
    // Opening the page's tables is left to SumPgcChange; if the templates are still closed or
    // empty afterwards, the click ends without a message.
    if (!tp.Active()) SumPgcChange();
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  if (!tp.Active() || tp.IsEmpty()) return;
  const std::string letter = tp.FieldByName("報表別").AsString();
  const std::string name = tp.FieldByName("報表名稱").AsString();
  const std::string format = tp.FieldByName("格式").AsString();

  // The grid and navigator let go of the lines while they are rewritten.
  auto attach = [this](bool on) {
    // One switch serves all three controls, so whatever is detached is also put back. The
    // navigator and the memo may be absent.
    db::DataSource* s = on ? &AcDm->RptAjuDs : nullptr;
    RptAjuDg->SetDataSource(s);
    if (RptAjuDn) RptAjuDn->SetDataSource(s);
    if (RptAju_CalcMo) RptAju_CalcMo->SetDataSource(s);
  };
  attach(false);
  db::Database& data = BaseDm->dbm;
  try {
    // The lock is taken before any line is touched. The controls are already detached at this
    // point, so a refused lock has to attach them again before the message.
    data.GetSession().LockTable(data, kLockTable);
  } catch (const db::EDatabaseError&) {
    attach(true);
    ui::Dialogs().Message("[報表檔] 他人使用中, 請稍後再試");
    return;
  }
  auto unlock = [&data] {
    // The test makes repeated calls harmless: unlock runs after the computation or in the error
    // branch, and once more when the guard ends.
    if (data.GetSession().HoldsLock(data, kLockTable)) data.GetSession().UnlockTable(data, kLockTable);
  };

  TJobGuard guard(this, "報表");
  // No exit steps are registered yet, so a refused start has to undo the lock and the detaching by
  // hand.
  if (!guard.Started()) {
    unlock();
    attach(true);
    return;
  }
  // The balance displays follow again once the run is over.
  AcDm->RmnyDs.SetEnabled(false);
  PriDm->TestDs.SetEnabled(false);
  // From here on the guard does the cleaning up, also for the plain return after a failed
  // ComputeStatement and for the silent EAbort.
  guard.OnExit([this, attach] {
    attach(true);
    if (AcDm->RptAju_.Active()) AcDm->RptAju_.First();
    AcDm->RmnyDs.SetEnabled(true);
    PriDm->TestDs.SetEnabled(true);
  });
  guard.OnExit(unlock);
  try {
    if (!ComputeStatement(letter)) return;
    // Only the rewriting of the lines needs the lock. Releasing it before printing means that an
    // open preview does not keep other users out.
    unlock();
    PrintStatement(name, format);
  } catch (const db::EAbort&) {
  } catch (const std::exception& e) {
    // Released before the message, so a waiting error box does not hold the table.
    unlock();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
}

// Turns the page's choices into a period and a source, then fills the lines. It returns true only
// after the commit; false means a choice was missing or refused, the chart was empty or the trial
// balance did not run, and ARepBnClick then prints nothing.
bool TTransForm::ComputeStatement(const std::string& letter) {
  // A fresh run, so nothing from the previous letter carries over.
  ReportRun = TReportRun{};
  ReportRun.coNo = CurCoNo;
  ReportRun.tp = CurTp;
  ReportRun.letter = letter;
  ReportRun.lines = &AcDm->RptAju_;
  ReportRun.msg = [this](const std::string& s) { MsgMo->appendPlainText(QString::fromStdString(s)); };
  PrepareReportTables();
  TsTable& chart = AcDm->AnoF_;
  if (chart.IsEmpty()) return false;
  // The last chart row supplies the upper end of the account range given to the trial balance
  // below.
  chart.Last();
  const std::string highest = chart.FieldByName(FldAcNo).AsString();
  chart.First();

  const bool byYm = Ticked(aRep_YmChk), byYmd = Ticked(aRep_YmdChk), byDates = Ticked(aRep_DateChk);
  const bool byFlow = Ticked(aRep_FlowNoChk), byDep = Ticked(aRep_DepNoChk);
  // The month alone reads from Rmny. Any date, flow or department choice turns the source to Test,
  // even with the month ticked too: month plus department gives Test for that month.
  std::string source = byYm ? "Rmny" : "";
  if (byYmd || byDates || byFlow || byDep) source = "Test";
  if (source.empty()) {
    ui::Dialogs().Message("請勾選並指定 年月");
    return false;
  }

  std::string day1, day2, asOf;
  if (byYmd) {
    asOf = Trim(EdText(aRep_YmdEd));
    if (asOf.empty()) return false;
    std::string ym;
    if (!CheckDate(asOf, ym, true)) return false;
    SetText(aRep_YmdEd, asOf);
    RepYm = ym;
    std::string last;
    // Only the month's first day is wanted here; the period ends at the entered date, so last is
    // dropped.
    MonthRange(ym, day1, last, "");
    day2 = asOf;
  } else if (byDates) {
    day1 = Trim(EdText(aRep_Day1Ed));
    day2 = Trim(EdText(aRep_Day2Ed));
    if (day1.empty() || day2.empty()) return false;
    if (!CheckDate(day1, true) || !CheckDate(day2, true)) return false;
    SetText(aRep_Day1Ed, day1);
    SetText(aRep_Day2Ed, day2);
    // A range can span several months, so RepYm is not derived from it but takes StartYm.
    RepYm = StartYm;
  } else {
    // This branch is also reached with only flow or department ticked. The month is then the
    // period, and the box is ticked to show it.
    aRep_YmChk->setChecked(true);
    std::string ym = Trim(EdText(aRep_YmEd));
    // An empty month falls back to TodayPlainYm, whereas an empty date in the branches above ends
    // the run.
    if (ym.empty()) {
      ym = TodayPlainYm;
      SetText(aRep_YmEd, ym);
    }
    if (!CheckYearMonth(ym, true)) return false;
    SetText(aRep_YmEd, ym);
    RepYm = ym;
    MonthRange(ym, day1, day2, "");
  }
  // Kept in the window because PrintStatement and ArepExcelBnClick read the period after this
  // method has returned. ARepAsOf is filled only for an as-of statement, and that is how they
  // recognise one.
  ARepDay1 = day1;
  ARepDay2 = day2;
  ARepAsOf = asOf;
  // An unticked choice clears its bounds, so text left in the edits does not narrow the trial
  // balance.
  ARepFlow1 = byFlow ? Trim(EdText(aRep_FlowNo1Ed)) : "";
  ARepFlow2 = byFlow ? Trim(EdText(aRep_FlowNo2Ed)) : "";
  ARepDep1 = byDep ? Trim(EdText(aRep_DepNo1Ed)) : "";
  ARepDep2 = byDep ? Trim(EdText(aRep_DepNo2Ed)) : "";
  ARepPrnZero = Ticked(aRep_Prn0Chk) ? "Y" : "N";

  RulesOn = false;
  if (source == "Test") {
    // The trial balance takes its limits from its own page, so period, departments, flows and
    // accounts are copied there before its button method is called.
    SetText(Test_Day1Ed, day1);
    SetText(Test_Day2Ed, day2);
    SetText(Test_DepNo1Ed, ARepDep1);
    SetText(Test_DepNo2Ed, ARepDep2);
    SetText(Test_FlowNo1Ed, ARepFlow1);
    SetText(Test_FlowNo2Ed, ARepFlow2);
    SetText(Test_Ano1Ed, "1");
    SetText(Test_Ano2Ed, highest);
    if (!TestCalcBnClick()) return false;
    // The trial-balance page lets its grid follow again; the lookups below must not move it.
    PriDm->TestDs.SetEnabled(false);
    PriDm->Test_.Refresh();
  }
  ReportRun.source = source;
  ReportRun.repYm = RepYm;

  // Both passes write every line: one transaction, so a failure leaves the lines as they were.
  db::Database& data = BaseDm->dbm;
  data.StartTransaction();
  try {
    // The formulas work on the amounts of the first pass, so the two calls cannot be swapped.
    FillReportAmounts();
    RunReportFormulas();
    data.Commit();
  } catch (...) {
    data.Rollback();
    // Passed on after the rollback so that ARepBnClick can release the lock and show the message.
    throw;
  }
  return true;
}

std::string TTransForm::StatementSubtitle() const {
  std::string s;
  if (Ticked(aRep_FlowNoChk)) {
    std::string flowName;
    // A name is looked up only when both ends are the same code. Flow 10 to 10 shows its name if
    // one is found; 10 to 20, or a code without a name, shows both ends.
    if (!ARepFlow1.empty() && ARepFlow1 == ARepFlow2)
      flowName = MasterName("SELECT FlowName FROM Flow WHERE CoNo = :Cono AND Tp = :Tp AND FlowNo = :FlowNo",
                            {db::Value(CurCoNo), db::Value(CurTp), db::Value(ARepFlow1)});
    s += !flowName.empty() ? Format("  流量名稱：%s", flowName) : Format("  起訖流量：%s ~ %s", ARepFlow1, ARepFlow2);
  }
  if (Ticked(aRep_DepNoChk)) {
    std::string depName;
    // The same rule as for flows, but departments are looked up by company alone, without Tp.
    if (!ARepDep1.empty() && ARepDep1 == ARepDep2)
      depName = MasterName("SELECT DepName FROM Dep WHERE CoNo = :Cono AND DepNo = :DepNo",
                           {db::Value(CurCoNo), db::Value(ARepDep1)});
    s += !depName.empty() ? Format("  部門名稱：%s", depName) : Format("  起訖部門：%s ~ %s", ARepDep1, ARepDep2);
  }
  return s;
}

// Works from the period fields that ComputeStatement has set and must run after it.
void TTransForm::PrintStatement(const std::string& name, const std::string& format) {
  TsTable& tp = AcDm->RptTp_;
  const std::string kind = StatementKind(name);
  TStatementPrint o;
  // The period's end (the as-of date under 年月日), or the closing panel's specific date
  // when it is a date of the report month.
  std::string last = ARepAsOf.empty() ? ARepDay2 : ARepAsOf;
  std::string first, monthEnd;
  MonthRange(RepYm, first, monthEnd, "");
  // Without an as-of date the account form is dated at the end of RepYm's month, while the report
  // form ends with the computed range.
  std::string accountDate = ARepAsOf.empty() ? monthEnd : ARepAsOf;
  if (Ticked(AcCalc_DayChk)) {
    std::string d = Trim(EdText(AcCalc_ToDayEd)), ym;
    if (!d.empty() && CheckDate(d, ym, true) && ym == RepYm) last = accountDate = d;
  }
  // The header's format text chooses the form: GenerateBalanceSheet stores "帳戶式 餘額" and gets the
  // account form, GenerateIncomeStatement stores "報告式 月結額" and gets the report form.
  const bool account = format.find("帳戶式") != std::string::npos;
  if (account) {
    o.title = AccountFormTitle(RepTitle, accountDate, name);
  } else {
    // The 12月 option: a month statement of the fiscal year's last month shows the year only
    // (a range or an as-of date keeps its period).
    const bool byMonth = ARepAsOf.empty() && !Ticked(aRep_DateChk);
    std::string yearEnd, fyFirst, fyLast;
    // Compares the month digits: a year end of 20241231 and a RepYm of 202412 both give "12", so
    // yearEnd is set; 202411 leaves it empty. The length tests keep substr within the text.
    if (byMonth && Ticked(findChild<QCheckBox*>("ARep_Title12Chk")) && Get_AcYear_FirstLastDay(RepYm, fyFirst, fyLast) &&
        fyLast.size() >= 6 && RepYm.size() >= 6 && fyLast.substr(4, 2) == RepYm.substr(4, 2))
      yearEnd = fyLast;
    o.title = ReportFormTitle(RepTitle, ARepDay1, last, name, yearEnd);
  }
  o.subtitle = StatementSubtitle();
  o.foot = RepFoot;
  o.prnDate = HostPrnDate();
  o.printZero = ARepPrnZero;
  o.kind = kind;
  FontSpec font;
  const std::string fontText = Trim(tp.FieldByName("Font").AsString());
  // A blank font takes the default for the statement's kind, and a text that cannot be converted
  // ends at the same default, so a bad entry does not stop the printing.
  try {
    StringToFont(fontText.empty() ? (kind == "資負" ? "標楷體,11,0000,clBlack" : "新細明體,11,0000,clBlack") : fontText, font);
  } catch (const EConvertError&) {
    StringToFont(kind == "資負" ? "標楷體,11,0000,clBlack" : "新細明體,11,0000,clBlack", font);
  }
  o.font = ReportFontOf(font);
  o.indentMm = ARepLayoutRow(account ? arAssets : arIncome).Offset;
  o.indent2Mm = ARepLayoutRow(arLiabilities).Offset;
  o.paperName = PaperName;
  o.usbPrinter = UsbPrinter;
  o.outBin = OutBin;
  if (auto* e = findChild<QLineEdit*>("Paper_BottomMarginEd")) {
    // Text that is no number gives -1; when the edit itself is missing, the option keeps its
    // initial value.
    const int mm = StrToIntDef(Trim(e->text().toStdString()), -1);
    o.bottomMarginMm = mm;
  }
  o.zhuHu = CoNamePrefix == "竹湖";
  o.noPreview = HostNoPreview();

  // A named object, so it lives until the method ends and covers both forms.
  printing::UsingRepHost host(this);
  if (account) {
    // The account form prints from abRptTmp_, so that table has to be filled first; the same call
    // returns the feet. The report form below reads the lines directly.
    const TAccountFeet feet = FillAbrptTmp(tp, ARepPrnZero);
    PriDm->abRptTmpDs.SetEnabled(false);
    TCARepForm form(PriDm->abRptTmp_, tp, feet);
    form.PrintReport(o);
    PriDm->abRptTmpDs.SetEnabled(true);
  } else {
    TARepForm form(AcDm->RptAju_, tp);
    form.PrintReport(o);
  }
}

// ---------------------------------------------------------------------------------------
// Excel
// ---------------------------------------------------------------------------------------

void TTransForm::ArepExcelBnClick() {
  if (TJobGuard::Busy() || !AcDm || !BaseDm) return;
  // ComputeStatement sets RepYm, so an empty value means nothing has been computed yet. The export
  // calculates nothing itself and takes the lines as they stand.
  if (RepYm.empty()) {
    ui::Dialogs().Message("請先 [列印] ， 謝謝。");
    return;
  }
  TsTable& tp = AcDm->RptTp_;
  TsTable& lines = AcDm->RptAju_;
  if (!tp.Active() || !lines.Active()) return;
  const std::string name = tp.FieldByName("報表名稱").AsString();
  TListExport job;
  job.itemText = ExcelRg ? ExcelRg->CurrentText() : "2000";
  job.baseName = QDir::currentPath().toStdString() + "/" + CoName + "_" + Trim(RepYm) + "_" + name + "_" + Trim(TodayYmd);
  job.csvDialog = false;
  const bool csv = TExportSheet::KindText(job.itemText) == "CSV";
  setWindowTitle(QString::fromStdString("產生 Excel : " + job.baseName + (csv ? ".csv" : ".xls")));
  // The period the statement was computed for: its last day for a balance sheet.
  const std::string last = ARepAsOf.empty() ? ARepDay2 : ARepAsOf;
  // The statement's name decides here, not its format: with 資產 in it the title shows one date,
  // otherwise the first and last day.
  const std::string period = name.find("資產") != std::string::npos ? StatementDate(last)
                                                                      : StatementDate(ARepDay1) + " ~" + StatementDate(last);
  job.title = RepTitle + "  " + period + "  " + name;
  job.second = "單位名稱 : " + CoName + "   產生日期 : " + TodayYmd + " ";
  job.headers = {"項號", "科目", "科目名稱", "金額", "餘額"};
  job.widths = {{"A", 40}, {"B", 50}, {"C", 80}, {"D", 40}};
  job.onRow = [this](int n) { setWindowTitle(QString::number(n)); };
  // Switched off so that the walk through the lines does not drag the display along. Errors of the
  // export are caught below, so the enabling at the end is still reached.
  AcDm->RptAjuDs.SetEnabled(false);
  try {
    RunListExport(job, [&](TExportSheet& sheet) {
      for (lines.First(); !lines.Eof(); lines.Next())
        sheet.Row({{lines.FieldByName(FldItemNo).AsString()},
                   {lines.FieldByName(FldAcNo).AsString()},
                   {lines.FieldByName(FldAcName).AsString()},
                   {FormatMoney(lines.FieldByName(FldMny).AsFloat(), RoundMnyd), false},
                   {FormatMoney(lines.FieldByName(FldRmny).AsFloat(), RoundMnyd), false}});
    });
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
  }
  // The export leaves the cursor behind the last line; it goes back to the top before the display
  // follows again.
  lines.First();
  AcDm->RptAjuDs.SetEnabled(true);
}
