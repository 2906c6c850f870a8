// The home screen: first-run display, the three toggles, buying a life, the
// panels and the hand-over to the game scene.
#include <optional>
#include "audio/sound_manager.h"
#include "frontend/home_manager.h"
#include "frontend_support.h"

namespace {

using namespace frontendtest;

// Drives the home screen the way a player would: a test seeds the preference store, opens the
// scene, clicks controls by path, lets frames pass, then compares texts, sprites, active panels
// and stored values. The store belongs to the engine and outlives a scene load, so values go in
// before OpenHome, or are followed by a call that reads them again. The managers are reached
// through their singletons on each call, so these helpers need a loaded scene that has them. The
// trace gives the order of writes, clips and scene changes. The fade test at the end runs on an
// engine of its own with a smaller content folder.
struct FrontendHome : FrontendFixture {
  pf::PrefStore& prefs() { return engine->prefs(); }
  pinfall::HomeManager& home() { return *pinfall::HomeManager::_instance; }
  pf::AudioSource* effects() { return pinfall::SoundManager::Instance->EffectsSource.get(); }
  pf::AudioSource* music() { return pinfall::SoundManager::Instance->MusicSource.get(); }
};

TEST_F(FrontendHome, FirstRunShowsTheFirstRunValues) {
  OpenHome();
  ASSERT_TRUE(pinfall::HomeManager::_instance);
  EXPECT_EQ(TextOf("HomePanel/CoinText"), "200");
  EXPECT_EQ(TextOf("HomePanel/LockLevelText"), "LEVEL 1");
  for (const char* b : {"SettingPanel/MusicButton", "SettingPanel/SoundButton", "SettingPanel/VirButton"})
    EXPECT_EQ(SpriteOf(b), "ui/btn_on") << b;
  EXPECT_FALSE(effects()->mute);
  EXPECT_FALSE(music()->mute);
  // Opening the home screen chooses no level, so the key must still be absent.
  EXPECT_FALSE(prefs().HasKey("CurrentLevel"));
}

TEST_F(FrontendHome, LaterVisitsReadTheStoreAndWriteNothing) {
  // Every value differs from what a first run shows or is a deliberate oddity, such as 5 for a
  // switch that knows 1 and 0.
  for (auto [k, v] : std::vector<std::pair<const char*, int>>{
           {"StartGame", 1}, {"Coin", 750}, {"Life", 1}, {"LockLevel", 9}, {"Music", 0}, {"Sound", 1}, {"Vir", 5}})
    prefs().SetInt(k, v);
  // Empties the trace after seeding, so the check below sees just the writes made while the scene
  // opens.
  trace.events.clear();
  OpenHome();
  // rfind with position 0 tests for a prefix: the start counter is the one key that may be written
  // here.
  for (auto& w : PrefWrites()) EXPECT_EQ(w.rfind("appStartedNumber=", 0), 0u) << w;
  EXPECT_EQ(TextOf("HomePanel/CoinText"), "750");
  EXPECT_EQ(TextOf("HomePanel/LockLevelText"), "LEVEL 9");
  EXPECT_EQ(SpriteOf("SettingPanel/MusicButton"), "ui/btn_off");
  EXPECT_EQ(SpriteOf("SettingPanel/SoundButton"), "ui/btn_on");
  EXPECT_EQ(SpriteOf("SettingPanel/VirButton"), "ui/btn_off") << "only 1 is on";
  EXPECT_TRUE(music()->mute);
  EXPECT_FALSE(effects()->mute);
  EXPECT_FALSE(Active("OutLifePanel/Life2")) << "markers stay as the scene made them until the panel opens";
}

// Another tab stored progress and settings while this one was away: read
// again, the home screen, its open level selector and the sound show them.
TEST_F(FrontendHome, ASaveReadAgainShowsWhatItHoldsNow) {
  OpenHome();
  Click("HomePanel/PlayButton");
  RunFor(0.5);
  // The starting point: with the first-run LockLevel of 1, level 3 is locked. After the reload 5
  // is stored and 3 is within it.
  ASSERT_EQ(SpriteOf("LevelSelector/Holder/Level 3/Panel"), "ui/btn_level_locked");
  for (auto [k, v] : std::vector<std::pair<const char*, int>>{{"LockLevel", 5}, {"Coin", 480}, {"Music", 0}})
    prefs().SetInt(k, v);
  // No frame runs after this call, so labels, sprites, the open selector and the mute must all be
  // updated inside it.
  pinfall::PinfallEntry().saveReloaded(*engine);
  EXPECT_EQ(TextOf("HomePanel/LockLevelText"), "LEVEL 5");
  EXPECT_EQ(TextOf("HomePanel/CoinText"), "480");
  EXPECT_EQ(SpriteOf("SettingPanel/MusicButton"), "ui/btn_off");
  EXPECT_TRUE(music()->mute);
  EXPECT_NE(SpriteOf("LevelSelector/Holder/Level 3/Panel"), "ui/btn_level_locked");
}

// FREE LIFE and FREE COINS with no rewarded ad loaded: dimmed, a press says
// "NO VIDEO RIGHT NOW" for a moment and gives nothing. With lives full, free
// life is simply unavailable.
TEST_F(FrontendHome, RewardedButtonsWithoutAnAdSaySo) {
  struct Case {
    const char* button;
    int32_t life;
    // True where the button can be pressed and brings up the notice; false where it is not
    // interactable.
    bool answers;
  };
  for (const Case& c : {Case{"OutLifePanel/FreeLifeButton", 0, true}, Case{"MoreCoinPanel/FreeCoinsButton", 0, true},
                        Case{"OutLifePanel/FreeLifeButton", 3, false}}) {
    SCOPED_TRACE(std::string(c.button) + " with lives " + std::to_string(c.life));
    for (auto [k, v] : std::vector<std::pair<const char*, int>>{{"StartGame", 1}, {"Coin", 100}, {"Life", c.life}})
      prefs().SetInt(k, v);
    OpenHome();
    RunFor(0.1);
    pf::GameObject* o = Ui(c.button);
    ASSERT_TRUE(o);
    auto* b = o->GetComponent<pf::Button>();
    EXPECT_LT(o->GetComponent<pf::Image>()->color.a, 1.0f) << "looks unavailable";
    EXPECT_EQ(b->interactable, c.answers);
    // A button that is not interactable cannot be clicked, so the full-lives case calls the
    // handler directly to check that it gives nothing by itself.
    if (b->interactable) ASSERT_TRUE(b->Click());
    else home().FreeLife();  // lives full: nothing to give, nothing to say
    EXPECT_EQ(Active("NoVideoNotice"), c.answers);
    EXPECT_EQ(TextOf("NoVideoNotice/NoVideoText"), "NO VIDEO RIGHT NOW");
    EXPECT_EQ(prefs().GetInt("Coin"), 100);
    EXPECT_EQ(prefs().GetInt("Life"), c.life);
    // Long enough for the notice to go; in the full-lives case it must not have turned up late
    // either.
    RunFor(2.2);
    EXPECT_FALSE(Active("NoVideoNotice")) << "gone after a moment";
  }
}

// Each toggle stores 0 after a 1 and 1 after anything else, then re-applies
// the settings to the buttons and the sources.
TEST_F(FrontendHome, TogglesFlipBetweenOneAndZero) {
  struct Case {
    const char* key;
    const char* button;
    std::optional<int32_t> stored;
    std::vector<int32_t> expected;
  };
  // The list holds the stored value after each press. From 7 the first press gives 1, since 7 is
  // not 1, then 0, then 1 again.
  const Case cases[] = {
      {"Music", "SettingPanel/MusicButton", 1, {0, 1, 0}},
      {"Sound", "SettingPanel/SoundButton", 1, {0, 1, 0}},
      {"Vir", "SettingPanel/VirButton", 1, {0, 1, 0}},
      {"Music", "SettingPanel/MusicButton", 7, {1, 0, 1}},
      {"Sound", "SettingPanel/SoundButton", -1, {1, 0}},
      {"Vir", "SettingPanel/VirButton", std::nullopt, {1, 0}},
  };
  OpenHome();
  Click("HomePanel/SettingButton");
  engine->Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + (c.stored ? std::to_string(*c.stored) : "nothing"));
    if (c.stored) prefs().SetInt(c.key, *c.stored);
    else {
      // An absent key: a fresh store, as a player who never had the value.
      pf::MemoryPrefStore fresh;
      // Copies every other key, so the one under test is the only difference from the usual store.
      for (auto& [k, v] : prefs().values())
        if (k != std::string(c.key)) fresh.SetInt(k, v);
      engine->SetPrefs(&fresh);
      Click(c.button);
      EXPECT_EQ(fresh.GetInt(c.key), c.expected[0]);
      // Hands the engine back its own store before the local one goes out of scope.
      engine->SetPrefs(nullptr);
      continue;
    }
    // The value was changed behind the screen's back; this brings the buttons and sources in line
    // with it before the presses start.
    home().UpdateSetting();
    for (int32_t want : c.expected) {
      Click(c.button);
      EXPECT_EQ(prefs().GetInt(c.key), want);
      EXPECT_EQ(SpriteOf(c.button), want == 1 ? "ui/btn_on" : "ui/btn_off");
      if (std::string(c.key) == "Music") {
        // Mute is the inverse of the setting: a stored 1 means the source is heard.
        EXPECT_EQ(music()->mute, want != 1);
      }
      if (std::string(c.key) == "Sound") {
        EXPECT_EQ(effects()->mute, want != 1);
      }
    }
  }
}

TEST_F(FrontendHome, SoundOffStaysOffInTheGameScene) {
  OpenHome();
  Click("HomePanel/SettingButton");
  Click("SettingPanel/SoundButton");
  ASSERT_EQ(prefs().GetInt("Sound"), 0);
  Click("HomePanel/PlayButton");
  engine->Step();
  Click("LevelSelector/Holder/Level 1");
  // Covers the half-second wait between choosing a level and the change of scene.
  engine->RunFor(1.0);
  ASSERT_EQ(engine->sceneName(), "MainGame");
  ASSERT_TRUE(pinfall::SoundManager::Instance);
  EXPECT_TRUE(effects()->mute);
  EXPECT_FALSE(music()->mute);
  // Drops the sounds of the way here, so the pin is the only one counted.
  trace.events.clear();
  pinfall::PlaySound(&pinfall::SoundManager::_pin);
  auto sounds = Events(trace.events, "sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["clip"], "sfx/pin");
  EXPECT_EQ(sounds[0]["muted"], true) << "the clip starts, silently";
}

TEST_F(FrontendHome, BuyingALifeOnTheHomeScreen) {
  struct Case {
    int32_t coin, life;
    int32_t coinAfter, lifeAfter;
    bool moreCoinOpens;
    int markersShown;  // -1: untouched
  };
  // A life costs 500 and three is the limit. Exactly 500 with 2 lives is enough and leaves 0
  // coins; 1700 with none leaves 1200 and one life. At 499 the coin panel opens instead, and with
  // 3 lives the press changes nothing at all.
  const Case cases[] = {
      {499, 1, 499, 1, true, -1},
      {500, 3, 500, 3, false, -1},
      {500, 2, 0, 3, false, 3},
      {499, 0, 499, 0, true, -1},
      {1700, 0, 1200, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.coin) + " coins, " + std::to_string(c.life) + " lives");
    prefs().SetInt("Coin", c.coin);
    prefs().SetInt("Life", c.life);
    prefs().SetInt("StartGame", 1);
    OpenHome();
    trace.events.clear();
    Click("HomePanel/LifeButton");  // the out-of-life panel with its buy button
    engine->Step();
    int before[3];
    // Taken once the panel is open, so a refused purchase is compared with the markers the player
    // was looking at.
    for (int i = 0; i < 3; ++i) before[i] = Active("OutLifePanel/Life" + std::to_string(i + 1));
    Click("OutLifePanel/BuyLifeButton");
    engine->Step();
    EXPECT_EQ(prefs().GetInt("Coin"), c.coinAfter);
    EXPECT_EQ(prefs().GetInt("Life"), c.lifeAfter);
    EXPECT_EQ(Active("MoreCoinPanel"), c.moreCoinOpens);
    EXPECT_EQ(TextOf("HomePanel/CoinText"), std::to_string(c.coinAfter));
    for (int i = 0; i < 3; ++i) {
      bool want = c.markersShown < 0 ? bool(before[i]) : i < c.markersShown;
      EXPECT_EQ(Active("OutLifePanel/Life" + std::to_string(i + 1)), want) << "marker " << i + 1;
    }
    if (c.coinAfter == c.coin) {
      EXPECT_TRUE(PrefWrites().empty()) << "nothing spent, nothing written";
    } else {
      // The comparison is ordered and complete: coins are written first, then lives, each once.
      EXPECT_EQ(PrefWrites(), (std::vector<std::string>{"Coin=" + std::to_string(c.coinAfter),
                                                           "Life=" + std::to_string(c.lifeAfter)}));
    }
  }
}

// The markers and the title: "OUT OF LIVES" only with none left.
TEST_F(FrontendHome, LifeMarkersFollowTheStoredLives) {
  OpenHome();
  // 4 comes right after 0, when no marker is lit, so treating it as 3 would light all three and
  // fail.
  for (int life : {0, 1, 2, 3, 0, 4, -1}) {
    SCOPED_TRACE(life);
    int before[3];
    for (int i = 0; i < 3; ++i) before[i] = Active("OutLifePanel/Life" + std::to_string(i + 1));
    std::string titleBefore = TextOf("OutLifePanel/Title");
    prefs().SetInt("Life", life);
    home().ShowOutOfLife();
    // Counts outside 0 to 3 leave both markers and title as they were.
    bool impossible = life < 0 || life > 3;
    for (int i = 0; i < 3; ++i) {
      bool want = impossible ? bool(before[i]) : i < life;
      EXPECT_EQ(Active("OutLifePanel/Life" + std::to_string(i + 1)), want) << "marker " << i + 1;
    }
    EXPECT_EQ(TextOf("OutLifePanel/Title"), impossible ? titleBefore : life == 0 ? "OUT OF LIVES" : "LIVES");
  }
}

// The title follows the lives while the panel is open: bought, or come back
// after the wait.
TEST_F(FrontendHome, LifePanelTitleChangesWhenALifeArrives) {
  prefs().SetInt("StartGame", 1);
  prefs().SetInt("Life", 0);
  prefs().SetInt("Coin", 900);
  OpenHome();
  Click("HomePanel/LifeButton");
  engine->Step();
  EXPECT_EQ(TextOf("OutLifePanel/Title"), "OUT OF LIVES");
  // 900 coins cover the price of 500. No frame runs before the checks, so the life and the title
  // must both change within the click.
  Click("OutLifePanel/BuyLifeButton");
  EXPECT_EQ(prefs().GetInt("Life"), 1);
  EXPECT_EQ(TextOf("OutLifePanel/Title"), "LIVES");
}

TEST_F(FrontendHome, PlayWithoutLivesOpensTheOutOfLifePanel) {
  // A negative count is treated like none: anything below 1 leads to the out-of-life panel and
  // keeps the selector shut.
  for (int life : {0, -2, 1}) {
    SCOPED_TRACE(life);
    prefs().SetInt("StartGame", 1);
    prefs().SetInt("Life", life);
    OpenHome();
    Click("HomePanel/PlayButton");
    engine->Step();
    EXPECT_EQ(Active("LevelSelector"), life >= 1);
    EXPECT_EQ(Active("OutLifePanel"), life < 1);
    // Checked for 0 alone, because a negative count does not set the markers.
    if (life == 0) {
      for (int i = 1; i <= 3; ++i) {
        std::string n = std::to_string(i);
        EXPECT_FALSE(Active("OutLifePanel/Life" + n));
        // The row still reads as three lives, all of them used.
        EXPECT_TRUE(Active("OutLifePanel/LifeSlot" + n));
        EXPECT_EQ(SpriteOf("OutLifePanel/LifeSlot" + n), "ui/life_empty");
      }
    }
    if (life < 1) {
      EXPECT_EQ(TextOf("OutLifePanel/Title"), "OUT OF LIVES");
    }
  }
}

// Each panel closes through its "Close" clip, whose end calls DeActicePanel.Hide.
TEST_F(FrontendHome, PanelsCloseThroughTheirClosingAnimation) {
  struct Case { const char* panel; const char* openButton; const char* closeButton; };
  // The last row relies on the first-run store having at least one life; without it the play
  // button would open the other panel.
  const Case cases[] = {
      {"SettingPanel", "HomePanel/SettingButton", "SettingPanel/CloseButton"},
      {"OutLifePanel", "HomePanel/LifeButton", "OutLifePanel/CloseButton"},
      {"MoreCoinPanel", "HomePanel/AddCoinButton", "MoreCoinPanel/CloseButton"},
      {"LevelSelector", "HomePanel/PlayButton", "LevelSelector/CloseButton"},
  };
  OpenHome();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    EXPECT_FALSE(Active(c.panel));
    Click(c.openButton);
    engine->RunFor(0.5);
    ASSERT_TRUE(Active(c.panel));
    EXPECT_EQ(Ui(c.panel)->localScale(), (pf::Vec3{1, 1, 1})) << "opening clip ran to its end";
    // The opening clip is over by now, so the single "anim" event found later has to be the
    // closing one.
    trace.events.clear();
    Click(c.closeButton);
    EXPECT_TRUE(Active(c.panel)) << "closing only sets the trigger";
    // Checks at 0.1 s and 0.3 s after the click bracket the end of the closing clip.
    engine->RunFor(0.1);
    EXPECT_TRUE(Active(c.panel)) << "still closing";
    engine->RunFor(0.2);
    EXPECT_FALSE(Active(c.panel));
    auto anims = Events(trace.events, "anim");
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0]["clip"], "close");
  }
}

TEST_F(FrontendHome, ChoosingALevelStoresItBeforeTheGameSceneOpens) {
  prefs().SetInt("StartGame", 1);
  prefs().SetInt("Life", 3);
  // Makes level 7 the highest one open, so its button can be used.
  prefs().SetInt("LockLevel", 7);
  OpenHome();
  Click("HomePanel/PlayButton");
  engine->Step();
  trace.events.clear();
  double tapped = engine->time();
  Click("LevelSelector/Holder/Level 7");
  EXPECT_EQ(prefs().GetInt("CurrentLevel"), 7);
  EXPECT_FALSE(Active("HomePanel"));
  // 0.4 s is past the selector's closing clip but short of the half second after which the scene
  // changes; the next 0.2 s crosses it.
  engine->RunFor(0.4);
  EXPECT_FALSE(Active("LevelSelector")) << "closed by its animation";
  EXPECT_FALSE(Active("LoadingPanel")) << "the mask shows after half a second";
  engine->RunFor(0.2);
  ASSERT_EQ(engine->sceneName(), "MainGame");
  // Positions of the first matching events, -1 until found. The trace is in the order things
  // happened, so the smaller index came first.
  int prefAt = -1, sceneAt = -1;
  for (size_t i = 0; i < trace.events.size(); ++i) {
    auto& e = trace.events[i];
    if (e["ev"] == "pref" && e["key"] == "CurrentLevel" && prefAt < 0) prefAt = int(i);
    if (e["ev"] == "scene" && e["name"] == "MainGame" && sceneAt < 0) sceneAt = int(i);
  }
  ASSERT_GE(prefAt, 0);
  ASSERT_GE(sceneAt, 0);
  EXPECT_LT(prefAt, sceneAt);
  // The tolerance is a little over one frame of 1/60 s, as the change can only fall on a frame.
  EXPECT_NEAR(trace.events[size_t(sceneAt)]["t"].get<double>(), tapped + 0.5, 0.02);
}

// A home scene without a game scene to go to (and without a sound manager or
// ad controllers): the switch fails, so the loading fade can be watched.
struct FrontendHomeFade : FrontendFixture {
  void SetUp() override {
    FrontendFixture::SetUp();
    pf::EngineConfig cfg;
    cfg.contentDir = std::string(PINFALL_FIXTURE_DIR) + "/frontend/content";
    // Destroys the fixture's engine first; assigning alone would build the new one while the old
    // still exists.
    engine.reset();
    engine = std::make_unique<pf::Engine>(cfg);
    // The trace, the ads and the log sink were attached to the engine just destroyed, so the new
    // one needs them again.
    engine->SetTraceSink(&trace);
    engine->SetAdServices(&ads);
    engine->log().AddSink([this](const std::string& l) { engine->Trace({{"ev", "log"}, {"msg", l}}); });
  }
};

TEST_F(FrontendHomeFade, MaskFadesFromBlackAtTheLevelFadesRate) {
  Load("HomeFade");
  engine->Step();
  auto* hm = pinfall::HomeManager::_instance.get();
  ASSERT_TRUE(hm);
  auto* mask = Ui("LoadingPanel/LoadingMask")->GetComponent<pf::Image>();
  double start = engine->time();
  hm->LoadLevel(4);
  EXPECT_EQ(engine->prefs().GetInt("CurrentLevel"), 4);
  int framesShown = 0;
  float lastAlpha = 2;
  bool sawBlack = false;
  // Goes on through the pause, when no frame has shown the panel yet, and then until it closes.
  // The pause and fade take about 202 frames, so 400 is only a stop for a fade that never ends.
  for (int i = 0; i < 400 && (framesShown == 0 || Active("LoadingPanel")); ++i) {
    engine->Step();
    if (!Active("LoadingPanel")) continue;
    ++framesShown;
    if (framesShown == 1) {
      EXPECT_NEAR(engine->time() - start, 0.5, 0.02) << "after a pause of half a second";
      sawBlack = mask->color == pf::Color{0, 0, 0, 1};
    } else {
      EXPECT_LT(mask->color.a, lastAlpha);
      // Alpha drops by 0.35 a second, about 0.0058 a frame.
      EXPECT_NEAR(lastAlpha - mask->color.a, 0.35f / 60, 1e-4);
    }
    // Updated only while the panel is showing, so after the loop it holds the alpha of the last
    // visible frame.
    lastAlpha = mask->color.a;
  }
  EXPECT_TRUE(sawBlack);
  EXPECT_FALSE(Active("LoadingPanel"));
  // 1 / (0.35 / 60) is 171.4, so 171 steps fit before alpha would go below 0; with the black first
  // frame that makes 172.
  EXPECT_NEAR(framesShown, 172, 1) << "about 2.86 s at 60 frames a second";
  EXPECT_GE(lastAlpha, 0.0f) << "the mask keeps its last non-negative alpha";
  // The failed switch must leave the current scene in place and its reason in lastSceneError.
  EXPECT_EQ(engine->sceneName(), "HomeFade") << "\"MainGame\" is missing here";
  EXPECT_FALSE(engine->lastSceneError().empty());
}

}  // namespace
