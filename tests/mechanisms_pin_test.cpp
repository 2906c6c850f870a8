// Pins: what counts as a swipe, which way it moves or shakes a pin, blocked
// pins, halted and resumed travels, pulled pins, and a decided round.
#include <cmath>
#include <sstream>
#include "mechanisms/pin_long.h"
#include "mechanisms_support.h"
#include "rounds/game_manager.h"

using mechtest::World;
using pinfall::PinLong;

namespace {

std::string Flags() {
  std::string s;
  if (PinLong::swipedLeft) s += "L";
  if (PinLong::swipedRight) s += "R";
  if (PinLong::swipedUp) s += "U";
  if (PinLong::swipedDown) s += "D";
  return s;
}

struct SwipeCase {
  const char* what;
  const char* pin;
  const char* script;
  const char* flags;  // flags set just after the release
  bool moves;
  int pinSounds;
};

// Pixel (180, 900) is on "Pin L"; (560, 180) and (560, 560) are on "Pin D".
// 0.17 of 720 pixels is 122.4: 180 -> 57.6 is exactly 0.17 widths in the
// pins' 32-bit arithmetic, 180 -> 64.8 is 0.16.
const SwipeCase kSwipes[] = {
    {"a tap", "Pin L", "at 1 press px 180 900\nat 1.02 release px 180 900", "", false, 0},
    {"0.16 widths", "Pin L", "at 1 press px 180 900\nat 1.1 release px 64.8 900", "", false, 0},
    {"exactly 0.17 widths", "Pin L", "at 1 press px 180 900\nat 1.1 release px 57.6 900", "L", true, 1},
    {"a press of exactly 0.5 s", "Pin L", "at 1 press px 180 900\nat 1.5 release px -36 900", "L", true, 1},
    {"a press a frame longer than 0.5 s", "Pin L", "at 1 press px 180 900\nat 1.5167 release px -36 900", "", false, 0},
    {"0.17 widths upright, on a portrait screen", "Pin D", "at 1 press px 560 180\nat 1.1 release px 560 57.6", "D", true, 1},
    {"equal parts count as vertical (a vertical pin moves)", "Pin D",
     "at 1 press px 560 560\nat 1.1 release px 425 425", "D", true, 1},
    {"equal parts count as vertical (a horizontal pin stays)", "Pin L",
     "at 1 press px 180 900\nat 1.1 release px 45 765", "D", false, 1},
    {"only the press picks the pin", "Pin L", "at 1 press px 600 900\nat 1.1 release px 180 900", "L", false, 0},
    {"released far from the pin", "Pin L", "at 1 press px 180 900\nat 1.1 release px -100 1100", "L", true, 1},
};

}  // namespace

TEST(MechanismsPin, SwipeThresholdsAndAxes) {
  // The boundary cases really sit on the 32-bit boundaries.
  EXPECT_EQ(std::fabs(57.6f / 720.0f - 180.0f / 720.0f), PinLong::MIN_SWIPE_DISTANCE);
  EXPECT_LT(std::fabs(64.8f / 720.0f - 180.0f / 720.0f), PinLong::MIN_SWIPE_DISTANCE);
  EXPECT_EQ(45.0f / 720.0f - 180.0f / 720.0f, 765.0f / 720.0f - 900.0f / 720.0f);
  for (const SwipeCase& c : kSwipes) {
    SCOPED_TRACE(c.what);
    World w("pins.json", c.script);
    pf::GameObject* pin = w.Find(c.pin);
    ASSERT_NE(pin, nullptr);
    const pf::Vec3 start = pin->position();
    w.RunUntil(1.52);
    EXPECT_EQ(Flags(), c.flags);
    w.RunUntil(1.9);
    float moved = pf::Vec3::Distance(pin->position(), start);
    if (c.moves) {
      EXPECT_GT(moved, 1.0f);
    } else {
      EXPECT_EQ(pin->position(), start);
    }
    EXPECT_EQ(w.Sounds("pin"), c.pinSounds);
    // No other pin was touched.
    for (const char* other : {"Pin L", "Pin D", "Pin W", "Pin B"}) {
      if (std::string(other) == c.pin) continue;
      EXPECT_FALSE(w.Get<PinLong>(other)->isMoving) << other;
    }
  }
}

TEST(MechanismsPin, PulledPinTravelsAboutNineUnitsAndStays) {
  World w("pins.json", "at 1 swipe \"Pin L\" left 0.3");
  pf::GameObject* pin = w.Find("Pin L");
  auto* p = pin->GetComponent<PinLong>();
  const pf::Vec3 start = pin->position();
  EXPECT_EQ(p->waypoints[0], start);
  EXPECT_NEAR(p->waypoints[1].x, start.x - 10, 1e-4);
  EXPECT_EQ(p->waypoints[1].y, start.y);
  w.RunUntil(3);
  EXPECT_NEAR(start.x - pin->position().x, 9.0f, 0.2f);
  EXPECT_EQ(pin->position().y, start.y);
  EXPECT_EQ(p->speed, 0.0f);
  EXPECT_EQ(p->current, 0);
  EXPECT_TRUE(p->isMoving);
  EXPECT_EQ(Flags(), "");  // the end of the travel clears them
  EXPECT_TRUE(pin->activeInHierarchy());
  EXPECT_EQ(w.Sounds("pin"), 1);
}

TEST(MechanismsPin, StandingPinHoldsDropsCoinsAndCharactersAndPulledOneLetsThemFall) {
  World w(R"({"name": "L", "children": [
    {"name": "Pin 1", "instance": "templates/mechanisms/Pin", "position": [0, 0], "scale": [6, 1]},
    {"name": "WallL", "layer": "Static", "position": [-3.1, 1.1], "colliders": [{"shape": "box", "size": [0.2, 1.9]}]},
    {"name": "WallR", "layer": "Static", "position": [3.1, 1.1], "colliders": [{"shape": "box", "size": [0.2, 1.9]}]},
    {"name": "Coin", "instance": "templates/props/Coin1", "position": [-2, 0.4]},
    {"name": "Body", "layer": "Hero", "position": [0, 0.7], "body": {"type": "dynamic", "mass": 3, "fixedRotation": true},
     "colliders": [{"shape": "capsule", "size": [0.56, 1]}]},
    {"name": "Drops", "instance": "templates/mechanisms/WaterSpawner", "position": [2, 0.6],
     "components": [{"type": "Water2DSpawner", "sizeOfLiquid": 40}]}]})",
          "at 3 swipe \"Pin 1\" left 0.3");
  auto above = [&] {
    int n = 0;
    n += w.Find("Coin")->position().y > 0;
    n += w.Find("Body")->position().y > 0;
    w.engine().ForEachObject([&](pf::GameObject& o) { n += o.name() == "WaterDrop" && o.position().y > 0; });
    return n;
  };
  w.RunUntil(2.9);
  EXPECT_EQ(above(), 42);
  w.RunUntil(5);
  EXPECT_EQ(above(), 0);
}

TEST(MechanismsPin, SwipeAgainstThePullShakesOnceAndEndsExactlyInPlace) {
  World w("pins.json", "at 1 swipe \"Pin L\" right 0.3");
  pf::GameObject* pin = w.Find("Pin L");
  auto* p = pin->GetComponent<PinLong>();
  const pf::Vec3 start = pin->position();
  int shakes = 0;
  bool was = false;
  float furthest = 0;
  double shakeStart = -1, shakeEnd = -1;
  while (w.engine().time() < 2.5) {
    w.engine().Step();
    if (p->isShake && !was) {
      ++shakes;
      shakeStart = w.engine().time();
    }
    if (!p->isShake && was) shakeEnd = w.engine().time();
    was = p->isShake;
    furthest = std::max(furthest, pin->position().x - start.x);
    EXPECT_EQ(pin->position().y, start.y);
  }
  EXPECT_EQ(shakes, 1);
  EXPECT_NEAR(furthest, 0.18f, 1e-4);  // against the pull (right), 0.18 units out
  EXPECT_NEAR(shakeEnd - shakeStart, 0.2, 0.04);
  EXPECT_EQ(pin->position(), start);
  EXPECT_FALSE(p->isMoving);
  EXPECT_EQ(Flags(), "");
  EXPECT_EQ(w.Sounds("pin"), 1);
}

TEST(MechanismsPin, BlockedPinShakesOnAnySwipeAndNamesItsBlocker) {
  for (const char* dir : {"left", "right", "up", "down"}) {
    SCOPED_TRACE(dir);
    World w("pins.json", std::string("at 1 swipe \"Pin B\" ") + dir + " 0.3");
    pf::GameObject* pin = w.Find("Pin B");
    auto* p = pin->GetComponent<PinLong>();
    const pf::Vec3 start = pin->position();
    int shakes = 0;
    bool was = false;
    while (w.engine().time() < 2) {
      w.engine().Step();
      shakes += p->isShake && !was;
      was = p->isShake;
    }
    EXPECT_EQ(shakes, 1);
    EXPECT_FALSE(p->isMoving);
    EXPECT_EQ(pin->position(), start);
    EXPECT_TRUE(p->_hitEdge);
    EXPECT_GT(w.LogLines("HIT EDGE Blocker"), 0);
    EXPECT_EQ(w.Sounds("pin"), 1);
  }
}

TEST(MechanismsPin, PressElsewhereHaltsTheTravelAndPressOnThePinResumesIt) {
  // Swiped at 1.0 (released 1.1); a press at an empty spot at 1.3 halts the
  // pin about 2 units out; a press on the pin at 1.8 sets it going again at
  // once, on the press, with no new swipe.
  World w("pins.json",
          "at 1 press px 180 900\nat 1.1 release px 0 900\n"
          "at 1.3 press world 3 7.5\nat 1.35 release world 3 7.5\n"
          "at 1.8 press world -3 3.25\nat 1.85 release world -3 3.25");
  pf::GameObject* pin = w.Find("Pin L");
  const float x0 = pin->position().x;
  w.RunUntil(1.3);
  const float halted = pin->position().x;
  EXPECT_NEAR(x0 - halted, 2.0f, 0.2f);
  w.RunUntil(1.78);
  EXPECT_EQ(pin->position().x, halted);
  EXPECT_EQ(Flags(), "L");  // the flag stays set while it waits
  w.RunUntil(1.8);
  EXPECT_LT(pin->position().x, halted);  // moved in the frame of the press
  w.RunUntil(3.5);
  EXPECT_NEAR(x0 - pin->position().x, 9.0f, 0.2f);
  EXPECT_EQ(pin->GetComponent<PinLong>()->speed, 0.0f);
  EXPECT_EQ(w.Sounds("pin"), 1);
}

TEST(MechanismsPin, PulledPinNeverTravelsAgainButStillShakes) {
  // "Pin W" is long enough to be pressed at world (4, 5.5) before and after
  // its travel. After it, a swipe the same way only plays the pin sound, and
  // a swipe the other way shakes it where it stands.
  const char* pull = "at 1 press world 4 5.5\nat 1.1 release world 7 5.5\n";
  {
    World w("pins.json", std::string(pull) + "at 3 press world 4 5.5\nat 3.1 release world 7 5.5");
    pf::GameObject* pin = w.Find("Pin W");
    const float x0 = pin->position().x;
    w.RunUntil(2.9);
    const pf::Vec3 out = pin->position();
    EXPECT_NEAR(out.x - x0, 9.0f, 0.2f);
    w.RunUntil(4);
    EXPECT_EQ(pin->position(), out);
    EXPECT_EQ(w.Sounds("pin"), 2);
    EXPECT_FALSE(pin->GetComponent<PinLong>()->isShake);
  }
  {
    World w("pins.json", std::string(pull) + "at 3 press world 4 5.5\nat 3.1 release world 1 5.5");
    pf::GameObject* pin = w.Find("Pin W");
    auto* p = pin->GetComponent<PinLong>();
    w.RunUntil(2.9);
    const pf::Vec3 out = pin->position();
    int shakes = 0;
    bool was = false;
    while (w.engine().time() < 4) {
      w.engine().Step();
      shakes += p->isShake && !was;
      was = p->isShake;
    }
    EXPECT_EQ(shakes, 1);
    EXPECT_EQ(pin->position(), out);
    EXPECT_EQ(w.Sounds("pin"), 2);
  }
}

TEST(MechanismsPin, LeftoverFlagStartsAMatchingPinOnAPress) {
  // A swipe that started on no pin leaves its flag; a later press on a pin
  // pulled that way starts its travel with no swipe.
  World w("pins.json", "at 1 press px 360 1240\nat 1.1 release px 100 1200\nat 2 press px 180 900");
  pf::GameObject* pin = w.Find("Pin L");
  const float x0 = pin->position().x;
  w.RunUntil(1.95);
  EXPECT_EQ(Flags(), "L");
  EXPECT_EQ(pin->position().x, x0);
  w.RunUntil(2.5);
  EXPECT_LT(pin->position().x, x0 - 1);
}

TEST(MechanismsPin, PinsAreDeafOnceTheRoundIsDecided) {
  for (int outcome = 0; outcome < 2; ++outcome) {
    World w("pins.json", "at 1 swipe \"Pin L\" left 0.3\nat 1.5 swipe \"Pin D\" down 0.3");
    auto* round = w.engine().CreateObject("Round")->AddComponent<pinfall::GameManager>();
    w.RunUntil(0.5);
    (outcome ? round->isGameOver : round->isGameWin) = true;
    const pf::Vec3 l = w.Find("Pin L")->position(), d = w.Find("Pin D")->position();
    w.RunUntil(2.5);
    EXPECT_EQ(w.Find("Pin L")->position(), l);
    EXPECT_EQ(w.Find("Pin D")->position(), d);
    EXPECT_EQ(Flags(), "");
    EXPECT_EQ(w.Sounds("pin"), 0);
  }
}

TEST(MechanismsPin, DecidingTheRoundStopsATravellingPinWhereItIs) {
  World w("pins.json", "at 1 swipe \"Pin L\" left 0.3");
  auto* round = w.engine().CreateObject("Round")->AddComponent<pinfall::GameManager>();
  w.RunUntil(1.4);
  round->isGameOver = true;
  const pf::Vec3 at = w.Find("Pin L")->position();
  w.RunUntil(3);
  EXPECT_EQ(w.Find("Pin L")->position(), at);
}

TEST(MechanismsPin, SwipeFlagsOfAnEarlierEngineDoNotCarryOver) {
  {
    World w("pins.json", "at 1 press px 360 1240\nat 1.1 release px 100 1200");
    w.RunUntil(1.5);
    EXPECT_EQ(Flags(), "L");
  }
  World w("pins.json", "at 1 press px 180 900");
  w.RunUntil(1.5);
  EXPECT_EQ(Flags(), "");
  EXPECT_FALSE(w.Get<PinLong>("Pin L")->isMoving);
}

TEST(MechanismsPin, PinWithoutMarkersIsReportedAndStaysPut) {
  World w(R"({"name": "L", "children": [
    {"name": "Bare", "layer": "Drag", "body": {"type": "kinematic"},
     "colliders": [{"shape": "box", "size": [2, 0.5], "isTrigger": true}],
     "components": [{"type": "PinLong"}]}]})",
          "at 1 swipe \"Bare\" left 0.3");
  bool reported = false;
  for (auto& l : w.engine().log().lines()) reported |= l.find("Path/To") != std::string::npos && l.find("Bare") != std::string::npos;
  EXPECT_TRUE(reported);
  w.RunUntil(2);
  EXPECT_EQ(w.Find("Bare")->position(), pf::Vec3(0, 0, 0));
}

TEST(MechanismsPin, PinBlockedJustBeyondItsEdgeStaysBlocked) {
  // "Wall" (on "Drag") starts 0.1 beyond the pin's edge marker: the shake
  // backs the edge 0.18 away from it, farther than the blocking test reaches,
  // yet the pin must not travel, neither during the shake nor on the next
  // swipe in its pull direction.
  World w(R"({"name": "L", "children": [
    {"name": "Pin 1", "instance": "templates/mechanisms/Pin", "position": [0.5, 0], "scale": [3, 1]},
    {"name": "Wall", "layer": "Drag", "position": [-1.256, 0], "colliders": [{"shape": "box", "size": [0.3, 2]}]}]})",
          "at 1 swipe \"Pin 1\" left 0.3\nat 2 swipe \"Pin 1\" left 0.3\nat 3 swipe \"Pin 1\" left 0.3 0.05");
  pf::GameObject* pin = w.Find("Pin 1");
  auto* p = pin->GetComponent<PinLong>();
  const pf::Vec3 start = pin->position();
  float furthestLeft = 0;
  int shakes = 0;
  bool was = false;
  while (w.engine().time() < 4) {
    w.engine().Step();
    furthestLeft = std::max(furthestLeft, start.x - pin->position().x);
    shakes += p->isShake && !was;
    was = p->isShake;
    if (std::fabs(w.engine().time() - 1.9) < 0.01) {
      EXPECT_EQ(pin->position(), start);
    }
  }
  EXPECT_EQ(shakes, 3);
  EXPECT_EQ(furthestLeft, 0.0f);  // never a step toward the wall
  EXPECT_EQ(pin->position(), start);
  EXPECT_FALSE(p->isMoving);
  EXPECT_GT(w.LogLines("HIT EDGE Wall"), 0);
}
