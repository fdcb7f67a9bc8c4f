// A start folder for the base data module: complete, empty Net, Data and Pri folders, a
// Quillon.ini written by the test, and the current folder moved there while it lives. The
// printer probe answers "printer 0" unless the test replaces it.
#pragma once

#include <QDir>
#include <QFile>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/BaseDmUnit.h"
#include "tests/fixtures/DataFolder.h"

class StartFolder {
 public:
  StartFolder() : previousDir_(QDir::currentPath()), previousProbe_(TBaseDm::CurrentPrinterIndex) {
    Dir = folders.Root;
    QDir::setCurrent(QString::fromStdString(Dir));
    TBaseDm::CurrentPrinterIndex = [] { return 0; };
  }
  ~StartFolder() {
    QDir::setCurrent(previousDir_);
    TBaseDm::CurrentPrinterIndex = previousProbe_;
  }
  StartFolder(const StartFolder&) = delete;
  StartFolder& operator=(const StartFolder&) = delete;

  // The [Init] lines naming the three folders.
  std::string FolderLines() const {
    return "NetDir=" + folders.NetDir + "\nPriDir=" + folders.PriDir + "\nDataDir=" + folders.DataDir + "\n";
  }
  // Writes Quillon.ini (UTF-8 is accepted on reading).
  void WriteIni(const std::string& text) const { std::ofstream(IniPath(), std::ios::binary) << text; }
  // [Init] with the folders and the extra lines.
  void WriteInit(const std::string& extraInitLines = "") const { WriteIni("[Init]\n" + FolderLines() + extraInitLines); }
  std::string IniPath() const { return Dir + "/Quillon.ini"; }

  DataFolder folders;
  std::string Dir;

 private:
  QString previousDir_;
  std::function<int()> previousProbe_;
};
