// Registers this subsystem's behaviours with the content loader.
#include "mechanisms/goal_spawner.h"
#include "mechanisms/magma.h"
#include "mechanisms/mechanism_links.h"
#include "mechanisms/moveable_pad.h"
#include "mechanisms/pin_arrow.h"
#include "mechanisms/pin_long.h"
#include "mechanisms/press_feedback.h"
#include "mechanisms/rope.h"
#include "mechanisms/rope_cut.h"
#include "mechanisms/water.h"
#include "mechanisms/water2d_spawner.h"
#include "platform/content/template.h"

namespace pinfall {

// Field hands the registry a member pointer, which reaches the member itself in an instance.
// ReadOnly hands it a function on a const object that yields a value, so there is nothing to write
// back to. The quoted names are separate from the C++ ones: renaming a member does not rename its
// entry.
void RegisterMechanismTypes() {
  auto& r = pf::TypeRegistry::Get();
  // The constants and swipe flags are shared by all pins; every pin shows them.
  r.Register<PinLong>("PinLong")
      .ReadOnly("MAX_SWIPE_TIME", [](const PinLong&) { return pf::ShortFloat(PinLong::MAX_SWIPE_TIME); })
      .ReadOnly("MIN_SWIPE_DISTANCE", [](const PinLong&) { return pf::ShortFloat(PinLong::MIN_SWIPE_DISTANCE); })
      .ReadOnly("swipedRight", [](const PinLong&) { return PinLong::swipedRight; })
      .ReadOnly("swipedLeft", [](const PinLong&) { return PinLong::swipedLeft; })
      .ReadOnly("swipedUp", [](const PinLong&) { return PinLong::swipedUp; })
      .ReadOnly("swipedDown", [](const PinLong&) { return PinLong::swipedDown; })
      .Field("_to", &PinLong::_to)
      .Field("_from", &PinLong::_from)
      .Field("_edge", &PinLong::_edge)
      .Field("speed", &PinLong::speed)
      .Field("startPos", &PinLong::startPos)
      .Field("startTime", &PinLong::startTime)
      .Field("waypoints", &PinLong::waypoints)
      .Field("current", &PinLong::current)
      .Field("WPradius", &PinLong::WPradius)
      .ReadOnly("hit", [](const PinLong& p) { return HitName(p.hit); })
      .ReadOnly("_hitEdge", [](const PinLong& p) { return HitName(p._hitEdge); })
      .Field("isShake", &PinLong::isShake)
      .Field("isMoving", &PinLong::isMoving);
  // `nudging` is asked of the arrow through its method, so it has no member to set here.
  r.Register<PinArrow>("PinArrow")
      .Field("size", &PinArrow::size)
      .Field("gap", &PinArrow::gap)
      .ReadOnly("nudging", [](const PinArrow& a) { return a.nudging(); });
  // The lit control is shown by its object's name, or as an empty string when there is none. The
  // saved colours and the trail's points are working state and stay unregistered.
  r.Register<PressFeedback>("PressFeedback")
      .Field("trail", &PressFeedback::trail)
      .Field("highlight", &PressFeedback::highlight)
      .Field("trailSeconds", &PressFeedback::trailSeconds)
      .Field("trailWidth", &PressFeedback::trailWidth)
      .ReadOnly("lit", [](const PressFeedback& f) { return f.lit() ? f.lit()->name() : std::string(); });
  r.Register<MoveablePad>("MoveablePad")
      .Field("boxZone", &MoveablePad::boxZone)
      .ReadOnly("hit", [](const MoveablePad& p) { return HitName(p.hit); })
      .Field("leftPoint", &MoveablePad::leftPoint)
      .Field("rightPoint", &MoveablePad::rightPoint)
      .Field("centerPoint", &MoveablePad::centerPoint)
      .Field("isMoving", &MoveablePad::isMoving)
      .Field("isVertical", &MoveablePad::isVertical);
  // Rope::Awake builds the chain from these values, so `load`, `segments`, `segment` and
  // `tapWidth` must be set before it runs; changing them later does not rebuild the links.
  // `loadAnchor` is also read each time the line is drawn. `length` counts only when the rope has
  // no load with a body.
  r.Register<Rope>("Rope")
      .ReadOnly("hit", [](const Rope& p) { return HitName(p.hit); })
      .Field("load", &Rope::load)
      .Field("loadAnchor", &Rope::loadAnchor)
      .Field("segments", &Rope::segments)
      .Field("length", &Rope::length)
      .Field("segment", &Rope::segment)
      .Field("tapWidth", &Rope::tapWidth)
      .Field("lineWidth", &Rope::lineWidth);
  // The rope ends, the load and the line style come from RopeCut::Spawn, so only the timing is
  // registered. At the default duration of 0.45, a `time` of 0.225 is halfway through the effect.
  r.Register<RopeCut>("RopeCut").Field("duration", &RopeCut::duration).Field("time", &RopeCut::time);
  // `WaterDropsObjects` is a result, not a setting: Start replaces whatever it holds with one slot
  // per drop.
  r.Register<Water2DSpawner>("Water2DSpawner")
      .Field("DropObject", &Water2DSpawner::DropObject)
      .Field("sizeOfLiquid", &Water2DSpawner::sizeOfLiquid)
      .Field("WaterDropsObjects", &Water2DSpawner::WaterDropsObjects)
      .Field("size", &Water2DSpawner::size)
      .Field("initSpeed", &Water2DSpawner::initSpeed);
  // `_smoke` may stay empty: the drop then vanishes on lava without leaving smoke.
  r.Register<Water>("Water").Field("_smoke", &Water::_smoke);
  r.Register<Magma>("Magma").Field("_rock", &Magma::_rock).Field("convert", &Magma::convert);
  r.Register<GoalSpawner>("GoalSpawner")
      .Field("coin1", &GoalSpawner::coin1)
      .Field("coin2", &GoalSpawner::coin2)
      .Field("coin3", &GoalSpawner::coin3)
      .Field("coin4", &GoalSpawner::coin4)
      .Field("totalCoin", &GoalSpawner::totalCoin)
      .Field("coinPre", &GoalSpawner::coinPre);
}

}  // namespace pinfall
