// Shared helpers for the engine's own tests.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "game/game.h"
#include "platform/content/template.h"
#include "platform/scene/engine.h"

namespace enginetest {

// Every call a Recorder sees, in order, as "name:Event".
inline std::vector<std::string>& Calls() {
  // A static inside an inline function is one object for the whole program, so recorders and tests
  // in different source files share this log. It outlives each engine, which is why SetUp clears
  // it.
  static std::vector<std::string> c;
  return c;
}

class Recorder : public pf::Component {
 public:
  std::string label;
  int32_t counter = 0;
  pf::ObjRef other;
  void Awake() override { Calls().push_back(label + ":Awake"); }
  void Start() override { Calls().push_back(label + ":Start"); }
  void Update() override { if (logFrames) Calls().push_back(label + ":Update"); }
  void FixedUpdate() override { if (logFrames) Calls().push_back(label + ":FixedUpdate"); }
  void OnCollisionEnter2D(const pf::Collision2D& c) override {
    Calls().push_back(label + ":Enter:" + c.gameObject->name());
  }
  void OnCollisionStay2D(const pf::Collision2D& c) override {
    if (logStay) Calls().push_back(label + ":Stay:" + c.gameObject->name());
  }
  // Reads the same flag as the filter in OnCollisionStay2D, so what the engine is told and what
  // gets logged agree.
  bool WantsCollisionStay() const override { return logStay; }
  void OnDestroy() override { Calls().push_back(label + ":Destroy"); }
  bool logFrames = false;
  bool logStay = false;
};

inline void RegisterTestTypes() {
  static bool done = false;
  // SetUp runs for each test, but the type registry is shared by the whole process, so the types
  // are registered only the first time.
  if (done) return;
  done = true;
  pinfall::RegisterAllTypes();
  pf::TypeRegistry::Get().Register<Recorder>("TestRecorder")
      .Field("label", &Recorder::label)
      .Field("counter", &Recorder::counter)
      .Field("other", &Recorder::other)
      .Field("logFrames", &Recorder::logFrames)
      .Field("logStay", &Recorder::logStay);
}

// An engine with the test types registered and the call log cleared.
struct EngineFixture : ::testing::Test {
  void SetUp() override {
    RegisterTestTypes();
    Calls().clear();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
  }
  // Does nothing if the test has already reset the engine itself.
  void TearDown() override { engine.reset(); }
  pf::Template Parse(const std::string& text, const std::string& name = "test.json") {
    std::string err;
    pf::Template t = engine->templates().Parse(text, name, &err);
    // Records the failure with the parser's message but lets the test go on, so the caller gets an
    // empty template.
    EXPECT_TRUE(t) << err;
    return t;
  }
  pf::GameObject* Spawn(const std::string& text) {
    auto t = Parse(text);
    // Text that does not parse yields nullptr here, so a test should assert on the result before
    // using it where the text may be at fault.
    return t ? engine->Instantiate(t, nullptr) : nullptr;
  }
  std::unique_ptr<pf::Engine> engine;
};

}  // namespace enginetest
