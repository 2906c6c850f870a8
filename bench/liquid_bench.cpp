// How the cost of a liquid grows with its number of drops: a closed box 8
// units wide, N water drops laid out as a block that falls and settles, 10 s
// of game time. Run on one core (taskset -c N). Reported per run: CPU ms per
// simulated second, times faster than real time, and the frame time's mean,
// 95th percentile and maximum. Both drop kinds run side by side:
//   box2d:     each drop a Box2D body with a circle collider;
//   particles: each drop a particle of the liquid solver.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "game/game.h"
#include "platform/liquid/liquid_drop.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace {

constexpr double kGameSeconds = 10.0;
constexpr float kHalfWidth = 4.0f;

// The drop templates, as the game's own water drop (world radius 0.09).
const char* kBox2DDrop = R"({"name": "WaterDrop", "tag": "Water", "layer": "Water", "scale": 0.45,
  "body": {"type": "dynamic", "mass": 0, "linearDrag": 0.5, "fixedRotation": true},
  "colliders": [{"shape": "circle", "radius": 0.2, "friction": 0.05, "restitution": 0, "density": 2.0}],
  "components": [{"type": "LiquidDrop", "kind": "water", "restSpeed": 0.05}]})";
const char* kParticleDrop = R"({"name": "WaterDrop", "tag": "Water", "layer": "Water", "scale": 0.45,
  "components": [{"type": "LiquidDrop", "kind": "water", "restSpeed": 0.05}]})";

struct Figures {
  double msPerSecond = 0, realtime = 0, mean = 0, p95 = 0, max = 0;
};
std::map<std::string, std::map<int, Figures>>& Table() {
  static std::map<std::string, std::map<int, Figures>> t;
  return t;
}

void BM_LiquidBox(benchmark::State& state, const std::string& kind) {
  pinfall::RegisterAllTypes();
  const int n = int(state.range(0));
  std::vector<double> frames;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<pf::Engine>(pf::EngineConfig{});
    std::string err;
    pf::Template drop = engine->templates().Parse(kind == "box2d" ? kBox2DDrop : kParticleDrop, "drop.json", &err);
    if (!drop) {
      state.SkipWithError(err.c_str());
      return;
    }
    // A closed box, tall enough for the block of drops above its floor.
    const int cols = 36;
    const float spacing = 0.2f;
    const float top = 2.0f + float(n / cols + 2) * spacing + 1.0f;
    pf::GameObject* box = engine->CreateObject("Box");
    box->SetTag("Ground");
    box->SetLayer(pf::NameToLayer("Static"));
    auto* edge = box->AddComponent<pf::EdgeCollider2D>();
    edge->points = {{-kHalfWidth, top}, {-kHalfWidth, 0}, {kHalfWidth, 0}, {kHalfWidth, top}, {-kHalfWidth, top}};
    edge->Rebuild();
    for (int i = 0; i < n; ++i) {
      float x = -kHalfWidth + 0.5f + float(i % cols) * spacing;
      float y = 2.0f + float(i / cols) * spacing;
      engine->Instantiate(drop, {x, y, 0}, 0, nullptr);
    }
    frames.clear();
    state.ResumeTiming();

    while (engine->time() + 1e-9 < kGameSeconds) {
      auto t0 = std::chrono::steady_clock::now();
      engine->Step();
      frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }

    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  std::sort(frames.begin(), frames.end());
  Figures f;
  double sum = 0;
  for (double v : frames) sum += v;
  f.mean = frames.empty() ? 0 : sum / double(frames.size());
  f.p95 = frames.empty() ? 0 : frames[frames.size() * 95 / 100];
  f.max = frames.empty() ? 0 : frames.back();
  f.msPerSecond = sum / kGameSeconds;
  f.realtime = f.msPerSecond > 0 ? 1000.0 / f.msPerSecond : 0;
  Table()[kind][n] = f;
  state.counters["realtime_x"] = f.realtime;
  state.counters["p95_ms"] = f.p95;
  state.counters["max_ms"] = f.max;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {100, 200, 400, 800, 1600, 3200}) b->Arg(n);
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_LiquidBox, box2d, std::string("box2d"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_LiquidBox, particles, std::string("particles"))->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n| drops | kind | CPU ms per simulated s | times real time | frame mean / p95 / max ms |\n");
  std::printf("|---|---|---|---|---|\n");
  for (auto& [kind, rows] : Table())
    for (auto& [n, f] : rows)
      std::printf("| %d | %s | %.0f | %.1fx | %.2f / %.2f / %.2f |\n", n, kind.c_str(), f.msPerSecond, f.realtime,
                  f.mean, f.p95, f.max);
  return 0;
}
