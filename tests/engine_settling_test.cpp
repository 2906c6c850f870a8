// Debris that settles into static ground: a heap at rest costs nothing, yet
// still falls when its pin goes, gives way when struck, and drops when what
// it lies on is destroyed.
#include <cmath>
#include <map>
#include <string>
#include "engine_test_support.h"
#include "platform/physics/physics.h"

using namespace enginetest;

namespace {

// A heap of `n` settling grains dropped on a pin 0.24 thick over a floor.
std::string Heap(int n) {
  std::string s = R"({"name": "L", "children": [
    {"name": "Floor", "layer": "Static", "position": [0, -4], "colliders": [{"shape": "box", "size": [12, 1]}]},
    {"name": "WallL", "layer": "Static", "position": [-1.6, 1], "colliders": [{"shape": "box", "size": [0.2, 4]}]},
    {"name": "WallR", "layer": "Static", "position": [1.6, 1], "colliders": [{"shape": "box", "size": [0.2, 4]}]},
    {"name": "Pin", "layer": "Drag", "position": [0, 0], "colliders": [{"shape": "box", "size": [3, 0.24]}]})";
  for (int i = 0; i < n; ++i) {
    float x = -1.2f + 0.2f * float(i % 12) + (i / 12 % 2 ? 0.1f : 0.0f), y = 0.3f + 0.19f * float(i / 12);
    s += R"(, {"name": "G)" + std::to_string(i) + R"(", "tag": "Rock", "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) + R"(], "body": {"mass": 0, "linearDrag": 1, "fixedRotation": true, "settles": true},
       "colliders": [{"shape": "circle", "radius": 0.09, "friction": 0.9, "density": 3}]})";
  }
  return s + "]}";
}

// A heap of kGrains dropped on its pin and left to come to rest: every grain
// settled, and where each one lies.
struct SettledHeap : EngineFixture {
  static constexpr int kGrains = 36;
  void SetUp() override {
    EngineFixture::SetUp();
    root = Spawn(Heap(kGrains));
    ASSERT_NE(root, nullptr);
    engine->RunFor(2.0);
    ASSERT_EQ(Settled(), kGrains);
    for (int i = 0; i < kGrains; ++i) before[i] = Grain(i)->position();
  }
  pf::GameObject* Grain(int i) {
    std::string name = "G";
    name += std::to_string(i);  // not "G" + ...: GCC 12 warns (-Wrestrict) on that once inlined
    return root->FindChild(name);
  }
  int Settled() {
    int k = 0;
    for (int i = 0; i < kGrains; ++i) k += Grain(i)->GetComponent<pf::Rigidbody2D>()->settled();
    return k;
  }
  pf::GameObject* root = nullptr;
  pf::Vec3 before[kGrains];
};

}  // namespace

TEST_F(SettledHeap, HeapSettlesAndFallsAsOneWhenItsPinIsPulled) {
  // Pull the pin out sideways, 0.15 a frame, as a swiped pin moves.
  auto* pin = root->FindChild("Pin");
  for (int i = 0; i < 40; ++i) {
    pin->SetPosition(pin->position() + pf::Vec3{0.15f, 0, 0});
    engine->Step();
  }
  engine->RunFor(1.5);
  // Every grain fell to the floor, none was left hanging where the pin was.
  for (int i = 0; i < kGrains; ++i) EXPECT_LT(Grain(i)->position().y, before[i].y - 2.0f) << i;
  // And on the floor the heap settles again.
  engine->RunFor(2.0);
  EXPECT_GT(Settled(), kGrains * 3 / 4);
}

TEST_F(SettledHeap, SettledHeapGivesWayToADropAndHoldsWhatRestsOnIt) {
  // A heavy ball dropped from high up onto the middle of the heap.
  pf::GameObject* ball = Spawn(R"({"name": "Ball", "position": [0.05, 3],
      "body": {"mass": 1}, "colliders": [{"shape": "circle", "radius": 0.25}],
      "components": [{"type": "TestRecorder", "label": "ball"}]})");
  ASSERT_NE(ball, nullptr);
  engine->RunFor(3.0);
  int moved = 0;
  for (int i = 0; i < kGrains; ++i) moved += pf::Vec3::Distance(before[i], Grain(i)->position()) > 0.02f;
  EXPECT_GT(moved, 0);
  // It came to rest on the heap, not in it or under it.
  EXPECT_GT(ball->position().y, 0.5f);
  EXPECT_LT(std::abs(ball->GetComponent<pf::Rigidbody2D>()->velocity().y), 0.05f);
  // The struck grains settle again under it.
  engine->RunFor(2.0);
  EXPECT_GT(Settled(), kGrains * 3 / 4);
}

TEST_F(EngineFixture, SettledGrainFallsWhenItsSupportGoesAndTouchesBeginOnce) {
  for (bool destroy : {true, false}) {
    Calls().clear();
    auto* root = Spawn(R"({"name": "L", "children": [
      {"name": "Floor", "layer": "Static", "position": [0, -4], "colliders": [{"shape": "box", "size": [12, 1]}]},
      {"name": "Crate", "position": [0, -3.2], "body": {"mass": 5}, "colliders": [{"shape": "box", "size": [1, 0.6]}]},
      {"name": "G", "position": [0, -2.8], "body": {"mass": 0, "linearDrag": 1, "fixedRotation": true, "settles": true},
       "colliders": [{"shape": "circle", "radius": 0.09, "density": 3}],
       "components": [{"type": "TestRecorder", "label": "grain"}]}]})");
    engine->RunFor(1.5);
    auto* grain = root->FindChild("G");
    auto* body = grain->GetComponent<pf::Rigidbody2D>();
    ASSERT_TRUE(body->settled());
    auto* crate = root->FindChild("Crate");
    if (destroy) engine->Destroy(crate);
    else crate->GetComponent<pf::Rigidbody2D>()->SetVelocity({6, 0});
    engine->RunFor(1.5);
    const char* how = destroy ? "destroyed" : "moved";
    EXPECT_LT(grain->position().y, -3.35f) << how;
    EXPECT_TRUE(body->settled()) << how;
    // Thawed by code and settled again where it lies.
    body->SetVelocity({0, -0.01f});
    EXPECT_FALSE(body->settled());
    engine->RunFor(1.0);
    EXPECT_TRUE(body->settled()) << how;
    // Each touch began once, however often the grain changed its kind.
    int crateEnters = 0, floorEnters = 0;
    for (auto& c : Calls()) {
      crateEnters += c == "grain:Enter:Crate";
      floorEnters += c == "grain:Enter:Floor";
    }
    EXPECT_EQ(crateEnters, 1) << how;
    EXPECT_EQ(floorEnters, 1) << how;
    engine->Destroy(root);
    engine->Step();
  }
}
