// Joints between two bodies: hinges, fixed and maximum distances, welds and
// sliders, on Box2D's joints. A joint is a component on an object with a
// body (its own or a parent's); it joins that body to the body of
// `connectedBody`, or to a fixed point in the world when that is empty.
// Destroying either body or the joint's object removes the joint; the
// component then stays, unconnected.
#pragma once
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class b2Joint;
class b2Body;
class b2World;

namespace pf {

class Rigidbody2D;

class Joint2D : public Component {
 public:
  // Editable fields.
  ObjRef connectedBody;                    // empty: a fixed point in the world
  Vec2 anchor{};                           // in this object's own space
  Vec2 connectedAnchor{};                  // in the connected object's space (the world's when empty)
  bool autoConfigureConnectedAnchor = true;  // connectedAnchor = where `anchor` lies at creation
  bool enableCollision = false;            // the two bodies still collide with each other

  ~Joint2D() override;
  void Awake() override { Rebuild(); }
  void OnDestroy() override { Release(); }

  // (Re)creates the joint from the fields; code that adds a joint sets its
  // fields and then calls this.
  void Rebuild();
  bool connected() const { return joint_ != nullptr; }
  Vec2 worldAnchor() const;
  Vec2 worldConnectedAnchor() const;
  // The force the joint applied in the last physics step, in newtons.
  Vec2 reactionForce() const;

 protected:
  struct Ends {
    b2World* world;
    b2Body* a;
    b2Body* b;
    Vec2 anchorA;  // world points
    Vec2 anchorB;
  };
  virtual b2Joint* Create(const Ends& ends) = 0;
  b2Joint* joint() const { return joint_; }

 private:
  friend struct JointGoodbye;
  void Release();
  b2Joint* joint_ = nullptr;
  b2Body* worldBody_ = nullptr;  // the fixed point, when nothing is connected
};

// A hinge: the two anchors stay together, the bodies turn freely about them
// (within limits, or driven by a motor).
class RevoluteJoint2D : public Joint2D {
 public:
  bool useLimits = false;
  float lowerAngle = 0;  // degrees, relative to the angle at creation
  float upperAngle = 0;
  bool useMotor = false;
  float motorSpeed = 0;  // degrees a second
  float maxMotorTorque = 0;
  float jointAngle() const;  // degrees, relative to the angle at creation
 protected:
  b2Joint* Create(const Ends& ends) override;
};

// The anchors keep a fixed distance, as a rod would (or a spring, with a
// frequency).
class DistanceJoint2D : public Joint2D {
 public:
  float distance = 0;      // <= 0: the distance at creation
  float frequency = 0;     // Hz; 0 is rigid
  float dampingRatio = 0;  // 0 to 1
 protected:
  b2Joint* Create(const Ends& ends) override;
};

// The anchors stay at most `maxLength` apart, as a taut rope holds them;
// closer, they move freely.
class RopeJoint2D : public Joint2D {
 public:
  float maxLength = 0;  // <= 0: the distance at creation
 protected:
  b2Joint* Create(const Ends& ends) override;
};

// The bodies are held together at the anchor as one (stiff, or springy in
// angle with a frequency).
class WeldJoint2D : public Joint2D {
 public:
  float frequency = 0;  // Hz; 0 is rigid
  float dampingRatio = 0;
 protected:
  b2Joint* Create(const Ends& ends) override;
};

// A slider: the body moves only along `axis` (in this object's space)
// relative to the connected one, within limits or driven by a motor.
class PrismaticJoint2D : public Joint2D {
 public:
  Vec2 axis{1, 0};
  bool useLimits = false;
  float lowerTranslation = 0;
  float upperTranslation = 0;
  bool useMotor = false;
  float motorSpeed = 0;  // units a second
  float maxMotorForce = 0;
  float jointTranslation() const;
 protected:
  b2Joint* Create(const Ends& ends) override;
};

void RegisterJointTypes();

}  // namespace pf
