// Shared set-up for the character tests: an engine with a trace recorder,
// fixture levels read as JSON (so a table can move or add objects before the
// level is built), and a small round (round state, level loader, sounds)
// around a level when a test needs the outcome.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "characters/goblin.h"
#include "characters/gold.h"
#include "characters/hero.h"
#include "characters/princess.h"
#include "characters/sword.h"
#include "game/game.h"
#include "platform/anim/skeleton_animation.h"
#include "platform/effects/particle_system.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"
#include "rounds/level_manager.h"

namespace chartest {

using pf::Json;

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fixture of tests/fixtures/characters as JSON.
inline Json Fixture(const std::string& name) {
  std::string path = std::string(PINFALL_FIXTURE_DIR) + "/characters/" + name + ".json";
  Json j = Json::parse(ReadText(path), nullptr, false, true);
  EXPECT_FALSE(j.is_discarded()) << path;
  return j;
}

// The child node `name` of a level node (created when missing).
inline Json& Node(Json& level, const std::string& name) {
  Json& ch = level["children"];
  for (auto& c : ch)
    if (c.value("name", "") == name) return c;
  ch.push_back(Json{{"name", name}});
  return ch.back();
}

inline Json& Add(Json& level, Json node) {
  level["children"].push_back(std::move(node));
  return level["children"].back();
}

// A static box on "Static" (a wall, a floor, a platform) with a tag.
inline Json Box(const std::string& name, const std::string& tag, float x, float y, float w, float h,
                const std::string& layer = "Static") {
  return Json{{"name", name}, {"tag", tag}, {"layer", layer}, {"position", {x, y}},
              {"colliders", Json::array({Json{{"shape", "box"}, {"size", {w, h}}}})}};
}

// A copy of a character template at a place.
inline Json Instance(const std::string& name, const std::string& templ, float x, float y) {
  return Json{{"name", name}, {"instance", "templates/characters/" + templ}, {"position", {x, y}}};
}

class Recorder : public pf::TraceSink {
 public:
  void Emit(const Json& e) override { events.push_back(e); }
  std::vector<Json> events;
};

inline pf::EngineConfig Config() {
  pinfall::RegisterAllTypes();
  pf::EngineConfig cfg;
  cfg.contentDir = PINFALL_CONTENT_DIR;
  return cfg;
}

class World {
 public:
  World() : engine(Config()) { engine.SetTraceSink(&trace); }

  // The level alone, as `--bare` runs it.
  pf::GameObject* Bare(const Json& level) {
    std::string err;
    pf::Template t = engine.templates().Parse(level.dump(), "fixture.json", &err);
    EXPECT_TRUE(t) << err;
    if (!t) return nullptr;
    return engine.Instantiate(t, nullptr);
  }

  // The level inside a round: the round state, a level loader with the
  // level's type, and a sound manager, as the game scene holds them.
  pf::GameObject* Round(const Json& level, pinfall::LevelManager::LEVEL_TYPE type, int life = 3,
                        int coins = 200) {
    std::string err;
    pf::Template t = engine.templates().Parse(level.dump(), "fixture.json", &err);
    EXPECT_TRUE(t) << err;
    if (!t) return nullptr;
    engine.templates().Put("levels/Level 1", t);
    engine.prefs().SetInt("CurrentLevel", 1);
    engine.prefs().SetInt("Life", life);
    engine.prefs().SetInt("Coin", coins);
    Json round = Fixture("round");
    static const char* const names[] = {"COIN", "BIG_COIN", "GOBLIN", "PRINCESS"};
    for (auto& o : round["objects"])
      if (o.value("name", "") == "LevelManager")
        o["components"][0]["levelTypeLst"] = Json::array({names[int(type)]});
    pf::Template scene = engine.templates().Parse(round.dump(), "round.json", &err);
    EXPECT_TRUE(scene) << err;
    if (!scene) return nullptr;
    for (auto& child : scene->children) engine.Instantiate(pf::Template(scene, child.get()), nullptr);
    auto* lm = pinfall::LevelManager::_instance.get();
    return lm ? lm->currentLevelObj.get() : nullptr;
  }

  void Frames(int n) { engine.RunFrames(n); }
  // Runs frames until game time reaches `t` (the frame starting at t has run).
  void RunUntil(double t) {
    while (engine.time() + 1e-9 < t) engine.Step();
  }

  template <class T> T* Get(const std::string& name) {
    pf::GameObject* o = engine.Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  pinfall::Hero* hero() { return engine.FindObjectOfType<pinfall::Hero>(); }
  pinfall::GameManager* gm() { return pinfall::GameManager::instance.get(); }

  std::vector<Json> Events(const std::string& ev) const {
    std::vector<Json> out;
    for (auto& e : trace.events)
      if (e.value("ev", "") == ev) out.push_back(e);
    return out;
  }
  // Animation starts of one skeleton, as "name" or "name/once".
  std::vector<std::string> Anims(const std::string& path) const {
    std::vector<std::string> out;
    for (auto& e : Events("anim"))
      if (e.value("path", "") == path) out.push_back(e["name"].get<std::string>() + (e["loop"].get<bool>() ? "" : "/once"));
    return out;
  }
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (auto& e : Events("sound")) out.push_back(e.value("clip", ""));
    return out;
  }
  int Count(const std::string& ev) const { return int(Events(ev).size()); }
  bool Logged(const std::string& part) {
    for (auto& l : engine.log().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  Recorder trace;
  pf::Engine engine;
};

}  // namespace chartest
