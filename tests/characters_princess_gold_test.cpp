// The princess, coins, the chest and the sword.
#include "characters_harness.h"

namespace {

using namespace chartest;
using pinfall::Gold;
using pinfall::Hero;
using pinfall::Princess;
using LT = pinfall::LevelManager::LEVEL_TYPE;
using PS = Princess::PlayerState;

// Each state runs in a fresh World, so the skeleton's history and the event counts belong to that
// state alone. The history must read just "idle" after one frame, which gives every case the same
// starting point before SwitchState is called.
TEST(CharactersPrincessAnim, AnimationOfEachState) {
  struct Case { PS state; const char* anim; bool logsDie; };
  const Case cases[] = {{PS::Idle, "idle", false}, {PS::Move, "run", false}, {PS::Die, "die(red)/once", true},
                        {PS::Win, "win", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anim);
    World w;
    Json lv = Fixture("stage");
    Add(lv, Instance("Princess", "Princess", 0, -5));
    w.Bare(lv);
    w.Frames(1);
    auto* p = w.Get<Princess>("Princess");
    EXPECT_EQ(w.Anims("Stage/Princess/Skeleton"), std::vector<std::string>{"idle"});
    // The field is set directly, which plays nothing, to a state other than the one under test.
    // SwitchState plays no animation for the state she already holds, so the Idle case starts from
    // Win and the other three from Idle.
    p->state = c.state == PS::Idle ? PS::Win : PS::Idle;
    p->SwitchState(c.state);
    EXPECT_EQ(w.Anims("Stage/Princess/Skeleton").back(), c.anim);
    EXPECT_EQ(w.Logged("PLAY DIE"), c.logsDie);
    // From here the count must not move. Asking for the same state again plays nothing, and Crouch
    // plays nothing either, though it is still stored as her state.
    int before = w.Count("anim");
    p->SwitchState(c.state);
    p->SwitchState(PS::Crouch);
    EXPECT_EQ(w.Count("anim"), before);
    EXPECT_EQ(p->state, PS::Crouch);
  }
}

// Without gravity: the princess at the origin, something touching her.
TEST(CharactersPrincessContact, StruckFromMoreThanHalfAUnitAbove) {
  // Each box just touches her (her body reaches 0.28 to the side and 0.5 up),
  // so nothing is pushed far before the contact is seen.
  struct Case { const char* what; const char* tag; float x, y, w, h; bool dies; };
  // The offsets give an overlap of about 0.01. A box centred 0.6 up and 0.22 high has its
  // underside at 0.49, just below her top at 0.5; one centred 0.52 to the side and 0.5 wide begins
  // at 0.27, just inside her 0.28. Rocks, weights and saws kill by height, lava from the side too,
  // and an untagged box does not kill even from above.
  const Case cases[] = {
      {"rock 0.6 above", "Rock", 0, 0.6f, 0.5f, 0.22f, true},
      {"rock 0.4 above", "Rock", 0.52f, 0.4f, 0.5f, 0.5f, false},
      {"rock at her height", "Rock", 0.52f, 0, 0.5f, 0.5f, false},
      {"weight 0.6 above", "Weight", 0, 0.6f, 0.5f, 0.22f, true},
      {"saw 0.6 above", "Saw", 0, 0.6f, 0.5f, 0.22f, true},
      {"saw from the side", "Saw", 0.52f, 0.2f, 0.5f, 0.5f, false},
      {"lava from the side", "Magma", 0.52f, 0, 0.5f, 0.5f, true},
      {"something else above", "Untagged", 0, 0.6f, 0.5f, 0.22f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Json lv = Fixture("stage");
    // The fixture's own children are dropped, so the box is the only thing placed in the level
    // that can touch her.
    lv["children"] = Json::array();
    Add(lv, Instance("Princess", "Princess", 0, 0));
    Add(lv, Box("Other", c.tag, c.x, c.y, c.w, c.h, "Default"));
    w.Round(lv, LT::PRINCESS);
    w.engine.physics().SetGravity({0, 0});
    w.Frames(2);
    auto* p = w.Get<Princess>("Princess");
    // Flag, state and outcome must agree: a harmless contact leaves her Idle and the round
    // undecided, which reads as an empty outcome.
    EXPECT_EQ(p->isDied, c.dies);
    EXPECT_EQ(p->state, c.dies ? PS::Die : PS::Idle);
    EXPECT_EQ(w.engine.outcome(), c.dies ? "lost" : "");
    EXPECT_EQ(w.gm()->_life, 3);  // her death costs no life
    EXPECT_TRUE(w.Sounds().empty());
    bool lava = std::string(c.tag) == "Magma";
    // Her burning leaves lava deadly to the hero.
    EXPECT_FALSE(w.engine.physics().GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Lava")));
    // Burning leaves a copy of her fire at the top of the scene.
    pf::GameObject* fire = nullptr;
    // Only root objects are searched, so a Fire still parented to her is not mistaken for the
    // copy.
    for (auto* o : w.engine.RootObjects())
      if (o->name() == "Fire") fire = o;
    EXPECT_EQ(fire != nullptr, lava);
    if (fire) {
      EXPECT_TRUE(fire->GetComponent<pf::ParticleSystem>()->isPlaying());
      EXPECT_NEAR(fire->position().x, 0, 0.05f);
    }
  }
}

// One contact has to settle the round for both characters: the round is won, and the hero is in
// Win with his horizontal movement stopped.
TEST(CharactersPrincessContact, HeroReachingHerWins) {
  World w;
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  Add(lv, Instance("Hero", "Hero", 0, 0));
  Add(lv, Instance("Princess", "Princess", 0.5f, 0));
  w.Round(lv, LT::PRINCESS);
  w.engine.physics().SetGravity({0, 0});
  w.Frames(2);
  EXPECT_EQ(w.engine.outcome(), "won");
  EXPECT_EQ(w.gm()->currentCoin, 200);
  EXPECT_EQ(w.hero()->state, Hero::PlayerState::Win);
  EXPECT_EQ(w.hero()->moveHorizontal, 0);
  // Whichever side is handled first decides whether she cheers.
  auto* p = w.Get<Princess>("Princess");
  // The order of the two contact handlers is left open, so the test asks only that her flag and
  // her state tell the same story.
  EXPECT_EQ(p->_isWin, p->state == PS::Win);
}

// ---------------------------------------------------------------------------
// Coins and chest: the ground probe.

TEST(CharactersGoldGround, FirstStaticColliderBelowMustBeGround) {
  // The pairs bracket how far each template probes: a coin finds ground at 0.9 but not at 1.1, a
  // chest at 1.4 but not at 1.6.
  struct Case { const char* what; const char* templ; float gap; const char* tag; bool grounded; };
  // `gap`: from the object's centre down to the top of the box under it.
  const Case cases[] = {
      {"coin 0.9 above ground", "Coin", 0.9f, "Ground", true},
      {"coin 1.1 above ground", "Coin", 1.1f, "Ground", false},
      {"coin over a pin", "Coin", 0.5f, "Pin", false},
      {"chest 1.4 above ground", "Chest", 1.4f, "Ground", true},
      {"chest 1.6 above ground", "Chest", 1.6f, "Ground", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Json lv = Fixture("stage");
    lv["children"] = Json::array();
    Add(lv, Instance("Gold", c.templ, 0, 0));
    // Box takes a centre and full sizes, so half the height is subtracted to put the top at the
    // gap. For 0.9 the centre is at -1.15 and the top at -0.9.
    Add(lv, Box("Under", c.tag, 0, -c.gap - 0.25f, 2, 0.5f));
    // Real ground further down does not count when something else is first.
    Add(lv, Box("Deep", "Ground", 0, -c.gap - 0.8f, 2, 0.5f));
    w.Bare(lv);
    w.engine.physics().SetGravity({0, 0});
    w.Frames(2);
    auto* g = w.Get<Gold>("Gold");
    EXPECT_EQ(g->isGround, c.grounded);
  }
}

// isGround latches. The box top starts 0.25 below the coin, well within its probe.
TEST(CharactersGoldGround, OnceGroundedStaysGrounded) {
  World w;
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  Add(lv, Instance("Coin", "Coin", 0, 0));
  Add(lv, Box("Under", "Ground", 0, -0.5f, 2, 0.5f));
  w.Bare(lv);
  w.engine.physics().SetGravity({0, 0});
  w.Frames(2);
  auto* g = w.Get<Gold>("Coin");
  ASSERT_TRUE(g->isGround);
  // At height 5 the ground is 5.25 below, far out of reach, so _hitGround is false while isGround
  // keeps its earlier value.
  g->gameObject().SetPosition({0, 5, 0});
  w.Frames(3);
  EXPECT_TRUE(g->isGround);
  EXPECT_FALSE(g->_hitGround);
}

TEST(CharactersGoldGround, AboutOneCoinInTwentySparkles) {
  World w;
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  // The coins form a grid 20 wide with rows 2 apart, so coin 45 lands at x 5, y 4. The chest at x
  // -5 stands clear of it.
  for (int i = 0; i < 200; ++i) Add(lv, Instance("Coin " + std::to_string(i), "Coin", float(i % 20), float(i / 20) * 2));
  Add(lv, Instance("Chest", "Chest", -5, 0));
  w.Bare(lv);
  w.engine.physics().SetGravity({0, 0});
  w.Frames(1);
  int sparkling = 0;
  for (int i = 0; i < 200; ++i) {
    pf::GameObject* c = w.engine.Find("Coin " + std::to_string(i));
    if (pf::GameObject* s = c->FindChild("Sparkle")) {
      ++sparkling;
      EXPECT_TRUE(s->GetComponent<pf::ParticleSystem>()->isPlaying());
      EXPECT_EQ(s->position().xy(), c->position().xy());
    }
  }
  // One in twenty of 200 is 10 on average. The limits accept 3 to 24, wide enough for the spread
  // of chance.
  EXPECT_GT(sparkling, 2);
  EXPECT_LT(sparkling, 25);
  EXPECT_EQ(w.engine.Find("Chest")->childCount(), 0);  // the chest has no sparkle
}

TEST(CharactersGoldLava, TwoCoinsMeltingLoseTheRoundOnce) {
  World w;
  w.Round(Fixture("coins_in_lava"), LT::COIN);
  Hero* h = w.hero();
  while (w.engine.Find("Coin 1") && w.engine.time() < 3) w.Frames(1);
  // The loop ends when the first coin is gone or after 3 seconds. The time is kept because the
  // melting effects are timed from here.
  double melted = w.engine.time();
  EXPECT_EQ(w.engine.Find("Coin 1"), nullptr);
  EXPECT_EQ(w.engine.Find("Coin 2"), nullptr);
  EXPECT_TRUE(h->isDied);
  EXPECT_EQ(h->state, Hero::PlayerState::Die);
  EXPECT_EQ(w.engine.outcome(), "lost");
  // Both coins are lost, yet the round may report its outcome only once, and the hero's losing
  // animation below may also play only once.
  EXPECT_EQ(w.Count("outcome"), 1);
  EXPECT_EQ(w.gm()->_life, 3);
  EXPECT_TRUE(w.Sounds().empty());
  auto anims = w.Anims("Coins in lava/Hero/Skeleton");
  EXPECT_EQ(std::count(anims.begin(), anims.end(), "lose/once"), 1);
  // Two melting effects, gone a second later.
  EXPECT_EQ(w.engine.FindObjectsOfType<pf::ParticleSystem>().size(), 3u);  // two melts and his fire child
  w.RunUntil(melted + 1.1);
  EXPECT_EQ(w.engine.Find("Melt"), nullptr);
}

TEST(CharactersGoldLava, CoinLostAfterAWinStillKillsTheHero) {
  World w;
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  Add(lv, Instance("Hero", "Hero", -3, 0));
  Add(lv, Instance("Coin", "Coin", 0, 0));
  // The lava waits at (3, 3), away from the coin, so that the win can come first.
  Add(lv, Box("Lava", "Magma", 3, 3, 0.4f, 0.4f, "Lava"));
  w.Round(lv, LT::COIN);
  w.engine.physics().SetGravity({0, 0});
  w.Frames(1);  // Level finds its hero in the first frame
  w.gm()->GameWin();
  // The lava's left edge is now at x 0.2, against the coin. The hero at -3 is far from it, so his
  // death can only come from losing the coin.
  w.engine.Find("Lava")->SetPosition({0.4f, 0, 0});
  w.Frames(2);
  EXPECT_TRUE(w.hero()->isDied);
  EXPECT_TRUE(w.gm()->isGameOver);
  // The win and the later loss are each reported.
  EXPECT_EQ(w.Count("outcome"), 2);
}

// The lava's top is at -0.05, right under the sword's centre, so they touch without gravity.
TEST(CharactersSword, BurnsTwoSecondsInLava) {
  World w;
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  Add(lv, Instance("Sword", "Sword", 0, 0));
  Add(lv, Box("Lava", "Magma", 0, -0.2f, 1, 0.3f, "Lava"));
  w.Bare(lv);
  w.engine.physics().SetGravity({0, 0});
  w.Frames(2);
  auto effects = w.Events("effect");
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0]["name"], "flame");
  EXPECT_EQ(effects[0]["object"], "Flame");
  // The burn is timed from the flame's own event, not from the start of the run. Checks at 1.9 and
  // 2.1 seconds bracket the two seconds.
  double t0 = effects[0]["t"].get<double>();
  w.RunUntil(t0 + 1.9);
  EXPECT_NE(w.engine.Find("Sword"), nullptr);
  w.RunUntil(t0 + 2.1);
  EXPECT_EQ(w.engine.Find("Sword"), nullptr);
}

TEST(CharactersSword, OtherTagsLeaveItAlone) {
  World w;
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  Add(lv, Instance("Sword", "Sword", 0, 0));
  Add(lv, Box("Rock", "Rock", 0, -0.2f, 1, 0.3f));
  w.Bare(lv);
  w.engine.physics().SetGravity({0, 0});
  // Three seconds outlast the two-second burn, so a delayed removal would show as well.
  w.RunUntil(3);
  EXPECT_NE(w.engine.Find("Sword"), nullptr);
  EXPECT_EQ(w.Count("effect"), 0);
}

}  // namespace
