#include "mechanisms/pin_long.h"
#include <algorithm>
#include <cmath>
#include "mechanisms/mechanism_links.h"
#include "audio/vibration.h"
#include "platform/core/portable_math.h"

namespace pinfall {

bool PinLong::swipedRight = false;
bool PinLong::swipedLeft = false;
bool PinLong::swipedUp = false;
bool PinLong::swipedDown = false;
uint32_t PinLong::flagsEngine_ = 0;

void PinLong::ClearSwipes() { swipedRight = swipedLeft = swipedUp = swipedDown = false; }

void PinLong::Awake() {
  // Flags left by the pins of an earlier engine must not steer these.
  if (flagsEngine_ != engine().serial()) {
    ClearSwipes();
    flagsEngine_ = engine().serial();
  }
  pf::GameObject& self = gameObject();
  _to = self.FindPath("Path/To");
  _from = self.FindPath("Path/From");
  _edge = self.FindPath("Box/Edge");
  if (!_to || !_from) pf::ReportContent(self, "PinLong needs the markers \"Path/To\" and \"Path/From\"");
  if (!_edge) pf::ReportContent(self, "PinLong needs the marker \"Box/Edge\"");
  LoadWayPoint();
  isMoving = false;
  isShake = false;
}

bool PinLong::PullDirection(pf::Vec2& d) const {
  pf::GameObject* to = _to.get();
  pf::GameObject* from = _from.get();
  if (!to || !from) return false;
  pf::Vec2 v = (to->position() - from->position()).xy();
  if (v.x == 0.0f && v.y == 0.0f) return false;
  d = v.Normalized();
  return true;
}

void PinLong::LoadWayPoint() {
  pf::Vec3 pos = gameObject().position();
  waypoints[0] = pos;
  waypoints[1] = pos;
  pf::Vec2 d;
  if (!PullDirection(d)) {
    // Without a direction the pin has nowhere to go: both points coincide.
    if (_to && _from) pf::ReportContent(gameObject(), "PinLong: \"Path/To\" and \"Path/From\" coincide");
    return;
  }
  float a = std::fabs(pf::Atan(d.y / d.x));
  waypoints[1] = {pos.x + pf::Sign(d.x) * pf::Cos(a) * 10.0f, pos.y + pf::Sign(d.y) * pf::Sin(a) * 10.0f, pos.z};
}

void PinLong::Update() {
  if (GameManager::RoundOver()) return;
  pf::Engine& e = engine();
  const pf::Input& in = e.input();
  const float width = float(e.screenWidth());

  if (in.pointerPressed) {
    hit = PressTest(e, "Drag");
    startPos = {in.pointerPosition.x / width, in.pointerPosition.y / width};
    startTime = float(e.time());
  }

  if (in.pointerReleased) {
    if (float(e.time()) - startTime > MAX_SWIPE_TIME) return;
    pf::Vec2 s = pf::Vec2{in.pointerPosition.x / width, in.pointerPosition.y / width} - startPos;
    if (s.Length() < MIN_SWIPE_DISTANCE) return;
    if (std::fabs(s.x) > std::fabs(s.y)) {
      if (s.x > 0) swipedRight = true;
      else swipedLeft = true;
    } else {
      if (s.y > 0) swipedUp = true;
      else swipedDown = true;
    }
  }

  pf::GameObject* touched = hit.gameObject();
  if (!hit || !touched || touched->name() != gameObject().name()) return;

  if (in.pointerReleased) PlaySound(&SoundManager::_pin);

  // A shake backs the pin (and its edge) away from what blocks it: the test is
  // made only at rest, and the result found there holds until the shake ends,
  // so a blocked pin never creeps toward its blocker.
  if (!isMoving && !isShake) {
    pf::GameObject* edge = _edge.get();
    pf::GameObject* to = _to.get();
    if (edge && to) {
      pf::Vec2 from = edge->position().xy();
      _hitEdge = e.physics().Raycast(from, to->position().xy() - from, 0.2f, pf::LayerMask::Of({"Drag"}));
    } else {
      _hitEdge = {};
    }
  }
  const bool blocked = bool(_hitEdge);
  if (blocked) {
    pf::GameObject* blocker = _hitEdge.gameObject();
    e.log().Write("HIT EDGE " + (blocker ? blocker->name() : std::string()));
  }

  pf::Vec2 p{};
  if (_to && _from) p = (_to->position() - _from->position()).xy();
  auto move = [&] {
    if (isShake) return;  // it travels from where it rests, not mid-shake
    if (!isMoving) VibrateIfOn(kPinPulledBuzzMs);  // once, as the pull starts: this runs every frame of it
    isMoving = true;
    MoveOject();
  };
  // Each check runs whatever the earlier ones did.
  if (p.x < 0 && swipedLeft && !blocked) move();
  else if ((p.x < 0 && swipedRight && !blocked) || (blocked && swipedLeft)) StartShake();
  if (p.x > 0 && swipedRight && !blocked) move();
  else if ((p.x > 0 && swipedLeft && !blocked) || (blocked && swipedRight)) StartShake();
  if (p.y > 0 && swipedUp && !blocked) move();
  else if ((p.y > 0 && swipedDown && !blocked) || (blocked && swipedUp)) StartShake();
  if (p.y < 0 && swipedDown && !blocked) move();
  else if ((p.y < 0 && swipedUp && !blocked) || (blocked && swipedDown)) StartShake();
}

void PinLong::MoveOject() {
  pf::GameObject& self = gameObject();
  pf::Vec3 pos = self.position();
  if (pf::Vec3::Distance(pos, waypoints[size_t(current)]) < WPradius) {
    ++current;
    if (current >= int32_t(waypoints.size())) {
      speed = 0;
      current = 0;
      ClearSwipes();
    }
  }
  // The kinematic body is swept to the new place in the next physics step,
  // so whatever the pin pushes or releases sees it travel.
  self.SetPosition(pf::Vec3::MoveTowards(pos, waypoints[size_t(current)], speed * engine().deltaTime()));
}

void PinLong::StartShake() {
  if (isShake) return;
  StartCoroutine(Shake(pf::ObjRef(gameObject())));
}

pf::Routine PinLong::Shake(pf::ObjRef thisTransform) {
  isShake = true;
  pf::GameObject* o = thisTransform.get();
  pf::Vec3 s = o ? o->position() : pf::Vec3{};
  pf::Vec3 e = s;
  pf::Vec2 d;
  if (PullDirection(d)) {
    float a = std::fabs(pf::Atan(d.y / d.x));
    e = {s.x - pf::Sign(d.x) * pf::Cos(a) * 0.18f, s.y - pf::Sign(d.y) * pf::Sin(a) * 0.18f, s.z};
  }
  float t = 0;
  do {
    t += 10.0f * engine().deltaTime();
    if (auto* g = thisTransform.get()) g->SetPosition(LerpTo(s, e, std::min(t, 1.0f)));
    co_await pf::NextFrame();
  } while (t < 1.0f);
  t = 0;
  do {
    t += 10.0f * engine().deltaTime();
    if (auto* g = thisTransform.get()) g->SetPosition(LerpTo(e, s, std::min(t, 1.0f)));
    co_await pf::NextFrame();
  } while (t < 1.0f);
  ClearSwipes();
  isShake = false;
}

}  // namespace pinfall
