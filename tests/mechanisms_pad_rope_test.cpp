// Moving pads and ropes: what a tap does to them, and what it does not.
#include "mechanisms/moveable_pad.h"
#include "mechanisms/pin_long.h"
#include "mechanisms/rope.h"
#include "mechanisms_support.h"
#include "rounds/game_manager.h"

using mechtest::World;
using pinfall::MoveablePad;

namespace {
// The box is the part that moves, so positions are read from it and not from the pad's root. The
// pad must exist in the level, since the result of Find is used unchecked.
pf::GameObject* BoxOf(World& w, const char* pad) { return w.Find(pad)->FindChild("Box"); }
// The behaviour sits on the "Touch" child of the box and not on the box itself.
MoveablePad* PadOf(World& w, const char* pad) { return BoxOf(w, pad)->FindChild("Touch")->GetComponent<MoveablePad>(); }
}  // namespace

TEST(MechanismsPad, LevelWithTheCentreGoesToTheRightPoint) {
  // In both cases the box is exactly level with the centre on the axis that decides the side, so
  // neither side wins by comparison. The tie must go to the right point.
  struct Case { const char* pad; pf::Vec3 target; } cases[] = {
      {"Pad Level", {-3, 4.5f, 0}},   // side test on y, box.y == centre.y
      {"Pad Column", {2, -4, 0}},     // side test on x, box.x == centre.x
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.pad);
    World w("pads.json", std::string("at 1 tap \"") + c.pad + "\"");
    // The move takes half a second from the tap at 1, so by 2 the pad has long arrived and exact
    // positions can be compared.
    w.RunUntil(2);
    EXPECT_EQ(PadOf(w, c.pad)->rightPoint.get(), w.Find(c.pad)->FindPath("Path/Right"));
    EXPECT_EQ(BoxOf(w, c.pad)->position(), c.target);
    EXPECT_EQ(BoxOf(w, c.pad)->localPosition(), w.Find(c.pad)->FindPath("Path/Right")->localPosition());
    EXPECT_FALSE(PadOf(w, c.pad)->isMoving);
  }
}

TEST(MechanismsPad, MovesLinearlyInHalfASecondAndIgnoresTapsWhileMoving) {
  // Tapped at 1.0; the tap at 1.2 falls inside the move and is dropped; the
  // tap at 2.0 sends it back.
  World w("pads.json", "at 1 tap \"Pad Toggle\"\nat 1.2 tap \"Pad Toggle\"\nat 2 tap \"Pad Toggle\"");
  pf::GameObject* box = BoxOf(w, "Pad Toggle");
  MoveablePad* pad = PadOf(w, "Pad Toggle");
  const float y0 = box->localPosition().y;  // -1.5 (the left marker), up to +1.5
  w.RunUntil(1);
  EXPECT_TRUE(pad->isMoving);
  EXPECT_NEAR(box->localPosition().y, y0 + 3.0f / 30.0f, 1e-4);  // first step in the tap's frame
  w.RunUntil(1.25);
  // The way is 3 units in 30 frames, or 0.1 a frame. The first step falls in the frame of the tap,
  // so 15 frames later 16 steps are done: -1.5 + 1.6 = 0.1.
  EXPECT_NEAR(box->localPosition().y, y0 + 3.0f * 16.0f / 30.0f, 1e-4);
  // The value -1 means "not seen yet", so each time is recorded only once. The loop ends at 1.9,
  // before the tap at 2 starts the way back.
  double arrived = -1, cleared = -1;
  while (w.engine().time() < 1.9) {
    w.engine().Step();
    if (arrived < 0 && box->localPosition().y == 1.5f) arrived = w.engine().time();
    if (cleared < 0 && !pad->isMoving) cleared = w.engine().time();
  }
  EXPECT_NEAR(arrived, 1.5, 0.02);
  EXPECT_NEAR(cleared - arrived, 1.0 / 60.0, 1e-6);  // clears one frame after it arrives
  EXPECT_EQ(box->localPosition(), pf::Vec3(0, 1.5f, 0));
  w.RunUntil(2.6);
  EXPECT_EQ(box->localPosition(), pf::Vec3(0, -1.5f, 0));
}

TEST(MechanismsPad, TapAtItsTargetHoldsItStillForHalfASecond) {
  World w("pads.json", "at 1 tap \"Pad Stay\"\nat 1.25 tap \"Pad Stay\"");
  pf::GameObject* box = BoxOf(w, "Pad Stay");
  MoveablePad* pad = PadOf(w, "Pad Stay");
  const pf::Vec3 at = box->position();
  double busyFrom = -1, busyTo = -1;
  while (w.engine().time() < 2) {
    w.engine().Step();
    EXPECT_EQ(box->position(), at);
    if (pad->isMoving && busyFrom < 0) busyFrom = w.engine().time();
    // The end is looked for only after a start was seen; otherwise the idle frames before the tap
    // would count as the end.
    if (!pad->isMoving && busyFrom >= 0 && busyTo < 0) busyTo = w.engine().time();
  }
  EXPECT_NEAR(busyFrom, 1.0, 1e-6);
  // The tap at 1.25 did not start a second move.
  EXPECT_NEAR(busyTo - busyFrom, 0.5, 0.04);
}

TEST(MechanismsPad, PressAloneMovesAndTapsMissingEveryPadDoNothing) {
  // The first press has no release of its own, so the move can only come from the press.
  World w("pads.json", "at 1 press world 2.5 1.5\nat 2 press world 0 0\nat 2.1 release world 0 0");
  w.RunUntil(1.6);
  EXPECT_EQ(BoxOf(w, "Pad Toggle")->localPosition(), pf::Vec3(0, 1.5f, 0));
  // A press on one pad must leave the others idle.
  for (const char* other : {"Pad Level", "Pad Column", "Pad Stay"}) EXPECT_FALSE(PadOf(w, other)->isMoving) << other;
  const pf::Vec3 level = BoxOf(w, "Pad Level")->position();
  w.RunUntil(3);
  EXPECT_EQ(BoxOf(w, "Pad Level")->position(), level);
  EXPECT_FALSE(PadOf(w, "Pad Toggle")->hit);  // the empty press replaced what it had found
}

TEST(MechanismsPad, DecidedRoundIgnoresTapsButFinishesAMoveUnderWay) {
  World w("pads.json", "at 1 tap \"Pad Toggle\"\nat 1.4 tap \"Pad Level\"");
  auto* round = w.engine().CreateObject("Round")->AddComponent<pinfall::GameManager>();
  // At 1.2 the first move, from 1.0 to 1.5, is still under way, while the tap on the other pad at
  // 1.4 comes after the round is won.
  w.RunUntil(1.2);
  round->isGameWin = true;
  w.RunUntil(2.5);
  EXPECT_EQ(BoxOf(w, "Pad Toggle")->localPosition(), pf::Vec3(0, 1.5f, 0));
  EXPECT_EQ(BoxOf(w, "Pad Level")->localPosition(), pf::Vec3(0, 0, 0));
  EXPECT_FALSE(PadOf(w, "Pad Level")->isMoving);
}

TEST(MechanismsPad, PressOnAPadOverAPinAlsoPicksThePin) {
  // One gesture serves both: its press starts the pad, and the whole swipe to the left pulls the
  // pin beneath.
  World w("pads.json", "at 1 swipe \"Pad Toggle\" left 0.3");
  const float pinX = w.Find("Pin")->position().x;
  w.RunUntil(2);
  EXPECT_EQ(BoxOf(w, "Pad Toggle")->localPosition(), pf::Vec3(0, 1.5f, 0));
  EXPECT_LT(w.Find("Pin")->position().x, pinX - 5);
}

TEST(MechanismsRope, PressCutsTheWholeAssemblyAndTheLoadFalls) {
  World w("ropes.json", "at 1 press world -2.5 5.5");
  pf::GameObject* load = w.Find("Load");
  w.RunUntil(0.9);
  const float y = load->position().y;
  EXPECT_NEAR(y, 4.45f, 0.05f);  // held by the cradle
  w.RunUntil(1);
  // Both are gone in the very frame of the press, without waiting for a release.
  EXPECT_EQ(w.Find("Rope A"), nullptr);
  EXPECT_EQ(w.Find("Rope 1"), nullptr);
  EXPECT_NE(w.Find("Rope B"), nullptr);
  w.RunUntil(2.5);
  EXPECT_LT(load->position().y, -6.0f);  // on the floor
}

TEST(MechanismsRope, RopesOfOneNameAreCutTogether) {
  // A single tap on "Rope 2" must remove both assemblies, B and C, and leave A alone.
  World w("ropes.json", "at 1 tap \"Rope 2\"");
  w.RunUntil(1.5);
  EXPECT_EQ(w.Find("Rope B"), nullptr);
  EXPECT_EQ(w.Find("Rope C"), nullptr);
  EXPECT_NE(w.Find("Rope A"), nullptr);
}

TEST(MechanismsRope, RopesCanBeCutAfterTheRoundIsDecided) {
  // Runs once with the round won and once with it lost. Unlike the pads, ropes do not look at the
  // result.
  for (int outcome = 0; outcome < 2; ++outcome) {
    World w("ropes.json", "at 1 tap \"Rope 1\"");
    auto* round = w.engine().CreateObject("Round")->AddComponent<pinfall::GameManager>();
    (outcome ? round->isGameOver : round->isGameWin) = true;
    w.RunUntil(1.5);
    EXPECT_EQ(w.Find("Rope A"), nullptr);
  }
}

TEST(MechanismsRope, ReleaseAndPressesElsewhereCutNothing) {
  // The release at (-2.5, 5.5) is at the point where a press cuts "Rope A" in the test above, so
  // this shows that only the press counts.
  World w("ropes.json", "at 1 press world 0 0\nat 1.1 release world -2.5 5.5\nat 2 press world -2.5 1");
  w.RunUntil(3);
  for (const char* a : {"Rope A", "Rope B", "Rope C"}) EXPECT_NE(w.Find(a), nullptr) << a;
}

TEST(MechanismsRope, SwipeStartingOnARopeOverAPinCutsTheRopeAndPullsThePin) {
  World w("ropes.json", "at 1 press world 1 5.5\nat 1.1 release world -2 5.5");
  const float pinX = w.Find("Pin")->position().x;
  // Stops before the release at 1.1, so the cut cannot have come from the finished swipe. The pin
  // is checked later, once the swipe is complete.
  w.RunUntil(1);
  EXPECT_EQ(w.Find("Rope B"), nullptr);  // cut on the press
  w.RunUntil(2.5);
  EXPECT_LT(w.Find("Pin")->position().x, pinX - 5);
}
