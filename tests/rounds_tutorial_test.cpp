// The tutorial hand: shown on the first play of level 1 over the winning
// pin, gone at the first touch, and never again once the player has swiped a
// pin; the first level with a pad teaches the tap the same way.
#include <gtest/gtest.h>
#include "frontend_support.h"

using frontendtest::Events;
using frontendtest::Simulate;
using pf::Json;

namespace {

// Whether the hand is up in each snapshot, and the preference writes.
struct HandRun {
  std::vector<bool> shown;
  std::vector<std::string> lessons;  // "TutorialSwipe=1", ...
};

HandRun PlayLevel(int level, const std::string& script, std::map<std::string, int32_t> prefs, std::vector<double> at) {
  pf::SimOptions o;
  o.level = level;
  o.noAds = true;
  o.scriptText = script;
  o.timeLimit = at.back() + 0.1;
  o.snapshots = at;
  o.snapshotOf = {"TutorialHand"};
  o.prefsSet = prefs;
  HandRun r;
  for (auto& e : Simulate(o)) {
    std::string ev = e.value("ev", "");
    if (ev == "snapshot") r.shown.push_back(e["objects"][0]["components"]["TutorialHand"]["showing"].get<bool>());
    if (ev == "pref" && e.value("key", "").rfind("Tutorial", 0) == 0)
      r.lessons.push_back(e.value("key", "") + "=" + std::to_string(e.value("value", 0)));
  }
  return r;
}

}  // namespace

TEST(RoundsTutorial, HandShowsTheFirstSwipeUntilItIsMade) {
  // First play: up from the start; a swipe makes the lesson learnt.
  HandRun first = PlayLevel(1, "at 3.0 swipe \"Pin 1\" left\n", {}, {1.0, 2.9, 3.5});
  EXPECT_EQ(first.shown, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(first.lessons, (std::vector<std::string>{"TutorialSwipe=1"}));
  // Learnt: never again.
  HandRun again = PlayLevel(1, "", {{"TutorialSwipe", 1}}, {1.0});
  EXPECT_EQ(again.shown, (std::vector<bool>{false}));
  // A touch that is no swipe sends it away for the round but teaches nothing.
  HandRun tap = PlayLevel(1, "at 1.5 press world -2 0\nat 1.55 release world -2 0\n", {}, {1.0, 2.0});
  EXPECT_EQ(tap.shown, (std::vector<bool>{true, false}));
  EXPECT_TRUE(tap.lessons.empty());
  // Other levels teach no swipe.
  EXPECT_EQ(PlayLevel(2, "", {}, {1.0}).shown, (std::vector<bool>{false}));
}

TEST(RoundsTutorial, FirstPadLevelTeachesTheTap) {
  HandRun pad = PlayLevel(7, "at 3.0 tap \"Pad 1\"\n", {{"TutorialSwipe", 1}}, {1.0, 3.5});
  EXPECT_EQ(pad.shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(pad.lessons, (std::vector<std::string>{"TutorialPad=1"}));
  EXPECT_EQ(PlayLevel(7, "", {{"TutorialSwipe", 1}, {"TutorialPad", 1}}, {1.0}).shown, (std::vector<bool>{false}));
}

TEST(RoundsTutorial, ASwipeTooShortNudgesThePinsArrowAndMovesNothing) {
  // A tap on Pin 1 is no swipe: its arrow bounces along the pull, the pin stays.
  pf::SimOptions o;
  o.level = 1;
  o.noAds = true;
  o.scriptText = "at 3.0 tap \"Pin 1\"\n";
  o.timeLimit = 3.6;
  o.snapshots = {2.9, 3.1, 3.5};
  o.snapshotOf = {"Arrow", "Pin 1"};
  o.prefsSet = {{"TutorialSwipe", 1}};
  std::vector<bool> nudging;
  std::vector<double> pinX;
  for (auto& e : Simulate(o)) {
    if (e.value("ev", "") != "snapshot") continue;
    for (auto& obj : e["objects"]) {
      if (obj.value("path", "") == "Level 1/Pin 1/Arrow") nudging.push_back(obj["components"]["PinArrow"]["nudging"].get<bool>());
      if (obj.value("path", "") == "Level 1/Pin 1") pinX.push_back(obj["position"][0].get<double>());
    }
  }
  EXPECT_EQ(nudging, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(pinX.size(), 3u);
  EXPECT_EQ(pinX[0], pinX[2]);
}
