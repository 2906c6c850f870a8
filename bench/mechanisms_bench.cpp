// The heaviest mechanisms level (tests/fixtures/mechanisms/heavy.json: 250
// water drops held by one pin over 200 lava drops, 20 coins held by a second
// pin, two rocks) played for 10 seconds of game time: the water pin is
// pulled at 2 s (the lava hardens into rock), the coin pin at 4 s. Reported
// as times faster than real time ("realtime_x"), on one core.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include "game/game.h"
#include "platform/backend/headless/script_input.h"
#include "platform/liquid/liquid_drop.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace {

constexpr double kGameSeconds = 10.0;
const char* kScript = "at 2 swipe \"Pin 1\" left 0.3\nat 4 swipe \"Pin 2\" right 0.3\n";

void BM_HeavyMechanismsLevel(benchmark::State& state) {
  pinfall::RegisterAllTypes();
  const std::string fixture = std::string(PINFALL_CONTENT_DIR) + "/../tests/fixtures/mechanisms/heavy.json";
  size_t rocks = 0, drops = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    auto engine = std::make_unique<pf::Engine>(cfg);
    std::string err;
    pf::Template level = engine->templates().LoadFile(fixture, &err);
    auto script = pf::InputScript::Parse(kScript, "bench", &err);
    if (!level || !script) {
      state.SkipWithError(err.c_str());
      return;
    }
    // Load every template the level uses before the clock runs.
    for (const char* t : {"templates/props/RockPiece", "templates/props/Smoke"}) engine->LoadTemplate(t);
    pf::ScriptInput input(*engine, *script);
    engine->SetInputSource(&input);
    pf::GameObject* cam = engine->CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition({0, 0, -10});
    cam->AddComponent<pf::Camera>()->orthographicSize = 8;
    state.ResumeTiming();

    engine->Instantiate(level, nullptr);
    while (engine->time() + 1e-9 < kGameSeconds) engine->Step();

    state.PauseTiming();
    drops = pf::LiquidDrops(*engine).size();
    rocks = 0;
    engine->ForEachObject([&](pf::GameObject& o) { rocks += o.name() == "RockPiece"; });
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["realtime_x"] = benchmark::Counter(kGameSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drops_left"] = double(drops);
  state.counters["rock_pieces"] = double(rocks);
}
BENCHMARK(BM_HeavyMechanismsLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
