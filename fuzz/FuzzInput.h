// Helpers shared by the fuzz targets of this folder.
//
// Each target reads one input as the program would meet it from outside (a typed text, a
// settings file, a descriptor text, ...) and calls the reader. A reader may refuse an input
// with the error it documents; the target catches exactly that. Anything else escaping, and
// every broken promise the target checks (FuzzCheck), is a finding: libFuzzer stops on it,
// and the ordinary replay test of a kept input fails on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A promise of the reader that the input broke.
class Broken : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void FuzzCheck(bool ok, const std::string& what) {
  if (!ok) throw Broken(what);
}

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The input cut at line feeds (a last line without one included): the targets whose reader
// takes several texts take one per line, so a kept input reads as what was typed.
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// A folder of the target's own for the files it writes, removed at exit. (The current
// folder is left alone: libFuzzer reads and writes its corpus relative to it.)
inline const std::string& WorkFolder() {
  struct Folder {
    std::string path;
    Folder() {
      char templ[] = "/tmp/quillon-fuzz-XXXXXX";
      if (!mkdtemp(templ)) std::abort();
      path = templ;
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

inline std::string LineOr(const std::vector<std::string>& lines, size_t i, const std::string& def = "") {
  return i < lines.size() ? lines[i] : def;
}

}  // namespace fuzz

// The entry libFuzzer calls; the replay test calls it for each kept input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
