/*
 * Plays a short effect in place of a cut rope. Spawn copies the two ends, the load's position and
 * the line style into a new object, so the effect does not need the rope, which Rope::Cut destroys
 * right after. Update advances the time and redraws both ends until the duration is over, then
 * destroys the object.
 */
#include "mechanisms/rope_cut.h"
#include <algorithm>
#include "platform/scene/engine.h"

namespace pinfall {

pf::GameObject* RopeCut::Spawn(pf::Engine& e, std::vector<pf::Vec2> upper, std::vector<pf::Vec2> lower,
                               pf::GameObject* load, const pf::ShapeRenderer* style) {
  pf::GameObject* o = e.CreateObject("Rope Cut");
  auto* shapes = o->AddComponent<pf::ShapeRenderer>();
  if (style) {
    shapes->sortingLayer = style->sortingLayer;
    shapes->sortingOrder = style->sortingOrder;
    shapes->color = style->color;
  }
  auto* cut = o->AddComponent<RopeCut>();
  cut->upper = std::move(upper);
  cut->lower = std::move(lower);
  cut->load = load ? pf::ObjRef(*load) : pf::ObjRef();
  cut->loadStart = load ? load->position().xy() : pf::Vec2{};
  if (style) cut->style_ = style->shapes;
  if (cut->style_.empty()) {
    pf::Shape line;
    line.kind = pf::ShapeKind::Line;
    line.color = {0.54f, 0.36f, 0.16f, 1};
    line.width = 0.09f;
    cut->style_.push_back(line);
  }
  // Draws both ends at full length at once, so the line is there before the first Update.
  cut->Draw(0);
  return o;
}

void RopeCut::Update() {
  time += engine().deltaTime();
  if (time >= duration) {
    engine().Destroy(&gameObject());
    return;
  }
  Draw(time / duration);
}

void RopeCut::Draw(float t) {
  auto* shapes = gameObject().GetComponent<pf::ShapeRenderer>();
  if (!shapes) return;
  // Quick at first, as a released rope is: ease out.
  float snap = 1.0f - (1.0f - t) * (1.0f - t);
  // Halfway, t = 0.5 gives snap 0.75 and shrink 0.4375; at t = 1 a quarter of the length is left.
  float shrink = 1.0f - 0.75f * snap;
  std::vector<pf::Vec2> up, down;
  if (!upper.empty()) {
    pf::Vec2 root = upper.front();
    for (auto& p : upper) up.push_back(root + (p - root) * shrink);
  }
  if (!lower.empty()) {
    pf::Vec2 end = lower.back();
    pf::Vec2 moved{};
    // If the load is gone, the lower end shrinks towards its old place.
    if (pf::GameObject* l = load.get()) moved = l->position().xy() - loadStart;
    for (auto& p : lower) down.push_back(end + moved + (p - end) * shrink);
  }
  shapes->shapes.clear();
  for (const auto* part : {&up, &down}) {
    if (part->size() < 2) continue;
    for (pf::Shape s : style_) {
      s.kind = pf::ShapeKind::Line;
      s.points = *part;
      s.color.a *= 1.0f - t;
      shapes->shapes.push_back(s);
    }
  }
}

}  // namespace pinfall
