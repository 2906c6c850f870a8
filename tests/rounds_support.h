// Shared helpers for the rounds, audio and ads tests: a game scene "MainGame"
// from the real content around a small fixture level, scripted ad SDKs, the
// trace collected as JSON events, and a probe that ends a round the way the
// characters do.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "app/game_entry.h"
#include "game/game.h"
#include "platform/ads/scripted_ads.h"
#include "platform/backend/headless/simulator.h"
#include "platform/content/template.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"
#include "rounds/game_manager.h"
#include "rounds/level_manager.h"
#include "rounds/ui_manager.h"

namespace roundstest {

using pf::Json;
using Prefs = std::map<std::string, int32_t>;

// Ends a round at set times as the characters would: a win collects every
// object tagged "Coin" first (as the hero's coin contact does), a loss by the
// hero's own death costs a life.
class RoundProbe : public pf::Component {
 public:
  float winAt = -1;
  bool collectCoins = false;
  float loseAt = -1;
  bool heroDies = false;

  void Start() override { startedAt_ = engine().time(); }
  void Update() override {
    double t = engine().time() - startedAt_;
    if (loseAt >= 0 && t + 1e-9 >= loseAt) {
      loseAt = -1;
      Lose();
    }
    if (winAt >= 0 && t + 1e-9 >= winAt) {
      winAt = -1;
      Win();
    }
  }
  void Win() {
    auto* gm = pinfall::GameManager::instance.get();
    if (!gm) return;
    if (collectCoins) {
      int32_t n = int32_t(engine().FindGameObjectsWithTag("Coin").size());
      gm->AddCoin(n);
      gm->bonusCoin += n;
    }
    gm->GameWin();
  }
  void Lose() {
    auto* gm = pinfall::GameManager::instance.get();
    if (!gm) return;
    if (heroDies) {
      if (gm->_life > 0) gm->_life -= 1;
      if (auto* ui = pinfall::UIManager::_instance.get()) ui->UpdateLife(gm->_life);
    }
    gm->GameOver();
  }

 private:
  double startedAt_ = 0;
};

inline void RegisterTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  pinfall::RegisterAllTypes();
  pf::TypeRegistry::Get()
      .Register<RoundProbe>("RoundsTestProbe")
      .Field("winAt", &RoundProbe::winAt)
      .Field("collectCoins", &RoundProbe::collectCoins)
      .Field("loseAt", &RoundProbe::loseAt)
      .Field("heroDies", &RoundProbe::heroDies)
      .Operation("Win", &RoundProbe::Win)
      .Operation("Lose", &RoundProbe::Lose);
}

inline std::string Fixture(const std::string& name) {
  // One literal, then one append: gcc 12 at -O1 warns falsely about a
  // temporary string's bounds in the longer chain of temporaries.
  const std::string dir = PINFALL_FIXTURE_DIR "/rounds/";
  return dir + name;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class CollectTrace : public pf::TraceSink {
 public:
  void Emit(const Json& e) override { events.push_back(e); }
  std::vector<Json> events;
};

// Events of one kind ("pref", "sound", "log", ...), in order.
inline std::vector<Json> Events(const std::vector<Json>& all, const std::string& ev) {
  std::vector<Json> out;
  for (auto& e : all)
    if (e.value("ev", "") == ev) out.push_back(e);
  return out;
}

// The game scene around a fixture level, driven frame by frame.
class Round {
 public:
  // `levels` maps level numbers to fixture files served as "levels/Level N".
  explicit Round(const Prefs& prefs, const std::map<int, std::string>& levels = {{1, "plain_level.json"}},
                 const std::string& contentDir = PINFALL_CONTENT_DIR) {
    RegisterTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = contentDir;
    engine = std::make_unique<pf::Engine>(cfg);
    engine->SetAdServices(&ads);
    engine->SetTraceSink(&trace);
    engine->log().AddSink([this](const std::string& l) { engine->Trace({{"ev", "log"}, {"msg", l}}); });
    for (auto& [k, v] : prefs) engine->prefs().SetInt(k, v);
    engine->prefs().onWrite = [this](const std::string& k, int32_t v) {
      engine->Trace({{"ev", "pref"}, {"key", k}, {"value", v}});
    };
    for (auto& [n, file] : levels) {
      std::string err;
      pf::Template t = engine->templates().LoadFile(Fixture(file), &err);
      EXPECT_TRUE(t) << err;
      engine->templates().Put("levels/Level " + std::to_string(n), t);
    }
  }
  // Loads "MainGame" now; `types` (if given) replaces the level-type table
  // before any behaviour's first frame.
  void Load(const std::vector<pinfall::LevelManager::LEVEL_TYPE>* types = nullptr) {
    std::string err;
    ASSERT_TRUE(engine->LoadSceneNow("MainGame", &err)) << err;
    if (types) lm()->levelTypeLst = *types;
  }

  pinfall::GameManager* gm() const { return pinfall::GameManager::instance.get(); }
  pinfall::UIManager* ui() const { return pinfall::UIManager::_instance.get(); }
  pinfall::LevelManager* lm() const { return pinfall::LevelManager::_instance.get(); }
  int32_t Pref(const std::string& k) const { return engine->prefs().GetInt(k); }

  // An object of the scene by path from a top-level object ("Canvas/Fail Panel").
  pf::GameObject* At(const std::string& path) const {
    auto slash = path.find('/');
    std::string top = path.substr(0, slash);
    for (auto* r : engine->RootObjects())
      if (r->name() == top && !r->destroyed()) return slash == std::string::npos ? r : r->FindPath(path.substr(slash + 1));
    return nullptr;
  }
  bool Shown(const std::string& path) const {
    auto* o = At(path);
    return o && o->activeInHierarchy();
  }
  std::string TextOf(const std::string& path) const {
    auto* o = At(path);
    auto* t = o ? o->GetComponent<pf::Text>() : nullptr;
    return t ? t->text : "<none>";
  }

  void Frames(int n) { engine->RunFrames(n); }
  // Runs until game time has advanced by `seconds`.
  void Run(double seconds) {
    double end = engine->time() + seconds;
    while (engine->time() + 1e-9 < end) engine->Step();
  }
  std::vector<Json> Of(const std::string& ev) const { return Events(trace.events, ev); }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (auto& e : Of("log")) out.push_back(e["msg"]);
    return out;
  }
  // Pref writes as "Key=Value" (the lives' wait, "NextLifeTime", has tests
  // of its own and is left out).
  std::vector<std::string> PrefWrites() const {
    std::vector<std::string> out;
    for (auto& e : Of("pref"))
      if (e["key"] != "NextLifeTime") out.push_back(e["key"].get<std::string>() + "=" + std::to_string(e["value"].get<int>()));
    return out;
  }

  pf::ScriptedAdServices ads;  // outlives the engine
  CollectTrace trace;
  std::unique_ptr<pf::Engine> engine;
};

// A content folder holding only the game scene, so no real level can stand
// in for a missing one.
inline std::string SceneOnlyContent() {
  struct Dir {
    std::string path;
    ~Dir() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  };
  static Dir dir;
  if (!dir.path.empty()) return dir.path;
  std::string tmpl = (std::filesystem::temp_directory_path() / "pinfall-rounds-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return PINFALL_CONTENT_DIR;
  std::filesystem::create_directories(tmpl + "/scenes");
  std::filesystem::copy_file(std::string(PINFALL_CONTENT_DIR) + "/scenes/MainGame.json", tmpl + "/scenes/MainGame.json");
  dir.path = tmpl;
  return dir.path;
}

// A headless run through the simulator, its trace parsed.
struct SimRun {
  pf::SimResult result;
  std::vector<Json> events;
  std::vector<Json> Of(const std::string& ev) const { return Events(events, ev); }
};

inline SimRun Simulate(pf::SimOptions o) {
  RegisterTypes();
  if (o.contentDir == "content") o.contentDir = PINFALL_CONTENT_DIR;
  o.game = pinfall::PinfallEntry();
  std::stringstream out;
  SimRun r;
  r.result = pf::RunSimulation(o, out);
  std::string line;
  while (std::getline(out, line))
    if (!line.empty()) r.events.push_back(Json::parse(line));
  return r;
}

}  // namespace roundstest
