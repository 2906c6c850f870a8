// Helpers for the front end's tests: headless runs with their trace, and
// in-process engines with scripted ads and a collected trace.
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "app/game_entry.h"
#include "game/game.h"
#include "platform/ads/scripted_ads.h"
#include "platform/backend/headless/simulator.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace frontendtest {

using pf::Json;

inline std::vector<Json> ParseTrace(const std::string& text) {
  std::vector<Json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(Json::parse(line));
  return out;
}

inline std::vector<Json> Events(const std::vector<Json>& trace, const std::string& ev) {
  std::vector<Json> out;
  for (auto& e : trace)
    if (e.value("ev", "") == ev) out.push_back(e);
  return out;
}

// Time of the first load of scene `name`, or -1.
inline double SceneTime(const std::vector<Json>& trace, const std::string& name) {
  for (auto& e : trace)
    if (e.value("ev", "") == "scene" && e.value("name", "") == name) return e["t"].get<double>();
  return -1;
}

// A headless run; its trace as events.
inline std::vector<Json> Simulate(pf::SimOptions o, pf::SimResult* result = nullptr) {
  pinfall::RegisterAllTypes();
  o.contentDir = PINFALL_CONTENT_DIR;
  o.game = pinfall::PinfallEntry();
  std::ostringstream out;
  pf::SimResult r = pf::RunSimulation(o, out);
  EXPECT_TRUE(r.error.empty()) << r.error;
  if (result) *result = r;
  return ParseTrace(out.str());
}

// A temporary folder, removed with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pinfall-frontend-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

class CollectTrace : public pf::TraceSink {
 public:
  void Emit(const Json& e) override { events.push_back(e); }
  std::vector<Json> events;
};

// Keys held down: Space goes down on the first frame it is held only.
class KeyInput : public pf::InputSource {
 public:
  void Poll(pf::Input& in, double, uint64_t) override {
    if (held && !wasHeld) in.keysDown.insert(pf::Key::Space);
    if (held) in.keysHeld.insert(pf::Key::Space);
    else in.keysHeld.erase(pf::Key::Space);
    wasHeld = held;
  }
  bool held = false;
  bool wasHeld = false;
};

// An engine on the game's content, with ads that fill only when told.
struct FrontendFixture : ::testing::Test {
  void SetUp() override {
    pinfall::RegisterAllTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    cfg.dataDir = data.path.string();
    engine = std::make_unique<pf::Engine>(cfg);
    engine->SetAdServices(&ads);
    engine->SetTraceSink(&trace);
    engine->SetInputSource(&keys);
    engine->log().AddSink([this](const std::string& l) { engine->Trace({{"ev", "log"}, {"msg", l}}); });
    engine->prefs().onWrite = [this](const std::string& k, int32_t v) {
      engine->Trace({{"ev", "pref"}, {"key", k}, {"value", v}});
    };
  }
  void TearDown() override { engine.reset(); }

  void Load(const std::string& scene) {
    std::string err;
    ASSERT_TRUE(engine->LoadSceneNow(scene, &err)) << err;
  }
  // The start scene (sound manager and ad controller) for one frame, then the home screen.
  void OpenHome() {
    Load("Start");
    engine->Step();
    Load("MainHome");
    engine->Step();
  }
  void RunFor(double seconds) { engine->RunFor(seconds); }

  // An object of the canvas by path, active or not.
  pf::GameObject* Ui(const std::string& path) {
    pf::GameObject* canvas = engine->Find("Canvas");
    pf::GameObject* o = canvas ? canvas->FindPath(path) : nullptr;
    EXPECT_TRUE(o) << "no Canvas/" << path;
    return o;
  }
  std::string TextOf(const std::string& path) {
    pf::GameObject* o = Ui(path);
    auto* t = o ? o->GetComponent<pf::Text>() : nullptr;
    return t ? t->text : "<no text>";
  }
  std::string SpriteOf(const std::string& path) {
    pf::GameObject* o = Ui(path);
    auto* i = o ? o->GetComponent<pf::Image>() : nullptr;
    return i ? i->sprite : "<no image>";
  }
  bool Active(const std::string& path) {
    pf::GameObject* o = Ui(path);
    return o && o->activeInHierarchy();
  }
  // Clicks the button at `path`, as a tap on it would.
  void Click(const std::string& path) {
    pf::GameObject* o = Ui(path);
    auto* b = o ? o->GetComponent<pf::Button>() : nullptr;
    ASSERT_TRUE(b) << path << " is no button";
    ASSERT_TRUE(b->Click()) << path;
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (auto& e : trace.events)
      if (e.value("ev", "") == "log") out.push_back(e["msg"]);
    return out;
  }
  int CountLog(const std::string& line) const {
    int n = 0;
    for (auto& l : LogLines()) n += l == line;
    return n;
  }
  // Pref writes as "Key=Value", without the lives' wait ("NextLifeTime").
  std::vector<std::string> PrefWrites() const {
    std::vector<std::string> out;
    for (auto& e : trace.events)
      if (e.value("ev", "") == "pref" && e["key"] != "NextLifeTime") out.push_back(e["key"].get<std::string>() + "=" + std::to_string(e["value"].get<int>()));
    return out;
  }

  pf::ScriptedAdServices ads;  // outlives the engine
  CollectTrace trace;
  KeyInput keys;
  TempDir data;
  std::unique_ptr<pf::Engine> engine;
};

}  // namespace frontendtest
