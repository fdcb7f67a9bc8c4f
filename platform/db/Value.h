// Values, field types and errors of the storage layer.
//
// A Value is what one column of one row holds: null, an integer, a real number, a text
// (UTF-8) or a byte string. FieldType is the stored type of a table column, one per type
// letter of the structure texts (A n, N, $, S, I, D, T, @, L, M n, B, +). Dates and times
// are DateTime: days since 1899-12-30 with the time of day as the fraction.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace db {

// Any failure of the layer: bad input, SQL errors, key violations, locks.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A table write lock held by another process; Table() names the table.
class ELockError : public EDatabaseError {
 public:
  ELockError(const std::string& table, const std::string& message)
      : EDatabaseError(message), table_(table) {}
  const std::string& Table() const { return table_; }

 private:
  std::string table_;
};

// The silent abort: the operation stops, the dataset stays as it was, nothing is shown.
// Windows and the message loop catch it and show nothing.
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// Throws EAbort.
[[noreturn]] void Abort();

enum class FieldType {
  String,    // A n: text of n Big5 bytes
  Float,     // N
  Currency,  // $
  SmallInt,  // S
  Integer,   // I
  Date,      // D
  Time,      // T
  DateTime,  // @
  Boolean,   // L
  Memo,      // M n
  Blob,      // B
  AutoInc,   // +
};

bool IsTextType(FieldType t);     // String, Memo
bool IsIntegerType(FieldType t);  // SmallInt, Integer, AutoInc, Boolean
bool IsRealType(FieldType t);     // Float, Currency
bool IsDateType(FieldType t);     // Date, Time, DateTime

using DateTime = double;
DateTime EncodeDate(int year, int month, int day);
DateTime EncodeTime(int hour, int minute, int second);
void DecodeDate(DateTime d, int& year, int& month, int& day);
void DecodeTime(DateTime d, int& hour, int& minute, int& second);

struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : v_(int64_t{v}) {}
  Value(int64_t v) : v_(v) {}
  Value(bool v) : v_(int64_t{v ? 1 : 0}) {}
  Value(double v) : v_(v) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(Bytes v) : v_(std::move(v)) {}

  bool IsNull() const { return v_.index() == 0; }
  bool IsInteger() const { return v_.index() == 1; }
  bool IsReal() const { return v_.index() == 2; }
  bool IsText() const { return v_.index() == 3; }
  bool IsBytes() const { return v_.index() == 4; }

  // Conversions: null reads as "" / 0; a text that is not a number, and for AsInteger a
  // value beyond 64 bits (or NaN), raises EDatabaseError.
  std::string AsString() const;
  double AsFloat() const;
  int64_t AsInteger() const;
  bool AsBoolean() const;
  const std::string& Text() const;  // only when IsText or IsBytes

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, int64_t, double, std::string, Bytes> v_;
};

// Number formatting shared by fields and queries: integers without decimals, reals with the
// shortest text that reads back the same.
std::string FormatNumber(double v);
// Parses a whole text as a finite decimal number (blanks around and thousands separators in
// groups of three allowed); false when it is not one.
bool ParseNumber(std::string_view text, double& out);

// Names compare without regard to ASCII case (Chinese names compare exactly).
bool SameName(std::string_view a, std::string_view b);
std::string FoldName(std::string_view name);
// Splits a field list ("CoNo;Tp;憑單日期", blanks and commas also separate).
std::vector<std::string> SplitFieldList(std::string_view list);

}  // namespace db
