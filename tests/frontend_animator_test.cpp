// The UI animation player: clips from content, the opening clip, triggers and
// the event at the end of a clip.
#include "frontend_support.h"
#include "platform/ui/animator.h"

namespace {

using namespace frontendtest;

// Checks the animation player by building objects from JSON text, moving the engine on in small
// steps and reading back scale, alpha, trace and log. Spawn turns the text into a live object;
// SetActive starts the clip with the empty trigger, SetTrigger starts the others, and only engine
// time carries a clip to its end. This shared panel starts inactive, so a test that wants motion
// has to activate it first. The remaining tests feed in content of their own to reach the log
// messages and the parse errors.
const char* kPanel = R"({
  "name": "Panel", "active": false,
  "components": [
    {"type": "Image", "color": [1, 1, 1, 1]},
    {"type": "Animator", "clips": [
      {"name": "open", "trigger": "", "duration": 0.2, "scaleFrom": [0.5, 0.5], "scaleTo": [1, 1], "alphaFrom": 0, "alphaTo": 1},
      {"name": "close", "trigger": "Close", "duration": 0.1, "scaleTo": [0, 0],
       "endComponent": "DeActicePanel", "endOperation": "Hide"},
      {"name": "pulse", "trigger": "Pulse", "duration": 0, "scaleFrom": [2, 2], "scaleTo": [2, 2]}
    ]},
    {"type": "DeActicePanel"}
  ]
})";

struct FrontendAnimator : FrontendFixture {
  // A failed parse does not stop the test: the expectation records the error text and null comes
  // back instead of an object.
  pf::GameObject* Spawn(const std::string& text) {
    std::string err;
    auto t = engine->templates().Parse(text, "anim.json", &err);
    EXPECT_TRUE(t) << err;
    return t ? engine->Instantiate(t, nullptr) : nullptr;
  }
  // Clip names in the order their "anim" events were traced, one per start, so a clip that
  // restarted would show up twice.
  std::vector<std::string> Clips() {
    std::vector<std::string> out;
    for (auto& e : Events(trace.events, "anim")) out.push_back(e["clip"]);
    return out;
  }
};

TEST_F(FrontendAnimator, OpeningClipPlaysOnEveryActivation) {
  pf::GameObject* p = Spawn(kPanel);
  auto* img = p->GetComponent<pf::Image>();
  engine->Step();
  EXPECT_TRUE(Clips().empty()) << "nothing plays while inactive";
  // The first round leaves scale and alpha at 1, so the second can only see 0.5 and 0 if the clip
  // really starts over.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    p->SetActive(true);
    engine->Step();
    EXPECT_EQ(p->localScale().x, 0.5f);
    EXPECT_EQ(img->color.a, 0.0f);
    // Half of the 0.2 s is gone: scale is 0.5 + 0.5 * 0.5 = 0.75 and alpha 0.5.
    engine->RunFor(0.1);
    EXPECT_NEAR(p->localScale().x, 0.75f, 1e-4);
    EXPECT_NEAR(img->color.a, 0.5f, 1e-4);
    engine->RunFor(0.1);
    // Compared exactly, because the last frame has to land on scaleTo and not just near it.
    EXPECT_EQ(p->localScale().x, 1.0f);
    EXPECT_FALSE(p->GetComponent<pf::Animator>()->playing());
    p->SetActive(false);
    engine->Step();
  }
  EXPECT_EQ(Clips(), (std::vector<std::string>{"open", "open"}));
}

TEST_F(FrontendAnimator, CloseTriggerEndsByCallingHide) {
  pf::GameObject* p = Spawn(kPanel);
  auto* anim = p->GetComponent<pf::Animator>();
  p->SetActive(true);
  // Longer than the 0.2 s opening clip, so the close starts from a panel at rest.
  engine->RunFor(0.5);
  anim->SetTrigger("Close");
  anim->SetTrigger("Close");  // a second tap does not restart it
  // No frame has run since the trigger, so the clip changes inside SetTrigger itself.
  EXPECT_EQ(anim->currentClip(), "close");
  // The clip's 0.1 s is six frames of 1/60 s: after five the panel is still there, by the seventh
  // it is hidden.
  engine->RunFor(5.0 / 60);
  EXPECT_TRUE(p->activeSelf());
  engine->RunFor(2.0 / 60);
  EXPECT_FALSE(p->activeSelf()) << "hidden by DeActicePanel at the clip's end";
  EXPECT_EQ(Clips(), (std::vector<std::string>{"open", "close"}));
  anim->SetTrigger("Close");  // inactive: ignored
  EXPECT_EQ(Clips().size(), 2u);
  // Opened again: the rest pose comes back under the opening clip.
  p->SetActive(true);
  engine->RunFor(0.5);
  // The close clip left x and y at 0, so this fails if its end pose survives the new activation.
  EXPECT_EQ(p->localScale(), (pf::Vec3{1, 1, 1}));
}

TEST_F(FrontendAnimator, TriggersAndTheirProblems) {
  pf::GameObject* p = Spawn(kPanel);
  auto* anim = p->GetComponent<pf::Animator>();
  p->SetActive(true);
  engine->Step();
  anim->SetTrigger("Pulse");  // wins over the opening clip under way
  EXPECT_EQ(p->localScale().x, 2.0f) << "a clip of no length shows its end at once";
  EXPECT_EQ(anim->currentClip(), "pulse");
  engine->RunFrames(2);
  EXPECT_FALSE(anim->playing()) << "and ends on the frame after the one it started in";
  // The end pose stays once the clip is over, as long as the object remains active.
  EXPECT_EQ(p->localScale().x, 2.0f);
  anim->SetTrigger("Spin");
  EXPECT_EQ(CountLog("Animator on \"Panel\": no clip for trigger \"Spin\""), 1);
}

// Both clips load, since a missing component only matters when the clip ends. With "endComponent"
// the message names that type; without it any component offering the operation would do, and the
// message says so.
TEST_F(FrontendAnimator, EndEventWithoutItsComponentIsLogged) {
  pf::GameObject* p = Spawn(R"({"name": "Bare", "components": [{"type": "Animator", "clips": [
      {"name": "close", "trigger": "Close", "duration": 0.05, "endComponent": "DeActicePanel", "endOperation": "Hide"},
      {"name": "any", "trigger": "Any", "duration": 0.05, "endOperation": "Hide"}]}]})");
  engine->Step();
  auto* anim = p->GetComponent<pf::Animator>();
  anim->SetTrigger("Close");
  engine->RunFor(0.2);
  EXPECT_TRUE(p->activeSelf());
  EXPECT_EQ(CountLog("Animator on \"Bare\", clip \"close\": no DeActicePanel with \"Hide\" on this object"), 1);
  anim->SetTrigger("Any");
  engine->RunFor(0.2);
  EXPECT_EQ(CountLog("Animator on \"Bare\", clip \"any\": no component with \"Hide\" on this object"), 1);
}

TEST_F(FrontendAnimator, BadClipsAreRefusedWithFileObjectAndField) {
  struct Case { const char* clip; const char* error; };
  // The last three are about the end event: the type must be known, must offer the operation, and
  // may not be named without one.
  const Case cases[] = {
      {R"("close")", "expected a clip"},
      {R"({"name": "c", "speed": 2})", "unknown clip field \"speed\""},
      {R"({"name": "c", "duration": "fast"})", "clip field \"duration\": expected a number"},
      {R"({"name": "c", "duration": -1})", "\"duration\": must be 0 or more"},
      {R"({"name": "c", "scaleTo": [1]})", "clip field \"scaleTo\""},
      {R"({"name": "c", "endComponent": "NoSuchThing", "endOperation": "Hide"})", "unknown behaviour \"NoSuchThing\""},
      {R"({"name": "c", "endComponent": "DeActicePanel", "endOperation": "Vanish"})",
       "DeActicePanel has no operation \"Vanish\""},
      {R"({"name": "c", "endComponent": "DeActicePanel"})", "\"endComponent\" needs an \"endOperation\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    // Everything around the clip is valid, so the clip alone can make the parse fail.
    std::string text = std::string(R"({"name": "P", "components": [{"type": "Animator", "clips": [)") + c.clip + "]}]}";
    std::string err;
    EXPECT_FALSE(engine->templates().Parse(text, "bad_anim.json", &err));
    EXPECT_NE(err.find("bad_anim.json"), std::string::npos) << err;
    EXPECT_NE(err.find("object \"P\""), std::string::npos) << err;
    EXPECT_NE(err.find("field \"clips\""), std::string::npos) << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

TEST_F(FrontendAnimator, ClipsShowInSnapshots) {
  pf::GameObject* p = Spawn(kPanel);
  Json fields = pf::ComponentFields(*p->GetComponent<pf::Animator>());
  ASSERT_EQ(fields["clips"].size(), 3u);
  EXPECT_EQ(fields["clips"][1]["endOperation"], "Hide");
  // Compared as a double: a float widened on the way out would read 0.10000000149 and fail.
  EXPECT_EQ(fields["clips"][1]["duration"], 0.1);
  EXPECT_EQ(fields["playing"], false);
}

}  // namespace
