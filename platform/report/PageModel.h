// The page model: what one run of a report lays out, page by page.
//
// Every position is in report units of 1/96 inch from the paper's top-left corner. The
// preview, the printer and PDF output all paint this model and nothing else, so what a
// test reads here is what comes out on paper.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class QPainter;

namespace report {

// Millimetres as stored in tables -> report units (× 3.78, rounded to a whole unit).
int MmToUnits(double mm);
double UnitsToMm(double units);

using Rgb = uint32_t;  // 0xAARRGGBB
inline constexpr Rgb kBlack = 0xFF000000u;
inline constexpr Rgb kWhite = 0xFFFFFFFFu;

enum class LineStyle { Solid, Dot };

// A font as the reports store it: name, size in points, styles, colour. Stored names
// (細明體, 新細明體, 標楷體, Arial) reach the installed fonts by substitution and are kept
// unchanged here, so they round-trip through the settings.
struct FontSpec {
  std::string name = "細明體";
  double size = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  Rgb colour = kBlack;
  bool operator==(const FontSpec&) const = default;
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  bool Intersects(const Rect& o) const { return x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom(); }
  Rect Intersected(const Rect& o) const;
};

// One line of text; box is the line's measured box (top-left, advance width, line height).
struct TextItem {
  Rect box;
  std::string text;
  FontSpec font;
  Rect clip;
  std::string control;  // objectName of the control that placed it
};
struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double penWidth = 1;
  LineStyle style = LineStyle::Solid;
  Rgb colour = kBlack;
  Rect clip;
};
struct BoxItem {
  Rect box;
  bool outline = true;
  double penWidth = 1;
  LineStyle style = LineStyle::Solid;
  Rgb pen = kBlack;
  bool filled = false;
  Rgb fill = kWhite;
  Rect clip;
};
struct ImageItem {
  Rect box;
  std::shared_ptr<const QImage> image;
  Rect clip;
  std::string control;
};
using Item = std::variant<TextItem, LineItem, BoxItem, ImageItem>;

struct Page {
  std::vector<Item> items;
  // Texts of the page in placing order.
  std::vector<const TextItem*> Texts() const;
  // The first text item whose text equals text, or nullptr.
  const TextItem* FindText(const std::string& text) const;
  // The first text item placed by the named control, or nullptr.
  const TextItem* FindControl(const std::string& control) const;
};

// The paper the model was laid out for; the printer and PDF writer get the same.
struct Paper {
  enum class Kind { A4, A5, Letter, B4, B5, Custom };
  Kind kind = Kind::A4;
  bool landscape = false;
  double lengthMm = 0;  // custom only: the page's height
  double widthMm = 0;   // custom only: the page's width
  // Page size in millimetres after orientation (width, height).
  double PageWidthMm() const;
  double PageHeightMm() const;
  bool operator==(const Paper&) const = default;
};

struct PageModel {
  Paper paper;
  int pageWidth = 0;   // units
  int pageHeight = 0;  // units
  std::vector<Page> pages;
};

// Paints one page with the painter's origin at the paper's top-left corner; scale is
// device pixels per report unit.
void PaintPage(QPainter& painter, const Page& page, double scale);

}  // namespace report
