// The sword: lies until the hero picks it up; burns away in lava.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class Sword : public pf::Component {
 public:
  pf::ObjRef _fire;  // child 1: the flame effect

  void Start() override;
  void OnCollisionEnter2D(const pf::Collision2D& collision) override;
};

}  // namespace pinfall
