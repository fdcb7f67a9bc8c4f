// The BIG5 collations as a SQLite loadable extension, so the standard sqlite3 tool can check
// and read a data file:
//   sqlite3 quillon.sqlite ".load /path/to/libquillon_big5" "PRAGMA integrity_check"
// It registers the program's own comparison (Big5Collation.cpp) under the program's names.
// The entry point is the one sqlite3 tries first, so .load needs no entry name whatever the
// file is called (the name it would derive from "libquillon_big5" drops the digit).
#include <sqlite3ext.h>

#include "platform/db/Big5Collation.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(
    sqlite3* db, char** errMsg, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  static const struct {
    const char* name;
    int (*compare)(void*, int, const void*, int, const void*);
  } kCollations[] = {{db::kBig5Collation, db::CollBig5}, {db::kBig5NcCollation, db::CollBig5Nc}};
  for (const auto& c : kCollations) {
    const int rc = sqlite3_create_collation_v2(db, c.name, SQLITE_UTF8, nullptr, c.compare, nullptr);
    if (rc != SQLITE_OK) {
      if (errMsg) *errMsg = sqlite3_mprintf("cannot register collation %s", c.name);
      return rc;
    }
  }
  return SQLITE_OK;
}

