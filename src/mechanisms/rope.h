// A rope: a tap on it removes its whole assembly, and what it held falls.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace pinfall {

class Rope : public pf::Component {
 public:
  pf::RaycastHit hit;

  void Update() override;
};

}  // namespace pinfall
