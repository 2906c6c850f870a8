// A level of the game played headless with its solution script, as the
// level checks play it (the game scene, seed 1, no ads), for 12 seconds of
// game time: times faster than real time and the frame's mean / p95 / max.
// Level 50 is the heaviest (300 lava drops, 120 water drops, a heap of
// coins); run on one core: `taskset -c N build/bench/level_bench`.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>
#include "app/game_entry.h"
#include "game/game.h"
#include "platform/backend/headless/simulator.h"

namespace {

constexpr double kGameSeconds = 12.0;

void BM_Level(benchmark::State& state) {
  pinfall::RegisterAllTypes();
  const int level = int(state.range(0));
  std::vector<double> frames;
  std::string outcome;
  for (auto _ : state) {
    pf::SimOptions opt;
    opt.contentDir = PINFALL_CONTENT_DIR;
    opt.game = pinfall::PinfallEntry();
    opt.level = level;
    opt.seed = 1;
    opt.scriptPath = std::string(PINFALL_CONTENT_DIR) + "/levels/solutions/Level " + std::to_string(level) + ".solution";
    opt.timeLimit = kGameSeconds;
    opt.noAds = true;
    // The first frame builds the level: left out of the frame figures.
    auto last = std::chrono::steady_clock::now();
    bool first = true;
    opt.afterFrame = [&](pf::Engine&) {
      auto now = std::chrono::steady_clock::now();
      if (!first) frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      first = false;
      last = now;
    };
    std::stringstream trace;
    pf::SimResult r = pf::RunSimulation(opt, trace);
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    outcome = r.outcome;
  }
  std::vector<double>& steady = frames;
  std::sort(steady.begin(), steady.end());
  double sum = 0;
  for (double f : steady) sum += f;
  state.counters["realtime_x"] = benchmark::Counter(kGameSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frame_mean_ms"] = steady.empty() ? 0 : sum / double(steady.size());
  state.counters["frame_p95_ms"] = steady.empty() ? 0 : steady[steady.size() * 95 / 100];
  state.counters["frame_max_ms"] = steady.empty() ? 0 : steady.back();
  state.counters["won"] = outcome == "won";
}
BENCHMARK(BM_Level)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
