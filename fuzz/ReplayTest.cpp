// Replays the kept inputs of one fuzz target (its seeds in corpus/<target>/ and what fuzzing
// once found in regressions/<target>/) through the target, in an ordinary build without
// sanitizers, so that a fault found once fails the suite when it comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/FuzzInput.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> KeptInputs(const fs::path& dir) {
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

void Replay(const fs::path& dir, size_t minimum) {
  auto files = KeptInputs(dir);
  EXPECT_GE(files.size(), minimum) << dir;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << f << ": " << e.what();
    } catch (...) {
      ADD_FAILURE() << f << ": an exception that is no std::exception";
    }
  }
}

const fs::path kFolder = fs::path(QUILLON_FUZZ_DIR);

}  // namespace

TEST(FuzzReplay, Seeds) { Replay(kFolder / "corpus" / QUILLON_FUZZ_TARGET, 1); }

TEST(FuzzReplay, Regressions) { Replay(kFolder / "regressions" / QUILLON_FUZZ_TARGET, 0); }
