// The arrow beside a pin's handle that shows its pull at a glance. It keeps
// its own size whatever the pin's length, goes once the pin travels, and
// gives a small nudge along the pull when a swipe on the pin was too short
// or too slow to count. Drawn only: it changes nothing the rules decide.
#pragma once
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class PinLong;

class PinArrow : public pf::Component {
 public:
  pf::Vec2 size{0.42f, 0.4f};  // world units: length along the pull, width
  float gap = 0.08f;           // between the handle's end and the arrow

  void Start() override;
  void Update() override;

  bool nudging() const { return nudgeUntil_ > 0; }

 private:
  void Place(float out);
  PinLong* pin_ = nullptr;
  bool pressed_ = false;
  double nudgeStart_ = 0;
  double nudgeUntil_ = 0;
};

}  // namespace pinfall
