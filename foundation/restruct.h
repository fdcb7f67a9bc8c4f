// Optional table properties (table level, block size, strict integrity). The storage layer
// has no such properties, so setting one is a no-op that succeeds; a table that is not open
// is refused as the caller's mistake it is.
#pragma once

#include <string>

namespace db {
class Table;
}

// Raises db::EDatabaseError "Table must be open to complete restructure operation" when the
// table is closed.
void SetTableOption(db::Table& table, const std::string& option, const std::string& value);
void SetTableLevel(db::Table& table, int level);          // "LEVEL"
void SetTableBlockSize(db::Table& table, int size);       // "BLOCK SIZE"
void SetStrictIntegrity(db::Table& table, bool on);       // "STRICTINTEGRTY"
