/*
 * Imports a text file line by line and turns each line into typed values. Open loads and decodes
 * the whole file, parses the format into fields_ and only then marks the object open; Read takes
 * the next line, cuts or splits it, and passes the pieces through Convert into values_, from which
 * GetField copies. fields_ and values_ run in parallel by index, so they must change together. A
 * whole number that does not read becomes 0, a date that does not read is logged and left null,
 * and a malformed width throws out of Open.
 */
#include "foundation/TextIo.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kFormatDelims = " ,;\t\r\n";

bool IsDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The file's lines, decoded from Big5 (or UTF-8 when the bytes are valid UTF-8).
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  // The encoding is settled for the whole file before the lines are split, so everything past this
  // point is UTF-8.
  std::istringstream text(codec::DecodeBig5OrUtf8(ss.str()));
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(text, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The characters whose first Big5 byte lies in [start, start + width) (1-based positions).
std::string CutField(const std::string& line, int start, int width) {
  std::string out;
  size_t pos = 0;
  long at = 1;
  // Positions advance by Big5 width while the bytes copied are UTF-8. A two-byte character that
  // begins before start is left out; one that begins on the last column is taken whole. With start
  // 3 and width 2, a line of A, one Chinese character and B has them at 1, 2 and 4, so only B is
  // returned.
  while (pos < line.size() && at < start + width) {
    size_t b = pos;
    char32_t cp = codec::NextCodePoint(line, pos);
    if (at >= start) out.append(line, b, pos - b);
    at += static_cast<long>(codec::Big5Width(cp));
  }
  return out;
}

// Every delimiter ends a field; a line with nothing but blanks has none.
std::vector<std::string> SplitKeepingEmpty(const std::string& line, const std::string& delims) {
  std::vector<std::string> items;
  if (Trim(line).empty()) return items;
  size_t b = 0;
  for (;;) {
    size_t e = line.find_first_of(delims, b);
    items.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return items;
}

// Accepts one optional sign and then digits only; a blank, a decimal point or a value beyond 64
// bits gives nullopt, so callers can tell a bad number from 0.
std::optional<long long> WholeNumber(const std::string& t) {
  if (t.empty()) return std::nullopt;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (!IsDigits(t.substr(i))) return std::nullopt;
  // strtoll reports overflow through errno but does not reset it, so an older error would
  // otherwise be taken for this one.
  errno = 0;
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (errno != 0) return std::nullopt;
  return v;
}

// Day/month/year with "/" (month names already replaced by their numbers).
QDateTime ReadDayMonthYear(const std::string& text) {
  std::vector<std::string> p;
  size_t b = 0;
  for (;;) {
    size_t e = text.find('/', b);
    p.push_back(Trim(text.substr(b, e == std::string::npos ? std::string::npos : e - b)));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  if (p.size() != 3 || !IsDigits(p[0]) || !IsDigits(p[1]) || !IsDigits(p[2])) return QDateTime();
  if (p[0].size() > 2 || p[1].size() > 2 || (p[2].size() != 2 && p[2].size() != 4)) return QDateTime();
  int d = std::atoi(p[0].c_str()), m = std::atoi(p[1].c_str()), y = std::atoi(p[2].c_str());
  // Two-digit years fall in 1950 to 2049: 49 becomes 2049 and 50 becomes 1950.
  if (p[2].size() == 2) y += y < 50 ? 2000 : 1900;
  QDate date(y, m, d);
  if (!date.isValid()) return QDateTime();
  return QDateTime(date, QTime(0, 0));
}

}  // namespace

std::string TTextValue::AsString() const {
  switch (kind) {
    case Kind::Text: return text;
    case Kind::Integer: return std::to_string(integer);
    // %g keeps six significant digits, so 1234567 comes out as 1.23457e+06.
    case Kind::Float: return Format("%g", number);
    case Kind::DateTime: return dateTime.isValid() ? dateTime.toString("yyyy/MM/dd").toStdString() : "";
  }
  return text;
}

long long TTextValue::AsInteger() const {
  switch (kind) {
    case Kind::Integer: return integer;
    // The range is tested before the cast because converting a double that does not fit is
    // undefined in C++; a NaN fails the comparisons and also gives 0.
    case Kind::Float: return number > -0x1p63 && number < 0x1p63 ? static_cast<long long>(number) : 0;
    case Kind::Text: return WholeNumber(Trim(text)).value_or(0);
    case Kind::DateTime: return 0;
  }
  return 0;
}

double TTextValue::AsFloat() const {
  switch (kind) {
    case Kind::Integer: return static_cast<double>(integer);
    case Kind::Float: return number;
    case Kind::Text: return SafeStrToFloat(text, 0);
    case Kind::DateTime: return 0;
  }
  return 0;
}

TTextIo::TTextIo() = default;
TTextIo::~TTextIo() = default;

void TTextIo::AddLog(const std::string& text) {
  if (log_) log_->push_back(text);
}

bool TTextIo::ReadFormat(const std::vector<std::string>& lines) {
  auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  std::vector<std::string> names, widths, types;
  const int nNames = SplitText(line(0), kFormatDelims, names, kMaxFields);
  if (nNames > kMaxFields)
    ui::Dialogs().Message("格式檔 欄位太多 : " + std::to_string(nNames) + " > 上限 : " + std::to_string(kMaxFields));
  const int nWidths = SplitText(line(1), kFormatDelims, widths, kMaxFields);
  if (nWidths != nNames) {
    ui::Dialogs().Message("格式擋 第1,2列欄位數不相等, 無法進行轉檔 : 文字檔 : " + std::to_string(nWidths) + "<>" +
                          std::to_string(nNames));
    return false;
  }
  const int nTypes = SplitText(line(2), kFormatDelims, types, kMaxFields);

  fields_.clear();
  // Columns are laid end to end. Widths "8.2" and "5" give the first field width 10 at position 1
  // and the second width 5 at position 11; the decimals add to the width, with no column for a
  // point.
  int start = 1;
  for (int i = 0; i < nNames; ++i) {
    Field f;
    f.name = names[static_cast<size_t>(i)];
    const std::string& w = widths[static_cast<size_t>(i)];
    size_t dot = w.find('.');
    std::string n = w.substr(0, dot), d = dot == std::string::npos ? "0" : w.substr(dot + 1);
    if (!IsDigits(n) || !IsDigits(d) || n.size() > 6 || d.size() > 6)
      throw EConvertError("'" + w + "' is not a valid integer value");
    f.intWidth = std::atoi(n.c_str());
    f.decimals = std::atoi(d.c_str());
    f.width = f.intWidth + f.decimals;
    f.start = start;
    start += f.width;
    // A name without a type letter keeps type 0, and Read then leaves its value an empty text.
    if (i < nTypes && !types[static_cast<size_t>(i)].empty()) {
      char t = types[static_cast<size_t>(i)][0];
      f.type = (t >= 'a' && t <= 'z') ? static_cast<char>(t - 'a' + 'A') : t;
    }
    fields_.push_back(f);
  }
  return true;
}

bool TTextIo::Open(const std::string& fileName, std::vector<std::string>* log, bool useFormat) {
  namespace fs = std::filesystem;
  Close();
  // The pointer is kept, since Read also logs through it; the list must outlive the reading.
  log_ = log;
  fields_.clear();
  values_.clear();
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) {
    AddLog("無此文字檔 : [" + fileName + "] 停止----");
    return false;
  }
  std::vector<std::string> text = ReadLines(fileName);
  size_t skip = 0;
  if (useFormat) {
    std::string fmt = fileName + "fmt";
    if (!fs::is_regular_file(fmt, ec)) fmt = "Fmt.txtfmt";
    bool own = false;
    if (!fs::is_regular_file(fmt, ec)) {
      AddLog("無此格式檔 : [Fmt.txtfmt] 直接由文字檔讀取格式----");
      own = true;
    }
    if (!ReadFormat(own ? text : ReadLines(fmt))) {
      fields_.clear();
      return false;
    }
    if (own) skip = 3;
  }
  // One default value per field, so GetField can index values_ before the first Read.
  values_.assign(fields_.size(), TTextValue{});
  lines_.assign(text.begin() + static_cast<std::ptrdiff_t>(std::min(skip, text.size())), text.end());
  // Counts skipped format lines too, so messages name the line in the file: with an embedded
  // format the first data line is 4.
  lineNo_ = static_cast<int>(std::min(skip, text.size()));
  next_ = 0;
  fileName_ = fileName;
  open_ = true;
  return true;
}

TTextValue TTextIo::Convert(const Field& f, const std::string& raw) {
  TTextValue v;
  switch (f.type) {
    case 'C':
      v.kind = TTextValue::Kind::Text;
      v.text = raw;
      break;
    case 'I':
      v.kind = TTextValue::Kind::Integer;
      v.integer = WholeNumber(raw).value_or(0);
      break;
    // The last character holds both the last digit and the sign. "12C" splits into 12 and C, which
    // stands for 3, giving 123; "12L" gives -123. The decimals are not applied: the value stays an
    // integer.
    case 'P': {
      v.kind = TTextValue::Kind::Integer;
      if (raw.empty()) break;
      std::string t = raw;
      while (static_cast<int>(t.size()) < f.width) t.insert(t.begin(), '0');
      const char last = t.back();
      std::string digits = t.substr(0, t.size() - 1);
      bool negative = false;
      char digit;
      if (last >= 'A' && last <= 'I') {
        digit = static_cast<char>('1' + (last - 'A'));
      } else if (last >= 'J' && last <= 'R') {
        digit = static_cast<char>('1' + (last - 'J'));
        negative = true;
      } else if (last == '{') {
        digit = '0';
      } else if (last == '}') {
        digit = '0';
        negative = true;
      } else {
        break;  // no sign character: 0
      }
      auto n = WholeNumber(digits + digit);
      // WholeNumber would accept a leading sign, but here the sign may come only from the last
      // character.
      if (!n || (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))) break;
      v.integer = negative ? -*n : *n;
      break;
    }
    case 'D': {
      v.kind = TTextValue::Kind::DateTime;
      if (raw.empty()) {
        // An empty date is not an error and is not logged; it reads as 1 January 2000.
        v.dateTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        break;
      }
      std::string t = raw;
      ReplaceAll(t, "-", "/");
      static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
      // Lowering only ASCII letters keeps the byte offsets equal to those in t, and each
      // replacement is made in both so they stay in step. "05-Mar-2021" ends up as "05/03/2021".
      std::string lower = t;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      for (int m = 0; m < 12; ++m) {
        size_t at = lower.find(kMonths[m]);
        if (at != std::string::npos) {
          char num[3] = {static_cast<char>('0' + (m + 1) / 10), static_cast<char>('0' + (m + 1) % 10), 0};
          t.replace(at, 3, num);
          lower.replace(at, 3, num);
        }
      }
      v.dateTime = ReadDayMonthYear(t);
      if (!v.dateTime.isValid())
        AddLog("日期錯誤 : [" + raw + "] 欄位 : [" + f.name + "] 第 " + std::to_string(lineNo_) + " 列");
      break;
    }
    case 'F': {
      v.kind = TTextValue::Kind::Float;
      if (raw.empty()) break;
      double x = SafeStrToFloat(raw, 0);
      // Without a point in the text the decimals are implied: "12345" in a field with 2 decimals
      // is 123.45, while "123.45" is taken as written.
      if (raw.find('.') == std::string::npos && f.decimals > 0) x /= std::pow(10.0, f.decimals);
      v.number = x;
      break;
    }
    default:
      return v;
  }
  return v;
}

bool TTextIo::Read() {
  if (!open_ || next_ >= lines_.size()) return false;
  line_ = lines_[next_++];
  ++lineNo_;
  std::vector<std::string> items;
  int count = 0;
  bool delimited = false, blankValues = false;
  if (Delimiter == "Tab" || Delimiter == "\t") {
    Delimiter = "\t";
    items = SplitKeepingEmpty(line_, "\t");
    count = static_cast<int>(items.size());
    delimited = true;
  } else if (Delimiter == ";" || Delimiter == "^") {
    items = SplitKeepingEmpty(line_, Delimiter + "\t");
    count = static_cast<int>(items.size());
    delimited = true;
  } else {
    count = FieldCount();
    // Any other setting converts an empty text for each field, giving empty texts, zeros and the
    // default date.
    blankValues = Delimiter != "Width";
  }
  // values_ still holds the previous line here, although CurrentLine has moved on.
  if (count <= 0) return false;

  // A delimited line with fewer items than the format leaves the missing fields empty, so a
  // short line never keeps the previous line's values.
  const int n = delimited ? FieldCount() : std::min(count, FieldCount());
  for (int i = 0; i < n; ++i) {
    const Field& f = fields_[static_cast<size_t>(i)];
    std::string raw;
    if (blankValues)
      raw.clear();
    else if (delimited)
      raw = static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : std::string();
    else
      raw = CutField(line_, f.start, f.width);
    raw = Trim(raw);
    if (f.type == 'C' || f.type == 'I' || f.type == 'P' || f.type == 'D' || f.type == 'F')
      values_[static_cast<size_t>(i)] = Convert(f, raw);
  }
  return true;
}

void TTextIo::GetField(const std::string& name, const std::string& kind, TTextValue& value) const {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string want = lower(name);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (lower(fields_[i].name) == want) {
      // kind is not looked at when the name is found; the value keeps the type the format gave it.
      value = values_[i];
      return;
    }
  value = TTextValue{};
  // Any kind but "C" gives an integer 0, for dates and floats as well.
  if (kind != "C") value.kind = TTextValue::Kind::Integer;
}

// The fields and the last values stay readable until the next Open.
void TTextIo::Close() {
  open_ = false;
  lines_.clear();
  next_ = 0;
}
