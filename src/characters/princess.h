// The princess: waits where the level puts her, cheers when the hero reaches
// her, and dies in lava or under a blow from above.
#pragma once
#include <cstdint>
#include "platform/anim/skeleton_animation.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class Princess : public pf::Component {
 public:
  enum class PlayerState : int32_t { Idle = 0, Move = 1, Crouch = 2, Jump = 3, Die = 4, Win = 5 };

  pf::Ref<pf::SkeletonAnimation> _skeleton;  // on child 0
  pf::Ref<pf::Rigidbody2D> _rigidbody;
  pf::ObjRef fireEffect;  // child 1, copied when she burns
  PlayerState state = PlayerState::Idle;
  bool _isWin = false;
  bool isDied = false;

  void Start() override;
  void OnCollisionEnter2D(const pf::Collision2D& collision) override;

  void SwitchState(PlayerState newState);

 private:
  void Play(const char* animation, bool loop);
};

}  // namespace pinfall
