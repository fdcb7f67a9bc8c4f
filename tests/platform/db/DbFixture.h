// A temporary data folder with its own session and database, and a small voucher-line table.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/Db.h"

namespace dbtest {

inline std::string MakeTempDir() {
  char tmpl[] = "/tmp/quillon-db-XXXXXX";
  char* p = mkdtemp(tmpl);
  if (!p) throw std::runtime_error("mkdtemp failed");
  return p;
}

// Lines keyed by (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號), with secondary indexes.
inline db::TableDef LinesDef(const std::string& name = "IoChkr") {
  db::TableDef d;
  d.name = name;
  d.fields = {
      db::ParseFieldType("CoNo", "A3"),      db::ParseFieldType("Tp", "A2"),
      db::ParseFieldType("憑單日期", "A8"),  db::ParseFieldType("憑單日張", "S"),
      db::ParseFieldType("憑單項號", "S"),   db::ParseFieldType("科目", "A20"),
      db::ParseFieldType("摘要", "A20"),     db::ParseFieldType("金額", "$"),
  };
  d.indexes = {
      {"", {"CoNo", "Tp", "憑單日期", "憑單日張", "憑單項號"}, true, true, false, false},
      {"AcNo", {"CoNo", "Tp", "科目"}, false, false, false, false},
      {"Note", {"摘要"}, false, false, true, true},
  };
  return d;
}

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    session_ = std::make_unique<db::Session>("test");
    session_->SetNetFileDir(dir_);
    db_ = &session_->AddDatabase("data", dir_);
  }
  void TearDown() override {
    session_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Appends a line row through a fresh cursor.
  void AddLine(const std::string& date, int dayNo, int item, const std::string& acno,
               const std::string& note = "", double amount = 0, const std::string& co = "1") {
    db::Table t(*db_, "IoChkr.DB");
    t.Open();
    t.Append();
    t.FieldByName("CoNo").SetAsString(co);
    t.FieldByName("Tp").SetAsString("A");
    t.FieldByName("憑單日期").SetAsString(date);
    t.FieldByName("憑單日張").SetAsInteger(dayNo);
    t.FieldByName("憑單項號").SetAsInteger(item);
    t.FieldByName("科目").SetAsString(acno);
    t.FieldByName("摘要").SetAsString(note);
    t.FieldByName("金額").SetAsFloat(amount);
    t.Post();
  }
  // Keys of the rows as the cursor walks them from its current row: "date/day/item".
  static std::string Walk(db::Table& t) {
    std::string out;
    for (t.First(); !t.Eof(); t.Next()) {
      if (!out.empty()) out += " ";
      out += t.FieldByName("憑單日期").AsString() + "/" + t.FieldByName("憑單日張").AsString() + "/" +
             t.FieldByName("憑單項號").AsString();
    }
    return out;
  }

  std::string dir_;
  std::unique_ptr<db::Session> session_;
  db::Database* db_ = nullptr;
};

}  // namespace dbtest
