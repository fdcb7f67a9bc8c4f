#include "foundation/DbChk.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace stru {

namespace {

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// A number of a descriptor item; anything that is not a whole number gives the default.
int ToInt(const std::string& text, int dflt) {
  std::string t = TrimRight(TrimLeft(text));
  if (t.empty()) return dflt;
  int v = 0;
  const char* b = t.data();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return dflt;
  return v;
}

// The items between the first "(" and the last ")" of a line, split at ";".
std::vector<std::string> Items(const std::string& line) {
  std::vector<std::string> items;
  size_t open = line.find('(');
  if (open == std::string::npos) return items;
  size_t close = line.rfind(')');
  if (close == std::string::npos || close < open) close = line.size();
  std::string inner = line.substr(open + 1, close - open - 1);
  size_t start = 0;
  for (;;) {
    size_t semi = inner.find(';', start);
    items.push_back(inner.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return items;
}

const std::string& Item(const std::vector<std::string>& items, size_t i) {
  static const std::string empty;
  return i < items.size() ? items[i] : empty;
}

// Appends the byte values of one row to buf from pos on; values beyond the buffer are dropped.
template <size_t N>
void ReadByteRow(const std::string& line, std::array<uint8_t, N>& buf, size_t& pos) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) {
      if (pos < N) buf[pos] = static_cast<uint8_t>(ToInt(line.substr(i, j - i), 0));
      ++pos;
    }
    i = j;
  }
}

// Writes buf as rows of 20 values (the last row shorter).
template <size_t N>
void WriteByteRows(const std::array<uint8_t, N>& buf, Lines& lines) {
  for (size_t r = 0; r < N; r += 20) {
    std::string row = "       ";
    for (size_t k = r; k < std::min(N, r + 20); ++k) {
      if (k > r) row += ' ';
      row += std::to_string(buf[k]);
    }
    lines.push_back(TrimRight(row));
  }
}

const std::string& LineAt(const Lines& lines, size_t pos) {
  if (pos >= lines.size()) throw std::out_of_range("List index out of bounds (" + std::to_string(pos) + ")");
  return lines[pos];
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Keyword(const std::string& line) {
  std::string t = TrimLeft(line);
  size_t end = t.find_first_of(" (\t\r");
  return Upper(t.substr(0, end));
}

size_t WordPosition(int n, const std::string& text, const std::string& delimiters) {
  int count = 0;
  size_t i = 0;
  while (i < text.size() && count < n) {
    while (i < text.size() && delimiters.find(text[i]) != std::string::npos) ++i;
    if (i < text.size()) {
      if (++count == n) return i + 1;
      while (i < text.size() && delimiters.find(text[i]) == std::string::npos) ++i;
    }
  }
  return 0;
}

std::string ExtractWord(int n, const std::string& text, const std::string& delimiters) {
  size_t p = WordPosition(n, text, delimiters);
  if (p == 0) return {};
  size_t start = p - 1, end = start;
  while (end < text.size() && delimiters.find(text[end]) == std::string::npos) ++end;
  return text.substr(start, end - start);
}

std::array<int, 16> ParseKeyFields(const std::string& text, int* count) {
  std::array<int, 16> keys{};
  int n = 0;
  size_t start = 0;
  while (n < 16 && start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos && TrimLeft(part).empty() && n == 0) break;
    keys[n++] = ToInt(part, 0);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (count) *count = n;
  return keys;
}

std::string KeyFieldsToString(const std::array<int, 16>& keys) {
  std::string s;
  for (int k : keys) {
    if (k == 0) break;
    if (!s.empty()) s += ',';
    s += std::to_string(k);
  }
  return s;
}

std::string AddPathDelimiter(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + '/';
}

std::string FieldLine(const FieldDesc& f) {
  return "field(" + f.name + ";" + f.name + ";" + std::to_string(f.type) + ";" + std::to_string(f.subType) + ";" +
         std::to_string(f.units1) + ";" + std::to_string(f.units2) + ")";
}

std::string IndexLine(const IndexDesc& x) {
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  return "index(" + x.name + ";" + x.tagName + ";" + std::to_string(x.fieldCount) + ";" +
         KeyFieldsToString(x.keyFields) + ";" + b(x.primary) + ";" + b(x.unique) + ";" + b(x.descending) + ";" +
         b(x.maintained) + ";" + b(x.caseInsensitive) + ";" + b(x.expression) + ";" + b(x.subset) + ";" +
         x.tagName + ";" + x.format + ";" + std::to_string(x.keyExpType) + ";" + x.keyExpression + ";" +
         x.keyCondition + ")";
}

void WriteBlock(const TableDesc& table, Lines& lines) {
  lines.push_back("object Table: " + table.tableName);
  for (const auto& f : table.fields) lines.push_back("  " + FieldLine(f));
  for (const auto& x : table.indexes) lines.push_back("  " + IndexLine(x));
  for (const auto& v : table.valChecks) {
    lines.push_back("  val(" + std::to_string(v.fieldNumber) + ";" + std::to_string(v.required ? 1 : 0) + ";" +
                    std::to_string(v.hasMin ? 1 : 0) + ";" + std::to_string(v.hasMax ? 1 : 0) + ";" +
                    std::to_string(v.hasDefault ? 1 : 0) + ")");
    WriteByteRows(v.picture, lines);
    WriteByteRows(v.minValue, lines);
    WriteByteRows(v.maxValue, lines);
    WriteByteRows(v.defaultValue, lines);
  }
  lines.push_back("end");
}

int ParseBlock(const Lines& lines, size_t& pos, TableDesc& out) {
  while (pos < lines.size() && TrimRight(lines[pos]).empty()) ++pos;
  if (pos >= lines.size()) return kEndOfText;
  out = TableDesc{};
  const std::string& head = lines[pos];
  if (Keyword(head) != "OBJECT") throw std::runtime_error("Not a table block: [" + head + "]");
  out.tableName = ExtractWord(3, TrimRight(head), " \t");
  for (;;) {
    const std::string& line = LineAt(lines, ++pos);
    std::string kw = Keyword(line);
    if (kw == "END") return 0;
    if (kw == "FIELD") {
      auto it = Items(line);
      FieldDesc f;
      f.number = static_cast<int>(out.fields.size()) + 1;
      f.name = Item(it, 0);
      f.type = ToInt(Item(it, 2), 0);
      f.subType = ToInt(Item(it, 3), 0);
      f.units1 = ToInt(Item(it, 4), 1);
      f.units2 = ToInt(Item(it, 5), 0);
      out.fields.push_back(std::move(f));
    } else if (kw == "INDEX") {
      auto it = Items(line);
      IndexDesc x;
      x.number = static_cast<int>(out.indexes.size()) + 1;
      x.name = Item(it, 0);
      x.tagName = Item(it, 1);
      x.fieldCount = ToInt(Item(it, 2), 0);
      x.keyFields = ParseKeyFields(Item(it, 3));
      x.primary = ToInt(Item(it, 4), 0) != 0;
      x.unique = ToInt(Item(it, 5), 0) != 0;
      x.descending = ToInt(Item(it, 6), 0) != 0;
      x.maintained = ToInt(Item(it, 7), 0) != 0;
      x.caseInsensitive = ToInt(Item(it, 8), 0) != 0;
      x.expression = ToInt(Item(it, 9), 0) != 0;
      x.subset = ToInt(Item(it, 10), 0) != 0;
      x.tagName = Item(it, 11);
      x.format = Item(it, 12);
      x.keyExpType = ToInt(Item(it, 13), 0);
      x.keyExpression = Item(it, 14);
      x.keyCondition = Item(it, 15);
      out.indexes.push_back(std::move(x));
    } else if (kw == "VAL") {
      auto it = Items(line);
      ValCheckDesc v;
      v.fieldNumber = ToInt(Item(it, 0), 1);
      v.required = ToInt(Item(it, 1), 0) != 0;
      v.hasMin = ToInt(Item(it, 2), 0) != 0;
      v.hasMax = ToInt(Item(it, 3), 0) != 0;
      v.hasDefault = ToInt(Item(it, 4), 0) != 0;
      size_t p = 0;
      for (int r = 0; r < 9; ++r) ReadByteRow(LineAt(lines, ++pos), v.picture, p);
      p = 0;
      for (int r = 0; r < 13; ++r) ReadByteRow(LineAt(lines, ++pos), v.minValue, p);
      p = 0;
      for (int r = 0; r < 13; ++r) ReadByteRow(LineAt(lines, ++pos), v.maxValue, p);
      p = 0;
      for (int r = 0; r < 13; ++r) ReadByteRow(LineAt(lines, ++pos), v.defaultValue, p);
      out.valChecks.push_back(v);
    }
    // any other line inside a block is skipped
  }
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace stru
