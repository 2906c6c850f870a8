// A scene object: name, tag, layer, active flag, transform, parent, children
// and components. Objects are owned by the engine; keep an ObjRef, not a
// pointer, across frames.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pf {

class Engine;
struct TemplateNode;
class Rigidbody2D;
class Collider2D;

class GameObject {
 public:
  GameObject(Engine& engine, ObjectId id, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  ObjectId id() const { return id_; }
  Engine& engine() const { return *engine_; }

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l);

  // Active state.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool a);
  bool destroyed() const { return pendingDestroy_; }

  // Transform, relative to the parent.
  Vec3 localPosition() const { return localPos_; }
  float localRotation() const { return localRot_; }  // degrees about z
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(float degrees);
  void SetLocalScale(Vec3 s);
  // Transform in the world.
  Vec3 position() const;
  float rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(float degrees);
  // Maps a point from this object's local space into the world, and back.
  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  void SetParent(GameObject* p, bool keepWorld = true);
  int childCount() const { return int(children_.size()); }
  GameObject* GetChild(int i) const;
  GameObject* FindChild(const std::string& name) const;  // direct child by name
  GameObject* FindPath(const std::string& path) const;   // "Path/To" below this object
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* root();
  std::string PathName() const;  // "Level 1/Pin 3/Box"

  // Components.
  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T> T* GetComponentInChildren() const;  // self first, depth first
  template <class T> T* GetComponentInParent() const;
  template <class T, class... A> T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c), TypeNameOf<T>());
    return raw;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* GetComponentByType(const std::string& typeName) const;

  // The template node this object was created from, if any (for copies of
  // live objects).
  const std::shared_ptr<const TemplateNode>& sourceNode() const { return source_; }

  // Physics bookkeeping (engine internal).
  Rigidbody2D* attachedBody() const { return attachedBody_; }

  template <class T> static const std::string& TypeNameOf();

  // Engine internal: used while objects are built from templates.
  void AttachComponent(std::unique_ptr<Component> c, const std::string& typeName);
  void SetSourceNode(std::shared_ptr<const TemplateNode> n) { source_ = std::move(n); }

 private:
  friend class Engine;
  friend class Physics;
  friend class Rigidbody2D;
  friend class Collider2D;
  friend class LiquidWorld;  // writes the places of thousands of drops a step
  void TransformChanged();  // moves bodies of this subtree to follow
  void ActiveChanged();
  struct Affine { float a, b, c, d, tx, ty; };  // x' = a x + c y + tx; y' = b x + d y + ty
  Affine LocalMatrix() const;
  Affine WorldMatrix() const;

  Engine* engine_;
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_ = true;
  bool pendingDestroy_ = false;
  bool dontDestroyOnLoad_ = false;
  bool awakePending_ = false;  // created inactive: awake on first activation
  Vec3 localPos_{};
  float localRot_ = 0;
  Vec3 localScale_{1, 1, 1};
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const TemplateNode> source_;
  Rigidbody2D* attachedBody_ = nullptr;  // body that this object's colliders sit on
  uint64_t createdSeq_ = 0;
};

namespace detail {
template <class T> struct TypeName { static std::string name; };
template <class T> std::string TypeName<T>::name = "?";
}  // namespace detail

template <class T> const std::string& GameObject::TypeNameOf() { return detail::TypeName<T>::name; }

template <class T> T* GameObject::GetComponentInChildren() const {
  if (auto* t = GetComponent<T>()) return t;
  for (auto* c : children_)
    if (auto* t = c->GetComponentInChildren<T>()) return t;
  return nullptr;
}
template <class T> T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

inline ObjRef::ObjRef(GameObject* o) : id_(o ? o->id() : ObjectId{}) {}
template <class T> Ref<T>::Ref(T* c) : owner_(c ? &c->gameObject() : nullptr), ptr_(c) {}

}  // namespace pf
