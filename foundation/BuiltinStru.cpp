/*
 * Turns the descriptor texts bundled as resources into table blocks, and from these makes the
 * tables of an empty data or private folder. Load reads a folder kind's blocks and BuiltinTables
 * keeps them in memory, so the lookups below and the table creation share one loaded list.
 * Creation parses each block into a definition before it touches the database.
 */
#include "foundation/BuiltinStru.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "platform/db/Db.h"

// The resource object lives in this static library; naming it keeps the linker from
// dropping it.
static void InitStruResource() { Q_INIT_RESOURCE(stru); }

namespace stru {

namespace {

std::vector<BuiltinTable> Load(Folder folder) {
  InitStruResource();
  const char prefix = folder == Folder::Data ? 'D' : 'P';
  QDir dir(":/stru");
  QStringList names = dir.entryList(QDir::Files, QDir::Name);
  std::vector<BuiltinTable> tables;
  for (const QString& n : names) {
    // The first letter of a resource name picks the folder kind, and the sort by name above fixes
    // the table order.
    if (n.isEmpty() || n[0] != QChar(prefix)) continue;
    QFile f(dir.filePath(n));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot read built-in structure " + n.toStdString());
    Lines lines = SplitLines(f.readAll().toStdString());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    BuiltinTable t;
    if (lines.empty()) continue;
    // Words count from 1: "object Table: Ac.DB" gives "Ac.DB". The name is taken before the lines
    // are moved away.
    t.tableName = ExtractWord(3, lines.front(), " ");
    t.lines = std::move(lines);
    tables.push_back(std::move(t));
  }
  return tables;
}

}  // namespace

const std::vector<BuiltinTable>& BuiltinTables(Folder folder) {
  static std::once_flag once;
  static std::vector<BuiltinTable> data, pri;
  // One call loads both kinds. If Load throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    data = Load(Folder::Data);
    pri = Load(Folder::Pri);
  });
  return folder == Folder::Data ? data : pri;
}

Lines BuiltinStru(Folder folder) {
  Lines all;
  for (const auto& t : BuiltinTables(folder)) all.insert(all.end(), t.lines.begin(), t.lines.end());
  return all;
}

Lines BuiltinBlock(Folder folder, const std::string& tableName) {
  for (const auto& t : BuiltinTables(folder))
    if (SameName(t.tableName, tableName)) return t.lines;
  return {};
}

std::vector<std::string> BuiltinTableNames(Folder folder) {
  std::vector<std::string> names;
  for (const auto& t : BuiltinTables(folder)) names.push_back(t.tableName);
  return names;
}

void CreateBuiltinTables(db::Database& database, Folder folder) {
  std::vector<db::TableDef> defs;
  for (const auto& t : BuiltinTables(folder)) {
    size_t pos = 0;
    TableDesc desc;
    ParseBlock(t.lines, pos, desc);
    defs.push_back(ToTableDef(desc));
  }
  // Parsing is finished by now, so a bad block throws before the transaction starts. A failed
  // CreateTable rolls back the whole folder kind.
  database.StartTransaction();
  try {
    for (const auto& d : defs) database.CreateTable(d);
    database.Commit();
  } catch (...) {
    database.Rollback();
    throw;
  }
}

void CreateEmptyFolders(const std::string& dataDir, const std::string& priDir, db::Session* session) {
  db::Session& s = session ? *session : db::DefaultSession();
  std::filesystem::create_directories(dataDir);
  std::filesystem::create_directories(priDir);
  // Each folder has its own transaction, so a failure in the private one leaves the data tables
  // committed.
  CreateBuiltinTables(s.DatabaseFor(dataDir), Folder::Data);
  CreateBuiltinTables(s.DatabaseFor(priDir), Folder::Pri);
}

}  // namespace stru
