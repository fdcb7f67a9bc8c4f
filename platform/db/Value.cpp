/*
 * Turns the storage layer's values into text, numbers, booleans and calendar dates, and compares
 * and splits field names. The numeric readings of a Value meet in AsFloat, which sends text
 * through ParseNumber, so a single grammar decides what counts as a number. Dates pass through a
 * day count based on 1970 that is shifted by kEpoch, and encoding and decoding must use the same
 * shift. Failed conversions throw EDatabaseError, while ParseNumber itself only returns false.
 */
#include "platform/db/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace db {

void Abort() { throw EAbort(); }

bool IsTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }
bool IsIntegerType(FieldType t) {
  return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::AutoInc ||
         t == FieldType::Boolean;
}
bool IsRealType(FieldType t) { return t == FieldType::Float || t == FieldType::Currency; }
bool IsDateType(FieldType t) {
  return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

// Days from 1899-12-30 through the civil-from-days algorithm.
static int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: for 30 December, (153 * 9 + 2) / 5 = 275 days before the month, plus 29,
  // gives 304.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// DaysFromCivil counts from 1970-01-01, so this is -25569, and EncodeDate(1970, 1, 1) gives 25569.
static const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

DateTime EncodeDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) throw EDatabaseError("Invalid date");
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpoch);
}
DateTime EncodeTime(int hour, int minute, int second) {
  return (hour * 3600 + minute * 60 + second) / 86400.0;
}
void DecodeDate(DateTime dt, int& year, int& month, int& day) {
  // Rounding down, not toward zero, keeps times before the epoch on their own day: -0.25 is 18:00
  // on 1899-12-29, and DecodeTime takes its fraction the same way.
  int64_t z = static_cast<int64_t>(std::floor(dt)) + kEpoch + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}
void DecodeTime(DateTime dt, int& hour, int& minute, int& second) {
  double frac = dt - std::floor(dt);
  int secs = static_cast<int>(std::lround(frac * 86400.0));
  // The last half second of a day rounds up to 86400, which would read as 24:00:00. It stays at
  // 23:59:59 because DecodeDate does not move on to the next day.
  if (secs >= 86400) secs = 86399;
  hour = secs / 3600;
  minute = secs / 60 % 60;
  second = secs % 60;
}

std::string FormatNumber(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[40];
  // 15 digits give 0.1 as "0.1", but 0.1 + 0.2 needs 17 to read back the same. 17 are enough for
  // every finite double.
  for (int prec = 15; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// [sign] digits [. digits] [e [sign] digits], blanks around; the integer digits may be
// grouped by thousands separators as typed in money fields ("1,234,567.5"). Anything else
// (hex, "inf", "nan", "1,,2", "12,34", a result beyond a double) is not a number. from_chars
// reads it whatever the process's locale says the decimal point is.
bool ParseNumber(std::string_view text, double& out) {
  size_t i = 0, e = text.size();
  while (i < e && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (e > i && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  auto digit = [&](size_t k) { return k < e && text[k] >= '0' && text[k] <= '9'; };
  // Collects the number without a leading plus or separators, since from_chars accepts neither.
  std::string clean;
  if (i < e && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') clean += '-';
    ++i;
  }
  size_t digits = 0, group = 0;
  bool grouped = false;
  for (; i < e && (digit(i) || text[i] == ','); ++i) {
    if (text[i] != ',') {
      clean += text[i];
      ++digits;
      ++group;
      continue;
    }
    // group counts the digits since the last comma: one to three before the first comma, exactly
    // three after it. "1,,2" stops here with group 0, "12,34" at the check after the loop with
    // group 2.
    if (group == 0 || group > 3 || (grouped && group != 3)) return false;
    grouped = true;
    group = 0;
  }
  if (grouped && group != 3) return false;
  if (i < e && text[i] == '.') {
    clean += text[i++];
    for (; digit(i); ++i, ++digits) clean += text[i];
  }
  // Digits on both sides of the point count, so ".5" and "5." pass while "." and "-" fail.
  if (digits == 0) return false;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    clean += text[i++];
    if (i < e && (text[i] == '+' || text[i] == '-')) clean += text[i++];
    if (!digit(i)) return false;
    for (; digit(i); ++i) clean += text[i];
  }
  if (i != e) return false;
  double d = 0;
  auto r = std::from_chars(clean.data(), clean.data() + clean.size(), d);
  // "1e999" fits the grammar but is out of range here. out is written only on success, so a
  // caller's default survives a failure.
  if (r.ec != std::errc() || r.ptr != clean.data() + clean.size() || !std::isfinite(d)) return false;
  out = d;
  return true;
}

std::string Value::AsString() const {
  switch (v_.index()) {
    case 0: return "";
    case 1: return std::to_string(std::get<1>(v_));
    case 2: return FormatNumber(std::get<2>(v_));
    case 3: return std::get<3>(v_);
    default: return std::get<4>(v_).data;
  }
}

double Value::AsFloat() const {
  switch (v_.index()) {
    case 0: return 0;
    case 1: return static_cast<double>(std::get<1>(v_));
    case 2: return std::get<2>(v_);
    default: {
      const std::string& s = Text();
      double d = 0;
      // Blank text reads as 0 like null; ParseNumber would refuse it for having no digits.
      if (s.find_first_not_of(' ') == std::string::npos) return 0;
      if (!ParseNumber(s, d)) throw EDatabaseError("'" + s + "' is not a valid number");
      return d;
    }
  }
}

int64_t Value::AsInteger() const {
  // Integers skip the double, which holds whole numbers exactly only up to 2^53: 9007199254740993
  // would come back one lower.
  if (v_.index() == 1) return std::get<1>(v_);
  double d = AsFloat();
  // Written as a negated test so that NaN fails too. The bound lies just under 2^63, so llround
  // cannot overflow; halves round away from zero, 2.5 to 3.
  if (!(std::fabs(d) <= 9.2e18)) throw EDatabaseError("'" + AsString() + "' is not a valid integer value");
  return static_cast<int64_t>(std::llround(d));
}

// The first letter decides for text, in either case. Other text must be a number, so "1" is true
// and "abc" throws.
bool Value::AsBoolean() const {
  if (v_.index() == 3) {
    const std::string& s = std::get<3>(v_);
    if (s.empty()) return false;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (c == 'T' || c == 'Y') return true;
    if (c == 'F' || c == 'N') return false;
  }
  return AsFloat() != 0;
}

const std::string& Value::Text() const {
  // A static string, so the returned reference stays valid for values that hold no text.
  static const std::string empty;
  if (v_.index() == 3) return std::get<3>(v_);
  if (v_.index() == 4) return std::get<4>(v_).data;
  return empty;
}

std::string FoldName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Folds the same letters as FoldName but without building strings. Bytes of multi-byte UTF-8
// characters lie above 'Z' or below 'A' and are compared as they are.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> SplitFieldList(std::string_view list) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : list) {
    if (c == ';' || c == ',' || c == ' ' || c == '\t') {
      // Empty pieces are dropped, so "Cono;;Tp;" gives two names.
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace db
