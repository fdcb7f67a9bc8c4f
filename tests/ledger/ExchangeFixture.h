// The ledger window's data-exchange tools on a real start folder.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>
#include <sstream>

#include "tests/fixtures/LayoutCheck.h"
#include "tests/ledger/TransFixture.h"

class ExchangeTest : public TransTest {
 protected:
  // More [Init] lines of the start folder's settings.
  virtual std::string InitLines() { return ""; }
  void SetUp() override {
    Start(InitLines());
    AddCompany("1", "青松");
    MakeWindow();
    Show();
  }
  // Brings 維護 › 工具 › the exchange page name to the front.
  QWidget* ShowTool(const char* name) {
    trans->Pgc->setCurrentWidget(trans->Page("WkTs"));
    trans->WkPgc->setCurrentWidget(trans->Page("ToolsTs"));
    trans->ExchangePgc->setCurrentWidget(trans->Page(name));
    QApplication::processEvents();
    return trans->Page(name);
  }
  template <class W>
  W* Find(const char* name) {
    auto* w = trans->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Layout(const char* page, const char* shot) {
    const auto problems = CheckPageLayout(ShowTool(page), shot);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};
