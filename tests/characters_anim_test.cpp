// The skeletal-animation runtime and the particle effects.
#include <cstdio>
#include "characters_harness.h"

namespace {

using namespace chartest;

// A skeleton defined inline on an object of its own.
Json Skeleton(Json fields) {
  // The type is set first and the caller's fields are copied over it, so a "type" among them would
  // replace it.
  Json c{{"type", "SkeletonAnimation"}};
  for (auto it = fields.begin(); it != fields.end(); ++it) c[it.key()] = it.value();
  return Json{{"name", "Rig"}, {"components", Json::array({c})}};
}

// Passes on null when Bare gives no object, so a test needs ASSERT_TRUE before it reads through
// the result. The component lives in the world w and must not be used after it.
pf::SkeletonAnimation* Build(World& w, Json node) {
  pf::GameObject* o = w.Bare(node);
  return o ? o->GetComponent<pf::SkeletonAnimation>() : nullptr;
}

// The frame counts below depend on these durations, 0.5 s looping and 1 s played once. "default"
// is the skin a rig starts with when no initial skin is given.
const Json kInline = {
    {"animations", Json::array({Json{{"name", "walk"}, {"duration", 0.5}, {"loop", true}},
                                Json{{"name", "fall"}, {"duration", 1.0}, {"loop", false}}})},
    {"skins", Json::array({"default", "red"})}};

TEST(CharactersSkeleton, LoopsOrHoldsTheLastPose) {
  World w;
  auto* s = Build(w, Skeleton(kInline));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->currentAnimation(), "");
  ASSERT_TRUE(s->SetAnimation(0, "walk", true));
  // 45 frames at 60 a second are 0.75 s, one full pass of the 0.5 s walk and 0.25 s into the next.
  w.Frames(45);  // 0.75 s
  EXPECT_EQ(s->currentAnimation(), "walk");
  EXPECT_FALSE(s->isComplete());
  EXPECT_NEAR(s->animationTime(), 0.25f, 0.02f);  // wrapped
  ASSERT_TRUE(s->SetAnimation(0, "fall", false));  // replaces what plays
  EXPECT_EQ(s->trackTime(), 0);
  // Half of the 1 s fall.
  w.Frames(30);
  EXPECT_FALSE(s->isComplete());
  // 70 frames in all, about 1.17 s: past the end, so the time stays at 1.0 where a loop would have
  // wrapped to 0.17.
  w.Frames(40);
  EXPECT_TRUE(s->isComplete());
  EXPECT_EQ(s->currentAnimation(), "fall");
  EXPECT_NEAR(s->animationTime(), 1.0f, 1e-6f);
  // A looping play of a one-shot animation never completes; the default flag is the data's.
  s->SetAnimation(0, "fall", true);
  // Two seconds, long enough for two whole passes of the fall.
  w.Frames(120);
  EXPECT_FALSE(s->isComplete());
  s->SetAnimation(0, "fall");
  EXPECT_FALSE(s->currentLoop());
  auto ev = w.Events("anim");
  // One event for each SetAnimation call, though the last three all name "fall": playing the same
  // animation again is reported too.
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0]["object"], "Rig");
  EXPECT_EQ(ev[0]["name"], "walk");
  EXPECT_EQ(ev[0]["loop"], true);
  EXPECT_EQ(ev[1]["loop"], false);
}

TEST(CharactersSkeleton, UnknownNamesAreLoggedOnceAndIgnored) {
  World w;
  auto* s = Build(w, Skeleton(kInline));
  s->SetAnimation(0, "walk", true);
  EXPECT_FALSE(s->SetAnimation(0, "jump", true));
  // The same name with the other loop flag, since the single log line is per name and not per
  // combination of arguments.
  EXPECT_FALSE(s->SetAnimation(0, "jump", false));
  EXPECT_EQ(s->currentAnimation(), "walk");
  EXPECT_FALSE(s->SetSkin("blue"));
  EXPECT_FALSE(s->SetSkin("blue"));
  EXPECT_EQ(s->skin(), "default");
  int jump = 0, blue = 0;
  for (auto& l : w.engine.log().lines()) {
    // The name is matched with its quotes and together with the object, so a line that merely
    // contains the word is not counted.
    if (l.find("\"jump\"") != std::string::npos && l.find("Rig") != std::string::npos) ++jump;
    if (l.find("\"blue\"") != std::string::npos && l.find("Rig") != std::string::npos) ++blue;
  }
  EXPECT_EQ(jump, 1);
  EXPECT_EQ(blue, 1);
  // The walk is the one play that succeeded; refused names must leave no event in the trace.
  EXPECT_EQ(w.Count("anim"), 1);
  EXPECT_EQ(w.Count("skin"), 0);
  EXPECT_TRUE(s->SetSkin("red"));
  EXPECT_EQ(s->skin(), "red");
  auto sk = w.Events("skin");
  ASSERT_EQ(sk.size(), 1u);
  EXPECT_EQ(sk[0]["object"], "Rig");
  EXPECT_EQ(sk[0]["name"], "red");
}

TEST(CharactersSkeleton, DataFileOfTheCharacters) {
  struct Case { const char* file; std::vector<const char*> anims; std::vector<const char*> skins; };
  const Case cases[] = {
      {"skeletons/Hero", {"idle", "idle_sword", "run", "run_sword", "lose", "lose_sword", "win", "win_sword", "kill_sword"}, {"default"}},
      {"skeletons/Goblin", {"idle", "idle_run", "die", "win", "sword"}, {"default", "sword", "bow"}},
      {"skeletons/Princess", {"idle", "run", "die(red)", "win"}, {"default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A world for each file keeps the empty-log check below about that file alone.
    World w;
    auto* s = Build(w, Skeleton({{"skeletonData", c.file}}));
    ASSERT_TRUE(s);
    for (auto* a : c.anims) EXPECT_TRUE(s->FindAnimation(a)) << a;
    for (auto* k : c.skins) EXPECT_TRUE(s->HasSkin(k)) << k;
    EXPECT_EQ(s->skin(), "default");
    EXPECT_TRUE(w.engine.log().lines().empty());
  }
}

TEST(CharactersSkeleton, BadContentNamesFileObjectAndField) {
  // The last field is a piece of text the error must contain, either the bad value or the key that
  // holds it.
  struct Case { const char* what; Json fields; const char* mentions; };
  const Case cases[] = {
      {"missing data file", {{"skeletonData", "skeletons/Nope"}}, "skeletons/Nope"},
      {"path outside content", {{"skeletonData", "../x"}}, "../x"},
      {"data not a path", {{"skeletonData", 3}}, "skeletonData"},
      {"animation without name", {{"animations", Json::array({Json{{"duration", 1}}})}}, "animations"},
      {"negative duration", {{"animations", Json::array({Json{{"name", "a"}, {"duration", -1}}})}}, "duration"},
      {"unknown key", {{"animations", Json::array({Json{{"name", "a"}, {"speed", 1}}})}}, "speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::string err;
    // Parsed directly and not through Build, because the content must be refused before an object
    // exists. "rig.json" is just the name handed in for the error to repeat.
    pf::Template t = w.engine.templates().Parse(Skeleton(c.fields).dump(), "rig.json", &err);
    EXPECT_FALSE(t);
    EXPECT_NE(err.find("rig.json"), std::string::npos) << err;
    EXPECT_NE(err.find("Rig"), std::string::npos) << err;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
  }
}

TEST(CharactersSkeleton, FlipAndStartingAnimationAreContent) {
  World w;
  Json f = kInline;
  f["flipX"] = true;
  // No loop flag goes with it, so the animation's own setting applies, which is false for "fall".
  f["startingAnimation"] = "fall";
  f["initialSkin"] = "red";
  auto* s = Build(w, Skeleton(f));
  EXPECT_TRUE(s->flipX);
  EXPECT_EQ(s->currentAnimation(), "fall");
  EXPECT_FALSE(s->currentLoop());
  EXPECT_EQ(s->skin(), "red");
  EXPECT_EQ(w.Count("skin"), 0);  // the set-up skin is not a change
}

TEST(CharactersEffects, PlayStopAndDuration) {
  World w;
  pf::GameObject* o = w.Bare(Json{{"name", "Spark"},
                                  {"components", Json::array({Json{{"type", "ParticleSystem"}, {"look", "sparkle"}, {"duration", 0.5}}})}});
  auto* ps = o->GetComponent<pf::ParticleSystem>();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(w.Count("effect"), 0);  // not on awake
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  // 20 frames are 0.33 s of the 0.5 s duration; the 15 after them make 0.58 s.
  w.Frames(20);
  EXPECT_TRUE(ps->isPlaying());
  w.Frames(15);
  EXPECT_FALSE(ps->isPlaying());  // a one-shot ends by itself
  // Set on the live component, so Play must read the flag as it stands now and not as it was
  // loaded.
  ps->loop = true;
  ps->Play();
  // Two seconds are four durations, so a loop that ended after one pass would show here.
  w.Frames(120);
  EXPECT_TRUE(ps->isPlaying());
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  auto ev = w.Events("effect");
  // One event for each Play. The passes of the loop and the Stop add none.
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0]["object"], "Spark");
  // The event's name is the look, while "object" holds the name of the game object.
  EXPECT_EQ(ev[0]["name"], "sparkle");
}

TEST(CharactersEffects, TemplatesOfTheEffects) {
  struct Case { const char* path; const char* look; bool onAwake; bool loop; };
  const Case cases[] = {{"templates/effects/Fire", "fire", false, true},
                        {"templates/effects/Sparkle", "sparkle", true, true},
                        {"templates/effects/Melt", "melt", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    World w;
    std::string err;
    pf::Template t = w.engine.LoadTemplate(c.path, &err);
    ASSERT_TRUE(t) << err;
    // No frame is run between creation and the checks, so an effect that plays on awake must
    // already be playing when Instantiate returns.
    auto* ps = w.engine.Instantiate(t, nullptr)->GetComponent<pf::ParticleSystem>();
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->look, c.look);
    EXPECT_EQ(ps->isPlaying(), c.onAwake);
    EXPECT_EQ(ps->loop, c.loop);
  }
}

TEST(CharactersTemplates, TagsLayersAndChildren) {
  // The two numbers are child indices that the components also rely on, with -1 for a part the
  // template is not tested for. Reordering a template's children breaks the code that looks them
  // up by index.
  struct Case { const char* path; const char* tag; const char* layer; int skeletonChild; int fireChild; };
  const Case cases[] = {
      {"templates/characters/Hero", "Hero", "Hero", 1, 3},
      {"templates/characters/Goblin", "Goblin", "Goblin", 0, 1},
      {"templates/characters/GoblinSword", "Goblin", "Goblin", 0, 1},
      {"templates/characters/GoblinBow", "Goblin", "Goblin", 0, 1},
      {"templates/characters/Princess", "Princess", "Default", 0, 1},
      {"templates/characters/Coin", "Coin", "Props", -1, -1},
      {"templates/characters/Chest", "Chest", "Props", -1, -1},
      {"templates/characters/Sword", "Sword", "Props", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    World w;
    std::string err;
    pf::Template t = w.engine.LoadTemplate(c.path, &err);
    ASSERT_TRUE(t) << err;
    pf::GameObject* o = w.engine.Instantiate(t, nullptr);
    EXPECT_EQ(o->tag(), c.tag);
    EXPECT_EQ(pf::LayerToName(o->layer()), c.layer);
    auto* rb = o->GetComponent<pf::Rigidbody2D>();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->bodyType, pf::BodyType::Dynamic);
    if (c.skeletonChild >= 0) {
      // Without it a walking body could be tipped over by what it bumps into.
      EXPECT_TRUE(rb->fixedRotation);
      EXPECT_TRUE(o->GetChild(c.skeletonChild)->GetComponent<pf::SkeletonAnimation>());
    }
    if (c.fireChild >= 0) {
      EXPECT_TRUE(o->GetChild(c.fireChild)->GetComponent<pf::ParticleSystem>());
    }
    // The text after << is evaluated only when the check fails, that is when the log has a line,
    // so front() is not called on an empty log.
    EXPECT_TRUE(w.engine.log().lines().empty()) << w.engine.log().lines().front();
  }
}

TEST(CharactersTemplates, MissingPartsAreReportedNotFatal) {
  World w;
  Json lv = Fixture("stage");
  // The bare component is added without its template, so the object has neither the body nor the
  // children the component looks for.
  Add(lv, Json{{"name", "Bare Hero"}, {"tag", "Hero"}, {"components", Json::array({Json{{"type", "Hero"}}})}});
  Add(lv, Json{{"name", "Bare Goblin"}, {"tag", "Goblin"}, {"components", Json::array({Json{{"type", "Goblin"}, {"runWayPoint", true}}})}});
  Add(lv, Json{{"name", "Bare Princess"}, {"tag", "Princess"}, {"components", Json::array({Json{{"type", "Princess"}}})}});
  Add(lv, Json{{"name", "Bare Sword"}, {"tag", "Sword"}, {"components", Json::array({Json{{"type", "Sword"}}})}});
  w.Bare(lv);
  // Three seconds take the run past the goblin's first look for a target at 2 s, so that step is
  // also run without its parts.
  w.RunUntil(3);
  EXPECT_TRUE(w.Logged("\"Stage/Bare Hero\": Hero needs a Rigidbody2D"));
  EXPECT_TRUE(w.Logged("Hero needs a SkeletonAnimation on child 1"));
  EXPECT_TRUE(w.Logged("Goblin needs a SkeletonAnimation on child 0"));
  EXPECT_TRUE(w.Logged("Princess needs a SkeletonAnimation on child 0"));
  EXPECT_TRUE(w.Logged("Sword needs a ParticleSystem on child 1"));
  auto* h = w.hero();
  // The state must change even with no skeleton to play the animation on.
  h->SwitchState(pinfall::Hero::PlayerState::Die);
  EXPECT_EQ(h->state, pinfall::Hero::PlayerState::Die);
}

}  // namespace
