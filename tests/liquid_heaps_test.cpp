// Bodies close to one another in the liquid (a heap of coins, a raft of
// them, a coin on a chest) float or sink by density as lone bodies do, come
// to rest and sleep, wake together, and never gain energy from the water.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "liquid_support.h"
#include "platform/liquid/liquid_drop.h"
#include "platform/liquid/liquid_world.h"
#include "platform/physics/world_shapes.h"

namespace {

using mechtest::World;
using mechtest::BodyOf;
using mechtest::Fastest;
using mechtest::Poses;
using mechtest::Surface;

// Potential and kinetic energy of every drop and loose body.
double Energy(World& w) {
  const double g = 9.81;
  double e = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) {
    double r = d->worldRadius(), m = d->density * 3.14159265 * r * r;
    e += m * (g * d->gravityScale * d->position().y + 0.5 * double(d->velocity().Length() * d->velocity().Length()));
  }
  w.engine().ForEachObject([&](pf::GameObject& o) {
    pf::Rigidbody2D* rb = o.GetComponent<pf::Rigidbody2D>();
    if (!rb || o.destroyed()) return;
    pf::BodyState st = pf::ReadBodyState(*rb);
    e += st.mass * (g * rb->gravityScale * st.center.y + 0.5 * double(st.velocity.Length() * st.velocity.Length()));
  });
  return e;
}
std::vector<std::string> Named(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(std::string(prefix) + " " + std::to_string(i));
  return v;
}

}  // namespace

TEST(LiquidHeaps, FloatUpOrStayDownByDensityThenRestAsleep) {
  // Each floods bodies lying on the floor of a pool 3 wide with 300 drops
  // of water (density 2), 3 deep; coins are 1.3, chests 2.5, weights 6.2.
  struct Case {
    const char* file;
    std::vector<std::string> floating, sunk;
  } cases[] = {{"heap_flooded.json", Named("Coin", 6), {}},
               {"coin_on_chest.json", {"Coin 1"}, {"Chest"}},
               {"dense_heap.json", {}, {"Chest 1", "Chest 2", "Weight"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    World w(c.file);
    std::vector<float> from;
    for (const std::string& s : c.sunk) from.push_back(w.Find(s)->position().y);
    w.RunUntil(20);
    const float surface = Surface(w);
    ASSERT_GT(surface, 3.0f);
    for (const std::string& f : c.floating) {
      const float y = w.Find(f)->position().y;
      EXPECT_GT(y, surface - 0.1f) << f << " rose to the surface";
      EXPECT_LT(y, surface + 0.3f) << f << " and floats in it, not on it";
      EXPECT_FALSE(BodyOf(w, f)->IsAwake()) << f;
    }
    for (size_t i = 0; i < c.sunk.size(); ++i) {
      EXPECT_LT(w.Find(c.sunk[i])->position().y, from[i] + 0.05f) << c.sunk[i] << " stays down";
      EXPECT_FALSE(BodyOf(w, c.sunk[i])->IsAwake()) << c.sunk[i];
    }
    EXPECT_LT(Fastest(w), 0.01f) << "the pool lies still around them";
  }
}

TEST(LiquidHeaps, ARaftDroppedInFloatsAndNothingGainsEnergy) {
  // The raft falls 2.5 onto the still pool when its pin goes; a flooded
  // heap rises through the water. Neither may come back up anywhere near
  // where it fell from, nor lift the water: the energy of the drops and
  // bodies together never grows past what it was before.
  struct Case {
    const char* file;
    const char* script;
    int coins;
    double start;  // when the energy is first taken
  } cases[] = {{"raft_dropped.json", "at 6 swipe \"Pin 1\" left 0.3", 4, 6.0},
               {"raft_dropped.json", "at 6.5 swipe \"Pin 1\" left 0.3", 4, 6.5},  // it pumped the pool
               {"heap_flooded.json", "", 6, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    World w(c.file, c.script);
    w.RunUntil(c.start);
    const double e0 = Energy(w);
    const std::vector<std::string> coins = Named("Coin", c.coins);
    std::vector<float> from, low(coins.size(), 1e9f), bounce(coins.size(), -1e9f);
    for (const std::string& s : coins) from.push_back(w.Find(s)->position().y);
    double most = e0;
    while (w.engine().time() < 24) {
      w.engine().Step();
      most = std::max(most, Energy(w));
      for (size_t i = 0; i < coins.size(); ++i) {
        float y = w.Find(coins[i])->position().y;
        if (y < low[i]) low[i] = y, bounce[i] = y;
        bounce[i] = std::max(bounce[i], y);
      }
    }
    EXPECT_LT(most, e0 + 0.01 * std::abs(e0)) << "energy grew";
    const float surface = Surface(w);
    for (size_t i = 0; i < coins.size(); ++i) {
      SCOPED_TRACE(coins[i]);
      const float y = w.Find(coins[i])->position().y;
      EXPECT_GT(y, surface - 0.1f);
      EXPECT_LT(y, surface + 0.3f);
      if (from[i] > surface) {
        EXPECT_LT(bounce[i] - surface, 0.5f * (from[i] - surface)) << "thrown back up";
      }
      EXPECT_FALSE(BodyOf(w, coins[i])->IsAwake());
    }
  }
}

TEST(LiquidHeaps, AHeapAsleepWakesForADrainOrAPour) {
  // Two heaps of three coins float asleep, one in a tank held by a pin, one
  // in the pool below; pulling the pin drains the first and pours onto the
  // second. Both wake, go with the water and sleep again.
  World w("heaps_held.json", "at 16 swipe \"Pin 1\" left 0.3");
  const std::vector<std::string> up = Named("Up", 3), down = Named("Down", 3);
  std::vector<std::string> all = up;
  all.insert(all.end(), down.begin(), down.end());
  w.RunUntil(15.95);
  std::vector<float> before;
  for (const std::string& s : all) {
    EXPECT_FALSE(BodyOf(w, s)->IsAwake()) << s << " asleep before the pin goes";
    before.push_back(w.Find(s)->position().y);
  }
  std::vector<bool> woke(all.size(), false);
  while (w.engine().time() < 17.5) {
    w.engine().Step();
    for (size_t i = 0; i < all.size(); ++i) woke[i] = woke[i] || BodyOf(w, all[i])->IsAwake();
  }
  w.RunUntil(30);
  const float surface = Surface(w);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i]);
    EXPECT_TRUE(woke[i]);
    const float y = w.Find(all[i])->position().y;
    EXPECT_GT(std::abs(y - before[i]), 0.3f) << "it went with its water";
    EXPECT_GT(y, surface - 0.1f);
    EXPECT_LT(y, surface + 0.3f);
    EXPECT_FALSE(BodyOf(w, all[i])->IsAwake()) << "and sleeps again";
  }
}

TEST(LiquidHeaps, BodiesLandingOnAFilmOfWaterAreNotThrownBack) {
  // A chest with a coin on it falls 2, a heap of six coins 4, onto a film
  // of water one or two drops deep. Drops caught between a body and the
  // floor (or between two bodies) give way; they must not kick it back up.
  World w("squeeze.json");
  w.RunUntil(3);
  std::vector<std::string> bodies = Named("Heap", 6);
  bodies.insert(bodies.end(), {"Chest", "Coin 1"});
  for (const std::string& b : bodies) {
    pf::GameObject* o = w.Find(b);
    const bool heap = b.rfind("Heap", 0) == 0;
    o->SetPosition(o->position() + pf::Vec3{-30, heap ? 4.0f : 2.0f, 0});
    BodyOf(w, b)->SetVelocity({0, 0});
  }
  std::vector<float> from, fastest(bodies.size(), 0), low(bodies.size(), 1e9f), bounce(bodies.size(), -1e9f);
  for (const std::string& b : bodies) from.push_back(w.Find(b)->position().y);
  while (w.engine().time() < 8) {
    w.engine().Step();
    for (size_t i = 0; i < bodies.size(); ++i) {
      fastest[i] = std::max(fastest[i], pf::ReadBodyState(*BodyOf(w, bodies[i])).velocity.Length());
      const float y = w.Find(bodies[i])->position().y;
      if (y < low[i]) low[i] = y, bounce[i] = y;
      bounce[i] = std::max(bounce[i], y);
    }
  }
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(bodies[i]);
    EXPECT_LT(fastest[i], 10.0f) << "it falls at most 9 units a second";
    EXPECT_LT(bounce[i] - low[i], 0.25f * (from[i] - low[i])) << "thrown back up";
  }
}

TEST(LiquidHeaps, TwoBodiesLandingSideBySideInLavaAreNotThrownOut) {
  // Two bodies as heavy as goblins fall into a shallow pit of lava, the
  // second beside the first. Drops squeezed between them and the floor
  // come to lie almost on one spot; the liquid once threw such drops apart
  // at thousands of units a second, into the bodies. Neither body may go
  // faster than its free fall onto the floor, nor anything gain energy.
  World w("lava_pit.json");
  const char* names[] = {"Body A", "Body B"};
  float fall[2], fastest[2] = {0, 0};
  for (int i = 0; i < 2; ++i)  // a body stands 0.5 on the floor
    fall[i] = std::sqrt(2 * 9.81f * BodyOf(w, names[i])->gravityScale * (w.Find(names[i])->position().y - 0.5f));
  w.RunUntil(0.1);
  const double e0 = Energy(w);
  double most = e0;
  while (w.engine().time() < 8) {
    w.engine().Step();
    most = std::max(most, Energy(w));
    for (int i = 0; i < 2; ++i)
      fastest[i] = std::max(fastest[i], pf::ReadBodyState(*BodyOf(w, names[i])).velocity.Length());
  }
  for (int i = 0; i < 2; ++i) EXPECT_LT(fastest[i], fall[i]) << names[i];
  EXPECT_LT(most, e0 + 0.01 * std::abs(e0)) << "energy grew";
}

TEST(LiquidHeaps, TheSameRunTwiceIsBitIdentical) {
  auto run = [] {
    World w("heap_flooded.json");
    w.RunUntil(4);
    return Poses(w);
  };
  std::vector<float> a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}


TEST(LiquidHeaps, ARaftAgainstAWallComesToRest) {
  // Three coins float side by side against the wall of a pool 4.5 wide,
  // water on one side of them only: dropped onto it, or flooded on its
  // floor. The water beside them rose and fell with them, their level with
  // it, and they bobbed by about 0.05 for good. They settle and sleep.
  for (float from : {1.3f, 0.22f}) {
    SCOPED_TRACE(from);
    World w("raft_at_wall.json");
    const std::vector<std::string> coins = Named("Coin", 3);
    for (const std::string& c : coins) {
      pf::GameObject* o = w.Find(c);
      o->SetPosition({o->position().x, from, 0});
    }
    float lo = 1e9f, hi = -1e9f;
    while (w.engine().time() < 20) {
      w.engine().Step();
      if (w.engine().time() < 15) continue;
      lo = std::min(lo, w.Find("Coin 2")->position().y);
      hi = std::max(hi, w.Find("Coin 2")->position().y);
    }
    EXPECT_LT(hi - lo, 0.005f) << "still bobbing";
    for (const std::string& c : coins) EXPECT_FALSE(BodyOf(w, c)->IsAwake()) << c;
    EXPECT_LT(Fastest(w), 0.01f);
  }
}
