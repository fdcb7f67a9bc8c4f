// The record-filter language of datasets.
//
//   condition := term { "or" term }      term := factor { "and" factor }
//   factor    := "not" factor | "(" condition ")" | field op value
//   op        := = <> > >= < <=          value := 'text' ('' for a quote), a number
// A text value ending in "*" with = matches fields beginning with the rest (<> the opposite).
// Field names may be written bare, in double quotes or in [brackets]. The text is parsed
// once; values become parameters or are compared in code, never spliced into SQL.
// A chain of and's or or's is one node of many terms, written flat in SQL, so a filter of
// thousands of terms works; parentheses, not's and operators nest at most kMaxFilterDepth
// levels, a deeper filter is refused as a syntax error (the parse and SQLite's parser stack
// both stay bounded).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Value.h"

namespace db {

constexpr int kMaxFilterDepth = 20;

struct FilterNode {
  enum Kind { And, Or, Not, Compare } kind = Compare;
  std::vector<std::unique_ptr<FilterNode>> kids;  // And, Or: two or more; Not: one
  std::string field;
  std::string op;  // = <> > >= < <=
  Value value;
  bool prefix = false;  // 'abc*'
};

// Raises EDatabaseError with the offending position on a syntax error.
std::unique_ptr<FilterNode> ParseFilter(const std::string& text);

// SQL for a filter: column(field) gives the quoted column (raising on an unknown field),
// literal(field, value) the value in the column's stored form; values go into params.
std::string FilterToSql(const FilterNode& n,
                        const std::function<std::string(const std::string&)>& column,
                        const std::function<Value(const std::string&, const Value&)>& literal,
                        bool caseInsensitive, std::vector<Value>& params);

// Evaluates a filter on a row in code: get(field) returns the field's value and its type.
bool EvalFilter(const FilterNode& n,
                const std::function<std::pair<Value, FieldType>(const std::string&)>& get,
                bool caseInsensitive);

}  // namespace db
