// What the characters stand on and die in: coins grounded on rock, lava that
// stays deadly after others burned in it.
#include <cmath>
#include "characters_harness.h"

namespace {

using namespace chartest;
using pinfall::Gold;
using pinfall::Hero;
using LT = pinfall::LevelManager::LEVEL_TYPE;

// A heap of rock pieces on the floor (top of the floor at -5.5).
void AddRockPieces(Json& lv, float x0, int columns, int rows) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      Add(lv, Json{{"name", "Piece " + std::to_string(r) + "-" + std::to_string(c)},
                   {"instance", "templates/props/RockPiece"},
                   {"position", {x0 + c * 0.18f + (r % 2) * 0.09f, -5.41f + r * 0.17f}}});
}

TEST(CharactersGoldGround, CoinOnRockIsGrounded) {
  struct Case { const char* what; bool pieces, boulder, pinBar; bool grounded; };
  const Case cases[] = {
      {"on rock pieces made from lava", true, false, false, true},
      {"on a boulder", false, true, false, true},
      {"on the floor", false, false, false, true},
      // A pin bar is level geometry but not ground, rock or not below it.
      {"on a pin bar above rock", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Json lv = Fixture("stage");
    if (c.pieces) AddRockPieces(lv, 0.5f, 12, 3);
    if (c.boulder) Add(lv, Json{{"name", "Boulder"}, {"instance", "templates/props/Rock"}, {"position", {1.5f, -5.0f}}});
    if (c.pinBar) Add(lv, Box("Bar", "Pin", 1.5f, -3.5f, 2, 0.24f));
    // High enough that the probe (1 below the centre) sees nothing at first.
    float y = c.pinBar ? -3.0f : c.boulder ? -3.5f : -4.0f;
    Add(lv, Instance("Coin", "Coin", 1.5f, y));
    w.Bare(lv);
    w.Frames(2);
    auto* gold = w.Get<Gold>("Coin");
    ASSERT_NE(gold, nullptr);
    EXPECT_FALSE(gold->isGround);  // still in the air
    w.RunUntil(3);
    EXPECT_EQ(gold->isGround, c.grounded);
  }
}

TEST(CharactersLava, StaysDeadlyAfterAGoblinBurnsInIt) {
  // The hero walks right to a coin across a lava strip; a goblin falls into
  // the lava first and burns there.
  World w;
  Json lv = Fixture("stage");
  Add(lv, Instance("Hero", "Hero", -3, -5));
  Add(lv, Box("Lava", "Magma", 0, -5.35f, 1.2f, 0.3f, "Lava"));
  Add(lv, Instance("Goblin", "Goblin", 0, -3.5f));
  Add(lv, Instance("Coin", "Coin", 3, -5.28f));
  w.Round(lv, LT::COIN);
  auto* goblin = w.Get<pinfall::Goblin>("Goblin");
  w.RunUntil(1.5);
  ASSERT_TRUE(goblin->isDied);
  EXPECT_FALSE(w.engine.physics().GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Lava")));
  w.RunUntil(8);
  Hero* h = w.hero();
  EXPECT_TRUE(h->isDied);
  EXPECT_EQ(w.engine.outcome(), "lost");
  EXPECT_LT(h->gameObject().position().x, 1.0f);  // he did not walk through it
}

}  // namespace
