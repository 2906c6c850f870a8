// What the finger sees, drawn only: the pin or pad under a new press lights
// up while the finger is down, and a short fading trail follows the finger.
// None of it has a collider or touches a rule.
#pragma once
#include <deque>
#include <utility>
#include <vector>
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pf {
class ShapeRenderer;
}

namespace pinfall {

class PressFeedback : public pf::Component {
 public:
  pf::Ref<pf::ShapeRenderer> trail;  // a world object drawn above the level
  pf::Color highlight{1.0f, 0.84f, 0.3f, 1};  // multiplies the control's colours: gold
  float trailSeconds = 0.22f;  // how long a point of the trail stays
  float trailWidth = 0.2f;     // world units at the finger

  void Update() override;

  pf::ObjRef lit() const { return lit_; }

 private:
  void Light(pf::GameObject* control);
  void Unlight();
  void DrawTrail();

  struct Point { pf::Vec2 at; double time; };
  std::deque<Point> points_;
  pf::ObjRef lit_;
  std::vector<std::pair<pf::ObjRef, pf::Color>> tinted_;  // sprites lit, with their own colour
};

}  // namespace pinfall
