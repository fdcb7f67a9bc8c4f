#include "foundation/DbChk.h"

#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "platform/db/Db.h"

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
  out.tableName = ExtractWord(3, head, " \t\r");  // a carriage return ends a word, as in Keyword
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

// ---------------------------------------------------------------------------------------
// Descriptor records and the storage layer
// ---------------------------------------------------------------------------------------

namespace stru {

namespace {

void TypeOf(const db::FieldDef& f, FieldDesc& d) {
  using db::FieldType;
  d.units1 = 1;
  switch (f.type) {
    case FieldType::String: d.type = fldZSTRING; d.units1 = f.size; break;
    case FieldType::Float: d.type = fldFLOAT; break;
    case FieldType::Currency: d.type = fldFLOAT; d.subType = fldstMONEY; break;
    case FieldType::SmallInt: d.type = fldINT16; break;
    case FieldType::Integer: d.type = fldINT32; break;
    case FieldType::AutoInc: d.type = fldINT32; d.subType = fldstAUTOINC; break;
    case FieldType::Date: d.type = fldDATE; break;
    case FieldType::Time: d.type = fldTIME; break;
    case FieldType::DateTime: d.type = fldTIMESTAMP; break;
    case FieldType::Boolean: d.type = fldBOOL; break;
    case FieldType::Memo: d.type = fldBLOB; d.subType = fldstMEMO; d.units1 = f.size; break;
    case FieldType::Blob: d.type = fldBLOB; d.subType = fldstBINARY; d.units1 = f.size > 0 ? f.size : 1; break;
  }
}

db::FieldDef DefOf(const FieldDesc& d) {
  using db::FieldType;
  db::FieldDef f;
  f.name = d.name;
  switch (d.type) {
    case fldZSTRING: f.type = FieldType::String; f.size = d.units1; break;
    case fldFLOAT:
    case fldBCD: f.type = d.subType == fldstMONEY ? FieldType::Currency : FieldType::Float; break;
    case fldINT16: f.type = FieldType::SmallInt; break;
    case fldINT32: f.type = d.subType == fldstAUTOINC ? FieldType::AutoInc : FieldType::Integer; break;
    case fldDATE: f.type = FieldType::Date; break;
    case fldTIME: f.type = FieldType::Time; break;
    case fldTIMESTAMP: f.type = FieldType::DateTime; break;
    case fldBOOL: f.type = FieldType::Boolean; break;
    case fldBLOB:
      if (d.subType == fldstMEMO || d.subType == fldstFMTMEMO) {
        f.type = FieldType::Memo;
        f.size = d.units1;
      } else {
        f.type = FieldType::Blob;  // the layer keeps a blob whole, with no in-table part
      }
      break;
    case fldBYTES: f.type = FieldType::Blob; break;
    default:
      throw db::EDatabaseError("Field " + d.name + ": unknown field type " + std::to_string(d.type));
  }
  return f;
}

template <size_t N>
std::string BytesOf(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

// A stored value longer than the record's field is cut; a shorter one is padded with zeros.
template <size_t N>
void BytesTo(const std::string& s, std::array<uint8_t, N>& a) {
  a.fill(0);
  std::copy_n(reinterpret_cast<const uint8_t*>(s.data()), std::min(N, s.size()), a.begin());
}

}  // namespace

TableDesc FromTableDef(const db::TableDef& def) {
  TableDesc t;
  t.tableName = def.name + ".DB";
  for (const auto& f : def.fields) {
    FieldDesc d;
    d.number = static_cast<int>(t.fields.size()) + 1;
    d.name = f.name;
    TypeOf(f, d);
    t.fields.push_back(std::move(d));
  }
  for (const auto& ix : def.indexes) {
    IndexDesc x;
    x.number = static_cast<int>(t.indexes.size()) + 1;
    x.name = ix.primary ? std::string() : ix.name;
    x.fieldCount = static_cast<int>(ix.fields.size());
    for (size_t k = 0; k < ix.fields.size() && k < x.keyFields.size(); ++k)
      x.keyFields[k] = def.FieldIndex(ix.fields[k]) + 1;
    x.primary = ix.primary;
    x.unique = ix.unique || ix.primary;
    x.descending = ix.descending;
    x.caseInsensitive = ix.caseInsensitive;
    x.maintained = true;
    t.indexes.push_back(std::move(x));
  }
  for (const auto& c : def.valChecks) {
    ValCheckDesc v;
    v.fieldNumber = def.FieldIndex(c.field) + 1;
    v.required = c.required;
    v.hasMin = c.hasMin;
    v.hasMax = c.hasMax;
    v.hasDefault = c.hasDefault;
    BytesTo(c.picture, v.picture);
    BytesTo(c.minValue, v.minValue);
    BytesTo(c.maxValue, v.maxValue);
    BytesTo(c.defaultValue, v.defaultValue);
    t.valChecks.push_back(v);
  }
  return t;
}

db::TableDef ToTableDef(const TableDesc& desc) {
  db::TableDef def;
  def.name = db::BaseTableName(desc.tableName);
  for (const auto& f : desc.fields)
    if (f.op != opDrop) def.fields.push_back(DefOf(f));
  for (const auto& x : desc.indexes) {
    if (x.op == opDrop) continue;
    db::IndexDef ix;
    ix.name = x.primary ? std::string() : x.name;
    ix.primary = x.primary;
    ix.unique = x.unique || x.primary;
    ix.descending = x.descending;
    ix.caseInsensitive = x.caseInsensitive;
    int n = std::min<int>(x.fieldCount, static_cast<int>(x.keyFields.size()));
    for (int k = 0; k < n; ++k) {
      int pos = x.keyFields[k];
      if (pos < 1 || pos > static_cast<int>(desc.fields.size()))
        throw db::EDatabaseError("Table " + desc.tableName + ": index " + x.name + " names field number " +
                                 std::to_string(pos));
      ix.fields.push_back(desc.fields[pos - 1].name);
    }
    def.indexes.push_back(std::move(ix));
  }
  for (const auto& v : desc.valChecks) {
    if (v.op == opDrop) continue;
    if (v.fieldNumber < 1 || v.fieldNumber > static_cast<int>(desc.fields.size()))
      throw db::EDatabaseError("Table " + desc.tableName + ": validity check names field number " +
                               std::to_string(v.fieldNumber));
    def.valChecks.push_back(db::ValCheckDef{desc.fields[v.fieldNumber - 1].name, v.required, v.hasMin, v.hasMax,
                                            v.hasDefault, BytesOf(v.picture), BytesOf(v.minValue),
                                            BytesOf(v.maxValue), BytesOf(v.defaultValue)});
  }
  return def;
}

}  // namespace stru

// ---------------------------------------------------------------------------------------
// TDBCheck
// ---------------------------------------------------------------------------------------

using namespace stru;

namespace {

std::string ListedName(const std::string& line) {
  std::string s = line.substr(0, line.find_first_of("=|"));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

bool SameTable(const std::string& a, const std::string& b) {
  return SameName(db::BaseTableName(a), db::BaseTableName(b));
}

// What the storage layer makes of a described table. Described forms it holds otherwise
// (BCD as a float, decimals, blob sizes and kinds, index tags and formats) compare as the form
// it holds, so that a table made or restructured from a text checks equal afterwards instead
// of being restructured on every run. A text it cannot hold is compared as written.
TableDesc AsHeld(const TableDesc& want) {
  try {
    TableDesc held = FromTableDef(ToTableDef(want));
    held.tableName = want.tableName;
    return held;
  } catch (const std::exception&) {
    return want;
  }
}

bool SameFieldDesc(const FieldDesc& a, const FieldDesc& b) {
  return a.type == b.type && a.subType == b.subType && a.units1 == b.units1 && a.units2 == b.units2;
}

bool SameIndexDesc(const IndexDesc& a, const IndexDesc& b) {
  if (!SameName(a.name, b.name) || !SameName(a.tagName, b.tagName) || a.fieldCount != b.fieldCount) return false;
  for (int k = 0; k < a.fieldCount && k < 16; ++k)
    if (a.keyFields[k] != b.keyFields[k]) return false;
  return a.primary == b.primary && a.unique == b.unique && a.descending == b.descending &&
         a.caseInsensitive == b.caseInsensitive && a.expression == b.expression && a.subset == b.subset &&
         a.outOfDate == b.outOfDate && a.format == b.format && a.keyExpression == b.keyExpression &&
         a.keyCondition == b.keyCondition;
}

std::string CheckFieldName(const TableDesc& t, const ValCheckDesc& v) {
  if (v.fieldNumber < 1 || v.fieldNumber > static_cast<int>(t.fields.size())) return {};
  return t.fields[v.fieldNumber - 1].name;
}

}  // namespace

std::string AliasFolder(const std::string& databaseName, db::Session* session) {
  db::Session& s = session ? *session : db::DefaultSession();
  db::Database* d = s.FindDatabase(databaseName);
  return d ? AddPathDelimiter(d->Directory()) : std::string();
}

bool IsBdeAlias(const std::string& name, db::Session* session) {
  db::Session& s = session ? *session : db::DefaultSession();
  return s.FindDatabase(name) != nullptr;
}

int TryOpenTable(const std::string& databaseName, const std::string& tableName, db::Session* session) {
  db::Session& s = session ? *session : db::DefaultSession();
  try {
    db::Database& d = s.DatabaseFor(databaseName);
    if (!d.TableExists(tableName)) return kNoSuchTable;
    db::Table t(d, tableName);
    t.Open();
    t.Close();
    return 0;
  } catch (const std::exception&) {
    return kEngineError;
  }
}

bool DeleteTableSideFiles(const std::string& folder, const std::string& tableName) {
  const QString base = QString::fromStdString(db::BaseTableName(tableName));
  QDir dir(QString::fromStdString(folder));
  bool ok = true;
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files)) {
    if (fi.completeBaseName().compare(base, Qt::CaseInsensitive) != 0) continue;
    const QString ext = fi.suffix().toUpper();
    if (ext == "DB" || ext == "DBF") continue;
    if (!QFile::remove(fi.absoluteFilePath())) ok = false;
  }
  return ok;
}

TDBCheck::TDBCheck(db::Session* session) : session_(session ? session : &db::DefaultSession()) {}
TDBCheck::~TDBCheck() = default;

db::Database& TDBCheck::DatabaseOf(const std::string& path) { return session_->DatabaseFor(path); }

void TDBCheck::Error(int code, const std::string& message) {
  if (!OnError) throw db::EDatabaseError(message);
  OnError(*this, TDbError{code, message});
}

std::string TDBCheck::TableDisplayName(const std::string& tableName) const {
  for (const auto& line : ReadFiles) {
    size_t sep = line.find_first_of("=|");
    if (sep != std::string::npos && SameTable(ListedName(line), tableName)) return line.substr(sep + 1);
  }
  return tableName;
}

bool TDBCheck::IsListedTable(const std::string& tableName, bool emptyListsAll) const {
  if (ReadFiles.empty()) return emptyListsAll;
  for (const auto& line : ReadFiles)
    if (SameTable(ListedName(line), tableName)) return true;
  return false;
}

void TDBCheck::DescribeTable(db::Database& database, const std::string& tableName, Lines& lines) {
  WriteBlock(FromTableDef(database.DescribeTable(db::BaseTableName(tableName))), lines);
}

void TDBCheck::DescribeTables() {
  const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (cursor) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  struct Restore {
    bool on;
    ~Restore() {
      if (on) QGuiApplication::restoreOverrideCursor();
    }
  } restore{cursor};
  Lines lines;
  db::Database* database = session_->FindDatabase(ReadPath);
  if (!database && QFileInfo::exists(QString::fromStdString(AddPathDelimiter(ReadPath) + db::Database::kFileName)))
    database = &DatabaseOf(ReadPath);
  if (database) {
    auto names = database->TableNames();
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return db::FoldName(a) < db::FoldName(b); });
    for (const auto& n : names)
      if (IsListedTable(n + ".DB", true)) DescribeTable(*database, n, lines);
  }
  Descriptor = std::move(lines);
}

int TDBCheck::ParseTableBlock(TableDesc& out) { return ParseBlock(Descriptor, line_, out); }

bool TDBCheck::CompareFields(TableDesc& want, const TableDesc& have) {
  bool same = true;
  for (size_t i = 0; i < want.fields.size(); ++i) {
    FieldDesc& f = want.fields[i];
    int at = -1;
    for (size_t j = 0; j < have.fields.size(); ++j)
      if (SameName(have.fields[j].name, f.name)) at = static_cast<int>(j);
    if (at < 0) {
      f.number = 0;
      f.op = opAdd;
      same = false;
      if (OnAddField) OnAddField(*this, table_, f.name);
    } else if (at == static_cast<int>(i) && SameFieldDesc(f, have.fields[at])) {
      f.op = opKeep;
    } else {
      f.number = at + 1;
      f.op = opModify;
      f.readOnly = f.type == fldINT32 && f.subType == fldstAUTOINC;
      same = false;
      if (OnModifyField) OnModifyField(*this, table_, f.name);
    }
  }
  return same;
}

bool TDBCheck::CompareIndexes(TableDesc& want, const TableDesc& have) {
  bool same = true;
  const size_t described = want.indexes.size();
  for (size_t i = 0; i < described; ++i) {
    IndexDesc& x = want.indexes[i];
    const IndexDesc* found = nullptr;
    for (const auto& h : have.indexes)
      if (SameName(h.name, x.name) && h.primary == x.primary) found = &h;
    if (!found) {
      x.op = opAdd;
      same = false;
    } else if (SameIndexDesc(x, *found)) {
      x.op = opKeep;
    } else {
      x.op = opModify;
      same = false;
    }
  }
  for (const auto& h : have.indexes) {
    bool named = false;
    for (size_t i = 0; i < described; ++i)
      if (SameName(want.indexes[i].name, h.name) && want.indexes[i].primary == h.primary) named = true;
    if (!named) {
      IndexDesc drop = h;
      drop.op = opDrop;
      want.indexes.push_back(drop);
      same = false;
    }
  }
  return same;
}

bool TDBCheck::CompareValChecks(TableDesc& want, const TableDesc& have) {
  bool same = true;
  const size_t described = want.valChecks.size();
  for (size_t i = 0; i < described; ++i) {
    ValCheckDesc& v = want.valChecks[i];
    std::string name = CheckFieldName(want, v);
    const ValCheckDesc* found = nullptr;
    for (const auto& h : have.valChecks)
      if (SameName(CheckFieldName(have, h), name)) found = &h;
    if (!found) {
      v.op = opAdd;
      same = false;
    } else if (found->required != v.required || found->hasMin != v.hasMin || found->hasMax != v.hasMax ||
               found->hasDefault != v.hasDefault || found->minValue != v.minValue ||
               found->maxValue != v.maxValue || found->defaultValue != v.defaultValue ||
               found->picture != v.picture) {
      v.op = opModify;
      same = false;
    } else {
      v.op = opKeep;
    }
  }
  for (const auto& h : have.valChecks) {
    std::string name = CheckFieldName(have, h);
    bool named = false;
    for (size_t i = 0; i < described; ++i)
      if (SameName(CheckFieldName(want, want.valChecks[i]), name)) named = true;
    if (!named) {
      ValCheckDesc drop = h;
      drop.op = opDrop;
      want.valChecks.push_back(drop);
      same = false;
    }
  }
  return same;
}

int TDBCheck::CreateDescribedTable(db::Database& database, const TableDesc& desc) {
  try {
    database.CreateTable(ToTableDef(desc));
    return 0;
  } catch (const std::exception& e) {
    Error(kEngineError, desc.tableName + ": " + e.what());
    return kEngineError;
  }
}

int TDBCheck::RestructureTable(db::Database& database, const TableDesc& desc) {
  try {
    db::TableDef def = ToTableDef(desc);
    database.RestructureTable(def.name, def);
    return 0;
  } catch (const std::exception& e) {
    Error(kEngineError, desc.tableName + ": " + e.what());
    return kEngineError;
  }
}

void TDBCheck::RepairAutoInc(db::Database&, const TableDesc&, const std::string&) {
  // The storage layer numbers an autoincrement field from the highest value in the table
  // inside the write transaction, so there is no separate counter that could fall behind.
}

bool TDBCheck::CheckTables() {
  bool result = true;
  line_ = 0;
  db::Database& database = DatabaseOf(CorrectPath);
  while (line_ < Descriptor.size()) {
    const std::string& line = Descriptor[line_];
    if (Keyword(line) != "OBJECT") {  // empty and stray lines outside a block
      ++line_;
      continue;
    }
    TableDesc want;
    ParseBlock(Descriptor, line_, want);
    if (!IsListedTable(want.tableName, false)) {
      ++line_;
      continue;
    }
    table_ = want.tableName;
    const std::string display = TableDisplayName(want.tableName);
    const std::string base = db::BaseTableName(want.tableName);
    TChkMessage after = cmNothing;
    bool exists = false;
    try {
      exists = database.TableExists(base);
    } catch (const std::exception& e) {
      Error(kEngineError, table_ + ": " + e.what());
      ++line_;
      continue;
    }
    if (!exists) {
      result = false;
      bool correct = true;
      if (OnFoundDiff) OnFoundDiff(*this, cmMissing, display, correct);
      if (correct && CreateDescribedTable(database, want) == 0) {
        if (OnCreateTable) OnCreateTable(*this, table_);
        after = cmMissing;
      }
    } else {
      if (OnBeforeCheck) OnBeforeCheck(*this, cmNothing, display);
      TableDesc have;
      bool described = true;
      try {
        have = FromTableDef(database.DescribeTable(base));
      } catch (const std::exception& e) {
        Error(kEngineError, table_ + ": " + e.what());
        described = false;
      }
      if (described) {
        RepairAutoInc(database, have, table_);
        want = AsHeld(want);
        bool sameFields = CompareFields(want, have);
        bool sameIndexes = CompareIndexes(want, have);
        bool sameChecks = CompareValChecks(want, have);
        if (!(sameFields && sameIndexes && sameChecks)) {
          bool correct = true;
          if (OnFoundDiff) OnFoundDiff(*this, cmDiffers, display, correct);
          if (correct && RestructureTable(database, want) == 0) {
            if (OnModifyTable) OnModifyTable(*this, table_);
            after = cmDiffers;
          }
        }
      }
    }
    if (OnAfterCheck) OnAfterCheck(*this, after, display);
    ++line_;
  }
  if (OnComplete) OnComplete(*this);
  return result;
}
