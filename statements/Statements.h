// The ledger window's statement pages and the chart page's statement generators, put into
// the window's hooks when the program starts (before the window is created, whose
// constructor builds the pages through BuildStatementPagesHook).
#pragma once

void InstallStatementHooks();
// Empties the hooks again (tests that make windows without the statements).
void RemoveStatementHooks();
