// The built-in table structures the program carries: one descriptor text per table, 37 for
// the data folder and 13 for each workstation's private folder, in their fixed order
// (resources under :/stru, named D01_… and P01_…). And the routine that makes a complete,
// empty data folder and private folder from them.
#pragma once

#include <string>
#include <vector>

#include "foundation/DbChk.h"

namespace db {
class Database;
class Session;
}  // namespace db

namespace stru {

enum class Folder { Data, Pri };

struct BuiltinTable {
  std::string tableName;  // "Ac.DB"
  Lines lines;            // its block, "object Table: Ac.DB" … "end"
};

// The built-in blocks of one folder, in their order (loaded once).
const std::vector<BuiltinTable>& BuiltinTables(Folder folder);
// All blocks of one folder as one descriptor text (the form of DataStru.txt / PriStru.txt).
Lines BuiltinStru(Folder folder);
// The block of one table (name compared without regard to case); empty when unknown.
Lines BuiltinBlock(Folder folder, const std::string& tableName);
// The table file names of one folder, in order.
std::vector<std::string> BuiltinTableNames(Folder folder);

// Creates every built-in table of the folder kind in database, empty, replacing tables of
// those names (one transaction).
void CreateBuiltinTables(db::Database& database, Folder folder);
// Makes a complete, empty data folder and private folder (folders created when missing);
// their databases are those of session (the default session when null).
void CreateEmptyFolders(const std::string& dataDir, const std::string& priDir, db::Session* session = nullptr);

}  // namespace stru
