// The ledger window's settings, read at creation and written at close.
#include "ledger/Trans.h"

void TTransForm::LoadWindowSettings() {}

void TTransForm::SaveWindowSettings() {}
