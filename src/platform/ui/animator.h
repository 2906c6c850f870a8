// Plays short UI animation clips (scale and fade) on an object, started by
// named triggers; a clip may call an operation of a behaviour on the same
// object when it ends (a closing panel hides itself that way).
#pragma once
#include <string>
#include <vector>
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

class Animator : public Component {
 public:
  std::vector<AnimationClip> clips;

  void SetTrigger(const std::string& trigger);
  const std::string& currentClip() const { return current_; }
  bool playing() const { return playing_; }

  void Update() override;

 private:
  std::string current_;
  bool playing_ = false;
  float t_ = 0;
};

}  // namespace pf
