/*
 * Holds three independent host pointers, none of them owned, so a window must uninstall itself
 * before it is destroyed. The fallback look-ups prefer their own window and use the current host
 * only when that is null.
 */
#include "printing/RepHost.h"

namespace printing {

namespace {
TRepHost* g_host = nullptr;
TRepHost* g_ledger = nullptr;
TRepHost* g_cashier = nullptr;
}  // namespace

TRepHost* LedgerRepHost() { return g_ledger; }
void InstallLedgerRepHost(TRepHost* host) { g_ledger = host; }
TRepHost* CashierRepHost() { return g_cashier; }
void InstallCashierRepHost(TRepHost* host) { g_cashier = host; }
TRepHost* LedgerOrCurrentRepHost() { return g_ledger ? g_ledger : g_host; }
TRepHost* CashierOrCurrentRepHost() { return g_cashier ? g_cashier : g_host; }
bool SharedNoPreview() { return g_ledger && g_ledger->HostNoPreview(); }

TRepHost* CurrentRepHost() { return g_host; }

TRepHost* InstallRepHost(TRepHost* host) {
  // Handing back the previous host lets nested installs unwind in reverse order.
  TRepHost* old = g_host;
  g_host = host;
  return old;
}

}  // namespace printing
