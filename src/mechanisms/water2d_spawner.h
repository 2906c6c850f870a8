// Pours a level's liquid: creates its drops around itself before the first
// frame, all with the same starting velocity.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/content/template.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class Water2DSpawner : public pf::Component {
 public:
  pf::Template DropObject;
  int32_t sizeOfLiquid = 0;
  std::vector<pf::ObjRef> WaterDropsObjects;
  float size = 0.45f;
  pf::Vec2 initSpeed{1.0f, -1.8f};

  void Start() override;
};

}  // namespace pinfall
