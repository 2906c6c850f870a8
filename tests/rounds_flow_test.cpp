// A round of "MainGame" from load to result panel: the round state, both end
// sequences and what they store, the clear bonus, unlocking, the result
// controls, and levels that have no template.
#include "platform/backend/headless/script_input.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "characters/hero.h"
#include "rounds/level.h"
#include "rounds/level_pool.h"
#include "rounds_support.h"

using namespace roundstest;
using LT = pinfall::LevelManager::LEVEL_TYPE;

namespace {

const Prefs kFreshRound = {{"StartGame", 1}, {"Coin", 200}, {"Life", 3}, {"LockLevel", 1}, {"CurrentLevel", 1}};

std::vector<LT> AllOf(LT t) { return std::vector<LT>(75, t); }

// "t=1.000 Coin=207" / "t=3.000 sound sfx/level_pass": what a round stored
// and played, after the run started.
std::vector<std::string> Timeline(const std::vector<Json>& events) {
  std::vector<std::string> out;
  for (auto& e : events) {
    if (e["frame"].get<int>() == 0) continue;
    char t[32];
    std::snprintf(t, sizeof t, "t=%.3f ", e["t"].get<double>());
    std::string ev = e["ev"];
    if (ev == "pref" && e["key"] != "NextLifeTime") out.push_back(t + e["key"].get<std::string>() + "=" + std::to_string(e["value"].get<int>()));
    if (ev == "sound") out.push_back(t + std::string("sound ") + e["clip"].get<std::string>());
    if (ev == "outcome") out.push_back(t + std::string("outcome ") + e["result"].get<std::string>());
  }
  return out;
}

Json SnapshotObject(const SimRun& r, const std::string& name) {
  auto shots = r.Of("snapshot");
  if (shots.empty()) return nullptr;
  for (auto& o : shots.back()["objects"])
    if (o["name"] == name) return o;
  return nullptr;
}

}  // namespace

// Each end sequence's timeline through the simulator: what is stored at
// once, what two seconds later, which sound plays and which panel opens.
TEST(RoundsEndSequences, TimelineOfWhatIsStoredAndPlayed) {
  struct Case {
    const char* level;
    Prefs prefs;
    std::vector<std::string> timeline;
    bool clearPanel, failPanel;
    const char* bonus;
    int exitCode;
  };
  const Case cases[] = {
      // Won at 1 s with 7 coins on a coin level: coins and lives at once,
      // the unlock, the sound and the panel 2 s later.
      {"coin_win_level.json", kFreshRound,
       {"t=1.000 outcome won", "t=1.000 Coin=207", "t=1.000 Life=3", "t=3.000 sound sfx/level_pass",
        "t=3.000 LockLevel=2"},
       true, false, "+ 7", 0},
      // Lost at 1 s by the hero's death: nothing stored until 2 s later.
      {"lose_level.json", kFreshRound,
       {"t=1.000 outcome lost", "t=3.000 Coin=200", "t=3.000 Life=2", "t=3.000 sound sfx/level_fail"}, false, true,
       "+ 0", 1},
      // A win after a loss: both latches, both sequences, both panels; the
      // clear sequence still unlocks.
      {"lose_then_win_level.json", kFreshRound,
       {"t=1.000 outcome lost", "t=1.500 outcome won", "t=1.500 Coin=200", "t=1.500 Life=2", "t=3.000 Coin=200",
        "t=3.000 Life=2", "t=3.000 sound sfx/level_fail", "t=3.500 sound sfx/level_pass", "t=3.500 LockLevel=2"},
       true, true, "+ 0", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.level);
    pf::SimOptions o;
    o.levelFile = Fixture(c.level);
    o.prefsSet = c.prefs;
    o.timeLimit = 5;
    o.snapshotAtEnd = true;
    o.snapshotOf = {"Result Panel", "Fail Panel", "Coin Bonus Text"};
    SimRun r = Simulate(o);
    ASSERT_TRUE(r.result.error.empty()) << r.result.error;
    EXPECT_EQ(Timeline(r.events), c.timeline);
    EXPECT_EQ(r.result.exitCode, c.exitCode);
    EXPECT_EQ(SnapshotObject(r, "Result Panel")["active"], c.clearPanel);
    EXPECT_EQ(SnapshotObject(r, "Fail Panel")["active"], c.failPanel);
    EXPECT_EQ(SnapshotObject(r, "Coin Bonus Text")["components"]["Text"]["text"], c.bonus);
  }
}

TEST(RoundsRoundState, StartReadsTheStoreCountsGoblinsAndSwitchesCollisionsBackOn) {
  Round r({{"Coin", 345}, {"Life", 2}, {"CurrentLevel", 1}});
  auto& ph = r.engine->physics();
  ph.IgnoreLayerCollision("Hero", "Goblin", true);
  ph.IgnoreLayerCollision("Hero", "Lava", true);
  ph.IgnoreLayerCollision("Hero", "Air", true);
  r.Load();
  // Switched on when the round state is created: a cloud death in an earlier
  // round leaves no harmless clouds behind.
  EXPECT_FALSE(ph.GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Goblin")));
  EXPECT_FALSE(ph.GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Lava")));
  EXPECT_FALSE(ph.GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Air")));
  EXPECT_EQ(r.engine->targetFrameRate(), 60);
  r.Frames(1);
  EXPECT_EQ(r.gm()->currentCoin, 345);
  EXPECT_EQ(r.gm()->_life, 2);
  EXPECT_EQ(r.gm()->_totalGoblin, 2);
  EXPECT_EQ(r.gm()->_totalGoblinKilled, 0);
  EXPECT_EQ(r.TextOf("Canvas/Game UI/Coin Text"), "345");
  EXPECT_TRUE(r.Shown("Canvas/Game UI/Life 2"));
  EXPECT_FALSE(r.Shown("Canvas/Game UI/Life 3"));
  r.gm()->AddCoin(0);
  EXPECT_EQ(r.TextOf("Canvas/Game UI/Coin Text"), "345");
  r.gm()->AddCoin(12);
  EXPECT_EQ(r.TextOf("Canvas/Game UI/Coin Text"), "357");
  EXPECT_EQ(r.gm()->bonusCoin, 0);  // only the coin contact raises the bonus
  // The round state wrote nothing.
  EXPECT_TRUE(r.PrefWrites().empty());
}

TEST(RoundsRoundState, EachOutcomeLatchesOnceAndReportsToTheSimulator) {
  Round r(kFreshRound);
  r.Load();
  r.Frames(1);
  r.gm()->GameOver();
  r.gm()->GameOver();
  EXPECT_TRUE(r.gm()->IsRoundOver());
  r.Run(2.1);
  r.gm()->GameOver();
  r.Run(2.1);
  // One fail sequence: one pair of writes, one sound.
  EXPECT_EQ(r.PrefWrites(), (std::vector<std::string>{"Coin=200", "Life=3"}));
  EXPECT_EQ(r.Of("sound").size(), 1u);
  EXPECT_EQ(r.engine->outcome(), "lost");
  EXPECT_EQ(r.Of("outcome").size(), 1u);
  // The win latch is separate.
  r.gm()->GameWin();
  r.gm()->GameWin();
  EXPECT_EQ(r.Of("outcome").size(), 2u);
  EXPECT_EQ(r.Of("outcome").back()["result"], "won");
  EXPECT_EQ(r.engine->outcome(), "lost");  // the first report stays the outcome
}

// The clear bonus by level type, on top of the coins picked up: the balance
// rises by exactly the number on the panel.
TEST(RoundsEndSequences, ClearBonusByLevelType) {
  struct Case {
    LT type;
    int coinsPicked;
    const char* label;
    int earned;
  };
  const Case cases[] = {
      {LT::COIN, 0, "+ 0", 0},       {LT::COIN, 7, "+ 7", 7},       {LT::BIG_COIN, 0, "+ 60", 60},
      {LT::BIG_COIN, 3, "+ 63", 63}, {LT::GOBLIN, 0, "+ 30", 30},   {LT::PRINCESS, 0, "+ 80", 80},
      {LT::PRINCESS, 2, "+ 82", 82},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    Round r(kFreshRound);
    auto types = AllOf(c.type);
    r.Load(&types);
    r.Frames(1);
    r.gm()->AddCoin(c.coinsPicked);
    r.gm()->bonusCoin += c.coinsPicked;
    r.gm()->GameWin();
    // At once: the label, the in-game balance and the stored balance.
    EXPECT_EQ(r.TextOf("Canvas/Result Panel/Coin Bonus Text"), c.label);
    EXPECT_EQ(r.Pref("Coin"), 200 + c.earned);
    EXPECT_EQ(r.TextOf("Canvas/Game UI/Coin Text"), std::to_string(200 + c.earned));
    EXPECT_EQ(r.Pref("Life"), 3);
    EXPECT_FALSE(r.Shown("Canvas/Result Panel"));
  }
}

// "LockLevel" rises only when the cleared level equals it, 2 s after the win.
TEST(RoundsEndSequences, UnlockOnlyWhenTheClearedLevelIsTheHighestUnlocked) {
  struct Case {
    int current, lock, expected;
  };
  const Case cases[] = {{3, 3, 4}, {2, 4, 4}, {5, 9, 9}, {12, 12, 13}, {75, 75, 76}, {1, 1, 2}, {10, 3, 3}};
  for (auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.current) + " lock " + std::to_string(c.lock));
    Round r({{"Coin", 200}, {"Life", 3}, {"LockLevel", c.lock}, {"CurrentLevel", c.current}},
            {{c.current, "plain_level.json"}});
    r.Load();
    r.Frames(1);
    r.gm()->GameWin();
    r.Run(1.9);
    EXPECT_EQ(r.Pref("LockLevel"), c.lock);
    EXPECT_FALSE(r.Shown("Canvas/Result Panel"));
    r.Run(0.2);
    EXPECT_EQ(r.Pref("LockLevel"), c.expected);
    EXPECT_TRUE(r.Shown("Canvas/Result Panel"));
    EXPECT_EQ(r.TextOf("Canvas/Result Panel/Clear Level Text"), "LEVEL " + std::to_string(c.current));
    // The last level's next step is the end of the game.
    EXPECT_EQ(r.TextOf("Canvas/Result Panel/Next Button/Next Button Label"), c.current == 75 ? "FINISH" : "NEXT");
  }
}

TEST(RoundsEndSequences, ClearingLevel12ShowsItsBonusLabelUnlockAndResultRow) {
  std::vector<LT> types = AllOf(LT::COIN);
  types[11] = LT::PRINCESS;
  Round r({{"Coin", 200}, {"Life", 3}, {"LockLevel", 12}, {"CurrentLevel", 12}}, {{12, "plain_level.json"}});
  r.Load(&types);
  r.Frames(1);
  r.gm()->GameWin();
  r.Run(2.05);
  EXPECT_EQ(r.TextOf("Canvas/Result Panel/Coin Bonus Text"), "+ 80");
  EXPECT_EQ(r.TextOf("Canvas/Result Panel/Clear Level Text"), "LEVEL 12");
  EXPECT_EQ(r.Pref("LockLevel"), 13);
  auto lines = r.LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "INDEX 2"), lines.end());
  const std::string row = "Canvas/Result Panel/Result Objectives/Result Objective ";
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    std::string icon = row + std::to_string(k);
    EXPECT_EQ(r.Shown(icon + "/Result Objective " + std::to_string(k) + " Done"), k <= 2);
    pf::Color col = r.At(icon)->GetComponent<pf::Image>()->color;
    if (k == 2) {
      EXPECT_EQ(col, (pf::Color{1, 1, 1, 1}));
    } else if (k > 2) {
      EXPECT_EQ(col, (pf::Color{0.25f, 0.25f, 0.25f, 1}));
    }
  }
  EXPECT_EQ(r.At(row + "2")->GetComponent<pf::Image>()->sprite, "ui/objective_princess");
}

TEST(RoundsEndSequences, FailSequenceHidesReplayAndSkipWithoutLivesAndRecentresTheCamera) {
  struct Case {
    int lifeBefore;
    bool heroDies;
    int storedLife;
    bool replayShown;
    int markers;
  };
  // A hero death costs a life; a princess death does not.
  const Case cases[] = {{1, true, 0, false, 0}, {2, false, 2, true, 2}, {3, true, 2, true, 2}, {0, true, 0, false, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.lifeBefore);
    Round r({{"Coin", 120}, {"Life", c.lifeBefore}, {"LockLevel", 1}, {"CurrentLevel", 1}});
    r.Load();
    r.Frames(1);
    auto* probe = r.engine->FindObjectOfType<RoundProbe>();
    probe->heroDies = c.heroDies;
    probe->Lose();
    r.Run(2.05);
    EXPECT_TRUE(r.Shown("Canvas/Fail Panel"));
    EXPECT_EQ(r.Pref("Life"), c.storedLife);
    EXPECT_EQ(r.Pref("Coin"), 120);
    EXPECT_EQ(r.TextOf("Canvas/Fail Panel/Fail Coin Text"), "120");
    EXPECT_EQ(r.Shown("Canvas/Fail Panel/Replay Button"), c.replayShown);
    EXPECT_EQ(r.Shown("Canvas/Fail Panel/Skip Button"), c.replayShown);
    for (int m = 1; m <= 3; ++m) {
      EXPECT_EQ(r.Shown("Canvas/Fail Panel/Fail Life " + std::to_string(m)), m <= c.markers) << m;
      EXPECT_EQ(r.Shown("Canvas/Game UI/Life " + std::to_string(m)), m <= c.markers) << m;
    }
    // The camera looks at the hero (local position of the stand-in) at size 3.
    pf::Camera* cam = r.engine->mainCamera();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 3);
    EXPECT_EQ(cam->gameObject().localPosition(), (pf::Vec3{1.5f, -2, -10}));
  }
}

// The life purchase rule on the fail panel.
TEST(RoundsResultControls, BuyingALifeOnTheFailPanel) {
  struct Case {
    int coin, life;  // when the fail panel opens
    int expectCoin, expectLife;
    bool bought;
  };
  const Case cases[] = {
      {650, 0, 150, 1, true}, {500, 2, 0, 3, true}, {499, 1, 499, 1, false},
      {500, 3, 500, 3, false}, {2000, 3, 2000, 3, false}, {499, 0, 499, 0, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.coin) + " coins, " + std::to_string(c.life) + " lives");
    Round r({{"Coin", c.coin}, {"Life", c.life}, {"LockLevel", 1}, {"CurrentLevel", 1}});
    r.Load();
    r.Frames(1);
    r.engine->FindObjectOfType<RoundProbe>()->Lose();  // a princess death: lives kept
    r.Run(2.05);
    size_t writesBefore = r.PrefWrites().size();
    bool replayBefore = r.Shown("Canvas/Fail Panel/Replay Button");
    r.ui()->BuyMoreLife();
    EXPECT_EQ(r.gm()->currentCoin, c.expectCoin);
    EXPECT_EQ(r.gm()->_life, c.expectLife);
    EXPECT_EQ(r.Pref("Coin"), c.expectCoin);
    EXPECT_EQ(r.Pref("Life"), c.expectLife);
    if (c.bought) {
      auto w = r.PrefWrites();
      ASSERT_EQ(w.size(), writesBefore + 2);
      EXPECT_EQ(w[writesBefore], "Coin=" + std::to_string(c.expectCoin));
      EXPECT_EQ(w[writesBefore + 1], "Life=" + std::to_string(c.expectLife));
      EXPECT_EQ(r.TextOf("Canvas/Fail Panel/Fail Coin Text"), std::to_string(c.expectCoin));
      EXPECT_TRUE(r.Shown("Canvas/Fail Panel/Replay Button"));
      EXPECT_TRUE(r.Shown("Canvas/Fail Panel/Skip Button"));
      for (int m = 1; m <= 3; ++m) EXPECT_EQ(r.Shown("Canvas/Fail Panel/Fail Life " + std::to_string(m)), m <= c.expectLife);
    } else {
      EXPECT_EQ(r.PrefWrites().size(), writesBefore);  // refused silently
      EXPECT_EQ(r.Shown("Canvas/Fail Panel/Replay Button"), replayBefore);
    }
  }
}

TEST(RoundsResultControls, NextLevelReplayAndHome) {
  // Next level on level 74 stores 75 and loads level 75.
  {
    Round r({{"Coin", 200}, {"Life", 3}, {"LockLevel", 80}, {"CurrentLevel", 74}},
            {{74, "plain_level.json"}, {75, "coin_win_level.json"}});
    r.Load();
    r.Frames(1);
    r.gm()->GameWin();
    r.Run(2.05);
    r.ui()->NextLevel();
    EXPECT_EQ(r.Pref("CurrentLevel"), 75);
    r.Frames(1);  // the scene switches at the end of the frame
    EXPECT_EQ(r.lm()->currentLevel, 75);
    EXPECT_EQ(r.lm()->currentLevelObj->name(), "Coin Win Level");
    EXPECT_FALSE(r.gm()->IsRoundOver());  // a fresh round state
    auto lines = r.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Show Inters AppLovin"), lines.end());
  }
  // Replay keeps "CurrentLevel" and creates the same level again.
  {
    Round r({{"Coin", 200}, {"Life", 3}, {"LockLevel", 1}, {"CurrentLevel", 1}});
    r.Load();
    r.Frames(1);
    pf::GameObject* first = r.lm()->currentLevelObj.get();
    r.ui()->ReplayGame();
    r.Frames(1);
    EXPECT_EQ(r.Pref("CurrentLevel"), 1);
    EXPECT_NE(r.lm()->currentLevelObj.get(), first);
    EXPECT_EQ(r.lm()->currentLevelObj->name(), "Plain Level");
    auto lines = r.LogLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Show Inters AppLovin"), lines.end());  // no ad on replay
  }
  // Home asks for "MainHome"; skip and double coin do nothing.
  {
    Round r(kFreshRound);
    r.Load();
    r.Frames(1);
    size_t objects = r.engine->objectCount();
    r.ui()->SkipLevel();
    r.ui()->DoubleCoin();
    r.Frames(1);
    EXPECT_EQ(r.engine->objectCount(), objects);
    EXPECT_TRUE(r.PrefWrites().empty());
    r.ui()->BackHomeFromGamePlay();
    r.Frames(1);
    EXPECT_TRUE(r.engine->sceneName() == "MainHome" || r.engine->lastSceneError().find("MainHome") != std::string::npos)
        << r.engine->sceneName() << " / " << r.engine->lastSceneError();
  }
}

TEST(RoundsResultControls, ControlsWorkByTappingThem) {
  Round r({{"Coin", 650}, {"Life", 1}, {"LockLevel", 1}, {"CurrentLevel", 1}},
          {{1, "lose_level.json"}, {2, "plain_level.json"}});
  std::string err;
  auto script = pf::InputScript::Parse(
      "at 3.5 tap \"Buy Life Button\"\n"
      "at 3.7 tap \"Replay Button\"\n",
      "taps", &err);
  ASSERT_TRUE(script) << err;
  pf::ScriptInput input(*r.engine, *script);
  r.engine->SetInputSource(&input);
  r.Load();
  r.Run(3.6);
  // The hero died with one life; the purchase brought replay back.
  EXPECT_EQ(r.Pref("Life"), 1);
  EXPECT_EQ(r.Pref("Coin"), 150);
  EXPECT_TRUE(r.Shown("Canvas/Fail Panel/Replay Button"));
  r.Run(0.2);
  EXPECT_TRUE(input.problems().empty()) << input.problems().front();
  // Replay reloaded the scene: a new round with the stored values.
  EXPECT_FALSE(r.Shown("Canvas/Fail Panel"));
  EXPECT_EQ(r.gm()->_life, 1);
  EXPECT_EQ(r.gm()->currentCoin, 150);
  EXPECT_EQ(Events(r.trace.events, "scene").size(), 2u);
}

// "CurrentLevel" that names no template never leaves an empty, unwinnable
// scene: 0 (or less) plays level 1; past the last level a panel says all
// levels are done and leads home; a missing level in range is reported.
TEST(RoundsLevelLoading, LevelNumbersWithoutATemplate) {
  struct Case {
    int stored;
    int expectLevel;     // LevelManager.currentLevel
    int expectStored;    // "CurrentLevel" after the load
    bool levelCreated;
    const char* panelText;  // nullptr: no panel
    const char* label;
  };
  const Case cases[] = {
      {0, 1, 1, true, nullptr, "LEVEL 1"},
      {-4, 1, 1, true, nullptr, "LEVEL 1"},
      {76, 76, 76, false, "ALL LEVELS DONE", "THE END"},
      // Out of range is read as the nearest sound value.
      {120, 76, 76, false, "ALL LEVELS DONE", "THE END"},
      {7, 7, 7, false, "LEVEL 7 IS MISSING", "LEVEL 7"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Prefs p = {{"Coin", 200}, {"Life", 3}, {"LockLevel", 1}};
    if (c.stored != 0) p["CurrentLevel"] = c.stored;
    // Only the game scene in the content folder: level 7 has no file.
    Round r(p, {{1, "plain_level.json"}}, SceneOnlyContent());
    r.Load();
    EXPECT_EQ(r.lm()->currentLevel, c.expectLevel);
    EXPECT_EQ(r.Pref("CurrentLevel"), c.expectStored);
    EXPECT_EQ(bool(r.lm()->currentLevelObj), c.levelCreated);
    EXPECT_EQ(r.TextOf("Canvas/Loading Panel/Loading Level Text"), c.label);
    r.Frames(1);
    EXPECT_EQ(r.Shown("Canvas/All Levels Done Panel"), c.panelText != nullptr);
    if (c.panelText) {
      EXPECT_EQ(r.TextOf("Canvas/All Levels Done Panel/All Levels Done Text"), c.panelText);
      // The end's message and balance belong to the end only.
      EXPECT_EQ(r.Shown("Canvas/All Levels Done Panel/All Levels Done Extras"), c.stored >= 76);
    }
    // No pause or objectives beside a level that is not there.
    EXPECT_EQ(r.Shown("Canvas/Game UI"), c.levelCreated);
    auto lines = r.LogLines();
    bool reported = false;
    for (auto& l : lines) reported |= l.find("levels/Level 7") != std::string::npos && l.find("LevelManager") != std::string::npos;
    EXPECT_EQ(reported, c.stored == 7);
  }
}

// The end of the game, as a player goes through it: level 75 won, its clear
// panel's next control opens the end screen (the HUD gone, the balance
// shown), its home control the home screen, where every level can be played
// again and nothing past the last one is offered.
TEST(RoundsLevelLoading, AfterTheLastLevelTheEndScreenLeadsHomeWhereEveryLevelIsOpen) {
  Round r({{"StartGame", 1}, {"Coin", 4000}, {"Life", 3}, {"LockLevel", 75}, {"CurrentLevel", 75}},
          {{75, "plain_level.json"}, {5, "plain_level.json"}});
  std::string err;
  auto script = pf::InputScript::Parse("at 2.5 tap \"Next Button\"\nat 3.0 tap \"Done Home Button\"\n", "s", &err);
  ASSERT_TRUE(script) << err;
  pf::ScriptInput input(*r.engine, *script);
  r.engine->SetInputSource(&input);
  r.Load();
  r.Frames(1);
  r.gm()->GameWin();
  r.Run(2.2);
  EXPECT_TRUE(r.Shown("Canvas/Result Panel"));
  EXPECT_EQ(r.TextOf("Canvas/Result Panel/Clear Level Text"), "LEVEL 75");
  EXPECT_EQ(r.TextOf("Canvas/Result Panel/Next Button/Next Button Label"), "FINISH");
  EXPECT_EQ(r.Pref("LockLevel"), 76);
  r.Run(0.4);  // next level
  EXPECT_EQ(r.Pref("CurrentLevel"), 76);
  EXPECT_FALSE(r.lm()->currentLevelObj);
  EXPECT_EQ(r.TextOf("Canvas/Loading Panel/Loading Level Text"), "THE END");
  EXPECT_TRUE(r.Shown("Canvas/All Levels Done Panel"));
  EXPECT_EQ(r.TextOf("Canvas/All Levels Done Panel/All Levels Done Text"), "ALL LEVELS DONE");
  EXPECT_TRUE(r.Shown("Canvas/All Levels Done Panel/All Levels Done Extras/All Levels Done Message"));
  EXPECT_EQ(r.TextOf("Canvas/All Levels Done Panel/All Levels Done Extras/Done Coin Text"),
            std::to_string(r.Pref("Coin")));
  EXPECT_FALSE(r.Shown("Canvas/Game UI"));
  EXPECT_FALSE(r.Shown("Canvas/Result Panel"));

  r.Run(0.6);  // home
  EXPECT_TRUE(input.problems().empty()) << input.problems().front();
  ASSERT_EQ(r.engine->sceneName(), "MainHome") << r.engine->lastSceneError();
  r.Frames(1);
  EXPECT_EQ(r.TextOf("Canvas/HomePanel/LockLevelText"), "ALL CLEARED");
  auto click = [&](const std::string& path) {
    pf::GameObject* o = r.At("Canvas/" + path);
    auto* b = o ? o->GetComponent<pf::Button>() : nullptr;
    ASSERT_TRUE(b) << path;
    ASSERT_TRUE(b->Click()) << path;
  };
  click("HomePanel/PlayButton");
  r.Frames(1);
  ASSERT_TRUE(r.Shown("Canvas/LevelSelector"));
  // Each page from the last back to the first: every level shown is open.
  std::vector<int> shown;
  for (int page = 4; page >= 1; --page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(r.TextOf("Canvas/LevelSelector/PageText"), "PAGE " + std::to_string(page));
    for (int k = 1; k <= 20; ++k) {
      std::string button = "Canvas/LevelSelector/Holder/Level " + std::to_string(k);
      int level = (page - 1) * 20 + k;
      ASSERT_EQ(r.Shown(button), level <= 75) << level;
      if (!r.Shown(button)) continue;
      EXPECT_EQ(r.TextOf(button + "/LevelText"), std::to_string(level));
      auto* img = r.At(button + "/Panel")->GetComponent<pf::Image>();
      EXPECT_EQ(img->sprite, "ui/btn_level_unlocked") << level;
      shown.push_back(level);
    }
    if (page > 1) click("LevelSelector/PrevButton");
  }
  EXPECT_EQ(shown.size(), 75u);
  // An old level plays again, and the save keeps "LockLevel" 76.
  click("LevelSelector/Holder/Level 5");
  r.Run(1.0);
  EXPECT_EQ(r.engine->sceneName(), "MainGame");
  EXPECT_EQ(r.Pref("CurrentLevel"), 5);
  EXPECT_EQ(r.Pref("LockLevel"), 76);
  EXPECT_TRUE(r.lm()->currentLevelObj);
  EXPECT_TRUE(r.Shown("Canvas/Game UI"));
}

TEST(RoundsLevelLoading, BackgroundsByLevelNumber) {
  struct Case {
    int level;
    bool bg1, bg2, bg3;
  };
  // 76 has no level: the scene's own state (bg1 on) stays.
  const Case cases[] = {{1, 1, 0, 0},  {25, 1, 0, 0}, {26, 0, 1, 0}, {50, 0, 1, 0},
                        {51, 0, 0, 1}, {75, 0, 0, 1}, {76, 1, 0, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.level);
    Round r({{"CurrentLevel", c.level}}, {{c.level, "plain_level.json"}});
    r.Load();
    EXPECT_EQ(r.Shown("bg1"), c.bg1);
    EXPECT_EQ(r.Shown("bg2"), c.bg2);
    EXPECT_EQ(r.Shown("bg3"), c.bg3);
  }
}

TEST(RoundsLevelLoading, LevelTypesHandleAndPool) {
  Round r({{"CurrentLevel", 1}});
  r.Load();
  auto* lm = r.lm();
  ASSERT_EQ(lm->levelTypeLst.size(), 75u);
  LT t{};
  EXPECT_TRUE(lm->TypeOfLevel(1, t));
  EXPECT_EQ(t, lm->levelTypeLst[0]);
  EXPECT_TRUE(lm->TypeOfLevel(75, t));
  EXPECT_EQ(t, lm->levelTypeLst[74]);
  EXPECT_FALSE(lm->TypeOfLevel(0, t));
  EXPECT_FALSE(lm->TypeOfLevel(76, t));

  // The level's handle finds the hero by tag in the first frame, once.
  auto* level = pinfall::Level::_instance.get();
  ASSERT_TRUE(level);
  EXPECT_FALSE(level->loadedHero());
  r.Frames(1);
  EXPECT_TRUE(level->loadedHero());

  EXPECT_FALSE(level->_hero);  // the stand-in has no Hero behaviour

  // The pool destroys what it holds, in order, and empties itself.
  auto* pool = pinfall::LevelPool::_instance.get();
  ASSERT_TRUE(pool);
  pool->CleanAlllObjects();
  EXPECT_TRUE(pool->pooledObjects.empty());
  pf::GameObject* a = r.engine->CreateObject("Extra A");
  pf::GameObject* b = r.engine->CreateObject("Extra B");
  pool->AddObject(a);
  pool->AddObject(b);
  r.engine->Destroy(b);
  r.Frames(1);  // one of them is gone already
  pool->CleanAlllObjects();
  EXPECT_TRUE(pool->pooledObjects.empty());
  r.Frames(1);
  EXPECT_FALSE(r.engine->Find("Extra A"));
  lm->CleanLevel();
  r.Frames(1);
  EXPECT_FALSE(lm->currentLevelObj);
}

TEST(RoundsLevelLoading, AHeroPresetInTheLevelIsNeverSearchedFor) {
  Round r({{"CurrentLevel", 1}}, {{1, "preset_hero_level.json"}});
  r.Load();
  r.Frames(3);
  auto* level = pinfall::Level::_instance.get();
  ASSERT_TRUE(level && level->_hero);
  EXPECT_EQ(level->_hero->gameObject().name(), "Real Hero");
  EXPECT_FALSE(level->loadedHero());
}

// Straight into the game scene on an empty store: the round writes only the
// keys it owns, with the values it holds.
TEST(RoundsKeys, WhatARoundWritesToAnEmptyStore) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"win", {"CurrentLevel=1", "Coin=0", "Life=0"}},  // "LockLevel" absent (0) is not level 1: no unlock
      {"lose", {"CurrentLevel=1", "Coin=0", "Life=0"}},
      {"next", {"CurrentLevel=1", "Coin=0", "Life=0", "CurrentLevel=2"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Round r({});
    r.Load();
    r.Frames(1);
    std::string what = c.what;
    if (what == "lose") r.gm()->GameOver();
    else r.gm()->GameWin();
    r.Run(2.05);
    if (what == "next") r.ui()->NextLevel();
    EXPECT_EQ(r.PrefWrites(), c.writes);
    EXPECT_FALSE(r.engine->prefs().HasKey("LockLevel"));
    EXPECT_FALSE(r.engine->prefs().HasKey("StartGame"));  // the home screen's first-run step
  }
}
