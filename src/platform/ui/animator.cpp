/*
 * Animates an object by writing its scale, its Image's alpha and a group alpha. A trigger or a due
 * opening leads to Begin, which shows the first pose; later Updates advance the time and apply the
 * blend, and the last one calls Finish for the end operation. There is no activation callback:
 * Reopened infers a new activation from frame numbers and the state left by the last Update. The
 * codec checks clips as they are read from content.
 */
#include "platform/ui/animator.h"
#include <set>
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace pf {

bool Codec<AnimationClip>::Read(const Json& j, AnimationClip& v, FieldContext& c) {
  if (!j.is_object()) return c.Fail("expected a clip {\"name\": ..., \"trigger\": ..., ...}, got " + JsonKind(j));
  static const std::set<std::string> known = {"name",    "trigger",   "duration",     "scaleFrom",   "scaleTo",
                                              "alphaFrom", "alphaTo", "endComponent", "endOperation"};
  // Fields are read into a local clip, so the caller's value stays untouched when any check fails.
  AnimationClip clip;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k.rfind("//", 0) == 0) continue;
    // A misspelled key is an error here; otherwise the field would silently keep its default.
    if (!known.count(k)) return c.Fail("unknown clip field \"" + k + "\"");
    bool ok = true;
    if (k == "name") ok = Codec<std::string>::Read(*it, clip.name, c);
    else if (k == "trigger") ok = Codec<std::string>::Read(*it, clip.trigger, c);
    else if (k == "duration") ok = Codec<float>::Read(*it, clip.duration, c);
    else if (k == "scaleFrom") ok = Codec<Vec2>::Read(*it, clip.scaleFrom, c);
    else if (k == "scaleTo") ok = Codec<Vec2>::Read(*it, clip.scaleTo, c);
    else if (k == "alphaFrom") ok = Codec<float>::Read(*it, clip.alphaFrom, c);
    else if (k == "alphaTo") ok = Codec<float>::Read(*it, clip.alphaTo, c);
    else if (k == "endComponent") ok = Codec<std::string>::Read(*it, clip.endComponent, c);
    else if (k == "endOperation") ok = Codec<std::string>::Read(*it, clip.endOperation, c);
    if (!ok) return c.Fail("clip field \"" + k + "\": " + c.error);
  }
  // Written as a negation so that NaN is refused along with negative numbers.
  if (!(clip.duration >= 0)) return c.Fail("clip field \"duration\": must be 0 or more");
  if (!clip.endComponent.empty()) {
    if (clip.endOperation.empty()) return c.Fail("clip \"" + clip.name + "\": \"endComponent\" needs an \"endOperation\"");
    // The behaviour's type must already be registered when the clip is read. An operation without
    // a component passes unchecked, as Finish looks for its owner later.
    const TypeDesc* d = TypeRegistry::Get().Find(clip.endComponent);
    if (!d) return c.Fail("clip \"" + clip.name + "\": unknown behaviour \"" + clip.endComponent + "\"");
    if (!d->operations.count(clip.endOperation))
      return c.Fail("clip \"" + clip.name + "\": " + clip.endComponent + " has no operation \"" + clip.endOperation + "\"");
  }
  v = std::move(clip);
  return true;
}

Json Codec<AnimationClip>::Write(const AnimationClip& v) {
  Json j = Json::object();
  j["name"] = v.name;
  j["trigger"] = v.trigger;
  j["duration"] = ShortFloat(v.duration);
  j["scaleFrom"] = Codec<Vec2>::Write(v.scaleFrom);
  j["scaleTo"] = Codec<Vec2>::Write(v.scaleTo);
  j["alphaFrom"] = ShortFloat(v.alphaFrom);
  j["alphaTo"] = ShortFloat(v.alphaTo);
  // Read refuses a component without an operation, so the two are written together or not at all.
  if (!v.endOperation.empty()) {
    j["endComponent"] = v.endComponent;
    j["endOperation"] = v.endOperation;
  }
  return j;
}

void Animator::Awake() {
  restScale_ = gameObject().localScale();
  if (auto* img = gameObject().GetComponent<Image>()) restAlpha_ = img->color.a;
}

const AnimationClip* Animator::Find(const std::string& trigger) const {
  for (auto& c : clips)
    if (c.trigger == trigger) return &c;
  return nullptr;
}

float Animator::groupAlpha() const {
  // Between activation and the next Update, groupAlpha_ still holds the value from before; using
  // the opening's start avoids a flash of it.
  if (opening_ || Reopened()) {
    // Activated, its opening not begun yet: draw it as the opening starts.
    if (const AnimationClip* open = Find("")) return open->alphaFrom;
    return 1;
  }
  return groupAlpha_;
}

void Animator::RestPose() {
  groupAlpha_ = 1;
  gameObject().SetLocalScale(restScale_);
  if (auto* img = gameObject().GetComponent<Image>()) img->color.a = restAlpha_;
}

// Blends linearly, with k from 0 to 1: scale 1 to 0 at k = 0.25 gives 0.75. The clip's scale
// replaces the rest scale in x and y rather than multiplying it.
void Animator::Apply(const AnimationClip& clip, float k) {
  Vec2 s = clip.scaleFrom + (clip.scaleTo - clip.scaleFrom) * k;
  gameObject().SetLocalScale({s.x, s.y, restScale_.z});
  groupAlpha_ = clip.alphaFrom + (clip.alphaTo - clip.alphaFrom) * k;
  if (auto* img = gameObject().GetComponent<Image>()) img->color.a = groupAlpha_;
}

void Animator::Begin(const AnimationClip& clip) {
  current_ = clip.name;
  playing_ = true;
  t_ = 0;
  beganFrame_ = engine().frameCount();
  // A clip of zero length shows its end pose at once, but its end operation waits for an Update in
  // a later frame.
  Apply(clip, clip.duration > 0 ? 0.0f : 1.0f);
  engine().Trace({{"ev", "anim"}, {"object", gameObject().PathName()}, {"clip", clip.name}});
}

// After an Update in frame 10, frame 11 is normal, while frame 13 exceeds 10 + 1 and counts as a
// reopening.
bool Animator::Reopened() const {
  // Update runs every frame while the object is active: a gap means it was
  // inactive in between, and so does an object that ended its last Update
  // inactive (a clip whose end event hid it).
  return updatedOnce_ && (engine().frameCount() > lastUpdateFrame_ + 1 || !activeAfterUpdate_);
}

void Animator::SetTrigger(const std::string& trigger) {
  if (!gameObject().activeInHierarchy()) return;
  const AnimationClip* clip = Find(trigger);
  if (!clip) {
    engine().log().Write("Animator on \"" + gameObject().PathName() + "\": no clip for trigger \"" + trigger + "\"");
    return;
  }
  if (Reopened()) {
    RestPose();
    playing_ = false;
  }
  opening_ = false;  // the trigger wins over an opening not yet played
  if (playing_ && current_ == clip->name) return;
  // Another clip still running is simply replaced, and its end operation is not called.
  Begin(*clip);
}

void Animator::Update() {
  uint64_t frame = engine().frameCount();
  if (Reopened()) {
    opening_ = true;
    playing_ = false;
  }
  updatedOnce_ = true;
  lastUpdateFrame_ = frame;
  activeAfterUpdate_ = true;
  if (opening_) {
    opening_ = false;
    // Undoes the last pose of an earlier clip, so a panel closed by shrinking to 0 is visible
    // again even without an opening clip.
    RestPose();
    if (const AnimationClip* open = Find("")) Begin(*open);
  }
  // Time does not advance in the frame a clip began, so its first pose is not skipped.
  if (!playing_ || frame == beganFrame_) return;
  const AnimationClip* clip = nullptr;
  // The running clip is remembered by name, not by pointer, so names within one animator must be
  // distinct.
  for (auto& c : clips)
    if (c.name == current_) clip = &c;
  if (!clip) {
    playing_ = false;
    return;
  }
  // UI motion runs on real time, so panels open and close while the game is paused.
  t_ += engine().unscaledDeltaTime();
  // A hair of slack, so six frames of 1/60 s make a clip of 0.1 s.
  bool done = clip->duration <= 0 || t_ + 1e-5f >= clip->duration;
  Apply(*clip, done ? 1.0f : t_ / clip->duration);
  if (done) Finish(*clip);
  // Read after Finish, whose operation may have hidden the object; reactivation in the very next
  // frame is then still noticed.
  activeAfterUpdate_ = gameObject().activeInHierarchy();
}

void Animator::Finish(const AnimationClip& clip) {
  // Cleared before the operation runs, so a clip that the operation starts on this animator keeps
  // playing.
  playing_ = false;
  if (clip.endOperation.empty()) return;
  Component* target = nullptr;
  if (!clip.endComponent.empty()) {
    target = gameObject().GetComponentByType(clip.endComponent);
  } else {
    // With no component named, the first one in attachment order whose type has the operation is
    // used.
    for (auto& c : gameObject().components()) {
      const TypeDesc* d = TypeRegistry::Get().Find(c->typeName());
      if (d && d->operations.count(clip.endOperation)) { target = c.get(); break; }
    }
  }
  std::string where = "Animator on \"" + gameObject().PathName() + "\", clip \"" + clip.name + "\": ";
  if (!target) {
    engine().log().Write(where + "no " + (clip.endComponent.empty() ? std::string("component") : clip.endComponent) +
                         " with \"" + clip.endOperation + "\" on this object");
    return;
  }
  std::string err;
  if (!CallOperation(*target, clip.endOperation, Json(), &err)) engine().log().Write(where + err);
}

}  // namespace pf
