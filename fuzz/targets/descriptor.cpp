// Descriptor texts (the structure texts a folder is checked against, DataStru.txt and the
// built-in blocks): every block read, turned into the storage layer's table definition and
// back, compared as the structure check compares, and written out again. Every line is also
// read as a field type ("A20", "$", "M240"). Input: the descriptor text.
#include "foundation/DbChk.h"
#include "fuzz/FuzzInput.h"
#include "platform/db/Value.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 16384) return 0;
  const stru::Lines lines = stru::SplitLines(fuzz::Text(data, size));
  for (const auto& line : lines) {
    db::BaseTableName(line);
    try {
      db::ParseFieldType("f", line);
    } catch (const db::EDatabaseError&) {
    }
  }
  static TDBCheck check;
  size_t pos = 0;
  for (int blocks = 0; blocks < 200; ++blocks, ++pos) {
    stru::TableDesc desc;
    try {
      if (stru::ParseBlock(lines, pos, desc) == stru::kEndOfText) break;
    } catch (const std::out_of_range&) {  // a block without "end"
      break;
    } catch (const std::runtime_error&) {  // a line that opens no block
      break;
    }
    // What is written reads back the same.
    stru::Lines written;
    stru::WriteBlock(desc, written);
    stru::TableDesc again;
    size_t at = 0;
    FuzzCheck(stru::ParseBlock(written, at, again) == 0 && at + 1 == written.size(), "a written block reads back");
    FuzzCheck(again.tableName == desc.tableName, "table name [" + desc.tableName + "] read back");
    FuzzCheck(again.fields.size() == desc.fields.size() && again.indexes.size() == desc.indexes.size() &&
                  again.valChecks.size() == desc.valChecks.size(),
              "the entries of a written block read back");
    for (size_t i = 0; i < desc.fields.size(); ++i) {
      const auto &a = desc.fields[i], &b = again.fields[i];
      FuzzCheck(a.name == b.name && a.type == b.type && a.subType == b.subType && a.units1 == b.units1 &&
                    a.units2 == b.units2,
                "field [" + a.name + "] read back");
    }
    for (size_t i = 0; i < desc.valChecks.size(); ++i) {
      const auto &a = desc.valChecks[i], &b = again.valChecks[i];
      FuzzCheck(a.fieldNumber == b.fieldNumber && a.picture == b.picture && a.minValue == b.minValue &&
                    a.maxValue == b.maxValue && a.defaultValue == b.defaultValue,
                "a validity check read back");
    }
    try {
      db::TableDef def = stru::ToTableDef(desc);
      stru::TableDesc have = stru::FromTableDef(def);
      stru::TableDesc want = desc;
      check.CompareFields(want, have);
      check.CompareIndexes(want, have);
      check.CompareValChecks(want, have);
    } catch (const db::EDatabaseError&) {  // a field type or key field the storage layer cannot hold
    }
  }
  return 0;
}
