#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace pf {

Vec2 Camera::ScreenToWorldPoint(Vec2 px) const {
  const Engine& e = engine();
  float h = float(e.screenHeight()), w = float(e.screenWidth());
  float unitsPerPixel = 2.0f * orthographicSize / h;
  Vec3 c = gameObject().position();
  return {c.x + (px.x - w * 0.5f) * unitsPerPixel, c.y + (px.y - h * 0.5f) * unitsPerPixel};
}

Vec2 Camera::WorldToScreenPoint(Vec2 p) const {
  const Engine& e = engine();
  float h = float(e.screenHeight()), w = float(e.screenWidth());
  float pixelsPerUnit = h / (2.0f * orthographicSize);
  Vec3 c = gameObject().position();
  return {(p.x - c.x) * pixelsPerUnit + w * 0.5f, (p.y - c.y) * pixelsPerUnit + h * 0.5f};
}

}  // namespace pf
