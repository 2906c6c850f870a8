/*
 * Fills the shared TypeRegistry with the engine's component types, tying each content field name
 * to a member. Collider types also get a check that returns an error text, or an empty one when
 * the shape is acceptable. RegisterEngineTypes adds the core types itself, then calls one register
 * function for each further engine area.
 */
#include "platform/engine_types.h"
#include <cmath>
#include "platform/audio/audio_source.h"
#include "platform/content/template.h"
#include "platform/core/float_text.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/view_cover.h"

namespace pf {

// The count is written by hand, so it must change together with the list of names.
template <> struct EnumNames<BodyType> {
  static constexpr const char* const names[] = {"static", "kinematic", "dynamic"};
  static constexpr int count = 3;
};

namespace {

// Colliders the physics could not build would silently be missing from the
// level (Box2D refuses shapes without area), so content with one is refused.
std::string Text(Vec2 v) { return "[" + ShortestFloatText(v.x) + ", " + ShortestFloatText(v.y) + "]"; }

// Asks for "above 0" rather than rejecting "0 or less", so a NaN in either direction is refused
// too.
std::string PositiveSize(Vec2 size) {
  if (size.x > 0 && size.y > 0) return "";
  return "\"size\" must be above 0 both ways, got " + Text(size);
}

// Box2D keeps convex polygons of up to 8 corners; anything else would be
// changed into one without a word.
std::string ConvexPolygon(const std::vector<Vec2>& pts) {
  // Checked first, so the loop below has at least three corners to work with.
  if (pts.size() < 3 || pts.size() > 8)
    return "\"points\" must be 3 to 8 corners, got " + std::to_string(pts.size());
  float area = 0;
  // A bit set of the directions seen: 1 for a left turn, 2 for a right turn, 3 for both.
  int turns = 0;
  size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = pts[i], b = pts[(i + 1) % n], c = pts[(i + 2) % n];
    // Shoelace sum, which ends as twice the signed area. A unit square gives 2 or -2 depending on
    // its winding, and the later fabs accepts either.
    area += a.x * b.y - b.x * a.y;
    // Cross product of the two edges meeting at b, positive for a left turn. For (0,0), (4,0),
    // (1,1), (0,4) the first turn is 4 and the second is -8, so both bits get set and the outline
    // is refused as not convex.
    float turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    // Nearly straight corners set no bit, so an extra point along a side does not count against
    // the shape.
    if (std::fabs(turn) > 1e-9f) turns |= turn > 0 ? 1 : 2;
  }
  // Tested before the turns, so a bow tie whose halves cancel, such as (0,0), (1,1), (1,0), (0,1),
  // is reported as having no area.
  if (std::fabs(area) < 1e-6f) return "\"points\" enclose no area";
  if (turns == 3) return "\"points\" must make a convex shape";
  return "";
}

}  // namespace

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
  // The five collider types each list offset, isTrigger, friction, restitution and density
  // themselves, so a new field common to them has to be added to every one.
  r.Register<BoxCollider2D>("BoxCollider2D")
      .Field("offset", &BoxCollider2D::offset).Field("isTrigger", &BoxCollider2D::isTrigger)
      .Field("friction", &BoxCollider2D::friction).Field("restitution", &BoxCollider2D::restitution)
      .Field("density", &BoxCollider2D::density).Field("size", &BoxCollider2D::size)
      .Check([](const BoxCollider2D& c) { return PositiveSize(c.size); });
  r.Register<CircleCollider2D>("CircleCollider2D")
      .Field("offset", &CircleCollider2D::offset).Field("isTrigger", &CircleCollider2D::isTrigger)
      .Field("friction", &CircleCollider2D::friction).Field("restitution", &CircleCollider2D::restitution)
      .Field("density", &CircleCollider2D::density).Field("radius", &CircleCollider2D::radius)
      .Check([](const CircleCollider2D& c) {
        return c.radius > 0 ? std::string() : "\"radius\" must be above 0, got " + ShortestFloatText(c.radius);
      });
  r.Register<PolygonCollider2D>("PolygonCollider2D")
      .Field("offset", &PolygonCollider2D::offset).Field("isTrigger", &PolygonCollider2D::isTrigger)
      .Field("friction", &PolygonCollider2D::friction).Field("restitution", &PolygonCollider2D::restitution)
      .Field("density", &PolygonCollider2D::density).Field("points", &PolygonCollider2D::points)
      .Check([](const PolygonCollider2D& c) { return ConvexPolygon(c.points); });
  r.Register<EdgeCollider2D>("EdgeCollider2D")
      .Field("offset", &EdgeCollider2D::offset).Field("isTrigger", &EdgeCollider2D::isTrigger)
      .Field("friction", &EdgeCollider2D::friction).Field("restitution", &EdgeCollider2D::restitution)
      .Field("density", &EdgeCollider2D::density).Field("points", &EdgeCollider2D::points)
      .Check([](const EdgeCollider2D& c) {
        // Only neighbouring points are compared, so a chain may end on the point it started from
        // and form a loop. The positions in the message count from 0.
        if (c.points.size() < 2) return "\"points\" must be at least 2, got " + std::to_string(c.points.size());
        for (size_t i = 0; i + 1 < c.points.size(); ++i)
          if (c.points[i] == c.points[i + 1])
            return "\"points\" " + std::to_string(i) + " and " + std::to_string(i + 1) + " are the same point";
        // Spelled as a std::string because the lambda's return type is deduced and the returns
        // above already yield one; a bare "" would not compile.
        return std::string();
      });
  r.Register<CapsuleCollider2D>("CapsuleCollider2D")
      .Field("offset", &CapsuleCollider2D::offset).Field("isTrigger", &CapsuleCollider2D::isTrigger)
      .Field("friction", &CapsuleCollider2D::friction).Field("restitution", &CapsuleCollider2D::restitution)
      .Field("density", &CapsuleCollider2D::density).Field("size", &CapsuleCollider2D::size)
      .Field("horizontal", &CapsuleCollider2D::horizontal)
      .Check([](const CapsuleCollider2D& c) { return PositiveSize(c.size); });
  r.Register<Camera>("Camera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth)
      .Field("fitAspect", &Camera::fitAspect);
  r.Register<ViewCover>("ViewCover").Field("extent", &ViewCover::extent);
  r.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch).Field("mute", &AudioSource::mute)
      .Field("loop", &AudioSource::loop).Field("playOnAwake", &AudioSource::playOnAwake);
  // These functions are declared by hand above, so a new engine area needs both a declaration
  // there and a call here. With the call left out, its types would not be registered by this
  // function.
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
