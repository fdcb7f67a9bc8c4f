// Table-structure descriptor text and checker.
//
// The descriptor text holds one block per table ("object Table: X.DB", one "field(...)" line
// per field, one "index(...)" line per index, "val(...)" lines with their 48 byte rows, "end").
// Its records carry the engine's logical field types (1 text, 3 blob, 5 short, 6 long, 7 float,
// ...) and a restructure operation per entry. TDBCheck describes the tables of a folder in
// this text and brings a folder into line with a text: it creates missing tables and
// restructures differing ones, keeping their rows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Schema.h"

namespace db {
class Database;
class Session;
class Table;
}  // namespace db

namespace stru {

// Logical field types and subtypes of the descriptor text.
enum FieldType : int {
  fldUNKNOWN = 0, fldZSTRING = 1, fldDATE = 2, fldBLOB = 3, fldBOOL = 4, fldINT16 = 5, fldINT32 = 6,
  fldFLOAT = 7, fldBCD = 8, fldBYTES = 9, fldTIME = 10, fldTIMESTAMP = 11
};
enum FieldSubType : int {
  fldstNONE = 0, fldstMONEY = 21, fldstMEMO = 22, fldstBINARY = 23, fldstFMTMEMO = 24, fldstOLE = 25,
  fldstGRAPHIC = 26, fldstAUTOINC = 29
};
// Restructure operations of an entry.
enum Op : int { opKeep = 0, opAdd = 1, opModify = 3, opDrop = 4 };

struct FieldDesc {
  int number = 0;  // 1-based position; for a modify, the existing field's position
  std::string name;
  int type = 0;
  int subType = 0;
  int units1 = 1;  // size of a text field, 1 for the others
  int units2 = 0;  // decimals
  int op = opKeep;
  bool readOnly = false;  // an autoincrement field being modified
};

struct IndexDesc {
  int number = 0;
  std::string name;  // empty for the primary index
  std::string tagName;
  int fieldCount = 0;
  std::array<int, 16> keyFields{};  // 1-based field positions, 0 = unused
  bool primary = false, unique = false, descending = false, maintained = false;
  bool caseInsensitive = false, expression = false, subset = false, outOfDate = false;
  std::string format;
  int keyExpType = 0;
  std::string keyExpression;
  std::string keyCondition;
  int op = opKeep;
};

inline constexpr size_t kPictureBytes = 176;
inline constexpr size_t kValueBytes = 256;

struct ValCheckDesc {
  int fieldNumber = 1;
  bool required = false, hasMin = false, hasMax = false, hasDefault = false;
  std::array<uint8_t, kPictureBytes> picture{};
  std::array<uint8_t, kValueBytes> minValue{}, maxValue{}, defaultValue{};
  int op = opKeep;
};

struct TableDesc {
  std::string tableName;  // file name with extension, e.g. "Ac.DB"
  std::vector<FieldDesc> fields;
  std::vector<IndexDesc> indexes;
  std::vector<ValCheckDesc> valChecks;
};

using Lines = std::vector<std::string>;

// Appends one table's block to lines.
void WriteBlock(const TableDesc& table, Lines& lines);
// The field, index and "val" lines (without the leading two blanks and keyword).
std::string FieldLine(const FieldDesc& f);
std::string IndexLine(const IndexDesc& x);

// Result of ParseBlock at the end of the text.
inline constexpr int kEndOfText = 8706;

// Reads the block that starts at lines[pos] (an "object" line, after skipping empty lines).
// Returns kEndOfText when no line is left, else 0 with pos on the block's "end" line.
// A line inside a block that is none of field/index/val/end is skipped; a block without
// "end" throws std::out_of_range (reading past the last line).
// Throws std::runtime_error when the line at pos is not an "object" line.
int ParseBlock(const Lines& lines, size_t& pos, TableDesc& out);

// Splits a whole descriptor text (CR LF or LF lines) into lines and back (CR LF).
Lines SplitLines(const std::string& text);
std::string JoinLines(const Lines& lines);

// The first word of a line (leading blanks skipped, ended by a blank or "("), upper-cased.
std::string Keyword(const std::string& line);

// The N-th word (1-based) of a text whose words are separated by any of the delimiters:
// its 1-based position, 0 when there is none; and its text, empty when there is none.
size_t WordPosition(int n, const std::string& text, const std::string& delimiters);
std::string ExtractWord(int n, const std::string& text, const std::string& delimiters);

// Key-field list of an index from and to its comma-separated text (up to 16 numbers;
// missing or bad numbers are 0; writing stops before the first 0).
std::array<int, 16> ParseKeyFields(const std::string& text, int* count = nullptr);
std::string KeyFieldsToString(const std::array<int, 16>& keys);

// The path with "/" appended unless it already ends with one (empty stays empty).
std::string AddPathDelimiter(const std::string& path);

// Case-insensitive ASCII comparison of names (field, index, table names).
bool SameName(const std::string& a, const std::string& b);

// Descriptor records <-> the storage layer's table definitions. A field type the layer
// cannot hold raises db::EDatabaseError naming the field.
TableDesc FromTableDef(const db::TableDef& def);
db::TableDef ToTableDef(const TableDesc& desc);

// Engine-style result codes of the checker.
inline constexpr int kNoSuchTable = 10024;
inline constexpr int kCannotWrite = 10243;
inline constexpr int kEngineError = 13059;

// What OnBeforeCheck / OnAfterCheck / OnFoundDiff are told.
enum TChkMessage : int {
  cmNothing = 0,      // before the comparison; after: nothing done
  cmMissing = 1,      // the table is missing; after: created
  cmDiffers = 2,      // its structure differs; after: restructured
  cmAutoIncFix = 3,   // before the autoincrement repair
};

// An engine error passed to OnError: the result code and the engine's text.
struct EDBEngineError {
  int code = 0;
  std::string message;
};
using TDbError = EDBEngineError;

}  // namespace stru

// Storage helpers of the checker. A database is named by its name in the session or by its
// folder (the default session when session is null).
// The database's folder with a trailing "/"; empty when the session has no such database.
std::string AliasFolder(const std::string& databaseName, db::Session* session = nullptr);
// Whether the session has a database of that name.
bool IsBdeAlias(const std::string& name, db::Session* session = nullptr);
// Opens and closes the table: 0 when it opened, kNoSuchTable when it does not exist, else
// kEngineError.
int TryOpenTable(const std::string& databaseName, const std::string& tableName, db::Session* session = nullptr);
// Deletes every file of the folder named like the table with an extension other than .DB
// and .DBF (left-overs of older copies of the table); true when every deletion succeeded.
bool DeleteTableSideFiles(const std::string& folder, const std::string& tableName);

// The checker: describes the tables of a folder (ReadPath) into Descriptor, and checks the
// tables of a folder (CorrectPath) against Descriptor, creating missing tables and
// restructuring differing ones (their rows kept by field name).
class TDBCheck {
 public:
  // session: where the folders' databases are found or made (the default session when null).
  explicit TDBCheck(db::Session* session = nullptr);
  ~TDBCheck();

  std::string ReadPath;     // folder or database name to describe
  std::string CorrectPath;  // folder or database name to check
  stru::Lines Descriptor;
  // Tables to describe or check; a line may carry a display name after "=" or "|".
  stru::Lines ReadFiles;

  using TCheckEvent = std::function<void(TDBCheck&, stru::TChkMessage, const std::string& tblName)>;
  using TFindDiffEvent =
      std::function<void(TDBCheck&, stru::TChkMessage, const std::string& tblName, bool& correct)>;
  using TErrorEvent = std::function<void(TDBCheck&, const stru::EDBEngineError&)>;
  using TAddFieldEvent = std::function<void(TDBCheck&, const std::string& tblName, const std::string& fldName)>;
  using TTableEvent = std::function<void(TDBCheck&, const std::string& tblName)>;
  using CheckEvent = TCheckEvent;
  using FoundDiffEvent = TFindDiffEvent;
  using ErrorEvent = TErrorEvent;
  using FieldEvent = TAddFieldEvent;
  using TableEvent = TTableEvent;
  TCheckEvent OnBeforeCheck, OnAfterCheck;
  TFindDiffEvent OnFoundDiff;
  TErrorEvent OnError;
  TAddFieldEvent OnAddField, OnModifyField;
  TTableEvent OnCreateTable, OnModifyTable;
  std::function<void(TDBCheck&)> OnComplete;

  // Descriptor := the blocks of the tables of ReadPath that ReadFiles lists (all when it is
  // empty), in the folder's order (file names without regard to case).
  void DescribeTables();
  // Checks every block of Descriptor whose table ReadFiles lists (an empty ReadFiles checks
  // nothing); false when a listed table was missing. A block without "end" raises
  // std::out_of_range.
  bool CheckTables();

  // Appends one table's block to lines.
  void DescribeTable(db::Database& database, const std::string& tableName, stru::Lines& lines);
  // Reads the block at the current descriptor line (see stru::ParseBlock).
  int ParseTableBlock(stru::TableDesc& out);

  // Mark the described entries of want with their operations against have; true when
  // everything agrees.
  bool CompareFields(stru::TableDesc& want, const stru::TableDesc& have);
  bool CompareIndexes(stru::TableDesc& want, const stru::TableDesc& have);
  bool CompareValChecks(stru::TableDesc& want, const stru::TableDesc& have);

  // 0 on success, else an engine result code (the error also goes to OnError).
  int CreateDescribedTable(db::Database& database, const stru::TableDesc& desc);
  int RestructureTable(db::Database& database, const stru::TableDesc& desc);

  // The display name ReadFiles gives a table (the table name when it gives none).
  std::string TableDisplayName(const std::string& tableName) const;
  bool IsListedTable(const std::string& tableName, bool emptyListsAll) const;

 private:
  db::Database& DatabaseOf(const std::string& path);
  void Error(int code, const std::string& message);
  void RepairAutoInc(db::Database& database, const stru::TableDesc& have, const std::string& tableName);

  db::Session* session_;
  size_t line_ = 0;
  std::string table_;  // file name of the table being checked
};
