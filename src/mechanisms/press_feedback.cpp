/*
 * Tints the control under a new press and redraws the finger's trail, frame by frame. Update picks
 * the control and records where the finger is; Light saves the sprites' colours before changing
 * them, and Unlight puts them back on release or before the next press. DrawTrail then rebuilds
 * the shapes from the recorded points.
 */
#include "mechanisms/press_feedback.h"
#include <functional>
#include "mechanisms/mechanism_links.h"
#include "mechanisms/moveable_pad.h"
#include "mechanisms/pin_long.h"
#include "platform/render/shape_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace pinfall {

void PressFeedback::Update() {
  pf::Engine& e = engine();
  const pf::Input& in = e.input();
  pf::Camera* cam = e.mainCamera();
  if (in.pointerPressed) {
    Unlight();
    points_.clear();
    // The control under the finger, found the way the pins and pads find it
    // (their own press test; they may run after this in the frame).
    pf::RaycastHit pinHit = PressTest(e, "Drag");
    if (pf::GameObject* touched = pinHit.gameObject()) {
      // Pins are matched by name, so pins sharing a name all light up; `lit_` ends on the last
      // one, while `tinted_` keeps the sprites of all.
      for (auto* pin : e.FindObjectsOfType<PinLong>())
        if (pin->gameObject().name() == touched->name()) Light(&pin->gameObject());
    }
    pf::RaycastHit padHit = PressTest(e, "Ignore Raycast");
    pf::GameObject* touched = padHit.gameObject();
    // Pads are tried only when no pin lit. The names compared are those of the objects two levels
    // above the collider hit and above the pad.
    if (!lit_ && touched && touched->parent() && touched->parent()->parent()) {
      for (auto* pad : e.FindObjectsOfType<MoveablePad>()) {
        pf::GameObject* box = pad->gameObject().parent();
        pf::GameObject* root = box ? box->parent() : nullptr;
        if (root && touched->parent()->parent()->name() == root->name()) Light(box);
      }
    }
  }
  // New points go to the back, so the oldest is in front, where the loop below drops expired ones.
  if ((in.pointerHeld || in.pointerPressed) && cam) points_.push_back({cam->ScreenToWorldPoint(in.pointerPosition), e.realTime()});
  if (in.pointerReleased || (!in.pointerHeld && !in.pointerPressed)) Unlight();
  while (!points_.empty() && e.realTime() - points_.front().time > trailSeconds) points_.pop_front();
  DrawTrail();
}

void PressFeedback::Light(pf::GameObject* control) {
  if (!control) return;
  lit_ = pf::ObjRef(control);
  std::function<void(pf::GameObject&)> tint = [&](pf::GameObject& o) {
    if (auto* sr = o.GetComponent<pf::SpriteRenderer>()) {
      tinted_.push_back({pf::ObjRef(o), sr->color});
      // Multiplying turns white into the highlight itself and leaves black black; alpha is kept.
      sr->color = {sr->color.r * highlight.r, sr->color.g * highlight.g, sr->color.b * highlight.b, sr->color.a};
    }
    for (auto* c : o.children()) tint(*c);
  };
  tint(*control);
}

void PressFeedback::Unlight() {
  for (auto& [ref, color] : tinted_)
    if (auto* o = ref.get())
      if (auto* sr = o->GetComponent<pf::SpriteRenderer>()) sr->color = color;
  tinted_.clear();
  lit_.reset();
}

void PressFeedback::DrawTrail() {
  pf::ShapeRenderer* r = trail.get();
  if (!r) return;
  r->shapes.clear();
  const double now = engine().realTime();
  for (size_t i = 1; i < points_.size(); ++i) {
    // Newer is wider and more opaque; the tail fades out.
    float age = float((now - points_[i].time) / trailSeconds);
    // With the default settings, a point 0.11 s old gives k = 0.5, so a width of 0.135 and an
    // alpha of 0.425.
    float k = std::max(0.0f, 1.0f - age);
    pf::Shape s;
    s.kind = pf::ShapeKind::Line;
    s.points = {points_[i - 1].at, points_[i].at};
    s.width = trailWidth * (0.35f + 0.65f * k);
    s.color = {1.0f, 0.86f, 0.3f, 0.85f * k};
    r->shapes.push_back(s);
  }
  if (!points_.empty() && (engine().input().pointerHeld)) {
    pf::Shape dot;
    dot.kind = pf::ShapeKind::Circle;
    dot.offset = points_.back().at;
    dot.radius = trailWidth * 0.9f;
    dot.color = {1.0f, 0.86f, 0.3f, 0.6f};
    r->shapes.push_back(dot);
  }
}

}  // namespace pinfall
