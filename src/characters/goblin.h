// A goblin: stands or patrols between way points, runs at the hero or the
// princess when it sees one at its height, and dies in many ways.
#pragma once
#include <cstdint>
#include "platform/anim/skeleton_animation.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class Goblin : public pf::Component {
 public:
  enum class PlayerState : int32_t { Idle = 0, Move = 1, Crouch = 2, Jump = 3, Die = 4, Win = 5, Attack = 6 };
  enum class GoblinType : int32_t { NO_WEAPON = 0, SWORD = 1, BOW = 2 };

  pf::Ref<pf::SkeletonAnimation> _skeleton;  // on child 0
  pf::Ref<pf::Rigidbody2D> _rigidbody;
  float speed = 25;
  PlayerState state = PlayerState::Idle;
  bool _isWin = false;
  pf::ObjRef fireEffect;  // child 1
  pf::ObjRef _princess;
  pf::ObjRef _hero;
  float moveHorizontal = 0;
  bool runWayPoint = false;
  GoblinType _currentType = GoblinType::NO_WEAPON;
  bool isDied = false;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const pf::Collision2D& collision) override;

  void SwitchState(PlayerState newState);
  void GetDamage();
  pf::Routine GetDamageIE();
  pf::Routine EndTheLevel();
  void SeekTarget();
  bool CheckHitTarget(const pf::GameObject& target);

 private:
  void Kill();
  float AwayFromHero();
  void GoblinVictoryTest();
  bool Sees(const pf::GameObject& target);
  void Play(const char* animation, bool loop);
};

}  // namespace pinfall
