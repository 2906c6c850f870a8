// Water, lava and rock: what one contact between drops leaves behind, and
// the spawners of drops and coins.
#include <cmath>
#include <map>
#include "mechanisms/goal_spawner.h"
#include "mechanisms/magma.h"
#include "mechanisms/water2d_spawner.h"
#include "mechanisms_support.h"
#include "platform/liquid/liquid_drop.h"

using mechtest::World;

namespace {

// A floor at y = -0.5 (top), a sound manager, and the given objects. Drops
// have a radius of 0.09; a drop resting on the floor has its centre at -0.41.
std::string Level(const std::string& objects) {
  return R"({"name": "L", "children": [
    {"name": "Floor", "tag": "Ground", "layer": "Static", "position": [0, -1], "colliders": [{"shape": "box", "size": [8, 1]}]},
    {"name": "Sound", "components": [{"type": "AudioSource"},
      {"type": "SoundManager", "EffectsSource": {"ref": "Sound"}, "_pin": "pin", "_rock": "rock"}]})" +
         (objects.empty() ? "" : ",\n" + objects) + "]}";
}
// Returns a bare JSON object with no comma after it, so callers must join several drops with ","
// themselves. The kind is the file name of a template under templates/props.
std::string Drop(const char* kind, float x, float y) {
  return std::string(R"({"instance": "templates/props/)") + kind + R"(", "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) + "]}";
}

// The cases below fill this by position, so the order of the fields matters: {1, 2, 1, 0, 0} means
// one rock piece, two smoke puffs, one rock sound, and no water or lava left.
struct Outcome {
  int rocks, smokes, rockSounds, water, lava;
};

// Runs the world on to time t, counted from its start and not from the call, and only then takes
// the counts. Smoke that has already faded by t is therefore not in the result.
Outcome After(World& w, double t) {
  w.RunUntil(t);
  return {w.CountNamed("RockPiece"), w.CountNamed("Smoke"), w.Sounds("rock"), w.CountNamed("WaterDrop"),
          w.CountNamed("LavaDrop")};
}

// Uses EXPECT and not ASSERT, so one wrong count still lets the other four be reported and the
// caller's loop go on to its next case.
void ExpectOutcome(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.rocks, want.rocks) << "rock pieces";
  EXPECT_EQ(got.smokes, want.smokes) << "smoke puffs";
  EXPECT_EQ(got.rockSounds, want.rockSounds) << "rock sounds";
  EXPECT_EQ(got.water, want.water) << "water drops";
  EXPECT_EQ(got.lava, want.lava) << "lava drops";
}

}  // namespace

TEST(MechanismsLiquid, ContactsBetweenWaterLavaAndRock) {
  // Each level starts with its drops just overlapping, so the contacts begin
  // in the first physics step.
  const std::string rock = R"({"name": "Boulder", "instance": "templates/props/Rock", "position": [0, 0]})";
  // Has the tag and the radius of a water drop but no components. It separates what the lava does
  // on seeing the tag (harden, with a sound) from what the water's own behaviour adds: the wanted
  // outcome has no smoke.
  const std::string fakeWater = R"({"name": "FakeWater", "tag": "Water", "position": [0, -0.25],
      "body": {"type": "dynamic"}, "colliders": [{"shape": "circle", "radius": 0.09}]})";
  // Two drops touch when their centres are less than 0.18 apart. Centres at -0.41 and -0.25 are
  // 0.16 apart, so they overlap at once; the side drops at x = -0.16 and 0.16 each overlap the
  // lava between them but, being 0.32 apart, not each other. The placed rock is called "Boulder",
  // so it is not counted as a "RockPiece".
  struct Case { const char* what; std::string objects; Outcome want; } cases[] = {
      {"water on lava", Drop("LavaDrop", 0, -0.41) + "," + Drop("WaterDrop", 0, -0.25), {1, 1, 1, 0, 0}},
      {"lava under water, created the other way round", Drop("WaterDrop", 0, -0.25) + "," + Drop("LavaDrop", 0, -0.41),
       {1, 1, 1, 0, 0}},
      {"two water drops on one lava drop in one step",
       Drop("LavaDrop", 0, -0.41) + "," + Drop("WaterDrop", -0.16f, -0.41f) + "," + Drop("WaterDrop", 0.16f, -0.41f),
       {1, 2, 1, 0, 0}},
      {"lava on a placed rock", rock + "," + Drop("LavaDrop", 0, 0.55f), {1, 0, 0, 0, 0}},
      {"water on a placed rock", rock + "," + Drop("WaterDrop", 0, 0.55f), {0, 0, 0, 0, 0}},
      {"water tag without the water behaviour", Drop("LavaDrop", 0, -0.41) + "," + fakeWater, {1, 0, 1, 0, 0}},
      {"water falling on a rock piece just made from lava",
       Drop("LavaDrop", 0, -0.41) + "," + Drop("WaterDrop", 0, -0.25) + "," + Drop("WaterDrop", 0, 0.4f),
       {1, 1, 1, 0, 0}},
  };
  // Each case gets a world of its own, so no drops, sounds or smoke carry over from the one
  // before.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w(Level(c.objects));
    ExpectOutcome(After(w, 1.5), c.want);
    // The case is recognised by the name in its level text. A placed rock must outlive the
    // contact, whether lava hardens on it or water vanishes on it.
    if (c.objects.find("Boulder") != std::string::npos) {
      EXPECT_NE(w.Find("Boulder"), nullptr);
    }
    if (c.objects.find("FakeWater") != std::string::npos) {
      EXPECT_EQ(w.Find("FakeWater"), nullptr);
    }
    // Rock pieces sit where the lava was, on z = 0, and stay.
    w.engine().ForEachObject([](pf::GameObject& o) {
      if (o.name() == "RockPiece") {
        EXPECT_EQ(o.position().z, 0.0f);
        EXPECT_EQ(o.tag(), "Rock");
      }
    });
    // Smoke lasts 3 seconds (these contacts happen in the first step).
    w.RunUntil(2.95);
    EXPECT_EQ(w.CountNamed("Smoke"), c.want.smokes);
    // Smoke made in the first step, at about 0.017 s, ends near 3.017 s. The checks at 2.95 and
    // 3.1 lie on either side of that, so smoke that fades too early or too late fails one of them.
    w.RunUntil(3.1);
    EXPECT_EQ(w.CountNamed("Smoke"), 0);
    // The rock pieces must not go away together with the smoke.
    EXPECT_EQ(w.CountNamed("RockPiece"), c.want.rocks);
  }
}

// Uses the layout of the case with two water drops on one lava drop, but looks right after the
// first frame, so that a result reached only by later steps cannot pass.
TEST(MechanismsLiquid, LavaLatchHoldsAcrossContactsOfOneStep) {
  World w(Level(Drop("LavaDrop", 0, -0.41) + "," + Drop("WaterDrop", -0.16f, -0.41f) + "," +
                Drop("WaterDrop", 0.16f, -0.41f)));
  // This pointer is good only until the next frame, in which the lava drop is destroyed. The latch
  // is therefore read before the step, and what follows is checked by name and count.
  auto* lava = w.Get<pinfall::Magma>("LavaDrop");
  ASSERT_NE(lava, nullptr);
  EXPECT_FALSE(lava->convert);
  w.Frames(1);
  // Converted in the first step; the drop is gone after it.
  EXPECT_EQ(w.Find("LavaDrop"), nullptr);
  // A second conversion by the other water drop would show here as two rock pieces and two sounds.
  EXPECT_EQ(w.CountNamed("RockPiece"), 1);
  EXPECT_EQ(w.Sounds("rock"), 1);
  // Both water drops met it in that step: each left its own smoke.
  EXPECT_EQ(w.CountNamed("WaterDrop"), 0);
  EXPECT_EQ(w.CountNamed("Smoke"), 2);
}

// The inner faces of the walls are at x = -1 and x = 1 (centre 1.25 less half of 0.5), and they
// reach from the floor at -0.5 up to 1.5. The lava thus lies in a basin two units wide, where the
// drops touch and hardening can pass from one to the next.
TEST(MechanismsLiquid, LavaPoolHardensFromWhereWaterTouchesIt) {
  World w(Level(R"(
    {"name": "WallL", "layer": "Static", "position": [-1.25, 0.5], "colliders": [{"shape": "box", "size": [0.5, 2]}]},
    {"name": "WallR", "layer": "Static", "position": [1.25, 0.5], "colliders": [{"shape": "box", "size": [0.5, 2]}]},
    {"name": "Lava", "instance": "templates/mechanisms/LavaSpawner", "position": [0, 0],
     "components": [{"type": "Water2DSpawner", "sizeOfLiquid": 40}]},
    )" + Drop("WaterDrop", 0, 3)));
  w.RunUntil(0.3);
  // Checked while the water drop is still on its way down from y = 3, which proves that all 40
  // drops were made and that lava does not harden by itself.
  EXPECT_EQ(w.CountNamed("LavaDrop"), 40);
  Outcome o = After(w, 3);
  EXPECT_EQ(o.lava, 0);
  EXPECT_EQ(o.water, 0);
  // One rock piece for each lava drop: none is lost and none converts twice as the hardening
  // spreads.
  EXPECT_EQ(o.rocks, 40);
  // Only the drops the water itself touched made a sound; the rest hardened
  // on rock, silently.
  EXPECT_GE(o.rockSounds, 1);
  EXPECT_LE(o.rockSounds, 2);
  // This equality needs the count to be taken by 3 s. The contact comes after 0.3 s and smoke
  // lasts 3 seconds, so no puff has faded yet.
  EXPECT_EQ(o.smokes, o.rockSounds);
}

TEST(MechanismsLiquid, SpawnerPlacesDropsOnTheGroundPlaneWithOneVelocity) {
  // A trigger drop without gravity keeps its place and velocity, so what the
  // spawner did is what the first frame shows.
  const std::string level = R"({"name": "L", "children": [
    {"name": "Templates", "active": false, "children": [
      {"name": "Dot", "tag": "Water", "scale": 0.45, "body": {"type": "dynamic", "gravityScale": 0, "linearDrag": 0},
       "colliders": [{"shape": "circle", "radius": 0.2, "isTrigger": true}]}]},
    {"name": "Spawner", "position": [1, 2, 3],
     "components": [{"type": "Water2DSpawner", "DropObject": {"ref": "Templates/Dot"}, "sizeOfLiquid": 50, "size": 0.3}]},
    {"name": "Empty", "position": [-1, 2, 3],
     "components": [{"type": "Water2DSpawner", "DropObject": {"ref": "Templates/Dot"}, "sizeOfLiquid": 0}]}]})";
  World w(level);
  w.Frames(1);
  auto* sp = w.Get<pinfall::Water2DSpawner>("Spawner");
  ASSERT_EQ(sp->WaterDropsObjects.size(), 50u);
  // One frame at 60 per second. In it a drop moves about 0.0167 to the right and 0.03 down, which
  // is taken off again below to find where it started.
  const float step = 1.0f / 60.0f;
  for (auto& d : sp->WaterDropsObjects) {
    ASSERT_TRUE(d);
    EXPECT_EQ(d->parent(), nullptr);
    EXPECT_EQ(d->position().z, 0.0f);
    EXPECT_EQ(d->rotation(), 0.0f);
    // The spawner's size of 0.3 replaces the template's scale of 0.45 in x and y; the two are not
    // multiplied.
    EXPECT_EQ(d->localScale(), pf::Vec3(0.3f, 0.3f, 1));
    auto* rb = d->GetComponent<pf::Rigidbody2D>();
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5);
    EXPECT_NEAR(rb->velocity().y, -1.8f, 1e-5);
    // Where it was created: one step of (1, -1.8) ago.
    pf::Vec2 born = d->position().xy() - pf::Vec2{1.0f, -1.8f} * step;
    // Drops are scattered up to 0.25 to each side of the spawner's (1, 2). The extra 1e-4 allows
    // for rounding when the start is worked out backwards.
    EXPECT_LE(std::fabs(born.x - 1.0f), 0.25f + 1e-4f);
    EXPECT_LE(std::fabs(born.y - 2.0f), 0.25f + 1e-4f);
  }
  EXPECT_TRUE(w.Get<pinfall::Water2DSpawner>("Empty")->WaterDropsObjects.empty());
  // Exactly 50 means that the spawner with a size of zero made nothing and that the inactive
  // template, also named "Dot", is not counted.
  EXPECT_EQ(w.CountNamed("Dot"), 50);
}

TEST(MechanismsLiquid, SpawnerWithoutADropTemplateSaysSo) {
  World w(R"({"name": "L", "children": [{"name": "Spawner", "components": [{"type": "Water2DSpawner", "sizeOfLiquid": 5}]}]})");
  w.Frames(2);
  bool said = false;
  // Both words must stand in the same log line, so that the message names the object as well as
  // the field that was left unset.
  for (auto& l : w.engine().log().lines()) said |= l.find("Spawner") != std::string::npos && l.find("DropObject") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(MechanismsCoinSpawner, TemplateSharesOverManyCoins) {
  const std::string level = R"({"name": "L", "children": [
    {"name": "Templates", "active": false, "children": [
      {"name": "C1", "tag": "Coin"}, {"name": "C2", "tag": "Coin"}, {"name": "C3", "tag": "Coin"}, {"name": "C4", "tag": "Coin"}]},
    {"name": "Spawner", "components": [{"type": "GoalSpawner", "coin1": {"ref": "Templates/C1"}, "coin2": {"ref": "Templates/C2"},
      "coin3": {"ref": "Templates/C3"}, "coin4": {"ref": "Templates/C4"}, "totalCoin": 20000}]}]})";
  for (uint64_t seed : {1u, 7u}) {
    World w(level, "", seed);
    // With 20000 coins the standard deviation of a share is about 0.0032 for 0.3 and 0.0028 for
    // 0.2. The tolerance of 0.012 is more than three and a half times that, yet far smaller than
    // the 0.1 between the two shares.
    const double n = 20000;
    // coin1 for k 0-2, coin2 for 3-5, coin4 for 6-7, coin3 for 8-9.
    EXPECT_NEAR(w.CountNamed("C1") / n, 0.3, 0.012);
    EXPECT_NEAR(w.CountNamed("C2") / n, 0.3, 0.012);
    EXPECT_NEAR(w.CountNamed("C4") / n, 0.2, 0.012);
    EXPECT_NEAR(w.CountNamed("C3") / n, 0.2, 0.012);
    // Every draw must yield a coin; a value of k that matched no template would make the sum fall
    // short.
    EXPECT_EQ(w.CountNamed("C1") + w.CountNamed("C2") + w.CountNamed("C3") + w.CountNamed("C4"), 20000);
  }
}

TEST(MechanismsCoinSpawner, CoinsHeapAroundTheSpawnerOnTheGroundPlane) {
  World w(R"({"name": "L", "children": [
    {"name": "Spawner", "instance": "templates/mechanisms/CoinSpawner", "position": [1, 2, 4], "rotation": 30},
    {"name": "None", "instance": "templates/mechanisms/CoinSpawner", "components": [{"type": "GoalSpawner", "totalCoin": 0}]},
    {"name": "Negative", "instance": "templates/mechanisms/CoinSpawner", "components": [{"type": "GoalSpawner", "totalCoin": -3}]}]})");
  // The coins exist as soon as the level does, before any frame.
  auto coins = w.engine().FindGameObjectsWithTag("Coin");
  // All 30 belong to "Spawner". The other two ask for 0 and -3 coins, and any coin they made would
  // raise this count.
  ASSERT_EQ(coins.size(), 30u);
  for (auto* c : coins) {
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(c->position().z, 0.0f);
    EXPECT_LE(std::fabs(c->position().x - 1.0f), 0.25f);
    EXPECT_LE(std::fabs(c->position().y - 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(c->rotation(), 30.0f);
    EXPECT_NE(c->GetComponentByType("Gold"), nullptr);
    EXPECT_TRUE(c->name() == "Coin1" || c->name() == "Coin2" || c->name() == "Coin3" || c->name() == "Coin4") << c->name();
  }
  // coinPre is left pointing at the coin made last. The comparison relies on the tag search
  // returning coins in the order they were created.
  EXPECT_EQ(w.Get<pinfall::GoalSpawner>("Spawner")->coinPre.get(), coins.back());
  EXPECT_FALSE(w.Get<pinfall::GoalSpawner>("None")->coinPre);
  EXPECT_FALSE(w.Get<pinfall::GoalSpawner>("Negative")->coinPre);
}
