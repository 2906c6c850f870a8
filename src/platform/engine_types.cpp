#include "platform/engine_types.h"
#include "platform/audio/audio_source.h"
#include "platform/content/template.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"

namespace pf {

template <> struct EnumNames<BodyType> {
  static constexpr const char* const names[] = {"static", "kinematic", "dynamic"};
  static constexpr int count = 3;
};

// Extra engine pieces (UI, animation, particles, liquids) add themselves here.
void RegisterUiTypes();
void RegisterAnimatorTypes();
void RegisterAnimationTypes();
void RegisterEffectTypes();
void RegisterLiquidTypes();
void RegisterRenderTypes();
void RegisterAdTypes();
void RegisterJointTypes();

void RegisterEngineTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<Rigidbody2D>("Rigidbody2D")
      .Field("bodyType", &Rigidbody2D::bodyType)
      .Field("mass", &Rigidbody2D::mass)
      .Field("linearDrag", &Rigidbody2D::linearDrag)
      .Field("angularDrag", &Rigidbody2D::angularDrag)
      .Field("gravityScale", &Rigidbody2D::gravityScale)
      .Field("fixedRotation", &Rigidbody2D::fixedRotation)
      .Field("continuous", &Rigidbody2D::continuous)
      .Field("allowSleep", &Rigidbody2D::allowSleep)
      .Field("settles", &Rigidbody2D::settles);
  r.Register<BoxCollider2D>("BoxCollider2D")
      .Field("offset", &BoxCollider2D::offset).Field("isTrigger", &BoxCollider2D::isTrigger)
      .Field("friction", &BoxCollider2D::friction).Field("restitution", &BoxCollider2D::restitution)
      .Field("density", &BoxCollider2D::density).Field("size", &BoxCollider2D::size);
  r.Register<CircleCollider2D>("CircleCollider2D")
      .Field("offset", &CircleCollider2D::offset).Field("isTrigger", &CircleCollider2D::isTrigger)
      .Field("friction", &CircleCollider2D::friction).Field("restitution", &CircleCollider2D::restitution)
      .Field("density", &CircleCollider2D::density).Field("radius", &CircleCollider2D::radius);
  r.Register<PolygonCollider2D>("PolygonCollider2D")
      .Field("offset", &PolygonCollider2D::offset).Field("isTrigger", &PolygonCollider2D::isTrigger)
      .Field("friction", &PolygonCollider2D::friction).Field("restitution", &PolygonCollider2D::restitution)
      .Field("density", &PolygonCollider2D::density).Field("points", &PolygonCollider2D::points);
  r.Register<EdgeCollider2D>("EdgeCollider2D")
      .Field("offset", &EdgeCollider2D::offset).Field("isTrigger", &EdgeCollider2D::isTrigger)
      .Field("friction", &EdgeCollider2D::friction).Field("restitution", &EdgeCollider2D::restitution)
      .Field("density", &EdgeCollider2D::density).Field("points", &EdgeCollider2D::points);
  r.Register<CapsuleCollider2D>("CapsuleCollider2D")
      .Field("offset", &CapsuleCollider2D::offset).Field("isTrigger", &CapsuleCollider2D::isTrigger)
      .Field("friction", &CapsuleCollider2D::friction).Field("restitution", &CapsuleCollider2D::restitution)
      .Field("density", &CapsuleCollider2D::density).Field("size", &CapsuleCollider2D::size)
      .Field("horizontal", &CapsuleCollider2D::horizontal);
  r.Register<Camera>("Camera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth)
      .Field("fitAspect", &Camera::fitAspect);
  r.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch).Field("mute", &AudioSource::mute)
      .Field("loop", &AudioSource::loop).Field("playOnAwake", &AudioSource::playOnAwake);
  RegisterUiTypes();
  RegisterAnimatorTypes();
  RegisterAnimationTypes();
  RegisterEffectTypes();
  RegisterLiquidTypes();
  RegisterRenderTypes();
  RegisterAdTypes();
  RegisterJointTypes();
}

}  // namespace pf
