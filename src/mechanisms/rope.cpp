#include "mechanisms/rope.h"
#include <algorithm>
#include <cmath>
#include "mechanisms/mechanism_links.h"
#include "mechanisms/rope_cut.h"
#include "platform/core/portable_math.h"
#include "platform/physics/joint.h"
#include "platform/render/shape_renderer.h"

namespace pinfall {

namespace {
// The last stretch above the load takes no taps, so a press on the load (a
// princess, a heap of coins) never cuts what holds it.
constexpr float kLoadClearance = 0.3f;
}  // namespace

void Rope::Awake() { Build(); }

// Lays the links on the straight line from the root to the load, each hinged
// to the one above, the first to the root's fixed point and the load to the
// last. A rope joint from the first link to the load keeps a heavy load from
// stretching the light chain.
void Rope::Build() {
  pf::GameObject& self = gameObject();
  pf::Engine& e = engine();
  pf::GameObject* assembly = self.parent() ? self.parent() : &self;
  const pf::Vec2 top = assembly->position().xy();
  pf::GameObject* held = load.get();
  pf::Rigidbody2D* heldBody = held ? held->GetComponentInParent<pf::Rigidbody2D>() : nullptr;
  if (held && !heldBody) {
    pf::ReportContent(self, "Rope: the load \"" + held->PathName() + "\" has no body; the rope hangs empty");
    held = nullptr;
  }
  const pf::Vec2 bottom = held ? held->TransformPoint(loadAnchor) : top - pf::Vec2{0, length};
  const float total = pf::Vec2::Distance(top, bottom);
  if (!segment || segments < 1 || total <= 0.01f) {
    pf::ReportContent(self, "Rope needs a segment template, at least one segment and some length");
    return;
  }
  const int n = segments;
  linkLength_ = total / float(n);
  const pf::Vec2 down = (bottom - top) * (1.0f / total);
  // Links are drawn along their local y, from +0.5 (top) to -0.5 (bottom).
  const float angle = pf::Atan2(down.x, -down.y) / pf::kDegToRad;
  pf::GameObject* previous = nullptr;
  for (int i = 0; i < n; ++i) {
    pf::Vec2 mid = top + down * (linkLength_ * (float(i) + 0.5f));
    pf::GameObject* link = e.Instantiate(segment, {mid.x, mid.y, 0}, angle, &self);
    if (!link) return;
    link->SetName("Segment " + std::to_string(i + 1));
    link->SetLocalScale({1, 1, 1});
    if (auto* box = link->GetComponent<pf::BoxCollider2D>()) {
      // The tap area: a fingertip across, the link's length, short of the load.
      float len = linkLength_;
      float off = 0;
      float reach = float(n - 1 - i) * linkLength_;  // from this link's bottom to the load
      if (held && reach < kLoadClearance) {
        float cut = std::min(linkLength_, kLoadClearance - reach);
        len -= cut;
        off = cut * 0.5f;
      }
      box->size = {tapWidth, std::max(len, 0.01f)};
      box->offset = {0, off};
      box->Rebuild();
    }
    auto* hinge = link->AddComponent<pf::RevoluteJoint2D>();
    hinge->connectedBody = previous ? pf::ObjRef(*previous) : pf::ObjRef();
    hinge->anchor = {0, linkLength_ * 0.5f};
    hinge->Rebuild();
    links_.push_back(pf::ObjRef(*link));
    previous = link;
  }
  if (held && previous) {
    auto* tie = previous->AddComponent<pf::RevoluteJoint2D>();
    tie->connectedBody = pf::ObjRef(*held);
    tie->anchor = {0, -linkLength_ * 0.5f};
    tie->Rebuild();
    pf::GameObject* first = links_.front().get();
    auto* taut = first->AddComponent<pf::RopeJoint2D>();
    taut->connectedBody = pf::ObjRef(*held);
    taut->anchor = {0, linkLength_ * 0.5f};
    taut->autoConfigureConnectedAnchor = false;
    taut->connectedAnchor = loadAnchor;
    taut->maxLength = total;
    taut->Rebuild();
  }
  Draw();
}

std::vector<pf::Vec2> Rope::Points() const {
  std::vector<pf::Vec2> pts;
  pf::GameObject* assembly = gameObject().parent() ? gameObject().parent() : &const_cast<Rope*>(this)->gameObject();
  pts.push_back(assembly->position().xy());
  for (auto& l : links_)
    if (pf::GameObject* o = l.get()) pts.push_back(o->TransformPoint(pf::Vec2{0, -linkLength_ * 0.5f}));
  if (pf::GameObject* held = load.get(); held && !links_.empty()) pts.back() = held->TransformPoint(loadAnchor);
  return pts;
}

// A smooth line through the joints: Catmull-Rom, four pieces per link.
void Rope::Draw() {
  auto* shapes = gameObject().GetComponent<pf::ShapeRenderer>();
  if (!shapes || shapes->shapes.empty()) return;
  std::vector<pf::Vec2> pts = Points();
  std::vector<pf::Vec2> line;
  line.reserve(pts.size() * 4);
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    pf::Vec2 p0 = pts[i == 0 ? 0 : i - 1], p1 = pts[i], p2 = pts[i + 1];
    pf::Vec2 p3 = pts[std::min(i + 2, pts.size() - 1)];
    for (int k = 0; k < 4; ++k) {
      float t = float(k) / 4.0f, t2 = t * t, t3 = t2 * t;
      line.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                      (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) * 0.5f);
    }
  }
  line.push_back(pts.back());
  pf::GameObject& self = gameObject();
  for (auto& p : line) p = self.InverseTransformPoint(p);
  for (size_t s = 0; s < shapes->shapes.size(); ++s) {
    shapes->shapes[s].kind = pf::ShapeKind::Line;
    shapes->shapes[s].points = line;
  }
}

// Ropes react by name, so two ropes of one name are cut by one tap: a tap
// counts on a collider of the rope object's name or on one of its links. They
// do not ask the round state: a rope can be cut after the round is decided.
void Rope::Update() {
  pf::Engine& e = engine();
  if (e.input().pointerPressed) {
    hit = PressTest(e, "Rope");
    pf::GameObject* touched = hit.gameObject();
    const std::string& name = gameObject().name();
    bool mine = touched && (touched->name() == name || (touched->parent() && touched->parent()->name() == name));
    if (hit && mine) {
      Cut(hit.point);
      return;
    }
  }
  Draw();
}

void Rope::Cut(pf::Vec2 where) {
  pf::Engine& e = engine();
  pf::GameObject& self = gameObject();
  pf::GameObject* assembly = self.parent();
  if (!assembly) {
    // A rope without an assembly still goes when cut.
    pf::ReportContent(self, "Rope has no assembly above it; only the rope is removed");
    assembly = &self;
  }
  // The loose ends, for the snap: the part above the cut and the part below.
  std::vector<pf::Vec2> pts = Points();
  size_t at = 1;
  float best = 1e9f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    pf::Vec2 mid = (pts[i] + pts[i + 1]) * 0.5f;
    float d = pf::Vec2::Distance(mid, where);
    if (d < best) { best = d; at = i + 1; }
  }
  std::vector<pf::Vec2> upper(pts.begin(), pts.begin() + long(at));
  upper.push_back(where);
  std::vector<pf::Vec2> lower{where};
  lower.insert(lower.end(), pts.begin() + long(at), pts.end());
  // What the rope held falls on; it is not part of the assembly.
  pf::GameObject* held = load.get();
  bool inside = false;
  for (pf::GameObject* p = held ? held->parent() : nullptr; p; p = p->parent()) inside |= p == assembly;
  if (inside) held->SetParent(assembly->parent(), true);
  RopeCut::Spawn(e, upper, lower, held, self.GetComponent<pf::ShapeRenderer>());
  e.Destroy(assembly);
}

}  // namespace pinfall
