// Base of every behaviour and engine component attached to a scene object.
#pragma once
#include <functional>
#include <string>
#include "platform/core/routine.h"
#include "platform/scene/handle.h"

namespace pf {

class Engine;
class Collider2D;
class Rigidbody2D;

// What a contact callback is told about the other side.
struct Collision2D {
  GameObject* gameObject = nullptr;    // the other object (owner of the other collider)
  Collider2D* collider = nullptr;      // the other collider
  Collider2D* otherCollider = nullptr; // this side's collider
};

class Component {
 public:
  virtual ~Component() = default;

  GameObject& gameObject() const { return *object_; }
  Engine& engine() const;
  const std::string& typeName() const { return *typeName_; }

  // Lifecycle, in the order the engine calls them (docs/engine-lifecycle.md).
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionStay2D(const Collision2D&) {}
  virtual void OnDestroy() {}
  // Contact-stay calls cost a walk over the body's contacts each step, so
  // only components that ask for them get them.
  virtual bool WantsCollisionStay() const { return false; }

  // Timed routines, owned by the engine, ended with this object.
  void StartCoroutine(Routine r);
  // Scheduled calls by name.
  void Invoke(const std::string& name, double delay, std::function<void()> fn);
  void InvokeRepeating(const std::string& name, double delay, double period,
                       std::function<void()> fn);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  const std::string* typeName_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
};

}  // namespace pf
