// The record-filter language of datasets, as typed into a window's filter or kept in a
// setting: parsed, turned into SQL with parameters, and evaluated on a row in code. Input:
// the filter text.
//
// Texts nested deeper than about 500 levels (parentheses or "not") are skipped: that limit
// is the storage layer's own and is mended there.
#include "fuzz/FuzzInput.h"
#include "platform/db/Filter.h"

#include <cctype>

namespace {

bool TooDeep(const std::string& text) {
  size_t levels = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++levels;
    if (i + 3 <= text.size() && std::tolower(static_cast<unsigned char>(text[i])) == 'n' &&
        std::tolower(static_cast<unsigned char>(text[i + 1])) == 'o' &&
        std::tolower(static_cast<unsigned char>(text[i + 2])) == 't')
      ++levels;
  }
  return levels > 500;
}

// A row whose fields' types follow their names' first letter.
std::pair<db::Value, db::FieldType> Row(const std::string& field) {
  using db::FieldType;
  using db::Value;
  switch (field.empty() ? 0 : field[0] % 6) {
    case 0: return {Value(std::string("傳票 ") + field), FieldType::String};
    case 1: return {Value(1234.5), FieldType::Currency};
    case 2: return {Value(int64_t{42}), FieldType::Integer};
    case 3: return {Value(), FieldType::Float};
    case 4: return {Value(43000.0), FieldType::Date};
    default: return {Value(true), FieldType::Boolean};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 4096) return 0;
  const std::string text = fuzz::Text(data, size);
  if (TooDeep(text)) return 0;
  std::unique_ptr<db::FilterNode> filter;
  try {
    filter = db::ParseFilter(text);
  } catch (const db::EDatabaseError&) {
    return 0;
  }
  FuzzCheck(filter != nullptr, "a parsed filter has a condition");
  for (bool nc : {false, true}) {
    std::vector<db::Value> params;
    std::string sql = db::FilterToSql(
        *filter, [](const std::string& f) { return "\"" + f + "\""; },
        [](const std::string&, const db::Value& v) { return v; }, nc, params);
    FuzzCheck(!sql.empty(), "a filter gives SQL");
    try {
      db::EvalFilter(*filter, Row, nc);
    } catch (const db::EDatabaseError&) {  // a value that is no number compared with a number field
    }
  }
  return 0;
}
