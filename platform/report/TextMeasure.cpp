// Font substitution and text measuring at 96 dpi.
#include "platform/report/TextMeasure.h"

#include "platform/codec/Big5.h"

#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace report {

void InstallFontSubstitutes() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QString ming = QStringLiteral("AR PL UMing TW");
    const QString kai = QStringLiteral("AR PL UKai TW");
    QFont::insertSubstitutions(QStringLiteral("細明體"), {ming, QStringLiteral("AR PL UMing CN")});
    QFont::insertSubstitutions(QStringLiteral("新細明體"), {ming, QStringLiteral("AR PL UMing CN")});
    QFont::insertSubstitutions(QStringLiteral("標楷體"), {kai, QStringLiteral("AR PL UKai CN")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {ming, QStringLiteral("DejaVu Sans")});
  });
}

QFont ToQFont(const FontSpec& spec, double pointScale) {
  InstallFontSubstitutes();
  QFont f(QString::fromStdString(spec.name));
  f.setPointSizeF(spec.size > 0 ? spec.size * pointScale : 9 * pointScale);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  f.setStrikeOut(spec.strikeOut);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

namespace {

// A 96-dpi device so that one measured pixel is one report unit.
QPaintDevice* Device96() {
  static QImage* img = [] {
    auto* i = new QImage(4, 4, QImage::Format_ARGB32);
    i->setDotsPerMeterX(3780);
    i->setDotsPerMeterY(3780);
    return i;
  }();
  return img;
}

// Font engines round advances to whole pixels; measuring at kOversample times the size and
// scaling back keeps the error of a line far below a unit.
constexpr double kOversample = 64.0;

// Metrics of one font: line values and the advance of each character met so far. A line's
// width is the sum of its characters' advances (kerning is off in ToQFont), so measuring
// costs a table look-up per character after the first use.
struct FontEntry {
  FontSpec spec;
  QFontMetricsF fm;
  double lineSpacing, ascent;
  std::unordered_map<char32_t, double> advance;
  explicit FontEntry(const FontSpec& s)
      : spec(s), fm(ToQFont(s, kOversample), Device96()), lineSpacing(fm.lineSpacing() / kOversample),
        ascent(fm.ascent() / kOversample) {}
  double Advance(char32_t cp) {
    auto it = advance.find(cp);
    if (it != advance.end()) return it->second;
    QString one = cp > 0xFFFF ? QString::fromUcs4(&cp, 1) : QString(QChar(static_cast<char16_t>(cp)));
    double a = fm.horizontalAdvance(one) / kOversample;
    advance.emplace(cp, a);
    return a;
  }
};

FontEntry& Entry(const FontSpec& font) {
  static std::vector<std::unique_ptr<FontEntry>> cache;
  static FontEntry* last = nullptr;
  if (last && last->spec == font) return *last;
  for (auto& e : cache)
    if (e->spec == font) return *(last = e.get());
  cache.push_back(std::make_unique<FontEntry>(font));
  return *(last = cache.back().get());
}

// Characters after which and before which a line may break without a space.
bool BreaksAnywhere(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

}  // namespace

double TextWidth(const std::string& text, const FontSpec& font) {
  if (text.empty()) return 0;
  FontEntry& e = Entry(font);
  double w = 0;
  size_t pos = 0;
  while (pos < text.size()) w += e.Advance(codec::NextCodePoint(text, pos));
  return w;
}

double LineHeight(const FontSpec& font) { return Entry(font).lineSpacing; }
double Ascent(const FontSpec& font) { return Entry(font).ascent; }

namespace {

// One paragraph (no line breaks inside) into lines.
void WrapParagraph(const std::string& para, const FontSpec& font, double width, std::vector<std::string>& out) {
  // Tokens: a run of spaces, one CJK character, or a word of other characters.
  struct Tok {
    std::string text;
    bool space;
  };
  std::vector<Tok> toks;
  size_t pos = 0;
  while (pos < para.size()) {
    size_t start = pos;
    char32_t cp = codec::NextCodePoint(para, pos);
    if (cp == U' ' || cp == U'\t') {
      while (pos < para.size() && (para[pos] == ' ' || para[pos] == '\t')) ++pos;
      toks.push_back({para.substr(start, pos - start), true});
    } else if (BreaksAnywhere(cp)) {
      toks.push_back({para.substr(start, pos - start), false});
    } else {
      while (pos < para.size()) {
        size_t save = pos;
        char32_t c = codec::NextCodePoint(para, pos);
        if (c == U' ' || c == U'\t' || BreaksAnywhere(c)) {
          pos = save;
          break;
        }
      }
      toks.push_back({para.substr(start, pos - start), false});
    }
  }
  std::string line;
  auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    out.push_back(line);
    line.clear();
  };
  for (auto& tk : toks) {
    if (line.empty() && tk.space && !out.empty()) continue;  // no leading spaces after a break
    std::string cand = line + tk.text;
    if (TextWidth(cand, font) <= width + 1e-6) {
      line = std::move(cand);
      continue;
    }
    if (tk.space) {
      flush();
      continue;
    }
    if (!line.empty()) {
      flush();
      if (TextWidth(tk.text, font) <= width + 1e-6) {
        line = tk.text;
        continue;
      }
    }
    // A word wider than the line: cut it character by character.
    size_t p = 0;
    while (p < tk.text.size()) {
      size_t save = p;
      codec::NextCodePoint(tk.text, p);
      std::string piece = tk.text.substr(save, p - save);
      if (!line.empty() && TextWidth(line + piece, font) > width + 1e-6) flush();
      line += piece;
    }
  }
  if (!line.empty() || out.empty() || toks.empty()) flush();
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, const FontSpec& font, double width) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    std::vector<std::string> lines;
    WrapParagraph(para, font, width, lines);
    out.insert(out.end(), lines.begin(), lines.end());
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

int CountLines(const std::string& text, const FontSpec& font, double width) {
  return static_cast<int>(WrapText(text, font, width).size());
}

}  // namespace report
