// 2D rigid-body physics on Box2D: bodies, colliders, ray casts against named
// layers, contact notifications and collision switches between layers.
//
// Box2D stays inside this folder: the rest of the engine and the game use
// the calls below, and the scene tells physics what happened to its objects
// through the scene hooks (created, activated, moved, destroyed). Code that
// must reach the Box2D objects behind a body includes physics_internal.h.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>
#include "platform/core/math.h"
#include "platform/physics/layers.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class b2World;
class b2Body;
class b2Fixture;

namespace pf {

class Engine;
class Collider2D;
class Settling;

enum class BodyType { Static, Kinematic, Dynamic };
enum class ForceMode { Force, Impulse };

class Rigidbody2D : public Component {
 public:
  // Editable fields.
  BodyType bodyType = BodyType::Dynamic;
  float mass = 1;            // total mass; <= 0 means "from collider density"
  float linearDrag = 0;
  float angularDrag = 0.05f;
  float gravityScale = 1;
  bool fixedRotation = false;
  bool continuous = false;   // bullet-style collision for fast bodies
  bool allowSleep = true;
  // Loose debris (a rock piece): once it has lain still a moment it turns
  // into static ground until something hits it, what holds it up moves or
  // goes, or a pin sweeps through it.
  bool settles = false;

  ~Rigidbody2D() override;
  void Awake() override;
  void OnDestroy() override;

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;
  void SetAngularVelocity(float degPerSecond);
  // Force: applied over the next physics step. Impulse: applied at once.
  void AddForce(Vec2 f, ForceMode mode = ForceMode::Force);
  void SetBodyType(BodyType t);
  Vec2 position() const;
  bool hasBody() const { return body_ != nullptr; }  // built and in the world
  bool IsAwake() const;
  bool settled() const { return settled_; }  // a settling body lying as static ground

 private:
  friend class Physics;
  friend class Settling;
  friend struct PhysicsInternal;
  friend class Collider2D;
  friend class GameObject;
  friend class Engine;
  b2Body* body_ = nullptr;
  bool implicit_ = false;  // made for colliders without a body
  bool settled_ = false;   // a settling body that is static ground now
  float stillTime_ = 0;    // how long a settling body has been still
  // Collider pairs it touched as it settled: Box2D forgets the ones with
  // static bodies while it is static, and must not report them anew.
  std::vector<std::pair<uintptr_t, uintptr_t>> settledTouches_;
  void Thaw();             // a settled body moves again, before code moves it
};

class Collider2D : public Component {
 public:
  Vec2 offset{};
  bool isTrigger = false;
  float friction = 0.4f;
  float restitution = 0;
  float density = 1;

  ~Collider2D() override;
  void Awake() override;
  void OnDestroy() override;
  Rigidbody2D* attachedRigidbody() const { return body_; }
  bool OverlapPoint(Vec2 worldPoint) const;
  // The box the broad phase keeps around this collider's shapes, in world
  // units: where they are now and, for a body that moved, where they were
  // when the last step began; for an inactive object, where it is. False
  // when the collider has no shape.
  bool Bounds(Vec2& lo, Vec2& hi) const;
  void Rebuild();  // after a change of shape, scale or offset
  void Attach();   // engine internal: builds the fixtures on the nearest body
  void Detach();
  void RefreshStay();

 protected:
  // Adds this collider's fixtures to `body`; `toBody` maps a point in this
  // object's local space into the body's space.
  virtual void BuildFixtures(b2Body* body, const std::function<Vec2(Vec2)>& toBody, Vec2 scale) = 0;
  void AddFixture(b2Body* body, const void* shapeDef);

 private:
  friend class Physics;
  Rigidbody2D* body_ = nullptr;
  bool stayListener_ = false;
  std::vector<b2Fixture*> fixtures_;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
 protected:
  void BuildFixtures(b2Body*, const std::function<Vec2(Vec2)>&, Vec2) override;
};
class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
 protected:
  void BuildFixtures(b2Body*, const std::function<Vec2(Vec2)>&, Vec2) override;
};
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;  // convex, up to 8
 protected:
  void BuildFixtures(b2Body*, const std::function<Vec2(Vec2)>&, Vec2) override;
};
class EdgeCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;  // an open chain
 protected:
  void BuildFixtures(b2Body*, const std::function<Vec2(Vec2)>&, Vec2) override;
};
class CapsuleCollider2D : public Collider2D {
 public:
  Vec2 size{0.5f, 1};
  bool horizontal = false;
 protected:
  void BuildFixtures(b2Body*, const std::function<Vec2(Vec2)>&, Vec2) override;
};

// A ray-cast result. Holds handles, so a stored result never dangles.
struct RaycastHit {
  Ref<Collider2D> collider;
  ObjRef object;  // owner of the collider
  Vec2 point{};
  Vec2 normal{};
  float distance = 0;
  explicit operator bool() const { return bool(collider); }
  GameObject* gameObject() const { return object.get(); }
};

// A solver stepped beside the rigid bodies (the liquid): it runs after the
// world in every step, and its first contacts are delivered after the
// world's.
class PhysicsCompanion {
 public:
  virtual ~PhysicsCompanion() = default;
  virtual void Step(float dt) = 0;
  virtual void DeliverContacts() = 0;
};

class Physics {
 public:
  explicit Physics(Engine& engine);
  ~Physics();

  Vec2 gravity() const;
  void SetGravity(Vec2 g);

  // The first collider on one of `layers` along the ray. A zero direction
  // finds a collider under the origin. A collider that contains the origin
  // is hit at distance 0.
  RaycastHit Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask layers);
  Collider2D* OverlapPoint(Vec2 point, LayerMask layers);
  // The same for several masks at once (up to eight), in one walk of the
  // world: hits[k] is what Raycast would find for masks[k].
  void Raycast(Vec2 origin, Vec2 direction, float distance, std::span<const LayerMask> masks,
               std::span<RaycastHit> hits);
  void OverlapPoint(Vec2 point, std::span<const LayerMask> masks, std::span<Collider2D*> found);

  // Collision switches between two layers. They belong to the whole run of
  // the app and act on existing contacts at once.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  void IgnoreLayerCollision(const std::string& a, const std::string& b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;
  // Bit b of entry a: layers a and b collide.
  uint32_t LayerCollisionMask(int layer) const { return layer >= 0 && layer < kLayerCount ? collides_[layer] : 0; }

  // The companion solver, owned by the physics (at most one).
  void SetCompanion(std::unique_ptr<PhysicsCompanion> c);
  PhysicsCompanion* companion() const { return companion_.get(); }

  // Moves a kinematic body to a place during the next step, so what it
  // pushes is pushed, not tunnelled; other bodies are placed at once.
  void MoveBody(Rigidbody2D& rb, Vec2 position, float degrees);

  // Scene hooks: the scene tells physics what happened to its objects.
  // Bodies of new objects are built, then their colliders, then the masses,
  // so a collider finds its body and a body weighs all its colliders.
  void OnObjectsCreated(const std::vector<GameObject*>& created);
  void OnComponentAdded(Component& c);       // a body or collider added later
  void OnObjectActiveChanged(GameObject& o);  // its bodies follow activeInHierarchy
  void OnObjectMoved(GameObject& o);          // its body follows the transform
  void OnObjectDestroyed(GameObject& o);      // colliders, then bodies, go
  void OnLayerChanged(int oldLayer, int newLayer) {
    RefilterLayer(oldLayer);
    RefilterLayer(newLayer);
    ShapesChanged();
  }

  // Engine internal.
  b2World* world() const { return world_.get(); }
  void Step(float dt);          // advances the world and delivers contacts
  void SyncTransforms();        // moves objects to their bodies
  void DeliverContacts();       // first-contact, then in-contact calls
  void RefilterLayer(int layer);
  int velocityIterations = 8;
  int positionIterations = 3;

 private:
  friend class Collider2D;
  friend class Rigidbody2D;
  friend struct PhysicsInternal;
  b2Body* CreateBody(GameObject& owner, BodyType type);
  void DestroyBody(b2Body* b);
  // A fixture made or gone, a body switched on or off, a layer changed.
  void ShapesChanged() { layerShapesValid_ = false; }
  // Ray and point tests on masks that hold few fixtures, without a walk of
  // the tree (physics_queries.cpp).
  void ListLayerShapes();
  size_t LayerShapeCount(const LayerMask& mask) const;
  bool RaycastFew(const LayerMask& mask, Vec2 origin, Vec2 dir, float distance, RaycastHit& hit) const;
  // The masks' hits from one walk of Box2D's tree.
  void RaycastWalk(Vec2 origin, Vec2 dir, float distance, std::span<const LayerMask> masks,
                   std::span<RaycastHit> hits);
  void BodyFollowsObject(GameObject& o);
  void SetUpBody(Rigidbody2D& rb);
  static void ApplyMass(Rigidbody2D& rb);

  // Contact calls and the layer filter, between Box2D and our colliders.
  struct ContactListener;
  // Kinematic bodies on their way to a place during the next step.
  struct KinematicMoves;
  // Debris that comes to rest as static ground, and thaws again.
  friend class Settling;

  Engine& engine_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<ContactListener> listener_;
  std::unique_ptr<KinematicMoves> kinematicMoves_;
  std::unique_ptr<Settling> settling_;
  std::unique_ptr<PhysicsCompanion> companion_;
  uint32_t collides_[kLayerCount];  // bit b of entry a: layers a and b collide
  // The fixtures of enabled bodies by their collider's layer, while valid.
  std::vector<b2Fixture*> layerShapes_[kLayerCount];
  bool layerShapesValid_ = false;
  int layerShapesProxies_ = -1;  // the broad phase's proxy count when listed
};

}  // namespace pf
