// Ray casts, the press test, contacts on both sides and layer switches.
#include "engine_test_support.h"
#include "platform/physics/physics.h"

using namespace enginetest;

namespace {
// Wall covers x from 1.5 to 2.5 and Far from 5.5 to 6.5, both with y from -2 to 2. Pin covers x
// from -1 to 1 and y from 2.8 to 3.2. The distances and press points below follow from these
// edges.
const char* kBoxes = R"({"name": "L", "children": [
  {"name": "Wall", "tag": "Ground", "layer": "Static", "position": [2, 0], "colliders": [{"shape": "box", "size": [1, 4]}]},
  {"name": "Pin", "tag": "Pin", "layer": "Drag", "position": [0, 3], "colliders": [{"shape": "box", "size": [2, 0.4]}]},
  {"name": "Far", "tag": "Ground", "layer": "Static", "position": [6, 0], "colliders": [{"shape": "box", "size": [1, 4]}]}
]})";
}

TEST_F(EngineFixture, RaycastFindsTheFirstColliderOfTheAskedLayers) {
  Spawn(kBoxes);
  auto statics = pf::LayerMask::Of({"Static"});
  // A null expect stands for a miss, and dist is then not looked at. From the origin the near face
  // of Wall is at 2 - 0.5 = 1.5, so a ray of length 1.4 ends 0.1 short of it.
  struct Case { pf::Vec2 origin, dir; float len; const char* expect; float dist; };
  const Case cases[] = {
      {{0, 0}, {1, 0}, 10, "Wall", 1.5f},       // nearest of two walls
      {{0, 0}, {1, 0}, 1.4f, nullptr, 0},       // too short
      {{0, 0}, {-1, 0}, 10, nullptr, 0},        // nothing that way
      {{2, 0}, {1, 0}, 1, "Wall", 0},           // starts inside: hit at distance 0
      {{0, 3}, {0, 0}, 1, nullptr, 0},          // the pin is not on "Static"
  };
  for (auto& c : cases) {
    pf::RaycastHit h = engine->physics().Raycast(c.origin, c.dir, c.len, statics);
    if (!c.expect) {
      EXPECT_FALSE(h) << c.origin.x << "," << c.origin.y;
      // An empty hit has no object, so the name must not be read for a case that expects a miss.
      continue;
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(h.gameObject()->name(), c.expect);
    EXPECT_NEAR(h.distance, c.dist, 1e-4);
  }
  // Several masks in one walk: each finds what a cast of its own finds.
  const pf::LayerMask masks[3] = {statics, pf::LayerMask::Of({"Drag"}), pf::LayerMask::All()};
  // The last case misses on "Static" but starts inside the pin, so the other two masks hit there.
  // One call thus has to give different answers in its three slots.
  for (auto& c : cases) {
    pf::RaycastHit hits[3];
    engine->physics().Raycast(c.origin, c.dir, c.len, masks, hits);
    for (int k = 0; k < 3; ++k) {
      pf::RaycastHit one = engine->physics().Raycast(c.origin, c.dir, c.len, masks[k]);
      EXPECT_EQ(hits[k].gameObject(), one.gameObject()) << "mask " << k << " at " << c.origin.x << "," << c.origin.y;
      // Compared exactly, not within a tolerance: the shared walk has to give the very number a
      // single cast gives, on a miss as well.
      EXPECT_EQ(hits[k].distance, one.distance);
    }
  }
  // The press test: zero direction finds the collider under the point.
  auto drag = pf::LayerMask::Of({"Drag"});
  EXPECT_EQ(engine->physics().Raycast({0.5f, 3.1f}, {0, 0}, 1, drag).gameObject()->name(), "Pin");
  // The pin's top is at 3 + 0.2 = 3.2, so 3.1 is inside it and 3.5 is above it.
  EXPECT_FALSE(engine->physics().Raycast({0.5f, 3.5f}, {0, 0}, 1, drag));
}

TEST_F(EngineFixture, RaycastOnAFewCollidersFindsWhatTheWalkOfTheWorldFinds) {
  // Level geometry ("Static", a few colliders) is tested collider by
  // collider; a mask that also takes a crowded layer walks Box2D's tree.
  // Both must report the same collider, point and distance, also where two
  // colliders tie (the overlapping floors' shared top, a point in both).
  std::string level = R"({"name": "L", "children": [
    {"name": "FloorA", "tag": "Ground", "layer": "Static", "position": [-1, 0], "colliders": [{"shape": "box", "size": [4, 1]}]},
    {"name": "FloorB", "tag": "Ground", "layer": "Static", "position": [1, 0], "colliders": [{"shape": "box", "size": [4, 1]}]},
    {"name": "FloorC", "tag": "Ground", "layer": "Static", "position": [0, 0], "colliders": [{"shape": "box", "size": [3, 1]}]},
    {"name": "FloorD", "tag": "Ground", "layer": "Static", "position": [0.5, 0], "colliders": [{"shape": "box", "size": [2, 1]}]},
    {"name": "Ball", "layer": "Static", "position": [0, 3], "colliders": [{"shape": "circle", "radius": 0.5}]},
    {"name": "Ramp", "layer": "Static", "position": [3, 2], "rotation": 30, "colliders": [{"shape": "box", "size": [2, 0.2]}]},
    {"name": "Crowd", "layer": "Rope", "position": [40, 40], "children": [)";
  // Rows of eight, one unit apart: i = 59 lands in column 3, row 7. All of them sit under Crowd at
  // (40, 40), far beyond rays of length 5, so they change how the cast is done but not what it can
  // hit.
  for (int i = 0; i < 60; ++i)
    level += std::string(i ? "," : "") + R"({"name": "C", "position": [)" + std::to_string(i % 8) + "," +
             std::to_string(i / 8) + R"(], "colliders": [{"shape": "circle", "radius": 0.3}]})";
  level += "]}]}";
  Spawn(level);
  const auto few = pf::LayerMask::Of({"Static"}), walked = pf::LayerMask::Of({"Static", "Rope"});
  pf::Physics& physics = engine->physics();
  int hits = 0;
  // A step of 0.25 is exact in binary, so x reaches 4.0 without rounding. That makes 31 positions,
  // 5 heights and 4 directions, 620 pairs of casts. The heights include -0.2, inside the floors,
  // and 0.5, exactly on their top, where ties arise.
  for (float x = -3.5f; x <= 4.0f; x += 0.25f)
    for (float y : {-0.2f, 0.5f, 1.3f, 2.6f, 4.0f})
      for (pf::Vec2 dir : {pf::Vec2{0, -1}, pf::Vec2{1, -1}, pf::Vec2{-0.3f, -1}, pf::Vec2{0, 0}}) {
        pf::RaycastHit a = physics.Raycast({x, y}, dir, 5, few);
        pf::RaycastHit b = physics.Raycast({x, y}, dir, 5, walked);
        // Stops at the first ray whose colliders differ and names it; the comparisons after it
        // would mean little for two different objects.
        ASSERT_EQ(a.gameObject(), b.gameObject()) << x << "," << y << " dir " << dir.x << "," << dir.y;
        EXPECT_EQ(a.distance, b.distance);
        EXPECT_EQ(a.point, b.point);
        EXPECT_EQ(a.normal, b.normal);
        hits += bool(a);
      }
  // Two misses also compare equal, so the grid proves something only if enough of its rays hit.
  EXPECT_GT(hits, 100);
  // The colliders listed follow the scene at once: a layer switch, an
  // object switched off, an object gone.
  pf::GameObject* wallA = engine->Find("FloorA");
  ASSERT_NE(wallA, nullptr);
  // FloorA spans x from -3 to 1 and the next floor to the right starts at -1.5, so at x = -2.5
  // nothing else can answer for it.
  EXPECT_EQ(physics.Raycast({-2.5f, 2}, {0, -1}, 5, few).gameObject(), wallA);
  wallA->SetLayer(pf::NameToLayer("Rope"));
  EXPECT_FALSE(physics.Raycast({-2.5f, 2}, {0, -1}, 5, few));
  // The wider mask still finds the floor, so the miss above comes from its new layer and not from
  // a lost collider.
  EXPECT_EQ(physics.Raycast({-2.5f, 2}, {0, -1}, 5, walked).gameObject(), wallA);
  wallA->SetLayer(pf::NameToLayer("Static"));
  wallA->SetActive(false);
  // Cast with no Step in between: switching the object off has to take its collider out at once,
  // and switching it on has to bring it back.
  EXPECT_FALSE(physics.Raycast({-2.5f, 2}, {0, -1}, 5, few));
  wallA->SetActive(true);
  EXPECT_EQ(physics.Raycast({-2.5f, 2}, {0, -1}, 5, few).gameObject(), wallA);
  engine->Destroy(wallA);
  // Unlike the switches above, Destroy needs a step before the object is gone.
  engine->Step();
  EXPECT_FALSE(physics.Raycast({-2.5f, 2}, {0, -1}, 5, few));
}

TEST_F(EngineFixture, StoredRaycastResultReadsEmptyOnceItsObjectIsGone) {
  auto* root = Spawn(kBoxes);
  pf::RaycastHit h = engine->physics().Raycast({0, 0}, {1, 0}, 10, pf::LayerMask::Of({"Static"}));
  ASSERT_TRUE(h);
  engine->Destroy(root->FindChild("Wall"));
  engine->Step();
  // The hit was filled while Wall existed and is only read again here, so its truth value has to
  // follow the object's life, not what the cast once saw.
  EXPECT_FALSE(h);
  EXPECT_EQ(h.gameObject(), nullptr);
}

TEST_F(EngineFixture, ContactsReachBothSidesOnceAndStayOnlyWhenAsked) {
  Spawn(R"({"name": "L", "children": [
    {"name": "Floor", "layer": "Static", "position": [0, -1], "colliders": [{"shape": "box", "size": [10, 1]}],
     "components": [{"type": "TestRecorder", "label": "floor"}]},
    {"name": "Ball", "position": [0, 0.2], "body": {"type": "dynamic"}, "colliders": [{"shape": "circle", "radius": 0.25}],
     "components": [{"type": "TestRecorder", "label": "ball", "logStay": true}]}]})");
  // Drops the two Awake entries. No physics has run yet, so no contact is lost.
  Calls().clear();
  engine->RunFor(1.0);
  int enterBall = 0, enterFloor = 0, stayBall = 0, stayFloor = 0;
  for (auto& c : Calls()) {
    enterBall += c == "ball:Enter:Floor";
    enterFloor += c == "floor:Enter:Ball";
    stayBall += c == "ball:Stay:Floor";
    // Matches by prefix, so a Stay on the floor counts whatever object it names. Only the ball
    // sets logStay, hence the zero expected below.
    stayFloor += c.rfind("floor:Stay", 0) == 0;
  }
  EXPECT_EQ(enterBall, 1);
  EXPECT_EQ(enterFloor, 1);
  // The ball's underside starts at 0.2 - 0.25 = -0.05 and the floor's top is at -0.5, so part of
  // the second is spent falling. The low bound leaves room for that.
  EXPECT_GT(stayBall, 10);
  EXPECT_EQ(stayFloor, 0);
}

TEST_F(EngineFixture, ABehaviourMayDestroyObjectsFromAContactCall) {
  struct Eater : pf::Component {
    // Called while contacts are being handed out. Destroy leaves the object in place until the
    // phase ends, so the collision's object stays readable for the rest of the call.
    void OnCollisionEnter2D(const pf::Collision2D& c) override { engine().Destroy(c.gameObject); }
  };
  auto* root = Spawn(R"({"name": "L", "children": [
    {"name": "Floor", "layer": "Static", "position": [0, -1], "colliders": [{"shape": "box", "size": [10, 1]}]},
    {"name": "A", "position": [-1, 0], "body": {}, "colliders": [{"shape": "circle", "radius": 0.25}]},
    {"name": "B", "position": [1, 0], "body": {}, "colliders": [{"shape": "circle", "radius": 0.25}]}]})");
  // Only the floor carries the behaviour, and the collision names the other party, so A and B each
  // go on landing while the floor remains.
  root->FindChild("Floor")->AddComponent<Eater>();
  engine->RunFor(1.0);
  EXPECT_EQ(engine->Find("A"), nullptr);
  EXPECT_EQ(engine->Find("B"), nullptr);
  EXPECT_NE(engine->Find("Floor"), nullptr);
}

TEST_F(EngineFixture, LayerSwitchActsOnTouchingBodiesAndOutlivesASceneLoad) {
  auto drop = R"({"name": "L", "children": [
    {"name": "Floor", "layer": "Static", "position": [0, -1], "colliders": [{"shape": "box", "size": [10, 1]}]},
    {"name": "Hero", "layer": "Hero", "position": [0, 0.5], "body": {}, "colliders": [{"shape": "box", "size": [0.5, 0.5]}]},
    {"name": "Lava", "layer": "Lava", "position": [0, -0.25], "colliders": [{"shape": "box", "size": [4, 0.5]}]}]})";
  auto* root = Spawn(drop);
  engine->RunFor(1.0);
  float restY = root->FindChild("Hero")->position().y;
  // Hero is 0.5 tall, so its centre rests 0.25 above whatever holds it. The lava's top is at -0.25
  // + 0.25 = 0, which gives 0.25; the floor's top is at -0.5, which gives -0.25 later on.
  EXPECT_NEAR(restY, 0.25f, 0.02f);  // resting on the lava slab
  // Thrown while the two are touching: the contact already made has to end and the resting body
  // has to move again, or Hero would stay at 0.25.
  engine->physics().IgnoreLayerCollision("Hero", "Lava", true);
  engine->RunFor(1.0);
  // Now it sinks through the lava onto the floor below it.
  EXPECT_NEAR(root->FindChild("Hero")->position().y, -0.25f, 0.02f);
  // A scene load keeps the switch: it belongs to the whole run.
  std::string err;
  // No scene has this name, so the load reports failure, and the switch has to be set just as
  // before.
  EXPECT_FALSE(engine->LoadSceneNow("no such scene", &err));
  EXPECT_TRUE(engine->physics().GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Lava")));
  // Destroy takes effect only in the step below, so the objects stay valid while the loop goes
  // over them.
  for (auto* o : engine->RootObjects()) engine->Destroy(o);
  engine->Step();
  // Asks with the layers the other way round from the call that set the switch, since the pair has
  // no order.
  EXPECT_TRUE(engine->physics().GetIgnoreLayerCollision(pf::NameToLayer("Lava"), pf::NameToLayer("Hero")));
}

TEST_F(EngineFixture, ObjectMovedByCodeCarriesItsColliderAndSweepsWhatItPushes) {
  auto* root = Spawn(R"({"name": "L", "children": [
    {"name": "Floor", "layer": "Static", "position": [0, -1], "colliders": [{"shape": "box", "size": [20, 1]}]},
    {"name": "Ball", "position": [1, -0.25], "body": {}, "colliders": [{"shape": "circle", "radius": 0.25}]},
    {"name": "Pusher", "layer": "Drag", "position": [0, 0], "colliders": [{"shape": "box", "size": [0.2, 2]}]}]})");
  // Lets the ball come to rest on the floor before the wall starts moving.
  engine->RunFor(0.5);
  auto* pusher = root->FindChild("Pusher");
  // Slide the wall right by 0.05 a frame, as a pin does.
  for (int i = 0; i < 60; ++i) {
    pusher->SetPosition(pusher->position() + pf::Vec3{0.05f, 0, 0});
    // One step for each move keeps the wall's advance at 0.05, a tenth of the ball's width, so the
    // two meet instead of the wall landing beyond the ball.
    engine->Step();
  }
  // 60 moves of 0.05 make 3.0; the tolerance takes up the rounding of the repeated float
  // additions.
  EXPECT_NEAR(pusher->position().x, 3.0f, 1e-4);
  // A press at the wall's new centre finds it, so the collider moved along with the object.
  EXPECT_EQ(engine->physics().Raycast({3.0f, 0}, {0, 0}, 1, pf::LayerMask::Of({"Drag"})).gameObject(), pusher);
  // The ball was pushed ahead of the wall, never through it.
  EXPECT_GT(root->FindChild("Ball")->position().x, 3.0f);
}
