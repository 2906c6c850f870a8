// The round's pause panel and the modal panels: pausing freezes the round
// (no game time, no input reaches the level), resume goes on where it
// stopped, restart starts a new round without costing a life, and an open
// panel takes every tap so that nothing beneath it is pressed.
#include <gtest/gtest.h>
#include "frontend_support.h"

using frontendtest::Events;
using frontendtest::Simulate;
using pf::Json;

namespace {

pf::SimOptions Level1(const std::string& script, double limit) {
  pf::SimOptions o;
  o.level = 1;
  o.noAds = true;
  o.scriptText = script;
  o.timeLimit = limit;
  o.untilDecided = true;
  o.prefsSet = {{"StartGame", 1}, {"Life", 2}, {"Coin", 700}, {"Music", 1}, {"Sound", 1}, {"LockLevel", 1}};
  return o;
}

// Events of the run itself, up to its "end" (the engine's teardown comes after).
int Count(const std::vector<Json>& trace, const std::string& ev, const std::string& key, const std::string& value) {
  int n = 0;
  for (auto& e : trace) {
    if (e.value("ev", "") == "end") break;
    n += e.value("ev", "") == ev && e.value(key, "") == value;
  }
  return n;
}

double LastGameTime(const std::vector<Json>& trace) { return trace.empty() ? -1 : trace.back().value("t", -1.0); }

}  // namespace

TEST(RoundsPause, PausedRoundStandsStillAndTakesNoSwipe) {
  // Level 1's winning swipe, made while the pause panel is open, lands on the
  // panel: the pin stays, and no game time passes for eight seconds.
  pf::SimResult r;
  auto trace = Simulate(Level1("at 1.0 tap \"Pause Button\"\nat 3.0 swipe \"Pin 1\" left\n", 9), &r);
  EXPECT_EQ(r.outcome, "");
  EXPECT_EQ(Count(trace, "clock", "hold", "pause"), 1);
  EXPECT_EQ(Count(trace, "clock", "release", "pause"), 0);
  EXPECT_LT(LastGameTime(trace), 1.1);
  EXPECT_EQ(Count(trace, "sound", "clip", "sfx/pin"), 0);  // the pin was never touched
}

TEST(RoundsPause, ResumeGoesOnWhereTheRoundStopped) {
  // Paused from 1 s to 2 s of real time: the same swipe wins one second later
  // than it would have, in game time exactly as unpaused.
  pf::SimResult plain, paused;
  auto a = Simulate(Level1("at 3.0 swipe \"Pin 1\" left\n", 20), &plain);
  auto b = Simulate(Level1("at 1.0 tap \"Pause Button\"\nat 2.0 tap \"Resume Button\"\nat 4.0 swipe \"Pin 1\" left\n", 20),
                    &paused);
  ASSERT_EQ(plain.outcome, "won");
  EXPECT_EQ(paused.outcome, "won");
  EXPECT_EQ(Count(b, "clock", "release", "pause"), 1);
  // Game time lost to the pause: the press came in at game time 3, as before.
  EXPECT_NEAR(paused.endTime, plain.endTime, 0.05);
}

TEST(RoundsPause, TapBesideThePanelResumesAndReachesNothingBelow) {
  // (20, 20) is outside the pause panel, over the level's floor.
  pf::SimResult r;
  auto trace = Simulate(Level1("at 1.0 tap \"Pause Button\"\nat 1.5 press px 20 20\nat 1.55 release px 20 20\nat 2.0 swipe \"Pin 1\" left\n", 20), &r);
  EXPECT_EQ(Count(trace, "clock", "release", "pause"), 1);
  EXPECT_EQ(r.outcome, "won");
}

TEST(RoundsPause, RestartLoadsANewRoundWithoutCostingALife) {
  pf::SimResult r;
  auto trace = Simulate(Level1("at 1.0 tap \"Pause Button\"\nat 1.5 tap \"Restart Button\"\nat 5.0 swipe \"Pin 1\" left\n", 20), &r);
  EXPECT_EQ(Count(trace, "scene", "name", "MainGame"), 2);
  EXPECT_EQ(Count(trace, "clock", "release", "pause"), 1);
  for (auto& e : Events(trace, "pref"))
    if (e.value("key", "") == "Life") {
      EXPECT_EQ(e.value("value", 0), 2) << e.dump();
    }
  // The new round runs: the swipe wins it.
  EXPECT_EQ(r.outcome, "won");
}

TEST(RoundsPause, HomeLeavesThePausedRoundAndTheClockRuns) {
  pf::SimOptions o = Level1("at 1.0 tap \"Pause Button\"\nat 1.5 tap \"Pause Home Button\"\n", 3);
  o.untilDecided = false;
  auto trace = Simulate(o);
  EXPECT_EQ(Count(trace, "scene", "name", "MainHome"), 1);
  EXPECT_EQ(Count(trace, "clock", "release", "pause"), 1);
  EXPECT_NEAR(LastGameTime(trace), 2.5, 0.05);  // half a second of the three was paused
}

TEST(RoundsPause, NoPauseOnceTheRoundIsDecided) {
  // Level 1 is won at about 6.4 s; the pause button is gone by then.
  pf::SimOptions o = Level1("at 3.0 swipe \"Pin 1\" left\nat 8.0 tap \"Pause Button\"\n", 10);
  o.untilDecided = false;
  pf::SimResult r;
  auto trace = Simulate(o, &r);
  EXPECT_EQ(r.outcome, "won");
  EXPECT_EQ(Count(trace, "clock", "hold", "pause"), 0);
}

TEST(FrontendModal, OpenPanelsTakeTheTapsMeantForButtonsBeneath) {
  // Settings open over the PLAY button: a tap on the panel's empty middle
  // presses nothing; a tap beside the panel closes it. The level grid's gaps
  // lie over the LIFE button: a tap there opens no hidden panel.
  pf::SimOptions o;
  o.scene = "MainHome";
  o.noAds = true;
  o.timeLimit = 4;
  o.prefsSet = {{"StartGame", 1}, {"Life", 3}, {"Coin", 700}, {"LockLevel", 1}};
  o.scriptText =
      "at 0.5 tap \"SettingButton\"\n"
      "at 1.0 press px 360 520\nat 1.05 release px 360 520\n"      // over PLAY, on the settings panel
      "at 1.5 press px 360 1270\nat 1.55 release px 360 1270\n"     // beside the panel: closes it
      "at 2.2 tap \"PlayButton\"\n"  // the selector opens
      "at 2.7 press px 300 340\nat 2.75 release px 300 340\n"      // a gap of the grid, over LIFE
      "at 3.2 press px 360 1275\nat 3.25 release px 360 1275\n";    // beside the selector: closes it
  auto trace = Simulate(o);
  std::vector<std::string> anims;
  for (auto& e : Events(trace, "anim")) anims.push_back(e.value("object", "") + ":" + e.value("clip", ""));
  const std::vector<std::string> expected = {"Canvas/SettingPanel:open", "Canvas/SettingPanel:close",
                                             "Canvas/LevelSelector:open", "Canvas/LevelSelector:close"};
  EXPECT_EQ(anims, expected);
}
