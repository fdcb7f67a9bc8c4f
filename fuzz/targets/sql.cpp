// The SQL translator, on texts as the SQL consoles and the report templates hand it. Input:
// the SQL text.
#include "fuzz/FuzzInput.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 4096) return 0;
  const std::string sql = fuzz::Text(data, size);
  try {
    std::string out = db::TranslateSqlToSqlite(sql);
    // The translation rewrites names and functions; it never multiplies the text.
    FuzzCheck(out.size() <= sql.size() * 8 + 64, "translation of " + std::to_string(sql.size()) + " bytes gave " +
                                                      std::to_string(out.size()));
  } catch (const db::EDatabaseError&) {
  }
  return 0;
}
