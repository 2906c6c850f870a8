// The liquid-particle package: the list of drops the renderer reads, the
// easing apart of new heaps, and how a pool of drops behaves (it settles,
// lies still, and leaks neither through pins nor through floors).
#include <algorithm>
#include <cmath>
#include <vector>
#include <sstream>
#include "mechanisms/pin_long.h"
#include "mechanisms_support.h"
#include "platform/backend/headless/simulator.h"
#include "platform/liquid/liquid_drop.h"

using mechtest::World;

namespace {

// Drop speeds, slowest first.
std::vector<float> DropSpeeds(World& w) {
  std::vector<float> v;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine()))
    v.push_back(d->velocity().Length());
  std::sort(v.begin(), v.end());
  return v;
}

// A pool lies still: nearly every drop is at rest; the odd drop settling
// into a gap may still move a little.
void ExpectStill(World& w) {
  auto v = DropSpeeds(w);
  ASSERT_FALSE(v.empty());
  EXPECT_LT(v[v.size() * 99 / 100], 0.05f) << "99th percentile speed";
  EXPECT_LT(v.back(), 0.3f) << "fastest drop";
}

struct Box {
  float x0, x1, y0, y1;
  bool Holds(pf::Vec2 p) const { return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1; }
};

int DropsOutside(World& w, const Box& b) {
  int n = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) n += !b.Holds(d->position());
  return n;
}

}  // namespace

TEST(MechanismsLiquidPackage, ListsDropsByKindForTheRenderer) {
  World w(R"({"name": "L", "children": [
    {"name": "W1", "instance": "templates/props/WaterDrop", "position": [-1, 0]},
    {"name": "W2", "instance": "templates/props/WaterDrop", "position": [1, 0]},
    {"name": "L1", "instance": "templates/props/LavaDrop", "position": [0, 2]},
    {"name": "Off", "instance": "templates/props/LavaDrop", "position": [3, 2], "active": false}]})");
  EXPECT_EQ(pf::LiquidDrops(w.engine()).size(), 3u);  // the inactive one never woke
  EXPECT_EQ(pf::CountLiquidDrops(w.engine(), pf::LiquidKind::Water), 2u);
  EXPECT_EQ(pf::CountLiquidDrops(w.engine(), pf::LiquidKind::Lava), 1u);
  auto lava = pf::SampleLiquid(w.engine(), pf::LiquidKind::Lava);
  ASSERT_EQ(lava.size(), 1u);
  EXPECT_EQ(lava[0].position, pf::Vec2(0, 2));
  EXPECT_FLOAT_EQ(lava[0].radius, 0.09f);
  w.level()->FindChild("Off")->SetActive(true);
  EXPECT_EQ(pf::SampleLiquid(w.engine(), pf::LiquidKind::Lava).size(), 2u);
  w.engine().Destroy(w.Find("W1"));
  w.Frames(1);
  EXPECT_EQ(pf::CountLiquidDrops(w.engine(), pf::LiquidKind::Water), 1u);
  auto water = pf::SampleLiquid(w.engine(), pf::LiquidKind::Water);
  ASSERT_EQ(water.size(), 1u);
  EXPECT_NEAR(water[0].position.x, 1.0f, 1e-5);
}

TEST(MechanismsLiquidPackage, EachEngineListsOnlyItsOwnDrops) {
  World a(R"({"name": "L", "children": [{"instance": "templates/props/WaterDrop"}]})");
  {
    World b(R"({"name": "L", "children": [{"instance": "templates/props/WaterDrop"}, {"instance": "templates/props/WaterDrop", "position": [1, 0]}]})");
    EXPECT_EQ(pf::LiquidDrops(b.engine()).size(), 2u);
  }
  EXPECT_EQ(pf::LiquidDrops(a.engine()).size(), 1u);
}

TEST(MechanismsLiquidPackage, NewHeapSpreadsWithoutCrossingWallsOrPins) {
  World w("tank_edge.json");
  w.Frames(1);
  const auto& drops = pf::LiquidDrops(w.engine());
  ASSERT_EQ(drops.size(), 300u);
  float worst = 0;
  for (size_t i = 0; i < drops.size(); ++i) {
    pf::Vec2 p = drops[i]->position();
    EXPECT_GT(p.x, 0.15f) << "a drop crossed the wall";
    EXPECT_GT(p.y, 2.02f) << "a drop crossed the pin";
    for (size_t j = i + 1; j < drops.size(); ++j) {
      float d = pf::Vec2::Distance(p, drops[j]->position());
      worst = std::max(worst, 1.0f - d / 0.18f);
    }
  }
  EXPECT_LT(worst, 0.25f);  // no pair is left deep inside one another
  w.RunUntil(3);
  for (pf::LiquidDrop* d : drops) EXPECT_GT(d->position().x, 0.15f);
}

TEST(MechanismsLiquidPackage, HeapPouredIntoAClosedBoxStaysInIt) {
  // A box 0.8 wide and 2 tall inside, closed on all four sides, nearly
  // filled by one pour: the heap has nowhere to spread but inside.
  World w(R"({"name": "L", "children": [
    {"name": "Bottom", "layer": "Static", "position": [0, -1.1], "colliders": [{"shape": "box", "size": [1.2, 0.2]}]},
    {"name": "Top", "layer": "Static", "position": [0, 1.1], "colliders": [{"shape": "box", "size": [1.2, 0.2]}]},
    {"name": "Left", "layer": "Static", "position": [-0.5, 0], "colliders": [{"shape": "box", "size": [0.2, 2.4]}]},
    {"name": "Right", "layer": "Static", "position": [0.5, 0], "colliders": [{"shape": "box", "size": [0.2, 2.4]}]},
    {"name": "Spawner", "instance": "templates/mechanisms/WaterSpawner", "position": [0, 0.3],
     "components": [{"type": "Water2DSpawner", "sizeOfLiquid": 45}]}]})");
  const Box inside{-0.4f, 0.4f, -1.0f, 1.0f};
  int outside = 0;
  while (w.engine().time() < 3) {
    w.engine().Step();
    outside = std::max(outside, DropsOutside(w, inside));
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(pf::LiquidDrops(w.engine()).size(), 45u);
}

TEST(MechanismsLiquidPackage, PoolSettlesHeldByAPinThenFlowsDownWithoutLeaking) {
  // The pour settles in about 4 s; the pin goes 4 s later.
  World w("pool.json", "at 8 swipe \"Pin 1\" left 0.3");
  const Box tank{-3.0f, 3.0f, -6.0f, 6.5f};
  const Box above{-3.0f, 3.0f, 0.12f, 6.5f};  // above the pin's bar
  float worstEarly = 0;
  while (w.engine().time() < 7.9) {
    w.engine().Step();
    worstEarly = std::max(worstEarly, float(DropsOutside(w, above)));
  }
  EXPECT_EQ(worstEarly, 0) << "drops leaked past the pin";
  ExpectStill(w);
  int outside = 0;
  while (w.engine().time() < 16) {
    w.engine().Step();
    outside = std::max(outside, DropsOutside(w, tank));
  }
  EXPECT_EQ(outside, 0) << "drops leaked out of the tank";
  EXPECT_EQ(pf::LiquidDrops(w.engine()).size(), 300u);
  int below = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) below += d->position().y < 0;
  EXPECT_EQ(below, 300);
  ExpectStill(w);
}

TEST(MechanismsLiquidPackage, HeavyLevelInTheSimulator) {
  // The benchmark's level, played by the headless simulator from a script:
  // the water pin at 1 s, the coin pin at 3 s.
  pinfall::RegisterAllTypes();
  pf::SimOptions o;
  o.contentDir = PINFALL_CONTENT_DIR;
  o.levelFile = mechtest::FixturePath("heavy.json");
  o.bare = true;
  o.timeLimit = 6;
  o.scriptPath = mechtest::FixturePath("heavy.script");
  o.snapshots = {0.5, 5.5};
  o.snapshotOf = {"Pin 1", "Pin 2", "Water", "Magma", "Coin", "Rock"};
  std::ostringstream out;
  pf::SimResult r = pf::RunSimulation(o, out);
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::istringstream in(out.str());
  std::string line;
  int pinSounds = 0, rockSounds = 0, problems = 0;
  std::vector<pf::Json> shots;
  while (std::getline(in, line)) {
    pf::Json e = pf::Json::parse(line);
    std::string ev = e.value("ev", "");
    if (ev == "sound") (e.value("clip", "") == "pin" ? pinSounds : rockSounds) += 1;
    if (ev == "script" || ev == "error") ++problems;
    if (ev == "snapshot") shots.push_back(e["objects"]);
  }
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(pinSounds, 2);
  EXPECT_GE(rockSounds, 1);
  ASSERT_EQ(shots.size(), 2u);
  auto count = [](const pf::Json& objs, const std::string& tag) {
    int n = 0;
    for (auto& o : objs) n += o["tag"] == tag;
    return n;
  };
  EXPECT_EQ(count(shots[0], "Water"), 250);
  EXPECT_EQ(count(shots[0], "Magma"), 200);
  EXPECT_EQ(count(shots[0], "Coin"), 20);
  EXPECT_LT(count(shots[1], "Magma"), 20);     // the pool has hardened
  EXPECT_GT(count(shots[1], "Rock"), 180);     // into rock pieces (and the two rocks)
  for (auto& shot : shots)
    for (auto& obj : shot) {
      if (obj["tag"] == "Pin") continue;
      EXPECT_EQ(obj["position"][2], 0) << obj["name"];  // drops, rocks and coins on z = 0
    }
  for (auto& obj : shots[1])
    if (obj["name"] == "Pin 1") {
      EXPECT_EQ(obj["components"]["PinLong"]["speed"], 0);
      EXPECT_EQ(obj["components"]["PinLong"]["isMoving"], true);
    }
}
