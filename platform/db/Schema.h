// Table structures: the field list, primary key and secondary indexes of one table.
//
// A TableDef is what Database::CreateTable builds and what Database::DescribeTable reads
// back; describing a created table gives back the same fields (order, types, sizes),
// indexes (names, key fields, unique, descending, case-insensitive flags) and validity checks.
#pragma once

#include <string>
#include <vector>

#include "platform/db/Value.h"

namespace db {

struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;  // Big5 bytes of an A field, the in-table bytes of an M field, else 0
  bool operator==(const FieldDef&) const = default;
};

struct IndexDef {
  std::string name;                 // empty for the primary key
  std::vector<std::string> fields;  // key fields in order
  bool primary = false;             // the table's primary key (unique, name empty)
  bool unique = false;
  bool descending = false;
  bool caseInsensitive = false;
  bool operator==(const IndexDef&) const = default;
};

// A validity check of one field as the structure texts carry it: the flags and the picture,
// minimum, maximum and default values in their stored bytes. Kept with the table's structure
// so that it describes back as it was made; the layer does not apply it to rows.
struct ValCheckDef {
  std::string field;
  bool required = false, hasMin = false, hasMax = false, hasDefault = false;
  std::string picture, minValue, maxValue, defaultValue;  // bytes
  bool operator==(const ValCheckDef&) const = default;
};

struct TableDef {
  std::string name;  // without ".DB"
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;  // the primary key first when there is one
  std::vector<ValCheckDef> valChecks;  // in the order they were made; at most one per field
  bool operator==(const TableDef&) const = default;

  const IndexDef* PrimaryKey() const;
  const FieldDef* FindField(std::string_view name) const;
  int FieldIndex(std::string_view name) const;  // -1 when missing
};

// "A20", "N", "$", "M240", "+", ... <-> FieldDef type and size. Raises EDatabaseError (and
// nothing else) on a text it cannot read: an unknown letter, a size that is not digits, an A
// size outside 1..255, a size above 999999.
FieldDef ParseFieldType(const std::string& name, std::string_view letters);
std::string FieldTypeLetters(const FieldDef& f);

// The table name without a trailing ".DB" (any case) and without surrounding quotes.
std::string BaseTableName(std::string_view name);

}  // namespace db
