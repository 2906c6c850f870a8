// The particle liquid: pools held by pins and poured without leaking, a
// still pool at rest, bodies floating or sinking, contacts reported to both
// sides once per touch (so lava kills the hero and meets water as rock), the
// layer switches, and a run that repeats bit for bit.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "characters_harness.h"
#include "liquid_support.h"
#include "platform/liquid/liquid_drop.h"
#include "platform/liquid/liquid_world.h"

namespace {

using mechtest::World;
using mechtest::BodyOf;
using mechtest::Fastest;
using mechtest::Poses;
using mechtest::Surface;

// Both paths are pasted into level JSON by the helpers below, and kWater is also loaded directly
// with LoadTemplate.
const char* kWater = "templates/props/WaterDrop";
const char* kLava = "templates/props/LavaDrop";

// Builds the JSON of one spawner whose component overrides choose the drop template and the number
// of drops. Strings go in unescaped, so a name must hold no quote or backslash.
std::string Spawner(const std::string& name, const char* drop, float x, float y, int n) {
  return R"({"name": ")" + name + R"(", "instance": "templates/mechanisms/WaterSpawner", "position": [)" +
         std::to_string(x) + ", " + std::to_string(y) +
         R"(], "components": [{"type": "Water2DSpawner", "DropObject": {"template": ")" + drop +
         R"("}, "sizeOfLiquid": )" + std::to_string(n) + "}]}";
}
// x and y are the box's centre, w and h its full size: a floor at y -0.25 and 0.5 high has its top
// at 0. The layer matters to the layer switch test, which builds a cup on "Hero".
std::string Wall(const std::string& name, float x, float y, float w, float h, const std::string& layer = "Static") {
  return R"({"name": ")" + name + R"(", "tag": "Ground", "layer": ")" + layer + R"(", "position": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "colliders": [{"shape": "box", "size": [)" +
         std::to_string(w) + ", " + std::to_string(h) + "]}]}";
}
// Joins ready-made JSON objects, putting a comma before all but the first; an empty list still
// gives a valid level.
std::string Level(const std::vector<std::string>& children) {
  std::string s = R"({"name": "L", "children": [)";
  for (size_t i = 0; i < children.size(); ++i) s += (i ? ", " : "") + children[i];
  return s + "]}";
}

struct Area {
  float x0, x1, y0, y1;
  // The bounds are strict, so a centre exactly on an edge counts as outside, and so does a
  // position that is not a number, since its comparisons all fail.
  bool Holds(pf::Vec2 p) const { return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1; }
};
// Judges drops by their centres alone: one may overlap an edge by its radius of 0.09 and still be
// inside.
int Outside(World& w, const Area& a) {
  int n = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) n += !a.Holds(d->position());
  return n;
}

// A tank whose walls stop 0.1 above a pin's bar (0.24 thick, top at 0.12),
// inside a bigger tank that takes the pour.
std::string HeldPool() {
  // The tank walls span y 0.22 to 4.0 (2.11 plus or minus 1.89), so the 0.1 gap above the bar is
  // too narrow for a drop 0.18 across. The Area bounds in the pouring test come from these
  // numbers; change them together.
  return Level({Wall("Floor", 0, -4, 5, 0.5), Wall("OuterL", -2.5, 0, 0.5, 9), Wall("OuterR", 2.5, 0, 0.5, 9),
                Wall("TankL", -1.25, 2.11f, 0.2f, 3.78f), Wall("TankR", 1.25, 2.11f, 0.2f, 3.78f),
                R"({"name": "Pin 1", "instance": "templates/mechanisms/Pin", "position": [0.2, 0], "scale": [4.4, 1]})",
                Spawner("Water", kWater, 0, 1.6f, 200)});
}

}  // namespace

TEST(LiquidSolver, DropsAreParticlesWithTheirVelocity) {
  World w(Level({Spawner("Water", kWater, 0, 2, 3)}));
  w.Frames(1);
  const auto& drops = pf::LiquidDrops(w.engine());
  ASSERT_EQ(drops.size(), 3u);
  for (pf::LiquidDrop* d : drops) {
    EXPECT_TRUE(d->isParticle());
    // The solver moves the drops itself, so they carry no rigidbody; code that looks for one will
    // not find drops.
    EXPECT_EQ(d->gameObject().GetComponent<pf::Rigidbody2D>(), nullptr);
    EXPECT_FLOAT_EQ(d->worldRadius(), 0.09f);
    EXPECT_EQ(d->gameObject().position().z, 0);
  }
  // The spawner's starting velocity, then gravity; the drops pull on one
  // another, but their momentum stays.
  pf::Vec2 mean;
  // Averaging cancels the pulls between drops of equal mass, leaving the motion they share. The
  // divisor must match the 3 drops spawned above.
  for (pf::LiquidDrop* d : drops) mean += d->velocity() / 3.0f;
  EXPECT_NEAR(mean.x, 1.0f, 0.01f);
  // One frame of gravity adds 9.81 / 60 = 0.1635 to the downward speed, so about -1.96 is
  // expected.
  EXPECT_NEAR(mean.y, -1.8f - 9.81f / 60, 0.05f);
}

TEST(LiquidSolver, PinHoldsAPoolAtRestThenPoursWithoutLeaking) {
  // The spawner's heap settles in about 4 s and is checked 4 s later; the
  // pin goes at 8 s, and the poured pool is checked 8 s after that.
  World w(HeldPool(), "at 8 swipe \"Pin 1\" left 0.3");
  // The tank's inner faces lie at 1.25 - 0.1 = 1.15 either side, its bottom is the top of the
  // pin's bar and its top the end of the walls.
  const Area tank{-1.15f, 1.15f, 0.12f, 4.0f};
  int leaked = 0;
  // Stops just short of the swipe at 8. Keeping the worst count of any step catches a drop that
  // slips out and comes back before the end.
  while (w.engine().time() < 7.95) {
    w.engine().Step();
    leaked = std::max(leaked, Outside(w, tank));
  }
  EXPECT_EQ(leaked, 0) << "drops got past the pin or under the tank walls";
  EXPECT_LT(Fastest(w), 0.01f) << "a held pool lies still";

  // Inner faces of the outer tank: 2.5 - 0.25 = 2.25 at the sides, and the floor's top at -4 +
  // 0.25 = -3.75.
  const Area outer{-2.25f, 2.25f, -3.75f, 4.5f};
  int out = 0;
  while (w.engine().time() < 16) {
    w.engine().Step();
    out = std::max(out, Outside(w, outer));
  }
  EXPECT_EQ(out, 0) << "drops left the outer tank";
  // Outside sees only drops still listed, so a drop that vanished would pass the check above; the
  // total rules that out.
  EXPECT_EQ(pf::LiquidDrops(w.engine()).size(), 200u);
  int below = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) below += d->position().y < 0;
  EXPECT_EQ(below, 200);
  EXPECT_LT(Fastest(w), 0.01f) << "the poured pool lies still";
}

TEST(LiquidSolver, NothingPassesAGapNarrowerThanADrop) {
  // A floor with a slot 0.15 wide (a drop is 0.18 across) under a pool.
  World w(Level({Wall("FloorL", -1.325f, 0, 2.5f, 0.3f), Wall("FloorR", 1.325f, 0, 2.5f, 0.3f),
                 Wall("WallL", -2.5f, 2, 0.3f, 4), Wall("WallR", 2.5f, 2, 0.3f, 4), Spawner("Water", kWater, 0, 1.5f, 250)}));
  int fell = 0;
  while (w.engine().time() < 5) {
    w.engine().Step();
    for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) {
      // Adds a drop again on every step it spends below the floor, whose underside is at -0.15, so
      // only zero has a meaning here.
      fell += d->position().y < -0.2f;
    }
  }
  EXPECT_EQ(fell, 0);
}

TEST(LiquidSolver, LightBodiesFloatAndHeavyOnesSink) {
  // (Not a rock: water that touches rock is gone.)
  World w(Level({Wall("Floor", 0, -0.25f, 3.5f, 0.5f), Wall("WallL", -1.75f, 2, 0.5f, 5), Wall("WallR", 1.75f, 2, 0.5f, 5),
                 Spawner("Water", kWater, 0, 1, 300),
                 R"({"name": "Coin", "instance": "templates/characters/Coin", "position": [-0.7, 3.5]})",
                 R"({"name": "Weight", "instance": "templates/props/Weight", "position": [0.7, 3.8]})"}));
  w.RunUntil(7);
  std::vector<float> ys;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) ys.push_back(d->position().y);
  std::sort(ys.begin(), ys.end());
  // The 95th percentile leaves out stray drops riding high: with 300 drops it is index 285 of the
  // sorted heights.
  float surface = ys[ys.size() * 95 / 100];
  float coin = w.Find("Coin")->position().y, weight = w.Find("Weight")->position().y;
  EXPECT_GT(coin, surface - 0.35f) << "the coin floats";
  EXPECT_LT(weight, 1.0f) << "the weight sinks to the floor";
  // Makes sure there is real depth. In a shallow puddle a coin lying on the floor would also be
  // within 0.35 of the surface.
  EXPECT_GT(surface, 1.2f);
}

namespace {

// A pool 3 wide; `drops` of water poured in from a spawner 1.6 up.
std::string Pool(int drops, const std::vector<std::string>& more) {
  // The floor's top is at y 0, so a body's y is its height above the floor, and the walls' inner
  // faces are at 1.75 - 0.25 = 1.5 either side.
  std::vector<std::string> parts = {Wall("Floor", 0, -0.25f, 3.5f, 0.5f), Wall("WallL", -1.75f, 2, 0.5f, 5),
                                    Wall("WallR", 1.75f, 2, 0.5f, 5), Spawner("Water", kWater, -0.4f, 1.6f, drops)};
  parts.insert(parts.end(), more.begin(), more.end());
  return Level(parts);
}
std::string Body(const std::string& name, const std::string& instance, float x, float y) {
  return R"({"name": ")" + name + R"(", "instance": ")" + instance + R"(", "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) + "]}";
}

}  // namespace

TEST(LiquidSolver, FloodedBodiesFloatUpOrStayDownByDensityAndComeToRest) {
  // A body lying on the floor of an empty pool when 300 drops of water
  // (density 2) pour in over it, 3 deep.
  struct Case {
    const char* instance;
    // Both the starting height and the mark a sinking body is held to: a chest put at 0.42 must
    // end below 0.47.
    float y;
    bool floats;
  } cases[] = {{"templates/characters/Coin", 0.25f, true},    // 1.3
               {"templates/characters/Chest", 0.42f, false},  // 2.5
               {"templates/props/Weight", 0.47f, false}};     // 6.2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    World w(Pool(300, {Body("Body", c.instance, 0.8f, c.y)}));
    w.RunUntil(12);
    const float surface = Surface(w), y = w.Find("Body")->position().y;
    // Without this depth, floating and lying on the floor could not be told apart, so the test
    // stops here if the pool is too shallow.
    ASSERT_GT(surface, 3.0f);
    if (c.floats) {
      EXPECT_GT(y, surface - 0.1f) << "it rose to the surface";
      EXPECT_LT(y, surface + 0.3f) << "and floats in it, not on it";
    } else {
      EXPECT_LT(y, c.y + 0.05f) << "it stays on the floor";
    }
    EXPECT_FALSE(BodyOf(w, "Body")->IsAwake()) << "at rest in a pool at rest, it sleeps";
    EXPECT_LT(Fastest(w), 0.01f) << "the pool lies still around it";
  }
}

TEST(LiquidSolver, BodiesDroppedIntoAPoolNeverComeBackUpHigherThanTheyFell) {
  // Dropped from above the settled pool (surface about 3.2); the liquid may
  // throw it back up a little, never near where it fell from.
  struct Case {
    const char* instance;
    float from;
  } cases[] = {{"templates/characters/Coin", 4.2f}, {"templates/characters/Coin", 7.5f},
               {"templates/props/Weight", 4.5f}, {"templates/props/Weight", 7.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instance) + " from " + std::to_string(c.from));
    World w(Pool(300, {Body("Body", c.instance, 0, 20)}));
    pf::GameObject* body = w.Find("Body");
    w.RunUntil(6);
    // The body has been in the world since the start, at 20, while the pool settled. Setting its
    // place and zeroing its velocity makes the measured fall begin at rest from c.from.
    body->SetPosition({0, c.from, 0});
    BodyOf(w, "Body")->SetVelocity({0, 0});
    const float surface = Surface(w);
    float low = 1e9f, bounce = -1e9f;
    while (w.engine().time() < 14) {
      w.engine().Step();
      float y = body->position().y;
      // Each new low restarts the bounce, so it ends as the highest point reached after the lowest
      // one. Heights 4.2, 2.9, 3.3, 3.1 give low 2.9 and bounce 3.3, and the drop height itself is
      // not counted.
      if (y < low) low = y, bounce = y;
      bounce = std::max(bounce, y);
    }
    EXPECT_LT(low, surface) << "it went in";
    // The limit is half the drop height above the surface: with the surface at 3.2, a fall from
    // 4.2 may come back to 3.7 at most.
    EXPECT_LT(bounce - surface, 0.5f * (c.from - surface)) << "thrown back up from " << low;
    EXPECT_FALSE(BodyOf(w, "Body")->IsAwake());
  }
}

TEST(LiquidSolver, ABodyAsleepInAPoolWakesForAPourOrForLosingItsWater) {
  // A coin floats asleep in a pool while drops rest all around it; then
  // the pin goes: either the pool it floats in drains (the tank held by the
  // pin), or that tank pours onto the pool below where it floats.
  struct Case {
    const char* name;
    // Extra children for HeldPool. The first case sets the coin inside the tank; the second pours
    // 80 + 80 drops on the outer floor and sets the coin 0.25 above that floor's top at -3.75.
    std::vector<std::string> parts;
  } cases[] = {{"drained", {Body("Coin", "templates/characters/Coin", 0.6f, 0.4f)}},
               {"poured onto", {Spawner("Low1", kWater, -1.2f, -3.0f, 80), Spawner("Low2", kWater, 1.2f, -3.0f, 80),
                                Body("Coin", "templates/characters/Coin", 1.8f, -3.5f)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // HeldPool returns text, so it is parsed to append the case's parts to its children and then
    // written out again for World.
    pf::Json level = pf::Json::parse(HeldPool());
    for (const std::string& part : c.parts) level["children"].push_back(pf::Json::parse(part));
    World w(level.dump(), "at 10 swipe \"Pin 1\" left 0.3");
    pf::Rigidbody2D* coin = BodyOf(w, "Coin");
    double asleepSince = -1;
    while (w.engine().time() < 9.95) {
      w.engine().Step();
      // Any waking step clears the mark, so after the loop it holds the start of the current
      // unbroken sleep, or -1 if the coin is awake.
      if (coin->IsAwake()) asleepSince = -1;
      else if (asleepSince < 0) asleepSince = w.engine().time();
    }
    ASSERT_GE(asleepSince, 0) << "asleep before the pin goes";
    // Sleep begun before 9.0 and unbroken to about 9.95 has lasted nearly a second, so a brief
    // doze does not pass.
    EXPECT_LT(asleepSince, 9.0) << "and stays asleep with drops nudging it";
    const float before = w.Find("Coin")->position().y;
    bool woke = false;
    while (w.engine().time() < 11.5) {
      w.engine().Step();
      // Latches, because the coin may wake and fall asleep again before the loop ends.
      woke = woke || coin->IsAwake();
    }
    EXPECT_TRUE(woke);
    w.RunUntil(21);
    const float after = w.Find("Coin")->position().y, surface = Surface(w);
    // The absolute difference serves both cases, as the drained coin goes down and the other is
    // lifted by the pour.
    EXPECT_GT(std::abs(after - before), 0.5f) << "it went with its water";
    EXPECT_GT(after, surface - 0.1f);
    EXPECT_LT(after, surface + 0.3f);
    EXPECT_FALSE(coin->IsAwake()) << "and sleeps again";
  }
}

TEST(LiquidSolver, WaterOnLavaMakesRockAndSmoke) {
  World w(Level({R"({"name": "Sound", "components": [{"type": "AudioSource"},
                   {"type": "SoundManager", "EffectsSource": {"ref": "Sound"}, "_rock": "rock"}]})",
                 Wall("Floor", 0, -0.25f, 4, 0.5f), Wall("WallL", -2, 2, 0.5f, 5), Wall("WallR", 2, 2, 0.5f, 5),
                 Spawner("Lava", kLava, 0, 0.6f, 120), Spawner("Water", kWater, 0, 3.5f, 60)}));
  w.RunUntil(5);
  int rock = w.CountNamed("RockPiece"), lava = int(pf::CountLiquidDrops(w.engine(), pf::LiquidKind::Lava));
  EXPECT_GT(rock, 20);
  // Each hardened drop trades one lava for one rock, so 30 rocks must leave 90 lava. A drop that
  // made two rocks, or vanished without one, would break the sum.
  EXPECT_EQ(rock + lava, 120) << "each lava drop hardened once at most";
  EXPECT_GE(w.Sounds("rock"), 1);
  EXPECT_LT(pf::CountLiquidDrops(w.engine(), pf::LiquidKind::Water), 60u);
}

namespace {
// Logs each collision start it is sent. The two lists grow together, so one index names the same
// touch in both.
struct Touches : pf::Component {
  std::vector<std::string> others;
  std::vector<bool> withCollider;
  void OnCollisionEnter2D(const pf::Collision2D& c) override {
    others.push_back(c.gameObject ? c.gameObject->name() : "");
    withCollider.push_back(c.collider != nullptr);
  }
};
}  // namespace

TEST(LiquidSolver, FirstContactsReachBothSidesOncePerTouch) {
  World w(Level({Wall("Floor", 0, -0.25f, 4, 0.5f)}));
  // Attached before any drop exists, so the floor's log misses no first touch.
  auto* floor = w.Find("Floor")->AddComponent<Touches>();
  std::string err;
  pf::Template drop = w.engine().LoadTemplate(kWater, &err);
  ASSERT_TRUE(drop) << err;
  std::vector<Touches*> drops;
  for (int i = 0; i < 10; ++i) {
    // The drops start 0.3 apart, from -1.5 to 1.2, wider than their 0.18 width, so they fall side
    // by side and land on the floor rather than on one another.
    pf::GameObject* d = w.engine().Instantiate(drop, {-1.5f + 0.3f * float(i), 0.5f, 0}, 0, nullptr);
    d->SetName("Drop " + std::to_string(i));
    drops.push_back(d->AddComponent<Touches>());
  }
  w.RunUntil(3);
  // By 3 s the drops have rested through many steps; a contact reported on every step would give
  // far more than 10. Stopping here on a mismatch also keeps the indexing below in range.
  ASSERT_EQ(floor->others.size(), 10u) << "each resting drop touched the floor once";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(floor->others[size_t(i)], "Drop " + std::to_string(i)) << "in the drops' order";
    // A drop has no collider to hand over, so the floor gets a null one, while each drop does
    // receive the floor's. Handlers must allow for null.
    EXPECT_FALSE(floor->withCollider[size_t(i)]);
    ASSERT_EQ(drops[size_t(i)]->others.size(), 1u);
    EXPECT_EQ(drops[size_t(i)]->others[0], "Floor");
    EXPECT_TRUE(drops[size_t(i)]->withCollider[0]);
  }
}

TEST(LiquidSolver, LayerSwitchesApplyToDrops) {
  // A cup on "Hero" holding lava and one on "Static" holding water:
  // switching a pair off lets those drops fall through at once, as bodies
  // would.
  World w(Level({Wall("HeroCup", -1.5f, 0, 2, 0.3f, "Hero"), Wall("HeroCupL", -2.4f, 0.5f, 0.2f, 1, "Hero"),
                 Wall("HeroCupR", -0.6f, 0.5f, 0.2f, 1, "Hero"), Wall("Cup", 1.5f, 0, 2, 0.3f),
                 Wall("CupL", 0.6f, 0.5f, 0.2f, 1), Wall("CupR", 2.4f, 0.5f, 0.2f, 1), Wall("Floor", 0, -3, 6, 0.3f),
                 Spawner("Lava", kLava, -1.5f, 0.6f, 20), Spawner("Water", kWater, 1.5f, 0.6f, 20)}));
  auto& ph = w.engine().physics();
  w.RunUntil(2);
  // Counts drops of one kind whose centres are under y 0, the middle of the cups' bases, which
  // means they have fallen through.
  auto below = [&](pf::LiquidKind k) {
    int n = 0;
    for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) n += d->kind == k && d->position().y < 0;
    return n;
  };
  EXPECT_EQ(below(pf::LiquidKind::Lava), 0);
  // Only this pair is switched off: the lava leaves its cup but still lands on the "Static" floor
  // at -3, and the water's cup keeps holding.
  ph.IgnoreLayerCollision("Hero", "Lava");
  w.RunUntil(4);
  EXPECT_EQ(below(pf::LiquidKind::Lava), 20);
  EXPECT_EQ(below(pf::LiquidKind::Water), 0);
  ph.IgnoreLayerCollision("Hero", "Lava", false);  // the switches outlive a scene: put it back
}

TEST(LiquidSolver, LavaDropKillsTheHeroThroughItsContact) {
  chartest::World w;
  pf::Json lv = chartest::Fixture("stage");
  chartest::Add(lv, chartest::Instance("Hero", "Hero", 0, -5));
  // A single drop placed 1.5 above the hero, with no spawner, so the death can come only from that
  // one contact.
  chartest::Add(lv, pf::Json{{"name", "Drip"}, {"instance", kLava}, {"position", {0, -3.5}}});
  w.Round(lv, pinfall::LevelManager::LEVEL_TYPE::COIN);
  w.RunUntil(1.5);
  pinfall::Hero* h = w.hero();
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->isDied);
  EXPECT_EQ(w.engine.outcome(), "lost");
  // After the death the pair is found switched off, and the switch outlives the scene, so the next
  // line turns it back on for later tests.
  EXPECT_TRUE(w.engine.physics().GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Lava")));
  w.engine.physics().IgnoreLayerCollision("Hero", "Lava", false);
}

TEST(LiquidSolver, TheSameRunTwiceIsBitIdentical) {
  // Each call builds its own World, so the second run starts afresh from the same level.
  auto run = [] {
    World w(Level({Wall("Floor", 0, -0.25f, 4, 0.5f), Wall("WallL", -2, 2, 0.5f, 5), Wall("WallR", 2, 2, 0.5f, 5),
                   Spawner("Lava", kLava, -0.5f, 0.6f, 80), Spawner("Water", kWater, 0.5f, 3.0f, 80),
                   R"({"name": "Coin", "instance": "templates/characters/Coin", "position": [1, 4]})"}));
    w.RunUntil(3);
    return Poses(w);
  };
  std::vector<float> a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as different. The
  // size check above must come first, since this reads a.size() floats from both.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}
