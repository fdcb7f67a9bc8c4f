// Whole tables as UTF-8 CSV text for use outside the program: line 1 the bare field names
// joined by ",", then one line per row of the query, every value in double quotes (a quote
// inside doubled), lines ended by CR LF, no byte-order mark. Floating-point values carry
// RoundMnyd decimals in fixed notation, integers are plain, any other value is its text with
// the right end trimmed and every control character removed (memo line breaks vanish).
#pragma once

#include <functional>
#include <string>

#include "platform/db/Db.h"

// The CSV line of the query's current row.
std::string TableCsvRow(db::DataSet& q);
// The header line (field names, unquoted).
std::string TableCsvHeader(db::DataSet& q);
// Writes every row of the open query q into path (replaced when it exists), calling onRow
// with each row's number from 1. Throws std::runtime_error when the file cannot be created or
// written; what was written stays. Linear in the rows; memory stays flat.
void WriteTableCsv(db::DataSet& q, const std::string& path, const std::function<void(int)>& onRow = {});
