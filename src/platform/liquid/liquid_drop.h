// A drop of a 2D liquid. Each drop is its own small physics object (a
// dynamic body and a circle collider that reports contacts); this component
// says which liquid it belongs to and lists it, so that the renderer can draw
// the drops of one liquid merged into one surface.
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

enum class LiquidKind { Water, Lava };

class LiquidDrop : public Component {
 public:
  // Editable fields.
  LiquidKind kind = LiquidKind::Water;
  // Below this speed (units per second) a drop is slowed down every step,
  // as a viscous liquid would be, so a still pool comes to rest (and the
  // physics can put it to sleep) instead of shivering forever. 0: never.
  float restSpeed = 0;

  ~LiquidDrop() override;
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // World centre and radius of the drop's circle.
  Vec2 position() const;
  float radius() const;

 private:
  friend struct LiquidRegistryAccess;
  void Unlist();
  uint32_t engineSerial_ = 0;  // 0: not listed
  size_t index_ = 0;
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

void RegisterLiquidTypes();

}  // namespace pf
