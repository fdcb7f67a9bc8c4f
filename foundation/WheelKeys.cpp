/*
 * An application-wide event filter swallows wheel events and sends a key press in their place;
 * InstallWheelToArrow creates it and gives the application object ownership.
 */
#include "foundation/WheelKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

class TWheelToArrow : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint d = wheel->angleDelta();
    // The horizontal turn counts only when y is 0.
    const int delta = d.y() != 0 ? d.y() : d.x();
    QWidget* target = QApplication::focusWidget();
    if (!target) target = qobject_cast<QWidget*>(watched);
    if (!target) return false;
    QKeyEvent key(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &key);
    return true;  // the wheel itself scrolls nothing more
  }
};

}  // namespace

void InstallWheelToArrow() {
  static TWheelToArrow* filter = nullptr;
  // Without an application nothing is remembered, so a later call can still install the filter.
  if (filter || !qApp) return;
  filter = new TWheelToArrow;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}
