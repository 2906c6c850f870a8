// The liquid solver: drops as particles, outside the rigid-body solver.
//
// Position based, after the double-density relaxation of viscoelastic
// particle fluids: each step the drops move under gravity, a spatial hash
// with cells of the interaction radius finds neighbours, a viscosity pass
// evens out their velocities, a few relaxation passes push crowded drops
// apart and pull thin ones together (the pull is the surface tension that
// holds a blob), and the result is projected out of the rigid world's
// shapes. Velocities follow from the change of position, so the solver never
// gains energy and a pool comes to rest.
//
// Coupling: static and kinematic shapes contain drops exactly (a drop's
// centre never crosses a surface, and a drop that cannot be placed clear of
// every shape, as in a gap narrower than itself, stays where it was);
// moving shapes push drops; a dynamic body takes the momentum of the drops
// that strike it, so a pour shoves a rock, and is lifted by the liquid it
// displaces, so a pool carries what is lighter than itself
// (liquid_bodies.cpp). First contacts go to both sides through
// OnCollisionEnter2D, like the rigid bodies' own, once per touching pair,
// in a fixed order.
//
// One thread; the same drops and shapes give the same result bit for bit.
// No transcendental functions: only arithmetic and square roots.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/physics/world_shapes.h"
#include "platform/scene/handle.h"

namespace pf {

class Engine;
class LiquidDrop;

class LiquidWorld final : public PhysicsCompanion {
 public:
  // Solver settings (the same for every drop of an engine).
  struct Settings {
    float interaction = 2.0f;   // interaction radius, in sums of two radii
    int relaxPasses = 2;
    float stiffness = 0.3f;     // pressure towards the rest density
    float nearStiffness = 0.5f; // near pressure: keeps drops apart
    float restDensity = 1.0f;   // in the kernel's own units
    float maxSpeed = 20;        // units per second
    int substeps = 1;           // solver steps per physics step
    float smoothing = 0.2f;     // share of the neighbours' mean velocity taken each step
  };

  explicit LiquidWorld(Engine& engine);
  ~LiquidWorld() override;
  // The solver of an engine, made on first use.
  static LiquidWorld& Of(Engine& engine);
  static LiquidWorld* Find(const Engine& engine);

  void Add(LiquidDrop& drop);
  void Remove(LiquidDrop& drop);
  Vec2 Velocity(const LiquidDrop& drop) const;
  void SetVelocity(const LiquidDrop& drop, Vec2 v);
  size_t count() const { return particles_.size(); }
  size_t pairCount() const { return pairStart_.empty() ? 0 : pairStart_.back(); }
  size_t shapeCount() const { return shapes_.size(); }

  void Step(float dt) override;
  void DeliverContacts() override;

  Settings settings;

 private:
  struct Particle {
    Vec2 x, prev, v;
    Vec3 written;  // the object's position as last written
    float r = 0.09f, mass = 0, density = 0;
    float viscosity = 0, friction = 0, drag = 0, restSpeed = 0, gravityScale = 1;
    int layer = 0;
    uint8_t kind = 0;
    bool active = true;
    bool fresh = true;  // not yet laid out
    uint32_t serial = 0;
    LiquidDrop* drop = nullptr;
  };
  // The active drops in the hash's cell order (a slot each), packed for the
  // neighbour passes: what every pair reads sits in arrays of its own.
  struct Slot {
    float viscosity, r;
    uint32_t serial;
    int layer;
    uint8_t kind;
  };
  struct ShapeKey {
    uint32_t serial;
    uint32_t index, generation;  // the collider's object
    uintptr_t collider;
    auto operator<=>(const ShapeKey&) const = default;
  };
  struct DropKey {
    uint32_t a, b;
    auto operator<=>(const DropKey&) const = default;
  };
  struct Begin {
    ObjRef drop;
    ObjRef other;                 // a drop, or the collider's object
    Ref<Collider2D> collider;     // empty for drop with drop
    bool withDrop = false;
  };
  struct BodyPlace {
    ObjectId object;
    Vec2 position;
    float cosA, sinA;
  };

  void SubStep(float dt);
  void SyncIn();
  void LayOutFresh();
  void BuildGrid();
  void FindPairs();
  void TouchDrops(uint32_t s, uint32_t t, float d2);
  void Viscosity(float dt);
  void Relax();
  void Unpack();
  void Collide(float dt);
  void CollideOne(int index, float dt);
  void Finish(float dt);
  const BodyPlace* PlaceBefore(ObjectId body) const;

  Engine& engine_;
  std::vector<Particle> particles_;
  uint32_t nextSerial_ = 1;
  std::vector<int> active_;        // indices of the active particles
  // Spatial hash (liquid_neighbours.cpp).
  float cell_ = 0.36f;
  uint32_t tableMask_ = 0;
  std::vector<uint32_t> cellStart_, cellOf_, slotOf_;
  std::vector<int> slotParticle_;  // slot -> particle index
  std::vector<Slot> slots_;
  std::vector<Vec2> slotX_, slotV_;
  std::vector<float> slotMass_, slotR_;
  std::vector<uint32_t> slotBit_;  // 1 << the drop's layer
  std::vector<int32_t> slotKind_;
  std::vector<int> slotCellX_, slotCellY_, cellX_, cellY_;
  // The pair search's candidates around one cell (liquid_neighbours.cpp).
  std::vector<int32_t> candT_, candKind_;
  std::vector<Vec2> candX_;
  std::vector<float> candR_;
  std::vector<uint32_t> candBit_;
  // Pairs within the interaction radius, grouped by their first slot: slot
  // s pairs with pairJ_[k] for k in [pairStart_[s], pairStart_[s + 1]), each
  // later in slot order than s.
  std::vector<uint32_t> pairStart_, pairI_, pairJ_;
  std::vector<float> pairInvH_;  // 1 / interaction radius of the pair
  std::vector<float> pairQ_;     // distance / interaction radius, this pass
  struct Density {
    float rho, nearRho;
  };
  std::vector<Density> density_;  // per slot, this pass
  std::vector<float> weight_;     // per slot: the smoothing's sum of weights
  std::vector<Vec2> dx_;
  std::vector<Vec2> pushA_, pushB_;  // a run of pairs' pushes on their two drops
  // The rigid world near the liquid.
  std::vector<WorldShape> shapes_;
  std::vector<BodyState> shapeBodies_;  // per shape
  std::vector<BodyPlace> places_, placesBefore_;
  std::vector<int> candidates_;
  // The shapes bucketed on a coarse grid over the liquid's box, so that a
  // drop tests only the shapes near it; each bucket keeps shape order.
  struct ShapeGrid {
    Vec2 lo;
    float inv = 1;
    int nx = 0, ny = 0;
    std::vector<uint32_t> start;  // per cell, into items
    std::vector<uint32_t> items;  // shape indices
    std::vector<uint32_t> stamp;  // per shape: last drop that took it
    uint32_t visit = 0;
  } grid_;
  void BuildShapeGrid(Vec2 lo, Vec2 hi);
  // Bodies the liquid wets this step, for their buoyancy and drag
  // (liquid_bodies.cpp).
  struct Wet {
    Rigidbody2D* body = nullptr;
    ObjectId object;
    float level = -1e30f;  // top of the highest drop beside or under it
    float density = 0;     // sum over touching drops
    float gravityScale = 0;  // sum over touching drops
    Vec2 velocity;         // sum over touching drops
    int drops = 0;
  };
  // What the liquid held a body up with in its last awake step: a body
  // asleep in a pool wakes only when that changes.
  struct Afloat {
    Ref<Rigidbody2D> body;
    ObjectId object;
    Vec2 lift;
    float level = -1e30f;  // the level it was lifted by, in a group of several
  };
  std::vector<Wet> wet_;
  std::vector<int> shapeWet_;  // per shape: its entry in wet_, -1 for none
  std::vector<Afloat> afloat_, afloatNext_;
  float PushBody(const Particle& p, size_t shape, Vec2 contact, Vec2 n, float depth, bool first, float dt);
  void Impact(const Particle& p, size_t shape, Vec2 contact, Vec2 n, float dt);
  void Wetting(const Particle& p, size_t shape, Vec2 at, Vec2 from, Vec2 n, float dt);
  void Buoyancy(float dt);
  void GroupWetBodies();
  void WakeTouching(const int* first, const int* last);
  // Buoyancy's scratch: the wet bodies grouped (members of a group in a
  // row, groups in the order of their first member), each body's shapes,
  // and the bodies that touch, found only when some of a group wake.
  std::vector<int> wetRoot_, islandRoot_, groupStart_, groupMembers_, touchStart_, wetShapeStart_, wetShapes_;
  std::vector<uint8_t> islandAwake_;
  bool islandsMade_ = false;  // this step
  std::vector<int> wetOrder_;
  std::vector<std::pair<Rigidbody2D*, int>> bodyWet_;  // sorted, to find a body's entry
  std::vector<Rigidbody2D*> touching_;
  struct Buoyant {  // a wet body this step
    BodyState state;
    Vec2 lift, at, held;
    float area = 0;             // below the level
    bool wakes = false;         // awake, or woken this step
  };
  std::vector<Buoyant> buoyant_;
  // Contacts.
  std::vector<ShapeKey> shapeTouch_, shapeTouchNext_;
  std::vector<DropKey> dropTouch_, dropTouchNext_;
  std::vector<Begin> begins_;
};

}  // namespace pf
