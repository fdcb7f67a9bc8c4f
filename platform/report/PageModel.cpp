// Page model helpers and the one painter of a page.
#include "platform/report/PageModel.h"

#include "platform/report/TextMeasure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace report {

int MmToUnits(double mm) { return static_cast<int>(std::lround(mm * 3.78)); }
double UnitsToMm(double units) { return units / 3.78; }

Rect Rect::Intersected(const Rect& o) const {
  double l = std::max(x, o.x), t = std::max(y, o.y);
  double r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
  return Rect{l, t, std::max(0.0, r - l), std::max(0.0, b - t)};
}

std::vector<const TextItem*> Page::Texts() const {
  std::vector<const TextItem*> out;
  for (auto& it : items)
    if (auto* t = std::get_if<TextItem>(&it)) out.push_back(t);
  return out;
}

const TextItem* Page::FindText(const std::string& text) const {
  for (auto& it : items)
    if (auto* t = std::get_if<TextItem>(&it); t && t->text == text) return t;
  return nullptr;
}

const TextItem* Page::FindControl(const std::string& control) const {
  for (auto& it : items)
    if (auto* t = std::get_if<TextItem>(&it); t && t->control == control) return t;
  return nullptr;
}

namespace {
// Portrait width x height in mm.
std::pair<double, double> StandardSize(Paper::Kind k) {
  switch (k) {
    case Paper::Kind::A4: return {210, 297};
    case Paper::Kind::A5: return {148, 210};
    case Paper::Kind::Letter: return {215.9, 279.4};
    case Paper::Kind::B4: return {257, 364};  // JIS, as printer drivers name B4/B5
    case Paper::Kind::B5: return {182, 257};
    case Paper::Kind::Custom: break;
  }
  return {0, 0};
}
}  // namespace

double Paper::PageWidthMm() const {
  if (kind == Kind::Custom) return landscape ? lengthMm : widthMm;
  auto [w, h] = StandardSize(kind);
  return landscape ? h : w;
}

double Paper::PageHeightMm() const {
  if (kind == Kind::Custom) return landscape ? widthMm : lengthMm;
  auto [w, h] = StandardSize(kind);
  return landscape ? w : h;
}

namespace {
QPen MakePen(Rgb colour, double width, LineStyle style) {
  QPen pen{QColor::fromRgba(colour)};
  pen.setWidthF(width);
  pen.setStyle(style == LineStyle::Dot ? Qt::DotLine : Qt::SolidLine);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}
QRectF ToQ(const Rect& r) { return QRectF(r.x, r.y, r.w, r.h); }
}  // namespace

void PaintPage(QPainter& painter, const Page& page, double scale) {
  painter.save();
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Fonts are sized in points against the device's resolution, and the painter is scaled
  // as well: bring the point size back to 96 dpi so text comes out at its measured size.
  int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
  double pointScale = dpi > 0 ? 96.0 / dpi : 1.0;
  // Per font: the Qt font for this device and its metrics there.
  std::vector<std::pair<FontSpec, std::pair<QFont, QFontMetricsF>>> fonts;
  auto fontFor = [&](const FontSpec& spec) -> std::pair<QFont, QFontMetricsF>& {
    for (auto& f : fonts)
      if (f.first == spec) return f.second;
    QFont qf = ToQFont(spec, pointScale);
    fonts.emplace_back(spec, std::make_pair(qf, QFontMetricsF(qf, painter.device())));
    return fonts.back().second;
  };
  for (auto& it : page.items) {
    if (auto* t = std::get_if<TextItem>(&it)) {
      painter.setClipRect(ToQ(t->clip));
      auto& [qf, fm] = fontFor(t->font);
      painter.setFont(qf);
      painter.setPen(QColor::fromRgba(t->font.colour));
      QString s = QString::fromStdString(t->text);
      QPointF origin(t->box.x, t->box.y + Ascent(t->font));
      // The device may round advances differently from the layout: stretch the run to the
      // measured width so that alignment and clipping are what the model says.
      double dw = fm.horizontalAdvance(s);
      if (dw > 0 && std::fabs(dw - t->box.w) > 0.01) {
        painter.save();
        painter.translate(origin);
        painter.scale(t->box.w / dw, 1.0);
        painter.drawText(QPointF(0, 0), s);
        painter.restore();
      } else {
        painter.drawText(origin, s);
      }
    } else if (auto* l = std::get_if<LineItem>(&it)) {
      painter.setClipRect(ToQ(l->clip));
      painter.setPen(MakePen(l->colour, l->penWidth, l->style));
      painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
    } else if (auto* b = std::get_if<BoxItem>(&it)) {
      painter.setClipRect(ToQ(b->clip));
      painter.setPen(b->outline ? MakePen(b->pen, b->penWidth, b->style) : QPen(Qt::NoPen));
      painter.setBrush(b->filled ? QBrush(QColor::fromRgba(b->fill)) : QBrush(Qt::NoBrush));
      painter.drawRect(ToQ(b->box));
      painter.setBrush(Qt::NoBrush);
    } else if (auto* im = std::get_if<ImageItem>(&it)) {
      painter.setClipRect(ToQ(im->clip));
      if (im->image) painter.drawImage(ToQ(im->box), *im->image);
    }
  }
  painter.setClipping(false);
  painter.restore();
}

}  // namespace report
