// Walking over what lies in the way: a lip of a quarter of his height, a pit
// of rock pieces, a boulder; and the walls that still stop him.
#include <algorithm>
#include <cmath>
#include "characters_harness.h"

namespace {

using namespace chartest;
using pinfall::Hero;
using LT = pinfall::LevelManager::LEVEL_TYPE;

// The highest ground under his soles (as wide as his body), as a player sees it.
float SurfaceUnder(pf::Engine& e, float x, float fromY) {
  static const pf::LayerMask solid = pf::LayerMask::Of({"Static", "Default"});
  float best = -1e9f;
  for (float dx = -0.28f; dx <= 0.2801f; dx += 0.07f) {
    pf::RaycastHit h = e.physics().Raycast({x + dx, fromY}, {0, -1}, 3, solid);
    if (h && h.distance > 0) best = std::max(best, h.point.y);
  }
  return best;
}

struct Walk {
  float maxAbove = -1e9f;  // soles above the surface, at worst
  float maxBelow = -1e9f;  // soles sunk below it, at worst
  std::string outcome;
  float endX = 0;
};

// The hero walks right from x -3.5 to a coin at x 3.5; the trace is read
// between x0 and x1.
Walk WalkAcross(Json lv, float coinY, float x0, float x1) {
  World w;
  Add(lv, Instance("Hero", "Hero", -3.5f, -5));
  Add(lv, Instance("Coin", "Coin", 3.5f, coinY));
  w.Round(lv, LT::COIN);
  Hero* h = w.hero();
  Walk r;
  while (w.engine.time() < 14 && w.engine.outcome().empty()) {
    w.Frames(1);
    pf::Vec3 p = h->gameObject().position();
    if (p.x < x0 || p.x > x1 || h->moveHorizontal == 0) continue;
    float soles = p.y - 0.5f;
    float gap = soles - SurfaceUnder(w.engine, p.x, p.y - 0.2f);
    r.maxAbove = std::max(r.maxAbove, gap);
    r.maxBelow = std::max(r.maxBelow, -gap);
  }
  r.outcome = w.engine.outcome();
  r.endX = h->gameObject().position().x;
  return r;
}

TEST(CharactersHeroFooting, StepsUpAQuarterOfHisHeight) {
  for (float lip : {0.1f, 0.25f}) {
    SCOPED_TRACE(lip);
    Json lv = Fixture("stage");
    Add(lv, Box("Step", "Ground", 1.75f, -5.5f + lip / 2, 5.5f, lip));
    Walk r = WalkAcross(lv, -5.28f + lip, -3, 3);
    EXPECT_EQ(r.outcome, "won") << "stalled at x " << r.endX;
    EXPECT_LE(r.maxAbove, 0.05f);  // no hop
  }
}

TEST(CharactersHeroFooting, WalksOverAPitOfRockPiecesAsOverGround) {
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  Add(lv, Box("Floor L", "Ground", -3, -6, 3, 1));
  Add(lv, Box("Floor R", "Ground", 3, -6, 3, 1));
  Add(lv, Box("Pit", "Ground", 0, -6.5f, 3, 1));
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 16; ++c)
      Add(lv, Json{{"name", "Piece"}, {"instance", "templates/props/RockPiece"},
                   {"position", {-1.41f + c * 0.18f + (row % 2) * 0.05f, -5.91f + row * 0.17f}}});
  Walk r = WalkAcross(lv, -5.28f, -1.6f, 1.6f);
  EXPECT_EQ(r.outcome, "won") << "stalled at x " << r.endX;
  EXPECT_LE(r.maxAbove, 0.05f);  // never bounces off the rock
  EXPECT_LE(r.maxBelow, 0.1f);   // nor sinks into it
}

TEST(CharactersHeroFooting, ClimbsABoulderButNotAWallOfHisHeight) {
  struct Case { const char* what; Json obstacle; bool crosses; };
  const Case cases[] = {
      {"a boulder", Json{{"name", "Boulder"}, {"instance", "templates/props/Rock"}, {"position", {0, -5.0f}}}, true},
      {"a ground wall of his height", Box("Wall", "Ground", 0, -5, 0.5f, 1), false},
      {"a lip of half his height", Box("Wall", "Ground", 0, -5.25f, 0.5f, 0.5f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json lv = Fixture("stage");
    Add(lv, c.obstacle);
    Walk r = WalkAcross(lv, -5.28f, -1, 1);
    EXPECT_EQ(r.outcome == "won", c.crosses) << "ended at x " << r.endX;
    if (!c.crosses) {
      EXPECT_LT(r.endX, 0);
    }
  }
}

}  // namespace

TEST(CharactersGoblinFooting, PatrolStepsOverALipToo) {
  // A patrolling goblin runs right from x -3 across a 0.2 lip to a way point.
  World w;
  Json lv = Fixture("stage");
  Add(lv, Box("Step", "Ground", 1.75f, -5.4f, 5.5f, 0.2f));
  Add(lv, Json{{"name", "Goblin"}, {"instance", "templates/characters/Goblin"}, {"position", {-3, -5}},
               {"components", Json::array({Json{{"type", "Goblin"}, {"runWayPoint", true}}})}});
  Add(lv, Box("Turn", "WayPoint", 3, -4.8f, 0.2f, 0.4f, "Default"));
  w.Bare(lv);
  float furthest = -10, highest = -10;
  while (w.engine.time() < 5) {
    w.Frames(1);
    pf::Vec3 p = w.engine.Find("Goblin")->position();
    furthest = std::max(furthest, p.x);
    highest = std::max(highest, p.y);
  }
  EXPECT_GT(furthest, 2.0f);                 // over the lip and on
  EXPECT_LT(highest, -5.3f + 0.5f + 0.06f);  // on the step's top, no hop
}
