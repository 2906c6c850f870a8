// The synthesized clips: every clip name the scenes give the sound manager
// (and the music source) must sound: not silent, not clipped, a sensible length.
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include "platform/audio/synth.h"

namespace {

using PlainJson = nlohmann::json;

// Clip names of every AudioSource and SoundManager slot in a scene file.
void CollectClips(const PlainJson& j, std::set<std::string>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      // An underscore key counts on whatever object it sits, so any non-empty string stored under
      // one in a scene must be a clip the bank has. "clip" is taken whatever its value's type,
      // which is why the next line tests for a string again.
      bool slot = k == "clip" || (k.size() > 1 && k[0] == '_' && it->is_string());
      if (slot && it->is_string() && !it->get<std::string>().empty()) out.insert(it->get<std::string>());
      CollectClips(*it, out);
    }
  } else if (j.is_array()) {
    for (auto& e : j) CollectClips(e, out);
  }
}

std::set<std::string> SceneClips() {
  std::set<std::string> clips;
  for (const char* scene : {"Start", "MainGame"}) {
    std::ifstream in(std::string(PINFALL_CONTENT_DIR) + "/scenes/" + scene + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    // The arguments after the text mean no callback, no exceptions and comments allowed. A scene
    // file that does not open gives an empty text, which parses to a discarded value: the check
    // below names the scene, and CollectClips then adds nothing.
    PlainJson j = PlainJson::parse(ss.str(), nullptr, false, true);
    EXPECT_FALSE(j.is_discarded()) << scene;
    CollectClips(j, clips);
  }
  return clips;
}

pf::SoundBank Bank() {
  pf::SoundBank b;
  std::string err;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one. After a failed load the tests still run on this bank.
  EXPECT_TRUE(b.Load(PINFALL_CONTENT_DIR, &err)) << err;
  return b;
}

TEST(ArtSound, EverySceneClipSynthesizesSoundAudio) {
  pf::SoundBank bank = Bank();
  std::set<std::string> clips = SceneClips();
  // The nine slots and the music.
  for (const char* c : {"sfx/pin", "sfx/rock", "sfx/coin_drop", "sfx/level_pass", "sfx/level_fail", "sfx/sword",
                        "sfx/goblin_attack", "sfx/goblin_die", "music/theme"})
    EXPECT_TRUE(clips.count(c)) << c << " is no longer used by the scenes";
  // The loop runs over what the scenes hold, not over the list above, so a clip newly put in a
  // scene is tested without a change here.
  for (const std::string& clip : clips) {
    SCOPED_TRACE(clip);
    // A missing clip ends the whole test, so the clips that sort after it go unchecked in that
    // run.
    ASSERT_TRUE(bank.Has(clip));
    bool loops = false;
    std::vector<float> s = bank.Render(clip, &loops);
    float seconds = float(s.size()) / float(pf::SoundBank::kRate);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    bool music = clip.rfind("music/", 0) == 0;
    EXPECT_EQ(loops, music);
    if (music) {
      EXPECT_GE(seconds, 4.0f);
      EXPECT_LE(seconds, 30.0f);
    } else {
      EXPECT_GE(seconds, 0.1f);
      EXPECT_LE(seconds, 2.0f);
    }
    double sum = 0;
    float peak = 0;
    // The comma keeps both updates in the loop body. The sum is a double so that many small
    // squares are not lost to rounding.
    for (float v : s) sum += double(v) * v, peak = std::max(peak, std::fabs(v));
    // The floor of 1 keeps an empty clip from dividing by zero; its rms is then 0 and fails the
    // next check.
    float rms = float(std::sqrt(sum / double(std::max<size_t>(1, s.size()))));
    EXPECT_GT(rms, 0.03f) << "too quiet";
    EXPECT_LE(peak, 0.95f) << "clips";
    EXPECT_GE(peak, 0.5f) << "peaks too low to balance with the rest";
    std::vector<int16_t> pcm = bank.RenderPcm(clip);
    EXPECT_EQ(pcm.size(), s.size());
  }
}

TEST(ArtSound, ClipsAreDistinctAndOneShotsEndQuietly) {
  pf::SoundBank bank = Bank();
  std::set<std::vector<int16_t>> seen;
  for (const char* c : {"sfx/pin", "sfx/rock", "sfx/coin_drop", "sfx/level_pass", "sfx/level_fail", "sfx/princess_die",
                        "sfx/sword", "sfx/goblin_attack", "sfx/goblin_die"}) {
    SCOPED_TRACE(c);
    std::vector<int16_t> pcm = bank.RenderPcm(c);
    ASSERT_FALSE(pcm.empty());
    // 64 of 32767 is about 0.2 percent of full scale.
    EXPECT_LE(std::abs(int(pcm.back())), 64) << "the clip ends with a click";
    // Whole sample vectors are compared, so this fails when a clip's samples all equal those of an
    // earlier one.
    EXPECT_TRUE(seen.insert(pcm).second) << "sounds like another clip";
  }
  // Deterministic: the same name makes the same samples.
  EXPECT_EQ(bank.RenderPcm("sfx/rock"), bank.RenderPcm("sfx/rock"));
}

TEST(ArtSound, MusicLoopsWithoutAJump) {
  pf::SoundBank bank = Bank();
  std::vector<float> s = bank.Render("music/theme");
  // Must stop the test here: front() and back() below need a clip that is not empty.
  ASSERT_GT(s.size(), 100u);
  // The step from the last sample back to the first is no larger than the
  // loop's ordinary steps.
  float biggest = 0;
  for (size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::fabs(s[i] - s[i - 1]));
  EXPECT_LE(std::fabs(s.front() - s.back()), biggest);
}

// A clip the bank lacks gets a placeholder picked by the words of its
// name, from the file's "standIns" (the desktop backend synthesizes it).
TEST(ArtSound, StandInSoundsComeFromTheData) {
  pf::SoundBank bank = Bank();
  using S = pf::StandInSound;
  struct Case {
    const char* clip;
    S sound;
  } cases[] = {
      {"music/other_theme", S::Tune}, {"sfx/Level_Pass_2", S::Fanfare}, {"sfx/hero_dead", S::Fall},
      {"sfx/coin_big", S::Chime},     {"sfx/rope_snap", S::Whoosh},     {"sfx/goblin_roar", S::Thud},
      {"ui/tap2", S::Click},          {"sfx/zzz", S::Beep},
  };
  for (const Case& c : cases) EXPECT_EQ(int(bank.StandInFor(c.clip)), int(c.sound)) << c.clip;
  EXPECT_EQ(int(pf::SoundBank().StandInFor("sfx/coin_big")), int(S::Beep)) << "no data: a beep";
}

// Bad sounds, aliases and stand-in rules each name the file and the place.
TEST(ArtSound, BadDataNamesFileSoundAndKey) {
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {R"({"sounds": {"a": {"layers": [{"wave": "buzz"}]}}})", "sound \"a\": layer 0: \"wave\""},
      {R"({"sounds": {"a": {"layers": []}}})", "sound \"a\": \"layers\""},
      {R"({"sounds": {"a": {"length": -1, "layers": [{}]}}})", "\"length\""},
      {R"({"sounds": {"a": {"layers": [{"freq": [1]}]}}})", "\"freq\""},
      {R"({"sounds": {"a": {"layers": [{"notes": [[0, 0, 1]]}]}}})", "\"notes\" item 0"},
      {R"({"sounds": {"a": {"layers": [{}]}}, "aliases": {"b": "c"}})", "alias \"b\""},
      {R"({"standIns": [{"words": ["a"], "sound": "boom"}]})", "\"standIns\" rule 1: \"sound\" must be one of"},
      {R"({"standIns": [{"sound": "beep"}]})", "\"standIns\" rule 1: \"words\""},
      {R"({"standIns": [{"words": ["a", 3], "sound": "beep"}]})", "\"words\" must be a non-empty list"},
      {R"({"standIns": [{"words": ["a"], "sound": "beep", "pitch": 2}]})", "unknown key \"pitch\""},
      {R"({"standIns": {"a": "beep"}})", "\"standIns\" must be a list"},
      {R"({"sound": {}})", "unknown key \"sound\""},
      {R"(not json)", "not a JSON object"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new bank for each case, so nothing loaded by one text can affect the next.
    pf::SoundBank b;
    std::string err;
    EXPECT_FALSE(b.LoadText(c.text, "audio/test.json", &err));
    EXPECT_NE(err.find("audio/test.json"), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  }
  pf::SoundBank b;
  std::string err;
  // An empty layer is valid, so the alias case above fails for its missing target and not for its
  // layer.
  EXPECT_TRUE(b.LoadText(R"({"sounds": {"a": {"layers": [{}]}}, "aliases": {"b": "a"}})", "x.json", &err)) << err;
  EXPECT_TRUE(b.Has("b"));
  EXPECT_TRUE(b.Render("nothing").empty());
}

}  // namespace
