// The ledger window's books fixture with the statement pages installed, as the program
// installs them before it makes the window.
#pragma once

#include "statements/Statements.h"
#include "tests/ledger/BooksFixture.h"

class StatementBooksTest : public BooksTest {
 protected:
  void SetUp() override {
    InstallStatementHooks();
    BooksTest::SetUp();
  }
  void TearDown() override {
    BooksTest::TearDown();
    RemoveStatementHooks();
  }
};
