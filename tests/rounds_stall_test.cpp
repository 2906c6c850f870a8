// A round that stands still after the player's last move is noticed: the
// round state's flag and a "stall" trace event, which a new move clears.
#include "mechanisms_support.h"
#include "rounds/game_manager.h"
#include "rounds/stall_watch.h"

using mechtest::World;

namespace {

// The hero paces between two walls: the coin lies beyond the right one.
const char* kPacing = R"({"name": "L", "components": [{"type": "Level"}], "children": [
  {"name": "Floor", "tag": "Ground", "layer": "Static", "position": [0, -6], "colliders": [{"shape": "box", "size": [9, 1]}]},
  {"name": "Wall L", "tag": "Ground", "layer": "Static", "position": [-3.25, -4], "colliders": [{"shape": "box", "size": [0.5, 3]}]},
  {"name": "Wall R", "tag": "Ground", "layer": "Static", "position": [1.25, -4], "colliders": [{"shape": "box", "size": [0.5, 3]}]},
  {"name": "Hero", "instance": "templates/characters/Hero", "position": [-1.5, -5]},
  {"name": "Coin", "instance": "templates/characters/Coin", "position": [3, -5.28]}]})";

// A bar swinging on a hinge without drag: something keeps moving.
const char* kSwinging = R"({"name": "L", "children": [
  {"name": "Bar", "position": [-0.5, 0], "body": {"type": "dynamic", "mass": 1, "angularDrag": 0, "allowSleep": false},
   "colliders": [{"shape": "box", "size": [1, 0.2]}],
   "components": [{"type": "RevoluteJoint2D", "anchor": [0.5, 0]}]}]})";

// A blob of water dropped from high above the floor: it falls, splashes and
// spreads for a few seconds after the move.
const char* kPour = R"({"name": "L", "children": [
  {"name": "Floor", "tag": "Ground", "layer": "Static", "position": [0, -6], "colliders": [{"shape": "box", "size": [9, 1]}]},
  {"name": "Wall L", "tag": "Ground", "layer": "Static", "position": [-4.25, 0], "colliders": [{"shape": "box", "size": [0.5, 16]}]},
  {"name": "Wall R", "tag": "Ground", "layer": "Static", "position": [4.25, 0], "colliders": [{"shape": "box", "size": [0.5, 16]}]},
  {"name": "Water", "instance": "templates/mechanisms/WaterSpawner", "position": [0, 4],
   "components": [{"type": "Water2DSpawner", "sizeOfLiquid": 60, "initSpeed": [0, 0]}]}]})";

struct Watched {
  std::vector<double> stalls;  // times of the "stall" events
  bool stalledAtEnd = false;
};

Watched Watch(const char* level, const std::string& script, double until, float stillFor = 8) {
  World w(level, script);
  pf::GameObject* round = w.engine().CreateObject("Round");
  auto* gm = round->AddComponent<pinfall::GameManager>();
  round->AddComponent<pinfall::StallWatch>()->stillFor = stillFor;
  Watched r;
  bool was = false;
  while (w.engine().time() < until) {
    w.engine().Step();
    if (gm->isStalled && !was) r.stalls.push_back(w.engine().time());
    was = gm->isStalled;
  }
  r.stalledAtEnd = gm->isStalled;
  return r;
}

}  // namespace

TEST(RoundsStall, PacingHeroAfterAMoveIsAStall) {
  Watched r = Watch(kPacing, "at 1 press world 0 5\nat 1.05 release world 0 5", 20);
  ASSERT_EQ(r.stalls.size(), 1u);
  // He covers the ground between the walls in about two seconds, then paces.
  EXPECT_GE(r.stalls[0], 9.0);
  EXPECT_LE(r.stalls[0], 14.0);
  EXPECT_TRUE(r.stalledAtEnd);
}

TEST(RoundsStall, NewMoveStartsTheWaitAgain) {
  Watched r = Watch(kPacing, "at 1 press world 0 5\nat 1.05 release world 0 5\nat 8 press world 0 5\nat 8.05 release world 0 5", 20);
  ASSERT_EQ(r.stalls.size(), 1u);
  EXPECT_GE(r.stalls[0], 16.0);
}

TEST(RoundsStall, NoStallBeforeTheFirstMoveOrWhileSomethingMoves) {
  EXPECT_TRUE(Watch(kPacing, "", 20).stalls.empty());
  EXPECT_TRUE(Watch(kSwinging, "at 1 press world 0 5\nat 1.05 release world 0 5", 20).stalls.empty());
}

TEST(RoundsStall, FallingAndSpreadingLiquidIsMotion) {
  // A second of stillness would be declared while the blob still falls (about
  // 1.4 s to the floor) if drops did not count.
  Watched r = Watch(kPour, "at 0.1 press world 0 5\nat 0.15 release world 0 5", 12, 1.0f);
  ASSERT_FALSE(r.stalls.empty());
  EXPECT_GE(r.stalls[0], 3.0);
}

TEST(RoundsStall, PauseButtonBeatsWhileTheRoundStandsStill) {
  pinfall::RegisterAllTypes();
  pf::EngineConfig cfg;
  cfg.contentDir = PINFALL_CONTENT_DIR;
  pf::Engine e(cfg);
  std::string err;
  pf::Template level = e.templates().Parse(kPacing, "pacing.json", &err);
  ASSERT_TRUE(level) << err;
  e.templates().Put("levels/Level 1", level);
  e.prefs().SetInt("CurrentLevel", 1);
  auto script = pf::InputScript::Parse("at 3 press world 0 5\nat 3.05 release world 0 5\nat 17 press world 0 5\nat 17.05 release world 0 5",
                                       "script", &err);
  ASSERT_TRUE(script) << err;
  pf::ScriptInput input(e, *script);
  e.SetInputSource(&input);
  ASSERT_TRUE(e.LoadSceneNow("MainGame", &err)) << err;
  pf::GameObject* button = e.Find("Pause Button");
  ASSERT_NE(button, nullptr);
  float before = 0, during = 0, after = 0;
  while (e.time() < 19) {
    e.Step();
    float s = button->localScale().x;
    if (e.time() < 10) before = std::max(before, std::fabs(s - 1));
    else if (e.time() > 14 && e.time() < 17) during = std::max(during, std::fabs(s - 1));
    else if (e.time() > 17.1) after = std::max(after, std::fabs(s - 1));
  }
  EXPECT_EQ(before, 0.0f);   // a round still going is left alone
  EXPECT_GT(during, 0.1f);   // stalled: it beats
  EXPECT_EQ(after, 0.0f);    // a new move stops it
}
