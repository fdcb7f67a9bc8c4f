// The company switch of the ledger window.
#include "ledger/Trans.h"

// The company loader fills this; the settings page calls it when it is left.
void TTransForm::LoadCompany() {}
