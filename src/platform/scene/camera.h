// An orthographic camera. The main camera turns pointer pixels into world
// points.
#pragma once
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace pf {

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the view height in world units
  Color backgroundColor{0.2f, 0.3f, 0.45f, 1};
  int depth = 0;

  // Pixels (origin bottom left) to world, using the engine's screen size.
  Vec2 ScreenToWorldPoint(Vec2 pixel) const;
  Vec2 WorldToScreenPoint(Vec2 world) const;
};

}  // namespace pf
