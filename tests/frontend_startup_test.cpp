// Start-up: the launch counter, the first-run values, the progress bar and
// the chain of scenes from the start scene to the home screen.
#include <map>
#include "frontend/next_script.h"
#include "frontend_support.h"
#include "platform/core/prefs.h"

namespace {

using namespace frontendtest;

// `seconds` of real time: the start scene's test ad holds the game 3 s, so
// the home screen opens at about 9.1 s (6.1 s of game time).
pf::SimOptions StartRun(const std::string& prefsPath, double seconds) {
  pf::SimOptions o;
  o.scene = "Start";
  // Runs given the same path share one preference file, which is how a test plays a second launch
  // on top of a first.
  o.prefsPath = prefsPath;
  o.timeLimit = seconds;
  return o;
}

// Keeps the order of the writes and repeats of a key, so comparing the result with a list checks
// order and count as well as values.
std::vector<std::string> PrefWrites(const std::vector<Json>& trace) {
  std::vector<std::string> out;
  for (auto& e : Events(trace, "pref")) out.push_back(e["key"].get<std::string>() + "=" + std::to_string(e["value"].get<int>()));
  return out;
}

// Two runs of 10 s, each long enough to reach the home screen, use one file in a folder that goes
// away with the test.
TEST(FrontendStartup, FirstLaunchWritesFirstRunValuesOnceAndCountsEveryLaunch) {
  TempDir dir;
  std::string prefs = (dir.path / "prefs.json").string();

  auto first = Simulate(StartRun(prefs, 10));
  EXPECT_GT(SceneTime(first, "MainHome"), 0) << "the chain reaches the home screen";
  EXPECT_EQ(PrefWrites(first), (std::vector<std::string>{"appStartedNumber=1", "StartGame=1", "Coin=200", "Life=3",
                                                        "Sound=1", "Music=1", "Vir=1", "LockLevel=1"}));
  {
    // Reads the file itself, since the trace only tells what was written during the run. The block
    // ends this store before the second run opens the same file.
    pf::FilePrefStore store(prefs);
    EXPECT_EQ(store.values(), (std::map<std::string, int32_t>{{"appStartedNumber", 1}, {"StartGame", 1}, {"Coin", 200},
                                                             {"Life", 3}, {"Sound", 1}, {"Music", 1}, {"Vir", 1},
                                                             {"LockLevel", 1}}));
    EXPECT_FALSE(store.HasKey("CurrentLevel"));
    // What the player did between the launches stays.
    store.SetInt("Coin", 740);
    // A stored 0 must count as a value: a first-run check that took 0 for a missing key would turn
    // the music on again.
    store.SetInt("Music", 0);
  }

  auto second = Simulate(StartRun(prefs, 10));
  EXPECT_GT(SceneTime(second, "MainHome"), 0);
  // The whole list is compared, so writing a first-run value again fails here even if the value is
  // unchanged.
  EXPECT_EQ(PrefWrites(second), std::vector<std::string>{"appStartedNumber=2"});
  pf::FilePrefStore store(prefs);
  EXPECT_EQ(store.GetInt("appStartedNumber"), 2);
  EXPECT_EQ(store.GetInt("Coin"), 740);
  EXPECT_EQ(store.GetInt("Music"), 0);
  EXPECT_EQ(store.GetInt("StartGame"), 1);
}

// `index` follows the order of the requested snapshot times. The result is -1 when there is no
// such snapshot or it holds no ProgressBar.
double FillAt(const std::vector<Json>& trace, size_t index) {
  auto shots = Events(trace, "snapshot");
  if (index >= shots.size()) return -1;
  for (auto& o : shots[index]["objects"])
    if (o["name"] == "ProgressBar") return o["components"]["Image"]["fillAmount"].get<double>();
  return -1;
}

TEST(FrontendStartup, ProgressBarIsFullAfterAboutOneSecond) {
  pf::SimOptions o = StartRun("", 4);
  // The bar gains 0.05 per step, the first at the very start: about 19 steps give 0.95 at 0.9 s,
  // and the step at 1.0 s would pass 1. The last time, 3.9 s, lies just before the scene changes.
  o.snapshots = {0.5, 0.9, 1.0, 3.9};
  o.snapshotOf = {"ProgressBar"};
  auto trace = Simulate(o);
  EXPECT_NEAR(FillAt(trace, 0), 0.55, 1e-4);  // 11 steps by 0.5 s
  EXPECT_LT(FillAt(trace, 1), 1.0);
  EXPECT_EQ(FillAt(trace, 2), 1.0);
  EXPECT_EQ(FillAt(trace, 3), 1.0) << "capped at a full bar while the counter runs on to 4";
}

// The switch to "ovu 2" comes after the 81 steps of 0.05 s and one more
// frame, whether or not an ad is ready; "ovu 2" leads home 2 s later.
TEST(FrontendStartup, SceneChainTimingWithAndWithoutAds) {
  for (bool noAds : {false, true}) {
    SCOPED_TRACE(noAds ? "no ad ready" : "test ads ready");
    pf::SimOptions o = StartRun("", 10);
    o.noAds = noAds;
    auto trace = Simulate(o);
    double ovu = SceneTime(trace, "ovu 2");
    double home = SceneTime(trace, "MainHome");
    // 81 x 0.05 s is 4.05 s, and one frame at 60 per second makes 4.067 s. The tolerance is little
    // more than a frame.
    EXPECT_NEAR(ovu, 4.067, 0.02);
    // Event times are game time, which stands still under the ad, so the gap is 2 s in both cases.
    EXPECT_NEAR(home - ovu, 2.0, 0.02);
    int shown = 0;
    // The mediated ad reports "displayed" and the second controller's "opening"; counting both
    // catches two cards shown for one switch.
    for (auto& e : Events(trace, "ad"))
      if (e.value("event", "") == "displayed" || e.value("event", "") == "opening") ++shown;
    EXPECT_EQ(shown, noAds ? 0 : 1) << "one card: the mediated one, which is ready by then";
    int asked = 0;
    for (auto& e : Events(trace, "log"))
      if (e["msg"] == "Show Inters AppLovin") {
        ++asked;
        // Equal times mean the request falls in the same frame as the scene event.
        EXPECT_NEAR(e["t"].get<double>(), ovu, 1e-9) << "asked right after the switch is requested";
      }
    EXPECT_EQ(asked, noAds ? 0 : 1);
  }
}

// A suite name of its own is needed because GoogleTest does not let TEST and TEST_F share one.
struct FrontendStartupEngine : FrontendFixture {};

TEST_F(FrontendStartupEngine, SoundManagerAndSecondAdControllerSurviveTheChain) {
  Load("Start");
  // No ad is filled here, so nothing holds the game and 6.5 s is enough to pass the 6.1 s at which
  // home opens.
  engine->RunFor(6.5);
  ASSERT_EQ(engine->sceneName(), "MainHome");
  EXPECT_TRUE(engine->Find("SoundManager"));
  EXPECT_TRUE(engine->Find("AdsControl"));
  EXPECT_FALSE(engine->Find("SplashController"));
  EXPECT_EQ(engine->targetFrameRate(), 60) << "set by Loading in \"ovu 2\"";
}

TEST_F(FrontendStartupEngine, NextScriptCountsOnItsOwnAndNamesSplash) {
  auto t = engine->templates().Parse(R"({"name": "Next", "components": [{"type": "NextScript"}]})", "next.json", nullptr);
  ASSERT_TRUE(t);
  // A count built on the stored 9 would end at 11; two calls must leave 2.
  engine->prefs().SetInt("appStartedNumber", 9);
  auto* ns = engine->Instantiate(t, nullptr)->GetComponent<pinfall::NextScript>();
  engine->Step();
  ns->nextscene();
  ns->nextscene();
  // Gives a requested scene change a frame to happen before the trace is checked for one.
  engine->Step();
  EXPECT_EQ(engine->prefs().GetInt("appStartedNumber"), 2);
  EXPECT_EQ(ns->sceneToLoad, "Splash");
  EXPECT_FALSE(pinfall::NextScript::instance);
  EXPECT_EQ(Events(trace.events, "scene").size(), 0u) << "nothing opens \"Splash\"";
}

TEST_F(FrontendStartupEngine, SceneControlsOpenTheSceneTheyAreGiven) {
  Load("Start");
  engine->Step();
  // Filled once for both cases. The control that shows no ad goes first, because nothing in the
  // loop closes the ad once it is up.
  ASSERT_TRUE(ads.FillSecond());
  engine->Step();
  struct Case { const char* type; bool showsAd; };
  for (Case c : {Case{"ovuSceneControl1a", false}, Case{"ovuSceneControl", true}}) {
    SCOPED_TRACE(c.type);
    auto t = engine->templates().Parse(std::string(R"({"name": "Ctl", "components": [{"type": ")") + c.type + R"("}]})",
                                       "ctl.json", nullptr);
    ASSERT_TRUE(t);
    pf::GameObject* o = engine->Instantiate(t, nullptr);
    // Checked before any Step, so the ad has to appear while the object is being created.
    EXPECT_EQ(bool(ads.interstitials().FirstShowing()), c.showsAd);
    std::string err;
    ASSERT_TRUE(pf::CallOperation(*o->GetComponentByType(c.type), "SceneLoad", "ovu 2", &err)) << err;
    engine->Step();
    EXPECT_EQ(engine->sceneName(), "ovu 2");
    // Leaves "ovu 2", so that the next case has to switch scenes itself to pass the name check.
    Load("Start");
    engine->Step();
  }
}

}  // namespace
