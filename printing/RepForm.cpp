/*
 * Turns a parameterised statement into readable text by one left-to-right scan, and keeps a data
 * set's row and grid state across a report through a constructor and destructor pair.
 */
#include "printing/RepForm.h"

#include <cctype>

namespace printing {

namespace {

// Null and numbers stay bare; other values are quoted, so O'Neil becomes 'O''Neil'.
std::string LiteralOf(const db::Value& v) {
  if (v.IsNull()) return "null";
  if (v.IsInteger() || v.IsReal()) return v.AsString();
  std::string out = "'";
  for (char c : v.AsString()) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Bytes from 0x80 up count as name characters, which keeps multi-byte names whole.
bool NameChar(unsigned char c) { return c == '_' || c >= 0x80 || std::isalnum(c); }

}  // namespace

std::string SqlWithValues(const std::string& sql, const std::vector<db::Value>& params) {
  std::string out;
  size_t next = 0;
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // A colon inside quotes is plain text and uses up no value.
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == ':' && i + 1 < sql.size() && NameChar(static_cast<unsigned char>(sql[i + 1])) &&
               next < params.size()) {
      size_t end = i + 1;
      while (end < sql.size() && NameChar(static_cast<unsigned char>(sql[end]))) ++end;
      out += LiteralOf(params[next++]);
      // Steps back one because the loop's ++i moves on to the character after the name.
      i = end - 1;
    } else {
      out += c;
    }
  }
  return out;
}

TKeepRow::TKeepRow(db::DataSet& ds) : ds_(ds), active_(ds.Active()) {
  if (!active_) return;
  mark_ = ds_.GetBookmark();
  ds_.DisableControls();
}

TKeepRow::~TKeepRow() {
  if (!active_) return;
  // An exception leaving a destructor would end the program, and the grids must still be enabled
  // below.
  try {
    if (ds_.Active() && mark_.valid && ds_.BookmarkValid(mark_)) ds_.GotoBookmark(mark_);
  } catch (...) {
    // The row went meanwhile: the grid stays where the report left it.
  }
  if (ds_.ControlsDisabled()) ds_.EnableControls();
}

}  // namespace printing
