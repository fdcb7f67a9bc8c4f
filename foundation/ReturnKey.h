// Return (or Enter) in a control runs a handler instead of reaching the control: the find and
// number edits of the pages that look a row up on Enter.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include <functional>

class TReturnKey : public QObject {
 public:
  TReturnKey(QWidget* target, std::function<void()> run) : QObject(target), run_(std::move(run)) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    run_();
    return true;
  }

 private:
  std::function<void()> run_;
};

// Installs the hook on target; it lives as long as target.
inline void OnReturn(QWidget* target, std::function<void()> run) { new TReturnKey(target, std::move(run)); }
