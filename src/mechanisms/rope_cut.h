// The look of a cut: the two loose ends of a rope snap back (the upper one
// towards where it hung, the lower one towards the falling load) and fade.
#pragma once
#include <vector>
#include "platform/core/math.h"
#include "platform/render/shape_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class RopeCut : public pf::Component {
 public:
  std::vector<pf::Vec2> upper;  // world points, from where the rope hung to the cut
  std::vector<pf::Vec2> lower;  // from the cut to the load
  pf::ObjRef load;
  pf::Vec2 loadStart{};
  float duration = 0.45f;
  float time = 0;

  void Update() override;
  // A new effect object drawn in the style of the rope's own line.
  static pf::GameObject* Spawn(pf::Engine& e, std::vector<pf::Vec2> upper, std::vector<pf::Vec2> lower,
                               pf::GameObject* load, const pf::ShapeRenderer* style);

 private:
  void Draw(float t);
  std::vector<pf::Shape> style_;
};

}  // namespace pinfall
