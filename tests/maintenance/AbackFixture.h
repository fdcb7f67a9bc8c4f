// The backup window's test fixture: a start folder with complete Data and Pri folders, the
// program's folder globals on it, a scripted dialog service and a fixed clock (Wednesday
// 24 June 2020, 14:05:33).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "maintenance/Aback.h"
#include "tests/fixtures/StartFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a result of "" does not prove that the
// file exists.
inline std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Passing the error code turns a missing folder into an empty set instead of an exception.
// Sub-folders are named beside the files but not entered.
inline std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> s;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec)) s.insert(e.path().filename().string());
  return s;
}

// A missing child fails the test without ending it: the null pointer is still returned, and a
// caller that dereferences it crashes.
template <typename W>
W* Find(QWidget* form, const char* name) {
  W* w = form->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

class AbackFixture : public ::testing::Test {
 protected:
  // The globals are saved by position, so the order here and the indexes in TearDown must change
  // together.
  void SetUp() override {
    saved_ = {NetDir, DataDir, PriDir, StartDir, YmdType, YmdStyle, YmdSep};
    NetDir = start.folders.NetDir;
    DataDir = start.folders.DataDir;
    PriDir = start.folders.PriDir;
    StartDir = start.Dir;
    YmdType = "C";
    YmdStyle = "C";
    YmdSep = "";
    SetUtilClock([] { return QDateTime(QDate(2020, 6, 24), QTime(14, 5, 33)); });  // a Wednesday
    std::ofstream(fs::path(DataDir) / "DataStru.txt") << "object Table: Ac\n";
  }
  void TearDown() override {
    SetUtilClock(nullptr);
    NetDir = saved_[0], DataDir = saved_[1], PriDir = saved_[2], StartDir = saved_[3];
    YmdType = saved_[4], YmdStyle = saved_[5], YmdSep = saved_[6];
  }
  // Replaces the whole file, so keys from an earlier call are lost. Call it before constructing
  // the window, whose constructor reads the settings.
  void WriteAback(const std::string& text) { std::ofstream(start.Dir + "/Aback.ini") << "[Init]\n" << text; }
  std::unique_ptr<TAbackForm> Show(const std::string& mode = "Maintain") {
    auto f = std::make_unique<TAbackForm>();
    f->RunMode = mode;
    f->show();
    QApplication::processEvents();
    return f;
  }
  fs::path Root() const { return start.folders.Root; }

  StartFolder start;
  TestDialogs dlg;
  std::vector<std::string> saved_;
};

