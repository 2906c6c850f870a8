// Building one frame's draw list on the CPU (culling, posing the characters,
// tessellating shapes, laying out text, sorting and batching), without any
// GL driver: the heaviest render fixture, 400 liquid drops and the HUD of the
// game scene. Goals: under 1 ms a frame on one core, at most 16 draw calls.
// And level 50 as played, once its lava lake has set into a heap of stone
// pieces: the most geometry of any level (the browser pays for it per frame).
#include <benchmark/benchmark.h>
#include <memory>
#include "game/game.h"
#include "platform/backend/headless/script_input.h"
#include "platform/render/fill_plan.h"
#include "platform/render/frame_builder.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace {

const char* kFixture = PINFALL_CONTENT_DIR "/../tests/fixtures/render/heavy.json";

struct Scene {
  std::unique_ptr<pf::Engine> engine;
  std::string problem;
  Scene() {
    pinfall::RegisterAllTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
    pf::Engine& e = *engine;
    std::string err;
    pf::Template level = e.templates().LoadFile(kFixture, &err);
    if (!level) {
      problem = err;
      return;
    }
    e.templates().Put("levels/Level 1", level);
    e.prefs().SetInt("CurrentLevel", 1);
    if (!e.LoadSceneNow("MainGame", &err)) {
      // Without the game scene: the level alone, still with all its drops.
      pf::GameObject* cam = e.CreateObject("Main Camera");
      cam->SetTag("MainCamera");
      cam->AddComponent<pf::Camera>()->orthographicSize = 8;
      e.Instantiate(level, nullptr);
    }
    e.RunFor(3.5);  // the liquids spread and the opening fade is over
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// Times building `engine`'s frame at the size the benchmark's arguments
// name; false (the run marked skipped) when the scene could not be set up.
bool TimeBuilds(benchmark::State& state, pf::Engine& engine, const std::string& problem, pf::FrameBuilder& builder,
                pf::DrawList& list) {
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
    return false;
  }
  int w = int(state.range(0)), h = int(state.range(1));
  builder.LoadResources(engine.config().contentDir, nullptr);
  builder.Build(engine, w, h, list);  // warm: stand-in sprites are made once
  for (auto _ : state) {
    builder.Build(engine, w, h, list);
    benchmark::DoNotOptimize(list.vertices.data());
    benchmark::ClobberMemory();
  }
  return true;
}

void BM_BuildDrawList(benchmark::State& state) {
  Scene& s = TheScene();
  pf::FrameBuilder builder;
  pf::DrawList list;
  if (!TimeBuilds(state, *s.engine, s.problem, builder, list)) return;
  const pf::FrameStats& st = builder.stats();
  state.counters["drawCalls"] = double(list.drawCalls());
  state.counters["drops"] = double(st.drops);
  state.counters["items"] = double(st.items);
  state.counters["uiElements"] = double(st.uiElements);
  state.counters["vertices"] = double(st.vertices);
  state.SetLabel(s.engine->sceneName().empty() ? "level alone" : s.engine->sceneName());
}
BENCHMARK(BM_BuildDrawList)->Args({720, 1280})->Args({450, 800})->Args({1440, 2560})->Unit(benchmark::kMicrosecond);

struct StoneLevel {
  std::unique_ptr<pf::Engine> engine;
  std::unique_ptr<pf::ScriptInput> input;
  std::string problem;
  StoneLevel() {
    pinfall::RegisterAllTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    cfg.screenWidth = 450;
    cfg.screenHeight = 800;
    engine = std::make_unique<pf::Engine>(cfg);
    pf::Engine& e = *engine;
    std::optional<pf::InputScript> script =
        pf::InputScript::Load(PINFALL_CONTENT_DIR "/levels/solutions/Level 50.solution", &problem);
    if (!script) return;
    input = std::make_unique<pf::ScriptInput>(e, *script);
    e.SetInputSource(input.get());
    e.prefs().SetInt("CurrentLevel", 50);
    if (!e.LoadSceneNow("MainGame", &problem)) return;
    e.RunFor(8.0);  // the water has met the lava; the heap of stone is down, the hero not yet home
  }
};

void BM_BuildDrawListStoneLevel(benchmark::State& state) {
  static StoneLevel s;
  pf::FrameBuilder builder;
  pf::DrawList list;
  if (!TimeBuilds(state, *s.engine, s.problem, builder, list)) return;
  state.counters["drawCalls"] = double(list.drawCalls());
  state.counters["items"] = double(builder.stats().items);
  state.counters["vertices"] = double(builder.stats().vertices);
  state.counters["triangles"] = double(list.indices.size() / 3);
}
BENCHMARK(BM_BuildDrawListStoneLevel)->Args({450, 800})->Args({720, 1280})->Unit(benchmark::kMicrosecond);

// The fill plan alone (fill_plan.h) on the stone frame: what hiding the
// covered and splitting the runs adds to the draw list's time.
void BM_FillPlanStoneLevel(benchmark::State& state) {
  static StoneLevel s;
  if (!s.problem.empty()) {
    state.SkipWithError(s.problem.c_str());
    return;
  }
  pf::RenderSettings settings;
  settings.planFill = false;
  pf::FrameBuilder builder(settings);
  builder.LoadResources(s.engine->config().contentDir, nullptr);
  pf::DrawList built, list;
  builder.Build(*s.engine, 450, 800, built);
  const float screen = 450.0f * 800.0f;
  for (auto _ : state) {
    state.PauseTiming();
    list = built;
    state.ResumeTiming();
    if (state.range(0) & 1) pf::HideCovered(list);
    if (state.range(0) & 2) pf::SplitRuns(list, screen / 32.0f, screen / 16.0f, 3);
    benchmark::DoNotOptimize(list.cmds.data());
  }
  pf::FillCost f = pf::MeasureFill(list);
  state.counters["drawCalls"] = double(list.drawCalls());
  state.counters["occluders"] = double(built.occluders.size());
  state.counters["blended"] = f.blended / screen;
  state.counters["opaque"] = f.opaque / screen;
  state.counters["atlas"] = f.atlas / screen;
}
BENCHMARK(BM_FillPlanStoneLevel)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
