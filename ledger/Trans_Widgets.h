// The small builders the ledger window's pages share.
#pragma once

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"

#include <functional>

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

// A button of the window's pages. Not an auto-default one: Enter in an edit of the page
// runs the edit's handler and must not also click the button last pressed.
inline QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Runs a handler for the events of one control; true from it eats the event.
class EventHook : public QObject {
 public:
  EventHook(QObject* target, std::function<bool(QEvent*)> f) : QObject(target), f_(std::move(f)) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override { return f_(e); }

 private:
  std::function<bool(QEvent*)> f_;
};

// A column at least as wide as its title in the title's font, so no title is cut.
inline void FitTitle(TsDbColumn& c) {
  const QFontMetrics fm(c.TitleFont.ToQFont());
  c.Width = std::max(c.Width, fm.horizontalAdvance(QString::fromStdString(c.TitleCaption)) + 10);
}

// Grid columns from (field, title) pairs; an empty title shows the field name. A date column
// is wide enough for a whole date.
inline std::vector<TsDbColumn> Columns(std::initializer_list<std::pair<std::string, std::string>> list) {
  std::vector<TsDbColumn> out;
  for (const auto& [field, title] : list) {
    TsDbColumn c;
    c.FieldName = field;
    c.TitleCaption = title.empty() ? field : title;
    const bool date = field.find("日期") != std::string::npos || (field.size() > 4 && field.ends_with("Date"));
    if (date) c.Width = 80;
    FitTitle(c);
    out.push_back(c);
  }
  return out;
}

// Runs handler with the key of every key press in w before w sees it (Enter as Return).
class KeyPressHook : public QObject {
 public:
  KeyPressHook(QWidget* w, std::function<void(int)> handler) : QObject(w), handler_(std::move(handler)) {
    w->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      handler_(key == Qt::Key_Enter ? Qt::Key_Return : key);
    }
    return false;
  }

 private:
  std::function<void(int)> handler_;
};

inline void OnKeyPress(QWidget* w, std::function<void(int)> handler) { new KeyPressHook(w, std::move(handler)); }

inline QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption) {
  return Button(parent, name, caption);
}
inline QPushButton* PageButton(QWidget* parent, const char* name, const char* caption) {
  return Button(parent, name, caption);
}
// An edit's text (empty for none).
inline std::string EdText(const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); }

// The tools page's sub-page of that name, the sub-page control made on first use.
inline QWidget* ToolsSubPage(QWidget* tools, const char* name, const char* caption) {
  auto* pgc = tools->findChild<QTabWidget*>("ToolsPgc");
  if (!pgc) {
    pgc = new QTabWidget(tools);
    pgc->setObjectName("ToolsPgc");
    PageLayout(tools)->addWidget(pgc);
  }
  auto* page = new QWidget;
  page->setObjectName(name);
  pgc->addTab(page, QString::fromUtf8(caption));
  return page;
}

// A field of the current row by name: its text, its whole number as text, its number; blank
// or 0 when the dataset has no such field.
inline std::string FieldStr(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}
inline std::string FieldInt(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return std::to_string(f ? f->AsInteger() : 0);
}
inline double FieldNum(db::DataSet& ds, const std::string& field) {
  db::Field* f = ds.FindField(field);
  return f ? f->AsFloat() : 0;
}

}  // namespace transui
