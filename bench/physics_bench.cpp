// One physics step with N dynamic circles resting in a box: through the
// engine's objects (with contact notifications on) against the same bodies
// in bare Box2D, in the same run. Sleeping is off on both sides so every
// step does the full work.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cmath>
#include <map>
#include <vector>
#include "game/game.h"
#include "platform/physics/continuous.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"
#include "platform/scene/engine.h"

namespace {

constexpr float kRadius = 0.1f;

int Columns(int n) { return int(std::ceil(std::sqrt(double(n)))); }
float HalfWidth(int n) { return Columns(n) * kRadius * 1.1f + 0.5f; }

struct Listener : pf::Component {
  int begins = 0;
  void OnCollisionEnter2D(const pf::Collision2D&) override { ++begins; }
};

struct EngineWorld {
  std::unique_ptr<pf::Engine> engine;
  explicit EngineWorld(int n) {
    pinfall::RegisterAllTypes();
    engine = std::make_unique<pf::Engine>(pf::EngineConfig{});
    float hw = HalfWidth(n);
    auto* box = engine->CreateObject("Box");
    auto* edge = box->AddComponent<pf::EdgeCollider2D>();
    edge->points = {{-hw, 100}, {-hw, 0}, {hw, 0}, {hw, 100}};
    edge->Rebuild();
    int cols = Columns(n);
    for (int i = 0; i < n; ++i) {
      auto* o = engine->CreateObject("Drop");
      o->SetPosition({-hw + 0.5f + (i % cols) * kRadius * 2.2f, kRadius + (i / cols) * kRadius * 2.2f, 0});
      auto* rb = o->AddComponent<pf::Rigidbody2D>();
      rb->allowSleep = false;
      B2BodyOf(*rb)->SetSleepingAllowed(false);
      auto* c = o->AddComponent<pf::CircleCollider2D>();
      c->radius = kRadius;
      c->Rebuild();
      o->AddComponent<Listener>();
    }
    engine->RunFor(3.0);  // settle
  }
};

struct BareWorld : b2ContactListener {
  b2World world{b2Vec2(0, -9.81f)};
  int begins = 0;
  void BeginContact(b2Contact*) override { ++begins; }
  explicit BareWorld(int n) {
    world.SetContactListener(this);
    float hw = HalfWidth(n);
    b2BodyDef bd;
    b2Body* ground = world.CreateBody(&bd);
    b2Vec2 pts[4] = {{-hw, 100}, {-hw, 0}, {hw, 0}, {hw, 100}};
    for (int i = 0; i < 3; ++i) {
      b2EdgeShape e;
      e.SetTwoSided(pts[i], pts[i + 1]);
      ground->CreateFixture(&e, 0);
    }
    int cols = Columns(n);
    for (int i = 0; i < n; ++i) {
      b2BodyDef d;
      d.type = b2_dynamicBody;
      d.allowSleep = false;
      d.angularDamping = 0.05f;
      d.position.Set(-hw + 0.5f + (i % cols) * kRadius * 2.2f, kRadius + (i / cols) * kRadius * 2.2f);
      b2Body* b = world.CreateBody(&d);
      b2CircleShape c;
      c.m_radius = kRadius;
      b2FixtureDef fd;
      fd.shape = &c;
      fd.density = 1;
      fd.friction = 0.4f;
      b->CreateFixture(&fd);
      b2MassData md;
      b->GetMassData(&md);
      md.I *= 1.0f / md.mass;
      md.mass = 1;
      b->SetMassData(&md);
    }
    for (int i = 0; i < 180; ++i) {
      world.SetContinuousPhysics(pf::NeedsContinuous(world, 1.0f / 60));
      world.Step(1.0f / 60, 8, 3);
    }
  }
};

void BM_EngineStep(benchmark::State& state) {
  EngineWorld w(int(state.range(0)));
  for (auto _ : state) w.engine->Step();
  state.counters["objects"] = double(w.engine->objectCount());
}

void BM_BareBox2DStep(benchmark::State& state) {
  BareWorld w(int(state.range(0)));
  // The engine's rule for continuous collision, so both sides do the same work.
  for (auto _ : state) {
    w.world.SetContinuousPhysics(pf::NeedsContinuous(w.world, 1.0f / 60));
    w.world.Step(1.0f / 60, 8, 3);
  }
}

// A fixed number of steps from the same start, so both worlds go through the
// same states (the pile is chaotic: unequal runs would compare different work).
// The ratio takes the fastest of several runs of each: on a shared machine
// the other programs only ever slow a run down, so the fastest is the
// closest to the work itself. (Run with
// --benchmark_enable_random_interleaving=true to mix the two kinds too.)
double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_EngineStep)->Arg(250)->Arg(1000)->Arg(4000)->Iterations(120)->Repetitions(5)
    ->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBox2DStep)->Arg(250)->Arg(1000)->Arg(4000)->Iterations(120)->Repetitions(5)
    ->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Prints engine / bare for each N after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (auto& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min") continue;
      std::string name = r.run_name.function_name + "/" + r.run_name.args;
      double t = r.GetAdjustedRealTime();
      std::string n = r.run_name.args;
      if (name.rfind("BM_EngineStep", 0) == 0) engine_[n] = t;
      else bare_[n] = t;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [n, e] : engine_)
      if (bare_.count(n))
        std::printf("N=%s: engine %.1f us, bare Box2D %.1f us (fastest of the runs), ratio %.3f\n", n.c_str(), e, bare_[n],
                    e / bare_[n]);
  }
 private:
  std::map<std::string, double> engine_, bare_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
