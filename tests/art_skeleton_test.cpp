// The characters' rigs: bones, slots, skins and keyframed clips in
// content/skeletons, posed by pf::PoseSkeleton.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include "platform/anim/skeleton_animation.h"

namespace {

namespace fs = std::filesystem;

// Uses EXPECT because ASSERT needs a function that returns nothing. A failed load therefore still
// returns, and callers assert the result before they use it.
pf::SkeletonDataRef Load(const std::string& path) {
  std::string err;
  auto d = pf::LoadSkeletonData(PINFALL_CONTENT_DIR, path, &err);
  EXPECT_TRUE(d) << err;
  return d;
}

// How far apart two poses are: the largest distance any bone's origin or
// axis end moves.
float PoseDistance(const std::vector<pf::BoneTransform>& a, const std::vector<pf::BoneTransform>& b) {
  float worst = 0;
  // Bones are paired by index up to the shorter list, so an empty pose is at distance 0 from
  // anything.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    auto d = [](float x, float y) { return std::sqrt(x * x + y * y); };
    // The origin alone would miss a bone that turns in place. The ends of its two axes catch it: a
    // unit axis turned by 90 degrees moves its end by about 1.41.
    worst = std::max({worst, d(a[i].tx - b[i].tx, a[i].ty - b[i].ty),
                      d(a[i].a + a[i].tx - b[i].a - b[i].tx, a[i].b + a[i].ty - b[i].b - b[i].ty),
                      d(a[i].c + a[i].tx - b[i].c - b[i].tx, a[i].d + a[i].ty - b[i].d - b[i].ty)});
  }
  return worst;
}

// Poses the named clip at time t. An unknown clip fails the test but still gives a pose, the rest
// pose, because PoseSkeleton is then called without an animation.
std::vector<pf::BoneTransform> Pose(const pf::SkeletonData& d, const std::string& clip, float t) {
  const pf::SkeletonAnimationDef* a = nullptr;
  for (auto& x : d.animations)
    if (x.name == clip) a = &x;
  EXPECT_TRUE(a) << clip;
  std::vector<pf::BoneTransform> out;
  bool hold = a && a->hold;
  // A holding clip is clamped to its end even if it is also marked as looping, a looping one
  // wraps, and others are clamped. For a clip of 1 s, t = 2.5 becomes 1 when held and 0.5 when
  // looped. A looped clip at exactly its duration is back at 0.
  float at = hold ? std::min(t, a->duration) : (a && a->loop ? std::fmod(t, a->duration) : std::min(t, a ? a->duration : 0));
  pf::PoseSkeleton(d, a, at, a && a->loop && !hold, out);
  return out;
}

// What the tests expect of one rig: the clips it must have, and which of them stay in their last
// pose.
struct Character {
  const char* path;
  std::vector<const char*> clips;
  std::vector<const char*> holding;  // clips that end in a held pose
};

// The holding lists must match the rig files in both directions: a clip that holds but is not
// listed fails as surely as a listed one that does not.
const Character kCharacters[] = {
    {"skeletons/Hero", {"idle", "run", "idle_sword", "run_sword", "lose", "lose_sword", "win", "win_sword", "kill_sword"}, {"lose", "lose_sword"}},
    {"skeletons/Goblin", {"idle", "idle_run", "die", "win", "sword"}, {"die"}},
    {"skeletons/Princess", {"idle", "run", "die(red)", "win"}, {"die(red)"}},
};

TEST(ArtSkeleton, EveryClipIsKeyframedReadableAndDistinct) {
  for (const Character& c : kCharacters) {
    SCOPED_TRACE(c.path);
    auto d = Load(c.path);
    ASSERT_TRUE(d);
    ASSERT_GE(d->bones.size(), 8u);
    ASSERT_GE(d->slots.size(), 6u);
    // A parent must come before its children, so bones can be posed in one pass from front to
    // back. A root has parent -1, which passes even at index 0.
    for (size_t i = 0; i < d->bones.size(); ++i) EXPECT_LT(d->bones[i].parent, int(i)) << d->bones[i].name;
    // Every slot shows something in the rest pose but the weapon.
    for (size_t i = 0; i < d->slots.size(); ++i) {
      // The weapon slot may be empty; the hero's is, with the default skin.
      if (d->slots[i].name != "weapon") {
        EXPECT_TRUE(pf::SlotAttachment(*d, i, "default", nullptr)) << d->slots[i].name;
      }
    }
    std::vector<std::vector<pf::BoneTransform>> signatures;
    for (const char* clip : c.clips) {
      SCOPED_TRACE(clip);
      const pf::SkeletonAnimationDef* a = nullptr;
      for (auto& x : d->animations)
        if (x.name == clip) a = &x;
      ASSERT_TRUE(a);
      EXPECT_FALSE(a->timelines.empty());
      // It moves: some moment differs from its start.
      float moved = 0;
      // Three moments are tried, because a swinging clip can pass through its starting pose again,
      // for example halfway.
      for (float k : {0.25f, 0.5f, 0.75f}) moved = std::max(moved, PoseDistance(Pose(*d, clip, 0), Pose(*d, clip, k * a->duration)));
      EXPECT_GT(moved, 0.02f) << "stands still";
      // A signature of the clip: its poses at four moments, side by side.
      std::vector<pf::BoneTransform> sig;
      // The moments are fractions of the duration, so the same movement played faster or slower
      // still counts as the same one.
      for (float k : {0.1f, 0.3f, 0.6f, 0.9f})
        for (auto& b : Pose(*d, clip, k * a->duration)) sig.push_back(b);
      // Each clip adds one signature in the order of c.clips, so j also names the earlier clip
      // that this one resembles. A single bone that differs by more than 0.02 at one of the four
      // moments is enough.
      for (size_t j = 0; j < signatures.size(); ++j)
        EXPECT_GT(PoseDistance(sig, signatures[j]), 0.02f) << "moves like " << c.clips[j];
      signatures.push_back(sig);
    }
  }
}

TEST(ArtSkeleton, LoopsAreSeamlessAndFallsHoldTheirLastPose) {
  for (const Character& c : kCharacters) {
    SCOPED_TRACE(c.path);
    auto d = Load(c.path);
    ASSERT_TRUE(d);
    for (auto& a : d->animations) {
      SCOPED_TRACE(a.name);
      // Looked up for each animation in the file, including those the clips list does not name.
      bool holding = std::find_if(c.holding.begin(), c.holding.end(), [&](const char* n) { return a.name == n; }) != c.holding.end();
      EXPECT_EQ(a.hold, holding);
      if (holding) {
        // After its fall the pose stays, also on a track that loops.
        auto end = Pose(*d, a.name, a.duration);
        EXPECT_LT(PoseDistance(end, Pose(*d, a.name, a.duration * 2.5f)), 1e-5f);
        // The movement must have practically ended by 95 % of the clip, so that stopping there
        // does not look like a jolt.
        EXPECT_LT(PoseDistance(end, Pose(*d, a.name, a.duration * 0.95f)), 0.02f) << "still moving at the end";
        // Without this a clip that never moves would pass the two checks above.
        EXPECT_GT(PoseDistance(end, Pose(*d, a.name, 0)), 0.3f) << "does not fall";
        // A held clip does not return to its start, so the seam check below does not apply to it.
        continue;
      }
      if (!a.loop) continue;
      // The frame before the loop wraps is next to the first one.
      std::vector<pf::BoneTransform> first, last;
      pf::PoseSkeleton(*d, &a, 0, true, first);
      // Stops 0.0001 s before the end, because a time wrapped at the full duration would be the
      // first frame again and hide a jump. The small tolerance leaves room for the movement within
      // that moment.
      pf::PoseSkeleton(*d, &a, a.duration - 1e-4f, true, last);
      EXPECT_LT(PoseDistance(first, last), 2e-3f);
    }
  }
}

TEST(ArtSkeleton, SkinsAndSwordClipsChangeWhatTheHandHolds) {
  // Returns the shapes in the weapon slot for a skin and a clip, or null for an empty hand. A rig
  // without a weapon slot also gives null, but fails the test, so the two cases are not confused.
  auto weapon = [](const pf::SkeletonData& d, const std::string& skin, const char* clip) -> const std::vector<pf::Shape>* {
    const pf::SkeletonAnimationDef* a = nullptr;
    for (auto& x : d.animations)
      if (x.name == clip) a = &x;
    for (size_t i = 0; i < d.slots.size(); ++i)
      if (d.slots[i].name == "weapon") return pf::SlotAttachment(d, i, skin, a);
    ADD_FAILURE() << "no weapon slot";
    return nullptr;
  };
  auto goblin = Load("skeletons/Goblin");
  ASSERT_TRUE(goblin);
  auto club = weapon(*goblin, "default", "idle"), sword = weapon(*goblin, "sword", "idle"), bow = weapon(*goblin, "bow", "idle");
  ASSERT_TRUE(club && sword && bow);
  // These compare pointers, so each skin must bring an attachment of its own rather than share
  // one.
  EXPECT_NE(club, sword);
  EXPECT_NE(sword, bow);
  EXPECT_NE(club, bow);
  auto hero = Load("skeletons/Hero");
  ASSERT_TRUE(hero);
  // The hero gets a sword in two independent ways: from a sword clip with the default skin, or
  // from the sword skin with a plain clip. With neither, the hand is empty.
  EXPECT_FALSE(weapon(*hero, "default", "idle"));
  EXPECT_FALSE(weapon(*hero, "default", "lose"));
  for (const char* clip : {"idle_sword", "run_sword", "lose_sword", "win_sword", "kill_sword"})
    EXPECT_TRUE(weapon(*hero, "default", clip)) << clip;
  EXPECT_TRUE(weapon(*hero, "sword", "idle"));  // the hero with the sword
}

TEST(ArtSkeleton, PosingComposesBonesAndEasesBetweenKeys) {
  pf::SkeletonData d;
  // Each bone has a name, a parent index, an offset and an angle in degrees. The arm starts at (1,
  // 0) turned by 90 degrees, so the hand's offset of 0.5 along x ends up at (1, 0.5).
  d.bones = {{"root", -1, 0, 0, 0, 1, 1}, {"arm", 0, 1, 0, 90, 1, 1}, {"hand", 1, 0.5f, 0, 0, 1, 1}};
  std::vector<pf::BoneTransform> out;
  // Without an animation the bones stand in their rest pose.
  pf::PoseSkeleton(d, nullptr, 0, false, out);
  ASSERT_EQ(out.size(), 3u);
  // The hand sits half a unit along the arm, which points up from x = 1.
  EXPECT_NEAR(out[2].tx, 1, 1e-5f);
  EXPECT_NEAR(out[2].ty, 0.5f, 1e-5f);
  pf::SkeletonAnimationDef a;
  a.duration = 1;
  // Rotation keys hold a time and an angle, translation keys a time, x and y. The root rises from
  // y = 0 to 2 within one second.
  a.timelines = {{"root", {{0, 0}, {1, 90}}, {{0, 0, 0}, {1, 0, 2}}, {}}};
  for (bool smooth : {false, true}) {
    a.smooth = smooth;
    pf::PoseSkeleton(d, &a, 0.25f, false, out);
    // Linear easing gives 2 * 0.25 = 0.5. Smooth easing gives 0.0625 * 2.5 = 0.15625 of the way,
    // so y = 0.3125.
    float expectY = smooth ? 2 * (0.25f * 0.25f * (3 - 2 * 0.25f)) : 0.5f;
    EXPECT_NEAR(out[0].ty, expectY, 1e-4f) << smooth;
  }
  // Past the last key a clip that does not loop holds it; a loop eases back.
  a.smooth = false;
  a.timelines = {{"root", {{0, 0}, {0.5f, 40}}, {}, {}}};
  pf::PoseSkeleton(d, &a, 0.75f, false, out);
  // (a, b) is the bone's x axis; its angle times 57.29578 turns radians into degrees.
  EXPECT_NEAR(std::atan2(out[0].b, out[0].a) * 57.29578f, 40, 1e-3f);
  // In a loop the stretch from the last key at 0.5 to the end at 1 leads back to the first key's 0
  // degrees. 0.75 is halfway, so 40 has eased to 20.
  pf::PoseSkeleton(d, &a, 0.75f, true, out);
  EXPECT_NEAR(std::atan2(out[0].b, out[0].a) * 57.29578f, 20, 1e-3f);
}

TEST(ArtSkeleton, BrokenRigsNameFileAndPart) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("pinfall-art-rigs-" + std::to_string(::getpid()));
  fs::create_directories(dir / "skeletons");
  // One broken rig: its file name, its contents, and the words that the error has to contain.
  struct Case {
    const char* name;
    const char* text;
    const char* mentions;
  } cases[] = {
      {"NotJson", "{", "not valid JSON"},
      {"Twice", R"({"animations": [{"name": "a"}, {"name": "a"}]})", "twice"},
      {"BadSkin", R"({"skins": [1]})", "skin 0"},
      {"Extra", R"({"rig": []})", "rig"},
      {"Parent", R"({"bones": [{"name": "a", "parent": "b"}]})", "bone \"a\": \"parent\""},
      {"BoneKey", R"({"bones": [{"name": "a", "length": 2}]})", "unknown key \"length\""},
      {"SlotBone", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})", "slot \"s\": no bone \"z\""},
      {"SlotArt", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachment": "q"}]})", "no attachment \"q\""},
      {"Shape", R"({"attachments": {"q": [{"shape": "blob"}]}})", "attachment \"q\", shape 0"},
      {"SkinName", R"({"skins": ["default"], "skinAttachments": {"red": {}}})", "no skin \"red\""},
      {"AnimBone", R"({"bones": [{"name": "a"}], "animations": [{"name": "run", "bones": {"leg": {"rotate": [[0, 1]]}}}]})", "animation \"run\": no bone \"leg\""},
      {"KeyOrder", R"({"bones": [{"name": "a"}], "animations": [{"name": "run", "bones": {"a": {"rotate": [[0.5, 1], [0.2, 2]]}}}]})", "time order"},
      {"KeyShape", R"({"bones": [{"name": "a"}], "animations": [{"name": "run", "bones": {"a": {"translate": [[0, 1]]}}}]})", "\"translate\": key 0"},
      {"Curve", R"({"animations": [{"name": "run", "curve": "bouncy"}]})", "\"curve\""},
  };
  for (auto& c : cases) {
    // The stream below is a temporary that closes at the end of its statement, so the text is on
    // disk before the loader opens the file.
    SCOPED_TRACE(c.name);
    { std::ofstream(dir / "skeletons" / (std::string(c.name) + ".json")) << c.text; }
    std::string err;
    // The path goes in without ".json", yet the error must name the file with it.
    auto d = pf::LoadSkeletonData(dir.string(), std::string("skeletons/") + c.name, &err);
    EXPECT_FALSE(d);
    EXPECT_NE(err.find(std::string(c.name) + ".json"), std::string::npos) << err;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
  }
  // Reached even after failed checks, since the loop uses EXPECT throughout and does not leave the
  // test early.
  fs::remove_all(dir);
}

}  // namespace
