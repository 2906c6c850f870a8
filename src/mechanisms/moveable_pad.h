// A moving pad: a platform or gate that slides between two markers in half a
// second when the player taps it. The side of the centre marker it stands on
// picks the marker it goes to.
#pragma once
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class MoveablePad : public pf::Component {
 public:
  pf::ObjRef boxZone;
  pf::RaycastHit hit;
  pf::ObjRef leftPoint;
  pf::ObjRef rightPoint;
  pf::ObjRef centerPoint;
  bool isMoving = false;
  bool isVertical = false;

  void Start() override;
  void Update() override;

  // Moves `thisTransform` from startPos to endPos (both relative to its
  // parent) in `time` seconds.
  pf::Routine MoveObject(pf::ObjRef thisTransform, pf::Vec3 startPos, pf::Vec3 endPos, float time);
};

}  // namespace pinfall
