// Pieces the voucher-entry benchmarks share: a data folder of empty books in a temporary
// folder, one set of books per size kept for the whole run, the days of the made-up books as
// dates, and the program globals the rules read.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "foundation/BaseDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "platform/ui/Dialogs.h"

namespace bench {

// Empty books in a temporary folder: session "<tag><size>", database "dbm_<tag><size>".
struct BenchFolder {
  QTemporaryDir dir;
  std::unique_ptr<db::Session> session;
  db::Database* data = nullptr;

  BenchFolder(const std::string& tag, int size) {
    const std::string root = dir.path().toStdString();
    session = std::make_unique<db::Session>(tag + std::to_string(size));
    stru::CreateEmptyFolders(root + "/Data", root + "/Pri", session.get());
    session->SetNetFileDir(root);
    data = &session->AddDatabase("dbm_" + tag + std::to_string(size), root + "/Data");
  }
};

// The books of one size, made on first use.
// They go at exit before the storage layer's own statics (made while the first books were
// built, so destroyed before a static here would be).
template <class Books>
Books& BooksOf(int size) {
  static std::map<int, std::unique_ptr<Books>> books;
  auto& b = books[size];
  if (!b) {
    b = std::make_unique<Books>(size);
    static const bool freed = std::atexit([] { books.clear(); }) == 0;
    (void)freed;
  }
  return *b;
}

// Day d of the made-up books: 28 days a month, 12 months a year from year 100.
inline std::string DateOfDay(int d) {
  return Format("%4d%2.2d%2.2d", 100 + d / 336, 1 + (d / 28) % 12, 1 + d % 28);
}

// The same in SQL, for the day `day` (an SQL expression).
inline std::string SqlDateOfDay(const std::string& day) {
  return "printf('%4d%02d%02d', 100 + " + day + " / 336, 1 + (" + day + " / 28) % 12, 1 + " + day + " % 28)";
}

// Globals every voucher benchmark runs under: field names, rules on, a login, scripted dialogs.
inline void SetBenchGlobals() {
  AssignFieldNames();
  RulesOn = true;
  LoginId = "bench";
  ui::SetDialogs(std::make_unique<ui::ScriptedDialogs>());
}

}  // namespace bench
