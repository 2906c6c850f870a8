/*
 * Stores each scene object's place relative to its parent and derives world values on demand by
 * walking up the parent links, so no world value is cached. World setters convert their input to
 * local values first. Setters that concern physics store the new value before reporting it; moves
 * and active changes are reported for the whole subtree. Components join through AttachComponent,
 * which also has the engine set them up on live objects.
 */
#include "platform/scene/game_object.h"
#include <algorithm>
#include <cmath>
#include "platform/core/check.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "platform/core/portable_math.h"

namespace pf {

GameObject::GameObject(Engine& engine, ObjectId id, std::string name)
    : engine_(&engine), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int l) {
  PF_CHECK(l >= 0 && l < kLayerCount, "SetLayer: no layer " + std::to_string(l) + " on \"" + name_ + "\"");
  // The range is tested again so that a bad layer is not stored even if PF_CHECK returns.
  if (l == layer_ || l < 0 || l >= kLayerCount) return;
  int old = layer_;
  layer_ = l;
  if (attachedBody_ || GetComponent<Collider2D>()) {
    engine_->physics().OnLayerChanged(old, l);
  }
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void GameObject::SetActive(bool a) {
  if (a == active_) return;
  active_ = a;
  ActiveChanged();
  // Under an inactive ancestor the object is still not effectively active, so the engine is not
  // notified.
  if (a && activeInHierarchy()) engine_->NotifyActivated(this);
}

void GameObject::ActiveChanged() {
  // Bodies of the subtree follow the effective active state.
  std::function<void(GameObject*)> visit = [&](GameObject* g) {
    engine_->physics().OnObjectActiveChanged(*g);
    for (auto* ch : g->children_) visit(ch);
  };
  visit(this);
}

// ---- transform ----

namespace {
// Quarter turns are exact, so a pin turned by 90 degrees points straight up
// and not a hair to the side.
void SinCosDegrees(float deg, float& sn, float& cs) {
  // fmod keeps the sign of its input, hence the shift into 0 to 360: -90 becomes 270 and 450
  // becomes 90, and both hit the exact cases below.
  float m = std::fmod(deg, 360.0f);
  if (m < 0) m += 360.0f;
  if (m == 0.0f) { sn = 0; cs = 1; return; }
  if (m == 90.0f) { sn = 1; cs = 0; return; }
  if (m == 180.0f) { sn = 0; cs = -1; return; }
  if (m == 270.0f) { sn = -1; cs = 0; return; }
  float r = deg * kDegToRad;
  cs = pf::Cos(r);
  sn = pf::Sin(r);
}
}  // namespace

GameObject::Affine GameObject::LocalMatrix() const {
  float cs, sn;
  SinCosDegrees(localRot_, sn, cs);
  // Scale applies first, then rotation, then translation: (a, b) is the turned and scaled x axis,
  // (c, d) the y axis.
  return {cs * localScale_.x, sn * localScale_.x, -sn * localScale_.y, cs * localScale_.y,
          localPos_.x, localPos_.y};
}

GameObject::Affine GameObject::WorldMatrix() const {
  Affine m = LocalMatrix();
  // Each ancestor is applied on the left, nearest first. With unit scales, a child at (2, 0) under
  // a root at (10, 0) turned by 90 degrees lands at (10, 2).
  for (const GameObject* p = parent_; p; p = p->parent_) {
    Affine q = p->LocalMatrix();
    m = {q.a * m.a + q.c * m.b, q.b * m.a + q.d * m.b, q.a * m.c + q.c * m.d,
         q.b * m.c + q.d * m.d, q.a * m.tx + q.c * m.ty + q.tx, q.b * m.tx + q.d * m.ty + q.ty};
  }
  return m;
}

Vec3 GameObject::position() const {
  if (!parent_) return localPos_;
  Affine m = WorldMatrix();
  float z = localPos_.z;
  // Depth adds up plainly, untouched by the ancestors' scale; SetPosition relies on this when it
  // subtracts the parent's depth.
  for (const GameObject* p = parent_; p; p = p->parent_) z += p->localPos_.z;
  return {m.tx, m.ty, z};
}

float GameObject::rotation() const {
  // The sum is not wrapped: 350 under a parent at 20 gives 370.
  float r = localRot_;
  for (const GameObject* p = parent_; p; p = p->parent_) r += p->localRot_;
  return r;
}

Vec3 GameObject::lossyScale() const {
  Vec3 s = localScale_;
  for (const GameObject* p = parent_; p; p = p->parent_) {
    s.x *= p->localScale_.x;
    s.y *= p->localScale_.y;
    s.z *= p->localScale_.z;
  }
  return s;
}

Vec2 GameObject::TransformPoint(Vec2 l) const {
  Affine m = WorldMatrix();
  return {m.a * l.x + m.c * l.y + m.tx, m.b * l.x + m.d * l.y + m.ty};
}

Vec2 GameObject::InverseTransformPoint(Vec2 w) const {
  Affine m = WorldMatrix();
  float det = m.a * m.d - m.b * m.c;
  // An object scaled to nothing on an axis has no inverse; returning early avoids a division by
  // zero.
  if (std::fabs(det) < 1e-12f) return {};
  float x = w.x - m.tx, y = w.y - m.ty;
  return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

void GameObject::SetLocalPosition(Vec3 p) {
  localPos_ = p;
  TransformChanged();
}

void GameObject::SetLocalRotation(float d) {
  localRot_ = d;
  TransformChanged();
}

void GameObject::SetLocalScale(Vec3 s) {
  Vec3 old = localScale_;
  localScale_ = s;
  // Magnitudes are compared, so mirroring from 1 to -1 or changing only z rebuilds no collider.
  if (std::fabs(std::fabs(old.x) - std::fabs(s.x)) > 1e-6f ||
      std::fabs(std::fabs(old.y) - std::fabs(s.y)) > 1e-6f) {
    // Collider sizes follow the scale.
    std::function<void(GameObject*)> visit = [&](GameObject* g) {
      for (auto& c : g->components_)
        if (auto* col = dynamic_cast<Collider2D*>(c.get())) col->Rebuild();
      for (auto* ch : g->children_) visit(ch);
    };
    visit(this);
  }
}

void GameObject::SetPosition(Vec3 p) {
  if (!parent_) {
    localPos_ = p;
  } else {
    Vec2 l = parent_->InverseTransformPoint(p.xy());
    // World depth 7 under a parent at depth 5 is stored as 2.
    float pz = parent_->position().z;
    localPos_ = {l.x, l.y, p.z - pz};
  }
  TransformChanged();
}

void GameObject::SetRotation(float d) {
  float pr = parent_ ? parent_->rotation() : 0.0f;
  localRot_ = d - pr;
  TransformChanged();
}

void GameObject::TransformChanged() {
  std::function<void(GameObject*)> visit = [&](GameObject* g) {
    engine_->physics().OnObjectMoved(*g);
    for (auto* ch : g->children_) visit(ch);
  };
  visit(this);
}

// ---- hierarchy ----

void GameObject::SetParent(GameObject* p, bool keepWorld) {
  if (p == parent_ || p == this) return;
  // The world pose must be read before the links change, since it is computed through the old
  // parent. Scale is not carried over: the local scale stays as it is.
  Vec3 wp = position();
  float wr = rotation();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = p;
  if (p) p->children_.push_back(this);
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
  } else {
    TransformChanged();
  }
}

GameObject* GameObject::GetChild(int i) const {
  if (i < 0 || i >= int(children_.size())) return nullptr;
  return children_[size_t(i)];
}

GameObject* GameObject::FindChild(const std::string& n) const {
  for (auto* c : children_)
    if (c->name_ == n) return c;
  return nullptr;
}

GameObject* GameObject::FindPath(const std::string& path) const {
  const GameObject* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Empty parts are skipped, so doubled or trailing slashes do no harm and an empty path yields
    // this object.
    if (!part.empty()) cur = cur->FindChild(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(cur);
}

GameObject* GameObject::root() {
  GameObject* r = this;
  while (r->parent_) r = r->parent_;
  return r;
}

std::string GameObject::PathName() const {
  std::string p = name_;
  for (const GameObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

Component* GameObject::GetComponentByType(const std::string& t) const {
  for (auto& c : components_)
    if (c->typeName() == t) return c.get();
  return nullptr;
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, const std::string& typeName) {
  c->object_ = this;
  // Only the address is kept, so the string must outlive the component; AddComponent passes a
  // static one.
  c->typeName_ = &typeName;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  // Added by code to a live object: set it up at once.
  if (!engine_->instantiating_) engine_->SetUpComponent(raw);
}

}  // namespace pf
