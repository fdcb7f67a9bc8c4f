// The small builders the ledger window's pages share.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <string>

#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"

namespace transui {

inline QVBoxLayout* PageLayout(QWidget* page) {
  if (auto* lay = qobject_cast<QVBoxLayout*>(page->layout())) return lay;
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(4, 4, 4, 4);
  return lay;
}

inline QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  return s;
}

inline TsDbGrid* Grid(QWidget* parent, const char* name) {
  auto* g = new TsDbGrid(parent);
  g->setObjectName(name);
  return g;
}

inline TsEdit* Edit(QWidget* parent, const char* name, int width) {
  auto* e = new TsEdit(parent);
  e->setObjectName(name);
  e->setFixedWidth(width);
  return e;
}

inline QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// A page button; Enter in the page's edits runs their own handlers, never a button.
inline QPushButton* PageButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// An edit's text (empty for none).
inline std::string EdText(const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); }

}  // namespace transui
