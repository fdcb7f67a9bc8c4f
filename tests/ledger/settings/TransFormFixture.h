// The ledger window on a temporary settings file, Republic-of-China dates, scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/PaperSet.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "ledger/Trans.h"
#include "tests/fixtures/TestDialogs.h"

// Runs the ledger window against a settings file in a temporary folder. SetUp points the global
// settings at that file and sets date, rounding and range values, and TearDown puts the file name
// back and resets the values later tests could trip over. A test that prepares settings calls
// Write before Open, because Open loads them into a new window. Close saves and destroys the
// window, after which Read looks at the file through a registry object of its own.
struct TransFormTest : ::testing::Test {
  QTemporaryDir dir;
  std::string savedIni;
  std::unique_ptr<TestDialogs> dialogs = std::make_unique<TestDialogs>();
  std::unique_ptr<TTransForm> form;

  void SetUp() override {
    savedIni = IniFileName;
    IniFileName = dir.path().toStdString() + "/Quillon.ini";
    YmdType = "C";
    ufo.StartUp();
    RoundMnyd = 0;
    SetMoneyFormat(0);
    DateRangeOn = false;
    OutBin = 0;
  }
  void TearDown() override {
    // The window goes first, so that its destruction still finds the scripted dialogs and the
    // temporary settings file in place.
    form.reset();
    dialogs.reset();
    IniFileName = savedIni;
    DateRangeOn = false;
    RoundMnyd = 0;
    SetMoneyFormat(0);
    CustomYearStartMon.clear();
    CustomYearEndMon.clear();
  }

  // A new window created on the settings file as it stands (settings read as at creation).
  TTransForm& Open() {
    // Assignment alone would build the new window while the old one still lived.
    form.reset();
    form = std::make_unique<TTransForm>();
    form->LoadWindowSettings();
    return *form;
  }
  // The window closed: its settings written.
  void Close() {
    form->SaveWindowSettings();
    form.reset();
  }

  void Write(const std::string& section, const std::string& key, const std::string& value) {
    TMyRegistry ini(IniFileName);
    ini.Open();
    ini.WriteString(section, key, value);
    ini.Close();
  }
  // The default stands out from a key stored with an empty value.
  std::string Read(const std::string& section, const std::string& key, const std::string& def = "<none>") {
    TMyRegistry ini(IniFileName);
    ini.Open();
    std::string v = ini.ReadString(section, key, def);
    ini.Close();
    return v;
  }

  template <class T>
  T* Get(const char* name) {
    // Both the object name and the type must match; a mismatch gives null and a non-fatal failure,
    // so callers that use the result directly need the right pair.
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  std::string Text(const char* name) {
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    ADD_FAILURE() << "no edit or label " << name;
    return {};
  }
  void SetText(const char* name, const std::string& text) { Get<QLineEdit>(name)->setText(QString::fromStdString(text)); }
  bool Ticked(const char* name) { return Get<QCheckBox>(name)->isChecked(); }
  std::vector<std::string> Messages() { return (**dialogs).Messages(); }
  void ClearMessages() { (**dialogs).Clear(); }
};
