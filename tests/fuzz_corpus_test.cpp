// Every input kept under tests/fuzz/corpus/ (reproducers of faults found by
// fuzzing, and small seeds) goes through its harness again in every build,
// the sanitizer build included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/harnesses.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, KeptInputsRunCleanly) {
  const fs::path root = fs::path(PINFALL_FIXTURE_DIR).parent_path() / "fuzz" / "corpus";
  struct Target {
    const char* dir;
    int (*run)(const uint8_t*, size_t);
  };
  const Target targets[] = {{"content", fuzz::Content}, {"script", fuzz::Script}, {"prefs", fuzz::Prefs}, {"font", fuzz::Font}};
  for (const Target& t : targets) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(root / t.dir, ec)) {
      if (!e.is_regular_file()) continue;
      SCOPED_TRACE(e.path().string());
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
  EXPECT_TRUE(fs::is_directory(root)) << root;
}

}  // namespace
