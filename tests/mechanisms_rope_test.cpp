// Real ropes: a chain that hangs, sways when struck and settles, is cut by a
// tap on its drawn length but never by one on its load, and reads as cut.
#include <cmath>
#include "mechanisms/rope.h"
#include "mechanisms/rope_cut.h"
#include "mechanisms_support.h"
#include "platform/physics/joint.h"
#include "platform/render/shape_renderer.h"

using mechtest::World;

namespace {

// A rope hung at (0, 6) holding a princess-sized body by the top of its head.
const char* kHanging = R"({"name": "L", "children": [
  {"name": "Floor", "tag": "Ground", "layer": "Static", "position": [0, -7.5], "colliders": [{"shape": "box", "size": [9, 0.5]}]},
  {"name": "Rope A", "instance": "templates/mechanisms/Rope", "position": [0, 6],
   "overrides": {"Rope": {"name": "Rope 1", "components": [{"type": "Rope", "load": {"ref": "Load"}, "loadAnchor": [0, 0.5]}]},
                 "Cradle": {"active": false}}},
  {"name": "Load", "position": [0, 3], "body": {"type": "dynamic", "mass": 3, "linearDrag": 1, "gravityScale": 2, "fixedRotation": true},
   "colliders": [{"shape": "capsule", "size": [0.56, 1.0]}]}]})";

}  // namespace

TEST(MechanismsRope, ChainHangsFromTheRootAndTheLineFollowsIt) {
  World w(kHanging);
  w.RunUntil(1);
  auto* rope = w.Get<pinfall::Rope>("Rope 1");
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(rope->links().size(), 10u);
  for (auto& l : rope->links()) EXPECT_TRUE(l->GetComponent<pf::RevoluteJoint2D>()->connected());
  std::vector<pf::Vec2> pts = rope->Points();
  EXPECT_NEAR(pts.front().x, 0, 1e-4f);
  EXPECT_NEAR(pts.front().y, 6, 1e-4f);
  pf::GameObject* load = w.Find("Load");
  EXPECT_LT(pf::Vec2::Distance(pts.back(), load->TransformPoint(pf::Vec2{0, 0.5f})), 0.02f);
  EXPECT_NEAR(load->position().y, 3, 0.05f);  // the chain does not stretch under her weight
  // The drawn line runs from the root to the load.
  auto* line = w.Find("Rope 1")->GetComponent<pf::ShapeRenderer>();
  ASSERT_FALSE(line->shapes.empty());
  const auto& drawn = line->shapes[0].points;
  ASSERT_GE(drawn.size(), 20u);
  EXPECT_NEAR(w.Find("Rope 1")->TransformPoint(drawn.back()).y, 3.5f, 0.05f);
}

TEST(MechanismsRope, LoadSwaysWhenStruckAndComesToRest) {
  World w(kHanging);
  w.RunUntil(1);
  pf::GameObject* load = w.Find("Load");
  const float x0 = load->position().x;
  load->GetComponent<pf::Rigidbody2D>()->AddForce({12, 0}, pf::ForceMode::Impulse);
  float furthest = 0;
  int crossings = 0;
  float last = 0;
  while (w.engine().time() < 4) {
    w.engine().Step();
    float dx = load->position().x - x0;
    furthest = std::max(furthest, std::fabs(dx));
    if (last != 0 && (dx > 0) != (last > 0)) ++crossings;
    last = dx;
  }
  EXPECT_GT(furthest, 0.5f);  // it swings out
  EXPECT_GE(crossings, 2);    // and back and forth
  w.RunUntil(14);
  EXPECT_LT(std::fabs(load->position().x - x0), 0.03f);  // and settles under the root
  EXPECT_LT(load->GetComponent<pf::Rigidbody2D>()->velocity().Length(), 0.05f);
}

TEST(MechanismsRope, TapOnTheLoadLeavesTheRopeOneOnItsLowerEndCutsIt) {
  // The load's top is tied at y 3.5; its body spans 2.5 to 3.5.
  struct Case { const char* what; float y; bool cut; };
  const Case cases[] = {
      {"on the load's middle", 3.0f, false},
      {"on the load's head, at the tie", 3.45f, false},
      {"on the rope just above the load", 3.9f, true},
      {"on the rope's middle", 4.75f, true},
      {"a fingertip beside the rope", 4.75f, true},
      {"beside the rope, out of reach", 4.75f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float x = std::string(c.what) == "a fingertip beside the rope" ? 0.35f
              : std::string(c.what) == "beside the rope, out of reach" ? 0.6f : 0.0f;
    std::string at = std::to_string(x) + " " + std::to_string(c.y);
    World w(kHanging, "at 1 press world " + at + "\nat 1.05 release world " + at);
    w.RunUntil(1.2);
    EXPECT_EQ(w.Find("Rope A") == nullptr, c.cut);
  }
}

TEST(MechanismsRope, CutRemovesTheAssemblySnapsTheEndsBackAndTheLoadFalls) {
  World w(kHanging, "at 1 press world 0 4.75\nat 1.05 release world 0 4.75");
  w.RunUntil(1.0);
  pf::GameObject* load = w.Find("Load");
  ASSERT_EQ(w.Find("Rope A"), nullptr);
  ASSERT_NE(load, nullptr);
  auto* effect = w.engine().FindObjectOfType<pinfall::RopeCut>();
  ASSERT_NE(effect, nullptr);
  auto* shapes = effect->gameObject().GetComponent<pf::ShapeRenderer>();
  ASSERT_EQ(shapes->shapes.size(), 4u);  // two loose ends, each drawn as the rope is
  const float alpha0 = shapes->shapes[0].color.a;
  const float upperLen0 = pf::Vec2::Distance(shapes->shapes[0].points.front(), shapes->shapes[0].points.back());
  w.RunUntil(1.25);
  ASSERT_NE(w.engine().FindObjectOfType<pinfall::RopeCut>(), nullptr);
  EXPECT_LT(shapes->shapes[0].color.a, alpha0);  // fading
  EXPECT_LT(pf::Vec2::Distance(shapes->shapes[0].points.front(), shapes->shapes[0].points.back()), upperLen0 * 0.6f);
  w.RunUntil(1.6);
  EXPECT_EQ(w.engine().FindObjectOfType<pinfall::RopeCut>(), nullptr);  // gone
  w.RunUntil(3);
  EXPECT_LT(load->position().y, -6.0f);  // on the floor
}

TEST(MechanismsRope, CradleFallsWithItsLoadInsteadOfVanishing) {
  World w("ropes.json", "at 1 tap \"Rope 1\"");
  w.RunUntil(0.9);
  pf::GameObject* cradle = w.Find("Rope A")->FindPath("Cradle");
  ASSERT_NE(cradle, nullptr);
  const float y = cradle->position().y;
  w.RunUntil(2.5);
  EXPECT_EQ(w.Find("Rope A"), nullptr);
  pf::GameObject* fallen = w.Find("Cradle");
  ASSERT_NE(fallen, nullptr);
  EXPECT_LT(fallen->position().y, y - 5);
  EXPECT_GT(w.Find("Load")->position().y, fallen->position().y);  // still on it
}
