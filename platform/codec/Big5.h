// Big5 (code page 950) at the edges of the program.
//
// Text inside Quillon is UTF-8. The stored structures and many rules count widths in Big5
// bytes, and some files are read and written in Big5; every such rule goes through here.
// Conversion uses glibc's iconv with "CP950". A character that Big5 cannot hold counts as
// two bytes (as a double-byte character would) and is written as "?" in Big5 output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace codec {

// Decodes one UTF-8 sequence at pos and advances pos past it. An invalid byte is returned
// as U+FFFD and consumes one byte, so a walk always ends.
char32_t NextCodePoint(std::string_view utf8, size_t& pos);
// Appends the UTF-8 form of cp.
void AppendUtf8(std::string& out, char32_t cp);
bool IsValidUtf8(std::string_view text);

// Bytes the text takes in Big5: 1 for ASCII, 2 for any other character.
size_t Big5Length(std::string_view utf8);
// Bytes of one character in Big5 (1 or 2).
inline size_t Big5Width(char32_t cp) { return cp < 0x80 ? 1 : 2; }
// The longest prefix of the text that fits in maxBytes Big5 bytes; never splits a character.
std::string CutBig5(std::string_view utf8, size_t maxBytes);

// UTF-8 -> Big5 bytes; characters Big5 cannot hold become "?".
std::string Utf8ToBig5(std::string_view utf8);
// Big5 bytes -> UTF-8; a byte pair that is not Big5 becomes U+FFFD.
std::string Big5ToUtf8(std::string_view big5);
// Reads a file's text that may be Big5 or UTF-8: valid UTF-8 (with or without BOM) is kept,
// anything else is taken as Big5.
std::string DecodeBig5OrUtf8(std::string_view bytes);

// The Big5 code of a code point (0x00-0x7F for ASCII, 0x8140-0xFEFE for double-byte
// characters), or -1 when Big5 has none. It is the code CP950's encoder writes, so a
// character Big5 holds twice has its standard code (十 A451, never A2CC). Table built once
// on first use (about 2 ms); O(1) afterwards.
int Big5Code(char32_t cp);

}  // namespace codec
