/*
 * Converts between screen pixels and world points around the camera's position, which sits at the
 * screen's centre. Both directions take their scale from ViewSize, so they stay inverses.
 */
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace pf {

// Keeps the visible half width at orthographicSize * fitAspect on narrower screens: size 5 and
// fitAspect 0.5625 at aspect 0.45 give 6.25, and 6.25 * 0.45 = 2.8125 = 5 * 0.5625.
float Camera::ViewSize(float w, float h) const {
  if (fitAspect <= 0 || w <= 0 || h <= 0) return orthographicSize;
  float aspect = w / h;
  return aspect < fitAspect ? orthographicSize * fitAspect / aspect : orthographicSize;
}

Vec2 Camera::ScreenToWorldPoint(Vec2 px) const {
  const Engine& e = engine();
  float h = float(e.screenHeight()), w = float(e.screenWidth());
  float unitsPerPixel = 2.0f * ViewSize(w, h) / h;
  Vec3 c = gameObject().position();
  return {c.x + (px.x - w * 0.5f) * unitsPerPixel, c.y + (px.y - h * 0.5f) * unitsPerPixel};
}

Vec2 Camera::WorldToScreenPoint(Vec2 p) const {
  const Engine& e = engine();
  float h = float(e.screenHeight()), w = float(e.screenWidth());
  float pixelsPerUnit = h / (2.0f * ViewSize(w, h));
  Vec3 c = gameObject().position();
  return {(p.x - c.x) * pixelsPerUnit + w * 0.5f, (p.y - c.y) * pixelsPerUnit + h * 0.5f};
}

}  // namespace pf
