// Goblins: skins, states and animations, way points, the sight test,
// walking, deaths, the victory test, the sword blow and the princess.
#include "characters_harness.h"

namespace {

using namespace chartest;
using pinfall::Goblin;
using pinfall::Hero;
using LT = pinfall::LevelManager::LEVEL_TYPE;
using GS = Goblin::PlayerState;

// Not zero while the physics ignores contacts between the two layers. The setting is for whole
// layers, so it affects every object on them.
int LayerPairOff(World& w, const char* a, const char* b) {
  return w.engine.physics().GetIgnoreLayerCollision(pf::NameToLayer(a), pf::NameToLayer(b));
}

TEST(CharactersGoblinLook, SkinFromType) {
  // The type is Json so that one table can hold both names and a bare number.
  struct Case { const char* templ; Json type; const char* skin; bool skinEvent; };
  const Case cases[] = {
      {"Goblin", "NO_WEAPON", "default", true},
      {"GoblinSword", "SWORD", "sword", true},
      {"GoblinBow", "BOW", "bow", true},
      {"Goblin", 7, "default", false},  // unknown type: the template's skin stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    World w;
    Json lv = Fixture("stage");
    Json& g = Add(lv, Instance("Goblin", c.templ, 0, -5));
    g["components"] = Json::array({Json{{"type", "Goblin"}, {"_currentType", c.type}}});
    w.Bare(lv);
    w.Frames(1);
    auto* goblin = w.Get<Goblin>("Goblin");
    ASSERT_TRUE(goblin);
    EXPECT_EQ(goblin->_skeleton->skin(), c.skin);
    // NO_WEAPON sends a skin event although it ends on "default", which tells a type that was
    // applied from the unknown 7, where the skin is left alone.
    EXPECT_EQ(w.Count("skin"), c.skinEvent ? 1 : 0);
    EXPECT_EQ(w.Anims("Stage/Goblin/Skeleton"), std::vector<std::string>{"idle"});
  }
}

TEST(CharactersGoblinAnim, AnimationOfEachState) {
  // The "/once" ending is added by Anims for the trace and is no part of the animation's name in
  // the data.
  struct Case { GS state; const char* anim; };
  const Case cases[] = {{GS::Idle, "idle"}, {GS::Move, "idle_run"}, {GS::Die, "die/once"},
                        {GS::Win, "win"},   {GS::Attack, "sword/once"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anim);
    World w;
    Json lv = Fixture("stage");
    Add(lv, Instance("Goblin", "Goblin", 0, -5));
    w.Bare(lv);
    w.Frames(1);
    auto* g = w.Get<Goblin>("Goblin");
    // Written directly so that no animation starts, and always to a state other than the wanted
    // one: SwitchState does nothing when the state is already current, as the repeated call below
    // checks. For Idle the start is therefore Move.
    g->state = c.state == GS::Idle ? GS::Move : GS::Idle;
    g->SwitchState(c.state);
    EXPECT_EQ(w.Anims("Stage/Goblin/Skeleton").back(), c.anim);
    int before = w.Count("anim");
    g->SwitchState(c.state);
    EXPECT_EQ(w.Count("anim"), before);
  }
}

TEST(CharactersGoblinAnim, DieRemovesTheGoblinAfterOneAndAHalfSeconds) {
  World w;
  Json lv = Fixture("stage");
  Add(lv, Instance("Goblin", "Goblin", 0, -5));
  w.Bare(lv);
  w.Frames(1);
  w.Get<Goblin>("Goblin")->SwitchState(GS::Die);
  // The two checks lie 0.05 s, three frames, either side of the 1.5 s.
  double t0 = w.engine.time();
  w.RunUntil(t0 + 1.45);
  // Looked up by name each time, since a pointer kept from before would dangle once the goblin is
  // removed.
  EXPECT_NE(w.engine.Find("Goblin"), nullptr);
  w.RunUntil(t0 + 1.55);
  EXPECT_EQ(w.engine.Find("Goblin"), nullptr);
}

TEST(CharactersGoblinWalk, PatrolReversesAtEveryWayPoint) {
  World w;
  w.Bare(Fixture("goblin_patrol"));
  auto* g = w.Get<Goblin>("Goblin");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->moveHorizontal, 1);  // set when created
  // Holds changes of direction and not a value per frame, so four entries mean three turns.
  std::vector<float> dirs{g->moveHorizontal};
  float minX = 0, maxX = 0;
  while (w.engine.time() < 8) {
    w.Frames(1);
    if (g->moveHorizontal != dirs.back()) dirs.push_back(g->moveHorizontal);
    float x = g->gameObject().position().x;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
  // Stops the test before the indexing below can run past the end.
  ASSERT_GE(dirs.size(), 4u);
  EXPECT_EQ(dirs[0], 1);
  EXPECT_EQ(dirs[1], -1);
  EXPECT_EQ(dirs[2], 1);
  EXPECT_EQ(dirs[3], -1);
  // It stays between the way points (plus what it overruns while turning).
  EXPECT_GT(minX, -3);
  EXPECT_LT(maxX, 3);
  EXPECT_EQ(g->state, GS::Move);
  auto anims = w.Anims("Goblin patrol/Goblin/Skeleton");
  ASSERT_GE(anims.size(), 2u);
  EXPECT_EQ(anims[0], "idle");
  EXPECT_EQ(anims[1], "idle_run");
}

TEST(CharactersGoblinWalk, StandingGoblinAtAWayPointStartsLeft) {
  World w;
  Json lv = Fixture("stage");
  Add(lv, Instance("Goblin", "Goblin", 0, 0));
  // The trigger covers x 0.2 to 0.4, just right of the goblin's centre, so it is touched without
  // any walking.
  Add(lv, Json{{"name", "Marker"}, {"tag", "WayPoint"}, {"position", {0.3f, 0}},
               {"colliders", Json::array({Json{{"shape", "box"}, {"size", {0.2f, 1}}, {"isTrigger", true}}})}});
  w.Bare(lv);
  // There is no ground at this height; with gravity the goblin would fall past the marker.
  w.engine.physics().SetGravity({0, 0});
  w.Frames(2);
  EXPECT_EQ(w.Get<Goblin>("Goblin")->moveHorizontal, -1);
}

TEST(CharactersGoblinWalk, SteadyPaceWithSpeed25) {
  World w;
  Json lv = Fixture("stage");
  Json& g = Add(lv, Instance("Goblin", "Goblin", -4, -5));
  g["components"] = Json::array({Json{{"type", "Goblin"}, {"runWayPoint", true}}});
  w.Bare(lv);
  auto* goblin = w.Get<Goblin>("Goblin");
  EXPECT_EQ(goblin->speed, 25);
  // Two samples half a second apart: the first must already be the final pace, or the second would
  // differ by more than 0.1.
  w.RunUntil(1.5);
  float v = goblin->_rigidbody->velocity().x;
  w.RunUntil(2.0);
  // The speed field is not the pace itself: 25 settles between 2 and 3 units a second.
  EXPECT_GT(v, 2);
  EXPECT_LT(v, 3);
  EXPECT_NEAR(goblin->_rigidbody->velocity().x, v, 0.1f);
  EXPECT_EQ(goblin->gameObject().localScale().x, -1);  // faces right
}

// Without gravity so every height is exact: the hero at the origin, the
// goblin 3 to the right at a height of its own.
TEST(CharactersGoblinSight, SameHeightAndNothingStaticBetween) {
  // The last field is the direction after the first check: -1 towards the hero on the left, 1
  // towards the princess on the right, 0 for no target seen. The height limit lies between the 0.5
  // that is seen and the 0.6 that is not.
  struct Case { const char* what; float dy; const char* wallLayer; bool princess; float expect; };
  const Case cases[] = {
      {"0.4 below", -0.4f, nullptr, false, -1},
      {"0.5 above", 0.5f, nullptr, false, -1},
      {"0.6 below", -0.6f, nullptr, false, 0},
      {"a Static wall between (any tag)", 0, "Static", false, 0},
      {"a wall on another layer", 0, "Drag", false, -1},
      {"princess on the other side decides", 0, nullptr, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Json lv = Fixture("stage");
    // The stage's own pieces are dropped so that nothing but the wall of the case can block the
    // view.
    lv["children"] = Json::array();
    Add(lv, Instance("Hero", "Hero", 0, 0));
    Add(lv, Instance("Goblin", "Goblin", 3, c.dy));
    // Three high and centred at 0, it covers y -1.5 to 1.5, so no line between the two passes over
    // or under it.
    if (c.wallLayer) Add(lv, Box("Wall", "Untagged", 1.5f, 0, 0.2f, 3, c.wallLayer));
    // She stands 3 from the goblin, as far as the hero does, so distance does not settle the
    // choice.
    if (c.princess) Add(lv, Instance("Princess", "Princess", 6, c.dy));
    w.Bare(lv);
    w.engine.physics().SetGravity({0, 0});
    w.RunUntil(1.9);
    auto* g = w.Get<Goblin>("Goblin");
    EXPECT_EQ(g->moveHorizontal, 0);  // no check before 2 s
    w.RunUntil(2.05);
    EXPECT_EQ(g->moveHorizontal, c.expect);
    // Set even in the cases where he is not seen: finding the hero and seeing him are separate.
    EXPECT_TRUE(g->_hero);
  }
}

// ---------------------------------------------------------------------------
// Deaths, inside a round.

struct GoblinRound {
  World w;
  // Tests add their objects here before they call Build; what is added afterwards does not reach
  // the world.
  Json lv = Fixture("stage");
  GoblinRound() { lv["children"] = Json::array(); }
  // Returns the object named exactly "Goblin"; a second one needs another name and its own lookup.
  // Gravity is switched off after the round is built, so placed objects keep their heights.
  Goblin* Build(LT type = LT::COIN) {
    w.Round(lv, type);
    w.engine.physics().SetGravity({0, 0});
    return w.Get<Goblin>("Goblin");
  }
};

TEST(CharactersGoblinDeath, KilledByTagAndCrushedOnlyFromAbove) {
  // The offsets are from a goblin at the origin. The crushing tags kill when their centre is above
  // his, so y 0.7 kills while 0 and -0.2 do not; saw, cloud and lava kill from the side as well.
  // The last two fields name a layer pair that must be off afterwards, or are null.
  struct Case { const char* what; const char* tag; float x, y; bool killed; const char* offA; const char* offB; };
  const Case cases[] = {
      {"rock from above", "Rock", 0, 0.7f, true, nullptr, nullptr},
      {"weight from above", "Weight", 0, 0.7f, true, nullptr, nullptr},
      {"chest from above", "Chest", 0, 0.7f, true, nullptr, nullptr},
      {"sword from above", "Sword", 0, 0.7f, true, nullptr, nullptr},
      {"rock beside, centre lower", "Rock", 0.5f, -0.2f, false, nullptr, nullptr},
      {"rock beside, same height", "Rock", 0.5f, 0, false, nullptr, nullptr},
      {"saw beside", "Saw", 0.5f, 0, true, nullptr, nullptr},
      {"toxic cloud", "ToxicCloud", 0.5f, 0, true, "Hero", "Air"},
      {"lava", "Magma", 0.5f, 0, true, nullptr, nullptr},
      {"something else from above", "Untagged", 0, 0.7f, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GoblinRound s;
    Add(s.lv, Instance("Goblin", "Goblin", 0, 0));
    Add(s.lv, Box("Other", c.tag, c.x, c.y, 0.5f, 0.5f, "Default"));
    Goblin* g = s.Build();
    // Enough for the contact to be handled, and far short of the 1.5 s after which a dead goblin
    // is removed and g would dangle.
    s.w.Frames(2);
    EXPECT_EQ(g->isDied, c.killed);
    EXPECT_EQ(g->state, c.killed ? GS::Die : GS::Idle);
    EXPECT_EQ(s.w.gm()->_totalGoblinKilled, c.killed ? 1 : 0);
    EXPECT_EQ(s.w.engine.outcome(), "");  // a coin level: kills never end it
    if (c.offA) {
      EXPECT_TRUE(LayerPairOff(s.w, c.offA, c.offB));
    }
    // Of all these deaths only the one in lava starts an effect. The tag is made a string so that
    // the text is compared and not the pointers.
    EXPECT_EQ(s.w.Count("effect"), std::string(c.tag) == "Magma" ? 1 : 0);
  }
}

TEST(CharactersGoblinDeath, LavaTouchedTwiceCountsOneKillAndStaysDeadly) {
  GoblinRound s;
  Add(s.lv, Instance("Goblin", "Goblin", 0, 0));
  Add(s.lv, Box("Lava 1", "Magma", 0.5f, 0, 0.5f, 0.5f, "Default"));
  // Parked out of reach until the first death has been counted, then moved against the goblin's
  // other side.
  Add(s.lv, Box("Lava 2", "Magma", -3, 0, 0.5f, 0.5f, "Default"));
  Goblin* g = s.Build();
  s.w.Frames(2);
  EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 1);
  s.w.engine.Find("Lava 2")->SetPosition({-0.5f, 0, 0});
  s.w.Frames(2);
  EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 1);
  EXPECT_EQ(s.w.Count("effect"), 1);  // burns once
  EXPECT_TRUE(g->isDied);
  // A goblin's death in lava leaves lava as deadly to the hero as before.
  EXPECT_FALSE(LayerPairOff(s.w, "Hero", "Lava"));
}

TEST(CharactersGoblinDeath, LastGoblinWinsOnlyAGoblinLevel) {
  // The outcome is the one expected after both goblins are dead; an empty string means the round
  // is still open.
  struct Case { LT type; const char* outcome; };
  for (const Case& c : {Case{LT::GOBLIN, "won"}, Case{LT::COIN, ""}, Case{LT::PRINCESS, ""}, Case{LT::BIG_COIN, ""}}) {
    SCOPED_TRACE(int(c.type));
    GoblinRound s;
    // Three above the goblins, so he is outside the height at which they see him. They stay where
    // they are placed, and the saw moved later still meets the second one.
    Add(s.lv, Instance("Hero", "Hero", -4, 3));
    Add(s.lv, Instance("Goblin", "Goblin", 0, 0));
    Add(s.lv, Instance("Goblin 2", "Goblin", 3, 0));
    Add(s.lv, Box("Saw", "Saw", 0.5f, 0, 0.5f, 0.5f, "Default"));
    Add(s.lv, Box("Saw 2", "Saw", 3, 5, 0.5f, 0.5f, "Default"));
    s.Build(c.type);
    Hero* h = s.w.hero();
    s.w.Frames(2);
    EXPECT_EQ(s.w.gm()->_totalGoblin, 2);
    EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 1);
    // One of two is dead, so even the goblin level must not be won yet.
    EXPECT_EQ(s.w.engine.outcome(), "");
    // The second goblin dies after its first check found the hero.
    s.w.RunUntil(2.2);
    s.w.engine.Find("Saw 2")->SetPosition({3.5f, 0, 0});
    s.w.Frames(2);
    EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 2);
    EXPECT_EQ(s.w.engine.outcome(), c.outcome);
    // The hero's Win state and the won outcome must come together, or neither.
    EXPECT_EQ(h->state == Hero::PlayerState::Win, std::string(c.outcome) == "won");
  }
}

TEST(CharactersGoblinDeath, SwordBlowKillsASecondLaterAndOnlyOnce) {
  GoblinRound s;
  Add(s.lv, Instance("Goblin", "Goblin", 0, 0));
  Goblin* g = s.Build(LT::GOBLIN);
  s.w.Frames(1);
  // Gives GetDamage a direction to clear.
  g->moveHorizontal = 1;
  g->GetDamage();
  // The goblin is marked at once, but the Die state and the kill count follow a second later.
  // Until then it stands in Idle with isDied set, so code that asks whether it can still act must
  // read the flag and not the state.
  EXPECT_TRUE(g->isDied);
  EXPECT_EQ(g->moveHorizontal, 0);
  EXPECT_EQ(g->state, GS::Idle);
  g->GetDamage();  // a second blow on the dying goblin
  s.w.RunUntil(0.95);
  EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 0);
  EXPECT_NE(g->_rigidbody->velocity().x, 0);  // knocked back
  s.w.RunUntil(1.1);
  EXPECT_EQ(g->state, GS::Die);
  EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 1);
  EXPECT_EQ(s.w.engine.outcome(), "won");  // the only goblin of a goblin level
  // Past the removal, which comes 1.5 s after the Die state and so about 2.5 s after the blow. A
  // second count from the repeated blow would also have arrived by now.
  s.w.RunUntil(3);
  EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 1);
  EXPECT_EQ(s.w.engine.Find("Goblin"), nullptr);
}

TEST(CharactersGoblinDeath, StruckGoblinFallsAwayFromTheBlow) {
  // Hero on either side, skeleton flipped or not: the push points away from him.
  struct Case { float heroX; bool flipped; float sign; };
  for (const Case& c : {Case{-1, false, 1}, Case{-1, true, 1}, Case{1, false, -1}, Case{1, true, -1}}) {
    SCOPED_TRACE(c.heroX);
    SCOPED_TRACE(c.flipped);
    GoblinRound s;
    Add(s.lv, Instance("Goblin", "Goblin", 0, 0));
    // Only his x matters for the push; at y 3 he is too far up to touch the goblin.
    Add(s.lv, Instance("Hero", "Hero", c.heroX, 3));
    Goblin* g = s.Build();
    s.w.Frames(1);
    // Flipped after creation, so that a push worked out from the way the skeleton faces would go
    // wrong in two of the four cases.
    g->_skeleton->flipX = c.flipped;
    g->GetDamage();
    s.w.Frames(2);
    // The product is positive when the velocity has the expected sign: with the hero at 1 a
    // velocity of -0.4 times -1 gives 0.4.
    EXPECT_GT(g->_rigidbody->velocity().x * c.sign, 0);
    s.w.RunUntil(1.1);  // the second push, as it falls
    EXPECT_GT(g->_rigidbody->velocity().x * c.sign, 0);
  }
}

// ---------------------------------------------------------------------------
// A goblin that reaches the princess ends the round a second later.

TEST(CharactersGoblinPrincess, EndTheLevelOneSecondAfterReachingHer) {
  World w;
  w.Round(Fixture("princess_and_goblin"), LT::PRINCESS);
  auto* g = w.Get<Goblin>("Goblin");
  auto* p = w.Get<pinfall::Princess>("Princess");
  Hero* h = w.hero();
  ASSERT_TRUE(g && p && h);
  while (g->state != GS::Attack && w.engine.time() < 10) w.Frames(1);
  // The wait above gives up at 10 s, so a goblin that never arrives fails here and does not hang
  // the test.
  ASSERT_EQ(g->state, GS::Attack);
  double reached = w.engine.time();
  EXPECT_GT(reached, 2);  // it set off at its first check
  EXPECT_EQ(g->moveHorizontal, 0);
  // The repeated search must be cancelled, or it could set the goblin walking again during the
  // blow.
  EXPECT_FALSE(g->IsInvoking("SeekTarget"));
  EXPECT_TRUE(LayerPairOff(w, "Hero", "Goblin"));
  // Just before and just after the full second; the round must still be open at the first check.
  w.RunUntil(reached + 0.95);
  EXPECT_EQ(w.engine.outcome(), "");
  EXPECT_EQ(p->state, pinfall::Princess::PlayerState::Idle);
  w.RunUntil(reached + 1.05);
  EXPECT_EQ(w.engine.outcome(), "lost");
  EXPECT_EQ(p->state, pinfall::Princess::PlayerState::Die);
  // Her Die state here comes without the isDied flag, while the hero gets both, so the two must
  // not be taken as equivalent for her.
  EXPECT_FALSE(p->isDied);
  EXPECT_TRUE(h->isDied);
  EXPECT_EQ(h->state, Hero::PlayerState::Die);
  EXPECT_EQ(g->state, GS::Idle);
  EXPECT_EQ(w.gm()->_life, 3);  // no life lost
  // The whole list is compared, so any further sound, such as one for a death, would fail.
  EXPECT_EQ(w.Sounds(), std::vector<std::string>{"sword"});
}

TEST(CharactersGoblinPrincess, DyingGoblinDoesNotAttackHer) {
  World w;
  Json lv = Fixture("stage");
  lv["children"] = Json::array();
  Add(lv, Instance("Princess", "Princess", 0, 0));
  // Placed 0.55 from her, close enough to reach her without walking.
  Add(lv, Instance("Goblin", "Goblin", 0.55f, 0));
  w.Round(lv, LT::PRINCESS);
  w.engine.physics().SetGravity({0, 0});
  // Set directly and not through GetDamage, so no delayed death runs and the flag alone has to
  // hold back the attack. It must be set before the frames below bring the two into contact.
  w.Get<Goblin>("Goblin")->isDied = true;
  // An attack begun at the start would have ended the round after one second, so two seconds are
  // enough to rule it out.
  w.RunUntil(2);
  EXPECT_EQ(w.engine.outcome(), "");
  EXPECT_NE(w.Get<Goblin>("Goblin")->state, GS::Attack);
}

}  // namespace
