/*
 * Converts between a field's type text and its FieldDef, finds keys and fields in a TableDef, and
 * reduces a table name to its bare form. ParseFieldType and FieldTypeLetters mirror each other, so
 * a text that parses can be written back in one normal spelling: "a 20" comes back as "A20". The
 * lookups report a miss by null or -1, while the parser raises EDatabaseError. No state is kept
 * between calls.
 */
#include "platform/db/Schema.h"

#include <cctype>
#include <charconv>

namespace db {

const IndexDef* TableDef::PrimaryKey() const {
  for (const auto& i : indexes)
    if (i.primary) return &i;
  return nullptr;
}

// The pointer goes into the fields vector, so adding or removing fields can leave it dangling.
const FieldDef* TableDef::FindField(std::string_view n) const {
  int i = FieldIndex(n);
  return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

// Names are compared by SameName, and the first match wins if two fields share a name.
int TableDef::FieldIndex(std::string_view n) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (SameName(fields[i].name, n)) return static_cast<int>(i);
  return -1;
}

FieldDef ParseFieldType(const std::string& name, std::string_view letters) {
  size_t b = 0;
  while (b < letters.size() && letters[b] == ' ') ++b;
  if (b >= letters.size()) throw EDatabaseError("Field " + name + ": no type");
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[b])));
  std::string rest;
  // Spaces are dropped wherever they stand, so "A 2 0" reads as A20.
  for (size_t i = b + 1; i < letters.size(); ++i)
    if (letters[i] != ' ') rest += letters[i];
  int size = 0;
  if (!rest.empty()) {
    // Checked before from_chars, which would stop quietly at the first non-digit and read "2x" as
    // 2.
    for (char d : rest)
      if (!std::isdigit(static_cast<unsigned char>(d)))
        throw EDatabaseError("Field " + name + ": bad type '" + std::string(letters) + "'");
    // A size beyond int is no size (a descriptor text may hold anything).
    if (std::from_chars(rest.data(), rest.data() + rest.size(), size).ec != std::errc())
      throw EDatabaseError("Field " + name + ": bad size '" + std::string(letters) + "'");
  }
  FieldDef f{name, FieldType::String, 0};
  switch (c) {
    case 'A':
      // A bare "A" leaves size at 0 and is refused here too.
      if (size < 1 || size > 255)
        throw EDatabaseError("Field " + name + ": bad size '" + std::string(letters) + "'");
      f.type = FieldType::String;
      f.size = size;
      return f;
    case 'M':
      f.type = FieldType::Memo;
      f.size = size;
      return f;
    case 'N': f.type = FieldType::Float; break;
    case '$': f.type = FieldType::Currency; break;
    case 'S': f.type = FieldType::SmallInt; break;
    case 'I': f.type = FieldType::Integer; break;
    case 'D': f.type = FieldType::Date; break;
    case 'T': f.type = FieldType::Time; break;
    case '@': f.type = FieldType::DateTime; break;
    case 'L': f.type = FieldType::Boolean; break;
    case 'B': f.type = FieldType::Blob; break;
    case '+': f.type = FieldType::AutoInc; break;
    default: throw EDatabaseError("Field " + name + ": bad type '" + std::string(letters) + "'");
  }
  // Only A and M have returned by now. Testing the text, not the number, refuses "N0" as well as
  // "N5".
  if (!rest.empty())
    throw EDatabaseError("Field " + name + ": bad type '" + std::string(letters) + "'");
  return f;
}

std::string FieldTypeLetters(const FieldDef& f) {
  switch (f.type) {
    case FieldType::String: return "A" + std::to_string(f.size);
    // "M" and "M0" both parse to size 0, and both are written as "M".
    case FieldType::Memo: return f.size ? "M" + std::to_string(f.size) : "M";
    case FieldType::Float: return "N";
    case FieldType::Currency: return "$";
    case FieldType::SmallInt: return "S";
    case FieldType::Integer: return "I";
    case FieldType::Date: return "D";
    case FieldType::Time: return "T";
    case FieldType::DateTime: return "@";
    case FieldType::Boolean: return "L";
    case FieldType::Blob: return "B";
    case FieldType::AutoInc: return "+";
  }
  return "?";
}

std::string BaseTableName(std::string_view name) {
  std::string s(name);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Quotes go before the path and suffix, as a closing quote would hide the ".DB":
  // "data/Orders.DB" in quotes becomes data/Orders.DB, then Orders.DB, then Orders.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'' || s.front() == '[') &&
      (s.back() == '"' || s.back() == '\'' || s.back() == ']'))
    s = s.substr(1, s.size() - 2);
  // A path prefix names the folder, not the table.
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  // A name that is just ".DB" stays whole, so cutting the suffix never leaves an empty name.
  if (s.size() > 3 && s[s.size() - 3] == '.' && (s[s.size() - 2] == 'D' || s[s.size() - 2] == 'd') &&
      (s[s.size() - 1] == 'B' || s[s.size() - 1] == 'b'))
    s.resize(s.size() - 3);
  return s;
}

}  // namespace db
