/*
 * Blocks input to one window while a long job runs, and restores its state on destruction. A
 * file-level pointer marks the running guard; the constructor claims it and installs an
 * application-wide event filter. Progress calls then run the event loop while the filter drops the
 * window's input.
 */
#include "foundation/JobGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "foundation/Util_Fun.h"

namespace {
// A plain pointer without a lock: guards belong on the GUI thread, as their widget calls do.
TJobGuard* running = nullptr;
}

TJobGuard::TJobGuard(QWidget* window, const std::string& name) : window_(window), name_(name) {
  // A refused guard keeps started_ false, and the destructor tests it, so it cannot undo the
  // running guard's state.
  if (running || !window) return;
  started_ = true;
  running = this;
  savedCaption_ = window->windowTitle();
  savedRulesOn_ = RulesOn;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  qApp->installEventFilter(this);
}

TJobGuard::~TJobGuard() {
  if (!started_) return;
  qApp->removeEventFilter(this);
  // running is cleared only at the end, so Busy stays true during these steps.
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    try {
      (*it)();
    } catch (...) {
      // The other steps still run; the job's own error is what the caller reports.
    }
  }
  RulesOn = savedRulesOn_;
  // window_ turns null if the window was destroyed while events were processed.
  if (window_) window_->setWindowTitle(savedCaption_);
  QApplication::restoreOverrideCursor();
  running = nullptr;
}

bool TJobGuard::Busy() { return running != nullptr; }

void TJobGuard::Progress(const std::string& text) {
  if (!started_) return;
  // Texts inside the interval are dropped: of calls at 0, 150 and 230 ms, the second is not shown.
  if (refreshed_ && sinceRefresh_.elapsed() < kRefreshMs) return;
  refreshed_ = true;
  sinceRefresh_.start();
  if (window_) window_->setWindowTitle(QString::fromStdString(name_ + "  " + text));
  QCoreApplication::processEvents();
}

void TJobGuard::Step(long done, long total) {
  if (!started_) return;
  // Tested here too, to avoid building the text for every row.
  if (refreshed_ && sinceRefresh_.elapsed() < kRefreshMs) return;
  Progress(std::to_string(done) + " / " + std::to_string(total));
}

void TJobGuard::OnExit(std::function<void()> undo) {
  if (started_) undo_.push_back(std::move(undo));
}

QString TJobGuard::Caption() const { return window_ ? window_->windowTitle() : QString(); }

bool TJobGuard::Guarded(QObject* watched) const {
  auto* w = qobject_cast<QWidget*>(watched);
  // isAncestorOf stops at window borders, so a separate dialog still takes input.
  return w && window_ && (w == window_ || window_->isAncestorOf(w));
}

bool TJobGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
      if (Guarded(watched)) {
        event->ignore();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
