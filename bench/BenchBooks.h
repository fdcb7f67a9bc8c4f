// Pieces the voucher-entry benchmarks share: a data folder of empty books in a temporary
// folder, one set of books per size kept for the whole run, the days of the made-up books as
// dates, and the program globals the rules read.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "data/AcDmUnit.h"
#include "data/DmUnit.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/PriDmUnit.h"
#include "foundation/BuiltinStru.h"
#include "foundation/Qln.h"
#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"
#include "platform/ui/Dialogs.h"

namespace bench {

// The program's four data modules on the start folder of the current folder, in the order
// the program entry makes them; the globals point at them.
inline void StartModules(std::unique_ptr<TBaseDm>& base, std::unique_ptr<TAcDm>& ac, std::unique_ptr<TDm>& dm,
                         std::unique_ptr<TPriDm>& pri) {
  base = std::make_unique<TBaseDm>();
  BaseDm = base.get();
  base->sn.SetActive(true);
  base->OpenDatabases();
  ac = std::make_unique<TAcDm>();
  AcDm = ac.get();
  dm = std::make_unique<TDm>();
  Dm = dm.get();
  pri = std::make_unique<TPriDm>();
  PriDm = pri.get();
}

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

// A church's chart written straight into Ano of pair ("1", "A"): groups 1 to 6, each with
// three second-level, twelve fourth-level and 36 sixth-level accounts (312 in all, 216 of
// them taking entries); groups 4 to 6 nominal. Leaf k (0 … 215) is LeafCode(k).
inline std::string LeafCode(int k) {
  const int g = 1 + k / 36, a = 1 + (k / 12) % 3, b = 1 + (k / 3) % 4, c = 1 + k % 3;
  return Format("%d%d%2.2d%2.2d", g, a, b, c);
}

inline void WriteChurchChart(db::Database& data) {
  const char* side[7] = {"", "借", "貸", "貸", "貸", "借", "借"};
  auto add = [&](const std::string& code, int g, bool leaf) {
    data.ExecDirect(
        "INSERT INTO Ano (CoNo, Tp, \"科目\", \"科目名稱\", \"虛實\", \"正項方\", \"可輸入\", \"期初金額\") "
        "VALUES ('1', 'A', ?1, ?2, ?3, ?4, ?5, ?6)",
        {code, "科目" + code, std::string(g >= 4 ? "0" : "1"), std::string(side[g]), std::string(leaf ? "1" : "0"),
         leaf && g <= 3 ? 1000.0 : 0.0});
  };
  for (int g = 1; g <= 6; ++g) {
    add(std::to_string(g), g, false);
    for (int a = 1; a <= 3; ++a) {
      add(Format("%d%d", g, a), g, false);
      for (int b = 1; b <= 4; ++b) {
        add(Format("%d%d%2.2d", g, a, b), g, false);
        for (int c = 1; c <= 3; ++c) add(Format("%d%d%2.2d%2.2d", g, a, b, c), g, true);
      }
    }
  }
  // The result and accumulated accounts are leaves of group 3.
  data.ExecDirect("INSERT INTO Co (CoNo, Co, ThisIoAcno, SumIoAcno) VALUES ('1', '青松教會', ?1, ?2)",
                  {LeafCode(72), LeafCode(73)});
}

// `entries` entries of the year 109 in balanced pairs, spread evenly over its 336 days
// (28 a month), on leaves chosen by a fixed stride; written in one set-based insert.
inline void WriteYearOfEntries(db::Database& data, int entries) {
  const std::string n = std::to_string(entries);
  const std::string day = "(i * 336 / " + n + ")";
  const std::string date = "printf('%4d%02d%02d', 109, 1 + " + day + " / 28, 1 + " + day + " % 28)";
  // Leaf of entry i: debits and credits walk the 216 leaves with different strides.
  std::string leaf = "CASE WHEN i % 2 = 0 THEN (i / 2 * 7) % 216 ELSE (i / 2 * 11 + 5) % 216 END";
  std::string code = "printf('%d%d%02d%02d', 1 + (" + leaf + ") / 36, 1 + ((" + leaf + ") / 12) % 3, 1 + ((" + leaf +
                     ") / 3) % 4, 1 + (" + leaf + ") % 3)";
  data.ExecDirect(
      "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < " + n +
      ") INSERT INTO AcChkr (CoNo, Tp, \"傳票日期\", \"傳票日張\", \"傳票項號\", \"傳票年月\", \"傳票月張\", \"科目\", "
      "\"金額\", \"借貸\", \"借方金額\", \"貸方金額\") SELECT '1', 'A', " + date + ", (i / 2) % 30000 + 1, i % 2 + 1, substr(" +
      date + ", 1, 6), (i / 2) % 30000 + 1, " + code + ", 100 + (i / 2) % 900, CASE WHEN i % 2 = 0 THEN '借' ELSE '貸' END, "
      "CASE WHEN i % 2 = 0 THEN 100 + (i / 2) % 900 ELSE 0 END, CASE WHEN i % 2 = 0 THEN 0 ELSE 100 + (i / 2) % 900 END FROM c");
}

// Globals every voucher benchmark runs under: field names, rules on, a login, scripted dialogs.
inline void SetBenchGlobals() {
  AssignFieldNames();
  RulesOn = true;
  LoginId = "bench";
  ui::SetDialogs(std::make_unique<ui::ScriptedDialogs>());
}

// The application object the windows need, on the offscreen platform unless told otherwise.
inline void EnsureApplication(const char* program) {
  if (qApp) return;
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static std::string name;
  name = program;
  static char* argv[] = {name.data(), nullptr};
  new QApplication(argc, argv);
}

// A start folder in root (empty books under Data and Pri, a Net folder, the settings file
// naming them, company 1 account set A) made the current folder; `settings` goes after the
// [Init] keys (e.g. "UpdatedVer=...\n"), `sections` after [Co].
inline void MakeStartFolder(const QTemporaryDir& dir, const std::string& tag, const std::string& settings,
                            const std::string& sections = {}) {
  const std::string root = dir.path().toStdString();
  {
    db::Session made(tag + "_make");
    stru::CreateEmptyFolders(root + "/Data", root + "/Pri", &made);
  }
  QDir().mkpath(QString::fromStdString(root + "/Net"));
  QDir::setCurrent(dir.path());
  std::ofstream(root + "/Quillon.ini") << "[Init]\nNetDir=" << root << "/Net\nPriDir=" << root << "/Pri\nDataDir=" << root
                                       << "/Data\n" << settings << "[Co]\nAcCono=1\nAcTp=A\n" << sections;
  TBaseDm::CurrentPrinterIndex = [] { return 0; };
}

}  // namespace bench
