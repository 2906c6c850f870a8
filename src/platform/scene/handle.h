// Stable handles: an index, a generation and the engine's serial. A handle to
// a destroyed object (or to an object of an engine that is gone) resolves to
// nothing, never to freed memory.
#pragma once
#include <cstdint>

namespace pf {

class GameObject;
class Component;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never live
  uint32_t engine = 0;
  constexpr bool operator==(const ObjectId&) const = default;
};

// Resolves through the live engine; defined in engine.cpp.
GameObject* ResolveObject(ObjectId id);

// A reference to a scene object that reads as empty once it is destroyed.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(std::nullptr_t) {}
  ObjRef(GameObject* o);
  ObjRef(GameObject& o) : ObjRef(&o) {}
  GameObject* get() const { return id_.generation ? ResolveObject(id_) : nullptr; }
  GameObject* operator->() const { return get(); }
  GameObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjRef& o) const { return get() == o.get(); }
  ObjectId id() const { return id_; }
  void reset() { id_ = {}; }

 private:
  ObjectId id_{};
};

// A reference to a component; empty once its object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* c);
  T* get() const { return (ptr_ && owner_.get()) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  void reset() { owner_.reset(); ptr_ = nullptr; }

 private:
  ObjRef owner_;
  T* ptr_ = nullptr;
};

}  // namespace pf
