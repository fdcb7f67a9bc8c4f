// Controls, bands and the layout run of a report.
#include "platform/report/Report.h"

#include "platform/report/TextMeasure.h"

#include "platform/codec/Big5.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>
#include <stdexcept>

namespace report {

// ---------------------------------------------------------------- controls

Control::Control(std::string name, int left, int top, int width, int height)
    : name(std::move(name)), left(left), top(top), width(width), height(height) {}

// A font of its own wins; without one the control must already belong to a band, since the parent
// is used here unchecked.
const FontSpec& TextControl::EffectiveFont() const {
  if (font) return *font;
  return Parent()->Owner().font;
}

FontSpec& TextControl::Font() {
  // The report's font is copied on the first call, so later changes to it no longer reach this
  // control. A control without a band gets the default font instead.
  if (!font) font = Parent() ? Parent()->Owner().font : FontSpec{};
  return *font;
}

namespace {

// The part of a line that starts inside [clipL, clipR): characters that begin right of
// the clip or end left of it are dropped, so no clipped-away text reaches the output.
std::string CutToClip(const std::string& text, const FontSpec& f, double x, double clipL, double clipR, double& newX) {
  // Example: characters 10 wide from x = 0 and a clip of 15 to 32 give characters two to four,
  // with newX = 10. A character that straddles an edge is kept whole; the item's clip rectangle
  // marks where it is cut.
  std::string out, prefix;
  newX = x;
  size_t pos = 0;
  double startX = x;
  bool started = false;
  while (pos < text.size()) {
    size_t s = pos;
    codec::NextCodePoint(text, pos);
    prefix.append(text, s, pos - s);
    // The width is measured over the whole prefix and not added up character by character, so
    // positions agree with how TextWidth sees the running text.
    double endX = x + TextWidth(prefix, f);
    double charStart = startX;
    startX = endX;
    if (endX <= clipL + 0.01) continue;
    if (charStart >= clipR - 0.01) break;
    if (!started) {
      started = true;
      newX = charStart;
    }
    out.append(text, s, pos - s);
  }
  return out;
}

}  // namespace

void TextControl::Place(PlaceContext& ctx) {
  // onPrint works on this local copy, so its changes last for this placing only. It runs before
  // font, size and alignment are read, so it may change those too.
  std::string text = Text();
  if (onPrint) onPrint(*this, text);
  const FontSpec& f = EffectiveFont();
  std::vector<std::string> lines;
  if (wordWrap && width > 0) {
    lines = WrapText(text, f, width);
  } else {
    size_t start = 0;
    // Splitting yields at least one line, even for an empty text, and a trailing newline adds an
    // empty last line. Both count towards the height when the control's height is 0.
    while (true) {
      size_t nl = text.find('\n', start);
      std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(std::move(l));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  const double lh = LineHeight(f);
  std::vector<double> widths;
  double maxW = 0;
  for (auto& l : lines) {
    widths.push_back(TextWidth(l, f));
    maxW = std::max(maxW, widths.back());
  }
  double w = width, x0 = left;
  // Example for right alignment: left 10, width 100 and text 60 wide give x0 = 50, so the right
  // edge stays at 110.
  if (autoSize) {
    w = maxW;
    if (alignment == Align::Right) x0 = left + width - w;
    else if (alignment == Align::Center) x0 = left + (width - w) / 2;
  }
  const double h = height > 0 ? height : lh * static_cast<double>(lines.size());
  Rect ctl{ctx.x + x0, ctx.y + top, w, h};
  Rect clip = ctl.Intersected(ctx.clip);
  // A control wholly outside its band adds nothing, not even its background, although onPrint has
  // already been called for it.
  if (clip.w <= 0 || clip.h <= 0) return;
  if (!transparent) {
    BoxItem b;
    b.box = ctl;
    b.outline = false;
    b.filled = true;
    b.fill = background;
    b.clip = clip;
    ctx.page->items.emplace_back(std::move(b));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line needs no item, but i still advances, so the lines below keep their vertical
    // place.
    if (lines[i].empty()) continue;
    double lx = ctl.x;
    if (alignment == Align::Right) lx = ctl.Right() - widths[i];
    else if (alignment == Align::Center) lx = ctl.x + (w - widths[i]) / 2;
    TextItem t;
    t.box = Rect{lx, ctl.y + lh * static_cast<double>(i), widths[i], lh};
    if (!t.box.Intersects(clip)) continue;
    t.text = lines[i];
    // Text wider than its control sticks out on the right, on the left or on both sides, depending
    // on the alignment. What remains after the cut gets a new start and width, so the box fits the
    // kept characters.
    if (t.box.x < clip.x - 0.01 || t.box.Right() > clip.Right() + 0.01) {
      double nx;
      t.text = CutToClip(lines[i], f, t.box.x, clip.x, clip.Right(), nx);
      if (t.text.empty()) continue;
      t.box.x = nx;
      t.box.w = TextWidth(t.text, f);
    }
    t.font = f;
    t.clip = clip;
    t.control = name;
    ctx.page->items.emplace_back(std::move(t));
  }
}

std::string DbText::Text() const { return dataSet ? dataSet->FieldText(dataField) : std::string(); }

std::string SumText::Text() const { return FormatMask(sum_, mask); }

std::string SysData::Text() const {
  const Report& r = Parent()->Owner();
  // The time is fixed once at the start of the run, so pages laid out minutes apart still show the
  // same one.
  QDateTime t = r.PrintTime();
  switch (kind) {
    case Kind::PageNumber: return prefix + std::to_string(r.PageNumber());
    case Kind::DateTime: return prefix + t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toStdString();
    case Kind::Date: return prefix + t.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
    case Kind::Time: return prefix + t.toString(QStringLiteral("HH:mm:ss")).toStdString();
  }
  return prefix;
}

std::string Memo::Text() const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The newline is what TextControl::Place splits on when wordWrap is off, so an empty entry in
    // lines shows as a blank line.
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

void Shape::Place(PlaceContext& ctx) {
  Rect r{ctx.x + left, ctx.y + top, static_cast<double>(width), static_cast<double>(height)};
  auto line = [&](double x1, double y1, double x2, double y2) {
    // Shapes carry the band's rectangle as their clip and are added without testing whether they
    // lie inside it.
    LineItem l{x1, y1, x2, y2, penWidth, style, colour, ctx.clip};
    ctx.page->items.emplace_back(l);
  };
  switch (kind) {
    case Kind::HorLine: line(r.x, r.y + r.h / 2, r.Right(), r.y + r.h / 2); break;
    case Kind::VertLine: line(r.x + r.w / 2, r.y, r.x + r.w / 2, r.Bottom()); break;
    case Kind::TopAndBottom:
      line(r.x, r.y, r.Right(), r.y);
      line(r.x, r.Bottom(), r.Right(), r.Bottom());
      break;
    case Kind::RightAndLeft:
      line(r.x, r.y, r.x, r.Bottom());
      line(r.Right(), r.y, r.Right(), r.Bottom());
      break;
    case Kind::Rectangle: {
      BoxItem b;
      b.box = r;
      b.penWidth = penWidth;
      b.style = style;
      b.pen = colour;
      b.filled = filled;
      b.fill = fill;
      b.clip = ctx.clip;
      ctx.page->items.emplace_back(std::move(b));
      break;
    }
  }
}

void Image::Place(PlaceContext& ctx) {
  if (fileName.empty()) return;
  std::shared_ptr<const QImage> img;
  // Pictures are kept per run under their file name, so a logo on every page is read once and its
  // items share one image. Failed loads are not kept, so a missing file is looked for again at the
  // next placing.
  if (ctx.images) {
    auto it = ctx.images->find(fileName);
    if (it != ctx.images->end()) img = it->second;
  }
  if (!img) {
    QString path = QString::fromStdString(fileName);
    if (!QFileInfo(path).isFile()) return;
    QImageReader reader(path);
    QImage loaded = reader.read();
    if (loaded.isNull()) return;
    img = std::make_shared<const QImage>(std::move(loaded));
    if (ctx.images) (*ctx.images)[fileName] = img;
  }
  Rect box{ctx.x + left, ctx.y + top, static_cast<double>(width), static_cast<double>(height)};
  if (!stretch) {
    // Natural size at 96 dpi, from the top-left corner.
    box.w = img->width();
    box.h = img->height();
  }
  ImageItem it;
  it.box = box;
  it.image = img;
  it.clip = box.Intersected(ctx.clip);
  it.control = name;
  if (it.clip.w > 0 && it.clip.h > 0) ctx.page->items.emplace_back(std::move(it));
}

std::string FormatMask(double value, const std::string& mask) {
  if (!std::isfinite(value)) return "";
  if (mask.empty()) {
    std::string s = QString::number(value, 'g', 15).toStdString();
    // Negative zero would otherwise show its sign.
    return s == "-0" ? "0" : s;
  }
  size_t dot = mask.find('.');
  std::string intPart = mask.substr(0, dot);
  int maxDec = 0, minDec = 0;
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < mask.size(); ++i) {
      if (mask[i] == '0') {
        ++maxDec;
        // A '0' also makes the places before it mandatory: ".0#" keeps one to two decimals, ".#0"
        // keeps exactly two.
        minDec = maxDec;
      } else if (mask[i] == '#') {
        ++maxDec;
      }
    }
  bool thousands = intPart.find(',') != std::string::npos;
  double scale = std::pow(10.0, maxDec);
  // Rounding happens on the scaled absolute value, and the digits are then split as text. 1234.5
  // with "#,##0.00" becomes 123450, then "1234" and "50", and finally "1,234.50".
  double scaled = std::round(std::fabs(value) * scale);  // half away from zero
  // Leading zeros are added until at least one digit is left for the integer part: 0.05 with two
  // decimals gives "5", padded to "005", which splits into "0" and "05".
  std::string digits = QString::number(scaled, 'f', 0).toStdString();
  while (static_cast<int>(digits.size()) <= maxDec) digits.insert(digits.begin(), '0');
  std::string ip = digits.substr(0, digits.size() - maxDec), fp = digits.substr(digits.size() - maxDec);
  while (static_cast<int>(fp.size()) > minDec && fp.back() == '0') fp.pop_back();
  // Commas go in from the right, so an insertion does not shift the positions still to come:
  // "1234567" becomes "1234,567", then "1,234,567".
  if (thousands)
    for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3) ip.insert(static_cast<size_t>(i), ",");
  // The sign depends on the rounded value, so -0.001 with ",0" prints "0" and not "-0".
  std::string out = (value < 0 && scaled != 0) ? "-" : "";
  out += ip;
  if (!fp.empty()) out += "." + fp;
  return out;
}

// ---------------------------------------------------------------- bands

Band::Band(Report& owner, BandKind kind, std::string name, int height)
    : name(std::move(name)), height(height), owner_(owner), kind_(kind) {}

void Band::Adopt(std::unique_ptr<Control> c) {
  // The back pointer gives the control access to the report's font, page number and time, so it
  // must be set before the control is placed.
  c->band_ = this;
  controls_.push_back(std::move(c));
}

Control* Band::Find(const std::string& n) const {
  // With duplicate names the control added first is found.
  for (auto& c : controls_)
    if (c->name == n) return c.get();
  return nullptr;
}

// ---------------------------------------------------------------- report

Report::Report(std::string name) : name(std::move(name)) {}
Report::~Report() = default;

int Report::PageWidth() const { return MmToUnits(paper_.PageWidthMm()); }
int Report::PageHeight() const { return MmToUnits(paper_.PageHeightMm()); }

void Report::SetMarginsMm(double top, double bottom, double left, double right) {
  topMargin = MmToUnits(top);
  bottomMargin = MmToUnits(bottom);
  leftMargin = MmToUnits(left);
  rightMargin = MmToUnits(right);
}

Band& Report::AddBand(BandKind kind, const std::string& n, int height) {
  // Bands are held by pointer, so references handed out earlier stay valid when the vector grows.
  bands_.push_back(std::make_unique<Band>(*this, kind, n, height));
  return *bands_.back();
}

Band& Report::AddGroupFooter(Band& header, const std::string& n, int height) {
  Band& f = AddBand(BandKind::GroupFooter, n, height);
  // A run reaches group footers through this link alone. A second footer for the same header takes
  // the place of the first in printing.
  header.footer = &f;
  return f;
}

Band& Report::AddSubDetail(const std::string& n, int height, Band* master) {
  Band& s = AddBand(BandKind::SubDetail, n, height);
  s.master = master;
  return s;
}

Band* Report::FindBand(const std::string& n) const {
  for (auto& b : bands_)
    if (b->name == n) return b.get();
  return nullptr;
}

Band* Report::BandOf(BandKind kind) const {
  for (auto& b : bands_)
    if (b->Kind() == kind) return b.get();
  return nullptr;
}

// The state of one run.
struct Report::Run_ {
  Report& r;
  PageModel& m;
  Band* title = nullptr;
  Band* pageHeader = nullptr;
  Band* columnHeader = nullptr;
  Band* detail = nullptr;
  Band* summary = nullptr;
  Band* pageFooter = nullptr;
  // The index is the group level, 0 being the outermost; groupFields runs parallel to it.
  std::vector<Band*> groups;
  std::vector<std::vector<std::string>> groupFields;  // split once per run
  std::vector<Band*> subs;
  std::vector<SumText*> sums;
  std::map<std::string, std::shared_ptr<const QImage>> images;

  bool pageOpen = false;
  bool bodyPlaced = false;  // a band other than the page's opening bands is on the page
  int fixedDepth = 0;       // placing a page header, title, column header or footer
  double y = 0;
  double bottomLimit = 0;
  int col = 0;
  // The row of detail columns being filled: its top, and the height of its tallest band so far.
  double rowTop = 0, rowHeight = 0;
  bool headerPlaced = false;
  // The range of the page header's items on the current page, kept so that EndPage can take them
  // out again on the last page.
  size_t headerBegin = 0, headerEnd = 0;
  long rows = 0;

  // The first band of each single kind is used and later ones are ignored. Group headers and
  // sub-details are collected in the order added.
  Run_(Report& rep, PageModel& model) : r(rep), m(model) {
    for (auto& b : r.bands_) {
      switch (b->Kind()) {
        case BandKind::Title: if (!title) title = b.get(); break;
        case BandKind::PageHeader: if (!pageHeader) pageHeader = b.get(); break;
        case BandKind::ColumnHeader: if (!columnHeader) columnHeader = b.get(); break;
        case BandKind::Detail: if (!detail) detail = b.get(); break;
        case BandKind::Summary: if (!summary) summary = b.get(); break;
        case BandKind::PageFooter: if (!pageFooter) pageFooter = b.get(); break;
        case BandKind::GroupHeader:
          groups.push_back(b.get());
          groupFields.push_back(SplitFieldList(b->groupFields));
          break;
        case BandKind::SubDetail: subs.push_back(b.get()); break;
        case BandKind::GroupFooter: break;
      }
      for (auto& c : b->Controls())
        if (auto* s = dynamic_cast<SumText*>(c.get())) {
          s->Reset();
          sums.push_back(s);
        }
    }
  }

  double PrintableWidth() const { return r.BandWidth(); }

  void Emit(Band& b, double x, double top, double w) {
    // The band's height is read here, after its before-print, so a height set in that callback
    // counts. A page must already be open.
    PlaceContext ctx{&r, &m.pages.back(), x, top, Rect{x, top, w, static_cast<double>(b.height)}, &images};
    if (!b.transparent) {
      BoxItem bg;
      bg.box = ctx.clip;
      bg.outline = false;
      bg.filled = true;
      bg.fill = b.colour;
      bg.clip = ctx.clip;
      ctx.page->items.emplace_back(std::move(bg));
    }
    for (auto& c : b.Controls())
      if (c->visible) c->Place(ctx);
    const Frame& f = b.frame;
    if (f.top || f.bottom || f.left || f.right) {
      double fw = f.width;
      // A line along the band's edge lies half outside the band, so the clip is widened by the pen
      // width on every side to keep the full stroke.
      Rect fc{x - fw, top - fw, w + 2 * fw, b.height + 2 * fw};
      auto line = [&](double x1, double y1, double x2, double y2) {
        ctx.page->items.emplace_back(LineItem{x1, y1, x2, y2, fw, f.style, f.colour, fc});
      };
      double rgt = x + w, bot = top + b.height;
      if (f.top) line(x, top, rgt, top);
      if (f.bottom) line(x, bot, rgt, bot);
      if (f.left) line(x, top, x, bot);
      if (f.right) line(rgt, top, rgt, bot);
    }
  }

  // Called once the band's items are on the page, while its row is still current. The sums shown
  // on the band are therefore those from before this call: after details of 10, 20 and 5 a group
  // footer shows 35 and is then set back to 0. A suppressed band does not get here and adds
  // nothing.
  void AfterPrinted(Band& b) {
    for (auto* s : sums) {
      Band* master = s->master ? s->master : detail;
      if (master != &b) continue;
      double v = 0;
      if (s->value) {
        v = s->value();
      } else if (const DataSource* ds = s->dataSet ? s->dataSet : r.dataSet) {
        v = ds->FieldValue(s->dataField);
      }
      s->Add(v);
    }
    for (auto* s : sums)
      if (s->Parent() == &b && s->resetAfterPrint) s->Reset();
  }

  // Page header, title, column header: placed at y without page breaks.
  void PlaceOpening(Band& b) {
    if (!b.enabled) return;
    // While the depth is above zero NewPage does nothing; otherwise a callback of an opening band
    // could end the page that is just being set up.
    ++fixedDepth;
    bool print = true;
    if (b.beforePrint) b.beforePrint(b, print);
    if (print) {
      Emit(b, r.leftMargin, y, PrintableWidth());
      y += b.height;
      AfterPrinted(b);
    }
    if (b.afterPrint) b.afterPrint(b, print);
    --fixedDepth;
  }

  void StartPage() {
    // The number goes up before the opening bands are placed, so a page number in the header is
    // already the new one.
    ++r.pageNo_;
    m.pages.emplace_back();
    if (Report::PageStarted) Report::PageStarted(static_cast<int>(m.pages.size()));
    pageOpen = true;
    bodyPlaced = false;
    col = 0;
    rowHeight = 0;
    y = r.topMargin;
    // Room for an enabled footer is kept on every page, even where printOnFirstPage or
    // printOnLastPage later leaves it out. The height is the one the footer has now, before its
    // own before-print runs.
    bottomLimit = r.PageHeight() - r.bottomMargin -
                  ((pageFooter && pageFooter->enabled) ? pageFooter->height : 0);
    headerPlaced = false;
    auto& items = m.pages.back().items;
    if (pageHeader && pageHeader->enabled && (r.pageNo_ > 1 || pageHeader->printOnFirstPage)) {
      headerBegin = items.size();
      PlaceOpening(*pageHeader);
      headerEnd = m.pages.back().items.size();
      headerPlaced = true;
    }
    if (r.pageNo_ == 1 && title) PlaceOpening(*title);
    if (columnHeader) PlaceOpening(*columnHeader);
  }

  void FlushRow() {
    if (col > 0) {
      // The next band goes below the tallest band of the row: a row at 100 with bands 20 and 30
      // high ends at y = 130. With col at 0 there is no open row and y stays.
      y = rowTop + rowHeight;
      col = 0;
      rowHeight = 0;
    }
  }

  void EndPage(bool last) {
    FlushRow();
    Band* f = pageFooter;
    if (f && f->enabled && (r.pageNo_ > 1 || f->printOnFirstPage) && (!last || f->printOnLastPage)) {
      ++fixedDepth;
      bool print = true;
      if (f->beforePrint) f->beforePrint(*f, print);
      if (print) {
        // The footer sits on the bottom margin whatever y is, with the height its before-print
        // left it.
        Emit(*f, r.leftMargin, r.PageHeight() - r.bottomMargin - f->height, PrintableWidth());
        AfterPrinted(*f);
      }
      if (f->afterPrint) f->afterPrint(*f, print);
      --fixedDepth;
    }
    if (last && headerPlaced && pageHeader && !pageHeader->printOnLastPage) {
      auto& items = m.pages.back().items;
      // Only the header's items go; the bands below it stay where they are. Footer items were
      // added after headerEnd, so the stored range still fits.
      items.erase(items.begin() + static_cast<long>(headerBegin), items.begin() + static_cast<long>(headerEnd));
    }
    pageOpen = false;
  }

  void NewPage() {
    if (fixedDepth > 0 || !pageOpen || !bodyPlaced) return;
    // The page is only closed here. PrintBand opens the next one when a band needs it, so a break
    // with nothing after it leaves no empty page.
    EndPage(false);
  }

  bool PrintBand(Band& b) {
    if (!b.enabled) return false;
    bool print = true;
    if (b.beforePrint) b.beforePrint(b, print);
    if (!print) {
      if (b.afterPrint) b.afterPrint(b, false);
      return false;
    }
    // This comes after the before-print, so a suppressed band does not force a page break.
    if (b.forceNewPage) NewPage();
    const double h = b.height;
    const bool across = b.Kind() == BandKind::Detail && r.columns > 1;
    if (!across) FlushRow();
    if (!pageOpen) StartPage();
    double x = r.leftMargin, w = PrintableWidth(), top = y;
    if (across) {
      // Example: 700 wide with 3 columns and a space of 20 gives (700 - 40) / 3 = 220 per column,
      // so the second one starts 240 right of the margin.
      double colW = (PrintableWidth() - (r.columns - 1) * r.columnSpace) / r.columns;
      if (col == 0) {
        // The fit is tested for the first band of a row only; the others share its top. Without
        // the bodyPlaced test a band taller than the page would move on from one fresh page to the
        // next; with it, the band is placed there and runs over.
        if (y + h > bottomLimit + 0.01 && bodyPlaced) {
          EndPage(false);
          StartPage();
        }
        rowTop = y;
        rowHeight = 0;
      }
      x = r.leftMargin + col * (colW + r.columnSpace);
      w = colW;
      top = rowTop;
    } else if (y + h > bottomLimit + 0.01 && bodyPlaced) {
      EndPage(false);
      StartPage();
      // StartPage has moved y below the new page's opening bands, so the top taken earlier no
      // longer holds.
      top = y;
    }
    Emit(b, x, top, w);
    if (across) {
      rowHeight = std::max(rowHeight, h);
      if (++col == r.columns) FlushRow();
    } else {
      y += h;
    }
    bodyPlaced = true;
    // Sums are updated before the after-print callback. A group footer's callback thus finds its
    // resetting sums already at zero; the totals can be read in its before-print.
    AfterPrinted(b);
    if (b.afterPrint) b.afterPrint(b, true);
    return true;
  }

  void RunSubs(Band* master) {
    for (Band* s : subs) {
      Band* m0 = s->master ? s->master : detail;
      // Without a detail band both sides are null, so sub-details with no master still run once
      // per row.
      if (m0 != master) continue;
      if (s->dataSet) {
        // The dataset is rewound for each row of the master. The recursion prints a sub-detail's
        // own sub-details after each of its rows, even when the band itself was suppressed.
        for (s->dataSet->First(); !s->dataSet->Eof(); s->dataSet->Next()) {
          PrintBand(*s);
          RunSubs(s);
        }
      } else if (s->needData) {
        while (true) {
          bool more = false;
          s->needData(more);
          if (!more) break;
          PrintBand(*s);
          RunSubs(s);
        }
      } else {
        PrintBand(*s);
        RunSubs(s);
      }
    }
  }

  std::string KeyOf(size_t level) const {
    Band* g = groups[level];
    if (g->groupKey) return g->groupKey();
    std::string k;
    if (r.dataSet)
      for (auto& f : groupFields[level]) {
        k += r.dataSet->FieldText(f);
        // The separator keeps fields apart: "ab" and "c" must not give the same key as "a" and
        // "bc".
        k += '\x1f';
      }
    return k;
  }

  size_t ChangedLevel(const std::vector<std::string>& keys) const {
    // The outermost changed level is returned, because a change there also ends the groups inside
    // it. The number of groups means no change.
    for (size_t i = 0; i < groups.size(); ++i)
      if (KeyOf(i) != keys[i]) return i;
    return groups.size();
  }

  void Headers(size_t from, std::vector<std::string>& keys) {
    for (size_t i = 0; i < groups.size(); ++i) {
      if (i >= from) PrintBand(*groups[i]);
      // Keys are stored for all levels, including those whose header is not printed, so the next
      // comparison is made against this row.
      keys[i] = KeyOf(i);
    }
  }

  void Footers(size_t downTo) {
    // Footers print from the innermost group outwards: with three groups and downTo 1, level 2
    // comes first, then level 1. The test before the decrement keeps the unsigned index from
    // wrapping.
    for (size_t i = groups.size(); i-- > downTo;)
      if (groups[i]->footer) PrintBand(*groups[i]->footer);
  }

  void OneRow() {
    if (detail) PrintBand(*detail);
    RunSubs(detail);
  }

  void Details() {
    const size_t n = groups.size();
    std::vector<std::string> keys(n);
    if (DataSource* ds = r.dataSet) {
      ds->First();
      size_t level = 0;
      while (!ds->Eof()) {
        ++rows;
        Headers(level, keys);
        OneRow();
        ds->Next();
        // The next row decides which groups end; their footers print on the last row.
        size_t changed = ds->Eof() ? 0 : ChangedLevel(keys);
        // For keys A, A, B the change shows once Next has reached B. Prior goes back to the second
        // A for the footers, and Next returns to B for the headers. At the end of the data all
        // groups close without a step back.
        if (changed < n) {
          bool back = !ds->Eof();
          if (back) ds->Prior();
          Footers(changed);
          if (back) ds->Next();
        }
        level = changed;
      }
    } else if (r.needData) {
      while (true) {
        bool more = false;
        r.needData(more);
        if (!more) break;
        // The first row has no stored keys to compare with, so it opens all groups and closes
        // none.
        size_t level = rows == 0 ? 0 : ChangedLevel(keys);
        if (rows > 0) Footers(level);
        ++rows;
        Headers(level, keys);
        OneRow();
      }
      if (rows > 0) Footers(0);
    } else {
      // Counting the single detail as a row lets the summary print.
      rows = 1;
      Headers(0, keys);
      OneRow();
      Footers(0);
    }
  }

  void Execute() {
    Details();
    if (rows > 0 || r.printIfEmpty) {
      // PrintBand opens a page by itself, so this is needed only when no band has started one, to
      // give an empty report its page.
      if (!pageOpen && r.pageNo_ == 0 && r.printIfEmpty) StartPage();
      if (summary) PrintBand(*summary);
    }
    if (pageOpen) EndPage(true);
  }
};

void Report::NewPage() {
  if (run_) run_->NewPage();
}

const PageModel& Report::Run(RunKind kind) {
  if (running_) throw std::logic_error("report: a run was started inside a run");
  // The reference returned by an earlier run points to this same model, so its contents are
  // replaced here.
  model_ = PageModel{};
  pageNo_ = 0;
  runKind_ = kind;
  running_ = true;
  ++runCount_;
  // Taken before the report's before-print, so a printTime set in that callback counts from the
  // next run on.
  runTime_ = printTime ? *printTime : QDateTime::currentDateTime();
  // Bands, group field lists and sums are collected here, ahead of the before-print: a band added
  // or a groupFields changed in that callback has no part in this run.
  Run_ st(*this, model_);
  run_ = &st;
  // The destructor clears the running state even when a callback throws; otherwise the next Run
  // would be refused.
  struct Done {
    Report& r;
    ~Done() {
      r.running_ = false;
      r.run_ = nullptr;
    }
  } done{*this};
  bool go = true;
  if (beforePrint) beforePrint(*this, go);
  // The before-print may have set the paper.
  model_.paper = paper_;
  model_.pageWidth = PageWidth();
  model_.pageHeight = PageHeight();
  // A cancelled run still returns a model, with paper and page size but no pages.
  if (go) st.Execute();
  return model_;
}

}  // namespace report
