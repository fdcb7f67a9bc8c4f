// Page controls of the large work windows: named pages added to a tab control, a page
// control filling a page, and a page found by name in any of a window's page controls.
#pragma once

#include <initializer_list>

class QTabWidget;
class QWidget;

struct TPageDef {
  const char* name;     // objectName
  const char* caption;  // tab text (UTF-8)
};

void AddTabPages(QTabWidget* pgc, std::initializer_list<TPageDef> pages);
// A page control named name filling page (margins 2).
QTabWidget* AddSubTabs(QWidget* page, const char* name);
// The page of any page control below window by name; null when unknown.
QWidget* FindTabPage(const QWidget* window, const char* name);
