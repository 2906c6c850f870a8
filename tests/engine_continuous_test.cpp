// When a step needs continuous collision, and that a fast body still gets it.
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include "engine_test_support.h"
#include "platform/physics/continuous.h"
#include "platform/physics/physics.h"

using namespace enginetest;

TEST(PhysicsContinuous, OnlyWhenSomeBodyCouldPassThroughAShape) {
  // At 60 steps a second a body may move a quarter of its thinnest part a
  // step: 0.0225 for a grain of radius 0.09 (gravity adds 0.0027).
  struct Case {
    const char* what;
    b2BodyType type;
    b2Vec2 half;  // box half-size; x 0: a circle of radius half.y
    b2Vec2 velocity;
    float spin;
    bool withGrain;  // a resting grain beside it
    bool expect;
  };
  const Case cases[] = {
      {"resting grain", b2_dynamicBody, {0, 0.09f}, {0, 0}, 0, false, false},
      {"grain at 1 unit/s", b2_dynamicBody, {0, 0.09f}, {0, -1}, 0, false, false},
      {"grain at 2 units/s", b2_dynamicBody, {0, 0.09f}, {2, 0}, 0, false, true},
      {"wide crate at 5 units/s", b2_dynamicBody, {0.5f, 0.5f}, {5, 0}, 0, false, false},
      {"thin bar spinning", b2_dynamicBody, {1, 0.05f}, {0, 0}, 5, false, true},
      {"slow pin by a grain", b2_kinematicBody, {1, 0.12f}, {1, 0}, 0, true, false},
      {"swiped pin by a grain", b2_kinematicBody, {1, 0.12f}, {6, 0}, 0, true, true},
      {"swiped pin alone", b2_kinematicBody, {1, 0.12f}, {6, 0}, 0, false, false},
  };
  for (const Case& c : cases) {
    b2World world(b2Vec2(0, -9.81f));
    b2BodyDef def;
    def.type = c.type;
    def.linearVelocity = c.velocity;
    def.angularVelocity = c.spin;
    b2Body* b = world.CreateBody(&def);
    b2CircleShape circle;
    b2PolygonShape box;
    circle.m_radius = c.half.y;
    box.SetAsBox(c.half.x, c.half.y);
    b->CreateFixture(c.half.x == 0 ? static_cast<b2Shape*>(&circle) : &box, 1.0f);
    if (c.withGrain) {
      b2BodyDef g;
      g.type = b2_dynamicBody;
      g.position = {0, 3};
      b2CircleShape grain;
      grain.m_radius = 0.09f;
      world.CreateBody(&g)->CreateFixture(&grain, 1.0f);
    }
    EXPECT_EQ(pf::NeedsContinuous(world, 1.0f / 60), c.expect) << c.what;
  }
}

TEST_F(EngineFixture, AFastSmallBodyStillStopsAtAThinWall) {
  auto* root = Spawn(R"({"name": "L", "children": [
    {"name": "Wall", "layer": "Static", "position": [2, 0], "colliders": [{"shape": "box", "size": [0.05, 4]}]},
    {"name": "Shot", "position": [0, 0], "body": {"gravityScale": 0}, "colliders": [{"shape": "circle", "radius": 0.05}]}]})");
  auto* shot = root->FindChild("Shot")->GetComponent<pf::Rigidbody2D>();
  shot->SetVelocity({60, 0});  // a unit a step, twenty times its radius
  engine->RunFor(0.5);
  EXPECT_LT(root->FindChild("Shot")->position().x, 2.0f);
}
