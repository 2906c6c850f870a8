// A coin or the treasure chest: knows when it has come to rest on ground,
// and melts (losing the round) in lava.
#pragma once
#include "platform/content/template.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace pinfall {

class Gold : public pf::Component {
 public:
  pf::Template goldEffect;   // sparkle, copied onto about one in twenty
  pf::Template magmaEffect;  // melting, left where it touched lava
  bool isGround = false;     // seen on ground once; stays set
  pf::RaycastHit _hitGround;

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const pf::Collision2D& collision) override;
};

}  // namespace pinfall
