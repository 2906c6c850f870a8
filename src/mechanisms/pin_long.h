// A pin: a bar the player pulls out with a swipe along its pull direction.
// It then slides about 9 units that way and stays; a swipe the other way, or
// any swipe while its way out is blocked, only shakes it.
#pragma once
#include <array>
#include <cstdint>
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class PinLong : public pf::Component {
 public:
  static constexpr float MAX_SWIPE_TIME = 0.5f;      // seconds
  static constexpr float MIN_SWIPE_DISTANCE = 0.17f; // screen widths
  // The direction of the last accepted swipe, shared by every pin.
  static bool swipedRight;
  static bool swipedLeft;
  static bool swipedUp;
  static bool swipedDown;

  pf::ObjRef _to;
  pf::ObjRef _from;
  pf::ObjRef _edge;
  float speed = 10;
  pf::Vec2 startPos{};
  float startTime = 0;
  std::array<pf::Vec3, 2> waypoints{};
  int32_t current = 0;
  float WPradius = 1.0f;
  pf::RaycastHit hit;
  pf::RaycastHit _hitEdge;
  bool isShake = false;
  bool isMoving = false;

  void Awake() override;
  void Update() override;

  void LoadWayPoint();
  void MoveOject();
  pf::Routine Shake(pf::ObjRef thisTransform);

  static void ClearSwipes();

 private:
  // Unit vector from "From" to "To" and its sign-and-angle form, as the
  // way points and the shake use it.
  bool PullDirection(pf::Vec2& d) const;
  void StartShake();
  // The flags belong to one run of the engine; a new engine starts clean.
  static uint32_t flagsEngine_;
};

}  // namespace pinfall
