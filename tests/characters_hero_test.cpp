// The hero: goal choice, goal tests with their margins, the two probes, the
// sword check, contacts, the attack release and walking pace (stepping up
// lips and rock: characters_footing_test.cpp).
#include <cmath>
#include "characters_harness.h"

namespace {

using namespace chartest;
using pinfall::Hero;
using LT = pinfall::LevelManager::LEVEL_TYPE;
using HS = Hero::PlayerState;

// Turns an empty reference into "", so a table row can write "no goal" as an empty string and
// compare it like a real name.
std::string NameOf(const pf::ObjRef& r) { return r ? r->name() : ""; }

// Runs to the frame of the first scheduled checks (2 s after the start).
void FirstCheck(World& w) {
  // RunUntil stops once the clock reads 2 s, within 1e-9. The extra frame leaves room for work
  // that falls due at exactly that time.
  w.RunUntil(2.0);
  w.Frames(1);
}

// ---------------------------------------------------------------------------
// Goal choice before the first frame.

TEST(CharactersHeroGoal, ChestOverCoinOverPrincess) {
  // The distances run against the ranking on purpose. From the hero at x -3 the princess is 3
  // away, the coin 5 and the chest 6, so a nearest-first choice would fail the first row.
  struct Case { const char* what; bool chest, coin, princess; const char* goal; };
  const Case cases[] = {
      {"chest, coin and princess", true, true, true, "Chest"},
      {"chest and coin", true, true, false, "Chest"},
      {"coin and princess", false, true, true, "Coin"},
      {"princess alone", false, false, true, "Princess"},
      {"none of them", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Json lv = Fixture("stage");
    Add(lv, Instance("Hero", "Hero", -3, -5));
    if (c.chest) Add(lv, Instance("Chest", "Chest", 3, -5.1f));
    if (c.coin) Add(lv, Instance("Coin", "Coin", 2, -5.28f));
    if (c.princess) Add(lv, Instance("Princess", "Princess", 0, -5));
    w.Bare(lv);
    w.Frames(1);
    Hero* h = w.hero();
    ASSERT_TRUE(h);
    EXPECT_EQ(NameOf(h->_target), c.goal);
    // The search fills a field for each kind of goal that exists, not just for the one that became
    // the target. With a chest and a coin present, both fields are set while _target names the
    // chest.
    EXPECT_EQ(bool(h->_chest), c.chest);
    EXPECT_EQ(bool(h->_coin), c.coin);
    EXPECT_EQ(bool(h->_princess), c.princess);
    EXPECT_EQ(h->state, HS::Idle);
    // The whole list is compared, so a second start of the same animation would fail here too. The
    // missing "/once" suffix means that "idle" loops.
    EXPECT_EQ(w.Anims("Stage/Hero/Skeleton"), std::vector<std::string>{"idle"});
  }
}

TEST(CharactersHeroGoal, PresetTargetSkipsEverySearch) {
  World w;
  Json lv = Fixture("stage");
  // This reference points into the level's children array, whose storage may move when it grows.
  // It must not be used after the next Add.
  Json& hero = Add(lv, Instance("Hero", "Hero", -3, -5));
  // Replaces the component list of this instance so that the hero begins with _target already set.
  // The reference names an object that is added to the level only further down.
  hero["components"] = Json::array({Json{{"type", "Hero"}, {"_target", {{"ref", "Coin"}}}}});
  Add(lv, Instance("Coin", "Coin", 2, -5.28f));
  Add(lv, Instance("Chest", "Chest", 3, -5.1f));
  Add(lv, Instance("Sword", "Sword", 0, -5.4f));
  Add(lv, Instance("Princess", "Princess", -1, -5));
  w.Bare(lv);
  w.Frames(1);
  Hero* h = w.hero();
  EXPECT_EQ(NameOf(h->_target), "Coin");
  // The fields stay empty although a coin, a chest and a princess are in the level. A preset
  // _target therefore skips the filling of these fields as well as the choice between them.
  EXPECT_FALSE(h->_coin);
  EXPECT_FALSE(h->_chest);
  EXPECT_FALSE(h->_princess);
  EXPECT_FALSE(h->_sword);  // so the sword is never sought
}

// ---------------------------------------------------------------------------
// Goal tests, without gravity so every height is exact. The hero stands at
// the origin facing left (x scale +1), so the long probe looks left.

struct Scene {
  World w;
  Json lv = Fixture("stage");
  Scene() { Add(lv, Instance("Hero", "Hero", 0, 0)); }
  // Writes lv out and builds the level from that text, so changes to lv after this call have no
  // effect. Gravity goes to zero before the first frame, while the objects are still at their
  // written heights. The hero belongs to the World in this Scene and must not be used after the
  // Scene is gone.
  Hero* Build() {
    w.Bare(lv);
    w.engine.physics().SetGravity({0, 0});
    return w.hero();
  }
};

// A grounded coin at (x, y): a "Ground" platform just under it (not
// touching, so nothing pushes the coin off its height).
void GroundedCoin(Json& lv, float x, float y) {
  // For a coin at y -0.3 the platform's centre is at -0.82 and its top at -0.57. That is 0.27
  // under the coin's centre, within the 1 unit that the coin's ground probe looks down.
  Add(lv, Instance("Coin", "Coin", x, y));
  Add(lv, Box("Coin Floor", "Ground", x, y - 0.22f - 0.05f - 0.25f, 1, 0.5f));
}

// A thin wall whose near face is `d` ahead of the hero on the left.
Json WallLeft(const std::string& tag, float d, const std::string& layer = "Static") {
  // The box is 0.2 wide, so its centre lies 0.1 beyond the near face: d = 0.5 puts the centre at
  // -0.6 and the face at -0.5. The distance d counts from the hero's centre, not from his edge.
  return Box("Wall", tag, -d - 0.1f, 0, 0.2f, 3, layer);
}

// In most rows the coin is on his right and the wall on his left, yet the wall still keeps him
// from being sent, because the probe follows his facing. The rows at 0.84 and 0.9 bracket the
// reach of the long probe. The Rock row shows that the tag decides what is a wall, since its layer
// is the same as for the others.
TEST(CharactersHeroSeek, CoinMustBeGroundedNotAboveAndClear) {
  struct Case { const char* what; float x, y; bool grounded; const char* wallTag; float wallAt; float expect; };
  const Case cases[] = {
      {"grounded, below", 2, -0.3f, true, nullptr, 0, 1},
      {"grounded, level with him (no margin)", 2, 0, true, nullptr, 0, 1},
      {"grounded, 0.1 above", 2, 0.1f, true, nullptr, 0, 0},
      {"still falling (no ground seen)", 2, -0.3f, false, nullptr, 0, 0},
      {"on his left", -2, -0.3f, true, nullptr, 0, -1},
      {"Ground wall 0.5 ahead", 2, -0.3f, true, "Ground", 0.5f, 0},
      {"Pin wall 0.5 ahead", 2, -0.3f, true, "Pin", 0.5f, 0},
      {"Ground wall 0.36 ahead", 2, -0.3f, true, "Ground", 0.36f, 0},
      {"Ground wall 0.84 ahead", 2, -0.3f, true, "Ground", 0.84f, 0},
      {"Ground wall 0.9 ahead (past the probe)", 2, -0.3f, true, "Ground", 0.9f, 1},
      {"Rock on Static 0.5 ahead (not a wall)", 2, -0.3f, true, "Rock", 0.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    if (c.grounded) GroundedCoin(s.lv, c.x, c.y);
    else Add(s.lv, Instance("Coin", "Coin", c.x, c.y));
    if (c.wallTag) Add(s.lv, WallLeft(c.wallTag, c.wallAt));
    Hero* h = s.Build();
    FirstCheck(s.w);
    EXPECT_EQ(h->moveHorizontal, c.expect);
    // reachTarget means that a check has sent him off, not that he has arrived. Here it turns true
    // while the coin is still about 2 units away.
    EXPECT_EQ(h->reachTarget, c.expect != 0);
  }
}

TEST(CharactersHeroSeek, ProbeLooksWhereHeFacesNotAtTheGoal) {
  Scene s;
  GroundedCoin(s.lv, 2, -0.3f);
  // A wall between him and the coin, but behind him: he faces left.
  Add(s.lv, Box("Wall", "Ground", 0.6f, 0, 0.2f, 3));
  // The wall covers x 0.5 to 0.7. If the probe looked towards the coin it would hit that wall, and
  // the direction would stay 0.
  Hero* h = s.Build();
  FirstCheck(s.w);
  EXPECT_EQ(h->moveHorizontal, 1);
  ASSERT_FALSE(h->_hitWall);  // the stored probe result saw nothing on the left
}

TEST(CharactersHeroSeek, ChestAtMostHalfAUnitAbove) {
  // The limit of 0.5 is included, unlike the coin's test, which allows no height above him at all.
  // The chest needs ground under it and a clear probe, just as the coin does.
  struct Case { const char* what; float dy; bool grounded; const char* wallTag; float expect; };
  const Case cases[] = {
      {"0.4 above", 0.4f, true, nullptr, 1},
      {"0.5 above", 0.5f, true, nullptr, 1},
      {"0.6 above", 0.6f, true, nullptr, 0},
      {"1 below", -1, true, nullptr, 1},
      {"not grounded", 0, false, nullptr, 0},
      {"Pin wall ahead", 0, true, "Pin", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    // With dy = 0 the platform's centre is at -0.7 and its top at -0.45. The probe starts at -0.5,
    // so it begins 0.05 inside the platform and must count a collider that it starts in.
    Add(s.lv, Instance("Chest", "Chest", 2.5f, c.dy));
    // The chest's probe starts 0.5 under its centre; a platform right under it.
    if (c.grounded) Add(s.lv, Box("Chest Floor", "Ground", 2.5f, c.dy - 0.4f - 0.05f - 0.25f, 1.4f, 0.5f));
    if (c.wallTag) Add(s.lv, WallLeft(c.wallTag, 0.5f));
    Hero* h = s.Build();
    FirstCheck(s.w);
    EXPECT_EQ(h->moveHorizontal, c.expect);
  }
}

TEST(CharactersHeroSeek, PrincessCloserThanThreeAndBelowMinusTwo) {
  // Hero and princess share one height in each row, so the distance between them is dx alone. Both
  // limits are strict: 3 away is too far, and y -2 is too high while -2.01 is low enough.
  struct Case { const char* what; float heroY, dx, y; const char* wallTag; float expect; };
  const Case cases[] = {
      {"2.5 away at y -3", -3, 2.5f, -3, nullptr, 1},
      {"2.5 away on the left", -3, -2.5f, -3, nullptr, -1},
      {"3 away", -3, 3, -3, nullptr, 0},
      {"at y -2", -2, 1, -2, nullptr, 0},
      {"at y -1.5", -1.5f, 1, -1.5f, nullptr, 0},
      {"at y -2.01", -2.01f, 1, -2.01f, nullptr, 1},
      {"Ground wall ahead", -3, 2.5f, -3, "Ground", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Json lv = Fixture("stage");
    lv["children"] = Json::array();  // no floor: nothing is needed under her
    Add(lv, Instance("Hero", "Hero", 0, c.heroY));
    Add(lv, Instance("Princess", "Princess", c.dx, c.y));
    // The wall's near face is 0.5 to his left, centred on his own height because he is not at the
    // origin here. The princess is on the right, so again it is his facing that lets the wall stop
    // him.
    if (c.wallTag) Add(lv, Box("Wall", c.wallTag, -0.6f, c.heroY, 0.2f, 3));
    w.Bare(lv);
    w.engine.physics().SetGravity({0, 0});
    FirstCheck(w);
    EXPECT_EQ(w.hero()->moveHorizontal, c.expect);
  }
}

// ---------------------------------------------------------------------------
// The sword check and the short probe of the walking step.

TEST(CharactersHeroSeek, SwordBelowHalfAUnitOfHeight) {
  // The height limit works both up and down and excludes 0.5 itself, where the chest's test
  // includes it. No platform is put under the sword, so unlike a coin or a chest it needs no
  // ground.
  struct Case { const char* what; float x, dy; float expect; };
  const Case cases[] = {
      {"0.49 above, right", 2, 0.49f, 1},
      {"0.5 above", 2, 0.5f, 0},
      {"0.49 below, left", -2, -0.49f, -1},
      {"0.5 below", -2, -0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    Add(s.lv, Instance("Sword", "Sword", c.x, c.dy));
    Hero* h = s.Build();
    FirstCheck(s.w);
    EXPECT_EQ(h->moveHorizontal, c.expect);
    EXPECT_EQ(h->reachTarget, c.expect != 0);
  }
}

TEST(CharactersHeroSeek, SwordDecidesOverTheGoalInTheSamePeriod) {
  Scene s;
  GroundedCoin(s.lv, 2, -0.3f);
  Add(s.lv, Instance("Sword", "Sword", -2, 0));
  // Both checks write moveHorizontal, so the later one decides. If their order were swapped, the
  // coin's 1 would be left standing instead of the sword's -1.
  Hero* h = s.Build();
  FirstCheck(s.w);
  EXPECT_EQ(h->moveHorizontal, -1);  // the coin sent him right, the sword back left
}

TEST(CharactersHeroWalk, ShortProbeTurnsOnlyWithReachTarget) {
  // The rows at 0.35 and 0.45 bracket the reach of the short probe. In the last row he stands with
  // direction 0 and still leaves with 1, so the turn must come from his facing: flipping the sign
  // of 0 would leave him standing at the wall.
  struct Case { const char* what; const char* tag; float at; bool reach; float move; float scale; float expect; };
  const Case cases[] = {
      {"Ground 0.35 ahead, sent", "Ground", 0.35f, true, -1, 1, 1},
      {"Pin 0.35 ahead, sent", "Pin", 0.35f, true, -1, 1, 1},
      {"Ground 0.35 ahead, never sent", "Ground", 0.35f, false, -1, 1, -1},
      {"Rock 0.35 ahead", "Rock", 0.35f, true, -1, 1, -1},
      {"Ground 0.45 ahead (past the short probe)", "Ground", 0.45f, true, -1, 1, -1},
      {"standing after the sword pickup", "Ground", 0.35f, true, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    Add(s.lv, WallLeft(c.tag, c.at));
    Hero* h = s.Build();
    // Direction and flag are set by hand before the first frame, so the walking step is tested
    // alone, long before the checks at 2 s could change either.
    h->reachTarget = c.reach;
    h->moveHorizontal = c.move;
    s.w.Frames(1);
    EXPECT_EQ(h->moveHorizontal, c.expect);
    // Facing follows the direction: right is x scale -1.
    float scale = c.expect > 0 ? -1.0f : 1.0f;
    EXPECT_EQ(h->gameObject().localScale().x, scale);
    EXPECT_EQ(h->state, HS::Move);
  }
}

TEST(CharactersHeroWalk, FacingRightTurnsAtAWallOnTheRight) {
  Scene s;
  Add(s.lv, Box("Wall", "Ground", 0.35f + 0.1f, 0, 0.2f, 3));
  Hero* h = s.Build();
  // He is built facing left. Without this flip the first probe would look away from the wall at
  // 0.35 on his right.
  h->gameObject().SetLocalScale({-1, 1, 1});
  h->reachTarget = true;
  h->moveHorizontal = 1;
  s.w.Frames(1);
  EXPECT_EQ(h->moveHorizontal, -1);
  EXPECT_EQ(h->gameObject().localScale().x, 1);
}

TEST(CharactersHeroWalk, SteadyPaceWithSpeed15) {
  World w;
  w.Bare(Fixture("walk_to_coin"));
  Hero* h = w.hero();
  ASSERT_TRUE(h);
  // The speed field is not his pace. With 15 he settles at about 2 units per second, which the
  // bounds below check.
  EXPECT_EQ(h->speed, 15);
  w.RunUntil(4.0);
  float v4 = h->_rigidbody->velocity().x;
  w.RunUntil(4.5);
  float v45 = h->_rigidbody->velocity().x;
  EXPECT_GT(v45, 1.5f);
  EXPECT_LT(v45, 2.5f);
  // The two samples lie half a second apart, so a pace that still grew by more than 0.1 units per
  // second each second would fail. At the slowest pace allowed, 1.5, the 7 units take about 4.7 s.
  // Setting off at 2 s he arrives before 7 s, well inside the 8 s limit.
  EXPECT_NEAR(v4, v45, 0.05f);  // settled, not accelerating
  EXPECT_EQ(h->state, HS::Move);
  // He reaches the coin 7 units away.
  w.RunUntil(8.0);
  EXPECT_TRUE(h->_isWin);
  EXPECT_EQ(h->state, HS::Win);
}

// ---------------------------------------------------------------------------
// Contacts, inside a round.

struct RoundSetup {
  World w;
  Json lv = Fixture("stage");
  RoundSetup() { Add(lv, Instance("Hero", "Hero", 0, 0)); }
  // Works like Scene's Build, but inside a round, so that lives, coins, sounds and the outcome can
  // be checked. Everything the level needs must be in lv before this call, because the level is
  // built from a written copy.
  Hero* Build(LT type = LT::COIN, int life = 3) {
    w.Round(lv, type, life);
    w.engine.physics().SetGravity({0, 0});
    return w.hero();
  }
};

TEST(CharactersHeroContact, EachTagOfTheTable) {
  // Each round starts with 3 lives and 200 coins. The coin row has the touched coin and two far
  // ones, and the chest row has three far ones, so both pay 3 and end at 203. The rounds are of
  // type COIN, yet touching the chest or the princess wins them as well.
  struct Case {
    const char* what;
    Json other;
    bool armed;
    const char* outcome;
    HS state;
    int life;
    int coins;
    int bonus;
    const char* sound;
  };
  // The box spans x 0.25 to 0.75 and lies on "Default", not on a layer of its own, so what happens
  // to him must follow from the tag.
  auto touching = [](const std::string& tag) { return Box("Other", tag, 0.5f, 0, 0.5f, 0.5f, "Default"); };
  const Case cases[] = {
      {"coin, two more elsewhere", Instance("Other", "Coin", 0.45f, 0), false, "won", HS::Win, 3, 203, 3, "coinDrop1"},
      {"chest, three coins elsewhere", Instance("Other", "Chest", 0.75f, 0), false, "won", HS::Win, 3, 203, 3, "coinDrop1"},
      {"princess", Instance("Other", "Princess", 0.55f, 0), false, "won", HS::Win, 3, 200, 0, nullptr},
      {"unarmed at a goblin", Instance("Other", "Goblin", 0.55f, 0), false, "lost", HS::Die, 2, 200, 0, "princessDie"},
      {"lava", touching("Magma"), false, "lost", HS::Die, 2, 200, 0, "princessDie"},
      {"saw", touching("Saw"), false, "lost", HS::Die, 2, 200, 0, "princessDie"},
      {"toxic cloud", touching("ToxicCloud"), false, "lost", HS::Die, 2, 200, 0, "princessDie"},
      {"armed at a goblin", Instance("Other", "Goblin", 0.55f, 0), true, "", HS::Attack, 3, 200, 0, nullptr},
      {"rock", touching("Rock"), false, "", HS::Idle, 3, 200, 0, nullptr},
      {"anything else", touching("Untagged"), false, "", HS::Idle, 3, 200, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoundSetup s;
    Add(s.lv, c.other);
    std::string what = c.what;
    // The start of the row's label decides how many far coins are added, so rewording a label that
    // begins with "coin" or "chest" changes the level and the expected bonus. The coins sit at y
    // 3, out of his reach.
    int extraCoins = what.rfind("coin", 0) == 0 ? 2 : what.rfind("chest", 0) == 0 ? 3 : 0;
    for (int i = 0; i < extraCoins; ++i) Add(s.lv, Instance("Far Coin " + std::to_string(i), "Coin", -3.5f + i, 3));
    Hero* h = s.Build();
    ASSERT_TRUE(h);
    h->hasWeapon = c.armed;
    s.w.Frames(2);
    auto* gm = s.w.gm();
    ASSERT_TRUE(gm);
    EXPECT_EQ(s.w.engine.outcome(), c.outcome);
    EXPECT_EQ(h->state, c.state);
    EXPECT_EQ(gm->_life, c.life);
    EXPECT_EQ(gm->currentCoin, c.coins);
    EXPECT_EQ(gm->bonusCoin, c.bonus);
    EXPECT_EQ(h->_isWin, std::string(c.outcome) == "won");
    EXPECT_EQ(h->isDied, std::string(c.outcome) == "lost");
    auto sounds = s.w.Sounds();
    // A null sound means silence. Otherwise the list must hold that one clip and nothing else, so
    // a sound played twice also fails.
    if (c.sound) {
      EXPECT_EQ(sounds, std::vector<std::string>{c.sound});
    } else {
      EXPECT_TRUE(sounds.empty());
    }
  }
}

TEST(CharactersHeroContact, DeathsSwitchTheirLayersAndBurn) {
  struct Case { const char* tag; const char* layerA; const char* layerB; bool fire; };
  const Case cases[] = {
      {"Magma", "Hero", "Lava", true}, {"ToxicCloud", "Hero", "Air", false}, {"Saw", nullptr, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    RoundSetup s;
    Add(s.lv, Box("Other", c.tag, 0.5f, 0, 0.5f, 0.5f, "Default"));
    Hero* h = s.Build();
    s.w.Frames(2);
    auto& ph = s.w.engine.physics();
    // Each row has its own engine, so a layer pair switched off by the lava row cannot leak into
    // the next. The box is on "Default" here, so the pair that gets ignored is picked by the tag
    // and not by the layer of what he touched.
    EXPECT_EQ(ph.GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Lava")), std::string(c.tag) == "Magma");
    EXPECT_EQ(ph.GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Air")), std::string(c.tag) == "ToxicCloud");
    EXPECT_EQ(s.w.Count("effect"), c.fire ? 1 : 0);
    EXPECT_EQ(h->fireEffect->GetComponent<pf::ParticleSystem>()->isPlaying(), c.fire);
    EXPECT_EQ(s.w.Anims("Stage/Hero/Skeleton").back(), "lose/once");
  }
}

TEST(CharactersHeroContact, SwordPickupStopsHimAndArmsHim) {
  RoundSetup s;
  Add(s.lv, Instance("Sword", "Sword", 0.5f, 0));
  Hero* h = s.Build();
  // Sets him walking by hand, so that the 0 expected below is a real stop and not just the
  // starting value.
  h->moveHorizontal = 1;
  h->reachTarget = true;
  s.w.Frames(2);
  EXPECT_TRUE(h->hasWeapon);
  EXPECT_EQ(h->moveHorizontal, 0);
  // The flag outlives the stop, and that is what lets the short probe start him again at a wall,
  // as in the "standing after the sword pickup" row above.
  EXPECT_TRUE(h->reachTarget);
  EXPECT_EQ(s.w.engine.Find("Sword"), nullptr);
  EXPECT_EQ(s.w.Anims("Stage/Hero/Skeleton").back(), "idle_sword");
  EXPECT_EQ(s.w.engine.outcome(), "");
}

TEST(CharactersHeroContact, TwoDeadlyContactsInOneStepCostOneLife) {
  // The hazards surround him: saw on the right, lava on the left, cloud above. If each took a life
  // he would end at 3 - 3 = 0, so the first death has to shut out the others, along with their
  // sounds and outcomes.
  RoundSetup s;
  Add(s.lv, Box("Saw", "Saw", 0.5f, 0, 0.5f, 0.5f, "Default"));
  Add(s.lv, Box("Lava", "Magma", -0.5f, 0, 0.5f, 0.5f, "Default"));
  Add(s.lv, Box("Cloud", "ToxicCloud", 0, 0.6f, 0.5f, 0.5f, "Default"));
  Hero* h = s.Build();
  s.w.Frames(3);
  EXPECT_EQ(s.w.gm()->_life, 2);
  EXPECT_EQ(s.w.Count("outcome"), 1);
  EXPECT_EQ(s.w.Sounds(), std::vector<std::string>{"princessDie"});
  EXPECT_TRUE(h->isDied);
}

TEST(CharactersHeroContact, NoLivesLeftStaysAtZero) {
  RoundSetup s;
  Add(s.lv, Box("Saw", "Saw", 0.5f, 0, 0.5f, 0.5f, "Default"));
  // Starts the round with 0 lives. Plain subtraction would give -1, so the count has to stop at
  // zero while the round is still lost.
  s.Build(LT::COIN, 0);
  s.w.Frames(2);
  EXPECT_EQ(s.w.gm()->_life, 0);
  EXPECT_EQ(s.w.engine.outcome(), "lost");
}

TEST(CharactersHeroContact, AttackEndsInWinOnlyWhenNoGoalIsLeft) {
  struct Case { const char* what; bool coinLeft; };
  for (const Case& c : {Case{"no coin, chest or princess", false}, Case{"a coin out of reach", true}}) {
    SCOPED_TRACE(c.what);
    RoundSetup s;
    Add(s.lv, Instance("Goblin", "Goblin", 0.55f, 0));
    // A coin at y 4 is far above him, so he is never sent to it. It merely has to exist for the
    // attack to end in walking on instead of a win.
    if (c.coinLeft) Add(s.lv, Instance("Coin", "Coin", -3, 4));
    Hero* h = s.Build();
    h->hasWeapon = true;
    h->moveHorizontal = 1;  // was walking right
    s.w.Frames(2);
    EXPECT_EQ(h->state, HS::Attack);
    EXPECT_EQ(h->gameObject().localScale().x, -1);  // faces the goblin on his right
    // The times bracket each event by about 0.05 to 0.1 s: the sword sounds near 0.5 s, and the
    // attack state ends near 1 s. A change to either delay must move these limits with it.
    s.w.RunUntil(0.45);
    EXPECT_TRUE(s.w.Sounds().empty());
    s.w.RunUntil(0.55);
    EXPECT_EQ(s.w.Sounds(), std::vector<std::string>{"sword"});
    s.w.RunUntil(0.95);
    EXPECT_EQ(h->state, HS::Attack);
    EXPECT_EQ(s.w.engine.outcome(), "");
    s.w.RunUntil(1.1);
    if (c.coinLeft) {
      EXPECT_EQ(h->state, HS::Move);  // walks on in the same direction
      EXPECT_EQ(h->moveHorizontal, 1);
      EXPECT_EQ(s.w.engine.outcome(), "");
    } else {
      EXPECT_EQ(h->state, HS::Win);
      EXPECT_EQ(s.w.engine.outcome(), "won");
    }
    EXPECT_EQ(s.w.gm()->_totalGoblinKilled, 1);  // the goblin died a second after the blow
  }
}

TEST(CharactersHeroContact, UnarmedHeroDiesAtADyingGoblin) {
  RoundSetup s;
  Add(s.lv, Instance("Goblin", "Goblin", 0.55f, 0));
  Hero* h = s.Build();
  auto* g = s.w.Get<pinfall::Goblin>("Goblin");
  // Marks the goblin as dying before they first touch. The hero still dies, so his contact does
  // not spare him for that flag, and the goblin still goes into its attack.
  g->isDied = true;
  s.w.Frames(2);
  EXPECT_TRUE(h->isDied);
  EXPECT_EQ(s.w.engine.outcome(), "lost");
  EXPECT_EQ(g->state, pinfall::Goblin::PlayerState::Attack);
}

TEST(CharactersHeroContact, SwordCheckGoesOnAfterTheRoundButHeStands) {
  RoundSetup s;
  Add(s.lv, Instance("Sword", "Sword", 2, 0));
  Hero* h = s.Build();
  s.w.Frames(1);
  // The round is ended by hand after one frame, well before the sword check at 2 s. The check
  // still writes direction 1, but the walking step no longer acts on it, so moveHorizontal alone
  // does not tell whether he is moving.
  s.w.gm()->isGameWin = true;
  FirstCheck(s.w);
  EXPECT_EQ(h->moveHorizontal, 1);
  s.w.RunUntil(2.5);
  EXPECT_NEAR(h->_rigidbody->velocity().x, 0, 1e-4f);
  EXPECT_EQ(h->state, HS::Idle);
}

// ---------------------------------------------------------------------------
// States and animations.

TEST(CharactersHeroAnim, AnimationOfEachState) {
  // The sword picks the variant in each state but Attack, which uses "kill_sword" either way. Die
  // is the one state where it also changes the looping: "lose" plays once, "lose_sword" repeats.
  struct Case { HS state; bool sword; const char* anim; };
  const Case cases[] = {
      {HS::Idle, false, "idle"},          {HS::Idle, true, "idle_sword"},
      {HS::Move, false, "run"},           {HS::Move, true, "run_sword"},
      {HS::Die, false, "lose/once"},      {HS::Die, true, "lose_sword"},
      {HS::Win, false, "win"},            {HS::Win, true, "win_sword"},
      {HS::Attack, false, "kill_sword"},  {HS::Attack, true, "kill_sword"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.anim) + (c.sword ? " (sword)" : ""));
    Scene s;
    Hero* h = s.Build();
    s.w.Frames(1);
    h->hasWeapon = c.sword;
    // Puts him in some other state first, because switching to the state he is already in starts
    // no animation. Without this the Idle row with a sword would still show the "idle" of the
    // first frame. hasWeapon has to be set before the switch, which reads it to choose the
    // animation.
    h->state = c.state == HS::Idle ? HS::Move : HS::Idle;
    h->SwitchState(c.state);
    EXPECT_EQ(h->state, c.state);
    EXPECT_EQ(s.w.Anims("Stage/Hero/Skeleton").back(), c.anim);
  }
}

TEST(CharactersHeroAnim, SameStateKeepsTheAnimationAndCrouchChangesNone) {
  Scene s;
  Hero* h = s.Build();
  s.w.Frames(1);
  h->SwitchState(HS::Idle);
  EXPECT_EQ(s.w.Count("anim"), 1);  // only the start's "idle"
  // Crouch and Jump are accepted as states but start no animation, so the "idle" from the start
  // keeps playing and the count stays at 1.
  h->SwitchState(HS::Crouch);
  EXPECT_EQ(h->state, HS::Crouch);
  h->SwitchState(HS::Jump);
  EXPECT_EQ(h->state, HS::Jump);
  EXPECT_EQ(s.w.Count("anim"), 1);
  EXPECT_EQ(h->_skeleton->currentAnimation(), "idle");
}

TEST(CharactersHeroAnim, LosePlaysOnceAndHoldsLoseSwordRepeats) {
  for (bool sword : {false, true}) {
    SCOPED_TRACE(sword ? "with sword" : "without sword");
    Scene s;
    Hero* h = s.Build();
    s.w.Frames(1);
    h->hasWeapon = sword;
    h->isDied = true;
    h->SwitchState(HS::Die);
    // Long enough for "lose" to reach its end. A looping animation never counts as complete, so
    // isComplete and currentLoop give opposite answers in both rows.
    s.w.RunUntil(3);
    EXPECT_EQ(h->_skeleton->currentAnimation(), sword ? "lose_sword" : "lose");
    EXPECT_EQ(h->_skeleton->isComplete(), !sword);
    EXPECT_EQ(h->_skeleton->currentLoop(), sword);
  }
}

}  // namespace
