// The sound manager: one instance for the whole run, its mute state kept
// across scene loads, one effect at a time, and the random pitch.
#include <set>
#include "audio/sound_manager.h"
#include "rounds_support.h"

using namespace roundstest;
using pinfall::SoundManager;

namespace {

const char* kSoundManager = R"({"name": "SoundManager", "components": [{"type": "SoundManager",
    "EffectsSource": {"ref": "Effects"}, "MusicSource": {"ref": "Music"},
    "_pin": "sfx/pin", "_rock": "sfx/rock", "_sword": "sfx/sword"}],
  "children": [{"name": "Effects", "components": [{"type": "AudioSource"}]},
               {"name": "Music", "components": [{"type": "AudioSource"}]}]})";

struct Bare {
  Bare() {
    RegisterTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
    engine->SetAdServices(&ads);
    engine->SetTraceSink(&trace);
    std::string err;
    manager = engine->templates().Parse(kSoundManager, "sound.json", &err);
    EXPECT_TRUE(manager) << err;
  }
  std::vector<Json> Sounds() const { return Events(trace.events, "sound"); }
  pf::ScriptedAdServices ads;
  CollectTrace trace;
  std::unique_ptr<pf::Engine> engine;
  pf::Template manager;
};

}  // namespace

TEST(AudioSoundManager, OneInstanceAcrossSceneLoadsKeepsItsMuteState) {
  Round r({{"CurrentLevel", 1}, {"LockLevel", 1}});
  r.Load();
  SoundManager* first = SoundManager::Instance.get();
  ASSERT_TRUE(first);
  // The home screen's settings: effects muted, music on.
  first->EffectsSource->SetMute(true);
  first->EffectsSource->pitch = 1.02f;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    r.ui()->ReplayGame();
    r.Frames(2);  // the switch, then the copy's removal is flushed
    EXPECT_EQ(SoundManager::Instance.get(), first);
    EXPECT_EQ(r.engine->FindObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_TRUE(first->EffectsSource->mute);
    EXPECT_FALSE(first->MusicSource->mute);
    EXPECT_FLOAT_EQ(first->EffectsSource->pitch, 1.02f);
  }
  // The round's sounds go through the first manager, muted.
  r.gm()->GameWin();
  r.Run(2.05);
  auto sounds = r.Of("sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["clip"], "sfx/level_pass");
  EXPECT_EQ(sounds[0]["muted"], true);
  EXPECT_EQ(sounds[0]["source"], "Effects");
}

TEST(AudioSoundManager, ALaterManagerRemovesItselfWithItsSources) {
  Bare b;
  auto* a = b.engine->Instantiate(b.manager, nullptr);
  auto* copy = b.engine->Instantiate(b.manager, nullptr);
  EXPECT_EQ(SoundManager::Instance.get(), a->GetComponent<SoundManager>());
  b.engine->Step();
  EXPECT_EQ(b.engine->FindObjectsOfType<SoundManager>().size(), 1u);
  EXPECT_EQ(b.engine->FindObjectsOfType<pf::AudioSource>().size(), 2u);
  (void)copy;
  // The first one survives a scene change.
  std::string err;
  ASSERT_TRUE(b.engine->LoadSceneNow("MainGame", &err)) << err;
  b.engine->Step();
  EXPECT_EQ(SoundManager::Instance.get(), a->GetComponent<SoundManager>());
  EXPECT_EQ(b.engine->FindObjectsOfType<SoundManager>().size(), 1u);
}

TEST(AudioSoundManager, PlayCutsOffTheEffectBeforeAndMutedSourcesStillTakeClips) {
  Bare b;
  auto* sm = b.engine->Instantiate(b.manager, nullptr)->GetComponent<SoundManager>();
  b.engine->Step();
  // Two effects in one frame: the source ends on the last one.
  sm->Play(sm->_pin);
  sm->Play(sm->_rock);
  EXPECT_EQ(sm->EffectsSource->clip, "sfx/rock");
  // Muted: clips are still set and started, silently.
  sm->EffectsSource->SetMute(true);
  sm->Play(sm->_sword);
  EXPECT_EQ(sm->EffectsSource->clip, "sfx/sword");
  // A slot without a clip plays nothing.
  sm->Play(sm->_goblinDie);
  sm->PlayMusic("music/theme");
  auto s = b.Sounds();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0]["clip"], "sfx/pin");
  EXPECT_EQ(s[1]["clip"], "sfx/rock");
  EXPECT_EQ(s[2]["clip"], "sfx/sword");
  EXPECT_EQ(s[2]["muted"], true);
  EXPECT_EQ(s[3]["clip"], "music/theme");
  EXPECT_EQ(s[3]["source"], "Music");
  EXPECT_EQ(s[3]["muted"], false);
  // The guarded helper the other subsystems use.
  pinfall::PlaySound(&SoundManager::_pin);
  EXPECT_EQ(b.Sounds().size(), 5u);
}

TEST(AudioSoundManager, RandomSoundEffectDrawsClipAndPitchAndThePitchStays) {
  Bare b;
  auto* sm = b.engine->Instantiate(b.manager, nullptr)->GetComponent<SoundManager>();
  b.engine->Step();
  std::vector<pf::AudioClip> clips = {"sfx/a", "sfx/b", "sfx/c"};
  std::set<std::string> seen;
  for (int i = 0; i < 60; ++i) {
    sm->RandomSoundEffect(clips);
    float p = sm->EffectsSource->pitch;
    EXPECT_GE(p, 0.95f);
    EXPECT_LE(p, 1.05f);
    seen.insert(sm->EffectsSource->clip);
  }
  EXPECT_EQ(seen.size(), 3u);
  float drawn = sm->EffectsSource->pitch;
  sm->Play(sm->_pin);
  auto s = b.Sounds();
  EXPECT_NEAR(s.back()["pitch"].get<double>(), drawn, 1e-4);
  // Nothing to choose from: nothing happens.
  size_t n = b.Sounds().size();
  sm->RandomSoundEffect({});
  EXPECT_EQ(b.Sounds().size(), n);
  EXPECT_FLOAT_EQ(sm->EffectsSource->pitch, drawn);
}

TEST(AudioSoundManager, SameSeedSameDraws) {
  std::vector<std::string> runs[2];
  for (auto& run : runs) {
    Bare b;
    auto* sm = b.engine->Instantiate(b.manager, nullptr)->GetComponent<SoundManager>();
    b.engine->Step();
    for (int i = 0; i < 5; ++i) {
      sm->RandomSoundEffect({"x", "y", "z", "w"});
      run.push_back(sm->EffectsSource->clip + "@" + std::to_string(sm->EffectsSource->pitch));
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
}
