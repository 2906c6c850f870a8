// Settling: loose debris that has come to rest becomes static ground.
//
// Box2D puts a whole island to sleep at once, and only when every body in
// it has been still for half a second with no contact starting or ending.
// A heap of two hundred rock pieces never gets there: its grains shuffle by
// fractions of a millimetre, and a coin rolling over it keeps the whole heap
// in its island. So a body marked `settles` that has lain still on its own
// for half a second turns static: it costs nothing, holds up what lies on
// it, and takes no part in anyone's island.
//
// A settled body thaws back into a dynamic one, at rest, when
//  - something strikes it (a body moving into it faster than a push),
//  - what it touches moves away from it, or slides from under it,
//  - what it touches is destroyed or switched off,
//  - a kinematic body (a pin) sweeps through the place it lies,
//  - code moves it or sets its velocity;
// and a thaw for a lost hold thaws what rests on the body as well, so a heap
// whose pin is pulled falls as one. Changing a body's type makes Box2D drop
// and remake its contacts; pairs that were touching do not begin again.
#pragma once
#include <box2d/box2d.h>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pf {

class Rigidbody2D;
class Collider2D;

class Settling {
 public:
  // Still: slower than this (units per second, radians per second) ...
  static constexpr float kStillSpeed = 0.05f;
  static constexpr float kStillSpin = 0.2f;
  // ... for this long (seconds).
  static constexpr float kStillTime = 0.5f;
  // A body moving into a settled one faster than this strikes it (slower
  // is a push a heap of grains takes without giving way) ...
  static constexpr float kStrikeSpeed = 0.3f;
  // ... and one moving away from it faster than this leaves it.
  static constexpr float kLeaveSpeed = 0.1f;

  explicit Settling(b2World& world) : world_(world) {}

  // Before a step: what lies where a kinematic body is going thaws.
  void Sweep(b2Body* kinematic, const b2Vec2& target, float angle);
  // After a step: strikes and lost holds thaw; still bodies settle.
  void AfterStep(float dt);
  // Before a body is destroyed or switched off: what it held up thaws.
  void BodyGone(b2Body* body);
  void Thaw(Rigidbody2D& rb, bool withLoad);
  // A first contact between two colliders that were touching when one of
  // them changed type: true once, and it is not a new contact.
  bool Quiet(const Collider2D* a, const Collider2D* b);
  // A collider going: no pair of it stays quiet for whoever comes next at
  // its address.
  void Forget(const Collider2D* c);

 private:
  using Key = std::pair<uintptr_t, uintptr_t>;
  void Settle(Rigidbody2D& rb);
  // Its touching pairs, as quiet for a few steps, and into `keep`.
  void Remember(b2Body* body, std::vector<Key>* keep);
  void ThawAround(const b2AABB& box);  // settled bodies there, with their loads
  void ThawLoad(b2Body* body);        // what rests on `body`, and so on up

  b2World& world_;
  uint64_t step_ = 0;
  std::map<Key, uint64_t> quiet_;     // pair -> last step it may come back in
  std::vector<Rigidbody2D*> pending_;
};

}  // namespace pf
