/*
 * Checks that the table is open and discards the option; the three named setters only turn their
 * value into text and pass it to SetTableOption, whose exception they let through.
 */
#include "foundation/restruct.h"

#include "platform/db/Db.h"

void SetTableOption(db::Table& table, const std::string& option, const std::string& value) {
  if (!table.Active()) throw db::EDatabaseError("Table must be open to complete restructure operation");
  (void)option;
  (void)value;
}

void SetTableLevel(db::Table& table, int level) { SetTableOption(table, "LEVEL", std::to_string(level)); }

void SetTableBlockSize(db::Table& table, int size) { SetTableOption(table, "BLOCK SIZE", std::to_string(size)); }

void SetStrictIntegrity(db::Table& table, bool on) { SetTableOption(table, "STRICTINTEGRTY", on ? "TRUE" : "FALSE"); }
