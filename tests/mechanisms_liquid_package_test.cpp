// The liquid-particle package: the list of drops the renderer reads, the
// easing apart of new heaps, and how a pool of drops behaves (it settles,
// lies still, and leaks neither through pins nor through floors).
#include <algorithm>
#include <cmath>
#include "mechanisms/pin_long.h"
#include "mechanisms_support.h"
#include "platform/liquid/liquid_drop.h"

using mechtest::World;

namespace {

float MaxDropSpeed(World& w) {
  float v = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine()))
    if (auto* rb = d->gameObject().GetComponent<pf::Rigidbody2D>()) v = std::max(v, rb->velocity().Length());
  return v;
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

TEST(MechanismsLiquidPackage, PoolSettlesHeldByAPinThenFlowsDownWithoutLeaking) {
  World w("pool.json", "at 4 swipe \"Pin 1\" left 0.3");
  const Box tank{-3.0f, 3.0f, -6.0f, 6.5f};
  const Box above{-3.0f, 3.0f, 0.12f, 6.5f};  // above the pin's bar
  float worstEarly = 0;
  while (w.engine().time() < 3.9) {
    w.engine().Step();
    worstEarly = std::max(worstEarly, float(DropsOutside(w, above)));
  }
  EXPECT_EQ(worstEarly, 0) << "drops leaked past the pin";
  EXPECT_LT(MaxDropSpeed(w), 0.05f);
  int outside = 0;
  while (w.engine().time() < 10) {
    w.engine().Step();
    outside = std::max(outside, DropsOutside(w, tank));
  }
  EXPECT_EQ(outside, 0) << "drops leaked out of the tank";
  EXPECT_EQ(pf::LiquidDrops(w.engine()).size(), 300u);
  int below = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) below += d->position().y < 0;
  EXPECT_EQ(below, 300);
  EXPECT_LT(MaxDropSpeed(w), 0.05f);
}
