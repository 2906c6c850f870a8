/*
 * Turns joint components into Box2D joints and keeps the pointers between the two in step. Rebuild
 * finds both bodies, places the anchors in world space and hands them to the subclass's Create,
 * which fills in a Box2D definition; body A is the connected side, body B the component's own. The
 * joint's user data then points back at the component. Release cuts that link when the component
 * lets go, the destruction listener when Box2D drops the joint along with a body.
 */
#include "platform/physics/joint.h"
#include <box2d/box2d.h>
#include <cmath>
#include "platform/content/template.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"
#include "platform/scene/engine.h"

namespace pf {

// Box2D removes a body's joints with the body; this tells their components.
struct JointGoodbye : b2DestructionListener {
  // Box2D calls this for joints that go with a destroyed body, not for DestroyJoint. Clearing
  // joint_ keeps a later Release from destroying the same joint twice.
  void SayGoodbye(b2Joint* j) override {
    if (auto* c = reinterpret_cast<Joint2D*>(j->GetUserData().pointer)) c->joint_ = nullptr;
  }
  void SayGoodbye(b2Fixture*) override {}
};

namespace {
// The world keeps only a raw pointer to its listener, so the listener has to outlive it. It holds
// no state, so one serves any number of worlds.
JointGoodbye& Goodbye() {
  static JointGoodbye g;
  return g;
}
Rigidbody2D* BodyOnOrAbove(GameObject& o) {
  if (Rigidbody2D* rb = o.attachedBody()) return rb;
  return o.GetComponentInParent<Rigidbody2D>();
}
}  // namespace

Joint2D::~Joint2D() = default;  // Box2D's joint goes in OnDestroy, while the world is sure to exist

// Can be called repeatedly, since both pointers end up null. The joint goes before the static body
// it hangs on, because DestroyBody would take the joint along. When the joint has already gone
// with the other body, worldBody_ is still left to destroy here. Box2D must not be in the middle
// of a step.
void Joint2D::Release() {
  b2World* world = engine().physics().world();
  if (joint_) {
    joint_->GetUserData().pointer = 0;
    world->DestroyJoint(joint_);
    joint_ = nullptr;
  }
  if (worldBody_) {
    world->DestroyBody(worldBody_);
    worldBody_ = nullptr;
  }
}

// The old joint goes first, so any early return leaves the component unconnected, with the reason
// in the log.
void Joint2D::Rebuild() {
  Release();
  GameObject& self = gameObject();
  auto problem = [&](const std::string& what) {
    engine().log().Write("object \"" + self.PathName() + "\", " + typeName() + ": " + what);
  };
  Rigidbody2D* mine = BodyOnOrAbove(self);
  if (!mine || !B2BodyOf(*mine)) return problem("needs a body on its object or a parent");
  b2World* world = engine().physics().world();
  // A world has a single destruction listener, so this replaces any other set on it.
  world->SetDestructionListener(&Goodbye());
  Ends ends{world, nullptr, B2BodyOf(*mine), {}, self.TransformPoint(anchor)};
  GameObject* other = connectedBody.get();
  if (other) {
    Rigidbody2D* theirs = BodyOnOrAbove(*other);
    if (!theirs || !B2BodyOf(*theirs)) return problem("connectedBody \"" + other->PathName() + "\" has no body");
    // Two different objects can resolve to one body, for instance through a shared parent, and
    // Box2D does not allow a joint from a body to itself.
    if (theirs == mine) return problem("connectedBody is its own body");
    ends.a = B2BodyOf(*theirs);
    ends.anchorA = autoConfigureConnectedAnchor ? ends.anchorB : other->TransformPoint(connectedAnchor);
  } else {
    b2BodyDef bd;  // static, at the origin: world space is its space
    worldBody_ = world->CreateBody(&bd);
    ends.a = worldBody_;
    ends.anchorA = autoConfigureConnectedAnchor ? ends.anchorB : connectedAnchor;
  }
  // Stores the point in the field's own space. With the anchor at world (3, 2) and an unturned,
  // unscaled connected object at (1, 2), connectedAnchor becomes (2, 0); with nothing connected it
  // becomes (3, 2).
  if (autoConfigureConnectedAnchor)
    connectedAnchor = other ? other->InverseTransformPoint(ends.anchorA) : ends.anchorA;
  joint_ = Create(ends);
  if (!joint_) return;
  joint_->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
  // A sleeping body is not solved, so without this the new joint would have no effect until
  // something else woke the pair.
  ends.a->SetAwake(true);
  ends.b->SetAwake(true);
}

// The live joint reports where the anchor is on the body now; without one, the point comes from
// the object's transform.
Vec2 Joint2D::worldAnchor() const { return joint_ ? V(joint_->GetAnchorB()) : gameObject().TransformPoint(anchor); }
Vec2 Joint2D::worldConnectedAnchor() const {
  if (joint_) return V(joint_->GetAnchorA());
  GameObject* other = connectedBody.get();
  return other ? other->TransformPoint(connectedAnchor) : connectedAnchor;
}
// Box2D keeps impulses and multiplies by the inverse step: an impulse of 0.2 over a step of 0.02 s
// gives 0.2 * 50 = 10 N. The force is the one on body B, this component's own.
Vec2 Joint2D::reactionForce() const {
  if (!joint_) return {};
  return V(joint_->GetReactionForce(1.0f / engine().fixedDeltaTime()));
}

namespace {
// A template because each Box2D definition declares its own local anchors; the base definition has
// none.
template <class Def> void Anchors(Def& d, const Joint2D& j, b2Body* a, b2Body* b, Vec2 wa, Vec2 wb, bool collide) {
  (void)j;
  d.bodyA = a;
  d.bodyB = b;
  d.localAnchorA = a->GetLocalPoint(B(wa));
  d.localAnchorB = b->GetLocalPoint(B(wb));
  d.collideConnected = collide;
}
}  // namespace

b2Joint* RevoluteJoint2D::Create(const Ends& e) {
  b2RevoluteJointDef d;
  Anchors(d, *this, e.a, e.b, e.anchorA, e.anchorB, enableCollision);
  // Makes the present pose the zero of the joint angle. With A at 10 degrees and B at 40 the
  // reference is 30, so limits of -45 to 45 let B turn that far either way from here.
  d.referenceAngle = e.b->GetAngle() - e.a->GetAngle();
  d.enableLimit = useLimits;
  // Sorted, so limits entered the wrong way round still form a valid range.
  d.lowerAngle = std::fmin(lowerAngle, upperAngle) * kDegToRad;
  d.upperAngle = std::fmax(lowerAngle, upperAngle) * kDegToRad;
  d.enableMotor = useMotor;
  d.motorSpeed = motorSpeed * kDegToRad;
  d.maxMotorTorque = maxMotorTorque;
  return e.world->CreateJoint(&d);
}
// The cast holds because joint_ is only set from this class's own Create. Reads 0 while
// unconnected.
float RevoluteJoint2D::jointAngle() const {
  return joint() ? static_cast<b2RevoluteJoint*>(joint())->GetJointAngle() / kDegToRad : 0;
}

b2Joint* DistanceJoint2D::Create(const Ends& e) {
  b2DistanceJointDef d;
  Anchors(d, *this, e.a, e.b, e.anchorA, e.anchorB, enableCollision);
  float len = distance > 0 ? distance : Vec2::Distance(e.anchorA, e.anchorB);
  // Equal minimum and maximum leave no slack. The floor at Box2D's slop keeps the length above
  // zero when the anchors coincide, as they do after auto-configuring.
  d.length = d.minLength = d.maxLength = std::fmax(len, b2_linearSlop);
  if (frequency > 0) b2LinearStiffness(d.stiffness, d.damping, frequency, dampingRatio, e.a, e.b);
  return e.world->CreateJoint(&d);
}

// Box2D 2.4 has no rope joint of its own: a distance joint that may shorten
// to nothing is one.
b2Joint* RopeJoint2D::Create(const Ends& e) {
  b2DistanceJointDef d;
  Anchors(d, *this, e.a, e.b, e.anchorA, e.anchorB, enableCollision);
  float len = maxLength > 0 ? maxLength : Vec2::Distance(e.anchorA, e.anchorB);
  d.length = d.maxLength = std::fmax(len, b2_linearSlop);
  // With no stiffness set, nothing acts between the two limits, so only the maximum holds.
  d.minLength = 0;
  return e.world->CreateJoint(&d);
}

b2Joint* WeldJoint2D::Create(const Ends& e) {
  b2WeldJointDef d;
  Anchors(d, *this, e.a, e.b, e.anchorA, e.anchorB, enableCollision);
  d.referenceAngle = e.b->GetAngle() - e.a->GetAngle();
  // Derived from the bodies' rotational inertia at this moment, so a later change of mass needs a
  // Rebuild to keep the same frequency. At 0 the stiffness stays 0, which Box2D solves as a rigid
  // weld.
  if (frequency > 0) b2AngularStiffness(d.stiffness, d.damping, frequency, dampingRatio, e.a, e.b);
  return e.world->CreateJoint(&d);
}

b2Joint* PrismaticJoint2D::Create(const Ends& e) {
  b2PrismaticJointDef d;
  Anchors(d, *this, e.a, e.b, e.anchorA, e.anchorB, enableCollision);
  // Subtracting the transformed origin removes the position and leaves a direction. For an object
  // at (5, 1) turned 90 degrees, axis (1, 0) gives (5, 2) - (5, 1) = (0, 1).
  Vec2 w = gameObject().TransformPoint(axis) - gameObject().TransformPoint(Vec2{});
  // A zero axis, or a scale that flattens it, has no direction to normalize, so the world's x axis
  // stands in.
  if (w.x == 0 && w.y == 0) w = {1, 0};
  // The axis is fixed in body A's space, so the slider's track turns with the connected body.
  b2Vec2 local = e.a->GetLocalVector(B(w.Normalized()));
  local.Normalize();
  d.localAxisA = local;
  d.referenceAngle = e.b->GetAngle() - e.a->GetAngle();
  d.enableLimit = useLimits;
  d.lowerTranslation = std::fmin(lowerTranslation, upperTranslation);
  d.upperTranslation = std::fmax(lowerTranslation, upperTranslation);
  d.enableMotor = useMotor;
  d.motorSpeed = motorSpeed;
  d.maxMotorForce = maxMotorForce;
  return e.world->CreateJoint(&d);
}
float PrismaticJoint2D::jointTranslation() const {
  return joint() ? static_cast<b2PrismaticJoint*>(joint())->GetJointTranslation() : 0;
}

namespace {
// Returns the builder so that each type can chain its own fields after the shared ones.
template <class T> TypeBuilder<T> Common(TypeBuilder<T> b) {
  return b.Field("connectedBody", &T::connectedBody)
      .Field("anchor", &T::anchor)
      .Field("connectedAnchor", &T::connectedAnchor)
      .Field("autoConfigureConnectedAnchor", &T::autoConfigureConnectedAnchor)
      .Field("enableCollision", &T::enableCollision);
}
// These values are computed from the joint at each read, so they follow Rebuild and the loss of a
// body.
template <class T> void State(TypeBuilder<T>& b) {
  b.ReadOnly("connected", [](const T& j) { return j.connected(); })
      .ReadOnly("worldAnchor", [](const T& j) { return Codec<Vec2>::Write(j.worldAnchor()); })
      .ReadOnly("worldConnectedAnchor", [](const T& j) { return Codec<Vec2>::Write(j.worldConnectedAnchor()); });
}
}  // namespace

// A new joint type needs the same sequence: Common, its own fields, then State and any reading of
// its own.
void RegisterJointTypes() {
  auto& r = TypeRegistry::Get();
  auto rev = Common(r.Register<RevoluteJoint2D>("RevoluteJoint2D"))
                 .Field("useLimits", &RevoluteJoint2D::useLimits)
                 .Field("lowerAngle", &RevoluteJoint2D::lowerAngle)
                 .Field("upperAngle", &RevoluteJoint2D::upperAngle)
                 .Field("useMotor", &RevoluteJoint2D::useMotor)
                 .Field("motorSpeed", &RevoluteJoint2D::motorSpeed)
                 .Field("maxMotorTorque", &RevoluteJoint2D::maxMotorTorque);
  State(rev);
  rev.ReadOnly("jointAngle", [](const RevoluteJoint2D& j) { return ShortFloat(j.jointAngle()); });
  auto dist = Common(r.Register<DistanceJoint2D>("DistanceJoint2D"))
                  .Field("distance", &DistanceJoint2D::distance)
                  .Field("frequency", &DistanceJoint2D::frequency)
                  .Field("dampingRatio", &DistanceJoint2D::dampingRatio);
  State(dist);
  auto rope = Common(r.Register<RopeJoint2D>("RopeJoint2D")).Field("maxLength", &RopeJoint2D::maxLength);
  State(rope);
  auto weld = Common(r.Register<WeldJoint2D>("WeldJoint2D"))
                  .Field("frequency", &WeldJoint2D::frequency)
                  .Field("dampingRatio", &WeldJoint2D::dampingRatio);
  State(weld);
  auto pri = Common(r.Register<PrismaticJoint2D>("PrismaticJoint2D"))
                 .Field("axis", &PrismaticJoint2D::axis)
                 .Field("useLimits", &PrismaticJoint2D::useLimits)
                 .Field("lowerTranslation", &PrismaticJoint2D::lowerTranslation)
                 .Field("upperTranslation", &PrismaticJoint2D::upperTranslation)
                 .Field("useMotor", &PrismaticJoint2D::useMotor)
                 .Field("motorSpeed", &PrismaticJoint2D::motorSpeed)
                 .Field("maxMotorForce", &PrismaticJoint2D::maxMotorForce);
  State(pri);
  pri.ReadOnly("jointTranslation", [](const PrismaticJoint2D& j) { return ShortFloat(j.jointTranslation()); });
}

}  // namespace pf
