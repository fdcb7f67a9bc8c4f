/*
 * Orders UTF-8 texts by the Big5 code of each character, which puts ASCII first and characters
 * without a Big5 code last. One walk over both strings serves the two SQLite callbacks and
 * CompareBig5, so an index and the program's own comparisons agree.
 */
#include "platform/db/Big5Collation.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/codec/Big5.h"
#include "platform/db/Backend.h"

namespace db {

namespace {

// With nc set, 'a' (0x61) gets the key of 'A' (0x41). Double-byte codes start at 0x8140, so they
// sort after ASCII.
inline uint32_t CollKey(char32_t cp, bool nc) {
  if (cp < 0x80) {
    if (nc && cp >= 'a' && cp <= 'z') cp -= 32;
    return cp;
  }
  int c = codec::Big5Code(cp);
  if (c >= 0) return static_cast<uint32_t>(c);
  return 0x10000u + cp;  // no Big5 code: after every Big5 character, by code point
}

int Compare(const unsigned char* a, size_t na, const unsigned char* b, size_t nb, bool nc) {
  size_t i = 0, j = 0;
  std::string_view sa(reinterpret_cast<const char*>(a), na);
  std::string_view sb(reinterpret_cast<const char*>(b), nb);
  while (i < na && j < nb) {
    unsigned char x = a[i], y = b[j];
    // Two ASCII bytes are compared directly, without decoding or a table lookup.
    if (x < 0x80 && y < 0x80) {
      if (nc) {
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
      }
      if (x != y) return x < y ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    uint32_t kx = CollKey(codec::NextCodePoint(sa, i), nc);
    uint32_t ky = CollKey(codec::NextCodePoint(sb, j), nc);
    if (kx != ky) return kx < ky ? -1 : 1;
  }
  // The common part is equal here, so the longer text sorts after its own prefix.
  if (i < na) return 1;
  if (j < nb) return -1;
  // Texts that differ just in ASCII case must stay equal, so the byte comparison below is skipped.
  if (nc) return 0;
  // Equal keys from different bytes (invalid UTF-8): order by bytes so equality stays exact.
  int c = sa.compare(sb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CollBig5(void*, int na, const void* a, int nb, const void* b) {
  return Compare(static_cast<const unsigned char*>(a), static_cast<size_t>(na),
                 static_cast<const unsigned char*>(b), static_cast<size_t>(nb), false);
}
int CollBig5Nc(void*, int na, const void* a, int nb, const void* b) {
  return Compare(static_cast<const unsigned char*>(a), static_cast<size_t>(na),
                 static_cast<const unsigned char*>(b), static_cast<size_t>(nb), true);
}

int CompareBig5(std::string_view a, std::string_view b, bool caseInsensitive) {
  return Compare(reinterpret_cast<const unsigned char*>(a.data()), a.size(),
                 reinterpret_cast<const unsigned char*>(b.data()), b.size(), caseInsensitive);
}

}  // namespace db
