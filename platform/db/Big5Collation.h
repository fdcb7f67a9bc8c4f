// The comparison behind the BIG5 and BIG5NC collations, one piece of code for the SQLite
// backend and for the loadable extension (libquillon_big5.so) that lets the standard sqlite3
// tool check and read a data file. Both register these functions under these names; an index
// compared otherwise by the tool than by the program would read as corrupt.
//
// The signatures are SQLite's collation callback in plain C types, so this file needs no
// engine header and the extension links nothing of the storage layer.
#pragma once

namespace db {

inline constexpr const char* kBig5Collation = "BIG5";
inline constexpr const char* kBig5NcCollation = "BIG5NC";  // ASCII letters without case

int CollBig5(void*, int na, const void* a, int nb, const void* b);
int CollBig5Nc(void*, int na, const void* a, int nb, const void* b);

}  // namespace db
