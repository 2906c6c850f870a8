// Plays short UI animation clips (scale and fade) on an object, started by
// named triggers; a clip may call an operation of a behaviour on the same
// object when it ends (a closing panel hides itself that way).
//
// A clip with an empty trigger plays each time the object becomes active
// (a panel's opening); the others play when their trigger is set while the
// object is active. The fade sets the alpha of the object's Image, if any.
#pragma once
#include <string>
#include <vector>
#include "platform/content/template.h"
#include "platform/core/math.h"
#include "platform/core/trace.h"
#include "platform/scene/component.h"

namespace pf {

struct AnimationClip {
  std::string name;
  std::string trigger;     // the trigger that starts it ("" for the clip played on activation)
  float duration = 0.25f;
  Vec2 scaleFrom{1, 1}, scaleTo{1, 1};
  float alphaFrom = 1, alphaTo = 1;
  std::string endComponent;  // optional: call endOperation of this component type on this object at the end
  std::string endOperation;
};

// In content a clip is an object with the fields above, for example
// {"name": "close", "trigger": "Close", "duration": 0.2, "scaleTo": [0, 0],
//  "endComponent": "DeActicePanel", "endOperation": "Hide"}.
template <> struct Codec<AnimationClip> {
  static bool Read(const Json& j, AnimationClip& v, FieldContext& c);
  static Json Write(const AnimationClip& v);
};

class Animator : public Component {
 public:
  std::vector<AnimationClip> clips;

  // Starts the clip of `trigger` at once. Ignored while the object is
  // inactive or while that clip is already playing; an unknown trigger is
  // logged.
  void SetTrigger(const std::string& trigger);
  const std::string& currentClip() const { return current_; }
  bool playing() const { return playing_; }
  // The fade of the clip now playing (1 at rest), for the whole object and
  // what lies on it; the opening fade's start while an opening is due.
  float groupAlpha() const;

  void Awake() override;
  void Update() override;

 private:
  const AnimationClip* Find(const std::string& trigger) const;
  void Begin(const AnimationClip& clip);
  void Apply(const AnimationClip& clip, float k);
  void Finish(const AnimationClip& clip);
  void RestPose();
  bool Reopened() const;

  std::string current_;
  bool playing_ = false;
  float t_ = 0;
  uint64_t beganFrame_ = 0;
  bool opening_ = true;         // the next Update starts the opening clip
  uint64_t lastUpdateFrame_ = 0;
  bool updatedOnce_ = false;
  bool activeAfterUpdate_ = true;
  Vec3 restScale_{1, 1, 1};
  float restAlpha_ = 1;
  float groupAlpha_ = 1;
};

}  // namespace pf
