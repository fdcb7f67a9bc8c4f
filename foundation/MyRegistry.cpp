/*
 * Keeps INI settings in an in-memory copy and saves and restores grid layouts as sections of it.
 * Each write goes through Record, which changes the copy and queues the change; Flush later
 * replays the queue on a fresh reading of the file and replaces the file through a temporary one.
 * ReadString and the public layout restores close and re-open the store first, which also flushes
 * queued writes, while the other lookups use the copy as it stands. Column lines are built by
 * ColumnToString and read back by StringToColumn, so the item order of the two must match.
 */
#include "foundation/MyRegistry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

namespace {

// Compared with codec::Big5Length, not with the byte count of the UTF-8 string.
constexpr size_t kMaxColumnLine = 300;

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters are all above that range
// and pass through, so such names must match exactly.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Big5 when the file reads back as the text, else UTF-8: Big5 turns what it cannot hold
// into "?", and Big5 bytes that form valid UTF-8 would be read back as UTF-8.
std::string FileBytes(const std::string& text) {
  std::string big5 = codec::Utf8ToBig5(text);
  if (codec::DecodeBig5OrUtf8(big5) == text) return big5;
  return text;
}

bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Whole number: decimal, or hexadecimal after "0x" or "$".
std::optional<int> ParseInt(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  int base = 10;
  size_t i = 0;
  bool neg = false;
  if (t[i] == '-' || t[i] == '+') neg = t[i++] == '-';
  if (t.compare(i, 2, "0x") == 0 || t.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  } else if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= t.size()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str() + i, &end, base);
  // strtoll itself accepts leading blanks and a sign, so the character at i is checked to turn
  // away "--5" and "$ 5"; the test of *end turns away trailing text such as "12px".
  if (errno != 0 || end == nullptr || *end != '\0' || t[i] == '-' || t[i] == '+' || t[i] == ' ') return std::nullopt;
  if (neg) v = -v;
  // Unsigned hexadecimal values of 32 bits wrap to negative ints: "$80000005" is 2147483653 and
  // becomes -2147483643. The same number in decimal stays too large and is refused below.
  if (base == 16 && !neg && v > INT_MAX && v <= static_cast<long long>(UINT_MAX)) v = static_cast<int>(static_cast<unsigned>(v));
  if (v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

// Empty items are kept so that positions hold: "a;;b" gives three items. An empty line gives one
// empty item, so callers may use index 0 without a check.
std::vector<std::string> SplitItems(const std::string& line) {
  std::vector<std::string> items;
  size_t b = 0;
  for (;;) {
    size_t e = line.find(';', b);
    items.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return items;
}

// Tells column lines from the other keys of a grid section: "12" passes, "Font" and an empty key
// do not.
bool IsColumnKey(const std::string& key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const char* const kImeModes[] = {"imOpen", "imClose", "imChinese", "imDontCare", "imSAlpha", "imAlpha"};

void Log(const std::string& msg) { WriteLog(msg); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Column lines
// ---------------------------------------------------------------------------------------

bool TGridColumnLayout::operator==(const TGridColumnLayout& o) const {
  const FontSpec &a = font, &b = o.font;
  return fieldName == o.fieldName && width == o.width && title == o.title && readOnly == o.readOnly &&
         a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
         a.underline == b.underline && a.strikeOut == b.strikeOut && a.color == b.color && imeMode == o.imeMode &&
         color == o.color && visible == o.visible && alignment == o.alignment;
}

std::string ColumnToString(const TGridColumnLayout& c) {
  // Only the upper end is limited: 64 becomes 65, 1200 becomes 1000, and 80 stays 80.
  int width = c.width == 64 ? 65 : std::min(c.width, 1000);
  // A mode that is not in kImeModes is written as imDontCare.
  std::string ime = "imDontCare";
  for (const char* m : kImeModes)
    if (c.imeMode == m) ime = m;
  const char* align = c.alignment == TGridColumnLayout::Align::Left    ? "LEFT"
                      : c.alignment == TGridColumnLayout::Align::Right ? "RIGHT"
                                                                       : "CENTER";
  // Writes ten items, in the positions StringToColumn reads; the sixth is a fixed "[]" that the
  // reader passes over.
  return c.fieldName + ";" + std::to_string(width) + ";" + c.title + ";" + (c.readOnly ? "TRUE" : "FALSE") + ";" +
         ::FontToString(c.font) + ";[];" + ime + ";" + ColorToString(c.color) + ";" + (c.visible ? "TRUE" : "FALSE") +
         ";" + align;
}

void StringToColumn(const std::string& line, TGridColumnLayout& column) {
  if (codec::Big5Length(line) > kMaxColumnLine) throw EConvertError("column line longer than 300 characters");
  std::vector<std::string> items = SplitItems(line);
  // Padding to ten items lets a short line such as "NAME;80" be read by fixed index, its absent
  // items counting as empty. Longer lines keep their extra items, which are not looked at.
  items.resize(std::max<size_t>(items.size(), 10));
  // Work goes on in a copy that is assigned at the very end, so an exception from the width, font
  // or colour leaves the caller's column whole.
  TGridColumnLayout c = column;
  if (!items[0].empty()) c.fieldName = items[0];
  if (!items[1].empty()) {
    auto w = ParseInt(items[1]);
    if (!w) throw EConvertError("'" + items[1] + "' is not a valid integer value");
    c.width = *w == 64 ? 65 : std::min(*w, 1000);
  }
  if (!items[2].empty()) c.title = items[2];
  // Text other than TRUE or FALSE, in either letter case, leaves the flag as it was.
  if (Upper(items[3]) == "TRUE") c.readOnly = true;
  if (Upper(items[3]) == "FALSE") c.readOnly = false;
  if (!items[4].empty()) ::StringToFont(items[4], c.font);
  c.imeMode = "imDontCare";  // item 7 is not applied
  if (!items[7].empty()) c.color = StringToColor(items[7]);
  if (Upper(items[8]) == "TRUE") c.visible = true;
  if (Upper(items[8]) == "FALSE") c.visible = false;
  if (!items[9].empty()) {
    std::string a = Upper(items[9]);
    // A non-empty item that is neither LEFT nor RIGHT means centred.
    c.alignment = a == "LEFT"    ? TGridColumnLayout::Align::Left
                  : a == "RIGHT" ? TGridColumnLayout::Align::Right
                                 : TGridColumnLayout::Align::Center;
  }
  column = c;
}

// ---------------------------------------------------------------------------------------
// The INI copy
// ---------------------------------------------------------------------------------------

TMyRegistry::Section* TMyRegistry::Ini::Find(const std::string& name) {
  // The pointer goes into the sections vector, so adding or erasing a section can make it invalid.
  for (auto& s : sections)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

const TMyRegistry::Section* TMyRegistry::Ini::Find(const std::string& name) const {
  return const_cast<Ini*>(this)->Find(name);
}

void TMyRegistry::Ini::Set(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = Find(section);
  if (!s) {
    sections.push_back({section, {}});
    // Taken again after push_back, which may have moved the sections.
    s = &sections.back();
  }
  // Only the first line with the key is changed, the same one that Value reads. Its raw text may
  // go stale, because Render builds key lines from key and value.
  for (auto& l : s->lines)
    if (!l.key.empty() && SameName(l.key, key)) {
      l.value = value;
      return;
    }
  // New keys go after the section's last key line, before trailing blank lines.
  auto at = s->lines.end();
  while (at != s->lines.begin() && Trim((at - 1)->raw).empty() && (at - 1)->key.empty()) --at;
  s->lines.insert(at, Line{key, value, ""});
}

void TMyRegistry::Ini::Erase(const std::string& section) {
  sections.erase(std::remove_if(sections.begin(), sections.end(),
                                [&](const Section& s) { return SameName(s.name, section); }),
                 sections.end());
}

// Lines without a usable key are kept as raw text, so comments and blank lines survive a rewrite.
// Text before the first section goes into head.
TMyRegistry::Ini TMyRegistry::Parse(const std::string& utf8) {
  Ini ini;
  Section* cur = nullptr;
  std::istringstream in(utf8);
  std::string raw;
  while (std::getline(in, raw)) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string t = Trim(raw);
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
      std::string name = Trim(t.substr(1, t.find(']') - 1));
      // A section name met again continues the first one: [A], [B], [A] yields two sections, with
      // the later lines appended to A, and Render then writes A once.
      cur = ini.Find(name);
      if (!cur) {
        ini.sections.push_back({name, {}});
        cur = &ini.sections.back();
      }
      continue;
    }
    Line l;
    l.raw = raw;
    size_t eq = raw.find('=');
    // A line starting with ";" or with nothing before the "=" is no key line, even though it holds
    // an equals sign.
    if (!t.empty() && t[0] != ';' && eq != std::string::npos && !Trim(raw.substr(0, eq)).empty()) {
      l.key = Trim(raw.substr(0, eq));
      // The key is trimmed but the value is not, and it runs from the first "=": "A = x=y" gives
      // key "A" and value " x=y".
      l.value = raw.substr(eq + 1);
    }
    if (cur)
      cur->lines.push_back(std::move(l));
    else
      ini.head.push_back(raw);
  }
  return ini;
}

std::string TMyRegistry::Render(const Ini& ini) {
  std::string out;
  for (const auto& h : ini.head) out += h + "\r\n";
  for (const auto& s : ini.sections) {
    out += "[" + s.name + "]\r\n";
    for (const auto& l : s.lines) out += (l.key.empty() ? l.raw : l.key + "=" + l.value) + "\r\n";
  }
  return out;
}

// The two empty-looking outcomes differ: a missing file gives an empty string, so a first save can
// create it, while an existing file that cannot be opened gives nullopt, on which Flush refuses to
// write.
std::optional<std::string> TMyRegistry::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::string();  // a missing file is empty
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return codec::DecodeBig5OrUtf8(ss.str());
}

bool TMyRegistry::Open() {
  // Must come before path_ changes, since Close flushes queued writes to path_; a new INIFile
  // therefore does not redirect them.
  if (open_) Close();
  if (Trim(INIFile).empty()) {
    ui::Dialogs().Message("INI file does not exist !!", "Error", ui::MsgKind::Warning);
    return false;
  }
  path_ = INIFile;
  std::string error;
  auto text = Load(path_, &error);
  if (!text) {
    Log("TMyRegistry.Open: " + error);
    // An unreadable file still opens, as an empty copy, and the call returns true; the log line is
    // the only sign.
    text = std::string();
  }
  ini_ = Parse(*text);
  changes_.clear();
  open_ = true;
  return true;
}

bool TMyRegistry::OpenIni(const std::string& fileName) {
  if (open_) Close();
  if (!Trim(fileName).empty()) INIFile = fileName;
  return Open();
}

bool TMyRegistry::Flush() {
  // Without queued changes the file is neither read nor rewritten, so plain reading leaves its
  // bytes alone.
  if (changes_.empty()) return true;
  std::string error;
  auto text = Load(path_, &error);
  if (!text) {
    Log("TMyRegistry: " + error + ", settings not written");
    return false;
  }
  // Apply this store's changes to the file as it is now, so other stores' keys survive.
  Ini disk = Parse(*text);
  // Replayed in recorded order, so an EraseSection followed by writes to that section leaves just
  // the new keys.
  for (const auto& c : changes_) {
    if (c.erase)
      disk.Erase(c.section);
    else
      disk.Set(c.section, c.key, c.value);
  }
  const std::string bytes = FileBytes(Render(disk));
  namespace fs = std::filesystem;
  fs::path target(path_);
  fs::path tmp = target;
  // The temporary file stands in the target's own folder so that the rename stays on one file
  // system. For app.ini and process 1234 it is ".app.ini.tmp1234".
  tmp.replace_filename("." + target.filename().string() + ".tmp" + std::to_string(::getpid()));
  std::error_code ec;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // The flush before this test brings write errors to light while the target is still untouched;
    // the partial temporary file is removed.
    if (!out) {
      out.close();
      fs::remove(tmp, ec);
      Log("TMyRegistry: cannot write " + path_ + ", settings not written");
      return false;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    Log("TMyRegistry: cannot replace " + path_ + ": " + ec.message());
    fs::remove(tmp, ec);
    return false;
  }
  // The copy takes over the merged content, including keys other stores wrote. The queue is
  // emptied only here, after the rename worked, so a failed Flush by itself keeps it.
  ini_ = std::move(disk);
  changes_.clear();
  return true;
}

void TMyRegistry::Close() {
  if (!open_) return;
  try {
    // The result is ignored and exceptions are swallowed, so closing always completes; changes
    // that could not be written are dropped with the queue below.
    Flush();
  } catch (...) {
  }
  open_ = false;
  ini_ = Ini{};
  changes_.clear();
}

void TMyRegistry::Record(Change c) {
  // A closed store without a file name is not opened, which avoids the message Open would show;
  // the write is then dropped at the next line.
  if (!open_ && !Trim(INIFile).empty()) Open();
  if (!open_) return;
  // A line break inside a name or value would split the line and corrupt the file.
  for (std::string* s : {&c.section, &c.key, &c.value})
    for (char& ch : *s)
      if (ch == '\r' || ch == '\n') ch = ' ';
  // The copy is changed along with the queue, so readers that do not re-open the file see the new
  // value at once.
  if (c.erase)
    ini_.Erase(c.section);
  else
    ini_.Set(c.section, c.key, c.value);
  changes_.push_back(std::move(c));
}

// Gives the first match, or null when section or key is missing. The pointer goes into ini_, so
// use it before the next write, Open or Close.
const std::string* TMyRegistry::Value(const std::string& section, const std::string& key) const {
  const Section* s = ini_.Find(section);
  if (!s) return nullptr;
  for (const auto& l : s->lines)
    if (!l.key.empty() && SameName(l.key, key)) return &l.value;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Reads and writes
// ---------------------------------------------------------------------------------------

std::string TMyRegistry::ReadString(const std::string& section, const std::string& key, const std::string& def) {
  // Closing first sends queued writes to the file, so the re-read includes them. A closed store
  // with a blank path skips this and, its copy being empty, returns def.
  if (open_ || !Trim(INIFile).empty()) {
    Close();
    Open();
  }
  const std::string* v = Value(section, key);
  return v ? *v : def;
}

// Reads the copy without opening or refreshing anything, so a closed store gives def.
int TMyRegistry::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::string* v = Value(section, key);
  if (!v) return def;
  return ParseInt(*v).value_or(def);
}

bool TMyRegistry::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const std::string* v = Value(section, key);
  if (!v) return def;
  return Upper(*v) == "TRUE";
}

double TMyRegistry::ReadFloat(const std::string& section, const std::string& key, double def) {
  // This test looks at the copy as it stands, before ReadString refreshes it; a closed store
  // therefore gives def without being opened.
  if (!ValueExists(section, key)) return def;
  return SafeStrToFloat(ReadString(section, key, ""), def);
}

void TMyRegistry::ReadFont(const std::string& section, const std::string& key, FontSpec& font) {
  if (!ValueExists(section, key)) return;
  try {
    ::StringToFont(ReadString(section, key, ""), font);
  } catch (const std::exception& e) {
    ui::Dialogs().Message(e.what(), "Error", ui::MsgKind::Warning);
  }
}

void TMyRegistry::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  Record({false, section, key, value});
}

void TMyRegistry::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TMyRegistry::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "TRUE" : "FALSE");
}

void TMyRegistry::WriteFont(const std::string& section, const std::string& key, const FontSpec& font) {
  WriteString(section, key, ::FontToString(font));
}

bool TMyRegistry::ValueExists(const std::string& section, const std::string& key) const {
  const std::string* v = Value(section, key);
  return v && !v->empty();
}

bool TMyRegistry::SectionExists(const std::string& section) const { return ini_.Find(section) != nullptr; }

void TMyRegistry::EraseSection(const std::string& section) { Record({true, section, "", ""}); }

// A key that stands twice in the section counts twice, since SectionKeys does not merge repeats.
int TMyRegistry::SectionValueCount(const std::string& section) const { return static_cast<int>(SectionKeys(section).size()); }

std::vector<std::string> TMyRegistry::SectionKeys(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = ini_.Find(section))
    for (const auto& l : s->lines)
      if (!l.key.empty()) keys.push_back(l.key);
  return keys;
}

// ---------------------------------------------------------------------------------------
// Grid layouts
// ---------------------------------------------------------------------------------------

std::string TMyRegistry::GridSection(const std::string& prefix, const std::string& gridName) {
  // With prefix " Main " and grid "Dg" the section is "Main_Dg"; a blank prefix gives "Dg".
  std::string p = Trim(prefix);
  return p.empty() ? gridName : p + "_" + gridName;
}

void TMyRegistry::RestoreGridLayout(TGridLayoutTarget& grid, const std::string& prefix) {
  if (open_ || !Trim(INIFile).empty()) {
    Close();
    Open();
  }
  RestoreGrid(grid, prefix);
}

void TMyRegistry::RestoreGridLayouts(const std::vector<TGridLayoutTarget*>& grids, const std::string& prefix) {
  // One re-read serves all the grids; RestoreGrid then works on the copy alone.
  if (open_ || !Trim(INIFile).empty()) {
    Close();
    Open();
  }
  for (TGridLayoutTarget* g : grids)
    if (g) RestoreGrid(*g, prefix);
}

void TMyRegistry::RestoreGrid(TGridLayoutTarget& grid, const std::string& prefix) {
  if (grid.GridTag() < 0 || !grid.HasDataSource() || !grid.HasDataSet()) return;
  const std::string sec = GridSection(prefix, grid.GridName());
  if (!SectionExists(sec)) {
    Log("Section [" + sec + "] not found, continue.");
    return;
  }

  int height = 0;
  if (ValueExists(sec, "KeepRowHeight")) {
    auto h = ParseInt(*Value(sec, "KeepRowHeight"));
    if (!h) Log("[" + sec + "] KeepRowHeight=" + *Value(sec, "KeepRowHeight") + " is not a number, take 0.");
    height = h.value_or(0);
  }
  // A negative height becomes 16, while an absent or unreadable one stays 0, which the grid takes
  // as its default height.
  if (height < 0) height = 16;
  grid.SetKeptRowHeight(height);

  if (ValueExists(sec, "Font")) {
    // Parsing starts from the grid's present font, so parts the text did not set keep their
    // values; the result is applied even after an error.
    FontSpec f = grid.GridFont();
    try {
      ::StringToFont(*Value(sec, "Font"), f);
    } catch (const std::exception& e) {
      Log("[" + sec + "] Font=" + *Value(sec, "Font") + " : " + e.what());
    }
    grid.SetGridFont(f);
  }

  std::vector<TGridColumnLayout> cols = grid.Columns();
  const int count = static_cast<int>(cols.size());
  // Height and font are already applied at this point, even for a grid without columns.
  if (count < 1) {
    Log("[" + sec + "] Column Count=" + std::to_string(count) + " < 1, continue;");
    return;
  }
  // Only the numbered lines are column lines (KeepRowHeight and Font may be absent).
  int lines = 0;
  for (const auto& k : SectionKeys(sec)) lines += IsColumnKey(k) ? 1 : 0;
  int n = count;
  if (lines != count) {
    Log("[" + sec + "] 欄位數=" + std::to_string(count) + " 不等於 ini 內的列數=" + std::to_string(lines) +
        ", 取較小值。");
    // With 8 columns and 5 numbered lines the first five columns are restored and the last three
    // keep their design.
    n = std::min(count, lines);
  }

  const std::vector<TGridColumnLayout> design = cols;
  std::vector<std::string> text(static_cast<size_t>(n));
  std::vector<std::string> used;
  for (int i = 0; i < n; ++i) {
    const std::string designLine = ColumnToString(design[static_cast<size_t>(i)]);
    const std::string* v = Value(sec, std::to_string(i));
    std::string line = v ? *v : "";
    const std::string at = "[" + sec + "] [" + std::to_string(i) + "=" + line + "]";
    if (Trim(line).empty()) {
      Log("[" + sec + "] line [" + std::to_string(i) + "=] is blank, take Dg's setting .");
      line = designLine;
    } else {
      std::string field = Trim(SplitItems(line)[0]);
      if (field.empty() || codec::Big5Length(line) > kMaxColumnLine) {
        Log(at + " : FieldName blank, take Dg's setting .");
        line = designLine;
      } else if (std::any_of(used.begin(), used.end(), [&](const std::string& u) { return SameName(u, field); })) {
        Log(at + " : FieldName duplicated , take Dg's setting.");
        line = designLine;
      }
    }
    used.push_back(Trim(SplitItems(line)[0]));
    text[static_cast<size_t>(i)] = line;
  }
  for (int i = 0; i < n; ++i) {
    auto& col = cols[static_cast<size_t>(i)];
    try {
      // Lines were settled in the loop before; a line that still fails to parse costs only its own
      // column, which returns to its design.
      StringToColumn(text[static_cast<size_t>(i)], col);
    } catch (const std::exception& e) {
      Log("Error: StringToColumn: [" + sec + "][" + std::to_string(i) + "=" + text[static_cast<size_t>(i)] +
          "]: " + e.what());
      Log("restore from sLDgBackup...");
      col = design[static_cast<size_t>(i)];
    }
  }
  // Passes the full column list, not just the first n, because SetColumns expects as many entries
  // as Columns() gave.
  grid.SetColumns(cols);
}

bool TMyRegistry::SaveGrid(TGridLayoutTarget& grid, const std::string& prefix, int index) {
  const std::string sec = GridSection(prefix, grid.GridName());
  // Declared outside the try so that the error message can tell how far the save got; j stays -1
  // until the column loop starts.
  int m = 0, j = -1;
  try {
    if (grid.RestoreProperty()) {
      Log("[" + sec + "] : RestoreProperty, EraseSection, continue. ");
      // With the section gone, the next RestoreGrid finds nothing to apply and leaves the grid as
      // designed.
      EraseSection(sec);
      return true;
    }
    grid.ResetRowHeight();
    if (grid.KeptRowHeight() > 0) WriteInteger(sec, "KeepRowHeight", grid.KeptRowHeight());
    WriteFont(sec, "Font", grid.GridFont());
    // Height and font are recorded before these checks, so a grid without a data source or with a
    // negative tag still saves those two.
    if (!grid.HasDataSource()) {
      Log("[" + sec + "].DataSource=nil, continue.");
      return true;
    }
    if (grid.GridTag() < 0) {
      Log("[" + sec + "].Tag=" + std::to_string(grid.GridTag()) + ", continue.");
      return true;
    }
    const std::vector<TGridColumnLayout> cols = grid.Columns();
    m = static_cast<int>(cols.size());
    if (m < 1) {
      Log("[" + sec + "] Column Count=" + std::to_string(m) + ", continue;");
      return true;
    }
    for (j = 0; j < m; ++j) {
      const auto& c = cols[static_cast<size_t>(j)];
      if (c.fieldName.empty()) continue;  // a column without a field gets no line
      try {
        WriteString(sec, std::to_string(j), ColumnToString(c));
      } catch (const std::exception& e) {
        std::string msg = "Error: [" + sec + "] WriteColumn[" + std::to_string(j) + "], " + e.what();
        Log(msg);
        ui::Dialogs().Message(msg, "Error", ui::MsgKind::Warning);
        // Ends this grid's columns but still returns true, so SaveGridLayouts goes on to the next
        // grid.
        break;
      }
    }
    return true;
  } catch (const std::exception& e) {
    ui::Dialogs().Message(sec + " i=" + std::to_string(index) + " m=" + std::to_string(m) + " j=" + std::to_string(j) +
                              "\n" + e.what(),
                          "Error", ui::MsgKind::Warning);
    return false;
  }
}

void TMyRegistry::SaveGridLayouts(const std::vector<TGridLayoutTarget*>& grids, const std::string& prefix) {
  // Null entries are skipped and a false result ends the run. Nothing is flushed here: the layouts
  // stay queued until Close or a re-open.
  for (size_t i = 0; i < grids.size(); ++i)
    if (grids[i] && !SaveGrid(*grids[i], prefix, static_cast<int>(i))) return;
}
