/*
 * Holds the starting values of the print settings as globals and converts a settings font into the
 * report layer's own font type.
 */
#include "foundation/RepSettings.h"

// Plain members, not parsed font texts: these are set before any other unit's statics.
FontSpec AcRepFont{.name = "Arial", .size = 11};
FontSpec AcRepTitleFont{.name = "Arial", .size = 14};
FontSpec DetailRepFont{.name = "新細明體", .size = 9};
FontSpec DetailRepTitleFont{.name = "新細明體", .size = 16};

int AcRepLinesPerPage = 9;
bool AcRepPieceNoCoordinate = false;
double PieceNoTLbLeft = 5.3, PieceNoTLbTop = 14.8, PieceNoTLbWidth = 18;
double PieceNoLbLeft = 25.1, PieceNoLbTop = 14.8, PieceNoLbWidth = 31.8;

bool DetailRepNeedFoot = true;
bool DailyRepNeedFoot = true;
bool RmnyRepNeedFoot = true;

int FlowNoLabelLeft = 10;
int AcNoLength = 4;
std::string ReceiptTp = "1";
std::string RepTp_Trans = "A";
int ReceiptPaperIdx = 1;

report::FontSpec ReportFontOf(const FontSpec& font) {
  report::FontSpec f;
  f.name = font.name;
  f.size = font.size;
  f.bold = font.bold;
  f.italic = font.italic;
  f.underline = font.underline;
  f.strikeOut = font.strikeOut;
  // The colour is the one member converted, from the settings' number to the value rgba() returns;
  // the others are copied as they are.
  f.colour = ColorFromNumber(font.color).rgba();
  return f;
}
