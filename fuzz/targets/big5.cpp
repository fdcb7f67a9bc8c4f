// The Big5 codec on bytes from outside (Big5 settings files, imports, exports read back):
// decoded, encoded, measured and cut. Input: any bytes.
#include "fuzz/FuzzInput.h"
#include "platform/codec/Big5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 4096) return 0;
  const std::string bytes = fuzz::Text(data, size);

  const std::string fromBig5 = codec::Big5ToUtf8(bytes);
  FuzzCheck(codec::IsValidUtf8(fromBig5), "Big5 decodes to UTF-8");
  const std::string either = codec::DecodeBig5OrUtf8(bytes);
  FuzzCheck(codec::IsValidUtf8(either), "a file's text decodes to UTF-8");
  if (codec::IsValidUtf8(bytes)) {
    const std::string big5 = codec::Utf8ToBig5(bytes);
    FuzzCheck(codec::Big5Length(bytes) >= big5.size(), "a character takes at most its counted bytes");
    // A text of characters Big5 holds comes back from Big5 unchanged.
    bool held = true;
    for (size_t pos = 0; pos < bytes.size() && held;) held = codec::Big5Code(codec::NextCodePoint(bytes, pos)) >= 0;
    if (held) FuzzCheck(codec::Big5ToUtf8(big5) == bytes, "Big5 round trip");
  }

  size_t n = 0;
  for (size_t pos = 0; pos < bytes.size(); ++n) {
    size_t before = pos;
    char32_t cp = codec::NextCodePoint(bytes, pos);
    FuzzCheck(pos > before && pos <= bytes.size(), "a walk over UTF-8 moves on");
    codec::Big5Code(cp);
    std::string one;
    codec::AppendUtf8(one, cp);
  }
  const size_t length = codec::Big5Length(either);
  for (size_t max : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, length / 2, length}) {
    std::string cut = codec::CutBig5(either, max);
    FuzzCheck(codec::Big5Length(cut) <= max && either.compare(0, cut.size(), cut) == 0, "a cut fits and is a prefix");
    FuzzCheck(codec::IsValidUtf8(cut), "a cut never splits a character");
  }
  return 0;
}
