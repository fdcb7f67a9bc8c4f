// The program entry's answers to the cashier module, for the tests of this folder.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include "tests/roster/RosterFixture.h"

std::unique_ptr<TDmWindows> MakeWorkWindows() { return std::make_unique<quillon_entry::TWorkWindows>(); }
