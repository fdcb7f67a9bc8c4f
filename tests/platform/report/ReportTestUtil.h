// Helpers shared by the report tests: temp folders, pdftotext read-back, model queries.
#pragma once

#include "platform/report/Report.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace report_test {

// Runs pdftotext with the given options; returns its output ("" on failure).
inline std::string PdfToText(const std::string& pdf, const QStringList& options = {QStringLiteral("-layout")}) {
  QProcess p;
  QStringList args = options;
  args << QString::fromStdString(pdf) << QStringLiteral("-");
  p.start(QStringLiteral("pdftotext"), args);
  if (!p.waitForFinished(30000)) return "";
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// The text of each page of a PDF (pdftotext separates pages by form feeds).
inline std::vector<std::string> PdfPages(const std::string& pdf) {
  std::string all = PdfToText(pdf);
  std::vector<std::string> pages;
  size_t start = 0;
  while (true) {
    size_t ff = all.find('\f', start);
    if (ff == std::string::npos) break;
    pages.push_back(all.substr(start, ff - start));
    start = ff + 1;
  }
  return pages;
}

// All texts of one page of the model, in placing order.
inline std::vector<std::string> TextsOf(const report::Page& page) {
  std::vector<std::string> out;
  for (auto* t : page.Texts()) out.push_back(t->text);
  return out;
}

inline bool Has(const std::vector<std::string>& texts, const std::string& t) {
  for (auto& s : texts)
    if (s == t) return true;
  return false;
}

// Top of the first text with that content on the page, or -1.
inline double TopOf(const report::Page& page, const std::string& text) {
  auto* t = page.FindText(text);
  return t ? t->box.y : -1;
}

}  // namespace report_test
