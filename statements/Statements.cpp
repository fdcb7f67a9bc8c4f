/*
 * Links the ledger window to the statement code through static hooks on TTransForm. Installing
 * fills them with lambdas that forward to methods of the window passed in; removing sets the same
 * six to nullptr.
 */
#include "statements/Statements.h"

#include "ledger/Trans.h"

void InstallStatementHooks() {
  // ConnectStatementRun uses check boxes without a null test, so the page has to be built first.
  TTransForm::BuildStatementPagesHook = [](TTransForm& w) {
    w.BuildRptAjuPage();
    w.ConnectStatementRun();
  };
  TTransForm::BuildReceiptPageHook = [](TTransForm& w) { w.BuildReceiptPage(); };
  TTransForm::SumPgcChangeHook = [](TTransForm& w) { w.StatementPagesChange(); };
  TTransForm::RptTp_EditChkClickHook = [](TTransForm& w) { w.RptTp_EditSwitch(); };
  TTransForm::ReAdjuBnClickHook = [](TTransForm& w) { w.ReAdjuBnClick(); };
  TTransForm::ReAdju2BnClickHook = [](TTransForm& w) { w.ReAdju2BnClick(); };
}

void RemoveStatementHooks() {
  TTransForm::BuildStatementPagesHook = nullptr;
  TTransForm::BuildReceiptPageHook = nullptr;
  TTransForm::SumPgcChangeHook = nullptr;
  TTransForm::RptTp_EditChkClickHook = nullptr;
  TTransForm::ReAdjuBnClickHook = nullptr;
  TTransForm::ReAdju2BnClickHook = nullptr;
}
