// Helpers of the renderer's tests: running the game's executable, reading
// the PNGs it writes, and looking at their pixels.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include <stb/stb_image.h>  // implemented once in the engine (platform/core/stb_libraries.cpp)

namespace rendertest {

// The game under test, as the tests run it.
inline const std::string kExe = PINFALL_EXE;

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path;
  explicit TempFolder(const std::string& name) {
    path = fs::temp_directory_path() / ("pinfall-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& f) const { return (path / f).string(); }
};

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs a shell command; its exit code.
inline int Shell(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline bool SceneExists(const std::string& name) {
  return fs::exists(fs::path(PINFALL_CONTENT_DIR) / "scenes" / (name + ".json"));
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool Load(const std::string& path) {
    int n = 0;
    unsigned char* p = stbi_load(path.c_str(), &width, &height, &n, 4);
    if (!p) return false;
    rgba.assign(p, p + size_t(width) * size_t(height) * 4);
    stbi_image_free(p);
    return true;
  }
  // x from the left, y from the top.
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  // Pixels in a box for which `pred(r, g, b)` holds.
  template <class P> int Count(int x0, int y0, int x1, int y1, P pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = At(x, y);
        if (pred(int(p[0]), int(p[1]), int(p[2]))) ++n;
      }
    return n;
  }
};

inline ::testing::AssertionResult Near(const uint8_t* p, int r, int g, int b, int tolerance) {
  if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                                       << ") is not near (" << r << ", " << g << ", " << b << ")";
}

}  // namespace rendertest
