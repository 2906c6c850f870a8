/*
 * Looks up the markers once from the object tree, then turns an accepted press into a coroutine
 * that slides the parent box, not the pad object itself. isMoving joins the two: MoveObject holds
 * it while it runs, and Update drops presses until it clears.
 */
#include "mechanisms/moveable_pad.h"
#include <algorithm>
#include "mechanisms/mechanism_links.h"

namespace pinfall {

namespace {
pf::GameObject* Grandparent(pf::GameObject* o) {
  return o && o->parent() ? o->parent()->parent() : nullptr;
}
}  // namespace

void MoveablePad::Start() {
  isMoving = false;
  boxZone = gameObject().parent();
  pf::GameObject* root = boxZone ? boxZone->parent() : nullptr;
  pf::GameObject* path = root ? root->FindChild("Path") : nullptr;
  if (!path || path->childCount() < 3) {
    pf::ReportContent(gameObject(), "MoveablePad needs a \"Path\" beside its box zone with three markers (centre, right, left)");
    return;
  }
  leftPoint = path->GetChild(2);
  rightPoint = path->GetChild(1);
  centerPoint = path->GetChild(0);
}

void MoveablePad::Update() {
  if (GameManager::RoundOver()) return;
  pf::Engine& e = engine();
  if (!e.input().pointerPressed) return;
  hit = PressTest(e, "Ignore Raycast");
  if (!hit) return;
  pf::GameObject* touchedRoot = Grandparent(hit.gameObject());
  pf::GameObject* padRoot = Grandparent(&gameObject());
  // Roots are matched by name, so pads under roots of the same name answer the same press.
  if (!touchedRoot || !padRoot || touchedRoot->name() != padRoot->name()) return;
  if (isMoving) return;
  pf::GameObject* box = boxZone.get();
  pf::GameObject* centre = centerPoint.get();
  if (!box || !centre || !leftPoint || !rightPoint) return;

  // Positions relative to their parents, compared and copied as they are.
  pf::Vec3 at = box->localPosition();
  pf::Vec3 c = centre->localPosition();
  pf::GameObject* target;
  // With isVertical false, a box at y 1 and a centre at 0 go to leftPoint. For taps to alternate,
  // leftPoint must then lie below the centre; with isVertical true, to its right. A box level with
  // the centre goes to rightPoint.
  if (!isVertical) target = at.y > c.y ? leftPoint.get() : rightPoint.get();
  else target = at.x < c.x ? leftPoint.get() : rightPoint.get();
  StartCoroutine(MoveObject(boxZone, at, target->localPosition(), 0.5f));
}

pf::Routine MoveablePad::MoveObject(pf::ObjRef thisTransform, pf::Vec3 startPos, pf::Vec3 endPos, float time) {
  isMoving = true;
  float t = 0;
  // A zero time arrives at once.
  const float rate = time > 0 ? 1.0f / time : 1e30f;
  // For 0.5 seconds the rate is 2, so a 0.1-second frame adds 0.2 to t; capping t at 1 ends the
  // slide exactly on endPos.
  do {
    t += rate * engine().deltaTime();
    if (auto* o = thisTransform.get()) o->SetLocalPosition(LerpTo(startPos, endPos, std::min(t, 1.0f)));
    co_await pf::NextFrame();
  } while (t < 1.0f);
  isMoving = false;
}

}  // namespace pinfall
