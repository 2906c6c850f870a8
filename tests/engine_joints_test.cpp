// Joints from content: each kind holds what it promises, goes with either of
// its bodies, shows in snapshots, and names the object it cannot build.
#include <cmath>
#include "engine_test_support.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"

using namespace enginetest;

namespace {

// A static beam at the top, a 1 x 0.2 dynamic bar whose right end starts at
// the beam's middle, and whatever joint `joint` names on the bar.
std::string Rig(const std::string& joint, const std::string& barExtra = "") {
  // The bar is 1 wide and centred at (-0.5, 1.5), so its local anchor [0.5, 0] is the world point
  // (0, 1.5). Its top at 1.6 stays clear of the beam's underside at 1.9, so contact does not
  // disturb the start. barExtra is pasted inside the body object after "mass", so it must be empty
  // or begin with a comma; joint must be a complete component object.
  return R"({"name": "L", "children": [
    {"name": "Beam", "layer": "Static", "position": [0, 2], "colliders": [{"shape": "box", "size": [2, 0.2]}]},
    {"name": "Bar", "position": [-0.5, 1.5], "body": {"type": "dynamic", "mass": 1)" + barExtra + R"(},
     "colliders": [{"shape": "box", "size": [1, 0.2]}],
     "components": [)" + joint + R"(]}]})";
}

float Dist(pf::Vec2 a, pf::Vec2 b) { return pf::Vec2::Distance(a, b); }

}  // namespace

// Each case builds a rig, runs 180 frames, which is three seconds at 60 frames a second, and then
// checks where the bar ended up. The expected numbers depend on that duration and on the rig's
// starting pose.
TEST_F(EngineFixture, EachJointHoldsWhatItPromises) {
  struct Case {
    const char* what;
    std::string joint;
    std::string barExtra;
    std::function<void(pf::GameObject& bar, pf::Joint2D& j)> check;
  };
  // World position of the bar's right end at the start, the fixed point the first case swings
  // about.
  const pf::Vec2 hinge{0, 1.5f};
  const Case cases[] = {
      {"a hinge keeps the anchors together and swings",
       R"({"type": "RevoluteJoint2D", "connectedBody": {"ref": "Beam"}, "anchor": [0.5, 0]})",
       R"(, "angularDrag": 4)",
       [&](pf::GameObject& bar, pf::Joint2D& j) {
         EXPECT_LT(Dist(j.worldAnchor(), j.worldConnectedAnchor()), 0.01f);
         EXPECT_NEAR(Dist(bar.position().xy(), hinge), 0.5f, 0.01f);
         // Hanging straight down, the centre is half a bar below the hinge: 1.5 - 0.5 = 1.0. The
         // angular drag of 4 in this case damps the swing so that it has settled by the time of
         // the check.
         EXPECT_NEAR(bar.position().y, 1.0f, 0.05f);  // swung down and came to hang
       }},
      {"a hinge with limits stops at them",
       R"({"type": "RevoluteJoint2D", "anchor": [0.5, 0], "useLimits": true, "lowerAngle": -30, "upperAngle": 30})", "",
       [&](pf::GameObject&, pf::Joint2D& j) {
         // The bar lies to the left of the hinge, so its weight turns it counterclockwise, the
         // positive direction, and it comes to rest on the upper limit and not the lower one.
         EXPECT_NEAR(static_cast<pf::RevoluteJoint2D&>(j).jointAngle(), 30, 2);
       }},
      {"a hinge with a motor turns at its speed",
       R"({"type": "RevoluteJoint2D", "anchor": [0.5, 0], "useMotor": true, "motorSpeed": 45, "maxMotorTorque": 1000})",
       R"(, "gravityScale": 0)",
       [&](pf::GameObject& bar, pf::Joint2D&) {
         EXPECT_NEAR(bar.GetComponent<pf::Rigidbody2D>()->angularVelocity(), 45, 1);
         // 45 degrees a second for three seconds is 135. Gravity is off for this case so that the
         // weight of the bar does not add to or oppose the motor.
         EXPECT_NEAR(bar.rotation(), 135, 3);
       }},
      {"a distance joint keeps its length",
       R"({"type": "DistanceJoint2D", "connectedBody": {"ref": "Beam"}, "distance": 1.5})", "",
       [&](pf::GameObject&, pf::Joint2D& j) {
         // The two bodies' centres start only about 0.71 apart, so the length has to come from the
         // "distance" field and not from the starting pose.
         EXPECT_NEAR(Dist(j.worldAnchor(), j.worldConnectedAnchor()), 1.5f, 0.02f);
       }},
      {"a rope joint is taut at its maximum length",
       R"({"type": "RopeJoint2D", "connectedBody": {"ref": "Beam"}, "maxLength": 2})", "",
       [&](pf::GameObject&, pf::Joint2D& j) {
         // A rope only limits the distance from above; the bar must first fall until it is taut,
         // and its weight then keeps it at 2.
         EXPECT_NEAR(Dist(j.worldAnchor(), j.worldConnectedAnchor()), 2.0f, 0.02f);
       }},
      {"a weld holds the bar where it was",
       R"({"type": "WeldJoint2D", "connectedBody": {"ref": "Beam"}})", "",
       [&](pf::GameObject& bar, pf::Joint2D&) {
         // The expected pose is the starting one. Gravity still acts on the bar, so staying there
         // for three seconds is the weld's doing.
         EXPECT_NEAR(bar.position().x, -0.5f, 0.02f);
         EXPECT_NEAR(bar.position().y, 1.5f, 0.02f);
         EXPECT_NEAR(bar.rotation(), 0, 1);
       }},
      {"a slider moves only along its axis, within its limits",
       R"({"type": "PrismaticJoint2D", "axis": [0, 1], "useLimits": true, "lowerTranslation": -1, "upperTranslation": 0})", "",
       [&](pf::GameObject& bar, pf::Joint2D& j) {
         EXPECT_NEAR(bar.position().x, -0.5f, 1e-3f);
         // Translation counts from the starting place, so the lower limit of -1 along the vertical
         // axis stops the falling bar at 1.5 - 1 = 0.5.
         EXPECT_NEAR(bar.position().y, 0.5f, 0.02f);
         EXPECT_NEAR(static_cast<pf::PrismaticJoint2D&>(j).jointTranslation(), -1, 0.02f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp is called again for every case because the steps below look the bar up by name and
    // expect a log with no lines from an earlier case.
    SetUp();
    pf::GameObject* level = Spawn(Rig(c.joint, c.barExtra));
    ASSERT_NE(level, nullptr);
    pf::GameObject* bar = engine->Find("Bar");
    auto* j = bar->GetComponent<pf::Joint2D>();
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(j->connected());
    engine->RunFrames(180);
    c.check(*bar, *j);
    // front() is evaluated only when the expectation fails, so it is not called on an empty log.
    EXPECT_TRUE(engine->log().lines().empty()) << engine->log().lines().front();
  }
}

TEST_F(EngineFixture, JointGoesWithEitherBody) {
  for (const char* gone : {"Beam", "Bar"}) {
    SCOPED_TRACE(gone);
    SetUp();
    Spawn(Rig(R"({"type": "RevoluteJoint2D", "connectedBody": {"ref": "Beam"}, "anchor": [0.5, 0]})"));
    engine->RunFrames(10);
    // This pointer is used again only in the Beam branch; destroying the bar takes the joint
    // component with it, so the other branch must not touch it.
    auto* j = engine->Find("Bar")->GetComponent<pf::Joint2D>();
    engine->Destroy(engine->Find(gone));
    engine->RunFrames(2);
    if (std::string(gone) == "Beam") {
      EXPECT_FALSE(j->connected());
      float y = engine->Find("Bar")->position().y;
      engine->RunFrames(30);
      // While hinged, the centre cannot sink below 1.0, and it started at 1.5, so a further drop
      // of more than 0.5 is possible only once the joint has let go.
      EXPECT_LT(engine->Find("Bar")->position().y, y - 0.5f);  // falls free
    } else {
      EXPECT_EQ(engine->Find("Bar"), nullptr);
      engine->RunFrames(30);  // the beam lives on without it
      EXPECT_NE(engine->Find("Beam"), nullptr);
    }
  }
}

TEST_F(EngineFixture, JointShowsInSnapshots) {
  Spawn(Rig(R"({"type": "RopeJoint2D", "connectedBody": {"ref": "Beam"}, "maxLength": 2})"));
  // A frame is run first so that the fields are read from a joint that has been built.
  engine->RunFrames(1);
  pf::Json f = pf::ComponentFields(*engine->Find("Bar")->GetComponent<pf::Joint2D>());
  // The reference is written as the object's name. "connected" and "worldAnchor" are not in the
  // content; they report the live state of the joint.
  EXPECT_EQ(f["connectedBody"], "Beam");
  EXPECT_EQ(f["maxLength"], 2);
  EXPECT_EQ(f["connected"], true);
  EXPECT_TRUE(f["worldAnchor"].is_array());
}

// The two table cases are well-formed files whose joints fail only when they are built, so the
// message is looked for in the log after a few frames. A dangling reference is different: Parse
// itself refuses it.
TEST_F(EngineFixture, JointThatCannotBeBuiltNamesItsObject) {
  struct Case { const char* what; std::string level; const char* message; };
  const Case cases[] = {
      {"no body", R"({"name": "L", "children": [{"name": "Loose", "components": [{"type": "WeldJoint2D"}]}]})",
       "object \"L/Loose\", WeldJoint2D: needs a body on its object or a parent"},
      {"joined to itself", Rig(R"({"type": "WeldJoint2D", "connectedBody": {"ref": "Bar"}})"),
       "object \"L/Bar\", WeldJoint2D: connectedBody is its own body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Spawn(c.level);
    engine->RunFrames(5);
    ASSERT_FALSE(engine->log().lines().empty());
    // The whole line is compared, as the first one logged, so a change to the wording or the
    // object path needs a change here too.
    EXPECT_EQ(engine->log().lines().front(), c.message);
  }
  // A reference to an object that is not there fails the file before anything is made.
  std::string err;
  EXPECT_FALSE(engine->templates().Parse(Rig(R"({"type": "WeldJoint2D", "connectedBody": {"ref": "Nowhere"}})"),
                                         "bad.json", &err));
  EXPECT_NE(err.find("connectedBody"), std::string::npos) << err;
}
