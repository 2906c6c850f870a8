#include "platform/scene/view_cover.h"
#include <algorithm>
#include <cmath>
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace pf {

void ViewCover::Awake() { restScale_ = gameObject().localScale(); }

float ViewCover::CoverScale() const {
  const Engine& e = engine();
  const Camera* cam = e.mainCamera();
  float w = float(e.screenWidth()), h = float(e.screenHeight());
  if (!cam || w <= 0 || h <= 0 || extent.x <= 0 || extent.y <= 0) return 1;
  float halfH = cam->ViewSize(w, h), halfW = halfH * w / h;
  // The camera may stand off the backdrop's centre (the end of a round
  // follows the hero): the far edge of the view counts.
  Vec3 c = cam->gameObject().position(), o = gameObject().position();
  float needW = 2 * (std::fabs(c.x - o.x) + halfW), needH = 2 * (std::fabs(c.y - o.y) + halfH);
  return std::max({1.0f, needW / extent.x, needH / extent.y});
}

void ViewCover::Fit() {
  float k = CoverScale();
  Vec3 want{restScale_.x * k, restScale_.y * k, restScale_.z};
  Vec3 now = gameObject().localScale();
  if (now.x != want.x || now.y != want.y) gameObject().SetLocalScale(want);
}

}  // namespace pf
