#include "characters/footing.h"
#include <algorithm>
#include <cmath>
#include "platform/scene/engine.h"

namespace pinfall {

namespace {
// What a character can stand on: level geometry and loose rock.
const pf::LayerMask& Solid() {
  static const pf::LayerMask m = pf::LayerMask::Of({"Static", "Default"});
  return m;
}
// Lift per physics step: 0.25 in five steps at 60 Hz, quick enough that the
// walk does not stall at the lip, slow enough to read as a step, not a hop.
constexpr float kLiftPerStep = 0.05f;
constexpr float kSkin = 0.005f;  // rises smaller than this are the contact's own slop
}  // namespace

bool StepUp(pf::Rigidbody2D& body, float direction, const Footing& f) {
  if (direction == 0) return false;
  // Falling: he lands where physics puts him.
  if (body.velocity().y < -1.0f) return false;
  pf::GameObject& self = body.gameObject();
  pf::Physics& physics = self.engine().physics();
  const pf::Vec2 p = body.position();
  const float soles = p.y - f.halfHeight;
  const float top = soles + f.maxRockStep + 0.02f;
  float rise = 0;
  // Under the front half of his soles and just beyond his front.
  for (float ahead : {f.radius * 0.5f, f.radius + 0.02f}) {
    pf::Vec2 from{p.x + direction * ahead, top};
    pf::RaycastHit hit = physics.Raycast(from, {0, -1}, top - soles + 0.02f, Solid());
    if (!hit || hit.distance <= 0) continue;  // nothing there, or a wall taller than any step
    pf::GameObject* o = hit.gameObject();
    if (o == &self) continue;
    float r = hit.point.y - soles;
    float limit = o && o->CompareTag("Rock") ? f.maxRockStep : f.maxStep;
    if (r > kSkin && r <= limit) rise = std::max(rise, r);
  }
  if (rise <= kSkin) return false;
  pf::Vec3 pos = self.position();
  self.SetPosition({pos.x, pos.y + std::min(rise, kLiftPerStep), pos.z});
  // Rising, he neither falls back nor carries the lift on as a hop.
  pf::Vec2 v = body.velocity();
  body.SetVelocity({v.x, 0});
  return true;
}

}  // namespace pinfall
