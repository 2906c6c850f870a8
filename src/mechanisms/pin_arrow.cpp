#include "mechanisms/pin_arrow.h"
#include <cmath>
#include "mechanisms/pin_long.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace pinfall {

namespace {
constexpr double kNudge = 0.36;  // seconds: two bounces out and back
constexpr float kNudgeReach = 0.22f;
}  // namespace

void PinArrow::Start() {
  pf::GameObject* parent = gameObject().parent();
  pin_ = parent ? parent->GetComponent<PinLong>() : nullptr;
  Place(0);
}

void PinArrow::Place(float out) {
  pf::GameObject* parent = gameObject().parent();
  if (!parent) return;
  // The pin's length stretches its local x: undo it, so the arrow keeps its size.
  pf::Vec3 ps = parent->localScale();
  float sx = std::fabs(ps.x) > 1e-4f ? ps.x : 1.0f, sy = std::fabs(ps.y) > 1e-4f ? ps.y : 1.0f;
  // The handle's ring reaches local x -0.65 (its art runs 1.24 of its 0.12
  // wide box past the pin's end); the pull is local -x.
  float handleEnd = 0.5f + 0.15f;
  float along = (size.x * 0.5f + gap + out) / std::fabs(sx);
  gameObject().SetLocalPosition({-(handleEnd + along), 0, 0});
  gameObject().SetLocalScale({1.0f / sx, 1.0f / sy, 1});
  if (auto* sr = gameObject().GetComponent<pf::SpriteRenderer>()) sr->size = size;
}

void PinArrow::Update() {
  pf::Engine& e = engine();
  if (!pin_) return;
  if (pin_->isMoving) {
    if (gameObject().activeSelf()) gameObject().SetActive(false);  // on its way: nothing more to show
    return;
  }
  const pf::Input& in = e.input();
  pf::GameObject* touched = pin_->hit.gameObject();
  const bool onThis = touched && touched->name() == pin_->gameObject().name();
  if (in.pointerPressed) pressed_ = onThis;
  if (in.pointerReleased && pressed_) {
    pressed_ = false;
    // The pin's own rule: too slow, or too short, counts as no swipe.
    const float width = float(e.screenWidth());
    pf::Vec2 s = pf::Vec2{in.pointerPosition.x / width, in.pointerPosition.y / width} - pin_->startPos;
    bool slow = float(e.time()) - pin_->startTime > PinLong::MAX_SWIPE_TIME;
    if (slow || s.Length() < PinLong::MIN_SWIPE_DISTANCE) {
      nudgeStart_ = e.realTime();
      nudgeUntil_ = nudgeStart_ + kNudge;
    }
  }
  float out = 0;
  if (nudgeUntil_ > 0) {
    double t = e.realTime() - nudgeStart_;
    if (t >= kNudge) {
      nudgeUntil_ = 0;
    } else {
      out = kNudgeReach * float(std::fabs(std::sin(t / kNudge * 2.0 * 3.14159265358979)));
    }
  }
  Place(out);
}

}  // namespace pinfall
