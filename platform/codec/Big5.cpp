#include "platform/codec/Big5.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace codec {

char32_t NextCodePoint(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t before = pos;
    const char32_t cp = NextCodePoint(text, pos);
    // A genuine U+FFFD is three bytes long; an invalid byte decodes as U+FFFD over one.
    if (cp == 0xFFFD && pos - before != 3) return false;
  }
  return true;
}

namespace {
// Width of the character at pos in Big5 bytes; advances pos. A byte that is not valid UTF-8
// stands for itself and counts one.
size_t NextWidth(std::string_view s, size_t& pos) {
  const size_t before = pos;
  const char32_t cp = NextCodePoint(s, pos);
  if (cp == 0xFFFD && pos - before == 1) return 1;
  return Big5Width(cp);
}
}  // namespace

size_t Big5Length(std::string_view utf8) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < utf8.size()) n += NextWidth(utf8, pos);
  return n;
}

std::string CutBig5(std::string_view utf8, size_t maxBytes) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t next = pos;
    const size_t w = NextWidth(utf8, next);
    if (n + w > maxBytes) break;
    n += w;
    pos = next;
  }
  return std::string(utf8.substr(0, pos));
}

namespace {

// Every character a double-byte Big5 code decodes to, in one pass of the decoder over all
// codes (a code that is not Big5 is stepped over). A character may come more than once.
std::vector<char32_t> DecodeEveryCode() {
  std::vector<char> codes;
  codes.reserve(126 * 157 * 2);
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      codes.push_back(static_cast<char>(lead));
      codes.push_back(static_cast<char>(trail));
    }
  }
  std::vector<unsigned char> out(codes.size() * 4);  // room for two code points per code
  iconv_t cd = iconv_open("UTF-32LE", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  char* ip = codes.data();
  size_t il = codes.size();
  char* op = reinterpret_cast<char*>(out.data());
  size_t ol = out.size();
  while (il > 0) {
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ) break;
    // Step to the code after the one that stopped it.
    const size_t next = (static_cast<size_t>(ip - codes.data()) / 2 + 1) * 2;
    if (next >= codes.size()) break;
    ip = codes.data() + next;
    il = codes.size() - next;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  std::vector<char32_t> chars((out.size() - ol) / 4);
  for (size_t i = 0; i < chars.size(); ++i) {
    const unsigned char* b = &out[i * 4];
    chars[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<char32_t>(b[3]) << 24);
  }
  return chars;
}

// Code point -> Big5 code, built once. The encoder gives each character its code, so one
// that two codes decode to (十 is A2CC and A451, 卅 A2CE and A4CA) takes its standard code,
// as every other CP950 program writes and orders it.
struct Big5Table {
  std::vector<uint16_t> bmp;  // index: code point, 0 = none
  Big5Table() : bmp(0x10000, 0) {
    const std::vector<char32_t> chars = DecodeEveryCode();
    iconv_t cd = iconv_open("CP950", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (const char32_t cp : chars) {
      if (cp < 0x80 || cp >= 0x10000 || bmp[cp] != 0) continue;
      char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8), 0, 0};
      unsigned char out[4];
      char* ip = in;
      char* op = reinterpret_cast<char*>(out);
      size_t il = sizeof in, ol = sizeof out;
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 2 || out[0] < 0x81) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      bmp[cp] = static_cast<uint16_t>((out[0] << 8) | out[1]);
    }
    iconv_close(cd);
  }
};

const Big5Table& Table() {
  static const Big5Table table;
  return table;
}

}  // namespace

int Big5Code(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x10000) return -1;
  const uint16_t code = Table().bmp[cp];
  return code ? code : -1;
}

std::string Utf8ToBig5(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = NextCodePoint(utf8, pos);
    const int code = Big5Code(cp);
    if (code < 0) {
      out += '?';
    } else if (code < 0x80) {
      out += static_cast<char>(code);
    } else {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
  }
  return out;
}

std::string Big5ToUtf8(std::string_view big5) {
  iconv_t cd = iconv_open("UTF-8", "CP950");
  std::string out;
  out.reserve(big5.size() * 3 / 2);
  size_t i = 0;
  while (i < big5.size()) {
    const auto b = static_cast<unsigned char>(big5[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    bool done = false;
    if (i + 1 < big5.size() && cd != reinterpret_cast<iconv_t>(-1)) {
      char in[2] = {big5[i], big5[i + 1]};
      char buf[8];
      char* ip = in;
      char* op = buf;
      size_t il = 2, ol = sizeof buf;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0) {
        out.append(buf, sizeof buf - ol);
        i += 2;
        done = true;
      }
    }
    if (!done) {
      AppendUtf8(out, 0xFFFD);
      ++i;
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

std::string DecodeBig5OrUtf8(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Big5ToUtf8(bytes);
}

}  // namespace codec
