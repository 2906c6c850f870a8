// Shared helpers for the mechanisms tests: a fixture level from
// tests/fixtures/mechanisms played under the default camera (orthographic
// size 8 at the origin, 720 x 1280 pixels: 80 pixels a unit, the origin at
// pixel 360, 640), with an input script and a record of the trace.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "game/game.h"
#include "platform/backend/headless/script_input.h"
#include "platform/content/template.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace mechtest {

class Recorder : public pf::TraceSink {
 public:
  void Emit(const pf::Json& e) override { events.push_back(e); }
  std::vector<pf::Json> events;
};

inline std::string FixturePath(const std::string& name) {
  return std::string(PINFALL_FIXTURE_DIR) + "/mechanisms/" + name;
}

class World {
 public:
  // `level` is a file name under fixtures/mechanisms or, when it starts with
  // "{", the level's JSON itself.
  explicit World(const std::string& level, const std::string& script = "", uint64_t seed = 1) {
    pinfall::RegisterAllTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    cfg.seed = seed;
    engine_ = std::make_unique<pf::Engine>(cfg);
    engine_->SetTraceSink(&trace_);
    std::string err;
    pf::Template t = level.rfind("{", 0) == 0 ? engine_->templates().Parse(level, "level.json", &err)
                                                : engine_->templates().LoadFile(FixturePath(level), &err);
    if (!t) {
      ADD_FAILURE() << err;
      return;
    }
    auto parsed = pf::InputScript::Parse(script, "script", &err);
    if (!parsed) {
      ADD_FAILURE() << err;
      return;
    }
    input_ = std::make_unique<pf::ScriptInput>(*engine_, *parsed);
    engine_->SetInputSource(input_.get());
    pf::GameObject* cam = engine_->CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition({0, 0, -10});
    cam->AddComponent<pf::Camera>()->orthographicSize = 8;
    level_ = engine_->Instantiate(t, nullptr);
  }

  pf::Engine& engine() { return *engine_; }
  pf::GameObject* level() { return level_; }
  pf::GameObject* Find(const std::string& name) { return engine_->Find(name); }
  template <class T> T* Get(const std::string& name) {
    pf::GameObject* o = Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }

  // Runs frames until the game time reaches `t` (the frame at `t` included).
  void RunUntil(double t) {
    while (engine_->time() + 1e-9 < t || engine_->frameCount() == 0) {
      engine_->Step();
      if (engine_->time() + 1e-9 >= t) break;
    }
  }
  // Runs whole frames.
  void Frames(int n) { for (int i = 0; i < n; ++i) engine_->Step(); }

  int Sounds(const std::string& clip) const {
    int n = 0;
    for (auto& e : trace_.events)
      if (e.value("ev", "") == "sound" && e.value("clip", "") == clip) ++n;
    return n;
  }
  int LogLines(const std::string& line) const {
    int n = 0;
    for (auto& l : engine_->log().lines()) n += l == line;
    return n;
  }
  int CountNamed(const std::string& name) const {
    int n = 0;
    engine_->ForEachObject([&](pf::GameObject& o) { n += o.name() == name && !o.destroyed() && o.activeInHierarchy(); });
    return n;
  }
  const std::vector<std::string>& problems() const { return input_->problems(); }

 private:
  std::unique_ptr<pf::Engine> engine_;
  Recorder trace_;
  std::unique_ptr<pf::ScriptInput> input_;
  pf::GameObject* level_ = nullptr;
};

// Pixels of a world point under the default camera.
inline pf::Vec2 Px(float x, float y) { return {x * 80.0f + 360.0f, y * 80.0f + 640.0f}; }

}  // namespace mechtest
