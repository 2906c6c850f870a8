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
  // Narrowest width to height ratio that still shows the whole height-fitted
  // view; on a narrower screen the view grows so nothing at the sides is cut
  // (0.5625 keeps a 9:16 level whole on a 9:19.5 phone). 0: fit the height only.
  float fitAspect = 0;

  // Half the height of what is seen on a screen of this size, in world units.
  float ViewSize(float screenWidth, float screenHeight) const;

  // Pixels (origin bottom left) to world, using the engine's screen size.
  Vec2 ScreenToWorldPoint(Vec2 pixel) const;
  Vec2 WorldToScreenPoint(Vec2 world) const;
};

}  // namespace pf
