// A drop of a 2D liquid. Each drop is its own scene object; this component
// says which liquid it belongs to and lists it, so that the renderer can draw
// the drops of one liquid merged into one surface.
//
// A drop without a body of its own is a particle of the liquid solver
// (liquid_world.h), which moves it, keeps it out of the rigid world and
// reports its contacts. A drop with its own Rigidbody2D and circle collider
// is left to the rigid-body physics instead: the old way, kept to compare.
//
// Drops are usually created many at a time on top of one another (a spawner
// scatters them over a small square). Before the physics first sees them, the
// package eases such a heap apart into a packed blob, so the physics does not
// have to sort out tens of thousands of overlapping pairs; drops are never
// moved through level geometry while it does so.
#pragma once
#include <cstddef>
#include <vector>
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pf {

class Engine;
class Rigidbody2D;
class Physics;
class LiquidWorld;

enum class LiquidKind { Water, Lava };

class LiquidDrop : public Component {
 public:
  // Editable fields.
  LiquidKind kind = LiquidKind::Water;
  // Below this speed (units per second) a drop is slowed down every step,
  // as a viscous liquid would be, so a still pool comes to rest instead of
  // shivering forever. 0: never.
  float restSpeed = 0;
  // Particle drops only (a rigid-body drop takes these from its body and
  // collider). Radius before the object's scale.
  float radius = 0.2f;
  float density = 2.0f;      // mass per unit of area of the drop's circle
  float viscosity = 1.0f;    // how strongly neighbours even out their flow
  float friction = 0.05f;    // along colliders, mixed with theirs
  float drag = 0.2f;         // linear damping, per second
  float gravityScale = 1.0f;

  ~LiquidDrop() override;
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // World centre and radius of the drop's circle.
  Vec2 position() const;
  float worldRadius() const;
  // The drop's velocity, whichever solver moves it.
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  bool isParticle() const { return particle_ >= 0; }

 private:
  friend struct LiquidRegistryAccess;
  friend class LiquidWorld;
  void Unlist();
  uint32_t engineSerial_ = 0;  // 0: not listed
  size_t index_ = 0;
  int particle_ = -1;          // index in the solver, -1: not a particle
  LiquidWorld* world_ = nullptr;
  Ref<Rigidbody2D> body_;
};

// What the renderer needs of one drop.
struct LiquidDropSample {
  Vec2 position;
  float radius;
};

// The listed drops of an engine, in no particular order (a drop leaves the
// list when it is destroyed). Inactive drops are listed but not sampled.
const std::vector<LiquidDrop*>& LiquidDrops(const Engine& engine);
// Positions and radii of the active drops of one liquid.
std::vector<LiquidDropSample> SampleLiquid(const Engine& engine, LiquidKind kind);
size_t CountLiquidDrops(const Engine& engine, LiquidKind kind);

// Eases overlapping drops apart (see above). Runs by itself before the first
// physics step of new drops; exposed for tests.
void RelaxDrops(Engine& engine, const std::vector<LiquidDrop*>& drops);

// The same for bare circles: a heap is laid out and eased apart, never
// through a shape that the drop's layer collides with. Bodies listed in
// `own` are not obstacles (the drops' own).
struct HeapDrop {
  Vec2 p;
  float r;
  int layer;
};
void LayOutHeaps(Physics& physics, std::vector<HeapDrop>& drops, const std::vector<ObjectId>& own);

void RegisterLiquidTypes();

}  // namespace pf
