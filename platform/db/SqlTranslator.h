// The translator from the system's SQL dialect to SQLite's, in one place.
//
// Handles: table names written "Ac.DB", Ac.DB or 'Ac.db' (quotes and ".DB" dropped), quoted
// identifiers ("傳票日期" stays a quoted identifier), SUBSTRING(x FROM i FOR n) -> substr,
// TRIM([LEADING|TRAILING|BOTH] [c] FROM x) -> ltrim/rtrim/trim, EXTRACT(YEAR|MONTH|DAY FROM
// x), CAST(x AS CHAR(n)/VARCHAR(n)/INTEGER/SMALLINT/FLOAT/NUMERIC...), UPPER/LOWER, date
// literals written 'mm/dd/yyyy' after DATE. Everything else (||, LIKE, IN (subquery),
// correlated UPDATE ... SET x = (SELECT ...) WHERE EXISTS (...), DISTINCT, joins, BETWEEN,
// ORDER BY, SUM, MAX, COUNT) is common to both and passes through. Text inside '...' is
// never changed. LIKE is case-sensitive on the connection (as the system's engine was).
#pragma once

#include <string>
#include <string_view>

namespace db {

// Raises EDatabaseError for a text it cannot translate: unbalanced parentheses ("SQL:
// unbalanced parentheses"), an EXTRACT without FROM or of a part other than YEAR, MONTH, DAY,
// HOUR, MINUTE and SECOND. Any other text is translated; SQLite itself judges the result.
std::string TranslateSqlToSqlite(std::string_view sql);

}  // namespace db
