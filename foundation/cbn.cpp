/*
 * Enter and leave events only flip spot_ and call Repaint, which derives palette and font from
 * that flag and the four public values.
 */
#include "foundation/cbn.h"

#include <QEnterEvent>

#include "foundation/Util_Fun.h"

namespace {
// Blue is the high byte of a colour number.
constexpr int kBlue = 0xFF0000;
}

TCbn::TCbn(QWidget* parent) : TCbn(QString(), parent) {}

TCbn::TCbn(const QString& caption, QWidget* parent) : QToolButton(parent) {
  setText(caption);
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  NormColor = ColorToNumber(palette().color(QPalette::ButtonText));
  SpotColor = kBlue;
  // A font sized in pixels reports a point size of -1, so 9 is used.
  NormFontSize = font().pointSize() > 0 ? font().pointSize() : 9;
  SpotFontSize = NormFontSize + 1;
  Repaint();
}

void TCbn::Repaint() {
  QPalette p = palette();
  p.setColor(QPalette::ButtonText, ColorFromNumber(spot_ ? SpotColor : NormColor));
  setPalette(p);
  QFont f = font();
  f.setPointSize(spot_ ? SpotFontSize : NormFontSize);
  setFont(f);
  update();
}

void TCbn::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  spot_ = true;
  Repaint();
}

void TCbn::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  spot_ = false;
  Repaint();
}
