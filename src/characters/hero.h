// The hero: stands, seeks his goal and the sword, walks there by himself with
// physics forces, turns at walls, fights goblins, wins and dies.
#pragma once
#include <cstdint>
#include "platform/anim/skeleton_animation.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class Hero : public pf::Component {
 public:
  enum class PlayerState : int32_t { Idle = 0, Move = 1, Crouch = 2, Jump = 3, Die = 4, Win = 5, Attack = 6 };

  pf::Ref<pf::SkeletonAnimation> _skeleton;  // on child 1
  pf::Ref<pf::Rigidbody2D> _rigidbody;
  float speed = 15;
  PlayerState state = PlayerState::Idle;
  bool _isWin = false;
  bool reachTarget = false;  // sent towards a goal or the sword at least once
  pf::ObjRef fireEffect;     // child 3
  pf::ObjRef _princess;
  pf::ObjRef _coin;
  pf::ObjRef _target;
  pf::ObjRef _sword;
  pf::ObjRef _chest;
  float moveHorizontal = 0;  // -1 left, 0 stand, +1 right
  pf::RaycastHit _hitWall;
  bool isDied = false;
  bool hasWeapon = false;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const pf::Collision2D& collision) override;

  void SwitchState(PlayerState newState);
  pf::Routine ReleaseAttack();
  void SeekTarget();
  void SeekSword();

 private:
  pf::RaycastHit Probe(float start, float length);
  static bool Blocked(const pf::RaycastHit& hit);
  void HeadFor(const pf::GameObject& goal);
  void LoseLife();
  // The one death path: the fall and its sound, his fire when `burn`, the
  // contacts with `offLayer` switched off (nullptr: none), a life less, the
  // round lost.
  void KilledBy(const char* offLayer, bool burn);
  void Play(const char* animation, bool loop);
};

}  // namespace pinfall
