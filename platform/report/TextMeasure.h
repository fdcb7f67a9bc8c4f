// Fonts and the one text-measuring routine of the reports.
//
// Layout measures at 96 dots per inch (one device pixel = one report unit) with hinting
// off, so advances are the font's own and do not depend on the output device. Wrapping is
// done here, never by the painter: the painter draws each measured line as it is, which is
// why a form that counts wrapped lines gets the count the page shows.
// Needs a QGuiApplication (fonts). UI thread only; metrics are cached per font.
#pragma once

#include "platform/report/PageModel.h"

#include <QFont>

#include <string>
#include <vector>

namespace report {

// Installs the substitutions for the stored font names (once; called by everything below).
void InstallFontSubstitutes();
// The Qt font for a stored font. pointScale multiplies the point size (painting on a device
// whose resolution is not 96 dpi under a scaled painter).
QFont ToQFont(const FontSpec& font, double pointScale = 1.0);

// Advance width of one line of text, in units.
double TextWidth(const std::string& text, const FontSpec& font);
// Height of one printed line (line spacing) and its ascent, in units.
double LineHeight(const FontSpec& font);
double Ascent(const FontSpec& font);

// Breaks text into the lines it takes at width units: explicit line breaks always break,
// CJK characters break anywhere, other words at spaces (a word wider than the line is cut
// where it must be). Spaces at a break are dropped. An empty text gives one empty line.
std::vector<std::string> WrapText(const std::string& text, const FontSpec& font, double width);
// Lines the text takes at that width (WrapText(...).size()).
int CountLines(const std::string& text, const FontSpec& font, double width);

}  // namespace report
