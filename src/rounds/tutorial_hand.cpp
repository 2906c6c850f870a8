#include "rounds/tutorial_hand.h"
#include <algorithm>
#include <cmath>
#include "mechanisms/moveable_pad.h"
#include "mechanisms/pin_long.h"
#include "mechanisms/rope.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"

namespace pinfall {

namespace {
constexpr float kCycle = 1.6f;       // seconds of one shown gesture
constexpr float kSwipeLength = 0.3f;  // screen widths, well past the shortest swipe
}  // namespace

const char* TutorialHand::PrefKey(Lesson l) {
  switch (l) {
    case Lesson::Swipe: return "TutorialSwipe";
    case Lesson::Pad: return "TutorialPad";
    case Lesson::Rope: return "TutorialRope";
    case Lesson::None: break;
  }
  return "";
}

void TutorialHand::Start() {
  pf::Engine& e = engine();
  const pf::PrefStore& prefs = e.prefs();
  Hide();
  if (!hand) return;
  // One lesson a round: the swipe first, then pads, then ropes.
  if (e.prefs().GetInt("CurrentLevel") == swipeLevel && prefs.GetInt(PrefKey(Lesson::Swipe)) == 0 && !swipePin.empty()) {
    for (auto* pin : e.FindObjectsOfType<PinLong>())
      if (pin->gameObject().name() == swipePin) target_ = pf::ObjRef(pin->gameObject()), lesson_ = Lesson::Swipe;
  }
  if (lesson_ == Lesson::None && prefs.GetInt(PrefKey(Lesson::Pad)) == 0) {
    auto pads = e.FindObjectsOfType<MoveablePad>();
    // The box zone: the behaviour's parent (the pad may not have started yet).
    if (!pads.empty() && pads.front()->gameObject().parent())
      target_ = pf::ObjRef(pads.front()->gameObject().parent()), lesson_ = Lesson::Pad;
  }
  if (lesson_ == Lesson::None && prefs.GetInt(PrefKey(Lesson::Rope)) == 0) {
    auto ropes = e.FindObjectsOfType<Rope>();
    if (!ropes.empty()) target_ = pf::ObjRef(ropes.front()->gameObject()), lesson_ = Lesson::Rope;
  }
  ropesAtStart_ = e.FindObjectsOfType<Rope>().size();
  if (lesson_ == Lesson::None) return;
  showing_ = true;
  shownAt_ = e.realTime();
  hand->gameObject().SetActive(true);
  Place(0);
}

bool TutorialHand::MoveDone() const {
  pf::Engine& e = const_cast<TutorialHand*>(this)->engine();
  switch (lesson_) {
    case Lesson::Swipe:
      for (auto* pin : e.FindObjectsOfType<PinLong>())
        if (pin->isMoving) return true;
      return false;
    case Lesson::Pad:
      for (auto* pad : e.FindObjectsOfType<MoveablePad>())
        if (pad->isMoving) return true;
      return false;
    case Lesson::Rope: return e.FindObjectsOfType<Rope>().size() < ropesAtStart_;
    case Lesson::None: break;
  }
  return false;
}

void TutorialHand::Update() {
  if (lesson_ == Lesson::None) return;
  pf::Engine& e = engine();
  // The lesson is learnt once the move is made, whoever made it.
  if (MoveDone()) {
    e.prefs().SetInt(PrefKey(lesson_), 1);
    lesson_ = Lesson::None;
    Hide();
    return;
  }
  if (!showing_) return;
  // The first touch sends it away for this round; a decided round needs no hint.
  if (e.input().pointerPressed || GameManager::RoundOver() || !target_) {
    Hide();
    return;
  }
  Place(float(std::fmod(e.realTime() - shownAt_, double(kCycle))) / kCycle);
}

bool TutorialHand::TargetPoint(pf::Vec2& world, pf::Vec2& pull) const {
  pf::GameObject* t = target_.get();
  if (!t) return false;
  pull = {0, 0};
  world = t->position().xy();
  if (lesson_ == Lesson::Swipe) {
    // The handle, and the way out.
    if (auto* box = t->FindPath("Box")) world = box->position().xy();
    auto* to = t->FindPath("Path/To");
    auto* from = t->FindPath("Path/From");
    if (to && from) pull = (to->position() - from->position()).xy().Normalized();
  } else if (lesson_ == Lesson::Rope) {
    if (auto* rope = t->GetComponent<Rope>()) {
      auto pts = rope->Points();
      if (!pts.empty()) world = pts[pts.size() / 2];
    }
  }
  return true;
}

void TutorialHand::Place(float t) {
  pf::Image* img = hand.get();
  pf::Camera* cam = engine().mainCamera();
  pf::Vec2 world, pull;
  if (!img || !cam || !TargetPoint(world, pull)) return;
  const pf::Engine& e = engine();
  // The hand sits directly under its canvas: the target's screen point in
  // the canvas's reference pixels.
  const pf::GameObject* parent = img->gameObject().parent();
  const pf::Canvas* canvas = parent ? parent->GetComponent<pf::Canvas>() : nullptr;
  if (!canvas) return;
  pf::CanvasFit fit = pf::UiCanvasFit(*canvas, e.screenWidth(), e.screenHeight());
  pf::Vec2 at = (cam->WorldToScreenPoint(world) - fit.offset) / fit.scale;
  float alpha = 1;
  float press = 1;  // the hand's size: smaller while it presses
  if (lesson_ == Lesson::Swipe) {
    // Press on the handle, draw it out, lift, wait.
    const float travel = kSwipeLength * 720.0f;
    float move = std::clamp((t - 0.15f) / 0.45f, 0.0f, 1.0f);
    move = move * move * (3 - 2 * move);
    at = at + pull * (travel * move);
    press = t < 0.15f ? 1.0f - 0.12f * (t / 0.15f) : t < 0.65f ? 0.88f : 1.0f;
    alpha = t < 0.1f ? t / 0.1f : t < 0.7f ? 1.0f : t < 0.85f ? 1.0f - (t - 0.7f) / 0.15f : 0.0f;
  } else {
    // Two taps a cycle.
    float k = std::fmod(t * 2.0f, 1.0f);
    press = k < 0.25f ? 0.86f : 1.0f;
    alpha = 1;
  }
  // The fingertip is at the image's top left quarter: put it on the target.
  pf::Vec2 tip{-0.12f * handSize, 0.4f * handSize};
  img->gameObject().SetLocalPosition({at.x - tip.x * press, at.y - tip.y * press, 0});
  img->gameObject().SetLocalScale({press, press, 1});
  img->color.a = alpha;
}

void TutorialHand::Hide() {
  showing_ = false;
  if (auto* img = hand.get()) img->gameObject().SetActive(false);
}

}  // namespace pinfall
