// The bodies of the fuzz targets, shared by the libFuzzer executables and by
// the test that replays every kept input under tests/fuzz/corpus/ in each
// build (so a reproducer keeps failing loudly if its fault comes back).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/game.h"
#include "platform/backend/headless/script_input.h"
#include "platform/content/template.h"
#include "platform/core/prefs.h"
#include "platform/render/atlas.h"
#include "platform/render/font.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace fuzz {

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A level file from outside: parsed, checked, created under a camera and run
// for a few frames, as `pinfall sim --level-file` would.
inline int Content(const uint8_t* data, size_t size) {
  static bool registered = [] { pinfall::RegisterAllTypes(); return true; }();
  (void)registered;
  pf::EngineConfig cfg;
  cfg.contentDir = PINFALL_CONTENT_DIR;
  pf::Engine engine(cfg);
  std::string err;
  pf::Template t = engine.templates().Parse(Text(data, size), "fuzz.json", &err);
  if (!t) return 0;
  pf::GameObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->SetPosition({0, 0, -10});
  cam->AddComponent<pf::Camera>()->orthographicSize = 8;
  engine.Instantiate(t, nullptr);
  for (int i = 0; i < 20; ++i) engine.Step();
  return 0;
}

// An input script from outside.
inline int Script(const uint8_t* data, size_t size) {
  std::string err;
  auto s = pf::InputScript::Parse(Text(data, size), "fuzz.script", &err);
  if (!s && err.empty()) __builtin_trap();  // a refusal always says why
  return 0;
}

// A preference file as a crash or a bad disk may leave it: read, then
// written once, in a folder of its own.
inline int Prefs(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    // A RAM disk when there is one: every write is fsynced.
    char tmpl[64] = "/dev/shm/pinfall-fuzz-prefs-XXXXXX";
    if (access("/dev/shm", W_OK) != 0) snprintf(tmpl, sizeof tmpl, "/tmp/pinfall-fuzz-prefs-XXXXXX");
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  const std::string path = dir + "/prefs.json";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  {
    pf::FilePrefStore store(path);
    store.SetInt("Coin", store.GetInt("Coin"));
  }
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
  return 0;
}

// A font file from outside (`--font`, $PINFALL_FONT): checked, then baked.
inline int Font(const uint8_t* data, size_t size) {
  // Every run bakes into a fresh atlas, but making one (4 MB) costs more
  // than most runs: a used one is reset by copying an untouched one over it.
  static const pf::Atlas fresh;
  static pf::Atlas atlas;
  if (atlas.version() != fresh.version()) atlas = fresh;
  pf::Font font;
  std::string err;
  font.LoadBytes(Text(data, size), "fuzz.ttf", atlas, &err);
  return 0;
}

}  // namespace fuzz
